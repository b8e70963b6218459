// The envelope: stage times, attack shapes, hold mode, sustain slopes, release and velocity.
#include "ModuleRig.h"
#include "QZ_Envelope.h"
#include "QZ_EnvelopeParams.h"
#include "QZ_ModSourceInfo.h"
#include "StdoutCapture.h"
#include "TraceCapture.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

// Drives one envelope module through a rig and compares its output and its voice record with
// values worked out by hand. EnvelopeRig attaches the module, gives the ports known settings and
// takes a process slot; a test then changes ports, sends a start or release event and runs blocks,
// whose values land in modulation buffer 1. A full block is 64 samples, made of four units of four
// ticks, so a tick covers 4 samples and a block writes 16 values. Stage, position and rate stay in
// the voice record between runs, so the order of events and runs decides what a test sees.
BOOST_AUTO_TEST_SUITE(envelope)

namespace
{
using namespace QZ_EnvelopeParams;

struct EnvelopeRig : ModuleRig
{
    QZ_Envelope env{&manager, "ENV1: Envelope1"};
    QZ_ProcessSlot s;

    explicit EnvelopeRig(int mode = 0)
    {
        attach(env);
        set(env, kMode, mode);
        set(env, kAtk, 1.0f);
        set(env, kDec, 50.0f);
        set(env, kSus, 80.0f);
        set(env, kSusT, 0.0f);
        set(env, kRel, 10.0f);
        set(env, kVel, 25.0f);
        // Taken after the ports are set, because a slot carries a process function and the mode
        // decides which one the envelope gives. A test that needs another mode passes it to the
        // constructor instead of changing it afterwards.
        s = slot(env);
    }
    // The start of the voice data block is read as the record of voice 0, the voice that start()
    // and release() address.
    QZ_EnvelopeVoice& voice() { return *static_cast<QZ_EnvelopeVoice*>(env.getVoiceDataBlock()); }
    float* out() { return buffer(1); }
    // The second argument is the event type: 1 starts a note and 0, as in release(), ends it.
    void start(float velocity = 1.0f) { env.handleVoiceEvent(0, 1, velocity, 60.0f, &state); }
    void release() { env.handleVoiceEvent(0, 0, 0.0f, 0.0f, &state); }
    // Runs blocks of 64 samples until the stage is reached; false after the limit.
    bool runUntil(int stage, int maxBlocks = 100000)
    {
        for (int i = 0; i < maxBlocks; ++i)
        {
            // Tested before each block, so a stage already reached costs no run. A stage entered
            // within a block is seen only at the block's end, and one that also ends within it is
            // missed. The default limit is about 145 seconds at 44100 Hz, far beyond the 8 second
            // stages.
            if (voice().stage == stage)
                return true;
            run(s);
        }
        return voice().stage == stage;
    }
};

struct TimeRow
{
    // A port index, which also picks the row of kRows whose short name labels the case.
    int port;
    float value;
    int stage;
    double seconds;
};
std::ostream& operator<<(std::ostream& os, const TimeRow& r)
{
    return os << kRows[r.port].shortName << "=" << r.value;
}
// With x as the port value / 100, attack lasts 8x^3 + 0.0002 s and decay 8x^3 + 0.0001 s: Dec 50
// gives 8 x 0.125 + 0.0001 = 1.0001. Release fits 8(x + 0.01)^3 + 0.002, so Rel 100 gives 8 x
// 1.030301 + 0.002 = 8.244408.
const TimeRow kTimes[] = {
    {kAtk, 0.0f, QZ_Envelope::kAttack, 0.0002},  {kAtk, 100.0f, QZ_Envelope::kAttack, 8.0002},
    {kDec, 100.0f, QZ_Envelope::kDecay, 8.0001}, {kDec, 50.0f, QZ_Envelope::kDecay, 1.0001},
    {kRel, 0.0f, QZ_Envelope::kRelease, 0.002008}, {kRel, 100.0f, QZ_Envelope::kRelease, 8.244408},
};
} // namespace

