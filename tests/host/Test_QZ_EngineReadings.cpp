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

#include <boost/test/unit_test.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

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
    readings.setEditorOpen(true);
    BOOST_TEST(publish(false));
    BOOST_TEST(publish(false));
    readings.setEditorOpen(false);
    BOOST_TEST(!publish(false));
    BOOST_TEST(readings.publications() == before + 4);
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

BOOST_AUTO_TEST_SUITE_END()
