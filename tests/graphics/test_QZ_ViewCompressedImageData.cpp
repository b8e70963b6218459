// Compressed image data: which pixels become runs, where runs sit, and that drawing back
// writes exactly the visible pixels, unblended.
#include "GraphicsTestSupport.h"
#include "QZ_ViewCompressedImageData.h"
#include "TraceCapture.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <memory>
#include <string>
#include <vector>

namespace bdata = boost::unit_test::data;

namespace
{
// Background for the targets. Pixels from pictureOf carry 1 and 2 in their middle bytes, so none
// of them can be mistaken for it.
constexpr QZ_Pixel kRed{200, 0, 0, 200};

struct RunShape
{
    int x, y, length;
};

struct RowCase
{
    const char* name;
    const char* row;  // '#' visible, '.' transparent
    std::vector<RunShape> runs;
};
// Boost's data tests print the sample with a failure, so the type needs a stream operator. It
// stands in the type's own namespace so that lookup from Boost finds it.
std::ostream& operator<<(std::ostream& os, const RowCase& c)
{
    return os << c.name;
}
// Runs are x, y, length, with y = 2 because pictureOf paints only that row. In the first text the
// marks at 3 to 5 and 8 to 9 give {3, 2, 3} and {8, 2, 2}. Its last run reaches the row's end, so
// no transparent pixel follows to close it.
const RowCase kRowCases[] = {
    {"two stretches", "...###..##", {{3, 2, 3}, {8, 2, 2}}},
    {"last pixel alone", ".........#", {{9, 2, 1}}},
    {"first pixel alone", "#.........", {{0, 2, 1}}},
    {"whole row", "##########", {{0, 2, 10}}},
    {"nothing visible", "..........", {}},
    {"alternating", "#.#.#", {{0, 2, 1}, {2, 2, 1}, {4, 2, 1}}},
};

// Row 2 of a 3-row picture as the text says; rows 0 and 1 transparent.
SizedContext* pictureOf(const char* row)
{
    const int w = int(std::string(row).size());
    // The caller owns the context; the cases put it straight into a unique_ptr.
    auto* context = new SizedContext(w, 3);
    // The first and last bytes encode the column, so a shifted copy shows up. Starting at 100
    // keeps the alpha of column 0 above zero, and with rows of at most 10 pixels neither byte
    // overflows.
    for (int x = 0; x < w; ++x)
        if (row[x] == '#')
            context->setPixel(x, 2, QZ_Pixel{std::uint8_t(x), 1, 2, std::uint8_t(100 + x)});
    return context;
}
} // namespace

BOOST_AUTO_TEST_SUITE(compressed_image_data)

BOOST_DATA_TEST_CASE(compress_storesEachVisibleStretchAsOneRun, bdata::make(kRowCases), c)
{
    std::unique_ptr<SizedContext> picture(pictureOf(c.row));
    QZ_ViewCompressedImageData data;
    data.compress(picture.get());
    BOOST_TEST(data.isFilled());
    BOOST_TEST(!data.wasDrawn());
    // Must stop the case on a mismatch: getRun gives null for an index without a run, and the loop
    // below dereferences its result.
    BOOST_REQUIRE(data.getNumRuns() == int(c.runs.size()));
    for (std::size_t i = 0; i < c.runs.size(); ++i)
    {
        const QZ_ViewPixelRun* run = data.getRun(int(i));
        BOOST_TEST(run->getX() == c.runs[i].x);
        BOOST_TEST(run->getY() == c.runs[i].y);
        BOOST_TEST(run->getLength() == c.runs[i].length);
        // Bytes in context order, copied as they were.
        const std::uint8_t* bytes = run->getPixelBytes();
        // Checks the first pixel of the run: one starting at x = 8 must begin with byte 8 and have
        // 108 as its fourth.
        BOOST_TEST(int(bytes[0]) == run->getX());
        BOOST_TEST(int(bytes[3]) == 100 + run->getX());
    }
}

