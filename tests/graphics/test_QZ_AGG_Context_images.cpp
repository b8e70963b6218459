// The AGG context's image drawing: scaled, natural-size and rotated drawing, and the plain
// copies at UI scales 1, 2 and 2.5.
#include "FakeViewInterface.h"
#include "GraphicsTestSupport.h"
#include "PngFixtures.h"
#include "QZ_AGG_Context.h"
#include "QZ_AGG_Graphic.h"
#include "QZ_PlatformPixelMap.h"
#include "ScratchFolder.h"
#include "TraceCapture.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <string>

namespace
{
// An image whose pixel (x, y) is (x, y, 100, 255): every pixel says where it came from.
PngFixture coordinateImage(int w, int h)
{
    // Samples go in row by row, four bytes a pixel. Coordinates are stored as bytes, so they are
    // unique only up to 256 by 256.
    PngFixture f;
    f.width = w;
    f.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            f.samples.insert(f.samples.end(), {std::uint8_t(x), std::uint8_t(y), 100, 255});
    return f;
}

// The fixture owns both the file's folder and the image. A pointer from load() is good until the
// next load() or the end of the test case, as each load replaces the image.
struct ImageFixture
{
    ScratchFolder folder;
    std::unique_ptr<QZ_AGG_Graphic> image;

    QZ_AGG_Graphic* load(const PngFixture& png)
    {
        const std::string path = folder.file("picture.png");
        // BOOST_REQUIRE ends the test case at once, so no test goes on to draw an image that was
        // not written or not loaded.
        BOOST_REQUIRE(png.write(path));
        image = std::make_unique<QZ_AGG_Graphic>(nullptr, path.c_str(), "picture.png", 0);
        BOOST_REQUIRE(image->loadNow());
        return image.get();
    }
};

// Looks at alpha alone, which is enough here because the images counted with it are opaque.
int countWritten(QZ_AGG_Context& c)
{
    int n = 0;
    for (int y = 0; y < c.getHeight(); ++y)
        for (int x = 0; x < c.getWidth(); ++x)
            n += c.getPixel(x, y).a != 0;
    return n;
}
} // namespace

BOOST_FIXTURE_TEST_SUITE(agg_image_drawing, ImageFixture)

BOOST_AUTO_TEST_CASE(rotated_drawing_at_alpha_one_gives_alpha_254_and_scaled_drawing_255)
{
    QZ_AGG_Graphic* g = load(PngFixture::solid(8, 8, 50, 60, 70, 255));
    QZ_AGG_Context c(20, 20);
    c.beginPaint();
    // Angle 0 and alpha 1.0 do not make this the same as scaled drawing: it ends at alpha 254,
    // while the scaled call below gives the source pixel exactly.
    c.drawGraphicRotated(g, QZ_Rect{0, 0, 8, 8}, 0.0f, 1.0f);
    BOOST_TEST(int(c.getPixel(4, 4).a) == 254);
    QZ_AGG_Context d(20, 20);
    d.beginPaint();
    d.drawGraphicScaled(g, QZ_Rect{0, 0, 8, 8});
    BOOST_TEST(d.getPixel(4, 4) == (QZ_Pixel{50, 60, 70, 255}));
}

BOOST_AUTO_TEST_CASE(drawGraphic_draws_at_natural_size)
{
    QZ_AGG_Graphic* g = load(coordinateImage(40, 40));
    QZ_AGG_Context small(60, 60);
    small.beginPaint();
    // The rectangle crops the 40 by 40 image and doesn't shrink it: pixel (10, 12) shows source
    // pixel (10, 12), where shrinking would bring up about (20, 24).
    small.drawGraphic(g, QZ_Rect{0, 0, 20, 20});
    BOOST_TEST(small.getPixel(10, 12) == (QZ_Pixel{10, 12, 100, 255}));
    BOOST_TEST(small.getPixel(25, 5).a == 0); // the top-left quarter only
    QZ_AGG_Context large(100, 100);
    large.beginPaint();
    // A larger rectangle doesn't stretch the image either, so everything past pixel 39 stays
    // clear.
    large.drawGraphic(g, QZ_Rect{0, 0, 80, 80});
    BOOST_TEST(large.getPixel(39, 39) == (QZ_Pixel{39, 39, 100, 255}));
    BOOST_TEST(large.getPixel(45, 45).a == 0);
}

