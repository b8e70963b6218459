// The VST 3 adapter's processor side: life, buses, setup, the process call and what goes
// back to the host.
#include "QZ_DenormalGuard.h"
#include "QZ_ParaMan.h"
#include "QZ_ThreadCheck.h"
#include "QZ_VST3_utils.h"
#include "TestSupport.h"
#include "Vst3TestProcessor.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>
#include <xmmintrin.h>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
// The first automatable parameter whose record has a real range, as a published index.
int rangedPublished(QZ_AudioMan& man, int skip = 0)
{
    for (int i = 0; i < man.getNumParameters(true); ++i)
    {
        const QZ_ParameterInfo* r = man.getParameterInfo(i, true);
        // The && chain stops at the first failed test, so skip drops by one only on a record that
        // meets the other conditions. With skip = 1, the first match compares 1 with 0 and fails,
        // leaving 0, and the second match is returned.
        if (r && r->maxValue > r->minValue && r->baseType() == k_float && skip-- == 0)
            return i;
    }
    // -1 means no record qualified and is not a usable index.
    return -1;
}

// Walks the full numbering (false), so the result is the engine's own index and not a published
// one. It picks a ranged float whose automatable flag equals the argument.
int unpublishedIndex(QZ_AudioMan& man, bool automatable)
{
    for (int i = 0; i < man.getNumParameters(false); ++i)
    {
        const QZ_ParameterInfo* r = man.getParameterInfo(i, false);
        if (r && r->hasFlag(kPF_automatable) == automatable && r->baseType() == k_float && r->maxValue > r->minValue)
            return i;
    }
    return -1;
}

// An event list that notes the MXCSR the plug-in runs with while it reads its events.
class MxcsrProbe : public vst3host::EventList
{
public:
    tresult getEvent(int32 index, Event& e) override
    {
        // The word is read before the base class runs. The call comes from within process, so this
        // is the state that process itself set up.
        seen = QZ_Platform::DenormalGuard::controlWord();
        return EventList::getEvent(index, e);
    }
    // Stays 0 until an event is read, so a process call that skipped the event list would fail the
    // checks on this value.
    std::uint32_t seen = 0;
};

// The engine reports its changes from inside the block, on the audio thread.
void reportFromEngine(QZ_VST3_Processor& processor, int index, float value)
{
    // The scope has to be a named local: a temporary would end at its semicolon, before
    // parameterChanged runs.
    const QZ_ThreadCheck::AudioScope audioThread;
    processor.parameterChanged(index, value);
}
} // namespace

BOOST_AUTO_TEST_SUITE(vst3_processor)

BOOST_AUTO_TEST_CASE(queryInterface_answersEveryRoleOfTheOneObject)
{
    Vst3Fixture f;
    const FUID* ids[] = {&FUnknown::iid,     &IPluginBase::iid,  &IComponent::iid,  &IAudioProcessor::iid,
                         &IEditController::iid, &IMidiMapping::iid, &IUnitInfo::iid, &IConnectionPoint::iid};
    for (const FUID* id : ids)
    {
        // The eight interfaces all derive from FUnknown, so whichever role was asked for can be
        // released through this one pointer type. A successful query hands out a counted
        // reference, which the loop gives back.
        FUnknown* obj = nullptr;
        BOOST_TEST(f.processor->queryInterface(id->data, reinterpret_cast<void**>(&obj)) == kResultOk);
        BOOST_TEST(obj != nullptr);
        if (obj)
            obj->release();
    }
    // Starts as a non-null value so that the check below proves a refused query writes null
    // instead of leaving the pointer alone.
    void* none = reinterpret_cast<void*>(1);
    BOOST_TEST(f.processor->queryInterface(IPluginFactory::iid.data, &none) == kNoInterface);
    BOOST_TEST(none == nullptr);
    // With false, isTypeOf compares the object's own class name only; with true it also walks up
    // the base classes, which is where "AudioEffect" is found.
    BOOST_TEST(f.processor->isTypeOf("QZ_VST3_Processor", false));
    BOOST_TEST(!f.processor->isTypeOf("AudioEffect", false));
    BOOST_TEST(f.processor->isTypeOf("AudioEffect", true));
}

BOOST_AUTO_TEST_CASE(references_surviveReleaseThroughAnyInterfaceInAnyOrder)
{
    // Created without a fixture because the test itself owns the references: the object lives
    // until the last release and must not be deleted.
    auto* processor = new TestProcessor;
    IEditController* controller = nullptr;
    IAudioProcessor* audio = nullptr;
    processor->queryInterface(IEditController::iid.data, reinterpret_cast<void**>(&controller));
    processor->queryInterface(IAudioProcessor::iid.data, reinterpret_cast<void**>(&audio));
    // One reference from construction and one for each of the two queries.
    BOOST_TEST(processor->getRefCount() == 3u);
    // Gives up the construction reference. From here on the object is kept alive by controller and
    // audio alone.
    static_cast<IComponent*>(processor)->release();
    BOOST_TEST(controller->getParameterCount() == 0); // still alive, not initialised
    controller->release();
    // release returns the count that is left, so 0 here means the third reference was the last and
    // the object is gone.
    BOOST_TEST(audio->release() == 0u);
}

