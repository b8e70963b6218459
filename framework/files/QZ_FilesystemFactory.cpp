// Building an instance's root filesystem and its data, patch and support paths.
#include "QZ_FilesystemFactory.h"

#include "QZ_Directory.h"
#include "QZ_DirectoryIterator.h"
#include "QZ_Folders.h"
#include "QZ_PlatformFilesystem.h"

#include <boost/make_shared.hpp>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace
{
const char* const kMaker = "zavo";

QZ_String folderOf(QZ_FolderKind kind, const char* product, int& code)
{
    QZ_Directory folder;
    code = getFolder(folder, kind, kFolderOptionShared, kMaker, product);
    QZ_String text;
    folder.getPath(text);
    return text;
}

// An unavailable folder is an empty filesystem: nothing exists in it, opens give the error
// file, and nothing is ever written relative to the working folder.
boost::shared_ptr<QZ_Filesystem> filesystemOver(const QZ_String& folder)
{
    if (folder.isEmpty())
        return boost::make_shared<QZ_Filesystem>();
    return boost::make_shared<QZ_PlatformFilesystem>(folder.chars());
}

// Where the user's support folder cannot be had, the bundle's is read, as the preset lists
// show its factory presets then: read-only, so that nothing lands in the bundle either.
boost::shared_ptr<QZ_Filesystem> supportFilesystemOver(const QZ_String& folder)
{
    if (!folder.isEmpty())
        return filesystemOver(folder);
    QZ_Directory factory;
    if (getFactoryFolder(factory, kFolderSupport, nullptr) != 0)
        return boost::make_shared<QZ_Filesystem>();
    QZ_String text;
    factory.getPath(text);
    QZ_STD::trace("the user's support folder cannot be made: the bundle's is read, read-only");
    auto support = boost::make_shared<QZ_PlatformFilesystem>(text.chars());
    support->makeReadOnly();
    return support;
}

// Where the user's preset folder exists but cannot be read, the bundle's presets are read, as
// the preset lists show them then: read-only. Null where the bundle has none.
boost::shared_ptr<QZ_Filesystem> factoryPresetsInPlaceOf(const QZ_String& folder, int err, const char* product)
{
    QZ_Directory factory;
    if (getFactoryFolder(factory, kFolderPresets, product) != 0)
        return nullptr;
    QZ_String text;
    factory.getPath(text);
    QZ_STD::trace("the user's preset folder %S cannot be read (%s): the bundle's is read, read-only", &folder,
                  std::strerror(err));
    auto presets = boost::make_shared<QZ_PlatformFilesystem>(text.chars());
    presets->makeReadOnly();
    return presets;
}
} // namespace

bool svnFilter(const path& p)
{
    return p.filename() == path(".svn");
}

QZ_String QZ_FilesystemFactory::getPatchesPath(const char*, const char* product)
{
    int code = 0;
    QZ_String folder = folderOf(kFolderPresets, product, code);
    return code == 0 ? folder : QZ_String();
}

QZ_String QZ_FilesystemFactory::getSupportPath(const char* name)
{
    int code = 0;
    QZ_String folder = folderOf(kFolderSupport, name, code);
    if (code == 0)
        return folder;
    // Where the folder stopped is a level above the support folder (the base folder, when a
    // file takes the maker folder's place): the support files must not land among its others.
    QZ_STD::trace("File Error in file %s line %d", "QZ_FilesystemFactory.cpp", 161);
    return QZ_String();
}

QZ_String QZ_FilesystemFactory::getDataPath(const char* product)
{
    int code = 0;
    QZ_String folder = folderOf(kFolderData, product, code);
    return code == 0 ? folder : QZ_String();
}

boost::shared_ptr<QZ_Filesystem> QZ_FilesystemFactory::createFilesystem(const char* name, const char* product)
{
    boost::shared_ptr<QZ_Filesystem> root = boost::make_shared<QZ_Filesystem>();
    root->addFilter(&svnFilter);

    root->mount("/module-patches", supportFilesystemOver(getSupportPath(name)));

    boost::shared_ptr<QZ_Filesystem> patches;
    try
    {
        const QZ_String folder = getPatchesPath(name, product);
        const int unreadable = folder.isEmpty() ? 0 : QZ_DirectoryIterator::listingError(folder);
        if (unreadable != 0 && unreadable != ENOENT)
            patches = factoryPresetsInPlaceOf(folder, unreadable, product);
        else if (!folder.isEmpty())
        {
            boost::shared_ptr<QZ_PlatformFilesystem> presets = boost::make_shared<QZ_PlatformFilesystem>(folder.chars());
            if (presets->exists(path()))
            {
                if (!presets->exists(path("MIDI Programs")))
                    std::filesystem::create_directory(presets->nativePath(path("MIDI Programs")));
                patches = presets;
            }
        }
    }
    catch (const std::filesystem::filesystem_error&)
    {
        patches.reset();
    }
    if (!patches)
        patches = boost::make_shared<QZ_Filesystem>();
    root->mount("/patches", patches);

    root->mount("/support", supportFilesystemOver(getSupportPath(product)));
    root->mount("/data", filesystemOver(getDataPath(product)));
    return root;
}
