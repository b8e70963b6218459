// An entry that is no regular file, for code that must leave such entries alone: a FIFO that
// nobody reads, a FIFO that the test reads, a folder, or a symbolic link to a terminal device
// whose other end the test holds. finishesInTime runs the code under test with a watchdog: code
// that waits on the entry is set free (the watchdog opens the FIFO at both ends, which lets a
// waiting open go on, and reads what comes through), so a regression fails instead of hanging
// the suite.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

class SpecialEntry
{
public:
    enum class Kind
    {
        fifo,
        fifoWithReader,
        folder,
        terminal,
    };

    SpecialEntry(Kind kind, std::string path) : kind(kind), entryPath(std::move(path))
    {
        switch (kind)
        {
        case Kind::fifo:
        case Kind::fifoWithReader:
            need(::mkfifo(entryPath.c_str(), 0644) == 0, "mkfifo");
            if (kind == Kind::fifoWithReader)
                need((reader = ::open(entryPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) >= 0, "open");
            break;
        case Kind::folder:
            need(::mkdir(entryPath.c_str(), 0755) == 0, "mkdir");
            break;
        case Kind::terminal:
            need((reader = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK)) >= 0, "posix_openpt");
            need(::grantpt(reader) == 0 && ::unlockpt(reader) == 0, "unlockpt");
            terminalName = ::ptsname(reader);
            // Held open here, so what reaches the terminal stays readable at this end.
            need((terminal = ::open(terminalName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)) >= 0, "open");
            need(::symlink(terminalName.c_str(), entryPath.c_str()) == 0, "symlink");
            break;
        }
    }
    ~SpecialEntry()
    {
        for (int fd : {reader, terminal, rescue})
            if (fd >= 0)
                ::close(fd);
    }
    SpecialEntry(const SpecialEntry&) = delete;
    SpecialEntry& operator=(const SpecialEntry&) = delete;

    const std::string& path() const { return entryPath; }

    // Runs code; false when it was still running after the limit and had to be set free.
    bool finishesInTime(const std::function<void()>& code, std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        Watchdog watchdog(*this, limit);
        code();
        watchdog.stop();
        return !watchdog.fired;
    }

    // Everything written into the entry so far: the bytes that came through the FIFO or the
    // terminal, the names made in the folder.
    std::string written()
    {
        drain(reader);
        drain(rescue);
        if (kind != Kind::folder)
            return bytes;
        std::string names;
        if (DIR* dir = ::opendir(entryPath.c_str()))
        {
            while (const dirent* entry = ::readdir(dir))
                if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                    names += std::string(entry->d_name) + "\n";
            ::closedir(dir);
        }
        return names;
    }

    // Whether the entry is still what it was made as.
    bool keepsItsKind() const
    {
        struct stat entry;
        if (::stat(entryPath.c_str(), &entry) != 0)
            return false;
        switch (kind)
        {
        case Kind::fifo:
        case Kind::fifoWithReader: return S_ISFIFO(entry.st_mode);
        case Kind::folder: return S_ISDIR(entry.st_mode);
        case Kind::terminal: return S_ISCHR(entry.st_mode);
        }
        return false;
    }

    friend std::ostream& operator<<(std::ostream& out, Kind kind)
    {
        const char* names[] = {"FIFO nobody reads", "FIFO with a reader", "folder", "link to a terminal"};
        return out << names[int(kind)];
    }

private:
    struct Watchdog
    {
        Watchdog(SpecialEntry& entry, std::chrono::milliseconds limit)
            : entry(entry), watcher([this, limit] { watch(limit); })
        {
        }
        ~Watchdog() { stop(); }
        void stop()
        {
            {
                std::lock_guard<std::mutex> lock(mutex);
                stopped = true;
            }
            wake.notify_all();
            if (watcher.joinable())
                watcher.join();
        }
        void watch(std::chrono::milliseconds limit)
        {
            std::unique_lock<std::mutex> lock(mutex);
            if (wake.wait_for(lock, limit, [this] { return stopped; }))
                return;
            fired = true;
            // Opened for reading and writing, a FIFO never waits, and it stands in for the
            // other end that an open of the code under test waits for.
            if (entry.kind == Kind::fifo || entry.kind == Kind::fifoWithReader)
                entry.rescue = ::open(entry.entryPath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            while (!wake.wait_for(lock, std::chrono::milliseconds(10), [this] { return stopped; }))
            {
                entry.drain(entry.reader);
                entry.drain(entry.rescue);
            }
        }
        SpecialEntry& entry;
        std::mutex mutex;
        std::condition_variable wake;
        bool stopped = false;
        bool fired = false;
        std::thread watcher;
    };

    static void need(bool done, const char* call)
    {
        if (!done)
            throw std::runtime_error(std::string("SpecialEntry: ") + call + " failed");
    }
    void drain(int fd)
    {
        char buffer[4096];
        for (ssize_t got; fd >= 0 && (got = ::read(fd, buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, std::size_t(got));
    }

    Kind kind;
    std::string entryPath;
    std::string terminalName;
    int reader = -1;   // the FIFO's reading end, or the terminal's other end
    int terminal = -1; // the terminal itself, held open
    int rescue = -1;   // the watchdog's own end of the FIFO
    std::string bytes;
};
