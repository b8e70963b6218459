// The preferences store of an editor: sharing per product, entries, listeners and the preference file.
#include "TestSupport.h"
#include "QZ_PreferenceItem.h"
#include "QZ_PreferencesView.h"
#include "QZ_View_IPreferenceListener.h"

#include "QZ_Preferences.h"
#include "QZ_ProcessDescription.h"
#include "QZ_STD_text.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstdio>
#include <string>
#include <vector>

using TestSupport::TraceCapture;

namespace
{
// Stores each notification as "key=value" text. The strings are copied, so they can be compared
// after the call has returned.
struct Recorder : QZ_View_IPreferenceListener
{
    void preferenceChanged(const char* key, const char* value) override
    {
        changes.push_back(std::string(key) + "=" + value);
    }
    std::vector<std::string> changes;
};

// Takes a store and destroys it afterwards.
struct Store
{
    // May be null, because get() refuses a product when too many stores are alive; the destructor
    // checks for that. Use one Store per product name: a second one would call destroy() on the
    // same shared view.
    QZ_PreferencesView* view;
    explicit Store(const char* name) : view(QZ_PreferencesView::get(name)) {}
    ~Store()
    {
        if (view)
            view->destroy();
    }
};
// Feeds what the preference file reader finds into a store, as the view manager does.
struct StoreStorage : QZ_IPreferencesStorage
{
    // Keeps only a pointer to the view, so the view has to outlive this adapter.
    explicit StoreStorage(QZ_PreferencesView* inView) : view(inView) {}
    void setPreference(const char* section, const char* key, const char* value, int id, int kind, int) override
    {
        // No description and both switches off: loading a value neither writes the preference file
        // again nor calls listeners. The last argument of the reader is dropped.
        view->setPreference(section, key, value, id, kind, nullptr, false, false);
    }
    QZ_PreferenceEntry* getPreference(const char* section, const char* key, int id) override
    {
        // Gives null when the store has no such entry.
        return view->getSetupPreferences(section, key, id);
    }
    void setAuthor(const char*) override {}
    QZ_PreferencesView* view;
};

// One row: the number of characters set and the number expected to be stored and read back.
struct ValueLength
{
    int length;
    int kept;
};
// Boost prints the row through this operator when it names a data-driven case.
std::ostream& operator<<(std::ostream& s, const ValueLength& v) { return s << v.length << " characters"; }
// 63 is the longest value kept whole and 64 the first one cut, losing one character. The empty
// value has to come back as an empty text, not as a missing entry.
const ValueLength kValueLengths[] = {{0, 0}, {31, 31}, {32, 32}, {47, 47}, {63, 63}, {64, 63}, {200, 63}};
} // namespace

BOOST_AUTO_TEST_SUITE(QZ_PreferencesViewSuite)

// Skin names and paths are longer than a key: up to 63 characters go to the file and come back.
BOOST_DATA_TEST_CASE(longValues_surviveTheFile, boost::unit_test::data::make(kValueLengths), row)
{
    TraceCapture capture;
    QZ_ProcessDescription description;
    QZ_STD::Strncpy(description.productName, "PrefLength", 32);
    std::string value;
    // The letters run through the alphabet again and again, so a shifted or shortened value shows.
    // With 31 characters the last index is 30, and 30 % 26 = 4 gives 'e'.
    for (int i = 0; i < row.length; ++i)
        value += static_cast<char>('a' + i % 26);
    {
        // The inner block destroys this store before the next one is taken. Otherwise get() would
        // return the same shared view, and the value would be found without reading the file.
        Store store(description.productName);
        // The first switch writes the file of the described product; the second one, for
        // listeners, stays off.
        store.view->setPreference("AllViews", "DefaultSkin", value.c_str(), 0, 1, &description, true, false);
        BOOST_TEST(std::string(store.view->getPreferenceValue("AllViews", "DefaultSkin", 0)) ==
                   value.substr(0, static_cast<std::size_t>(row.kept)));
    }
    // Compares two truth values: the message must appear for 64 and 200 characters and must be
    // absent for the shorter rows.
    BOOST_TEST(capture.contains("value of AllViews:DefaultSkin cut to 63 characters") == (row.kept < row.length));
    Store reread(description.productName);
    StoreStorage storage(reread.view);
    QZ_Preferences::loadDefaults(description, &storage);
    const char* read = reread.view->getPreferenceValue("AllViews", "DefaultSkin", 0);
    // Stops here on a missing entry, since building a string from a null pointer is undefined.
    BOOST_REQUIRE(read != nullptr);
    BOOST_TEST(std::string(read) == value.substr(0, static_cast<std::size_t>(row.kept)));
}

