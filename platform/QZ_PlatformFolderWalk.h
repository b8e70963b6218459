// The folders one walk down a folder tree has entered. A walk that follows symbolic links would
// run round a link to an ancestor until its depth limit, and list a folder once for every link
// to it: with this it enters every real folder once, told apart by its device and inode, and a
// link only to a folder outside the tree the walk would reach without links (the real folder
// keeps its own place; a link to a folder already entered is left out). One walk, one object;
// a walk is made on one thread. Not for the audio thread: every call asks the disk.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>

namespace QZ_Platform
{

class FolderWalk
{
public:
    // The walk down from root (UTF-8 or UTF-16, '/' separators), which counts as entered.
    explicit FolderWalk(const char* root);
    explicit FolderWalk(const char16_t* root);

    // Whether the walk lists the folder at path, below a folder it entered: true the first
    // time that folder is met and, for a link, when the link leads out of the root's tree.
    // A folder that cannot be looked up is entered, so that its listing says why it fails.
    bool enter(const char* path);
    bool enter(const char16_t* path);

private:
    bool firstTime(const std::string& path);

    std::string realRoot; // with a trailing '/'; empty when the root cannot be resolved
    std::set<std::pair<std::uint64_t, std::uint64_t>> entered;
};

} // namespace QZ_Platform
