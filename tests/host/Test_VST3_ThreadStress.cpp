// The plug-in under a host's three threads, driven through the test host: one thread renders
// blocks with automation, notes, program changes and MultiCore switched on and off; a host
// worker loads every factory preset in turn (setState), as hosts restore states off their GUI
// thread; and the GUI thread saves states, sets and reads parameters and converts values to
// and from text. A second case makes, plays and destroys instances on the GUI thread while a
// worker restores another instance's states, as a host does while a session opens. Run under
// ThreadSanitizer this shows every race between them; in any build the samples must stay
// finite.
// Disabled in the ordinary run of the suite: its own ctest entry runs it for a fixed time
// (ZQ_STRESS_SECONDS, default 10).
#include "PrivateBundle.h"
#include "ReloadingHandler.h"
#include "ScopedEnv.h"
#include "StressSupport.h"
#include "Vst3Host.h"
#include "Zelquorin_AudioMan.h"

#include "IIdleWork.h"
#include "QZ_Directory.h"
#include "QZ_File.h"
#include "QZ_Folders.h"
#include "QZ_String.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using namespace vst3host;

namespace
{
constexpr ParamID kProgramId = 400001;
constexpr ParamID kMidiBase = 200000;
constexpr ParamID kUnpublishedBase = 100000;

// The host id of the voice circuit's MultiCore switch (not automatable: 100000 + index).
ParamID multiCoreId()
{
    Zelquorin_AudioMan man(Zelquorin_AudioMan::kPluginID);
    man.initialize();
    const int index = man.findParameterIndex("VCC", "MuCore");
    return index >= 0 ? kUnpublishedBase + static_cast<ParamID>(index) : 0;
}

// The product's preference file with audio preferences in it, removed again at the end: every
// new instance applies it to the process-wide preference store while loading.
struct AudioPreferenceFile
{
    explicit AudioPreferenceFile(const std::string& lines)
    {
        QZ_Directory folder;
        BOOST_REQUIRE(getFolder(folder, kFolderSupport, kFolderOptionShared, "zavo", "Zelquorin") == 0);
        QZ_File file;
        BOOST_REQUIRE(folder.createFile(QZ_String("com.zavo.Zelquorin.Preferences.txt"), file, true) == 0);
        QZ_String diskPath;
        file.getPath(diskPath);
        char narrow[1024];
        diskPath.copyToBuffer(narrow, sizeof narrow - 1);
        location = narrow;
        std::ofstream(location) << lines;
    }
    ~AudioPreferenceFile() { std::filesystem::remove(location); }

    std::filesystem::path location;
};

// One GUI-thread round over the controller's parameter calls.
void touchParameters(IEditController& controller, int round, int published)
{
    const ParamID ids[] = {static_cast<ParamID>(round % published), static_cast<ParamID>((round * 7 + 3) % published),
                           kMidiBase + 1, kMidiBase + 130 * 2 + 11, kMidiBase + 129, kProgramId};
    for (ParamID id : ids)
    {
        const double value = (round % 11) / 10.0;
        controller.setParamNormalized(id, value);
        const double now = controller.getParamNormalized(id);
        BOOST_CHECK(std::isfinite(now));
        String128 text{};
        controller.getParamStringByValue(id, value, text);
        ParamValue back = 0.0;
        controller.getParamValueByString(id, text, back);
        controller.normalizedParamToPlain(id, value);
        controller.plainParamToNormalized(id, 1.0);
    }
}
} // namespace

BOOST_AUTO_TEST_SUITE(vst3_thread_stress, *boost::unit_test::disabled())

