// The waveset order strip: drawing the slots and reordering and marking waves.
#include "QZ_View_MultiOrder.h"

#include "QZ_Colour.h"
#include "QZ_Context.h"
#include "QZ_ControlPort.h"
#include "QZ_Graphic.h"
#include "QZ_GuiMessage.h"
#include "QZ_MenuItem.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"
#include "QZ_Types.h"
#include "QZ_ViewMan.h"
#include "QZ_View_Multipoint.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// Shows the waves of an attached multipoint editor as a row of small pictures and lets the mouse
// select, reorder, copy and blend them. The editor does the work on the waves; the strip keeps the
// selection, the thumbnails and an animated place for each slot. mouseDown chooses a drag state,
// mouseDrag acts by it, and mouseUp commits a reorder or a blend to the editor. Between these, the
// timer moves `position` towards `target`, closes the highlighted range and fetches outdated
// thumbnails. The strips are linked in a static list, so an editor can be cleared from all of
// them.
constexpr std::int32_t kCurveTypes[] = {0x204};
constexpr std::int32_t kClusterTypes[] = {0x304};
constexpr std::int32_t kSelectTypes[] = {k_float};
constexpr std::int32_t kModeTypes[] = {k_integer};
const QZ_PortDefinition kPorts[] = {
    {0, "Curve", 1, kCurveTypes},
    {1, "Cluster", 1, kClusterTypes},
    {2, "Select", 1, kSelectTypes},
    {3, "Mode", 1, kModeTypes},
};
constexpr QZ_SlotName kColourNames[] = {"Background", "Border", "Dot", "Line", "Text", "SelectBorder", "TweenBorder"};
constexpr QZ_SlotName kGraphicNames[] = {"Background"};
// Indices into kColourNames; keep both in step.
enum
{
    kColourBackground = 0,
    kColourBorder = 1,
    kColourSelectBorder = 5,
    kColourTweenBorder = 6,
};

// Modifier bits, tested one by one with a mask.
constexpr int kContextClick = 2;
constexpr int kControl = 4;
constexpr int kAlt = 8;
// The low 16 bits of a menu value hold the command and the high 16 bits the choice: (2 << 16) | 5
// is command 5, choice 2.
constexpr int kMenuCommand = 5;
constexpr int kAttachCommand = 16;

// What message 42 carries: the type name whose controls add themselves, then the current choice.
struct TypeRequest
{
    char typeName[32];
    // Null while no editor is attached.
    QZ_ViewControl* current;
};
} // namespace

// Head of the linked list; a new strip is put at the front.
QZ_View_MultiOrder* QZ_View_MultiOrder::firstStrip = nullptr;

const ControlTypeInfo QZ_View_MultiOrder::typeInfo = {"MultiOrder", 200.0f, 16.0f, 0x1700, &QZ_View_MultiOrder::create,
                                                      nullptr, static_cast<std::int32_t>(sizeof(QZ_View_MultiOrder))};

QZ_ViewControl* QZ_View_MultiOrder::create(QZ_Object* parent, const QZ_Rect* bounds)
{
    return new QZ_View_MultiOrder(dynamic_cast<QZ_ViewMan*>(parent), bounds ? *bounds : QZ_Rect{0, 0, 200, 16});
}

QZ_View_MultiOrder::QZ_View_MultiOrder(QZ_ViewMan* owner, const QZ_Rect& r) : QZ_ViewControl(owner, r)
{
    factory = &QZ_View_MultiOrder::create;
    char label[32];
    QZ_STD::snprintf(label, sizeof label, "MultiOrder %d", static_cast<int>(objectId));
    setName(label);
    // The counts 4, 7 and 1 are written by hand and must match the tables above.
    init(0, 4, kPorts, 0, nullptr, 7, kColourNames, 1, kGraphicNames, true);
    for (int i = 0; i < kSlots; ++i)
    {
        // Equal position and target mean that nothing moves at first. The thumbnail value 0.5 is
        // mid-height, so a flat line shows until a wave is fetched.
        position[i] = target[i] = static_cast<float>(i) / kSlots;
        std::fill(thumbnail[i], thumbnail[i] + kThumbnailSize, 0.5f);
    }
    updateLayout();
    nextStrip = firstStrip;
    firstStrip = this;
}

