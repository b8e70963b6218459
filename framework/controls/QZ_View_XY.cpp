// The XY pad: drawing the point and setting both parameters on press and drag.
#include "QZ_View_XY.h"

#include "QZ_Colour.h"
#include "QZ_Context.h"
#include "QZ_ControlPort.h"
#include "QZ_Graphic.h"
#include "QZ_MenuItem.h"
#include "QZ_STD.h"
#include "QZ_Types.h"
#include "QZ_ViewMan.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr std::int32_t kValueTypes[] = {k_float, k_meta};
const QZ_PortDefinition kPorts[] = {
    {0, "X Value", 2, kValueTypes},
    {1, "Y Value", 2, kValueTypes},
};
constexpr QZ_SlotName kColourNames[] = {"Background", "Border", "Value"};
constexpr QZ_SlotName kGraphicNames[] = {"XYBackground", "XYPuck"};
enum
{
    kColourBackground,
    kColourBorder,
    kColourValue,
};
enum
{
    kGraphicBackground,
    kGraphicPuck,
};
constexpr int kContextClick = 2;
constexpr int kMenuCommand = 5;
} // namespace

const ControlTypeInfo QZ_View_XY::typeInfo = {"XY", 167.0f, 167.0f, 0x1700, &QZ_View_XY::create, nullptr,
                                              static_cast<std::int32_t>(sizeof(QZ_View_XY))};

QZ_ViewControl* QZ_View_XY::create(QZ_Object* parent, const QZ_Rect* bounds)
{
    return new QZ_View_XY(dynamic_cast<QZ_ViewMan*>(parent), bounds ? *bounds : QZ_Rect{0, 0, 167, 167});
}

QZ_View_XY::QZ_View_XY(QZ_ViewMan* owner, const QZ_Rect& r) : QZ_ViewControl(owner, r)
{
    factory = &QZ_View_XY::create;
    char label[32];
    QZ_STD::snprintf(label, sizeof label, "XY %d", static_cast<int>(objectId));
    setName(label);
    init(0, 2, kPorts, 0, nullptr, 3, kColourNames, 2, kGraphicNames, false);
}

void QZ_View_XY::connectParameterPort(int port, QZ_ParameterInfo* parameter)
{
    if (parameter && port == kPortX)
    {
        xMin = parameter->minValue;
        xMax = parameter->maxValue;
        xDefault = parameter->defaultValue;
    }
    else if (parameter && port == kPortY)
    {
        yMin = parameter->minValue;
        yMax = parameter->maxValue;
        yDefault = parameter->defaultValue;
    }
    QZ_ViewControl::connectParameterPort(port, parameter);
}

void QZ_View_XY::setParameterValue(int port, float* value)
{
    if (value && port == kPortX)
        x = *value;
    else if (value && port == kPortY)
        y = *value;
    QZ_ViewControl::setParameterValue(port, value);
}

void QZ_View_XY::mouseDoubleClick(const QZ_Point& /*point*/, int /*modifiers*/)
{
    float vx = xDefault;
    float vy = yDefault;
    setValue(kPortX, &vx);
    setValue(kPortY, &vy);
}

bool QZ_View_XY::mouseDown(const QZ_Point& point, int modifiers)
{
    lastPress = point;
    if (modifiers & kContextClick)
    {
        if (viewMan)
        {
            viewMan->beginMenu(this, point, 0);
            buildContextMenu(0);
            addSetupMenuItems();
            viewMan->runMenu();
        }
        return false;
    }
    mouseDrag(point);
    return true;
}

void QZ_View_XY::mouseDrag(const QZ_Point& point)
{
    const float innerW = bounds.w - 7.0f;
    const float innerH = bounds.h - 7.0f;
    const float fx = innerW > 0.0f ? std::clamp((point.x - (bounds.x + 3.0f)) / innerW, 0.0f, 1.0f) : 0.0f;
    const float fy = innerH > 0.0f ? std::clamp(1.0f - (point.y - (bounds.y + 3.0f)) / innerH, 0.0f, 1.0f) : 0.0f;
    float vx = xMin + fx * (xMax - xMin);
    float vy = yMin + fy * (yMax - yMin);
    if (vx != x)
        setValue(kPortX, &vx);
    if (vy != y)
        setValue(kPortY, &vy);
}

bool QZ_View_XY::handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry)
{
    if (menuValue == 0 && index != 0 && entry && (entry->value & 0xFFFF) == kMenuCommand &&
        (entry->value >> 16) >= kFirstSetupItem)
    {
        runSetupItem(entry->value >> 16);
        return true;
    }
    return QZ_ViewControl::handleMenuCommand(point, menuValue, index, entry);
}

void QZ_View_XY::addControl(QZ_ViewControl* child, std::uint32_t layers, bool /*relative*/)
{
    QZ_ViewControl::addControl(child, layers, true);
}

void QZ_View_XY::draw(QZ_Context* context)
{
    if (!context)
        return;
    QZ_Rect r = bounds;
    if (QZ_Colour* c = getColour(kColourBackground))
    {
        context->setPaint(c);
        context->fillRect(&r);
    }
    if (QZ_Colour* c = getColour(kColourBorder))
    {
        context->setPaint(c);
        QZ_Rect frame{bounds.x + 0.5f, bounds.y + 0.5f, bounds.w - 1.0f, bounds.h - 1.0f};
        context->strokeRect(&frame, 0.8f);
    }
    if (QZ_Graphic* g = getGraphic(kGraphicBackground))
        g->draw(context, bounds, 0.0f);
    const float fx = getFractionX();
    const float fy = getFractionY();
    if (QZ_Graphic* puck = getGraphic(kGraphicPuck))
    {
        const float pw = puck->getWidth();
        const float ph = puck->getHeight();
        puck->draw(context, QZ_Rect{bounds.x + (bounds.w - pw) * fx, bounds.y + (bounds.h - ph) * (1.0f - fy), pw, ph},
                   0.0f);
    }
    else if (QZ_Colour* c = getColour(kColourValue))
    {
        context->setPaint(c);
        QZ_Rect dot{bounds.x + (bounds.w - 7.0f) * fx + 0.5f, bounds.y + (bounds.h - 7.0f) * (1.0f - fy) + 0.5f, 6.0f,
                    6.0f};
        context->strokeRect(&dot, 0.8f);
    }
}
