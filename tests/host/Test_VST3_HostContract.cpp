// The plug-in's contract with a host's handler, with the built bundle's editor in a real X11
// window on the private Xvfb: the handler is called only while the plug-in holds a reference to
// it and before terminate, whatever the editor's run loop does afterwards.
#include "PrivateBundle.h"
#include "PrivateXServer.h"
#include "ScopedEnv.h"
#include "Vst3Host.h"
#include "X11HostFrame.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <atomic>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using TestX::HostFrame;
using TestX::PrivateXServer;
using TestX::xvfbAvailable;

namespace
{
constexpr ParamID kProgramId = 400001;

// A handler as a host allocates it: gone once its last reference is let go. A call after that
// is what ASan reports in a real host ("does not point to an object of type
// IComponentHandler"); here it is counted.
class FreeableHandler : public vst3host::ComponentHandler
{
public:
    uint32 addRef() override { return uint32(++refs); }
    uint32 release() override
    {
        const int left = --refs;
        if (left == 0)
            freed = true;
        return uint32(left < 0 ? 0 : left);
    }
    tresult restartComponent(int32 flags) override
    {
        note();
        return ComponentHandler::restartComponent(flags);
    }
    tresult beginEdit(ParamID id) override
    {
        note();
        return ComponentHandler::beginEdit(id);
    }
    tresult performEdit(ParamID id, ParamValue value) override
    {
        note();
        return ComponentHandler::performEdit(id, value);
    }
    tresult endEdit(ParamID id) override
    {
        note();
        return ComponentHandler::endEdit(id);
    }

    std::atomic<int> refs{1};
    bool freed = false;
    int callsAfterFree = 0;
    int calls = 0;

private:
    void note()
    {
        ++calls;
        if (freed)
            ++callsAfterFree;
    }
};

// The built bundle with the product's data, active, its editor attached to the host's window
// with the frame's run loop.
struct EditorHost
{
    ScopedEnv display{"DISPLAY", PrivateXServer::instance().displayName().c_str()};
    std::string bundle = bundleWithFourPrograms(ZQ_VST3_BUNDLE, ZQ_DATA_FOLDER);
    ScopedEnv base{"ZELQUORIN_BASE", userFolderOf(bundle).c_str()};
    HostFrame window;
    vst3host::Module module{bundle};
    std::unique_ptr<vst3host::Plugin> plugin;
    vst3host::PlugFrame frame;
    IPlugView* view = nullptr;

    EditorHost()
    {
        BOOST_REQUIRE_MESSAGE(module.ok(), module.error());
        const vst3host::ClassEntry* entry = module.firstAudioModule();
        BOOST_REQUIRE(entry);
        plugin = std::make_unique<vst3host::Plugin>(module, *entry);
        BOOST_REQUIRE_MESSAGE(plugin->ok(), plugin->error());
        vst3host::PluginSetup setup;
        setup.maxBlock = 256;
        setup.processMode = kRealtime;
        BOOST_REQUIRE(plugin->prepare(setup) == kResultOk);
    }
    ~EditorHost()
    {
        if (view)
        {
            view->removed();
            view->release();
        }
        plugin->shutdown();
    }
    IEditController& controller() { return *plugin->getController(); }
    void openEditor()
    {
        view = controller().createView("editor");
        BOOST_REQUIRE(view);
        view->setFrame(&frame);
        BOOST_REQUIRE(view->attached(reinterpret_cast<void*>(window.frame), kPlatformTypeX11EmbedWindowID) ==
                      kResultOk);
        BOOST_REQUIRE(frame.timerCount() >= 1);
        for (int i = 0; i < 40 && frame.timerFires < 4; ++i)
            frame.runFor(50);
    }
    // The loop long enough for the editor's timer to fire several times, had it one.
    void runLoop()
    {
        const int fires = frame.timerFires;
        for (int i = 0; i < 20 && frame.timerFires < fires + 6; ++i)
            frame.runFor(50);
        frame.runFor(150);
    }
};

// What leaves a request waiting for the host's next tick.
enum class Pending
{
    stateLoad,
    programValue,
};
std::ostream& operator<<(std::ostream& out, Pending p)
{
    return out << (p == Pending::stateLoad ? "a state load" : "a program set through setParamNormalized");
}
const Pending kPendings[] = {Pending::stateLoad, Pending::programValue};

void leaveARequestWaiting(EditorHost& host, Pending pending)
{
    if (pending == Pending::stateLoad)
    {
        host.plugin->inputChanges.add(kProgramId, 0, 2.0 / 127.0);
        host.plugin->process(256);
        std::vector<char> state;
        BOOST_REQUIRE(host.plugin->getState(state) == kResultOk);
        host.plugin->inputChanges.add(kProgramId, 0, 1.0 / 127.0);
        host.plugin->process(256);
        BOOST_REQUIRE(host.plugin->setState(state) == kResultOk);
        return;
    }
    BOOST_REQUIRE(host.controller().setParamNormalized(kProgramId, 3.0 / 127.0) == kResultOk);
    host.plugin->process(256);
}
} // namespace

