// The slider: drawing track and handle, dragging, value names, menus and properties.
#include "QZ_View_Slider.h"

#include "QZ_Colour.h"
#include "QZ_Context.h"
#include "QZ_ControlFrame.h"
#include "QZ_ControlLookup.h"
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
#include "QZ_View_Knob.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Maps a pointer position or movement to a parameter value, and the value back to a handle or bar.
// mouseDown decides through jump, fine and grabbed whether the following mouseDrag calls work from
// the pointer position or relative to dragStartValue. New values go through setValue, which clamps
// them and, for integer parameters, lets showIntegerValue put a text in the info line.
// connectParameterPort supplies the range, the integer flag and the value names that all of this
// relies on. The timer copies the meter to feedback, which draw can show in place of the value.
const ControlTypeInfo QZ_View_Slider::typeInfo = {"Slider", 24.0f, 103.0f, 0x1700, &QZ_View_Slider::create, nullptr,
                                                  static_cast<std::int32_t>(sizeof(QZ_View_Slider))};

namespace
{
constexpr std::int32_t kValueKinds[] = {k_float, k_meta, k_integer};
constexpr std::int32_t kMeterKind[] = {k_meter};
// The number in each row is the port's index and has to match kPortValue and kPortFeedback; the
// third field is the length of the type list beside it.
const QZ_PortDefinition kPorts[] = {
    {0, "Slider Value", 3, kValueKinds},
    {1, "Feedback", 1, kMeterKind},
};
constexpr QZ_SlotName kColourNames[] = {"Background", "Border", "Value"};
constexpr QZ_SlotName kGraphicNames[] = {"SliderBackground", "SliderValue", "SliderHandle"};
enum
{
    kColourBackground = 0,
    kColourBorder = 1,
    kColourValue = 2,
};
enum
{
    kGraphicBackground = 0,
    kGraphicValue = 1,
    kGraphicHandle = 2,
};
constexpr int kContextClick = 2;
constexpr int kControl = 4;
constexpr std::uint32_t kCheckable = 0x20000;
constexpr std::uint32_t kChecked = 0x60000;
// The two toggles share 5 in the lower 16 bits and differ in the upper half, 1 for 65541 and 2 for
// 131077, so handleMenuCommand compares them whole. The format command is compared by its lower
// half.
constexpr int kMenuVertical = 65541;
constexpr int kMenuUpsideDown = 131077;
constexpr int kMenuFormat = 16;
constexpr unsigned kInsetColour = 0xff880044u;
} // namespace

QZ_ViewControl* QZ_View_Slider::create(QZ_Object* parent, const QZ_Rect* bounds)
{
    return new QZ_View_Slider(dynamic_cast<QZ_ViewMan*>(parent), bounds ? *bounds : QZ_Rect{0, 0, 24, 103});
}

QZ_View_Slider::QZ_View_Slider(QZ_ViewMan* owner, const QZ_Rect& r) : QZ_ViewControl(owner, r)
{
    factory = &QZ_View_Slider::create;
    char label[32];
    QZ_STD::snprintf(label, sizeof label, "Slider %d", static_cast<int>(objectId));
    setName(label);
    init(0, 2, kPorts, 0, nullptr, 3, kColourNames, 3, kGraphicNames, false);
    wheelEditable = true;
}

QZ_View_Slider::~QZ_View_Slider()
{
    freeValueNames();
}

void QZ_View_Slider::receiveMessage(QZ_Object* sender, int type, int v, void* data)
{
    if (type == QZ_GuiMessage::kOfferLinkTarget)
    {
        // The knob's helper deals with the offer on the slider's behalf, and the message does not
        // reach the base class as well.
        QZ_View_Knob::offerAsLinkTarget(this, viewMan, v, data);
        return;
    }
    QZ_ViewControl::receiveMessage(sender, type, v, data);
}

// --- values --------------------------------------------------------------------------------------------

void QZ_View_Slider::freeValueNames()
{
    if (valueNames)
        QZ_FREE(valueNames);
    // Cleared so that a second call, from a reconnect or the destructor, does not free the block
    // twice and getValueName finds no table.
    valueNames = nullptr;
    valueNameCount = 0;
}