BOOST_AUTO_TEST_CASE(initialize_addsTheBusesAndTellsTheHost)
{
    Vst3Fixture f;
    BusInfo bus{};
    BOOST_TEST(f.processor->getBusCount(kAudio, kInput) == 1);
    BOOST_TEST(f.processor->getBusInfo(kAudio, kInput, 0, bus) == kResultOk);
    BOOST_TEST(narrow(bus.name) == "Audio Input");
    BOOST_TEST(bus.channelCount == 2);
    BOOST_TEST(bus.busType == kMain);
    BOOST_TEST(bus.flags == BusInfo::kDefaultActive);
    BOOST_TEST(f.processor->getBusInfo(kAudio, kOutput, 0, bus) == kResultOk);
    BOOST_TEST(narrow(bus.name) == "Audio Output");
    BOOST_TEST(f.processor->getBusInfo(kEvent, kInput, 0, bus) == kResultOk);
    BOOST_TEST(narrow(bus.name) == "Midi In");
    BOOST_TEST(bus.channelCount == 1);
    // Starts as the empty arrangement, so a call that answered kResultOk without writing a result
    // would fail the next check.
    SpeakerArrangement arrangement = 0;
    BOOST_TEST(f.processor->getBusArrangement(kOutput, 0, arrangement) == kResultOk);
    BOOST_TEST(arrangement == SpeakerArr::kStereo);
    BOOST_TEST(std::string(f.processor->getAudioMan()->getHostAPI()) == "VST3");
    BOOST_TEST(std::string(f.processor->getAudioMan()->getHostName()) == "test_host");
}

BOOST_AUTO_TEST_CASE(initialize_renamesTheDefaultPresetFile)
{
    Vst3Fixture f;
    const QZ_ParameterInfo* file = f.processor->getAudioMan()->findParameter("PCore", "PFile");
    BOOST_REQUIRE(file);
    const char* text = static_cast<const char*>(f.processor->getAudioMan()->getComplexParameterModuleData(file->ParamID));
    // Rules out two texts instead of pinning the new one, so the replacement name may change
    // without breaking the test.
    BOOST_TEST(std::string(text) != "default.zqp");
    BOOST_TEST(std::string(text) != "...");
}

BOOST_AUTO_TEST_CASE(initialize_answersFailureWhenTheEngineCannotBeBuilt)
{
    // false leaves initialize to the test, which needs to set failCreate before the engine is
    // built.
    Vst3Fixture f(false);
    f.processor->failCreate = true;
    // The capture has to exist before the call whose trace it is meant to collect.
    TraceCapture trace;
    BOOST_TEST(f.processor->initialize(&f.application) == kInternalError);
    BOOST_TEST(f.processor->getAudioMan() == nullptr);
    BOOST_TEST(trace.all().find("initialize failed") != std::string::npos);
}

BOOST_AUTO_TEST_CASE(setBusArrangements_beforeInitializeIsRefused)
{
    Vst3Fixture f(false);
    SpeakerArrangement stereo = SpeakerArr::kStereo;
    TraceCapture trace;
    // No inputs and one stereo output is a request that an initialised processor accepts, so the
    // refusal here comes from the missing engine and not from the arguments.
    BOOST_TEST(f.processor->setBusArrangements(nullptr, 0, &stereo, 1) == kResultFalse);
    BOOST_TEST(trace.all().find("AudioMan == NULL in QZ_VST3_Processor::setBusArrangements") != std::string::npos);
}

struct ArrangementCase
{
    std::vector<SpeakerArrangement> ins;
    std::vector<SpeakerArrangement> outs;
    tresult expected;
};
// Six bits set means six speakers, more than the two channels the accepted rows use.
constexpr SpeakerArrangement k51 = 0x3F;
// Taken together, the rows ask for exactly one output bus with one or two speakers. An input bus
// is optional, but there may be no more than one, and it may be empty, mono or stereo.
const ArrangementCase kArrangements[] = {
    {{SpeakerArr::kStereo}, {SpeakerArr::kStereo}, kResultTrue}, // what getBusInfo reports
    {{}, {SpeakerArr::kStereo}, kResultTrue},
    {{}, {SpeakerArr::kMono}, kResultTrue},
    {{SpeakerArr::kMono}, {SpeakerArr::kMono}, kResultTrue},
    {{SpeakerArr::kEmpty}, {SpeakerArr::kStereo}, kResultTrue},
    {{SpeakerArr::kStereo}, {1}, kResultTrue}, // one speaker of another name is mono too
    {{}, {k51}, kResultFalse},
    {{k51}, {SpeakerArr::kStereo}, kResultFalse},
    {{SpeakerArr::kStereo, SpeakerArr::kStereo}, {SpeakerArr::kStereo}, kResultFalse}, // one input bus only
    {{}, {SpeakerArr::kStereo, SpeakerArr::kStereo}, kResultFalse},
    {{}, {}, kResultFalse},
};
// Boost prints the sample of a data-driven case, so a sample type needs a stream operator to
// compile. The same holds for the other case structs below.
std::ostream& operator<<(std::ostream& out, const ArrangementCase& c)
{
    out << c.ins.size() << " in";
    for (SpeakerArrangement a : c.ins)
        out << " " << a;
    out << ", " << c.outs.size() << " out";
    for (SpeakerArrangement a : c.outs)
        out << " " << a;
    return out;
}

BOOST_DATA_TEST_CASE(setBusArrangements_acceptsWhatTheInstrumentCanPlayAndKeepsItOnRefusal,
                     boost::unit_test::data::make(kArrangements), c)
{
    Vst3Fixture f;
    SpeakerArrangement mono = SpeakerArr::kMono;
    // Mono is set first because initialize leaves the output stereo: after a refused request, only
    // a value that differs from the default can show that the earlier choice was kept.
    BOOST_REQUIRE(f.processor->setBusArrangements(nullptr, 0, &mono, 1) == kResultTrue);
    std::vector<SpeakerArrangement> ins = c.ins;
    std::vector<SpeakerArrangement> outs = c.outs;
    BOOST_TEST(f.processor->setBusArrangements(ins.empty() ? nullptr : ins.data(), int32(ins.size()),
                                               outs.empty() ? nullptr : outs.data(), int32(outs.size())) == c.expected);
    SpeakerArrangement out = 0;
    BOOST_TEST(f.processor->getBusArrangement(kOutput, 0, out) == kResultOk);
    // outs[0] is read only for accepted rows. A refused row may have an empty list, where indexing
    // would be out of bounds.
    BOOST_TEST(out == (c.expected == kResultTrue ? c.outs[0] : mono));
    // The engine renders what was accepted: a refused stereo request leaves it mono.
    f.outputBus.numChannels = 2;
    f.block();
    // Counts the speakers in the mask: kStereo has two bits and gives false, while kMono or the
    // single speaker 1 has one bit and gives true. A refused row stays on the mono arrangement set
    // at the start.
    const bool monoNow = c.expected == kResultTrue ? std::popcount(c.outs[0]) == 1 : true;
    // Compares buffer addresses, not samples: a mono render points both engine channels at the
    // same buffer.
    BOOST_TEST((f.state().outputs[1] == f.state().outputs[0]) == monoNow);
}

