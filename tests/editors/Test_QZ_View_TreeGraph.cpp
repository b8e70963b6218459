// The skin editor's tree graph in a headless editor: which children it lists, how presses and
// paints over the rows change eyes and the selection, how a dragged row moves in the tree, and
// how a row is drawn.
#include "EditorHarness.h"
#include "EditorToolsRecording.h"
#include "QZ_View_TreeGraph.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <string>
#include <vector>

namespace bdata = boost::unit_test::data;
using EditorTest::EditorHarness;

namespace
{
constexpr int kShift = 1;
constexpr std::uint32_t kEyeClosed = 0x2000000;

// A box with four children (a label with a text, an empty pane, a pane with a child, a label) and the tree graph at (300, 0), 200 x 200:
// header 24, rows 40 high, four rows visible. Eye cell x < 340, count cell x > 460.
struct TreeEditor : EditorHarness
{
    TreeEditor()
    {
        open("CONTROL type='Pane' name='Box' bounds='0 0 200 200'\n"
             "CONTROL type='Label' name='A' bounds='10 10 40 12' parent='Box'\n"
             "PROPERTY control='A' name='labeltext' id='0' value='Hello'\n"
             "CONTROL type='Pane' name='B' bounds='10 30 40 12' parent='Box'\n"
             "CONTROL type='Pane' name='C' bounds='10 50 80 80' parent='Box'\n"
             "CONTROL type='Label' name='C1' bounds='5 5 40 12' parent='C'\n"
             "CONTROL type='Label' name='D' bounds='10 150 40 12' parent='Box'\n"
             "CONTROL type='TreeGraph' name='Tree' bounds='300 0 200 200'\n");
        tree = find<QZ_View_TreeGraph>("Tree");
        box = find("Box");
        BOOST_TEST_REQUIRE(tree);
        BOOST_TEST_REQUIRE(box);
        // The skin editor works on an editable skin.
        box->setFlags(false, false, false);
        tree->setListedParent(box);
    }
    // Far enough in time from the last click not to be a double click.
    void click(int x, int y, int modifiers = 0)
    {
        advance(1000);
        press(x, y, modifiers);
        release(x, y);
    }
    static int rowY(int row, int offset = 20) { return 24 + 40 * row + offset; }
    std::vector<std::string> listed()
    {
        std::vector<std::string> names;
        for (int row = 0; row < 4; ++row)
            if (QZ_ViewControl* c = tree->childAtRow(static_cast<float>(row * 40 + 5), nullptr))
                names.push_back(c->getName());
        return names;
    }
    std::vector<std::string> childOrder()
    {
        std::vector<std::string> names;
        for (QZ_Tree* node = box->getFirstChild(); node; node = node->getNext())
            if (auto* c = dynamic_cast<QZ_ViewControl*>(node); c && c->isVisible(false))
                names.push_back(c->getName());
        return names;
    }
    QZ_ViewControl* control(const char* name) { return find(name); }

    QZ_View_TreeGraph* tree = nullptr;
    QZ_ViewControl* box = nullptr;
};
} // namespace

BOOST_AUTO_TEST_SUITE(TreeGraph)

BOOST_AUTO_TEST_CASE(rows_list_the_visible_children_one_level_deep)
{
    TreeEditor editor;
    const std::vector<std::string> expected{"A", "B", "C", "D"};
    BOOST_TEST(editor.listed() == expected, boost::test_tools::per_element());
    int depth = -1;
    BOOST_TEST(editor.tree->childAtRow(45.0f, &depth) == editor.control("B"));
    BOOST_TEST(depth == 0);
    // Below the last visible row nothing is listed.
    BOOST_TEST(editor.tree->childAtRow(170.0f, nullptr) == nullptr);
}

BOOST_AUTO_TEST_CASE(count_cell_opens_a_child_and_header_goes_back_up_but_not_past_the_top)
{
    TreeEditor editor;
    // Row 2 is "C", which has a child: its count cell opens it.
    editor.click(490, TreeEditor::rowY(2));
    BOOST_TEST(editor.tree->getListedParent() == editor.control("C"));
    BOOST_TEST(editor.listed() == std::vector<std::string>{"C1"}, boost::test_tools::per_element());
    // A child without children is not opened by its count cell.
    editor.click(490, TreeEditor::rowY(0));
    BOOST_TEST(editor.tree->getListedParent() == editor.control("C"));

    editor.click(400, 10);
    BOOST_TEST(editor.tree->getListedParent() == editor.box);
    // Up to the top control of the skin, never past one without a parent.
    for (int i = 0; i < 12; ++i)
        editor.click(400, 10);
    QZ_ViewControl* top = editor.tree->getListedParent();
    BOOST_TEST_REQUIRE(top);
    BOOST_TEST(dynamic_cast<QZ_ViewControl*>(top->getParent()) == nullptr);
}

