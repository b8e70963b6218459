// The file-drop record a drag of files carries.
#include "QZ_PlatformFileDrop.h"

#include "QZ_Platform.h"

namespace QZ_Platform
{
namespace
{
// Turns a list of paths into the byte record of a file drop and back. Numbers are written and read
// byte by byte, lowest first, so neither the host's byte order nor alignment matters. The builder
// writes wide records only, while the parser also takes one-byte lists and follows the offset in
// the header, so a list may start later than byte 20.
void put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(value >> (8 * i)));
}

std::uint32_t get32(const std::uint8_t* p)
{
    // Each byte is widened to unsigned before its shift, so a high top byte cannot reach a sign
    // bit. The caller must have checked that four bytes are there.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
} // namespace

bool buildFileDrop(const std::vector<std::u16string>& files, std::vector<std::uint8_t>& out, PixelPoint point,
                   bool nonClient)
{
    out.clear();
    if (files.empty())
        return false;
    for (const std::u16string& file : files)
        if (file.empty() || file.find(char16_t(0)) != std::u16string::npos)
            return false;
    put32(out, std::uint32_t(kFileDropHeaderSize));
    put32(out, std::uint32_t(point.x));
    put32(out, std::uint32_t(point.y));
    put32(out, nonClient ? 1u : 0u);
    put32(out, 1u);
    for (const std::u16string& file : files)
    {
        for (char16_t unit : file)
        {
            out.push_back(std::uint8_t(unit & 0xFF));
            out.push_back(std::uint8_t(unit >> 8));
        }
        out.push_back(0);
        out.push_back(0);
    }
    // The extra zero unit is the empty path that ends the list. One path "/a" makes 20 + 6 + 2 =
    // 28 bytes.
    out.push_back(0);
    out.push_back(0);
    return true;
}

bool parseFileDrop(const std::uint8_t* data, std::size_t size, FileDrop& out)
{
    out = FileDrop{};
    if (!data || size < kFileDropHeaderSize)
        return false;
    const std::uint32_t offset = get32(data);
    out.point = {int(std::int32_t(get32(data + 4))), int(std::int32_t(get32(data + 8)))};
    out.nonClient = get32(data + 12) != 0;
    out.wide = get32(data + 16) != 0;
    // An offset equal to size passes here, but the loop then finds no unit and the result is
    // false.
    if (offset < kFileDropHeaderSize || offset > size)
        return false;
    const std::size_t unitSize = out.wide ? 2u : 1u;
    std::size_t position = offset;
    std::u16string current;
    // Needs room for a whole unit, so an odd last byte of a wide list is never read.
    while (position + unitSize <= size)
    {
        const char16_t unit = out.wide ? char16_t(data[position] | (data[position + 1] << 8))
                                       : ansiCharToWide(data[position]);
        position += unitSize;
        if (unit != 0)
        {
            current.push_back(unit);
            continue;
        }
        if (current.empty())
            return !out.files.empty(); // the empty path ends the list
        out.files.push_back(std::move(current));
        current.clear();
    }
    return false; // the list did not end inside the block
}
} // namespace QZ_Platform
