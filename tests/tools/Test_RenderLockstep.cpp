// Voices rendered side by side on the audio thread, in groups of four and in pairs, and in pairs
// on the MultiCore workers: the product's renders are the bits of the renders with every voice
// rendered on its own, for any number of voices, notes starting, ending and stolen inside
// blocks, a Wave changed mid-note, MultiCore on and off, workers on two cores, late ones whose
// shares the audio thread takes, and the sounds that must not pair (random vibrato, noise,
// crossfades); the modulation values the call publishes are the last voice's either way.
#include "QZ_ProcessState.h"
#include "QZ_ThreadCheck.h"
#include "QZ_VoiceCircuitMin.h"
#include "SceneRender.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <dirent.h>
#include <sched.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

BOOST_AUTO_TEST_SUITE(renderLockstep)

namespace
{
using namespace SceneRender;

// Voices two side by side for one render, whatever the render throws.
struct VoicesSideBySide
{
    VoicesSideBySide() : before(QZ_VoiceCircuitMin::lockstepInUse()) { QZ_VoiceCircuitMin::useLockstep(true); }
    ~VoicesSideBySide() { QZ_VoiceCircuitMin::useLockstep(before); }
    bool before;
};

// Held notes a minor third apart from C2, all starting at `start`.
std::vector<NoteEvent> heldVoices(int count, double start = 0.0)
{
    std::vector<NoteEvent> notes;
    for (int v = 0; v < count; ++v)
        notes.push_back({start, 36 + 3 * v, 100 - 2 * v, 1.2});
    return notes;
}

// Notes that start and end at frames no block boundary meets, overlapping by twos and threes.
std::vector<NoteEvent> staggered()
{
    std::vector<NoteEvent> notes;
    for (int v = 0; v < 14; ++v)
        notes.push_back({0.0131 * v + 0.00017 * (v % 3), 40 + 5 * (v % 7) + v / 7, 70 + 3 * v, 0.23 + 0.071 * (v % 5)});
    return notes;
}

// Whether voices must render side by side, must not, or may (MultiCore on: the calls before
// the workers run are the audio thread's alone).
enum class Pairs
{
    kYes,
    kNo,
    kMay,
};
// Where a MultiCore row's workers run: on the cores the process has; on two of them (one
// worker beside the audio thread, its share half the voices); on two and from 0.6 s on
// sharing one core with the audio thread, which takes the shares a worker has not begun; or
// on two and from 0.6 s on sitting out, the audio thread running every share in their place.
enum class Workers
{
    kAllCores,
    kTwoCores,
    kLateOnOneCore,
    kSittingOut,
};
struct Row
{
    Scene scene;
    Pairs pairs;
    bool quads = false; // four voices at once sound: groups of four must render
    Workers workers = Workers::kAllCores;
};
std::ostream& operator<<(std::ostream& os, const Row& r)
{
    return os << r.scene.name;
}

Row held(int voices, int block, bool multiCore)
{
    return {{std::to_string(voices) + " held voices, blocks of " + std::to_string(block) +
                 (multiCore ? ", MultiCore on" : ""),
             block, multiCore, heldVoices(voices), kSixteenVoices, kNothing},
            multiCore ? Pairs::kMay : voices >= 2 ? Pairs::kYes : Pairs::kNo, !multiCore && voices >= 4};
}

// MultiCore on with the workers where `workers` has them; voices pair on the workers or, in
// their place, on the audio thread.
Row onWorkers(Scene scene, Workers workers, Pairs pairs = Pairs::kYes)
{
    const char* where[] = {"", ", workers on two cores", ", workers on two cores, then late on one",
                           ", workers on two cores, then sitting out"};
    scene.name += where[static_cast<int>(workers)];
    scene.multiCore = true;
    return {scene, pairs, false, workers};
}

// The threads of the process on the first `count` cores they may use, for the scope's life;
// `everyThread` false pins the calling thread alone (the threads it starts inherit it).
class Pinned
{
public:
    Pinned(int count, bool everyThread) : everyThread(everyThread)
    {
        sched_getaffinity(0, sizeof before, &before);
        cpu_set_t some;
        CPU_ZERO(&some);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu)
            if (CPU_ISSET(cpu, &before))
            {
                CPU_SET(cpu, &some);
                ++taken;
            }
        pin(some);
    }
    ~Pinned() { pin(before); }
    Pinned(const Pinned&) = delete;
    Pinned& operator=(const Pinned&) = delete;

private:
    void pin(const cpu_set_t& set) const
    {
        if (!everyThread)
        {
            sched_setaffinity(0, sizeof set, &set);
            return;
        }
        if (DIR* dir = opendir("/proc/self/task"))
        {
            while (dirent* entry = readdir(dir))
                if (entry->d_name[0] != '.')
                    sched_setaffinity(static_cast<pid_t>(std::stoi(entry->d_name)), sizeof set, &set);
            closedir(dir);
        }
    }
    bool everyThread;
    cpu_set_t before;
};

