// Placing a control in the tree and on the screen: children, moves and sizes (for one
// control, its subtree and the selection), visibility by layer, hit tests, the recursive
// paint of a subtree, invalidation and the two standard decorations.
#include "QZ_ViewControl.h"

#include "QZ_Colour.h"
#include "QZ_Context.h"
#include "QZ_ControlPort.h"
#include "QZ_Graphic.h"
#include "QZ_GuiMessage.h"
#include "QZ_STD.h"
#include "QZ_Types.h"
#include "QZ_ViewMan.h"
#include "QZ_View_ControlsRegistrar.h"

#include <algorithm>
#include <cstring>

namespace
{
// Edges count as inside.
bool containsPoint(const QZ_Rect& r, const QZ_Point& p)
{
    return p.x >= r.x && p.x <= r.x + r.w && p.y >= r.y && p.y <= r.y + r.h;
}

// Touching edges count as overlap.
bool touches(const QZ_Rect& a, const QZ_Rect& b)
{
    return !(a.x + a.w < b.x || b.x + b.w < a.x || a.y + a.h < b.y || b.y + b.h < a.y);
}

// The growth record message 35 carries to the clones.
struct GrowthRecord
{
    std::int32_t zero;
    float left;
    float top;
    float right;
    float bottom;
};
} // namespace

// --- adding ------------------------------------------------------------------------------------

void QZ_ViewControl::addControl(QZ_ViewControl* child, std::uint32_t layers, bool relative)
{
    if (!child)
        return;
    addChild(child);
    // addOrigin also shifts the later siblings of the control it is called on, so this relies on
    // the new child being the last in its list.
    if (relative)
        child->addOrigin(bounds);
    // Must precede setVisible, which changes the flag only if the layers it is given share a bit
    // with the mask.
    child->setLayerMask(layers);
    if (viewMan)
        viewMan->registerControl(child, true);
    child->setVisible(visible, kAllLayers, false);
}

// Makes a relative subtree absolute. Siblings share the origin, while children get the bounds just
// updated: origin x 100 and own x 10 give 110, and a child at 2 ends at 112. The bounds therefore
// have to change before the child call, and a second run would add the origin twice.
void QZ_ViewControl::addOrigin(const QZ_Rect& origin)
{
    bounds.x += origin.x;
    bounds.y += origin.y;
    if (QZ_ViewControl* child = firstChildControl())
        child->addOrigin(bounds);
    if (QZ_ViewControl* next = nextControl())
        next->addOrigin(origin);
    boundsChanged();
}

// --- visibility ----------------------------------------------------------------------------------

// Operations over later siblings call each sibling's own (virtual) operation, as panes and
// racks give the siblings flag a meaning of their own.
void QZ_ViewControl::setVisible(bool on, std::uint32_t layers, bool siblings)
{
    if (layers & layerMask)
    {
        // Has to come before the flag changes, because invalidate returns at once for a hidden
        // control.
        if (visible && !on)
            invalidate();
        state &= ~QZ_ControlState::kSelected;
        visible = on;
        if (QZ_ViewControl* child = firstChildControl())
            child->setVisible(on, kAllLayers, true);
    }
    if (siblings)
        if (QZ_ViewControl* next = nextControl())
            next->setVisible(on, layers, true);
    invalidate();
}

// Looks at this control's own flag, not its parents'. drawTree, getControlInPoint and
// getControlInRect pass true, so kIgnoredByHitTest takes a control out of painting as well as out
// of hits.
bool QZ_ViewControl::isVisible(bool forHitTest) const
{
    if (forHitTest && (state & QZ_ControlState::kIgnoredByHitTest))
        return false;
    return visible;
}

// --- moving and sizing ------------------------------------------------------------------------------

