// Routines on zero-terminated narrow texts.
#include "QZ_STD_text.h"

#include "QZ_Platform.h"

namespace QZ_STD
{
namespace
{
char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The pattern matches at the start of the text.
bool startsWith(const char* text, const char* pattern)
{
    for (; *pattern != '\0'; ++text, ++pattern)
    {
        // A text shorter than the pattern fails here, as its terminator differs from the pattern's
        // character, so nothing past its end is read.
        if (*text != *pattern)
            return false;
    }
    return true;
}
} // namespace

// Returns the position of the terminator, not the start as the C library's strcpy does, so a
// caller can append there.
char* Strcpy(char* destination, const char* source)
{
    while ((*destination = *source++) != '\0')
        ++destination;
    return destination;
}

// Tells only equal (0) from different (1). It gives no order and cannot serve for sorting.
int Strcmp(const char* a, const char* b)
{
    for (; *a == *b; ++a, ++b)
    {
        if (*a == '\0')
            return 0;
    }
    return 1;
}

int Strlen(const char* text)
{
    int n = 0;
    while (text[n] != '\0')
        ++n;
    return n;
}

// n is the size of the destination, terminator included: "hello" with n = 4 stores "hel" and
// returns 3. Below 1 nothing is written, not even a terminator.
int Strncpy(char* destination, const char* source, int n)
{
    if (n < 1)
        return 0;
    int copied = 0;
    for (; copied < n - 1 && source[copied] != '\0'; ++copied)
        destination[copied] = source[copied];
    destination[copied] = '\0';
    return copied;
}

// Each character is read before its own index is written, so destination may be source itself.
// Only A to Z change.
int toLower(char* destination, const char* source)
{
    int n = 0;
    for (; source[n] != '\0'; ++n)
        destination[n] = asciiLower(source[n]);
    destination[n] = '\0';
    return n;
}

char* toUpper(char* text)
{
    for (char* c = text; *c != '\0'; ++c)
    {
        if (*c >= 'a' && *c <= 'z')
            *c = char(*c - 'a' + 'A');
    }
    return text;
}

std::uint32_t getTickCount()
{
    return QZ_Platform::tickCount();
}

const char* Find(const char* text, const char* pattern, bool skipPast)
{
    // An empty pattern counts as not found; otherwise it would match at the first character of a
    // non-empty text.
    if (*pattern == '\0')
        return nullptr;
    for (const char* at = text; *at != '\0'; ++at)
    {
        if (startsWith(at, pattern))
            return skipPast ? at + Strlen(pattern) : at;
    }
    return nullptr;
}

// The pattern comes first here, the reverse of Find.
int find(const char* pattern, const char* text)
{
    const char* at = Find(text, pattern);
    return at != nullptr ? int(at - text) : -1;
}

const char* getFileName(const char* path)
{
    const char* name = path;
    for (const char* c = path; *c != '\0'; ++c)
    {
        // A separator at the very end starts no name, so "a/b/" gives "b/" rather than an empty
        // text.
        if ((*c == '/' || *c == '\\') && c[1] != '\0')
            name = c + 1;
    }
    return name;
}

// Matches when the pattern's characters occur in the text in order, ignoring ASCII case, with the
// first at the very start. The result is the index where the last one was found, or 0 for no
// match: "vm" in "Volume" gives 4. A pattern of one character gives 1.
int matchAbbreviation(const char* text, const char* pattern)
{
    if (asciiLower(text[0]) != asciiLower(pattern[0]))
        return 0;
    if (pattern[0] == '\0' || pattern[1] == '\0')
        return 1;
    const char* wanted = pattern + 1;
    for (int i = 1; text[i] != '\0'; ++i)
    {
        // wanted moves on only after a match, since && skips its right side otherwise.
        if (asciiLower(text[i]) == asciiLower(*wanted) && *++wanted == '\0')
            return i;
    }
    return 0;
}

int findNameIndex(const char (*table)[32], const char* text)
{
    // The table must end with a row whose name is empty; nothing else stops the search.
    for (int i = 0; table[i][0] != '\0'; ++i)
    {
        if (Strcmp(table[i], text) == 0)
            return i;
    }
    return -1;
}

// Accepts a non-empty text without control characters other than tab, LF and CR, followed up to
// size by nothing but zeros. It reads no further than size, so the text needs no terminator.
bool isPresetText(const char* text, std::int64_t size)
{
    std::int64_t length = 0;
    while (length < size && text[length] != '\0')
    {
        // As unsigned, bytes from 0x80 up do not turn negative and so pass the control character
        // test.
        const auto c = static_cast<unsigned char>(text[length++]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return false;
    }
    for (std::int64_t i = length; i < size; ++i)
        if (text[i] != '\0')
            return false;
    return length > 0;
}

// Makes one full pass per character of set, so a replacement that appears later in set is matched
// and counted again: "a" with set "ab" and replacement 'b' returns 2.
int replaceChars(char* text, const char* set, char replacement)
{
    int replaced = 0;
    for (; *set != '\0'; ++set)
    {
        for (char* c = text; *c != '\0'; ++c)
        {
            if (*c == *set)
            {
                *c = replacement;
                ++replaced;
            }
        }
    }
    return replaced;
}

char* unescape(char* text)
{
    // Works in place: an escape takes two characters and writes at most two, so write cannot
    // overtake read.
    const char* read = text;
    char* write = text;
    // The line-end escape just written; its partner folds into the same CR LF.
    char pendingLineEnd = 0;
    while (*read != '\0')
    {
        // A backslash right before the terminator has no partner and is copied as it is.
        if (*read != '\\' || read[1] == '\0')
        {
            *write++ = *read++;
            pendingLineEnd = 0;
            continue;
        }
        const char escaped = read[1];
        read += 2;
        switch (escaped)
        {
        case '"':
        case '\'':
        case '\\':
            *write++ = escaped;
            break;
        case 't':
            *write++ = '\t';
            break;
        case 'n':
        case 'r':
            // The escapes \r\n give one CR LF, while \n\n gives two. Clearing the mark after
            // folding lets \r\n\r\n give two as well.
            if (pendingLineEnd != 0 && pendingLineEnd != escaped)
            {
                pendingLineEnd = 0;
                continue;
            }
            *write++ = '\r';
            *write++ = '\n';
            pendingLineEnd = escaped;
            // Continues the outer loop, passing over the reset below so that the mark survives to
            // the next escape.
            continue;
        default:
            *write++ = '\\';
            break;
        }
        pendingLineEnd = 0;
    }
    *write = '\0';
    return text;
}

char* trimWhitespace(char* text)
{
    char* write = text;
    bool blankPending = false;
    for (const char* read = text; *read != '\0'; ++read)
    {
        if (isBlank(*read))
        {
            // Stays false until something has been written, which drops leading blanks. A run
            // inside becomes one space, and a trailing run stays pending and is not written.
            blankPending = write != text;
            continue;
        }
        if (blankPending)
            *write++ = ' ';
        blankPending = false;
        *write++ = *read;
    }
    *write = '\0';
    return text;
}

// Tries the comma-separated items, given without dots, in order and cuts off only the first that
// fits, case included: "kick.wav" with "aif,wav" becomes "kick".
bool removeExtensions(char* name, const char* extensions)
{
    constexpr int kMaxItem = 30;
    const int nameLength = Strlen(name);
    const char* item = extensions;
    while (true)
    {
        // The zero fill also supplies the terminator, as at most the dot and kMaxItem characters
        // are set.
        char dotted[kMaxItem + 2] = {'.'};
        int length = 0;
        for (; item[length] != '\0' && item[length] != ','; ++length)
        {
            if (length < kMaxItem)
                dotted[length + 1] = item[length];
        }
        const int dottedLength = (length < kMaxItem ? length : kMaxItem) + 1;
        if (nameLength >= dottedLength && Strcmp(name + nameLength - dottedLength, dotted) == 0)
        {
            name[nameLength - dottedLength] = '\0';
            return true;
        }
        if (item[length] == '\0')
            return false;
        item += length + 1;
    }
}

// n counts characters without the terminator, unlike in Strncpy, so destination needs room for n +
// 1.
int shortenMiddle(char* destination, const char* source, int n)
{
    if (n < 1)
        return 0;
    const int length = Strlen(source);
    if (length <= n)
    {
        Strcpy(destination, source);
        return length;
    }
    // Up to 7 the text is simply cut, without dots.
    if (n <= 7)
    {
        Strncpy(destination, source, n + 1);
        return n;
    }
    // For n = 10 the head is 5 and the tail 2; with the three dots that makes exactly 10.
    const int head = n / 2;
    const int tail = n - head - 3;
    Strncpy(destination, source, head + 1);
    Strcpy(destination + head, "...");
    Strcpy(destination + head + 3, source + length - tail);
    return n;
}

// Adds up at most three characters on a base of 24: "C3" gives 60 and "A-1" gives 21. Case matters
// for one letter, as 'B' is the note and 'b' a flat: "Bb1" is 24 + 11 - 1 + 12 = 46. The minus
// must precede its digit, because direction applies only to digits read after it.
float getNote(const char* name)
{
    int note = 24;
    int direction = 1;
    for (int i = 0; i < 3 && name[i] != '\0'; ++i)
    {
        switch (name[i])
        {
        case 'D': case 'd': note += 2; break;
        case 'E': case 'e': note += 4; break;
        case 'F': case 'f': note += 5; break;
        case 'G': case 'g': note += 7; break;
        case 'A': case 'a': note += 9; break;
        case 'B': case 'H': case 'h': note += 11; break;
        case '#': note += 1; break;
        case 'b': note -= 1; break;
        case '-': direction = -1; break;
        case '1': case '2': case '3': case '4': note += 12 * (name[i] - '0') * direction; break;
        default: break; // "C", "c", other digits and anything else add nothing
        }
    }
    return float(note);
}

} // namespace QZ_STD
