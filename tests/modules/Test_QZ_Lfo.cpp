// The LFO: tempo sync, rate and phase, polarity, shapes, restarts, the delayed fade and its report.
#include "ModuleRig.h"
#include "QZ_Lfo.h"
#include "QZ_LfoParams.h"
#include "QZ_ModSourceInfo.h"
#include "TraceCapture.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Drives the oscillator module through LfoRig, or a bare ModuleRig where other construction is
// needed, and checks phases, outputs, the meter and the messages sent to listeners. A run advances
// the voice's phase by an increment in cycles per 64-sample block, forms the wave and writes it to
// modulation buffer 1, smoothed unless tick mode, three outputs or an unheard global LFO is
// tested. Phase and smoothing live in the voice records, settings and the meter in one global
// record. Tests set ports first, then send a note where one is needed, then run blocks.
BOOST_AUTO_TEST_SUITE(lfo)

namespace
{
using namespace QZ_LfoParams;

// Collects what the LFO announces through the host: type 68 carries the completed cycles and
// restarts, type 69 the half cycles of tick mode. Both are still passed on to the base class.
class Listener : public QZ_Object
{
public:
    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override
    {
        if (type == 68)
            values.push_back(value);
        if (type == 69)
            halves.push_back(value);
        QZ_Object::receiveMessage(sender, type, value, data);
    }
    // A voice number from an LFO that runs per voice, or -1 from a global one.
    std::vector<int> values;
    std::vector<int> halves;
};

struct LfoRig : ModuleRig
{
    // Declared first: the host must outlive the objects registered with it.
    QZ_ObjectHost host{8};
    QZ_Lfo lfo;
    QZ_ProcessSlot s;
    Listener listener;

    // The module is attached before its records are used, and it joins the host together with the
    // listener so that its messages have a receiver. Sync 4 and wave 0 replace the defaults, which
    // depend on the module's name.
    LfoRig(bool perVoice, const char* name, int voices = 1) : lfo(&manager, name, perVoice, false)
    {
        attach(lfo, voices);
        lfo.setHost(&host);
        listener.setHost(&host);
        set(lfo, kSync, 4);
        set(lfo, kWave, 0);
        lfo.prepare();
        s = slot(lfo);
        // A selector listens to a global LFO: its output is smoothed.
        if (!perVoice)
            hear(true);
    }
    // Marks the LFO's modulation buffer as used or unused. Buffer b has bit b - 1 in the first
    // usage word, so buffer 1 is bit 0; the range check keeps the shift valid and fails if no
    // buffer was assigned.
    void hear(bool heard)
    {
        const int b = globals().modBuffer;
        BOOST_REQUIRE(b >= 1 && b <= 23);
        if (heard)
            state.modBufferUsage[0] |= 1u << (b - 1);
        else
            state.modBufferUsage[0] &= ~(1u << (b - 1));
    }
    // Goes through a slot, since that is where the address of a given voice's record is found.
    QZ_LfoVoice& voice(int v = 0) { return *static_cast<QZ_LfoVoice*>(slot(lfo, v).voiceData); }
    QZ_LfoGlobals& globals() { return *static_cast<QZ_LfoGlobals*>(lfo.getGlobalData()); }
    float* out() { return buffer(1); }
};
} // namespace

BOOST_AUTO_TEST_CASE(sync4At120Bpm_isTwoCyclesPerSecond)
{
    // The result is in cycles per 64-sample block. One cycle per quarter at 120 beats per minute
    // is 2 Hz, so about 0.0029 of a cycle each block.
    BOOST_TEST(QZ_Lfo::baseIncrement(4, 4, 44100.0, 120.0) == 2.0 * 64.0 / 44100.0, boost::test_tools::tolerance(1e-12));
    // Negative sync values are fixed frequencies, 0.1 Hz for -1 and 10 Hz for -3, and the tempo
    // does not enter the expected result.
    BOOST_TEST(QZ_Lfo::baseIncrement(-1, 4, 44100.0, 120.0) == 0.1 * 64.0 / 44100.0, boost::test_tools::tolerance(1e-12));
    BOOST_TEST(QZ_Lfo::baseIncrement(-3, 4, 44100.0, 60.0) == 10.0 * 64.0 / 44100.0, boost::test_tools::tolerance(1e-12));

    LfoRig rig(false, "LFOG: LFO");
    rig.run(rig.s);
    BOOST_TEST(rig.voice().phase == 2.0 * 64.0 / 44100.0, boost::test_tools::tolerance(1e-6));
}

BOOST_AUTO_TEST_CASE(increment_isCappedAtATenthOfACyclePerBlock)
{
    LfoRig rig(true, "VBR: Vibrator");
    rig.set(rig.lfo, kSync, -3); // 10 Hz
    // The rate is an exponent of 2, so 5 gives 320 Hz. That would be 0.464 of a cycle per block,
    // which the limit cuts to 0.1.
    rig.set(rig.lfo, kRate, 5.0f); // x 32
    rig.lfo.handleVoiceEvent(0, 1, 1.0f, 60.0f, &rig.state);
    rig.set(rig.lfo, kTrig, 1);
    rig.run(rig.s);
    BOOST_TEST(rig.voice().phase == 0.1, boost::test_tools::tolerance(1e-6));
}

