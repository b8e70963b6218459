// The rotary switch: drawing the step, stepping by drag and click, value menus.
#include "QZ_View_KnobInt.h"

#include "QZ_BlendModeNames.h"
#include "QZ_Context.h"
#include "QZ_ControlLookup.h"
#include "QZ_ControlPort.h"
#include "QZ_Graphic.h"
#include "QZ_GuiMessage.h"
#include "QZ_MenuItem.h"
#include "QZ_ModuleRecord.h"
#include "QZ_PlatformUiTypes.h"
#include "QZ_PropertyDescriptor.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"
#include "QZ_Types.h"
#include "QZ_ViewMan.h"
#include "QZ_View_Interface.h"
#include "QZ_View_Knob.h"
#include "QZ_View_Label.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Implements a knob that rests on whole steps of a parameter: the integer range read when port 0
// is connected also sizes a table of step names. Live values come in through setParameterValue,
// which rounds them to the step that drawing, labels and menus then use. Vertical drags, wheel
// turns, double clicks and picks from the value menu work out a target and hand it to setValue,
// which also refreshes the info line. The drag start and press point are kept between mouse calls,
// so mouseDown has to come before mouseDrag. Names are indexed from the range's minimum, not from
// zero.
const ControlTypeInfo QZ_View_KnobInt::typeInfo = {"Rotary Switch", 28.0f, 28.0f, 0x1700, &QZ_View_KnobInt::create,
                                                   nullptr, static_cast<std::int32_t>(sizeof(QZ_View_KnobInt))};

namespace
{
constexpr std::int32_t kValueTypes[] = {k_integer, k_meta};
// The 2 is the number of entries in kValueTypes and has to follow that array.
const QZ_PortDefinition kSwitchPorts[] = {{0, "Knob Value", 2, kValueTypes}};
constexpr QZ_SlotName kSwitchGraphics[] = {"KnobBackground", "KnobForeGround", "KnobForePointer"};
enum
{
    // These index the graphics array in the order of kSwitchGraphics, so both lists must change
    // together.
    kBackground = 0,
    kForeground = 1,
    kPointer = 2
};
constexpr std::uint32_t kCheckable = 0x20000;
// Contains the kCheckable bit plus one more, so a checked item is still a checkable one.
constexpr std::uint32_t kCheckedItem = 0x60000;
// Parameters whose every menu choice is sent, even the current one.
constexpr std::uint32_t kAlwaysSend = 0x80000000u;

// Halves go towards plus infinity on both sides of zero: 2.5 gives 3 and -2.5 gives -2, where
// std::round would give -3. Steps therefore stay equally wide across zero.
float roundHalfUp(float x)
{
    return std::floor(x + 0.5f);
}
} // namespace

QZ_ViewControl* QZ_View_KnobInt::create(QZ_Object* parent, const QZ_Rect* bounds)
{
    // The cast yields null when the parent is not a view manager, which is why methods here test
    // viewMan before using it. Null bounds fall back to the 28 by 28 size of typeInfo.
    return new QZ_View_KnobInt(dynamic_cast<QZ_ViewMan*>(parent), bounds ? *bounds : QZ_Rect{0, 0, 28, 28});
}

QZ_View_KnobInt::QZ_View_KnobInt(QZ_ViewMan* owner, const QZ_Rect& r) : QZ_ViewControl(owner, r)
{
    factory = &QZ_View_KnobInt::create;
    char label[32];
    QZ_STD::snprintf(label, sizeof label, "Rotary Switch %d", static_cast<int>(objectId));
    setName(label);
    // The counts 1 and 3 must match the lengths of kSwitchPorts and kSwitchGraphics.
    init(0, 1, kSwitchPorts, 0, nullptr, 0, nullptr, 3, kSwitchGraphics, false);
    wheelEditable = true;
}

QZ_View_KnobInt::~QZ_View_KnobInt()
{
    delete[] valueNames;
}

