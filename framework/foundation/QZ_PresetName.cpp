// The one sanitiser for preset names.
#include "QZ_PresetName.h"

#include <cstring>

namespace QZ_PresetName
{
int clean(char* out, int capacity, const char* name)
{
    if (!out || capacity <= 0)
        return 0;
    int n = 0;
    if (name)
        for (; name[n] != '\0' && n < capacity - 1; ++n)
        {
            // Unsigned, because bytes from 0x80 up, such as those of UTF-8 letters, would be
            // negative in a signed char and pass for control characters.
            const auto c = static_cast<unsigned char>(name[n]);
            out[n] = (c < ' ' || c == 0x7F) ? '_' : name[n];
        }
    out[n] = '\0';
    return n;
}

int toFileName(char* out, int capacity, const char* name)
{
    int n = clean(out, capacity, name);
    int kept = 0;
    // Separators go before the dots are looked at: "./." closes up to "..", which the loop below
    // then removes.
    for (int i = 0; i < n; ++i)
        if (out[i] != '/' && out[i] != '\\')
            out[kept++] = out[i];
    n = kept;
    out[n] = '\0';
    // Removing one ".." may join two dots into a new one: repeat until none is left.
    for (bool removed = true; removed;)
    {
        removed = false;
        kept = 0;
        for (int i = 0; i < n; ++i)
        {
            // In a run of dots the pairs go and an odd one stays: "a...b" loses its first two dots
            // and becomes "a.b".
            if (out[i] == '.' && i + 1 < n && out[i + 1] == '.')
            {
                ++i;
                removed = true;
                continue;
            }
            out[kept++] = out[i];
        }
        n = kept;
        out[n] = '\0';
    }
    if (n == 1 && out[0] == '.')
        out[n = 0] = '\0';
    return n;
}

const char* typedNameProblem(const char* name)
{
    if (!name || name[0] == '\0')
        return nullptr;
    bool onlyBlanksAndDots = true;
    for (const char* p = name; *p; ++p)
    {
        const auto c = static_cast<unsigned char>(*p);
        if (c < ' ' || c == 0x7F)
            return "A name cannot hold line breaks or tabs.";
        if (c != ' ' && c != '.')
            onlyBlanksAndDots = false;
    }
    // Tested only after the whole scan, so a control character anywhere is reported first, and
    // ".." gets this answer rather than the one about its first dot.
    if (onlyBlanksAndDots)
        return "A name needs more than blanks and dots.";
    if (name[0] == '.')
        return "A name cannot begin with a dot.";
    return nullptr;
}

int programLine(char* out, int capacity, const char* name)
{
    if (!out || capacity <= 0)
        return 0;
    static constexpr char kPrefix[] = "#pgm=";
    constexpr int kPrefixLength = sizeof kPrefix - 1;
    if (capacity <= kPrefixLength)
    {
        out[0] = '\0';
        return 0;
    }
    std::memcpy(out, kPrefix, kPrefixLength);
    int room = capacity - kPrefixLength;
    // The room counts the terminator: a capacity of 20 leaves 15, so 14 characters of the name,
    // while a large one is held to 59 for 58.
    if (room > kProgramNameLength + 1)
        room = kProgramNameLength + 1;
    return kPrefixLength + clean(out + kPrefixLength, room, name);
}
} // namespace QZ_PresetName
