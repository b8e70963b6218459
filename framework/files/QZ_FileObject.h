// Base of the file and folder objects: names one entry by its full disk path ("/"
// separators; a folder's path ends with "/") and reports Win32 error codes (0 success; 2
// missing, 5 not created, 80 a file where a folder was asked for, 183 folder exists; see
// QZ_PlatformFiles.h). Used by the folder code, the platform filesystem, the trace log file
// and the preference files, from the GUI thread or the audio manager's setup, never per
// audio block. Kind and date are cached once known (a missing kind is asked again).
#pragma once

#include "QZ_String.h"

class QZ_FileObject
{
public:
    enum Kind : int
    {
        kKindUnknown = 0, // undetermined or missing
        kKindFile = 1,
        kKindFolder = 2,
    };

    // A folder's path gains "/" unless it already ends with one (an empty one stays empty).
    QZ_FileObject(const QZ_String& path, int kind);
    explicit QZ_FileObject(int kind);
    virtual ~QZ_FileObject();
    // "Directory" when getKind gives 2, otherwise "File".
    virtual const char* typeName();

    void getPath(QZ_String& out) const { out = path; }
    // Sets the path as given (a folder's path should end with "/").
    void setPath(const QZ_String& newPath) { path = newPath; }
    // The last name of the path, without a folder's trailing "/"; the whole path when it has
    // no "/".
    void getName(QZ_String& out) const;
    int getKind();
    // Packed (year * 256 + month) * 256 + day in UTC; 1 after a failed query. Also sets the
    // existence state, so it doubles as the existence test.
    int getDateModified();
    bool exists();
    // Writes the folder holding this entry into target's path; returns 0.
    int getParentPath(QZ_FileObject& target) const;
    int remove();

protected:
    // Index of the "/" before the last name, skipping a trailing "/"; -1 when none.
    int lastSeparatorBeforeName() const;
    // The folder above, ending with "/"; out is untouched when there is none.
    void parentFolder(QZ_String& out) const;

    QZ_String path;
    int kind;
    int state;
    int dateModified;
};
