// The state text: the prefix line, the data section and its records, and missing data.
#include "FakeEngine.h"
#include "PreferenceTestSupport.h"
#include "ServicesTestSupport.h"

#include "QZ_BinaryText.h"
#include "QZ_ParaMan.h"
#include "QZ_ProcessState.h"
#include "QZ_STD_text.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

// Saves the engine's parameters as one text with getStateInfo and takes the result apart again:
// the lines first, then, behind the $$$$ marker, an encoded section that decodes into one binary
// record per saved complex parameter. A line such as Blk=7 holds the number of its record, and
// findBinaryChunk walks the records from the start to reach it, so their order and number matter.
// Further tests give findBinaryChunk hand-made and damaged records, and others compare whole
// states with sameSound.
BOOST_AUTO_TEST_SUITE(stateText)

namespace
{
using Bytes = std::vector<char>;
// A bit in a parameter's flags. A save must not leave it set, and one already set must not bring a
// hidden parameter back into the state.
constexpr int kDataRecordMark = 0x4000000;
const std::string kSectionStart = "\n\n// Section for ugly compressed binary Data\n// DON'T TOUCH THIS\n\n$$$$";

struct StateEngine
{
    StateEngine()
    {
        recorder = new MessageRecorder(&e.man, {76});
        e.man.addModule(recorder);
        // Added last, so its complex parameter follows the seven others (records 0 to 6) and gets
        // record 7.
        block = new BlockModule(&e.man);
        e.man.addModule(block);
        e.build();
    }
    int id(const char* module, const char* shortName) const { return e.idOf(module, shortName); }
    // Copies by the reported size rather than as a C string, because the zero bytes at the end are
    // part of what the tests check.
    std::string state(const char* prefix = nullptr)
    {
        int size = -1;
        const char* text = e.paraMan->getStateInfo(&size, false, prefix);
        return std::string(text, static_cast<std::size_t>(size));
    }
    // Leaves only the block module's complex parameter to be saved.
    void hideCoreComplex()
    {
        QZ_ParameterInfo* table = e.paraMan->getParameterTable();
        for (int i = 0; i < e.paraMan->getParameterCount(); ++i)
            if (table[i].baseType() == k_complex && i != id("BLK1", "Blk"))
                table[i].flags |= kPF_hidden;
    }

    FakeEngine e;
    MessageRecorder* recorder;
    BlockModule* block;
};

// The decoded records of a state's data section.
Bytes records(const std::string& state, int* declared)
{
    const auto marker = state.find("$$$$");
    BOOST_REQUIRE(marker != std::string::npos);
    *declared = std::stoi(state.substr(marker + 4));
    // stoi stopped at the first character after the digits. The decoder starts at the marker
    // itself and has to fill exactly the size declared there.
    Bytes out(static_cast<std::size_t>(*declared));
    int produced = 0;
    BOOST_TEST(decodeBinaryText(reinterpret_cast<unsigned char*>(out.data()), state.c_str() + marker, *declared, &produced));
    BOOST_TEST(produced == *declared);
    return out;
}

// The word is first copied in the host's order, so bigEndian means reversed against a
// little-endian host: 0x01020304 then lies in memory as 01 02 03 04.
void putWord(Bytes& b, std::int32_t word, bool bigEndian)
{
    char bytes[4];
    std::memcpy(bytes, &word, 4);
    if (bigEndian)
        std::swap(bytes[0], bytes[3]), std::swap(bytes[1], bytes[2]);
    b.insert(b.end(), bytes, bytes + 4);
}

// A record is a header of four words (magic, data length in bytes, minimum, default) with the data
// behind it, so {2, 3} takes 16 + 8 = 24 bytes. A length passed in replaces the true one, to build
// records that claim a wrong size; INT32_MIN means none was given.
void putRecord(Bytes& b, const std::vector<std::int32_t>& dataWords, bool bigEndian, int length = INT32_MIN)
{
    putWord(b, QZ_ParaMan::kBinaryChunkMagic, bigEndian);
    putWord(b, length != INT32_MIN ? length : static_cast<int>(dataWords.size()) * 4, bigEndian);
    const float minimum = 0.0f;
    const float def = 1.0f;
    std::int32_t bits;
    std::memcpy(&bits, &minimum, 4);
    putWord(b, bits, bigEndian);
    std::memcpy(&bits, &def, 4);
    putWord(b, bits, bigEndian);
    for (std::int32_t w : dataWords)
        putWord(b, w, bigEndian);
}

std::int32_t wordAt(const char* p)
{
    std::int32_t w;
    std::memcpy(&w, p, 4);
    return w;
}
} // namespace

