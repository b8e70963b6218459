// The UTF-16 string: appending, assigning, converting and comparing.
#include "QZ_String.h"

#include "QZ_Assert.h"
#include "QZ_Platform.h"

#include <cstdlib>
#include <cstring>

namespace
{
// Holds the text in one malloc block of UTF-16 units ending in a zero unit; the length is not
// stored but counted anew each time. A null block is a state of its own, "not valid", which clear
// or a failed allocation can bring about and which differs from the empty string. assign and the
// appends other than appendChar can start again from it, while length, indexing and appendChar
// refuse it with an assertion. The wide appends meet in appendWideN, which also handles a source
// inside the string's own block.
constexpr int kDebugPrefix = 10; // "QZ_String:"
constexpr int kDebugUnits = 32;
// The prefix and the shared text buffer right behind it, so one pointer shows both.
char debugText[kDebugPrefix + kDebugUnits + 1] = "QZ_String:";

// realloc that frees the old block when it fails: the string then becomes not valid.
char16_t* growOrDrop(char16_t* old, std::size_t bytes)
{
    auto* grown = static_cast<char16_t*>(std::realloc(old, bytes));
    if (!grown)
        std::free(old);
    return grown;
}

char16_t* copyOf(const char16_t* text)
{
    if (!text)
        return nullptr;
    const std::size_t bytes = (QZ_Platform::wideLength(text) + 1) * sizeof(char16_t);
    auto* copy = static_cast<char16_t*>(std::malloc(bytes));
    if (copy)
        std::memcpy(copy, text, bytes);
    return copy;
}

char16_t* emptyBuffer()
{
    // A default string thus owns a lone terminator: it is valid with length 0, where a null block
    // would make length assert.
    auto* b = static_cast<char16_t*>(std::malloc(sizeof(char16_t)));
    if (b)
        b[0] = 0;
    return b;
}
} // namespace

QZ_String::QZ_String() : buffer(emptyBuffer())
{
}

QZ_String::QZ_String(const char* narrow) : buffer(nullptr)
{
    if (!narrow)
    {
        buffer = emptyBuffer();
        return;
    }
    // The first call only counts. The count includes the terminator, which appendMultiByte takes
    // off again, so the block needs no extra unit.
    const int units = QZ_Platform::ansiToWide(narrow, -1, nullptr, 0);
    buffer = static_cast<char16_t*>(std::malloc(units * sizeof(char16_t)));
    if (buffer)
        QZ_Platform::ansiToWide(narrow, -1, buffer, units);
}

QZ_String::QZ_String(const char16_t* wide) : buffer(nullptr)
{
    QZ_ASSERT_MSG(wide != nullptr, "parameter error");
    buffer = copyOf(wide);
}

QZ_String::QZ_String(const QZ_String& other) : buffer(copyOf(other.buffer))
{
}

const char* QZ_String::debugName() const
{
    int units = 0;
    if (buffer)
    {
        units = QZ_Platform::wideLength(buffer);
        if (units > kDebugUnits)
            units = kDebugUnits;
        QZ_Platform::wideToAnsi(buffer, units, debugText + kDebugPrefix, kDebugUnits);
    }
    // A not-valid string gives the bare prefix. The next call, on this string or another,
    // overwrites the text an earlier pointer shows.
    debugText[kDebugPrefix + units] = 0;
    return debugText;
}

QZ_String::~QZ_String()
{
    std::free(buffer);
}

int QZ_String::length() const
{
    QZ_ASSERT_MSG(buffer != nullptr, "string not valid");
    return QZ_Platform::wideLength(buffer);
}

int QZ_String::sizeInBytes() const
{
    return buffer ? 2 * QZ_Platform::wideLength(buffer) + 2 : 0;
}

bool QZ_String::isEmpty() const
{
    return !buffer || buffer[0] == 0;
}

