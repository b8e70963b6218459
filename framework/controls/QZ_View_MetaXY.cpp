// The meta XY pad: drawing, moving the assigned targets, assignment from the selection.
#include "QZ_View_MetaXY.h"

#include "QZ_Colour.h"
#include "QZ_Context.h"
#include "QZ_ControlPort.h"
#include "QZ_Graphic.h"
#include "QZ_GuiMessage.h"
#include "QZ_MenuItem.h"
#include "QZ_PlatformUiTypes.h"
#include "QZ_PropertyDescriptor.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"
#include "QZ_Types.h"
#include "QZ_ValueToStringObject.h"
#include "QZ_ViewMan.h"
#include "QZ_View_ControlsRegistrar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// Moves up to eight connected parameters with one pad, the first four ports following horizontal
// movement and the last four vertical movement. A press stores the starting values, and dragging
// computes new values from them, clamps them and sends them through setPortValue, which also fills
// the info line. Drawing reads the live values back through currentValue, so no second copy has to
// be kept in step. In the skin editor, the ports of an axis can be filled from the selected
// controls by a message and its answers, which are accepted only while that request is running.
constexpr std::int32_t kValueTypes[] = {k_float, k_meta};
const QZ_PortDefinition kPorts[] = {
    {0, "MetaX Value1", 2, kValueTypes}, {1, "MetaX Value2", 2, kValueTypes}, {2, "MetaX Value3", 2, kValueTypes},
    {3, "MetaX Value4", 2, kValueTypes}, {4, "MetaY Value1", 2, kValueTypes}, {5, "MetaY Value2", 2, kValueTypes},
    {6, "MetaY Value3", 2, kValueTypes}, {7, "MetaY Value4", 2, kValueTypes},
};
// The constructor passes the lengths of these tables as the literals 1 and 7, which must follow
// any change here.
constexpr QZ_SlotName kColourNames[] = {"DisplayInfoColour"};
constexpr QZ_SlotName kGraphicNames[] = {"MetaXYBackground",  "MetaXYActiveState", "MetaXYGrabFeedback",
                                         "MetaXYIndicator1",  "MetaXYIndicator2",  "MetaXYIndicator3",
                                         "MetaXYIndicator4"};
// Tested against the modifier bits of mouse and wheel events; it reverses every second port of an
// axis.
constexpr int kAlt = 8;
// Menu items pack two numbers: the command in the low 16 bits and one of the arguments below in
// the high 16. "Selection 2 X" is therefore (1 << 16) | 5 = 65541.
constexpr int kMenuCommand = 5;
constexpr int kChoiceCommand = 16;
// Edit-menu arguments.
constexpr int kSelectionToX = 1;
constexpr int kSelectionToY = 2;
// The display modes take arguments 3, 4 and 5, so a new mode or argument must stay clear of 7 and
// 11.
constexpr int kFirstDisplayMode = 3;
constexpr int kValueToStringX = 7;
constexpr int kValueToStringY = 11;

// The drag and wheel step of an axis by the span of its parameter.
float stepFor(float span, bool yAxis)
{
    // The tests run from the largest span down and then from the smallest up, so their order
    // matters. The axes have different limits: a span of 2000 gives 10 on X but 20 on Y. A span of
    // 127 passes all tests and gets 1.
    if (span > 10000.0f)
        return 200.0f;
    if (span > (yAxis ? 6400.0f : 5000.0f))
        return 100.0f;
    if (span > (yAxis ? 1500.0f : 2500.0f))
        return yAxis ? 20.0f : 50.0f;
    if (span > (yAxis ? 640.0f : 500.0f))
        return 10.0f;
    if (span > 190.0f)
        return 4.0f;
    if (span > 130.0f)
        return 2.0f;
    if (span < 8.0f)
        return 0.04f;
    if (span < 16.0f)
        return 0.2f;
    if (span < 75.0f)
        return 0.4f;
    return 1.0f;
}

