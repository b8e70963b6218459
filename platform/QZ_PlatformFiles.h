// Stand-ins for the Win32 file, folder and shell calls of the file layer, over POSIX. Paths
// are UTF-16 with "/" separators; they become UTF-8 only here, at the OS boundary. Every
// call returns a Win32 error code (0 success) as the file objects report it. Not for the
// audio thread: every call may block on the disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace QZ_Platform
{

// --- Win32 error codes ------------------------------------------------------------------
constexpr int kErrorFileNotFound = 2;
constexpr int kErrorPathNotFound = 3;
constexpr int kErrorAccessDenied = 5;
constexpr int kErrorInvalidHandle = 6;
constexpr int kErrorGenFailure = 31;
constexpr int kErrorFileExists = 80;
constexpr int kErrorInvalidParameter = 87;
constexpr int kErrorDiskFull = 112;
constexpr int kErrorNegativeSeek = 131;
constexpr int kErrorDirNotEmpty = 145;
constexpr int kErrorAlreadyExists = 183;
constexpr int kErrorFilenameTooLong = 206;

// The code an errno value stands for; EEXIST becomes existsCode (80 for files, 183 for
// folders), an errno of 0 becomes kErrorGenFailure so that a failure never reads as success.
int win32ErrorFromErrno(int err, int existsCode = kErrorFileExists);

// --- files (CreateFileW, ReadFile, WriteFile, SetFilePointerEx, GetFileSizeEx) ----------
using FileHandle = int;
constexpr FileHandle kInvalidFileHandle = -1;

enum FileAccess : int
{
    kAccessNone = 0,
    kAccessRead = 1,
    kAccessWrite = 2,
    kAccessReadWrite = 3,
};

enum class FileCreation
{
    OpenExisting,
    CreateNew,    // fails with 80 when the entry exists
    CreateAlways, // empties an existing file
};

enum class SeekOrigin
{
    Begin,
    Current,
    End,
};

// Opening a folder as a file fails with 5, as on Windows. On failure errno holds the cause
// (EISDIR for a folder).
int createFile(const char16_t* path, int access, FileCreation creation, FileHandle& handle);
int closeFile(FileHandle handle);
// Reads or writes until count bytes or the end of the file; the counts are set on failure too.
int readFile(FileHandle handle, void* buffer, int count, int& bytesRead);
int writeFile(FileHandle handle, const void* buffer, int count, int& bytesWritten);
int seekFile(FileHandle handle, std::int64_t offset, SeekOrigin origin, std::int64_t* newPosition);
int getFileSize(FileHandle handle, std::int64_t& size);

// --- entries (GetFileAttributesW, the date query, CreateDirectoryW, DeleteFileW, ...) ----
// A symbolic link counts as what it points to; a dangling one exists as a plain file, as a
// Windows shortcut file would.
int getFileAttributes(const char16_t* path, bool& isDirectory);
// Last-write date in UTC (FileTimeToSystemTime without local-time conversion).
int getLastWriteDate(const char16_t* path, int& year, int& month, int& day);
int createDirectory(const char16_t* path); // mode 0755; an existing entry gives 183
// Whether new files can be made in the folder: false for a missing folder, one without write
// permission, and one on a read-only mount (which refuses root too).
bool canCreateFilesIn(const char16_t* folderPath);
int deleteFile(const char16_t* path);
int removeDirectory(const char16_t* path);

// --- copying and moving (CopyFileW without overwriting, MoveFileExW with copying allowed) --
// Neither ever replaces an existing target. Unlike the calls above, both return the system
// error number (errno) of the failure, 0 on success, for the callers' "says %d" traces.
// A move across file systems copies, then deletes the source; when the source cannot be
// deleted the copy is removed again and the move fails.
int copyFileNoReplace(const char16_t* from, const char16_t* to);
int moveFileNoReplace(const char16_t* from, const char16_t* to);

// --- name order (the order NTFS lists a folder in) -----------------------------------------
// Every listing of this layer and above goes by this order, so that it is the same on every
// machine. Names compare character by character with letters folded to capitals (ASCII, Latin-1
// and Latin Extended-A; a fixed table, whatever the locale); names equal that way go by their
// bytes. UTF-8 names; a byte that is no part of valid UTF-8 compares as U+FFFD, as the name
// reaches callers. Negative, zero or positive, as strcmp.
int compareNames(std::string_view a, std::string_view b);
inline bool nameLess(std::string_view a, std::string_view b)
{
    return compareNames(a, b) < 0;
}

// --- listings (FindFirstFileW, FindNextFileW, FindClose) ---------------------------------
// "." and ".." first, then the entries in name order: the folder is read whole when the
// listing starts, so entries made or removed after that do not show.
constexpr int kMaxNameUnits = 512;
struct FindData
{
    char16_t name[kMaxNameUnits];
    bool isDirectory;
};
struct FindContext;
using FindHandle = FindContext*;
// Null when the folder cannot be listed (errno then says why) or is empty (errno 0).
FindHandle findFirstFile(const char16_t* folderPath, FindData& data);
bool findNextFile(FindHandle handle, FindData& data);
void findClose(FindHandle handle);

// --- shell folders (SHGetFolderPathW) ------------------------------------------------------
enum ShellFolder : int
{
    kShellFolderPersonal = 5,         // the user's documents
    kShellFolderDesktop = 16,
    kShellFolderProgramFiles = 38,    // the product's base folder
    kShellFolderCommonDocuments = 46, // shared documents: the user's documents here
};
// Writes the folder's path without a trailing "/" and makes the folder when create is set.
// ZELQUORIN_BASE, when set, holds every one of them: base, base/Desktop, base/Documents.
int getShellFolderPath(int folder, bool create, char16_t* out, int capacity);

// --- module path (GetModuleFileNameW) ----------------------------------------------------
// Full path of the binary that holds this code (dladdr), or the override when one is set.
int getModuleFilePath(char16_t* out, int capacity);
// Tests stand in another library path; null removes the override.
void setModuleFilePathOverride(const char16_t* path);
// Full path of the running program (the process module); a Win32 error code, 0 on success.
int getProcessFilePath(char16_t* out, int capacity);

// --- shortcuts (the shell link object) --------------------------------------------------------
// A shortcut here is a symbolic link: true with its resolved target when linkPath is a
// symbolic link whose target exists and fits; false otherwise.
bool resolveSymbolicLink(const char16_t* linkPath, char16_t* target, int capacity);

// --- private temporary files (GetTempPathW for files other users must not touch) -------------
// A folder that only this user can enter: $ZELQUORIN_BASE/Temp when that variable is set,
// else $XDG_RUNTIME_DIR/zelquorin, else ${TMPDIR:-/tmp}/zelquorin-<uid>. It is made with mode
// 0700 when missing; an existing entry is used only when it is a real folder (not a link)
// owned by this user, and its mode is narrowed to 0700. Written without a trailing "/".
int getPrivateTempFolder(char16_t* out, int capacity);
// Writes the bytes to a fresh unique file in the folder, then renames it to name, so an entry
// already under that name (a planted link included) is replaced, never followed. The full path
// is written to pathOut when it is given. name must be a plain file name.
int replaceFileContents(const char16_t* folder, const char16_t* name, const void* data, std::size_t size,
                        char16_t* pathOut = nullptr, int pathCapacity = 0);

// --- whole files written safely (a temporary file beside the target, renamed over it) ----
enum class WholeFileMode
{
    Replace,  // an existing file is replaced
    NewOnly,  // an existing entry is never touched: fails with EEXIST
};
// Writes size bytes to a fresh temporary file in path's folder, checks every write, the
// fsync and the close, and only then renames it to path; a symbolic link at path is followed,
// so the file it points to is the one replaced. A new file gets mode 0644 less the umask, a
// replaced one keeps its mode. On any failure the temporary file is removed and the entry at
// path is left byte for byte as it was. Returns 0 or the errno of the failure; failedCall,
// when given, names the system call that failed ("write", "fsync", "close", "rename", ...).
int writeWholeFile(const char16_t* path, const void* data, std::size_t size, WholeFileMode mode,
                   const char** failedCall = nullptr);

// --- write fault (tests) ----------------------------------------------------------------------
// Every write through this layer (writeFile, writeWholeFile and the copies) fails with err, as
// a full disk would, once `bytes` more bytes have been written; the bytes before that land. A
// negative count removes the fault. Process-wide.
void setWriteFault(std::int64_t bytes, int err);

// --- listing count (tests) -------------------------------------------------------------------
// The work findFirstFile has done in this process: the folders it listed and the entries it
// read from them. A test compares the work of two runs where a time would measure the machine.
struct ListingCount
{
    std::uint64_t folders = 0;
    std::uint64_t entries = 0;
};
ListingCount listingCount();

// --- C runtime streams --------------------------------------------------------------------
std::FILE* openStream(const char16_t* path, const char* mode);

// --- log files (the trace's files) ------------------------------------------------------------
enum class LogFileOpening
{
    Append, // written on at its end; made with mode 0644 less the umask when missing
    // Only a file that is there already, emptied unless this process holds it open already
    // (a host tool and the plug-in it loads each have a trace; a plug-in may be loaded anew),
    // and written on at its end, so that no writer in the process overwrites another's lines.
    EmptyOncePerProcess,
};
// A write stream on the log file at path, or null with errno set. Only a regular file is used
// (a symbolic link to one counts, so a user may keep the log elsewhere): a FIFO, a device, a
// socket or a folder is left alone (errno EINVAL). The entry is looked at before it is opened
// and opened without waiting, so a FIFO that nobody reads never holds up the caller.
std::FILE* openLogFile(const char* path, LogFileOpening opening);
std::FILE* openLogFile(const char16_t* path, LogFileOpening opening);

} // namespace QZ_Platform
