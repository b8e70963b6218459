// The MIDI and note event record's byte form.
#include "QZ_MidiEvent.h"

#include "QZ_Serialization.h"

#include <istream>
#include <ostream>

// An event is stored as a tag and then its five fields, without names or lengths, so serialize and
// deserialize must keep the same order and types.
std::ostream& QZ_MidiEvent::serialize(std::ostream& s)
{
    QZ_Serialization::writeInt(s, kSerialTag);
    QZ_Serialization::writeInt(s, type);
    QZ_Serialization::writeInt(s, id);
    QZ_Serialization::writeFloat(s, field1);
    QZ_Serialization::writeFloat(s, field2);
    QZ_Serialization::writeUInt(s, timestamp);
    return s;
}

void QZ_MidiEvent::deserialize(std::istream& s)
{
    std::int32_t tag = 0;
    QZ_Serialization::readInt(s, tag);
    // On a foreign tag the event keeps its old field values, and the caller gets no result saying
    // so.
    if (tag != kSerialTag)
        return;
    QZ_Serialization::readInt(s, type);
    QZ_Serialization::readInt(s, id);
    QZ_Serialization::readFloat(s, field1);
    QZ_Serialization::readFloat(s, field2);
    QZ_Serialization::readUInt(s, timestamp);
}
