// The renderer's host path: the built VST 3 bundle loaded and played as a host does.
#include "FactoryPresets.h"
#include "MidiFile.h"
#include "PluginRenderer.h"
#include "PrivateBundle.h"
#include "ScopedEnv.h"
#include "SmfBytes.h"
#include "SoundMeasures.h"

#include <boost/test/data/monomorphic.hpp>
#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <utility>

namespace
{
std::vector<NoteEvent> phrase()
{
    return {{0.0, 60, 100, 0.2}, {0.05, 64, 90, 0.2}, {0.1, 67, 80, 0.3}};
}

PluginRenderSettings settings()
{
    PluginRenderSettings s;
    s.bundle = privateBundle(ZQ_VST3_BUNDLE);
    s.sampleRate = 44100;
    s.blockSize = 128;
    s.tailSeconds = 0.3;
    return s;
}

bool sounds(const PluginRenderResult& r)
{
    float peak = 0.0f;
    for (float v : r.left)
    {
        if (!std::isfinite(v))
            return false;
        peak = std::max(peak, std::fabs(v));
    }
    return peak > 1e-3f;
}
// A Standard MIDI File of one track, 96 ticks a quarter at the default 120 quarters a minute
// (192 ticks a second): each event its tick and its bytes.
std::vector<unsigned char> midiFile(const std::vector<std::pair<unsigned, std::vector<unsigned char>>>& events)
{
    std::vector<unsigned char> track;
    unsigned last = 0;
    for (const auto& [tick, bytes] : events)
    {
        unsigned delta = tick - last;
        last = tick;
        unsigned char vlq[4];
        int n = 0;
        do
        {
            vlq[n++] = static_cast<unsigned char>(delta & 0x7F);
            delta >>= 7;
        } while (delta > 0);
        while (n-- > 0)
            track.push_back(static_cast<unsigned char>(vlq[n] | (n > 0 ? 0x80 : 0)));
        track.insert(track.end(), bytes.begin(), bytes.end());
    }
    return smf(with(track));
}

// The file read as zq_render reads it, then rendered with its notes and channel messages.
PluginRenderResult renderMidi(const std::vector<unsigned char>& file, PluginRenderSettings s)
{
    const NoteListResult song = MidiFile::parse(file.data(), file.size());
    BOOST_TEST_REQUIRE(song.error.empty(), song.error);
    s.messages = song.messages;
    return renderThroughPlugin(song.notes, s);
}

// Key 60 at velocity 100 on MIDI channel 3, held that long from the start, rendered as a note
// list gives it.
PluginRenderResult renderHeldOnChannelThree(double length, const PluginRenderSettings& s)
{
    NoteEvent note{0.0, 60, 100, length};
    note.channel = 2;
    return renderThroughPlugin({note}, s);
}

// The RMS level of the left channel from one second to another, in dB (-200 for silence).
double levelDb(const PluginRenderResult& r, int rate, double from, double to)
{
    const auto first = static_cast<std::size_t>(from * rate);
    const auto end = std::min(r.left.size(), static_cast<std::size_t>(to * rate));
    const double rms = SoundMeasures::rms(r.left, first, end);
    return rms > 1e-10 ? 20.0 * std::log10(rms) : -200.0;
}

// Two renders heard alike in a stretch: their levels this close.
constexpr double kSameDb = 0.5;

std::string factoryPreset(const char* name)
{
    return readText(std::filesystem::path(ZQ_DATA_FOLDER) / "Presets/Zelquorin" / name);
}
} // namespace

BOOST_AUTO_TEST_SUITE(plugin_render)

