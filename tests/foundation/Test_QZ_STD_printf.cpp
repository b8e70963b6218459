// The printf engine: each conversion, variadic and pointer forms, and records missing arguments.
#include "TestSupport.h"
#include "QZ_STD.h"
#include "TraceCapture.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>

namespace
{
// One argument of a hand-built record.
struct Arg
{
    char kind = 0; // 'i', 'd', 'p' or 0 for none
    int i = 0;
    double d = 0;
    const void* p = nullptr;
};
Arg I(int v) { return {'i', v, 0, nullptr}; }
Arg D(double v) { return {'d', 0, v, nullptr}; }
Arg P(const void* v) { return {'p', 0, 0, v}; }

struct FormatRow
{
    const char* format;
    Arg args[4];
    const char* expected;
};
std::ostream& operator<<(std::ostream& os, const FormatRow& r)
{
    return os << '"' << r.format << "\" -> \"" << r.expected << '"';
}

// Taking the array by reference keeps its length of 4 for the loop. Entries of kind 0 push
// nothing, so a row may give fewer arguments.
QZ_STD::ArgList record(const Arg (&args)[4])
{
    QZ_STD::ArgList list;
    for (const Arg& a : args)
    {
        if (a.kind == 'i')
            list.pushInt(a.i);
        else if (a.kind == 'd')
            list.pushDouble(a.d);
        else if (a.kind == 'p')
            list.pushPtr(a.p);
    }
    return list;
}

const double kInf = std::numeric_limits<double>::infinity();
const float kLanes[4] = {1, 2, 3, 4};

const FormatRow kFormatRows[] = {
    {"%d", {I(INT_MIN)}, "-2147483648"},
    {"%u", {I(-1)}, "4294967295"},
    {"%x", {I(0)}, "0"},
    {"%x", {I(-1)}, "ffffffff"},
    {"%X", {I(int(0xDEADBEEFu))}, "DEADBEEF"},
    {"%c%c", {I('a'), I(0x162)}, "ab"},
    {"%M %m %M %m", {I(0), I(60), I(69), I(127)}, "C0 C5 A5 G10"},
    {"a%sb", {P(nullptr)}, "aNULLb"},
    {"100%%", {}, "100%"},
    {"%q%d", {I(3)}, "q3"},           // only the "%" of an unknown conversion goes
    {"%v|%R", {P(kLanes), P(nullptr)}, "v|R"}, // trace-only conversions print their letter
    {"%.0f", {D(5.7)}, "6"},
    {"%.0fHz", {D(999.9)}, "1000Hz"},
    {"%.0f %.0f %.0f", {D(0.5), D(1.5), D(2.5)}, "0 2 2"},
    {"%.1f %.1f", {D(0.25), D(0.75)}, "0.2 0.8"},
    {"%.3f", {D(-0.0004)}, "-0.000"},
    {"%f", {D(-0.0)}, "0.00"},
    {"%f %f", {D(kInf), D(-kInf)}, "inf -inf"},
    {"%f", {D(std::nan(""))}, "NaN"},
    {"%f", {D(-3e9)}, "-3000000000.00"},
    {"%.2f", {D(2147483648.5)}, "2147483648.50"},
    {"%f", {D(1e20)}, "100000000000000000000.00"},
    {"%.10f", {D(0.1)}, "0.1000000000"},
    {"%.20f", {D(0.5)}, "0.50000000000000000000"},
};

} // namespace

BOOST_AUTO_TEST_SUITE(printf_engine)

BOOST_DATA_TEST_CASE(sprintvArgs_formatsEachConversion, boost::unit_test::data::make(kFormatRows), row)
{
    char target[400];
    // Each call gets a newly built record, so the second form does not depend on what the first
    // has read.
    const int len = QZ_STD::sprintvArgs(target, row.format, record(row.args));
    BOOST_TEST(std::string(target) == row.expected);
    // The returned length leaves out the terminator.
    BOOST_TEST(len == int(std::strlen(row.expected)));

    char bounded[400];
    // With ample capacity the bounded form must agree with the unbounded one in both text and
    // length.
    BOOST_TEST(QZ_STD::snprintvArgs(bounded, sizeof bounded, row.format, record(row.args)) == len);
    BOOST_TEST(std::string(bounded) == row.expected);
}

