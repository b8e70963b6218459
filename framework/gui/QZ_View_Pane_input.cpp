// The pane's mouse handling: page layers, dragging a movable pane inside its parent,
// reordering rack members by their top and bottom bands, handing other presses to the parent,
// and clicks that pass through the pane's own area.
#include "QZ_View_Pane.h"

#include "QZ_PlatformUiTypes.h"
#include "QZ_STD.h"
#include "QZ_ViewMan.h"
#include "QZ_View_Interface.h"

#include <cmath>

namespace
{
// The press of the movable pane being dragged, shared by all panes (one mouse).
struct DragState
{
    QZ_Point press;
    QZ_Rect bounds;
};
DragState dragState;

// Rack members react to presses this close to their top or bottom edge.
constexpr float kReorderBand = 7.0f;
} // namespace

// Renames the pane in the editor. The text input writes at most maxLength characters and a
// terminator, so the 32-byte name takes 31.
void QZ_View_Pane::mouseDoubleClick(const QZ_Point& /*point*/, int /*modifiers*/)
{
    if (isInEditMode() && viewMan)
        viewMan->beginTextInput(this, kNameSize - 1, name, nullptr, false);
}

bool QZ_View_Pane::mouseDown(const QZ_Point& point, int modifiers)
{
    if (modifiers & QZ_Platform::kModifierContext)
    {
        if (disableStandardMenu)
            return false;
        return runStandardMenu(point);
    }
    if (layerNames[currentLayer][0] == '#')
    {
        int page = 0;
        if (QZ_STD::SScanf(layerNames[currentLayer], "#page%d", &page) == 1 && page != 0)
            if (QZ_View_Interface* core = viewMan ? viewMan->getViewInterface() : nullptr)
                core->selectPage(page);
    }
    if (movable)
    {
        dragState.press = point;
        dragState.bounds = bounds;
        if (viewMan)
            viewMan->registerOverlay(this, true, 0);
        invalidate();
        return true;
    }
    if (rackMember)
    {
        const float d = point.y - bounds.y;
        if (d < kReorderBand)
        {
            for (QZ_ViewControl* c = previousControl(); c; c = dynamic_cast<QZ_ViewControl*>(c->getPrev()))
                if (c->isVisible(true))
                {
                    insertBefore(c);
                    break;
                }
            return false;
        }
        if (d - bounds.h > -kReorderBand)
        {
            for (QZ_ViewControl* c = nextControl(); c; c = dynamic_cast<QZ_ViewControl*>(c->getNext()))
                if (c->isVisible(true))
                {
                    insertAfter(c);
                    break;
                }
            return false;
        }
    }
    if (QZ_ViewControl* parent = parentControl())
    {
        forwardingToParent = parent->mouseDown(point, modifiers);
        return forwardingToParent;
    }
    return false;
}

void QZ_View_Pane::mouseDrag(const QZ_Point& point)
{
    QZ_ViewControl* parent = parentControl();
    if (movable && parent)
    {
        const QZ_Rect& p = parent->getBounds();
        const QZ_Rect& b = dragState.bounds;
        float nx = b.x + std::floor(point.x - dragState.press.x + 0.5f);
        float ny = b.y + std::floor(point.y - dragState.press.y + 0.5f);
        nx = std::fmax(nx, p.x);
        ny = std::fmax(ny, p.y);
        if (nx + b.w > p.x + p.w)
            nx = p.x + p.w - b.w;
        if (ny + b.h > p.y + p.h)
            ny = p.y + p.h - b.h;
        moveBy(nx - bounds.x, ny - bounds.y, false, false);
    }
    if (forwardingToParent && parent)
        parent->mouseDrag(point);
}

void QZ_View_Pane::mouseUp(const QZ_Point& point)
{
    if (forwardingToParent)
        if (QZ_ViewControl* parent = parentControl())
            parent->mouseUp(point);
    forwardingToParent = false;
}

QZ_ViewControl* QZ_View_Pane::getControlInPoint(const QZ_Point& point, bool trace, QZ_ViewControl* candidate)
{
    QZ_ViewControl* found = QZ_ViewControl::getControlInPoint(point, trace, candidate);
    if (found == this && clickThrough && !isInEditMode())
        return nullptr;
    return found;
}