BOOST_AUTO_TEST_CASE(theBundle_rendersTheNotesThroughItsVst3Interface)
{
    const PluginRenderResult r = renderThroughPlugin(phrase(), settings());
    BOOST_TEST_REQUIRE(r.error.empty(), r.error);
    BOOST_TEST(r.name == "Zelquorin");
    BOOST_TEST(r.vendor == "zavo");
    BOOST_TEST(r.left.size() == static_cast<std::size_t>(std::ceil(0.7 * 44100)));
    BOOST_TEST(sounds(r));
    // What the plug-in keeps goes to the user's folders; the data folder beside the library it
    // was loaded from is only read.
    namespace fs = std::filesystem;
    const fs::path data = fs::path(settings().bundle) / "Contents/x86_64-linux/Zelquorin.data";
    const char* base = std::getenv("ZELQUORIN_BASE");
    BOOST_TEST_REQUIRE(base, "the tests run with ZELQUORIN_BASE set (tools/run_isolated.sh)");
    BOOST_TEST(fs::exists(fs::path(base) / "zavo/Support"));
    for (const auto& entry : fs::recursive_directory_iterator(data))
        BOOST_TEST(entry.path().filename() == "Data", "written into the data folder: " << entry.path());
}

BOOST_AUTO_TEST_CASE(theSameInput_rendersBitIdentical)
{
    const PluginRenderResult a = renderThroughPlugin(phrase(), settings());
    const PluginRenderResult b = renderThroughPlugin(phrase(), settings());
    BOOST_TEST_REQUIRE((a.error.empty() && b.error.empty()));
    BOOST_TEST((a.left == b.left && a.right == b.right));
}

BOOST_AUTO_TEST_CASE(multiCore_rendersBitIdenticalToo)
{
    const unsigned id = zelquorinMultiCoreParameterId();
    BOOST_REQUIRE(id >= 100000u);
    PluginRenderSettings s = settings();
    s.unlistedParameters = {{id, 1.0, 0.0}};
    const PluginRenderResult a = renderThroughPlugin(phrase(), s);
    const PluginRenderResult b = renderThroughPlugin(phrase(), s);
    BOOST_TEST_REQUIRE((a.error.empty() && b.error.empty()));
    BOOST_TEST(sounds(a));
    BOOST_TEST((a.left == b.left && a.right == b.right));
}

BOOST_AUTO_TEST_CASE(aSavedState_rendersTheSameWhenLoadedBack)
{
    PluginRenderSettings first = settings();
    first.state = presetTextAsState("#QZ=Zelquorin\n#cm=FXU1\nMix=0.00\n");
    first.saveState = true;
    const PluginRenderResult saved = renderThroughPlugin(phrase(), first);
    BOOST_TEST_REQUIRE(saved.error.empty(), saved.error);
    BOOST_REQUIRE(saved.savedState.size() > 8u);
    PluginRenderSettings again = settings();
    again.state = saved.savedState;
    const PluginRenderResult loaded = renderThroughPlugin(phrase(), again);
    BOOST_TEST_REQUIRE(loaded.error.empty(), loaded.error);
    BOOST_TEST((loaded.left == saved.left && loaded.right == saved.right));
}

BOOST_AUTO_TEST_CASE(parameterChanges_reachThePlugin)
{
    PluginRenderSettings changed = settings();
    changed.parameters = {{0, 1.0, 0.0}, {1, 0.0, 0.1}};
    const PluginRenderResult a = renderThroughPlugin(phrase(), changed);
    const PluginRenderResult b = renderThroughPlugin(phrase(), settings());
    BOOST_TEST_REQUIRE((a.error.empty() && b.error.empty()));
    BOOST_TEST(a.left != b.left);
}

BOOST_AUTO_TEST_CASE(aPresetText_reachesThePluginThroughSetState)
{
    PluginRenderSettings dry = settings();
    dry.state = presetTextAsState("#QZ=Zelquorin\n#cm=FXU1\nMix=0.00\n");
    const PluginRenderResult a = renderThroughPlugin(phrase(), dry);
    const PluginRenderResult b = renderThroughPlugin(phrase(), settings());
    BOOST_TEST_REQUIRE((a.error.empty() && b.error.empty()));
    BOOST_TEST(sounds(a));
    BOOST_TEST(a.left != b.left);
}

