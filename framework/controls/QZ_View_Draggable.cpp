// The draggable: dragging a parameter's data out and taking drops of the same kind.
#include "QZ_View_Draggable.h"

#include "QZ_Colour.h"
#include "QZ_Context.h"
#include "QZ_ControlPort.h"
#include "QZ_Graphic.h"
#include "QZ_GuiMessage.h"
#include "QZ_MenuItem.h"
#include "QZ_Platform.h"
#include "QZ_PlatformUiTypes.h"
#include "QZ_PropertyDescriptor.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"
#include "QZ_Types.h"
#include "QZ_ViewMan.h"
#include "QZ_View_Interface.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Two parameter ports drive everything here: port 0 supplies and receives a block of bytes, port 1
// takes small integer commands. A press either opens the command menu, starts a drag, or is passed
// to the sibling below, tried in that order. During a drag the hover methods track whether the
// type matches, and the drop writes the block through the view interface. A chosen command is
// written at once and its reset queued, so the reset depends on timer() being called. The static
// drag source links getDragData() on one instance with drop() on another.
const ControlTypeInfo QZ_View_Draggable::typeInfo = {"Dragable", 26.0f, 12.0f, 0x1700, &QZ_View_Draggable::create,
                                                     nullptr, static_cast<std::int32_t>(sizeof(QZ_View_Draggable))};

// Shared by all instances and not owning: getDragData() sets it, drop() clears it, and the
// destructor clears it if it points to the dying object.
QZ_View_Draggable* QZ_View_Draggable::dragSource = nullptr;

namespace
{
constexpr std::int32_t kDataTypes[] = {k_complex, 0x104, 0x204, 0x304, 0x404, 0x504, k_complexText, 0x704};
constexpr std::int32_t kIntegerTypes[] = {k_integer};
enum Port
{
    kDataPort = 0,
    kCommandsPort = 1
};
// The third number in each row is the length of its type list, so adding a type means raising it
// too.
const QZ_PortDefinition kDraggablePorts[] = {
    {0, "DragData", 8, kDataTypes},
    {1, "Commands", 1, kIntegerTypes},
};
constexpr QZ_SlotName kDraggableColours[] = {"Background", "Border", "HoverOutline"};
constexpr QZ_SlotName kDraggableGraphics[] = {"DragableBackground", "DragableDragging", "DragableHover"};
// Index into kDraggableColours, so reordering those names must change this as well.
constexpr int kHoverOutline = 2;
constexpr char kDragTypeNames[][32] = {"unknown", "preset paths", "midi file", "text", ""};
// A parameter block larger than this is not a drag payload.
constexpr float kMaxCapacity = 16.0f * 1024.0f * 1024.0f;
} // namespace

QZ_ViewControl* QZ_View_Draggable::create(QZ_Object* parent, const QZ_Rect* bounds)
{
    // A parent that is not a QZ_ViewMan casts to null, which is why the methods here test viewMan
    // before using it.
    return new QZ_View_Draggable(dynamic_cast<QZ_ViewMan*>(parent), bounds ? *bounds : QZ_Rect{0, 0, 26, 12});
}

QZ_View_Draggable::QZ_View_Draggable(QZ_ViewMan* owner, const QZ_Rect& r) : QZ_ViewControl(owner, r)
{
    factory = &QZ_View_Draggable::create;
    char label[32];
    QZ_STD::snprintf(label, sizeof label, "Dragable %d", static_cast<int>(objectId));
    setName(label);
    // The counts 2, 3 and 3 must match the lengths of the port, colour and graphic tables.
    init(0, 2, kDraggablePorts, 0, nullptr, 3, kDraggableColours, 3, kDraggableGraphics, true);
}

QZ_View_Draggable::~QZ_View_Draggable()
{
    if (dragSource == this)
        dragSource = nullptr;
}

void QZ_View_Draggable::receiveMessage(QZ_Object* sender, int type, int value, void* data)
{
    // The pointer is borrowed from the sibling, so it has to be dropped here or later mouse and
    // drag calls would go through a dangling pointer.
    if (type == QZ_GuiMessage::kControlDeleted && sender && sender == controlBeneath)
        controlBeneath = nullptr;
    QZ_ViewControl::receiveMessage(sender, type, value, data);
}

