// Cost of the built plug-in's process call as a host sees it: the VST 3 bundle loaded through our
// own test host (tools/vst3host), at 48 kHz in realtime mode, or at the rate ZQ_BENCH_RATE gives
// in Hz (the run's context says "rate").
// - idleBlocks: no note, after the last note's release and the effect unit's tail, in host blocks
//   of 256 and 32 samples: the floor a plug-in costs in a session where it is silent.
// - heldVoices: 16 held voices of the default sound in blocks of 256, MultiCore off and on, on
//   idle cores and with every core the process may use busy with one competing thread that
//   spins at normal priority (a DAW's other tracks). Reported as the median wall time of one
//   process call; run it pinned to two cores that share a cache, with repetitions:
//     taskset -c 2,3 build/tools/zq_bench_plugin --benchmark_filter=heldVoices --benchmark_repetitions=5
// - heldVoicesInTurn: the same, with two instances, MultiCore off and on, processing eight blocks
//   each in turn: the two medians and their ratio, which a busy machine disturbs far less.
// - heldVoiceCount: 0, 1 and 8 held voices of the default sound as a fresh instance plays them
//   (MultiCore off, blocks of 256): the median wall time of one call, from which a voice's cost
//   beyond a no-note run follows; pin it to one core and interleave two builds' bundles.
// - heldVoiceCountInTurn: the same, and 16 voices (with heldVoices' voice count), on two builds'
//   bundles in one process (ZQ_BENCH_BUNDLE and ZQ_BENCH_BUNDLE_B), eight blocks each in turn:
//   both medians and their ratio, with the notes on a 16-sample unit's start or between two.
// - stateLoadsInTurn: a host's setState on the UI thread while the instance is active, on the
//   two builds' bundles (ZQ_BENCH_BUNDLE and ZQ_BENCH_BUNDLE_B) in turn: two states one after
//   the other (a host stepping between sounds), or the state the instance holds again (a host
//   that reloads on every restart). Both medians and their ratio.
// - idleBlocksInTurn: idleBlocks on the bundle and on ZQ_BENCH_BUNDLE_B's in one process, eight
//   blocks each in turn, with the editor closed (editor:0), open in both (1) or open in the
//   second only (2; the same bundle twice gives an open editor's cost). An open editor sits in a
//   window of the X display DISPLAY names (Xvfb will do) and ticks every 25 ms of audio, as in a
//   host's run loop, between the timed blocks. Both medians and their ratio.
// - workWhileBlocksPlay: what a host's UI thread does while a held note plays in real time in
//   blocks of 64 (another thread): the editor opens and closes (work:0; DISPLAY as above), a state
//   is taken (1), the state held is set again (2), states of two sounds are set in turn (3). The
//   median of the work's time and the blocks of exact silence per work (silent_blocks).
// ZQ_BENCH_BUNDLE names another bundle to load (a build of an older commit, say), so two
// plug-ins are measured through one host. Run by hand, never by ctest.
#include "RealTimeBlocks.h"
#include "Vst3Host.h"
#include "Zelquorin_AudioMan.h"

#include <benchmark/benchmark.h>
#include <pthread.h>
#if defined(ZQ_BENCH_X11)
#include <X11/Xlib.h>
#endif
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace Steinberg;
using namespace Steinberg::Vst;

// The rate every case runs at: ZQ_BENCH_RATE in Hz, 48 kHz when it is unset or not a rate
// from 8 to 384 kHz.
double benchRate()
{
    const char* text = std::getenv("ZQ_BENCH_RATE");
    char* end = nullptr;
    const double rate = text && *text ? std::strtod(text, &end) : 0.0;
    return end && *end == '\0' && rate >= 8000.0 && rate <= 384000.0 ? rate : 48000.0;
}

const double kRate = benchRate();
// Engine parameters that no host automates sit at this base plus their index.
constexpr ParamID kUnpublishedBase = 100000;

std::string bundlePath()
{
    const char* other = std::getenv("ZQ_BENCH_BUNDLE");
    return other && *other ? std::string(other) : std::string(ZQ_VST3_BUNDLE);
}