void QZ_View_Slider::connectParameterPort(int port, QZ_ParameterInfo* parameter)
{
    // With a null parameter both branches are skipped: range and names keep their last state, and
    // just the base class gets the call.
    if (port == kPortValue && parameter)
    {
        minimum = parameter->minValue;
        maximum = parameter->maxValue;
        defaultValue = parameter->defaultValue;
        integer = (parameter->type & 0xFF) == k_integer;
        freeValueNames();
        QZ_View_Interface* core = viewMan ? viewMan->getViewInterface() : nullptr;
        const float range = maximum - minimum;
        if (integer && core && range >= 0.0f && range < static_cast<float>(kMaxValueNames))
        {
            // Both ends count, so a range of 0..11 makes 12 names of 32 bytes each.
            valueNameCount = static_cast<std::int32_t>(range) + 1;
            valueNames = static_cast<char(*)[32]>(QZ_ALLOC(sizeof(*valueNames) * std::size_t(valueNameCount)));
            // Zeroed so that an entry nameValues leaves alone reads as an empty string.
            std::memset(valueNames, 0, sizeof(*valueNames) * std::size_t(valueNameCount));
            QZ_Lookup::nameValues(viewMan, *parameter, minimum, valueNames, valueNameCount);
        }
    }
    else if (port == kPortFeedback && parameter)
        setTimer(true);
    QZ_ViewControl::connectParameterPort(port, parameter);
}

const char* QZ_View_Slider::getValueName(float v) const
{
    // Live values (presets, automation) may lie outside the range the names were made for.
    const float index = std::floor(v - minimum);
    // The negated test rejects NaN too. With minimum 1, a value of 3.7 gives floor(2.7) = 2, the
    // third name. The returned pointer leads into the table and is valid until the value port is
    // connected again.
    if (!valueNames || !(index >= 0.0f) || index >= static_cast<float>(valueNameCount))
        return nullptr;
    return valueNames[static_cast<int>(index)];
}

void QZ_View_Slider::setParameterValue(int port, float* v)
{
    if (v)
        value = *v;
    QZ_ViewControl::setParameterValue(port, v);
}

void QZ_View_Slider::setValue(int port, float* v)
{
    // The limited value is written back into the caller's variable. std::clamp needs its bounds in
    // order, so a reversed range is sorted first.
    if (v)
        *v = std::clamp(*v, std::min(minimum, maximum), std::max(minimum, maximum));
    QZ_ViewControl::setValue(port, v);
    // Comes after the base call because showIntegerValue reads value and not the argument.
    if (port == kPortValue && integer && ports[kPortValue].ParamInfo)
        showIntegerValue();
}

void QZ_View_Slider::showIntegerValue()
{
    const QZ_ParameterInfo* parameter = ports[kPortValue].ParamInfo;
    QZ_ViewInfoLine* line = QZ_Lookup::headInfoLine(viewMan, *parameter);
    if (!line)
        return;
    line->text[0] = 0;
    // A format object on the port comes first, then the value's name, then the plain number. The
    // limit of 2.0e9 keeps the conversion to int defined.
    if (QZ_ValueToStringObject* format = ports[kPortValue].ValueToString)
        format->valueToString(nullptr, parameter, &value, line->text, sizeof line->text);
    else if (const char* text = getValueName(value))
        QZ_STD::snprintf(line->text, sizeof line->text, "%s", text);
    else if (std::isfinite(value) && std::fabs(value) < 2.0e9f)
        QZ_STD::snprintf(line->text, sizeof line->text, "%d", static_cast<int>(value));
    // A value that is no number (or none an int holds) shows no text rather than a garbage one.
    viewMan->setInfoLineVisible(0, true);
}

void QZ_View_Slider::timer()
{
    if (!isVisible() || !ports[kPortFeedback].ParamInfo)
        return;
    const float* live = QZ_Lookup::liveValue(viewMan, ports[kPortFeedback]);
    // A meter that stands still causes no redraw, although this runs on every tick.
    if (live && *live != feedback)
    {
        feedback = *live;
        invalidate();
    }
}

