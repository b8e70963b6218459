// A filesystem whose own files are those of one folder on disk (its root): the virtual path
// "a/b.txt" is root/a/b.txt. Mapped paths never leave the root, and a root that is empty or
// not absolute gives an empty filesystem rather than one relative to the working folder.
// Listings use std::filesystem; a folder that cannot be listed is traced and gives what was
// read. Made with boost::make_shared by the factory and the self-checks; not for the audio
// thread (every call touches the disk).
#pragma once

#include "QZ_Filesystem.h"

#include <string>

class QZ_String;

class QZ_PlatformFilesystem : public QZ_Filesystem
{
public:
    explicit QZ_PlatformFilesystem(const char* folder);      // ANSI text
    explicit QZ_PlatformFilesystem(const char16_t* folder);  // UTF-16 text

    // The disk path (UTF-8, '/' separators) that p maps to; empty when p is refused or the
    // root is unusable.
    std::string nativePath(path p) override;
    // nativePath's, unless the filesystem is read-only.
    std::string writablePath(path p) override;
    // From now on files are only read: opens for writing fail and nothing is saved. Called
    // right after construction, for a folder the plug-in must not change (the bundle's).
    void makeReadOnly() { readOnly = true; }

protected:
    bool doExists(path p) override;
    bool doIsDirectory(path p) override;
    void doOpen(path p, boost::shared_ptr<QZ_VirtualFile>& result, int mode) override;
    void doList(path folder, std::vector<path>& result) override;

private:
    void checkRoot();
    // Splits root / p into its folder and name; false when p cannot be mapped.
    bool map(path p, QZ_String& folder, QZ_String& name, path& full);
    bool lookup(path p, bool& isFolder);

    path root;
    bool usable = false;
    bool readOnly = false;
};
