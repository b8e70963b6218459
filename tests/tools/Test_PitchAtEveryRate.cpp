// Each note at its pitch, through the built VST 3 bundle as a host plays it: the plucked waves,
// a pluck through the Damp filter, the bowed and blown waves, every factory preset and the
// default sound, at notes 24 to 108 and at 22.05 to 192 kHz, with the detune centred and the
// vibrato and the effect off. Every filter in a comb loop delays its partials; a line whose
// length does not give that delay back sounds flat, by 10 to 20 cents with the damping up, and
// more at the higher rates, which carry the damping to more samples.
#include "FactoryPresets.h"
#include "PluginRenderer.h"
#include "PrivateBundle.h"
#include "SoundMeasures.h"
#include "Zelquorin_DefaultPreset.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

constexpr int kRates[] = {22050, 44100, 48000, 96000, 192000};
constexpr int kNotes[] = {24, 36, 48, 60, 72, 84, 96, 108};
constexpr double kOnset = 0.5; // past the smoothing of the values the state brings

// key=value in the module section `section` of a preset text, added at the section's start
// where the section has no such line.
std::string withValue(std::string text, const std::string& section, const std::string& key, const std::string& value)
{
    const std::string header = "#cm=" + section + "\n";
    const std::size_t at = text.find(header);
    if (at == std::string::npos)
        return text;
    const std::size_t body = at + header.size();
    const std::size_t next = std::min(text.find("#cm=", body), text.find("\n\n", body));
    const std::size_t line = text.find("\n" + key + "=", at);
    if (line != std::string::npos && line < next)
    {
        const std::size_t end = text.find('\n', line + 1);
        return text.replace(line + 1, end - line - 1, key + "=" + value);
    }
    return text.insert(body, key + "=" + value + "\n");
}

// Every module line key=... set to key=value, and the main section's switch of the effect.
std::string withEvery(std::string text, const std::string& key, const std::string& value)
{
    for (std::size_t at = text.find("\n" + key + "="); at != std::string::npos; at = text.find("\n" + key + "=", at + 1))
    {
        const std::size_t end = text.find('\n', at + 1);
        text.replace(at + 1, end - at - 1, key + "=" + value);
    }
    return text;
}

// Detune centred, vibrato and the effect off: one pitch, where the detune spreads two.
std::string centred(std::string text)
{
    text = withEvery(text, "Detn", "0.00");
    text = withEvery(text, "VtoD", "0.00");
    return withEvery(text, "#FXU1", "0");
}

// A sound and what of it is measured. The bowed and blown loops ring on the harmonics their band
// lifts, their fundamental far below them; their noise moves each window's peak, so their tuning
// shows in the middle of their notes' readings.
struct Sound
{
    std::string name;
    std::string text;
    int harmonic = 1;     // the partial measured, a multiple of the note's frequency
    bool noisy = false;   // rung by noise or random clicks
    double settle = 0.1;  // seconds after the onset before the window
};

Sound oneWave(const std::string& name, int wave, const std::string& damp, const std::string& tone)
{
    std::string text = centred(Zelquorin_DefaultPreset::kText);
    text = withValue(text, "CSO1", "Wave", std::to_string(wave));
    text = withValue(text, "CSO1", "Damp", damp);
    text = withValue(text, "CSO1", "Tne", tone);
    text = withValue(text, "VCC", "#CSO2", "0");
    text = withValue(text, "VCC", "#CSO3", "0");
    Sound s{name, text};
    if (wave == 3 || wave == 4)
    {
        s.harmonic = 4;
        s.noisy = true;
    }
    return s;
}

// The value of key in a module section, empty when missing.
std::string valueOf(const std::string& text, const std::string& section, const std::string& key)
{
    const std::size_t at = text.find("#cm=" + section + "\n");
    if (at == std::string::npos)
        return {};
    const std::size_t next = text.find("#cm=", at + 1);
    const std::size_t line = text.find("\n" + key + "=", at);
    if (line == std::string::npos || line > next)
        return {};
    const std::size_t start = line + key.size() + 2;
    return text.substr(start, text.find('\n', start) - start);
}

// A preset as saved but centred, measured after the Damp filter's envelope has settled: while it
// sweeps, its phase moves under the notes (a few cents at the lowest ones).
Sound preset(const fs::path& path)
{
    const std::string text = path.empty() ? std::string(Zelquorin_DefaultPreset::kText) : readText(path);
    Sound s{path.empty() ? "the default sound" : path.stem().string(), centred(text)};
    s.settle = 1.5;
    const std::string wave = valueOf(text, "CSO1", "Wave");
    if (wave == "3" || wave == "4")
    {
        s.harmonic = 4;
        s.noisy = true;
    }
    else if (wave == "5" || wave == "7") // noise or crackle into the resonators
        s.noisy = true;
    return s;
}

