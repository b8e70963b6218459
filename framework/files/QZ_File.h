// One file on disk, read and written through an OS handle. Opens existing files only: a new
// file is made by QZ_Directory::createFile or QZ_Directory::getFile first. Every operation
// returns a Win32 error code. The owner closes the file; the destructor does not.
#pragma once

#include "QZ_FileObject.h"
#include "QZ_PlatformFiles.h"

#include <cstdint>

class QZ_File : public QZ_FileObject
{
public:
    enum Mode : int
    {
        kModeRead = 0,
        kModeWrite = 1,
        kModeReadWrite = 2, // and any other value
    };
    // Seek origins: 1 is the end and 2 the current position, not the C library's order.
    enum Origin : int
    {
        kOriginStart = 0,
        kOriginEnd = 1,
        kOriginCurrent = 2,
    };

    QZ_File();
    explicit QZ_File(const QZ_String& path);

    // The first failure in the process also shows the "zavo Error 3" notice.
    int open(int mode);
    int close();
    int read(void* buffer, int count, int& bytesRead);
    int write(const void* buffer, int count, int& bytesWritten);
    int seek(std::int64_t offset, int origin);
    int tell(std::int64_t& position);
    int getSize(std::int64_t& size);
    bool isOpen() const { return handle != QZ_Platform::kInvalidFileHandle; }

private:
    QZ_Platform::FileHandle handle;
};
