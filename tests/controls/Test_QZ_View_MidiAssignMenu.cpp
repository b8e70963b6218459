// The MIDI assignment table: layout, skin values, rows and learnables, scrolling and the column drags.
#include "ControlsFixture.h"
#include "MidiAssignFixture.h"
#include "RecordingContext.h"
#include "TraceCapture.h"
#include "QZ_View_MidiAssignMenu.h"
#include "QZ_View_Pane.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
// A table "MidiAssignMenu" at (0, 0): font 10, rows 20 high with 5 between (pitch 25), the
// table 20 below the top. Columns: parameter 50..200, channel 210..310, controller
// 320..420, mode 430..530, type 540..640, delete 650..670, scroll bar 680..695.
struct Table : MidiAssignTest::Editor
{
    QZ_View_MidiAssignMenu* table = nullptr;
    int pitch = 0, cutoff = 0, level = 0;

    // Parameters are added before open and the entries before run, so the table finds both when
    // the control command creates it. The entries get controllers 10, 11, 12 and so on at channel
    // 1, and i % 3 deals them round the three parameters. The text in extra goes last, so a
    // property repeated there replaces the default set just before it.
    explicit Table(int entries = 0, int rows = 4, bool generator = true, const std::string& extra = "")
    {
        pitch = core.addParameter("Osc", "Pitch", 0.0f, k_float, -24.0f, 24.0f);
        cutoff = core.addParameter("Osc", "Cutoff", 0.0f, k_float, 0.0f, 1.0f);
        level = core.addParameter("Osc", "Level", 0.0f, k_float, 0.0f, 1.0f);
        open(generator);
        for (int i = 0; i < entries; ++i)
            addAssign(1, 10 + i, i % 3);
        // The bounds given here are not the final ones: the table works out its size from the
        // properties, and the layout test reads back 700 by 160.
        run(std::string("CONTROL type='MidiAssignMenu' name='MidiAssignMenu' bounds='0 0 430 12'\n") +
            property("FontSize", "10") + property("rowHeightFactor", "2") + property("gapYRow", "5") +
            property("gapXColumn", "10") + property("headerOffsetY", "20") + property("offsetXRowIndex", "50") +
            property("widthParamName", "150") + property("widthChannel", "100") +
            property("widthControllerNr", "100") + property("widthMode", "100") +
            property("widthResolution", "100") + property("widthScrollbar", "15") +
            property("maxDisplayedRows", std::to_string(rows)) + extra);
        table = find<QZ_View_MidiAssignMenu>("MidiAssignMenu");
        BOOST_REQUIRE(table);
    }
    static std::string property(const std::string& name, const std::string& value)
    {
        return "PROPERTY control='MidiAssignMenu' name='" + name + "' id='0' value='" + value + "'\n";
    }
    // A press in a column's middle on a table row (0 based).
    void pressCell(int column, int row)
    {
        // The height comes from the default skin, not from the table: header 20, pitch 25 and half
        // a row, 10. Row 1 is therefore pressed at y = 20 + 25 + 10 = 55. A test that changes the
        // pitch through extra can't count on rows beyond 0.
        const float x = table->getColumnX(column) + table->getColumnWidth(column) / 2;
        table->mouseDown(QZ_Point{x, 20.0f + 25.0f * static_cast<float>(row) + 10.0f}, 0);
    }
    // The whole distance arrives in a single move and the release is at the same point, so dy
    // alone decides the result. A negative dy is a drag upwards.
    void dragCell(int column, int row, float dy)
    {
        pressCell(column, row);
        const float x = table->getColumnX(column) + table->getColumnWidth(column) / 2;
        const float y = 20.0f + 25.0f * static_cast<float>(row) + 10.0f;
        table->mouseDrag(QZ_Point{x, y + dy});
        table->mouseUp(QZ_Point{x, y + dy});
    }
    // The button's y is counted from the top of the table, so the header offset of 20 is added.
    // With the default four rows the press lands at 20 + 115 + 5 = 140.
    void pressAdd() { table->mouseDown(QZ_Point{60.0f, 20.0f + table->getAddButton().y + 5.0f}, 0); }
    // Each call draws for real, which also changes state: a first row that was scrolled too far is
    // taken back to the last page. Some tests call this for that effect and drop the log.
    std::vector<std::string> drawn()
    {
        RecordingContext context;
        table->draw(&context);
        return context.log;
    }
    static bool has(const std::vector<std::string>& log, const std::string& prefix)
    {
        // rfind with position 0 tests for a prefix. Prefixes end in a space so that the whole text
        // has to match: "drawText 1 " does not accept a line that draws 10.
        return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    }
};
} // namespace

