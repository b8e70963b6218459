// printf-style formatting into a std::string.
#include "NKS_formatString.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

// Formats into a growing buffer until the result fits: "%s" with 100 characters starts at 54
// bytes, learns the length, and succeeds with 101.
std::string formatString(const char* format, ...)
{
    std::size_t size = std::strlen(format) * 2 + 50;
    std::string buffer;
    for (;;)
    {
        buffer.resize(size);
        va_list args;
        // Restarted on each pass, because vsnprintf uses up the argument list.
        va_start(args, format);
        const int written = std::vsnprintf(buffer.data(), size, format, args);
        va_end(args);
        if (written < 0)
            size *= 2;
        else if (static_cast<std::size_t>(written) >= size)
            size = static_cast<std::size_t>(written) + 1;
        else
        {
            buffer.resize(static_cast<std::size_t>(written));
            return buffer;
        }
    }
}
