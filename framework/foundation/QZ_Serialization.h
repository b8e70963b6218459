// Raw 4-byte values on binary streams, in the processor's byte order (little-endian here).
// Every routine asserts "s.good()" before touching the stream and again after it, so a value
// never goes to or comes from a bad stream without an exception (const char*); a failed read
// leaves the destination as it was. Each returns the stream so that calls chain.
#pragma once

#include <cstdint>
#include <iosfwd>

namespace QZ_Serialization
{
std::ostream& writeInt(std::ostream& s, std::int32_t value);
std::ostream& writeUInt(std::ostream& s, std::uint32_t value);
std::ostream& writeFloat(std::ostream& s, float value);

std::istream& readInt(std::istream& s, std::int32_t& value);
std::istream& readUInt(std::istream& s, std::uint32_t& value);
std::istream& readFloat(std::istream& s, float& value);
} // namespace QZ_Serialization
