// The editor window on an X11 display: creation, events and geometry.
#include "QZ_PlatformX11Window.h"

#include "QZ_Platform.h"
#include "QZ_PlatformTimers.h"
#include "QZ_PlatformX11Connection.h"

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace QZ_Platform
{
using X11::ErrorTrap;
using X11::buttonBit;
using X11::buttonsOf;
using X11::modifiersOf;
using X11::xlib;

namespace
{
// Windows stand in order of creation: the constructor appends, the destructor removes, so back()
// is the newest one still open. There is no lock, which is why the list belongs to the GUI thread
// alone.
std::vector<X11Window*>& liveWindows()
{
    static std::vector<X11Window*> windows;
    return windows;
}

// The GUI thread: other threads must not touch the live windows or their connections.
std::atomic<std::thread::id> editorThread;

// The ranges rely on both the keysyms and the Key enumerators running without gaps: XK_c is XK_a +
// 2 and so becomes Key::A + 2. Both letter cases give the same key, since Shift is reported
// separately as a modifier. A keysym with no match here gives Key(0).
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
// XEmbed's client information: protocol version 0, and the wish to be mapped. Embedders that
// speak XEmbed (JUCE's among them) map the window only while it asks for it.
void announceEmbedding(Display* display, ::Window window)
{
    constexpr long kXEmbedMapped = 1;
    // Xlib takes format 32 property data as an array of C longs even where a long has 64 bits, so
    // this must not become an array of 32-bit integers.
    const long info[2] = {0, kXEmbedMapped};
    const Atom name = X11::atom(display, "_XEMBED_INFO");
    xlib()->XChangeProperty(display, window, name, name, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(info), 2);
}
} // namespace

std::unique_ptr<X11Window> X11Window::create(unsigned long parentWindow, int width, int height,
                                             const char* displayName)
{
    // X refuses a window of zero width or height, so such sizes are turned away before a
    // connection is opened.
    if (width <= 0 || height <= 0 || parentWindow == 0)
        return nullptr;
    if (!xlib())
        return nullptr;
    auto native = std::make_unique<X11::Connection>();
    native->display = xlib()->XOpenDisplay(displayName);
    if (!native->display)
        return nullptr;
    {
        // XCreateWindow hands out an id before the server has seen the request, so a nonzero id
        // does not prove that the window exists. A parent that is already gone shows up as an X
        // error, which the trap has to catch.
        ErrorTrap trap(native->display);
        XSetWindowAttributes attributes{};
        // LeaveWindowMask: a window hidden under a held button is told only by a crossing event.
        attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                                LeaveWindowMask | KeyPressMask | StructureNotifyMask | FocusChangeMask |
                                PropertyChangeMask;
        attributes.background_pixel = 0;
        native->window = xlib()->XCreateWindow(native->display, ::Window(parentWindow), 0, 0, unsigned(width),
                                               unsigned(height), 0, CopyFromParent, InputOutput,
                                               CopyFromParent, CWEventMask | CWBackPixel, &attributes);
        XWindowAttributes info{};
        if (trap.anyFailed() || !native->window ||
            !xlib()->XGetWindowAttributes(native->display, native->window, &info) || trap.anyFailed())
        {
            // Zero marks the failure for the check after this block. The connection is closed
            // there and not here, because the trap still refers to the display until the block
            // ends.
            native->window = 0;
        }
        else
        {
            native->visual = info.visual;
            native->depth = info.depth;
            // putPicture sends pixels as 0xAARRGGBB without shifting channels, so the visual's
            // masks must match that layout exactly. On another visual the window is still created
            // and gets its events, but putPicture returns at once.
            native->canPut = (info.depth == 24 || info.depth == 32) && info.visual->red_mask == 0xFF0000 &&
                             info.visual->green_mask == 0xFF00 && info.visual->blue_mask == 0xFF;
            if (!native->canPut)
                debugOutput("X11Window: the visual is not 8-bit TrueColor; nothing will be shown\n");
            announceEmbedding(native->display, native->window);
            xlib()->XMapWindow(native->display, native->window);
        }
    }
    if (!native->window)
    {
        xlib()->XCloseDisplay(native->display);
        return nullptr;
    }
    // Xlib buffers requests. Without the flush the map request could wait until the first call of
    // processEvents.
    xlib()->XFlush(native->display);
    return std::unique_ptr<X11Window>(new X11Window(std::move(native), width, height));
}

X11Window::X11Window(std::unique_ptr<X11::Connection> connection, int width, int height)
    : Window(nullptr, width, height, "X11Window", std::make_unique<ThreadTimer>()), native_(std::move(connection)),
      createdAt_(monotonicMilliseconds())
{
    // From here on dispatch can hand events to this window; until owner is set it drops those that
    // no client takes.
    native_->owner = this;
    // The thread that created the latest window counts as the GUI thread, which onEditorThread
    // compares against.
    editorThread.store(std::this_thread::get_id());
    liveWindows().push_back(this);
}

X11Window::~X11Window()
{
    // The order matters: the timer stops first, then the window leaves the live list so that
    // latestConnection can no longer find it, and after that the X side is taken down.
    stopTimer();
    auto& live = liveWindows();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    {
        // The host may have destroyed its window, and ours with it, already.
        ErrorTrap trap(native_->display);
        // Clients are told while the display and the window id can still be used. It also frees
        // the graphics context, which needs the open display.
        native_->closing();
        xlib()->XDestroyWindow(native_->display, native_->window);
    }
    // Closed after the block above, so that the trap is gone before its display is.
    xlib()->XCloseDisplay(native_->display);
}

// The reference is good for as long as this window lives; the destructor closes the display behind
// it.
X11::Connection& X11Window::connection()
{
    return *native_;
}

const std::vector<X11Window*>& X11Window::openWindows()
{
    return liveWindows();
}

unsigned long X11Window::nativeWindow() const
{
    return native_->window;
}

// The socket's descriptor, for waiting with poll. A quiet socket does not mean there is nothing to
// do: events that Xlib has already read sit in its own queue, so call processEvents before
// waiting.
int X11Window::connectionNumber() const
{
    return ConnectionNumber(native_->display);
}

void X11Window::setSize(int width, int height)
{
    Window::setSize(width, height);
    // The base class is given any size, but the X window keeps its old one when a side is zero or
    // negative, since the server would answer with an error.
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
    // Asks the server where this window's corner (0, 0) lies on the root window. The answer takes
    // in every window of the host in between, at the cost of a round trip.
    xlib()->XTranslateCoordinates(native_->display, native_->window, DefaultRootWindow(native_->display), 0,
                                  0, &x, &y, &child);
    return {x, y};
}

void X11Window::setProgramName(std::string name)
{
    // The base class gets the name before it is moved into the connection, which needs its own
    // copy to name popups created later.
    Window::setProgramName(name);
    native_->programName = std::move(name);
    native_->nameWindow(native_->window);
    xlib()->XFlush(native_->display);
}

void X11Window::surfaceChanged(const PixelRect& area)
{
    // Surface and window share coordinates, so the changed area lands at the same place in the
    // window.
    native_->putPicture(native_->window, surface(), area);
}

// Called by dispatch once no registered client has taken the event. Event types without a case are
// ignored, although the event mask asks for some of them.
void X11Window::handleEvent(const void* raw)
{
    const XEvent& event = *static_cast<const XEvent*>(raw);
    switch (event.type)
    {
    case Expose:
        // One expose proves that the window is on the screen, and remindEmbedder then stays quiet
        // for good.
        exposed_ = true;
        // Painting waits until processEvents has emptied the queue, so a burst of exposes leads to
        // one paint.
        requestPaint({event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height});
        break;
    case ButtonPress: {
        const PixelPoint point{event.xbutton.x, event.xbutton.y};
        const int modifiers = modifiersOf(event.xbutton.state);
        // X reports wheel steps as presses of buttons 4 (up) and 5 (down), one press per step.
        // Their releases fall through below, because buttonBit gives 0 for them.
        if (event.xbutton.button == Button4 || event.xbutton.button == Button5)
            deliverWheel(point, event.xbutton.button == Button4 ? 1.0f : -1.0f, modifiers);
        else if (const int bit = buttonBit(event.xbutton.button))
            deliverMouseDown(point, bit, modifiers);
        break;
    }
    case ButtonRelease:
        // The state in a button event describes the moment before it, so the released button is
        // still set there. The bit is therefore taken from the button number.
        if (const int bit = buttonBit(event.xbutton.button))
            deliverMouseUp({event.xbutton.x, event.xbutton.y}, bit, modifiersOf(event.xbutton.state));
        break;
    case MotionNotify:
        deliverMouseMove({event.xmotion.x, event.xmotion.y}, buttonsOf(event.xmotion.state),
                         modifiersOf(event.xmotion.state));
        break;
    // While a button is held, X keeps sending motion and the release here even from outside the
    // window, so an ordinary leave during a drag must not end the press. When it does end, all
    // held buttons are released in one call.
    case LeaveNotify:
        // Left with buttons down: a drag going on outside, or the window hidden under the press (a
        // host that closes its editor by hiding it) or the grab taken. Then no release comes here:
        // the press ends now.
        if (const int held = buttonsOf(event.xcrossing.state);
            held && (event.xcrossing.mode == NotifyUngrab || !viewable()))
            deliverMouseUp({event.xcrossing.x, event.xcrossing.y}, held, modifiersOf(event.xcrossing.state));
        break;
    case KeyPress: {
        // XLookupKeysym wants a pointer it may write through, hence the copy. Index 0 asks for the
        // unshifted symbol, so Shift+1 arrives as Digit0 + 1 with the Shift modifier on usual
        // layouts.
        XKeyEvent key = event.xkey;
        const bool used = deliverKey(keyOf(xlib()->XLookupKeysym(&key, 0)), modifiersOf(event.xkey.state));
        // A key the host sent here (an XEmbed embedder does) it has had its chance at already.
        if (!used && !event.xkey.send_event)
            native_->passKeyToHost(event.xkey);
        break;
    }
    default:
        break;
    }
}

int X11Window::processEvents()
{
    int count = 0;
    // XPending also sends buffered requests and reads from the socket, so the loop ends when
    // nothing more has arrived, not merely when the old queue is empty.
    while (xlib()->XPending(native_->display) > 0)
    {
        XEvent event;
        xlib()->XNextEvent(native_->display, &event);
        native_->dispatch(event);
        ++count;
    }
    remindEmbedder();
    // Checked after all events, so that exposes and changes made by the handlers above are covered
    // by the same paint.
    if (!pendingPaint().empty())
    {
        if (eventSink())
            deliverPaint();
        else
        {
            // With no event sink, the surface as it stands is shown for the pending area. The area
            // is read before deliverPaint runs.
            surfaceChanged(pendingPaint());
            deliverPaint();
        }
    }
    return count;
}

// IsViewable means that this window and all its ancestors are mapped, so it turns false when the
// host hides any window around the editor. Each call is a round trip to the server.
bool X11Window::viewable() const
{
    XWindowAttributes info{};
    return xlib()->XGetWindowAttributes(native_->display, native_->window, &info) && info.map_state == IsViewable;
}

void X11Window::remindEmbedder()
{
    // Milliseconds after creation; the embedder's own round trips may swallow a reminder too.
    constexpr std::uint64_t kRemindAfter[] = {100, 300, 700, 1500};
    // At most one reminder per call and four in all. If the first call comes 800 ms after
    // creation, the steps for 100, 300 and 700 are used up by three calls in a row, and the fourth
    // waits for 1500. The count is tested before it is used as an index.
    if (exposed_ || reminders_ >= int(std::size(kRemindAfter)) ||
        monotonicMilliseconds() - createdAt_ < kRemindAfter[reminders_])
        return;
    // Counted even when the window turns out to be viewable already, so each step costs at most
    // one query.
    ++reminders_;
    XWindowAttributes info{};
    if (!xlib()->XGetWindowAttributes(native_->display, native_->window, &info) || info.map_state == IsViewable)
        return;
    // Not viewable, so nothing on the screen changes; the parent's SubstructureNotify
    // listeners receive the unmap and the map.
    xlib()->XUnmapWindow(native_->display, native_->window);
    xlib()->XMapWindow(native_->display, native_->window);
    xlib()->XFlush(native_->display);
}

// Stands in for a host's run loop: events and timers are served in turn until the time is up. With
// 0 milliseconds everything is still served once.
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
        // The wait is cut to 5 ms so that timers keep running while no events arrive: with 12 ms
        // left it waits up to 5, then looks at the timers again.
        poll(&watch, 1, int(left < 5 ? left : 5));
    }
    // Picks up events and paint requests that the last round of timers caused.
    processEvents();
}

