// The editor's painting: dirty slots, paint passes, scale and gamma, the overlay list, the
// modal count and its blocker pane, the info lines and the timer and display chains.
// Controls never paint on their own; they report areas with invalidateRect and the timer's
// paint pass paints them. All coordinates are logical; device pixels are these times scale.
#include "QZ_ViewMan.h"

#include "QZ_Colour.h"
#include "QZ_Context.h"
#include "QZ_Graphic.h"
#include "QZ_GuiMessage.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"
#include "QZ_ViewControl.h"
#include "QZ_View_Interface.h"

#include <cmath>
#include <cstring>

namespace
{
// The index is the gamma value, 0 to 4, and the text is what the preference stores. Renaming an
// entry would leave saved preferences unmatched, and getGraphicsGamma would then answer neutral.
constexpr char kGammaNames[6][32] = {"brighter", "bright", "neutral", "dark", "darker", ""};
// Index of "neutral" in the table above; the two must change together.
constexpr int kNeutralGamma = 2;
// Square logical units by which two areas may grow when merged into one.
constexpr float kMergeSlack = 500.0f;

// Two negative sides give a positive product, so a rectangle from intersect needs its width and
// height tested one by one before its area means anything.
float area(const QZ_Rect& r)
{
    return r.w * r.h;
}

// Touching edges count as overlap.
bool touches(const QZ_Rect& a, const QZ_Rect& b)
{
    return !(a.x + a.w < b.x || b.x + b.w < a.x || a.y + a.h < b.y || b.y + b.h < a.y);
}

// The intersection, kept as origin and size (may come out empty or negative).
QZ_Rect intersect(const QZ_Rect& a, const QZ_Rect& b)
{
    // Areas that lie apart give a negative size: x 0 width 10 against x 20 width 5 yields origin
    // 20 and width -10.
    const float x0 = std::fmax(a.x, b.x);
    const float y0 = std::fmax(a.y, b.y);
    const float x1 = std::fmin(a.x + a.w, b.x + b.w);
    const float y1 = std::fmin(a.y + a.h, b.y + b.h);
    return QZ_Rect{x0, y0, x1 - x0, y1 - y0};
}

QZ_Rect united(const QZ_Rect& a, const QZ_Rect& b)
{
    QZ_Rect u = a;
    u.unite(b);
    return u;
}
} // namespace

// --- dirty slots --------------------------------------------------------------------------------------