BOOST_AUTO_TEST_SUITE(vst3_host_contract, *boost::unit_test::precondition(&xvfbAvailable))

// The host terminates the plug-in with the editor attached and a request waiting, then frees
// its handler: the editor's timer must not reach it. The view leaves the host's run loop at
// terminate and calls nothing on the host until the host releases it.
BOOST_DATA_TEST_CASE(aHandlerFreedAfterTerminate_withTheEditorAttached_isNeverCalled,
                     boost::unit_test::data::make(kPendings), pending)
{
    EditorHost host;
    FreeableHandler handler;
    BOOST_REQUIRE(host.controller().setComponentHandler(&handler) == kResultOk);
    host.openEditor();
    const int calls = handler.calls;
    leaveARequestWaiting(host, pending);
    BOOST_TEST(handler.calls == calls, "nothing asked from inside the host's calls");

    const std::size_t resizes = host.frame.resizes.size();
    host.plugin->getComponent()->setActive(0);
    BOOST_TEST(host.plugin->getComponent()->terminate() == kResultOk);
    BOOST_TEST(host.frame.timerCount() == 0, "the editor left the host's run loop");
    BOOST_TEST(host.frame.handlerCount() == 0);
    BOOST_TEST(handler.refs.load() == 1, "the plug-in let its reference go");
    handler.release();
    BOOST_REQUIRE(handler.freed);
    host.runLoop();
    const ViewRect size{0, 0, 640, 400};
    ViewRect asked = size;
    host.view->onSize(&asked);
    host.runLoop();
    BOOST_TEST(handler.callsAfterFree == 0);
    BOOST_TEST(handler.calls == calls);
    BOOST_TEST(host.frame.resizes.size() == resizes, "no resize asked of the host after terminate");
    BOOST_TEST(host.view->removed() == kResultOk);
    BOOST_TEST(host.view->release() == 0u);
    host.view = nullptr;
}

// COM lets a host drop its own reference once it has handed the handler over: the plug-in's
// reference keeps it, until the plug-in lets it go for another handler or none.
BOOST_DATA_TEST_CASE(aHandlerTheHostHandsOverAndDrops_livesWhileThePluginCallsIt,
                     boost::unit_test::data::make(kPendings), pending)
{
    EditorHost host;
    FreeableHandler handler;
    BOOST_REQUIRE(host.controller().setComponentHandler(&handler) == kResultOk);
    BOOST_TEST(handler.refs.load() == 2);
    handler.release();
    BOOST_REQUIRE(!handler.freed);
    host.openEditor();
    const std::size_t before = handler.restarts.size();
    leaveARequestWaiting(host, pending);
    host.runLoop();
    BOOST_TEST(handler.restarts.size() == before + 1, "the request reaches the handler the plug-in holds");
    BOOST_TEST(handler.callsAfterFree == 0);

    // Setting it again keeps one reference; another handler or none lets it go.
    BOOST_REQUIRE(host.controller().setComponentHandler(&handler) == kResultOk);
    BOOST_TEST(handler.refs.load() == 1);
    FreeableHandler next;
    BOOST_REQUIRE(host.controller().setComponentHandler(&next) == kResultOk);
    BOOST_TEST(handler.freed);
    BOOST_TEST(next.refs.load() == 2);
    BOOST_REQUIRE(host.controller().setComponentHandler(nullptr) == kResultOk);
    BOOST_TEST(next.refs.load() == 1);
    leaveARequestWaiting(host, pending);
    host.runLoop();
    BOOST_TEST(handler.callsAfterFree == 0);
    BOOST_TEST(next.calls == 0, "no handler set, none called");
}

BOOST_AUTO_TEST_SUITE_END()
