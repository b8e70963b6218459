// The editor switch: editor sizes, skin choice, text antialiasing and gamma from its menu, and its drawing.
#include "ControlsFixture.h"
#include "RecordingContext.h"
#include "QZ_MenuItem.h"
#include "QZ_View_GSwitch.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <string>
#include <vector>

using ControlsTest::Editor;

namespace
{
// A 600 x 400 editor whose core has "PCore" "GFile" and "GScale", with a switch at (10, 10).
struct SwitchEditor : Editor
{
    QZ_View_GSwitch* gswitch = nullptr;
    int file = -1;
    int scale = -1;

    // `skins` is the number of skin entries offered. With 0 the menu has no skin part at all.
    explicit SwitchEditor(int skins = 0)
    {
        root->setBounds(QZ_Rect{0, 0, 600, 400});
        // Both parameters have to exist before the switch is created further down, because its
        // constructor connects to them by name.
        file = fake.addText("PCore", "GFile", 64);
        // The stored number counts steps of 10% from full size: -3 is 70%, 0 is 100%, 10 is 200%.
        scale = fake.addParameter("PCore", "GScale", 0.0f, k_integer, -3.0f, 10.0f);
        fake.parameters[static_cast<std::size_t>(scale)].curve = 0.5f;
        for (int i = 0; i < skins; ++i)
        {
            const std::string path = "/skins/theme" + std::to_string(i) + "/Zelquorin.txt";
            viewMan.addScriptEntry(path.c_str(), ("Theme " + std::to_string(i)).c_str(), i + 1, 0);
        }
        gswitch = add(new QZ_View_GSwitch(&viewMan, QZ_Rect{10, 10, 16, 16}));
        gswitch->setEditMode(false);
    }
    // Menu items count from 1, and an item may have no text. The pointer refers to the current
    // menu, so it should not be kept across a press that builds a new one.
    const QZ_MenuItem* findItem(const std::string& text)
    {
        for (int i = 1; i <= viewMan.getMenuItemCount(); ++i)
            if (const QZ_MenuItem* item = viewMan.getMenuItem(i); item->text && text == item->text)
                return item;
        return nullptr;
    }
    // Opens the menu anew each time, so check marks and entries reflect the state at that moment.
    // An entry that is not there ends the test case.
    bool choose(const std::string& text)
    {
        gswitch->mouseDown(QZ_Point{12, 12}, 0);
        const QZ_MenuItem* found = findItem(text);
        BOOST_REQUIRE(found != nullptr);
        // The command gets a copy, so it does not depend on the menu's own items while it runs.
        QZ_MenuItem item = *found;
        QZ_Point point{12, 12};
        return gswitch->handleMenuCommand(&point, 0, 1, &item);
    }
};
} // namespace

BOOST_AUTO_TEST_SUITE(QZ_View_GSwitchSuite)

BOOST_AUTO_TEST_CASE(constructor_connectsTheCoreFileAndScale)
{
    SwitchEditor editor;
    // Port 0 holds the skin file and port 1 the scale.
    BOOST_REQUIRE(editor.gswitch->getParamInfo(0) != nullptr);
    BOOST_TEST(std::string(editor.gswitch->getParamInfo(0)->shortName) == "GFile");
    BOOST_REQUIRE(editor.gswitch->getParamInfo(1) != nullptr);
    BOOST_TEST(std::string(editor.gswitch->getParamInfo(1)->shortName) == "GScale");
}

BOOST_AUTO_TEST_CASE(menu_listsEverySizeOfTheEditor_currentOneChecked)
{
    SwitchEditor editor;
    editor.gswitch->mouseDown(QZ_Point{12, 12}, 0);
    const QZ_MenuItem* hundred = editor.findItem("100% - 600 x 400");
    BOOST_REQUIRE(hundred != nullptr);
    BOOST_TEST((hundred->flags & QZ_MenuFlags::kChecked) != 0u);
    // The upper half is the place in the size table, counted from 1. 100% comes after 70, 80 and
    // 90 and so has 4.
    BOOST_TEST(hundred->value == ((4 << 16) | 5));
    BOOST_TEST(editor.findItem("70% - 420 x 280") != nullptr);
    BOOST_TEST(editor.findItem("200% - 1200 x 800") != nullptr);
    // Without skin entries there is neither a skin nor "make default".
    BOOST_TEST(editor.findItem("make default") == nullptr);
    BOOST_TEST(editor.findItem("Text Antialiasing") != nullptr);
    BOOST_TEST(editor.findItem("neutral") != nullptr);
}

struct SizeRow
{
    const char* text;
    // Value expected in "GScale"; `scale` is the factor the view then has, 1 + stored / 10.
    float stored;
    float scale;
};
const SizeRow kSizeRows[] = {{"70% - 420 x 280", -3, 0.7f},
                             {"100% - 600 x 400", 0, 1.0f},
                             {"150% - 900 x 600", 5, 1.5f},
                             {"200% - 1200 x 800", 10, 2.0f}};