void QZ_ViewMan::invalidateRect(const QZ_Rect* rect)
{
    if (!rootControl || !dirtySlots)
        return;
    // A null rect stands for the whole root. Anything else is cut to the root's bounds, and what
    // is left must be at least one unit wide and high.
    const QZ_Rect rootBounds = rootControl->getBounds();
    QZ_Rect r = intersect(rect ? *rect : rootBounds, rootBounds);
    // NaN sizes fail these tests too.
    if (!(r.h >= 1.0f) || !(r.w >= 1.0f))
        return;
    const float newArea = area(r);

    // A limit without width means no limit.
    if (limitRect.w > 0.0f)
    {
        if (!touches(r, limitRect))
            return;
        r = intersect(r, limitRect);
        // Areas that merely share an edge pass touches but intersect to zero size, so they are
        // dropped here.
        if (r.w <= 0.0f || r.h <= 0.0f)
            return;
    }

    // The first area ever reported goes straight to slot 0. Painting empties the slots but does
    // not reset this flag, so later areas take the search below.
    if (!dirtySlotsStarted)
    {
        dirtySlots[0] = r;
        dirtySlotsStarted = true;
        return;
    }

    int freeSlot = -1;
    int bestSlot = -1;
    float bestGrowth = 0.0f;
    for (int i = 0; i < kNumDirtySlots; ++i)
    {
        QZ_Rect& slot = dirtySlots[i];
        const float slotArea = area(slot);
        if (slotArea < 1.0f)
        {
            // The first empty slot after slot 0, or slot 0 when it is the only one.
            if (freeSlot < 1)
                freeSlot = i;
            continue;
        }
        const QZ_Rect u = united(r, slot);
        const float unionArea = area(u);
        // If the union is no larger than the slot, the slot already contains the new area and
        // nothing has to be stored.
        if (unionArea == slotArea)
            return; // inside the slot already
        if (unionArea == newArea)
        {
            // covers the slot
            slot.w = slot.h = 0.0f;
            // Starting over compares the area with all slots again, because it may cover or join
            // others too. Each such call has emptied a slot first and filled none, so the
            // recursion can go no deeper than the number of slots.
            invalidateRect(&r);
            return;
        }
        // Two areas of 100 by 10, one above the other with a gap of 4, have a union of 2400, which
        // is under 1000 + 1000 + 500, so they merge. With a gap of 6 the union is 2600 and they
        // stay apart.
        if (newArea + slotArea + kMergeSlack > unionArea)
        {
            // close enough to paint as one
            slot.w = slot.h = 0.0f;
            invalidateRect(&u);
            return;
        }
        // Remembers the slot that would grow least. When no slot is empty, the new area is united
        // into that one in place, so a full list costs extra painting but loses no area.
        const float growth = unionArea - slotArea;
        if (bestSlot < 0 || growth < bestGrowth)
        {
            bestSlot = i;
            bestGrowth = growth;
        }
    }

    if (bestSlot >= 0 && bestGrowth <= newArea)
    {
        QZ_Rect merged = dirtySlots[bestSlot];
        dirtySlots[bestSlot].w = dirtySlots[bestSlot].h = 0.0f;
        merged.unite(r);
        invalidateRect(&merged);
    }
    else if (freeSlot >= 0)
        dirtySlots[freeSlot] = r;
    else if (bestSlot >= 0)
        dirtySlots[bestSlot].unite(r);
}

// Affects only areas reported from now on; those already in the slots stay as they are. Null
// removes the limit.
void QZ_ViewMan::setInvalidateLimitRect(const QZ_Rect* rect)
{
    limitRect = rect ? *rect : QZ_Rect{};
}

// Null lifts the block. Neither setting nor lifting it reports an area, so what was left unpainted
// stays so until something invalidates or redraws it.
void QZ_ViewMan::setBlockedRect(const QZ_Rect* rect)
{
    blockedRect = rect ? *rect : QZ_Rect{};
}

// --- paint passes -----------------------------------------------------------------------------------

QZ_Rect QZ_ViewMan::snapToPixels(const QZ_Rect& r) const
{
    // Works in device pixels and returns logical units. Rounding outwards takes in partly covered
    // pixels, and one more pixel is added on each side. At scale 1.5, x 10 with width 5 spans 15
    // to 22.5, becomes 14 to 24 and returns as about 9.33 with width 6.67. Without a root the area
    // itself bounds the far edges.
    const QZ_Rect root = rootControl ? rootControl->getBounds() : r;
    const float s = scale;
    float x0 = std::floor(r.x * s) - 1.0f;
    float y0 = std::floor(r.y * s) - 1.0f;
    float x1 = std::ceil((r.x + r.w) * s) + 1.0f;
    float y1 = std::ceil((r.y + r.h) * s) + 1.0f;
    if (x0 < 0.0f)
        x0 = 0.0f;
    if (y0 < 0.0f)
        y0 = 0.0f;
    // The extra pixel must not reach past the root's far edges, just as the tests above stop it at
    // zero.
    x1 = std::fmin(x1, std::ceil((root.x + root.w) * s));
    y1 = std::fmin(y1, std::ceil((root.y + root.h) * s));
    return QZ_Rect{x0 * inverseScale, y0 * inverseScale, (x1 - x0) * inverseScale, (y1 - y0) * inverseScale};
}

