// The render tool's host: notes at their pitch and level, high sample rates, MultiCore, VST 2 and the tail;
// the program's takes streamed to their files.
#include "PrivateBundle.h"
#include "QZ_AudioMan.h"
#include "Renderer.h"
#include "ScopedEnv.h"
#include "SoundMeasures.h"
#include "TestFolder.h"
#include "WavFile.h"
#include "Zelquorin_AudioMan.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

BOOST_AUTO_TEST_SUITE(render)

namespace
{
constexpr int kRate = 44100;
constexpr int kBlock = 128;

struct Take
{
    std::vector<float> left;
    std::vector<float> right;
};

// Renders `seconds` in host blocks, starting the note at `onAt` and releasing it at `offAt`.
Take play(ZqHost& host, int key, double onAt, double offAt, double seconds)
{
    Take t;
    const double rate = host.sampleRate();
    const auto block = static_cast<std::size_t>(host.blockSize());
    const auto frames = static_cast<std::size_t>(seconds * rate);
    t.left.assign(frames, 0.0f);
    t.right.assign(frames, 0.0f);
    const auto on = static_cast<std::size_t>(onAt * rate);
    const auto off = static_cast<std::size_t>(offAt * rate);
    for (std::size_t at = 0; at + block <= frames; at += block)
    {
        if (on >= at && on < at + block)
            host.noteOn(key, 100, static_cast<int>(on - at));
        if (off >= at && off < at + block)
            host.noteOff(key, static_cast<int>(off - at));
        host.render(t.left.data() + at, t.right.data() + at, static_cast<int>(block));
    }
    return t;
}

double rms(const std::vector<float>& x, std::size_t from, std::size_t to)
{
    return SoundMeasures::rms(x, from, to);
}

double pitchOf(const std::vector<float>& x, std::size_t from, std::size_t length)
{
    return SoundMeasures::pitchOf(x, from, length, kRate);
}

using SoundMeasures::cents;
// Fundamental near an expected one: the best normalised autocorrelation among the lags within
// a fifth of its period, refined by a parabola. A line too short for the note shows as a
// period cut short, well inside that range.
double pitchNear(const std::vector<float>& x, double rate, std::size_t from, double expected)
{
    const double period = rate / expected;
    const auto lo = static_cast<std::size_t>(period / 1.5);
    const auto hi = static_cast<std::size_t>(period * 1.5) + 1;
    const auto length = static_cast<std::size_t>(3.0 * period);
    BOOST_REQUIRE(from + length + hi + 1 < x.size());
    auto r = [&](std::size_t lag) {
        double num = 0.0, e0 = 0.0, e1 = 0.0;
        for (std::size_t i = from; i < from + length; ++i)
        {
            num += static_cast<double>(x[i]) * x[i + lag];
            e0 += static_cast<double>(x[i]) * x[i];
            e1 += static_cast<double>(x[i + lag]) * x[i + lag];
        }
        return num / std::sqrt(e0 * e1 + 1e-30);
    };
    std::size_t best = lo;
    double bestR = -2.0;
    for (std::size_t lag = lo; lag <= hi; ++lag)
        if (const double v = r(lag); v > bestR)
        {
            bestR = v;
            best = lag;
        }
    const double a = r(best - 1), b = bestR, c = r(best + 1);
    const double shift = (a - 2.0 * b + c) != 0.0 ? 0.5 * (a - c) / (a - 2.0 * b + c) : 0.0;
    return rate / (static_cast<double>(best) + shift);
}

void switchEffectOff(ZqHost& host)
{
    Zelquorin_AudioMan& man = host.manager();
    const int index = man.findParameterIndex("main", "#FXU1");
    BOOST_REQUIRE(index >= 0);
    man.setParameterValue(index, 0.0f, false);
}
} // namespace

BOOST_AUTO_TEST_CASE(aNote_soundsAtItsPitch_andTheVoiceEndsInExactZeros)
{
    ZqHost host(kRate, kBlock);
    switchEffectOff(host); // the output is then the voice circuit's, after the switch's fade
    const Take t = play(host, 69, 0.3, 1.0, 2.0);
    for (std::size_t i = 0; i < t.left.size(); ++i)
    {
        BOOST_REQUIRE(std::isfinite(t.left[i]));
        BOOST_REQUIRE(std::isfinite(t.right[i]));
    }
    const auto at = [](double s) { return static_cast<std::size_t>(s * kRate); };
    BOOST_TEST(rms(t.left, at(0.0), at(0.29)) == 0.0);
    BOOST_TEST(rms(t.left, at(0.35), at(0.95)) > 1e-3);
    BOOST_TEST(rms(t.right, at(0.35), at(0.95)) > 1e-3);
    std::vector<float> mono(t.left.size());
    for (std::size_t i = 0; i < mono.size(); ++i)
        mono[i] = t.left[i] + t.right[i];
    // The product sounds a note an octave below its MIDI pitch (its voice circuit transposes by
    // -12 and hides the setting): note 69 is 220 Hz.
    const double f = pitchOf(mono, at(0.45), 8192);
    BOOST_TEST(std::fabs(cents(f, 220.0)) < 5.0, "measured " << f << " Hz");
    // The release ends within a few hundredths of a second; the freed voice adds nothing.
    for (std::size_t i = at(1.2); i < t.left.size(); ++i)
    {
        BOOST_REQUIRE(t.left[i] == 0.0f);
        BOOST_REQUIRE(t.right[i] == 0.0f);
    }
}

