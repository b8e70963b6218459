// The editor window on an X11 display: a child of the host's X window (the id a Linux host
// hands over), drawn with plain Xlib. It has its own display connection; the host's run loop
// watches connectionNumber() and calls processEvents() when it is readable, and pumps the
// thread timers (QZ_Platform::pumpTimers) for the window timer. runFor() does both, for tools
// and tests. GUI thread only. No X11 header is needed to use it.
// The keyboard focus stays with the host (focus() takes no X focus; its dialogs take it while
// the user types into them). A key press that reaches the window all the same (the pointer is
// over it, or the host focused it) and that the editor does not use goes on to the host.
#pragma once

#include "QZ_PlatformWindow.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace QZ_Platform
{
namespace X11
{
class Connection;
}

class X11Window : public Window
{
public:
    // Null when the display cannot be opened (null name: $DISPLAY) or the parent window does
    // not exist there. The window is mapped at (0, 0), and its _XEMBED_INFO asks an XEmbed
    // embedder to keep it mapped.
    static std::unique_ptr<X11Window> create(unsigned long parentWindow, int width, int height,
                                             const char* displayName = nullptr);
    ~X11Window() override;

    unsigned long nativeWindow() const;
    int connectionNumber() const;
    // Handles every event waiting, then delivers pending paint; answers how many events came.
    // Until the window is first exposed, a call now and then also unmaps and maps it again: an
    // embedder that read the window's creation into its queue without handling it (JUCE's
    // takes X events only when its connection's descriptor is readable) wakes, takes the
    // window and maps its own window around it.
    int processEvents();
    // Handles events and thread timers for that long.
    void runFor(unsigned milliseconds);

    void setSize(int width, int height) override;
    void setPosition(PixelPoint position) override;
    PixelPoint screenOrigin() const override;
    // Also names this window and every menu and dialog of its connection (WM_CLASS).
    void setProgramName(std::string name) override;

    // For the desktop backends of this window (QZ_PlatformX11Connection.h).
    X11::Connection& connection();
    // Live editor windows, oldest first.
    static const std::vector<X11Window*>& openWindows();

protected:
    void surfaceChanged(const PixelRect& area) override;

private:
    friend class X11::Connection;
    X11Window(std::unique_ptr<X11::Connection> connection, int width, int height);
    void handleEvent(const void* event);
    void remindEmbedder();
    // Mapped, and every parent too (a round trip).
    bool viewable() const;
    std::unique_ptr<X11::Connection> native_;
    // Until the window is first exposed it reminds its embedder of it now and then.
    bool exposed_ = false;
    std::uint64_t createdAt_ = 0;
    int reminders_ = 0;
};
} // namespace QZ_Platform
