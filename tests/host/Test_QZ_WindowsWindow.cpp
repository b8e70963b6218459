// The editor window: its class, the timer, painting, mouse capture, wheel, keys, coordinates and frames.
#include "FakeViewInterface.h"
#include "ScopedEnv.h"
#include "QZ_AGG_Context.h"
#include "QZ_AGG_ViewMan.h"
#include "QZ_PlatformHeadlessWindow.h"
#include "QZ_PlatformPixelMap.h"
#include "QZ_PlatformWindowClass.h"
#include "QZ_WindowsWindow.h"
#include "TestSupport.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <memory>
#include <string>
#include <vector>

using namespace QZ_Platform;
using TestSupport::thrownText;
using TestSupport::TraceCapture;

namespace
{
// A host-side view manager that logs what the window hands it and answers presses as told.
class RecordingViewMan : public QZ_AGG_ViewMan
{
public:
    RecordingViewMan(FakeViewInterface* fake, void* parent) : QZ_AGG_ViewMan(fake, nullptr, nullptr, parent) {}

    bool handleMouseDown(float point[2], std::uint32_t modifiers) override
    {
        log.push_back("down " + xy(point) + " m" + std::to_string(modifiers));
        // The window captures the mouse only when this is true, so a test sets takePress to false
        // to refuse a press.
        return takePress;
    }
    void handleMouseDrag(float point[2]) override { log.push_back("drag " + xy(point)); }
    void handleMouseUp(float point[2]) override { log.push_back("up " + xy(point)); }
    void handleDoubleClick(float point[2], std::uint32_t modifiers) override
    {
        log.push_back("double " + xy(point) + " m" + std::to_string(modifiers));
    }
    void handleMouseWheel(float point[2], std::uint32_t modifiers, float amount) override
    {
        // The cast drops fractions, so a logged a1 means the window passed on at least a whole
        // step, not the raw 0.25 of a small turn.
        log.push_back("wheel " + xy(point) + " m" + std::to_string(modifiers) + " a" + std::to_string(int(amount)));
    }
    bool handleKeyEvent(int key, std::uint32_t modifiers) override
    {
        log.push_back("key " + std::to_string(key) + " m" + std::to_string(modifiers));
        // Escape is one it leaves to the host.
        return key != 27;
    }
    void onTimer() override { ++ticks; }
    // Paints the whole buffer red without showing it: only the window's present shows pixels.
    void redrawAll() override
    {
        ++redraws;
        getContext()->beginPaint();
        if (PixelMap* map = static_cast<QZ_AGG_Context*>(getContext())->getPixelMap())
            map->fill(PixelRect{0, 0, map->width(), map->height()}, Rgba{255, 0, 0, 255});
    }

    // Whole numbers keep the expected log texts short; fractions are cut toward zero.
    static std::string xy(const float* p) { return std::to_string(int(p[0])) + "," + std::to_string(int(p[1])); }

    std::vector<std::string> log;
    bool takePress = true;
    int ticks = 0;
    int redraws = 0;
};

// A host frame, a container inside it, and an editor (view manager + window) inside that.
struct EditorFixture
{
    FakeViewInterface fake;
    // The frame is 8 wider and 30 higher than the container. The resizing tests count on these
    // margins.
    HeadlessWindow frame{nullptr, 720, 380, "HostFrame"};
    HeadlessWindow container{&frame, 712, 350, "Container"};
    std::unique_ptr<RecordingViewMan> viewMan;
    std::unique_ptr<QZ_WindowsWindow> window;

    EditorFixture()
    {
        // Away from the screen's corner, screen and window coordinates differ, so one cannot pass
        // for the other.
        frame.setScreenOrigin({100, 50});
        viewMan = std::make_unique<RecordingViewMan>(&fake, parentHandle());
        // The context gets the same size as the window, and gets it before the window is made.
        QZ_Rect bounds{0, 0, 712, 350};
        static_cast<QZ_AGG_Context*>(viewMan->getContext())->setBounds(bounds);
        window = std::make_unique<QZ_WindowsWindow>(712, 350, parentHandle(), viewMan.get());
    }
    ~EditorFixture()
    {
        // The window goes first because it was given a pointer to the view manager and a parent
        // handle from the container. The input settings are reset because they outlive the fixture
        // and a test may have swapped the buttons.
        window.reset();
        setInputSettings(InputSettings{});
    }
    void* parentHandle() { return reinterpret_cast<void*>(container.handle()); }
    // Valid only while the editor has a window and that window is a headless one; the cast checks
    // neither.
    HeadlessWindow& headless() { return static_cast<HeadlessWindow&>(*window->getWindow()); }
    const std::vector<std::string>& log() { return viewMan->log; }
};
} // namespace

