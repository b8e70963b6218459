// The skin editor's field editor: binding to its target, following it and writing back.
#include "QZ_View_EditMenus.h"

#include "QZ_Colour.h"
#include "QZ_Context.h"
#include "QZ_ControlPort.h"
#include "QZ_Graphic.h"
#include "QZ_GuiMessage.h"
#include "QZ_MenuItem.h"
#include "QZ_ModuleRecord.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"
#include "QZ_Types.h"
#include "QZ_ViewMan.h"
#include "QZ_View_Interface.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

namespace
{
// The order must agree with the index constants below, and the 4 passed to init beside this table
// is its length.
constexpr QZ_SlotName kColourSlots[] = {"Background", "Border", "Text", "HiLite"};
constexpr int kBackground = 0;
constexpr int kBorder = 1;
constexpr int kText = 2;
std::int32_t toInt(float v)
{
    // Only NaN differs from itself; it becomes 0 because converting it to an integer is undefined.
    if (!(v == v))
        return 0;
    // 2147483520 is the largest float below 2^31, so the cast cannot leave the 32-bit range. The
    // cast cuts towards zero: 2.9 gives 2 and -2.9 gives -2.
    return static_cast<std::int32_t>(std::clamp(v, -2147483520.0f, 2147483520.0f));
}
} // namespace

// Bits 8 to 13 of 0x1100 hold 0x11, the anchor code for a label at the left below the control.
const ControlTypeInfo QZ_View_EditMenus::typeInfo = {"EditMenus", 64.0f, 12.0f, 0x1100, &QZ_View_EditMenus::create,
                                                     nullptr, static_cast<std::int32_t>(sizeof(QZ_View_EditMenus))};

QZ_ViewControl* QZ_View_EditMenus::create(QZ_Object* parent, const QZ_Rect* bounds)
{
    // A parent that is not a QZ_ViewMan arrives as a null owner, and null bounds become a default
    // rectangle.
    return new QZ_View_EditMenus(dynamic_cast<QZ_ViewMan*>(parent), bounds ? *bounds : QZ_Rect{});
}

QZ_View_EditMenus::QZ_View_EditMenus(QZ_ViewMan* owner, const QZ_Rect& r) : QZ_ViewControl(owner, r)
{
    factory = &QZ_View_EditMenus::create;
    init(0, 0, nullptr, 0, nullptr, 4, kColourSlots, 0, nullptr, true);
    char label[32];
    QZ_STD::snprintf(label, sizeof label, "EditMenu %d", static_cast<int>(objectId));
    setName(label);
}

QZ_ViewControl* QZ_View_EditMenus::targetControl() const
{
    return dynamic_cast<QZ_ViewControl*>(target);
}

// --- binding -------------------------------------------------------------------------------------------

void QZ_View_EditMenus::bindCommon(QZ_GuiObject* newTarget, std::int32_t newMode, std::int32_t newSlot)
{
    // Every bind function starts here, so no pointer of an earlier mode survives; a leftover
    // valueNames, for one, would make draw ignore the new mode. The fields value, minimum and
    // maximum are not reset, so a binder that needs them sets them after this call.
    target = newTarget;
    mode = newMode;
    slot = newSlot;
    cached = nullptr;
    valueNames = nullptr;
    valuePointer = nullptr;
    componentPointer = nullptr;
    text = nullptr;
}

void QZ_View_EditMenus::bindDescriptor(QZ_GuiObject* newTarget, const QZ_PropertyDescriptor* d)
{
    if (!d)
        return;
    // The record is copied, so the caller's descriptor need not outlive this call, but value and
    // names still point at the caller's storage and must stay alive while the field is bound.
    descriptor = *d;
    switch (descriptor.type)
    {
    // An integer or text property turns into the ordinary value or text mode; the descriptor mode
    // is left for the remaining types.
    case QZ_PropertyDescriptor::kInt:
        bindValue(newTarget, descriptor.name, static_cast<std::int32_t*>(descriptor.value), descriptor.names,
                  toInt(descriptor.min), toInt(descriptor.max));
        break;
    case QZ_PropertyDescriptor::kText:
    {
        // The field's size includes the terminator: at most capacity - 1 characters fit.
        const std::int32_t length = descriptor.capacity > 0 ? descriptor.capacity - 1 : toInt(descriptor.max);
        bindText(newTarget, static_cast<char*>(descriptor.value), length, descriptor.name);
        break;
    }
    default:
        // No copy of the property is taken in this mode: draw and the input handlers go through
        // descriptor.value directly.
        bindCommon(newTarget, kModeDescriptor, 0);
        setLabelText(descriptor.name);
        valueNames = descriptor.names;
        minimum = toInt(descriptor.min);
        maximum = toInt(descriptor.max);
        invalidate();
        break;
    }
}

