// The VST 3 state: its byte layout, restoring it, what the reader tolerates and what it
// refuses.
#include "QZ_Types.h"
#include "TestSupport.h"
#include "Vst3TestProcessor.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstring>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
// Namespace scope because the processor takes its clock as a plain function pointer, which cannot
// carry state. Tests move the time by assigning this while a FakeClock is installed.
std::int64_t fakeNow = 0;
std::int64_t fakeClock()
{
    return fakeNow;
}

// Installs the fake clock for one test, the system clock again afterwards.
struct FakeClock
{
    // The clock is global to all processors, so build this before a fixture whose creation time
    // matters. Declared first, it is also destroyed last, after the fixtures have gone.
    explicit FakeClock(std::int64_t now)
    {
        fakeNow = now;
        QZ_VST3_Processor::setClock(&fakeClock);
    }
    ~FakeClock() { QZ_VST3_Processor::setClock(nullptr); }
};

// A state as the host would hand it over: a four-byte length, lowest byte first, then the data.
// The length is passed separately so that it can disagree with the data; 100 becomes 64 00 00 00
// in hex, and -5 becomes FB FF FF FF.
std::vector<char> stream(const std::string& data, std::int32_t length)
{
    const auto bits = static_cast<std::uint32_t>(length);
    std::vector<char> bytes;
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
    for (char c : data)
        bytes.push_back(c);
    return bytes;
}

std::vector<char> saveState(QZ_VST3_Processor& processor)
{
    vst3host::MemoryStream out;
    BOOST_REQUIRE(processor.getState(&out) == kResultOk);
    return out.bytes();
}

// Names are cut to 63 characters; the zeroed buffer keeps the text terminated, which strncpy alone
// would not do for a longer name.
void setPresetFileName(QZ_AudioMan& man, const char* name)
{
    const QZ_ParameterInfo* file = man.findParameter("PCore", "PFile");
    BOOST_REQUIRE(file);
    char text[64] = {};
    std::strncpy(text, name, sizeof(text) - 1);
    man.setComplexParameter(file->ParamID, text, static_cast<int>(file->maxValue));
}
} // namespace

BOOST_AUTO_TEST_SUITE(vst3_state)

BOOST_AUTO_TEST_CASE(getState_writesTheLengthThenTheProgramLineAndThePresetText)
{
    Vst3Fixture f;
    setPresetFileName(*f.processor->getAudioMan(), "Warm Pad.zqp");
    TraceCapture trace;
    const std::vector<char> bytes = saveState(*f.processor);
    BOOST_REQUIRE(bytes.size() > 4u);
    // Each char goes through uint8_t first, since a signed char above 0x7F would spread its sign
    // over the higher bytes. The top byte is widened to 32 unsigned bits before its shift, so it
    // cannot reach the sign bit of an int.
    const std::uint32_t length = std::uint8_t(bytes[0]) | (std::uint8_t(bytes[1]) << 8) |
                                 (std::uint8_t(bytes[2]) << 16) | (std::uint32_t(std::uint8_t(bytes[3])) << 24);
    // The prefix counts only what follows it, not its own four bytes.
    BOOST_TEST(length == bytes.size() - 4);
    const std::string text(bytes.begin() + 4, bytes.end());
    BOOST_TEST(text.rfind("#pgm=Warm Pad.zqp\n", 0) == 0u);
    BOOST_TEST(text.find("#QZ=") != std::string::npos);
    BOOST_TEST(trace.all().find("Save preset with chunk-header #pgm=Warm Pad.zqp") != std::string::npos);
}

BOOST_AUTO_TEST_CASE(getState_cleansTheProgramNameBeforeItBecomesALine)
{
    Vst3Fixture f;
    // This name is exactly 63 characters, so the helper passes it whole. With "#pgm=" it would
    // make a line of 68, which has to come out at 63 or fewer; CR and LF each become one
    // underscore, while the angle brackets and question marks stay.
    setPresetFileName(*f.processor->getAudioMan(), "evil\r\n<? x ?>\nname that goes on and on and on and on and on.zqp");
    const std::vector<char> bytes = saveState(*f.processor);
    const std::string text(bytes.begin() + 4, bytes.end());
    const std::string line = text.substr(0, text.find('\n'));
    BOOST_TEST(line.rfind("#pgm=evil__<? x ?>_name", 0) == 0u);
    BOOST_TEST(line.size() <= 63u);
    for (char c : line)
        BOOST_TEST(static_cast<unsigned char>(c) >= 0x20);
}

