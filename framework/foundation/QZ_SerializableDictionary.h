// A small text-to-text dictionary with a fixed maximum number of entries and a one-line text
// form ("key>value:key>value", in key order), so a set of named values can travel inside one
// text property. The patch-cable views keep their per-wire settings in it. A plain value
// object used from one thread; it owns its strings.
//
// Inside keys and values a backslash escapes '\', '>' and ':'. Reading also accepts texts
// written before '\' was escaped: a backslash before any other character stays as it is.
#pragma once

#include <map>
#include <string>
#include <vector>

class QZ_SerializableDictionary
{
public:
    explicit QZ_SerializableDictionary(int maxEntries);

    // Replaces the value of an existing key; adds a new key only below the maximum (else
    // traces and changes nothing).
    void set(const std::string& key, const std::string& value);
    std::string get(const std::string& key) const; // "" when absent
    bool hasKey(const std::string& key) const;
    bool hasValue(const std::string& value) const;
    // The first key in key order whose value equals value, or "".
    std::string getKeyForValue(const std::string& value) const;
    void remove(const std::string& key);
    void clear();
    int size() const;
    std::vector<std::string> getKeys() const;
    // Traces each entry as "key" -> "value".
    void print() const;

    std::string serialize() const;
    // Replaces the contents by the entries of a text form; bad entry texts are traced and
    // skipped, the others are still read.
    void deserialize(const std::string& text);

    // Replaces every occurrence; inserted text is never searched again.
    static std::string replaceAll(std::string subject, const std::string& search, const std::string& replacement);
    // First position above 0 holding the character outside an escape, -1 when none.
    static int findUnescaped(const std::string& text, char character);

private:
    void parseEntry(const std::string& entryText);

    std::map<std::string, std::string> entries;
    int maxEntries;
};
