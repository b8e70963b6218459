// Self-check cases of the platform filesystem, over a scratch folder on disk.
#include "QZ_PlatformFilesystem.h"
#include "QZ_STD.h"
#include "QZ_SelfCheck.h"
#include "QZ_SelfCheckTmp.h"
#include "QZ_SelfCheckUnits.h"
#include "QZ_String.h"

#include <boost/make_shared.hpp>
#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace
{

// Builds one file and one subfolder with a file of its own, then roots the filesystem there. Each
// case calls this for itself, so no case relies on files another one made.
boost::shared_ptr<QZ_PlatformFilesystem> createTestPlatformFilesystem()
{
    const std::filesystem::path base = QZ_SelfCheck::freshTmpFolder("test_platform_filesystem_Zelquorin.data");
    std::filesystem::create_directories(base / "subfolder");
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the filesystem looks at it.
    std::ofstream(base / "testfile.txt") << "some test content\nsecond line\n";
    std::ofstream(base / "subfolder" / "subtestfile.txt") << "some test2 content\nsecond2 line\n";
    const QZ_String root = QZ_SelfCheck::toQZString(base);
    return boost::make_shared<QZ_PlatformFilesystem>(root.chars());
}

void platformStructure()
{
    boost::shared_ptr<QZ_PlatformFilesystem> fs = createTestPlatformFilesystem();
    BOOST_CHECK(fs->exists("testfile.txt"));
    BOOST_CHECK(fs->exists("subfolder"));
    BOOST_CHECK(fs->exists("subfolder/subtestfile.txt"));
    BOOST_CHECK(!fs->exists("notexists.txt"));
    BOOST_CHECK(!fs->isDirectory("testfile.txt"));
    BOOST_CHECK(fs->isDirectory("subfolder"));
    BOOST_CHECK(!fs->isDirectory("subfolder/subtestfile.txt"));
    // The listing covers one level: subtestfile.txt is not counted, hence 2. The entries are
    // searched for, not indexed, as their order is not relied on.
    std::vector<path> lst = fs->list("/");
    BOOST_CHECK_EQUAL(lst.size(), 2u);
    // BOOST_CHECK goes on after a failure, so an empty list has to be kept away from lst[0].
    if (!lst.empty())
        QZ_STD::trace("%s", lst[0].c_str('\\'));
    BOOST_CHECK(std::find(lst.begin(), lst.end(), path("testfile.txt")) != lst.end());
    BOOST_CHECK(std::find(lst.begin(), lst.end(), path("subfolder")) != lst.end());
}

void platformReadWrite()
{
    boost::shared_ptr<QZ_PlatformFilesystem> fs = createTestPlatformFilesystem();
    // Opening for writing is enough to create the file: nothing is written, and the buffer reads
    // empty.
    BOOST_CHECK_EQUAL(fs->open("newtestfile.txt", QZ_Filesystem::kWrite)->getContentBuffer(), "");
    BOOST_CHECK(fs->exists("newtestfile.txt"));
}

} // namespace

void QZ_SelfCheck::registerTest_QZ_PlatformFilesystem()
{
    addCase("QZ_PlatformFilesystem_Structure", &platformStructure);
    addCase("QZ_PlatformFilesystem_ReadWrite", &platformReadWrite);
}
