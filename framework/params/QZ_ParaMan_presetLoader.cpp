// The preset text loader: sets the parameters from a state (preset text, then its data
// section). Tolerant: unknown keys and lines are skipped, sibling products' texts go through
// a preset adapter, "<?" blocks run on the script machine (which may load a state itself, so
// loads nest up to level 7, each level with its own data buffer). The state is read from a
// terminated copy bounded by its size; nothing in it is trusted. Host or GUI thread, under
// the engine's process lock when called through the audio manager.
#include "QZ_ParaMan.h"

#include "ParamKeyWords.h"
#include "QZ_AudioMan.h"
#include "QZ_BinaryText.h"
#include "QZ_EngineMessage.h"
#include "QZ_HostNotice.h"
#include "QZ_InstanceRecs.h"
#include "QZ_ModuleRecord.h"
#include "QZ_PScript.h"
#include "QZ_ParaMan_records.h"
#include "QZ_PreferencesAudio.h"
#include "QZ_PresetAdapter.h"
#include "QZ_ProcessState.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"
#include "SmartEnum.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace
{
constexpr std::uint32_t kInstanceSetting = 0x8000;
constexpr std::uint32_t kByteData = 0x8000000;
constexpr int kStateLoadMessage = QZ_EngineMessage::kStateLoad;
constexpr int kMaxLevel = 7;
constexpr int kLineBuffer = 256;
// readLine stops adding at this length, so its terminating NUL lands at index 251 at the latest
// and stays inside the 256-byte line buffer.
constexpr int kLineLimit = 251;
constexpr int kMaxDataSection = 1000000;
// More sources than any product defines; a larger count in a text is damage.
constexpr int kMaxSourceMapEntries = 4096;
constexpr char kGuard[] = "DEADBEEF_HERE";
// The data buffer is allocated 16 bytes larger than the declared size and the guard starts 2 bytes
// behind that size, so its 14 bytes end exactly at the end of the buffer.
constexpr int kGuardBytes = sizeof kGuard; // with its NUL: 14

// The order must match the enum below, because the same index picks the key, the found mark and
// the manager's text buffer.
constexpr const char* kMetaKeys[QZ_ParaMan::kNumTextBuffers] = {"Author:",   "Description:", "Usage:",
                                                                 "Categories:", "Features:", "Character:"};
enum
{
    kAuthor,
    kDescription,
    kUsage,
    kCategories,
    kFeatures,
    kCharacter
};

// What happens to parameters the text does not name. The state stays undecided until a "#defaults"
// line, a foreign header or the first module section settles it; finishText resets the unnamed
// ones only under kResetUnnamed.
enum Defaults
{
    kUndecided,
    kResetUnnamed,
    kKeepUnnamed
};

// Quoted texts are unescaped only for what the writer escapes (quote and backslash), so older
// texts read as before.
void unescapeQuotes(char* text)
{
    // Works in place, as the write position can never overtake the read position. Other escapes
    // keep their backslash: a backslash followed by n stays two characters.
    char* write = text;
    for (const char* read = text; *read != '\0'; ++read)
    {
        if (read[0] == '\\' && (read[1] == '\\' || read[1] == '\''))
            ++read;
        *write++ = *read;
    }
    *write = '\0';
}

void removeBlanks(char* text)
{
    char* write = text;
    for (const char* read = text; *read != '\0'; ++read)
        if (*read != ' ')
            *write++ = *read;
    *write = '\0';
}

// Splits "module:name" at the last ":" among the first 8 characters; false without one.
bool splitModuleAndName(const char* value, char (&module)[32], char (&name)[kLineBuffer])
{
    // For "OSC1:Tune" the colon is at 4, giving "OSC1" and "Tune". The colon is at index 7 at
    // most, so the module part always fits its 32 characters; a name too long for its buffer is
    // cut.
    int colon = -1;
    for (int i = 0; i < 8 && value[i] != '\0'; ++i)
        if (value[i] == ':')
            colon = i;
    if (colon < 0)
        return false;
    std::memcpy(module, value, static_cast<std::size_t>(colon));
    module[colon] = '\0';
    QZ_STD::snprintf(name, sizeof name, "%s", value + colon + 1);
    return true;
}

// A modulation-source map: the index in this program's list of each source a text names.
struct SourceMap
{
    // Entry n holds this program's index for the n-th source the text lists. The map owns the
    // array; filled counts the entries met so far and may stay below count, the rest being 0.
    int* entries = nullptr;
    int count = 0;
    int filled = 0;

    ~SourceMap() { clear(); }
    void clear()
    {
        if (entries)
            QZ_FREE(entries);
        entries = nullptr;
        count = filled = 0;
    }
    void make(int n)
    {
        // Frees the earlier array first, so a text that announces its list twice starts again with
        // an empty map.
        clear();
        entries = static_cast<int*>(QZ_ALLOC(sizeof(int) * static_cast<std::size_t>(n)));
        std::memset(entries, 0, sizeof(int) * static_cast<std::size_t>(n));
        count = n;
    }
    // A number outside the map, or any number when the text gave no list, becomes source 0.
    int lookup(int number) const { return (entries && number >= 0 && number < count) ? entries[number] : 0; }
};

// Each pair works in both directions, since either spelling may be the one in this program's list.
const char* const kFirstListSwaps[][2] = {
    {"ArpModulator", "ArpMod"}, {"Pressure", "ATouch"}, {"KeyFollow", "KeyFol"}, {"Voice", "StackVoice"},
    {"ADSR1", "Env1"},          {"ADSR2", "Env2"},      {"ADSR3", "Env3"},       {"ADSR4", "Env4"},
};
const char* const kEnvelopeSwaps[][2] = {{"ADSR1", "Env1"}, {"ADSR2", "Env2"}, {"ADSR3", "Env3"}, {"ADSR4", "Env4"}};

template <std::size_t N>
void swapName(char* name, const char* const (&pairs)[N][2])
{
    for (const auto& pair : pairs)
    {
        if (std::strcmp(name, pair[0]) == 0)
        {
            std::strcpy(name, pair[1]);
            // Leaving at the first match keeps a name from being swapped back by a later
            // comparison.
            return;
        }
        if (std::strcmp(name, pair[1]) == 0)
        {
            std::strcpy(name, pair[0]);
            return;
        }
    }
}

// A list entry's name as a terminated text.
void sourceName(const QZ_ModSourceInfo& source, char (&out)[sizeof source.name + 1])
{
    // The name field may be filled to its last character without a NUL, hence the output with one
    // character more.
    std::memcpy(out, source.name, sizeof source.name);
    out[sizeof source.name] = '\0';
}

int findSource(const QZ_ModSourceInfo* list, int count, const char* name, bool alsoWithoutBlanks)
{
    for (int i = 0; list && i < count; ++i)
    {
        char candidate[sizeof list[i].name + 1];
        sourceName(list[i], candidate);
        if (std::strcmp(candidate, name) == 0)
            return i;
        // Here only the list's name loses its blanks, so the caller must already have removed them
        // from the name it passes.
        if (alsoWithoutBlanks)
        {
            removeBlanks(candidate);
            if (std::strcmp(candidate, name) == 0)
                return i;
        }
    }
    return -1;
}
} // namespace

