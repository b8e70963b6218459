// Pop-up menus: describing the tree, command paths and scripted choices.
#include "QZ_PlatformMenus.h"

#include <boost/test/unit_test.hpp>

using namespace QZ_Platform;

namespace
{
// Builds one sample menu tree and checks its text description, the lookup of commands by text
// path, and pop-ups answered by a chooser object instead of a user. The fixture installs a
// scripted chooser for the whole process and puts the earlier one back, so no case leaves its
// chooser to the next. Scripted answers are used up in order, one per pop-up, while the chooser
// records the menus shown and the answers it could not give.
Menu sampleMenu()
{
    Menu menu;
    menu.addItem("Copy", 1);
    menu.addItem("Paste", 2, false, false);
    menu.addSeparator();
    Menu& gamma = menu.addSubmenu("Gamma");
    gamma.addItem("light", 4);
    gamma.addItem("dark", 5, true);
    Menu& deeper = gamma.addSubmenu("More");
    deeper.addItem("a/b", 7);
    menu.addItem("Gamma", 8); // an item with the sub-menu's text
    return menu;
}

struct ChooserFixture
{
    ScriptedMenuChooser chooser;
    // Members initialise in order, so the chooser exists before its address is installed here.
    MenuChooser* previous = Menus::setChooser(&chooser);
    ~ChooserFixture() { Menus::setChooser(previous); }
};
} // namespace

BOOST_AUTO_TEST_SUITE(menus)

BOOST_AUTO_TEST_CASE(describe_listsTheTree)
{
    const std::string expected = "Copy #1\n"
                                 "Paste #2 (disabled)\n"
                                 "---\n"
                                 "Gamma >\n"
                                 "  light #4\n"
                                 "  dark #5 [x]\n"
                                 "  More >\n"
                                 "    a/b #7\n"
                                 "Gamma #8\n";
    BOOST_TEST(sampleMenu().describe() == expected);
}

BOOST_AUTO_TEST_CASE(commandAt_followsTextPaths)
{
    const Menu menu = sampleMenu();
    BOOST_TEST(menu.commandAt("Copy") == 1);
    BOOST_TEST(menu.commandAt("Paste") == 0); // disabled
    BOOST_TEST(menu.commandAt("Gamma/dark") == 5);
    // The item's own text is "a/b", so a path cannot simply be cut at each slash.
    BOOST_TEST(menu.commandAt("Gamma/More/a/b") == 7);
    // A sub-menu has no command of its own, so the lookup goes on to the later item with the same
    // text.
    BOOST_TEST(menu.commandAt("Gamma") == 8);
    BOOST_TEST(menu.commandAt("Gamma/") == 0);
    BOOST_TEST(menu.commandAt("Nope") == 0);
}

BOOST_AUTO_TEST_CASE(popup_withoutChooserChoosesNothing)
{
    BOOST_TEST(Menus::popup(sampleMenu(), nullptr, {0, 0}) == 0);
}

BOOST_FIXTURE_TEST_CASE(popup_playsTheScriptAndRecordsMenus, ChooserFixture)
{
    chooser.choosePath("Gamma/dark");
    chooser.chooseCommand(1);
    chooser.chooseNothing();
    chooser.choosePath("Paste");
    chooser.chooseCommand(99);
    const Menu menu = sampleMenu();
    BOOST_TEST(Menus::popup(menu, nullptr, {5, 5}) == 5);
    BOOST_TEST(Menus::popup(menu, nullptr, {5, 5}) == 1);
    BOOST_TEST(Menus::popup(menu, nullptr, {5, 5}) == 0);
    BOOST_TEST(Menus::popup(menu, nullptr, {5, 5}) == 0);
    BOOST_TEST(Menus::popup(menu, nullptr, {5, 5}) == 0);
    BOOST_TEST(Menus::popup(menu, nullptr, {5, 5}) == 0); // script used up
    // The pop-up after the end of the script is recorded too.
    BOOST_TEST(chooser.shown().size() == 6u);
    // Only requests the menu cannot meet are misses: the disabled Paste and the absent 99.
    // Choosing nothing is not one.
    BOOST_TEST((chooser.misses() == std::vector<std::string>{"Paste", "#99"}));
    const Menu* last = chooser.lastShown();
    BOOST_TEST_REQUIRE(last);
    // Separators take an index, so the sub-menu is entry 3.
    BOOST_TEST((last->entries().at(2).kind == MenuEntry::Kind::Separator));
    BOOST_TEST(last->entries().at(3).submenu->entries().at(1).checked);
}

BOOST_FIXTURE_TEST_CASE(popup_neverAnswersACommandTheMenuLacks, ChooserFixture)
{
    class Rogue : public MenuChooser
    {
    public:
        int choose(const Menu&, Window*, PixelPoint) override { return 2; } // the disabled item
    } rogue;
    Menus::setChooser(&rogue);
    // The chooser's answer is checked against the menu: command 2 exists but is disabled, so it
    // becomes 0.
    BOOST_TEST(Menus::popup(sampleMenu(), nullptr, {0, 0}) == 0);
}

BOOST_AUTO_TEST_SUITE_END()
