// The editor of the built plug-in in a real X11 host window, on a private Xvfb: the test host
// loads the bundle, asks the controller for its view, attaches it to an X window and runs its
// run loop; the picture on the server must be the picture of the same editor drawn headless.
// Skipped when Xvfb cannot be started.
#include "PrivateBundle.h"
#include "PrivateXServer.h"
#include "QZ_PlatformFiles.h"
#include "QZ_PlatformHeadlessWindow.h"
#include "QZ_PlatformPixelMap.h"
#include "QZ_VST3_ViewInterface.h"
#include "QZ_WindowsWindow.h"
#include "ScopedEnv.h"
#include "Vst3Host.h"
#include "Vst3TestProcessor.h"
#include "X11HostFrame.h"
#include "X11TestInput.h"

#include <boost/test/unit_test.hpp>

#include <X11/Xlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>

using namespace Steinberg;
using TestX::HostFrame;
using TestX::PrivateXServer;
using TestX::xvfbAvailable;

namespace
{
// The bundle the host loads: a copy with a copy of the product's data folder, so the editor
// shows the product's skin and the build tree's data folder stays untouched.
std::string loadedBundle()
{
    return privateBundleWithData(ZQ_VST3_BUNDLE, ZQ_DATA_FOLDER);
}

// While it lives, the plug-in code linked into this test finds its data folder beside the
// loaded bundle's library, as the bundle itself does.
struct SameDataFolder
{
    std::u16string library;
    SameDataFolder()
    {
        for (char c : loadedBundle() + "/Contents/x86_64-linux/Zelquorin.so")
            library.push_back(char16_t(static_cast<unsigned char>(c)));
        QZ_Platform::setModuleFilePathOverride(library.c_str());
    }
    ~SameDataFolder() { QZ_Platform::setModuleFilePathOverride(nullptr); }
};

struct LoadedPlugin
{
    vst3host::Module module;
    std::unique_ptr<vst3host::Plugin> plugin;
    explicit LoadedPlugin(const std::string& bundle = loadedBundle()) : module(bundle)
    {
        BOOST_REQUIRE_MESSAGE(module.ok(), module.error());
        const vst3host::ClassEntry* entry = module.firstAudioModule();
        BOOST_REQUIRE(entry);
        plugin = std::make_unique<vst3host::Plugin>(module, *entry);
        BOOST_REQUIRE_MESSAGE(plugin->ok(), plugin->error());
        BOOST_REQUIRE(plugin->getController());
    }
};

// The name of the "#pgm=" line of the state the plug-in saves now.
std::string savedPresetName(vst3host::Plugin& plugin)
{
    std::vector<char> bytes;
    BOOST_REQUIRE(plugin.getState(bytes) == kResultOk);
    const std::string text(bytes.begin() + std::min<std::size_t>(4, bytes.size()), bytes.end());
    return text.rfind("#pgm=", 0) == 0 ? text.substr(5, text.find('\n') - 5) : "";
}

} // namespace

BOOST_AUTO_TEST_SUITE(vst3_editor_x11, *boost::unit_test::precondition(&xvfbAvailable))