BOOST_AUTO_TEST_CASE(rate1DoublesTheSpeed_rateMinus1HalvesIt)
{
    for (const float rate : {1.0f, -1.0f})
    {
        LfoRig rig(true, "VBR: Vibrator");
        rig.set(rig.lfo, kTrig, 1);
        rig.set(rig.lfo, kRate, rate);
        rig.lfo.handleVoiceEvent(0, 1, 1.0f, 60.0f, &rig.state);
        rig.run(rig.s);
        // About 0.0058 for rate 1 and 0.00145 for rate -1, against 0.0029 unchanged.
        const double expected = QZ_Lfo::baseIncrement(4, 4, 44100.0, 120.0) * (rate > 0 ? 2.0 : 0.5);
        BOOST_TEST(rig.voice().phase == expected, boost::test_tools::tolerance(1e-3));
    }
}

// The smoothing is linear and starts at rest, so equal wave values give equal outputs.
BOOST_AUTO_TEST_CASE(phase50_shiftsTheWaveByHalfACycle)
{
    LfoRig hiLo(false, "LFOG: LFO");
    LfoRig loHi(false, "LFOG: LFO");
    hiLo.set(hiLo.lfo, kWave, 4);
    loHi.set(loHi.lfo, kWave, 5);
    loHi.set(loHi.lfo, kPhse, 50.0f);
    // A cycle takes about 345 blocks here, so 400 cover both halves of the square and its jumps.
    for (int block = 0; block < 400; ++block)
    {
        hiLo.run(hiLo.s);
        loHi.run(loHi.s);
        // Exact equality is meant: both smoothings start at rest and receive the same wave values
        // in the same order.
        BOOST_TEST(hiLo.out()[15] == loHi.out()[15]);
    }
}

BOOST_AUTO_TEST_CASE(positivePolarity_mapsTheSineIntoZeroToOne)
{
    LfoRig rig(false, "LFOG: LFO");
    rig.set(rig.lfo, kPolar, 1);
    float lo = 10.0f;
    float hi = -10.0f;
    // 2000 blocks are about 5.8 cycles. The first two are left out, and the rest pass the sine's
    // top and bottom several times.
    for (int block = 0; block < 2000; ++block)
    {
        rig.run(rig.s);
        if (block > 700) // past the smoothing's start-up
        {
            lo = std::min(lo, rig.out()[15]);
            hi = std::max(hi, rig.out()[15]);
        }
    }
    // The bounds leave 0.02 beyond 0 and 1 for the smoothing, and up to 0.05 inside them because
    // only the last value of each block is looked at.
    BOOST_TEST(lo > -0.02f);
    BOOST_TEST(lo < 0.05f);
    BOOST_TEST(hi < 1.02f);
    BOOST_TEST(hi > 0.95f);
}

BOOST_AUTO_TEST_CASE(defaultsAndValueNames_dependOnTheShape)
{
    ModuleRig rig;
    QZ_Lfo vibrato(&rig.manager, "VBR: Vibrator", true, false);
    QZ_Lfo global(&rig.manager, "LFOG: LFO", false, false);
    // Also per voice, like vibrato, but with a number in its name. The checks below expect other
    // defaults from it, so the name takes part in choosing them.
    QZ_Lfo numbered(&rig.manager, "VBR: Vibrator1", true, false);
    BOOST_TEST(vibrato.getNumParameters() == 12);
    BOOST_TEST(global.getNumParameters() == 6);
    BOOST_TEST(vibrato.getParameterInfo(kSync)->defaultValue == 6.0f);
    BOOST_TEST(global.getParameterInfo(kSync)->defaultValue == 2.0f);
    BOOST_TEST(numbered.getParameterInfo(kSync)->defaultValue == 2.0f);
    BOOST_TEST(numbered.getParameterInfo(kDMD1)->defaultValue == 100.0f);
    BOOST_TEST(vibrato.getParameterInfo(kDMD1)->defaultValue == 0.0f);
    BOOST_TEST(vibrato.getParameterInfo(kWave)->publishOrder == kPublishOrder);

    const char(*names)[32] = nullptr;
    // The names begin with the port's lowest value, -3, so value v has the name at v + 3. The
    // quarter note, value 4, is names[7], and the vibrato's default 6 is names[9], a whole note.
    BOOST_TEST(vibrato.getValueStrings(kSync, &names) == 27);
    BOOST_TEST(std::string(names[9]) == "1/1");
    BOOST_TEST(std::string(names[7]) == "1/4");
    BOOST_TEST(vibrato.getValueStrings(kTrig, &names) == 4);
    BOOST_TEST(std::string(names[0]) == "sync");
    BOOST_TEST(std::string(names[3]) == "random");
    // The same port means something else on a global LFO: 0 is off and n restarts the wave every n
    // bars, up to 32.
    BOOST_TEST(global.getValueStrings(kTrig, &names) == 33);
    BOOST_TEST(std::string(names[0]) == "off");
    BOOST_TEST(std::string(names[1]) == "each bar");
    BOOST_TEST(std::string(names[2]) == "2 bars");
    BOOST_TEST(std::string(names[32]) == "32 bars");
    BOOST_TEST(global.getValueStrings(kWave, &names) == 8);
    BOOST_TEST(std::string(names[7]) == "rand glide");

    QZ_ModSourceInfo info{};
    vibrato.getModOutputInfo(0, &info);
    BOOST_TEST(std::string(info.name) == "Vibrator");
    // The per-voice output carries one flag bit more than the global one.
    BOOST_TEST(info.flags == (0xa0001 | 0x800000));
    global.getModOutputInfo(0, &info);
    BOOST_TEST(std::string(info.name) == "LFO");
    BOOST_TEST(info.flags == 0xa0001);
}

