// The view control base: tree navigation, colours and graphics by name, timers, init.
#include "QZ_ViewControl.h"

#include "QZ_Colour.h"
#include "QZ_ControlPort.h"
#include "QZ_Graphic.h"
#include "QZ_GuiMessage.h"
#include "QZ_PreferenceItem.h"
#include "QZ_PreferencesView.h"
#include "QZ_STD.h"
#include "QZ_ViewMan.h"
#include "QZ_View_ControlsRegistrar.h"
#include "QZ_View_Interface.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace
{
// Runs no constructors, so it suits only plain types such as the slot pointers here, for which
// zeroed memory serves as null. The block must be released with QZ_FREE.
template <typename T>
T* allocateZeroed(int count)
{
    void* block = QZ_ALLOC(sizeof(T) * static_cast<std::size_t>(count));
    std::memset(block, 0, sizeof(T) * static_cast<std::size_t>(count));
    return static_cast<T*>(block);
}

// Compares no more than the size of a slot name, so a name that fills its slot without a
// terminator is not read past its end. A null name matches nothing.
bool sameSlotName(const QZ_SlotName& slot, const char* name)
{
    return name && std::strncmp(slot, name, sizeof(QZ_SlotName)) == 0;
}
} // namespace

// --- construction and destruction ---------------------------------------------------------------

QZ_ViewControl::QZ_ViewControl(QZ_ViewMan* owner, const QZ_Rect& r) : QZ_GuiObject(owner), bounds(r)
{
    // Adds its bit to whatever the base class has put in the mask instead of replacing it.
    messageMask |= QZ_GuiKind::kViewControl;
    // A default name built from the object's id, such as "Control 12" for id 12.
    QZ_STD::snprintf(name, sizeof name, "Control %d", objectId);
    stopTypingNumber();
}

void QZ_ViewControl::init(std::uint32_t flags, int portCount, const QZ_PortDefinition* portDefinitions,
                          int listenerCount, const QZ_ListenerDefinition* definitions, int colourCount,
                          const QZ_SlotName* colourTable, int graphicCount, const QZ_SlotName* graphicTable,
                          bool withTimer)
{
    // The counts are uint8 fields; the class tables are static data within that range.
    portCount = std::clamp(portCount, 0, 255);
    // Unclamped, a count of 300 would be stored as 44, and the later loops would miss the
    // remaining slots.
    listenerCount = std::clamp(listenerCount, 0, 255);
    colourCount = std::clamp(colourCount, 0, 255);
    graphicCount = std::clamp(graphicCount, 0, 255);

    // Call init once per control: a second call would replace the slot arrays without freeing
    // them. The name and definition tables are not copied and must outlive the control.
    messageMask |= static_cast<std::int32_t>(flags);
    if (withTimer)
        messageMask |= QZ_GuiKind::kTimer;

    char slotName[64];
    if (colourCount > 0 && colourTable)
    {
        colours = allocateZeroed<QZ_Colour*>(colourCount);
        for (int i = 0; i < colourCount; ++i)
        {
            // A table entry "Text" is looked up as "defaultText". Without a view manager the slot
            // stays null.
            QZ_STD::snprintf(slotName, sizeof slotName, "default%s", colourTable[i]);
            colours[i] = viewMan ? viewMan->getColour(slotName) : nullptr;
        }
        colourNames = colourTable;
        numColours = static_cast<std::uint8_t>(colourCount);
    }

    if (graphicCount > 0 && graphicTable)
    {
        graphics = allocateZeroed<QZ_Graphic*>(graphicCount);
        // Default graphics are fetched only with the editor option on and when container is not
        // set. Otherwise the slots stay null, but names and count are still set below, so they can
        // be filled later.
        if (!container && viewMan && viewMan->getEditorOption())
            for (int i = 0; i < graphicCount; ++i)
            {
                QZ_STD::snprintf(slotName, sizeof slotName, "default%s", graphicTable[i]);
                graphics[i] = viewMan->getGraphic(slotName);
                if (graphics[i])
                    graphics[i]->load(0.0f);
            }
        graphicNames = graphicTable;
        numGraphics = static_cast<std::uint8_t>(graphicCount);
    }

    if (portCount > 0 && portDefinitions)
    {
        // Raw memory with each port constructed in place, which is why the destructor has to
        // destroy the ports one by one before QZ_FREE.
        ports = static_cast<QZ_ControlPort*>(QZ_ALLOC(sizeof(QZ_ControlPort) * static_cast<std::size_t>(portCount)));
        for (int i = 0; i < portCount; ++i)
        {
            QZ_ControlPort* port = new (&ports[i]) QZ_ControlPort();
            port->definition = &portDefinitions[i];
            port->owner = this;
        }
        numPorts = static_cast<std::uint8_t>(portCount);
    }

    if (listenerCount > 0 && definitions)
    {
        listenerDefinitions = definitions;
        // One slot for each listener definition, null at first.
        listenerSlots = allocateZeroed<QZ_ControlPort*>(listenerCount);
        numListeners = static_cast<std::uint8_t>(listenerCount);
    }
}

