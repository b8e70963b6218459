// The product's folders: each kind made below the base folder, refusals and shell folders.
#include "TestSupport.h"
#include "FilesTestSupport.h"
#include "LoopLinks.h"
#include "QZ_Directory.h"
#include "QZ_Folders.h"
#include "QZ_FoldersTesting.h"
#include "QZ_PlatformFiles.h"
#include "ScopedEnv.h"
#include "ScopedMount.h"
#include "WriteFault.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <sstream>
#include <sys/statvfs.h>
#include <vector>

using namespace FilesTest;

namespace
{
// A fresh base folder and a stand-in library file in its own folder "lib".
struct Base : TempFolder
{
    Base() : base("ZELQUORIN_BASE", (*this)("base").c_str())
    {
        fs::create_directories(root / "lib");
        writeFile((*this)("lib/libZelquorin.so"), "");
        const QZ_String library((*this)("lib/libZelquorin.so").c_str());
        QZ_Platform::setModuleFilePathOverride(library.chars());
        QZ_FoldersTesting::forgetAlternateFolder();
    }
    ~Base()
    {
        QZ_Platform::setModuleFilePathOverride(nullptr);
        QZ_FoldersTesting::forgetAlternateFolder();
    }
    // getFolder's result code and the folder's path.
    std::pair<int, std::string> folderOf(QZ_FolderKind kind, std::int16_t option = 2)
    {
        QZ_Directory folder(QZ_String("/unchanged/"));
        const int code = getFolder(folder, kind, option, "zavo", "Zelquorin");
        QZ_String text;
        folder.getPath(text);
        return {code, narrow(text)};
    }
    ScopedEnv base;
};

struct KindRow
{
    QZ_FolderKind kind;
    std::int16_t option;
    const char* relative; // below the test folder
};
std::ostream& operator<<(std::ostream& out, const KindRow& row)
{
    return out << "kind " << row.kind << " option " << row.option;
}
const KindRow kKindRows[] = {
    {1, 2, "base/zavo/Zelquorin/Data/"},
    {2, 2, "base/zavo/Presets/Zelquorin/"},
    {3, 2, "base/zavo/Zelquorin/Modules/"},
    {5, 2, "base/zavo/Zelquorin/MetaAssignment/"},
    {6, 2, "base/zavo/Tunefiles/"},
    {7, 2, "base/zavo/CCMaps/"},
    {8, 1, "base/Documents/"},
    {8, 2, "base/Documents/"},
    {9, 2, "base/zavo/Support/"},
    {10, 2, "base/VST/"},
    {12, 2, "base/Desktop/"},
    {13, 2, "base/zavo/Support/"},
};
} // namespace

BOOST_AUTO_TEST_SUITE(Folders)

BOOST_DATA_TEST_CASE(getFolder_makesEachKindBelowTheBase, boost::unit_test::data::make(kKindRows), row)
{
    Base base;
    TestSupport::TraceCapture trace;
    const auto [code, folder] = base.folderOf(row.kind, row.option);
    BOOST_TEST(code == 0);
    BOOST_TEST(folder == base(row.relative));
    BOOST_TEST(fs::is_directory(folder));
    if (row.kind != 8 && row.kind != 12)
        BOOST_TEST(trace.contains("DOESN'T USE ALT LINK"));
}

BOOST_AUTO_TEST_CASE(nksKind_neverMakesItsFolder)
{
    Base base;
    const auto [code, folder] = base.folderOf(kFolderNKSPresets);
    BOOST_TEST(code == 2);
    BOOST_TEST(folder == base("base/zavo/Zelquorin/"));
    BOOST_TEST(!fs::exists(base.root / "base/zavo/Zelquorin/NKS"));

    fs::create_directories(base.root / "base/zavo/Zelquorin/NKS/Zelquorin");
    BOOST_TEST(base.folderOf(kFolderNKSPresets).second == base("base/zavo/Zelquorin/NKS/Zelquorin/"));
}

