// The folders a walk down a folder tree has entered, by device and inode.
#include "QZ_PlatformFolderWalk.h"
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
} // namespace

FolderWalk::FolderWalk(const char* root)
{
    const std::string path(root ? root : "");
    realRoot = withSlash(resolved(path));
    firstTime(path);
}

FolderWalk::FolderWalk(const char16_t* root) : FolderWalk(root ? utf16ToUtf8(root).c_str() : "")
{
}

bool FolderWalk::firstTime(const std::string& path)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return true;
    return entered.insert({std::uint64_t(info.st_dev), std::uint64_t(info.st_ino)}).second;
}

bool FolderWalk::enter(const char* path)
{
    std::string text(path ? path : "");
    // "link/" would name the folder the link leads to, not the link.
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    struct stat own;
    if (!realRoot.empty() && ::lstat(text.c_str(), &own) == 0 && S_ISLNK(own.st_mode))
    {
        // The folder the link leads to is reached without it, or comes up again through it.
        const std::string target = withSlash(resolved(text));
        if (target.empty() || target.compare(0, realRoot.size(), realRoot) == 0)
            return false;
    }
    return firstTime(text);
}

bool FolderWalk::enter(const char16_t* path)
{
    return enter(path ? utf16ToUtf8(path).c_str() : "");
}

} // namespace QZ_Platform