void QZ_ViewMan::paintOverlays(QZ_Context* context, QZ_Rect* r, bool explicitPass)
{
    // While a modal count is held, no overlay is painted here, in either kind of pass.
    if (!overlays || modalCount != 0)
        return;
    // The list ends at its first null, which is why removeOverlay has to close gaps. Later entries
    // are drawn over earlier ones.
    for (int i = 0; i < kMaxOverlays && overlays[i]; ++i)
    {
        QZ_ViewControl* overlay = overlays[i];
        const bool meets = touches(overlay->getPaintBounds(), *r);
        if (explicitPass)
        {
            // In an explicit pass a control in edit mode draws its overlay even when its paint
            // bounds do not meet the area.
            if (meets || (overlay->getState() & QZ_ControlState::kEditMode))
                overlay->drawOverlay(context, r);
        }
        else if (meets)
        {
            context->clipRect(r);
            overlay->drawOverlay(context, r);
        }
    }
}

// The parts of r outside the blocked rectangle, top, bottom, left and right, each painted
// and presented by itself; the timer pass paints no overlays on them.
void QZ_ViewMan::paintStrips(QZ_Context* context, QZ_Rect r, bool explicitPass)
{
    // For an area 0, 0, 100, 100 and a block at 20, 30 of 40 by 40, the strips are 100 by 30 on
    // top, 100 by 30 from y 70, 20 by 40 on the left and 40 by 40 from x 60. Together they cover
    // 8400 units, the area less the block's 1600.
    const QZ_Rect b = blockedRect;
    const auto paintStrip = [&](QZ_Rect strip) {
        context->pushClip();
        context->clipRect(&strip);
        rootControl->drawTree(context, &strip, true, true, true);
        if (explicitPass)
            paintOverlays(context, &strip, true);
        context->present(&strip, false);
        context->popClip();
    };
    if (r.y < b.y)
    {
        // The caller has checked that the area touches the block, so the strip should not be
        // higher than the area itself. The trace reports a case where that does not hold.
        const float height = b.y - r.y;
        if (height > r.h)
            QZ_STD::trace("nh > partial.h");
        paintStrip(QZ_Rect{r.x, r.y, r.w, height});
        // Cutting the painted part off r keeps the later strips from painting it again.
        r.y += height;
        r.h -= height;
    }
    if (r.y + r.h > b.y + b.h)
    {
        const float overflow = r.y + r.h - (b.y + b.h);
        if (overflow > r.h)
            QZ_STD::trace("nh > partial.h 2");
        paintStrip(QZ_Rect{r.x, b.y + b.h, r.w, overflow});
        r.h -= overflow;
    }
    // By now r holds only the rows beside the block, so the side strips leave out the corners that
    // the top and bottom strips have painted.
    if (r.x < b.x)
    {
        const float width = b.x - r.x;
        if (width > r.w)
            QZ_STD::trace("nw > partial.w");
        paintStrip(QZ_Rect{r.x, r.y, width, r.h});
        r.x += width;
        r.w -= width;
    }
    if (r.x + r.w > b.x + b.w)
    {
        const float overflow = r.x + r.w - (b.x + b.w);
        if (overflow > r.w)
            QZ_STD::trace("nw > partial.h 2");
        paintStrip(QZ_Rect{b.x + b.w, r.y, overflow, r.h});
    }
}

// Paints one area in a fixed order: the control tree, the overlays above it, then the transfer to
// the screen. An area that touches the block goes through paintStrips instead. The caller must
// have checked rootControl.
void QZ_ViewMan::paintRect(QZ_Context* context, QZ_Rect r, bool explicitPass)
{
    if (blockedRect.w > 0.0f && touches(r, blockedRect))
    {
        paintStrips(context, r, explicitPass);
        return;
    }
    r = snapToPixels(r);
    // The timer pass paints several areas in one go, so each has to restore the clip or it would
    // carry over to the next. An explicit pass paints a single area.
    if (!explicitPass)
        context->pushClip();
    context->clipRect(&r);
    rootControl->drawTree(context, &r, true, true, true);
    paintOverlays(context, &r, explicitPass);
    context->present(&r, false);
    if (!explicitPass)
        context->popClip();
}