QZ_ViewControl::~QZ_ViewControl()
{
    // The order matters here: ports are disconnected while their array still exists, the view
    // manager forgets the control, the deletion is announced, and only then are the arrays freed
    // and the host left.
    QZ_View_Interface* core = viewMan ? viewMan->getViewInterface() : nullptr;
    for (int i = 0; i < numPorts; ++i)
    {
        if (core)
            core->connect(&ports[i], -1, false);
        ports[i].ParamInfo = nullptr;
    }

    // Nothing of the view manager may point at a control that is gone: the overlay list,
    // focus, wheel and key handler, the selection and the chains.
    if (viewMan)
        viewMan->forgetControl(this);

    // Keeps the disposed bit and drops all other state bits.
    state &= QZ_ControlState::kDisposed;
    // A control deleted without having been disposed skips the chain updates and the deletion
    // message.
    if (isDisposed())
    {
        if (messageMask & QZ_GuiKind::kTimer)
        {
            // The bit must go before the chain is rebuilt, because buildTimerChain collects
            // controls by it and could link this one again.
            messageMask &= ~QZ_GuiKind::kTimer;
            QZ_STD::trace("%s ViewMan->updateTimerChain();", name);
            if (viewMan)
                viewMan->updateTimerChain();
        }
        if (messageMask & QZ_GuiKind::kInfoDisplay)
        {
            // Cleared before the update for the same reason as the timer bit: buildDisplayChain
            // goes by this flag.
            messageMask &= ~QZ_GuiKind::kInfoDisplay;
            QZ_STD::trace("%s ViewMan->updateDisplayChain();", name);
            if (viewMan)
                viewMan->updateDisplayChain();
        }
        // Sent while the host and the slot arrays are still there, so a receiver can still query
        // this control.
        sendMessage(0, QZ_GuiMessage::kControlDeleted, 0, nullptr);
    }

    if (graphics)
        QZ_FREE(graphics);
    if (colours)
        QZ_FREE(colours);
    if (ports)
    {
        // Needs numPorts intact, so the counts are zeroed only after the arrays are gone.
        for (int i = 0; i < numPorts; ++i)
            ports[i].~QZ_ControlPort();
        QZ_FREE(ports);
    }
    if (listenerSlots)
        QZ_FREE(listenerSlots);
    graphics = nullptr;
    colours = nullptr;
    ports = nullptr;
    listenerSlots = nullptr;
    // With zero counts the index checks of getColour, getGraphic and the name getters fail, so a
    // late call gets null instead of freed memory.
    numGraphics = numColours = numPorts = numListeners = 0;

    // Leave the host now: the subtree is deleted after this, and its own messages must not
    // reach a control that is half gone.
    if (host)
        host->remove(this);
}

// --- colour and graphic slots -----------------------------------------------------------------------