// A skin value outside its setting's range is brought back into it.
void keepInRange(const char* control, const char* setting, float& value, float lo, float hi, float fallback)
{
    // NaN fails both comparisons and so does not return here. It cannot be clamped to anything
    // useful, which is what the fallback is for: with limits 0.1 and 5, a value of 7 becomes 5,
    // but NaN becomes the fallback.
    if (value >= lo && value <= hi)
        return;
    QZ_STD::trace("WARNING! %s: %s out of range, using %f", control, setting,
                  static_cast<double>(std::isnan(value) ? fallback : std::clamp(value, lo, hi)));
    value = std::isnan(value) ? fallback : std::clamp(value, lo, hi);
}
} // namespace

// Nonzero only while assignFromSelection is waiting for answers; it tells receiveMessage which
// axis to fill.
int QZ_View_MetaXY::assignAxis = 0;

const ControlTypeInfo QZ_View_MetaXY::typeInfo = {"MetaXY", 28.0f, 28.0f, 0x1700, &QZ_View_MetaXY::create, nullptr,
                                                  static_cast<std::int32_t>(sizeof(QZ_View_MetaXY))};

QZ_ViewControl* QZ_View_MetaXY::create(QZ_Object* parent, const QZ_Rect* bounds)
{
    return new QZ_View_MetaXY(dynamic_cast<QZ_ViewMan*>(parent), bounds ? *bounds : QZ_Rect{0, 0, 28, 28});
}

QZ_View_MetaXY::QZ_View_MetaXY(QZ_ViewMan* owner, const QZ_Rect& r) : QZ_ViewControl(owner, r)
{
    factory = &QZ_View_MetaXY::create;
    char label[32];
    QZ_STD::snprintf(label, sizeof label, "MetaXY %d", static_cast<int>(objectId));
    setName(label);
    init(0, kNumPorts, kPorts, 0, nullptr, 1, kColourNames, 7, kGraphicNames, true);
}

int QZ_View_MetaXY::getProperties(QZ_PropertyDescriptor* table)
{
    using D = QZ_PropertyDescriptor;
    // The base class fills the first entries and returns their number, so the pad's own entries
    // continue from there. The table must have room for six more.
    int n = QZ_ViewControl::getProperties(table);
    table[n++] = {D::kInt, "displayMode", nullptr, &displayMode, 0.0f, 3.0f, 0.0f, 1.0f, 0};
    table[n++] = {D::kFloat, "displayLineWidth", nullptr, &displayLineWidth, 0.1f, 5.0f, 0.1f, 0.01f, 0};
    table[n++] = {D::kFloat, "displayPaddingSides", nullptr, &displayPaddingSides, 0.0f, 50.0f, 0.0f, 0.1f, 0};
    table[n++] = {D::kFloat, "displayPaddingHigh", nullptr, &displayPaddingHigh, 0.0f, 50.0f, 0.0f, 0.1f, 0};
    table[n++] = {D::kFloat, "sensitivityX", nullptr, &sensitivityX, 0.1f, 10.0f, 1.0f, 0.1f, 0};
    table[n++] = {D::kFloat, "sensitivityY", nullptr, &sensitivityY, 0.1f, 10.0f, 1.0f, 0.1f, 0};
    return n;
}

// --- values ---------------------------------------------------------------------------------------------------

void QZ_View_MetaXY::connectParameterPort(int port, QZ_ParameterInfo* parameter)
{
    if (parameter && port >= 0 && port < kNumPorts)
    {
        // The range is copied here because dragging, the wheel and drawing all clamp or scale with
        // these copies. With a null parameter they keep their old contents, so isBound has to be
        // asked before they are used.
        startValue[port] = 0.0f;
        minimum[port] = parameter->minValue;
        maximum[port] = parameter->maxValue;
        const float span = maximum[port] - minimum[port];
        // The four ports of an axis share one step, taken from the parameter that was connected
        // last.
        if (port < kFirstYPort)
            stepX = stepFor(span, false);
        else
            stepY = stepFor(span, true);
    }
    QZ_ViewControl::connectParameterPort(port, parameter);
}

