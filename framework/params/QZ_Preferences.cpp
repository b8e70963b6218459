// Preference files: loading, defaults, setting and writing preferences.
#include "QZ_Preferences.h"

#include "QZ_Directory.h"
#include "QZ_File.h"
#include "QZ_FileSaver.h"
#include "QZ_Folders.h"
#include "QZ_PlatformLasting.h"
#include "QZ_PlatformNotices.h"
#include "QZ_ProcessDescription.h"
#include "QZ_STD.h"
#include "QZ_STD_LineReader.h"
#include "QZ_STD_text.h"
#include "QZ_ScriptAttributeTable.h"
#include "QZ_ScriptLine.h"
#include "QZ_TextFileContent.h"
#include "SmartEnum.h"

#include <boost/thread/mutex.hpp>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>

namespace
{
// Reads and writes a product's preferences as lines of quoted attributes. Loading reads a file
// whole, cuts it into lines, tokenizes them and splits the value attribute into section, key and
// value for a storage object, which decides what to keep. Saving goes the other way: it walks a
// linked list of entries, builds the full text in memory and hands it to the file saver in one
// piece. loadDefaults and storePreferences hold the same mutex from start to end, so a load does
// not overlap a save in this process.
constexpr const char* kMaker = "zavo";
constexpr int kSupportFolderOption = kFolderOptionShared;
// The reader keeps at most this many characters of a line.
constexpr int kMaxLineLength = QZ_Preferences::kLineCapacity - 1;

// Lasting: a plug-in released after the library's static destructors still writes its file.
boost::mutex& fileMutex()
{
    static QZ_Platform::Lasting<boost::mutex> mutex;
    return *mutex;
}

// The file whose failed save the user was told of, until it saves again: each preference set
// on a full disk would say the same. Under the file mutex.
std::string& failureTold()
{
    static QZ_Platform::Lasting<std::string> file;
    return *file;
}

// Atomic because isLoading() reads it without taking the file mutex.
std::atomic<bool> loading{false};

// Formats the line up to the value's closing quote into a kLineCapacity buffer, leaving room
// for "'\n" so that a long value is cut but the line still reads back.
int formatLine(char* line, const char* format, QZ_STD::ArgList args)
{
    // The indexing below relies on n being the count actually written. Of 256 bytes the text may
    // fill 253 characters, which puts the quote at 253, the newline at 254 and the terminator at
    // 255, the last byte.
    int n = QZ_STD::snprintvArgs(line, QZ_Preferences::kLineCapacity - 2, format, args);
    line[n++] = '\'';
    line[n++] = '\n';
    line[n] = 0;
    return n;
}

void appendLine(std::string& text, const char* line, int length)
{
    // A negative length would turn into a huge size_t, so it counts as 0.
    text.append(line, static_cast<std::size_t>(length > 0 ? length : 0));
}

// A fixed field copied to a terminated text.
template <std::size_t N>
void fieldText(char (&out)[N], const char (&field)[N])
{
    QZ_STD::Strncpy(out, field, static_cast<int>(N));
}
} // namespace

bool QZ_Preferences::isLoading()
{
    return loading.load();
}

void QZ_Preferences::getPreferencesFileName(char* out, int capacity, const QZ_ProcessDescription& description)
{
    QZ_STD::snprintf(out, capacity, "com.%s.%s.Preferences.txt", description.vendor, description.productName);
}

void QZ_Preferences::getFallbackFileName(char* out, int capacity, const QZ_ProcessDescription& description)
{
    QZ_STD::snprintf(out, capacity, "com.%s.%s.UIprefs.txt", description.vendor, description.productName);
}

bool QZ_Preferences::setPreferenceFromValue(int id, const char* value, QZ_IPreferencesStorage* storage)
{
    char work[256];
    QZ_STD::Strncpy(work, value, 255);
    const char* parts[3] = {work, nullptr, nullptr};
    int numParts = 1;
    // The scan starts at the second character, which an empty value does not have.
    for (int i = 1; work[0] != 0 && work[i] != 0; ++i)
        if (work[i] == ':' && work[i - 1] != '\\')
        {
            // The colon becomes the terminator of the part before it, so the parts are pointers
            // into work and need no copies. "AudioPrefs:SmoothMidiCtrls:LIGHT" gives three parts;
            // a colon after a backslash stays in its part, together with the backslash.
            work[i] = 0;
            if (numParts < 3)
                parts[numParts] = work + i + 1;
            // Counting goes on past the third part, so that a text with too many colons is refused
            // below instead of being cut.
            ++numParts;
        }
    if (numParts != 3)
    {
        QZ_STD::trace("Detected strange number of strings for prefs property '%s'", value);
        return false;
    }
    const int kind = std::strcmp(parts[0], "AudioPrefs") == 0 ? 3 : 0;
    storage->setPreference(parts[0], parts[1], parts[2], id, kind, 0);
    return true;
}