// The bundle heldVoiceCountInTurn compares with bundlePath(); empty when none is named.
std::string secondBundlePath()
{
    const char* second = std::getenv("ZQ_BENCH_BUNDLE_B");
    return second && *second ? std::string(second) : std::string();
}

// The host id of a voice circuit parameter, from the product's own table.
ParamID circuitParameter(const char* name)
{
    Zelquorin_AudioMan man(Zelquorin_AudioMan::kPluginID);
    man.initialize();
    const int index = man.findParameterIndex("VCC", name);
    return index >= 0 ? kUnpublishedBase + static_cast<ParamID>(index) : 0;
}

// A loaded, prepared plug-in with a fresh ZELQUORIN_BASE.
struct LoadedPlugin
{
    std::filesystem::path base;
    std::unique_ptr<vst3host::Module> module;
    std::unique_ptr<vst3host::Plugin> plugin;
    std::string error; // why it did not load, naming the bundle; empty when it did

    explicit LoadedPlugin(int block, bool manyVoicesMultiCore = false, bool multiCore = false,
                          const std::string& bundle = bundlePath())
    {
        char pattern[] = "/tmp/zq_bench_plugin.XXXXXX";
        base = ::mkdtemp(pattern);
        ::setenv("ZELQUORIN_BASE", base.c_str(), 1);
        module = std::make_unique<vst3host::Module>(bundle);
        const vst3host::ClassEntry* entry = module->ok() ? module->firstAudioModule() : nullptr;
        if (!entry)
        {
            error = vst3host::whyNotLoaded(bundle, *module, nullptr);
            return;
        }
        plugin = std::make_unique<vst3host::Plugin>(*module, *entry);
        if (!plugin->ok())
        {
            error = vst3host::whyNotLoaded(bundle, *module, plugin.get());
            plugin.reset();
            return;
        }
        if (manyVoicesMultiCore)
        {
            // Set before activation, as a state would: applied at once, workers started.
            IEditController* controller = plugin->getController();
            const ParamID voices = circuitParameter("Voices");
            controller->setParamNormalized(voices, controller->plainParamToNormalized(voices, 2.0));
            const ParamID switchId = circuitParameter("MuCore");
            controller->setParamNormalized(switchId, multiCore ? 1.0 : 0.0);
        }
        vst3host::PluginSetup setup;
        setup.sampleRate = kRate;
        setup.maxBlock = block;
        setup.processMode = kRealtime;
        if (plugin->prepare(setup) != kResultOk)
        {
            error = "\"" + bundle + "\" refuses to process at " + std::to_string(static_cast<int>(kRate)) +
                    " Hz in blocks of " + std::to_string(block);
            plugin.reset();
        }
    }
    ~LoadedPlugin()
    {
        plugin.reset();
        module.reset();
        std::error_code ignored;
        std::filesystem::remove_all(base, ignored);
    }
    bool ok() const { return plugin != nullptr; }

    void play(int block, double seconds)
    {
        const int blocks = static_cast<int>(seconds * kRate / block);
        for (int i = 0; i < blocks; ++i)
            step(block);
    }
    void step(int block)
    {
        plugin->context.projectTimeMusic += block / kRate * 2.0;
        plugin->context.continousTimeSamples += block;
        plugin->process(block);
    }
};

void startContext(vst3host::Plugin& plugin)
{
    plugin.context.state = ProcessContext::kPlaying | ProcessContext::kTempoValid | ProcessContext::kTimeSigValid |
                           ProcessContext::kProjectTimeMusicValid;
    plugin.context.sampleRate = kRate;
    plugin.context.tempo = 120.0;
    plugin.context.timeSigNumerator = 4;
    plugin.context.timeSigDenominator = 4;
}

// Quantile q of the call times, in microseconds; 0 for none.
double quantileMicroseconds(std::vector<std::int64_t>& nanoseconds, double q)
{
    if (nanoseconds.empty())
        return 0.0;
    const auto at = nanoseconds.begin() + static_cast<std::ptrdiff_t>(q * static_cast<double>(nanoseconds.size() - 1));
    std::nth_element(nanoseconds.begin(), at, nanoseconds.end());
    return static_cast<double>(*at) / 1e3;
}

