// UTF-16 <-> UTF-8 for the OS boundary inside platform/ (file names, environment). Unpaired
// surrogates and invalid UTF-8 become U+FFFD. Internal to the platform layer.
#pragma once

#include <string>

namespace QZ_Platform
{
std::string utf16ToUtf8(const char16_t* text);
// Writes the zero-terminated UTF-16 text; false (and an empty out) when it does not fit.
bool utf8ToUtf16(const char* text, char16_t* out, int capacity);
} // namespace QZ_Platform
