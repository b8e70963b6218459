// libFuzzer harness for the values a VST 3 host hands the plug-in outside its state: the
// edit controller's parameter calls and text conversions, and the process call's parameter
// queues, note and legacy MIDI events and process context, with block lengths, NaNs,
// infinities and ids of every range. One instance of the product's processor serves all
// inputs, active and processing as in a host, so whatever an input leaves behind meets the
// next. Every sample rendered must be finite; any crash or sanitizer report is a fault.
//
// Fuzzed in a libFuzzer build, with clang (see fuzz_vst3state.cpp):
//   cmake --build build-fuzz --target zq_fuzz_vst3params
//   ZELQUORIN_BASE=$(mktemp -d) build-fuzz/tools/zq_fuzz_vst3params -timeout=20 -max_len=4096 corpus/
#include "FuzzBytes.h"
#include "QZ_AudioMan.h"
#include "QZ_Platform.h"
#include "QZ_VST3_Processor_diZo.h"
#include "QZ_VST3_utils.h"
#include "Vst3HostObjects.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
constexpr int kMaxBlock = 512;

void silent(const char*) {}

struct Rig
{
    vst3host::HostApplication application;
    vst3host::ComponentHandler handler;
    QZ_VST3_Processor* processor = new QZ_VST3_Processor_diZo;
    int published = 0;
    int internal = 0;
    std::vector<float> left = std::vector<float>(kMaxBlock);
    std::vector<float> right = std::vector<float>(kMaxBlock);

    Rig()
    {
        QZ_Platform::setDebugSink(&silent);
        processor->initialize(&application);
        ProcessSetup setup{kRealtime, kSample32, kMaxBlock, 44100.0};
        processor->setupProcessing(setup);
        processor->setActive(1);
        published = processor->getAudioMan()->getNumParameters(true);
        internal = processor->getAudioMan()->getNumParameters(false);
    }
};

Rig& rig()
{
    static Rig* instance = new Rig;
    return *instance;
}

// A value the way hosts send them: usual ones, the edges and whatever the bytes spell.
double value(FuzzBytes& in)
{
    static const double kValues[] = {0.0,
                                     1.0,
                                     0.5,
                                     -1.0,
                                     2.0,
                                     1e300,
                                     -1e300,
                                     std::numeric_limits<double>::quiet_NaN(),
                                     std::numeric_limits<double>::infinity(),
                                     -std::numeric_limits<double>::infinity(),
                                     std::numeric_limits<double>::denorm_min(),
                                     127.0};
    const int pick = in.nextByte();
    if (pick < 128)
        return kValues[pick % (sizeof kValues / sizeof kValues[0])];
    return in.nextDouble();
}

// An id of any range: published and unpublished parameters, MIDI controllers, bypass,
// program, and ids of nothing.
ParamID id(FuzzBytes& in, const Rig& r)
{
    const int kind = in.nextByte() % 6;
    const auto n = static_cast<std::uint32_t>(in.nextInt());
    switch (kind)
    {
    case 0: return r.published > 0 ? n % static_cast<std::uint32_t>(r.published) : 0;
    case 1: return 100000 + n % static_cast<std::uint32_t>(r.internal + 2);
    case 2: return 200000 + n % (17 * 130);
    case 3: return 400000 + n % 3;
    default: return n;
    }
}

// Names the parameter a check failed on, with its range and engine value, then stops.
[[noreturn]] void fail(const char* call, ParamID target, double answer, Rig& r)
{
    std::fprintf(stderr, "%s(%u) answered %g", call, static_cast<unsigned>(target), answer);
    if (const QZ_ParameterInfo* record = findZavoParameterRecord(r.processor->getAudioMan(), target))
        std::fprintf(stderr, " for %s [%g, %g], engine value %g", record->name, record->minValue,
                     record->maxValue, r.processor->getAudioMan()->getParameterValue(record->ParamID, false));
    std::fprintf(stderr, "\n");
    std::abort();
}

void text(FuzzBytes& in, String128 out)
{
    const int length = in.nextByte() % 24;
    for (int i = 0; i < length; ++i)
        out[i] = static_cast<char16>(in.nextByte());
    out[length] = 0;
}