// A negative attack (outside the range, from a damaged preset) is traced and taken as 0.
BOOST_AUTO_TEST_CASE(aNegativeAttack_isTracedAndTakenAsZero)
{
    TraceCapture trace;
    EnvelopeRig rig;
    rig.set(rig.env, kAtk, -50.0f);
    rig.start();
    BOOST_TEST(trace.all().find("ooops -0.5") != std::string::npos, trace.all());
    // The rate is the reciprocal of the stage time. The 0.0002 s that remain at attack 0 keep it
    // finite.
    BOOST_TEST(1.0 / rig.voice().rate == 0.0002, boost::test_tools::tolerance(1e-5));
    // The second start runs with standard output captured: the message belongs in the trace and
    // must not show up here.
    StdoutCapture out;
    rig.start();
    BOOST_TEST(out.text().find("ooops") == std::string::npos);
}

BOOST_DATA_TEST_CASE(stageTimes_followTheCubicLaw, boost::unit_test::data::make(kTimes), r)
{
    EnvelopeRig rig;
    rig.set(rig.env, r.port, r.value);
    rig.start();
    // Only the release rows need this event. The decay rows get there by themselves, as Atk 1
    // lasts 0.000208 s, about 9 samples, and so ends within the first block.
    if (r.stage == QZ_Envelope::kRelease)
        rig.release();
    BOOST_REQUIRE(rig.runUntil(r.stage));
    BOOST_TEST(1.0 / rig.voice().rate == r.seconds, boost::test_tools::tolerance(1e-5));
}

BOOST_AUTO_TEST_CASE(attack0_reachesThePeakOnTheThirdTick_thenDecays)
{
    EnvelopeRig rig(1); // linear
    rig.set(rig.env, kAtk, 0.0f);
    rig.set(rig.env, kVel, 0.0f);
    rig.start();
    // One unit, so four ticks and four values. Vel 0 above keeps the peak at 1 whatever the
    // velocity.
    rig.run(rig.s, 0, 1);
    const float dt = 4.0f / 44100.0f;
    // A tick writes the value for its position and then adds its time. The values are 0, 0.4535
    // and 0.907; at index 3 the position is 0.000272 s, past the 0.0002 s attack, and the peak is
    // written instead of 1.36.
    BOOST_TEST(rig.out()[0] == 0.0f);
    BOOST_TEST(rig.out()[1] == dt / 0.0002f, boost::test_tools::tolerance(1e-5f));
    BOOST_TEST(rig.out()[3] == 1.0f);
    BOOST_TEST(rig.voice().stage == QZ_Envelope::kDecay);
    // The transition tick's time still counts in the new stage.
    BOOST_TEST(rig.voice().position == dt, boost::test_tools::tolerance(1e-6f));
}

BOOST_AUTO_TEST_CASE(curvedAttack_isOneMinusTheSquareOfTheRest)
{
    EnvelopeRig rig(0);
    rig.set(rig.env, kAtk, 0.0f);
    rig.set(rig.env, kVel, 0.0f);
    rig.start();
    rig.run(rig.s, 0, 1);
    // The share of the attack done after one tick, about 0.4535. The rest is 0.5465 and its square
    // 0.2987, so the curve stands at about 0.701 where the linear one is at 0.4535.
    const float x = (4.0f / 44100.0f) / 0.0002f;
    BOOST_TEST(rig.out()[1] == 1.0f - (1.0f - x) * (1.0f - x), boost::test_tools::tolerance(1e-5f));
}

struct PeakRow
{
    float vel;
    float velocity;
    float peak;
};
std::ostream& operator<<(std::ostream& os, const PeakRow& r)
{
    return os << r.vel << "/" << r.velocity;
}
// The peak is 1 - v + v x velocity with v = Vel / 100. Vel 50 at velocity 0.5 gives 0.5 + 0.25 =
// 0.75, and Vel 0 ignores the velocity.
const PeakRow kPeaks[] = {{0, 0.3f, 1.0f}, {0, 1.0f, 1.0f}, {100, 0.3f, 0.3f}, {50, 0.5f, 0.75f}};

