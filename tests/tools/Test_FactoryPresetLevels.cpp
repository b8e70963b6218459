// The factory presets' levels through the built VST 3 bundle, as a host plays them: the preset
// through setState, then a loud chord. A preset that peaks far above the others clips in a
// host the moment the user steps to it; one far below drowns.
#include "FactoryPresets.h"
#include "PluginRenderer.h"
#include "PrivateBundle.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

constexpr double kLowestPeak = -12.0; // dBFS
constexpr double kHighestPeak = -1.0;
constexpr int kChordNotes[] = {48, 55, 60, 64}; // C3 G3 C4 E4
constexpr double kHeld = 1.5;
// Chords far enough apart that each one's release has died away before the next; each later
// chord meets other noise and LFO phases, as a chord played again in a host does.
constexpr int kChords = 4;
constexpr double kSpacing = 4.0;

std::vector<PresetAtRate> cases()
{
    std::vector<PresetAtRate> all;
    for (const fs::path& preset : factoryPresets())
        for (int rate : {44100, 48000})
            all.push_back({preset, rate});
    return all;
}

// The voice mixer's lines up to its volume, as the preset writes them.
std::string mixerLevelLines(const std::string& text)
{
    const std::size_t section = text.find("#cm=VCA1\n");
    const std::size_t volume = section == std::string::npos ? section : text.find("\nVol=", section);
    const std::size_t end = volume == std::string::npos ? volume : text.find('\n', volume + 1);
    return end == std::string::npos ? std::string() : text.substr(section, end + 1 - section);
}

double peakDecibels(const PluginRenderResult& r, std::size_t from, std::size_t to)
{
    float peak = 0.0f;
    for (const std::vector<float>* channel : {&r.left, &r.right})
        for (std::size_t i = from; i < std::min(to, channel->size()); ++i)
        {
            if (!std::isfinite((*channel)[i]))
                return NAN;
            peak = std::max(peak, std::fabs((*channel)[i]));
        }
    return 20.0 * std::log10(double(peak));
}
} // namespace

BOOST_AUTO_TEST_SUITE(factory_preset_levels)

// C3 G3 C4 E4 at velocity 127, held 1.5 s: every chord of every factory preset peaks between
// -12 and -1 dBFS.
BOOST_DATA_TEST_CASE(aLoudChord_peaksBetweenMinus12AndMinus1dBFS, boost::unit_test::data::make(cases()), c)
{
    const std::string text = readText(c.preset);
    const std::string level = mixerLevelLines(text);
    BOOST_TEST_REQUIRE(!level.empty(), c.preset << ": no voice mixer volume");
    PluginRenderSettings settings;
    settings.bundle = privateBundle(ZQ_VST3_BUNDLE);
    settings.sampleRate = c.rate;
    settings.tailSeconds = kSpacing - kHeld;
    settings.state = presetTextAsState(text);
    settings.saveState = true;
    std::vector<NoteEvent> notes;
    for (int k = 0; k < kChords; ++k)
        for (int note : kChordNotes)
            notes.push_back({k * kSpacing, note, 127, kHeld});
    const PluginRenderResult r = renderThroughPlugin(notes, settings);
    BOOST_TEST_REQUIRE(r.error.empty(), r.error);
    // The level measured is the preset's: the plug-in keeps the volume the preset set.
    const std::string saved(r.savedState.begin(), r.savedState.end());
    BOOST_TEST(saved.find(level) != std::string::npos, "the state after the preset lacks\n" << level);
    const auto chordFrames = static_cast<std::size_t>(kSpacing * c.rate);
    BOOST_TEST_REQUIRE(r.left.size() >= kChords * chordFrames);
    for (int k = 0; k < kChords; ++k)
    {
        const double peak = peakDecibels(r, k * chordFrames, (k + 1) * chordFrames);
        BOOST_TEST((peak >= kLowestPeak && peak <= kHighestPeak),
                   c << ", chord " << k + 1 << ": " << peak << " dBFS");
    }
}

BOOST_AUTO_TEST_SUITE_END()
