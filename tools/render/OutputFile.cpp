// The renderer's output files: a temporary file beside the target, renamed over it at the end.
#include "OutputFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A new file gets the mode an ordinary create gives it; read once, before any thread starts.
const mode_t kNewFileMode = [] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}();

std::string reason(int error)
{
    return std::strerror(error != 0 ? error : EIO);
}

// The file a write of path lands in: a symbolic link's target, followed through further
// links, also when it is still to be made.
std::string resolvedTarget(const std::string& path)
{
    namespace fs = std::filesystem;
    fs::path at = path;
    std::error_code error;
    for (int depth = 0; depth < 40 && fs::is_symlink(at, error); ++depth)
    {
        const fs::path next = fs::read_symlink(at, error);
        if (error)
            break;
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    return at.string();
}

bool canSeek(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode));
}

// An unnamed file in the temporary folder: nothing of it stays, however the run ends.
int unnamedTemporary()
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    std::string name = (error ? std::string("/tmp") : folder.string()) + "/zq_render.XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0)
        ::unlink(name.c_str());
    return fd;
}

bool writeAll(int fd, const char* bytes, std::size_t size)
{
    while (size > 0)
    {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}
} // namespace

OutputFile::~OutputFile()
{
    if (!committed)
        discard();
}

std::string OutputFile::open(const std::string& path, bool seekable)
{
    target = path;
    if (path == "-")
    {
        fd = STDOUT_FILENO;
    }
    else
    {
        const std::string resolved = resolvedTarget(path);
        struct stat st;
        const bool exists = ::stat(resolved.c_str(), &st) == 0;
        if (exists && S_ISDIR(st.st_mode))
            return reason(EISDIR);
        if (exists && ::access(resolved.c_str(), W_OK) != 0)
            return reason(errno);
        if (exists && !S_ISREG(st.st_mode))
        {
            // A device or a named pipe: written where it is.
            fd = ::open(resolved.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0)
                return reason(errno);
        }
        else
        {
            const std::size_t slash = resolved.rfind('/');
            const std::string folder = slash == std::string::npos ? std::string() : resolved.substr(0, slash + 1);
            const std::string name = slash == std::string::npos ? resolved : resolved.substr(slash + 1);
            // With the dot and six random characters the name stays within the 255 bytes allowed.
            temporary = folder + "." + name.substr(0, 200) + ".XXXXXX";
            fd = ::mkostemp(temporary.data(), O_CLOEXEC);
            if (fd < 0)
            {
                const int error = errno;
                temporary.clear();
                return reason(error);
            }
            if (::fchmod(fd, exists ? (st.st_mode & 07777) : kNewFileMode) != 0)
            {
                const int error = errno;
                discard();
                return reason(error);
            }
            target = resolved;
        }
    }
    if (seekable && temporary.empty() && !canSeek(fd))
    {
        // Written whole first, then copied where it cannot be sought back into.
        const int copy = unnamedTemporary();
        if (copy < 0)
        {
            const int error = errno;
            discard();
            return "no temporary file for the copy: " + reason(error);
        }
        outFd = fd;
        fd = copy;
        copyOut = true;
    }
    return "";
}

std::string OutputFile::write(const void* bytes, std::size_t size)
{
    return writeAll(fd, static_cast<const char*>(bytes), size) ? "" : reason(errno);
}

std::string OutputFile::commit()
{
    std::string error;
    if (copyOut)
    {
        std::vector<char> buffer(1 << 16);
        if (::lseek(fd, 0, SEEK_SET) != 0)
            error = reason(errno);
        while (error.empty())
        {
            const ssize_t n = ::read(fd, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                error = reason(errno);
            if (n <= 0)
                break;
            if (!writeAll(outFd, buffer.data(), static_cast<std::size_t>(n)))
                error = reason(errno);
        }
        ::close(fd);
        fd = outFd;
        outFd = -1;
    }
    // A failed close can be the first report of a write that did not reach the disk.
    if (fd >= 0 && fd != STDOUT_FILENO && ::close(fd) != 0 && error.empty())
        error = reason(errno);
    fd = -1;
    if (error.empty() && !temporary.empty() && ::rename(temporary.c_str(), target.c_str()) != 0)
        error = reason(errno);
    if (!error.empty())
    {
        discard();
        return error;
    }
    committed = true;
    return "";
}

void OutputFile::discard()
{
    if (outFd >= 0 && outFd != STDOUT_FILENO)
        ::close(outFd);
    outFd = -1;
    if (fd >= 0 && fd != STDOUT_FILENO)
        ::close(fd);
    fd = -1;
    if (!temporary.empty())
        ::unlink(temporary.c_str());
    temporary.clear();
}
