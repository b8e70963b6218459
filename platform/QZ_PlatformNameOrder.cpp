// The name order of every folder listing: NTFS's order (names compared in capitals), with a
// fixed fold table so that no locale or machine changes it.
#include "QZ_PlatformFiles.h"
#include "QZ_PlatformUtf8.h"

namespace QZ_Platform
{
namespace
{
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
        const char32_t x = toCapital(nextUtf8CodePoint(a, i));
        const char32_t y = toCapital(nextUtf8CodePoint(b, j));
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
