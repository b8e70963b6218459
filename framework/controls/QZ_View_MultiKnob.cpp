// The knob with side arcs: drawing the arcs, dragging centre and amounts, menus.
#include "QZ_View_MultiKnob.h"

#include "QZ_Colour.h"
#include "QZ_Context.h"
#include "QZ_ControlPort.h"
#include "QZ_Graphic.h"
#include "QZ_MenuItem.h"
#include "QZ_PlatformUiTypes.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"
#include "QZ_Types.h"
#include "QZ_ViewMan.h"
#include "QZ_View_Interface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Draws and edits a knob with a centre value and two signed side amounts, each shown as an arc,
// and each of the three values has a selector menu. The six ports come in pairs, an even port for
// a value and the odd port after it for its selector, and the per-port accessors rely on that
// parity. A press stores the zone it hit, and the drag and the menu commands that follow act on
// that zone, so mouseDown has to come before them. Parameter values arrive through
// connectParameterPort and setParameterValue, and user edits leave through setValue. The centre
// value and its menu names are kept by the knob base class, while each side amount has its own
// record here.
const ControlTypeInfo QZ_View_MultiKnob::typeInfo = {"MultiKnob", 96.0f, 96.0f, 0x1700, &QZ_View_MultiKnob::create,
                                                     nullptr, static_cast<std::int32_t>(sizeof(QZ_View_MultiKnob))};

namespace
{
constexpr std::int32_t kValueTypes[] = {k_float, k_meta};
constexpr std::int32_t kMenuTypes[] = {k_integer};
// Each row stands at the index of its port number. The third field is the length of the type list
// after it and must match that array.
const QZ_PortDefinition kPorts[] = {
    {0, "Value", 2, kValueTypes}, {1, "Menu", 1, kMenuTypes},  {2, "Aux1", 2, kValueTypes},
    {3, "Menu1", 1, kMenuTypes},  {4, "Aux2", 2, kValueTypes}, {5, "Menu2", 1, kMenuTypes},
};
// The order must match the enum of colour indices below, which draw uses to pick its paints.
constexpr QZ_SlotName kColours[] = {"positive", "negative", "label"};
constexpr QZ_SlotName kGraphics[] = {"MultiKnobBackground", "MultiKnobForeGround", "MultiKnobForeGround1",
                                     "MultiKnobForeGround2"};
enum
{
    kPositive = 0,
    kNegative = 1,
    kLabel = 2
};
enum
{
    kBackground = 0,
    kForeground = 1
};
constexpr int kContextClick = 2;
constexpr int kControl = 4;
// Menu commands carry a number in the upper 16 bits and 5 in the lower 16, so this is 200 * 65536
// + 5 = 13107205. Selector entries use the same form with their list index, so 200 and 201 are not
// available as list indices.
constexpr int kLearnCommand = (200 << 16) + 5;
constexpr int kUnlearnCommand = (201 << 16) + 5;
// 65541 is (1 << 16) + 5, the same number as the second entry of a selector menu.
// handleMenuCommand tells the two apart by the kind of menu, not by the command.
constexpr int kTouchSelectCommand = 65541;
constexpr std::uint32_t kCheckable = 0x20000;
// Contains the checkable bit 0x20000 plus 0x40000, so a checked item is also a checkable one.
constexpr std::uint32_t kCheckedItem = 0x60000;
constexpr float kTextStrip = 12.0f;

// Rounds the magnitude and then restores the sign, so positive and negative amounts behave alike:
// 1.236 gives 1.24 and -1.236 gives -1.24.
float roundToHundredths(float v)
{
    const float magnitude = std::trunc(std::fabs(v) * 100.0f + 0.5f) * 0.01f;
    return v < 0.0f ? -magnitude : magnitude;
}

// Turns a selector value into a row of the name table, counted from the parameter's minimum: with
// minimum 1 and three names, 2 gives row 1. Fractions are cut off. Values outside the table give
// null, and non-finite ones are rejected before the cast to int, which would be undefined for
// them. The result points into the table and is no copy.
const char* nameAt(char (*names)[32], std::int32_t count, float minimum, float value)
{
    if (!names || !std::isfinite(value))
        return nullptr;
    const float k = value - minimum;
    if (k < 0.0f || k >= static_cast<float>(count))
        return nullptr;
    return names[static_cast<int>(k)];
}
} // namespace

