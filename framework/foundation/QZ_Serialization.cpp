// Raw 4-byte values on binary streams.
#include "QZ_Serialization.h"

#include "QZ_Assert.h"

#include <bit>
#include <cstring>
#include <istream>
#include <ostream>

namespace QZ_Serialization
{
namespace
{
// The stored form is little-endian; this is written for little-endian processors only.
static_assert(std::endian::native == std::endian::little);

// Moves 4-byte integers and floats between variables and a binary stream as they lie in memory,
// without conversion, so writing the integer 1 gives the bytes 1, 0, 0, 0. The typed functions
// only fix the type and hand the stream to one shared writer or reader, which checks it before and
// after the transfer.
template <typename T>
std::ostream& writeRaw(std::ostream& s, T value)
{
    static_assert(sizeof(T) == 4);
    QZ_ASSERT(s.good());
    s.write(reinterpret_cast<const char*>(&value), sizeof value);
    QZ_ASSERT(s.good());
    return s;
}

template <typename T>
std::istream& readRaw(std::istream& s, T& value)
{
    static_assert(sizeof(T) == 4);
    QZ_ASSERT(s.good());
    // The bytes wait here until the second check has passed; if the stream ends after two bytes,
    // that check fails and value is still untouched.
    char bytes[sizeof(T)];
    s.read(bytes, sizeof bytes);
    QZ_ASSERT(s.good());
    std::memcpy(&value, bytes, sizeof value);
    return s;
}
} // namespace

std::ostream& writeInt(std::ostream& s, std::int32_t value)
{
    return writeRaw(s, value);
}

std::ostream& writeUInt(std::ostream& s, std::uint32_t value)
{
    return writeRaw(s, value);
}

std::ostream& writeFloat(std::ostream& s, float value)
{
    return writeRaw(s, value);
}

std::istream& readInt(std::istream& s, std::int32_t& value)
{
    return readRaw(s, value);
}

std::istream& readUInt(std::istream& s, std::uint32_t& value)
{
    return readRaw(s, value);
}

std::istream& readFloat(std::istream& s, float& value)
{
    return readRaw(s, value);
}

} // namespace QZ_Serialization
