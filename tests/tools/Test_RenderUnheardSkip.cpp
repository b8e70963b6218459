// A modulator no reader hears (every selector that takes it scales it by a depth of 0) only
// moves its state on: renders with it are the bits of renders that smooth it, and a depth
// turned up after such a stretch sounds as it would have.
#include "QZ_Lfo.h"
#include "QZ_ProcessState.h"
#include "SceneRender.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

BOOST_AUTO_TEST_SUITE(renderUnheardSkip)

namespace
{
using namespace SceneRender;

// The unheard modulators smoothed as any other for one render, whatever the render throws.
struct NoUnheardSkip
{
    NoUnheardSkip() { QZ_Lfo::useUnheardSkip(false); }
    ~NoUnheardSkip() { QZ_Lfo::useUnheardSkip(true); }
};

const std::vector<NoteEvent> kChord = {{0.0, 48, 100, 1.2}, {0.05, 55, 90, 1.1}, {0.1, 64, 80, 1.0}};

// The default sound: every oscillator's vibrato depth is 0, the Vibrator unheard throughout.
std::vector<Scene> unheardScenes()
{
    const std::vector<NoteEvent> phrase = NoteList::defaultPhrase();
    return {
        {"default phrase, blocks of 256", 256, false, phrase, kNothing, kNothing},
        {"default phrase, blocks of 32", 32, false, phrase, kNothing, kNothing},
        {"16 held voices, blocks of 256", 256, false, heldNotes(16), kSixteenVoices, kNothing},
        {"16 held voices, MultiCore on", 256, true, heldNotes(16), kSixteenVoices, kNothing},
        {"vibrato rate and phase changed mid-note", 64, false, kChord, kNothing,
         [](ZqHost& h) {
             set(h, "VBR", "Rate", 2.0f);
             set(h, "VBR", "Phse", 30.0f);
         }},
    };
}

// A depth turned up 0.6 s in, after the Vibrator went unheard from the first note on.
std::vector<Scene> turnedUpScenes()
{
    return {
        {"first oscillator's vibrato turned up", 256, false, kChord, kNothing,
         [](ZqHost& h) { set(h, "CSO1", "VtoD", 60.0f); }},
        {"every oscillator's vibrato turned up, blocks of 32", 32, false, kChord, kNothing,
         [](ZqHost& h) {
             set(h, "CSO1", "VtoD", 100.0f);
             set(h, "CSO2", "VtoD", 100.0f);
             set(h, "CSO3", "VtoD", 100.0f);
         }},
        {"vibrato turned up with 16 voices on MultiCore", 256, true, heldNotes(16),
         kSixteenVoices, [](ZqHost& h) { set(h, "CSO2", "VtoD", 80.0f); }},
        {"vibrato turned up, blocks of 100: calls of unequal length kept", 100, false, kChord, kNothing,
         [](ZqHost& h) { set(h, "CSO1", "VtoD", 60.0f); }},
        {"vibrato turned up with a fast vibrator", 128, false, kChord,
         [](ZqHost& h) { set(h, "VBR", "Rate", 4.0f); }, [](ZqHost& h) { set(h, "CSO1", "VtoD", 100.0f); }},
    };
}

// A voice unheard for a while only steps its phase; the loop runs again when the vibrato is
// turned up 0.6 s in. Notes struck at odd times give stretches shorter and longer than the
// settling the catch-up needs; blocks of 32 and 100 keep to the kept-calls path.
struct HeardAgainCase
{
    Scene scene;
    int changeAgainAfter; // samples; 0: one change
};
std::ostream& operator<<(std::ostream& os, const HeardAgainCase& c)
{
    return os << c.scene.name;
}

const Change kFirstVibratoUp = [](ZqHost& h) { set(h, "CSO1", "VtoD", 70.0f); };
const std::vector<NoteEvent> kOddStarts = {{0.0, 48, 100, 1.1}, {0.1137, 55, 90, 1.0}, {0.4471, 60, 80, 0.8},
                                           {0.5813, 64, 70, 0.6}};

std::vector<HeardAgainCase> heardAgainCases()
{
    // The first change turns the rate and phase, the second the depth: the Rate parameter tells
    // which one this is, as the scene is played more than once.
    const Change rateThenDepth = [](ZqHost& h) {
        Zelquorin_AudioMan& man = h.manager();
        if (man.getParameterValue(man.findParameterIndex("VBR", "Rate")) != 1.3f)
        {
            set(h, "VBR", "Rate", 1.3f);
            set(h, "VBR", "Phse", 17.0f);
        }
        else
            set(h, "CSO1", "VtoD", 70.0f);
    };
    // Nothing at the first change, the depth at the second.
    const Change depthAtSecond = [](ZqHost& h) {
        Zelquorin_AudioMan& man = h.manager();
        const int marker = man.findParameterIndex("VBR", "Phse");
        if (man.getParameterValue(marker) != 9.0f)
            set(h, "VBR", "Phse", 9.0f);
        else
            set(h, "CSO1", "VtoD", 70.0f);
    };
    return {
        {{"notes struck at odd times, blocks of 256", 256, false, kOddStarts, kNothing, kFirstVibratoUp}, 0},
        {{"notes struck at odd times, blocks of 64", 64, false, kOddStarts, kNothing, kFirstVibratoUp}, 0},
        {{"notes struck at odd times, blocks of 32", 32, false, kOddStarts, kNothing, kFirstVibratoUp}, 0},
        {{"notes struck at odd times, blocks of 100", 100, false, kOddStarts, kNothing, kFirstVibratoUp}, 0},
        {{"a stretch shorter than the settling", 128, false, {{0.43, 52, 100, 0.6}}, kNothing, kFirstVibratoUp}, 0},
        {{"a long stretch, 3.1 s, phase turned 0.6 s in", 256, false, {{0.0, 52, 100, 3.5}}, kNothing,
          depthAtSecond},
         static_cast<int>(2.5 * kRate)},
        {{"a random wave, which draws", 256, false, kOddStarts, [](ZqHost& h) { set(h, "VBR", "Wave", 7.0f); },
          kFirstVibratoUp},
         0},
        {{"a square wave in tempo, restarted in sync", 256, false, kOddStarts,
          [](ZqHost& h) {
              set(h, "VBR", "Wave", 4.0f);
              set(h, "VBR", "Sync", 9.0f);
              set(h, "VBR", "Trig", 0.0f);
          },
          kFirstVibratoUp},
         0},
        {{"restarted on each note, unipolar saw", 256, false, kOddStarts,
          [](ZqHost& h) {
              set(h, "VBR", "Wave", 2.0f);
              set(h, "VBR", "Trig", 1.0f);
              set(h, "VBR", "Polar", 1.0f);
          },
          kFirstVibratoUp},
         0},
        {{"rate and phase turned while unheard, then the depth", 256, false, kOddStarts, kNothing, rateThenDepth},
         static_cast<int>(0.2 * kRate)},
        {{"16 voices at odd times on MultiCore", 128, true, heldNotes(16), kSixteenVoices, kFirstVibratoUp}, 0},
    };
}

// Peak sample difference in dB of full scale; -999 for none.
double peakDifference(const Take& a, const Take& b)
{
    float peak = 0.0f;
    for (std::size_t i = 0; i < a.left.size(); ++i)
        peak = std::max({peak, std::fabs(a.left[i] - b.left[i]), std::fabs(a.right[i] - b.right[i])});
    return peak == 0.0f ? -999.0 : 20.0 * std::log10(peak);
}

Take playWithoutSkip(const Scene& scene)
{
    NoUnheardSkip smoothed;
    return play(scene);
}

void renderBlocks(ZqHost& host, int blocks)
{
    std::vector<float> left(static_cast<std::size_t>(host.blockSize()));
    std::vector<float> right(left.size());
    for (int b = 0; b < blocks; ++b)
        host.render(left.data(), right.data(), host.blockSize());
}

// Whether the Vibrator's buffer is marked unheard after a block of the sound the change makes.
bool vibratorUnheard(const Change& change)
{
    ZqHost host(kRate, 256);
    change(host);
    std::vector<float> left(256), right(256);
    host.noteOn(60, 100, 0);
    host.render(left.data(), right.data(), 256);
    Zelquorin_AudioMan& man = host.manager();
    QZ_AudioObject* vibrator = man.findModule("VBR");
    BOOST_REQUIRE(vibrator);
    const int buffer = vibrator->getFirstModBuffer();
    BOOST_REQUIRE(buffer >= 1 && buffer < 64);
    return ((man.getProcessState()->quietModBuffers >> buffer) & 1u) != 0;
}

struct ReaderCase
{
    const char* name;
    Change change;
    bool unheard;
};
std::ostream& operator<<(std::ostream& os, const ReaderCase& c)
{
    return os << c.name;
}
const ReaderCase kReaderCases[] = {
    {"default sound", kNothing, true},
    {"first oscillator's vibrato depth up", [](ZqHost& h) { set(h, "CSO1", "VtoD", 10.0f); }, false},
    {"third oscillator's vibrato depth up", [](ZqHost& h) { set(h, "CSO3", "VtoD", 1.0f); }, false},
    {"a depth up and back to 0",
     [](ZqHost& h) {
         set(h, "CSO2", "VtoD", 10.0f);
         set(h, "CSO2", "VtoD", 0.0f);
     },
     true},
    {"an unscaled depth elsewhere", [](ZqHost& h) { set(h, "CSO1", "TneDpt", 50.0f); }, true},
    {"a depth ramped back to 0 while sounding",
     [](ZqHost& h) {
         set(h, "CSO2", "VtoD", 10.0f);
         renderBlocks(h, 4);
         set(h, "CSO2", "VtoD", 0.0f);
         renderBlocks(h, 30); // longer than the parameter's ramp
     },
     true},
    {"a depth ramping up", [](ZqHost& h) {
         set(h, "CSO1", "VtoD", 40.0f);
         renderBlocks(h, 2);
     }, false},
};
} // namespace

