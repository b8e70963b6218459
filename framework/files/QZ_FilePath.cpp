// The `path` value type: segments, joins, extensions and prefixes.
#include "QZ_FilePath.h"
#include "QZ_Platform.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

QZ_String path::normalised(const QZ_String& source)
{
    const int length = source.length();
    const char16_t* chars = source.chars();
    int n = length;
    while (n > 1 && isSeparator(chars[n - 1]))
        --n;
    // One append: growing the text a character at a time measures and moves it each time.
    std::u16string units(chars, chars + n);
    for (char16_t& unit : units)
        if (isSeparator(unit))
            unit = u'\\';
    QZ_String result;
    result.appendWideN(units.c_str(), n);
    return result;
}

path::path() : path("") {}

path::path(const char* text) : text(normalised(QZ_String(text ? text : ""))), narrow(nullptr) {}

path::path(const char16_t* text) : text(normalised(QZ_String(text))), narrow(nullptr) {}

path::path(const path& other) : text(other.text), narrow(nullptr) {}

path& path::operator=(const path& other)
{
    text = other.text;
    return *this;
}

path::~path()
{
    delete[] narrow;
}

bool path::has_parent_path() const
{
    return text.length() > 1 && isSeparator(text.chars()[0]);
}

const char* path::c_str(char separator)
{
    // Sized from the converted length, so a multi-byte narrow text is never cut.
    const int needed = QZ_Platform::wideToAnsi(text.chars(), -1, nullptr, 0);
    const int capacity = needed > 0 ? needed : 1;
    char* buffer = new char[capacity];
    delete[] narrow;
    narrow = buffer;
    text.copyToBuffer(buffer, capacity - 1, 0);
    if (separator != '\\')
    {
        for (char* p = buffer; *p; ++p)
            if (*p == '/' || *p == '\\')
                *p = separator;
    }
    return narrow;
}

void path::join(const QZ_String& other)
{
    const int length = text.length();
    const int otherLength = other.length();
    if (length > 0 && !isSeparator(text.chars()[length - 1]) && otherLength > 0 && !isSeparator(other.chars()[0]))
        text.appendChar(u'\\');
    text.append(other);
}

path& path::operator/=(const path& other)
{
    const QZ_String appended(other.text); // other may be this path
    join(appended);
    return *this;
}

path path::operator/(const path& other) const
{
    path result(*this);
    result /= other;
    return result;
}

path::iterator path::begin() const
{
    iterator it(&text, 0);
    const char16_t* chars = text.chars();
    const int length = text.length();
    int k = 0;
    while (k < length && isSeparator(chars[k]))
        ++k;
    if (length > 0 && k > 0)
    {
        it.segment = path(Raw{}, QZ_String(u"\\"));
        it.index = k;
    }
    else
        ++it;
    return it;
}

path::iterator path::end() const
{
    return iterator(&text, text.length() + 1);
}

path::iterator& path::iterator::operator++()
{
    const char16_t* chars = text->chars();
    const int length = text->length();
    int i = index;
    while (i < length && isSeparator(chars[i]))
        ++i;
    if (i >= length)
    {
        index = length + 1;
        return *this;
    }
    int j = i;
    while (j < length && !isSeparator(chars[j]))
        ++j;
    QZ_String part;
    part.appendSubstring(*text, i, j - i);
    segment = path(Raw{}, part);
    index = j;
    return *this;
}

// The segment after position i: [begin, end) of a run of non-separators; false at the end.
// Works on the text in place, so counting and cutting build no segment strings.
bool path::nextSegment(const QZ_String& text, int& i, int& begin, int& end)
{
    const char16_t* chars = text.chars();
    const int length = text.length();
    while (i < length && isSeparator(chars[i]))
        ++i;
    if (i >= length)
        return false;
    begin = i;
    while (i < length && !isSeparator(chars[i]))
        ++i;
    end = i;
    return true;
}

bool path::hasRoot(const QZ_String& text)
{
    return text.length() > 0 && isSeparator(text.chars()[0]);
}