BOOST_AUTO_TEST_SUITE(WindowsWindowSuite)

BOOST_AUTO_TEST_CASE(twoEditors_shareOneRegisteredClass_untilBothClose)
{
    const std::string name = std::string(QZ_WindowsWindow::kBundleIdentifier) + ".window";
    BOOST_TEST(name == "com.zavo.Zelquorin.vst.window");
    auto first = std::make_unique<EditorFixture>();
    BOOST_TEST(QZ_WindowsWindow::getWindowClassName() == name);
    BOOST_TEST(QZ_WindowsWindow::getRegistrationCount() == 1);
    BOOST_TEST(first->window->getWindow()->className() == name);
    auto second = std::make_unique<EditorFixture>();
    // The count goes up with each editor, while the platform knows a single class. The class
    // disappears only when the last editor brings the count back to 0.
    BOOST_TEST(QZ_WindowsWindow::getRegistrationCount() == 2);
    BOOST_TEST(isWindowClassRegistered(name));
    first.reset();
    BOOST_TEST(QZ_WindowsWindow::getRegistrationCount() == 1);
    BOOST_TEST(isWindowClassRegistered(name));
    second.reset();
    BOOST_TEST(QZ_WindowsWindow::getRegistrationCount() == 0);
    BOOST_TEST(!isWindowClassRegistered(name));
}

BOOST_AUTO_TEST_CASE(aFailedUnregistration_isOnlyTraced)
{
    auto editor = std::make_unique<EditorFixture>();
    TraceCapture trace;
    // The refusal is a platform-wide switch, so it is on only while the editor closes and is
    // turned off before any check runs.
    setWindowClassUnregistrationRefused(true);
    editor.reset();
    setWindowClassUnregistrationRefused(false);
    BOOST_TEST(trace.contains("Can't unreg class com.zavo.Zelquorin.vst.window"));
    // The count drops to 0 even though the platform kept the class.
    BOOST_TEST(QZ_WindowsWindow::getRegistrationCount() == 0);
    // The next editor registers again (the name is still known to the platform).
    EditorFixture next;
    BOOST_TEST(QZ_WindowsWindow::getRegistrationCount() == 1);
    // Unregistering succeeds only if the class is really known. It is registered again at once so
    // that the closing editor finds it in place.
    BOOST_TEST(unregisterWindowClass(QZ_WindowsWindow::getWindowClassName()));
    BOOST_TEST(registerWindowClass(QZ_WindowsWindow::getWindowClassName()));
}

struct BadConstruction
{
    // Says whether a real view manager is passed; false passes null. The parent flag works the
    // same way.
    bool viewMan;
    bool parent;
    int width;
    int height;
    // The text the thrown message must end with.
    const char* condition;
};
std::ostream& operator<<(std::ostream& out, const BadConstruction& c)
{
    return out << c.condition;
}
// Each of the first four rows breaks one condition. The last breaks all of them and expects the
// view manager's message, which shows that this check comes first.
const BadConstruction kBadConstructions[] = {
    {false, true, 10, 10, "\"ViewMan != NULL\""},
    {true, false, 10, 10, "\"ptr != NULL\""},
    {true, true, 0, 10, "\"width > 0\""},
    {true, true, 10, -1, "\"height > 0\""},
    {false, false, 0, 0, "\"ViewMan != NULL\""},
};

BOOST_DATA_TEST_CASE(construction_assertsInOrder_andMakesNoWindow, boost::unit_test::data::make(kBadConstructions), c)
{
    FakeViewInterface fake;
    HeadlessWindow host{nullptr, 300, 200, "HostFrame"};
    QZ_AGG_ViewMan viewMan(&fake, nullptr, nullptr, reinterpret_cast<void*>(host.handle()));
    // Taken before the attempt, so a child window left behind by a failed construction would show
    // as a difference.
    const std::size_t children = host.children().size();
    const std::string thrown = thrownText([&] {
        QZ_WindowsWindow window(c.width, c.height, c.parent ? reinterpret_cast<void*>(host.handle()) : nullptr,
                                c.viewMan ? &viewMan : nullptr);
    });
    BOOST_TEST(thrown.find("Assert failed at ") == 0);
    BOOST_TEST(TestSupport::endsWith(thrown, c.condition));
    BOOST_TEST(host.children().size() == children);
    // The checks run before the class is registered, so a failed construction leaves no count
    // behind.
    BOOST_TEST(QZ_WindowsWindow::getRegistrationCount() == 0);
}

