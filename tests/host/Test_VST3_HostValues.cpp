// Values a host or a user's typing hands the adapter that are no numbers or lie outside a
// parameter's range: refused or clamped before anything becomes an integer.
#include "QZ_AudioMan.h"
#include "QZ_ParameterInterface.h"
#include "QZ_Types.h"
#include "QZ_VST3_utils.h"
#include "TestSupport.h"
#include "Vst3TestProcessor.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cmath>
#include <limits>
#include <string>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
// NaN compares unequal even to itself, so a check for it has to use std::isfinite or look for a
// refusal. An equality test would never match.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Gives the comparisons a std::string, which compares by content. Two String128 arrays would decay
// to pointers and compare by address.
std::string text(const String128 s)
{
    return narrow(s);
}

struct IdCase
{
    const char* name;
    // Because 0 is the marker, a row cannot name the parameter whose real id is 0.
    ParamID id; // 0 stands for the first ranged published parameter
};
// The last id works out at 200141, which is 130 above the 200000 + 11 that later tests send.
const IdCase kIds[] = {{"parameter", 0}, {"program", 400001}, {"breath", 200002}, {"expression", 200000 + 130 + 11}};
// BOOST_DATA_TEST_CASE prints the sample it runs, so the type needs a stream operator in order to
// compile.
std::ostream& operator<<(std::ostream& out, const IdCase& c)
{
    return out << c.name;
}

// Needs a live fixture, since the marker is looked up in that fixture's own engine. The lookup's
// int result is cast unchecked, so the engine must publish a ranged parameter.
ParamID resolve(Vst3Fixture& f, const IdCase& c)
{
    return c.id ? c.id : ParamID(firstRangedPublished(*f.processor->getAudioMan()));
}
} // namespace

BOOST_AUTO_TEST_SUITE(vst3_host_values)

BOOST_DATA_TEST_CASE(nan_isRefusedByEveryCallThatAnswers, boost::unit_test::data::make(kIds), c)
{
    Vst3Fixture f;
    const ParamID id = resolve(f, c);
    // Read first so that the refusal can be shown to leave the old value in place, whatever
    // default each id starts with.
    const double before = f.processor->getParamNormalized(id);
    BOOST_TEST(f.processor->setParamNormalized(id, kNaN) == kInvalidArgument);
    BOOST_TEST(f.processor->getParamNormalized(id) == before);
    String128 out{};
    BOOST_TEST(f.processor->getParamStringByValue(id, kNaN, out) == kInvalidArgument);
    // These two conversions return a plain double and have no result code to refuse with, so NaN
    // is answered with 0.0.
    BOOST_TEST(f.processor->normalizedParamToPlain(id, kNaN) == 0.0);
    BOOST_TEST(f.processor->plainParamToNormalized(id, kNaN) == 0.0);
    // Asked again while active, because a value set then is held for the next block. NaN has to be
    // refused at the call, before it can be held.
    f.processor->setActive(1);
    BOOST_TEST(f.processor->setParamNormalized(id, kNaN) == kInvalidArgument);
}

BOOST_DATA_TEST_CASE(valuesOutsideZeroToOne_areClamped, boost::unit_test::data::make(kIds), c)
{
    Vst3Fixture f;
    const ParamID id = resolve(f, c);
    // Infinity has a direction and is clamped like any large number, while NaN has none and is
    // refused. So 5.0 and +inf both read back as 1.0, and -3.0 and -inf as 0.0.
    for (const auto& [sent, expected] : {std::pair{5.0, 1.0}, std::pair{kInf, 1.0}, std::pair{-3.0, 0.0}, std::pair{-kInf, 0.0}})
    {
        BOOST_TEST(f.processor->setParamNormalized(id, sent) == kResultOk);
        BOOST_TEST(f.processor->getParamNormalized(id) == expected, c.name << " " << sent);
        String128 out{};
        BOOST_TEST(f.processor->getParamStringByValue(id, sent, out) == kResultOk);
        String128 same{};
        // The text of the clamped value serves as the reference, so the check holds for every id
        // without knowing how each one formats its values.
        f.processor->getParamStringByValue(id, expected, same);
        BOOST_TEST(text(out) == text(same));
    }
}

