// Loads through the audio manager: bytes without terminator, the process lock, and preset
// files of the plug-in's filesystem.
#include "AudioManTestSupport.h"
#include "TestSupport.h"

#include "QZ_FilePath.h"
#include "QZ_Filesystem.h"
#include "QZ_PlatformFilesystem.h"
#include "QZ_ProgramFile.h"
#include "QZ_STD.h"
#include "QZ_Types.h"
#include "TestFolder.h"

#include <boost/make_shared.hpp>
#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>
#include <boost/thread/recursive_mutex.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

using namespace AudioManTest;

// Feeds preset data to the manager, from memory through setStateInfo and from files through
// loadPreset, and checks whether it was applied. PatchFolder writes real files into a folder of
// its own and mounts it as "/patches", so the cases load by virtual path. Two signs show the
// outcome: the Swing value of PCore, read through value(), and the manager's count of reset
// requests, which stays put when a file is turned down before it is applied. For ".nksf" files a
// reader function supplies the text, so what the file itself holds does not matter.
BOOST_AUTO_TEST_SUITE(audioManPresetFiles)

namespace
{
// Opens two inner states of the manager to the cases: whether a load is still in progress, and how
// many resets have been requested so far.
class StateAudioMan : public TestAudioMan
{
public:
    bool loading() const { return inSetStateInfo; }
    int requests() const { return resetRequests; }
};

// A "/patches" folder of its own with the files given.
struct PatchFolder
{
    // own comes before folder among the members, so its path exists when folder is built from it.
    // The trailing slash lets write append a bare file name.
    explicit PatchFolder(const std::string& name) : own("patches-" + name), folder(own.path().string() + "/")
    {
        root = boost::make_shared<QZ_Filesystem>();
        root->mount("/patches", boost::make_shared<QZ_PlatformFilesystem>(folder.c_str()));
    }
    void write(const std::string& file, const std::string& content) const
    {
        // The stream is a temporary, so it is closed at the end of this statement and the file is
        // complete before a load opens it. Binary mode keeps line ends and byte-order marks
        // exactly as given.
        std::ofstream(folder + file, std::ios::binary) << content;
    }
    TestFolder own;
    std::string folder;
    boost::shared_ptr<QZ_Filesystem> root;
};

// A parameter that isn't found gives -1, a number no case here expects, so a failed lookup can't
// pass for a loaded value.
float value(QZ_AudioMan& man, const char* module, const char* parameter)
{
    const QZ_ParameterInfo* info = man.findParameter(module, parameter);
    return info ? man.getParameterValue(info->ParamID, false) : -1.0f;
}

const std::string kPreset = "#QZ=QZ_Plugin\n#cm=PCore\nSwing=25.00\n";
} // namespace

// The array has no zero at its end, so the size is the only bound for reading. Each of the two
// calls, the one with null and size 0 included, adds two reset requests, hence the 4, and the
// loading flag is down again afterwards.
BOOST_AUTO_TEST_CASE(setStateInfo_bytesWithoutTerminator_areReadWithinTheirSize)
{
    TraceCapture trace;
    StateAudioMan man;
    man.initialize();
    const int before = man.requests();
    const char bytes[5] = {'#', 'Q', 'Z', '=', 'x'};
    man.setStateInfo(bytes, 5, 0);
    man.setStateInfo(nullptr, 0, 0);
    BOOST_TEST(man.requests() == before + 4);
    BOOST_TEST(!man.loading());
}

BOOST_AUTO_TEST_CASE(setStateInfo_releasesTheProcessLock)
{
    TraceCapture trace;
    StateAudioMan man;
    man.initialize();
    man.setStateInfo(kPreset.c_str(), static_cast<int>(kPreset.size()), 0);
    bool taken = false;
    // The lock is tried from a second thread because a recursive mutex would let the thread that
    // already owns it in again, and a lock left behind would go unnoticed. The thread that took it
    // must also give it back.
    std::thread other([&] {
        taken = man.getProcessLock().try_lock();
        if (taken)
            man.getProcessLock().unlock();
    });
    // Joining comes before taken is read: it makes the other thread's write visible, and a thread
    // object still joinable at its destruction would end the program.
    other.join();
    BOOST_TEST(taken);
}

