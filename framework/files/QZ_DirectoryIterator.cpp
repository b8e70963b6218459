// Listing a folder's entries as file and folder objects.
#include "QZ_DirectoryIterator.h"
#include "QZ_Directory.h"
#include "QZ_File.h"
#include "QZ_resolveLink.h"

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
    folder->getPath(folderPath);
    for (;;)
    {
        QZ_Platform::FindData data{};
        if (!findHandle)
        {
            findHandle = QZ_Platform::findFirstFile(folderPath.chars(), data);
            if (!findHandle)
                return nullptr;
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
            delete entry;
            continue;
        }
        return entry;
    }
}
