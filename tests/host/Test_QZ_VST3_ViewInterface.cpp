// The VST 3 plug view without a display: created by the controller, attached to a headless
// host window, resized, driven by keys and edits, and outliving or dying before its processor.
#include "ModulePresetList.h"
#include "QZ_AGG_ViewMan.h"
#include "QZ_ModuleRecord.h"
#include "QZ_PlatformHeadlessWindow.h"
#include "QZ_STD.h"
#include "QZ_VST3_ViewInterface.h"
#include "QZ_VST3_utils.h"
#include "QZ_WindowsWindow.h"
#include "TraceCapture.h"
#include "Vst3TestProcessor.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
// Holds the one reference that createView hands out. The destructor's body runs before the members
// and the base are destroyed, so the view closes while its host window, its frame and the
// processor still exist.
struct ViewFixture : Vst3Fixture
{
    QZ_Platform::HeadlessWindow host{nullptr, 900, 600, "HostFrame"};
    vst3host::PlugFrame frame;
    QZ_VST3_ViewInterface* view = nullptr;

    ViewFixture() { view = static_cast<QZ_VST3_ViewInterface*>(processor->createView("editor")); }
    ~ViewFixture()
    {
        // A test that releases the view itself sets this pointer to null first, so that the view
        // is not released twice.
        if (view)
        {
            // A test may have called removed() already; the view answers a repeated call with
            // kResultOk, so calling it here again does no harm.
            view->removed();
            view->release();
        }
    }
    // The frame is set before the view is attached, because attaching asks the host for the
    // editor's size through that frame. A test that wants a view without a frame calls attached()
    // itself.
    tresult attach()
    {
        view->setFrame(&frame);
        return view->attached(reinterpret_cast<void*>(host.handle()), kPlatformTypeHWND);
    }
    // Null before the view is attached and after removed(), when the view has no window.
    QZ_Platform::Window* child() { return view->getWindow() ? view->getWindow()->getWindow() : nullptr; }
    // Dereferences child() without a check, so it needs an attached view.
    QZ_Platform::HeadlessWindow& headless() { return static_cast<QZ_Platform::HeadlessWindow&>(*child()); }
    // The first automatable float parameter of the view's table.
    const QZ_ParameterInfo* automatableFloat()
    {
        // The published index is the id under which the host knows the parameter, so it has to
        // exist. The range must not be empty, or the tests could not choose a value that differs
        // from the current one.
        for (int i = 0; i < view->getNumParameters(); ++i)
            if (const QZ_ParameterInfo* info = view->getParameterInfo(i, false);
                info && info->baseType() == k_float && info->hasFlag(kPF_automatable) && info->publishedIndex >= 0 &&
                info->maxValue > info->minValue)
                return info;
        // Callers require a result before they use it, so a table without such a parameter fails
        // the test instead of crashing it.
        return nullptr;
    }
    // Asks for neither a published index nor a range: its tests expect the host to hear nothing of
    // this parameter.
    const QZ_ParameterInfo* notAutomatableFloat()
    {
        for (int i = 0; i < view->getNumParameters(); ++i)
            if (const QZ_ParameterInfo* info = view->getParameterInfo(i, false);
                info && info->baseType() == k_float && !info->hasFlag(kPF_automatable))
                return info;
        return nullptr;
    }
};

bool sameRect(const ViewRect& r, int left, int top, int right, int bottom)
{
    return r.left == left && r.top == top && r.right == right && r.bottom == bottom;
}
} // namespace

BOOST_AUTO_TEST_SUITE(vst3_plug_view)

struct NameCase
{
    const char* name;
    bool view;
};
// Two spellings are accepted, "editor" and "Editor". Other capitals, a trailing space and an empty
// name give no view, so the comparison is neither case-blind nor by prefix.
const NameCase kViewNames[] = {
    {"editor", true}, {"Editor", true}, {"EDITOR", false}, {"view", false}, {"", false}, {"editor ", false},
};
std::ostream& operator<<(std::ostream& out, const NameCase& c)
{
    return out << '"' << c.name << '"';
}

BOOST_DATA_TEST_CASE(createView_answersOnlyTheEditorNames, boost::unit_test::data::make(kViewNames), c)
{
    Vst3Fixture f;
    IPlugView* view = f.processor->createView(c.name);
    BOOST_TEST((view != nullptr) == c.view);
    // The caller owns the reference it was given, so a view that was created has to be released
    // before the fixture goes.
    if (view)
        view->release();
    BOOST_TEST(f.processor->createView(nullptr) == nullptr);
}

