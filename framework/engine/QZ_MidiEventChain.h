// A member of the chain along which the audio manager dispatches MIDI events on the audio
// thread: the manager heads it, receiving modules are linked behind it. Events travel through
// receiveEvent, which handles the event and passes it on.
#pragma once

// The event types of the chain (QZ_AudioMan::handleMidiEvent); type 5 and types above 8 are
// dropped there.
namespace QZ_MidiEventType
{
inline constexpr int kNote = 0;       // value1 key, value2 velocity 0..127 (0: note off)
inline constexpr int kController = 1; // value1 controller number, value2 0..1
inline constexpr int kPitchBend = 2;  // value2 -1..1
inline constexpr int kModWheel = 3;   // value2 0..1
inline constexpr int kPressure = 4;   // value1 key, or -1 for channel pressure; value2 0..1
inline constexpr int kUnused = 5;     // no event has it: the audio manager drops it
inline constexpr int kAllNotesOff = 6;
inline constexpr int kParameterAtOnce = 7; // id the parameter index, value1 its value; never queued
inline constexpr int kSustain = 8;
} // namespace QZ_MidiEventType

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
