// The trace: debugger lines, long literals, conversions, float classification and the log file.
#include "TestSupport.h"
#include "QZ_Assert.h"
#include "QZ_STD.h"
#include "TraceCapture.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cmath>
#include <cstdio>
#include <limits>
#include <ostream>
#include <string>

namespace
{
const float kInfF = std::numeric_limits<float>::infinity();

std::string readAll(std::FILE* file)
{
    std::string text;
    std::fflush(file);
    std::rewind(file);
    for (int c; (c = std::fgetc(file)) != EOF;)
        text += char(c);
    return text;
}

// A log file chosen at the first trace call; counts how often the choice runs.
struct LogFileCapture : TraceCapture
{
    static inline std::FILE* file = nullptr;
    static inline int choices = 0;
    static std::FILE* choose()
    {
        ++choices;
        return file;
    }
    LogFileCapture()
    {
        file = std::tmpfile();
        choices = 0;
        QZ_STD::setTraceLogChooser(&choose);
    }
    ~LogFileCapture()
    {
        QZ_STD::traceTesting::resetState();
        std::fclose(file);
    }
};

} // namespace

BOOST_AUTO_TEST_SUITE(trace_log)

BOOST_FIXTURE_TEST_CASE(debuggerLine_isTextThenLineEnd, TraceCapture)
{
    QZ_STD::trace("abc");
    BOOST_TEST(pieces == (std::vector<std::string>{"abc", "\n"}), boost::test_tools::per_element());
}

BOOST_FIXTURE_TEST_CASE(longLiteral_isCutInChunksOf251, TraceCapture)
{
    const std::string message(600, 'x');
    QZ_STD::trace(message.c_str());
    BOOST_TEST_REQUIRE(pieces.size() == 4u);
    BOOST_TEST(pieces[0].size() == 251u);
    BOOST_TEST(pieces[1].size() == 251u);
    BOOST_TEST(pieces[2].size() == 98u);
    BOOST_TEST(pieces[3] == "\n");
}

BOOST_FIXTURE_TEST_CASE(lineBreaksInMessage_flushLineByLine, TraceCapture)
{
    QZ_STD::trace("one\ntwo\rthree %s", "four\nfive");
    BOOST_TEST(pieces == (std::vector<std::string>{"one\n", "two\r", "three four\n", "five", "\n"}),
               boost::test_tools::per_element());
}

BOOST_FIXTURE_TEST_CASE(conversionOutput_doesNotTestTheLimit, TraceCapture)
{
    // 250 literal characters, then 5 digits unchecked; the next literal flushes all 256.
    const std::string format = std::string(250, 'a') + "%dx";
    QZ_STD::trace(format.c_str(), 12345);
    BOOST_TEST_REQUIRE(pieces.size() == 2u);
    BOOST_TEST(pieces[0] == std::string(250, 'a') + "12345x");
}

struct LineRow
{
    const char* format;
    const char* expected;
};
std::ostream& operator<<(std::ostream& os, const LineRow& r)
{
    return os << r.format;
}
const LineRow kLineRows[] = {
    {"a%sb", "aNULLb\n"},                                        // %s of a null pointer
    {"a%qbc", "ac\n"},                                           // unknown conversion drops the next character too
    {"end%q", "end\n"},                                          // ... but never the terminator
    {"100%%", "100%\n"},
    {"lone%", "lone\n"},
};

BOOST_DATA_TEST_CASE_F(TraceCapture, conversions_writeExpectedLine, boost::unit_test::data::make(kLineRows), row)
{
    QZ_STD::trace(row.format, nullptr);
    BOOST_TEST(all() == row.expected);
}

BOOST_FIXTURE_TEST_CASE(numbersNotesAndCharacters, TraceCapture)
{
    QZ_STD::trace("%d %u %x %X %c %M %m %.3f %f", -5, -1, 255, 255, 0x141, 69, 61, 1.0625, 7.1);
    BOOST_TEST(all() == "-5 4294967295 ff FF A A5 C#5 1.062 7.10\n");
}

BOOST_FIXTURE_TEST_CASE(infiniteDouble_tracesClassifierLineFirst, TraceCapture)
{
    QZ_STD::trace("v=%f", double(kInfF));
    BOOST_TEST(all() == "test_Float infinity at check printfdouble\nv=inf\n");
}