// A host that asks for a second view while it holds the first (the SDK's EditorHost with a
// second window) gets none: the same view attached twice took the first window's editor away.
BOOST_AUTO_TEST_CASE(createView_whileAViewExists_givesNone_andANewOneOnceItIsReleased)
{
    Vst3Fixture f;
    IPlugView* first = f.processor->createView("editor");
    BOOST_TEST_REQUIRE(first);
    BOOST_TEST(f.processor->createView("Editor") == nullptr);
    BOOST_TEST(f.processor->createView("editor") == nullptr);
    auto* view = static_cast<QZ_VST3_ViewInterface*>(first);
    // The two refused requests took no reference: the count is still the one the first request
    // handed out.
    BOOST_TEST(view->getReferenceCount() == 1);
    BOOST_TEST(f.processor->getView() == view);
    // release() answers the count that is left. At 0 the view is gone and has cleared the
    // processor's pointer to it, which is what lets the next createView succeed.
    BOOST_TEST(first->release() == 0u);
    BOOST_TEST(f.processor->getView() == nullptr);
    IPlugView* next = f.processor->createView("editor");
    BOOST_TEST_REQUIRE(next);
    BOOST_TEST(static_cast<QZ_VST3_ViewInterface*>(next)->getReferenceCount() == 1);
    next->release();
}

BOOST_AUTO_TEST_CASE(queryInterface_answersThePlugViewAndFUnknown_only)
{
    ViewFixture f;
    void* found = nullptr;
    // A successful query adds a reference, so the count goes from 1 to 2 and each successful query
    // in this test is paired with a release.
    BOOST_TEST(f.view->queryInterface(IPlugView::iid.data, &found) == kResultOk);
    // Compared as an IPlugView pointer, because a caller casts the void pointer straight back to
    // the interface it asked for.
    BOOST_TEST(found == static_cast<IPlugView*>(f.view));
    BOOST_TEST(f.view->getReferenceCount() == 2);
    static_cast<IPlugView*>(found)->release();
    BOOST_TEST(f.view->queryInterface(FUnknown::iid.data, &found) == kResultOk);
    static_cast<IPlugView*>(found)->release();
    // The variable still holds the pointer from the query before, so the null check after this
    // call shows that a refused query resets it.
    BOOST_TEST(f.view->queryInterface(IPlugFrame::iid.data, &found) == kNoInterface);
    BOOST_TEST(found == nullptr);
    // Back to the fixture's own reference: the refused query added none.
    BOOST_TEST(f.view->getReferenceCount() == 1);
}

struct PlatformCase
{
    const char* type;
    tresult result;
};
// The type is matched as a whole and by case: "hwnd" and "HWND " with a trailing space are refused
// although "HWND" is supported.
const PlatformCase kPlatforms[] = {
    {"X11EmbedWindowID", kResultTrue}, {"HWND", kResultTrue},  {"NSView", kResultFalse},
    {"hwnd", kResultFalse},            {"HWND ", kResultFalse}, {"", kResultFalse},
};
std::ostream& operator<<(std::ostream& out, const PlatformCase& c)
{
    return out << c.type;
}

BOOST_DATA_TEST_CASE(isPlatformTypeSupported_answersX11AndOurOwnWindows, boost::unit_test::data::make(kPlatforms), c)
{
    ViewFixture f;
    BOOST_TEST(f.view->isPlatformTypeSupported(c.type) == c.result);
}

BOOST_AUTO_TEST_CASE(getSize_beforeAttach_reportsTheDefaultEditorSize)
{
    ViewFixture f;
    // Starts with four values that are all wrong, so the check fails if getSize leaves any edge
    // unwritten.
    ViewRect rect{1, 2, 3, 4};
    BOOST_TEST(f.view->getSize(&rect) == kResultOk);
    BOOST_TEST(sameRect(rect, 0, 0, 712, 350));
    BOOST_TEST(f.view->getSize(nullptr) == kInvalidArgument);
}

BOOST_AUTO_TEST_CASE(attached_opensTheEditorWindowInTheHostsWindow_andAsksTheHostForItsSize)
{
    ViewFixture f;
    BOOST_TEST(f.attach() == kResultOk);
    BOOST_TEST_REQUIRE(f.child());
    BOOST_TEST(f.child()->parent() == &f.host);
    BOOST_TEST(f.view->getAggViewMan());
    // Both getters answer with the same object, and removed() later has to clear both.
    BOOST_TEST(f.view->getViewMan() == f.view->getAggViewMan());
    BOOST_TEST(f.view->getNativeWindow() == f.view->getWindow()->getHandle());
    ViewRect rect{};
    f.view->getSize(&rect);
    BOOST_TEST(f.child()->width() == rect.right - rect.left);
    BOOST_TEST(f.child()->height() == rect.bottom - rect.top);
    // Attaching asks the host for a size exactly once, and the rectangle asked for is the one
    // getSize reports, starting at 0, 0.
    BOOST_TEST_REQUIRE(f.frame.resizes.size() == 1u);
    BOOST_TEST(sameRect(f.frame.resizes[0], 0, 0, rect.right, rect.bottom));
    // Headless, nothing joins a run loop: the test drives the window's clock.
    BOOST_TEST(!f.view->isOnHostRunLoop());
    BOOST_TEST(f.headless().tick(3) == 3);
}

