// The VST 3 process call: incoming parameter changes, events, transport, channel pointers,
// the engine's block and the values that go back to the host. Audio thread: nothing here
// allocates, waits on a lock (the engine's process lock is only tried) or calls the editor.
#include "QZ_VST3_Processor.h"

#include "QZ_AudioMan.h"
#include "QZ_DenormalGuard.h"
#include "QZ_Guarded.h"
#include "QZ_IdleThread.h"
#include "QZ_ParaMan.h"
#include "QZ_ProcessState.h"
#include "QZ_STD.h"
#include "QZ_ThreadCheck.h"
#include "QZ_TraceRing.h"
#include "QZ_VST3_utils.h"

#include <boost/thread/locks.hpp>
#include <boost/thread/recursive_mutex.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <thread>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
int clampChannel(int channel)
{
    return (channel >= 0 && channel <= 15) ? channel : 0;
}

// Marks the thread that is inside process for as long as the block runs.
struct ProcessScope
{
    std::atomic<std::thread::id>& thread;
    explicit ProcessScope(std::atomic<std::thread::id>& t) : thread(t)
    {
        thread.store(std::this_thread::get_id(), std::memory_order_release);
    }
    ~ProcessScope() { thread.store(std::thread::id(), std::memory_order_release); }
};
} // namespace

tresult QZ_VST3_Processor::process(ProcessData& data)
{
    const QZ_STD::RealtimeTraceScope deferTraces;
    const QZ_ThreadCheck::AudioScope audioThread;
    return QZ_STD::guarded("QZ_VST3_Processor::process", kInternalError, [&] { return processBlock(data); });
}

tresult QZ_VST3_Processor::processBlock(ProcessData& data)
{
    QZ_ThreadCheck::assertAudioThread();
    if (!audioMan || !audioMan->getProcessState())
        return kNotInitialized;
    {
        ProcessScope scope(processThread);
        lastBlockThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
        lastBlockNanos.store(steadyNanos(), std::memory_order_release);
        const QZ_Platform::DenormalGuard guard;
        // Other threads hand their work on the engine to the blocks (withEngine); only a load of
        // another sound holds it, after the output faded out: this block stays silent and its
        // values and events wait for the next one.
        boost::unique_lock<boost::recursive_mutex> engine(audioMan->getProcessLock(), boost::try_to_lock);
        const bool locked = engine.owns_lock();
        if (locked)
            applyQueuedChanges();
        if (data.inputParameterChanges)
            applyParameterChanges(data.inputParameterChanges, !locked);
        if (data.inputEvents)
            applyEvents(data.inputEvents, !locked);
        if (locked)
        {
            // A program that waited for its fade loads before the block.
            if (fadeGain <= 0.0f && programFading.load(std::memory_order_relaxed))
                takeFadedProgram();
            applyTransport(data);
            renderAudio(data);
            mirrorEngineValues(true);
            runAskedWork();
        }
        else
            skipBlock(data);
        applyFade(data);
        // Written with the engine held, as a load that takes a faded program writes it.
        if (locked)
            blocksSound = lastSampleSounds(data);
    }
    // Without a timer from the host the idle work follows rendered time.
    if (QZ_IdleThread* own = idleThread.load(std::memory_order_acquire))
        own->noteRendered(data.numSamples);
    // Restart requests of the block wait for the host's UI thread.
    return kResultOk;
}

bool QZ_VST3_Processor::splitMidiId(ParamID id, int& channel, int& controller) const
{
    if (id < kMidiParameterBase || id >= kMidiParameterEnd)
        return false;
    const int i = static_cast<int>(id - kMidiParameterBase);
    channel = i / kMidiControllersPerChannel;
    controller = i % kMidiControllersPerChannel;
    return channel <= 15;
}

int QZ_VST3_Processor::midiSlot(int controller)
{
    switch (controller)
    {
    case kCtrlBankSelectMSB: return 6;
    case kCtrlModWheel: return 2;
    case kCtrlExpression: return 4;
    case kCtrlSustainOnOff: return 5;
    case kAfterTouch: return 3;
    case kPitchBend: return 1;
    default: return 0;
    }
}

bool QZ_VST3_Processor::setMidiParameter(int channel, int controller, ParamValue value, int timestamp)
{
    QZ_ThreadCheck::assertAudioThread();
    const int value7 = toMidiValue(value);
    midiValues[midiSlot(controller)][channel].store(value, std::memory_order_relaxed);
    if (controller < 128)
    {
        const int bank = audioMan->getCurrentMidiBank();
        audioMan->handleMidiController(channel, controller, value7, timestamp);
        return controller == kCtrlBankSelectMSB && audioMan->getCurrentMidiBank() != bank;
    }
    if (controller == 128)
        audioMan->handleMidiEvent(QZ_MidiEventType::kPressure, channel, -1.0f, static_cast<float>(value),
                                  static_cast<unsigned>(timestamp));
    else
        audioMan->handleMidiEvent(QZ_MidiEventType::kPitchBend, channel, 0.0f, static_cast<float>(2.0 * value - 1.0),
                                  static_cast<unsigned>(timestamp));
    return false;
}