std::vector<Sound> sounds()
{
    std::vector<Sound> all = {oneWave("Pluck, Damp 50", 0, "50.00", "50.00"),
                              oneWave("SawPluck, Damp 100", 1, "100.00", "80.00"),
                              oneWave("SquarePluck, Damp 25", 2, "25.00", "80.00"),
                              oneWave("Bowed, Damp 30", 3, "30.00", "80.00")};
    // A damped pluck through the Damp kind, its filters held.
    Sound damped = oneWave("Pluck through Damp", 0, "30.00", "60.00");
    damped.text = withValue(damped.text, "VCC", "#CSO3", "1");
    damped.text = withValue(damped.text, "CSO3", "TneSrc", "0");
    damped.text = withValue(damped.text, "CSO3", "Tne", "50.00");
    all.push_back(damped);
    all.push_back(preset({}));
    for (const fs::path& p : factoryPresets())
        all.push_back(preset(p));
    return all;
}

struct SoundAtRate
{
    Sound sound;
    int rate;
};
std::ostream& operator<<(std::ostream& os, const SoundAtRate& c)
{
    return os << c.sound.name << " at " << c.rate << " Hz";
}

std::vector<SoundAtRate> cases()
{
    std::vector<SoundAtRate> all;
    for (const Sound& s : sounds())
        for (int rate : kRates)
            all.push_back({s, rate});
    return all;
}

struct Reading
{
    int note;
    double cents;
    double contrast;
};

// The note alone, velocity 100, and its partial in a window of `periods` periods from `settle`
// after its onset.
Reading measure(const SoundAtRate& c, int note)
{
    const double f = 220.0 * std::pow(2.0, (note - 69) / 12.0); // an octave below the MIDI pitch
    const double window = std::max((c.sound.noisy ? 192.0 : 24.0) / f, 0.1);
    PluginRenderSettings settings;
    settings.bundle = privateBundle(ZQ_VST3_BUNDLE);
    settings.sampleRate = c.rate;
    settings.tailSeconds = 0.0;
    settings.state = presetTextAsState(c.sound.text);
    const PluginRenderResult r =
        renderThroughPlugin({{kOnset, note, 100, c.sound.settle + window + 0.05}}, settings);
    BOOST_TEST_REQUIRE(r.error.empty(), r.error);
    std::vector<float> mono(r.left.size());
    for (std::size_t i = 0; i < mono.size(); ++i)
        mono[i] = r.left[i] + r.right[i];
    const auto from = static_cast<std::size_t>((kOnset + c.sound.settle) * c.rate);
    const auto length = static_cast<std::size_t>(window * c.rate);
    BOOST_TEST_REQUIRE(from + length <= mono.size());
    const double partial = c.sound.harmonic * f;
    const SoundMeasures::Partial p = SoundMeasures::partialNear(mono, from, length, c.rate, partial, 40.0, f);
    return {note, SoundMeasures::cents(p.frequency, partial), p.contrast};
}

std::string table(const std::vector<Reading>& readings)
{
    std::ostringstream os;
    for (const Reading& r : readings)
        os << " note " << r.note << ": " << r.cents << " cents (" << r.contrast << " dB);";
    return os.str();
}
} // namespace

BOOST_AUTO_TEST_SUITE(pitch_at_every_rate)

// A clear pitch within 2 cents at every note. A noisy one on the notes where its partial stands
// 28 dB out of the noise: the middle reading within 2 cents (a tuning error moves them all), each
// within 10, and on at least three notes. The bowed and blown harmonic stays below a fifth of
// the rate, where the loop is tuned on it.
BOOST_DATA_TEST_CASE(everyNote_soundsAtItsPitch, boost::unit_test::data::make(cases()), c)
{
    std::vector<Reading> readings;
    for (int note : kNotes)
    {
        const double f = 220.0 * std::pow(2.0, (note - 69) / 12.0);
        if (c.sound.noisy && (note < 36 || c.sound.harmonic * f > c.rate / 5.0))
            continue;
        readings.push_back(measure(c, note));
    }
    if (!c.sound.noisy)
    {
        for (const Reading& r : readings)
        {
            BOOST_TEST(std::fabs(r.cents) <= 2.0, c << ", note " << r.note << ":" << table(readings));
            BOOST_TEST(r.contrast >= 25.0, c << ", note " << r.note << " stands out too little:" << table(readings));
        }
        return;
    }
    std::vector<double> clear;
    for (const Reading& r : readings)
        if (r.contrast >= 28.0)
        {
            clear.push_back(r.cents);
            BOOST_TEST(std::fabs(r.cents) <= 10.0, c << ", note " << r.note << ":" << table(readings));
        }
    BOOST_TEST_REQUIRE(clear.size() >= 3u, c << ": too few notes stand out:" << table(readings));
    std::sort(clear.begin(), clear.end());
    const double middle = clear.size() % 2 ? clear[clear.size() / 2]
                                           : 0.5 * (clear[clear.size() / 2 - 1] + clear[clear.size() / 2]);
    BOOST_TEST(std::fabs(middle) <= 2.0, c << ": the middle reading is " << middle << " cents:" << table(readings));
}

BOOST_AUTO_TEST_SUITE_END()
