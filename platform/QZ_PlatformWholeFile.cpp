// Whole files written through a temporary file beside them, and the tests' write fault.
#include "QZ_PlatformFiles.h"
#include "QZ_PlatformUtf8.h"
#include "QZ_PlatformWriteFault.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace QZ_Platform
{
namespace
{
std::atomic<std::int64_t> faultAllowance{-1};
std::atomic<int> faultErrno{ENOSPC};

// How much of the target's name the temporary name repeats: with the dot and the six
// random characters it stays below the 255 bytes a name may have.
constexpr std::size_t kTemporaryNameChars = 200;

struct Failure
{
    int err = 0;
    const char* call = nullptr;
    bool set(const char* what, int code)
    {
        err = code != 0 ? code : EIO;
        call = what;
        return false;
    }
};

// The file a write of path lands in: a symbolic link's target when it resolves.
std::string resolvedTarget(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return path;
    std::string target(real);
    std::free(real);
    return target;
}

bool writeAll(int fd, const unsigned char* bytes, std::size_t size, Failure& failure)
{
    std::size_t done = 0;
    while (done < size)
    {
        const ssize_t n = writeAllowed(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failure.set("write", errno);
        if (n == 0)
            return failure.set("write", ENOSPC);
        done += std::size_t(n);
    }
    return true;
}

// Moves the finished temporary file to its name; NewOnly never replaces an entry there.
bool moveIntoPlace(const std::string& temporary, const std::string& target, WholeFileMode mode, Failure& failure)
{
    if (mode == WholeFileMode::Replace)
        return ::rename(temporary.c_str(), target.c_str()) == 0 || failure.set("rename", errno);
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return failure.set("rename", errno);
    // A file system without the no-replace rename: a hard link fails on an existing entry too.
    if (::link(temporary.c_str(), target.c_str()) != 0)
        return failure.set("link", errno);
    ::unlink(temporary.c_str());
    return true;
}

// The folder's entry for the renamed file reaches the disk too; best effort, as some file
// systems refuse fsync on folders.
void syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}
} // namespace

ssize_t writeAllowed(int fd, const void* data, std::size_t count)
{
    std::int64_t allowance = faultAllowance.load(std::memory_order_acquire);
    for (;;)
    {
        if (allowance < 0)
            return ::write(fd, data, count);
        const std::size_t take = std::int64_t(count) < allowance ? count : std::size_t(allowance);
        if (take == 0 && count > 0)
        {
            errno = faultErrno.load(std::memory_order_relaxed);
            return -1;
        }
        if (faultAllowance.compare_exchange_weak(allowance, allowance - std::int64_t(take), std::memory_order_acq_rel))
        {
            const ssize_t n = ::write(fd, data, take);
            // Bytes the disk did not take stay allowed.
            if (n < ssize_t(take))
                faultAllowance.fetch_add(std::int64_t(take) - (n < 0 ? 0 : n), std::memory_order_acq_rel);
            return n;
        }
    }
}

void setWriteFault(std::int64_t bytes, int err)
{
    faultErrno.store(err != 0 ? err : ENOSPC, std::memory_order_relaxed);
    faultAllowance.store(bytes < 0 ? -1 : bytes, std::memory_order_release);
}

int writeWholeFile(const char16_t* path, const void* data, std::size_t size, WholeFileMode mode, const char** failedCall)
{
    Failure failure;
    if (failedCall)
        *failedCall = nullptr;
    const std::string target = path ? resolvedTarget(utf16ToUtf8(path)) : std::string();
    const std::size_t slash = target.rfind('/');
    if (target.empty() || (!data && size != 0) || slash == std::string::npos || slash + 1 == target.size())
    {
        if (failedCall)
            *failedCall = "open";
        return EINVAL;
    }
    const std::string folder = slash == 0 ? std::string("/") : target.substr(0, slash);
    const std::string name = target.substr(slash + 1);

    struct stat existing;
    const bool exists = ::lstat(target.c_str(), &existing) == 0;
    if (exists && mode == WholeFileMode::NewOnly)
    {
        if (failedCall)
            *failedCall = "open";
        return EEXIST;
    }

    std::string temporary = target.substr(0, slash + 1) + "." + name.substr(0, kTemporaryNameChars) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
    {
        if (failedCall)
            *failedCall = "open";
        return errno != 0 ? errno : EIO;
    }
    const mode_t permissions = exists && S_ISREG(existing.st_mode) ? (existing.st_mode & 07777) : 0644;
    bool ok = ::fchmod(fd, permissions) == 0 || failure.set("fchmod", errno);
    ok = ok && writeAll(fd, static_cast<const unsigned char*>(data), size, failure);
    ok = ok && (::fsync(fd) == 0 || failure.set("fsync", errno));
    // A failed close can be the first report of a write that did not reach the disk.
    const bool closed = ::close(fd) == 0;
    if (ok && !closed)
        ok = failure.set("close", errno);
    ok = ok && moveIntoPlace(temporary, target, mode, failure);
    if (!ok)
    {
        ::unlink(temporary.c_str());
        if (failedCall)
            *failedCall = failure.call;
        return failure.err;
    }
    syncFolder(folder);
    return 0;
}

} // namespace QZ_Platform