BOOST_FIXTURE_TEST_CASE(noComplexParameters_noDataSectionAndWholeWords, StateEngine)
{
    hideCoreComplex();
    e.paraMan->getParameterTable()[id("BLK1", "Blk")].flags |= kPF_hidden;
    // With their line end the four prefixes are 7 to 10 bytes long and so shift the text through
    // each remainder of 4. The padding has to bring the size back to whole words every time.
    for (const char* prefix : {static_cast<const char*>(nullptr), "#pgm=A", "#pgm=Ab", "#pgm=Abc", "#pgm=Abcd"})
    {
        const std::string text = state(prefix);
        BOOST_TEST(text.size() % 4 == 0);
        BOOST_TEST(text.find("$$$$") == std::string::npos);
        const std::size_t end = std::strlen(text.c_str());
        BOOST_TEST(end < text.size());
        BOOST_TEST(text.find_first_not_of('\0', end) == std::string::npos);
        BOOST_TEST(text[end - 1] == '\n');
    }
}

BOOST_FIXTURE_TEST_CASE(prefixLine_comesFirstOnItsOwnLine, StateEngine)
{
    BOOST_TEST(state("#pgm=Bright Pad").rfind("#pgm=Bright Pad\n#QZ=QZ_Plugin\n", 0) == 0);
}

BOOST_FIXTURE_TEST_CASE(prefixLine_controlCharactersCannotStartLines, StateEngine)
{
    // Each control character becomes one underscore, so a carriage return with a line feed gives
    // two. Otherwise the prefix could start a line such as #cm=PCore, which would look like one of
    // the state's own.
    BOOST_TEST(state("#pgm=Pad\r\n<?x=1;?>\n#cm=PCore").rfind("#pgm=Pad__<?x=1;?>_#cm=PCore\n#QZ=", 0) == 0);
}

BOOST_FIXTURE_TEST_CASE(dataSection_layoutAndRecords, StateEngine)
{
    block->block[0] = 'Q';
    block->block[4] = 7;
    const std::string text = state("#pgm=P");
    const auto header = text.find(kSectionStart);
    BOOST_REQUIRE(header != std::string::npos);
    // One text: the terminator and padding became line ends, and the section's end is "\n",
    // NUL and one more zero byte.
    BOOST_TEST(std::strlen(text.c_str()) == text.size() - 2);
    BOOST_TEST(text.substr(text.size() - 2) == std::string("\0\0", 2));
    BOOST_TEST(text[text.size() - 3] == '\n');
    // The match begins on the last byte of the padded text, which became the first of the two line
    // ends. A text of 10 bytes and its terminator, for instance, is padded to 12, so the section
    // is found at 11, and 11 % 4 is 3.
    BOOST_TEST(header % 4 == 3);
    // The text, then its terminator and padding as 0 to 3 more line ends.
    const std::string beforeHeader = text.substr(0, header);
    const std::size_t lineEnds = beforeHeader.size() - 1 - beforeHeader.find_last_not_of('\n');
    BOOST_TEST(beforeHeader.substr(0, beforeHeader.size() - lineEnds).ends_with("\nBlk=7"));
    BOOST_TEST((lineEnds >= 1 && lineEnds <= 4));
    const auto encodedStart = text.find('\n', header + kSectionStart.size()) + 1;
    BOOST_TEST(text[encodedStart] == '?');

    int declared = 0;
    Bytes data = records(text, &declared);
    // The data sizes of the eight records plus a header of 16 bytes each: 841 + 128 = 969. Data is
    // not padded to whole words, as the 5 bytes of the block show.
    BOOST_TEST(declared == 256 + 64 + 64 + 64 + 4 + 256 + 128 + 5 + 8 * 16);
    // Record n belongs to the line "name=n".
    int size = 0;
    const char* file = QZ_ParaMan::findBinaryChunk(data.data(), declared, 1, &size, true);
    BOOST_REQUIRE(file);
    BOOST_TEST(size == 64);
    BOOST_TEST(std::string(file) == "initialize.zqp");
    BOOST_TEST(wordAt(file - 16) == QZ_ParaMan::kBinaryChunkMagic);
    BOOST_TEST(std::string(file - 16, 4) == "cbZQ");
    const char* blk = QZ_ParaMan::findBinaryChunk(data.data(), declared, 7, &size, true);
    BOOST_REQUIRE(blk);
    BOOST_TEST(size == BlockModule::kSize);
    BOOST_TEST(std::string(blk, 5) == std::string("Q\0\0\0\x07", 5));
    float def = -1;
    std::memcpy(&def, blk - 4, 4);
    BOOST_TEST(def == 0.0f);
}

