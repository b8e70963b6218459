// Two plucked oscillators of a voice in one pass: the product's renders are the bits of the
// renders with each oscillator run on its own, whatever the notes, the kinds and the changes.
#include "CombSynOsc.h"
#include "SceneRender.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstddef>
#include <vector>

// Each scene is rendered twice through the same host code, first with pairing switched off and
// then with it on, and the two takes are compared frame by frame. The switch is static on
// CombSynOsc, so it outlives a host and has to be back on before the second render.
BOOST_AUTO_TEST_SUITE(renderPairedLines)

namespace
{
using namespace SceneRender;

// The oscillators one after the other for one render, whatever the render throws.
struct UnpairedLines
{
    UnpairedLines() { CombSynOsc::usePairedLines(false); }
    // Turns pairing on rather than restoring an earlier state, so scopes must not nest: the inner
    // one's end would pair the outer one's render.
    ~UnpairedLines() { CombSynOsc::usePairedLines(true); }
};

std::vector<Scene> scenes()
{
    const std::vector<NoteEvent> phrase = NoteList::defaultPhrase();
    const std::vector<NoteEvent> chord = {{0.0, 48, 100, 1.2}, {0.05, 55, 90, 1.1}, {0.1, 64, 80, 1.0}};
    // The last two fields of a scene are the setup and the change made while notes sound. With
    // three plucks in a row, a pair leaves one oscillator over.
    return {
        {"default phrase, blocks of 256", 256, false, phrase, kNothing, kNothing},
        {"default phrase, blocks of 32", 32, false, phrase, kNothing, kNothing},
        {"16 held voices, blocks of 256", 256, false, heldNotes(16), kSixteenVoices, kNothing},
        {"16 held voices, blocks of 32", 32, false, heldNotes(16), kSixteenVoices, kNothing},
        {"16 held voices, MultiCore on", 256, true, heldNotes(16), kSixteenVoices, kNothing},
        {"second oscillator retuned mid-note", 64, false, chord, kNothing,
         [](ZqHost& h) { set(h, "CSO2", "Tune", 3.0f); }},
        {"both oscillators retuned mid-note", 32, false, chord, kNothing,
         [](ZqHost& h) {
             set(h, "CSO1", "Tune", -2.0f);
             set(h, "CSO2", "Detn", 20.0f);
         }},
        {"only the first oscillator a pluck", 256, false, chord, [](ZqHost& h) { set(h, "CSO2", "Wave", 3.0f); },
         kNothing},
        {"three plucks in a row, noise bursts", 128, false, chord,
         [](ZqHost& h) {
             set(h, "CSO1", "Wave", 0.0f);
             set(h, "CSO2", "Wave", 0.0f);
             set(h, "CSO3", "Wave", 0.0f);
         },
         kNothing},
        {"second oscillator switched off mid-note", 256, false, chord, kNothing,
         [](ZqHost& h) { set(h, "VCC", "#CSO2", 0.0f); }},
    };
}

} // namespace

BOOST_DATA_TEST_CASE(pairedLines_renderTheBitsOfTheOscillatorsOneAfterTheOther, boost::unit_test::data::make(scenes()),
                     scene)
{
    Take unpaired;
    {
        // Must be a named object: a temporary would be destroyed at the semicolon, and both
        // renders would then be paired.
        UnpairedLines apart;
        unpaired = play(scene);
    }
    const Take paired = play(scene);
    BOOST_TEST_REQUIRE(paired.left.size() == unpaired.left.size());
    // Two silent takes would match bit for bit and prove nothing.
    BOOST_TEST(rms(unpaired) > 1e-3, "the render sounds");
    const std::size_t differing = framesDiffering(paired, unpaired);
    BOOST_TEST(differing == 0u, scene.name << ": " << differing << " frames differ");
}

BOOST_AUTO_TEST_SUITE_END()
