// The text helpers: find, copies, case, file names and abbreviations.
#include "QZ_STD_text.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <chrono>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Checks the text helpers by their returned value and by the buffer they leave behind. Tables of
// input and expected text drive the one-argument helpers, while helpers with more inputs have row
// types of their own. Helpers that edit in place get a writable copy of the row's text first,
// since literals must not be changed. Split results are compared element by element, so a report
// names the part that differs.
struct TextRow
{
    const char* input;
    const char* expected;
};
std::ostream& operator<<(std::ostream& os, const TextRow& r)
{
    return os << '"' << r.input << '"';
}
} // namespace

BOOST_AUTO_TEST_SUITE(text_helpers)

BOOST_AUTO_TEST_CASE(find_returnsMatchOrJustPastIt)
{
    const char* text = "|findme|";
    BOOST_TEST(QZ_STD::Find(text, "findme") == text + 1);
    // With the flag set the result points behind the match: it covers offsets 1 to 6, so offset 7
    // is the closing bar. An empty search text counts as not found.
    BOOST_TEST(QZ_STD::Find(text, "findme", true) == text + 7);
    BOOST_TEST(QZ_STD::Find(text, "") == nullptr);
    BOOST_TEST(QZ_STD::Find(text, "findmenot") == nullptr);
    BOOST_TEST(QZ_STD::find("", text) == -1);
}

BOOST_AUTO_TEST_CASE(strncpy_alwaysTerminatesWithinSize)
{
    char out[8];
    std::memset(out, '#', sizeof out);
    // The size includes the terminator and the result is the length copied: size 4 gives three
    // characters. Size 1 leaves an empty text, and size 0 writes nothing at all.
    BOOST_TEST(QZ_STD::Strncpy(out, "abcdef", 4) == 3);
    BOOST_TEST(std::string(out) == "abc");
    BOOST_TEST(QZ_STD::Strncpy(out, "abcdef", 1) == 0);
    BOOST_TEST(out[0] == '\0');
    out[0] = '#';
    BOOST_TEST(QZ_STD::Strncpy(out, "abcdef", 0) == 0);
    BOOST_TEST(out[0] == '#');
}

BOOST_AUTO_TEST_CASE(strcpy_returnsTheCopiedTerminatorForChaining)
{
    char out[16];
    char* end = QZ_STD::Strcpy(out, "ab");
    // The returned pointer is on the first copy's terminator, so the second copy overwrites it and
    // the texts join.
    QZ_STD::Strcpy(end, "cd");
    BOOST_TEST(std::string(out) == "abcd");
    BOOST_TEST(QZ_STD::Strcmp("abc", "abc") == 0);
    BOOST_TEST(QZ_STD::Strcmp("abc", "abd") == 1);
    // Any difference gives 1, whichever text is greater, so the result tests equality and cannot
    // be used for sorting.
    BOOST_TEST(QZ_STD::Strcmp("abd", "abc") == 1);
    BOOST_TEST(QZ_STD::Strcmp("ab", "abc") == 1);
}

BOOST_AUTO_TEST_CASE(toUpper_changesOnlyAsciiLetters)
{
    char text[] = "aZ9\xe9-q";
    BOOST_TEST(std::string(QZ_STD::toUpper(text)) == "AZ9\xe9-Q");
}

// A separator at the very end does not cut: "a/b/" gives "b/", not an empty name.
const TextRow kFileNameRows[] = {
    {"", ""}, {"name", "name"}, {"a/b/c", "c"}, {"a/b/", "b/"}, {"dir\\file.zqp", "file.zqp"}, {"/", "/"},
};

BOOST_DATA_TEST_CASE(getFileName_takesTextAfterLastSeparator, boost::unit_test::data::make(kFileNameRows), row)
{
    BOOST_TEST(std::string(QZ_STD::getFileName(row.input)) == row.expected);
}

struct AbbreviationRow
{
    const char* text;
    const char* pattern;
    int result;
};
std::ostream& operator<<(std::ostream& os, const AbbreviationRow& r)
{
    return os << r.text << '/' << r.pattern;
}

// Case is ignored, and 0 means no match. The pattern "c" fails although Cutoff contains it, as the
// text begins with another letter. An empty pattern matches the empty text but not "a".
const AbbreviationRow kAbbreviationRows[] = {
    {"Filter Cutoff", "fc", 7}, {"Filter Cutoff", "f", 1}, {"Filter Cutoff", "c", 0},
    {"Filter", "fz", 0},        {"Resonance", "RES", 2},   {"", "", 1},
    {"a", "", 0},
};