void QZ_View_EditMenus::bindValue(QZ_GuiObject* newTarget, const char* label, std::int32_t* pointer,
                                  const char (*names)[32], std::int32_t newMinimum, std::int32_t newMaximum)
{
    bindCommon(newTarget, kModeValue, 0);
    valuePointer = pointer;
    // A null label leaves the label text that was there.
    if (label)
        setLabelText(label);
    // The table is kept by pointer and indexed from newMinimum, so it needs newMaximum -
    // newMinimum + 1 names.
    valueNames = names;
    minimum = newMinimum;
    maximum = newMaximum;
    if (valuePointer)
        value = *valuePointer;
    invalidate();
}

void QZ_View_EditMenus::bindColour(QZ_ViewControl* newTarget, std::int32_t newSlot)
{
    bindCommon(newTarget, kModeColour, newSlot);
    const char* label = "no colour object";
    if (newTarget)
    {
        QZ_Colour* colour = newTarget->getColour(newSlot);
        label = colour ? colour->getName() : "n/a";
        // Remembering the object shown now keeps the next timer call from taking it for a change.
        cached = colour;
    }
    setLabelText(label);
    updateText();
    invalidate();
}

void QZ_View_EditMenus::bindColourComponent(QZ_GuiObject* newTarget, QZ_Colour* colour, std::int32_t component)
{
    bindCommon(newTarget, kModeColourComponent, component);
    minimum = 0;
    maximum = 255;
    // Component 0 and any number outside 1 to 4 keep this name.
    const char* colourName = "trans red";
    switch (component)
    {
    case 1:
        colourName = "trans green";
        break;
    case 2:
        colourName = "trans blue";
        break;
    case 3:
        colourName = "trans black";
        break;
    case 4:
        colourName = "trans white";
        break;
    default:
        break;
    }
    componentPointer = colour ? colour->getComponentPointer(component) : nullptr;
    // Adding 0.5 before the cut rounds to the nearest step: a component of 0.5 gives 127.5 + 0.5 =
    // 128. Without a component the value is 0.
    value = componentPointer ? toInt(*componentPointer * 255.0f + 0.5f) : 0;
    if (viewMan)
        setColour(viewMan->getColour(colourName), kText);
    invalidate();
}

void QZ_View_EditMenus::bindGraphic(QZ_ViewControl* newTarget, std::int32_t newSlot)
{
    bindCommon(newTarget, kModeGraphic, newSlot);
    const char* label = "no graphic object";
    if (newTarget)
    {
        QZ_Graphic* graphic = newTarget->getGraphic(newSlot);
        label = graphic ? graphic->getName() : "n/a";
        cached = graphic;
    }
    setLabelText(label);
    updateText();
    invalidate();
}

void QZ_View_EditMenus::bindParameter(QZ_ViewControl* newTarget, std::int32_t port)
{
    bindCommon(newTarget, kModeParameter, port);
    const char* label = "no parameters";
    if (newTarget)
    {
        // The port is checked against the target's count first, so an index outside it shows "n/a"
        // instead of reaching getPortDefinition.
        const QZ_PortDefinition* definition =
            port >= 0 && port < newTarget->getNumPorts() ? newTarget->getPortDefinition(port) : nullptr;
        label = definition ? definition->name : "n/a";
        cached = newTarget->getParamInfo(port);
    }
    setLabelText(label);
    updateText();
    invalidate();
}

void QZ_View_EditMenus::bindLayerSelector(QZ_ViewControl* newTarget, std::int32_t layer)
{
    bindCommon(newTarget, kModeLayer, layer);
    // No text is prepared here, because draw asks the target for the layer name each time.
    invalidate();
}

void QZ_View_EditMenus::bindText(QZ_GuiObject* newTarget, char* buffer, std::int32_t maxLength, const char* label)
{
    bindCommon(newTarget, kModeText, 0);
    // The buffer is used in place, not copied, so it must outlive the binding; displayText is only
    // the copy that is drawn.
    text = buffer;
    textMaxLength = maxLength;
    if (label)
        setLabelText(label);
    updateText();
    invalidate();
}

