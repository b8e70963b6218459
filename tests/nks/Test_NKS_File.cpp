// NKS files: their chunks, the RIFF layout, versions and pad bytes, read and written again.
#include "NKS_File.h"
#include "NksTestSupport.h"
#include "QZ_Exception.h"

#include <boost/filesystem.hpp>
#include <boost/test/unit_test.hpp>

#include <msgpack.hpp>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

using NksTest::messageOf;
using NksTest::Payload;
using NksTest::u32le;

namespace fs = boost::filesystem;

BOOST_AUTO_TEST_SUITE(nks_file)

namespace
{
// A scratch folder below $ZELQUORIN_BASE (fresh for every run of the suite).
struct ScratchFolder
{
    fs::path folder;
    ScratchFolder()
    {
        const char* base = std::getenv("ZELQUORIN_BASE");
        folder = fs::path(base != nullptr && *base != 0 ? base : fs::temp_directory_path().string()) /
                 fs::unique_path("nks-%%%%%%%%");
        fs::create_directories(folder);
    }
    ~ScratchFolder() { fs::remove_all(folder); }
    std::string path(const char* name) const { return (folder / name).string(); }
};

std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A RIFF file of the given form type and chunks, each padded to even length.
std::string riffFile(const std::vector<std::pair<std::string, std::string>>& chunks, const std::string& form = "NIKS")
{
    std::string body = form;
    for (const auto& [id, content] : chunks)
    {
        body += id + u32le(static_cast<std::uint32_t>(content.size())) + content;
        if (content.size() % 2 != 0)
            body += '\0';
    }
    return "RIFF" + u32le(static_cast<std::uint32_t>(body.size())) + body;
}

const std::string kSoundInfo = Payload()
                                   .byte(0x84)
                                   .str("name").str("n")
                                   .str("vendor").str("v")
                                   .str("deviceType").str("INST")
                                   .str("bankchain").byte(0x91).str("b")
                                   .bytes;
const std::string kControllers = Payload().byte(0x81).str("ni8").byte(0x91).byte(0x91).byte(0x81).str("name").str("x").bytes;
const std::string kPluginInfo = Payload().byte(0x81).str("VST.magic").byte(7).bytes;

void fill(NKS_Data& data)
{
    data.setSoundInfoString(&SoundInfoChunkProperty::NAME, "n");
    data.setSoundInfoString(&SoundInfoChunkProperty::VENDOR, "v");
    data.setSoundInfoString(&SoundInfoChunkProperty::DEVICE_TYPE, "INST");
    data.addBankChainEntry("b");
    data.controllerAssignments.addPage();
}

void writeNew(NKS_Data& data, const std::string& path, const std::uint32_t* versions = nullptr)
{
    RIFF::File riff(NKS_File::kFormType);
    NKS_File::createChunks(&riff);
    NKS_File file(&riff, &data);
    if (versions != nullptr)
        std::copy(versions, versions + 4, file.versions);
    file.write(path);
}

// Reads the file; returns the versions read.
std::vector<std::uint32_t> readFile(NKS_Data& data, const std::string& path)
{
    RIFF::File riff(path);
    NKS_File file(&riff, &data);
    file.read();
    return std::vector<std::uint32_t>(file.versions, file.versions + 4);
}
} // namespace

BOOST_AUTO_TEST_CASE(createChunks_addsTheFourChunksOnce)
{
    RIFF::File riff(NKS_File::kFormType);
    NKS_File::createChunks(&riff);
    NKS_File::createChunks(&riff);
    std::vector<std::string> ids;
    for (RIFF::Chunk* chunk = riff.GetFirstSubChunk(); chunk != nullptr; chunk = riff.GetNextSubChunk())
    {
        ids.push_back(chunk->GetChunkIDString());
        BOOST_TEST(chunk->GetNewSize() == 1u);
    }
    BOOST_TEST(ids == (std::vector<std::string>{"NISI", "NICA", "PLID", "PCHK"}));
}

