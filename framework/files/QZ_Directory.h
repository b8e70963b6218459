// A folder on disk: tests, enters and creates entries below it. Its path ends with "/" once
// set; a folder made without a path gets one from getFolder or setPath before any other
// call, and operations on a folder without a path touch nothing and fail. A missing name
// without an extension is also found as the shortcut "name.lnk" (a symbolic link here).
// Every operation returns a Win32 error code; see QZ_FileObject.h.
#pragma once

#include "QZ_FileObject.h"

class QZ_File;

class QZ_Directory : public QZ_FileObject
{
public:
    QZ_Directory();
    explicit QZ_Directory(const QZ_String& path);

    using QZ_FileObject::exists;
    using QZ_FileObject::getParentPath;

    // Whether path + name exists (or, for a name without extension, name + ".lnk", which
    // reports isFolder false). Leaves the path unchanged; isFolder may be null.
    bool exists(const QZ_String& name, bool* isFolder);
    // Moves into the folder name: 0; 80 when a file or shortcut stands there; 2 when missing
    // and create is false, else creates it.
    int enter(const QZ_String& name, bool create);
    int createAndEnter(const QZ_String& name);
    // 183 when the folder already exists.
    int createDirectory(const QZ_String& name);
    // Creates (overwrite: empties) the file and closes it again; the out file is not opened.
    // Any failure gives 5, and the first one in the process shows the "zavo Error 1" notice.
    int createFile(const QZ_String& name, QZ_File& file, bool overwrite);
    // Sets the out file to an existing file name: 2 when name is a folder, or missing and
    // create is false. A shortcut alone does not count as the file.
    int getFile(const QZ_String& name, QZ_File& file, bool create);
    // The folder above this one, ending with "/"; out is untouched when there is none.
    int getParentPath(QZ_String& out) const;
    // Moves to the folder above; stays when there is none.
    void toParent();

private:
    enum class Found
    {
        Missing,
        Entry,
        ShortcutOnly,
    };
    Found lookUp(const QZ_String& name, bool& isFolder) const;
    QZ_String entryPath(const QZ_String& name) const;
    void addSeparator();
};
