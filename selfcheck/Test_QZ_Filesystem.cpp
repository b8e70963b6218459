// Self-check cases of the mounting filesystem, over an in-memory double of a presets folder.
#include "QZ_Filesystem.h"
#include "QZ_SelfCheck.h"
#include "QZ_SelfCheckUnits.h"

#include <boost/make_shared.hpp>
#include <boost/test/unit_test.hpp>

namespace
{

// Content of both preset files; filesystemOpen compares what it reads with the same text.
const char* const kPresetContent = "preset file content";

// Knows Test.zqp and folder/Test2.zqp below its root.
class QZ_TestPresetFileSystem : public QZ_Filesystem
{
protected:
    // Paths are relative to this filesystem's own root, so the "/presets" lookups in the cases
    // succeed only if the mount point is taken off first. Folders are not reported here, only by
    // doIsDirectory.
    bool doExists(path p) override { return p == path("Test.zqp") || p == path("folder/Test2.zqp"); }

    bool doIsDirectory(path p) override
    {
        return p == path("") || p == path("/") || p == path("folder") || p == path("/folder");
    }

    void doOpen(path p, boost::shared_ptr<QZ_VirtualFile>& result, int) override
    {
        // Only the last segment is compared, whatever folder stands before it. For another name
        // result is left as it was passed in, and open() has to turn that into a file object with
        // an error.
        const path name = p.filename();
        if (name == path("Test.zqp") || name == path("Test2.zqp"))
            result = boost::make_shared<QZ_VirtualMemoryFile>(kPresetContent);
    }

    // Entries carry a leading slash and are relative to this root; callers of the outer filesystem
    // must see them with the mount point in front, "/folder" as "/presets/folder".
    void doList(path folder, std::vector<path>& result) override
    {
        if (folder == path())
        {
            result.push_back(path("/Test.zqp"));
            result.push_back(path("/folder"));
        }
        else if (folder.filename() == path("folder"))
        {
            // Matching by filename accepts the folder with or without its leading slash.
            result.push_back(path("/folder/Test2.zqp"));
        }
    }
};

// Returning true hides the path: filesystemFilter expects Test2.zqp to disappear once this is
// added.
bool test2Filter(const path& p)
{
    return p.filename() == path("Test2.zqp");
}

boost::shared_ptr<QZ_Filesystem> createTestFilesystem()
{
    boost::shared_ptr<QZ_Filesystem> fs = boost::make_shared<QZ_Filesystem>();
    fs->mount("/presets", boost::make_shared<QZ_TestPresetFileSystem>());
    return fs;
}

void filesystemStructure()
{
    boost::shared_ptr<QZ_Filesystem> fs = createTestFilesystem();
    BOOST_CHECK(fs->exists("/presets/Test.zqp"));
    BOOST_CHECK(fs->exists("/presets/folder/Test2.zqp"));
    BOOST_CHECK(!fs->exists("/presets/NoTest.zqp"));
    BOOST_CHECK(fs->isDirectory("/presets"));
    BOOST_CHECK(fs->isDirectory("/presets/folder"));
    BOOST_CHECK(!fs->isDirectory("/presets/Test.zqp"));
    BOOST_CHECK(!fs->isDirectory("/presets/folder/Test2.zqp"));
}

void filesystemOpen()
{
    boost::shared_ptr<QZ_Filesystem> fs = createTestFilesystem();
    boost::shared_ptr<QZ_VirtualFile> f = fs->open("/presets/Test.zqp", QZ_Filesystem::kRead);
    BOOST_CHECK(f.get() != 0);
    BOOST_CHECK_EQUAL(f->getContentBuffer(), "preset file content");
    // Opening a missing file still returns an object, so callers have to ask hasError() and not
    // test the pointer.
    boost::shared_ptr<QZ_VirtualFile> f2 = fs->open("/presets/DOESNOTEXIST", QZ_Filesystem::kRead);
    BOOST_CHECK(f2.get() != 0);
    BOOST_CHECK(f2->hasError());
}

void filesystemListMountedFilesystem()
{
    boost::shared_ptr<QZ_Filesystem> fs = createTestFilesystem();
    std::vector<path> l = fs->list("/");
    BOOST_CHECK_EQUAL(l.size(), 1u);
    BOOST_CHECK(l[0] == path("/presets"));
    // The new mount point lies below "/presets", so the root must go on listing a single entry.
    fs->mount("/presets/subfs", createTestFilesystem());
    l = fs->list("/");
    BOOST_CHECK_EQUAL(l.size(), 1u);
    BOOST_CHECK(l[0] == path("/presets"));
}

void filesystemList()
{
    boost::shared_ptr<QZ_Filesystem> fs = createTestFilesystem();
    std::vector<path> l = fs->list("/presets");
    BOOST_CHECK_EQUAL(l.size(), 2u);
    BOOST_CHECK(l[0] == path("/presets/Test.zqp"));
    BOOST_CHECK(l[1] == path("/presets/folder"));
}

void filesystemMount()
{
    boost::shared_ptr<QZ_Filesystem> fs = createTestFilesystem();
    boost::shared_ptr<QZ_Filesystem> fs2 = createTestFilesystem();
    // A whole filesystem can be mounted in another. The root of fs2 holds only its own "/presets",
    // which shows up here as "/presets2/presets".
    fs->mount("/presets2", fs2);
    std::vector<path> l = fs->list("/presets2");
    BOOST_CHECK_EQUAL(l.size(), 1u);
    BOOST_CHECK(l[0] == path("/presets2/presets"));
    // Forwarded into fs2 as "presets3": fs2 then holds a mount of itself.
    fs->mount("/presets2/presets3", fs2);
    l = fs->list("/presets2");
    BOOST_CHECK_EQUAL(l.size(), 2u);
    BOOST_CHECK(l[0] == path("/presets2/presets"));
    BOOST_CHECK(l[1] == path("/presets2/presets3"));
    // fs2 owns itself through that mount; without this it would outlive the case.
    fs2->clearMounts();
}

void filesystemFilter()
{
    boost::shared_ptr<QZ_Filesystem> fs = createTestFilesystem();
    BOOST_CHECK(fs->exists("/presets/folder/Test2.zqp"));
    // The filter is added after mounting and after a successful exists(), so the checks below show
    // that it acts on paths already visible, in list() and exists() alike.
    fs->addFilter(&test2Filter);
    std::vector<path> l = fs->list("/presets/folder");
    BOOST_CHECK_EQUAL(l.size(), 0u);
    BOOST_CHECK(!fs->exists("/presets/folder/Test2.zqp"));
}

} // namespace

void QZ_SelfCheck::registerTest_QZ_Filesystem()
{
    addCase("QZ_Filesystem_Structure", &filesystemStructure);
    addCase("QZ_Filesystem_Open", &filesystemOpen);
    addCase("QZ_Filesystem_List_Mounted_Filesystem", &filesystemListMountedFilesystem);
    addCase("QZ_Filesystem_List", &filesystemList);
    addCase("QZ_Filesystem_Mount", &filesystemMount);
    addCase("QZ_Filesystem_Filter", &filesystemFilter);
}