QZ_VoiceCircuitMin& circuitOf(ZqHost& host)
{
    auto* circuit = dynamic_cast<QZ_VoiceCircuitMin*>(host.manager().findModule("VCC"));
    BOOST_REQUIRE(circuit);
    return *circuit;
}

std::vector<Row> rows()
{
    const std::vector<NoteEvent> phrase = NoteList::defaultPhrase();
    std::vector<Row> r;
    for (int voices : {1, 2, 3, 4, 5, 8, 11, 16})
        r.push_back(held(voices, 256, false));
    r.push_back(held(7, 32, false));
    r.push_back(held(16, 256, true));
    r.push_back(held(5, 64, true));
    r.push_back({{"notes starting and ending inside blocks", 64, false, staggered(), kSixteenVoices, kNothing}, Pairs::kYes});
    r.push_back({{"notes inside blocks, MultiCore on", 64, true, staggered(), kSixteenVoices, kNothing}, Pairs::kMay});
    r.push_back({{"default phrase, blocks of 256", 256, false, phrase, kNothing, kNothing}, Pairs::kYes});
    r.push_back({{"ten notes on eight voices: two stolen", 128, false, heldVoices(10), kNothing, kNothing}, Pairs::kYes});
    r.push_back({{"vibrato a random wave", 256, false, heldVoices(6),
                  [](ZqHost& h) {
                      set(h, "VBR", "Wave", 6.0f);
                      set(h, "CSO1", "VtoD", 40.0f);
                  },
                  kNothing},
                 Pairs::kNo});
    r.push_back({{"first oscillator noise", 256, false, heldVoices(6), [](ZqHost& h) { set(h, "CSO1", "Wave", 5.0f); },
                  kNothing},
                 Pairs::kNo});
    r.push_back({{"third oscillator switched off mid-note", 128, false, heldVoices(6), kNothing,
                  [](ZqHost& h) { set(h, "VCC", "#CSO3", 0.0f); }},
                 Pairs::kYes});
    // Envelopes of voices side by side in every stage: both curves, a sloped sustain, releases
    // inside blocks and a mode changed mid-note.
    std::vector<NoteEvent> releasedAndHeld = staggered();
    for (const NoteEvent& n : heldVoices(4, 0.3))
        releasedAndHeld.push_back(n);
    r.push_back({{"envelopes linear and hold, sustain sloped, notes released", 64, false, releasedAndHeld,
                  [](ZqHost& h) {
                      set(h, "ENV1", "Mode", 1.0f);
                      set(h, "ENV1", "Dec", 20.0f);
                      set(h, "ENV1", "SusT", -40.0f);
                      set(h, "ENV2", "Mode", 2.0f);
                      set(h, "ENV2", "Dec", 15.0f);
                      set(h, "ENV2", "SusT", 35.0f);
                      set(h, "ENV2", "Rel", 2.0f);
                  },
                  [](ZqHost& h) {
                      set(h, "ENV1", "Mode", 0.0f);
                      set(h, "ENV2", "Mode", 3.0f);
                  }},
                 Pairs::kYes});
    r.push_back({{"damp retuned mid-note", 64, false, heldVoices(9), kNothing,
                  [](ZqHost& h) {
                      set(h, "CSO3", "Tne", 80.0f);
                      set(h, "CSO3", "Vol", 60.0f);
                  }},
                 Pairs::kYes});
    r.push_back({{"damp turned resonator mid-note", 128, false, heldVoices(8), kNothing,
                  [](ZqHost& h) { set(h, "CSO3", "Wave", 5.0f); }},
                 Pairs::kYes, true});
    r.push_back({{"second oscillator turned damp mid-note", 64, false, heldVoices(13), kNothing,
                  [](ZqHost& h) { set(h, "CSO2", "Wave", 6.0f); }},
                 Pairs::kYes, true});

    // Pairs on the workers. Two voices leave one for each executor: nothing to pair.
    auto heldOn = [](int voices, int block) {
        return Scene{std::to_string(voices) + " held voices, blocks of " + std::to_string(block), block, true,
                     heldVoices(voices), kSixteenVoices, kNothing};
    };
    r.push_back(onWorkers(heldOn(2, 256), Workers::kTwoCores, Pairs::kMay));
    for (int voices : {3, 5, 8, 16})
        r.push_back(onWorkers(heldOn(voices, 256), Workers::kTwoCores));
    r.push_back(onWorkers(heldOn(11, 32), Workers::kTwoCores));
    r.push_back(onWorkers({"notes inside blocks", 64, true, staggered(), kSixteenVoices, kNothing}, Workers::kTwoCores));
    r.push_back(onWorkers({"ten notes on eight voices: two stolen", 128, true, heldVoices(10), kNothing, kNothing},
                          Workers::kTwoCores));
    r.push_back(onWorkers({"default phrase", 64, true, phrase, kNothing, kNothing}, Workers::kTwoCores));
    r.push_back(onWorkers({"third oscillator switched off mid-note", 128, true, heldVoices(9), kSixteenVoices,
                           [](ZqHost& h) { set(h, "VCC", "#CSO3", 0.0f); }},
                          Workers::kTwoCores));
    r.push_back(onWorkers({"first oscillator noise", 256, true, heldVoices(8),
                           [](ZqHost& h) {
                               kSixteenVoices(h);
                               set(h, "CSO1", "Wave", 5.0f);
                           },
                           kNothing},
                          Workers::kTwoCores, Pairs::kNo));
    r.push_back(onWorkers(heldOn(16, 64), Workers::kLateOnOneCore));
    r.push_back(onWorkers({"notes inside blocks", 64, true, staggered(), kSixteenVoices, kNothing},
                          Workers::kLateOnOneCore));
    r.push_back(onWorkers(heldOn(7, 128), Workers::kSittingOut));
    r.push_back(onWorkers(heldOn(16, 256), Workers::kAllCores, Pairs::kMay));
    return r;
}

