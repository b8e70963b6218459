// The preset tagger over tag tables of its own: cell layout in its three modes, what presses
// select and send, how the core's text comes back into the selection, and skin values that
// would leave no rows.
#include "../controls/ControlsFixture.h"
#include "QZ_PresetCategories.h"
#include "QZ_View_PresetTagger.h"
#include "RecordingContext.h"
#include "TraceCapture.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cmath>
#include <map>
#include <string>
#include <vector>

using ControlsTest::Editor;

namespace
{
const std::map<std::string, std::string> kTables = {
    {"Categories", "Basses:Acoustic, Analogue|Leads:Mono, Poly|Pads"},
    {"Features", "Mono|Chord|Arp|Soft"},
    {"Characters", "Dark|Bright|Soft|Hard"},
};

// Tables from the test instead of the product's plug-in definition.
class TableTagger : public QZ_View_PresetTagger
{
public:
    TableTagger(QZ_ViewMan* viewMan, const QZ_Rect& r) : QZ_View_PresetTagger(viewMan, r) {}
    void loadTable(const char* name) override
    {
        auto found = name ? kTables.find(name) : kTables.end();
        loadTableText(found != kTables.end() ? found->second.c_str() : nullptr);
    }
    void useText(const char* text) { loadTableText(text); }
};

struct TaggerEditor : Editor
{
    TableTagger* tagger = nullptr;
    int text = -1;

    // 200 x 100 at (100, 50): ten rows of 10 pixels.
    explicit TaggerEditor(const char* parameter = "MetaCat")
    {
        text = fake.addText("PCore", parameter, 1024, "");
        tagger = add(new TableTagger(&viewMan, QZ_Rect{100, 50, 200, 100}));
        tagger->setEditMode(false);
        tagger->connectParameter("meta text", "PCore", parameter, nullptr);
    }
    void click(int pane, int index)
    {
        const QZ_Rect r = tagger->getCellRect(pane, index);
        tagger->mouseDown(QZ_Point{r.x + r.w / 2, r.y + r.h / 2}, 0);
    }
    std::string sent() const { return fake.textSets.empty() ? "<nothing>" : fake.textSets.back(); }
};

bool onTwentieths(float v)
{
    const float scaled = v * 20.0f;
    return std::fabs(scaled - std::round(scaled)) < 1e-3f;
}
} // namespace

BOOST_AUTO_TEST_SUITE(QZ_View_PresetTaggerSuite)

BOOST_AUTO_TEST_CASE(categories_areTwoPanesWithTheArrowBetween)
{
    TaggerEditor editor;
    BOOST_TEST(editor.tagger->isTwoLevel());
    BOOST_TEST(editor.tagger->getRows() == 10);
    const QZ_Rect left = editor.tagger->getCellRect(0, 1);
    const QZ_Rect right = editor.tagger->getCellRect(1, 1);
    // (200 - 20) / 2 = 90 wide; the right column starts after the arrow's gap.
    BOOST_TEST(left.x == 100.0f);
    BOOST_TEST(left.w == 90.0f);
    BOOST_TEST(left.y == 60.0f);
    BOOST_TEST(right.x == 210.0f);
    BOOST_TEST(right.y == 60.0f);
}

BOOST_AUTO_TEST_CASE(twoLevel_firstPressOpensSecondSelects)
{
    TaggerEditor editor;
    editor.click(0, 1);
    BOOST_TEST(editor.tagger->getOpenCategory() == 1);
    BOOST_TEST(editor.sent() == "");
    editor.click(0, 1);
    BOOST_TEST(editor.sent() == "Leads");
    editor.click(0, 1);
    BOOST_TEST(editor.sent() == "");
}

BOOST_AUTO_TEST_CASE(subcategories_selectTheirCategoryAndTheLastOneDeselectsIt)
{
    TaggerEditor editor;
    editor.click(0, 0);
    editor.click(1, 1);
    BOOST_TEST(editor.sent() == "Basses:Analogue");
    editor.click(1, 0);
    BOOST_TEST(editor.sent() == "Basses:Acoustic, Basses:Analogue");
    editor.click(1, 1);
    BOOST_TEST(editor.sent() == "Basses:Acoustic");
    editor.click(1, 0);
    BOOST_TEST(editor.sent() == "");
    BOOST_TEST(editor.tagger->getTable()->isSelected(0, -1) == 0);
}