BOOST_DATA_TEST_CASE(matchAbbreviation_findsPatternInOrder, boost::unit_test::data::make(kAbbreviationRows), row)
{
    BOOST_TEST(QZ_STD::matchAbbreviation(row.text, row.pattern) == row.result);
}

BOOST_AUTO_TEST_CASE(findNameIndex_stopsAtEmptyField)
{
    // The empty field ends the table, so Square behind it is not found, and even a search for the
    // empty name gives -1.
    const char table[][32] = {"Sine", "Saw", "", "Square"};
    BOOST_TEST(QZ_STD::findNameIndex(table, "Saw") == 1);
    BOOST_TEST(QZ_STD::findNameIndex(table, "saw") == -1);
    BOOST_TEST(QZ_STD::findNameIndex(table, "Square") == -1);
    BOOST_TEST(QZ_STD::findNameIndex(table + 2, "") == -1);
}

BOOST_AUTO_TEST_CASE(replaceChars_countsEveryReplacement)
{
    char name[] = "a/b:c*d/";
    BOOST_TEST(QZ_STD::replaceChars(name, "/:*", '_') == 4);
    BOOST_TEST(std::string(name) == "a_b_c_d_");
}

// An escaped \n or \r becomes a full CR LF, and a pair of them in either order folds into one; \n
// twice stays two line ends. An unknown escape keeps its backslash and loses the character after
// it.
const TextRow kUnescapeRows[] = {
    {"a\\x", "a\\"},
    {"\\\"q\\'", "\"q'"},
    {"\\\\n", "\\n"},
    {"\\t", "\t"},
    {"a\\nb", "a\r\nb"},
    {"\\r\\n", "\r\n"},
    {"\\n\\r", "\r\n"},
    {"\\n\\n", "\r\n\r\n"},
    {"\\r\\n\\r\\n", "\r\n\r\n"},
    {"\\rx\\n", "\r\nx\r\n"},
    {"ends\\", "ends\\"},
};

BOOST_DATA_TEST_CASE(unescape_resolvesEscapesAndFoldsLineEndPairs, boost::unit_test::data::make(kUnescapeRows), row)
{
    char text[32];
    // The buffer must be writable, and long enough for the longest row.
    QZ_STD::Strcpy(text, row.input);
    BOOST_TEST(std::string(QZ_STD::unescape(text)) == row.expected);
}

// Spaces and tabs count as blanks and a run of them becomes one space; a line feed is not a blank
// and keeps the spaces around it.
const TextRow kTrimRows[] = {
    {"", ""}, {" \t ", ""}, {"a\tb", "a b"}, {"  a  b  ", "a b"}, {"a \n b", "a \n b"},
};

BOOST_DATA_TEST_CASE(trimWhitespace_collapsesBlankRuns, boost::unit_test::data::make(kTrimRows), row)
{
    char text[32];
    QZ_STD::Strcpy(text, row.input);
    BOOST_TEST(std::string(QZ_STD::trimWhitespace(text)) == row.expected);
}

const char* const kPresetExtensions = "zqp,aupreset,vstpreset,fxp,fxb,nksf";

// An item must match with its dot, in the same case, at the end of the name. Only one ending is
// cut, so "Pad.zqp.fxp" keeps its .zqp.
const TextRow kExtensionRows[] = {
    {"Pad.fxp", "Pad"},         {"Pad.zqp.fxp", "Pad.zqp"}, {"fxp", "fxp"}, {".fxp", ""},
    {"Pad.FXP", "Pad.FXP"},     {"Pad.nksf", "Pad"},        {"Padfxp", "Padfxp"},
    {"Lead.vstpreset", "Lead"}, {"Pad.txt", "Pad.txt"},
};

BOOST_DATA_TEST_CASE(removeExtensions_cutsFirstMatchingItem, boost::unit_test::data::make(kExtensionRows), row)
{
    char name[32];
    QZ_STD::Strcpy(name, row.input);
    QZ_STD::removeExtensions(name, kPresetExtensions);
    BOOST_TEST(std::string(name) == row.expected);
}

struct ShortenRow
{
    int n;
    const char* expected;
    int length;
};
std::ostream& operator<<(std::ostream& os, const ShortenRow& r)
{
    return os << r.n;
}