BOOST_AUTO_TEST_CASE(drawGraphicScaled_fills_the_rectangle)
{
    QZ_AGG_Graphic* g = load(coordinateImage(10, 10));
    QZ_AGG_Context c(40, 40);
    c.beginPaint();
    c.drawGraphicScaled(g, QZ_Rect{0, 0, 20, 20});
    BOOST_TEST(c.getPixel(1, 1).a == 255);
    BOOST_TEST(c.getPixel(18, 18).a == 255);
    BOOST_TEST(c.getPixel(21, 21).a == 0);
    // The image is doubled, so column 18 comes from about source column 9. The bound of 8 leaves
    // room for filtering.
    BOOST_TEST(int(c.getPixel(18, 18).r) >= 8);
}

BOOST_AUTO_TEST_CASE(a_quarter_turn_is_counter_clockwise)
{
    // Left half red, right half blue.
    PngFixture png = PngFixture::solid(20, 20, 255, 0, 0, 255);
    for (int y = 0; y < 20; ++y)
        for (int x = 10; x < 20; ++x)
        {
            // Four samples make a pixel: offset 0 is red and offset 2 is blue. Green and alpha
            // stay as solid() made them.
            png.samples[std::size_t(y * 20 + x) * 4] = 0;
            png.samples[std::size_t(y * 20 + x) * 4 + 2] = 255;
        }
    QZ_AGG_Graphic* g = load(png);
    QZ_AGG_Context c(20, 20);
    c.beginPaint();
    // Positive angles turn the other way here than in fillArc(), where they run clockwise. The
    // samples at rows 3 and 16 stay away from the blurred border between the halves.
    c.drawGraphicRotated(g, QZ_Rect{0, 0, 20, 20}, 90.0f, 1.0f);
    // Turned counter-clockwise, the right half is on top.
    BOOST_TEST(int(c.getPixel(10, 3).b) > 200);
    BOOST_TEST(int(c.getPixel(10, 16).r) > 200);
}

BOOST_AUTO_TEST_CASE(a_missing_image_traces_graphic_is_null_everywhere)
{
    // Never loaded, so it has no pixels to offer. Each drawing call below must report this and
    // leave the buffer alone.
    QZ_AGG_Graphic empty(nullptr, "/nowhere.png", "nowhere.png", 0);
    QZ_AGG_Context c(10, 10);
    c.beginPaint();
    const QZ_Rect r{0, 0, 5, 5};
    TraceCapture trace;
    c.drawGraphicRotated(&empty, r, 0.0f, 1.0f);
    c.drawGraphicScaled(&empty, r);
    c.drawGraphic(&empty, r);
    c.copyGraphic(&empty, r);
    c.copyGraphic2x(&empty, r);
    c.copyGraphicFiveHalves(&empty, r);
    c.drawPixelMapScaled(nullptr, r);
    const std::string text = trace.text();
    int count = 0;
    // Seven calls were made, six with the empty graphic and one with a null map, and each must
    // leave exactly one message.
    for (std::size_t at = text.find("Graphic is NULL"); at != std::string::npos; at = text.find("Graphic is NULL", at + 1))
        ++count;
    BOOST_TEST(count == 7);
    BOOST_TEST(countWritten(c) == 0);
}

BOOST_AUTO_TEST_CASE(copyGraphic_copies_pixels_and_stops_at_the_clip)
{
    QZ_AGG_Graphic* g = load(coordinateImage(10, 10));
    QZ_AGG_Context c(30, 30);
    c.beginPaint();
    QZ_Rect clip{0, 0, 12, 30};
    c.clipRect(&clip);
    c.copyGraphic(g, QZ_Rect{5, 5, 10, 10}); // 3 columns past the clip's right edge
    BOOST_TEST(c.getPixel(5, 5) == (QZ_Pixel{0, 0, 100, 255}));
    BOOST_TEST(c.getPixel(11, 14) == (QZ_Pixel{6, 9, 100, 255}));
    // Copies stop before the clip's far edge, unlike fillRect(), which also paints the column on
    // it. Columns 5 to 11 remain, 7 * 10 = 70 pixels.
    BOOST_TEST(c.getPixel(12, 5).a == 0);
    BOOST_TEST(countWritten(c) == 7 * 10);
}

