// The copies of the engine's meters and blocks that an editor reads while blocks render: what
// they hold and leave out, when a block copies, that the GUI thread reads one copy until it
// takes the next, whole while another thread publishes, that what the work marks for the
// editor reaches it with the copy that holds it, and that a VST 3 editor hears of a program
// its audio thread loads only then.
#include "QZ_EngineReadings.h"
#include "QZ_PlatformHeadlessWindow.h"
#include "QZ_VST3_ViewInterface.h"
#include "QZ_VST3_utils.h"
#include "QZ_WindowsWindow.h"
#include "Vst3TestProcessor.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>

namespace bdata = boost::unit_test::data;

namespace
{
struct ReadingsFixture
{
    Zelquorin_AudioMan man{Zelquorin_AudioMan::kPluginID};
    QZ_EngineReadings readings;
    QZ_GuiChangeQueue editor{1};
    int outVU = -1;
    int outPeak = -1;
    int file = -1;
    int slice = -1;

    ReadingsFixture()
    {
        man.initialize();
        outVU = man.findParameterIndex("PCore", "outVU");
        outPeak = man.findParameterIndex("PCore", "outPeak");
        file = man.findParameterIndex("PCore", "PFile");
        slice = man.findParameterIndex("PCore", "Slice");
        BOOST_REQUIRE(outVU >= 0 && outPeak >= 0 && file >= 0 && slice >= 0);
        readings.layOut(man);
        readings.setRendering(true);
        editor.resize(man.getNumParameters(false));
    }
    bool publish(bool force) { return readings.publish(man, force, editor); }
    void setFile(const char* text) { man.setComplexParameter(file, text, int(std::strlen(text)) + 1); }
    float meter(int index) const
    {
        float value = 0.0f;
        std::memcpy(&value, readings.shown(index), sizeof value);
        return value;
    }
    std::string text(int index) const { return static_cast<const char*>(readings.shown(index)); }
};
} // namespace

BOOST_AUTO_TEST_SUITE(engine_readings)

BOOST_FIXTURE_TEST_CASE(theGuiThread_readsOneCopyUntilItTakesTheNext_whateverTheEngineWritesMeanwhile,
                        ReadingsFixture)
{
    man.setMeter(QZ_AudioMan::kOutputVU, -6.0f);
    setFile("Bass.zqp");
    BOOST_TEST(publish(true));
    BOOST_TEST(readings.take());
    BOOST_TEST(meter(outVU) == -6.0f);
    BOOST_TEST(text(file) == "Bass.zqp");
    const void* shown = readings.shown(file);

    man.setMeter(QZ_AudioMan::kOutputVU, -3.0f);
    setFile("Lead.zqp");
    BOOST_TEST(meter(outVU) == -6.0f);
    BOOST_TEST(publish(true));
    BOOST_TEST(text(file) == "Bass.zqp");
    BOOST_TEST(readings.shown(file) == shown);
    BOOST_TEST(readings.take());
    BOOST_TEST(meter(outVU) == -3.0f);
    BOOST_TEST(text(file) == "Lead.zqp");
    BOOST_TEST(!readings.take());
    BOOST_TEST(text(file) == "Lead.zqp");
}

BOOST_FIXTURE_TEST_CASE(aBlock_copiesForAnOpenEditorOrAfterAProgramLoad_aLoadAlways, ReadingsFixture)
{
    const unsigned before = readings.publications();
    // No editor open: blocks copy nothing.
    BOOST_TEST(!publish(false));
    BOOST_TEST(!publish(false));
    man.setMeter(QZ_AudioMan::kOutputPeak, -1.0f);
    BOOST_TEST(publish(true));
    BOOST_TEST(readings.publications() == before + 1);
    BOOST_TEST(readings.take());
    BOOST_TEST(meter(outPeak) == -1.0f);
    // A block that loaded a program: an editor that opens later reads its preset.
    readings.holdPresetChange();
    BOOST_TEST(publish(false));
    BOOST_TEST(!publish(false));
    // An open editor: the first block copies, then one block after each take (the tick's).
    readings.setEditorOpen(true);
    BOOST_TEST(publish(false));
    BOOST_TEST(!publish(false));
    BOOST_TEST(readings.take());
    BOOST_TEST(publish(false));
    BOOST_TEST(!publish(false));
    BOOST_TEST(!publish(false));
    // A load copies whether asked or not.
    BOOST_TEST(publish(true));
    readings.setEditorOpen(false);
    BOOST_TEST(!publish(false));
    BOOST_TEST(readings.publications() == before + 5);
}

