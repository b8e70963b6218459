// The virtual filesystem: a tree of filesystems joined at mount points and addressed with
// `path` values ("/patches/MIDI Programs/Midi.Bank.Cache.txt"). A request goes to the
// filesystem mounted deepest along its path, with the path made relative to that mount; paths
// no mount covers go to the four do* hooks, which subclasses implement (a plain QZ_Filesystem
// is empty). Filters hide paths from exists and list; opening a hidden path is a programming
// error. Paths with "." or ".." segments or a drive part are refused before any lookup.
//
// Built once (mounts and filters right after construction) on the thread that creates the
// audio or view manager, then only read; no locks. Filesystems are shared through
// boost::shared_ptr, and open never returns an empty handle.
#pragma once

#include "QZ_FileService.h"
#include "QZ_FilePath.h"

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

class QZ_Filesystem
{
public:
    static constexpr int kRead = 0;  // an existing file, for reading
    static constexpr int kWrite = 1; // created, or emptied, for reading and writing

    using Filter = bool (*)(const path& p); // true: the path is hidden

    struct Mount
    {
        path mountPoint;
        boost::shared_ptr<QZ_Filesystem> filesystem;
    };

    QZ_Filesystem() = default;
    virtual ~QZ_Filesystem() = default;

    bool exists(path p);
    bool isDirectory(path p);
    boost::shared_ptr<QZ_VirtualFile> open(path p, int mode);
    boost::shared_ptr<QZ_VirtualFile> open(const char* p, int mode) { return open(path(p), mode); }
    // Entries with the folder part included; never throws for a folder that cannot be read.
    std::vector<path> list(path folder);
    std::vector<path> list(const char* folder) { return list(path(folder)); }
    // The disk path (UTF-8, '/' separators) that p stands for, through the mounts; empty when
    // p is refused, hidden, or not backed by a folder on disk. For readers that need a real file.
    virtual std::string nativePath(path p);
    // nativePath's disk path where the filesystem that holds p may be written; empty otherwise.
    virtual std::string writablePath(path p);
    // Replaces the whole file at p with size bytes of data through QZ_FileSaver: the old file
    // stays whole when anything fails. False, traced, when p has no file on disk that may be
    // written or the write failed; reason, when given, then receives why, for the user.
    bool save(path p, const void* data, std::size_t size, std::string* reason = nullptr);
    void mount(path mountPoint, boost::shared_ptr<QZ_Filesystem> filesystem);
    void mount(const char* mountPoint, boost::shared_ptr<QZ_Filesystem> filesystem)
    {
        mount(path(mountPoint), filesystem);
    }
    void addFilter(Filter filter) { filters.push_back(filter); }
    // Drops this filesystem's own mounts; a filesystem mounted into itself is freed only so.
    void clearMounts() { mounts.clear(); }

    bool isExcluded(path p);
    // The deepest mount whose point is a prefix of p (ties keep the earlier one); relative
    // receives p below it. An empty record when nothing covers p.
    Mount findMount(path p, path& relative);
    static path relativePath(path mountPoint, path p);
    // False for paths with "." or ".." segments or a drive part: they could leave a root.
    static bool isSafePath(const path& p);

protected:
    virtual bool doExists(path p);
    virtual bool doIsDirectory(path p);
    // Leaves result empty when the file cannot be opened.
    virtual void doOpen(path p, boost::shared_ptr<QZ_VirtualFile>& result, int mode);
    virtual void doList(path folder, std::vector<path>& result);

    void listMountPoints(path folder, std::vector<path>& result);

private:
    enum Query
    {
        kExists,
        kIsDirectory,
    };
    bool ask(path p, Query query, const char* operation);
    bool refuse(const path& p, const char* operation);

    std::vector<Mount> mounts;
    std::vector<Filter> filters;
};