BOOST_AUTO_TEST_CASE(process_skipsNanPointsAndClampsTheRest)
{
    RangedParameterFixture f;
    QZ_AudioMan& man = f.man;
    const int p = f.p;
    const QZ_ParameterInfo& r = f.r;
    f.input.add(ParamID(p), 0, kNaN);
    f.input.add(400001, 0, kNaN);
    f.input.add(200000 + 11, 0, kNaN);
    BOOST_TEST(f.block() == kResultOk);
    // The fixture's parameter starts at its minimum, so still finding the minimum means the NaN
    // point was dropped. The block as a whole still succeeds.
    BOOST_TEST(man.getParameterValue(p, true) == r.minValue);
    BOOST_TEST(f.processor->man->controllers.empty());

    f.input.add(ParamID(p), 0, 7.0);
    f.input.add(400001, 0, 1e300);
    f.input.add(200000 + 11, 0, -1e300);
    BOOST_TEST(f.block() == kResultOk);
    BOOST_TEST(man.getParameterValue(p, true) == r.maxValue);
    // 1e300 clamps to 1.0, and 1.0 * 127 gives program 127. Converting the raw value to an integer
    // first would be undefined behaviour.
    BOOST_TEST(f.processor->getCurrentProgram() == 127);
    // Stops the test here if nothing was recorded, since back() on an empty container is
    // undefined.
    BOOST_REQUIRE(!f.processor->man->controllers.empty());
    BOOST_TEST(f.processor->man->controllers.back().value2 == 0.0f);
}

BOOST_AUTO_TEST_CASE(typedText_landsInTheParametersRange)
{
    Vst3Fixture f;
    QZ_AudioMan& man = *f.processor->getAudioMan();
    const int p = firstRangedPublished(man);
    BOOST_REQUIRE(p >= 0);
    struct Typed
    {
        ParamID id;
        std::u16string text;
        tresult result;
        double value;
    };
    // Out-of-range text is accepted and lands on the nearer end: program "1000" gives 1.0 and "-5"
    // gives 0.0. "1e999" exceeds what a double can hold and still gives 1.0. Only "nan" is
    // refused.
    const Typed cases[] = {{400001, u"1000", kResultOk, 1.0},          {400001, u"-5", kResultOk, 0.0},
                           {200000 + 11, u"99999999999", kResultOk, 1.0}, {ParamID(p), u"1e30", kResultOk, 1.0},
                           {ParamID(p), u"-1e300", kResultOk, 0.0},       {ParamID(p), u"1e999", kResultOk, 1.0},
                           {ParamID(p), u"nan", kInvalidArgument, -1.0}};
    // Copied rather than bound by reference because getParamValueByString takes a non-const
    // character pointer, which data() gives only on a non-const string.
    for (Typed c : cases)
    {
        // -1.0 lies outside the normalized range, so finding it afterwards in the "nan" case shows
        // that a refused call leaves the output alone.
        ParamValue value = -1.0;
        BOOST_TEST(f.processor->getParamValueByString(c.id, c.text.data(), value) == c.result);
        BOOST_TEST(value == c.value);
    }
    BOOST_TEST(f.processor->plainParamToNormalized(ParamID(p), 1e300) == 1.0);
    BOOST_TEST(f.processor->plainParamToNormalized(400001, 1000.0) == 1.0);
}

BOOST_AUTO_TEST_CASE(notes_withNoNumbersAreSkippedAndVelocityIsClamped)
{
    Vst3Fixture f;
    auto& events = f.processor->man->events;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each of these four events carries NaN in just one argument, so an empty event list means
    // each was dropped for that argument alone.
    f.events.noteOn(0, 60, nan);
    f.events.noteOn(0, 60, 0.5f, 0, nan);
    f.events.noteOff(0, 60, 0, nan);
    f.events.polyPressure(0, 60, nan);
    f.block();
    BOOST_TEST(events.empty());

    f.events.noteOn(0, 60, 9.0f);
    f.events.noteOn(0, 61, -1.0f);
    f.block();
    BOOST_REQUIRE(events.size() == 2u);
    // Velocity 9.0 clamps to 1.0 and is scaled to 127. The negative one becomes 0 and is still
    // passed on as an event, not dropped.
    BOOST_TEST(events[0].value2 == 127.0f);
    BOOST_TEST(events[1].value2 == 0.0f);

    // Keys far outside the table reach the engine as floats and play nothing.
    Vst3Fixture g;
    g.events.noteOn(0, 32767, 1.0f, 0, 1e30f);
    g.events.noteOn(0, -32768, 1.0f, 0, -1e30f);
    float peak = 0.0f;
    for (int b = 0; b < 8; ++b)
    {
        g.block(256);
        for (int i = 0; i < 256; ++i)
            peak = std::max(peak, std::fabs(g.left[std::size_t(i)]));
    }
    // Shows that the silence comes from the engine finding nothing to play, not from the adapter
    // dropping the notes.
    BOOST_TEST(g.processor->man->events.size() == 2u);
    BOOST_TEST(peak == 0.0f);
}

BOOST_AUTO_TEST_CASE(context_tempoThatIsNoNumberPlaysAt120)
{
    Vst3Fixture f;
    for (double tempo : {kNaN, kInf, 0.0})
    {
        f.context.tempo = tempo;
        f.block();
        BOOST_TEST(f.state().tempo == 120.0);
    }
    // A bad position must not cost the block its good tempo: 90 is kept while the position is
    // replaced by something finite.
    f.context.tempo = 90.0;
    f.context.projectTimeMusic = kNaN;
    f.block();
    BOOST_TEST(f.state().tempo == 90.0);
    BOOST_TEST(std::isfinite(f.state().songPosition));
}