struct PeakRow
{
    const char* name;
    QZ_AudioMan::Meter meter;
    float quiet;
    float loud;
};
std::ostream& operator<<(std::ostream& out, const PeakRow& row)
{
    return out << row.name;
}
const PeakRow kPeaks[] = {
    {"outPeak", QZ_AudioMan::kOutputPeak, -90.0f, -1.5f},
    {"inPeak", QZ_AudioMan::kInputPeak, -90.0f, -3.0f},
    {"MidiLed", QZ_AudioMan::kMidiActivity, 0.0f, 1.0f},
};

// A peak in a block between two copies, gone again by the block that copies: the copy shows
// it, and the copy after that the meter as it reads then. A level, not a peak, reads as it is.
BOOST_DATA_TEST_CASE_F(ReadingsFixture, aPeakBetweenTwoCopies_isShownByTheNextCopy, bdata::make(kPeaks), row)
{
    const int index = man.findParameterIndex("PCore", row.name);
    BOOST_TEST_REQUIRE(readings.holds(index));
    readings.setEditorOpen(true);
    man.setMeter(row.meter, row.quiet);
    man.setMeter(QZ_AudioMan::kOutputVU, -80.0f);
    BOOST_TEST(publish(false));
    readings.take();
    BOOST_TEST(meter(index) == row.quiet);
    // The next block answers the take; the peak comes in a block after it.
    BOOST_TEST(publish(false));
    man.setMeter(row.meter, row.loud);
    man.setMeter(QZ_AudioMan::kOutputVU, -6.0f);
    BOOST_TEST(!publish(false));
    man.setMeter(row.meter, row.quiet);
    man.setMeter(QZ_AudioMan::kOutputVU, -80.0f);
    BOOST_TEST(!publish(false));
    BOOST_TEST(readings.take());
    BOOST_TEST(meter(index) == row.quiet);
    BOOST_TEST(publish(false));
    BOOST_TEST(readings.take());
    BOOST_TEST(meter(index) == row.loud);
    BOOST_TEST(meter(outVU) == -80.0f);
    // Held until that copy only.
    BOOST_TEST(publish(false));
    BOOST_TEST(readings.take());
    BOOST_TEST(meter(index) == row.quiet);
    // A peak held for an editor that closes before the next copy is not shown by the next one.
    BOOST_TEST(publish(false));
    man.setMeter(row.meter, row.loud);
    BOOST_TEST(!publish(false));
    man.setMeter(row.meter, row.quiet);
    readings.setEditorOpen(false);
    BOOST_TEST(!publish(false));
    readings.setEditorOpen(true);
    BOOST_TEST(publish(false));
    BOOST_TEST(readings.take());
    BOOST_TEST(meter(index) == row.quiet);
}

// What a block marks while the editor has not asked for a copy waits for the copy that holds
// it: the editor never hears of a change its copy does not hold yet.
BOOST_FIXTURE_TEST_CASE(aMarkBetweenTwoCopies_reachesTheEditorWithTheNextCopy, ReadingsFixture)
{
    readings.setEditorOpen(true);
    BOOST_TEST(publish(false));
    setFile("Held.zqp");
    readings.holdParameterChange(file);
    BOOST_TEST(!publish(false));
    BOOST_TEST(!editor.isParameterMarked(file));
    readings.take();
    BOOST_TEST(publish(false));
    BOOST_TEST(editor.isParameterMarked(file));
    BOOST_TEST(readings.take());
    BOOST_TEST(text(file) == "Held.zqp");
}

BOOST_FIXTURE_TEST_CASE(whatTheWorkMarks_reachesTheEditorWithTheCopyThatHoldsIt, ReadingsFixture)
{
    readings.setEditorOpen(true);
    BOOST_TEST(publish(false));
    BOOST_TEST(readings.take());
    // The work changes the file name and marks it, then the preset.
    setFile("Keys.zqp");
    readings.holdParameterChange(file);
    readings.holdPresetChange();
    BOOST_TEST(!editor.isParameterMarked(file));
    BOOST_TEST(!editor.takePresetChanged());
    BOOST_TEST(publish(false));
    BOOST_TEST(editor.isParameterMarked(file));
    BOOST_TEST(editor.takePresetChanged());
    // The editor hears of it first and takes the copy next: the copy holds the change.
    BOOST_TEST(editor.drainParameters([](int) {}) == 1);
    BOOST_TEST(readings.take());
    BOOST_TEST(text(file) == "Keys.zqp");
    // Nothing held stays behind for the next block.
    BOOST_TEST(publish(false));
    BOOST_TEST(editor.empty());
}

