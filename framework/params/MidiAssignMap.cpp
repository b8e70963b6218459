// The MIDI assignment map: assignments, their file and the announcements it parses.
#include "MidiAssignMap.h"

#include "QZ_FilePath.h"
#include "QZ_FileService.h"
#include "QZ_Filesystem.h"
#include "QZ_IParameterProvider.h"
#include "QZ_MidiAssignNames.h"
#include "QZ_ModuleRecord.h"
#include "QZ_PlatformLasting.h"
#include "QZ_PlatformNotices.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"
#include "QZ_Types.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// Text fields of a line; the parameter field may be as long as an InterCom body line.
constexpr int kFieldCapacity = 64;
constexpr int kParameterFieldCapacity = 512;

// Lasting: a plug-in released after the library's static destructors still writes its file.
boost::mutex& fileMutex()
{
    // One mutex for all maps of the process, so two instances never read or write an assignment
    // file at the same time.
    static QZ_Platform::Lasting<boost::mutex> mutex;
    return *mutex;
}

// Separate from the file mutex, so asking for the count does not wait for a file being read or
// written.
boost::mutex& counterMutex()
{
    static QZ_Platform::Lasting<boost::mutex> mutex;
    return *mutex;
}

// Counts files really written; saves skipped as unchanged and failed saves do not raise it.
// Guarded by counterMutex.
int writeCount = 0;

// Index of the table entry equal to text, -1 when none.
template <int N>
int lookUp(const char (&table)[N][32], const char* text)
{
    // The match is exact, including case.
    for (int i = 0; i < N; ++i)
        if (std::strcmp(table[i], text) == 0)
            return i;
    return -1;
}

const char* typeName(int type)
{
    // An unknown number is written under the table's first name, so the line still has all its
    // fields.
    return type >= 0 && type < 15 ? kMidiAssignTypeNames[type] : kMidiAssignTypeNames[0];
}

const char* modeName(int mode)
{
    return mode >= 0 && mode < 4 ? kMidiControllerModeNames[mode] : kMidiControllerModeNames[0];
}

// The header line the writer puts first; the reader never keeps it as a hand line.
constexpr const char* kHeaderLine = "// Global MidiCC Map";

// Appends one line and its line end; traces it when asked.
void appendLine(std::string& text, const char* line, int length, bool traceLine)
{
    // A negative length from a failed format adds only the line end.
    text.append(line, static_cast<std::size_t>(length > 0 ? length : 0));
    text.push_back('\n');
    if (traceLine)
        QZ_STD::trace("%s", line);
}

bool inRange(int value, int low, int high)
{
    return value >= low && value <= high;
}
} // namespace

MidiAssignMap::MidiAssignMap()
{
    // Raw zeroed memory on which no constructor runs, so both record types must stay plain data.
    entries = static_cast<QZ_MidiAssign*>(QZ_ALLOC(sizeof(QZ_MidiAssign) * kMaxAssigns));
    std::memset(entries, 0, sizeof(QZ_MidiAssign) * kMaxAssigns);
    pages = static_cast<QZ_MidiAssignPage*>(QZ_ALLOC(sizeof(QZ_MidiAssignPage) * kMaxPages));
    std::memset(pages, 0, sizeof(QZ_MidiAssignPage) * kMaxPages);
}

MidiAssignMap::~MidiAssignMap()
{
    QZ_FREE(entries);
    QZ_FREE(pages);
}

// Sets only the count and leaves the entries as they are. A number at or above kMaxAssigns is
// traced and becomes kMaxAssigns - 1, the same limit that addAssign and parseText keep.
void MidiAssignMap::setNumberOfMIDIassigns(int n)
{
    if (n >= kMaxAssigns || n < 0)
    {
        QZ_STD::trace("error: MidiAssignMap::setNumberOfMIDIassigns, number of assigns is limited to 1024");
        n = kMaxAssigns - 1;
    }
    count = n;
}

// Takes no lock itself, unlike the remove methods. When the table is full the entry is traced and
// dropped.
void MidiAssignMap::addAssign(const QZ_MidiAssign& entry)
{
    if (count >= kMaxAssigns - 1)
    {
        QZ_STD::trace("error: too many midi assigns. cannot set any more!");
        return;
    }
    entries[count++] = entry;
}

