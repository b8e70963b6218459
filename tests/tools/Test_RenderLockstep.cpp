// Voices rendered side by side on the audio thread, in groups of four and in pairs: the
// product's renders are the bits of the renders with every voice rendered on its own, for any
// number of voices, notes starting, ending and stolen inside blocks, a Wave changed mid-note,
// MultiCore on and off, and the sounds that must not pair (random vibrato, noise, crossfades);
// the modulation values the call publishes are the last voice's either way.
#include "QZ_ProcessState.h"
#include "QZ_VoiceCircuitMin.h"
#include "SceneRender.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <bit>
#include <cstddef>
#include <cstdint>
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
struct Row
{
    Scene scene;
    Pairs pairs;
    bool quads = false; // four voices at once sound: groups of four must render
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
    return r;
}

struct SideBySideCounts
{
    std::uint32_t pairs = 0;
    std::uint32_t quads = 0;
};

SideBySideCounts countsOf(ZqHost& host)
{
    auto* circuit = dynamic_cast<QZ_VoiceCircuitMin*>(host.manager().findModule("VCC"));
    BOOST_REQUIRE(circuit);
    return {circuit->getLockstepPairs(), circuit->getLockstepQuads()};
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
    SideBySideCounts countsApart;
    PlayOptions apartOptions;
    apartOptions.atEnd = [&](ZqHost& h) { countsApart = countsOf(h); };
    std::vector<std::uint32_t> valuesApart;
    recordPublishedValues(apartOptions, valuesApart);
    const Take apart = play(row.scene, apartOptions);
    BOOST_TEST(countsApart.pairs == 0u);
    BOOST_TEST(countsApart.quads == 0u);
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
                together = play(row.scene, options);
            }
            if (row.pairs == Pairs::kYes)
                BOOST_TEST(counts.pairs + counts.quads > 0u, "voices rendered side by side");
            if (row.pairs == Pairs::kNo || !quads)
                BOOST_TEST(counts.quads == 0u, "no voices four side by side");
            if (row.pairs == Pairs::kNo)
                BOOST_TEST(counts.pairs == 0u, "no voices side by side");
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
