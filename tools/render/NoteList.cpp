// The renderer's note list: reading note files and the built-in phrase.
#include "NoteList.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace
{
bool isBlank(char c)
{
    // A carriage return counts as a blank, so lines ending in CR LF read like the others.
    return c == ' ' || c == '\t' || c == '\r';
}

// Splits a line into blank-separated fields; stops at '#'.
std::vector<std::string_view> fields(std::string_view line)
{
    // The fields are views into the caller's text and are valid only as long as it is.
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size() && line[i] != '#')
    {
        while (i < line.size() && isBlank(line[i]))
            ++i;
        if (i >= line.size() || line[i] == '#')
            break;
        const std::size_t from = i;
        // A '#' ends a field even without a blank before it: "0 60 100 1#low" gives four fields,
        // the last of them "1".
        while (i < line.size() && !isBlank(line[i]) && line[i] != '#')
            ++i;
        out.push_back(line.substr(from, i - from));
    }
    return out;
}

bool toDouble(std::string_view text, double& out)
{
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    // The whole field must be the number, so "0.5s" fails. from_chars also reads "inf" and "nan",
    // which the last test refuses.
    return ec == std::errc() && ptr == end && std::isfinite(out);
}

bool toInt(std::string_view text, int& out)
{
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    // "60.5" stops at the point and fails, and a number too large for an int fails through ec.
    return ec == std::errc() && ptr == end;
}

std::string lineError(std::size_t line, const std::string& what)
{
    return "line " + std::to_string(line) + ": " + what;
}
} // namespace

namespace NoteList
{
NoteListResult parse(std::string_view text)
{
    NoteListResult result;
    std::size_t lineNumber = 0;
    std::size_t at = 0;
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        at = 3;
    // The bound includes text.size(), so a last line without a newline is read too; at then steps
    // past the end and the loop stops. Empty text is one blank line: no notes and no error.
    while (at <= text.size())
    {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(at, end - at);
        // Blank and comment lines count as well, so the number matches what a text editor shows.
        ++lineNumber;
        at = end + 1;
        const std::vector<std::string_view> f = fields(line);
        if (f.empty())
            continue;
        if (f.size() != 4)
        {
            result.error = lineError(lineNumber, "expected \"start note velocity length\", found " +
                                                     std::to_string(f.size()) + " fields");
            break;
        }
        NoteEvent e{};
        // Each range test runs only after its field was converted, and the first failure gives the
        // message. The end is tested as a sum: a start of 3599.5 with a length of 1 is refused
        // although each is in range.
        if (!toDouble(f[0], e.start) || e.start < 0.0)
            result.error = lineError(lineNumber, "start must be a number of seconds >= 0");
        else if (!toInt(f[1], e.note) || e.note < 0 || e.note > 127)
            result.error = lineError(lineNumber, "note must be a whole number 0..127");
        else if (!toInt(f[2], e.velocity) || e.velocity < 1 || e.velocity > 127)
            result.error = lineError(lineNumber, "velocity must be a whole number 1..127");
        else if (!toDouble(f[3], e.length) || e.length <= 0.0)
            result.error = lineError(lineNumber, "length must be a number of seconds > 0");
        else if (e.start + e.length > kMaxSeconds)
            result.error = lineError(lineNumber, "the note ends after the limit of 3600 seconds");
        else if (result.notes.size() >= kMaxNotes)
            result.error = lineError(lineNumber, "more than 100000 notes");
        if (!result.error.empty())
            break;
        result.notes.push_back(e);
    }
    // All or nothing: the notes before a bad line are not handed on.
    if (!result.error.empty())
        result.notes.clear();
    return result;
}

std::string folderRefusal(const std::string& path, const std::string& what)
{
    // With an error code the check does not throw. A path that does not exist is no folder, so it
    // passes here and fails when it is opened.
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return "cannot read " + what + " \"" + path + "\": it is a folder";
    return "";
}

std::string readInput(const std::string& path, const std::string& what, std::string& bytes, std::size_t limit)
{
    const bool standardInput = path == "-";
    // A folder would read as nothing: a silent render, or a default sound.
    if (!standardInput)
        if (std::string refused = folderRefusal(path, what); !refused.empty())
            return refused;
    std::ifstream file;
    if (!standardInput)
        file.open(path, std::ios::binary);
    std::istream& in = standardInput ? std::cin : file;
    const std::string failed =
        "cannot read " + what + (standardInput ? std::string(" from standard input") : " \"" + path + "\"");
    if (!in)
        return failed;
    bytes.clear();
    char chunk[65536];
    // The last read usually comes up short and sets the fail bit, yet its bytes count, hence the
    // gcount() test. The size is tested before each chunk, so a longer input ends up with more
    // than limit bytes, which is how a caller can tell.
    while (bytes.size() <= limit && (in.read(chunk, sizeof chunk) || in.gcount() > 0))
        bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
    // Reaching the end sets only the end and fail bits; bad() means a real read error.
    if (in.bad())
        return failed;
    return "";
}

std::string inputName(const std::string& path)
{
    return path == "-" ? "standard input" : path;
}

NoteListResult readFile(const std::string& path)
{
    NoteListResult result;
    std::string text;
    result.error = readInput(path, "note list", text);
    if (!result.error.empty())
        return result;
    // Parse errors know only their line, so the input's name is put in front. The errors of
    // readInput() name it already.
    result = parse(text);
    if (!result.error.empty())
        result.error = inputName(path) + ": " + result.error;
    return result;
}

std::vector<NoteEvent> defaultPhrase()
{
    // The first eight notes start 0.25 s apart and last 0.30 s, so neighbours overlap by 0.05 s.
    // The chord ends the phrase at 3.5 s.
    return {
        {0.00, 57, 100, 0.30}, {0.25, 60, 90, 0.30},  {0.50, 64, 95, 0.30},  {0.75, 69, 110, 0.30},
        {1.00, 72, 100, 0.30}, {1.25, 69, 90, 0.30},  {1.50, 64, 85, 0.30},  {1.75, 60, 80, 0.30},
        {2.00, 45, 110, 1.50}, {2.00, 57, 100, 1.50}, {2.00, 64, 100, 1.50}, {2.00, 69, 105, 1.50},
    };
}

double endOf(const std::vector<NoteEvent>& notes)
{
    // Each note is looked at, since an early long one can outlast the last to start: 0 + 5 ends
    // after 2 + 1.
    double end = 0.0;
    for (const NoteEvent& e : notes)
        end = std::max(end, e.start + e.length);
    return end;
}
} // namespace NoteList