BOOST_AUTO_TEST_CASE(eachBar_restartsAtBarLinesAndAnnouncesTheCycle)
{
    LfoRig rig(false, "LFOG: LFO");
    rig.set(rig.lfo, kTrig, 1);
    for (int i = 0; i < 10; ++i)
        rig.run(rig.s);
    // Ten blocks are only 0.03 of a cycle, so nothing has wrapped and no message may have been
    // sent.
    BOOST_TEST(rig.listener.values.empty());
    rig.state.barInBlock = 1;
    rig.run(rig.s);
    // The restart sets the phase to 0 and the same block then advances it, which leaves exactly
    // one increment.
    BOOST_TEST(rig.voice().phase == QZ_Lfo::baseIncrement(4, 4, 44100.0, 120.0), boost::test_tools::tolerance(1e-9));
    BOOST_REQUIRE(rig.listener.values.size() == 1u);
    // A restart is announced like a completed cycle, and -1 stands for the global LFO.
    BOOST_TEST(rig.listener.values[0] == -1);
}

BOOST_AUTO_TEST_CASE(twoBars_restartsAtEverySecondBarLine)
{
    LfoRig rig(false, "LFOG: LFO");
    rig.set(rig.lfo, kTrig, 2);
    for (int i = 0; i < 10; ++i)
        rig.run(rig.s);
    // Stays set for both runs below, so each of these blocks counts as holding a bar line.
    rig.state.barInBlock = 1;
    rig.run(rig.s);
    // The first bar line only counts: eleven increments have added up to 0.032. The second one
    // restarts the wave and leaves about 0.003.
    BOOST_TEST(rig.voice().phase > 0.01);
    rig.run(rig.s);
    BOOST_TEST(rig.voice().phase < 0.01);
}

BOOST_AUTO_TEST_CASE(wrapOfAPerVoiceLfo_announcesItsVoice)
{
    LfoRig rig(true, "VBR: Vibrator", 4);
    rig.set(rig.lfo, kTrig, 1);
    rig.set(rig.lfo, kSync, -3); // 10 Hz: a cycle in about 69 blocks
    rig.lfo.handleVoiceEvent(3, 1, 1.0f, 60.0f, &rig.state);
    auto s3 = rig.slot(rig.lfo, 3);
    // At 0.0145 of a cycle per block the phase wraps near block 69 and again only near 138, so 80
    // blocks give one message.
    for (int i = 0; i < 80; ++i)
        rig.run(s3);
    BOOST_REQUIRE(rig.listener.values.size() == 1u);
    BOOST_TEST(rig.listener.values[0] == 3);
}

BOOST_AUTO_TEST_CASE(delay0_reachesFullDepthInTheFirstBlock)
{
    LfoRig rig(true, "VBR: Vibrator");
    rig.set(rig.lfo, kTrig, 1);
    rig.lfo.handleVoiceEvent(0, 1, 1.0f, 60.0f, &rig.state);
    BOOST_TEST(rig.voice().fade == 0.0f);
    rig.run(rig.s);
    // The fade starts at 0 with the note, and without a delay the first block takes it straight to
    // 1.
    BOOST_TEST(rig.voice().fade == 1.0f);
}

BOOST_AUTO_TEST_CASE(delay100_fadesInOverAboutSixteenSeconds)
{
    LfoRig rig(true, "VBR: Vibrator");
    rig.set(rig.lfo, kTrig, 1);
    rig.set(rig.lfo, kDly, 100.0f);
    rig.lfo.handleVoiceEvent(0, 1, 1.0f, 60.0f, &rig.state);
    // Half of the expected 16 seconds, 5512 whole blocks. The fade is linear in time, so it should
    // stand at 0.5.
    const int blocksIn8s = static_cast<int>(8.0 * 44100.0 / 64.0);
    for (int i = 0; i < blocksIn8s; ++i)
        rig.run(rig.s);
    BOOST_TEST(rig.voice().fade == 0.5f, boost::test_tools::tolerance(0.01f));
}

// Support reads how long the first completed fade of the process took; later fades stay quiet.
BOOST_AUTO_TEST_CASE(theFirstCompletedFade_tracesHowLongItTook)
{
    // The report is made once per process, so an earlier test may have used it up. Without this
    // call the result would depend on the order of the tests.
    QZ_Lfo::forgetFadeReport();
    TraceCapture trace;
    LfoRig rig(true, "VBR: Vibrator", 2);
    rig.set(rig.lfo, kTrig, 1);
    rig.set(rig.lfo, kDly, 40.0f);
    rig.lfo.handleVoiceEvent(0, 1, 1.0f, 60.0f, &rig.state);
    int blocks = 0;
    // The block limit ends the loop if the fade never completes, and the check after it then
    // fails. Within the loop the report must not come early.
    while (rig.voice().fade < 1.0f && blocks < 100000)
    {
        BOOST_TEST_REQUIRE(trace.all().find("Delay took") == std::string::npos);
        rig.run(rig.s);
        ++blocks;
    }
    BOOST_TEST_REQUIRE(rig.voice().fade == 1.0f);
    const std::string text = trace.all();
    const std::size_t at = text.find("Delay took ");
    BOOST_TEST_REQUIRE(at != std::string::npos);
    // Skips the 11 characters of "Delay took " to reach the number.
    const double seconds = std::atof(text.c_str() + at + 11);
    BOOST_TEST(seconds == blocks * 64.0 / 44100.0, boost::test_tools::tolerance(0.01));
    // A second voice completing its fade says nothing.
    QZ_ProcessSlot second = rig.slot(rig.lfo, 1);
    rig.lfo.handleVoiceEvent(1, 1, 1.0f, 60.0f, &rig.state);
    // Runs one block more than the first voice needed, so the second fade is certain to be
    // complete.
    for (int i = 0; i <= blocks; ++i)
        rig.run(second);
    BOOST_TEST(rig.voice(1).fade == 1.0f);
    // Searching from at + 1 passes over the first report, and only another one would be found.
    BOOST_TEST(trace.all().find("Delay took", at + 1) == std::string::npos);
}