BOOST_AUTO_TEST_CASE(variadicForms_collectIntsDoublesAndPointers)
{
    char target[100];
    // The thirteen characters are x, -12, 0.500 and z with three colons between them.
    BOOST_TEST(QZ_STD::sprintf(target, "%s:%d:%.3f:%c", "x", -12, 0.5, 'z') == 13);
    BOOST_TEST(std::string(target) == "x:-12:0.500:z");
    BOOST_TEST(QZ_STD::sprintv(target, "%u%%%x", 7u, 255u) == 4);
    BOOST_TEST(std::string(target) == "7%ff");
}

BOOST_AUTO_TEST_CASE(pointerMode_collectsEveryConversionAsPointer)
{
    int i = 0;
    float f = 0;
    char s[4];
    struct Collect
    {
        // collectArgs takes a va_list, which has to come from a function with variable arguments,
        // hence this small wrapper.
        static QZ_STD::ArgList run(const char* format, ...)
        {
            QZ_STD::ArgList args;
            va_list list;
            va_start(list, format);
            // The final true makes %d and %.2f take a pointer as well, instead of an int and a
            // double.
            QZ_STD::collectArgs(args, format, list, true);
            va_end(list);
            return args;
        }
    };
    QZ_STD::ArgList args = Collect::run("%d %.2f %s %%", &i, &f, s);
    // %% takes no argument, so four conversions leave three entries.
    BOOST_TEST(args.count == 3);
    BOOST_TEST(args.getNextPtr() == static_cast<void*>(&i));
    BOOST_TEST(args.getNextPtr() == static_cast<void*>(&f));
    BOOST_TEST(args.getNextPtr() == static_cast<void*>(s));
}

struct MissingRow
{
    const char* format;
    const char* error;
};
std::ostream& operator<<(std::ostream& os, const MissingRow& r)
{
    return os << r.format;
}
const MissingRow kMissingRows[] = {
    {"%d", "Error in getNextInt"},
    {"%c", "Error in getNextInt"},
    {"%.3f", "Error in getNextDouble"},
    {"%s", "Error in getNextPtr"},
};

BOOST_DATA_TEST_CASE(recordWithTooFewArguments_throwsReaderError, boost::unit_test::data::make(kMissingRows), row)
{
    char target[100];
    // The record is empty, so the first read fails, and the text names the getter that the
    // conversion used.
    BOOST_TEST(TestSupport::thrownText([&] { QZ_STD::sprintvArgs(target, row.format, QZ_STD::ArgList{}); }) ==
               row.error);
}

// TraceCapture is the fixture, so capture covers the whole body and all() can be called as a
// member.
BOOST_FIXTURE_TEST_CASE(nullTargetOrFormat_tracesAndWritesNothing, TraceCapture)
{
    BOOST_TEST(QZ_STD::sprintv(nullptr, "%d", 1) == 0);
    char target[8] = "keep";
    BOOST_TEST(QZ_STD::sprintf(target, nullptr) == 0);
    BOOST_TEST(std::string(target) == "keep");
    BOOST_TEST(QZ_STD::snprintf(target, sizeof target, nullptr) == 0);
    // The bounded form reports a null format with the same sprintv wording, hence the repeated
    // line.
    BOOST_TEST(all() == "QZ_STD::sprintv target NULL\nQZ_STD::sprintv format NULL\nQZ_STD::sprintv format NULL\n");
}

BOOST_AUTO_TEST_CASE(precisionWithoutF_printsMismatchAndReadsNothing)
{
    char target[100];
    QZ_STD::ArgList args;
    args.pushInt(5);
    TraceCapture out;
    // A precision on anything but f drops the specification up to its letter, which is then
    // printed as text. The 5 stays unread and goes to the following %d, giving "d5"; the negative
    // precision leaves just "f" in the same way.
    const int len = QZ_STD::sprintvArgs(target, "%.2d%d|%.-1f", args);
    BOOST_TEST(out.text() == "format mismatch error\nformat mismatch error\n");
    BOOST_TEST(std::string(target) == "d5|f");
    BOOST_TEST(len == 4);
}

// --- bounded forms -------------------------------------------------------------------------

struct BoundRow
{
    int capacity;
    const char* expected;
};
std::ostream& operator<<(std::ostream& os, const BoundRow& r)
{
    return os << r.capacity;
}
// The capacity includes the terminator: 12 leaves room for 11 characters, which ends the text on
// the space, and 13 cuts 1.50 after its first digit.
const BoundRow kBoundRows[] = {{1, ""}, {2, "a"}, {8, "abcdefg"}, {12, "abcdefghij "}, {13, "abcdefghij 1"}, {40, "abcdefghij 1.50"}};