BOOST_FIXTURE_TEST_CASE(bigValue_tracesBigzahlLineFirst, TraceCapture)
{
    QZ_STD::trace("%f", 20000.0);
    BOOST_TEST(all() == "test_Float BIGZAHL at 20000.000000 - printfdouble\n20000.00\n");
}

BOOST_FIXTURE_TEST_CASE(nanDouble_printsNaN, TraceCapture)
{
    QZ_STD::trace("%.1f", std::nan(""));
    BOOST_TEST(all() == "test_Float NaN at check printfdouble\nNaN\n");
}

BOOST_FIXTURE_TEST_CASE(vectorConversion_printsFourLanes, TraceCapture)
{
    alignas(16) const float lanes[4] = {1.5f, -2.0f, kInfF, 0.25f};
    QZ_STD::trace("<%v> %v", lanes, nullptr);
    BOOST_TEST(all() == "test_Float infinity at check logging\n<1.50 -2.00 inf 0.25> NULL\n");
}

BOOST_FIXTURE_TEST_CASE(rectangleConversion_printsFourFields, TraceCapture)
{
    const int rect[4] = {1, -2, 30, 40};
    QZ_STD::trace("%R %R", rect, nullptr);
    BOOST_TEST(all() == "[1, -2, 30, 40] [NULL]\n");
}

// The mismatch is a line of its own, written before the line it was found in.
BOOST_FIXTURE_TEST_CASE(precisionMismatch_saysSoInTheTraceAndGoesOn, TraceCapture)
{
    QZ_STD::ArgList args;
    args.pushInt(3);
    QZ_STD::traceArgs("%.2d%d", args);
    BOOST_TEST(all() == "format mismatch error\nd3\n");
}

BOOST_FIXTURE_TEST_CASE(hugePrecisionAndValues_stayInsideTheLine, TraceCapture)
{
    // Unchecked conversions pile up: the line is written out before it would overflow.
    std::string format;
    std::string expected;
    for (int i = 0; i < 12; ++i)
    {
        format += "%.100000f";
        expected += "1." + std::string(QZ_STD::kFtoAMaxDecimals, '0');
    }
    QZ_STD::trace(format.c_str(), 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0);
    BOOST_TEST(all() == expected + "\n");
    for (const std::string& piece : pieces)
        BOOST_TEST(piece.size() <= 512u);

    // Twelve values of 42 characters each; every one also traces its own BIGZAHL line,
    // which is dropped here.
    pieces.clear();
    QZ_STD::trace("%f %f %f %f %f %f %f %f %f %f %f %f", 3e38, 3e38, 3e38, 3e38, 3e38, 3e38, 3e38, 3e38, 3e38, 3e38,
                  3e38, 3e38);
    std::string line;
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        BOOST_TEST(pieces[i].size() <= 512u);
        if (pieces[i].starts_with("test_Float BIGZAHL"))
            ++i; // and its line end
        else
            line += pieces[i];
    }
    const std::string value = "300000000000000012135895401846682943488.00";
    std::string expectedLine = value;
    for (int i = 1; i < 12; ++i)
        expectedLine += " " + value;
    BOOST_TEST(line == expectedLine + "\n");
}

// The log file does not take the debugger output's place: where someone hears that output
// (ZELQUORIN_TRACE, a test's sink), it gets every line as well, with its own line ends.
BOOST_FIXTURE_TEST_CASE(logFile_andTheDebuggerOutput_bothGetEveryLine, LogFileCapture)
{
    QZ_STD::trace("abc");
    QZ_STD::trace("ends in newline\n");
    QZ_STD::trace("%s", "");
    QZ_STD::trace(std::string(600, 'y').c_str());
    BOOST_TEST(readAll(file) == "abc\nends in newline\n" + std::string(600, 'y') + "\n");
    BOOST_TEST(all() == "abc\nends in newline\n\n\n" + std::string(600, 'y') + "\n");
    BOOST_TEST(choices == 1); // the destination is chosen once, at the first call
}

BOOST_FIXTURE_TEST_CASE(noLogFileChosen_fallsBackToDebugger, TraceCapture)
{
    struct NoFile
    {
        static std::FILE* choose() { return nullptr; }
    };
    QZ_STD::setTraceLogChooser(&NoFile::choose);
    QZ_STD::trace("x");
    BOOST_TEST(all() == "x\n");
}

