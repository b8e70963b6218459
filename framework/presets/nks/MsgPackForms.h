// The msgpack forms of the NKS payloads. Writing: old-spec raw strings (never the 8-bit length
// form), the shortest integer form, big-endian floats. Reading: a walk over the first object of
// a payload that refuses the forms NKS payloads must not hold, before the library unpacks it.
// Includes msgpack itself: only this folder's .cpp files include it.
#pragma once

#include <msgpack.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

namespace MsgPackForms
{

// Appends msgpack items to a byte string.
class Writer
{
public:
    explicit Writer(std::string& out) : sink{out}, packer(sink) {}

    void string(const std::string& text);
    void arrayHeader(std::size_t count);
    void mapHeader(std::size_t count);
    void int32(std::int32_t value) { packer.pack_int32(value); }
    void boolean(bool value) { value ? packer.pack_true() : packer.pack_false(); }
    void float32(float value) { packer.pack_float(value); }

private:
    struct Sink
    {
        std::string& bytes;
        void write(const char* data, std::size_t size) { bytes.append(data, size); }
    };
    Sink sink;
    msgpack::packer<Sink> packer;
};

// Walks the first object of the bytes. Throws msgpack::parse_error("parse error") at the first
// 8-bit-length string, byte array, extension or reserved byte met on the way; returns whether
// the object is complete within the bytes.
bool scanFirstObject(const char* data, std::size_t size);

// The first object of the bytes, unpacked by the library; a nil object when the bytes end
// before it is complete. Throws as scanFirstObject does, and the library's own errors.
msgpack::object_handle unpackFirstObject(const char* data, std::size_t size);

} // namespace MsgPackForms