// Returns the first match in table order, passing over types 6 and 7. The pointer leads into the
// table, and a later removal can move another entry to that address, so it should not be kept. No
// lock is taken here.
QZ_MidiAssign* MidiAssignMap::findAssign(int channel, int controller)
{
    for (int i = 0; i < count; ++i)
        if (entries[i].channel == channel && entries[i].controller == controller && entries[i].type != 6 &&
            entries[i].type != 7)
            return &entries[i];
    return nullptr;
}

QZ_MidiAssign* MidiAssignMap::findAssignForParameter(int paramIndex)
{
    for (int i = 0; i < count; ++i)
        if (entries[i].paramIndex == paramIndex && entries[i].type != 6 && entries[i].type != 7)
            return &entries[i];
    return nullptr;
}

// Closes the gap so that order is kept. The caller holds the table's mutex and passes an index
// below count.
void MidiAssignMap::removeAt(int index)
{
    for (int i = index; i + 1 < count; ++i)
        entries[i] = entries[i + 1];
    // Kept lines stay before the entry that followed them.
    for (KeptLine& line : kept)
        if (line.before > index)
            --line.before;
    --count;
    std::memset(&entries[count], 0, sizeof entries[count]);
}

void MidiAssignMap::removeAssignsOfParameter(int paramIndex)
{
    boost::mutex::scoped_lock lock(mutex);
    // The index stands still after a removal, because the next entry has moved into that place.
    // For parameters 5, 5, 7, removing 5 works twice at index 0 before moving on.
    for (int i = 0; i < count;)
        if (entries[i].paramIndex == paramIndex)
            removeAt(i);
        else
            ++i;
}

// Finds the entry by address, not by content, so the pointer must come from this table; a copy
// matches nothing and nothing is removed.
void MidiAssignMap::removeAssign(const QZ_MidiAssign* entry)
{
    boost::mutex::scoped_lock lock(mutex);
    for (int i = 0; i < count; ++i)
        if (&entries[i] == entry)
        {
            removeAt(i);
            return;
        }
}

QZ_ParameterInfo* MidiAssignMap::findParameterByName(QZ_IParameterProvider* provider, const char* module,
                                                     const char* parameter)
{
    return findParameterByShortNames(provider, module, parameter);
}

// Writes one line in the form that parseAssignLine reads back. An entry whose parameter or module
// cannot be found is written with none as its parameter, which reads back as an assignment without
// a parameter.
int MidiAssignMap::printAssign(char* out, int capacity, const QZ_MidiAssign* entry, QZ_IParameterProvider* provider)
{
    const char* option = entry->option ? "Yes" : "No";
    QZ_ParameterInfo* info =
        entry->paramIndex >= 0 && provider && entry->paramIndex < provider->getNumParameters(false)
            ? provider->getParameterInfo(entry->paramIndex, false)
            : nullptr;
    QZ_ModuleRecord* module = info && provider ? provider->getModuleInfo(info->moduleIndex) : nullptr;
    if (!info || !module)
        return QZ_STD::snprintf(out, capacity, "%d:%d=none, %s, %d, %s, %s //no parameter", entry->channel,
                                entry->controller, typeName(entry->type), entry->value, modeName(entry->mode), option);
    // The records' name fields need not be terminated.
    char moduleShort[9], parameterShort[9], moduleLong[25], parameterLong[61];
    QZ_STD::Strncpy(moduleShort, module->shortName, sizeof moduleShort);
    QZ_STD::Strncpy(parameterShort, info->shortName, sizeof parameterShort);
    QZ_STD::Strncpy(moduleLong, module->longName, sizeof moduleLong);
    QZ_STD::Strncpy(parameterLong, info->name, sizeof parameterLong);
    // The data part comes first, so cutting a long line only shortens the comment.
    return QZ_STD::snprintf(out, capacity, "%d:%d=%s:%s, %s, %d, %s, %s //%s:%s", entry->channel, entry->controller,
                            moduleShort, parameterShort, typeName(entry->type), entry->value, modeName(entry->mode),
                            option, moduleLong, parameterLong);
}

