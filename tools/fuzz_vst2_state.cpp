// libFuzzer harness for what a VST 2 host and the disk hand the plug-in: the first input
// byte picks the road, the rest is the data, in a buffer of exactly its size.
//   0: a bank chunk through the host's setChunk (with its "#pgm=" line, if any),
//   1: a program chunk through setChunk,
//   2: a program file (".fxp") as the preset loader reads it,
//   3: MIDI events (4 bytes each: status, data 1, data 2, delta) through processEvents.
// After a chunk the state is saved and loaded again, and the second save must equal the
// first; the block after it must leave finite samples. One instance of the product serves
// every input, driven through the host stub.
//
// Fuzzed in a libFuzzer build, with clang:
//   CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DZQ_BUILD_FUZZERS=ON
//       -DCMAKE_CXX_FLAGS="-g -O1 -fsanitize=address,undefined -fsanitize=fuzzer-no-link"   (one line)
//   cmake --build build-fuzz --target zq_fuzz_vst2_state
//   build-fuzz/tools/zq_fuzz_vst2_state -timeout=20 -max_len=16384 corpus/
#include "QZ_AudioMan.h"
#include "QZ_Platform.h"
#include "QZ_ProgramFile.h"
#include "QZ_VST_Edit.h"
#include "QZ_VST_Editor.h"
#include "QZ_Vst2HostStub.h"
#include "Zelquorin_AudioMan.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
void silent(const char*) {}

QZ_AudioMan* makeProduct(std::uint32_t id)
{
    return new Zelquorin_AudioMan(id);
}

struct Instance
{
    QZ_Vst2HostStub host;
    AEffect* effect = nullptr;
    QZ_VST_Edit* plugin = nullptr;
    Instance()
    {
        QZ_Platform::setDebugSink(&silent);
        plugin = new QZ_VST_Edit(QZ_Vst2HostStub::callback(), Zelquorin_AudioMan::kPluginID, &makeProduct);
        new QZ_VST_Editor(plugin);
        effect = plugin->getAeffect();
    }
    std::intptr_t dispatch(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr)
    {
        return QZ_Vst2HostStub::dispatch(effect, opcode, index, value, ptr, 0.0f);
    }
    std::string chunk(bool isPreset)
    {
        void* data = nullptr;
        const std::intptr_t size = dispatch(Vst2::effGetChunk, isPreset ? 1 : 0, 0, &data);
        return data ? std::string(static_cast<const char*>(data), static_cast<std::size_t>(size)) : std::string();
    }
    void block()
    {
        static float left[128], right[128];
        float* outputs[2] = {left, right};
        effect->processReplacing(effect, nullptr, outputs, 128);
        for (int i = 0; i < 128; ++i)
            if (!std::isfinite(left[i]) || !std::isfinite(right[i]))
            {
                std::fprintf(stderr, "non-finite sample after the input\n");
                std::abort();
            }
    }
};

Instance& instance()
{
    static Instance* one = new Instance;
    return *one;
}

void roundTrip(Instance& plugin)
{
    const std::string first = plugin.chunk(false);
    std::vector<char> copy(first.begin(), first.end());
    plugin.dispatch(Vst2::effSetChunk, 0, static_cast<std::intptr_t>(copy.size()), copy.data());
    const std::string second = plugin.chunk(false);
    if (first != second)
    {
        std::fprintf(stderr, "saved state changed on reload\n--- first\n%s\n--- second\n%s\n", first.c_str(),
                     second.c_str());
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 65536)
        return 0;
    Instance& plugin = instance();
    const int road = data[0] % 4;
    std::vector<char> bytes(data + 1, data + size);
    const auto length = static_cast<std::intptr_t>(bytes.size());
    switch (road)
    {
    case 0:
    case 1:
        plugin.dispatch(Vst2::effSetChunk, road, length, bytes.empty() ? nullptr : bytes.data());
        roundTrip(plugin);
        break;
    case 2:
    {
        std::int64_t offset = 0;
        std::int64_t chunk = 0;
        if (QZ_ProgramFile::findChunk(bytes.data(), length, &offset, &chunk))
        {
            if (offset < 0 || chunk <= 0 || offset + chunk > length)
            {
                std::fprintf(stderr, "program chunk outside the file\n");
                std::abort();
            }
            // Exactly the chunk, so a read past it is caught.
            std::vector<char> exact(bytes.begin() + offset, bytes.begin() + offset + chunk);
            plugin.plugin->getAudioMan()->setStateInfo(exact.data(), static_cast<int>(exact.size()), 0);
            roundTrip(plugin);
        }
        break;
    }
    default:
    {
        const std::size_t count = bytes.size() / 4;
        std::vector<VstMidiEvent> events(count);
        std::vector<VstEvent*> list(count);
        for (std::size_t i = 0; i < count; ++i)
        {
            events[i].type = Vst2::kVstMidiType;
            events[i].byteSize = sizeof(VstMidiEvent);
            std::memcpy(events[i].midiData, &bytes[i * 4], 3);
            events[i].deltaFrames = static_cast<std::int8_t>(bytes[i * 4 + 3]);
            list[i] = &events[i];
        }
        VstEvents block;
        block.numEvents = static_cast<std::int32_t>(count);
        block.events = list.data();
        plugin.dispatch(Vst2::effProcessEvents, 0, 0, &block);
        break;
    }
    }
    plugin.block();
    plugin.host.clearCalls();
    return 0;
}
