// The bundle in a host that answers every restart request by loading the plug-in's state again,
// as Qtractor does: on its UI thread it takes the state, sets it on the component and the
// controller and rereads every value, guarded only against doing so inside itself. The editor
// runs in an X11 host window on a private Xvfb, its timer on the host's run loop, while the
// host renders notes between the ticks. A state the host sets must not make the plug-in ask
// for the reload again; what the plug-in changes on its own asks once.
#include "PrivateBundle.h"
#include "PrivateXServer.h"
#include "ReloadingHandler.h"
#include "ScopedEnv.h"
#include "Vst3Host.h"
#include "X11HostFrame.h"
#include "X11TestInput.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
namespace fs = std::filesystem;

constexpr double kRate = 44100.0;
constexpr int32 kBlock = 256;
// The editor's timer interval: a tick of the host's loop stands for this much audio.
constexpr double kTickSeconds = 0.025;

// The two presets of the user's "MIDI Programs" folder, programs 0 and 1 of bank 0.
const char* const kProgramPresets[] = {"Keys/Comb Piano.zqp", "Plucks/Nylon Pluck.zqp"};

// A bundle of its own with the product's data, and a user folder whose "MIDI Programs" holds
// two factory presets; made once per process, before the library first looks for it.
const std::string& reloadingBundle()
{
    static const std::string bundle = [] {
        const std::string laidOut = layOutPrivateBundle(ZQ_VST3_BUNDLE, "reloading-host", ZQ_DATA_FOLDER);
        const fs::path programs = fs::path(laidOut).parent_path() / "user" / "zavo" / "Presets" / "Zelquorin" /
                                  "MIDI Programs";
        fs::remove_all(fs::path(laidOut).parent_path() / "user");
        fs::create_directories(programs);
        for (const char* preset : kProgramPresets)
            fs::copy_file(fs::path(ZQ_DATA_FOLDER) / "Presets" / "Zelquorin" / preset,
                          programs / fs::path(preset).filename());
        return laidOut;
    }();
    return bundle;
}

std::string userFolder()
{
    return (fs::path(reloadingBundle()).parent_path() / "user").string();
}

// The name of the "#pgm=" line of the state the plug-in saves now.
std::string savedPresetName(vst3host::Plugin& plugin)
{
    std::vector<char> bytes;
    if (plugin.getState(bytes) != kResultOk)
        return "<no state>";
    const std::string text(bytes.begin() + std::min<std::size_t>(4, bytes.size()), bytes.end());
    return text.rfind("#pgm=", 0) == 0 ? text.substr(5, text.find('\n') - 5) : "";
}

struct Note
{
    double on;
    double off;
    int16 pitch;
};

// The host: the bundle loaded and prepared with the reloading handler, an X11 frame for the
// editor and its run loop. One thread is the host's UI and audio thread: between two ticks
// of the loop it renders the audio of one tick.
struct ReloadingHost
{
    ScopedEnv base{"ZELQUORIN_BASE", userFolder().c_str()};
    ScopedEnv display{"DISPLAY", TestX::PrivateXServer::instance().displayName().c_str()};
    TestX::HostFrame window;
    ReloadingHandler handler;
    vst3host::Module module{reloadingBundle()};
    std::unique_ptr<vst3host::Plugin> plugin;
    vst3host::PlugFrame frame;
    IPlugView* view = nullptr;
    long rendered = 0; // samples since the host started
    std::vector<float> output; // the last render, both channels interleaved

    ReloadingHost()
    {
        BOOST_REQUIRE_MESSAGE(module.ok(), module.error());
        const vst3host::ClassEntry* entry = module.firstAudioModule();
        BOOST_REQUIRE(entry);
        plugin = std::make_unique<vst3host::Plugin>(module, *entry);
        BOOST_REQUIRE_MESSAGE(plugin->ok(), plugin->error());
        vst3host::PluginSetup setup;
        setup.sampleRate = kRate;
        setup.maxBlock = kBlock;
        setup.processMode = kRealtime;
        BOOST_REQUIRE(plugin->prepare(setup) == kResultOk);
        handler.component = plugin->getComponent();
        handler.controller = plugin->getController();
        BOOST_REQUIRE(plugin->getController()->setComponentHandler(&handler) == kResultOk);
    }
    ~ReloadingHost()
    {
        if (view)
            closeEditor();
        plugin->shutdown();
    }

    void openEditor()
    {
        view = plugin->getController()->createView("editor");
        BOOST_REQUIRE(view);
        view->setFrame(&frame);
        BOOST_REQUIRE(view->attached(reinterpret_cast<void*>(window.frame), kPlatformTypeX11EmbedWindowID) ==
                      kResultOk);
        BOOST_REQUIRE(frame.timerCount() >= 1);
    }
    void closeEditor()
    {
        view->removed();
        view->release();
        view = nullptr;
    }

    // Ticks of the host's loop, each after the audio of one tick; notes in seconds from the
    // start of this run. Leaves the audio in output.
    void run(int ticks, const std::vector<Note>& notes = {})
    {
        output.clear();
        const long start = rendered;
        for (int tick = 1; tick <= ticks; ++tick)
        {
            const long end = start + std::lround(tick * kTickSeconds * kRate);
            while (rendered < end)
            {
                const int32 frames = int32(std::min<long>(kBlock, end - rendered));
                for (const Note& note : notes)
                {
                    const long on = start + std::lround(note.on * kRate);
                    const long off = start + std::lround(note.off * kRate);
                    if (on >= rendered && on < rendered + frames)
                        plugin->events.noteOn(int32(on - rendered), note.pitch, 0.8f);
                    if (off >= rendered && off < rendered + frames)
                        plugin->events.noteOff(int32(off - rendered), note.pitch);
                }
                plugin->process(frames);
                for (int32 i = 0; i < frames; ++i)
                {
                    output.push_back(plugin->output(0)[i]);
                    output.push_back(plugin->output(1)[i]);
                }
                rendered += frames;
            }
            frame.fireTimers();
        }
    }
    // Ticks until done() holds, at most that many; false when it never did.
    bool runUntil(const std::function<bool()>& done, int ticks = 400)
    {
        for (int i = 0; i < ticks; ++i)
        {
            if (done())
                return true;
            run(1);
        }
        return done();
    }
};

