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

// Copies the bytes and the permission bits of an open file into a new file; the new file is
// removed again when anything fails.
int copyOpenFile(int source, const std::string& target)
{
    struct stat st;
    if (::fstat(source, &st) != 0)
        return failure();
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777);
    if (out < 0)
        return failure();
    char block[65536];
    int code = 0;
    for (;;)
    {
        const ssize_t n = ::read(source, block, sizeof block);
        if (n == 0)
            break;
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            code = failure();
            break;
        }
        ssize_t done = 0;
        while (done < n)
        {
            const ssize_t w = writeAllowed(out, block + done, std::size_t(n - done));
            if (w < 0)
            {
                if (errno == EINTR)
                    continue;
                code = failure();
                break;
            }
            done += w;
        }
        if (code != 0)
            break;
    }
    // The copy counts only once it is on the disk: a full disk may report only here.
    if (code == 0 && ::fsync(out) != 0)
        code = failure();
    if (::close(out) != 0 && code == 0)
        code = failure();
    if (code != 0)
        ::unlink(target.c_str());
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