// Looks the slot up afresh in the target. The timer compares the result with cached by address,
// and updateText casts it back to the type that belongs to the mode. Null stands for an empty
// slot, a target that is no view control, or a mode without slots.
const void* QZ_View_EditMenus::currentSlotObject() const
{
    QZ_ViewControl* control = targetControl();
    if (!control)
        return nullptr;
    switch (mode)
    {
    case kModeColour:
        return control->getColour(slot);
    case kModeGraphic:
        return control->getGraphic(slot);
    case kModeParameter:
        return slot >= 0 && slot < control->getNumPorts() ? control->getParamInfo(slot) : nullptr;
    default:
        return nullptr;
    }
}

// Refreshes displayText for the slot and text modes; the other modes return early and leave it
// alone, since draw formats their content itself.
void QZ_View_EditMenus::updateText()
{
    const char* shown = nullptr;
    switch (mode)
    {
    case kModeColour:
        if (const auto* colour = static_cast<const QZ_Colour*>(currentSlotObject()))
            shown = colour->getName();
        break;
    case kModeGraphic:
        if (const auto* graphic = static_cast<const QZ_Graphic*>(currentSlotObject()))
            shown = graphic->getName();
        break;
    case kModeParameter:
        if (const auto* parameter = static_cast<const QZ_ParameterInfo*>(currentSlotObject()))
        {
            QZ_View_Interface* core = viewMan ? viewMan->getViewInterface() : nullptr;
            const QZ_ModuleRecord* module = core ? core->getModuleInfo(parameter->moduleIndex) : nullptr;
            // Without a module name the text stays as it was.
            if (module)
                QZ_STD::snprintf(displayText, sizeof displayText, "%s: %s", module->longName, parameter->name);
            return;
        }
        break;
    case kModeText:
        QZ_STD::Strncpy(displayText, text ? text : "", sizeof displayText);
        return;
    default:
        return;
    }
    // Reached by the slot modes only; an empty slot shows the dot so that the field is not blank.
    QZ_STD::Strncpy(displayText, shown ? shown : " . ", sizeof displayText);
}

// Common end of every edit: it limits the value, writes it to the bound storage, then tells the
// target. Handlers change value, or the descriptor's field, and call this afterwards.
void QZ_View_EditMenus::applyValue()
{
    QZ_ViewControl* control = targetControl();
    switch (mode)
    {
    case kModeValue:
        // Handlers may overshoot freely: in a range of 0 to 10, a value of 13 is stored as 10. The
        // range must have minimum no greater than maximum, as std::clamp requires.
        value = std::clamp(value, minimum, maximum);
        if (valuePointer && *valuePointer != value)
        {
            *valuePointer = value;
            invalidate();
        }
        if (control)
            control->invalidate();
        break;
    case kModeColourComponent:
        value = std::clamp(value, 0, 255);
        // Maps 0 to 255 back to 0 to 1, so 128 is stored as about 0.502. Test and assignment use
        // the same expression, so a component written here compares equal when the same value is
        // applied again.
        if (componentPointer && *componentPointer != static_cast<float>(value) * (1.0f / 255.0f))
        {
            *componentPointer = static_cast<float>(value) * (1.0f / 255.0f);
            invalidate();
        }
        // The target takes the colour change through its wheel handler.
        if (control)
            control->mouseWheel(0.0f, 0);
        break;
    // The handler has already written the property, so only the redraw of the target is left.
    case kModeDescriptor:
        if (control)
            control->invalidate();
        break;
    default:
        break;
    }
    // Sent through target and not control, because a target may be a QZ_GuiObject that is no view
    // control. It goes out even when the clamped value equals the stored one.
    if (target)
        target->receiveMessage(this, QZ_GuiMessage::kValueEdited, 0, nullptr);
    invalidate();
}

// --- input ------------------------------------------------------------------------------------------