BOOST_AUTO_TEST_CASE(writtenFile_hasTheRiffLayoutVersionsAndPadBytes)
{
    ScratchFolder scratch;
    NKS_Data data;
    fill(data);
    data.setPluginChunkData("abc", 3); // odd body: 4 + 3
    writeNew(data, scratch.path("a.nksf"));

    std::stringstream soundInfo, controllers, pluginInfo;
    data.soundInfo.write(soundInfo);
    data.controllerAssignments.write(controllers);
    data.pluginInfo.write(pluginInfo);
    const std::string expected = riffFile({{"NISI", u32le(1) + soundInfo.str()},
                                           {"NICA", u32le(1) + controllers.str()},
                                           {"PLID", u32le(1) + pluginInfo.str()},
                                           {"PCHK", u32le(1) + "abc"}});
    const std::string bytes = readBytes(scratch.path("a.nksf"));
    BOOST_TEST(NksTest::hex(bytes) == NksTest::hex(expected));
    // PCHK's size field counts 7 bytes; the pad byte follows, not counted.
    BOOST_TEST(bytes.substr(bytes.size() - 16) == "PCHK" + u32le(7) + u32le(1) + std::string("abc\0", 4));
    BOOST_TEST(bytes.substr(0, 4) == "RIFF");
    BOOST_TEST(bytes.substr(4, 4) == u32le(static_cast<std::uint32_t>(bytes.size() - 8)));
}

BOOST_AUTO_TEST_CASE(emptyPluginChunk_isABodyOfFourBytes)
{
    ScratchFolder scratch;
    NKS_Data data;
    fill(data);
    writeNew(data, scratch.path("a.nksf"));
    const std::string bytes = readBytes(scratch.path("a.nksf"));
    BOOST_TEST(bytes.substr(bytes.size() - 12) == "PCHK" + u32le(4) + u32le(1));

    NKS_Data read;
    readFile(read, scratch.path("a.nksf"));
    BOOST_TEST(read.pluginChunkSize == 0);
}

BOOST_AUTO_TEST_CASE(readAndWrittenAgain_keepsEveryChunkAndVersion)
{
    ScratchFolder scratch;
    NKS_Data data;
    fill(data);
    data.controllerAssignments.getParameter(0, 3)->setIntValue(&ParameterAssignmetChunkProperty::ID, 4);
    const std::string state = "#pgm=Pad\nthe state text";
    data.setPluginChunkData(state.data(), static_cast<int>(state.size()));
    const std::uint32_t versions[4] = {1, 2, 0x80000000u, 0xFFFFFFFFu};
    writeNew(data, scratch.path("a.nksf"), versions);

    NKS_Data read;
    BOOST_TEST(readFile(read, scratch.path("a.nksf")) == std::vector<std::uint32_t>(versions, versions + 4));
    BOOST_TEST(std::string(read.pluginChunkData, static_cast<std::size_t>(read.pluginChunkSize)) == state);
    BOOST_TEST(read.controllerAssignments.getParameter(0, 3)->getIntProperty(&ParameterAssignmetChunkProperty::ID) == 4);

    {
        NKS_Data again;
        RIFF::File riff(scratch.path("a.nksf"));
        NKS_File file(&riff, &again);
        file.read();
        file.write(scratch.path("b.nksf"));
    }
    BOOST_TEST(readBytes(scratch.path("b.nksf")) == readBytes(scratch.path("a.nksf")));
}

