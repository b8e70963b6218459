// Fixtures for the tests of files the plug-in owns: a full disk after N more bytes (the
// platform layer's write fault), and the entries a folder holds, to see that a failed save
// left no temporary or empty file behind.
#pragma once

#include "QZ_PlatformFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

// Every write fails with ENOSPC once `bytes` more bytes have been written, while it lives.
struct WriteFault
{
    explicit WriteFault(std::int64_t bytes, int err = ENOSPC) { QZ_Platform::setWriteFault(bytes, err); }
    ~WriteFault() { QZ_Platform::setWriteFault(-1, 0); }
    WriteFault(const WriteFault&) = delete;
    WriteFault& operator=(const WriteFault&) = delete;
};

inline std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void putFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The names in a folder that hold `fragment` (every name when it is empty), hidden ones included.
inline std::set<std::string> folderNames(const std::string& folder, const std::string& fragment = "")
{
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().filename().string().find(fragment) != std::string::npos)
            names.insert(entry.path().filename().string());
    return names;
}

#include "ScopedMount.h"

// A real small file system (tmpfs) mounted over a folder, for the one case per file kind that
// meets a truly full disk. Without the right to mount ok() is false and the case says so and
// skips. The folder's former entries are hidden while it is mounted.
struct SmallDisk
{
    SmallDisk(std::string folderPath, std::size_t bytes) : folder(std::move(folderPath)), mount(folder, bytes) {}
    bool ok() const { return mount.ok(); }
    // Fills what is left with a file of its own; true when the disk then refuses a byte more.
    bool fill()
    {
        std::FILE* filler = std::fopen((folder + "/filler").c_str(), "wb");
        if (!filler)
            return false;
        static const char block[4096] = {};
        while (std::fwrite(block, 1, sizeof block, filler) == sizeof block && std::fflush(filler) == 0)
        {
        }
        std::fclose(filler);
        std::FILE* probe = std::fopen((folder + "/probe").c_str(), "wb");
        bool full = !probe;
        if (probe)
        {
            full = std::fputc('x', probe) == EOF || std::fflush(probe) != 0;
            std::fclose(probe);
            std::remove((folder + "/probe").c_str());
        }
        return full;
    }

    std::string folder;
    ScopedMount mount;
};