void QZ_View_MetaXY::setParameterValue(int /*port*/, float* /*value*/)
{
    // The value itself is not stored, since currentValue fetches it when needed; only the pan
    // display is redrawn from here.
    if (displayMode == kPanWidth)
        invalidate();
}

bool QZ_View_MetaXY::isBound(int port) const
{
    return port >= 0 && port < kNumPorts && ports[port].ParamInfo;
}

float QZ_View_MetaXY::currentValue(int port)
{
    const float* live = getValuePointer(port);
    // A port without a live value reads as 0, which callers avoid mistaking for a real value by
    // testing isBound first.
    return live ? mapValue(port, 1, *live) : 0.0f;
}

void QZ_View_MetaXY::setPortValue(int port, float value)
{
    setValue(port, &value);
    // The info line shows the axis's own value text (port 0's or port 4's formatter).
    QZ_ControlPort* shown = getPort(port < kFirstYPort ? 0 : kFirstYPort);
    QZ_ControlPort* own = getPort(port);
    // Only the text depends on these conditions; the value has already been sent above.
    if (!viewMan || !shown || !shown->ValueToString || !own || !own->ParamInfo)
        return;
    if (QZ_ViewInfoLine* line = viewMan->getInfoLine(0))
    {
        // Emptied first, so a formatter that writes nothing cannot leave the text of an earlier
        // parameter standing.
        line->text[0] = 0;
        shown->ValueToString->valueToString(nullptr, own->ParamInfo, &value, line->text, sizeof line->text);
        viewMan->setInfoLineVisible(0, true);
    }
}

// --- mouse and wheel ----------------------------------------------------------------------------------------

bool QZ_View_MetaXY::mouseDown(const QZ_Point& point, int modifiers)
{
    if (displayMode == kGrabFeedback)
    {
        const QZ_Graphic* feedback = getGraphic(kGraphicGrabFeedback);
        // The grab area is a circle around the pad's centre with the width of the feedback graphic
        // as its diameter. A press outside it is still reported as handled, but pressed stays
        // unset, so the following drag does nothing.
        const float half = (feedback ? const_cast<QZ_Graphic*>(feedback)->getWidth() : kDefaultGrabWidth) / 2.0f;
        const float dx = point.x - (bounds.x + bounds.w / 2.0f);
        const float dy = point.y - (bounds.y + bounds.h / 2.0f);
        if (dx * dx + dy * dy > half * half)
            return true;
    }
    pressed = true;
    pressPoint = currentPoint = point;
    // These values are the base for the whole drag; mouseDrag adds the total travel to them
    // instead of adding small moves to the current values.
    for (int i = 0; i < kNumPorts; ++i)
        if (isBound(i))
            startValue[i] = currentValue(i);
    // The drag gets no modifiers of its own, so Alt and Shift are read once here and hold until
    // the next press.
    if (displayMode == kNoDisplay)
        alternateInvert = (modifiers & kAlt) != 0;
    fine = (modifiers & QZ_Platform::kModifierShift) != 0;
    invalidate();
    return true;
}

