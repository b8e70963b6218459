// The msgpack forms of the NKS payloads.
#include "MsgPackForms.h"

#include <algorithm>
#include <stdexcept>

namespace MsgPackForms
{

namespace
{
// Counts are bounded by the payload; anything above 32 bits cannot be written as NKS data.
std::uint32_t checkedCount(std::size_t count)
{
    if (count > 0xFFFFFFFFu)
        throw std::length_error("msgpack item too large");
    return static_cast<std::uint32_t>(count);
}

std::uint64_t readBigEndian(const unsigned char* p, int bytes)
{
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | p[i];
    return value;
}

[[noreturn]] void refuse()
{
    throw msgpack::parse_error("parse error");
}
} // namespace

void Writer::string(const std::string& text)
{
    const std::uint32_t length = checkedCount(text.size());
    packer.pack_v4raw(length);
    packer.pack_v4raw_body(text.data(), length);
}

void Writer::arrayHeader(std::size_t count)
{
    packer.pack_array(checkedCount(count));
}

void Writer::mapHeader(std::size_t count)
{
    packer.pack_map(checkedCount(count));
}

bool scanFirstObject(const char* data, std::size_t size)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    std::size_t pos = 0;
    // Items still to read; every item takes at least one byte, so more than the bytes left
    // means the object cannot be complete.
    std::uint64_t pending = 1;
    while (pending > 0)
    {
        if (pending > size - pos)
            return false;
        const unsigned char head = bytes[pos++];
        --pending;
        std::uint64_t skip = 0;   // payload bytes after the header
        int lengthBytes = 0;      // size of a length field that follows the header
        enum { kNone, kString, kArray, kMap } kind = kNone;
        if (head <= 0x7F || head >= 0xE0 || head == 0xC0 || head == 0xC2 || head == 0xC3)
            skip = 0;
        else if (head <= 0x8F)
            pending += 2u * (head & 0x0Fu);
        else if (head <= 0x9F)
            pending += head & 0x0Fu;
        else if (head <= 0xBF)
            skip = head & 0x1Fu;
        else
        {
            switch (head)
            {
            case 0xCA: skip = 4; break;
            case 0xCB: skip = 8; break;
            case 0xCC: case 0xD0: skip = 1; break;
            case 0xCD: case 0xD1: skip = 2; break;
            case 0xCE: case 0xD2: skip = 4; break;
            case 0xCF: case 0xD3: skip = 8; break;
            case 0xDA: kind = kString; lengthBytes = 2; break;
            case 0xDB: kind = kString; lengthBytes = 4; break;
            case 0xDC: kind = kArray; lengthBytes = 2; break;
            case 0xDD: kind = kArray; lengthBytes = 4; break;
            case 0xDE: kind = kMap; lengthBytes = 2; break;
            case 0xDF: kind = kMap; lengthBytes = 4; break;
            default: refuse(); // 0xC1, bin 0xC4-0xC6, ext 0xC7-0xC9, fixext 0xD4-0xD8, str8 0xD9
            }
        }
        if (lengthBytes > 0)
        {
            if (static_cast<std::size_t>(lengthBytes) > size - pos)
                return false;
            const std::uint64_t length = readBigEndian(bytes + pos, lengthBytes);
            pos += static_cast<std::size_t>(lengthBytes);
            if (kind == kString)
                skip = length;
            else if (kind == kArray)
                pending += length;
            else
                pending += 2 * length;
        }
        if (skip > size - pos)
            return false;
        pos += static_cast<std::size_t>(skip);
    }
    return true;
}

msgpack::object_handle unpackFirstObject(const char* data, std::size_t size)
{
    if (!scanFirstObject(data, size))
        return msgpack::object_handle();
    constexpr std::size_t kInitialBuffer = 65536;
    // Strings are copied into the object's own zone, so the object outlives the unpacker.
    auto copyAll = [](msgpack::type::object_type, std::size_t, void*) { return false; };
    msgpack::unpacker unpacker(copyAll, nullptr, std::max(kInitialBuffer, size));
    unpacker.reserve_buffer(size);
    std::copy(data, data + size, unpacker.buffer());
    unpacker.buffer_consumed(size);
    msgpack::object_handle result;
    if (!unpacker.next(result))
        return msgpack::object_handle();
    return result;
}

} // namespace MsgPackForms
