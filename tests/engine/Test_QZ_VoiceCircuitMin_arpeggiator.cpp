// The arpeggiator of the voice circuit's default section: step timing, note order, loop modes,
// octave passes, ties, step control and release.
#include "EngineTestSupport.h"
#include "TraceCapture.h"

#include "QZ_AudioMan.h"
#include "QZ_CircuitObject.h"
#include "QZ_ProcessState.h"
#include "QZ_VoiceCircuitMin.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <vector>

namespace bdata = boost::unit_test::data;

// Runs the circuit's arpeggiator in calls of 64 samples and checks which notes it starts, when it
// releases them and what state it keeps. ArpRig sets up timing and steps, queues notes through
// receiveEvent and calls the process function; EventLog, a child of the circuit, stamps each voice
// event with the number of the call it came in. Cases change globals or steps first, then queue
// notes, then run, and compare the logged pitches or call numbers. At the rig's tempo a step lasts
// 6000 samples, or 93.75 calls.
BOOST_AUTO_TEST_SUITE(arpeggiator)

namespace
{
// Records the voice events the circuit sends.
class EventLog : public QZ_AudioObject
{
public:
    // Registers the object as a receiver of voice events, which is what makes the circuit call
    // handleVoiceEvent on it.
    explicit EventLog(QZ_AudioMan* man) : QZ_AudioObject(man, "ENV1: Log") { update(kVoiceEventReceiver, 0, 1, 0, 0); }
    int getVoiceDataSize() override { return 16; }
    int getGlobalDataSize() override { return 16; }
    void handleVoiceEvent(int voice, int code, float velocity, float pitch, QZ_ProcessState*) override
    {
        events.push_back({voice, code, velocity, pitch, call});
    }
    struct Event
    {
        int voice;
        int code;
        float velocity;
        float pitch;
        int call;
    };
    std::vector<Event> events;
    // Number of the current call, raised by run() after processing, so events of the first run
    // carry 0.
    int call = 0;
};

// A default-section voice circuit in arpeggiator mode at 48 kHz, 120 bpm, 1/16 sync, with
// every step gate 2 (half a step), no transpose, one voice, duration 1, step control "next".
struct ArpRig
{
    // Sets the timing and neutral sound values before switching the mode, then fetches the process
    // function last, because it depends on the mode.
    ArpRig()
    {
        vcc = new QZ_VoiceCircuitMin(&man, "VCC: VoiceCircuit", 16, 1, 2, 2);
        log = new EventLog(&man);
        vcc->addChild(log);
        man.addModule(vcc);
        man.layoutModules();
        state = man.getProcessState();
        state->sampleRate = 48000.0f;
        state->sampleTime = 1.0f / 48000.0f;
        state->secondsPerSample = 1.0 / 48000.0;
        state->tempo = 120.0;
        g = vcc->globals();
        voices = vcc->voiceRecords();
        // Finds the slot the layout made for the circuit and copies it, so the process call gets
        // the data pointers of the real layout.
        QZ_CircuitGlobalHeader* header = man.getMainCircuit()->globalHeader();
        for (int i = 0; i < header->numSlots; ++i)
            if (header->slots[i].object == vcc)
                slot = header->slots[i];
        // Without transposition, drift or glide, the pitch in a start event equals the key, which
        // lets started() turn it back into an integer.
        g->transpose = 0;
        g->drift = 0;
        g->glide = g->glide2 = 0.0f;
        g->portaRange = 100.0f;
        g->voices = 2;
        g->voiceStack = 1;
        // The cases change these by index: 1 is the note order (0 by note, 1 as played), 2 the
        // loop mode, 3 the number of extra octaves and 4 the loop length in steps.
        const int globals[6] = {2, 0, 0, 1, 16, 0};
        for (int i = 0; i < 6; ++i)
            g->arpGlobals[i] = globals[i];
        for (QZ_ArpStep& s : g->arpSteps)
            s = {2, 0, 1, 1, 0, 0.0f};
        g->mode = QZ_VoiceCircuitMin::kArpeggiator;
        int port = 2;
        float v = 3.0f;
        vcc->parameterChanged(&port, &v, nullptr);
        vcc->applyPendingVoiceMode();
        // Replaces the function in the copied slot, which was laid out before the arpeggiator mode
        // was set. A case that changed the mode later would have to do this again.
        slot.process = vcc->getProcessFunction(state);
    }
    void note(int key, int velocity, unsigned time = 0) { vcc->receiveEvent(0, 0, float(key), float(velocity), time); }
    // One 64-sample call.
    void run()
    {
        // Clears each internal channel, so no output of the previous call is left in the work
        // area.
        for (int c = 0; c < state->numInternalChannels; ++c)
            std::fill_n(state->workArea + 64 * c, 64, 0.0f);
        int start = 0;
        int count = 4;
        slot.process(&start, &count, &slot, state);
        ++log->call;
    }
    void runCalls(int calls)
    {
        for (int i = 0; i < calls; ++i)
            run();
    }
    // Pitches of the start events, in order.
    std::vector<int> started() const
    {
        std::vector<int> keys;
        for (const EventLog::Event& e : log->events)
            if (e.code == kVoiceStart)
                keys.push_back(static_cast<int>(e.pitch));
        return keys;
    }
    // Runs until n notes have started (or a bound is hit).
    std::vector<int> firstSteps(std::size_t n)
    {
        // The bound of 20000 calls is 1280000 samples, about 213 steps. A case whose notes never
        // come thus fails on its comparison and does not hang.
        for (int i = 0; i < 20000 && started().size() < n; ++i)
            run();
        std::vector<int> keys = started();
        // One call can start several notes, so the list may be longer than n and is cut; if the
        // bound was hit it stays short.
        keys.resize(n < keys.size() ? n : keys.size());
        return keys;
    }
    QZ_ArpState& arp() { return vcc->voiceBlock()->arp; }