BOOST_FIXTURE_TEST_CASE(theCopy_holdsMetersActivityAndBlocks_andLeavesTheInterComAndQueuesToTheEngine,
                        ReadingsFixture)
{
    const char* const copied[] = {"outVU", "inPeak", "MidiLed", "ModU1", "ModU2", "CPU", "PFile", "PFold", "Levels", "Slice"};
    for (const char* name : copied)
        BOOST_TEST(readings.holds(man.findParameterIndex("PCore", name)), name);
    BOOST_TEST(!readings.holds(man.findParameterIndex("PCore", "updCplx")));
    BOOST_TEST(!readings.holds(man.findParameterIndex("iCom", "MSGqd")));
    BOOST_TEST(!readings.holds(man.findParameterIndex("iCom", "iMSGt")));
    // Values cross through the adapter's published values.
    BOOST_TEST(!readings.holds(man.findParameterIndex("PCore", "Swing")));
    BOOST_TEST(!readings.holds(-1));
    BOOST_TEST(!readings.holds(man.getNumParameters(false)));
    BOOST_TEST(readings.shown(outVU) != nullptr);
    // While nothing renders the GUI thread reads the engine itself.
    readings.setRendering(false);
    BOOST_TEST(readings.shown(outVU) == nullptr);
}

// One thread publishes block after block, engine values that belong together, while the GUI
// thread takes and reads: every copy it reads is one block's, never parts of two.
BOOST_FIXTURE_TEST_CASE(copiesTakenWhileAnotherThreadPublishes_areEachOneBlocksWhole, ReadingsFixture)
{
    readings.setEditorOpen(true);
    std::atomic<bool> stop{false};
    std::atomic<long> published{0};
    std::thread audio([&] {
        for (std::uint32_t n = 1; !stop.load(std::memory_order_relaxed); ++n)
        {
            man.setMeter(QZ_AudioMan::kOutputVU, float(n % 100000));
            man.setMeter(QZ_AudioMan::kOutputPeak, float(n % 100000));
            man.getProcessState()->unitCounter = n % 100000;
            if (readings.publish(man, n % 7 == 0, editor))
                published.fetch_add(1, std::memory_order_relaxed);
        }
    });
    long taken = 0;
    long torn = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while ((taken < 2000 || published.load() < 2000) && std::chrono::steady_clock::now() < deadline)
    {
        if (!readings.take())
            continue;
        ++taken;
        std::uint32_t counter = 0;
        std::memcpy(&counter, readings.shown(slice), sizeof counter);
        if (meter(outVU) != meter(outPeak) || meter(outVU) != float(counter))
            ++torn;
    }
    stop = true;
    audio.join();
    BOOST_TEST_MESSAGE("readings: " << taken << " copies taken of " << published.load() << " published");
    BOOST_TEST(torn == 0);
    BOOST_TEST(taken >= 2000);
}