BOOST_AUTO_TEST_CASE(removed_deletesWindowAndViewManager_andTheViewCanBeAttachedAgain)
{
    ViewFixture f;
    BOOST_TEST(f.attach() == kResultOk);
    BOOST_TEST(f.view->removed() == kResultOk);
    BOOST_TEST(f.view->getWindow() == nullptr);
    BOOST_TEST(f.view->getAggViewMan() == nullptr);
    BOOST_TEST(f.view->getViewMan() == nullptr);
    BOOST_TEST(f.view->getNativeWindow() == nullptr);
    // The host window has lost its child, so the editor's window was destroyed and not just
    // forgotten by the view.
    BOOST_TEST(f.host.children().empty());
    // A second removed() finds nothing to close and still answers kResultOk, which the fixture's
    // destructor relies on.
    BOOST_TEST(f.view->removed() == kResultOk);
    BOOST_TEST(f.attach() == kResultOk);
    BOOST_TEST(f.child());
    // Attached twice without removed: one editor, not two.
    BOOST_TEST(f.attach() == kResultOk);
    BOOST_TEST(f.host.children().size() == 1u);
}

BOOST_AUTO_TEST_CASE(attached_withoutAParent_fails_andLeavesNoEditor)
{
    ViewFixture f;
    // The failed call must not leave a half-open editor behind: window and view manager are null,
    // and the same view can be attached properly afterwards.
    BOOST_TEST(f.view->attached(nullptr, kPlatformTypeHWND) == kInternalError);
    BOOST_TEST(f.view->getWindow() == nullptr);
    BOOST_TEST(f.view->getAggViewMan() == nullptr);
    BOOST_TEST(f.attach() == kResultOk);
}

BOOST_AUTO_TEST_CASE(onSize_storesTheRectangle_andResizesTheWindow)
{
    ViewFixture f;
    f.attach();
    // The offset differs from zero to tell the stored rectangle from the window's size: getSize
    // returns 10, 20, 810, 470 unchanged, while the window becomes 810 - 10 = 800 wide and 470 -
    // 20 = 450 high.
    ViewRect size{10, 20, 810, 470};
    BOOST_TEST(f.view->onSize(&size) == kResultOk);
    ViewRect rect{};
    f.view->getSize(&rect);
    BOOST_TEST(sameRect(rect, 10, 20, 810, 470));
    BOOST_TEST(f.child()->width() == 800);
    BOOST_TEST(f.child()->height() == 450);
    BOOST_TEST(f.view->onSize(nullptr) == kInvalidArgument);
}

BOOST_AUTO_TEST_CASE(onSize_beforeAttach_isStoredForGetSize)
{
    ViewFixture f;
    // No window exists to be resized yet, so the rectangle just replaces the default 712 by 350
    // that getSize would report.
    ViewRect size{0, 0, 500, 300};
    BOOST_TEST(f.view->onSize(&size) == kResultOk);
    ViewRect rect{};
    f.view->getSize(&rect);
    BOOST_TEST(sameRect(rect, 0, 0, 500, 300));
}

BOOST_AUTO_TEST_CASE(canResize_isFalse_yetResizeEditorStillAsksTheHostsFrame)
{
    ViewFixture f;
    f.attach();
    BOOST_TEST(f.view->canResize() == kResultFalse);
    ViewRect unchanged{0, 0, 10, 10};
    // The constraint check accepts the rectangle and leaves it as it is, even one far smaller than
    // the editor.
    BOOST_TEST(f.view->checkSizeConstraint(&unchanged) == kResultOk);
    BOOST_TEST(sameRect(unchanged, 0, 0, 10, 10));
    // Fractions are cut off, not rounded: 640.7 becomes 640 and 300.2 becomes 300, both in the
    // request to the host and in the window.
    f.view->resizeEditor(640.7f, 300.2f);
    BOOST_TEST(sameRect(f.frame.resizes.back(), 0, 0, 640, 300));
    BOOST_TEST(f.child()->width() == 640);
    BOOST_TEST(f.child()->height() == 300);
}

BOOST_AUTO_TEST_CASE(resizeEditor_withoutAFrame_resizesOnlyTheWindow)
{
    ViewFixture f;
    // Attached directly and not through the fixture's attach(), which would set the frame. The
    // view then has no host to ask and must resize its window all the same.
    f.view->attached(reinterpret_cast<void*>(f.host.handle()), kPlatformTypeHWND);
    f.view->resizeEditor(300.0f, 200.0f);
    BOOST_TEST(f.frame.resizes.empty());
    BOOST_TEST(f.child()->width() == 300);
}

