// The MIDI module chain: splitting framework events, dispatch along the chain, state.
#include "MM_MidiModule.h"

#include "QZ_Assert.h"
#include "QZ_PlatformLasting.h"
#include "QZ_STD.h"
#include "QZ_Serialization.h"

namespace
{
// Truncation toward zero; values outside int range (and NaN) are pinned instead of undefined.
int truncate(float x)
{
    // Written as a negation so that NaN, which fails every comparison, enters this branch too and
    // gives 0. The lowest int is spelled as a subtraction because 2147483648 does not fit an int.
    if (!(x > -2147483520.0f))
        return x != x ? 0 : -2147483647 - 1;
    // 2147483520 is the largest float below 2^31, so no float that fits is lost here and the cast
    // below stays defined.
    if (x >= 2147483520.0f)
        return 2147483647;
    return static_cast<int>(x);
}

// A pressure key far out of range from a host or file stays pinned at the top.
int pressureControl(float key)
{
    const int k = truncate(key);
    // Compared before adding, so the sum cannot overflow: key 60 gives 1160, key -1 gives 1099.
    return k > 2147483647 - ControlEvent::kPressureBase ? 2147483647 : k + ControlEvent::kPressureBase;
}
} // namespace

NoteEvent::NoteEvent(int inChannel, int inKey, float inVelocity) : channel(inChannel), key(inKey), velocity(inVelocity)
{
    if (inKey < 0 || inKey > 127)
        QZ_STD::trace("key %d not in range 0-127", inKey);
}

ControlEvent ControlEvent::fromMidiEvent(const QZ_MidiEvent& e)
{
    ControlEvent c;
    c.channel = e.id;
    c.value = e.field2;
    switch (e.type)
    {
    case 1: c.control = truncate(e.field1); break;
    case 2: c.control = kPitchBend; break;
    case 3: c.control = kModWheel; break;
    case 4: c.control = pressureControl(e.field1); break;
    default:
        QZ_STD::trace("ControlEvent fromMidiEvent(QZ_MidiEvent e) bad type: %d", e.type);
        // dispatch() sends only types 1 to 4 here, so this record arises for other callers.
        c.channel = -99;
        c.control = 0;
        c.value = 0.0f;
        break;
    }
    return c;
}

std::ostream& ControlEvent::serialize(std::ostream& s)
{
    QZ_Serialization::writeInt(s, kSerialTag);
    QZ_Serialization::writeInt(s, control);
    return QZ_Serialization::writeFloat(s, value);
}

void ControlEvent::deserialize(std::istream& s)
{
    std::int32_t t = 0;
    QZ_Serialization::readInt(s, t);
    if (t == kSerialTag)
    {
        std::int32_t c = 0;
        QZ_Serialization::readInt(s, c);
        control = c;
    }
    else
        control = t; // the older form without the tag
    QZ_Serialization::readFloat(s, value);
}

bool MM_MidiModule::dispatch(const QZ_MidiEvent& e)
{
    switch (e.type)
    {
    case 0:
        // NaN fails this test and is dropped like a high key, while a negative key passes and is
        // reported by NoteEvent. A dropped note still counts as taken.
        if (e.field1 <= 127.0f)
            noteEvent(NoteEvent(e.id, truncate(e.field1), e.field2));
        return true;
    case 1:
    case 2:
    case 3:
    case 4: controlEvent(ControlEvent::fromMidiEvent(e)); return true;
    case 6:
        // The base allNotesOff() already runs down the chain, and the dispatch after it makes the
        // next module do the same, so an override must tolerate several calls for one event.
        allNotesOff();
        return next ? next->dispatch(e) : false;
    case 8: sustainEvent(e.field2); return true;
    case 9: typeNineEvent(e.field1, e.field2); return true;
    case 10: typeTenEvent(e.field1, truncate(e.field2)); return true;
    default: return next ? next->dispatch(e) : false;
    }
}

void MM_MidiModule::noteEvent(const NoteEvent& e)
{
    // An override that does not call this version ends the event there. MM_Null overrides each
    // handler for that reason: its next link is itself, and this forward would recurse without
    // end.
    if (next)
        next->noteEvent(e);
}

void MM_MidiModule::controlEvent(const ControlEvent& e)
{
    if (next)
        next->controlEvent(e);
}

void MM_MidiModule::allNotesOff()
{
    if (next)
        next->allNotesOff();
}

void MM_MidiModule::sustainEvent(float value)
{
    if (next)
        next->sustainEvent(value);
}

void MM_MidiModule::typeNineEvent(float value1, float value2)
{
    if (next)
        next->typeNineEvent(value1, value2);
}

void MM_MidiModule::typeTenEvent(float value1, int value2)
{
    if (next)
        next->typeTenEvent(value1, value2);
}

void MM_MidiModule::hook1()
{
    if (next)
        next->hook1();
}

void MM_MidiModule::hook2()
{
    if (next)
        next->hook2();
}

MM_Null* MM_Null::instance()
{
    // Lasting: a chain taken apart after the library's static destructors still ends here.
    static QZ_Platform::Lasting<MM_Null> end;
    return end.get();
}

void MM_Null::setNext(MM_MidiModule*)
{
    QZ_ASSERT_AT(false, "Can't setNext on null object!", "MM_MidiModule", 73);
}