BOOST_DATA_TEST_CASE(drawAt_reproducesTheVisiblePixelsAndKeepsTheRest, bdata::make(kRowCases), c)
{
    std::unique_ptr<SizedContext> picture(pictureOf(c.row));
    QZ_ViewCompressedImageData data;
    data.compress(picture.get());
    const int w = picture->getWidth();
    // With the offset (2, 1) the picture has two free columns on either side and free rows above
    // and below, so stray writes around it are seen. Picture row 2 lands on target row 3.
    SizedContext target(w + 4, 6);
    target.fill(kRed);
    data.drawAt(&target, 2, 1);
    BOOST_TEST(data.wasDrawn());
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < w + 4; ++x)
        {
            // Maps the target pixel back into the picture. The range tests on sx come before
            // c.row[sx], so the text is not read outside its bounds.
            const int sx = x - 2, sy = y - 1;
            const bool visible = sy == 2 && sx >= 0 && sx < w && c.row[sx] == '#';
            const QZ_Pixel expected = visible ? picture->getPixel(sx, sy) : kRed;
            BOOST_TEST((target.getPixel(x, y) == expected), x << "," << y);
        }
}

BOOST_AUTO_TEST_CASE(fullyTransparentPicture_isFilledWithoutRuns_andDrawsNothing)
{
    SizedContext picture(16, 8);
    QZ_ViewCompressedImageData data;
    data.compress(&picture);
    // The flag says that compress has run, not that there is something to draw; an empty result
    // still counts as filled.
    BOOST_TEST(data.isFilled());
    BOOST_TEST(data.getNumRuns() == 0);
    SizedContext target(16, 8);
    target.fill(kRed);
    data.drawAt(&target, 0, 0);
    BOOST_TEST(data.wasDrawn());
    BOOST_TEST(target.countPixels(kRed) == 16 * 8);
}

BOOST_AUTO_TEST_CASE(semiTransparentPixel_replacesTheTargetPixelUnblended)
{
    SizedContext picture(3, 1);
    // Alpha 40 is enough to be stored, as only alpha 0 counts as transparent. Blending would mix
    // these bytes with the red below, so finding them unchanged proves a plain copy.
    picture.setPixel(1, 0, QZ_Pixel{10, 20, 30, 40});
    picture.setPixel(2, 0, QZ_Pixel{90, 80, 70, 0});  // colour bytes under alpha 0 are dropped
    QZ_ViewCompressedImageData data;
    data.compress(&picture);
    SizedContext target(3, 1);
    target.fill(kRed);
    data.drawAt(&target, 0, 0);
    BOOST_TEST((target.getPixel(1, 0) == QZ_Pixel{10, 20, 30, 40}));
    BOOST_TEST((target.getPixel(2, 0) == kRed));
}

BOOST_AUTO_TEST_CASE(compressTwiceWithoutClear_storesEveryRunTwice_clearEmpties)
{
    std::unique_ptr<SizedContext> picture(pictureOf("...###..##"));
    QZ_ViewCompressedImageData data;
    data.compress(picture.get());
    // The second call appends to the list: two runs from each pass make four.
    data.compress(picture.get());
    BOOST_TEST(data.getNumRuns() == 4);
    SizedContext target(10, 3);
    // Drawn before clear so that the drawn flag is set and its reset can be seen.
    data.drawAt(&target, 0, 0);
    data.clear();
    BOOST_TEST(data.getNumRuns() == 0);
    BOOST_TEST(!data.isFilled());
    BOOST_TEST(!data.wasDrawn());
    BOOST_TEST(data.getRun(0) == nullptr);
}

struct OffsetCase
{
    int x, y;
};
std::ostream& operator<<(std::ostream& os, const OffsetCase& c)
{
    return os << c.x << "," << c.y;
}
// The picture is 6 by 2 and the target 8 by 3. At (-5, 0) only column 5 stays inside, 2 pixels; at
// (7, -2) both rows are above the target, 0 pixels; at (3, 1) five columns in two rows remain, 10
// pixels. The extreme values would overflow an int when a run's position is added.
const OffsetCase kFarOffsets[] = {
    {-5, 0}, {7, -2}, {-2147483647, 0}, {2147483647, 2147483647}, {0, -2147483647 - 1}, {3, 1},
};

