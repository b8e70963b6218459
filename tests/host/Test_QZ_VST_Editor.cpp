// The VST 2 editor over a recording GUI stack: opening and closing, keys, wheel, resizing,
// the values the editor reports to the host, and changes of other threads reaching the view
// only at the host's idle call (the window timer's tick is tested on the real window).
#include "Vst2Rig.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <string>
#include <thread>
#include <vector>

namespace bdata = boost::unit_test::data;

namespace
{
// Only the address is used, as a parent pointer that is not null. The recording GUI makes no real
// window in it.
int parentWindow = 0;

bool openEditor(Vst2Rig& rig)
{
    return rig.dispatch(Vst2::effEditOpen, 0, 0, &parentWindow) == 1;
}

// Position of an event in the log, -1 when absent.
int at(const GuiLog& log, const std::string& event)
{
    // The whole text must match, and the first match wins. Events that end in a varying part, such
    // as a path, are looked up with count and a partial text instead.
    for (std::size_t i = 0; i < log.events.size(); ++i)
        if (log.events[i] == event)
            return static_cast<int>(i);
    // An absent event sorts before every logged one, so a check that a comes before b proves only
    // that b was logged. Test a against 0 as well where its presence matters.
    return -1;
}

// The range must not be empty because callers work with values normalised over it. The result is
// null when no parameter fits, so callers require it before use.
const QZ_ParameterInfo* publishedFloat(QZ_AudioMan& man)
{
    for (int i = 0; i < man.getNumParameters(true); ++i)
    {
        const QZ_ParameterInfo* info = man.getParameterInfo(i, true);
        if (info->baseType() == k_float && info->maxValue > info->minValue && info->hasFlag(kPF_automatable))
            return info;
    }
    return nullptr;
}
} // namespace

BOOST_AUTO_TEST_SUITE(vst2_editor)

BOOST_AUTO_TEST_CASE(open_withoutGuiGivesNoEditor)
{
    // No FakeGuiFactory is made here, so the editor has nothing to build its view from. The host
    // still gets an answer to its rectangle request, with the default size of 712 by 350.
    Vst2Rig rig;
    BOOST_TEST(!openEditor(rig));
    BOOST_TEST(!rig.editor().isOpen());
    ERect* rect = nullptr;
    BOOST_TEST(rig.dispatch(Vst2::effEditGetRect, 0, 0, &rect) == 1);
    BOOST_REQUIRE(rect);
    BOOST_TEST(rect->right == 712);
    BOOST_TEST(rect->bottom == 350);
    VstKeyCode key;
    key.virt = Vst2::VKEY_F3;
    BOOST_TEST(!rig.editor().onKeyDown(key));
}

BOOST_AUTO_TEST_CASE(open_buildsViewInterfaceViewManagerAndWindow)
{
    FakeGuiFactory gui;
    // The skin size differs from the default on purpose. The view manager is initialised with
    // 812x450, which is 100 more each way than the default rectangle, but the window and the
    // reported rectangle must take 640x300 from the skin.
    gui.skinWidth = 640.0f;
    gui.skinHeight = 300.0f;
    Vst2Rig rig;
    BOOST_TEST(openEditor(rig));
    BOOST_TEST(rig.editor().isOpen());
    const GuiLog& log = gui.log;
    BOOST_TEST(at(log, "new view interface") == 0);
    BOOST_TEST(at(log, "new view manager") == 1);
    // The space after the number closes it, so that 3 could not also match 30. The path that
    // follows is left unchecked.
    BOOST_TEST(log.count("setPath 3 ") == 1);
    BOOST_TEST(log.count("setPath 4 ") == 1);
    BOOST_TEST(log.count("setPath 5 ") == 1);
    // The order matters twice: the process description has to be set before initialize, and the
    // window is made only after initialize.
    BOOST_TEST(at(log, "initialize 812x450") > at(log, "setProcessDescription"));
    BOOST_TEST(at(log, "new window 640x300") > at(log, "initialize 812x450"));
    // The stored name is "initialize".
    BOOST_TEST(log.has("externSetPresetName initialize"));
    BOOST_TEST(!log.has("presentPresetChanged"));
    ERect* rect = nullptr;
    rig.dispatch(Vst2::effEditGetRect, 0, 0, &rect);
    BOOST_REQUIRE(rect);
    BOOST_TEST(rect->right == 640);
    BOOST_TEST(rect->bottom == 300);
    BOOST_TEST(rig.editor().getWindowHandle() != nullptr);
}

