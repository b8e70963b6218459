// The folders a walk down a folder tree has entered, by device and inode.
#include "QZ_PlatformFolderWalk.h"
#include "QZ_PlatformLasting.h"
#include "QZ_PlatformUtf8.h"

#include <cstdlib>
#include <sys/stat.h>

namespace QZ_Platform
{

namespace
{
// The path with every link resolved, or empty.
std::string resolved(const std::string& path)
{
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return std::string();
    std::string text(real);
    std::free(real);
    return text;
}

std::string withSlash(std::string path)
{
    if (!path.empty() && path.back() != '/')
        path.push_back('/');
    return path;
}

using Folder = std::pair<std::uint64_t, std::uint64_t>; // device, inode

Folder folderOf(const struct stat& info)
{
    return {std::uint64_t(info.st_dev), std::uint64_t(info.st_ino)};
}

// The system folders by device and inode, however a path spells them or links lead there, and
// the file systems of /proc, /sys and /dev where they are mounted apart from the root's: what
// they hold is the kernel's, thousands of folders with links back to / among them.
struct SystemFolders
{
    std::set<Folder> folders;
    std::set<std::uint64_t> devices;

    SystemFolders()
    {
        struct stat top;
        const bool topFound = ::stat("/", &top) == 0;
        if (topFound)
            folders.insert(folderOf(top));
        for (const char* path : {"/proc", "/sys", "/dev"})
        {
            struct stat info;
            if (::stat(path, &info) != 0)
                continue;
            folders.insert(folderOf(info));
            if (topFound && info.st_dev != top.st_dev)
                devices.insert(std::uint64_t(info.st_dev));
        }
    }

    bool holds(const struct stat& info) const
    {
        return devices.count(std::uint64_t(info.st_dev)) != 0 || folders.count(folderOf(info)) != 0;
    }
};

const SystemFolders& systemFolders()
{
    static const Lasting<SystemFolders> system;
    return *system;
}
} // namespace

FolderWalk::FolderWalk(const char* root, Trace trace) : root(root ? root : ""), trace(trace)
{
    realRoot = withSlash(resolved(this->root));
    struct stat info;
    if (::stat(this->root.c_str(), &info) == 0)
        entered.insert(folderOf(info));
}

FolderWalk::FolderWalk(const char16_t* root, Trace trace)
    : FolderWalk(root ? utf16ToUtf8(root).c_str() : "", trace)
{
}

bool FolderWalk::enter(const char* path)
{
    std::string text(path ? path : "");
    // "link/" would name the folder the link leads to, not the link.
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    bool linkOut = false;
    struct stat own;
    if (!realRoot.empty() && ::lstat(text.c_str(), &own) == 0 && S_ISLNK(own.st_mode))
    {
        // The folder the link leads to is reached without it, or comes up again through it.
        const std::string target = withSlash(resolved(text));
        if (target.empty() || target.compare(0, realRoot.size(), realRoot) == 0)
            return false;
        linkOut = true;
    }
    struct stat info;
    if (::stat(text.c_str(), &info) != 0)
        return true;
    const Folder folder = folderOf(info);
    if (systemFolders().holds(info) || entered.count(folder) != 0)
        return false;
    const bool outOfTree = reachedThroughLinkOut(text);
    if ((linkOut || outOfTree) && !takeFolderOutOfTree())
        return false;
    if (linkOut && !outOfTree)
        linksOut.push_back(text + '/');
    entered.insert(folder);
    return true;
}

bool FolderWalk::enter(const char16_t* path)
{
    return enter(path ? utf16ToUtf8(path).c_str() : "");
}

bool FolderWalk::reachedThroughLinkOut(const std::string& path) const
{
    for (const std::string& link : linksOut)
        if (path.compare(0, link.size(), link) == 0)
            return true;
    return false;
}

bool FolderWalk::takeFolderOutOfTree()
{
    if (foldersOutOfTree < kMaxFoldersOutOfTree)
    {
        ++foldersOutOfTree;
        return true;
    }
    if (!limitTraced && trace)
    {
        const std::string limit = std::to_string(kMaxFoldersOutOfTree);
        const std::string line = "links in " + root + " lead to more than " + limit +
                                 " folders outside it: the first " + limit +
                                 " are listed, the others left out";
        trace("%s", line.c_str());
    }
    limitTraced = true;
    return false;
}

} // namespace QZ_Platform
