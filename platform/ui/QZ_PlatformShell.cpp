// Opening links, folders and files with the desktop's handler.
#include "QZ_PlatformShell.h"

#include "QZ_Platform.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

// Checks a link or path and, when it passes, has a launcher start xdg-open with it. open and
// reveal do their checks first and then go through the local launch helper, which picks the
// installed launcher or the desktop one. The folder list and the launcher pointer are shared under
// settingsMutex, which is held just to read or change them, not during a launch. Until
// setAllowedFolders has filled the list, every path is refused.
extern char** environ;

namespace QZ_Platform
{
namespace
{
std::mutex settingsMutex;
std::vector<std::string> allowedFolders;
// Not owned: whoever installs a launcher must keep it alive while it is installed.
ShellLauncher* installedLauncher = nullptr;

class DesktopLauncher : public ShellLauncher
{
public:
    bool launch(const std::vector<std::string>& argv) override
    {
        if (argv.empty())
            return false;
        // The pointers refer to the strings in argv, which outlive the spawn call; the list must
        // end with a null pointer.
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        pid_t child = 0;
        // The result is an error number, not errno; 0 says that the child started, not that it
        // managed to open anything.
        if (posix_spawnp(&child, args[0], nullptr, nullptr, args.data(), environ) != 0)
            return false;
        // Reap it without blocking the caller.
        std::thread([child] {
            int status = 0;
            // A signal can interrupt the wait, so EINTR tries again. Without this wait the
            // finished child would remain a zombie.
            while (waitpid(child, &status, 0) < 0 && errno == EINTR)
            {
            }
        }).detach();
        return true;
    }
};

DesktopLauncher desktopLauncher;

// Gives "" when realpath fails, as for a path that does not exist; callers take that as a refusal.
std::string resolved(const std::string& path)
{
    char buffer[PATH_MAX];
    if (!realpath(path.c_str(), buffer))
        return {};
    return buffer;
}

bool isInside(const std::string& path, const std::string& folder)
{
    if (folder.empty())
        return false;
    if (path == folder)
        return true;
    // The closing slash keeps siblings out: for folder /data/qz the prefix is /data/qz/, which
    // /data/qzold/x does not match.
    const std::string prefix = folder.back() == '/' ? folder : folder + "/";
    return path.compare(0, prefix.size(), prefix) == 0;
}

bool insideAllowedFolder(const std::string& path)
{
    std::vector<std::string> folders;
    {
        std::lock_guard<std::mutex> lock(settingsMutex);
        // Working on a copy keeps the mutex free during the file system calls in resolved.
        folders = allowedFolders;
    }
    // The path is already resolved, so each folder must be too. One that does not resolve gives
    // "", which isInside turns down.
    for (const std::string& folder : folders)
        if (isInside(path, resolved(folder)))
            return true;
    return false;
}

ShellResult launch(std::vector<std::string> argv)
{
    ShellLauncher* launcher = nullptr;
    {
        std::lock_guard<std::mutex> lock(settingsMutex);
        launcher = installedLauncher ? installedLauncher : &desktopLauncher;
    }
    return launcher->launch(argv) ? ShellResult::Opened : ShellResult::Failed;
}

// Lowers only text, so prefix must be given in lower case.
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
    {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
        if (c != prefix[i])
            return false;
    }
    return true;
}
} // namespace

bool RecordingShellLauncher::launch(const std::vector<std::string>& argv)
{
    launched.push_back(argv);
    return succeed;
}

bool Shell::isAllowedLink(std::string_view link)
{
    for (const char c : link)
    {
        // As a signed char, a byte from 0x80 up would be negative and fall under the 0x20 test;
        // unsigned, it passes.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F || c == '"' || c == '\\' || c == '<' || c == '>' || c == '`')
            return false;
    }
    std::size_t rest = 0;
    if (startsWithIgnoringCase(link, "https://"))
        rest = 8;
    else if (startsWithIgnoringCase(link, "http://"))
        rest = 7;
    else if (startsWithIgnoringCase(link, "mailto:"))
        rest = 7;
    else
        return false;
    // Something must follow; a web link needs a host.
    if (link.size() <= rest || link[rest] == '/' || link[rest] == '?' || link[rest] == '#')
        return false;
    return true;
}

std::string Shell::allowedPath(std::string_view path, ShellTarget kind)
{
    // A NUL inside the text would end the C string early, so a shorter path than the given one
    // would be checked.
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string_view::npos || kind == ShellTarget::Link)
        return {};
    const std::string real = resolved(std::string(path));
    if (real.empty())
        return {};
    struct stat info{};
    if (stat(real.c_str(), &info) != 0)
        return {};
    if (kind == ShellTarget::Folder && !S_ISDIR(info.st_mode))
        return {};
    if (kind == ShellTarget::File && !S_ISREG(info.st_mode))
        return {};
    return insideAllowedFolder(real) ? real : std::string();
}

ShellResult Shell::open(ShellTarget kind, std::string_view text)
{
    if (kind == ShellTarget::Link)
    {
        if (!isAllowedLink(text))
        {
            debugOutput("Shell: refused link\n");
            return ShellResult::Refused;
        }
        return launch({"xdg-open", std::string(text)});
    }
    const std::string path = allowedPath(text, kind);
    if (path.empty())
    {
        debugOutput("Shell: refused path\n");
        return ShellResult::Refused;
    }
    return launch({"xdg-open", path});
}

ShellResult Shell::reveal(std::string_view path)
{
    if (path.empty() || path[0] != '/')
        return ShellResult::Refused;
    const std::string real = resolved(std::string(path));
    if (real.empty() || !insideAllowedFolder(real))
        return ShellResult::Refused;
    const std::size_t slash = real.find_last_of('/');
    // /data/qz/a.wav gives /data/qz; for an entry directly under the root the slash is at 0 and
    // the cut would leave "", hence "/".
    const std::string folder = slash == 0 ? std::string("/") : real.substr(0, slash);
    if (insideAllowedFolder(folder))
        return launch({"xdg-open", folder});
    // An allowed folder itself (the support folder, a preset list's root): its holder may lie
    // outside, so the folder opens instead.
    struct stat info{};
    if (stat(real.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return launch({"xdg-open", real});
    return ShellResult::Refused;
}

void Shell::setAllowedFolders(std::vector<std::string> folders)
{
    std::lock_guard<std::mutex> lock(settingsMutex);
    allowedFolders = std::move(folders);
}

ShellLauncher* Shell::setLauncher(ShellLauncher* launcher)
{
    std::lock_guard<std::mutex> lock(settingsMutex);
    ShellLauncher* previous = installedLauncher;
    installedLauncher = launcher;
    return previous;
}
} // namespace QZ_Platform
