// The plug-in driven exactly as a host drives it: loaded with dlopen, created through its
// factory, prepared, fed with events and rendered block by block.
#include "AllocationCounting.h"
#include "QZ_VST3_Processor_diZo.h"
#include "Vst3Host.h"
#include "Vst3TestProcessor.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <ostream>
#include <vector>

using namespace vst3host;

// The replaced operator new below is malloc underneath; GCC cannot see that pairing.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"


namespace
{
std::atomic<bool> countAllocations{false};
std::atomic<int> allocations{0};

// The strongest periodicity of the signal between 50 Hz and 2 kHz, by autocorrelation.
double estimatePitch(const std::vector<float>& signal, double rate)
{
    const int minLag = static_cast<int>(rate / 2000.0);
    const int maxLag = static_cast<int>(rate / 50.0);
    const int n = static_cast<int>(signal.size()) - maxLag;
    double best = -1.0;
    int bestLag = 0;
    for (int lag = minLag; lag <= maxLag; ++lag)
    {
        double sum = 0.0;
        for (int i = 0; i < n; ++i)
            sum += static_cast<double>(signal[static_cast<std::size_t>(i)]) * signal[static_cast<std::size_t>(i + lag)];
        if (sum > best)
        {
            best = sum;
            bestLag = lag;
        }
    }
    return bestLag ? rate / bestLag : 0.0;
}
} // namespace

