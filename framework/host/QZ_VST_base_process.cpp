// The VST 2 adapter's audio-thread side (block, channel pointers, transport, events) and
// the audio manager's notifications.
#include "QZ_VST_base.h"

#include "QZ_AudioMan.h"
#include "QZ_DenormalGuard.h"
#include "QZ_HostNotice.h"
#include "QZ_ProcessDescription.h"
#include "QZ_ProcessState.h"
#include "QZ_STD.h"
#include "QZ_ThreadCheck.h"
#include "QZ_TraceRing.h"
#include "QZ_Types.h"

#include <boost/thread/locks.hpp>
#include <boost/thread/recursive_mutex.hpp>

#include <atomic>
#include <optional>

namespace
{
// Shared by the instances in the process. setChunk compares the count with 2 to tell a chunk that
// comes with a song from a later one.
std::atomic<std::uint64_t> processCalls{0};
std::atomic<bool> deprecatedProcessLogged{false};
constexpr std::int32_t kTransportFlags = Vst2::kVstPpqPosValid | Vst2::kVstTempoValid | Vst2::kVstBarsValid |
                                         Vst2::kVstTimeSigValid;
} // namespace

std::atomic<bool> QZ_VST_base::songLoadedWithSong{false};

void QZ_VST_base::resetProcessWideState()
{
    // The flag for the deprecated call's trace is left as it is, so that message still appears
    // once per process after a reset.
    processCalls.store(0);
    songLoadedWithSong.store(false);
}

std::uint64_t QZ_VST_base::getProcessCallCount()
{
    return processCalls.load(std::memory_order_relaxed);
}

void QZ_VST_base::processReplacing(float** inputs, float** outputs, std::int32_t frames)
{
    renderReplacing(inputs, outputs, frames);
}

void QZ_VST_base::process(float** inputs, float** outputs, std::int32_t frames)
{
    // exchange returns the old value in one atomic step, so two audio threads arriving together
    // still give a single trace.
    if (!deprecatedProcessLogged.exchange(true))
        QZ_STD::trace("VST2.4 doesn't support process() anymore!");
    processReplacing(inputs, outputs, frames);
}

