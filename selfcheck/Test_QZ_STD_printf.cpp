// Self-check cases of the printf engine: the variadic entry and the argument-record entry.
#include "QZ_SelfCheck.h"
#include "QZ_STD.h"
#include "Test_QZ_STD.h"

#include <boost/test/unit_test.hpp>

// The formatted text first, then the count returned.
#define CHECK_RESULT(text, count)                                                                  \
    do                                                                                             \
    {                                                                                              \
        BOOST_CHECK_EQUAL(target, text);                                                           \
        BOOST_CHECK_EQUAL(len, count);                                                             \
    } while (0)

namespace
{
void qz_std_sprintv()
{
    // CHECK_RESULT reads the locals target and len by name, so each function that uses it must
    // declare both.
    char target[1000];
    int len;

    len = QZ_STD::sprintv(target, "%d", 1234);
    CHECK_RESULT("1234", 4);
    len = QZ_STD::sprintv(target, "%x", 1234);
    // 1234 = 4 * 256 + 13 * 16 + 2, hence 4d2; %X differs only in the case of the letters.
    CHECK_RESULT("4d2", 3);
    len = QZ_STD::sprintv(target, "%X", 1234);
    CHECK_RESULT("4D2", 3);
    // A float passed through variadic arguments is promoted to double, so both calls must print
    // the same. Plain %f gives two decimals here, not the six of the standard printf.
    const float single = 7.1f;
    len = QZ_STD::sprintv(target, "%f", single);
    CHECK_RESULT("7.10", 4);
    len = QZ_STD::sprintv(target, "%f", 7.1);
    CHECK_RESULT("7.10", 4);
    len = QZ_STD::sprintv(target, "%u", 1234);
    CHECK_RESULT("1234", 4);
    // Only the low byte is printed: 361 - 256 = 105, the code of 'i'.
    len = QZ_STD::sprintv(target, "%c", 361);
    CHECK_RESULT("i", 1);
    len = QZ_STD::sprintv(target, "%s", "lalofo");
    CHECK_RESULT("lalofo", 6);
    // The buffer still holds "lalofo", so an empty format must write a terminator as well as
    // return 0.
    len = QZ_STD::sprintv(target, "");
    CHECK_RESULT("", 0);
    len = QZ_STD::sprintv(target, "nothing");
    CHECK_RESULT("nothing", 7);
    len = QZ_STD::sprintv(target, "%d %s %f", -7, "equals", -7.0);
    CHECK_RESULT("-7 equals -7.00", 15);
    len = QZ_STD::sprintv(target, "this is");
    CHECK_RESULT("this is", 7);
    // A lone '%' at the end of the format is dropped and not counted.
    len = QZ_STD::sprintv(target, "this is%");
    CHECK_RESULT("this is", 7);
    len = QZ_STD::sprintv(target, "%s=%.2f\n", "lalalu", 7.0);
    CHECK_RESULT("lalalu=7.00\n", 12);
}

void qz_std_sprintf_va()
{
    char target[1000];
    int len;

    // Arguments are pushed in the order the format consumes them, with the push that fits the
    // conversion: pushInt for %d, %x, %u and %c, pushDouble for %f, pushPtr for %s.
    QZ_STD::ArgList r1;
    r1.pushInt(1234);
    QZ_STD::ArgList r2;
    r2.pushDouble(7.1);
    QZ_STD::ArgList r3;
    r3.pushInt(361);
    QZ_STD::ArgList r4;
    r4.pushPtr("lalofo");
    QZ_STD::ArgList r5;
    r5.pushInt(-7);
    r5.pushPtr("equals");
    r5.pushDouble(-7.0);
    // Left empty for the formats that consume no argument, the one with the stray '%' included.
    const QZ_STD::ArgList r0;

    // Records go by value: each call reads from slot 0, so one record serves several rows.
    const struct
    {
        const char* format;
        // A reference to one of the records above, which are locals of this function and so
        // outlive the table.
        const QZ_STD::ArgList& record;
        const char* text;
        int count;
    } rows[] = {
        {"%d", r1, "1234", 4},
        {"%x", r1, "4d2", 3},
        {"%X", r1, "4D2", 3},
        {"%f", r2, "7.10", 4},
        {"%u", r1, "1234", 4},
        {"%c", r3, "i", 1},
        {"%s", r4, "lalofo", 6},
        {"", r0, "", 0},
        {"%d %s %f", r5, "-7 equals -7.00", 15},
        {"this is", r0, "this is", 7},
        {"this is%", r0, "this is", 7},
    };
    for (const auto& row : rows)
    {
        // The rows share the same check lines, so the format is added to a failure message to tell
        // which row broke.
        BOOST_TEST_CONTEXT("format \"" << row.format << '"')
        {
            len = QZ_STD::sprintvArgs(target, row.format, row.record);
            CHECK_RESULT(row.text, row.count);
        }
    }
}
} // namespace

void QZ_SelfCheck::Test_QZ_STD::addPrintfCases()
{
    addCase("qz_std_sprintv", &qz_std_sprintv);
    addCase("qz_std_sprintf_va", &qz_std_sprintf_va);
}
