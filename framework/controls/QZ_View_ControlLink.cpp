// The control link: finding its linked controls, passing presses on, MIDI learn marks.
#include "QZ_View_ControlLink.h"

#include "QZ_Context.h"
#include "QZ_ControlPort.h"
#include "QZ_Graphic.h"
#include "QZ_GuiMessage.h"
#include "QZ_MenuItem.h"
#include "QZ_PropertyDescriptor.h"
#include "QZ_STD.h"
#include "QZ_Types.h"
#include "QZ_ViewMan.h"
#include "QZ_View_Interface.h"
#include "QZ_View_Knob.h"
#include "QZ_View_Slider.h"

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

// Relays mouse gestures made on one control to as many as two linked controls, which handle them
// as if they had been pressed directly. Links are kept both as pointers and as names, and
// resolveLinks() checks them against the control tree before a gesture, menu or skin line uses
// them. The press position and mirror choice stored by mouseDown() steer the drags that follow,
// until mouseUp() ends the gesture. For MIDI learn the link offers the parameters of its targets
// in place of its own.
const ControlTypeInfo QZ_View_ControlLink::typeInfo = {"ControlLink",
                                                       28.0f,
                                                       28.0f,
                                                       0x1700,
                                                       &QZ_View_ControlLink::create,
                                                       nullptr,
                                                       static_cast<std::int32_t>(sizeof(QZ_View_ControlLink))};

namespace
{
constexpr std::int32_t kIntegerKind[] = {k_integer};
const QZ_PortDefinition kPorts[] = {{0, "dummyParam", 1, kIntegerKind}};
// The order must match the graphic indices below, which draw() uses.
constexpr QZ_SlotName kGraphicNames[] = {"ControlLinkBackground", "ControlLinkActiveState"};
enum
{
    kGraphicBackground,
    kGraphicActive,
};
constexpr int kContextClick = 2;
constexpr int kAlt = 8;
constexpr int kLinkCommand = 16;
constexpr int kLockCommand = 28;
// The tick bit of a menu entry; handleMenuCommand() reads the present lock state from it.
constexpr std::uint32_t kCheckMark = 0x40000;

// The parameter a linked knob or slider offers in the link's context menu.
QZ_ParameterInfo* menuParameterOf(QZ_ViewControl* linked)
{
    QZ_ViewControl* offered = nullptr;
    // A null control fails both casts, so an empty link can be passed in. Other kinds of control
    // and ports without a parameter also give null.
    if (dynamic_cast<QZ_View_Knob*>(linked) || dynamic_cast<QZ_View_Slider*>(linked))
        offered = linked;
    QZ_ControlPort* port = offered ? offered->getPort(0) : nullptr;
    return port ? port->ParamInfo : nullptr;
}
} // namespace

QZ_ViewControl* QZ_View_ControlLink::create(QZ_Object* parent, const QZ_Rect* bounds)
{
    return new QZ_View_ControlLink(dynamic_cast<QZ_ViewMan*>(parent), bounds ? *bounds : QZ_Rect{0, 0, 28, 28});
}

QZ_View_ControlLink::QZ_View_ControlLink(QZ_ViewMan* owner, const QZ_Rect& r) : QZ_ViewControl(owner, r)
{
    factory = &QZ_View_ControlLink::create;
    char label[32];
    QZ_STD::snprintf(label, sizeof label, "ControlLink %d", static_cast<int>(objectId));
    setName(label);
    // One port and two graphics, as in the tables above, and no colours.
    init(0, 1, kPorts, 0, nullptr, 0, nullptr, 2, kGraphicNames, true);
}

QZ_View_ControlLink::~QZ_View_ControlLink() = default;

