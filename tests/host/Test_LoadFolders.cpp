// What a load of the bundle leaves on disk: a host loads it, plays, saves and restores its state
// and asks for its editor, then unloads it. In a user's home that is all the plug-in's own user
// folder; the desktop's trace log file is used only when the user made it; and a file where the
// user folder belongs leaves the folder around it as it was. Each case loads its own copy of
// the bundle with the product's data (the plug-in chooses its log file once per load), under a
// private home or base folder, so no real folder is touched.
#include "LoadAndPlay.h"
#include "PrivateBundle.h"
#include "ScopedEnv.h"
#include "Vst3Host.h"

#include <boost/test/unit_test.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace Steinberg;
namespace fs = std::filesystem;

namespace
{
// Every entry below a folder, by its path relative to it, with its content ("/" for a folder).
std::map<std::string, std::string> contentsBelow(const fs::path& folder)
{
    std::map<std::string, std::string> entries;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
    {
        std::string content = "/";
        if (!entry.is_directory())
        {
            std::ifstream in(entry.path(), std::ios::binary);
            content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        entries[fs::relative(entry.path(), folder).string()] = content;
    }
    return entries;
}

// The entries of after that before lacks or holds otherwise, one a line.
std::string changedEntries(const std::map<std::string, std::string>& before,
                           const std::map<std::string, std::string>& after)
{
    std::string names;
    for (const auto& [name, content] : after)
    {
        const auto found = before.find(name);
        if (found == before.end() || found->second != content)
            names += name + "\n";
    }
    return names;
}

// A user's home with its data folder and nothing else, and a runtime folder beside it, under
// this run's base folder; the product's own variables are those of a user who set none.
struct PrivateHome
{
    explicit PrivateHome(const char* name)
        : bundle(layOutPrivateBundle(ZQ_VST3_BUNDLE, name, ZQ_DATA_FOLDER)),
          root(fs::path(bundle).parent_path() / "user"), home(root / "home"), data(home / ".local" / "share"),
          homeVariable("HOME", home.c_str()), dataVariable("XDG_DATA_HOME", data.c_str()),
          runtimeVariable("XDG_RUNTIME_DIR", (root / "runtime").c_str()),
          configVariable("XDG_CONFIG_HOME", nullptr), baseVariable("ZELQUORIN_BASE", nullptr),
          traceVariable("ZELQUORIN_TRACE", nullptr)
    {
        fs::create_directories(data);
        fs::create_directories(root / "runtime");
    }
    std::string bundle;
    fs::path root;
    fs::path home;
    fs::path data;
    ScopedEnv homeVariable, dataVariable, runtimeVariable, configVariable, baseVariable, traceVariable;
};
} // namespace

BOOST_AUTO_TEST_SUITE(load_folders)

BOOST_AUTO_TEST_CASE(aLoadInAFreshHome_makesNothingOutsideItsUserFolder)
{
    PrivateHome user("fresh-home");
    const std::map<std::string, std::string> before = contentsBelow(user.home);
    loadAndPlay(user.bundle);
    const std::map<std::string, std::string> after = contentsBelow(user.home);
    const std::string userFolder = fs::relative(user.data / "zavo", user.home).string();
    std::string elsewhere;
    for (const auto& [name, content] : after)
        if (name != userFolder && name.rfind(userFolder + "/", 0) != 0 && before.count(name) == 0)
            elsewhere += name + "\n";
    BOOST_TEST(elsewhere == "");
    BOOST_TEST(after.count(userFolder + "/Support") == 1u, "the load had a user folder to work in");
    BOOST_TEST(!fs::exists(user.home / "Desktop"));
}

BOOST_AUTO_TEST_CASE(aLogFileTheUserMadeOnTheDesktop_receivesTheTrace)
{
    PrivateHome user("home-with-log");
    fs::create_directories(user.home / "Desktop");
    std::ofstream(user.home / "Desktop" / "Zelquorin.log") << "an earlier session\n";
    loadAndPlay(user.bundle);
    std::ifstream in(user.home / "Desktop" / "Zelquorin.log", std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    BOOST_TEST(log.find("an earlier session") == std::string::npos);
    BOOST_TEST(log.find("SApplicationDir(") != std::string::npos, log.substr(0, 400));
}

// The maker folder's place is taken by a file: the support files (the MIDI assignments the
// unload writes) find no folder, and nothing lands in the base folder instead.
BOOST_AUTO_TEST_CASE(aFileInTheUserFoldersPlace_leavesTheBaseFolderUnchanged)
{
    const std::string bundle = layOutPrivateBundle(ZQ_VST3_BUNDLE, "blocked-user-folder", ZQ_DATA_FOLDER);
    const fs::path base = fs::path(bundle).parent_path() / "base";
    fs::create_directories(base / "Documents");
    std::ofstream(base / "zavo") << "a file of the user's\n";
    ScopedEnv baseVariable("ZELQUORIN_BASE", base.c_str());
    ScopedEnv traceVariable("ZELQUORIN_TRACE", nullptr);
    const std::map<std::string, std::string> before = contentsBelow(base);
    loadAndPlay(bundle);
    const std::map<std::string, std::string> after = contentsBelow(base);
    BOOST_TEST(changedEntries(before, after) == "");
    BOOST_TEST(changedEntries(after, before) == "", "nothing removed");
}

BOOST_AUTO_TEST_SUITE_END()