// --- the connection ---------------------------------------------------------------------------------

namespace X11
{
// The pointer is not owned: a client must remove itself before it is destroyed. One client may
// register for several windows, and clients of the same window are asked in the order they were
// added.
void Connection::addClient(::Window target, Client* client)
{
    clients_.push_back({target, client});
}

// Drops every window this client is registered for; the overload below drops one window and keeps
// the rest.
void Connection::removeClient(Client* client)
{
    std::erase_if(clients_, [client](const Registration& r) { return r.client == client; });
}

void Connection::removeClient(::Window target, Client* client)
{
    std::erase_if(clients_, [&](const Registration& r) { return r.client == client && r.target == target; });
}

// Remembers the server's time of the latest event that carries one. activateTopLevel passes it on,
// so that a window manager can tell a fresh request from a stale one. Other events leave the value
// alone.
void Connection::noteTime(const XEvent& event)
{
    switch (event.type)
    {
    case KeyPress:
    case KeyRelease:
        lastEventTime = event.xkey.time;
        break;
    case ButtonPress:
    case ButtonRelease:
        lastEventTime = event.xbutton.time;
        break;
    case MotionNotify:
        lastEventTime = event.xmotion.time;
        break;
    case PropertyNotify:
        lastEventTime = event.xproperty.time;
        break;
    case EnterNotify:
    case LeaveNotify:
        lastEventTime = event.xcrossing.time;
        break;
    default:
        break;
    }
}

void Connection::dispatch(XEvent& event)
{
    // Noted before the input method can take the event, so keys used for composing count as well.
    noteTime(event);
    // An input method may take key events for itself (composing a letter).
    if (xlib()->XFilterEvent(&event, None))
        return;
    // A client may remove itself (or others) while it handles the event: walk a copy, and ask
    // each one only while it is still registered.
    const std::vector<Registration> snapshot = clients_;
    for (const Registration& r : snapshot)
    {
        // Registrations are compared by the window the event was reported for, so a client does
        // not see events of other windows.
        if (r.target != event.xany.window)
            continue;
        const bool stillThere = std::any_of(clients_.begin(), clients_.end(), [&](const Registration& live) {
            return live.client == r.client && live.target == r.target;
        });
        // The first client to answer true ends the delivery, and the editor window then gets
        // nothing. A client that is gone is compared by its pointer but not called.
        if (stillThere && r.client->handleXEvent(event))
            return;
    }
    if (event.xany.window == window && owner)
        owner->handleEvent(&event);
}

// Runs a nested wait in which only events chosen by accept are dispatched. The others stay in
// Xlib's queue in their order, for the next processEvents. The answer is what done says at the
// end, even after a timeout.
bool Connection::pumpUntil(const std::function<bool()>& done, unsigned timeoutMs,
                           const std::function<bool(const XEvent&)>& accept)
{
    // Xlib takes a plain function pointer and one argument, so the std::function travels through
    // that argument. accept runs while Xlib searches its queue and must not call Xlib itself.
    struct Picker
    {
        const std::function<bool(const XEvent&)>* accept;
        static Bool pick(Display*, XEvent* event, XPointer self)
        {
            return (*reinterpret_cast<Picker*>(self)->accept)(*event) ? True : False;
        }
    } picker{&accept};
    const std::uint64_t end = monotonicMilliseconds() + timeoutMs;
    // The awaited answer may depend on requests that are still in the buffer.
    xlib()->XFlush(display);
    while (!done())
    {
        XEvent event;
        if (xlib()->XCheckIfEvent(display, &event, &Picker::pick, reinterpret_cast<XPointer>(&picker)))
        {
            dispatch(event);
            continue;
        }
        const std::uint64_t now = monotonicMilliseconds();
        if (now >= end)
            break;
        pollfd watch{ConnectionNumber(display), POLLIN, 0};
        const std::uint64_t left = end - now;
        // Wakes at least every 10 ms, since done may turn true without any event on this
        // connection.
        poll(&watch, 1, int(left < 10 ? left : 10));
    }
    return done();
}

void Connection::putPicture(::Window target, const PixelMap& picture, const PixelRect& area)
{
    if (!canPut || picture.empty() || area.empty())
        return;
    // Cut to the picture so that no pixels outside its memory are read: for a picture 100 wide, an
    // area from x 90 with width 20 becomes width 10.
    const PixelRect part = intersectRects(area, picture.bounds());
    if (part.empty())
        return;
    // Windows take BGRA (0xAARRGGBB little-endian); other pictures are converted first.
    PixelMap converted(PixelOrder::BGRA);
    const PixelMap* shown = &picture;
    if (picture.order() != PixelOrder::BGRA)
    {
        // The copy has the full size although only the part is filled. That keeps source and
        // target coordinates equal, and the unfilled rest is not sent.
        converted.resize(picture.width(), picture.height());
        copyPixels(picture, part, converted, part);
        shown = &converted;
    }
    // Made at the first picture and kept until closing. X accepts it for targets with the same
    // root and depth as the editor window.
    if (!pictureGc_)
        pictureGc_ = xlib()->XCreateGC(display, window, 0, nullptr);
    // XCreateImage copies nothing: the image points straight at the picture's pixels, which must
    // stay in place until XPutImage returns. The const_cast is for the signature; the pixels are
    // only read.
    XImage* image = xlib()->XCreateImage(display, visual, unsigned(depth), ZPixmap, 0,
                                         reinterpret_cast<char*>(const_cast<std::uint8_t*>(shown->bits())),
                                         unsigned(shown->width()), unsigned(shown->height()), 32,
                                         int(shown->stride()));
    if (!image)
        return;
    // The image starts out with the server's byte order, but these pixels are stored low byte
    // first. With this set, Xlib swaps them for a server that differs.
    image->byte_order = LSBFirst;
    xlib()->XPutImage(display, target, pictureGc_, image, part.x, part.y, part.x, part.y, unsigned(part.width),
                      unsigned(part.height));
    // XDestroyImage would free the data too, and this memory belongs to the picture.
    image->data = nullptr;
    XDestroyImage(image);
    xlib()->XFlush(display);
}

::Window Connection::createPopup(int x, int y, int width, int height, long eventMask, bool overrideRedirect)
{
    // The window is a child of the root, placed in screen coordinates, and is returned unmapped,
    // so the caller maps it. The result is 0 on failure.
    ErrorTrap trap(display);
    XSetWindowAttributes attributes{};
    attributes.event_mask = eventMask;
    attributes.override_redirect = overrideRedirect ? True : False;
    attributes.background_pixel = 0;
    // For menus and the like, asks the server to keep what lies beneath, which saves the windows
    // below a repaint when the popup goes. It is a hint that servers may ignore.
    attributes.save_under = overrideRedirect ? True : False;
    ::Window made = xlib()->XCreateWindow(display, DefaultRootWindow(display), x, y, unsigned(std::max(width, 1)),
                                          unsigned(std::max(height, 1)), 0, CopyFromParent, InputOutput,
                                          CopyFromParent,
                                          CWEventMask | CWOverrideRedirect | CWBackPixel | CWSaveUnder,
                                          &attributes);
    if (trap.anyFailed())
        return 0;
    nameWindow(made);
    // Dialogs are left to the window manager, and the hint ties them to the host's window so that
    // they stay above it. Override-redirect popups bypass the manager and need none.
    if (made && !overrideRedirect)
    {
        if (const ::Window top = topLevel())
            xlib()->XSetTransientForHint(display, made, top);
        XWindowAttributes info{};
        // Without the editor's visual pictures cannot be shown as they are.
        if (xlib()->XGetWindowAttributes(display, made, &info) && info.visual != visual)
            debugOutput("X11: a dialog window has another visual than the editor\n");
    }
    return made;
}

void Connection::nameWindow(::Window target) const
{
    if (!target || programName.empty())
        return;
    // Instance and class, each ended by a zero: the instance in lower case, as desktops expect.
    std::string value;
    // "Demo Synth" becomes "demo synth", zero, "Demo Synth", zero: 22 bytes. Bytes outside A to Z,
    // UTF-8 among them, stay as they are.
    for (const char c : programName)
        value.push_back(c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c);
    value.push_back('\0');
    value += programName;
    value.push_back('\0');
    xlib()->XChangeProperty(display, target, XA_WM_CLASS, XA_STRING, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(value.data()), int(value.size()));
}

namespace
{
bool hasProperty(Display* display, ::Window window, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // Asks for zero bytes of the value: the type alone tells whether the property exists, as it
    // comes back None when it does not. Xlib may still allocate a buffer, which is freed below.
    const bool read = xlib()->XGetWindowProperty(display, window, property, 0, 0, False, AnyPropertyType, &type,
                                                 &format, &count, &after, &data) == Success;
    if (data)
        xlib()->XFree(data);
    return read && type != None;
}

// The values of a window's property of that type and format 32 (at most limit of them).
std::vector<unsigned long> longsOf(Display* display, ::Window window, Atom property, Atom type, long limit)
{
    Atom actual = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    // Gives an empty list when the property is missing, has another type or cannot be read. Xlib
    // delivers format 32 values as C longs, whatever their size, which is why they are read as
    // unsigned long.
    if (xlib()->XGetWindowProperty(display, window, property, 0, limit, False, type, &actual, &format, &count,
                                   &after, &data) == Success &&
        data && actual == type && format == 32)
    {
        const auto* longs = reinterpret_cast<const unsigned long*>(data);
        values.assign(longs, longs + count);
    }
    if (data)
        xlib()->XFree(data);
    return values;
}

// Whether a window manager runs (its check window names itself, so the root's hints are not
// left over from one that has gone) and lists that hint in _NET_SUPPORTED.
bool windowManagerSupports(Display* display, Atom hint)
{
    const ::Window root = DefaultRootWindow(display);
    const Atom check = atom(display, "_NET_SUPPORTING_WM_CHECK");
    const std::vector<unsigned long> manager = longsOf(display, root, check, XA_WINDOW, 1);
    // The root names a window, and that window must name itself in the same property. It may be
    // gone by now, and reading it then raises an X error, so callers need an ErrorTrap in place.
    if (manager.empty() || longsOf(display, ::Window(manager[0]), check, XA_WINDOW, 1) != manager)
        return false;
    const std::vector<unsigned long> supported =
        longsOf(display, root, atom(display, "_NET_SUPPORTED"), XA_ATOM, 4096);
    return std::find(supported.begin(), supported.end(), static_cast<unsigned long>(hint)) != supported.end();
}
} // namespace

::Window Connection::topLevel() const
{
    // The host may take its windows away at any time.
    ErrorTrap trap(display);
    const Atom wmState = atom(display, "WM_STATE");
    ::Window current = window;
    // Climbs from the editor towards the root, one round trip or more per level, and gives up
    // after 64 levels with the window reached so far.
    for (int depth = 0; depth < 64; ++depth)
    {
        ::Window root = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        // WM_STATE marks the window that a window manager looks after. It is tested before the
        // parent, because under a manager the root's direct child is often just the frame. The
        // editor's own window is skipped.
        if (current != window && hasProperty(display, current, wmState))
            return current;
        if (!xlib()->XQueryTree(display, current, &root, &parent, &children, &count))
            return 0;
        if (children)
            xlib()->XFree(children);
        // No marked window was found, so the root's direct child is the best answer.
        if (parent == root || parent == 0)
            return current;
        current = parent;
    }
    return current;
}

void Connection::activateTopLevel(::Window from)
{
    const ::Window top = topLevel();
    if (!top)
        return;
    ErrorTrap trap(display);
    const Atom activeWindow = atom(display, "_NET_ACTIVE_WINDOW");
    if (windowManagerSupports(display, activeWindow))
    {
        // Focus set past the window manager would land on its frame or be taken back.
        XEvent message{};
        message.xclient.type = ClientMessage;
        message.xclient.window = top;
        message.xclient.message_type = activeWindow;
        message.xclient.format = 32;
        message.xclient.data.l[0] = 1; // asked by an application
        // The time of the user's last action; managers compare it to decide whether the request
        // may take the focus.
        message.xclient.data.l[1] = long(lastEventTime);
        message.xclient.data.l[2] = long(from);
        // Sent to the root with these masks, since that is where a window manager listens for such
        // requests.
        xlib()->XSendEvent(display, DefaultRootWindow(display), False,
                           SubstructureRedirectMask | SubstructureNotifyMask, &message);
        return;
    }
    XWindowAttributes info{};
    // Without such a manager the focus is set directly. The server refuses it for a window that is
    // not viewable, hence the test.
    if (xlib()->XGetWindowAttributes(display, top, &info) && info.map_state == IsViewable)
        xlib()->XSetInputFocus(display, top, RevertToParent, CurrentTime);
}

// Resends a key the editor did not use. The server marks the copy as sent, so if it comes back
// here handleEvent does not pass it on again, and no loop arises.
void Connection::passKeyToHost(const XKeyEvent& key)
{
    ErrorTrap trap(display);
    ::Window target = None;
    int revert = 0;
    xlib()->XGetInputFocus(display, &target, &revert);
    // With no focus window, with focus following the pointer, or with the editor itself in focus,
    // there is no host window to aim at, so the top-level one is used.
    if (target == None || target == PointerRoot || target == window)
        target = topLevel();
    if (!target)
        return;
    XEvent passed{};
    passed.xkey = key;
    passed.xkey.window = target;
    passed.xkey.subwindow = None;
    ::Window child = None;
    // The copied position is relative to the editor window, so it is worked out again from the
    // root position for the new target.
    xlib()->XTranslateCoordinates(display, key.root, target, key.x_root, key.y_root, &passed.xkey.x, &passed.xkey.y,
                                  &child);
    // Propagated as the server would have: up from the target to the first window that asks for keys.
    xlib()->XSendEvent(display, target, True, KeyPressMask, &passed);
    xlib()->XFlush(display);
}

PixelRect Connection::screenArea() const
{
    // The whole default screen of the display; with several monitors joined into one screen it
    // spans them all.
    return {0, 0, DisplayWidth(display, DefaultScreen(display)), DisplayHeight(display, DefaultScreen(display))};
}

bool Connection::queryPointer(int& rootX, int& rootY, unsigned& state) const
{
    ::Window root = 0;
    ::Window child = 0;
    int x = 0;
    int y = 0;
    // rootX and rootY are screen coordinates, and state holds the held buttons and modifiers in
    // the form that buttonsOf and modifiersOf take. The answer is false when the pointer is on
    // another screen.
    return xlib()->XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y,
                                 &state) != 0;
}

