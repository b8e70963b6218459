// Trimming and splitting of std::string values.
#include "QZ_STD_text.h"

namespace QZ_STD
{
namespace
{
bool isTrimmed(char c, bool alsoLineBreaks)
{
    return c == ' ' || c == '\t' || (alsoLineBreaks && (c == '\r' || c == '\n'));
}

void addPart(std::vector<std::string>& parts, const std::string& part, bool dropEmpty)
{
    if (!(dropEmpty && part.empty()))
        parts.push_back(part);
}
} // namespace

std::string stdString_trimWhitespaces(std::string text, bool alsoLineBreaks)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isTrimmed(text[begin], alsoLineBreaks))
        ++begin;
    // For a text of blanks only, begin has already reached end, so this loop does not run and the
    // result is empty.
    while (end > begin && isTrimmed(text[end - 1], alsoLineBreaks))
        --end;
    return text.substr(begin, end - begin);
}

std::vector<std::string> stdVector_trimWhitespaces(std::vector<std::string> texts, bool alsoLineBreaks,
                                                   bool dropEmpty)
{
    std::vector<std::string> result;
    result.reserve(texts.size());
    // Trimming comes before the empty test, so dropEmpty also removes texts made only of blanks.
    // Moving is fine because texts is this function's own copy.
    for (std::string& text : texts)
        addPart(result, stdString_trimWhitespaces(std::move(text), alsoLineBreaks), dropEmpty);
    return result;
}

std::vector<std::string> stdString_split(std::string text, char separator, char quote, bool dropEmpty)
{
    std::vector<std::string> parts;
    std::string part;
    bool quoted = false;
    for (char c : text)
    {
        // quoted still describes the character before c. With quote ' and separator , the text
        // a',b,c gives a',b and c: the quote stays in the part and protects only a separator
        // directly behind it.
        if (c == separator && !quoted)
        {
            addPart(parts, part, dropEmpty);
            part.clear();
        }
        else
        {
            part += c;
        }
        // Only an odd run of quote characters protects the next separator.
        quoted = quote != '\0' && c == quote ? !quoted : false;
    }
    // The rest after the last separator is a part too: "a," gives "a" and "", and an empty text
    // gives one empty part, unless dropEmpty is set.
    addPart(parts, part, dropEmpty);
    return parts;
}

} // namespace QZ_STD