BOOST_FIXTURE_TEST_CASE(save_marksClearedAndMessagesAround, StateEngine)
{
    state();
    const QZ_ParameterInfo* table = e.paraMan->getParameterTable();
    for (int i = 0; i < e.paraMan->getParameterCount(); ++i)
    {
        BOOST_TEST(!e.paraMan->marksDataRecord(i));
        // The records themselves carry no mark: other threads copy them while a save runs.
        BOOST_TEST((table[i].flags & kDataRecordMark) == 0);
    }
    BOOST_TEST(recorder->messages == (std::vector<RecordedCall>{{"76", 0, 0}, {"76", 1, 0}}));
}

BOOST_FIXTURE_TEST_CASE(staleMark_leavesNoRecord, StateEngine)
{
    hideCoreComplex();
    e.paraMan->getParameterTable()[id("PCore", "PFile")].flags |= kDataRecordMark;
    int declared = 0;
    records(state(), &declared);
    // One record remains, header and block data, 16 + 5 = 21 bytes: the marked but hidden PFile
    // adds none.
    BOOST_TEST(declared == 16 + BlockModule::kSize);
}

BOOST_AUTO_TEST_CASE(missingData_keepsLaterRecordsInPlace)
{
    FakeEngine e;
    // A complex parameter with a length of 8 and no data behind it. It takes record 7 and moves
    // the block to 8. The save writes 8 zero bytes for it, because leaving the record out would
    // make Blk=8 point past the end.
    e.addModule("NUL1: Nothing", {{makeRecord("Void", k_complex, 0, 8, 0), false}});
    auto* block = new BlockModule(&e.man);
    e.man.addModule(block);
    e.build();
    block->block[0] = 42;
    TraceLog log;
    int size = 0;
    const char* state = e.paraMan->getStateInfo(&size);
    const std::string text(state, static_cast<std::size_t>(size));
    BOOST_TEST(log.contains("dataPtr == NULL"));
    BOOST_TEST(text.find("\nVoid=7\n") != std::string::npos);
    BOOST_TEST(text.find("\nBlk=8\n") != std::string::npos);
    int declared = 0;
    Bytes data = records(text, &declared);
    int length = 0;
    const char* nothing = QZ_ParaMan::findBinaryChunk(data.data(), declared, 7, &length, true);
    BOOST_REQUIRE(nothing);
    BOOST_TEST(length == 8);
    BOOST_TEST(std::string(nothing, 8) == std::string(8, '\0'));
    const char* blk = QZ_ParaMan::findBinaryChunk(data.data(), declared, 8, &length, true);
    BOOST_REQUIRE(blk);
    BOOST_TEST(blk[0] == 42);
}