BOOST_AUTO_TEST_CASE(setupProcessing_refuses64BitSamplesAndWritesTheRate)
{
    Vst3Fixture f;
    // The refused setup also carries another mode and rate, so the checks below show that neither
    // was taken over from a request that failed.
    ProcessSetup doubles{kOffline, kSample64, 512, 96000.0};
    BOOST_TEST(f.processor->setupProcessing(doubles) == kResultFalse);
    BOOST_TEST(f.state().sampleRate == 44100.0f);
    BOOST_TEST(f.processor->getProcessMode() == kRealtime);
    ProcessSetup floats{kOffline, kSample32, 512, 48000.0};
    BOOST_TEST(f.processor->setupProcessing(floats) == kResultOk);
    BOOST_TEST(f.processor->getProcessMode() == kOffline);
    BOOST_TEST(f.state().sampleRate == 48000.0f);
    // The engine keeps the rate in several forms: float, double, integer and the two reciprocals.
    // They have to change together, or code that reads different ones would disagree about time.
    BOOST_TEST(f.state().sampleRateD == 48000.0);
    BOOST_TEST(f.state().sampleRateInt == 48000);
    BOOST_TEST(f.state().secondsPerSample == 1.0 / 48000.0);
    BOOST_TEST(f.state().sampleTime == 1.0f / 48000.0f);
}

BOOST_AUTO_TEST_CASE(process_runsWithFlushToZeroAndRestoresTheHostsBitsExactly)
{
    Vst3Fixture f;
    MxcsrProbe probe;
    // At least one event is needed, because the probe takes its reading in getEvent.
    probe.noteOn(0, 60, 0.5f);
    using Guard = QZ_Platform::DenormalGuard;
    constexpr std::uint32_t kFlushBits = Guard::kFlushToZero | Guard::kDenormalsAreZero;
    constexpr std::uint32_t kRoundTowardZero = 0x6000u; // the control word's rounding field
    constexpr std::uint32_t kExceptionFlags = 0x3Fu;
    // The host state is chosen so that both kinds of mistake show: the flush bits start clear, so
    // finding them set is the guard's work, and the rounding field starts away from its default,
    // so a guard that overwrote the whole word would be noticed.
    const std::uint32_t host = (Guard::controlWord() & ~kFlushBits) | kRoundTowardZero;
    _mm_setcsr(host);
    ProcessData data = f.blockData(64);
    data.inputEvents = &probe;
    f.processor->process(data);
    // Read straight after process and before the test changes the word again, since the next line
    // would hide a failed restore.
    const std::uint32_t after = Guard::controlWord();
    // Puts rounding back to nearest, so that the checks and the tests that follow on this thread
    // don't compute with truncation.
    _mm_setcsr(host & ~kRoundTowardZero);
    if (Guard::isSupported())
        BOOST_TEST((probe.seen & kFlushBits) == kFlushBits);
    // The guard may add its own bits but must leave the host's rounding mode in force while the
    // plug-in runs.
    BOOST_TEST((probe.seen & kRoundTowardZero) == kRoundTowardZero);
    // Arithmetic during the call may raise the sticky exception flags, so those six low bits can't
    // be expected to match.
    BOOST_TEST((after & ~kExceptionFlags) == (host & ~kExceptionFlags)); // exception flags aside
}

BOOST_AUTO_TEST_CASE(process_appliesOnlyTheLastPointOfAQueue)
{
    Vst3Fixture f;
    QZ_AudioMan& man = *f.processor->getAudioMan();
    const int p = rangedPublished(man);
    BOOST_REQUIRE(p >= 0);
    const QZ_ParameterInfo& r = *man.getParameterInfo(p, true);
    f.input.add(ParamID(p), 0, 0.9);
    f.input.add(ParamID(p), 10, 0.25);
    BOOST_TEST(f.block() == kResultOk);
    // With a range of 0 to 8 the expected value is 2.0, from the point at offset 10; the earlier
    // point would have given 7.2.
    BOOST_TEST(man.getParameterValue(p, true) == r.minValue + 0.25f * (r.maxValue - r.minValue));
}

BOOST_AUTO_TEST_CASE(process_setsUnpublishedParametersByTheirOwnIds)
{
    Vst3Fixture f;
    QZ_AudioMan& man = *f.processor->getAudioMan();
    const int internal = unpublishedIndex(man, false);
    BOOST_REQUIRE(internal >= 0);
    const QZ_ParameterInfo& r = *man.getParameterInfo(internal, false);
    // An unpublished parameter's id is the base plus its index in the full numbering, whereas a
    // published one uses its published index directly.
    f.input.add(kUnpublishedParameterBase + ParamID(internal), 0, 1.0);
    f.block();
    BOOST_TEST(man.getParameterValue(internal, false) == r.maxValue);
}

struct BypassCase
{
    double value;
    bool bypassed;
};
// The threshold is exclusive: 0.5 itself leaves the plug-in running and 0.51 bypasses it.
const BypassCase kBypass[] = {{0.5, false}, {0.51, true}, {1.0, true}, {0.0, false}};
std::ostream& operator<<(std::ostream& out, const BypassCase& c)
{
    return out << c.value;
}

BOOST_DATA_TEST_CASE(process_bypassesAboveOneHalf, boost::unit_test::data::make(kBypass), c)
{
    Vst3Fixture f;
    f.input.add(kBypassParameterId, 0, c.value);
    f.block();
    BOOST_TEST(f.processor->getAudioMan()->isBypassed() == c.bypassed);
}

