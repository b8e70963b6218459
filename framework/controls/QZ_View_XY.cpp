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
        x.takeRange(*parameter);
    else if (parameter && port == kPortY)
        y.takeRange(*parameter);
    QZ_ViewControl::connectParameterPort(port, parameter);
}

void QZ_View_XY::setParameterValue(int port, float* value)
{
    if (value && port == kPortX)
        x.value = *value;
    else if (value && port == kPortY)
        y.value = *value;
    QZ_ViewControl::setParameterValue(port, value);
}

void QZ_View_XY::mouseDoubleClick(const QZ_Point& /*point*/, int /*modifiers*/)
{
    float vx = x.defaultValue;
    float vy = y.defaultValue;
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
    const float fx = QZ_PadRange::trackPlace(point.x, bounds.x, bounds.w);
    // Y grows upwards.
    const float fy = bounds.h - 7.0f > 0.0f ? 1.0f - QZ_PadRange::trackPlace(point.y, bounds.y, bounds.h) : 0.0f;
    float vx = x.at(fx);
    float vy = y.at(fy);
    if (vx != x.value)
        setValue(kPortX, &vx);
    if (vy != y.value)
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