BOOST_FIXTURE_TEST_CASE(stateDump_writesCSource, StateEngine)
{
    PreferenceTest::SupportFolder support("stateDump");
    e.man.setFilesystem(support.root);
    QZ_STD::Strncpy(e.man.getProcessDescription()->productName, "Zelquorin", 32);
    e.man.getProcessDescription()->pluginVersion = 0x1A2;
    // Setting 3 switches the dump on. The file name is built from the product name and the version
    // in hexadecimal.
    e.man.setSetting(3, 1);
    TraceLog log;
    const std::string text = state();
    BOOST_TEST(log.contains("\n\nBINARY STATE\n\n"));
    const std::string dump = support.read("Zelquorin.1A2.state.h");
    const std::string head = "int initStateSize = " + std::to_string(text.size()) + ";\n\nchar init_state[] = {\n\n";
    BOOST_TEST(dump.rfind(head, 0) == 0);
    BOOST_TEST(dump.substr(dump.size() - 5) == "\n};\n\n");
    // Cuts off the head and the five closing characters, which leaves the lines of numbers without
    // an empty one at the end that would spoil the line count.
    std::istringstream numbers(dump.substr(head.size(), dump.size() - head.size() - 5));
    std::string line;
    std::string bytes;
    int lines = 0;
    while (std::getline(numbers, line))
    {
        ++lines;
        std::istringstream values(line);
        for (std::string value; std::getline(values, value, ',');)
            bytes += static_cast<char>(std::stoi(value));
    }
    BOOST_TEST(bytes == text);
    // 32 values per line, rounded up: 100 bytes would take (100 + 31) / 32 = 4 lines.
    BOOST_TEST(lines == static_cast<int>((text.size() + 31) / 32));
}

BOOST_FIXTURE_TEST_CASE(stateDump_withoutFileStillGivesTheState, StateEngine)
{
    // This test sets no support folder and the dump cannot be written. That costs the file but not
    // the state.
    e.man.setSetting(3, 1);
    TraceLog log;
    BOOST_TEST(state().rfind("#QZ=", 0) == 0);
    BOOST_TEST(log.contains("can't do that file thing\n"));
}

BOOST_AUTO_TEST_CASE(findBinaryChunk_walksAndStopsAtTheEnd)
{
    Bytes b;
    putRecord(b, {1}, false);
    putRecord(b, {2, 3}, false);
    putRecord(b, {}, false);
    TraceLog log;
    int size = -1;
    const char* second = QZ_ParaMan::findBinaryChunk(b.data(), static_cast<int>(b.size()), 1, &size, false);
    BOOST_REQUIRE(second);
    BOOST_TEST(size == 8);
    BOOST_TEST(wordAt(second + 4) == 3);
    // An empty record is still found: the pointer is not null although the size is 0. Index 3
    // would start at byte 20 + 24 + 16 = 60, the end of the records, and gives null.
    BOOST_TEST(QZ_ParaMan::findBinaryChunk(b.data(), static_cast<int>(b.size()), 2, &size, false) != nullptr);
    BOOST_TEST(size == 0);
    size = -1;
    BOOST_TEST(QZ_ParaMan::findBinaryChunk(b.data(), static_cast<int>(b.size()), 3, &size, false) == nullptr);
    BOOST_TEST(size == 0);
    BOOST_TEST(log.contains("FOUND INVALID BINARY CHUNK #3\n"));
}

BOOST_AUTO_TEST_CASE(findBinaryChunk_nullAndNegative)
{
    TraceLog log;
    char records[16] = {};
    int size = -1;
    BOOST_TEST(QZ_ParaMan::findBinaryChunk(nullptr, 0, 0, &size, false) == nullptr);
    BOOST_TEST(log.contains("Binary Chunks are NULL!\n"));
    BOOST_TEST(size == 0);
    size = -1;
    BOOST_TEST(QZ_ParaMan::findBinaryChunk(records, 16, -1, &size, false) == nullptr);
    BOOST_TEST(size == 0);
}

