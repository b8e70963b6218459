// The base of the VST 3 binary interface as hosts on Linux expect it: the plain types, the
// result codes of non-Windows builds, the 16-byte interface and class ids in their non-COM
// byte order (each of the four 32-bit words stored most significant byte first) and
// FUnknown, whose three functions open every interface's table. Interfaces declare no
// destructor: their function tables hold exactly the functions listed, in that order.
#pragma once

#include "QZ_Platform.h"

#include <cstdint>
#include <cstring>

namespace Steinberg
{

using int8 = std::int8_t;
using uint8 = std::uint8_t;
using int16 = std::int16_t;
using uint16 = std::uint16_t;
using int32 = std::int32_t;
using uint32 = std::uint32_t;
using int64 = std::int64_t;
using uint64 = std::uint64_t;
using TSize = int64;
using tresult = int32;
using TBool = uint8;
using char8 = char;
using char16 = char16_t;
using TChar = char16;
using FIDString = const char8*;
using TUID = char[16];

// Result codes of the non-COM platforms.
enum : tresult
{
    kNoInterface = -1,
    kResultOk = 0,
    kResultTrue = kResultOk,
    kResultFalse = 1,
    kInvalidArgument = 2,
    kNotImplemented = 3,
    kInternalError = 4,
    kNotInitialized = 5,
    kOutOfMemory = 6
};

// An interface or class id from its four 32-bit words. Hosts built on the SDK compare ids as
// two 64-bit words, so the ids handed to them are 8-byte aligned, as the SDK's own are; the
// size and the bytes stay those of a TUID.
struct FUID
{
    alignas(8) TUID data{};

    constexpr FUID() = default;
    constexpr FUID(uint32 l1, uint32 l2, uint32 l3, uint32 l4)
    {
        const uint32 words[4] = {l1, l2, l3, l4};
        for (int w = 0; w < 4; ++w)
            for (int b = 0; b < 4; ++b)
                data[w * 4 + b] = static_cast<char>((words[w] >> (24 - 8 * b)) & 0xFF);
    }
    bool matches(const TUID other) const { return other && std::memcmp(data, other, sizeof(TUID)) == 0; }
    void toTUID(TUID out) const { std::memcpy(out, data, sizeof(TUID)); }
    uint32 word(int index) const
    {
        uint32 value = 0;
        for (int b = 0; b < 4; ++b)
            value = (value << 8) | static_cast<uint8>(data[index * 4 + b]);
        return value;
    }
};

class FUnknown
{
public:
    virtual tresult queryInterface(const TUID iid, void** obj) = 0;
    virtual uint32 addRef() = 0;
    virtual uint32 release() = 0;

    static inline const FUID iid{0x00000000, 0x00000000, 0xC0000000, 0x00000046};
};

// Copies a text of the framework (Windows-1252, its ANSI code page) into a zero-terminated
// 16-bit text of capacity units: the letters it names, not one unit a byte.
inline void copyToString16(char16* out, int capacity, const char* text)
{
    QZ_Platform::ansiToWideField(text, -1, out, capacity);
}

// Copies a zero-terminated text into a fixed 8-bit field of capacity bytes.
inline void copyToString8(char* out, int capacity, const char* text)
{
    if (!out || capacity <= 0)
        return;
    int i = 0;
    for (; text && text[i] && i < capacity - 1; ++i)
        out[i] = text[i];
    out[i] = 0;
}

} // namespace Steinberg
