// The rotary knob: drawing, drag and wheel gestures, value entry, menus and skin properties.
#include "QZ_View_Knob.h"

#include "QZ_BlendModeNames.h"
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
#include "QZ_UndoObject.h"
#include "QZ_ValueToStringObject.h"
#include "QZ_ViewMan.h"
#include "QZ_View_Interface.h"
#include "QZ_View_Label.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Turns presses, drags, wheel steps and menu picks into values for a rotary control, and draws
// that control from its current position. Port 0 carries the value and is mirrored in position.
// Port 1 is an optional integer selector whose value names label the knob and can switch it off.
// mouseDown picks a menu, a reset or a drag, and mouseDrag then works from the anchors that
// mouseDown and beginDrag stored, so a drag needs a press first. Values leave through setValue,
// and getFrameFraction turns position into the 0 to 1 fraction that draw hands to the graphics.
const ControlTypeInfo QZ_View_Knob::typeInfo = {"Knob", 28.0f, 28.0f, 0x1700, &QZ_View_Knob::create, nullptr,
                                                static_cast<std::int32_t>(sizeof(QZ_View_Knob))};

namespace
{
constexpr std::int32_t kValueTypes[] = {k_float, k_meta};
constexpr std::int32_t kMenuTypes[] = {k_integer};
// The array index is the port number used throughout: 0 is the value, 1 the selector. The third
// field must equal the length of the type list beside it.
const QZ_PortDefinition kKnobPorts[] = {{0, "Knob Value", 2, kValueTypes}, {1, "Menu", 1, kMenuTypes}};
constexpr QZ_SlotName kKnobGraphics[] = {"KnobBackground", "KnobForeGround", "KnobForePointer"};
enum
{
    // These indices must follow the order of kKnobGraphics, because draw looks the graphics up by
    // them.
    kBackground = 0,
    kForeground = 1,
    kPointer = 2
};
constexpr std::uint32_t kCheckable = 0x20000;
// Contains the kCheckable bit plus one more, so a checked item is also a checkable one.
constexpr std::uint32_t kCheckedItem = 0x60000;
constexpr float kPi = 3.14159265358979f;
// Shared by the property table's upper limit and limitQuantizeStep, so both accept the same steps.
constexpr float kMaxQuantizeStep = 20.0f;

// One process-wide flag: only one gesture runs at a time.
bool angleDragFlag = false;

bool isWhole(float x)
{
    // Without the finite test infinity would count as whole, since its floor equals itself.
    return std::isfinite(x) && std::floor(x) == x;
}

float roundToHundredths(float v)
{
    // Rounds the magnitude and restores the sign, so halves move away from zero on both sides:
    // 0.125 gives 0.13 and -0.125 gives -0.13.
    const float magnitude = std::floor(std::fabs(v) * 100.0f + 0.5f) * 0.01f;
    return v < 0.0f ? -magnitude : magnitude;
}

// Whole steps of q (above 0) counted as the stepping loops count them, without looping.
float stepsDownTo(float from, float to, float q)
{
    // while to <= from - q: from -= q
    return from - to >= q ? std::floor((from - to) / q) : 0.0f;
}
} // namespace

QZ_ViewControl* QZ_View_Knob::create(QZ_Object* parent, const QZ_Rect* bounds)
{
    // A parent that is not a view manager becomes null here, which is why the menu, undo and drag
    // code tests viewMan before using it.
    return new QZ_View_Knob(dynamic_cast<QZ_ViewMan*>(parent), bounds ? *bounds : QZ_Rect{0, 0, 28, 28});
}

bool QZ_View_Knob::isAngleDrag()
{
    return angleDragFlag;
}

QZ_View_Knob::QZ_View_Knob(QZ_ViewMan* owner, const QZ_Rect& r) : QZ_ViewControl(owner, r)
{
    factory = &QZ_View_Knob::create;
    char label[32];
    QZ_STD::snprintf(label, sizeof label, "Knob %d", static_cast<int>(objectId));
    setName(label);
    init(0, 2, kKnobPorts, 0, nullptr, 0, nullptr, 3, kKnobGraphics, false);
    wheelEditable = true;
}

// Lets another control type reuse the knob's behaviour with its own factory, name format, ports,
// colours and graphics. Unlike the plain constructor, it does not set wheelEditable.
QZ_View_Knob::QZ_View_Knob(QZ_ViewMan* owner, const QZ_Rect& r, const Variant& variant) : QZ_ViewControl(owner, r)
{
    factory = variant.factory;
    char label[32];
    QZ_STD::snprintf(label, sizeof label, variant.instanceFormat, static_cast<int>(objectId));
    setName(label);
    init(0, variant.numPorts, variant.ports, 0, nullptr, variant.numColours, variant.colours, variant.numGraphics,
         variant.graphics, variant.timer);
}

QZ_View_Knob::~QZ_View_Knob()
{
    delete[] menuNames;
}

// --- parameters ---------------------------------------------------------------------------------------

