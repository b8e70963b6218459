// Builds a plug-in instance's root filesystem: an empty root that hides ".svn" entries, with
// the product's folders mounted at "/module-patches", "/patches", "/support" and "/data".
// The audio manager and the view manager each make a factory as a local and keep the result
// for their lifetime. A folder that cannot be found or made is mounted as an empty filesystem;
// for the support folder, the bundle's own, read-only, where the bundle has one.
// The three folder queries are virtual so that self-checks can point them elsewhere.
#pragma once

#include "QZ_Filesystem.h"
#include "QZ_String.h"

class QZ_FilesystemFactory
{
public:
    QZ_FilesystemFactory() = default;
    virtual ~QZ_FilesystemFactory() = default;

    // The product's presets folder; empty when it cannot be found or made.
    virtual QZ_String getPatchesPath(const char* name, const char* product);
    // The maker's support folder (the same for every name); empty when it cannot be found or made.
    virtual QZ_String getSupportPath(const char* name);
    // The product's data folder; empty when it cannot be found or made.
    virtual QZ_String getDataPath(const char* product);

    // Never empty. Makes "MIDI Programs" in the presets folder when it is missing.
    boost::shared_ptr<QZ_Filesystem> createFilesystem(const char* name, const char* product);
};

// True for a path whose last segment is ".svn".
bool svnFilter(const path& p);
