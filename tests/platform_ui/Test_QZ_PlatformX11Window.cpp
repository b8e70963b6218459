// The X11 window on a private Xvfb server. Skipped when Xvfb cannot be started.
#include "QZ_PlatformHeadlessWindow.h"
#include "QZ_PlatformX11Lib.h"
#include "QZ_PlatformX11Window.h"
#include "PrivateXServer.h"
#include "X11TestInput.h"

#include <boost/test/unit_test.hpp>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

using namespace QZ_Platform;
using TestX::PrivateXServer;
using TestX::xvfbAvailable;

namespace
{
class LogSink : public EventSink
{
public:
    std::vector<std::string> events;
    int paints = 0;
    Key left = Key(0); // a key the sink does not use

    void mouseDown(PixelPoint p, int m) override { add("down", p, m); }
    void mouseMove(PixelPoint p, int held) override { add("move", p, held); }
    void mouseUp(PixelPoint p) override { add("up", p, 0); }
    void doubleClick(PixelPoint p, int m) override { add("double", p, m); }
    void wheel(PixelPoint p, int m, float amount) override
    {
        add(amount > 0 ? "wheel+" : "wheel-", p, m);
    }
    bool keyDown(Key key, int m) override
    {
        events.push_back(std::string("key ") + keyName(key) + " m" + std::to_string(m));
        return key != left;
    }
    void timer() override { ++ticks; }
    void paint(const PixelRect&) override { ++paints; }
    int ticks = 0;

private:
    void add(const char* what, PixelPoint p, int value)
    {
        events.push_back(std::string(what) + " " + std::to_string(p.x) + "," + std::to_string(p.y) + " m" +
                         std::to_string(value));
    }
};

// The host's side: its own connection and a top-level window holding the editor.
struct HostFixture
{
    Display* display = nullptr;
    ::Window frame = 0;
    HostFixture()
    {
        display = XOpenDisplay(PrivateXServer::instance().displayName().c_str());
        BOOST_REQUIRE(display);
        frame = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 400, 300, 0, 0, 0);
        XMapWindow(display, frame);
        XSync(display, False);
    }
    ~HostFixture()
    {
        XDestroyWindow(display, frame);
        XCloseDisplay(display);
    }
    void send(::Window target, int type, unsigned detail, int x, int y, unsigned state)
    {
        XEvent event{};
        if (type == KeyPress)
        {
            event.xkey.type = KeyPress;
            event.xkey.display = display;
            event.xkey.window = target;
            event.xkey.keycode = detail;
            event.xkey.state = state;
            event.xkey.same_screen = True;
        }
        else
        {
            event.xbutton.type = type;
            event.xbutton.display = display;
            event.xbutton.window = target;
            event.xbutton.button = detail;
            event.xbutton.x = x;
            event.xbutton.y = y;
            event.xbutton.state = state;
            event.xbutton.same_screen = True;
        }
        const long mask = type == KeyPress ? KeyPressMask : (type == ButtonPress ? ButtonPressMask : ButtonReleaseMask);
        XSendEvent(display, target, False, mask, &event);
        XSync(display, False);
    }
    // The keysyms of the key presses that reached the frame (it asks for them), and whether
    // each was sent by a client.
    std::vector<std::pair<KeySym, bool>> keysHeard()
    {
        std::vector<std::pair<KeySym, bool>> heard;
        XSync(display, False);
        XEvent event;
        while (XCheckTypedWindowEvent(display, frame, KeyPress, &event))
            heard.emplace_back(XLookupKeysym(&event.xkey, 0), event.xkey.send_event != 0);
        return heard;
    }
    // The same, waiting (up to ten seconds) until that many have come, running the editor's
    // loop meanwhile: its window passes them on as it handles the keys.
    std::vector<std::pair<KeySym, bool>> keysHeardOnceThere(std::size_t count, X11Window& editor)
    {
        std::vector<std::pair<KeySym, bool>> heard;
        TestX::waitUntil(
            [&] {
                for (const auto& key : keysHeard())
                    heard.push_back(key);
                return heard.size() >= count;
            },
            [&] { editor.runFor(10); });
        return heard;
    }
    unsigned long pixelAt(::Window window, int x, int y)
    {
        XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
        BOOST_REQUIRE(image);
        const unsigned long value = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return value & 0xFFFFFF;
    }
};
} // namespace