double rms(const std::vector<float>& samples)
{
    double sum = 0.0;
    for (float s : samples)
        sum += double(s) * s;
    return samples.empty() ? 0.0 : std::sqrt(sum / double(samples.size()));
}

// Ten notes in five seconds, each held 0.4 s.
std::vector<Note> tenNotes()
{
    std::vector<Note> notes;
    for (int i = 0; i < 10; ++i)
        notes.push_back({0.5 * i, 0.5 * i + 0.4, int16(48 + (i * 5) % 24)});
    return notes;
}

enum class OwnChange
{
    editorPreset,
    undoOfAPreset,
    midiProgram,
};
struct OwnChangeCase
{
    OwnChange change;
    const char* text;
};
const OwnChangeCase kOwnChanges[] = {
    {OwnChange::editorPreset, "a preset loaded with the editor's next-preset button"},
    {OwnChange::undoOfAPreset, "the editor's undo of such a preset"},
    {OwnChange::midiProgram, "a MIDI program change in a block"},
};
std::ostream& operator<<(std::ostream& out, const OwnChangeCase& c)
{
    return out << c.text;
}
} // namespace

BOOST_AUTO_TEST_SUITE(vst3_reloading_host, *boost::unit_test::precondition(&TestX::xvfbAvailable))

BOOST_AUTO_TEST_CASE(aStateTheHostSets_withTheEditorOpen_isLoadedOnce_andNotesAndTheKeyboardSound)
{
    ReloadingHost host;
    std::vector<char> state;
    BOOST_REQUIRE(host.plugin->getState(state) == kResultOk);
    const int ticks = int(std::lround(5.0 / kTickSeconds));

    // With the editor closed: what the notes sound like.
    BOOST_REQUIRE(host.plugin->setState(state) == kResultOk);
    host.run(ticks, tenNotes());
    const double closed = rms(host.output);
    BOOST_TEST_REQUIRE(closed > 1e-3);
    host.run(int(std::lround(3.0 / kTickSeconds)));

    // The same with the editor open and its timer running.
    const std::size_t before = host.handler.restarts.size();
    BOOST_REQUIRE(host.plugin->setState(state) == kResultOk);
    host.openEditor();
    host.run(ticks, tenNotes());
    const double open = rms(host.output);
    BOOST_TEST(host.handler.restartsFrom(before) <= 1, host.handler.restartsFrom(before) << " restarts");
    BOOST_TEST(std::abs(20.0 * std::log10(open / closed)) <= 1.0, "open " << open << ", closed " << closed);

    // A key of the editor's keyboard (the skin's 130, 4, 432 x 58 in the pane at 0, 254), held.
    host.run(int(std::lround(3.0 / kTickSeconds)));
    const int quietTicks = int(std::lround(0.3 / kTickSeconds));
    host.run(quietTicks);
    const double quiet = rms(host.output);
    TestX::Input user(host.window.display);
    user.moveTo(host.window.editorWindow(), 160, 310);
    user.press(Button1);
    host.run(quietTicks);
    const double pressed = rms(host.output);
    user.release(Button1);
    host.run(4);
    BOOST_TEST(pressed > 1e-3);
    BOOST_TEST(pressed > 100.0 * quiet, "pressed " << pressed << ", before " << quiet);
}

BOOST_DATA_TEST_CASE(aChangeOfThePluginsOwn_asksTheReloadingHostForOneRestart,
                     boost::unit_test::data::make(kOwnChanges), c)
{
    ReloadingHost host;
    host.openEditor();
    host.run(8);
    TestX::Input user(host.window.display);
    const auto click = [&](int x, int y) {
        user.moveTo(host.window.editorWindow(), x, y);
        user.click();
    };
    // The header's next-preset and undo buttons (the skin's 306, 7, 18 x 16 and 502, 6, 38 x 18).
    const auto nextPreset = [&] { click(315, 15); };
    const auto undo = [&] { click(521, 15); };
    if (c.change == OwnChange::undoOfAPreset)
    {
        const std::size_t first = host.handler.restarts.size();
        nextPreset();
        BOOST_REQUIRE(host.runUntil([&] { return host.handler.restartsFrom(first) > 0; }));
        host.run(40);
    }
    const std::string name = savedPresetName(*host.plugin);
    const std::size_t before = host.handler.restarts.size();
    const int reloads = host.handler.reloads;
    switch (c.change)
    {
    case OwnChange::editorPreset: nextPreset(); break;
    case OwnChange::undoOfAPreset: undo(); break;
    case OwnChange::midiProgram: host.plugin->inputChanges.add(400001, 0, 1.0 / 127.0); break;
    }
    BOOST_TEST(host.runUntil([&] { return host.handler.restartsFrom(before) > 0; }));
    host.run(40);
    BOOST_TEST(host.handler.restartsFrom(before, kParamValuesChanged) == 1);
    BOOST_TEST(host.handler.restartsFrom(before) == 1);
    BOOST_TEST(host.handler.reloads == reloads + 1);
    BOOST_TEST(savedPresetName(*host.plugin) != name);
}

BOOST_AUTO_TEST_SUITE_END()