BOOST_AUTO_TEST_CASE(process_programChangeReachesTheHostOnceAtItsLoopsNextTick)
{
    Vst3Fixture f;
    f.offerRunLoop();
    f.input.add(kProgramParameterId, 0, 1.0);
    f.block();
    // The normalized range 0 to 1 covers programs 0 to 127, so 1.0 selects the last one.
    BOOST_TEST(f.processor->getCurrentProgram() == 127);
    // Never from process, nor from inside the host's next call: the flags wait for a tick of
    // the host's loop on its UI thread.
    BOOST_TEST(f.handler.restarts.empty());
    // Two reasons to restart are gathered into one set of flags, so the host gets a single call
    // for both.
    BOOST_TEST(f.processor->getPendingRestartFlags() == (kParamValuesChanged | kParamTitlesChanged));
    f.processor->getParamNormalized(0);
    BOOST_TEST(f.handler.restarts.empty());
    f.tick();
    BOOST_REQUIRE(f.handler.restarts.size() == 1u);
    BOOST_TEST(f.handler.restarts[0] == (kParamValuesChanged | kParamTitlesChanged));
    // Delivery clears the flags, so another block and tick without a new change must not repeat
    // the call.
    f.block();
    f.tick();
    BOOST_TEST(f.handler.restarts.size() == 1u);
    f.input.add(kProgramParameterId, 0, 0.0);
    f.block();
    BOOST_TEST(f.processor->getCurrentProgram() == 0);
    // idle is a second way to deliver the waiting flags, here without a tick of the run loop.
    f.processor->idle(0);
    BOOST_TEST(f.handler.restarts.size() == 2u);
}

BOOST_AUTO_TEST_CASE(process_bankSelectAsksForNewTitles)
{
    Vst3Fixture f;
    f.offerRunLoop();
    // The id is the base plus channel times 130 plus controller number: channel 3, controller 0,
    // which is bank select. The value 2/127 comes back as controller value 2, and the point's
    // offset 5 becomes the timestamp.
    f.input.add(kMidiParameterBase + 3 * 130 + 0, 5, 2.0 / 127.0);
    f.block();
    BOOST_TEST(f.handler.restarts.empty());
    f.tick();
    BOOST_REQUIRE(!f.handler.restarts.empty());
    // Masked because other flags may come along with the titles flag in the same restart.
    BOOST_TEST((f.handler.restarts.back() & kParamTitlesChanged) == kParamTitlesChanged);
    BOOST_REQUIRE(!f.processor->man->controllers.empty());
    const RecordedMidi& c = f.processor->man->controllers.back();
    BOOST_TEST(c.channel == 3);
    BOOST_TEST(c.value1 == 0.0f);
    BOOST_TEST(c.value2 == 2.0f);
    BOOST_TEST(c.timestamp == 5u);
    // The bank held already, on any channel, has no other titles.
    const std::size_t asked = f.handler.restarts.size();
    // Another channel but the same bank 2, so the number of restarts has to stay where it was.
    f.input.add(kMidiParameterBase + 6 * 130 + 0, 0, 2.0 / 127.0);
    f.block();
    f.tick();
    BOOST_TEST(f.handler.restarts.size() == asked);
    BOOST_TEST(f.processor->getPendingRestartFlags() == 0);
}

BOOST_AUTO_TEST_CASE(process_pressureAndPitchBendBecomeEvents)
{
    Vst3Fixture f;
    // Slot 128 of a channel's 130 ids is pressure and slot 129 is pitch bend; the slots below them
    // are the ordinary controllers.
    f.input.add(kMidiParameterBase + 2 * 130 + 128, 7, 0.5);
    f.input.add(kMidiParameterBase + 1 * 130 + 129, 9, 0.75);
    f.block();
    const auto& e = f.processor->man->events;
    BOOST_REQUIRE(e.size() >= 2u);
    BOOST_TEST(e[0].type == 4);
    BOOST_TEST(e[0].channel == 2);
    // Channel pressure belongs to no single key, which the event shows with -1 in place of a note.
    BOOST_TEST(e[0].value1 == -1.0f);
    BOOST_TEST(e[0].value2 == 0.5f);
    BOOST_TEST(e[0].timestamp == 7u);
    BOOST_TEST(e[1].type == 2);
    BOOST_TEST(e[1].channel == 1);
    // Pitch bend is moved from 0..1 to -1..1, so 0.75 becomes 2 * 0.75 - 1 = 0.5 and the centre
    // 0.5 would become 0.
    BOOST_TEST(e[1].value2 == 0.5f);
}

struct ChannelCase
{
    int16 channel;
    int expected;
};
// A channel outside 0 to 15 falls back to 0 and is not wrapped. The rows -1 and 300 tell the two
// apart, because keeping the low four bits would give 15 and 12.
const ChannelCase kChannels[] = {{0, 0}, {15, 15}, {16, 0}, {-1, 0}, {300, 0}};
std::ostream& operator<<(std::ostream& out, const ChannelCase& c)
{
    return out << c.channel;
}

BOOST_DATA_TEST_CASE(process_noteAndPressureChannelsOutsideTheSixteenPlayOnTheFirst,
                     boost::unit_test::data::make(kChannels), c)
{
    Vst3Fixture f;
    f.events.noteOn(3, 60, 1.0f, c.channel, 50.0f);
    f.events.polyPressure(4, 60, 0.25f, c.channel);
    f.events.noteOff(5, 60, c.channel);
    f.block();
    const auto& e = f.processor->man->events;
    BOOST_REQUIRE(e.size() >= 3u);
    BOOST_TEST(e[0].type == 0);
    BOOST_TEST(e[0].channel == c.expected);
    // The tuning of 50 cents is folded into the pitch, 60 + 50/100 = 60.5, and the velocity 1.0 is
    // scaled to 127.
    BOOST_TEST(e[0].value1 == 60.5f);
    BOOST_TEST(e[0].value2 == 127.0f);
    BOOST_TEST(e[0].timestamp == 3u);
    BOOST_TEST(e[1].type == 4);
    BOOST_TEST(e[1].channel == c.expected);
    // Pressure stays on the 0 to 1 scale, unlike the note velocity above.
    BOOST_TEST(e[1].value2 == 0.25f);
    // A note-off has the same event type as a note-on and is told apart by its value of 0.
    BOOST_TEST(e[2].type == 0);
    BOOST_TEST(e[2].channel == c.expected);
    BOOST_TEST(e[2].value2 == 0.0f);
}

