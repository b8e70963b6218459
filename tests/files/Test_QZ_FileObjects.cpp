// File objects over the platform: their error codes, reading, writing, seeking, folders and listings.
#include "DescriptorCapture.h"
#include "FilesTestSupport.h"
#include "QZ_Directory.h"
#include "QZ_DirectoryIterator.h"
#include "QZ_File.h"
#include "QZ_FileNotices.h"
#include "QZ_PlatformNotices.h"
#include "ScopedEnv.h"
#include "TraceCapture.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>
#include <atomic>
#include <chrono>
#include <ctime>
#include <fstream>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include <utime.h>

using namespace FilesTest;

namespace
{
// Rests on base-before-member construction: TempFolder's constructor has made root by the time
// dir's initializer asks for its path. Each test starts from a ten-byte file.txt and an empty sub.
// dir is mutable state: a successful enter moves it into the entered folder, so later calls on it
// resolve there.
struct Folder : TempFolder
{
    Folder() : dir(QZ_String((*this)().c_str()))
    {
        writeFile((*this)("file.txt"), "0123456789");
        fs::create_directory(root / "sub");
    }
    QZ_String pathOf(const std::string& relative) const { return QZ_String((*this)(relative).c_str()); }
    QZ_Directory dir;
};

// Fetches the path through the out parameter and narrows it one UTF-16 unit at a time; the test
// with non-ASCII names compares QZ_String values directly instead.
std::string pathText(const QZ_FileObject& object)
{
    QZ_String text;
    object.getPath(text);
    return narrow(text);
}
} // namespace

BOOST_AUTO_TEST_SUITE(FileObjects)

// --- error codes ------------------------------------------------------------------------------
struct CodeRow
{
    const char* what;
    // A plain function pointer, so the lambdas in the table must capture nothing; whatever they
    // need comes from the Folder passed in.
    int (*run)(Folder&);
    int expected;
};
// Boost.Test prints the sample of a data-driven case, so the row type needs a stream operator to
// compile; the label then names the failing row.
std::ostream& operator<<(std::ostream& out, const CodeRow& row)
{
    return out << row.what;
}

// The code depends on the operation as well as on the cause. An existing name gives 5 for a file
// but 183 for a folder, and a missing parent gives 5 for a file but 2 for a folder. In the last
// row enter moves f.dir into sub, so x lands there and makes sub non-empty before sub.remove() is
// tried.
const CodeRow kCodeRows[] = {
    {"open a missing file", [](Folder& f) { QZ_File file(f.pathOf("missing.txt")); return file.open(0); }, 2},
    {"open a folder as a file", [](Folder& f) { QZ_File file(f.pathOf("sub")); return file.open(0); }, 5},
    {"create an existing file without overwrite",
     [](Folder& f) { QZ_File file; return f.dir.createFile("file.txt", file, false); }, 5},
    {"create a file in a missing folder",
     [](Folder& f) { QZ_File file; return f.dir.createFile("no/such.txt", file, true); }, 5},
    {"enter a file", [](Folder& f) { return f.dir.enter("file.txt", false); }, 80},
    {"enter a missing folder", [](Folder& f) { return f.dir.enter("missing", false); }, 2},
    {"create an existing folder", [](Folder& f) { return f.dir.createDirectory("sub"); }, 183},
    {"create a folder in a missing one", [](Folder& f) { return f.dir.createDirectory("no/sub"); }, 2},
    {"get a folder as a file", [](Folder& f) { QZ_File file; return f.dir.getFile("sub", file, true); }, 2},
    {"get a missing file", [](Folder& f) { QZ_File file; return f.dir.getFile("missing.txt", file, false); }, 2},
    {"remove a missing entry", [](Folder& f) { QZ_File file(f.pathOf("missing.txt")); return file.remove(); }, 2},
    {"remove a folder that is not empty",
     [](Folder& f) { QZ_Directory sub(f.pathOf("sub")); f.dir.enter("sub", false); QZ_File x; f.dir.createFile("x", x, false); return sub.remove(); },
     145},
};