void QZ_View_ControlLink::setLinkedControl(int i, QZ_ViewControl* control)
{
    // A link to itself would pass each press back to itself without end, so it is treated as no
    // link.
    if (control == this)
        control = nullptr;
    (i == 0 ? linkedControl1 : linkedControl2) = control;
    char* stored = i == 0 ? linkedName1 : linkedName2;
    // The size is taken from the array because stored is only a pointer. Both name arrays must
    // therefore have the same capacity. Storing the name lets resolveLinks() find the control
    // again if the pointer is no longer in the tree.
    QZ_STD::snprintf(stored, sizeof linkedName1, "%s", control ? control->getName() : "");
    invalidate();
}

QZ_ViewControl* QZ_View_ControlLink::getLinkedControl(int i)
{
    // The pointer is checked first, so the result is a control that is in the tree now, or null.
    resolveLinks();
    return i == 0 ? linkedControl1 : linkedControl2;
}

// Validates both links against the present tree. A pointer met during the walk is kept and its
// name refreshed; one not met is replaced by a search for the stored name. Without a view manager
// or root control both links become null, but the names stay, so a later call can restore them.
void QZ_View_ControlLink::resolveLinks()
{
    QZ_ViewControl* root = viewMan ? viewMan->getRootControl() : nullptr;
    QZ_ViewControl** links[2] = {&linkedControl1, &linkedControl2};
    char* names[2] = {linkedName1, linkedName2};
    bool found[2] = {false, false};
    // One walk over the tree, comparing addresses: a control deleted since is never touched.
    std::vector<QZ_Tree*> pending;
    if (root)
        pending.push_back(root);
    // The walk stops early once both links are found. With fewer than two links it visits the
    // whole tree.
    while (!pending.empty() && !(found[0] && found[1]))
    {
        QZ_Tree* node = pending.back();
        pending.pop_back();
        // An empty link never counts as found, so it goes on to the search by name below.
        for (int i = 0; i < 2; ++i)
            found[i] = found[i] || (*links[i] && node == *links[i]);
        if (QZ_Tree* child = node->getFirstChild())
            pending.push_back(child);
        // Siblings of the root lie outside this tree and are left out.
        if (node != root && node->getNext())
            pending.push_back(node->getNext());
    }
    for (int i = 0; i < 2; ++i)
    {
        if (found[i])
        {
            // It may have been renamed: the skin stores the current name.
            QZ_STD::snprintf(names[i], sizeof linkedName1, "%s", (*links[i])->getName());
            continue;
        }
        // An empty name is not searched for. If the search finds nothing, the link is null while
        // its name remains stored.
        QZ_ViewControl* again = root && names[i][0] ? dynamic_cast<QZ_ViewControl*>(root->findObject(names[i])) : nullptr;
        *links[i] = again == this ? nullptr : again;
    }
}

// --- gestures --------------------------------------------------------------------------------------------

bool QZ_View_ControlLink::mouseDown(const QZ_Point& point, int modifiers)
{
    pressed = true;
    markActive();
    pressX = lastX = point.x;
    pressY = lastY = point.y;
    // The choice is made at the press and holds for the whole drag, even if the key is let go in
    // between.
    mirror = (modifiers & kAlt) != 0;
    if (modifiers & kContextClick)
    {
        // This makes mouseDrag() ignore movement after a context click, so that opening the menu
        // does not move the linked controls.
        contextPress = true;
        pressed = false;
        resolveLinks();
        if ((linkedControl1 || linkedControl2) && viewMan)
        {
            viewMan->beginMenu(this, point, 0);
            buildContextMenu(0);
            viewMan->runMenu();
        }
        return false;
    }
    contextPress = false;
    resolveLinks();
    bool taken = false;
    if (linkedControl1)
        taken = linkedControl1->handleMouseDown(point, modifiers);
    if (linkedControl2)
        taken = linkedControl2->handleMouseDown(point, modifiers) || taken;
    invalidate();
    // If neither control wants the press, the link must not go on drawing itself as held.
    if (!taken)
    {
        pressed = false;
        contextPress = false;
    }
    return taken;
}

