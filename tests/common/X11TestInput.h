// A user at the private Xvfb: real input events through the XTest extension on the test's own
// display connection, waits that keep the editor's loop running, and the X-Resource count of
// the windows a client holds. Header-only; the test links Xtst and XRes.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace TestX
{
class Input
{
public:
    explicit Input(Display* display) : display_(display) {}

    void moveTo(int screenX, int screenY)
    {
        XTestFakeMotionEvent(display_, -1, screenX, screenY, CurrentTime);
        XSync(display_, False);
    }
    // Moves onto a window point first.
    void moveTo(::Window window, int x, int y)
    {
        int rootX = 0;
        int rootY = 0;
        ::Window child = 0;
        XTranslateCoordinates(display_, window, DefaultRootWindow(display_), x, y, &rootX, &rootY, &child);
        moveTo(rootX, rootY);
    }
    void press(unsigned button)
    {
        XTestFakeButtonEvent(display_, button, True, CurrentTime);
        XSync(display_, False);
    }
    void release(unsigned button)
    {
        XTestFakeButtonEvent(display_, button, False, CurrentTime);
        XSync(display_, False);
    }
    void click(unsigned button = Button1)
    {
        press(button);
        release(button);
    }

    // Presses and lets go of the key of that keysym, with Shift and/or Control held. A keysym
    // the keyboard map lacks (é on Xvfb's US map) is put on a spare key code first.
    void key(KeySym sym, bool shift = false, bool control = false)
    {
        const KeyCode code = codeFor(sym);
        if (code == 0)
            return;
        if (control)
            XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, XK_Control_L), True, CurrentTime);
        if (shift)
            XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, XK_Shift_L), True, CurrentTime);
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        if (shift)
            XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, XK_Shift_L), False, CurrentTime);
        if (control)
            XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, XK_Control_L), False, CurrentTime);
        XSync(display_, False);
    }
    // Types Latin-1 text (UTF-8 in, each character as its keysym).
    void type(const std::string& utf8)
    {
        for (std::size_t i = 0; i < utf8.size();)
        {
            unsigned c = static_cast<unsigned char>(utf8[i]);
            if (c >= 0xC0 && c < 0xE0 && i + 1 < utf8.size())
            {
                c = ((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F);
                i += 2;
            }
            else
                ++i;
            if (c == '\n')
                key(XK_Return);
            else if (c >= 'A' && c <= 'Z')
                key(KeySym(c), true);
            else
                key(KeySym(c));
        }
    }

private:
    KeyCode codeFor(KeySym sym)
    {
        if (const KeyCode code = XKeysymToKeycode(display_, sym))
            return code;
        // A key code without a symbol: the highest such one gets it.
        int low = 0;
        int high = 0;
        XDisplayKeycodes(display_, &low, &high);
        int perCode = 0;
        KeySym* map = XGetKeyboardMapping(display_, KeyCode(low), high - low + 1, &perCode);
        if (!map)
            return 0;
        KeyCode spare = 0;
        for (int code = high; code >= low && spare == 0; --code)
        {
            bool empty = true;
            for (int i = 0; i < perCode; ++i)
                empty = empty && map[(code - low) * perCode + i] == NoSymbol;
            if (empty)
                spare = KeyCode(code);
        }
        XFree(map);
        if (spare == 0)
            return 0;
        KeySym both[2] = {sym, sym};
        XChangeKeyboardMapping(display_, spare, 2, both, 1);
        XSync(display_, False);
        // Clients learn of the new map through MappingNotify; give the server a moment.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return spare;
    }
    Display* display_;
};

// Runs step (the editor's loop: a host frame's runFor, or a window's) until done answers true
// or the time is up; answers done().
inline bool waitUntil(const std::function<bool()>& done, const std::function<void()>& step, int timeoutMs = 10000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done())
    {
        if (std::chrono::steady_clock::now() >= end)
            return done();
        step();
    }
    return true;
}

// How many windows the X client that made `anyWindowOfClient` holds now (-1 when the server
// cannot say).
inline int clientWindowCount(Display* display, ::Window anyWindowOfClient)
{
    int eventBase = 0;
    int errorBase = 0;
    if (!XResQueryExtension(display, &eventBase, &errorBase))
        return -1;
    XResType* types = nullptr;
    int count = 0;
    const Atom windowAtom = XInternAtom(display, "WINDOW", False);
    // An Xlib Status: non-zero when the server answered.
    if (!XResQueryClientResources(display, anyWindowOfClient, &count, &types))
        return -1;
    int windows = 0;
    for (int i = 0; i < count; ++i)
        if (types[i].resource_type == windowAtom)
            windows = int(types[i].count);
    XFree(types);
    return windows;
}

// Other clients' windows (menus, dialogs, a window manager's frames) may go between listing
// and reading them: from the first such look on, a query about a window that has gone is no
// failure of the test. Every other failed request still ends the program, as Xlib's own
// handler does. Process-wide; the editor's own traps put it back when they end.
inline void tolerateGoneWindows()
{
    static const auto installed = [] {
        static int (*fallback)(Display*, XErrorEvent*) = nullptr;
        fallback = XSetErrorHandler([](Display* display, XErrorEvent* error) -> int {
            const bool query = error->request_code == X_GetProperty || error->request_code == X_QueryTree ||
                               error->request_code == X_GetWindowAttributes || error->request_code == X_GetGeometry ||
                               error->request_code == X_TranslateCoords;
            if (query && (error->error_code == BadWindow || error->error_code == BadDrawable))
                return 0;
            return fallback ? fallback(display, error) : 0;
        });
        return true;
    }();
    (void)installed;
}

// The top-level windows (children of the root) that are mapped now, newest last.
inline std::vector<::Window> mappedTopLevels(Display* display)
{
    tolerateGoneWindows();
    std::vector<::Window> found;
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return found;
    for (unsigned i = 0; i < count; ++i)
    {
        XWindowAttributes info{};
        if (XGetWindowAttributes(display, children[i], &info) && info.map_state == IsViewable)
            found.push_back(children[i]);
    }
    if (children)
        XFree(children);
    return found;
}
// The program's window inside a window manager's frame: the frame's nearest descendant that
// bears WM_STATE; the window itself when none does (no window manager runs).
inline ::Window clientWindow(Display* display, ::Window frame)
{
    tolerateGoneWindows();
    const Atom state = XInternAtom(display, "WM_STATE", False);
    std::vector<::Window> level{frame};
    for (int depth = 0; depth < 4 && !level.empty(); ++depth)
    {
        std::vector<::Window> next;
        for (::Window w : level)
        {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display, w, state, 0, 0, False, AnyPropertyType, &type, &format, &count, &after,
                                   &data) == Success &&
                data)
                XFree(data);
            if (type != None)
                return w;
            ::Window root = 0, parent = 0;
            ::Window* children = nullptr;
            unsigned n = 0;
            if (XQueryTree(display, w, &root, &parent, &children, &n))
                next.insert(next.end(), children, children + n);
            if (children)
                XFree(children);
        }
        level = std::move(next);
    }
    return frame;
}

// A mapped top-level window (the program's, inside a window manager's frame) whose WM_NAME is
// that text, or 0.
inline ::Window findTopLevel(Display* display, const char* name)
{
    for (::Window frame : mappedTopLevels(display))
    {
        const ::Window w = clientWindow(display, frame);
        char* title = nullptr;
        const bool same = XFetchName(display, w, &title) && title && std::string(title) == name;
        if (title)
            XFree(title);
        if (same)
            return w;
    }
    return 0;
}
} // namespace TestX