BOOST_AUTO_TEST_SUITE(MidiAssignMenuSuite)

BOOST_AUTO_TEST_CASE(layout_followsTheColumnAndRowFormulas)
{
    Table t;
    // Each column starts one gap after the end of the one before: 50 + 150 + 10 = 210, then 210 +
    // 100 + 10 = 320.
    BOOST_TEST(t.table->getColumnX(QZ_View_MidiAssignMenu::kChannelColumn) == 210.0f);
    BOOST_TEST(t.table->getColumnX(QZ_View_MidiAssignMenu::kControllerColumn) == 320.0f);
    BOOST_TEST(t.table->getColumnX(QZ_View_MidiAssignMenu::kModeColumn) == 430.0f);
    BOOST_TEST(t.table->getColumnX(QZ_View_MidiAssignMenu::kTypeColumn) == 540.0f);
    BOOST_TEST(t.table->getColumnX(QZ_View_MidiAssignMenu::kDeleteColumn) == 650.0f);
    // The delete cell is square, one row high; the scroll bar follows after one gap.
    BOOST_TEST(t.table->getColumnWidth(QZ_View_MidiAssignMenu::kDeleteColumn) == 20.0f);
    BOOST_TEST(t.table->getColumnX(QZ_View_MidiAssignMenu::kScrollColumn) == 680.0f);
    BOOST_TEST(t.table->getRowPitch() == 25.0f);
    // Four rows of 20 with three gaps of 5 between them give 95; no gap is counted after the last
    // row.
    BOOST_TEST(t.table->getTableHeight() == 95.0f);
    BOOST_TEST(t.table->getAddButton().x == 50.0f);
    BOOST_TEST(t.table->getAddButton().y == 115.0f);
    BOOST_TEST(t.table->getDeleteAllButton().x == 200.0f);
    BOOST_TEST(t.table->getBounds().w == 700.0f);
    BOOST_TEST(t.table->getBounds().h == 160.0f);
}

// One property with a raw skin value, and the three settings expected afterwards. The two settings
// that the property does not name must keep their defaults, so each case also shows that a bad
// value does not spill over.
struct ClampCase
{
    const char* name;
    const char* value;
    int rows;
    float gap;
    // Expected row height as a multiple of the font size, so with font 10 a factor of 1 means rows
    // 10 high.
    float factor;
};
// Boost.Test prints the sample of a data test case, so the type needs this operator. It stands in
// the same namespace as the type to be found by argument lookup.
std::ostream& operator<<(std::ostream& out, const ClampCase& c)
{
    return out << c.name << "=" << c.value;
}
// The skin reader takes "nan" and "inf" as 0.
const ClampCase kClampCases[] = {
    {"maxDisplayedRows", "0", 1, 5, 2},     {"maxDisplayedRows", "-3", 1, 5, 2}, {"maxDisplayedRows", "900", 70, 5, 2},
    {"gapYRow", "0", 4, 1, 2},              {"gapYRow", "-100", 4, 1, 2},        {"rowHeightFactor", "0", 4, 5, 1},
    {"rowHeightFactor", "nan", 4, 5, 1},    {"gapYRow", "inf", 4, 1, 2},
    {"gapYRow", "5000", 4, 50, 2},
};

BOOST_DATA_TEST_CASE(skinValues_areKeptToTheirRanges, boost::unit_test::data::make(kClampCases), c)
{
    // The case's property is passed as extra and so overrides the default of the same name. The
    // bounds seen in the cases are 1 to 70 rows, a gap of 1 to 50 and a factor of at least 1.
    Table t(3, 4, true, Table::property(c.name, c.value));
    BOOST_TEST(t.table->getMaxDisplayedRows() == c.rows);
    BOOST_TEST(t.table->getGapYRow() == c.gap);
    BOOST_TEST(t.table->getRowHeight() == c.factor * 10.0f);
    // Drawing, presses and the wheel stay finite and in range.
    t.drawn();
    // With three entries this scrolls when fewer rows are shown, for example with maxDisplayedRows
    // at 1. The press that follows then has to cope with a moved first row.
    t.table->mouseWheel(-2.0f, 0);
    t.pressCell(QZ_View_MidiAssignMenu::kChannelColumn, 0);
    BOOST_TEST(std::isfinite(t.table->getTableHeight()));
    BOOST_TEST(t.table->getFirstRow() >= 0);
}