void Connection::closing()
{
    // Clients leave while they are told; each is told once.
    while (!clients_.empty())
    {
        Client* client = clients_.front().client;
        // Removed before the call and for all its windows, so the loop gets shorter each time even
        // if the client does nothing, and a client that deletes itself leaves no pointer behind.
        removeClient(client);
        client->connectionClosing();
    }
    if (pictureGc_)
        xlib()->XFreeGC(display, pictureGc_);
    // Cleared so that a second call does not free it again.
    pictureGc_ = nullptr;
}

// Climbs from a nested window to the X11 window that holds it. Null for a null window or one with
// no X11 window above it.
Connection* connectionOf(Window* window)
{
    for (Window* w = window; w; w = w->parent())
        if (auto* x11 = dynamic_cast<X11Window*>(w))
            return &x11->connection();
    return nullptr;
}

int modifiersOf(unsigned state)
{
    // Lock keys such as Caps Lock have bits of their own in the state and are ignored, so they do
    // not disturb shortcuts.
    return ((state & ShiftMask) ? kModifierShift : 0) | ((state & ControlMask) ? kModifierControl : 0) |
           ((state & Mod1Mask) ? kModifierAlt : 0) | ((state & Mod4Mask) ? kModifierContext : 0);
}

int buttonsOf(unsigned state)
{
    // X numbers the middle button 2 and the right one 3, so the secondary button is Button3 here
    // and in buttonBit.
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

Connection* latestConnection()
{
    const auto& live = liveWindows();
    // When the newest window closes, the one opened before it takes over; null when none is open.
    return live.empty() ? nullptr : &live.back()->connection();
}

bool onEditorThread()
{
    // False on every thread until the first window is created, because a default id matches no
    // running thread. The stored id stays after the last window has closed.
    return editorThread.load() == std::this_thread::get_id();
}
} // namespace X11
} // namespace QZ_Platform
