// The audio manager: construction, initialisation, plug-in identity, instance records, hosts and latency.
#include "AudioManTestSupport.h"

#include "QZ_AudioManPreferenceLink.h"
#include "QZ_CircuitObject.h"
#include "QZ_FFT.h"
#include "QZ_ParameterInterface.h"
#include "QZ_PlatformTimers.h"
#include "QZ_PluginDefinitions.h"
#include "QZ_StopWatch.h"
#include "QZ_STD_text.h"
#include "TraceCapture.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <atomic>
#include <cstring>
#include <thread>

using namespace AudioManTest;

BOOST_AUTO_TEST_SUITE(audioMan)

BOOST_AUTO_TEST_CASE(construction_tracesWin32_ownsHostAndFFTTables)
{
    TraceCapture log;
    TestAudioMan man;
    BOOST_TEST(log.contains("Win32"));
    BOOST_REQUIRE(man.getHost());
    BOOST_TEST(std::string(man.getHost()->getName()) == "AudioHost");
    BOOST_TEST(man.getHost()->getCapacity() == 100);
    const int lengths[] = {256, 512, 1024, 2048, 4096, 8192, 16384, 2048};
    for (int i = 0; i < QZ_AudioMan::kNumFFTTables; ++i)
    {
        BOOST_TEST(man.getFFT(i)->getLength() == lengths[i]);
        BOOST_TEST(man.getFFT(i) == man.getFFT(i));
    }
    BOOST_TEST(man.getFFT(-1) == nullptr);
    BOOST_TEST(man.getFFT(QZ_AudioMan::kNumFFTTables) == nullptr);
    BOOST_TEST(std::string(man.getHostName()) == "unknown");
    BOOST_TEST(std::string(man.getHostAPI()) == "unknown");
    BOOST_TEST(man.getRenderMode() == -1);
    BOOST_TEST(man.getInitState() == 0);
}

// The tables are built at the first request; two threads asking at once get one set.
BOOST_AUTO_TEST_CASE(fftTables_firstRequestedOnTwoThreads_areBuiltOnce)
{
    TestAudioMan man;
    std::atomic<int> ready{0};
    const QZ_FFT* seen[2][QZ_AudioMan::kNumFFTTables] = {};
    auto ask = [&](int t) {
        ready.fetch_add(1);
        while (ready.load() < 2)
        {
        }
        for (int i = QZ_AudioMan::kNumFFTTables - 1; i >= 0; --i)
            seen[t][i] = man.getFFT(i);
    };
    std::thread other(ask, 1);
    ask(0);
    other.join();
    for (int i = 0; i < QZ_AudioMan::kNumFFTTables; ++i)
    {
        BOOST_REQUIRE(seen[0][i]);
        BOOST_TEST(seen[0][i] == seen[1][i]);
        BOOST_TEST(seen[0][i]->getLength() > 0);
    }
}

BOOST_AUTO_TEST_CASE(initialize_buildsCoreInterComStopwatchAndDefaults)
{
    TraceCapture log;
    TestAudioMan man;
    man.initialize();
    BOOST_TEST(man.getInitState() == 2);
    QZ_AudioObject* core = man.findModule("PCore");
    BOOST_REQUIRE(core);
    BOOST_TEST(std::string(core->typeName()) == "PCore: Core");
    BOOST_TEST(static_cast<QZ_AudioObject*>(man.getParaMan()) == core);
    BOOST_REQUIRE(man.getInterCom());
    BOOST_TEST(std::string(man.getInterCom()->typeName()) == "iCom");
    BOOST_TEST(man.getInterCom()->getParent() == core);
    BOOST_REQUIRE(man.getStopWatch());
    BOOST_TEST(std::string(man.getStopWatch()->typeName()) == "watch: watch");
    BOOST_TEST(man.getTimerId() != 0u);
    BOOST_TEST(log.contains("void QZ_AudioMan::createModules()") == false);

    const QZ_ProcessState& state = *man.getProcessState();
    BOOST_TEST(state.tempo == 120.0);
    BOOST_TEST(state.QuartersPerBar == 4.0f);
    BOOST_TEST(state.songPosition == 0.0);
    BOOST_TEST(state.smoothingMode == 2);
    BOOST_TEST(state.simdLevel == 3); // every x86-64 processor has SSE2
    for (int i = 0; i < 16; ++i)
    {
        BOOST_TEST(!state.outputs[i]);
        BOOST_TEST(!state.inputs[i]);
        BOOST_TEST(!state.sidechains[i]);
    }
    // PCore, iCom, the main circuit and the test module hold records.
    BOOST_TEST(man.getNumModules() == state.numModules);
    BOOST_TEST(man.getModuleInfo("Test") != nullptr);
    BOOST_TEST(man.getNumParameters(false) > 0);
    // Two sources of the test module after "none"; its buffers counted from 1.
    BOOST_TEST(man.getNumModSources() >= 3);
    bool chained = false;
    for (QZ_MidiEventChain* r = state.firstMidiReceiver; r; r = r->nextMidiReceiver)
        chained = chained || r == static_cast<QZ_MidiEventChain*>(man.module);
    BOOST_TEST(chained);
}