void QZ_View_ControlLink::mouseDrag(const QZ_Point& point)
{
    if (contextPress)
        return;
    markActive();
    lastX = point.x;
    lastY = point.y;
    // Links are checked on each movement, because a linked control may be deleted in the middle of
    // a drag.
    resolveLinks();
    if (linkedControl1)
    {
        // The point is reflected about the press position, so the first control moves opposite to
        // the second. Pressed at y = 100 and dragged to y = 110, the first control gets 2 * 100 -
        // 110 = 90 and the second 110.
        const QZ_Point reflected{2.0f * pressX - point.x, 2.0f * pressY - point.y};
        linkedControl1->mouseDrag(mirror ? reflected : point);
    }
    if (linkedControl2)
        linkedControl2->mouseDrag(point);
    invalidate();
}

void QZ_View_ControlLink::mouseUp(const QZ_Point& point)
{
    // The last position is passed on as a drag first, so the controls reach it before they see the
    // release. This must come before contextPress is cleared, or the end of a context click would
    // count as a drag.
    mouseDrag(point);
    pressed = false;
    contextPress = false;
    resolveLinks();
    if (linkedControl1)
        linkedControl1->handleMouseUp(point);
    if (linkedControl2)
        linkedControl2->handleMouseUp(point);
    invalidate();
}

void QZ_View_ControlLink::mouseDoubleClick(const QZ_Point& point, int modifiers)
{
    resolveLinks();
    if (linkedControl1)
        linkedControl1->mouseDoubleClick(point, modifiers);
    if (linkedControl2)
        linkedControl2->mouseDoubleClick(point, modifiers);
    invalidate();
}

void QZ_View_ControlLink::mouseWheel(float amount, int modifiers)
{
    markActive();
    resolveLinks();
    if (linkedControl1)
        linkedControl1->mouseWheel(amount, modifiers);
    if (linkedControl2)
        linkedControl2->mouseWheel(amount, modifiers);
    invalidate();
}

void QZ_View_ControlLink::timer()
{
    if (activity <= 0)
        return;
    // One redraw when the count reaches 0 removes the active graphic; the ticks before it change
    // nothing visible.
    if (--activity == 0)
        invalidate();
}

// --- learn state and hit test ------------------------------------------------------------------------------

void QZ_View_ControlLink::getLearnableParameters(std::vector<QZ_ParameterInfo*>* list)
{
    if (!list)
        return;
    // The targets' parameters are added to the list, the first control's before the second's. An
    // unlinked control adds none.
    resolveLinks();
    if (linkedControl1)
        linkedControl1->getLearnableParameters(list);
    if (linkedControl2)
        linkedControl2->getLearnableParameters(list);
}

void QZ_View_ControlLink::drawMidiLearnState(QZ_Context* context)
{
    resolveLinks();
    // Without a link the base class draws the mark on this control itself.
    if (!linkedControl1 && !linkedControl2)
    {
        QZ_ViewControl::drawMidiLearnState(context);
        return;
    }
    if (!midiLearnable)
        return;
    // One mark stands for the whole link: the first control draws it, or the second if there is no
    // first.
    QZ_ViewControl* shown = linkedControl1 ? linkedControl1 : linkedControl2;
    shown->drawMidiLearnState(context);
}

QZ_ViewControl* QZ_View_ControlLink::getControlBelow()
{
    QZ_ViewControl* root = viewMan ? viewMan->getRootControl() : nullptr;
    if (!root)
        return nullptr;
    // The flag makes getControlInPoint() step aside during the search, which would otherwise find
    // the link itself. It must be cleared right afterwards, or the link would stop answering
    // ordinary hits.
    probing = true;
    // The centre of the link is tested: x = 10 with w = 28 gives 24.
    QZ_ViewControl* below = root->getControlInPoint(QZ_Point{bounds.x + bounds.w / 2.0f, bounds.y + bounds.h / 2.0f},
                                                    false, nullptr);
    probing = false;
    return below;
}