QZ_View_MultiOrder::~QZ_View_MultiOrder()
{
    // The editor holds a link back to this strip, so it has to be told before the strip goes away.
    if (client)
        client->forgetOrderClient(this);
    client = nullptr;
    // Walking the links and not the strips lets the head and a middle entry be removed in the same
    // way.
    for (QZ_View_MultiOrder** link = &firstStrip; *link; link = &(*link)->nextStrip)
        if (*link == this)
        {
            *link = nextStrip;
            break;
        }
}

// Only addresses are compared and the editor is not called, so its state does not matter here.
void QZ_View_MultiOrder::forgetClient(const QZ_View_Multipoint* editor)
{
    for (QZ_View_MultiOrder* strip = firstStrip; strip; strip = strip->nextStrip)
        if (strip->client == editor)
            strip->client = nullptr;
}

void QZ_View_MultiOrder::attachClient(QZ_View_Multipoint* newClient)
{
    // The old editor's back link is cleared before the new one is set, which also holds when the
    // same editor is attached again. A null newClient simply detaches.
    if (client)
        client->setOrderClient(nullptr);
    client = newClient;
    // All thumbnails still show the previous editor's waves, so each is fetched again.
    markAll();
    if (client)
        client->setOrderClient(this);
    invalidate();
}

// --- layout and thumbnails ---------------------------------------------------------------------------------------

void QZ_View_MultiOrder::updateLayout()
{
    for (int i = 0; i < kSlots; ++i)
        updateSlotRect(i);
}

void QZ_View_MultiOrder::updateSlotRect(int slot)
{
    if (!inRange(slot))
        return;
    // Example: with a width of 200, position 0 puts the left edge 3.5 pixels in and position 0.5
    // puts it at 3.5 + 97 = 100.5. Slots advance by 194 / kSlots but are only 164 / kSlots wide,
    // which leaves a gap between them.
    slotRect[slot] = QZ_Rect{bounds.x + 3.5f + position[slot] * (bounds.w - 6.0f), bounds.y + 0.5f,
                             (bounds.w - 36.0f) / kSlots, bounds.h - 1.0f};
}

void QZ_View_MultiOrder::markWaveChanged(int slot)
{
    // Skipping a slot already marked keeps pendingThumbnails equal to the number of set flags; the
    // timer relies on that count.
    if (!inRange(slot) || refresh[slot])
        return;
    refresh[slot] = true;
    ++pendingThumbnails;
}

void QZ_View_MultiOrder::markRange(int a, int b)
{
    // Both ends are left out: 3 and 7 mark 4, 5 and 6, while equal or neighbouring slots mark
    // none.
    for (int i = std::min(a, b) + 1; i < std::max(a, b); ++i)
        markWaveChanged(i);
}

void QZ_View_MultiOrder::markAll()
{
    for (int i = 0; i < kSlots; ++i)
        markWaveChanged(i);
}

void QZ_View_MultiOrder::setCurrentWave(int slot)
{
    // Unlike chooseSlot this does not call the editor, as the change may have come from it through
    // receiveMessage. Equal slots also clear any highlighted range.
    selectedSlot = tweenSlot = std::clamp(slot, 0, kSlots - 1);
    invalidate();
}

int QZ_View_MultiOrder::slotAt(const QZ_Point& point) const
{
    for (int i = 0; i < kSlots; ++i)
    {
        const QZ_Rect& r = slotRect[i];
        // The right and bottom edges are exclusive. While slots overlap during a move, the lowest
        // index wins; a gap between slots answers -1.
        if (point.x >= r.x && point.x < r.x + r.w && point.y >= r.y && point.y < r.y + r.h)
            return i;
    }
    return -1;
}

void QZ_View_MultiOrder::setVisible(bool on, std::uint32_t layers, bool siblings)
{
    for (int i = 0; i < kSlots; ++i)
    {
        // All slots start from the same place and the timer spreads them out to their targets.
        // This happens on hiding as well as on showing.
        position[i] = kFanOutStart;
        target[i] = static_cast<float>(i) / kSlots;
        markWaveChanged(i);
    }
    updateLayout();
    QZ_ViewControl::setVisible(on, layers, siblings);
}

