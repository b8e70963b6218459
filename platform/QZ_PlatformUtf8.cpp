// UTF-16 and UTF-8 conversion at the OS boundary.
#include "QZ_PlatformUtf8.h"

#include <cstddef>
#include <cstdint>

namespace QZ_Platform
{
namespace
{
constexpr char32_t kReplacement = 0xFFFD;
// A byte of a name that is no part of valid UTF-8 stands in UTF-16 as a lone low surrogate,
// U+DC80..U+DCFF, and becomes the byte again on the way back: a file name read from disk
// names the same file when it is handed back. Valid UTF-8 never decodes to a surrogate.
constexpr char32_t kEscapedByteBase = 0xDC00;

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80)
        out += char(c);
    else if (c < 0x800)
    {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
    else
    {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

} // namespace

char32_t nextUtf8CodePoint(std::string_view text, std::size_t& at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at++);
    if (lead < 0x80)
        return lead;
    std::size_t more = 0;
    char32_t c = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0)
        more = 1, c = lead & 0x1F, minimum = 0x80;
    else if ((lead & 0xF0) == 0xE0)
        more = 2, c = lead & 0x0F, minimum = 0x800;
    else if ((lead & 0xF8) == 0xF0)
        more = 3, c = lead & 0x07, minimum = 0x10000;
    else
        return kReplacement;
    if (text.size() - at < more)
        return kReplacement;
    for (std::size_t i = 0; i < more; ++i)
    {
        if ((byte(at + i) & 0xC0) != 0x80)
            return kReplacement;
        c = (c << 6) | (byte(at + i) & 0x3F);
    }
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return kReplacement;
    at += more;
    return c;
}

std::string utf16ToUtf8(const char16_t* text)
{
    std::string out;
    if (!text)
        return out;
    // Sized once: file names are converted for every lookup, and growing byte by byte
    // reallocated each of them several times.
    std::size_t units = 0;
    while (text[units])
        ++units;
    out.reserve(units);
    for (const char16_t* p = text; *p; ++p)
    {
        if (*p < 0x80)
        {
            out.push_back(char(*p));
            continue;
        }
        char32_t c = *p;
        if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF)
        {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        }
        else if (isEscapedByte(*p))
        {
            out.push_back(char(c - kEscapedByteBase));
            continue;
        }
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = kReplacement;
        appendUtf8(out, c);
    }
    return out;
}

bool utf8ToUtf16(const char* text, char16_t* out, int capacity)
{
    if (capacity <= 0)
        return false;
    out[0] = 0;
    if (!text)
        return true;
    int n = 0;
    const std::string_view bytes(text);
    for (std::size_t at = 0; at < bytes.size();)
    {
        const std::size_t start = at;
        char32_t c = nextUtf8CodePoint(bytes, at);
        // One byte of 0x80 or more taken alone starts no valid sequence.
        if (at - start == 1 && static_cast<unsigned char>(bytes[start]) >= 0x80)
            c = kEscapedByteBase + static_cast<unsigned char>(bytes[start]);
        const int units = c >= 0x10000 ? 2 : 1;
        if (n + units >= capacity)
        {
            out[0] = 0;
            return false;
        }
        if (units == 2)
        {
            out[n++] = char16_t(0xD800 + ((c - 0x10000) >> 10));
            out[n++] = char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
        else
            out[n++] = char16_t(c);
    }
    out[n] = 0;
    return true;
}

} // namespace QZ_Platform