// Each file carries its own Swing value, so the value names the file that was applied. After
// "b.ZQP" it is still 25 and not 50: the extension is compared with its case.
BOOST_AUTO_TEST_CASE(loadPreset_appliesZqpAndTheFxpChunk_byExactExtension)
{
    TraceCapture trace;
    StateAudioMan man;
    man.initialize();
    PatchFolder patches("kinds");
    man.setFilesystem(patches.root);
    patches.write("a.zqp", kPreset);
    patches.write("b.ZQP", "#QZ=QZ_Plugin\n#cm=PCore\nSwing=50.00\n");
    // The 60 filler bytes take the place of the program file's header. They carry no marks, and
    // the text behind them is still read as the chunk.
    patches.write("c.fxp", std::string(60, 'h') + "#QZ=QZ_Plugin\n#cm=PCore\nSwing=75.00\n");
    patches.write("d.fxp", std::string(60, 'h'));
    man.loadPreset(path("/patches/a.zqp"));
    BOOST_TEST(value(man, "PCore", "Swing") == 25.0f);
    man.loadPreset(path("/patches/b.ZQP"));
    BOOST_TEST(value(man, "PCore", "Swing") == 25.0f);
    man.loadPreset(path("/patches/c.fxp"));
    BOOST_TEST(value(man, "PCore", "Swing") == 75.0f);
    const int before = man.requests();
    // This file ends where the chunk would begin, so like the missing file it leaves the request
    // count alone.
    man.loadPreset(path("/patches/d.fxp"));
    man.loadPreset(path("/patches/missing.zqp"));
    BOOST_TEST(man.requests() == before);
}

// A program file with its marks gives exactly its chunk; what follows it, and a file shorter
// than the header, are not applied.
BOOST_AUTO_TEST_CASE(loadPreset_fxpChunkBoundedByItsHeader)
{
    TraceCapture trace;
    StateAudioMan man;
    man.initialize();
    PatchFolder patches("programfiles");
    man.setFilesystem(patches.root);
    const std::string chunk = "#QZ=QZ_Plugin\n#cm=PCore\nSwing=60.00\n";
    int size = 0;
    char* file = QZ_ProgramFile::write(chunk.data(), static_cast<int>(chunk.size()), 1, 0, "P", &size);
    BOOST_REQUIRE(file);
    // The buffer may hold zero bytes, so the string is built with the explicit size. The extra
    // line sits behind the chunk: a reader that ran on to the end of the file would give 10
    // instead of 60.
    patches.write("marked.fxp", std::string(file, static_cast<std::size_t>(size)) + "Swing=10.00\n");
    // The string above has copied the bytes, so the buffer from QZ_ProgramFile::write can go here.
    QZ_FREE(file);
    patches.write("short.fxp", "CcnK");
    man.loadPreset(path("/patches/marked.fxp"));
    BOOST_TEST(value(man, "PCore", "Swing") == 60.0f);
    const int before = man.requests();
    man.loadPreset(path("/patches/short.fxp"));
    BOOST_TEST(man.requests() == before);
    BOOST_TEST(trace.all().find("program file too short (4 bytes)") != std::string::npos);
}

// A preset is text, whatever comes before its header line, as the browser takes it: one that
// starts with blanks or a byte-order mark, as a text editor may save it, loads as the same
// preset without them, from a ".zqp" and from the chunk of an ".fxp".
const char* const kTextStarts[] = {" ", "\t  ", "\r\n\n", "\xEF\xBB\xBF", "\xEF\xBB\xBF \n"};
// The two files set different values, 25 and 75, so the second check can't pass on what the first
// load left behind.
BOOST_DATA_TEST_CASE(loadPreset_presetTextAfterBlanksOrAByteOrderMark_loads, boost::unit_test::data::make(kTextStarts),
                     start)
{
    TraceCapture trace;
    StateAudioMan man;
    man.initialize();
    PatchFolder patches("starts");
    man.setFilesystem(patches.root);
    patches.write("p.zqp", start + kPreset);
    patches.write("p.fxp", std::string(60, 'h') + start + "#QZ=QZ_Plugin\n#cm=PCore\nSwing=75.00\n");
    BOOST_TEST(man.loadPreset(path("/patches/p.zqp")));
    BOOST_TEST(value(man, "PCore", "Swing") == 25.0f);
    BOOST_TEST(man.loadPreset(path("/patches/p.fxp")));
    BOOST_TEST(value(man, "PCore", "Swing") == 75.0f);
    BOOST_TEST(!trace.contains("not loaded"));
}

// A file that sets no value is no preset to load: it says so and gives false, whatever its kind.
BOOST_AUTO_TEST_CASE(loadPreset_aTextThatSetsNoValue_isTracedAndGivesFalse)
{
    TraceCapture trace;
    StateAudioMan man;
    man.initialize();
    PatchFolder patches("noValue");
    man.setFilesystem(patches.root);
    // The module named here does not exist, so its Swing line has nothing to set. The other two
    // texts have no value line at all.
    patches.write("a.zqp", "#QZ=QZ_Plugin\n#cm=Nowhere\nSwing=90.00\n");
    patches.write("b.fxp", std::string(60, 'h') + "#QZ=QZ_Plugin\n");
    patches.write("c.nksf", "content the reader opens itself");
    man.setNksStateReader([](const std::string&) { return std::string("#pgm=Pad\n#QZ=QZ_Plugin\n"); });
    for (const char* file : {"a.zqp", "b.fxp", "c.nksf"})
    {
        BOOST_TEST(!man.loadPreset(path((std::string("/patches/") + file).c_str())), file);
        BOOST_TEST(trace.contains(std::string("/patches/") + file + " not loaded: sets no value"), file);
    }
    // With the same manager and folder a proper preset still loads, so the three refusals come
    // from the content of the files.
    patches.write("d.zqp", kPreset);
    BOOST_TEST(man.loadPreset(path("/patches/d.zqp")));
}

