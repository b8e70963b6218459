// The meta range: drawing the assignment's handles and dragging its range.
#include "QZ_View_MetaRange.h"

#include "QZ_Colour.h"
#include "QZ_Context.h"
#include "QZ_ControlPort.h"
#include "QZ_Graphic.h"
#include "QZ_GuiMessage.h"
#include "QZ_MenuItem.h"
#include "QZ_STD.h"
#include "QZ_Types.h"
#include "QZ_ViewMan.h"
#include "QZ_View_Interface.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// Edits one modulation assignment: two handles set how far the target parameter may be moved, and
// a marker shows and changes the target itself. A value arriving at the Param port selects the
// target and resizes both handle ranges, and drawing, hit testing and dragging then work from
// those ranges. Handle moves go out through setValue, while the target is not a port of this
// control and is written straight to the core. The timer polls the target and axis values and asks
// for a redraw when one has changed.
constexpr std::int32_t kFloatTypes[] = {k_float};
constexpr std::int32_t kReferenceTypes[] = {k_reference};
// The first number of each entry equals the matching value of the class's Port enum, by which the
// rest of the code addresses the ports.
const QZ_PortDefinition kPorts[] = {
    {0, "Upper", 1, kFloatTypes},
    {1, "Lower", 1, kFloatTypes},
    {2, "Param", 1, kReferenceTypes},
};
constexpr QZ_SlotName kColourNames[] = {"Background", "Border", "Value", "MetaLine"};
constexpr QZ_SlotName kGraphicNames[] = {"MetaRangeBackground", "MetaRangeUpper", "MetaRangeLower", "MetaUniPolar",
                                         "MetaBiPolar"};
enum
{
    // These values index kColourNames, so both lists must keep the same order; the graphic slots
    // below pair with kGraphicNames in the same way.
    kColourBackground,
    kColourBorder,
    kColourValue,
    kColourMetaLine,
};
enum
{
    kGraphicBackground,
    kGraphicUpper,
    kGraphicLower,
    kGraphicUniPolar,
    kGraphicBiPolar,
};
// The axis parameters by the tens digit of an assignment's number.
constexpr const char* kAxisNames[8] = {"X_1", "Y_1", "X_2", "Y_2", "X_3", "Y_3", "X_4", "Y_4"};
} // namespace

int QZ_View_MetaRange::presetCycle = 0;
// The address of this buffer also serves as a token: receiveMessage compares the message's data
// pointer with it to recognise the rename input.
char QZ_View_MetaRange::renameText[kRenameCapacity] = {};

const ControlTypeInfo QZ_View_MetaRange::typeInfo = {"MetaRange", 167.0f, 167.0f, 0x1700, &QZ_View_MetaRange::create,
                                                     nullptr, static_cast<std::int32_t>(sizeof(QZ_View_MetaRange))};

QZ_ViewControl* QZ_View_MetaRange::create(QZ_Object* parent, const QZ_Rect* bounds)
{
    // The cast gives null when the parent is not a view manager, which is why later code tests
    // viewMan before using it.
    return new QZ_View_MetaRange(dynamic_cast<QZ_ViewMan*>(parent), bounds ? *bounds : QZ_Rect{0, 0, 167, 167});
}

QZ_View_MetaRange::QZ_View_MetaRange(QZ_ViewMan* owner, const QZ_Rect& r) : QZ_ViewControl(owner, r)
{
    factory = &QZ_View_MetaRange::create;
    char label[32];
    QZ_STD::snprintf(label, sizeof label, "MetaRange %d", static_cast<int>(objectId));
    setName(label);
    // The counts 3, 4 and 5 are the lengths of kPorts, kColourNames and kGraphicNames and must
    // change together with those tables.
    init(0, 3, kPorts, 0, nullptr, 4, kColourNames, 5, kGraphicNames, true);
}

void QZ_View_MetaRange::connectParameterPort(int port, QZ_ParameterInfo* parameter)
{
    if (parameter && port == kPortUpper)
    {
        upper.takeRange(*parameter);
        // One byte longer than the source field and zero-filled, so sscanf gets a terminated
        // string even when the name fills its field completely.
        char shortName[sizeof parameter->shortName + 1] = {};
        std::memcpy(shortName, parameter->shortName, sizeof parameter->shortName);
        int number = 0;
        // Cleared before the name is parsed, so a parameter with another kind of name leaves no
        // axis from an earlier connection.
        axisParameter = nullptr;
        QZ_View_Interface* core = viewMan ? viewMan->getViewInterface() : nullptr;
        // The tens digit picks the axis: "ML23" gives 23, 23 / 10 = 2, and entry 1 of the table is
        // "Y_1". The check for 1 to 8 keeps the table index inside its eight entries.
        if (core && std::sscanf(shortName, "ML%d", &number) == 1 && number / 10 >= 1 && number / 10 <= 8)
            axisParameter = core->findParameter("PCore", kAxisNames[number / 10 - 1]);
    }
    else if (parameter && port == kPortLower)
        lower.takeRange(*parameter);
    QZ_ViewControl::connectParameterPort(port, parameter);
}