BOOST_AUTO_TEST_CASE(theTimer_ticksEvery25Milliseconds_andADragWithAButtonTicksAtOnce)
{
    EditorFixture editor;
    // 100 ms at 25 ms a tick gives 4 ticks, and advance returns how many fired.
    BOOST_TEST(editor.headless().advance(100) == 4);
    BOOST_TEST(editor.viewMan->ticks == 4);
    // This makes 124 ms in all, one short of the fifth tick at 125.
    editor.headless().advance(24);
    BOOST_TEST(editor.viewMan->ticks == 4);
    editor.headless().move(5, 5);
    BOOST_TEST(editor.viewMan->ticks == 4);
    editor.headless().mouseDown(5, 5);
    // No time passes here, so the extra tick comes from the mouse input and not from the timer.
    editor.headless().drag(9, 12);
    BOOST_TEST(editor.viewMan->ticks == 5);
    BOOST_TEST(editor.log().back() == "drag 9,12");
    editor.headless().up(9, 12);
    // The release ticks at once as well.
    BOOST_TEST(editor.viewMan->ticks == 6);
}

BOOST_AUTO_TEST_CASE(paint_redrawsOffscreen_andPresentsOnlyTheUpdateRectangle)
{
    EditorFixture editor;
    HeadlessWindow& w = editor.headless();
    // Drops whatever was presented while the editor was set up, so the count below covers this
    // paint alone.
    w.clearPresentLog();
    // The rectangle is x, y, width, height: it covers columns 10 to 39 and rows 20 to 59.
    w.requestPaint({10, 20, 30, 40});
    BOOST_TEST(w.paint());
    BOOST_TEST(editor.viewMan->redraws == 1);
    BOOST_TEST_REQUIRE(w.presentLog().size() == 1u);
    BOOST_TEST((w.presentLog()[0] == PixelRect{10, 20, 30, 40}));
    BOOST_TEST((w.pixel(10, 20) == Rgba{255, 0, 0, 255}));
    BOOST_TEST((w.pixel(39, 59) == Rgba{255, 0, 0, 255}));
    // This pixel and the next two lie one step outside the right, left and bottom edges. They stay
    // unpainted although redrawAll filled the whole buffer red.
    BOOST_TEST(w.pixel(40, 59).r == 0);
    BOOST_TEST(w.pixel(9, 20).r == 0);
    BOOST_TEST(w.pixel(10, 60).r == 0);
}

BOOST_AUTO_TEST_CASE(paint_atScale2_presentsTheRectangleInViewUnits)
{
    EditorFixture editor;
    QZ_Context* context = editor.viewMan->getContext();
    context->setScale(2.0f, 0.0f, 0.0f);
    HeadlessWindow& w = editor.headless();
    w.clearPresentLog();
    w.requestPaint({10, 20, 30, 40});
    w.paint();
    BOOST_TEST_REQUIRE(w.presentLog().size() == 1u);
    // The same numbers as were requested: the scale of 2 must neither double nor halve them.
    BOOST_TEST((w.presentLog()[0] == PixelRect{10, 20, 30, 40}));
}

BOOST_AUTO_TEST_CASE(aPressTheViewManagerTakes_capturesTheMouse_andASecondPressIsIgnored)
{
    EditorFixture editor;
    HeadlessWindow& w = editor.headless();
    w.mouseDown(10, 20);
    BOOST_TEST(w.hasCapture());
    BOOST_TEST(w.hasFocus());
    // The flag is asked of the class, not of one window, because all editors share it.
    BOOST_TEST(QZ_WindowsWindow::isPressBusy());
    // While the first press is held, neither a second press nor a double click reaches the view
    // manager, so the log keeps its single entry.
    w.mouseDown(11, 21);
    w.doubleClick(11, 21);
    BOOST_TEST(editor.log() == std::vector<std::string>{"down 10,20 m0"}, boost::test_tools::per_element());
    w.up(12, 22);
    BOOST_TEST(!w.hasCapture());
    BOOST_TEST(!QZ_WindowsWindow::isPressBusy());
    BOOST_TEST(editor.log().back() == "up 12,22");
}