void QZ_View_MultiOrder::receiveMessage(QZ_Object* sender, int type, int value, void* data)
{
    // The cast makes both sides QZ_Object pointers, so the addresses compare correctly. The base
    // class still receives the message.
    if (type == QZ_GuiMessage::kPaneLayerSwitched && client && sender == static_cast<QZ_Object*>(client))
        setCurrentWave(value);
    QZ_ViewControl::receiveMessage(sender, type, value, data);
}

// --- timer ------------------------------------------------------------------------------------------------------

void QZ_View_MultiOrder::timer()
{
    bool moved = false;
    for (int i = 0; i < kSlots; ++i)
    {
        const float d = target[i] - position[i];
        if (d == 0.0f)
            continue;
        // A large gap closes by 40 percent a tick, a small one by a fixed 0.005, and the rest in
        // one step, as a pure percentage would creep on. Example: 0.1 shrinks to 0.06, 0.036,
        // 0.0216, 0.013, 0.0078 and 0.0028, and the seventh tick closes it.
        if (std::fabs(d) < 0.005f)
            position[i] += d;
        else if (std::fabs(d) > 0.01f)
            position[i] += d * 0.4f;
        else
            position[i] += d > 0.0f ? 0.005f : -0.005f;
        updateSlotRect(i);
        moved = true;
    }
    if (moved)
        invalidate();
    // After the button is released, the highlighted range shrinks by one slot at a time towards
    // the selection.
    if (dragState == kChoose && tweenSlot != selectedSlot && !pressed)
    {
        if (--countdown < 1)
        {
            const int distance = std::abs(selectedSlot - tweenSlot);
            tweenSlot += selectedSlot > tweenSlot ? 1 : -1;
            // The distance is not 0 here, as the outer test requires different slots. Integer
            // division truncates: distance 5 gives (1 - 0) / 2 = 0 and distance 2 gives (1 + 1) /
            // 2 = 1, and either lets the next tick step again. Distance 1 gives 2, but the range
            // is closed by then.
            countdown = (1 - (-3 / distance)) / 2;
        }
        invalidate();
    }
    // Without an editor the marks stay pending until one is attached.
    if (pendingThumbnails > 0 && client)
        for (int i = 0; i < kSlots; ++i)
            if (refresh[i])
            {
                const float* values = client->getWaveThumbnail(i, kThumbnailSize);
                // Turns the value upside down for the screen, with a margin: 1 becomes 0.1, near
                // the top, and -1 becomes 0.9.
                for (int k = 0; k < kThumbnailSize; ++k)
                    thumbnail[i][k] = 0.5f - values[k] * 0.4f;
                refresh[i] = false;
                --pendingThumbnails;
                invalidate();
                // One thumbnail per tick spreads the cost. This leaves the whole function, so
                // anything added after the loop would be skipped on such ticks.
                return;
            }
}

// --- drawing -----------------------------------------------------------------------------------------------------

QZ_Colour* QZ_View_MultiOrder::slotColour(int slot, const char* fallback)
{
    // The strip's own colour wins over the named one. The result can be null, in which case
    // drawSlot omits that part.
    if (QZ_Colour* c = getColour(slot))
        return c;
    return viewMan ? viewMan->getColour(fallback) : nullptr;
}

void QZ_View_MultiOrder::drawSlot(QZ_Context* context, int slot, QZ_Colour* outline, QZ_Colour* fill)
{
    QZ_Rect r = slotRect[slot];
    if (fill)
    {
        context->setPaint(fill);
        context->fillRect(&r);
    }
    // Without an outline colour the thumbnail is omitted too, since it is drawn with the same
    // paint.
    if (!outline)
        return;
    context->setPaint(outline);
    context->strokeRect(&r, 1.0f);
    const float* t = thumbnail[slot];
    for (int k = 0; k + 1 < kThumbnailSize; ++k)
    {
        // Point 0 lies 1 pixel inside the left edge and point 19 lies 1 pixel inside the right
        // edge, so the divisor 19 is tied to the thumbnail's size.
        QZ_Point from{r.x + 1.0f + static_cast<float>(k) * (r.w - 2.0f) / 19.0f, r.y + 1.0f + t[k] * (r.h - 2.0f)};
        QZ_Point to{r.x + 1.0f + static_cast<float>(k + 1) * (r.w - 2.0f) / 19.0f,
                    r.y + 1.0f + t[k + 1] * (r.h - 2.0f)};
        context->drawLine(&from, &to, 0.5f);
    }
}