BOOST_AUTO_TEST_CASE(eye_press_toggles_and_a_drag_paints_the_same_state_over_other_rows)
{
    TreeEditor editor;
    editor.press(310, TreeEditor::rowY(0));
    BOOST_TEST((editor.control("A")->getState() & kEyeClosed) != 0u);
    BOOST_TEST(editor.tree->getPaintMode() == QZ_View_TreeGraph::k_TreeViewPaintMode_CloseEyes);
    editor.drag(312, TreeEditor::rowY(1));
    editor.drag(312, TreeEditor::rowY(2));
    editor.release(312, TreeEditor::rowY(2));
    for (const char* name : {"A", "B", "C"})
        BOOST_TEST((editor.control(name)->getState() & kEyeClosed) != 0u, name);
    BOOST_TEST((editor.control("D")->getState() & kEyeClosed) == 0u);

    // Pressing a closed eye opens it and paints open eyes.
    editor.advance(1000);
    editor.press(310, TreeEditor::rowY(1));
    BOOST_TEST(editor.tree->getPaintMode() == QZ_View_TreeGraph::k_TreeViewPaintMode_OpenEyes);
    editor.drag(312, TreeEditor::rowY(2));
    editor.release(312, TreeEditor::rowY(2));
    BOOST_TEST((editor.control("A")->getState() & kEyeClosed) != 0u);
    BOOST_TEST((editor.control("B")->getState() & kEyeClosed) == 0u);
    BOOST_TEST((editor.control("C")->getState() & kEyeClosed) == 0u);
}

BOOST_AUTO_TEST_CASE(shift_paints_a_selection_and_deselects_a_selected_row)
{
    TreeEditor editor;
    editor.press(400, TreeEditor::rowY(0), kShift);
    BOOST_TEST(editor.tree->getPaintMode() == QZ_View_TreeGraph::k_TreeViewPaintMode_Select);
    editor.drag(400, TreeEditor::rowY(1));
    editor.drag(400, TreeEditor::rowY(3));
    editor.release(400, TreeEditor::rowY(3));
    for (const char* name : {"A", "B", "D"})
        BOOST_TEST(editor.control(name)->isSelected(), name);
    BOOST_TEST(!editor.control("C")->isSelected());

    editor.advance(1000);
    editor.press(400, TreeEditor::rowY(1), kShift);
    BOOST_TEST(editor.tree->getPaintMode() == QZ_View_TreeGraph::k_TreeViewPaintMode_Deselect);
    BOOST_TEST(!editor.control("B")->isSelected());
    editor.drag(400, TreeEditor::rowY(3));
    editor.release(400, TreeEditor::rowY(3));
    BOOST_TEST(!editor.control("D")->isSelected());
    BOOST_TEST(editor.control("A")->isSelected());
}

BOOST_AUTO_TEST_CASE(a_plain_press_selects_only_that_row)
{
    TreeEditor editor;
    editor.press(400, TreeEditor::rowY(0), kShift);
    editor.release(400, TreeEditor::rowY(0));
    editor.advance(1000);
    editor.press(400, TreeEditor::rowY(2));
    BOOST_TEST(editor.tree->getPaintMode() == QZ_View_TreeGraph::k_TreeViewPaintMode_Move);
    BOOST_TEST(editor.tree->getMovedControl() == editor.control("C"));
    editor.release(400, TreeEditor::rowY(2));
    BOOST_TEST(!editor.control("A")->isSelected());
    BOOST_TEST(editor.control("C")->isSelected());
    BOOST_TEST(editor.tree->getMovedControl() == nullptr);
}

