// Captures what the code under test writes to standard output (file descriptor 1).
#pragma once

#include <cstdio>
#include <string>
#include <unistd.h>

class StdoutCapture
{
public:
    StdoutCapture() : file(std::tmpfile())
    {
        std::fflush(stdout);
        saved = dup(1);
        dup2(fileno(file), 1);
    }
    ~StdoutCapture()
    {
        restore();
        std::fclose(file);
    }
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
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
        saved = -1;
    }
    std::FILE* file;
    int saved = -1;
};
