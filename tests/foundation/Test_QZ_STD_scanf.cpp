// The scanf engine: integer conversions, numbers beyond their type, text fields and their
// capacities, and refused fields.
#include "TestSupport.h"
#include "QZ_STD.h"
#include "TraceCapture.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <climits>
#include <cmath>
#include <cstring>
#include <ostream>
#include <string>

namespace
{
// Feeds texts and formats to the scanf engine and checks the returned count against what was
// stored. Most integer destinations start at a marker value, so a conversion that counts without
// storing differs visibly from one that reads a number. The tables drive data cases, whose rows
// are printed through the stream operators; single cases cover text fields with capacities, null
// destinations and hand-built argument records. A second suite calls the number parsers directly,
// where most results are the count of characters consumed.
constexpr int kUntouched = -99;
}

BOOST_AUTO_TEST_SUITE(scanf_engine)

struct IntScanRow
{
    const char* text;
    const char* format;
    int expectedCount;
    int expectedA;
    int expectedB;
};
// Boost.Test prints the row when it reports a data case, so the row type needs this operator in
// its own namespace, where argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& os, const IntScanRow& r)
{
    return os << '"' << r.text << "\" with \"" << r.format << '"';
}

// In "q=4" with "a=%d" the letter a uses up q and = uses up =, which leaves %d on the 4. In "abc"
// with "xyz%d" the three literals use up the whole text, so %d is past the end and the count stays
// 0.
const IntScanRow kIntScanRows[] = {
    {"note 5", "note %d", 1, 5, kUntouched},
    {"ML12", "ML%d", 1, 12, kUntouched},
    {"-3", "%d", 1, -3, kUntouched},
    // A conversion that consumed nothing still counts, and stores nothing.
    {"x", "%d", 1, kUntouched, kUntouched},
    // Literal format characters skip text characters without comparing them.
    {"abc", "xyz%d", 0, kUntouched, kUntouched},
    {"q=4", "a=%d", 1, 4, kUntouched},
    {"  12 \t 34", "  %d %d", 2, 12, 34},
    {"ff,10", "%x,%u", 2, 255, 10},
    {"A1b", "%X", 1, 0xA1B, kUntouched},
    // Conversions past the end of the text neither store nor count.
    {"7", "%d %d", 1, 7, kUntouched},
    {"7 ", "%d %d", 1, 7, kUntouched},
    // An unknown conversion steps the text back one character...
    {"a5", "x%q%d", 1, kUntouched, kUntouched},
    // ...but never before the start of the text.
    {"5", "%q%d", 1, 5, kUntouched},
    {"", "%d", 0, kUntouched, kUntouched},
    {"5", "", 0, kUntouched, kUntouched},
};

// Both destinations are passed for every row, even when the format has fewer conversions; the
// unused one must keep the marker.
BOOST_DATA_TEST_CASE(intConversions_followTheFormatQuirks, boost::unit_test::data::make(kIntScanRows), row)
{
    int a = kUntouched;
    int b = kUntouched;
    BOOST_TEST(QZ_STD::SScanf(row.text, row.format, &a, &b) == row.expectedCount);
    BOOST_TEST(a == row.expectedA);
    BOOST_TEST(b == row.expectedB);
}

struct RangeScanRow
{
    const char* text;
    const char* format;
    int expectedCount;
    int expectedA;
    int expectedB;
    const char* refused; // the number the trace names, "" when every number fits
};
std::ostream& operator<<(std::ostream& os, const RangeScanRow& r)
{
    return os << '"' << r.text << "\" with \"" << r.format << '"';
}

// The limit is on the value, not on the digit count, so leading zeros are harmless. Unsigned and
// hex values keep their 32 bits in the int: 4294967295 is stored as -1. Wrapped to 32 bits,
// 4294967298 would read as 2 and -4294967295 as 1. In "1:4294967297" the first number is already
// stored when the second is refused, hence a count of 1.
const RangeScanRow kRangeScanRows[] = {
    // The ends of each type still read.
    {"2147483647 5", "%d %d", 2, INT_MAX, 5, ""},
    {"-2147483648 5", "%d %d", 2, INT_MIN, 5, ""},
    {"000000000000000000042", "%d", 1, 42, kUntouched, ""},
    {"4294967295", "%u", 1, -1, kUntouched, ""},
    {"ffffffff", "%x", 1, -1, kUntouched, ""},
    {"0000000080000000", "%X", 1, INT_MIN, kUntouched, ""},
    // Wrapped, these would read as other numbers; nothing after them is read.
    {"2147483648 5", "%d %d", 0, kUntouched, kUntouched, "2147483648"},
    {"4294967298:20", "%d:%d", 0, kUntouched, kUntouched, "4294967298"},
    {"1:4294967297", "%d:%d", 1, 1, kUntouched, "4294967297"},
    {"18446744073709551617 5", "%d %d", 0, kUntouched, kUntouched, "18446744073709551617"},
    {"-4294967295 5", "%d %d", 0, kUntouched, kUntouched, "-4294967295"},
    {"-2147483649", "%d", 0, kUntouched, kUntouched, "-2147483649"},
    {"4294967296", "%u", 0, kUntouched, kUntouched, "4294967296"},
    {"1ffffffff", "%x", 0, kUntouched, kUntouched, "1ffffffff"},
};

