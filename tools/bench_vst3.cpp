// Cost of a block through the VST 3 adapter: 16 held voices of the default sound at 44.1 kHz
// in host blocks of 64 samples, each block with an event and two controller lanes as a host
// sends them, against the same block straight into the audio manager. Reported as
// nanoseconds per output sample. Run by hand, never by ctest:
//   build/tools/zq_bench_vst3
#include "QZ_AudioMan.h"
#include "QZ_ProcessState.h"
#include "QZ_VST3_Processor_diZo.h"
#include "Vst3HostObjects.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace
{
using namespace Steinberg;
using namespace Steinberg::Vst;

constexpr int kRate = 44100;
constexpr int kBlock = 64;

void blockThroughAdapter(benchmark::State& state)
{
    const bool throughAdapter = state.range(0) != 0;
    auto* processor = new QZ_VST3_Processor_diZo;
    vst3host::HostApplication application;
    processor->initialize(&application);
    ProcessSetup setup{kRealtime, kSample32, kBlock, static_cast<double>(kRate)};
    processor->setupProcessing(setup);
    QZ_AudioMan& man = *processor->getAudioMan();
    man.setParameterValue(man.findParameterIndex("VCC", "Voices"), 2.0f, false);

    vst3host::EventList events;
    vst3host::ParameterChanges input;
    vst3host::ParameterChanges output;
    std::vector<float> left(kBlock), right(kBlock);
    float* channels[2] = {left.data(), right.data()};
    AudioBusBuffers bus{};
    bus.numChannels = 2;
    bus.channelBuffers32 = channels;
    ProcessContext context{};
    context.tempo = 120.0;
    context.timeSigNumerator = 4;
    context.timeSigDenominator = 4;
    ProcessData data{};
    data.numSamples = kBlock;
    data.numOutputs = 1;
    data.outputs = &bus;
    data.inputParameterChanges = &input;
    data.outputParameterChanges = &output;
    data.inputEvents = &events;
    data.processContext = &context;
    processor->process(data);
    for (int v = 0; v < 16; ++v)
        events.noteOn(0, static_cast<int16>(36 + 3 * v), 0.8f);
    processor->process(data);
    events.clear();
    for (int i = 0; i < kRate / 2 / kBlock; ++i)
        processor->process(data);

    QZ_ProcessState& ps = *man.getProcessState();
    int block = 0;
    const auto began = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        if (throughAdapter)
        {
            events.clear();
            input.clear();
            output.clear();
            events.polyPressure(3, 60, 0.5f);
            input.add(200000 + 11, 0, 0.5); // expression, as a host's automation lane
            input.add(200000 + 129, 7, 0.5);
            processor->process(data);
        }
        else
        {
            ps.blockLength = kBlock;
            ps.outputs[0] = left.data();
            ps.outputs[1] = right.data();
            man.process();
        }
        context.projectTimeMusic += kBlock / static_cast<double>(kRate) * 2.0;
        ++block;
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const double samples = static_cast<double>(state.iterations()) * kBlock;
    state.counters["ns_per_sample"] = seconds * 1e9 / samples;
    state.counters["realtime_factor"] = samples / kRate / seconds;
    processor->terminate();
    processor->release();
}
} // namespace

BENCHMARK(blockThroughAdapter)->ArgName("adapter")->Arg(0)->Arg(1)->UseRealTime();

BENCHMARK_MAIN();
