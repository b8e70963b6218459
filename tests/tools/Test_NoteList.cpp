// The render tool's note lists: notes, comments, bad lines and file errors.
#include "NoteList.h"
#include "TestFolder.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstdio>
#include <string>

// Checks the note list reader on text in memory and on files, one note a line. A good text must
// give its notes with an empty error. A bad line gives an error that names the line and no notes,
// and reading from a file puts the path in front of that message. A path that cannot be read gives
// an error that quotes it.
BOOST_AUTO_TEST_SUITE(noteList)

BOOST_AUTO_TEST_CASE(readsNotesCommentsAndBlankLines)
{
    // Five lines give three notes: the comment line and the blank line add none. The fourth mixes
    // spaces, a tab, a trailing comment and a carriage return, and the last has no newline.
    const NoteListResult r = NoteList::parse("# start note velocity length\n"
                                             "0 60 100 0.5\n"
                                             "\n"
                                             "  0.25\t64  90 1e-1   # a third\r\n"
                                             "1.5 127 1 2");
    BOOST_REQUIRE(r.error.empty());
    BOOST_REQUIRE(r.notes.size() == 3u);
    BOOST_TEST(r.notes[1].start == 0.25);
    BOOST_TEST(r.notes[1].note == 64);
    BOOST_TEST(r.notes[1].velocity == 90);
    BOOST_TEST(r.notes[1].length == 0.1);
    // The third note ends last, at 1.5 + 2 = 3.5 s.
    BOOST_TEST(NoteList::endOf(r.notes) == 3.5);
}

struct BadRow
{
    const char* text;
    const char* error;
};
// The data test prints its sample through this operator, so a failure shows the bad text.
std::ostream& operator<<(std::ostream& os, const BadRow& r)
{
    return os << r.text;
}
const BadRow kBad[] = {
    {"0 60 100", "line 1: expected \"start note velocity length\", found 3 fields"},
    {"\n\n0 60 100 1 5", "line 3: expected \"start note velocity length\", found 5 fields"},
    {"-1 60 100 1", "line 1: start must be a number of seconds >= 0"},
    {"x 60 100 1", "line 1: start must be a number of seconds >= 0"},
    {"nan 60 100 1", "line 1: start must be a number of seconds >= 0"},
    {"0 128 100 1", "line 1: note must be a whole number 0..127"},
    {"0 60.5 100 1", "line 1: note must be a whole number 0..127"},
    {"0 60 0 1", "line 1: velocity must be a whole number 1..127"},
    {"0 60 100 0", "line 1: length must be a number of seconds > 0"},
    {"0 60 100 inf", "line 1: length must be a number of seconds > 0"},
    {"3599 60 100 2", "line 1: the note ends after the limit of 3600 seconds"},
    {"0 99999999999 100 1", "line 1: note must be a whole number 0..127"},
};

BOOST_DATA_TEST_CASE(badLines_areNamedAndGiveNoNotes, boost::unit_test::data::make(kBad), r)
{
    const NoteListResult result = NoteList::parse(std::string("0 60 100 1\n").append(r.text));
    std::string expected = r.error;
    // The good first line shifts every line number by one.
    const std::size_t space = expected.find(':');
    expected = "line " + std::to_string(std::stoi(expected.substr(5, space - 5)) + 1) + expected.substr(space);
    BOOST_TEST(result.error == expected);
    // The good first line must be dropped too, not returned as a partial list.
    BOOST_TEST(result.notes.empty());
}

BOOST_AUTO_TEST_CASE(emptyText_isAnEmptyList)
{
    const NoteListResult r = NoteList::parse("");
    BOOST_TEST(r.error.empty());
    BOOST_TEST(r.notes.empty());
}

BOOST_AUTO_TEST_CASE(missingFile_isNamed)
{
    const NoteListResult r = NoteList::readFile("/nonexistent/zq-notes.txt");
    BOOST_TEST(r.error == "cannot read note list \"/nonexistent/zq-notes.txt\"");
}

BOOST_AUTO_TEST_CASE(fileErrors_nameTheFile)
{
    const std::string path = (runFolder() / "zq-notes-test.txt").string();
    FILE* f = std::fopen(path.c_str(), "w");
    BOOST_REQUIRE(f);
    std::fputs("0 60 100 1\n0 60\n", f);
    // Closing writes out the buffered text; before that readFile could find the file empty.
    std::fclose(f);
    const NoteListResult r = NoteList::readFile(path);
    BOOST_TEST(r.error == path + ": line 2: expected \"start note velocity length\", found 2 fields");
    std::remove(path.c_str());
}

// A text editor may save the list with a byte-order mark, as presets may be saved.
BOOST_AUTO_TEST_CASE(aByteOrderMarkAtTheStart_isSkipped)
{
    // The literal is split because a hex escape takes every hex digit after it: unsplit, the
    // note's 0 would join \xBF. The "#" below ends the escape by itself.
    const NoteListResult r = NoteList::parse("\xEF\xBB\xBF" "0 60 100 1\n0.5 64 90 0.5\n");
    BOOST_TEST_REQUIRE(r.error.empty(), r.error);
    BOOST_REQUIRE(r.notes.size() == 2u);
    BOOST_TEST(r.notes[0].start == 0.0);
    BOOST_TEST(r.notes[0].note == 60);
    const NoteListResult comment = NoteList::parse("\xEF\xBB\xBF# notes\r\n0 60 100 1\r\n");
    BOOST_TEST_REQUIRE(comment.error.empty(), comment.error);
    BOOST_TEST(comment.notes.size() == 1u);
    // Only at the start: elsewhere the mark is no number.
    const NoteListResult inside = NoteList::parse("0 60 100 1\n\xEF\xBB\xBF" "1 60 100 1\n");
    BOOST_TEST(inside.error == "line 2: start must be a number of seconds >= 0");
}

// A folder opens like a file and reads as nothing: named, never a silent render.
BOOST_AUTO_TEST_CASE(aFolder_isNamed)
{
    const TestFolder folder("notelist-folder");
    const NoteListResult r = NoteList::readFile(folder.path().string());
    BOOST_TEST(r.error == "cannot read note list \"" + folder.path().string() + "\": it is a folder");
    BOOST_TEST(r.notes.empty());
}

BOOST_AUTO_TEST_CASE(defaultPhrase_isValid)
{
    // The built-in phrase must keep the bounds on note and length that parse demands of a written
    // list.
    for (const NoteEvent& e : NoteList::defaultPhrase())
    {
        BOOST_TEST(e.note >= 0);
        BOOST_TEST(e.note <= 127);
        BOOST_TEST(e.length > 0.0);
    }
    BOOST_TEST(NoteList::endOf(NoteList::defaultPhrase()) == 3.5);
}

BOOST_AUTO_TEST_SUITE_END()
