// Ports, parameters and values of controls: connecting ports to parameters of the core,
// the value flow in both directions, listener slots, keyboard value entry, and the automatic
// label that shows the parameter of a control's first connected port.
#include "QZ_ViewControl.h"

#include "QZ_ControlPort.h"
#include "QZ_GuiMessage.h"
#include "QZ_ModuleRecord.h"
#include "QZ_PlatformUiTypes.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"
#include "QZ_SkinText.h"
#include "QZ_TextLabel.h"
#include "QZ_Types.h"
#include "QZ_ValueMenu.h"
#include "QZ_ValueToStringObject.h"
#include "QZ_ViewMan.h"
#include "QZ_View_Interface.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// Shared by all controls: the number typed so far and whether typing goes on.
char typedNumber[16] = {};
// The typed text counts only while this is true: keyDown and acceptsKeyInput empty typedNumber
// when they find it false.
bool typing = false;

// The curve's skew stays finite: k = 0 and k = 1 would divide by zero.
constexpr double kCurveEpsilon = 1.0e-6;

// Only the low byte names the kind of parameter. connectParameterPort compares the whole type
// instead, so two parameters of the same kind may still differ there.
int typeByte(const QZ_ParameterInfo* p)
{
    return p->type & 0xFF;
}

// Takes null, so callers can pass the parameter of an unconnected port directly. Meta, meter,
// reference and complex parameters are refused, and so are integers and floats with flag 0x400.
bool keyEntryParameter(const QZ_ParameterInfo* p)
{
    return p && (typeByte(p) == k_integer || typeByte(p) == k_float) && !(p->flags & 0x400);
}
} // namespace

const char* QZ_ViewControl::getTypedNumber()
{
    return typedNumber;
}

// Leaves the text itself in place: getTypedNumber still returns it until the next keyDown or
// acceptsKeyInput clears it.
void QZ_ViewControl::stopTypingNumber()
{
    typing = false;
}

void QZ_ViewControl::setName(const char* text)
{
    QZ_GuiObject::setName(text);
    // Works on the stored name, not on the argument, so it has to follow the base call. The skin
    // output puts this name between single quotes.
    QZ_SkinText::makeWritable(name);
}

const QZ_PortDefinition* QZ_ViewControl::getPortDefinition(int i) const
{
    if (i < 0 || i >= numPorts)
    {
        QZ_STD::trace("Error! Index out of bounds in QZ_ViewControl::getPortDefinition(%d) of %s", i, name);
        return nullptr;
    }
    return ports[i].definition;
}

QZ_ControlPort* QZ_ViewControl::findPort(const char* portName)
{
    // A null name never enters the loop and gives the same nullptr as an unknown one, so
    // connectParameter needs to test only the result.
    for (int i = 0; portName && i < numPorts; ++i)
        if (std::strncmp(ports[i].definition->name, portName, sizeof ports[i].definition->name) == 0)
            return &ports[i];
    return nullptr;
}

QZ_ControlPort* QZ_ViewControl::getPort(int i)
{
    // Unlike getPortDefinition this stays silent on a bad index. Most value methods use it as
    // their range check and simply return on nullptr.
    return i >= 0 && i < numPorts ? &ports[i] : nullptr;
}

int QZ_ViewControl::findListener(const char* listenerName)
{
    for (int i = 0; listenerName && i < numListeners; ++i)
        if (std::strncmp(listenerDefinitions[i].name, listenerName, sizeof listenerDefinitions[i].name) == 0)
            return i;
    // getListener and getListenerDefinition both reject -1, so an unchecked result cannot reach a
    // slot.
    return -1;
}

const QZ_ListenerDefinition* QZ_ViewControl::getListenerDefinition(int i) const
{
    if (i < 0 || i >= numListeners)
    {
        QZ_STD::trace("Error! Index out of bounds in QZ_ViewControl::getListenerDefinition(%d) of %s", i, name);
        return nullptr;
    }
    return &listenerDefinitions[i];
}

