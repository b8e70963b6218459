// The audio manager's MIDI event entry, queue and dispatch.
#include "QZ_AudioMan.h"

#include "QZ_AudioManPreferenceLink.h"
#include "QZ_HostNotice.h"
#include "QZ_STD.h"
#include "QZ_ThreadCheck.h"
#include "QZ_Types.h"

#include "QZ_ParameterInterface.h"
#include "QZ_ProcessState.h"

#include <cstring>

// Takes MIDI from outside, either as ready events or as raw bytes that receiveMidiBytes and
// handleMidiController decode, and queues it with sample timestamps until the audio thread hands
// it to nextMidiReceiver. The plain route hands over and carries over by block time. The latent
// route adds latentShift first, for an engine whose clock runs behind the block because input is
// held back. There beginLatentEvents comes before the block's chunks, dispatchLatentEvents runs
// once per chunk, and carryOverLatentEvents follows the last one.
void QZ_AudioMan::handleMidiEvent(int type, int id, float field1, float field2, unsigned timestamp)
{
    if (std::strcmp(hostName, "AULab") == 0)
        timestamp = 0;
    // kSustain is the upper bound of accepted types, so a type numbered above it would be dropped
    // here.
    if (type == QZ_MidiEventType::kUnused || type > QZ_MidiEventType::kSustain || type < 0)
        return;
    // Applied right away instead of queued, so timestamp and field2 play no part, no receiver is
    // needed and the activity meter stays as it is.
    if (type == QZ_MidiEventType::kParameterAtOnce)
    {
        // The id comes from outside: only a parameter of the table.
        if (paraMan && getParameterInfo(id, false))
            paraMan->setParameterValue(id, field1, processState ? processState->sampleRate : 44100.0f, false);
        return;
    }
    if (nextMidiReceiver)
        queueMidiEvent(type, id, field1, field2, timestamp);
    // Lit even when no receiver is connected. processMultiChannel multiplies it by 0.97 per block,
    // so it falls to about half in 23 blocks.
    setMeter(kMidiActivity, 1.0f);
}

// The result tells whether the queue took the event; carryOverLatentEvents relies on it to report
// a loss.
bool QZ_AudioMan::queueMidiEvent(int type, int id, float field1, float field2, unsigned timestamp)
{
    return eventQueue.append(type, id, field1, field2, timestamp);
}

void QZ_AudioMan::swapMidiEventBuffers()
{
    QZ_ThreadCheck::assertAudioThread();
    eventQueue.swap();
}

void QZ_AudioMan::sortMidiEvents()
{
    QZ_ThreadCheck::assertAudioThread();
    if (eventQueue.size() > 0)
        eventQueue.sort();
}

void QZ_AudioMan::dispatchMidiEvents(unsigned from, unsigned to)
{
    QZ_ThreadCheck::assertAudioThread();
    if (!nextMidiReceiver)
        return;
    const int count = eventQueue.size();
    for (int i = 0; i < count; ++i)
    {
        const QZ_MidiEvent& event = eventQueue.at(i);
        // The window includes from but not to, so adjoining windows deliver an event once: with
        // 0-64 and 64-128, an event at 64 goes out in the second, at offset 0.
        if (event.timestamp >= from && event.timestamp < to)
            nextMidiReceiver->receiveEvent(event.type, event.id, event.field1, event.field2, event.timestamp - from);
    }
}

// Requeues what the block did not reach, rebased to the next block's start: with 480 processed, an
// event at 500 comes back at 20. The comparison also keeps the unsigned subtraction from wrapping.
void QZ_AudioMan::carryOverMidiEvents(unsigned processed)
{
    QZ_ThreadCheck::assertAudioThread();
    const int count = eventQueue.size();
    for (int i = 0; i < count; ++i)
    {
        const QZ_MidiEvent& event = eventQueue.at(i);
        if (event.timestamp >= processed)
            queueMidiEvent(event.type, event.id, event.field1, event.field2, event.timestamp - processed);
    }
}

void QZ_AudioMan::beginLatentEvents(int shift)
{
    // A negative shift has to become 0, since the later cast to unsigned would turn it into a huge
    // offset.
    latentShift = shift > 0 ? shift : 0;
}

void QZ_AudioMan::dispatchLatentEvents(unsigned from, unsigned to)
{
    QZ_ThreadCheck::assertAudioThread();
    if (!nextMidiReceiver)
        return;
    // The waiting events all came before the block's own, so they go first.
    for (int i = 0; i < latentCount; ++i)
    {
        const QZ_MidiEvent& event = latentEvents[i];
        if (event.timestamp >= from && event.timestamp < to)
            nextMidiReceiver->receiveEvent(event.type, event.id, event.field1, event.field2, event.timestamp - from);
    }
    const auto shift = static_cast<unsigned>(latentShift);
    const int count = eventQueue.size();
    for (int i = 0; i < count; ++i)
    {
        const QZ_MidiEvent& event = eventQueue.at(i);
        // Waiting events are already on the engine's clock; only the block's own need the shift.
        // With a shift of 10, an event at 8 lies at 18 and reaches the window 16-32 at offset 2.
        const unsigned at = event.timestamp + shift;
        if (at >= from && at < to)
            nextMidiReceiver->receiveEvent(event.type, event.id, event.field1, event.field2, at - from);
    }
}