void QZ_ViewControl::setColour(QZ_Colour* colour, int i)
{
    // With no slots the upper limit is -1, so any index is refused.
    if (i < 0 || i > numColours - 1)
    {
        QZ_STD::trace("Error! Index out of bounds in QZ_ViewControl::setColour(colour*, index). Call will be "
                      "ignored. Still, please fix this!");
        return;
    }
    // On a selected control the change goes to the whole selection, by slot name, since the same
    // index can stand for a different slot in another control. The walk starts at the first
    // selected control; without one nothing changes.
    if (isSelected())
    {
        if (QZ_ViewControl* first = viewMan ? viewMan->getFirstSelected() : nullptr)
            first->setColourByName(colour, colourNames[i]);
        return;
    }
    // The slot only points at the colour: the destructor frees the slot array, not the colours in
    // it.
    colours[i] = colour;
    invalidate();
    // The message carries the slot index as its value and the colour as its data.
    if (viewMan && viewMan->isConstructionHistoryOn())
        sendMessage(QZ_GuiKind::kViewControl, QZ_GuiMessage::kPrototypeColour, i, colour);
}

void QZ_ViewControl::setGraphic(QZ_Graphic* graphic, int i)
{
    if (i < 0 || i > numGraphics - 1)
    {
        QZ_STD::trace("Error! Index out of bounds in QZ_ViewControl::setGraphic(graphic*, index). Call will be "
                      "ignored. Still, please fix this!");
        return;
    }
    if (isSelected())
    {
        if (QZ_ViewControl* first = viewMan ? viewMan->getFirstSelected() : nullptr)
            first->setGraphicByName(graphic, graphicNames[i]);
        // Covers the case where no slot had the name, as setGraphicByName loads the graphic only
        // on a match.
        if (graphic)
            graphic->load(0.0f);
        return;
    }
    graphics[i] = graphic;
    if (graphic)
        graphic->load(0.0f);
    invalidate();
    if (viewMan && viewMan->isConstructionHistoryOn())
        sendMessage(QZ_GuiKind::kViewControl, QZ_GuiMessage::kPrototypeGraphic, i, graphic);
}

// Starts at this control and follows nextSelected, so it reaches the whole selection only when
// called on the first selected control. Each slot with the name is set, even several in one
// control.
void QZ_ViewControl::setGraphicByName(QZ_Graphic* graphic, const char* slotName)
{
    for (QZ_ViewControl* control = this; control; control = control->nextSelected)
    {
        for (int i = 0; i < control->numGraphics; ++i)
        {
            if (!sameSlotName(control->graphicNames[i], slotName))
                continue;
            control->graphics[i] = graphic;
            if (graphic)
                graphic->load(0.0f);
            control->invalidate();
            if (viewMan && viewMan->isConstructionHistoryOn())
                control->sendMessage(QZ_GuiKind::kViewControl, QZ_GuiMessage::kPrototypeGraphic, i, graphic);
        }
        // The selection may be linked as a ring, which would otherwise never end: with A, B, C and
        // back to A, the walk from A stops after C.
        if (control->nextSelected == this)
            break;
    }
}

// Makes the same walk as setGraphicByName, including the stop when the chain comes back to this
// control.
void QZ_ViewControl::setColourByName(QZ_Colour* colour, const char* slotName)
{
    for (QZ_ViewControl* control = this; control; control = control->nextSelected)
    {
        for (int i = 0; i < control->numColours; ++i)
        {
            if (!sameSlotName(control->colourNames[i], slotName))
                continue;
            control->colours[i] = colour;
            control->invalidate();
        }
        if (control->nextSelected == this)
            break;
    }
}

const char* QZ_ViewControl::getGraphicName(int i) const
{
    return i >= 0 && i < numGraphics ? graphicNames[i] : nullptr;
}

QZ_Graphic* QZ_ViewControl::getGraphic(int i) const
{
    // Null can mean an index out of range or a slot that is empty.
    return i >= 0 && i < numGraphics ? graphics[i] : nullptr;
}

const char* QZ_ViewControl::getColourName(int i) const
{
    return i >= 0 && i < numColours ? colourNames[i] : nullptr;
}

QZ_Colour* QZ_ViewControl::getColour(int i) const
{
    return i >= 0 && i < numColours ? colours[i] : nullptr;
}

// --- input -------------------------------------------------------------------------------------------

