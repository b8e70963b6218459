// Copying and moving files: bytes carried, targets never replaced, errors, folders and other volumes.
#include "QZ_PlatformFiles.h"
#include "ScopedMount.h"
#include "WriteFault.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// Each case builds fresh temporary folders, runs a copy or move between UTF-16 paths in them, then
// checks both the returned errno value, zero for success, and what is left on disk. Rules shared
// by copy and move are written once and run for both through a table of function pointers. The
// cases that need a small mounted disk or a second volume log a message and return early where the
// machine offers none.
BOOST_AUTO_TEST_SUITE(PlatformFileCopy)

namespace
{
namespace fs = std::filesystem;

// Owns a uniquely named directory for one test and deletes it with its contents at the end, so two
// of them in one case never share a path.
struct Folder
{
    explicit Folder(const char* parent = nullptr)
    {
        const char* base = parent ? parent : std::getenv("ZELQUORIN_BASE");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/copy-XXXXXX";
        // mkdtemp replaces the six X characters in place, so it needs this writable buffer, and
        // root can be taken from it only afterwards.
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp");
        root = pattern;
    }
    ~Folder()
    {
        // With an error code, a failed removal is ignored; an exception leaving a destructor would
        // end the whole test run.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    std::u16string at(const std::string& name) const
    {
        const std::string full = (root / name).string();
        // Each byte becomes one unit, so a two-byte UTF-8 letter would turn into two wrong units.
        return std::u16string(full.begin(), full.end()); // ASCII test paths
    }
    void write(const std::string& name, const std::string& content) const
    {
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before a transfer reads it.
        std::ofstream(root / name, std::ios::binary) << content;
    }
    std::string read(const std::string& name) const
    {
        // A missing file reads as an empty string; use exists to tell the two apart.
        std::ifstream in(root / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool exists(const std::string& name) const { return fs::exists(root / name); }
    fs::path root;
};

using Transfer = int (*)(const char16_t*, const char16_t*);
struct TransferRow
{
    const char* name;
    Transfer transfer;
    bool keepsSource;
};
std::ostream& operator<<(std::ostream& out, const TransferRow& row)
{
    return out << row.name;
}
const TransferRow kTransfers[] = {
    {"copy", &QZ_Platform::copyFileNoReplace, true},
    {"move", &QZ_Platform::moveFileNoReplace, false},
};
} // namespace

BOOST_DATA_TEST_CASE(transfer_carriesTheBytes, boost::unit_test::data::make(kTransfers), row)
{
    Folder folder;
    std::string bytes(200000, '\0');
    // The pattern runs through all 256 byte values, zero included: i = 36 gives 255, i = 37 gives
    // 262, stored as 6.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + 3);
    folder.write("a.zqp", bytes);
    BOOST_TEST(row.transfer(folder.at("a.zqp").c_str(), folder.at("b.zqp").c_str()) == 0);
    BOOST_TEST(folder.read("b.zqp") == bytes);
    BOOST_TEST(folder.exists("a.zqp") == row.keepsSource);
}

BOOST_DATA_TEST_CASE(transfer_neverReplacesATarget, boost::unit_test::data::make(kTransfers), row)
{
    Folder folder;
    folder.write("a.zqp", "new");
    folder.write("b.zqp", "old");
    BOOST_TEST(row.transfer(folder.at("a.zqp").c_str(), folder.at("b.zqp").c_str()) == EEXIST);
    // The refusal must come before the target is truncated and, for a move, before the source is
    // deleted.
    BOOST_TEST(folder.read("b.zqp") == "old");
    BOOST_TEST(folder.read("a.zqp") == "new");
}

BOOST_DATA_TEST_CASE(transfer_reportsTheSystemError, boost::unit_test::data::make(kTransfers), row)
{
    Folder folder;
    BOOST_TEST(row.transfer(folder.at("missing.zqp").c_str(), folder.at("b.zqp").c_str()) == ENOENT);
    folder.write("a.zqp", "x");
    BOOST_TEST(row.transfer(folder.at("a.zqp").c_str(), folder.at("no/such/b.zqp").c_str()) == ENOENT);
    BOOST_TEST(folder.read("a.zqp") == "x");
}

BOOST_AUTO_TEST_CASE(copyOfAFolder_isRefused)
{
    Folder folder;
    fs::create_directory(folder.root / "sub");
    BOOST_TEST(QZ_Platform::copyFileNoReplace(folder.at("sub").c_str(), folder.at("copy").c_str()) == EISDIR);
    BOOST_TEST(!folder.exists("copy"));
}

// A copy that fails part-way (a full disk) leaves nothing under the target's name, nor a
// temporary file of its own: on a tmpfs too small for it, and under the write fault.
namespace
{
struct FailedCopyRow
{
    const char* what;
    bool smallDisk;
};
std::ostream& operator<<(std::ostream& out, const FailedCopyRow& row)
{
    return out << row.what;
}
const FailedCopyRow kFailedCopies[] = {
    {"disk fills up while writing", true},
    {"write fault half way", false},
};
} // namespace

BOOST_DATA_TEST_CASE(aCopyThatFails_leavesNoFileBehind, boost::unit_test::data::make(kFailedCopies), row)
{
    Folder source;
    Folder target;
    // Declared after the folders, so destroyed before them: the mount goes before its directory is
    // removed.
    std::optional<ScopedMount> disk;
    std::optional<WriteFault> fault;
    if (row.smallDisk)
    {
        // 65536 bytes cannot hold the 200000 of the source.
        disk.emplace(target.root.string(), 64 * 1024);
        if (!disk->ok())
        {
            BOOST_TEST_MESSAGE("small-disk case skipped: " << disk->reason());
            return;
        }
    }
    else
        fault.emplace(100000);
    source.write("a.zqp", std::string(200000, 'a'));
    const int code = QZ_Platform::copyFileNoReplace(source.at("a.zqp").c_str(), target.at("a.zqp").c_str());
    // On the small-disk row the optional is empty and this does nothing.
    fault.reset();
    BOOST_TEST(code == ENOSPC);
    // Entries of any name count here, so a leftover temporary file fails the check too.
    BOOST_TEST(fs::is_empty(target.root));
    BOOST_TEST(source.read("a.zqp") == std::string(200000, 'a'));
}

// Across file systems the move copies and deletes; this needs a second volume (/dev/shm).
BOOST_AUTO_TEST_CASE(moveAcrossVolumes_copiesAndDeletes)
{
    Folder here;
    struct stat a{}, b{};
    // Equal device numbers mean one file system, as when ZELQUORIN_BASE itself lies in /dev/shm,
    // and the move would not have to copy.
    if (::stat(here.root.c_str(), &a) != 0 || ::stat("/dev/shm", &b) != 0 || a.st_dev == b.st_dev ||
        ::access("/dev/shm", W_OK) != 0)
    {
        BOOST_TEST_MESSAGE("no second writable volume: skipped");
        return;
    }
    Folder there("/dev/shm");
    here.write("a.zqp", "travels");
    const std::string target = (there.root / "a.zqp").string();
    const std::u16string target16(target.begin(), target.end());
    BOOST_TEST(QZ_Platform::moveFileNoReplace(here.at("a.zqp").c_str(), target16.c_str()) == 0);
    BOOST_TEST(there.read("a.zqp") == "travels");
    BOOST_TEST(!here.exists("a.zqp"));
    // An existing target must also stop the move across volumes, with the source kept.
    here.write("b.zqp", "stays");
    there.write("b.zqp", "kept");
    const std::string taken = (there.root / "b.zqp").string();
    BOOST_TEST(QZ_Platform::moveFileNoReplace(here.at("b.zqp").c_str(), std::u16string(taken.begin(), taken.end()).c_str()) ==
               EEXIST);
    BOOST_TEST(there.read("b.zqp") == "kept");
    BOOST_TEST(here.read("b.zqp") == "stays");
}

BOOST_AUTO_TEST_SUITE_END()
