// What a call's voices share, worked out once at the first voice: the product's renders are the
// bits of the renders with every voice working everything out itself, whatever the knobs and
// modulation sources do between calls and however the voices' values differ.
#include "QZ_ThreadCheck.h"
#include "QZ_VoiceCircuitMin.h"
#include "SceneRender.h"
#include "Zelquorin_AudioMan.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstddef>
#include <vector>

BOOST_AUTO_TEST_SUITE(renderCallValues)

namespace
{
using namespace SceneRender;

// Modulation sources by their place in the default sound's list.
constexpr float kLfo = 5.0f;      // the global LFO: the same for every voice, new every call
constexpr float kKey = 7.0f; // key follow: each voice's own
constexpr float kEnvelope1 = 10.0f;
constexpr float kEnvelope2 = 11.0f;

// Every voice on its own for one render, whatever the render throws.
struct NothingLent
{
    NothingLent() { QZ_VoiceCircuitMin::lendCallValues(false); }
    ~NothingLent() { QZ_VoiceCircuitMin::lendCallValues(true); }
};


std::vector<NoteEvent> heldVoices(int count)
{
    std::vector<NoteEvent> notes;
    for (int v = 0; v < count; ++v)
        notes.push_back({0.01 * v, 36 + 3 * v, 40 + 5 * v, 1.2});
    return notes;
}

// Each knob the shared values hold, turned; back and forth at each turn.
void turnKnobs(ZqHost& h)
{
    Zelquorin_AudioMan& man = h.manager();
    const float turn = man.getParameterValue(man.findParameterIndex("CSO1", "Vol"), false) == 30.0f ? 1.0f : 0.0f;
    set(h, "CSO1", "Vol", 30.0f + 40.0f * turn);
    set(h, "CSO1", "Damp", 40.0f);
    set(h, "CSO2", "Pan", -40.0f + 20.0f * turn);
    set(h, "CSO2", "Tne", 20.0f);
    set(h, "CSO2", "Detn", 25.0f);
    set(h, "CSO3", "Tne", 60.0f - 30.0f * turn);
    set(h, "CSO3", "Damp", 35.0f);
    set(h, "CSO3", "Tune", 5.0f);
    set(h, "VCA1", "Vol", 80.0f);
    set(h, "VCA1", "Pan", 30.0f - 60.0f * turn);
    set(h, "VCA1", "ModDpt", 50.0f);
}

// The terms of the oscillators and the mixer on one source, with their depths.
Change sources(float source)
{
    return [source](ZqHost& h) {
        set(h, "CSO1", "VolSc", source);
        set(h, "CSO1", "VolDt", -60.0f);
        set(h, "CSO1", "DmpSrc", source);
        set(h, "CSO1", "DmpDpt", 40.0f);
        set(h, "CSO2", "PanSc", source);
        set(h, "CSO2", "PanDt", 30.0f);
        set(h, "CSO2", "TneSrc", source);
        set(h, "CSO2", "TneDpt", -50.0f);
        set(h, "CSO3", "TneSrc", source);
        set(h, "CSO3", "DmpSrc", source);
        set(h, "CSO3", "DmpDpt", 70.0f);
        set(h, "VCA1", "PanSrc", source);
        set(h, "VCA1", "PanDpt", 60.0f);
        set(h, "VCA1", "ModSrc", source);
        set(h, "VCA1", "ModDpt", -40.0f);
    };
}

std::vector<Scene> scenes()
{
    const std::vector<NoteEvent> phrase = NoteList::defaultPhrase();
    const std::vector<NoteEvent> chord = {{0.0, 48, 100, 1.2}, {0.05, 55, 70, 1.1}, {0.1, 64, 40, 1.0}};
    const Change sixteenOnTheLfo = [](ZqHost& h) {
        kSixteenVoices(h);
        sources(kLfo)(h);
    };
    // The audio thread runs the workers' shares itself, each in the worker's place.
    const Change sixteenSittingOut = [sixteenOnTheLfo](ZqHost& h) {
        sixteenOnTheLfo(h);
        auto* circuit = dynamic_cast<QZ_VoiceCircuitMin*>(h.manager().findModule("VCC"));
        BOOST_REQUIRE(circuit);
        const QZ_ThreadCheck::AudioScope audio;
        circuit->sitOutWorkers(1 << 20);
    };
    return {
        // Notes starting inside a call split its voices' chunks: other chunks, other values.
        {"default phrase, blocks of 256", 256, false, phrase, kNothing, kNothing},
        {"default phrase, blocks of 32", 32, false, phrase, kNothing, kNothing},
        {"16 voices, blocks of 32", 32, false, heldVoices(16), kSixteenVoices, kNothing},
        {"knobs turned between calls", 64, false, chord, kNothing, turnKnobs},
        {"knobs turned between calls, blocks of 32", 32, false, phrase, kNothing, turnKnobs},
        {"global modulation moving every call", 256, false, chord, sources(kLfo), kNothing},
        {"global modulation, 16 voices on the workers", 256, true, heldVoices(16), sixteenOnTheLfo, turnKnobs},
        {"global modulation, 16 voices, the workers sitting out", 256, true, heldVoices(16), sixteenSittingOut,
         turnKnobs},
        {"voices' own second envelopes as sources", 32, false, heldVoices(6), sources(kEnvelope2), kNothing},
        {"voices' own keys as sources", 128, false, chord, sources(kKey), kNothing},
        {"voices' own envelopes as sources", 64, false, phrase, sources(kEnvelope1), kNothing},
        {"sources moved from global to each voice's own", 32, false, chord, sources(kLfo), sources(kEnvelope1)},
        {"sources moved from each voice's own to global", 64, false, chord, sources(kKey), sources(kLfo)},
    };
}

// A change while the notes sound comes again 64 samples later at blocks shorter than that: one
// call of the voices' values before it and one after.
const PlayOptions kBothChanges{true, 64, {}};
} // namespace

BOOST_DATA_TEST_CASE(sharedCallValues_renderTheBitsOfEveryVoiceOnItsOwn, boost::unit_test::data::make(scenes()),
                     scene)
{
    Take own;
    {
        NothingLent apart;
        own = play(scene, kBothChanges);
    }
    const Take shared = play(scene, kBothChanges);
    BOOST_TEST_REQUIRE(shared.left.size() == own.left.size());
    BOOST_TEST(rms(own) > 1e-3, "the render sounds");
    const std::size_t differing = framesDiffering(shared, own);
    BOOST_TEST(differing == 0u, scene.name << ": " << differing << " frames differ");
}

// The scenes' changes are heard: a value the voices kept from before a change would not pass
// unnoticed.
std::vector<Scene> scenesWithChanges()
{
    std::vector<Scene> all = scenes();
    all.erase(all.begin(), all.begin() + 3);
    return all;
}

BOOST_DATA_TEST_CASE(sharedCallValues_scenesChangeTheSound, boost::unit_test::data::make(scenesWithChanges()), scene)
{
    BOOST_TEST(framesDiffering(play(scene, kBothChanges), play(scene, {false, 0, {}})) > 0u, scene.name);
}

BOOST_AUTO_TEST_SUITE_END()