void QZ_ViewControl::moveBy(float dx, float dy, bool siblings, bool selection)
{
    // A copy is needed: the old area is invalidated after the bounds have changed, and invalidate
    // covers just the new place.
    const QZ_Rect old = getBounds();
    bounds.x += dx;
    bounds.y += dy;
    if (QZ_ViewControl* child = firstChildControl())
        child->moveBy(dx, dy, true, selection);
    if (siblings)
        if (QZ_ViewControl* next = nextControl())
            next->moveBy(dx, dy, true, selection);
    if (selection && isSelected() && nextSelected)
        nextSelected->moveBy(dx, dy, false, true);
    boundsChanged();
    if (visible)
    {
        if (old.w > 0.0f && old.h > 0.0f && viewMan)
            viewMan->invalidateRect(&old);
        invalidate();
    }
}

// Passes on a distance, not the point: with selection on, the other selected controls keep their
// spacing instead of gathering at one place.
void QZ_ViewControl::moveTo(const QZ_Point& point, bool selection)
{
    moveBy(point.x - bounds.x, point.y - bounds.y, false, selection);
}

// Resizes this control without touching its children, and invalidates before and after so that the
// area given up by shrinking is redrawn too. The message record carries the amounts asked for, not
// the size after the minimum is applied.
void QZ_ViewControl::growBy(float left, float top, float right, float bottom, bool selection)
{
    if (visible)
        invalidate();
    bounds.x -= left;
    bounds.y -= top;
    bounds.w += left + right;
    bounds.h += top + bottom;
    // Below 6 the width snaps to 6: width 10 with right -7 gives 3, and 3 - 2 is less than 4, so
    // it becomes 6.
    if (bounds.w - 2.0f < 4.0f)
        bounds.w = 6.0f;
    if (bounds.h - 2.0f < 4.0f)
        bounds.h = 6.0f;
    if (selection && nextSelected)
        nextSelected->growBy(left, top, right, bottom, true);
    if (visible)
        invalidate();
    if (viewMan && viewMan->isConstructionHistoryOn())
    {
        GrowthRecord record{0, left, top, right, bottom};
        sendMessage(QZ_GuiKind::kViewControl, QZ_GuiMessage::kPrototypeGrew, 0, &record);
    }
    boundsChanged();
}

void QZ_ViewControl::scaleBy(float sx, float sy, bool siblings, bool selection)
{
    if (visible)
        invalidate();
    bounds.w *= sx;
    bounds.h *= sy;
    if (QZ_ViewControl* first = firstChildControl())
    {
        first->scaleBy(sx, sy, true, false);
        for (QZ_ViewControl* child = first; child; child = child->nextControl())
        {
            const QZ_Rect* at = &child->getBounds();
            // Scaling left the child's corner in place, so its offset is stretched here: with sx
            // 2, this x 100 and child x 120, the shift is 1 * 20 and the offset grows from 20 to
            // 40. moveBy carries the grandchildren, already scaled around that child.
            child->moveBy((sx - 1.0f) * (at->x - bounds.x), (sy - 1.0f) * (at->y - bounds.y), false, false);
        }
    }
    if (siblings)
        if (QZ_ViewControl* next = nextControl())
            next->scaleBy(sx, sy, true, false);
    if (selection && isSelected() && nextSelected)
        nextSelected->scaleBy(sx, sy, siblings, selection);
    boundsChanged();
    if (visible)
        invalidate();
}

// Aligns the controls of the selection chain one by one to the same reference, unlike moveTo,
// which shifts them by one shared distance.
void QZ_ViewControl::alignTo(const QZ_Rect& reference, int anchorCode, bool selection)
{
    QZ_Rect target = bounds;
    target.alignTo(reference, anchorCode);
    moveBy(target.x - bounds.x, target.y - bounds.y, false, false);
    boundsChanged();
    if (selection && isSelected() && nextSelected)
        nextSelected->alignTo(reference, anchorCode, selection);
}

// --- bounds ----------------------------------------------------------------------------------------------

float QZ_ViewControl::getRelativeX() const
{
    QZ_ViewControl* parent = parentControl();
    return parent ? bounds.x - parent->getBounds().x : bounds.x;
}

float QZ_ViewControl::getRelativeY() const
{
    QZ_ViewControl* parent = parentControl();
    return parent ? bounds.y - parent->getBounds().y : bounds.y;
}