// The audio thread loads a program inside a block while the editor's tick falls within that
// block: the editor shows the program's preset once the copy that holds it is handed over,
// not the name the copy before it held.
BOOST_AUTO_TEST_CASE(aProgramLoadedInABlock_reachesTheEditorWithTheCopyThatHoldsIt)
{
    Vst3Fixture f;
    QZ_Platform::HeadlessWindow host{nullptr, 900, 600, "HostFrame"};
    vst3host::PlugFrame frame;
    auto* view = static_cast<QZ_VST3_ViewInterface*>(f.processor->createView("editor"));
    view->setFrame(&frame);
    BOOST_REQUIRE(view->attached(reinterpret_cast<void*>(host.handle()), Steinberg::kPlatformTypeHWND) ==
                  Steinberg::kResultOk);
    auto& editor = static_cast<QZ_Platform::HeadlessWindow&>(*view->getWindow()->getWindow());
    f.processor->setActive(1);
    f.block();
    editor.tick(2);
    const std::string before = view->getCurrentPresetName(nullptr);
    BOOST_TEST_REQUIRE(before != "Picked");

    const int file = f.processor->getAudioMan()->findParameterIndex("PCore", "PFile");
    BOOST_REQUIRE(file >= 0);
    std::atomic<int> step{0};
    // The program's load changes the file name inside the block; the editor ticks meanwhile.
    f.processor->man->duringProcess = [&] {
        const char text[] = "Picked.zqp";
        f.processor->getAudioMan()->setComplexParameter(file, text, int(sizeof text));
        step.store(1);
        while (step.load() != 2)
            std::this_thread::yield();
    };
    f.input.add(kProgramParameterId, 0, 5.0 / 127.0);
    std::thread audio([&] { f.block(); });
    while (step.load() != 1)
        std::this_thread::yield();
    editor.tick();
    const std::string within = view->getCurrentPresetName(nullptr);
    step.store(2);
    audio.join();
    f.processor->man->duringProcess = nullptr;
    editor.tick();

    BOOST_TEST(within == before);
    BOOST_TEST(std::string(view->getCurrentPresetName(nullptr)) == "Picked");
    view->removed();
    view->release();
}

struct TickRow
{
    int blockSize;
    int blocksPerTick;
};
std::ostream& operator<<(std::ostream& out, const TickRow& row)
{
    return out << row.blocksPerTick << " blocks of " << row.blockSize << " a tick";
}
// 25 ms at 44.1 kHz in blocks of 32 and 256, and a host whose blocks are longer than a tick.
const TickRow kTicks[] = {{32, 34}, {256, 4}, {1024, 1}};

// The VST 3 editor open in a host that renders between the editor's ticks: blocks copy the
// readings at most once a tick, and a note's MIDI activity in one block between two ticks is
// what the editor reads at the tick after it, not what is left of it by then.
BOOST_DATA_TEST_CASE(anOpenEditor_getsACopyAtMostOnceATick_andThePeakBetweenTwoTicks, bdata::make(kTicks), row)
{
    Vst3Fixture f;
    QZ_Platform::HeadlessWindow host{nullptr, 900, 600, "HostFrame"};
    vst3host::PlugFrame frame;
    auto* view = static_cast<QZ_VST3_ViewInterface*>(f.processor->createView("editor"));
    view->setFrame(&frame);
    f.processor->setActive(1);
    BOOST_REQUIRE(view->attached(reinterpret_cast<void*>(host.handle()), Steinberg::kPlatformTypeHWND) ==
                  Steinberg::kResultOk);
    auto& editor = static_cast<QZ_Platform::HeadlessWindow&>(*view->getWindow()->getWindow());
    const int led = f.processor->getAudioMan()->findParameterIndex("PCore", "MidiLed");
    BOOST_REQUIRE(led >= 0);
    auto shownLed = [&] { return *view->getParameterValuePointer(led); };
    QZ_EngineReadings& readings = f.processor->getEngineReadings();
    // Past the note an earlier run of the meter may hold.
    for (int t = 0; t < 4; ++t)
    {
        for (int b = 0; b < row.blocksPerTick; ++b)
            f.block(row.blockSize);
        editor.tick();
    }
    const unsigned before = readings.publications();
    constexpr int kTicksRun = 12;
    // A tick takes the copy its first block made: a note after that block shows a tick later.
    const int shownAt = row.blocksPerTick / 2 == 0 ? 5 : 6;
    for (int t = 0; t < kTicksRun; ++t)
    {
        for (int b = 0; b < row.blocksPerTick; ++b)
        {
            // One note in the middle of the sixth tick's blocks.
            if (t == 5 && b == row.blocksPerTick / 2)
                f.events.noteOn(0, 60, 0.8f);
            f.block(row.blockSize);
        }
        editor.tick();
        // The note's block leaves the light at 0.97 (lit, then one block's decay); 17 blocks
        // of 32 samples later it would be down to 0.6.
        BOOST_TEST((shownLed() >= 0.97f) == (t == shownAt), "tick " << t << ": " << shownLed());
    }
    BOOST_TEST(readings.publications() - before <= unsigned(kTicksRun));
    BOOST_TEST(readings.publications() - before >= unsigned(kTicksRun - 1));
    view->removed();
    view->release();
}

BOOST_AUTO_TEST_SUITE_END()