void QZ_View_MetaRange::setParameterValue(int port, float* value)
{
    invalidate();
    if (port == kPortUpper && value)
        upper.value = *value;
    else if (port == kPortLower && value)
        lower.value = *value;
    else if (port == kPortParam && value)
    {
        QZ_View_Interface* core = viewMan ? viewMan->getViewInterface() : nullptr;
        // The target's index travels as a float, so it is rounded to the nearest integer below:
        // 11.9999 becomes 12, not 11. The limit of 2.0e9 keeps the conversion within the range of
        // a 32-bit int. If no parameter is found, the previous target and ranges stay as they are.
        const float index = *value;
        // Written as a negated comparison so that NaN also lands here along with negative indices.
        // Both mean no target, and the handles return to 0 in a range of -100 to 100.
        if (!(index >= 0.0f))
        {
            target = nullptr;
            upper.value = lower.value = 0.0f;
            upper.min = lower.min = -100.0f;
            upper.max = lower.max = 100.0f;
            upper.defaultValue = lower.defaultValue = 0.0f;
        }
        else if (QZ_ParameterInfo* info =
                     core && index < 2.0e9f ? core->getParameterInfo(static_cast<int>(std::floor(index + 0.5f)), false)
                                            : nullptr)
        {
            target = info;
            // The handles hold offsets from the target's value, so each may reach the full span in
            // either direction: a target of 0 to 127 gives handle ranges of -127 to 127.
            const float r = info->maxValue - info->minValue;
            // Only a range symmetric around zero, such as -64 to 64, counts as bipolar; this
            // chooses the marker graphic.
            bipolar = info->maxValue == -info->minValue;
            upper.min = lower.min = -r;
            upper.max = lower.max = r;
            upper.defaultValue = lower.defaultValue = 0.0f;
            // The new range is also written into the connected parameters' own descriptions, so
            // other readers of those descriptions see it too.
            for (int p : {kPortUpper, kPortLower})
                if (QZ_ParameterInfo* bound = getParamInfo(p))
                {
                    bound->minValue = -r;
                    bound->maxValue = r;
                    bound->defaultValue = 0.0f;
                }
            // Values left from a wider range are pulled into the new one. This touches the local
            // copies only; nothing is sent from here.
            upper.value = std::clamp(upper.value, -r, r);
            lower.value = std::clamp(lower.value, -r, r);
            if (const float* live = core->getParameterValuePointer(info->ParamID))
                targetValue = *live;
        }
    }
    QZ_ViewControl::setParameterValue(port, value);
}

// --- geometry ------------------------------------------------------------------------------------------------------

float QZ_View_MetaRange::upperHandleX() const
{
    // The track is inset by 3.5 on both sides, half the width of a handle, so a handle at either
    // end stays inside the bounds. With a width of 167 the track is 160 long and a fraction of 0.5
    // lies at 83.5.
    return bounds.x + 3.5f + (bounds.w - 7.0f) * upper.fraction();
}

float QZ_View_MetaRange::lowerHandleX() const
{
    return bounds.x + 3.5f + (bounds.w - 7.0f) * lower.fraction();
}

QZ_Graphic* QZ_View_MetaRange::markerGraphic() const
{
    return getGraphic(bipolar ? kGraphicBiPolar : kGraphicUniPolar);
}

float QZ_View_MetaRange::targetFraction() const
{
    return target ? QZ_PadRange::fractionOf(targetValue, target->minValue, target->maxValue) : 0.0f;
}

QZ_Rect QZ_View_MetaRange::markerRect() const
{
    QZ_Graphic* g = markerGraphic();
    if (!g || !target)
        return QZ_Rect{};
    const float gw = g->getWidth();
    const float gh = g->getHeight();
    // The marker slides under the fixed centre line, which cuts it at the target's fraction of its
    // width. With the control 167 wide at x 0 and a graphic 160 wide, a fraction of 0.25 puts the
    // left edge at 43.5, and 43.5 + 40 is the centre, 83.5. A rising value therefore moves the
    // marker left.
    return QZ_Rect{bounds.x + bounds.w / 2.0f - gw + gw * (1.0f - targetFraction()), bounds.y + (bounds.h - gh) / 2.0f,
                   gw, gh};
}

// --- mouse ---------------------------------------------------------------------------------------------------------

