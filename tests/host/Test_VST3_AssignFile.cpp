// The user's MIDI assignment file across a session of the built plug-in, loaded from its bundle
// as a host loads it: a file with a hand comment, an entry for a module this build lacks and a
// number out of range is still byte for byte the same after the plug-in was loaded, played and
// unloaded (the unload saves the assignments only when they changed).
#include "PrivateBundle.h"
#include "QZ_Directory.h"
#include "QZ_Folders.h"
#include "Vst3Host.h"
#include "WriteFault.h"

#include <boost/test/unit_test.hpp>

#include <filesystem>
#include <memory>
#include <string>

using namespace vst3host;

namespace
{
std::string supportFolder()
{
    QZ_Directory support;
    BOOST_REQUIRE(getFolder(support, kFolderSupport, kFolderOptionShared, "zavo", "Zelquorin") == 0);
    QZ_String path;
    support.getPath(path);
    char text[1024];
    path.copyToBuffer(text, 1023);
    return text;
}

const std::string kUsersFile = "// Global MidiCC Map\n\n\n"
                               "// the knobs of my desk, left to right\n"
                               "1:21=Gone:Thing, normal, 0, Continuous7bit, No //a module this build lacks\n"
                               "1:300=Gone:Other, normal, 0, Continuous7bit, No\n"
                               "\n"
                               "// end of my list\n";
} // namespace

BOOST_AUTO_TEST_SUITE(vst3_assignFile)

BOOST_AUTO_TEST_CASE(theUsersAssignmentFile_survivesALoadAPlayAndAnUnloadUnchanged)
{
    const std::string file = supportFolder() + "com.zavo.Zelquorin.midiassign.txt";
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    putFileBytes(file, kUsersFile);
    const auto written = std::filesystem::last_write_time(file);
    {
        Module module{privateBundleWithData(ZQ_VST3_BUNDLE, ZQ_DATA_FOLDER)};
        BOOST_REQUIRE_MESSAGE(module.ok(), module.error());
        const ClassEntry* entry = module.firstAudioModule();
        BOOST_REQUIRE(entry);
        auto plugin = std::make_unique<Plugin>(module, *entry);
        BOOST_REQUIRE_MESSAGE(plugin->ok(), plugin->error());
        PluginSetup setup;
        setup.sampleRate = 44100.0;
        setup.maxBlock = 256;
        setup.outputChannels = 2;
        BOOST_REQUIRE(plugin->prepare(setup) == kResultOk);
        plugin->events.noteOn(0, 60, 0.8f);
        for (int b = 0; b < 40; ++b)
            BOOST_REQUIRE(plugin->process(256) == kResultOk);
        plugin.reset();
    }
    BOOST_TEST(fileBytes(file) == kUsersFile);
    BOOST_TEST((std::filesystem::last_write_time(file) == written));
}

BOOST_AUTO_TEST_SUITE_END()
