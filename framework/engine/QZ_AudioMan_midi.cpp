// The audio manager's MIDI event entry, queue and dispatch.
#include "QZ_AudioMan.h"

#include "QZ_ParameterInterface.h"
#include "QZ_ProcessState.h"

#include <cstring>

void QZ_AudioMan::handleMidiEvent(int type, int id, float field1, float field2, unsigned timestamp)
{
    if (std::strcmp(hostName, "AULab") == 0)
        timestamp = 0;
    if (type == 5 || type > 8 || type < 0)
        return;
    if (type == 7)
    {
        // The id comes from outside: only a parameter of the table.
        if (paraMan && getParameterInfo(id, false))
            paraMan->setParameterValue(id, field1, processState ? processState->sampleRate : 44100.0f, false);
        return;
    }
    if (nextMidiReceiver)
        queueMidiEvent(type, id, field1, field2, timestamp);
    meters[kMidiActivity] = 1.0f;
}

bool QZ_AudioMan::queueMidiEvent(int type, int id, float field1, float field2, unsigned timestamp)
{
    return eventQueue.append(type, id, field1, field2, timestamp);
}

void QZ_AudioMan::swapMidiEventBuffers()
{
    eventQueue.swap();
}

void QZ_AudioMan::sortMidiEvents()
{
    if (eventQueue.size() > 0)
        eventQueue.sort();
}

void QZ_AudioMan::dispatchMidiEvents(unsigned from, unsigned to)
{
    if (!nextMidiReceiver)
        return;
    const int count = eventQueue.size();
    for (int i = 0; i < count; ++i)
    {
        const QZ_MidiEvent& event = eventQueue.at(i);
        if (event.timestamp >= from && event.timestamp < to)
            nextMidiReceiver->receiveEvent(event.type, event.id, event.field1, event.field2, event.timestamp - from);
    }
}

void QZ_AudioMan::carryOverMidiEvents(unsigned processed)
{
    const int count = eventQueue.size();
    for (int i = 0; i < count; ++i)
    {
        const QZ_MidiEvent& event = eventQueue.at(i);
        if (event.timestamp >= processed)
            queueMidiEvent(event.type, event.id, event.field1, event.field2, event.timestamp - processed);
    }
}
