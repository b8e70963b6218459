// The binary text coding of states: the fixed text, body items, the tables and line breaks.
#include "StdoutCapture.h"
#include "TraceCapture.h"

#include "QZ_BinaryText.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstdint>
#include <string>
#include <vector>

// Checks the text form of binary data in both directions. A text consists of "?", word entries of
// eight letters, byte entries of two letters, "!", the body items, "=" and a decimal checksum.
// encode and decode wrap the two conversions with buffers of their own, withoutBreaks and body cut
// a text down to the part under test, and withChecksum completes hand-written texts. The tests
// compare encoder output letter by letter, send bytes through both directions, or give the decoder
// damaged texts and look at its result and its trace.
BOOST_TEST_DONT_PRINT_LOG_VALUE(std::vector<std::uint8_t>)

BOOST_AUTO_TEST_SUITE(binaryText)

namespace
{
using Bytes = std::vector<std::uint8_t>;

std::string encode(const Bytes& data)
{
    // The string is later built from the returned length, so it does not depend on a terminator in
    // this buffer.
    std::vector<char> out(static_cast<std::size_t>(encodedTextBound(static_cast<int>(data.size()))) + 1, '\0');
    const int n = encodeBinaryText(out.data(), data.data(), static_cast<int>(data.size()));
    BOOST_TEST(n <= encodedTextBound(static_cast<int>(data.size())));
    return std::string(out.data(), static_cast<std::size_t>(n));
}

std::string withoutBreaks(std::string text)
{
    std::erase(text, '\n');
    return text;
}

// The items between "!" and "=".
std::string body(const std::string& text)
{
    const std::string flat = withoutBreaks(text);
    // Both markers must be present: without "!" find gives npos, and npos + 1 wraps to 0, so the
    // header would be returned as well.
    const auto from = flat.find('!') + 1;
    return flat.substr(from, flat.find('=') - from);
}

// Completes a hand-written text with the checksum the decoder expects.
std::string withChecksum(const std::string& upToBody)
{
    int sum = 0;
    // Blanks and line breaks (codes up to 32) do not count, so breaking lines leaves the sum
    // alone. The unsigned type keeps codes above 127 from being subtracted.
    for (unsigned char c : upToBody)
        if (c > 32)
            sum += c;
    return upToBody + "=" + std::to_string(sum);
}

// Ten zero words, then the bytes 0 to 25 as letter pairs: a to p stand for 0 to 15, high half
// first, so "bj" is 1 * 16 + 9 = 25. In texts built on this header q is the zero word, A is 0 and
// B is 1.
const std::string kZeroHeader = "?aaaaaaaa:aaaaaaaa:aaaaaaaa:aaaaaaaa:aaaaaaaa:aaaaaaaa:aaaaaaaa:aaaaaaaa:aaaaaaaa:"
                                "aaaaaaaa:aa:ab:ac:ad:ae:af:ag:ah:ai:aj:ak:al:am:an:ao:ap:ba:bb:bc:bd:be:bf:bg:bh:"
                                "bi:bj!";

Bytes decode(const std::string& text, int maxBytes, bool* ok, int* produced = nullptr)
{
    // The 0xEE filling makes bytes the decoder counts but does not write visible, even where the
    // expected data is zeros. The 8 spare bytes also give a real buffer when maxBytes is 0.
    Bytes out(static_cast<std::size_t>(maxBytes > 0 ? maxBytes : 0) + 8, 0xEE);
    int bytes = 0;
    *ok = decodeBinaryText(out.data(), text.c_str(), maxBytes, &bytes);
    if (produced)
        *produced = bytes;
    // Cuts to the reported count, so after a failed decode the caller still sees the bytes
    // produced before it.
    out.resize(static_cast<std::size_t>(bytes));
    return out;
}

Bytes sequence(int n, int step)
{
    Bytes b;
    // The cast wraps at 256, and a step of 0 gives n zeros.
    for (int i = 0; i < n; ++i)
        b.push_back(static_cast<std::uint8_t>(i * step));
    return b;
}
} // namespace

