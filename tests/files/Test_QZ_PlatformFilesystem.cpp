// The platform filesystem: listings, missing files, written files read back, paths kept inside the root.
#include "FilesTestSupport.h"
#include "QZ_FilesystemFactory.h"
#include "QZ_FoldersTesting.h"
#include "QZ_PlatformFiles.h"
#include "QZ_PlatformFilesystem.h"

#include "ScopedEnv.h"
#include "ScopedUnreadable.h"
#include "TestSupport.h"

#include <boost/make_shared.hpp>
#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using TestSupport::thrownText;
using TestSupport::TraceCapture;
namespace bfs = boost::filesystem;

namespace
{
// Directory order is not fixed, so tests that care about the entries and not their order compare
// this sorted form. The paths are taken by value because c_str is called on elements that are not
// const.
std::vector<std::string> sortedTexts(std::vector<path> paths)
{
    std::vector<std::string> result;
    for (path& p : paths)
        result.push_back(p.c_str('/'));
    std::sort(result.begin(), result.end());
    return result;
}

// The QZ_String is a temporary that lives until the end of the return statement, so the pointer
// from chars() is valid while the constructor runs and not afterwards.
boost::shared_ptr<QZ_PlatformFilesystem> over(const bfs::path& folder)
{
    return boost::make_shared<QZ_PlatformFilesystem>(FilesTest::toQZString(folder).chars());
}

// Stands in the folders of a factory; an empty text is a folder that could not be found.
class FixedFoldersFactory : public QZ_FilesystemFactory
{
public:
    FixedFoldersFactory(QZ_String support, QZ_String patches, QZ_String data)
        : support(support), patches(patches), data(data)
    {
    }
    // The names passed in are ignored by these three overrides, so the product a test asks for has
    // no effect on which folders are mounted.
    QZ_String getSupportPath(const char*) override { return support; }
    QZ_String getPatchesPath(const char*, const char*) override { return patches; }
    QZ_String getDataPath(const char*) override { return data; }

private:
    QZ_String support, patches, data;
};

// Every entry below a folder with its content ("/" for a folder).
std::map<std::string, std::string> contentsBelow(const bfs::path& folder)
{
    // The map orders entries by full path, so two snapshots of the same tree compare equal with ==
    // whatever order the walk took. An added, removed or rewritten file makes them differ.
    std::map<std::string, std::string> entries;
    for (bfs::recursive_directory_iterator it(folder), end; it != end; ++it)
    {
        const std::string name = it->path().string();
        entries[name] = bfs::is_directory(it->path()) ? "/" : FilesTest::readFile(name);
    }
    return entries;
}

// A base folder whose maker folder "zavo" is taken by a file, and a stand-in plug-in library
// in "lib", with a data folder beside it that holds a support file or not.
struct BlockedUserFolder : FilesTest::TempFolder
{
    // TempFolder is a base class and so is built before the member "base"; that is why made() and
    // root can be used here. The destructor body runs first on the way out, while the folder still
    // exists.
    explicit BlockedUserFolder(bool bundleSupport) : base("ZELQUORIN_BASE", made("base").c_str())
    {
        // A file holding this name keeps a folder of the same name from being made, which blocks
        // whatever would lie below it.
        FilesTest::writeFile((root / "base" / "zavo").string(), "a file of the user's");
        const bfs::path bundleData = root / "lib" / "Zelquorin.data";
        bfs::create_directories(bundleData / "Data");
        // "Data" is made in both variants, so the bundle is there either way and the flag changes
        // nothing but the support file.
        if (bundleSupport)
        {
            bfs::create_directories(bundleData / "Support");
            FilesTest::writeFile((bundleData / "Support" / kAssignFile).string(), "1:7=Osc1:Vol\n");
        }
        const bfs::path library = root / "lib" / "libZelquorin.so";
        FilesTest::writeFile(library.string(), "");
        // The override is process-wide state. It is set before the alternate folder is forgotten,
        // so that a later lookup starts from this library and not from what an earlier test left
        // behind.
        QZ_Platform::setModuleFilePathOverride(FilesTest::toQZString(library).chars());
        QZ_FoldersTesting::forgetAlternateFolder();
    }
    // Undoes both process-wide changes in the same order as the constructor made them, so the next
    // test does not see a library in a deleted folder.
    ~BlockedUserFolder()
    {
        QZ_Platform::setModuleFilePathOverride(nullptr);
        QZ_FoldersTesting::forgetAlternateFolder();
    }
    // The constructor writes this name into the bundle and the test asks for it below "/support",
    // so both have to use the same text.
    static constexpr const char* kAssignFile = "com.zavo.Zelquorin.midiassign.txt";
    ScopedEnv base;
};
} // namespace