BOOST_AUTO_TEST_CASE(theBundlesEditor_opensInAnX11HostWindow_onTheHostsRunLoop_andLooksAsDrawnHeadless)
{
    ScopedEnv display("DISPLAY", PrivateXServer::instance().displayName().c_str());
    HostFrame host;
    LoadedPlugin loaded;
    IPlugView* view = loaded.plugin->getController()->createView("editor");
    BOOST_TEST_REQUIRE(view);
    BOOST_TEST(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) == kResultTrue);
    vst3host::PlugFrame frame;
    BOOST_TEST(view->setFrame(&frame) == kResultOk);
    BOOST_TEST(view->attached(reinterpret_cast<void*>(host.frame), kPlatformTypeX11EmbedWindowID) == kResultOk);
    BOOST_TEST(frame.timerCount() == 1);
    BOOST_TEST(frame.handlerCount() == 1);
    ViewRect size{};
    view->getSize(&size);
    const int width = size.right - size.left;
    const int height = size.bottom - size.top;
    BOOST_TEST_REQUIRE(width > 0);
    BOOST_TEST(frame.resizes.size() == 1u);

    // A loaded machine may take longer than the ticks need: the loop runs until they came.
    // The skin's status line settles on its idle text after 10 ticks; the headless editor
    // below gets 16.
    for (int i = 0; i < 80 && frame.timerFires < 16; ++i)
        frame.runFor(100);
    BOOST_TEST(frame.timerFires >= 16);
    const ::Window editor = host.editorWindow();
    BOOST_TEST_REQUIRE(editor != 0u);
    // An expose the server sends reaches the editor through the descriptor handler.
    XClearArea(host.display, editor, 0, 0, 0, 0, True);
    XSync(host.display, False);
    for (int i = 0; i < 40 && frame.eventCalls < 1; ++i)
        frame.runFor(100);
    BOOST_TEST(frame.eventCalls >= 1);
    const QZ_Platform::PixelMap shown = host.capture(editor, 0, 0, width, height);
    BOOST_TEST_REQUIRE(!shown.empty());
    QZ_Platform::savePng(shown, "vst3_editor_x11.png", false);

    // The same editor drawn headless, in this process, over the same data folder.
    SameDataFolder sameData;
    Vst3Fixture fixture;
    QZ_Platform::HeadlessWindow parent{nullptr, 900, 600, "HostFrame"};
    auto* headlessView = static_cast<QZ_VST3_ViewInterface*>(fixture.processor->createView("editor"));
    BOOST_TEST_REQUIRE(headlessView->attached(reinterpret_cast<void*>(parent.handle()), kPlatformTypeHWND) ==
                       kResultOk);
    auto& child = static_cast<QZ_Platform::HeadlessWindow&>(*headlessView->getWindow()->getWindow());
    child.tick(16);
    child.requestFullPaint();
    child.paint();
    BOOST_TEST_REQUIRE(child.width() == width);
    BOOST_TEST_REQUIRE(child.height() == height);
    child.saveScreenshot("vst3_editor_headless.png");
    BOOST_TEST(TestX::differingPixels(shown, child.surface()) == 0);
    headlessView->removed();
    headlessView->release();

    BOOST_TEST(view->removed() == kResultOk);
    BOOST_TEST(frame.timerCount() == 0);
    BOOST_TEST(frame.handlerCount() == 0);
    XSync(host.display, False);
    BOOST_TEST(host.editorWindow() == 0u);
    BOOST_TEST(view->release() == 0u);
}

BOOST_AUTO_TEST_CASE(anOpenEditor_deliversTheAudioThreadsRestartsOnTheHostsRunLoop_andNoLatencyNews)
{
    ScopedEnv display("DISPLAY", PrivateXServer::instance().displayName().c_str());
    HostFrame host;
    const std::string bundle = bundleWithFourPrograms(ZQ_VST3_BUNDLE, ZQ_DATA_FOLDER);
    const ScopedEnv base("ZELQUORIN_BASE", userFolderOf(bundle).c_str());
    LoadedPlugin loaded(bundle);
    vst3host::Plugin& plugin = *loaded.plugin;
    vst3host::PluginSetup setup;
    setup.maxBlock = 256;
    BOOST_REQUIRE(plugin.prepare(setup) == kResultOk);
    IPlugView* view = plugin.getController()->createView("editor");
    BOOST_TEST_REQUIRE(view);
    vst3host::PlugFrame frame;
    view->setFrame(&frame);
    BOOST_TEST_REQUIRE(view->attached(reinterpret_cast<void*>(host.frame), kPlatformTypeX11EmbedWindowID) ==
                       kResultOk);
    for (int i = 0; i < 40 && frame.timerFires < 8; ++i)
        frame.runFor(100);
    const vst3host::ComponentHandler& handler = plugin.handler();
    const int before = handler.callCount();
    // A program change in a block on the host's audio thread.
    std::thread audio([&] {
        plugin.inputChanges.add(400001, 0, 3.0 / 127.0);
        plugin.process(256);
        plugin.process(256);
    });
    audio.join();
    BOOST_TEST(handler.callCount() == before);
    // Only the editor's tick runs on the UI thread now; the host does not call in.
    const int fires = frame.timerFires;
    for (int i = 0; i < 40 && frame.timerFires < fires + 4; ++i)
        frame.runFor(100);
    BOOST_REQUIRE(handler.callCount() > before);
    int32 flags = 0;
    int latencyNews = 0;
    for (int i = 0; i < handler.callCount(); ++i)
        if (handler.call(i).kind == 'r')
        {
            flags |= i >= before ? handler.call(i).value : 0;
            latencyNews += (handler.call(i).value & Vst::kLatencyChanged) ? 1 : 0;
        }
    BOOST_TEST((flags & Vst::kParamValuesChanged) != 0);
    BOOST_TEST(handler.callsOffThread(std::this_thread::get_id()) == 0);
    // Opening the editor changed no latency: the host is not asked to restart for one.
    BOOST_TEST(latencyNews == 0);
    view->removed();
    view->release();
}