BOOST_AUTO_TEST_CASE(deselectingACategory_dropsItsSubcategories)
{
    TaggerEditor editor;
    editor.click(0, 0);
    editor.click(1, 0);
    editor.click(0, 0);
    BOOST_TEST(editor.sent() == "");
    BOOST_TEST(editor.tagger->getTable()->isSelected(0, 0) == 0);
}

BOOST_AUTO_TEST_CASE(pairMode_selectingOneOfAPairDeselectsTheOther)
{
    TaggerEditor editor("MetaCha");
    BOOST_TEST(editor.tagger->isPairMode());
    BOOST_TEST(!editor.tagger->isTwoLevel());
    // Two per row: Dark and Bright share the first row.
    BOOST_TEST(editor.tagger->getCellRect(0, 1).x == 200.0f);
    BOOST_TEST(editor.tagger->getCellRect(0, 1).y == 50.0f);
    BOOST_TEST(editor.tagger->getCellRect(0, 2).y == 60.0f);
    editor.click(0, 0);
    editor.click(0, 3);
    BOOST_TEST(editor.sent() == "Dark, Hard");
    editor.click(0, 1);
    BOOST_TEST(editor.sent() == "Bright, Hard");
    editor.click(0, 1);
    editor.click(0, 3);
    BOOST_TEST(editor.sent() == "");
}

BOOST_AUTO_TEST_CASE(oneLevel_fillsColumnsTopToBottom)
{
    TaggerEditor editor("MetaF");
    std::string many;
    for (int i = 0; i < 25; ++i)
        many += (i ? "|C" : "C") + std::to_string(i);
    editor.tagger->useText(many.c_str());
    BOOST_TEST(!editor.tagger->isTwoLevel());
    // Three columns of 200 / 3 pixels.
    const QZ_Rect tenth = editor.tagger->getCellRect(0, 10);
    const QZ_Rect last = editor.tagger->getCellRect(0, 24);
    BOOST_TEST(tenth.y == 50.0f);
    BOOST_TEST(std::fabs(tenth.x - (100.0f + 200.0f / 3.0f)) < 0.051f);
    BOOST_TEST(std::fabs(last.x - (100.0f + 400.0f / 3.0f)) < 0.051f);
    BOOST_TEST(last.y == 90.0f);
}

BOOST_AUTO_TEST_CASE(cellEdges_areRoundedDownToTwentiethsOfAPixel)
{
    TaggerEditor editor("MetaF");
    editor.tagger->setBounds(QZ_Rect{10.33f, 20.77f, 101.0f, 33.0f});
    for (int i = 0; i < 4; ++i)
    {
        const QZ_Rect r = editor.tagger->getCellRect(0, i);
        const float exactY = 20.77f + 3.3f * static_cast<float>(i);
        BOOST_TEST(onTwentieths(r.x));
        BOOST_TEST(onTwentieths(r.y));
        BOOST_TEST(onTwentieths(r.w));
        BOOST_TEST(onTwentieths(r.h));
        BOOST_TEST(r.y <= exactY + 1e-4f);
        BOOST_TEST(r.y > exactY - 0.05f);
        BOOST_TEST(r.x == 10.3f, boost::test_tools::tolerance(1e-5f));
    }
}

BOOST_AUTO_TEST_CASE(coreText_becomesTheSelection)
{
    TaggerEditor editor;
    editor.fake.setText(editor.text, "Leads:Poly, Pads");
    editor.tagger->setParameterValue(0, editor.fake.getParameterValuePointer(editor.text));
    const QZ_PresetCategories* table = editor.tagger->getTable();
    BOOST_TEST(table->isSelected(1, -1) == 1);
    BOOST_TEST(table->isSelected(1, 1) == 1);
    BOOST_TEST(table->isSelected(2, -1) == 1);
    BOOST_TEST(table->isSelected(0, -1) == 0);
    // The first selected category is opened when drawn, with its subcategories.
    RecordingContext context;
    editor.tagger->draw(&context);
    BOOST_TEST(editor.tagger->getOpenCategory() == 1);
    BOOST_TEST(context.linesStartingWith("drawText Poly").size() == 1u);
    BOOST_TEST(context.linesStartingWith("drawText Acoustic").empty());
}