// With an area this is an explicit pass that paints it at once; with null it is the timer pass
// over the dirty slots. Without a context nothing is painted and the slots keep their areas.
void QZ_ViewMan::draw(const QZ_Rect* area)
{
    if (firstDrawTracePending)
        QZ_STD::trace("time since ViewMan started %f", getElapsedMilliseconds());
    if (QZ_Context* context = getContext())
    {
        const char* antialiasing = getStringPreference("AllViews", "Text Antialiasing", 0, "YES", 1);
        context->setTextOversampling(antialiasing && std::strcmp(antialiasing, "YES") == 0);
        context->beginPaint();
        if (area)
        {
            if (rootControl)
                paintRect(context, *area, true);
        }
        else if (dirtySlots)
        {
            // Eight sweeps, each painting the next non-empty slot from where the last stopped.
            for (int sweep = 0; sweep < kNumDirtySlots; ++sweep)
                for (int visited = 0; visited < kNumDirtySlots; ++visited)
                {
                    // The slot is copied and emptied before painting, so an area reported by a
                    // control while it draws is stored afresh and not wiped afterwards.
                    const QZ_Rect copy = dirtySlots[nextDirtySlot];
                    dirtySlots[nextDirtySlot] = QZ_Rect{};
                    if (copy.w * copy.h > 1.0f)
                    {
                        if (rootControl)
                            paintRect(context, copy, false);
                        // The position is not advanced here, so the next sweep looks at this slot
                        // first and picks up anything stored in it meanwhile. The fixed number of
                        // sweeps means a control that keeps invalidating itself cannot hold the
                        // loop.
                        break;
                    }
                    nextDirtySlot = (nextDirtySlot + 1) % kNumDirtySlots;
                }
        }
        context->endPaint();
    }
    if (firstDrawTracePending)
    {
        QZ_STD::trace("first draw time since ViewMan started %f", getElapsedMilliseconds());
        firstDrawTracePending = false;
    }
}

// Paints the whole root right away instead of reporting it. The dirty slots are not emptied, so
// areas waiting there are still painted by the next timer pass.
void QZ_ViewMan::redrawAll()
{
    if (!rootControl)
        return;
    const QZ_Rect all = rootControl->getBounds();
    draw(&all);
}

// --- scale and gamma -----------------------------------------------------------------------------------

void QZ_ViewMan::setScale(float newScale)
{
    // A zero, negative or NaN scale would leave no editor to show.
    if (!(newScale > 0.0f))
        return;
    // Both values are stored even without a root, and they must stay reciprocal because
    // snapToPixels multiplies by one and then by the other.
    scale = newScale;
    inverseScale = 1.0f / newScale;
    if (!rootControl)
        return;
    const QZ_Rect root = rootControl->getBounds();
    // Fractions are cut off: a root 801 wide at scale 1.25 is 1001.25 and becomes 1001.
    const int w = static_cast<int>(std::floor(root.w * newScale));
    const int h = static_cast<int>(std::floor(root.h * newScale));
    if (QZ_Context* context = getContext())
        context->setScale(newScale, static_cast<float>(w), static_cast<float>(h));
    if (viewInterface)
        viewInterface->resizeEditor(static_cast<float>(w), static_cast<float>(h));
    // Sent after the context and the editor have their new size and before the redraw, so changes
    // that controls make in response are already in the painted picture.
    sendMessage(0, QZ_GuiMessage::kScaleChanged, 0, nullptr);
    redrawAll();
}

void QZ_ViewMan::setGraphicsGamma(int gamma)
{
    // A value outside the table is replaced, not refused: 7 is stored as "neutral".
    if (gamma < 0 || gamma > 4)
    {
        QZ_STD::trace("inGamma %d", gamma);
        gamma = kNeutralGamma;
    }
    QZ_PreferenceEntry* stored = getPreference("AllViews", "Graphics Gamma", 0);
    // The comparison is with the stored preference, so choosing the same gamma again does not
    // reload the graphics.
    if (stored && std::strcmp(stored->value, kGammaNames[gamma]) == 0)
    {
        QZ_STD::trace("inGamma == graphicsGamma - %d", gamma);
        return;
    }
    setPreference("AllViews", "Graphics Gamma", kGammaNames[gamma], 0, 1, true);
    QZ_STD::trace("graphics Gamma %s", kGammaNames[gamma]);
    // The preference is written first, so a call to getGraphicsGamma during the reload gets the
    // new value.
    if (graphicsHead)
    {
        QZ_STD::trace("RELOAD INITIATED");
        graphicsHead->reload();
    }
}