BOOST_DATA_TEST_CASE(holdMode_jumpsToThePeakSetByVelocity, boost::unit_test::data::make(kPeaks), r)
{
    EnvelopeRig rig(2); // hdsr exp
    rig.set(rig.env, kVel, r.vel);
    // By the attack law this is 0.0082 s, about 362 samples, much longer than the one block run
    // below.
    rig.set(rig.env, kAtk, 10.0f);
    rig.start(r.velocity);
    rig.run(rig.s);
    for (int i = 0; i < 16; ++i)
        BOOST_TEST(rig.out()[i] == r.peak, boost::test_tools::tolerance(1e-6f));
    BOOST_TEST(rig.voice().stage == QZ_Envelope::kHold);
}

BOOST_AUTO_TEST_CASE(releaseDuringHold_startsFromThePeak)
{
    EnvelopeRig rig(3);
    rig.set(rig.env, kVel, 100.0f);
    rig.set(rig.env, kAtk, 50.0f);
    rig.start(0.6f);
    rig.run(rig.s);
    rig.release();
    // The event itself stores the level to fall from, before another block runs. With Vel 100 the
    // peak equals the velocity, 0.6.
    BOOST_TEST(rig.voice().releaseLevel == 0.6f, boost::test_tools::tolerance(1e-6f));
    rig.run(rig.s);
    // The first release tick still stands at position 0, so it repeats the stored level without a
    // step.
    BOOST_TEST(rig.out()[0] == 0.6f, boost::test_tools::tolerance(1e-6f));
    BOOST_TEST(rig.out()[15] < 0.6f);
}

const float kFlatSlopes[] = {0.0f, 0.5f, -0.5f, 0.99f, -0.99f};

BOOST_DATA_TEST_CASE(sustainSlopesBelowOne_stayFlat, boost::unit_test::data::make(kFlatSlopes), slope)
{
    EnvelopeRig rig;
    rig.set(rig.env, kSusT, slope);
    rig.set(rig.env, kAtk, 0.0f);
    rig.set(rig.env, kDec, 0.0f);
    rig.start(1.0f);
    BOOST_REQUIRE(rig.runUntil(QZ_Envelope::kSustain));
    for (int i = 0; i < 20; ++i)
        rig.run(rig.s);
    // A slope smaller than 1 in size must give a rate of exactly 0, not merely a slow drift that
    // 20 blocks (29 ms) could hide.
    BOOST_TEST(rig.voice().rate == 0.0f);
    BOOST_TEST(rig.out()[15] == 0.8f, boost::test_tools::tolerance(1e-6f));
}

struct FlatSustainRow
{
    const char* name;
    float sampleRate;
    float position; // where the sustain stands when the calls begin
};
std::ostream& operator<<(std::ostream& os, const FlatSustainRow& r)
{
    return os << r.name;
}
const FlatSustainRow kFlatSustains[] = {
    {"entered", 44100.0f, 0.0f},
    {"long held", 44100.0f, 1.0e6f},
    {"infinite", 44100.0f, INFINITY},
    {"not a number", 44100.0f, NAN},
    // A tick's time so long that the position overflows after the first tick of the call.
    {"overflowing", 1.0e-38f, 0.0f},
};

