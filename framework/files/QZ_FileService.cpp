// The file handles of the virtual filesystem: buffered content, reads, writes, prints.
#include "QZ_FileService.h"

#include "QZ_Assert.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

// --- shared operations -----------------------------------------------------------------------

char QZ_VirtualFile::charAt(std::int64_t index)
{
    // Tested before size(), so that an error file answers 0 here without reaching the assertion in
    // its own size().
    if (hasError())
        return 0;
    const std::int64_t length = size();
    if (index < -length || index > length)
        return 0;
    const char* buffer = getContentBuffer();
    if (buffer == nullptr)
        return 0;
    // With a length of 10, index -1 reads buffer[9], -10 reads buffer[0] and 10 reads the
    // terminating zero.
    return buffer[index < 0 ? length + index : index];
}

void QZ_VirtualFile::fprintv(int maxLen, const char* format, QZ_STD::ArgList args)
{
    if (hasError() || maxLen <= 0)
        return;
    // One byte more than maxLen lets a text that does not fit be told from one that does.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[static_cast<std::size_t>(maxLen) + 1]);
    // The allocation does not throw, so a shortage of memory arrives here as null; the text is
    // dropped and the file's error state stays as it was.
    if (!buffer)
    {
        QZ_STD::trace("Error! fprintv: no memory for %d bytes", maxLen);
        return;
    }
    const int n = QZ_STD::snprintvArgs(buffer.get(), maxLen + 1, format, args);
    write(buffer.get(), n);
    if (n >= maxLen)
        QZ_STD::trace("fprintv: length exceeded maxLen!: %d >= %d", n, maxLen);
}

void QZ_VirtualFile::fprint(int maxLen, const char* format, ...)
{
    QZ_STD::ArgList args;
    va_list list;
    va_start(list, format);
    QZ_STD::collectArgs(args, format, list, false);
    va_end(list);
    fprintv(maxLen, format, args);
}

// --- disk file -----------------------------------------------------------------------------

QZ_VirtualFile_QZFile::QZ_VirtualFile_QZFile(const QZ_File& file, int mode) : file(file), mode(mode)
{
    // The parameter hides the member of the same name, so this-> is needed to open the handle's
    // own copy.
    check(this->file.open(mode));
    if (!error)
        check(this->file.seek(0, kFromStart));
}

// Nothing is written on destruction: edits in the content buffer are lost unless flush() ran
// before.
QZ_VirtualFile_QZFile::~QZ_VirtualFile_QZFile()
{
    file.close();
    dropContent();
}

void QZ_VirtualFile_QZFile::dropContent()
{
    std::free(content);
    content = nullptr;
    contentSize = 0;
}

std::int64_t QZ_VirtualFile_QZFile::size()
{
    if (error)
        return 0;
    std::int64_t bytes = 0;
    check(file.getSize(bytes));
    return error ? 0 : bytes;
}

int QZ_VirtualFile_QZFile::getDateModified(int kind)
{
    if (error || kind != 0)
        return 0;
    return file.getDateModified();
}

void QZ_VirtualFile_QZFile::seek(std::int64_t offset, int origin)
{
    if (!error)
        check(file.seek(offset, origin));
}

std::int64_t QZ_VirtualFile_QZFile::tell()
{
    if (error)
        return 0;
    std::int64_t position = 0;
    check(file.tell(position));
    return error ? 0 : position;
}

int QZ_VirtualFile_QZFile::write(const void* data, std::int64_t length)
{
    if (hasError() || length <= 0)
        return 0;
    // The file layer counts in int, so a longer request is cut to INT_MAX bytes; callers see it by
    // comparing the result with length.
    const int count = length > INT_MAX ? INT_MAX : static_cast<int>(length);
    int written = 0;
    check(file.write(data, count, written));
    // Dropped after the write, as data may lie in the cached buffer, and on failure too, since
    // some bytes may have reached the disk.
    dropContent();
    return written;
}