// Translates the stored name back to its index. A missing or unknown name gives neutral, and the
// preference itself is not corrected.
int QZ_ViewMan::getGraphicsGamma()
{
    QZ_PreferenceEntry* stored = getPreference("AllViews", "Graphics Gamma", 0);
    if (!stored)
    {
        QZ_STD::trace("ALERT! int\tQZ_ViewMan::getGraphicsGamma() value undefined");
        return kNeutralGamma;
    }
    const int index = QZ_STD::findNameIndex(kGammaNames, stored->value);
    if (index < 0)
    {
        QZ_STD::trace("ALERT! int\tQZ_ViewMan::getGraphicsGamma() undefined value");
        return kNeutralGamma;
    }
    return index;
}

// --- overlays and the modal count --------------------------------------------------------------------------

void QZ_ViewMan::registerOverlay(QZ_ViewControl* control, bool add, int argument)
{
    if (!control)
        return;
    // Both arrays are made on first use and zeroed, because null entries mark the end of the list.
    if (!overlays)
    {
        overlays = static_cast<QZ_ViewControl**>(QZ_ALLOC(sizeof(QZ_ViewControl*) * kMaxOverlays));
        overlayScratch = static_cast<QZ_ViewControl**>(QZ_ALLOC(sizeof(QZ_ViewControl*) * kMaxOverlays));
        std::memset(static_cast<void*>(overlays), 0, sizeof(QZ_ViewControl*) * kMaxOverlays);
        std::memset(static_cast<void*>(overlayScratch), 0, sizeof(QZ_ViewControl*) * kMaxOverlays);
    }
    // Taking the control out first prevents duplicates and lets a repeated registration move it to
    // the place its current level calls for.
    removeOverlay(control);
    if (!add)
    {
        control->overlayListChanged(overlays, overlayScratch, false, argument);
        return;
    }
    const int level = control->getOverlayLevel();
    // The list is kept in rising order of level, with equal levels in order of registration. A new
    // level 20 among 10, 20 and 40 lands before the 40. If the list is full and no entry has a
    // higher level, the control is neither added nor told of a change.
    for (int i = 0; i < kMaxOverlays; ++i)
    {
        if (!overlays[i])
        {
            overlays[i] = control;
            control->overlayListChanged(overlays, overlayScratch, true, argument);
            return;
        }
        if (overlays[i]->getOverlayLevel() > level)
        {
            // The last entry of a full list drops out.
            for (int j = kMaxOverlays - 1; j > i; --j)
                if (overlays[j - 1])
                    overlays[j] = overlays[j - 1];
            overlays[i] = control;
            control->overlayListChanged(overlays, overlayScratch, true, argument);
            return;
        }
    }
}

bool QZ_ViewMan::removeOverlay(QZ_ViewControl* control)
{
    const int index = getOverlayIndex(control);
    if (index < 0)
        return false;
    // Moves the later entries down one place, since a null in the middle would hide them from the
    // loops that stop there.
    for (int i = index; i < kMaxOverlays - 1; ++i)
        overlays[i] = overlays[i + 1];
    overlays[kMaxOverlays - 1] = nullptr;
    return true;
}

int QZ_ViewMan::getOverlayIndex(const QZ_ViewControl* control) const
{
    // Before the first registration there is no list; -1 then lets removeOverlay return false
    // without touching it.
    if (!overlays || !control)
        return -1;
    for (int i = 0; i < kMaxOverlays && overlays[i]; ++i)
        if (overlays[i] == control)
            return i;
    return -1;
}