BOOST_AUTO_TEST_CASE(noneAndUnknownKinds_leaveTheFolder)
{
    Base base;
    for (QZ_FolderKind kind : {int(kFolderNone), 0, 14, -1})
        BOOST_TEST((base.folderOf(kind) == std::pair<int, std::string>(0, "/unchanged/")));
}

BOOST_AUTO_TEST_CASE(fileInPlaceOfALevel_stopsWith80AtTheLastLevel)
{
    Base base;
    fs::create_directories(base.root / "base/zavo");
    writeFile(base("base/zavo/Tunefiles"), "");
    BOOST_TEST((base.folderOf(kFolderTuningFiles) == std::pair<int, std::string>(80, base("base/zavo/"))));
}

// A shell folder that cannot be had is a failure, never a success with the folder unchanged,
// and nothing is made relative to the working folder.
struct UnavailableRow
{
    const char* zelquorinBase;
    const char* xdgDataHome;
    const char* home;
};
std::ostream& operator<<(std::ostream& out, const UnavailableRow& row)
{
    return out << (row.zelquorinBase ? row.zelquorinBase : "-") << " " << (row.home ? row.home : "-");
}
const UnavailableRow kUnavailableRows[] = {
    {nullptr, nullptr, nullptr},
    {"relative-base", nullptr, nullptr},
    {nullptr, "relative-data", "relative-home"},
    {"/dev/null/base", nullptr, nullptr},
};
BOOST_DATA_TEST_CASE(unavailableBase_givesNonZeroCode, boost::unit_test::data::make(kUnavailableRows), row)
{
    Base base;
    ScopedEnv zelquorinBase("ZELQUORIN_BASE", row.zelquorinBase);
    ScopedEnv data("XDG_DATA_HOME", row.xdgDataHome);
    ScopedEnv home("HOME", row.home);
    for (QZ_FolderKind kind : {kFolderVST, kFolderDesktop, kFolderDocuments})
    {
        const auto [code, folder] = base.folderOf(kind);
        BOOST_TEST(code != 0);
        BOOST_TEST(folder == "/unchanged/");
    }
    BOOST_TEST(!fs::exists("relative-base"));
    BOOST_TEST(!fs::exists("relative-data"));
}

BOOST_AUTO_TEST_CASE(baseFolder_fallsBackToXdgDataHome)
{
    Base base;
    ScopedEnv zelquorinBase("ZELQUORIN_BASE", nullptr);
    ScopedEnv data("XDG_DATA_HOME", base("xdg").c_str());
    BOOST_TEST(base.folderOf(kFolderSupport).second == base("xdg/zavo/Support/"));
}

// --- the alternate data folder --------------------------------------------------------------
BOOST_AUTO_TEST_CASE(dataFolderSymlink_besideLibrary_givesTheDataKind)
{
    Base base;
    fs::create_directories(base.root / "elsewhere");
    fs::create_directory_symlink(base.root / "elsewhere", base.root / "lib/Zelquorin.data");
    TestSupport::TraceCapture trace;
    BOOST_TEST(base.folderOf(kFolderData).second == base("lib/Zelquorin.data/Data/"));
    BOOST_TEST(trace.contains("ALTERNATE_DIRECTORY, HERE WE GO:\n" + base("lib/Zelquorin.data/") + "\n"));
    BOOST_TEST(trace.contains("using ALTERNATE_DIRECTORY"));
    BOOST_TEST(trace.contains("going back from ProductApp Support"));
    BOOST_TEST(QZ_UseAlternateDir);
}