BOOST_AUTO_TEST_CASE(initialize_withoutProductModulesTracesTheBase)
{
    TraceCapture log;
    QZ_AudioMan man(nullptr, 2, 0);
    QZ_AudioManCore::install(man);
    man.initialize();
    BOOST_TEST(log.contains("void QZ_AudioMan::createModules()"));
    BOOST_TEST(man.getInitState() == 2);
    BOOST_TEST(man.findModule("PCore") != nullptr);
}

// modules are prepared with a real rate, and the first real rate reaches them even
// when a reset already ran during the initialisation.
BOOST_AUTO_TEST_CASE(initialize_preparesModulesWithDefaultRate_andARateChangeResetWorks)
{
    TraceCapture log;
    TestAudioMan man;
    man.initialize();
    BOOST_REQUIRE(!man.module->preparedRates.empty());
    BOOST_TEST(man.module->preparedRates.back() == 44100.0f);
    QZ_ProcessState& state = *man.getProcessState();
    BOOST_TEST(state.sampleTime == 1.0f / 44100.0f);
    BOOST_TEST(state.secondsPerSample == 1.0 / 44100.0);
    BOOST_TEST(state.sampleRateInt == 44100);
    BOOST_TEST(man.nesting() == 0);

    man.reset(); // as a state load inside the initialisation would
    BOOST_TEST(man.nesting() == 1);
    const std::size_t before = man.module->preparedRates.size();
    man.reset(); // same rate: only counts
    BOOST_TEST(man.nesting() == 2);
    BOOST_TEST(man.module->preparedRates.size() == before);

    state.sampleRate = 48000.0f;
    state.sampleRateD = 48000.0;
    man.reset(); // new rate: works although nested
    BOOST_TEST(man.module->preparedRates.size() == before + 1);
    BOOST_TEST(man.module->preparedRates.back() == 48000.0f);
    BOOST_TEST(man.fifoFill() == 0);
    BOOST_TEST(man.overhang() == 16);
}

BOOST_AUTO_TEST_CASE(pluginDefinition_productRecord)
{
    const QZ_PluginDefinition* d = QZ_AudioMan::findPluginDefinition(fourCC("diZo"));
    BOOST_REQUIRE(d);
    BOOST_TEST(d->definitionKind == 0);
    BOOST_TEST(d->reserved1 == 2);
    BOOST_TEST(std::string(d->productName) == "Zelquorin");
    BOOST_TEST(d->vendorCode == fourCC("Qzvm"));
    BOOST_TEST(std::string(d->vendorName) == "zavo");
    BOOST_TEST(d->inputBusses == 0);
    BOOST_TEST(d->channelsPerBus == 2);
    BOOST_TEST(d->outputBusses == 1);
    BOOST_TEST(d->editorWidth == 712);
    BOOST_TEST(d->editorHeight == 350);
    BOOST_TEST(d->reserved2 == 0);
    BOOST_TEST(!d->categories);
    BOOST_TEST(!d->features);
    BOOST_TEST(!d->characters);
    BOOST_TEST(QZ_AudioMan::findPluginDefinitionByName("Zelquorin") == d);
    BOOST_TEST(!QZ_AudioMan::findPluginDefinitionByName("Other"));
    BOOST_TEST(!QZ_AudioMan::getPluginTags("Zelquorin", "Categories"));
    BOOST_TEST(!QZ_AudioMan::getPluginTags("Zelquorin", "Colour"));
    int index = -5;
    BOOST_TEST(!QZ_AudioMan::findPluginDefinition(0x12345678, &index));
}