BOOST_DATA_TEST_CASE(numbersBeyondTheirType_areRefusedWithATrace_andReadingStops,
                     boost::unit_test::data::make(kRangeScanRows), row)
{
    // Has to exist before the scan, because the refusal is reported only in the trace and not in
    // the count.
    TraceCapture trace;
    int a = kUntouched;
    int b = kUntouched;
    BOOST_TEST(QZ_STD::SScanf(row.text, row.format, &a, &b) == row.expectedCount);
    BOOST_TEST(a == row.expectedA);
    BOOST_TEST(b == row.expectedB);
    // An empty text marks a row whose numbers all fit; then the whole trace must be empty, so a
    // needless refusal message fails too.
    if (*row.refused)
        BOOST_TEST(TraceCapture::all().find(std::string("Error! SScanf: ") + row.refused + " does not fit") !=
                       std::string::npos,
                   TraceCapture::all());
    else
        BOOST_TEST(TraceCapture::all() == "");
}

BOOST_AUTO_TEST_CASE(textField_stopsAtTheNextFormatCharacter)
{
    char key[16] = {};
    int value = 0;
    // A text field takes two arguments, the pointer and then its capacity as an int, hence the
    // cast from size_t. The = after %s in the format ends the field.
    BOOST_TEST(QZ_STD::SScanf("key=12", "%s=%d", key, int(sizeof key), &value) == 2);
    BOOST_TEST(std::string(key) == "key");
    BOOST_TEST(value == 12);
}

BOOST_AUTO_TEST_CASE(textField_isCutToItsCapacityAndTheFormatStaysInStep)
{
    char key[8];
    std::memset(key, '#', sizeof key);
    int value = 0;
    // Capacity 4 includes the terminator, so three characters are kept. The rest of the field, up
    // to the =, is still consumed; otherwise %d would start inside the letters and miss the 5.
    BOOST_TEST(QZ_STD::SScanf("abcdefghijkl=5", "%s=%d", key, 4, &value) == 2);
    BOOST_TEST(std::string(key) == "abc");
    BOOST_TEST(std::string(key + 4, 4) == "####"); // nothing written past the capacity
    BOOST_TEST(value == 5);
}

BOOST_AUTO_TEST_CASE(textFieldOfCapacityOne_storesAnEmptyText)
{
    char name = 'x';
    // The single byte goes to the terminator; the field still counts as read.
    BOOST_TEST(QZ_STD::SScanf("abc", "%s", &name, 1) == 1);
    BOOST_TEST(name == '\0');
}

BOOST_AUTO_TEST_CASE(textFieldWithoutCapacity_storesNothing)
{
    char name[4] = {'x', 'x', 'x', 'x'};
    // With capacity 0 there is no room even for a terminator, so the buffer stays as it was and
    // the field does not count.
    BOOST_TEST(QZ_STD::SScanf("abc", "%s", name, 0) == 0);
    BOOST_TEST(name[0] == 'x');
}

BOOST_AUTO_TEST_CASE(wideField_isRefusedWithTraceAndSkipped)
{
    TraceCapture trace;
    int value = 0;
    // The refused field is left out of the count but its text is passed over up to the =, so the
    // count of 1 belongs to %d alone.
    BOOST_TEST(QZ_STD::SScanf("name=7", "%S=%d", nullptr, &value) == 1);
    BOOST_TEST(value == 7);
    BOOST_TEST(TraceCapture::all().find("percent-S not supported in SScanf!") != std::string::npos);
}

BOOST_AUTO_TEST_CASE(charConversion_doesNotAdvance)
{
    char first = 0;
    char second = 0;
    // Since %c leaves the text position where it is, both conversions see the a.
    BOOST_TEST(QZ_STD::SScanf("ab", "%c%c", &first, &second) == 2);
    BOOST_TEST(first == 'a');
    BOOST_TEST(second == 'a');
}

BOOST_AUTO_TEST_CASE(floatConversion_acceptsCommaAsSeparator)
{
    float value = 0;
    BOOST_TEST(QZ_STD::SScanf("0,25", "%f", &value) == 1);
    // 0.25 has an exact binary form, so a plain comparison is enough.
    BOOST_TEST(value == 0.25f);
}

BOOST_AUTO_TEST_CASE(nullDestination_usesItsSlotAndReadsNothing)
{
    int b = kUntouched;
    // The null %d leaves the text on "1"; the blank then skips it, so %d reads the 2.
    BOOST_TEST(QZ_STD::SScanf("1 2", "%d %d", static_cast<int*>(nullptr), &b) == 1);
    BOOST_TEST(b == 2);
}

