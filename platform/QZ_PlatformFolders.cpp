// Shell folders, the module path and shortcut resolution on Linux.
#include "QZ_PlatformFiles.h"
#include "QZ_PlatformLasting.h"
#include "QZ_PlatformUtf8.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace QZ_Platform
{
namespace
{
// Turns folder numbers, the loaded library, the running executable and symbolic links into
// absolute UTF-16 paths in a caller's buffer. A folder request goes through shellFolder, which
// picks a path from environment variables, then through makeFolders if the caller wants it
// created, and is converted from UTF-8 last. The module path comes from an override if one is set,
// otherwise from a copy resolved once and kept; overrideMutex guards both.
std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string homeFolder()
{
    return environment("HOME");
}

// XDG_DESKTOP_DIR from user-dirs.dirs ("$HOME/..." or an absolute path), else ~/Desktop.
std::string xdgDesktopFolder(const std::string& home)
{
    std::string config = environment("XDG_CONFIG_HOME");
    if (config.empty() && !home.empty())
        config = home + "/.config";
    if (!config.empty())
    {
        std::ifstream dirs(config + "/user-dirs.dirs");
        std::string line;
        const std::string key = "XDG_DESKTOP_DIR=\"";
        while (std::getline(dirs, line))
        {
            // The length test keeps the key's own opening quote from passing as the closing one;
            // without it a line ending right after the key would make the length below wrap round.
            if (line.compare(0, key.size(), key) != 0 || line.size() < key.size() + 1 || line.back() != '"')
                continue;
            // The key has 17 characters, so a 28-character line ending in "$HOME/Desk" plus its
            // quote yields 28 - 17 - 1 = 10 characters, and with a home of /home/u becomes
            // /home/u/Desk.
            std::string value = line.substr(key.size(), line.size() - key.size() - 1);
            if (value.compare(0, 5, "$HOME") == 0 && !home.empty())
                value = home + value.substr(5);
            if (!value.empty() && value[0] == '/')
                return value;
        }
    }
    return home.empty() ? std::string() : home + "/Desktop";
}

std::string withoutTrailingSlashes(std::string path)
{
    // Stops at one character, so the root "/" stays itself.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string shellFolder(int folder)
{
    const std::string base = withoutTrailingSlashes(environment("ZELQUORIN_BASE"));
    const std::string home = homeFolder();
    switch (folder)
    {
    case kShellFolderProgramFiles:
        if (!base.empty())
            return base;
        if (const std::string data = environment("XDG_DATA_HOME"); !data.empty())
            return data;
        return home.empty() ? std::string() : home + "/.local/share";
    case kShellFolderDesktop:
        return base.empty() ? xdgDesktopFolder(home) : base + "/Desktop";
    case kShellFolderPersonal:
    case kShellFolderCommonDocuments:
        if (!base.empty())
            return base + "/Documents";
        return home.empty() ? std::string() : home + "/Documents";
    // An unknown folder number gives an empty path, which getShellFolderPath reports as
    // kErrorPathNotFound.
    default:
        return std::string();
    }
}

// mkdir -p; the code of the first level that could not be made.
int makeFolders(const std::string& folder)
{
    // Most calls find the folder made: one look instead of a mkdir a level.
    struct stat st;
    if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return 0;
    // Starts at 1 to pass over the leading slash and runs to size() itself so that the last level
    // is made too: "/a/b" makes "/a" at 2 and "/a/b" at 4.
    for (std::size_t slash = 1; slash <= folder.size(); ++slash)
    {
        if (slash < folder.size() && folder[slash] != '/')
            continue;
        const std::string level = folder.substr(0, slash);
        // EEXIST also covers a level that another process makes meanwhile.
        if (::mkdir(level.c_str(), 0755) != 0 && errno != EEXIST)
            return win32ErrorFromErrno(errno);
    }
    // mkdir reports EEXIST for a plain file as well, so the final path is looked at again before
    // success is reported.
    if (::stat(folder.c_str(), &st) != 0)
        return win32ErrorFromErrno(errno);
    return S_ISDIR(st.st_mode) ? 0 : kErrorFileExists;
}

std::mutex overrideMutex;
std::u16string moduleOverride;
// Kept apart from the string so that an empty override still counts as set.
bool moduleOverrideSet = false;
// The library's resolved path: it cannot move while loaded, and resolving reads every level.
// Made at its first use: the library's load-time code asks before this file's globals are built.
std::u16string& resolvedModulePath()
{
    static Lasting<std::u16string> path;
    return *path;
}
} // namespace

int getShellFolderPath(int folder, bool create, char16_t* out, int capacity)
{
    const std::string path = withoutTrailingSlashes(shellFolder(folder));
    if (path.empty() || path[0] != '/')
        return kErrorPathNotFound; // nothing relative to the working folder
    if (create)
    {
        if (const int code = makeFolders(path); code != 0)
            return code;
    }
    return utf8ToUtf16(path.c_str(), out, capacity) ? 0 : kErrorFilenameTooLong;
}

int getModuleFilePath(char16_t* out, int capacity)
{
    // Held to the end, since the first call without an override also fills the kept path.
    std::lock_guard<std::mutex> lock(overrideMutex);
    if (moduleOverrideSet)
    {
        // Strictly less is needed, for the terminating zero: 10 units fit a capacity of 11, not
        // 10.
        if (int(moduleOverride.size()) >= capacity)
            return kErrorFilenameTooLong;
        moduleOverride.copy(out, moduleOverride.size());
        out[moduleOverride.size()] = 0;
        return 0;
    }
    std::u16string& modulePath = resolvedModulePath();
    if (modulePath.empty())
    {
        Dl_info info{};
        // Asking about a function of this library finds the library's file rather than the host's
        // executable.
        if (::dladdr(reinterpret_cast<void*>(&getModuleFilePath), &info) == 0 || !info.dli_fname)
            return kErrorFileNotFound;
        char resolved[PATH_MAX];
        if (!::realpath(info.dli_fname, resolved))
            return win32ErrorFromErrno(errno);
        char16_t wide[PATH_MAX];
        if (!utf8ToUtf16(resolved, wide, PATH_MAX))
            return kErrorFilenameTooLong;
        // Stored only after each step succeeded, so a failed lookup is tried again at the next
        // call.
        modulePath = wide;
    }
    if (int(modulePath.size()) >= capacity)
    {
        if (capacity > 0)
            out[0] = 0;
        return kErrorFilenameTooLong;
    }
    modulePath.copy(out, modulePath.size());
    out[modulePath.size()] = 0;
    return 0;
}

int getProcessFilePath(char16_t* out, int capacity)
{
    char resolved[PATH_MAX];
    // readlink adds no terminator; one byte is held back for it.
    const ssize_t length = ::readlink("/proc/self/exe", resolved, sizeof(resolved) - 1);
    if (length <= 0)
        return win32ErrorFromErrno(errno);
    resolved[length] = 0;
    return utf8ToUtf16(resolved, out, capacity) ? 0 : kErrorFilenameTooLong;
}

void setModuleFilePathOverride(const char16_t* path)
{
    std::lock_guard<std::mutex> lock(overrideMutex);
    // Null lifts the override, and the path resolved from the library applies again.
    moduleOverrideSet = path != nullptr;
    moduleOverride = path ? std::u16string(path) : std::u16string();
}

bool resolveSymbolicLink(const char16_t* linkPath, char16_t* target, int capacity)
{
    const std::string name = utf16ToUtf8(linkPath);
    struct stat st;
    // lstat looks at the link itself, where stat would follow it.
    if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return false;
    char resolved[PATH_MAX];
    // Follows a chain of links to its end; a link whose target is gone fails here.
    if (!::realpath(name.c_str(), resolved))
        return false;
    return utf8ToUtf16(resolved, target, capacity);
}

} // namespace QZ_Platform
