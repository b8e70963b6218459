// Virtual files: memory files, the error file and disk files through the platform filesystem.
#include "FilesTestSupport.h"
#include "QZ_FileService.h"
#include "QZ_PlatformFilesystem.h"

#include "TestSupport.h"

#include <boost/make_shared.hpp>
#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <functional>
#include <string>

using TestSupport::thrownText;
using TestSupport::TraceCapture;
namespace bfs = boost::filesystem;

// Checks three kinds of virtual file through the same interface: one over a fixed text, one that
// only reports an error, and one backed by a disk file. The disk cases compare what the object
// answers with what separate streams find on disk, since the object keeps a cached copy of the
// content that can differ from the file. Writing drops that cache, flushing stores it, and a
// failed open or read leaves an error flag that the later calls are checked against. Cases that
// expect a message create their trace capture before the calls that produce it.
BOOST_AUTO_TEST_SUITE(virtual_files)

BOOST_AUTO_TEST_CASE(memoryFile_isAReadOnlyViewOfItsText)
{
    QZ_VirtualMemoryFile f("preset file content");
    BOOST_TEST(f.size() == 19);
    BOOST_TEST(std::string(f.getContentBuffer()) == "preset file content");
    // A refused write reports 0 bytes and leaves the text alone, but it does not count as an
    // error: hasError() is still false at the end.
    BOOST_TEST(f.write("xyz", 3) == 0);
    BOOST_TEST(std::string(f.getContentBuffer()) == "preset file content");
    BOOST_TEST(f.load());
    BOOST_TEST(!f.flush());
    BOOST_TEST(!f.hasError());
}

struct CharAtRow
{
    long long index;
    char expected;
};
std::ostream& operator<<(std::ostream& os, const CharAtRow& r)
{
    return os << r.index;
}

// The text has 19 characters, so -1 means 19 - 1 = 18, the final 't', and -19 means index 0, the
// 'p'. Index 19 and index -20 are the first ones outside at either end and give 0.
const CharAtRow kCharAtRows[] = {
    {0, 'p'}, {18, 't'}, {19, 0}, {20, 0}, {-1, 't'}, {-19, 'p'}, {-20, 0}, {-1000000, 0}, {1000000, 0},
};

BOOST_DATA_TEST_CASE(charAt_countsNegativeIndexesFromTheEndWithinBounds, boost::unit_test::data::make(kCharAtRows), row)
{
    QZ_VirtualMemoryFile f("preset file content");
    BOOST_TEST(int(f.charAt(row.index)) == int(row.expected));
}

BOOST_AUTO_TEST_CASE(memoryFile_seeksFromStartCurrentAndEnd)
{
    QZ_VirtualMemoryFile f("0123456789");
    f.seek(4, 0);
    // Origin 2 counts from the current position (4 + 3 = 7) and origin 1 from the end (10 - 2 =
    // 8). That is the reverse of the usual SEEK_CUR and SEEK_END values, so those constants must
    // not be passed here.
    f.seek(3, 2);
    BOOST_TEST(f.tell() == 7);
    f.seek(-2, 1);
    BOOST_TEST(f.tell() == 8);
}

BOOST_AUTO_TEST_CASE(errorFile_answersWithoutBeingUsed)
{
    QZ_VirtualErrorFile f;
    BOOST_TEST(f.hasError());
    BOOST_TEST(!f.load());
    BOOST_TEST(!f.flush());
    BOOST_TEST(int(f.charAt(0)) == 0);
    // Nothing is compared after this call; the case passes as long as printing to the error file
    // does not throw.
    f.fprint(64, "%d", 5);
}

struct MisuseRow
{
    const char* name;
    std::function<void(QZ_VirtualFile&)> use;
    // Source line of the assertion in QZ_FileService.cpp. It is part of the expected message, so
    // moving those assertions means updating the table.
    int line;
};
std::ostream& operator<<(std::ostream& os, const MisuseRow& r)
{
    return os << r.name;
}

const MisuseRow kMisuseRows[] = {
    {"size", [](QZ_VirtualFile& f) { f.size(); }, 143},
    {"getDateModified", [](QZ_VirtualFile& f) { f.getDateModified(0); }, 144},
    {"seek", [](QZ_VirtualFile& f) { f.seek(0, 0); }, 146},
    {"tell", [](QZ_VirtualFile& f) { f.tell(); }, 147},
    {"write", [](QZ_VirtualFile& f) { f.write("x", 1); }, 149},
    {"getContentBuffer", [](QZ_VirtualFile& f) { f.getContentBuffer(); }, 150},
};