BOOST_AUTO_TEST_CASE(selectedCells_useTheSelectColours)
{
    TaggerEditor editor("MetaF");
    editor.run("COLOUR name='Sel' rgba='FF0000FF'\nCOLOUR name='Back' rgba='00FF00FF'\n");
    editor.tagger->setColourByName(editor.viewMan.getColour("Sel"), "BackSelect");
    editor.tagger->setColourByName(editor.viewMan.getColour("Back"), "Background");
    editor.click(0, 2);
    RecordingContext context;
    editor.tagger->draw(&context);
    std::vector<std::string> fills;
    for (std::size_t i = 0; i + 1 < context.log.size(); ++i)
        if (context.log[i + 1].rfind("fillRect", 0) == 0)
            fills.push_back(context.log[i]);
    BOOST_TEST(fills == (std::vector<std::string>{"paint Back", "paint Back", "paint Sel", "paint Back"}),
               boost::test_tools::per_element());
}

// The product defines no tag texts: the real tagger has no table, draws no cell and sends nothing.
BOOST_AUTO_TEST_CASE(withoutTagTexts_nothingIsDrawnOrSent)
{
    Editor editor;
    editor.fake.addText("PCore", "MetaCat", 1024, "");
    auto* tagger = editor.add(new QZ_View_PresetTagger(&editor.viewMan, QZ_Rect{100, 50, 200, 100}));
    tagger->setEditMode(false);
    tagger->connectParameter("meta text", "PCore", "MetaCat", nullptr);
    BOOST_TEST(!tagger->getTable());
    tagger->mouseDown(QZ_Point{110, 55}, 0);
    BOOST_TEST(editor.fake.textSets.empty());
    RecordingContext context;
    tagger->draw(&context);
    BOOST_TEST(context.linesStartingWith("fillRect").empty());
    BOOST_TEST(context.linesStartingWith("drawText").empty());
}

struct RowsRow
{
    const char* value;
    int rows;
    bool traced;
};
const RowsRow kRowsRows[] = {{"0", 5, true}, {"-3", 5, true}, {"7", 7, false}, {"400", 20, true}};
std::ostream& operator<<(std::ostream& out, const RowsRow& row)
{
    return out << row.value;
}

BOOST_DATA_TEST_CASE(skinRows_areKeptWithinTheirRange, boost::unit_test::data::make(kRowsRows), row)
{
    TaggerEditor editor("MetaF");
    TraceCapture trace;
    editor.tagger->setProperty("Rows", 0, row.value);
    BOOST_TEST(editor.tagger->getRows() == row.rows);
    BOOST_TEST(trace.contains("Rows") == row.traced);
    const QZ_Rect r = editor.tagger->getCellRect(0, 3);
    BOOST_TEST(std::isfinite(r.h));
    BOOST_TEST(r.h > 0.0f);
    editor.click(0, 3);
    BOOST_TEST(editor.sent() == "Soft");
}

BOOST_AUTO_TEST_CASE(skinLines_writeChangedRowsAndArrowWidth)
{
    TaggerEditor editor;
    editor.tagger->setProperty("Rows", 0, "12");
    editor.tagger->setProperty("ArrowWidth", 0, "99");
    BOOST_TEST(editor.tagger->getArrowWidth() == 40.0f);
    const std::string text = ControlsTest::written([&](std::FILE* f) { editor.tagger->writeProperties(f); });
    BOOST_TEST(text.find("name='Rows' id='0' value='12'") != std::string::npos);
    BOOST_TEST(text.find("name='ArrowWidth'") != std::string::npos);
}

BOOST_AUTO_TEST_SUITE_END()
