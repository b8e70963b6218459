// The VST 2 chunks and the program file: what a host saves and gives back, and when a chunk
// counts as loaded with the song.
#include "Vst2Rig.h"

#include "QZ_ProcessDescription.h"
#include "QZ_ProgramFile.h"
#include "QZ_STD.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstring>
#include <string>

namespace bdata = boost::unit_test::data;

namespace
{
// Milliseconds reported by fakeTick. It sits at namespace scope because setTickSource takes a
// plain function, which cannot carry state of its own.
std::uint32_t fakeNow = 0;
std::uint32_t fakeTick()
{
    return fakeNow;
}

// A clock the in-song test reads; back to the real one afterwards.
struct FakeClock
{
    // Declare it before the rig: the construction time is then read from the fake clock, and the
    // real clock returns only after the rig is gone.
    explicit FakeClock(std::uint32_t start)
    {
        fakeNow = start;
        QZ_VST_base::setTickSource(&fakeTick);
    }
    ~FakeClock() { QZ_VST_base::setTickSource(nullptr); }
};

// The index argument selects the chunk, 1 for the program and 0 for the bank. The bytes are copied
// by the returned size, so the result does not depend on the plugin's buffer afterwards. A data
// pointer left null gives an empty string.
std::string chunkOf(Vst2Rig& rig, bool isPreset)
{
    void* data = nullptr;
    const std::intptr_t size = rig.dispatch(Vst2::effGetChunk, isPreset ? 1 : 0, 0, &data);
    return data ? std::string(static_cast<const char*>(data), static_cast<std::size_t>(size)) : std::string();
}

// Sends the bytes as a bank unless told otherwise, without counting a terminator, and returns the
// dispatcher's answer. The cast is there only because the opcode's pointer is not const.
std::intptr_t setChunk(Vst2Rig& rig, const std::string& chunk, bool isPreset = false)
{
    return rig.dispatch(Vst2::effSetChunk, isPreset ? 1 : 0, static_cast<std::intptr_t>(chunk.size()),
                        const_cast<char*>(chunk.data()));
}

// Counts as one processed block for the in-song tests. The inputs may be null because the product
// has no input channels, and the samples written are not looked at.
void renderBlock(Vst2Rig& rig)
{
    float left[64], right[64];
    float* outputs[2] = {left, right};
    rig.effect->processReplacing(rig.effect, nullptr, outputs, 64);
}

// The published parameter with the widest float range.
const QZ_ParameterInfo* someFloat(QZ_AudioMan& man)
{
    for (int i = 0; i < man.getNumParameters(true); ++i)
    {
        const QZ_ParameterInfo* info = man.getParameterInfo(i, true);
        // The first float in published order with a non-empty range is taken. One whose bounds are
        // equal could not show a changed value.
        if (info->baseType() == k_float && info->maxValue > info->minValue)
            return info;
    }
    return nullptr;
}

// Records message 67.
struct MessageWatcher : QZ_Object
{
    int seen = 0;
    int lastValue = -1;
    // Only type 67 is recorded, but each message still goes on to the base class.
    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override
    {
        if (type == 67)
        {
            ++seen;
            lastValue = value;
        }
        QZ_Object::receiveMessage(sender, type, value, data);
    }
};
} // namespace

BOOST_AUTO_TEST_SUITE(vst2_chunks)

BOOST_AUTO_TEST_CASE(programChunk_isThePresetTextAlone)
{
    Vst2Rig rig;
    const std::string program = chunkOf(rig, true);
    int size = 0;
    const char* state = rig.man().getStateInfo(&size, false, nullptr);
    BOOST_TEST(program == std::string(state, static_cast<std::size_t>(size)));
    // rfind with position 0 can match only at the start, so it serves as a starts-with test
    // throughout these cases.
    BOOST_TEST(program.rfind("#pgm=", 0) != 0u);
}

BOOST_AUTO_TEST_CASE(bankChunk_startsWithTheProgramLine)
{
    Vst2Rig rig;
    rig.dispatch(Vst2::effSetProgramName, 0, 0, const_cast<char*>("A very long preset name here"));
    const std::string bank = chunkOf(rig, false);
    // The 28-character name is cut to 23: its first 20 characters and three dots.
    BOOST_TEST(bank.rfind("#pgm=A very long preset n...\n", 0) == 0u);
    // The preset text follows (the writer aligns its data section after the header line).
    BOOST_TEST(bank.substr(bank.find('\n') + 1, 14) == "#QZ=Zelquorin\n");
    BOOST_TEST(chunkOf(rig, true).rfind("#QZ=Zelquorin\n", 0) == 0u);
}

