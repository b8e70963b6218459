// File handles of the virtual filesystem. QZ_Filesystem::open hands every file out as a
// boost::shared_ptr<QZ_VirtualFile>, never empty: a disk file (QZ_VirtualFile_QZFile), a
// read-only view of a text in memory (QZ_VirtualMemoryFile) or, when nothing could be opened,
// the stand-by QZ_VirtualErrorFile. Disk files never throw: every failure sets a sticky error
// flag that callers test with hasError() or the results of load/flush. A handle is used by one
// thread at a time; nothing here runs on the audio thread.
#pragma once

#include "QZ_File.h"
#include "QZ_STD.h"

#include <cstdint>

class QZ_VirtualFile
{
public:
    // Seek origins of the file layer.
    static constexpr int kFromStart = 0;
    static constexpr int kFromEnd = 1;
    static constexpr int kFromCurrent = 2;

    virtual bool flush() = 0;
    virtual bool load() = 0;
    virtual bool hasError() = 0;
    virtual std::int64_t size() = 0;
    // kind 0: the last-write date as (year * 256 + month) * 256 + day; other kinds give 0.
    virtual int getDateModified(int kind) = 0;
    virtual void seek(std::int64_t offset, int origin) = 0;
    virtual std::int64_t tell() = 0;
    virtual int write(const void* data, std::int64_t length) = 0;
    // The whole content followed by a zero byte; owned by the file.
    virtual char* getContentBuffer() = 0;

    // Indexes run from -size() (counting from the end) to size() (the terminating zero);
    // anything else, or a file in error, gives 0.
    virtual char charAt(std::int64_t index);
    // Formats at most maxLen characters and writes them; a longer text is cut and traced.
    virtual void fprintv(int maxLen, const char* format, QZ_STD::ArgList args);
    virtual void fprint(int maxLen, const char* format, ...);

    virtual ~QZ_VirtualFile() = default;
};

// A file on disk, open from construction to destruction. Modes: 0 read, 1 write, 2 both.
class QZ_VirtualFile_QZFile : public virtual QZ_VirtualFile
{
public:
    // Text files larger than this are refused as a read failure.
    static constexpr std::int64_t kMaxContentSize = 16 * 1024 * 1024;

    QZ_VirtualFile_QZFile(const QZ_File& file, int mode);
    QZ_VirtualFile_QZFile(const QZ_VirtualFile_QZFile&) = delete;
    QZ_VirtualFile_QZFile& operator=(const QZ_VirtualFile_QZFile&) = delete;
    ~QZ_VirtualFile_QZFile() override;

    // Rewrites the whole file from the (possibly edited) content buffer.
    bool flush() override;
    bool load() override;
    bool hasError() override { return error; }
    std::int64_t size() override;
    int getDateModified(int kind) override;
    void seek(std::int64_t offset, int origin) override;
    std::int64_t tell() override;
    // Drops the cached content, so the next getContentBuffer reads the file again.
    int write(const void* data, std::int64_t length) override;
    // Read once and cached; null when the file is in error or over kMaxContentSize.
    char* getContentBuffer() override;
    // Bounded by the content as it was read: the file may have changed on disk since.
    char charAt(std::int64_t index) override;

private:
    void check(int code)
    {
        if (code != 0)
            error = true;
    }
    void dropContent();

    QZ_File file;
    int mode;
    char* content = nullptr;
    std::int64_t contentSize = 0; // bytes the content buffer holds before its zero byte
    bool error = false;
};

// Read-only view of a zero-terminated text that the caller keeps alive.
class QZ_VirtualMemoryFile : public QZ_VirtualFile
{
public:
    explicit QZ_VirtualMemoryFile(const char* text) : text(text) {}

    bool flush() override { return false; }
    bool load() override { return true; }
    bool hasError() override { return false; }
    std::int64_t size() override;
    int getDateModified(int) override { return 0; }
    void seek(std::int64_t offset, int origin) override;
    std::int64_t tell() override { return position; }
    int write(const void*, std::int64_t) override { return 0; }
    char* getContentBuffer() override { return const_cast<char*>(text); }

private:
    const char* text;
    std::int64_t position = 0;
};

// What open returns when no file could be opened: hasError() is true, load and flush are
// false, and using it as a file (size, seek, tell, write, content) fails an assertion.
class QZ_VirtualErrorFile : public QZ_VirtualFile
{
public:
    bool flush() override { return false; }
    bool load() override { return false; }
    bool hasError() override { return true; }
    std::int64_t size() override;
    int getDateModified(int kind) override;
    void seek(std::int64_t offset, int origin) override;
    std::int64_t tell() override;
    int write(const void* data, std::int64_t length) override;
    char* getContentBuffer() override;
};