BOOST_AUTO_TEST_SUITE(x11Window, *boost::unit_test::precondition(&xvfbAvailable))

BOOST_FIXTURE_TEST_CASE(child_presentsLikeTheHeadlessWindow, HostFixture)
{
    auto window = X11Window::create(frame, 200, 100, PrivateXServer::instance().displayName().c_str());
    BOOST_TEST_REQUIRE(window.get());
    LogSink sink;
    window->setEventSink(&sink);
    // The first expose asks for a paint.
    BOOST_TEST(TestX::waitUntil([&] { return sink.paints >= 1; }, [&] { window->runFor(10); }));

    PixelMap picture(100, 50);
    picture.fill(picture.bounds(), {10, 20, 30, 255});
    picture.fill({10, 10, 20, 5}, {250, 128, 3, 255});
    window->present(picture, picture.bounds(), {0, 0, 200, 100}); // stretched twice
    HeadlessWindow headless(nullptr, 200, 100);
    headless.present(picture, picture.bounds(), {0, 0, 200, 100});
    XSync(display, False);
    const ::Window child = ::Window(window->nativeWindow());
    for (int y = 0; y < 100; y += 7)
        for (int x = 0; x < 200; x += 9)
        {
            const Rgba expected = headless.pixel(x, y);
            const unsigned long rgb = (unsigned long)expected.r << 16 | (unsigned long)expected.g << 8 | expected.b;
            BOOST_TEST_REQUIRE(pixelAt(child, x, y) == rgb);
        }
    BOOST_TEST(pixelAt(child, 25, 22) == 0xFA8003ul);
}

BOOST_FIXTURE_TEST_CASE(child_reportsInputToTheSink, HostFixture)
{
    auto window = X11Window::create(frame, 200, 100, PrivateXServer::instance().displayName().c_str());
    BOOST_TEST_REQUIRE(window.get());
    LogSink sink;
    window->setEventSink(&sink);
    window->runFor(50);
    const ::Window child = ::Window(window->nativeWindow());
    send(child, ButtonPress, Button3, 12, 34, ShiftMask);
    send(child, ButtonRelease, Button3, 13, 35, ShiftMask | Button3Mask);
    send(child, ButtonPress, Button4, 5, 6, ControlMask);
    send(child, KeyPress, XKeysymToKeycode(display, XK_F1), 0, 0, 0);
    send(child, KeyPress, XKeysymToKeycode(display, XK_a), 0, 0, Mod1Mask);
    const std::vector<std::string> expected = {"down 12,34 m3", "up 13,35 m0", "wheel+ 5,6 m4", "key F1 m0",
                                               "key A m8"};
    TestX::waitUntil([&] { return sink.events.size() >= expected.size(); }, [&] { window->runFor(10); });
    BOOST_TEST(sink.events == expected, boost::test_tools::per_element());
}