const int kKeys[] = {45, 57, 64, 81};

BOOST_DATA_TEST_CASE(notes_soundAtTheProductsScale, boost::unit_test::data::make(kKeys), key)
{
    ZqHost host(kRate, kBlock);
    switchEffectOff(host);
    const Take t = play(host, key, 0.3, 0.9, 1.0);
    std::vector<float> mono(t.left.size());
    for (std::size_t i = 0; i < mono.size(); ++i)
        mono[i] = t.left[i] + t.right[i];
    const double expected = 220.0 * std::pow(2.0, (key - 69) / 12.0);
    const double f = pitchOf(mono, static_cast<std::size_t>(0.45 * kRate), 8192);
    BOOST_TEST(std::fabs(cents(f, expected)) < 5.0, "measured " << f << " Hz, expected " << expected);
}

struct RateAndKey
{
    int rate;
    int key;
};
std::ostream& operator<<(std::ostream& out, const RateAndKey& c)
{
    return out << c.rate << " Hz, key " << c.key;
}
const RateAndKey kLowNotes[] = {{44100, 21}, {48000, 21}, {96000, 21}, {192000, 21},
                                {96000, 28}, {192000, 28}, {192000, 42}};

// The default preset through the VST 2 adapter, whose sample rate reaches the modules by reset:
// the comb lines must be long enough for the lowest keys at any rate.
BOOST_DATA_TEST_CASE(lowNotes_keepTheirPitchAtHighSampleRates, boost::unit_test::data::make(kLowNotes), c)
{
    ZqHost host(c.rate, 512, false, true);
    const Take t = play(host, c.key, 0.05, 1.0, 1.0);
    std::vector<float> mono(t.left.size());
    for (std::size_t i = 0; i < mono.size(); ++i)
        mono[i] = t.left[i] + t.right[i];
    const double expected = 220.0 * std::pow(2.0, (c.key - 69) / 12.0); // 20.60 Hz for key 28
    const double f = pitchNear(mono, c.rate, static_cast<std::size_t>(0.3 * c.rate), expected);
    BOOST_TEST(std::fabs(cents(f, expected)) < 10.0, "measured " << f << " Hz, expected " << expected);
}

// Each render thread draws its own noise, so the samples differ; the sound does not.
BOOST_AUTO_TEST_CASE(multiCore_rendersTheSameSound)
{
    RenderSettings settings;
    settings.tailSeconds = 0.3;
    const std::vector<NoteEvent> notes = {{0.0, 57, 100, 0.3}, {0.05, 60, 90, 0.3}, {0.1, 64, 80, 0.3}};
    const RenderResult single = renderNotes(notes, settings);
    settings.multiCore = true;
    const RenderResult workers = renderNotes(notes, settings);
    BOOST_REQUIRE(single.left.size() == workers.left.size());
    const Levels a = measureLevels(single.left, single.right);
    const Levels b = measureLevels(workers.left, workers.right);
    BOOST_TEST(b.rms > 0.01f);
    BOOST_TEST(b.rms == a.rms, boost::test_tools::tolerance(0.15f));
    for (std::size_t i = 0; i < workers.left.size(); ++i)
        BOOST_REQUIRE(std::isfinite(workers.left[i]));
}

// The same notes through the VST 2 adapter (MIDI events, host blocks, the host's transport)
// sound as through the audio manager directly.
BOOST_AUTO_TEST_CASE(throughVst2_rendersTheSameSound)
{
    RenderSettings settings;
    settings.tailSeconds = 0.3;
    const std::vector<NoteEvent> notes = {{0.0, 57, 100, 0.3}, {0.05, 60, 90, 0.3}, {0.1, 64, 80, 0.3}};
    const RenderResult direct = renderNotes(notes, settings);
    settings.throughVst2 = true;
    const RenderResult adapter = renderNotes(notes, settings);
    BOOST_REQUIRE(direct.left.size() == adapter.left.size());
    const Levels a = measureLevels(direct.left, direct.right);
    const Levels b = measureLevels(adapter.left, adapter.right);
    BOOST_TEST(b.rms > 0.01f);
    BOOST_TEST(b.rms == a.rms, boost::test_tools::tolerance(0.15f));
    for (std::size_t i = 0; i < adapter.left.size(); ++i)
        BOOST_REQUIRE(std::isfinite(adapter.left[i]));
}

