// The built plug-in's editor open in a real X11 host window (a private Xvfb) while a host's
// threads drive the instance: the audio thread renders notes, automation and program changes
// that load presets, and the UI thread, between the editor's ticks on its run loop, loads
// states, sets and reads values, clicks the editor's next-preset button and closes and opens
// the editor again. The editor reads meters, modulation activity, texts and values as the
// audio thread writes them: run under ThreadSanitizer this shows every race between its
// reads and the blocks; in any build the samples stay finite and the editor shows what the
// engine holds.
// A second case has a host's worker thread set and take states (as hosts do when they save or
// restore in the background) while the UI thread opens and closes the editor.
// Disabled in the ordinary run of the suite: its own ctest entry runs it for a fixed time
// (ZQ_STRESS_SECONDS, default 10). Skipped when Xvfb cannot be started.
#include "PrivateXServer.h"
#include "ScopedEnv.h"
#include "StressSupport.h"
#include "Vst3Host.h"
#include "X11HostFrame.h"
#include "X11TestInput.h"

#include <boost/test/unit_test.hpp>

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace vst3host;
using TestX::HostFrame;
using TestX::PrivateXServer;

namespace
{
constexpr ParamID kProgramId = 400001;
constexpr ParamID kMidiBase = 200000;

} // namespace

BOOST_AUTO_TEST_SUITE(vst3_editor_thread_stress, *boost::unit_test::disabled() *
                                                     boost::unit_test::precondition(&TestX::xvfbAvailable))

BOOST_AUTO_TEST_CASE(anOpenEditor_whileBlocksPlayAndTheUiThreadLoadsStates)
{
    ScopedEnv display("DISPLAY", PrivateXServer::instance().displayName().c_str());
    const std::vector<std::vector<char>> presets = factoryPresetStates();
    BOOST_REQUIRE(!presets.empty());
    // Programs that name presets: a program change loads one on the audio thread.
    ProgramsInstance instance(256);
    Plugin& plugin = instance.plugin;
    IEditController* controller = instance.controller;
    const int published = controller->getParameterCount() - 113;
    BOOST_REQUIRE(published > 8);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(stressSeconds());
    std::atomic<bool> stop{false};
    std::atomic<long> nonFinite{0};
    std::atomic<long> blocks{0};
    std::atomic<long> loudBlocks{0};
    JoinedThread audio{stop, std::thread([&] {
        const int lengths[] = {256, 100, 64, 33, 256, 128};
        const ParamID automated[] = {0, 3, 7, static_cast<ParamID>(published - 1)};
        for (long block = 0; !stop.load(std::memory_order_relaxed); ++block)
        {
            const int frames = lengths[block % 6];
            for (ParamID id : automated)
                plugin.inputChanges.add(id, 0, 0.5 + 0.5 * std::sin(block * 0.01 + id));
            plugin.inputChanges.add(kMidiBase + 1, 0, (block % 128) / 127.0);
            if (block % 60 == 0)
                plugin.inputChanges.add(kProgramId, 0, ((block / 60) % 4) / 127.0);
            if (block % 60 == 30)
                plugin.events.legacyMidi(frames / 3, kCtrlProgramChange, static_cast<int8>((block / 60 + 2) % 4));
            if (block % 8 == 0)
                plugin.events.noteOn(0, static_cast<int16>(48 + block % 24), 0.8f);
            if (block % 8 == 5)
                plugin.events.noteOff(frames / 2, static_cast<int16>(48 + (block - 5) % 24));
            plugin.process(frames);
            const float peak = blockPeak(plugin, frames, nonFinite);
            if (peak > 1e-4f)
                loudBlocks.fetch_add(1, std::memory_order_relaxed);
            blocks.fetch_add(1, std::memory_order_relaxed);
        }
    })};

    // The UI thread: the editor opens, ticks on the host's run loop between the host's own
    // calls, takes a click and closes again, round after round.
    HostFrame host;
    PlugFrame frame;
    TestX::Input user(host.display);
    long opens = 0;
    long failedOpens = 0;
    long ticks = 0;
    long loads = 0;
    long refusedLoads = 0;
    long round = 0;
    do
    {
        const OpenEditor editor(controller, host, frame);
        if (!editor.attached)
            ++failedOpens;
        ++opens;
        const int firesBefore = frame.timerFires;
        for (int step = 0; step < 12; ++step, ++round)
        {
            frame.runFor(40);
            if (round % 3 == 0)
            {
                if (plugin.setState(presets[static_cast<std::size_t>(round / 3) % presets.size()]) != kResultOk)
                    ++refusedLoads;
                ++loads;
            }
            for (int i = 0; i < 4; ++i)
            {
                const auto id = static_cast<ParamID>((round * 7 + i * 13) % published);
                controller->setParamNormalized(id, ((round + i) % 11) / 10.0);
                BOOST_CHECK(std::isfinite(controller->getParamNormalized(id)));
            }
            // The header's next-preset button (the skin's 306, 7, 18 x 16): a preset the
            // editor loads itself.
            if (step == 6)
            {
                user.moveTo(host.editorWindow(), 315, 15);
                user.click();
            }
        }
        ticks += frame.timerFires - firesBefore;
    } while (std::chrono::steady_clock::now() < deadline || opens < 3);
    stop = true;
    audio.thread.join();

    BOOST_TEST_MESSAGE("editor stress: " << opens << " editors opened, " << ticks << " editor ticks, " << blocks.load()
                                         << " blocks (" << loudBlocks.load() << " sounding), " << loads
                                         << " state loads");
    BOOST_TEST(failedOpens == 0);
    BOOST_TEST(ticks >= opens * 4);
    BOOST_TEST(nonFinite.load() == 0);
    BOOST_TEST(refusedLoads == 0);
    BOOST_TEST(blocks.load() > 100);
    BOOST_TEST(loudBlocks.load() > 0);
}

