// The VST 2 editor on the real GUI stack: the host-side view manager and the editor window
// made through the editor's factory inside a headless host window.
#include "FakeViewInterface.h"
#include "QZ_AGG_ViewMan.h"
#include "QZ_PlatformHeadlessWindow.h"
#include "QZ_PlatformWindowClass.h"
#include "QZ_VST_AGG_Gui.h"
#include "QZ_WindowsWindow.h"
#include "TestSupport.h"
#include "Vst2Rig.h"

#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <thread>

using TestSupport::TraceCapture;

namespace
{
// The editor's view interface as the VST 2 adapter and the view manager both see it.
struct BothViewInterface : FakeViewInterface, QZ_VST_ViewInterfaceSeam
{
    // The call names FakeViewInterface explicitly so that its record of externCalls is kept. An
    // unqualified call would come back to this override and recurse without end.
    void extern_setParameter(int index, const void* value, bool published) override
    {
        FakeViewInterface::extern_setParameter(index, value, published);
    }
    void presentPresetChanged() override {}
    void externSetPresetName(const char*) override {}
    void fillControllerAssignments(ControllerAssignmetChunk&) override {}
};

// Only the view interface is replaced. The view manager and the window still come from the base
// factory, so the tests run the real ones.
struct AggFactory : QZ_VST_AGG_GuiFactory
{
    // The factory is registered for exactly as long as this object lives. Declare it before the
    // rig: locals are destroyed in reverse order, so a rig that still has an open editor goes
    // while the factory is registered.
    AggFactory() { QZ_VST_Editor::setGuiFactory(this); }
    ~AggFactory() override { QZ_VST_Editor::setGuiFactory(nullptr); }
    QZ_VST_ViewInterfaceSeam* createViewInterface(QZ_VST_Editor&) override { return new BothViewInterface; }
};
} // namespace

BOOST_AUTO_TEST_SUITE(vst2_agg_gui)

BOOST_AUTO_TEST_CASE(open_makesTheEditorWindowInsideTheHostsWindow_andCloseRemovesIt)
{
    AggFactory factory;
    Vst2Rig rig;
    QZ_Platform::HeadlessWindow host{nullptr, 900, 600, "HostFrame"};
    BOOST_TEST(rig.dispatch(Vst2::effEditOpen, 0, 0, reinterpret_cast<void*>(host.handle())) == 1);
    BOOST_TEST(rig.editor().isOpen());
    BOOST_TEST_REQUIRE(host.children().size() == 1u);
    QZ_Platform::Window* window = host.children()[0];
    BOOST_TEST(window->className() == "com.zavo.Zelquorin.vst.window");
    BOOST_TEST(rig.editor().getWindowHandle() == reinterpret_cast<void*>(window->handle()));
    // The rectangle holds edges, not a size, so width and height are differences of two edges.
    const ERect& rect = rig.editor().getEditorRect();
    BOOST_TEST(window->width() == rect.right - rect.left);
    BOOST_TEST(window->height() == rect.bottom - rect.top);
    // The window class is registered while an editor window exists. After the close the count must
    // be back at 0 and the class name unknown again, or a registration has leaked.
    BOOST_TEST(QZ_WindowsWindow::getRegistrationCount() == 1);
    rig.dispatch(Vst2::effEditClose);
    BOOST_TEST(host.children().empty());
    BOOST_TEST(QZ_WindowsWindow::getRegistrationCount() == 0);
    BOOST_TEST(!QZ_Platform::isWindowClassRegistered("com.zavo.Zelquorin.vst.window"));
}

BOOST_AUTO_TEST_CASE(open_withoutParentWindow_isRefusedWithoutThrowingIntoTheHost)
{
    AggFactory factory;
    Vst2Rig rig;
    TraceCapture trace;
    // A null parent must come back as the answer 0. The reason for the failure is found only in
    // the trace, which is why the capture starts before this call.
    BOOST_TEST(rig.dispatch(Vst2::effEditOpen, 0, 0, nullptr) == 0);
    BOOST_TEST(!rig.editor().isOpen());
    BOOST_TEST(!rig.editor().getViewMan());
    BOOST_TEST(trace.contains("QZ_VST_Editor::open failed"));
    BOOST_TEST(trace.contains("\"ptr != NULL\""));
    BOOST_TEST(QZ_WindowsWindow::getRegistrationCount() == 0);
}

BOOST_AUTO_TEST_CASE(theEditorsTimerTick_reachesTheViewManager)
{
    AggFactory factory;
    Vst2Rig rig;
    QZ_Platform::HeadlessWindow host{nullptr, 900, 600, "HostFrame"};
    BOOST_TEST_REQUIRE(rig.dispatch(Vst2::effEditOpen, 0, 0, reinterpret_cast<void*>(host.handle())) == 1);
    auto* viewMan = dynamic_cast<QZ_VST_AGG_ViewMan*>(rig.editor().getViewMan());
    BOOST_TEST_REQUIRE(viewMan);
    auto* view = dynamic_cast<BothViewInterface*>(rig.editor().getViewInterface());
    BOOST_TEST_REQUIRE(view);
    // Opening may already have pumped, so the check below counts from here instead of from zero.
    const int pumps = view->interComPumps;
    // One timer tick takes 25 of these units, as the next test shows, so advancing by 50 gives two
    // ticks with one pump each.
    static_cast<QZ_Platform::HeadlessWindow*>(host.children()[0])->advance(50);
    BOOST_TEST(view->interComPumps == pumps + 2);
}

// Host automation from its own thread reaches the open view at the window timer's next tick.
BOOST_AUTO_TEST_CASE(theWindowTimer_bringsHostAutomationToTheView)
{
    AggFactory factory;
    Vst2Rig rig;
    QZ_Platform::HeadlessWindow host{nullptr, 900, 600, "HostFrame"};
    BOOST_TEST_REQUIRE(rig.dispatch(Vst2::effEditOpen, 0, 0, reinterpret_cast<void*>(host.handle())) == 1);
    auto* view = dynamic_cast<BothViewInterface*>(rig.editor().getViewInterface());
    BOOST_TEST_REQUIRE(view);
    const QZ_ParameterInfo* info = nullptr;
    // The search ends at the first float parameter with a real range. The index counts published
    // parameters only, because of the true argument.
    for (int i = 0; i < rig.man().getNumParameters(true) && !info; ++i)
        if (const QZ_ParameterInfo* p = rig.man().getParameterInfo(i, true);
            p->baseType() == k_float && p->maxValue > p->minValue)
            info = p;
    BOOST_TEST_REQUIRE(info);
    view->externCalls.clear();
    // Joining before the check means the change has fully arrived in the plugin. An empty call
    // list then proves that delivery waits for the timer, not that the thread was slow.
    std::thread automation([&] { rig.effect->setParameter(rig.effect, info->publishedIndex, 1.0f); });
    automation.join();
    BOOST_TEST(view->externCalls.empty());
    const int ticks = rig.editor().getIdleTicks();
    static_cast<QZ_Platform::HeadlessWindow*>(host.children()[0])->advance(25);
    BOOST_TEST(rig.editor().getIdleTicks() == ticks + 1);
    // The host addressed the parameter by publishedIndex, but the view is told its ParamID.
    BOOST_TEST(std::count(view->externCalls.begin(), view->externCalls.end(), info->ParamID) == 1);
}

BOOST_AUTO_TEST_SUITE_END()