// With siblings off, rect is overwritten with this control's bounds; the recursion passes true and
// unites into it. Children count in edit mode only, hidden ones included.
void QZ_ViewControl::getTreeBounds(QZ_Rect* rect, bool siblings)
{
    if (!rect)
        return;
    if (siblings)
    {
        rect->unite(bounds);
        if (QZ_ViewControl* next = nextControl())
            next->getTreeBounds(rect, true);
    }
    else
        *rect = bounds;
    if (isInEditMode())
        if (QZ_ViewControl* child = firstChildControl())
            child->getTreeBounds(rect, true);
}

// Gives the area to repaint. In edit mode that is the whole subtree, and without a parent it is
// the plain bounds. Otherwise it is the draw bounds, if there are some, or the bounds, cut to the
// parent if that is a container. Grandparents do not clip.
QZ_Rect QZ_ViewControl::getClippedBounds()
{
    QZ_Rect r = bounds;
    if (isInEditMode())
    {
        getTreeBounds(&r, false);
        return r;
    }
    QZ_ViewControl* parent = parentControl();
    if (!parent)
        return r;
    if (const QZ_Rect* draw = getDrawBounds())
        r = *draw;
    if (!parent->isContainer())
        return r;

    const QZ_Rect p = parent->getBounds();
    const QZ_Rect empty{bounds.x, bounds.y, 0.0f, 0.0f};
    if (!containsPoint(p, QZ_Point{r.x, r.y}))
    {
        // Moving the left edge in must shorten the width by the same amount: x 90 and w 30 in a
        // parent at 100 become x 100 and w 20. A rectangle wholly to the left ends with a negative
        // width and is returned as empty.
        if (r.x < p.x)
        {
            r.w -= p.x - r.x;
            r.x = p.x;
        }
        if (r.y < p.y)
        {
            r.h -= p.y - r.y;
            r.y = p.y;
        }
        if (r.w < 0.0f || r.h < 0.0f)
            return empty;
    }
    if (!containsPoint(p, QZ_Point{r.x + r.w, r.y + r.h}))
    {
        if (r.x + r.w > p.x + p.w)
            r.w = p.x + p.w - r.x;
        if (r.y + r.h > p.y + p.h)
            r.h = p.y + p.h - r.y;
        if (r.w < 0.0f || r.h < 0.0f)
            return empty;
    }
    return r;
}

void QZ_ViewControl::invalidate()
{
    if (!visible || !viewMan)
        return;
    QZ_Rect r = getClippedBounds();
    if (isInEditMode() || (r.w > 0.0f && r.h > 0.0f))
        viewMan->invalidateRect(&r);
}

// --- hit tests --------------------------------------------------------------------------------------------

namespace
{
int levelOf(const QZ_ViewControl* control)
{
    return control ? control->getOverlayLevel() : 0;
}
} // namespace

// A control beats a candidate when it is no overlay, or of a higher level, or of the same
// level and registered later. Later siblings lie on top and are asked first.
QZ_ViewControl* QZ_ViewControl::getControlInPoint(const QZ_Point& point, bool trace, QZ_ViewControl* candidate)
{
    // Searches the later siblings first, handing on the best hit so far, then the children, then
    // takes this control. The result can be the candidate itself, when a covered control yields to
    // it.
    const bool inside = containsPoint(bounds, point);
    const int candidateLevel = levelOf(candidate);
    if (QZ_ViewControl* next = nextControl())
    {
        QZ_ViewControl* pass = candidate;
        if (isVisible(true) && inside && beats(candidate))
            pass = this;
        if (QZ_ViewControl* found = next->getControlInPoint(point, trace, pass))
            return found;
    }
    if (!isVisible(true))
        return nullptr;
    if (trace)
        QZ_STD::trace("getControlInPoint RELATIVE");
    QZ_ViewControl* first = firstChildControl();
    // In edit mode children outside the bounds stay reachable, so a miss ends the search only
    // without children or outside edit mode.
    if (!inside && (!first || !isInEditMode()))
        return nullptr;
    if (overlayLevel != 0 && !beats(candidate) && !isInEditMode())
        return nullptr;

    QZ_ViewControl* found = nullptr;
    if (first)
        found = first->getControlInPoint(point, trace, nullptr);
    else if (overlayLevel == 0)
    {
        // A plain control inside an overlay that the candidate covers yields to it.
        const QZ_ViewControl* parent = parentControl();
        // With the parent on level 1 and a candidate on level 2 the candidate is returned. If the
        // candidate is null, found stays null and the next test takes this control.
        if (parent && (levelOf(parent) < candidateLevel ||
                       (levelOf(parent) == candidateLevel && overlayIndexOf(parent) < overlayIndexOf(candidate))))
            found = candidate;
    }
    if (!found && inside)
        found = this;
    return found;
}

