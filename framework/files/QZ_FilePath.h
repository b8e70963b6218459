// `path`: value type for file and folder paths of the virtual filesystem, the platform
// filesystem and the preset, preference and MIDI-assignment code. The text is a QZ_String
// normalised on construction to "\" separators without trailing separators; joining and
// assignment never normalise again. `c_str` gives a narrow copy with a chosen separator,
// valid until the next `c_str` on the same object. Plain value: any thread may read one,
// but `c_str` replaces the cache, so one thread at a time calls it.
#pragma once

#include "QZ_String.h"

class path
{
public:
    class iterator;

    path();
    path(const char* text);     // ANSI code page
    path(const char16_t* text); // UTF-16
    path(const path& other);    // copies the text, not the narrow cache
    path& operator=(const path& other);
    ~path();

    bool operator==(const path& other) const { return text == other.text; }
    bool operator!=(const path& other) const { return !(text == other.text); }

    // True when the text is longer than one unit and begins with a separator.
    bool has_parent_path() const;
    const char16_t* w_str() const { return text.chars(); }
    int length() const { return text.length(); }
    // The name after position i, read in place: [begin, end) of the text; false past the last.
    bool segmentAfter(int& i, int& begin, int& end) const { return nextSegment(text, i, begin, end); }
    // Every "/" and "\" becomes separator (none changed with the default).
    const char* c_str(char separator = '\\');

    int getNumSegments() const;
    path getSubSegments(int first, int count) const;
    path parent_path() const;
    path filename() const;
    // Text after the last "." of the whole text, normalised; empty when none or at the end.
    path extension() const;
    // True when prefix is empty, equals this path, or is a prefix of a parent, on whole
    // segments. Only paths that begin with a separator walk up their parents.
    bool hasPrefix(path prefix) const;

    path& operator/=(const path& other);
    path operator/(const path& other) const;

    iterator begin() const;
    iterator end() const;

private:
    struct Raw
    {
    };
    path(Raw, const QZ_String& rawText) : text(rawText), narrow(nullptr) {}

    static bool isSeparator(char16_t c) { return c == u'/' || c == u'\\'; }
    static QZ_String normalised(const QZ_String& source);
    static bool hasRoot(const QZ_String& text);
    static bool nextSegment(const QZ_String& text, int& i, int& begin, int& end);
    static QZ_String joinedSegments(const QZ_String& text, int from, int to);
    int segmentStart(int index) const;
    void join(const QZ_String& other);

    QZ_String text;
    char* narrow;
};

// Walks the segments: a leading root "\" (however many separators begin the text), then
// each run of non-separators. Valid only while the path it came from lives unchanged.
class path::iterator
{
public:
    iterator& operator++();
    path operator*() const { return path(segment); }
    bool operator==(const iterator& other) const { return text == other.text && index == other.index; }
    bool operator!=(const iterator& other) const { return !(*this == other); }

private:
    friend class path;
    iterator(const QZ_String* text, int index) : index(index), text(text) {}

    int index;
    path segment;
    const QZ_String* text;
};