#if ZQ_COUNT_ALLOCATIONS
// Counts the allocations of the whole test program while a window is open. The replaced
// forms keep the standard library's allocator underneath.
void* operator new(std::size_t size)
{
    if (countAllocations.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void operator delete(void* p) noexcept
{
    std::free(p); // NOLINT: pairs with the malloc above
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
#endif

BOOST_AUTO_TEST_SUITE(vst3_host_render)

BOOST_AUTO_TEST_CASE(host_rendersANoteAtItsPitchThroughTheFactory)
{
    Module module(ZQ_PLUGIN_LIBRARY);
    BOOST_REQUIRE_MESSAGE(module.ok(), module.error());
    const ClassEntry* entry = module.firstAudioModule();
    BOOST_REQUIRE(entry);
    Plugin plugin(module, *entry);
    BOOST_REQUIRE_MESSAGE(plugin.ok(), plugin.error());
    BOOST_REQUIRE(plugin.getController());
    PluginSetup setup;
    setup.sampleRate = 44100.0;
    setup.maxBlock = 256;
    BOOST_REQUIRE(plugin.prepare(setup) == kResultOk);

    std::vector<float> left;
    const int blocks = 44100 / 256;
    for (int b = 0; b < blocks; ++b)
    {
        if (b == 0)
            plugin.events.noteOn(10, 69, 100.0f / 127.0f);
        BOOST_REQUIRE(plugin.process(256) == kResultOk);
        left.insert(left.end(), plugin.output(0), plugin.output(0) + 256);
    }
    double peak = 0.0;
    for (float v : left)
    {
        BOOST_REQUIRE(std::isfinite(v));
        peak = std::max(peak, std::fabs(static_cast<double>(v)));
    }
    BOOST_TEST(peak > 1e-3);
    // The default sound transposes an octave down: note 69 sounds at 220 Hz.
    const std::vector<float> steady(left.begin() + 8192, left.begin() + 8192 + 8192);
    BOOST_TEST(estimatePitch(steady, 44100.0) == 220.0, boost::test_tools::tolerance(0.03));
}

// Rates a host may hand over: past 768 kHz the plug-in refuses as it does below 1 kHz, and
// keeps the rate it had; the highest rate it takes still plays.
struct RateRow
{
    double rate;
    tresult answer;
};
const RateRow kRates[] = {{8.2e6, kInvalidArgument}, {1.0e7, kInvalidArgument}, {768001.0, kInvalidArgument},
                          {999.0, kInvalidArgument}, {768000.0, kResultOk}};
std::ostream& operator<<(std::ostream& out, const RateRow& row)
{
    return out << row.rate << " Hz";
}

BOOST_DATA_TEST_CASE(setupProcessing_refusesRatesPast768kHzAsBelow1kHz, boost::unit_test::data::make(kRates), row)
{
    Module module(ZQ_PLUGIN_LIBRARY);
    BOOST_REQUIRE_MESSAGE(module.ok(), module.error());
    Plugin plugin(module, *module.firstAudioModule());
    BOOST_REQUIRE_MESSAGE(plugin.ok(), plugin.error());
    PluginSetup setup;
    setup.sampleRate = row.rate;
    setup.maxBlock = 256;
    BOOST_TEST(plugin.prepare(setup) == row.answer);
    if (row.answer != kResultOk)
    {
        // The host goes on at a usable rate.
        setup.sampleRate = 44100.0;
        BOOST_REQUIRE(plugin.prepare(setup) == kResultOk);
    }
    plugin.events.noteOn(0, 60, 0.8f);
    for (int b = 0; b < 8; ++b)
        BOOST_REQUIRE(plugin.process(256) == kResultOk);
    double peak = 0.0;
    for (int i = 0; i < 256; ++i)
    {
        BOOST_REQUIRE(std::isfinite(plugin.output(0)[i]));
        peak = std::max(peak, std::fabs(static_cast<double>(plugin.output(0)[i])));
    }
    BOOST_TEST(peak > 0.0);
}

// A host that changes the rate after loading (deactivate, setupProcessing, activate) gets
// lines sized and cleared for the new rate: a low note then plays sample for sample as in a
// plug-in loaded at that rate. Lower rates keep the memory sized for the higher one.
struct RateChangeRow
{
    double loadedAt;
    double playedAt;
};
const RateChangeRow kRateChanges[] = {{96000.0, 44100.0}, {44100.0, 96000.0}, {48000.0, 48000.0}, {22050.0, 192000.0}};
std::ostream& operator<<(std::ostream& out, const RateChangeRow& row)
{
    return out << row.loadedAt << " Hz to " << row.playedAt << " Hz";
}

std::vector<float> playLowChord(Plugin& plugin)
{
    plugin.events.noteOn(0, 24, 0.9f);
    plugin.events.noteOn(0, 60, 0.9f);
    std::vector<float> out;
    for (int b = 0; b < 24; ++b)
    {
        BOOST_REQUIRE(plugin.process(256) == kResultOk);
        out.insert(out.end(), plugin.output(0), plugin.output(0) + 256);
        out.insert(out.end(), plugin.output(1), plugin.output(1) + 256);
    }
    return out;
}

BOOST_DATA_TEST_CASE(rateChangeAfterLoad_playsAsALoadAtThatRate, boost::unit_test::data::make(kRateChanges), row)
{
    Module module(ZQ_PLUGIN_LIBRARY);
    BOOST_REQUIRE_MESSAGE(module.ok(), module.error());
    PluginSetup setup;
    setup.maxBlock = 256;
    setup.processMode = kRealtime;
    Plugin changed(module, *module.firstAudioModule());
    BOOST_REQUIRE_MESSAGE(changed.ok(), changed.error());
    setup.sampleRate = row.loadedAt;
    BOOST_REQUIRE(changed.prepare(setup) == kResultOk);
    changed.getProcessor()->setProcessing(0);
    changed.getComponent()->setActive(0);
    setup.sampleRate = row.playedAt;
    BOOST_REQUIRE(changed.prepare(setup) == kResultOk);
    const std::vector<float> afterChange = playLowChord(changed);

    Plugin loaded(module, *module.firstAudioModule());
    BOOST_REQUIRE_MESSAGE(loaded.ok(), loaded.error());
    BOOST_REQUIRE(loaded.prepare(setup) == kResultOk);
    const std::vector<float> atLoad = playLowChord(loaded);

    double peak = 0.0;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < atLoad.size(); ++i)
    {
        peak = std::max(peak, std::fabs(static_cast<double>(atLoad[i])));
        differing += afterChange[i] != atLoad[i];
    }
    BOOST_TEST(peak > 1e-3);
    BOOST_TEST(differing == 0u);
}

BOOST_AUTO_TEST_CASE(process_allocatesNothingOnTheAudioThread)
{
    if (!ZQ_COUNT_ALLOCATIONS)
    {
        BOOST_TEST_MESSAGE("allocation counting is off under the sanitizers");
        return;
    }
    auto* processor = new QZ_VST3_Processor_diZo;
    HostApplication application;
    ComponentHandler handler;
    processor->initialize(&application);
    processor->setComponentHandler(&handler);
    ProcessSetup setup{kRealtime, kSample32, 256, 44100.0};
    processor->setupProcessing(setup);
    EventList events;
    ParameterChanges input;
    ParameterChanges output;
    std::vector<float> left(256), right(256);
    float* channels[2] = {left.data(), right.data()};
    AudioBusBuffers bus{};
    bus.numChannels = 2;
    bus.channelBuffers32 = channels;
    ProcessContext context{};
    context.tempo = 128.0;
    context.timeSigNumerator = 4;
    context.timeSigDenominator = 4;
    ProcessData data{};
    data.numSamples = 256;
    data.numOutputs = 1;
    data.outputs = &bus;
    data.inputParameterChanges = &input;
    data.outputParameterChanges = &output;
    data.inputEvents = &events;
    data.processContext = &context;
    // Warm up: the first blocks settle the voice settings.
    for (int i = 0; i < 4; ++i)
        processor->process(data);
    QZ_AudioMan& man = *processor->getAudioMan();
    const int published = man.getNumParameters(true);
    int total = 0;
    for (int block = 0; block < 16; ++block)
    {
        events.clear();
        input.clear();
        output.clear();
        events.noteOn(block * 8, static_cast<Steinberg::int16>(48 + block), 0.8f);
        events.noteOff(200, static_cast<Steinberg::int16>(47 + block));
        input.add(static_cast<ParamID>(block % published), 0, 0.5);
        input.add(200000 + 130 + 1, 3, block / 16.0);
        input.add(200000 + 129, 3, 0.5);
        input.add(400000, 0, 0.0);
        man.setParameterNormalized((block + 1) % published, 0.25f, true); // reported back
        countAllocations = true;
        allocations = 0;
        processor->process(data);
        countAllocations = false;
        total += allocations.load();
        context.projectTimeMusic += 256.0 / 44100.0 * 128.0 / 60.0;
    }
    BOOST_TEST(total == 0);
    processor->terminate();
    processor->release();
}

BOOST_AUTO_TEST_SUITE_END()