QZ_ViewControl* QZ_View_ControlLink::getControlInPoint(const QZ_Point& point, bool trace, QZ_ViewControl* candidate)
{
    // In edit mode the link answers even during such a search, so it can still be picked up and
    // edited.
    if (probing && !isInEditMode())
    {
        // Transparent: only the controls above it may answer.
        QZ_ViewControl* next = nextControl();
        return next ? next->getControlInPoint(point, trace, candidate) : nullptr;
    }
    return QZ_ViewControl::getControlInPoint(point, trace, candidate);
}

// --- menus -------------------------------------------------------------------------------------------------

void QZ_View_ControlLink::buildContextMenu(int menu)
{
    QZ_ParameterInfo* parameters[2] = {};
    int count = 0;
    resolveLinks();
    for (QZ_ViewControl* linked : {linkedControl1, linkedControl2})
    {
        // Parameters are packed to the front, so a link whose only usable control is the second
        // still fills slot 0.
        if (QZ_ParameterInfo* p = menuParameterOf(linked))
            parameters[count++] = p;
    }
    // The menu lists parameters by name, not by link number: "Resonance" on the first link and
    // "Cutoff" on the second appear as Cutoff, Resonance. The comparison is by character code, so
    // capitals come before small letters.
    if (count == 2 && std::strcmp(parameters[1]->name, parameters[0]->name) < 0)
        std::swap(parameters[0], parameters[1]);
    addMidiLearnMenuItems(menu, viewMan, parameters, count);
}

int QZ_View_ControlLink::buildEditMenu(const QZ_Point& point, bool standalone)
{
    if (!viewMan)
        return 0;
    beginEditMenu(point, standalone);
    viewMan->addMenuItem(0, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
    resolveLinks();
    // The submenu ids are kept as members because handleMenuCommand() uses them to tell which of
    // the two links an entry belongs to.
    linkMenu1 = viewMan->addSubMenu(0, "Linked Control 1", 0);
    // The id goes out as the message value, with the present link as data.
    sendMessage(QZ_GuiKind::kViewControl, QZ_GuiMessage::kOfferLinkTarget, linkMenu1, linkedControl1);
    linkMenu2 = viewMan->addSubMenu(0, "Linked Control 2", 0);
    sendMessage(QZ_GuiKind::kViewControl, QZ_GuiMessage::kOfferLinkTarget, linkMenu2, linkedControl2);
    return runEditMenu(standalone);
}

bool QZ_View_ControlLink::handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry)
{
    if (index == 0)
        return true;
    if (!entry)
        return QZ_ViewControl::handleMenuCommand(point, menuValue, index, entry);
    const int command = entry->value & 0xFFFF;
    const int high = static_cast<int>(static_cast<std::uint32_t>(entry->value) >> 16);
    // The high half of the entry must be one of the ids stored by the latest buildEditMenu(), so
    // an entry from another submenu falls through to the base class.
    if (menuValue == kEditMenuKind && command == kLinkCommand && (high == linkMenu1 || high == linkMenu2))
    {
        const int i = high == linkMenu1 ? 0 : 1;
        setLinkedControl(i, static_cast<QZ_ViewControl*>(entry->target));
        // Reading the link back resolves it again, so the trace names what is really linked, or
        // nothing if the control was refused.
        QZ_ViewControl* linked = getLinkedControl(i);
        QZ_STD::trace("linked control %d: %s", i + 1, linked ? linked->getName() : "");
        return true;
    }
    if (menuValue == 0 && command == kLockCommand)
    {
        // The new state is the opposite of the tick: an unticked entry locks, a ticked one
        // unlocks. Both targets get this same state, whatever each had before.
        const bool lock = !(entry->flags & kCheckMark);
        resolveLinks();
        QZ_View_Interface* core = viewMan ? viewMan->getViewInterface() : nullptr;
        for (QZ_ViewControl* linked : {linkedControl1, linkedControl2})
        {
            auto* knob = dynamic_cast<QZ_View_Knob*>(linked);
            QZ_ControlPort* port = knob ? knob->getPort(0) : nullptr;
            // An empty link, a target that is not a knob and a knob without a parameter are passed
            // over.
            if (!port || !port->ParamInfo)
                continue;
            if (core)
                core->setParameterLocked(port->ParamInfo, lock);
            knob->invalidate();
        }
        invalidate();
        return true;
    }
    return QZ_ViewControl::handleMenuCommand(point, menuValue, index, entry);
}