char16_t& QZ_String::operator[](int position)
{
    QZ_ASSERT_MSG(buffer != nullptr, "string not valid");
    // The terminator's position is refused too, so it cannot be overwritten through the returned
    // reference.
    QZ_ASSERT_MSG(position >= 0 && position < length(), "illegal Position");
    return buffer[position];
}

const char16_t& QZ_String::operator[](int position) const
{
    QZ_ASSERT_MSG(buffer != nullptr, "string not valid");
    QZ_ASSERT_MSG(position >= 0 && position < length(), "illegal Position");
    return buffer[position];
}

int QZ_String::lastIndexOf(char16_t unit) const
{
    QZ_ASSERT_MSG(buffer != nullptr, "string not valid");
    return reverseFind(unit, length() - 1);
}

int QZ_String::reverseFind(char16_t unit, int startIndex) const
{
    if (!buffer)
        return -1;
    // A start past the end searches from the last unit.
    const int last = QZ_Platform::wideLength(buffer) - 1;
    for (int i = startIndex < last ? startIndex : last; i >= 0; --i)
        if (buffer[i] == unit)
            return i;
    return -1;
}

// A not-valid string equals only another not-valid string.
bool QZ_String::operator==(const QZ_String& other) const
{
    if (!buffer || !other.buffer)
        return buffer == other.buffer;
    const char16_t* a = buffer;
    const char16_t* b = other.buffer;
    while (*a && *a == *b)
        ++a, ++b;
    // The loop stops at the first difference or at the end of a. "ab" and "abc" stop at the
    // terminator and 'c', which differ; equal units here can only be two terminators.
    return *a == *b;
}

bool QZ_String::equalsIgnoreCase(const QZ_String& other) const
{
    if (!buffer || !other.buffer)
        return buffer == other.buffer;
    return QZ_Platform::wideCompareIgnoreCase(buffer, other.buffer) == 0;
}

bool QZ_String::endsWithIgnoreCase(const QZ_String& suffix) const
{
    QZ_ASSERT_MSG(buffer != nullptr && suffix.buffer != nullptr, "string not valid");
    const int len = length();
    const int suffixLen = suffix.length();
    if (suffixLen > len)
        return false;
    // "song.WAV" and ".wav" are compared from unit 8 - 4 = 4. An empty suffix is compared at the
    // terminator and gives true.
    return QZ_Platform::wideCompareIgnoreCase(buffer + len - suffixLen, suffix.buffer) == 0;
}

int QZ_String::copyToBuffer(char* target, int n, int s) const
{
    QZ_ASSERT_MSG(buffer != nullptr, "string not valid");
    QZ_ASSERT_MSG(length() >= s, "length() >= StartCharacter");
    // target must hold n + 1 bytes; the extra zero ends the text even when the conversion fills
    // all n.
    std::memset(target, 0, static_cast<std::size_t>(n) + 1);
    return QZ_Platform::wideToAnsi(buffer + s, -1, target, n);
}

void QZ_String::clear()
{
    std::free(buffer);
    buffer = nullptr;
}

void QZ_String::assign(const QZ_String& other)
{
    if (this == &other)
        return;
    if (!other.buffer)
    {
        clear();
        return;
    }
    const int bytes = other.sizeInBytes();
    // realloc accepts null, so a not-valid string can become valid again here. The size includes
    // the terminator, which the copy brings along.
    buffer = growOrDrop(buffer, bytes);
    if (buffer)
        std::memcpy(buffer, other.buffer, bytes);
}

void QZ_String::append(const QZ_String& other)
{
    QZ_ASSERT_MSG(other.buffer != nullptr, "parameter error");
    appendWideN(other.buffer, other.length());
}

void QZ_String::appendWide(const char16_t* text)
{
    QZ_ASSERT_MSG(text != nullptr, "parameter error");
    appendWideN(text, QZ_Platform::wideLength(text));
}