BOOST_AUTO_TEST_CASE(tooFewDestinations_throw)
{
    // The empty record has no pointer for %d, which ends in an exception rather than in a count.
    BOOST_TEST(TestSupport::thrownText([] { QZ_STD::SScanfArgs("1", "%d", QZ_STD::ArgList()); }) ==
               "Error in getNextPtr");
}

BOOST_AUTO_TEST_CASE(handBuiltRecord_takesTextCapacityAfterItsPointer)
{
    char name[8] = {};
    int value = 0;
    QZ_STD::ArgList args;
    // The push order must match what the format consumes: pointer and capacity for %s, then the
    // pointer for %d.
    args.pushPtr(name);
    args.pushInt(int(sizeof name));
    args.pushPtr(&value);
    BOOST_TEST(QZ_STD::SScanfArgs("Page3:Lead", "%s:%d", args) == 2);
    BOOST_TEST(std::string(name) == "Page3");
    BOOST_TEST(value == 0); // %d met "Lead": counted, nothing stored
}

BOOST_AUTO_TEST_SUITE_END()

BOOST_AUTO_TEST_SUITE(number_parsers)

struct AtofRow
{
    const char* text;
    float value;
    int consumed;
};
std::ostream& operator<<(std::ostream& os, const AtofRow& r)
{
    return os << '"' << r.text << '"';
}

// Exponents and a leading plus are not read: "1e5" stops after the 1. The long fraction consumes
// 27 characters, two for "0." and 25 digits.
const AtofRow kAtofRows[] = {
    {"1.05", 1.05f, 4},  {"-2,5", -2.5f, 4}, {"1.", 1.0f, 2},  {".5", 0.5f, 2},
    {"3.000", 3.0f, 5},  {"1e5", 1.0f, 1},   {"abc", 0.0f, 0}, {"+1", 0.0f, 0},
    {"12.5x", 12.5f, 4}, {"0.0000000000000000000000001", 1e-25f, 27},
};

BOOST_DATA_TEST_CASE(atof_readsSignDigitsAndFraction, boost::unit_test::data::make(kAtofRows), row)
{
    // The start value differs from every expected one, so the "abc" and "+1" rows show that 0 is
    // stored even when nothing was consumed.
    float value = 123.0f;
    BOOST_TEST(QZ_STD::atof(row.text, &value) == row.consumed);
    BOOST_TEST(value == row.value, boost::test_tools::tolerance(1e-6f));
}

BOOST_AUTO_TEST_CASE(atofOfLoneMinus_givesNegativeZero)
{
    float value = 1.0f;
    BOOST_TEST(QZ_STD::atof("-", &value) == 1);
    BOOST_TEST(value == 0.0f);
    // Negative zero compares equal to zero, so only the sign bit can tell them apart.
    BOOST_TEST(std::signbit(value));
}

BOOST_AUTO_TEST_CASE(parseHex_readsBothCases)
{
    int value = kUntouched;
    BOOST_TEST(QZ_STD::parseHex("fF", &value) == 2);
    BOOST_TEST(value == 255);
    value = kUntouched;
    BOOST_TEST(QZ_STD::parseHex("g", &value) == 0);
    BOOST_TEST(value == kUntouched);
}

BOOST_AUTO_TEST_CASE(parseDecimal_storesOnlyWhenDigitsWereRead)
{
    int value = kUntouched;
    BOOST_TEST(QZ_STD::parseDecimal("123x", &value) == 3);
    BOOST_TEST(value == 123);
    value = kUntouched;
    // The sign is not part of this parser's input: it stops at the minus, consumes nothing and
    // leaves the destination alone, unlike atof on text without digits.
    BOOST_TEST(QZ_STD::parseDecimal("-1", &value) == 0);
    BOOST_TEST(value == kUntouched);
}

struct PowRow
{
    double x;
    int n;
    double result;
};
std::ostream& operator<<(std::ostream& os, const PowRow& r)
{
    return os << r.x << '^' << r.n;
}

// INT_MIN has no positive counterpart in an int, so its row covers an exponent that cannot simply
// be negated. The results are exact in binary, which allows comparison without a tolerance.
const PowRow kPowRows[] = {
    {2.0, -3, 0.125}, {10.0, 0, 1.0}, {3.0, 5, 243.0}, {0.5, -2, 4.0}, {-2.0, 3, -8.0}, {1.0, INT_MIN, 1.0},
};

BOOST_DATA_TEST_CASE(ipow_raisesToIntegerPowers, boost::unit_test::data::make(kPowRows), row)
{
    BOOST_TEST(QZ_STD::ipow(row.x, row.n) == row.result);
}

BOOST_AUTO_TEST_SUITE_END()