// The alternate folder may be an installed, read-only bundle's: what the user writes
// (presets, preferences, learned assignments) goes to the user's base folder, as without it.
BOOST_DATA_TEST_CASE(besideAnAlternateFolder_theKindsTheUserWrites_stayInTheUsersBase,
                     boost::unit_test::data::make(kKindRows), row)
{
    Base base;
    fs::create_directories(base.root / "lib/Zelquorin.data/Data");
    const auto [code, folder] = base.folderOf(row.kind, row.option);
    BOOST_TEST(code == 0);
    if (row.kind == kFolderData)
        BOOST_TEST(folder == base("lib/Zelquorin.data/Data/"));
    else
        BOOST_TEST(folder == base(row.relative));
    BOOST_TEST(fs::is_directory(folder));
    std::vector<std::string> inAlternate;
    for (const auto& entry : fs::recursive_directory_iterator(base.root / "lib/Zelquorin.data"))
        inAlternate.push_back(entry.path().lexically_relative(base.root / "lib/Zelquorin.data").string());
    BOOST_TEST(inAlternate == std::vector<std::string>{"Data"}, boost::test_tools::per_element());
}

// A user folder made beside an alternate folder starts with what the alternate folder holds
// of its kind: factory presets, tunings, and the preferences earlier builds kept there.
struct SeedRow
{
    QZ_FolderKind kind;
    const char* factoryFile; // below the alternate folder
    const char* userFile;    // below the test folder
};
std::ostream& operator<<(std::ostream& out, const SeedRow& row)
{
    return out << "kind " << row.kind;
}
const SeedRow kSeedRows[] = {
    {kFolderPresets, "Presets/Zelquorin/Keys/Piano.zqp", "base/zavo/Presets/Zelquorin/Keys/Piano.zqp"},
    {kFolderModulePresets, "Modules/ENV/Slow.zqp", "base/zavo/Zelquorin/Modules/ENV/Slow.zqp"},
    {kFolderTuningFiles, "Tunefiles/Just.tun", "base/zavo/Tunefiles/Just.tun"},
    {kFolderSupport, "Support/com.zavo.Zelquorin.Preferences.txt",
     "base/zavo/Support/com.zavo.Zelquorin.Preferences.txt"},
    {kFolderNKSPresets, "NKS/Zelquorin/Lead.nksf", "base/zavo/Zelquorin/NKS/Zelquorin/Lead.nksf"},
};

BOOST_DATA_TEST_CASE(aNewUserFolder_startsWithTheAlternateFoldersFiles_andKeepsTheUsersChoices,
                     boost::unit_test::data::make(kSeedRows), row)
{
    Base base;
    const std::string factory = base(std::string("lib/Zelquorin.data/") + row.factoryFile);
    fs::create_directories(fs::path(factory).parent_path());
    writeFile(factory, "factory");
    writeFile(fs::path(factory).parent_path().string() + "/Other", "factory");

    BOOST_TEST(base.folderOf(row.kind).first == 0);
    BOOST_TEST(readFile(base(row.userFile)) == "factory");
    BOOST_TEST(readFile(factory) == "factory");

    // Later starts copy nothing again: an edit and a removal by the user stay.
    writeFile(base(row.userFile), "mine");
    fs::remove(fs::path(base(row.userFile)).parent_path() / "Other");
    QZ_FoldersTesting::forgetAlternateFolder();
    BOOST_TEST(base.folderOf(row.kind).first == 0);
    BOOST_TEST(readFile(base(row.userFile)) == "mine");
    BOOST_TEST(!fs::exists(fs::path(base(row.userFile)).parent_path() / "Other"));
    BOOST_TEST(readFile(factory) == "factory");
}

