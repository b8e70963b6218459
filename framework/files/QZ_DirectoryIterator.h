// Lists a folder's entries as new QZ_File / QZ_Directory objects, skipping "." and "..",
// in the order the file system gives them. A shortcut file ("*.lnk", a symbolic link here)
// that resolves becomes a QZ_Directory on its target, whatever the target is; one that
// does not stays a QZ_File. The folder is not owned and must outlive the iterator; the
// objects returned by next are owned by the caller. GUI thread or setup only.
#pragma once

#include "QZ_PlatformFiles.h"

class QZ_Directory;
class QZ_FileObject;
class QZ_String;

class QZ_DirectoryIterator
{
public:
    // True keeps the entry.
    using FilterFunc = bool (*)(QZ_FileObject* entry);

    QZ_DirectoryIterator(QZ_Directory* folder, FilterFunc filter);
    virtual ~QZ_DirectoryIterator();
    QZ_DirectoryIterator(const QZ_DirectoryIterator&) = delete;
    QZ_DirectoryIterator& operator=(const QZ_DirectoryIterator&) = delete;

    // The next entry, or null when there is none. A failed first search is tried again on
    // the next call; a folder that cannot be listed is traced the first time.
    QZ_FileObject* next();

    // Traces why the folder cannot be listed (err an errno value); a folder that is not there
    // is no fault and is not traced.
    static void traceUnlistable(const QZ_String& folder, int err);
    // Why the folder's entries cannot be listed (an errno value), 0 when they can.
    static int listingError(const QZ_String& folder);

private:
    FilterFunc filter;
    QZ_Directory* folder;
    QZ_Platform::FindHandle findHandle;
    bool traced = false;
};
