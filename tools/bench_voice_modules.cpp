// Per-voice cost of the voice mixer and of a per-voice LFO's smoothing: sixteen voices in turn,
// each 64-sample chunk in calls of range(1) units of 16 samples (4 for host blocks of 64 and
// more, 2 for 32), with range(0) choosing the plain loops (1) or the product's (0). Reported per
// sample of one voice; the mixer's range(2) chooses its eight-lane steady loop (1, the
// product's where the processor runs AVX) or the four-lane one (0). Run by hand (not a ctest
// entry): build/tools/zq_bench_voice_modules
#include "ModuleRig.h"
#include "QZ_DenormalGuard.h"
#include "QZ_Lfo.h"
#include "QZ_LfoParams.h"
#include "QZ_SimpleVoiceMixer.h"
#include "QZ_SimpleVoiceMixerParams.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr int kVoices = 16;
constexpr int kChunk = 64;

// One mixer with sixteen voices: the amplitude from buffer 1, the voices' pair channels 2 and 3.
struct MixerVoices : ModuleRig
{
    QZ_SimpleVoiceMixer mixer{&manager, "VCA1: VoiceMix", 2, 0};
    std::vector<QZ_ProcessSlot> slots;

    MixerVoices()
    {
        using namespace QZ_SimpleVoiceMixerParams;
        nextBuffer = 3;
        attach(mixer, kVoices);
        setSecondList(1, 1);
        set(mixer, kVol, 30.0f);
        set(mixer, kVCA, 1);
        set(mixer, kAttS, 1);
        for (int i = 0; i < 16; ++i)
            buffer(1)[i] = 0.5f + 0.03f * static_cast<float>(i);
        state.modBufferTable[1] = 1;
        for (int v = 0; v < kVoices; ++v)
        {
            slots.push_back(slot(mixer, v));
            mixer.handleVoiceEvent(v, 1, 1.0f, 60.0f, &state);
        }
    }
};

// A per-voice LFO (a vibrato) with sixteen voices, smoothing towards its sine from the start.
struct LfoVoices : ModuleRig
{
    QZ_ObjectHost host{8};
    QZ_Lfo lfo{&manager, "VBR: Vibrator", true, false};
    std::vector<QZ_ProcessSlot> slots;

    LfoVoices()
    {
        using namespace QZ_LfoParams;
        attach(lfo, kVoices);
        lfo.setHost(&host);
        set(lfo, kSync, 4);
        set(lfo, kWave, 0);
        set(lfo, kTrig, 1);
        set(lfo, kDly, 0.0f);
        lfo.prepare();
        for (int v = 0; v < kVoices; ++v)
        {
            slots.push_back(slot(lfo, v));
            lfo.handleVoiceEvent(v, 1, 1.0f, 60.0f, &state);
        }
    }
};

template <class Rig>
void runVoices(benchmark::State& bench, Rig& rig, void (*plain)(bool))
{
    QZ_Platform::DenormalGuard flushDenormals;
    plain(bench.range(0) != 0);
    const int units = static_cast<int>(bench.range(1));
    for (auto _ : bench)
        for (int start = 0; start < kChunk / 16; start += units)
            for (auto& s : rig.slots)
            {
                rig.run(s, start, units);
                benchmark::DoNotOptimize(rig.state.modBuffers);
                benchmark::DoNotOptimize(rig.state.workArea);
            }
    plain(false);
    bench.SetItemsProcessed(bench.iterations() * kChunk * kVoices);
}

void BM_voiceMixer(benchmark::State& bench)
{
    auto rig = std::make_unique<MixerVoices>();
    QZ_SimpleVoiceMixer::useWideLanes(bench.range(2) != 0);
    runVoices(bench, *rig, &QZ_SimpleVoiceMixer::usePlainLoops);
    QZ_SimpleVoiceMixer::useWideLanes(true);
}
BENCHMARK(BM_voiceMixer)->ArgNames({"plain", "units", "wide"})->ArgsProduct({{0, 1}, {4, 2}, {1, 0}});

void BM_lfoSmoothing(benchmark::State& bench)
{
    auto rig = std::make_unique<LfoVoices>();
    runVoices(bench, *rig, &QZ_Lfo::usePlainLoops);
}
BENCHMARK(BM_lfoSmoothing)->ArgNames({"plain", "units"})->ArgsProduct({{0, 1}, {4, 2}});
} // namespace

BENCHMARK_MAIN();
