// Cost of the VST 2 adapter's audio-thread side, driven through the host stub: one 64-sample
// block of the default sound without notes (the adapter's share: process level, channel
// pointers, transport, denormal guard, over the engine's idle block), and handing a block's
// worth of MIDI events to the engine. Run by hand, never by ctest:
//   build/tools/zq_bench_vst2
#include "QZ_Platform.h"
#include "QZ_VST_Edit.h"
#include "QZ_Vst2HostStub.h"
#include "Zelquorin_AudioMan.h"

#include <benchmark/benchmark.h>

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
    AEffect* effect;
    Instance()
    {
        QZ_Platform::setDebugSink(&silent);
        host.time.tempo = 120.0;
        host.time.timeSigNumerator = 4;
        host.time.timeSigDenominator = 4;
        effect = (new QZ_VST_Edit(QZ_Vst2HostStub::callback(), Zelquorin_AudioMan::kPluginID, &makeProduct))->getAeffect();
        QZ_Vst2HostStub::dispatch(effect, Vst2::effSetSampleRate, 0, 0, nullptr, 44100.0f);
        QZ_Vst2HostStub::dispatch(effect, Vst2::effMainsChanged, 0, 1);
    }
    ~Instance() { QZ_Vst2HostStub::close(effect); }
};

void processBlock(benchmark::State& state)
{
    Instance plugin;
    std::vector<float> left(64), right(64);
    float* outputs[2] = {left.data(), right.data()};
    for (auto _ : state)
    {
        plugin.effect->processReplacing(plugin.effect, nullptr, outputs, 64);
        benchmark::DoNotOptimize(left.data());
        plugin.host.clearCalls();
    }
}

void processEvents(benchmark::State& state)
{
    Instance plugin;
    constexpr int kEvents = 32;
    std::vector<VstMidiEvent> events(kEvents);
    std::vector<VstEvent*> list(kEvents);
    for (int i = 0; i < kEvents; ++i)
    {
        events[i].type = Vst2::kVstMidiType;
        events[i].deltaFrames = i;
        events[i].midiData[0] = 0xE0;
        events[i].midiData[1] = static_cast<std::uint8_t>(i);
        events[i].midiData[2] = 0x40;
        list[i] = &events[i];
    }
    VstEvents block;
    block.numEvents = kEvents;
    block.events = list.data();
    std::vector<float> left(64), right(64);
    float* outputs[2] = {left.data(), right.data()};
    for (auto _ : state)
    {
        QZ_Vst2HostStub::dispatch(plugin.effect, Vst2::effProcessEvents, 0, 0, &block);
        state.PauseTiming();
        plugin.effect->processReplacing(plugin.effect, nullptr, outputs, 64);
        plugin.host.clearCalls();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}
} // namespace

BENCHMARK(processBlock);
BENCHMARK(processEvents);

BENCHMARK_MAIN();
