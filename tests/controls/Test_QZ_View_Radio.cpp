// The radio group: cells from the bits of each maximum, clicks toggling bits, and drawing.
#include "ControlsFixture.h"
#include "RecordingContext.h"
#include "TraceCapture.h"
#include "QZ_View_Radio.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <string>
#include <vector>

using ControlsTest::Editor;

namespace
{
// A group at (10, 10, 30, 100) on "Seq" "A" (maximum 3) and "Seq" "B" (maximum 1).
struct RadioEditor : Editor
{
    QZ_View_Radio* radio = nullptr;
    int a = -1, b = -1;

    // Passing second as false leaves "Radio 2" unconnected, so the cells come from A alone; B
    // still exists in the fake but has no port.
    explicit RadioEditor(float maxA = 3.0f, float maxB = 1.0f, bool second = true)
    {
        a = fake.addParameter("Seq", "A", 0, k_integer, 0, maxA);
        b = fake.addParameter("Seq", "B", 0, k_integer, 0, maxB);
        for (int i : {a, b})
            fake.parameters[static_cast<std::size_t>(i)].curve = 0.5f;
        radio = add(new QZ_View_Radio(&viewMan, QZ_Rect{10, 10, 30, 100}));
        radio->setEditMode(false);
        radio->connectParameter("Radio 1", "Seq", "A", nullptr);
        if (second)
            radio->connectParameter("Radio 2", "Seq", "B", nullptr);
    }
    // Takes y from the top edge of the group, which lies at 10, so a negative y lands above it.
    // The x of 20 is inside the 30 pixel width.
    void clickAt(float y) { radio->mouseDown(QZ_Point{20, 10 + y}, 0); }
};
} // namespace

BOOST_AUTO_TEST_SUITE(QZ_View_RadioSuite)

BOOST_AUTO_TEST_CASE(cells_comeFromTheOneBitsOfEachMaximum)
{
    RadioEditor editor;
    std::uint32_t states = 0;
    // Maximum 3 is binary 11 and maximum 1 is binary 1, so A gives two cells and B one. Both
    // values start at 0, which leaves the state bits clear.
    BOOST_TEST(editor.radio->countCells(&states) == 3);
    BOOST_TEST(states == 0u);
}

struct ClickRow
{
    int cell;
    float a, b;
};
// 3 cells in 100 pixels: a cell every 100 / 3.5 pixels from the top.
const ClickRow kClickRows[] = {{0, 1, 0}, {1, 2, 0}, {2, 0, 1}};
// Boost.Test prints the sample of a data test case, so the row type needs a stream operator. It
// stands in the suite's namespace beside the row, where argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& out, const ClickRow& row)
{
    return out << "cell " << row.cell;
}

BOOST_DATA_TEST_CASE(click_togglesTheBitOfItsCell, boost::unit_test::data::make(kClickRows), row)
{
    RadioEditor editor;
    // Aims at the middle of a cell of 28.57 pixels: cell 2 is hit at 71.4. Cells 0 and 1 are bits
    // 0 and 1 of A, hence the values 1 and 2, and cell 2 is bit 0 of B.
    editor.clickAt(100.0f / 3.5f * (float(row.cell) + 0.5f));
    BOOST_TEST(editor.fake.value(editor.a) == row.a);
    BOOST_TEST(editor.fake.value(editor.b) == row.b);
    editor.clickAt(100.0f / 3.5f * (float(row.cell) + 0.5f));
    BOOST_TEST(editor.fake.value(editor.a) == 0.0f);
    BOOST_TEST(editor.fake.value(editor.b) == 0.0f);
}

BOOST_AUTO_TEST_CASE(click_inTheLowestHalfCellDoesNothing)
{
    RadioEditor editor(1.0f, 1.0f);
    editor.clickAt(45); // two cells of 40 pixels: the second
    BOOST_TEST(editor.fake.value(editor.b) == 1.0f);
    // The two cells end at 80, so 85 falls into the half cell left over below them.
    editor.clickAt(85);
    BOOST_TEST(editor.fake.value(editor.a) == 0.0f);
    BOOST_TEST(editor.fake.value(editor.b) == 1.0f);
    editor.clickAt(-5);
    // The one write is that of the first click; neither the click at 85 nor the one above the
    // group may add another.
    BOOST_TEST(editor.fake.setCalls.size() == 1u);
}

BOOST_AUTO_TEST_CASE(maskWithGaps_togglesTheMasksOwnBits)
{
    RadioEditor editor(5.0f, 1.0f, false); // bits 0 and 2
    // Maximum 5 is binary 101, which makes two cells of 40 pixels. The click at 60 hits the
    // second, and that stands for bit 2, so A becomes 4 and not 2.
    editor.clickAt(100.0f / 2.5f * 1.5f);
    BOOST_TEST(editor.fake.value(editor.a) == 4.0f);
}

BOOST_AUTO_TEST_CASE(draw_fillsOnCellsAndTracesTheStates)
{
    RadioEditor editor(1.0f, 1.0f);
    editor.clickAt(45);
    editor.radio->setColour(editor.viewMan.getColour("black"), 0);
    editor.radio->setColour(editor.viewMan.getColour("white"), 3);
    editor.radio->setColour(editor.viewMan.getColour("grey40"), 2);
    RecordingContext context;
    editor.radio->draw(&context);
    // Drawing divides the height by the number of cells, 100 / 2 = 50, while clicks divide it by
    // that number plus a half, 100 / 2.5 = 40. The click at 45 therefore switched on the second
    // cell.
    BOOST_TEST(context.linesStartingWith("fillRect") ==
               (std::vector<std::string>{"fillRect 10 10 30 50", "fillRect 10 60 30 50"}));
    BOOST_TEST(context.linesStartingWith("drawText") ==
               (std::vector<std::string>{"drawText Off 10 8 30 50 1 1", "drawText On 10 58 30 50 1 1"}));
}

BOOST_AUTO_TEST_CASE(noPorts_noCellsAndNoClicks)
{
    Editor editor;
    auto* radio = editor.add(new QZ_View_Radio(&editor.viewMan, QZ_Rect{10, 10, 30, 100}));
    BOOST_TEST(!radio->mouseDown(QZ_Point{20, 20}, 0));
    RecordingContext context;
    // With no cells there is nothing to divide the height by, so the draw only has to return.
    radio->draw(&context);
    BOOST_TEST(radio->countCells(nullptr) == 0);
}

BOOST_AUTO_TEST_SUITE_END()