bool QZ_VST3_Processor::setProgram(ParamValue value)
{
    QZ_ThreadCheck::assertAudioThread();
    const int program = toMidiValue(value);
    currentProgram.store(program, std::memory_order_relaxed);
    takenProgram = program;
    // Hosts write the current program back after every reload (Qtractor does): loaded again,
    // it would cut the notes and ask for the next reload. The same number in another bank is
    // another program.
    const int bank = audioMan->getCurrentMidiBank();
    if (program == appliedProgram && bank == appliedBank)
        return false;
    // Over sounding blocks the old sound fades out first: the program loads in the block where
    // the output has gone silent (processBlock), and fades in.
    if (onProcessThread() && blocksSound && audioMan->namesMidiProgram(program))
    {
        fadingProgram = value;
        programFading.store(true, std::memory_order_relaxed);
        return false;
    }
    // A number that names no program of the bank (Qtractor folds the bank into it) keeps the
    // sound and the program applied before: nothing to show, nothing for the host to reread.
    char name[64] = {};
    if (!audioMan->setMidiProgram(program, name))
        return false;
    appliedProgram = program;
    appliedBank = bank;
    // While blocks render the editor reads the copy of the work's end: it hears of the program
    // with that copy (mirrorEngineValues).
    if (active.load(std::memory_order_acquire))
        readings.holdPresetChange();
    else
        guiChanges.markPresetChanged();
    return true;
}

void QZ_VST3_Processor::takeFadedProgram()
{
    programFading.store(false, std::memory_order_relaxed);
    blocksSound = false;
    if (setProgram(fadingProgram))
        pendingRestartFlags.fetch_or(kParamValuesChanged | kParamTitlesChanged);
}

bool QZ_VST3_Processor::lastSampleSounds(const ProcessData& data)
{
    // A program changed where the last sample is not zero would step; checked on the main
    // output's last sample alone, which costs a block nothing.
    if (data.numOutputs <= 0 || !data.outputs || data.numSamples <= 0 || !data.outputs[0].channelBuffers32)
        return false;
    const AudioBusBuffers& out = data.outputs[0];
    for (int32 c = 0; c < out.numChannels && c < 2; ++c)
        if (const float* channel = out.channelBuffers32[c]; channel && channel[data.numSamples - 1] != 0.0f)
            return true;
    return false;
}

void QZ_VST3_Processor::applyParameterChanges(IParameterChanges* changes, bool deferred)
{
    QZ_ThreadCheck::assertAudioThread();
    const int32 count = changes->getParameterCount();
    for (int32 i = 0; i < count; ++i)
    {
        IParamValueQueue* queue = changes->getParameterData(i);
        if (!queue)
            continue;
        const int32 points = queue->getPointCount();
        int32 offset = 0;
        ParamValue value = 0.0;
        // A point that is no number is skipped; others are clamped to 0..1.
        if (points <= 0 || queue->getPoint(points - 1, offset, value) != kResultOk || !checkNormalized(value))
            continue;
        const ParamID id = queue->getParameterId();
        int channel = 0;
        int controller = 0;
        if (deferred && handOffSlot(id) >= 0)
        {
            // Program and bank changes ask the host when they are applied: asked now as well,
            // the host would reread the values before them and be asked again after.
            queueForBlock(id, value);
            continue;
        }
        if (id < kMidiParameterBase)
        {
            const QZ_ParameterInfo* record = findZavoParameterRecord(audioMan, id);
            if (!record)
            {
                QZ_STD::trace("VST3 got bad parameter %d", static_cast<int>(id));
                continue;
            }
            const ZavoParameter parameter(*record);
            audioMan->setParameterValue(record->ParamID, static_cast<float>(parameter.toPlain(value)), false);
            if (paraMan)
                paraMan->acknowledgeChange(record->ParamID);
            flagViewChange(record->ParamID);
        }
        else if (splitMidiId(id, channel, controller))
        {
            // Hosts resend a track's bank select at every start (Qtractor): only another bank
            // has other program names.
            if (setMidiParameter(channel, controller, value, offset))
                pendingRestartFlags.fetch_or(kParamTitlesChanged);
        }
        else if (id == kBypassParameterId)
            audioMan->setBypass(value > 0.5);
        else if (id == kProgramParameterId)
        {
            if (setProgram(value))
                pendingRestartFlags.fetch_or(kParamValuesChanged | kParamTitlesChanged);
        }
        else
            QZ_STD::trace("VST3 got bad parameter %d", static_cast<int>(id));
    }
}

