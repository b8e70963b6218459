// The voice circuit keeps its children table from call to call: renders are the bits of
// renders that build it for every call, and a routine swapped by a parameter, a voice mode
// change or MultiCore between blocks builds it again.
#include "QZ_VoiceCircuitMin.h"
#include "SceneRender.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

BOOST_AUTO_TEST_SUITE(renderChildTables)

namespace
{
using namespace SceneRender;

// Tables built for every call for one render, whatever the render throws.
struct TablesBuiltEachCall
{
    TablesBuiltEachCall() { QZ_VoiceCircuitMin::keepChildTables(false); }
    ~TablesBuiltEachCall() { QZ_VoiceCircuitMin::keepChildTables(true); }
};

// Voices side by side as the row asks (they read the table's voice pair routines).
struct SideBySide
{
    explicit SideBySide(bool on) : before(QZ_VoiceCircuitMin::lockstepInUse()) { QZ_VoiceCircuitMin::useLockstep(on); }
    ~SideBySide() { QZ_VoiceCircuitMin::useLockstep(before); }
    bool before;
};

struct Row
{
    Scene scene;
    bool sideBySide;
    bool rebuilt; // the change swaps a child's routine: the kept table is built again
};
std::ostream& operator<<(std::ostream& os, const Row& r)
{
    return os << r.scene.name;
}

const std::vector<NoteEvent> kChord = {{0.0, 48, 100, 1.2}, {0.05, 55, 90, 1.1}, {0.1, 64, 80, 1.0}};

std::vector<Row> rows()
{
    const Change plucked = [](ZqHost& h) { set(h, "CSO3", "Wave", 0.0f); };
    const Change resonator = [](ZqHost& h) { set(h, "CSO2", "Wave", 5.0f); };
    return {
        {{"default phrase, nothing changed", 256, false, NoteList::defaultPhrase(), kNothing, kNothing}, true, false},
        {{"third oscillator plucked mid-note, voices side by side", 64, false, heldNotes(6), kSixteenVoices, plucked},
         true, true},
        {{"third oscillator plucked mid-note, one voice after the other", 128, false, kChord, kNothing, plucked},
         false, true},
        {{"second oscillator a resonator mid-note, MultiCore on", 256, true, heldNotes(16), kSixteenVoices, resonator},
         true, true},
        {{"mono mode mid-note", 64, false, kChord, kNothing, [](ZqHost& h) { set(h, "VCC", "Mode", 1.0f); }}, true,
         false},
        {{"sixteen voices mid-note", 128, false, heldNotes(5), kNothing, kSixteenVoices}, true, false},
        {{"third oscillator switched off mid-note", 64, false, heldNotes(6), kNothing,
          [](ZqHost& h) { set(h, "VCC", "#CSO3", 0.0f); }},
         true, false},
    };
}

std::uint32_t buildsOf(ZqHost& host)
{
    auto* circuit = dynamic_cast<QZ_VoiceCircuitMin*>(host.manager().findModule("VCC"));
    BOOST_REQUIRE(circuit);
    return circuit->getChildTableBuilds();
}
} // namespace

BOOST_DATA_TEST_CASE(keptTable_rendersTheBitsOfATableBuiltEachCall, boost::unit_test::data::make(rows()), row)
{
    SideBySide sideBySide(row.sideBySide);
    std::uint32_t buildsEachCall = 0;
    Take reference;
    {
        TablesBuiltEachCall eachCall;
        PlayOptions options;
        options.atEnd = [&](ZqHost& h) { buildsEachCall = buildsOf(h); };
        reference = play(row.scene, options);
    }
    std::uint32_t builds = 0;
    PlayOptions options;
    options.atEnd = [&](ZqHost& h) { builds = buildsOf(h); };
    const Take kept = play(row.scene, options);

    BOOST_TEST_REQUIRE(kept.left.size() == reference.left.size());
    BOOST_TEST(rms(reference) > 1e-3, "the render sounds");
    const std::size_t differing = framesDiffering(kept, reference);
    BOOST_TEST(differing == 0u, row.scene.name << ": " << differing << " frames differ");
    // Built at the first call, and again after a swapped routine; far fewer than the calls.
    BOOST_TEST(builds >= (row.rebuilt ? 2u : 1u));
    BOOST_TEST(builds * 20 < buildsEachCall, builds << " builds kept, " << buildsEachCall << " built each call");
}

BOOST_AUTO_TEST_SUITE_END()