void QZ_View_Knob::connectParameterPort(int port, QZ_ParameterInfo* p)
{
    if (p && port == 0)
    {
        minimum = p->minValue;
        maximum = p->maxValue;
        defaultValue = p->defaultValue;
        // Wide ranges get coarse fixed sensitivities and the rest go by table. coarseDragValue
        // moves half the sensitivity per unit of travel, so a range of 100 (sensitivity 1) needs
        // 200 units for a full sweep, and a range of 5000 (sensitivity 40) needs 250.
        const float r = maximum - minimum;
        if (r > 4000.0f)
            sensitivity = 40.0f;
        else if (r > 1000.0f)
            sensitivity = 10.0f;
        else
            sensitivity = sensitivityForRange(r);
    }
    else if (p && port == 1)
    {
        menuMinimum = p->minValue;
        menuMaximum = p->maxValue;
        menuDefault = p->defaultValue;
        loadValueNames(p, menuNames, menuNameCount);
    }
    // Runs for a null parameter too. In that case the limits, default and names from the previous
    // connection stay as they were.
    QZ_ViewControl::connectParameterPort(port, p);
}

float QZ_View_Knob::selectorValueOf(float given, float held)
{
    constexpr float kFarthest = 1.0e9f;
    // NaN keeps the value already held. Infinities and huge values are cut to plus or minus 1e9,
    // which fits a 32-bit int, so the later casts of menuValue to int stay defined.
    return std::isnan(given) ? held : std::clamp(given, -kFarthest, kFarthest);
}

float QZ_View_Knob::sensitivityForRange(float r)
{
    // The tests depend on their order: the upper limits come first, then the lower ones rising,
    // and what is left, 75 to 130, gets 1. A range of 127 gives 1, 150 gives 2 and 10 gives 0.2.
    if (r > 190.0f)
        return 4.0f;
    if (r > 130.0f)
        return 2.0f;
    if (r < 8.0f)
        return 0.04f;
    if (r < 16.0f)
        return 0.2f;
    if (r < 75.0f)
        return 0.4f;
    return 1.0f;
}

void QZ_View_Knob::loadValueNames(QZ_ParameterInfo* p, char (*&names)[32], std::int32_t& count)
{
    // The old table is freed and the outputs cleared before any early return, so the caller never
    // keeps a dangling pointer or a stale count.
    delete[] names;
    names = nullptr;
    count = 0;
    if (!p)
        return;
    // One name per whole step, both ends included: 0 to 3 gives four names. The fraction of the
    // range is cut off, and a maximum a full step or more below the minimum gives no table.
    const int n = static_cast<int>(p->maxValue - p->minValue) + 1;
    if (n <= 0)
        return;
    // The trailing parentheses zero the table, so without a view interface the names are empty
    // strings rather than garbage. The caller owns the array; for menuNames the destructor frees
    // it.
    names = new char[static_cast<std::size_t>(n)][32]();
    count = n;
    QZ_View_Interface* core = viewMan ? viewMan->getViewInterface() : nullptr;
    for (int i = 0; i < n && core; ++i)
    {
        const float v = p->minValue + static_cast<float>(i);
        core->getParameterValueString(p->ParamID, &v, names[i]);
        names[i][31] = 0;
    }
}

const char* QZ_View_Knob::getMenuName() const
{
    if (!menuNames || !std::isfinite(menuValue))
        return nullptr;
    // The limits are checked as floats before the cast, so an out-of-range value never becomes an
    // index. With a minimum of 1, a value of 2.7 gives offset 1.7 and picks name 1.
    const float offset = menuValue - menuMinimum;
    if (offset < 0.0f || offset >= static_cast<float>(menuNameCount))
        return nullptr;
    return menuNames[static_cast<int>(offset)];
}

void QZ_View_Knob::updateActive()
{
    // A selector value named exactly "none" switches the knob off. It then ignores the wheel and
    // key input, draws its default position, and opens the menu on a plain press.
    const char* current = getMenuName();
    // A value without a name keeps the knob usable.
    active = !(current && std::strcmp(current, "none") == 0);
}

void QZ_View_Knob::showMenuNameInLabel()
{
    // Does nothing unless the first child is a view control. An inactive knob shows dots, a named
    // value its name, and a value outside the table its whole number.
    auto* label = dynamic_cast<QZ_ViewControl*>(getFirstChild());
    if (!label)
        return;
    if (!active)
        setLabelText("...");
    else if (const char* current = getMenuName())
        setLabelText(current);
    else
    {
        char number[32];
        QZ_STD::snprintf(number, sizeof number, "%d", static_cast<int>(menuValue));
        setLabelText(number);
    }
    label->invalidate();
}

void QZ_View_Knob::setParameterValue(int port, float* value)
{
    if (port == 0)
    {
        // The base class stores the value first. The position is then derived from the live value,
        // not from the argument, so a null argument still refreshes it.
        QZ_ViewControl::setParameterValue(port, value);
        if (const float* live = getValuePointer(0))
            position = mapValue(0, 1, *live);
    }
    else if (port == 1)
    {
        // menuValue must be updated before updateActive and showMenuNameInLabel, because both look
        // up the name through it. A null value keeps the old selection but still refreshes the
        // state and the label.
        if (value)
            menuValue = selectorValueOf(*value, menuValue);
        QZ_ViewControl::setParameterValue(port, value);
        updateActive();
        showMenuNameInLabel();
    }
}

