// The view manager's preferences: defaults on a fresh install, typed getters, the default skin and listeners.
#include "SkinSetupFixture.h"
#include "TestSupport.h"
#include "QZ_PreferenceItem.h"
#include "QZ_PreferencesView.h"
#include "QZ_ViewMan.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cmath>
#include <string>
#include <vector>

using SkinSetup::Editor;
using TestSupport::TraceCapture;

namespace
{
// The alternatives are numbered in the order of their lines, starting at 0, so Skin C is entry 2.
// The tests that switch skins rely on this.
const std::string kTwoSkins = "CONTROL type='Knob' name='Cutoff' bounds='10 10 28 28' parent='root'\n"
                              "ALTERNATIVE filename='A.txt' name='Skin A'\n"
                              "ALTERNATIVE filename='B.txt' name='Skin B'\n"
                              "ALTERNATIVE filename='C.txt' name='Skin C'\n";

// Reads the entry without storing a default, unlike the typed getters, so it can show what they
// left behind. "(none)" sets a missing entry apart from one with an empty value.
std::string stored(QZ_ViewMan& viewMan, const char* section, const char* key)
{
    QZ_PreferenceEntry* entry = viewMan.getPreference(section, key, 0);
    return entry ? entry->value : "(none)";
}

// Picks the requests for audio preferences out of everything sent and keeps their order, so that a
// comparison also notices repeated or swapped requests.
std::vector<std::string> audioRequests(const FakeViewInterface& core)
{
    std::vector<std::string> texts;
    for (const FakeViewInterface::InterComText& message : core.outbox)
        if (message.addressee == "AudioMan" && message.subject == "COM_REQUEST_AUDIO_PREF")
            texts.push_back(message.text);
    return texts;
}

// Writes down each notification as "key=value". The section isn't passed to listeners, so it can't
// be checked here.
struct Hearing : QZ_View_IPreferenceListener
{
    std::vector<std::string> heard;
    void preferenceChanged(const char* key, const char* value) override
    {
        heard.push_back(std::string(key) + "=" + value);
    }
};
} // namespace

BOOST_AUTO_TEST_SUITE(ViewPreferencesSuite)

struct DefaultRow
{
    const char* section;
    const char* key;
    const char* value;
};
// The default skin is the one the editor opened with, by its file name, and not one of the
// alternatives listed in that skin.
const DefaultRow kDefaultRows[] = {
    {"AudioPrefs", "BaseLatencyBuffer16", "YES"}, {"AudioPrefs", "SmoothMidiCtrls", "LIGHT"},
    {"AllViews", "Graphics Gamma", "neutral"},    {"All", "MouseWheel Raster", "YES"},
    {"AllViews", "DefaultUISize", "100%"},        {"AllViews", "KeyControl", "NO"},
    {"AllViews", "Text Antialiasing", "YES"},     {"AudioPrefs", "NKS Auto Map", "NO"},
    {"AudioPrefs", "NKS Colour Fit", "NO"},       {"AllViews", "DefaultSkin", "Zq.txt"},
};
std::ostream& operator<<(std::ostream& out, const DefaultRow& row)
{
    return out << row.key;
}

BOOST_DATA_TEST_CASE(freshInstall_storesEveryItemDefault, boost::unit_test::data::make(kDefaultRows), row)
{
    Editor editor;
    editor.write("Zq.txt", kTwoSkins);
    editor.open();
    BOOST_TEST(stored(*editor.viewMan, row.section, row.key) == row.value);
    // Looks at the same preference in the shared preferences view, since the kind of control it is
    // shown with is kept there.
    QZ_ViewPreferenceEntry* entry =
        editor.viewMan->getPreferencesView()->getSetupPreferences(row.section, row.key, 0);
    BOOST_REQUIRE(entry);
    BOOST_TEST(entry->uiKind == 2);
}