struct KeyCase
{
    int16 code;
    int key;
};
// Codes below 128 are mapped one by one, and those without a counterpart give 0, as do 127 and
// negative codes. From 128 on the result is the code less 80: 128 gives 48 ('0'), 145 gives 65
// ('A') and 170 gives 90 ('Z'). There is no upper limit, so 32767 gives 32687.
const KeyCase kKeys[] = {
    {40, 'g'}, {41, 'c'}, {42, 's'}, {43, 'i'}, {44, 'h'}, {6, 27},       {11, 28},     {12, 30},
    {13, 29},  {14, 31},  {7, 32},   {22, 0},   {0, 0},   {45, 0},       {70, 0},      {71, 0},
    {127, 0},  {-3, 0},   {128, 48}, {137, 57}, {145, 65}, {170, 90},    {32767, 32687},
};
std::ostream& operator<<(std::ostream& out, const KeyCase& c)
{
    return out << c.code;
}

BOOST_DATA_TEST_CASE(frameworkKey_mapsVirtualKeyCodes, boost::unit_test::data::make(kKeys), c)
{
    BOOST_TEST(QZ_VST3_ViewInterface::frameworkKey(c.code) == c.key);
}

struct ModifierCase
{
    int16 vst3;
    int framework;
};
// The bits are translated, not copied, since the two sides number the keys differently: VST 3 has
// the alternate key at 2 and the framework at 8. Shift with control is 1 + 4 = 5, and all four
// together are 15. 0x7FF0 has none of the four low bits, so nothing of it may come through.
const ModifierCase kModifiers[] = {
    {0, 0},
    {kShiftKey, 1},
    {kCommandKey, 2},
    {kControlKey, 4},
    {kAlternateKey, 8},
    {kShiftKey | kControlKey, 5},
    {kShiftKey | kAlternateKey | kCommandKey | kControlKey, 15},
    {int16(0x7FF0), 0},
};
std::ostream& operator<<(std::ostream& out, const ModifierCase& c)
{
    return out << c.vst3;
}

// Bits are set while the key is held, with the framework's own bit for each key.
BOOST_DATA_TEST_CASE(frameworkModifiers_setTheBitsOfHeldKeys, boost::unit_test::data::make(kModifiers), c)
{
    BOOST_TEST(QZ_VST3_ViewInterface::frameworkModifiers(c.vst3) == c.framework);
}

BOOST_AUTO_TEST_CASE(onKeyDown_withoutAnEditor_isNotUsed_andOtherInputCallsAnswerOk)
{
    ViewFixture f;
    // With no editor open the key is reported as not used, so the host is free to act on it
    // itself.
    BOOST_TEST(f.view->onKeyDown(u'g', 40, 0) == kResultFalse);
    BOOST_TEST(f.view->onKeyUp(u'g', 40, 0) == kResultOk);
    BOOST_TEST(f.view->onWheel(1.0f) == kResultOk);
    BOOST_TEST(f.view->onFocus(true) == kResultOk);
    f.attach();
    const tresult result = f.view->onKeyDown(0, 40, kShiftKey);
    // Whether the open editor uses this key is left open; the answer just has to be one of the two
    // that tell the host so.
    BOOST_TEST((result == kResultTrue || result == kResultFalse));
}

BOOST_AUTO_TEST_CASE(anEditOfAnAutomatableParameter_reachesTheHostNormalised)
{
    ViewFixture f;
    f.attach();
    const QZ_ParameterInfo* info = f.automatableFloat();
    BOOST_TEST_REQUIRE(info);
    // A quarter of the way up the range, so that the raw value and the normalised one are unlikely
    // to be mixed up unnoticed.
    const float value = info->minValue + 0.25f * (info->maxValue - info->minValue);
    // Drops whatever attaching reported, so that the count below is this edit's alone.
    f.handler.edits.clear();
    f.view->view_setParameter(info->ParamID, &value);
    BOOST_TEST_REQUIRE(f.handler.edits.size() == 1u);
    // Two numberings meet here: the editor names a parameter by its index in the table, the host
    // by its published index.
    BOOST_TEST(f.handler.edits[0].first == ParamID(info->publishedIndex));
    BOOST_TEST(f.handler.edits[0].second == ZavoParameter(*info).toNormalized(value));
    // The component is not active, so the edit is in the engine as soon as the call returns.
    BOOST_TEST(f.processor->getAudioMan()->getParameterValue(info->ParamID, false) == value);
}

// While the component is active the engine is the audio thread's: an edit waits for the
// next block, the host reads it back at once.
BOOST_AUTO_TEST_CASE(anEditWhileActive_reachesTheEngineAtTheNextBlock)
{
    ViewFixture f;
    f.attach();
    const QZ_ParameterInfo* info = f.automatableFloat();
    BOOST_TEST_REQUIRE(info);
    QZ_AudioMan& man = *f.processor->getAudioMan();
    const int index = info->ParamID;
    f.processor->setActive(1);
    f.block();
    const float before = man.getParameterValue(index, false);
    // Takes the end of the range where the parameter does not stand now; otherwise the checks
    // before and after the block could not tell a waiting edit from one already applied.
    const float value = before == info->maxValue ? info->minValue : info->maxValue;
    f.handler.edits.clear();
    f.view->view_setParameter(index, &value);
    BOOST_TEST(f.handler.edits.size() == 1u);
    // The host already reads the new value while the engine, checked next, still holds the old
    // one: the answer comes from the waiting edit.
    BOOST_TEST(f.processor->getParamNormalized(ParamID(info->publishedIndex)) ==
                   ZavoParameter(*info).toNormalized(value),
               boost::test_tools::tolerance(1e-6));
    BOOST_TEST(man.getParameterValue(index, false) == before);
    BOOST_TEST(f.block() == kResultOk);
    BOOST_TEST(man.getParameterValue(index, false) == value);
    // Read again after the block, so that the host's view of the value does not fall back once the
    // edit has moved into the engine.
    BOOST_TEST(f.processor->getParamNormalized(ParamID(info->publishedIndex)) ==
                   ZavoParameter(*info).toNormalized(value),
               boost::test_tools::tolerance(1e-6));
}