void QZ_View_Knob::addControl(QZ_ViewControl* child, std::uint32_t layers, bool /*relative*/)
{
    // The relative argument is ignored, and children are added as relative in every case.
    QZ_ViewControl::addControl(child, layers, true);
    if (!menuNames)
        return;
    if (auto* label = dynamic_cast<QZ_View_Label*>(child))
    {
        // A label added after the selector was connected gets the current name at once instead of
        // waiting for the next port 1 value. Here a value without a name gives an empty text, not
        // its number.
        label->setKeepText(true);
        const char* current = getMenuName();
        label->setText(!active ? "..." : current ? current : "");
    }
}

bool QZ_View_Knob::acceptsKeyInput()
{
    return active && QZ_ViewControl::acceptsKeyInput();
}

QZ_View_Knob::BlendScope::BlendScope(QZ_Context* c, std::int32_t mode)
    : context(c), blend(mode), previous(c->getBlendMode())
{
    // A mode of 0 or less leaves the context untouched on entry and on exit. Otherwise the
    // destructor restores the mode found at construction, so a layer's blend does not leak into
    // the next one.
    if (blend > 0)
        context->setBlendMode(blend);
}

QZ_View_Knob::BlendScope::~BlendScope()
{
    if (blend > 0)
        context->setBlendMode(previous);
}

void QZ_View_Knob::recordParameterUndo(QZ_ViewControl* control, QZ_ViewMan* viewMan, bool wheel)
{
    QZ_ParameterInfo* parameter = control->getParamInfo(0);
    // A run of wheel events shares one undo entry: the first opens it and sets the flag, and later
    // ones return here while the flag is set. Both callers in this class run this before they
    // change the value.
    if (!parameter || !viewMan || (wheel && viewMan->isWheelUndoOpen()))
        return;
    viewMan->addUndo(new QZ_ViewControl_ParameterUndo(viewMan, "Change Parameter", parameter, control));
    if (wheel)
        viewMan->setWheelUndoOpen(true);
}

float QZ_View_Knob::readPropertyFloat(const char* text)
{
    float v = 0.0f;
    // Text without a leading number reads as 0, and so do NaN and infinity, so skin text cannot
    // put a non-finite number into a field through this reader.
    if (QZ_STD::SScanf(text, "%f", &v) != 1 || !std::isfinite(v))
        v = 0.0f;
    return v;
}

std::int32_t QZ_View_Knob::readPropertyInt(const char* text)
{
    std::int32_t v = 0;
    if (QZ_STD::SScanf(text, "%d", &v) != 1)
        v = 0;
    return v;
}

void QZ_View_Knob::offerAsLinkTarget(QZ_ViewControl* control, QZ_ViewMan* viewMan, int menu, void* current)
{
    // The menu number travels in the high 16 bits and command 16 in the low ones: menu 3 gives
    // 196624. The item carries the control as its target and is checked when it is the current
    // target.
    if (control && viewMan && !(control->getState() & QZ_ControlState::kDisposed))
        viewMan->addMenuItem(menu, (menu << 16) + 16, control->getName(), 0, current == control ? kCheckedItem : 0u,
                             control);
}

void QZ_View_Knob::receiveMessage(QZ_Object* sender, int type, int value, void* data)
{
    if (type == QZ_GuiMessage::kOfferLinkTarget)
    {
        // For this message value is the menu number and data the currently linked control.
        offerAsLinkTarget(this, viewMan, value, data);
        return;
    }
    QZ_ViewControl::receiveMessage(sender, type, value, data);
}

// --- geometry -----------------------------------------------------------------------------------------

float QZ_View_Knob::angleOf(const QZ_Point& point) const
{
    const int dx = static_cast<int>(point.x) - static_cast<int>(bounds.x + bounds.w / 2.0f);
    const int dy = static_cast<int>(point.y) - static_cast<int>(bounds.y + bounds.h / 2.0f);
    // Gives degrees clockwise from a point 30 degrees left of straight down. Left is 60, straight
    // up 150 and right 240. The sweep ends at 300, leaving 300 to 360 as the gap at the bottom,
    // where straight down is 330.
    float a = -30.0f - std::atan2(static_cast<float>(dx), static_cast<float>(dy)) * 180.0f * (1.0f / kPi);
    if (a < 0.0f)
        a += 360.0f;
    if (a > 360.0f)
        a -= 360.0f;
    return a;
}

float QZ_View_Knob::getValueFromPoint(const QZ_Point& point)
{
    float a = angleOf(point);
    // Just past either end of the sweep the angle snaps to that end: above 350 to the minimum,
    // between 300 and 310 to the maximum. In the middle of the gap the current position is
    // returned, so the knob does not jump from one end to the other.
    if (a > 350.0f)
        a = 0.0f;
    else if (a > 300.0f && a < 310.0f)
        a = 300.0f;
    else if (a > 300.0f)
        return position;
    const float r = maximum - minimum;
    // The result is cut towards zero to a grid that gets finer for small ranges. With a range of 0
    // to 10, angle 100 gives 3.33, which becomes 3.25.
    const float s = r < 25.0f ? 0.25f : r < 50.0f ? 0.5f : 1.0f;
    return s * std::trunc((r * a / 300.0f + minimum) / s);
}

