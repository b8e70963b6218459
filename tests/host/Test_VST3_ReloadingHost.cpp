// The bundle in hosts that answer every restart request by loading the plug-in's state again,
// as Qtractor does (ReloadingHandler.h): on its UI thread it takes the state, sets it on the
// component and the controller and rereads every value, guarded only against doing so inside
// itself; the Qtractor host also writes back every value its cache does not hold, the current
// program among them. The editor runs in an X11 host window on a private Xvfb, its timer on
// the host's run loop, while the host renders notes between the ticks. The host's reload must
// not make the plug-in ask for the next; what the plug-in changes on its own, a program the
// host chooses and a session it opens ask once.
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
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
constexpr double kRate = 44100.0;
constexpr int32 kBlock = 256;
// The editor's timer interval: a tick of the host's loop stands for this much audio.
constexpr double kTickSeconds = 0.025;

// A bundle of its own with the product's data, and a user folder whose "MIDI Programs" holds
// two factory presets, programs 0 and 1 of bank 0; made once per process, before the library
// first looks for it.
const std::string& reloadingBundle()
{
    static const std::string bundle =
        layOutBundleWithPrograms(ZQ_VST3_BUNDLE, "reloading-host", ZQ_DATA_FOLDER,
                                 {{"Keys/Comb Piano.zqp", "Comb Piano.zqp"}, {"Plucks/Nylon Pluck.zqp", "Nylon Pluck.zqp"}});
    return bundle;
}

