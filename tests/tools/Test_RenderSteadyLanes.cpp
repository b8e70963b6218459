// The wider loops of held voices (the voice mixer eight samples at a time, the envelopes' ramps
// four ticks at a time, the output's gain pass eight samples at a time, the oscillators' loops in
// the AVX encoding) render the bits of the loops they stand in for.
#include "CombSynOsc.h"
#include "QZ_AudioMan.h"
#include "QZ_Envelope.h"
#include "QZ_SimpleVoiceMixer.h"
#include "SceneRender.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstddef>
#include <functional>
#include <ostream>
#include <vector>

BOOST_AUTO_TEST_SUITE(renderSteadyLanes)

namespace
{
using namespace SceneRender;

// One way back to the reference loop, switched for one render whatever the render throws.
struct Reference
{
    const char* name;
    std::function<void(bool)> use;
};

const Reference kReferences[] = {
    {"four-lane mix", [](bool on) { QZ_SimpleVoiceMixer::useWideLanes(!on); }},
    {"envelopes tick by tick", [](bool on) { QZ_Envelope::usePlainLoops(on); }},
    {"four-lane output", [](bool on) { QZ_AudioMan::useWideOutput(!on); }},
    {"four-lane oscillator loops", [](bool on) { CombSynOsc::useWideLanes(!on); }},
};

struct ReferenceOn
{
    const Reference& reference;
    explicit ReferenceOn(const Reference& r) : reference(r) { reference.use(true); }
    ~ReferenceOn() { reference.use(false); }
};

struct Case
{
    const Reference* reference;
    Scene scene;
};
std::ostream& operator<<(std::ostream& os, const Case& c)
{
    return os << c.reference->name << ", " << c.scene.name;
}

const std::vector<NoteEvent> kChord = {{0.0, 48, 100, 1.2}, {0.05, 55, 90, 1.1}, {0.1, 64, 80, 1.0}};

// The default sound's attack, decay, sustain and release, in blocks that split the chunks and
// in whole ones; linear envelopes; a pan that moves while the notes hold (the gains ramp, then
// hold again); a mono voice; sixteen voices, on the workers too.
std::vector<Scene> scenes()
{
    const std::vector<NoteEvent> phrase = NoteList::defaultPhrase();
    const Change linear = [](ZqHost& h) {
        set(h, "ENV1", "Mode", 1.0f);
        set(h, "ENV2", "Mode", 1.0f);
    };
    return {
        {"default phrase, blocks of 256", 256, false, phrase, kNothing, kNothing},
        {"default phrase, blocks of 32", 32, false, phrase, kNothing, kNothing},
        {"linear envelopes, blocks of 100", 100, false, kChord, linear, kNothing},
        {"short decay and sustain", 64, false, kChord,
         [](ZqHost& h) {
             set(h, "ENV1", "Dec", 10.0f);
             set(h, "ENV2", "Sus", 0.0f);
         },
         kNothing},
        {"pan moved mid-note", 256, false, kChord, kNothing, [](ZqHost& h) { set(h, "VCA1", "Pan", 70.0f); }},
        {"one mono voice", 128, false, kChord, [](ZqHost& h) { set(h, "VCC", "Mode", 1.0f); }, kNothing},
        {"16 held voices", 256, false, heldNotes(16), kSixteenVoices, kNothing},
        {"16 held voices, MultiCore on", 256, true, heldNotes(16), kSixteenVoices, kNothing},
    };
}

std::vector<Case> cases()
{
    std::vector<Case> all;
    for (const Reference& r : kReferences)
        for (const Scene& s : scenes())
            all.push_back({&r, s});
    return all;
}
} // namespace

BOOST_DATA_TEST_CASE(widerLoops_renderTheBitsOfTheReference, boost::unit_test::data::make(cases()), c)
{
    Take reference;
    {
        ReferenceOn on(*c.reference);
        reference = play(c.scene);
    }
    const Take product = play(c.scene);
    BOOST_TEST_REQUIRE(product.left.size() == reference.left.size());
    BOOST_TEST(rms(reference) > 1e-3, "the render sounds");
    const std::size_t differing = framesDiffering(product, reference);
    BOOST_TEST(differing == 0u, c << ": " << differing << " frames differ");
}

BOOST_AUTO_TEST_SUITE_END()
