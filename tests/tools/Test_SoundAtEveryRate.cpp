// The sound at every sample rate the plug-in accepts, through the built VST 3 bundle as a host
// plays it: every factory preset, the default sound and random parameter sets stay finite and
// bounded from 8 kHz to 192 kHz, a preset keeps its level and its envelope from 44.1 kHz
// to 192 kHz, and a low, a middle and a high note keep their stereo image from 22.05 kHz to
// 192 kHz. A filter, delay or coefficient worked out for one rate blows up at another (a
// cutoff at or above Nyquist grows by 1e5 a millisecond) or makes a preset louder, quieter or
// shorter there.
#include "FactoryPresets.h"
#include "PluginRenderer.h"
#include "PrivateBundle.h"
#include "RateCheck.h"

#include "Zelquorin_AudioMan.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
namespace fs = std::filesystem;

constexpr int kRates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000, 96000, 192000};

// The default sound (the empty path), then every factory preset.
std::vector<fs::path> everySound()
{
    std::vector<fs::path> sounds{fs::path()};
    for (const fs::path& p : factoryPresets())
        sounds.push_back(p);
    return sounds;
}

std::vector<PresetAtRate> everySoundAtEveryRate()
{
    std::vector<PresetAtRate> all;
    for (const fs::path& sound : everySound())
        for (int rate : kRates)
            all.push_back({sound, rate});
    return all;
}

PluginRenderSettings settingsFor(const fs::path& preset, int rate)
{
    PluginRenderSettings settings;
    settings.bundle = privateBundle(ZQ_VST3_BUNDLE);
    settings.sampleRate = rate;
    if (!preset.empty())
        settings.state = presetTextAsState(readText(preset));
    return settings;
}

// The parameters of the sound's modules, as host ids (100000 plus the internal index, which
// the plug-in takes for every parameter, the ones it does not list to hosts among them).
const std::vector<unsigned>& soundParameters()
{
    static const std::vector<unsigned> all = [] {
        Zelquorin_AudioMan man(Zelquorin_AudioMan::kPluginID);
        man.initialize();
        std::vector<unsigned> found;
        for (int i : RateCheck::soundParameters(man))
            found.push_back(100000u + static_cast<unsigned>(i));
        return found;
    }();
    return all;
}

struct RandomCase
{
    unsigned seed;
    int rate;
};
std::ostream& operator<<(std::ostream& os, const RandomCase& c)
{
    return os << "parameter set " << c.seed << " at " << c.rate << " Hz";
}

std::vector<RandomCase> randomCases()
{
    std::vector<RandomCase> all;
    for (unsigned seed = 1; seed <= 12; ++seed)
        for (int rate : {8000, 22050, 192000})
            all.push_back({seed, rate});
    return all;
}

std::vector<PresetAtRate> levelCases()
{
    std::vector<PresetAtRate> all;
    for (const fs::path& p : factoryPresets())
        for (int rate : {44100, 88200, 96000, 192000})
            all.push_back({p, rate});
    return all;
}

// The factory preset at Zelquorin/<name>.zqp.
fs::path factoryPreset(const char* name)
{
    return fs::path(ZQ_FACTORY_PRESETS) / "Zelquorin" / (std::string(name) + ".zqp");
}

struct ReleaseCase
{
    fs::path preset;
    int rate;
    int block;
};
std::ostream& operator<<(std::ostream& os, const ReleaseCase& c)
{
    return os << PresetAtRate{c.preset, c.rate} << ", blocks of " << c.block;
}

std::vector<ReleaseCase> releaseCases()
{
    std::vector<ReleaseCase> all;
    for (const fs::path& sound : everySound())
        for (int rate : {88200, 96000, 176400, 192000})
            for (int block : {64, 256})
                all.push_back({sound, rate, block});
    return all;
}

