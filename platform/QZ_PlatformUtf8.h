// UTF-16 <-> UTF-8 for the OS boundary: file names and environment inside platform/, and the
// names the platform filesystem hands to std::filesystem. Unpaired surrogates and invalid
// UTF-8 become U+FFFD.
#pragma once

#include <string>

namespace QZ_Platform
{
std::string utf16ToUtf8(const char16_t* text);
// Writes the zero-terminated UTF-16 text; false (and an empty out) when it does not fit.
bool utf8ToUtf16(const char* text, char16_t* out, int capacity);
} // namespace QZ_Platform
