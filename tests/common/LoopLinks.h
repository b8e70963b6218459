// Symbolic links that would lead a folder walk round in circles, for the walks that follow
// links: five of them below a folder whose two real subfolders a and b exist.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace LoopLinks
{
// root/Loop1, Loop2 and Loop3 -> . (the folder itself), root/Up -> .. (the folder that holds
// it) and a/Sibling -> ../b (a sibling). A walk that follows them all down to 8 levels meets
// thousands of copies of the tree. Answers the links' paths relative to root.
inline std::vector<std::string> make(const std::filesystem::path& root, const std::string& a, const std::string& b)
{
    const std::vector<std::pair<std::string, std::string>> links = {
        {"Loop1", "."}, {"Loop2", "."}, {"Loop3", "."}, {"Up", ".."}, {a + "/Sibling", "../" + b}};
    std::vector<std::string> made;
    for (const auto& [link, target] : links)
    {
        std::filesystem::create_directory_symlink(target, root / link);
        made.push_back(link);
    }
    return made;
}
} // namespace LoopLinks
