// A fresh folder for files a test writes, removed afterwards. Its path ends with "/".
#pragma once

#include <boost/filesystem.hpp>
#include <cstdlib>
#include <string>

struct ScratchFolder
{
    ScratchFolder()
    {
        namespace fs = boost::filesystem;
        const char* base = std::getenv("ZELQUORIN_BASE");
        root = (base && *base ? fs::path(base) : fs::temp_directory_path()) / fs::unique_path("gfx-%%%%-%%%%-%%%%");
        fs::create_directories(root);
    }
    ~ScratchFolder()
    {
        boost::system::error_code ignored;
        boost::filesystem::remove_all(root, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string path() const { return root.string() + "/"; }
    std::string file(const std::string& name) const { return path() + name; }

    boost::filesystem::path root;
};

// Where pictures for people to look at go: $ZQ_TEST_PICTURES when set, else nowhere.
inline std::string reviewPicturePath(const std::string& name)
{
    const char* folder = std::getenv("ZQ_TEST_PICTURES");
    return folder && *folder ? std::string(folder) + "/" + name : std::string();
}
