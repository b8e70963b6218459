// errno values and the Win32 error codes the file layer reports for them. EEXIST is not
// here: it means 80 for a file and 183 for a folder (see win32ErrorFromErrno).
#pragma once

#include "QZ_PlatformFiles.h"

#include <cerrno>

namespace QZ_Platform
{
struct ErrnoMapping
{
    int err;
    int win32;
};

inline constexpr ErrnoMapping kErrnoToWin32[] = {
    {ENOENT, kErrorFileNotFound},
    {ENOTDIR, kErrorFileNotFound},
    {EACCES, kErrorAccessDenied},
    {EPERM, kErrorAccessDenied},
    {EROFS, kErrorAccessDenied},
    {EISDIR, kErrorAccessDenied},
    {EBADF, kErrorInvalidHandle},
    {EINVAL, kErrorInvalidParameter},
    {ENOSPC, kErrorDiskFull},
    {EDQUOT, kErrorDiskFull},
    {ENOTEMPTY, kErrorDirNotEmpty},
    {ENAMETOOLONG, kErrorFilenameTooLong},
    {ELOOP, kErrorPathNotFound},
};
} // namespace QZ_Platform
