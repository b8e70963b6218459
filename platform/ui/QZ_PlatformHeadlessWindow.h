// A window without a display, for tests and tools: its surface is memory, its timer a manual
// clock, and input arrives through the calls below, which reach the sink exactly as a real
// window's events would. Paint requests wait until paint() delivers them.
#pragma once

#include "QZ_PlatformDragDrop.h"
#include "QZ_PlatformWindow.h"

namespace QZ_Platform
{
class HeadlessWindow : public Window
{
public:
    explicit HeadlessWindow(Window* parent, int width, int height, std::string className = "HeadlessWindow");
    ~HeadlessWindow() override;

    // Screen position of a window without a parent (others follow their parent).
    void setScreenOrigin(PixelPoint origin) { origin_ = origin; }
    PixelPoint screenOrigin() const override;

    // --- input ---------------------------------------------------------------------------
    // A press at (x, y): modifiers kModifierContext presses the secondary button, the other
    // bits are the keys held during the press.
    void mouseDown(int x, int y, int modifiers = 0);
    // A move with the pressed button still held.
    void drag(int x, int y);
    // A move with no button held.
    void move(int x, int y);
    // The button goes up at (x, y).
    void up(int x, int y);
    // The system's double-click message at (x, y).
    void doubleClick(int x, int y, int modifiers = 0);
    // A wheel turn at the last cursor position (amount in notches, may be 0).
    void wheel(float amount, int modifiers = 0);
    bool key(Key key, int modifiers = 0);
    // The system takes the capture away (another application grabs the mouse).
    void loseCapture();

    // --- time and paint ------------------------------------------------------------------
    // Moves the window's timer on (see ManualTimer::advance); returns the ticks delivered.
    int advance(unsigned milliseconds);
    int tick(int n = 1);
    // Delivers the pending paint area; false when none was pending.
    bool paint() { return deliverPaint(); }

    // --- drops from outside ----------------------------------------------------------------
    // A drag from another application moves over (x, y) with the data; answers the effect the
    // registered target chose (none without a target).
    std::uint32_t dragOver(int x, int y, DataObject* data, std::uint32_t keyState = kDragKeyPrimaryButton,
                           std::uint32_t allowedEffects = kDropEffectCopy | kDropEffectMove);
    // That drag leaves the window.
    void dragLeave();
    // It is dropped at (x, y); entering first when it was not over the window yet.
    std::uint32_t drop(int x, int y, DataObject* data, std::uint32_t keyState = 0,
                       std::uint32_t allowedEffects = kDropEffectCopy | kDropEffectMove);

    // --- what it shows -------------------------------------------------------------------
    Rgba pixel(int x, int y) const { return surface().rgbaAt(x, y); }

private:
    PixelPoint origin_;
    int pressedButton_ = 0;
    int pressModifiers_ = 0;
    PixelPoint last_;
    DataObject* outsideDrag_ = nullptr; // referenced while over the window
};
} // namespace QZ_Platform