QZ_ControlPort* QZ_ViewControl::getListener(int i) const
{
    return i >= 0 && i < numListeners ? listenerSlots[i] : nullptr;
}

// --- connecting -------------------------------------------------------------------------------

void QZ_ViewControl::connectParameter(const char* portName, const char* moduleName, const char* parameterName,
                                      const char* valueStringName)
{
    QZ_ControlPort* port = findPort(portName);
    if (!port)
    {
        QZ_STD::trace("QZ_ViewControl::connectParameter wrong port!\n");
        return;
    }
    // A missing view manager, interface, module name or parameter name all end as a null p and
    // share the trace below.
    QZ_View_Interface* viewInterface = viewMan ? viewMan->getViewInterface() : nullptr;
    QZ_ParameterInfo* p = viewInterface && moduleName && parameterName
                              ? viewInterface->findParameter(moduleName, parameterName)
                              : nullptr;
    if (!p)
    {
        QZ_STD::trace("QZ_ViewControl::connectParameter no target -> '%s' '%s'!!!\n", moduleName ? moduleName : "",
                      parameterName ? parameterName : "");
        return;
    }
    // The converter is set before the port is connected, because connectParameterPort falls back
    // to "generic" only when the port has no converter that accepts the parameter. An unknown or
    // unsuitable name leaves the port's converter as it was.
    if (valueStringName)
        if (QZ_ValueToStringObject* v = viewMan->getValueToString(valueStringName))
            if (v->acceptsParameter(p))
                port->ValueToString = v;
    connectParameterPort(static_cast<int>(port - ports), p);
}

// Connects a port in a fixed order: check the type, free the old slot, register with the core,
// choose a converter, fetch the current value, then set the label. A null parameter disconnects
// the port.
void QZ_ViewControl::connectParameterPort(int index, QZ_ParameterInfo* p)
{
    QZ_ControlPort* port = getPort(index);
    if (!port)
        return;
    QZ_View_Interface* viewInterface = viewMan ? viewMan->getViewInterface() : nullptr;
    // Disconnecting clears only the registration and the parameter; the port keeps its last value,
    // its owner and its converter.
    if (!p)
    {
        if (viewInterface)
            viewInterface->connect(port, -1, false);
        port->ParamInfo = nullptr;
        return;
    }
    // Nothing has been changed up to here, so a parameter of a type the port does not list leaves
    // the existing connection working.
    bool allowed = false;
    for (int k = 0; k < port->definition->numAllowedTypes && !allowed; ++k)
        allowed = port->definition->allowedTypes[k] == p->type;
    if (!allowed)
    {
        QZ_STD::trace("trying to connect wrong parameter type! %s %d %s", name, index, p->name);
        return;
    }
    // The old parameter's slot is freed before the port names its new parameter.
    if (port->ParamInfo && port->ParamInfo != p && viewInterface)
        viewInterface->connect(port, -1, false);
    // The owner is the way back from a port to its control: setListener and receivePortMessage use
    // it to count and to recognise listened ports.
    port->owner = this;
    port->ParamInfo = p;
    if (typeByte(p) != k_meter)
    {
        // Meters are read, never pushed: they are not registered with the core.
        if (!viewInterface || !viewInterface->connect(port, p->ParamID, true))
        {
            QZ_STD::trace(
                "Error: QZ_ViewControl::connectParameterPort faild the connect the parameter, will simply return");
            return;
        }
    }
    // Only float and meta parameters get the fallback; an integer without a converter shows
    // nothing in showValue. viewMan needs no test here, since floats and metas get past the
    // registration step only with a view interface.
    if (!(port->ValueToString && port->ValueToString->acceptsParameter(p)) &&
        (typeByte(p) == k_float || typeByte(p) == k_meta))
        port->ValueToString = viewMan->getValueToString("generic");
    // Brings the port up to the core's current value. With a null pointer the stored value stays,
    // but listeners are still told and the control is redrawn.
    setParameterValue(index, viewInterface ? viewInterface->getParameterValuePointer(p->ParamID) : nullptr);
    // The label belongs to the lowest connected port. With port 0 empty and port 1 connected,
    // connecting port 2 returns here, while connecting port 1 goes on to set the text.
    for (int lower = 0; lower < index; ++lower)
        if (ports[lower].ParamInfo)
            return;
    setLabelText(p->name);
}

