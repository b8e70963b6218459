// The shared Enter Text buffer and its line-end conversions in and out of the dialogs.
#include "QZ_TextInputBuffer.h"

#include <cstring>

namespace
{
char buffer[QZ_TextInputBuffer::kSize] = {};
}

namespace QZ_TextInputBuffer
{
void fill(const char* text, int length)
{
    if (!text || !*text)
    {
        std::strcpy(buffer, "...");
        return;
    }
    // Line ends double in size, so the buffer bounds the copy as well as the length does.
    int limit = length - 1;
    if (limit > kSize - 1)
        limit = kSize - 1;
    if (limit < 0)
        limit = 0;
    int out = 0;
    for (int read = 0; text[read] != 0 && read < length && out < limit; ++read)
    {
        const char c = text[read];
        if (c == '\n' || c == '\r')
        {
            buffer[out++] = '\r';
            if (out < limit)
                buffer[out++] = '\n';
        }
        else
            buffer[out++] = c;
    }
    buffer[out] = 0;
}

void copyTo(char* target, int length)
{
    if (!target || length < 1)
        return;
    int out = 0;
    for (int i = 0; i < kSize && buffer[i] != 0 && out < length - 1; ++i)
    {
        const char c = buffer[i];
        const char next = i + 1 < kSize ? buffer[i + 1] : 0;
        if ((c == '\r' && next == '\n') || (c == '\n' && next == '\r'))
        {
            target[out++] = '\n';
            ++i;
        }
        else
            target[out++] = c == '\r' ? '\n' : c;
    }
    target[out] = 0;
}

const char* get()
{
    return buffer;
}

void set(const char* text)
{
    const std::size_t n = text ? strnlen(text, kSize - 1) : 0;
    if (n)
        std::memcpy(buffer, text, n);
    buffer[n] = 0;
}
} // namespace QZ_TextInputBuffer
