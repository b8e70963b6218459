// Blocks in which nothing sounds, through the VST 3 process call: the engine's short paths for
// silence must leave every sample and meter as the full paths do, across a long silence after
// the effect unit's tail and the notes that follow it, in host blocks of 256 and of 32. What
// the editor reads of the engine's values still follows them, and the idle work, whose thread
// a silence no longer wakes, still runs when there is some.
#include "QZ_IdleThread.h"
#include "QZ_PScriptRandom.h"
#include "QZ_VoiceCircuitMin.h"
#include "QZ_VST3_utils.h"
#include "Vst3TestProcessor.h"

#include <boost/thread/recursive_mutex.hpp>

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <functional>
#include <future>
#include <ostream>
#include <set>
#include <thread>
#include <utility>
#include <vector>

BOOST_AUTO_TEST_SUITE(vst3_idle_blocks)

namespace
{
constexpr int kRate = 44100;

void set(QZ_AudioMan& man, const char* module, const char* parameter, float value)
{
    const int index = man.findParameterIndex(module, parameter);
    BOOST_REQUIRE_MESSAGE(index >= 0, module << ' ' << parameter);
    man.setParameterValue(index, value, false);
}

struct Scene
{
    const char* name;
    std::function<void(QZ_AudioMan&)> setUp;         // before the first note
    std::function<void(QZ_AudioMan&)> duringSilence; // after the tail has died out
    // Mod wheel moves (second, value) the host sends in the silence, wherever they fall in a block.
    std::vector<std::pair<double, double>> modWheel = {};
    // A parameter the host automates in the silence: (second, normalised value).
    const char* automatedModule = nullptr;
    const char* automatedParameter = nullptr;
    std::vector<std::pair<double, double>> automation = {};
    // The host's tempo from the silence on (0: 120 throughout).
    double tempoInSilence = 0.0;
};

std::ostream& operator<<(std::ostream& out, const Scene& scene)
{
    return out << scene.name;
}

const std::vector<Scene> kScenes = {
    {"default sound", [](QZ_AudioMan&) {}, [](QZ_AudioMan&) {}},
    // The later notes' tone follows the global LFO, which runs on through the silence.
    {"tone from the global LFO",
     [](QZ_AudioMan& m) {
         set(m, "CSO1", "TneSrc", 5.0f);
         set(m, "CSO1", "TneDpt", 100.0f);
         set(m, "LFOG", "Sync", -1.0f);
     },
     [](QZ_AudioMan&) {}},
    {"LFO rate, effect speed and voices changed in the silence",
     [](QZ_AudioMan& m) {
         set(m, "CSO1", "TneSrc", 5.0f);
         set(m, "CSO1", "TneDpt", 100.0f);
     },
     [](QZ_AudioMan& m) {
         set(m, "LFOG", "Sync", 8.0f);
         set(m, "FXU1", "Sped", 90.0f);
         set(m, "VCC", "Voices", 1.0f);
     }},
    // The main circuit's controller lane ramps to each value, then rests through the silent blocks
    // that follow; the later notes' tone reads where it rests.
    {"mod wheel moved in the silence",
     [](QZ_AudioMan& m) {
         set(m, "CSO1", "TneSrc", 1.0f);
         set(m, "CSO1", "TneDpt", 100.0f);
     },
     [](QZ_AudioMan&) {},
     {{45.0, 0.7}, {45.31, 0.2}, {45.6, 0.55}}},
    // Tempo-synced positions move with the host's tempo through the silent blocks.
    {"tempo-synced global LFO, tempo changed in the silence",
     [](QZ_AudioMan& m) {
         set(m, "CSO1", "TneSrc", 5.0f);
         set(m, "CSO1", "TneDpt", 100.0f);
         set(m, "LFOG", "Sync", 8.0f);
     },
     [](QZ_AudioMan&) {},
     {},
     nullptr,
     nullptr,
     {},
     97.0},
    // The effect unit's LFO runs on in its quiet path at the rate the host sets.
    {"effect speed automated in the silence",
     [](QZ_AudioMan&) {},
     [](QZ_AudioMan&) {},
     {},
     "FXU1",
     "Sped",
     {{45.0131, 0.85}, {45.4417, 0.1}}},
};

struct Take
{
    std::vector<float> left;
    std::vector<float> right;
    std::vector<float> meters; // after every block: what the editor shows
    // Every voice record's chunks since its gate closed, after every 16th block.
    std::vector<std::int32_t> gateCounts;
};

// A short note, a silence in which its tail dies out (the effect unit's goes last: it stops
// after 30000 silent chunks, 44 s of chunks of 64), then a chord and a note, all through the
// adapter's process call with a moving transport.
Take play(const Scene& scene, int block, bool quietPaths)
{
    // One program-wide generator: both takes start from the same draw.
    QZ_PScriptRandom::state.store(0u);
    QZ_PScriptRandom::step.store(0u);
    Vst3Fixture f;
    QZ_AudioMan& man = *f.processor->getAudioMan();
    man.setQuietPaths(quietPaths);
    const auto* voices = dynamic_cast<QZ_VoiceCircuitMin*>(man.findModule("VCC"));
    BOOST_REQUIRE(voices && voices->voiceRecords());
    scene.setUp(man);
    f.context.state = Steinberg::Vst::ProcessContext::kPlaying | Steinberg::Vst::ProcessContext::kTempoValid |
                      Steinberg::Vst::ProcessContext::kProjectTimeMusicValid;
    const auto at = [](double seconds) { return static_cast<std::size_t>(seconds * kRate); };
    const std::size_t frames = at(47.5);
    const int automated = scene.automatedModule ? man.findParameterIndex(scene.automatedModule, scene.automatedParameter) : -1;
    BOOST_REQUIRE(!scene.automatedModule || automated >= 0);
    Take t;
    for (std::size_t pos = 0; pos + static_cast<std::size_t>(block) <= frames; pos += static_cast<std::size_t>(block))
    {
        const auto within = [&](std::size_t sample) { return pos <= sample && sample < pos + static_cast<std::size_t>(block); };
        const auto offset = [&](std::size_t sample) { return static_cast<Steinberg::int32>(sample - pos); };
        if (pos == 0)
            f.events.noteOn(offset(0), 60, 100.0f / 127.0f);
        if (within(at(0.1)))
            f.events.noteOff(offset(at(0.1)), 60);
        if (within(at(45.0)))
            scene.duringSilence(man);
        for (const auto& [seconds, value] : scene.modWheel)
            if (within(at(seconds)))
                f.input.add(kMidiParameterBase + Steinberg::Vst::kCtrlModWheel, offset(at(seconds)), value);
        for (const auto& [seconds, value] : scene.automation)
            if (within(at(seconds)))
                f.input.add(Steinberg::Vst::ParamID(kUnpublishedParameterBase + automated), offset(at(seconds)), value);
        for (const int key : {55, 62, 67})
            if (within(at(46.0)))
                f.events.noteOn(offset(at(46.0)), static_cast<Steinberg::int16>(key), 90.0f / 127.0f);
        if (within(at(46.7)))
            f.events.noteOn(offset(at(46.7)), 48, 70.0f / 127.0f);
        const double seconds = static_cast<double>(pos) / kRate;
        const bool retimed = scene.tempoInSilence > 0.0 && seconds >= 45.0;
        f.context.tempo = retimed ? scene.tempoInSilence : 120.0;
        f.context.projectTimeMusic = retimed ? 90.0 + (seconds - 45.0) * scene.tempoInSilence / 60.0 : seconds * 2.0;
        f.context.continousTimeSamples = static_cast<Steinberg::int64>(pos);
        BOOST_REQUIRE(f.block(block) == Steinberg::kResultOk);
        t.left.insert(t.left.end(), f.left.begin(), f.left.begin() + block);
        t.right.insert(t.right.end(), f.right.begin(), f.right.begin() + block);
        for (const int level : {0, 1, 16, 17})
            t.meters.push_back(man.getOutputLevel(level));
        t.meters.push_back(*man.getMeterValuePointer(QZ_AudioMan::kOutputVU));
        if ((pos / static_cast<std::size_t>(block)) % 16 == 0)
            for (int v = 0; v < voices->getVoiceSlots(); ++v)
                t.gateCounts.push_back(voices->voiceRecords()[v].chunksSinceGateOff);
    }
    return t;
}

std::size_t firstDifference(const Take& a, const Take& b)
{
    for (std::size_t i = 0; i < a.left.size() && i < b.left.size(); ++i)
        if (a.left[i] != b.left[i] || a.right[i] != b.right[i])
            return i;
    return a.left.size() == b.left.size() ? a.left.size() : std::min(a.left.size(), b.left.size());
}
} // namespace

