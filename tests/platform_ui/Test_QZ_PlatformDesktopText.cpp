// Texts other programs hand over: UTF-8 and Latin-1 to Windows-1252 and back, and file lists
// as text/uri-list, malformed ones included.
#include "QZ_PlatformDesktopText.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <ostream>
#include <string>
#include <vector>

using namespace QZ_Platform;

namespace
{
struct Utf8Case
{
    // Printed by the operator below as the sample's description in the test log. Boost's data
    // tests need samples that can be streamed.
    const char* name;
    std::string utf8;
    std::string ansi;
};
std::ostream& operator<<(std::ostream& out, const Utf8Case& c)
{
    return out << c.name;
}

// A well-shaped sequence that cannot be shown gives one question mark however long it is: the four
// bytes of U+1F3B9 become a single '?'. A sequence that lacks bytes is different. E2 82 wants a
// third byte, and each of its two bytes gives its own mark.
const Utf8Case kUtf8Cases[] = {
    {"plain", "Keys", "Keys"},
    {"latin letters", "Gr\xC3\xBCn \xC3\xA9", "Gr\xFCn \xE9"},
    {"euro is in the code page", "\xE2\x82\xAC", "\x80"},
    {"omega is not", "\xCE\xA9", "?"},
    {"beyond the plane", "\xF0\x9F\x8E\xB9", "?"},
    {"stray continuation", "a\x80z", "a?z"},
    {"cut off at the end", "a\xC3", "a?"},
    {"overlong slash", "\xC0\xAF", "?"},
    {"surrogate", "\xED\xA0\x80", "?"},
    {"beyond U+10FFFF", "\xF4\x90\x80\x80", "?"},
    {"lead without enough", "\xE2\x82", "??"},
};
} // namespace

BOOST_AUTO_TEST_SUITE(desktop_text)

BOOST_DATA_TEST_CASE(utf8FromOtherPrograms_becomesWindows1252_withQuestionMarksForTheRest,
                     boost::unit_test::data::make(kUtf8Cases), c)
{
    BOOST_TEST(ansiFromUtf8(c.utf8) == c.ansi);
}

BOOST_AUTO_TEST_CASE(everyWindows1252Character_goesToUtf8AndBack)
{
    // Zero is left out, so character c stands at index c - 1. The comparison below relies on each
    // character coming back as exactly one byte.
    std::string all;
    for (int c = 1; c < 256; ++c)
        all += char(c);
    const std::string back = ansiFromUtf8(utf8FromAnsi(all));
    // The five holes of the code page come back as '?', everything else as it was.
    for (int c = 1; c < 256; ++c)
    {
        const bool hole = c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
        if (!hole)
            BOOST_TEST(back[std::size_t(c - 1)] == char(c), "character " << c);
    }
}

BOOST_AUTO_TEST_CASE(latin1_replacesWhatOnlyWindows1252Has)
{
    // The flag is set by the conversion: it is still true after a text that fits and false once
    // something was replaced.
    bool exact = true;
    BOOST_TEST(latin1FromAnsi("Gr\xFCn", exact) == "Gr\xFCn");
    BOOST_TEST(exact);
    BOOST_TEST(latin1FromAnsi("5 \x80", exact) == "5 ?");
    BOOST_TEST(!exact);
    // Byte 80 is the euro only in Windows-1252. In Latin-1 it is a control character with no
    // counterpart there, so it becomes '?', while E9 is the same letter in both.
    BOOST_TEST(ansiFromLatin1("\xE9\x80") == "\xE9?");
}

BOOST_AUTO_TEST_CASE(aUriList_givesItsLocalFiles_andSkipsEverythingElse)
{
    const std::string list = "# a comment\r\n"
                             "file:///home/user/My%20Song%C3%A9.mid\r\n"
                             "file://localhost/tmp/a.zqp\r\n"
                             "file://studio/tmp/b.mid\r\n"       // this machine's name
                             "file://elsewhere/tmp/c.mid\r\n"    // another machine
                             "https://example.invalid/d.mid\r\n" // not a file
                             "file:relative.mid\r\n"
                             "file:///tmp/bad%2\r\n"   // cut-off escape
                             "file:///tmp/nul%00x\r\n" // a zero inside a path
                             "file:///tmp/last.mid";   // no line end
    const std::vector<std::u16string> files = filesOfUriList(list, "studio");
    const std::vector<std::u16string> expected = {u"/home/user/My Song\u00E9.mid", u"/tmp/a.zqp", u"/tmp/b.mid",
                                                  u"/tmp/last.mid"};
    BOOST_TEST(files == expected);
    // The third argument caps the result: four entries qualify, two are returned.
    BOOST_TEST(filesOfUriList(list, "studio", 2).size() == 2u);
    // The length is given because a plain literal would end at the zero: nine characters, the zero
    // and 'b' make 11.
    BOOST_TEST(filesOfUriList(std::string("file:///a\0b", 11), "").empty());
}

BOOST_AUTO_TEST_CASE(filesWrittenAsAUriList_readBackTheSame)
{
    // The relative path cannot be written as a file URI, so it is left out of the list and only
    // the first two come back.
    const std::vector<std::u16string> files = {u"/tmp/zavo_midi.mid", u"/home/u/Gr\u00FCn & Blau #1%.mid",
                                               u"relative.mid"};
    const std::string list = uriListOfFiles(files);
    // Escapes are made from the UTF-8 bytes, so U+00FC becomes %C3%BC. '#' and '%' must be escaped
    // too, or reading would take them for a fragment or an escape. The last line also ends with CR
    // LF.
    BOOST_TEST(list == "file:///tmp/zavo_midi.mid\r\nfile:///home/u/Gr%C3%BCn%20%26%20Blau%20%231%25.mid\r\n");
    BOOST_TEST(filesOfUriList(list, "") == std::vector<std::u16string>(files.begin(), files.begin() + 2));
}

BOOST_AUTO_TEST_SUITE_END()