BOOST_AUTO_TEST_CASE(stateParametersAndAutomation_fromThreeThreads)
{
    const std::vector<std::vector<char>> presets = factoryPresetStates();
    BOOST_REQUIRE(!presets.empty());
    const ParamID multiCore = multiCoreId();
    BOOST_REQUIRE(multiCore != 0);

    Module module(ZQ_PLUGIN_LIBRARY);
    BOOST_REQUIRE_MESSAGE(module.ok(), module.error());
    const ClassEntry* entry = module.firstAudioModule();
    BOOST_REQUIRE(entry);
    Plugin plugin(module, *entry);
    BOOST_REQUIRE_MESSAGE(plugin.ok(), plugin.error());
    IEditController* controller = plugin.getController();
    BOOST_REQUIRE(controller);
    PluginSetup setup;
    setup.sampleRate = 44100.0;
    setup.maxBlock = 256;
    setup.processMode = kRealtime;
    BOOST_REQUIRE(plugin.prepare(setup) == kResultOk);
    const int published = controller->getParameterCount() - 113;
    BOOST_REQUIRE(published > 8);
    Zorvanex::IIdleWork* idle = nullptr;
    BOOST_REQUIRE(plugin.getComponent()->queryInterface(Zorvanex::IIdleWork::iid.data,
                                                        reinterpret_cast<void**>(&idle)) == kResultOk);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(stressSeconds());
    std::atomic<bool> stop{false};
    std::atomic<long> nonFinite{0};
    std::atomic<long> blocks{0};
    std::atomic<long> loudBlocks{0};

    std::thread audio([&] {
        // Block lengths that are and are not whole 16-sample units.
        const int lengths[] = {256, 100, 64, 33, 256, 128};
        const ParamID automated[] = {0, 1, 2, 5, 9, static_cast<ParamID>(published - 1)};
        long block = 0;
        double position = 0.0;
        while (!stop.load(std::memory_order_relaxed))
        {
            const int frames = lengths[block % 6];
            for (ParamID id : automated)
                plugin.inputChanges.add(id, 0, 0.5 + 0.5 * std::sin(block * 0.01 + id));
            plugin.inputChanges.add(kMidiBase + 1, 0, (block % 128) / 127.0);
            if (block % 40 == 0)
                plugin.inputChanges.add(kProgramId, 0, ((block / 40) % 8) / 127.0);
            // JUCE's way: a bank select through the mapping, a program change as a MIDI event.
            if (block % 40 == 20)
            {
                plugin.inputChanges.add(kMidiBase + 130 * 3, 0, ((block / 80) % 2) / 127.0);
                plugin.events.legacyMidi(frames / 3, kCtrlProgramChange, static_cast<int8>((block / 40) % 8), 3);
            }
            if (block % 300 == 0)
                plugin.inputChanges.add(multiCore, 0, (block / 300) % 2 ? 1.0 : 0.0);
            if (block % 8 == 0)
                plugin.events.noteOn(0, static_cast<int16>(48 + block % 24), 0.8f);
            if (block % 8 == 5)
                plugin.events.noteOff(frames / 2, static_cast<int16>(48 + (block - 5) % 24));
            plugin.context.projectTimeMusic = position;
            position += frames / 44100.0 * 2.0;
            plugin.process(frames);
            const float peak = blockPeak(plugin, frames, nonFinite);
            if (peak > 1e-4f)
                loudBlocks.fetch_add(1, std::memory_order_relaxed);
            ++block;
            blocks.store(block, std::memory_order_relaxed);
        }
    });

    std::atomic<long> loads{0};
    std::atomic<long> refusedLoads{0};
    std::thread worker([&] {
        for (std::size_t n = 0; !stop.load(std::memory_order_relaxed); ++n)
        {
            if (plugin.setState(presets[n % presets.size()]) != kResultOk)
                refusedLoads.fetch_add(1, std::memory_order_relaxed);
            loads.fetch_add(1, std::memory_order_relaxed);
        }
    });

    int round = 0;
    uint64 idleTime = 0;
    while (std::chrono::steady_clock::now() < deadline)
    {
        std::vector<char> saved;
        BOOST_CHECK(plugin.getState(saved) == kResultOk);
        BOOST_CHECK(saved.size() > 4);
        for (int i = 0; i < 8; ++i)
            touchParameters(*controller, round * 8 + i, published);
        idleTime += 50;
        idle->idle(idleTime);
        ++round;
    }
    stop = true;
    audio.join();
    worker.join();
    idle->release();

    BOOST_TEST_MESSAGE("stress: " << blocks.load() << " blocks (" << loudBlocks.load() << " sounding), " << round
                                  << " GUI rounds, " << loads.load() << " state loads");
    BOOST_TEST(nonFinite.load() == 0);
    BOOST_TEST(refusedLoads.load() == 0);
    BOOST_TEST(loads.load() > 0);
    BOOST_TEST(blocks.load() > 100);
    BOOST_TEST(loudBlocks.load() > 0);
}

