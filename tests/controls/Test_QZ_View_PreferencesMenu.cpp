// The preferences menu: sections, hidden keys, value names, size, gamma and other keys, and its traces.
#include "ControlsFixture.h"
#include "MidiAssignFixture.h"
#include "RecordingContext.h"
#include "TraceCapture.h"
#include "QZ_PreferenceItem.h"
#include "QZ_PreferenceItemTables.h"
#include "QZ_PreferencesView.h"
#include "QZ_View_Label.h"
#include "QZ_View_PreferencesMenu.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <numeric>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

namespace
{
constexpr char kWireOptions[3][32] = {"thin", "medium", "thick"};
// The options are rows of 32 characters, so their number has to be passed along as the last field.
// The entry has static storage, so the address given to setPreferenceGUIInfo stays valid
// throughout the run.
const QZ_PreferenceItem kWireWeight{"AllViews", "WireWeight", "thin", 0, QZ_PreferenceItems::kViewPreference,
                                    kWireOptions, 3};

// Counts message 88.
class WireListener : public QZ_ViewControl
{
public:
    using QZ_ViewControl::QZ_ViewControl;
    // Counts first and then passes the message on, so the control still treats it as any other
    // control would.
    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override
    {
        if (type == 88)
            ++wireMessages;
        QZ_ViewControl::receiveMessage(sender, type, value, data);
    }
    int wireMessages = 0;
};

// A menu "Prefs" at (10, 10), 300 high, over the view's own preference entries.
struct Menu : MidiAssignTest::Editor
{
    QZ_View_PreferencesMenu* menu = nullptr;

    // The preferences are registered before the skin runs and the menu is shown, since showing it
    // is what gathers them into groups. The property lines follow the control's own line because
    // they refer to it by name.
    explicit Menu(const std::string& properties = "", bool withInfo = false)
    {
        open();
        viewMan.registerViewPreferences();
        std::string skin = "CONTROL type='PreferencesMenu' name='Prefs' bounds='10 10 300 300'\n" + properties;
        // The hint label exists just when a test asks for it, so the other tests also cover a menu
        // without one.
        if (withInfo)
            skin += "CONTROL type='Label' name='PreferencesMenuInfo' bounds='400 10 200 40'\n";
        run(skin);
        menu = find<QZ_View_PreferencesMenu>("Prefs");
        BOOST_REQUIRE(menu);
        // Sets the height to 300 whatever the menu made of the skin's bounds, and keeps the width
        // it chose. The scrolling test depends on this height being more than its content needs.
        menu->setBounds(QZ_Rect{10, 10, menu->getBounds().w, 300});
        show();
    }
    static std::string property(const std::string& name, const std::string& value)
    {
        return "PROPERTY control='Prefs' name='" + name + "' id='0' value='" + value + "'\n";
    }
    // Showing the menu again, even while it is visible, gathers the entries anew. A test that
    // changes a list property or adds a preference has to call this before looking at the groups.
    void show() { menu->setVisible(true, QZ_ViewControl::kAllLayers, false); }
    // Returns the drawing log, but is also called for its effect on the menu: drawing lays out the
    // value cells and expand buttons that the mouse tests press.
    std::vector<std::string> drawn()
    {
        RecordingContext context;
        menu->draw(&context);
        return context.log;
    }
    const QZ_View_PreferencesMenu::PreferencesMenuGroup* group(const std::string& name) const
    {
        for (const auto& g : menu->getGroups())
            if (g->name == name)
                return g.get();
        return nullptr;
    }
    // A group that does not exist gives an empty list, just like one without entries, so a test
    // that reads the first key must check for that.
    std::vector<std::string> keysOf(const std::string& name) const
    {
        std::vector<std::string> keys;
        if (const auto* g = group(name))
            for (const QZ_ViewPreferenceEntry* e : g->entries)
                keys.emplace_back(e->key);
        return keys;
    }
    bool listed(const std::string& key) const
    {
        for (const auto& g : menu->getGroups())
            for (const QZ_ViewPreferenceEntry* e : g->entries)
                if (key == e->key)
                    return true;
        return false;
    }
    // Draws, then presses the value cell of that key choosing `value`.
    void pick(const std::string& key, const std::string& value)
    {
        // The cells get their rectangles while drawing, so this must come before the search, or
        // the press could go to an old place.
        drawn();
        for (const auto& cell : menu->getValueCells())
            if (key == cell.entry->key)
            {
                // The answer is set up before the press, because the value menu opens and is
                // answered while the press is being handled.
                choose(value);
                menu->mouseDown(QZ_Point{cell.rect.x + 3, cell.rect.y + 3}, 0);
                // Leaves at once, since handling the press may rebuild the list of cells that this
                // loop is walking through.
                return;
            }
        BOOST_FAIL("no value cell for " + key);
    }
    std::string stored(const char* key) { return viewMan.getPreferencesView()->getPreferenceValue("AllViews", key, 0); }
    // True when some log line begins with the prefix. The callers end it with a blank where the
    // full text has to match and the coordinates after it do not matter.
    static bool has(const std::vector<std::string>& log, const std::string& prefix)
    {
        return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    }
};
} // namespace