BOOST_DATA_TEST_CASE(operations_reportWin32Codes, boost::unit_test::data::make(kCodeRows), row)
{
    // A folder per row, because some rows change the disk or move dir.
    Folder folder;
    BOOST_TEST(row.run(folder) == row.expected);
}

BOOST_AUTO_TEST_CASE(directory_withoutPath_touchesNothing)
{
    QZ_Directory unset;
    QZ_File file;
    // An unset folder must not be taken for the root: ordinary Unix systems have a /tmp, so
    // joining the name to "/" would find it.
    BOOST_TEST(!unset.exists("tmp", nullptr));
    BOOST_TEST(unset.enter("tmp", false) == 2);
    BOOST_TEST(unset.createDirectory("zq-never-made") == 3);
    // The relative name is looked up in the working directory, where a folder without a path could
    // otherwise have made it.
    BOOST_TEST(!fs::exists("zq-never-made"));
}

// --- reading, writing, seeking ------------------------------------------------------------------
BOOST_AUTO_TEST_CASE(seek_originOneIsEndAndTwoIsCurrent)
{
    Folder folder;
    QZ_File file(folder.pathOf("file.txt"));
    BOOST_REQUIRE(file.open(0) == 0);
    std::int64_t position = -1;
    // Origins 1 and 2 are the reverse of POSIX, where 1 is current and 2 is end. On the ten bytes,
    // 3 back from the end is 7, 2 further is 9, and offset 4 from the start reads '4' and leaves
    // the position at 5. From there -20 would fall before the start and must fail.
    BOOST_TEST(file.seek(-3, QZ_File::kOriginEnd) == 0);
    BOOST_TEST(file.tell(position) == 0);
    BOOST_TEST(position == 7);
    BOOST_TEST(file.seek(2, QZ_File::kOriginCurrent) == 0);
    file.tell(position);
    BOOST_TEST(position == 9);
    BOOST_TEST(file.seek(4, QZ_File::kOriginStart) == 0);
    char c = 0;
    int got = 0;
    BOOST_TEST(file.read(&c, 1, got) == 0);
    BOOST_TEST(got == 1);
    BOOST_TEST(c == '4');
    BOOST_TEST(file.seek(-20, QZ_File::kOriginCurrent) != 0);
    std::int64_t size = 0;
    BOOST_TEST(file.getSize(size) == 0);
    BOOST_TEST(size == 10);
    BOOST_TEST(file.close() == 0);
}

BOOST_AUTO_TEST_CASE(createFile_thenWriteAndReadBack)
{
    Folder folder;
    QZ_File file;
    BOOST_REQUIRE(folder.dir.createFile("new.bin", file, false) == 0);
    BOOST_TEST(pathText(file) == folder("new.bin"));
    // createFile hands back the path but leaves the object closed, so the file has to be opened
    // before it can be written.
    BOOST_TEST(!file.isOpen());
    BOOST_REQUIRE(file.open(2) == 0);
    int written = 0;
    BOOST_TEST(file.write("abc", 3, written) == 0);
    BOOST_TEST(written == 3);
    // Reading goes on from where writing stopped, at offset 3, so without this rewind nothing
    // would be left to read.
    file.seek(0, 0);
    char back[8] = {};
    int got = 0;
    // Asks for 8 bytes where 3 exist: a short read at the end of the file is a success, and got
    // carries the real count. The zeroed buffer ends the string for the comparison below.
    BOOST_TEST(file.read(back, 8, got) == 0);
    BOOST_TEST(got == 3);
    BOOST_TEST(std::string(back) == "abc");
    file.close();

    // With overwrite set, an existing file is emptied rather than refused; without it the same
    // call gives 5, as in the table above.
    BOOST_TEST(folder.dir.createFile("new.bin", file, true) == 0);
    BOOST_TEST(fs::file_size(folder.root / "new.bin") == 0u);
}

