// The recording knob: drawing, turning its value and choosing its target.
#include "QZ_View_Rec_Knob.h"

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

// Turns mouse drags into either a new knob value or a stream of writes to a row of parameters.
// mouseDown picks the mode: alt arms recording, control resets, and a plain press starts a turn
// from position. mouseDrag then updates recordedValue or calls setValue. The timer moves an armed
// gesture to recording, works out recordStep from the step meter and calls writeRecordedValue;
// mouseDrag calls it too, so a new step and a new value both reach the core. getTargetIndex turns
// step and offset into the parameter index, and mouseUp ends the gesture.
const ControlTypeInfo QZ_View_Rec_Knob::typeInfo = {"Rec_Knob", 28.0f, 28.0f, 0x1700, &QZ_View_Rec_Knob::create,
                                                    nullptr, static_cast<std::int32_t>(sizeof(QZ_View_Rec_Knob))};

namespace
{
constexpr std::int32_t kValueTypes[] = {k_float, k_meta};
constexpr std::int32_t kMenuTypes[] = {k_integer};
constexpr std::int32_t kMeterTypes[] = {k_meter};
// The number in each row has to match the kPort enum below, and the third field is the length of
// the type list beside it.
const QZ_PortDefinition kPorts[] = {
    {0, "Value", 2, kValueTypes},
    {1, "Menu", 1, kMenuTypes},
    {2, "RecParam", 2, kValueTypes},
    {3, "RecStep", 1, kMeterTypes},
};
constexpr QZ_SlotName kGraphics[] = {"Rec_KnobBackground", "Rec_KnobForeGround"};
enum
{
    kPortValue = 0,
    kPortMenu = 1,
    kPortRecParam = 2,
    kPortRecStep = 3
};
enum
{
    kBackground = 0,
    kForeground = 1
};
constexpr int kContextClick = 2;
constexpr int kControl = 4;
constexpr int kAlt = 8;
constexpr int kOffsetCommand = 65541;
constexpr std::uint32_t kCheckedItem = 0x60000;
// Nothing was written yet: no recorded value can equal it after a press.
constexpr float kNothingWritten = 1000.0f;
} // namespace

QZ_ViewControl* QZ_View_Rec_Knob::create(QZ_Object* parent, const QZ_Rect* bounds)
{
    // The cast gives a null owner when the parent is no view manager; null bounds fall back to the
    // size in typeInfo.
    return new QZ_View_Rec_Knob(dynamic_cast<QZ_ViewMan*>(parent), bounds ? *bounds : QZ_Rect{0, 0, 28, 28});
}

QZ_View_Rec_Knob::QZ_View_Rec_Knob(QZ_ViewMan* owner, const QZ_Rect& r)
    : QZ_View_Knob(owner, r, Variant{&QZ_View_Rec_Knob::create, "Rec_Knob %d", 4, kPorts, 0, nullptr, 2, kGraphics, true})
{
}

QZ_View_Rec_Knob::~QZ_View_Rec_Knob() = default;

void QZ_View_Rec_Knob::receiveMessage(QZ_Object* sender, int type, int value, void* data)
{
    // Not a link target: the knob's offer is left out.
    QZ_ViewControl::receiveMessage(sender, type, value, data);
}

// --- parameters ---------------------------------------------------------------------------------------

void QZ_View_Rec_Knob::connectParameterPort(int port, QZ_ParameterInfo* p)
{
    QZ_View_Knob::connectParameterPort(port, p);
    // The drag speed is set once the base call has left p on the Value port. A range of 100
    // without the fine-step flag keeps the factor 1, while one of 200 takes it from
    // sensitivityForRange.
    if (p && port == kPortValue && getParamInfo(kPortValue) == p)
    {
        const float r = maximum - minimum;
        if (r > 190.0f || r > 130.0f || (p->flags & kPF_fineSteps))
            sensitivity = sensitivityForRange(r);
        else
            sensitivity = 1.0f;
    }
}

void QZ_View_Rec_Knob::setParameterValue(int port, float* value)
{
    // The Value port skips the knob's handler and goes straight to QZ_ViewControl; the Menu port
    // keeps the knob's. RecParam and RecStep values are dropped here, and the timer reads the step
    // through getValuePointer instead.
    if (port == kPortValue)
    {
        if (value)
            position = *value;
        QZ_ViewControl::setParameterValue(port, value);
    }
    else if (port == kPortMenu)
        QZ_View_Knob::setParameterValue(port, value);
}

bool QZ_View_Rec_Knob::acceptsKeyInput()
{
    return QZ_ViewControl::acceptsKeyInput();
}

