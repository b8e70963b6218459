// The audio manager's state entry points: the two-step export cache, loads under the process
// lock, the preset name in "PFile" and preset files.
#include "AudioManTestSupport.h"
#include "TestSupport.h"

#include "QZ_FileService.h"
#include "QZ_Filesystem.h"
#include "QZ_FilePath.h"
#include "QZ_Types.h"

#include <boost/test/data/test_case.hpp>
#include <boost/thread/recursive_mutex.hpp>
#include <boost/test/unit_test.hpp>

#include <cstring>
#include <string>
#include <thread>

using namespace AudioManTest;

// Drives a manager through its state calls and checks the sizes, texts and traces that come back.
// Most tests call initialize() first, because the preset name lives in a parameter of the PCore
// module, which setPFile() and pFile() look up. Export takes two steps, prepareStateInfo() and
// then fetchStateInfo(), and the tests repeat or skip a step to see how the manager answers.
BOOST_AUTO_TEST_SUITE(audioManState)

namespace
{
// Records what reaches the parameter manager's loader.
class StateAudioMan : public TestAudioMan
{
public:
    bool loading() const { return inSetStateInfo; }
    int requests() const { return resetRequests; }
    // Raises the flag by hand, so a single thread can stage a load that begins inside another.
    void markLoading() { inSetStateInfo = true; }
};

void setPFile(QZ_AudioMan& man, const char* text)
{
    const QZ_ParameterInfo* info = man.findParameter("PCore", "PFile");
    BOOST_TEST_REQUIRE(info);
    char buffer[64] = {};
    // The buffer starts zeroed and the copy stops at 63 characters, so the text keeps its
    // terminator even when it is cut.
    std::strncpy(buffer, text, sizeof buffer - 1);
    man.setComplexParameter(info->ParamID, buffer, 64);
}

std::string pFile(QZ_AudioMan& man)
{
    // Needs an initialised manager, so that PCore and its PFile exist.
    const QZ_ParameterInfo* info = man.findParameter("PCore", "PFile");
    return static_cast<const char*>(man.getComplexParameterModuleData(info->ParamID));
}

struct NameCase
{
    const char* stored;
    const char* shown;
};

std::ostream& operator<<(std::ostream& out, const NameCase& c)
{
    return out << "'" << c.stored << "'";
}

// A lone dot or two leading dots count as no name, so "..x" becomes "initialize", while ".ab" with
// one dot stays. An unknown extension is part of the name: "Lead.txt" is kept whole.
const NameCase kNameCases[] = {
    {"Bright Pad.zqp", "Bright Pad"}, {"", "initialize"},   {".", "initialize"}, {"..", "initialize"},
    {"..x", "initialize"},            {".ab", ".ab"},       {"Lead.nksf", "Lead"}, {"Lead.txt", "Lead.txt"},
};
} // namespace

BOOST_AUTO_TEST_CASE(prepareTwice_tracesAndTheFetchReturnsTheNewCacheUntilTheNextPrepare)
{
    TraceCapture trace;
    StateAudioMan man;
    man.initialize();
    const int first = man.prepareStateInfo(nullptr);
    BOOST_TEST(first > 0);
    // No fetch came between, which is traced, yet the cache is rebuilt: it grows by the text put
    // in front.
    const int size = man.prepareStateInfo("#pgm=Init");
    BOOST_TEST(trace.contains("stateInfoCachePhase not 0 during prepare"));
    BOOST_TEST(size > first);
    int fetched = 0;
    const char* state = man.fetchStateInfo(&fetched);
    BOOST_TEST_REQUIRE(state);
    BOOST_TEST(fetched == size);
    BOOST_TEST(std::string(state, 9) == "#pgm=Init");
    // The size leaves out the terminating zero, which sits just behind the last counted byte.
    BOOST_TEST(state[size] == 0);
    trace.clear();
    int again = 0;
    BOOST_TEST(man.fetchStateInfo(&again) == state);
    BOOST_TEST(again == size);
    BOOST_TEST(trace.contains("stateInfoCachePhase not 1 during fetch"));
}

BOOST_AUTO_TEST_CASE(fetchBeforePrepare_givesNothing)
{
    TraceCapture trace;
    StateAudioMan man;
    man.initialize();
    // Starts at 7 so that the zero below must have been written by the fetch.
    int size = 7;
    BOOST_TEST(man.fetchStateInfo(&size) == nullptr);
    BOOST_TEST(size == 0);
    BOOST_TEST(trace.contains("stateInfoCachePhase not 1 during fetch"));
    BOOST_TEST(trace.contains("stateInfoCache was empty during fetchStateInfo"));
}