// --- geometry -------------------------------------------------------------------------------------------

QZ_Rect QZ_View_Slider::innerTrack() const
{
    // The insets confine the handle and the positions that getValueFromPoint reads; frame,
    // background and value bar are laid out from the full bounds.
    return QZ_Rect{bounds.x + leftInset, bounds.y + topInset, bounds.w - (rightInset + leftInset),
                   bounds.h - (bottomInset + topInset)};
}

float QZ_View_Slider::handleLengthFor(const QZ_Rect& track) const
{
    QZ_Graphic* handle = getGraphic(kGraphicHandle);
    if (!handle)
        return 0.0f;
    // Fits the graphic to the track's width, or to its height when horizontal, and keeps its
    // proportions: 20 x 30 on a vertical track 10 wide becomes 15 long. A graphic without size
    // gives 0 instead of a division by zero.
    const float gw = handle->getWidth(), gh = handle->getHeight();
    if (vertical)
        return gw > 0.0f ? gh * track.w / gw : 0.0f;
    return gh > 0.0f ? gw * track.h / gh : 0.0f;
}

float QZ_View_Slider::getNormalizedValue()
{
    // A value of 25 in 0..100 gives 0.25, or 0.75 when upsideDown.
    const float t = (value - minimum) / (maximum - minimum);
    return upsideDown ? 1.0f - t : t;
}

void QZ_View_Slider::updateHandleRect()
{
    const QZ_Rect track = innerTrack();
    if (!getGraphic(kGraphicHandle))
    {
        // Without a handle graphic the whole track stands in as the handle rectangle, with length
        // 0.
        handleLength = 0.0f;
        handleRect = track;
        return;
    }
    const float t = getNormalizedValue();
    handleLength = handleLengthFor(track);
    // The handle moves over the track less its own length. With a track of 103, a handle of 15 and
    // t = 0.25, a vertical handle starts 0.75 x 88 = 66 pixels below the top, because y grows
    // downwards.
    if (vertical)
        handleRect = QZ_Rect{track.x, track.y + (1.0f - t) * (track.h - handleLength), track.w, handleLength};
    else
        handleRect = QZ_Rect{track.x + t * (track.w - handleLength), track.y, handleLength, track.h};
}

bool QZ_View_Slider::isInHandle(const QZ_Point& point)
{
    if (!getGraphic(kGraphicHandle))
        return false;
    // The value may have changed since the last draw, so the rectangle is worked out anew before
    // the test.
    updateHandleRect();
    const QZ_Rect& r = handleRect;
    return point.x >= r.x && point.x <= r.x + r.w && point.y >= r.y && point.y <= r.y + r.h;
}

float QZ_View_Slider::getValueFromPoint(const QZ_Point& point)
{
    const QZ_Rect track = innerTrack();
    const float range = maximum - minimum;
    float o = point.x, origin = track.x, span = track.w;
    if (vertical)
    {
        o = point.y;
        origin = track.y;
        span = track.h;
        bounds.print("Control");
        QZ_Rect{leftInset, topInset, rightInset, bottomInset}.print("Inset");
        track.print("result");
    }
    if (integer)
    {
        float r = (o - origin) / span;
        QZ_STD::trace("normValue %f", static_cast<double>(r));
        r = std::clamp(r, 0.0f, 1.0f);
        if (vertical)
            r = 1.0f - r;
        // Every whole value gets an equal share of the track.
        const float v = std::trunc((range + 1.0f) * (upsideDown ? 1.0f - r : r) + minimum);
        // The far end of the track would give one value too many. For 0..3, r = 0.6 gives trunc(4
        // x 0.6) = 2, while r = 1 gives 4, which is limited to 3.
        return std::clamp(v, minimum, maximum);
    }
    float length = handleLengthFor(track);
    // A handle as long as the track would make the divisor below zero.
    if (length == span)
        length = span - 1.0f;
    // Half the handle is taken off so that its middle follows the pointer. With a span of 100 and
    // a length of 20, a pointer at 30 gives (30 - 10) / 80 = 0.25.
    float r = std::clamp((o - origin - length / 2.0f) / (span - length), 0.0f, 1.0f);
    if (vertical)
        r = 1.0f - r;
    return minimum + range * (upsideDown ? 1.0f - r : r);
}

