// The filesystem over one folder on disk: mapping virtual paths to disk paths.
#include "QZ_PlatformFilesystem.h"

#include "QZ_Directory.h"
#include "QZ_PlatformFiles.h"
#include "QZ_PlatformUtf8.h"
#include "QZ_String.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Disk paths use '/', the path class keeps '\'.
QZ_String diskText(const path& p)
{
    QZ_String text(p.w_str());
    // Read through the units: the checked index measures the text at every step.
    const char16_t* units = text.chars();
    const int length = text.length();
    for (int i = 0; i < length; ++i)
    {
        if (units[i] == u'\\')
            text[i] = u'/';
    }
    return text;
}

bool isSeparator(char16_t c)
{
    return c == u'\\' || c == u'/';
}
} // namespace

QZ_PlatformFilesystem::QZ_PlatformFilesystem(const char* folder) : root(folder)
{
    checkRoot();
}

QZ_PlatformFilesystem::QZ_PlatformFilesystem(const char16_t* folder) : root(folder)
{
    checkRoot();
}

void QZ_PlatformFilesystem::checkRoot()
{
    // A relative root would put files wherever the host's working folder happens to be.
    usable = isSeparator(root.w_str()[0]) && isSafePath(root);
    if (!usable)
        QZ_STD::trace("Error! unusable folder for a filesystem: \"%s\"", root.c_str('/'));
}

bool QZ_PlatformFilesystem::map(path p, QZ_String& folder, QZ_String& name, path& full)
{
    if (!usable || !isSafePath(p))
        return false;
    full = root / p;
    folder = diskText(full.parent_path());
    name = diskText(full.filename());
    return true;
}

std::string QZ_PlatformFilesystem::nativePath(path p)
{
    if (!usable || !isSafePath(p))
        return std::string();
    return QZ_Platform::utf16ToUtf8(diskText(root / p).chars());
}

std::string QZ_PlatformFilesystem::writablePath(path p)
{
    return readOnly ? std::string() : nativePath(p);
}

bool QZ_PlatformFilesystem::lookup(path p, bool& isFolder)
{
    QZ_String folderText;
    QZ_String name;
    path full;
    isFolder = false;
    if (!map(p, folderText, name, full))
        return false;
    QZ_Directory folder(folderText);
    return folder.exists(name, &isFolder);
}

bool QZ_PlatformFilesystem::doExists(path p)
{
    bool isFolder = false;
    return lookup(p, isFolder);
}

bool QZ_PlatformFilesystem::doIsDirectory(path p)
{
    bool isFolder = false;
    return lookup(p, isFolder) && isFolder;
}

void QZ_PlatformFilesystem::doOpen(path p, boost::shared_ptr<QZ_VirtualFile>& result, int mode)
{
    QZ_String folderText;
    QZ_String name;
    path full;
    if (!map(p, folderText, name, full))
    {
        QZ_STD::trace("Failed to open file %s", p.c_str('/'));
        return;
    }
    QZ_Directory folder(folderText);
    QZ_File file;
    if (mode == kRead)
    {
        if (folder.getFile(name, file, false) != 0)
        {
            // The lookup's cause stays in errno for the caller.
            const int cause = errno;
            QZ_STD::trace("Failed to open file %s", full.c_str('/'));
            errno = cause;
            return;
        }
        result = boost::make_shared<QZ_VirtualFile_QZFile>(file, 0);
        return;
    }
    // Writing starts from an empty file that can be read back through the same handle.
    if (readOnly || folder.createFile(name, file, true) != 0)
    {
        QZ_STD::trace("Failed to create file %s", full.c_str('/'));
        return;
    }
    result = boost::make_shared<QZ_VirtualFile_QZFile>(file, 2);
}

void QZ_PlatformFilesystem::doList(path folder, std::vector<path>& result)
{
    if (!usable || !isSafePath(folder))
        return;
    // Entries read "folder\name" relative to the root, without a leading separator.
    const char16_t* relative = folder.w_str();
    while (isSeparator(*relative))
        ++relative;
    const path prefix(relative);
    const std::string disk = nativePath(folder);
    try
    {
        // In the order every listing of the platform comes in, not the disk's own.
        std::vector<std::string> names;
        for (std::filesystem::directory_iterator it(disk), end; it != end; ++it)
            names.push_back(it->path().filename().string());
        std::sort(names.begin(), names.end(), QZ_Platform::nameLess);
        char16_t name[1024];
        for (const std::string& entry : names)
        {
            if (!QZ_Platform::utf8ToUtf16(entry.c_str(), name, 1024))
                continue;
            result.push_back(prefix / path(name));
        }
    }
    catch (const std::filesystem::filesystem_error& e)
    {
        // A vanished or unreadable folder must not reach callers that list without care.
        QZ_STD::trace("Error! cannot list folder %s: %s", disk.c_str(), e.what());
    }
}
