// Packing and unpacking the records that cross the AAX custom-data channel, field by field.
#include "QZ_AAX_CustomData.h"

#include "QZ_ModuleRecord.h"
#include "QZ_ProcessDescription.h"
#include "QZ_Types.h"

#include <cstring>

namespace QZ_AAX_CustomData
{
namespace
{
// Turns records into flat byte blocks and back. Each pack function clears its block and writes
// fields at fixed offsets, and the matching unpack function reads the same offsets, so the two
// must change together. 32-bit values pass through put32 and get32, which set the byte order by
// shifting and so do not depend on the machine's own order or alignment. No function takes a
// buffer length: the caller must supply a block of the full record size.
void put32(std::uint8_t* out, std::size_t at, std::uint32_t v)
{
    // The low byte goes first: 0x12345678 is stored as 78 56 34 12.
    out[at] = std::uint8_t(v);
    out[at + 1] = std::uint8_t(v >> 8);
    out[at + 2] = std::uint8_t(v >> 16);
    out[at + 3] = std::uint8_t(v >> 24);
}
std::uint32_t get32(const std::uint8_t* in, std::size_t at)
{
    // Each byte is widened to unsigned before its shift; as a promoted int, a top byte of 0x80 or
    // more would be shifted into the sign bit.
    return std::uint32_t(in[at]) | (std::uint32_t(in[at + 1]) << 8) | (std::uint32_t(in[at + 2]) << 16) |
           (std::uint32_t(in[at + 3]) << 24);
}
void putInt(std::uint8_t* out, std::size_t at, std::int32_t v)
{
    // Negative values travel as their two's complement bits, so -1 becomes four FF bytes and
    // getInt gives -1 again.
    put32(out, at, std::uint32_t(v));
}
std::int32_t getInt(const std::uint8_t* in, std::size_t at)
{
    return std::int32_t(get32(in, at));
}
void putFloat(std::uint8_t* out, std::size_t at, float v)
{
    std::uint32_t bits = 0;
    // memcpy takes the bit pattern without converting the number or breaking aliasing rules. 1.0f
    // is 0x3F800000 and is stored as 00 00 80 3F.
    std::memcpy(&bits, &v, 4);
    put32(out, at, bits);
}
float getFloat(const std::uint8_t* in, std::size_t at)
{
    const std::uint32_t bits = get32(in, at);
    float v = 0.0f;
    std::memcpy(&v, &bits, 4);
    return v;
}
// A fixed text field: copied whole, the last byte always a terminator on reading.
void putText(std::uint8_t* out, std::size_t at, const char* text, std::size_t field)
{
    // Copies the full field whatever the text length, so text must point to at least that many
    // readable bytes.
    std::memcpy(out + at, text, field);
}
void getText(const std::uint8_t* in, std::size_t at, char* text, std::size_t field)
{
    std::memcpy(text, in + at, field);
    // Text that fills the field loses its last character: eight letters in an 8-byte field read
    // back as seven.
    text[field - 1] = 0;
}
} // namespace

void packParameter(const QZ_ParameterInfo& info, std::uint8_t* out)
{
    // Bytes 128 to 131 have no field, so this is what gives them a defined value.
    std::memset(out, 0, kParameterRecordSize);
    putInt(out, 0, info.ParamID);
    // The offsets leave 8, 60 and 16 bytes for the three texts. A larger array in QZ_ParameterInfo
    // would run into the field behind it, so the offsets have to move with it.
    putText(out, 4, info.shortName, sizeof info.shortName);
    putText(out, 12, info.name, sizeof info.name);
    putText(out, 72, info.unitText, sizeof info.unitText);
    putInt(out, 88, info.type);
    putFloat(out, 92, info.minValue);
    putFloat(out, 96, info.maxValue);
    putFloat(out, 100, info.defaultValue);
    putFloat(out, 104, info.curve);
    putInt(out, 108, info.flags);
    putInt(out, 112, info.moduleIndex);
    putInt(out, 116, info.moduleParamIndex);
    putInt(out, 120, info.publishedIndex);
    putInt(out, 124, info.publishOrder);
}

void unpackParameter(const std::uint8_t* in, QZ_ParameterInfo& info)
{
    info.ParamID = getInt(in, 0);
    getText(in, 4, info.shortName, sizeof info.shortName);
    getText(in, 12, info.name, sizeof info.name);
    getText(in, 72, info.unitText, sizeof info.unitText);
    info.type = getInt(in, 88);
    info.minValue = getFloat(in, 92);
    info.maxValue = getFloat(in, 96);
    info.defaultValue = getFloat(in, 100);
    info.curve = getFloat(in, 104);
    info.flags = getInt(in, 108);
    info.moduleIndex = getInt(in, 112);
    info.moduleParamIndex = getInt(in, 116);
    info.publishedIndex = getInt(in, 120);
    info.publishOrder = getInt(in, 124);
}

void packModule(const QZ_ModuleRecord& record, std::uint8_t* out)
{
    std::memset(out, 0, kModuleRecordSize);
    putText(out, 0, record.shortName, sizeof record.shortName);
    putText(out, 8, record.longName, sizeof record.longName);
    // The texts have 8 and 24 bytes before this offset, and flags ends at byte 40, so the record
    // has no spare room.
    putInt(out, 32, record.index);
    putInt(out, 36, record.flags);
}

void unpackModule(const std::uint8_t* in, QZ_ModuleRecord& record)
{
    getText(in, 0, record.shortName, sizeof record.shortName);
    getText(in, 8, record.longName, sizeof record.longName);
    record.index = getInt(in, 32);
    // The voice group is not part of the packed record; setting it here keeps an old value in a
    // reused record from surviving.
    record.voiceGroup = 0;
    record.flags = getInt(in, 36);
}

void packValueString(const ValueString& record, std::uint8_t* out)
{
    std::memset(out, 0, kValueStringRecordSize);
    putInt(out, 0, record.index);
    putFloat(out, 4, record.value);
    // The 8 bytes of index and value plus 32 of text fill the 40-byte record exactly.
    putText(out, 8, record.text, kValueStringTextSize);
}

void unpackValueString(const std::uint8_t* in, ValueString& record)
{
    record.index = getInt(in, 0);
    record.value = getFloat(in, 4);
    getText(in, 8, record.text, kValueStringTextSize);
}

namespace
{
// Offsets of the plug-in info fields the editor reads, and where the rest travels.
constexpr std::size_t kNameAt = 0;
// The four texts start 32 bytes apart, so none of their arrays may be larger than that.
constexpr std::size_t kVendorAt = 32;
constexpr std::size_t kComponentAt = 64;
constexpr std::size_t kProductAt = 96;
constexpr std::size_t kInputBussesAt = 716;
constexpr std::size_t kOutputBussesAt = 720;
constexpr std::size_t kChannelsAt = 724;
constexpr std::size_t kLatencyAt = 728;
constexpr std::size_t kFlagsAt = 732; // editor flag, no latency compensation, loaded with song
// Works out to 580, so the 32 values take bytes 580 to 707. The assertion below checks that they
// lie behind the product name, which ends at 128, and before the bus counts at 716.
constexpr std::size_t kReservedAt = 708 - 4 * 32;
// The last field: its four bytes end at 840, the size of the block.
constexpr std::size_t kVersionAt = 836;
static_assert(kReservedAt >= kProductAt + 32 && kReservedAt + 4 * 32 <= kInputBussesAt);
} // namespace

void packPluginInfo(const QZ_ProcessDescription& d, std::uint8_t* out)
{
    // Bytes 128 to 579, 708 to 715 and 735 to 835 belong to no field and stay zero.
    std::memset(out, 0, kPluginInfoSize);
    putText(out, kNameAt, d.name, sizeof d.name);
    putText(out, kVendorAt, d.vendor, sizeof d.vendor);
    putText(out, kComponentAt, d.componentName, sizeof d.componentName);
    putText(out, kProductAt, d.productName, sizeof d.productName);
    for (int i = 0; i < 32; ++i)
        putInt(out, kReservedAt + 4 * std::size_t(i), d.reserved[i]);
    putInt(out, kInputBussesAt, d.inputBusses);
    putInt(out, kOutputBussesAt, d.outputBusses);
    putInt(out, kChannelsAt, d.channelsPerBus);
    putInt(out, kLatencyAt, d.latency);
    // The three flags are single bytes at 732, 733 and 734, outside the 32-bit helpers.
    out[kFlagsAt] = d.editorFlag;
    out[kFlagsAt + 1] = d.noLatencyCompensation;
    out[kFlagsAt + 2] = d.loadedWithSong;
    putInt(out, kVersionAt, d.pluginVersion);
}

void unpackPluginInfo(const std::uint8_t* in, QZ_ProcessDescription& d)
{
    getText(in, kNameAt, d.name, sizeof d.name);
    getText(in, kVendorAt, d.vendor, sizeof d.vendor);
    getText(in, kComponentAt, d.componentName, sizeof d.componentName);
    getText(in, kProductAt, d.productName, sizeof d.productName);
    for (int i = 0; i < 32; ++i)
        d.reserved[i] = getInt(in, kReservedAt + 4 * std::size_t(i));
    d.inputBusses = getInt(in, kInputBussesAt);
    d.outputBusses = getInt(in, kOutputBussesAt);
    d.channelsPerBus = getInt(in, kChannelsAt);
    d.latency = getInt(in, kLatencyAt);
    d.editorFlag = in[kFlagsAt];
    d.noLatencyCompensation = in[kFlagsAt + 1];
    d.loadedWithSong = in[kFlagsAt + 2];
    d.pluginVersion = getInt(in, kVersionAt);
}
} // namespace QZ_AAX_CustomData
