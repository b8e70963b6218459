// Builds ".vstpreset" files for tests: header, chunk data and chunk list, little-endian, with
// every field open to damage.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace VstPresetBytes
{
struct Chunk
{
    std::string id;
    std::string data;
};

// Appends the low byte first: a value of 1 in 4 bytes becomes 01 00 00 00.
inline void put(std::string& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Overwrites without growing the string, so at + bytes must not exceed its size.
inline void putAt(std::string& out, std::size_t at, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Offset of entry i's fields in a file from make().
inline std::size_t entryAt(const std::string& file, int i)
{
    // Read back from the header, so call this before damaging the list offset at 40.
    std::uint64_t list = 0;
    for (int b = 7; b >= 0; --b)
        list = (list << 8) | static_cast<unsigned char>(file[40 + static_cast<std::size_t>(b)]);
    // Skips "List" and the 4-byte count; an entry takes 4 + 8 + 8 = 20 bytes.
    return static_cast<std::size_t>(list) + 8 + static_cast<std::size_t>(i) * 20;
}

inline std::string make(const std::vector<Chunk>& chunks)
{
    std::string file = "VST3";
    put(file, 1, 4);
    file += std::string(32, '0');
    const std::size_t listOffsetAt = file.size();
    // Placeholder, filled in once the chunk data is written and the list's position is known.
    put(file, 0, 8);
    std::vector<std::uint64_t> offsets;
    for (const Chunk& c : chunks)
    {
        offsets.push_back(file.size());
        file += c.data;
    }
    putAt(file, listOffsetAt, file.size(), 8);
    file += "List";
    put(file, chunks.size(), 4);
    for (std::size_t i = 0; i < chunks.size(); ++i)
    {
        // Longer ids are cut, but a shorter one would shift the fields and break the 20-byte step
        // entryAt() relies on.
        file += chunks[i].id.substr(0, 4);
        put(file, offsets[i], 8);
        put(file, chunks[i].data.size(), 8);
    }
    return file;
}
} // namespace VstPresetBytes