void QZ_Preferences::setPreferencesFromText(const char* text, int length, QZ_IPreferencesStorage* storage)
{
    // One record is about 1.5 KB: too much for the stacks of some host threads.
    auto line = std::make_unique<QZ_ScriptLine>();
    std::int32_t position = 0;
    while (position < length)
    {
        // The same record serves all lines of the text, so it is emptied before the next line is
        // read into it.
        QZ_ScriptLine::clear(line.get());
        // tokenize receives the position by pointer and has to move it forward, since the loop,
        // including its continue paths, ends by nothing else.
        QZ_ScriptLine::tokenize(&position, text, length, line.get());
        if (std::strcmp(line->fields[0], "V_PROPERTY") != 0)
        {
            QZ_STD::trace("setPreferencesFromText error: expecting \"V_PROPERTY\" got \"%s\"", line->fields[0]);
            continue;
        }
        std::int32_t count = 0;
        const char* idText = QZ_ScriptLine::getAttribute(line.get(), kAttribute_V_PROPERTY_id, &count);
        // Taken from the record right after the id lookup and before the lookups of value and name
        // on that same record. A line without an id counts as id 0.
        const int id = idText ? line->intValues[0] : 0;
        const char* value = QZ_ScriptLine::getAttribute(line.get(), kAttribute_V_PROPERTY_value, &count);
        const char* name = QZ_ScriptLine::getAttribute(line.get(), kAttribute_V_PROPERTY_name, &count);
        if (!value || !name)
            continue;
        if (std::strcmp(name, "Preference") == 0)
            setPreferenceFromValue(id, value, storage);
        else if (std::strcmp(name, "Author") == 0)
            storage->setAuthor(value);
    }
}

bool QZ_Preferences::loadPreferencesFile(const char* fileName, const QZ_ProcessDescription& description,
                                         QZ_IPreferencesStorage* storage)
{
    QZ_Directory folder;
    if (getFolder(folder, kFolderSupport, kSupportFolderOption, kMaker, description.productName) != 0)
        return false;
    const QZ_String name(fileName);
    if (!folder.exists(name, nullptr))
        return false;
    QZ_File file;
    if (const int e = folder.getFile(name, file, false); e != 0)
    {
        QZ_STD::trace("loadDefaults e: %d", e);
        return false;
    }
    const bool exists = file.exists();
    QZ_STD::trace("DEFAULT FILE %d %X", exists ? 1 : 0, file.getDateModified());
    if (const int e = file.open(QZ_File::kModeRead); e != 0)
    {
        QZ_STD::trace("Can't open UIprefsFile for reading: %d", e);
        return false;
    }
    std::int64_t size = 0;
    QZ_TextFileContent::Failure failure;
    int code = 0;
    char* content = QZ_TextFileContent::read(file, &size, &failure, &code);
    // Closed before the result is checked, so that success and failure both leave the file closed.
    file.close();
    if (!content)
    {
        // Failure kinds other than these return false without a trace.
        if (failure == QZ_TextFileContent::Failure::Size)
            QZ_STD::trace("Can't get size of UIprefsFile: %d", code);
        else if (failure == QZ_TextFileContent::Failure::Read || failure == QZ_TextFileContent::Failure::Memory)
            QZ_STD::trace("Can't read bytes of UIprefsFile: %d", code);
        return false;
    }

    QZ_STD::LineReader reader;
    reader.init(content);
    char lineText[kMaxLineLength + 1];
    while (const int length = reader.readLine(lineText, kMaxLineLength))
        setPreferencesFromText(lineText, length, storage);
    // The buffer from read() belongs to this function, and the line reader works on it, so it is
    // released after the last line.
    QZ_FREE(content);
    return true;
}

