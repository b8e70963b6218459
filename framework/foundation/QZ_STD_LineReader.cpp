// Cutting a text in memory into lines.
#include "QZ_STD_LineReader.h"

namespace QZ_STD
{

void LineReader::init(const char* newText)
{
    text = newText;
    position = 0;
    lineCount = 0;
}

int LineReader::readLine(char* destination, int n)
{
    if (text == nullptr || text[position] == '\0')
        return 0;
    int stored = 0;
    for (char c; (c = text[position]) != '\0' && c != '\n' && c != '\r'; ++position)
    {
        if (stored < n)
            destination[stored++] = c;
    }
    ++lineCount;
    // The terminator is not stepped over, so the next call finds it and returns 0; a text that
    // ends with a line end gives no extra empty line.
    if (text[position] != '\0')
        ++position;
    destination[stored] = '\0';
    return stored + 1;
}

} // namespace QZ_STD
