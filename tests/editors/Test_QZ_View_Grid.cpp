// The module grid in a headless editor over a provider with the framework's "Grid" record:
// what it takes from the core (and what it refuses or limits), its insert and slot menus,
// moves, switches, the client rack, the skin lines and the signal lines it draws.
#include "EditorHarness.h"
#include "EditorToolsRecording.h"
#include "GridCore.h"
#include "QZ_View_Grid.h"
#include "QZ_View_Rack.h"
#include "TraceCapture.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace bdata = boost::unit_test::data;
using EditorTest::EditorHarness;
using namespace QZ_GridFlags;

namespace
{
constexpr int kContext = 2;
constexpr int kAlt = 8;

// A rack that records the unit requests (message 28) it receives.
class RecordingRack : public QZ_View_Rack
{
public:
    using QZ_View_Rack::QZ_View_Rack;
    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override
    {
        if (type == 28 && data)
            units.push_back(std::string(static_cast<const char*>(data)) + ":" + std::to_string(value));
        QZ_View_Rack::receiveMessage(sender, type, value, data);
    }
    std::vector<std::string> units;
};

// The core outlives the editor that uses it.
struct GridCoreHolder
{
    GridCore core;
};

// The grid at (10, 10), 200 x 160, bound to the core's "Grid Structure".
struct GridEditor : GridCoreHolder, EditorHarness
{
    GridEditor()
    {
        for (const char* name : {"Osc1", "Osc2", "Filt", "Amp", "Dly"})
            core.addModule(name);
        core.layout(4, 4);
    }
    // Opens the editor on the core's current layout.
    void start(const std::string& extra = std::string())
    {
        useProvider(&core);
        open("COLOUR name='Ink' rgba='ffffffff'\n"
             "CONTROL type='Grid' name='G' bounds='10 10 200 160'\n"
             "PARAMETER control='G' port='Grid Structure' module='Grid' parameter='Grid'\n" +
             extra);
        grid = find<QZ_View_Grid>("G");
        BOOST_TEST_REQUIRE(grid);
    }
    // The centre of a cell in window pixels.
    int cx(int column) const { return 10 + static_cast<int>((column + 0.5f) * 200.0f / float(grid->getColumns())); }
    int cy(int row) const { return 10 + static_cast<int>((row + 0.5f) * 160.0f / float(grid->getRows())); }
    void click(int column, int row, int modifiers = 0)
    {
        advance(1000);
        press(cx(column), cy(row), modifiers);
        release(cx(column), cy(row));
    }
    void menu(int column, int row, const std::string& path, int modifiers = 0)
    {
        chooseMenu(path);
        click(column, row, modifiers);
    }
    void move(int fromColumn, int fromRow, int toColumn, int toRow)
    {
        advance(1000);
        press(cx(fromColumn), cy(fromRow));
        drag(cx(toColumn), cy(toRow));
        release(cx(toColumn), cy(toRow));
    }
    std::string menuShown() const { return menus.lastShown() ? menus.lastShown()->describe() : std::string(); }
    const QZ_GridObject& at(int column, int row) const { return grid->getStructure().entries[row * 4 + column]; }
    std::string nameAt(int column, int row) const { return at(column, row).name; }
    RecordingRack* addRack()
    {
        QZ_Rect r{300, 0, 200, 300};
        auto* rack = new RecordingRack(viewMan.get(), r);
        rack->setName("Modules");
        viewMan->getRootControl()->addControl(rack, 0xFFFFFFFFu, false);
        return rack;
    }

    QZ_View_Grid* grid = nullptr;
};
} // namespace

BOOST_AUTO_TEST_SUITE(Grid)