void QZ_String::appendWideN(const char16_t* text, int n)
{
    QZ_ASSERT_MSG(text != nullptr, "parameter error");
    const int old = buffer ? QZ_Platform::wideLength(buffer) : 0;
    // The source may be this string's own buffer: copy it before the block moves.
    char16_t* own = nullptr;
    // The terminator counts as inside, since it moves with the block as well. Appending a string
    // to itself takes this branch.
    if (buffer && text >= buffer && text <= buffer + old)
    {
        own = copyOf(text);
        if (!own)
        {
            clear();
            return;
        }
        text = own;
    }
    buffer = growOrDrop(buffer, (static_cast<std::size_t>(old) + n) * 2 + 2);
    if (buffer)
    {
        // wcsncpy: a shorter source is padded with zero units.
        int i = 0;
        // Writing starts on the old terminator. "abc" with "de" and n = 4 gets 16 bytes: units 3
        // and 4 take the text, and the second loop zeroes units 5 to 7, the last being the
        // terminator.
        for (; i < n && text[i]; ++i)
            buffer[old + i] = text[i];
        for (; i <= n; ++i)
            buffer[old + i] = 0;
    }
    std::free(own);
}

void QZ_String::appendSubstring(const QZ_String& other, int start, int count)
{
    QZ_ASSERT_MSG(other.buffer != nullptr, "parameter error");
    // Beyond the terminator lies foreign memory.
    QZ_ASSERT_MSG(start >= 0 && start <= other.length(), "illegal Position");
    // count may reach past the end: the copy stops at the terminator and pads the rest. A start
    // equal to the length adds no text.
    appendWideN(other.buffer + start, count);
}

void QZ_String::appendMultiByte(const char* text)
{
    if (!text)
        return;
    appendMultiByteN(text, QZ_Platform::ansiToWide(text, -1, nullptr, 0) - 1);
}

void QZ_String::appendMultiByteN(const char* text, int n)
{
    if (!text)
        return;
    const int old = buffer ? QZ_Platform::wideLength(buffer) : 0;
    // n counts UTF-16 units, not bytes of text. growOrDrop would free the old block on failure, so
    // plain realloc is used to keep it.
    auto* grown = static_cast<char16_t*>(std::realloc(buffer, (static_cast<std::size_t>(old) + n) * 2 + 2));
    if (!grown)
        return; // the old text stays
    buffer = grown;
    std::memset(buffer + old, 0, (static_cast<std::size_t>(n) + 1) * 2);
    QZ_Platform::ansiToWide(text, -1, buffer + old, n);
    buffer[old + n] = 0;
}

void QZ_String::appendChar(char16_t unit)
{
    QZ_ASSERT_MSG(buffer != nullptr, "string not valid");
    const int old = length();
    buffer = growOrDrop(buffer, (static_cast<std::size_t>(old) + 2) * 2);
    if (buffer)
    {
        buffer[old] = unit;
        buffer[old + 1] = 0;
    }
}

bool QZ_String::removeExtension()
{
    const int dot = lastIndexOf(u'.');
    // A dot at index 0 does not count as the start of an extension: ".wav" stays whole, while
    // "a.tar.gz" becomes "a.tar".
    if (dot < 1)
        return false;
    buffer[dot] = 0;
    return true;
}

bool QZ_String::getNameWithoutExtension(QZ_String& out) const
{
    const int dot = lastIndexOf(u'.');
    if (dot < 1)
        return false;
    QZ_String name;
    name.appendWideN(buffer, dot);
    out.assign(name); // out may be this string
    return true;
}

bool QZ_String::getExtension(QZ_String& out) const
{
    const int dot = lastIndexOf(u'.');
    // Here a leading dot counts, so ".wav" gives "wav". A lone "." fails, while "a." succeeds with
    // an empty text.
    if (dot < 0 || length() == 1)
        return false;
    QZ_String extension(buffer + dot + 1);
    out.assign(extension);
    return true;
}
