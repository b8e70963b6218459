// UTF-16 to UTF-8 at the OS boundary: every length of sequence, surrogate pairs, and unpaired
// surrogates replaced, with the way back giving the same text where it can.
#include "QZ_PlatformUtf8.h"
#include "QZ_Platform.h"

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

// File names are bytes: what is not UTF-8 stands as U+DC80..U+DCFF, one unit a byte, and
// comes back as the same bytes.
struct BytesRow
{
    const char* bytes;
    const char16_t* wide;
};
std::ostream& operator<<(std::ostream& out, const BytesRow& row)
{
    for (const char* c = row.bytes; *c; ++c)
        out << std::hex << int(static_cast<unsigned char>(*c)) << ' ';
    return out;
}
const BytesRow kBytesRows[] = {
    {"Pr\xc3\xa9sets \xf0\x9f\x98\x80", u"Pr\u00e9sets \U0001F600"},
    {"\xff", u"\xdcff"},
    {"\xff\xfe Pad", u"\xdcff\xdcfe Pad"},
    {"\x80", u"\xdc80"},
    {"a\xc3", u"a\xdcc3"},                     // cut after the lead byte
    {"\xe2\x82", u"\xdce2\xdc82"},             // three-byte sequence cut short
    {"\xf0\x9f\x98", u"\xdcf0\xdc9f\xdc98"},   // four-byte sequence cut short
    {"\xe2\x82x", u"\xdce2\xdc82x"},           // a continuation missing
    {"\xc0\xaf", u"\xdcc0\xdcaf"},             // overlong '/'
    {"\xe0\x80\xaf", u"\xdce0\xdc80\xdcaf"},   // overlong '/', three bytes
    {"\xed\xa0\x80", u"\xdced\xdca0\xdc80"},   // an encoded surrogate is no character
    {"\xed\xb2\x80", u"\xdced\xdcb2\xdc80"},   // nor is an encoded U+DC80
    {"\xf4\x90\x80\x80", u"\xdcf4\xdc90\xdc80\xdc80"}, // above U+10FFFF
    {"\xef\xbf\xbd", u"\xfffd"},              // a real replacement character stays one
    {"x\xe2\x82\xac\xfe\xc3\xa9\x81y", u"x\u20ac\xdcfe\u00e9\xdc81y"},
};
BOOST_DATA_TEST_CASE(utf8ToUtf16_keepsEveryByteOfAName, boost::unit_test::data::make(kBytesRows), row)
{
    char16_t wide[64];
    BOOST_TEST_REQUIRE(QZ_Platform::utf8ToUtf16(row.bytes, wide, 64));
    BOOST_TEST((std::u16string(wide) == row.wide));
    BOOST_TEST(QZ_Platform::utf16ToUtf8(wide) == row.bytes);
}

// Shown in the ANSI code page, as names reach the editor and hosts, an escaped byte is a '?'.
BOOST_AUTO_TEST_CASE(anEscapedByte_showsAsAQuestionMarkInTheAnsiCodePage)
{
    char16_t wide[16];
    BOOST_TEST_REQUIRE(QZ_Platform::utf8ToUtf16("\xff\xfe Pad", wide, 16));
    char narrow[16];
    BOOST_TEST_REQUIRE(QZ_Platform::wideToAnsi(wide, -1, narrow, 16) > 0);
    BOOST_TEST(std::string(narrow) == "?? Pad");
}

BOOST_AUTO_TEST_CASE(utf16ToUtf8_ofNullIsEmpty)
{
    BOOST_TEST(QZ_Platform::utf16ToUtf8(nullptr).empty());
}

BOOST_AUTO_TEST_SUITE_END()
