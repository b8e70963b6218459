// The program file (".fxp"): the header written around a chunk, and where a reader finds
// the chunk in a file from disk.
#include "QZ_ProgramFile.h"
#include "QZ_STD.h"
#include "TraceCapture.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <string>

namespace bdata = boost::unit_test::data;

namespace
{
// Writes a file around the chunk and returns it as a string. The caller of write owns the returned
// buffer, so it is copied and then released with QZ_FREE.
std::string fileOf(const std::string& chunk, const char* name = "P")
{
    int size = 0;
    char* file = QZ_ProgramFile::write(chunk.data(), static_cast<int>(chunk.size()), 0x64695A6F, 12, name, &size);
    // The length is passed explicitly because the bytes are binary and a zero among them would end
    // a plain C string.
    std::string bytes(file, static_cast<std::size_t>(size));
    QZ_FREE(file);
    return bytes;
}

// Overwrites four bytes, highest first, so 0xFFFFFFF0 is stored as FF FF FF F0. The string must
// already reach past at + 3.
void setBigEndian(std::string& bytes, int at, std::uint32_t value)
{
    bytes[at] = static_cast<char>(value >> 24);
    bytes[at + 1] = static_cast<char>(value >> 16);
    bytes[at + 2] = static_cast<char>(value >> 8);
    bytes[at + 3] = static_cast<char>(value);
}

struct FindCase
{
    const char* what;
    std::string file;
    bool found;
    // Expected chunk length, 0 where no chunk is found.
    std::int64_t length;
};
std::ostream& operator<<(std::ostream& s, const FindCase& c)
{
    return s << c.what;
}

std::vector<FindCase> findCases()
{
    std::vector<FindCase> cases;
    cases.push_back({"written file", fileOf("preset text"), true, 11});
    // The declared size wins over the file's length: 25 bytes follow the header, but the chunk is
    // 11.
    std::string longer = fileOf("preset text") + "trailing bytes";
    cases.push_back({"bytes after the chunk", longer, true, 11});
    std::string overstated = fileOf("preset text");
    // The chunk size sits in the last four bytes of the 60-byte header. Here it exceeds the 11
    // bytes left in the file, so the length is cut to those.
    setBigEndian(overstated, 56, 0xFFFFFFF0u);
    cases.push_back({"size beyond the file", overstated, true, 11});
    std::string empty = fileOf("preset text");
    // A declared size of zero means no chunk, although 11 bytes still follow.
    setBigEndian(empty, 56, 0);
    cases.push_back({"declared empty", empty, false, 0});
    // Without the header's marks the size field is not believed, and all 12 bytes after position
    // 60 count as the chunk.
    std::string foreign(60, 'x');
    foreign += "rest of file";
    cases.push_back({"no marks: the rest of the file", foreign, true, 12});
    // At exactly 60 bytes nothing is left for a chunk; at 59 even the header is incomplete.
    cases.push_back({"header only", std::string(60, 'x'), false, 0});
    cases.push_back({"shorter than the header", std::string(59, 'x'), false, 0});
    cases.push_back({"empty", std::string(), false, 0});
    return cases;
}
} // namespace

BOOST_AUTO_TEST_SUITE(program_file)

BOOST_DATA_TEST_CASE(findChunk_boundsTheChunkByFileAndHeader, bdata::make(findCases()), c)
{
    std::int64_t offset = -1;
    std::int64_t length = -1;
    BOOST_TEST(QZ_ProgramFile::findChunk(c.file.data(), static_cast<std::int64_t>(c.file.size()), &offset, &length) ==
               c.found);
    // Checked for failures too: the length must be reset to 0, not left at -1.
    BOOST_TEST(length == c.length);
    if (c.found)
    {
        BOOST_TEST(offset == 60);
        BOOST_TEST(offset + length <= static_cast<std::int64_t>(c.file.size()));
    }
}

BOOST_AUTO_TEST_CASE(findChunk_shortFileIsTraced)
{
    TraceCapture trace;
    std::int64_t offset = 0;
    std::int64_t length = 0;
    BOOST_TEST(!QZ_ProgramFile::findChunk("CcnK", 4, &offset, &length));
    BOOST_TEST(trace.all().find("program file too short (4 bytes)") != std::string::npos);
    // Null data is refused even when the stated size would be long enough.
    BOOST_TEST(!QZ_ProgramFile::findChunk(nullptr, 100, &offset, &length));
}

BOOST_AUTO_TEST_CASE(write_refusesNegativeChunks)
{
    int size = 7;
    BOOST_TEST(QZ_ProgramFile::write("x", -1, 1, 1, "n", &size) == nullptr);
    BOOST_TEST(size == 0);
    // An empty chunk is allowed and gives the bare header. A null name is replaced by "init",
    // stored at offset 28 with a closing zero.
    char* file = QZ_ProgramFile::write(nullptr, 0, 1, 1, nullptr, &size);
    BOOST_REQUIRE(file);
    BOOST_TEST(size == 60);
    BOOST_TEST(std::string(file + 28) == "init");
    QZ_FREE(file);
}

BOOST_AUTO_TEST_SUITE_END()
