// The font control: the shared font list, font preferences, skin properties and the font and size menus.
#include "ControlsFixture.h"
#include "LoopLinks.h"
#include "TraceCapture.h"
#include "QZ_Font.h"
#include "QZ_FontControl.h"
#include "QZ_MenuItem.h"
#include "QZ_Preferences.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using ControlsTest::Editor;
using ControlsTest::written;

namespace
{
class TextControl : public QZ_FontControl
{
public:
    TextControl(QZ_ViewMan* viewMan, const QZ_Rect& r) : QZ_FontControl(viewMan, r)
    {
        init(0, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, false);
        setName("Text");
    }
};

std::vector<std::string> fontNames()
{
    std::vector<std::string> names;
    for (QZ_Tree* node = QZ_FontControl::getFontList(); node; node = node->getNext())
        names.push_back(dynamic_cast<QZ_Font*>(node)->getName());
    std::sort(names.begin(), names.end());
    return names;
}

std::string nested(int levels)
{
    std::string path;
    for (int i = 0; i < levels; ++i)
        path += "d" + std::to_string(i) + "/";
    return path;
}
} // namespace

BOOST_AUTO_TEST_SUITE(QZ_FontControlSuite)

BOOST_AUTO_TEST_CASE(fontList_isBuiltByTheFirstControlAndFreedByTheLast)
{
    Editor editor;
    editor.addFontFile("Vera.ttf");
    auto first = std::make_unique<TextControl>(&editor.viewMan, QZ_Rect{0, 0, 40, 12});
    BOOST_TEST(QZ_FontControl::getInstanceCount() == 1);
    QZ_Font* list = QZ_FontControl::getFontList();
    BOOST_REQUIRE(list);
    editor.addFontFile("Later.ttf"); // not seen: the list is already built
    auto second = std::make_unique<TextControl>(&editor.viewMan, QZ_Rect{0, 0, 40, 12});
    BOOST_TEST(QZ_FontControl::getFontList() == list);
    BOOST_TEST(fontNames() == std::vector<std::string>{"Vera"});
    first.reset();
    BOOST_TEST(QZ_FontControl::getFontList() == list);
    second.reset();
    BOOST_TEST(QZ_FontControl::getFontList() == nullptr);
    BOOST_TEST(QZ_FontControl::getInstanceCount() == 0);
    auto third = std::make_unique<TextControl>(&editor.viewMan, QZ_Rect{0, 0, 40, 12});
    BOOST_TEST(fontNames() == (std::vector<std::string>{"Later", "Vera"}));
}

BOOST_AUTO_TEST_CASE(fontList_takesTtfFilesIgnoringCaseDownToEightFolders)
{
    Editor editor;
    editor.addFontFile("Vera.ttf");
    editor.addFontFile("Upper.TTF");
    editor.addFontFile("Mixed.tTf");
    editor.addFontFile("readme.txt");
    editor.addFontFile("NoExtension");
    editor.addFontFile("ttf");
    editor.addFontFile(nested(8) + "Deep8.ttf");
    editor.addFontFile(nested(9) + "Deep9.ttf");
    TextControl control(&editor.viewMan, QZ_Rect{0, 0, 40, 12});
    BOOST_TEST(fontNames() == (std::vector<std::string>{"Deep8", "Mixed", "Upper", "Vera"}));
}

// Links in the fonts folder that lead back into it, to a sibling or above: each font once. A
// link to the root folder brings in none of the disk's fonts.
BOOST_AUTO_TEST_CASE(fontList_takesEachFontOnce_throughLinksThatLoop)
{
    Editor editor;
    editor.addFontFile("Vera.ttf");
    editor.addFontFile("Sans/Sans.ttf");
    editor.addFontFile("Serif/Serif.ttf");
    LoopLinks::make(editor.fonts(), "Sans", "Serif");
    std::filesystem::create_directory_symlink("/", editor.fonts() + "Root");
    TextControl control(&editor.viewMan, QZ_Rect{0, 0, 40, 12});
    BOOST_TEST(fontNames() == (std::vector<std::string>{"Sans", "Serif", "Vera"}));
}