// The working data of one setStateInfo call.
class QZ_PresetTextLoader
{
public:
    QZ_PresetTextLoader(QZ_ParaMan& paraMan, int mode) : pm(paraMan), mode(mode) {}
    // Runs after load has returned and its Restore has checked the guard bytes, so ownBuffer is
    // still valid during that check. The script is left here only if finishText did not already
    // release it.
    ~QZ_PresetTextLoader();

    // The number of values the text's parameter lines set.
    int load(const char* data, int size);

private:
    // Key and value share one buffer, split by a NUL in place of the first "=". "Tune=5" gives
    // equals 4, the key "Tune" and the value "5" at index 5. value() has a meaning only when
    // equals is not negative.
    struct Line
    {
        char buffer[kLineBuffer];
        int length = 0;
        int equals = -1;
        const char* key() const { return buffer; }
        char* value() { return buffer + equals + 1; }
    };

    // A nonzero selMod means that only that module is being imported from the text; this decides
    // on meta texts, adapters, defaults and which sections are accepted.
    bool wholePatch() const { return pm.selMod == 0; }
    float sampleRate() const
    {
        const QZ_ProcessState* state = pm.manager->getProcessState();
        return state ? state->sampleRate : 44100.0f;
    }
    // Mode 2 goes through setParam, the other modes through setParameterValue. The reset to
    // defaults in finishText uses this path too, so both kinds of change are made alike.
    void setValue(int index, float value)
    {
        if (mode == 2)
            pm.setParam(index, value, sampleRate(), true);
        else
            pm.setParameterValue(index, value, sampleRate(), true);
    }
    void markAllNotYetSet(bool on)
    {
        // The marks belong to the manager and outlive this loader, so the array is made again only
        // when the number of parameters has changed.
        if (pm.notYetSetCount != pm.numParams)
        {
            pm.notYetSet.reset(pm.numParams > 0 ? new bool[static_cast<std::size_t>(pm.numParams)] : nullptr);
            pm.notYetSetCount = pm.numParams;
        }
        std::fill_n(pm.notYetSet.get(), pm.notYetSetCount, on);
    }
    // Whether the parameter is still marked "not yet set"; clears the mark.
    bool takeNotYetSet(int index)
    {
        if (index < 0 || index >= pm.notYetSetCount || !pm.notYetSet[index])
            return false;
        pm.notYetSet[index] = false;
        return true;
    }

    void copyState(const char* data, int size);
    int parseMetaBlock(int* offsets, int* lengths);
    void readMeta();
    void preScanForeignHeader();
    void findDataSection();
    bool readLine(Line& line);
    void runScriptBlock(int* position);
    bool handleDirective(Line& line);
    bool enterModuleSection(char* name);
    void handleParameterLine(Line& line);
    void applyParameter(int index, char* value);
    int valueOfName(int index, const char* quoted) const;
    void switchTest(Line& line);
    void mapFirstListEntry(const char* value);
    void mapSecondListEntry(const char* value);
    void lookForAdapter(const char* product);
    void finishText();

    QZ_ParaMan& pm;
    const int mode;
    int level = 0;
    bool wasBulkLoad = false;
    // The read position and the current module live in the manager, where a load started by a
    // script block overwrites them. Each load therefore saves both and puts them back for the
    // outer one.
    int savedReadPosition = 0;
    int savedCurrentModule = -1;

    char* copy = nullptr;
    int size = 0;
    const char* text = nullptr; // the copy after the meta comment

    bool metaFound[QZ_ParaMan::kNumTextBuffers] = {};
    PresetAdapter* adapter = nullptr;
    bool adapterAcceptsSection = false;
    int defaults = kUndecided;
    SourceMap firstMap;
    SourceMap secondMap;
    int version = 0;
    // Sent with the closing state-load message; a text without a usable "Revision" parameter
    // counts as being of the current revision.
    int revision = QZ_CoreRecords::kRevision;
    int lineCounter = 1;
    std::unique_ptr<QZ_PScript> script;
    int currentModule = -1;
    // Where handleParameterLine starts its next search. It is only a hint and may point into
    // another module, which the search checks.
    int lastFound = 0;
    int valuesSet = 0;

    char* records = nullptr;
    int recordBytes = 0;
    int declaredDataSize = 0;
    char* dataBuffer = nullptr;
    // A load nested deeper than the levels (or below them) decodes into a buffer of its own, so
    // it cannot replace a buffer an outer load still reads.
    bool clampedLevel = false;
    char* ownBuffer = nullptr;
};

QZ_PresetTextLoader::~QZ_PresetTextLoader()
{
    if (script)
        script->dumpVariables();
    if (copy)
        QZ_FREE(copy);
    if (ownBuffer)
        QZ_FREE(ownBuffer);
}

void QZ_PresetTextLoader::copyState(const char* data, int inSize)
{
    size = (data && inSize > 0) ? inSize : 0;
    // A text editor may save a preset with a UTF-8 byte-order mark: it is no part of the header.
    constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
    constexpr int kMarkBytes = sizeof kByteOrderMark - 1;
    if (size >= kMarkBytes && std::memcmp(data, kByteOrderMark, kMarkBytes) == 0)
    {
        data += kMarkBytes;
        size -= kMarkBytes;
    }
    // One byte more for the NUL that all the text scans below rely on to stop. It is set even for
    // empty or null input, which then reads as an empty text.
    copy = static_cast<char*>(QZ_ALLOC(static_cast<std::size_t>(size) + 1));
    if (size > 0)
        std::memcpy(copy, data, static_cast<std::size_t>(size));
    copy[size] = '\0';
    text = copy;
}