const char* QZ_View_Draggable::getCommandName(int v) const
{
    // Until the menu has been opened the names are empty strings, not null. The pointer leads into
    // the member array, whose text is rewritten each time the menu is built.
    return v >= 1 && v <= kMaxCommands ? commandNames[v] : nullptr;
}

int QZ_View_Draggable::dataCapacity()
{
    const QZ_ParameterInfo* p = getParamInfo(kDataPort);
    // Written as negated comparisons so that a NaN maximum also fails and gives 0. The upper limit
    // keeps the conversion to int in range and bounds the allocation in drop().
    if (!p || !(p->maxValue > 0.0f) || !(p->maxValue <= kMaxCapacity))
        return 0;
    return static_cast<int>(p->maxValue);
}

// --- input -------------------------------------------------------------------------------------------------

void QZ_View_Draggable::mouseDoubleClick(const QZ_Point& point, int modifiers)
{
    controlBeneath = getSiblingBelowInPoint(point);
    if (clickThrough && controlBeneath)
        controlBeneath->mouseDoubleClick(point, modifiers);
}

bool QZ_View_Draggable::mouseDown(const QZ_Point& point, int modifiers)
{
    clickThroughCopy = clickThrough;
    controlBeneath = getSiblingBelowInPoint(point);
    QZ_View_Interface* core = viewMan ? viewMan->getViewInterface() : nullptr;

    const QZ_ParameterInfo* commands = getParamInfo(kCommandsPort);
    if ((modifiers & QZ_Platform::kModifierContext) && commands && core)
    {
        const int menu = viewMan->beginMenu(this, point, 0);
        // Stops at the parameter's maximum or at 63, whichever comes first: a maximum of 5 lists
        // commands 1 to 5. Value 0 is the resting state and is not offered.
        for (int v = 1; v <= kMaxCommands && static_cast<float>(v) <= commands->maxValue; ++v)
        {
            const float value = static_cast<float>(v);
            char text[kCommandNameSize] = {};
            core->getParameterValueString(commands->ParamID, &value, text);
            QZ_STD::Strncpy(commandNames[v], text, kCommandNameSize);
            // The high 16 bits carry the command plus 100 and the low 16 bits the tag 5. Command 3
            // becomes (103 << 16) | 5 = 6750213, which handleMenuCommand() takes apart again.
            viewMan->addMenuItem(menu, static_cast<int>((static_cast<std::uint32_t>(kCommandArgument + v) << 16) | 5),
                                 commandNames[v], 0, 0, nullptr);
        }
        return viewMan->runMenu();
    }

    if (const QZ_ParameterInfo* data = getParamInfo(kDataPort); data && core)
    {
        // The drag gets the parameter's own memory, not a copy. If it starts, the press is used up
        // and the control beneath never sees it.
        void* live = core->getParameterValuePointer(data->ParamID);
        if (viewMan->beginDragDrop(this, dragType, dataCapacity(), live))
            return true;
    }

    if (clickThrough && controlBeneath)
    {
        QZ_ViewControl* beneath = controlBeneath;
        forwardedPress = true;
        beneath->mouseDown(point, modifiers);
        // Press and release are sent together because this method then returns false, so the
        // control beneath gets a complete click.
        beneath->mouseUp(point);
    }
    return false;
}

void QZ_View_Draggable::mouseUp(const QZ_Point& point)
{
    if (clickThrough && controlBeneath)
        controlBeneath->mouseUp(point);
    forwardedPress = false;
}

int QZ_View_Draggable::dragOver(const QZ_Point& point, int keyState, int type)
{
    // The types must be equal for this control to accept. Its own acceptance outranks the answer
    // from beneath, which is returned only when the types differ, though the control beneath is
    // told of the drag either way.
    hover = type == dragType;
    int answer = hover ? 1 : 0;
    if (clickThrough)
    {
        controlBeneath = getSiblingBelowInPoint(point);
        if (controlBeneath)
        {
            const int beneath = controlBeneath->dragOver(point, keyState, type);
            if (!hover)
                answer = beneath;
        }
    }
    invalidate();
    return answer;
}

int QZ_View_Draggable::dragLeave()
{
    hover = false;
    // Uses the sibling found by the last dragOver(), since no point is passed here to look it up
    // again.
    if (clickThrough && controlBeneath)
        controlBeneath->dragLeave();
    invalidate();
    return 0;
}