void QZ_View_KnobInt::receiveMessage(QZ_Object* sender, int type, int messageValue, void* data)
{
    if (type == QZ_GuiMessage::kOfferLinkTarget)
    {
        // The message is fully answered here and does not reach the base class.
        QZ_View_Knob::offerAsLinkTarget(this, viewMan, messageValue, data);
        return;
    }
    QZ_ViewControl::receiveMessage(sender, type, messageValue, data);
}

// --- parameters ----------------------------------------------------------------------------------------

void QZ_View_KnobInt::connectParameterPort(int port, QZ_ParameterInfo* p)
{
    // Only an integer parameter replaces the range and the names; a null or a meta parameter
    // leaves both as they were.
    if (port == 0 && p && (p->type & 0xFF) == k_integer)
    {
        minimum = static_cast<std::int32_t>(p->minValue);
        maximum = static_cast<std::int32_t>(p->maxValue);
        defaultValue = static_cast<std::int32_t>(p->defaultValue);
        delete[] valueNames;
        valueNames = nullptr;
        valueNameCount = 0;
        // Counted in 64 bits because the difference of two 32-bit limits can overflow. A range of
        // 3 to 6 gives 4 names, and a reversed range gives no table at all.
        const std::int64_t count = static_cast<std::int64_t>(maximum) - minimum + 1;
        if (count > 0)
        {
            valueNameCount = static_cast<std::int32_t>(count);
            // The trailing parentheses zero the table, so an entry that is not filled in reads as
            // an empty string.
            valueNames = new char[static_cast<std::size_t>(count)][32]();
            QZ_Lookup::nameValues(viewMan, *p, minimum, valueNames, valueNameCount);
        }
    }
    QZ_ViewControl::connectParameterPort(port, p);
}

const char* QZ_View_KnobInt::getValueName() const
{
    // The index is the distance from the minimum: with a minimum of 3, value 5 reads entry 2. Live
    // values can lie outside the range, so the result may be null and callers have to handle that.
    const std::int64_t k = static_cast<std::int64_t>(value) - minimum;
    if (!valueNames || k < 0 || k >= valueNameCount)
        return nullptr;
    return valueNames[k];
}

void QZ_View_KnobInt::setParameterValue(int port, float* newValue)
{
    if (port != 0)
        return;
    // The base runs first, and the step is then taken from the port's value pointer rather than
    // from the argument.
    QZ_ViewControl::setParameterValue(port, newValue);
    if (const float* live = getValuePointer(0))
    {
        // The clamp keeps the cast to a 32-bit integer defined, and also leaves room for the wheel
        // to add or subtract one without overflow. NaN and infinities become step 0.
        const float step = roundHalfUp(mapValue(0, 1, *live));
        // Live values come from anywhere (presets, automation): keep them representable.
        value = std::isfinite(step) ? static_cast<std::int32_t>(std::clamp(step, -2.0e9f, 2.0e9f)) : 0;
    }
}

void QZ_View_KnobInt::setValue(int port, float* newValue)
{
    QZ_ViewControl::setValue(port, newValue);
    QZ_ParameterInfo* p = getParamInfo(0);
    if (!p || !viewMan)
        return;
    QZ_ViewInfoLine* line = QZ_Lookup::headInfoLine(viewMan, *p);
    if (!line)
        return;
    // A step without a name, or outside the table, is shown as its number.
    if (const char* text = valueNames ? getValueName() : nullptr)
        QZ_STD::Strncpy(line->text, text, static_cast<int>(sizeof line->text));
    else
        QZ_STD::snprintf(line->text, sizeof line->text, "%d", static_cast<int>(value));
    viewMan->setInfoLineVisible(0, true);
}

void QZ_View_KnobInt::addControl(QZ_ViewControl* child, std::uint32_t layers, bool /*relative*/)
{
    // The child is added as relative whatever the caller asked for.
    QZ_ViewControl::addControl(child, layers, true);
    if (!valueNames)
        return;
    if (auto* label = dynamic_cast<QZ_View_Label*>(child))
    {
        // A label added to a switch with names takes over the current step's name, or empty text
        // when the value lies outside the table.
        label->setKeepText(true);
        const char* text = getValueName();
        label->setText(text ? text : "");
    }
}

