// The editor's window: input, paint and capture delivered to its handler.
#include "QZ_PlatformWindow.h"

#include "QZ_PlatformDragDrop.h"
#include "QZ_PlatformSurfacePainter.h"

#include <algorithm>
#include <atomic>
#include <map>

namespace QZ_Platform
{
namespace
{
// Turns backend events into calls on a window's sink and keeps the state around them. Each deliver
// function for the mouse first records cursor, buttons and modifiers in currentInput, in screen
// coordinates, and then calls the sink, so queries made from the sink see the new state. Paint
// requests gather in one rectangle until deliverPaint hands it over, and present copies pixels
// into the surface and reports the change to the subclass. Input state, focus, capture and the
// handle map are shared by all windows without a lock.
InputState currentInput;
// Both pointers are non-owning; the destructor clears them when they name the dying window.
Window* focused = nullptr;
Window* captured = nullptr;
// Counts up from 0x100, which keeps clear of 0, the value for no window.
std::atomic<WindowHandle> nextHandle{0x100};
std::map<WindowHandle, Window*>& liveWindows()
{
    static std::map<WindowHandle, Window*> windows;
    return windows;
}

int heldModifierKeys(int modifiers)
{
    return modifiers & (kModifierShift | kModifierControl | kModifierAlt);
}
} // namespace

const InputState& inputState()
{
    return currentInput;
}

void setInputState(const InputState& state)
{
    currentInput = state;
}

PixelPoint cursorPosition()
{
    return currentInput.cursor;
}

int modifierKeys()
{
    return heldModifierKeys(currentInput.modifiers);
}

// The context bit comes from either source: Shift (1) with the secondary button held (2) gives 3,
// even if modifiers lacks that bit.
int mouseButtons()
{
    int result = currentInput.modifiers & (kModifierShift | kModifierContext | kModifierControl | kModifierAlt);
    if (currentInput.buttons & kButtonSecondary)
        result |= kModifierContext;
    return result;
}

// The timer must not be null, as the destructor and the timer methods use it unchecked.
Window::Window(Window* parent, int width, int height, std::string className, std::unique_ptr<Timer> timer)
    : handle_(nextHandle.fetch_add(1)), className_(std::move(className)), parent_(parent), timer_(std::move(timer))
{
    liveWindows()[handle_] = this;
    if (parent_)
        parent_->children_.push_back(this);
    resizeSurface(width, height);
}

Window::~Window()
{
    // Stopped first, because the timer's callback holds this.
    timer_->stop();
    revokeDropTarget(*this);
    liveWindows().erase(handle_);
    if (focused == this)
        focused = nullptr;
    if (captured == this)
        captured = nullptr; // no captureLost: the sink may be gone already
    // Children are not deleted; without a parent they become top-level and will not call back into
    // this window when they die.
    for (Window* child : children_)
        child->parent_ = nullptr;
    if (parent_)
        parent_->detachChild(this);
}

Window* Window::fromHandle(WindowHandle handle)
{
    const auto it = liveWindows().find(handle);
    return it == liveWindows().end() ? nullptr : it->second;
}

void Window::detachChild(Window* child)
{
    children_.erase(std::remove(children_.begin(), children_.end(), child), children_.end());
}

void Window::resizeSurface(int width, int height)
{
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    // If the map refuses the size, the surface is empty while width_ and height_ keep the
    // requested values.
    if (!surface_.resize(width_, height_))
        surface_.resize(0, 0);
    pendingPaint_ = intersectRects(pendingPaint_, {0, 0, width_, height_});
}

void Window::setSize(int width, int height)
{
    resizeSurface(width, height);
}

void Window::setPosition(PixelPoint position)
{
    position_ = position;
}

PixelPoint Window::screenOrigin() const
{
    // Adds up positions towards the root, whose own position is in screen pixels: a parent at
    // (100, 50) and a child at (10, 20) give (110, 70).
    if (!parent_)
        return position_;
    const PixelPoint origin = parent_->screenOrigin();
    return {origin.x + position_.x, origin.y + position_.y};
}

PixelRect Window::screenRect() const
{
    const PixelPoint origin = screenOrigin();
    return {origin.x, origin.y, width_, height_};
}

void Window::focus()
{
    focused = this;
}

bool Window::hasFocus() const
{
    return focused == this;
}

Window* Window::focusedWindow()
{
    return focused;
}

void Window::setCapture()
{
    Window* previous = captured;
    // Changed before the old holder is told, so its sink already sees the new one. Capturing again
    // in the same window notifies nobody.
    captured = this;
    if (previous && previous != this && previous->sink_)
        previous->sink_->captureLost();
}

void Window::releaseCapture()
{
    if (captured != this)
        return;
    // Cleared first, so a sink that calls releaseCapture from captureLost returns at the check
    // above.
    captured = nullptr;
    if (sink_)
        sink_->captureLost();
}

bool Window::hasCapture() const
{
    return captured == this;
}

Window* Window::captureWindow()
{
    return captured;
}

void Window::startTimer(unsigned periodMilliseconds)
{
    // The sink is looked up at each tick, so replacing it needs no restart.
    timer_->start(periodMilliseconds, [this] {
        if (sink_)
            sink_->timer();
    });
}

void Window::stopTimer()
{
    timer_->stop();
}

void Window::requestPaint(const PixelRect& area)
{
    // Clipped before the union. In a 100 x 100 window, {0,0,10,10} pending and {90,90,20,20}
    // requested give {0,0,100,100}.
    pendingPaint_ = uniteRects(pendingPaint_, intersectRects(area, {0, 0, width_, height_}));
}

void Window::requestFullPaint()
{
    requestPaint({0, 0, width_, height_});
}

bool Window::deliverPaint()
{
    const PixelRect area = pendingPaint_;
    if (area.empty())
        return false;
    // Emptied before the sink paints, so that areas it requests meanwhile wait for the next
    // delivery. With no sink the area is dropped.
    pendingPaint_ = {};
    if (sink_)
        sink_->paint(area);
    return true;
}

PixelRect Window::present(const PixelMap& map, const PixelRect& bitmapRect, const PixelRect& deviceRect)
{
    const PixelRect changed = copyPixels(map, bitmapRect, surface_, deviceRect);
    if (changed.empty())
        return changed;
    presentLog_.push_back(changed);
    surfaceChanged(changed);
    return changed;
}

bool Window::saveScreenshot(const std::string& path) const
{
    return savePng(surface_, path, false);
}

void Window::noteCursor(PixelPoint point, int heldButtons, int modifiers)
{
    const PixelPoint origin = screenOrigin();
    currentInput.cursor = {origin.x + point.x, origin.y + point.y};
    currentInput.buttons = heldButtons;
    currentInput.modifiers = modifiers;
}

void Window::deliverMouseDown(PixelPoint point, int button, int modifiers)
{
    noteCursor(point, currentInput.buttons | button, modifiers);
    // mouseButtons reads what noteCursor has just stored, so this order matters.
    if (sink_)
        sink_->mouseDown(point, mouseButtons());
}

void Window::deliverMouseMove(PixelPoint point, int heldButtons, int modifiers)
{
    noteCursor(point, heldButtons, modifiers);
    if (sink_)
        sink_->mouseMove(point, heldButtons);
}

void Window::deliverMouseUp(PixelPoint point, int button, int modifiers)
{
    // Removes just the released button: 3 held and 1 released leaves 2.
    noteCursor(point, currentInput.buttons & ~button, modifiers);
    if (sink_)
        sink_->mouseUp(point);
}

void Window::deliverDoubleClick(PixelPoint point, int button, int modifiers)
{
    noteCursor(point, currentInput.buttons | button, modifiers);
    if (sink_)
        sink_->doubleClick(point, mouseButtons());
}

void Window::deliverWheel(PixelPoint point, float amount, int modifiers)
{
    noteCursor(point, currentInput.buttons, modifiers);
    if (sink_)
        sink_->wheel(point, mouseButtons(), amount);
}

bool Window::deliverKey(Key key, int modifiers)
{
    // Cursor and buttons keep their last values, as a key event brings none.
    currentInput.modifiers = modifiers;
    return sink_ ? sink_->keyDown(key, modifiers) : false;
}
SurfacePainter& Window::surfacePainter()
{
    // The nearest painter wins, starting with this window and going up through its parents.
    for (Window* w = this; w; w = w->parent_)
        if (w->painter_)
            return *w->painter_;
    // One shared instance, so its picture lasts only until the next begin by any window without a
    // painter.
    static PlainSurfacePainter plain;
    return plain;
}
} // namespace QZ_Platform
