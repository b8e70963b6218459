// Two plucked oscillators of a voice in one pass: the product's renders are the bits of the
// renders with each oscillator run on its own, whatever the notes, the kinds and the changes.
#include "CombNoise.h"
#include "CombSynOsc.h"
#include "NoteList.h"
#include "QZ_PScriptRandom.h"
#include "Renderer.h"
#include "Zelquorin_AudioMan.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

BOOST_AUTO_TEST_SUITE(renderPairedLines)

namespace
{
constexpr int kRate = 44100;

// The oscillators one after the other for one render, whatever the render throws.
struct UnpairedLines
{
    UnpairedLines() { CombSynOsc::usePairedLines(false); }
    ~UnpairedLines() { CombSynOsc::usePairedLines(true); }
};

void set(ZqHost& host, const char* module, const char* parameter, float value)
{
    Zelquorin_AudioMan& man = host.manager();
    const int index = man.findParameterIndex(module, parameter);
    BOOST_REQUIRE_MESSAGE(index >= 0, module << ' ' << parameter);
    man.setParameterValue(index, value, false);
}

using Change = std::function<void(ZqHost&)>;

struct Scene
{
    std::string name;
    int block;
    bool multiCore;
    std::vector<NoteEvent> notes;
    Change setUp;
    Change midNote; // 0.6 s in, while the notes sound
};
std::ostream& operator<<(std::ostream& os, const Scene& s)
{
    return os << s.name;
}

std::vector<NoteEvent> heldVoices(int count)
{
    std::vector<NoteEvent> notes;
    for (int v = 0; v < count; ++v)
        notes.push_back({0.0, 36 + 3 * v, 100, 1.2});
    return notes;
}

const Change kNothing = [](ZqHost&) {};
const Change kSixteenVoices = [](ZqHost& h) { set(h, "VCC", "Voices", 2.0f); };

std::vector<Scene> scenes()
{
    const std::vector<NoteEvent> phrase = NoteList::defaultPhrase();
    const std::vector<NoteEvent> chord = {{0.0, 48, 100, 1.2}, {0.05, 55, 90, 1.1}, {0.1, 64, 80, 1.0}};
    return {
        {"default phrase, blocks of 256", 256, false, phrase, kNothing, kNothing},
        {"default phrase, blocks of 32", 32, false, phrase, kNothing, kNothing},
        {"16 held voices, blocks of 256", 256, false, heldVoices(16), kSixteenVoices, kNothing},
        {"16 held voices, blocks of 32", 32, false, heldVoices(16), kSixteenVoices, kNothing},
        {"16 held voices, MultiCore on", 256, true, heldVoices(16), kSixteenVoices, kNothing},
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

struct Take
{
    std::vector<float> left;
    std::vector<float> right;
};

// The notes and a short tail, from the generators' states at load as a fresh process has them.
Take play(const Scene& scene)
{
    QZ_PScriptRandom::state.store(0);
    QZ_PScriptRandom::step.store(0);
    CombNoise::forThisThread() = CombNoise{};
    ZqHost host(kRate, scene.block, scene.multiCore);
    scene.setUp(host);
    struct Event
    {
        std::size_t frame;
        int key;
        int velocity;
    };
    std::vector<Event> events;
    for (const NoteEvent& e : scene.notes)
    {
        events.push_back({static_cast<std::size_t>(std::lround(e.start * kRate)), e.note, e.velocity});
        events.push_back({static_cast<std::size_t>(std::lround((e.start + e.length) * kRate)), e.note, 0});
    }
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.frame < b.frame; });
    const auto frames = static_cast<std::size_t>((NoteList::endOf(scene.notes) + 0.3) * kRate);
    const auto changeAt = static_cast<std::size_t>(0.6 * kRate);
    const auto block = static_cast<std::size_t>(scene.block);
    Take t;
    t.left.assign(frames, 0.0f);
    t.right.assign(frames, 0.0f);
    std::size_t next = 0;
    for (std::size_t at = 0; at + block <= frames; at += block)
    {
        if (at <= changeAt && changeAt < at + block)
            scene.midNote(host);
        for (; next < events.size() && events[next].frame < at + block; ++next)
        {
            const int offset = static_cast<int>(events[next].frame - at);
            if (events[next].velocity > 0)
                host.noteOn(events[next].key, events[next].velocity, offset);
            else
                host.noteOff(events[next].key, offset);
        }
        host.render(t.left.data() + at, t.right.data() + at, scene.block);
    }
    return t;
}
} // namespace

BOOST_DATA_TEST_CASE(pairedLines_renderTheBitsOfTheOscillatorsOneAfterTheOther, boost::unit_test::data::make(scenes()),
                     scene)
{
    Take unpaired;
    {
        UnpairedLines apart;
        unpaired = play(scene);
    }
    const Take paired = play(scene);
    BOOST_TEST_REQUIRE(paired.left.size() == unpaired.left.size());
    double signal = 0.0;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < unpaired.left.size(); ++i)
    {
        signal += double(unpaired.left[i]) * unpaired.left[i] + double(unpaired.right[i]) * unpaired.right[i];
        differing += paired.left[i] != unpaired.left[i] || paired.right[i] != unpaired.right[i] ? 1 : 0;
    }
    BOOST_TEST(std::sqrt(signal / static_cast<double>(unpaired.left.size())) > 1e-3, "the render sounds");
    BOOST_TEST(differing == 0u, scene.name << ": " << differing << " frames differ");
}

BOOST_AUTO_TEST_SUITE_END()