BOOST_AUTO_TEST_CASE(takes_the_layout_and_tells_the_core_and_the_rack_which_modules_are_on)
{
    GridEditor editor;
    editor.core.layout(2, 3);
    editor.core.put(0, 0, "Osc1", kOn | kInput);
    editor.core.put(1, 0, "Osc2", 0);
    editor.core.put(0, 1, "Filt", kOn);
    editor.core.put(2, 0, "Dly", kOn);  // outside the two columns in use
    editor.core.put(0, 5, "Amp", kOn);  // outside the three rows in use
    editor.start();
    RecordingRack* rack = editor.addRack();
    editor.grid->setProperty("clientRack", 1, "Modules");
    BOOST_TEST(editor.grid->getClientRack() == rack);
    BOOST_TEST(editor.grid->getColumns() == 2);
    BOOST_TEST(editor.grid->getRows() == 3);
    const std::vector<std::string> units{"Osc1:1", "Osc2:0", "Dly:0", "Filt:1", "Amp:0"};
    BOOST_TEST(rack->units == units, boost::test_tools::per_element());
    // Attaching the rack sent the structure again, unchanged.
    BOOST_TEST_REQUIRE(editor.core.lastSent());
    BOOST_TEST(editor.core.lastSent()->entries[0].flags == (kOn | kInput));
    const std::pair<std::string, bool> last{"Amp", false};
    BOOST_TEST_REQUIRE(!editor.core.activations.empty());
    BOOST_TEST((editor.core.activations.back() == last));
}

BOOST_AUTO_TEST_CASE(a_value_without_the_magic_is_refused)
{
    GridEditor editor;
    editor.core.put(0, 0, "Osc1", kOn);
    editor.start();
    TraceCapture trace;
    std::vector<unsigned char> other(780, 0x41);
    editor.grid->setParameterValue(0, reinterpret_cast<float*>(other.data()));
    BOOST_TEST(TraceCapture::all().find("encountered non-Grid parameter structure") != std::string::npos);
    BOOST_TEST(editor.nameAt(0, 0) == "Osc1");
    editor.grid->setParameterValue(0, nullptr);
    BOOST_TEST(editor.nameAt(0, 0) == "Osc1");
}

BOOST_AUTO_TEST_CASE(nothing_is_sent_before_a_layout_arrived)
{
    GridEditor editor;
    editor.core.block.fill(0);
    editor.start();
    editor.addRack();
    editor.grid->setProperty("clientRack", 1, "Modules");
    BOOST_TEST(editor.core.sent.empty());
}

struct CountCase
{
    int columns;
    int rows;
    int expectedColumns;
    int expectedRows;
};
std::ostream& operator<<(std::ostream& out, const CountCase& c)
{
    return out << c.columns << "x" << c.rows;
}
const CountCase kCounts[] = {
    {4, 16, 4, 16}, {2, 3, 2, 3}, {0, 0, 1, 1}, {-7, -1, 1, 1}, {5, 17, 4, 16}, {1000000, 2000000000, 4, 16},
};

BOOST_DATA_TEST_CASE(counts_from_the_core_are_limited_to_the_table, bdata::make(kCounts), counts)
{
    GridEditor editor;
    editor.core.layout(counts.columns, counts.rows);
    // Eight characters with no terminator, in the last slot of the table.
    editor.core.put(3, 15, "ABCDEFGH", kOn | (kInput << 3));
    editor.core.put(0, 0, "Osc1", kOn | kInput);
    editor.start();
    BOOST_TEST(editor.grid->getColumns() == counts.expectedColumns);
    BOOST_TEST(editor.grid->getRows() == counts.expectedRows);
    BOOST_TEST(editor.nameAt(3, 15) == "ABCDEFG");
    // Everything reads inside the table: presses on every corner, drawing, menus.
    editor.chooseNothing();
    editor.click(editor.grid->getColumns() - 1, editor.grid->getRows() - 1);
    editor.chooseNothing();
    editor.click(0, 0, kContext);
    EditorToolsRecording context;
    editor.core.put(0, 0, "Osc1", kOn | kInput);
    editor.grid->draw(&context);
    editor.paint();
    BOOST_TEST(editor.grid->getColumns() == counts.expectedColumns);
}

BOOST_AUTO_TEST_CASE(a_parameter_claiming_a_larger_block_copies_only_the_structure)
{
    GridEditor editor;
    editor.core.parameters[static_cast<std::size_t>(editor.core.grid)].maxValue = 100000.0f;
    editor.core.put(1, 1, "Filt", kOn);
    editor.start();
    BOOST_TEST(editor.nameAt(1, 1) == "Filt");
}