// Picks the value change per pixel for a relative drag as a round number: 1, 2, 2.5 or 5 times a
// power of ten when the range exceeds the travel, one divided by such a number when it is smaller,
// and 1 when both are equal.
float QZ_View_Slider::getDragStep()
{
    const QZ_Rect track = innerTrack();
    const float span = vertical ? track.h : track.w;
    const float length = handleLengthFor(track);
    // A travel of 0 would keep the limits below at 0 however large the step becomes, so it counts
    // as 1.
    const float travel = span == length ? 1.0f : span - length;
    const float range = maximum - minimum;
    static constexpr float kSteps[4] = {1.0f, 2.0f, 2.5f, 5.0f};
    float decade = 1.0f;
    int i = 0;
    // Bounded: an empty, reversed or non-finite range or track would never meet the limit.
    const auto next = [&]() {
        if (++i == 4)
        {
            i = 0;
            decade *= 10.0f;
        }
    };
    if (travel < range)
    {
        // Raises the step until one and a half strokes cover the range. With travel 100 and range
        // 1000 the limit runs 150, 300, 375, 750, 1500, which makes 10 per pixel.
        float limit = 1.5f * travel;
        for (int guard = 0; limit < range && guard < 160; ++guard)
        {
            next();
            limit = kSteps[i] * 1.5f * travel * decade;
        }
        return kSteps[i] * decade;
    }
    if (range < travel)
    {
        // Lowers the step until one and a half strokes no longer exceed the range. With travel 100
        // and range 10 the limit runs 150, 75, 60, 30, 15, 7.5, which makes 1/20 = 0.05 per pixel.
        float limit = 1.5f * travel;
        for (int guard = 0; range < limit && guard < 160; ++guard)
        {
            next();
            limit = 1.5f * travel / (kSteps[i] * decade);
        }
        return 1.0f / (kSteps[i] * decade);
    }
    return 1.0f;
}

// --- gestures --------------------------------------------------------------------------------------------

bool QZ_View_Slider::mouseDown(const QZ_Point& point, int modifiers)
{
    if ((modifiers & kContextClick) && ports[kPortValue].ParamInfo && viewMan)
    {
        // beginMenu has to come first, as both builders fill the menu it returns; runMenu comes
        // last and its result is what the press reports.
        const int menu = viewMan->beginMenu(this, point, 0);
        buildContextMenu(menu);
        buildAssignMenu(menu);
        return viewMan->runMenu();
    }
    if (modifiers & kControl)
    {
        float reset = mapValue(kPortValue, 1, defaultValue);
        setValue(kPortValue, &reset);
        return false;
    }
    // Takes over what the meter shows before the drag start is noted, so that a relative drag does
    // not set out from an older value.
    if (feedbackIsValue && ports[kPortFeedback].ParamInfo)
    {
        float v = feedback;
        setValue(kPortValue, &v);
    }
    const float range = maximum - minimum;
    // Integer values are set straight from the pointer position, whatever the handle or shift say.
    if (integer)
        jump = true;
    else
    {
        jump = false;
        fine = (modifiers & QZ_Platform::kModifierShift) != 0;
        // On a vertical slider any press starts a relative drag; on a horizontal one it has to hit
        // the handle. A miss with a range above 3 sets whole values from the pointer, even with
        // shift, because mouseDrag tests jump before fine.
        if (vertical || isInHandle(point))
            grabbed = true;
        else if (range > 3.0f)
        {
            QZ_STD::trace("click ain't in handle, we set a straight value");
            jump = true;
        }
    }
    // Relative drags measure from here, also a fine drag that did not grab.
    dragStartValue = value;
    pressX = point.x;
    pressY = point.y;
    // An absolute press takes effect at once by running the drag at the press point. A relative
    // drag has moved 0 pixels so far and needs no such call.
    if (!grabbed || integer || jump)
        mouseDrag(point);
    // The press itself sends the current value, even if nothing changed.
    sendValue(kPortValue, &value);
    return true;
}