// A flat sustain (rate 0) gives each tick level + position x 0, held to 0 .. 1, and counts its
// time tick by tick, in calls of every length: the level while the position is finite, 0 from
// where it is not.
BOOST_DATA_TEST_CASE(flatSustain_followsThePositionTickByTick, boost::unit_test::data::make(kFlatSustains), r)
{
    // Units per call, for 4, 8 or 16 ticks, so that a routine working in groups of ticks is
    // checked at each of these lengths.
    for (const int units : {1, 2, 4})
    {
        EnvelopeRig rig;
        rig.setSampleRate(r.sampleRate);
        rig.set(rig.env, kAtk, 0.0f);
        rig.set(rig.env, kDec, 0.0f);
        rig.start(0.5f);
        BOOST_REQUIRE(rig.runUntil(QZ_Envelope::kSustain));
        BOOST_REQUIRE(rig.voice().rate == 0.0f);
        rig.voice().position = r.position;
        // The level as the routine computes it: Vel 25, Sus 80, velocity 0.5.
        const float velAmount = 25.0f / 100.0f;
        // This is 0.875 x 0.8 = 0.7.
        const float level = (1.0f - velAmount + velAmount * 0.5f) * (80.0f / 100.0f);
        // At the rate 1.0e-38 the quotient exceeds the largest float and becomes infinite. The
        // first tick still sees position 0 and gives 0.7; the later ones give 0.
        const float dt = 4.0f / r.sampleRate;
        float position = r.position;
        for (int call = 0; call < 3; ++call)
        {
            // -1 lies outside the envelope's 0 to 1, so a value that was not written stands out.
            std::fill_n(rig.out(), 16, -1.0f);
            rig.run(rig.s, 0, units);
            for (int i = 0; i < 4 * units; ++i)
            {
                const float x = level + position * 0.0f;
                // Infinity x 0 is not a number, and every comparison with that is false. The outer
                // test is therefore written so that such an x falls to 0.
                const float expected = x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f;
                BOOST_TEST(rig.out()[i] == expected, "units " << units << " call " << call << " tick " << i);
                position += dt;
            }
            if (units < 4)
                BOOST_TEST(rig.out()[4 * units] == -1.0f); // nothing past the call
        }
        const float kept = rig.voice().position;
        // Compared by bytes because a NaN position is unequal even to itself. It also demands the
        // rounding of a sum made tick by tick, which one addition for the whole call need not
        // give.
        BOOST_TEST((std::memcmp(&kept, &position, sizeof kept) == 0), "position " << kept << " != " << position);
    }
}

BOOST_AUTO_TEST_CASE(sustainSlopeExtremes_driveTheLevelToTheBoundsAtOnce)
{
    for (const float slope : {100.0f, -100.0f})
    {
        EnvelopeRig rig;
        rig.set(rig.env, kSusT, slope);
        rig.set(rig.env, kAtk, 0.0f);
        rig.set(rig.env, kDec, 0.0f);
        rig.start(1.0f);
        BOOST_REQUIRE(rig.runUntil(QZ_Envelope::kSustain));
        rig.run(rig.s);
        // The sustain starts from 0.8, so the steep slopes must stop exactly at 1 and 0 and not
        // run past them.
        BOOST_TEST(rig.out()[1] == (slope > 0 ? 1.0f : 0.0f));
    }
}

BOOST_AUTO_TEST_CASE(sustainLevel_followsSusChangesAtOnce)
{
    EnvelopeRig rig;
    rig.set(rig.env, kAtk, 0.0f);
    rig.set(rig.env, kDec, 0.0f);
    rig.set(rig.env, kVel, 0.0f);
    rig.start();
    BOOST_REQUIRE(rig.runUntil(QZ_Envelope::kSustain));
    // Changed with no new event, so the running sustain has to pick up the port itself. With Vel 0
    // the level is simply 40 / 100.
    rig.set(rig.env, kSus, 40.0f);
    rig.run(rig.s);
    BOOST_TEST(rig.out()[0] == 0.4f, boost::test_tools::tolerance(1e-6f));
}

BOOST_AUTO_TEST_CASE(afterRelease_writesZerosAndMarksTheBufferInactive)
{
    EnvelopeRig rig;
    rig.set(rig.env, kRel, 0.0f);
    rig.start();
    for (int i = 0; i < 50; ++i)
        rig.run(rig.s);
    BOOST_TEST(rig.state.modBufferTable[1] == 1);
    rig.release();
    // The first 64 of the release's 88.5 samples, so the stage has not changed yet.
    rig.run(rig.s);
    BOOST_TEST(rig.voice().stage == QZ_Envelope::kRelease);
    rig.run(rig.s); // the release (88.5 samples) ends inside this block
    BOOST_TEST(rig.voice().stage == QZ_Envelope::kOff);
    // The block in which the release ends still holds part of its tail, so the buffer stays marked
    // active until the next one.
    BOOST_TEST(rig.state.modBufferTable[1] == 1);
    BOOST_TEST(rig.out()[15] == 0.0f);
    // A leftover value put in by hand: the idle envelope must overwrite its buffer, not just clear
    // the flag.
    rig.out()[3] = 5.0f;
    rig.run(rig.s);
    BOOST_TEST(rig.state.modBufferTable[1] == 0);
    for (int i = 0; i < 16; ++i)
        BOOST_TEST(rig.out()[i] == 0.0f);
    // A new note brings it back.
    rig.start();
    rig.run(rig.s);
    BOOST_TEST(rig.state.modBufferTable[1] == 1);
    BOOST_TEST(rig.out()[15] > 0.0f);
}