void QZ_VST_base::renderReplacing(float** inputs, float** outputs, std::int32_t frames)
{
    const QZ_STD::RealtimeTraceScope deferTraces;
    const QZ_ThreadCheck::AudioScope audioThread;
    // Counted before the early returns, so a call with zero frames counts too. Relaxed order is
    // enough because the number guards no other data.
    processCalls.fetch_add(1, std::memory_order_relaxed);
    if (!audioMan || frames <= 0)
        return;
    QZ_ProcessState* state = audioMan->getProcessState();
    if (!state)
        return;
    // Render mode from the host's process level.
    if (processLevelRecheck || audioMan->getRenderMode() == 1)
    {
        const std::int32_t level = getCurrentProcessLevel();
        // Offline gives 1, the other levels from 1 to 3 give 0, and anything else, such as level
        // 0, gives -1 for unknown.
        audioMan->setRenderMode(level == Vst2::kVstProcessLevelOffline ? 1 : (level >= 1 && level <= 3 ? 0 : -1));
        // From here on the host is asked again while the render mode is 1, so a return from
        // offline rendering is noticed.
        processLevelRecheck = false;
    }
    // The optional lives until the function returns, so a guard made here also covers the engine's
    // process call below.
    std::optional<QZ_Platform::DenormalGuard> denormals;
    if (state->simdLevel > 1)
        denormals.emplace();

    const QZ_ProcessDescription& d = *audioMan->getProcessDescription();
    // A synth counts as having no inputs, which leaves its input and sidechain pointers null in
    // both branches below.
    const int numInputs = synth ? 0 : d.inputBusses;
    // Host pointers are read only below the counts the record declares.
    const int hostInputs = inputs ? cEffect.numInputs : 0;
    const int hostOutputs = outputs ? cEffect.numOutputs : 0;
    // Cleared on each block, because the host may pass other buffers or fewer channels than last
    // time and an old pointer must not survive.
    for (int i = 0; i < 16; ++i)
    {
        state->inputs[i] = nullptr;
        state->outputs[i] = nullptr;
    }
    state->sidechains[0] = nullptr;
    state->sidechains[1] = nullptr;
    if (arrangementNegotiated)
    {
        if (numInputs > 0 && inputArrangement)
        {
            const int channels = inputArrangement->numChannels;
            for (int i = 0; i < channels && i < 16 && i < hostInputs; ++i)
                state->inputs[i] = inputs[i];
            // A mono input fills both sides: slot 1 repeats the pointer in slot 0.
            if (channels == 1)
                state->inputs[1] = state->inputs[0];
            if (channels > 2 && hostInputs > 2)
            {
                // The third channel feeds the sidechain; a fourth, when there is one, its
                // second side.
                state->sidechains[0] = inputs[2];
                state->sidechains[1] = (channels >= 4 && hostInputs >= 4) ? inputs[3] : inputs[2];
            }
        }
        if (outputArrangement)
        {
            const int channels = outputArrangement->numChannels;
            for (int i = 0; i < channels && i < 16 && i < hostOutputs; ++i)
                state->outputs[i] = outputs[i];
            // With one output channel both slots name the same host buffer, so a write through
            // either side lands in the same memory.
            if (channels == 1)
                state->outputs[1] = state->outputs[0];
        }
    }
    else
    {
        if (numInputs > 0)
        {
            for (int i = 0; i < 2 && i < hostInputs; ++i)
                state->inputs[i] = inputs[i];
            // Without a negotiated arrangement the sidechain needs a second input bus in the
            // description and a third host channel. With just three channels both sidechain sides
            // share inputs[2].
            if (numInputs > 1 && hostInputs > 2 && inputs[2])
            {
                state->sidechains[0] = inputs[2];
                state->sidechains[1] = hostInputs >= 4 ? inputs[3] : inputs[2];
            }
        }
        for (int i = 0; i < 2 && i < hostOutputs; ++i)
            state->outputs[i] = outputs[i];
    }

    // Transport.
    double tempo = 120.0;
    // These defaults, 120 BPM in 4/4 at position 0, stand when the host returns no time info.
    double ppqPos = 0.0;
    double barStart = 0.0;
    int numerator = 4;
    int denominator = 4;
    if (const VstTimeInfo* time = getTimeInfo(kTransportFlags))
    {
        tempo = time->tempo;
        ppqPos = time->ppqPos;
        barStart = time->barStartPos;
        numerator = time->timeSigNumerator;
        denominator = time->timeSigDenominator;
    }
    // A signature the division cannot take is read as 4/4.
    if (numerator <= 0 || denominator <= 0)
    {
        numerator = 4;
        denominator = 4;
    }
    state->tempo = tempo;
    state->blockLength = frames;
    // Bar length in quarter notes: 6/8 gives 6 * 4 / 8 = 3, and 7/8 gives 3.5. The division is
    // done in float to keep such halves.
    state->QuartersPerBar = static_cast<float>(numerator) * 4.0f / static_cast<float>(denominator);
    state->setCurrentQuarter(ppqPos, barStart);
    state->UpBeatQuarter = barStart;

    // Values set outside the block come first; while a state load holds the engine they
    // wait and the block is silence.
    boost::unique_lock<boost::recursive_mutex> engine(audioMan->getProcessLock(), boost::try_to_lock);
    // Held messages go in before the handed-over values. The lock stays held through process and
    // publishing, so a chunk import cannot start in the middle.
    if (engine.owns_lock())
    {
        applyHeldMidi();
        applyHandedValues();
    }
    // Runs with or without the lock. Publishing is skipped without it, since the values then
    // belong to the thread that holds the engine.
    audioMan->process();
    if (engine.owns_lock())
        publishEngineValues(true);
}

std::int32_t QZ_VST_base::processEvents(VstEvents* events)
{
    // The host hands the block's events over on its audio thread, before the block.
    const QZ_ThreadCheck::AudioScope audioThread;
    const QZ_STD::RealtimeTraceScope deferTraces;
    if (!audioMan || !events || !events->events)
        return 1;
    // A state load on another thread holds the engine: its meters and parameters are the
    // load's until it ends.
    boost::unique_lock<boost::recursive_mutex> engine(audioMan->getProcessLock(), boost::try_to_lock);
    // The lock is tried once for the whole list, so the messages of one call are either all
    // applied directly or all deferred.
    for (std::int32_t i = 0; i < events->numEvents; ++i)
    {
        const VstEvent* event = events->events[i];
        if (!event || event->type != Vst2::kVstMidiType)
            continue;
        const auto* midi = static_cast<const VstMidiEvent*>(event);
        const unsigned char bytes[3] = {static_cast<unsigned char>(midi->midiData[0]),
                                        static_cast<unsigned char>(midi->midiData[1] & 0x7F),
                                        static_cast<unsigned char>(midi->midiData[2] & 0x7F)};
        // Below 0x80 is no status byte, and from 0xF0 on come system messages, which carry no
        // channel.
        if (bytes[0] < 0x80 || bytes[0] >= 0xF0)
            continue;
        // A negative offset becomes 0; cast straight to unsigned it would turn into a huge stamp.
        const auto stamp = static_cast<unsigned>(event->deltaFrames < 0 ? 0 : event->deltaFrames);
        applyMidiMessage(bytes, stamp, !engine.owns_lock());
    }
    return 1;
}