void QZ_View_MetaXY::mouseDrag(const QZ_Point& point)
{
    if (!pressed)
        return;
    currentPoint = point;
    const float dx = point.x - pressPoint.x;
    // Screen y grows downwards, so the difference is turned round to make upward movement raise
    // the values.
    const float dy = pressPoint.y - point.y;
    // Normal dragging moves half a step per unit, fine dragging a hundredth of a step but at least
    // 0.01. With a step of 1 and a sensitivity of 1, a travel of 10 changes the value by 5, or by
    // 0.1 in fine mode.
    const float across =
        (fine ? std::max(0.01f, stepX * 0.01f) * dx : dx * 0.5f * stepX) * sensitivityX;
    const float up = (fine ? std::max(0.01f, stepY * 0.01f) * dy : dy * 0.5f * stepY) * sensitivityY;
    for (int i = 0; i < kAxisPorts; ++i)
    {
        // With inversion on, the second and fourth port of each axis run against the first and
        // third, so paired parameters spread apart or come together.
        const float sign = alternateInvert && (i % 2) == 1 ? -1.0f : 1.0f;
        // Since the start value is the base, returning to the press point restores it even after
        // the drag has run into a limit.
        if (isBound(i))
            setPortValue(i, std::clamp(startValue[i] + sign * across, minimum[i], maximum[i]));
        const int y = kFirstYPort + i;
        if (isBound(y))
            setPortValue(y, std::clamp(startValue[y] + sign * up, minimum[y], maximum[y]));
    }
    invalidate();
}

void QZ_View_MetaXY::mouseUp(const QZ_Point& point)
{
    // The release position is applied while pressed is still set; clearing the flag first would
    // make mouseDrag return and lose the last movement.
    mouseDrag(point);
    pressed = false;
    invalidate();
}

void QZ_View_MetaXY::mouseWheel(float amount, int modifiers)
{
    // The wheel serves the Y ports only and uses their step without the sensitivity setting.
    const float step = (modifiers & QZ_Platform::kModifierShift) ? std::max(0.01f, stepY * 0.01f) : stepY;
    for (int i = 0; i < kAxisPorts; ++i)
    {
        const int y = kFirstYPort + i;
        if (!isBound(y))
            continue;
        const float sign = (modifiers & kAlt) && (i % 2) == 1 ? -1.0f : 1.0f;
        // There is no press to start from, so each wheel event adds to the current value and
        // successive events build up.
        setPortValue(y, std::clamp(currentValue(y) + amount * step * sign, minimum[y], maximum[y]));
    }
    invalidate();
}

void QZ_View_MetaXY::mouseDoubleClick(const QZ_Point& /*point*/, int /*modifiers*/)
{
    // Found out before any port is written, because the writes below would change the answer. One
    // port at its maximum sends all Y ports to their minimum, so ports that had drifted apart end
    // up together.
    bool anyAtMaximum = false;
    for (int y = kFirstYPort; y < kNumPorts; ++y)
        if (isBound(y) && currentValue(y) == maximum[y])
            anyAtMaximum = true;
    for (int i = 0; i < kNumPorts; ++i)
    {
        if (!isBound(i))
            continue;
        // In the pan display the Y ports switch between their two ends, while the X ports return
        // to their defaults as in the other modes.
        if (displayMode == kPanWidth && i >= kFirstYPort)
            setPortValue(i, anyAtMaximum ? minimum[i] : maximum[i]);
        else
            setPortValue(i, ports[i].ParamInfo->defaultValue);
    }
    invalidate();
}

void QZ_View_MetaXY::timer()
{
    if (displayMode != kGrabFeedback || pressed || grabAlpha >= 1.0f)
        return;
    // Brings the centred graphic back after a release. From 0 the first tick gives 0.58, and each
    // further one adds 0.08, so full opacity comes at the seventh tick, after which the timer
    // stops asking for redraws.
    grabAlpha = std::min(1.0f, std::max(grabAlpha, 0.5f) + 0.08f);
    invalidate();
}

// --- skin editor: menu and selection ------------------------------------------------------------------------