BOOST_AUTO_TEST_CASE(aRefusedPress_doesNotCapture_andLeavesTheFlagClear)
{
    EditorFixture editor;
    editor.viewMan->takePress = false;
    HeadlessWindow& w = editor.headless();
    w.mouseDown(10, 20);
    BOOST_TEST(!w.hasCapture());
    BOOST_TEST(!QZ_WindowsWindow::isPressBusy());
    // Works without a release in between because the refused press left nothing held. The double
    // click does not set the flag either.
    w.doubleClick(10, 20);
    BOOST_TEST(editor.log().back() == "double 10,20 m0");
    BOOST_TEST(!QZ_WindowsWindow::isPressBusy());
}

BOOST_AUTO_TEST_CASE(aLostCapture_clearsTheBusyFlag_soTheNextPressWorks)
{
    EditorFixture editor;
    HeadlessWindow& w = editor.headless();
    w.mouseDown(10, 20);
    // No release follows a lost capture. If the flag stayed set, the press below would be ignored
    // as a second one.
    w.loseCapture();
    BOOST_TEST(!QZ_WindowsWindow::isPressBusy());
    w.mouseDown(30, 40);
    BOOST_TEST(editor.log().back() == "down 30,40 m0");
}

BOOST_AUTO_TEST_CASE(anEditorClosedWhileAPressIsHeld_doesNotBlockTheOtherEditors)
{
    EditorFixture other;
    {
        EditorFixture closing;
        closing.headless().mouseDown(10, 20);
        // The inner editor closes with its press still held. Its destruction has to clear the
        // shared flag, or the other editor would take no more presses.
        BOOST_TEST(QZ_WindowsWindow::isPressBusy());
    }
    BOOST_TEST(!QZ_WindowsWindow::isPressBusy());
    other.headless().mouseDown(5, 6);
    BOOST_TEST(other.log().back() == "down 5,6 m0");
}

BOOST_AUTO_TEST_CASE(aDragStartedFromAPress_endsThePressWhenItReturns)
{
    EditorFixture editor;
    editor.headless().mouseDown(10, 20);
    BOOST_TEST(QZ_WindowsWindow::isPressBusy());
    // Called directly on the view manager, with no release sent to the window: the end of the drag
    // alone must finish the press.
    editor.viewMan->beginDragDrop(nullptr, 1, 0, nullptr);
    BOOST_TEST(!QZ_WindowsWindow::isPressBusy());
}

struct WheelCase
{
    float delta;
    const char* expected; // null: nothing reaches the view manager
};
std::ostream& operator<<(std::ostream& out, const WheelCase& c)
{
    return out << c.delta;
}
// Only the direction counts: 3.0 and 0.25 both give 1, and -0.1 gives -1. Zero has no direction
// and is dropped.
const WheelCase kWheelCases[] = {
    {1.0f, "wheel 7,8 m0 a1"}, {3.0f, "wheel 7,8 m0 a1"},   {0.25f, "wheel 7,8 m0 a1"},
    {-1.0f, "wheel 7,8 m0 a-1"}, {-0.1f, "wheel 7,8 m0 a-1"}, {0.0f, nullptr},
};

BOOST_DATA_TEST_CASE(aWheelTurn_isOneStepEitherWay_andNoDistanceIsIgnored, boost::unit_test::data::make(kWheelCases), c)
{
    EditorFixture editor;
    // A wheel turn carries no position in this call, so the pointer is first put where the log
    // expects it.
    editor.headless().move(7, 8);
    const std::size_t before = editor.log().size();
    editor.headless().wheel(c.delta);
    if (c.expected)
    {
        BOOST_TEST_REQUIRE(editor.log().size() == before + 1);
        BOOST_TEST(editor.log().back() == c.expected);
        // A turn that is passed on also gives the window the focus.
        BOOST_TEST(editor.headless().hasFocus());
    }
    else
        BOOST_TEST(editor.log().size() == before);
}

