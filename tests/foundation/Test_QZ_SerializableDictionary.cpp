// The serialisable dictionary: escaping, key order and round trips of awkward entries.
#include "QZ_SerializableDictionary.h"
#include "TraceCapture.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <ostream>
#include <string>
#include <vector>

// Writes entries to text and reads them back, checking that separators and backslashes inside keys
// and values survive. An entry is key, > and value, and a colon parts the entries; a backslash
// escapes these characters and itself. Output and lookups follow key order, not the order of
// insertion. The cases also cover the entry limit, malformed entries, which are traced and
// skipped, and the static helpers that search and replace text.
BOOST_AUTO_TEST_SUITE(serializable_dictionary)

BOOST_AUTO_TEST_CASE(serialize_escapesAndOrdersByKey)
{
    QZ_SerializableDictionary dict(50);
    dict.deserialize("a>A:b>B:\\:c>\\>C");
    BOOST_TEST(dict.size() == 3);
    BOOST_TEST(dict.get(":c") == ">C");
    // The colon sorts before the letters in ASCII, so the entry read last is written first.
    BOOST_TEST(dict.serialize() == "\\:c>\\>C:a>A:b>B");
}

BOOST_AUTO_TEST_CASE(emptyDictionary_givesEmptyText)
{
    QZ_SerializableDictionary dict(50);
    BOOST_TEST(dict.serialize().empty());
    dict.set("x", "1");
    // Reading replaces the old contents, so an empty text empties the dictionary.
    dict.deserialize("");
    BOOST_TEST(dict.size() == 0);
}

struct EntryRow
{
    const char* key;
    const char* value;
};
std::ostream& operator<<(std::ostream& os, const EntryRow& r)
{
    return os << r.key << " -> " << r.value;
}

// Keys and values holding the separators and the escape character itself.
const EntryRow kTrickyEntries[] = {
    {"ends\\", "v"},       {"k", "ends\\"},      {"\\", "\\\\"},        {"a\\>b", "c\\:d"},
    {"path\\to\\file", "x"}, {":", ">"},          {"k>\\:", "\\>:"},      {"wire7", ""},
};

BOOST_DATA_TEST_CASE(entries_surviveRoundTrip, boost::unit_test::data::make(kTrickyEntries), row)
{
    QZ_SerializableDictionary dict(50);
    dict.set(row.key, row.value);
    // The second entry shows that the first one ends in the right place: an unescaped backslash at
    // the end of a value would swallow the colon before z.
    dict.set("z", "last");
    QZ_SerializableDictionary copy(50);
    copy.deserialize(dict.serialize());
    BOOST_TEST(copy.size() == 2);
    BOOST_TEST(copy.hasKey(row.key));
    BOOST_TEST(copy.get(row.key) == row.value);
    BOOST_TEST(copy.get("z") == "last");
}

BOOST_AUTO_TEST_CASE(backslash_isWrittenEscaped)
{
    QZ_SerializableDictionary dict(50);
    dict.set("a\\", "b");
    BOOST_TEST(dict.serialize() == "a\\\\>b");
}

BOOST_AUTO_TEST_CASE(textWithoutEscapedBackslashes_stillReads)
{
    QZ_SerializableDictionary dict(50);
    // A backslash before an ordinary character stands for itself, so older-style text such as
    // dir\sub keeps its backslash instead of losing it.
    dict.deserialize("dir\\sub>1:x>\\y");
    BOOST_TEST(dict.get("dir\\sub") == "1");
    BOOST_TEST(dict.get("x") == "\\y");
}

BOOST_AUTO_TEST_CASE(leadingColon_belongsToFirstKey)
{
    QZ_SerializableDictionary dict(50);
    // Nothing stands before the first colon that it could part, so it is read as text. The colon
    // at the end adds no empty entry.
    dict.deserialize(":a>1:b>2:");
    BOOST_TEST(dict.size() == 2);
    BOOST_TEST(dict.get(":a") == "1");
    BOOST_TEST(dict.get("b") == "2");
}

