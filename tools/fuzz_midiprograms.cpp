// libFuzzer harness for the MIDI program store: the input becomes three files of the program
// folder (the first byte picks each one's kind, ".zqp" or ".fxp", the next two where the rest
// is cut), which the audio manager reads into programs through loadPreset, as at the product's
// start. The folder is read twice from the same state, the files numbered the other way round
// the second time: each file must give the same program block both times (its label, which
// names its number, left out), or none both times. Then every program is selected. Any crash,
// sanitizer report or difference is a fault: the files are the user's, of any content.
//
// Fuzzed in a libFuzzer build, with clang:
//   CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DZQ_BUILD_FUZZERS=ON
//       -DCMAKE_CXX_FLAGS="-g -O1 -fsanitize=address,undefined -fsanitize=fuzzer-no-link"   (one line)
//   cmake --build build-fuzz --target zq_fuzz_midiprograms
//   build-fuzz/tools/zq_fuzz_midiprograms -timeout=10 -max_len=16384 corpus/
#include "QZ_AudioMan.h"
#include "QZ_AudioManCore.h"
#include "QZ_FilePath.h"
#include "QZ_Filesystem.h"
#include "QZ_InstanceRecs.h"
#include "QZ_MidiProgram.h"
#include "QZ_Platform.h"
#include "QZ_PlatformFilesystem.h"
#include "QZ_Types.h"
#include "TestFolder.h"

#include <boost/make_shared.hpp>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
namespace fs = std::filesystem;

constexpr int kFiles = 3;

void silent(const char*) {}

struct Engine
{
    Engine() : man(nullptr, 2, 0)
    {
        patches = folder.path().string() + "/";
        setenv("ZELQUORIN_BASE", folder.path().c_str(), 1);
        QZ_AudioManCore::install(man);
        man.setPluginID(0x5A504753);
        man.initialize();
        auto root = boost::make_shared<QZ_Filesystem>();
        root->mount("/patches", boost::make_shared<QZ_PlatformFilesystem>(patches.c_str()));
        man.setFilesystem(root);
        int size = 0;
        const char* state = man.getStateInfo(&size, false, nullptr);
        fresh.assign(state, static_cast<std::size_t>(size));
        const QZ_ParameterInfo* info = man.findParameter("PCore", "PFile");
        if (!info)
            std::abort();
        label = info->ParamID;
    }
    // The base folder and the patches, first in and last out.
    TestFolder folder{"zq-fuzz-midiprograms"};
    QZ_AudioMan man;
    std::string patches;
    std::string fresh;
    int label = -1;
};

// The block without the label's record; "none" for a program with no block.
std::string soundOf(const QZ_MidiProgram& program, int label)
{
    if (!program.data)
        return "none";
    const auto* bytes = static_cast<const unsigned char*>(program.data);
    std::string kept;
    int position = 0;
    while (program.size - position >= 4)
    {
        std::uint16_t length = 0;
        std::uint16_t index = 0;
        std::memcpy(&length, bytes + position, 2);
        std::memcpy(&index, bytes + position + 2, 2);
        const int bytesOfRecord = 4 + ((length + 3) & ~3);
        if (length == 0 || bytesOfRecord > program.size - position)
            break;
        if (index != label)
            kept.append(reinterpret_cast<const char*>(bytes + position), static_cast<std::size_t>(bytesOfRecord));
        position += bytesOfRecord;
    }
    return kept;
}

// Reads the folder with the files numbered forwards or backwards; the sound of each file.
void build(Engine& engine, const std::string (&content)[kFiles], const char* const (&kind)[kFiles], bool backwards,
           std::string (&sounds)[kFiles])
{
    const fs::path folder = fs::path(engine.patches) / "MIDI Programs";
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (int f = 0; f < kFiles; ++f)
    {
        const int number = backwards ? kFiles - 1 - f : f;
        std::ofstream(folder / (std::to_string(number) + " " + std::to_string(f) + "." + kind[f]), std::ios::binary)
            << content[f];
    }
    engine.man.setStateInfo(engine.fresh.data(), static_cast<int>(engine.fresh.size()), 0);
    engine.man.createMidiPrograms();
    const QZ_MidiProgramList* list = engine.man.getInstanceRecord()->midiPrograms.load();
    if (!list || list->size() != kFiles)
        std::abort();
    for (const QZ_MidiProgram& program : *list)
    {
        const int f = backwards ? kFiles - 1 - program.program : program.program;
        sounds[f] = soundOf(program, engine.label);
    }
    for (int p = 0; p < kFiles; ++p)
    {
        char text[64];
        engine.man.setMidiProgram(p, text);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Engine* engine = [] {
        QZ_Platform::setDebugSink(&silent);
        if (!std::freopen("/dev/null", "w", stdout))
            std::abort();
        return new Engine;
    }();
    if (size < 3)
        return 0;
    const char* kind[kFiles];
    for (int f = 0; f < kFiles; ++f)
        kind[f] = (data[0] >> f) & 1 ? "fxp" : "zqp";
    const std::size_t rest = size - 3;
    const std::size_t first = rest * data[1] / 255;
    const std::size_t second = first + (rest - first) * data[2] / 255;
    const char* text = reinterpret_cast<const char*>(data + 3);
    const std::string content[kFiles] = {std::string(text, first), std::string(text + first, second - first),
                                         std::string(text + second, rest - second)};
    std::string forwards[kFiles];
    std::string backwards[kFiles];
    build(*engine, content, kind, false, forwards);
    build(*engine, content, kind, true, backwards);
    for (int f = 0; f < kFiles; ++f)
        if (forwards[f] != backwards[f])
            std::abort();
    return 0;
}