BOOST_AUTO_TEST_SUITE(PreferencesMenuSuite)

BOOST_AUTO_TEST_CASE(sections_ofOneGroupShareItAndIgnoredSectionsLeave)
{
    Menu m(Menu::property("AddToGroup", "AllViews->General") + Menu::property("AddToGroup", "AudioPrefs->General"));
    BOOST_TEST(m.menu->getPredefinedGroups().size() == 1u);
    const auto keys = m.keysOf("General");
    // Exactly one, so joining two sections in a group must neither lose an entry nor list it
    // twice.
    BOOST_TEST(std::count(keys.begin(), keys.end(), "Graphics Gamma") == 1);
    BOOST_TEST(std::count(keys.begin(), keys.end(), "BaseLatencyBuffer16") == 1);
    // Sorted by key.
    BOOST_TEST(std::is_sorted(keys.begin(), keys.end()));
    // A section that was sent to a group does not get a group under its own name as well.
    BOOST_TEST(!m.group("AllViews"));

    // The section is still assigned to "General", but the ignore list wins once the menu is shown
    // again. Its keys leave and those of the other section stay.
    m.menu->setProperty("AddToGroupIgnoreList", 0, "AudioPrefs");
    m.show();
    BOOST_TEST(!m.listed("BaseLatencyBuffer16"));
    BOOST_TEST(!m.listed("SmoothMidiCtrls"));
    BOOST_TEST(m.listed("Graphics Gamma"));
}

BOOST_AUTO_TEST_CASE(hiddenKeys_neverAppear)
{
    Menu m(Menu::property("AddToGroup", "AllViews->General"));
    for (const char* key : {"KeyControl", "NKS Colour Fit", "NKS Auto Map"})
        BOOST_TEST(!m.listed(key), key);
    BOOST_TEST(m.listed("Text Antialiasing"));
    // Showing again adds them to the ignore list only once.
    m.show();
    const auto& ignored = m.menu->getPreferenceIgnoreList();
    BOOST_TEST(std::count(ignored.begin(), ignored.end(), "KeyControl") == 1);
}

// Runs with the two property lines in both orders, since the name given for one key has to win
// over the one for "All" whichever was set first.
BOOST_DATA_TEST_CASE(valueNames_forTheKeyWinOverAll, boost::unit_test::data::make({false, true}), keyFirst)
{
    const std::string all = Menu::property("ValueDisplayName", "All:YES->On");
    const std::string own = Menu::property("ValueDisplayName", "Text Antialiasing:YES->Smooth");
    Menu m(keyFirst ? own + all : all + own);
    QZ_ViewPreferenceEntry* text = m.viewMan.getPreferencesView()->getSetupPreferences("AllViews", "Text Antialiasing", 0);
    QZ_ViewPreferenceEntry* latency =
        m.viewMan.getPreferencesView()->getSetupPreferences("AudioPrefs", "BaseLatencyBuffer16", 0);
    BOOST_REQUIRE(text);
    BOOST_REQUIRE(latency);
    BOOST_TEST(std::string(m.menu->displayOfValue(text, "YES")) == "Smooth");
    BOOST_TEST(std::string(m.menu->displayOfValue(latency, "YES")) == "On");
    // A value without a display name is shown as it is stored.
    BOOST_TEST(std::string(m.menu->displayOfValue(latency, "NO")) == "NO");
    // The value menu shows the names too.
    m.pick("Text Antialiasing", "");
    BOOST_TEST(m.viewMan.hasItem("Smooth"));
    BOOST_TEST(m.viewMan.hasItem("NO"));
}

BOOST_AUTO_TEST_CASE(uiSize_scalesAndStores)
{
    Menu m;
    m.pick("DefaultUISize", "150%");
    // The percentage text is turned into a factor, "150%" to 1.5, while the preference keeps the
    // text itself.
    BOOST_TEST(m.viewMan.getScale() == 1.5f);
    BOOST_TEST(m.stored("DefaultUISize") == "150%");
}