// Note 60 held for 2 s, nothing after it.
RateCheck::Render heldNote(const fs::path& preset, int rate)
{
    PluginRenderSettings settings = settingsFor(preset, rate);
    settings.tailSeconds = 0.0;
    const PluginRenderResult r = renderThroughPlugin({{0.0, 60, 100, 2.0}}, settings);
    BOOST_TEST_REQUIRE(r.error.empty(), r.error);
    return {r.left, r.right, rate};
}

const RateCheck::Render& reference(const fs::path& preset)
{
    static std::map<fs::path, RateCheck::Render> renders;
    auto it = renders.find(preset);
    if (it == renders.end())
        it = renders.emplace(preset, heldNote(preset, 48000)).first;
    return it->second;
}

// A sound of the stereo cases: the default sound (empty path) or a factory preset, as saved
// or with its effect's Mix at 0, which shows what the oscillators alone place left and right.
struct StereoSound
{
    fs::path preset;
    bool dry = false;
    bool operator<(const StereoSound& o) const { return std::tie(preset, dry) < std::tie(o.preset, o.dry); }
};

struct StereoCase
{
    StereoSound sound;
    int note;
    int rate;
};
std::ostream& operator<<(std::ostream& os, const StereoCase& c)
{
    os << (c.sound.preset.empty() ? std::string("the default sound") : c.sound.preset.stem().string());
    return os << (c.sound.dry ? " without its effect" : "") << ", note " << c.note << " at " << c.rate << " Hz";
}

std::vector<StereoCase> stereoCases()
{
    std::vector<StereoSound> sounds{{}};
    for (const fs::path& p : factoryPresets())
    {
        sounds.push_back({p});
        if (p.stem() == "Breath Choir")
            sounds.push_back({p, true});
    }
    std::vector<StereoCase> all;
    for (const StereoSound& sound : sounds)
        for (int note : {36, 60, 84})
            for (int rate : {22050, 44100, 88200, 192000})
                all.push_back({sound, note, rate});
    return all;
}

// The preset's text with the effect's Mix at 0.
std::string withoutEffect(std::string text)
{
    const std::size_t section = text.find("#cm=FXU1\n");
    const std::size_t mix = text.find("\nMix=", section);
    BOOST_TEST_REQUIRE((section != std::string::npos && mix != std::string::npos), "no effect Mix in the preset");
    const std::size_t end = text.find('\n', mix + 1);
    return text.replace(mix + 1, end - mix - 1, "Mix=0.00");
}

// The note held for 1 s, and 1 s of its release: a tenth of a second is all release from 1 s.
RateCheck::Render stereoNote(const StereoSound& sound, int note, int rate)
{
    PluginRenderSettings settings = settingsFor({}, rate);
    if (!sound.preset.empty())
    {
        const std::string text = readText(sound.preset);
        settings.state = presetTextAsState(sound.dry ? withoutEffect(text) : text);
    }
    settings.tailSeconds = 1.0;
    const PluginRenderResult r = renderThroughPlugin({{0.0, note, 100, 1.0}}, settings);
    BOOST_TEST_REQUIRE(r.error.empty(), r.error);
    return {r.left, r.right, rate};
}

const RateCheck::Render& stereoReference(const StereoSound& sound, int note)
{
    static std::map<std::pair<StereoSound, int>, RateCheck::Render> renders;
    auto it = renders.find({sound, note});
    if (it == renders.end())
        it = renders.emplace(std::make_pair(sound, note), stereoNote(sound, note, 48000)).first;
    return it->second;
}
} // namespace

BOOST_AUTO_TEST_SUITE(sound_at_every_rate)