void QZ_ViewControl::mouseWheel(float amount, int modifiers)
{
    // The base makes no use of the wheel and hands it up, until an override takes it or there is
    // no parent control.
    if (QZ_ViewControl* parent = parentControl())
        parent->mouseWheel(amount, modifiers);
}

// --- timer and display chains ---------------------------------------------------------------------------

void QZ_ViewControl::setTimer(bool on)
{
    // Without this test a repeated call would ask for a needless chain update.
    if (hasTimer() == on)
        return;
    if (on)
        messageMask |= QZ_GuiKind::kTimer;
    else
        messageMask &= ~QZ_GuiKind::kTimer;
    // Only asks for the update. A rebuild resets the nextTimer links, and runTimerChain may be
    // walking them when timer() calls setTimer.
    if (viewMan)
        viewMan->scheduleTimerChainUpdate();
}

// Long sibling chains are walked in a loop; only children recurse.
QZ_ViewControl** QZ_ViewControl::buildTimerChain(QZ_ViewControl** tail)
{
    // tail is the address where the next link is written: first the caller's head, then nextTimer
    // of the last control linked. If A has a child B and a sibling C, all with timers, the chain
    // becomes A, B, C.
    for (QZ_ViewControl* control = this; control; control = control->nextControl())
    {
        // A control in edit mode is left out, but its children are still visited.
        if (!control->isInEditMode() && (control->getFlags() & QZ_GuiKind::kTimer))
        {
            // Drops the link of an earlier chain and ends the new one here until another control
            // is added.
            control->nextTimer = nullptr;
            *tail = control;
            tail = &control->nextTimer;
        }
        if (QZ_ViewControl* child = control->firstChildControl())
            tail = child->buildTimerChain(tail);
    }
    // When nothing was linked, tail comes back unchanged and the head was not written, so the
    // caller has to null the head beforehand.
    return tail;
}

// The same walk as buildTimerChain, parent before children, but without the edit mode test: these
// controls stay in the chain while edited.
QZ_ViewControl** QZ_ViewControl::buildDisplayChain(QZ_ViewControl** tail)
{
    for (QZ_ViewControl* control = this; control; control = control->nextControl())
    {
        if (control->getFlags() & QZ_GuiKind::kInfoDisplay)
        {
            control->nextDisplay = nullptr;
            *tail = control;
            tail = &control->nextDisplay;
        }
        if (QZ_ViewControl* child = control->firstChildControl())
            tail = child->buildDisplayChain(tail);
    }
    return tail;
}

void QZ_ViewControl::runTimerChain()
{
    // The flag is cleared only after the rest of the chain has run, so a chain that leads back to
    // an earlier control finds it set and stops here.
    if (inTimer)
    {
        QZ_STD::trace("circular timer!");
        return;
    }
    inTimer = true;
    timer();
    // Read after timer() has run, so a link changed by it counts. The calls nest, one level per
    // control in the chain.
    if (nextTimer)
        nextTimer->runTimerChain();
    inTimer = false;
}

void QZ_ViewControl::sendMessageTo(QZ_Object* target, int type, int value, void* data)
{
    if (!target)
        return;
    // The target gets one message per control in the selection chain, with that control as the
    // sender, starting at this one.
    for (QZ_ViewControl* control = this; control; control = control->nextSelected)
    {
        target->receiveMessage(control, type, value, data);
        if (control->nextSelected == this)
            break;
    }
}

// --- editor state ---------------------------------------------------------------------------------------

void QZ_ViewControl::setEditMode(bool on)
{
    if (on)
        state |= QZ_ControlState::kEditMode;
    else
        state &= ~QZ_ControlState::kEditMode;
    if (QZ_ViewControl* child = firstChildControl())
        child->setEditMode(on);
    // Later siblings are included without a choice, unlike in setDisposed. A call on a first child
    // therefore covers the whole level and all below it.
    if (QZ_ViewControl* next = nextControl())
        next->setEditMode(on);
    invalidate();
}