BOOST_AUTO_TEST_CASE(emptyMap_showsNoRowsUntilAddShowsThePendingOne)
{
    Table t;
    // The column titles are drawn even when there is nothing to list, which tells an empty table
    // from one that failed to draw.
    auto log = t.drawn();
    BOOST_TEST(Table::has(log, "drawText Parameter "));
    BOOST_TEST(Table::has(log, "drawText Type "));
    // The double space is intended: the drawn text itself begins with a blank.
    BOOST_TEST(!Table::has(log, "drawText  -not assigned- "));
    BOOST_TEST(t.table->getFirstRow() == 0);
    t.pressAdd();
    BOOST_TEST(t.table->isNewRowShown());
    log = t.drawn();
    BOOST_TEST(Table::has(log, "drawText  -not assigned- "));
    // The pending assignment starts as channel 1 and controller 1, the same 1:1 that is sent when
    // it is added.
    BOOST_TEST(Table::has(log, "drawText 1 "));
}

BOOST_AUTO_TEST_CASE(rows_showModuleAndParameterNamesOrTheSelectionTypes)
{
    Table t(0);
    t.addAssign(3, 74, t.cutoff);
    // The optional fourth argument is the assignment type. Types count from 1 for normal; 6 is
    // selected and 7 is fineSelected, and such a row is recognised by its type name.
    t.addAssign(1, 1, 0, 7);
    const auto log = t.drawn();
    // One module: the name alone.
    BOOST_TEST(Table::has(log, "drawText Cutoff "));
    BOOST_TEST(Table::has(log, "drawText 74 "));
    BOOST_TEST(Table::has(log, "drawText 3 "));
    BOOST_TEST(Table::has(log, "drawText normal "));
    BOOST_TEST(Table::has(log, "drawText Continuous7bit "));
    BOOST_TEST(Table::has(log, "drawText fineSelected "));
}

BOOST_AUTO_TEST_CASE(learnables_leaveOutTextsFixedRangesAndHiddenParameters)
{
    // The plain editor is used because Table would add three learnable parameters of its own and
    // upset the count.
    MidiAssignTest::Editor e;
    e.core.addParameter("Osc", "Pitch", 0.0f, k_float, -24.0f, 24.0f);
    // Minimum and maximum are equal, so there is nothing for a controller to move.
    e.core.addParameter("Osc", "Fixed", 0.0f, k_float, 1.0f, 1.0f);
    // Either flag, 0x100 here or 0x1000000 on the next parameter, is enough to keep a parameter
    // out of the list, although its range is a normal one.
    e.core.addParameter("Osc", "Hidden", 0.0f, k_float, 0.0f, 1.0f, 0x100);
    e.core.addParameter("Osc", "Meta", 0.0f, k_float, 0.0f, 1.0f, 0x1000000);
    e.core.addParameter("Osc", "Text", 0.0f, 3, 0.0f, 32.0f);
    e.core.addParameter("Env", "Attack", 0.0f, k_float, 0.0f, 1.0f);
    e.open();
    e.run("CONTROL type='MidiAssignMenu' name='T' bounds='0 0 430 12'\n");
    auto* table = e.find<QZ_View_MidiAssignMenu>("T");
    BOOST_REQUIRE(table);
    // Only Pitch and Attack are left. The size is required, not just tested, since element 0 is
    // read next. Attack was added last and still comes first.
    BOOST_REQUIRE(table->getLearnables().size() == 2u);
    // Sorted by name.
    BOOST_TEST(std::string(table->getLearnables()[0]->name) == "Attack");
    BOOST_TEST(table->getModuleNames() == (std::vector<std::string>{"Env", "Osc"}));
    BOOST_TEST(!table->hasSingleModule());
}