// Fills the entry only after the last check has passed, so a refused line leaves it untouched. A
// false result makes parseText keep the line as written.
bool MidiAssignMap::parseAssignLine(const char* line, QZ_MidiAssign* entry, QZ_IParameterProvider* provider)
{
    int channel = 0, controller = 0, value = 0;
    char parameter[kParameterFieldCapacity] = {}, type[kFieldCapacity] = {}, mode[kFieldCapacity] = {},
         option[kFieldCapacity] = {};
    // Seven fields must be found. The text after // is a remark for people and is not read back.
    const int found = QZ_STD::SScanf(line, "%d:%d=%s, %s, %d, %s, %s ", &channel, &controller, parameter,
                                     kParameterFieldCapacity, type, kFieldCapacity, &value, mode, kFieldCapacity,
                                     option, kFieldCapacity);
    QZ_STD::trace("numFounds = %d", found);
    if (found != 7 || !entry)
    {
        QZ_STD::trace("Error: was not able to parse line: %s", line);
        return false;
    }
    QZ_STD::trace("Result: %d:%d=%s, %s, %d, %s, %s", channel, controller, parameter, type, value, mode, option);
    // Numbers that do not fit their fields are refused: stored as bytes they would name
    // another controller or page.
    const char* outOfRange = !inRange(channel, 0, 16)      ? "channel"
                             : !inRange(controller, 0, 127) ? "controller"
                             : !inRange(value, 0, 255)      ? "page"
                                                            : nullptr;
    if (outOfRange)
    {
        QZ_STD::trace("Error! assignment line refused, %s out of range: %s", outOfRange, line);
        return false;
    }

    // Stays -1 when the field names no parameter, as with none; the entry is still accepted.
    int paramIndex = -1;
    // The signed cast makes bytes from 0x80 up negative, so they are caught here along with
    // control characters and blanks.
    if (static_cast<signed char>(parameter[0]) <= ' ')
        QZ_STD::trace("Param starts non-ascii '%s'", parameter);
    else
    {
        // The colon is looked for in the first 8 characters, so the module name has at most 7 and
        // fits its buffer. In Osc1:Tune it is at 4, giving Osc1 and Tune.
        int colon = -1;
        for (int i = 0; i < 8 && parameter[i] != 0; ++i)
            if (parameter[i] == ':')
            {
                colon = i;
                break;
            }
        if (colon >= 0)
        {
            char moduleName[9] = {};
            std::memcpy(moduleName, parameter, static_cast<std::size_t>(colon));
            char parameterName[9] = {};
            const char* after = parameter + colon + 1;
            for (int i = 0; i < 8 && after[i] != 0 && after[i] != ' '; ++i)
                parameterName[i] = after[i];
            QZ_ParameterInfo* info = findParameterByName(provider, moduleName, parameterName);
            // The name is well formed but this provider does not know it. Refusing the line
            // preserves it in the file, where storing -1 would turn it into none at the next save.
            if (!info)
                return false;
            // The ID is stored as the index that printAssign later hands to getParameterInfo, so
            // the two numberings must agree.
            paramIndex = info->ParamID;
        }
    }

    entry->channel = static_cast<std::uint8_t>(channel);
    entry->controller = static_cast<std::uint8_t>(controller);
    entry->paramIndex = paramIndex;
    entry->value = static_cast<std::uint8_t>(value);
    // An unknown mode or type name leaves the field as the caller set it, which is 0 when
    // parseText calls.
    if (const int m = lookUp(kMidiControllerModeNames, mode); m >= 0)
        entry->mode = static_cast<std::uint8_t>(m);
    // Every type name is accepted, so page types survive a save and reload.
    if (const int t = lookUp(kMidiAssignTypeNames, type); t >= 0)
        entry->type = static_cast<std::uint8_t>(t);
    // Anything but exactly Yes counts as off.
    entry->option = std::strcmp(option, "Yes") == 0 ? 1 : 0;
    entry->fromText = 1;
    return true;
}