struct KeyCase
{
    Key key;
    int modifiers;
    const char* expected; // null: no framework code, the view manager never sees it
    bool used;            // the window's answer: false leaves the key to the host
};
std::ostream& operator<<(std::ostream& out, const KeyCase& c)
{
    return out << keyName(c.key);
}
// Letters and digits arrive as their character codes, 65 for A and 55 for 7. Escape is the row
// where the view manager sees the key and still leaves it to the host; Space, F9 and Shift have no
// code and never get that far.
const KeyCase kKeyCases[] = {
    {Key::F1, 0, "key 103 m0", true},   {Key::Left, 0, "key 28 m0", true},
    {Key::Escape, 0, "key 27 m0", false}, {Key::A, kModifierShift, "key 65 m0", true},
    {Key::Digit7, 0, "key 55 m0", true}, {Key::Space, 0, nullptr, false},
    {Key::F9, 0, nullptr, false},       {Key::Shift, 0, nullptr, false},
};

BOOST_DATA_TEST_CASE(keys_reachTheViewManagerAsFrameworkCodes_andWhatItLeavesIsTheHosts,
                     boost::unit_test::data::make(kKeyCases), c)
{
    EditorFixture editor;
    const std::size_t before = editor.log().size();
    // The return value is what the host sees. It is false both for a key without a code and for
    // one the view manager declines.
    BOOST_TEST(editor.headless().key(c.key, c.modifiers) == c.used);
    if (c.expected)
    {
        BOOST_TEST_REQUIRE(editor.log().size() == before + 1);
        BOOST_TEST(editor.log().back() == c.expected);
    }
    else
        BOOST_TEST(editor.log().size() == before);
}

struct ModifierCase
{
    int pressModifiers;
    bool swapped;
    int expected;
};
std::ostream& operator<<(std::ostream& out, const ModifierCase& c)
{
    return out << c.pressModifiers << (c.swapped ? " swapped" : "");
}
// The values are bits that add up: Shift, Control and Alt together give 1 + 4 + 8 = 13. Swapping
// turns the secondary bit around, so a plain press gives 2 and a context press gives 0.
const ModifierCase kModifierCases[] = {
    {0, false, 0},
    {kModifierShift, false, 1},
    {kModifierContext, false, 2},
    {kModifierControl, false, 4},
    {kModifierAlt, false, 8},
    {kModifierShift | kModifierControl | kModifierAlt, false, 13},
    // With swapped buttons the physical primary button is the logical secondary one.
    {0, true, 2},
    {kModifierContext, true, 0},
};

BOOST_DATA_TEST_CASE(pressModifiers_are1Shift2Secondary4Control8Alt, boost::unit_test::data::make(kModifierCases), c)
{
    InputSettings settings;
    settings.swappedButtons = c.swapped;
    // The settings are in place before the editor is built, and the fixture's destructor puts the
    // defaults back.
    setInputSettings(settings);
    EditorFixture editor;
    BOOST_TEST(QZ_WindowsWindow::areMouseButtonsSwapped() == c.swapped);
    editor.headless().mouseDown(3, 4, c.pressModifiers);
    BOOST_TEST(editor.log().back() == "down 3,4 m" + std::to_string(c.expected));
    editor.headless().up(3, 4);
}

BOOST_AUTO_TEST_CASE(theSystemKey_countsAsTheSecondaryButton)
{
    EditorFixture editor;
    InputState state = inputState();
    state.modifiers = kModifierContext;
    // With no button down, the 2 below can only come from the context modifier, which is then not
    // reported among the modifier keys.
    state.buttons = 0;
    setInputState(state);
    BOOST_TEST(getMouseButtons() == 2);
    BOOST_TEST(getModifierKeys() == 0);
}

struct CoordinateCase
{
    int in;
    int out;
};
std::ostream& operator<<(std::ostream& out, const CoordinateCase& c)
{
    return out << c.in;
}
// From 32768 up, 65536 is taken off: 40000 becomes -25536 and 65535 becomes -1. Values that
// already fit, such as -5, stay as they are.
const CoordinateCase kCoordinates[] = {
    {0, 0}, {32178, 32178}, {32179, 32179}, {32767, 32767}, {32768, -32768}, {40000, -25536}, {65535, -1}, {-5, -5},
};

BOOST_DATA_TEST_CASE(windowCoordinates_areSigned16Bit, boost::unit_test::data::make(kCoordinates), c)
{
    BOOST_TEST(QZ_WindowsWindow::toWindowCoordinate(c.in) == c.out);
}

