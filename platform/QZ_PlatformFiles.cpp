// The file, folder and shell stand-ins over POSIX.
#include "QZ_PlatformFiles.h"
#include "QZ_PlatformErrorTable.h"
#include "QZ_PlatformUtf8.h"
#include "QZ_PlatformWriteFault.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace QZ_Platform
{

int win32ErrorFromErrno(int err, int existsCode)
{
    if (err == EEXIST)
        return existsCode;
    for (const ErrnoMapping& m : kErrnoToWin32)
        if (m.err == err)
            return m.win32;
    return kErrorGenFailure;
}

namespace
{
int lastError(int existsCode = kErrorFileExists)
{
    return win32ErrorFromErrno(errno, existsCode);
}
} // namespace

int createFile(const char16_t* path, int access, FileCreation creation, FileHandle& handle)
{
    handle = kInvalidFileHandle;
    const std::string name = utf16ToUtf8(path);
    int flags = O_CLOEXEC;
    switch (access & kAccessReadWrite)
    {
    case kAccessReadWrite: flags |= O_RDWR; break;
    case kAccessWrite: flags |= O_WRONLY; break;
    case kAccessRead: flags |= O_RDONLY; break;
    default: flags |= creation == FileCreation::OpenExisting ? O_RDONLY : O_WRONLY; break;
    }
    if (creation == FileCreation::CreateNew)
        flags |= O_CREAT | O_EXCL;
    else if (creation == FileCreation::CreateAlways)
        flags |= O_CREAT | O_TRUNC;
    const int fd = ::open(name.c_str(), flags, 0644);
    if (fd < 0)
        return lastError();
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))
    {
        ::close(fd);
        errno = EISDIR;
        return kErrorAccessDenied;
    }
    handle = fd;
    return 0;
}

int closeFile(FileHandle handle)
{
    return ::close(handle) == 0 ? 0 : lastError();
}

namespace
{
// Repeats a partial read or write until count bytes or, for reads, the end of the file.
template <typename Byte, typename Transfer>
int transferAll(FileHandle handle, Byte* bytes, int count, int& done, Transfer transfer)
{
    done = 0;
    while (done < count)
    {
        const ssize_t n = transfer(handle, bytes + done, std::size_t(count - done));
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return lastError();
        }
        if (n == 0)
            break;
        done += int(n);
    }
    return 0;
}
} // namespace

int readFile(FileHandle handle, void* buffer, int count, int& bytesRead)
{
    return transferAll(handle, static_cast<char*>(buffer), count, bytesRead, ::read);
}

int writeFile(FileHandle handle, const void* buffer, int count, int& bytesWritten)
{
    return transferAll(handle, static_cast<const char*>(buffer), count, bytesWritten, writeAllowed);
}

int seekFile(FileHandle handle, std::int64_t offset, SeekOrigin origin, std::int64_t* newPosition)
{
    const int whence = origin == SeekOrigin::End ? SEEK_END : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_SET;
    const off_t result = ::lseek(handle, off_t(offset), whence);
    if (result < 0)
        return errno == EINVAL ? kErrorNegativeSeek : lastError();
    if (newPosition)
        *newPosition = result;
    return 0;
}

int getFileSize(FileHandle handle, std::int64_t& size)
{
    struct stat st;
    if (::fstat(handle, &st) != 0)
        return lastError();
    size = st.st_size;
    return 0;
}