// The editor turns a knob while the audio thread renders (run under ThreadSanitizer this
// shows any write of the engine from the GUI thread); the last edit wins.
BOOST_AUTO_TEST_CASE(editsDuringBlocksOnAnotherThread_endAtTheLastValue)
{
    ViewFixture f;
    f.attach();
    const QZ_ParameterInfo* info = f.automatableFloat();
    BOOST_TEST_REQUIRE(info);
    QZ_AudioMan& man = *f.processor->getAudioMan();
    const int index = info->ParamID;
    f.processor->setActive(1);
    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0};
    std::thread audio([&] {
        while (!stop.load())
        {
            f.block(32);
            blocks.fetch_add(1);
        }
    });
    float value = info->minValue;
    // Runs for at least 2000 edits and until 20 blocks are done, so that the edits overlap with
    // rendering even when the audio thread starts late.
    for (int i = 0; i < 2000 || blocks.load() < 20; ++i)
    {
        // i % 100 divided by 99 sweeps the range from its minimum to its maximum, both included,
        // and then starts over.
        value = info->minValue + static_cast<float>(i % 100) / 99.0f * (info->maxValue - info->minValue);
        f.view->view_setParameter(index, &value);
        // The result is not needed. The call adds the host's read from this thread to the accesses
        // that run against the blocks.
        f.processor->getParamNormalized(ParamID(info->publishedIndex));
    }
    stop = true;
    audio.join();
    // The last edit may have come after the audio thread's final block. One more block, run here
    // after the join, takes it into the engine.
    f.block(32);
    BOOST_TEST(man.getParameterValue(index, false) == value);
}

BOOST_AUTO_TEST_CASE(anEditOfAParameterTheHostCannotAutomate_isSetButNotReported)
{
    ViewFixture f;
    f.attach();
    const QZ_ParameterInfo* info = f.notAutomatableFloat();
    BOOST_TEST_REQUIRE(info);
    const float value = info->maxValue;
    f.handler.edits.clear();
    f.view->view_setParameter(info->ParamID, &value);
    BOOST_TEST(f.handler.edits.empty());
    // Staying silent towards the host does not drop the edit: the engine still gets the value.
    BOOST_TEST(f.processor->getAudioMan()->getParameterValue(info->ParamID, false) == value);
}

BOOST_AUTO_TEST_CASE(gestures_becomeBeginAndEndEdit_onlyWithAHandlerAndForAutomatableParameters)
{
    ViewFixture f;
    f.attach();
    const QZ_ParameterInfo* info = f.automatableFloat();
    const QZ_ParameterInfo* hidden = f.notAutomatableFloat();
    BOOST_TEST_REQUIRE(info);
    BOOST_TEST_REQUIRE(hidden);
    f.view->touchParameter(info->ParamID, true);
    f.view->touchParameter(hidden->ParamID, true);
    f.view->touchParameter(info->ParamID, false);
    f.view->touchParameter(-1, true);
    const std::string id = std::to_string(info->publishedIndex);
    // Of four touches two reach the handler. The parameter that cannot be automated and the index
    // -1, which names no parameter, are passed over.
    BOOST_TEST_REQUIRE(f.handler.gestures.size() == 2u);
    BOOST_TEST(f.handler.gestures[0] == "begin " + id);
    BOOST_TEST(f.handler.gestures[1] == "end " + id);

    // The view now has no handler to call, while the fixture's own object keeps its records.
    // Unchanged counts below show that neither the gesture nor the edit was reported to it.
    f.processor->setComponentHandler(nullptr);
    f.handler.edits.clear();
    f.view->touchParameter(info->ParamID, true);
    const float value = info->minValue;
    f.view->view_setParameter(info->ParamID, &value);
    BOOST_TEST(f.handler.gestures.size() == 2u);
    BOOST_TEST(f.handler.edits.empty());
}

// The handler's calls from `from` on as text: b begin, p perform, e end.
std::string gestureCalls(const vst3host::ComponentHandler& handler, int from)
{
    std::string kinds;
    // Calls of kind 'r' are left out, so that one of them falling between the others does not
    // change the text a test compares.
    for (int i = from; i < handler.callCount(); ++i)
        if (handler.call(i).kind != 'r')
            kinds.push_back(handler.call(i).kind);
    return kinds;
}

