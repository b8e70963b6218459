// The file and folder object base: its path, name, kind, date and removal.
#include "QZ_FileObject.h"
#include "QZ_PlatformFiles.h"
#include "QZ_STD.h"

// Holds a path and answers questions about it, partly from the text alone (name, parent) and
// partly by asking the disk (kind, date, existence). Disk answers are kept in kind, state and
// dateModified, where 0 in kind or dateModified means not yet known; exists relies on
// getDateModified to fill state. The text methods need a folder's trailing "/" to be accounted
// for, which lastSeparatorBeforeName does for both name and parent.
QZ_FileObject::QZ_FileObject(const QZ_String& path, int kind) : path(path), kind(kind), state(0), dateModified(0)
{
    // An empty folder path stays empty: it must not turn into the root folder.
    const int length = this->path.length();
    if (kind == kKindFolder && length > 0 && this->path.chars()[length - 1] != u'/')
        this->path.appendChar(u'/');
}

QZ_FileObject::QZ_FileObject(int kind) : kind(kind), state(0), dateModified(0) {}

QZ_FileObject::~QZ_FileObject() = default;

const char* QZ_FileObject::typeName()
{
    return getKind() == kKindFolder ? "Directory" : "File";
}

int QZ_FileObject::lastSeparatorBeforeName() const
{
    const int length = path.length();
    // Starting at length - 2 steps over a trailing "/": in "/a/b/" the search begins at index 3
    // and finds 2. A lone "/" is too short and gives -1.
    return length < 2 ? -1 : path.reverseFind(u'/', length - 2);
}

void QZ_FileObject::getName(QZ_String& out) const
{
    const int length = path.length();
    const int start = lastSeparatorBeforeName() + 1;
    int count = length - start;
    // For "/a/b/" start is 3 and count 2; dropping the trailing "/" leaves "b".
    if (kind == kKindFolder && count > 0 && path.chars()[length - 1] == u'/')
        --count;
    QZ_String name;
    name.appendSubstring(path, start, count);
    out = name;
}

int QZ_FileObject::getKind()
{
    if (kind != kKindUnknown)
        return kind;
    bool isDirectory = false;
    // A failed query is not stored, so an entry that appears later is still recognised.
    if (QZ_Platform::getFileAttributes(path.chars(), isDirectory) != 0)
        return kKindUnknown;
    kind = isDirectory ? kKindFolder : kKindFile;
    return kind;
}

int QZ_FileObject::getDateModified()
{
    if (dateModified != 0)
        return dateModified;
    int year = 0, month = 0, day = 0;
    const int code = QZ_Platform::getLastWriteDate(path.chars(), year, month, day);
    if (code != 0)
    {
        QZ_STD::trace("INVALID_HANDLE_VALUE: %d", code);
        state = 0;
        // 1 marks a failed query as done, so it is not repeated; a real date is far larger.
        dateModified = 1;
        return dateModified;
    }
    state = 1;
    // 15 March 2024 gives (2024 * 256 + 3) * 256 + 15 = 132645647, so later dates compare greater
    // as plain integers.
    dateModified = (year * 256 + month) * 256 + day;
    QZ_STD::trace("YMD %d %d %d \nmDateModified = [%d]", year, month, day, dateModified);
    return dateModified;
}

bool QZ_FileObject::exists()
{
    if (dateModified == 0)
        getDateModified();
    return state != 0;
}

void QZ_FileObject::parentFolder(QZ_String& out) const
{
    const int a = lastSeparatorBeforeName();
    if (a == -1)
        return;
    // Built aside because out may be this object's own path. "/a/b/" gives "/a" plus "/", and
    // "/a/" gives "/".
    QZ_String parent;
    parent.appendSubstring(path, 0, a);
    parent.appendChar(u'/');
    out = parent;
}

int QZ_FileObject::getParentPath(QZ_FileObject& target) const
{
    parentFolder(target.path);
    return 0;
}

int QZ_FileObject::remove()
{
    if (getKind() == kKindFile)
        return QZ_Platform::deleteFile(path.chars());
    // An entry of unknown kind also comes here, and the caller gets this call's error code.
    return QZ_Platform::removeDirectory(path.chars());
}
