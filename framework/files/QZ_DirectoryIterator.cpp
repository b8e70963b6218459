// Listing a folder's entries as file and folder objects.
#include "QZ_DirectoryIterator.h"
#include "QZ_Directory.h"
#include "QZ_File.h"
#include "QZ_STD.h"
#include "QZ_resolveLink.h"

#include <cerrno>
#include <cstring>

// Wraps a platform directory search and hands out its entries one at a time as heap objects. The
// search starts lazily inside next, which keeps the handle between calls until the destructor
// closes it. Each raw entry goes through the dot-name test, shortcut resolution and then the
// filter, so a filter sees the finished object rather than the raw name. listingError runs a short
// search of its own and leaves a listing in progress alone.
void QZ_DirectoryIterator::traceUnlistable(const QZ_String& folder, int err)
{
    if (err == 0 || err == ENOENT)
        return;
    QZ_STD::trace("Error! cannot list folder %S: %s", &folder, std::strerror(err));
}

int QZ_DirectoryIterator::listingError(const QZ_String& folder)
{
    QZ_Platform::FindData data{};
    QZ_Platform::FindHandle handle = QZ_Platform::findFirstFile(folder.chars(), data);
    // errno is read before findClose, because the close may overwrite it.
    const int err = handle ? 0 : errno;
    QZ_Platform::findClose(handle);
    return err;
}

QZ_DirectoryIterator::QZ_DirectoryIterator(QZ_Directory* folder, FilterFunc filter)
    : filter(filter), folder(folder), findHandle(nullptr)
{
}

QZ_DirectoryIterator::~QZ_DirectoryIterator()
{
    QZ_Platform::findClose(findHandle);
}

QZ_FileObject* QZ_DirectoryIterator::next()
{
    QZ_String folderPath;
    // The path is read again on each call and joined to names from the open search, so the folder
    // object must keep its path until the listing ends.
    folder->getPath(folderPath);
    for (;;)
    {
        QZ_Platform::FindData data{};
        if (!findHandle)
        {
            // The first search already delivers an entry in data; findNextFile is used only from
            // the second entry on.
            findHandle = QZ_Platform::findFirstFile(folderPath.chars(), data);
            if (!findHandle)
            {
                const int err = errno;
                if (!traced)
                    traceUnlistable(folderPath, err);
                traced = true;
                return nullptr;
            }
        }
        else if (!QZ_Platform::findNextFile(findHandle, data))
            return nullptr;

        const QZ_String name(data.name);
        if (name == QZ_String(".") || name == QZ_String(".."))
            continue;

        QZ_String full(folderPath);
        full.append(name);
        QZ_FileObject* entry = nullptr;
        if (!data.isDirectory && name.endsWithIgnoreCase(QZ_String(".lnk")))
        {
            char link[kLinkBufferSize];
            // A path cut to the buffer would name another entry: such a shortcut stays a file.
            if (full.copyToBuffer(link, kLinkBufferSize - 1, 0) != 0 && QZ_resolveLink(link, kLinkBufferSize))
                entry = new QZ_Directory(QZ_String(link));
        }
        if (!entry)
        {
            if (data.isDirectory)
                entry = new QZ_Directory(full);
            else
                entry = new QZ_File(full);
        }
        if (filter && !filter(entry))
        {
            // A rejected entry never reaches the caller, so it is freed here before the search
            // moves on.
            delete entry;
            continue;
        }
        return entry;
    }
}