BOOST_AUTO_TEST_SUITE(platform_filesystem)

BOOST_FIXTURE_TEST_CASE(listing_givesPathsBelowTheRoot_withTheFolderPart, FilesTest::TempFolder)
{
    const bfs::path top = made("listing");
    // "deeper" sits two levels down to show that a listing stops at one level: the root gives
    // "a.txt" and "sub", not what "sub" holds.
    bfs::create_directories(top / "sub" / "deeper");
    FilesTest::writeFile((top / "a.txt").string(), "a");
    FilesTest::writeFile((top / "sub" / "b.txt").string(), "b");
    boost::shared_ptr<QZ_PlatformFilesystem> fs = over(top);
    BOOST_TEST(sortedTexts(fs->list("/")) == std::vector<std::string>({"a.txt", "sub"}));
    BOOST_TEST(sortedTexts(fs->list("")) == std::vector<std::string>({"a.txt", "sub"}));
    // The folder asked for is put in front of each name, without a leading slash, so an entry can
    // be passed straight back to the same filesystem.
    BOOST_TEST(sortedTexts(fs->list("sub")) == std::vector<std::string>({"sub/b.txt", "sub/deeper"}));
    BOOST_TEST(fs->isDirectory(""));
    BOOST_TEST(!fs->isDirectory("missing"));
}

BOOST_FIXTURE_TEST_CASE(listingAFolderThatVanished_isEmptyAndTraced, FilesTest::TempFolder)
{
    TraceCapture trace;
    const bfs::path top = made("vanished");
    boost::shared_ptr<QZ_PlatformFilesystem> fs = over(top);
    FilesTest::writeFile((top / "file.txt").string(), "x");
    // The folder goes after the filesystem was built on it, so the failure is met by list() and
    // not by the constructor.
    bfs::remove_all(top);
    std::vector<path> entries;
    BOOST_CHECK_NO_THROW(entries = fs->list("/"));
    BOOST_TEST(entries.empty());
    // The file went with its folder, so this asks for a listing of a path that no longer exists.
    BOOST_TEST(fs->list("file.txt").empty());
    BOOST_TEST(trace.contains("cannot list folder"));
}

BOOST_FIXTURE_TEST_CASE(openingAMissingFileForReading_tracesAndGivesTheErrorFile, FilesTest::TempFolder)
{
    TraceCapture trace;
    const bfs::path top = made("missing");
    // A folder is the second case: the path exists, yet opening it for reading has to give the
    // error file as well.
    bfs::create_directories(top / "folder");
    boost::shared_ptr<QZ_PlatformFilesystem> fs = over(top);
    BOOST_TEST(fs->open("nothing.txt", QZ_Filesystem::kRead)->hasError());
    // The trace carries the full disk path, not the "nothing.txt" that was asked for.
    BOOST_TEST(trace.contains("Failed to open file " + (top / "nothing.txt").string()));
    BOOST_TEST(fs->open("folder", QZ_Filesystem::kRead)->hasError());
}

BOOST_FIXTURE_TEST_CASE(writtenFile_readsBackThroughANewHandle, FilesTest::TempFolder)
{
    const bfs::path top = made("readback");
    boost::shared_ptr<QZ_PlatformFilesystem> fs = over(top);
    // The writing handle is a temporary released at the end of this statement, before the file is
    // opened again for reading. The count 9 is the eight characters of "line one" plus the
    // newline, without the terminating zero.
    fs->open("sub-less.txt", QZ_Filesystem::kWrite)->write("line one\n", 9);
    boost::shared_ptr<QZ_VirtualFile> f = fs->open("sub-less.txt", QZ_Filesystem::kRead);
    BOOST_TEST(f->load());
    // The std::string is built from a bare pointer and reads up to a zero, so this also needs the
    // buffer to be terminated right after the nine bytes.
    BOOST_TEST(std::string(f->getContentBuffer()) == "line one\n");
}

