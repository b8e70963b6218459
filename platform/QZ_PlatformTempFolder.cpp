// The private temporary folder and replace-by-rename writes.
#include "QZ_PlatformFiles.h"
#include "QZ_PlatformUtf8.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace QZ_Platform
{
namespace
{
// An unset variable reads as empty, so callers test for both cases with empty().
std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string withoutTrailingSlashes(std::string path)
{
    // The last character stays even when it is a slash, so "/tmp//" becomes "/tmp" but "/" remains
    // the root.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// 0 when path is (or now is) a folder of this user with mode 0700.
int ensurePrivateFolder(const std::string& path)
{
    // An existing entry is no error yet; the checks below decide whether it will do. mkdir makes
    // only the last level, so the parent must exist already.
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return win32ErrorFromErrno(errno, kErrorAlreadyExists);
    // O_NOFOLLOW | O_DIRECTORY refuses a link or a file under that name.
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return kErrorAccessDenied;
    struct stat info{};
    int result = 0;
    // The checks and fchmod work on the open descriptor, not the path, so they all concern the
    // same folder even if the name is pointed elsewhere meanwhile. The mode test includes the
    // set-id and sticky bits: 02700 is reset to 0700 too.
    if (fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid())
        result = kErrorAccessDenied;
    else if ((info.st_mode & 07777) != 0700 && fchmod(fd, 0700) != 0)
        result = kErrorAccessDenied;
    close(fd);
    return result;
}

bool copyOut(const std::string& text, char16_t* out, int capacity)
{
    return out && capacity > 0 && utf8ToUtf16(text.c_str(), out, capacity);
}
} // namespace

int getPrivateTempFolder(char16_t* out, int capacity)
{
    if (!out || capacity <= 0)
        return kErrorInvalidParameter;
    out[0] = 0;
    std::string folder;
    if (const std::string base = withoutTrailingSlashes(environment("ZELQUORIN_BASE")); !base.empty())
        folder = base + "/Temp";
    else if (const std::string runtime = withoutTrailingSlashes(environment("XDG_RUNTIME_DIR"));
             !runtime.empty() && runtime[0] == '/')
        folder = runtime + "/zelquorin";
    else
    {
        std::string tmp = withoutTrailingSlashes(environment("TMPDIR"));
        // A relative path would depend on the working directory, so it counts as unset.
        if (tmp.empty() || tmp[0] != '/')
            tmp = "/tmp";
        // Users share this parent folder, so the user id keeps their names apart: id 1000 without
        // TMPDIR gives "/tmp/zelquorin-1000".
        folder = tmp + "/zelquorin-" + std::to_string(unsigned(geteuid()));
    }
    if (const int error = ensurePrivateFolder(folder))
        return error;
    return copyOut(folder, out, capacity) ? 0 : kErrorFilenameTooLong;
}

int replaceFileContents(const char16_t* folder, const char16_t* name, const void* data, std::size_t size,
                        char16_t* pathOut, int pathCapacity)
{
    if (pathOut && pathCapacity > 0)
        pathOut[0] = 0;
    // Null data is allowed with size 0 and writes an empty file.
    if (!folder || !name || (!data && size != 0))
        return kErrorInvalidParameter;
    const std::string folderText = withoutTrailingSlashes(utf16ToUtf8(folder));
    const std::string nameText = utf16ToUtf8(name);
    // The name must be a single entry of the folder; a slash or dot name would lead elsewhere.
    if (folderText.empty() || nameText.empty() || nameText == "." || nameText == ".." ||
        nameText.find('/') != std::string::npos)
        return kErrorInvalidParameter;
    const std::string target = folderText + "/" + nameText;
    // The temporary file sits beside the target because rename cannot cross file systems. mkostemp
    // overwrites the X's in place, so pattern holds the real name for the rename and unlink below.
    std::string pattern = folderText + "/." + nameText + ".XXXXXX";
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return win32ErrorFromErrno(errno);
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t written = 0;
    int result = 0;
    while (written < size)
    {
        // A write may take only part: if 4 of 10 bytes go out, the next round sends 6 from offset
        // 4.
        const ssize_t n = write(fd, bytes + written, size - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            // A write of zero bytes sets no errno, so it is reported as a full disk.
            result = win32ErrorFromErrno(n < 0 ? errno : ENOSPC);
            break;
        }
        written += std::size_t(n);
    }
    // Closing can report a late write error, so it comes before the rename; an earlier error is
    // kept.
    if (close(fd) != 0 && result == 0)
        result = win32ErrorFromErrno(errno);
    if (result == 0 && rename(pattern.c_str(), target.c_str()) != 0)
        result = win32ErrorFromErrno(errno);
    if (result != 0)
    {
        unlink(pattern.c_str());
        return result;
    }
    // The file is already replaced here, so this error means only that its path did not fit.
    if (pathOut && pathCapacity > 0 && !copyOut(target, pathOut, pathCapacity))
        return kErrorFilenameTooLong;
    return 0;
}
} // namespace QZ_Platform