// Keys reach the editor's window while the pointer is over it, even though the host's window
// has the focus; those the editor leaves go on to the host. A key the host sent it (as an
// XEmbed embedder forwards keys) never goes back, or the two would pass it to and fro.
BOOST_FIXTURE_TEST_CASE(child_passesTheKeysItLeavesToTheHost_butNeverThoseTheHostSent, HostFixture)
{
    auto window = X11Window::create(frame, 200, 100, PrivateXServer::instance().displayName().c_str());
    BOOST_TEST_REQUIRE(window.get());
    LogSink sink;
    sink.left = Key::Space;
    window->setEventSink(&sink);
    const ::Window child = ::Window(window->nativeWindow());
    XSelectInput(display, frame, KeyPressMask);
    XSetInputFocus(display, frame, RevertToParent, CurrentTime);
    window->runFor(50);
    TestX::Input user(display);
    user.moveTo(child, 50, 50);
    user.key(XK_F1);
    user.key(XK_space, false, true);
    const std::vector<std::string> expected = {"move 50,50 m0", "key F1 m0", "key Control m0", "key Space m4"};
    TestX::waitUntil([&] { return sink.events.size() >= expected.size(); }, [&] { window->runFor(10); });
    BOOST_TEST(sink.events == expected, boost::test_tools::per_element());
    const std::vector<std::pair<KeySym, bool>> passed = {{XK_space, true}};
    BOOST_TEST(keysHeardOnceThere(passed.size(), *window) == passed);

    send(child, KeyPress, XKeysymToKeycode(display, XK_space), 0, 0, 0);
    TestX::waitUntil([&] { return sink.events.size() > expected.size(); }, [&] { window->runFor(10); });
    BOOST_TEST(sink.events.back() == "key Space m0");
    BOOST_TEST(keysHeard().empty());

    // The focus on the editor's own window (the host put it there): to the host's window.
    XSetInputFocus(display, child, RevertToParent, CurrentTime);
    user.key(XK_space);
    BOOST_TEST(keysHeardOnceThere(passed.size(), *window) == passed);
}

BOOST_FIXTURE_TEST_CASE(child_timerTicksWhileTheLoopRuns, HostFixture)
{
    auto window = X11Window::create(frame, 50, 50, PrivateXServer::instance().displayName().c_str());
    BOOST_TEST_REQUIRE(window.get());
    LogSink sink;
    window->setEventSink(&sink);
    window->startTimer(25);
    BOOST_TEST(TestX::waitUntil([&] { return sink.ticks >= 3; }, [&] { window->runFor(10); }));
    window->stopTimer();
    const int before = sink.ticks;
    window->runFor(100);
    BOOST_TEST(sink.ticks == before);
}

BOOST_FIXTURE_TEST_CASE(child_resizesAndKnowsItsScreenPlace, HostFixture)
{
    XMoveWindow(display, frame, 30, 40);
    XSync(display, False);
    auto window = X11Window::create(frame, 50, 50, PrivateXServer::instance().displayName().c_str());
    BOOST_TEST_REQUIRE(window.get());
    window->setPosition({5, 6});
    window->setSize(80, 60);
    XSync(display, False);
    XWindowAttributes info{};
    XGetWindowAttributes(display, ::Window(window->nativeWindow()), &info);
    BOOST_TEST(info.width == 80);
    BOOST_TEST(info.height == 60);
    BOOST_TEST(window->surface().width() == 80);
    const PixelPoint origin = window->screenOrigin();
    BOOST_TEST(origin.x == 35);
    BOOST_TEST(origin.y == 46);
}