BOOST_AUTO_TEST_CASE(fontList_isEmptyWithoutAFontsFolder)
{
    Editor editor;
    editor.viewMan.setPath(QZ_ViewMan::kPathFonts, (editor.fonts() + "missing/").c_str());
    TextControl control(&editor.viewMan, QZ_Rect{0, 0, 40, 12});
    BOOST_TEST(QZ_FontControl::getFontList() == nullptr);
    TraceCapture trace;
    control.setProperty("font", 0, "Vera");
    BOOST_TEST(control.getFont() == nullptr);
    BOOST_TEST(trace.contains("Text - Font unavailable: Vera"));
}

BOOST_AUTO_TEST_CASE(fontName_longerThanTheNameFieldIsCut)
{
    Editor editor;
    editor.addFontFile("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij.ttf");
    TextControl control(&editor.viewMan, QZ_Rect{0, 0, 40, 12});
    BOOST_TEST(fontNames() == std::vector<std::string>{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcde"});
}

struct FontPropertyRow
{
    const char* value;
    bool found;
};
const FontPropertyRow kFontPropertyRows[] = {{"Vera", true}, {"vera", false}, {"Ver", false}, {"", false}};
std::ostream& operator<<(std::ostream& out, const FontPropertyRow& row)
{
    return out << row.value;
}

BOOST_DATA_TEST_CASE(fontProperty_findsOnlyTheExactName, boost::unit_test::data::make(kFontPropertyRows), row)
{
    Editor editor;
    editor.addFontFile("Vera.ttf");
    TextControl control(&editor.viewMan, QZ_Rect{0, 0, 40, 12});
    TraceCapture trace;
    control.setProperty("font", 0, row.value);
    BOOST_TEST((control.getFont() != nullptr) == row.found);
    BOOST_TEST(trace.contains(std::string("Text - Font unavailable: ") + row.value) == !row.found);
}

BOOST_AUTO_TEST_CASE(constructor_readsTheFontPreferencesAndStoresMissingDefaults)
{
    Editor editor;
    editor.viewMan.setPreference("Font", "FontSize", "12.5", 0, 2, true);
    editor.viewMan.setPreference("Font", "FontAlignment", "2", 0, 2, true);
    TextControl control(&editor.viewMan, QZ_Rect{0, 0, 40, 12});
    BOOST_TEST(control.getFontSize() == 12.5f);
    BOOST_TEST(control.getFontAlignment() == 2);
    BOOST_TEST(control.getFontVAlignment() == 1);
    BOOST_TEST(control.getFontVOffset() == -2.0f);
    QZ_PreferenceEntry* stored = editor.viewMan.getPreference("Font", "FontVOffset", 0);
    BOOST_REQUIRE(stored);
    float offset = 0.0f;
    BOOST_TEST(std::sscanf(stored->value, "%f", &offset) == 1);
    BOOST_TEST(offset == -2.0f);
    BOOST_TEST(editor.viewMan.getPreference("Font", "FontVAlignment", 0) != nullptr);
}

BOOST_AUTO_TEST_CASE(properties_writeOnlyWhatDiffersFromTheDefaults)
{
    Editor editor;
    editor.addFontFile("Vera.ttf");
    TextControl control(&editor.viewMan, QZ_Rect{0, 0, 40, 12});
    BOOST_TEST(written([&](std::FILE* f) { control.writeProperties(f); }).empty());

    control.setFontSize(12.0f);
    BOOST_TEST(written([&](std::FILE* f) { control.writeProperties(f); }) ==
               "\nPROPERTY control='Text' name='FontSize' id='0' value='12.00'");

    control.setProperty("font", 0, "Vera");
    control.setFontAlignment(0);
    control.setProperty("FontVOffset", 0, "3");
    control.setProperty("FontVAlignment", 0, "2");
    const std::string text = written([&](std::FILE* f) { control.writeProperties(f); });
    BOOST_TEST(text == "\nPROPERTY control='Text' name='font' id='0' value='Vera'"
                       "\nPROPERTY control='Text' name='FontSize' id='0' value='12.00'"
                       "\nPROPERTY control='Text' name='FontVOffset' id='0' value='3.00'"
                       "\nPROPERTY control='Text' name='FontAlignment' id='0' value='0'"
                       "\nPROPERTY control='Text' name='FontVAlignment' id='0' value='2'");

    // Read back by a fresh control.
    TextControl other(&editor.viewMan, QZ_Rect{0, 0, 40, 12});
    for (auto [key, value] : {std::pair{"font", "Vera"}, {"FontSize", "12.00"}, {"FontVOffset", "3.00"},
                              {"FontAlignment", "0"}, {"FontVAlignment", "2"}})
        other.setProperty(key, 0, value);
    BOOST_TEST(written([&](std::FILE* f) { other.writeProperties(f); }) == text);
}

BOOST_AUTO_TEST_CASE(editMenu_listsFontsAndSizesForTheSelection)
{
    Editor editor;
    editor.addFontFile("Vera.ttf");
    auto* control = editor.add(new TextControl(&editor.viewMan, QZ_Rect{0, 0, 40, 12}));
    control->setProperty("font", 0, "Vera");
    TraceCapture trace;
    BOOST_TEST(control->buildEditMenu(QZ_Point{1, 1}, true) == 0); // the base view manager runs no menu
    BOOST_TEST(trace.contains("inserting Vera"));

    int fontMenu = -1, sizeMenu = -1;
    std::vector<std::string> sizeTexts;
    const QZ_MenuItem* fontItem = nullptr;
    const QZ_MenuItem* checkedSize = nullptr;
    for (int i = 1; i <= editor.viewMan.getMenuItemCount(); ++i)
    {
        const QZ_MenuItem* item = editor.viewMan.getMenuItem(i);
        if (item->flags & QZ_MenuFlags::kSubMenu)
        {
            if (std::string(item->text) == "Font")
                fontMenu = item->value;
            if (std::string(item->text) == "Font Size")
                sizeMenu = item->value;
            continue;
        }
        const int menu = static_cast<int>(item->flags & QZ_MenuFlags::kMenuMask);
        if (menu == fontMenu && fontMenu > 0)
            fontItem = item;
        if (menu == sizeMenu && sizeMenu > 0)
        {
            sizeTexts.push_back(item->text);
            BOOST_TEST(item->value == 65555);
            BOOST_TEST((item->flags & QZ_MenuFlags::kForSelection) != 0u);
            if (item->flags & QZ_MenuFlags::kChecked)
                checkedSize = item;
        }
    }
    BOOST_REQUIRE(fontItem);
    BOOST_TEST(std::string(fontItem->text) == "Vera");
    BOOST_TEST(fontItem->value == 19);
    BOOST_TEST(fontItem->target == static_cast<void*>(control->getFont()));
    BOOST_TEST((fontItem->flags & (QZ_MenuFlags::kChecked | QZ_MenuFlags::kForSelection)) ==
               (QZ_MenuFlags::kChecked | QZ_MenuFlags::kForSelection));
    BOOST_TEST(sizeTexts == (std::vector<std::string>{"6px", "7px", "8px", "9px", "10px", "11px", "12px", "13px",
                                                      "14px", "18px", "22px", "28px", "36px", "48px", "72px"}));
    BOOST_REQUIRE(checkedSize);
    BOOST_TEST(std::string(checkedSize->text) == "9px");
    BOOST_TEST(*static_cast<const float*>(checkedSize->target) == 9.0f);
}

BOOST_AUTO_TEST_CASE(editMenu_marksNoSizeUnlessItIsExactlyEqual)
{
    Editor editor;
    auto* control = editor.add(new TextControl(&editor.viewMan, QZ_Rect{0, 0, 40, 12}));
    control->setFontSize(9.5f);
    control->buildEditMenu(QZ_Point{1, 1}, true);
    for (int i = 1; i <= editor.viewMan.getMenuItemCount(); ++i)
        if (editor.viewMan.getMenuItem(i)->value == 65555)
            BOOST_TEST((editor.viewMan.getMenuItem(i)->flags & QZ_MenuFlags::kChecked) == 0u);
}

BOOST_AUTO_TEST_CASE(sizeChoice_setsEverySelectedFontControl)
{
    Editor editor;
    TextControl* controls[3];
    for (int i = 0; i < 3; ++i)
    {
        controls[i] = editor.add(new TextControl(&editor.viewMan, QZ_Rect{float(i) * 50, 0, 40, 12}));
        controls[i]->setState(controls[i]->getState() | QZ_ControlState::kSelected);
    }
    editor.viewMan.setFirstSelected(controls[0]);
    controls[0]->setNextSelected(controls[1]);
    controls[1]->setNextSelected(controls[2]);
    static const float chosen = 72.0f;
    QZ_MenuItem item{"72px", QZ_MenuFlags::kForSelection, 65555, const_cast<float*>(&chosen), 0};
    QZ_Point point{1, 1};
    TraceCapture trace;
    editor.viewMan.dispatchMenuCommand(controls[1], &point, QZ_ViewControl::kEditMenuKind, 5, &item);
    for (TextControl* control : controls)
        BOOST_TEST(control->getFontSize() == 72.0f);
    BOOST_TEST(trace.contains("oi, Text FontSize 72.00 - 72.00"));
}

BOOST_AUTO_TEST_CASE(fontChoice_setsEverySelectedFontControl)
{
    Editor editor;
    editor.addFontFile("Vera.ttf");
    TextControl* controls[3];
    for (int i = 0; i < 3; ++i)
    {
        controls[i] = editor.add(new TextControl(&editor.viewMan, QZ_Rect{float(i) * 50, 0, 40, 12}));
        controls[i]->setState(controls[i]->getState() | QZ_ControlState::kSelected);
    }
    editor.viewMan.setFirstSelected(controls[0]);
    controls[0]->setNextSelected(controls[1]);
    controls[1]->setNextSelected(controls[2]);
    QZ_MenuItem item{"Vera", QZ_MenuFlags::kForSelection, 19, QZ_FontControl::getFontList(), 0};
    QZ_Point point{1, 1};
    editor.viewMan.dispatchMenuCommand(controls[2], &point, QZ_ViewControl::kEditMenuKind, 4, &item);
    for (TextControl* control : controls)
        BOOST_TEST(control->getFont() == QZ_FontControl::getFontList());
}

BOOST_AUTO_TEST_CASE(fontChoice_setsTheFontAndNothingChosenIsHandled)
{
    Editor editor;
    editor.addFontFile("Vera.ttf");
    auto* control = editor.add(new TextControl(&editor.viewMan, QZ_Rect{0, 0, 40, 12}));
    QZ_MenuItem item{"Vera", QZ_MenuFlags::kForSelection, 19, QZ_FontControl::getFontList(), 0};
    QZ_Point point{1, 1};
    control->handleMenuCommand(&point, QZ_ViewControl::kEditMenuKind, 3, &item);
    BOOST_TEST(control->getFont() == QZ_FontControl::getFontList());
    BOOST_TEST(control->handleMenuCommand(&point, QZ_ViewControl::kEditMenuKind, 0, &item));
    // In play mode the code means nothing to a font control.
    control->setFont(nullptr);
    control->handleMenuCommand(&point, 0, 3, &item);
    BOOST_TEST(control->getFont() == nullptr);
}

BOOST_AUTO_TEST_CASE(copyStyle_passesFontAlignmentsSizeAndOffset)
{
    Editor editor;
    editor.addFontFile("Vera.ttf");
    TextControl from(&editor.viewMan, QZ_Rect{0, 0, 40, 12});
    TextControl to(&editor.viewMan, QZ_Rect{0, 0, 40, 12});
    from.setProperty("font", 0, "Vera");
    from.setFontSize(14.0f);
    from.setFontAlignment(2);
    from.setFontVAlignment(0);
    from.setFontVOffset(4.0f);
    from.copyStyleTo(&to);
    BOOST_TEST(to.getFont() == from.getFont());
    BOOST_TEST(to.getFontSize() == 14.0f);
    BOOST_TEST(to.getFontAlignment() == 2);
    BOOST_TEST(to.getFontVAlignment() == 0);
    BOOST_TEST(to.getFontVOffset() == 4.0f);
}

BOOST_AUTO_TEST_CASE(font_hasGlyphIndexesAndItsFileBaseName)
{
    QZ_Font font(QZ_String("/some/folder/Vera.ttf"));
    BOOST_TEST(std::string(font.getName()) == "Vera");
    BOOST_TEST(std::string(font.typeName()) == "Vera");
    BOOST_TEST(font.getGlyphIndex(0) == 0);
    BOOST_TEST(font.getGlyphIndex(28) == 0);
    BOOST_TEST(font.getGlyphIndex(29) == 0);
    BOOST_TEST(font.getGlyphIndex('A') == 'A' - 29);
    BOOST_TEST(font.getGlyphIndex(255) == 226);
}

BOOST_AUTO_TEST_SUITE_END()