BOOST_AUTO_TEST_CASE(process_withoutContextPlaysAt120InFourFourFromTheStart)
{
    Vst3Fixture f;
    // false makes the block without a process context, so tempo, metre and position have to come
    // from defaults.
    f.block(64, false);
    BOOST_TEST(f.state().tempo == 120.0);
    BOOST_TEST(f.state().QuartersPerBar == 4.0f);
    BOOST_TEST(f.state().UpBeatQuarter == 0.0);
}

struct SignatureCase
{
    int numerator;
    int denominator;
    float quartersPerBar;
};
// The length of a bar in quarters is numerator * 4 / denominator, so 6/8 gives 3. A zero or
// negative number on either side gives 4, which also avoids a division by zero.
const SignatureCase kSignatures[] = {{3, 4, 3.0f}, {6, 8, 3.0f}, {7, 0, 4.0f}, {0, 4, 4.0f}, {-3, 4, 4.0f}, {5, -8, 4.0f}};
std::ostream& operator<<(std::ostream& out, const SignatureCase& c)
{
    return out << c.numerator << "/" << c.denominator;
}

BOOST_DATA_TEST_CASE(process_readsTheTimeSignatureAndFallsBackToFourFour, boost::unit_test::data::make(kSignatures), c)
{
    Vst3Fixture f;
    f.context.timeSigNumerator = c.numerator;
    f.context.timeSigDenominator = c.denominator;
    f.context.tempo = 0.0; // a host that leaves the tempo empty
    // The bar start and the play position differ on purpose, so the check on 8.0 shows that
    // UpBeatQuarter follows the bar start and not the position 9.5.
    f.context.barPositionMusic = 8.0;
    f.context.projectTimeMusic = 9.5;
    f.block();
    BOOST_TEST(f.state().QuartersPerBar == c.quartersPerBar);
    BOOST_TEST(f.state().tempo == 120.0);
    BOOST_TEST(f.state().UpBeatQuarter == 8.0);
}

BOOST_AUTO_TEST_CASE(process_monoBusesPointBothEngineChannelsAtOneBuffer)
{
    Vst3Fixture f;
    SpeakerArrangement mono = SpeakerArr::kMono;
    // The arrangement has to be agreed before the block is built with matching one-channel
    // buffers.
    f.processor->setBusArrangements(&mono, 1, &mono, 1);
    f.outputBus.numChannels = 1;
    std::vector<float> in(1024, 0.0f);
    float* inChannels[1] = {in.data()};
    AudioBusBuffers inputBus{};
    inputBus.numChannels = 1;
    inputBus.channelBuffers32 = inChannels;
    ProcessData data = f.blockData(64);
    data.numInputs = 1;
    data.inputs = &inputBus;
    BOOST_TEST(f.processor->process(data) == kResultOk);
    BOOST_TEST(f.state().outputs[0] == f.left.data());
    // The second engine channel still needs somewhere to write, so it gets the address of the one
    // buffer the host gave.
    BOOST_TEST(f.state().outputs[1] == f.left.data());
}

BOOST_AUTO_TEST_CASE(process_oneChannelOfAStereoBusGetsTheMonoRender)
{
    Vst3Fixture f;
    // The agreed arrangement is still stereo here; only the buffers shrink. The render has to
    // follow the channels actually passed, as a second pointer would not be there to read.
    f.outputBus.numChannels = 1;
    BOOST_TEST(f.block() == kResultOk);
    BOOST_TEST(f.state().outputs[0] == f.left.data());
    BOOST_TEST(f.state().outputs[1] == f.left.data());
}

BOOST_AUTO_TEST_CASE(process_withoutOutputChannelsRendersNothingAndKeepsTheQueue)
{
    Vst3Fixture f;
    QZ_AudioMan& man = *f.processor->getAudioMan();
    const int p = rangedPublished(man);
    // Turns the published index into the engine's own, which parameterChanged works with. The host
    // is later answered under the published index p.
    const int internal = man.getParameterInfo(p, true)->ParamID;
    reportFromEngine(*f.processor, internal, man.getParameterInfo(internal, false)->maxValue);
    // With no channels to render into, the block still succeeds, but the reported change must wait
    // for the next block that renders.
    f.outputBus.numChannels = 0;
    BOOST_TEST(f.block() == kResultOk);
    BOOST_TEST(f.processor->getPendingOutgoingCount() == 1);
    BOOST_TEST(f.output.getParameterCount() == 0);
    f.outputBus.numChannels = 2;
    f.block();
    BOOST_TEST(f.processor->getPendingOutgoingCount() == 0);
    ParamValue value = 0.0;
    // Starts at -1 so that a reported offset of 0, the start of the block, can be told from one
    // that was not written.
    int32 offset = -1;
    BOOST_TEST(f.output.lastValue(ParamID(p), value, &offset));
    BOOST_TEST(value == 1.0);
    BOOST_TEST(offset == 0);
}