BOOST_AUTO_TEST_CASE(registerViewPreferences_asksTheAudioManagerOncePerAudioItem)
{
    Editor editor;
    editor.write("Zq.txt", kTwoSkins);
    editor.open();
    // Forgets what was sent while opening, so that the list below stems from this one call.
    editor.core.outbox.clear();
    editor.viewMan->registerViewPreferences();
    // These are the four items of the AudioPrefs section. Those of the other sections must not
    // lead to a request.
    const std::vector<std::string> expected = {"BaseLatencyBuffer16", "SmoothMidiCtrls", "NKS Auto Map",
                                               "NKS Colour Fit"};
    BOOST_TEST(audioRequests(editor.core) == expected);
}

BOOST_AUTO_TEST_CASE(defaultSkin_isListedOnlyWithTwoSkinsAndOffersTheFirstTen)
{
    Editor editor;
    QZ_PreferenceItemList items;
    editor.viewMan->addScriptEntry("Only.txt", "Only", 0, 0);
    editor.viewMan->getPreferenceItems(&items);
    // With a single skin there is nothing to choose, so the list holds the other nine items and
    // DefaultSkin is left out.
    BOOST_TEST(items.size() == 9u);
    BOOST_TEST(std::string(items.front()->name) == "BaseLatencyBuffer16");

    // Together with "Only" this makes eleven skins, one more than the item can offer.
    for (int i = 0; i < 10; ++i)
        editor.viewMan->addScriptEntry(("S" + std::to_string(i) + ".txt").c_str(), ("S" + std::to_string(i)).c_str(),
                                       0, 0);
    // Emptied first, so that the size below counts the second call alone.
    items.clear();
    editor.viewMan->getPreferenceItems(&items);
    BOOST_REQUIRE(items.size() == 10u);
    const QZ_PreferenceItem* skin = items.front();
    BOOST_TEST(std::string(skin->name) == "DefaultSkin");
    BOOST_TEST(std::string(skin->defaultValue) == "Only");
    BOOST_TEST(skin->numOptions == 10);
    // Option 0 is "Only", so options 1 to 9 are S0 to S8, and S9 no longer fits.
    BOOST_TEST(std::string(skin->options[9]) == "S8");
}

struct IntRow
{
    const char* name;
    const char* storedText; // null: nothing stored
    int expected;
    const char* afterwards;
};
// The default of 5 is used and stored only when there is no entry. A text that isn't a number
// reads as 0 instead of 5, and the stored text is left as it was.
const IntRow kIntRows[] = {
    {"absent stores the default", nullptr, 5, "5"},
    {"number", "12", 12, "12"},
    {"not a number", "abc", 0, "abc"},
    {"negative", "-7", -7, "-7"},
};
std::ostream& operator<<(std::ostream& out, const IntRow& row)
{
    return out << row.name;
}

BOOST_DATA_TEST_CASE(getIntPreference_readsOrStoresTheDefault, boost::unit_test::data::make(kIntRows), row)
{
    Editor editor;
    if (row.storedText)
        editor.viewMan->setPreference("Knob", "Steps", row.storedText, 0, 1, false);
    BOOST_TEST(editor.viewMan->getIntPreference("Knob", "Steps", 0, 5, 1) == row.expected);
    BOOST_TEST(stored(*editor.viewMan, "Knob", "Steps") == row.afterwards);
}

BOOST_AUTO_TEST_CASE(getFloatAndStringPreference_storeTheirDefaults)
{
    Editor editor;
    BOOST_TEST(editor.viewMan->getFloatPreference("Knob", "Speed", 0, 0.5f, 1) == 0.5f);
    // Compares the number and not the text, so the format in which a float is stored stays open.
    // 0.5 has an exact binary form, so the plain comparison holds.
    BOOST_TEST(std::stof(stored(*editor.viewMan, "Knob", "Speed")) == 0.5f);
    editor.viewMan->setPreference("Knob", "Speed", "x", 0, 1, false);
    // As with integers, a stored text that isn't a number gives 0 and not the default.
    BOOST_TEST(editor.viewMan->getFloatPreference("Knob", "Speed", 0, 0.5f, 1) == 0.0f);
    BOOST_TEST(std::string(editor.viewMan->getStringPreference("Knob", "Face", 0, "round", 1)) == "round");
    BOOST_TEST(stored(*editor.viewMan, "Knob", "Face") == "round");
}