// The owner is null if the parent is no view manager, which is why the methods here test viewMan
// before using it.
QZ_ViewControl* QZ_View_MultiKnob::create(QZ_Object* parent, const QZ_Rect* bounds)
{
    return new QZ_View_MultiKnob(dynamic_cast<QZ_ViewMan*>(parent), bounds ? *bounds : QZ_Rect{0, 0, 96, 96});
}

// The counts 3 and 4 in the variant are the lengths of kColours and kGraphics and must change with
// them.
QZ_View_MultiKnob::QZ_View_MultiKnob(QZ_ViewMan* owner, const QZ_Rect& r)
    : QZ_View_Knob(owner, r,
                   Variant{&QZ_View_MultiKnob::create, "MultiKnob %d", kNumPorts, kPorts, 3, kColours, 4, kGraphics,
                           false})
{
    // All three amounts start bipolar until their parameters arrive.
    minimum = -100.0f;
    maximum = 100.0f;
    defaultValue = 0.0f;
    position = 0.0f;
}

// The side records own their name arrays; delete[] accepts the null of a side that never got one.
QZ_View_MultiKnob::~QZ_View_MultiKnob()
{
    for (Side& side : sides)
        delete[] side.names;
}

// Goes straight to QZ_ViewControl, past any handling in the knob class between them.
void QZ_View_MultiKnob::receiveMessage(QZ_Object* sender, int type, int value, void* data)
{
    QZ_ViewControl::receiveMessage(sender, type, value, data);
}

// --- per-port values -------------------------------------------------------------------------------

QZ_View_MultiKnob::Side* QZ_View_MultiKnob::sideOf(int port)
{
    // Ports 2 and 3 share the first side and ports 4 and 5 the second: (5 - 2) / 2 is 1 in integer
    // division. Value and Menu have no side and give null.
    return port >= kAux1 && port < kNumPorts ? &sides[(port - kAux1) / 2] : nullptr;
}

const QZ_View_MultiKnob::Side* QZ_View_MultiKnob::sideOf(int port) const
{
    return port >= kAux1 && port < kNumPorts ? &sides[(port - kAux1) / 2] : nullptr;
}

// The port must be 0 to 5. For other numbers sideOf gives null, which the last line would
// dereference. The same holds for maximumOf, defaultOf and valueOf.
float QZ_View_MultiKnob::minimumOf(int port) const
{
    const Side* side = sideOf(port);
    if (port == kValue)
        return minimum;
    if (port == kMenu)
        return menuMinimum;
    return port % 2 == 0 ? side->minimum : side->selectorMinimum;
}

float QZ_View_MultiKnob::maximumOf(int port) const
{
    const Side* side = sideOf(port);
    if (port == kValue)
        return maximum;
    if (port == kMenu)
        return menuMaximum;
    return port % 2 == 0 ? side->maximum : side->selectorMaximum;
}

float QZ_View_MultiKnob::defaultOf(int port) const
{
    const Side* side = sideOf(port);
    if (port == kValue)
        return defaultValue;
    if (port == kMenu)
        return menuDefault;
    return port % 2 == 0 ? side->defaultValue : side->selectorDefault;
}

// Returns a reference into the knob or the side record, so setParameterValue can store through it
// as well as read.
float& QZ_View_MultiKnob::valueOf(int port)
{
    Side* side = sideOf(port);
    if (port == kValue)
        return position;
    if (port == kMenu)
        return menuValue;
    return port % 2 == 0 ? side->value : side->selectorValue;
}

// The cast only serves to reuse valueOf, and nothing is written. A port out of range reads as 0.
float QZ_View_MultiKnob::getAmount(int port) const
{
    return port >= 0 && port < kNumPorts ? const_cast<QZ_View_MultiKnob*>(this)->valueOf(port) : 0.0f;
}

// Null means there is nothing to show: an even port, no name table, or a value outside it. draw
// then leaves the text out.
const char* QZ_View_MultiKnob::getSelectorName(int port) const
{
    if (port == kMenu)
        return getMenuName();
    const Side* side = port == kMenu1 || port == kMenu2 ? sideOf(port) : nullptr;
    return side ? nameAt(side->names, side->nameCount, side->selectorMinimum, side->selectorValue) : nullptr;
}