BOOST_AUTO_TEST_CASE(setPluginID_copiesTheBusLayout_orTracesAnUnknownID)
{
    TraceCapture log;
    TestAudioMan product;
    product.setPluginID(fourCC("diZo"));
    BOOST_TEST(product.getProcessDescription()->inputBusses == 0);
    BOOST_TEST(product.getProcessDescription()->outputBusses == 1);
    BOOST_TEST(!log.contains("ALERT!"));

    TestAudioMan unknown;
    unknown.setPluginID(0x41424301);
    BOOST_TEST(log.contains("ALERT! No plug-in definition for Plug-In ID 41424301"));
    BOOST_TEST(unknown.getProcessDescription()->inputBusses == 1);
    BOOST_TEST(unknown.getProcessDescription()->channelsPerBus == 2);
}

BOOST_AUTO_TEST_CASE(instanceRecord_sharedByOneID_keptAtCountZero)
{
    TraceCapture log;
    const std::uint32_t id = 0x41424302;
    auto* first = new TestAudioMan;
    auto* second = new TestAudioMan;
    first->setPluginID(id);
    second->setPluginID(id);
    QZ_InstanceRec* record = first->getInstanceRecord();
    BOOST_REQUIRE(record);
    BOOST_TEST(record == second->getInstanceRecord());
    BOOST_TEST(first->getNumInstances() == 2);
    delete first;
    BOOST_TEST(record->instanceCount == 1);
    BOOST_TEST(!log.contains("QZ_InstanceRecs[ i ].preferences == NULL"));
    delete second;
    const std::string text = log.text();
    const std::string line = "QZ_InstanceRecs[ i ].preferences == NULL: 1";
    BOOST_TEST(text.find(line) != std::string::npos);
    BOOST_TEST(text.find(line) == text.rfind(line));
    // The record stays for a later instance.
    TestAudioMan later;
    later.setPluginID(id);
    BOOST_TEST(later.getInstanceRecord() == record);
    BOOST_TEST(later.getNumInstances() == 1);
    TestAudioMan none;
    BOOST_TEST(none.getNumInstances() == 0);
    BOOST_TEST(!none.getInstanceRecord());
}

BOOST_AUTO_TEST_CASE(hostName_cubaseAndNuendoSelectSafeReporting)
{
    TraceCapture log;
    TestAudioMan nuendo;
    nuendo.setHostName("Nuendo 4");
    BOOST_TEST(log.contains("HOST 'Nuendo 4'"));
    BOOST_TEST(log.contains("Cubase/Nuendo safe reporting activated"));
    BOOST_TEST(nuendo.getLatencyReportMode() == QZ_AudioMan::kReportAfterReset);
    TestAudioMan other;
    other.setHostName("Reaper");
    BOOST_TEST(other.getLatencyReportMode() == QZ_AudioMan::kReportEveryTick);
    other.setHostAPI("VST3");
    BOOST_TEST(log.contains("API 'VST3'"));
    BOOST_TEST(std::string(other.getHostAPI()) == "VST3");
    const std::string longName(300, 'x');
    other.setHostName(longName.c_str());
    BOOST_TEST(std::strlen(other.getHostName()) == 127u);
}

BOOST_AUTO_TEST_CASE(latency_baseBufferAddsSixteen)
{
    TestAudioMan man;
    BOOST_TEST(man.setLatency(0) == 0);
    man.setSetting(1, 1);
    BOOST_TEST(man.getProcessDescription()->latency == 16);
    BOOST_TEST(man.setLatency(0) == 16);
    BOOST_TEST(man.setLatency(5) == 21);
    man.setSetting(1, 0);
    BOOST_TEST(man.getProcessDescription()->latency == 5);
}