// --- menus -------------------------------------------------------------------------------------------------

int QZ_View_KnobInt::buildValueMenu()
{
    QZ_ParameterInfo* p = getParamInfo(0);
    if (!p || !valueNames || !viewMan)
        return 0;
    // Item numbers count from the parameter's minimum, and handleMenuCommand adds that minimum
    // back.
    const int first = static_cast<int>(p->minValue);
    const int last = static_cast<int>(p->maxValue);
    const bool alwaysSend = (static_cast<std::uint32_t>(p->flags) & kAlwaysSend) != 0;
    int checked = 0;
    for (int i = first; i <= last; ++i)
    {
        const int k = i - first;
        if (k >= valueNameCount)
            break;
        // Hidden steps are left out but still use up their index, so the items after them keep the
        // right number.
        if (std::strcmp(valueNames[k], "#hidden") == 0)
            continue;
        // A parameter that sends each choice gets no check mark, as picking its current value
        // again still has an effect.
        const bool current = i == value && !alwaysSend;
        // The step index sits in the upper 16 bits and the tag 23 in the lower ones: index 3 gives
        // 3 * 65536 + 23 = 196631. handleMenuCommand unpacks the same layout, so the two must
        // agree.
        const int item = viewMan->addMenuItem(0, (k << 16) + 23, valueNames[k], 0, current ? kCheckedItem : kCheckable,
                                              nullptr);
        if (current)
            checked = item;
    }
    return checked;
}

int QZ_View_KnobInt::buildEditMenu(const QZ_Point& point, bool standalone)
{
    if (!viewMan)
        return 0;
    beginEditMenu(point, standalone);
    return runEditMenu(standalone);
}

bool QZ_View_KnobInt::handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry)
{
    // Index 0 counts as handled and changes nothing.
    if (index == 0)
        return true;
    if (menuValue == 0 && entry && (entry->value & 0xFFFF) == 23)
    {
        if (QZ_ParameterInfo* p = getParamInfo(0))
        {
            // Shifting as unsigned keeps a set top bit from turning into a negative index. Index 2
            // with a minimum of 3 then selects value 5.
            const int k = static_cast<int>(static_cast<std::uint32_t>(entry->value) >> 16);
            float d = roundHalfUp(static_cast<float>(k) + p->minValue);
            if (d != static_cast<float>(value) || (static_cast<std::uint32_t>(p->flags) & kAlwaysSend))
            {
                QZ_STD::trace("ParameterValueSet ( 0, &inValue ); %f", static_cast<double>(d));
                setValue(0, &d);
            }
        }
        return true;
    }
    return QZ_ViewControl::handleMenuCommand(point, menuValue, index, entry);
}

// --- mouse -----------------------------------------------------------------------------------------------------

float QZ_View_KnobInt::pixelsPerStep() const
{
    // With constSteps set, stepSize is the travel for one step; otherwise it is the travel for the
    // whole range, so 20 pixels over 0 to 4 make 5 pixels a step. An empty range takes the first
    // branch, which avoids dividing by zero.
    if (constSteps != 0 || maximum <= minimum)
        return static_cast<float>(stepSize);
    return static_cast<float>(stepSize) / static_cast<float>(maximum - minimum);
}

