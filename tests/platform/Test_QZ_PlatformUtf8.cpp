// UTF-16 to UTF-8 at the OS boundary: every length of sequence, surrogate pairs, and unpaired
// surrogates replaced, with the way back giving the same text where it can.
#include "QZ_PlatformUtf8.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <ostream>
#include <string>

BOOST_AUTO_TEST_SUITE(PlatformUtf8)

struct Utf8Row
{
    const char16_t* wide;
    const char* utf8;
    bool roundTrips;
};
std::ostream& operator<<(std::ostream& out, const Utf8Row& row)
{
    return out << row.utf8;
}
const Utf8Row kUtf8Rows[] = {
    {u"", "", true},
    {u"/tmp/zavo/Presets/x.zqp", "/tmp/zavo/Presets/x.zqp", true},
    {u"Pr\u00e9sets", "Pr\xc3\xa9sets", true},
    {u"\u20ac \u4e2d", "\xe2\x82\xac \xe4\xb8\xad", true},
    {u"a\U0001F600b", "a\xf0\x9f\x98\x80" "b", true},
    {u"\u007f\u0080\u07ff\u0800\uffff", "\x7f\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf", true},
    {u"x\xd800y", "x\xef\xbf\xbdy", false},
    {u"x\xdc00", "x\xef\xbf\xbd", false},
    {u"\xdc00\xd800", "\xef\xbf\xbd\xef\xbf\xbd", false},
};
BOOST_DATA_TEST_CASE(utf16ToUtf8_encodesEveryLengthAndReplacesLoneSurrogates, boost::unit_test::data::make(kUtf8Rows),
                     row)
{
    BOOST_TEST(QZ_Platform::utf16ToUtf8(row.wide) == row.utf8);
    char16_t back[64];
    BOOST_TEST_REQUIRE(QZ_Platform::utf8ToUtf16(row.utf8, back, 64));
    BOOST_TEST((std::u16string(back) == std::u16string(row.wide)) == row.roundTrips);
}

BOOST_AUTO_TEST_CASE(utf16ToUtf8_ofNullIsEmpty)
{
    BOOST_TEST(QZ_Platform::utf16ToUtf8(nullptr).empty());
}

BOOST_AUTO_TEST_SUITE_END()