// A first call moves the file position, because it reads from the start; a call answered from the
// cache leaves it alone.
char* QZ_VirtualFile_QZFile::getContentBuffer()
{
    if (error)
        return nullptr;
    if (content != nullptr)
        return content;
    const std::int64_t bytes = size();
    if (error)
        return nullptr;
    // The limit of 16777216 bytes also keeps the int casts below within range.
    if (bytes > kMaxContentSize)
    {
        QZ_STD::trace("Error! file too large to read: %d bytes", static_cast<int>(bytes > INT_MAX ? INT_MAX : bytes));
        error = true;
        return nullptr;
    }
    // The extra zeroed byte ends the text, and it gives an empty file a one-byte buffer rather
    // than null.
    content = static_cast<char*>(std::calloc(static_cast<std::size_t>(bytes) + 1, 1));
    if (content == nullptr)
    {
        QZ_STD::trace("Error! no memory to read a file of %d bytes", static_cast<int>(bytes));
        error = true;
        return nullptr;
    }
    contentSize = bytes;
    int read = 0;
    check(file.seek(0, kFromStart));
    if (!error)
        check(file.read(content, static_cast<int>(bytes), read));
    return content;
}

char QZ_VirtualFile_QZFile::charAt(std::int64_t index)
{
    // Fetched before the range test, because contentSize is 0 until the content has been read.
    const char* buffer = getContentBuffer();
    if (buffer == nullptr || index < -contentSize || index > contentSize)
        return 0;
    return buffer[index < 0 ? contentSize + index : index];
}

bool QZ_VirtualFile_QZFile::load()
{
    if (error || (mode != 0 && mode != 2))
        return false;
    getContentBuffer();
    return !error;
}

bool QZ_VirtualFile_QZFile::flush()
{
    // A handle in mode 0 gets false without being put in error, so it stays usable for reading.
    if (error || (mode != 1 && mode != 2))
        return false;
    // Noted before getContentBuffer(), whose read may move it, and restored after the write.
    const std::int64_t position = tell();
    char* buffer = getContentBuffer();
    if (error || buffer == nullptr)
        return false;
    // What the buffer holds: the file may have grown on disk since it was read.
    const std::int64_t bytes = contentSize;
    seek(0, kFromStart);
    // write() frees the buffer it is handed; keep the bytes alive until it returns.
    content = nullptr;
    const int written = write(buffer, bytes);
    std::free(buffer);
    seek(position, kFromStart);
    // Writing does not shorten a file: if 10 bytes were read and it has since grown to 12, the
    // last two remain, the size differs and the flush fails.
    if (!error && written == bytes && size() == bytes)
        return true;
    error = true;
    return false;
}

// --- memory file ---------------------------------------------------------------------------

std::int64_t QZ_VirtualMemoryFile::size()
{
    return static_cast<std::int64_t>(std::strlen(text));
}

void QZ_VirtualMemoryFile::seek(std::int64_t offset, int origin)
{
    // The position is not checked against the text, and an unknown origin leaves it unchanged.
    // With 10 characters, offset -3 from the end gives 7.
    if (origin == kFromStart)
        position = offset;
    else if (origin == kFromCurrent)
        position += offset;
    else if (origin == kFromEnd)
        position = size() + offset;
}

// --- error file ----------------------------------------------------------------------------
// The unit and lines in these messages are what callers and logs have always seen.

std::int64_t QZ_VirtualErrorFile::size()
{
    // hasError() is true for this class, so the condition fails on every call; the 0 matters if
    // execution continues past the assertion.
    QZ_ASSERT_AT(!hasError(), "!hasError()", "QZ_FileService.cpp", 143);
    return 0;
}

int QZ_VirtualErrorFile::getDateModified(int)
{
    QZ_ASSERT_AT(!hasError(), "!hasError()", "QZ_FileService.cpp", 144);
    return 0;
}

void QZ_VirtualErrorFile::seek(std::int64_t, int)
{
    QZ_ASSERT_AT(!hasError(), "!hasError()", "QZ_FileService.cpp", 146);
}

std::int64_t QZ_VirtualErrorFile::tell()
{
    QZ_ASSERT_AT(!hasError(), "!hasError()", "QZ_FileService.cpp", 147);
    return 0;
}

int QZ_VirtualErrorFile::write(const void*, std::int64_t)
{
    QZ_ASSERT_AT(!hasError(), "!hasError()", "QZ_FileService.cpp", 149);
    return 0;
}

char* QZ_VirtualErrorFile::getContentBuffer()
{
    QZ_ASSERT_AT(!hasError(), "!hasError()", "QZ_FileService.cpp", 150);
    return nullptr;
}
