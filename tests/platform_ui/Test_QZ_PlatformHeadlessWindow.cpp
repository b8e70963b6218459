// The headless window: injected mouse and key events, system queries, the timer, painting and presenting.
#include "QZ_PlatformHeadlessWindow.h"
#include "TestFolder.h"

#include <boost/test/unit_test.hpp>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

using namespace QZ_Platform;

namespace
{
// Logs every event as a line, and what the system queries answer during it.
class RecordingSink : public EventSink
{
public:
    // Mouse lines read "what x,y mN". N is the modifiers of a press or double click, the held
    // value of a move, and 0 for a release, which carries none.
    std::vector<std::string> events;
    std::vector<PixelRect> painted;
    int timerTicks = 0;
    // The answer keyDown() gives, which HeadlessWindow::key() hands back to its caller.
    bool consumeKeys = true;

    void mouseDown(PixelPoint p, int modifiers) override { add("down", p, modifiers); }
    void mouseMove(PixelPoint p, int held) override { add("move", p, held); }
    void mouseUp(PixelPoint p) override { add("up", p, 0); }
    void doubleClick(PixelPoint p, int modifiers) override { add("double", p, modifiers); }
    // Has its own line format because of the amount, which is streamed as a float: 1.0 appears as
    // "a1".
    void wheel(PixelPoint p, int modifiers, float amount) override
    {
        std::ostringstream line;
        line << "wheel " << p.x << "," << p.y << " m" << modifiers << " a" << amount;
        events.push_back(line.str());
    }
    bool keyDown(Key key, int modifiers) override
    {
        events.push_back(std::string("key ") + keyName(key) + " m" + std::to_string(modifiers));
        return consumeKeys;
    }
    void timer() override { ++timerTicks; }
    void paint(const PixelRect& area) override { painted.push_back(area); }
    void captureLost() override { events.push_back("captureLost"); }

private:
    void add(const char* what, PixelPoint p, int value)
    {
        std::ostringstream line;
        line << what << " " << p.x << "," << p.y << " m" << value;
        events.push_back(line.str());
    }
};

struct WindowFixture
{
    // Declared before window, which takes its address as parent and has to be destroyed first.
    HeadlessWindow host{nullptr, 900, 600, "HostFrame"};
    HeadlessWindow window{&host, 712, 350};
    RecordingSink sink;
    WindowFixture()
    {
        // Together with the position below this puts the window at 110,70 on the screen.
        host.setScreenOrigin({100, 50});
        window.setPosition({10, 20});
        window.setEventSink(&sink);
    }
};
} // namespace

BOOST_FIXTURE_TEST_SUITE(headlessWindow, WindowFixture)

BOOST_AUTO_TEST_CASE(injectedMouseEvents_reachTheSinkInOrder)
{
    // In the log Shift is 1, Context 2, Control 4 and Alt 8. The press therefore shows 5, while
    // the drags after it show 1: the held value keeps Shift but not Control.
    window.mouseDown(5, 6, kModifierShift | kModifierControl);
    window.drag(7, 8);
    // Points outside the window are passed on as they are, as a drag may leave it.
    window.drag(-3, 400);
    window.up(9, 10);
    window.move(1, 2);
    window.doubleClick(3, 4, kModifierAlt);
    window.up(3, 4);
    window.mouseDown(11, 12, kModifierContext);
    const std::vector<std::string> expected = {
        "down 5,6 m5", "move 7,8 m1",   "move -3,400 m1", "up 9,10 m0",
        "move 1,2 m0", "double 3,4 m8", "up 3,4 m0",      "down 11,12 m2",
    };
    BOOST_TEST(sink.events == expected, boost::test_tools::per_element());
}

BOOST_AUTO_TEST_CASE(systemQueries_answerTheStateOfTheLastEvent)
{
    window.mouseDown(5, 6, kModifierContext | kModifierShift);
    // The window's screen origin 110,70 plus the point 5,6.
    BOOST_TEST((cursorPosition() == PixelPoint{115, 76}));
    // The held value mixes the context button with the Shift key, while modifierKeys() reports
    // keys only. After the button goes up, Shift alone remains in both.
    BOOST_TEST(mouseButtons() == (kModifierContext | kModifierShift));
    BOOST_TEST(modifierKeys() == kModifierShift);
    BOOST_TEST((inputState().buttons & kButtonSecondary) != 0);
    window.up(5, 6);
    BOOST_TEST(inputState().buttons == 0);
    BOOST_TEST(mouseButtons() == kModifierShift);
}