// The meta comment is read entry by entry ("Key:", blanks, a quoted value), so a value that
// holds another key's name cannot be taken for that key.
int QZ_PresetTextLoader::parseMetaBlock(int* offsets, int* lengths)
{
    // Fills the offset (from the start of the copy) and the raw, still escaped length for each
    // known key, and returns the position behind the last complete entry, or 0 without a meta
    // comment. Unknown keys are passed over, but anything that is not key, colon and quoted value
    // ends the reading.
    const char* meta = std::strstr(copy, "@meta");
    if (!meta)
        return 0;
    const char* p = meta + 5;
    for (;;)
    {
        while (*p != '\0' && static_cast<unsigned char>(*p) < '!')
            ++p;
        const char* key = p;
        while (*p != '\0' && *p != ':' && *p != '\'' && static_cast<unsigned char>(*p) >= '!' && p - key < 16)
            ++p;
        if (*p != ':')
        {
            p = key;
            break;
        }
        const int keyLength = static_cast<int>(p - key) + 1;
        ++p;
        while (*p != '\0' && static_cast<unsigned char>(*p) < '!')
            ++p;
        if (*p != '\'')
        {
            p = key;
            break;
        }
        const char* start = ++p;
        // Counts the run of backslashes just before the current character. A quote after an even
        // run ends the value; after an odd run it is escaped and belongs to the value.
        int backslashes = 0;
        while (*p != '\0' && !(*p == '\'' && backslashes % 2 == 0))
        {
            backslashes = *p == '\\' ? backslashes + 1 : 0;
            ++p;
        }
        // A value without a closing quote is not taken: the position goes back to its key, so
        // readMeta looks for the end of the comment from there.
        if (*p == '\0')
        {
            p = key;
            break;
        }
        // A length of 0 marks a key as not yet found, so the first non-empty value wins and a
        // later duplicate is ignored.
        for (int m = 0; m < QZ_ParaMan::kNumTextBuffers; ++m)
            if (lengths[m] == 0 && static_cast<int>(std::strlen(kMetaKeys[m])) == keyLength &&
                std::strncmp(key, kMetaKeys[m], static_cast<std::size_t>(keyLength)) == 0)
            {
                offsets[m] = static_cast<int>(start - copy);
                lengths[m] = static_cast<int>(p - start);
            }
        ++p;
    }
    return static_cast<int>(p - copy);
}

void QZ_PresetTextLoader::readMeta()
{
    int offsets[QZ_ParaMan::kNumTextBuffers] = {};
    int lengths[QZ_ParaMan::kNumTextBuffers] = {};
    const int blockEnd = parseMetaBlock(offsets, lengths);
    bool any = false;
    for (int m = 0; m < QZ_ParaMan::kNumTextBuffers; ++m)
    {
        metaFound[m] = lengths[m] > 0;
        any = any || metaFound[m];
    }
    if (wholePatch())
    {
        // Each size includes the terminating NUL, also for a key that is missing. Missing texts
        // are left as they are here; finishText clears them if unnamed values are to be reset.
        int sizes[QZ_ParaMan::kNumTextBuffers];
        for (int m = 0; m < QZ_ParaMan::kNumTextBuffers; ++m)
            sizes[m] = lengths[m] + 1;
        pm.reserveTextBuffers(sizes);
        for (int m = 0; m < QZ_ParaMan::kNumTextBuffers; ++m)
        {
            if (!metaFound[m])
                continue;
            char* buffer = pm.textBuffers[m];
            // Clearing the whole buffer first removes the tail of a longer earlier text and
            // terminates the new one.
            std::memset(buffer, 0, static_cast<std::size_t>(pm.textBufferSizes[m]));
            std::memcpy(buffer, copy + offsets[m], static_cast<std::size_t>(lengths[m]));
            if (m == kAuthor)
                unescapeQuotes(buffer);
            else
                QZ_STD::unescape(buffer);
        }
    }
    if (any)
    {
        const int from = std::max(lengths[kAuthor] + lengths[kDescription] + lengths[kUsage], blockEnd);
        const char* end = from <= size ? std::strstr(copy + from, "*/") : nullptr;
        text = end ? end + 2 : copy + size;
    }
}

void QZ_PresetTextLoader::lookForAdapter(const char* product)
{
    QZ_STD::trace("seeking for a PresetAdapter for '%s'", product);
    PresetAdapter* found = pm.manager->findPresetAdapter(product);
    // Without a match an adapter chosen earlier stays in use. For another product's whole patch
    // this can run in the header scan and again at the "#QZ" line.
    if (!found)
        return;
    QZ_STD::trace("FOUND IT");
    adapter = found;
    adapter->begin();
}

void QZ_PresetTextLoader::preScanForeignHeader()
{
    // Looks ahead in the raw copy for the first header line, before any line is parsed. An adapter
    // without defaults must switch the resetting off before the first module section, which would
    // otherwise mark every parameter for a reset.
    const int scan = std::max(size - 16, 0);
    for (int i = 0; i + 4 <= scan; ++i)
    {
        if (std::memcmp(copy + i, "#QZ=", 4) != 0)
            continue;
        char product[32];
        int n = 0;
        for (const char* c = copy + i + 4; n < 31; ++c, ++n)
        {
            const auto u = static_cast<unsigned char>(*c);
            // The copy's terminating NUL stops this as well, so a header at the very end is not
            // read past.
            if (u < 32 || u > 127)
                break;
            product[n] = *c;
        }
        product[n] = '\0';
        if (std::strcmp(product, pm.manager->getProcessDescription()->productName) != 0)
        {
            lookForAdapter(product);
            if (adapter && !adapter->hasDefaults())
            {
                QZ_STD::trace("no defaults");
                defaults = kKeepUnnamed;
            }
        }
        return;
    }
}