BOOST_AUTO_TEST_CASE(open_storedNameDotsCountsAsInitialize)
{
    FakeGuiFactory gui;
    Vst2Rig rig;
    // The name is stored before the editor opens, because opening is what decides between showing
    // initialize and presenting the stored preset.
    rig.dispatch(Vst2::effSetProgramName, 0, 0, const_cast<char*>("..."));
    openEditor(rig);
    BOOST_TEST(gui.log.has("externSetPresetName initialize"));
    BOOST_TEST(!gui.log.has("presentPresetChanged"));
}

BOOST_AUTO_TEST_CASE(open_storedNameIsPresented)
{
    FakeGuiFactory gui;
    Vst2Rig rig;
    rig.dispatch(Vst2::effSetProgramName, 0, 0, const_cast<char*>("Glass Harp"));
    openEditor(rig);
    BOOST_TEST(gui.log.has("presentPresetChanged"));
    BOOST_TEST(gui.log.has("presetNameChanged"));
    BOOST_TEST(!gui.log.has("externSetPresetName initialize"));
}

// The window goes first: its timer and drop target still point at the view manager.
BOOST_AUTO_TEST_CASE(close_deletesTheWindowFirst)
{
    FakeGuiFactory gui;
    Vst2Rig rig;
    openEditor(rig);
    rig.dispatch(Vst2::effEditClose);
    BOOST_TEST(!rig.editor().isOpen());
    const int window = at(gui.log, "delete window");
    const int viewMan = at(gui.log, "delete view manager");
    const int viewInterface = at(gui.log, "delete view interface");
    BOOST_TEST(window >= 0);
    BOOST_TEST(window < viewMan);
    BOOST_TEST(viewMan < viewInterface);
    // The editor must drop its pointers too, since both objects have been deleted by now.
    BOOST_TEST(rig.editor().getViewInterface() == nullptr);
    BOOST_TEST(rig.editor().getViewMan() == nullptr);
}

BOOST_AUTO_TEST_CASE(close_byDestroyingThePlugin)
{
    FakeGuiFactory gui;
    {
        // The rig ends with the inner block and no effEditClose is sent, so destroying the plugin
        // has to close the editor. The factory sits outside the block so that its log can still be
        // read afterwards.
        Vst2Rig rig;
        openEditor(rig);
    }
    BOOST_TEST(at(gui.log, "delete window") < at(gui.log, "delete view manager"));
    BOOST_TEST(gui.log.has("delete view interface"));
}

BOOST_AUTO_TEST_CASE(open_failedWindowLeavesNothingBehind)
{
    FakeGuiFactory gui;
    // The window is made last, so when it fails the view manager and the view interface already
    // exist and have to be deleted again.
    gui.failWindow = true;
    Vst2Rig rig;
    BOOST_TEST(!openEditor(rig));
    BOOST_TEST(!rig.editor().isOpen());
    BOOST_TEST(gui.log.has("delete view manager"));
    BOOST_TEST(gui.log.has("delete view interface"));
}

struct KeyCase
{
    std::uint8_t virt;
    std::int32_t character;
    int key; // 0: not passed on
};
std::ostream& operator<<(std::ostream& s, const KeyCase& c)
{
    // The cast makes the key code print as a number; a std::uint8_t would be printed as a
    // character. Boost needs this operator to name the failing sample.
    return s << int(c.virt) << "/" << c.character;
}
// Named keys map to fixed codes. From virtual code 58 upwards the character itself is passed on,
// as 58 with q and 200 with Z show. Codes 0, 1 and 57 give nothing even where a character comes
// with them, so 57 and 58 test both sides of the limit.
const KeyCase kKeys[] = {
    {Vst2::VKEY_ESCAPE, 0, 27}, {Vst2::VKEY_LEFT, 0, 28}, {Vst2::VKEY_UP, 0, 30},  {Vst2::VKEY_RIGHT, 0, 29},
    {Vst2::VKEY_DOWN, 0, 31},   {Vst2::VKEY_DELETE, 0, 8}, {Vst2::VKEY_F1, 0, 103}, {Vst2::VKEY_F2, 0, 99},
    {Vst2::VKEY_F3, 0, 115},    {Vst2::VKEY_F4, 0, 105},  {Vst2::VKEY_F5, 0, 104},  {58, 'q', 'q'},
    {200, 'Z', 'Z'},            {0, 'a', 0},              {1, 0, 0},                {57, 'x', 0},
};

