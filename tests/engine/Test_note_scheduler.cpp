// The note scheduler: voice assignment and stealing, mono re-sounding, short notes and the pedal.
#include "TestSupport.h"

#include "note_scheduler.h"

#include <boost/test/unit_test.hpp>

#include <vector>

// Checks note_scheduler by queueing note-ons and releases (velocity 0) with putEvent, then
// comparing what nextEvent hands out. Most cases collect that through drain, which stands for one
// audio call of limit samples. State carries over between drains, so their placement matters: it
// decides whether a release meets its note-on still queued or already handed out. Times put after
// a drain count from the start of the next call.
BOOST_AUTO_TEST_SUITE(noteScheduler)

namespace
{
struct Event
{
    int key;
    int velocity;
    int time;
    int voice;
    // Compares all four fields, so a right note on the wrong voice or at the wrong time still
    // fails.
    bool operator==(const Event&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Event& e)
{
    return os << "{" << e.key << ", " << e.velocity << ", " << e.time << ", v" << e.voice << "}";
}

// Every event due before limit, in the order handed out.
std::vector<Event> drain(note_scheduler& s, int limit = 64)
{
    // Fields are copied out before the next nextEvent call, so the list does not depend on the
    // returned node staying unchanged.
    std::vector<Event> out;
    for (;;)
    {
        const note_node* e = s.nextEvent(limit);
        // Key -1 ends the call. Getting there also moves the scheduler on by limit, so a second
        // drain is a later call, not a repeat of the first.
        if (e->key == -1)
            return out;
        out.push_back({e->key, e->velocity, e->time, e->voice});
    }
}
} // namespace

BOOST_AUTO_TEST_CASE(freshScheduler_assignsTheHighestVoiceFirst)
{
    note_scheduler s;
    s.setVoiceCount(4, false);
    s.putEvent(60, 100, 0);
    // Four voices are numbered 0 to 3, and the first note gets 3.
    BOOST_TEST(drain(s) == (std::vector<Event>{{60, 100, 0, 3}}), boost::test_tools::per_element());
}

BOOST_AUTO_TEST_CASE(fifthNote_stealsTheFirstNotesVoice)
{
    note_scheduler s;
    s.setVoiceCount(4, false);
    for (int n = 0; n < 5; ++n)
        s.putEvent(60 + n, 100, n);
    const std::vector<Event> events = drain(s);
    BOOST_REQUIRE(events.size() == 5u);
    BOOST_TEST(events[0].voice == 3);
    BOOST_TEST(events[3].voice == 0);
    // Notes 60 to 63 take voices 3, 2, 1 and 0, so the fifth finds none free and takes voice 3
    // from key 60.
    BOOST_TEST(events[4].voice == events[0].voice);
    // The first note lost its voice: its release is dropped.
    s.putEvent(60, 0, 10);
    BOOST_TEST(drain(s).empty());
    s.putEvent(61, 0, 11);
    // Key 61 still owns voice 2, so its release passes, unlike that of key 60.
    BOOST_TEST(drain(s) == (std::vector<Event>{{61, 0, 11, 2}}), boost::test_tools::per_element());
}

BOOST_AUTO_TEST_CASE(releasedVoice_isReusedLeastRecentlyReleasedFirst)
{
    note_scheduler s;
    s.setVoiceCount(4, false);
    s.putEvent(60, 100, 0);
    s.putEvent(61, 100, 0);
    drain(s); // voices 3 and 2
    s.putEvent(60, 0, 0);
    drain(s);
    s.putEvent(62, 100, 0);
    s.putEvent(63, 100, 0);
    s.putEvent(64, 100, 0);
    const std::vector<Event> events = drain(s);
    BOOST_REQUIRE(events.size() == 3u);
    // Voice 3, just released, queues behind the never used 1 and 0, which leaves it the longest
    // time to fade out.
    BOOST_TEST(events[0].voice == 1);
    BOOST_TEST(events[1].voice == 0);
    BOOST_TEST(events[2].voice == 3);
}

BOOST_AUTO_TEST_CASE(mono_heldNoteSoundsAgainWhenTheNewerOneIsReleased)
{
    note_scheduler s;
    s.setVoiceCount(1, true);
    s.putEvent(60, 90, 0);
    drain(s);
    s.putEvent(64, 100, 0);
    // Key 60 gets no release event when 64 takes over voice 0; it stays remembered as held.
    BOOST_TEST(drain(s) == (std::vector<Event>{{64, 100, 0, 0}}), boost::test_tools::per_element());
    s.putEvent(64, 0, 16);
    // In place of a release for 64, the held key 60 starts again with its own velocity 90, at the
    // release's time 16.
    BOOST_TEST(drain(s) == (std::vector<Event>{{60, 90, 16, 0}}), boost::test_tools::per_element());
    s.putEvent(60, 0, 20);
    BOOST_TEST(drain(s) == (std::vector<Event>{{60, 0, 20, 0}}), boost::test_tools::per_element());
}

BOOST_AUTO_TEST_CASE(mono_releasingTheHeldNoteJustForgetsIt)
{
    note_scheduler s;
    s.setVoiceCount(1, true);
    s.putEvent(60, 90, 0);
    s.putEvent(64, 100, 1);
    drain(s);
    s.putEvent(60, 0, 2);
    // Key 60 is held but not sounding, so its release changes only the bookkeeping. Were it still
    // remembered, releasing 64 would bring it back.
    BOOST_TEST(drain(s).empty());
    BOOST_TEST(s.heldCount[60] == 0);
    s.putEvent(64, 0, 3);
    BOOST_TEST(drain(s) == (std::vector<Event>{{64, 0, 3, 0}}), boost::test_tools::per_element());
}

BOOST_AUTO_TEST_CASE(shortNote_releaseComes128SamplesAfterItsStart)
{
    note_scheduler s;
    s.putEvent(60, 100, 10);
    s.putEvent(60, 0, 50);
    // Both events are queued together, so the release moves from 50 to 10 + 128 = 138. The limit
    // of 256 lets it come out in the same call. Voice 23 is the highest of the default 24.
    BOOST_TEST(drain(s, 256) == (std::vector<Event>{{60, 100, 10, 23}, {60, 0, 138, 23}}),
               boost::test_tools::per_element());
}

BOOST_AUTO_TEST_CASE(laterEvents_waitForTheirCall)
{
    note_scheduler s;
    s.putEvent(60, 100, 10);
    s.putEvent(60, 0, 50);
    BOOST_TEST(drain(s, 64).size() == 1u);
    BOOST_TEST(drain(s, 64).empty()); // 138 moves to 74
    // The release waits at 138, then 74, then 10 as each call takes off 64, and comes out once it
    // is below the limit.
    const std::vector<Event> third = drain(s, 64);
    BOOST_TEST(third == (std::vector<Event>{{60, 0, 10, 23}}), boost::test_tools::per_element());
}

BOOST_AUTO_TEST_CASE(noteOffWithoutNoteOn_isDropped)
{
    note_scheduler s;
    s.putEvent(60, 0, 0);
    BOOST_TEST(drain(s).empty());
    // Key -1 marks a free node, so the dropped release has left nothing behind in the queue.
    for (const note_node& node : s.events)
        BOOST_TEST(node.key == -1);
}

BOOST_AUTO_TEST_CASE(equalTimeStamps_comeOutInTheOrderPut)
{
    note_scheduler s;
    // The keys are neither rising nor falling, so sorting equal times by key would fail here.
    s.putEvent(70, 100, 5);
    s.putEvent(50, 100, 5);
    s.putEvent(60, 100, 5);
    const std::vector<Event> events = drain(s);
    BOOST_REQUIRE(events.size() == 3u);
    BOOST_TEST(events[0].key == 70);
    BOOST_TEST(events[1].key == 50);
    BOOST_TEST(events[2].key == 60);
}

BOOST_AUTO_TEST_CASE(pedal_defersReleasesUntilLiftedThenOnePerCall)
{
    note_scheduler s;
    s.setVoiceCount(4, false);
    s.putEvent(60, 100, 0);
    s.putEvent(64, 100, 0);
    drain(s); // 60 on voice 3, 64 on voice 2
    s.setSustain(127);
    s.putEvent(60, 0, 4);
    s.putEvent(64, 0, 8);
    BOOST_TEST(drain(s).empty());
    s.putEvent(67, 100, 12);
    s.setSustain(0);
    // Lifting the pedal lets the deferred releases out ahead of the queued note at 12, one per
    // nextEvent call and with time -1. Voice 2 comes before voice 3, although key 60 was released
    // first.
    const note_node* first = s.nextEvent(64);
    BOOST_TEST(first->key == 64);
    BOOST_TEST(first->voice == 2);
    BOOST_TEST(first->time == -1);
    const note_node* second = s.nextEvent(64);
    BOOST_TEST(second->key == 60);
    BOOST_TEST(second->voice == 3);
    const note_node* third = s.nextEvent(64);
    BOOST_TEST(third->key == 67);
    BOOST_TEST(third->velocity == 100);
}

BOOST_AUTO_TEST_CASE(pedal_newNoteOnTheVoiceCancelsItsPendingRelease)
{
    note_scheduler s;
    s.setVoiceCount(1, false);
    s.putEvent(60, 100, 0);
    drain(s);
    s.setSustain(1);
    s.putEvent(60, 0, 1);
    drain(s);
    // pendingRelease is indexed by voice and holds the key whose release waits for the pedal.
    BOOST_TEST(s.pendingRelease[0] == 60);
    s.putEvent(62, 100, 2);
    BOOST_TEST(drain(s) == (std::vector<Event>{{62, 100, 2, 0}}), boost::test_tools::per_element());
    s.setSustain(0);
    // A release left pending for voice 0 would now cut off key 62, which took over that voice.
    BOOST_TEST(drain(s).empty());
}

BOOST_AUTO_TEST_CASE(fullQueue_dropsFurtherNoteOns)
{
    note_scheduler s;
    for (int k = 0; k < 65; ++k)
        s.putEvent(k, 100, 0);
    const std::vector<Event> events = drain(s);
    // The queue holds 64 events, so the 65th note-on, key 64, is lost. The limit is the queue's,
    // not the 24 voices': notes whose voice is stolen are still handed out.
    BOOST_TEST(events.size() == 64u);
    for (const Event& e : events)
        BOOST_TEST(e.key != 64);
}

BOOST_AUTO_TEST_CASE(fullQueue_noteOffCancelsAQueuedNoteOnOfItsKey)
{
    note_scheduler s;
    for (int k = 0; k < 64; ++k)
        s.putEvent(k, 100, 0);
    s.putEvent(5, 0, 1);
    const std::vector<Event> events = drain(s);
    // The full queue has no room for the release, so it removes the waiting note-on instead: 64 -
    // 1 = 63 events, and key 5 never starts rather than sounding on without a release.
    BOOST_TEST(events.size() == 63u);
    for (const Event& e : events)
        BOOST_TEST(e.key != 5);
}

BOOST_AUTO_TEST_CASE(fullQueueOfReleases_reportsPlayingTooFast)
{
    note_scheduler s;
    s.putEvent(60, 100, 0);
    // The note-on must be out of the queue first, or a release could cancel it instead of finding
    // the queue full.
    drain(s, 16);
    // Releases stamped earlier than the queued ones fill the queue.
    for (int t = 1000; t > 936; --t)
        s.putEvent(60, 0, t);
    TestSupport::TraceCapture trace;
    s.putEvent(60, 0, 900);
    BOOST_TEST(trace.contains("You have to play slower for me!"));
}

BOOST_AUTO_TEST_CASE(voiceCount_outsideTheRangeBecomes24)
{
    note_scheduler s;
    s.setVoiceCount(0, true);
    BOOST_TEST(s.voiceCount == 24);
    s.setVoiceCount(25, false);
    BOOST_TEST(s.voiceCount == 24);
    s.setVoiceCount(7, false);
    BOOST_TEST(s.voiceCount == 7);
}

BOOST_AUTO_TEST_CASE(heldCount_followsHandedOutNotes)
{
    note_scheduler s;
    s.putEvent(60, 100, 0);
    s.putEvent(60, 100, 200);
    drain(s, 256);
    // The same key started twice without a release counts twice, and each release takes off one.
    BOOST_TEST(s.heldCount[60] == 2);
    s.putEvent(60, 0, 0);
    drain(s, 256);
    BOOST_TEST(s.heldCount[60] == 1);
    s.reset();
    BOOST_TEST(s.heldCount[60] == 0);
}

// The quiet call's inline step leaves the scheduler as nextEvent would while nothing is due.
BOOST_AUTO_TEST_CASE(passQuietly_matchesNextEventWhileNothingIsDue)
{
    struct Row
    {
        int offset;
        int limit;
    };
    // Offsets below, above and equal to the limit, and zero, cover both sides of the comparison
    // with it.
    const Row rows[] = {{8, 16}, {8, 32}, {40, 32}, {0, 64}, {16, 16}};
    for (const Row& row : rows)
    {
        note_scheduler full;
        note_scheduler quiet;
        for (note_scheduler* s : {&full, &quiet})
        {
            s->putEvent(60, 100, 0);
            s->putEvent(60, 0, 300);
            // Leaves both queues empty, with the same earlier events behind them.
            drain(*s, 512);
            s->timeOffset = row.offset;
            // An arbitrary nonzero stamp, so that a step which changes it in only one scheduler
            // shows.
            s->lastTimeStamp = 77;
        }
        // passQuietly stands in for nextEvent only while nothing is due, so this must hold before
        // the two are compared.
        BOOST_REQUIRE(full.nothingDue());
        const note_node* e = full.nextEvent(row.limit);
        quiet.passQuietly(row.limit);
        BOOST_TEST(quiet.result.key == e->key);
        BOOST_TEST(quiet.result.velocity == e->velocity);
        BOOST_TEST(quiet.result.time == e->time);
        BOOST_TEST(quiet.result.voice == e->voice);
        BOOST_TEST(quiet.lastTimeStamp == full.lastTimeStamp);
        BOOST_TEST(quiet.timeOffset == full.timeOffset);
        BOOST_TEST(quiet.nothingDue());
    }
}

BOOST_AUTO_TEST_SUITE_END()