QZ_ViewControl* QZ_View_Knob::getControlInPoint(const QZ_Point& point, bool trace, QZ_ViewControl* candidate)
{
    QZ_ViewControl* found = QZ_ViewControl::getControlInPoint(point, trace, candidate);
    // In edit mode, when hidden, or with a radial extent of 0, the base class's answer stands.
    if (isInEditMode() || !isVisible(true) || radialExtent == 0.0f)
        return found;
    const int dx = static_cast<int>(point.x) - static_cast<int>(bounds.x + bounds.w / 2.0f);
    const int dy = static_cast<int>(point.y) - static_cast<int>(bounds.y + bounds.h / 2.0f);
    // The extent scales the hit circle: a width of 28 and an extent of 0.5 give a radius of 21, so
    // squared distances below 441 hit. A negative extent makes the circle smaller than the knob.
    const float limit = (radialExtent + 1.0f) * bounds.w / 2.0f;
    const int distance = dx * dx + dy * dy;
    const int maxDistance = static_cast<int>(limit * limit);
    QZ_STD::trace("dist %d, maxDist %d", distance, maxDistance);
    // Inside the circle the knob wins even if the base class found another control there. Outside
    // it, the knob gives up its own rectangle but passes on any other control that was found.
    if (distance < maxDistance)
        return this;
    return found == this ? nullptr : found;
}

// --- mouse ----------------------------------------------------------------------------------------------

bool QZ_View_Knob::mouseDown(const QZ_Point& point, int modifiers)
{
    pressX = lastX = point.x;
    pressY = lastY = point.y;
    QZ_ParameterInfo* menu = getParamInfo(1);
    // Cleared on each press, so an angle drag from an earlier gesture, on any knob, cannot carry
    // over into this one.
    angleDragFlag = false;

    if (!menu && (modifiers & QZ_Platform::kModifierContext))
        return getParamInfo(0) && viewMan && runPressMenu(point, menu);
    // An inactive knob opens the menu on a plain press, so another selector value can be picked
    // from it.
    if ((!active || (modifiers & QZ_Platform::kModifierContext)) && viewMan)
        return runPressMenu(point, menu);
    if (touchSelect && menu && viewMan)
        if (const char* current = getMenuName())
            viewMan->setHighlightName(current);

    if (modifiers & QZ_Platform::kModifierControl)
    {
        // The default is a parameter value and has to be mapped to the knob's scale before
        // setValue. Returning false here skips beginDrag.
        float reset = mapValue(0, 1, defaultValue);
        setValue(0, &reset);
        return false;
    }
    // A press outside the knob's circle in the bottom gap has no angle to jump to, so it starts a
    // fine drag as if Shift were held.
    if (radialExtent != 0.0f && pressOnRing(point))
        modifiers |= QZ_Platform::kModifierShift;
    beginDrag(modifiers);
    return true;
}

