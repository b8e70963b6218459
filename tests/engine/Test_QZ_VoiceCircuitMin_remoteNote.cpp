// The remote note pair ("RNote", "RVel") that the on-screen keyboards write: it plays and
// releases notes through the circuit's note path, and a pair in place after a prepare or a
// load is never played.
#include "VoiceRenderRig.h"

#include "QZ_VoiceEvent.h"
#include "note_scheduler.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cmath>
#include <ostream>
#include <set>
#include <vector>

BOOST_AUTO_TEST_SUITE(voiceRemoteNote)

using namespace VoiceRenderTest;

namespace
{
struct Pair
{
    int note;
    int velocity;
};

struct RemoteRig : RenderRig
{
    RemoteRig() { run(); } // the first call takes (0, 0) as its starting point

    // One pair as the audio thread sees it at a call, then long enough for a note-off to
    // pass the scheduler's shortest note.
    void see(Pair p)
    {
        g->remoteNote = p.note;
        g->remoteVel = p.velocity;
        settle();
    }
    void settle()
    {
        for (int c = 0; c < 3; ++c)
            run();
    }
    // The keys the circuit reports held (the keyboard's KeyPressed bitmap).
    std::set<int> pressed() const
    {
        std::set<int> keys;
        for (int k = 0; k < 128; ++k)
            if (g->keyPressed[k / 8] & (1u << (k % 8)))
                keys.insert(k);
        return keys;
    }
    int heldNoteOns() const
    {
        int n = 0;
        for (int k = 0; k < 128; ++k)
            n += vcc->voiceBlock()->heldKeys[k];
        return n;
    }
    int gatedVoices() const
    {
        int n = 0;
        for (int v = 0; v < 16; ++v)
            n += voices[v].state == QZ_VoiceState::kSounding && voices[v].gate != 0 ? 1 : 0;
        return n;
    }
    int starts() const
    {
        int n = 0;
        for (const EventLog::Event& e : log->events)
            n += e.code == kVoiceStart ? 1 : 0;
        return n;
    }
    float energy(int calls)
    {
        float sum = 0.0f;
        for (int c = 0; c < calls; ++c)
            for (float x : run())
                sum += x * x;
        return sum;
    }
};

struct Sequence
{
    const char* name;
    std::vector<Pair> pairs;
    std::set<int> held;
    int starts;
};

std::ostream& operator<<(std::ostream& out, const Sequence& s)
{
    return out << s.name;
}

// What the keyboards write (the release of the previous note, then the new pair), and what
// the audio thread may see of it when the editor writes several pairs between two calls.
const Sequence kSequences[] = {
    {"click", {{36, 0}, {60, 100}}, {60}, 1},
    {"click on the held key releases it", {{0, 0}, {60, 100}, {60, 0}}, {}, 1},
    {"next click moves the note", {{0, 0}, {60, 100}, {60, 0}, {64, 90}}, {64}, 2},
    {"release pair skipped", {{60, 100}, {64, 90}}, {64}, 2},
    {"new note seen before its velocity", {{60, 100}, {64, 0}, {64, 90}}, {64}, 2},
    {"same note, new velocity: no second start", {{60, 100}, {60, 50}}, {60}, 1},
    {"velocity 0 alone plays nothing", {{60, 0}}, {}, 0},
    {"drag then release", {{60, 100}, {60, 0}, {62, 80}, {62, 0}, {64, 70}, {64, 0}}, {}, 3},
    {"drag, the last note keeps sounding", {{60, 100}, {60, 0}, {62, 80}, {62, 0}, {64, 70}}, {64}, 3},
    {"note below 0 ignored", {{-1, 100}}, {}, 0},
    {"note above 127 ignored", {{128, 100}}, {}, 0},
    {"held note released by an out-of-range pair", {{60, 100}, {128, 100}}, {}, 1},
    {"velocity above 127 plays", {{60, 128}}, {60}, 1},
    {"negative velocity releases", {{60, 100}, {60, -5}}, {}, 1},
};
} // namespace

BOOST_DATA_TEST_CASE(remotePairs_playAndReleaseLikeMidiNotes, boost::unit_test::data::make(kSequences), s)
{
    RemoteRig rig;
    for (const Pair& p : s.pairs)
        rig.see(p);
    BOOST_TEST(rig.pressed() == s.held, boost::test_tools::per_element());
    BOOST_TEST(rig.heldNoteOns() == static_cast<int>(s.held.size()));
    BOOST_TEST(rig.gatedVoices() == static_cast<int>(s.held.size()));
    BOOST_TEST(rig.starts() == s.starts);
    BOOST_TEST(rig.vcc->getRemoteHeldKey() == (s.held.empty() ? -1 : *s.held.begin()));
}