BOOST_AUTO_TEST_CASE(setStateInfo_countsTwiceAndResets_alsoForDataWithoutTerminator)
{
    TraceCapture trace;
    StateAudioMan man;
    man.initialize();
    // Compared as a difference, since initialising may already have asked for resets.
    const int before = man.requests();
    // Bytes without a terminator and shorter than any header.
    const char bytes[5] = {'#', 'Q', 'Z', '=', 'x'};
    man.setStateInfo(bytes, 5, 0);
    man.setStateInfo(nullptr, -3, 0);
    // Two calls with two requests each; the null data with a negative length counts like the
    // other.
    BOOST_TEST(man.requests() == before + 4);
    BOOST_TEST(!man.loading());
    BOOST_TEST(trace.contains("QZ_AudioMan::reset()"));
}

BOOST_AUTO_TEST_CASE(setStateInfo_withinALoad_isReported)
{
    TraceCapture trace;
    StateAudioMan man;
    man.initialize();
    man.markLoading();
    man.setStateInfo("#QZ=x\n", 7, 0);
    BOOST_TEST(trace.contains("ALERT: setStateInfo interrupts setStateInfo"));
}

BOOST_AUTO_TEST_CASE(setStateInfo_releasesTheProcessLock)
{
    StateAudioMan man;
    man.initialize();
    man.setStateInfo("#QZ=x\n", 7, 0);
    bool taken = false;
    // A recursive mutex lets its holder lock it again, so only another thread can show that it was
    // released.
    std::thread other([&] {
        taken = man.getProcessLock().try_lock();
        if (taken)
            man.getProcessLock().unlock();
    });
    other.join();
    BOOST_TEST(taken);
}

BOOST_DATA_TEST_CASE(presetName_dropsKnownExtensionsAndNamesDotNamesInitialize, boost::unit_test::data::make(kNameCases),
                     c)
{
    TraceCapture trace;
    StateAudioMan man;
    man.initialize();
    setPFile(man, c.stored);
    char out[64] = "untouched";
    man.getPresetName(out, sizeof out);
    BOOST_TEST(std::string(out) == c.shown);
}

BOOST_AUTO_TEST_CASE(presetName_isCutToTheBuffer)
{
    TraceCapture trace;
    StateAudioMan man;
    man.initialize();
    setPFile(man, "Bright Pad.zqp");
    // Seven bytes hold the six letters of "Bright" and the terminator.
    char out[7] = {};
    man.getPresetName(out, sizeof out);
    BOOST_TEST(std::string(out) == "Bright");
}

BOOST_AUTO_TEST_CASE(setPresetName_storesWithoutAKnownExtension)
{
    TraceCapture trace;
    StateAudioMan man;
    man.initialize();
    man.setPresetName("x.nksf");
    BOOST_TEST(pFile(man) == "x");
    man.setPresetName("x.txt");
    BOOST_TEST(pFile(man) == "x.txt");
}

BOOST_AUTO_TEST_CASE(presetName_withoutCoreModule_leavesTheOutputAlone)
{
    TraceCapture trace;
    // Without initialize() there is no PCore to hold a name, so neither call may write to the
    // output.
    StateAudioMan man;
    char out[16] = "untouched";
    man.getPresetName(out, sizeof out);
    man.setPresetName("x");
    BOOST_TEST(std::string(out) == "untouched");
}

BOOST_AUTO_TEST_CASE(importStateInfo_onlyTraces)
{
    TraceCapture trace;
    StateAudioMan man;
    man.importStateInfo(nullptr, 0, 0);
    BOOST_TEST(trace.contains("Call to deprecated method QZ_AudioMan::importStateInfo()"));
}

BOOST_AUTO_TEST_CASE(loadPreset_withoutFilesystem_failsTheAssertion)
{
    TraceCapture trace;
    StateAudioMan man;
    const std::string text = TestSupport::thrownText([&] { man.loadPreset(path("/patches/a.zqp")); });
    BOOST_TEST(text.find("Plugin must call createFilesystem() in it's constructor!") != std::string::npos);
}

BOOST_AUTO_TEST_SUITE_END()