bool QZ_View_Knob::runPressMenu(const QZ_Point& point, QZ_ParameterInfo* menu)
{
    // Needs a non-null viewMan, which both calls in mouseDown have checked.
    const int m = viewMan->beginMenu(this, point, 0);
    if (menuNames && menu)
    {
        const int first = static_cast<int>(menu->minValue);
        const int last = static_cast<int>(menu->maxValue);
        // The loop is bounded by both the parameter's range and the name table. The high half of
        // an item's value is the offset from the minimum, which handleMenuCommand turns back into
        // a value: item 131077 is offset 2, so 3 with a minimum of 1.
        for (int k = 0; first + k <= last && k < menuNameCount; ++k)
            viewMan->addMenuItem(m, (k << 16) + 5, menuNames[k], 0,
                                 first + k == static_cast<int>(menuValue) ? kCheckedItem : kCheckable, nullptr);
        viewMan->addMenuItem(m, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
    }
    buildContextMenu(m);
    buildAssignMenu(m);
    return viewMan->runMenu();
}

bool QZ_View_Knob::pressOnRing(const QZ_Point& point)
{
    const int dx = static_cast<int>(point.x) - static_cast<int>(bounds.x + bounds.w / 2.0f);
    const int dy = static_cast<int>(point.y) - static_cast<int>(bounds.y + bounds.h / 2.0f);
    const float half = bounds.w / 2.0f;
    if (dx * dx + dy * dy <= static_cast<int>(half * half))
        return false;
    const float a = angleOf(point);
    // True for angles from 310 to 350, the middle of the gap. Any other angle sets the value under
    // the pointer at once and turns the gesture into an angle drag.
    if (!(a > 350.0f || (a > 300.0f && a < 310.0f) || a <= 300.0f))
        return true;
    position = getValueFromPoint(point);
    float v = position;
    setValue(0, &v);
    angleDragFlag = true;
    return false;
}

void QZ_View_Knob::beginDrag(int modifiers)
{
    // Shift, or a customScale of exactly 0.01, selects fine dragging. The start position is kept
    // because later drag values are worked out from the whole distance travelled, not from event
    // to event.
    fineDrag = (modifiers & QZ_Platform::kModifierShift) || customScale == 0.01f;
    dragStartPosition = position;
    float value = mapValue(0, 0, position);
    sendValue(0, &value);
}

void QZ_View_Knob::mouseDrag(const QZ_Point& point)
{
    // Under modulo the step is a period for drawing and for the reset, not a grid, so drags are
    // not quantised by it.
    const float q = useModulo ? 0.0f : quantizeStep;
    // Kept so that mouseWheel can replay the drag at the same point during a gesture.
    lastX = point.x;
    lastY = point.y;
    if (angleDragFlag && !fineDrag)
    {
        dragByAngle(point, q);
        return;
    }
    const float d = pressY - point.y;
    float v = 0.0f;
    if (fineDrag)
        v = sensitivity <= 9.0f ? dragStartPosition + d * 0.01f : dragStartPosition + d;
    else
    {
        v = coarseDragValue(d);
        // The hold stops at zero: wrapping would freeze the knob for 255 events the next time
        // it sits on a snap point that no drag put it on.
        if (customSnap != 0.0f && isWhole(position / customSnap) && snapHold != 0)
        {
            --snapHold;
            return;
        }
    }
    moveByDrag(v, q);
    // Reaching a multiple of customSnap makes the next three coarse drag events be swallowed
    // above, so the knob rests there briefly. No travel is lost, since the value after the hold
    // again comes from the full distance.
    if (customSnap != 0.0f && isWhole(position / customSnap))
        snapHold = 3;
}

void QZ_View_Knob::dragByAngle(const QZ_Point& point, float q)
{
    float v = getValueFromPoint(point);
    // Moves by the number of grid lines between the two values, which keeps the position's offset
    // from the grid. With a step of 5, going from 12 towards 23 gives 4 - 2 = 2 steps, so 22.
    if (q > 0.0f)
        v = (std::floor(v / q) - std::floor(position / q)) * q + position;
    if (v != position)
        setValue(0, &v);
}

float QZ_View_Knob::coarseDragValue(float d) const
{
    const float range = maximum - minimum;
    if (customScale == 0.0f && normedMouseTravel == 0)
        return d * 0.5f * sensitivity + dragStartPosition;
    if (customScale == 0.0f)
    {
        const QZ_ViewControl* root = viewMan ? viewMan->getRootControl() : nullptr;
        const float height = root ? root->getBounds().h : 0.0f;
        // normedMouseTravel is the percentage of the root control's height that sweeps the full
        // range. At 50 with a height of 600, travel is 300, so dragging 30 up moves a range of 100
        // by 10. Without a root the travel is 0 and the value stays at its start.
        const float travel = static_cast<float>(normedMouseTravel) * 0.01f * height;
        return travel > 0.0f ? d / travel * range + dragStartPosition : dragStartPosition;
    }
    const float s = range < 11.0f ? 0.1f : range < 25.0f ? 0.2f : range < 50.0f ? 0.5f : 1.0f;
    // Cuts the movement towards zero to a grid chosen by the range. With a range of 100 and a
    // customScale of 0.25, dragging 10 up gives 2.5 and moves by 2.
    return std::trunc(customScale * d / s) * s + dragStartPosition;
}

void QZ_View_Knob::moveByDrag(float v, float q)
{
    bool clamped = false;
    // Coarse drags with steps of 6 or more are not clamped here. Clamping could leave the position
    // off the grid, so they are brought back by whole steps further down.
    if (q < 6.0f || fineDrag)
    {
        const float limited = std::clamp(v, minimum, maximum);
        clamped = limited != v;
        v = limited;
    }
    if (v == position)
        return;
    v = roundToHundredths(v);
    if (q > 0.0f && !fineDrag)
    {
        if (clamped)
            position = v;
        else
        {
            // At most one of these two lines moves the position, depending on the drag's
            // direction, and the remainder below one step is dropped. With a step of 5, going from
            // 10 towards 17 gives 15.
            position -= stepsDownTo(position, v, q) * q;
            position += stepsDownTo(v, position, q) * q;
            if (q >= 6.0f)
            {
                // Returns by as many whole steps as needed. With a range of 0 to 100 and a step of
                // 12, a move from 96 to 108 comes back to 96.
                if (position < minimum)
                    position += std::ceil((minimum - position) / q) * q;
                if (position > maximum)
                    position -= std::ceil((position - maximum) / q) * q;
            }
        }
        v = position;
    }
    setValue(0, &v);
}

void QZ_View_Knob::mouseDoubleClick(const QZ_Point& /*point*/, int /*modifiers*/)
{
    recordParameterUndo(this, viewMan, false);
    float t = defaultValue;
    if (isModuloOn())
    {
        const float q = quantizeStep;
        // The equivalent of the default nearest the current position, within the range.
        if (position + q / 2.0f <= t)
            t -= (std::floor((t - position - q / 2.0f) / q) + 1.0f) * q;
        if (t <= position - q / 2.0f)
            t += (std::floor((position - q / 2.0f - t) / q) + 1.0f) * q;
        if (t < minimum)
            t += std::ceil((minimum - t) / q) * q;
        if (t > maximum)
            t -= std::ceil((t - maximum) / q) * q;
    }
    float mapped = mapValue(0, 1, t);
    setValue(0, &mapped);
}

void QZ_View_Knob::mouseWheel(float amount, int modifiers)
{
    if (!active)
        return;
    recordParameterUndo(this, viewMan, true);
    if (inGesture)
    {
        // Moving the press anchor adds the wheel to the distance already dragged, so wheel and
        // pointer work together: an amount of 10 counts as 2 units of upward travel.
        pressY += amount * 0.2f;
        mouseDrag(QZ_Point{lastX, lastY});
    }
    else if (modifiers & QZ_Platform::kModifierShift)
    {
        float v = std::clamp(amount >= 1.0f ? position + 0.01f : position - 0.01f, minimum, maximum);
        if (v != position)
            setValue(0, &v);
    }
    else if (quantizeStep > 0.0f && !useModulo)
    {
        float v = amount >= 1.0f ? position + quantizeStep : position - quantizeStep;
        // A step that would leave the range is dropped rather than clamped, which keeps the
        // position on its grid.
        if (v >= minimum && v <= maximum)
            setValue(0, &v);
    }
    else
    {
        const float savedScale = customScale;
        // The wheel is played as a short press and drag from the centre. With customScale at 0 the
        // drag follows the sensitivity or the normed travel, and beginDrag does not turn fine
        // because of a scale of 0.01. The centre also keeps the press off the ring. With
        // sensitivity 1 an amount of 1 moves the value by 1.
        customScale = 0.0f;
        QZ_Point p{std::trunc(bounds.x + bounds.w / 2.0f), std::trunc(bounds.y + bounds.h / 2.0f)};
        mouseDown(p, 0);
        p.y -= amount * 2.0f;
        mouseDrag(p);
        customScale = savedScale;
    }
}

// --- drawing ---------------------------------------------------------------------------------------------

float QZ_View_Knob::getFrameFraction() const
{
    float range = maximum - minimum;
    float p = position;
    const bool modulo = isModuloOn();
    if (modulo)
        p = p * range / quantizeStep;
    if (range == 0.0f)
        range = 1.0f;
    float f = (p - minimum) / range;
    const float q = quantizeStep;
    if (q > 0.0f && !useModulo)
    {
        if (minimum > 0.0f)
        {
            const auto roundHalf = [](float x) { return static_cast<float>(static_cast<int>(x + 0.5f)); };
            float hi = roundHalf((range + maximum) / q) * q - static_cast<float>(static_cast<int>(range));
            if (hi > maximum)
                hi -= q;
            float lo = roundHalf((range + minimum) / q) * q - static_cast<float>(static_cast<int>(range));
            if (lo < minimum)
                lo += q;
            if (hi - lo != 0.0f)
                range = hi - lo;
        }
        else
        {
            // A filmstrip of int(R/q) pictures: positions up to minimum + q show the first.
            const int frames = static_cast<int>(range / q);
            if (frames > 1)
            {
                // With a range of 0 to 100 and a step of 25 there are four pictures, so u is 1/3.
                // Position 60 gives ceil(35 / 25) = 2, which is 0.667, and position 100 gives
                // exactly 1.
                const float u = 1.0f / static_cast<float>(frames - 1);
                const float first = minimum + q;
                const float k = p > first ? std::ceil((p - first) / q) : 0.0f;
                f = k * u;
            }
        }
    }
    if (modulo && const_cast<QZ_View_Knob*>(this)->getParamInfo(0))
    {
        // Wraps into the range above 0 up to 1, so a whole number of periods gives 1, not 0.
        if (f > 1.0f || f <= 0.0f)
            f = f - std::ceil(f) + 1.0f;
    }
    // The two ends override quantising and wrapping. If minimum and maximum are equal, the second
    // test wins and gives 0.
    if (position == maximum)
        f = 1.0f;
    if (position == minimum)
        f = 0.0f;
    if (!active)
        f = (defaultValue - minimum) / range;
    // Must come before the clamp, because std::clamp passes NaN through.
    if (!std::isfinite(f))
        return 0.0f;
    return std::clamp(f, 0.0f, 1.0f);
}

void QZ_View_Knob::draw(QZ_Context* context)
{
    if (!context || !graphics)
        return;
    const float f = getFrameFraction();
    if (QZ_Graphic* background = graphics[kBackground])
        background->draw(context, bounds, backgroundNeedsValue ? f : 1.0f);
    if (QZ_Graphic* foreground = graphics[kForeground])
    {
        const BlendScope blend(context, foreGroundBlend);
        foreground->draw(context, bounds, f);
    }
    if (QZ_Graphic* pointer = graphics[kPointer])
    {
        const BlendScope blend(context, pointerBlend);
        if (!pointerNeedsRotation)
            pointer->draw(context, bounds, f);
        else
        {
            // Spreads the fraction over 300 degrees with the middle pointing up: 0 gives -150, 0.5
            // gives 0 and 1 gives 150. This is the same sweep that angleOf measures, so the
            // pointer sits where a press on the ring would set it.
            const float phi = (f - 0.5f) * 300.0f * (1.0f / 360.0f) * kPi * 2.0f;
            const float cx = bounds.x + bounds.w / 2.0f;
            const float cy = bounds.y + bounds.h / 2.0f;
            // pointerRadius is a percentage of half the width and pointerSize a percentage of the
            // full width. At a width of 28, values of 50 and 10 give a radius of 7 and a size of
            // 2.8.
            const float rho = pointerRadius * bounds.w * 0.005f;
            const float s = pointerSize * bounds.w * 0.01f;
            const float px = cx + std::sin(phi) * rho;
            const float py = cy - std::cos(phi) * rho;
            pointer->draw(context, QZ_Rect{px - s / 2.0f, py - s / 2.0f, s, s}, 1.0f);
        }
    }
}

// --- menus -------------------------------------------------------------------------------------------------

int QZ_View_Knob::buildEditMenu(const QZ_Point& point, bool standalone)
{
    if (!viewMan)
        return 0;
    beginEditMenu(point, standalone);
    viewMan->addMenuItem(0, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
    // The high halves of these values run from 1 to 7 with 5 in the low half, 65541 being 1 and
    // 458757 being 7. They must stay in step with the switch in handleMenuCommand.
    viewMan->addMenuItem(0, 65541, "touchSelect", 0, touchSelect ? kCheckedItem : kCheckable, nullptr);
    viewMan->addMenuItem(0, 131077, "Value To CustomScale", 0, 0, nullptr);
    viewMan->addMenuItem(0, 196613, "Value To CustomSnap", 0, 0, nullptr);
    viewMan->addMenuItem(0, 262149, "Value To Quantise", 0, 0, nullptr);
    viewMan->addMenuItem(0, 327685, "Value To Modulo", 0, 0, nullptr);
    viewMan->addMenuItem(0, 393221, "Value To PointerRadius", 0, 0, nullptr);
    viewMan->addMenuItem(0, 458757, "Value To PointerSize", 0, 0, nullptr);
    viewMan->addMenuItem(0, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);

    const int formats = viewMan->addSubMenu(0, "Value To String", 0);
    QZ_View_ControlsRegistrar* registrar =
        QZ_View_ControlsRegistrar::exists() ? QZ_View_ControlsRegistrar::getRegistrar() : nullptr;
    QZ_ControlPort* port = getPort(0);
    // Opening this menu has a lasting effect: a port without a formatter is given the "generic"
    // one, so that the list can show a current entry.
    if (port && !port->ValueToString && registrar)
        port->ValueToString = registrar->getValueToStringObject("generic");
    for (QZ_Tree* node = registrar ? registrar->getValueToStrings() : nullptr; node; node = node->getNext())
    {
        auto* format = dynamic_cast<QZ_ValueToStringObject*>(node);
        if (!format)
            continue;
        const bool current = port && port->ValueToString &&
                             std::strcmp(port->ValueToString->getName(), format->getName()) == 0;
        viewMan->addMenuItem(formats, 16, format->getName(), 0, current ? kCheckedItem : kCheckable, format);
    }
    return runEditMenu(standalone);
}

bool QZ_View_Knob::handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry)
{
    if (index == 0)
        return true;
    if (!entry)
        return QZ_ViewControl::handleMenuCommand(point, menuValue, index, entry);
    const int code = entry->value & 0xFFFF;
    // The parameter menuValue hides the field of the same name and tells which menu the command
    // came from. Going through unsigned keeps the high half from being sign-extended.
    const int high = static_cast<int>(static_cast<std::uint32_t>(entry->value) >> 16);
    if (menuValue == kEditMenuKind && code == 5 && high >= 1 && high <= 7)
    {
        switch (high)
        {
        case 1: touchSelect = !touchSelect; break;
        case 2: customScale = position; break;
        case 3: customSnap = position; break;
        case 4:
        case 5:
            // A step is a distance: a bipolar knob's negative position gives its size.
            quantizeStep = std::fabs(position);
            useModulo = high == 5;
            break;
        case 6: pointerRadius = position; break;
        case 7: pointerSize = position; break;
        default: break;
        }
        return true;
    }
    if (menuValue == kEditMenuKind && code == 16)
    {
        // The target is the formatter that buildEditMenu attached to the item. The port stores the
        // pointer and makes no copy.
        if (QZ_ControlPort* port = getPort(0))
            port->ValueToString = static_cast<QZ_ValueToStringObject*>(entry->target);
        invalidate();
        return true;
    }
    if (menuValue == 0 && code == 5)
    {
        // Undoes the offset that runPressMenu packed into the item and sends the result to the
        // selector port.
        float v = menuMinimum + static_cast<float>(high);
        setValue(1, &v);
        return true;
    }
    return QZ_ViewControl::handleMenuCommand(point, menuValue, index, entry);
}

// --- skin lines ------------------------------------------------------------------------------------------

int QZ_View_Knob::getProperties(QZ_PropertyDescriptor* table)
{
    // Appends ten entries after those of the base class and returns the new total, so the table
    // needs room for both. The entries point straight at the fields, so a write through them runs
    // no check.
    int n = QZ_ViewControl::getProperties(table);
    using D = QZ_PropertyDescriptor;
    table[n++] = {D::kInt, "foreGroundBlend", QZ_BlendModeNames, &foreGroundBlend, 0, 10, 0, 1.0f, 0};
    table[n++] = {D::kInt, "pointerBlend", QZ_BlendModeNames, &pointerBlend, 0, 10, 0, 0.01f, 0};
    table[n++] = {D::kBool, "pointerNeedsRotation", nullptr, &pointerNeedsRotation, 0, 1, 1, 1.0f, 0};
    table[n++] = {D::kBool, "backgroundNeedsValue", nullptr, &backgroundNeedsValue, 0, 1, 1, 1.0f, 0};
    table[n++] = {D::kFloat, "customScale", nullptr, &customScale, 0, 10, 0, 0.01f, 0};
    table[n++] = {D::kFloat, "customSnap", nullptr, &customSnap, 0, 10, 0, 0.01f, 0};
    table[n++] = {D::kFloat, "radialExtent", nullptr, &radialExtent, -0.5f, 3, 0, 0.01f, 0};
    table[n++] = {D::kFloat, "quantize step", nullptr, &quantizeStep, 0, kMaxQuantizeStep, 0, 0.1f, 0};
    table[n++] = {D::kBool, "use modulo", nullptr, &useModulo, 0, 1, 0, 1.0f, 0};
    table[n++] = {D::kInt, "normedMouseTravel", nullptr, &normedMouseTravel, 0, 100, 0, 1.0f, 0};
    return n;
}

void QZ_View_Knob::writeControl(std::FILE* file)
{
    QZ_ViewControl::writeControl(file);
    if (!file)
        return;
    // Settings are written when they differ from the values tested here. An omitted line leaves a
    // loaded knob at its initial value, so these tests must match the initial values of the
    // fields.
    if (!touchSelect)
        std::fprintf(file, "\nPROPERTY control='%s' name='touchSelect' id='0' value='NO'", name);
    if (pointerSize != 10.0f)
        std::fprintf(file, "\nPROPERTY control='%s' name='pointerSize' id='0' value='%.2f'", name,
                     static_cast<double>(pointerSize));
    if (pointerRadius != 50.0f)
        std::fprintf(file, "\nPROPERTY control='%s' name='pointerRadius' id='0' value='%.2f'", name,
                     static_cast<double>(pointerRadius));
    if (normedMouseTravel != 0)
        std::fprintf(file, "\nPROPERTY control='%s' name='mouseTravelInPercentageOfUISize' id='0' value='%d'", name,
                     normedMouseTravel);
}

void QZ_View_Knob::limitQuantizeStep()
{
    // NaN fails both comparisons and so goes on to be replaced. A step of 25 becomes 20, while -3
    // and NaN become 0, which turns quantising off.
    if (quantizeStep >= 0.0f && quantizeStep <= kMaxQuantizeStep)
        return;
    if (!std::isfinite(quantizeStep) && quantizeStep == quantizeStep && quantizeStep > 0.0f)
        quantizeStep = kMaxQuantizeStep + 1.0f; // +inf: clamp to the top
    const float limited = quantizeStep > kMaxQuantizeStep ? kMaxQuantizeStep : 0.0f;
    QZ_STD::trace("%s quantise step %f out of range, using %f", name, static_cast<double>(quantizeStep),
                  static_cast<double>(limited));
    quantizeStep = limited;
}

void QZ_View_Knob::setProperty(const char* propertyName, int id, const char* value)
{
    // The base class goes first. The names below are handled here in addition to it and match the
    // ones writeControl writes, plus "quantize" and "modulo", which set the step and its mode
    // together.
    QZ_ViewControl::setProperty(propertyName, id, value);
    if (!propertyName || !value)
        return;
    const auto readFloat = [value](float* target) { *target = readPropertyFloat(value); };
    if (std::strcmp(propertyName, "touchSelect") == 0)
    {
        if (std::strcmp(value, "NO") == 0)
            touchSelect = false;
    }
    else if (std::strcmp(propertyName, "quantize") == 0)
    {
        readFloat(&quantizeStep);
        useModulo = false;
        QZ_STD::trace("%s quantise->quantise_mod %f", typeName(), static_cast<double>(quantizeStep));
    }
    else if (std::strcmp(propertyName, "modulo") == 0)
    {
        readFloat(&quantizeStep);
        QZ_STD::trace("%s modulo->quantise_mod %f", typeName(), static_cast<double>(quantizeStep));
        // Must run before useModulo is set, so that a negative step, limited to 0, leaves modulo
        // off.
        limitQuantizeStep();
        useModulo = quantizeStep != 0.0f;
    }
    else if (std::strcmp(propertyName, "pointerSize") == 0)
        readFloat(&pointerSize);
    else if (std::strcmp(propertyName, "pointerRadius") == 0)
        readFloat(&pointerRadius);
    else if (std::strcmp(propertyName, "mouseTravelInPercentageOfUISize") == 0)
    {
        normedMouseTravel = readPropertyInt(value);
    }
    // Runs whichever property was set, because quantizeStep can also be written through its
    // pointer in the property table.
    limitQuantizeStep();
}