void QZ_PresetTextLoader::findDataSection()
{
    // Only the part up to the first NUL counts as text. Whatever follows it in the state can still
    // serve as raw records below.
    const int textLength = static_cast<int>(std::strlen(copy));
    if (textLength > 50)
    {
        const char* marker = nullptr;
        // The marker counts only with at least 50 characters of text from its end on.
        for (int i = 0; i + 4 <= textLength - 50; ++i)
            if (std::memcmp(copy + i, "$$$$", 4) == 0)
            {
                marker = copy + i;
                break;
            }
        if (marker)
        {
            int declared = 0;
            QZ_STD::SScanf(marker + 4, "%d", &declared);
            if (declared > kMaxDataSection)
                QZ_STD::trace("Horribly big number for binary chunk: %d/n", declared);
            else if (declared <= 0)
                QZ_STD::trace("couldn't determine max size of compressed binary chunk.../n");
            else
            {
                // The manager's buffer is shared by all loads of one level, so a load whose level
                // was clamped must not ask for it.
                if (clampedLevel)
                    dataBuffer = ownBuffer = static_cast<char*>(QZ_ALLOC(static_cast<std::size_t>(declared) + 16));
                else
                    dataBuffer = pm.reservePresetBuffer(level, declared + 16);
                declaredDataSize = declared;
                // With 100 declared bytes the buffer has 116 and the guard fills 102 to 115. The
                // Restore in load compares it at the end and traces a message if the decoder has
                // written over it.
                std::memcpy(dataBuffer + declared + 2, kGuard, kGuardBytes);
                int produced = 0;
                // When decoding fails, control falls through to the raw records; the guard is
                // still checked later, because declaredDataSize is already set.
                if (decodeBinaryText(reinterpret_cast<unsigned char*>(dataBuffer), marker + 4, declared, &produced))
                {
                    records = dataBuffer;
                    recordBytes = produced;
                    return;
                }
            }
        }
    }
    // Records written straight behind the text, as binary states carry them.
    const int start = std::min((textLength + 1 + 3) & ~3, size);
    records = copy + start;
    recordBytes = size - start;
}

void QZ_PresetTextLoader::runScriptBlock(int* position)
{
    QZ_STD::trace("start Compile in line %d\n", lineCounter);
    // One script machine serves all blocks of a text and is made only when the first block is met.
    if (!script)
    {
        script = std::make_unique<QZ_PScript>();
        script->reset(pm.keyWords);
    }
    // The position stands on the "?" here. It is the manager's own read position, so a load the
    // script starts has to restore it before control comes back to the addition below.
    const int consumed = script->runLine(text + *position + 1, lineCounter, 0);
    *position += 1 + std::max(consumed, 0) + 1;
    lineCounter = script->line;
}

// Reads the next line from the read position: blanks only between quotes, comments dropped,
// "<?" blocks run, "$$" followed by two other characters ends the text. False at the end.
bool QZ_PresetTextLoader::readLine(Line& line)
{
    // A reference to the manager's member: the directives that end the reading do so by setting it
    // to the text size, which makes the next call return false.
    int& position = pm.presetReadPosition;
    const int textSize = static_cast<int>(copy + size - text);
    if (position < 0 || position >= textSize || text[position] == '\0')
        return false;
    line.length = 0;
    line.equals = -1;
    bool quoted = false;
    bool textEnds = false;
    while (!textEnds)
    {
        if (line.length >= kLineLimit)
        {
            // The character after a full line is taken as its end.
            if (text[position] != '\0')
                ++position;
            ++lineCounter;
            break;
        }
        const char c = text[position];
        if (c == '\0')
            break;
        ++position;
        if (c == '\n')
        {
            ++lineCounter;
            break;
        }
        // In text with "\r\n" line ends the "\n" then forms an empty line of its own, which load
        // skips for want of a "=". Lines are counted at "\n" only.
        if (c == '\r')
            break;
        switch (c)
        {
        case ' ':
        case '\t':
            if (quoted)
                line.buffer[line.length++] = c;
            break;
        case '\'':
            quoted = !quoted;
            line.buffer[line.length++] = c;
            break;
        case '\\':
            // Between quotes an escaped quote or backslash is part of the value.
            line.buffer[line.length++] = c;
            // Taking both characters at once keeps an escaped quote from switching the quoted
            // state. The backslash stays in the buffer, for valueOfName to remove.
            if (quoted && (text[position] == '\'' || text[position] == '\\') && line.length < kLineLimit)
                line.buffer[line.length++] = text[position++];
            break;
        case '/':
            if (text[position] == '/')
            {
                // Stops before the line end, so the main loop still sees it, counts the line and
                // ends it.
                while (text[position] != '\0' && text[position] != '\n' && text[position] != '\r')
                    ++position;
            }
            else if (text[position] == '*')
            {
                // The comment is dropped but the line goes on behind it, even when the comment
                // spans several lines; these are counted so that traces and scripts get the right
                // number.
                ++position;
                for (;;)
                {
                    if (text[position] == '\0')
                        break;
                    if (text[position] == '*' && text[position + 1] == '/')
                    {
                        position += 2;
                        break;
                    }
                    if (text[position] == '\n')
                        ++lineCounter;
                    ++position;
                }
            }
            else
                line.buffer[line.length++] = c;
            break;
        case '<':
            if (text[position] == '?')
                runScriptBlock(&position);
            // A script block may have reported more characters than the text has left.
            if (position > textSize)
                position = textSize;
            break;
        case '$':
            // For the data marker "$$$$123" the first two signs fail the test, because another "$"
            // comes two places on. The third sees "$" and then "12", and ends the text there. No
            // "$" is ever stored in the line.
            if (text[position] == '$' && text[position + 1] != '$' && (text[position + 1] == '\0' || text[position + 2] != '$'))
                textEnds = true;
            break;
        case '=':
            // Only the first "=" separates key from value; later ones are part of the value.
            if (line.equals < 0)
            {
                line.equals = line.length;
                line.buffer[line.length++] = '\0';
            }
            else
                line.buffer[line.length++] = c;
            break;
        default:
            line.buffer[line.length++] = c;
            break;
        }
    }
    line.buffer[line.length] = '\0';
    // The line gathered so far is still returned and handled; the next call finds the end.
    if (textEnds)
        position = textSize;
    return true;
}