void QZ_VST3_Processor::applyEvents(IEventList* events, bool deferred)
{
    QZ_ThreadCheck::assertAudioThread();
    // Without the engine's lock the events only join its queue: its meters and parameters
    // are the state load's until the next block.
    const auto send = [&](int type, int channel, float field1, float field2, unsigned offset) {
        if (deferred)
            audioMan->queueMidiEvent(type, channel, field1, field2, offset);
        else
            audioMan->handleMidiEvent(type, channel, field1, field2, offset);
    };
    const int32 count = events->getEventCount();
    for (int32 i = 0; i < count; ++i)
    {
        Event e{};
        if (events->getEvent(i, e) != kResultOk)
            continue;
        const unsigned offset = static_cast<unsigned>(e.sampleOffset > 0 ? e.sampleOffset : 0);
        switch (e.type)
        {
        case Event::kNoteOnEvent:
        {
            // Values that are no numbers cannot become a key or a velocity.
            if (!std::isfinite(e.noteOn.tuning) || !std::isfinite(e.noteOn.velocity))
                break;
            const int channel = clampChannel(e.noteOn.channel);
            QZ_STD::trace("Note on: id: %d, pitch %d %f, offset: %d", channel, static_cast<int>(e.noteOn.pitch),
                          static_cast<double>(e.noteOn.velocity), static_cast<int>(e.sampleOffset));
            send(QZ_MidiEventType::kNote, channel, static_cast<float>(e.noteOn.pitch) + e.noteOn.tuning * 0.01f,
                 std::clamp(e.noteOn.velocity, 0.0f, 1.0f) * 127.0f, offset);
            break;
        }
        case Event::kNoteOffEvent:
        {
            if (!std::isfinite(e.noteOff.tuning))
                break;
            const int channel = clampChannel(e.noteOff.channel);
            QZ_STD::trace("Note off: id: %d, pitch: %d, offset: %d", channel, static_cast<int>(e.noteOff.pitch),
                          static_cast<int>(e.sampleOffset));
            send(QZ_MidiEventType::kNote, channel, static_cast<float>(e.noteOff.pitch) + e.noteOff.tuning * 0.01f, 0.0f,
                 offset);
            break;
        }
        case Event::kPolyPressureEvent:
            if (!std::isfinite(e.polyPressure.pressure))
                break;
            send(QZ_MidiEventType::kPressure, clampChannel(e.polyPressure.channel), static_cast<float>(e.polyPressure.pitch),
                 e.polyPressure.pressure, offset);
            break;
        case Event::kLegacyMIDICCOutEvent:
        {
            // JUCE's hosts hand a MIDI program change over this way (its bank select comes
            // through the MIDI mapping, before the events); the other kinds stay unused.
            if (e.midiCCOut.controlNumber != kCtrlProgramChange || e.midiCCOut.value < 0)
                break;
            const ParamValue value = e.midiCCOut.value / 127.0;
            if (deferred)
                queueForBlock(kProgramParameterId, value);
            else if (setProgram(value))
                pendingRestartFlags.fetch_or(kParamValuesChanged | kParamTitlesChanged);
            break;
        }
        case Event::kNoteExpressionValueEvent:
            QZ_STD::trace("case Event::kNoteExpressionValueEvent: typeId: %d, noteIdL %d, value: %f",
                          static_cast<int>(e.noteExpressionValue.typeId), static_cast<int>(e.noteExpressionValue.noteId),
                          e.noteExpressionValue.value);
            break;
        default:
            break;
        }
    }
}

void QZ_VST3_Processor::applyTransport(ProcessData& data)
{
    QZ_ThreadCheck::assertAudioThread();
    QZ_ProcessState& state = *audioMan->getProcessState();
    state.blockLength = data.numSamples;
    double tempo = 120.0;
    double song = 0.0;
    double bar = 0.0;
    int numerator = 4;
    int denominator = 4;
    if (const ProcessContext* context = data.processContext)
    {
        // No tempo, or one that is no number, plays at 120.
        tempo = (context->tempo == 0.0 || !std::isfinite(context->tempo)) ? 120.0 : context->tempo;
        song = std::isfinite(context->projectTimeMusic) ? context->projectTimeMusic : 0.0;
        bar = std::isfinite(context->barPositionMusic) ? context->barPositionMusic : 0.0;
        numerator = context->timeSigNumerator;
        denominator = context->timeSigDenominator;
    }
    // A signature the host left empty would divide by zero.
    if (numerator <= 0 || denominator <= 0)
    {
        numerator = 4;
        denominator = 4;
    }
    state.tempo = tempo;
    state.QuartersPerBar = static_cast<float>(numerator * 4) / static_cast<float>(denominator);
    state.setCurrentQuarter(song, bar);
    state.UpBeatQuarter = bar;
}

