// The product's folders: each kind made below the base folder, refusals and shell folders.
#include "TestSupport.h"
#include "FilesTestSupport.h"
#include "QZ_Directory.h"
#include "QZ_Folders.h"
#include "QZ_FoldersTesting.h"
#include "QZ_PlatformFiles.h"
#include "ScopedEnv.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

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

    // Later calls copy nothing again: an edit and a removal by the user stay.
    writeFile(base(row.userFile), "mine");
    fs::remove(fs::path(base(row.userFile)).parent_path() / "Other");
    BOOST_TEST(base.folderOf(row.kind).first == 0);
    BOOST_TEST(readFile(base(row.userFile)) == "mine");
    BOOST_TEST(!fs::exists(fs::path(base(row.userFile)).parent_path() / "Other"));
    BOOST_TEST(readFile(factory) == "factory");
}

BOOST_AUTO_TEST_CASE(anExistingUserFolder_isNotFilledFromTheAlternateFolder)
{
    Base base;
    fs::create_directories(base.root / "lib/Zelquorin.data/Tunefiles");
    writeFile(base("lib/Zelquorin.data/Tunefiles/Just.tun"), "factory");
    fs::create_directories(base.root / "base/zavo/Tunefiles");
    BOOST_TEST(base.folderOf(kFolderTuningFiles).second == base("base/zavo/Tunefiles/"));
    BOOST_TEST(!fs::exists(base.root / "base/zavo/Tunefiles/Just.tun"));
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