BOOST_AUTO_TEST_CASE(syncTrigger_takesThePhaseOfTheSongPosition)
{
    LfoRig rig(true, "VBR: Vibrator");
    rig.set(rig.lfo, kTrig, 0);
    rig.set(rig.lfo, kSync, 5); // half a cycle per quarter
    // The position counts quarters. At half a cycle each, 3.5 quarters make 1.75 cycles, and the
    // fraction 0.75 is the phase the note starts with.
    rig.state.songPosition = 3.5; // 1.75 cycles
    rig.lfo.handleVoiceEvent(0, 1, 1.0f, 60.0f, &rig.state);
    rig.run(rig.s);
    const double increment = QZ_Lfo::baseIncrement(5, 4, 44100.0, 120.0);
    BOOST_TEST(rig.voice().phase == 0.75 + increment, boost::test_tools::tolerance(1e-6));
}

BOOST_DATA_TEST_CASE(syncTrigger_farOutSongPosition_keepsAFinitePhase,
                     boost::unit_test::data::make({1e308, -1e308, HUGE_VAL, -HUGE_VAL}), position)
{
    // 1/64 notes: the cycle count since position 0 overflows.
    LfoRig rig(true, "VBR: Vibrator");
    rig.set(rig.lfo, kTrig, 0);
    rig.set(rig.lfo, kSync, 0);
    // Sync 0 runs 16 cycles per quarter, so 1e308 quarters exceed the range of a double. The
    // fraction of an infinite count is not a number, and it must not become the phase.
    rig.state.songPosition = position;
    // Several notes, since a bad phase or smoothing value left by one could carry on into the
    // next.
    for (int note = 0; note < 3; ++note)
    {
        rig.lfo.handleVoiceEvent(0, 1, 1.0f, 60.0f, &rig.state);
        for (int i = 0; i < 20; ++i)
            rig.run(rig.s);
        BOOST_TEST(rig.voice().phase >= 0.0);
        BOOST_TEST(rig.voice().phase < 1.0);
        BOOST_TEST(std::isfinite(rig.out()[15]));
        BOOST_TEST(std::isfinite(rig.globals().meter));
    }
}

struct WildRate
{
    const char* name;
    double tempo;
    float modulation; // the rate's modulation source, depth 1
};
std::ostream& operator<<(std::ostream& os, const WildRate& w)
{
    return os << w.name;
}
// The rows combine overflow, zero and NaN on purpose. An infinite speed times a factor of 0 is not
// a number, and an upper limit written as a plain comparison lets that through.
const WildRate kWildRates[] = {
    {"overflowing tempo, rate modulated to nothing", 1e308, -1e30f},
    {"overflowing tempo, rate modulated to infinity", 1e308, 1e30f},
    {"no-number modulation", 120.0, std::numeric_limits<float>::quiet_NaN()},
    {"no-number modulation at an overflowing tempo", 1e308, std::numeric_limits<float>::quiet_NaN()},
    {"negative tempo", -1e300, 0.0f},
};

// Rates no setting gives but a host's tempo and the modulation sources can: the increment
// stays within its tenth of a cycle and the wave, its output and the meter stay numbers.
BOOST_DATA_TEST_CASE(wildRates_keepTheIncrementWithinItsBounds, boost::unit_test::data::make(kWildRates), wild)
{
    for (const bool perVoice : {true, false})
    {
        LfoRig rig(perVoice, perVoice ? "VBR: Vibrator" : "LFOG: LFO");
        rig.set(rig.lfo, kSync, 0);
        rig.set(rig.lfo, kTrig, perVoice ? 1 : 0);
        // The modulation source is written straight into the global record, because the global LFO
        // has no ports for it. Source 5 reads buffer 5, well clear of output buffer 1.
        rig.globals().fms1 = 5;
        rig.globals().fmd1 = 1.0f;
        std::fill_n(rig.buffer(5), 16, wild.modulation);
        rig.state.tempo = wild.tempo;
        rig.s = rig.slot(rig.lfo);
        if (perVoice)
            rig.lfo.handleVoiceEvent(0, 1, 1.0f, 60.0f, &rig.state);
        for (int i = 0; i < 20; ++i)
            rig.run(rig.s);
        // A NaN fails this comparison and the next, so the pair checks for a real number as well
        // as for the range.
        BOOST_TEST(rig.voice().increment.increment >= 0.0);
        BOOST_TEST(rig.voice().increment.increment <= 0.1);
        BOOST_TEST(rig.voice().phase >= 0.0);
        BOOST_TEST(rig.voice().phase < 1.0);
        BOOST_TEST(std::isfinite(rig.out()[15]));
        BOOST_TEST(std::isfinite(rig.globals().meter));
    }
}