// Calls 1 to 100001 of the process print; every later one is silent. The fixture starts
// the counter from 0 and resets it afterwards, so the other tests are unaffected.
BOOST_FIXTURE_TEST_CASE(after100001Calls_traceIsSilent, TraceCapture)
{
    for (int i = 0; i < 100001; ++i)
        QZ_STD::trace("t");
    BOOST_TEST(pieces.size() == 200002u);
    BOOST_TEST(pieces.back() == "\n");
    pieces.clear();
    QZ_STD::trace("silent");
    BOOST_TEST(pieces.empty());
}

// --- assertions -----------------------------------------------------------------------------

int assertLine = 0;
void failIllegalPosition()
{
    assertLine = __LINE__; QZ_ASSERT_MSG(false, "illegal Position");
}
void failExpression()
{
    const int a = 3;
    assertLine = __LINE__; QZ_ASSERT(a % 2 == 0);
}

BOOST_FIXTURE_TEST_CASE(failedAssertion_tracesAndThrowsSameText, TraceCapture)
{
    QZ_STD::setDebugBreak(false);
    const std::string thrown = TestSupport::thrownText(&failIllegalPosition);
    const std::string expected =
        std::string("Assert failed at ") + __FILE__ + " line " + std::to_string(assertLine) + ": \"illegal Position\"";
    BOOST_TEST(thrown == expected);
    BOOST_TEST(all() == expected + "\n");
}

BOOST_FIXTURE_TEST_CASE(assertionCondition_isPrintedLiterally, TraceCapture)
{
    QZ_STD::setDebugBreak(false);
    const std::string thrown = TestSupport::thrownText(&failExpression);
    BOOST_TEST(thrown.ends_with("line " + std::to_string(assertLine) + ": \"a % 2 == 0\""));
    BOOST_TEST(all() == thrown + "\n"); // a "%" in the condition reads no argument
}

BOOST_FIXTURE_TEST_CASE(breakSwitchOn_withoutDebugger_stillThrows, TraceCapture)
{
    QZ_STD::setDebugBreak(true);
    BOOST_TEST(QZ_STD::getDebugBreak());
    // No debugger is attached to the test run: the break is skipped instead of killing us.
    const std::string thrown = TestSupport::thrownText(&failIllegalPosition);
    BOOST_TEST(thrown.find("illegal Position") != std::string::npos);
    QZ_STD::setDebugBreak(false);
    BOOST_TEST(!QZ_STD::getDebugBreak());
    QZ_STD::setDebugBreak(true);
}

// --- float classifier -------------------------------------------------------------------------

struct FloatRow
{
    float value;
    const char* checkName;
    int result;
    const char* traced;
};
std::ostream& operator<<(std::ostream& os, const FloatRow& r)
{
    return os << r.value << ' ' << (r.checkName ? r.checkName : "(null)");
}
const FloatRow kFloatRows[] = {
    {1.0f, "c", 0, ""},
    {10000.0f, "c", 0, ""},
    {kInfF, "c", 1, "test_Float infinity at check c\n"},
    {-kInfF, nullptr, 1, ""},
    {std::numeric_limits<float>::quiet_NaN(), "c", 2, "test_Float NaN at check c\n"},
    {std::numeric_limits<float>::quiet_NaN(), nullptr, 2, ""},
    {1e-40f, "c", 0, "test_Float denormal at check c\n"},
    {-20000.0f, "c", 3, "test_Float BIGZAHL at -20000.000000 - c\n"},
    {20000.0f, nullptr, 3, ""},
};

BOOST_DATA_TEST_CASE_F(TraceCapture, test_Float_classifiesAndTraces, boost::unit_test::data::make(kFloatRows), row)
{
    BOOST_TEST(QZ_STD::test_Float(row.value, row.checkName) == row.result);
    BOOST_TEST(all() == row.traced);
}

BOOST_AUTO_TEST_CASE(sseSelectLane_repeatsOneLane)
{
    const __m128 v = _mm_setr_ps(1, 2, 3, 4);
    for (int lane = -1; lane <= 4; ++lane)
    {
        alignas(16) float out[4];
        _mm_store_ps(out, QZ_STD::sseSelectLane(v, lane));
        const float expected = (lane >= 0 && lane <= 3) ? float(lane + 1) : 0.0f;
        for (float f : out)
            BOOST_TEST(f == expected);
    }
}

BOOST_AUTO_TEST_SUITE_END()