BOOST_DATA_TEST_CASE(keys_mappedToFrameworkKeys, bdata::make(kKeys), c)
{
    FakeGuiFactory gui;
    Vst2Rig rig;
    openEditor(rig);
    // The character travels in the index argument and the virtual key in the value argument.
    const std::intptr_t handled = rig.dispatch(Vst2::effEditKeyDown, c.character, c.virt);
    if (c.key == 0)
    {
        BOOST_TEST(handled == 0);
        BOOST_TEST(gui.log.count("key ") == 0);
    }
    else
    {
        BOOST_TEST(handled == 1);
        BOOST_TEST(gui.log.has("key " + std::to_string(c.key)));
    }
}

BOOST_AUTO_TEST_CASE(keys_unhandledKeyGoesBackToTheHost)
{
    FakeGuiFactory gui;
    Vst2Rig rig;
    openEditor(rig);
    // This can be set only after opening, since opening creates the view manager. The key still
    // reaches it as 115, but its refusal must become the answer 0 so that the host can use the key
    // itself.
    gui.lastViewMan->handlesKeys = false;
    BOOST_TEST(rig.dispatch(Vst2::effEditKeyDown, 0, Vst2::VKEY_F3) == 0);
    BOOST_TEST(gui.log.has("key 115"));
}

BOOST_AUTO_TEST_CASE(wheel_atTheMouseInWindowCoordinates)
{
    FakeGuiFactory gui;
    Vst2Rig rig;
    openEditor(rig);
    // The host sends only the distance, 3, which ends up as the last number of the event. The
    // position 30,50 is not part of the call; the editor has to get it from the window.
    BOOST_TEST(rig.dispatch(Vst2::effVendorSpecific, Vst2::kWheelIndex, Vst2::kWheelValue, nullptr, 3.0f) == 1);
    BOOST_TEST(gui.log.has("wheel 30,50 4 3"));
    BOOST_TEST(rig.editor().mouseDown(5, 6));
    BOOST_TEST(gui.log.has("mouseDown 5,6 1"));
}

struct ResizeCase
{
    const char* host;
    bool sizeWindow;
    bool setSize;
    bool frames;
};
std::ostream& operator<<(std::ostream& s, const ResizeCase& c)
{
    return s << c.host << (c.sizeWindow ? " sizeWindow" : "");
}
// The window gets setSize only when the host offers sizeWindow. The host frames are resized when
// it does not, and for Orion in both cases.
const ResizeCase kResizes[] = {
    {"Stub Host", true, true, false},
    {"Stub Host", false, false, true},
    {"Orion", true, true, true},
    {"Orion", false, false, true},
};

BOOST_DATA_TEST_CASE(resize_sizeWindowOrHostFrames, bdata::make(kResizes), c)
{
    FakeGuiFactory gui;
    // The rig is built without starting the plugin, so that the product name and capabilities are
    // in place before start lets the plugin see the host.
    Vst2Rig rig(false);
    rig.host.productString = c.host;
    if (c.sizeWindow)
        rig.host.capabilities = {"sizeWindow"};
    rig.start();
    openEditor(rig);
    // Opening logs events of its own, so the log is emptied to leave only what resize causes.
    gui.log.events.clear();
    rig.host.clearCalls();
    rig.editor().resize(800.0f, 400.0f);
    BOOST_TEST(gui.log.has("invalidate all"));
    BOOST_TEST(gui.log.has("setSize 800x400") == c.setSize);
    BOOST_TEST(gui.log.has("resizeHostFrames 800x400") == c.frames);
    BOOST_TEST(rig.host.count(Vst2::audioMasterSizeWindow) == (c.sizeWindow ? 1 : 0));
    // The rectangle follows the new size in all four cases, whichever way the window itself was
    // resized.
    BOOST_TEST(rig.editor().getEditorRect().right == 800);
    BOOST_TEST(rig.editor().getEditorRect().bottom == 400);
}

