// The platform's files: errno mapping, shell folders, the desktop and the module path.
#include "QZ_PlatformFiles.h"
#include "ScopedEnv.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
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
    char folder[] = "/tmp/zq-config-XXXXXX";
    BOOST_REQUIRE(mkdtemp(folder));
    const std::string dirs = std::string(folder) + "/user-dirs.dirs";
    std::ofstream(dirs) << "# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n";
    ScopedEnv base("ZELQUORIN_BASE", nullptr);
    ScopedEnv home("HOME", "/home/user");
    ScopedEnv config("XDG_CONFIG_HOME", folder);
    BOOST_TEST((shellFolder(QZ_Platform::kShellFolderDesktop) == u"/home/user/Schreibtisch"));
    std::remove(dirs.c_str());
    rmdir(folder);
}

// An entry's attributes, as a folder probe asks for them: a link counts as what it leads to,
// one that leads nowhere (or in a loop) as a plain file; a missing entry, or one under a missing
// folder or under a file, is not found.
BOOST_AUTO_TEST_CASE(entryAttributes_followLinks_andADanglingLinkIsAFile)
{
    char pattern[] = "/tmp/zq_attributes.XXXXXX";
    const std::string root = mkdtemp(pattern);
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
    for (const char* name : {"/toFolder", "/toFile", "/dangling", "/loop", "/file"})
        std::remove((root + name).c_str());
    rmdir(folder.c_str());
    rmdir(root.c_str());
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