void QZ_View_Slider::mouseDrag(const QZ_Point& point)
{
    const float range = maximum - minimum;
    const float size = vertical ? bounds.h : bounds.w;
    // Up counts as positive on a vertical slider, right on a horizontal one.
    const float d = vertical ? pressY - point.y : point.x - pressX;
    float v = 0.0f;
    // The order of the branches matters, as several conditions can hold together. Fine adds 0.01
    // per pixel, so 25 pixels make 0.25. The branch after it is for short ranges: 1 on a size of
    // 103 passes 100 < 103, so each hundredth has at least a pixel and the value can follow the
    // pointer.
    if (jump)
        v = std::floor(getValueFromPoint(point) + 0.5f);
    else if (fine)
        v = std::clamp(dragStartValue + d * 0.01f, minimum, maximum);
    else if (range * 100.0f < size)
        v = std::floor(getValueFromPoint(point) * 100.0f + 0.5f) * 0.01f;
    else if (grabbed && !integer)
        v = getDragStep() * d + dragStartValue;
    else
    {
        // Absolute, over the whole bounds.
        const float half = std::floor(handleLength / 2.0f);
        // The pointer's way is the bounds less a one-pixel border and the handle, shifted by half
        // the handle. r can leave 0..1 when the pointer leaves the control; setValue then limits
        // v.
        float r = vertical ? 1.0f - (point.y - (half + bounds.y + 1.0f)) / (bounds.h - 2.0f - handleLength)
                           : (point.x - (half + bounds.x + 1.0f)) / (bounds.w - 2.0f - handleLength);
        if (integer)
            r = std::floor(r * range + 0.5f) / range;
        v = upsideDown ? maximum - r * range : minimum + r * range;
        // Avoids sending the same value again while the pointer moves within one step.
        if (v == value)
            return;
    }
    setValue(kPortValue, &v);
}

void QZ_View_Slider::mouseUp(const QZ_Point& /*point*/)
{
    // With wantRTZ the slider springs back to its default when released; otherwise the release
    // changes nothing.
    if (!wantRTZ)
        return;
    float v = defaultValue;
    setValue(kPortValue, &v);
}

void QZ_View_Slider::mouseDoubleClick(const QZ_Point& /*point*/, int /*modifiers*/)
{
    // The undo object is made before setValue, while the old value is still in place.
    if (QZ_ParameterInfo* parameter = ports[kPortValue].ParamInfo; parameter && viewMan)
        viewMan->addUndo(new QZ_ViewControl_ParameterUndo(viewMan, "Change Parameter", parameter, this));
    float v = defaultValue;
    setValue(kPortValue, &v);
}

void QZ_View_Slider::mouseWheel(float amount, int modifiers)
{
    // A slider that springs back has no use for the wheel, and a running gesture must not be
    // disturbed by it.
    if (wantRTZ || inGesture)
        return;
    // One undo entry serves a run of wheel moves: the first move adds it and sets the flag, and
    // the following ones add none while the flag stays set.
    if (QZ_ParameterInfo* parameter = ports[kPortValue].ParamInfo; parameter && viewMan && !viewMan->isWheelUndoOpen())
    {
        viewMan->addUndo(new QZ_ViewControl_ParameterUndo(viewMan, "Change Parameter", parameter, this));
        viewMan->setWheelUndoOpen(true);
    }
    // A range of at most 1 without value names moves by 0.01, as does any range with shift held;
    // the rest moves by 1, so named values advance one at a time.
    const bool fineStep = (maximum - minimum <= 1.0f && !valueNames) || (modifiers & QZ_Platform::kModifierShift);
    const float step = fineStep ? 0.01f : 1.0f;
    // Works as an exclusive or, so upsideDown reverses the wheel.
    const bool up = (amount >= 0.0f) != upsideDown;
    float v = std::clamp(up ? value + step : value - step, std::min(minimum, maximum), std::max(minimum, maximum));
    // At the end of the range the clamp gives back the same value, and nothing is sent.
    if (v != value)
        setValue(kPortValue, &v);
}

