// The virtual filesystem: mounts, safe paths, exclusions and the operations through them.
#include "QZ_Filesystem.h"

#include "QZ_Assert.h"
#include "QZ_FileSaver.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <limits>

// Stops at the first bad segment; a path with no segments passes. "/a/../b" fails at the "..",
// while names such as "..." or ".svn" pass.
bool QZ_Filesystem::isSafePath(const path& p)
{
    // Scanned in place: every operation asks, and a copy of each segment cost more than the test.
    const char16_t* text = p.w_str();
    bool first = true;
    int i = 0;
    int begin = 0;
    int end = 0;
    while (p.segmentAfter(i, begin, end))
    {
        const int units = end - begin;
        if (text[begin] == u'.' && (units == 1 || (units == 2 && text[begin + 1] == u'.')))
            return false;
        // "C:" as the first segment would make the path absolute on a drive.
        if (first && units >= 2 && text[begin + 1] == u':')
            return false;
        first = false;
    }
    return true;
}

// True means the operation must stop: the answer is the reverse of isSafePath(), and the trace is
// written here for all callers.
bool QZ_Filesystem::refuse(const path& p, const char* operation)
{
    if (isSafePath(p))
        return false;
    path copy(p);
    QZ_STD::trace("Error! %s refused for the path %s", operation, copy.c_str('/'));
    return true;
}

bool QZ_Filesystem::isExcluded(path p)
{
    bool excluded = false;
    // The filter call stands before the || so that each filter runs, even after another has
    // matched.
    for (Filter filter : filters)
        excluded = filter(p) || excluded;
    return excluded;
}

path QZ_Filesystem::relativePath(path mountPoint, path p)
{
    // Cuts by segment count without comparing names, so mountPoint must already be known to be a
    // prefix of p.
    return p.getSubSegments(mountPoint.getNumSegments(), std::numeric_limits<int>::max());
}

QZ_Filesystem::Mount QZ_Filesystem::findMount(path p, path& relative)
{
    Mount best;
    int bestSegments = 0;
    for (const Mount& m : mounts)
    {
        if (!p.hasPrefix(m.mountPoint))
            continue;
        const int segments = m.mountPoint.getNumSegments();
        // Strictly greater, from a start of 0: with mounts at /data and /data/user, /data/user/x
        // goes to the second whatever their order, and a mount point with no segments is not
        // chosen.
        if (segments > bestSegments)
        {
            best = m;
            bestSegments = segments;
        }
    }
    relative = relativePath(best.mountPoint, p);
    return best;
}

bool QZ_Filesystem::ask(path p, Query query, const char* operation)
{
    if (refuse(p, operation))
        return false;
    path relative;
    const Mount m = findMount(p, relative);
    // This filesystem's filters see the whole path; a mounted one then applies its own checks and
    // mounts to the relative path.
    if (isExcluded(p))
        return false;
    if (!m.filesystem)
        return query == kExists ? doExists(p) : doIsDirectory(p);
    return query == kExists ? m.filesystem->exists(relative) : m.filesystem->isDirectory(relative);
}

bool QZ_Filesystem::exists(path p)
{
    return ask(p, kExists, "exists");
}

bool QZ_Filesystem::isDirectory(path p)
{
    return ask(p, kIsDirectory, "isDirectory");
}

boost::shared_ptr<QZ_VirtualFile> QZ_Filesystem::open(path p, int mode)
{
    QZ_ASSERT_AT(!isExcluded(p), "!isExcluded(p)", "QZ_Filesystem.cpp", 73);
    boost::shared_ptr<QZ_VirtualFile> result;
    if (!refuse(p, "open"))
    {
        path relative;
        const Mount m = findMount(p, relative);
        if (!m.filesystem)
            doOpen(p, result, mode);
        else
            result = m.filesystem->open(relative, mode);
    }
    // Reached with nothing in result when the path was refused or doOpen() failed, so callers can
    // use the handle without a null test.
    if (!result)
        result = boost::make_shared<QZ_VirtualErrorFile>();
    return result;
}

std::string QZ_Filesystem::nativePath(path p)
{
    // isSafePath() is asked directly rather than through refuse(), so an unsuitable path gives an
    // empty text without a trace.
    if (!isSafePath(p) || isExcluded(p))
        return std::string();
    path relative;
    const Mount m = findMount(p, relative);
    return m.filesystem ? m.filesystem->nativePath(relative) : std::string();
}

std::string QZ_Filesystem::writablePath(path p)
{
    if (!isSafePath(p) || isExcluded(p))
        return std::string();
    path relative;
    const Mount m = findMount(p, relative);
    return m.filesystem ? m.filesystem->writablePath(relative) : std::string();
}

bool QZ_Filesystem::save(path p, const void* data, std::size_t size, std::string* reason)
{
    // The empty text stands for a refused, hidden or unwritable path alike, so one message covers
    // them all.
    const std::string disk = writablePath(p);
    if (disk.empty())
    {
        QZ_STD::trace("Error! %s not saved: no folder on disk that may be written holds it", p.c_str('/'));
        if (reason)
            *reason = "no folder on disk that may be written holds it";
        return false;
    }
    return QZ_FileSaver::save(disk, data, size, QZ_FileSaver::Existing::Replace, reason);
}

std::vector<path> QZ_Filesystem::list(path folder)
{
    std::vector<path> result;
    if (refuse(folder, "list"))
        return result;
    path relative;
    const Mount m = findMount(folder, relative);
    if (!m.filesystem)
    {
        doList(folder, result);
        listMountPoints(folder, result);
    }
    else
    {
        result = m.filesystem->list(relative);
        // The mounted filesystem answers with paths relative to itself; the mount point goes back
        // in front before the filters below see them.
        for (path& entry : result)
            entry = m.mountPoint / entry;
    }
    // Runs backwards so that an erase shifts only entries already tested.
    for (std::size_t i = result.size(); i-- > 0;)
    {
        if (isExcluded(result[i]))
            result.erase(result.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return result;
}

void QZ_Filesystem::listMountPoints(path folder, std::vector<path>& result)
{
    // Two levels below the folder are listed whole; deeper points are cut after two levels.
    const int count = folder.getNumSegments() + 2 + (folder == path() ? 1 : 0);
    for (const Mount& m : mounts)
    {
        if (!m.mountPoint.hasPrefix(folder))
            continue;
        // A folder of 2 segments gives a count of 4, so mount points of 5 and 6 segments with the
        // same first 4 become one entry.
        const path entry = m.mountPoint.getSubSegments(0, count);
        if (std::find(result.begin(), result.end(), entry) == result.end())
            result.push_back(entry);
    }
}

void QZ_Filesystem::mount(path mountPoint, boost::shared_ptr<QZ_Filesystem> filesystem)
{
    if (refuse(mountPoint, "mount"))
        return;
    path relative;
    // Order counts: /a then /a/b puts the second inside the filesystem at /a, where its other
    // holders see it too; /a/b then /a keeps both here.
    const Mount m = findMount(mountPoint, relative);
    if (!m.filesystem)
        mounts.push_back(Mount{mountPoint, filesystem});
    else
        m.filesystem->mount(relative, filesystem); // kept in the deepest filesystem covering it
}

bool QZ_Filesystem::doExists(path)
{
    return false;
}

bool QZ_Filesystem::doIsDirectory(path)
{
    return false;
}

// Leaving result untouched is how a failure is reported: open() then supplies the error file.
void QZ_Filesystem::doOpen(path, boost::shared_ptr<QZ_VirtualFile>&, int)
{
}

void QZ_Filesystem::doList(path, std::vector<path>&)
{
}