BOOST_AUTO_TEST_CASE(notifyHost_onlyOnceInitialised_exceptMessage163)
{
    TraceCapture log;
    TestAudioMan man;
    HostLog host;
    man.setHostCallback(&HostLog::callback, &host);
    man.notifyHost(3, 16);
    BOOST_TEST(host.calls.empty());
    man.receiveMessage(nullptr, 163, 0, nullptr);
    BOOST_REQUIRE(host.calls.size() == 1u);
    BOOST_TEST(host.calls[0].first == 8);
    man.initialize();
    man.notifyHost(3, 16);
    BOOST_TEST(host.calls.size() == 2u);
}

BOOST_AUTO_TEST_CASE(idleTimer_reportsLatencyByMode)
{
    TraceCapture log;
    TestAudioMan plain;
    HostLog plainHost;
    plain.setHostCallback(&HostLog::callback, &plainHost);
    plain.initialize();
    plain.setLatency(7);
    QZ_Platform::pumpTimers(QZ_Platform::monotonicMilliseconds() + 60);
    BOOST_REQUIRE(plainHost.calls.size() == 1u);
    BOOST_TEST((plainHost.calls[0] == std::pair<int, int>(3, 7)));
    QZ_Platform::pumpTimers(QZ_Platform::monotonicMilliseconds() + 200);
    BOOST_TEST(plainHost.calls.size() == 1u); // reported once per change

    TestAudioMan nuendo;
    HostLog nuendoHost;
    nuendo.setHostCallback(&HostLog::callback, &nuendoHost);
    nuendo.setHostName("Nuendo");
    nuendo.initialize();
    nuendo.setLatency(9);
    nuendo.onIdleTimer();
    BOOST_TEST(nuendoHost.calls.empty());
    nuendo.reset();
    nuendo.onIdleTimer();
    BOOST_REQUIRE(nuendoHost.calls.size() == 1u);
    BOOST_TEST((nuendoHost.calls[0] == std::pair<int, int>(3, 9)));
}

BOOST_AUTO_TEST_CASE(idleTimer_stopsWithTheManager)
{
    TraceCapture log;
    unsigned id = 0;
    {
        TestAudioMan man;
        man.initialize();
        id = man.getTimerId();
    }
    BOOST_TEST(!QZ_Platform::killThreadTimer(id));
    // Nothing left to fire for a destroyed manager.
    QZ_Platform::pumpTimers(QZ_Platform::monotonicMilliseconds() + 1000);
}

// The preference link's idle work runs from the idle tick.
struct CountingLink : QZ_AudioManPreferenceLink
{
    void loadPreferences(QZ_AudioMan&) override {}
    AudioPrefEnum* setPreference(QZ_AudioMan&, const char*, const char*) override { return nullptr; }
    AudioPrefEnum* getPreference(QZ_AudioMan&, const char*) override { return nullptr; }
    void receiveInterCom(QZ_AudioMan&, QZ_Object*) override {}
    void sendInterComMessage(QZ_AudioMan&, const char*, const char*, const char*) override {}
    bool learnMidiController(QZ_AudioMan&, int, int, int) override { return true; }
    void saveMidiSettings(QZ_AudioMan&) override {}
    void removeMidiAssignments(QZ_AudioMan&, int) override {}
    void clearMidiAssignments(QZ_AudioMan&) override {}
    void idle(QZ_AudioMan&) override { ++idles; }
    int idles = 0;
};

BOOST_AUTO_TEST_CASE(idleTimer_runsThePreferenceIdleWork)
{
    TraceCapture log;
    TestAudioMan man;
    CountingLink link;
    man.initialize();
    man.setPreferenceLink(&link);
    QZ_Platform::pumpTimers(QZ_Platform::monotonicMilliseconds() + 60);
    BOOST_TEST(link.idles == 1);
}

BOOST_AUTO_TEST_CASE(renderMode_broadcastsOnlyChanges)
{
    TraceCapture log;
    TestAudioMan man;
    man.setRenderMode(1);
    BOOST_TEST(log.contains("QZ_Message_RenderModeChanged! 1"));
    log.clear();
    man.setRenderMode(1);
    BOOST_TEST(log.text().empty());
    BOOST_TEST(man.getRenderMode() == 1);
}