bool QZ_View_EditMenus::mouseDown(const QZ_Point& point, int /*modifiers*/)
{
    // The result is true only on the path where a later drag sets the value; clicks that finish
    // their work at once return false.
    switch (mode)
    {
    case kModeValue:
    case kModeColourComponent:
        // A range of 0 to 1 is toggled on the click. This comes before the name test, so a field
        // with two names such as off and on flips without opening a menu.
        if (minimum == 0 && maximum == 1)
        {
            value = value == 0 ? 1 : 0;
            applyValue();
            return false;
        }
        if (valueNames)
        {
            if (viewMan)
            {
                viewMan->beginMenu(this, point, 0);
                buildValueMenu();
                viewMan->runMenu();
            }
            return false;
        }
        // Start point for the step count in mouseDrag. A colour component has no relative steps,
        // so the click itself already jumps to the position under the pointer.
        dragPoint = point;
        if (mode == kModeColourComponent)
            mouseDrag(point);
        return true;
    case kModeColour:
    case kModeGraphic:
    case kModeParameter:
        openSlotMenu(point);
        return false;
    case kModeLayer:
        if (QZ_ViewControl* control = targetControl())
            control->setLayer(slot);
        invalidate();
        return false;
    case kModeDescriptor:
        // Of the descriptor types only a boolean reacts to a click; a float is changed by the
        // wheel and reset by a double click.
        if (descriptor.type == QZ_PropertyDescriptor::kBool && descriptor.value)
        {
            bool* flag = static_cast<bool*>(descriptor.value);
            *flag = !*flag;
            applyValue();
        }
        return false;
    default:
        return false;
    }
}

void QZ_View_EditMenus::mouseDrag(const QZ_Point& point)
{
    if (mode == kModeValue)
    {
        // Five units of upward movement make one step, since y grows downwards. The cast cuts
        // towards zero, and dragPoint moves only after a whole step, so slow movement adds up: 4
        // units change nothing, one more gives a step.
        const int steps = static_cast<int>((dragPoint.y - point.y) * 0.2f);
        if (steps != 0)
        {
            dragPoint = point;
            value += steps;
            applyValue();
        }
    }
    else if (mode == kModeColourComponent)
    {
        // Guards the division by the width below.
        if (bounds.w <= 0.0f)
            return;
        // The position inside the field maps straight to the value: 50 units into a width of 100
        // gives 127.5, cut to 127. Positions outside the field go below 0 or above 255 and are
        // limited by applyValue.
        value = toInt((point.x - bounds.x) * 255.0f / bounds.w);
        dragPoint = point;
        applyValue();
    }
}

void QZ_View_EditMenus::mouseWheel(float amount, int /*modifiers*/)
{
    if (mode == kModeValue || mode == kModeColourComponent)
    {
        // toInt drops the fraction, so an amount of 1.7 moves the value by 1.
        value += toInt(amount);
        applyValue();
    }
    else if (mode == kModeDescriptor && descriptor.type == QZ_PropertyDescriptor::kFloat && descriptor.value)
    {
        // A float moves by amount times step and is limited here, because applyValue does not
        // clamp in descriptor mode. With a step of 0.1 an amount of 2 adds 0.2.
        float* field = static_cast<float*>(descriptor.value);
        *field = std::clamp(*field + amount * descriptor.step, descriptor.min, descriptor.max);
        applyValue();
    }
}

void QZ_View_EditMenus::mouseDoubleClick(const QZ_Point& /*point*/, int /*modifiers*/)
{
    // The input gets the bound buffer itself and the length limit set by bindText.
    if (mode == kModeText && text && viewMan)
        viewMan->beginTextInput(this, textMaxLength, text, nullptr, false);
    else if (mode == kModeDescriptor && descriptor.type == QZ_PropertyDescriptor::kFloat && descriptor.value)
    {
        *static_cast<float*>(descriptor.value) = descriptor.defaultValue;
        applyValue();
    }
}

void QZ_View_EditMenus::receiveMessage(QZ_Object* sender, int type, int messageValue, void* data)
{
    if (type != QZ_GuiMessage::kTextEntered)
    {
        QZ_ViewControl::receiveMessage(sender, type, messageValue, data);
        return;
    }
    // While isInEditMode holds, the shown text stays as it was; the timer compares it with the
    // buffer and catches up later.
    if (!isInEditMode())
        updateText();
    invalidate();
}