// --- recording ----------------------------------------------------------------------------------------

std::int32_t QZ_View_Rec_Knob::getTargetIndex()
{
    const QZ_ParameterInfo* row = getParamInfo(kPortRecParam);
    if (!row)
        return -1;
    // Computed in 64 bits, since a large offset times the step could overflow 32. With ParamID
    // 200, offset 2 and step 5 the index is 210; an offset of 0 sends every step to RecParam
    // itself.
    const std::int64_t t = static_cast<std::int64_t>(row->ParamID) +
                           static_cast<std::int64_t>(recordStep) * static_cast<std::int64_t>(recParamOffset);
    return t < 0 || t > INT32_MAX ? -1 : static_cast<std::int32_t>(t);
}

void QZ_View_Rec_Knob::writeRecordedValue()
{
    if (recordingState != kRecording || !getParamInfo(kPortRecParam))
        return;
    // Timer and drag both end up here, so without this test an unchanged step and value would be
    // written again on every tick.
    if (recordStep == lastWrittenStep && recordedValue == lastWrittenValue)
        return;
    // Noted before the target is checked, so a bad target is traced once for a step and value
    // instead of on each tick.
    lastWrittenStep = recordStep;
    lastWrittenValue = recordedValue;
    QZ_View_Interface* core = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!core)
        return;
    // The offset comes from the skin: the computed index may leave the table or land on a
    // parameter of another kind.
    const std::int32_t t = getTargetIndex();
    QZ_ParameterInfo* target = t >= 0 && t < core->getNumParameters() ? core->getParameterInfo(t, false) : nullptr;
    if (!target || (target->type != k_float && target->type != k_meta))
    {
        QZ_STD::trace("%s: recording target %d is no float parameter, not written", name, static_cast<int>(t));
        return;
    }
    // The core takes a non-const pointer; with a copy, nothing done through it can change
    // recordedValue, which later comparisons use.
    float v = recordedValue;
    core->view_setParameter(t, &v);
    invalidate();
}

void QZ_View_Rec_Knob::timer()
{
    if (recordingState <= kIdle)
        return;
    // The first tick after the press turns kArmed into kRecording. Until then writeRecordedValue
    // returns early and a drag just updates recordedValue.
    recordingState = kRecording;
    if (const QZ_ParameterInfo* meter = getParamInfo(kPortRecStep))
    {
        const float* live = getValuePointer(kPortRecStep);
        // With a meter of 0..15, a live 7 gives step 8, and a live 15 gives 16, which wraps to 0.
        // Without a finite live value the count starts from minValue.
        float s = (live && std::isfinite(*live) ? *live : meter->minValue) + 1.0f;
        if (s > meter->maxValue)
            s = meter->minValue;
        // Keeps the float inside what an int32 can hold, as converting a larger one is undefined.
        s = std::clamp(s, -1.0e6f, 1.0e6f);
        recordStep = static_cast<std::int32_t>(s);
    }
    writeRecordedValue();
}

// --- mouse ------------------------------------------------------------------------------------------------

bool QZ_View_Rec_Knob::mouseDown(const QZ_Point& point, int modifiers)
{
    pressX = lastX = point.x;
    pressY = lastY = point.y;
    if ((modifiers & kContextClick) && !getParamInfo(kPortMenu))
        return false;
    if (modifiers & kAlt)
    {
        // Recording measures from 0 and not from the knob's position, so holding alt without
        // moving sends 0 on the first tick. Alt is tested before control and wins when both are
        // held.
        dragStartPosition = 0.0f;
        recordedValue = 0.0f;
        recordingState = kArmed;
        // Forgets the last gesture; otherwise one that begins on the same step and value would
        // skip its first write.
        lastWrittenValue = kNothingWritten;
        lastWrittenStep = -1;
        fineDrag = false;
        invalidate();
        return true;
    }
    if (modifiers & kControl)
    {
        float reset = defaultValue;
        setValue(kPortValue, &reset);
        return false;
    }
    dragStartPosition = position;
    fineDrag = (modifiers & QZ_Platform::kModifierShift) != 0;
    float v = position;
    sendValue(kPortValue, &v);
    return true;
}

