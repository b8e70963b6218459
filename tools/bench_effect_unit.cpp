// Cost of the effect unit's phaser in the default sound's settings (Speed 35, Modulation 60,
// Feedback 18.5, Mix 37) at 48 kHz: one 64-sample call of a sounding stereo input, its LFO
// moving the allpass coefficient every call, with range(0) choosing the plain sample loop (1)
// or the product's four-sample groups (0). Reported per call and per second of audio. Run by
// hand (not a ctest entry): build/tools/zq_bench_effect_unit
#include "CombSynFX.h"
#include "CombSynFXParams.h"
#include "CombSynOsc.h"
#include "ModuleRig.h"
#include "QZ_DenormalGuard.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
constexpr float kRate = 48000.0f;
constexpr int kChunk = 64;

struct PhaserUnit : ModuleRig
{
    CombSynFX fx{&manager, "FXU1: EffectUnit1"};
    QZ_ProcessSlot unit{};

    PhaserUnit() : ModuleRig(kRate)
    {
        using namespace CombSynFXParams;
        attach(fx);
        fx.memoryAssigned(&state);
        set(kMode, 3);
        set(kSped, 35.0f);
        set(kDpth, 60.0f);
        set(kFeeB, 18.5f);
        set(kLCut, 46.0f);
        set(kMix, 37.0f);
        fx.prepare();
        unit = slot(fx, 0, 2);
        unit.process = fx.getProcessFunction(&state);
    }
    template <typename T>
    void set(int port, T value)
    {
        *static_cast<T*>(fx.getParameterValuePointer(port)) = value;
    }
};

void BM_phaser(benchmark::State& bench)
{
    const bool plain = bench.range(0) != 0;
    CombSynOsc::usePlainLoops(plain);
    QZ_Platform::DenormalGuard flushDenormals;
    PhaserUnit rig;
    float* left = rig.state.workArea + 2 * 64;
    float* right = left + 64;
    float input[kChunk * 8];
    float phase = 0.0f;
    for (float& x : input)
    {
        phase += 0.0137f;
        x = phase > 1.0f ? (phase -= 2.0f) : phase;
    }
    int round = 0;
    const auto began = std::chrono::steady_clock::now();
    for (auto _ : bench)
    {
        const float* from = input + kChunk * (round++ & 7);
        for (int i = 0; i < kChunk; ++i)
        {
            left[i] = 0.3f * from[i];
            right[i] = -0.2f * from[i];
        }
        int start = 0;
        int count = kChunk / 16;
        rig.unit.process(&start, &count, &rig.unit, &rig.state);
        benchmark::DoNotOptimize(left[kChunk - 1]);
    }
    const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - began;
    CombSynOsc::usePlainLoops(false);
    const double audioSeconds = static_cast<double>(bench.iterations()) * kChunk / kRate;
    bench.counters["ms_per_audio_second"] = audioSeconds > 0.0 ? spent.count() / audioSeconds : 0.0;
}
BENCHMARK(BM_phaser)->ArgName("plain")->Arg(0)->Arg(1);
} // namespace

BENCHMARK_MAIN();