// Follows changes made to the target elsewhere by polling it. It reads from the target and never
// writes back, so it does not call applyValue.
void QZ_View_EditMenus::timer()
{
    // A hidden field does no polling; it catches up at the first call after it is visible again.
    if (!isVisible(false))
        return;
    bool changed = false;
    switch (mode)
    {
    case kModeValue:
        if (valuePointer && *valuePointer != value)
        {
            value = *valuePointer;
            changed = true;
        }
        break;
    case kModeColour:
    case kModeGraphic:
    case kModeParameter:
        // Slot objects are compared by address, so the text is rebuilt only when the slot holds a
        // different object.
        if (const void* now = currentSlotObject(); now != cached)
        {
            cached = now;
            updateText();
            changed = true;
        }
        break;
    case kModeText:
        // Only the first kDisplayTextSize - 1 characters count, so a difference further on, where
        // the shown copy has no room, does not cause a redraw.
        if (std::strncmp(text ? text : "", displayText, kDisplayTextSize - 1) != 0)
        {
            updateText();
            changed = true;
        }
        break;
    default:
        break;
    }
    if (changed)
        invalidate();
}

// --- menus --------------------------------------------------------------------------------------------

int QZ_View_EditMenus::buildValueMenu()
{
    int marked = 0;
    if (!valueNames || !viewMan)
        return marked;
    // The counter is 64 bits wide so that the loop also ends when maximum is the largest 32-bit
    // integer.
    for (std::int64_t i = minimum; i <= maximum; ++i)
    {
        const int offset = static_cast<int>(i - minimum);
        // The upper 16 bits carry the distance from minimum and the lower 16 the command: with a
        // minimum of -2 the value 1 is stored as offset 3. Offsets above 65535 have no room, and
        // handleMenuCommand must unpack in the same way.
        const int entry = viewMan->addMenuItem(0, kCommandSetValue + (offset << 16), valueNames[offset], 0,
                                               i == value ? 0x60000u : 0x20000u, nullptr);
        if (i == value)
            marked = entry;
    }
    return marked;
}