BOOST_AUTO_TEST_CASE(gamma_goesThroughTheViewManagersGammaOperation)
{
    Menu m;
    m.pick("Graphics Gamma", "dark");
    // The view manager holds the gamma as a number, 3 for "dark", and the preference stores the
    // name.
    BOOST_TEST(m.viewMan.getGraphicsGamma() == 3);
    BOOST_TEST(m.stored("Graphics Gamma") == "dark");
}

BOOST_AUTO_TEST_CASE(otherKeys_areStoredAndWireKeysTellTheControls)
{
    Menu m;
    auto* listener = new WireListener(&m.viewMan, QZ_Rect{0, 0, 10, 10});
    // The listener has to hang in the control tree to be reached by messages sent to the controls.
    m.root->addControl(listener, QZ_ViewControl::kAllLayers, false);
    // The preference must exist before its display info is attached, since info for an unknown one
    // is merely traced. Showing the menu after both steps brings the new key into the list.
    m.viewMan.setPreference("AllViews", "WireWeight", "thin", 0, QZ_PreferenceItems::kViewPreference, false);
    m.viewMan.setPreferenceGUIInfo("AllViews", "WireWeight", 0, &kWireWeight);
    m.show();
    m.pick("Text Antialiasing", "NO");
    BOOST_TEST(m.stored("Text Antialiasing") == "NO");
    // Storing an ordinary key must not send the wire message. The later count of 1 shows that one
    // change of a wire key sends it exactly once.
    BOOST_TEST(listener->wireMessages == 0);
    m.pick("WireWeight", "thick");
    BOOST_TEST(m.stored("WireWeight") == "thick");
    BOOST_TEST(listener->wireMessages == 1);
}

BOOST_AUTO_TEST_CASE(guiInfoOfAnUnknownPreference_isTraced)
{
    Menu m;
    TraceCapture trace;
    m.viewMan.setPreferenceGUIInfo("AllViews", "NoSuchKey", 3, &kWireWeight);
    BOOST_TEST(trace.all().find("QZ_ViewMan::setPreferenceGUIInfo -> no such prederence found: AllViews NoSuchKey 3") !=
               std::string::npos);
}

BOOST_AUTO_TEST_CASE(valueCells_showSelectForUnknownValuesAndTheLatencyHint)
{
    Menu m("", true);
    // "MAYBE" is not among the options of this key, so its cell shows "-select-" in place of the
    // stored value.
    m.viewMan.setPreference("AllViews", "Text Antialiasing", "MAYBE", 0, QZ_PreferenceItems::kViewPreference, false);
    const auto log = m.drawn();
    BOOST_TEST(Menu::has(log, "drawText -select- "));
    BOOST_TEST(Menu::has(log, "drawText * BaseLatencyBuffer16 "));
    auto* info = m.find<QZ_View_Label>("PreferencesMenuInfo");
    BOOST_REQUIRE(info);
    BOOST_TEST(std::string(info->getText()).rfind("* We recommend leaving the ", 0) == 0);
    // The hint is drawn as written: its quotes stay quotes.
    RecordingContext context;
    info->draw(&context);
    // The log entries are joined into one string, so the text is found in whichever entry it was
    // drawn.
    const std::string drawn = std::accumulate(context.log.begin(), context.log.end(), std::string());
    BOOST_TEST(drawn.find("leaving the 'Base Latency' setting at '16 samples'") != std::string::npos, drawn);
    // The label's stored text may have its quotes replaced, so a back quote in the drawing would
    // mean that they were not turned back.
    BOOST_TEST(drawn.find('`') == std::string::npos);
}

BOOST_AUTO_TEST_CASE(displayNames_renameAndSortEntries)
{
    // Entries are sorted by the name shown and not by key: "A smooth text" comes first, though its
    // key begins with T. The key itself stays unchanged in the list.
    Menu m(Menu::property("AddToGroup", "AllViews->View") +
           Menu::property("PreferenceDisplayName", "Text Antialiasing->A smooth text"));
    const auto keys = m.keysOf("View");
    BOOST_REQUIRE(!keys.empty());
    BOOST_TEST(keys.front() == "Text Antialiasing");
    BOOST_TEST(Menu::has(m.drawn(), "drawText A smooth text "));
}