BOOST_AUTO_TEST_CASE(chunkOrderAndOtherChunks_doNotMatter)
{
    ScratchFolder scratch;
    writeBytes(scratch.path("a.nksf"), riffFile({{"PCHK", u32le(3) + "state"},
                                                 {"JUNK", "xyz"},
                                                 {"PLID", u32le(1) + kPluginInfo},
                                                 {"NICA", u32le(1) + kControllers},
                                                 {"NISI", u32le(1) + kSoundInfo}}));
    NKS_Data data;
    BOOST_TEST(readFile(data, scratch.path("a.nksf")) == (std::vector<std::uint32_t>{1, 1, 1, 3}));
    BOOST_TEST(std::string(data.pluginChunkData) == "state");
    BOOST_TEST(data.pluginInfo.getIntProperty(&PluginInfoChunkProperty::VST_MAGIC) == 7);
    BOOST_TEST(data.soundInfo.getStringProperty(&SoundInfoChunkProperty::NAME) == "n");
}

BOOST_AUTO_TEST_CASE(missingChunk_failsAfterTheChunksBeforeIt)
{
    ScratchFolder scratch;
    writeBytes(scratch.path("a.nksf"), riffFile({{"NISI", u32le(1) + kSoundInfo},
                                                 {"PLID", u32le(1) + kPluginInfo},
                                                 {"PCHK", u32le(1) + "s"}}));
    NKS_Data data;
    BOOST_TEST(messageOf<FormatException>([&] { readFile(data, scratch.path("a.nksf")); }) ==
               "Broken NKS file (missing NICA chunk)");
    BOOST_TEST(data.soundInfo.getStringProperty(&SoundInfoChunkProperty::NAME) == "n");
    BOOST_TEST(data.pluginChunkData == nullptr);
}

BOOST_AUTO_TEST_CASE(writeIntoAContainerWithoutChunks_failsOnTheFirst)
{
    ScratchFolder scratch;
    RIFF::File riff(NKS_File::kFormType);
    NKS_Data data;
    fill(data);
    BOOST_TEST(messageOf<FormatException>([&] { NKS_File(&riff, &data).write(scratch.path("a.nksf")); }) ==
               "Broken NKS file (missing NISI chunk)");
}

BOOST_AUTO_TEST_CASE(otherFormType_isNoNksFile)
{
    ScratchFolder scratch;
    writeBytes(scratch.path("a.wav"), riffFile({{"NISI", u32le(1) + kSoundInfo}}, "WAVE"));
    RIFF::File riff(scratch.path("a.wav"));
    NKS_Data data;
    BOOST_TEST(messageOf<FormatException>([&] { NKS_File(&riff, &data); }) == "Not a NKS file");
    BOOST_TEST(messageOf<FormatException>([&] { NKS_File::createChunks(&riff); }) == "Not a NKS file");
}

BOOST_AUTO_TEST_CASE(nullArguments_areRefusedDataFirst)
{
    RIFF::File riff(NKS_File::kFormType);
    NKS_Data data;
    BOOST_TEST(messageOf<NullPointerException>([&] { NKS_File(nullptr, nullptr); }) ==
               "NULL pointer reference to NKS_Data object");
    BOOST_TEST(messageOf<NullPointerException>([&] { NKS_File(nullptr, &data); }) ==
               "NULL pointer reference to RIFF::File object");
    BOOST_TEST(messageOf<NullPointerException>([&] { NKS_File::createChunks(nullptr); }) ==
               "NULL pointer reference to RIFF::File object");
}

BOOST_AUTO_TEST_CASE(bodyShorterThanItsVersion_isABrokenFile)
{
    ScratchFolder scratch;
    writeBytes(scratch.path("a.nksf"), riffFile({{"NISI", "\x01\x00"},
                                                 {"NICA", u32le(1) + kControllers},
                                                 {"PLID", u32le(1) + kPluginInfo},
                                                 {"PCHK", u32le(1)}}));
    NKS_Data data;
    BOOST_CHECK_THROW(readFile(data, scratch.path("a.nksf")), FormatException);
}