void QZ_View_EditMenus::openSlotMenu(const QZ_Point& point)
{
    QZ_ViewControl* control = targetControl();
    if (!control || !viewMan)
        return;
    // The menu is opened for the target, unlike the value menu, which is opened for this field.
    viewMan->beginMenu(control, point, 0);
    switch (mode)
    {
    case kModeColour:
    {
        // Slot entries pack the slot above the command: slot 2 gives (2 << 16) + 18 = 131090.
        viewMan->addMenuItem(0, (slot << 16) + 18, "none", 0, 0, nullptr);
        viewMan->addMenuItem(0, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
        viewMan->addSubMenu(0, "standard", 0);
        viewMan->addSubMenu(0, "default", 0);
        std::int32_t request[3] = {0, 44, slot};
        control->sendMessage(QZ_GuiKind::kColour, QZ_GuiMessage::kEcho, QZ_GuiMessage::kListedObject, request);
        break;
    }
    case kModeGraphic:
        viewMan->addMenuItem(0, (slot << 16) + 4, "none", 0, 0, nullptr);
        viewMan->buildPathMenu(0, (slot << 16) + 4);
        break;
    case kModeParameter:
    {
        QZ_View_Interface* core = viewMan->getViewInterface();
        const int modules = core ? core->getNumModules() : 0;
        std::int32_t module = getEditModule();
        // An edit module outside the present count falls back to the first one: with 3 modules an
        // index of 3 becomes 0.
        if (module < 0 || module >= modules)
            module = 0;
        const QZ_ModuleRecord* record = core ? core->getModuleInfo(module) : nullptr;
        // Submenu texts are not copied by the table; one menu is open at a time.
        static char moduleText[80];
        QZ_STD::snprintf(moduleText, sizeof moduleText, "Module: %s", record ? record->longName : "");
        const int moduleMenu = viewMan->addSubMenu(0, moduleText, 0);
        for (int i = 0; i < modules; ++i)
        {
            const QZ_ModuleRecord* other = core->getModuleInfo(i);
            viewMan->addMenuItem(moduleMenu, (i << 16) + 7, other ? other->longName : "", 0,
                                 i == module ? 0x60000u : 0x20000u, nullptr);
        }
        QZ_STD::trace("index %d", static_cast<int>(slot));
        // Stays null for a slot that is no port of the target; the loop below then adds no
        // parameters and only traces.
        const QZ_PortDefinition* definition =
            slot >= 0 && slot < control->getNumPorts() ? control->getPortDefinition(slot) : nullptr;
        const QZ_ParameterInfo* current = definition ? control->getParamInfo(slot) : nullptr;
        const int count = core ? core->getNumParameters() : 0;
        for (int j = 0; j < count; ++j)
        {
            QZ_ParameterInfo* parameter = core->getParameterInfo(j, false);
            if (!parameter)
                continue;
            if (!definition)
            {
                QZ_STD::trace("menu error - ctrl port null");
                continue;
            }
            bool allowed = false;
            for (int k = 0; k < definition->numAllowedTypes && !allowed; ++k)
                allowed = definition->allowedTypes[k] == parameter->type;
            // Lists a parameter only if the port accepts its type and it belongs to the chosen
            // module. The parameter itself travels as the entry's data, and the one already in the
            // slot gets the different flags.
            if (allowed && parameter->moduleIndex == module)
                viewMan->addMenuItem(0, (slot << 16) + 6, parameter->name, 0,
                                     parameter == current ? 0x60000u : 0x20000u, parameter);
        }
        break;
    }
    default:
        break;
    }
    viewMan->runMenu();
    // Checks the slot right away, so a change already made when runMenu returns is shown without
    // waiting for the next tick.
    timer();
}

bool QZ_View_EditMenus::handleMenuCommand(QZ_Point* point, int menuKind, int index, QZ_MenuItem* entry)
{
    // Index 0 counts as handled and changes nothing.
    if (index == 0)
        return true;
    if (!entry)
        return false;
    const int command = entry->value & 0xFFFF;
    if (menuKind == 0 && command == kCommandSetValue)
    {
        if (mode == kModeValue)
        {
            // Undoes the packing of buildValueMenu: offset 3 with a minimum of -2 gives 1. The
            // unsigned cast fills the shift with zeros, so an offset of 40000 does not come out
            // negative.
            value = minimum + static_cast<std::int32_t>(static_cast<std::uint32_t>(entry->value) >> 16);
            applyValue();
            if (QZ_ViewControl* control = targetControl())
                control->showInspector();
        }
        return true;
    }
    // Here the whole entry value is compared, upper half included, so another entry with the same
    // lower 16 bits still goes to the base class.
    if (menuKind == kEditMenuKind && entry->value == ((1 << 16) + kCommandIterate))
    {
        iterate = !iterate;
        return true;
    }
    return QZ_ViewControl::handleMenuCommand(point, menuKind, index, entry);
}

int QZ_View_EditMenus::buildEditMenu(const QZ_Point& point, bool standalone)
{
    if (!viewMan)
        return 0;
    // The added entries must come between beginEditMenu and runEditMenu to be part of the same
    // menu.
    beginEditMenu(point, standalone);
    viewMan->addMenuItem(0, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
    viewMan->addMenuItem(0, (1 << 16) + kCommandIterate, "iterate", 0, iterate ? 0x60000u : 0x20000u, nullptr);
    return runEditMenu(standalone);
}

// --- drawing ------------------------------------------------------------------------------------------

const char* QZ_View_EditMenus::nameOfValue() const
{
    if (!valueNames)
        return nullptr;
    // The target's integer is copied unclamped: only indexes inside the table have a name.
    const std::int64_t index = static_cast<std::int64_t>(value) - minimum;
    if (index < 0 || index > static_cast<std::int64_t>(maximum) - minimum)
        return nullptr;
    return valueNames[index];
}

// Paints from back to front: background, border, then content. Missing background or border
// colours skip their part.
void QZ_View_EditMenus::draw(QZ_Context* context)
{
    if (!context)
        return;
    context->setFontSize(fontSize);
    if (QZ_Colour* background = getColour(kBackground))
    {
        context->setPaint(background);
        QZ_Rect r = bounds;
        context->fillRect(&r);
    }
    if (QZ_Colour* border = getColour(kBorder))
    {
        context->setPaint(border);
        // The half-unit inset keeps a line of width 1 inside the bounds: for x 10 and width 20 its
        // centre runs from 10.5 to 29.5, covering 10 to 30.
        QZ_Rect r{bounds.x + 0.5f, bounds.y + 0.5f, bounds.w - 1.0f, bounds.h - 1.0f};
        context->strokeRect(&r, 1.0f);
    }
    // This paint also fills the bar of a colour component, which is why bindColourComponent sets
    // the text colour.
    if (QZ_Colour* textColour = getColour(kText))
        context->setPaint(textColour);
    else
        context->setColourHex(0x000000FFu);
    QZ_Rect r{bounds.x, bounds.y + textOffsetY, bounds.w, bounds.h};

    char shown[kDisplayTextSize];
    // A name table takes precedence over the mode: the value is shown by name, or as a number when
    // it has none.
    if (valueNames)
    {
        if (const char* name = nameOfValue())
            context->drawText(name, &r, hAlign, vAlign);
        else
        {
            QZ_STD::snprintf(shown, sizeof shown, "%d", static_cast<int>(value));
            context->drawText(shown, &r, hAlign, vAlign);
        }
        return;
    }
    switch (mode)
    {
    case kModeValue:
        QZ_STD::snprintf(shown, sizeof shown, "%d", static_cast<int>(value));
        context->drawText(shown, &r, hAlign, vAlign);
        break;
    case kModeColour:
    case kModeGraphic:
    case kModeParameter:
    case kModeText:
        context->drawText(displayText, &r, hAlign, vAlign);
        break;
    case kModeColourComponent:
    {
        // The live component is preferred over the rounded value; without one the share of maximum
        // is used, with 0 for a zero maximum. Half of a field 102 wide fills 50 units, as one unit
        // is left free on each side.
        float f = componentPointer ? *componentPointer
                                   : (maximum != 0 ? static_cast<float>(value) / static_cast<float>(maximum) : 0.0f);
        QZ_Rect bar{bounds.x + 1.0f, bounds.y + 1.0f, f * (bounds.w - 2.0f), bounds.h - 2.0f};
        context->fillRect(&bar);
        break;
    }
    case kModeLayer:
    {
        QZ_ViewControl* control = targetControl();
        const char* layerName = control ? control->getLayerName(slot) : nullptr;
        if (!layerName)
        {
            QZ_STD::trace("eeek, layername is NULL");
            break;
        }
        // The star marks the layer the target currently shows.
        QZ_STD::snprintf(shown, sizeof shown, control->getCurrentLayer() == slot ? "* %s" : "%s", layerName);
        context->drawText(shown, &r, 0, vAlign);
        break;
    }
    case kModeDescriptor:
        if (!descriptor.value)
            break;
        if (descriptor.type == QZ_PropertyDescriptor::kBool)
            context->drawText(*static_cast<const bool*>(descriptor.value) ? "YES" : "NO", &r, hAlign, vAlign);
        else if (descriptor.type == QZ_PropertyDescriptor::kFloat)
        {
            // Fine steps need more digits to make a change visible: a step of 0.001 shows four
            // decimals, a step of 0.05 two.
            QZ_STD::snprintf(shown, sizeof shown, descriptor.step < 0.01f ? "%.4f" : "%.2f",
                             static_cast<double>(*static_cast<const float*>(descriptor.value)));
            context->drawText(shown, &r, 0, vAlign);
        }
        break;
    default:
        break;
    }
}

// --- skin -----------------------------------------------------------------------------------------------

void QZ_View_EditMenus::copyStyleTo(QZ_ViewControl* other)
{
    // Copies the looks and the iterate flag only; the other field keeps its own target and mode. A
    // control of another class is left untouched.
    auto* copy = dynamic_cast<QZ_View_EditMenus*>(other);
    if (!copy)
        return;
    copy->iterate = iterate;
    copy->hAlign = hAlign;
    copy->vAlign = vAlign;
    copy->fontSize = fontSize;
    copy->textOffsetY = textOffsetY;
}

void QZ_View_EditMenus::writeProperties(std::FILE* file)
{
    QZ_ViewControl::writeProperties(file);
    // Only the switched-on state is written, so a skin without this line leaves iterate at
    // whatever it was before loading.
    if (iterate && file)
        std::fprintf(file, "\nPROPERTY control='%s' name='iterate' id='1' value='yes'", name);
}

void QZ_View_EditMenus::setProperty(const char* propertyName, int id, const char* propertyValue)
{
    // The base class sees every property first, including this one.
    QZ_ViewControl::setProperty(propertyName, id, propertyValue);
    if (propertyName && std::strcmp(propertyName, "iterate") == 0)
        iterate = propertyValue && (strcasecmp(propertyValue, "yes") == 0 || std::strcmp(propertyValue, "1") == 0);
}