// Replaces the map's assignments with those in the text and always returns true: a line that
// cannot be used is kept, not treated as a failure. The table's mutex is held throughout, so the
// caller must not hold it already.
bool MidiAssignMap::parseText(const char* text, MidiAssignMap* map, QZ_IParameterProvider* provider)
{
    boost::mutex::scoped_lock lock(map->mutex);
    map->count = 0;
    map->kept.clear();
    int pageSlot = 0;
    int lineNumber = 0;
    int headerBlanks = 0; // empty lines after the header line that belong to it
    const char* position = text ? text : "";
    while (*position != 0)
    {
        // The whole line is kept; the parsers see at most kMaxLineLength characters of it, up
        // to a carriage return.
        const char* end = std::strchr(position, '\n');
        // The last line may lack its line end; it is then measured to the end of the text, and the
        // position moves on only by what is there.
        const std::size_t rawLength = end ? static_cast<std::size_t>(end - position) : std::strlen(position);
        const std::string raw(position, rawLength);
        position += rawLength + (end ? 1 : 0);
        ++lineNumber;
        char line[kMaxLineLength + 1];
        QZ_STD::Strncpy(line, raw.c_str(), kMaxLineLength + 1);
        if (char* carriage = std::strchr(line, '\r'))
            *carriage = 0;
        QZ_STD::trace("\n%s", line);

        // The writer's own header and the two empty lines after it.
        if (std::strcmp(line, kHeaderLine) == 0)
        {
            // formatText puts the header in front of every text. If it were kept here as a hand
            // line, each load and save would add another copy.
            headerBlanks = 2;
            continue;
        }
        // The raw text is tested too, because a line that starts with a carriage return looks
        // empty to the parsers but may hold more, and must then be kept.
        if (headerBlanks > 0 && line[0] == 0 && (raw.empty() || raw == "\r"))
        {
            --headerBlanks;
            continue;
        }
        headerBlanks = 0;

        // Stays false on every refusal below, which sends the line to the kept list.
        bool taken = false;
        // A line starting with P is tried only as a page line; assignments start with the channel
        // number.
        if (line[0] == 'P')
        {
            QZ_STD::trace("PAGE!");
            int id = 0, left = 0, right = 0, up = 0, down = 0;
            char name[kFieldCapacity] = {};
            const int found = QZ_STD::SScanf(line, "Page%d:%s, %d, %d, %d, %d", &id, name, kFieldCapacity, &left,
                                             &right, &up, &down);
            if (found != 6)
                QZ_STD::trace("%d results", found);
            else if (!inRange(id, 0, 255) || !inRange(left, 0, 255) || !inRange(right, 0, 255) ||
                     !inRange(up, 0, 255) || !inRange(down, 0, 255))
                QZ_STD::trace("Error! page line refused, a page number out of range: %s", line);
            else if (pageSlot >= kMaxPages - 1)
                QZ_STD::trace("error: too many pages, page line kept as written: %s", line);
            else
            {
                QZ_STD::trace("result: Page id %d, %s, %d, %d, %d, %d ", id, name, left, right, up, down);
                QZ_MidiAssignPage& page = map->pages[pageSlot];
                QZ_STD::Strncpy(page.name, name, sizeof page.name);
                page.pageId = static_cast<std::uint8_t>(id);
                page.left = static_cast<std::uint8_t>(left);
                page.right = static_cast<std::uint8_t>(right);
                page.up = static_cast<std::uint8_t>(up);
                page.down = static_cast<std::uint8_t>(down);
                // Pages fill the table from 0 in the order of the text; the page's own id does not
                // choose its place.
                map->numPages = ++pageSlot;
                taken = true;
            }
        }
        else
        {
            // Zeroed for each line, so nothing carries over from the line before.
            QZ_MidiAssign entry = {};
            if (parseAssignLine(line, &entry, provider))
            {
                // The table is full. The setter is called for its error trace: count + 1 reaches
                // kMaxAssigns and is cut back, so the count does not change and the line is kept
                // as text.
                if (map->count >= kMaxAssigns - 1)
                    map->setNumberOfMIDIassigns(map->count + 1);
                else
                {
                    map->entries[map->count++] = entry;
                    taken = true;
                }
            }
        }
        if (taken)
            continue;
        // Comments, empty lines and entries this build cannot use stay in the file.
        if (line[0] != 0 && !(line[0] == '/' && line[1] == '/'))
            QZ_STD::trace("midiassign line %d kept as written: %s", lineNumber, line);
        // The current count is the index the next accepted entry will get, so the line is tied to
        // the entry after it. The raw text still has any carriage return and the part beyond the
        // parsers' limit.
        map->kept.push_back(KeptLine{map->count, raw});
    }
    return true;
}

