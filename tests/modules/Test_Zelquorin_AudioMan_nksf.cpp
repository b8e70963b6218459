// The product's manager loads NKS preset files of its virtual filesystem with the NKS reader.
#include "NKS_File.h"
#include "QZ_FilePath.h"
#include "QZ_Filesystem.h"
#include "QZ_Types.h"
#include "QZ_PlatformFilesystem.h"
#include "TestFolder.h"
#include "TraceCapture.h"
#include "Zelquorin_AudioMan.h"

#include <boost/make_shared.hpp>
#include <boost/test/unit_test.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

// Writes .nksf files into a test folder, mounts that folder in a virtual filesystem and has the
// audio manager load them by virtual path. PatchFolder joins the two views: tests write through
// its disk path and load through /patches. One case reads back a parameter that the stored state
// sets, the other checks that files without a usable preset leave it as it was. The loads run with
// standard output redirected, so their text can be compared or kept out of the test's own output.
BOOST_AUTO_TEST_SUITE(zelquorinAudioManNksf)

namespace
{
struct PatchFolder
{
    explicit PatchFolder(const std::string& name) : own("nksf-" + name), folder(own.path().string() + "/")
    {
        root = boost::make_shared<QZ_Filesystem>();
        // /patches stands for the disk folder, so folder + "Pads/Warm Pad.nksf" on disk is loaded
        // as /patches/Pads/Warm Pad.nksf.
        root->mount("/patches", boost::make_shared<QZ_PlatformFilesystem>(folder.c_str()));
    }
    // Must stay declared before folder, whose initializer reads own.path().
    TestFolder own;
    std::string folder;
    boost::shared_ptr<QZ_Filesystem> root;
};

void writeNksf(const std::string& diskPath, const std::string& state)
{
    NKS_Data data;
    data.setSoundInfoString(&SoundInfoChunkProperty::NAME, "Pad");
    data.setSoundInfoString(&SoundInfoChunkProperty::VENDOR, "zavo");
    data.setSoundInfoString(&SoundInfoChunkProperty::DEVICE_TYPE, "INST");
    data.addBankChainEntry("Zelquorin");
    // A controller chunk without pages throws on write, so the file needs at least one.
    data.controllerAssignments.addPage();
    data.pluginInfo.setIntValue(&PluginInfoChunkProperty::VST_MAGIC, 0x64695A6F);
    // No terminator in the stored bytes: the state import works within their size.
    data.setPluginChunkData(state.data(), static_cast<int>(state.size()));
    RIFF::File riff(NKS_File::kFormType);
    NKS_File::createChunks(&riff);
    NKS_File(&riff, &data).write(diskPath);
}

// What the call writes to the standard output.
template <typename F>
std::string standardOutputOf(F&& f)
{
    // Text still buffered from before must leave through the real output, or it would land in the
    // capture.
    std::fflush(stdout);
    std::FILE* capture = std::tmpfile();
    const int saved = dup(fileno(stdout));
    dup2(fileno(capture), fileno(stdout));
    f();
    // What f left in the buffer has to reach the capture before the descriptor is switched back.
    std::fflush(stdout);
    dup2(saved, fileno(stdout));
    close(saved);
    std::rewind(capture);
    std::string text;
    for (int c = std::fgetc(capture); c != EOF; c = std::fgetc(capture))
        text += static_cast<char>(c);
    std::fclose(capture);
    return text;
}

// Returns -1 when the parameter isn't found, which can't pass for the 30 a loaded state sets.
float swing(Zelquorin_AudioMan& man)
{
    const QZ_ParameterInfo* info = man.findParameter("PCore", "Swing");
    return info ? man.getParameterValue(info->ParamID, false) : -1.0f;
}
} // namespace

BOOST_AUTO_TEST_CASE(nksfOfThePatchFolder_appliesItsStateWithTheProgramLine)
{
    TraceCapture trace;
    Zelquorin_AudioMan man(Zelquorin_AudioMan::kPluginID);
    man.initialize();
    PatchFolder patches("load");
    man.setFilesystem(patches.root);
    std::filesystem::create_directories(patches.folder + "Pads");
    writeNksf(patches.folder + "Pads/Warm Pad.nksf", "#pgm=Warm Pad\n#QZ=QZ_Plugin\n#cm=PCore\nSwing=30.00\n");
    const std::string out = standardOutputOf([&] { man.loadPreset(path("/patches/Pads/Warm Pad.nksf")); });
    BOOST_TEST(out == "");
    BOOST_TEST(trace.contains("loading .nksf"));
    BOOST_TEST(swing(man) == 30.0f);
}

BOOST_AUTO_TEST_CASE(brokenNksf_appliesNothingAndThrowsNothing)
{
    TraceCapture trace;
    Zelquorin_AudioMan man(Zelquorin_AudioMan::kPluginID);
    man.initialize();
    PatchFolder patches("broken");
    man.setFilesystem(patches.root);
    std::ofstream(patches.folder + "bad.nksf", std::ios::binary) << "RIFF\x04\0\0\0WAVE";
    // Plain state text without a RIFF container: had it been applied, Swing would read 60.
    std::ofstream(patches.folder + "text.nksf", std::ios::binary) << "#cm=PCore\nSwing=60.00\n";
    const float before = swing(man);
    standardOutputOf([&] {
        BOOST_CHECK_NO_THROW(man.loadPreset(path("/patches/bad.nksf")));
        BOOST_CHECK_NO_THROW(man.loadPreset(path("/patches/text.nksf")));
    });
    BOOST_TEST(swing(man) == before);
}

BOOST_AUTO_TEST_SUITE_END()
