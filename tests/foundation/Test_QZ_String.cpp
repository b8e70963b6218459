// The string class: misuse assertions, copies into buffers, the ANSI code page and extensions.
#include "TestSupport.h"
#include "QZ_String.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstring>
#include <string>

using TestSupport::endsWith;
using TestSupport::thrownText;

// BOOST_TEST prints its operands through this overload when a comparison of strings fails.
std::ostream& operator<<(std::ostream& os, const QZ_String& s)
{
    return os << (s.isValid() ? s.debugName() : "(not valid)");
}

namespace
{
// copyToBuffer may write one byte more than the count it is given, for the terminator, hence the
// size less one. Text beyond 255 bytes would be cut.
std::string narrowOf(const QZ_String& s)
{
    char out[256];
    s.copyToBuffer(out, sizeof out - 1, 0);
    return out;
}

// A default string is valid and empty, so it takes clear() to reach the state without text that
// the misuse rows need.
QZ_String notValid()
{
    QZ_String s;
    s.clear();
    return s;
}

// The action is a plain function pointer, so its lambda can capture nothing and has to build its
// own strings.
struct AssertRow
{
    const char* what;
    void (*action)();
    const char* message;
};
std::ostream& operator<<(std::ostream& os, const AssertRow& r)
{
    return os << r.what;
}

// The messages include their quotation marks because the thrown text ends with them. The limits
// differ by one: index 3 of "abc" is already illegal, while a copy may start at 3 and fails only
// from 4. A null char16_t pointer is misuse, but a null char pointer is not, as
// defaultString_isValidAndEmpty shows.
const AssertRow kAssertRows[] = {
    {"index -1", [] { QZ_String s("abc"); (void)s[-1]; }, "\"illegal Position\""},
    {"index length", [] { QZ_String s("abc"); (void)s[3]; }, "\"illegal Position\""},
    {"index of empty", [] { const QZ_String s; (void)s[0]; }, "\"illegal Position\""},
    {"start past length", [] { char b[8]; QZ_String("abc").copyToBuffer(b, 7, 4); }, "\"length() >= StartCharacter\""},
    {"copy from not valid", [] { char b[8]; notValid().copyToBuffer(b, 7, 0); }, "\"string not valid\""},
    {"length of not valid", [] { (void)notValid().length(); }, "\"string not valid\""},
    {"appendChar to not valid", [] { notValid().appendChar(u'x'); }, "\"string not valid\""},
    {"lastIndexOf in not valid", [] { (void)notValid().lastIndexOf(u'.'); }, "\"string not valid\""},
    {"endsWith not valid suffix", [] { (void)QZ_String("a").endsWithIgnoreCase(notValid()); }, "\"string not valid\""},
    {"wide null", [] { QZ_String s(static_cast<const char16_t*>(nullptr)); }, "\"parameter error\""},
    {"append not valid", [] { QZ_String s; s.append(notValid()); }, "\"parameter error\""},
    {"appendWide null", [] { QZ_String s; s.appendWide(nullptr); }, "\"parameter error\""},
    {"appendWideN null", [] { QZ_String s; s.appendWideN(nullptr, 2); }, "\"parameter error\""},
    {"substring past end", [] { QZ_String s; s.appendSubstring(QZ_String("ab"), 3, 1); }, "\"illegal Position\""},
};
} // namespace

BOOST_AUTO_TEST_SUITE(QZ_String_behaviour)

BOOST_DATA_TEST_CASE(misuse_assertsWithItsMessage, boost::unit_test::data::make(kAssertRows), row)
{
    // The text is checked at its two ends only, so the rows do not depend on the place the
    // assertion reports.
    const std::string text = thrownText(row.action);
    BOOST_TEST(text.rfind("Assert failed at ", 0) == 0u);
    BOOST_TEST(endsWith(text, row.message), text);
}

BOOST_AUTO_TEST_CASE(defaultString_isValidAndEmpty)
{
    const QZ_String s;
    BOOST_TEST(s.isValid());
    BOOST_TEST(s.length() == 0);
    BOOST_TEST(s.isEmpty());
    // The inner parentheses give BOOST_TEST a finished bool, so it need not print a pointer and
    // nullptr.
    BOOST_TEST((s.chars() != nullptr));
    // The size counts the terminator, one two-byte unit, even for empty text; a string that is not
    // valid reports 0.
    BOOST_TEST(s.sizeInBytes() == 2);
    BOOST_TEST(QZ_String(static_cast<const char*>(nullptr)).isValid());
}

BOOST_AUTO_TEST_CASE(copyToBuffer_cutsZeroFillsAndReportsFit)
{
    const QZ_String digits("0123456789");
    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    // Ten characters and the terminator make 11. As even an empty result counts 1, a return of 0
    // can only mean that the text was cut.
    BOOST_TEST(digits.copyToBuffer(buffer, 15, 0) == 11); // terminator counted
    BOOST_TEST(std::string(buffer) == "0123456789");
    BOOST_TEST(digits.copyToBuffer(buffer, 5, 0) == 0); // did not fit: the cut text stays
    BOOST_TEST(std::string(buffer) == "01234");
    // Starting at 7 leaves "789", so the result is 3 + 1 = 4.
    BOOST_TEST(digits.copyToBuffer(buffer, 15, 7) == 4);
    BOOST_TEST(std::string(buffer) == "789");
    BOOST_TEST(digits.copyToBuffer(buffer, 15, 10) == 1); // start at the length: empty text
    BOOST_TEST(std::string(buffer) == "");
}

