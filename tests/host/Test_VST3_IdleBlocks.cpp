// Blocks in which nothing sounds, through the VST 3 process call: the engine's short paths for
// silence must leave every sample and meter as the full paths do, across a long silence after
// the effect unit's tail and the notes that follow it, in host blocks of 256 and of 32.
#include "QZ_PScriptRandom.h"
#include "Vst3TestProcessor.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cmath>
#include <cstddef>
#include <functional>
#include <ostream>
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
};

struct Take
{
    std::vector<float> left;
    std::vector<float> right;
    std::vector<float> meters; // after every block: what the editor shows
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
    scene.setUp(man);
    f.context.state = Steinberg::Vst::ProcessContext::kPlaying | Steinberg::Vst::ProcessContext::kTempoValid |
                      Steinberg::Vst::ProcessContext::kProjectTimeMusicValid;
    const auto at = [](double seconds) { return static_cast<std::size_t>(seconds * kRate); };
    const std::size_t frames = at(47.5);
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
        for (const int key : {55, 62, 67})
            if (within(at(46.0)))
                f.events.noteOn(offset(at(46.0)), static_cast<Steinberg::int16>(key), 90.0f / 127.0f);
        if (within(at(46.7)))
            f.events.noteOn(offset(at(46.7)), 48, 70.0f / 127.0f);
        f.context.projectTimeMusic = static_cast<double>(pos) / kRate * 2.0;
        f.context.continousTimeSamples = static_cast<Steinberg::int64>(pos);
        BOOST_REQUIRE(f.block(block) == Steinberg::kResultOk);
        t.left.insert(t.left.end(), f.left.begin(), f.left.begin() + block);
        t.right.insert(t.right.end(), f.right.begin(), f.right.begin() + block);
        for (const int level : {0, 1, 16, 17})
            t.meters.push_back(man.getOutputLevel(level));
        t.meters.push_back(*man.getMeterValuePointer(QZ_AudioMan::kOutputVU));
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
}

BOOST_AUTO_TEST_SUITE_END()