// The length excludes the terminator. For 10, the three dots leave 7 characters: five from the
// front and two from the end. For 8 they leave 5, split four and one. At 7 the text is simply cut,
// without dots.
const ShortenRow kShortenRows[] = {
    {10, "abcde...op", 10}, {9, "abcd...op", 9}, {8, "abcd...p", 8}, {7, "abcdefg", 7},
    {1, "a", 1},            {16, "abcdefghijklmnop", 16}, {40, "abcdefghijklmnop", 16},
};

BOOST_DATA_TEST_CASE(shortenMiddle_fitsTextIntoLength, boost::unit_test::data::make(kShortenRows), row)
{
    char out[64];
    std::memset(out, '#', sizeof out);
    BOOST_TEST(QZ_STD::shortenMiddle(out, "abcdefghijklmnop", row.n) == row.length);
    BOOST_TEST(std::string(out) == row.expected);
}

BOOST_AUTO_TEST_CASE(shortenMiddleBelowOne_leavesDestination)
{
    char out[4] = "xy";
    BOOST_TEST(QZ_STD::shortenMiddle(out, "abc", 0) == 0);
    BOOST_TEST(std::string(out) == "xy");
}

struct NoteRow
{
    const char* name;
    float note;
};
std::ostream& operator<<(std::ostream& os, const NoteRow& r)
{
    return os << r.name;
}

// Octave numbers start at -2, so C3 is 12 * (3 + 2) = 60 and A2 is 48 + 9 = 57. The letter h is
// read as B: h1 is 36 + 11 = 47. A name without an octave, or an empty one, gives 24.
const NoteRow kNoteRows[] = {
    {"C", 24}, {"C3", 60},  {"A2", 57},  {"C#3", 61}, {"Db3", 61}, {"C-1", 12}, {"C-2", 0},
    {"C#-1", 25}, {"h1", 47}, {"B-1", 23}, {"c5", 24}, {"", 24},
};

BOOST_DATA_TEST_CASE(getNote_readsNameAccidentalAndOctave, boost::unit_test::data::make(kNoteRows), row)
{
    BOOST_TEST(QZ_STD::getNote(row.name) == row.note);
}

BOOST_AUTO_TEST_CASE(trimWhitespaces_canKeepLineBreaks)
{
    // With false, a line break stops the trimming, so the blanks inside the outer breaks survive.
    // In the next call only the outer blanks go.
    BOOST_TEST(QZ_STD::stdString_trimWhitespaces("\n a \t\n", false) == "\n a \t\n");
    BOOST_TEST(QZ_STD::stdString_trimWhitespaces(" \ta b\t ", false) == "a b");
}

struct SplitRow
{
    const char* input;
    std::vector<std::string> parts;
};
std::ostream& operator<<(std::ostream& os, const SplitRow& r)
{
    return os << '"' << r.input << '"';
}

// Without a quote character every separator splits, and '/' is ordinary text.
const SplitRow kUnquotedSplitRows[] = {
    {"Test/,,,", {"Test/", "", "", ""}},
    {"A//,B/,,", {"A//", "B/", "", ""}},
    {"/,//,,/", {"/", "//", "", "/"}},
    {"", {""}},
};

BOOST_DATA_TEST_CASE(splitWithoutQuote_cutsAtEverySeparator, boost::unit_test::data::make(kUnquotedSplitRows), row)
{
    BOOST_TEST(QZ_STD::stdString_split(row.input, ',', '\0', false) == row.parts, boost::test_tools::per_element());
}

BOOST_AUTO_TEST_CASE(splitWithQuote_protectsOnlyAfterOddQuoteRun)
{
    const std::vector<std::string> expected = {"a///,b", "c"};
    // Three quote characters before the first comma are an odd run, so that comma stays text; the
    // quote characters remain in the part.
    BOOST_TEST(QZ_STD::stdString_split("a///,b,c", ',', '/', false) == expected, boost::test_tools::per_element());
    // No part comes back here, whereas the unquoted split of an empty text above gives one empty
    // part.
    BOOST_TEST(QZ_STD::stdString_split("", ',', '/', true).empty());
}

BOOST_AUTO_TEST_CASE(tickCount_advancesWithTime)
{
    const std::uint32_t before = QZ_STD::getTickCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The unsigned difference stays right when the counter wraps. One tick less than the sleep is
    // accepted, because the counter moves in whole steps.
    BOOST_TEST(std::uint32_t(QZ_STD::getTickCount() - before) >= 19u);
}

BOOST_AUTO_TEST_SUITE_END()