BOOST_AUTO_TEST_CASE(copyToBuffer_writesNoMoreThanNPlusOneBytes)
{
    const QZ_String digits("0123456789");
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    // A count of 3 writes "012" and a zero at index 3. The byte at index 4 must still be the 'x'
    // from memset, and the explicit length of 5 lets the comparison see past the zero.
    digits.copyToBuffer(buffer, 3, 0);
    BOOST_TEST(std::string(buffer, 5) == std::string("012\0x", 5));
}

BOOST_AUTO_TEST_CASE(ansiCodePage_roundTripsWindows1252)
{
    // Byte 0x80 becomes U+20AC while 0xE9 keeps its value, so only the first shows that a code
    // page was applied. The space also ends the hex escape, which would otherwise take in the
    // letters c, a and f.
    const QZ_String s("\x80 caf\xE9");
    BOOST_TEST(s.length() == 6);
    BOOST_TEST(int(s[0]) == 0x20AC);
    BOOST_TEST(int(s[5]) == 0xE9);
    BOOST_TEST(narrowOf(s) == "\x80 caf\xE9");
}

// The three flags are the return values of the three methods. Where a getter returns false, its
// expected text is "untouched", because the output string must be left alone.
struct ExtensionRow
{
    const char* name;
    bool removed;
    const char* afterRemove;
    bool hasExtension;
    const char* extension;
    bool hasBase;
    const char* base;
};
std::ostream& operator<<(std::ostream& os, const ExtensionRow& r)
{
    return os << r.name;
}

// The edge cases turn on what surrounds the last dot. With nothing before it, as in ".hidden",
// there is an extension but no base, and nothing is removed. With nothing after it, as in "abc.",
// the extension is found but empty. A lone dot counts as neither.
const ExtensionRow kExtensionRows[] = {
    {"preset.zqp", true, "preset", true, "zqp", true, "preset"},
    {"a.b.c", true, "a.b", true, "c", true, "a.b"},
    {".hidden", false, ".hidden", true, "hidden", false, "untouched"},
    {"abc.", true, "abc", true, "", true, "abc"},
    {".", false, ".", false, "untouched", false, "untouched"},
    {"plain", false, "plain", false, "untouched", false, "untouched"},
    {"", false, "", false, "untouched", false, "untouched"},
};

BOOST_DATA_TEST_CASE(extensions_splitAtTheLastDot, boost::unit_test::data::make(kExtensionRows), row)
{
    const QZ_String name(row.name);
    // The starting text tells an output set to empty, as for "abc.", from one that was never
    // written.
    QZ_String extension("untouched");
    BOOST_TEST(name.getExtension(extension) == row.hasExtension);
    BOOST_TEST(narrowOf(extension) == row.extension);
    QZ_String base("untouched");
    BOOST_TEST(name.getNameWithoutExtension(base) == row.hasBase);
    BOOST_TEST(narrowOf(base) == row.base);
    // removeExtension edits the string in place, so it gets a copy of its own.
    QZ_String cut(row.name);
    BOOST_TEST(cut.removeExtension() == row.removed);
    BOOST_TEST(narrowOf(cut) == row.afterRemove);
}

BOOST_AUTO_TEST_CASE(extension_intoItself_keepsTheResult)
{
    QZ_String s("song.zqp");
    // Source and output are the same object here, so the method must not lose the text by clearing
    // its output first.
    BOOST_TEST(s.getNameWithoutExtension(s));
    BOOST_TEST(narrowOf(s) == "song");
}

BOOST_AUTO_TEST_CASE(reverseFind_searchesDownFromStart)
{
    // The separators are at indexes 2, 4 and 6 of seven units. Starting at length - 2 = 5 passes
    // over the one at 6 and finds 4.
    const QZ_String p(u"C:\\a\\b\\");
    BOOST_TEST(p.reverseFind(u'\\', p.length() - 2) == 4); // skips the trailing separator
    BOOST_TEST(p.reverseFind(u'\\', p.length() - 1) == 6);
    BOOST_TEST(p.reverseFind(u'x', 6) == -1);
    BOOST_TEST(p.reverseFind(u'\\', 100) == 6); // past the end: from the last unit
    // A negative start finds nothing, even though 'C' is at index 0.
    BOOST_TEST(p.reverseFind(u'C', -1) == -1);
    // reverseFind answers -1 for a string that is not valid, whereas lastIndexOf asserts on one.
    BOOST_TEST(notValid().reverseFind(u'a', 0) == -1);
    BOOST_TEST(QZ_String().lastIndexOf(u'a') == -1);
}