BOOST_AUTO_TEST_CASE(context_farSongPosition_leavesSyncedLfosAndTheirMetersFinite)
{
    // A note restarts the per-voice LFOs in "sync" mode at the phase they would have had
    // since position 0; so far out, that cycle count overflows.
    Vst3Fixture f;
    QZ_AudioMan& man = *f.processor->getAudioMan();
    const int internal = man.getNumParameters(false);
    int synced = 0;
    for (int i = 0; i < internal; ++i)
        if (const QZ_ParameterInfo* r = man.getParameterInfo(i, false); r && std::string(r->name) == "Restart")
        {
            // Adds 1 for each accepted set, so the check after the loop fails if no parameter
            // matched and the test would otherwise prove nothing.
            synced += f.processor->setParamNormalized(ParamID(100000 + i), 0.0) == kResultOk;
            // 1/64 notes: the cycle count since position 0 overflows.
            const ParamID rate = ParamID(100000 + i - 1);
            // Relies on the rate being the parameter just before "Restart". The setter takes
            // normalized values, so plain 0.0 is converted first.
            f.processor->setParamNormalized(rate, f.processor->plainParamToNormalized(rate, 0.0));
        }
    BOOST_REQUIRE(synced > 0);
    f.processor->setActive(1);
    // Positions count quarter notes, and a quarter holds sixteen 1/64 notes: 1e308 * 16 is
    // 1.6e309, beyond the largest double of about 1.8e308.
    f.context.projectTimeMusic = 1e308;
    for (int b = 0; b < 16; ++b)
    {
        // Blocks 0, 4, 8 and 12 start keys 48, 52, 56 and 60, so the restart happens repeatedly,
        // with blocks in between for a bad phase to spread into the output.
        if (b % 4 == 0)
            f.events.noteOn(0, static_cast<int16>(48 + b), 1.0f);
        f.block(256);
        for (int i = 0; i < 256; ++i)
            BOOST_REQUIRE(std::isfinite(f.left[std::size_t(i)]) && std::isfinite(f.right[std::size_t(i)]));
    }
    for (int i = 0; i < internal; ++i)
        BOOST_TEST(std::isfinite(f.processor->getParamNormalized(ParamID(100000 + i))), man.getParameterInfo(i, false)->name);
}

BOOST_AUTO_TEST_CASE(meterOfARunawayModule_answersAFiniteValue)
{
    // A module's state can run away (a modulation that is no number, a rate the smoothing does
    // not settle at): the host still reads numbers from its meters.
    Vst3Fixture f;
    QZ_AudioMan& man = *f.processor->getAudioMan();
    QZ_ParameterInterface* values = man.getParaMan();
    BOOST_REQUIRE(values);
    const int internal = man.getNumParameters(false);
    int meters = 0;
    for (int i = 0; i < internal; ++i)
        if (const QZ_ParameterInfo* r = man.getParameterInfo(i, false); r && std::string(r->name) == "ValueMeter")
            if (auto* meter = static_cast<float*>(values->getModuleValuePointer(i)))
                for (const float runaway : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                            -std::numeric_limits<float>::infinity()})
                {
                    *meter = runaway;
                    // No block runs between the write and this read, so the adapter meets exactly
                    // the planted value.
                    const double shown = f.processor->getParamNormalized(ParamID(100000 + i));
                    BOOST_TEST(std::isfinite(shown), r->name << " " << runaway);
                    *meter = 0.0f;
                    ++meters;
                }
    BOOST_REQUIRE(meters > 0);
}

BOOST_AUTO_TEST_CASE(setupProcessing_refusesRatesThatAreNoRates)
{
    Vst3Fixture f;
    // Below a kilohertz the modules' 40 Hz smoothing runs away.
    for (double rate : {kNaN, kInf, 0.0, -44100.0, 1e300, 127.0, 999.0})
    {
        // The other fields match the accepted setup below, so the rate alone decides the refusal.
        ProcessSetup setup{kRealtime, kSample32, 512, rate};
        BOOST_TEST(f.processor->setupProcessing(setup) == kInvalidArgument);
    }
    // Seven refused setups have left the earlier rate in force.
    BOOST_TEST(f.state().sampleRate == 44100.0f);
    // The limit is inclusive: 999.0 is refused above, 1000.0 is accepted.
    ProcessSetup lowest{kRealtime, kSample32, 512, 1000.0};
    BOOST_TEST(f.processor->setupProcessing(lowest) == kResultOk);
    BOOST_TEST(f.state().sampleRate == 1000.0f);
}

BOOST_AUTO_TEST_SUITE_END()
