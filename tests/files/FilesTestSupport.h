// Helpers for the file-layer suites: scratch folders below $ZELQUORIN_BASE (every test run
// sets it to a fresh folder) and disk paths as the framework holds them.
#pragma once

#include "QZ_PlatformUtf8.h"
#include "QZ_String.h"

#include <boost/filesystem/fstream.hpp>
#include <boost/filesystem/operations.hpp>

#include <cstdlib>
#include <iterator>
#include <string>

namespace FilesTest
{
namespace bfs = boost::filesystem;

// An empty folder of that name, made afresh.
inline bfs::path scratchFolder(const std::string& name)
{
    const char* base = std::getenv("ZELQUORIN_BASE");
    const bfs::path folder = bfs::absolute(bfs::path(base != nullptr && *base ? base : bfs::temp_directory_path().string()) / "files-tests" / name);
    bfs::remove_all(folder);
    bfs::create_directories(folder);
    return folder;
}

inline QZ_String toQZString(const bfs::path& p)
{
    char16_t text[1024];
    return QZ_Platform::utf8ToUtf16(p.c_str(), text, 1024) ? QZ_String(text) : QZ_String();
}

inline void writeText(const bfs::path& p, const std::string& text)
{
    bfs::ofstream(p, std::ios::binary) << text;
}

inline std::string readText(const bfs::path& p)
{
    bfs::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace FilesTest
