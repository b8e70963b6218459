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
};
std::ostream& operator<<(std::ostream& os, const AnsiRow& r)
{
    return os << int(r.byte) << "->" << int(r.unit);
}

const AnsiRow kAnsiRows[] = {
    {'A', u'A'}, {0x80, 0x20AC}, {0x8A, 0x0160}, {0x9F, 0x0178}, {0x81, 0x0081}, {0xE9, 0x00E9}, {0xFF, 0x00FF},
};

BOOST_DATA_TEST_CASE(windows1252_mapsBothWays, boost::unit_test::data::make(kAnsiRows), row)
{
    BOOST_TEST(int(QZ_Platform::ansiCharToWide(row.byte)) == int(row.unit));
    BOOST_TEST(int(static_cast<unsigned char>(QZ_Platform::wideCharToAnsi(row.unit))) == int(row.byte));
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