// Hosts that record automation by gestures take a value only inside one: an edit the editor
// makes outside a gesture (undo, a menu, a typed value) is a gesture of its own.
BOOST_AUTO_TEST_CASE(anEditOutsideAGesture_isAGestureOfItsOwn_andOneInsideIsNot)
{
    ViewFixture f;
    f.attach();
    const QZ_ParameterInfo* info = f.automatableFloat();
    BOOST_TEST_REQUIRE(info);
    const float value = info->minValue;
    // The position is noted after attaching, so calls made while the editor opened are not
    // counted.
    int mark = f.handler.callCount();
    f.view->view_setParameter(info->ParamID, &value);
    BOOST_TEST(gestureCalls(f.handler, mark) == "bpe");

    mark = f.handler.callCount();
    f.view->touchParameter(info->ParamID, true);
    f.view->view_setParameter(info->ParamID, &value);
    f.view->view_setParameter(info->ParamID, &value);
    f.view->touchParameter(info->ParamID, false);
    f.view->view_setParameter(info->ParamID, &value);
    // In order: b from the touch, p and p from the two edits inside it, e from letting go, then
    // bpe for the last edit, which opens and closes a gesture of its own.
    BOOST_TEST(gestureCalls(f.handler, mark) == "bppebpe");
}

// A gesture the editor leaves open as it closes ends promptly, or the host keeps the parameter
// touched: at the next tick where the host's context gives a run loop, at once where none may
// ever tick again (Carla and hosts without a loop).
BOOST_DATA_TEST_CASE(removingTheEditor_endsAGestureStillOpen, boost::unit_test::data::make({false, true}), withLoop)
{
    ViewFixture f;
    if (withLoop)
        f.offerRunLoop();
    f.attach();
    const QZ_ParameterInfo* info = f.automatableFloat();
    BOOST_TEST_REQUIRE(info);
    const int mark = f.handler.callCount();
    f.view->touchParameter(info->ParamID, true);
    f.view->removed();
    // With a loop the end is still owed when removed() returns, and the tick delivers it. Without
    // one the end has to have arrived already, so nothing is clocked here.
    if (withLoop)
    {
        BOOST_TEST(gestureCalls(f.handler, mark) == "b", "not from inside the host's call");
        f.tick();
    }
    BOOST_TEST(gestureCalls(f.handler, mark) == "be");
    // Nothing is left open for the next editor.
    BOOST_TEST(f.attach() == kResultOk);
    f.view->removed();
    // Gives a second, late end every chance to show up, through the idle work and through the
    // loop; the calls must still read "be".
    f.processor->idle(25);
    if (withLoop)
        f.tick();
    BOOST_TEST(gestureCalls(f.handler, mark) == "be");
}

struct PresetNameCase
{
    const char* file;
    const char* name;
    const char* suffix;
};
// The name ends at the first dot that is not the first character, and the suffix runs from there
// to the next dot or the end. So "Lead.Soft.zqp" gives "Lead" and "Soft", and ".hidden.zqp" keeps
// its leading dot in the name.
const PresetNameCase kPresetNames[] = {
    {"Bass.zqp", "Bass", "zqp"},
    {"Lead.Soft.zqp", "Lead", "Soft"},
    {".hidden.zqp", ".hidden", "zqp"},
};
std::ostream& operator<<(std::ostream& out, const PresetNameCase& c)
{
    return out << c.file;
}

BOOST_DATA_TEST_CASE(presentPresetChanged_showsNameAndSuffixOfThePresetFile, boost::unit_test::data::make(kPresetNames),
                     c)
{
    ViewFixture f;
    f.attach();
    const QZ_ParameterInfo* file = f.view->findParameter("PCore", "PFile");
    BOOST_TEST_REQUIRE(file);
    char text[256] = {};
    std::snprintf(text, sizeof text, "%s", c.file);
    // The size passed includes the terminating zero: "Bass.zqp" is 8 characters and is set as 9
    // bytes.
    f.processor->getAudioMan()->setComplexParameter(file->ParamID, text, int(std::strlen(text)) + 1);
    f.view->presentPresetChanged();
    BOOST_TEST(std::string(f.view->getCurrentPresetName(nullptr)) == c.name);
    BOOST_TEST(std::string(f.view->getCurrentSuffix(nullptr)) == c.suffix);
}