BOOST_DATA_TEST_CASE(errorFile_usedAsAFile_failsItsAssertion, boost::unit_test::data::make(kMisuseRows), row)
{
    TraceCapture trace;
    QZ_VirtualErrorFile f;
    // The misuse has to show up twice with the same text: in what is thrown to the caller and in
    // the trace.
    const std::string text = thrownText([&] { row.use(f); });
    const std::string expected = "QZ_FileService.cpp line " + std::to_string(row.line) + ": \"!hasError()\"";
    BOOST_TEST(text.find(expected) != std::string::npos, text);
    BOOST_TEST(trace.contains(expected));
}

// A disk file through the platform filesystem, in a fresh folder per test.
struct DiskFile : FilesTest::TempFolder
{
    bfs::path folder = root;
    // Members are initialised in the order they are declared, after the TempFolder base, so folder
    // already holds its path when the filesystem is built from it.
    boost::shared_ptr<QZ_PlatformFilesystem> fs =
        boost::make_shared<QZ_PlatformFilesystem>(FilesTest::toQZString(folder).chars());
};

BOOST_FIXTURE_TEST_CASE(fileOpenedForWriting_isEmpty_flushesTrue_andExists, DiskFile)
{
    FilesTest::writeFile((folder / "old.txt").string(), "old content");
    for (const char* name : {"new.txt", "old.txt"})
    {
        // Opening for writing creates new.txt and empties old.txt at once. The buffer is then an
        // empty string rather than null, and flushing zero bytes still succeeds.
        boost::shared_ptr<QZ_VirtualFile> f = fs->open(name, QZ_Filesystem::kWrite);
        BOOST_TEST(std::string(f->getContentBuffer()) == "");
        BOOST_TEST(f->flush());
        BOOST_TEST(!f->hasError());
        BOOST_TEST(bfs::exists(folder / name));
        BOOST_TEST(bfs::file_size(folder / name) == 0u);
    }
}

BOOST_FIXTURE_TEST_CASE(writeDropsTheCache_andFlushStoresAnEditedBuffer, DiskFile)
{
    boost::shared_ptr<QZ_VirtualFile> f = fs->open("w.txt", QZ_Filesystem::kWrite);
    BOOST_TEST(f->write("hello", 5) == 5);
    BOOST_TEST(std::string(f->getContentBuffer()) == "hello");
    // The first getContentBuffer() cached "hello". Had this write kept that cache, the next read
    // would miss " world".
    BOOST_TEST(f->write(" world", 6) == 6);
    BOOST_TEST(std::string(f->getContentBuffer()) == "hello world");
    f->getContentBuffer()[0] = 'J';
    // Flushing must store the whole buffer from the start of the file and then put the position
    // back: tell() stays 3, and the size stays 11 instead of growing by a second copy.
    f->seek(3, 0);
    BOOST_TEST(f->flush());
    BOOST_TEST(f->tell() == 3);
    BOOST_TEST(FilesTest::readFile((folder / "w.txt").string()) == "Jello world");
    BOOST_TEST(f->size() == 11);
}

BOOST_FIXTURE_TEST_CASE(fileOpenedForReading_loadsButNeverFlushes, DiskFile)
{
    FilesTest::writeFile((folder / "r.txt").string(), "abc");
    boost::shared_ptr<QZ_VirtualFile> f = fs->open("r.txt", QZ_Filesystem::kRead);
    BOOST_TEST(f->load());
    BOOST_TEST(std::string(f->getContentBuffer()) == "abc");
    // A zero follows the last content byte, which is what lets the buffer be read as a C string.
    BOOST_TEST(f->getContentBuffer()[3] == 0);
    BOOST_TEST(f->charAt(-1) == 'c');
    BOOST_TEST(!f->flush());
    BOOST_TEST(FilesTest::readFile((folder / "r.txt").string()) == "abc");
    BOOST_TEST(f->getDateModified(0) > 2000 * 65536);
    BOOST_TEST(f->getDateModified(1) == 0);
}

