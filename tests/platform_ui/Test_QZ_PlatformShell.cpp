// The shell: web and mail links only, folders and files only inside the allowed ones, and failures.
#include "QZ_PlatformShell.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace QZ_Platform;

namespace
{
// Checks which links, folders and files the shell passes to the desktop's opener and which it
// refuses. A recording launcher is installed through a process-wide setter, so the argument list
// of each launch can be inspected. The path cases share a fixture that builds a small folder tree,
// including a symbolic link that leads out of the allowed part, and then sets the allowed folders.
// The launcher and the folder list are global, so they are put back afterwards.
struct LinkCase
{
    const char* link;
    bool allowed;
};
std::ostream& operator<<(std::ostream& out, const LinkCase& c)
{
    return out << c.link;
}
const LinkCase linkCases[] = {
    {"https://example.org/manual", true},
    {"http://example.org", true},
    {"HTTPS://Example.org/", true},
    {"mailto:support@example.org", true},
    {"file:///etc/passwd", false},
    {"javascript:alert(1)", false},
    {"ftp://example.org", false},
    {"https://", false},
    {"https:///etc", false},
    {"mailto:", false},
    {"-https://example.org", false},
    {"https://example.org/a b", false},
    {"https://example.org/\nx", false},
    {"https://example.org/`id`", false},
    {"", false},
    {"example.org", false},
};

struct ShellFixture
{
    RecordingShellLauncher recorder;
    ShellLauncher* previous = Shell::setLauncher(&recorder);
    // The variable must be set before the fixture is built, since a string cannot be made from a
    // null pointer. The paths below derive from this member, so it has to stay declared ahead of
    // them.
    std::string base = std::getenv("ZELQUORIN_BASE");
    std::string data = base + "/data";
    std::string support = base + "/data/Support";
    std::string outside = base + "/outside";
    ShellFixture()
    {
        // mkdir makes one level at a time, so parents come first. The results are ignored because
        // the folders already exist when a later case builds the fixture again.
        mkdir(data.c_str(), 0700);
        mkdir(support.c_str(), 0700);
        mkdir((data + "/Presets").c_str(), 0700);
        mkdir(outside.c_str(), 0700);
        std::ofstream(data + "/Presets/a.zqp") << "x";
        std::ofstream(outside + "/secret.txt") << "x";
        // The link's path lies inside the allowed folder but its target does not, so comparing
        // path text alone would let it through.
        symlink(outside.c_str(), (data + "/escape").c_str());
        Shell::setAllowedFolders({data, support});
    }
    ~ShellFixture()
    {
        Shell::setLauncher(previous);
        // An empty list allows no folder, which the last case of the suite depends on.
        Shell::setAllowedFolders({});
    }
};
} // namespace

BOOST_AUTO_TEST_SUITE(shell)

BOOST_DATA_TEST_CASE(links_onlyWebAndMail, boost::unit_test::data::make(linkCases), c)
{
    RecordingShellLauncher recorder;
    ShellLauncher* previous = Shell::setLauncher(&recorder);
    const ShellResult result = Shell::open(ShellTarget::Link, c.link);
    // The recorder is local, so the global pointer to it must be replaced before it goes out of
    // scope.
    Shell::setLauncher(previous);
    BOOST_TEST((result == (c.allowed ? ShellResult::Opened : ShellResult::Refused)));
    BOOST_TEST(recorder.launched.size() == (c.allowed ? 1u : 0u));
    if (c.allowed)
        BOOST_TEST((recorder.launched[0] == std::vector<std::string>{"xdg-open", c.link}));
}

BOOST_FIXTURE_TEST_CASE(folders_onlyInsideTheAllowedOnes, ShellFixture)
{
    BOOST_TEST((Shell::open(ShellTarget::Folder, data + "/Presets") == ShellResult::Opened));
    BOOST_TEST((Shell::open(ShellTarget::Folder, support) == ShellResult::Opened));
    BOOST_TEST((Shell::open(ShellTarget::Folder, outside) == ShellResult::Refused));
    // The text starts with the allowed folder, but the dots lead to its sibling, so the path has
    // to be resolved before it is compared.
    BOOST_TEST((Shell::open(ShellTarget::Folder, data + "/../outside") == ShellResult::Refused));
    BOOST_TEST((Shell::open(ShellTarget::Folder, data + "/escape") == ShellResult::Refused));
    BOOST_TEST((Shell::open(ShellTarget::Folder, data + "/missing") == ShellResult::Refused));
    BOOST_TEST((Shell::open(ShellTarget::Folder, "Presets") == ShellResult::Refused));
    BOOST_TEST((Shell::open(ShellTarget::Folder, data + "/Presets/a.zqp") == ShellResult::Refused)); // a file
    // Refused requests never reach the launcher, so only the first two calls count.
    BOOST_TEST_REQUIRE(recorder.launched.size() == 2u);
    BOOST_TEST((recorder.launched[0] == std::vector<std::string>{"xdg-open", data + "/Presets"}));
}

BOOST_FIXTURE_TEST_CASE(files_andReveal, ShellFixture)
{
    BOOST_TEST((Shell::open(ShellTarget::File, data + "/Presets/a.zqp") == ShellResult::Opened));
    BOOST_TEST((Shell::open(ShellTarget::File, data + "/escape/secret.txt") == ShellResult::Refused));
    // Revealing a file opens the folder that holds it, as the second recorded launch shows.
    BOOST_TEST((Shell::reveal(data + "/Presets/a.zqp") == ShellResult::Opened));
    // An allowed folder whose holder is outside opens itself; the holder never opens.
    BOOST_TEST((Shell::reveal(data) == ShellResult::Opened));
    BOOST_TEST((Shell::reveal(outside + "/secret.txt") == ShellResult::Refused));
    BOOST_TEST((Shell::reveal(outside) == ShellResult::Refused));
    // The link's holder is allowed, yet the request is refused because its target lies outside.
    BOOST_TEST((Shell::reveal(data + "/escape") == ShellResult::Refused));
    BOOST_TEST_REQUIRE(recorder.launched.size() == 3u);
    BOOST_TEST((recorder.launched[1] == std::vector<std::string>{"xdg-open", data + "/Presets"}));
    BOOST_TEST((recorder.launched[2] == std::vector<std::string>{"xdg-open", data}));
}

BOOST_FIXTURE_TEST_CASE(launcherFailure_isReported, ShellFixture)
{
    recorder.succeed = false;
    // The link itself is permitted, so the launcher is asked and its failure is told apart from a
    // refusal.
    BOOST_TEST((Shell::open(ShellTarget::Link, "https://example.org") == ShellResult::Failed));
}

BOOST_AUTO_TEST_CASE(nothingIsAllowedByDefault)
{
    RecordingShellLauncher recorder;
    ShellLauncher* previous = Shell::setLauncher(&recorder);
    BOOST_TEST((Shell::open(ShellTarget::Folder, "/") == ShellResult::Refused));
    BOOST_TEST((Shell::open(ShellTarget::File, "/etc/hostname") == ShellResult::Refused));
    Shell::setLauncher(previous);
    BOOST_TEST(recorder.launched.empty());
}

BOOST_AUTO_TEST_SUITE_END()