// --- drawing -----------------------------------------------------------------------------------------------

void QZ_View_ControlLink::draw(QZ_Context* context)
{
    if (!context)
        return;
    if (QZ_Graphic* g = getGraphic(kGraphicBackground))
        g->draw(context, bounds, 1.0f);
    // The active graphic lies over the background while the button is held and for as long as
    // activity counts down after a drag or wheel step.
    if (pressed || activity > 0)
        if (QZ_Graphic* g = getGraphic(kGraphicActive))
            g->draw(context, bounds, 1.0f);
}

// --- skin lines ----------------------------------------------------------------------------------------------

void QZ_View_ControlLink::writeProperties(std::FILE* file)
{
    QZ_ViewControl::writeProperties(file);
    if (!file)
        return;
    // Resolving first means that a control renamed since it was linked is written under its
    // current name, and one that is gone is not written at all.
    resolveLinks();
    if (linkedControl1)
        std::fprintf(file, "\nPROPERTY control='%s' name='linkedControl1' id='1' value='%s'", name,
                     linkedControl1->getName());
    if (linkedControl2)
        std::fprintf(file, "\nPROPERTY control='%s' name='linkedControl2' id='1' value='%s'", name,
                     linkedControl2->getName());
    // Written only when switched off, since on is what a missing line stands for. setProperty()
    // accordingly reacts to "no" alone.
    if (!midiLearnable)
        std::fprintf(file, "\nPROPERTY control='%s' name='isMidiLearnable' id='1' value='no'", name);
}

void QZ_View_ControlLink::linkByName(int i, const char* wanted)
{
    QZ_ViewControl* root = viewMan ? viewMan->getRootControl() : nullptr;
    auto* found = root ? dynamic_cast<QZ_ViewControl*>(root->findObject(wanted)) : nullptr;
    // The name of the link itself counts as not found.
    if (found == this)
        found = nullptr;
    if (!found)
    {
        QZ_STD::trace("WOOOPS... %s wants linkedControl%d %s, but it doesn't exist...", name, i + 1, wanted);
    }
    // A failed search also clears the stored name through setLinkedControl(), so resolveLinks()
    // will not try again later. The wanted control must therefore exist before its line is read.
    setLinkedControl(i, found);
}

void QZ_View_ControlLink::setProperty(const char* propertyName, int id, const char* value)
{
    // A null name or value is not examined here but still reaches the base class, as do the
    // properties handled in this block.
    if (propertyName && value)
    {
        if (std::strcmp(propertyName, "linkedControl1") == 0)
            linkByName(0, value);
        else if (std::strcmp(propertyName, "linkedControl2") == 0)
            linkByName(1, value);
        else if (std::strcmp(propertyName, "isMidiLearnable") == 0 && std::strcmp(value, "no") == 0)
            midiLearnable = false;
    }
    QZ_ViewControl::setProperty(propertyName, id, value);
}

int QZ_View_ControlLink::getProperties(QZ_PropertyDescriptor* table)
{
    int n = QZ_ViewControl::getProperties(table);
    using D = QZ_PropertyDescriptor;
    // The row follows those of the base class, so the caller's table needs room for one more. It
    // points at the member, so an edit through the table takes effect directly.
    table[n++] = {D::kBool, "isMidiLearnable", nullptr, &midiLearnable, 0, 1, 1, 1.0f, 0};
    return n;
}