BOOST_AUTO_TEST_CASE(entryWithoutArrow_isTracedAndSkipped)
{
    TraceCapture trace;
    QZ_SerializableDictionary dict(50);
    // The entry ">x" has an arrow but no key before it, and is reported the same way as "bad",
    // which has none. Reading goes on with c.
    dict.deserialize("a>1:bad:>x:c>3");
    BOOST_TEST(dict.size() == 2);
    BOOST_TEST(dict.get("c") == "3");
    BOOST_TEST(TraceCapture::all().find("parser error: can't find '>' in string bad") != std::string::npos);
    BOOST_TEST(TraceCapture::all().find("parser error: can't find '>' in string >x") != std::string::npos);
}

BOOST_AUTO_TEST_CASE(fullDictionary_refusesNewKeysOnly)
{
    TraceCapture trace;
    QZ_SerializableDictionary dict(1);
    dict.set("a", "A");
    dict.set("b", "B");
    BOOST_TEST(TraceCapture::all().find("can't add new entry. max size of 1 entries reached.") != std::string::npos);
    // Setting a key that is already present needs no new entry, so it works at the limit.
    dict.set("a", "A2");
    BOOST_TEST(dict.size() == 1);
    BOOST_TEST(dict.get("a") == "A2");
    BOOST_TEST(!dict.hasKey("b"));

    // The old entry is dropped before reading, which frees the only place for x; y is then
    // refused.
    dict.deserialize("x>1:y>2");
    BOOST_TEST(dict.getKeys() == std::vector<std::string>{"x"}, boost::test_tools::per_element());
}

BOOST_AUTO_TEST_CASE(lookups_followKeyOrder)
{
    QZ_SerializableDictionary dict(50);
    dict.set("w3", "red");
    dict.set("w1", "blue");
    dict.set("w2", "red");
    const std::vector<std::string> keys = {"w1", "w2", "w3"};
    BOOST_TEST(dict.getKeys() == keys, boost::test_tools::per_element());
    // Both w2 and w3 hold this value; the lowest key wins although w3 was inserted first.
    BOOST_TEST(dict.getKeyForValue("red") == "w2");
    BOOST_TEST(dict.getKeyForValue("green").empty());
    BOOST_TEST(dict.get("w9").empty());
    // Removing a key that is not there changes nothing.
    dict.remove("w9");
    dict.remove("w2");
    BOOST_TEST(dict.getKeyForValue("red") == "w3");
    BOOST_TEST(dict.hasValue("blue"));
    dict.clear();
    BOOST_TEST(dict.size() == 0);
}

BOOST_AUTO_TEST_CASE(print_tracesEachEntry)
{
    TraceCapture trace;
    QZ_SerializableDictionary dict(50);
    dict.set("b", "2");
    dict.set("a", "1");
    dict.print();
    BOOST_TEST(TraceCapture::all() == "\"a\" -> \"1\"\n\"b\" -> \"2\"\n");
}

BOOST_AUTO_TEST_CASE(replaceAll_neverSearchesInsertedText)
{
    // The search resumes behind each insertion; searching the inserted text again would never end
    // here. An empty search text returns the input as it is.
    BOOST_TEST(QZ_SerializableDictionary::replaceAll("aaa", "a", "aa") == "aaaaaa");
    BOOST_TEST(QZ_SerializableDictionary::replaceAll("abc", "", "x") == "abc");
}

struct UnescapedRow
{
    const char* text;
    int position;
};
std::ostream& operator<<(std::ostream& os, const UnescapedRow& r)
{
    return os << '"' << r.text << '"';
}

// Position 0 is passed over, so ":a:b" gives 2. Backslashes pair up from the left: two before the
// colon escape each other and leave it free at 3, while with three the last one escapes it.
const UnescapedRow kUnescapedRows[] = {
    {":a:b", 2}, {"a\\:b", -1}, {"a\\\\:b", 3}, {"a\\\\\\:b", -1}, {"ab", -1},
};

BOOST_DATA_TEST_CASE(findUnescaped_skipsEscapedCharacters, boost::unit_test::data::make(kUnescapedRows), row)
{
    BOOST_TEST(QZ_SerializableDictionary::findUnescaped(row.text, ':') == row.position);
}

BOOST_AUTO_TEST_SUITE_END()
