// Cost of the AAX render callback: batches of stereo instances of the product, held notes,
// through the host stub as an AAX host calls it. Run by hand: zq_bench_aax.
#include "AAX_HostStub.h"
#include "QZ_AAX_EffectDescription.h"
#include "QZ_AAX_Parameters.h"
#include "Zelquorin_AudioMan.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
QZ_AudioMan* makeAudioMan(std::uint32_t id)
{
    return new Zelquorin_AudioMan(id);
}

// Owns the stub host and its instances. Members are destroyed in reverse order, so the raw
// pointers in `batch` go first, then the instances they point to, and the host last.
struct Rig
{
    AAX_HostStub host;
    std::vector<std::unique_ptr<AAX_HostStub::Instance>> instances;
    std::vector<AAX_HostStub::Instance*> batch;

    Rig(int count, int frames, bool bypassed)
    {
        // The factory is in place before the first instance is made, so the instances can build
        // the product's audio manager.
        QZ_AAX_Parameters::setAudioManFactory(&makeAudioMan);
        host.describe(&GetEffectDescriptions);
        AAX_HostStub::InstanceSettings settings;
        // The declared maximum is the length later rendered, so each render call fills the largest
        // block.
        settings.maxBlock = frames;
        for (int k = 0; k < count; ++k)
        {
            instances.push_back(host.instantiate(0, 1, settings));
            AAX_HostStub::Instance& i = *instances.back();
            if (bypassed)
            {
                i.updateParameter("MasterBypassID", 1.0);
                i.generateCoefficients();
            }
            batch.push_back(&i);
        }
        // One block is rendered before timing starts, so the cost of a first render stays out of
        // the figures. The notes queued below are still waiting when the timed loop begins.
        AAX_HostStub::render(batch.data(), count, frames);
        // Note-on messages for notes 48, 55, 62 and 69 at velocity 100. No note-off follows, so
        // the keys stay held for the whole run.
        for (AAX_HostStub::Instance* i : batch)
            for (int note = 0; note < 4; ++note)
                i->queueMidi(0, 0x90, static_cast<std::uint8_t>(48 + 7 * note), 100);
    }
};

void BM_AAXRender(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const int frames = static_cast<int>(state.range(1));
    const bool bypassed = state.range(2) != 0;
    Rig rig(count, frames, bypassed);
    for (auto _ : state)
    {
        // MIDI thru and the bypass path included; four notes keep sounding.
        AAX_HostStub::render(rig.batch.data(), count, frames);
        benchmark::DoNotOptimize(rig.batch[0]->output(0)[0]);
        // Emptied after each render, so MIDI posted by one iteration does not pile up into the
        // next.
        for (AAX_HostStub::Instance* i : rig.batch)
            i->clearPostedMidi();
    }
    // An item is one frame of one instance: 4 instances of 256 frames count 1024 per iteration,
    // which makes the rates comparable across the argument sets.
    state.SetItemsProcessed(state.iterations() * count * frames);
}
} // namespace

// The second set is the reference: the first differs from it only in block length, the third only
// in instance count and the fourth only in bypass.
BENCHMARK(BM_AAXRender)
    ->ArgNames({"instances", "frames", "bypassed"})
    ->Args({1, 64, 0})
    ->Args({1, 256, 0})
    ->Args({4, 256, 0})
    ->Args({1, 256, 1})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