// Pairs and groups of four on the audio thread, pairs on the workers.
struct SideBySideCounts
{
    std::uint32_t pairs = 0;
    std::uint32_t quads = 0;
    std::uint32_t workerPairs = 0;
};

SideBySideCounts countsOf(ZqHost& host)
{
    const QZ_VoiceCircuitMin& circuit = circuitOf(host);
    return {circuit.getLockstepPairs(), circuit.getLockstepQuads(), circuit.getWorkerPairs()};
}

// The scene as the row's workers have it; `late` holds the one-core pin from 0.6 s on.
Take playOn(const Row& row, PlayOptions options, std::optional<Pinned>& late)
{
    Scene scene = row.scene;
    const Change midNote = scene.midNote;
    if (row.workers == Workers::kLateOnOneCore)
        scene.midNote = [&late, midNote](ZqHost& h) {
            midNote(h);
            late.emplace(1, true);
        };
    if (row.workers == Workers::kSittingOut)
        scene.midNote = [midNote](ZqHost& h) {
            midNote(h);
            // Between blocks, for the audio thread: the test's thread may be a UI thread by now.
            const QZ_ThreadCheck::AudioScope audio;
            circuitOf(h).sitOutWorkers(1 << 20);
        };
    // Pinned before the host starts its workers: they inherit the two cores.
    std::optional<Pinned> two;
    if (row.workers != Workers::kAllCores)
        two.emplace(2, false);
    const Take take = play(scene, options);
    late.reset();
    return take;
}