BOOST_AUTO_TEST_CASE(get_sharesOneStorePerProduct)
{
    TraceCapture capture;
    Store a("Prod");
    // A plain pointer and not a second Store, so destroy() is called once for the shared view.
    QZ_PreferencesView* again = QZ_PreferencesView::get("Prod");
    Store b("Other");
    BOOST_TEST(again == a.view);
    BOOST_TEST(b.view != a.view);
    BOOST_TEST(capture.contains("found existing QZ_PreferencesView"));
    BOOST_TEST(std::string(a.view->typeName()) == "Preferences");
}

BOOST_AUTO_TEST_CASE(get_refusesA33rdProduct)
{
    TraceCapture capture;
    std::vector<QZ_PreferencesView*> views;
    // P0 to P31 get a store. P32 is the first one refused, which is why the message names it, and
    // the later names give null too. The count of 32 holds only if no store from another test is
    // still alive.
    for (int i = 0; i < 40; ++i)
    {
        const std::string name = "P" + std::to_string(i);
        if (QZ_PreferencesView* view = QZ_PreferencesView::get(name.c_str()))
            views.push_back(view);
    }
    BOOST_TEST(views.size() == 32u);
    BOOST_TEST(capture.contains("ERROR more than 32 P32 QZ_PreferencesView instances!"));
    for (QZ_PreferencesView* view : views)
        view->destroy();
    BOOST_TEST(QZ_PreferencesView::getLiveCount() == 0);
}

BOOST_AUTO_TEST_CASE(setPreference_replacesAndTellsListenersOnlyWhenAsked)
{
    Store store("Listen");
    QZ_PreferencesView* view = store.view;
    view->setPreference("AllViews", "KeyControl", "YES", 0, 1, nullptr, false, true);
    // This pointer is still used to unregister after two more changes of the value, so replacing a
    // value has to keep the entry object.
    QZ_ViewPreferenceEntry* entry = view->getSetupPreferences("AllViews", "KeyControl", 0);
    BOOST_REQUIRE(entry != nullptr);
    Recorder one, two;
    view->registerListenerToPreference(entry, &one);
    // Registering the same listener again has no effect: the change to NO must reach it once, not
    // twice.
    view->registerListenerToPreference(entry, &one);
    view->registerListenerToPreference(entry, &two);
    view->setPreference("AllViews", "KeyControl", "NO", 0, 1, nullptr, false, true);
    // The last switch is off, so the value changes to MAYBE but neither recorder hears of it.
    view->setPreference("AllViews", "KeyControl", "MAYBE", 0, 1, nullptr, false, false);
    BOOST_TEST(one.changes == std::vector<std::string>{"KeyControl=NO"});
    BOOST_TEST(two.changes == std::vector<std::string>{"KeyControl=NO"});
    BOOST_TEST(std::string(view->getPreferenceValue("AllViews", "KeyControl", 0)) == "MAYBE");
    view->unregisterListenerToPreference(entry, &one);
    view->setPreference("AllViews", "KeyControl", "YES", 0, 1, nullptr, false, true);
    // The unregistered recorder stays at one change, while the other one gets its second.
    BOOST_TEST(one.changes.size() == 1u);
    BOOST_TEST(two.changes.size() == 2u);
    // A different id is a different preference.
    BOOST_TEST(view->getPreferenceValue("AllViews", "KeyControl", 1) == nullptr);
}