BOOST_AUTO_TEST_CASE(velocityAbove127_playsAsMidiVelocity127)
{
    RemoteRig remote;
    remote.see({60, 128});
    RenderRig midi;
    midi.note(60, 127);
    midi.run();
    BOOST_REQUIRE(remote.starts() == 1);
    BOOST_REQUIRE(!midi.log->events.empty());
    BOOST_TEST(remote.log->events.front().velocity == midi.log->events.front().velocity);
}

// The pair a preset, a host state or the last session left in place is no click.
enum class Restart
{
    construction,
    prepare,
    loadStarts,
    loadEnds,
};

std::ostream& operator<<(std::ostream& out, Restart r)
{
    return out << static_cast<int>(r);
}

const Restart kRestarts[] = {Restart::construction, Restart::prepare, Restart::loadStarts, Restart::loadEnds};

BOOST_DATA_TEST_CASE(pairInPlaceAfterARestart_playsNothing, boost::unit_test::data::make(kRestarts), r)
{
    RenderRig rig;
    if (r != Restart::construction)
        rig.run();
    rig.g->remoteNote = 60;
    rig.g->remoteVel = 100;
    if (r == Restart::prepare)
        rig.vcc->prepare();
    else if (r == Restart::loadStarts)
        rig.vcc->receiveMessage(nullptr, 77, 0, nullptr);
    else if (r == Restart::loadEnds)
        rig.vcc->receiveMessage(nullptr, 77, 3000, nullptr);
    for (int c = 0; c < 4; ++c)
        rig.run();
    BOOST_TEST(rig.sounding() == 0);
    BOOST_TEST(rig.vcc->getRemoteHeldKey() == -1);
    // The next click plays.
    rig.g->remoteVel = 0;
    rig.run();
    rig.g->remoteVel = 90;
    rig.run();
    BOOST_TEST(rig.sounding() == 1);
    BOOST_TEST(rig.vcc->getRemoteHeldKey() == 60);
}

BOOST_AUTO_TEST_CASE(loadWhileARemoteNoteSounds_releasesIt)
{
    RemoteRig rig;
    rig.see({60, 100});
    BOOST_REQUIRE(rig.pressed() == std::set<int>{60});
    rig.vcc->receiveMessage(nullptr, 77, 0, nullptr);
    rig.settle();
    BOOST_TEST(rig.pressed().empty());
    BOOST_TEST(rig.gatedVoices() == 0);
    BOOST_TEST(rig.vcc->getRemoteHeldKey() == -1);
}

BOOST_AUTO_TEST_CASE(remoteAndMidiNotes_shareTheVoices)
{
    RemoteRig rig;
    rig.note(48, 100);
    rig.see({60, 100});
    BOOST_TEST(rig.pressed() == (std::set<int>{48, 60}), boost::test_tools::per_element());
    BOOST_TEST(rig.gatedVoices() == 2);
    // The remote release leaves the MIDI note alone.
    rig.see({60, 0});
    BOOST_TEST(rig.pressed() == std::set<int>{48}, boost::test_tools::per_element());
    BOOST_TEST(rig.gatedVoices() == 1);
}

// The voice sounds, and its release reaches the envelopes as a release event.
BOOST_AUTO_TEST_CASE(remoteNote_soundsAndItsReleaseReachesTheVoice)
{
    RemoteRig rig;
    BOOST_TEST(rig.energy(4) == 0.0f);
    rig.g->remoteNote = 69;
    rig.g->remoteVel = 100;
    BOOST_TEST(rig.energy(4) > 1e-3f);
    BOOST_REQUIRE(rig.starts() == 1);
    const int voice = rig.log->events.front().voice;
    rig.log->events.clear();
    rig.g->remoteVel = 0;
    rig.settle();
    BOOST_REQUIRE(rig.log->events.size() == 1u);
    BOOST_TEST(rig.log->events[0].code == kVoiceRelease);
    BOOST_TEST(rig.log->events[0].voice == voice);
    BOOST_TEST(rig.voices[voice].gate == 0);
}

BOOST_AUTO_TEST_CASE(remoteNote_playsInMonoMode)
{
    RemoteRig rig;
    rig.setMode(QZ_VoiceCircuitMin::kMono, 2, 1, 1);
    rig.run();
    rig.see({60, 100});
    rig.see({60, 0});
    rig.see({64, 90});
    BOOST_TEST(rig.pressed() == std::set<int>{64}, boost::test_tools::per_element());
    BOOST_TEST(rig.gatedVoices() == 1);
}

BOOST_AUTO_TEST_SUITE_END()
