// Captures what the code under test writes to a file descriptor (2: standard error).
#pragma once

#include <cstdio>
#include <string>
#include <unistd.h>

class DescriptorCapture
{
public:
    explicit DescriptorCapture(int fd) : fd(fd), file(std::tmpfile())
    {
        std::fflush(nullptr);
        saved = dup(fd);
        dup2(fileno(file), fd);
    }
    ~DescriptorCapture()
    {
        restore();
        std::fclose(file);
    }
    DescriptorCapture(const DescriptorCapture&) = delete;
    DescriptorCapture& operator=(const DescriptorCapture&) = delete;

    // Stops capturing and returns everything written so far.
    std::string text()
    {
        restore();
        std::string result;
        std::rewind(file);
        for (int c; (c = std::fgetc(file)) != EOF;)
            result += char(c);
        return result;
    }

private:
    void restore()
    {
        if (saved < 0)
            return;
        std::fflush(nullptr);
        dup2(saved, fd);
        close(saved);
        saved = -1;
    }
    int fd;
    std::FILE* file;
    int saved = -1;
};