BOOST_AUTO_TEST_CASE(presentPresetChanged_withAShortText_keepsTheShownName)
{
    ViewFixture f;
    f.attach();
    const QZ_ParameterInfo* file = f.view->findParameter("PCore", "PFile");
    BOOST_TEST_REQUIRE(file);
    // A known name is put in place first, so that a name left alone can be told from one that was
    // set.
    f.view->setCurrentPresetName("Keep", "zqp", nullptr);
    char text[8] = "a.b";
    // Three characters and the terminating zero make 4 bytes. Although the text has a dot, it is
    // too short to be taken as a file name, so "a" must not appear.
    f.processor->getAudioMan()->setComplexParameter(file->ParamID, text, 4);
    // The text passed in is not shown either: the name stays "Keep".
    f.view->nativePresetChanged("ignored");
    BOOST_TEST(std::string(f.view->getCurrentPresetName(nullptr)) == "Keep");
}

BOOST_AUTO_TEST_CASE(setStateInfo_importsTheState_andShowsEveryValueAgain)
{
    ViewFixture f;
    f.attach();
    const QZ_ParameterInfo* info = f.automatableFloat();
    BOOST_TEST_REQUIRE(info);
    QZ_AudioMan* man = f.processor->getAudioMan();
    int size = 0;
    const char* exported = man->getStateInfo(&size, false, nullptr);
    BOOST_TEST_REQUIRE(exported);
    // Copied by its size before the manager is changed, so the import below does not depend on the
    // manager's own buffer, and a zero byte inside would not cut the state short.
    const std::string state(exported, std::size_t(size));
    const float before = man->getParameterValue(info->ParamID, false);
    // Moves the parameter to an end of its range where it does not stand, so that only a working
    // import brings the old value back.
    man->setParameterValue(info->ParamID, before == info->maxValue ? info->minValue : info->maxValue, false);
    f.handler.restarts.clear();
    f.view->setStateInfo(state.data(), int(state.size()), nullptr, nullptr);
    BOOST_TEST(man->getParameterValue(info->ParamID, false) == before);
    // The host rereads every value: asked once the editor's action is done, at the next tick
    // (here the idle work the host clocks), not from inside the import nor at the host's next
    // call.
    BOOST_TEST(f.handler.restarts.empty());
    f.processor->getParamNormalized(0);
    BOOST_TEST(f.handler.restarts.empty());
    f.processor->idle(0);
    BOOST_TEST_REQUIRE(f.handler.restarts.size() == 1u);
    // Tested as a bit, since the restart flags may carry others beside it.
    BOOST_TEST((f.handler.restarts.back() & Steinberg::Vst::kParamValuesChanged) != 0);
    // Where the engine has a module selector, importing a whole state must leave it at 0, the
    // value that selects no single module.
    const int selector = f.view->findParameter("PCore", "SelMod") ? f.view->findParameter("PCore", "SelMod")->ParamID : -1;
    if (selector >= 0)
        BOOST_TEST(man->getParameterValue(selector, false) == 0.0f);
}

// The editor exports the state for its undo steps while blocks render: the export holds the
// engine as a load does, so it reads no value the audio thread is writing and holds the edit
// the editor made just before, which the next block would take.
BOOST_AUTO_TEST_CASE(getStateInfo_whileBlocksRender_holdsTheEditorsLastEdit)
{
    ViewFixture f;
    f.attach();
    const QZ_ParameterInfo* info = f.automatableFloat();
    BOOST_TEST_REQUIRE(info);
    QZ_AudioMan& man = *f.processor->getAudioMan();
    f.processor->setActive(1);
    f.block();
    const float before = man.getParameterValue(info->ParamID, false);
    const float value = before == info->maxValue ? info->minValue : info->maxValue;
    // The component is active, so this edit is still waiting for a block when the state is
    // exported just below.
    f.view->view_setParameter(info->ParamID, &value);
    int size = 0;
    char* exported = f.view->getStateInfo(nullptr, &size);
    BOOST_TEST_REQUIRE(exported);
    const std::string state(exported, std::size_t(size));
    // The view's export belongs to the caller and is freed with QZ_FREE, unlike the pointer the
    // audio manager returns, which the other tests do not free.
    QZ_FREE(exported);
    // The export must not swallow the edit either: after the next block the engine still has the
    // edited value.
    f.block();
    BOOST_TEST(man.getParameterValue(info->ParamID, false) == value);
    // The export, loaded back over the value before, sets the edited one.
    man.setParameterValue(info->ParamID, before, false);
    // No other thread renders in this test, so the manager can be written directly although the
    // component is active.
    man.setStateInfo(state.data(), int(state.size()), 0);
    BOOST_TEST(man.getParameterValue(info->ParamID, false) == value);
}

