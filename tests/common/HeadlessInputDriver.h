// Drives a view manager from a headless window as the editor window does: window pixels go in
// as points (the view manager turns them into logical coordinates), held-button moves become
// drags, keys pass through the platform key table and the view manager's virtual-key mapping,
// timer ticks call onTimer and paint deliveries draw the dirty areas. Install it with
// window.setEventSink(&driver). GUI tests only.
#pragma once

#include "QZ_PlatformHeadlessWindow.h"
#include "QZ_PlatformKeys.h"
#include "QZ_ViewMan.h"

#include <vector>

class HeadlessInputDriver : public QZ_Platform::EventSink
{
public:
    explicit HeadlessInputDriver(QZ_ViewMan& viewMan) : viewMan(viewMan) {}

    void mouseDown(QZ_Platform::PixelPoint point, int modifiers) override
    {
        float p[2] = {static_cast<float>(point.x), static_cast<float>(point.y)};
        lastTracking = viewMan.handleMouseDown(p, static_cast<std::uint32_t>(modifiers));
    }
    void mouseMove(QZ_Platform::PixelPoint point, int heldButtons) override
    {
        if (heldButtons == 0)
            return;
        float p[2] = {static_cast<float>(point.x), static_cast<float>(point.y)};
        viewMan.handleMouseDrag(p);
    }
    void mouseUp(QZ_Platform::PixelPoint point) override
    {
        float p[2] = {static_cast<float>(point.x), static_cast<float>(point.y)};
        viewMan.handleMouseUp(p);
    }
    void doubleClick(QZ_Platform::PixelPoint point, int modifiers) override
    {
        float p[2] = {static_cast<float>(point.x), static_cast<float>(point.y)};
        viewMan.handleDoubleClick(p, static_cast<std::uint32_t>(modifiers));
    }
    void wheel(QZ_Platform::PixelPoint point, int modifiers, float amount) override
    {
        float p[2] = {static_cast<float>(point.x), static_cast<float>(point.y)};
        viewMan.handleMouseWheel(p, static_cast<std::uint32_t>(modifiers), amount);
    }
    bool keyDown(QZ_Platform::Key key, int modifiers) override
    {
        const int code = QZ_ViewMan::getCharcodeFromWindowsKey(QZ_Platform::virtualKeyCode(key));
        keyCodes.push_back(code);
        return code != 0 && viewMan.handleKeyEvent(code, static_cast<std::uint32_t>(modifiers));
    }
    void timer() override { viewMan.onTimer(); }
    void paint(const QZ_Platform::PixelRect&) override { viewMan.draw(nullptr); }

    QZ_ViewMan& viewMan;
    bool lastTracking = false;
    // The framework codes the keys were mapped to, in order.
    std::vector<int> keyCodes;
};