// Moves the ports of this control and its subtree to the parameters with the same short names in
// another module. The siblings flag is false for a single control and true in the recursion, where
// one call on the first child covers all its siblings.
void QZ_ViewControl::reassignModule(int moduleIndex, bool siblings)
{
    for (QZ_Tree* node = this; node; node = node->getNext())
    {
        auto* control = dynamic_cast<QZ_ViewControl*>(node);
        QZ_View_Interface* viewInterface =
            control && control->viewMan ? control->viewMan->getViewInterface() : nullptr;
        if (control && viewInterface)
        {
            QZ_ModuleRecord* module = viewInterface->getModuleInfo(moduleIndex);
            for (int i = 0; module && i < control->numPorts; ++i)
            {
                QZ_ParameterInfo* p = control->ports[i].ParamInfo;
                if (!p)
                    continue;
                // The short name may fill its whole field without a terminator; the extra zeroed
                // byte ends the copy.
                char shortName[sizeof p->shortName + 1] = {};
                std::memcpy(shortName, p->shortName, sizeof p->shortName);
                QZ_ParameterInfo* q = viewInterface->findParameter(module->shortName, shortName);
                // A port whose parameter has no counterpart in the new module keeps its old
                // connection.
                if (!q)
                    continue;
                QZ_STD::trace("%s port %d reassigned to %s:%s", control->name, i, module->shortName, q->name);
                // Disconnecting first frees the slot even when q is the parameter already bound, a
                // case in which connectParameterPort alone would not free it.
                control->connectParameterPort(i, nullptr);
                control->connectParameterPort(i, q);
            }
        }
        if (auto* child = dynamic_cast<QZ_ViewControl*>(node->getFirstChild()))
            child->reassignModule(moduleIndex, true);
        if (!siblings)
            break;
    }
}

// --- values -------------------------------------------------------------------------------------

float QZ_ViewControl::mapValue(int index, int direction, float v)
{
    QZ_ControlPort* port = getPort(index);
    const QZ_ParameterInfo* p = port ? port->ParamInfo : nullptr;
    // A port without a parameter has no range or curve, so the value passes through unchanged and
    // unrounded.
    if (!p)
        return v;
    const double minimum = p->minValue;
    const double maximum = p->maxValue;
    const double curve = std::fabs(static_cast<double>(p->curve));
    // The two directions are inverses, because f with 1 - k undoes f with k. For example k = 0.25
    // takes 0.5 to 0.25, and k = 0.75 takes 0.25 back to 0.5. With k = 0.5 f changes nothing.
    double k = direction == 0 ? curve : 1.0 - curve;
    // Written as a negated test so that a NaN curve is also replaced.
    if (!(k >= kCurveEpsilon))
        k = kCurveEpsilon;
    if (k > 1.0 - kCurveEpsilon)
        k = 1.0 - kCurveEpsilon;
    // An empty range would divide by zero; x becomes 0 and the result below is the minimum.
    double x = maximum == minimum ? 0.0 : (v - minimum) / (maximum - minimum);
    auto f = [k](double t) {
        const double denominator = (1.0 - 1.0 / k) * (t - 1.0) + t;
        return denominator == 0.0 ? t : t / denominator;
    };
    // f keeps 0 and 1 fixed, so the ends of the range map to themselves. A negative curve is
    // applied outwards from the middle, mirrored in both halves: with curve -0.25, 0.75 becomes
    // 0.625 and 0.25 becomes 0.375.
    if (p->curve >= 0.0f)
        x = f(x);
    else if (x > 0.5)
        x = 0.5 + 0.5 * f(2.0 * x - 1.0);
    else
        x = 0.5 * (1.0 - f(1.0 - 2.0 * x));
    double g = maximum == minimum ? minimum : minimum + x * (maximum - minimum);
    if (typeByte(p) == k_integer || typeByte(p) == k_reference)
        g = std::floor(g + 0.5);
    // Rounds to two decimals, halves away from zero, by working on the magnitude: -1.256 becomes
    // -1.26. Differences finer than 0.01 are lost, so 0.004 becomes 0.
    const double sign = g < 0.0 ? -1.0 : 1.0;
    return static_cast<float>(sign * std::floor(std::fabs(g) * 100.0 + 0.5) * 0.01);
}

