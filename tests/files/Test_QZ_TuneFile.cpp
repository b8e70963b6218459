// Tuning files: extensions, note lines, damaged lines and the range of the targets.
#include "QZ_TuneFile.h"

#include "TestSupport.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <string>

using TestSupport::TraceCapture;

// Feeds small in-memory tuning texts to the parser and checks the targets it then answers. One
// table drives the extension check and another single note lines; the remaining cases cover the
// limits of the targets, overlong lines and texts without a section. A value in the text is
// divided by 100 to give the target, and a note that no line sets keeps its own number. That is
// how a refused line (note 5 still at 5.0) is told apart from one that was read as zero.
BOOST_AUTO_TEST_SUITE(tune_file)

struct ExtensionRow
{
    const char* extension;
    bool supported;
};
std::ostream& operator<<(std::ostream& os, const ExtensionRow& r)
{
    return os << '"' << r.extension << '"';
}

// Case is ignored and one leading dot is accepted, a second is not. The long rows begin or end
// with "tun", so a comparison of just a part of the text would wrongly answer true.
const ExtensionRow kExtensionRows[] = {
    {"tun", true},
    {".tun", true},
    {"TUN", true},
    {"..tun", false},
    {"tunx", false},
    {"", false},
    {".", false},
    {"abcdefghijklmnotun", false},
    {"0123456789abctun", false},   // 16 characters
    {".0123456789abcde", false},   // 16 characters, dot included
    {"tun...........................................", false},
};

BOOST_DATA_TEST_CASE(extensionTest_answersWithoutThrowing, boost::unit_test::data::make(kExtensionRows), row)
{
    BOOST_TEST(QZ_TuneFile::isExtensionSupported(row.extension) == row.supported);
}

BOOST_AUTO_TEST_CASE(unsupportedExtension_isRefusedByParse)
{
    QZ_TuneFile tf;
    BOOST_CHECK_THROW(tf.parse("msf", "[Tuning]\nnote 0=0\n"), const char*);
    BOOST_TEST(tf.getTargetNote(0) == 0.0f);
}

struct LineRow
{
    const char* line;
    float note5; // expected target of note 5 after the line
};
std::ostream& operator<<(std::ostream& os, const LineRow& r)
{
    return os << '"' << r.line << '"';
}

// 4294967301 is 2^32 + 5, -4294967291 is -2^32 + 5 and 18446744073709551621 is 2^64 + 5: each
// would wrap to note 5 and set it to 7.0.
const LineRow kLineRows[] = {
    {"note 5=100", 1.0f},
    {"note 5 = 250.5", 2.505f},
    {"note 5=0,5", 0.005f},           // comma as decimal separator
    {"key  5=700", 7.0f},             // the first five characters are not compared
    {"note 5=abc", 0.0f},             // a value that is no number reads as 0
    {"note 5 700", 5.0f},             // no "=": not read past the line
    {"note 5", 5.0f},
    {"note 5=", 5.0f},                // nothing after "="
    {"note 128=700", 5.0f},
    {"note -1=700", 5.0f},
    {"note x=700", 5.0f},
    {"note 4294967301=700", 5.0f},    // numbers beyond the int range are refused, not wrapped to 5
    {"note -4294967291=700", 5.0f},
    {"note 18446744073709551621=700", 5.0f},
    {"note", 5.0f},
    {"[Other]\nnote 5=700", 5.0f},    // a section header ends the section
};

BOOST_DATA_TEST_CASE(noteLine_readsOrLeavesTheEntry, boost::unit_test::data::make(kLineRows), row)
{
    // The line for note 6 is bait: a parser that looks past "note 5" for its "=" would find 600
    // and answer 6.0 instead of 5.0.
    const std::string text = std::string("[Tuning]\n") + row.line + "\nnote 6=600\n";
    QZ_TuneFile tf("tun", text.c_str());
    BOOST_TEST(tf.getTargetNote(5) == row.note5, boost::test_tools::tolerance(0.00001f));
}

