// The built-in self-check cases of the UTF-16 string.
#include "QZ_SelfCheck.h"
#include "QZ_SelfCheckUnits.h"
#include "QZ_String.h"

#include <boost/test/unit_test.hpp>

#include <cstring>

namespace
{
void checkString(const QZ_String& s, int expectedLength, const char* text)
{
    char converted[256];
    BOOST_CHECK_EQUAL(s.length(), expectedLength);
    if (s.length() != 0)
        BOOST_CHECK_EQUAL(static_cast<char>(s.chars()[0]), text[0]);
    s.copyToBuffer(converted, sizeof converted - 1, 0);
    BOOST_CHECK_EQUAL(std::strcmp(converted, text), 0);
    BOOST_CHECK(s.chars() != nullptr);
    const QZ_String same(text);
    const QZ_String other("njk=!?t not the same");
    BOOST_CHECK(s == same);
    BOOST_CHECK(s != other);
    BOOST_CHECK(!(s != same));
    BOOST_CHECK(!(s == other));
    BOOST_CHECK_EQUAL(s.isEmpty(), expectedLength == 0);
    QZ_String copy(s);
    copy.appendChar(u'Q');
    s.copyToBuffer(converted, sizeof converted - 1, 0);
    BOOST_CHECK_EQUAL(std::strcmp(converted, text), 0);
}

void construct()
{
    const QZ_String empty;
    checkString(empty, 0, "");
    const QZ_String narrow("normal char");
    checkString(narrow, 11, "normal char");
    const QZ_String wide(u"normal WChar");
    checkString(wide, 12, "normal WChar");
    const QZ_String copy(narrow);
    checkString(copy, 11, "normal char");
}

void copyToBuffer()
{
    const QZ_String digits("0123456789");
    char scratch[100];
    digits.copyToBuffer(scratch, 1, 0);
    BOOST_CHECK_EQUAL(std::strcmp(scratch, "0"), 0);
    digits.copyToBuffer(scratch, 5, 0);
    BOOST_CHECK_EQUAL(std::strcmp(scratch, "01234"), 0);
    digits.copyToBuffer(scratch, 1, 0);
    BOOST_CHECK_EQUAL(std::strcmp(scratch, "0"), 0);
}
} // namespace

void QZ_SelfCheck::registerTest_QZ_String()
{
    addCase("QZ_String_construct", &construct);
    addCase("QZ_String_copyToBuffer", &copyToBuffer);
}