// Median and first decile of the calls' times, in microseconds.
void reportCalls(benchmark::State& state, std::vector<std::int64_t>& nanoseconds)
{
    if (nanoseconds.empty())
        return;
    state.counters["median_us"] = quantileMicroseconds(nanoseconds, 0.5);
    state.counters["p10_us"] = quantileMicroseconds(nanoseconds, 0.1);
}

// range(0): host block.
void idleBlocks(benchmark::State& state)
{
    const int block = static_cast<int>(state.range(0));
    LoadedPlugin loaded(block);
    if (!loaded.ok())
    {
        state.SkipWithError(loaded.error.c_str());
        return;
    }
    vst3host::Plugin& plugin = *loaded.plugin;
    startContext(plugin);
    plugin.events.noteOn(0, 60, 0.8f);
    loaded.play(block, 0.1);
    plugin.events.noteOff(0, 60);
    // The effect unit skips its work after 30000 silent chunks: 40 s in chunks of 64.
    loaded.play(block, 45.0);
    const auto began = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        loaded.step(block);
        benchmark::DoNotOptimize(plugin.output(0));
        benchmark::ClobberMemory();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const double audio = static_cast<double>(state.iterations()) * block / kRate;
    state.counters["ms_per_audio_second"] = seconds * 1e3 / audio;
}

// One thread per core the process may use, each spinning at normal priority on its core.
class Spinners
{
public:
    explicit Spinners(bool start)
    {
        if (!start)
            return;
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        sched_getaffinity(0, sizeof(allowed), &allowed);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &allowed))
                threads.emplace_back([this, cpu] {
                    cpu_set_t one;
                    CPU_ZERO(&one);
                    CPU_SET(cpu, &one);
                    pthread_setaffinity_np(pthread_self(), sizeof(one), &one);
                    while (!stop.load(std::memory_order_relaxed))
                        spun.fetch_add(1, std::memory_order_relaxed);
                });
    }
    ~Spinners()
    {
        stop.store(true);
        for (std::thread& t : threads)
            t.join();
    }

private:
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> spun{0};
    std::vector<std::thread> threads;
};

// One block of the instance, its wall time kept while there is room.
// Times one call of work into calls, as long as their reserved room lasts (nothing allocates
// between two timed calls).
template <typename Work>
void timedCall(std::vector<std::int64_t>& calls, Work&& work)
{
    const auto began = std::chrono::steady_clock::now();
    work();
    const auto ended = std::chrono::steady_clock::now();
    if (calls.size() < calls.capacity())
        calls.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(ended - began).count());
}

void timedStep(LoadedPlugin& loaded, int block, std::vector<std::int64_t>& calls)
{
    timedCall(calls, [&] { loaded.step(block); });
    benchmark::DoNotOptimize(loaded.plugin->output(0));
}

// Voices held from the start, `lowest`, then `step` semitones apart, played in for half a second;
// with `between`, each note a few samples after the start, between two 16-sample units.
void holdVoices(LoadedPlugin& loaded, int voices, int block, int lowest, int step, bool between = false)
{
    startContext(*loaded.plugin);
    for (int v = 0; v < voices; ++v)
        loaded.plugin->events.noteOn(between ? 3 + v % 13 : 0, static_cast<int16>(lowest + step * v), 0.8f);
    loaded.play(block, 0.5);
}

// range(0): MultiCore off/on; range(1): idle cores / busy cores.
void heldVoices(benchmark::State& state)
{
    constexpr int kBlock = 256;
    LoadedPlugin loaded(kBlock, true, state.range(0) != 0);
    if (!loaded.ok())
    {
        state.SkipWithError(loaded.error.c_str());
        return;
    }
    holdVoices(loaded, 16, kBlock, 36, 3);
    const Spinners competitors(state.range(1) != 0);
    std::vector<std::int64_t> calls;
    calls.reserve(1u << 20);
    for (auto _ : state)
        timedStep(loaded, kBlock, calls);
    reportCalls(state, calls);
}

// The counters timeInTurn reports: each instance's median block time and the second's over the
// first's.
struct InTurnCounters
{
    const char* first;
    const char* second;
    const char* ratio;
};