BOOST_AUTO_TEST_CASE(aModuleImport_selectsTheModuleOnlyAroundTheImport)
{
    ViewFixture f;
    f.attach();
    const QZ_ParameterInfo* selector = f.view->findParameter("PCore", "SelMod");
    BOOST_TEST_REQUIRE(selector);
    const QZ_ModuleRecord* module = nullptr;
    // Looks for the first module whose index is not 0. The selector rests at 0, so with index 0
    // the test could not tell a selected module from none. The loop stops as soon as a module with
    // a list of type 2 is found.
    for (int i = 0; i < f.view->getNumModules() && !module; ++i)
        if (const QZ_ModuleRecord* m = f.view->getModuleInfo(i); m && m->index != 0)
        {
            // A list of the module's own presets, as the skin's preset saver makes one.
            f.view->addPresetLocation(m->longName, 2);
            if (ModulePresetList* list = f.view->getModulePresetList(m->longName); list && list->getPresetType() == 2)
                module = m;
        }
    BOOST_TEST_REQUIRE(module);
    QZ_AudioMan* man = f.processor->getAudioMan();
    int size = 0;
    const char* exported = man->getStateInfo(&size, false, nullptr);
    const std::string state(exported, std::size_t(size));
    // Has to be set before the import: it tells the test's audio manager which parameter to record
    // while the import runs.
    f.processor->man->selModIndex = selector->ParamID;
    f.view->setStateInfo(state.data(), int(state.size()), module->longName, nullptr);
    // The recorded value shows the selector as the import saw it; the check after it shows it back
    // at 0 once the call has returned.
    BOOST_TEST(f.processor->man->selModAtImport == float(module->index));
    BOOST_TEST(man->getParameterValue(selector->ParamID, false) == 0.0f);
}

BOOST_AUTO_TEST_CASE(changesTheHostMakes_areDrainedIntoTheViewOnItsTick)
{
    ViewFixture f;
    f.attach();
    const QZ_ParameterInfo* info = f.automatableFloat();
    BOOST_TEST_REQUIRE(info);
    // Empties the queue of whatever opening the editor marked, so that what follows concerns the
    // host's change alone.
    f.processor->drainViewChanges([](int, void*) {}, nullptr);
    f.processor->setParamNormalized(ParamID(info->publishedIndex), 0.5);
    f.headless().tick();
    // Nothing is left to drain, so the tick already took the mark that the host's change had left.
    BOOST_TEST(f.processor->drainViewChanges([](int, void*) {}, nullptr) == 0);
}

// The editor reads the audio manager that terminate deletes: it closes with it, and the view the
// host still holds calls nothing until the host releases it.
BOOST_AUTO_TEST_CASE(aViewOutlivingItsProcessor_isDetached_andStillClosesCleanly)
{
    vst3host::HostApplication application;
    // Built by hand and not through the fixture, because the processor has to go in the middle of
    // the test while the view lives on.
    auto* processor = new TestProcessor;
    processor->initialize(&application);
    QZ_Platform::HeadlessWindow host{nullptr, 900, 600, "HostFrame"};
    auto* view = static_cast<QZ_VST3_ViewInterface*>(processor->createView("editor"));
    BOOST_TEST_REQUIRE(view);
    BOOST_TEST(view->attached(reinterpret_cast<void*>(host.handle()), kPlatformTypeHWND) == kResultOk);
    // Terminating closes the editor and detaches the view, so the pointers checked below are null
    // and the host window has no children, although the host still holds its reference.
    processor->terminate();
    processor->release();
    BOOST_TEST(view->getProcessor() == nullptr);
    BOOST_TEST(view->getAudioMan() == nullptr);
    BOOST_TEST(view->getWindow() == nullptr);
    BOOST_TEST(host.children().empty());
    float value = 1.0f;
    // An edit and a gesture on the detached view must return without reaching for the deleted
    // processor or its audio manager.
    view->view_setParameter(0, &value);
    view->touchParameter(0, true);
    BOOST_TEST(view->removed() == kResultOk);
    // Without a processor there is nothing to open.
    BOOST_TEST(view->attached(reinterpret_cast<void*>(host.handle()), kPlatformTypeHWND) == kInternalError);
    // The host's reference was the last one, so the view is deleted here, after its processor.
    BOOST_TEST(view->release() == 0u);
}

BOOST_AUTO_TEST_CASE(aViewReleasedBeforeItsProcessor_clearsTheProcessorsView)
{
    ViewFixture f;
    f.attach();
    QZ_VST3_ViewInterface* view = f.view;
    // Keeps the fixture's destructor away from the view, which the release below deletes.
    f.view = nullptr;
    // Released without removed() first: the last release has to close the editor's window itself,
    // as the empty host window shows.
    BOOST_TEST(view->release() == 0u);
    BOOST_TEST(f.processor->getView() == nullptr);
    BOOST_TEST(f.host.children().empty());
}

BOOST_AUTO_TEST_CASE(addRefAndRelease_traceTheCountBefore)
{
    ViewFixture f;
    // Starts capturing before the two calls, since their trace lines are what the test reads.
    TraceCapture trace;
    f.view->addRef();
    f.view->release();
    // The count is traced before it changes: addRef finds 1 and makes it 2, and release then finds
    // 2 and brings it back to 1.
    BOOST_TEST(trace.all().find("QZ_VST3_ViewInterface::addRef() at count=1") != std::string::npos);
    BOOST_TEST(trace.all().find("QZ_VST3_ViewInterface::release() at count=2") != std::string::npos);
}

BOOST_AUTO_TEST_SUITE_END()
