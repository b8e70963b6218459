// Cuts a zero-terminated text held in memory into lines, for the readers of preference,
// MIDI-assignment, tuning and parameter-table files. The text is not owned and must outlive
// the reader; one reader belongs to one thread.
#pragma once

namespace QZ_STD
{
class LineReader
{
public:
    void init(const char* text);
    // Stores the next line without its end and returns its stored length + 1 (an empty line
    // gives 1), or 0 at the end of the text. Only the first n characters of a line are stored;
    // the rest is skipped. The buffer must hold n + 1 characters. Exactly one '\n' or '\r' is
    // stepped over, so "\r\n" line ends yield an empty line after each line.
    int readLine(char* destination, int n);
    int getLineCount() const { return lineCount; }

private:
    const char* text = nullptr;
    int position = 0;
    int lineCount = 0;
};
} // namespace QZ_STD