// The siblings argument concerns only this control's own level; below it siblings are always
// followed, so the whole subtree is marked. With false, a control with two childless children
// marks three controls.
void QZ_ViewControl::setDisposed(bool on, bool siblings)
{
    if (on)
        state |= QZ_ControlState::kDisposed;
    else
        state &= ~QZ_ControlState::kDisposed;
    if (QZ_ViewControl* child = firstChildControl())
        child->setDisposed(on, true);
    if (siblings)
        if (QZ_ViewControl* next = nextControl())
            next->setDisposed(on, true);
}

void QZ_ViewControl::dumpSelection()
{
    for (QZ_ViewControl* control = this; control; control = control->nextSelected)
    {
        QZ_STD::trace("selected: %s", control->name);
        if (control->nextSelected == this)
            break;
    }
}

// --- messages ----------------------------------------------------------------------------------------------

void QZ_ViewControl::receiveMessage(QZ_Object* sender, int type, int value, void* data)
{
    switch (type)
    {
    case QZ_GuiMessage::kEchoSelected:
        // The value names the message type the sender wants back; the reply carries kEchoSelected
        // as its value. Controls that are not selected stay silent.
        if (isSelected() && sender)
            sender->receiveMessage(this, value, QZ_GuiMessage::kEchoSelected, data);
        break;
    case QZ_GuiMessage::kBeforeSkinWrite:
        // A disposed control still in the tree reports itself as deleted before the skin is
        // written, and the write cases below skip it.
        if (isDisposed())
            sendMessage(0, QZ_GuiMessage::kControlDeleted, 0, nullptr);
        break;
    case QZ_GuiMessage::kWriteSkinLines:
        // The data must be an open FILE pointer. Controls outside edit mode write nothing.
        if (!isDisposed() && isInEditMode())
            writeControl(static_cast<std::FILE*>(data));
        break;
    case QZ_GuiMessage::kWriteControlLines:
        if (!isDisposed() && isInEditMode())
            writeProperties(static_cast<std::FILE*>(data));
        break;
    case QZ_GuiMessage::kGraphicChanged:
        // One redraw is enough, so the first matching slot ends the loop. The null test keeps a
        // message without data from matching empty slots.
        for (int i = 0; i < numGraphics; ++i)
            if (data && graphics[i] == data)
            {
                invalidate();
                break;
            }
        break;
    case QZ_GuiMessage::kColourChanged:
        for (int i = 0; i < numColours; ++i)
            if (data && colours[i] == data)
            {
                invalidate();
                break;
            }
        break;
    case QZ_GuiMessage::kTextEntered:
        finishRename(data);
        break;
    case QZ_GuiMessage::kScaleChanged:
        boundsChanged();
        break;
    case QZ_GuiMessage::kRevealChild:
        // The base only passes the request upwards, and it stops at the first control that is
        // visible.
        if (!isVisible(true))
            if (QZ_ViewControl* parent = parentControl())
                parent->receiveMessage(this, QZ_GuiMessage::kRevealChild, 0, nullptr);
        break;
    case QZ_GuiMessage::kSumObjectSizes:
        // The data points at a running total that each receiving control adds to, so the sender
        // has to set its starting value.
        if (data && viewMan)
            *static_cast<std::int32_t*>(data) += viewMan->getControlObjectSize(factory);
        break;
    case QZ_GuiMessage::kColourChosen: // a colour chosen for one of the slots: the inspector shows the change
        // The value is the slot index. On a selected control, setColour spreads the colour over
        // the selection.
        setColour(static_cast<QZ_Colour*>(data), value);
        showInspector();
        break;
    default:
        // The port handler sees only what the menu handler did not take.
        if (!receiveMenuMessage(sender, type, value, data))
            receivePortMessage(sender, type, value, data);
        break;
    }
    // Each case ends in a break, so the base class also receives the messages handled above.
    QZ_GuiObject::receiveMessage(sender, type, value, data);
}

// --- preferences ----------------------------------------------------------------------------------------------

namespace
{
// The section of an item: the control's name (kind 0) or its type's name (kind 1); null
// when the item does not belong to a control.
const char* preferenceSection(const QZ_PreferenceItem* item, const char* controlName, const ControlTypeInfo* type)
{
    if (!item)
        return nullptr;
    if (item->kind == 0)
        return controlName;
    if (item->kind == 1 && type)
        return type->typeName;
    // Other kinds, and kind 1 without type information, belong to no section, and callers skip the
    // item.
    return nullptr;
}
} // namespace

