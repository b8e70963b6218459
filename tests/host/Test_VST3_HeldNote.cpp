// A strict host: its audio thread plays a held note in real time (note 57, blocks of 32 and of 64
// samples at 48 kHz, each due a block's length after the one before) while its other threads do
// what a DAW user does meanwhile: open and close the editor, save and restore the session in the
// background, restore a state taken before the editor opened. Every block of the note must
// sound: a block of exact silence is a click. A state of another sound may end the note, but
// only through a fade: no step above the old sound's own largest steps.
// Disabled in the ordinary run of the suite: its own ctest entry runs it (some 20 seconds), and
// scripts/tsan.sh runs it under ThreadSanitizer. The editor's cases are skipped when Xvfb cannot
// be started.
#include "PrivateXServer.h"
#include "RealTimeBlocks.h"
#include "ScopedEnv.h"
#include "StressSupport.h"
#include "Vst3Host.h"
#include "X11HostFrame.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

using namespace vst3host;
using TestX::HostFrame;
using TestX::PrivateXServer;

namespace
{
constexpr double kRate = 48000.0;
constexpr int16 kHeldPitch = 57;
constexpr ParamID kProgramId = 400001;
const int kBlockSizes[] = {32, 64};

// The host's audio thread: the note starts with the first block and is held until the end. It
// counts the blocks of exact silence on both channels once the note has sounded, and keeps the
// first samples of channel 0 (as many as it was given room for).
class HeldNote
{
public:
    HeldNote(Plugin& plugin, int frames, double keptSeconds = 0.0)
        : plugin(plugin), frames(frames), kept(static_cast<std::size_t>(keptSeconds * kRate))
    {
        thread = std::thread([this] { play(); });
    }
    ~HeldNote() { finish(); }
    HeldNote(const HeldNote&) = delete;
    HeldNote& operator=(const HeldNote&) = delete;