// An id the plug-in does not list would be dropped by it: refused before anything renders.
BOOST_AUTO_TEST_CASE(aParameterThePluginDoesNotList_isRefused)
{
    PluginRenderSettings s = settings();
    s.parameters = {{0, 1.0, 0.0}, {99999, 0.5, 0.0}};
    const PluginRenderResult r = renderThroughPlugin(phrase(), s);
    BOOST_TEST(r.error == "\"Zelquorin\" has no parameter 99999");
    BOOST_TEST(r.left.empty());
}

// A MIDI file's program changes call up the programs of the user's "MIDI Programs" through the
// Program parameter (id 400001, program / 127), each when it comes: the first note sounds as
// the first program's preset, the second, after the second change, as the second's, and the
// whole render is the one a host's Program parameter changed at that time gives.
BOOST_AUTO_TEST_CASE(aMidiFilesProgramChanges_callUpThePrograms_inTime)
{
    const std::string bundle = bundleWithFourPrograms(ZQ_VST3_BUNDLE, ZQ_DATA_FOLDER);
    const ScopedEnv base("ZELQUORIN_BASE", userFolderOf(bundle).c_str());
    PluginRenderSettings s = settings();
    s.bundle = bundle;
    s.lengthSeconds = 4.0;
    // Program 3 (Bowed Strings) at 0 s with a note, program 1 (Nylon Pluck) at 2 s with another.
    const std::vector<unsigned char> song = midiFile({{0, {0xC0, 3}},
                                                      {0, {0x90, 60, 100}},
                                                      {96, {0x80, 60, 0}},
                                                      {384, {0xC0, 1}},
                                                      {384, {0x90, 60, 100}},
                                                      {480, {0x80, 60, 0}}});
    const PluginRenderResult played = renderMidi(song, s);
    BOOST_TEST_REQUIRE(played.error.empty(), played.error);
    BOOST_TEST(played.messagesPassed == 2u);
    BOOST_TEST(played.messagesDropped == 0u);

    // The same notes with each preset as the state, and with Bowed Strings as the state and
    // the Program parameter set to program 1 at 2 s.
    const std::vector<NoteEvent> notes = {{0.0, 60, 100, 0.5}, {2.0, 60, 100, 0.5}};
    PluginRenderSettings bowed = s;
    bowed.state = presetTextAsState(factoryPreset("Pads/Bowed Strings.zqp"));
    PluginRenderSettings nylon = s;
    nylon.state = presetTextAsState(factoryPreset("Plucks/Nylon Pluck.zqp"));
    PluginRenderSettings programParameter = bowed;
    programParameter.parameters = {{400001, 1.0 / 127.0, 2.0}};
    const PluginRenderResult asBowed = renderThroughPlugin(notes, bowed);
    const PluginRenderResult asNylon = renderThroughPlugin(notes, nylon);
    const PluginRenderResult changedByTheHost = renderThroughPlugin(notes, programParameter);
    BOOST_TEST_REQUIRE((asBowed.error.empty() && asNylon.error.empty() && changedByTheHost.error.empty()));
    const int rate = s.sampleRate;
    // The first note is Bowed Strings' (the second change did not come early), and the two
    // presets sound apart there.
    const auto block = static_cast<std::size_t>(s.blockSize);
    const std::size_t blockOfTheChange = static_cast<std::size_t>(2.0 * rate) / block * block;
    // The take is the output less the plug-in's 16 samples of latency: the change's block
    // starts there that much earlier, and the old sound's fade with it.
    const std::size_t beforeTheChange = blockOfTheChange - 16;
    BOOST_TEST(std::equal(asBowed.left.begin(), asBowed.left.begin() + long(beforeTheChange), played.left.begin()));
    BOOST_TEST(std::fabs(levelDb(asBowed, rate, 0.0, 0.25) - levelDb(asNylon, rate, 0.0, 0.25)) > 3.0);
    // The second note is no longer Bowed Strings' but nearer Nylon Pluck's (whose note here
    // follows another sound's)...
    const double second = levelDb(played, rate, 2.25, 2.5);
    BOOST_TEST(std::fabs(second - levelDb(asBowed, rate, 2.25, 2.5)) > 3.0);
    BOOST_TEST(std::fabs(second - levelDb(asNylon, rate, 2.25, 2.5)) < std::fabs(second - levelDb(asBowed, rate, 2.25, 2.5)));
    // ...and the whole render the one the host's Program parameter gives from that block on.
    BOOST_TEST((played.left == changedByTheHost.left && played.right == changedByTheHost.right));
}

