// The VST 2 editor in a Linux host: inside the host's X window on a private Xvfb, run by
// nothing but the host's effEditIdle calls from its UI thread, it ticks, takes a knob drag a
// user makes through XTest, and redraws a value the host automated from another thread.
// Skipped when Xvfb cannot be started.
#include "PrivateBundle.h"
#include "PrivateXServer.h"
#include "QZ_AGG_ViewMan.h"
#include "QZ_PlatformFiles.h"
#include "QZ_VST_AGG_Gui.h"
#include "QZ_ViewControl.h"
#include "ScopedEnv.h"
#include "Vst2Rig.h"
#include "X11HostFrame.h"
#include "X11TestInput.h"

#include <boost/test/unit_test.hpp>

#include <X11/Xlib.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

using TestX::HostFrame;
using TestX::PrivateXServer;
using TestX::xvfbAvailable;

namespace
{
// The plug-in code linked into this test finds the product's data folder beside a copy of the
// bundle's library, as the bundle itself does.
struct ProductDataFolder
{
    std::u16string library;
    ProductDataFolder()
    {
        for (char c : privateBundleWithData(ZQ_VST3_BUNDLE, ZQ_DATA_FOLDER) + "/Contents/x86_64-linux/Zelquorin.so")
            library.push_back(char16_t(static_cast<unsigned char>(c)));
        QZ_Platform::setModuleFilePathOverride(library.c_str());
    }
    ~ProductDataFolder() { QZ_Platform::setModuleFilePathOverride(nullptr); }
};

// The product's GUI stack for the editor, as the library's VST 2 entry installs it.
struct ProductGui
{
    QZ_VST_AGG_GuiFactory factory;
    ProductGui() { QZ_VST_Editor::setGuiFactory(&factory); }
    ~ProductGui() { QZ_VST_Editor::setGuiFactory(nullptr); }
};

// The host's UI thread between two of its idle calls.
void hostIdle(AEffect* effect)
{
    QZ_Vst2HostStub::editIdle(effect);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}
} // namespace

BOOST_AUTO_TEST_SUITE(vst2_editor_x11, *boost::unit_test::precondition(&xvfbAvailable))

BOOST_AUTO_TEST_CASE(theEditor_runByTheHostsIdleCallsAlone_takesAKnobDrag_andRedrawsAnAutomatedValue)
{
    ScopedEnv display("DISPLAY", PrivateXServer::instance().displayName().c_str());
    ProductDataFolder data;
    ProductGui gui;
    HostFrame host;
    Vst2Rig rig;
    BOOST_TEST_REQUIRE(rig.dispatch(Vst2::effEditOpen, 0, 0, reinterpret_cast<void*>(host.frame)) == 1);
    const ::Window editor = host.editorWindow();
    BOOST_TEST_REQUIRE(editor != 0u);
    auto* seam = dynamic_cast<QZ_VST_AGG_ViewMan*>(rig.editor().getViewMan());
    BOOST_TEST_REQUIRE(seam);
    QZ_AGG_ViewMan& viewMan = *seam->getViewMan();
    auto idle = [&] { hostIdle(rig.effect); };

    // The window's 25 ms timer runs from the idle calls: the editor ticks.
    const int ticks = rig.editor().getIdleTicks();
    BOOST_TEST(TestX::waitUntil([&] { return rig.editor().getIdleTicks() >= ticks + 12; }, idle));

    auto* knob = dynamic_cast<QZ_ViewControl*>(viewMan.getRootControl()->findObject("CSO1Damp"));
    BOOST_TEST_REQUIRE((knob && knob->isVisible() && knob->getNumPorts() > 0));
    const QZ_ParameterInfo* info = knob->getParamInfo(0);
    BOOST_TEST_REQUIRE((info && info->hasFlag(kPF_automatable) && info->maxValue > info->minValue));
    const QZ_Rect bounds = knob->getBounds();
    const float scale = viewMan.getScale();
    const int x = int(std::lround(bounds.x * scale));
    const int y = int(std::lround(bounds.y * scale));
    const int w = int(std::lround(bounds.w * scale));
    const int h = int(std::lround(bounds.h * scale));
    const int cx = x + w / 2;
    const int cy = y + h / 2;

    // A user drags the knob upwards; the events wait on the editor's connection until an idle
    // call takes them.
    const float before = rig.man().getParameterValue(info->ParamID, false);
    rig.host.clearCalls();
    TestX::Input user(host.display);
    user.moveTo(editor, cx, cy);
    user.press(Button1);
    for (int i = 1; i <= 8; ++i)
    {
        idle();
        user.moveTo(editor, cx, cy - 5 * i);
    }
    user.release(Button1);
    BOOST_TEST(TestX::waitUntil([&] { return rig.host.count(Vst2::audioMasterEndEdit) > 0; }, idle));
    const float turned = rig.man().getParameterValue(info->ParamID, false);
    BOOST_TEST(turned != before);
    BOOST_TEST(rig.host.count(Vst2::audioMasterBeginEdit) > 0);
    BOOST_TEST(rig.host.count(Vst2::audioMasterAutomate) > 0);

    // The host automates the knob to the far end from its own thread; the editor shows it
    // once an idle call drained the change and its tick drew it.
    for (int i = 0; i < 8; ++i)
        idle();
    const QZ_Platform::PixelMap shown = host.capture(editor, x, y, w, h);
    BOOST_TEST_REQUIRE(!shown.empty());
    const float far = (turned - info->minValue) / (info->maxValue - info->minValue) > 0.5f ? 0.0f : 1.0f;
    std::thread automation([&] { rig.effect->setParameter(rig.effect, info->publishedIndex, far); });
    automation.join();
    const float target = info->minValue + far * (info->maxValue - info->minValue);
    BOOST_TEST(TestX::waitUntil([&] { return knob->getValue(0) == target; }, idle));
    BOOST_TEST(TestX::waitUntil([&] { return TestX::differingPixels(host.capture(editor, x, y, w, h), shown) > 0; }, idle));

    rig.dispatch(Vst2::effEditClose);
    XSync(host.display, False);
    BOOST_TEST(host.editorWindow() == 0u);
}

BOOST_AUTO_TEST_SUITE_END()