void QZ_ViewControl::registerItemPreferences(QZ_PreferenceItemList* list)
{
    if (!viewMan)
        return;
    QZ_PreferenceItemList items;
    getPreferenceItems(&items);
    for (QZ_PreferenceItem* item : items)
    {
        const char* section = preferenceSection(item, name, getControlTypeInfo());
        if (!section)
            continue;
        // The default is stored only when there is no value yet, so an existing setting survives.
        // This comes before the steps below, which attach the item and the listener to the same
        // entry.
        if (!viewMan->getPreference(section, item->name, item->id))
            viewMan->setPreference(section, item->name, item->defaultValue, item->id, item->kind, false);
        // Controls can report an item that is already in the list; it is added only once.
        if (list && std::find(list->begin(), list->end(), item) == list->end())
            list->push_back(item);
        viewMan->setPreferenceGUIInfo(section, item->name, item->id, item);
        if (isPreferenceRegistered(item->name))
            viewMan->registerListenerToPreference(section, item->name, item->id, this);
    }
}

void QZ_ViewControl::unregisterItemPreferences()
{
    if (!viewMan)
        return;
    QZ_PreferenceItemList items;
    getPreferenceItems(&items);
    for (QZ_PreferenceItem* item : items)
    {
        // Must give the same section as at registration. For kind 0 that is the control's name, so
        // unregister before the name changes.
        const char* section = preferenceSection(item, name, getControlTypeInfo());
        if (!section || !isPreferenceRegistered(item->name))
            continue;
        QZ_STD::trace("unregister %s from prefs", name);
        viewMan->unregisterListenerToPreference(section, item->name, item->id, this);
    }
}

void QZ_ViewControl::registerPreferences(bool siblings, QZ_PreferenceItemList* list)
{
    registerItemPreferences(list);
    if (QZ_ViewControl* child = firstChildControl())
        child->registerPreferences(siblings, list);
    // With siblings set, the walk covers this control, its subtree and the later siblings with
    // theirs, each control before its children.
    if (siblings)
        if (QZ_ViewControl* next = nextControl())
            next->registerPreferences(true, list);
}

void QZ_ViewControl::unregisterPreferences(bool siblings)
{
    unregisterItemPreferences();
    if (QZ_ViewControl* child = firstChildControl())
        child->unregisterPreferences(siblings);
    if (siblings)
        if (QZ_ViewControl* next = nextControl())
            next->unregisterPreferences(true);
}

// --- tree helpers ------------------------------------------------------------------------------------------------

QZ_ViewControl* QZ_ViewControl::parentControl() const
{
    // Null also when the parent is not a view control. The three helpers below do the same, so
    // walks over the tree end at such a node.
    return dynamic_cast<QZ_ViewControl*>(getParent());
}

QZ_ViewControl* QZ_ViewControl::nextControl() const
{
    return dynamic_cast<QZ_ViewControl*>(getNext());
}

QZ_ViewControl* QZ_ViewControl::previousControl() const
{
    return dynamic_cast<QZ_ViewControl*>(getPrev());
}

QZ_ViewControl* QZ_ViewControl::firstChildControl() const
{
    return dynamic_cast<QZ_ViewControl*>(getFirstChild());
}

// Finds the nearest enclosing rack. The search starts at the parent, so a rack does not find
// itself.
QZ_ViewControl* QZ_ViewControl::getRack() const
{
    for (QZ_Tree* node = getParent(); node; node = node->getParent())
    {
        auto* control = dynamic_cast<QZ_ViewControl*>(node);
        const ControlTypeInfo* type = control ? control->getControlTypeInfo() : nullptr;
        // An ancestor that is no view control or has no type information ends the search instead
        // of being skipped.
        if (!type)
            return nullptr;
        // The length is that of the field, not of the word, so "RackRow" does not match.
        if (std::strncmp(type->typeName, "Rack", sizeof type->typeName) == 0)
            return control;
    }
    return nullptr;
}