// Controllers, channel pressure and pitch bend reach the plug-in through its MIDI mapping, on
// their channel and at their sample offsets: the sustain pedal holds a note released early,
// and lets it go when it is lifted, as a key released then would; a controller the plug-in
// maps to nothing is dropped.
BOOST_AUTO_TEST_CASE(aMidiFilesControllers_reachThePluginThroughItsMapping_inTime)
{
    PluginRenderSettings s = settings();
    s.lengthSeconds = 2.5;
    // On MIDI channel 3: pedal down, a note from 0 to 0.25 s, pedal up at 1 s; controller 20,
    // which nothing is assigned to, at 0.5 s.
    const std::vector<unsigned char> song = midiFile({{0, {0xB2, 64, 127}},
                                                      {0, {0x92, 60, 100}},
                                                      {48, {0x82, 60, 0}},
                                                      {96, {0xB2, 20, 64}},
                                                      {192, {0xB2, 64, 0}}});
    const PluginRenderResult held = renderMidi(song, s);
    BOOST_TEST_REQUIRE(held.error.empty(), held.error);
    BOOST_TEST(held.messagesPassed == 2u);
    BOOST_TEST(held.messagesDropped == 1u);
    const PluginRenderResult released = renderHeldOnChannelThree(0.25, s);
    const PluginRenderResult keyHeld = renderHeldOnChannelThree(1.0, s);
    BOOST_TEST_REQUIRE((released.error.empty() && keyHeld.error.empty()));
    const int rate = s.sampleRate;
    BOOST_TEST(levelDb(held, rate, 0.7, 1.0) > levelDb(released, rate, 0.7, 1.0) + 20.0);
    for (const auto& [from, to] : {std::pair{0.3, 1.0}, std::pair{1.0, 1.2}, std::pair{1.2, 2.5}})
        BOOST_TEST(std::fabs(levelDb(held, rate, from, to) - levelDb(keyHeld, rate, from, to)) < kSameDb);

    // Pitch bend and channel pressure find their parameters too; a bend moves the sound.
    const PluginRenderResult bent = renderMidi(
        midiFile({{0, {0xE2, 0x7F, 0x7F}}, {0, {0xD2, 100}}, {0, {0x92, 60, 100}}, {96, {0x82, 60, 0}}}), s);
    BOOST_TEST_REQUIRE(bent.error.empty(), bent.error);
    BOOST_TEST(bent.messagesPassed == 2u);
    const PluginRenderResult unbent = renderHeldOnChannelThree(0.5, s);
    BOOST_TEST_REQUIRE(unbent.error.empty(), unbent.error);
    BOOST_TEST(bent.left != unbent.left);

    // More bends in one block than a parameter queue holds: the value the block ends with is
    // the file's last, as after that one bend alone.
    std::vector<std::pair<unsigned, std::vector<unsigned char>>> sweep = {{0, {0x92, 60, 100}}};
    for (int i = 0; i < 100; ++i)
        sweep.push_back({2, {0xE2, 0x7F, static_cast<unsigned char>(0x7F - i % 64)}});
    sweep.push_back({2, {0xE2, 0x00, 0x40}});
    sweep.push_back({96, {0x82, 60, 0}});
    const PluginRenderResult swept = renderMidi(midiFile(sweep), s);
    const PluginRenderResult centred =
        renderMidi(midiFile({{0, {0x92, 60, 100}}, {2, {0xE2, 0x00, 0x40}}, {96, {0x82, 60, 0}}}), s);
    BOOST_TEST_REQUIRE((swept.error.empty() && centred.error.empty()));
    BOOST_TEST(swept.messagesPassed == 101u);
    BOOST_TEST((swept.left == centred.left && swept.right == centred.right));
}

