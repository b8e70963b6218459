// The product's folders on disk and the alternate data folder.
#include "QZ_Folders.h"
#include "QZ_Directory.h"
#include "QZ_DirectoryIterator.h"
#include "QZ_FolderKindTable.h"
#include "QZ_PlatformFiles.h"
#include "QZ_PlatformFolderWalk.h"
#include "QZ_PlatformLasting.h"
#include "QZ_STD.h"
#include "QZ_FoldersTesting.h"
#include "QZ_resolveLink.h"

#include "QZ_PlatformUtf8.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

bool QZ_UseAlternateDir = false;

namespace
{
constexpr int kModulePathUnits = 512;
constexpr int kShellPathUnits = 1024;
constexpr int kTracedPathCapacity = 256;

// The folders are lasting: a plug-in released after the library's static destructors still
// finds the folders its last files go to.
// Set by a probe that finds an alternate folder, otherwise kept from an earlier probe.
QZ_String& foundAlternateFolder()
{
    static QZ_Platform::Lasting<QZ_String> folder;
    return *folder;
}

// Filled by SApplicationDir, then kept for the life of the process.
QZ_String& cachedAlternateFolder()
{
    static QZ_Platform::Lasting<QZ_String> folder;
    return *folder;
}

const QZ_String& dataFolderName()
{
    static const QZ_Platform::Lasting<QZ_String> name([] {
        QZ_String text(QZ_ProductName);
        text.appendMultiByte(".data");
        return text;
    }());
    return *name;
}

void traceLine(const QZ_String& text, int capacity)
{
    char line[kLinkBufferSize];
    text.copyToBuffer(line, capacity - 1, 0);
    QZ_STD::trace("%s", line);
}

// The probe's fourth try: a shortcut "Zelquorin.data.lnk" in the library's folder.
bool useShortcut(QZ_Directory& libraryFolder)
{
    QZ_String linkName(dataFolderName());
    linkName.appendMultiByte(".lnk");
    if (!libraryFolder.exists(linkName, nullptr))
        return false;
    QZ_String linkPath;
    libraryFolder.getPath(linkPath);
    linkPath.append(linkName);
    char link[kLinkBufferSize];
    linkPath.copyToBuffer(link, kLinkBufferSize - 1, 0);
    QZ_STD::trace("Link found, HERE WE GO:");
    QZ_STD::trace("%s", link);
    if (!QZ_resolveLink(link))
    {
        QZ_STD::trace("WRONG Link");
        traceLine(linkPath, kLinkBufferSize);
        return false;
    }
    QZ_String target(link);
    target.appendChar(u'/');
    libraryFolder.setPath(target);
    foundAlternateFolder() = target;
    QZ_STD::trace("%s", link);
    QZ_UseAlternateDir = true;
    return true;
}

// The fifth try: any entry "Zelquorin.data" in the library's folder (a folder or a symbolic link).
void useDataEntry(QZ_Directory& libraryFolder)
{
    if (!libraryFolder.exists(dataFolderName(), nullptr))
        return;
    QZ_String folder;
    libraryFolder.getPath(folder);
    folder.append(dataFolderName());
    folder.appendChar(u'/');
    libraryFolder.setPath(folder);
    foundAlternateFolder() = folder;
    QZ_STD::trace("ALTERNATE_DIRECTORY, HERE WE GO:");
    traceLine(folder, kTracedPathCapacity);
    QZ_UseAlternateDir = true;
    QZ_STD::trace("using ALTERNATE_DIRECTORY");
}

int enterLevel(QZ_Directory& folder, const char* name, bool create)
{
    return folder.enter(QZ_String(name), create);
}

bool holdsAnything(const QZ_String& folder)
{
    QZ_Platform::FindData entry{};
    QZ_Platform::FindHandle find = QZ_Platform::findFirstFile(folder.chars(), entry);
    if (!find)
        return false;
    bool found = false;
    do
        found = QZ_String(entry.name) != QZ_String(".") && QZ_String(entry.name) != QZ_String("..");
    while (!found && QZ_Platform::findNextFile(find, entry));
    QZ_Platform::findClose(find);
    return found;
}

// The plug-in loads and plays without its data folder, but shows no skin and lists no
// presets or tunings: the first probe of the process says why, the later ones stay quiet.
void reportMissingDataFolder()
{
    static std::atomic<bool> probed{false};
    if (probed.exchange(true))
        return;
    if (!QZ_UseAlternateDir || !holdsAnything(foundAlternateFolder()))
        QZ_STD::trace("the bundle's data folder is missing: no skin, presets or tunings");
}
} // namespace