BOOST_DATA_TEST_CASE(unheardVibrator_rendersTheBitsOfTheSmoothedOne, boost::unit_test::data::make(unheardScenes()),
                     scene)
{
    const Take smoothed = playWithoutSkip(scene);
    const Take skipped = play(scene);
    BOOST_TEST_REQUIRE(skipped.left.size() == smoothed.left.size());
    BOOST_TEST(rms(smoothed) > 1e-3, "the render sounds");
    const std::size_t differing = framesDiffering(skipped, smoothed);
    BOOST_TEST(differing == 0u, scene.name << ": " << differing << " frames differ");
}

// The skipped stretch moves the smoothing on in closed form, which rounds otherwise than the
// loop: the vibrato that follows stays 90 dB under full scale from the smoothed render's.
BOOST_DATA_TEST_CASE(depthTurnedUpAfterAnUnheardStretch_soundsAsWithoutTheSkip,
                     boost::unit_test::data::make(turnedUpScenes()), scene)
{
    const Take smoothed = playWithoutSkip(scene);
    const Take skipped = play(scene);
    BOOST_TEST_REQUIRE(skipped.left.size() == smoothed.left.size());
    BOOST_TEST(rms(smoothed) > 1e-3, "the render sounds");
    // The vibrato is heard: the render differs from one without the change.
    const Take unchanged = play(scene, {.changes = false});
    BOOST_TEST(framesDiffering(unchanged, smoothed) > 0u, "the vibrato changes the sound");
    const double peak = peakDifference(skipped, smoothed);
    BOOST_TEST_MESSAGE(scene.name << ": peak difference " << peak << " dBFS, "
                                  << framesDiffering(skipped, smoothed) << " frames differ");
    BOOST_TEST(peak < -90.0, scene.name << ": " << peak << " dBFS");
}

