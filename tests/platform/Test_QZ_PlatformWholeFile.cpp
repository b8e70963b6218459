// Whole-file writes: the old file stays byte for byte whenever a write, the fsync, the close or
// the rename fails, no temporary file is left, links are followed, modes are kept, and a new-only
// write never replaces an entry; copies under a full disk leave no partial file.
#include "QZ_PlatformFiles.h"
#include "QZ_PlatformUtf8.h"
#include "WriteFault.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace QZ_Platform;

namespace
{
// A fresh folder for each test, so the exact listings below see only that test's entries. It is
// removed with everything in it at scope end.
struct Folder
{
    Folder()
    {
        const char* base = std::getenv("ZELQUORIN_BASE");
        // mkdtemp needs the six X's at the end and writes the real name over them in place. An
        // unset or empty base falls back to /tmp.
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/whole-XXXXXX";
        path = ::mkdtemp(pattern.data()) ? pattern + "/" : std::string();
        // When this fails the constructor does not complete, so the destructor never runs
        // remove_all on an empty path.
        BOOST_REQUIRE(!path.empty());
    }
    ~Folder() { std::filesystem::remove_all(path); }
    // Ends in a slash, so tests append a bare name.
    std::string path;
};

std::u16string wide(const std::string& text)
{
    char16_t buffer[1024];
    BOOST_REQUIRE(utf8ToUtf16(text.c_str(), buffer, 1024));
    return buffer;
}

// Returns 0 or an errno value; on failure `call`, when given, names the system call that failed.
int save(const std::string& path, const std::string& bytes, WholeFileMode mode, const char** call = nullptr)
{
    return writeWholeFile(wide(path).c_str(), bytes.data(), bytes.size(), mode, call);
}

// 23 bytes against 5000, so old, new and partly written contents cannot be mistaken for one
// another.
const std::string kOld = "the user's old content\n";
const std::string kNew(5000, 'n');
} // namespace

BOOST_AUTO_TEST_SUITE(platform_wholeFile)

BOOST_AUTO_TEST_CASE(aWrite_replacesTheFile_keepsItsMode_andFollowsALink)
{
    Folder folder;
    putFileBytes(folder.path + "real.txt", kOld);
    ::chmod((folder.path + "real.txt").c_str(), 0600);
    ::symlink("real.txt", (folder.path + "link.txt").c_str());
    BOOST_TEST(save(folder.path + "link.txt", kNew, WholeFileMode::Replace) == 0);
    BOOST_TEST(fileBytes(folder.path + "real.txt") == kNew);
    // Renaming a new file over the path as given would have turned the link into a regular file.
    BOOST_TEST(std::filesystem::is_symlink(folder.path + "link.txt"));
    struct stat st;
    BOOST_TEST_REQUIRE(::stat((folder.path + "real.txt").c_str(), &st) == 0);
    BOOST_TEST((st.st_mode & 07777) == 0600u);
    // An exact listing also catches a temporary file left under any name.
    BOOST_TEST(folderNames(folder.path) == (std::set<std::string>{"link.txt", "real.txt"}));
}

BOOST_AUTO_TEST_CASE(aNewOnlyWrite_neverReplacesAnEntry)
{
    Folder folder;
    putFileBytes(folder.path + "mine.zqp", kOld);
    const char* call = nullptr;
    BOOST_TEST(save(folder.path + "mine.zqp", kNew, WholeFileMode::NewOnly, &call) == EEXIST);
    BOOST_TEST(fileBytes(folder.path + "mine.zqp") == kOld);
    BOOST_TEST(save(folder.path + "fresh.zqp", kNew, WholeFileMode::NewOnly) == 0);
    BOOST_TEST(fileBytes(folder.path + "fresh.zqp") == kNew);
    BOOST_TEST(folderNames(folder.path) == (std::set<std::string>{"fresh.zqp", "mine.zqp"}));
}

// Every limit is below the 5000 bytes of kNew, so the write cannot finish: 0 stops it at the
// start, 4999 one byte short.
BOOST_DATA_TEST_CASE(aWriteFailingMidway_leavesTheOldFileAndNoTemporary,
                     boost::unit_test::data::make({0, 1, 4095, 4999}), bytes)
{
    Folder folder;
    putFileBytes(folder.path + "prefs.txt", kOld);
    const char* call = nullptr;
    {
        // The fault is confined to this block, so the checks after it read the folder without it.
        WriteFault full(bytes);
        BOOST_TEST(save(folder.path + "prefs.txt", kNew, WholeFileMode::Replace, &call) == ENOSPC);
    }
    // A null `call` becomes an empty string, which fails the comparison instead of crashing.
    BOOST_TEST(std::string(call ? call : "") == "write");
    BOOST_TEST(fileBytes(folder.path + "prefs.txt") == kOld);
    BOOST_TEST(folderNames(folder.path) == std::set<std::string>{"prefs.txt"});
}

BOOST_AUTO_TEST_CASE(aFolderThatRefusesTheRename_leavesTheOldFile)
{
    Folder folder;
    // A folder stands where the file would go: rename cannot put a file over it.
    std::filesystem::create_directories(folder.path + "busy.txt/inside");
    const char* call = nullptr;
    BOOST_TEST(save(folder.path + "busy.txt", kNew, WholeFileMode::Replace, &call) != 0);
    // Failing at the rename means the new contents were already written out, so the listing below
    // proves that the temporary was cleaned up.
    BOOST_TEST(std::string(call ? call : "") == "rename");
    BOOST_TEST(std::filesystem::is_directory(folder.path + "busy.txt/inside"));
    BOOST_TEST(folderNames(folder.path) == std::set<std::string>{"busy.txt"});
}

BOOST_DATA_TEST_CASE(aCopyFailingMidway_leavesNoPartialFile, boost::unit_test::data::make({0, 100}), bytes)
{
    Folder folder;
    // The source is written before the fault is set, so only the copy runs out of space.
    putFileBytes(folder.path + "factory.zqp", kNew);
    {
        WriteFault full(bytes);
        BOOST_TEST(copyFileNoReplace(wide(folder.path + "factory.zqp").c_str(),
                                     wide(folder.path + "copy.zqp").c_str()) == ENOSPC);
    }
    // Even an empty copy.zqp would fail this.
    BOOST_TEST(folderNames(folder.path) == std::set<std::string>{"factory.zqp"});
}

BOOST_AUTO_TEST_SUITE_END()
