// libFuzzer harness for the binary parameter chunk: every input is applied as a chunk to a
// fresh engine with a product-like parameter table (the core with XY axes, slots and matrix
// slots, and modules with integer, float, smoothed, selector, reference, text, block, meter,
// hidden and instance parameters), then the chunk is read back, applied again and read once
// more, with a core process call in between. Any crash, sanitizer report or endless loop is a
// fault: chunks come from host state and the MIDI program store.
//
// Fuzzed in a libFuzzer build, with clang:
//   CXX=clang++ CC=clang cmake -S . -B build-fuzz -G Ninja -DZQ_BUILD_FUZZERS=ON
//       -DCMAKE_CXX_FLAGS="-g -O1 -fsanitize=address,undefined -fsanitize=fuzzer-no-link"   (one line)
//   cmake --build build-fuzz --target zq_fuzz_paramchunk
//   build-fuzz/tools/zq_fuzz_paramchunk -timeout=5 -max_len=2048 corpus/
#include "QZ_AudioMan.h"
#include "QZ_AudioObject.h"
#include "QZ_ParaMan.h"
#include "QZ_Platform.h"
#include "QZ_ProcessSlot.h"
#include "QZ_ProcessState.h"
#include "QZ_STD.h"
#include "QZ_Types.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

namespace
{

struct Param
{
    const char* shortName;
    int type;
    float minValue;
    float maxValue;
    float defaultValue;
    int flags;
    bool hasPointer;
};

// A module of the given parameters; keeps every value (and the text and block storage) in
// one byte area, and answers the modulation outputs it declares.
class ChunkModule : public QZ_AudioObject
{
public:
    ChunkModule(QZ_AudioMan* manager, const char* name, const Param* params, int count, int modOutputs)
        : QZ_AudioObject(manager, name), records(static_cast<std::size_t>(count))
    {
        std::size_t offset = 0;
        for (int p = 0; p < count; ++p)
        {
            const Param& r = params[p];
            QZ_ParameterInfo(r.shortName, r.shortName, r.type, r.minValue, r.maxValue, r.defaultValue, "")
                .withFlags(r.flags)
                .storeTo(records[static_cast<std::size_t>(p)]);
            offsets.push_back(r.hasPointer ? offset : SIZE_MAX);
            if (r.hasPointer)
                offset += (r.type & 0xFF) == k_complex ? ((static_cast<std::size_t>(r.maxValue) + 15) & ~std::size_t{15}) : 16;
        }
        storage.assign(offset, 0);
        update(0, count, 0, modOutputs, modOutputs);
    }

    int getVoiceDataSize() override { return 16; }
    int getGlobalDataSize() override { return 0; }
    QZ_ParameterInfo* getParameterInfo(int port) override { return &records[static_cast<std::size_t>(port)]; }
    void* getParameterValuePointer(int port) override
    {
        const std::size_t offset = offsets[static_cast<std::size_t>(port)];
        return offset == SIZE_MAX ? nullptr : storage.data() + offset;
    }
    void setComplexParameter(const int*, const void* data, int length) override
    {
        // A module without storage takes its own copy, as a wavetable module would.
        block.assign(static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + length);
    }
    void* getParameterData(int) override
    {
        block.resize(kBlockBytes);
        return block.data();
    }