BOOST_AUTO_TEST_CASE(aHostFrameWithoutARunLoop_stillGetsTheEditor_unticked)
{
    ScopedEnv display("DISPLAY", PrivateXServer::instance().displayName().c_str());
    HostFrame host;
    LoadedPlugin loaded;
    IPlugView* view = loaded.plugin->getController()->createView("editor");
    BOOST_TEST_REQUIRE(view);
    vst3host::PlugFrame frame;
    frame.offerRunLoop(false);
    view->setFrame(&frame);
    BOOST_TEST(view->attached(reinterpret_cast<void*>(host.frame), kPlatformTypeX11EmbedWindowID) == kResultOk);
    BOOST_TEST(frame.timerCount() == 0);
    XSync(host.display, False);
    BOOST_TEST(host.editorWindow() != 0u);
    view->removed();
    view->release();
}

BOOST_AUTO_TEST_CASE(anX11WindowIdThatDoesNotExist_failsWithoutAnEditor)
{
    ScopedEnv display("DISPLAY", PrivateXServer::instance().displayName().c_str());
    LoadedPlugin loaded;
    IPlugView* view = loaded.plugin->getController()->createView("editor");
    BOOST_TEST_REQUIRE(view);
    vst3host::PlugFrame frame;
    view->setFrame(&frame);
    BOOST_TEST(view->attached(reinterpret_cast<void*>(std::uintptr_t(0x7FFFFF0)), kPlatformTypeX11EmbedWindowID) ==
               kInternalError);
    BOOST_TEST(frame.timerCount() == 0);
    BOOST_TEST(view->removed() == kResultOk);
    view->release();
}

// The preset a user picks in the editor is the one the host saves, however often the host
// closes the editor and opens a new one.
BOOST_AUTO_TEST_CASE(aPresetPickedInTheEditor_staysTheSavedOne_acrossClosingAndReopening)
{
    ScopedEnv display("DISPLAY", PrivateXServer::instance().displayName().c_str());
    // A user folder of its own: the factory presets are laid out into a new one, and the
    // in-process suites of this program leave theirs without them.
    const std::string folder = (std::filesystem::path(loadedBundle()).parent_path() / "fresh-user").string();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    ScopedEnv base("ZELQUORIN_BASE", folder.c_str());
    HostFrame host;
    LoadedPlugin loaded;
    vst3host::Plugin& plugin = *loaded.plugin;
    vst3host::PlugFrame frame;
    IPlugView* view = nullptr;
    auto open = [&] {
        view = plugin.getController()->createView("editor");
        BOOST_TEST_REQUIRE(view);
        view->setFrame(&frame);
        BOOST_TEST_REQUIRE(view->attached(reinterpret_cast<void*>(host.frame), kPlatformTypeX11EmbedWindowID) ==
                           kResultOk);
        const int fires = frame.timerFires;
        BOOST_TEST(TestX::waitUntil([&] { return frame.timerFires >= fires + 4; }, [&] { frame.runFor(50); }));
    };
    auto close = [&] {
        BOOST_TEST(view->removed() == kResultOk);
        BOOST_TEST(view->release() == 0u);
        view = nullptr;
    };
    open();
    BOOST_TEST(savedPresetName(plugin) == "initialize.zqp");

    // The header's next-preset button (the skin's 306, 7, 18 × 16 at scale 1).
    TestX::Input user(host.display);
    user.moveTo(host.editorWindow(), 315, 15);
    user.click();
    BOOST_TEST(TestX::waitUntil([&] { return savedPresetName(plugin) != "initialize.zqp"; },
                                [&] { frame.runFor(50); }));
    const std::string picked = savedPresetName(plugin);
    BOOST_TEST(!picked.empty());

    for (int round = 0; round < 2; ++round)
    {
        close();
        BOOST_TEST(savedPresetName(plugin) == picked, "round " << round);
        open();
    }
    close();
    BOOST_TEST(savedPresetName(plugin) == picked);
}

BOOST_AUTO_TEST_SUITE_END()