void QZ_View_MultiOrder::draw(QZ_Context* context)
{
    if (!context)
        return;
    if (QZ_Graphic* g = getGraphic(0))
        g->draw(context, bounds, 1.0f);
    QZ_Colour* fill = slotColour(kColourBackground, "trans black");
    QZ_Colour* outline = slotColour(kColourBorder, "grey");
    QZ_Colour* selectedOutline = slotColour(kColourSelectBorder, "orange");
    QZ_Colour* range = slotColour(kColourTweenBorder, "yellow");
    const int lo = std::min(tweenSlot, selectedSlot);
    const int hi = std::max(tweenSlot, selectedSlot);
    for (int i = 0; i < kSlots; ++i)
        if (i != selectedSlot)
            drawSlot(context, i, i >= lo && i <= hi ? range : outline, fill);
    // Drawn last so that the selected slot stays on top of the neighbours it overlaps while it is
    // dragged.
    drawSlot(context, selectedSlot, selectedOutline, fill);
}

// --- mouse --------------------------------------------------------------------------------------------------------

void QZ_View_MultiOrder::chooseSlot(int slot, bool withTween)
{
    selectedSlot = slot;
    // Without the tween the old tweenSlot remains as the anchor of a range.
    if (withTween)
        tweenSlot = slot;
    invalidate();
    if (client)
        client->setCurrentWave(slot);
}

bool QZ_View_MultiOrder::mouseDown(const QZ_Point& point, int modifiers)
{
    lastMouse = point;
    const int hit = slotAt(point);
    // A context click on the selected slot or beside the slots does not open this menu and
    // continues below as a press.
    if ((modifiers & kContextClick) && hit >= 0 && hit != selectedSlot)
    {
        // The chosen command arrives in handleMenuCommand without a slot, so the slot is
        // remembered here.
        menuSlot = hit;
        if (viewMan)
        {
            viewMan->beginMenu(this, point, 0);
            viewMan->addMenuItem(0, (1 << 16) | kMenuCommand, "morph", 0, 0, nullptr);
            viewMan->addMenuItem(0, (2 << 16) | kMenuCommand, "duplicate", 0, 0, nullptr);
            viewMan->addMenuItem(0, (3 << 16) | kMenuCommand, "exchange", 0, 0, nullptr);
            viewMan->runMenu();
        }
        return false;
    }
    if ((modifiers & kControl) && (modifiers & kAlt))
    {
        if (client && hit >= 0)
        {
            // The selected wave goes onto the slot under the mouse; the selection itself stays,
            // and only the overwritten slot needs a new thumbnail.
            client->copyWave(selectedSlot, hit);
            markWaveChanged(hit);
        }
        return false;
    }
    // Must come before chooseSlot, as it keeps the old selection as the range's anchor. Example:
    // with slot 2 selected, an Alt press on 6 gives the range 2 to 6.
    tweenSlot = selectedSlot;
    dragState = kChoose;
    if (hit >= 0)
        chooseSlot(hit, false);
    if (modifiers & kAlt)
        dragState = kRange;
    else
    {
        tweenSlot = selectedSlot;
        if (modifiers & kControl)
        {
            dragState = kReorder;
            // A release without any drag then finds the drop slot equal to the selected one and
            // shifts nothing.
            dropSlot = selectedSlot;
            // With no distance left, the timer leaves this slot alone and does not overwrite the
            // rectangle that mouseDrag moves.
            target[selectedSlot] = position[selectedSlot];
        }
    }
    // Stops the timer from shrinking the range while the button is down.
    pressed = true;
    return true;
}

