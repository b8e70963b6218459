// Small value types shared by the window, drawing-output and drag-and-drop stand-ins.
#pragma once

#include <cstdint>

namespace QZ_Platform
{
// Identifies a window for registries (drop targets, focus); 0 is no window.
using WindowHandle = std::uintptr_t;

struct PixelPoint
{
    int x = 0;
    int y = 0;
    bool operator==(const PixelPoint&) const = default;
};

// x, y, width, height in whole pixels; empty when width or height is not positive.
struct PixelRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PixelRect&) const = default;
    bool empty() const { return width <= 0 || height <= 0; }
    bool contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
};

PixelRect intersectRects(const PixelRect& a, const PixelRect& b);
// The smallest rectangle holding both; an empty one does not count.
PixelRect uniteRects(const PixelRect& a, const PixelRect& b);

// Modifier bits of mouse and key events, as the view manager reads them.
enum ModifierBit : int
{
    kModifierShift = 1,
    kModifierContext = 2, // secondary button, or the system (Windows/Super) key
    kModifierControl = 4,
    kModifierAlt = 8,
};

// Mouse buttons held.
enum MouseButtonBit : int
{
    kButtonPrimary = 1,
    kButtonSecondary = 2,
    kButtonMiddle = 4,
};
} // namespace QZ_Platform
