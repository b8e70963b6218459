// UTF-16 <-> UTF-8 for the OS boundary: file names and environment inside platform/, and the
// names the platform filesystem hands to std::filesystem. File names are bytes: a byte that is
// no part of valid UTF-8 (0xXY) becomes the lone low surrogate U+DCXY, and U+DCXY becomes that
// byte again, so that bytes -> UTF-16 -> bytes gives back every name. Names reach the editor
// and hosts through the ANSI code page, where such a unit reads '?' as U+FFFD does; text shown
// straight from UTF-16 must show it as U+FFFD. Other unpaired surrogates become U+FFFD.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace QZ_Platform
{
// The code point of the UTF-8 sequence at `at` (which must lie inside text), with `at` moved
// past it; a byte that starts no valid sequence gives U+FFFD and moves `at` one byte on.
char32_t nextUtf8CodePoint(std::string_view text, std::size_t& at);
// The unit that stands for a byte of invalid UTF-8.
constexpr bool isEscapedByte(char16_t unit)
{
    return unit >= 0xDC80 && unit <= 0xDCFF;
}
std::string utf16ToUtf8(const char16_t* text);
// Writes the zero-terminated UTF-16 text; false (and an empty out) when it does not fit.
bool utf8ToUtf16(const char* text, char16_t* out, int capacity);
} // namespace QZ_Platform