BOOST_AUTO_TEST_CASE(audioPreferenceChange_isSentToTheAudioManager)
{
    Editor editor;
    editor.write("Zq.txt", kTwoSkins);
    editor.open();
    editor.core.outbox.clear();
    // The view manager has a setPreference of its own with a very similar argument list. The cast
    // picks the one of the storage interface, which is the one that passes the change on.
    static_cast<QZ_IPreferencesStorage&>(*editor.viewMan).setPreference("AudioPrefs", "SmoothMidiCtrls", "SMOOTH", 0,
                                                                         3, 0);
    BOOST_REQUIRE(editor.core.outbox.size() == 1u);
    BOOST_TEST(editor.core.outbox[0].addressee == "AudioMan");
    BOOST_TEST(editor.core.outbox[0].subject == "COM_SET_AUDIO_PREF");
    // The message carries key and value joined by a colon. The section is left out.
    BOOST_TEST(editor.core.outbox[0].text == "SmoothMidiCtrls:SMOOTH");
}

// The view manager's own writes tell nobody; the storage's writes tell the listeners.
BOOST_AUTO_TEST_CASE(setPreference_notifiesOnlyThroughTheStorage)
{
    Editor editor;
    editor.viewMan->setPreference("AllViews", "KeyControl", "NO", 0, 1, false);
    Hearing listener;
    editor.viewMan->registerListenerToPreference("AllViews", "KeyControl", 0, &listener);
    // This direct call changes the value from NO to YES and still must not reach the listener.
    editor.viewMan->setPreference("AllViews", "KeyControl", "YES", 0, 1, false);
    BOOST_TEST(listener.heard.empty());
    static_cast<QZ_IPreferencesStorage&>(*editor.viewMan).setPreference("AllViews", "KeyControl", "NO", 0, 1, 0);
    BOOST_TEST(listener.heard == std::vector<std::string>{"KeyControl=NO"});
    // The listener is a local object that is destroyed before the editor, so it has to be taken
    // out of the entry while it still exists.
    editor.viewMan->unregisterListenerToPreference("AllViews", "KeyControl", 0, &listener);
}

BOOST_AUTO_TEST_CASE(defaultSkinOption_setsGFileAndSwitchesOnTheNextTick)
{
    Editor editor;
    editor.write("Zq.txt", kTwoSkins);
    editor.write("C.txt", "CONTROL type='Knob' name='FromC' bounds='0 0 28 28' parent='root'\n");
    editor.open();
    static_cast<QZ_IPreferencesStorage&>(*editor.viewMan).setPreference("AllViews", "DefaultSkin", "Skin C", 0, 1, 0);
    BOOST_TEST(editor.core.text(editor.gFile) == "Skin C");
    // Skin C is only marked as pending here, by its entry number. The skin itself is loaded by the
    // next tick, which is why FromC can't be found before onTimer.
    BOOST_TEST(editor.viewMan->getPendingScript() == 2);
    BOOST_TEST(editor.find("FromC") == nullptr);
    editor.viewMan->onTimer();
    BOOST_TEST(editor.find("FromC") != nullptr);
}

BOOST_AUTO_TEST_CASE(defaultSkin_naminNoEntrySwitchesNothing)
{
    Editor editor;
    editor.write("Zq.txt", kTwoSkins);
    editor.open();
    static_cast<QZ_IPreferencesStorage&>(*editor.viewMan).setPreference("AllViews", "DefaultSkin", "Gone", 0, 1, 0);
    // -1 means that no switch is waiting. An unknown name must not reach the core as a new file
    // text either.
    BOOST_TEST(editor.viewMan->getPendingScript() == -1);
    BOOST_TEST(editor.core.textSets.empty());
}

