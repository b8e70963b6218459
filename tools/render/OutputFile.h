// A file the renderer writes (its WAVs and a saved state), opened before rendering so that a
// name it cannot write is refused with the system's reason before any work is done, and
// written so that a render that fails leaves nothing behind.
//
// A regular file, or a name still to be made, is written to a temporary file beside it (a
// symbolic link's target beside the target) that commit() renames over it: until then the old
// file stays whole, and destruction without commit() removes the temporary file. Anything else
// (a device, a named pipe) is written in place, and "-" is standard output. Where the caller
// needs to seek and the place cannot (a pipe, a terminal, a character device), it writes an
// unnamed temporary file that commit() copies there.
#pragma once

#include <cstddef>
#include <string>

class OutputFile
{
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Empty when the file is open for writing, else the system's reason ("Is a directory").
    std::string open(const std::string& path, bool seekable);
    // The descriptor to write to; -1 until open.
    int descriptor() const { return fd; }
    // Empty when every byte was written, else the system's reason.
    std::string write(const void* bytes, std::size_t size);
    // Closes and moves the written file into place; empty on success, else the reason.
    std::string commit();
    const std::string& path() const { return target; }

private:
    void discard();

    std::string target;
    std::string temporary; // the file renamed over target by commit(); empty when written in place
    int fd = -1;
    int outFd = -1;      // where the unnamed temporary file is copied at commit(); -1 when none
    bool copyOut = false;
    bool committed = false;
};
