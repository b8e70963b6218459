// Preferences: values from text, the fallback file, storing, the author line and oversized files.
#include "EditorNotices.h"
#include "QZ_Directory.h"
#include "QZ_Folders.h"
#include "QZ_Preferences.h"
#include "QZ_ProcessDescription.h"
#include "QZ_STD_text.h"
#include "SmartEnum.h"
#include "TraceCapture.h"
#include "WriteFault.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// What one setPreference() call delivered. The members stand in the order used by the braced
// values in the tests, and the defaulted comparison covers all five, so a wrong id or kind fails a
// test just as a wrong text does.
struct StoredPreference
{
    std::string section, key, value;
    int id, kind;
    bool operator==(const StoredPreference&) const = default;
};
// Needed by BOOST_TEST, which prints both sides when a comparison fails. The bars show where a
// section or key ends, as these may contain colons.
std::ostream& operator<<(std::ostream& os, const StoredPreference& p)
{
    return os << p.section << "|" << p.key << "|" << p.value << "|" << p.id << "|" << p.kind;
}

// Stands in for the preference storage and notes each call in sequence, so a test sees duplicates
// and order too. The last int argument is not recorded.
struct RecordingStorage : QZ_IPreferencesStorage
{
    void setPreference(const char* section, const char* key, const char* value, int id, int kind, int) override
    {
        stored.push_back({section, key, value, id, kind});
    }
    // Answers null, as this storage offers no entries for lookup; tests read the vector instead.
    QZ_PreferenceEntry* getPreference(const char*, const char*, int) override { return nullptr; }
    void setAuthor(const char* text) override { author = text; }

    std::vector<StoredPreference> stored;
    std::string author;
};