QZ_String getAltDirString()
{
    QZ_STD::trace("TRYING TO RETRIEVE");
    QZ_UseAlternateDir = false;
    char16_t modulePath[kModulePathUnits] = {};
    if (QZ_Platform::getModuleFilePath(modulePath, kModulePathUnits) != 0)
        return foundAlternateFolder();
    QZ_Directory libraryFolder{QZ_String(modulePath)};
    libraryFolder.toParent();
    if (!useShortcut(libraryFolder))
        useDataEntry(libraryFolder);
    if (!QZ_UseAlternateDir)
        QZ_STD::trace("DOESN'T USE ALT LINK");
    reportMissingDataFolder();
    return foundAlternateFolder();
}

namespace
{
int shellFolderPath(QZ_Directory& folder, int shellFolder, bool create)
{
    char16_t text[kShellPathUnits] = {};
    const int code = QZ_Platform::getShellFolderPath(shellFolder, create, text, kShellPathUnits);
    if (code != 0)
        return code; // a failure is never reported as 0
    QZ_String folderPath(text);
    if (folderPath.isEmpty() || folderPath.chars()[folderPath.length() - 1] != u'/')
        folderPath.appendChar(u'/');
    folder.setPath(folderPath);
    return 0;
}
} // namespace

int setToShellFolder(QZ_Directory& folder, int shellFolder)
{
    return shellFolderPath(folder, shellFolder, true);
}

int findShellFolder(QZ_Directory& folder, int shellFolder)
{
    return shellFolderPath(folder, shellFolder, false);
}

int SApplicationDir(QZ_Directory& folder)
{
    const QZ_String found = getAltDirString();
    char name[kTracedPathCapacity];
    dataFolderName().copyToBuffer(name, kTracedPathCapacity - 1, 0);
    QZ_STD::trace("SApplicationDir(%s) QZ_UseAlternateDir %d getAltDirString() %S", name, int(QZ_UseAlternateDir), &found);
    if (QZ_UseAlternateDir)
    {
        if (cachedAlternateFolder().length() < 5)
            cachedAlternateFolder() = getAltDirString();
        if (QZ_UseAlternateDir)
        {
            folder.setPath(cachedAlternateFolder());
            return 0;
        }
    }
    return setToShellFolder(folder, QZ_Platform::kShellFolderProgramFiles);
}

int getMakerDir(QZ_Directory& folder, const char* maker)
{
    int result = SApplicationDir(folder);
    if (result == 0 && !QZ_UseAlternateDir)
        result = enterLevel(folder, maker, true);
    return result;
}

int getProductDir(QZ_Directory& folder, const char* maker, const char* product)
{
    int result = SApplicationDir(folder);
    if (result != 0)
        return result;
    if (QZ_UseAlternateDir)
    {
        QZ_STD::trace("going back from ProductApp Support");
        return 0;
    }
    result = enterLevel(folder, maker, true);
    if (result == 0)
        result = enterLevel(folder, product, true);
    return result;
}