BOOST_DATA_TEST_CASE(heardAgainAfterAnIdleStretch_rendersTheBitsOfTheSmoothedOne,
                     boost::unit_test::data::make(heardAgainCases()), c)
{
    const PlayOptions options{.changeAgainAfter = c.changeAgainAfter};
    Take smoothed;
    {
        NoUnheardSkip plain;
        smoothed = play(c.scene, options);
    }
    const Take skipped = play(c.scene, options);
    BOOST_TEST_REQUIRE(skipped.left.size() == smoothed.left.size());
    const Take unchanged = play(c.scene, {.changes = false});
    BOOST_TEST(framesDiffering(unchanged, smoothed) > 0u, "the vibrato changes the sound");
    const std::size_t differing = framesDiffering(skipped, smoothed);
    BOOST_TEST(differing == 0u, c.scene.name << ": " << differing << " frames differ, peak "
                                             << peakDifference(skipped, smoothed) << " dBFS");
}

BOOST_DATA_TEST_CASE(vibratorUnheard_exactlyWhileEveryReaderHasDepthZero, boost::unit_test::data::make(kReaderCases),
                     c)
{
    BOOST_TEST(vibratorUnheard(c.change) == c.unheard, c.name);
}

BOOST_AUTO_TEST_SUITE_END()