BOOST_AUTO_TEST_CASE(nextRandom_sameSequenceInEveryInstance)
{
    const float expected[] = {0.55820477f, 0.57746506f, 0.57512367f};
    for (int instance = 0; instance < 2; ++instance)
    {
        TestAudioMan man;
        for (float value : expected)
            BOOST_TEST(man.nextRandom(0.0f, 1.0f) == value);
    }
    TestAudioMan scaled;
    BOOST_TEST(scaled.nextRandom(-1.0f, 1.0f) == -1.0f + 2.0f * 0.55820477f);
}

struct SourceRow
{
    const char* name;
    const char* expected; // null: 0
};
std::ostream& operator<<(std::ostream& os, const SourceRow& r)
{
    return os << r.name;
}
const SourceRow kSources[] = {
    {"ADSR2", "ADSR2"}, {"Env2", "ADSR2"}, {"KeyFol", "KeyFollow"}, {"KeyFollow", "KeyFollow"}, {"Missing", nullptr},
};

BOOST_DATA_TEST_CASE(findModSource_triesTheOlderNames, kSources, row)
{
    TraceCapture log;
    TestAudioMan man;
    man.initialize();
    const int found = man.findModSource(row.name);
    if (!row.expected)
        BOOST_TEST(found == 0);
    else
    {
        BOOST_REQUIRE(found > 0);
        BOOST_TEST(std::string(man.getParaMan()->getModSources()[found].name) == row.expected);
    }
}

BOOST_AUTO_TEST_CASE(findModSource_beforeTheTableTraces)
{
    TraceCapture log;
    TestAudioMan man;
    BOOST_TEST(man.findModSource("Env2") == 0);
    BOOST_TEST(log.contains("can't not find modSource Env2 yet"));
}

BOOST_AUTO_TEST_CASE(messages_recordRepliesAndSwingRestart)
{
    TraceCapture log;
    TestAudioMan man;
    man.initialize();
    const int records = man.getNumModules();
    for (int i = 0; i < 3; ++i)
        man.receiveMessage(nullptr, 19, 0, nullptr);
    BOOST_TEST(man.getNumModules() == records + 3);
    QZ_ProcessState& state = *man.getProcessState();
    state.songPosition = 7.5;
    state.swungPosition = 3.0;
    state.swingResync = 0;
    man.receiveMessage(nullptr, 70, 0, nullptr);
    BOOST_TEST(state.swingOrigin == 0.0); // resync off
    state.swingResync = 1;
    man.receiveMessage(nullptr, 70, 0, nullptr);
    BOOST_TEST(state.swingOrigin == 7.5);
    BOOST_TEST(state.swungPosition == 0.0);
}

BOOST_AUTO_TEST_CASE(loadPreferences_productWithoutFilesystemAsserts)
{
    TraceCapture log;
    TestAudioMan man;
    QZ_STD::Strncpy(man.getProcessDescription()->productName, "Unmounted", 32);
    BOOST_CHECK_THROW(man.loadPreferences(), const char*);
    BOOST_TEST(log.contains("Plugin must call createFilesystem() in it's constructor!"));
    man.createFilesystem();
    BOOST_TEST(man.getFilesystem() != nullptr);
    BOOST_CHECK_NO_THROW(man.loadPreferences());
}

BOOST_AUTO_TEST_CASE(setting2_printsThePublicParameterList)
{
    TraceCapture log;
    TestAudioMan man;
    man.initialize();
    TraceCapture out;
    man.setSetting(2, 1);
    const std::string text = out.text();
    BOOST_TEST(text.find("0: PCore:") != std::string::npos);
    BOOST_TEST(text.find("\t\t//Core->") != std::string::npos);
    BOOST_TEST(man.getSetting(2) == 1);
    BOOST_TEST(man.getSetting(6) == 0);
}

BOOST_AUTO_TEST_CASE(simdLevel_needsUsableSSE2)
{
    BOOST_TEST(QZ_AudioMan::simdLevelFor(7) == 3);
    // The processor reports SSE2 but its probe faulted.
    BOOST_TEST(QZ_AudioMan::simdLevelFor(3) == 1);
    BOOST_TEST(QZ_AudioMan::simdLevelFor(0) == 1);
}

BOOST_AUTO_TEST_SUITE_END()