// --- kind, date and existence ---------------------------------------------------------------
BOOST_AUTO_TEST_CASE(dateModified_isPackedUtc)
{
    Folder folder;
    // 2021-03-04 23:30 UTC is already March 5th east of UTC: the date must stay the 4th.
    const std::time_t when = 1614900600;
    utimbuf times{when, when};
    BOOST_REQUIRE(utime(folder("file.txt").c_str(), &times) == 0);
    // Kiritimati is 14 hours ahead of UTC, so local time there is 13:30 on March 5th and a
    // conversion through local time would give day 5.
    ScopedEnv tz("TZ", "Pacific/Kiritimati");
    // Makes the C library take up the changed TZ before any date is converted.
    tzset();
    QZ_File file(folder.pathOf("file.txt"));
    // Year, month and day are packed as year * 65536 + month * 256 + day, with months counted from
    // 1: here 132449028. Packed this way, later dates compare greater as plain integers.
    BOOST_TEST(file.getDateModified() == (2021 * 256 + 3) * 256 + 4);
    BOOST_TEST(file.exists());
    QZ_Directory sub(folder.pathOf("sub"));
    // A missing entry's date is 1, so anything above it shows that the folder's date was really
    // read.
    BOOST_TEST(sub.getDateModified() > 1);
}

BOOST_AUTO_TEST_CASE(dateQuery_onMissingFile_isCachedAsMissing)
{
    Folder folder;
    QZ_File file(folder.pathOf("later.txt"));
    // This first query settles the answer for the life of the object: the file written afterwards
    // still counts as missing, with the date 1. Code that must notice a new file needs a new
    // object.
    BOOST_TEST(file.getDateModified() == 1);
    BOOST_TEST(!file.exists());
    writeFile(folder("later.txt"), "x");
    BOOST_TEST(!file.exists());
    BOOST_TEST(file.getDateModified() == 1);
}

BOOST_AUTO_TEST_CASE(kind_missingIsAskedAgain)
{
    Folder folder;
    QZ_FileObject entry(folder.pathOf("later"), QZ_FileObject::kKindUnknown);
    // Kind 0 means not found and, unlike the date, is not kept: once the folder exists, the same
    // object answers 2.
    BOOST_TEST(entry.getKind() == 0);
    fs::create_directory(folder.root / "later");
    BOOST_TEST(entry.getKind() == 2);
    BOOST_TEST(std::string(entry.typeName()) == "Directory");
}

// --- names and parents ------------------------------------------------------------------------
struct NameRow
{
    const char* path;
    int kind;
    const char* name;
    const char* parent;
};
std::ostream& operator<<(std::ostream& out, const NameRow& row)
{
    return out << row.path;
}
// Kind 1 is a file and 2 a folder. A trailing separator is skipped before the name is split off,
// so "/x/y/" gives "y" and not an empty name; a path without a separator has an empty parent.
const NameRow kNameRows[] = {
    {"/x/y/", 2, "y", "/x/"},
    {"/x/y", 2, "y", "/x/"}, // a folder's path gains "/"
    {"/x/f", 1, "f", "/x/"},
    {"/x/", 2, "x", "/"},
    {"f", 1, "f", ""},
};
BOOST_DATA_TEST_CASE(getName_andParent_skipTrailingSeparator, boost::unit_test::data::make(kNameRows), row)
{
    QZ_FileObject object(QZ_String(row.path), row.kind);
    QZ_String name;
    object.getName(name);
    BOOST_TEST(narrow(name) == row.name);
    QZ_Directory parent;
    object.getParentPath(parent);
    BOOST_TEST(pathText(parent) == row.parent);
}

BOOST_AUTO_TEST_CASE(toParent_movesUpAndStaysAtRoot)
{
    QZ_Directory folder(QZ_String("/a/b/"));
    folder.toParent();
    BOOST_TEST(pathText(folder) == "/a/");
    folder.toParent();
    BOOST_TEST(pathText(folder) == "/");
    folder.toParent();
    BOOST_TEST(pathText(folder) == "/");
}

