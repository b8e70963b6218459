// A folder on disk: its entries, entering and creating folders and files below it.
#include "QZ_Directory.h"
#include "QZ_File.h"
#include "QZ_FileNotices.h"
#include "QZ_PlatformFiles.h"

namespace
{
bool endsWithSeparator(const QZ_String& text)
{
    const int length = text.length();
    return length > 0 && text.chars()[length - 1] == u'/';
}
} // namespace

QZ_Directory::QZ_Directory() : QZ_FileObject(kKindFolder) {}

QZ_Directory::QZ_Directory(const QZ_String& path) : QZ_FileObject(path, kKindFolder) {}

// An empty path stays empty; a separator added to it would turn it into the root folder.
void QZ_Directory::addSeparator()
{
    if (!path.isEmpty() && !endsWithSeparator(path))
        path.appendChar(u'/');
}

// An empty path would give "/name", directly below the root, so lookUp and createDirectory turn an
// empty path away before they call this.
QZ_String QZ_Directory::entryPath(const QZ_String& name) const
{
    QZ_String full(path);
    if (!endsWithSeparator(full))
        full.appendChar(u'/');
    full.append(name);
    return full;
}

// The shortcut is tried only for a name without an extension: "Bank" also looks for "Bank.lnk",
// "a.wav" does not. isFolder can be true only together with Entry.
QZ_Directory::Found QZ_Directory::lookUp(const QZ_String& name, bool& isFolder) const
{
    isFolder = false;
    if (path.isEmpty())
        return Found::Missing;
    QZ_String full = entryPath(name);
    if (QZ_Platform::getFileAttributes(full.chars(), isFolder) == 0)
        return Found::Entry;
    isFolder = false;
    QZ_String extension;
    if (name.getExtension(extension))
        return Found::Missing;
    full.appendMultiByte(".lnk");
    bool shortcutIsFolder = false;
    if (QZ_Platform::getFileAttributes(full.chars(), shortcutIsFolder) == 0)
        return Found::ShortcutOnly;
    return Found::Missing;
}

// A shortcut alone counts as existing, but not as a folder. isFolder is left untouched when
// nothing is found.
bool QZ_Directory::exists(const QZ_String& name, bool* isFolder)
{
    bool folder = false;
    const bool found = lookUp(name, folder) != Found::Missing;
    if (found && isFolder)
        *isFolder = folder;
    return found;
}

int QZ_Directory::enter(const QZ_String& name, bool create)
{
    addSeparator();
    bool isFolder = false;
    const Found found = lookUp(name, isFolder);
    if (found == Found::Entry && isFolder)
    {
        path.append(name);
        path.appendChar(u'/');
        return 0;
    }
    // A file or a shortcut of that name blocks the folder, whether or not create is set.
    if (found != Found::Missing)
        return QZ_Platform::kErrorFileExists;
    return create ? createAndEnter(name) : QZ_Platform::kErrorFileNotFound;
}

int QZ_Directory::createAndEnter(const QZ_String& name)
{
    addSeparator();
    if (const int code = createDirectory(name); code != 0)
        return code;
    // The new folder is looked up again before the path moves into it; create is false so that
    // enter cannot call back here.
    return enter(name, false);
}

int QZ_Directory::createDirectory(const QZ_String& name)
{
    addSeparator();
    if (path.isEmpty())
        return QZ_Platform::kErrorPathNotFound;
    QZ_String full = entryPath(name);
    full.appendChar(u'/');
    return QZ_Platform::createDirectory(full.chars());
}

// Creates the file, closes it at once and hands over only its path. Any failure is shown to the
// user and returned as kErrorAccessDenied, whatever the platform's code was; `file` then keeps its
// old path.
int QZ_Directory::createFile(const QZ_String& name, QZ_File& file, bool overwrite)
{
    addSeparator();
    const QZ_String full = entryPath(name);
    int code = QZ_Platform::kErrorPathNotFound;
    if (!path.isEmpty())
    {
        QZ_Platform::FileHandle handle = QZ_Platform::kInvalidFileHandle;
        code = QZ_Platform::createFile(full.chars(), QZ_Platform::kAccessNone,
                                       overwrite ? QZ_Platform::FileCreation::CreateAlways
                                                 : QZ_Platform::FileCreation::CreateNew,
                                       handle);
        if (code == 0)
            QZ_Platform::closeFile(handle);
    }
    if (code != 0)
    {
        QZ_FileNotices::showCreateFailure(full);
        return QZ_Platform::kErrorAccessDenied;
    }
    file.setPath(full);
    return 0;
}

int QZ_Directory::getFile(const QZ_String& name, QZ_File& file, bool create)
{
    addSeparator();
    bool isFolder = false;
    const Found found = lookUp(name, isFolder);
    if (found == Found::Entry)
    {
        // A folder of that name is refused even with create set, before createFile is tried.
        if (isFolder)
            return QZ_Platform::kErrorFileNotFound;
        file.setPath(entryPath(name));
        return 0;
    }
    // A shortcut alone is not the file: reporting it as found would name a file that does
    // not exist.
    return create ? createFile(name, file, false) : QZ_Platform::kErrorFileNotFound;
}

// Returns 0 in every case; toParent tells a missing parent by the empty `out`.
int QZ_Directory::getParentPath(QZ_String& out) const
{
    parentFolder(out);
    return 0;
}

void QZ_Directory::toParent()
{
    addSeparator();
    QZ_String parent;
    getParentPath(parent);
    // Without a parent the path stays where it is, apart from the separator.
    if (!parent.isEmpty())
        path = parent;
    addSeparator();
}