// A low, a middle, a high and the highest note one after the other at velocity 127: finite, and below
// +12 dBFS, far above any preset's loudest chord and far below a filter that grows.
BOOST_DATA_TEST_CASE(everySound_staysFiniteAndBounded_atEveryRate, boost::unit_test::data::make(everySoundAtEveryRate()),
                     c)
{
    PluginRenderSettings settings = settingsFor(c.preset, c.rate);
    settings.tailSeconds = 0.2;
    const PluginRenderResult r =
        renderThroughPlugin({{0.0, 24, 127, 0.2}, {0.2, 60, 127, 0.2}, {0.4, 108, 127, 0.2}, {0.6, 127, 127, 0.2}},
                            settings);
    BOOST_TEST_REQUIRE(r.error.empty(), r.error);
    const RateCheck::Peak peak = RateCheck::peakOf(r.left, r.right);
    BOOST_TEST(peak.finite, c << ": a sample that is no number or infinite at " << peak.at);
    BOOST_TEST(peak.value <= RateCheck::kPresetBound, c << ": peak " << peak.value << " at sample " << peak.at);
    BOOST_TEST(peak.value > 1e-3f, c << ": silent (peak " << peak.value << ")");
}

// The lowest notes released and left to ring out, at the high rates: the filters' cutoffs fall
// to their lowest during a release, where a design with too little room grows without bound
// seconds after the note-off. Note 0 at full velocity, then note 24 at half, each held for 1 s
// and released for 3 s; the default sound with Envelope 1's release lengthened.
BOOST_DATA_TEST_CASE(lowNotesReleases_stayBounded_atTheHighRates, boost::unit_test::data::make(releaseCases()), c)
{
    PluginRenderSettings settings = settingsFor(c.preset, c.rate);
    settings.blockSize = c.block;
    settings.tailSeconds = 3.0;
    if (c.preset.empty())
        settings.parameters.push_back({17, 0.58, 0.0});
    const PluginRenderResult r = renderThroughPlugin({{0.05, 0, 127, 1.0}, {4.05, 24, 64, 1.0}}, settings);
    BOOST_TEST_REQUIRE(r.error.empty(), r.error);
    const RateCheck::Peak peak = RateCheck::peakOf(r.left, r.right);
    BOOST_TEST(peak.finite, c << ": a sample that is no number or infinite at " << peak.at);
    BOOST_TEST(peak.value <= RateCheck::kPresetBound, c << ": peak " << peak.value << " at sample " << peak.at);
}

// A note rung out for 8 s: its loops reach exact zeros and stay there, the last 2 s hold
// nothing. A loop whose states stop at the smallest normal float sends values of 1.2e-38 on for
// as long as the voice plays, which a host's gain below 1 makes subnormal.
BOOST_DATA_TEST_CASE(tails_endInZeros,
                     boost::unit_test::data::make(std::vector<PresetAtRate>{
                         {fs::path(), 44100},
                         {fs::path(), 192000},
                         {factoryPreset("Plucks/Nylon Pluck"), 48000},
                         {factoryPreset("Keys/Comb Piano"), 192000},
                         {factoryPreset("Pads/Bowed Strings"), 192000},
                         {factoryPreset("Pads/Breath Choir"), 192000}}),
                     c)
{
    PluginRenderSettings settings = settingsFor(c.preset, c.rate);
    settings.tailSeconds = 8.0;
    const PluginRenderResult r = renderThroughPlugin({{0.05, 60, 100, 0.5}}, settings);
    BOOST_TEST_REQUIRE(r.error.empty(), r.error);
    const std::size_t from = r.left.size() - static_cast<std::size_t>(2 * c.rate);
    std::size_t nonzero = 0;
    float largest = 0.0f;
    for (std::size_t i = from; i < r.left.size(); ++i)
        for (float x : {r.left[i], r.right[i]})
            if (x != 0.0f)
            {
                ++nonzero;
                largest = std::max(largest, std::fabs(x));
            }
    BOOST_TEST(nonzero == 0u, c << ": " << nonzero << " samples of the last 2 s are not 0, up to " << largest);
}