// Calls may nest, and surplus decreases stop at zero. Only the steps from 0 to 1 and from 1 to 0
// redraw, because those switch the overlays off and on; going from 1 to 2 changes nothing on
// screen.
void QZ_ViewMan::changeModalCount(bool increase)
{
    const bool wasModal = modalCount > 0;
    modalCount += increase ? 1 : -1;
    if (modalCount < 0)
        modalCount = 0;
    if (wasModal != (modalCount > 0))
        redrawAll();
}

// Builds the pane on the first call and finds it by name afterwards, so the name must be the same
// in the search and in setName. Null means there is no root, no first child control or no
// registered "Pane" type.
QZ_ViewControl* QZ_ViewMan::getModalBlockerPane()
{
    if (!rootControl)
        return nullptr;
    if (auto* existing = dynamic_cast<QZ_ViewControl*>(rootControl->findByName("ModalMessageBlockerPane")))
        return existing;
    auto* first = dynamic_cast<QZ_ViewControl*>(rootControl->getFirstChild());
    if (!first)
        return nullptr;
    // The pane takes the size of the root's first child, as it is at the time of creation.
    const QZ_Rect paneBounds = first->getBounds();
    QZ_ViewControl* pane = createControl("Pane", &paneBounds);
    if (!pane)
        return nullptr;
    pane->setFlags(false, true, false);
    pane->setEditMode(false);
    pane->setProperty("hideOnInit", 0, "YES");
    pane->setColour(getColour("trans black"), 0);
    pane->setOverlayLevel(40);
    pane->setVisible(false, QZ_ViewControl::kAllLayers, false);
    pane->setName("ModalMessageBlockerPane");
    rootControl->addControl(pane, QZ_ViewControl::kAllLayers, true);
    // Adding gives a child its parent's visibility; the blocker stays hidden until a modal
    // box shows it.
    pane->setVisible(false, QZ_ViewControl::kAllLayers, false);
    rootControl->invalidate();
    return pane;
}

// --- info lines and chains ------------------------------------------------------------------------------------

QZ_ViewInfoLine* QZ_ViewMan::getInfoLine(int index)
{
    // The pointer leads into the manager's own array, so callers must not free it. An index out of
    // range gives null.
    return index >= 0 && index < kNumInfoLines ? &infoLines[index] : nullptr;
}

void QZ_ViewMan::setInfoLineVisible(int index, bool visible)
{
    QZ_ViewInfoLine* line = getInfoLine(index);
    if (!line)
        return;
    // The state is kept even when no display chain exists to be told about it.
    line->visible = visible;
    if (displayChainHead)
        displayChainHead->receiveMessage(this, QZ_GuiMessage::kInfoLineChanged, index, line);
}

void QZ_ViewMan::updateTimerChain()
{
    // The head is cleared first, so without a root the chain is empty and does not lead to old
    // controls.
    timerChainHead = nullptr;
    if (rootControl)
        rootControl->buildTimerChain(&timerChainHead);
}

void QZ_ViewMan::updateDisplayChain()
{
    displayChainHead = nullptr;
    // The walk returns the address of the final link. Writing null there ends the chain, which
    // could otherwise run on into a link left from an earlier build.
    if (rootControl)
        *rootControl->buildDisplayChain(&displayChainHead) = nullptr;
}

void QZ_ViewMan::runTimerChain()
{
    if (timerChainHead)
        timerChainHead->runTimerChain();
}

// --- selection and references ----------------------------------------------------------------------------------

bool QZ_ViewMan::hasMultipleSelection() const
{
    // A second control in the chain is enough to know, so the chain is not counted.
    return selectionHead && selectionHead->getNextSelected();
}

bool QZ_ViewMan::isConstructionHistoryOn() const
{
    // The setting itself is kept; it merely reads as off while several controls are selected.
    return !hasMultipleSelection() && constructionHistory;
}