// Builds the whole file: header, pages, then the assignments with the kept lines between them. It
// takes no lock, so the caller holds the table's mutex. buildHeader must have run, or the text
// starts without its header.
std::string MidiAssignMap::formatText(QZ_IParameterProvider* provider, bool traceLines)
{
    std::string text(header, static_cast<std::size_t>(headerLength));
    char line[kMaxLineLength + 2];
    if (numPages != 0 && traceLines)
        QZ_STD::trace("// PAGE Layout\n\n");
    for (int i = 0; i < numPages; ++i)
    {
        const QZ_MidiAssignPage& page = pages[i];
        char name[sizeof page.name + 1];
        QZ_STD::Strncpy(name, page.name, sizeof name);
        appendLine(text, line,
                   QZ_STD::snprintf(line, kMaxLineLength + 1, "Page%d:%s, %d, %d, %d, %d", page.pageId, name,
                                    page.left, page.right, page.up, page.down),
                   traceLines);
    }
    if (count != 0 && traceLines)
        QZ_STD::trace("// Controller List\n\n");
    // One index is enough because the kept lines are in rising order of their position: parsing
    // appends them that way and removeAt preserves it. Lines with positions 0, 0 and 2 come out as
    // two before entry 0 and one before entry 2.
    std::size_t next = 0;
    for (int i = 0; i < count; ++i)
    {
        for (; next < kept.size() && kept[next].before <= i; ++next)
            text.append(kept[next].text).push_back('\n');
        appendLine(text, line, printAssign(line, kMaxLineLength + 1, &entries[i], provider), traceLines);
    }
    // Lines that stood after the last entry.
    for (; next < kept.size(); ++next)
        text.append(kept[next].text).push_back('\n');
    return text;
}

void MidiAssignMap::buildHeader()
{
    // The first line must equal kHeaderLine and be followed by two empty lines, since parseText
    // skips exactly that much.
    headerLength = QZ_STD::snprintf(header, sizeof header, "// %s %s %s\n\n\n", "Global", "MidiCC", "Map");
}

bool MidiAssignMap::readFile(QZ_Filesystem* filesystem, path file, MidiAssignMap* map, QZ_IParameterProvider* provider)
{
    if (map->headerLength == 0)
        map->buildHeader();
    // The file mutex is taken before the table's mutex, here and in writeFile. Taking them the
    // other way round elsewhere could deadlock.
    boost::mutex::scoped_lock lock(fileMutex());
    if (!filesystem)
    {
        QZ_STD::trace("No midiassign-file");
        return false;
    }
    const bool exists = filesystem->exists(file);
    boost::shared_ptr<QZ_VirtualFile> handle = filesystem->open(file, QZ_Filesystem::kRead);
    const bool loaded = handle->load();
    // A missing file and an empty one both end without content but do not block saving, so a later
    // save can create or fill the file.
    const std::int64_t size = loaded ? handle->size() : 0;
    const char* content = loaded && size > 0 ? handle->getContentBuffer() : nullptr;
    if (!content)
    {
        QZ_STD::trace("No midiassign-file");
        // A file that is there but cannot be read is still the user's: never write over it.
        if (exists && !loaded)
        {
            QZ_STD::trace("Error! %s can't be read: it is kept as it is, and assignments are not saved until it reads",
                          file.c_str('/'));
            map->fileBlocked = true;
        }
        return false;
    }
    // strlen stops at the first zero byte, so a shorter result shows one inside the text. Bytes a,
    // 0, b, 0 have size 4 but length 1. Parsing would see only the first part, and saving would
    // lose the rest.
    if (static_cast<std::int64_t>(std::strlen(content)) != size)
    {
        QZ_STD::trace("Error! %s holds zero bytes, it is no assignment text: it is kept as it is, and assignments are "
                      "not saved until it reads",
                      file.c_str('/'));
        map->fileBlocked = true;
        return false;
    }
    QZ_STD::trace("READING midiAssignFile");
    const bool parsed = parseText(content, map, provider);
    boost::mutex::scoped_lock tableLock(map->mutex);
    // The comparison text is what a save would produce now, not the file's own bytes. A file with
    // different spacing is therefore not rewritten until an assignment changes.
    map->fileText = map->formatText(provider, false);
    map->fileTextKnown = true;
    // A successful read lifts the block set by an earlier failed one.
    map->fileBlocked = false;
    return parsed;
}