BOOST_AUTO_TEST_CASE(prepare_startsTheSmoothingAtRestWhateverTheLastRateLeft)
{
    // At rates of a few hundred hertz the 40 Hz smoothing coefficient nears 2 and the
    // smoothing runs away; a reset at a real rate must not carry that on.
    LfoRig rig(false, "LFOG: LFO");
    // The coefficient that belongs to a sample rate of 127 Hz, about 1.84, put in by hand while
    // the rig still runs at 44100 Hz.
    rig.globals().smoothing = static_cast<float>(2.0 * std::sin(2.0 * 3.14159265358979 * 40.0 / 127.0));
    for (int i = 0; i < 2000; ++i)
        rig.run(rig.s);
    // Makes sure that the smoothing really has run away. Otherwise the checks after prepare()
    // would prove nothing.
    BOOST_TEST_REQUIRE(!std::isfinite(rig.voice().smoothed));
    rig.lfo.prepare();
    BOOST_TEST(rig.voice().smoothed == 0.0f);
    BOOST_TEST(rig.voice().velocity == 0.0f);
    for (int i = 0; i < 100; ++i)
        rig.run(rig.s);
    BOOST_TEST(std::isfinite(rig.out()[15]));
    BOOST_TEST(std::isfinite(rig.globals().meter));
}

// Each voice runs its own LFO, in any order and with MultiCore on any core: the meter shows the
// reference voice, not whichever voice ran last.
BOOST_AUTO_TEST_CASE(perVoiceLfo_showsTheReferenceVoiceOnTheMeter)
{
    LfoRig rig(true, "VBR: Vibrator", 2);
    rig.set(rig.lfo, kTrig, 1);
    QZ_ProcessSlot voices[2] = {rig.slot(rig.lfo, 0), rig.slot(rig.lfo, 1)};
    rig.lfo.handleVoiceEvent(0, 1, 1.0f, 60.0f, &rig.state);
    // Gives voice 0 a lead of 40 blocks, about 0.12 of a cycle, so the two voices produce
    // different values.
    for (int i = 0; i < 40; ++i)
        rig.run(voices[0]);
    rig.lfo.handleVoiceEvent(1, 1, 1.0f, 60.0f, &rig.state);
    for (int reference : {0, 1})
    {
        rig.state.currentVoice = reference;
        float last[2] = {};
        for (int v : {reference, 1 - reference}) // the reference voice first, the other last
        {
            rig.run(voices[v]);
            // Both voices write the same output buffer, so the value is read before the other
            // voice runs over it.
            last[v] = rig.out()[15];
        }
        // With equal values the meter check could not tell which voice it shows.
        BOOST_TEST_REQUIRE(last[0] != last[1]);
        BOOST_TEST(rig.globals().meter == last[reference]);
    }
}

// Nobody listens: the phase runs on as before, the output and the meter rest on the wave's value.
BOOST_AUTO_TEST_CASE(unheardGlobalLfo_keepsItsPhase_andRestsOnTheWave)
{
    LfoRig heard(false, "LFOG: LFO");
    LfoRig unheard(false, "LFOG: LFO");
    unheard.hear(false);
    for (LfoRig* rig : {&heard, &unheard})
    {
        rig->set(rig->lfo, kWave, 1); // triangle
        for (int i = 0; i < 300; ++i)
            rig->run(rig->s);
    }
    BOOST_TEST(unheard.voice().phase == heard.voice().phase);
    const double phi = unheard.voice().phase;
    // The triangle written out: -1 at phase 0, 1 at 0.5 and back to -1. After 300 blocks the phase
    // is about 0.871, which gives about -0.483.
    const float wave = static_cast<float>(1.0 - 4.0 * std::fabs(phi - 0.5));
    BOOST_TEST(unheard.out()[15] == wave, boost::test_tools::tolerance(1e-6f));
    BOOST_TEST(unheard.globals().meter == wave, boost::test_tools::tolerance(1e-6f));
    // An unheard LFO must leave no smoothing speed behind, or the output would jump away once
    // somebody listens.
    BOOST_TEST(unheard.voice().velocity == 0.0f);
    // The smoothed output lags the wave.
    BOOST_TEST(std::fabs(heard.out()[15] - wave) > 1e-4f);
    // A listener appears: the smoothing takes over from where the wave stands.
    unheard.hear(true);
    unheard.run(unheard.s);
    BOOST_TEST(std::isfinite(unheard.out()[15]));
    // A smoothing that started again from 0 would be nearly half the range away from the wave
    // here.
    BOOST_TEST(std::fabs(unheard.out()[15] - unheard.voice().target) < 0.05f);
}

BOOST_AUTO_TEST_CASE(gateTrigger_restartsPhaseAndSmoothing)
{
    LfoRig rig(true, "VBR: Vibrator");
    rig.set(rig.lfo, kTrig, 1);
    rig.lfo.handleVoiceEvent(0, 1, 1.0f, 60.0f, &rig.state);
    for (int i = 0; i < 100; ++i)
        rig.run(rig.s);
    // Event type 3 restarts the voice within the call itself, as the checks follow without another
    // run.
    rig.lfo.handleVoiceEvent(0, 3, 1.0f, 60.0f, &rig.state);
    BOOST_TEST(rig.voice().phase == 0.0);
    BOOST_TEST(rig.voice().smoothed == 0.0f);
    BOOST_TEST(rig.voice().elapsedUnits == 0);
    rig.lfo.handleVoiceEvent(0, 0, 0.0f, 60.0f, &rig.state); // release: no effect
    BOOST_TEST(rig.voice().phase == 0.0);
}