std::ostream& operator<<(std::ostream& out, const SizeRow& row)
{
    return out << row.text;
}

BOOST_DATA_TEST_CASE(sizeChoice_storesGScaleAndScalesTheView, boost::unit_test::data::make(kSizeRows), row)
{
    SwitchEditor editor;
    BOOST_TEST(editor.choose(row.text));
    BOOST_TEST(editor.fake.value(editor.scale) == row.stored);
    BOOST_TEST(editor.viewMan.getScale() == row.scale);
}

BOOST_AUTO_TEST_CASE(sizeCommandOutsideTheTable_isRefused)
{
    SwitchEditor editor;
    // 200% has place 14, so 15 is the first place beyond the table.
    QZ_MenuItem item{"", 0, (15 << 16) | 5, nullptr, 0};
    QZ_Point point{12, 12};
    BOOST_TEST(!editor.gswitch->handleMenuCommand(&point, 0, 1, &item));
    BOOST_TEST(editor.viewMan.getScale() == 1.0f);
}

BOOST_AUTO_TEST_CASE(skinChoice_loadsItLaterAndStoresItsNameInGFile)
{
    SwitchEditor editor(2);
    editor.gswitch->mouseDown(QZ_Point{12, 12}, 0);
    BOOST_TEST(editor.findItem("Theme 0") != nullptr);
    BOOST_TEST(editor.findItem("make default") != nullptr);
    BOOST_TEST(editor.choose("Theme 1"));
    // The choice is only noted as a pending script, by its index from 0; the switch that handles
    // the command is still in use at this point.
    BOOST_TEST(editor.viewMan.getPendingScript() == 1);
    // Checked first, because back() on an empty list is undefined.
    BOOST_REQUIRE(!editor.fake.textSets.empty());
    BOOST_TEST(editor.fake.textSets.back() == "Theme 1");
}

BOOST_AUTO_TEST_CASE(textAntialiasing_toggledTwiceIsBackToYes)
{
    SwitchEditor editor;
    // Reads the preference afresh at each call, so the same check serves before and after each
    // toggle.
    const auto stored = [&editor] {
        return std::string(editor.viewMan.getStringPreference("AllViews", "Text Antialiasing", 0, "YES", 1));
    };
    BOOST_TEST(stored() == "YES");
    editor.choose("Text Antialiasing");
    BOOST_TEST(stored() == "NO");
    editor.gswitch->mouseDown(QZ_Point{12, 12}, 0);
    // The check mark belongs to the menu built after the change, hence the new press before this
    // line.
    BOOST_TEST((editor.findItem("Text Antialiasing")->flags & QZ_MenuFlags::kChecked) == 0u);
    editor.choose("Text Antialiasing");
    BOOST_TEST(stored() == "YES");
}

BOOST_AUTO_TEST_CASE(gammaChoice_setsTheViewGamma)
{
    SwitchEditor editor;
    editor.choose("darker");
    // The menu text stands for a gamma setting, 4 for "darker".
    BOOST_TEST(editor.viewMan.getGraphicsGamma() == 4);
    editor.gswitch->mouseDown(QZ_Point{12, 12}, 0);
    BOOST_TEST((editor.findItem("darker")->flags & QZ_MenuFlags::kChecked) != 0u);
}

BOOST_AUTO_TEST_CASE(editMenuCommands_ofTheSwitchAreSwallowed)
{
    SwitchEditor editor;
    QZ_Point point{12, 12};
    // As an ordinary command this would choose 70%. Sent as an edit menu command it counts as
    // handled, yet the scale stays at 1.
    QZ_MenuItem size{"", 0, (1 << 16) | 5, nullptr, 0};
    BOOST_TEST(editor.gswitch->handleMenuCommand(&point, QZ_ViewControl::kEditMenuKind, 1, &size));
    BOOST_TEST(editor.viewMan.getScale() == 1.0f);
}

BOOST_AUTO_TEST_CASE(draw_backgroundAndBorder)
{
    SwitchEditor editor;
    // Colour 0 fills the background and colour 1 draws the border.
    editor.gswitch->setColour(editor.viewMan.getColour("grey"), 0);
    editor.gswitch->setColour(editor.viewMan.getColour("white"), 1);
    RecordingContext context;
    editor.gswitch->draw(&context);
    BOOST_TEST(context.linesStartingWith("fillRect 10 10 16 16").size() == 1u);
    // The border is inset by half a pixel, so a line of width 1 on a 16 x 16 control measures 15 x
    // 15.
    BOOST_TEST(context.linesStartingWith("strokeRect 10.5 10.5 15 15 w1").size() == 1u);
}

BOOST_AUTO_TEST_SUITE_END()