// --- shortcuts ------------------------------------------------------------------------------------
BOOST_AUTO_TEST_CASE(exists_triesShortcutOnlyForNamesWithoutExtension)
{
    Folder folder;
    fs::create_symlink(folder.root / "sub", folder.root / "presets.lnk");
    fs::create_symlink(folder.root / "gone", folder.root / "a.b.lnk");
    // Starts as true so that the check below proves exists wrote false: a shortcut found by its
    // bare name counts as a file even when it leads to a folder.
    bool isFolder = true;
    BOOST_TEST(folder.dir.exists("presets", &isFolder));
    BOOST_TEST(!isFolder);
    // The dot in "a.b" counts as an extension, so a.b.lnk is not tried for it.
    BOOST_TEST(!folder.dir.exists("a.b", nullptr));
    BOOST_TEST(folder.dir.exists("a.b.lnk", &isFolder)); // a dangling link still exists
    // The shortcut occupies the name, so enter refuses with 80 even when allowed to create, and
    // makes no folder beside it. dir stays where it was, which is why "made" below appears
    // directly under the root.
    BOOST_TEST(folder.dir.enter("presets", true) == 80);
    BOOST_TEST(!fs::exists(folder.root / "presets"));
    BOOST_TEST(folder.dir.enter("made", true) == 0);
    BOOST_TEST(pathText(folder.dir) == folder("made/"));
}

BOOST_AUTO_TEST_CASE(getFile_shortcutAlone_isNotTheFile)
{
    Folder folder;
    fs::create_symlink(folder.root / "file.txt", folder.root / "notes.lnk");
    QZ_File file;
    BOOST_TEST(folder.dir.getFile("notes", file, false) == 2);
    // A failed getFile leaves the caller's object without a path.
    BOOST_TEST(pathText(file) == "");
    BOOST_TEST(folder.dir.getFile("notes", file, true) == 0);
    BOOST_TEST(pathText(file) == folder("notes"));
    // symlink_status does not follow links, so this proves that a real file was made beside
    // notes.lnk.
    BOOST_TEST(fs::is_regular_file(fs::symlink_status(folder.root / "notes")));
    BOOST_TEST(folder.dir.getFile("file.txt", file, false) == 0);
    BOOST_TEST(pathText(file) == folder("file.txt"));
}

// --- listings ---------------------------------------------------------------------------------------
BOOST_AUTO_TEST_CASE(listing_skipsDotsAndFollowsShortcuts)
{
    Folder folder;
    fs::create_symlink(folder.root / "file.txt", folder.root / "toFile.lnk");
    fs::create_symlink(folder.root / "gone", folder.root / "broken.LNK");
    std::set<std::string> seen;
    QZ_DirectoryIterator it(&folder.dir, nullptr);
    while (QZ_FileObject* raw = it.next())
    {
        // next() hands over ownership of each entry, and null ends the listing.
        std::unique_ptr<QZ_FileObject> entry(raw);
        seen.insert(std::string(entry->typeName()) + " " + pathText(*entry));
    }
    // file.txt appears twice: once as itself and once as the target of toFile.lnk, with a folder's
    // trailing "/". The dangling broken.LNK stays a file under its own name. A set is compared
    // because directory order is not fixed.
    const std::set<std::string> expected = {
        "File " + folder("file.txt"),
        "Directory " + folder("sub/"),
        "Directory " + folder("file.txt/"), // a resolved shortcut is a folder, whatever its target
        "File " + folder("broken.LNK"),
    };
    BOOST_TEST(seen == expected, boost::test_tools::per_element());
}

BOOST_AUTO_TEST_CASE(listing_filterDropsEntries_andMissingFolderGivesNothing)
{
    Folder folder;
    // The filter returns true for entries to keep.
    QZ_DirectoryIterator folders(&folder.dir, [](QZ_FileObject* e) { return e->getKind() == 2; });
    std::unique_ptr<QZ_FileObject> only(folders.next());
    BOOST_REQUIRE(only);
    BOOST_TEST(pathText(*only) == folder("sub/"));
    BOOST_TEST(!folders.next());

    QZ_Directory missing(folder.pathOf("missing"));
    QZ_DirectoryIterator none(&missing, nullptr);
    BOOST_TEST(!none.next());
    // Asking again after the end must still give null.
    BOOST_TEST(!none.next());
}