BOOST_AUTO_TEST_CASE(wheel_usesTheLastPointAndPassesZeroOn)
{
    // The wheel calls below carry no point, so they use this one. It is also the first event in
    // the log, which is why the wheel lines start at index 1.
    window.move(30, 40);
    window.wheel(1.0f, kModifierControl);
    window.wheel(0.0f);
    window.wheel(-1.0f);
    BOOST_TEST(sink.events.at(1) == "wheel 30,40 m4 a1");
    BOOST_TEST(sink.events.at(2) == "wheel 30,40 m0 a0");
    BOOST_TEST(sink.events.at(3) == "wheel 30,40 m0 a-1");
}

BOOST_AUTO_TEST_CASE(keys_reachTheSinkWithTheirAnswer)
{
    BOOST_TEST(window.key(Key::F1, kModifierShift));
    sink.consumeKeys = false;
    BOOST_TEST(!window.key(Key::Space));
    BOOST_TEST(sink.events.at(0) == "key F1 m1");
    BOOST_TEST(sink.events.at(1) == "key Space m0");
}

BOOST_AUTO_TEST_CASE(timer_ticksOncePerWholePeriod)
{
    window.startTimer(25);
    // 100 ms at a period of 25 ms make four ticks. The return value is the number of ticks sent.
    BOOST_TEST(window.advance(100) == 4);
    BOOST_TEST(sink.timerTicks == 4);
    BOOST_TEST(window.advance(24) == 0);
    BOOST_TEST(window.advance(1) == 1); // the 24 ms carried over
    // Sends ticks directly, without any time passing. With the 4 and the 1 from before this makes
    // 8.
    BOOST_TEST(window.tick(3) == 3);
    BOOST_TEST(sink.timerTicks == 8);
    window.stopTimer();
    // With the timer stopped, time may pass without ticks.
    BOOST_TEST(window.advance(1000) == 0);
    BOOST_TEST(sink.timerTicks == 8);
}

BOOST_AUTO_TEST_CASE(paintRequests_collectIntoOneClippedArea)
{
    // With nothing requested, paint() returns false and the sink is not called.
    BOOST_TEST(!window.paint());
    window.requestPaint({10, 10, 5, 5});
    window.requestPaint({700, 300, 50, 100});
    BOOST_TEST(window.paint());
    BOOST_TEST_REQUIRE(sink.painted.size() == 1u);
    // The two requests span x from 10 to 750 and y from 10 to 400. Clipped to 712 by 350 this
    // leaves 702 by 340.
    BOOST_TEST((sink.painted[0] == PixelRect{10, 10, 702, 340}));
    // Painting used up the request.
    BOOST_TEST(!window.paint());
    window.requestPaint({800, 0, 10, 10}); // outside the window
    BOOST_TEST(!window.paint());
}

BOOST_AUTO_TEST_CASE(present_showsTheMapAndLogsTheArea)
{
    PixelMap context(712, 350);
    context.fill({0, 0, 712, 350}, {0, 0, 255, 255});
    context.fill({20, 30, 10, 10}, {255, 128, 0, 255});
    // The first rectangle is taken from the map, the second says where it goes in the window. The
    // result is the area of the window that changed.
    const PixelRect changed = window.present(context, {20, 30, 10, 10}, {20, 30, 10, 10});
    BOOST_TEST((changed == PixelRect{20, 30, 10, 10}));
    BOOST_TEST((window.pixel(20, 30) == Rgba{255, 128, 0, 255}));
    BOOST_TEST((window.pixel(29, 39) == Rgba{255, 128, 0, 255}));
    // Columns 20 to 29 were presented, so 30 is the first one still untouched, although the map is
    // blue there.
    BOOST_TEST((window.pixel(30, 30) == Rgba{})); // only the presented rectangle
    // Four bytes a pixel: row 30 of 712 pixels, then column 20. The colour has no blue and full
    // red, so the first byte tells the two byte orders apart.
    BOOST_TEST(window.surface().bits()[(30 * 712 + 20) * 4] == 0); // blue byte first
    BOOST_TEST(context.bits()[(30 * 712 + 20) * 4] == 255);        // the source kept R first
    BOOST_TEST_REQUIRE(window.presentLog().size() == 1u);
    BOOST_TEST((window.presentLog()[0] == PixelRect{20, 30, 10, 10}));
}