// Another instance or program may rewrite a file while its content is cached here.
BOOST_FIXTURE_TEST_CASE(fileGrownOnDiskAfterReading_charAtStaysInsideTheReadContent, DiskFile)
{
    FilesTest::writeFile((folder / "g.txt").string(), "abc");
    boost::shared_ptr<QZ_VirtualFile> f = fs->open("g.txt", QZ_Filesystem::kRead);
    BOOST_TEST(f->load());
    FilesTest::writeFile((folder / "g.txt").string(), std::string(5000, 'x'));
    // The bound is the 3 bytes that were read, not the 5000 now on disk. With the disk size, index
    // 4000 would run past the buffer and -1 would mean 4999 instead of 2.
    BOOST_TEST(int(f->charAt(4000)) == 0);
    BOOST_TEST(int(f->charAt(3)) == 0);
    BOOST_TEST(f->charAt(-1) == 'c');
    BOOST_TEST(int(f->charAt(-4)) == 0);
}

BOOST_FIXTURE_TEST_CASE(fileGrownOnDiskAfterReading_flushWritesOnlyTheReadContentAndFails, DiskFile)
{
    boost::shared_ptr<QZ_VirtualFile> f = fs->open("h.txt", QZ_Filesystem::kWrite);
    f->write("abc", 3);
    BOOST_TEST(std::string(f->getContentBuffer()) == "abc");
    // The temporary stream closes at the end of this statement, so all 5000 bytes are on disk
    // before flush() runs. The flush then fails, but must not cut off the appended text.
    std::ofstream((folder / "h.txt").string(), std::ios::app) << std::string(5000, 'y');
    BOOST_TEST(!f->flush());
    BOOST_TEST(f->hasError());
    BOOST_TEST(FilesTest::readFile((folder / "h.txt").string()) == "abc" + std::string(5000, 'y'));
}

BOOST_FIXTURE_TEST_CASE(failedOpen_setsAStickyErrorFlag, DiskFile)
{
    // Unlike QZ_VirtualErrorFile, a disk file that failed to open answers size(), tell(), write()
    // and getContentBuffer() with 0 or null instead of failing an assertion.
    QZ_VirtualFile_QZFile f(QZ_File(FilesTest::toQZString(folder / "missing.txt")), 0);
    BOOST_TEST(f.hasError());
    BOOST_TEST(f.size() == 0);
    BOOST_TEST(f.tell() == 0);
    BOOST_TEST(f.getContentBuffer() == nullptr);
    BOOST_TEST(!f.load());
    BOOST_TEST(f.write("x", 1) == 0);
    BOOST_TEST(int(f.charAt(0)) == 0);
    BOOST_TEST(f.hasError());
}

BOOST_FIXTURE_TEST_CASE(oversizeFile_isAReadFailure, DiskFile)
{
    TraceCapture trace;
    {
        FilesTest::writeFile((folder / "big.txt").string(), "x");
        // Growing the file by resizing puts it one byte over the limit without building that much
        // content in memory.
        bfs::resize_file(folder / "big.txt", QZ_VirtualFile_QZFile::kMaxContentSize + 1);
    }
    boost::shared_ptr<QZ_VirtualFile> f = fs->open("big.txt", QZ_Filesystem::kRead);
    // Opening does not look at the size; the error appears only once load() tries to read the
    // content.
    BOOST_TEST(!f->hasError());
    BOOST_TEST(!f->load());
    BOOST_TEST(f->hasError());
    BOOST_TEST(f->getContentBuffer() == nullptr);
    BOOST_TEST(trace.contains("too large"));
}

BOOST_FIXTURE_TEST_CASE(fprint_writesTheFormattedText_andCutsWhatExceedsMaxLen, DiskFile)
{
    TraceCapture trace;
    boost::shared_ptr<QZ_VirtualFile> f = fs->open("p.txt", QZ_Filesystem::kWrite);
    f->fprint(64, "%d", 5);
    BOOST_TEST(FilesTest::readFile((folder / "p.txt").string()) == "5");
    BOOST_TEST(!trace.contains("exceeded"));
    f->fprint(4, "%s", "abcdefgh");
    // The file already holds "5", and at most 4 more characters may follow, hence 1 + 4 = 5. Both
    // reads happen while f is still open, so fprint's text must reach the disk without a flush.
    BOOST_TEST(FilesTest::readFile((folder / "p.txt").string()).size() <= 5u);
    BOOST_TEST(trace.contains("fprintv: length exceeded maxLen!: 4 >= 4"));
}

BOOST_AUTO_TEST_SUITE_END()