BOOST_AUTO_TEST_CASE(wheelAndArrows_scrollTwentyEntriesUntilTheLastPage)
{
    Table t(20, 15);
    for (int i = 0; i < 10; ++i)
        t.table->mouseWheel(-2.0f, 0);
    // The wheel steps while firstRow <= 20 - 15; the draw takes it back to the last page.
    BOOST_TEST(t.table->getFirstRow() == 6);
    t.drawn();
    // The last page starts at 20 - 15 = 5. Scrolling may overshoot it by one row, and only a draw
    // corrects that, so tests have to draw before they rely on the page limit.
    BOOST_TEST(t.table->getFirstRow() == 5);
    // The down arrow: the last 15 pixels of the scroll bar.
    const float x = 687.0f;
    // The table is 15 * 25 - 5 = 370 high here, so the press is at y = 388, two pixels above its
    // lower edge.
    const float bottom = 20.0f + t.table->getTableHeight() - 2.0f;
    t.table->setFirstRow(0);
    for (int i = 0; i < 10; ++i)
        t.table->mouseDown(QZ_Point{x, bottom}, 0);
    BOOST_TEST(t.table->getFirstRow() == 6);
    // This draw matters for the next number: it brings the first row from 6 to 5, and the up arrow
    // then gives 4.
    t.drawn();
    // Up: anywhere within 1.2 widths (18 px) of the table top.
    t.table->mouseDown(QZ_Point{x, 20.0f + 17.0f}, 0);
    BOOST_TEST(t.table->getFirstRow() == 4);
    // An amount of 2 moves one row, not two: the size only has to be large enough, and the sign
    // gives the direction.
    t.table->mouseWheel(2.0f, 0);
    BOOST_TEST(t.table->getFirstRow() == 3);
    // Small wheel amounts do nothing.
    t.table->mouseWheel(1.0f, 0);
    t.table->mouseWheel(-1.0f, 0);
    BOOST_TEST(t.table->getFirstRow() == 3);
}

BOOST_AUTO_TEST_CASE(handleDrag_movesOneRowPerStep)
{
    Table t(20, 15);
    const auto g = t.table->getScrollGeometry();
    // The step is the handle's travel in pixels for one row. Without room for the handle to move,
    // the distances below would mean nothing, so the test stops here.
    BOOST_REQUIRE(g.step > 1.0f);
    const float x = 687.0f;
    // Two pixels below the handle's top, so that the press takes hold of the handle itself.
    const float grab = g.handleTop + 2.0f;
    t.table->mouseDown(QZ_Point{x, grab}, 0);
    // Three full steps give row 3, and the odd 1.5 pixels are not enough for a fourth.
    t.table->mouseDrag(QZ_Point{x, grab + 3.0f * g.step + 1.5f});
    BOOST_TEST(t.table->getFirstRow() == 3);
    t.table->mouseDrag(QZ_Point{x, grab + 1000.0f});
    // A move far past the end is ignored, not limited: the first row stays at 3 and does not jump
    // to the last page at 5.
    BOOST_TEST(t.table->getFirstRow() == 3);
    t.table->mouseUp(QZ_Point{x, grab});
}

// A drag of dy pixels in one column. The start value is used for both channel and controller, so
// one field serves whichever column is dragged.
struct DragCase
{
    int column;
    float dy;
    int start;
    int expected;
};
std::ostream& operator<<(std::ostream& out, const DragCase& c)
{
    return out << c.column << " by " << c.dy;
}
// Dragging up raises the value. For a channel 8 pixels are too few and 17 make two steps; for a
// controller 6 are too few and 14 make two. Long drags stop at the limits, which are 1 and 16 for
// channels and 127 at the top for controllers.
const DragCase kDrags[] = {
    {QZ_View_MidiAssignMenu::kChannelColumn, -17.0f, 5, 7},  {QZ_View_MidiAssignMenu::kChannelColumn, -8.0f, 5, 5},
    {QZ_View_MidiAssignMenu::kChannelColumn, 17.0f, 5, 3},   {QZ_View_MidiAssignMenu::kChannelColumn, -300.0f, 5, 16},
    {QZ_View_MidiAssignMenu::kChannelColumn, 300.0f, 5, 1},  {QZ_View_MidiAssignMenu::kControllerColumn, -14.0f, 5, 7},
    {QZ_View_MidiAssignMenu::kControllerColumn, -6.0f, 5, 5}, {QZ_View_MidiAssignMenu::kControllerColumn, -2000.0f, 5, 127},
};