// Both medians of calls timed in turn and the second's over the first's.
void reportInTurn(benchmark::State& state, std::vector<std::int64_t>& firstCalls, std::vector<std::int64_t>& secondCalls,
                  const InTurnCounters& names)
{
    const double firstMedian = quantileMicroseconds(firstCalls, 0.5);
    const double secondMedian = quantileMicroseconds(secondCalls, 0.5);
    state.counters[names.first] = firstMedian;
    state.counters[names.second] = secondMedian;
    state.counters[names.ratio] = firstMedian > 0.0 ? secondMedian / firstMedian : 0.0;
}

// Eight blocks of one instance, then eight of the other, for as long as the benchmark runs.
void timeInTurn(benchmark::State& state, LoadedPlugin& first, LoadedPlugin& second, int block,
                const InTurnCounters& names)
{
    constexpr int kBlocksInTurn = 8;
    std::vector<std::int64_t> firstCalls;
    std::vector<std::int64_t> secondCalls;
    firstCalls.reserve(1u << 20);
    secondCalls.reserve(1u << 20);
    for (auto _ : state)
    {
        for (int k = 0; k < kBlocksInTurn; ++k)
            timedStep(first, block, firstCalls);
        for (int k = 0; k < kBlocksInTurn; ++k)
            timedStep(second, block, secondCalls);
    }
    reportInTurn(state, firstCalls, secondCalls, names);
}

// range(0): held voices, on a fresh instance with its default settings.
void heldVoiceCount(benchmark::State& state)
{
    constexpr int kBlock = 256;
    LoadedPlugin loaded(kBlock);
    if (!loaded.ok())
    {
        state.SkipWithError(loaded.error.c_str());
        return;
    }
    holdVoices(loaded, static_cast<int>(state.range(0)), kBlock, 48, 2);
    std::vector<std::int64_t> calls;
    calls.reserve(1u << 20);
    for (auto _ : state)
        timedStep(loaded, kBlock, calls);
    reportCalls(state, calls);
}

// The bundle and ZQ_BENCH_BUNDLE_B's loaded side by side; neither, with the benchmark skipped,
// when the second is not named or either does not load.
struct TwoBuilds
{
    std::unique_ptr<LoadedPlugin> a;
    std::unique_ptr<LoadedPlugin> b;
    bool ok() const { return a && b; }
};

TwoBuilds loadTwoBuilds(benchmark::State& state, int block, bool manyVoices)
{
    TwoBuilds builds;
    const std::string second = secondBundlePath();
    if (second.empty())
    {
        state.SkipWithError("ZQ_BENCH_BUNDLE_B names no bundle");
        return builds;
    }
    auto a = std::make_unique<LoadedPlugin>(block, manyVoices, false, bundlePath());
    auto b = std::make_unique<LoadedPlugin>(block, manyVoices, false, second);
    if (!a->ok() || !b->ok())
    {
        state.SkipWithError((!a->ok() ? a->error : b->error).c_str());
        return builds;
    }
    builds.a = std::move(a);
    builds.b = std::move(b);
    return builds;
}

// range(0): held voices; range(1): the notes between two units' starts (1) or on one (0).
// heldVoiceCount on the bundle and on ZQ_BENCH_BUNDLE_B's in one process
// (two builds' libraries side by side), eight blocks each in turn: the medians of both and their
// ratio, which the bursts of a shared machine disturb far less than two processes one after the
// other.
void heldVoiceCountInTurn(benchmark::State& state)
{
    constexpr int kBlock = 256;
    // More than the default sound's eight voices take the voice count heldVoices sets.
    const TwoBuilds builds = loadTwoBuilds(state, kBlock, state.range(0) > 8);
    if (!builds.ok())
        return;
    LoadedPlugin& a = *builds.a;
    LoadedPlugin& b = *builds.b;
    holdVoices(a, static_cast<int>(state.range(0)), kBlock, 48, 2, state.range(1) != 0);
    holdVoices(b, static_cast<int>(state.range(0)), kBlock, 48, 2, state.range(1) != 0);
    timeInTurn(state, a, b, kBlock, {"a_median_us", "b_median_us", "b_over_a"});
}