BOOST_AUTO_TEST_CASE(insert_menu_lists_removed_modules_once_by_module_index_and_inserts_the_choice)
{
    GridEditor editor;
    editor.core.put(0, 0, "Osc1", kOn | kInput);
    editor.core.put(1, 2, "Filt", kRemoved | kInput << 1);
    editor.core.put(2, 3, "Osc2", kRemoved);
    editor.core.put(3, 3, "Osc2", kRemoved);
    editor.core.put(3, 0, "Zzz", kRemoved); // no module record
    editor.start();
    editor.menu(2, 1, "Filt");
    BOOST_TEST(editor.menuShown() == "Osc2 #1\nFilt #2\n");
    BOOST_TEST(editor.nameAt(2, 1) == "Filt");
    BOOST_TEST(editor.at(2, 1).flags == (kOn | (kInput << 2)));
    BOOST_TEST(editor.at(1, 2).name[0] == 0);
    BOOST_TEST(std::string(editor.grid->getSelectedModule()) == "Filt");
    BOOST_TEST_REQUIRE(editor.core.lastSent());
    BOOST_TEST(std::string(editor.core.lastSent()->entries[1 * 4 + 2].name) == "Filt");
}

BOOST_AUTO_TEST_CASE(insert_menu_without_removed_modules_is_empty)
{
    GridEditor editor;
    editor.core.put(0, 0, "Osc1", kOn);
    editor.start();
    editor.chooseNothing();
    editor.click(1, 1);
    BOOST_TEST_REQUIRE(editor.menus.lastShown());
    BOOST_TEST(editor.menus.lastShown()->empty());
}

struct SlotCase
{
    const char* choice;
    std::uint32_t before;
    std::uint32_t after;
};
std::ostream& operator<<(std::ostream& out, const SlotCase& c)
{
    return out << c.choice;
}
const SlotCase kSlotChoices[] = {
    {"Input 3", kOn | kSame | (kInput << 1), kOn | (kInput << 2)},
    {"same", kOn | (kInput << 3), kOn | kSame | (kInput << 1)},
    {"SideChain 4", kOn | kHasSideChain | (kSideChain << 0), kOn | kHasSideChain | (kSideChain << 3)},
    {"remove", kOn | kInput, kRemoved | kInput},
    {"active", kOn, 0},
    {"active", 0, kOn},
};

BOOST_DATA_TEST_CASE(slot_menu_choices_change_the_pressed_entry, bdata::make(kSlotChoices), slot)
{
    GridEditor editor;
    editor.core.put(1, 2, "Filt", slot.before);
    editor.start();
    editor.menu(1, 2, slot.choice, kContext);
    BOOST_TEST(editor.at(1, 2).flags == slot.after);
    BOOST_TEST_REQUIRE(editor.core.lastSent());
    BOOST_TEST(editor.core.lastSent()->entries[2 * 4 + 1].flags == slot.after);
    BOOST_TEST(editor.grid->getSelectedColumn() == -1);
}

BOOST_AUTO_TEST_CASE(slot_menu_marks_the_current_choices_and_hides_remove_for_fixed_modules)
{
    GridEditor editor;
    editor.core.put(1, 0, "Amp", kOn | kFixed | kHasSideChain | (kInput << 1) | (kSideChain << 2));
    editor.start();
    editor.menu(1, 0, "", kContext);
    const std::string shown = editor.menuShown();
    BOOST_TEST(shown.find("Input 2 #2 [x]") != std::string::npos);
    BOOST_TEST(shown.find("Input 1 #1\n") != std::string::npos);
    BOOST_TEST(shown.find("SideChain 3 #9 [x]") != std::string::npos);
    BOOST_TEST(shown.find("active #12 [x]") != std::string::npos);
    BOOST_TEST(shown.find("remove") == std::string::npos);
}

BOOST_AUTO_TEST_CASE(with_one_column_the_context_click_is_a_plain_press)
{
    GridEditor editor;
    editor.core.layout(1, 4);
    editor.core.put(0, 1, "Osc1", kOn);
    editor.start();
    editor.click(0, 1, kContext);
    BOOST_TEST(editor.menus.shown().empty());
    BOOST_TEST(std::string(editor.grid->getSelectedModule()) == "Osc1");
}

BOOST_AUTO_TEST_CASE(a_multi_column_move_swaps_the_slots_and_relinks_same)
{
    GridEditor editor;
    editor.core.put(0, 0, "Osc1", kOn | kSame | kInput);
    editor.core.put(2, 1, "Filt", kOn | (kInput << 2));
    editor.start();
    editor.move(0, 0, 2, 1);
    BOOST_TEST(editor.nameAt(2, 1) == "Osc1");
    BOOST_TEST(editor.nameAt(0, 0) == "Filt");
    BOOST_TEST(editor.at(2, 1).flags == (kOn | kSame | (kInput << 2)));
    BOOST_TEST(editor.at(0, 0).flags == (kOn | (kInput << 2)));
    BOOST_TEST_REQUIRE(editor.core.lastSent());
    BOOST_TEST(std::string(editor.core.lastSent()->entries[4 + 2].name) == "Osc1");
}