void QZ_PresetTextLoader::mapFirstListEntry(const char* value)
{
    // More entries than the count line announced are ignored, as are entries with no count line
    // before them.
    if (firstMap.filled >= firstMap.count)
        return;
    // The entry is used up even if its name is not found and stays 0; otherwise all later sources
    // of the text would move down by one number.
    int& entry = firstMap.entries[firstMap.filled++];
    entry = 0;
    const QZ_ModSourceInfo* list = pm.modSources;
    const int count = list ? pm.numModSources : 0;
    int found = findSource(list, count, value, false);
    char name[kLineBuffer];
    QZ_STD::snprintf(name, sizeof name, "%s", value);
    if (found < 0)
    {
        // The second attempt removes blanks and exchanges known spellings: "ADSR 1" becomes
        // "ADSR1" and then "Env1", which also matches a list entry "Env 1".
        removeBlanks(name);
        swapName(name, kFirstListSwaps);
        found = findSource(list, count, name, true);
    }
    if (found < 0 && std::strcmp(name, "KeyFollow2") == 0)
        found = findSource(list, count, "KeyFollow", false);
    if (found < 0)
    {
        QZ_STD::trace("Can't find '%s'", value);
        return;
    }
    entry = found;
}

void QZ_PresetTextLoader::mapSecondListEntry(const char* value)
{
    if (secondMap.filled >= secondMap.count)
        return;
    int& entry = secondMap.entries[secondMap.filled++];
    entry = 0;
    const QZ_ModSourceInfo* list = pm.secondModSources;
    const int count = list ? pm.numSecondSources : 0;
    char name[kLineBuffer];
    QZ_STD::snprintf(name, sizeof name, "%s", value);
    // Three attempts in turn: the name as written, without blanks, then with the envelope spelling
    // exchanged. Unlike the first list, the list's own names keep their blanks in each comparison,
    // and a failure is not traced.
    int found = findSource(list, count, name, false);
    if (found < 0)
    {
        removeBlanks(name);
        found = findSource(list, count, name, false);
    }
    if (found < 0)
    {
        swapName(name, kEnvelopeSwaps);
        found = findSource(list, count, name, false);
    }
    if (found >= 0)
        entry = found;
}

// Directives: true when the key was one (a "#" key that is none is a parameter line).
bool QZ_PresetTextLoader::handleDirective(Line& line)
{
    const char* key = line.key();
    char* value = line.value();
    const char* product = pm.manager->getProcessDescription()->productName;
    if (std::strcmp(key, "#QZ") == 0)
    {
        QZ_STD::trace("Preset from '%s'", value);
        if (wholePatch() && std::strcmp(value, product) != 0)
            lookForAdapter(value);
    }
    else if (std::strcmp(key, "#nm") == 0 || std::strcmp(key, "#nv") == 0)
    {
        const bool first = key[2] == 'm';
        int count = 0;
        QZ_STD::SScanf(value, "%d", &count);
        // A count of 0, or one that cannot be read, leaves any earlier map in place.
        if (count == 0)
            return true;
        if (count < 0 || count > kMaxSourceMapEntries)
        {
            QZ_STD::trace("ALERT! modulation source count %d out of range, ignored", count);
            return true;
        }
        (first ? firstMap : secondMap).make(count);
        // One product recognises a sibling's text by its list of exactly 13 sources, if no adapter
        // has been chosen by then.
        if (first && count == 13 && !adapter && std::strcmp(product, "LumivaneVA") == 0)
        {
            QZ_STD::trace("importing Merrigan preset into LumivaneVA\n");
            if (PresetAdapter* found = pm.manager->findPresetAdapter("Merrigan"))
            {
                QZ_STD::trace("FOUND IT");
                adapter = found;
                adapter->begin();
                if (!adapter->hasDefaults())
                {
                    QZ_STD::trace("no defaults");
                    defaults = kKeepUnnamed;
                }
            }
        }
    }
    else if (std::strcmp(key, "#ms") == 0)
        mapFirstListEntry(value);
    else if (std::strcmp(key, "#mv") == 0)
        mapSecondListEntry(value);
    else if (std::strcmp(key, "#defaults") == 0)
    {
        if (std::strcmp(value, "no") == 0)
        {
            // Withdraws the marks of an earlier "yes" or of the first module section.
            if (defaults == kResetUnnamed)
                markAllNotYetSet(false);
            defaults = kKeepUnnamed;
        }
        else if (std::strcmp(value, "yes") == 0)
        {
            // A repeated "yes" must not mark again, or the parameters set since the first one
            // would lose their values to the defaults in finishText.
            if (defaults != kResetUnnamed)
                markAllNotYetSet(true);
            defaults = kResetUnnamed;
        }
    }
    else if (std::strcmp(key, "#Vers") == 0)
    {
        int read = 0;
        // Read as hexadecimal: "1A" gives 26. A nonzero version becomes the manager's revision in
        // finishText, before the defaults are set.
        QZ_STD::SScanf(value, "%X", &read);
        if (read != 0)
            version = read;
        if (adapter)
            adapter->setVersion(read);
    }
    else if (std::strcmp(key, "#patchname") == 0)
    {
        if (std::strcmp(value, "no") == 0)
            pm.patchNamed = 0;
        else if (std::strcmp(value, "yes") == 0)
            pm.patchNamed = 1;
    }
    else if (std::strcmp(key, "#lock") == 0)
    {
        // Locks are taken from the text in mode 1 only; elsewhere the line is consumed without
        // effect.
        if (mode != 1)
            return true;
        char module[32];
        char name[kLineBuffer];
        QZ_ParameterInfo* info = splitModuleAndName(value, module, name) ? pm.manager->findParameter(module, name) : nullptr;
        if (!info)
        {
            // The split is repeated only to know whether the two arrays were filled, since they
            // are printed next.
            if (!splitModuleAndName(value, module, name))
                module[0] = name[0] = '\0';
            QZ_STD::trace("#lock, no Param found : '%s:%s'\n", module, name);
            // A lock that names no parameter ends the reading of the whole text, though finishText
            // still runs.
            pm.presetReadPosition = static_cast<int>(copy + size - text);
            return true;
        }
        info->flags |= kPF_locked;
    }
    else if (std::strcmp(key, "#cm") == 0)
    {
        if (!enterModuleSection(value))
            pm.presetReadPosition = static_cast<int>(copy + size - text);
    }
    else
        return false;
    return true;
}