BOOST_AUTO_TEST_CASE(lineWithoutEquals_isReportedAndTheNextLineStillReads)
{
    TraceCapture trace;
    // The value of the next line must not be taken for the note without "=".
    QZ_TuneFile tf("tun", "[Exact Tuning]\nnote 3 -100\nnote 4=50\n");
    // Still the note's own number; taking the 50 from the next line would give 0.5.
    BOOST_TEST(tf.getTargetNote(3) == 3.0f);
    BOOST_TEST(tf.getTargetNote(4) == 0.5f);
    BOOST_TEST(trace.contains("bad line! found vars: 0"));
}

BOOST_AUTO_TEST_CASE(noteLineAtEndOfTextWithoutEquals_staysInsideTheText)
{
    // The text ends at the 0 after '7'. The "=1" behind it would turn the target into 0.01 if the
    // search for "=" ran past the terminator.
    const char text[] = {'[', 'T', 'u', 'n', 'i', 'n', 'g', ']', '\n', 'n', 'o', 't', 'e', ' ', '7', 0, '=', '1', 0};
    QZ_TuneFile tf("tun", text);
    BOOST_TEST(tf.getTargetNote(7) == 7.0f);
}

BOOST_AUTO_TEST_CASE(targetAbove150_isAnsweredAs150_belowZeroAsIs)
{
    // 20000 / 100 = 200 is cut to 150, 15000 lands exactly on the limit, and -9000 comes back as
    // -90 because there is no lower limit at zero.
    QZ_TuneFile tf("tun", "[Tuning]\nnote 0=20000\nnote 1=15000\nnote 2=-9000\n");
    BOOST_TEST(tf.getTargetNote(0) == 150.0f);
    BOOST_TEST(tf.getTargetNote(1) == 150.0f);
    BOOST_TEST(tf.getTargetNote(2) == -90.0f);
}

BOOST_AUTO_TEST_CASE(noteOutsideTable_isRefused)
{
    QZ_TuneFile tf;
    BOOST_CHECK_THROW(tf.getTargetNote(128), const char*);
    BOOST_CHECK_THROW(tf.getTargetNote(-1), const char*);
}

BOOST_AUTO_TEST_CASE(overlongLine_isReadFromItsFirst511Characters)
{
    // The line is 10 + 600 + 8 = 618 characters long, with its entry in the first ten. Note 10
    // shows that reading resumes properly at the next line.
    std::string text = "[Tuning]\nnote 9=900";
    text += std::string(600, ' ');
    text += "trailing\nnote 10=1100\n";
    QZ_TuneFile tf("tun", text.c_str());
    BOOST_TEST(tf.getTargetNote(9) == 9.0f);
    BOOST_TEST(tf.getTargetNote(10) == 11.0f);
}

BOOST_AUTO_TEST_CASE(textWithoutSections_leavesIdentity)
{
    // Read as an entry, this line would give -84; before a section header it is ignored.
    QZ_TuneFile tf("tun", "note 0=-8400\n");
    BOOST_TEST(tf.getTargetNote(0) == 0.0f);
}

BOOST_AUTO_TEST_CASE(textWithoutSections_isTraced_fileWithASectionIsNot)
{
    {
        // The inner scope ends this capture before the second begins. A lower-case "[tuning]" does
        // not count as a header, so the text has no section.
        TraceCapture trace;
        QZ_TuneFile withoutSections("tun", "note 0=-8400\n[tuning]\nnote 1=100\n");
        BOOST_TEST(withoutSections.getTargetNote(1) == 1.0f);
        BOOST_TEST(trace.contains("no [Tuning] or [Exact Tuning] section"));
    }
    TraceCapture trace;
    QZ_TuneFile exactOnly("tun", "[Exact Tuning]\nnote 1=100\n");
    BOOST_TEST(!trace.contains("section"));
}

BOOST_AUTO_TEST_SUITE_END()