// The modulation values each block leaves published, as bits.
void recordPublishedValues(PlayOptions& options, std::vector<std::uint32_t>& values)
{
    options.afterBlock = [&values](ZqHost& h)
    {
        const QZ_ProcessState* state = h.manager().getProcessState();
        BOOST_REQUIRE(state);
        for (float v : state->modValues)
            values.push_back(std::bit_cast<std::uint32_t>(v));
    };
}

// Voices four side by side wanted or not, whatever the render throws.
struct VoiceQuads
{
    explicit VoiceQuads(bool on) : before(QZ_VoiceCircuitMin::voiceQuadsInUse())
    {
        QZ_VoiceCircuitMin::useVoiceQuads(on);
    }
    ~VoiceQuads() { QZ_VoiceCircuitMin::useVoiceQuads(before); }
    bool before;
};
} // namespace

// Each render side by side, in groups of four (with pairs and single voices for the rest) and
// in pairs alone, against the render of every voice on its own.
BOOST_DATA_TEST_CASE(lockstep_rendersTheBitsOfVoicesOneAfterTheOther, boost::unit_test::data::make(rows()), row)
{
    QZ_VoiceCircuitMin::useLockstep(false);
    std::optional<Pinned> late;
    SideBySideCounts countsApart;
    PlayOptions apartOptions;
    apartOptions.atEnd = [&](ZqHost& h) { countsApart = countsOf(h); };
    std::vector<std::uint32_t> valuesApart;
    recordPublishedValues(apartOptions, valuesApart);
    const Take apart = playOn(row, apartOptions, late);
    BOOST_TEST(countsApart.pairs == 0u);
    BOOST_TEST(countsApart.quads == 0u);
    BOOST_TEST(countsApart.workerPairs == 0u);
    BOOST_TEST(rms(apart) > 1e-3, "the render sounds");
    for (bool quads : {true, false})
    {
        BOOST_TEST_CONTEXT((quads ? "groups of four" : "pairs alone"))
        {
            Take together;
            SideBySideCounts counts;
            std::vector<std::uint32_t> values;
            {
                VoiceQuads quadsWanted(quads);
                VoicesSideBySide sideBySide;
                PlayOptions options;
                options.atEnd = [&](ZqHost& h) { counts = countsOf(h); };
                recordPublishedValues(options, values);
                together = playOn(row, options, late);
            }
            // Which thread renders a pair is the scheduler's choice: on a loaded machine the
            // audio thread may take every share.
            if (row.pairs == Pairs::kYes)
                BOOST_TEST(counts.pairs + counts.quads + counts.workerPairs > 0u, "voices rendered side by side");
            if (row.pairs == Pairs::kYes && row.workers == Workers::kTwoCores)
                BOOST_WARN_MESSAGE(counts.workerPairs > 0u, "pairs on the worker");
            if (row.pairs == Pairs::kNo || !quads)
                BOOST_TEST(counts.quads == 0u, "no voices four side by side");
            if (row.pairs == Pairs::kNo)
                BOOST_TEST(counts.pairs + counts.workerPairs == 0u, "no voices side by side");
            if (row.quads && quads)
                BOOST_TEST(counts.quads > 0u, "voices rendered four side by side");
            BOOST_TEST_REQUIRE(together.left.size() == apart.left.size());
            const std::size_t differing = framesDiffering(together, apart);
            BOOST_TEST(differing == 0u, row.scene.name << ": " << differing << " frames differ");
            // Each block's published values are the last voice's, as one after the other.
            BOOST_TEST((values == valuesApart), "the modulation values published after each block");
        }
    }
}

BOOST_AUTO_TEST_SUITE_END()
