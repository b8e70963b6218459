// The name order of every folder listing: NTFS's order (names compared in capitals), with a
// fixed fold table so that no locale or machine changes it.
#include "QZ_PlatformFiles.h"

namespace QZ_Platform
{
namespace
{
constexpr char32_t kReplacement = 0xFFFD;

// The lead bytes of longer UTF-8 sequences: the sequence's length, the lead's payload bits
// and the smallest code point the length may carry (anything less is an overlong form).
struct LeadByte
{
    unsigned char first, last;
    std::size_t length;
    unsigned char payload;
    char32_t smallest;
};
constexpr LeadByte kLeadBytes[] = {
    {0xC2, 0xDF, 2, 0x1F, 0x80},
    {0xE0, 0xEF, 3, 0x0F, 0x800},
    {0xF0, 0xF4, 4, 0x07, 0x10000},
};

// The code point of the valid UTF-8 sequence at `at`, which moves past it; anything else is one
// byte of U+FFFD.
char32_t nextCodePoint(std::string_view text, std::size_t& at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
    {
        ++at;
        return lead;
    }
    for (const LeadByte& form : kLeadBytes)
    {
        if (lead < form.first || lead > form.last || text.size() - at < form.length)
            continue;
        char32_t value = lead & form.payload;
        std::size_t i = 1;
        for (; i < form.length && (byte(at + i) & 0xC0u) == 0x80u; ++i)
            value = (value << 6) | (byte(at + i) & 0x3Fu);
        if (i < form.length || value < form.smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            break;
        at += form.length;
        return value;
    }
    ++at;
    return kReplacement;
}

// The capital of a small letter of ASCII, Latin-1 and Latin Extended-A, as NTFS's table has
// it; every other code point stays.
char32_t toCapital(char32_t c)
{
    if (c >= U'a' && c <= U'z')
        return c - 0x20;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return c - 0x20;
    if (c == 0xFF)
        return 0x178;
    if (c < 0x100 || c > 0x17E)
        return c;
    // Latin Extended-A pairs each capital with the small letter after it; the pairs start on
    // an even code point, except from U+0139 to U+0148 and from U+0179 on. Dotted and dotless
    // i, kra, n preceded by apostrophe and Y with diaeresis have no pair here.
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x178)
        return c;
    const bool oddCapitals = (c >= 0x139 && c <= 0x148) || c >= 0x179;
    const bool isCapital = (c % 2 == 1) == oddCapitals;
    return isCapital ? c : c - 1;
}
} // namespace

int compareNames(std::string_view a, std::string_view b)
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size())
    {
        const char32_t x = toCapital(nextCodePoint(a, i));
        const char32_t y = toCapital(nextCodePoint(b, j));
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    // Equal but for case (or for invalid bytes): the bytes decide, so that only equal names
    // compare equal and the order is total.
    const int bytes = a.compare(b);
    return bytes < 0 ? -1 : bytes > 0 ? 1 : 0;
}

} // namespace QZ_Platform