BOOST_DATA_TEST_CASE(channelAndControllerDrags_stepByPixels, boost::unit_test::data::make(kDrags), c)
{
    Table t;
    t.addAssign(c.start, c.start, t.pitch);
    t.dragCell(c.column, 0, c.dy);
    const QZ_MidiAssign& entry = t.map()->getEntries()[0];
    BOOST_TEST((c.column == QZ_View_MidiAssignMenu::kChannelColumn ? entry.channel : entry.controller) == c.expected);
    // A change is sent once, at the release, with the row's index.
    const auto sent = t.core.sent("SINGLE_MIDI_ASSIGN_CHANGED");
    // A drag that ends on the value it began with, as the 8 and 6 pixel cases do, must not send
    // anything.
    BOOST_TEST(sent.size() == (c.expected != c.start ? 1u : 0u));
    if (!sent.empty())
        BOOST_TEST(sent[0].rfind("Preferences|0->", 0) == 0);
}

BOOST_AUTO_TEST_CASE(smallMoves_addUpToAStep)
{
    Table t;
    t.addAssign(5, 5, t.pitch);
    // The press is at (260, 30), the middle of the channel cell, and the drag stays open until
    // mouseUp. Both moves below are measured from that point.
    t.pressCell(QZ_View_MidiAssignMenu::kChannelColumn, 0);
    t.table->mouseDrag(QZ_Point{260.0f, 30.0f - 8.0f});
    BOOST_TEST(t.map()->getEntries()[0].channel == 5);
    // This is only 0.6 pixels beyond the previous move. It still makes a step because the 8 pixels
    // that gave none were kept; counted move by move, a slow drag would never change the value.
    t.table->mouseDrag(QZ_Point{260.0f, 30.0f - 8.6f});
    BOOST_TEST(t.map()->getEntries()[0].channel == 6);
    t.table->mouseUp(QZ_Point{260.0f, 21.0f});
}

BOOST_AUTO_TEST_CASE(pendingRow_fineSelectedIsAddedWithParameterZeroAndTheNextStartsNormal)
{
    Table t;
    t.pressAdd();
    // The answer is set before the press, because the press opens the menu and takes the choice
    // within the same call.
    t.choose("fineSelected");
    t.pressCell(QZ_View_MidiAssignMenu::kParameterColumn, 0);
    BOOST_TEST(t.viewMan.hasItem("Pitch"));
    BOOST_TEST(t.viewMan.hasItem("selected"));
    const auto sent = t.core.sent("ADD_MIDI_ASSIGN");
    BOOST_REQUIRE(sent.size() == 1u);
    // The message reads channel:controller=module:parameter, then the type and the further fields.
    // A fineSelected assignment follows no fixed parameter, yet the format has a place for one, so
    // parameter 0, Pitch, fills it.
    BOOST_TEST(sent[0] == "Preferences|1:1=Osc:Pitch, fineSelected, 0, Continuous7bit, No //Osc:Pitch");
    BOOST_TEST(!t.table->isNewRowShown());
    // Type 1 is normal: the fineSelected choice must not carry over into the next pending row.
    BOOST_TEST(t.table->getPendingAssign().type == 1);
}

BOOST_AUTO_TEST_CASE(parameterChoice_addsThePendingRowOrChangesAnEntry)
{
    Table t;
    t.addAssign(2, 20, t.pitch, 6);
    t.pressAdd();
    t.choose("Level");
    // The pending row is shown after the last entry, so with one entry in the map it is row 1.
    t.pressCell(QZ_View_MidiAssignMenu::kParameterColumn, 1);
    auto sent = t.core.sent("ADD_MIDI_ASSIGN");
    BOOST_REQUIRE(sent.size() == 1u);
    BOOST_TEST(sent[0] == "Preferences|1:1=Osc:Level, normal, 0, Continuous7bit, No //Osc:Level");
    // An existing "selected" row becomes a normal assignment of the chosen parameter.
    t.choose("Cutoff");
    t.pressCell(QZ_View_MidiAssignMenu::kParameterColumn, 0);
    sent = t.core.sent("SINGLE_MIDI_ASSIGN_CHANGED");
    BOOST_REQUIRE(sent.size() == 1u);
    // The part before the arrow is the entry's index. Channel 2 and controller 20 are kept; only
    // the parameter and, with it, the type change.
    BOOST_TEST(sent[0] == "Preferences|0->2:20=Osc:Cutoff, normal, 0, Continuous7bit, No //Osc:Cutoff");
    // The selected item is offered for the pending row only, while an existing row gets the
    // parameters without it.
    BOOST_TEST(!t.viewMan.hasItem("selected"));
}