BOOST_AUTO_TEST_CASE(malformedListProperties_areIgnoredWithATrace)
{
    Menu m;
    TraceCapture trace;
    m.menu->setProperty("AddToGroup", 0, "AllViews General");
    m.menu->setProperty("ValueDisplayName", 0, "YES->On");
    m.menu->setProperty("PreferenceDisplayName", 0, "Gamma");
    // The entry without its delimiter is dropped whole, so no half-filled group is left behind.
    BOOST_TEST(m.menu->getPredefinedGroups().empty());
    const std::string text = TraceCapture::all();
    BOOST_TEST(text.find("no delimiter '->' found, will ignore: AllViews General") != std::string::npos);
    BOOST_TEST(text.find("no delimiter ':' found, will ignore: YES->On") != std::string::npos);
}

BOOST_AUTO_TEST_CASE(wheel_resetsShortContentAndPagesAreAtLeastTen)
{
    Menu m;
    m.menu->setScrollOffset(-40.0f);
    // The first part holds just for content shorter than the view. There a wheel movement puts the
    // offset back to 0, instead of taking it from -40 further down.
    BOOST_REQUIRE(m.menu->getContentHeight() < m.menu->getVisibleHeight());
    m.menu->mouseWheel(-3.0f, 0);
    BOOST_TEST(m.menu->getScrollOffset() == 0.0f);
    BOOST_TEST(m.menu->getScrollPage() >= 10.0f);

    // A short menu: content taller than the view scrolls and is clamped.
    m.menu->setBounds(QZ_Rect{10, 10, m.menu->getBounds().w, 60});
    // Offsets run from 0 at the top down to this negative limit, where the end of the content
    // meets the bottom of the view. With 50 visible and 200 of content it would be -150.
    const float lowest = m.menu->getVisibleHeight() - m.menu->getContentHeight();
    BOOST_REQUIRE(lowest < 0.0f);
    // A movement far larger than the content must stop exactly at the limit.
    m.menu->mouseWheel(-1000.0f, 0);
    BOOST_TEST(m.menu->getScrollOffset() == lowest);
    const float x = 10.0f + m.menu->getScrollBarX() + 5.0f;
    // The content is scrolled to its end, so a press near the top of the bar lies above the slider
    // and goes one page up. The expected offset is capped at 0 in case a page is longer than the
    // way back.
    m.menu->mouseDown(QZ_Point{x, 12.0f}, 0);
    BOOST_TEST(m.menu->getScrollOffset() == std::min(0.0f, lowest + m.menu->getScrollPage()));
}

BOOST_AUTO_TEST_CASE(expandButtons_collapseTheirGroup)
{
    Menu m(Menu::property("showExpandButtons", "1"));
    // The expand buttons have no size until the menu has been drawn, which the require on the
    // width confirms.
    m.drawn();
    const auto& groups = m.menu->getGroups();
    BOOST_REQUIRE(!groups.empty());
    // A copy, because the press changes the layout and with it the button's own rectangle.
    const QZ_Rect button = groups.front()->expandButton;
    BOOST_REQUIRE(button.w > 0.0f);
    const float before = m.menu->getContentHeight();
    m.menu->mouseDown(QZ_Point{button.x + button.w / 2, button.y + button.h / 2}, 0);
    BOOST_TEST(!groups.front()->expanded);
    BOOST_TEST(m.menu->getContentHeight() < before);
}

BOOST_AUTO_TEST_CASE(skinLines_carryTheListsBack)
{
    // The alignment of 7 is beyond the range and is expected back as 2, the highest value. The
    // list properties have to come back exactly as they were given.
    Menu m(Menu::property("AddToGroup", "AllViews->General") + Menu::property("ValueDisplayName", "All:YES->On") +
           Menu::property("PreferenceDisplayName", "DefaultUISize->Size") +
           Menu::property("AddToGroupIgnoreList", "AudioPrefs") + Menu::property("valueTextAlignment", "7"));
    const std::string text = ControlsTest::written([&](std::FILE* f) { m.menu->writeProperties(f); });
    for (const char* line : {"name='AddToGroup' id='0' value='AllViews->General'",
                             "name='ValueDisplayName' id='0' value='All:YES->On'",
                             "name='PreferenceDisplayName' id='0' value='DefaultUISize->Size'",
                             "name='AddToGroupIgnoreList' id='0' value='AudioPrefs'",
                             "name='valueTextAlignment' id='0' value='2'"})
        BOOST_TEST(text.find(line) != std::string::npos, line);
}

BOOST_AUTO_TEST_SUITE_END()