// range(0): idle cores / busy cores. Two instances, MultiCore off and on, processing eight blocks
// each in turn (about a millisecond): whatever else the machine runs, and the clock it lets the
// cores keep, slows both alike, where two runs one after the other may meet different loads.
// The workers of the one with MultiCore on sleep through the other's blocks and wake for the
// first of its own, as between the blocks of a host in real time.
void heldVoicesInTurn(benchmark::State& state)
{
    constexpr int kBlock = 256;
    LoadedPlugin off(kBlock, true, false);
    LoadedPlugin on(kBlock, true, true);
    if (!off.ok() || !on.ok())
    {
        state.SkipWithError((!off.ok() ? off.error : on.error).c_str());
        return;
    }
    for (LoadedPlugin* loaded : {&off, &on})
        holdVoices(*loaded, 16, kBlock, 36, 3);
    const Spinners competitors(state.range(0) != 0);
    timeInTurn(state, off, on, kBlock, {"off_median_us", "on_median_us", "on_over_off"});
}
#if defined(ZQ_BENCH_X11)
// An instance's editor, open in a window of its own on the display, with the frame's run loop,
// whose timers the benchmark fires as a host's loop would.
class OpenEditor
{
public:
    OpenEditor(Display* display, vst3host::Plugin& plugin) : display(display)
    {
        IEditController* controller = plugin.getController();
        view = controller ? controller->createView("editor") : nullptr;
        if (!view)
            return;
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1000, 700, 0, 0, 0);
        XMapWindow(display, window);
        XSync(display, False);
        view->setFrame(&frame);
        if (view->attached(reinterpret_cast<void*>(window), kPlatformTypeX11EmbedWindowID) != kResultOk)
        {
            view->setFrame(nullptr);
            view->release();
            view = nullptr;
        }
    }
    ~OpenEditor()
    {
        if (view)
        {
            view->removed();
            view->setFrame(nullptr);
            view->release();
        }
        if (window)
            XDestroyWindow(display, window);
        XSync(display, False);
    }
    OpenEditor(const OpenEditor&) = delete;
    OpenEditor& operator=(const OpenEditor&) = delete;
    bool ok() const { return view != nullptr; }
    // The host's loop: the editor's events and its timers.
    void tick()
    {
        frame.runFor(0);
        frame.fireTimers();
    }

private:
    Display* display;
    ::Window window = 0;
    IPlugView* view = nullptr;
    vst3host::PlugFrame frame;
};
#endif

// range(0): host block; range(1): 0 no editor, 1 both editors open, 2 the second's only.
void idleBlocksInTurn(benchmark::State& state)
{
    const int block = static_cast<int>(state.range(0));
    const int editors = static_cast<int>(state.range(1));
    const TwoBuilds builds = loadTwoBuilds(state, block, false);
    if (!builds.ok())
        return;
    LoadedPlugin& a = *builds.a;
    LoadedPlugin& b = *builds.b;
    for (LoadedPlugin* loaded : {&a, &b})
    {
        startContext(*loaded->plugin);
        loaded->plugin->events.noteOn(0, 60, 0.8f);
        loaded->play(block, 0.1);
        loaded->plugin->events.noteOff(0, 60);
    }
#if defined(ZQ_BENCH_X11)
    Display* display = editors != 0 ? XOpenDisplay(nullptr) : nullptr;
    if (editors != 0 && !display)
    {
        state.SkipWithError("an open editor needs an X display (DISPLAY)");
        return;
    }
    std::unique_ptr<OpenEditor> editorA;
    std::unique_ptr<OpenEditor> editorB;
    if (editors == 1)
        editorA = std::make_unique<OpenEditor>(display, *a.plugin);
    if (editors != 0)
        editorB = std::make_unique<OpenEditor>(display, *b.plugin);
    if ((editorA && !editorA->ok()) || (editorB && !editorB->ok()))
    {
        editorA.reset();
        editorB.reset();
        XCloseDisplay(display);
        state.SkipWithError("the editor did not open");
        return;
    }
#else
    if (editors != 0)
    {
        state.SkipWithError("built without X11: no editor opens");
        return;
    }
#endif
    // The editors tick every 25 ms of audio, between the timed blocks.
    const double blocksPerTick = 0.025 * kRate / block;
    double sinceTick = 0.0;
    auto tickWhenDue = [&] {
        sinceTick += 1.0;
        if (sinceTick < blocksPerTick)
            return;
        sinceTick -= blocksPerTick;
#if defined(ZQ_BENCH_X11)
        if (editorA)
            editorA->tick();
        if (editorB)
            editorB->tick();
#endif
    };
    // Past the effect unit's tail (see idleBlocks), the editors ticking meanwhile.
    const int quietBlocks = static_cast<int>(45.0 * kRate / block);
    for (int i = 0; i < quietBlocks; ++i)
    {
        a.step(block);
        b.step(block);
        tickWhenDue();
    }
    constexpr int kBlocksInTurn = 8;
    std::vector<std::int64_t> callsA;
    std::vector<std::int64_t> callsB;
    callsA.reserve(1u << 20);
    callsB.reserve(1u << 20);
    for (auto _ : state)
    {
        for (int k = 0; k < kBlocksInTurn; ++k)
            timedStep(a, block, callsA);
        for (int k = 0; k < kBlocksInTurn; ++k)
        {
            timedStep(b, block, callsB);
            tickWhenDue();
        }
    }
    reportInTurn(state, callsA, callsB, {"a_median_us", "b_median_us", "b_over_a"});
#if defined(ZQ_BENCH_X11)
    editorA.reset();
    editorB.reset();
    if (display)
        XCloseDisplay(display);
#endif
}

