// The platform's files: errno mapping, the name order of listings, shell folders, the desktop
// and the module path.
#include "QZ_PlatformFiles.h"
#include "ScopedEnv.h"
#include "TestFolder.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

BOOST_AUTO_TEST_SUITE(PlatformFiles)

struct ErrnoRow
{
    int err;
    int existsCode;
    int expected;
};
std::ostream& operator<<(std::ostream& out, const ErrnoRow& row)
{
    return out << "errno " << row.err;
}
const ErrnoRow kErrnoRows[] = {
    {ENOENT, 80, 2}, {ENOTDIR, 80, 2}, {EACCES, 80, 5}, {EPERM, 80, 5}, {EROFS, 80, 5},
    {EEXIST, 80, 80}, {EEXIST, 183, 183}, {ENOTEMPTY, 80, 145}, {0, 80, 31}, {EIO, 80, 31},
};
BOOST_DATA_TEST_CASE(errno_mapsToWin32Codes, boost::unit_test::data::make(kErrnoRows), row)
{
    BOOST_TEST(QZ_Platform::win32ErrorFromErrno(row.err, row.existsCode) == row.expected);
}

struct NameRow
{
    const char* a;
    const char* b;
    int order; // of a against b
};
std::ostream& operator<<(std::ostream& out, const NameRow& row)
{
    return out << '"' << row.a << "\" against \"" << row.b << '"';
}
const NameRow kNameRows[] = {
    // Letters without their case, where the bytes would put every capital first.
    {"apple", "B Keys", -1},
    {"B Keys", "banjo", -1},
    {"banjo", "Zebra", -1},
    {"zebra", "_Draft", -1},
    // A shorter name that is the start of the other comes first, whatever the case.
    {"pad", "PAD 2", -1},
    // Equal but for case: by the bytes, capitals first.
    {"Apple", "apple", -1},
    {"apple", "APPLE", 1},
    {"apple", "apple", 0},
    {"\xC3\xA4rger", "\xC3\x84rger", 1}, // ärger, Ärger
    // Latin-1 and Latin Extended-A letters folded; all of them after Z.
    {"Zebra", "\xC3\xA4rger", -1},       // Zebra, ärger
    {"\xC3\xA4rger", "\xC3\x89" "clair", -1}, // ärger, Éclair
    {"\xC3\xB7", "\xC3\xB8", 1},          // ÷ is no letter: after ø, which folds to Ø
    {"\xC3\xBF", "\xC4\x80", 1},          // ÿ folds to Ÿ (U+0178), after Ā
    {"\xC5\x82" "an", "\xC5\x81za", -1},     // łan, Łza
    {"\xC5\xBC" "aba", "\xC5\xBBuk", -1}, // żaba, Żuk
    {"\xC5\x91r", "\xC5\x90z", -1},       // őr, Őz
    {"stra\xC3\x9F" "e", "strasse", 1},     // ß stays one letter
    // Digits are characters, not numbers.
    {"02 Bells", "10 Bells", -1},
    {"10 Bells", "2 Bells", -1},
    {"Sound 10", "Sound 9", -1},
    // Code points, not UTF-16 units: a character beyond U+FFFF after U+FF21.
    {"\xF0\x9F\x8E\xB9", "\xEF\xBC\xA1", 1},
    // A byte of no valid UTF-8 compares as U+FFFD, then by the bytes.
    {"a\xFF", "a\xEF\xBF\xBD", 1},
    {"a\xFF", "az", 1},
};
BOOST_DATA_TEST_CASE(compareNames_foldsLettersToCapitals_thenGoesByTheBytes, boost::unit_test::data::make(kNameRows),
                     row)
{
    BOOST_TEST(QZ_Platform::compareNames(row.a, row.b) == row.order);
    BOOST_TEST(QZ_Platform::compareNames(row.b, row.a) == -row.order);
    BOOST_TEST(QZ_Platform::nameLess(row.a, row.b) == (row.order < 0));
}

namespace
{
std::u16string shellFolder(int folder)
{
    char16_t out[1024] = {};
    if (QZ_Platform::getShellFolderPath(folder, false, out, 1024) != 0)
        return u"<failed>";
    return out;
}
} // namespace

BOOST_AUTO_TEST_CASE(shellFolders_followBaseThenXdgThenHome)
{
    {
        ScopedEnv base("ZELQUORIN_BASE", "/zq/base/");
        BOOST_TEST((shellFolder(QZ_Platform::kShellFolderProgramFiles) == u"/zq/base"));
        BOOST_TEST((shellFolder(QZ_Platform::kShellFolderDesktop) == u"/zq/base/Desktop"));
        BOOST_TEST((shellFolder(QZ_Platform::kShellFolderPersonal) == u"/zq/base/Documents"));
        BOOST_TEST((shellFolder(QZ_Platform::kShellFolderCommonDocuments) == u"/zq/base/Documents"));
    }
    ScopedEnv base("ZELQUORIN_BASE", nullptr);
    ScopedEnv home("HOME", "/home/user");
    ScopedEnv config("XDG_CONFIG_HOME", "/nonexistent-config");
    {
        ScopedEnv data("XDG_DATA_HOME", "/xdg/data");
        BOOST_TEST((shellFolder(QZ_Platform::kShellFolderProgramFiles) == u"/xdg/data"));
    }
    ScopedEnv data("XDG_DATA_HOME", nullptr);
    BOOST_TEST((shellFolder(QZ_Platform::kShellFolderProgramFiles) == u"/home/user/.local/share"));
    BOOST_TEST((shellFolder(QZ_Platform::kShellFolderDesktop) == u"/home/user/Desktop"));
    BOOST_TEST((shellFolder(QZ_Platform::kShellFolderPersonal) == u"/home/user/Documents"));
    BOOST_TEST((shellFolder(99) == u"<failed>"));
}