BOOST_AUTO_TEST_CASE(names_withNonAsciiCharacters_reachTheDisk)
{
    Folder folder;
    const QZ_String name(u"Pr\u00e9set \u20ac");
    QZ_File file;
    BOOST_REQUIRE(folder.dir.createFile(name, file, false) == 0);
    // The name on disk is UTF-8: U+00E9 becomes c3 a9 and U+20AC becomes e2 82 ac.
    BOOST_TEST(fs::exists(folder.root / "Pr\xc3\xa9set \xe2\x82\xac"));
    QZ_DirectoryIterator it(&folder.dir, [](QZ_FileObject* e) { return e->getKind() == 1; });
    bool found = false;
    while (QZ_FileObject* raw = it.next())
    {
        std::unique_ptr<QZ_FileObject> entry(raw);
        QZ_String entryName;
        entry->getName(entryName);
        found = found || entryName == name;
    }
    BOOST_TEST(found);
}

// --- notices ----------------------------------------------------------------------------------------
namespace
{
// An open editor's side of the notices: it takes what waits for its next tick. The terminal
// (standard output and error) is captured all the while and must stay empty.
struct OpenEditorNotices
{
    // Members are built before this body runs, so both captures are in place before notices can be
    // shown, and the destructor withdraws the shower before the captures end.
    OpenEditorNotices() { QZ_Platform::addNoticeShower(); }
    ~OpenEditorNotices() { QZ_Platform::removeNoticeShower(); }
    struct Notice
    {
        std::string title, text;
    };
    // Drains the queue, so a second call returns only what was raised since.
    std::vector<Notice> taken()
    {
        std::vector<Notice> notices;
        Notice n;
        while (QZ_Platform::takeNotice(n.title, n.text))
            notices.push_back(n);
        return notices;
    }
    DescriptorCapture out{1};
    DescriptorCapture err{2};
};
} // namespace

BOOST_AUTO_TEST_CASE(createFailureNotice_goesOnceToTheOpenEditorAndTheTrace_neverToTheTerminal)
{
    Folder folder;
    // The once-only limit outlasts a single test, so each notice test rearms first; otherwise an
    // earlier failure could use up the notice expected here.
    QZ_FileNotices::rearm();
    TraceCapture trace;
    OpenEditorNotices editor;
    QZ_File file;
    BOOST_TEST(folder.dir.createFile("file.txt", file, false) == 5);
    // The repeated failure still returns its code; only its notice is held back.
    BOOST_TEST(folder.dir.createFile("file.txt", file, false) == 5);
    const auto notices = editor.taken();
    BOOST_TEST_REQUIRE(notices.size() == 1u);
    BOOST_TEST(notices[0].title == "zavo Error 1");
    const std::string start = "file couldn't be created to " + folder("file.txt") +
                              " - this is most likely a problem with file permissions.Check out the FAQ section on ";
    BOOST_TEST(notices[0].text.find(start) == 0u);
    BOOST_TEST(notices[0].text.find(" to solve file permisson issues.") != std::string::npos);
    BOOST_TEST(trace.contains(notices[0].text));
    BOOST_TEST(editor.out.text() == "");
    BOOST_TEST(editor.err.text() == "");
}

// Modes 0 and 1 fail with the same code and title; only the wording tells reading from writing.
BOOST_DATA_TEST_CASE(openFailureNotice_namesTheAccessAsked, boost::unit_test::data::make({0, 1}), mode)
{
    Folder folder;
    QZ_FileNotices::rearm();
    OpenEditorNotices editor;
    QZ_File file(folder.pathOf("missing.txt"));
    BOOST_TEST(file.open(mode) == 2);
    const auto notices = editor.taken();
    BOOST_TEST_REQUIRE(notices.size() == 1u);
    BOOST_TEST(notices[0].title == "zavo Error 3");
    const std::string expected = mode == 0 ? "file couldn't be opened " : "file couldn't be written to ";
    BOOST_TEST(notices[0].text.find(expected + folder("missing.txt")) == 0u);
    BOOST_TEST(editor.err.text() == "");
}

