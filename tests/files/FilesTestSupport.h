// Helpers for the files suite: a fresh folder per test under ZELQUORIN_BASE (which the suite
// runner sets) and small file-system helpers.
#pragma once

#include "QZ_Platform.h"
#include "QZ_PlatformUtf8.h"
#include "QZ_String.h"

#include <boost/filesystem.hpp>
#include <fstream>
#include <string>

namespace FilesTest
{
namespace fs = boost::filesystem;

// A new empty folder for one test; removed afterwards.
struct TempFolder
{
    TempFolder()
    {
        const char* base = std::getenv("ZELQUORIN_BASE");
        root = fs::path(base ? base : fs::temp_directory_path().string()) / fs::unique_path("t-%%%%%%%%");
        fs::create_directories(root);
    }
    ~TempFolder()
    {
        boost::system::error_code ignored;
        fs::remove_all(root, ignored);
    }
    // root / relative, as a disk path text; folders end with "/".
    std::string operator()(const std::string& relative = "") const { return (root / relative).string(); }
    // root / relative, made with its parents.
    fs::path made(const std::string& relative) const
    {
        fs::create_directories(root / relative);
        return root / relative;
    }
    fs::path root;
};

inline void writeFile(const std::string& file, const std::string& content)
{
    std::ofstream(file, std::ios::binary) << content;
}

inline std::string readFile(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string narrow(const QZ_String& text)
{
    std::string out;
    for (int i = 0; i < text.length(); ++i)
        out += QZ_Platform::wideCharToAnsi(text.chars()[i]);
    return out;
}

// A disk path as the framework holds folder texts (UTF-16).
inline QZ_String toQZString(const fs::path& p)
{
    char16_t text[1024];
    return QZ_Platform::utf8ToUtf16(p.c_str(), text, 1024) ? QZ_String(text) : QZ_String();
}

} // namespace FilesTest