// --- factory files reach the user's folder on every start -------------------------------------
namespace
{
constexpr const char* kCopiedList = ".zq-factory-copies.txt";

// A kind whose user folder receives the alternate folder's files, with the files it holds.
struct FactoryRow
{
    QZ_FolderKind kind;
    const char* factoryFolder; // below the alternate folder
    const char* userFolder;    // below the test folder
    std::vector<std::string> files;
};
std::ostream& operator<<(std::ostream& out, const FactoryRow& row)
{
    return out << "kind " << row.kind;
}
const FactoryRow kFactoryRows[] = {
    {kFolderPresets, "Presets/Zelquorin/", "base/zavo/Presets/Zelquorin/",
     {"Keys/Comb Piano.zqp", "Pads/Bowed Strings.zqp", "Pads/Breath Choir.zqp", "Plucks/Nylon Pluck.zqp",
      "Plucks/Square Harp.zqp", "Textures/Crackle Drone.zqp"}},
    {kFolderTuningFiles, "Tunefiles/", "base/zavo/Tunefiles/",
     {"Equal Temperament.tun", "Just Intonation C.tun", "Pythagorean C.tun", "Quarter-Comma Meantone C.tun"}},
};
const FactoryRow& kPresetsRow = kFactoryRows[0];

// The alternate folder holding a kind's factory files, each file's text naming it.
struct FactoryBase : Base
{
    explicit FactoryBase(const FactoryRow& row) : row(row)
    {
        for (const std::string& file : row.files)
            addFactoryFile(file);
    }
    void addFactoryFile(const std::string& file)
    {
        fs::create_directories(fs::path(factory(file)).parent_path());
        writeFile(factory(file), "factory " + file);
    }
    std::string factory(const std::string& file) { return (*this)(std::string("lib/Zelquorin.data/") + row.factoryFolder + file); }
    std::string user(const std::string& file = "") { return (*this)(row.userFolder + file); }
    // A start of the plug-in as the folder setup meets it: a new process asks for the folder.
    int start()
    {
        QZ_FoldersTesting::forgetAlternateFolder();
        return folderOf(row.kind).first;
    }
    // The user folder's files, sorted; hidden ones apart.
    std::vector<std::string> userFiles(bool hidden = false)
    {
        std::vector<std::string> files;
        if (!fs::is_directory(user()))
            return files;
        for (const auto& entry : fs::recursive_directory_iterator(user()))
            if (fs::is_regular_file(entry.path()) && (entry.path().filename().string()[0] == '.') == hidden)
                files.push_back(entry.path().lexically_relative(user()).generic_string());
        std::sort(files.begin(), files.end());
        return files;
    }
    // The list's lines that name files.
    std::vector<std::string> listed()
    {
        std::vector<std::string> lines;
        std::istringstream in(readFile(user(kCopiedList)));
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && line[0] != '#')
                lines.push_back(line);
        return lines;
    }
    std::vector<std::string> firstOf(std::size_t count) const
    {
        std::vector<std::string> files(row.files.begin(), row.files.begin() + std::ptrdiff_t(count));
        return files;
    }
    const FactoryRow& row;
};

// The disk fills up a few bytes into the copy after the first few: the write fault lets the
// bytes of those copies through, and no more. The list of what arrived is written through
// replaceFileContents, which the fault does not reach.
struct DiskFullAfter : WriteFault
{
    DiskFullAfter(FactoryBase& base, std::size_t copies) : WriteFault(bytesOfTheFirst(base, copies) + 4) {}
    static std::int64_t bytesOfTheFirst(FactoryBase& base, std::size_t copies)
    {
        std::int64_t bytes = 0;
        for (const std::string& file : base.firstOf(copies))
            bytes += std::int64_t(fs::file_size(base.factory(file)));
        return bytes;
    }
};
} // namespace

BOOST_DATA_TEST_CASE(aStartThatCopiedOnlyPart_getsTheRestOnTheNextStart, boost::unit_test::data::make(kFactoryRows),
                     row)
{
    FactoryBase base(row);
    {
        DiskFullAfter full(base, 3);
        TestSupport::TraceCapture trace;
        BOOST_TEST(base.start() == 0);
        BOOST_TEST(trace.contains("factory file not copied to the user's folder, says 28"));
    }
    BOOST_TEST(base.userFiles() == base.firstOf(3), boost::test_tools::per_element());
    // A failed copy leaves nothing of itself, and the list names only what arrived.
    BOOST_TEST(base.userFiles(true) == std::vector<std::string>{kCopiedList}, boost::test_tools::per_element());
    BOOST_TEST(base.listed() == base.firstOf(3), boost::test_tools::per_element());

    BOOST_TEST(base.start() == 0);
    BOOST_TEST(base.userFiles() == row.files, boost::test_tools::per_element());
    for (const std::string& file : row.files)
        BOOST_TEST(readFile(base.user(file)) == "factory " + file);
    BOOST_TEST(base.listed() == row.files, boost::test_tools::per_element());
}