// Neither initialize nor setFilesystem is called, so loadPreset has no filesystem to resolve the
// path with and throws the assertion's text.
BOOST_AUTO_TEST_CASE(loadPreset_withoutFilesystem_failsTheAssertion)
{
    TraceCapture trace;
    StateAudioMan man;
    const std::string text = TestSupport::thrownText([&] { man.loadPreset(path("/patches/a.zqp")); });
    BOOST_TEST(text.find("Plugin must call createFilesystem() in it's constructor!") != std::string::npos);
}

namespace
{
// The reader is a plain function without state, so it leaves the path it was given here. Cases
// clear it before a load, and an empty string afterwards means the reader was not called.
std::string lastDiskPath;

std::string presetReader(const std::string& diskPath)
{
    lastDiskPath = diskPath;
    return "#pgm=Pad\n#QZ=QZ_Plugin\n#cm=PCore\nSwing=40.00\n";
}
// One reader for each kind of exception. A handler for std::exception alone would let the thrown
// text and the thrown number through.
std::string stdThrowingReader(const std::string&) { throw std::runtime_error("broken"); }
std::string textThrowingReader(const std::string&) { throw "broken"; }
std::string intThrowingReader(const std::string&) { throw 7; }
} // namespace

// The manager must turn the virtual path into the real one before it calls the reader, with
// forward slashes throughout. The value 40 can only come from the reader's text.
BOOST_AUTO_TEST_CASE(loadPreset_nksf_handsTheStateOfTheDiskFileBehindTheVirtualPath)
{
    TraceCapture trace;
    StateAudioMan man;
    man.initialize();
    PatchFolder patches("nksf");
    man.setFilesystem(patches.root);
    patches.write("p.nksf", "content the reader opens itself");
    man.setNksStateReader(&presetReader);
    lastDiskPath.clear();
    man.loadPreset(path("/patches/p.nksf"));
    BOOST_TEST(lastDiskPath == patches.folder + "p.nksf");
    BOOST_TEST(lastDiskPath.find('\\') == std::string::npos);
    BOOST_TEST(value(man, "PCore", "Swing") == 40.0f);
}

// The first load has a file but no reader, the second a reader but no file. In the second the
// reader must not be called.
BOOST_AUTO_TEST_CASE(loadPreset_nksf_withoutReaderOrFile_appliesNothing)
{
    TraceCapture trace;
    StateAudioMan man;
    man.initialize();
    PatchFolder patches("nksfNone");
    man.setFilesystem(patches.root);
    patches.write("p.nksf", "x");
    const int before = man.requests();
    man.loadPreset(path("/patches/p.nksf"));
    man.setNksStateReader(&presetReader);
    lastDiskPath.clear();
    man.loadPreset(path("/patches/missing.nksf"));
    BOOST_TEST(lastDiskPath.empty());
    BOOST_TEST(man.requests() == before);
}

using Reader = QZ_AudioMan::NksStateReader;
const Reader kThrowingReaders[] = {&stdThrowingReader, &textThrowingReader, &intThrowingReader};

// Besides keeping the exception in, the manager must come out as it was: no reset requested and no
// load left open.
BOOST_DATA_TEST_CASE(loadPreset_nksf_keepsReaderExceptionsInside, boost::unit_test::data::make(kThrowingReaders), reader)
{
    TraceCapture trace;
    StateAudioMan man;
    man.initialize();
    PatchFolder patches("nksfThrow");
    man.setFilesystem(patches.root);
    patches.write("p.nksf", "x");
    man.setNksStateReader(reader);
    const int before = man.requests();
    BOOST_CHECK_NO_THROW(man.loadPreset(path("/patches/p.nksf")));
    BOOST_TEST(man.requests() == before);
    BOOST_TEST(!man.loading());
}

// The content is a valid preset and a reader is installed, so only the extension can be the reason
// that nothing is applied. "c.NKSF" shows that case counts for this kind as well.
BOOST_AUTO_TEST_CASE(loadPreset_otherPresetKinds_applyNothing)
{
    TraceCapture trace;
    StateAudioMan man;
    man.initialize();
    PatchFolder patches("others");
    man.setFilesystem(patches.root);
    man.setNksStateReader(&presetReader);
    patches.write("a.aupreset", kPreset);
    patches.write("b.vstpreset", kPreset);
    patches.write("c.NKSF", kPreset);
    const int before = man.requests();
    man.loadPreset(path("/patches/a.aupreset"));
    man.loadPreset(path("/patches/b.vstpreset"));
    man.loadPreset(path("/patches/c.NKSF"));
    BOOST_TEST(man.requests() == before);
}

BOOST_AUTO_TEST_SUITE_END()
