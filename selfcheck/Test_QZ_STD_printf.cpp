// Self-check cases of the printf engine: the variadic entry and the argument-record entry.
#include "QZ_SelfCheck.h"
#include "QZ_STD.h"
#include "Test_QZ_STD.h"

#include <boost/test/unit_test.hpp>

namespace
{
void qz_std_sprintv()
{
    char target[1000];
    int len;

    len = QZ_STD::sprintv(target, "%d", 1234);
    BOOST_CHECK_EQUAL(target, "1234");
    BOOST_CHECK_EQUAL(len, 4);
    len = QZ_STD::sprintv(target, "%x", 1234);
    BOOST_CHECK_EQUAL(target, "4d2");
    BOOST_CHECK_EQUAL(len, 3);
    len = QZ_STD::sprintv(target, "%X", 1234);
    BOOST_CHECK_EQUAL(target, "4D2");
    BOOST_CHECK_EQUAL(len, 3);
    const float single = 7.1f;
    len = QZ_STD::sprintv(target, "%f", single);
    BOOST_CHECK_EQUAL(target, "7.10");
    BOOST_CHECK_EQUAL(len, 4);
    len = QZ_STD::sprintv(target, "%f", 7.1);
    BOOST_CHECK_EQUAL(target, "7.10");
    BOOST_CHECK_EQUAL(len, 4);
    len = QZ_STD::sprintv(target, "%u", 1234);
    BOOST_CHECK_EQUAL(target, "1234");
    BOOST_CHECK_EQUAL(len, 4);
    len = QZ_STD::sprintv(target, "%c", 361);
    BOOST_CHECK_EQUAL(target, "i");
    BOOST_CHECK_EQUAL(len, 1);
    len = QZ_STD::sprintv(target, "%s", "lalofo");
    BOOST_CHECK_EQUAL(target, "lalofo");
    BOOST_CHECK_EQUAL(len, 6);
    len = QZ_STD::sprintv(target, "");
    BOOST_CHECK_EQUAL(target, "");
    BOOST_CHECK_EQUAL(len, 0);
    len = QZ_STD::sprintv(target, "nothing");
    BOOST_CHECK_EQUAL(target, "nothing");
    BOOST_CHECK_EQUAL(len, 7);
    len = QZ_STD::sprintv(target, "%d %s %f", -7, "equals", -7.0);
    BOOST_CHECK_EQUAL(target, "-7 equals -7.00");
    BOOST_CHECK_EQUAL(len, 15);
    len = QZ_STD::sprintv(target, "this is");
    BOOST_CHECK_EQUAL(target, "this is");
    BOOST_CHECK_EQUAL(len, 7);
    len = QZ_STD::sprintv(target, "this is%");
    BOOST_CHECK_EQUAL(target, "this is");
    BOOST_CHECK_EQUAL(len, 7);
    len = QZ_STD::sprintv(target, "%s=%.2f\n", "lalalu", 7.0);
    BOOST_CHECK_EQUAL(target, "lalalu=7.00\n");
    BOOST_CHECK_EQUAL(len, 12);
}

void qz_std_sprintf_va()
{
    char target[1000];
    int len;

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
    const QZ_STD::ArgList r0;

    len = QZ_STD::sprintvArgs(target, "%d", r1);
    BOOST_CHECK_EQUAL(target, "1234");
    BOOST_CHECK_EQUAL(len, 4);
    len = QZ_STD::sprintvArgs(target, "%x", r1);
    BOOST_CHECK_EQUAL(target, "4d2");
    BOOST_CHECK_EQUAL(len, 3);
    len = QZ_STD::sprintvArgs(target, "%X", r1);
    BOOST_CHECK_EQUAL(target, "4D2");
    BOOST_CHECK_EQUAL(len, 3);
    len = QZ_STD::sprintvArgs(target, "%f", r2);
    BOOST_CHECK_EQUAL(target, "7.10");
    BOOST_CHECK_EQUAL(len, 4);
    len = QZ_STD::sprintvArgs(target, "%u", r1);
    BOOST_CHECK_EQUAL(target, "1234");
    BOOST_CHECK_EQUAL(len, 4);
    len = QZ_STD::sprintvArgs(target, "%c", r3);
    BOOST_CHECK_EQUAL(target, "i");
    BOOST_CHECK_EQUAL(len, 1);
    len = QZ_STD::sprintvArgs(target, "%s", r4);
    BOOST_CHECK_EQUAL(target, "lalofo");
    BOOST_CHECK_EQUAL(len, 6);
    len = QZ_STD::sprintvArgs(target, "", r0);
    BOOST_CHECK_EQUAL(target, "");
    BOOST_CHECK_EQUAL(len, 0);
    len = QZ_STD::sprintvArgs(target, "%d %s %f", r5);
    BOOST_CHECK_EQUAL(target, "-7 equals -7.00");
    BOOST_CHECK_EQUAL(len, 15);
    len = QZ_STD::sprintvArgs(target, "this is", r0);
    BOOST_CHECK_EQUAL(target, "this is");
    BOOST_CHECK_EQUAL(len, 7);
    len = QZ_STD::sprintvArgs(target, "this is%", r0);
    BOOST_CHECK_EQUAL(target, "this is");
    BOOST_CHECK_EQUAL(len, 7);
}
} // namespace

void QZ_SelfCheck::Test_QZ_STD::addPrintfCases()
{
    addCase("qz_std_sprintv", &qz_std_sprintv);
    addCase("qz_std_sprintf_va", &qz_std_sprintf_va);
}