void QZ_View_MultiKnob::connectParameterPort(int port, QZ_ParameterInfo* p)
{
    if (p && port >= 0 && port < kNumPorts)
    {
        const float* live = viewMan && viewMan->getViewInterface()
                                ? viewMan->getViewInterface()->getParameterValuePointer(p->ParamID)
                                : nullptr;
        // These two ports return early, so the QZ_ViewControl call at the end is reached only for
        // the side ports, a null parameter or a port out of range.
        if (port == kValue || port == kMenu)
        {
            // The knob keeps the value's range and the Menu names.
            QZ_View_Knob::connectParameterPort(port, p);
            // Has to follow the base call, which brings in the new range this is worked out from.
            if (port == kValue)
                sensitivity = sensitivityForRange(maximum - minimum);
            return;
        }
        Side& side = *sideOf(port);
        if (port % 2 == 0)
        {
            side.minimum = p->minValue;
            side.maximum = p->maxValue;
            side.defaultValue = p->defaultValue;
            // Without a live value pointer the side keeps the value it had.
            side.value = live ? *live : side.value;
        }
        else
        {
            side.selectorMinimum = p->minValue;
            side.selectorMaximum = p->maxValue;
            side.selectorDefault = p->defaultValue;
            side.selectorValue = live ? selectorValueOf(*live, side.selectorValue) : side.selectorValue;
            // The table left in side.names is released with delete[] in the destructor, so it has
            // to come from new[].
            loadValueNames(p, side.names, side.nameCount);
        }
    }
    QZ_ViewControl::connectParameterPort(port, p);
}

// Stores the incoming value before passing it on. A null value stores nothing but is still
// forwarded, while a port out of range is dropped entirely.
void QZ_View_MultiKnob::setParameterValue(int port, float* value)
{
    if (port < 0 || port >= kNumPorts)
        return;
    // The odd ports are the menus' selectors.
    if (value)
        valueOf(port) = port % 2 == 1 ? selectorValueOf(*value, valueOf(port)) : *value;
    QZ_ViewControl::setParameterValue(port, value);
}

bool QZ_View_MultiKnob::acceptsKeyInput()
{
    return QZ_ViewControl::acceptsKeyInput();
}

// --- mouse ----------------------------------------------------------------------------------------------

int QZ_View_MultiKnob::zoneAt(const QZ_Point& point, bool* context) const
{
    const bool inStrip = point.y > bounds.y + bounds.h - kTextStrip;
    if (context)
        *context = inStrip;
    // In the text strip the two sides meet in the middle; above it they take a quarter each. On a
    // 96 by 96 knob at 0, 0 the strip starts below y 84. Above it, x under 24 is Aux1, over 72 is
    // Aux2 and the rest is the centre. Inside it only x exactly 48 still counts as the centre.
    const float e = inStrip ? 0.5f : 0.25f;
    if (point.x < bounds.x + bounds.w * e)
        return kAux1;
    if (point.x > bounds.x + (1.0f - e) * bounds.w)
        return kAux2;
    return kValue;
}

