// The display connection of one editor window, as the desktop backends (popup menus, dialogs,
// the clipboard, drag and drop) use it. Each editor window has its own connection; the host's
// run loop watches its descriptor and the editor's tick, which both land in processEvents.
// A backend registers a Client for the X windows it makes (or for the editor's own window):
// events for them go to the client first, in registration order, before the editor sees them.
// When the editor window goes, every client hears connectionClosing while the display is
// still open, and must let go of its windows there. GUI thread only.
#pragma once

#include "QZ_PlatformX11Lib.h"

#include <functional>
#include <string>
#include <vector>

namespace QZ_Platform
{
class PixelMap;
class Window;
class X11Window;
struct PixelRect;

namespace X11
{
class Client
{
public:
    virtual ~Client() = default;
    // An event for one of the client's windows: true when it was used (nobody else sees it).
    virtual bool handleXEvent(XEvent& event) = 0;
    // The connection closes: destroy the client's X resources now and forget the connection.
    virtual void connectionClosing() = 0;
};

class Connection
{
public:
    Display* display = nullptr;
    ::Window window = 0; // the editor's window
    Visual* visual = nullptr;
    int depth = 0;
    bool canPut = false; // 8-bit TrueColor: pictures can be shown as they are
    X11Window* owner = nullptr;
    // Time of the last event that carried one (grabs, focus and selections want a real one).
    Time lastEventTime = CurrentTime;
    // The name window managers and task bars group this program's windows by (WM_CLASS);
    // none when empty.
    std::string programName;

    void addClient(::Window target, Client* client);
    // Every registration of the client.
    void removeClient(Client* client);
    void removeClient(::Window target, Client* client);

    // Hands one event to its clients, else to the editor window.
    void dispatch(XEvent& event);
    // Handles only the events that accept() picks (the others stay queued for the host's
    // loop) until done() answers true or timeoutMs have passed; answers done(). For the few
    // answers that must come inside a call: a bounded wait on this connection only.
    bool pumpUntil(const std::function<bool()>& done, unsigned timeoutMs,
                   const std::function<bool(const XEvent&)>& accept);

    // Shows area of the picture (same size as the window) in a window of this connection.
    void putPicture(::Window target, const PixelMap& picture, const PixelRect& area);
    // Makes an override-redirect window at screen pixels (menus), or a managed top-level one
    // (dialogs) transient for the editor's top-level window; not mapped. Both carry the
    // program's WM_CLASS. 0 when it fails.
    ::Window createPopup(int x, int y, int width, int height, long eventMask, bool overrideRedirect);
    // Sets WM_CLASS of a window this connection made: instance and class from programName.
    void nameWindow(::Window target) const;
    // The host's top-level window that holds the editor: the nearest ancestor a window manager
    // marked with WM_STATE (a reparenting one puts its frame above it), else the root's child.
    ::Window topLevel() const;
    // Gives the keyboard focus to the host's top-level window, from our window that has it:
    // asked of the window manager where it supports _NET_ACTIVE_WINDOW, else set directly.
    void activateTopLevel(::Window from);
    // Passes a key press that came to the editor's window, and that the editor did not use, on
    // to the host: to the window that has the focus, or the host's top-level window while the
    // editor's own window has it or the focus follows the pointer.
    void passKeyToHost(const XKeyEvent& key);
    // The size of the screen.
    PixelRect screenArea() const;

    // The pointer in screen pixels, with the button and key state.
    bool queryPointer(int& rootX, int& rootY, unsigned& state) const;

    void noteTime(const XEvent& event);

private:
    struct Registration
    {
        ::Window target;
        Client* client;
    };
    std::vector<Registration> clients_;
    friend class QZ_Platform::X11Window;
    void closing();
    GC pictureGc_ = nullptr;
};

// An event's key and button state as ModifierBit and MouseButtonBit values, and the bit of one
// button (0 for the wheel and others).
int modifiersOf(unsigned state);
int buttonsOf(unsigned state);
int buttonBit(unsigned button);

// The connection of the nearest X11 window at or above this one; null for headless windows.
Connection* connectionOf(Window* window);
// The connection of the most recently opened editor window still open, or null.
Connection* latestConnection();
// Whether the caller runs on the thread that opened the editor windows (any thread may ask).
bool onEditorThread();
} // namespace X11
} // namespace QZ_Platform
