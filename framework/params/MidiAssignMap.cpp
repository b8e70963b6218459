// The MIDI assignment map: assignments, their file and the announcements it parses.
#include "MidiAssignMap.h"

#include "QZ_FilePath.h"
#include "QZ_FileService.h"
#include "QZ_Filesystem.h"
#include "QZ_IParameterProvider.h"
#include "QZ_MidiAssignNames.h"
#include "QZ_ModuleRecord.h"
#include "QZ_STD.h"
#include "QZ_STD_LineReader.h"
#include "QZ_STD_text.h"
#include "QZ_Types.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace
{
// Text fields of a line; the parameter field may be as long as an InterCom body line.
constexpr int kFieldCapacity = 64;
constexpr int kParameterFieldCapacity = 512;

boost::mutex& fileMutex()
{
    static boost::mutex mutex;
    return mutex;
}

boost::mutex& counterMutex()
{
    static boost::mutex mutex;
    return mutex;
}

int writeCount = 0;

// Index of the table entry equal to text, -1 when none.
template <int N>
int lookUp(const char (&table)[N][32], const char* text)
{
    for (int i = 0; i < N; ++i)
        if (std::strcmp(table[i], text) == 0)
            return i;
    return -1;
}

const char* typeName(int type)
{
    return type >= 0 && type < 15 ? kMidiAssignTypeNames[type] : kMidiAssignTypeNames[0];
}

const char* modeName(int mode)
{
    return mode >= 0 && mode < 4 ? kMidiControllerModeNames[mode] : kMidiControllerModeNames[0];
}

// Writes one line and its line end; traces it and short writes.
void writeLine(QZ_VirtualFile& file, char* line, int length)
{
    line[length] = '\n';
    const int written = file.write(line, length + 1);
    line[length] = 0;
    QZ_STD::trace("%s", line);
    if (written < length + 1)
        QZ_STD::trace("write bytes to midimap file failed a bit");
}
} // namespace

MidiAssignMap::MidiAssignMap()
{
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

void MidiAssignMap::setNumberOfMIDIassigns(int n)
{
    if (n >= kMaxAssigns || n < 0)
    {
        QZ_STD::trace("error: MidiAssignMap::setNumberOfMIDIassigns, number of assigns is limited to 1024");
        n = kMaxAssigns - 1;
    }
    count = n;
}

void MidiAssignMap::addAssign(const QZ_MidiAssign& entry)
{
    if (count >= kMaxAssigns - 1)
    {
        QZ_STD::trace("error: too many midi assigns. cannot set any more!");
        return;
    }
    entries[count++] = entry;
}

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

void MidiAssignMap::removeAt(int index)
{
    for (int i = index; i + 1 < count; ++i)
        entries[i] = entries[i + 1];
    --count;
    std::memset(&entries[count], 0, sizeof entries[count]);
}

void MidiAssignMap::removeAssignsOfParameter(int paramIndex)
{
    boost::mutex::scoped_lock lock(mutex);
    for (int i = 0; i < count;)
        if (entries[i].paramIndex == paramIndex)
            removeAt(i);
        else
            ++i;
}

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

bool MidiAssignMap::parseAssignLine(const char* line, QZ_MidiAssign* entry, QZ_IParameterProvider* provider)
{
    int channel = 0, controller = 0, value = 0;
    char parameter[kParameterFieldCapacity] = {}, type[kFieldCapacity] = {}, mode[kFieldCapacity] = {},
         option[kFieldCapacity] = {};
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

    int paramIndex = -1;
    if (static_cast<signed char>(parameter[0]) <= ' ')
        QZ_STD::trace("Param starts non-ascii '%s'", parameter);
    else if (static_cast<unsigned>(controller) <= 127)
    {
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
            if (!info)
                return false;
            paramIndex = info->ParamID;
        }
    }

    entry->channel = static_cast<std::uint8_t>(channel);
    entry->controller = static_cast<std::uint8_t>(controller);
    entry->paramIndex = paramIndex;
    entry->value = static_cast<std::uint8_t>(value);
    if (const int m = lookUp(kMidiControllerModeNames, mode); m >= 0)
        entry->mode = static_cast<std::uint8_t>(m);
    // Every type name is accepted, so page types survive a save and reload.
    if (const int t = lookUp(kMidiAssignTypeNames, type); t >= 0)
        entry->type = static_cast<std::uint8_t>(t);
    entry->option = std::strcmp(option, "Yes") == 0 ? 1 : 0;
    entry->fromText = 1;
    return true;
}