BOOST_AUTO_TEST_CASE(resize_hostRefusingSizeWindowKeepsTheWindow)
{
    FakeGuiFactory gui;
    Vst2Rig rig(false);
    rig.host.capabilities = {"sizeWindow"};
    // The host claims sizeWindow but then answers no. The refusal is final: the editor must not
    // fall back to resizing the host frames.
    rig.host.sizeWindowAnswer = false;
    rig.start();
    openEditor(rig);
    gui.log.events.clear();
    rig.editor().resize(800.0f, 400.0f);
    BOOST_TEST(gui.log.count("setSize") == 0);
    BOOST_TEST(gui.log.count("resizeHostFrames") == 0);
}

// The host learns an edited value normalised; a parameter whose bounds are equal reports 0.
BOOST_AUTO_TEST_CASE(editorSetParameter_reportsNormalisedValues)
{
    Vst2Rig rig;
    QZ_ParameterInfo* info = const_cast<QZ_ParameterInfo*>(publishedFloat(rig.man()));
    BOOST_REQUIRE(info);
    // A quarter of the way through the range must be reported as 0.25. With bounds of 2 and 10,
    // for example, the plain value is 4 and (4 - 2) / (10 - 2) gives 0.25.
    const float middle = info->minValue + 0.25f * (info->maxValue - info->minValue);
    rig.host.clearCalls();
    rig.plugin->editorSetParameter(info->ParamID, &middle);
    auto calls = rig.host.callsOf(Vst2::audioMasterAutomate);
    BOOST_REQUIRE(calls.size() == 1u);
    BOOST_TEST(calls[0].index == info->publishedIndex);
    BOOST_TEST(calls[0].opt == 0.25f, boost::test_tools::tolerance(1e-5f));
    BOOST_TEST(rig.man().getParameterValue(info->ParamID, false) == middle);

    // With both bounds at 5 the usual formula would divide 0 by 0, so this case needs its own
    // answer, 0.
    info->minValue = 5.0f;
    info->maxValue = 5.0f;
    const float five = 5.0f;
    rig.host.clearCalls();
    rig.plugin->editorSetParameter(info->ParamID, &five);
    calls = rig.host.callsOf(Vst2::audioMasterAutomate);
    BOOST_REQUIRE(calls.size() == 1u);
    BOOST_TEST(calls[0].opt == 0.0f);
}

BOOST_AUTO_TEST_CASE(editorTouchParameter_gesturesOfAutomatableParameters)
{
    Vst2Rig rig;
    const QZ_ParameterInfo* info = publishedFloat(rig.man());
    BOOST_REQUIRE(info);
    rig.host.clearCalls();
    rig.plugin->editorTouchParameter(info->ParamID, true);
    rig.plugin->editorTouchParameter(info->ParamID, false);
    BOOST_REQUIRE(rig.host.count(Vst2::audioMasterBeginEdit) == 1);
    BOOST_TEST(rig.host.callsOf(Vst2::audioMasterBeginEdit)[0].index == info->publishedIndex);
    BOOST_TEST(rig.host.count(Vst2::audioMasterEndEdit) == 1);
}

// Host automation arrives on its own thread: the view hears of it only at the host's idle call,
// on the GUI thread, with the current value.
BOOST_AUTO_TEST_CASE(automation_reachesTheViewAtTheHostsIdle)
{
    FakeGuiFactory gui;
    Vst2Rig rig;
    openEditor(rig);
    const QZ_ParameterInfo* info = publishedFloat(rig.man());
    BOOST_REQUIRE(info);
    gui.log.events.clear();
    // The thread sends 101 values from 0 to 1. The last one is exactly 1, which is why the view
    // must end up with maxValue.
    std::thread automation([&] {
        for (int i = 0; i <= 100; ++i)
            rig.effect->setParameter(rig.effect, info->publishedIndex, i / 100.0f);
    });
    automation.join();
    BOOST_TEST(gui.log.count("extern_setParameter") == 0);
    QZ_Vst2HostStub::editIdle(rig.effect);
    // All 101 changes collapse into one call. The space after the id keeps it from matching a
    // longer id that begins with the same digits.
    BOOST_TEST(gui.log.count("extern_setParameter " + std::to_string(info->ParamID) + " ") == 1);
    BOOST_TEST(gui.log.has("extern_setParameter " + std::to_string(info->ParamID) + " " +
                           std::to_string(info->maxValue)));
    // The second idle call must find nothing left to deliver, which shows that the first one
    // cleared the pending change.
    gui.log.events.clear();
    QZ_Vst2HostStub::editIdle(rig.effect);
    BOOST_TEST(gui.log.count("extern_setParameter") == 0);
}

