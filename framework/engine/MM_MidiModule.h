// A chain of MIDI processing modules. Framework events are split into note events, control
// events and the remaining kinds; each module handles what it overrides and passes everything
// else to the next module. A chain ends with an MM_Null, which takes everything and does
// nothing; MM_Null::instance() is one shared end whose next link is itself. Modules of a chain
// belong to the thread that dispatches into it (the audio thread for a live chain); the chain
// does not own its links.
#pragma once

#include "QZ_MidiEvent.h"
#include "QZ_Serializable.h"

#include <cstdint>

// A note as a chain module sees it.
struct NoteEvent
{
    int channel;
    int key;
    float velocity;

    // A key outside 0..127 is reported; the record is still built.
    NoteEvent(int channel, int key, float velocity);
};

// A controller, pitch-bend, mod-wheel or pressure event. Serial form, 4-byte little-endian:
// tag 864, control, value (the channel is not stored); the older form without the tag reads
// too.
class ControlEvent : public QZ_Serializable
{
public:
    static constexpr std::int32_t kSerialTag = 864;
    static constexpr int kPitchBend = -1;
    static constexpr int kModWheel = 1;
    static constexpr int kPressureBase = 1100; // + key; channel pressure is key -1

    int channel = 0; // -99 after a bad event type
    int control = 0;
    float value = 0.0f;

    ControlEvent() = default;
    ControlEvent(int channel, int control, float value) : channel(channel), control(control), value(value) {}

    // Types 1 controller, 2 pitch bend, 3 mod wheel, 4 pressure; any other type is reported and
    // gives channel -99, control 0, value 0.
    static ControlEvent fromMidiEvent(const QZ_MidiEvent& e);

    std::ostream& serialize(std::ostream& s) override;
    // A stream that ends early throws (const char*) and keeps the fields read so far.
    void deserialize(std::istream& s) override;
};

class MM_MidiModule
{
public:
    MM_MidiModule() = default;
    MM_MidiModule(const MM_MidiModule&) = delete;
    MM_MidiModule& operator=(const MM_MidiModule&) = delete;
    virtual ~MM_MidiModule() {}

    // Splits the event by type: 0 note (keys above 127 dropped), 1..4 control, 6 all notes off
    // (handled, then also passed on as an event), 8 sustain, 9 and 10; every other type goes to
    // the next module's dispatch. Returns whether the event was taken.
    virtual bool dispatch(const QZ_MidiEvent& e);
    virtual void setNext(MM_MidiModule* module) { next = module; }
    virtual void noteEvent(const NoteEvent& e);
    virtual void controlEvent(const ControlEvent& e);
    virtual void allNotesOff();
    virtual void sustainEvent(float value);
    virtual void typeNineEvent(float value1, float value2);
    virtual void typeTenEvent(float value1, int value2);
    virtual void hook1();
    virtual void hook2();

    MM_MidiModule* getNext() const { return next; }

protected:
    // Not owned. A module without a next link forwards nothing.
    MM_MidiModule* next = nullptr;
};

// The end of every chain: takes every event and does nothing.
class MM_Null : public MM_MidiModule
{
public:
    MM_Null() { next = this; }
    // One shared end of chains; its next link is itself.
    static MM_Null* instance();

    bool dispatch(const QZ_MidiEvent&) override { return false; }
    // Refused with an assertion: nothing follows the end of a chain.
    void setNext(MM_MidiModule* module) override;
    void noteEvent(const NoteEvent&) override {}
    void controlEvent(const ControlEvent&) override {}
    void allNotesOff() override {}
    void sustainEvent(float) override {}
    void typeNineEvent(float, float) override {}
    void typeTenEvent(float, int) override {}
    void hook1() override {}
    void hook2() override {}
};
