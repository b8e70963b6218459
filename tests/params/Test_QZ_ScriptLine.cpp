// Skin script lines: tokenising by the skin grammar, long lines and reading attributes.
#include "QZ_ScriptAttributeTable.h"
#include "QZ_ScriptLine.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
struct Tokenized
{
    std::vector<std::string> fields;
    int consumed;
};

// Reads one line from the start of the text and leaves in position where the next one would begin.
// The line object is cleared before tokenizing, since it is filled in place.
std::unique_ptr<QZ_ScriptLine> firstLine(const std::string& text, std::int32_t* position)
{
    auto line = std::make_unique<QZ_ScriptLine>();
    QZ_ScriptLine::clear(line.get());
    *position = 0;
    QZ_ScriptLine::tokenize(position, text.c_str(), static_cast<int>(text.size()), line.get());
    return line;
}

Tokenized tokenizeFirst(const std::string& text)
{
    std::int32_t position = 0;
    auto line = firstLine(text, &position);
    Tokenized out{{}, position};
    // fieldCount is the index of the last field, not the number of fields, hence <=. An empty text
    // therefore still gives one empty field.
    for (int k = 0; k <= line->fieldCount; ++k)
        out.fields.emplace_back(line->fields[k]);
    return out;
}

struct TokenizeRow
{
    const char* text;
    std::vector<std::string> fields;
};
std::ostream& operator<<(std::ostream& os, const TokenizeRow& row)
{
    return os << row.text;
}

// Blanks, quotes and '=' separate fields, and an '=' inside quotes turns into a blank: 'a b=c'
// gives "a b c". An empty value disappears when another field follows but stays as an empty last
// field at the end. "//" ends the line even inside quotes, so 'q//x' gives "q" and z is lost,
// while a single slash is ordinary text. A block comment may run across a line break.
const TokenizeRow kTokenizeRows[] = {
    {"CONTROL type='Knob' name='Cutoff'", {"CONTROL", "type", "Knob", "name", "Cutoff"}},
    {"  \tV_PROPERTY  name = 'a b=c'", {"V_PROPERTY", "name", "a b c"}},
    {"A x='' y", {"A", "x", "y"}},
    {"A x=''", {"A", "x", ""}},
    {"A b // c d", {"A", "b", ""}},
    {"A /* c\n d */b", {"A", "b"}},
    {"A 'q//x' z", {"A", "q"}},
    {"A a/b", {"A", "a/b"}},
    {"", {""}},
};
} // namespace

BOOST_AUTO_TEST_SUITE(scriptLine)

BOOST_DATA_TEST_CASE(tokenize_splitsFieldsByTheSkinGrammar, boost::unit_test::data::make(kTokenizeRows), row)
{
    BOOST_TEST(tokenizeFirst(row.text).fields == row.fields, boost::test_tools::per_element());
}

BOOST_AUTO_TEST_CASE(tokenize_stopsAfterTheLineEnd_andCrLfYieldsAnEmptyLine)
{
    const std::string text = "A b\r\nC d";
    auto line = std::make_unique<QZ_ScriptLine>();
    std::int32_t position = 0;
    std::vector<std::string> keywords;
    // Each call moves position past one line, and the loop relies on that to end. The line is
    // reused, so it is cleared before each call. '\r' and '\n' each end a line, which puts an
    // empty one between "A" and "C".
    while (position < static_cast<int>(text.size()))
    {
        QZ_ScriptLine::clear(line.get());
        QZ_ScriptLine::tokenize(&position, text.c_str(), static_cast<int>(text.size()), line.get());
        keywords.emplace_back(line->fields[0]);
    }
    BOOST_TEST(keywords == (std::vector<std::string>{"A", "", "C"}), boost::test_tools::per_element());
}

BOOST_AUTO_TEST_CASE(tokenize_longLinesAreCutAndManyFieldsStayInBounds)
{
    std::string longLine = "K " + std::string(3000, 'x');
    Tokenized cut = tokenizeFirst(longLine);
    BOOST_TEST(cut.fields.size() == 2u);
    // "K", the blank and 1021 letters make 1023 characters; the rest of the long line is dropped.
    BOOST_TEST(cut.fields[1].size() == 1021u);

    std::string many = "K";
    for (int i = 0; i < 100; ++i)
        many += " f" + std::to_string(i);
    Tokenized fields = tokenizeFirst(many);
    // "K" takes field 0 and f0 field 1, so f30 lands in field 31, the last one. Further text is
    // not split but stays together there, which is why it begins with "f30 f31".
    BOOST_TEST(fields.fields.size() == 32u);
    BOOST_TEST(fields.fields[31].rfind("f30 f31", 0) == 0u);
}

BOOST_AUTO_TEST_CASE(getAttribute_readsTextAndNumbersByTableRow)
{
    const std::string text = "V_PROPERTY name='Preference' id='12' value='a:b:c'";
    std::int32_t position = 0;
    auto line = firstLine(text, &position);
    // Starts at a value no lookup returns, so the check below proves that the count was written.
    std::int32_t count = -1;
    BOOST_TEST(std::string(QZ_ScriptLine::getAttribute(line.get(), kAttribute_V_PROPERTY_name, &count)) == "Preference");
    BOOST_TEST(count == 1);
    BOOST_TEST(std::string(QZ_ScriptLine::getAttribute(line.get(), kAttribute_V_PROPERTY_id, &count)) == "12");
    // The parsed numbers sit in the line itself and belong to the latest lookup, so they are read
    // before the next attribute is asked for.
    BOOST_TEST(line->intValues[0] == 12);
    BOOST_TEST(std::string(QZ_ScriptLine::getAttribute(line.get(), kAttribute_V_PROPERTY_value, &count)) == "a:b:c");
    // A table row whose attribute is not on the line gives null and resets the count to 0.
    BOOST_TEST(QZ_ScriptLine::getAttribute(line.get(), 38, &count) == nullptr); // "filename"
    BOOST_TEST(count == 0);
}

BOOST_AUTO_TEST_CASE(getAttribute_parsesEveryNumberOfAValue)
{
    const std::string text = "CONTROL bounds='1 2.5 3 4' layerMask='ff'";
    std::int32_t position = 0;
    auto line = firstLine(text, &position);
    std::int32_t count = 0;
    // Attributes are asked for by table row: 2 is bounds and 5 is layerMask here. The text result
    // is ignored, as the call also fills the number arrays.
    QZ_ScriptLine::getAttribute(line.get(), 2, &count);
    BOOST_TEST(count == 4);
    BOOST_TEST(line->floatValues[1] == 2.5f);
    QZ_ScriptLine::getAttribute(line.get(), 5, &count);
    // The same text is parsed as hexadecimal as well, so "ff" reads as 255 without a prefix.
    BOOST_TEST(line->hexValues[0] == 0xFFu);
}

BOOST_AUTO_TEST_SUITE_END()
