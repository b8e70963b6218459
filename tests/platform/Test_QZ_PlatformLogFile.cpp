// The trace's log files: a regular file (or a link to one) is appended to or emptied, a missing
// one is made only for appending, and a FIFO, a folder or a terminal is left alone at once,
// without waiting for a reader.
#include "QZ_PlatformFiles.h"
#include "SpecialEntry.h"
#include "TestFolder.h"
#include "WriteFault.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace QZ_Platform;

namespace
{
std::ostream& operator<<(std::ostream& out, LogFileOpening opening)
{
    return out << (opening == LogFileOpening::Append ? "append" : "empty once per process");
}

struct SpecialCase
{
    SpecialEntry::Kind kind;
    LogFileOpening opening;
};
std::ostream& operator<<(std::ostream& out, const SpecialCase& c)
{
    return out << c.kind << ", " << c.opening;
}

const SpecialCase kSpecial[] = {
    {SpecialEntry::Kind::fifo, LogFileOpening::Append},
    {SpecialEntry::Kind::fifo, LogFileOpening::EmptyOncePerProcess},
    {SpecialEntry::Kind::fifoWithReader, LogFileOpening::Append},
    {SpecialEntry::Kind::fifoWithReader, LogFileOpening::EmptyOncePerProcess},
    {SpecialEntry::Kind::folder, LogFileOpening::Append},
    {SpecialEntry::Kind::folder, LogFileOpening::EmptyOncePerProcess},
    {SpecialEntry::Kind::terminal, LogFileOpening::Append},
    {SpecialEntry::Kind::terminal, LogFileOpening::EmptyOncePerProcess},
};

// What an existing entry holds before, what the opening does to it and what it holds after "line\n"
// is written through the stream.
struct FileCase
{
    const char* what;
    LogFileOpening opening;
    bool existing;
    bool linked;
    bool opens;
    const char* after;
};
std::ostream& operator<<(std::ostream& out, const FileCase& c)
{
    return out << c.what;
}

const FileCase kFiles[] = {
    {"append to a file", LogFileOpening::Append, true, false, true, "earlier\nline\n"},
    {"append through a link", LogFileOpening::Append, true, true, true, "earlier\nline\n"},
    {"append to a new file", LogFileOpening::Append, false, false, true, "line\n"},
    {"empty a file", LogFileOpening::EmptyOncePerProcess, true, false, true, "line\n"},
    {"empty through a link", LogFileOpening::EmptyOncePerProcess, true, true, true, "line\n"},
    {"empty a missing file", LogFileOpening::EmptyOncePerProcess, false, false, false, nullptr},
};
} // namespace

BOOST_AUTO_TEST_SUITE(platform_logFile)

BOOST_DATA_TEST_CASE(anEntryThatIsNoFile_isLeftAloneAtOnce, boost::unit_test::data::make(kSpecial), c)
{
    TestFolder folder("log");
    SpecialEntry entry(c.kind, (folder / "trace.log").string());
    std::FILE* stream = nullptr;
    int err = 0;
    BOOST_TEST(entry.finishesInTime([&] {
        stream = openLogFile(entry.path().c_str(), c.opening);
        err = errno;
    }));
    BOOST_TEST(!stream);
    BOOST_TEST(err == EINVAL);
    if (stream)
    {
        std::fputs("line\n", stream);
        std::fclose(stream);
    }
    BOOST_TEST(entry.written() == "");
    BOOST_TEST(entry.keepsItsKind());
}

BOOST_DATA_TEST_CASE(aRegularFile_isWrittenAsTheOpeningSays, boost::unit_test::data::make(kFiles), c)
{
    TestFolder folder("log");
    const std::string real = (folder / "real.log").string();
    const std::string path = c.linked ? (folder / "link.log").string() : real;
    if (c.existing)
        putFileBytes(real, "earlier\n");
    if (c.linked)
        BOOST_REQUIRE(::symlink(real.c_str(), path.c_str()) == 0);
    std::FILE* stream = openLogFile(path.c_str(), c.opening);
    BOOST_TEST(bool(stream) == c.opens);
    if (!stream)
    {
        BOOST_TEST(errno == ENOENT);
        BOOST_TEST(!std::filesystem::exists(real));
        return;
    }
    // Writes wait for the disk as usual, and no program the host starts inherits the file.
    const int fd = ::fileno(stream);
    BOOST_TEST((::fcntl(fd, F_GETFL) & O_NONBLOCK) == 0);
    BOOST_TEST((::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0);
    std::fputs("line\n", stream);
    BOOST_TEST(std::fclose(stream) == 0);
    BOOST_TEST(fileBytes(real) == c.after);
    BOOST_TEST(!std::filesystem::is_symlink(real));
    BOOST_TEST(std::filesystem::is_symlink(path) == c.linked);
}

// Appending seeks to the end before every write: lines of two processes sharing the file stay whole.
BOOST_AUTO_TEST_CASE(twoAppendingStreams_bothKeepTheirLines)
{
    TestFolder folder("log");
    const std::string path = (folder / "shared.log").string();
    std::FILE* first = openLogFile(path.c_str(), LogFileOpening::Append);
    std::FILE* second = openLogFile(path.c_str(), LogFileOpening::Append);
    BOOST_REQUIRE(first);
    BOOST_REQUIRE(second);
    std::fputs("one\n", first);
    std::fflush(first);
    std::fputs("two\n", second);
    std::fflush(second);
    std::fputs("three\n", first);
    std::fclose(first);
    std::fclose(second);
    BOOST_TEST(fileBytes(path) == "one\ntwo\nthree\n");
}

// The desktop log is emptied once per process: a second writer in it (a host tool's trace and
// the plug-in's, or a plug-in loaded anew) opens it after the first and only adds to it, and the
// lines of both stay in the order written. Another process's log is emptied as before.
BOOST_AUTO_TEST_CASE(emptyOncePerProcess_aSecondOpeningInTheProcessKeepsTheFirstsLines)
{
    TestFolder folder("log");
    const std::string path = (folder / "desk.log").string();
    putFileBytes(path, "an earlier session\n");
    std::FILE* first = openLogFile(path.c_str(), LogFileOpening::EmptyOncePerProcess);
    BOOST_REQUIRE(first);
    BOOST_TEST(fileBytes(path) == "");
    std::fputs("load\n", first);
    std::fflush(first);
    std::FILE* second = openLogFile(path.c_str(), LogFileOpening::EmptyOncePerProcess);
    BOOST_REQUIRE(second);
    BOOST_TEST(fileBytes(path) == "load\n");
    std::fputs("the plug-in\n", second);
    std::fflush(second);
    std::fputs("unload\n", first);
    std::fclose(first);
    std::fclose(second);
    BOOST_TEST(fileBytes(path) == "load\nthe plug-in\nunload\n");
}

BOOST_AUTO_TEST_CASE(aNewFile_getsTheUsualMode)
{
    TestFolder folder("log");
    const std::string path = (folder / "new.log").string();
    const mode_t previous = ::umask(022);
    std::FILE* stream = openLogFile(path.c_str(), LogFileOpening::Append);
    ::umask(previous);
    BOOST_REQUIRE(stream);
    std::fclose(stream);
    struct stat entry;
    BOOST_REQUIRE(::stat(path.c_str(), &entry) == 0);
    BOOST_TEST((entry.st_mode & 07777) == 0644u);
}

BOOST_AUTO_TEST_SUITE_END()