BOOST_AUTO_TEST_CASE(theEffectTail_decaysToExactZeroInBoundedTime)
{
    ZqHost host(kRate, kBlock);
    const Take t = play(host, 60, 0.0, 0.5, 4.0);
    const auto at = [](double s) { return static_cast<std::size_t>(s * kRate); };
    BOOST_TEST(rms(t.left, at(0.05), at(0.45)) > 1e-3);
    std::size_t lastSound = 0;
    for (std::size_t i = 0; i < t.left.size(); ++i)
        if (t.left[i] != 0.0f || t.right[i] != 0.0f)
            lastSound = i;
    BOOST_TEST(lastSound < at(3.5), "last non-zero sample at " << lastSound);
}

BOOST_AUTO_TEST_CASE(renderNotes_coversTheNotesAndTheTail)
{
    RenderSettings settings;
    settings.blockSize = 100; // not a multiple of 16: the base-latency path
    settings.tailSeconds = 0.5;
    const RenderResult r = renderNotes({{0.0, 64, 100, 0.2}, {0.1, 67, 90, 0.2}}, settings);
    BOOST_TEST(r.left.size() == static_cast<std::size_t>(std::ceil(0.8 * kRate)));
    const Levels levels = measureLevels(r.left, r.right);
    BOOST_TEST(levels.peak > 0.01f);
    BOOST_TEST(levels.peak < 4.0f);
    BOOST_TEST(levels.rms > 0.0f);
}

namespace
{
// Runs zq_render with these arguments on the built bundle; the peak of its resident memory in
// KiB, or -1 when it did not end with 0.
long peakMemoryOfRender(std::vector<std::string> arguments)
{
    const ScopedEnv bundle("ZQ_RENDER_BUNDLE", privateBundle(ZQ_VST3_BUNDLE).c_str());
    arguments.insert(arguments.begin(), ZQ_RENDER_PROGRAM);
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, ZQ_RENDER_PROGRAM, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}
} // namespace

// A long take goes to its file block by block: a render of 40 s at 192 kHz (61 MB of samples,
// which a take held whole would keep twice over) needs no more memory than one of 1 s.
BOOST_AUTO_TEST_CASE(aLongTake_streamsToItsFile_inMemoryThatDoesNotGrowWithIt)
{
    const TestFolder folder("long-take");
    const auto render = [&](const char* seconds, const std::string& file) {
        return peakMemoryOfRender({"--notes", "0 60 100 0.5", "-r", "192000", "--length", seconds, "-o",
                                   (folder / file).string()});
    };
    const long shortTake = render("1", "short.wav");
    const long longTake = render("40", "long.wav");
    BOOST_TEST_REQUIRE(shortTake > 0);
    BOOST_TEST_REQUIRE(longTake > 0);
    BOOST_TEST(longTake < shortTake + 16 * 1024, "peak " << shortTake << " KiB for 1 s, " << longTake << " KiB for 40 s");
    BOOST_TEST(std::filesystem::file_size(folder / "long.wav") > 40u * 192000u * 8u);
}

// A take whose samples pass the 4 GiB a WAV's sizes count is written as RF64; one that fits,
// as the plain WAV it always was. Either reads back whole.
BOOST_DATA_TEST_CASE(aTakePast4GiB_isWrittenAsRf64,
                     boost::unit_test::data::make({WavFile::kMaxWavFrames, WavFile::kMaxWavFrames + 1}), frames)
{
    const TestFolder folder("rf64");
    const std::string path = (folder / "take.wav").string();
    std::vector<float> left(300), right(300);
    for (std::size_t i = 0; i < left.size(); ++i)
    {
        left[i] = static_cast<float>(i) / 300.0f;
        right[i] = -left[i];
    }
    WavFile::StereoWriter writer;
    BOOST_TEST_REQUIRE(writer.open(path, 48000, frames).empty());
    BOOST_TEST_REQUIRE(writer.write(left.data(), right.data(), 100).empty());
    BOOST_TEST_REQUIRE(writer.write(left.data() + 100, right.data() + 100, 200).empty());
    BOOST_TEST_REQUIRE(writer.commit().empty());
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    BOOST_TEST_REQUIRE(file != nullptr);
    sf_close(file);
    BOOST_TEST((info.format & SF_FORMAT_TYPEMASK) == (frames > WavFile::kMaxWavFrames ? SF_FORMAT_RF64 : SF_FORMAT_WAV));
    std::vector<float> readLeft, readRight;
    int rate = 0;
    BOOST_TEST_REQUIRE(WavFile::readStereo(path, readLeft, readRight, rate).empty());
    BOOST_TEST(rate == 48000);
    BOOST_TEST((readLeft == left && readRight == right));
}

BOOST_AUTO_TEST_SUITE_END()