// --- edit menu and skin lines -----------------------------------------------------------------------------

int QZ_View_Slider::buildEditMenu(const QZ_Point& point, bool standalone)
{
    if (!viewMan)
        return 0;
    beginEditMenu(point, standalone);
    viewMan->addMenuItem(0, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
    viewMan->addMenuItem(0, kMenuVertical, "vertical", 0, vertical ? kChecked : kCheckable, nullptr);
    viewMan->addMenuItem(0, kMenuUpsideDown, "upsideDown", 0, upsideDown ? kChecked : kCheckable, nullptr);
    viewMan->addMenuItem(0, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
    const int formats = viewMan->addSubMenu(0, "Value To String", 0);
    // exists() is asked first so that getRegistrar is not called without a registrar; the format
    // submenu then stays empty.
    QZ_View_ControlsRegistrar* registrar =
        QZ_View_ControlsRegistrar::exists() ? QZ_View_ControlsRegistrar::getRegistrar() : nullptr;
    QZ_ControlPort* port = getPort(kPortValue);
    // Opening the menu already has an effect: a port without a format gets the generic one, which
    // the loop below can then show as checked.
    if (port && !port->ValueToString && registrar)
        port->ValueToString = registrar->getValueToStringObject("generic");
    for (QZ_Tree* node = registrar ? registrar->getValueToStrings() : nullptr; node; node = node->getNext())
    {
        auto* format = dynamic_cast<QZ_ValueToStringObject*>(node);
        if (!format)
            continue;
        // Compared by name, so a different object of the same name counts as the current format
        // too.
        const bool current =
            port && port->ValueToString && std::strcmp(port->ValueToString->getName(), format->getName()) == 0;
        viewMan->addMenuItem(formats, kMenuFormat, format->getName(), 0, current ? kChecked : kCheckable, format);
    }
    return runEditMenu(standalone);
}

bool QZ_View_Slider::handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry)
{
    if (menuValue == kEditMenuKind && entry && index != 0)
    {
        if (entry->value == kMenuVertical)
        {
            vertical = !vertical;
            invalidate();
            return true;
        }
        if (entry->value == kMenuUpsideDown)
        {
            upsideDown = !upsideDown;
            invalidate();
            return true;
        }
        if ((entry->value & 0xFFFF) == kMenuFormat)
        {
            // Relies on buildEditMenu having stored a format object as the item's target; another
            // item using this command with a different target would make the cast wrong.
            if (QZ_ControlPort* port = getPort(kPortValue))
                port->ValueToString = static_cast<QZ_ValueToStringObject*>(entry->target);
            invalidate();
            return true;
        }
    }
    return QZ_ViewControl::handleMenuCommand(point, menuValue, index, entry);
}

void QZ_View_Slider::copyStyleTo(QZ_ViewControl* other)
{
    // A control of another type gives null and is left alone. The insets and the two switches
    // listed in getProperties are not copied.
    if (auto* slider = dynamic_cast<QZ_View_Slider*>(other))
    {
        slider->vertical = vertical;
        slider->upsideDown = upsideDown;
    }
}

void QZ_View_Slider::writeControl(std::FILE* file)
{
    QZ_ViewControl::writeControl(file);
    if (!file)
        return;
    // The direction is written for both settings, the order just when it is reversed.
    std::fprintf(file, "\nPROPERTY control='%s' name='direction' id='0' value='%s'", name,
                 vertical ? "vertical" : "horizontal");
    if (upsideDown)
        std::fprintf(file, "\nPROPERTY control='%s' name='order' id='0' value='upsideDown'", name);
}

void QZ_View_Slider::setProperty(const char* propertyName, int id, const char* text)
{
    if (propertyName && text)
    {
        // Any direction other than "vertical" means horizontal, and any order other than
        // "upsideDown" clears the flag. The base class is given the line in either case.
        if (std::strcmp(propertyName, "direction") == 0)
            vertical = std::strcmp(text, "vertical") == 0;
        else if (std::strcmp(propertyName, "order") == 0)
            upsideDown = std::strcmp(text, "upsideDown") == 0;
    }
    QZ_ViewControl::setProperty(propertyName, id, text);
}

int QZ_View_Slider::getProperties(QZ_PropertyDescriptor* table)
{
    // The base class fills its rows first and n goes on from its count, so the table needs room
    // for six more. The rows hold pointers to members and must not be used after the control is
    // gone.
    int n = QZ_ViewControl::getProperties(table);
    using D = QZ_PropertyDescriptor;
    table[n++] = {D::kFloat, "leftInset", nullptr, &leftInset, 0, 16, 0, 1.0f, 0};
    table[n++] = {D::kFloat, "rightInset", nullptr, &rightInset, 0, 16, 0, 1.0f, 0};
    table[n++] = {D::kFloat, "topInset", nullptr, &topInset, 0, 16, 0, 1.0f, 0};
    table[n++] = {D::kFloat, "bottomInset", nullptr, &bottomInset, 0, 16, 0, 1.0f, 0};
    table[n++] = {D::kBool, "feedbackIsValue", nullptr, &feedbackIsValue, 0, 1, 0, 1.0f, 0};
    table[n++] = {D::kBool, "wantRTZ", nullptr, &wantRTZ, 0, 1, 0, 1.0f, 0};
    return n;
}

// --- drawing -----------------------------------------------------------------------------------------------

void QZ_View_Slider::draw(QZ_Context* context)
{
    if (!context)
        return;
    // Done before the handle is placed, so that handle and value graphic show the meter too.
    if (feedbackIsValue)
        value = feedback;
    const float x = bounds.x, y = bounds.y, w = bounds.w, h = bounds.h;
    const float range = maximum - minimum;
    if (QZ_Graphic* g = getGraphic(kGraphicBackground))
        g->draw(context, bounds, 1.0f);
    if (QZ_Graphic* g = getGraphic(kGraphicHandle))
    {
        updateHandleRect();
        g->draw(context, handleRect, 1.0f);
    }
    QZ_drawFillAndFrame(context, bounds, getColour(kColourBackground), getColour(kColourBorder));
    if (QZ_Graphic* g = getGraphic(kGraphicValue))
        g->draw(context, bounds, (value - minimum) / range);
    if (QZ_Colour* c = getColour(kColourValue))
    {
        QZ_Rect bar{x + 1.0f, y + 1.0f, w - 2.0f, h - 2.0f};
        float lo = minimum, v = value, span = range;
        // With a feedback parameter connected, the bar shows the meter within the meter's own
        // range instead of the value.
        if (const QZ_ParameterInfo* shown = ports[kPortFeedback].ParamInfo)
        {
            lo = shown->minValue;
            v = feedback;
            span = shown->maxValue - shown->minValue;
        }
        // The bar grows from the place where 0 lies. For -10..10 on 100 pixels, k is 0.05 and zero
        // lies 50 from the left; 5 fills the 25 pixels to its right, -5 the 25 to its left.
        const float k = 1.0f / span;
        const float length = std::fabs(k * v);
        if (!vertical)
        {
            // Needs the full width, so it is computed before bar.w becomes the length of the bar.
            const float zero = bar.x - bar.w * lo * k;
            bar.w = length * bar.w;
            bar.x = v < 0.0f ? zero - bar.w : zero;
        }
        else
        {
            // Measured from the bottom edge; a positive value extends upwards from there and a
            // negative one downwards.
            const float zero = bar.y + bar.h + bar.h * lo * k;
            bar.h = length * bar.h;
            bar.y = v > 0.0f ? zero - bar.h : zero;
        }
        context->setPaint(c);
        context->fillRect(&bar);
    }
    // In edit mode the inner track is outlined as soon as one inset is set, since it then differs
    // from the bounds.
    if ((state & QZ_ControlState::kEditMode) &&
        (leftInset != 0.0f || topInset != 0.0f || rightInset != 0.0f || bottomInset != 0.0f))
    {
        const QZ_Rect track = innerTrack();
        context->setColourHex(kInsetColour);
        QZ_Rect outline{track.x + 0.5f, track.y + 0.5f, track.w - 1.0f, track.h - 1.0f};
        context->strokeRect(&outline, 1.0f);
    }
}