// The notice says why the file did not open, in the system's words: a missing file is no
// matter of permissions.
struct CauseRow
{
    const char* file;
    bool locked;
    const char* cause;
};
std::ostream& operator<<(std::ostream& out, const CauseRow& row)
{
    return out << row.file;
}
const CauseRow kCauses[] = {
    {"missing.txt", false, " - No such file or directory. "},
    {"file.txt", true, " - Permission denied. "},
    {"sub", false, " - Is a directory. "},
};
BOOST_DATA_TEST_CASE(openFailureNotice_saysTheCause, boost::unit_test::data::make(kCauses), row)
{
    Folder folder;
    if (row.locked)
    {
        fs::permissions(folder(row.file), fs::no_perms);
        // A privileged user can read the file even with all permissions removed, so the open would
        // succeed and the row has nothing to test.
        if (std::ifstream(folder(row.file)).good())
        {
            BOOST_TEST_MESSAGE("unreadable file skipped: this user reads every file");
            return;
        }
    }
    QZ_FileNotices::rearm();
    OpenEditorNotices editor;
    QZ_File file(folder.pathOf(row.file));
    BOOST_TEST(file.open(0) != 0);
    const auto notices = editor.taken();
    BOOST_TEST_REQUIRE(notices.size() == 1u);
    BOOST_TEST(notices[0].text.find("file couldn't be opened " + folder(row.file) + row.cause) == 0u);
    // The search is case-sensitive: the system's "Permission denied" passes, while advice about
    // file permissions, as in the create notice, would fail.
    BOOST_TEST(notices[0].text.find("permission") == std::string::npos);
}

BOOST_AUTO_TEST_CASE(noticeText_isCutToItsBuffer)
{
    Folder folder;
    QZ_FileNotices::rearm();
    // Each name stays below the usual limit of 255 bytes, but three of them make a path of over
    // 720 characters, more than the notice can hold. The folders are not made, so createFile fails
    // with 5.
    const std::string longName(240, 'n');
    QZ_Directory deep(folder.pathOf(longName + "/" + longName + "/" + longName));
    OpenEditorNotices editor;
    QZ_File file;
    BOOST_TEST(deep.createFile("x", file, false) == 5);
    const auto notices = editor.taken();
    BOOST_TEST_REQUIRE(notices.size() == 1u);
    BOOST_TEST(notices[0].text.size() == 511u);
}

// A host worker thread (a state load, an unload) meets a file it cannot open while the editor
// ticks on the UI thread: the notice crosses over, and the worker never waits for anyone.
BOOST_AUTO_TEST_CASE(aNoticeRaisedOnAWorkerThread_reachesTheEditorsThread)
{
    Folder folder;
    QZ_FileNotices::rearm();
    OpenEditorNotices editor;
    // -1 is none of the expected codes, so it would show that the worker never stored a result.
    std::atomic<int> opened{-1};
    std::thread worker([&] {
        QZ_File file(folder.pathOf("missing.txt"));
        opened = file.open(0);
    });
    std::vector<OpenEditorNotices::Notice> notices;
    // The deadline turns a lost notice into a failed check instead of an endless loop.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (notices.empty() && std::chrono::steady_clock::now() < end)
    {
        notices = editor.taken();
        std::this_thread::yield();
    }
    // Must come before the REQUIRE below, which leaves the test by an exception: destroying a
    // thread that is still joinable ends the process.
    worker.join();
    BOOST_TEST(opened.load() == 2);
    BOOST_TEST_REQUIRE(notices.size() == 1u);
    BOOST_TEST(notices[0].title == "zavo Error 3");
    BOOST_TEST(editor.taken().empty());
    BOOST_TEST(editor.err.text() == "");
}

// Without an editor a notice lives only in the trace: an editor opened later is not shown
// an old one, and the terminal hears nothing.
BOOST_AUTO_TEST_CASE(aNoticeWithNoEditorOpen_staysInTheTraceOnly)
{
    Folder folder;
    QZ_FileNotices::rearm();
    TraceCapture trace;
    // Lives outside the block because the capture ends with it; the text is copied out first and
    // checked at the end.
    std::string printed;
    {
        DescriptorCapture err(2);
        QZ_File file;
        BOOST_TEST(folder.dir.createFile("file.txt", file, false) == 5);
        printed = err.text();
    }
    BOOST_TEST(trace.contains("file couldn't be created to " + folder("file.txt")));
    OpenEditorNotices editor;
    BOOST_TEST(editor.taken().empty());
    BOOST_TEST(printed == "");
}

BOOST_AUTO_TEST_SUITE_END()