BOOST_AUTO_TEST_CASE(anEditorOpening_whileAWorkerThreadSetsAndTakesStates)
{
    ScopedEnv display("DISPLAY", PrivateXServer::instance().displayName().c_str());
    const std::vector<std::vector<char>> presets = factoryPresetStates();
    BOOST_REQUIRE(!presets.empty());
    ProgramsInstance instance(256);
    Plugin& plugin = instance.plugin;
    IEditController* controller = instance.controller;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(stressSeconds());
    std::atomic<bool> stop{false};
    std::atomic<long> nonFinite{0};
    std::atomic<long> blocks{0};
    JoinedThread audio{stop, std::thread([&] {
        for (long block = 0; !stop.load(std::memory_order_relaxed); ++block)
        {
            if (block % 8 == 0)
                plugin.events.noteOn(0, static_cast<int16>(48 + block % 24), 0.8f);
            if (block % 8 == 5)
                plugin.events.noteOff(40, static_cast<int16>(48 + (block - 5) % 24));
            plugin.process(128);
            blockPeak(plugin, 128, nonFinite);
            blocks.fetch_add(1, std::memory_order_relaxed);
        }
    })};

    // The worker: a state set, then the state taken, which the UI thread hands to the
    // controller as JUCE's hosts do.
    std::mutex takenMutex;
    std::vector<char> taken;
    std::atomic<long> loads{0};
    std::atomic<long> refusedLoads{0};
    std::atomic<long> failedTakes{0};
    JoinedThread worker{stop, std::thread([&] {
        std::vector<char> state;
        for (std::size_t i = 0; !stop.load(std::memory_order_relaxed); ++i)
        {
            if (plugin.setState(presets[i % presets.size()]) != kResultOk)
                refusedLoads.fetch_add(1, std::memory_order_relaxed);
            loads.fetch_add(1, std::memory_order_relaxed);
            if (plugin.getState(state) != kResultOk || state.size() <= 4)
                failedTakes.fetch_add(1, std::memory_order_relaxed);
            const std::lock_guard<std::mutex> lock(takenMutex);
            taken = state;
        }
    })};

    HostFrame host;
    PlugFrame frame;
    long opens = 0;
    long failedOpens = 0;
    long controllerStates = 0;
    do
    {
        const OpenEditor editor(controller, host, frame);
        if (!editor.attached)
            ++failedOpens;
        ++opens;
        for (int step = 0; step < 3; ++step)
        {
            frame.runFor(30);
            std::vector<char> state;
            {
                const std::lock_guard<std::mutex> lock(takenMutex);
                state = taken;
            }
            if (!state.empty())
            {
                MemoryStream stream(state);
                BOOST_CHECK(controller->setComponentState(&stream) == kResultOk);
                ++controllerStates;
            }
        }
    } while (std::chrono::steady_clock::now() < deadline || opens < 3 || loads.load() < 3);
    stop = true;
    worker.thread.join();
    audio.thread.join();

    BOOST_TEST_MESSAGE("worker stress: " << opens << " editors opened, " << loads.load() << " states set and taken, "
                                         << controllerStates << " controller states, " << blocks.load() << " blocks");
    BOOST_TEST(failedOpens == 0);
    BOOST_TEST(refusedLoads.load() == 0);
    BOOST_TEST(failedTakes.load() == 0);
    BOOST_TEST(nonFinite.load() == 0);
    BOOST_TEST(controllerStates > 0);
    // The restarts the worker's loads ask for reach the host on its UI thread only.
    BOOST_TEST(plugin.handler().callsOffThread(std::this_thread::get_id()) == 0);
    BOOST_TEST(plugin.handler().callCount() > 0);
}

BOOST_AUTO_TEST_SUITE_END()
