// The ANSI code page conversions, wide-text helpers and aligned allocation.
#include "QZ_Platform.h"

#include <cstdlib>

namespace QZ_Platform
{
namespace
{
// Windows-1252 bytes 0x80..0x9F: the one table the editor's glyphs and the hosts' names are
// read through. 0 marks the five bytes the code page leaves undefined, which
// MultiByteToWideChar passes through as the same control code.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
} // namespace

char16_t ansiCharToWide(unsigned char c)
{
    if (c >= 0x80 && c <= 0x9F && kCp1252High[c - 0x80] != 0)
        return kCp1252High[c - 0x80];
    return c;
}

char wideCharToAnsi(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (int i = 0; i < 32; ++i)
    {
        if (kCp1252High[i] == c)
            return static_cast<char>(0x80 + i);
        if (kCp1252High[i] == 0 && c == 0x80 + i)
            return static_cast<char>(c);
    }
    return '?';
}

void ansiToWideField(const char* text, int textSize, char16_t* out, int capacity)
{
    if (!out || capacity <= 0)
        return;
    int i = 0;
    for (; text && i < capacity - 1 && (textSize < 0 || i < textSize) && text[i]; ++i)
        out[i] = ansiCharToWide(static_cast<unsigned char>(text[i]));
    out[i] = 0;
}

void wideToAnsiField(const char16_t* text, char* out, int capacity)
{
    if (!out || capacity <= 0)
        return;
    int i = 0;
    for (; text && i < capacity - 1 && text[i]; ++i)
        out[i] = wideCharToAnsi(text[i]);
    out[i] = 0;
}

void ansiToUtf8Field(const char* text, char* out, int capacity)
{
    if (!out || capacity <= 0)
        return;
    int n = 0;
    for (; text && *text; ++text)
    {
        // Windows-1252 reaches no further than U+2122: at most three bytes, no surrogates.
        const char16_t c = ansiCharToWide(static_cast<unsigned char>(*text));
        const int length = c < 0x80 ? 1 : (c < 0x800 ? 2 : 3);
        if (n + length > capacity - 1)
            break;
        if (length == 1)
            out[n++] = static_cast<char>(c);
        else if (length == 2)
        {
            out[n++] = static_cast<char>(0xC0 | (c >> 6));
            out[n++] = static_cast<char>(0x80 | (c & 0x3F));
        }
        else
        {
            out[n++] = static_cast<char>(0xE0 | (c >> 12));
            out[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out[n++] = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    out[n] = 0;
}

int ansiToWide(const char* src, int srcLength, char16_t* dest, int destCapacity)
{
    if (!src)
        return 0;
    int n = srcLength;
    if (n < 0)
    {
        n = 0;
        while (src[n])
            ++n;
        ++n; // the terminator is converted too
    }
    if (destCapacity == 0 || !dest)
        return n;
    const int fit = n < destCapacity ? n : destCapacity;
    for (int i = 0; i < fit; ++i)
        dest[i] = ansiCharToWide(static_cast<unsigned char>(src[i]));
    return fit == n ? n : 0;
}

int wideToAnsi(const char16_t* src, int srcLength, char* dest, int destCapacity)
{
    if (!src)
        return 0;
    int n = srcLength;
    if (n < 0)
        n = wideLength(src) + 1;
    if (destCapacity == 0 || !dest)
        return n;
    const int fit = n < destCapacity ? n : destCapacity;
    for (int i = 0; i < fit; ++i)
        dest[i] = wideCharToAnsi(src[i]);
    return fit == n ? n : 0;
}

int wideLength(const char16_t* text)
{
    if (!text)
        return 0;
    // Four units a round: paths are measured again and again, and one test a unit is the
    // loop's own cost. Nothing past the terminator is read.
    int n = 0;
    for (;; n += 4)
    {
        if (!text[n])
            return n;
        if (!text[n + 1])
            return n + 1;
        if (!text[n + 2])
            return n + 2;
        if (!text[n + 3])
            return n + 3;
    }
}

char16_t wideToLower(char16_t c)
{
    // ASCII and Latin-1, which covers every file name the ANSI code page can spell.
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<char16_t>(c + 32);
    return c;
}

int wideCompareIgnoreCase(const char16_t* a, const char16_t* b)
{
    for (;; ++a, ++b)
    {
        const int ca = wideToLower(*a), cb = wideToLower(*b);
        if (ca != cb)
            return ca - cb;
        if (ca == 0)
            return 0;
    }
}

void* alignedAlloc(std::size_t size, std::size_t alignment)
{
    if (alignment < sizeof(void*))
        alignment = sizeof(void*);
    void* block = nullptr;
    if (posix_memalign(&block, alignment, size ? size : 1) != 0)
        return nullptr;
    return block;
}

void alignedFree(void* block)
{
    std::free(block);
}

} // namespace QZ_Platform