BOOST_AUTO_TEST_CASE(process_flushCallsWithoutBusesAreSafe)
{
    Vst3Fixture f;
    // Two forms of a call without buses, first with 64 samples and then with none. Hosts use such
    // calls to pass parameter changes without audio, so null bus arrays must not be touched.
    ProcessData data = f.blockData(64);
    data.numOutputs = 0;
    data.outputs = nullptr;
    data.numInputs = 0;
    data.inputs = nullptr;
    BOOST_TEST(f.processor->process(data) == kResultOk);
    data.numSamples = 0;
    BOOST_TEST(f.processor->process(data) == kResultOk);
}

BOOST_AUTO_TEST_CASE(process_dropsTheChangeAfterTheFirst1024)
{
    Vst3Fixture f;
    QZ_AudioMan& man = *f.processor->getAudioMan();
    const int a = man.getParameterInfo(rangedPublished(man, 0), true)->ParamID;
    const int b = man.getParameterInfo(rangedPublished(man, 1), true)->ParamID;
    // 1023 reports of one parameter leave a single free place. Repeats are queued one by one and
    // not merged, otherwise the queue would never fill here.
    for (int i = 0; i < 1023; ++i)
        reportFromEngine(*f.processor, a, 0.0f);
    // The 1024th report takes the last free place and has to arrive.
    reportFromEngine(*f.processor, b, man.getParameterInfo(b, false)->maxValue);
    reportFromEngine(*f.processor, a, man.getParameterInfo(a, false)->maxValue); // the 1025th
    BOOST_TEST(f.processor->getPendingOutgoingCount() == 1024);
    f.block();
    ParamValue value = -1.0;
    // The record's publishedIndex leads back from the engine's index to the id the host knows.
    BOOST_TEST(f.output.lastValue(ParamID(man.getParameterInfo(b, false)->publishedIndex), value));
    BOOST_TEST(value == 1.0);
    BOOST_TEST(f.output.lastValue(ParamID(man.getParameterInfo(a, false)->publishedIndex), value));
    // The value of a is still the one from the first 1023 reports, so a full queue refuses the
    // newest change and doesn't overwrite the oldest. In a range of -1 to 1 the plain value 0 is
    // expected as 0.5.
    BOOST_TEST(value == 0.0 + (0.0f - man.getParameterInfo(a, false)->minValue) /
                                  (man.getParameterInfo(a, false)->maxValue - man.getParameterInfo(a, false)->minValue));
}

BOOST_AUTO_TEST_CASE(process_sendsOnlyAutomatableParametersBack)
{
    Vst3Fixture f;
    QZ_AudioMan& man = *f.processor->getAudioMan();
    const int hidden = unpublishedIndex(man, false);
    BOOST_REQUIRE(hidden >= 0);
    // The host has no published id for this parameter, so a report of it has to be left out of the
    // output.
    reportFromEngine(*f.processor, hidden, 1.0f);
    f.block();
    BOOST_TEST(f.output.getParameterCount() == 0);
}

BOOST_AUTO_TEST_CASE(process_reportsValuesTheEngineChangedButNotTheHostsOwn)
{
    Vst3Fixture f;
    QZ_AudioMan& man = *f.processor->getAudioMan();
    const int p = rangedPublished(man);
    f.input.add(ParamID(p), 0, 0.75);
    f.block();
    // Sending the host's own change back would return its automation to it as if the plug-in had
    // made it.
    BOOST_TEST(f.output.getParameterCount() == 0);
    // The engine changes it (a MIDI assignment, a program, the editor through the engine).
    man.setParameterNormalized(p, 0.5f, true);
    f.block();
    ParamValue value = 0.0;
    BOOST_TEST(f.output.lastValue(ParamID(p), value));
    BOOST_TEST(value == 0.5, boost::test_tools::tolerance(1e-6));
}

// Ways a parameter's value changes between two blocks without the host: the engine on the
// audio thread, a UI thread's smoothed change handed over, and a module writing an integer it
// keeps behind its module pointer.
enum class EngineChange
{
    kAudioThread,
    kOtherThread,
    kModuleKept,
};
std::ostream& operator<<(std::ostream& out, EngineChange c)
{
    return out << static_cast<int>(c);
}
const EngineChange kEngineChanges[] = {EngineChange::kAudioThread, EngineChange::kOtherThread, EngineChange::kModuleKept};

// A published, automatable parameter of the kind the change needs (an integer behind a module
// pointer, or a ranged float); -1 when there is none.
int publishedFor(QZ_AudioMan& man, QZ_ParaMan& paraMan, EngineChange change)
{
    for (int i = 0; i < man.getNumParameters(true); ++i)
    {
        const QZ_ParameterInfo* r = man.getParameterInfo(i, true);
        // A range of at least 2 keeps the test's new value, just above the middle, inside the
        // limits: for 0 to 2 it is floor(1) + 1 = 2.
        if (!r || !r->hasFlag(kPF_automatable) || r->maxValue - r->minValue < 2.0f)
            continue;
        // A non-null pointer means that the module itself holds the integer, so it can be written
        // without going through the parameter manager.
        const bool kept = r->baseType() == k_integer && paraMan.getModuleValuePointer(r->ParamID);
        if (change == EngineChange::kModuleKept ? kept : r->baseType() == k_float)
            return i;
    }
    return -1;
}

