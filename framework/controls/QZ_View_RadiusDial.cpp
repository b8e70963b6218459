// The radius dial: placing its graphic and dragging angle and radius.
#include "QZ_View_RadiusDial.h"

#include "QZ_Context.h"
#include "QZ_ControlPort.h"
#include "QZ_Graphic.h"
#include "QZ_STD.h"
#include "QZ_Types.h"
#include "QZ_ViewMan.h"

#include <algorithm>
#include <cmath>

const ControlTypeInfo QZ_View_RadiusDial::typeInfo = {"RadiusDial", 64.0f, 64.0f, 0x1700, &QZ_View_RadiusDial::create,
                                                      nullptr, static_cast<std::int32_t>(sizeof(QZ_View_RadiusDial))};

namespace
{
constexpr std::int32_t kValueTypes[] = {k_float, k_meta};
constexpr std::int32_t kMeterTypes[] = {k_meter};
const QZ_PortDefinition kPorts[] = {
    {0, "RadiusDial Angle", 2, kValueTypes},
    {1, "RadiusDial Radius", 2, kValueTypes},
    {2, "RadiusDial AngleMeter", 1, kMeterTypes},
    {3, "RadiusDial RadiusMeter", 1, kMeterTypes},
};
constexpr QZ_SlotName kGraphics[] = {"RadiusDialBackground", "RadiusDialBall", "RadiusDialMeter"};
enum
{
    kBackground = 0,
    kBall = 1,
    kMeter = 2
};
constexpr int kContextClick = 2;
constexpr float kPi = 3.14159265358979f;
} // namespace

QZ_ViewControl* QZ_View_RadiusDial::create(QZ_Object* parent, const QZ_Rect* bounds)
{
    return new QZ_View_RadiusDial(dynamic_cast<QZ_ViewMan*>(parent), bounds ? *bounds : QZ_Rect{0, 0, 64, 64});
}

QZ_View_RadiusDial::QZ_View_RadiusDial(QZ_ViewMan* owner, const QZ_Rect& r) : QZ_ViewControl(owner, r)
{
    factory = &QZ_View_RadiusDial::create;
    char label[32];
    QZ_STD::snprintf(label, sizeof label, "RadiusDial %d", static_cast<int>(objectId));
    setName(label);
    init(0, 4, kPorts, 0, nullptr, 0, nullptr, 3, kGraphics, true);
}

QZ_View_RadiusDial::~QZ_View_RadiusDial() = default;

// --- parameters ------------------------------------------------------------------------------------

void QZ_View_RadiusDial::connectParameterPort(int port, QZ_ParameterInfo* p)
{
    if (p && port == kAngle)
    {
        angleMinimum = p->minValue;
        angleMaximum = p->maxValue;
        angleDefault = p->defaultValue;
        const float r = angleMaximum - angleMinimum;
        if (r > 320.0f)
            sensitivity = 4.0f;
        else if (r > 190.0f)
            sensitivity = 3.0f;
        else if (r > 130.0f)
            sensitivity = 2.0f;
        else if (r < 8.0f)
            sensitivity = 0.04f;
        else if (r < 16.0f)
            sensitivity = 0.2f;
        else if (r < 75.0f)
            sensitivity = 0.4f;
        else
            sensitivity = 1.0f;
    }
    else if (p && port == kRadius)
    {
        radiusMinimum = p->minValue;
        radiusMaximum = p->maxValue;
        radiusDefault = p->defaultValue;
    }
    QZ_ViewControl::connectParameterPort(port, p);
}

void QZ_View_RadiusDial::setParameterValue(int port, float* value)
{
    if (value)
    {
        switch (port)
        {
        case kAngle: angle = *value; break;
        case kRadius: radius = *value; break;
        case kAngleMeter: angleMeter = *value; break;
        case kRadiusMeter: radiusMeter = *value; break;
        default: break;
        }
    }
    QZ_ViewControl::setParameterValue(port, value);
}

void QZ_View_RadiusDial::timer()
{
    if (getParamInfo(kAngleMeter))
        if (float* live = getValuePointer(kAngleMeter); live && std::fabs(angleMeter - *live) > 0.01f)
            setParameterValue(kAngleMeter, live);
    // The radius meter redraws only on changes above one unit.
    if (getParamInfo(kRadiusMeter))
        if (float* live = getValuePointer(kRadiusMeter); live && std::fabs(radiusMeter - *live) > 1.0f)
            setParameterValue(kRadiusMeter, live);
}