void QZ_VST_base::applyHeldMidi()
{
    // The caller holds the engine's lock. The stamp is 0 because the old offsets belonged to an
    // earlier block, and deferred is false so that nothing returns to the list being read.
    for (int i = 0; i < heldMidiCount; ++i)
        applyMidiMessage(heldMidi[i].bytes, 0, false);
    heldMidiCount = 0;
}

void QZ_VST_base::applyMidiMessage(const unsigned char* bytes, unsigned stamp, bool deferred)
{
    const int channel = bytes[0] & 0x0F;
    const int data1 = bytes[1];
    const int data2 = bytes[2];
    const auto send = [&](int type, float field1, float field2) {
        if (deferred)
            audioMan->queueMidiEvent(type, channel, field1, field2, stamp);
        else
            audioMan->handleMidiEvent(type, channel, field1, field2, stamp);
    };
    const int status = bytes[0] & 0xF0;
    // Must come before the switch, whose controller and program cases act on the manager at once
    // and do not go through send.
    if (deferred && (status == 0xB0 || status == 0xC0))
    {
        // The array is fixed so that the audio thread allocates nothing. Once 64 messages wait,
        // further ones are dropped and traced.
        if (heldMidiCount < kHeldMidiMessages)
            heldMidi[heldMidiCount++] = HeldMidiMessage{{bytes[0], bytes[1], bytes[2]}};
        else
            QZ_STD::trace("VST2: a MIDI controller message was dropped while a state loaded");
        return;
    }
    switch (bytes[0] & 0xF0)
    {
    case 0x80: send(QZ_MidiEventType::kNote, static_cast<float>(data1), 0.0f); break;
    // Velocity 0 yields the same event as a note-off, as MIDI running status relies on.
    case 0x90: send(QZ_MidiEventType::kNote, static_cast<float>(data1), static_cast<float>(data2)); break;
    case 0xA0: send(QZ_MidiEventType::kPressure, static_cast<float>(data1), static_cast<float>(data2) / 127.0f); break;
    case 0xB0: audioMan->handleMidiController(channel, data1, data2, static_cast<int>(stamp)); break;
    case 0xC0:
    {
        char name[64] = {};
        if (audioMan->setMidiProgram(data1, name))
        {
            storeProgramName(name);
            // The editor refreshes at its next tick, on its own thread.
            markPresetForEditor();
        }
        break;
    }
    // Channel pressure has no key, so -1 stands where 0xA0 passes its note number.
    case 0xD0: send(QZ_MidiEventType::kPressure, -1.0f, static_cast<float>(data1) / 127.0f); break;
    // Joins two 7-bit halves, low half first, and centres them: bytes 0 and 64 give 8192 and so
    // 0.0, 0 and 0 give -1.0, 127 and 127 give 8191 / 8192, just under 1.
    case 0xE0: send(QZ_MidiEventType::kPitchBend, 0.0f, static_cast<float>((data1 | (data2 << 7)) - 8192) / 8192.0f); break;
    default: break;
    }
}

void QZ_VST_base::onAudioManNotification(int type, int value)
{
    if (!audioMan)
        return;
    switch (type)
    {
    case kHostParameterChanged:
    {
        const QZ_ParameterInfo* info = audioMan->getParameterInfo(value, false);
        if (!info)
            return;
        // A complex parameter has no single float to normalise for the host, so it is just marked
        // for the editor.
        if (info->baseType() == k_complex)
        {
            guiChanges.markParameter(info->ParamID);
            return;
        }
        const float normalised = normaliseForHost(*info, audioMan->getParameterValue(info->ParamID, false));
        // An automatable parameter with a published index uses that index; otherwise the internal
        // range is used, so ParamID 12 becomes 10012.
        const std::int32_t hostIndex = (info->hasFlag(kPF_automatable) && info->publishedIndex >= 0)
                                           ? info->publishedIndex
                                           : info->ParamID + kInternalIndexBase;
        // Takes the same road as a host's change, so while resumed the value waits for the next
        // block.
        setParameter(hostIndex, normalised);
        return;
    }
    case kHostProgramChanged:
    {
        if (importingChunk)
            return;
        char name[64] = {};
        audioMan->getPresetName(name, sizeof name);
        setProgramName(name);
        return;
    }
    case kHostLatencyChanged:
    {
        const QZ_ProcessDescription& d = *audioMan->getProcessDescription();
        QZ_STD::trace("%s VST telling %s about %d samples latency", d.productName, audioMan->getHostName(), value);
        // The new delay is stored first, because ioChanged prompts the host to read it again.
        setInitialDelay(value);
        ioChanged();
        return;
    }
    default: return;
    }
}