struct MoveCase
{
    int fromRow;
    int toRow;
    int offsetInRow;
    std::vector<std::string> order;
};
std::ostream& operator<<(std::ostream& out, const MoveCase& c)
{
    return out << c.fromRow << "->" << c.toRow << "+" << c.offsetInRow;
}
const MoveCase kMoves[] = {
    {0, 2, 10, {"B", "A", "C", "D"}}, // upper half: before
    {0, 2, 30, {"B", "C", "A", "D"}}, // lower half: after
    {3, 0, 5, {"D", "A", "B", "C"}},
    {3, 0, 35, {"A", "D", "B", "C"}},
    {1, 1, 30, {"A", "B", "C", "D"}}, // on itself: nothing moves
};

BOOST_DATA_TEST_CASE(a_dragged_row_moves_before_or_after_the_row_it_is_dropped_on, bdata::make(kMoves), move)
{
    TreeEditor editor;
    editor.press(400, TreeEditor::rowY(move.fromRow));
    editor.drag(402, TreeEditor::rowY(move.toRow, move.offsetInRow));
    editor.release(402, TreeEditor::rowY(move.toRow, move.offsetInRow));
    BOOST_TEST(editor.childOrder() == move.order, boost::test_tools::per_element());
    BOOST_TEST(editor.tree->getPaintMode() == QZ_View_TreeGraph::k_TreeViewPaintMode_CloseEyes);
}

BOOST_AUTO_TEST_CASE(release_in_the_header_scrolls_up_and_keeps_the_moved_row)
{
    TreeEditor editor;
    editor.press(400, TreeEditor::rowY(1));
    editor.release(400, 10);
    BOOST_TEST(editor.tree->getMovedControl() == editor.control("B"));
    BOOST_TEST(editor.tree->getPaintMode() == QZ_View_TreeGraph::k_TreeViewPaintMode_CloseEyes);
    BOOST_TEST(editor.childOrder() == (std::vector<std::string>{"A", "B", "C", "D"}),
               boost::test_tools::per_element());
}

BOOST_AUTO_TEST_CASE(wheel_scrolls_by_rows_within_the_list)
{
    TreeEditor editor;
    // Five children, four rows visible: the first row goes from 0 to 1 at most.
    editor.tree->getListedParent();
    QZ_ViewControl* e = editor.viewMan->createControl("Label", nullptr);
    BOOST_TEST_REQUIRE(e);
    e->setName("E");
    editor.box->addControl(e, 0xFFFFFFFFu, true);
    e->setVisible(true, 0xFFFFFFFFu, false);
    editor.tree->mouseWheel(-3.0f, 0);
    BOOST_TEST(editor.tree->getFirstRow() == 1);
    BOOST_TEST(editor.listed() == (std::vector<std::string>{"B", "C", "D", "E"}), boost::test_tools::per_element());
    editor.tree->mouseWheel(5.0f, 0);
    BOOST_TEST(editor.tree->getFirstRow() == 0);
}

BOOST_AUTO_TEST_CASE(rows_draw_eye_icon_caption_name_and_child_count)
{
    TreeEditor editor;
    // Without skin graphics for the eye and the icons the rows trace their absence.
    EditorToolsRecording context;
    editor.tree->draw(&context);
    // "A" shows its text above its name; "B" has neither caption nor parameter: its name is
    // centred; "C" has a child.
    const std::vector<std::string> texts = context.linesStartingWith("drawText ");
    BOOST_TEST_REQUIRE(texts.size() >= 5u);
    BOOST_TEST(texts[0].find("drawText Hello ") == 0u);
    BOOST_TEST(texts[0].substr(texts[0].size() - 4) == " 0 0");
    BOOST_TEST(texts[1].find("drawText A ") == 0u);
    BOOST_TEST(texts[1].substr(texts[1].size() - 4) == " 0 2");
    BOOST_TEST(texts[2].find("drawText B ") == 0u);
    BOOST_TEST(texts[2].substr(texts[2].size() - 4) == " 0 1");
    bool counted = false;
    for (const std::string& line : texts)
        counted = counted || line.find("drawText > 1 ") == 0u;
    BOOST_TEST(counted);
    // The miniature: the parent's outline in black, the child's rectangle in white.
    BOOST_TEST(!context.linesStartingWith("strokeRect").empty());
    BOOST_TEST(context.linesStartingWith("fontSize 12").size() >= 1u);
}

BOOST_AUTO_TEST_SUITE_END()