BOOST_AUTO_TEST_CASE(entries_ofOtherTypesGoToTheDefaultList)
{
    TraceCapture capture;
    Store store("Defaults");
    QZ_PreferencesView* view = store.view;
    // Asking an empty store is allowed: it answers null and leaves a trace message.
    BOOST_TEST(view->getSetupPreferences("a", "b", 0) == nullptr);
    BOOST_TEST(capture.contains("QZ_PreferencesView::getSetupPreferences: NO PREFS LOADED"));
    view->setPreference("Knob", "Sensitivity", "fast", 2, 7, nullptr, false, false);
    view->setPreference("AudioPrefs", "SmoothMidiCtrls", "OFF", 0, 3, nullptr, false, false);
    view->setPreference("AllViews", "Graphics Gamma", "dark", 0, 1, nullptr, false, false);
    // Only the AudioPrefs and AllViews entries are counted. The Knob entry sits in the default
    // list, although a lookup by section, key and id still finds it.
    BOOST_TEST(view->getNumPreferences() == 2);
    BOOST_TEST(std::string(view->getPreference(0)->key) == "Graphics Gamma");
    // Two entries make 0 and 1 the valid indices, so 2 is the first one past the end. Both sides
    // out of range give null.
    BOOST_TEST(view->getPreference(2) == nullptr);
    BOOST_TEST(view->getPreference(-1) == nullptr);
    BOOST_TEST(std::string(view->getPreferenceValue("Knob", "Sensitivity", 2)) == "fast");

    std::FILE* file = std::tmpfile();
    view->writeDefaults(file);
    // C requires a reposition between writing and reading the same stream, and the reading has to
    // start at the beginning.
    std::rewind(file);
    char buffer[1024] = {};
    // One byte less than the buffer is read, which leaves room for a terminator.
    const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, file);
    std::fclose(file);
    const std::string text(buffer, n);
    BOOST_TEST(text.find("DEFAULT type='Knob' property='Sensitivity' id='2' value='fast'") != std::string::npos);
    BOOST_TEST(text.find("SmoothMidiCtrls") == std::string::npos);
    BOOST_TEST(capture.contains("1 preferences written"));
}

BOOST_AUTO_TEST_CASE(listenerCallsWithNullsAreTracedAndIgnored)
{
    TraceCapture capture;
    Store store("Nulls");
    Recorder r;
    // One null among the two arguments is enough for the call to be refused.
    store.view->registerListenerToPreference(nullptr, &r);
    store.view->unregisterListenerToPreference(nullptr, nullptr);
    store.view->setPreferenceUIInf(nullptr, nullptr);
    BOOST_TEST(capture.contains("QZ_PreferencesView::registerListenerToPreference: why are you passing NULLs?"));
    BOOST_TEST(capture.contains("QZ_PreferencesView::unregisterListenerToPreference: why are you passing NULLs?"));
    BOOST_TEST(capture.contains("can't set description because preference is null"));
}

BOOST_AUTO_TEST_CASE(setPreferenceUIInf_attachesTheOptions)
{
    static constexpr char kOptions[2][32] = {"on", "off"};
    const QZ_PreferenceItem item("AllViews", "KeyControl", "on", 0, 1, kOptions, 2);
    Store store("Options");
    // The entry has to exist first: the options are attached to it, and for a null entry the call
    // would only leave a trace message.
    store.view->setPreference("AllViews", "KeyControl", "on", 0, 1, nullptr, false, false);
    QZ_ViewPreferenceEntry* entry = store.view->getSetupPreferences("AllViews", "KeyControl", 0);
    store.view->setPreferenceUIInf(entry, &item);
    BOOST_TEST(entry->uiKind == 2);
    BOOST_TEST(entry->numOptions == 2);
    BOOST_TEST(std::string(entry->options[1]) == "off");
}

BOOST_AUTO_TEST_SUITE_END()