// Every parameter of the sound's modules at a random value, then a chord of a low, a middle
// and a high note: finite and within the bound that any setting stays in (three oscillators
// at twice their volume into loops whose level is held back).
BOOST_DATA_TEST_CASE(randomParameterSets_stayFiniteAndBounded_atLowAndHighRates,
                     boost::unit_test::data::make(randomCases()), c)
{
    const std::vector<unsigned>& parameters = soundParameters();
    BOOST_TEST_REQUIRE(parameters.size() > 100u, "the sound's parameters were not found");
    std::mt19937 random(c.seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    PluginRenderSettings settings = settingsFor({}, c.rate);
    settings.tailSeconds = 0.3;
    for (unsigned id : parameters)
        settings.unlistedParameters.push_back({id, unit(random), 0.0});
    const PluginRenderResult r =
        renderThroughPlugin({{0.01, 30, 110, 0.4}, {0.01, 64, 110, 0.4}, {0.01, 100, 110, 0.4}}, settings);
    BOOST_TEST_REQUIRE(r.error.empty(), r.error);
    const RateCheck::Peak peak = RateCheck::peakOf(r.left, r.right);
    BOOST_TEST(peak.finite, c << ": a sample that is no number or infinite at " << peak.at);
    BOOST_TEST(peak.value <= RateCheck::kAnySettingBound, c << ": peak " << peak.value << " at sample " << peak.at);
}

// Note 60 for 2 s against the same at 48 kHz: the whole render's level within 1.5 dB, and each
// quarter second that is above -40 dBFS at 48 kHz within 4 dB.
// Crackle Drone's random crackles ring two resonators of little loss, so its level follows
// which clicks they met: the same clicks at every rate keep it.
BOOST_DATA_TEST_CASE(everyFactoryPreset_keepsItsLevelAndEnvelope_acrossRates,
                     boost::unit_test::data::make(levelCases()), c)
{
    const RateCheck::Render& at48 = reference(c.preset);
    const RateCheck::Render here = heldNote(c.preset, c.rate);
    const RateCheck::Comparison d = RateCheck::compare(here, at48);
    BOOST_TEST(std::fabs(d.level) <= 1.5, c << ": " << d.level << " dB against 48 kHz");
    BOOST_TEST(d.worstWindow <= 4.0, c << ": the quarter second from " << d.worstWindowStart << " s is "
                                       << d.worstWindow << " dB apart from 48 kHz");
}

// A low, a middle and a high note against the same at 48 kHz: left, right and the fold-down
// within 1.5 dB, the left-right correlation within 0.2, and each tenth of a second within 4 dB.
// Noise drawn a sample at a time, or shared by two oscillators a call at a time, gives each
// rate other noise: two blown pipes then settle in other modes and phases, and in mono they
// cancel at one rate and not at another. A sine whose phase follows its own last sample has
// other partials where a sample is another time.
BOOST_DATA_TEST_CASE(everySound_keepsItsStereoImage_acrossRates, boost::unit_test::data::make(stereoCases()), c)
{
    const RateCheck::Render& at48 = stereoReference(c.sound, c.note);
    const RateCheck::StereoComparison d = RateCheck::compareStereo(stereoNote(c.sound, c.note, c.rate), at48);
    BOOST_TEST(std::fabs(d.left) <= 1.5, c << ": left " << d.left << " dB against 48 kHz");
    BOOST_TEST(std::fabs(d.right) <= 1.5, c << ": right " << d.right << " dB against 48 kHz");
    BOOST_TEST(std::fabs(d.sum) <= 1.5, c << ": the fold-down " << d.sum << " dB against 48 kHz");
    BOOST_TEST(std::fabs(d.correlation) <= 0.2, c << ": the correlation " << d.correlation << " against 48 kHz");
    BOOST_TEST(d.worstWindow <= 4.0, c << ": the tenth of a second from " << d.worstWindowStart << " s is "
                                       << d.worstWindow << " dB apart from 48 kHz");
}

BOOST_AUTO_TEST_SUITE_END()