BOOST_AUTO_TEST_CASE(aPointLeftOfTheWindow_whileCaptured_arrivesNegative)
{
    EditorFixture editor;
    // The press captures the mouse, so the drag is still delivered when it leaves the window on
    // the left.
    editor.headless().mouseDown(10, 10);
    editor.headless().drag(-7, 32179);
    BOOST_TEST(editor.log().back() == "drag -7,32179");
}

BOOST_AUTO_TEST_CASE(setSize_resizesTheWindowInPlace)
{
    EditorFixture editor;
    editor.window->setSize(400, 300);
    BOOST_TEST(editor.window->getWidth() == 400);
    BOOST_TEST(editor.headless().width() == 400);
    BOOST_TEST(editor.headless().height() == 300);
    // Only the size changes; the window stays at its parent's corner.
    BOOST_TEST((editor.headless().position() == PixelPoint{0, 0}));
}

BOOST_AUTO_TEST_CASE(resizeHostFrames_growsEveryFrameByItsMargin)
{
    EditorFixture editor;
    TraceCapture trace;
    // The container has no margin around the editor and becomes 800 by 400. The frame keeps its 8
    // and 30 and becomes 808 by 430.
    editor.window->resizeHostFrames(800, 400);
    BOOST_TEST(editor.headless().width() == 800);
    BOOST_TEST(editor.container.width() == 800);
    BOOST_TEST(editor.container.height() == 400);
    BOOST_TEST(editor.frame.width() == 808);
    BOOST_TEST(editor.frame.height() == 430);
    BOOST_TEST(trace.contains("WINDOW SET TO 800+8 400+30"));
}

BOOST_AUTO_TEST_CASE(resizeHostFrames_stopsPast80PixelsOfMargin)
{
    EditorFixture editor;
    // The frame now exceeds the container by more than 80 both ways, whether measured against the
    // old 712 by 350 or the new 800 by 400. The container is still resized; the walk stops at the
    // frame.
    editor.frame.setSize(900, 600);
    TraceCapture trace;
    editor.window->resizeHostFrames(800, 400);
    BOOST_TEST(editor.container.width() == 800);
    BOOST_TEST(editor.frame.width() == 900);
    BOOST_TEST(editor.frame.height() == 600);
    BOOST_TEST(!trace.contains("WINDOW SET TO"));
}

BOOST_AUTO_TEST_CASE(resizeHostFrames_neverCrossesAnMdiClient)
{
    FakeViewInterface fake;
    HeadlessWindow frame{nullptr, 720, 380, "HostFrame"};
    // The margins here are as small as in the growing case, so it is the class name that stops the
    // walk. Only the editor's own window gets the new size.
    HeadlessWindow mdi{&frame, 712, 350, "MDIClient"};
    QZ_AGG_ViewMan viewMan(&fake, nullptr, nullptr, reinterpret_cast<void*>(mdi.handle()));
    QZ_WindowsWindow window(712, 350, reinterpret_cast<void*>(mdi.handle()), &viewMan);
    window.resizeHostFrames(800, 400);
    BOOST_TEST(window.getWindow()->width() == 800);
    BOOST_TEST(mdi.width() == 712);
    BOOST_TEST(frame.width() == 720);
}

BOOST_AUTO_TEST_CASE(aParentThatIsNoWindow_givesAnEditorWithoutWindow_notACrash)
{
    FakeViewInterface fake;
    QZ_AGG_ViewMan viewMan(&fake, nullptr, nullptr, nullptr);
    TraceCapture trace;
    // Set before the window is constructed, because the constructor is what tries to reach the
    // display.
    ScopedEnv display("DISPLAY", ":987");
    // No display: a number that names no window of ours makes no window.
    QZ_WindowsWindow window(100, 100, reinterpret_cast<void*>(std::uintptr_t(0x7FFFFFF0)), &viewMan);
    BOOST_TEST(!window.getWindow());
    BOOST_TEST(!window.getHandle());
    BOOST_TEST(trace.contains("no window could be made"));
    // The class is registered before the window is made, so the editor holds its count even
    // without one.
    BOOST_TEST(QZ_WindowsWindow::getRegistrationCount() == 1);
}

BOOST_AUTO_TEST_SUITE_END()
