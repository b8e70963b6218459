// The small text dictionary: entries, escaping and its one-line text form.
#include "QZ_SerializableDictionary.h"

#include "QZ_STD.h"

namespace
{
// Keeps the entries in an ordered map and turns them into one line of text and back. Writing
// escapes each key and value before '>' and ':' go between them; reading cuts at unescaped ':'
// first, then at an unescaped '>', and only then removes the escapes. Reading stores its entries
// through set, so the maximum holds there too and the last of two equal keys wins.
std::string escape(const std::string& text)
{
    // The backslash first, so the escapes added after it are not doubled.
    std::string escaped = QZ_SerializableDictionary::replaceAll(text, "\\", "\\\\");
    escaped = QZ_SerializableDictionary::replaceAll(escaped, ">", "\\>");
    return QZ_SerializableDictionary::replaceAll(escaped, ":", "\\:");
}

// One pass, so an escaped backslash never joins the character after it.
std::string unescape(const std::string& text)
{
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        // A backslash at the end of the text or before some other character is copied like text:
        // "a\x" keeps all three characters, while "a\:b" becomes "a:b".
        const bool escapes = text[i] == '\\' && i + 1 < text.size() &&
                             (text[i + 1] == '\\' || text[i + 1] == '>' || text[i + 1] == ':');
        if (escapes)
            ++i;
        plain += text[i];
    }
    return plain;
}
} // namespace

QZ_SerializableDictionary::QZ_SerializableDictionary(int maxEntries) : maxEntries(maxEntries) {}

void QZ_SerializableDictionary::set(const std::string& key, const std::string& value)
{
    auto found = entries.find(key);
    // An existing key is handled before the count is looked at, so a full dictionary still accepts
    // new values for its keys.
    if (found != entries.end())
    {
        found->second = value;
        return;
    }
    if (int(entries.size()) >= maxEntries)
    {
        QZ_STD::trace("can't add new entry. max size of %d entries reached.", maxEntries);
        return;
    }
    entries.emplace(key, value);
}

std::string QZ_SerializableDictionary::get(const std::string& key) const
{
    auto found = entries.find(key);
    // An empty result also stands for a stored empty value; hasKey tells the two apart.
    return found != entries.end() ? found->second : std::string();
}

bool QZ_SerializableDictionary::hasKey(const std::string& key) const
{
    return entries.count(key) != 0;
}

bool QZ_SerializableDictionary::hasValue(const std::string& value) const
{
    for (const auto& entry : entries)
    {
        if (entry.second == value)
            return true;
    }
    return false;
}

std::string QZ_SerializableDictionary::getKeyForValue(const std::string& value) const
{
    for (const auto& [key, entryValue] : entries)
    {
        if (entryValue == value)
            return key;
    }
    return std::string();
}

void QZ_SerializableDictionary::remove(const std::string& key)
{
    entries.erase(key);
}

void QZ_SerializableDictionary::clear()
{
    entries.clear();
}

int QZ_SerializableDictionary::size() const
{
    return int(entries.size());
}

std::vector<std::string> QZ_SerializableDictionary::getKeys() const
{
    std::vector<std::string> keys;
    keys.reserve(entries.size());
    for (const auto& entry : entries)
        keys.push_back(entry.first);
    return keys;
}

void QZ_SerializableDictionary::print() const
{
    for (const auto& [key, value] : entries)
        QZ_STD::trace("\"%s\" -> \"%s\"", key.c_str(), value.c_str());
}

std::string QZ_SerializableDictionary::serialize() const
{
    std::string text;
    for (const auto& [key, value] : entries)
    {
        // Each entry adds at least its '>', so the text is empty only before the first one. The
        // entries a = 1 and b = x:y give "a>1:b>x\:y".
        if (!text.empty())
            text += ':';
        text += escape(key);
        text += '>';
        text += escape(value);
    }
    return text;
}

void QZ_SerializableDictionary::deserialize(const std::string& text)
{
    clear();
    std::string remaining = text;
    while (!remaining.empty())
    {
        // "a>1:b>2" is cut at index 3 and four characters are erased; "b>2" then has no ':' and is
        // the last entry. A ':' at the very end leaves nothing over and adds no entry.
        const int separator = findUnescaped(remaining, ':');
        if (separator < 0)
        {
            parseEntry(remaining);
            return;
        }
        parseEntry(remaining.substr(0, std::size_t(separator)));
        remaining.erase(0, std::size_t(separator) + 1);
    }
}

void QZ_SerializableDictionary::parseEntry(const std::string& entryText)
{
    const int arrow = findUnescaped(entryText, '>');
    if (arrow < 0)
    {
        QZ_STD::trace("parser error: can't find '>' in string %s", entryText.c_str());
        return;
    }
    // The escapes go only after the cut; removed earlier, a '>' inside the key would look like the
    // separator. Later '>' characters belong to the value: "a>b>c" gives key "a" and value "b>c".
    const std::string key = unescape(entryText.substr(0, std::size_t(arrow)));
    const std::string value = unescape(entryText.substr(std::size_t(arrow) + 1));
    if (key.empty() && value.empty())
    {
        QZ_STD::trace("error: key or value is empty!");
        return;
    }
    set(key, value);
}

std::string QZ_SerializableDictionary::replaceAll(std::string subject, const std::string& search,
                                                  const std::string& replacement)
{
    // An empty search text matches at each position, and the loop below would not end.
    if (search.empty())
        return subject;
    // After "\" at index 1 has become "\\", the search resumes at index 3; from index 1 it would
    // find its own output without end.
    for (std::size_t at = subject.find(search); at != std::string::npos;
         at = subject.find(search, at + replacement.size()))
        subject.replace(at, search.size(), replacement);
    return subject;
}

int QZ_SerializableDictionary::findUnescaped(const std::string& text, char character)
{
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\\')
            ++i; // the escaped character never counts
        else if (text[i] == character && i > 0)
            return int(i);
    }
    return -1;
}