BOOST_DATA_TEST_CASE(drawAt_anyOffset_writesOnlyInsideTheTarget, bdata::make(kFarOffsets), c)
{
    SizedContext picture(6, 2);
    picture.fill(QZ_Pixel{1, 2, 3, 4});
    QZ_ViewCompressedImageData data;
    data.compress(&picture);
    SizedContext target(8, 3);
    data.drawAt(&target, c.x, c.y);
    int expected = 0;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 8; ++x)
        {
            // Widened before subtracting, since x minus the smallest int does not fit in an int.
            // The comparison below then adds 1 for a target pixel the picture covers and 0
            // otherwise.
            const long long sx = (long long)x - c.x, sy = (long long)y - c.y;
            expected += sx >= 0 && sx < 6 && sy >= 0 && sy < 2;
        }
    BOOST_TEST(target.countPixels(QZ_Pixel{1, 2, 3, 4}) == expected);
    BOOST_TEST(data.wasDrawn());
}

BOOST_AUTO_TEST_CASE(emptyPixelList_isTracedAndMakesAnEmptyRun)
{
    // Has to exist before the run, because the message is written by the constructor.
    TraceCapture trace;
    QZ_ViewPixelRun run(4, 5, std::vector<std::uint32_t>{});
    BOOST_TEST(run.getLength() == 0);
    BOOST_TEST(run.getPixelBytes() == nullptr);
    BOOST_TEST(trace.contains("error: QZ_ViewPixelRun::QZ_ViewPixelRun -> dataLengthInPixels == 0"));
}

BOOST_AUTO_TEST_CASE(pixelRun_storesEachValueLowestByteFirst)
{
    QZ_ViewPixelRun run(0, 0, std::vector<std::uint32_t>{0x44332211u, 0x88776655u});
    // Two values give eight bytes. 0x44332211 must come out as 11 22 33 44, so the first byte of a
    // pixel sits in the lowest bits of its value.
    const std::uint8_t* b = run.getPixelBytes();
    const std::uint8_t expected[] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    BOOST_TEST(std::vector<std::uint8_t>(b, b + 8) == std::vector<std::uint8_t>(expected, expected + 8),
               boost::test_tools::per_element());
}

BOOST_AUTO_TEST_CASE(stretchLongerThanARun_isSplitWithoutLosingPixels)
{
    // Ten pixels more than one run can hold. The second run must start exactly at kMaxLength: a
    // later start would lose pixels at the seam, an earlier one would store some twice.
    const int w = QZ_ViewPixelRun::kMaxLength + 10;
    SizedContext picture(w, 1);
    picture.fill(QZ_Pixel{5, 6, 7, 8});
    QZ_ViewCompressedImageData data;
    data.compress(&picture);
    BOOST_REQUIRE(data.getNumRuns() == 2);
    BOOST_TEST(data.getRun(0)->getX() == 0);
    BOOST_TEST(data.getRun(0)->getLength() == QZ_ViewPixelRun::kMaxLength);
    BOOST_TEST(data.getRun(1)->getX() == QZ_ViewPixelRun::kMaxLength);
    BOOST_TEST(data.getRun(1)->getLength() == 10);
    SizedContext target(w, 1);
    data.drawAt(&target, 0, 0);
    // Counting over the whole row shows that the two runs join without a gap when drawn.
    BOOST_TEST(target.countPixels(QZ_Pixel{5, 6, 7, 8}) == w);
}

BOOST_AUTO_TEST_CASE(nullContext_changesNothing)
{
    QZ_ViewCompressedImageData data;
    data.compress(nullptr);
    BOOST_TEST(!data.isFilled());
    // The drawn flag is set even without a target and without stored data, so it records the call
    // and not that pixels were written.
    data.drawAt(nullptr, 0, 0);
    BOOST_TEST(data.wasDrawn());
}

BOOST_AUTO_TEST_SUITE_END()