// A host that reloads the state on every restart request while its audio thread renders notes
// and program changes, the host hearing them on its GUI thread and reloading there: its own
// loads ask for nothing more, and once the program changes stop it reloads once more at most,
// however long it goes on calling in. Qtractor's handler also writes every value its cache
// does not hold back into the next block and the controller (the current program after every
// reload), and its programs come from its MIDI thread.
enum class ProgramSource
{
    block,
    legacyMidiEvents,
    qtractorMidiThread,
};
std::ostream& operator<<(std::ostream& out, ProgramSource source)
{
    switch (source)
    {
    case ProgramSource::block: return out << "programs in blocks, a reloading host";
    case ProgramSource::legacyMidiEvents: return out << "programs as JUCE's MIDI events, a reloading host";
    case ProgramSource::qtractorMidiThread: return out << "programs from Qtractor's MIDI thread, Qtractor's handler";
    }
    return out;
}
const ProgramSource kProgramSources[] = {ProgramSource::block, ProgramSource::legacyMidiEvents,
                                         ProgramSource::qtractorMidiThread};

BOOST_DATA_TEST_CASE(aHostThatReloadsOnEveryRestart_reloadsOnlyForTheProgramChanges,
                     boost::unit_test::data::make(kProgramSources), source)
{
    ProgramsInstance instance(128);
    Plugin& plugin = instance.plugin;
    IEditController* controller = instance.controller;
    const bool qtractor = source == ProgramSource::qtractorMidiThread;
    std::unique_ptr<ReloadingHandler> ownHandler =
        qtractor ? std::make_unique<QtractorHandler>() : std::make_unique<ReloadingHandler>();
    ReloadingHandler& handler = *ownHandler;
    handler.component = plugin.getComponent();
    handler.controller = controller;
    BOOST_REQUIRE(controller->setComponentHandler(&handler) == kResultOk);
    if (qtractor)
        static_cast<QtractorHandler&>(handler).takeValues();
    Zorvanex::IIdleWork* idle = nullptr;
    BOOST_REQUIRE(plugin.getComponent()->queryInterface(Zorvanex::IIdleWork::iid.data,
                                                        reinterpret_cast<void**>(&idle)) == kResultOk);

    constexpr long kProgramChanges = 60;
    std::atomic<long> programChanges{0};
    std::atomic<long> blocks{0};
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        for (long block = 0; !stop.load(std::memory_order_relaxed); ++block)
        {
            if (block % 8 == 0)
                plugin.events.noteOn(0, static_cast<int16>(48 + block % 24), 0.8f);
            if (block % 8 == 6)
                plugin.events.noteOff(0, static_cast<int16>(48 + (block - 6) % 24));
            if (!qtractor && block % 20 == 0 && programChanges.load(std::memory_order_relaxed) < kProgramChanges)
            {
                const int program = int(block / 20 % 4);
                if (source == ProgramSource::legacyMidiEvents)
                    plugin.events.legacyMidi(17, kCtrlProgramChange, static_cast<int8>(program));
                else
                    plugin.inputChanges.add(kProgramId, 0, program / 127.0);
                programChanges.fetch_add(1, std::memory_order_relaxed);
            }
            handler.beforeBlock(plugin.inputChanges);
            plugin.process(128);
            blocks.fetch_add(1, std::memory_order_relaxed);
        }
    });
    std::thread midi([&] {
        if (!qtractor)
            return;
        for (long change = 0; change < kProgramChanges && !stop.load(std::memory_order_relaxed); ++change)
        {
            const long due = blocks.load(std::memory_order_relaxed) + 20;
            while (blocks.load(std::memory_order_relaxed) < due && !stop.load(std::memory_order_relaxed))
                std::this_thread::yield();
            static_cast<QtractorHandler&>(handler).selectProgram(int(change % 4));
            programChanges.fetch_add(1, std::memory_order_relaxed);
        }
    });
    // The GUI thread: the host's idle calls and value reads, each a moment the plug-in may
    // hand its requests over.
    uint64 idleTime = 0;
    const auto callIn = [&] {
        idleTime += 50;
        idle->idle(idleTime);
        controller->getParamNormalized(0);
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (programChanges.load(std::memory_order_relaxed) < kProgramChanges &&
           std::chrono::steady_clock::now() < deadline)
        callIn();
    // The blocks go on without program changes. The last change asks once, as it loads after
    // its fade (the blocks of 5 ms); a reload that took its state just before that change sets
    // an older program back, which asks once more. A reload waits for blocks: the host calls in
    // over blocks enough, however slow they come (ThreadSanitizer).
    const auto callInOver = [&](int calls, long blocksToPass) {
        const long until = blocks.load(std::memory_order_relaxed) + blocksToPass;
        for (int i = 0; (i < calls || blocks.load(std::memory_order_relaxed) < until) &&
                        std::chrono::steady_clock::now() < deadline;
             ++i)
            callIn();
    };
    const int settled = handler.reloads;
    callInOver(50, 16);
    const int after = handler.reloads;
    // And then the reloads have ended, however long the host calls in.
    callInOver(200, 32);
    const int later = handler.reloads;
    stop = true;
    midi.join();
    audio.join();
    controller->setComponentHandler(nullptr);
    idle->release();

    BOOST_TEST_MESSAGE(source << ": " << settled << " reloads for " << programChanges.load()
                              << " program changes, " << after - settled << " after them");
    BOOST_TEST(programChanges.load() == kProgramChanges);
    BOOST_TEST(after > 0);
    BOOST_TEST(after - settled <= 2);
    BOOST_TEST(later == after, later - after << " reloads after the host settled");
    BOOST_TEST(handler.callsOffThread(std::this_thread::get_id()) == 0);
}