void QZ_View_Rec_Knob::mouseDrag(const QZ_Point& point)
{
    lastX = point.x;
    lastY = point.y;
    // Screen y grows downwards, so moving up gives a positive d. With sensitivity 1, 40 pixels up
    // add 20, or 0.4 in a fine drag.
    const float d = pressY - point.y;
    const float step = fineDrag ? d * 0.01f : d * 0.5f * sensitivity;
    float v = dragStartPosition + step;
    if (recordingState != kIdle)
    {
        // A recording gesture never turns the knob itself.
        if (const QZ_ParameterInfo* row = getParamInfo(kPortRecParam))
        {
            recordedValue = std::clamp(v, row->minValue, row->maxValue);
            writeRecordedValue();
        }
        return;
    }
    v = std::clamp(v, minimum, maximum);
    if (v != position)
        setValue(kPortValue, &v);
}

void QZ_View_Rec_Knob::mouseUp(const QZ_Point& point)
{
    // The last move has to run before the state goes idle. Afterwards the release of a recording
    // would count as a turn and set the knob from a start of 0.
    mouseDrag(point);
    recordingState = kIdle;
    invalidate();
}

void QZ_View_Rec_Knob::mouseDoubleClick(const QZ_Point& /*point*/, int /*modifiers*/)
{
    float reset = defaultValue;
    setValue(kPortValue, &reset);
}

void QZ_View_Rec_Knob::mouseWheel(float amount, int modifiers)
{
    // Not wheel-editable: the parent gets the wheel.
    QZ_ViewControl::mouseWheel(amount, modifiers);
}

// --- drawing -------------------------------------------------------------------------------------------------

float QZ_View_Rec_Knob::getFrameFraction()
{
    float f = 0.0f;
    const QZ_ParameterInfo* row = getParamInfo(kPortRecParam);
    if (recordingState != kIdle && row)
        f = (recordedValue - row->minValue) / (row->maxValue - row->minValue);
    else
        f = (position - minimum) / (maximum - minimum);
    // Equal limits divide by zero and give NaN or infinity; the fraction is then 0.
    return std::isfinite(f) ? f : 0.0f;
}

void QZ_View_Rec_Knob::draw(QZ_Context* context)
{
    if (!context || !graphics)
        return;
    if (QZ_Graphic* background = graphics[kBackground])
        background->draw(context, bounds, 1.0f);
    if (QZ_Graphic* foreground = graphics[kForeground])
        foreground->draw(context, bounds, getFrameFraction());
}

// --- menus ------------------------------------------------------------------------------------------------------

int QZ_View_Rec_Knob::buildEditMenu(const QZ_Point& point, bool standalone)
{
    if (!viewMan)
        return 0;
    beginEditMenu(point, standalone);
    viewMan->addMenuItem(0, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
    const int offsets = viewMan->addSubMenu(0, "Rec Param Offset", 0);
    for (int k = 1; k <= kMaxRecParamOffset; ++k)
    {
        char text[32];
        QZ_STD::snprintf(text, sizeof text, "Param +%d", k);
        // The item carries k, which handleMenuCommand gets back as entry->extra. The initial
        // offset of 0 leaves no item checked.
        viewMan->addMenuItem(offsets, kOffsetCommand, text, k,
                             QZ_MenuFlags::kOwnedText | (k == recParamOffset ? kCheckedItem : 0u), nullptr);
    }
    return runEditMenu(standalone);
}

bool QZ_View_Rec_Knob::handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry)
{
    if (index == 0)
        return true;
    if (entry && menuValue == kEditMenuKind && entry->value == kOffsetCommand)
    {
        recParamOffset = entry->extra;
        return true;
    }
    return QZ_ViewControl::handleMenuCommand(point, menuValue, index, entry);
}

// --- skin lines ----------------------------------------------------------------------------------------------

int QZ_View_Rec_Knob::getProperties(QZ_PropertyDescriptor* table)
{
    // Asks QZ_ViewControl directly, leaving out whatever rows the knob class would add.
    return QZ_ViewControl::getProperties(table);
}

void QZ_View_Rec_Knob::writeControl(std::FILE* file)
{
    QZ_ViewControl::writeControl(file);
    if (!file)
        return;
    std::fprintf(file, "\nPROPERTY control='%s' name='recParamOffset' id='0' value='%d'", name,
                 static_cast<int>(recParamOffset));
}

void QZ_View_Rec_Knob::setProperty(const char* propertyName, int id, const char* value)
{
    if (propertyName && value && std::strcmp(propertyName, "recParamOffset") == 0)
    {
        std::int32_t offset = 0;
        // Text without a number leaves the offset as it was. Numbers beyond the menu's 1..16 are
        // accepted; getTargetIndex and writeRecordedValue turn away an index outside the table.
        if (QZ_STD::SScanf(value, "%d", &offset) == 1)
            recParamOffset = offset;
    }
    QZ_ViewControl::setProperty(propertyName, id, value);
}
