// The product's folders on disk and the alternate data folder.
#include "QZ_Folders.h"
#include "QZ_Directory.h"
#include "QZ_FolderKindTable.h"
#include "QZ_PlatformFiles.h"
#include "QZ_STD.h"
#include "QZ_FoldersTesting.h"
#include "QZ_resolveLink.h"

#include <atomic>
#include <cerrno>

bool QZ_UseAlternateDir = false;

namespace
{
constexpr int kModulePathUnits = 512;
constexpr int kShellPathUnits = 1024;
constexpr int kTracedPathCapacity = 256;

// Set by a probe that finds an alternate folder, otherwise kept from an earlier probe.
QZ_String& foundAlternateFolder()
{
    static QZ_String folder;
    return folder;
}

// Filled by SApplicationDir, then kept for the life of the process.
QZ_String& cachedAlternateFolder()
{
    static QZ_String folder;
    return folder;
}

const QZ_String& dataFolderName()
{
    static const QZ_String name = [] {
        QZ_String text(QZ_ProductName);
        text.appendMultiByte(".data");
        return text;
    }();
    return name;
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

int setToShellFolder(QZ_Directory& folder, int shellFolder)
{
    char16_t text[kShellPathUnits] = {};
    const int code = QZ_Platform::getShellFolderPath(shellFolder, true, text, kShellPathUnits);
    if (code != 0)
        return code; // a failure is never reported as 0
    QZ_String folderPath(text);
    if (folderPath.isEmpty() || folderPath.chars()[folderPath.length() - 1] != u'/')
        folderPath.appendChar(u'/');
    folder.setPath(folderPath);
    return 0;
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

// Copies what the factory folder holds into the user's folder, folders and files, never
// replacing an entry the user already has. Failures are traced and skipped.
void copyMissing(const QZ_String& from, const QZ_String& to)
{
    QZ_Platform::FindData entry{};
    QZ_Platform::FindHandle find = QZ_Platform::findFirstFile(from.chars(), entry);
    if (!find)
        return;
    do
    {
        const QZ_String name(entry.name);
        if (name == QZ_String(".") || name == QZ_String(".."))
            continue;
        QZ_String source(from);
        source.append(name);
        QZ_String target(to);
        target.append(name);
        if (entry.isDirectory)
        {
            source.appendChar(u'/');
            target.appendChar(u'/');
            QZ_Platform::createDirectory(target.chars());
            copyMissing(source, target);
        }
        else if (const int error = QZ_Platform::copyFileNoReplace(source.chars(), target.chars());
                 error != 0 && error != EEXIST)
        {
            QZ_STD::trace("factory file not copied to the user's folder, says %d: %S", error, &source);
        }
    } while (QZ_Platform::findNextFile(find, entry));
    QZ_Platform::findClose(find);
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
// written into the alternate folder. A user folder made here starts as a copy of what the
// alternate folder holds of that kind (factory presets and tunings, and the files earlier
// builds wrote there).
int getUserFolder(QZ_Directory& folder, const Row& row, const char* maker, const char* product)
{
    // The factory's counterpart is looked for only where it matters: for a level the kind
    // would not make, or to seed a level just made.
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
    bool made = false;
    for (int i = 0; i < count && result == 0; ++i)
    {
        made = !folder.exists(QZ_String(levels[i].name), nullptr);
        result = enterLevel(folder, levels[i].name, levels[i].create);
    }
    if (result == 0 && made && !lookForFactory().isEmpty())
    {
        QZ_String user;
        folder.getPath(user);
        copyMissing(factory, user);
    }
    return result;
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

void QZ_FoldersTesting::forgetAlternateFolder()
{
    foundAlternateFolder() = QZ_String();
    cachedAlternateFolder() = QZ_String();
    QZ_UseAlternateDir = false;
}
