// The editor's window: a child of the host's window that reports input, paint requests and
// timer ticks to an EventSink, and shows pixel maps (present). Two kinds exist: HeadlessWindow
// (tests and tools: a framebuffer in memory, input injected by calls) and X11Window (real hosts).
// Code above the platform layer holds a Window& and never knows which one it has.
//
// Everything runs on the GUI thread. The window does not own its sink, its parent or its
// children. Focus and mouse capture are process-wide, as on a desktop: one window has each.
#pragma once

#include "QZ_PlatformKeys.h"
#include "QZ_PlatformPixelMap.h"
#include "QZ_PlatformUiTimer.h"
#include "QZ_PlatformUiTypes.h"

#include <memory>
#include <string>
#include <vector>

namespace QZ_Platform
{
class SurfacePainter;

// What the window reports. Points are in the window's pixels (negative or beyond the size
// while the mouse is captured); modifiers are ModifierBit values, with kModifierContext set
// for a press of the secondary button or while the system key is held.
class EventSink
{
public:
    virtual ~EventSink() = default;
    virtual void mouseDown(PixelPoint point, int modifiers) = 0;
    // heldButtons: MouseButtonBit values (0 for a plain move).
    virtual void mouseMove(PixelPoint point, int heldButtons) = 0;
    virtual void mouseUp(PixelPoint point) = 0;
    virtual void doubleClick(PixelPoint point, int modifiers) = 0;
    // amount: notches, positive away from the user.
    virtual void wheel(PixelPoint point, int modifiers, float amount) = 0;
    // Answers whether the key was used.
    virtual bool keyDown(Key key, int modifiers) = 0;
    virtual void timer() = 0;
    // The part of the window to draw now (window pixels).
    virtual void paint(const PixelRect& area) = 0;
    // The window lost the mouse capture (released by someone else, or taken away).
    virtual void captureLost() {}
};

// Input state of the last event any window saw (or a drag step): what the system's cursor and
// key queries answer.
struct InputState
{
    PixelPoint cursor;          // screen pixels
    int modifiers = 0;          // ModifierBit values held (kModifierContext: the system key)
    int buttons = 0;            // MouseButtonBit values held
};
const InputState& inputState();
void setInputState(const InputState& state);
// Screen position of the cursor.
PixelPoint cursorPosition();
// Shift 1, control 4, alt 8 of the keys held.
int modifierKeys();
// 2 while the secondary button is held, with the keys held: shift 1, system key 2, control 4, alt 8.
int mouseButtons();

class Window
{
public:
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    WindowHandle handle() const { return handle_; }
    // The live window with that handle, or null.
    static Window* fromHandle(WindowHandle handle);
    const std::string& className() const { return className_; }
    // The window class it was made of (set once by whoever creates it).
    void setClassName(std::string name) { className_ = std::move(name); }
    // The program the window belongs to, by which a desktop groups its windows and those of
    // its menus and dialogs (set by whoever creates it; empty: no name is given).
    const std::string& programName() const { return programName_; }
    virtual void setProgramName(std::string name) { programName_ = std::move(name); }
    Window* parent() const { return parent_; }
    const std::vector<Window*>& children() const { return children_; }

    void setEventSink(EventSink* sink) { sink_ = sink; }
    EventSink* eventSink() const { return sink_; }

    int width() const { return width_; }
    int height() const { return height_; }
    // Resizes without moving; the surface is cleared.
    virtual void setSize(int width, int height);
    // Place inside the parent (window pixels of the parent).
    PixelPoint position() const { return position_; }
    virtual void setPosition(PixelPoint position);
    // Top-left corner in screen pixels.
    virtual PixelPoint screenOrigin() const;
    PixelRect screenRect() const;

    virtual void focus();
    bool hasFocus() const;
    static Window* focusedWindow();
    // Captures the mouse; the window that had it gets captureLost.
    void setCapture();
    // Releases it when this window has it; the sink gets captureLost.
    void releaseCapture();
    bool hasCapture() const;
    static Window* captureWindow();

    // The periodic timer (the editor's 25 ms tick): the sink's timer().
    void startTimer(unsigned periodMilliseconds);
    void stopTimer();
    Timer& timer() { return *timer_; }

    // Marks an area for painting; the next paint delivery hands the union of all marked areas
    // (clipped to the window) to the sink.
    void requestPaint(const PixelRect& area);
    void requestFullPaint();
    PixelRect pendingPaint() const { return pendingPaint_; }
    // Hands the pending area to the sink now; false when nothing was pending.
    bool deliverPaint();

    // Shows the pixels of bitmapRect of the map in deviceRect of the window: copied, or
    // stretched nearest-neighbour when the sizes differ; channel order converted on the way.
    // Returns the window area that changed.
    PixelRect present(const PixelMap& map, const PixelRect& bitmapRect, const PixelRect& deviceRect);
    // What the window shows (BGRA).
    const PixelMap& surface() const { return surface_; }
    // Saves what the window shows as an RGB PNG.
    bool saveScreenshot(const std::string& path) const;
    // What draws the menus and dialogs this window owns on a real display (the editor's own
    // drawing context); without one here or on a parent they are plain boxes.
    void setSurfacePainter(std::shared_ptr<SurfacePainter> painter) { painter_ = std::move(painter); }
    SurfacePainter& surfacePainter();

    // Every area present changed, in order.
    const std::vector<PixelRect>& presentLog() const { return presentLog_; }
    void clearPresentLog() { presentLog_.clear(); }

protected:
    Window(Window* parent, int width, int height, std::string className, std::unique_ptr<Timer> timer);
    // The surface changed in area: a real window shows it.
    virtual void surfaceChanged(const PixelRect& area) { (void)area; }

    // Event delivery for the backends: they update the input state, then call the sink.
    void deliverMouseDown(PixelPoint point, int button, int modifiers);
    void deliverMouseMove(PixelPoint point, int heldButtons, int modifiers);
    void deliverMouseUp(PixelPoint point, int button, int modifiers);
    void deliverDoubleClick(PixelPoint point, int button, int modifiers);
    void deliverWheel(PixelPoint point, float amount, int modifiers);
    bool deliverKey(Key key, int modifiers);
    void noteCursor(PixelPoint point, int heldButtons, int modifiers);
    void resizeSurface(int width, int height);

private:
    void detachChild(Window* child);

    WindowHandle handle_;
    std::string className_;
    std::string programName_;
    Window* parent_;
    std::vector<Window*> children_;
    EventSink* sink_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    PixelPoint position_;
    std::unique_ptr<Timer> timer_;
    PixelRect pendingPaint_;
    PixelMap surface_{PixelOrder::BGRA};
    std::vector<PixelRect> presentLog_;
    std::shared_ptr<SurfacePainter> painter_;
};
} // namespace QZ_Platform