BOOST_AUTO_TEST_CASE(twoEditorsShareTheStoreAndHearEachOther)
{
    Editor first;
    Editor second;
    first.write("Zq.txt", kTwoSkins);
    second.write("Zq.txt", kTwoSkins);
    first.open();
    second.open();
    BOOST_TEST(first.viewMan->getPreferencesView() == second.viewMan->getPreferencesView());
    // Only the second editor's messages matter: the change is made through the first one and has
    // to arrive at the core of the second.
    second.core.outbox.clear();
    static_cast<QZ_IPreferencesStorage&>(*first.viewMan).setPreference("AudioPrefs", "NKS Auto Map", "YES", 0, 3, 0);
    BOOST_REQUIRE(second.core.outbox.size() == 1u);
    BOOST_TEST(second.core.outbox[0].text == "NKS Auto Map:YES");
}

BOOST_AUTO_TEST_CASE(editorOfA33rdProductWorksWithoutAStore)
{
    std::vector<QZ_PreferencesView*> taken;
    // Takes up every free place for a product. Some may already be in use by other tests, so get
    // can return null before the loop ends, and only the views received are kept for release.
    for (int i = 0; i < QZ_PreferencesView::kMaxProducts; ++i)
        if (QZ_PreferencesView* view = QZ_PreferencesView::get(("Product" + std::to_string(i)).c_str()))
            taken.push_back(view);
    {
        // The block makes the editor go away before the places are released below, so it has no
        // store during its whole life.
        TraceCapture capture;
        Editor editor("Overflow");
        editor.write("Overflow.txt", kTwoSkins);
        editor.open();
        BOOST_TEST(capture.contains("ERROR more than 32 Overflow QZ_PreferencesView instances!"));
        BOOST_TEST(capture.contains("no Inst rec to provide for prefs"));
        // Without a store the getter can't keep anything, but it still returns the default it was
        // given.
        BOOST_TEST(editor.viewMan->getIntPreference("Knob", "Steps", 0, 5, 1) == 5);
        BOOST_TEST(editor.find("Cutoff") != nullptr);
    }
    // The places are shared by the whole process, so keeping them would leave later tests without
    // a store.
    for (QZ_PreferencesView* view : taken)
        view->destroy();
}

BOOST_AUTO_TEST_CASE(unregisterViewsPreferenceListeners_dropsTheViewFromItsEntries)
{
    Editor editor;
    editor.write("Zq.txt", kTwoSkins);
    editor.open();
    QZ_ViewPreferenceEntry* gamma =
        editor.viewMan->getPreferencesView()->getSetupPreferences("AllViews", "Graphics Gamma", 0);
    BOOST_REQUIRE(gamma);
    // Opening the editor registers the view manager exactly once with this entry, which is the
    // state the call below has to undo.
    BOOST_TEST(gamma->listeners.size() == 1u);
    TraceCapture capture;
    editor.viewMan->unregisterViewsPreferenceListeners();
    BOOST_TEST(gamma->listeners.empty());
    BOOST_TEST(capture.contains("unregister ViewMan from prefs"));
}

BOOST_AUTO_TEST_CASE(setInstanceValue_preferenceLineStoresThroughTheStorage)
{
    Editor editor;
    // The line is split at the colons into section, key and value. No number of skins or controls
    // is needed, as this editor was never opened.
    editor.viewMan->setInstanceValue("Preference", 0, "AllViews:KeyControl:YES");
    BOOST_TEST(stored(*editor.viewMan, "AllViews", "KeyControl") == "YES");
    editor.viewMan->setInstanceValue("ObjectInstance", 0, "4711");
    // The same method also takes the object counter, given as text and read as a number.
    BOOST_TEST(editor.viewMan->getNextObjectID() == 4711);
}

BOOST_AUTO_TEST_SUITE_END()