namespace
{
using QZ_FolderKinds::Root;
using QZ_FolderKinds::Row;

// The factory files a user folder received are named, one relative path a line, in this
// file of the folder, so that a file the user deleted is not copied again on a later start.
constexpr const char* kCopiedListName = ".zq-factory-copies.txt";
constexpr const char* kCopiedListHeader =
    "# Factory files copied into this folder; a file named here is not copied again.\n";
constexpr std::int64_t kCopiedListLimit = 4 << 20;
constexpr int kCopiedPathLimit = 1024;
constexpr int kFactoryDepthLimit = 16;

// A factory file below the factory folder: its path relative to it, as the folder's own text
// and as the list's line.
struct FactoryFile
{
    QZ_String relative;
    std::string line;
};

// A line names a file below the folder: UTF-8, relative, no "." or ".." level, no control bytes.
bool isCopiedPath(const std::string& line)
{
    if (line.empty() || line.size() > std::size_t(kCopiedPathLimit) || line.front() == '/' || line.back() == '/')
        return false;
    for (const char c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    char16_t wide[kCopiedPathLimit + 1];
    if (!QZ_Platform::utf8ToUtf16(line.c_str(), wide, kCopiedPathLimit + 1))
        return false;
    // Bytes that are no UTF-8 come through as escaped units: such a line is damage.
    for (const char16_t* unit = wide; *unit; ++unit)
        if (QZ_Platform::isEscapedByte(*unit))
            return false;
    std::size_t start = 0;
    while (start <= line.size())
    {
        const std::size_t slash = std::min(line.find('/', start), line.size());
        const std::string level = line.substr(start, slash - start);
        if (level.empty() || level == "." || level == "..")
            return false;
        start = slash + 1;
    }
    return true;
}

// Every file below the factory folder, hidden entries left out; each real folder once.
void listFactoryFiles(const QZ_String& folder, const QZ_String& relative, int depth, std::vector<FactoryFile>& files,
                      QZ_Platform::FolderWalk& walk)
{
    if (depth > kFactoryDepthLimit)
        return;
    QZ_String where(folder);
    where.append(relative);
    QZ_Platform::FindData entry{};
    QZ_Platform::FindHandle find = QZ_Platform::findFirstFile(where.chars(), entry);
    if (!find)
    {
        QZ_DirectoryIterator::traceUnlistable(where, errno);
        return;
    }
    do
    {
        if (entry.name[0] == u'.')
            continue;
        QZ_String path(relative);
        path.append(QZ_String(entry.name));
        if (entry.isDirectory)
        {
            QZ_String full(folder);
            full.append(path);
            path.appendChar(u'/');
            if (walk.enter(full.chars()))
                listFactoryFiles(folder, path, depth + 1, files, walk);
        }
        else if (std::string line = QZ_Platform::utf16ToUtf8(path.chars()); isCopiedPath(line))
            files.push_back({path, std::move(line)});
        else
            QZ_STD::trace("a factory file whose name the list cannot hold is not copied: %S", &path);
    } while (QZ_Platform::findNextFile(find, entry));
    QZ_Platform::findClose(find);
}

// The list of a user folder. None (an older version made the folder) reads as empty: the files
// present then count as copied, and the others are copied. A damaged list keeps its readable
// lines; what it lost counts as copied where the file is present.
std::set<std::string> readCopiedList(const QZ_String& user, bool& damaged)
{
    std::set<std::string> copied;
    damaged = false;
    QZ_String path(user);
    path.append(QZ_String(kCopiedListName));
    QZ_Platform::FileHandle file = QZ_Platform::kInvalidFileHandle;
    if (QZ_Platform::createFile(path.chars(), QZ_Platform::kAccessRead, QZ_Platform::FileCreation::OpenExisting, file) != 0)
        return copied;
    std::int64_t size = 0;
    std::string text;
    int read = 0;
    if (QZ_Platform::getFileSize(file, size) != 0 || size < 0)
        damaged = true;
    else
    {
        text.resize(std::size_t(std::min(size, kCopiedListLimit)));
        if (!text.empty() && QZ_Platform::readFile(file, text.data(), int(text.size()), read) != 0)
            damaged = true;
        text.resize(std::size_t(read));
        damaged = damaged || size > kCopiedListLimit;
    }
    QZ_Platform::closeFile(file);
    int unreadable = 0;
    std::size_t start = 0;
    while (start < text.size())
    {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line.front() == '#')
            continue;
        if (isCopiedPath(line))
            copied.insert(line);
        else
            ++unreadable;
    }
    if (unreadable > 0 || damaged || (!text.empty() && text.rfind(kCopiedListHeader, 0) != 0))
    {
        damaged = true;
        QZ_STD::trace("the list of factory files copied into %S is damaged (%d lines unreadable): the files present "
                      "count as copied, the others are copied",
                      &user, unreadable);
    }
    return copied;
}

// Written beside the old list and renamed over it, so a full disk leaves the old one whole.
bool writeCopiedList(const QZ_String& user, const std::set<std::string>& copied)
{
    std::string text(kCopiedListHeader);
    for (const std::string& line : copied)
        text.append(line).push_back('\n');
    QZ_String folder(user);
    const QZ_String name(kCopiedListName);
    if (const int code = QZ_Platform::replaceFileContents(folder.chars(), name.chars(), text.data(), text.size());
        code != 0)
    {
        QZ_STD::trace("the list of factory files copied into %S is not written, code %d", &user, code);
        return false;
    }
    return true;
}

// The levels of a relative path's folder below the user folder, made where missing.
void makeLevels(const QZ_String& user, const QZ_String& relative)
{
    const char16_t* text = relative.chars();
    QZ_String level(user);
    for (int i = 0; text[i] != 0; ++i)
    {
        if (text[i] == u'/')
            QZ_Platform::createDirectory(level.chars()); // an existing one answers 183
        level.appendChar(text[i]);
    }
}

// Copies each factory file the user folder never received: not on the folder's list and not
// present. A file of that name in the user folder is the user's: it is never written over and
// counts as received. Answers whether nothing is left to copy.
bool copyNewFactoryFiles(const QZ_String& factory, const QZ_String& user)
{
    std::vector<FactoryFile> files;
    // The walk lists every folder in name order, so a disk that fills up cuts the same place
    // on every machine, and the files arrive in the order the browser shows them.
    QZ_Platform::FolderWalk walk(factory.chars(), &QZ_STD::traceString);
    listFactoryFiles(factory, QZ_String(), 0, files, walk);
    bool damaged = false;
    std::set<std::string> copied = readCopiedList(user, damaged);
    bool changed = damaged;
    bool complete = true;
    for (const FactoryFile& file : files)
    {
        if (copied.count(file.line) != 0)
            continue;
        QZ_String target(user);
        target.append(file.relative);
        bool isDirectory = false;
        int error = 0;
        if (QZ_Platform::getFileAttributes(target.chars(), isDirectory) != 0)
        {
            QZ_String source(factory);
            source.append(file.relative);
            makeLevels(user, file.relative);
            error = QZ_Platform::copyFileNoReplace(source.chars(), target.chars());
        }
        if (error != 0 && error != EEXIST)
        {
            QZ_STD::trace("factory file not copied to the user's folder, says %d: %S", error, &target);
            complete = false;
            continue;
        }
        copied.insert(file.line);
        changed = true;
    }
    if (changed && !writeCopiedList(user, copied))
        complete = false;
    return complete;
}

// User folders this process brought up to date with their factory counterparts; a folder
// whose copies failed (a full disk) is tried again at its next use.
std::mutex& syncedFoldersLock()
{
    static std::mutex lock;
    return lock;
}
std::set<std::u16string>& syncedFolders()
{
    static QZ_Platform::Lasting<std::set<std::u16string>> folders;
    return *folders;
}

// The alternate data folder's counterpart of a kind (no level is made there), or an empty
// text when it does not hold one.
QZ_String factoryFolder(const Row& row, const char* product)
{
    QZ_Directory folder(cachedAlternateFolder().isEmpty() ? foundAlternateFolder() : cachedAlternateFolder());
    if ((row.level && enterLevel(folder, row.level, false) != 0) ||
        (row.productLevel && enterLevel(folder, product, false) != 0))
        return QZ_String();
    QZ_String text;
    folder.getPath(text);
    return text;
}

// A kind the user writes to, while an alternate data folder is in use: the same folder as
// without one (the platform's base folder with maker and product levels), so nothing is ever
// written into the alternate folder. The user folder receives a copy of each file the
// alternate folder holds of that kind (factory presets and tunings, and the files earlier
// builds wrote there) once: at its first use in a process, every file it never received.
int getUserFolder(QZ_Directory& folder, const Row& row, const char* maker, const char* product)
{
    // The factory's counterpart is looked for only where it matters: for a level the kind
    // would not make, or once a process to bring the folder up to date.
    QZ_String factory;
    bool factoryLooked = false;
    auto lookForFactory = [&]() -> const QZ_String& {
        if (!factoryLooked)
        {
            factory = factoryFolder(row, product);
            factoryLooked = true;
        }
        return factory;
    };
    const bool seedDecides = (row.level && !row.createLevel) || (row.productLevel && !row.createProduct);
    const bool seed = seedDecides && !lookForFactory().isEmpty();
    struct Level
    {
        const char* name;
        bool create;
    };
    Level levels[4];
    int count = 0;
    if (row.root != Root::Application)
        levels[count++] = {maker, true};
    if (row.root == Root::Product)
        levels[count++] = {product, true};
    // A level the factory has is made for the user even where the kind makes none.
    if (row.level)
        levels[count++] = {row.level, row.createLevel || seed};
    if (row.productLevel)
        levels[count++] = {product, row.createProduct || seed};

    int result = setToShellFolder(folder, QZ_Platform::kShellFolderProgramFiles);
    for (int i = 0; i < count && result == 0; ++i)
        result = enterLevel(folder, levels[i].name, levels[i].create);
    if (result != 0)
        return result;
    QZ_String user;
    folder.getPath(user);
    const std::u16string key(user.chars());
    const std::lock_guard<std::mutex> hold(syncedFoldersLock());
    if (syncedFolders().count(key) != 0)
        return 0;
    if (lookForFactory().isEmpty() || copyNewFactoryFiles(factory, user))
        syncedFolders().insert(key);
    return 0;
}
} // namespace

