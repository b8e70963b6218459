// Copying and moving files without replacing an existing target.
#include "QZ_PlatformFiles.h"
#include "QZ_PlatformUtf8.h"
#include "QZ_PlatformWriteFault.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace QZ_Platform
{

namespace
{
int failure()
{
    return errno != 0 ? errno : EIO;
}

int writeAll(int out, const char* bytes, ssize_t count)
{
    ssize_t done = 0;
    while (done < count)
    {
        const ssize_t w = writeAllowed(out, bytes + done, std::size_t(count - done));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return w < 0 ? failure() : ENOSPC;
        done += w;
    }
    return 0;
}

int copyBytes(int source, int out)
{
    char block[65536];
    for (;;)
    {
        const ssize_t n = ::read(source, block, sizeof block);
        if (n == 0)
            return 0;
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return failure();
        }
        if (const int code = writeAll(out, block, n); code != 0)
            return code;
    }
}

// Gives the finished temporary file the target's name unless an entry already has it.
int takeName(const std::string& temporary, const std::string& target)
{
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    const int code = failure();
    if (code != EINVAL && code != ENOSYS && code != ENOTSUP)
        return code;
    // File systems without the no-replace flag: a hard link fails on an existing target.
    if (::link(temporary.c_str(), target.c_str()) == 0)
    {
        ::unlink(temporary.c_str());
        return 0;
    }
    const int linkCode = failure();
    if (linkCode != EPERM && linkCode != ENOTSUP)
        return linkCode;
    // Nor hard links (FAT): the name is checked just before the rename.
    struct stat existing;
    if (::lstat(target.c_str(), &existing) == 0)
        return EEXIST;
    return ::rename(temporary.c_str(), target.c_str()) == 0 ? 0 : failure();
}

// Copies the bytes and the permission bits of an open file to a temporary file beside the
// target, and gives it the target's name only once every write, the flush and the close
// succeeded: a full disk or a crash never leaves a cut file under the user's name.
int copyOpenFile(int source, const std::string& target)
{
    struct stat st;
    if (::fstat(source, &st) != 0)
        return failure();
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    struct stat existing;
    if (::lstat(target.c_str(), &existing) == 0)
        return EEXIST;
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    // Short enough for any file system's name limit.
    const std::string name = (slash == std::string::npos ? target : target.substr(slash + 1)).substr(0, 160);
    std::string temporary = folder + "." + name + ".copy-XXXXXX";
    const int out = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (out < 0)
        return failure();
    int code = ::fchmod(out, st.st_mode & 0777) != 0 ? failure() : 0;
    if (code == 0)
        code = copyBytes(source, out);
    if (code == 0 && ::fsync(out) != 0 && errno != EINVAL && errno != EROFS)
        code = failure();
    if (::close(out) != 0 && code == 0)
        code = failure();
    if (code == 0)
        code = takeName(temporary, target);
    if (code != 0)
        ::unlink(temporary.c_str());
    return code;
}
} // namespace

int copyFileNoReplace(const char16_t* from, const char16_t* to)
{
    const std::string source = utf16ToUtf8(from);
    const std::string target = utf16ToUtf8(to);
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return failure();
    const int code = copyOpenFile(in, target);
    ::close(in);
    return code;
}

int moveFileNoReplace(const char16_t* from, const char16_t* to)
{
    const std::string source = utf16ToUtf8(from);
    const std::string target = utf16ToUtf8(to);
    // rename() would silently replace the target.
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    int code = failure();
    if (code == EINVAL || code == ENOSYS || code == ENOTSUP)
    {
        // File systems without the no-replace flag: a hard link fails on an existing target.
        if (::link(source.c_str(), target.c_str()) == 0)
        {
            if (::unlink(source.c_str()) == 0)
                return 0;
            code = failure();
            ::unlink(target.c_str());
            return code;
        }
        code = failure();
    }
    if (code != EXDEV && code != EPERM)
        return code;
    // Another volume (or no hard links): copy, then delete the source.
    if (const int copied = copyFileNoReplace(from, to); copied != 0)
        return copied;
    if (::unlink(source.c_str()) != 0)
    {
        code = failure();
        ::unlink(target.c_str());
        return code;
    }
    return 0;
}

} // namespace QZ_Platform
