// Silence between notes: while nothing sounds the modules take their short paths, and a note
// after a long silence must sound exactly as with the full process functions all along,
// including where the global LFO has moved to and what changed during the silence.
#include "QZ_PScriptRandom.h"
#include "QZ_PlatformTimers.h"
#include "QZ_StopWatch.h"
#include "Renderer.h"
#include "Zelquorin_AudioMan.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cmath>
#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

BOOST_AUTO_TEST_SUITE(quietRender)

namespace
{
constexpr int kRate = 44100;

void set(ZqHost& host, const char* module, const char* parameter, float value)
{
    Zelquorin_AudioMan& man = host.manager();
    const int index = man.findParameterIndex(module, parameter);
    BOOST_REQUIRE_MESSAGE(index >= 0, module << ' ' << parameter);
    man.setParameterValue(index, value, false);
}

struct Scene
{
    const char* name;
    // Before the first note.
    std::function<void(ZqHost&)> setUp;
    // Halfway through the silence, after the tail has died out.
    std::function<void(ZqHost&)> duringSilence;
};

std::ostream& operator<<(std::ostream& out, const Scene& scene)
{
    return out << scene.name;
}

const std::vector<Scene> kScenes = {
    {"default sound", [](ZqHost&) {}, [](ZqHost&) {}},
    // The second note's tone follows the global LFO: its phase after the silence is heard.
    {"tone from the global LFO",
     [](ZqHost& h) {
         set(h, "CSO1", "TneSrc", 5.0f);
         set(h, "CSO1", "TneDpt", 100.0f);
         set(h, "LFOG", "Sync", -1.0f);
     },
     [](ZqHost&) {}},
    {"LFO rate and effect speed changed in the silence",
     [](ZqHost& h) {
         set(h, "CSO1", "TneSrc", 5.0f);
         set(h, "CSO1", "TneDpt", 100.0f);
     },
     [](ZqHost& h) {
         set(h, "LFOG", "Sync", 8.0f);
         set(h, "FXU1", "Sped", 90.0f);
     }},
    {"effect switched off and on in the silence", [](ZqHost&) {},
     [](ZqHost& h) {
         set(h, "main", "#FXU1", 0.0f);
         set(h, "main", "#FXU1", 1.0f);
     }},
};

struct Take
{
    std::vector<float> left;
    std::vector<float> right;
    // After every block: the output levels and meters the editor shows.
    std::vector<float> meters;
};

// A short note, a long silence in which its tail dies out (the effect unit's last traces go
// last), then a second note.
Take play(const Scene& scene, int block, bool quietPaths)
{
    // One program-wide generator: both takes start from the same draw, the one of a fresh process.
    QZ_PScriptRandom::state.store(0u);
    QZ_PScriptRandom::step.store(0u);
    ZqHost host(kRate, block);
    host.manager().setQuietPaths(quietPaths);
    scene.setUp(host);
    const auto frames = static_cast<std::size_t>(25 * kRate);
    const std::size_t second = static_cast<std::size_t>(24.0 * kRate);
    const std::size_t changeAt = static_cast<std::size_t>(12.0 * kRate);
    const auto step = static_cast<std::size_t>(block);
    Take t;
    t.left.assign(frames, 0.0f);
    t.right.assign(frames, 0.0f);
    for (std::size_t at = 0; at + step <= frames; at += step)
    {
        if (at == 0)
            host.noteOn(60, 100, 0);
        if (at <= kRate / 10 && kRate / 10 < at + step)
            host.noteOff(60, static_cast<int>(kRate / 10 - at));
        if (at <= changeAt && changeAt < at + step)
            scene.duringSilence(host);
        if (at <= second && second < at + step)
            host.noteOn(67, 90, static_cast<int>(second - at));
        host.render(t.left.data() + at, t.right.data() + at, block);
        Zelquorin_AudioMan& man = host.manager();
        for (const int level : {0, 1, 16, 17})
            t.meters.push_back(man.getOutputLevel(level));
        t.meters.push_back(*man.getMeterValuePointer(QZ_AudioMan::kOutputVU));
        t.meters.push_back(*man.getMeterValuePointer(QZ_AudioMan::kOutputPeak));
    }
    return t;
}

std::size_t firstDifference(const Take& a, const Take& b)
{
    for (std::size_t i = 0; i < a.left.size(); ++i)
        if (a.left[i] != b.left[i] || a.right[i] != b.right[i])
            return i;
    return a.left.size();
}
} // namespace