BOOST_AUTO_TEST_CASE(chunks_restoreSoundAndBankRestoresTheName)
{
    Vst2Rig rig;
    const QZ_ParameterInfo* info = someFloat(rig.man());
    BOOST_REQUIRE(info);
    rig.effect->setParameter(rig.effect, info->publishedIndex, 0.75f);
    // Read back after the set, so the later comparisons use the value the plugin really holds and
    // not the normalized 0.75.
    const float saved = rig.man().getParameterValue(info->ParamID, false);
    rig.dispatch(Vst2::effSetProgramName, 0, 0, const_cast<char*>("Glass Harp"));
    const std::string bank = chunkOf(rig, false);
    const std::string program = chunkOf(rig, true);

    // A new rig, so the saved value can only have come from the chunk.
    Vst2Rig other;
    BOOST_TEST(setChunk(other, program, true) == 1);
    BOOST_TEST(other.man().getParameterValue(info->ParamID, false) == saved);
    // The program chunk carries no name, so this rig still shows the one it started with.
    BOOST_TEST(other.text(Vst2::effGetProgramName) == "initialize");

    Vst2Rig third;
    BOOST_TEST(setChunk(third, bank) == 1);
    BOOST_TEST(third.man().getParameterValue(info->ParamID, false) == saved);
    BOOST_TEST(third.text(Vst2::effGetProgramName) == "Glass Harp");
}

// A program name with line breaks cannot add lines to the state a host saves.
BOOST_AUTO_TEST_CASE(bankChunk_programLineCannotInjectLines)
{
    Vst2Rig rig;
    rig.dispatch(Vst2::effSetProgramName, 0, 0, const_cast<char*>("X\n<?a=1;?>\r"));
    const std::string bank = chunkOf(rig, false);
    const std::string header = bank.substr(0, bank.find('\n'));
    // The line feed and the carriage return each become an underscore, and the other characters
    // pass unchanged. The header therefore still ends at the first line feed in the chunk.
    BOOST_TEST(header == "#pgm=X_<?a=1;?>_");
    BOOST_TEST(bank.substr(bank.find('\n') + 1, 14) == "#QZ=Zelquorin\n");
}

BOOST_AUTO_TEST_CASE(setChunk_ignoresTinyAndNullChunks)
{
    Vst2Rig rig;
    rig.dispatch(Vst2::effSetProgramName, 0, 0, const_cast<char*>("Kept"));
    // Eight bytes are too few to be read, even with a well-formed header. The answer is 1 here and
    // for the null pointer below, so the return value does not tell whether anything was loaded.
    BOOST_TEST(setChunk(rig, "#pgm=Abc") == 1);
    BOOST_TEST(rig.dispatch(Vst2::effSetChunk, 0, 100, nullptr) == 1);
    BOOST_TEST(rig.text(Vst2::effGetProgramName) == "Kept");
}

BOOST_AUTO_TEST_CASE(setChunk_withoutHeaderKeepsTheName)
{
    Vst2Rig rig;
    rig.dispatch(Vst2::effSetProgramName, 0, 0, const_cast<char*>("Kept"));
    const std::string program = chunkOf(rig, true);
    // Program text sent through the bank route: with no name line in front, the current name
    // stays.
    BOOST_TEST(setChunk(rig, program) == 1);
    BOOST_TEST(rig.text(Vst2::effGetProgramName) == "Kept");
}

BOOST_AUTO_TEST_CASE(setChunk_headerWithoutLineEndAndLongNames)
{
    Vst2Rig rig;
    const std::string longName(300, 'q');
    // Without a line feed the name runs to the end of the chunk. Of the 300 characters 63 are
    // kept, which with the terminator fill the 64-byte buffer exactly.
    setChunk(rig, "#pgm=" + longName);
    char stored[64];
    rig.plugin->copyProgramName(stored);
    BOOST_TEST(std::string(stored) == std::string(63, 'q'));
    // The carriage return before the line feed is not part of the name.
    setChunk(rig, "#pgm=Crlf Name\r\nrest of it");
    BOOST_TEST(rig.text(Vst2::effGetProgramName) == "Crlf Name");
}