// The inward half of the value flow: stores the mapped value, informs listeners and redraws, but
// sends nothing to the core.
void QZ_ViewControl::setParameterValue(int index, float* value)
{
    QZ_ControlPort* port = getPort(index);
    if (!port)
        return;
    const QZ_ParameterInfo* p = port->ParamInfo;
    // For other types, for a null value and for an unconnected port the stored value stays as it
    // was, though listeners are still informed.
    if (p && value && (typeByte(p) == k_integer || typeByte(p) == k_float || typeByte(p) == k_meta))
        port->value = mapValue(index, 0, *value);
    // Listeners receive the caller's pointer, which may be null and is not mapped, together with
    // the port index that they compare with their slots.
    if (port->listenerCount != 0)
        sendMessage(QZ_GuiKind::kViewControl, QZ_GuiMessage::kPortValueChanged, index, value);
    invalidate();
}

// The outward half: the core gets the value first, then the control's own port is updated through
// setParameterValue.
void QZ_ViewControl::setValue(int index, float* value)
{
    QZ_ControlPort* port = getPort(index);
    if (!port)
        return;
    const QZ_ParameterInfo* p = port->ParamInfo;
    if (!p)
    {
        setParameterValue(index, value);
        return;
    }
    // Complex values go out by pointer without mapping, as mapValue would read them as a single
    // float; sendValue stops a null pointer.
    if (typeByte(p) == k_complex)
        sendValue(index, value);
    else if (value)
    {
        // The core gets the mapped copy m, while the last line passes the raw value.
        // setParameterValue maps it again itself, so handing it m would apply the curve twice.
        float m = mapValue(index, 0, *value);
        if (typeByte(p) == k_integer || typeByte(p) == k_reference)
            m = std::floor(m + 0.5f);
        sendValue(index, &m);
    }
    setParameterValue(index, value);
}

// Expects a value that is already mapped. It does not touch the port's stored value or its
// listeners; setValue does that afterwards.
void QZ_ViewControl::sendValue(int index, float* value)
{
    QZ_ControlPort* port = getPort(index);
    QZ_View_Interface* viewInterface = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!port || !port->ParamInfo || !viewInterface || !value)
        return;
    viewInterface->view_setParameter(port->ParamInfo->ParamID, value);
    showValue(index, value);
}

void QZ_ViewControl::showValue(int index, float* value)
{
    QZ_ControlPort* port = getPort(index);
    // Nothing is shown while a full redraw is requested, or for a port without a converter.
    if (!port || !port->ParamInfo || !port->ValueToString || !viewMan || viewMan->isFullRedrawRequested())
        return;
    QZ_View_Interface* viewInterface = viewMan->getViewInterface();
    QZ_ViewInfoLine* line = viewMan->getInfoLine(0);
    line->source = viewInterface ? viewInterface->getModuleInfo(port->ParamInfo->moduleIndex) : nullptr;
    // Parameter names may be longer than the title: keep their start and end.
    QZ_STD::shortenMiddle(line->title, port->ParamInfo->name, static_cast<int>(sizeof line->title) - 1);
    // Emptied first, so that a converter that writes nothing does not leave the previous
    // parameter's text on the line.
    line->text[0] = 0;
    port->ValueToString->valueToString(nullptr, port->ParamInfo, value, line->text, sizeof line->text);
    viewMan->setInfoLineVisible(0, true);
}

