// Heap string of UTF-16 units (char16_t) with conversion to and from the ANSI code page
// (Windows-1252). All file, folder and path code keeps names in it. A string whose buffer is
// null is "not valid": made by clear() or a failed allocation. Lengths and positions count
// 16-bit units. A string is a value owned by one thread at a time.
#pragma once

class QZ_String
{
public:
    QZ_String();
    QZ_String(const char* narrow);     // from the ANSI code page; null gives ""
    QZ_String(const char16_t* wide);   // null asserts "parameter error"
    QZ_String(const QZ_String& other); // a copy of a not-valid string is not valid
    QZ_String& operator=(const QZ_String& other) { assign(other); return *this; }
    virtual const char* debugName() const; // "QZ_String:" + first 32 units, shared buffer
    virtual ~QZ_String();

    int length() const;
    int sizeInBytes() const;
    bool isEmpty() const;
    const char16_t* chars() const { return buffer; }
    bool isValid() const { return buffer != nullptr; }
    char16_t& operator[](int position);
    const char16_t& operator[](int position) const;
    int lastIndexOf(char16_t unit) const;
    int reverseFind(char16_t unit, int startIndex) const;
    bool operator==(const QZ_String& other) const;
    bool operator!=(const QZ_String& other) const { return !(*this == other); }
    bool equalsIgnoreCase(const QZ_String& other) const;
    bool endsWithIgnoreCase(const QZ_String& suffix) const;

    // Zero-fills n + 1 bytes, then converts from unit s into at most n bytes. Returns the
    // byte count (terminator included), or 0 when the text did not fit (the cut text stays).
    int copyToBuffer(char* target, int n, int s = 0) const;

    void clear();
    void assign(const QZ_String& other);
    void append(const QZ_String& other);
    void appendWide(const char16_t* text);
    void appendWideN(const char16_t* text, int n);
    void appendSubstring(const QZ_String& other, int start, int count);
    void appendMultiByte(const char* text);
    void appendMultiByteN(const char* text, int n);
    void appendChar(char16_t unit);
    bool removeExtension();
    bool getNameWithoutExtension(QZ_String& out) const;
    bool getExtension(QZ_String& out) const;

private:
    char16_t* buffer;
};
