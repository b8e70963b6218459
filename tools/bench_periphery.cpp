// Cost of the engine's periphery paths on the audio thread: the latency-compensated bypass
// (feeding and rendering the delay lines), the multi-bus renderer, the multichannel path with
// four channels, and one call of the arpeggiator with a held chord. Instances have no sound
// modules, so the figures are the paths' own overhead. Run by hand (not a ctest entry):
// build/tools/zq_bench_periphery
#include "QZ_AudioMan.h"
#include "QZ_AudioManCore.h"
#include "QZ_CircuitObject.h"
#include "QZ_ProcessState.h"
#include "QZ_VoiceCircuitMin.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// Builds bare engine instances and calls their entry points directly, with no host around them.
// Instance wraps a BusAudioMan whose channel and bus counts are chosen for the path to measure,
// and attach() must hand its process state the block length and buffers before a render, feed or
// process call. ArpInstance instead sets up one voice circuit by hand and keeps a copy of its
// process slot, so the benchmark can call the circuit's function without going through the
// engine's own processing.
class BusAudioMan : public QZ_AudioMan
{
public:
    BusAudioMan(int channels, int outputBusses) : QZ_AudioMan(nullptr, 8, 0), channels(channels), busses(outputBusses)
    {
        QZ_AudioManCore::install(*this);
    }
    void createModules() override
    {
        // Only the layout is described and no module is added. This works on a finished object
        // only: a virtual call from the base constructor would not reach this override, and
        // channels and busses are set after that constructor.
        description.channelsPerBus = channels;
        description.outputBusses = busses;
    }
    int channels;
    int busses;
};

struct Instance
{
    Instance(int channels, int outputBusses) : man(channels, outputBusses)
    {
        man.initialize();
        man.setSetting(1, 1);
        man.reset();
        // Two buffers per channel, input at 2c and output at 2c + 1: channel 1 uses buffers 2 and
        // 3.
        buffers.assign(static_cast<std::size_t>(2 * channels), {});
    }
    // The state keeps raw pointers into the vectors. assign() may reallocate, so the pointers are
    // stored after it, and resizing a buffer elsewhere would leave them dangling.
    void attach(int samples)
    {
        QZ_ProcessState& state = *man.getProcessState();
        state.blockLength = samples;
        for (int c = 0; c < man.channels; ++c)
        {
            auto& in = buffers[static_cast<std::size_t>(2 * c)];
            auto& out = buffers[static_cast<std::size_t>(2 * c + 1)];
            in.assign(static_cast<std::size_t>(samples), 0.25f);
            out.assign(static_cast<std::size_t>(samples), 0.0f);
            state.inputs[c] = in.data();
            state.outputs[c] = out.data();
        }
    }
    BusAudioMan man;
    std::vector<std::vector<float>> buffers;
};

void BM_bypassRender(benchmark::State& state)
{
    Instance instance(2, 1);
    const int samples = static_cast<int>(state.range(0));
    instance.attach(samples);
    for (auto _ : state)
        benchmark::DoNotOptimize(instance.man.renderBypass());
    state.SetItemsProcessed(state.iterations() * samples);
}
BENCHMARK(BM_bypassRender)->Arg(64)->Arg(512);

void BM_bypassFeed(benchmark::State& state)
{
    Instance instance(2, 1);
    const int samples = static_cast<int>(state.range(0));
    instance.attach(samples);
    for (auto _ : state)
        instance.man.feedBypassDelay();
    state.SetItemsProcessed(state.iterations() * samples);
}
BENCHMARK(BM_bypassFeed)->Arg(64)->Arg(512);

void BM_multiBusRenderer(benchmark::State& state)
{
    Instance instance(2, 2);
    const int samples = static_cast<int>(state.range(0));
    instance.attach(samples);
    for (auto _ : state)
        instance.man.process();
    state.SetItemsProcessed(state.iterations() * samples);
}
// 64 and 512 are whole multiples of 64, while 100 leaves 36 samples over, so an uneven block
// length is measured too.
BENCHMARK(BM_multiBusRenderer)->Arg(64)->Arg(100)->Arg(512);

void BM_multiChannelPath(benchmark::State& state)
{
    Instance instance(4, 1);
    const int samples = static_cast<int>(state.range(0));
    instance.attach(samples);
    for (auto _ : state)
        instance.man.process();
    // Items are frames, not channel samples: a 512-sample pass counts 512, though four channels
    // carry 2048 input samples.
    state.SetItemsProcessed(state.iterations() * samples);
}
BENCHMARK(BM_multiChannelPath)->Arg(64)->Arg(100)->Arg(512);

// The arpeggiator circuit alone: a default-section voice circuit without children.
struct ArpInstance
{
    ArpInstance()
    {
        vcc = new QZ_VoiceCircuitMin(&man, "VCC: VoiceCircuit", 16, 1, 2, 2);
        man.addModule(vcc);
        man.layoutModules();
        s = man.getProcessState();
        // The rate and both sample durations are set by hand and must agree, so change all three
        // together. At 120 beats per minute one beat is 24000 samples.
        s->sampleRate = 48000.0f;
        s->sampleTime = 1.0f / 48000.0f;
        s->secondsPerSample = 1.0 / 48000.0;
        s->tempo = 120.0;
        QZ_VoiceCircuitGlobals* g = vcc->globals();
        const int globals[6] = {0, 0, 0, 2, 16, 0};
        for (int i = 0; i < 6; ++i)
            g->arpGlobals[i] = globals[i];
        for (QZ_ArpStep& step : g->arpSteps)
            step = {2, 0, 3, 1, 0, 0.0f};
        g->voiceStack = 1;
        g->mode = QZ_VoiceCircuitMin::kArpeggiator;
        int port = 2;
        float v = 3.0f;
        vcc->parameterChanged(&port, &v, nullptr);
        // Called explicitly because this setup runs no engine block before the circuit is used.
        vcc->applyPendingVoiceMode();
        QZ_CircuitGlobalHeader* header = man.getMainCircuit()->globalHeader();
        // The matching slot is copied by value, so later changes to the local slot leave the
        // engine's own table as it was.
        for (int i = 0; i < header->numSlots; ++i)
            if (header->slots[i].object == vcc)
                slot = header->slots[i];
        // Asked for only after the mode and process state are set, so the choice of function can
        // depend on them.
        slot.process = vcc->getProcessFunction(s);
        // The four keys are sent once and no further event follows, so the chord stays held
        // through all iterations.
        for (int key : {60, 64, 67, 71})
            vcc->receiveEvent(0, 0, static_cast<float>(key), 100.0f, 0);
    }
    QZ_AudioMan man{nullptr, 4, 0};
    QZ_VoiceCircuitMin* vcc;
    QZ_ProcessState* s;
    QZ_ProcessSlot slot{};
};

void BM_arpeggiatorCall(benchmark::State& state)
{
    ArpInstance arp;
    for (auto _ : state)
    {
        // Both values are passed by non-const pointer, so they are set afresh for each call in
        // case the function changes them.
        int start = 0;
        int count = 4;
        arp.slot.process(&start, &count, &arp.slot, arp.s);
    }
    // A count of 4 is credited as 64 samples, that is 16 samples per unit.
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_arpeggiatorCall);
} // namespace

BENCHMARK_MAIN();