int QZ_View_MetaXY::buildEditMenu(const QZ_Point& point, bool standalone)
{
    if (!viewMan)
        return 0;
    beginEditMenu(point, standalone);
    viewMan->addMenuItem(0, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
    const int modes = viewMan->addSubMenu(0, "Display Mode", 0);
    const char* modeNames[3] = {"no display", "pan width", "grab feedback"};
    // The loop index is compared with displayMode directly, so the order of the names must follow
    // the mode values.
    for (int m = 0; m < 3; ++m)
        viewMan->addMenuItem(modes, ((kFirstDisplayMode + m) << 16) | kChoiceCommand, modeNames[m], 0,
                             displayMode == m ? QZ_MenuFlags::kChecked : 0u, nullptr);
    viewMan->addMenuItem(0, (kSelectionToX << 16) | kMenuCommand, "Selection 2 X", 0, 0, nullptr);
    viewMan->addMenuItem(0, (kSelectionToY << 16) | kMenuCommand, "Selection 2 Y", 0, 0, nullptr);
    // Its existence is tested first; without a registrar both formatter submenus are simply left
    // empty.
    QZ_View_ControlsRegistrar* registrar =
        QZ_View_ControlsRegistrar::exists() ? QZ_View_ControlsRegistrar::getRegistrar() : nullptr;
    const struct
    {
        const char* text;
        int argument;
        int port;
    } lists[2] = {{"Value To String X", kValueToStringX, 0}, {"Value To String Y", kValueToStringY, kFirstYPort}};
    for (const auto& list : lists)
    {
        const int submenu = viewMan->addSubMenu(0, list.text, 0);
        // The list may hold other kinds of nodes, so the cast picks out the formatters. Each item
        // carries its formatter's pointer, which handleMenuCommand takes back from the entry.
        for (QZ_Tree* node = registrar ? registrar->getValueToStrings() : nullptr; node; node = node->getNext())
            if (auto* formatter = dynamic_cast<QZ_ValueToStringObject*>(node))
                viewMan->addMenuItem(submenu, (list.argument << 16) | kChoiceCommand, formatter->getName(), 0,
                                     ports[list.port].ValueToString == formatter ? QZ_MenuFlags::kChecked : 0u,
                                     formatter);
    }
    return runEditMenu(standalone);
}

bool QZ_View_MetaXY::handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry)
{
    if (menuValue == kEditMenuKind && index != 0 && entry)
    {
        // Undoes the packing from buildEditMenu: 65541 splits into command 5 and argument 1. The
        // shift is done unsigned so that a set top bit is not spread into the argument.
        const int command = entry->value & 0xFFFF;
        const int argument = static_cast<int>(static_cast<std::uint32_t>(entry->value) >> 16);
        if (command == kMenuCommand && (argument == kSelectionToX || argument == kSelectionToY))
        {
            assignFromSelection(argument);
            return true;
        }
        if (command == kChoiceCommand && argument >= kFirstDisplayMode && argument < kFirstDisplayMode + 3)
            displayMode = argument - kFirstDisplayMode;
        else if (command == kChoiceCommand && (argument == kValueToStringX || argument == kValueToStringY))
        {
            // The formatter is kept only at the first port of the axis, which is where
            // setPortValue looks it up for all four.
            ports[argument == kValueToStringX ? 0 : kFirstYPort].ValueToString =
                static_cast<QZ_ValueToStringObject*>(entry->target);
            invalidate();
            return true;
        }
    }
    return QZ_ViewControl::handleMenuCommand(point, menuValue, index, entry);
}

void QZ_View_MetaXY::assignFromSelection(int axis)
{
    QZ_STD::trace(axis == kSelectionToX ? "assign X from selection\n" : "assign Y from selection\n");
    const int first = axis == kSelectionToX ? 0 : kFirstYPort;
    // The old connections are dropped first, since the answers go to the first unbound port of the
    // axis and would find none free otherwise.
    for (int i = first; i < first + kAxisPorts; ++i)
        connectParameterPort(i, nullptr);
    // Set before the message and cleared after it, so controls must answer while sendMessage is
    // still running; later answers are ignored.
    assignAxis = axis;
    sendMessage(QZ_GuiKind::kViewControl, QZ_GuiMessage::kEchoSelected, QZ_GuiMessage::kSelectedAnswer, this);
    assignAxis = 0;
    invalidate();
}

