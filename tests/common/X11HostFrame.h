// The host's side of an editor in a real X11 window on the private Xvfb: the test's own display
// connection and a mapped top-level frame window (800 x 600, titled "Host") that the editor is
// attached to, and what the server shows of it. Made and used on the test's thread;
// header-only, the test links X11.
#pragma once

#include "PrivateXServer.h"
#include "QZ_PlatformPixelMap.h"
#include "X11TestInput.h"

#include <boost/test/unit_test.hpp>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace TestX
{
struct HostFrame
{
    Display* display = nullptr;
    ::Window frame = 0;

    // Whether the frame takes the keyboard focus once it is mapped, as a host's window the
    // user works in does.
    enum class Focus
    {
        Left,
        Taken
    };

    explicit HostFrame(Focus focus = Focus::Left)
    {
        display = XOpenDisplay(PrivateXServer::instance().displayName().c_str());
        BOOST_REQUIRE(display);
        frame = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 800, 600, 0, 0, 0);
        XStoreName(display, frame, "Host");
        XMapWindow(display, frame);
        XSync(display, False);
        // A window manager maps it in its own time; focus goes only to a window that is shown.
        BOOST_REQUIRE(waitUntil([this] { return viewable(); },
                                [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }, 5000));
        if (focus == Focus::Taken)
        {
            XSetInputFocus(display, frame, RevertToParent, CurrentTime);
            XSync(display, False);
        }
    }
    ~HostFrame()
    {
        XDestroyWindow(display, frame);
        XCloseDisplay(display);
    }
    HostFrame(const HostFrame&) = delete;
    HostFrame& operator=(const HostFrame&) = delete;

    bool viewable() const
    {
        XWindowAttributes info{};
        return XGetWindowAttributes(display, frame, &info) && info.map_state == IsViewable;
    }
    // The window that has the keyboard focus now.
    ::Window focus() const
    {
        ::Window focused = 0;
        int revert = 0;
        XGetInputFocus(display, &focused, &revert);
        return focused;
    }
    // From now on the frame asks for the key presses that reach it, as a host's window does.
    void hearKeys()
    {
        XSelectInput(display, frame, KeyPressMask);
        XSync(display, False);
    }
    // The key presses that reached the frame since the last look (hearKeys first), oldest first.
    std::vector<XKeyEvent> keysHeard()
    {
        std::vector<XKeyEvent> heard;
        XSync(display, False);
        XEvent event;
        while (XCheckTypedWindowEvent(display, frame, KeyPress, &event))
            heard.push_back(event.xkey);
        return heard;
    }
    // The editor's window: the frame's first child (0 when there is none).
    ::Window editorWindow() const
    {
        ::Window root = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        ::Window found = 0;
        if (XQueryTree(display, frame, &root, &parent, &children, &count) && count > 0)
            found = children[0];
        if (children)
            XFree(children);
        return found;
    }
    // What the server shows in a rectangle of a window, as opaque RGBA; an empty map when the
    // server gives no image.
    QZ_Platform::PixelMap capture(::Window window, int x, int y, int width, int height) const
    {
        XImage* image = XGetImage(display, window, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
        if (!image)
            return QZ_Platform::PixelMap{};
        QZ_Platform::PixelMap picture(width, height);
        for (int py = 0; py < height; ++py)
            for (int px = 0; px < width; ++px)
            {
                const unsigned long p = XGetPixel(image, px, py);
                picture.setRgba(px, py, {std::uint8_t((p >> 16) & 0xFF), std::uint8_t((p >> 8) & 0xFF),
                                         std::uint8_t(p & 0xFF), 255});
            }
        XDestroyImage(image);
        return picture;
    }
};

// Pixels whose colour differs (alpha aside) between two pictures, over the first one's size.
inline int differingPixels(const QZ_Platform::PixelMap& a, const QZ_Platform::PixelMap& b)
{
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
        {
            const QZ_Platform::Rgba p = a.rgbaAt(x, y);
            const QZ_Platform::Rgba q = b.rgbaAt(x, y);
            differing += p.r != q.r || p.g != q.g || p.b != q.b;
        }
    return differing;
}
} // namespace TestX