void block(FuzzBytes& in, Rig& r)
{
    vst3host::ParameterChanges changes(16);
    vst3host::ParameterChanges outgoing(64);
    vst3host::EventList events(16);
    const int queues = in.nextByte() % 8;
    for (int q = 0; q < queues; ++q)
    {
        const ParamID target = id(in, r);
        const int points = 1 + in.nextByte() % 3;
        for (int p = 0; p < points; ++p)
            changes.add(target, in.nextInt(), value(in));
    }
    const int notes = in.nextByte() % 6;
    for (int e = 0; e < notes; ++e)
    {
        const int kind = in.nextByte() % 4;
        const int32 offset = in.nextByte() % 2 ? in.nextInt() : in.nextByte();
        const auto pitch = static_cast<int16>(in.nextInt());
        const auto channel = static_cast<int16>(in.nextByte() - 8);
        if (kind == 0)
            events.noteOn(offset, pitch, static_cast<float>(value(in)), channel, static_cast<float>(value(in)));
        else if (kind == 1)
            events.noteOff(offset, pitch, channel, static_cast<float>(value(in)));
        else if (kind == 2)
            events.polyPressure(offset, pitch, static_cast<float>(value(in)), channel);
        else
        {
            // JUCE's hosts' MIDI messages: program changes (130) mostly, any controller and value.
            const int control = in.nextByte();
            events.legacyMidi(offset, static_cast<uint8>(control % 2 ? kCtrlProgramChange : control),
                              static_cast<int8>(in.nextByte()), static_cast<int8>(channel), static_cast<int8>(in.nextByte()));
        }
    }
    ProcessContext context{};
    context.tempo = value(in);
    context.projectTimeMusic = value(in);
    context.barPositionMusic = value(in);
    context.timeSigNumerator = in.nextByte() - 2;
    context.timeSigDenominator = in.nextByte() - 2;
    const int length = (in.nextByte() * 4 + in.nextByte() % 4) % (kMaxBlock + 1);
    float* channels[2] = {r.left.data(), r.right.data()};
    AudioBusBuffers bus{};
    bus.numChannels = 2;
    bus.channelBuffers32 = channels;
    ProcessData data{};
    data.numSamples = length;
    data.numOutputs = 1;
    data.outputs = &bus;
    data.inputParameterChanges = &changes;
    data.outputParameterChanges = &outgoing;
    data.inputEvents = &events;
    data.processContext = in.nextByte() % 4 ? &context : nullptr;
    r.processor->process(data);
    for (int i = 0; i < length; ++i)
        if (!std::isfinite(r.left[static_cast<std::size_t>(i)]) || !std::isfinite(r.right[static_cast<std::size_t>(i)]))
            std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Rig& r = rig();
    FuzzBytes in{data, size};
    IEditController& controller = *r.processor;
    for (int step = 0; step < 48 && in.at < in.size; ++step)
    {
        String128 string{};
        switch (in.nextByte() % 9)
        {
        case 0: controller.setParamNormalized(id(in, r), value(in)); break;
        case 1:
        {
            const ParamID target = id(in, r);
            const ParamValue shown = controller.getParamNormalized(target);
            if (!std::isfinite(shown))
                fail("getParamNormalized", target, shown, r);
            break;
        }
        case 2: controller.getParamStringByValue(id(in, r), value(in), string); break;
        case 3:
        {
            ParamValue parsed = 0.5;
            const ParamID target = id(in, r);
            text(in, string);
            if (controller.getParamValueByString(target, string, parsed) == kResultOk && !(parsed >= 0.0 && parsed <= 1.0))
                std::abort();
            break;
        }
        case 4: controller.normalizedParamToPlain(id(in, r), value(in)); break;
        case 5:
        {
            const ParamValue normalized = controller.plainParamToNormalized(id(in, r), value(in));
            if (!(normalized >= 0.0 && normalized <= 1.0))
                std::abort();
            break;
        }
        case 6:
        {
            // Hosts deactivate and activate around setup changes.
            r.processor->setActive(0);
            ProcessSetup setup{kRealtime, kSample32, kMaxBlock, in.nextByte() % 2 ? 48000.0 : value(in)};
            r.processor->setupProcessing(setup);
            r.processor->setActive(1);
            break;
        }
        default: block(in, r); break;
        }
    }
    return 0;
}