void QZ_Preferences::loadDefaults(const QZ_ProcessDescription& description, QZ_IPreferencesStorage* storage)
{
    // The storage is called while this mutex is held. boost::mutex is not recursive, so a storage
    // that saved from inside setPreference would wait for itself; isLoading() lets it tell that a
    // load is running. Setting and clearing the flag under the lock also keeps a second load from
    // clearing the flag of the first.
    boost::mutex::scoped_lock lock(fileMutex());
    loading = true;
    char name[512];
    getPreferencesFileName(name, sizeof name, description);
    // Success means that the file was read, not that its lines were accepted: a main file with
    // nothing but refused lines still keeps the fallback from being read.
    if (!loadPreferencesFile(name, description, storage))
    {
        getFallbackFileName(name, sizeof name, description);
        loadPreferencesFile(name, description, storage);
    }
    loading = false;
}

void QZ_Preferences::storePreferences(const char* fileName, const QZ_PreferenceEntry* firstEntry,
                                      const QZ_ProcessDescription& description, const char* author)
{
    boost::mutex::scoped_lock lock(fileMutex());
    QZ_Directory folder;
    if (getFolder(folder, kFolderSupport, kSupportFolderOption, kMaker, description.productName) != 0)
    {
        QZ_STD::trace("Can't store UI Preferences");
        return;
    }

    std::string text;
    char line[kLineCapacity];
    QZ_STD::ArgList args;
    args.pushPtr(author ? author : "");
    appendLine(text, line, formatLine(line, "V_PROPERTY name='Author' id='0' value='%s", args));
    // An empty list is still saved, and the file then holds the author line alone.
    if (!firstEntry)
        QZ_STD::trace("myPrefRec == NULL");
    for (const QZ_PreferenceEntry* entry = firstEntry; entry; entry = entry->next)
    {
        char section[32], key[32], value[QZ_PreferenceEntry::kValueSize];
        fieldText(section, entry->section);
        fieldText(key, entry->key);
        fieldText(value, entry->value);
        // A fresh list for each entry, as pushes add up. Their order must follow the format: id,
        // section, key, value. The fixed text with the longest id takes 53 characters, and 53 + 31
        // + 31 + 63 + 2 colons = 180, so an entry line stays below the cut at 253; a long author
        // can reach it.
        QZ_STD::ArgList entryArgs;
        entryArgs.pushInt(entry->id);
        entryArgs.pushPtr(section);
        entryArgs.pushPtr(key);
        entryArgs.pushPtr(value);
        appendLine(text, line,
                   formatLine(line, "V_PROPERTY name='Preference' id='%d' value='%s:%s:%s", entryArgs));
    }
    // The whole text or nothing: a failed write leaves the preferences as they were.
    QZ_String path;
    folder.getPath(path);
    path.append(QZ_String(fileName));
    std::string reason;
    if (QZ_FileSaver::save(path, text.data(), text.size(), QZ_FileSaver::Existing::Replace, &reason))
    {
        // A success forgets the failure of this same file, so a later failure is told to the user
        // again.
        if (failureTold() == fileName)
            failureTold().clear();
        return;
    }
    QZ_STD::trace("Can't store UI Preferences");
    // The user already has a notice for this file; repeated failures are just traced.
    if (failureTold() == fileName)
        return;
    failureTold() = fileName;
    // Also as the editor closes: an editor opened later tells the user then.
    char notice[4608];
    QZ_STD::snprintf(notice, static_cast<int>(sizeof notice),
                     "The preferences could not be saved to %S: %s. The file on disk is unchanged; the "
                     "preferences set since hold only until the plug-in closes.",
                     &path, reason.c_str());
    QZ_Platform::keepNotice("Preferences not saved", notice);
}

void AudioPreferenceExtractor::setPreference(const char* /*section*/, const char* key, const char* value, int /*id*/,
                                             int kind, int /*flag*/)
{
    // Preferences of the view side come from the same file with kind 0 and are passed over here.
    if (kind != 3 || !options)
        return;
    for (std::atomic<AudioPrefEnum*>& slot : *options)
    {
        AudioPrefEnum* option = slot.load(std::memory_order_acquire);
        if (option->getKey() != key)
            continue;
        if (AudioPrefEnum* found = option->fromString(value))
        {
            // The release store pairs with the acquire loads of the slots, so a thread that reads
            // the new pointer also sees what was written before it.
            slot.store(found, std::memory_order_release);
            return;
        }
        QZ_STD::trace("Warning! AudioPreferenceExtractor::setPreference didn't find matching preference value for \"%s\"",
                      value);
    }
    QZ_STD::trace("Warning! AudioPreferenceExtractor::setPreference didn't find matching preference for \"%s\"", key);
}