struct TypeMenuCase
{
    bool generator;
    std::vector<std::string> items;
};
std::ostream& operator<<(std::ostream& out, const TypeMenuCase& c)
{
    return out << c.generator;
}
// The lists are in menu order and are compared whole, so an added, missing or moved item fails the
// test. Octaves and semitone are offered only when the editor was opened as a generator.
const TypeMenuCase kTypeMenus[] = {
    {true, {"normal", "integer", "fine", "octaves", "semitone"}},
    {false, {"normal", "integer", "fine"}},
};

BOOST_DATA_TEST_CASE(modeMenu_offersTheTypesOfTheProduct, boost::unit_test::data::make(kTypeMenus), c)
{
    Table t(0, 4, c.generator);
    t.addAssign(1, 7, t.pitch);
    t.choose(c.items.back());
    t.pressCell(QZ_View_MidiAssignMenu::kModeColumn, 0);
    BOOST_TEST(t.viewMan.lastMenu == c.items);
    // The last item was chosen and types count from 1 in menu order, so the type equals the list's
    // length: 5 for semitone, 3 for fine.
    BOOST_TEST(t.map()->getEntries()[0].type == c.items.size());
    BOOST_TEST(t.core.sent("SINGLE_MIDI_ASSIGN_CHANGED").size() == 1u);
    t.choose("Encoder64");
    // Column and field names cross over: a press in kModeColumn changes the entry's type, and one
    // in kTypeColumn changes its mode.
    t.pressCell(QZ_View_MidiAssignMenu::kTypeColumn, 0);
    BOOST_TEST(t.map()->getEntries()[0].mode == 1);
}

BOOST_AUTO_TEST_CASE(delete_removesThePressedEntryLocallySoFurtherIndicesStayRight)
{
    Table t;
    t.addAssign(1, 10, t.pitch);
    t.addAssign(1, 11, t.cutoff);
    t.addAssign(1, 12, t.level);
    t.pressCell(QZ_View_MidiAssignMenu::kDeleteColumn, 0);
    // The entry leaves the table's own map at once, without waiting for an answer, and the later
    // ones move up by one.
    BOOST_TEST(t.map()->getNumberOfMIDIassigns() == 2);
    BOOST_TEST(t.map()->getEntries()[0].controller == 11);
    BOOST_TEST(t.map()->getEntries()[1].controller == 12);
    // The next delete of the first row names the entry the core now has at 0.
    t.pressCell(QZ_View_MidiAssignMenu::kDeleteColumn, 1);
    BOOST_TEST(t.map()->getNumberOfMIDIassigns() == 1);
    // Row 1 was controller 12 by then, so 11 is the one that stays.
    BOOST_TEST(t.map()->getEntries()[0].controller == 11);
    // Each index is valid at the time of its message. Controller 12 began at index 2 but is sent
    // as 1, because the first delete had already moved it.
    BOOST_TEST(t.core.sent("SINGLE_MIDI_ASSIGN_DELETED") == (std::vector<std::string>{"Preferences|0", "Preferences|1"}));
    // Deleting the pending row only hides it.
    t.pressAdd();
    // One entry is left, so row 1 is the pending row; no index is sent and the map keeps its
    // count.
    t.pressCell(QZ_View_MidiAssignMenu::kDeleteColumn, 1);
    BOOST_TEST(!t.table->isNewRowShown());
    BOOST_TEST(t.map()->getNumberOfMIDIassigns() == 1);
}