// Gives the core's own value, whereas getValue returns the mapped copy kept in the port. Callers
// must expect nullptr for an unconnected port.
float* QZ_ViewControl::getValuePointer(int index)
{
    QZ_ControlPort* port = getPort(index);
    QZ_View_Interface* viewInterface = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!port || !port->ParamInfo || !viewInterface)
        return nullptr;
    return viewInterface->getParameterValuePointer(port->ParamInfo->ParamID);
}

float QZ_ViewControl::getValue(int index)
{
    if (index < 0 || index >= numPorts)
    {
        QZ_STD::trace("QZ_ViewControl::getValue( %d ) exceeds port in %s", index, typeName());
        return 0.0f;
    }
    return ports[index].value;
}

float QZ_ViewControl::getMinValue(int index)
{
    if (index < 0 || index >= numPorts)
    {
        QZ_STD::trace("QZ_ViewControl::getMinValue( %d ) exceeds port in %s", index, typeName());
        return 0.0f;
    }
    // Together with getMaxValue this gives an unconnected port the range 0 to 1.
    return ports[index].ParamInfo ? ports[index].ParamInfo->minValue : 0.0f;
}

float QZ_ViewControl::getMaxValue(int index)
{
    if (index < 0 || index >= numPorts)
    {
        QZ_STD::trace("QZ_ViewControl::getMaxValue( %d ) exceeds port in %s", index, typeName());
        return 0.0f;
    }
    return ports[index].ParamInfo ? ports[index].ParamInfo->maxValue : 1.0f;
}

QZ_ParameterInfo* QZ_ViewControl::getParamInfo(int index)
{
    if (index < 0 || index >= numPorts)
    {
        QZ_STD::trace("QZ_ViewControl::getParamInfo( %d ) exceeds port in %s", index, typeName());
        return nullptr;
    }
    return ports[index].ParamInfo;
}

// --- listeners ----------------------------------------------------------------------------------

void QZ_ViewControl::setListener(int i, QZ_ControlPort* port)
{
    if (i < 0 || i >= numListeners)
        return;
    // The old port is uncounted before the slot is overwritten, otherwise its count would stay too
    // high. Setting the same port again lowers and raises the count, with no net change; null just
    // clears the slot.
    if (QZ_ControlPort* old = listenerSlots[i])
        if (old->owner)
            old->owner->changeListenerCount(old->definition->index, false);
    listenerSlots[i] = port;
    if (port && port->owner)
        port->owner->changeListenerCount(port->definition->index, true);
}

// Each filled slot counts once, so a port heard through two slots has a count of two. At zero
// setParameterValue skips its message.
void QZ_ViewControl::changeListenerCount(int index, bool add)
{
    if (QZ_ControlPort* port = getPort(index))
        port->listenerCount += add ? 1 : -1;
}

