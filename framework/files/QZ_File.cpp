// One file on disk: opening, reading, writing and seeking through an OS handle.
#include "QZ_File.h"
#include "QZ_FileNotices.h"

#include <cerrno>

// Keeps one OS handle and passes each operation to the platform layer, returning its code
// unchanged. A new object holds the invalid handle; open replaces it, the transfer and position
// calls use it, and close puts the invalid value back, which is what isOpen tests. The position
// belongs to the handle, so reads, writes and seeks share it.
QZ_File::QZ_File() : QZ_FileObject(kKindFile), handle(QZ_Platform::kInvalidFileHandle) {}

QZ_File::QZ_File(const QZ_String& path) : QZ_FileObject(path, kKindFile), handle(QZ_Platform::kInvalidFileHandle) {}

int QZ_File::open(int mode)
{
    const int access = mode == kModeRead    ? QZ_Platform::kAccessRead
                       : mode == kModeWrite ? QZ_Platform::kAccessWrite
                                            : QZ_Platform::kAccessReadWrite;
    const int code = QZ_Platform::createFile(path.chars(), access, QZ_Platform::FileCreation::OpenExisting, handle);
    if (code != 0)
    {
        // Callers read the cause of the failure in errno: the notice must not change it.
        const int cause = errno;
        // Any mode but kModeRead counts as write access here, so a failed read-write open gets the
        // write wording.
        QZ_FileNotices::showOpenFailure(path, mode != kModeRead, cause);
        errno = cause;
    }
    return code;
}

int QZ_File::close()
{
    const int code = QZ_Platform::closeFile(handle);
    // Reset even when the close reports an error, so isOpen turns false and the old handle is not
    // used again.
    handle = QZ_Platform::kInvalidFileHandle;
    return code;
}

int QZ_File::read(void* buffer, int count, int& bytesRead)
{
    return QZ_Platform::readFile(handle, buffer, count, bytesRead);
}

int QZ_File::write(const void* buffer, int count, int& bytesWritten)
{
    return QZ_Platform::writeFile(handle, buffer, count, bytesWritten);
}

int QZ_File::seek(std::int64_t offset, int origin)
{
    // Origins are translated by name because their numbers differ from SEEK_CUR and SEEK_END; an
    // unknown value counts from the start. For example, seek(-10, kOriginEnd) in a 100-byte file
    // asks for position 90.
    const QZ_Platform::SeekOrigin from = origin == kOriginEnd       ? QZ_Platform::SeekOrigin::End
                                         : origin == kOriginCurrent ? QZ_Platform::SeekOrigin::Current
                                                                    : QZ_Platform::SeekOrigin::Begin;
    return QZ_Platform::seekFile(handle, offset, from, nullptr);
}

int QZ_File::tell(std::int64_t& position)
{
    // A move of 0 from the current position reports where the handle stands without shifting it.
    return QZ_Platform::seekFile(handle, 0, QZ_Platform::SeekOrigin::Current, &position);
}

int QZ_File::getSize(std::int64_t& size)
{
    return QZ_Platform::getFileSize(handle, size);
}