bool QZ_ViewControl::beats(QZ_ViewControl* candidate) const
{
    const int mine = overlayLevel;
    const int theirs = levelOf(candidate);
    if (mine == 0 || mine > theirs)
        return true;
    return mine == theirs && overlayIndexOf(this) > overlayIndexOf(candidate);
}

// Without a view manager both sides get -1, so of two overlays on one level neither beats the
// other.
int QZ_ViewControl::overlayIndexOf(const QZ_ViewControl* control) const
{
    return viewMan ? viewMan->getOverlayIndex(control) : -1;
}

// Steps backwards from the nearest earlier sibling, so the first hit is the one lying directly
// beneath. Children of a hit are not searched.
QZ_ViewControl* QZ_ViewControl::getSiblingBelowInPoint(const QZ_Point& point)
{
    for (QZ_ViewControl* control = previousControl(); control; control = control->previousControl())
        if (control->isVisible(true) && containsPoint(control->bounds, point))
            return control;
    return nullptr;
}

// Asks siblings in list order, unlike getControlInPoint, so the earliest touching one wins. Within
// it a touching child is preferred to the control itself.
QZ_ViewControl* QZ_ViewControl::getControlInRect(const QZ_Rect& rect, bool trace)
{
    if (isVisible(true))
    {
        QZ_Rect area = bounds;
        if (isInEditMode())
            getTreeBounds(&area, false);
        if (trace)
            QZ_STD::trace("getControlInRect RELATIVE");
        if (touches(area, rect))
        {
            if (QZ_ViewControl* child = firstChildControl())
                if (QZ_ViewControl* found = child->getControlInRect(rect, trace))
                    return found;
            return this;
        }
    }
    QZ_ViewControl* next = nextControl();
    return next ? next->getControlInRect(rect, trace) : nullptr;
}

// Keeps a control only if a hit test from the root at its centre returns it; one whose centre is
// covered by a child is left out, while the child may be listed. A hidden control ends its
// subtree, but one above maxOverlayLevel still has its children visited.
void QZ_ViewControl::collectVisibleControls(QZ_ViewControlList* list, int maxOverlayLevel)
{
    if (!list || !isVisible(false))
        return;
    if (overlayLevel <= maxOverlayLevel && viewMan)
        if (QZ_ViewControl* root = viewMan->getRootControl())
        {
            const QZ_Point centre{bounds.x + bounds.w / 2.0f, bounds.y + bounds.h / 2.0f};
            if (root->getControlInPoint(centre, false, nullptr) == this)
                list->push_back(this);
        }
    for (QZ_ViewControl* child = firstChildControl(); child; child = child->nextControl())
        child->collectVisibleControls(list, maxOverlayLevel);
}

// Appends matches in tree order, this control before its children and those before later siblings;
// the list is not emptied first. Call it on the first control of a level to cover that level.
void QZ_ViewControl::findControlsOfType(const char* typeName, QZ_ViewControlList* list)
{
    if (!typeName || !list)
        return;
    const ControlTypeInfo* type = getControlTypeInfo();
    if (type && std::strncmp(type->typeName, typeName, sizeof type->typeName) == 0)
        list->push_back(this);
    if (QZ_ViewControl* child = firstChildControl())
        child->findControlsOfType(typeName, list);
    if (QZ_ViewControl* next = nextControl())
        next->findControlsOfType(typeName, list);
}

// --- drawing -------------------------------------------------------------------------------------------------

