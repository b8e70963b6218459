// The line reader: line ends, empty texts, long lines cut, and readers without text.
#include "QZ_STD_LineReader.h"

#include <boost/test/unit_test.hpp>

#include <string>
#include <vector>

namespace
{
// Every line the reader yields for the text, with readLine's return values.
struct ReadResult
{
    std::vector<std::string> lines;
    // Holds one entry more than lines when the text ends normally: the closing 0.
    std::vector<int> returns;
};

// n is the number of characters stored at most. The buffer needs one more for the terminator, so n
// must not exceed 255 here.
ReadResult readAll(const char* text, int n = 255)
{
    QZ_STD::LineReader reader;
    reader.init(text);
    ReadResult result;
    char line[256];
    int returned;
    do
    {
        returned = reader.readLine(line, n);
        result.returns.push_back(returned);
        if (returned > 0)
            result.lines.emplace_back(line);
    } while (returned > 0 && result.returns.size() < 100);
    return result;
}
} // namespace

BOOST_AUTO_TEST_SUITE(line_reader)

BOOST_AUTO_TEST_CASE(crLfLineEnds_yieldAnEmptyLineBetween)
{
    const ReadResult result = readAll("ab\r\ncd");
    // A return value counts the terminator, so "ab" gives 3 and the empty line between \r and \n
    // gives 1, which sets it apart from 0 at the end.
    const std::vector<int> returns = {3, 1, 3, 0};
    const std::vector<std::string> lines = {"ab", "", "cd"};
    BOOST_TEST(result.returns == returns, boost::test_tools::per_element());
    BOOST_TEST(result.lines == lines, boost::test_tools::per_element());
}

BOOST_AUTO_TEST_CASE(eachLineEndCharacter_endsOneLine)
{
    // Four line ends make four lines; the last one does not open a fifth, empty line.
    const std::vector<std::string> lines = {"", "", "x", ""};
    BOOST_TEST(readAll("\n\rx\n\n").lines == lines, boost::test_tools::per_element());
}

BOOST_AUTO_TEST_CASE(emptyText_hasNoLines)
{
    BOOST_TEST(readAll("").returns == std::vector<int>{0}, boost::test_tools::per_element());
}

BOOST_AUTO_TEST_CASE(longLine_isCutAndItsRestSkipped)
{
    const std::string text = std::string(300, 'x') + "\nnext";
    QZ_STD::LineReader reader;
    reader.init(text.c_str());
    char line[256];
    // The mark has to be overwritten by the terminator, or the string comparison below would run
    // past 255 characters.
    line[255] = '#';
    BOOST_TEST(reader.readLine(line, 255) == 256);
    BOOST_TEST(std::string(line) == std::string(255, 'x'));
    // The 45 characters cut off are skipped up to the line end, so the next call starts at "next".
    BOOST_TEST(reader.readLine(line, 255) == 5);
    BOOST_TEST(std::string(line) == "next");
    BOOST_TEST(reader.readLine(line, 255) == 0);
    // Reading again after the end stays at 0.
    BOOST_TEST(reader.readLine(line, 255) == 0);
    // The cut line counts once, and the two calls at the end add nothing.
    BOOST_TEST(reader.getLineCount() == 2);
}

BOOST_AUTO_TEST_CASE(zeroLength_storesOnlyTheTerminator)
{
    QZ_STD::LineReader reader;
    reader.init("abc");
    char line[1] = {'#'};
    // The text is there but no character may be stored, so the result is a line of length 0, not
    // the end.
    BOOST_TEST(reader.readLine(line, 0) == 1);
    BOOST_TEST(line[0] == '\0');
}

BOOST_AUTO_TEST_CASE(uninitialisedReader_readsNothing)
{
    QZ_STD::LineReader reader;
    char line[4];
    BOOST_TEST(reader.readLine(line, 3) == 0);
}

BOOST_AUTO_TEST_SUITE_END()