// Returns true for every message type handled here, even if the message did not concern this
// control, and false only for unknown types.
bool QZ_ViewControl::receivePortMessage(QZ_Object* sender, int type, int value, void* data)
{
    auto* other = dynamic_cast<QZ_ViewControl*>(sender);
    switch (type)
    {
    case QZ_GuiMessage::kControlDeleted: // the sender is being deleted
        if (!other)
            return true;
        // Closes the gap in the prototype chain: if C follows B and B follows A, deleting B makes
        // C follow A.
        if (other == prototype)
            setPrototype(other->prototype);
        // setListener still calls the old owner to lower its count, so this message has to arrive
        // while the sender's ports are usable.
        for (int i = 0; i < numListeners; ++i)
            if (listenerSlots[i] && listenerSlots[i]->owner == other)
                setListener(i, nullptr);
        return true;
    case QZ_GuiMessage::kPrototypeGrew: // the prototype grew
        // A selected control ignores the growth of its prototype.
        if (other && other == prototype && !isSelected() && data)
        {
            const auto* r = static_cast<const QZ_GrowthRecord*>(data);
            growBy(r->left, r->top, r->right, r->bottom, false);
        }
        return true;
    case QZ_GuiMessage::kPrototypeGraphic:
        if (other && other == prototype)
            setGraphic(static_cast<QZ_Graphic*>(data), value);
        return true;
    case QZ_GuiMessage::kPrototypeColour:
        if (other && other == prototype)
            setColour(static_cast<QZ_Colour*>(data), value);
        return true;
    case QZ_GuiMessage::kPortValueChanged: // a listened port changed
        // Both owner and port index must match, since one control can be heard through several
        // ports. A port held in two slots triggers listenerChanged for each.
        for (int i = 0; other && i < numListeners; ++i)
            if (listenerSlots[i] && listenerSlots[i]->owner == other && listenerSlots[i]->definition->index == value)
                listenerChanged(i, data);
        return true;
    case QZ_GuiMessage::kModuleReassigned: // module reassigned
    {
        QZ_View_Interface* viewInterface = viewMan ? viewMan->getViewInterface() : nullptr;
        if (!data || !viewInterface)
            return true;
        // The message value is a parameter ID relative to the module base, and data points to the
        // new base. A port with ParamID 105 and base 100 matches value 5; with new base 200 it is
        // connected to 205. Ports already at the new base are skipped.
        const std::int32_t newBase = *static_cast<const std::int32_t*>(data);
        for (int i = 0; i < numPorts; ++i)
        {
            QZ_ControlPort& port = ports[i];
            if (!port.ParamInfo || port.ParamInfo->ParamID - port.moduleBase != value || port.moduleBase == newBase)
                continue;
            // Kept in the port because writeControl subtracts it to find the parameter to write.
            port.moduleBase = newBase;
            const int id = value + newBase;
            viewInterface->connect(&port, id, true);
            port.ParamInfo = viewInterface->getParameterInfo(id, false);
            setParameterValue(i, viewInterface->getParameterValuePointer(id));
        }
        return true;
    }
    default: return false;
    }
}

// --- keyboard value entry -------------------------------------------------------------------