void QZ_View_Draggable::drop(const QZ_Point& /*point*/, int /*keyState*/, int type, int size, const void* data)
{
    QZ_View_Interface* core = viewMan ? viewMan->getViewInterface() : nullptr;
    const QZ_ParameterInfo* parameter = getParamInfo(kDataPort);
    const int capacity = dataCapacity();
    // Dropping a control's data onto itself is ignored, as is any drop when the capacity is 0.
    if (type == dragType && dragSource != this && parameter && core && capacity > 0)
    {
        // Bytes past the dropped ones are zero, never left over from the heap.
        std::vector<char> block(static_cast<std::size_t>(capacity), 0);
        // Oversized drops are cut to the capacity and shorter ones padded: 10 bytes into a
        // capacity of 64 leave bytes 10 to 63 zero. Null data writes an all-zero block.
        const int n = data ? std::clamp(size, 0, capacity) : 0;
        if (n > 0)
            std::memcpy(block.data(), data, static_cast<std::size_t>(n));
        core->view_setParameter(parameter->ParamID, block.data());
    }
    // Runs for refused drops too, so the source does not outlast the drop.
    dragSource = nullptr;
}

void* QZ_View_Draggable::getDragData(int& outSize)
{
    QZ_View_Interface* core = viewMan ? viewMan->getViewInterface() : nullptr;
    const QZ_ParameterInfo* parameter = getParamInfo(kDataPort);
    dragSource = this;
    // The size is the full capacity, not the length of the content in use, and it is set even when
    // null is returned.
    outSize = dataCapacity();
    return core && parameter ? core->getParameterValuePointer(parameter->ParamID) : nullptr;
}

void QZ_View_Draggable::timer()
{
    // Queued command resets are run from here, against the platform tick count.
    queue.run(QZ_Platform::tickCount());
}

bool QZ_View_Draggable::handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry)
{
    if (index == 0)
        return true;
    if (menuValue == 0 && entry && (entry->value & 0xFFFF) == 5)
    {
        // Going through unsigned keeps the shift from extending a sign bit. A high half of 103
        // gives command 3, and results outside 1 to 63 fall through to the base class.
        const int v = static_cast<int>(static_cast<std::uint32_t>(entry->value) >> 16) - kCommandArgument;
        const QZ_ParameterInfo* commands = getParamInfo(kCommandsPort);
        QZ_View_Interface* core = viewMan ? viewMan->getViewInterface() : nullptr;
        if (v >= 1 && v <= kMaxCommands && commands && core)
        {
            const float value = static_cast<float>(v);
            core->view_setParameter(commands->ParamID, &value);
            // The reset is queued rather than written straight away, so the command value stands
            // for kResetDelay before it is taken back.
            queue.push(viewMan, commands->ParamID, kResetDelay);
            return true;
        }
    }
    return QZ_ViewControl::handleMenuCommand(point, menuValue, index, entry);
}

// --- drawing and settings ----------------------------------------------------------------------------------------

void QZ_View_Draggable::draw(QZ_Context* context)
{
    if (!context)
        return;
    if (graphics && graphics[0])
        graphics[0]->draw(context, bounds, 1.0f);
    if (hover && colours && colours[kHoverOutline])
    {
        context->setPaint(colours[kHoverOutline]);
        // Insetting by half a pixel keeps a centred one-pixel stroke inside the bounds: x 10 and
        // width 26 become 10.5 and 25, covering 10 to 36.
        QZ_Rect r{bounds.x + 0.5f, bounds.y + 0.5f, bounds.w - 1.0f, bounds.h - 1.0f};
        context->strokeRect(&r, 1.0f);
    }
}

int QZ_View_Draggable::getProperties(QZ_PropertyDescriptor* table)
{
    // The base class fills the table first and its count is where these entries go, so the table
    // needs room for two more. The entries point at the live members.
    int n = QZ_ViewControl::getProperties(table);
    table[n++] = {QZ_PropertyDescriptor::kInt, "DragDrop Type", kDragTypeNames, &dragType, 0.0f, 3.0f, 0.0f, 1.0f, 0};
    table[n++] = {QZ_PropertyDescriptor::kBool, "clickThrough", nullptr, &clickThrough, 0.0f, 1.0f, 0.0f, 1.0f, 0};
    return n;
}