BOOST_DATA_TEST_CASE(aNoteAfterSilence_soundsAsWithTheFullPath,
                     boost::unit_test::data::make(kScenes) * boost::unit_test::data::make({32, 100, 256}), scene,
                     block)
{
    const Take quiet = play(scene, block, true);
    const Take full = play(scene, block, false);
    // The silence really is silent, and the second note sounds.
    const auto at = [](double s) { return static_cast<std::size_t>(s * kRate); };
    float silence = 0.0f;
    double energy = 0.0;
    for (std::size_t i = at(4.0); i < at(23.9); ++i)
        silence = std::fmax(silence, std::fabs(quiet.left[i]) + std::fabs(quiet.right[i]));
    for (std::size_t i = at(24.0); i < quiet.left.size(); ++i)
        energy += static_cast<double>(quiet.left[i]) * quiet.left[i];
    BOOST_TEST(silence == 0.0f);
    BOOST_TEST(energy > 1.0);
    const std::size_t differs = firstDifference(quiet, full);
    BOOST_TEST(differs == quiet.left.size(), "first difference at sample " << differs);
    BOOST_TEST(quiet.meters == full.meters, boost::test_tools::per_element());
}

namespace
{
// The system's clock, counting the reads: the CPU watch reads it through the counter clock.
struct CountingClock : QZ_Platform::ClockSource
{
    int reads = 0;
    std::uint64_t micros = 5000000;
    std::uint64_t monotonicMicroseconds() override
    {
        ++reads;
        return micros += 3;
    }
    std::int64_t wallClockSeconds() override { return 1700000000; }
};

// Clock reads of blocks rendered while the counting clock is installed.
int clockReads(ZqHost& host, int blocks, bool noteFirst)
{
    std::vector<float> left(32);
    std::vector<float> right(32);
    CountingClock clock;
    QZ_Platform::ClockSource* previous = QZ_Platform::setClockSource(&clock);
    if (noteFirst)
        host.noteOn(60, 100, 0);
    for (int i = 0; i < blocks; ++i)
        host.render(left.data(), right.data(), 32);
    QZ_Platform::setClockSource(previous);
    return clock.reads;
}
} // namespace

// The CPU watch times every block that sounds, and one block in 2048 samples of a silent run
// (one in 64 of these blocks of 32); the blocks it does not time count with the last time it
// read, so the history still holds every block.
BOOST_AUTO_TEST_CASE(cpuWatch_samplesSilentRunsAndTimesEverySoundingBlock)
{
    struct Row
    {
        bool quietPaths;
        bool noteFirst;
        int reads; // for 64 blocks
    };
    const Row rows[] = {{true, false, 2}, {true, true, 128}, {false, false, 128}};
    for (const Row& row : rows)
    {
        BOOST_TEST_CONTEXT("quiet paths " << row.quietPaths << ", note " << row.noteFirst)
        {
            ZqHost host(kRate, 32);
            host.manager().setQuietPaths(row.quietPaths);
            std::vector<float> left(32);
            std::vector<float> right(32);
            // A note whose tail dies out, then silence.
            host.noteOn(60, 100, 0);
            for (int i = 0; i < kRate / 10 / 32; ++i)
                host.render(left.data(), right.data(), 32);
            host.noteOff(60, 0);
            for (int i = 0; i < 10 * kRate / 32; ++i)
                host.render(left.data(), right.data(), 32);
            QZ_StopWatch* watch = host.manager().getStopWatch();
            BOOST_REQUIRE(watch);
            const std::uint64_t samplesBefore = watch->getSampleSum();
            const int posBefore = watch->getRingPos();
            BOOST_TEST(clockReads(host, 64, row.noteFirst) == row.reads);
            // Every block took its slot of the history.
            BOOST_TEST(watch->getRingPos() == (posBefore + 64) % QZ_StopWatch::kHistory);
            BOOST_TEST(watch->getSampleSum() == samplesBefore);
        }
    }
}

BOOST_AUTO_TEST_SUITE_END()