void QZ_ViewControl::drawTree(QZ_Context* context, QZ_Rect* dirty, bool drawContent, bool drawEditFrames,
                              bool siblings)
{
    if (!context || !dirty)
        return;
    if (isVisible(true))
    {
        context->setFont(nullptr);
        QZ_ViewControl* first = firstChildControl();
        // Paint order is stacking order: own content, edit frame, children over it, and the lock
        // sign last so that children cannot cover it.
        if (touches(bounds, *dirty))
        {
            context->setFont(nullptr);
            if (drawContent)
                draw(context);
            if (drawEditFrames)
                drawEditOverlay(context);
            if (first)
                first->drawTree(context, dirty, drawContent, drawEditFrames, true);
            context->setFont(nullptr);
            if (drawEditFrames)
                drawLockIndicator(context);
        }
        else if ((isInEditMode() || !isContainer()) && first)
            // Children of a non-container may lie outside its bounds; a container clips them.
            first->drawTree(context, dirty, drawContent, drawEditFrames, true);
    }
    // Outside the visibility test, so a hidden control does not keep its later siblings from being
    // painted.
    if (siblings)
        if (QZ_ViewControl* next = nextControl())
            next->drawTree(context, dirty, drawContent, drawEditFrames, true);
}

void QZ_ViewControl::drawAll(QZ_Context* context, bool siblings)
{
    if (!context)
        return;
    draw(context);
    if (QZ_ViewControl* child = firstChildControl())
        child->drawAll(context, true);
    if (siblings)
        if (QZ_ViewControl* next = nextControl())
            next->drawAll(context, true);
}

void QZ_ViewControl::drawFocusFrame(QZ_Context* context, bool fill, QZ_Colour* colour, QZ_Colour* fillColour)
{
    if (!context)
        return;
    QZ_Rect r{bounds.x + 1.0f, bounds.y + 1.0f, bounds.w - 2.0f, bounds.h - 2.0f};
    // A null colour keeps the context's paint.
    const auto paintWith = [context](QZ_Colour* c) {
        if (c)
            context->setPaint(c);
    };
    // Set before the fill so that a null fillColour fills in the frame colour. If both are null,
    // the paint the caller chose stays, which drawEditOverlay uses.
    paintWith(colour);
    if (isRound())
    {
        QZ_Point centre{r.x + r.w / 2.0f, r.y + r.h / 2.0f};
        const float radius = std::min(r.w, r.h) / 2.0f - 1.0f;
        if (fill)
        {
            paintWith(fillColour);
            context->fillArc(&centre, 0.0f, radius, 0.0f, 360.0f, 0);
        }
        paintWith(colour);
        context->strokeCircle(&centre, radius, 2.0f);
    }
    else
    {
        if (fill)
        {
            paintWith(fillColour);
            context->fillRect(&r);
        }
        paintWith(colour);
        context->strokeRect(&r, 2.0f);
    }
}

void QZ_ViewControl::drawLockIndicator(QZ_Context* context)
{
    if (!context || !visible)
        return;
    bool locked = false;
    for (int i = 0; i < numPorts && !locked; ++i)
        locked = ports[i].ParamInfo && ports[i].ParamInfo->hasFlag(kPF_locked);
    if (!locked)
        return;

    if (QZ_Graphic* lock = viewMan ? viewMan->getGraphic("Lock") : nullptr)
    {
        lock->load(0.0f);
        float gw = lock->getWidth();
        float gh = lock->getHeight();
        // Fits the height first, then the width, keeping proportions and not enlarging: 64 by 32
        // in bounds of 20 by 16 becomes 32 by 16, then 20 by 10. Each factor has to be applied to
        // the other side before its own side is overwritten.
        if (gh > bounds.h && gh > 0.0f)
        {
            gw *= bounds.h / gh;
            gh = bounds.h;
        }
        if (gw > bounds.w && gw > 0.0f)
        {
            gh *= bounds.w / gw;
            gw = bounds.w;
        }
        lock->draw(context, QZ_Rect{bounds.x + (bounds.w - gw) / 2.0f, bounds.y + bounds.h - gh, gw, gh}, 1.0f);
        return;
    }
    context->setColourHex(0xff8800ffu);
    context->setFontSize(10.0f);
    QZ_Rect r = bounds;
    context->drawText("locked", &r, 1, 1);
}