BOOST_DATA_TEST_CASE(notesAfterASilence_soundAsWithTheFullPaths,
                     boost::unit_test::data::make(kScenes) * boost::unit_test::data::make({256, 32}), scene, block)
{
    const Take quiet = play(scene, block, true);
    const Take full = play(scene, block, false);
    // The silence is silent, and what follows it sounds.
    float silence = 0.0f;
    double energy = 0.0;
    for (std::size_t i = 4 * kRate; i < static_cast<std::size_t>(45.9 * kRate); ++i)
        silence = std::fmax(silence, std::fabs(quiet.left[i]) + std::fabs(quiet.right[i]));
    for (std::size_t i = static_cast<std::size_t>(46.0 * kRate); i < quiet.left.size(); ++i)
        energy += static_cast<double>(quiet.left[i]) * quiet.left[i];
    BOOST_TEST(silence == 0.0f);
    BOOST_TEST(energy > 1.0);
    const std::size_t differs = firstDifference(quiet, full);
    BOOST_TEST(differs == full.left.size(), "first difference at sample " << differs);
    BOOST_TEST(quiet.meters == full.meters, boost::test_tools::per_element());
    // Released voices' counts run on through the silence as with the full paths.
    BOOST_TEST(quiet.gateCounts == full.gateCounts);
}