int getFileAttributes(const char16_t* path, bool& isDirectory)
{
    const std::string name = utf16ToUtf8(path);
    // The entry itself first: most paths asked for are missing (the folder probes) or no link,
    // and one call answers those. A link is followed; one that leads nowhere still exists.
    struct stat st;
    if (::lstat(name.c_str(), &st) != 0)
        return lastError();
    if (S_ISLNK(st.st_mode))
    {
        struct stat target;
        isDirectory = ::stat(name.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
        return 0;
    }
    isDirectory = S_ISDIR(st.st_mode);
    return 0;
}

int getLastWriteDate(const char16_t* path, int& year, int& month, int& day)
{
    const std::string name = utf16ToUtf8(path);
    // Opened like the original's date query, so an unreadable entry fails the same way.
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return lastError();
    struct stat st;
    const int statResult = ::fstat(fd, &st);
    const int code = statResult == 0 ? 0 : lastError();
    ::close(fd);
    if (code != 0)
        return code;
    std::tm utc{};
    const std::time_t seconds = st.st_mtim.tv_sec;
    if (!::gmtime_r(&seconds, &utc))
        return kErrorInvalidParameter;
    year = utc.tm_year + 1900;
    month = utc.tm_mon + 1;
    day = utc.tm_mday;
    return 0;
}

int createDirectory(const char16_t* path)
{
    return ::mkdir(utf16ToUtf8(path).c_str(), 0755) == 0 ? 0 : lastError(kErrorAlreadyExists);
}

bool canCreateFilesIn(const char16_t* folderPath)
{
    // access() answers for the file system as well as the permission bits: EROFS on a
    // read-only mount, whoever asks.
    return ::access(utf16ToUtf8(folderPath).c_str(), W_OK | X_OK) == 0;
}

int deleteFile(const char16_t* path)
{
    return ::unlink(utf16ToUtf8(path).c_str()) == 0 ? 0 : lastError();
}

int removeDirectory(const char16_t* path)
{
    return ::rmdir(utf16ToUtf8(path).c_str()) == 0 ? 0 : lastError();
}

struct FindContext
{
    struct Entry
    {
        std::string name;
        bool isDirectory;
    };
    std::vector<Entry> entries;
    std::size_t next = 0;
};

namespace
{
bool isDirectoryEntry(const std::string& folder, const dirent& entry)
{
    if (entry.d_type == DT_DIR)
        return true;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN)
        return false;
    struct stat st;
    const std::string full = folder + "/" + entry.d_name;
    return ::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "." and ".." lead, as Windows lists them; the rest go by name.
bool listedBefore(const FindContext::Entry& a, const FindContext::Entry& b)
{
    const auto rank = [](const std::string& name) { return name == "." ? 0 : name == ".." ? 1 : 2; };
    const int ra = rank(a.name);
    const int rb = rank(b.name);
    return ra != rb ? ra < rb : nameLess(a.name, b.name);
}

bool handOut(FindContext& context, FindData& data)
{
    while (context.next < context.entries.size())
    {
        const FindContext::Entry& entry = context.entries[context.next++];
        // A name that does not fit the record cannot be named by the caller either.
        if (!utf8ToUtf16(entry.name.c_str(), data.name, kMaxNameUnits))
            continue;
        data.isDirectory = entry.isDirectory;
        return true;
    }
    return false;
}
} // namespace

namespace
{
std::atomic<std::uint64_t> foldersListed{0};
std::atomic<std::uint64_t> entriesRead{0};
} // namespace

FindHandle findFirstFile(const char16_t* folderPath, FindData& data)
{
    const std::string folder = utf16ToUtf8(folderPath);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return nullptr;
    // Read whole and sorted: the disk's own order (a hash order on ext4) differs from machine
    // to machine, and callers expect the order NTFS lists a folder in.
    auto* context = new FindContext{};
    while (const dirent* entry = ::readdir(dir))
        context->entries.push_back({entry->d_name, isDirectoryEntry(folder, *entry)});
    ::closedir(dir);
    foldersListed.fetch_add(1, std::memory_order_relaxed);
    entriesRead.fetch_add(context->entries.size(), std::memory_order_relaxed);
    std::sort(context->entries.begin(), context->entries.end(), listedBefore);
    if (!handOut(*context, data))
    {
        findClose(context);
        errno = 0;
        return nullptr;
    }
    return context;
}

ListingCount listingCount()
{
    return {foldersListed.load(std::memory_order_relaxed), entriesRead.load(std::memory_order_relaxed)};
}

bool findNextFile(FindHandle handle, FindData& data)
{
    return handle && handOut(*handle, data);
}

void findClose(FindHandle handle)
{
    delete handle;
}

std::FILE* openStream(const char16_t* path, const char* mode)
{
    return std::fopen(utf16ToUtf8(path).c_str(), mode);
}

} // namespace QZ_Platform