struct SoundOffCase
{
    const char* what;
    unsigned char controller;
    bool pedalDown;
};
std::ostream& operator<<(std::ostream& out, const SoundOffCase& c)
{
    return out << c.what;
}
const SoundOffCase kSoundOff[] = {
    {"All Notes Off", 123, false},
    {"All Sound Off", 120, false},
    {"All Notes Off with the pedal down", 123, true},
};

// A MIDI file's All Notes Off or All Sound Off at 0.25 s, in a file that goes on to 1 s, ends
// the held note there as its release would, the sustain pedal held down or not: a hanging note
// does not sound on.
BOOST_DATA_TEST_CASE(allNotesOff_endsTheHeldNote_asItsRelease, boost::unit_test::data::make(kSoundOff), c)
{
    PluginRenderSettings s = settings();
    s.lengthSeconds = 1.5;
    std::vector<std::pair<unsigned, std::vector<unsigned char>>> events = {{0, {0x92, 60, 100}}};
    if (c.pedalDown)
        events.push_back({0, {0xB2, 64, 127}});
    events.push_back({48, {0xB2, c.controller, 0}});
    events.push_back({192, {0xB2, 1, 10}});
    const PluginRenderResult ended = renderMidi(midiFile(events), s);
    const PluginRenderResult asReleased = renderHeldOnChannelThree(0.25, s);
    const PluginRenderResult asHeld = renderHeldOnChannelThree(1.0, s);
    BOOST_TEST_REQUIRE((ended.error.empty() && asReleased.error.empty() && asHeld.error.empty()));
    const int rate = s.sampleRate;
    BOOST_TEST(levelDb(asHeld, rate, 0.5, 1.0) > levelDb(asReleased, rate, 0.5, 1.0) + 20.0);
    for (const auto& [from, to] : {std::pair{0.0, 0.25}, std::pair{0.25, 0.5}, std::pair{0.5, 1.5}})
        BOOST_TEST(std::fabs(levelDb(ended, rate, from, to) - levelDb(asReleased, rate, from, to)) < kSameDb,
                   from << " to " << to << " s");
    if (!c.pedalDown)
        BOOST_TEST((ended.left == asReleased.left && ended.right == asReleased.right));
}

// Polyphonic aftertouch reaches the plug-in as poly pressure events beside the notes, each
// within the render, not as parameter changes.
BOOST_AUTO_TEST_CASE(polyphonicAftertouch_reachesThePlugin_asPolyPressureEvents)
{
    PluginRenderSettings s = settings();
    s.lengthSeconds = 1.0;
    // Pressure on the sounding key, on another key, and one past the render's end (2 s).
    const PluginRenderResult pressed = renderMidi(midiFile({{0, {0x90, 60, 100}},
                                                            {19, {0xA0, 60, 127}},
                                                            {20, {0xA0, 72, 64}},
                                                            {96, {0x80, 60, 0}},
                                                            {384, {0xA0, 60, 0}}}),
                                                  s);
    BOOST_TEST_REQUIRE(pressed.error.empty(), pressed.error);
    BOOST_TEST(pressed.polyPressureEvents == 2u);
    BOOST_TEST(pressed.messagesPassed + pressed.messagesDropped == 0u);
    BOOST_TEST(sounds(pressed));
}

BOOST_AUTO_TEST_CASE(aBundleThatCannotLoad_isRefusedWithAMessage)
{
    PluginRenderSettings s = settings();
    s.bundle = "/no/such/Instrument.vst3";
    const PluginRenderResult r = renderThroughPlugin(phrase(), s);
    BOOST_TEST(r.error.rfind("cannot load plug-in \"/no/such/Instrument.vst3\": cannot load", 0) == 0u);
    BOOST_TEST(r.left.empty());
}

