// %S: a QZ_String argument, converted to the ANSI code page by both engines.
#include "TestSupport.h"
#include "QZ_STD.h"
#include "QZ_String.h"
#include "TraceCapture.h"

#include <boost/test/unit_test.hpp>

#include <string>

// Passes QZ_String objects by address to %S and checks the converted bytes, the returned lengths
// and the trace pieces. The cases cover characters outside ASCII, empty and overlong strings, a
// bounded target, and a string that is not valid, which must raise the same error from printing
// and tracing.
BOOST_AUTO_TEST_SUITE(string_conversion)

BOOST_AUTO_TEST_CASE(sprintv_convertsToAnsiCodePage)
{
    const QZ_String text(u"Gr\u00FC\u00DFe \u20AC5");
    char target[64];
    BOOST_TEST(QZ_STD::sprintv(target, "[%S]", &text) == 10);
    // The literals are split because a hex escape takes in every hex digit that follows, here the
    // e and the 5. Each character becomes one byte, ten in all with the brackets.
    BOOST_TEST(std::string(target) == "[Gr\xFC\xDF" "e \x80" "5]");
}

BOOST_AUTO_TEST_CASE(emptyOrOverlongString_writesNothingButConsumesArgument)
{
    const QZ_String empty(u"");
    const QZ_String overlong(std::string(10001, 'a').c_str());
    const QZ_String longest(std::string(10000, 'b').c_str());
    static char target[10100];
    // 10000 characters are still converted, 10001 are not; the 7 shows that the skipped strings
    // used up their arguments.
    BOOST_TEST(QZ_STD::sprintv(target, "%S|%S|%d", &empty, &overlong, 7) == 3);
    BOOST_TEST(std::string(target) == "||7");
    BOOST_TEST(QZ_STD::sprintv(target, "%S", &longest) == 10000);
}

BOOST_AUTO_TEST_CASE(boundedForm_cutsConvertedString)
{
    const QZ_String text(std::string(300, 'z').c_str());
    char target[16];
    BOOST_TEST(QZ_STD::snprintf(target, sizeof target, "%S", &text) == 15);
    BOOST_TEST(std::string(target) == std::string(15, 'z'));
}

BOOST_FIXTURE_TEST_CASE(notValidString_raisesStringNotValid, TraceCapture)
{
    QZ_STD::setDebugBreak(false);
    QZ_String invalid;
    // Clearing makes the string not valid, which differs from the valid empty text used above.
    invalid.clear();
    char target[16];
    const std::string printfError = TestSupport::thrownText([&] { QZ_STD::sprintv(target, "%S", &invalid); });
    BOOST_TEST(TestSupport::endsWith(printfError, ": \"string not valid\""));
    const std::string traceError = TestSupport::thrownText([&] { QZ_STD::trace("%S", &invalid); });
    BOOST_TEST(traceError == printfError);
}

BOOST_FIXTURE_TEST_CASE(trace_stringCharactersTestTheLimit, TraceCapture)
{
    const QZ_String text(std::string(600, 's').c_str());
    const QZ_String empty(u"");
    QZ_STD::trace("%S%S", &empty, &text);
    BOOST_TEST_REQUIRE(pieces.size() == 4u);
    // The empty string adds no piece; 600 characters split into 251, 251 and 98, then the line
    // end.
    BOOST_TEST(pieces[0].size() == 251u);
    BOOST_TEST(pieces[2].size() == 98u);
    BOOST_TEST(pieces[3] == "\n");
}

BOOST_AUTO_TEST_SUITE_END()