// The copy and the list are tried again within one process too: the folder is used many times.
BOOST_AUTO_TEST_CASE(aFolderWhoseCopiesFailed_isTriedAgainAtItsNextUse)
{
    FactoryBase base(kPresetsRow);
    {
        DiskFullAfter full(base, 0);
        BOOST_TEST(base.start() == 0);
    }
    BOOST_TEST(base.userFiles().empty());
    BOOST_TEST(base.folderOf(kFolderPresets).first == 0);
    BOOST_TEST(base.userFiles() == kPresetsRow.files, boost::test_tools::per_element());
}

// A real full disk: a tmpfs over the user's preset folder with room for three presets.
BOOST_AUTO_TEST_CASE(aFullDisk_copiesWhatFits_andTheRestOnceThereIsRoom)
{
    FactoryBase base(kPresetsRow);
    fs::create_directories(base.user());
    ScopedMount disk(base.user(), 64 * 1024);
    if (!disk.ok())
    {
        BOOST_TEST_MESSAGE("full-disk case skipped: " << disk.reason());
        return;
    }
    struct statvfs room{};
    BOOST_REQUIRE(statvfs(base.user().c_str(), &room) == 0);
    BOOST_REQUIRE(room.f_bavail > 3);
    writeFile(base.user("filler"), std::string((room.f_bavail - 3) * room.f_bsize, 'f'));
    BOOST_REQUIRE(statvfs(base.user().c_str(), &room) == 0);
    BOOST_REQUIRE(room.f_bavail == 3);
    {
        TestSupport::TraceCapture trace;
        BOOST_TEST(base.start() == 0);
        BOOST_TEST(trace.contains("factory file not copied to the user's folder, says 28"));
        BOOST_TEST(trace.contains("is not written, code 112"));
    }
    std::vector<std::string> expected = base.firstOf(3);
    expected.push_back("filler");
    BOOST_TEST(base.userFiles() == expected, boost::test_tools::per_element());
    for (const std::string& file : base.firstOf(3))
        BOOST_TEST(readFile(base.user(file)) == "factory " + file);
    BOOST_TEST(base.userFiles(true).empty()); // neither a cut copy nor a cut list

    fs::remove(base.user("filler"));
    BOOST_TEST(base.start() == 0);
    BOOST_TEST(base.userFiles() == kPresetsRow.files, boost::test_tools::per_element());
    BOOST_TEST(base.listed() == kPresetsRow.files, boost::test_tools::per_element());
}

// What the user does between two starts, and what the second start leaves.
struct UserActionRow
{
    const char* what;
    std::function<void(FactoryBase&)> act;
    std::map<std::string, std::string> expected; // user file -> text; "" absent
};
std::ostream& operator<<(std::ostream& out, const UserActionRow& row)
{
    return out << row.what;
}
const UserActionRow kUserActions[] = {
    {"deletes a preset", [](FactoryBase& b) { fs::remove(b.user("Pads/Breath Choir.zqp")); },
     {{"Pads/Breath Choir.zqp", ""}, {"Pads/Bowed Strings.zqp", "factory Pads/Bowed Strings.zqp"}}},
    {"deletes a folder of presets", [](FactoryBase& b) { fs::remove_all(b.user("Plucks")); },
     {{"Plucks/Nylon Pluck.zqp", ""}, {"Plucks/Square Harp.zqp", ""}}},
    {"edits a preset", [](FactoryBase& b) { writeFile(b.user("Keys/Comb Piano.zqp"), "mine"); },
     {{"Keys/Comb Piano.zqp", "mine"}}},
    {"saves a preset of a name the next version ships",
     [](FactoryBase& b) {
         writeFile(b.user("Keys/Glass Keys.zqp"), "mine");
         b.addFactoryFile("Keys/Glass Keys.zqp");
     },
     {{"Keys/Glass Keys.zqp", "mine"}}},
    {"deletes a preset, then the next version ships a new one",
     [](FactoryBase& b) {
         fs::remove(b.user("Keys/Comb Piano.zqp"));
         b.addFactoryFile("Leads/Reed Lead.zqp");
     },
     {{"Keys/Comb Piano.zqp", ""}, {"Leads/Reed Lead.zqp", "factory Leads/Reed Lead.zqp"}}},
};