std::string userFolder()
{
    return userFolderOf(reloadingBundle());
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

enum class HostKind
{
    reloading,
    reloadingLater,
    qtractor,
    ardour,
};
std::ostream& operator<<(std::ostream& out, HostKind kind)
{
    switch (kind)
    {
    case HostKind::reloading: return out << "a reloading handler";
    case HostKind::reloadingLater: return out << "a handler reloading at its next tick";
    case HostKind::qtractor: return out << "Qtractor's handler";
    case HostKind::ardour: return out << "Ardour's handler";
    }
    return out;
}
const HostKind kHostKinds[] = {HostKind::reloading, HostKind::reloadingLater, HostKind::qtractor};

// The host: the bundle loaded and prepared with a reloading handler, an X11 frame for the
// editor and its run loop. One thread is the host's UI and audio thread: between two ticks
// of the loop it renders the audio of one tick.
struct ReloadingHost
{
    ScopedEnv base{"ZELQUORIN_BASE", userFolder().c_str()};
    ScopedEnv display{"DISPLAY", TestX::PrivateXServer::instance().displayName().c_str()};
    TestX::HostFrame window;
    std::unique_ptr<ReloadingHandler> ownHandler;
    ReloadingHandler& handler;
    QtractorHandler* qtractor; // the handler, when it is Qtractor's
    vst3host::Module module{reloadingBundle()};
    std::unique_ptr<vst3host::Plugin> plugin;
    vst3host::PlugFrame frame;
    // The run loop the host's context offers without an editor (Qtractor's releases after
    // 1.6.2 do), once offerContextRunLoop was called.
    vst3host::PlugFrame contextLoop;
    IPlugView* view = nullptr;
    long rendered = 0; // samples since the host started
    std::vector<float> output; // the last render, both channels interleaved

    explicit ReloadingHost(HostKind kind = HostKind::reloading)
        : ownHandler(kind == HostKind::qtractor ? std::unique_ptr<ReloadingHandler>(std::make_unique<QtractorHandler>())
                     : kind == HostKind::ardour ? std::unique_ptr<ReloadingHandler>(std::make_unique<ArdourHandler>())
                                                : std::make_unique<ReloadingHandler>()),
          handler(*ownHandler), qtractor(dynamic_cast<QtractorHandler*>(ownHandler.get()))
    {
        BOOST_REQUIRE_MESSAGE(module.ok(), module.error());
        const vst3host::ClassEntry* entry = module.firstAudioModule();
        BOOST_REQUIRE(entry);
        // Qtractor's context names it: the plug-in tells its hosts apart by that name.
        plugin = std::make_unique<vst3host::Plugin>(module, *entry,
                                                    qtractor ? "qtractorVst3PluginHost" : "zq_vst3host");
        BOOST_REQUIRE_MESSAGE(plugin->ok(), plugin->error());
        handler.later = kind == HostKind::reloadingLater;
        vst3host::PluginSetup setup;
        setup.sampleRate = kRate;
        setup.maxBlock = kBlock;
        setup.processMode = kRealtime;
        BOOST_REQUIRE(plugin->prepare(setup) == kResultOk);
        handler.component = plugin->getComponent();
        handler.controller = plugin->getController();
        BOOST_REQUIRE(plugin->getController()->setComponentHandler(&handler) == kResultOk);
        if (qtractor)
            qtractor->takeValues();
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
    void offerContextRunLoop()
    {
        plugin->host().offerRunLoop(&contextLoop);
        BOOST_REQUIRE(plugin->getController()->setComponentHandler(&handler) == kResultOk);
        BOOST_REQUIRE(contextLoop.timerCount() == 1);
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
                handler.beforeBlock(plugin->inputChanges);
                plugin->process(frames);
                for (int32 i = 0; i < frames; ++i)
                {
                    output.push_back(plugin->output(0)[i]);
                    output.push_back(plugin->output(1)[i]);
                }
                rendered += frames;
            }
            frame.fireTimers();
            contextLoop.fireTimers();
            handler.tick();
        }
    }
    // The program chosen as Qtractor chooses it for a track: from its MIDI thread.
    void chooseProgram(int program)
    {
        BOOST_REQUIRE(qtractor);
        std::thread midi([&] { qtractor->selectProgram(program); });
        midi.join();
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

// A chord (C3 G3 C4 E4) held for most of five seconds.
std::vector<Note> heldChord()
{
    std::vector<Note> notes;
    for (int16 pitch : {48, 55, 60, 64})
        notes.push_back({0.1, 4.6, pitch});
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

// What the data cases do with the host in closures, here where the host's types live: a
// closure in a data case's body would hold a reference of such a type.
bool runUntilARestartFrom(ReloadingHost& host, std::size_t next)
{
    return host.runUntil([&] { return host.handler.restartsFrom(next) > 0; });
}

// The view's calls made under Ardour's lock: open (unless it is), resize, close.
void viewCallsUnderArdoursLock(ReloadingHost& host, bool editorOpen)
{
    static_cast<ArdourHandler&>(host.handler).holding([&] {
        if (!editorOpen)
            host.openEditor();
        ViewRect rect{0, 0, 700, 420};
        host.view->onSize(&rect);
        host.closeEditor();
    });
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
                     boost::unit_test::data::make(kHostKinds) * boost::unit_test::data::make(kOwnChanges), kind, c)
{
    ReloadingHost host(kind);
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

// A program Qtractor chooses for the track is loaded once: the current program it writes back
// after its reload changes nothing, so the held notes sound as with the editor closed.
BOOST_AUTO_TEST_CASE(aProgramChosenInQtractor_withTheEditorOpen_isLoadedOnce_andHeldNotesSound)
{
    const int ticks = int(std::lround(5.0 / kTickSeconds));
    const int oneSecond = int(std::lround(1.0 / kTickSeconds));
    double closed = 0.0;
    std::string programName;
    {
        ReloadingHost host(HostKind::qtractor);
        host.run(8);
        const std::string initial = savedPresetName(*host.plugin);
        host.chooseProgram(1);
        host.run(ticks, heldChord());
        closed = rms(host.output);
        programName = savedPresetName(*host.plugin);
        BOOST_TEST_REQUIRE(programName != initial);
    }
    BOOST_TEST_REQUIRE(closed > 1e-3);

    ReloadingHost host(HostKind::qtractor);
    host.openEditor();
    host.run(8);
    struct Choice
    {
        int program;
        const char* what;
        int fewest;
    };
    // The program, the same again (nothing to load), and another.
    for (const Choice choice : {Choice{1, "program 1", 1}, Choice{1, "program 1 again", 0}, Choice{0, "program 0", 1}})
    {
        BOOST_TEST_CONTEXT(choice.what)
        {
            const std::size_t before = host.handler.restarts.size();
            host.chooseProgram(choice.program);
            host.run(ticks, heldChord());
            const double open = rms(host.output);
            const std::size_t settled = host.handler.restarts.size();
            host.run(oneSecond);
            const int restarts = host.handler.restartsFrom(before);
            BOOST_TEST_MESSAGE(choice.what << ": " << restarts << " restarts, RMS " << 20.0 * std::log10(open / closed)
                                           << " dB against the editor closed");
            BOOST_TEST(restarts >= choice.fewest);
            BOOST_TEST(restarts <= 3, restarts << " restarts");
            BOOST_TEST(host.handler.restartsFrom(settled) == 0, "the reloads ended");
            if (choice.program == 1)
            {
                BOOST_TEST(savedPresetName(*host.plugin) == programName);
                BOOST_TEST(std::abs(20.0 * std::log10(open / closed)) <= 1.0, "open " << open << ", closed " << closed);
            }
        }
    }
    BOOST_TEST(host.handler.callsOffThread(std::this_thread::get_id()) == 0);
}

// Qtractor folds the bank into the program number (bank 1 program 0 arrives as 127): a number
// that names no program changes nothing and asks nothing, whichever way it comes, and the
// program applied before stays applied; programs that exist load as before.
BOOST_DATA_TEST_CASE(aProgramNumberThatNamesNoProgram_asksNothing_andKeepsTheProgramApplied,
                     boost::unit_test::data::make(kHostKinds), kind)
{
    ReloadingHost host(kind);
    host.offerContextRunLoop();
    host.run(8);
    const auto choose = [&](int program) {
        if (kind == HostKind::qtractor)
            host.chooseProgram(program);
        else
            host.plugin->inputChanges.add(QtractorHandler::kProgramId, 0, program / 127.0);
        host.run(40, heldChord());
    };
    choose(1);
    host.run(8);
    const std::string programOne = savedPresetName(*host.plugin);
    BOOST_TEST_REQUIRE(programOne.rfind("0:1 ", 0) == 0, programOne);
    struct Choice
    {
        int program;
        const char* name; // null: program 1's, still applied
        int restarts;
    };
    for (const Choice choice : {Choice{7, nullptr, 0}, Choice{127, nullptr, 0}, Choice{1, nullptr, 0},
                                Choice{0, "0:0 Comb Piano", 1}, Choice{2, nullptr, 0}})
    {
        BOOST_TEST_CONTEXT("program " << choice.program)
        {
            const std::string shown = savedPresetName(*host.plugin);
            const std::size_t before = host.handler.restarts.size();
            const int reloads = host.handler.reloads;
            choose(choice.program);
            // With the editor closed the plug-in asks at the next tick of the context's loop.
            host.run(8);
            BOOST_TEST(host.handler.restartsFrom(before) == choice.restarts);
            BOOST_TEST(host.handler.reloads - reloads == choice.restarts);
            BOOST_TEST(savedPresetName(*host.plugin) == (choice.name ? std::string(choice.name) : shown));
        }
    }
    BOOST_TEST(host.handler.callsOffThread(std::this_thread::get_id()) == 0);
}

// The values Qtractor's parameter form shows that differ from the plug-in's (its cache; stepped
// values it keeps truncated are left out), and how many it compared.
std::pair<int, int> staleValues(ReloadingHost& host)
{
    int stale = 0;
    int compared = 0;
    IEditController& controller = *host.plugin->getController();
    for (const auto& [id, cached] : host.qtractor->cache)
    {
        if (host.qtractor->steps[id] != 0)
            continue;
        ++compared;
        const ParamValue value = controller.getParamNormalized(id);
        if (std::abs(value - cached) > 1e-6)
        {
            ++stale;
            BOOST_TEST_MESSAGE("parameter " << id << ": the host shows " << cached << ", the plug-in holds " << value);
        }
    }
    return {stale, compared};
}

// Qtractor opens a session with the same setState as its reload and then reads no value; it
// offers a run loop only through the editor's frame. Known to hold no lock across its calls, it
// is asked once as its call ends, so its cache shows the session's values with the editor open
// or never opened, and the controller's state from the stream the component has read to its end
// keeps the session's sound.
BOOST_DATA_TEST_CASE(aSessionOpenedInQtractor_showsTheSessionsValues_withTheEditorOpenOrClosed,
                     boost::unit_test::data::make({true, false}), editorOpen)
{
    std::vector<char> session;
    std::string sessionName;
    {
        ReloadingHost saving(HostKind::qtractor);
        saving.run(8);
        saving.chooseProgram(1);
        saving.run(8);
        BOOST_REQUIRE(saving.plugin->getState(session) == kResultOk);
        sessionName = savedPresetName(*saving.plugin);
    }

    ReloadingHost host(HostKind::qtractor);
    if (editorOpen)
        host.openEditor();
    host.run(8);
    const std::string initial = savedPresetName(*host.plugin);
    BOOST_TEST_REQUIRE(initial != sessionName);
    const std::size_t before = host.handler.restarts.size();
    host.qtractor->openSession(session);
    BOOST_TEST(host.handler.restartsFrom(before, kParamValuesChanged) == 1, "asked as the host's load ends");
    host.run(int(std::lround(2.0 / kTickSeconds)), tenNotes());
    BOOST_TEST(host.handler.restartsFrom(before) == 1, "the reloads ended");
    BOOST_TEST(savedPresetName(*host.plugin) == sessionName);
    const auto [stale, compared] = staleValues(host);
    BOOST_TEST_MESSAGE("session: " << host.handler.restartsFrom(before) << " restarts, " << stale << " of " << compared
                                    << " values stale");
    BOOST_TEST(compared > 10);
    BOOST_TEST(stale == 0, stale << " of " << compared << " values stale");
    BOOST_TEST(host.handler.callsOffThread(std::this_thread::get_id()) == 0);
    if (!editorOpen)
        return;

    // One more preset asks once more, and the reloads end.
    const std::size_t next = host.handler.restarts.size();
    TestX::Input user(host.window.display);
    user.moveTo(host.window.editorWindow(), 315, 15);
    user.click();
    BOOST_TEST(runUntilARestartFrom(host, next));
    host.run(40);
    BOOST_TEST(host.handler.restartsFrom(next) == 1);
    BOOST_TEST(host.handler.callsOffThread(std::this_thread::get_id()) == 0);
}

// A program chosen for the track with the editor never opened: Qtractor sets it from its MIDI
// thread, where the plug-in may not call it, and calls in on its UI thread again only when its
// parameter form shows the values. That call ends with the one request, the form then shows the
// program's values, and the notes sound.
BOOST_AUTO_TEST_CASE(aProgramChosenInQtractor_withTheEditorClosed_reachesItsFormOnce)
{
    ReloadingHost host(HostKind::qtractor);
    host.run(8);
    const std::string initial = savedPresetName(*host.plugin);
    for (const int program : {1, 0})
    {
        BOOST_TEST_CONTEXT("program " << program)
        {
            const std::size_t before = host.handler.restarts.size();
            host.chooseProgram(program);
            host.run(int(std::lround(1.0 / kTickSeconds)), heldChord());
            BOOST_TEST(rms(host.output) > 1e-3);
            host.qtractor->showForm();
            BOOST_TEST(host.handler.restartsFrom(before, kParamValuesChanged) == 1);
            host.run(int(std::lround(1.0 / kTickSeconds)));
            host.qtractor->showForm();
            BOOST_TEST(host.handler.restartsFrom(before) == 1, "one restart for the program");
            const auto [stale, compared] = staleValues(host);
            BOOST_TEST(compared > 10);
            BOOST_TEST(stale == 0, stale << " of " << compared << " values stale");
        }
    }
    BOOST_TEST(savedPresetName(*host.plugin) != initial);
    BOOST_TEST(host.handler.callsOffThread(std::this_thread::get_id()) == 0);
}

// Ardour holds its own lock across a preset's load and a program it chooses, and takes it again
// in restartComponent: the plug-in never calls the handler from inside such a call, with the
// editor open or closed, nor from inside the view's calls. What a load asks for reaches the host
// once, at the next tick of a run loop on its UI thread (the editor's, or the one the host's
// context offers); with neither the host rereads the values itself, as Ardour's load does.
struct ArdourCase
{
    bool editorOpen;
    bool contextLoop;
    const char* what;
};
std::ostream& operator<<(std::ostream& out, const ArdourCase& c)
{
    return out << c.what;
}
const ArdourCase kArdourCases[] = {
    {true, false, "the editor open"},
    {false, false, "the editor closed, no run loop"},
    {false, true, "the editor closed, a run loop from the host's context"},
};

BOOST_DATA_TEST_CASE(aHostThatHoldsItsLockAcrossALoad_isNeverCalledFromInsideIt,
                     boost::unit_test::data::make(kArdourCases), c)
{
    std::vector<char> preset;
    std::string presetName;
    {
        ReloadingHost saving(HostKind::ardour);
        saving.plugin->inputChanges.add(ArdourHandler::kProgramId, 0, 1.0 / 127.0);
        saving.run(8);
        BOOST_REQUIRE(saving.plugin->getState(preset) == kResultOk);
        presetName = savedPresetName(*saving.plugin);
    }
    ReloadingHost host(HostKind::ardour);
    auto& ardour = static_cast<ArdourHandler&>(host.handler);
    if (c.contextLoop)
        host.offerContextRunLoop();
    if (c.editorOpen)
        host.openEditor();
    host.run(8, heldChord());
    const bool aLoop = c.editorOpen || c.contextLoop;
    BOOST_TEST_REQUIRE(savedPresetName(*host.plugin) != presetName);

    // A preset chosen from the preset box, twice (the second is the state it holds).
    for (int choice = 0; choice < 2; ++choice)
    {
        const std::size_t before = host.handler.restarts.size();
        ardour.loadPreset(preset);
        BOOST_TEST(ardour.callsInsideTheLock == 0);
        BOOST_TEST(host.handler.restartsFrom(before) == 0, "asked from inside the host's call");
        host.run(8, heldChord());
        BOOST_TEST(savedPresetName(*host.plugin) == presetName);
        // The first asks once; the second, the state the plug-in holds, asks at most where the
        // values the host read since moved.
        if (choice == 0)
            BOOST_TEST(host.handler.restartsFrom(before, kParamValuesChanged) == (aLoop ? 1 : 0));
        else
            BOOST_TEST(host.handler.restartsFrom(before, kParamValuesChanged) <= (aLoop ? 1 : 0));
    }
    IEditController& controller = *host.plugin->getController();
    BOOST_TEST(ardour.shadow[ArdourHandler::kProgramId] == 1.0 / 127.0, "the program the preset was taken with");

    // A program chosen from Ardour's menu loads in the next block and asks once.
    const std::size_t before = host.handler.restarts.size();
    ardour.setProgram(0);
    host.run(8, heldChord());
    BOOST_TEST(ardour.callsInsideTheLock == 0);
    BOOST_TEST(savedPresetName(*host.plugin) == "0:0 Comb Piano");
    BOOST_TEST(host.handler.restartsFrom(before) == (aLoop ? 1 : 0));
    BOOST_TEST(controller.getParamNormalized(ArdourHandler::kProgramId) == 0.0);

    // The view's calls made under the host's lock: open, resize, close.
    viewCallsUnderArdoursLock(host, c.editorOpen);
    host.run(8);
    BOOST_TEST(ardour.callsInsideTheLock == 0);
    BOOST_TEST(host.handler.callsOffThread(std::this_thread::get_id()) == 0);
}

BOOST_AUTO_TEST_SUITE_END()