int getFolder(QZ_Directory& folder, QZ_FolderKind kind, std::int16_t option, const char* maker, const char* product)
{
    using namespace QZ_FolderKinds;
    for (const Row& row : kRows)
    {
        if (row.kind != kind)
            continue;
        if (row.root != Root::Shell && kind != kFolderData)
        {
            QZ_Directory base;
            if (SApplicationDir(base) == 0 && QZ_UseAlternateDir)
                return getUserFolder(folder, row, maker, product);
        }
        int result = 0;
        switch (row.root)
        {
        case Root::Product: result = getProductDir(folder, maker, product); break;
        case Root::Maker: result = getMakerDir(folder, maker); break;
        case Root::Application: result = SApplicationDir(folder); break;
        case Root::Shell:
        {
            const bool personal = kind == kFolderDocuments && option == kDocumentsOptionPersonal;
            result = setToShellFolder(folder, personal ? int(QZ_Platform::kShellFolderPersonal) : row.shellFolder);
            break;
        }
        }
        if (result == 0 && row.level)
            result = enterLevel(folder, row.level, row.createLevel);
        if (result == 0 && row.productLevel)
            result = enterLevel(folder, product, row.createProduct);
        return result;
    }
    return 0;
}

int getFactoryFolder(QZ_Directory& folder, QZ_FolderKind kind, const char* product)
{
    using namespace QZ_FolderKinds;
    for (const Row& row : kRows)
    {
        if (row.kind != kind || row.root == Root::Shell || kind == kFolderData)
            continue;
        QZ_Directory base;
        if (SApplicationDir(base) != 0 || !QZ_UseAlternateDir)
            return QZ_Platform::kErrorPathNotFound;
        const QZ_String factory = factoryFolder(row, product);
        if (factory.isEmpty())
            return QZ_Platform::kErrorFileNotFound;
        folder.setPath(factory);
        return 0;
    }
    return QZ_Platform::kErrorFileNotFound;
}

void QZ_FoldersTesting::forgetAlternateFolder()
{
    {
        const std::lock_guard<std::mutex> hold(syncedFoldersLock());
        syncedFolders().clear();
    }
    foundAlternateFolder() = QZ_String();
    cachedAlternateFolder() = QZ_String();
    QZ_UseAlternateDir = false;
}
