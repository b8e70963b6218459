// The rack's mouse, wheel and menus: scrolling by wheel and scroll-bar drag, the scroll-mode
// context menu and the rack's edit-menu commands.
#include "QZ_View_Rack.h"

#include "QZ_GuiMessage.h"
#include "QZ_MenuItem.h"
#include "QZ_PlatformUiTypes.h"
#include "QZ_STD.h"
#include "QZ_ViewMan.h"

#include <cmath>

namespace
{
constexpr int kGroupRack = 5;
constexpr int kContextMenu = 0;

std::uint32_t checked(bool on)
{
    return on ? QZ_MenuFlags::kChecked : 0u;
}
} // namespace

bool QZ_View_Rack::mouseDown(const QZ_Point& point, int modifiers)
{
    if (modifiers & QZ_Platform::kModifierContext)
    {
        if (!viewMan)
            return false;
        viewMan->beginMenu(this, point, kContextMenu);
        viewMan->addMenuItem(0, (1 << 16) | kGroupRack, "auto scroll", 0, checked(scrollMode == kScrollAuto), nullptr);
        viewMan->addMenuItem(0, (2 << 16) | kGroupRack, "selected on top", 0,
                             checked(scrollMode == kScrollSelectedOnTop), nullptr);
        return viewMan->runMenu();
    }
    lastPoint = point;
    // A press on the scroll bar at the right edge takes the drag.
    if (point.x - bounds.x - bounds.w > -static_cast<float>(kScrollBarWidth) && contentHeight > bounds.h)
    {
        easing = 1.0f;
        return true;
    }
    return false;
}

void QZ_View_Rack::mouseDrag(const QZ_Point& point)
{
    if (bounds.h <= 0.0f)
        return;
    scrollOffset = std::trunc(scrollOffset - (point.y - lastPoint.y) * contentHeight / bounds.h);
    clampScrollOffset();
    invalidate();
    easing = 1.0f;
    lastPoint = point;
}

void QZ_View_Rack::mouseWheel(float amount, int /*modifiers*/)
{
    if (contentHeight <= bounds.h)
        return;
    scrollOffset += amount * kWheelStep;
    clampScrollOffset();
    invalidate();
    easing = 1.0f;
    if (viewMan)
        viewMan->setWheelControl(this);
}

int QZ_View_Rack::buildEditMenu(const QZ_Point& point, bool standalone)
{
    if (!viewMan)
        return 0;
    QZ_ViewMan* v = viewMan;
    beginEditMenu(point, standalone);
    if (v->getFirstSelected())
    {
        v->addMenuItem(0, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
        const int selection = v->addSubMenu(0, "Selection", 0);
        v->addMenuItem(selection, (2 << 16) | kGroupRack, "embed to Layer", 0, 0, nullptr);
    }
    v->addMenuItem(0, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
    char text[64];
    QZ_STD::snprintf(text, sizeof text, "rename %s", unitNames[currentLayer % kMaxUnits]);
    v->addMenuItem(0, (4 << 16) | kGroupRack, text, 0, QZ_MenuFlags::kOwnedText, nullptr);
    v->addMenuItem(0, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
    v->addMenuItem(0, (1 << 16) | kGroupRack, "movable", 0, checked(movable), nullptr);
    v->addMenuItem(0, (3 << 16) | kGroupRack, "hideOnInit", 0, checked(hideOnInit), nullptr);
    return runEditMenu(standalone);
}

bool QZ_View_Rack::handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry)
{
    if (index == 0)
        return true;
    if (!entry || !viewMan)
        return QZ_ViewControl::handleMenuCommand(point, menuValue, index, entry);
    const int group = entry->value & 0xFFFF;
    const int k = (entry->value >> 16) & 0xFFFF;

    if (menuValue == kContextMenu)
    {
        if (group != kGroupRack)
            return false;
        if (k == 1)
            scrollMode = scrollMode == kScrollAuto ? kScrollNone : kScrollAuto;
        else if (k == 2)
            scrollMode = scrollMode == kScrollSelectedOnTop ? kScrollNone : kScrollSelectedOnTop;
        return true;
    }
    if (menuValue == kEditMenuKind && group == kGroupRack)
    {
        switch (k)
        {
        case 1: movable = !movable; break;
        case 2:
            if (QZ_ViewControl* first = viewMan->getFirstSelected())
                first->sendMessageTo(this, QZ_GuiMessage::kPaneEmbedToLayerReply, static_cast<int>(unitBit(currentLayer)), nullptr);
            break;
        case 3: hideOnInit = !hideOnInit; break;
        case 4:
            // The text input writes maxLength characters and a terminator into the 32-byte name.
            viewMan->beginTextInput(this, kNameSize - 1, unitNames[currentLayer % kMaxUnits], nullptr, false);
            break;
        default: break;
        }
        return true;
    }
    return QZ_ViewControl::handleMenuCommand(point, menuValue, index, entry);
}
