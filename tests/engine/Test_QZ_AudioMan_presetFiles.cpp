// Loads through the audio manager: bytes without terminator, the process lock, and preset
// files of the plug-in's filesystem.
#include "AudioManTestSupport.h"
#include "TestSupport.h"

#include "QZ_FilePath.h"
#include "QZ_Filesystem.h"
#include "QZ_PlatformFilesystem.h"
#include "QZ_Types.h"

#include <boost/make_shared.hpp>
#include <boost/test/unit_test.hpp>
#include <boost/thread/recursive_mutex.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

using namespace AudioManTest;

BOOST_AUTO_TEST_SUITE(audioManPresetFiles)

namespace
{
class StateAudioMan : public TestAudioMan
{
public:
    bool loading() const { return inSetStateInfo; }
    int requests() const { return resetRequests; }
};

// A "/patches" folder of its own with the files given.
struct PatchFolder
{
    explicit PatchFolder(const std::string& name)
    {
        const char* base = std::getenv("ZELQUORIN_BASE");
        folder = std::string(base ? base : "/tmp") + "/patches-" + name + "/";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        root = boost::make_shared<QZ_Filesystem>();
        root->mount("/patches", boost::make_shared<QZ_PlatformFilesystem>(folder.c_str()));
    }
    void write(const std::string& file, const std::string& content) const
    {
        std::ofstream(folder + file, std::ios::binary) << content;
    }
    std::string folder;
    boost::shared_ptr<QZ_Filesystem> root;
};

float value(QZ_AudioMan& man, const char* module, const char* parameter)
{
    const QZ_ParameterInfo* info = man.findParameter(module, parameter);
    return info ? man.getParameterValue(info->ParamID, false) : -1.0f;
}

const std::string kPreset = "#QZ=QZ_Plugin\n#cm=PCore\nSwing=25.00\n";
} // namespace

BOOST_AUTO_TEST_CASE(setStateInfo_bytesWithoutTerminator_areReadWithinTheirSize)
{
    TraceCapture trace;
    StateAudioMan man;
    man.initialize();
    const int before = man.requests();
    const char bytes[5] = {'#', 'Q', 'Z', '=', 'x'};
    man.setStateInfo(bytes, 5, 0);
    man.setStateInfo(nullptr, 0, 0);
    BOOST_TEST(man.requests() == before + 4);
    BOOST_TEST(!man.loading());
}

BOOST_AUTO_TEST_CASE(setStateInfo_releasesTheProcessLock)
{
    TraceCapture trace;
    StateAudioMan man;
    man.initialize();
    man.setStateInfo(kPreset.c_str(), static_cast<int>(kPreset.size()), 0);
    bool taken = false;
    std::thread other([&] {
        taken = man.getProcessLock().try_lock();
        if (taken)
            man.getProcessLock().unlock();
    });
    other.join();
    BOOST_TEST(taken);
}

BOOST_AUTO_TEST_CASE(loadPreset_appliesZqpAndTheFxpChunk_byExactExtension)
{
    TraceCapture trace;
    StateAudioMan man;
    man.initialize();
    PatchFolder patches("kinds");
    man.setFilesystem(patches.root);
    patches.write("a.zqp", kPreset);
    patches.write("b.ZQP", "#QZ=QZ_Plugin\n#cm=PCore\nSwing=50.00\n");
    patches.write("c.fxp", std::string(60, 'h') + "#QZ=QZ_Plugin\n#cm=PCore\nSwing=75.00\n");
    patches.write("d.fxp", std::string(60, 'h'));
    man.loadPreset(path("/patches/a.zqp"));
    BOOST_TEST(value(man, "PCore", "Swing") == 25.0f);
    man.loadPreset(path("/patches/b.ZQP"));
    BOOST_TEST(value(man, "PCore", "Swing") == 25.0f);
    man.loadPreset(path("/patches/c.fxp"));
    BOOST_TEST(value(man, "PCore", "Swing") == 75.0f);
    const int before = man.requests();
    man.loadPreset(path("/patches/d.fxp"));
    man.loadPreset(path("/patches/missing.zqp"));
    BOOST_TEST(man.requests() == before);
}

BOOST_AUTO_TEST_CASE(loadPreset_withoutFilesystem_failsTheAssertion)
{
    TraceCapture trace;
    StateAudioMan man;
    const std::string text = TestSupport::thrownText([&] { man.loadPreset(path("/patches/a.zqp")); });
    BOOST_TEST(text.find("Plugin must call createFilesystem() in it's constructor!") != std::string::npos);
}

BOOST_AUTO_TEST_SUITE_END()