void QZ_VST3_Processor::renderAudio(ProcessData& data)
{
    QZ_ThreadCheck::assertAudioThread();
    QZ_ProcessState& state = *audioMan->getProcessState();
    const AudioBusBuffers* out = nullptr;
    std::uint32_t handed = 0; // host output channels the engine writes itself
    if (state.blockLength != 0)
    {
        // Hosts send flush calls without buses: nothing to render into.
        if (data.numOutputs <= 0 || !data.outputs || data.outputs[0].numChannels <= 0)
            return;
        out = &data.outputs[0];
        // Buffers of earlier blocks may be gone: no pointer outlives its block.
        for (int c = 0; c < 16; ++c)
            state.inputs[c] = state.outputs[c] = nullptr;
        state.sidechains[0] = state.sidechains[1] = nullptr;
        const QZ_ProcessDescription& d = *audioMan->getProcessDescription();
        const AudioBusBuffers* in = (data.numInputs > 0 && data.inputs) ? &data.inputs[0] : nullptr;
        float* const* outBuffers = out->channelBuffers32;
        if (in && in->numChannels >= 4)
        {
            if (d.inputBusses != 0)
            {
                for (int c = 0; c < 16; ++c)
                    state.inputs[c] = (c < in->numChannels && in->channelBuffers32) ? in->channelBuffers32[c] : nullptr;
            }
            for (int c = 0; c < 16; ++c)
                state.outputs[c] = (c < out->numChannels && outBuffers) ? outBuffers[c] : nullptr;
            if (out->numChannels == 1)
                state.outputs[1] = state.outputs[0];
        }
        else
        {
            if (d.inputBusses > 0 && in && in->numChannels > 0 && in->channelBuffers32)
            {
                state.inputs[0] = in->channelBuffers32[0];
                state.inputs[1] = in->channelBuffers32[in->numChannels > 1 ? 1 : 0];
            }
            if (std::has_single_bit(mainInputArrangement))
                state.inputs[1] = state.inputs[0];
            if (d.inputBusses > 1 && data.numInputs > 1 && data.inputs && data.inputs[1].channelBuffers32 &&
                data.inputs[1].numChannels >= 1)
            {
                const AudioBusBuffers& side = data.inputs[1];
                state.sidechains[0] = side.channelBuffers32[0];
                state.sidechains[1] = side.channelBuffers32[side.numChannels > 1 ? 1 : 0];
                if (std::has_single_bit(sidechainArrangement))
                    state.sidechains[1] = state.sidechains[0];
            }
            state.outputs[0] = outBuffers ? outBuffers[0] : nullptr;
            if (std::has_single_bit(mainOutputArrangement) || out->numChannels == 1)
                state.outputs[1] = state.outputs[0];
            else if (outBuffers)
                state.outputs[1] = outBuffers[1];
        }
        for (int c = 0; c < 16 && c < out->numChannels; ++c)
            if (outBuffers && outBuffers[c] && state.outputs[c] == outBuffers[c])
                handed |= 1u << c;
    }
    audioMan->process();
    if (out)
        fillUnrenderedOutputs(*out, handed, data.numSamples);
    sendOutgoingChanges(data.outputParameterChanges);
}

void QZ_VST3_Processor::fillUnrenderedOutputs(const AudioBusBuffers& out, std::uint32_t handed, int32 samples)
{
    QZ_ThreadCheck::assertAudioThread();
    // Every channel the host handed over carries this block: a mono render is doubled onto
    // the second channel, the rest is silence, never what the buffer held before.
    float* const* buffers = out.channelBuffers32;
    if (!buffers || samples <= 0)
        return;
    const std::size_t bytes = sizeof(float) * static_cast<std::size_t>(samples);
    for (int32 c = 0; c < out.numChannels; ++c)
    {
        float* channel = buffers[c];
        if (!channel || (c < 16 && (handed & (1u << c))))
            continue;
        if (c == 1 && buffers[0] && (handed & 1u))
            std::memcpy(channel, buffers[0], bytes);
        else
            std::memset(channel, 0, bytes);
    }
}

void QZ_VST3_Processor::sendOutgoingChanges(IParameterChanges* changes)
{
    QZ_ThreadCheck::assertAudioThread();
    if (changes)
        for (int i = 0; i < outgoingCount; ++i)
        {
            const QZ_ParameterInfo* record = audioMan->getParameterInfo(outgoing[i].index, false);
            if (!record || !record->hasFlag(kPF_automatable))
                continue;
            const ZavoParameter parameter(*record);
            int32 queueIndex = 0;
            IParamValueQueue* queue = changes->addParameterData(parameter.getInfo().id, queueIndex);
            if (!queue)
                continue;
            int32 pointIndex = 0;
            queue->addPoint(0, parameter.toNormalized(outgoing[i].value), pointIndex);
        }
    outgoingCount = 0;
}