// Returns true when a drag begins, false after a reset or when no menu can be made, and otherwise
// what runMenu returns. The press position and zone are stored first because mouseDrag and
// handleMenuCommand read them later.
bool QZ_View_MultiKnob::mouseDown(const QZ_Point& point, int modifiers)
{
    pressX = lastX = point.x;
    pressY = lastY = point.y;
    bool inStrip = false;
    zone = zoneAt(point, &inStrip);
    // A press on the selector names opens the menu just as a context click does.
    if (inStrip)
        modifiers |= kContextClick;
    const int selector = zone + 1;

    // A zone with no selector parameter has no list to offer, so its menu holds only the two learn
    // commands for the zone's own value.
    if (!getParamInfo(selector) && (modifiers & kContextClick))
    {
        QZ_ParameterInfo* target = getParamInfo(zone);
        if (!target || !viewMan)
            return false;
        const int m = viewMan->beginMenu(this, point, 0);
        viewMan->addMenuItem(m, kLearnCommand, "MidiLearn", 0, 0, nullptr);
        viewMan->addMenuItem(m, kUnlearnCommand, "MidiUnLearn", 0, 0, nullptr);
        return viewMan->runMenu();
    }
    if (active && !(modifiers & kContextClick))
    {
        // A control click puts the zone back to its default and starts no drag.
        if (modifiers & kControl)
        {
            float reset = defaultOf(zone);
            setValue(zone, &reset);
            return false;
        }
        fineDrag = (modifiers & QZ_Platform::kModifierShift) != 0;
        // mouseDrag works from this start value and the press position, not from the previous
        // move, so rounding errors do not add up during a drag.
        dragStartPosition = valueOf(zone);
        float v = valueOf(zone);
        sendValue(zone, &v);
        return true;
    }
    if (!viewMan)
        return false;
    // Reached by a context click on a zone with a selector, and also by a plain click while the
    // control is inactive.
    const int m = viewMan->beginMenu(this, point, 0);
    const QZ_ParameterInfo* p = getParamInfo(selector);
    // The selector is 1, 3 or 5 here, so sideOf is not null in the second case.
    char(*names)[32] = selector == kMenu ? menuNames : sideOf(selector)->names;
    const std::int32_t count = selector == kMenu ? menuNameCount : sideOf(selector)->nameCount;
    if (p && names)
    {
        const int first = static_cast<int>(p->minValue);
        const int current = static_cast<int>(valueOf(selector));
        // Stops at the end of the name table or at the parameter's maximum, whichever comes first.
        // The command holds the list index k, not the value: with minimum 1 the entry for value 3
        // has k = 2 and command 131077.
        for (int k = 0; k < count && first + k <= static_cast<int>(p->maxValue); ++k)
            viewMan->addMenuItem(m, (k << 16) + 5, names[k], 0, first + k == current ? kCheckedItem : kCheckable,
                                 nullptr);
    }
    viewMan->addMenuItem(m, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
    viewMan->addMenuItem(m, kLearnCommand, "MidiLearn", 0, 0, nullptr);
    return viewMan->runMenu();
}

void QZ_View_MultiKnob::mouseDrag(const QZ_Point& point)
{
    lastX = point.x;
    lastY = point.y;
    const float d = pressY - point.y;
    // Moving up raises the value. From 10 with a sensitivity of 1, 40 pixels up give 10 + 40 * 0.5
    // = 30; a fine drag gives 10 + 40 * 0.01 = 10.4 and ignores the sensitivity.
    float v = dragStartPosition + (fineDrag ? d * 0.01f : d * 0.5f * sensitivity);
    v = std::clamp(v, minimumOf(zone), maximumOf(zone));
    // Sends nothing when the clamped value equals the stored one, for example while dragging on
    // past a limit already reached.
    if (v == valueOf(zone))
        return;
    v = roundToHundredths(v);
    setValue(zone, &v);
    QZ_STD::trace("Param %d - %f", static_cast<int>(zone), static_cast<double>(v));
}

void QZ_View_MultiKnob::mouseUp(const QZ_Point& point)
{
    // Applies the release position too, in case it differs from the last move.
    mouseDrag(point);
}

void QZ_View_MultiKnob::mouseDoubleClick(const QZ_Point& /*point*/, int /*modifiers*/)
{
    // Resets the centre value wherever on the control the double click lands.
    float reset = defaultOf(kValue);
    setValue(kValue, &reset);
}

void QZ_View_MultiKnob::mouseWheel(float amount, int /*modifiers*/)
{
    if (!active)
        return;
    if (inGesture)
    {
        // During a drag the wheel shifts the press position instead of the value, so the drag goes
        // on from the new offset without a jump. An amount of 1 adds 0.2 pixels of travel.
        pressY += amount * 0.2f;
        mouseDrag(QZ_Point{lastX, lastY});
        return;
    }
    // An emulated press, drag and release at the centre, wrapped in one host edit gesture.
    QZ_View_Interface* core = viewMan ? viewMan->getViewInterface() : nullptr;
    const QZ_ParameterInfo* value = getParamInfo(kValue);
    // The touch is opened before the emulated press and closed after the release, so that all
    // values sent between belong to one edit. Both calls share one condition and have to stay
    // paired.
    if (value && core)
        core->touchParameter(value->ParamID, true);
    QZ_Point p{bounds.x + bounds.w / 2.0f, bounds.y + bounds.h / 2.0f};
    mouseDown(p, 0);
    // Two pixels per unit times the drag factor of 0.5 change the value by amount * sensitivity.
    p.y -= amount * 2.0f;
    mouseDrag(p);
    mouseUp(p);
    if (value && core)
        core->touchParameter(value->ParamID, false);
}

// --- drawing -------------------------------------------------------------------------------------------

void QZ_View_MultiKnob::drawAmountArc(QZ_Context* context, int port, float inner, float outer, bool right)
{
    const float v = valueOf(port);
    const bool positive = v > 0.0f;
    // Scales each sign by its own limit, giving 1 at the maximum and -1 at the minimum. A limit of
    // 0 gives infinity or NaN, and the test below then draws no arc.
    const float g = positive ? v / maximumOf(port) : v / std::fabs(minimumOf(port));
    if (g == 0.0f || !std::isfinite(g))
        return;
    // The caller has to make sure that both arc colours exist, as draw does.
    context->setPaint(colours[positive ? kPositive : kNegative]);
    QZ_Point centre{bounds.x + bounds.w / 2.0f, bounds.y + bounds.h / 2.0f};
    // The left quarter grows up from below for positive amounts, down from above for
    // negative ones; the right quarter mirrors it.
    if (!right)
    {
        // A half positive amount, g = 0.5, spans -136 to -90 degrees here, and a half negative one
        // -90 to -44. Each arc begins one degree beyond its quarter.
        if (g > 0.0f)
            context->fillArc(&centre, inner, outer, -136.0f, -135.0f + 90.0f * g, 0);
        else
            context->fillArc(&centre, inner, outer, -45.0f + 90.0f * g, -44.0f, 0);
    }
    else if (g > 0.0f)
        context->fillArc(&centre, inner, outer, 44.0f, 45.0f + 90.0f * g, 0);
    else
        context->fillArc(&centre, inner, outer, 135.0f + 90.0f * g, 136.0f, 0);
}

void QZ_View_MultiKnob::draw(QZ_Context* context)
{
    if (!context || !graphics)
        return;
    const float x = bounds.x, y = bounds.y, w = bounds.w, h = bounds.h;
    float f = (position - minimum) / (maximum - minimum);
    // An empty value range divides by zero; the foreground is then drawn at its start position.
    if (!std::isfinite(f))
        f = 0.0f;
    if (QZ_Graphic* background = graphics[kBackground])
        background->draw(context, bounds, 1.0f);
    // The foreground is inset by a quarter of the width on every side: 24, 24, 48, 48 on a 96 by
    // 96 knob.
    if (QZ_Graphic* foreground = graphics[kForeground])
        foreground->draw(context, QZ_Rect{x + w / 4.0f, y + w / 4.0f, w - w / 2.0f, h - w / 2.0f}, f);
    if (colours && colours[kPositive] && colours[kNegative])
    {
        // On a 96 pixel wide knob the ring runs from radius 36 to 42, outside the foreground's
        // half width of 24.
        drawAmountArc(context, kAux1, 0.375f * w, 0.4375f * w, false);
        drawAmountArc(context, kAux2, 0.375f * w, 0.4375f * w, true);
    }
    context->setFontSize(textSize);
    if (colours && colours[kLabel])
        context->setPaint(colours[kLabel]);
    else
        context->setColourHex(0x000000ffu);
    if (const char* left = getSelectorName(kMenu1))
    {
        // The left name gets the left half of the width and the right name the other half,
        // matching how zoneAt divides the strip.
        QZ_Rect r{x, y + h - 15.0f, w / 2.0f, 12.0f};
        context->drawText(left, &r, textAlignment, textVAlignment);
    }
    if (const char* right = getSelectorName(kMenu2))
    {
        QZ_Rect r{x + w / 2.0f, y + h - 15.0f, w / 2.0f, 12.0f};
        context->drawText(right, &r, textAlignment, textVAlignment);
    }
}

// --- menus ------------------------------------------------------------------------------------------------

int QZ_View_MultiKnob::buildEditMenu(const QZ_Point& point, bool standalone)
{
    if (!viewMan)
        return 0;
    // The base class opens the menu and runs it, so the extra entries have to be added between
    // these two calls.
    beginEditMenu(point, standalone);
    viewMan->addMenuItem(0, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
    viewMan->addMenuItem(0, kTouchSelectCommand, "touchSelect", 0, touchSelect ? kCheckedItem : kCheckable, nullptr);
    return runEditMenu(standalone);
}

// Returns true for a command dealt with here and leaves the rest to QZ_ViewControl. Index 0 counts
// as dealt with but changes nothing.
bool QZ_View_MultiKnob::handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry)
{
    if (index == 0)
        return true;
    if (entry && menuValue == kEditMenuKind && entry->value == kTouchSelectCommand)
    {
        touchSelect = !touchSelect;
        return true;
    }
    if (entry && menuValue == 0 && (entry->value & 0xFFFF) == 5)
    {
        // The unsigned cast keeps the shift from copying a sign bit into the result.
        const int high = static_cast<int>(static_cast<std::uint32_t>(entry->value) >> 16);
        // Learning applies to the zone's value, not to its selector, even when the command came
        // from the selector's menu.
        const QZ_ParameterInfo* target = getParamInfo(zone);
        if (high == 200 || high == 201)
        {
            if (target && viewMan)
            {
                if (high == 200)
                    viewMan->startMidiLearn(target->ParamID);
                else
                    viewMan->midiUnlearn(target->ParamID);
            }
            return true;
        }
        // Turns the list index back into a parameter value, the reverse of nameAt: with minimum 1,
        // index 2 gives 3.
        float v = minimumOf(zone + 1) + static_cast<float>(high);
        setValue(zone + 1, &v);
        return true;
    }
    return QZ_ViewControl::handleMenuCommand(point, menuValue, index, entry);
}

// --- skin lines -------------------------------------------------------------------------------------------

int QZ_View_MultiKnob::getProperties(QZ_PropertyDescriptor* table)
{
    return QZ_ViewControl::getProperties(table);
}

void QZ_View_MultiKnob::writeControl(std::FILE* file)
{
    QZ_ViewControl::writeControl(file);
    if (!file)
        return;
    // Written only when switched off, as setProperty reacts to nothing but 'NO' for this name.
    if (!touchSelect)
        std::fprintf(file, "\nPROPERTY control='%s' name='touchSelect' id='0' value='NO'", name);
    std::fprintf(file, "\nPROPERTY control='%s' name='TextAlignment' id='%d' value='%d'", name, 0,
                 static_cast<int>(textAlignment));
    std::fprintf(file, "\nPROPERTY control='%s' name='TextVAlignment' id='%d' value='%d'", name, 0,
                 static_cast<int>(textVAlignment));
    std::fprintf(file, "\nPROPERTY control='%s' name='TextSize' id='%d' value='%.2f'", name, 0,
                 static_cast<double>(textSize));
    std::fprintf(file, "\nPROPERTY control='%s' name='TextVOffset' id='%d' value='%.2f'", name, 0,
                 static_cast<double>(textVOffset));
}

// Reads back the lines writeControl writes, so the property names in both methods have to match.
void QZ_View_MultiKnob::setProperty(const char* propertyName, int id, const char* value)
{
    QZ_ViewControl::setProperty(propertyName, id, value);
    if (!propertyName || !value)
        return;
    // The target changes only after a successful parse, so a malformed number leaves the old
    // setting. Infinity and NaN are refused as well.
    const auto readFloat = [value](float* target) {
        float v = 0.0f;
        if (QZ_STD::SScanf(value, "%f", &v) == 1 && std::isfinite(v))
            *target = v;
    };
    const auto readInt = [value](std::int32_t* target) {
        std::int32_t v = 0;
        if (QZ_STD::SScanf(value, "%d", &v) == 1)
            *target = v;
    };
    if (std::strcmp(propertyName, "touchSelect") == 0)
    {
        if (std::strcmp(value, "NO") == 0)
            touchSelect = false;
    }
    else if (std::strcmp(propertyName, "TextAlignment") == 0)
        readInt(&textAlignment);
    else if (std::strcmp(propertyName, "TextVAlignment") == 0)
        readInt(&textVAlignment);
    else if (std::strcmp(propertyName, "TextSize") == 0)
        readFloat(&textSize);
    else if (std::strcmp(propertyName, "TextVOffset") == 0)
        readFloat(&textVOffset);
}