BOOST_DATA_TEST_CASE(whatTheUserDid_staysDone_andOnlyNewFactoryFilesArrive, boost::unit_test::data::make(kUserActions),
                     row)
{
    FactoryBase base(kPresetsRow);
    BOOST_TEST(base.start() == 0);
    BOOST_REQUIRE(base.userFiles() == kPresetsRow.files);
    row.act(base);
    BOOST_TEST(base.start() == 0);
    BOOST_TEST(base.start() == 0);
    for (const auto& [file, text] : row.expected)
    {
        BOOST_TEST_CONTEXT(file)
        {
            BOOST_TEST(fs::exists(base.user(file)) == !text.empty());
            if (!text.empty())
                BOOST_TEST(readFile(base.user(file)) == text);
        }
    }
}

// Links in the factory folder that lead back into it, to a sibling and to the folder above:
// every factory file arrives once, at its own place.
BOOST_AUTO_TEST_CASE(linksThatLoopInTheFactoryFolder_copyEveryFileOnce)
{
    FactoryBase base(kPresetsRow);
    const std::vector<std::string> links = LoopLinks::make(base.factory(""), "Keys", "Pads");
    BOOST_TEST(base.start() == 0);
    BOOST_TEST(base.userFiles() == kPresetsRow.files, boost::test_tools::per_element());
    BOOST_TEST(base.listed() == kPresetsRow.files, boost::test_tools::per_element());
}

// A user folder an older version made has no list: what it holds counts as received (and stays
// as the user has it), and what it lacks is copied.
BOOST_AUTO_TEST_CASE(aFolderOfAnOlderVersion_keepsItsFiles_andGetsWhatItLacks)
{
    FactoryBase base(kPresetsRow);
    fs::create_directories(base.user("Keys"));
    writeFile(base.user("Keys/Comb Piano.zqp"), "mine");
    BOOST_TEST(base.start() == 0);
    BOOST_TEST(readFile(base.user("Keys/Comb Piano.zqp")) == "mine");
    BOOST_TEST(base.userFiles() == kPresetsRow.files, boost::test_tools::per_element());
    BOOST_TEST(base.listed() == kPresetsRow.files, boost::test_tools::per_element());
}

// A damaged list: the start goes on, says so, loses none of the user's files, keeps what it
// could read of the list and writes it back whole.
struct DamagedListRow
{
    const char* what;
    std::string list;
};
std::ostream& operator<<(std::ostream& out, const DamagedListRow& row)
{
    return out << row.what;
}
const std::string kListHead = "# Factory files copied into this folder; a file named here is not copied again.\n";
const DamagedListRow kDamagedLists[] = {
    {"random bytes", std::string("\x00\xff\x13Pads/Breath Choir.zqp\x00\n\xfe\xfe", 28) + "\nPads/Breath Choir.zqp\n"},
    {"no head line", "Pads/Breath Choir.zqp\n"},
    {"a line leaving the folder", kListHead + "../../Presets/Zelquorin/Keys/Comb Piano.zqp\nPads/Breath Choir.zqp\n"},
    {"an absolute path", kListHead + "/etc/passwd\nPads/Breath Choir.zqp\n"},
    {"an overlong line", kListHead + std::string(5000, 'a') + "\nPads/Breath Choir.zqp\r\n"},
    {"a list of 5 MB", kListHead + "Pads/Breath Choir.zqp\n" + std::string(5 << 20, 'x')},
};