bool QZ_View_MetaRange::mouseDown(const QZ_Point& point, int /*modifiers*/)
{
    lastPress = point;
    dragMode = kNoDrag;
    const float top = bounds.y;
    const float bottom = bounds.y + bounds.h;
    // Squared distances to the handles' bases, the upper one on the top edge and the lower one on
    // the bottom edge. Comparing squares saves the root, so the limit of 100 below means 10 units.
    const float du = (point.x - upperHandleX()) * (point.x - upperHandleX()) + (point.y - top) * (point.y - top);
    const float dl =
        (point.x - lowerHandleX()) * (point.x - lowerHandleX()) + (point.y - bottom) * (point.y - bottom);
    if (dl > du)
    {
        if (du < 100.0f)
            dragMode = kDragUpper;
    }
    else if (dl < 100.0f)
        dragMode = kDragLower;
    // The marker is tried only when no handle was hit, because it can lie beneath them and would
    // otherwise take their presses.
    if (dragMode == kNoDrag && target)
    {
        const QZ_Rect marker = markerRect();
        if (marker.w > 0.0f && point.x >= marker.x && point.x < marker.x + marker.w && point.y >= marker.y &&
            point.y < marker.y + marker.h)
        {
            dragMode = kDragTarget;
            dragStartValue = targetValue;
        }
    }
    return dragMode != kNoDrag;
}

void QZ_View_MetaRange::mouseDrag(const QZ_Point& point)
{
    const float track = bounds.w - 7.0f;
    const float f = QZ_PadRange::trackPlace(point.x, bounds.x, bounds.w);
    if (dragMode == kDragUpper)
    {
        float v = upper.at(f);
        // Unchanged values are not sent again while the pointer moves within the same step or
        // beyond the end of the track.
        if (v != upper.value)
            setValue(kPortUpper, &v);
    }
    else if (dragMode == kDragLower)
    {
        float v = lower.at(f);
        if (v != lower.value)
            setValue(kPortLower, &v);
    }
    else if (dragMode == kDragTarget && target && point.x != lastPress.x && track > 0.0f)
    {
        QZ_View_Interface* core = viewMan ? viewMan->getViewInterface() : nullptr;
        // The sign is negative because the marker moves left as the value rises. Travel is
        // measured from the press: with a target of 0 to 100 and a track of 160, moving 16 to the
        // right lowers the starting value by 10.
        float v = dragStartValue - (target->maxValue - target->minValue) / track * (point.x - lastPress.x);
        v = std::clamp(v, std::min(target->minValue, target->maxValue), std::max(target->minValue, target->maxValue));
        if (v != targetValue && core)
        {
            const int index = target->ParamID;
            core->view_setParameter(index, &v);
            core->extern_setParameter(index, &v, false);
            // Stored at once, so the next timer tick finds no difference from the value just
            // written and asks for no second redraw.
            targetValue = v;
            invalidate();
        }
    }
}

void QZ_View_MetaRange::mouseDoubleClick(const QZ_Point& /*point*/, int /*modifiers*/)
{
    if (isInEditMode())
    {
        renameText[0] = 0;
        if (viewMan)
            viewMan->beginTextInput(this, kRenameCapacity - 1, renameText, renameText, false);
        return;
    }
    // The other two presets need a target to compute from, so without one each double click gives
    // the defaults.
    if (!target)
        presetCycle = 0;
    float u = upper.defaultValue;
    float l = lower.defaultValue;
    if (target && presetCycle == 1)
    {
        // Offsets that take the target exactly to its ends. For a target of 0 to 100 standing at
        // 30, this step gives upper -30 and lower 70, an inverted sweep; the next step swaps the
        // two.
        u = target->minValue - targetValue;
        l = target->maxValue - targetValue;
    }
    else if (target && presetCycle == 2)
    {
        l = target->minValue - targetValue;
        u = target->maxValue - targetValue;
    }
    setValue(kPortUpper, &u);
    setValue(kPortLower, &l);
    presetCycle = (presetCycle + 1) % 3;
}

void QZ_View_MetaRange::receiveMessage(QZ_Object* sender, int type, int value, void* data)
{
    if (type == QZ_GuiMessage::kTextEntered && isInEditMode() && data == renameText)
    {
        renameText[kRenameCapacity - 1] = 0;
        int number = -1;
        // Both digits come from one number: 23 gives n = 2 and m = 3, and so the parameters ML23,
        // MR23 and MT23. Text without a leading number or outside 11 to 88 leaves the connections
        // alone.
        if (std::sscanf(renameText, "%d", &number) == 1 && number >= 11 && number <= 88)
        {
            const int n = number / 10;
            const int m = number % 10;
            char parameter[16];
            QZ_STD::snprintf(parameter, sizeof parameter, "ML%d%d", n, m);
            connectParameter("Upper", "PCore", parameter, "generic");
            QZ_STD::snprintf(parameter, sizeof parameter, "MR%d%d", n, m);
            connectParameter("Lower", "PCore", parameter, "generic");
            QZ_STD::snprintf(parameter, sizeof parameter, "MT%d%d", n, m);
            connectParameter("Param", "PCore", parameter, "generic");
        }
    }
    QZ_ViewControl::receiveMessage(sender, type, value, data);
}