namespace
{
// Takes a control out of a chain linked through one of its fields.
template <typename Next, typename SetNext>
void unlinkFromChain(QZ_ViewControl*& head, QZ_ViewControl* control, Next next, SetNext setNext)
{
    if (!head)
        return;
    // Taking out the head moves the head on; otherwise the predecessor is linked to the follower,
    // so A, B, C without B leaves A linked to C. The removed control keeps its own link.
    if (head == control)
    {
        head = next(control);
        return;
    }
    for (QZ_ViewControl* node = head; node; node = next(node))
        if (next(node) == control)
        {
            setNext(node, next(control));
            return;
        }
}
} // namespace

// Clears the manager's pointers to one control. It must run while the control still exists,
// because unlinking reads the control's own next links. Null is ignored.
void QZ_ViewMan::forgetControl(QZ_ViewControl* control)
{
    if (!control)
        return;
    // Losing rootControl also stops painting and invalidating, since those test it first.
    for (QZ_ViewControl** reference :
         {&rootControl, &keyHandler, &editRoot, &editRootPane, &menuTarget, &fallbackMessageLabel})
        if (*reference == control)
            *reference = nullptr;
    if (focusControl == control)
    {
        // No release can reach it any more.
        focusControl = nullptr;
        tracking = false;
        selectionDrag = false;
    }
    if (wheelControl == control)
    {
        wheelControl = nullptr;
        wheelTicks = 0;
    }
    if (navigationAnchor == control)
    {
        navigationAnchor = nullptr;
        navigationAxis = 0;
    }
    if (textInputControl == control)
    {
        // The text buffer and the value usually lie in the control.
        textInputControl = nullptr;
        textInputText = nullptr;
        textInputValue = nullptr;
        textInputMaxLength = 0;
    }
    removeOverlay(control);
    // Only the source is dropped; the line's other fields, its visibility among them, stay.
    for (QZ_ViewInfoLine& line : infoLines)
        if (line.source == control)
            line.source = nullptr;
    unlinkFromChain(
        timerChainHead, control, [](QZ_ViewControl* c) { return c->getNextTimer(); },
        [](QZ_ViewControl* c, QZ_ViewControl* n) { c->setNextTimer(n); });
    unlinkFromChain(
        displayChainHead, control, [](QZ_ViewControl* c) { return c->getNextDisplay(); },
        [](QZ_ViewControl* c, QZ_ViewControl* n) { c->setNextDisplay(n); });
    unlinkFromChain(
        selectionHead, control, [](QZ_ViewControl* c) { return c->getNextSelected(); },
        [](QZ_ViewControl* c, QZ_ViewControl* n) { c->setNextSelected(n); });
}

// With a control this forgets it and the controls below it; with null it resets the manager's
// state for the whole skin.
void QZ_ViewMan::forgetEditTree(QZ_ViewControl* tree)
{
    if (tree)
    {
        // The control and its subtree (the caller unlinks it before deleting it).
        forgetControl(tree);
        // A child that is not a view control is passed over together with whatever lies under it.
        for (QZ_Tree* node = tree->getFirstChild(); node; node = node->getNext())
            if (auto* child = dynamic_cast<QZ_ViewControl*>(node))
                forgetEditTree(child);
        return;
    }
    // Undo records point at controls of the skin that goes away.
    if (undoGroup || undoHistory)
        flushUndoHistory();
    // The chains are dropped by their heads alone, without visiting the controls. The root, the
    // edit roots, the menu target and the fallback label are not changed in this case.
    focusControl = nullptr;
    selectionHead = nullptr;
    wheelControl = nullptr;
    wheelTicks = 0;
    keyHandler = nullptr;
    navigationAnchor = nullptr;
    navigationAxis = 0;
    textInputControl = nullptr;
    textInputText = nullptr;
    textInputValue = nullptr;
    textInputMaxLength = 0;
    tracking = false;
    selectionDrag = false;
    timerChainHead = nullptr;
    displayChainHead = nullptr;
    // Only the entries are cleared; the array stays allocated for the next registerOverlay.
    if (overlays)
        std::memset(static_cast<void*>(overlays), 0, sizeof(QZ_ViewControl*) * kMaxOverlays);
    for (QZ_ViewInfoLine& line : infoLines)
        line.source = nullptr;
}