void QZ_View_MetaXY::receiveMessage(QZ_Object* sender, int type, int value, void* data)
{
    // The data pointer names the pad that asked, so other pads receiving the same answer leave
    // their ports alone.
    if (type == QZ_GuiMessage::kSelectedAnswer && data == this && assignAxis != 0)
    {
        auto* other = dynamic_cast<QZ_ViewControl*>(sender);
        // Only the first port of the answering control counts. The pad itself may be among the
        // selection and is left out, as are controls without ports or without a parameter there.
        QZ_ParameterInfo* parameter = other && other != this && other->getNumPorts() > 0 ? other->getParamInfo(0) : nullptr;
        if (parameter)
        {
            const int first = assignAxis == kSelectionToX ? 0 : kFirstYPort;
            // Each answer takes one free port and stops. Three selected controls fill ports 4, 5
            // and 6 when the Y axis is assigned; once four ports are taken, further answers have
            // no effect.
            for (int i = first; i < first + kAxisPorts; ++i)
                if (!isBound(i))
                {
                    connectParameterPort(i, parameter);
                    break;
                }
        }
    }
    QZ_ViewControl::receiveMessage(sender, type, value, data);
}

// --- skin lines -------------------------------------------------------------------------------------------------

void QZ_View_MetaXY::writeControl(std::FILE* file)
{
    // The base writes its part first, and the lines below then refer to the control by its name.
    QZ_ViewControl::writeControl(file);
    if (!file)
        return;
    // The mode is written only when it differs from the plain display, whereas the settings below
    // are always written.
    if (displayMode != kNoDisplay)
        std::fprintf(file, "\nPROPERTY control='%s' name='displayMode' id='0' value='%d'", name,
                     static_cast<int>(displayMode));
    // These keys have to match the names compared in setProperty, or a saved setting would not be
    // read back. The sensitivities are stored under longer names than those in the property table.
    const struct
    {
        const char* key;
        float value;
    } settings[] = {{"displayLineWidth", displayLineWidth},
                    {"displayPaddingHigh", displayPaddingHigh},
                    {"displayPaddingSides", displayPaddingSides},
                    {"controlSensitivityX", sensitivityX},
                    {"controlSensitivityY", sensitivityY}};
    for (const auto& s : settings)
        std::fprintf(file, "\nPROPERTY control='%s' name='%s' id='0' value='%f'", name, s.key,
                     static_cast<double>(s.value));
}

void QZ_View_MetaXY::setProperty(const char* propertyName, int id, const char* value)
{
    const char* text = value ? value : "";
    if (propertyName)
    {
        if (std::strcmp(propertyName, "displayMode") == 0)
            QZ_STD::SScanf(text, "%d", &displayMode);
        else if (std::strcmp(propertyName, "displayLineWidth") == 0)
            QZ_STD::SScanf(text, "%f", &displayLineWidth);
        else if (std::strcmp(propertyName, "displayPaddingSides") == 0)
            QZ_STD::SScanf(text, "%f", &displayPaddingSides);
        else if (std::strcmp(propertyName, "displayPaddingHigh") == 0)
            QZ_STD::SScanf(text, "%f", &displayPaddingHigh);
        else if (std::strcmp(propertyName, "controlSensitivityX") == 0)
            QZ_STD::SScanf(text, "%f", &sensitivityX);
        else if (std::strcmp(propertyName, "controlSensitivityY") == 0)
            QZ_STD::SScanf(text, "%f", &sensitivityY);
    }
    // The base is called before the checks, so they also cover anything it may change in these
    // members.
    QZ_ViewControl::setProperty(propertyName, id, value);
    // All settings are checked on every call, whichever property was named. The limits repeat
    // those in getProperties and have to be changed in both places.
    if (displayMode < kNoDisplay || displayMode > 3)
    {
        QZ_STD::trace("WARNING! %s: displayMode %d out of range, using 0", name, static_cast<int>(displayMode));
        displayMode = kNoDisplay;
    }
    keepInRange(name, "displayLineWidth", displayLineWidth, 0.1f, 5.0f, 1.5f);
    keepInRange(name, "displayPaddingSides", displayPaddingSides, 0.0f, 50.0f, 0.0f);
    keepInRange(name, "displayPaddingHigh", displayPaddingHigh, 0.0f, 50.0f, 0.0f);
    keepInRange(name, "sensitivityX", sensitivityX, 0.1f, 10.0f, 1.0f);
    keepInRange(name, "sensitivityY", sensitivityY, 0.1f, 10.0f, 1.0f);
    invalidate();
}