BOOST_AUTO_TEST_CASE(copies_never_leave_the_buffer_or_the_source)
{
    QZ_AGG_Graphic* g = load(coordinateImage(6, 6));
    QZ_AGG_Context c(10, 10);
    c.beginPaint();
    // The source is 6 by 6 and the buffer 10 by 10. The rectangles start left of or above the
    // buffer, run past its right and bottom edges, have sizes of 1e9, or have negative sizes.
    for (const QZ_Rect& r : {QZ_Rect{-20, -20, 100, 100}, QZ_Rect{8, 8, 50, 50}, QZ_Rect{-3, 2, 4, 4},
                             QZ_Rect{0, 0, 1e9f, 1e9f}, QZ_Rect{5, 5, -4, -4}})
    {
        c.copyGraphic(g, r);
        c.copyGraphic2x(g, r);
        c.copyGraphicFiveHalves(g, r);
    }
    BOOST_TEST(countWritten(c) > 0);
}

BOOST_AUTO_TEST_CASE(the_double_copy_puts_rows_from_the_top)
{
    QZ_AGG_Graphic* g = load(coordinateImage(8, 8));
    QZ_AGG_Context c(40, 40);
    c.beginPaint();
    // The doubling is part of this call; the context's own scale is never set.
    c.copyGraphic2x(g, QZ_Rect{2, 3, 4, 4});
    // Source pixel (0, 0) becomes the 2 x 2 block at (4, 6); source row 1 follows below.
    BOOST_TEST(c.getPixel(4, 6) == (QZ_Pixel{0, 0, 100, 255}));
    BOOST_TEST(c.getPixel(5, 7) == (QZ_Pixel{0, 0, 100, 255}));
    BOOST_TEST(c.getPixel(4, 8) == (QZ_Pixel{0, 1, 100, 255}));
    BOOST_TEST(c.getPixel(6, 6) == (QZ_Pixel{1, 0, 100, 255}));
    BOOST_TEST(c.getPixel(4, 5).a == 0);
    // Columns and rows: int(4 + 1) source pixels each way.
    BOOST_TEST(countWritten(c) == 10 * 10);
}

BOOST_AUTO_TEST_CASE(the_five_halves_copy_of_a_4_by_4_rect_writes_15_by_15)
{
    QZ_AGG_Graphic* g = load(coordinateImage(20, 20));
    QZ_AGG_Context c(100, 100);
    c.beginPaint();
    // 10 * 2.5 = 25 is the start. Every 2 source pixels make 5 device pixels, and three such
    // blocks are written each way, 15 in all, although 4 * 2.5 is only 10.
    c.copyGraphicFiveHalves(g, QZ_Rect{10, 10, 4, 4});
    BOOST_TEST(countWritten(c) == 15 * 15);
    // The block of source (0..1, 0..1) starts at 25, 25, rows from the top.
    const QZ_Pixel p{0, 0, 100, 255}, q{1, 0, 100, 255}, r{0, 1, 100, 255}, t{1, 1, 100, 255};
    // Nothing is blended: all 25 entries are one of the four source pixels, and only the middle
    // row mixes both source rows.
    const QZ_Pixel expected[5][5] = {{p, p, p, q, q}, {p, p, q, q, q}, {p, r, p, t, q}, {r, r, t, t, t}, {r, r, r, t, t}};
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            BOOST_TEST(c.getPixel(25 + x, 25 + y) == expected[y][x]);
    // The last block takes source pixels 4 and 5.
    BOOST_TEST(c.getPixel(39, 39) == (QZ_Pixel{5, 5, 100, 255}));
}

BOOST_AUTO_TEST_CASE(drawPixelMapScaled_draws_a_bare_pixel_map)
{
    QZ_Platform::PixelMap map(4, 4);
    map.fill(map.bounds(), QZ_Platform::Rgba{0, 200, 0, 255});
    QZ_AGG_Context c(20, 20);
    c.beginPaint();
    c.drawPixelMapScaled(&map, QZ_Rect{0, 0, 8, 8});
    BOOST_TEST(c.getPixel(4, 4) == (QZ_Pixel{0, 200, 0, 255}));
    BOOST_TEST(c.getPixel(12, 12).a == 0);
}

BOOST_AUTO_TEST_CASE(image_graphics_draw_themselves_through_the_context)
{
    QZ_AGG_Graphic* g = load(PngFixture::solid(10, 10, 0, 0, 255, 255));
    QZ_AGG_Context c(20, 20);
    c.beginPaint();
    // The 0.5 acts as the byte 128, so over a clear buffer the alpha becomes 255 * 128 >> 8 = 127.
    g->drawState(&c, QZ_Rect{0, 0, 10, 10}, 0.0f, 0.0f, 0.5f, nullptr, nullptr);
    BOOST_TEST(int(c.getPixel(5, 5).a) == (255 * 128 >> 8));
}

BOOST_AUTO_TEST_SUITE_END()