BOOST_AUTO_TEST_CASE(emptyData_givesTheFixedText)
{
    const std::string text = encode({});
    // The header has 1 + 10 * 9 + 26 * 3 = 169 characters and "=15105" adds 6. Two line breaks
    // bring 175 to 177.
    BOOST_TEST(text.size() == 177u);
    BOOST_TEST(withoutBreaks(text) == kZeroHeader + "=15105");
    BOOST_TEST(text[64] == '\n');
    BOOST_TEST(text[129] == '\n');
    bool ok = false;
    BOOST_TEST(decode(text, 0, &ok).empty());
    BOOST_TEST(ok);
}

struct BodyCase
{
    const char* what;
    Bytes data;
    std::string body;
};
std::ostream& operator<<(std::ostream& os, const BodyCase& c)
{
    return os << c.what;
}

// A count gives the repeats after the first item, so sixteen zeros are q and three more. Words
// need a length divisible by four: the five bytes 1,2,3,4,1 become byte items, with A for 1 and C,
// D, E for 2, 3, 4.
const BodyCase kBodies[] = {
    {"sixteen zeros are one word item repeated three times", Bytes(16, 0), "q3"},
    {"a run of five equal bytes is one byte item and its count", {7, 7, 7, 7, 7}, "A4"},
    {"repeated word", {1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4}, "q2"},
    {"five bytes use byte items only", {1, 2, 3, 4, 1}, "ACDEA"},
    {"zero word after a candidate uses a filler entry", {1, 2, 3, 4, 0, 0, 0, 0}, "qr"},
};

BOOST_DATA_TEST_CASE(body_items, kBodies, c)
{
    BOOST_TEST(body(encode(c.data)) == c.body);
}

BOOST_AUTO_TEST_CASE(wordTable_equalCountsKeepFirstOccurrenceFirst)
{
    const std::string text = withoutBreaks(encode({5, 6, 7, 8, 1, 2, 3, 4, 1, 2, 3, 4, 5, 6, 7, 8}));
    // Both words occur twice, so the one seen first, 5,6,7,8, takes the first entry and becomes q.
    BOOST_TEST(text.substr(0, 19) == "?afagahai:abacadae:");
    BOOST_TEST(body(text) == "qr1q");
}

BOOST_AUTO_TEST_CASE(byteTable_countDrivenBelowZeroRanksFirst)
{
    // Byte 2 starts three runs, the word 2,7,7,2 (twice) takes four of its runs away.
    const std::string text = withoutBreaks(encode({2, 7, 7, 2, 2, 7, 7, 2}));
    // The byte table starts at 1 + 10 * 9 = 91. Byte 2 ends at 3 - 4 = -1 and still comes before
    // the unused bytes 0, 1 and 3.
    BOOST_TEST(text.substr(91, 12) == "ac:aa:ab:ad:");
    BOOST_TEST(body(text) == "q1");
}

BOOST_AUTO_TEST_CASE(wordItem_atAnyOffsetWhenLengthIsWholeWords)
{
    // Ten words of count 2 fill the table; 8,8,1,2 and 3,4,8,8 stay out, and the word
    // 1,2,3,4 between them is found two bytes into the first.
    Bytes data;
    // Gives 1,2,3,4 and then 16..19 up to 144..147, each word twice in a row, 80 bytes in all. The
    // tail adds 8, so the length of 88 stays a multiple of four.
    for (int w = 0; w < 10; ++w)
        for (int copy = 0; copy < 2; ++copy)
            for (int b = 0; b < 4; ++b)
                data.push_back(static_cast<std::uint8_t>(w == 0 ? 1 + b : 16 * w + b));
    for (int b : {8, 8, 1, 2, 3, 4, 8, 8})
        data.push_back(static_cast<std::uint8_t>(b));
    const std::string items = body(encode(data));
    BOOST_TEST(items.substr(items.size() - 3) == "qA1");
    bool ok = false;
    BOOST_TEST(decode(encode(data), static_cast<int>(data.size()), &ok) == data);
    BOOST_TEST(ok);
}