bool QZ_ViewControl::keyDown(int key, int modifiers)
{
    if (!viewMan || !viewMan->isKeyControlEnabled())
        return false;
    if (!typing)
        typedNumber[0] = 0;
    // Only an accepted character sets this again, so any other key ends the entry: after "12" and
    // a step key, the next digit starts a new number.
    typing = false;
    QZ_ControlPort* port = getPort(0);
    QZ_ParameterInfo* p = port ? port->ParamInfo : nullptr;
    if (!keyEntryParameter(p))
        return false;
    const bool isEnter = key == 3 || key == 13;
    std::size_t length = std::strlen(typedNumber);

    // An integer with a value menu is chosen by typing part of an entry's name; everything else is
    // typed as a number.
    QZ_ValueMenu* menu = typeByte(p) == k_integer ? getValueMenu(0) : nullptr;
    if (menu)
    {
        if (isEnter)
        {
            if (length == 0)
                return false;
            const QZ_ValueMenuEntry* entry = menu->findBestMatch(typedNumber);
            typing = false;
            // Enter without a matching entry counts as handled but leaves the value alone.
            if (!entry)
                return true;
            float v = static_cast<float>(entry->key);
            v = v < p->minValue ? p->minValue : (v > p->maxValue ? p->maxValue : v);
            setValue(0, &v);
            return true;
        }
        if (key >= 33 && key <= 127)
        {
            // At most two rounds. If "ab" matches but "abx" does not, the second round searches
            // for "x" alone; if that fails too, "?!?" appears and typing ends.
            for (int attempt = 0; attempt < 2; ++attempt)
            {
                QZ_STD::trace("oh the char!");
                const bool hadCharacters = length > 0;
                // A full buffer drops further characters. The capacity must not exceed 15, as the
                // terminator goes behind the last character of a 16-byte array.
                if (length < kTypedNumberCapacity)
                {
                    typedNumber[length++] = static_cast<char>(key);
                    typedNumber[length] = 0;
                }
                const QZ_ValueMenuEntry* entry = menu->findBestMatch(typedNumber);
                typing = true;
                QZ_STD::trace("%s", typedNumber);
                QZ_ViewInfoLine* line = viewMan->getInfoLine(0);
                line->source = nullptr;
                QZ_STD::Strncpy(line->title, "Value", sizeof line->title);
                if (entry)
                    QZ_STD::Strncpy(line->text, entry->name, sizeof line->text);
                else if (hadCharacters && attempt == 0)
                {
                    // A key that matches nothing starts a new search on its own.
                    typing = false;
                    typedNumber[0] = 0;
                    length = 0;
                    continue;
                }
                else
                {
                    QZ_STD::Strncpy(line->text, "?!?", sizeof line->text);
                    typing = false;
                }
                break;
            }
            viewMan->setInfoLineVisible(0, true);
            invalidate();
        }
        // Only Enter with search text for a menu makes keyDown return true; typed characters and
        // steps take effect but still return false.
        return false;
    }

    // Digits and the decimal point only. A minus sign is not part of the number but falls through
    // to the step keys.
    if (key == 46 || (key >= 48 && key <= 57))
    {
        if (length < kTypedNumberCapacity)
        {
            typedNumber[length++] = static_cast<char>(key);
            typedNumber[length] = 0;
        }
        typing = true;
        QZ_STD::trace("%s", typedNumber);
        QZ_ViewInfoLine* line = viewMan->getInfoLine(0);
        line->source = nullptr;
        QZ_STD::Strncpy(line->title, "Number", sizeof line->title);
        QZ_STD::Strncpy(line->text, typedNumber, sizeof line->text);
        viewMan->setInfoLineVisible(0, true);
        invalidate();
        return false;
    }
    if (isEnter)
    {
        if (length == 0)
            return false;
        // The 0 remains if the text holds no number, such as a lone point. Integers stop at the
        // point, so "3.7" gives 3. The result is then clamped: 200 in a range up to 127 becomes
        // 127.
        float v = 0.0f;
        if (typeByte(p) == k_integer)
        {
            int whole = 0;
            QZ_STD::SScanf(typedNumber, "%d", &whole);
            v = static_cast<float>(whole);
        }
        else
            QZ_STD::SScanf(typedNumber, "%f", &v);
        v = v < p->minValue ? p->minValue : (v > p->maxValue ? p->maxValue : v);
        setValue(0, &v);
        return false;
    }

    int direction = 0;
    // The letter keys work by adding modifiers to those really held, so the step size is decided
    // in one place below.
    int stepModifiers = modifiers;
    switch (key)
    {
    case '+':
    case 's': direction = 1; break;
    case 'w': direction = 1, stepModifiers |= QZ_Platform::kModifierControl; break;
    case 'x': direction = 1, stepModifiers |= (QZ_Platform::kModifierShift | QZ_Platform::kModifierControl); break;
    case '-':
    case 'a': direction = -1; break;
    case 'q': direction = -1, stepModifiers |= QZ_Platform::kModifierControl; break;
    case 'y': direction = -1, stepModifiers |= (QZ_Platform::kModifierShift | QZ_Platform::kModifierControl); break;
    default: return false;
    }
    const float* current = getValuePointer(0);
    if (!current)
    {
        if (direction > 0)
            QZ_STD::trace("value is NULL");
        return false;
    }
    // Shift is tested first but only for floats. The keys x and y, which add both modifiers,
    // therefore step a float by 0.01 and an integer by 10; Shift alone leaves an integer's step at
    // 1.
    float step = 1.0f;
    if ((stepModifiers & QZ_Platform::kModifierShift) && typeByte(p) == k_float)
        step = 0.01f;
    else if (stepModifiers & QZ_Platform::kModifierControl)
        step = 10.0f;
    float v = *current + static_cast<float>(direction) * step;
    // Only the limit in the direction of the step is checked: 9.5 plus 1 with a maximum of 10
    // gives 10.
    if (direction > 0 && v > p->maxValue)
        v = p->maxValue;
    if (direction < 0 && v < p->minValue)
        v = p->minValue;
    setValue(0, &v);
    return false;
}