// The host's GUI thread sets a value and reads it back at once while blocks run on the audio
// thread: a block's publication of the engine's values between the two must not put the
// value the set replaced back.
BOOST_AUTO_TEST_CASE(readBack_rightAfterASet_answersTheSetValueWhileBlocksRun)
{
    Module module(ZQ_PLUGIN_LIBRARY);
    BOOST_REQUIRE_MESSAGE(module.ok(), module.error());
    Plugin plugin(module, *module.firstAudioModule());
    BOOST_REQUIRE_MESSAGE(plugin.ok(), plugin.error());
    IEditController* controller = plugin.getController();
    BOOST_REQUIRE(controller);
    PluginSetup setup;
    setup.maxBlock = 64;
    setup.processMode = kRealtime;
    BOOST_REQUIRE(plugin.prepare(setup) == kResultOk);

    // Continuous parameters that hold what the host sets once a block has taken it, so that
    // any other answer comes from the race.
    std::vector<ParamID> ids;
    const int published = controller->getParameterCount() - 113;
    for (int i = 0; i < published && ids.size() < 32; ++i)
    {
        ParameterInfo info{};
        if (controller->getParameterInfo(i, info) != kResultOk || info.stepCount != 0 ||
            (info.flags & ParameterInfo::kIsReadOnly))
            continue;
        bool holds = true;
        for (double value : {0.2, 0.8})
        {
            controller->setParamNormalized(info.id, value);
            plugin.process(64);
            plugin.process(64);
            holds = holds && std::fabs(controller->getParamNormalized(info.id) - value) < 1e-5;
        }
        if (holds)
            ids.push_back(info.id);
    }
    BOOST_REQUIRE(ids.size() >= 4);

    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0};
    std::thread audio([&] {
        while (!stop.load(std::memory_order_relaxed))
        {
            plugin.process(64);
            blocks.fetch_add(1, std::memory_order_relaxed);
        }
    });
    constexpr long kPairs = 1000000;
    long mismatches = 0;
    char first[120] = "";
    const long count = static_cast<long>(ids.size());
    for (long n = 0; n < kPairs; ++n)
    {
        const ParamID id = ids[static_cast<std::size_t>(n % count)];
        // Far from the value before, so that an old answer cannot pass for the new one.
        const double value = ((n / count) % 2 ? 0.8 : 0.2) + (n % 13) * 0.001;
        controller->setParamNormalized(id, value);
        const double back = controller->getParamNormalized(id);
        if (std::fabs(back - value) > 1e-5 && mismatches++ == 0)
            std::snprintf(first, sizeof first, "parameter %u set to %.4f read back %.4f", static_cast<unsigned>(id),
                          value, back);
    }
    stop = true;
    audio.join();
    BOOST_TEST_MESSAGE("read-back: " << kPairs << " pairs over " << ids.size() << " parameters, " << blocks.load()
                                     << " blocks");
    BOOST_TEST(mismatches == 0, first);
    BOOST_TEST(blocks.load() > 0);
}