BOOST_AUTO_TEST_CASE(chunk_refreshesTheViewAtTheHostsIdle)
{
    FakeGuiFactory gui;
    Vst2Rig rig;
    openEditor(rig);
    void* data = nullptr;
    rig.dispatch(Vst2::effSetProgramName, 0, 0, const_cast<char*>("Reed"));
    const std::intptr_t size = rig.dispatch(Vst2::effGetChunk, 0, 0, &data);
    // The bytes are copied because the chunk's memory belongs to the plugin, and the same plugin
    // is about to load them back.
    const std::string bank(static_cast<const char*>(data), static_cast<std::size_t>(size));
    // This idle call delivers the name change made above, so that it cannot be mistaken for the
    // effect of loading the chunk.
    QZ_Vst2HostStub::editIdle(rig.effect);
    gui.log.events.clear();
    std::thread host([&] {
        rig.dispatch(Vst2::effSetChunk, 0, static_cast<std::intptr_t>(bank.size()), const_cast<char*>(bank.data()));
    });
    host.join();
    BOOST_TEST(!gui.log.has("presentPresetChanged"));
    QZ_Vst2HostStub::editIdle(rig.effect);
    BOOST_TEST(gui.log.count("presentPresetChanged") == 1);
    gui.log.events.clear();
    QZ_Vst2HostStub::editIdle(rig.effect);
    BOOST_TEST(!gui.log.has("presentPresetChanged"));
}

BOOST_AUTO_TEST_CASE(programName_fromTheHostReachesTheViewAtTheHostsIdle)
{
    FakeGuiFactory gui;
    Vst2Rig rig;
    openEditor(rig);
    gui.log.events.clear();
    // The call comes from the test's own thread this time, and the view still has to wait for the
    // idle call.
    rig.dispatch(Vst2::effSetProgramName, 0, 0, const_cast<char*>("Bell"));
    BOOST_TEST(!gui.log.has("externSetPresetName Bell"));
    QZ_Vst2HostStub::editIdle(rig.effect);
    BOOST_TEST(gui.log.has("externSetPresetName Bell"));
}

BOOST_AUTO_TEST_CASE(nks_controllerAssignmentsSentFromTheView)
{
    FakeGuiFactory gui;
    Vst2Rig rig;
    rig.host.capabilities = {"NIMKPIVendorSpecificCallbacks"};
    // Without an open editor there is no view to fill the assignments, so the host must be sent
    // nothing.
    rig.plugin->onAudioManNotification(5, 0);
    BOOST_TEST(rig.host.count(Vst2::audioMasterVendorSpecific) == 0);
    openEditor(rig);
    rig.host.clearCalls();
    rig.plugin->onAudioManNotification(5, 0);
    BOOST_TEST(gui.log.has("fillControllerAssignments"));
    const auto calls = rig.host.callsOf(Vst2::audioMasterVendorSpecific);
    BOOST_REQUIRE(calls.size() == 1u);
    BOOST_TEST(calls[0].index == (0x4B490000 | 34));
    BOOST_TEST(calls[0].value > 0);
    // The value argument carries the payload's length in bytes, so it has to match what was really
    // sent.
    BOOST_TEST(calls[0].bytes.size() == static_cast<std::size_t>(calls[0].value));
}

BOOST_AUTO_TEST_CASE(fillControllerAssignments_productOffersNoPages)
{
    Vst2Rig rig;
    ControllerAssignmetChunk chunk;
    QZ_VST_base::fillControllerAssignments(rig.man(), chunk);
    BOOST_TEST(chunk.getPageCount() == 0u);
}

BOOST_AUTO_TEST_SUITE_END()