bool QZ_View_KnobInt::mouseDown(const QZ_Point& point, int modifiers)
{
    if ((modifiers & QZ_Platform::kModifierContext) && viewMan)
    {
        const int m = viewMan->beginMenu(this, point, 0);
        // The difference is taken in 64 bits so that extreme limits cannot overflow. Ranges of
        // kMaxMenuRange or more get the context menu without a list of values.
        if (getParamInfo(0) && static_cast<std::int64_t>(maximum) - minimum < kMaxMenuRange)
        {
            buildValueMenu();
            viewMan->addMenuItem(m, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
        }
        buildContextMenu(m);
        return viewMan->runMenu();
    }
    // mouseDrag and mouseWheel measure from these fields, so they are set before anything is sent.
    pressX = lastX = point.x;
    pressY = lastY = point.y;
    dragStartValue = value;
    // A press with the control modifier sets and sends the default, and returns false instead of
    // true.
    if (modifiers & QZ_Platform::kModifierControl)
    {
        float p = mapValue(0, 1, static_cast<float>(defaultValue));
        setValue(0, &p);
        sendValue(0, &p);
        return false;
    }
    float current = mapValue(0, 0, static_cast<float>(value));
    sendValue(0, &current);
    return true;
}

void QZ_View_KnobInt::mouseDrag(const QZ_Point& point)
{
    lastX = point.x;
    lastY = point.y;
    // Measured from the press rather than from the previous event, so rounding does not build up.
    // From step 2, moving 10 pixels up at 5 pixels a step gives 4.
    float v = static_cast<float>(dragStartValue) + (pressY - point.y) / pixelsPerStep();
    // std::clamp needs its upper bound not to be below the lower one, hence the max for a reversed
    // range.
    v = std::clamp(v, static_cast<float>(minimum), static_cast<float>(std::max(minimum, maximum)));
    setValue(0, &v);
}

void QZ_View_KnobInt::mouseDoubleClick(const QZ_Point& /*point*/, int /*modifiers*/)
{
    // Undo is recorded before the change, while the parameter still holds its old value.
    QZ_View_Knob::recordParameterUndo(this, viewMan, false);
    float p = mapValue(0, 1, static_cast<float>(defaultValue));
    setValue(0, &p);
}

void QZ_View_KnobInt::mouseWheel(float amount, int /*modifiers*/)
{
    QZ_STD::trace("Wheel: %d", static_cast<int>(amount));
    QZ_View_Knob::recordParameterUndo(this, viewMan, true);
    // One call moves one step, however large the amount is.
    const std::int32_t d = amount < 1.0f ? -1 : 1;
    float v = 0.0f;
    if (inGesture)
    {
        // During a drag the wheel shifts the drag's start, so the next mouseDrag keeps the turn
        // instead of jumping back. Start 2 dragged up by two steps shows 4; one turn up makes the
        // start 3 and the result 5.
        dragStartValue = std::clamp(dragStartValue + d, minimum, std::max(minimum, maximum));
        v = static_cast<float>(dragStartValue) + (pressY - lastY) / pixelsPerStep();
    }
    else
        v = static_cast<float>(value + d);
    v = std::clamp(v, static_cast<float>(minimum), static_cast<float>(std::max(minimum, maximum)));
    setValue(0, &v);
}

// --- drawing -----------------------------------------------------------------------------------------------------

float QZ_View_KnobInt::getGraphicValue() const
{
    // A range of one value divides by 1 instead of 0.
    const float range = maximum != minimum ? static_cast<float>(maximum - minimum) : 1.0f;
    const float f = static_cast<float>(value - minimum) / range;
    // The two angle settings are percentages of the graphic's travel at the first and last step.
    // With 10 and 90, step 1 of 0 to 4 gives 0.1 + 0.8 * 0.25 = 0.3.
    return angleValue1 * 0.01f + (angleValueN - angleValue1) * 0.01f * f;
}

void QZ_View_KnobInt::draw(QZ_Context* context)
{
    if (!context || !graphics)
        return;
    const float g = getGraphicValue();
    // The background is drawn first, with a fixed 1.0, so it does not turn with the value.
    if (QZ_Graphic* background = graphics[kBackground])
        background->draw(context, bounds, 1.0f);
    const struct
    {
        QZ_Graphic* graphic;
        std::int32_t blend;
    } layers[] = {{graphics[kForeground], foreGroundBlend}, {graphics[kPointer], pointerBlend}};
    for (const auto& layer : layers)
    {
        if (!layer.graphic)
            continue;
        // Lives for one pass of the loop, so the context's blend mode is restored before the next
        // layer.
        const QZ_View_Knob::BlendScope blend(context, layer.blend);
        layer.graphic->draw(context, bounds, g);
    }
}

// --- skin lines ----------------------------------------------------------------------------------------------------

int QZ_View_KnobInt::getProperties(QZ_PropertyDescriptor* table)
{
    // The rows go after those of the base and point straight at this object's fields. The table
    // needs room for six more, and the new total is returned.
    int n = QZ_ViewControl::getProperties(table);
    using D = QZ_PropertyDescriptor;
    table[n++] = {D::kInt, "foreGroundBlend", QZ_BlendModeNames, &foreGroundBlend, 0, 10, 0, 1.0f, 0};
    table[n++] = {D::kInt, "pointerBlend", QZ_BlendModeNames, &pointerBlend, 0, 10, 0, 0.01f, 0};
    table[n++] = {D::kInt, "constSteps", nullptr, &constSteps, 0, 1, 1, 1.0f, 0};
    table[n++] = {D::kInt, "stepSize", nullptr, &stepSize, kMinStepSize, kMaxStepSize, 20, 1.0f, 0};
    table[n++] = {D::kFloat, "angleValue1", nullptr, &angleValue1, 0, 100, 0, 0.5f, 0};
    table[n++] = {D::kFloat, "angleValueN", nullptr, &angleValueN, 0, 100, 100, 0.5f, 0};
    return n;
}

void QZ_View_KnobInt::writeControl(std::FILE* file)
{
    QZ_ViewControl::writeControl(file);
    if (!file)
        return;
    std::fprintf(file, "\nPROPERTY control='%s' name='constSteps' id='0' value='%d'", name, constSteps);
    std::fprintf(file, "\nPROPERTY control='%s' name='stepSize' id='0' value='%d'", name, stepSize);
    // Two decimals are kept, so a finer angle comes back rounded after saving and loading.
    std::fprintf(file, "\nPROPERTY control='%s' name='angleValue1' id='0' value='%.2f'", name,
                 static_cast<double>(angleValue1));
    std::fprintf(file, "\nPROPERTY control='%s' name='angleValueN' id='0' value='%.2f'", name,
                 static_cast<double>(angleValueN));
}

void QZ_View_KnobInt::limitSettings()
{
    // pixelsPerStep makes stepSize a divisor for drags and wheel turns, so it is held to its
    // limits here, and a corrected value is traced.
    const std::int32_t step = std::clamp(stepSize, kMinStepSize, kMaxStepSize);
    if (step != stepSize)
        QZ_STD::trace("%s stepSize %d out of range, using %d", name, stepSize, step);
    stepSize = step;
    // Works as a switch: a skin value of 7 becomes 1 and a negative one becomes 0.
    const std::int32_t steps = std::clamp(constSteps, 0, 1);
    if (steps != constSteps)
        QZ_STD::trace("%s constSteps %d out of range, using %d", name, constSteps, steps);
    constSteps = steps;
}

void QZ_View_KnobInt::setProperty(const char* propertyName, int id, const char* text)
{
    QZ_ViewControl::setProperty(propertyName, id, text);
    if (!propertyName || !text)
        return;
    // Text that is not a number reads as 0, which limitSettings then brings into range for
    // stepSize.
    const auto readInt = [text](std::int32_t* target) { *target = QZ_View_Knob::readPropertyInt(text); };
    const auto readFloat = [text](float* target) { *target = QZ_View_Knob::readPropertyFloat(text); };
    if (std::strcmp(propertyName, "constSteps") == 0)
        readInt(&constSteps);
    else if (std::strcmp(propertyName, "stepSize") == 0)
        readInt(&stepSize);
    else if (std::strcmp(propertyName, "angleValue1") == 0)
        readFloat(&angleValue1);
    else if (std::strcmp(propertyName, "angleValueN") == 0)
        readFloat(&angleValueN);
    // Runs after each property with a name and text, matched above or not, so the limits also hold
    // after the base call.
    limitSettings();
}