bool MidiAssignMap::parseText(const char* text, MidiAssignMap* map, QZ_IParameterProvider* provider)
{
    boost::mutex::scoped_lock lock(map->mutex);
    map->count = 0;
    int pageSlot = 0;
    QZ_STD::LineReader reader;
    reader.init(text);
    char line[kMaxLineLength + 1];
    while (reader.readLine(line, kMaxLineLength) > 0)
    {
        QZ_STD::trace("\n%s", line);
        if (line[0] == 'P')
        {
            QZ_STD::trace("PAGE!");
            int id = 0, left = 0, right = 0, up = 0, down = 0;
            char name[kFieldCapacity] = {};
            const int found = QZ_STD::SScanf(line, "Page%d:%s, %d, %d, %d, %d", &id, name, kFieldCapacity, &left,
                                             &right, &up, &down);
            if (found != 6)
            {
                QZ_STD::trace("%d results", found);
                continue;
            }
            QZ_STD::trace("result: Page id %d, %s, %d, %d, %d, %d ", id, name, left, right, up, down);
            QZ_MidiAssignPage& page = map->pages[pageSlot];
            QZ_STD::Strncpy(page.name, name, sizeof page.name);
            page.pageId = static_cast<std::uint8_t>(id);
            page.left = static_cast<std::uint8_t>(left);
            page.right = static_cast<std::uint8_t>(right);
            page.up = static_cast<std::uint8_t>(up);
            page.down = static_cast<std::uint8_t>(down);
            if (pageSlot < kMaxPages - 1)
                ++pageSlot;
            map->numPages = pageSlot;
            continue;
        }
        QZ_MidiAssign entry = {};
        if (!parseAssignLine(line, &entry, provider))
            continue;
        if (map->count >= kMaxAssigns - 1)
        {
            map->setNumberOfMIDIassigns(map->count + 1);
            continue;
        }
        map->entries[map->count++] = entry;
    }
    return true;
}

void MidiAssignMap::buildHeader()
{
    headerLength = QZ_STD::snprintf(header, sizeof header, "// %s %s %s\n\n\n", "Global", "MidiCC", "Map");
}

bool MidiAssignMap::readFile(QZ_Filesystem* filesystem, path file, MidiAssignMap* map, QZ_IParameterProvider* provider)
{
    if (map->headerLength == 0)
        map->buildHeader();
    boost::mutex::scoped_lock lock(fileMutex());
    if (!filesystem)
    {
        QZ_STD::trace("No midiassign-file");
        return false;
    }
    boost::shared_ptr<QZ_VirtualFile> handle = filesystem->open(file, QZ_Filesystem::kRead);
    const char* content = handle->load() && handle->size() > 0 ? handle->getContentBuffer() : nullptr;
    if (!content)
    {
        QZ_STD::trace("No midiassign-file");
        return false;
    }
    QZ_STD::trace("READING midiAssignFile");
    return parseText(content, map, provider);
}

bool MidiAssignMap::writeFile(QZ_Filesystem* filesystem, path file, MidiAssignMap* map, QZ_IParameterProvider* provider)
{
    boost::mutex::scoped_lock lock(fileMutex());
    if (map->headerLength == 0)
        map->buildHeader();
    boost::shared_ptr<QZ_VirtualFile> handle;
    if (filesystem)
        handle = filesystem->open(file, QZ_Filesystem::kWrite);
    if (!handle || handle->hasError())
    {
        QZ_STD::trace("Can't open midiAssignFile for writing");
        return false;
    }
    QZ_STD::trace("WRITING midiAssignFile");
    handle->write(map->header, map->headerLength);

    char line[kMaxLineLength + 2];
    {
        // Entries are formatted under the table's mutex, so no torn entry reaches the file.
        boost::mutex::scoped_lock tableLock(map->mutex);
        if (map->numPages != 0)
            QZ_STD::trace("// PAGE Layout\n\n");
        for (int i = 0; i < map->numPages; ++i)
        {
            const QZ_MidiAssignPage& page = map->pages[i];
            char name[sizeof page.name + 1];
            QZ_STD::Strncpy(name, page.name, sizeof name);
            writeLine(*handle, line,
                      QZ_STD::snprintf(line, kMaxLineLength + 1, "Page%d:%s, %d, %d, %d, %d", page.pageId, name,
                                       page.left, page.right, page.up, page.down));
        }
        if (map->count != 0)
            QZ_STD::trace("// Controller List\n\n");
        for (int i = 0; i < map->count; ++i)
            writeLine(*handle, line, printAssign(line, kMaxLineLength + 1, &map->entries[i], provider));
    }

    boost::mutex::scoped_lock counterLock(counterMutex());
    ++writeCount;
    return true;
}

void MidiAssignMap::getFilePath(path& out, const char* product, const char* vendor)
{
    char text[512];
    QZ_STD::snprintf(text, sizeof text, "/support/com.%s.%s.midiassign.txt", vendor, product);
    out = path(text);
}

int MidiAssignMap::getFileWriteCount()
{
    boost::mutex::scoped_lock lock(counterMutex());
    return writeCount;
}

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
    const long long value = std::strtoll(text, &end, 10);
    if (end == text)
        return false;
    *count = static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
    return true;
}