// The segments from the one beginning at `from` (0: from the root, if any) up to the character
// `to`, joined as operator/= joins them: the root as "\", then one "\" between names.
QZ_String path::joinedSegments(const QZ_String& text, int from, int to)
{
    std::u16string units;
    if (from == 0 && hasRoot(text))
        units.push_back(u'\\');
    const char16_t* chars = text.chars();
    int i = from;
    int begin = 0;
    int end = 0;
    while (i < to && nextSegment(text, i, begin, end) && begin < to)
    {
        if (!units.empty() && units.back() != u'\\')
            units.push_back(u'\\');
        units.append(chars + begin, chars + std::min(end, to));
    }
    QZ_String result;
    result.appendWideN(units.c_str(), static_cast<int>(units.size()));
    return result;
}

int path::getNumSegments() const
{
    int count = hasRoot(text) ? 1 : 0;
    int i = 0;
    int begin = 0;
    int end = 0;
    while (nextSegment(text, i, begin, end))
        ++count;
    return count;
}

int path::segmentStart(int index) const
{
    if (index <= 0)
        return 0;
    int skip = hasRoot(text) ? index - 1 : index;
    int i = 0;
    int begin = 0;
    int end = 0;
    while (nextSegment(text, i, begin, end))
        if (skip-- == 0)
            return begin;
    return text.length();
}

path path::getSubSegments(int first, int count) const
{
    if (count <= 0)
        return path(Raw{}, QZ_String());
    const int from = segmentStart(first);
    if (first > 0 && from >= text.length())
        return path(Raw{}, QZ_String());
    const int to = count > std::numeric_limits<int>::max() - first ? text.length() : segmentStart(first + count);
    return path(Raw{}, joinedSegments(text, from, to));
}

path path::parent_path() const
{
    // Every segment but the last: the text up to the start of the last name.
    int i = 0;
    int begin = 0;
    int end = 0;
    int lastBegin = -1;
    int names = 0;
    while (nextSegment(text, i, begin, end))
    {
        lastBegin = begin;
        ++names;
    }
    const int segments = names + (hasRoot(text) ? 1 : 0);
    if (segments <= 1)
        return path(Raw{}, QZ_String());
    return path(Raw{}, joinedSegments(text, 0, lastBegin));
}

path path::filename() const
{
    int i = 0;
    int begin = 0;
    int end = 0;
    int lastBegin = -1;
    int lastEnd = -1;
    while (nextSegment(text, i, begin, end))
    {
        lastBegin = begin;
        lastEnd = end;
    }
    QZ_String name;
    if (lastBegin >= 0)
        name.appendSubstring(text, lastBegin, lastEnd - lastBegin);
    else if (hasRoot(text))
        name = QZ_String(u"\\");
    return path(Raw{}, name);
}

path path::extension() const
{
    const int dot = text.lastIndexOf(u'.');
    const int length = text.length();
    if (dot < 0 || dot == length - 1)
        return path(Raw{}, QZ_String());
    QZ_String after;
    after.appendSubstring(text, dot + 1, length - dot - 1);
    return path(Raw{}, normalised(after));
}

bool path::hasPrefix(path prefix) const
{
    if (prefix.text.isEmpty() || prefix.text == text)
        return true;
    if (!has_parent_path())
        return false;
    // The parents, root down, are prefixes of one another: match the prefix against them as
    // they grow, without building any.
    const char16_t* wanted = prefix.text.chars();
    const int wantedLength = prefix.text.length();
    if (wanted[0] != u'\\')
        return false;
    int matched = 1; // the root separator
    const char16_t* chars = text.chars();
    int i = 0;
    int begin = 0;
    int end = 0;
    if (!nextSegment(text, i, begin, end))
        return false;
    for (;;)
    {
        // The parent so far has a segment after it: it counts.
        if (matched == wantedLength)
            return true;
        if (matched > 1)
        {
            if (wanted[matched] != u'\\')
                return false;
            ++matched;
        }
        const int nameLength = end - begin;
        if (wantedLength - matched < nameLength)
            return false;
        for (int k = 0; k < nameLength; ++k)
            if (wanted[matched + k] != chars[begin + k])
                return false;
        matched += nameLength;
        if (!nextSegment(text, i, begin, end))
            return false;
    }
}
