// The editor window on an X11 display: creation, events and geometry.
#include "QZ_PlatformX11Window.h"

#include "QZ_Platform.h"
#include "QZ_PlatformLibrary.h"
#include "QZ_PlatformTimers.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

#include <type_traits>

namespace QZ_Platform
{
namespace
{
// Xlib, opened when the first editor window needs it.
struct Xlib
{
    decltype(&::XOpenDisplay) XOpenDisplay = nullptr;
    decltype(&::XCloseDisplay) XCloseDisplay = nullptr;
    decltype(&::XCreateWindow) XCreateWindow = nullptr;
    decltype(&::XDestroyWindow) XDestroyWindow = nullptr;
    decltype(&::XMapWindow) XMapWindow = nullptr;
    decltype(&::XResizeWindow) XResizeWindow = nullptr;
    decltype(&::XMoveWindow) XMoveWindow = nullptr;
    decltype(&::XGetWindowAttributes) XGetWindowAttributes = nullptr;
    decltype(&::XTranslateCoordinates) XTranslateCoordinates = nullptr;
    decltype(&::XSetInputFocus) XSetInputFocus = nullptr;
    decltype(&::XCreateGC) XCreateGC = nullptr;
    decltype(&::XFreeGC) XFreeGC = nullptr;
    decltype(&::XCreateImage) XCreateImage = nullptr;
    decltype(&::XPutImage) XPutImage = nullptr;
    decltype(&::XFlush) XFlush = nullptr;
    decltype(&::XSync) XSync = nullptr;
    decltype(&::XSetErrorHandler) XSetErrorHandler = nullptr;
    decltype(&::XPending) XPending = nullptr;
    decltype(&::XNextEvent) XNextEvent = nullptr;
    decltype(&::XLookupKeysym) XLookupKeysym = nullptr;
};

// All of Xlib's functions, or null (with a debug line) when the library is missing.
const Xlib* xlib()
{
    static const Xlib* const loaded = [] {
        static LazyLibrary library("libX11.so.6");
        static Xlib functions;
        bool complete = true;
        auto bind = [&](auto& slot, const char* name) {
            slot = library.function<std::remove_pointer_t<std::remove_reference_t<decltype(slot)>>>(name);
            complete = complete && slot;
        };
        bind(functions.XOpenDisplay, "XOpenDisplay");
        bind(functions.XCloseDisplay, "XCloseDisplay");
        bind(functions.XCreateWindow, "XCreateWindow");
        bind(functions.XDestroyWindow, "XDestroyWindow");
        bind(functions.XMapWindow, "XMapWindow");
        bind(functions.XResizeWindow, "XResizeWindow");
        bind(functions.XMoveWindow, "XMoveWindow");
        bind(functions.XGetWindowAttributes, "XGetWindowAttributes");
        bind(functions.XTranslateCoordinates, "XTranslateCoordinates");
        bind(functions.XSetInputFocus, "XSetInputFocus");
        bind(functions.XCreateGC, "XCreateGC");
        bind(functions.XFreeGC, "XFreeGC");
        bind(functions.XCreateImage, "XCreateImage");
        bind(functions.XPutImage, "XPutImage");
        bind(functions.XFlush, "XFlush");
        bind(functions.XSync, "XSync");
        bind(functions.XSetErrorHandler, "XSetErrorHandler");
        bind(functions.XPending, "XPending");
        bind(functions.XNextEvent, "XNextEvent");
        bind(functions.XLookupKeysym, "XLookupKeysym");
        return complete ? &functions : nullptr;
    }();
    return loaded;
}

// Xlib's default error handler ends the process; while we make calls that may fail on a
// foreign window, errors are only noted.
int noteXError(Display*, XErrorEvent*)
{
    debugOutput("X11 request failed\n");
    return 0;
}

class ErrorTrap
{
public:
    explicit ErrorTrap(Display* display) : display_(display)
    {
        xlib()->XSync(display_, False);
        previous_ = xlib()->XSetErrorHandler(&ErrorTrap::handler);
        failed() = false;
    }
    ~ErrorTrap()
    {
        xlib()->XSync(display_, False);
        xlib()->XSetErrorHandler(previous_);
    }
    bool anyFailed()
    {
        xlib()->XSync(display_, False);
        return failed();
    }

private:
    static bool& failed()
    {
        static bool flag = false;
        return flag;
    }
    static int handler(Display* display, XErrorEvent* error)
    {
        failed() = true;
        return noteXError(display, error);
    }
    Display* display_;
    int (*previous_)(Display*, XErrorEvent*) = nullptr;
};

int modifiersOf(unsigned state)
{
    return ((state & ShiftMask) ? kModifierShift : 0) | ((state & ControlMask) ? kModifierControl : 0) |
           ((state & Mod1Mask) ? kModifierAlt : 0) | ((state & Mod4Mask) ? kModifierContext : 0);
}

int buttonsOf(unsigned state)
{
    return ((state & Button1Mask) ? kButtonPrimary : 0) | ((state & Button3Mask) ? kButtonSecondary : 0) |
           ((state & Button2Mask) ? kButtonMiddle : 0);
}

int buttonBit(unsigned button)
{
    switch (button)
    {
    case Button1:
        return kButtonPrimary;
    case Button2:
        return kButtonMiddle;
    case Button3:
        return kButtonSecondary;
    default:
        return 0;
    }
}

Key keyOf(KeySym sym)
{
    if (sym >= XK_a && sym <= XK_z)
        return Key(int(Key::A) + int(sym - XK_a));
    if (sym >= XK_A && sym <= XK_Z)
        return Key(int(Key::A) + int(sym - XK_A));
    if (sym >= XK_0 && sym <= XK_9)
        return Key(int(Key::Digit0) + int(sym - XK_0));
    if (sym >= XK_F1 && sym <= XK_F12)
        return Key(int(Key::F1) + int(sym - XK_F1));
    switch (sym)
    {
    case XK_Escape:
        return Key::Escape;
    case XK_Left:
        return Key::Left;
    case XK_Up:
        return Key::Up;
    case XK_Right:
        return Key::Right;
    case XK_Down:
        return Key::Down;
    case XK_space:
        return Key::Space;
    case XK_Return:
    case XK_KP_Enter:
        return Key::Enter;
    case XK_Tab:
        return Key::Tab;
    case XK_BackSpace:
        return Key::Backspace;
    case XK_Delete:
        return Key::Delete;
    case XK_Insert:
        return Key::Insert;
    case XK_Home:
        return Key::Home;
    case XK_End:
        return Key::End;
    case XK_Page_Up:
        return Key::PageUp;
    case XK_Page_Down:
        return Key::PageDown;
    case XK_Shift_L:
    case XK_Shift_R:
        return Key::Shift;
    case XK_Control_L:
    case XK_Control_R:
        return Key::Control;
    case XK_Alt_L:
    case XK_Alt_R:
        return Key::Alt;
    default:
        return Key(0); // X11 headers take the enumerator's name for a macro
    }
}
} // namespace

struct X11Window::Native
{
    Display* display = nullptr;
    ::Window window = 0;
    GC gc = nullptr;
    Visual* visual = nullptr;
    int depth = 0;
    bool canPut = false;
};

std::unique_ptr<X11Window> X11Window::create(unsigned long parentWindow, int width, int height,
                                             const char* displayName)
{
    if (width <= 0 || height <= 0 || parentWindow == 0)
        return nullptr;
    if (!xlib())
        return nullptr;
    auto native = std::make_unique<Native>();
    native->display = xlib()->XOpenDisplay(displayName);
    if (!native->display)
        return nullptr;
    {
        ErrorTrap trap(native->display);
        XSetWindowAttributes attributes{};
        attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                                KeyPressMask | StructureNotifyMask | FocusChangeMask;
        attributes.background_pixel = 0;
        native->window = xlib()->XCreateWindow(native->display, ::Window(parentWindow), 0, 0, unsigned(width),
                                               unsigned(height), 0, CopyFromParent, InputOutput,
                                               CopyFromParent, CWEventMask | CWBackPixel, &attributes);
        XWindowAttributes info{};
        if (trap.anyFailed() || !native->window ||
            !xlib()->XGetWindowAttributes(native->display, native->window, &info) || trap.anyFailed())
        {
            native->window = 0;
        }
        else
        {
            native->visual = info.visual;
            native->depth = info.depth;
            native->canPut = (info.depth == 24 || info.depth == 32) && info.visual->red_mask == 0xFF0000 &&
                             info.visual->green_mask == 0xFF00 && info.visual->blue_mask == 0xFF;
            if (!native->canPut)
                debugOutput("X11Window: the visual is not 8-bit TrueColor; nothing will be shown\n");
            native->gc = xlib()->XCreateGC(native->display, native->window, 0, nullptr);
            xlib()->XMapWindow(native->display, native->window);
        }
    }
    if (!native->window)
    {
        xlib()->XCloseDisplay(native->display);
        return nullptr;
    }
    xlib()->XFlush(native->display);
    return std::unique_ptr<X11Window>(new X11Window(std::move(native), width, height));
}

X11Window::X11Window(std::unique_ptr<Native> native, int width, int height)
    : Window(nullptr, width, height, "X11Window", std::make_unique<ThreadTimer>()), native_(std::move(native))
{
}

X11Window::~X11Window()
{
    stopTimer();
    {
        // The host may have destroyed its window, and ours with it, already.
        ErrorTrap trap(native_->display);
        if (native_->gc)
            xlib()->XFreeGC(native_->display, native_->gc);
        xlib()->XDestroyWindow(native_->display, native_->window);
    }
    xlib()->XCloseDisplay(native_->display);
}

unsigned long X11Window::nativeWindow() const
{
    return native_->window;
}

int X11Window::connectionNumber() const
{
    return ConnectionNumber(native_->display);
}

void X11Window::setSize(int width, int height)
{
    Window::setSize(width, height);
    if (width > 0 && height > 0)
        xlib()->XResizeWindow(native_->display, native_->window, unsigned(width), unsigned(height));
    xlib()->XFlush(native_->display);
}

void X11Window::setPosition(PixelPoint position)
{
    Window::setPosition(position);
    xlib()->XMoveWindow(native_->display, native_->window, position.x, position.y);
    xlib()->XFlush(native_->display);
}

PixelPoint X11Window::screenOrigin() const
{
    int x = 0, y = 0;
    ::Window child = 0;
    xlib()->XTranslateCoordinates(native_->display, native_->window, DefaultRootWindow(native_->display), 0,
                                  0, &x, &y, &child);
    return {x, y};
}

void X11Window::focus()
{
    Window::focus();
    XWindowAttributes info{};
    if (xlib()->XGetWindowAttributes(native_->display, native_->window, &info) &&
        info.map_state == IsViewable)
    {
        ErrorTrap trap(native_->display);
        xlib()->XSetInputFocus(native_->display, native_->window, RevertToParent, CurrentTime);
    }
}

void X11Window::surfaceChanged(const PixelRect& area)
{
    if (!native_->canPut || surface().empty())
        return;
    // The image borrows the surface's pixels (BGRA in memory = 0xAARRGGBB little-endian).
    XImage* image = xlib()->XCreateImage(
        native_->display, native_->visual, unsigned(native_->depth), ZPixmap, 0,
        reinterpret_cast<char*>(const_cast<std::uint8_t*>(surface().bits())), unsigned(surface().width()),
        unsigned(surface().height()), 32, int(surface().stride()));
    if (!image)
        return;
    image->byte_order = LSBFirst;
    xlib()->XPutImage(native_->display, native_->window, native_->gc, image, area.x, area.y, area.x, area.y,
              unsigned(area.width), unsigned(area.height));
    image->data = nullptr;
    XDestroyImage(image);
    xlib()->XFlush(native_->display);
}

void X11Window::handleEvent(const void* raw)
{
    const XEvent& event = *static_cast<const XEvent*>(raw);
    switch (event.type)
    {
    case Expose:
        requestPaint({event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height});
        break;
    case ButtonPress: {
        const PixelPoint point{event.xbutton.x, event.xbutton.y};
        const int modifiers = modifiersOf(event.xbutton.state);
        if (event.xbutton.button == Button4 || event.xbutton.button == Button5)
            deliverWheel(point, event.xbutton.button == Button4 ? 1.0f : -1.0f, modifiers);
        else if (const int bit = buttonBit(event.xbutton.button))
            deliverMouseDown(point, bit, modifiers);
        break;
    }
    case ButtonRelease:
        if (const int bit = buttonBit(event.xbutton.button))
            deliverMouseUp({event.xbutton.x, event.xbutton.y}, bit, modifiersOf(event.xbutton.state));
        break;
    case MotionNotify:
        deliverMouseMove({event.xmotion.x, event.xmotion.y}, buttonsOf(event.xmotion.state),
                         modifiersOf(event.xmotion.state));
        break;
    case KeyPress: {
        XKeyEvent key = event.xkey;
        deliverKey(keyOf(xlib()->XLookupKeysym(&key, 0)), modifiersOf(event.xkey.state));
        break;
    }
    default:
        break;
    }
}

int X11Window::processEvents()
{
    int count = 0;
    while (xlib()->XPending(native_->display) > 0)
    {
        XEvent event;
        xlib()->XNextEvent(native_->display, &event);
        if (event.xany.window == native_->window)
            handleEvent(&event);
        ++count;
    }
    if (!pendingPaint().empty())
    {
        if (eventSink())
            deliverPaint();
        else
        {
            surfaceChanged(pendingPaint());
            deliverPaint();
        }
    }
    return count;
}

void X11Window::runFor(unsigned milliseconds)
{
    const std::uint64_t end = monotonicMilliseconds() + milliseconds;
    for (;;)
    {
        processEvents();
        const std::uint64_t now = monotonicMilliseconds();
        pumpTimers(now);
        if (now >= end)
            break;
        pollfd watch{connectionNumber(), POLLIN, 0};
        const std::uint64_t left = end - now;
        poll(&watch, 1, int(left < 5 ? left : 5));
    }
    processEvents();
}
} // namespace QZ_Platform
