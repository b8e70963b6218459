// The platform's text conversions, debug output, debugger breaks and aligned allocation.
#include "QZ_Platform.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstdlib>
#include <string>

BOOST_AUTO_TEST_SUITE(platform_text)

// The length stops at the first zero unit wherever it falls in a round of four, and a
// null text has none.
BOOST_AUTO_TEST_CASE(wideLength_stopsAtTheFirstZero)
{
    BOOST_TEST(QZ_Platform::wideLength(nullptr) == 0);
    const char16_t text[] = u"abcdefghij";
    for (int length = 0; length <= 10; ++length)
    {
        char16_t cut[11] = {};
        for (int i = 0; i < length; ++i)
            cut[i] = text[i];
        BOOST_TEST(QZ_Platform::wideLength(cut) == length);
    }
    const char16_t early[] = {u'a', 0, u'b', u'c', 0};
    BOOST_TEST(QZ_Platform::wideLength(early) == 1);
}

struct AnsiRow
{
    unsigned char byte;
    char16_t unit;
    const char* utf8;
};
std::ostream& operator<<(std::ostream& os, const AnsiRow& r)
{
    return os << int(r.byte) << "->" << int(r.unit);
}

// Every byte of 0x80..0x9F, where Windows-1252 and Latin-1 differ. The five bytes the code page
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stay the control code of their own value, as
// Windows converts them, so a name holding one comes back unchanged.
const AnsiRow kAnsiRows[] = {
    {0x41, 0x0041, "A"}, {0xE9, 0x00E9, "\u00E9"}, {0xFF, 0x00FF, "\u00FF"}, {0xA0, 0x00A0, "\u00A0"},
    {0x7F, 0x007F, "\x7F"}, {0x80, 0x20AC, "\u20AC"}, {0x81, 0x0081, "\u0081"}, {0x82, 0x201A, "\u201A"},
    {0x83, 0x0192, "\u0192"}, {0x84, 0x201E, "\u201E"}, {0x85, 0x2026, "\u2026"}, {0x86, 0x2020, "\u2020"},
    {0x87, 0x2021, "\u2021"}, {0x88, 0x02C6, "\u02C6"}, {0x89, 0x2030, "\u2030"}, {0x8A, 0x0160, "\u0160"},
    {0x8B, 0x2039, "\u2039"}, {0x8C, 0x0152, "\u0152"}, {0x8D, 0x008D, "\u008D"}, {0x8E, 0x017D, "\u017D"},
    {0x8F, 0x008F, "\u008F"}, {0x90, 0x0090, "\u0090"}, {0x91, 0x2018, "\u2018"}, {0x92, 0x2019, "\u2019"},
    {0x93, 0x201C, "\u201C"}, {0x94, 0x201D, "\u201D"}, {0x95, 0x2022, "\u2022"}, {0x96, 0x2013, "\u2013"},
    {0x97, 0x2014, "\u2014"}, {0x98, 0x02DC, "\u02DC"}, {0x99, 0x2122, "\u2122"}, {0x9A, 0x0161, "\u0161"},
    {0x9B, 0x203A, "\u203A"}, {0x9C, 0x0153, "\u0153"}, {0x9D, 0x009D, "\u009D"}, {0x9E, 0x017E, "\u017E"},
    {0x9F, 0x0178, "\u0178"},
};

BOOST_DATA_TEST_CASE(windows1252_mapsBothWays, boost::unit_test::data::make(kAnsiRows), row)
{
    BOOST_TEST(int(QZ_Platform::ansiCharToWide(row.byte)) == int(row.unit));
    BOOST_TEST(int(static_cast<unsigned char>(QZ_Platform::wideCharToAnsi(row.unit))) == int(row.byte));
    // The fields handed to other programs: UTF-16 and UTF-8, and UTF-16 back.
    const char text[] = {'<', static_cast<char>(row.byte), '>', 0};
    char16_t wide[8];
    QZ_Platform::ansiToWideField(text, -1, wide, 8);
    BOOST_TEST((std::u16string(wide) == std::u16string{u'<', row.unit, u'>'}));
    char utf8[8];
    QZ_Platform::ansiToUtf8Field(text, utf8, 8);
    BOOST_TEST(std::string(utf8) == "<" + std::string(row.utf8) + ">");
    char back[8];
    QZ_Platform::wideToAnsiField(wide, back, 8);
    BOOST_TEST(std::string(back) == text);
}

struct FieldCut
{
    const char* text;
    int textSize; // -1: up to the terminator
    int capacity;
    std::u16string wide;
    std::string utf8;
};
std::ostream& operator<<(std::ostream& os, const FieldCut& c)
{
    return os << c.text << "/" << c.textSize << "/" << c.capacity;
}