// --- timer, menu, children -----------------------------------------------------------------------------------------

void QZ_View_MetaRange::timer()
{
    if (!isVisible() || !target)
        return;
    QZ_View_Interface* core = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!core)
        return;
    const float* live = core->getParameterValuePointer(target->ParamID);
    // When the core has no value to offer, the last known one is kept, so the comparison below
    // sees no change.
    const float value = live ? *live : targetValue;
    if (axisParameter)
        if (const float* axis = core->getParameterValuePointer(axisParameter->ParamID); axis && *axis != axisValue)
        {
            // The target's value is taken over in the same pass, so one redraw covers both changes
            // and the later comparison can be skipped.
            axisValue = *axis;
            targetValue = value;
            invalidate();
            return;
        }
    if (value != targetValue)
    {
        targetValue = value;
        invalidate();
    }
}

bool QZ_View_MetaRange::handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry)
{
    if (menuValue == 0)
        return false;
    return QZ_ViewControl::handleMenuCommand(point, menuValue, index, entry);
}

void QZ_View_MetaRange::addControl(QZ_ViewControl* child, std::uint32_t layers, bool /*relative*/)
{
    // The caller's choice is ignored: children are always added with the relative flag set.
    QZ_ViewControl::addControl(child, layers, true);
}

// --- drawing -------------------------------------------------------------------------------------------------------

void QZ_View_MetaRange::draw(QZ_Context* context)
{
    if (!context)
        return;
    QZ_Rect r = bounds;
    if (QZ_Colour* c = getColour(kColourBackground))
    {
        context->setPaint(c);
        context->fillRect(&r);
    }
    if (QZ_Graphic* g = getGraphic(kGraphicBackground))
        g->draw(context, bounds, 0.0f);
    const float centreX = bounds.x + bounds.w / 2.0f;
    const float centreY = bounds.y + bounds.h / 2.0f;
    if (target)
    {
        if (QZ_Graphic* g = markerGraphic())
            g->draw(context, markerRect(), 0.0f);
        QZ_Colour* line = getColour(kColourMetaLine);
        if (axisParameter && line)
        {
            // The axis's sign selects the handle: positive values use the upper share of its
            // maximum, negative ones the lower share of its minimum. The zero tests avoid a
            // division by zero before a range is known.
            const float k = axisValue >= 0.0f ? (upper.max != 0.0f ? upper.value / upper.max : 0.0f)
                                              : (lower.min != 0.0f ? lower.value / lower.min : 0.0f);
            QZ_Point from{centreX, centreY};
            // The factor 0.005 makes an axis value of 100 at full share reach half the track. With
            // a width of 167, upper 50 of 100 and the axis at 100, the line runs 160 * 0.5 * 100 *
            // 0.005 = 40 to the right.
            QZ_Point to{centreX + (bounds.w - 7.0f) * k * axisValue * 0.005f, centreY};
            context->setPaint(line);
            context->drawLine(&from, &to, 0.8f);
        }
    }
    if (QZ_Colour* c = getColour(kColourBorder))
    {
        context->setPaint(c);
        QZ_Rect frame{bounds.x + 0.5f, bounds.y + 0.5f, bounds.w - 1.0f, bounds.h - 1.0f};
        context->strokeRect(&frame, 0.8f);
        QZ_Point bottom{centreX, bounds.y + bounds.h};
        QZ_Point top{centreX, bounds.y};
        context->drawLine(&bottom, &top, 0.8f);
    }
    if (QZ_Colour* c = getColour(kColourValue))
    {
        const float h2 = std::floor(bounds.h / 2.0f);
        const float top = bounds.y;
        const float bottom = bounds.y + bounds.h;
        const float ux = upperHandleX();
        const float lx = lowerHandleX();
        // Two triangles with their bases on the edges and their tips at half height, drawn last so
        // they stay visible above marker and frame. The half width of 3.5 matches the inset used
        // by upperHandleX and lowerHandleX.
        QZ_Point upperHandle[3] = {{ux - 3.5f, top}, {ux, top + h2}, {ux + 3.5f, top}};
        QZ_Point lowerHandle[3] = {{lx + 3.5f, bottom}, {lx, bottom - h2}, {lx - 3.5f, bottom}};
        context->setPaint(c);
        context->fillPolygon(upperHandle, 3, nullptr);
        context->fillPolygon(lowerHandle, 3, nullptr);
    }
}