    void finish()
    {
        stop = true;
        if (thread.joinable())
            thread.join();
    }
    // Waits until the note sounds (or a second has passed).
    void waitForSound() const
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (sounding.load() == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void playFor(double seconds) const { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }
    // The next block carries a program change, as a host's MIDI input hands it over.
    void changeProgram(int program) { programToSend = program; }

    long silentBlocks() const { return silent.load(); }
    long soundingBlocks() const { return sounding.load(); }
    long blocks() const { return played.load(); }
    // Samples played so far; after finish, what channel 0 played.
    long samples() const { return played.load() * frames; }
    const std::vector<float>& channel0() const { return kept; }
    long nonFiniteSamples() const { return nonFinite.load(); }

private:
    void play()
    {
        plugin.events.noteOn(0, kHeldPitch, 0.8f);
        BlockPace pace(frames, kRate);
        while (!stop.load(std::memory_order_relaxed))
        {
            if (const int program = programToSend.exchange(-1); program >= 0)
                plugin.inputChanges.add(kProgramId, 0, program / 127.0);
            plugin.process(frames);
            const float peak = blockPeak(plugin, frames, nonFinite);
            if (exactSilence(plugin, frames) && sounding.load(std::memory_order_relaxed) > 0)
                silent.fetch_add(1, std::memory_order_relaxed);
            if (peak > 1e-4f)
                sounding.fetch_add(1, std::memory_order_relaxed);
            const std::size_t at = static_cast<std::size_t>(played.load(std::memory_order_relaxed) * frames);
            for (int i = 0; i < frames && at + static_cast<std::size_t>(i) < kept.size(); ++i)
                kept[at + static_cast<std::size_t>(i)] = plugin.output(0)[i];
            played.fetch_add(1, std::memory_order_release);
            pace.waitForNext();
        }
    }

    Plugin& plugin;
    const int frames;
    std::vector<float> kept;
    std::atomic<bool> stop{false};
    std::atomic<long> silent{0};
    std::atomic<long> sounding{0};
    std::atomic<long> played{0};
    std::atomic<long> nonFinite{0};
    std::atomic<int> programToSend{-1};
    std::thread thread;
};

// The state the instance holds, as a host takes it.
std::vector<char> takenState(Plugin& plugin)
{
    std::vector<char> state;
    BOOST_REQUIRE(plugin.getState(state) == kResultOk);
    BOOST_REQUIRE(state.size() > 4);
    return state;
}

// The largest step from one sample to the next in [from, to).
float largestStep(const std::vector<float>& samples, long from, long to)
{
    float largest = 0.0f;
    for (long i = std::max(from, 1L); i < to && i < static_cast<long>(samples.size()); ++i)
        largest = std::max(largest, std::fabs(samples[static_cast<std::size_t>(i)] - samples[static_cast<std::size_t>(i - 1)]));
    return largest;
}
} // namespace

BOOST_AUTO_TEST_SUITE(vst3_held_note, *boost::unit_test::disabled())

BOOST_TEST_DECORATOR(*boost::unit_test::precondition(&TestX::xvfbAvailable))
BOOST_DATA_TEST_CASE(aHeldNote_soundsInEveryBlock_whileTheEditorOpensAndCloses40Times,
                     boost::unit_test::data::make(kBlockSizes), frames)
{
    ScopedEnv display("DISPLAY", PrivateXServer::instance().displayName().c_str());
    ProgramsInstance instance(64, kRate);
    HostFrame host;
    PlugFrame frame;
    HeldNote note(instance.plugin, frames);
    note.waitForSound();
    int failedOpens = 0;
    double openSeconds = 0.0;
    for (int open = 0; open < 40; ++open)
    {
        // The editor starts, draws and ticks on the host's run loop, then closes.
        const auto start = std::chrono::steady_clock::now();
        const OpenEditor editor(instance.controller, host, frame);
        openSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        failedOpens += editor.attached ? 0 : 1;
        frame.runFor(30);
    }
    note.playFor(0.05);
    note.finish();
    BOOST_TEST_MESSAGE("editor opened 40 times at " << frames << " samples: " << note.blocks() << " blocks, "
                                                    << note.silentBlocks() << " silent, " << openSeconds / 40 * 1000
                                                    << " ms an open");
    BOOST_TEST(failedOpens == 0);
    BOOST_TEST(note.soundingBlocks() > 100);
    BOOST_TEST(note.silentBlocks() == 0);
    BOOST_TEST(note.nonFiniteSamples() == 0);
}

BOOST_DATA_TEST_CASE(aHeldNote_soundsInEveryBlock_whileAWorkerTakesStatesAndSetsTheHeldOne,
                     boost::unit_test::data::make(kBlockSizes), frames)
{
    ProgramsInstance instance(64, kRate);
    HeldNote note(instance.plugin, frames);
    note.waitForSound();
    // A host's autosave and undo on a worker thread, every 20 ms or so for 3 s: the state taken,
    // and now and then the one taken set again.
    std::atomic<bool> stop{false};
    std::atomic<long> takes{0};
    std::atomic<long> sets{0};
    std::atomic<long> failures{0};
    {
        JoinedThread worker{stop, std::thread([&] {
            std::vector<char> state;
            for (long round = 0; !stop.load(); ++round)
            {
                if (instance.plugin.getState(state) != kResultOk || state.size() <= 4)
                    failures.fetch_add(1);
                takes.fetch_add(1);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                if (round % 2 == 0)
                {
                    if (instance.plugin.setState(state) != kResultOk)
                        failures.fetch_add(1);
                    sets.fetch_add(1);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        })};
        note.playFor(3.0);
    }
    note.finish();
    BOOST_TEST_MESSAGE("worker at " << frames << " samples: " << takes.load() << " states taken, " << sets.load()
                                    << " set, " << note.blocks() << " blocks, " << note.silentBlocks() << " silent");
    BOOST_TEST(failures.load() == 0);
    BOOST_TEST(takes.load() > 50);
    BOOST_TEST(note.silentBlocks() == 0);
    BOOST_TEST(note.nonFiniteSamples() == 0);
}

BOOST_TEST_DECORATOR(*boost::unit_test::precondition(&TestX::xvfbAvailable))
BOOST_DATA_TEST_CASE(aHeldNote_playsOn_throughAStateThatDiffersByTheEditorsOpenCountAlone,
                     boost::unit_test::data::make(kBlockSizes), frames)
{
    ScopedEnv display("DISPLAY", PrivateXServer::instance().displayName().c_str());
    ProgramsInstance instance(64, kRate);
    const std::vector<char> beforeTheEditor = takenState(instance.plugin);
    HostFrame host;
    PlugFrame frame;
    {
        const OpenEditor editor(instance.controller, host, frame);
        BOOST_REQUIRE(editor.attached);
        frame.runFor(30);
    }
    BOOST_TEST_REQUIRE((takenState(instance.plugin) != beforeTheEditor), "the editor's open count is in the state");

    HeldNote note(instance.plugin, frames);
    note.waitForSound();
    std::thread worker([&] { BOOST_CHECK(instance.plugin.setState(beforeTheEditor) == kResultOk); });
    worker.join();
    const long soundingAtTheLoad = note.soundingBlocks();
    const long blocksAtTheLoad = note.blocks();
    note.playFor(0.5);
    note.finish();
    BOOST_TEST_MESSAGE("state before the editor at " << frames << " samples: " << note.blocks() << " blocks, "
                                                     << note.silentBlocks() << " silent");
    BOOST_TEST(note.silentBlocks() == 0);
    // The note goes on: every block of the half second after the load sounds (the two counts
    // are read a block apart at most).
    BOOST_TEST(note.blocks() - blocksAtTheLoad > 50);
    BOOST_TEST(note.soundingBlocks() - soundingAtTheLoad >= note.blocks() - blocksAtTheLoad - 1);
}

// A new sound comes as a state a worker sets or as a program change in a block.
const char* const kNewSounds[] = {"state", "program"};

BOOST_DATA_TEST_CASE(aNewSound_endsTheHeldNote_withNoStepAboveTheOldSoundsOwn,
                     boost::unit_test::data::make(kBlockSizes) * boost::unit_test::data::make(kNewSounds), frames,
                     newSound)
{
    const std::vector<std::vector<char>> presets = factoryPresetStates();
    BOOST_REQUIRE(presets.size() >= 2);
    ProgramsInstance instance(64, kRate);
    HeldNote note(instance.plugin, frames, 3.0);
    note.waitForSound();
    note.playFor(0.5);
    // The old sound's own steps, over half a second of the note.
    const long loadStart = note.samples();
    if (std::string(newSound) == "state")
    {
        std::thread worker([&] { BOOST_CHECK(instance.plugin.setState(presets[1]) == kResultOk); });
        worker.join();
    }
    else
    {
        // The programs name presets: the second is another sound than the one that plays.
        note.changeProgram(2);
        note.playFor(0.05);
    }
    const long loadEnd = note.samples();
    note.playFor(0.3);
    note.finish();
    const std::vector<float>& played = note.channel0();
    BOOST_REQUIRE(static_cast<long>(played.size()) > loadEnd + static_cast<long>(0.1 * kRate));
    const float own = largestStep(played, static_cast<long>(0.1 * kRate), loadStart);
    const float across = largestStep(played, loadStart, loadEnd + static_cast<long>(0.1 * kRate));
    BOOST_TEST_MESSAGE("new sound (" << newSound << ") at " << frames << " samples: the old sound's largest step " << own
                                       << ", across the load " << across);
    BOOST_TEST(own > 0.0f);
    BOOST_TEST(across <= own);
}

BOOST_AUTO_TEST_SUITE_END()