BOOST_AUTO_TEST_CASE(findBinaryChunk_otherByteOrderIsSwappedOnce)
{
    for (bool keep : {false, true})
    {
        Bytes b;
        putRecord(b, {0x01020304}, true);
        putRecord(b, {0x0A0B0C0D, 0x11223344}, true);
        int size = 0;
        const char* data = QZ_ParaMan::findBinaryChunk(b.data(), static_cast<int>(b.size()), 1, &size, keep);
        BOOST_REQUIRE(data);
        BOOST_TEST(size == 8);
        // Headers are swapped in place in both cases, or the size could not be 8. With keep the
        // data stays as stored, so its words read reversed here.
        BOOST_TEST(wordAt(data) == (keep ? 0x0D0C0B0A : 0x0A0B0C0D));
        // Byte 16 is the data of record 0: a record that is merely walked past gets the same
        // treatment.
        BOOST_TEST(wordAt(b.data() + 16) == (keep ? 0x04030201 : 0x01020304));
        float def = 0;
        std::memcpy(&def, data - 4, 4);
        BOOST_TEST(def == 1.0f);
        // A second walk finds the records in order and swaps nothing again.
        data = QZ_ParaMan::findBinaryChunk(b.data(), static_cast<int>(b.size()), 1, &size, false);
        // The magic is in host order by now, so the walk takes the records as native. That holds
        // for the kept data as well, although keep is false this time.
        BOOST_TEST(wordAt(data) == (keep ? 0x0D0C0B0A : 0x0A0B0C0D));
    }
}

// index is the record asked for, invalidRecord the one at which the walk has to stop. They differ
// when an earlier record is the damaged one.
struct Damaged
{
    const char* what;
    Bytes records;
    int index;
    int invalidRecord;
};
std::ostream& operator<<(std::ostream& os, const Damaged& c)
{
    return os << c.what;
}

Bytes recordsOf(std::initializer_list<std::pair<int, bool>> lengths)
{
    Bytes b;
    for (auto [length, bigEndian] : lengths)
    {
        // Short records carry their data; the long and negative ones only claim it.
        const std::size_t words = length >= 0 && length <= 16 ? static_cast<std::size_t>(length / 4) : 0;
        putRecord(b, std::vector<std::int32_t>(words), bigEndian, length);
    }
    return b;
}

// In the swapped row the second length is 0x7FFFFFF0. Added to the 36 bytes before its data it
// exceeds the largest int, so a plain sum of position and length would overflow and could pass a
// check against the size.
const Damaged kDamaged[] = {
    {"negative length", recordsOf({{4, false}, {-20, false}, {4, false}}), 2, 1},
    {"length past the records", recordsOf({{4, false}, {1000, false}}), 1, 1},
    {"walk past a record longer than the records", recordsOf({{1000, false}}), 1, 0},
    {"swapped record longer than the records", recordsOf({{4, true}, {0x7FFFFFF0, true}}), 1, 1},
    {"header cut short", [] {
         // 20 valid bytes and 8 zeros: what is left for the second record is shorter than a header
         // of 16.
         Bytes b = recordsOf({{4, false}});
         b.resize(b.size() + 8, 0);
         return b;
     }(), 1, 1},
    {"wrong magic", [] {
         Bytes b = recordsOf({{4, false}, {4, false}});
         b[20] = 'x';
         return b;
     }(), 1, 1},
};

BOOST_DATA_TEST_CASE(findBinaryChunk_damagedRecordsAreRefusedWithinTheirBytes, kDamaged, c)
{
    // An exact-size copy: any read or write past the records shows under the sanitizers.
    Bytes exact = c.records;
    TraceLog log;
    int size = -1;
    BOOST_TEST(QZ_ParaMan::findBinaryChunk(exact.data(), static_cast<int>(exact.size()), c.index, &size, false) == nullptr);
    BOOST_TEST(size == 0);
    BOOST_TEST(log.contains("FOUND INVALID BINARY CHUNK #" + std::to_string(c.invalidRecord) + "\n"));
    BOOST_TEST(!log.contains("CHUNK #" + std::to_string(c.invalidRecord + 1)));
}