// False: the section lies outside the module being imported, and reading stops.
bool QZ_PresetTextLoader::enterModuleSection(char* name)
{
    // Cleared first, so that the lines of an unknown section find no module and cannot land in the
    // one before it.
    currentModule = -1;
    pm.currentModule = -1;
    adapterAcceptsSection = false;
    if (!wholePatch())
    {
        QZ_AudioObject* selected = pm.manager->getModule(pm.selMod);
        // When a single module is imported, a section of its type goes to the selected module,
        // even if the text names another instance of that type.
        if (selected && selected->hasType(name))
            currentModule = pm.selMod;
        else if (const QZ_ModuleRecord* record = pm.manager->getModuleInfo(name))
        {
            // Otherwise the section must belong to the selected module or to one inside it.
            // Climbing the parents from the named module finds this out, and the values then go to
            // the named one.
            for (QZ_Tree* node = pm.manager->getModule(record->index); node && currentModule < 0; node = node->getParent())
            {
                auto* object = dynamic_cast<QZ_AudioObject*>(node);
                if (object && object->getModuleIndex() == pm.selMod)
                    currentModule = record->index;
            }
        }
        pm.currentModule = currentModule;
        return currentModule >= 0;
    }
    // The first section of a whole patch that has said nothing about defaults: from here on, each
    // parameter line clears a mark, and those still marked at the end are reset.
    if (defaults == kUndecided)
    {
        markAllNotYetSet(true);
        defaults = kResetUnnamed;
    }
    // Both replacements are shorter than the names they overwrite, so they fit in the line buffer.
    if (std::strcmp(name, "COsc1") == 0)
        std::strcpy(name, "OSC1");
    else if (std::strcmp(name, "COsc2") == 0)
        std::strcpy(name, "OSC2");
    if (adapter)
        adapterAcceptsSection = adapter->acceptsModule(name);
    if (const QZ_ModuleRecord* record = pm.manager->getModuleInfo(name))
        currentModule = record->index;
    pm.currentModule = currentModule;
    // An unknown module does not stop a whole patch; its lines are passed over until the next
    // section.
    return true;
}

void QZ_PresetTextLoader::switchTest(Line& line)
{
    // These switches are reached only from lines that matched no parameter, and they work only
    // when the manager's load option is set.
    if (pm.loadOption == 0 || line.key()[0] != '!')
        return;
    const char* key = line.key();
    const char* value = line.value();
    const bool yes = std::strcmp(value, "YES") == 0;
    if (std::strcmp(key, "!EDITOR") == 0 && yes)
        pm.manager->setSetting(0, 1);
    else if (std::strcmp(key, "!DEBUG_SOME_MIDI_NOTE_CASES") == 0 && yes)
        pm.manager->setSetting(5, 1);
    else if (std::strcmp(key, "!PRINT_PUBLIC_PARAMS") == 0 && yes)
        pm.manager->setSetting(2, 1);
    else if (std::strcmp(key, "!PRINT_BINARY_STATE") == 0 && yes)
        pm.manager->setSetting(3, 1);
    else if (std::strcmp(key, "!SMOOTH_MIDI_CTRLS") == 0)
    {
        static constexpr const char* kModes[3] = {"OFF", "LIGHT", "SMOOTH"};
        // The position in the table is the setting's value: "LIGHT" sets 1.
        for (int m = 0; m < 3; ++m)
            if (std::strcmp(value, kModes[m]) == 0)
                pm.manager->setSetting(4, m);
    }
}

void QZ_PresetTextLoader::handleParameterLine(Line& line)
{
    QZ_AudioObject* module = currentModule >= 0 ? pm.manager->getModule(currentModule) : nullptr;
    if (!module)
    {
        switchTest(line);
        return;
    }
    const char* key = line.key();
    // The adapter gets the whole line buffer and returns the key to look for; a null key matches
    // no parameter. The value is read afterwards from the same buffer, at the place of the
    // original "=".
    if (adapterAcceptsSection)
        key = adapter->translateLine(line.buffer);
    const int first = module->getParameterOffset();
    const int count = std::min(module->getNumParameters(), pm.numParams - first);
    int found = -1;
    if (key && first >= 0 && count > 0)
    {
        // Starts behind the last match and wraps round, so a text in table order is matched at
        // once. With parameters 10 to 14 and a last match of 11 the order is 12, 13, 14, 10, 11.
        int i = (lastFound > first && lastFound < first + count - 1) ? lastFound + 1 : first;
        for (int step = 0; step < count; ++step)
        {
            // The comparison is bounded by the size of the name field, and the length test refuses
            // a longer key that merely agrees with a field filled to the end.
            if (std::strncmp(pm.params_Info[i].shortName, key, sizeof pm.params_Info[i].shortName) == 0 &&
                std::strlen(key) < sizeof pm.params_Info[i].shortName)
            {
                found = i;
                break;
            }
            i = (i == first + count - 1) ? first : i + 1;
        }
    }
    if (found < 0)
    {
        switchTest(line);
        return;
    }
    lastFound = found;
    applyParameter(found, line.value());
}

// The value of a quoted value name, `quoted` being the text after the opening quote: the
// name runs to the first quote not escaped. Earlier builds wrote names unescaped, so a name
// not found is also sought up to the last quote. A name not in the list gives 0.
int QZ_PresetTextLoader::valueOfName(int index, const char* quoted) const
{
    const char (*names)[32] = nullptr;
    const int count = pm.getValueStrings(index, &names);
    auto find = [&](const char* name) {
        for (int k = 0; names && k < count; ++k)
            if (std::strncmp(names[k], name, 32) == 0 && std::strlen(name) < 32)
                return k;
        return -1;
    };
    char name[kLineBuffer];
    std::size_t n = 0;
    const char* c = quoted;
    while (*c != '\0' && *c != '\'' && n + 1 < sizeof name)
    {
        if (*c == '\\' && (c[1] == '\'' || c[1] == '\\'))
            ++c;
        name[n++] = *c++;
    }
    name[n] = '\0';
    int k = find(name);
    const char* last = std::strrchr(quoted, '\'');
    // For the older form 'Bob's' the first attempt reads "Bob"; if that is no name in the list,
    // the text up to the last quote gives "Bob's".
    if (k < 0 && last)
    {
        n = std::min(static_cast<std::size_t>(last - quoted), sizeof name - 1);
        std::memcpy(name, quoted, n);
        name[n] = '\0';
        k = find(name);
    }
    // Names are numbered from the parameter's minimum: with a minimum of 1 the third name (k = 2)
    // gives 3.
    return k < 0 ? 0 : static_cast<int>(pm.params_Info[index].minValue) + k;
}