// Two states of one instance: the one it starts with and one with its first parameter moved.
struct TwoStates
{
    std::vector<char> first;
    std::vector<char> second;
};

TwoStates twoStates(LoadedPlugin& loaded)
{
    TwoStates states;
    vst3host::Plugin& plugin = *loaded.plugin;
    IEditController* controller = plugin.getController();
    ParameterInfo info{};
    plugin.getState(states.first);
    if (!controller || controller->getParameterInfo(0, info) != kResultOk)
        return states;
    controller->setParamNormalized(info.id, controller->getParamNormalized(info.id) < 0.5 ? 0.9 : 0.1);
    plugin.process(256);
    plugin.getState(states.second);
    plugin.setState(states.first);
    return states;
}

// range(0): 0 two states in turn, 1 the state held again.
void stateLoadsInTurn(benchmark::State& state)
{
    constexpr int kBlock = 256;
    const TwoBuilds builds = loadTwoBuilds(state, kBlock, false);
    if (!builds.ok())
        return;
    LoadedPlugin& a = *builds.a;
    LoadedPlugin& b = *builds.b;
    const bool again = state.range(0) != 0;
    const TwoStates statesA = twoStates(a);
    const TwoStates statesB = twoStates(b);
    std::vector<std::int64_t> callsA;
    std::vector<std::int64_t> callsB;
    callsA.reserve(1u << 20);
    callsB.reserve(1u << 20);
    long turn = 0;
    for (auto _ : state)
    {
        const bool odd = !again && (turn++ % 2) != 0;
        timedCall(callsA, [&] { a.plugin->setState(odd ? statesA.second : statesA.first); });
        timedCall(callsB, [&] { b.plugin->setState(odd ? statesB.second : statesB.first); });
    }
    reportInTurn(state, callsA, callsB, {"a_median_us", "b_median_us", "b_over_a"});
}
// A host's audio thread in real time for workWhileBlocksPlay: a held note in blocks of 64 at
// 48 kHz, each due a block's length after the one before; it counts the blocks of exact silence
// once the note sounds.
class RealTimeBlocks
{
public:
    static constexpr int kBlock = 64;
    explicit RealTimeBlocks(LoadedPlugin& loaded) : loaded(loaded)
    {
        thread = std::thread([this] { play(); });
        while (!sounding.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~RealTimeBlocks()
    {
        stop = true;
        thread.join();
    }
    RealTimeBlocks(const RealTimeBlocks&) = delete;
    RealTimeBlocks& operator=(const RealTimeBlocks&) = delete;
    long silentBlocks() const { return silent.load(); }

private:
    void play()
    {
        vst3host::Plugin& plugin = *loaded.plugin;
        plugin.events.noteOn(0, 57, 0.8f);
        vst3host::BlockPace pace(kBlock, kRate);
        while (!stop.load(std::memory_order_relaxed))
        {
            loaded.step(kBlock);
            if (!vst3host::exactSilence(plugin, kBlock))
                sounding = true;
            else if (sounding.load(std::memory_order_relaxed))
                silent.fetch_add(1, std::memory_order_relaxed);
            pace.waitForNext();
        }
    }

    LoadedPlugin& loaded;
    std::atomic<bool> stop{false};
    std::atomic<bool> sounding{false};
    std::atomic<long> silent{0};
    std::thread thread;
};

// range(0): what the UI thread does while a held note plays in real time: 0 the editor opens
// and closes, 1 a state is taken, 2 the state held is set again, 3 another sound's state is set.
// The median of the work's wall time and the blocks of exact silence it cost, per time.
void workWhileBlocksPlay(benchmark::State& state)
{
    const int work = static_cast<int>(state.range(0));
    // Prepared for the 256 frames twoStates renders.
    LoadedPlugin loaded(256);
    if (!loaded.ok())
    {
        state.SkipWithError(loaded.error.c_str());
        return;
    }
    vst3host::Plugin& plugin = *loaded.plugin;
    startContext(plugin);
    std::vector<char> held;
    plugin.getState(held);
    const TwoStates states = twoStates(loaded);
#if defined(ZQ_BENCH_X11)
    Display* display = work == 0 ? XOpenDisplay(nullptr) : nullptr;
    if (work == 0 && !display)
    {
        state.SkipWithError("an open editor needs an X display (DISPLAY)");
        return;
    }
#else
    if (work == 0)
    {
        state.SkipWithError("built without X11: no editor opens");
        return;
    }
#endif
    std::vector<std::int64_t> calls;
    calls.reserve(1u << 16);
    std::vector<char> taken;
    long turn = 0;
    long silent = 0;
    {
        const RealTimeBlocks blocks(loaded);
        for (auto _ : state)
        {
            switch (work)
            {
#if defined(ZQ_BENCH_X11)
            case 0:
                timedCall(calls, [&] {
                    OpenEditor editor(display, plugin);
                    if (!editor.ok())
                        state.SkipWithError("the editor did not open");
                    editor.tick();
                });
                break;
#endif
            case 1: timedCall(calls, [&] { plugin.getState(taken); }); break;
            case 2: timedCall(calls, [&] { plugin.setState(held); }); break;
            default:
                timedCall(calls, [&] { plugin.setState((turn++ % 2) != 0 ? states.second : states.first); });
                break;
            }
            // A host's UI thread does other things between two of these.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        silent = blocks.silentBlocks();
    }
#if defined(ZQ_BENCH_X11)
    if (display)
        XCloseDisplay(display);
#endif
    reportCalls(state, calls);
    // Another sound ends the note: silence after its fade is no gap.
    if (work < 3)
        state.counters["silent_blocks"] =
            benchmark::Counter(static_cast<double>(silent), benchmark::Counter::kAvgIterations);
}
} // namespace

BENCHMARK(idleBlocks)->ArgName("block")->Arg(256)->Arg(32)->UseRealTime();
BENCHMARK(heldVoices)->ArgNames({"MultiCore", "busy"})->ArgsProduct({{0, 1}, {0, 1}})->UseRealTime()->MinTime(2.0);
BENCHMARK(heldVoiceCount)->ArgName("voices")->Arg(0)->Arg(1)->Arg(8)->UseRealTime()->MinTime(2.0);
BENCHMARK(heldVoiceCountInTurn)
    ->ArgNames({"voices", "between"})
    ->ArgsProduct({{0, 1, 8, 16}, {0, 1}})
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(heldVoicesInTurn)->ArgName("busy")->Arg(0)->Arg(1)->UseRealTime()->MinTime(2.0);
BENCHMARK(idleBlocksInTurn)
    ->ArgNames({"block", "editor"})
    ->ArgsProduct({{256, 32}, {0, 1, 2}})
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(stateLoadsInTurn)->ArgName("again")->Arg(0)->Arg(1)->UseRealTime()->MinTime(2.0);
BENCHMARK(workWhileBlocksPlay)->ArgName("work")->Arg(0)->Arg(1)->Arg(2)->Arg(3)->UseRealTime()->MinTime(2.0);

int main(int argc, char** argv)
{
    char rate[32];
    std::snprintf(rate, sizeof rate, "%g", kRate);
    benchmark::AddCustomContext("rate", rate);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