BOOST_AUTO_TEST_CASE(singleMode_runsTheSharedRecordOncePerBlock)
{
    LfoRig rig(true, "VBR: Vibrator", 3);
    rig.set(rig.lfo, kTrig, 2);
    BOOST_TEST(rig.lfo.needsReferenceVoiceRun());
    auto s1 = rig.slot(rig.lfo, 1);
    auto s2 = rig.slot(rig.lfo, 2);
    for (int block = 1; block <= 5; ++block)
    {
        // The unit counter moves on by 4 per block and is the same for both voices. It is how the
        // second voice can tell that the shared record has already run.
        rig.state.unitCounter = static_cast<std::uint64_t>(block) * 4;
        rig.run(s1);
        rig.run(s2);
    }
    // Five increments and not ten, although two voices ran in each block. The shared record is
    // that of voice 0, and voice 1's own record stays unused.
    BOOST_TEST(rig.voice(0).phase == 5 * QZ_Lfo::baseIncrement(4, 4, 44100.0, 120.0), boost::test_tools::tolerance(1e-9));
    BOOST_TEST(rig.voice(1).phase == 0.0);
    // A restart request resets the shared record at the next note.
    rig.lfo.receiveMessage(nullptr, 70, 0, nullptr);
    rig.lfo.handleVoiceEvent(2, 1, 1.0f, 60.0f, &rig.state);
    BOOST_TEST(rig.voice(0).phase == 0.0);
    BOOST_TEST(rig.globals().restartRequest == 0);
}

BOOST_AUTO_TEST_CASE(depthModulation_scalesTheVibrato)
{
    LfoRig full(true, "VBR: Vibrator");
    LfoRig half(true, "VBR: Vibrator");
    for (LfoRig* rig : {&full, &half})
    {
        rig->set(rig->lfo, kTrig, 1);
        rig->set(rig->lfo, kWave, 4); // square: constant 1 in the first half
        rig->lfo.handleVoiceEvent(0, 1, 1.0f, 60.0f, &rig->state);
    }
    // Depth 100 with source 5 scales the vibrato by the value in buffer 5, which is 0.5
    // throughout.
    half.set(half.lfo, kDMD1, 100.0f);
    half.set(half.lfo, kDMS1, 5);
    for (int i = 0; i < 16; ++i)
        half.buffer(5)[i] = 0.5f;
    // 100 blocks are 0.29 of a cycle, so the square stays at 1 and the outputs differ only by the
    // depth.
    for (int i = 0; i < 100; ++i)
    {
        full.run(full.s);
        half.run(half.s);
    }
    BOOST_TEST(half.out()[15] == 0.5f * full.out()[15], boost::test_tools::tolerance(1e-5f));
}

BOOST_AUTO_TEST_CASE(prepareWithoutARate_usesTheDefaultRate)
{
    LfoRig rig(false, "LFOG: LFO");
    // A rate of 0 would make 40 / rate infinite and its sine not a number. The expected
    // coefficient is that of 44100 Hz, about 0.0114.
    rig.setSampleRate(0.0f);
    rig.manager.getProcessState(); // no layout: the module reads its manager's state, absent here
    rig.lfo.prepare();
    BOOST_TEST(std::isfinite(rig.globals().smoothing));
    BOOST_TEST(rig.globals().smoothing == 2.0 * std::sin(2.0 * 3.14159265358979 * 40.0 / 44100.0),
               boost::test_tools::tolerance(1e-6));
    rig.run(rig.s);
    BOOST_TEST(std::isfinite(rig.out()[15]));
}

BOOST_AUTO_TEST_CASE(tickMode_writesTheWaveUnsmoothed_andAnnouncesHalfCycles)
{
    ModuleRig rig;
    QZ_ObjectHost host(8); // outlives the objects registered with it
    QZ_Lfo lfo(&rig.manager, "LFOG: LFO", false, false);
    // Set before the slot is taken, because the slot receives the process function that fits the
    // mode.
    lfo.setTickMode(1);
    rig.attach(lfo);
    Listener listener;
    lfo.setHost(&host);
    listener.setHost(&host);
    rig.set(lfo, kSync, -3); // 10 Hz
    rig.set(lfo, kWave, 1);  // triangle
    lfo.prepare();
    auto s = rig.slot(lfo);
    BOOST_TEST((s.process == &QZ_Lfo::processTicks));
    // Tick mode moves the phase 16 times per block, each time by a sixteenth of the block's
    // increment, about 0.0009 of a cycle.
    const double step = QZ_Lfo::baseIncrement(-3, 4, 44100.0, 120.0) / 16.0;
    rig.run(s);
    for (int i = 0; i < 16; ++i)
    {
        // The phase advances before the value is written, so value 0 already stands one step into
        // the wave.
        const double phi = step * (i + 1);
        BOOST_TEST(rig.buffer(1)[i] == static_cast<float>(1.0 - 4.0 * std::fabs(phi - 0.5)),
                   boost::test_tools::tolerance(1e-5f));
    }
    for (int block = 1; block < 40; ++block) // past half a cycle (about 34 blocks)
        rig.run(s);
    BOOST_TEST(listener.halves.size() == 1u);
    // 40 blocks are 0.58 of a cycle: past the half but short of the wrap, so no full cycle may be
    // announced.
    BOOST_TEST(listener.values.empty());
}