// Names are cut to the field: UTF-16 at one unit a byte, UTF-8 before a letter that does not
// fit whole. A fixed field without a terminator ends at its size.
const FieldCut kFieldCuts[] = {
    {"Ch\x9Cur \x80", -1, 128, u"Ch\u0153ur \u20AC", "Ch\u0153ur \u20AC"},
    {"Ch\x9Cur", -1, 4, u"Ch\u0153", "Ch"},
    {"Ch\x9Cur", -1, 5, u"Ch\u0153u", "Ch\u0153"},
    {"\x80\x80", -1, 6, u"\u20AC\u20AC", "\u20AC"},
    {"\x80\x80", -1, 7, u"\u20AC\u20AC", "\u20AC\u20AC"},
    {"\xC9t\xE9xyz", 4, 128, u"\u00C9t\u00E9x", "\u00C9t\u00E9xyz"},
    {"", -1, 1, u"", ""},
};

BOOST_DATA_TEST_CASE(namesForOtherPrograms_areCutToTheirFields, boost::unit_test::data::make(kFieldCuts), c)
{
    char16_t wide[128];
    QZ_Platform::ansiToWideField(c.text, c.textSize, wide, c.capacity);
    BOOST_TEST((std::u16string(wide) == c.wide));
    char utf8[128];
    QZ_Platform::ansiToUtf8Field(c.text, utf8, c.capacity);
    BOOST_TEST(std::string(utf8) == c.utf8);
}

BOOST_AUTO_TEST_CASE(unmappableUnit_becomesQuestionMark)
{
    BOOST_TEST(QZ_Platform::wideCharToAnsi(u'\u4E2D') == '?');
}

BOOST_AUTO_TEST_CASE(conversionTooSmall_returnsZeroAndKeepsCutText)
{
    char out[4] = {'x', 'x', 'x', 'x'};
    BOOST_TEST(QZ_Platform::wideToAnsi(u"abcdef", -1, out, 3) == 0);
    BOOST_TEST(std::string(out, 3) == "abc");
    BOOST_TEST(QZ_Platform::wideToAnsi(u"abcdef", -1, nullptr, 0) == 7);
}

BOOST_AUTO_TEST_CASE(caseInsensitiveCompare_foldsAsciiAndLatin1)
{
    BOOST_TEST(QZ_Platform::wideCompareIgnoreCase(u"Preset.ZQP", u"preset.zqp") == 0);
    BOOST_TEST(QZ_Platform::wideCompareIgnoreCase(u"\u00C9t\u00E9", u"\u00E9T\u00C9") == 0);
    BOOST_TEST(QZ_Platform::wideCompareIgnoreCase(u"abc", u"abd") < 0);
}

BOOST_AUTO_TEST_SUITE_END()

BOOST_AUTO_TEST_SUITE(platform_debug)

std::string captured;
void capture(const char* text)
{
    captured += text;
}

BOOST_AUTO_TEST_CASE(installedSink_receivesDebugOutput)
{
    captured.clear();
    auto previous = QZ_Platform::setDebugSink(&capture);
    QZ_Platform::debugOutput("hello");
    QZ_Platform::setDebugSink(previous);
    QZ_Platform::debugOutput("dropped");
    BOOST_TEST(captured == "hello");
}

BOOST_AUTO_TEST_CASE(outputHeard_onlyWithASinkOrTheTraceSwitch)
{
    const char* setting = std::getenv("ZELQUORIN_TRACE");
    const bool switchedOn = setting && (std::string(setting) == "1" || setting[0] == '/');
    auto previous = QZ_Platform::setDebugSink(nullptr);
    BOOST_TEST(QZ_Platform::debugOutputHeard() == switchedOn);
    QZ_Platform::setDebugSink(&capture);
    BOOST_TEST(QZ_Platform::debugOutputHeard());
    QZ_Platform::setDebugSink(previous);
}

BOOST_AUTO_TEST_CASE(breakWithoutDebugger_returns)
{
    // Under a test runner no debugger is attached: a break must not kill the process.
    if (!QZ_Platform::isDebuggerAttached())
        QZ_Platform::debugBreak();
    BOOST_TEST(true);
}

BOOST_AUTO_TEST_CASE(alignedAlloc_honoursAlignment)
{
    for (std::size_t align : {16u, 64u, 4096u})
    {
        void* p = QZ_Platform::alignedAlloc(100, align);
        BOOST_REQUIRE(p);
        BOOST_TEST(reinterpret_cast<std::uintptr_t>(p) % align == 0u);
        QZ_Platform::alignedFree(p);
    }
}

BOOST_AUTO_TEST_SUITE_END()