void QZ_PresetTextLoader::applyParameter(int index, char* value)
{
    QZ_ParameterInfo& info = pm.params_Info[index];
    // The mark is taken before any test can return, so a parameter the text names is not reset to
    // its default even when its value is refused or unreadable.
    takeNotYetSet(index);
    // Only mode 1 may write locked parameters and instance settings.
    if (mode != 1 && info.hasFlag(kPF_locked | kInstanceSetting))
        return;
    // Mode 2 sets hidden parameters too, the other modes do not.
    const std::uint32_t skipped = mode == 2 ? kPF_notSaved : (kPF_hidden | kPF_notSaved);
    if (info.baseType() == k_meter || info.hasFlag(skipped))
        return;
    const float current = pm.getParameterValue(index, false);
    switch (info.baseType())
    {
    case k_integer:
    {
        ++valuesSet;
        int number = 0;
        // A quoted name gives the value directly and bypasses the source maps, which translate
        // only plain numbers.
        if (value[0] == '\'')
            number = valueOfName(index, value + 1);
        else
        {
            QZ_STD::SScanf(value, "%d", &number);
            // The second-list flag is tested first, as a selector of that list can carry the
            // general source flag as well.
            if (info.hasFlag(kPF_secondList))
                number = secondMap.lookup(number);
            else if (info.hasFlag(kPF_modSource))
                number = firstMap.lookup(number);
        }
        // An unchanged value is neither set nor reported to the host, but it has already been
        // counted in valuesSet.
        if (static_cast<float>(number) != current)
        {
            setValue(index, static_cast<float>(number));
            pm.manager->notifyHost(kHostParameterChanged, index);
        }
        // Only the manager's own "Revision" parameter counts here. Its number goes out with the
        // closing message, so the modules learn how old the text is.
        if (number > 100 && info.moduleIndex == pm.moduleIndex && std::strcmp(info.name, "Revision") == 0)
        {
            revision = number;
            pm.revision = number;
        }
        break;
    }
    case k_float:
    case k_meta:
    {
        ++valuesSet;
        float number = 0.0f;
        QZ_STD::SScanf(value, "%f", &number);
        if (number != current)
        {
            setValue(index, number);
            pm.manager->notifyHost(kHostParameterChanged, index);
        }
        break;
    }
    case k_complex:
    {
        // The text holds only the number of a record in the data section, so findDataSection must
        // have run before the first line is read.
        int record = -1;
        QZ_STD::SScanf(value, "%d", &record);
        if (record == -1)
            QZ_STD::trace("CHUNK INDEX UNDEFINED - '%s'", value);
        int length = 0;
        const char* data = QZ_ParaMan::findBinaryChunk(records, recordBytes, record, &length, info.hasFlag(kByteData));
        if (!data)
        {
            QZ_STD::trace("CHUNK IS NULL\n");
            break;
        }
        // An empty record has nothing to give (a length of 0 would mean the whole parameter).
        if (length > 0)
        {
            pm.setParameterValueComplex(index, data, length);
            ++valuesSet;
        }
        break;
    }
    case k_reference:
    {
        char module[32];
        char name[kLineBuffer];
        // References are written as "module:name" because parameter numbers can differ between
        // programs. The colon is needed for "none:" too, which stores -1; an unknown target leaves
        // the current value alone.
        if (!splitModuleAndName(value, module, name))
            break;
        if (std::strcmp(module, "none") == 0)
        {
            ++valuesSet;
            setValue(index, -1.0f);
            pm.manager->notifyHost(kHostParameterChanged, index);
            break;
        }
        const QZ_ParameterInfo* target = pm.manager->findParameter(module, name);
        if (!target)
            break;
        ++valuesSet;
        if (static_cast<float>(target->ParamID) != current)
        {
            setValue(index, static_cast<float>(target->ParamID));
            pm.manager->notifyHost(kHostParameterChanged, index);
        }
        break;
    }
    default:
        break;
    }
}

void QZ_PresetTextLoader::finishText()
{
    if (defaults == kResetUnnamed)
    {
        for (int m = 0; m < QZ_ParaMan::kNumTextBuffers; ++m)
            if (!metaFound[m] && pm.textBuffers[m])
                std::memset(pm.textBuffers[m], 0, static_cast<std::size_t>(pm.textBufferSizes[m]));
        QZ_InstanceRec* record = pm.manager->getInstanceRecord();
        AudioPrefEnum* tagging = (record && record->preferences) ? record->preferences->findPreference("Auto Tag Features") : nullptr;
        // "onLoad" replaces the features text even when the preset brings one; "ifEmpty" writes it
        // only when the preset has none.
        const bool tag = tagging == &AutoTag_Features::onLoad || (tagging == &AutoTag_Features::ifEmpty && !metaFound[kFeatures]);
        if (tag)
            if (char* features = pm.manager->createAutoFeatureText())
            {
                const int length = static_cast<int>(std::strlen(features));
                // The other sizes stay 0, as only the features buffer has to grow.
                int sizes[QZ_ParaMan::kNumTextBuffers] = {};
                sizes[kFeatures] = length + 1;
                pm.reserveTextBuffers(sizes);
                std::memset(pm.textBuffers[kFeatures], 0, static_cast<std::size_t>(pm.textBufferSizes[kFeatures]));
                std::memcpy(pm.textBuffers[kFeatures], features, static_cast<std::size_t>(length));
                // The generated text belongs to the caller and is freed once copied.
                QZ_FREE(features);
            }
        if (version != 0)
            pm.setRevision(version, false);
        for (int i = 0; i < pm.numParams; ++i)
        {
            QZ_ParameterInfo& info = pm.params_Info[i];
            // Taken before the flags are looked at, so no mark is left over for the next load, not
            // even for a parameter that is skipped.
            if (!takeNotYetSet(i))
                continue;
            if (info.hasFlag(kPF_hidden | kPF_notSaved | kPF_locked | kInstanceSetting))
                continue;
            const int kind = info.baseType();
            if (kind == k_integer || kind == k_float || kind == k_meta || kind == k_reference)
            {
                setValue(i, info.defaultValue);
                pm.manager->notifyHost(kHostParameterChanged, i);
            }
            else if (info.type == k_complexText)
            {
                QZ_AudioObject* module = pm.manager->getModule(info.moduleIndex);
                // A text parameter has no numeric default: its storage in the module is cleared
                // over its whole size instead.
                if (void* storage = module ? module->getParameterValuePointer(info.moduleParamIndex) : nullptr)
                    std::memset(storage, 0, static_cast<std::size_t>(std::max(0, static_cast<int>(info.maxValue))));
            }
        }
    }
    if (script)
    {
        script->dumpVariables();
        // Released here, so the destructor does not dump the variables a second time.
        script.reset();
    }
    if (adapter)
    {
        // The flag is up only while the adapter finishes, after all lines and defaults have been
        // applied.
        pm.adapterFinishing = true;
        adapter->finish();
        pm.adapterFinishing = false;
    }
    int loadMode = mode;
    // The counterpart of the message with revision 0 sent before reading. It passes the address of
    // a local variable, which is valid only during the call.
    pm.sendMessage(0, kStateLoadMessage, revision, &loadMode);
    if (mode != 2)
        pm.dropSmoothingQueue();
}