BOOST_AUTO_TEST_CASE(threeOutputs_giveTriangleSquareAndRandomShapedBySymmetry)
{
    ModuleRig rig;
    QZ_Lfo lfo(&rig.manager, "LFO2: Shapes", false, true);
    BOOST_TEST(lfo.getNumParameters() == 6);
    BOOST_TEST(lfo.getModBufferCount() == 3);
    rig.attach(lfo);
    rig.set(lfo, kSync, -3);
    // On the three-output LFO this port holds the symmetry and not a wave number, which is why it
    // has no value names and defaults to 50. 25 puts the turning point at a quarter of the cycle.
    rig.set(lfo, kWave, 25.0f); // Sym
    lfo.prepare();
    auto s = rig.slot(lfo);
    BOOST_TEST((s.process == &QZ_Lfo::processThreeOutputs));
    rig.run(s);
    const double phi = QZ_Lfo::baseIncrement(-3, 4, 44100.0, 120.0); // after 16 ticks
    // The rise from -1 to 1 is squeezed into the first quarter. At phase 0.0145 it has reached
    // about -0.884, while the square is still at -1.
    BOOST_TEST(rig.buffer(1)[15] == static_cast<float>(2.0 * phi / 0.25 - 1.0), boost::test_tools::tolerance(1e-5f));
    BOOST_TEST(rig.buffer(2)[15] == -1.0f);
    for (int block = 0; block < 20; ++block) // past the symmetry point
        rig.run(s);
    // After 21 blocks the phase is 0.305, past the turning point at 0.25, and the square has
    // switched over.
    BOOST_TEST(rig.buffer(2)[15] == 1.0f);
    BOOST_TEST(rig.buffer(3)[15] >= -1.0f);
    BOOST_TEST(rig.buffer(3)[15] <= 1.0f);
    QZ_ModSourceInfo info{};
    lfo.getModOutputInfo(1, &info);
    BOOST_TEST(std::string(info.name) == "Shapes Sqr");
    const char(*names)[32] = nullptr;
    BOOST_TEST(lfo.getValueStrings(kWave, &names) == 0);
    BOOST_TEST(lfo.getParameterInfo(kWave)->defaultValue == 50.0f);
}

namespace
{
// One way to alter the increment, the phase offset or the depth between blocks. It is applied
// alike to the rig that keeps its values and to the one forced to recompute them.
struct IncrementChange
{
    const char* name;
    std::function<void(LfoRig&)> apply;
    // Units per run after the change. Only the shorter blocks differ, where the call length is
    // itself the change.
    int units = 4;
};
const IncrementChange kIncrementChanges[] = {
    {"rate", [](LfoRig& r) { r.globals().rate = 1.5f; }},
    {"sync", [](LfoRig& r) { r.set(r.lfo, kSync, -2); }},
    {"tempo", [](LfoRig& r) { r.state.tempo = 97.0; }},
    {"rateModulationDepth", [](LfoRig& r) { r.globals().fmd1 = -2.0f; }},
    {"rateModulationValue", [](LfoRig& r) { std::fill_n(r.buffer(5), 16, -0.5f); }},
    {"shorterBlocks", [](LfoRig&) {}, 1},
    {"sampleRate", [](LfoRig& r) {
         r.setSampleRate(96000.0f);
         r.lfo.prepare();
     }},
    // The phase offset and the depth are kept divided by 100 as well.
    {"phase", [](LfoRig& r) { r.set(r.lfo, kPhse, 30.0f); }},
    {"negativeZeroPhase", [](LfoRig& r) { r.globals().phaseOffset = -0.0f; }},
    {"depth", [](LfoRig& r) {
         r.globals().dms1 = 5;
         r.globals().dmd1 = 40.0f;
     }},
};
} // namespace