void QZ_AudioMan::carryOverLatentEvents(unsigned processed)
{
    QZ_ThreadCheck::assertAudioThread();
    int kept = 0;
    for (int i = 0; i < latentCount; ++i)
    {
        QZ_MidiEvent event = latentEvents[i];
        if (event.timestamp < processed)
            continue;
        event.timestamp -= processed;
        // Compacts in place: kept never passes i, so no unread event is overwritten.
        latentEvents[kept++] = event;
    }
    const auto shift = static_cast<unsigned>(latentShift);
    const int count = eventQueue.size();
    for (int i = 0; i < count; ++i)
    {
        const QZ_MidiEvent& event = eventQueue.at(i);
        const unsigned at = event.timestamp + shift;
        if (at < processed)
            continue;
        // The waiting store fills first, then the queue takes the overflow; an event is lost only
        // when both refuse it.
        if (kept < kLatentCapacity)
        {
            latentEvents[kept] = event;
            latentEvents[kept++].timestamp = at - processed;
        }
        else if (!queueMidiEvent(event.type, event.id, event.field1, event.field2, at - processed))
            QZ_STD::trace("ALERT! latent MIDI events full, one lost");
    }
    latentCount = kept;
}

// Returns the length of the message handled, 2 or 3 bytes, or 0 if nothing was handled. The buffer
// must hold the whole message, as no length is passed.
int QZ_AudioMan::receiveMidiBytes(const unsigned char* bytes, int timestamp)
{
    QZ_ThreadCheck::assertAudioThread();
    if (!bytes)
        return 0;
    const int status = bytes[0] & 0xF0;
    const int channel = bytes[0] & 0x0F;
    const auto stamp = static_cast<unsigned>(timestamp);
    switch (status)
    {
    // A note-off becomes a note with velocity 0, the same event that a 0x90 message with velocity
    // 0 gives.
    case 0x80: handleMidiEvent(QZ_MidiEventType::kNote, channel, bytes[1], 0.0f, stamp); return 3;
    case 0x90: handleMidiEvent(QZ_MidiEventType::kNote, channel, bytes[1], bytes[2], stamp); return 3;
    case 0xA0: handleMidiEvent(QZ_MidiEventType::kPressure, channel, bytes[1], bytes[2] * kMidiValueScale, stamp); return 3;
    case 0xB0: handleMidiController(channel, bytes[1], bytes[2], timestamp); return 3;
    case 0xC0:
        if (setMidiProgram(bytes[1], nullptr))
            notifyHost(kHostProgramChanged, 0);
        return 2;
    // Channel pressure has no key, so field1 is -1 where key pressure carries the note number.
    case 0xD0: handleMidiEvent(QZ_MidiEventType::kPressure, channel, -1.0f, bytes[1] * kMidiValueScale, stamp); return 2;
    case 0xE0:
    {
        // Two 7-bit halves, low one first, centred on 8192: bytes 0 and 64 give 0, bytes 0 and 0
        // give -1.0, and 127 and 127 give 8191, just under 1.0.
        const int bend = bytes[2] * 128 + bytes[1] - 8192;
        handleMidiEvent(QZ_MidiEventType::kPitchBend, channel, 0.0f, static_cast<float>(bend) * (1.0f / 8192.0f), stamp);
        return 3;
    }
    default: return 0; // data bytes and system messages
    }
}

void QZ_AudioMan::handleMidiController(int channel, int controller, int value, int timestamp)
{
    QZ_ThreadCheck::assertAudioThread();
    const auto stamp = static_cast<unsigned>(timestamp);
    switch (controller)
    {
    case 0:
        currentMidiBank.store(value, std::memory_order_relaxed);
        QZ_STD::trace("MidiBankSelect %d", value);
        return;
    case 64: handleMidiEvent(QZ_MidiEventType::kSustain, channel, 64.0f, static_cast<float>(value), stamp); return;
    case 123: handleMidiEvent(QZ_MidiEventType::kAllNotesOff, channel, 123.0f, static_cast<float>(value), stamp); return;
    // The only special case that breaks instead of returning: the mod wheel is also sent as a
    // plain controller and can be learned, while 0, 64 and 123 cannot.
    case 1: handleMidiEvent(QZ_MidiEventType::kModWheel, channel, 1.0f, value * kMidiValueScale, stamp); break;
    default: break;
    }
    handleMidiEvent(QZ_MidiEventType::kController, channel, static_cast<float>(controller), value * kMidiValueScale, stamp);
    if (!preferenceLink)
        return;

    // MIDI learn. A table busy on another thread keeps the slot waiting for the next controller.
    int waiting = 0;
    for (int i = 0; i < numMidiLearnParameters; ++i)
    {
        const int parameter = midiLearnParameters[i];
        if (parameter < 0)
            continue;
        if (preferenceLink->learnMidiController(*this, channel, controller, parameter))
            midiLearnParameters[i] = -1;
        else
            ++waiting;
    }
    // The list is reset only when no slot waits. Until then learned slots stay in it as -1 and are
    // skipped.
    if (waiting == 0)
        numMidiLearnParameters = 0;

    preferenceLink->applyMidiAssignments(*this, channel, controller, value);
}

QZ_MidiAssignPage* QZ_AudioMan::getMidiAssignPage(int page)
{
    return preferenceLink ? preferenceLink->getMidiAssignPage(*this, page) : nullptr;
}

void QZ_AudioMan::setCurrentPage(int page)
{
    // Stops a repeated page from notifying the host again.
    if (page == currentPage)
        return;
    currentPage = page;
    if (const QZ_ParameterInfo* info = findParameter("PCore", "PAGE"))
    {
        const int index = info->ParamID;
        setParameterValue(index, static_cast<float>(page), false);
        if (hostCallback)
        {
            notifyHost(kHostParameterChanged, index);
            notifyHost(kHostNewPage, page);
        }
    }
}