void QZ_View_MultiOrder::mouseDrag(const QZ_Point& point)
{
    // Only x is tested, so a drag goes on above or below the strip. Over a gap the current
    // selection stays.
    int under = selectedSlot;
    for (int i = 0; i < kSlots; ++i)
        if (slotRect[i].x < point.x && point.x < slotRect[i].x + slotRect[i].w)
        {
            under = i;
            break;
        }
    switch (dragState)
    {
    case kReorder:
    {
        QZ_Rect& r = slotRect[selectedSlot];
        // The rectangle is moved directly, without `position`. The inner maximum keeps the upper
        // limit from falling below the lower one when the strip is narrower than a slot.
        r.x = std::clamp(r.x + (point.x - lastMouse.x), bounds.x, std::max(bounds.x, bounds.x + bounds.w - r.w));
        const float centre = r.x + r.w / 2.0f - bounds.x;
        // Bounds come from skins: the place is limited as a float before it becomes a slot.
        const float dropPlace = bounds.w > 0.0f ? centre * kSlots / bounds.w : 0.0f;
        dropSlot = dropPlace >= 0.0f ? static_cast<int>(std::min(dropPlace, static_cast<float>(kSlots - 1))) : 0;
        // The other slots are numbered in order, leaving the drop place free. Example: dragging
        // slot 1 to place 3 sends 0 to 0, 2 to 1, 3 to 2 and 4 to 4.
        int place = 0;
        for (int i = 0; i < kSlots; ++i)
        {
            if (i == selectedSlot)
                continue;
            if (place == dropSlot)
                ++place;
            target[i] = static_cast<float>(place++) / kSlots;
        }
        invalidate();
        break;
    }
    case kRange:
        // The anchor in tweenSlot stays while the selection follows the mouse, so the range grows
        // and shrinks.
        if (under != selectedSlot)
            chooseSlot(under, false);
        break;
    default:
        if (under != selectedSlot)
            chooseSlot(under, true);
        break;
    }
    lastMouse = point;
}

void QZ_View_MultiOrder::finishReorder()
{
    const int from = selectedSlot;
    const int to = dropSlot;
    // Read before the arrays shift and the layout is rebuilt, because only the rectangle knows
    // where the slot was dropped.
    const float dropped = bounds.w > 0.0f ? (slotRect[from].x - bounds.x) / bounds.w : 0.0f;
    float heldThumbnail[kThumbnailSize];
    std::copy(thumbnail[from], thumbnail[from] + kThumbnailSize, heldThumbnail);
    const bool heldRefresh = refresh[from];
    const int step = to > from ? 1 : -1;
    // Everything between the two places shifts by one towards the gap. Example: from 1 to 4 copies
    // 2 to 1, 3 to 2 and 4 to 3, then the held entry goes to 4. Positions travel along, so the
    // pictures do not jump on screen.
    for (int k = from; k != to; k += step)
    {
        std::copy(thumbnail[k + step], thumbnail[k + step] + kThumbnailSize, thumbnail[k]);
        position[k] = position[k + step];
        refresh[k] = refresh[k + step];
    }
    std::copy(heldThumbnail, heldThumbnail + kThumbnailSize, thumbnail[to]);
    // The flags are only rearranged, so pendingThumbnails remains correct.
    refresh[to] = heldRefresh;
    if (client)
    {
        // The move comes first, because `to` names the moved wave only afterwards.
        client->moveWave(from, to);
        client->setCurrentWave(to);
    }
    selectedSlot = tweenSlot = to;
    // The slot starts where it was dropped, and the timer slides it to its regular place.
    position[to] = dropped;
    for (int i = 0; i < kSlots; ++i)
        target[i] = static_cast<float>(i) / kSlots;
    updateLayout();
    invalidate();
}

void QZ_View_MultiOrder::mouseUp(const QZ_Point& /*point*/)
{
    if (dragState == kReorder)
        finishReorder();
    else if (dragState == kRange)
    {
        // The first step of the shrinking range comes on the second tick, so the highlight stays
        // visible for a moment.
        countdown = 2;
        if (client)
            client->interpolateWaves(tweenSlot, selectedSlot);
        // The end waves are the sources of the blend, so only those between them are fetched
        // again.
        markRange(tweenSlot, selectedSlot);
    }
    dragState = kChoose;
    pressed = false;
}