// The phase increment a block keeps from the last, and the phase offset and depth it keeps
// divided, must be those it would compute afresh: a record whose kept values are spoiled
// before every block runs the same phases and writes the same values, per voice and global,
// smoothed and in ticks. Rate, depth and their modulation are set in the record, as the
// global LFO has no ports for them.
BOOST_AUTO_TEST_CASE(keptIncrement_followsEveryInputOfTheRate)
{
    for (const bool ticks : {false, true})
        for (const bool perVoice : {true, false})
            for (const IncrementChange& change : kIncrementChanges)
            {
                BOOST_TEST_CONTEXT(change.name << (perVoice ? " per voice" : " global") << (ticks ? " ticks" : ""))
                {
                    auto make = [&] {
                        // On the heap because a rig should not be moved: its LFO was built with
                        // the address of the rig's own manager.
                        auto rig = std::make_unique<LfoRig>(perVoice, perVoice ? "VBR: Vibrator" : "LFOG: LFO");
                        rig->lfo.setTickMode(ticks ? 1 : 0);
                        rig->set(rig->lfo, kTrig, perVoice ? 1 : 0);
                        rig->set(rig->lfo, kWave, 1);
                        rig->globals().fms1 = 5;
                        rig->globals().fmd1 = 1.0f;
                        std::fill_n(rig->buffer(5), 16, 0.25f);
                        // Taken again after the tick mode was set, since the constructor's slot
                        // may hold the other process function.
                        rig->s = rig->slot(rig->lfo);
                        if (perVoice)
                            rig->lfo.handleVoiceEvent(0, 1, 1.0f, 60.0f, &rig->state);
                        return rig;
                    };
                    auto kept = make();
                    auto fresh = make();
                    std::vector<float> keptOut;
                    std::vector<float> freshOut;
                    auto block = [&](LfoRig& r, std::vector<float>& out, int units, bool spoil) {
                        if (spoil)
                        {
                            // No run here has 0 units, so the kept increment cannot match the call
                            // and is worked out anew. The inverted bits do the same for the
                            // offset, as they differ from the real ones in every position.
                            r.voice().increment.units = 0;
                            r.voice().scaled.phaseBits = ~std::bit_cast<std::uint32_t>(r.globals().phaseOffset);
                        }
                        r.run(r.s, 0, units);
                        out.insert(out.end(), r.out(), r.out() + 4 * units);
                        // The phase is recorded along with the values, so a drift shows even where
                        // the wave is momentarily equal. Tick mode keeps its phase in a field of
                        // its own.
                        out.push_back(static_cast<float>(ticks ? r.voice().tickPhase : r.voice().phase));
                    };
                    // These blocks fill the kept values before the change. Without them there
                    // would be nothing stale to reuse.
                    for (int b = 0; b < 3; ++b)
                    {
                        block(*kept, keptOut, 4, false);
                        block(*fresh, freshOut, 4, true);
                    }
                    change.apply(*kept);
                    change.apply(*fresh);
                    for (int b = 0; b < 5; ++b)
                    {
                        block(*kept, keptOut, change.units, false);
                        block(*fresh, freshOut, change.units, true);
                    }
                    // Compared exactly, without a tolerance: keeping a value may save work but
                    // must not alter a single result.
                    BOOST_TEST(keptOut == freshOut);
                }
            }
}

namespace
{
struct SmoothingCase
{
    bool perVoice;
    int wave;
    int sync;
    // 1, 2 or 4, so that whole calls fill the four units of a block.
    int units; // per call
};
std::ostream& operator<<(std::ostream& os, const SmoothingCase& c)
{
    return os << (c.perVoice ? "per voice" : "global") << ", wave " << c.wave << ", sync " << c.sync << ", "
              << c.units << " units";
}
const SmoothingCase kSmoothingCases[] = {
    {true, 0, 4, 4}, {true, 4, 8, 2}, {false, 1, 2, 4}, {false, 6, 12, 1}, {true, 3, 20, 4}};

// Plain smoothing for the rig's calls, whatever they throw.
struct PlainSmoothing
{
    // The switch is static and acts on every LFO, not on one rig, so it is held only around the
    // plain rig's call. The destructor turns it off rather than restoring the earlier setting, so
    // these guards must not be nested.
    PlainSmoothing() { QZ_Lfo::usePlainLoops(true); }
    ~PlainSmoothing() { QZ_Lfo::usePlainLoops(false); }
};
} // namespace

// The shortened smoothing follows the plain one within rounding (outputs and velocity up to
// about 1, so absolute bounds), call after call, for fast and
// slow rates, smooth and stepped waves, per voice and global, with a restart on the way.
BOOST_DATA_TEST_CASE(shortenedSmoothing_followsThePlainLoop, boost::unit_test::data::make(kSmoothingCases), c)
{
    const char* name = c.perVoice ? "VBR: Vibrator" : "LFO1: Lfo";
    LfoRig shortened(c.perVoice, name);
    LfoRig plain(c.perVoice, name);
    for (LfoRig* rig : {&shortened, &plain})
    {
        rig->set(rig->lfo, kWave, c.wave);
        rig->set(rig->lfo, kSync, c.sync);
        rig->lfo.handleVoiceEvent(0, 1, 1.0f, 60.0f, &rig->state);
    }
    double peak = 0.0;
    for (int block = 0; block < 400; ++block)
    {
        if (block == 250)
            for (LfoRig* rig : {&shortened, &plain})
                rig->lfo.handleVoiceEvent(0, 3, 1.0f, 60.0f, &rig->state);
        // With 2 units this makes two calls, starting at units 0 and 2. Smoothing state has to
        // carry across such calls as it does across blocks.
        for (int start = 0; start < 4; start += c.units)
        {
            // Runs before the guard exists. The guard ends with each pass of this loop, so the
            // next shortened call is not affected by it.
            shortened.run(shortened.s, start, c.units);
            PlainSmoothing plainLoop;
            plain.run(plain.s, start, c.units);
        }
        for (int i = 0; i < 16; ++i)
        {
            // Remembers the largest output, because two outputs resting at 0 would agree without
            // showing anything.
            peak = std::max(peak, double(std::fabs(plain.out()[i])));
            BOOST_TEST_REQUIRE(std::fabs(shortened.out()[i] - plain.out()[i]) <= 1e-5f,
                               "block " << block << " value " << i << ": " << shortened.out()[i] << " against "
                                        << plain.out()[i]);
        }
        // The smoothing's speed is compared too, as a difference there would reach the outputs
        // only in later blocks.
        BOOST_TEST_REQUIRE(std::fabs(shortened.voice().velocity - plain.voice().velocity) <= 1e-5f);
    }
    BOOST_TEST(peak > 0.1, "the outputs move");
}

BOOST_AUTO_TEST_SUITE_END()
