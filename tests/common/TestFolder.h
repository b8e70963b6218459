// Where tests write. runFolder() is the folder of the run: the one ZELQUORIN_BASE names (each
// ctest entry gets a fresh one from tools/run_isolated.sh; a run given one keeps what it wrote
// there, the editors' pictures included), else a fresh folder the process makes on first use
// and removes at its end. A TestFolder is a fresh folder of one test inside it, made by mkdtemp
// and removed with what it holds afterwards. Nothing is written under a fixed name into a
// folder that other users or other runs share.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace TestFolderDetail
{
inline std::filesystem::path makeFolder(const std::string& pattern)
{
    std::string name = pattern;
    if (!::mkdtemp(name.data()))
        throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    return name;
}

// The process's own stand-in for ZELQUORIN_BASE, for a suite started without it. The variable
// stays unset: the product still finds the user's folders as it would without it.
struct ProcessFolder
{
    ProcessFolder()
    {
        const char* temporary = std::getenv("TMPDIR");
        path = makeFolder(std::string(temporary && *temporary ? temporary : "/tmp") + "/zelquorin-tests.XXXXXX");
    }
    ~ProcessFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};
} // namespace TestFolderDetail

inline std::filesystem::path runFolder()
{
    const char* base = std::getenv("ZELQUORIN_BASE");
    if (base && *base)
        return base;
    static const TestFolderDetail::ProcessFolder own;
    return own.path;
}

class TestFolder
{
public:
    // prefix starts the folder's name, to tell in a listing which test made it.
    explicit TestFolder(const std::string& prefix = "test")
    {
        root = TestFolderDetail::makeFolder((runFolder() / (prefix + "-XXXXXX")).string());
    }
    ~TestFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::filesystem::path& path() const { return root; }
    std::filesystem::path operator/(const std::string& relative) const { return root / relative; }

private:
    std::filesystem::path root;
};