BOOST_AUTO_TEST_CASE(setState_restoresEveryParameterInAFreshInstance)
{
    std::vector<char> saved;
    std::vector<float> values;
    {
        Vst3Fixture f;
        QZ_AudioMan& man = *f.processor->getAudioMan();
        // Only every third parameter is moved, so the comparison covers both changed values and
        // ones left as they were.
        for (int i = 0; i < man.getNumParameters(true); i += 3)
            f.processor->setParamNormalized(ParamID(i), 0.37);
        // Read back instead of expecting 0.37, so the test does not depend on how a normalized
        // value maps to the stored one.
        for (int i = 0; i < man.getNumParameters(true); ++i)
            values.push_back(man.getParameterValue(i, true));
        setPresetFileName(man, "A name longer than twenty-eight characters.zqp");
        saved = saveState(*f.processor);
    }
    FakeClock clock(1000);
    Vst3Fixture g;
    fakeNow = 2000; // long after creation: not with the song
    TraceCapture trace;
    vst3host::MemoryStream in(saved);
    BOOST_TEST(g.processor->setState(&in) == kResultOk);
    QZ_AudioMan& man = *g.processor->getAudioMan();
    for (int i = 0; i < man.getNumParameters(true); ++i)
        BOOST_TEST(man.getParameterValue(i, true) == values[static_cast<std::size_t>(i)], "published " << i);
    // "A name longer than twenty-ei" is 28 characters: the traced name stops there, and the next
    // check makes sure that no 29th follows.
    BOOST_TEST(trace.all().find("hasProgramName A name longer than twenty-ei") != std::string::npos);
    BOOST_TEST(trace.all().find("twenty-eig") == std::string::npos);
    BOOST_TEST(trace.all().find("IN SONG!") == std::string::npos);
    BOOST_TEST(man.getProcessDescription()->loadedWithSong == 0);
}

BOOST_AUTO_TEST_CASE(setState_inTheSecondOfCreationIsLoadedWithTheSong)
{
    FakeClock clock(5000);
    Vst3Fixture f;
    const std::vector<char> saved = saveState(*f.processor);
    {
        // The inner scope ends this capture before the next begins, so the "IN SONG!" of this load
        // cannot show up in the second one's trace.
        TraceCapture trace;
        vst3host::MemoryStream in(saved);
        BOOST_TEST(f.processor->setState(&in) == kResultOk);
        BOOST_TEST(trace.all().find("IN SONG!") != std::string::npos);
        BOOST_TEST(f.processor->getAudioMan()->getProcessDescription()->loadedWithSong == 1);
    }
    // Created while the clock still reads 5000; one second later is already too late to count as
    // loaded with the song.
    Vst3Fixture g;
    fakeNow = 5001;
    TraceCapture trace;
    vst3host::MemoryStream in(saved);
    BOOST_TEST(g.processor->setState(&in) == kResultOk);
    BOOST_TEST(trace.all().find("IN SONG!") == std::string::npos);
    BOOST_TEST(g.processor->getAudioMan()->getProcessDescription()->loadedWithSong == 0);
}

struct ShortCase
{
    std::string data;
    bool imported;
};
// The limit applies to the data without its prefix: "#pgm=ab" with its newline is 8 bytes and
// ignored, one letter more makes 9 and is imported. The last case shows that a program line is not
// needed.
const ShortCase kShort[] = {{"", false}, {"#pgm=ab\n", false}, {"#pgm=abc\n", true}, {"# nothing", true}};
std::ostream& operator<<(std::ostream& out, const ShortCase& c)
{
    return out << c.data.size() << " bytes";
}

