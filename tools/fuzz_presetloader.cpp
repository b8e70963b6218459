// libFuzzer harness for the preset text loader: the input's first byte picks the load mode
// (preset, complete state, module import into a module), the rest is the state, handed over
// in a buffer of exactly its size without a terminator, as hosts and preset files may. One
// small engine (core module and two modules with every parameter kind) serves all inputs.
// After each load the state is written, loaded again and written again: the two texts must
// agree. Any crash, sanitizer report or disagreement is a fault: states come from untrusted
// files and hosts.
//
// Fuzzed in a libFuzzer build, with clang:
//   CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DZQ_BUILD_FUZZERS=ON
//       -DCMAKE_CXX_FLAGS="-g -O1 -fsanitize=address,undefined -fsanitize=fuzzer-no-link"   (one line)
//   cmake --build build-fuzz --target zq_fuzz_presetloader
//   build-fuzz/tools/zq_fuzz_presetloader -timeout=10 -max_len=16384 corpus/
#include "QZ_AudioMan.h"
#include "QZ_AudioObject.h"
#include "QZ_ModSourceInfo.h"
#include "QZ_ParaMan.h"
#include "QZ_Platform.h"
#include "QZ_Types.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
void silent(const char*) {}

// Integer (by name), float, reference, selector, a text and a byte block.
class FuzzModule : public QZ_AudioObject
{
public:
    FuzzModule(QZ_AudioMan* manager, const char* name) : QZ_AudioObject(manager, name)
    {
        QZ_ParameterInfo("Mode", "Mode", k_integer, 0, 2, 1, "").withFlags(0x4000).storeTo(records[0]);
        QZ_ParameterInfo("Gain", "Gain", k_float, -100, 100, 14.5f, "").withFlags(0xF).storeTo(records[1]);
        QZ_ParameterInfo("Ref", "Ref", k_reference, -1, 0, -1, "").storeTo(records[2]);
        QZ_ParameterInfo("Sel", "Sel", k_integer, 0, 0, 0, "").withFlags(kPF_modSource).storeTo(records[3]);
        QZ_ParameterInfo("Name", "Name", k_complexText, 0, 32, 0, "").storeTo(records[4]);
        QZ_ParameterInfo("Blk", "Block", k_complex, 0, 12, 0, "").withFlags(0x8000000).storeTo(records[5]);
        update(0, kCount, 0, 1, 1);
    }
    int getVoiceDataSize() override { return 16; }
    int getGlobalDataSize() override { return 0; }
    QZ_ParameterInfo* getParameterInfo(int port) override { return &records[port]; }
    void* getParameterValuePointer(int port) override
    {
        switch (port)
        {
        case 0: return &mode;
        case 1: return &gain;
        case 4: return name;
        case 5: return block;
        default: return nullptr;
        }
    }
    int getValueStrings(int port, const char (**names)[32]) override
    {
        static constexpr char kNames[3][32] = {"off", "on", "it's"};
        if (port != 0)
            return 0;
        *names = kNames;
        return 3;
    }

private:
    static constexpr int kCount = 6;
    QZ_ParameterInfo records[kCount];
    std::int32_t mode = 0;
    float gain = 0;
    char name[32] = {};
    unsigned char block[12] = {};
};

struct Engine
{
    Engine() : man(nullptr, 2, 0)
    {
        paraMan = new QZ_ParaMan(&man, 0, 0, 0);
        man.addModule(paraMan);
        man.addModule(osc1 = new FuzzModule(&man, "OSC1: Osc1"));
        man.addModule(new FuzzModule(&man, "LFOG: Lfo"));
        man.layoutModules();
        paraMan->buildParameterTable(man.getProcessState());
        std::snprintf(man.getProcessDescription()->productName, 32, "%s", "Zelquorin");
    }
    QZ_AudioMan man;
    QZ_ParaMan* paraMan;
    FuzzModule* osc1;
};

std::string state(QZ_ParaMan* paraMan)
{
    int size = 0;
    const char* text = paraMan->getStateInfo(&size);
    return std::string(text, static_cast<std::size_t>(size));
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
    if (size < 1)
        return 0;
    const int mode = data[0] % 3;
    QZ_ParaMan* paraMan = engine->paraMan;
    const int selMod = engine->man.getParameterProvider()->getNumParameters(false) > 0 && mode == 2
                           ? engine->osc1->getModuleIndex()
                           : 0;
    for (int i = 0; i < paraMan->getParameterCount(); ++i)
        if (std::strcmp(paraMan->getParameterTable()[i].shortName, "SelMod") == 0)
            paraMan->setParameterValue(i, static_cast<float>(selMod), 44100, true);
    std::vector<char> exact(data + 1, data + size);
    paraMan->setStateInfo(exact.data(), static_cast<int>(exact.size()), mode);

    for (int i = 0; i < paraMan->getParameterCount(); ++i)
        if (std::strcmp(paraMan->getParameterTable()[i].shortName, "SelMod") == 0)
            paraMan->setParameterValue(i, 0, 44100, true);
    const std::string first = state(paraMan);
    std::vector<char> copy(first.begin(), first.end());
    paraMan->setStateInfo(copy.data(), static_cast<int>(copy.size()), 1);
    if (state(paraMan) != first)
        std::abort();
    return 0;
}
