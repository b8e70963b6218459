// The `path` value type: segments, joins, extensions and prefixes.
#include "QZ_FilePath.h"
#include "QZ_Platform.h"

#include <cstring>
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

int path::getNumSegments() const
{
    int count = 0;
    for (iterator it = begin(), last = end(); it != last; ++it)
        ++count;
    return count;
}

path path::getSubSegments(int first, int count) const
{
    path result(Raw{}, QZ_String());
    iterator it = begin();
    const iterator last = end();
    for (int i = 0; i < first && it != last; ++i)
        ++it;
    for (int i = 0; i < count && it != last; ++i, ++it)
        result.join(it.segment.text);
    return result;
}

path path::parent_path() const
{
    path result(Raw{}, QZ_String());
    iterator it = begin();
    const iterator last = end();
    if (it == last)
        return result;
    QZ_String pending(it.segment.text);
    for (++it; it != last; ++it)
    {
        result.join(pending);
        pending = it.segment.text;
    }
    return result;
}

path path::filename() const
{
    path result(Raw{}, QZ_String());
    for (iterator it = begin(), last = end(); it != last; ++it)
        result.text = it.segment.text;
    return result;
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
    // Every parent up the chain, built once from the root down: asking parent_path again and
    // again made each mount lookup quadratic in the segments.
    path ancestor(Raw{}, QZ_String());
    iterator it = begin();
    const iterator last = end();
    QZ_String pending(it.segment.text);
    for (++it; it != last; ++it)
    {
        ancestor.join(pending);
        if (ancestor.text == prefix.text)
            return true;
        pending = it.segment.text;
    }
    return false;
}
