// The decision every filter control makes before its effect, and the choice of its target.
#include "QZ_ViewGraphicFilters.h"

#include "QZ_Context.h"

namespace QZ_FilterSupport
{
QZ_ViewControl* parentOf(const QZ_ViewControl* control)
{
    // The cast also answers null when the parent object is not a control, so callers need only one
    // null test.
    return control ? dynamic_cast<QZ_ViewControl*>(control->getParent()) : nullptr;
}

QZ_Rect* parentOrOwnBounds(const QZ_ViewControl* control, QZ_Rect* area)
{
    const QZ_ViewControl* parent = parentOf(control);
    *area = parent ? parent->getBounds() : control->getBounds();
    return area;
}

bool shouldRun(const QZ_ViewControl* control, const QZ_Rect& a, const QZ_Rect* dirty)
{
    if (!control->isVisible(true) || (control->getState() & QZ_ControlState::kEditMode))
        return false;
    if (!dirty)
        return true;
    const QZ_Rect& b = *dirty;
    // Touching edges count: areas spanning 0 to 10 and 10 to 20 meet at 10 and run the filter.
    return a.x <= b.x + b.w && b.x <= a.x + a.w && a.y <= b.y + b.h && b.y <= a.y + a.h;
}

QZ_Context* matchingTarget(const QZ_ViewControl* control, QZ_Context* passed)
{
    QZ_ViewControl* parent = parentOf(control);
    if (!parent)
        return nullptr;
    const QZ_Rect& area = parent->getBounds();
    // Sizes are compared after truncation, so a parent 100.7 wide accepts a passed context of 100
    // pixels; a mismatch or missing pixels falls back to the parent's own image.
    if (passed && passed->getPixels() && passed->getWidth() == QZ_truncInt(area.w) &&
        passed->getHeight() == QZ_truncInt(area.h))
        return passed;
    return parent->getOffScreenContext();
}

QZ_Context* parentOffScreen(const QZ_ViewControl* control)
{
    QZ_ViewControl* parent = parentOf(control);
    return parent ? parent->getOffScreenContext() : nullptr;
}
} // namespace QZ_FilterSupport