BOOST_FIXTURE_TEST_CASE(pathsOutsideTheRoot_areNeverReached, FilesTest::TempFolder)
{
    const bfs::path base = made("confined");
    bfs::create_directories(base / "root");
    // The file really exists beside the root, so a false from exists() below comes from the
    // confinement and not from a missing file.
    FilesTest::writeFile((base / "outside.txt").string(), "keep me");
    boost::shared_ptr<QZ_PlatformFilesystem> fs = over(base / "root");
    BOOST_TEST(!fs->exists("../outside.txt"));
    BOOST_TEST(fs->open("../outside.txt", QZ_Filesystem::kWrite)->hasError());
    BOOST_TEST(fs->open("/../outside.txt", QZ_Filesystem::kRead)->hasError());
    BOOST_TEST(fs->list("..").empty());
    // Opening for writing could already have emptied the file, so its content is checked and not
    // just the error.
    BOOST_TEST(FilesTest::readFile((base / "outside.txt").string()) == "keep me");
    BOOST_TEST(fs->nativePath("../outside.txt").empty());
}

BOOST_FIXTURE_TEST_CASE(rootThatIsEmptyOrRelative_isAnEmptyFilesystem_nothingLandsInTheWorkingFolder, FilesTest::TempFolder)
{
    const bfs::path work = made("working-folder");
    const bfs::path previous = bfs::current_path();
    // Relative roots would resolve against the working folder, so the test moves into an empty one
    // where a stray file or folder would show.
    bfs::current_path(work);
    // The last root is absolute but contains "..", and it is refused like the empty and the
    // relative ones.
    for (const char16_t* root : {u"", u"relative", u"./here", u"/abs/../x"})
    {
        QZ_PlatformFilesystem fs(root);
        BOOST_TEST(!fs.exists(""));
        BOOST_TEST(fs.list("/").empty());
        BOOST_TEST(fs.open("made.txt", QZ_Filesystem::kWrite)->hasError());
    }
    // BOOST_TEST records a failure and carries on, so a failed check above does not keep the
    // working folder from being put back.
    bfs::current_path(previous);
    BOOST_TEST(bfs::is_empty(work));
}

BOOST_FIXTURE_TEST_CASE(nativePath_followsTheMountsToTheDiskFile, FilesTest::TempFolder)
{
    const bfs::path base = made("mounted");
    bfs::create_directories(base / "patches");
    auto root = boost::make_shared<QZ_Filesystem>();
    root->mount("/patches", over(base / "patches"));
    // A filter that returns true excludes the path. The argument is const, so it is copied before
    // c_str is called.
    root->addFilter([](const path& p) { return std::string(path(p).c_str('/')).find("hidden") != std::string::npos; });
    // The mount point is replaced by the mounted folder: "/patches/Pads/a b.nksf" becomes "Pads/a
    // b.nksf" below base/patches. Neither "Pads" nor the file was made, so the answer does not
    // depend on the file existing.
    BOOST_TEST(root->nativePath("/patches/Pads/a b.nksf") == (base / "patches" / "Pads" / "a b.nksf").string());
    BOOST_TEST(root->nativePath("/elsewhere/a.nksf").empty());
    // The path begins with a mounted prefix but climbs out of it, so no disk file is given.
    BOOST_TEST(root->nativePath("/patches/../a.nksf").empty());
    BOOST_TEST(root->nativePath("/patches/hidden.nksf").empty());
}

BOOST_AUTO_TEST_SUITE_END()

BOOST_AUTO_TEST_SUITE(filesystem_factory)

BOOST_AUTO_TEST_CASE(productRoot_mountsFourFolders_andMakesMidiPrograms)
{
    // The base factory: every folder lies below the fresh $ZELQUORIN_BASE of this run.
    QZ_FilesystemFactory factory;
    boost::shared_ptr<QZ_Filesystem> fs = factory.createFilesystem("Zelquorin", "Zelquorin");
    std::vector<path> top = fs->list("/");
    std::vector<std::string> names;
    for (path& p : top)
        names.push_back(p.c_str('/'));
    // Compared without sorting, so the order of the mounts is part of what is checked.
    BOOST_TEST(names == std::vector<std::string>({"/module-patches", "/patches", "/support", "/data"}));
    BOOST_TEST(fs->isDirectory("/patches"));
    // No step in this test makes this folder; it has to come from createFilesystem.
    BOOST_TEST(fs->isDirectory("/patches/MIDI Programs"));
    BOOST_TEST(fs->isDirectory("/data"));
    // "/module-patches" and "/support" are the maker's one support folder.
    BOOST_TEST(!fs->open("/support/com.zavo.Zelquorin.midiassign.txt", QZ_Filesystem::kWrite)->hasError());
    BOOST_TEST(fs->exists("/module-patches/com.zavo.Zelquorin.midiassign.txt"));
}

