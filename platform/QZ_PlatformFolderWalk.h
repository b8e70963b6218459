// The folders one walk down a folder tree has entered. A walk that follows symbolic links would
// run round a link to an ancestor until its depth limit, and list a folder once for every link
// to it: with this it enters every real folder once, told apart by its device and inode, and a
// link only to a folder outside the tree the walk would reach without links (the real folder
// keeps its own place; a link to a folder already entered is left out). What links out of the
// tree lead to is bounded: no walk enters a system folder (/, /proc, /sys, /dev, nor another
// folder of the file systems mounted at the last three), and one walk enters at most
// kMaxFoldersOutOfTree folders reached through links out of its tree, tracing one line when it
// stops there. One walk, one object; a walk is made on one thread. Not for the audio thread:
// every call asks the disk.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace QZ_Platform
{

class FolderWalk
{
public:
    // The framework's trace of a line with one %s (QZ_STD::traceString): this layer lies below
    // it, and the line belongs where the caller's other traces go.
    using Trace = void (*)(const char* format, const char* text);

    // Only what links out of the tree bring in counts: the tree is the user's own library,
    // listed whole however large, and a link out of it may be a library shared with another
    // program, of thousands of folders, that must list whole too, or a home folder or a disk,
    // that must not cost seconds each time a walk runs. Ten thousand folders are more than
    // the largest preset libraries hold; the browser's scan takes them in a quarter of a
    // second, and an editor opens over them in about one.
    static constexpr int kMaxFoldersOutOfTree = 10000;

    // The walk down from root (UTF-8 or UTF-16, '/' separators), which counts as entered.
    FolderWalk(const char* root, Trace trace);
    FolderWalk(const char16_t* root, Trace trace);

    // Whether the walk lists the folder at path, below a folder it entered: true the first
    // time that folder is met and, for a link, when the link leads out of the root's tree,
    // unless the folder is a system folder or the walk has entered its share of folders out
    // of the tree. A folder that cannot be looked up is entered, so that its listing says why
    // it fails.
    bool enter(const char* path);
    bool enter(const char16_t* path);

private:
    bool reachedThroughLinkOut(const std::string& path) const;
    bool takeFolderOutOfTree();

    std::string root;     // as given, for the trace
    std::string realRoot; // with a trailing '/'; empty when the root cannot be resolved
    Trace trace;
    std::set<std::pair<std::uint64_t, std::uint64_t>> entered; // by device and inode
    std::vector<std::string> linksOut; // the links out of the tree it took, with a trailing '/'
    int foldersOutOfTree = 0;
    bool limitTraced = false;
};

} // namespace QZ_Platform
