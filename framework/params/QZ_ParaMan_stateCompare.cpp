// Two state texts compared by what the sound depends on. A state carries the engine's running
// count of processed units ("Slice" of "PCore"), which grows with every block: two states
// taken blocks apart, with nothing changed, differ in that record alone. It also carries what
// the editor keeps for itself (how often it opened, whether it shows pages), which no sound
// depends on. Host or GUI thread.
#include "QZ_ParaMan.h"

#include "QZ_BinaryText.h"
#include "QZ_STD.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace
{
constexpr std::string_view kSectionMark = "$$$$";
constexpr std::string_view kCoreSection = "\n#cm=PCore\n";
constexpr std::string_view kNextSection = "\n#cm=";
constexpr std::string_view kRunningCountLine = "\nSlice=";
// The editor's own lines of "PCore".
constexpr std::string_view kViewLines[] = {"UI_op=", "PagesOn="};
// Beyond any data section a state of ours holds.
constexpr int kMaxDataBytes = 64 << 20;

// The text up to the data section and the section's encoded records, as the loader finds them.
struct StateParts
{
    std::string_view text;
    std::string_view section; // from the mark on; empty without records
};

StateParts split(std::string_view state)
{
    const std::size_t mark = state.find(kSectionMark);
    if (mark == std::string_view::npos)
        return {state, {}};
    return {state.substr(0, mark), state.substr(mark)};
}

// The data record the running count's line names; -1 when the text has none.
int runningCountRecord(std::string_view text)
{
    const std::size_t core = text.find(kCoreSection);
    if (core == std::string_view::npos)
        return -1;
    const std::size_t next = text.find(kNextSection, core + 1);
    const std::size_t line = text.find(kRunningCountLine, core + 1);
    if (line == std::string_view::npos || line > next)
        return -1;
    int index = 0;
    std::size_t i = line + kRunningCountLine.size();
    if (i >= text.size() || text[i] < '0' || text[i] > '9')
        return -1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    {
        index = index * 10 + (text[i] - '0');
        if (index > 1000000)
            return -1;
    }
    return index;
}

// The text without the editor's own lines of the core section.
std::string withoutViewLines(std::string_view text)
{
    std::string kept;
    kept.reserve(text.size());
    const std::size_t core = text.find(kCoreSection);
    const std::size_t coreEnd = core == std::string_view::npos ? core : text.find(kNextSection, core + 1);
    std::size_t at = 0;
    while (at < text.size())
    {
        std::size_t end = text.find('\n', at);
        end = end == std::string_view::npos ? text.size() : end + 1;
        const std::string_view line = text.substr(at, end - at);
        bool viewLine = false;
        if (core != std::string_view::npos && at > core && at <= coreEnd)
            for (const std::string_view key : kViewLines)
                viewLine = viewLine || line.starts_with(key);
        if (!viewLine)
            kept.append(line);
        at = end;
    }
    return kept;
}

// The section's records, decoded; false when they cannot be read.
bool decodeRecords(std::string_view section, std::vector<char>& records)
{
    int declared = 0;
    std::size_t i = kSectionMark.size();
    for (; i < section.size() && section[i] >= '0' && section[i] <= '9' && declared <= kMaxDataBytes; ++i)
        declared = declared * 10 + (section[i] - '0');
    if (declared <= 0 || declared > kMaxDataBytes)
        return false;
    const std::string encoded(section.substr(kSectionMark.size()));
    records.assign(static_cast<std::size_t>(declared) + 16, '\0');
    int produced = 0;
    if (!decodeBinaryText(reinterpret_cast<unsigned char*>(records.data()), encoded.c_str(), declared, &produced))
        return false;
    records.resize(static_cast<std::size_t>(produced));
    return true;
}
} // namespace

bool QZ_ParaMan::sameSound(const char* a, int aLength, const char* b, int bLength)
{
    if (!a || !b || aLength < 0 || bLength < 0)
        return false;
    const std::string_view first(a, static_cast<std::size_t>(aLength));
    const std::string_view second(b, static_cast<std::size_t>(bLength));
    if (first == second)
        return true;
    const StateParts one = split(first);
    const StateParts other = split(second);
    if (one.text != other.text && withoutViewLines(one.text) != withoutViewLines(other.text))
        return false;
    if (one.section == other.section)
        return true;
    if (one.section.empty() || other.section.empty())
        return false;
    const int count = runningCountRecord(one.text);
    if (count < 0)
        return false;
    std::vector<char> oneRecords;
    std::vector<char> otherRecords;
    if (!decodeRecords(one.section, oneRecords) || !decodeRecords(other.section, otherRecords) ||
        oneRecords.size() != otherRecords.size())
        return false;
    int oneSize = 0;
    int otherSize = 0;
    char* oneCount = findBinaryChunk(oneRecords.data(), static_cast<int>(oneRecords.size()), count, &oneSize, false);
    char* otherCount =
        findBinaryChunk(otherRecords.data(), static_cast<int>(otherRecords.size()), count, &otherSize, false);
    if (!oneCount || !otherCount || oneSize != otherSize)
        return false;
    std::memset(oneCount, 0, static_cast<std::size_t>(oneSize));
    std::memset(otherCount, 0, static_cast<std::size_t>(otherSize));
    return oneRecords == otherRecords;
}