// A product of its own per test, so files of one test never meet another's.
struct PreferenceFiles
{
    // Asks getFolder() for the shared support folder of the product, so the test reads and writes
    // where QZ_Preferences does. The product name has to fit the 32 characters of the description.
    explicit PreferenceFiles(const char* product)
    {
        QZ_STD::Strncpy(description.productName, product, 32);
        QZ_Directory folder;
        getFolder(folder, kFolderSupport, kFolderOptionShared, "zavo", product);
        QZ_String path;
        folder.getPath(path);
        char narrow[1024];
        path.copyToBuffer(narrow, sizeof narrow - 1);
        support = narrow;
    }
    std::string file(const std::string& kind) const
    {
        // The kind is appended directly, so support has to end with a separator. For kind
        // "Preferences" the result ends in com.zavo.PrefFallback.Preferences.txt, the name
        // getPreferencesFileName() gives.
        return support + "com.zavo." + description.productName + "." + kind + ".txt";
    }
    void write(const std::string& kind, const std::string& content) const
    {
        // Binary mode here and in read() keeps line ends as they are, because tests compare whole
        // files byte by byte.
        std::ofstream(file(kind), std::ios::binary) << content;
    }
    std::string read(const std::string& kind) const
    {
        std::ifstream in(file(kind), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool exists(const std::string& kind) const { return std::ifstream(file(kind)).good(); }

    QZ_ProcessDescription description;
    std::string support;
};

// For a row that is not accepted, expected stays empty and is not looked at.
struct SplitRow
{
    const char* value;
    bool accepted;
    StoredPreference expected;
};
std::ostream& operator<<(std::ostream& os, const SplitRow& row)
{
    return os << row.value;
}

// An escaped colon does not split, and its backslash stays in the key. A colon at the very start
// does not split either but belongs to the section: ":All:Key:v" has three parts, ":All:v" only
// two. Both fewer and more than three parts are refused.
const SplitRow kSplitRows[] = {
    {"AudioPrefs:SmoothMidiCtrls:SMOOTH", true, {"AudioPrefs", "SmoothMidiCtrls", "SMOOTH", 0, 3}},
    {"AllViews:KeyControl:NO", true, {"AllViews", "KeyControl", "NO", 0, 0}},
    {"All:Key\\:part:v", true, {"All", "Key\\:part", "v", 0, 0}},
    {":All:Key:v", true, {":All", "Key", "v", 0, 0}},
    {":All:v", false, {}},
    {"AudioPrefs:SmoothMidiCtrls", false, {}},
    {"a:b:c:d", false, {}},
    {"", false, {}},
};
} // namespace

BOOST_AUTO_TEST_SUITE(preferences)

BOOST_DATA_TEST_CASE(setPreferenceFromValue_needsExactlyThreeUnescapedParts, boost::unit_test::data::make(kSplitRows),
                     row)
{
    TraceCapture trace;
    RecordingStorage storage;
    // The return value and the storage are checked separately, as a refused text must not leave a
    // partly filled entry behind.
    BOOST_TEST(QZ_Preferences::setPreferenceFromValue(0, row.value, &storage) == row.accepted);
    if (row.accepted)
    {
        BOOST_TEST_REQUIRE(storage.stored.size() == 1u);
        BOOST_TEST(storage.stored[0] == row.expected);
    }
    else
    {
        BOOST_TEST(storage.stored.empty());
        BOOST_TEST(trace.contains(std::string("Detected strange number of strings for prefs property '") + row.value +
                                  "'"));
    }
}

// A slot holds a pointer to one value of an enum, and a matching line moves it to another value of
// the same enum. SMOOTH replaces LIGHT. The second slot keeps YES because "maybe" names no value
// and the line with NO belongs to the section AllViews.
BOOST_AUTO_TEST_CASE(extractor_replacesTheStoredValueByTheNamedSibling)
{
    TraceCapture trace;
    AudioPrefSlots options(2);
    // The slots are filled beforehand, as the extractor replaces a value by its sibling and needs
    // one to start from.
    options[0] = &MidiControlSmoothing::LIGHT;
    options[1] = &BaseLatency::YES;
    AudioPreferenceExtractor extractor(&options);
    const std::string text = "V_PROPERTY name='Preference' id='0' value='AudioPrefs:SmoothMidiCtrls:SMOOTH'\n"
                             "V_PROPERTY name='Preference' id='0' value='AudioPrefs:BaseLatencyBuffer16:maybe'\n"
                             "V_PROPERTY name='Preference' id='0' value='AllViews:BaseLatencyBuffer16:NO'\n"
                             "V_PROPERTY name='Preference' id='0' value='AudioPrefs:Unknown:NO'\n";
    QZ_Preferences::setPreferencesFromText(text.c_str(), static_cast<int>(text.size()), &extractor);
    BOOST_TEST(options[0].load() == &MidiControlSmoothing::SMOOTH);
    BOOST_TEST(options[1].load() == &BaseLatency::YES);
    BOOST_TEST(trace.contains("didn't find matching preference value for \"maybe\""));
    BOOST_TEST(trace.contains("didn't find matching preference for \"Unknown\""));
}

// Five lines lead to one author and one stored preference. The wrong keyword is traced and
// skipped, the unknown name and the preference without a value store nothing, and none of them
// keeps the other lines from being applied.
BOOST_AUTO_TEST_CASE(setPreferencesFromText_skipsOtherKeywordsAndAppliesTheRest)
{
    TraceCapture trace;
    RecordingStorage storage;
    const std::string text = "PROPERTY name='Preference' id='0' value='A:b:c'\n"
                             "V_PROPERTY name='Author' id='0' value='Me'\n"
                             "V_PROPERTY name='Preference' id='7' value='All:k:v'\n"
                             "V_PROPERTY name='Other' value='All:k:v'\n"
                             "V_PROPERTY name='Preference'\n";
    QZ_Preferences::setPreferencesFromText(text.c_str(), static_cast<int>(text.size()), &storage);
    BOOST_TEST(trace.contains("setPreferencesFromText error: expecting \"V_PROPERTY\" got \"PROPERTY\""));
    BOOST_TEST(storage.author == "Me");
    BOOST_TEST_REQUIRE(storage.stored.size() == 1u);
    BOOST_TEST(storage.stored[0] == (StoredPreference{"All", "k", "v", 7, 0}));
}

// Read wrapped, these ids would be 7 (or the int minimum): refused, they read as an absent id.
BOOST_DATA_TEST_CASE(setPreferencesFromText_refusesAnIdBeyondTheIntRange,
                     boost::unit_test::data::make({"4294967303", "-4294967289", "18446744073709551623", "2147483648"}),
                     id)
{
    TraceCapture trace;
    RecordingStorage storage;
    // The first three ids are 7 plus 2^32, minus 2^32 and plus 2^64, so cutting them to 32 bits
    // would leave 7. The last is 2^31, one more than the largest int.
    const std::string text = std::string("V_PROPERTY name='Preference' id='") + id + "' value='All:k:v'\n";
    QZ_Preferences::setPreferencesFromText(text.c_str(), static_cast<int>(text.size()), &storage);
    BOOST_TEST_REQUIRE(storage.stored.size() == 1u);
    // Only the id is dropped: the preference itself is still stored, with id 0.
    BOOST_TEST(storage.stored[0] == (StoredPreference{"All", "k", "v", 0, 0}));
    BOOST_TEST(trace.contains(std::string("Error! SScanf: ") + id + " does not fit an int"), trace.text());
}

BOOST_AUTO_TEST_CASE(loadDefaults_readsTheFallbackWhenThePreferencesFileIsMissing_andStoreWritesOnlyTheFirstName)
{
    PreferenceFiles files("PrefFallback");
    // Only the older file name exists at this point, so the values read below can come from
    // nowhere else.
    files.write("UIprefs", "V_PROPERTY name='Author' id='0' value='Old'\n"
                           "V_PROPERTY name='Preference' id='0' value='AudioPrefs:SmoothMidiCtrls:OFF'\n");
    RecordingStorage storage;
    QZ_Preferences::loadDefaults(files.description, &storage);
    BOOST_TEST(storage.author == "Old");
    BOOST_TEST_REQUIRE(storage.stored.size() == 1u);
    BOOST_TEST(storage.stored[0].value == "OFF");
    // The loading state must not outlast the call.
    BOOST_TEST(!QZ_Preferences::isLoading());

    // Entries form a linked list through their last member, so the second one has to exist before
    // the first can point to it. The list order is the line order in the file.
    QZ_PreferenceEntry second{"AllViews", "KeyControl", "YES", 3, nullptr};
    QZ_PreferenceEntry first{"AudioPrefs", "SmoothMidiCtrls", "SMOOTH", 0, &second};
    char name[512];
    QZ_Preferences::getPreferencesFileName(name, sizeof name, files.description);
    BOOST_TEST(std::string(name) == "com.zavo.PrefFallback.Preferences.txt");
    QZ_Preferences::storePreferences(name, &first, files.description, "Me");
    BOOST_TEST(files.read("Preferences") ==
               "V_PROPERTY name='Author' id='0' value='Me'\n"
               "V_PROPERTY name='Preference' id='0' value='AudioPrefs:SmoothMidiCtrls:SMOOTH'\n"
               "V_PROPERTY name='Preference' id='3' value='AllViews:KeyControl:YES'\n");
    // Storing leaves the fallback file as it was.
    BOOST_TEST(files.read("UIprefs").find("Old") != std::string::npos);

    // Both files exist now. Two entries and the author "Me" show that the new file is preferred
    // and the fallback is not mixed in.
    RecordingStorage reread;
    QZ_Preferences::loadDefaults(files.description, &reread);
    BOOST_TEST(reread.stored.size() == 2u);
    BOOST_TEST(reread.author == "Me");
}

// The text before the author takes 39 characters. With 214 letters and the closing quote the line
// has 254, or 255 with its line end. Cutting the value rather than the finished line keeps the
// quote, without which the line could not be read back.
BOOST_AUTO_TEST_CASE(storePreferences_cutsALongAuthorSoTheLineStillReadsBack)
{
    PreferenceFiles files("PrefLongAuthor");
    const std::string author(255, 'a');
    char name[512];
    QZ_Preferences::getPreferencesFileName(name, sizeof name, files.description);
    QZ_PreferenceEntry entry{"All", "MouseWheel Raster", "NO", 0, nullptr};
    QZ_Preferences::storePreferences(name, &entry, files.description, author.c_str());
    const std::string content = files.read("Preferences");
    const std::string firstLine = content.substr(0, content.find('\n'));
    BOOST_TEST(firstLine.size() <= 255u);
    BOOST_TEST(firstLine.back() == '\'');

    RecordingStorage storage;
    QZ_Preferences::loadDefaults(files.description, &storage);
    // 255 letters went in and 214 come back; the entry on the next line is unaffected by the cut.
    BOOST_TEST(storage.author == std::string(214, 'a'));
    BOOST_TEST(storage.stored.size() == 1u);
}

BOOST_AUTO_TEST_CASE(loadPreferencesFile_refusesAnOversizedFileAsAReadFailure)
{
    TraceCapture trace;
    PreferenceFiles files("PrefHuge");
    {
        // The inner block closes the stream, so the file has its full size before it is loaded.
        std::ofstream out(files.file("Preferences"), std::ios::binary);
        out << "V_PROPERTY name='Author' id='0' value='Big'\n";
        // Seeking past the end and writing one byte gives a file of 16 * 1024 * 1024 + 11 bytes
        // without writing out the gap.
        out.seekp(16 * 1024 * 1024 + 10);
        out << '\n';
    }
    RecordingStorage storage;
    char name[512];
    QZ_Preferences::getPreferencesFileName(name, sizeof name, files.description);
    BOOST_TEST(!QZ_Preferences::loadPreferencesFile(name, files.description, &storage));
    // The file starts with a valid author line, so an empty author shows that the content was not
    // applied even in part.
    BOOST_TEST(storage.author.empty());
    BOOST_TEST(trace.contains("not read"));
}

// Missing files are no error for loading, and loading does not create one either.
BOOST_AUTO_TEST_CASE(loadDefaults_withoutAnyFileLeavesTheStorageUntouched)
{
    PreferenceFiles files("PrefNone");
    RecordingStorage storage;
    QZ_Preferences::loadDefaults(files.description, &storage);
    BOOST_TEST(storage.stored.empty());
    BOOST_TEST(!files.exists("Preferences"));
}

BOOST_AUTO_TEST_SUITE_END()

BOOST_AUTO_TEST_SUITE(preferencesOnAFullDisk)

BOOST_DATA_TEST_CASE(storePreferences_failingMidway_leavesTheOldFileWhole,
                     boost::unit_test::data::make({0, 1, 50, 120}), bytes)
{
    // The new text has 43 + 78 + 68 = 189 bytes, so each limit falls short of it: before the first
    // byte, after one, within the second line and just before that line's end.
    TraceCapture trace;
    PreferenceFiles files("PrefFull");
    const std::string old = "V_PROPERTY name='Author' id='0' value='Old'\n"
                            "V_PROPERTY name='Preference' id='0' value='AudioPrefs:SmoothMidiCtrls:OFF'\n";
    files.write("Preferences", old);
    char name[512];
    QZ_Preferences::getPreferencesFileName(name, sizeof name, files.description);
    QZ_PreferenceEntry second{"AllViews", "KeyControl", "YES", 3, nullptr};
    QZ_PreferenceEntry first{"AudioPrefs", "SmoothMidiCtrls", "SMOOTH", 0, &second};
    EditorNotices editor;
    {
        // The fault lasts only for this block, so the checks after it and the later store work on
        // a normal disk again.
        WriteFault full(bytes);
        QZ_Preferences::storePreferences(name, &first, files.description, "Me");
        // Fails a second time on purpose; the single notice expected below depends on it.
        QZ_Preferences::storePreferences(name, &first, files.description, "Me");
    }
    BOOST_TEST(files.read("Preferences") == old);
    // The folder holds nothing but the preferences file, so a failed store leaves no half-written
    // file beside it.
    BOOST_TEST(folderNames(files.support, "PrefFull") == std::set<std::string>{name});
    BOOST_TEST(trace.contains(files.file("Preferences") + " not saved: write failed: No space left on device"),
               trace.text());
    BOOST_TEST(trace.contains("Can't store UI Preferences"));
    // The user hears of it in the editor, as a failed preset save, once however often it failed.
    const auto told = editor.taken();
    // Stops the case unless there is exactly one notice, because the next lines read the first
    // element.
    BOOST_TEST_REQUIRE(told.size() == 1u);
    BOOST_TEST(told[0].first == "Preferences not saved");
    BOOST_TEST(told[0].second == "The preferences could not be saved to " + files.file("Preferences") +
                                     ": No space left on device. The file on disk is unchanged; the preferences "
                                     "set since hold only until the plug-in closes.");
    // Once a save succeeds, the next failure is told again.
    QZ_Preferences::storePreferences(name, &first, files.description, "Me");
    // This store succeeds, which both replaces the old text and ends the silence after the first
    // notice.
    BOOST_TEST(files.read("Preferences") != old);
    {
        WriteFault full(bytes);
        QZ_Preferences::storePreferences(name, &first, files.description, "Me");
    }
    BOOST_TEST(editor.taken().size() == 1u);
    // Ends with a success, so that the next row's first failure is told again and not taken for a
    // repetition of this one.
    QZ_Preferences::storePreferences(name, &first, files.description, "Me");
}

// Repeats the failure with a really full file system instead of an injected fault, and with no
// editor open when it happens.
BOOST_AUTO_TEST_CASE(storePreferences_onAFullDisk_leavesTheOldFileWhole)
{
    TraceCapture trace;
    PreferenceFiles files("PrefDisk");
    // Mounted at the support folder before anything is written there, so the old file and the new
    // text share the same 64 KiB.
    SmallDisk disk(files.support, 64 * 1024);
    // Mounting needs privileges a normal test run lacks, so the case reports that and ends without
    // a failure.
    if (!disk.ok())
    {
        BOOST_TEST_MESSAGE("skipped: no tmpfs can be mounted here (needs root with CAP_SYS_ADMIN)");
        return;
    }
    const std::string old = "V_PROPERTY name='Author' id='0' value='Old'\n";
    files.write("Preferences", old);
    // Filled only after the old file is written, as that one still has to fit. If the disk cannot
    // be filled, the checks below would prove nothing.
    BOOST_TEST_REQUIRE(disk.fill());
    char name[512];
    QZ_Preferences::getPreferencesFileName(name, sizeof name, files.description);
    QZ_PreferenceEntry entry{"AllViews", "KeyControl", "YES", 3, nullptr};
    {
        // Another case's notices are not this one's.
        EditorNotices before;
    }
    // As the editor closes: no editor is open any more to tell the user.
    QZ_Preferences::storePreferences(name, &entry, files.description, std::string(200, 'M').c_str());
    BOOST_TEST(files.read("Preferences") == old);
    // Next to the filler only the old file remains, so nothing of the failed attempt keeps
    // occupying the disk.
    BOOST_TEST(folderNames(files.support) == (std::set<std::string>{"filler", name}));
    BOOST_TEST(trace.contains("not saved"), trace.text());
    // The editor opened next tells it.
    EditorNotices later(true);
    // The notice was kept from the failed store until an editor existed to take it.
    const auto told = later.taken();
    BOOST_TEST_REQUIRE(told.size() == 1u);
    BOOST_TEST(told[0].first == "Preferences not saved");
    BOOST_TEST(told[0].second.find(files.file("Preferences") + ": No space left on device.") != std::string::npos,
               told[0].second);
}

BOOST_AUTO_TEST_SUITE_END()