BOOST_FIXTURE_TEST_CASE(svnEntries_areHidden_butWhatLiesBelowIsNot, FilesTest::TempFolder)
{
    const bfs::path base = made("svn");
    for (const char* folder : {"support", "patches", "data/.svn"})
        bfs::create_directories(base / folder);
    FilesTest::writeFile((base / "data" / ".svn" / "entries").string(), "x");
    FilesTest::writeFile((base / "data" / "kept.txt").string(), "x");
    FixedFoldersFactory factory(FilesTest::toQZString(base / "support"), FilesTest::toQZString(base / "patches"),
                                FilesTest::toQZString(base / "data"));
    boost::shared_ptr<QZ_Filesystem> fs = factory.createFilesystem("Zelquorin", "Zelquorin");
    BOOST_TEST(sortedTexts(fs->list("/data")) == std::vector<std::string>({"/data/kept.txt"}));
    // Exclusion looks at the path itself and not at its parents: ".svn" is hidden while
    // "/data/.svn/entries" is still found.
    BOOST_TEST(!fs->exists("/data/.svn"));
    BOOST_TEST(fs->exists("/data/.svn/entries"));
    // Opening an excluded path throws instead of giving the error file that a missing path gives.
    // The text must quote the failed condition, and it is printed if the check fails.
    const std::string text = thrownText([&] { fs->open("/data/.svn", QZ_Filesystem::kRead); });
    BOOST_TEST(text.find("\"!isExcluded(p)\"") != std::string::npos, text);
}

BOOST_FIXTURE_TEST_CASE(unavailableFolders_areMountedEmpty_andNothingIsMadeInTheWorkingFolder, FilesTest::TempFolder)
{
    const bfs::path work = made("factory-working-folder");
    const bfs::path support = made("factory-support");
    const bfs::path previous = bfs::current_path();
    bfs::current_path(work);
    {
        FixedFoldersFactory factory(FilesTest::toQZString(support), QZ_String(), QZ_String());
        boost::shared_ptr<QZ_Filesystem> fs = factory.createFilesystem("Zelquorin", "Zelquorin");
        // The root still lists four mounts, although "/patches" and "/data" have no folder behind
        // them and exists("/patches") is false.
        BOOST_TEST(fs->list("/").size() == 4u);
        BOOST_TEST(!fs->exists("/patches"));
        BOOST_TEST(fs->list("/patches").empty());
        BOOST_TEST(!fs->exists("/patches/MIDI Programs"));
        BOOST_TEST(fs->open("/patches/x.zqp", QZ_Filesystem::kWrite)->hasError());
        BOOST_TEST(fs->open("/data/x.txt", QZ_Filesystem::kWrite)->hasError());
        BOOST_TEST(fs->isDirectory("/support"));
    }
    bfs::current_path(previous);
    BOOST_TEST(bfs::is_empty(work));
}

BOOST_FIXTURE_TEST_CASE(missingPresetsFolder_isMountedEmpty_andNotMade, FilesTest::TempFolder)
{
    const bfs::path base = made("no-presets");
    // Unlike an empty text, "gone" is a proper absolute path that just does not exist. Making
    // "MIDI Programs" below it would create it as well, which the last check rules out.
    FixedFoldersFactory factory(FilesTest::toQZString(base), FilesTest::toQZString(base / "gone"),
                                FilesTest::toQZString(base));
    boost::shared_ptr<QZ_Filesystem> fs = factory.createFilesystem("Zelquorin", "Zelquorin");
    BOOST_TEST(!fs->exists("/patches"));
    BOOST_TEST(fs->list("/patches").empty());
    BOOST_TEST(!bfs::exists(base / "gone"));
}