BOOST_AUTO_TEST_CASE(mapChanged_rereadsOnANewCountAndIgnoresBadBodies)
{
    Table t;
    {
        TraceCapture trace;
        t.table->receiveCom("MIDI_ASSIGN_MAP_CHANGED", "no number");
        BOOST_TEST(TraceCapture::all().find("format error.. will not do anything") != std::string::npos);
    }
    // -1 means that no count has been taken yet. A body without a number is traced and leaves it
    // as it was.
    BOOST_TEST(t.table->getLastWriteCount() == -1);
    t.table->receiveCom("MIDI_ASSIGN_MAP_CHANGED", "7");
    BOOST_TEST(t.table->getLastWriteCount() == 7);
    t.table->receiveCom("OTHER", "9");
    BOOST_TEST(t.table->getLastWriteCount() == 7);
    // The timer polls the write count every 25 ticks.
    for (int i = 0; i < 24; ++i)
        t.table->timer();
    // The exact tick can be tested only because nothing has called timer on this table before.
    BOOST_TEST(t.table->getLastWriteCount() == 7);
    t.table->timer();
    BOOST_TEST(t.table->getLastWriteCount() == MidiAssignMap::getFileWriteCount());
}

BOOST_AUTO_TEST_CASE(deleteAll_showsItsPaneOnlyWithEntries)
{
    Table t(0, 4, true, "");
    {
        TraceCapture out;
        // A name that no control has is reported with a trace. The pane is created later, and the
        // property is then set again, since the name is looked up when it is set.
        t.table->setProperty("deleteAllPane", 1, "Nowhere");
        BOOST_TEST(out.text().find("WOOOPS... MidiAssignMenu wants deleteAllPane Nowhere") != std::string::npos);
    }
    t.run("CONTROL type='Pane' name='Confirm' bounds='10 10 50 50'\n");
    auto* pane = t.find("Confirm");
    BOOST_REQUIRE(pane);
    pane->setVisible(false, QZ_ViewControl::kAllLayers, true);
    t.table->setProperty("deleteAllPane", 1, "Confirm");
    BOOST_TEST(t.table->getDeleteAllPane() == pane);
    // The same point is pressed twice, first with an empty map and then with one entry, so the
    // entry is the only difference.
    const QZ_Point press{210.0f, 20.0f + t.table->getDeleteAllButton().y + 5.0f};
    t.table->mouseDown(press, 0);
    BOOST_TEST(!pane->isVisible());
    t.addAssign(1, 1, t.pitch);
    t.table->mouseDown(press, 0);
    BOOST_TEST(pane->isVisible());
    t.drawn();
    BOOST_TEST(t.table->isDeleteAllPressed());
    pane->setVisible(false, QZ_ViewControl::kAllLayers, true);
    // The button stays pressed while the pane is open. The table is not told when the pane is
    // closed by other means; it finds out on its next timer tick.
    t.table->timer();
    BOOST_TEST(!t.table->isDeleteAllPressed());
}

BOOST_AUTO_TEST_CASE(showing_hidesThePresetBrowser)
{
    Table t;
    t.run("CONTROL type='Pane' name='PresetBrowserOVL' bounds='10 10 50 50'\n");
    auto* browser = t.find("PresetBrowserOVL");
    BOOST_REQUIRE(browser);
    // The browser is shown first, as the final check would otherwise pass without the table doing
    // anything.
    browser->setVisible(true, QZ_ViewControl::kAllLayers, true);
    t.table->setVisible(true, QZ_ViewControl::kAllLayers, false);
    BOOST_TEST(!browser->isVisible());
}

BOOST_AUTO_TEST_CASE(editMenu_attachesTheDeleteAllPaneAndTheSkinKeepsIt)
{
    Table t;
    t.run("CONTROL type='Pane' name='Confirm' bounds='10 10 50 50'\n");
    t.choose("Confirm");
    t.table->buildEditMenu(QZ_Point{5, 5}, true);
    BOOST_TEST(t.viewMan.hasItem("Attach Pane"));
    BOOST_TEST(t.table->getDeleteAllPane() == t.find("Confirm"));
    const std::string text = ControlsTest::written([&](std::FILE* f) { t.table->writeProperties(f); });
    // The id has to be the 1 that setProperty takes for this property, or the written skin would
    // not restore the pane when read back.
    BOOST_TEST(text.find("PROPERTY control='MidiAssignMenu' name='deleteAllPane' id='1' value='Confirm'") !=
               std::string::npos);
}

BOOST_AUTO_TEST_SUITE_END()