BOOST_AUTO_TEST_CASE(a_single_column_move_shifts_the_rows_between)
{
    GridEditor editor;
    editor.core.layout(1, 4);
    editor.core.put(0, 0, "Osc1", kOn);
    editor.core.put(0, 1, "Osc2", kOn);
    editor.core.put(0, 2, "Filt", kOn);
    editor.core.put(0, 3, "Amp", kOn);
    editor.start();
    editor.move(0, 0, 0, 2);
    BOOST_TEST(editor.nameAt(0, 0) == "Osc2");
    BOOST_TEST(editor.nameAt(0, 1) == "Filt");
    BOOST_TEST(editor.nameAt(0, 2) == "Osc1");
    BOOST_TEST(editor.nameAt(0, 3) == "Amp");
    editor.move(0, 3, 0, 0);
    BOOST_TEST(editor.nameAt(0, 0) == "Amp");
    BOOST_TEST(editor.nameAt(0, 1) == "Osc2");
    BOOST_TEST(editor.nameAt(0, 3) == "Osc1");
}

BOOST_AUTO_TEST_CASE(a_fixed_module_switches_on_a_click_on_its_own_cell)
{
    GridEditor editor;
    editor.core.put(1, 1, "Amp", kOn | kFixed);
    editor.start();
    editor.click(1, 1);
    BOOST_TEST(editor.at(1, 1).flags == kFixed);
    BOOST_TEST(std::string(editor.grid->getSelectedModule()).empty());
    editor.click(1, 1);
    BOOST_TEST(editor.at(1, 1).flags == (kOn | kFixed));
    BOOST_TEST(std::string(editor.grid->getSelectedModule()) == "Amp");
    // A plain module does not switch on a click.
    editor.core.put(0, 0, "Osc1", kOn);
    editor.grid->setParameterValue(0, editor.core.blockPointer());
    editor.click(0, 0);
    BOOST_TEST(editor.at(0, 0).flags == kOn);
}

BOOST_AUTO_TEST_CASE(a_fixed_module_in_a_single_column_switches_and_the_layout_stays)
{
    GridEditor editor;
    editor.core.layout(1, 4);
    editor.core.put(0, 0, "Osc1", kOn);
    editor.core.put(0, 1, "Amp", kOn | kFixed);
    editor.start();
    editor.click(0, 1);
    BOOST_TEST(editor.at(0, 1).flags == kFixed);
    BOOST_TEST(editor.nameAt(0, 0) == "Osc1");
    BOOST_TEST(editor.nameAt(0, 1) == "Amp");
    BOOST_TEST(editor.grid->getStructure().magic == QZ_GridStructure::kMagic);
    BOOST_TEST(editor.grid->getColumns() == 1);
    BOOST_TEST(editor.grid->getRows() == 4);
}

BOOST_AUTO_TEST_CASE(alt_click_and_double_click_switch_a_module_and_the_rack_follows)
{
    GridEditor editor;
    editor.core.put(2, 0, "Dly", kOn);
    editor.start();
    RecordingRack* rack = editor.addRack();
    editor.grid->setProperty("clientRack", 1, "Modules");
    rack->units.clear();
    editor.click(2, 0, kAlt);
    BOOST_TEST(editor.at(2, 0).flags == 0u);
    BOOST_TEST_REQUIRE(!rack->units.empty());
    BOOST_TEST(rack->units.front() == "Dly:0");
    editor.advance(1000);
    editor.doubleClick(editor.cx(2), editor.cy(0));
    BOOST_TEST(editor.at(2, 0).flags == kOn);
    // A plain press on a module that is on brings its pane into view.
    rack->units.clear();
    editor.click(2, 0);
    BOOST_TEST_REQUIRE(!rack->units.empty());
    BOOST_TEST(rack->units.front() == "Dly:2");
}