BOOST_DATA_TEST_CASE(process_afterAChangeBetweenBlocks_reportsItOnceAndReadsItBack, boost::unit_test::data::make(kEngineChanges),
                     change)
{
    Vst3Fixture f;
    QZ_AudioMan& man = *f.processor->getAudioMan();
    auto* paraMan = dynamic_cast<QZ_ParaMan*>(man.getParaMan());
    BOOST_REQUIRE(paraMan);
    const int p = publishedFor(man, *paraMan, change);
    BOOST_REQUIRE(p >= 0);
    const QZ_ParameterInfo& record = *man.getParameterInfo(p, true);
    const int index = record.ParamID;
    f.block();
    // The second block gives anything left from start-up a chance to go out first, so the count
    // below reflects a settled state.
    f.block(); // nothing changed: nothing to report
    BOOST_TEST(f.output.getParameterCount() == 0);

    // A whole number, so the same value suits the float and the integer parameters: 0 to 127 gives
    // floor(63.5) + 1 = 64.
    const float plain = std::floor(record.minValue + 0.5f * (record.maxValue - record.minValue)) + 1.0f;
    switch (change)
    {
    case EngineChange::kAudioThread:
    {
        // The braces end the audio scope before the next block is run.
        const QZ_ThreadCheck::AudioScope audioThread;
        paraMan->setParam(index, plain, 44100.0f, true);
        break;
    }
    case EngineChange::kOtherThread:
        // The join makes sure the change has been handed over before the block that should report
        // it begins.
        std::thread([&] { paraMan->setParam(index, plain, 44100.0f, false); }).join();
        break;
    // This write passes by setParam, so the next block has to notice the new value from the stored
    // integer itself.
    case EngineChange::kModuleKept:
        *static_cast<std::int32_t*>(paraMan->getModuleValuePointer(index)) = static_cast<std::int32_t>(plain);
        break;
    }
    f.block();
    const double normalized = (plain - record.minValue) / (record.maxValue - record.minValue);
    ParamValue value = -1.0;
    BOOST_TEST(f.output.lastValue(ParamID(p), value));
    BOOST_TEST(value == normalized, boost::test_tools::tolerance(1e-6));
    // The host may also ask directly, and that answer must agree with what the block reported.
    BOOST_TEST(f.processor->getParamNormalized(ParamID(p)) == normalized, boost::test_tools::tolerance(1e-6));
    // Once reported, the value counts as known to the host, so an unchanged block stays quiet.
    f.block();
    BOOST_TEST(f.output.getParameterCount() == 0);
}

struct BadIdCase
{
    ParamID id;
};
// A channel uses 130 ids, so channel 15 ends at offset 15 * 130 + 129 = 2079 and 16 * 130 = 2080
// is the first one beyond it.
const BadIdCase kBadIds[] = {{99999}, {kUnpublishedParameterBase + 999999}, {kMidiParameterBase + 16 * 130},
                             {kMidiParameterEnd - 1}, {300000}, {400002}};
std::ostream& operator<<(std::ostream& out, const BadIdCase& c)
{
    return out << c.id;
}

BOOST_DATA_TEST_CASE(process_logsAndSkipsIdsThatNameNoParameter, boost::unit_test::data::make(kBadIds), c)
{
    Vst3Fixture f;
    TraceCapture trace;
    f.input.add(c.id, 0, 0.5);
    // An unknown id is skipped and does not fail the block, so the audio goes on.
    BOOST_TEST(f.block() == kResultOk);
    f.processor->getAudioMan()->onIdleTimer(); // what process traced reaches the log here
    BOOST_TEST(trace.all().find("VST3 got bad parameter " + std::to_string(c.id)) != std::string::npos);
    // The ids in the MIDI range that name no channel must not reach the engine as controllers.
    BOOST_TEST(f.processor->man->controllers.empty());
    BOOST_TEST(f.processor->setParamNormalized(c.id, 0.5) == kInvalidArgument);
}

BOOST_AUTO_TEST_CASE(process_answersFailureInsteadOfThrowing)
{
    Vst3Fixture f;
    f.processor->man->throwInProcess = true;
    TraceCapture trace;
    // The exception is turned into a result code, because it must not cross the interface into the
    // host.
    BOOST_TEST(f.block() == kInternalError);
    f.processor->getAudioMan()->onIdleTimer(); // what process traced reaches the log here
    BOOST_TEST(trace.all().find("engine failure") != std::string::npos);
    f.processor->man->throwInProcess = false;
    // A failed block leaves the processor usable: the next one runs normally once the engine stops
    // throwing.
    BOOST_TEST(f.block() == kResultOk);
}

BOOST_AUTO_TEST_CASE(process_handsChangesToTheEditorThroughFlags)
{
    Vst3Fixture f;
    QZ_AudioMan& man = *f.processor->getAudioMan();
    const int p = rangedPublished(man);
    f.input.add(ParamID(p), 0, 0.3);
    f.input.add(kProgramParameterId, 0, 0.0);
    f.block();
    std::vector<int> seen;
    bool program = false;
    // The lambda captures nothing so that it can become a plain function pointer; the vector
    // reaches it through the user argument.
    const int count = f.processor->drainViewChanges(
        [](int index, void* user) { static_cast<std::vector<int>*>(user)->push_back(index); }, &seen, &program);
    // The program change is answered through the bool and is not part of the count.
    BOOST_TEST(count == 1);
    BOOST_REQUIRE(seen.size() == 1u);
    BOOST_TEST(seen[0] == man.getParameterInfo(p, true)->ParamID);
    BOOST_TEST(program);
    // The first drain cleared the flags, so nothing is left and a null callback is accepted.
    // program still holds true from before, so the next check shows that the call writes false.
    BOOST_TEST(f.processor->drainViewChanges(nullptr, nullptr, &program) == 0);
    BOOST_TEST(!program);
}

BOOST_AUTO_TEST_CASE(notifications_outsideTheBlockRestartAtTheLoopsNextTick)
{
    Vst3Fixture f;
    f.offerRunLoop();
    QZ_AudioMan& man = *f.processor->getAudioMan();
    man.notifyHost(2, 0);
    f.tick();
    man.notifyHost(8, 0);
    // The one restart so far came from the first tick; the second notice is still waiting.
    BOOST_TEST(f.handler.restarts.size() == 1u, "not from inside the notice");
    f.tick();
    BOOST_REQUIRE(f.handler.restarts.size() == 2u);
    BOOST_TEST(f.handler.restarts[0] == 4);
    BOOST_TEST(f.handler.restarts[1] == 32);
    TraceCapture trace;
    // The latency has to change for real before the notice, since a notice with an unchanged
    // answer causes no restart, as the next test shows.
    man.setLatency(man.getProcessDescription()->latency + 16);
    man.notifyHost(3, 16);
    f.tick();
    BOOST_TEST(f.handler.restarts.back() == 8);
    BOOST_TEST(trace.all().find("host should request number of latency samples next") != std::string::npos);
    BOOST_TEST(f.processor->getLatencySamples() == uint32(man.getProcessDescription()->latency));
    BOOST_TEST(trace.all().find("QZ_VST3_Processor::getLatencySamples (") != std::string::npos);
}

