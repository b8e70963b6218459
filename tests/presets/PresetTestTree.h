// Helpers for the preset browser suites: a fresh library folder ".../Presets" per test under
// ZELQUORIN_BASE, file helpers, and a check that no tagger outlives its test.
#pragma once

#include "PresetFolder.h"
#include "PresetTagger.h"
#include "QZ_Directory.h"

#include <boost/test/unit_test.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace PresetTest
{
namespace fs = std::filesystem;

struct LibraryTree
{
    LibraryTree()
    {
        const char* base = std::getenv("ZELQUORIN_BASE");
        std::string pattern = std::string(base && *base ? base : fs::temp_directory_path().c_str()) + "/lib-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp");
        top = pattern;
        root = top / "Presets";
        fs::create_directories(root);
    }
    ~LibraryTree()
    {
        std::error_code ignored;
        fs::remove_all(top, ignored);
        // Every test gives back all tagger references it took.
        BOOST_CHECK(PresetTagger::getChainHead() == nullptr);
        BOOST_CHECK(PresetTagger::getReferenceCount() == 0);
    }
    std::string path(const std::string& relative = "") const { return (root / relative).string(); }
    void folder(const std::string& relative) const { fs::create_directories(root / relative); }
    void file(const std::string& relative, const std::string& content = "preset") const
    {
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative, std::ios::binary) << content;
    }
    std::string read(const std::string& relative) const
    {
        std::ifstream in(root / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool exists(const std::string& relative) const { return fs::exists(root / relative); }
    // A directory object of the library's folder (owned by the caller or a PresetFolder).
    QZ_Directory* directory(const std::string& relative = "") const
    {
        return new QZ_Directory(QZ_String(path(relative).c_str()));
    }
    // The root folder with its scanned subfolders.
    PresetFolder* scan() const
    {
        QZ_Directory* rootDirectory = directory();
        PresetFolder* rootFolder = new PresetFolder(rootDirectory, 0, nullptr);
        rootFolder->scanSubfolders(rootDirectory, nullptr, 1);
        return rootFolder;
    }

    fs::path top;
    fs::path root;
};

inline int countOf(const std::string& text, const std::string& part)
{
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}
} // namespace PresetTest