BOOST_AUTO_TEST_CASE(writes_and_reads_its_client_rack_and_pane)
{
    GridEditor editor;
    editor.core.put(0, 0, "Osc1", kOn);
    editor.start("CONTROL type='Pane' name='Side' bounds='300 200 100 100'\n");
    TraceCapture trace;
    editor.grid->setProperty("clientPane", 1, "Nowhere");
    BOOST_TEST(TraceCapture::all().find("WOOOPS... G wants clientpane Nowhere") != std::string::npos);
    BOOST_TEST(editor.grid->getClientPane() == nullptr);
    editor.addRack();
    editor.grid->setProperty("clientRack", 1, "Modules");
    editor.grid->setProperty("clientPane", 1, "Side");
    // A pane is not a rack.
    editor.grid->setProperty("clientRack", 1, "Side");
    BOOST_TEST(editor.grid->getClientRack() == editor.find("Modules"));

    std::FILE* file = std::tmpfile();
    BOOST_TEST_REQUIRE(file);
    editor.grid->writeProperties(file);
    std::rewind(file);
    std::string text;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, file))
        text += buffer;
    std::fclose(file);
    BOOST_TEST(text.find("PROPERTY control='G' name='clientRack' id='1' value='Modules'") != std::string::npos);
    BOOST_TEST(text.find("PROPERTY control='G' name='clientPane' id='1' value='Side'") != std::string::npos);
}

BOOST_AUTO_TEST_CASE(signal_lines_run_down_the_columns_and_curve_between_them)
{
    GridEditor editor;
    editor.core.put(0, 0, "Osc1", kOn | kInput);
    editor.core.put(0, 1, "Filt", kOn | kInput);
    editor.core.put(1, 2, "Dly", kOn | kInput | kHasSideChain | (kSideChain << 1));
    editor.core.put(1, 0, "Osc2", kOn | (kInput << 1));
    editor.start("PROPERTY control='G' name='colour' id='3' value='Ink'\n");
    // Colour slot 3 is "Line".
    editor.grid->setColour(editor.viewMan->getColour("Ink"), 3);
    EditorToolsRecording context;
    editor.grid->draw(&context);
    const std::vector<std::string> lines = context.linesStartingWith("drawLine");
    // Cells are 50 x 40: column 0 runs from Filt's bottom (row 1) down to the bottom.
    BOOST_TEST((std::find(lines.begin(), lines.end(), "drawLine 35.5 87 35.5 170 w1") != lines.end()));
    // Column 1 from Dly (row 2).
    BOOST_TEST((std::find(lines.begin(), lines.end(), "drawLine 85.5 127 85.5 170 w1") != lines.end()));
    // Filt takes Osc1 straight above it.
    BOOST_TEST((std::find(lines.begin(), lines.end(), "drawLine 35.5 47 35.5 53 w1") != lines.end()));
    // Dly takes column 0 through a curve from its top to Filt's bottom, and its side chain from
    // Osc2 above it, starting a quarter cell right of its centre.
    const std::vector<std::string> curves = context.linesStartingWith("strokePolyline");
    BOOST_TEST_REQUIRE(curves.size() == 2u);
    BOOST_TEST(curves[0].find(" 85,93 ") != std::string::npos);
    BOOST_TEST(curves[0].substr(curves[0].size() - 6) == " 35,87");
    BOOST_TEST(curves[1].find(" 97.5,93 ") != std::string::npos);
    BOOST_TEST(curves[1].substr(curves[1].size() - 6) == " 85,47");
}

BOOST_AUTO_TEST_CASE(draws_modules_filled_when_on_and_framed_when_off)
{
    GridEditor editor;
    editor.core.put(0, 0, "Osc1", kOn);
    editor.core.put(1, 0, "Osc21", kNoTrailingOne);
    editor.start();
    QZ_Colour* ink = editor.viewMan->getColour("Ink");
    editor.grid->setColour(ink, 5); // Moduleback
    editor.grid->setColour(ink, 4); // Text
    EditorToolsRecording context;
    editor.grid->draw(&context);
    BOOST_TEST(!context.linesStartingWith("fillRect 14 13 42 34").empty());
    BOOST_TEST(!context.linesStartingWith("strokeRect 64 13 42 34").empty());
    BOOST_TEST(!context.linesStartingWith("drawText Osc1 14 12 42 34 1 1").empty());
    BOOST_TEST(!context.linesStartingWith("drawText Osc2 64 12 42 34 1 1").empty());
    BOOST_TEST(editor.savePng(editor.path("Images") + "grid.png"));
}

BOOST_AUTO_TEST_SUITE_END()