// A host opening a session: on its GUI thread it makes an instance, which loads the
// preference file into the store all instances share, plays it, restores a state into it and
// destroys it, again and again, while a worker restores states into an instance made before.
// With the latency preference off, blocks that are no whole 16-sample units switch it back on
// from the process call, so the store is also written from inside a block.
BOOST_AUTO_TEST_CASE(instanceChurn_whileAnotherInstanceLoadsStates)
{
    const std::vector<std::vector<char>> presets = factoryPresetStates();
    BOOST_REQUIRE(!presets.empty());
    const AudioPreferenceFile preferences(
        "V_PROPERTY name='Preference' id='0' value='AudioPrefs:SmoothMidiCtrls:SMOOTH'\n"
        "V_PROPERTY name='Preference' id='0' value='AudioPrefs:BaseLatencyBuffer16:NO'\n");

    Module module(ZQ_PLUGIN_LIBRARY);
    BOOST_REQUIRE_MESSAGE(module.ok(), module.error());
    const ClassEntry* entry = module.firstAudioModule();
    BOOST_REQUIRE(entry);
    PluginSetup setup;
    setup.maxBlock = 256;
    setup.processMode = kRealtime;
    Plugin loaded(module, *entry);
    BOOST_REQUIRE_MESSAGE(loaded.ok(), loaded.error());
    BOOST_REQUIRE(loaded.prepare(setup) == kResultOk);

    std::atomic<bool> stop{false};
    std::atomic<long> loads{0};
    std::atomic<long> refusedLoads{0};
    std::thread worker([&] {
        for (std::size_t n = 0; !stop.load(std::memory_order_relaxed); ++n)
        {
            if (loaded.setState(presets[n % presets.size()]) != kResultOk)
                refusedLoads.fetch_add(1, std::memory_order_relaxed);
            loads.fetch_add(1, std::memory_order_relaxed);
        }
    });

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(stressSeconds());
    long instances = 0;
    long nonFinite = 0;
    long loudInstances = 0;
    long refusedStates = 0;
    do
    {
        Plugin plugin(module, *entry);
        BOOST_REQUIRE_MESSAGE(plugin.ok(), plugin.error());
        BOOST_REQUIRE(plugin.prepare(setup) == kResultOk);
        if (plugin.setState(presets[static_cast<std::size_t>(instances) % presets.size()]) != kResultOk)
            ++refusedStates;
        bool loud = false;
        const int lengths[] = {64, 33, 256, 100};
        for (int block = 0; block < 24; ++block)
        {
            const int frames = lengths[block % 4];
            if (block % 8 == 0)
                plugin.events.noteOn(0, static_cast<int16>(48 + block), 0.8f);
            plugin.process(frames);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < frames; ++i)
                {
                    const float v = plugin.output(c)[i];
                    nonFinite += std::isfinite(v) ? 0 : 1;
                    loud = loud || std::fabs(v) > 1e-4f;
                }
        }
        loudInstances += loud ? 1 : 0;
        ++instances;
    } while (std::chrono::steady_clock::now() < deadline || loads.load() == 0);
    stop = true;
    worker.join();

    BOOST_TEST_MESSAGE("churn: " << instances << " instances made and destroyed, " << loads.load()
                                 << " state loads into another");
    BOOST_TEST(nonFinite == 0);
    BOOST_TEST(refusedStates == 0);
    BOOST_TEST(refusedLoads.load() == 0);
    BOOST_TEST(loudInstances > 0);
}

