// The trace's log files, opened only when they are regular files.
#include "QZ_PlatformFiles.h"
#include "QZ_PlatformUtf8.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace QZ_Platform
{
namespace
{
std::FILE* failWith(int fd, int err)
{
    ::close(fd);
    errno = err;
    return nullptr;
}

// Whether a descriptor of this process other than fd is open on the file fd is open on.
bool heldOpenAlready(int fd, const struct stat& file)
{
    DIR* listing = ::opendir("/proc/self/fd");
    if (!listing)
        return false;
    const int listingFd = ::dirfd(listing);
    bool held = false;
    while (const dirent* entry = ::readdir(listing))
    {
        char* end = nullptr;
        const long other = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != 0 || other == fd || other == listingFd)
            continue;
        struct stat info;
        if (::fstat(static_cast<int>(other), &info) == 0 && info.st_dev == file.st_dev && info.st_ino == file.st_ino)
        {
            held = true;
            break;
        }
    }
    ::closedir(listing);
    return held;
}
} // namespace

std::FILE* openLogFile(const char* path, LogFileOpening opening)
{
    // Looked at first: opening a FIFO waits for a reader, and opening a device may act on it.
    struct stat entry;
    if (::stat(path, &entry) == 0 && !S_ISREG(entry.st_mode))
    {
        errno = EINVAL;
        return nullptr;
    }
    // The entry may change between the look and the open: the open must not wait either, nor
    // make a terminal the process's own, and what it opened is looked at again.
    int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (opening == LogFileOpening::Append)
        flags |= O_CREAT;
    const int fd = ::open(path, flags, 0644);
    if (fd < 0)
        return nullptr;
    if (::fstat(fd, &entry) != 0)
        return failWith(fd, errno);
    if (!S_ISREG(entry.st_mode))
        return failWith(fd, EINVAL);
    const int status = ::fcntl(fd, F_GETFL);
    if (status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1)
        return failWith(fd, errno);
    // Emptied only now that it is known to be a file, and once in the process.
    if (opening == LogFileOpening::EmptyOncePerProcess && !heldOpenAlready(fd, entry) && ::ftruncate(fd, 0) != 0)
        return failWith(fd, errno);
    std::FILE* stream = ::fdopen(fd, "a");
    if (!stream)
        return failWith(fd, errno);
    return stream;
}

std::FILE* openLogFile(const char16_t* path, LogFileOpening opening)
{
    return openLogFile(utf16ToUtf8(path).c_str(), opening);
}

} // namespace QZ_Platform