// --- drawing ------------------------------------------------------------------------------------------------------

void QZ_View_MetaXY::draw(QZ_Context* context)
{
    if (!context)
        return;
    if (QZ_Graphic* g = getGraphic(kGraphicBackground))
        g->draw(context, bounds, 0.0f);
    // The active state goes over the background but under the display of the current mode, so
    // values stay visible during a drag.
    if (pressed)
        if (QZ_Graphic* g = getGraphic(kGraphicActiveState))
            g->draw(context, bounds, 0.0f);
    if (displayMode == kPanWidth)
        drawPanWidth(context);
    else if (displayMode == kGrabFeedback)
        drawGrabFeedback(context);
}

void QZ_View_MetaXY::drawPanWidth(QZ_Context* context)
{
    QZ_Colour* colour = getColour(0);
    if (!colour)
        return;
    // c is the middle of the shown range on a scale from -1 to 1, and d is the distance from it to
    // either side. Each is overwritten per port, so the last bound port of an axis decides.
    float c = 0.0f;
    float d = 0.0f;
    for (int i = 0; i < kNumPorts; ++i)
    {
        if (!isBound(i))
            continue;
        const float range = maximum[i] - minimum[i];
        // A parameter with an empty range has no position to show and would cause a division by
        // zero.
        if (range == 0.0f)
            continue;
        const float v = currentValue(i);
        if (i < kFirstYPort)
            c = minimum[i] < 0.0f ? v / (range / 2.0f) : (v - minimum[i]) / range;
        else
            d = minimum[i] < 0.0f ? v / range * 0.5f : (v - minimum[i]) / range;
    }
    // Narrows the range so that neither side passes the pad's edge: with c = 0.5 and d = 0.8, d
    // becomes 0.5. The two lines below then give left 0.5 and right 1.
    d = std::min(d, 1.0f - std::fabs(c));
    const float left = (std::max(c - d, -1.0f) + 1.0f) / 2.0f;
    const float right = (std::min(c + d, 1.0f) + 1.0f) / 2.0f;
    const float width = displayLineWidth;
    const float lo = bounds.x + displayPaddingSides + width / 2.0f;
    // Wide padding on a narrow pad could put the right limit below the left one, which std::clamp
    // does not allow. At x 0 with width 28, padding 20 and line width 1.5, the limits would be
    // 20.75 and 7.25, so both become 20.75.
    const float hi = std::max(lo, bounds.x + bounds.w - displayPaddingSides - width / 2.0f);
    const float span = bounds.w - 2.0f * displayPaddingSides;
    // The limits keep the whole stroke inside the padding. On a pad 28 wide without padding, right
    // = 1 gives 28, which is pulled back to 27.25 for a line width of 1.5.
    const float xl = std::clamp(bounds.x + displayPaddingSides + span * left, lo, hi);
    const float xr = std::clamp(bounds.x + displayPaddingSides + span * right, lo, hi);
    const float top = bounds.y + displayPaddingHigh;
    const float bottom = bounds.y + bounds.h - displayPaddingHigh;
    context->setPaint(colour);
    QZ_Point a{xl, top}, b{xl, bottom};
    context->drawLine(&a, &b, width);
    // When the two lines would touch or overlap, the first one alone stands for the range and
    // there is nothing to fill between them.
    if (xr - xl > width)
    {
        QZ_Point e{xr, top}, f{xr, bottom};
        context->drawLine(&e, &f, width);
        // A gradient is sampled at the shown width, so its colour changes as the range opens; a
        // plain colour is used at an opacity of 0.4.
        if (colour->isGradient() && colour->getNumElements() > 1)
            context->setColourFromGradient(colour, right - left);
        else
            context->setColourRGBA(colour->getRed(), colour->getGreen(), colour->getBlue(), 0.4f);
        QZ_Rect between{xl, top, xr - xl, bottom - top};
        context->fillRect(&between);
    }
}