// Returns true when the file is up to date, whether or not it had to be written. On failure the
// reason, if asked for, is meant for reportNotSaved.
bool MidiAssignMap::writeFile(QZ_Filesystem* filesystem, path file, MidiAssignMap* map,
                              QZ_IParameterProvider* provider, std::string* reason)
{
    boost::mutex::scoped_lock lock(fileMutex());
    if (map->headerLength == 0)
        map->buildHeader();
    if (!filesystem)
    {
        QZ_STD::trace("Can't open midiAssignFile for writing");
        if (reason)
            *reason = "there is no folder to save it in";
        return false;
    }
    if (map->fileBlocked)
    {
        QZ_STD::trace("Error! %s was not readable: assignments not saved, the file is kept as it is", file.c_str('/'));
        if (reason)
            *reason = "the file there could not be read, so it is not written over";
        return false;
    }
    // The text is formatted in memory first, so the table's mutex is free again before the slow
    // file work starts.
    std::string text;
    {
        // Entries are formatted under the table's mutex, so no torn entry reaches the file.
        boost::mutex::scoped_lock tableLock(map->mutex);
        text = map->formatText(provider, true);
    }
    if (map->fileTextKnown && text == map->fileText)
    {
        QZ_STD::trace("midiAssignFile unchanged, not written");
        // The file matches the table again, so a later failure is news and may be told.
        map->failureTold = false;
        return true;
    }
    QZ_STD::trace("WRITING midiAssignFile");
    if (!filesystem->save(file, text.data(), text.size(), reason))
    {
        // The comparison text is left alone here, so the next call does not mistake the unsaved
        // state for a saved one.
        QZ_STD::trace("Can't write midiAssignFile: the old file is kept");
        return false;
    }
    map->fileText = std::move(text);
    map->fileTextKnown = true;
    map->failureTold = false;

    boost::mutex::scoped_lock counterLock(counterMutex());
    ++writeCount;
    return true;
}

// Tells the user once per run of failures; the next writeFile that returns true arms it again.
// Call it after writeFile has returned: both take the file mutex, which is not recursive.
void MidiAssignMap::reportNotSaved(QZ_Filesystem* filesystem, path file, const std::string& reason)
{
    {
        // The lock covers only the test and the setting of the flag, and is released before the
        // notice is made.
        boost::mutex::scoped_lock lock(fileMutex());
        if (failureTold)
            return;
        failureTold = true;
    }
    // The file as the user finds it on disk.
    std::string shown = filesystem ? filesystem->nativePath(file) : std::string();
    // Without a native path the notice shows the virtual one.
    if (shown.empty())
        shown = file.c_str('/');
    char text[4608];
    QZ_STD::snprintf(text, static_cast<int>(sizeof text),
                     "The MIDI assignments could not be saved to %s: %s. The file on disk is unchanged; the "
                     "assignments made since hold only until the plug-in closes.",
                     shown.c_str(), reason.c_str());
    QZ_Platform::keepNotice("MIDI assignments not saved", text);
}

void MidiAssignMap::getFilePath(path& out, const char* product, const char* vendor)
{
    char text[512];
    // The vendor comes first in the name, though it is the second text argument: product Prod and
    // vendor Ven give /support/com.Ven.Prod.midiassign.txt.
    QZ_STD::snprintf(text, sizeof text, "/support/com.%s.%s.midiassign.txt", vendor, product);
    out = path(text);
}

int MidiAssignMap::getFileWriteCount()
{
    boost::mutex::scoped_lock lock(counterMutex());
    return writeCount;
}

// True only for this exact subject with a number in its body. In every other case the count is
// left untouched.
bool MidiAssignMap::parseAnnouncement(const char* subject, const char* body, int* count)
{
    if (!subject || std::strcmp(subject, "MIDI_ASSIGN_MAP_CHANGED") != 0)
        return false;
    if (parseWriteCount(body, count))
        return true;
    QZ_STD::trace("format error.. will not do anything");
    return false;
}

bool MidiAssignMap::parseWriteCount(const char* text, int* count)
{
    if (!text || !count)
        return false;
    char* end = nullptr;
    // strtoll skips leading blanks and ignores what follows the digits, so "12 x" gives 12. A
    // number too large for it saturates, and the clamp below then brings it into int range instead
    // of letting it wrap.
    const long long value = std::strtoll(text, &end, 10);
    // No digit was read, as with an empty body.
    if (end == text)
        return false;
    *count = static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
    return true;
}