// --- menus --------------------------------------------------------------------------------------------------------

bool QZ_View_MultiOrder::handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry)
{
    // The menu value 0 is the one mouseDown passes to beginMenu. Index 0 or a null entry goes on
    // to the base class.
    if (index != 0 && entry && menuValue == 0 && (entry->value & 0xFFFF) == kMenuCommand)
    {
        switch (entry->value >> 16)
        {
        case 1:
            countdown = 2;
            // Highlights the blended range, which the timer then closes as it does after a mouse
            // drag.
            tweenSlot = menuSlot;
            if (client)
                client->interpolateWaves(menuSlot, selectedSlot);
            markRange(menuSlot, selectedSlot);
            invalidate();
            return true;
        case 2:
            if (client)
                client->copyWave(selectedSlot, menuSlot);
            markWaveChanged(menuSlot);
            invalidate();
            return true;
        case 3:
            if (client)
                client->moveWave(selectedSlot, menuSlot);
            markWaveChanged(selectedSlot);
            markWaveChanged(menuSlot);
            invalidate();
            return true;
        default:
            break;
        }
    }
    // An entry whose target is not a multipoint editor makes the cast null and falls through to
    // the base class.
    if (index != 0 && entry && menuValue == kEditMenuKind && (entry->value & 0xFFFF) == kAttachCommand)
        if (auto* editor = dynamic_cast<QZ_View_Multipoint*>(static_cast<QZ_ViewControl*>(entry->target)))
        {
            attachClient(editor);
            return true;
        }
    return QZ_ViewControl::handleMenuCommand(point, menuValue, index, entry);
}

int QZ_View_MultiOrder::buildEditMenu(const QZ_Point& point, bool standalone)
{
    if (!viewMan)
        return 0;
    beginEditMenu(point, standalone);
    viewMan->addMenuItem(0, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
    const int submenu = viewMan->addSubMenu(0, "Attach MultiPoint", 0);
    // The request lives in this call's stack frame, so a receiver must not keep its address.
    TypeRequest request{};
    QZ_STD::Strncpy(request.typeName, QZ_View_Multipoint::typeInfo.typeName, sizeof request.typeName);
    request.current = client;
    // Sent before the menu runs, so that the submenu is filled by the time it opens.
    sendMessage(QZ_GuiKind::kViewControl, QZ_GuiMessage::kListControlsOfType, submenu, &request);
    return runEditMenu(standalone);
}

// --- skin lines ---------------------------------------------------------------------------------------------------

void QZ_View_MultiOrder::writeProperties(std::FILE* file)
{
    QZ_ViewControl::writeProperties(file);
    // Only the editor's name is stored; setProperty looks it up again. Without an editor no line
    // is written.
    if (file && client)
        std::fprintf(file, "\nPROPERTY control='%s' name='clientmultipoint' id='1' value='%s'", name,
                     client->getName());
}

void QZ_View_MultiOrder::setProperty(const char* propertyName, int id, const char* value)
{
    QZ_ViewControl::setProperty(propertyName, id, value);
    if (!propertyName || std::strcmp(propertyName, "clientmultipoint") != 0)
        return;
    // A null value becomes an empty text, so both the search and the trace get a valid string.
    const char* wanted = value ? value : "";
    QZ_ViewControl* root = viewMan ? viewMan->getRootControl() : nullptr;
    // The editor must already exist under the root control when this property is applied; one
    // created later is not picked up here.
    auto* editor = root ? dynamic_cast<QZ_View_Multipoint*>(root->findObject(wanted)) : nullptr;
    if (!editor)
    {
        // A failed lookup also drops the previous editor, clearing its back link before the
        // pointer to it is lost.
        if (client)
            client->setOrderClient(nullptr);
        client = nullptr;
        QZ_STD::trace("WOOOPS... %s wants clientpane %s, but it doesn't exist...", name, wanted);
        return;
    }
    attachClient(editor);
}