int QZ_PresetTextLoader::load(const char* data, int inSize)
{
    // The outermost load has level 0, so eight levels have a shared buffer of their own. A ninth
    // is clamped to 7 and uses a private one, while the manager's counter still counts it.
    level = pm.stateInfoLevel++;
    if (level > kMaxLevel)
    {
        QZ_STD::trace("stateInfoLevel exceeds limit");
        level = kMaxLevel;
        clampedLevel = true;
    }
    else if (level < 0)
    {
        QZ_STD::trace("stateInfoLevel negative");
        level = 0;
        clampedLevel = true;
    }
    wasBulkLoad = pm.bulkLoad;
    pm.bulkLoad = true;
    savedReadPosition = pm.presetReadPosition;
    savedCurrentModule = pm.currentModule;

    // Puts the manager's state back however load is left. It runs before the loader's destructor,
    // while the data buffer still exists for the guard check.
    struct Restore
    {
        QZ_PresetTextLoader& loader;
        ~Restore()
        {
            QZ_ParaMan& pm = loader.pm;
            pm.currentModule = loader.savedCurrentModule;
            pm.presetReadPosition = loader.savedReadPosition;
            if (loader.declaredDataSize > 0 && std::memcmp(loader.dataBuffer + loader.declaredDataSize + 2, kGuard, kGuardBytes) != 0)
            {
                char seen[kGuardBytes];
                std::memcpy(seen, loader.dataBuffer + loader.declaredDataSize + 2, kGuardBytes - 1);
                seen[kGuardBytes - 1] = '\0';
                QZ_STD::trace("Deadbeef %d: '%s'", loader.declaredDataSize, seen);
            }
            --pm.stateInfoLevel;
            loader.firstMap.clear();
            loader.secondMap.clear();
            QZ_STD::trace("stateInfoLevel level back to %d", loader.level);
            // An outer load had the flag set, so after a nested one it stays set; only the
            // outermost returns it to its earlier value.
            pm.bulkLoad = loader.wasBulkLoad;
        }
    } restore{*this};

    copyState(data, inSize);
    // Mode 2 leaves MIDI assignments and running smoothing alone and reads no meta texts; the
    // other modes start clean.
    if (mode != 2)
    {
        std::memset(pm.midiAParam, 0, sizeof pm.midiAParam);
        std::memset(pm.midiPParam, 0, sizeof pm.midiPParam);
        pm.stopSmoothing();
    }
    pm.sendMessage(0, kStateLoadMessage, 0, nullptr);

    if (mode != 2)
    {
        readMeta();
        if (wholePatch())
            preScanForeignHeader();
    }
    currentModule = -1;
    pm.currentModule = -1;
    // Importing one module, or loading in mode 2, starts with unnamed parameters left as they are;
    // only an explicit "#defaults=yes" in the text can change that.
    if (!wholePatch() || mode == 2)
        defaults = kKeepUnnamed;
    pm.patchNamed = 1;
    pm.presetReadPosition = 0;
    findDataSection();

    Line line;
    while (readLine(line))
    {
        // Lines without "=" and lines with an empty value set nothing, so such a parameter counts
        // as unnamed.
        if (line.equals < 0 || line.value()[0] == '\0')
            continue;
        if (line.key()[0] == '#' && handleDirective(line))
            continue;
        handleParameterLine(line);
    }
    finishText();
    return valuesSet;
}

int QZ_ParaMan::setStateInfo(const char* data, int size, int mode)
{
    if (!params_Info)
        return 0;
    QZ_PresetTextLoader loader(*this, mode);
    return loader.load(data, size);
}

int QZ_ParaMan::extractMetaField(const char* key, const char* text, int* offset)
{
    // Set to 0 first, so every failure gives offset 0 and length 0. An empty value has length 0
    // too, but with its real offset.
    if (offset)
        *offset = 0;
    if (!key || !text)
        return 0;
    const char* meta = std::strstr(text, "@meta");
    if (!meta)
        return 0;
    const char* at = std::strstr(meta, key);
    if (!at)
        return 0;
    // The key must bring its colon, since only blanks may stand between it and the opening quote.
    const char* c = at + std::strlen(key);
    while (*c != '\0' && static_cast<unsigned char>(*c) < '!')
        ++c;
    if (*c != '\'')
        return 0;
    const char* start = c + 1;
    // A quote ends the value unless an odd run of backslashes escapes it.
    int backslashes = 0;
    // The length is that of the raw text: a, backslash, quote, b and then the closing quote gives
    // 4, with the escape still in it.
    for (const char* v = start; *v != '\0'; ++v)
    {
        if (*v == '\'' && backslashes % 2 == 0)
        {
            if (offset)
                *offset = static_cast<int>(start - text);
            return static_cast<int>(v - start);
        }
        backslashes = *v == '\\' ? backslashes + 1 : 0;
    }
    return 0;
}

void QZ_ParaMan::stopSmoothing()
{
    if (!block)
        return;
    // All smoothers are stopped, not just the queued ones, before the queue is emptied, so no
    // remaining steps can change a value the load is about to set.
    for (int k = 0; k < numSmoothed; ++k)
        block->smoothers[k].stepsLeft = 0;
    if (block->queueCount > 0)
        block->queueCount = 0;
}