BOOST_AUTO_TEST_CASE(lines_breakAfterEvery64thCharacter)
{
    const std::string text = encode(sequence(300, 37));
    std::size_t lineStart = 0;
    for (std::size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', lineStart))
    {
        BOOST_TEST(nl - lineStart == 64u);
        lineStart = nl + 1;
    }
    BOOST_TEST(text.size() - lineStart <= 64u);
}

// Covers empty input, lengths that are not whole words (1, 3, 1234), long runs, and sequences that
// use every byte value.
const Bytes kRoundTrips[] = {
    {},
    {0},
    {255, 255, 255},
    sequence(256, 1),
    sequence(1000, 7),
    sequence(4096, 0),
    Bytes(1234, 0x61),
    [] {
        Bytes b;
        for (int i = 0; i < 2000; ++i)
            b.push_back(static_cast<std::uint8_t>((i * 2654435761u) >> 13));
        return b;
    }(),
    [] {
        Bytes b;
        // Every thirteenth word has its four bytes raised by one, so runs of one repeated word are
        // interrupted again and again.
        for (int i = 0; i < 400; ++i)
            for (std::uint8_t v : {0x51, 0x5A, 0x62, 0x63})
                b.push_back(static_cast<std::uint8_t>(v + (i % 13 == 0 ? 1 : 0)));
        return b;
    }(),
};

BOOST_DATA_TEST_CASE(roundTrip_restoresTheBytes, kRoundTrips, data)
{
    const std::string text = encode(data);
    bool ok = false;
    int produced = -1;
    BOOST_TEST(decode(text, static_cast<int>(data.size()), &ok, &produced) == data);
    BOOST_TEST(ok);
    BOOST_TEST(produced == static_cast<int>(data.size()));
    // With a null destination the decoder must still accept the text, with the same maximum.
    BOOST_TEST(decodeBinaryText(nullptr, text.c_str(), static_cast<int>(data.size())));
}

BOOST_AUTO_TEST_CASE(decode_skipsBlanksAndBreaksAnywhere)
{
    // Every letter pair of a literal, every count and the checksum split by white space.
    const Bytes data = sequence(90, 3);
    const std::string flat = withoutBreaks(encode(data));
    std::string spread;
    for (char c : flat)
    {
        spread += c;
        // The "=" gets a carriage return among its blanks, the other characters a tab, so both
        // kinds are covered, also after the last checksum digit.
        spread += c == '=' ? " \r\n" : "\n\t ";
    }
    bool ok = false;
    BOOST_TEST(decode(spread, 90, &ok) == data);
    BOOST_TEST(ok);
}

BOOST_AUTO_TEST_CASE(decode_literalSplitByLineBreak)
{
    const Bytes data = sequence(41, 1); // bytes 25..39 are literals
    std::string text = withoutBreaks(encode(data));
    // "bk" is 0x1A, byte 26. The search starts at "!" because the word table in the header spells
    // its bytes with the same letters.
    const auto at = text.find("bk", text.find('!'));
    BOOST_REQUIRE(at != std::string::npos);
    text.insert(at + 1, "\n");
    bool ok = false;
    BOOST_TEST(decode(text, 41, &ok) == data);
    BOOST_TEST(ok);
}

BOOST_AUTO_TEST_CASE(decode_changedChecksumDigitFails)
{
    std::string text = encode({});
    text.back() = '6';
    StdoutCapture out;
    TraceCapture trace;
    bool ok = true;
    decode(text, 0, &ok);
    BOOST_TEST(!ok);
    // The number traced is the sum computed from the text, not the 15106 that was read.
    BOOST_TEST(trace.text() == "Checksum mismatch: 15105\n\n");
    BOOST_TEST(out.text() == "");
}

BOOST_AUTO_TEST_CASE(decode_maximumBelowTheDataFails)
{
    const Bytes data = sequence(100, 1);
    StdoutCapture out;
    TraceCapture trace;
    bool ok = true;
    int produced = -1;
    const Bytes got = decode(encode(data), 60, &ok, &produced);
    BOOST_TEST(!ok);
    BOOST_TEST(produced <= 60);
    BOOST_TEST(got == Bytes(data.begin(), data.begin() + produced));
    // rfind with position 0 tests only the start of the trace, so what follows " at " may vary.
    BOOST_TEST(trace.text().rfind("BUG! - bytesExpanded > maxBytes 61 : 60 at ", 0) == 0);
    BOOST_TEST(out.text() == "");
}

BOOST_AUTO_TEST_CASE(decode_hugeRepeatIsRefusedWithoutWriting)
{
    StdoutCapture out;
    bool ok = true;
    int produced = -1;
    // The checksum is right, so the count itself causes the refusal: a billion words of four bytes
    // exceed a 32-bit int. Not even the first q is written, although it would fit into 64 bytes.
    decode(withChecksum(kZeroHeader + "q999999999"), 64, &ok, &produced);
    BOOST_TEST(!ok);
    BOOST_TEST(produced == 0);
}

struct BadText
{
    const char* what;
    std::string text;
    std::string trace; // the line traced, without the line end the trace adds
};
std::ostream& operator<<(std::ostream& os, const BadText& c)
{
    return os << c.what;
}

// Rows that test the header or the body carry a valid sum, so they fail for the reason named. A
// checksum cut to "151" fails silently, unlike one with a wrong digit.
const BadText kBadTexts[] = {
    {"no start", "aaaa=12", ""},
    {"no checksum", kZeroHeader + "A", ""},
    {"checksum cut short", kZeroHeader + "=151", ""},
    {"eleventh word", withChecksum("?aaaaaaaa:aaaaaaaa:aaaaaaaa:aaaaaaaa:aaaaaaaa:aaaaaaaa:aaaaaaaa:aaaaaaaa:aaaaaaaa:"
                                   "aaaaaaaa:aaaaaaaa:!"),
     "more than 10 reference longs!\n"},
    {"27th byte", withChecksum("?aa:aa:aa:aa:aa:aa:aa:aa:aa:aa:aa:aa:aa:aa:aa:aa:aa:aa:aa:aa:aa:aa:aa:aa:aa:aa:aa!"),
     "more than 26 reference bytes!\n"},
    {"entry of sixteen nibbles", withChecksum("?aaaaaaaaaaaaaaaa:!"), ""},
    {"end of text inside the header", withChecksum("?aa:ab"), "reached EOF too early!\n"},
    {"literal without its low letter", withChecksum(kZeroHeader + "bZ"), "HEX parse awaited a-p, got Z\n"},
    {"count without an item", withChecksum(kZeroHeader + "A1:2"), "BUG! - Number identifier omitted by previous action/n"},
};

BOOST_DATA_TEST_CASE(decode_badTextsFail, kBadTexts, c)
{
    StdoutCapture out;
    TraceCapture trace;
    bool ok = true;
    decode(c.text, 100, &ok);
    BOOST_TEST(!ok);
    BOOST_TEST(trace.text() == (c.trace.empty() ? "" : c.trace + "\n"));
    BOOST_TEST(out.text() == "");
}

BOOST_AUTO_TEST_CASE(decode_ignoresBracketsAndBracesInTheBody)
{
    bool ok = false;
    // B gives 1 and A1 gives 0 twice. The four signs between them produce nothing but do count in
    // the checksum.
    const Bytes got = decode(withChecksum(kZeroHeader + "B[`{~A1"), 8, &ok);
    BOOST_TEST(ok);
    BOOST_TEST(got == Bytes({1, 0, 0}));
}

BOOST_AUTO_TEST_CASE(nextVisibleChar_stopsPastTheTerminator)
{
    const char text[] = " \n\tx \0y";
    int position = 0;
    BOOST_TEST(nextVisibleChar(&position, text) == 'x');
    BOOST_TEST(position == 4);
    // The terminator at index 5 is returned as 0 and the position still moves on to 6, so a caller
    // must stop at 0 instead of asking again.
    BOOST_TEST(nextVisibleChar(&position, text) == 0);
    BOOST_TEST(position == 6);
}

BOOST_AUTO_TEST_SUITE_END()
