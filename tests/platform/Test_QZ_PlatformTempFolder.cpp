// The private temporary folder: ownership, permissions, refused links and safe replacement.
#include "QZ_Platform.h"
#include "QZ_PlatformFiles.h"
#include "QZ_PlatformTimers.h"
#include "QZ_PlatformUtf8.h"

#include <boost/test/unit_test.hpp>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace QZ_Platform;

namespace
{
// A failing call ends the running test here, so callers use the path unchecked. The 512 counts
// UTF-16 units, not bytes.
std::string privateFolder()
{
    char16_t folder[512];
    BOOST_REQUIRE(getPrivateTempFolder(folder, 512) == 0);
    return utf16ToUtf8(folder);
}

// Returns an owning copy, so `wide(x).c_str()` stays valid only until the end of the full
// expression that uses it.
std::u16string wide(const std::string& text)
{
    char16_t buffer[1024];
    BOOST_REQUIRE(utf8ToUtf16(text.c_str(), buffer, 1024));
    return buffer;
}

// A file that cannot be opened reads as an empty string, so comparing with non-empty text also
// proves that the file exists.
std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace

BOOST_AUTO_TEST_SUITE(privateTemp)

BOOST_AUTO_TEST_CASE(folder_isOwnedAndClosedToOthers)
{
    const std::string folder = privateFolder();
    // ZELQUORIN_BASE must be set before the suite runs: building a string from a null pointer is
    // undefined.
    BOOST_TEST(folder == std::string(std::getenv("ZELQUORIN_BASE")) + "/Temp");
    struct stat info{};
    // lstat looks at the entry itself, so a link to a folder would fail the directory check below.
    BOOST_TEST_REQUIRE(lstat(folder.c_str(), &info) == 0);
    BOOST_TEST(S_ISDIR(info.st_mode));
    BOOST_TEST((info.st_mode & 07777) == 0700u);
    BOOST_TEST(info.st_uid == geteuid());
}

BOOST_AUTO_TEST_CASE(folder_narrowsAWideMode)
{
    const std::string folder = privateFolder();
    // chmod ignores the umask, so the folder really stands at 0777 before the second request has
    // to bring it back to 0700.
    chmod(folder.c_str(), 0777);
    privateFolder();
    struct stat info{};
    BOOST_TEST_REQUIRE(stat(folder.c_str(), &info) == 0);
    BOOST_TEST((info.st_mode & 07777) == 0700u);
}

BOOST_AUTO_TEST_CASE(folder_thatIsALinkIsRefused)
{
    const std::string base = std::getenv("ZELQUORIN_BASE");
    const std::string folder = privateFolder();
    const std::string moved = base + "/elsewhere";
    // The link leads to the very folder that was accepted a moment ago, so a refusal can only come
    // from the link, not from the owner or mode of its target.
    BOOST_TEST_REQUIRE(rename(folder.c_str(), moved.c_str()) == 0);
    BOOST_TEST_REQUIRE(symlink(moved.c_str(), folder.c_str()) == 0);
    char16_t out[512];
    BOOST_TEST(getPrivateTempFolder(out, 512) == kErrorAccessDenied);
    // Later tests use the same folder. The link has to go first, because rename cannot put a
    // folder over a link.
    unlink(folder.c_str());
    rename(moved.c_str(), folder.c_str());
}

BOOST_AUTO_TEST_CASE(replace_writesAndOverwrites)
{
    const std::string folder = privateFolder();
    char16_t path[512];
    BOOST_TEST(replaceFileContents(wide(folder).c_str(), u"zavo_midi.mid", "one", 3, path, 512) == 0);
    BOOST_TEST(utf16ToUtf8(path) == folder + "/zavo_midi.mid");
    BOOST_TEST(contents(folder + "/zavo_midi.mid") == "one");
    // The path output is optional. The second text is longer than the first, so a leftover or
    // cut-off file would show.
    BOOST_TEST(replaceFileContents(wide(folder).c_str(), u"zavo_midi.mid", "second", 6) == 0);
    BOOST_TEST(contents(folder + "/zavo_midi.mid") == "second");
}

BOOST_AUTO_TEST_CASE(replace_replacesAPlantedLinkWithoutFollowingIt)
{
    const std::string base = std::getenv("ZELQUORIN_BASE");
    const std::string folder = privateFolder();
    const std::string victim = base + "/victim.txt";
    std::ofstream(victim) << "precious";
    // symlink fails if the name is already taken, so planted.mid must not exist yet.
    BOOST_TEST_REQUIRE(symlink(victim.c_str(), (folder + "/planted.mid").c_str()) == 0);
    BOOST_TEST(replaceFileContents(wide(folder).c_str(), u"planted.mid", "midi", 4) == 0);
    BOOST_TEST(contents(victim) == "precious");
    struct stat info{};
    // Together with the untouched victim, a regular file here shows that the link itself was
    // replaced.
    BOOST_TEST_REQUIRE(lstat((folder + "/planted.mid").c_str(), &info) == 0);
    BOOST_TEST(S_ISREG(info.st_mode));
    BOOST_TEST(contents(folder + "/planted.mid") == "midi");
}

BOOST_AUTO_TEST_CASE(replace_refusesNamesWithFolders)
{
    const std::u16string folder = wide(privateFolder());
    for (const char16_t* name : {u"", u".", u"..", u"../escape.mid", u"a/b"})
        BOOST_TEST(replaceFileContents(folder.c_str(), name, "x", 1) == kErrorInvalidParameter);
}

BOOST_AUTO_TEST_SUITE_END()

BOOST_AUTO_TEST_SUITE(clockSource)

BOOST_AUTO_TEST_CASE(manualClock_drivesEveryClockQuery)
{
    ManualClock clock(5000, 1800000000);
    // The previous source is kept because the manual clock lives on this stack and must be
    // uninstalled before the test returns.
    ClockSource* previous = setClockSource(&clock);
    BOOST_TEST(monotonicMilliseconds() == 5000u);
    BOOST_TEST(tickCount() == 5000u);
    BOOST_TEST(wallClockSeconds() == 1800000000);
    clock.advance(2500);
    BOOST_TEST(monotonicMilliseconds() == 7500u);
    BOOST_TEST(monotonicMicroseconds() == 7500000u);
    // 2500 ms takes 5000 to 7500 ms, but the wall clock counts whole seconds, so it gains 2.
    BOOST_TEST(wallClockSeconds() == 1800000002);
    clock.setWallClock(10);
    BOOST_TEST(wallClockSeconds() == 10);
    setClockSource(previous);
    BOOST_TEST(monotonicMilliseconds() != 7500u);
    BOOST_TEST(wallClockSeconds() > 1600000000);
}

BOOST_AUTO_TEST_SUITE_END()