BOOST_AUTO_TEST_CASE(notifications_latencyRestartsOnlyWhenTheAnswerChanges)
{
    Vst3Fixture f;
    f.offerRunLoop();
    QZ_AudioMan& man = *f.processor->getAudioMan();
    // Asking here fixes what the host already knows, and later notices are measured against this
    // answer.
    const uint32 start = f.processor->getLatencySamples();
    // Ticks first so that waiting flags are delivered, then counts over the whole history. The
    // results are therefore running totals, not the number since the last call.
    auto latencyRestarts = [&] {
        f.tick();
        return std::count_if(f.handler.restarts.begin(), f.handler.restarts.end(),
                             [](int32 flags) { return (flags & kLatencyChanged) != 0; });
    };
    // Reported again and again with the same answer (as opening the editor does): the host
    // hears nothing.
    man.notifyHost(3, 0);
    man.notifyHost(3, 0);
    BOOST_TEST(latencyRestarts() == 0);
    man.setLatency(int(start) + 100);
    // Read back from the engine instead of being taken as start + 100, so the test compares with
    // the latency the engine really holds.
    const uint32 later = uint32(man.getProcessDescription()->latency);
    BOOST_REQUIRE(later != start);
    man.notifyHost(3, 0);
    // Two notices before one tick are merged into a single restart.
    man.notifyHost(3, 0);
    BOOST_TEST(latencyRestarts() == 1);
    BOOST_TEST(f.processor->getLatencySamples() == later);
    man.setLatency(int(start) + 100);
    man.notifyHost(3, 0);
    BOOST_TEST(latencyRestarts() == 1);
    man.setLatency(int(start) + 200);
    man.notifyHost(3, 0);
    BOOST_TEST(latencyRestarts() == 2);
}

// A parameter queue that makes the engine notify the host while the block runs.
class NotifyingChanges : public vst3host::ParameterChanges
{
public:
    QZ_AudioMan* man = nullptr;
    int32 getParameterCount() override
    {
        // process asks for the count while it reads its input changes, which makes this a hook
        // into the middle of a block. The 0 returned means that no queue is fetched afterwards.
        man->notifyHost(2, 0);
        return 0;
    }
};

BOOST_AUTO_TEST_CASE(notifications_insideTheBlockWaitForTheHostsUiThread)
{
    Vst3Fixture f;
    f.offerRunLoop();
    NotifyingChanges changes;
    // Must be set before process runs, because getParameterCount uses the pointer without a check.
    changes.man = f.processor->getAudioMan();
    ProcessData data = f.blockData(64);
    data.inputParameterChanges = &changes;
    f.processor->process(data);
    BOOST_TEST(f.handler.restarts.empty());
    BOOST_TEST(f.processor->getPendingRestartFlags() == 4);
    f.tick();
    BOOST_REQUIRE(f.handler.restarts.size() == 1u);
    BOOST_TEST(f.handler.restarts[0] == 4);
    BOOST_TEST(f.processor->getPendingRestartFlags() == 0);
}

// A host whose context offers a run loop gets the news from its loop, without calling in.
class RunLoopHost : public vst3host::HostApplication
{
public:
    vst3host::PlugFrame* loop = nullptr;
    tresult queryInterface(const TUID iid, void** obj) override
    {
        // Only the run loop query is passed to the frame. While loop is null, the host behaves
        // like the plain one.
        if (loop && Linux::IRunLoop::iid.matches(iid))
            return loop->queryInterface(iid, obj);
        return HostApplication::queryInterface(iid, obj);
    }
};

BOOST_AUTO_TEST_CASE(notifications_fromAnotherThreadArriveThroughTheHostsRunLoop)
{
    // false, because the run loop is offered by the host object that is passed to initialize
    // below.
    Vst3Fixture f(false);
    vst3host::PlugFrame frame;
    RunLoopHost host;
    host.loop = &frame;
    BOOST_REQUIRE(f.processor->initialize(&host) == kResultOk);
    f.processor->setComponentHandler(&f.handler);
    // initialize registers the timer on the host's loop, and the notices are later delivered from
    // it.
    BOOST_TEST(frame.timerCount() == 1);
    std::thread other([&] { f.processor->getAudioMan()->notifyHost(2, 0); });
    other.join();
    BOOST_TEST(f.handler.restarts.empty());
    frame.runFor(200);
    BOOST_REQUIRE(f.handler.restarts.size() == 1u);
    BOOST_TEST(f.handler.restarts[0] == 4);
    // The notice came from another thread, but the host's handler must be called on the thread
    // that runs its loop.
    BOOST_TEST(f.handler.callsOffThread(std::this_thread::get_id()) == 0);
    // Called here because f was declared before frame and is destroyed after it: the timer has to
    // be taken off the loop while the loop still exists.
    f.processor->terminate();
    BOOST_TEST(frame.timerCount() == 0);
}

BOOST_AUTO_TEST_CASE(terminate_deletesTheEngineAndAllowsAnotherInitialize)
{
    Vst3Fixture f;
    BOOST_TEST(f.processor->terminate() == kResultOk);
    BOOST_TEST(f.processor->getAudioMan() == nullptr);
    // The buses go with the engine, so the next initialize starts from none and doesn't add a
    // second set.
    BOOST_TEST(f.processor->getBusCount(kAudio, kOutput) == 0);
    BOOST_TEST(f.processor->initialize(&f.application) == kResultOk);
    BOOST_TEST(f.processor->getAudioMan() != nullptr);
}

BOOST_AUTO_TEST_SUITE_END()