    QZ_AudioMan man{nullptr, 4, 0};
    QZ_VoiceCircuitMin* vcc;
    EventLog* log;
    QZ_ProcessState* state;
    QZ_VoiceCircuitGlobals* g;
    QZ_VoiceRecord* voices;
    QZ_ProcessSlot slot{};
};

constexpr int C = 60, E = 64, G = 67;
} // namespace

BOOST_AUTO_TEST_CASE(arpMode_usesTheArpeggiatorFunction)
{
    ArpRig rig;
    BOOST_TEST(rig.slot.process == &QZ_VoiceCircuitMin::processArp);
}

BOOST_AUTO_TEST_CASE(phase_advancesBySyncTempoAndRate)
{
    ArpRig rig;
    // No key is held, and the phase advances all the same: 64 / 48000 seconds times 2 beats per
    // second times 4 steps per beat is 0.0106667 of a step.
    rig.run();
    BOOST_TEST(rig.arp().phase == 64.0f / 48000.0f * 2.0f * 4.0f, boost::test_tools::tolerance(1e-6f));
    BOOST_TEST(rig.arp().phase == 0.0106667f, boost::test_tools::tolerance(1e-4f));
}

BOOST_AUTO_TEST_CASE(steps_comeEvery6000Samples)
{
    ArpRig rig;
    rig.note(C, 100);
    // 600 calls are 38400 samples, or 6.4 steps, enough for the second start.
    rig.runCalls(600);
    std::vector<int> calls;
    for (const EventLog::Event& e : rig.log->events)
        if (e.code == kVoiceStart)
            calls.push_back(e.call);
    BOOST_TEST_REQUIRE(calls.size() >= 2u);
    // The first step does not wait for a step boundary but comes in the very call that receives
    // the note.
    BOOST_TEST(calls[0] == 0);
    // 6000 samples are 93.75 calls of 64.
    BOOST_TEST((calls[1] == 93 || calls[1] == 94));
}