BOOST_AUTO_TEST_CASE(noteStartDuringRelease_restartsTheAttackFromZero)
{
    EnvelopeRig rig(1);
    rig.set(rig.env, kAtk, 50.0f);
    rig.start();
    for (int i = 0; i < 50; ++i)
        rig.run(rig.s);
    rig.release();
    // Rel 10 lasts about 0.0126 s, or 558 samples, so the new note arrives while the release is
    // still under way.
    rig.run(rig.s);
    rig.start();
    rig.run(rig.s);
    BOOST_TEST(rig.out()[0] == 0.0f);
    BOOST_TEST(rig.voice().stage == QZ_Envelope::kAttack);
}

BOOST_AUTO_TEST_CASE(modeSelectsTheRoutineAndNamesTheCurves)
{
    EnvelopeRig rig;
    const char(*names)[32] = nullptr;
    BOOST_TEST(rig.env.getValueStrings(kMode, &names) == 4);
    BOOST_TEST(std::string(names[0]) == "adsr exp");
    BOOST_TEST(std::string(names[1]) == "adsr lin");
    BOOST_TEST(std::string(names[2]) == "hdsr exp");
    BOOST_TEST(std::string(names[3]) == "hdsr lin");
    BOOST_TEST(rig.env.getValueStrings(kAtk, &names) == 0);
    BOOST_TEST(rig.env.getProcessFunction(&rig.state) == &QZ_Envelope::processCurved);
    float three = 3.0f;
    float rate = 0.0f;
    const int port = kMode;
    // Tells the module directly that the mode port is now 3. The next request for the process
    // function must already follow it.
    rig.env.parameterChanged(&port, &three, &rate);
    BOOST_TEST(rig.env.getProcessFunction(&rig.state) == &QZ_Envelope::processLinear);
}

BOOST_AUTO_TEST_CASE(outputIsNamedAfterTheModuleWithTheVoiceMixerKind)
{
    EnvelopeRig rig;
    QZ_ModSourceInfo info{};
    rig.env.getModOutputInfo(0, &info);
    // The text before the colon in the module's name is left out.
    BOOST_TEST(std::string(info.name) == "Envelope1");
    BOOST_TEST(info.flags == 0x590000);
    BOOST_TEST(rig.env.getParameterInfo(kVSrc)->flags == 0x30110);
}

BOOST_AUTO_TEST_CASE(voicesKeepTheirOwnRecords)
{
    ModuleRig rig;
    QZ_Envelope env(&rig.manager, "ENV2: Envelope2");
    rig.attach(env, 4);
    rig.set(env, kVel, 100.0f);
    rig.set(env, kSus, 80.0f);
    // Only voice 2 of the four gets a note. With Vel 100 its peak is 0.5, so a level above 0.3
    // shows that it ran, while voice 0 must stay untouched.
    env.handleVoiceEvent(2, 1, 0.5f, 60.0f, &rig.state);
    auto s2 = rig.slot(env, 2);
    auto* v0 = static_cast<QZ_EnvelopeVoice*>(rig.slot(env, 0).voiceData);
    auto* v2 = static_cast<QZ_EnvelopeVoice*>(s2.voiceData);
    BOOST_TEST(v2->velocity == 0.5f);
    BOOST_TEST(v0->velocity == 0.0f);
    for (int i = 0; i < 20; ++i)
        rig.run(s2);
    BOOST_TEST(v2->level > 0.3f);
    BOOST_TEST(v0->level == 0.0f);
    // Events for voices the circuit does not have are ignored.
    env.handleVoiceEvent(4, 1, 1.0f, 60.0f, &rig.state);
}

BOOST_AUTO_TEST_SUITE_END()