BOOST_DATA_TEST_CASE(snprintf_cutsAtCapacityAndTerminates, boost::unit_test::data::make(kBoundRows), row)
{
    char target[64];
    std::memset(target, '#', sizeof target);
    const int len = QZ_STD::snprintf(target, row.capacity, "%s %f", "abcdefghij", 1.5);
    BOOST_TEST(std::string(target) == row.expected);
    // The result is the length of the text as cut, unlike the C library's snprintf, which returns
    // the length the full text would have had.
    BOOST_TEST(len == int(std::strlen(row.expected)));
    BOOST_TEST(target[row.capacity] == '#'); // nothing past the capacity
}

BOOST_AUTO_TEST_CASE(snprintf_zeroCapacity_writesNothing)
{
    char target[4] = "abc";
    // With no room even for a terminator, the old contents must stay as they were.
    BOOST_TEST(QZ_STD::snprintf(target, 0, "%s", "xyz") == 0);
    BOOST_TEST(std::string(target) == "abc");
}

BOOST_AUTO_TEST_CASE(snprintf_hugeValueIntoSmallBuffer_staysInside)
{
    char target[20];
    target[16] = '#';
    // The full text would have 309 digits before the point and 40 after it, far more than the
    // target holds, so the cut has to happen before anything is written to it.
    BOOST_TEST(QZ_STD::snprintf(target, 16, "%.40f", DBL_MAX) == 15);
    BOOST_TEST(std::string(target) == "179769313486231");
    BOOST_TEST(target[16] == '#');
}

// --- number formatters ---------------------------------------------------------------------

struct FtoARow
{
    double value;
    int decimals;
    const char* expected;
};
std::ostream& operator<<(std::ostream& os, const FtoARow& r)
{
    return os << r.value << '/' << r.decimals << " -> " << r.expected;
}
// The literal -9007199254740993.0 has no exact double and becomes the even neighbour ending in 992
// before FtoA sees it. The rows at 2^32 and 1e300 need an integer part wider than 32 and 64 bits.
const FtoARow kFtoARows[] = {
    {0.125, 2, "0.12"},          // exact tie, even last digit stays
    {0.375, 2, "0.38"},          // exact tie, odd last digit rounds up
    {9.996, 2, "10.00"},         // carry through the integer part
    {-7, 2, "-7.00"},
    {0, 0, "0"},
    {0, 3, "0.000"},
    {5.7, 0, "6"},               // rounds at 0 decimals too
    {999.9, 0, "1000"},
    {-2.5, 0, "-2"},
    {-3.5, 0, "-4"},
    {0.99999999999999989, 7, "1.0000000"}, // a group that rounds up to its full width
    {123.456, 1, "123.5"},
    {4294967296.25, 2, "4294967296.25"},
    {-9007199254740993.0, 1, "-9007199254740992.0"},
    {1e300, 0, "1000000000000000052504760255204420248704468581108159154915854115511802457988908195786371375080447864043704443832883878176942523235360430575644792184786706982848387200926575803737830233794788090059368953234970799945081119038967640880074652742780142494579258788820056842838115669472196386865459400540160"},
};

BOOST_DATA_TEST_CASE(FtoA_writesFixedPointText, boost::unit_test::data::make(kFtoARows), row)
{
    char buffer[QZ_STD::kFtoAMaxLength + 1];
    const int len = QZ_STD::FtoA(buffer, row.value, row.decimals);
    // The string is built from the returned length, so the check does not rely on a terminator.
    BOOST_TEST(std::string(buffer, len) == row.expected);
}