bool QZ_ViewControl::acceptsKeyInput()
{
    if (!viewMan || !viewMan->isKeyControlEnabled())
        return false;
    // Asking has a side effect: text left over from a finished entry is emptied here, as in
    // keyDown.
    if (!typing)
        typedNumber[0] = 0;
    if (isContainer() || numPorts == 0)
        return false;
    return keyEntryParameter(ports[0].ParamInfo);
}

void QZ_ViewControl::showCurrentValue()
{
    if (numPorts == 0 || !keyEntryParameter(ports[0].ParamInfo))
        return;
    // Reads the core's value and only displays it; nothing is sent or stored.
    if (float* value = getValuePointer(0))
        showValue(0, value);
}

// Appends to the list without emptying it, so several controls can add to one list. A null list
// does nothing.
void QZ_ViewControl::getLearnableParameters(std::vector<QZ_ParameterInfo*>* list)
{
    for (int i = 0; list && i < numPorts; ++i)
    {
        QZ_ParameterInfo* p = ports[i].ParamInfo;
        if (!p || typeByte(p) == k_meter || typeByte(p) == k_complex || typeByte(p) == k_reference)
            continue;
        // Any one of these flags excludes the parameter, and so does a range whose ends are equal.
        if (p->flags & (0x1000000 | 0x400 | 0x100))
            continue;
        if (p->maxValue != p->minValue)
            list->push_back(p);
    }
}

// --- the automatic label ----------------------------------------------------------------------

void QZ_ViewControl::createLabel(std::uint32_t anchorFlags)
{
    if (!viewMan)
        return;
    QZ_ViewControl* label = viewMan->createControl("Label", nullptr);
    if (!label)
        return;
    // The control's name is only the first text; connectParameterPort replaces it with the
    // parameter name through setLabelText.
    if (auto* text = dynamic_cast<QZ_TextLabel*>(label))
    {
        text->setText(name);
        text->setParentLabel(true);
    }
    addControl(label, 0xFFFFFFFFu, true);
    // The low byte of the flags is dropped, so 0x0300 passes 3 as the alignment.
    label->alignTo(bounds, static_cast<int>(anchorFlags >> 8), false);
    label->setEditMode(true);
    label->setVisible(true, 0xFFFFFFFFu, true);
    label->invalidate();
}

void QZ_ViewControl::setLabelText(const char* text)
{
    if (isContainer())
        return;
    // Only the first child is considered, so a label further down the list keeps its text.
    auto* label = dynamic_cast<QZ_TextLabel*>(getFirstChild());
    if (label && label->isPlainLabel())
        label->setText(text);
}

const char* QZ_ViewControl::getLabelText()
{
    if (!isContainer())
    {
        auto* label = dynamic_cast<QZ_TextLabel*>(getFirstChild());
        if (label && label->isPlainLabel())
            return label->getText();
    }
    // Reached when there is no plain label as first child: a control that is itself a plain label
    // answers with its own text.
    if (auto* self = dynamic_cast<QZ_TextLabel*>(this); self && self->isPlainLabel())
        return self->getText();
    return nullptr;
}
