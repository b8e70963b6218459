// A member of the chain along which the audio manager dispatches MIDI events on the audio
// thread: the manager heads it, receiving modules are linked behind it. Events travel through
// receiveEvent, which handles the event and passes it on.
#pragma once

class QZ_MidiEventChain
{
public:
    virtual ~QZ_MidiEventChain() = default;

    // audio thread
    virtual void handleEvent(int /*type*/, int /*id*/, float /*value1*/, float /*value2*/, unsigned /*timestamp*/) {}
    virtual void receiveEvent(int type, int id, float value1, float value2, unsigned timestamp)
    {
        handleEvent(type, id, value1, value2, timestamp);
        passEvent(type, id, value1, value2, timestamp);
    }
    virtual void passEvent(int type, int id, float value1, float value2, unsigned timestamp)
    {
        if (nextMidiReceiver)
            nextMidiReceiver->receiveEvent(type, id, value1, value2, timestamp);
    }

    QZ_MidiEventChain* nextMidiReceiver = nullptr;
};