// Hosts read program names on their UI thread after a titles restart while each instance's
// audio thread selects banks (the MIDI mapping's bank select) and programs (JUCE's legacy
// program changes) and a worker loads states: the bank and program an instance holds are read
// safely from any thread, and every name read is one of that bank's programs or the number's.
BOOST_AUTO_TEST_CASE(programNames_readOnTheUiThread_whileBlocksSelectBanksAndPrograms)
{
    const std::string bundle =
        layOutBundleWithPrograms(ZQ_VST3_BUNDLE, "stress-programs", ZQ_DATA_FOLDER,
                                 {{"Keys/Comb Piano.zqp", "01 Comb Piano.zqp"},
                                  {"Plucks/Nylon Pluck.zqp", "02 Nylon Pluck.zqp"},
                                  {"Pads/Bowed Strings.zqp", "Pads/1 Bowed Strings.zqp"},
                                  {"Pads/Breath Choir.zqp", "Pads/2 Breath Choir.zqp"}});
    const ScopedEnv base("ZELQUORIN_BASE", userFolderOf(bundle).c_str());
    const std::vector<std::vector<char>> presets = factoryPresetStates();
    BOOST_REQUIRE(!presets.empty());
    Module module(bundle);
    BOOST_REQUIRE_MESSAGE(module.ok(), module.error());
    constexpr int kInstances = 2;
    std::vector<std::unique_ptr<Plugin>> plugins;
    std::vector<IUnitInfo*> units;
    PluginSetup setup;
    setup.maxBlock = 128;
    setup.processMode = kRealtime;
    for (int i = 0; i < kInstances; ++i)
    {
        plugins.push_back(std::make_unique<Plugin>(module, *module.firstAudioModule()));
        BOOST_REQUIRE_MESSAGE(plugins.back()->ok(), plugins.back()->error());
        BOOST_REQUIRE(plugins.back()->prepare(setup) == kResultOk);
        IUnitInfo* unit = nullptr;
        BOOST_REQUIRE(plugins.back()->getController()->queryInterface(IUnitInfo::iid.data,
                                                                      reinterpret_cast<void**>(&unit)) == kResultOk);
        units.push_back(unit);
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(stressSeconds());
    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0};
    std::vector<std::thread> audio;
    for (int i = 0; i < kInstances; ++i)
        audio.emplace_back([&, i] {
            Plugin& plugin = *plugins[static_cast<std::size_t>(i)];
            const int16 channel = static_cast<int16>(i + 2);
            for (long block = 0; !stop.load(std::memory_order_relaxed); ++block)
            {
                if (block % 6 == 0)
                    plugin.inputChanges.add(kMidiBase + 130 * static_cast<ParamID>(channel), 3,
                                            ((block / 6) % 3) / 127.0);
                if (block % 6 == 3)
                    plugin.events.legacyMidi(5, kCtrlProgramChange, static_cast<int8>((block / 6) % 3), channel);
                if (block % 8 == 0)
                    plugin.events.noteOn(0, static_cast<int16>(48 + block % 24), 0.8f, channel);
                if (block % 8 == 5)
                    plugin.events.noteOff(0, static_cast<int16>(48 + (block - 5) % 24), channel);
                plugin.process(128);
                blocks.fetch_add(1, std::memory_order_relaxed);
            }
        });
    std::atomic<long> loads{0};
    std::thread worker([&] {
        for (std::size_t n = 0; !stop.load(std::memory_order_relaxed); ++n)
        {
            plugins[n % kInstances]->setState(presets[n % presets.size()]);
            loads.fetch_add(1, std::memory_order_relaxed);
        }
    });

    long names = 0;
    long programNames = 0;
    long strange = 0;
    std::string firstStrange;
    while (std::chrono::steady_clock::now() < deadline)
        for (int i = 0; i < kInstances; ++i)
            for (int32 program = 0; program < 4; ++program)
            {
                String128 name{};
                BOOST_CHECK(units[static_cast<std::size_t>(i)]->getProgramName(0, program, name) == kResultOk);
                std::string text;
                for (int c = 0; c < 128 && name[c]; ++c)
                    text += static_cast<char>(name[c]);
                ++names;
                const bool named = text.size() > 4 && text[1] == ':' && text.substr(2, 2) == std::to_string(program) + " ";
                programNames += named ? 1 : 0;
                if (!named && text != "Program " + std::to_string(program) && strange++ == 0)
                    firstStrange = text;
            }
    stop = true;
    for (std::thread& t : audio)
        t.join();
    worker.join();
    for (IUnitInfo* unit : units)
        unit->release();

    BOOST_TEST_MESSAGE("program names: " << names << " read (" << programNames << " of programs), " << blocks.load()
                                         << " blocks, " << loads.load() << " state loads");
    BOOST_TEST(strange == 0, firstStrange);
    BOOST_TEST(programNames > 0);
    BOOST_TEST(blocks.load() > 100);
}

BOOST_AUTO_TEST_SUITE_END()