// --- geometry ---------------------------------------------------------------------------------------

QZ_Rect QZ_View_RadiusDial::placeGraphic(float gw, float gh, float angleValue, float radiusValue) const
{
    const float x0 = bounds.x + (bounds.w - gw) / 2.0f;
    const float y0 = bounds.y + (bounds.h - gh) / 2.0f;
    // Value 0 lies 45 degrees left of straight up; one turn per angle maximum, clockwise.
    const float phi = angleValue / angleMaximum * 2.0f * kPi - kPi / 4.0f;
    const float d = (bounds.w - gw) * 0.5f * radiusValue / radiusMaximum;
    if (!std::isfinite(phi) || !std::isfinite(d))
        return QZ_Rect{x0, y0, gw, gh};
    return QZ_Rect{x0 + std::sin(phi) * d, y0 - std::cos(phi) * d, gw, gh};
}

float QZ_View_RadiusDial::wrapAngle(float a) const
{
    // The turns are counted at once: a maximum of 0 or less has no turn to wrap by.
    if (!(angleMaximum > 0.0f) || !std::isfinite(a))
        return a;
    if (a < 0.0f)
        a += std::ceil(-a / angleMaximum) * angleMaximum;
    if (a > angleMaximum)
        a -= std::ceil((a - angleMaximum) / angleMaximum) * angleMaximum;
    return a;
}

// --- mouse --------------------------------------------------------------------------------------------

bool QZ_View_RadiusDial::mouseDown(const QZ_Point& point, int modifiers)
{
    pressX = point.x;
    pressY = point.y;
    if (modifiers & kContextClick)
    {
        if (!viewMan)
            return false;
        const int m = viewMan->beginMenu(this, point, 0);
        buildContextMenu(m);
        buildAssignMenu(m);
        return viewMan->runMenu();
    }
    if (QZ_Graphic* ball = graphics ? graphics[kBall] : nullptr)
    {
        const QZ_Rect r = placeGraphic(ball->getWidth(), ball->getHeight(), angle, radius);
        if (point.x >= r.x && point.x <= r.x + r.w && point.y >= r.y && point.y <= r.y + r.h)
        {
            float v = radius;
            sendValue(kRadius, &v);
            ballX = r.x + r.w / 2.0f;
            ballY = r.y + r.h / 2.0f;
            ballGrabbed = true;
            return true;
        }
    }
    dragStartAngle = angle;
    ballGrabbed = false;
    float v = angle;
    sendValue(kAngle, &v);
    return true;
}

void QZ_View_RadiusDial::mouseDrag(const QZ_Point& point)
{
    QZ_Graphic* ball = graphics ? graphics[kBall] : nullptr;
    if (ballGrabbed && ball)
    {
        ballX += point.x - pressX;
        ballY += point.y - pressY;
        pressX = point.x;
        pressY = point.y;
        const float dx = bounds.x + bounds.w / 2.0f - ballX;
        const float dy = bounds.y + bounds.h / 2.0f - ballY;
        const float travel = (bounds.w - ball->getWidth()) * 0.5f;
        // A ball as wide as the dial has no radial travel: it stays at the centre.
        float r = travel > 0.0f ? std::sqrt(dx * dx + dy * dy) / travel * radiusMaximum : 0.0f;
        r = std::min(r, radiusMaximum);
        float a = wrapAngle((0.125f - std::atan2(dx, dy) / (2.0f * kPi)) * angleMaximum);
        setValue(kAngle, &a);
        setValue(kRadius, &r);
        return;
    }
    float a = wrapAngle((pressY - point.y) * 0.5f * sensitivity + dragStartAngle);
    if (a != angle)
        setValue(kAngle, &a);
}

void QZ_View_RadiusDial::mouseUp(const QZ_Point& point)
{
    mouseDrag(point);
}

// --- drawing ------------------------------------------------------------------------------------------

void QZ_View_RadiusDial::draw(QZ_Context* context)
{
    if (!context || !graphics)
        return;
    if (QZ_Graphic* background = graphics[kBackground])
        background->draw(context, bounds, 1.0f);
    // The engine's position lies under the ball.
    if (QZ_Graphic* meter = graphics[kMeter])
        meter->draw(context, placeGraphic(meter->getWidth(), meter->getHeight(), angleMeter, radiusMeter), 1.0f);
    if (QZ_Graphic* ball = graphics[kBall])
        ball->draw(context, placeGraphic(ball->getWidth(), ball->getHeight(), angle, radius), 1.0f);
}