BOOST_AUTO_TEST_CASE(present_atScaleTwoStretches)
{
    PixelMap context(4, 4);
    context.setRgba(1, 1, {9, 8, 7, 255});
    // Each pixel of the map covers two by two in the window, so 1,1 fills 2,2 to 3,3. The window's
    // 4,4 comes from the map's 2,2, which was never set.
    window.present(context, {0, 0, 4, 4}, {0, 0, 8, 8});
    BOOST_TEST((window.pixel(2, 2) == Rgba{9, 8, 7, 255}));
    BOOST_TEST((window.pixel(3, 3) == Rgba{9, 8, 7, 255}));
    BOOST_TEST((window.pixel(4, 4) == Rgba{}));
}

BOOST_AUTO_TEST_CASE(screenshot_isWritten)
{
    PixelMap context(712, 350);
    context.fill({100, 100, 200, 100}, {40, 200, 90, 255});
    window.present(context, context.bounds(), context.bounds());
    const std::string path = (runFolder() / "window.png").string();
    BOOST_TEST(window.saveScreenshot(path));
}

BOOST_AUTO_TEST_CASE(tree_parentChildrenAndScreenOrigin)
{
    BOOST_TEST(window.parent() == &host);
    BOOST_TEST_REQUIRE(host.children().size() == 1u);
    BOOST_TEST(host.children()[0] == &window);
    BOOST_TEST((window.screenOrigin() == PixelPoint{110, 70}));
    BOOST_TEST((window.screenRect() == PixelRect{110, 70, 712, 350}));
    BOOST_TEST(host.className() == "HostFrame");
    BOOST_TEST(Window::fromHandle(window.handle()) == &window);
    {
        HeadlessWindow child(&window, 10, 10);
        // A window joins its parent's children when it is built and leaves them when it ends.
        BOOST_TEST(window.children().size() == 1u);
    }
    BOOST_TEST(window.children().empty());
}

BOOST_AUTO_TEST_CASE(destroyedParent_leavesChildWithoutParent)
{
    auto parent = std::make_unique<HeadlessWindow>(nullptr, 10, 10);
    HeadlessWindow child(parent.get(), 5, 5);
    // Kept before the parent goes, so that the lookup afterwards can show the handle no longer
    // finds a window.
    const WindowHandle handle = parent->handle();
    parent.reset();
    BOOST_TEST(child.parent() == nullptr);
    BOOST_TEST(Window::fromHandle(handle) == nullptr);
}

BOOST_AUTO_TEST_CASE(setSize_resizesTheSurface)
{
    window.setSize(800, 450);
    BOOST_TEST(window.width() == 800);
    BOOST_TEST(window.height() == 450);
    BOOST_TEST(window.surface().width() == 800);
    BOOST_TEST(window.surface().height() == 450);
}

BOOST_AUTO_TEST_CASE(focusAndCapture_areOneWindowEach)
{
    window.focus();
    BOOST_TEST(window.hasFocus());
    host.focus();
    BOOST_TEST(!window.hasFocus());
    window.setCapture();
    BOOST_TEST(window.hasCapture());
    BOOST_TEST(Window::captureWindow() == &window);
    window.releaseCapture();
    BOOST_TEST(!window.hasCapture());
    // Giving up the capture oneself is reported in the same way as losing it.
    BOOST_TEST(sink.events.back() == "captureLost");
}

BOOST_AUTO_TEST_CASE(capture_takenAwayIsReported)
{
    window.setCapture();
    window.loseCapture();
    BOOST_TEST(sink.events == std::vector<std::string>{"captureLost"});
    window.setCapture();
    // The sink belongs to the window that had the capture, so it hears of the loss: the second
    // event after loseCapture().
    host.setCapture(); // another window grabs it
    BOOST_TEST(sink.events.size() == 2u);
    BOOST_TEST(!window.hasCapture());
    host.releaseCapture();
}

BOOST_AUTO_TEST_CASE(windowGoingAway_dropsFocusAndCapture)
{
    {
        HeadlessWindow temporary(nullptr, 5, 5);
        temporary.focus();
        temporary.setCapture();
    }
    // Focus and capture are kept outside the window, so a window that ends must clear both or they
    // would point to a destroyed object.
    BOOST_TEST(Window::focusedWindow() == nullptr);
    BOOST_TEST(Window::captureWindow() == nullptr);
}

BOOST_AUTO_TEST_SUITE_END()