struct OrderCase
{
    int loop;
    int octaves;
    std::vector<int> want;
};
std::ostream& operator<<(std::ostream& s, const OrderCase& c) { return s << "loop " << c.loop << " oct " << c.octaves; }
// Loop 0 goes up, 1 down, 2 up and down, 3 down and up; the last two do not repeat the note at the
// turn. The octave value counts extra passes: 2 gives C, E, G three times, each 12 higher, and
// then starts over.
const OrderCase kOrders[] = {
    {0, 1, {C, E, G, C + 12, E + 12, G + 12, C, E}},
    {0, 0, {C, E, G, C, E, G}},
    {1, 0, {G, E, C, G, E, C}},
    {2, 0, {C, E, G, E, C, E, G, E}},
    {3, 0, {G, E, C, E, G, E, C, E}},
    {0, 2, {C, E, G, C + 12, E + 12, G + 12, C + 24, E + 24, G + 24, C}},
};

BOOST_DATA_TEST_CASE(heldChord_cyclesByLoopModeAndOctaves, bdata::make(kOrders), c)
{
    ArpRig rig;
    rig.g->arpGlobals[2] = c.loop;
    rig.g->arpGlobals[3] = c.octaves;
    // Played out of order: "by note" sorts them.
    rig.note(G, 100);
    rig.note(C, 100);
    rig.note(E, 100);
    const std::vector<int> got = rig.firstSteps(c.want.size());
    BOOST_TEST(got == c.want, boost::test_tools::per_element());
}

BOOST_AUTO_TEST_CASE(asPlayed_keepsTheArrivalOrder)
{
    ArpRig rig;
    rig.g->arpGlobals[1] = 1;
    rig.g->arpGlobals[3] = 0;
    rig.note(G, 100);
    rig.note(C, 100);
    rig.note(E, 100);
    const std::vector<int> want = {G, C, E, G};
    BOOST_TEST(rig.firstSteps(4) == want, boost::test_tools::per_element());
}

BOOST_AUTO_TEST_CASE(stepControlSame_repeatsThePreviousNote)
{
    ArpRig rig;
    rig.g->arpGlobals[3] = 0;
    // Odd steps repeat the note before them without moving on through the chord, so each key is
    // heard twice.
    for (int s = 0; s < 16; ++s)
        rig.g->arpSteps[s].stepControl = (s % 2 == 1) ? 1 : 0;
    rig.note(C, 100);
    rig.note(E, 100);
    rig.note(G, 100);
    const std::vector<int> want = {C, C, E, E, G, G};
    BOOST_TEST(rig.firstSteps(6) == want, boost::test_tools::per_element());
}

BOOST_AUTO_TEST_CASE(stepTranspose_andStepModulation)
{
    ArpRig rig;
    rig.g->arpGlobals[3] = 0;
    rig.g->arpSteps[1].transpose = 7;
    rig.g->arpSteps[1].stepMod = 50.0f;
    rig.note(C, 100);
    const std::vector<int> want = {C, C + 7, C};
    BOOST_TEST(rig.firstSteps(3) == want, boost::test_tools::per_element());
    // The third start happens in step index 2, and arpRunning shows that index as a float.
    BOOST_TEST(rig.g->arpRunning == 2.0f);
}

BOOST_AUTO_TEST_CASE(tie_reusesTheSlotWithoutNewStart)
{
    ArpRig rig;
    rig.g->arpGlobals[3] = 0;
    // Gate 5 ties step 0 to the next one, so the note is carried over the step boundary without a
    // release.
    rig.g->arpSteps[0].gate = 5;
    rig.g->arpSteps[1].transpose = 7;
    rig.note(C, 100);
    rig.run();
    BOOST_TEST_REQUIRE(rig.started().size() == 1u);
    const int slot = rig.log->events[0].voice;
    // The second step ties: same slot, new key, no start and no release in between.
    rig.runCalls(100);
    BOOST_TEST(rig.started().size() == 1u);
    BOOST_TEST(rig.voices[slot].key == C + 7);
    BOOST_TEST(rig.voices[slot].state == QZ_VoiceState::kSounding);
    for (const EventLog::Event& e : rig.log->events)
        BOOST_TEST(e.code == kVoiceStart);
}