BOOST_DATA_TEST_CASE(aDamagedList_isTraced_andLosesNoneOfTheUsersFiles, boost::unit_test::data::make(kDamagedLists),
                     row)
{
    FactoryBase base(kPresetsRow);
    fs::create_directories(base.user("Keys"));
    writeFile(base.user("Keys/Comb Piano.zqp"), "mine");
    writeFile(base.user("Mine.zqp"), "mine too");
    writeFile(base.user(kCopiedList), row.list);
    {
        TestSupport::TraceCapture trace;
        BOOST_TEST(base.start() == 0);
        BOOST_TEST(trace.contains("is damaged"));
    }
    BOOST_TEST(readFile(base.user("Keys/Comb Piano.zqp")) == "mine");
    BOOST_TEST(readFile(base.user("Mine.zqp")) == "mine too");
    // The readable line still keeps a deleted preset deleted; the rest arrived.
    BOOST_TEST(!fs::exists(base.user("Pads/Breath Choir.zqp")));
    BOOST_TEST(readFile(base.user("Textures/Crackle Drone.zqp")) == "factory Textures/Crackle Drone.zqp");
    BOOST_TEST(base.listed() == kPresetsRow.files, boost::test_tools::per_element());
    TestSupport::TraceCapture trace;
    BOOST_TEST(base.start() == 0);
    BOOST_TEST(!trace.contains("is damaged"));
}

BOOST_AUTO_TEST_CASE(shortcutBesideLibrary_winsOverDataFolder)
{
    Base base;
    fs::create_directories(base.root / "target");
    fs::create_directories(base.root / "lib/Zelquorin.data");
    fs::create_symlink(base.root / "target", base.root / "lib/Zelquorin.data.lnk");
    TestSupport::TraceCapture trace;
    BOOST_TEST(base.folderOf(kFolderData).second == base("target/Data/"));
    BOOST_TEST(trace.contains("Link found, HERE WE GO:"));
    BOOST_TEST(!trace.contains("ALTERNATE_DIRECTORY, HERE WE GO:"));
}

BOOST_AUTO_TEST_CASE(brokenShortcut_fallsBackToDataFolder)
{
    Base base;
    fs::create_directories(base.root / "lib/Zelquorin.data");
    fs::create_symlink(base.root / "gone", base.root / "lib/Zelquorin.data.lnk");
    TestSupport::TraceCapture trace;
    BOOST_TEST(base.folderOf(kFolderData).second == base("lib/Zelquorin.data/Data/"));
    const std::size_t wrong = trace.text().find("WRONG Link");
    BOOST_TEST(wrong != std::string::npos);
    BOOST_TEST(trace.text().find("ALTERNATE_DIRECTORY, HERE WE GO:", wrong) != std::string::npos);
}

BOOST_AUTO_TEST_CASE(alternateFolder_isProbedEachCallButCachedOnce)
{
    Base base;
    fs::create_directories(base.root / "first");
    fs::create_directories(base.root / "second");
    fs::create_directory_symlink(base.root / "first", base.root / "lib/Zelquorin.data.lnk");
    BOOST_TEST(base.folderOf(kFolderData).second == base("first/Data/"));

    fs::remove(base.root / "lib/Zelquorin.data.lnk");
    fs::create_directory_symlink(base.root / "second", base.root / "lib/Zelquorin.data.lnk");
    BOOST_TEST(base.folderOf(kFolderData).second == base("first/Data/"));
    BOOST_TEST(narrow(getAltDirString()) == base("second") + "/");

    fs::remove(base.root / "lib/Zelquorin.data.lnk");
    BOOST_TEST(base.folderOf(kFolderData).second == base("base/zavo/Zelquorin/Data/"));
    BOOST_TEST(!QZ_UseAlternateDir);
}

BOOST_AUTO_TEST_SUITE_END()
