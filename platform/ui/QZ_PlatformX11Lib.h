// Xlib for the X11 backends of the window, menus, dialogs, clipboard and drag and drop: the
// functions they call, looked up when the first editor window opens a display (a host that
// only scans or renders never loads libX11), and a trap that turns a failed request on a
// foreign window into a flag instead of Xlib's default exit. Only platform/ui sources include
// this header.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace QZ_Platform::X11
{
// One list drives both halves of the run-time binding: the struct below turns each name into a
// function pointer field, and xlib() turns the same name into a lookup in libX11.so.6 that fills
// that field. X(XFlush), for instance, yields a field XFlush there and bind(functions.XFlush,
// "XFlush") here in the loader, so the two cannot drift apart. A new call needs its name added
// here, spelled exactly as the headers above declare it and the library exports it. One name that
// isn't found makes xlib() return null for the whole table, so a function that some libX11 lacks
// would disable all the others.
#define QZ_XLIB_FUNCTIONS(X)                                                                                 \
    X(XOpenDisplay)                                                                                          \
    X(XCloseDisplay)                                                                                         \
    X(XCreateWindow)                                                                                         \
    X(XDestroyWindow)                                                                                        \
    X(XMapWindow)                                                                                            \
    X(XMapRaised)                                                                                            \
    X(XUnmapWindow)                                                                                          \
    X(XRaiseWindow)                                                                                          \
    X(XResizeWindow)                                                                                         \
    X(XMoveWindow)                                                                                           \
    X(XMoveResizeWindow)                                                                                     \
    X(XSelectInput)                                                                                          \
    X(XChangeWindowAttributes)                                                                               \
    X(XGetWindowAttributes)                                                                                  \
    X(XGetGeometry)                                                                                          \
    X(XTranslateCoordinates)                                                                                 \
    X(XQueryTree)                                                                                            \
    X(XQueryPointer)                                                                                         \
    X(XSetInputFocus)                                                                                        \
    X(XGetInputFocus)                                                                                        \
    X(XGrabPointer)                                                                                          \
    X(XUngrabPointer)                                                                                        \
    X(XGrabKeyboard)                                                                                         \
    X(XUngrabKeyboard)                                                                                       \
    X(XCreateGC)                                                                                             \
    X(XFreeGC)                                                                                               \
    X(XCreateImage)                                                                                          \
    X(XPutImage)                                                                                             \
    X(XFlush)                                                                                                \
    X(XSync)                                                                                                 \
    X(XSetErrorHandler)                                                                                      \
    X(XPending)                                                                                              \
    X(XNextEvent)                                                                                            \
    X(XCheckIfEvent)                                                                                         \
    X(XSendEvent)                                                                                            \
    X(XFilterEvent)                                                                                          \
    X(XLookupKeysym)                                                                                         \
    X(XLookupString)                                                                                         \
    X(XSetLocaleModifiers)                                                                                   \
    X(XOpenIM)                                                                                               \
    X(XCloseIM)                                                                                              \
    X(XCreateIC)                                                                                             \
    X(XDestroyIC)                                                                                            \
    X(XSetICFocus)                                                                                           \
    X(XUnsetICFocus)                                                                                         \
    X(Xutf8LookupString)                                                                                     \
    X(XInternAtom)                                                                                           \
    X(XGetAtomName)                                                                                          \
    X(XChangeProperty)                                                                                       \
    X(XGetWindowProperty)                                                                                    \
    X(XDeleteProperty)                                                                                       \
    X(XFree)                                                                                                 \
    X(XSetSelectionOwner)                                                                                    \
    X(XGetSelectionOwner)                                                                                    \
    X(XConvertSelection)                                                                                     \
    X(XStoreName)                                                                                            \
    X(XSetTransientForHint)                                                                                  \
    X(XSetWMProtocols)                                                                                       \
    X(XCreateFontCursor)                                                                                     \
    X(XDefineCursor)                                                                                         \
    X(XUndefineCursor)                                                                                       \
    X(XFreeCursor)                                                                                           \
    X(XMaxRequestSize)                                                                                       \
    X(XExtendedMaxRequestSize)

// The table that callers reach as xlib()->XFlush(...). xlib() holds a single static instance and
// fills it on its first call; later calls return the same answer, so a load that failed isn't
// tried again. Code that can run before a display is open must test the pointer for null, as
// openDesktopMenu does; ErrorTrap and atom() use it untested.
struct Xlib
{
// The leading :: names Xlib's global function, since the field being declared has the same name.
// decltype only reads the declaration's type and never calls or references the function, so these
// fields create no link-time need for libX11. XFlush becomes a field of type int (*)(Display*),
// and the loader derives the type it looks up from that field.
#define QZ_XLIB_SLOT(name) decltype(&::name) name = nullptr;
    QZ_XLIB_FUNCTIONS(QZ_XLIB_SLOT)
#undef QZ_XLIB_SLOT
};

// Every function, or null (with a debug line) when the library or one of them is missing.
const Xlib* xlib();

// While it lives, failed requests on the display are counted instead of ending the process;
// those of other connections (the host's) still reach the handler the process had. Nested
// traps are fine; each restores the handler it found.
class ErrorTrap
{
public:
    // Needs a loaded xlib() and an open display. It syncs first, so failures of earlier requests
    // are reported before this trap has its record and aren't blamed on it. The record goes in
    // before the handler is installed. When the handler found is already the counting one, as in a
    // nested trap, the saved outer handler stays untouched; overwriting it would make the counting
    // handler forward foreign errors to itself without end. With two traps on one display, one
    // failure raises both counts.
    explicit ErrorTrap(Display* display);
    // Syncs while the record and handler are still in place, so late errors of the trapped
    // requests are counted here and not passed to the restored handler. The sync runs without the
    // lock, because the handler it may call takes that same non-recursive mutex. Traps must end in
    // reverse order of their creation, and before the display closes.
    ~ErrorTrap();
    // The record in the shared list is found by the trap's address. A copy would have no record,
    // so its anyFailed() would report false, and its destructor would restore the handler a second
    // time.
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;
    // Whether a request failed since the trap was set (waits for the server's answers).
    bool anyFailed();

private:
    // Not owned. The handler compares this pointer with the display an error came from, which is
    // how the host's own connection is told apart.
    Display* display_;
    // The handler found at construction, put back at the end. If the host had H, an outer trap
    // keeps H and an inner one keeps the counting handler: ending the inner leaves counting on,
    // ending the outer brings H back.
    int (*previous_)(Display*, XErrorEvent*) = nullptr;
};

// The atom of that name on the display (made when missing).
Atom atom(Display* display, const char* name);
} // namespace QZ_Platform::X11
