// Renders of short scenes through the test host, for tests that hold one way of rendering to
// the bits of another: the notes, a set-up before them, a change while they sound.
#pragma once

#include "NoteList.h"
#include "QZ_PScriptRandom.h"
#include "Renderer.h"
#include "Zelquorin_AudioMan.h"

#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace SceneRender
{
constexpr int kRate = 44100;

inline void set(ZqHost& host, const char* module, const char* parameter, float value)
{
    Zelquorin_AudioMan& man = host.manager();
    const int index = man.findParameterIndex(module, parameter);
    BOOST_REQUIRE_MESSAGE(index >= 0, module << ' ' << parameter);
    man.setParameterValue(index, value, false);
}

using Change = std::function<void(ZqHost&)>;
inline const Change kNothing = [](ZqHost&) {};
inline const Change kSixteenVoices = [](ZqHost& h) { set(h, "VCC", "Voices", 2.0f); };

// Notes a minor third apart from C2, all struck at once and held for 1.2 s.
inline std::vector<NoteEvent> heldNotes(int count)
{
    std::vector<NoteEvent> notes;
    for (int v = 0; v < count; ++v)
        notes.push_back({0.0, 36 + 3 * v, 100, 1.2});
    return notes;
}

struct Scene
{
    std::string name;
    int block;
    bool multiCore;
    std::vector<NoteEvent> notes;
    Change setUp;
    Change midNote; // 0.6 s in, while the notes sound
};
inline std::ostream& operator<<(std::ostream& os, const Scene& s)
{
    return os << s.name;
}

struct Take
{
    std::vector<float> left;
    std::vector<float> right;
};

struct PlayOptions
{
    bool changes = true;     // false: the scene's notes in the default sound
    int changeAgainAfter = 0; // samples after the first change, for blocks shorter than that
    std::function<void(ZqHost&)> atEnd = {}; // looks at the host after the last block
    std::function<void(ZqHost&)> afterBlock = {}; // looks at the host after each block
};

// The notes and a short tail, from the generators' states at load as a fresh process has them.
inline Take play(const Scene& scene, PlayOptions options = {})
{
    QZ_PScriptRandom::state.store(0);
    QZ_PScriptRandom::step.store(0);
    ZqHost host(kRate, scene.block, scene.multiCore);
    if (options.changes)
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
    const auto again = static_cast<std::size_t>(options.changeAgainAfter);
    const auto block = static_cast<std::size_t>(scene.block);
    Take t;
    t.left.assign(frames, 0.0f);
    t.right.assign(frames, 0.0f);
    std::size_t next = 0;
    for (std::size_t at = 0; at + block <= frames; at += block)
    {
        const bool changeNow = (at <= changeAt && changeAt < at + block) ||
                               (again > 0 && at <= changeAt + again && changeAt + again < at + block && block < again);
        if (options.changes && changeNow)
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
        if (options.afterBlock)
            options.afterBlock(host);
    }
    if (options.atEnd)
        options.atEnd(host);
    return t;
}

inline std::size_t framesDiffering(const Take& a, const Take& b)
{
    std::size_t differing = 0;
    for (std::size_t i = 0; i < a.left.size(); ++i)
        differing += a.left[i] != b.left[i] || a.right[i] != b.right[i] ? 1 : 0;
    return differing;
}

// The RMS of both channels, to check that a render sounds at all.
inline double rms(const Take& t)
{
    double signal = 0.0;
    for (std::size_t i = 0; i < t.left.size(); ++i)
        signal += double(t.left[i]) * t.left[i] + double(t.right[i]) * t.right[i];
    return t.left.empty() ? 0.0 : std::sqrt(signal / static_cast<double>(t.left.size()));
}
} // namespace SceneRender