    static constexpr int kBlockBytes = 13; // the "Table" record's maxValue

private:
    std::vector<QZ_ParameterInfo> records;
    std::vector<std::size_t> offsets;
    std::vector<unsigned char> storage;
    std::vector<unsigned char> block;
};

constexpr Param kOscillator[] = {
    {"Wave", k_integer, 0, 7, 1, 0x4, true},
    {"Gain", k_float, -96, 12, 0, 0xE, true},      // smoothed, automatable, assignment target
    {"Pitch", k_float, -48, 48, 0, 0x8D, true},    // also tells the module of every change
    {"Fine", k_float, -1, 1, 0, 0x8, false},       // no value pointer: reaches parameterChanged
    {"ModSrc", k_integer, 0, 0, 0, 0x10, true},    // modulation-source selector
    {"Wrap", k_float, 0, 360, 0, 0x202, true},     // smoothed wrap-around
    {"Link", k_reference, -1, 0, -1, 0, true},     // names another parameter
    {"Name", 0x604, 0, 24, 0, 0x80, true},         // text
    {"Table", k_complex, 0, 13, 0, 0x80, false},   // block the module copies itself
    {"Level", k_meter, -100, 6, 0, 0, true},
    {"Hidden", k_float, 0, 1, 0, 0x100, true},
    {"Inst", k_integer, 0, 3, 0, 0x8000, true},
};

constexpr Param kEffect[] = {
    {"Mix", k_float, 0, 100, 50, 0x6, true},
    {"Type", k_integer, 0, 4, 0, 0x20, true},      // sends message 11
    {"Time", k_float, 1, 2000, 250, 0xA, true},
    {"Big", k_integer, -1e6f, 1e6f, 0, 0, true},
    {"Tiny", k_float, -1e-3f, 1e-3f, 0, 0x2, true},
};

class ChunkAudioMan : public QZ_AudioMan
{
public:
    ChunkAudioMan() : QZ_AudioMan(nullptr, 2, 2) {}
    // Nothing reaches the host or the MIDI-learn table from here.
    int notifyHost(int, int) override { return 0; }
    void setMidiLearnParameter(int) override {}
    void removeMidiAssignment(int) override {}
    void addMidiLearnParameter(int) override {}
    void clearMidiAssignments() override {}
};

void discardTrace(const char*)
{
}

void processOnce(QZ_ParaMan* paraMan, QZ_AudioMan& man)
{
    QZ_ProcessState* state = man.getProcessState();
    QZ_ProcessSlot slot{};
    slot.object = paraMan;
    slot.voiceData = paraMan->getVoiceData(0);
    int start = 0;
    int count = 16;
    paraMan->getProcessFunction(state)(&start, &count, &slot, state);
}

// Reads the chunk back and applies what was read, as a program change does.
void roundTrip(QZ_ParaMan* paraMan)
{
    int size = 0;
    const void* chunk = paraMan->getParameterChunk(&size);
    if (!chunk || size < 0)
        __builtin_trap();
    // The writer keeps its buffer: applying from it would read what the apply rewrites.
    const std::vector<unsigned char> copy(static_cast<const unsigned char*>(chunk),
                                          static_cast<const unsigned char*>(chunk) + size + 4);
    paraMan->setParameterChunk(copy.data(), static_cast<int>(copy.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool silenced = (QZ_Platform::setDebugSink(&discardTrace), QZ_STD::setTraceLogChooser(nullptr), true);
    (void)silenced;
    if (size > 65536)
        return 0;

    ChunkAudioMan man;
    auto* paraMan = new QZ_ParaMan(&man, 4, 2, 2);
    man.addModule(paraMan);
    man.addModule(new ChunkModule(&man, "OSC1: Osc1", kOscillator, static_cast<int>(std::size(kOscillator)), 2));
    man.addModule(new ChunkModule(&man, "OSC2: Osc2", kOscillator, static_cast<int>(std::size(kOscillator)), 2));
    man.addModule(new ChunkModule(&man, "FX: Effect", kEffect, static_cast<int>(std::size(kEffect)), 0));
    man.layoutModules();
    paraMan->buildParameterTable(man.getProcessState());

    // A buffer of exactly the input's size lets the sanitizer see any read past the chunk.
    const std::vector<std::uint8_t> chunk(data, data + size);
    paraMan->setParameterChunk(chunk.data(), static_cast<int>(chunk.size()));
    processOnce(paraMan, man);
    roundTrip(paraMan);
    processOnce(paraMan, man);
    roundTrip(paraMan);
    return 0;
}