// A user preset folder that cannot be read: "/patches" is the bundle's presets, read-only, so
// the MIDI programs come from there, as the browser lists the bundle's presets then.
BOOST_FIXTURE_TEST_CASE(unreadableUserPresetFolder_mountsTheBundlesPresets_readOnly, FilesTest::TempFolder)
{
    ScopedEnv base("ZELQUORIN_BASE", made("base").c_str());
    const bfs::path bundle = root / "lib" / "Zelquorin.data";
    bfs::create_directories(bundle / "Data");
    bfs::create_directories(bundle / "Presets" / "Zelquorin" / "MIDI Programs");
    FilesTest::writeFile((bundle / "Presets" / "Zelquorin" / "MIDI Programs" / "Organ.zqp").string(), "factory");
    FilesTest::writeFile((root / "lib" / "libZelquorin.so").string(), "");
    QZ_Platform::setModuleFilePathOverride(FilesTest::toQZString(root / "lib" / "libZelquorin.so").chars());
    // Locals are destroyed in reverse order, so this clean-up also runs on the early return below,
    // and before the environment variable held by "base" is released.
    struct Forget
    {
        Forget() { QZ_FoldersTesting::forgetAlternateFolder(); }
        ~Forget()
        {
            QZ_Platform::setModuleFilePathOverride(nullptr);
            QZ_FoldersTesting::forgetAlternateFolder();
        }
    } forget;
    QZ_FilesystemFactory factory;
    // The path is looked up while the folder can still be read; the factory is asked again,
    // through createFilesystem, once it cannot.
    const QZ_String user = factory.getPatchesPath("Zelquorin", "Zelquorin");
    BOOST_REQUIRE(!user.isEmpty());
    const std::string userText = QZ_Platform::utf16ToUtf8(user.chars());
    ScopedUnreadable unreadable(userText);
    // Where the folder cannot be made unreadable the situation does not arise, so the test ends
    // with a message and no failure.
    if (!unreadable.ok())
    {
        BOOST_TEST_MESSAGE("skipped: " << unreadable.reason());
        return;
    }
    TraceCapture trace;
    boost::shared_ptr<QZ_Filesystem> fs = factory.createFilesystem("Zelquorin", "Zelquorin");
    // "Organ.zqp" was written into the bundle alone, so seeing it shows which folder is mounted.
    BOOST_TEST(sortedTexts(fs->list("/patches/MIDI Programs")) ==
               std::vector<std::string>({"/patches/MIDI Programs/Organ.zqp"}));
    BOOST_TEST(fs->open("/patches/new.zqp", QZ_Filesystem::kWrite)->hasError());
    BOOST_TEST(trace.contains("the user's preset folder " + userText + " cannot be read (Permission denied)"));
}

// A file where the user folder would be made: the support files are neither written into the
// base folder, where the folder stopped, nor into the bundle, whose own are read.
BOOST_DATA_TEST_CASE(blockedUserFolder_writesNoSupportFile_andReadsTheBundlesOnly,
                     boost::unit_test::data::make({false, true}), bundleSupport)
{
    // The fixture is built by hand because its constructor needs the data value, false in one run
    // and true in the other.
    BlockedUserFolder folders(bundleSupport);
    // Taken before the factory exists, so whatever the factory or the writes below leave behind
    // shows up as a difference.
    const std::map<std::string, std::string> before = contentsBelow(folders.root);
    TraceCapture trace;
    QZ_FilesystemFactory factory;
    BOOST_TEST(factory.getSupportPath("Zelquorin").isEmpty());
    boost::shared_ptr<QZ_Filesystem> fs = factory.createFilesystem("Zelquorin", "Zelquorin");
    const std::string file = std::string("/support/") + BlockedUserFolder::kAssignFile;
    BOOST_TEST(fs->exists(file.c_str()) == bundleSupport);
    BOOST_TEST(fs->open(file.c_str(), QZ_Filesystem::kRead)->hasError() == !bundleSupport);
    BOOST_TEST(fs->open(file.c_str(), QZ_Filesystem::kWrite)->hasError());
    BOOST_TEST(fs->open("/module-patches/new.txt", QZ_Filesystem::kWrite)->hasError());
    // The 13 bytes differ from the bundle's "1:7=Osc1:Vol", so an overwrite would change the
    // snapshot and not pass unnoticed.
    BOOST_TEST(!fs->save(path(file.c_str()), "1:8=Osc1:Pan\n", 13));
    BOOST_TEST(!fs->save(path("/support/other.txt"), "x", 1));
    // The expected text includes a position in QZ_FilesystemFactory.cpp, so edits above that place
    // there have to be followed here.
    BOOST_TEST(trace.contains("File Error in file QZ_FilesystemFactory.cpp line 161"));
    BOOST_TEST(trace.contains("the bundle's is read, read-only") == bundleSupport);
    // The extra parentheses make this a plain bool, since BOOST_TEST would otherwise try to print
    // the maps, which have no stream output.
    BOOST_TEST((contentsBelow(folders.root) == before));
}

BOOST_AUTO_TEST_SUITE_END()