// An embedder that speaks XEmbed reads _XEMBED_INFO when it takes the window: version 0, and
// XEMBED_MAPPED set, or it keeps the window unmapped.
BOOST_FIXTURE_TEST_CASE(child_carriesXEmbedInfo_askingToBeMapped, HostFixture)
{
    auto window = X11Window::create(frame, 50, 50, PrivateXServer::instance().displayName().c_str());
    BOOST_TEST_REQUIRE(window.get());
    const Atom info = XInternAtom(display, "_XEMBED_INFO", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    BOOST_TEST_REQUIRE(XGetWindowProperty(display, ::Window(window->nativeWindow()), info, 0, 2, False, info, &type,
                                          &format, &count, &after, &data) == Success);
    BOOST_TEST(type == info);
    BOOST_TEST(format == 32);
    BOOST_TEST_REQUIRE(count == 2ul);
    const long* values = reinterpret_cast<const long*>(data);
    BOOST_TEST(values[0] == 0);
    BOOST_TEST((values[1] & 1) == 1);
    XFree(data);
}

// An embedder as JUCE's is: its own unmapped window holds the editor's, it watches that
// window's substructure, and it maps it only once it has taken the editor's window. Here it
// read the editor's creation into its queue and lost it. Until the editor is first exposed,
// its window unmaps and maps itself again now and then, which the embedder hears; once
// exposed, it does so no more.
BOOST_FIXTURE_TEST_CASE(child_remindsItsEmbedderUntilItIsExposed, HostFixture)
{
    const ::Window embedding = XCreateSimpleWindow(display, frame, 0, 0, 50, 50, 0, 0, 0);
    XSelectInput(display, embedding, SubstructureNotifyMask);
    XSync(display, False);
    auto window = X11Window::create(embedding, 50, 50, PrivateXServer::instance().displayName().c_str());
    BOOST_TEST_REQUIRE(window.get());
    LogSink sink;
    window->setEventSink(&sink);
    XSync(display, False);
    auto drained = [&] {
        int maps = 0;
        while (XPending(display) > 0)
        {
            XEvent event;
            XNextEvent(display, &event);
            maps += event.type == MapNotify && event.xmap.window == ::Window(window->nativeWindow());
        }
        return maps;
    };
    drained();

    int reminders = 0;
    BOOST_TEST(TestX::waitUntil(
        [&] {
            XSync(display, False);
            reminders += drained();
            return reminders >= 1;
        },
        [&] { window->runFor(10); }));
    BOOST_TEST(sink.paints == 0);

    XMapWindow(display, embedding);
    XSync(display, False);
    BOOST_TEST(TestX::waitUntil([&] { return sink.paints >= 1; }, [&] { window->runFor(10); }));
    XSync(display, False);
    drained();
    window->runFor(1600);
    XSync(display, False);
    BOOST_TEST(drained() == 0);
    XDestroyWindow(display, embedding);
}

BOOST_AUTO_TEST_CASE(create_failsCleanlyForAMissingParentOrDisplay)
{
    BOOST_TEST(!X11Window::create(0x7FFFFF0ul, 10, 10, PrivateXServer::instance().displayName().c_str()));
    BOOST_TEST(!X11Window::create(1, 10, 10, ":4242"));
    BOOST_TEST(!X11Window::create(1, 0, 10, PrivateXServer::instance().displayName().c_str()));
}

// The editor's connection counts its own failed requests only: a request that failed on another
// connection of the process meanwhile (the host's, a test's) is that connection's business.
BOOST_AUTO_TEST_CASE(errorTrap_countsTheFailuresOfItsOwnConnectionOnly)
{
    Display* editor = XOpenDisplay(PrivateXServer::instance().displayName().c_str());
    Display* other = XOpenDisplay(PrivateXServer::instance().displayName().c_str());
    BOOST_TEST_REQUIRE((editor && other));
    // The other connection's failure reaches the handler the process had (which lets it pass).
    TestX::tolerateGoneWindows();
    const ::Window gone = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(other, gone);
    XSync(other, False);
    auto query = [gone](Display* display) {
        XWindowAttributes info{};
        XGetWindowAttributes(display, gone, &info);
        XSync(display, False);
    };
    {
        X11::ErrorTrap trap(editor);
        query(other);
        BOOST_TEST(!trap.anyFailed());
        {
            X11::ErrorTrap inner(editor);
            query(editor);
            BOOST_TEST(inner.anyFailed());
        }
        BOOST_TEST(trap.anyFailed());
    }
    {
        X11::ErrorTrap trap(editor);
        BOOST_TEST(!trap.anyFailed());
    }
    XCloseDisplay(other);
    XCloseDisplay(editor);
}

BOOST_AUTO_TEST_SUITE_END()