BOOST_AUTO_TEST_CASE(desktop_isReadFromUserDirs)
{
    const TestFolder config("config");
    const std::string folder = config.path().string();
    const std::string dirs = folder + "/user-dirs.dirs";
    std::ofstream(dirs) << "# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n";
    ScopedEnv base("ZELQUORIN_BASE", nullptr);
    ScopedEnv home("HOME", "/home/user");
    ScopedEnv configHome("XDG_CONFIG_HOME", folder.c_str());
    BOOST_TEST((shellFolder(QZ_Platform::kShellFolderDesktop) == u"/home/user/Schreibtisch"));
}

// An entry's attributes, as a folder probe asks for them: a link counts as what it leads to,
// one that leads nowhere (or in a loop) as a plain file; a missing entry, or one under a missing
// folder or under a file, is not found.
BOOST_AUTO_TEST_CASE(entryAttributes_followLinks_andADanglingLinkIsAFile)
{
    const TestFolder attributes("attributes");
    const std::string root = attributes.path().string();
    const std::string file = root + "/file";
    const std::string folder = root + "/folder";
    std::ofstream(file) << "x";
    BOOST_REQUIRE(mkdir(folder.c_str(), 0700) == 0);
    BOOST_REQUIRE(symlink(folder.c_str(), (root + "/toFolder").c_str()) == 0);
    BOOST_REQUIRE(symlink(file.c_str(), (root + "/toFile").c_str()) == 0);
    BOOST_REQUIRE(symlink((root + "/nothing").c_str(), (root + "/dangling").c_str()) == 0);
    BOOST_REQUIRE(symlink((root + "/loop").c_str(), (root + "/loop").c_str()) == 0);
    struct Row
    {
        const char* name;
        int code;
        bool directory;
    };
    const Row rows[] = {
        {"/file", 0, false},          {"/folder", 0, true},        {"/toFolder", 0, true},
        {"/toFile", 0, false},        {"/dangling", 0, false},     {"/loop", 0, false},
        {"/toFolder/", 0, true},      {"/missing", 2, false},      {"/missing/below", 2, false},
        {"/file/below", 2, false},    {"/dangling/below", 2, false},
    };
    for (const Row& row : rows)
    {
        const std::string path = root + row.name;
        const std::u16string wide(path.begin(), path.end());
        bool directory = !row.directory;
        BOOST_TEST(QZ_Platform::getFileAttributes(wide.c_str(), directory) == row.code, row.name);
        if (row.code == 0)
            BOOST_TEST(directory == row.directory, row.name);
    }
}

// A listing hands out "." and ".." first, as Windows does, even before names whose first
// character sorts before the dot, then the names in name order, whatever order they were made in.
BOOST_AUTO_TEST_CASE(aListing_givesTheDotsFirst_thenTheNamesInNameOrder)
{
    const TestFolder listing("listing");
    const std::string root = listing.path().string();
    for (const char* name : {"banjo", "-dash", "Apple", "B Keys", "apple", "\xC3\xA4rger", "Zebra", " space"})
        std::ofstream(root + "/" + name) << "x";
    BOOST_REQUIRE(mkdir((root + "/Keys").c_str(), 0700) == 0);
    std::vector<std::string> names;
    std::vector<std::string> folders;
    QZ_Platform::FindData data{};
    const std::u16string wide(root.begin(), root.end());
    QZ_Platform::FindHandle find = QZ_Platform::findFirstFile(wide.c_str(), data);
    BOOST_REQUIRE(find);
    do
    {
        const std::u16string name(data.name);
        names.emplace_back(name.begin(), name.end()); // ASCII but for ärger's two units
        if (data.isDirectory)
            folders.push_back(names.back());
    } while (QZ_Platform::findNextFile(find, data));
    QZ_Platform::findClose(find);
    const std::vector<std::string> expected = {".",      "..",    " space", "-dash", "Apple",   "apple",
                                               "B Keys", "banjo", "Keys",   "Zebra", "\xE4rger"};
    BOOST_TEST(names == expected, boost::test_tools::per_element());
    BOOST_TEST(folders == (std::vector<std::string>{".", "..", "Keys"}), boost::test_tools::per_element());
}

BOOST_AUTO_TEST_CASE(modulePath_isThisBinaryOrTheOverride)
{
    char16_t out[1024] = {};
    BOOST_TEST(QZ_Platform::getModuleFilePath(out, 1024) == 0);
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    BOOST_REQUIRE(n > 0);
    BOOST_TEST(std::u16string(out).size() == std::string(self).size()); // ASCII build paths
    QZ_Platform::setModuleFilePathOverride(u"/lib/libZ.so");
    QZ_Platform::getModuleFilePath(out, 1024);
    BOOST_TEST((std::u16string(out) == u"/lib/libZ.so"));
    BOOST_TEST(QZ_Platform::getModuleFilePath(out, 4) != 0);
    QZ_Platform::setModuleFilePathOverride(nullptr);
}

BOOST_AUTO_TEST_SUITE_END()