// Two states of one sound taken blocks apart differ in the running unit count alone; every
// other difference, in the text or in any other record, is another sound.
BOOST_FIXTURE_TEST_CASE(sameSound_leavesOutTheRunningCountAlone, StateEngine)
{
    const auto same = [](const std::string& a, const std::string& b) {
        return QZ_ParaMan::sameSound(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()));
    };
    QZ_ProcessState* running = e.man.getProcessState();
    running->unitCounter = 0x1234;
    const std::string held = state("#pgm=P");
    running->unitCounter = 0x9876543;
    const std::string later = state("#pgm=P");
    // Without a difference in the text the comparisons below would prove nothing.
    BOOST_TEST_REQUIRE((later != held), "the running count is in the state");
    BOOST_TEST(same(held, later));
    BOOST_TEST(same(later, held));
    BOOST_TEST(same(held, held));

    std::string brokenSum = later;
    const std::size_t sum = brokenSum.rfind('=');
    BOOST_REQUIRE(sum != std::string::npos);
    // The last = in the state comes before the checksum. Whatever character follows it becomes a
    // different digit, so the data is intact but the sum no longer matches.
    brokenSum[sum + 1] = brokenSum[sum + 1] == '1' ? '2' : '1';
    block->block[3] = 9;
    const std::string otherRecord = state("#pgm=P");
    // Set back, so that the next state differs from held in its program line and the running count
    // alone.
    block->block[3] = 0;
    const std::string otherName = state("#pgm=Q");
    const struct
    {
        const char* what;
        std::string state;
    } others[] = {
        {"another record's data", otherRecord},
        {"another program line", otherName},
        {"cut short", later.substr(0, later.size() - 40)},
        {"a data section that fails its checksum", brokenSum},
        {"no data section", later.substr(0, later.find("$$$$"))},
        {"empty", ""},
    };
    for (const auto& other : others)
    {
        BOOST_TEST(!same(held, other.state), other.what);
        BOOST_TEST(!same(other.state, held), other.what);
    }
}

// What the editor keeps in the core section (how often it opened, whether it shows pages) is no
// sound: a state that differs there alone is the same sound, one that differs anywhere else is
// not, with or without the editor's lines.
BOOST_FIXTURE_TEST_CASE(sameSound_leavesOutTheEditorsOwnLines, StateEngine)
{
    const auto same = [](const std::string& a, const std::string& b) {
        return QZ_ParaMan::sameSound(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()));
    };
    const std::string held = state("#pgm=P");
    e.paraMan->setParameterValue(id("PCore", "UI_op"), 7.0f, 44100.0f, true);
    e.paraMan->setParameterValue(id("PCore", "PagesOn"), 1.0f, 44100.0f, true);
    const std::string viewed = state("#pgm=P");
    BOOST_TEST_REQUIRE((viewed != held), "the editor's lines are in the state");
    BOOST_TEST(same(held, viewed));
    BOOST_TEST(same(viewed, held));

    block->block[3] = 9;
    const std::string viewedOtherRecord = state("#pgm=P");
    block->block[3] = 0;
    // PAGE counts as sound, unlike UI_op and PagesOn. The state therefore differs even from
    // viewed, which has the same values for those two.
    e.paraMan->setParameterValue(id("PCore", "PAGE"), 3.0f, 44100.0f, true);
    const std::string viewedOtherPage = state("#pgm=P");
    BOOST_TEST(!same(held, viewedOtherRecord));
    BOOST_TEST(!same(viewedOtherRecord, held));
    BOOST_TEST(!same(held, viewedOtherPage));
    BOOST_TEST(!same(viewed, viewedOtherPage));
}

BOOST_AUTO_TEST_CASE(swapWords_leavesTheRemainder)
{
    char data[7] = {1, 2, 3, 4, 5, 6, 7};
    QZ_ParaMan::swapWords(data, 7);
    // Whole words alone are reversed: 7 bytes hold one, and the last three stay in place.
    BOOST_TEST(std::string(data, 7) == std::string("\4\3\2\1\5\6\7", 7));
}

BOOST_AUTO_TEST_SUITE_END()