void QZ_View_MetaXY::drawGrabFeedback(QZ_Context* context)
{
    if (QZ_Graphic* feedback = getGraphic(kGraphicGrabFeedback))
    {
        const float g = feedback->getWidth();
        if (pressed)
        {
            const float distance = std::hypot(currentPoint.x - pressPoint.x, currentPoint.y - pressPoint.y);
            // The graphic follows the pointer and fades with the distance from the press: 25 away
            // gives 0.5, and from 50 on it is invisible.
            const float alpha = 1.0f - 0.02f * std::min(50.0f, distance);
            feedback->drawState(context, QZ_Rect{currentPoint.x - g / 2.0f, currentPoint.y - g / 2.0f, g, g}, 0.0f,
                                0.0f, alpha, nullptr, nullptr);
            // Drawing the pressed state resets the opacity, which is what lets the timer start its
            // fade-in after the release.
            grabAlpha = 0.0f;
        }
        else if (grabAlpha > 0.0f)
            feedback->drawState(context,
                                QZ_Rect{bounds.x + (bounds.w - g) / 2.0f, bounds.y + (bounds.h - g) / 2.0f, g, g},
                                0.0f, 0.0f, grabAlpha, nullptr, nullptr);
    }
    float r = 0.0f;
    float u = 0.0f;
    for (int i = 0; i < kNumPorts; ++i)
    {
        if (!isBound(i) || maximum[i] == minimum[i])
            continue;
        // Maps the value to -1 at the minimum, 0 in the middle and 1 at the maximum; 75 in a range
        // of 0 to 100 gives 0.5. The port furthest from its middle represents its axis.
        const float deviation = (currentValue(i) - minimum[i]) / (maximum[i] - minimum[i]) * 2.0f - 1.0f;
        float& axis = i < kFirstYPort ? r : u;
        if (std::fabs(deviation) > std::fabs(axis))
            axis = deviation;
    }
    const float halfW = bounds.w / 2.0f;
    const float halfH = bounds.h / 2.0f;
    // Each quarter adds the deviations pointing towards it, in the order upper left, upper right,
    // lower left, lower right. With r = 0.5 and u = 0.5, the upper right gets 1, its two
    // neighbours 0 and the lower left -1, so just one lights up.
    const struct
    {
        float x, y, alpha;
    } quarters[4] = {{bounds.x, bounds.y, std::min(1.0f, u - r)},
                     {bounds.x + halfW, bounds.y, std::min(1.0f, u + r)},
                     {bounds.x, bounds.y + halfH, std::min(1.0f, -u - r)},
                     {bounds.x + halfW, bounds.y + halfH, std::min(1.0f, r - u)}};
    for (int k = 0; k < 4; ++k)
        if (quarters[k].alpha > 0.0f)
            if (QZ_Graphic* indicator = getGraphic(kGraphicIndicator1 + k))
                indicator->drawState(context, QZ_Rect{quarters[k].x, quarters[k].y, halfW, halfH}, 0.0f, 0.0f,
                                     quarters[k].alpha, nullptr, nullptr);
}