namespace
{
struct EngineValue
{
    const char* module;
    const char* parameter;
};

std::ostream& operator<<(std::ostream& out, const EngineValue& v)
{
    return out << v.module << ' ' << v.parameter;
}

// Values the engine changes without a parameter being set: the output meter, which moves with
// the note and falls to rest in the silence, and the meter of the global LFO, which runs on.
const EngineValue kEngineValues[] = {{"PCore", "outVU"}, {"LFOG", "VMet"}};
} // namespace

BOOST_DATA_TEST_CASE(valuesTheEngineChangesInASilence_reachTheEditorAfterEveryBlock,
                     boost::unit_test::data::make(kEngineValues) * boost::unit_test::data::make({256, 32}), value,
                     block)
{
    Vst3Fixture f;
    QZ_AudioMan& man = *f.processor->getAudioMan();
    const int index = man.findParameterIndex(value.module, value.parameter);
    BOOST_REQUIRE(index >= 0);
    BOOST_REQUIRE(f.processor->setActive(true) == Steinberg::kResultOk);
    f.events.noteOn(0, 60, 0.8f);
    std::set<float> seen;
    // A second of the note, then a silence in which its tail dies out.
    for (int b = 0; b < 5 * kRate / block; ++b)
    {
        if (b == kRate / block)
            f.events.noteOff(0, 60);
        BOOST_REQUIRE(f.block(block) == Steinberg::kResultOk);
        const float engine = man.getParameterValue(index, false);
        // While active the editor reads what the audio thread published after its block.
        BOOST_TEST(f.processor->engineValue(index) == engine, "block " << b);
        seen.insert(engine);
    }
    BOOST_TEST(seen.size() > 2u);
    f.processor->setActive(false);
}

BOOST_AUTO_TEST_CASE(aSilence_leavesTheIdleThreadAsleep_untilItHasWork)
{
    Vst3Fixture f;
    QZ_AudioMan& man = *f.processor->getAudioMan();
    BOOST_REQUIRE(f.processor->setActive(true) == Steinberg::kResultOk);
    const QZ_IdleThread* idle = f.processor->getIdleThread();
    BOOST_REQUIRE(idle); // the fixture's host gives no timer
    constexpr int kBlock = 256;
    const auto render = [&](double seconds) {
        for (int b = 0; b < static_cast<int>(seconds * kRate) / kBlock; ++b)
            BOOST_REQUIRE(f.block(kBlock) == Steinberg::kResultOk);
    };
    // The first blocks leave work (the activation's latency report): wait until the thread has
    // done it, its every tick counted, on a machine that may be slow to run it. Its own count
    // rises last, after the tick's work: a tick taken off its core half done (the work taken,
    // the counts not yet raised) looks calm until then.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int calm = 0;
    while (calm < 2 && std::chrono::steady_clock::now() < deadline)
    {
        render(0.1);
        std::this_thread::yield();
        const bool done =
            idle->getTickCount() > 0 && !man.hasIdleWork() && man.getIdleTickCount() == idle->getTickCount();
        calm = done ? calm + 1 : 0;
    }
    BOOST_REQUIRE(calm == 2);
    const std::uint32_t settled = idle->getTickCount();
    const std::uint32_t woken = idle->getWakeCount();
    render(5.0); // a hundred ticks' worth of audio
    BOOST_TEST(idle->getWakeCount() == woken);
    BOOST_TEST(idle->getTickCount() == settled);
    BOOST_TEST(!man.hasIdleWork());

    // A block skipped while a state load holds the engine leaves a count for the tick to
    // report: the next 50 ms of audio wake the thread.
    std::promise<void> held;
    std::promise<void> release;
    std::thread loader([&] {
        const boost::recursive_mutex::scoped_lock engine(man.getProcessLock());
        held.set_value();
        release.get_future().wait();
    });
    held.get_future().wait();
    BOOST_REQUIRE(f.block(kBlock) == Steinberg::kResultOk);
    release.set_value();
    loader.join();
    // The skip wakes the thread at once: it may have reported (and cleared) the count already.
    BOOST_TEST((man.getSkippedBlocks() == 1 || idle->getTickCount() != settled));
    const auto reportBy = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((man.getSkippedBlocks() != 0 || idle->getTickCount() == settled) &&
           std::chrono::steady_clock::now() < reportBy)
    {
        render(0.05);
        std::this_thread::yield();
    }
    BOOST_TEST(man.getSkippedBlocks() == 0);
    BOOST_TEST(idle->getTickCount() > settled);
    f.processor->setActive(false);
}

BOOST_AUTO_TEST_SUITE_END()
