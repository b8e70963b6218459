// Self-check cases of the text routines of QZ_STD: the first group of the unit Test_QZ_STD.
#include "QZ_SelfCheck.h"
#include "QZ_STD.h"
#include "Test_QZ_STD.h"
#include "QZ_STD_text.h"

#include <boost/test/unit_test.hpp>

#include <string>
#include <vector>

namespace
{
using Texts = std::vector<std::string>;

// Find takes the text first and returns a pointer to the first match, so the expected value is the
// rest of the text from there, or null without a match.
void qz_std_Find()
{
    QZ_STD::trace("RUNNING A UNIT TEST");
    // The literal starts with a terminator, so the words behind it lie outside the string and a
    // search must not reach them.
    const char emptyText[] = "\0|findmenot|";
    const char* text = "|findme|";
    BOOST_CHECK_EQUAL(QZ_STD::Find(emptyText, "findmenot", false), static_cast<const char*>(nullptr));
    // Boost.Test compares const char* operands by content, which is why a pointer into text can
    // equal a separate literal.
    BOOST_CHECK_EQUAL(QZ_STD::Find(text, "findme", false), "findme|");
    BOOST_CHECK_EQUAL(QZ_STD::Find(text, "findme|", false), "findme|");
    BOOST_CHECK_EQUAL(QZ_STD::Find(text, "|", false), "|findme|");
}

// Here the pattern comes first and the text second, the reverse of Find. The result is a
// zero-based index, 1 for "findme" in "|findme|", or -1 without a match.
void qz_std_find()
{
    const char emptyText[] = "\0|findmenot|";
    const char* text = "|findme|";
    BOOST_CHECK_EQUAL(QZ_STD::find("findmenot", emptyText), -1);
    BOOST_CHECK_EQUAL(QZ_STD::find("findme", text), 1);
    BOOST_CHECK_EQUAL(QZ_STD::find("findme|", text), 1);
    BOOST_CHECK_EQUAL(QZ_STD::find("|", text), 0);
}

void qz_std_strlen()
{
    const std::string longText(2000, 'l');
    const std::string shortText(200, 's');
    const int diff = QZ_STD::Strlen(longText.c_str()) - QZ_STD::Strlen(shortText.c_str());
    BOOST_CHECK_EQUAL(diff, 1800);
}

void qz_std_trimWhitespace()
{
    static const char* const rows[][2] = {
        {"   space at beginning", "space at beginning"},
        {"\t more space at beginning", "more space at beginning"},
        {"space at end ", "space at end"},
        {"more space at end \t", "more space at end"},
        {"space     inside", "space inside"},
        {"more \t space\t     \tinside", "more space inside"},
    };
    // trimWhitespace edits its argument in place, so each row is first copied into this writable
    // buffer, which must have room for the longest row. Both ends are trimmed and inner runs of
    // spaces and tabs shrink to one space.
    char mutableString[100];
    for (const auto& row : rows)
    {
        QZ_STD::Strcpy(mutableString, row[0]);
        QZ_STD::trimWhitespace(mutableString);
        BOOST_CHECK_EQUAL(static_cast<const char*>(mutableString), row[1]);
    }
}

void qz_std_stdString_trimWhitespaces()
{
    // Unlike trimWhitespace, this routine leaves whitespace inside the text alone: "Some \n Text"
    // must come back unchanged. Newlines at the ends are removed too.
    const Texts input = {"\n\n SomeText\n ", "\n\n  ", " SomeText", "SomeText \n ", "Some \n Text"};
    const Texts response = {"SomeText", "", "SomeText", "SomeText", "Some \n Text"};

    for (std::size_t i = 0; i < input.size(); ++i)
        BOOST_CHECK_EQUAL(QZ_STD::stdString_trimWhitespaces(input[i]).c_str(), response[i].c_str());

    // With the last argument false, the entry that trims to nothing is kept, so results and
    // responses share their indices.
    Texts bulkResults = QZ_STD::stdVector_trimWhitespaces(input, true, false);
    for (std::size_t i = 0; i < bulkResults.size(); ++i)
        BOOST_CHECK_EQUAL(bulkResults[i].c_str(), response[i].c_str());

    // With it true, the empty entry at index 1 is dropped: five inputs give four results, and
    // results 1 to 3 match responses 2 to 4.
    bulkResults = QZ_STD::stdVector_trimWhitespaces(input, true, true);
    BOOST_CHECK_EQUAL(bulkResults.size(), 4u);
    if (bulkResults.size() == 4)
    {
        BOOST_CHECK_EQUAL(bulkResults[0].c_str(), response[0].c_str());
        BOOST_CHECK_EQUAL(bulkResults[1].c_str(), response[2].c_str());
        BOOST_CHECK_EQUAL(bulkResults[2].c_str(), response[3].c_str());
        BOOST_CHECK_EQUAL(bulkResults[3].c_str(), response[4].c_str());
    }
}

struct SplitRow
{
    const char* input;
    Texts responseA; // empty parts kept
    Texts responseB; // empty parts dropped
};

// Without quotes, n commas give n + 1 parts: ",Test,," has three commas and four parts, of which
// only "Test" is not empty. A part holding just a space is not empty and stays in both lists. In
// the last three rows a quoted comma does not split and its quote character stays in the part,
// while a doubled quote leaves the comma after it active: "A//,B/,," gives "A//", "B/," and "".
const SplitRow kSplitRows[] = {
    {"Some, String,String", {"Some", " String", "String"}, {"Some", " String", "String"}},
    {", String", {"", " String"}, {" String"}},
    {" , ", {" ", " "}, {" ", " "}},
    {",Test,,", {"", "Test", "", ""}, {"Test"}},
    {",,,Test", {"", "", "", "Test"}, {"Test"}},
    {"Test,,,", {"Test", "", "", ""}, {"Test"}},
    // These hold only with '/' as the quote character.
    {"Test/,,,", {"Test/,", "", ""}, {"Test/,"}},
    {"A//,B/,,", {"A//", "B/,", ""}, {"A//", "B/,"}},
    {"/,//,,/", {"/,//", "", "/"}, {"/,//", "/"}},
};

// Runs the first rowCount rows, each split once with empty parts kept and once with them dropped.
void checkSplit(std::size_t rowCount, char quote)
{
    for (std::size_t i = 0; i < rowCount; ++i)
    {
        const SplitRow& row = kSplitRows[i];
        const Texts resultA = QZ_STD::stdString_split(row.input, ',', quote, false);
        const Texts resultB = QZ_STD::stdString_split(row.input, ',', quote, true);
        const bool correctSize = resultA.size() == row.responseA.size() && resultB.size() == row.responseB.size();
        BOOST_CHECK(correctSize);
        if (correctSize)
            BOOST_CHECK(resultA == row.responseA && resultB == row.responseB);
    }
}

void qz_std_stdString_split_1()
{
    // The first six rows contain no '/', so they hold with either quote character; new rows that
    // need quoting belong after them, or this count has to change.
    checkSplit(6, '\0');
}

void qz_std_stdString_split_2()
{
    checkSplit(sizeof kSplitRows / sizeof kSplitRows[0], '/');
}

void qz_std_toLower()
{
    char target[1000];
    // The return value is the length without the terminator, 7 here; characters that are not
    // letters pass through unchanged.
    int len = QZ_STD::toLower(target, "aaAAlzZ");
    BOOST_CHECK_EQUAL(static_cast<const char*>(target), "aaaalzz");
    BOOST_CHECK_EQUAL(len, 7);
    len = QZ_STD::toLower(target, "1239<>?-_");
    BOOST_CHECK_EQUAL(static_cast<const char*>(target), "1239<>?-_");
    BOOST_CHECK_EQUAL(len, 9);
}
} // namespace

void QZ_SelfCheck::Test_QZ_STD::addTextCases()
{
    addCase("qz_std_Find", &qz_std_Find);
    addCase("qz_std_find", &qz_std_find);
    addCase("qz_std_strlen", &qz_std_strlen);
    addCase("qz_std_trimWhitespace", &qz_std_trimWhitespace);
    addCase("qz_std_stdString_trimWhitespaces", &qz_std_stdString_trimWhitespaces);
    addCase("qz_std_stdString_split_1", &qz_std_stdString_split_1);
    addCase("qz_std_stdString_split_2", &qz_std_stdString_split_2);
    addCase("qz_std_toLower", &qz_std_toLower);
}