BOOST_AUTO_TEST_CASE(FtoA_extremeInputs_stayWithinMaxLength)
{
    // The extra bytes hold the marks that would show a write past the maximum length.
    char buffer[QZ_STD::kFtoAMaxLength + 16];
    std::memset(buffer, '#', sizeof buffer);
    // The request for 100000 decimals is cut to 40, giving 1 + 309 + 1 + 40 = 351 characters.
    int len = QZ_STD::FtoA(buffer, -DBL_MAX, 100000);
    BOOST_TEST(len == QZ_STD::kFtoAMaxLength - 1); // sign, 309 digits, ".", 40 decimals
    BOOST_TEST(std::string(buffer, 18) == "-17976931348623157");
    BOOST_TEST(buffer[QZ_STD::kFtoAMaxLength] == '#');

    len = QZ_STD::FtoA(buffer, 1.0 / 3.0, 25);
    // "0." and 25 decimals.
    BOOST_TEST(len == 27);
    // Compares 16 decimals, as the double nearest to 1/3 departs from a run of threes after that.
    BOOST_TEST(std::string(buffer, 18) == "0.3333333333333333");
    BOOST_TEST(QZ_STD::FtoA(buffer, 2.0, -3) == 1); // negative decimals act as 0
}

struct IntRow
{
    int value;
    int minDigits;
    const char* expected;
};
std::ostream& operator<<(std::ostream& os, const IntRow& r)
{
    return os << r.value << '/' << r.minDigits;
}
// Padding counts digits and not the sign, so -5 with 3 digits takes four characters. INT_MIN is
// included because its magnitude does not fit in an int.
const IntRow kItoARows[] = {
    {5, 3, "005"}, {-5, 3, "-005"}, {0, 0, "0"}, {123, 2, "123"}, {INT_MIN, 0, "-2147483648"}, {INT_MAX, 12, "002147483647"},
};

BOOST_DATA_TEST_CASE(ItoA_padsMagnitudeAndCountsSign, boost::unit_test::data::make(kItoARows), row)
{
    char buffer[32];
    const int len = QZ_STD::ItoA(buffer, row.value, row.minDigits);
    BOOST_TEST(std::string(buffer, len) == row.expected);
}

BOOST_AUTO_TEST_CASE(unsignedAndHexFormatters)
{
    char buffer[32];
    // The order in which the two arguments are evaluated does not matter: the first is just the
    // buffer's address, and the string reads the characters after both are done.
    BOOST_TEST(std::string(buffer, QZ_STD::UtoA(buffer, 4294967295u, 0)) == "4294967295");
    BOOST_TEST(std::string(buffer, QZ_STD::UtoA(buffer, 7, 4)) == "0007");
    BOOST_TEST(std::string(buffer, QZ_STD::itox(buffer, 0xabcdef12u)) == "abcdef12");
    BOOST_TEST(std::string(buffer, QZ_STD::ItoX(buffer, 0)) == "0");
    BOOST_TEST(std::string(buffer, QZ_STD::ItoX(buffer, 0xFFFFFFFFu)) == "FFFFFFFF");
}

struct NoteRow
{
    int note;
    const char* expected;
};
std::ostream& operator<<(std::ostream& os, const NoteRow& r)
{
    return os << r.note;
}
// The octave is the note divided by 12, rounded down, and the name comes from the remainder: 69 =
// 5 * 12 + 9 gives A5. Rounding down matters below zero, where -1 = -1 * 12 + 11 gives B-1.
const NoteRow kNoteRows[] = {{0, "C0"}, {1, "C#0"}, {60, "C5"}, {69, "A5"}, {127, "G10"}, {-1, "B-1"}, {-12, "C-1"}};

BOOST_DATA_TEST_CASE(noteToText_namesNoteAndOctave, boost::unit_test::data::make(kNoteRows), row)
{
    char buffer[16];
    const int len = QZ_STD::noteToText(buffer, row.note);
    BOOST_TEST(std::string(buffer, len) == row.expected);
}

BOOST_AUTO_TEST_CASE(parseSignedInt_consumesSignAndDigits)
{
    int value = 99;
    // Returns the number of characters consumed, sign included, and stops at the first one that is
    // not a digit.
    BOOST_TEST(QZ_STD::parseSignedInt("42f", &value) == 2);
    BOOST_TEST(value == 42);
    BOOST_TEST(QZ_STD::parseSignedInt("-7", &value) == 2);
    BOOST_TEST(value == -7);
    // Set again so that an unwanted store would show.
    value = 99;
    BOOST_TEST(QZ_STD::parseSignedInt("x", &value) == 0);
    BOOST_TEST(value == 99); // nothing consumed, nothing stored
    // Just the count of eleven digits is checked here, not the wrapped value.
    BOOST_TEST(QZ_STD::parseSignedInt("99999999999f", &value) == 11); // wraps, no overflow trap
}

BOOST_AUTO_TEST_SUITE_END()