BOOST_AUTO_TEST_CASE(comparisons_exactAndCaseInsensitive)
{
    BOOST_TEST(QZ_String("Abc") == QZ_String(u"Abc"));
    BOOST_TEST(QZ_String("Abc") != QZ_String("Abcd"));
    BOOST_TEST(QZ_String("Abc") != QZ_String("abc"));
    BOOST_TEST(QZ_String("Abc").equalsIgnoreCase(QZ_String("aBC")));
    BOOST_TEST(QZ_String("Preset.ZQP").endsWithIgnoreCase(QZ_String(".zqp")));
    // The suffix is longer than the text, four units against three, so it cannot match.
    BOOST_TEST(!QZ_String("zqp").endsWithIgnoreCase(QZ_String(".zqp")));
    BOOST_TEST(QZ_String("x").endsWithIgnoreCase(QZ_String("")));
    // A not-valid string equals only another not-valid one.
    BOOST_TEST(notValid() == notValid());
    // Both report isEmpty(), yet equality keeps the empty string and the not valid one apart.
    BOOST_TEST(notValid() != QZ_String());
    BOOST_TEST(!QZ_String().equalsIgnoreCase(notValid()));
}

BOOST_AUTO_TEST_CASE(notValid_isRevivedOnlyByTheAppends)
{
    QZ_String s = notValid();
    BOOST_TEST(!s.isValid());
    BOOST_TEST(s.isEmpty());
    BOOST_TEST(s.sizeInBytes() == 0);
    BOOST_TEST((s.chars() == nullptr));
    // This append treats the missing text as empty and starts afresh, while appendChar asserts in
    // the same state.
    s.appendWideN(u"abc", 3);
    BOOST_TEST(s == QZ_String("abc"));

    QZ_String m = notValid();
    m.appendMultiByte("xy");
    BOOST_TEST(m == QZ_String("xy"));

    // Copying and assigning carry the not valid state over; the target's old text does not
    // survive.
    QZ_String copy(notValid());
    BOOST_TEST(!copy.isValid());
    QZ_String target("old");
    target = notValid();
    BOOST_TEST(!target.isValid());
}

BOOST_AUTO_TEST_CASE(appendWideN_padsShortSourceAndTerminates)
{
    QZ_String s("ab");
    // The count is an upper limit: the source ends after two units, so the length becomes 2 + 2 =
    // 4 and not 7.
    s.appendWideN(u"cd", 5);
    BOOST_TEST(s.length() == 4);
    // "ef" joins directly onto "cd" only if the unused part of the previous count was left out of
    // the text.
    s.appendWideN(u"efgh", 2);
    BOOST_TEST(narrowOf(s) == "abcdef");
}

BOOST_AUTO_TEST_CASE(appendMultiByteN_convertsAtMostN)
{
    QZ_String s("ab");
    s.appendMultiByteN("cdef", 2);
    BOOST_TEST(narrowOf(s) == "abcd");
    s.appendMultiByteN("g", 4);
    BOOST_TEST(narrowOf(s) == "abcdg");
}

BOOST_AUTO_TEST_CASE(appends_combineTexts)
{
    QZ_String s("ab");
    s.append(QZ_String("cd"));
    s.appendWide(u"e");
    // Start 1 and count 2 pick "12" out of "0123".
    s.appendSubstring(QZ_String("0123"), 1, 2);
    s.appendMultiByte("\x80");
    s.appendChar(u'!');
    BOOST_TEST(narrowOf(s) == "abcde12\x80!");
    // The source grows while it is being read, so its length and text must hold until the copy is
    // done: nine units become eighteen.
    s.append(s); // its own text
    BOOST_TEST(narrowOf(s) == "abcde12\x80!abcde12\x80!");
}

BOOST_AUTO_TEST_CASE(copy_isIndependentOfItsSource)
{
    const QZ_String source("text");
    QZ_String copy(source);
    // One edit appends and the other writes through the index, so storage shared with the source
    // would show up in either case.
    copy.appendChar(u'Q');
    copy[0] = u'T';
    BOOST_TEST(narrowOf(source) == "text");
    BOOST_TEST(narrowOf(copy) == "TextQ");
    QZ_String assigned;
    assigned = source;
    // Self-assignment must not drop the text before it has been copied.
    assigned = assigned;
    BOOST_TEST(assigned == source);
}

BOOST_AUTO_TEST_CASE(debugName_showsPrefixAndFirst32Units)
{
    // The name has 36 units. The ten digits and the 22 letters from a to v make up the 32 that are
    // kept, after the prefix.
    const QZ_String longName("0123456789abcdefghijklmnopqrstuvwxyz");
    BOOST_TEST(std::string(longName.debugName()) == "QZ_String:0123456789abcdefghijklmnopqrstuv");
    BOOST_TEST(std::string(QZ_String("short").debugName()) == "QZ_String:short");
    BOOST_TEST(std::string(notValid().debugName()) == "QZ_String:");
}

BOOST_AUTO_TEST_SUITE_END()
