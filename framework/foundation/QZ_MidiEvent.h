// The framework's MIDI and note event record. The audio engine keeps its event queues as
// arrays of it, ordered by timestamp; the meaning of type and id belongs to the engine.
// Serial form, 24 bytes little-endian: tag 999, type, id, field1, field2, timestamp.
#pragma once

#include "QZ_Serializable.h"

#include <cstdint>

class QZ_MidiEvent : public QZ_Serializable
{
public:
    static constexpr std::int32_t kSerialTag = 999;

    std::int32_t type = 0;
    std::int32_t id = 0;       // channel, controller or parameter, as the type needs
    float field1 = 0.0f;       // e.g. key number
    float field2 = 0.0f;       // e.g. velocity or controller value
    std::uint32_t timestamp = 0; // sample offset

    QZ_MidiEvent() = default;
    QZ_MidiEvent(std::int32_t type, std::int32_t id, float field1, float field2, std::uint32_t timestamp)
        : type(type), id(id), field1(field1), field2(field2), timestamp(timestamp)
    {
    }

    std::ostream& serialize(std::ostream& s) override;
    // A record with another tag than 999 is skipped: only its 4 tag bytes are consumed and
    // the event keeps its values. A stream that ends inside a record throws "s.good()".
    void deserialize(std::istream& s) override;

    bool operator<(const QZ_MidiEvent& other) const
    {
        return timestamp < other.timestamp;
    }
};