BOOST_DATA_TEST_CASE(setState_ignoresStatesOfEightBytesOrLess, boost::unit_test::data::make(kShort), c)
{
    Vst3Fixture f;
    TraceCapture trace;
    vst3host::MemoryStream in(stream(c.data, static_cast<std::int32_t>(c.data.size())));
    // An ignored state still answers kResultOk, so only the trace tells it from an imported one.
    BOOST_TEST(f.processor->setState(&in) == kResultOk);
    BOOST_TEST((trace.all().find("hasProgramName") != std::string::npos) == c.imported);
}

BOOST_AUTO_TEST_CASE(setState_ofAnEmptyStreamImportsNothing)
{
    Vst3Fixture f;
    vst3host::MemoryStream empty;
    BOOST_TEST(f.processor->setState(&empty) == kResultOk);
}

struct RefusedCase
{
    const char* what;
    std::int32_t length;
    std::string data;
};
// All the data here is longer than eight bytes, so the minimum size cannot be what stops it. The
// last case promises 100 bytes and delivers 12.
const RefusedCase kRefused[] = {
    {"negative length", -5, "#pgm=x\nabcdefgh"},
    {"huge length", 0x7FFFFFFF, "#pgm=x\nabcdefgh"},
    {"above the cap", 64 * 1024 * 1024 + 1, "#pgm=x\nabcdefgh"},
    {"shorter than its length", 100, "#pgm=cut\nVCC"},
};
std::ostream& operator<<(std::ostream& out, const RefusedCase& c)
{
    return out << c.what;
}

BOOST_DATA_TEST_CASE(setState_refusesALengthItCannotTrust, boost::unit_test::data::make(kRefused), c)
{
    Vst3Fixture f;
    const std::vector<char> before = saveState(*f.processor);
    TraceCapture trace;
    vst3host::MemoryStream in(stream(c.data, c.length));
    BOOST_TEST(f.processor->setState(&in) == kResultFalse);
    BOOST_TEST(trace.all().find("hasProgramName") == std::string::npos);
    // A refusal must leave no partial change: the state saved afterwards equals the earlier one
    // byte for byte.
    BOOST_TEST(saveState(*f.processor) == before);
}

BOOST_AUTO_TEST_CASE(setState_ofACutLengthPrefixIsRefused)
{
    Vst3Fixture f;
    // Two of the four length bytes. Unlike a stream with no bytes at all, which answers kResultOk,
    // a started prefix is a failure.
    vst3host::MemoryStream in(std::vector<char>{9, 0});
    BOOST_TEST(f.processor->setState(&in) == kResultFalse);
}

BOOST_AUTO_TEST_CASE(setState_readsStreamsThatDeliverInSmallPieces)
{
    Vst3Fixture f;
    QZ_AudioMan& man = *f.processor->getAudioMan();
    f.processor->setParamNormalized(0, 1.0);
    const float wanted = man.getParameterValue(0, true);
    const std::vector<char> saved = saveState(*f.processor);
    // Moved away from the saved value, so that a load which did nothing would fail the last check.
    f.processor->setParamNormalized(0, 0.0);
    vst3host::MemoryStream in(saved);
    // At three bytes a read, even the four-byte length arrives in two pieces.
    in.setReadChunk(3);
    BOOST_TEST(f.processor->setState(&in) == kResultOk);
    BOOST_TEST(man.getParameterValue(0, true) == wanted);
}

BOOST_AUTO_TEST_CASE(stateCalls_withoutStreamOrEngineAnswerFailure)
{
    Vst3Fixture f(false);
    vst3host::MemoryStream in;
    // The stream is valid here, so the refusal comes from the fixture built with false; the second
    // fixture reverses this with a null stream.
    BOOST_TEST(f.processor->setState(&in) == kInvalidArgument);
    BOOST_TEST(f.processor->getState(&in) == kInvalidArgument);
    Vst3Fixture g;
    BOOST_TEST(g.processor->setState(nullptr) == kInvalidArgument);
    BOOST_TEST(g.processor->getState(nullptr) == kInvalidArgument);
}

BOOST_AUTO_TEST_CASE(setComponentState_ignoresTheStream)
{
    Vst3Fixture f;
    // Null is accepted here, whereas setState answers kInvalidArgument to it.
    BOOST_TEST(f.processor->setComponentState(nullptr) == kResultOk);
}

BOOST_AUTO_TEST_SUITE_END()