BOOST_AUTO_TEST_CASE(gate_releasesWithinTheStep)
{
    ArpRig rig;
    rig.note(C, 100);
    // 60 calls also end before the next step at 93.75, so a release found here belongs to the
    // first step.
    rig.runCalls(60); // half a step is 46.9 calls
    bool released = false;
    for (const EventLog::Event& e : rig.log->events)
        released = released || (e.code == kVoiceRelease && e.call >= 46 && e.call <= 48);
    BOOST_TEST(released);
}

BOOST_AUTO_TEST_CASE(releasingEveryKey_releasesAtOnce)
{
    ArpRig rig;
    rig.g->arpSteps[0].gate = 4;
    rig.note(C, 100);
    rig.note(E, 100);
    rig.runCalls(10);
    rig.note(C, 0);
    rig.note(E, 0);
    // Ten calls numbered 0 to 9 have run, so this is call 10, far from any step boundary. A
    // release in it can come from the keys alone.
    rig.run();
    bool releasedNow = false;
    for (const EventLog::Event& e : rig.log->events)
        releasedNow = releasedNow || (e.code == kVoiceRelease && e.call == 10);
    BOOST_TEST(releasedNow);
    BOOST_TEST(rig.arp().heldCount == 0);
    // No further step starts a note.
    const std::size_t starts = rig.started().size();
    // 300 calls cover 3.2 steps, so a step that still played would be noticed.
    rig.runCalls(300);
    BOOST_TEST(rig.started().size() == starts);
}

BOOST_AUTO_TEST_CASE(noteOff_removesTheNoteAndKeepsTheCount)
{
    ArpRig rig;
    rig.note(C, 100);
    rig.note(E, 100);
    rig.note(G, 100);
    rig.run();
    BOOST_TEST(rig.arp().heldCount == 3);
    rig.note(E, 0);
    rig.runCalls(20); // past the scheduler's minimum note length
    BOOST_TEST_REQUIRE(rig.arp().heldCount == 2);
    // The list stays sorted and closes the gap left by E, so G moves from place 2 to 1.
    BOOST_TEST(rig.arp().notes[0].key == C);
    BOOST_TEST(rig.arp().notes[1].key == G);
}

BOOST_AUTO_TEST_CASE(seventeenNotesByNote_dropTheHighest)
{
    ArpRig rig;
    // Plays 80 down to 64. The list holds 16 notes and is sorted, so key 80 falls out although it
    // came first.
    for (int k = 0; k < 17; ++k)
        rig.note(80 - k, 100);
    rig.run();
    BOOST_TEST_REQUIRE(rig.arp().heldCount == 16);
    BOOST_TEST(rig.arp().notes[0].key == 64);
    BOOST_TEST(rig.arp().notes[15].key == 79);
}

BOOST_AUTO_TEST_CASE(restart_startsAtStepOne)
{
    ArpRig rig;
    // A leftover position from earlier playing. The first note after silence has to start at step
    // 0 and ignore it.
    rig.arp().stepIndex = 5;
    rig.note(C, 100);
    rig.run();
    BOOST_TEST(rig.arp().stepIndex == 0);
    BOOST_TEST(rig.g->arpRunning == 0.0f);
    BOOST_TEST(rig.arp().octaveCounter == 0);
}

BOOST_AUTO_TEST_CASE(loopLength_wrapsTheStepIndex)
{
    ArpRig rig;
    // With a loop of three steps, the index returns to 0 after step 2.
    rig.g->arpGlobals[4] = 3;
    rig.note(C, 100);
    rig.firstSteps(5);
    BOOST_TEST(rig.arp().stepIndex == 1); // steps 0, 1, 2, 0, 1
}

BOOST_AUTO_TEST_CASE(severalVoicesPerStep_playConsecutiveNotes)
{
    ArpRig rig;
    rig.g->arpGlobals[3] = 0;
    for (QZ_ArpStep& s : rig.g->arpSteps)
        s.voices = 2;
    rig.note(C, 100);
    rig.note(E, 100);
    rig.note(G, 100);
    // A step with two voices takes two neighbouring notes, but the position moves on by one: C and
    // E, then E and G.
    const std::vector<int> want = {C, E, E, G};
    BOOST_TEST(rig.firstSteps(4) == want, boost::test_tools::per_element());
}

BOOST_AUTO_TEST_SUITE_END()