namespace
{
// The first sample of a render above silence; -1 when none is.
long long firstSound(const PluginRenderResult& r)
{
    for (std::size_t i = 0; i < r.left.size(); ++i)
        if (std::fabs(r.left[i]) > 1e-7f || std::fabs(r.right[i]) > 1e-7f)
            return static_cast<long long>(i);
    return -1;
}

// The difference of two renders against the second one's power, in dB (-200 when equal).
double differenceDb(const PluginRenderResult& a, const PluginRenderResult& b)
{
    double error = 0.0;
    double power = 0.0;
    const std::size_t n = std::min(a.left.size(), b.left.size());
    for (std::size_t i = 0; i < n; ++i)
    {
        const double l = static_cast<double>(a.left[i]) - b.left[i];
        const double r = static_cast<double>(a.right[i]) - b.right[i];
        error += l * l + r * r;
        power += static_cast<double>(b.left[i]) * b.left[i] + static_cast<double>(b.right[i]) * b.right[i];
    }
    return error > 0.0 ? 10.0 * std::log10(error / power) : -200.0;
}

const int kBlockSizes[] = {1, 7, 33, 64, 256, 1000};
} // namespace

// A note starts on its event's sample, after the latency the plug-in reports (which the render
// takes off as hosts do), whatever the host's block size and wherever the note falls within
// the engine's 16-sample units: its first sound is the attack's first control step, 4 samples
// on. The render is the same at every block size that leaves the engine's chunks whole, and
// within -60 dB at blocks of 1000.
BOOST_DATA_TEST_CASE(aNotesFirstSample_isItsEventsWhateverTheBlock,
                     boost::unit_test::data::make({22050, 48000}) * boost::unit_test::data::make(kBlockSizes), rate,
                     block)
{
    PluginRenderSettings s = settings();
    s.sampleRate = rate;
    s.tailSeconds = 0.05;
    PluginRenderSettings reference = s;
    reference.blockSize = 256;
    // One note at a unit's start at 48 kHz, the others a sample and 7 samples apart.
    for (const double start : {0.05, 0.05 + 1.0 / rate, 0.05 + 7.0 / rate})
    {
        const std::vector<NoteEvent> note{{start, 60, 100, 0.1}};
        s.blockSize = block;
        const PluginRenderResult r = renderThroughPlugin(note, s);
        const PluginRenderResult at256 = renderThroughPlugin(note, reference);
        BOOST_TEST_REQUIRE((r.error.empty() && at256.error.empty()));
        BOOST_TEST(firstSound(r) == std::llround(start * rate) + 4, "block " << block << ", note at " << start);
        if (block % 64 == 0)
            BOOST_TEST((r.left == at256.left && r.right == at256.right));
        else if (block > 256)
            BOOST_TEST(differenceDb(r, at256) < -60.0);
    }
}

// Crackle Drone's voices draw random clicks while they sound together: each voice the same
// clicks however the host's blocks interleave their calls, so its overlapping notes render as
// a single note does, the same at blocks that leave the chunks whole and within -60 dB at
// blocks of 1000.
BOOST_DATA_TEST_CASE(overlappingNoiseVoices_drawAlikeWhateverTheBlock,
                     boost::unit_test::data::make({22050, 48000}) * boost::unit_test::data::make({64, 1000}), rate,
                     block)
{
    PluginRenderSettings s = settings();
    s.sampleRate = rate;
    s.tailSeconds = 0.3;
    s.state = presetTextAsState(factoryPreset("Textures/Crackle Drone.zqp"));
    PluginRenderSettings reference = s;
    reference.blockSize = 256;
    s.blockSize = block;
    const std::vector<NoteEvent> notes{{0.0101, 48, 110, 0.35}, {0.0512, 55, 80, 0.2}, {0.163, 64, 100, 0.3}};
    const PluginRenderResult r = renderThroughPlugin(notes, s);
    const PluginRenderResult at256 = renderThroughPlugin(notes, reference);
    BOOST_TEST_REQUIRE((r.error.empty() && at256.error.empty()));
    BOOST_TEST_REQUIRE(sounds(at256));
    if (block % 64 == 0)
        BOOST_TEST((r.left == at256.left && r.right == at256.right));
    else
        BOOST_TEST(differenceDb(r, at256) < -60.0, "block " << block << " dB " << differenceDb(r, at256));
}

BOOST_AUTO_TEST_SUITE_END()