BOOST_AUTO_TEST_CASE(setChunk_earlyChunkIsLoadedWithTheSong)
{
    FakeClock clock(50000);
    Vst2Rig rig;
    MessageWatcher watcher;
    watcher.setHost(rig.man().getHost());
    renderBlock(rig);
    // 1500 ms and one block are still within the limits; the next test shows that 2000 ms, or a
    // second block, is too late.
    fakeNow += 1500;
    const std::string bank = chunkOf(rig, false);
    BOOST_TEST(setChunk(rig, bank) == 1);
    BOOST_TEST(rig.man().getProcessDescription()->loadedWithSong == 1);
    BOOST_TEST(watcher.seen == 1);
    BOOST_TEST(watcher.lastValue == 1);
    // Detached while the rig is still alive, since the watcher is destroyed before it.
    watcher.setHost(nullptr);
}

BOOST_AUTO_TEST_CASE(setChunk_lateChunkOnlyMarksWhenTheSongLoadedOne)
{
    FakeClock clock(1000);
    {
        // Two seconds after construction: not with the song, and nothing came with one.
        Vst2Rig rig;
        fakeNow += 2000;
        setChunk(rig, chunkOf(rig, false));
        BOOST_TEST(rig.man().getProcessDescription()->loadedWithSong == 0);
    }
    {
        // After the second block of the process: not with the song either.
        Vst2Rig rig;
        renderBlock(rig);
        renderBlock(rig);
        // The fake clock has not moved since this rig was built, so the two blocks alone decide
        // the result.
        setChunk(rig, chunkOf(rig, false));
        BOOST_TEST(rig.man().getProcessDescription()->loadedWithSong == 0);
    }
    {
        Vst2Rig first;
        setChunk(first, chunkOf(first, false));
        BOOST_TEST(first.man().getProcessDescription()->loadedWithSong == 1);
        // A later instance of the same process: its chunk does not come with the song, but
        // its description is marked all the same.
        Vst2Rig second(true, false);
        renderBlock(second);
        renderBlock(second);
        // Both limits are now passed, by blocks and by time. The mark comes from the first rig's
        // early chunk.
        fakeNow += 10000;
        setChunk(second, chunkOf(second, false));
        BOOST_TEST(second.man().getProcessDescription()->loadedWithSong == 1);
    }
}

// --- the program file ------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(fxp_headerAroundTheProgramChunk)
{
    Vst2Rig rig;
    int size = 0;
    char* file = QZ_ProgramFile::createFxpChunk(rig.man(), "Glass", &size);
    BOOST_REQUIRE(file);
    const std::string program = chunkOf(rig, true);
    const int n = static_cast<int>(program.size());
    // The 60 bytes in front are 28 of fixed fields, 28 for the name and 4 for the chunk size.
    BOOST_TEST(size == n + 60);
    // Reads a big-endian 32-bit field. The bytes must be unsigned, or values from 0x80 up would be
    // sign-extended.
    auto be = [&](int at) {
        const auto* b = reinterpret_cast<const unsigned char*>(file + at);
        return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
    };
    BOOST_TEST(std::string(file, 4) == "CcnK");
    // This size leaves out the first two fields, 8 bytes: n + 60 - 8 = n + 52.
    BOOST_TEST(be(4) == std::uint32_t(n + 52));
    BOOST_TEST(std::string(file + 8, 4) == "FPCh");
    BOOST_TEST(be(12) == 1u);
    BOOST_TEST(be(16) == 0x64695A6Fu);
    BOOST_TEST(be(20) == 1u);
    BOOST_TEST(be(24) == std::uint32_t(rig.man().getNumParameters(true)));
    BOOST_TEST(std::string(file + 28) == "Glass");
    BOOST_TEST(be(56) == std::uint32_t(n));
    BOOST_TEST(std::string(file + 60, static_cast<std::size_t>(n)) == program);
    // The caller owns the returned block and must release it with QZ_FREE.
    QZ_FREE(file);
}

BOOST_AUTO_TEST_CASE(fxp_nameFieldInitAndCut)
{
    Vst2Rig rig;
    // A null name and an empty one are both written as "init".
    for (const char* name : {static_cast<const char*>(nullptr), ""})
    {
        int size = 0;
        char* file = QZ_ProgramFile::createFxpChunk(rig.man(), name, &size);
        BOOST_REQUIRE(file);
        BOOST_TEST(std::string(file + 28) == "init");
        QZ_FREE(file);
    }
    int size = 0;
    char* file = QZ_ProgramFile::createFxpChunk(rig.man(), "0123456789012345678901234567890123", &size);
    BOOST_REQUIRE(file);
    BOOST_TEST(std::string(file + 28) == "012345678901234567890123456");
    // The name field covers bytes 28 to 55. Of the 34 characters 27 are kept, and the last byte
    // stays the terminator.
    BOOST_TEST(file[55] == '\0');
    QZ_FREE(file);
}

BOOST_AUTO_TEST_SUITE_END()