BOOST_AUTO_TEST_CASE(bodyClaimingMoreThanTheFile_isNotLoaded)
{
    ScratchFolder scratch;
    std::string bytes = riffFile({{"NISI", u32le(1) + kSoundInfo}, {"PCHK", u32le(1) + "st"}});
    // PCHK claims 4 GB - 2.
    bytes.replace(bytes.size() - 10, 4, u32le(0xFFFFFFFEu));
    writeBytes(scratch.path("a.nksf"), bytes);
    NKS_Data data;
    bool refused = false;
    try
    {
        readFile(data, scratch.path("a.nksf"));
    }
    catch (const FormatException&)
    {
        refused = true;
    }
    catch (const RIFF::Exception&)
    {
        refused = true;
    }
    BOOST_TEST(refused);
    BOOST_TEST(data.pluginChunkData == nullptr);
}

BOOST_AUTO_TEST_CASE(riffSizeBeyondTheFile_isRefusedBeforeTheChunksAreWalked)
{
    ScratchFolder scratch;
    std::string bytes = riffFile({{"NISI", u32le(1) + kSoundInfo}});
    bytes.replace(4, 4, u32le(0xFFFFFFFFu));
    writeBytes(scratch.path("a.nksf"), bytes);
    RIFF::File riff(scratch.path("a.nksf"));
    NKS_Data data;
    BOOST_TEST(messageOf<FormatException>([&] { NKS_File(&riff, &data); }) ==
               "Broken NKS file (RIFF size beyond the end of the file)");
    BOOST_TEST(messageOf<FormatException>([&] { NKS_File::createChunks(&riff); }) ==
               "Broken NKS file (RIFF size beyond the end of the file)");
}

BOOST_AUTO_TEST_CASE(payloadErrors_passThroughRead)
{
    ScratchFolder scratch;
    writeBytes(scratch.path("a.nksf"), riffFile({{"NISI", u32le(1) + "\x81\xA4name\xD9\x01x"},
                                                 {"NICA", u32le(1) + kControllers},
                                                 {"PLID", u32le(1) + kPluginInfo},
                                                 {"PCHK", u32le(1)}}));
    NKS_Data data;
    BOOST_TEST(messageOf<msgpack::parse_error>([&] { readFile(data, scratch.path("a.nksf")); }) == "parse error");
}

BOOST_AUTO_TEST_CASE(notARiffFile_failsInTheRiffLayer)
{
    ScratchFolder scratch;
    writeBytes(scratch.path("a.nksf"), "this is no riff file at all");
    BOOST_CHECK_THROW(RIFF::File(scratch.path("a.nksf")), RIFF::Exception);
}

BOOST_AUTO_TEST_CASE(readPluginState_givesThePchkPayloadWithoutTheVersion)
{
    ScratchFolder scratch;
    const std::string state = "#pgm=Pad\n#QZ=QZ_Plugin\n";
    writeBytes(scratch.path("a.nksf"), riffFile({{"NISI", u32le(1) + kSoundInfo},
                                                 {"NICA", u32le(1) + kControllers},
                                                 {"PLID", u32le(1) + kPluginInfo},
                                                 {"PCHK", u32le(1) + state}}));
    BOOST_TEST(NKS_File::readPluginState(scratch.path("a.nksf")) == state);
}

BOOST_AUTO_TEST_CASE(readPluginState_reportsRiffAndFormatErrorsAsStdExceptions)
{
    ScratchFolder scratch;
    writeBytes(scratch.path("wrong.nksf"), riffFile({{"PCHK", u32le(1) + "x"}}, "WAVE"));
    BOOST_TEST(messageOf<std::exception>([&] { NKS_File::readPluginState(scratch.path("wrong.nksf")); }) ==
               "Not a NKS file");
    writeBytes(scratch.path("text.nksf"), "not a riff file at all");
    BOOST_TEST(!messageOf<QZ_Exception>([&] { NKS_File::readPluginState(scratch.path("text.nksf")); }).empty());
    BOOST_TEST(!messageOf<QZ_Exception>([&] { NKS_File::readPluginState(scratch.path("missing.nksf")); }).empty());
}

BOOST_AUTO_TEST_SUITE_END()
