// The light: position and colour, and lighting and occlusion of surface points.
#include "QZ_ViewLight.h"

#include "QZ_Colour.h"
#include "QZ_Context.h"
#include "QZ_Geometry3D.h"
#include "QZ_PropertyDescriptor.h"
#include "QZ_STD.h"
#include "QZ_ViewMan.h"
#include "QZ_ViewPrimitive.h"

#include <cmath>

namespace
{
constexpr char kLightSlots[1][32] = {"Light"};

// Marks lights and primitives among a pane's children.
constexpr std::uint32_t kLightOrPrimitiveFlag = 0x10000;

// The direction from `from` to `to`; straight down when the points coincide.
QZ_Point3 unitDirection(const QZ_Point3& from, const QZ_Point3& to, float* distanceSquared)
{
    const QZ_Point3 d = to - from;
    *distanceSquared = lengthSquared(d);
    // Written as a negated comparison so that a NaN distance also takes the fixed direction
    // instead of reaching the division.
    if (!(*distanceSquared > 0.0f))
        return {0.0f, 0.0f, -1.0f};
    return d * (1.0f / std::sqrt(*distanceSquared));
}
} // namespace

const ControlTypeInfo QZ_ViewLight::typeInfo = {"ViewLight", 128.0f, 32.0f, 0, &QZ_ViewLight::create, nullptr,
                                                static_cast<std::int32_t>(sizeof(QZ_ViewLight))};

QZ_ViewControl* QZ_ViewLight::create(QZ_Object* parent, const QZ_Rect* bounds)
{
    return new QZ_ViewLight(dynamic_cast<QZ_ViewMan*>(parent), bounds ? *bounds : QZ_Rect{});
}

bool QZ_ViewLight::isLight(const QZ_ViewControl* control)
{
    // Compares the address of the type record, so a subclass that answers its own record is not
    // taken for a light.
    return control && control->getControlTypeInfo() == &typeInfo;
}

QZ_ViewLight::QZ_ViewLight(QZ_ViewMan* owner, const QZ_Rect& r) : QZ_ViewControl(owner, r)
{
    char label[32];
    QZ_STD::snprintf(label, sizeof label, "ViewLight %d", static_cast<int>(objectId));
    setName(label);
    factory = &QZ_ViewLight::create;
    init(kLightOrPrimitiveFlag, 0, nullptr, 0, nullptr, 1, kLightSlots, 0, nullptr, false);
}

QZ_ViewLight::~QZ_ViewLight() = default;

QZ_Rect* QZ_ViewLight::getDrawBounds()
{
    const auto* parent = dynamic_cast<const QZ_ViewControl*>(getParent());
    drawArea = parent ? parent->getBounds() : bounds;
    return &drawArea;
}

int QZ_ViewLight::getProperties(QZ_PropertyDescriptor* table)
{
    using P = QZ_PropertyDescriptor;
    // The rows go behind those of the base control, so the caller's table needs room for eight
    // more. Each row holds the address of a live field, so the table must not be used after the
    // light is gone.
    int n = QZ_ViewControl::getProperties(table);
    table[n++] = {P::kFloat, "x", nullptr, &x, -100.0f, 100.0f, 0.0f, 1.0f, 0};
    table[n++] = {P::kFloat, "y", nullptr, &y, -100.0f, 100.0f, 0.0f, 1.0f, 0};
    table[n++] = {P::kFloat, "z", nullptr, &z, -100.0f, 100.0f, 0.0f, 1.0f, 0};
    table[n++] = {P::kFloat, "brightness", nullptr, &brightness, 0.0f, 100.0f, 1.0f, 0.01f, 0};
    table[n++] = {P::kFloat, "fallOff", nullptr, &fallOff, 0.0f, 1.0f, 1.0f, 0.01f, 0};
    table[n++] = {P::kFloat, "specularity", nullptr, &specularity, 0.0f, 1.0f, 1.0f, 0.01f, 0};
    table[n++] = {P::kFloat, "softness", nullptr, &softness, 0.0f, 10.0f, 1.0f, 0.01f, 0};
    table[n++] = {P::kFloat, "size", nullptr, &size, 1.0f, 100.0f, 1.0f, 0.01f, 0};
    return n;
}

QZ_Colour* QZ_ViewLight::findLightColour() const
{
    if (QZ_Colour* slot = getColour(0))
        return slot;
    return viewMan ? viewMan->getColour("white") : nullptr;
}

void QZ_ViewLight::prepare()
{
    lightColour = findLightColour();
    // Softness 1 gives 0.5 and softness 3 gives 0.125. A later change of softness or of the colour
    // slot shows only after the next prepare.
    exponentFactor = 1.0f / std::pow(2.0f, softness);
}

QZ_Point3 QZ_ViewLight::computePosition()
{
    // The offset is squared with its sign kept, for fine steps near the centre and a long reach
    // outside: x = -3 moves the light by -9, so with bounds.x 100 and width 50 it stands at 116.
    position[0] = x * std::fabs(x) + bounds.x + bounds.w / 2.0f;
    position[1] = y * std::fabs(y) + bounds.y + bounds.h / 2.0f;
    position[2] = z * std::fabs(z);
    return {position[0], position[1], position[2]};
}

bool QZ_ViewLight::isOccluded(QZ_Context* context, QZ_ViewPrimitive* lit, const QZ_Point3& from,
                              const QZ_Point3& direction, float distanceSquared)
{
    const int count = context ? context->getNumPrimitives() : 0;
    for (int i = 0; i < count; ++i)
    {
        auto* occluder = static_cast<QZ_ViewPrimitive*>(context->getPrimitive(i));
        if (!occluder || occluder == lit)
            continue;
        QZ_Point3 hit = from;
        float clearance = 10000.0f;
        // Hits beyond the lit point do not shade it; both distances stay squared, which orders
        // them the same without a square root.
        if (occluder->hitTest(from, direction, nullptr, &hit, &clearance, false) &&
            lengthSquared(hit - from) < distanceSquared)
            return true;
    }
    return false;
}

bool QZ_ViewLight::illuminateHard(QZ_Context* context, QZ_ViewPrimitive* primitive, float px, float py, float pz,
                                  QZ_Point3* direction, float* intensity)
{
    const QZ_Point3 light = computePosition();
    float distanceSquared = 0.0f;
    const QZ_Point3 unit = unitDirection(light, {px, py, pz}, &distanceSquared);
    // The ray runs from the light to the point. When something blocks it, the outputs keep
    // whatever the caller had in them.
    if (isOccluded(context, primitive, light, unit, distanceSquared))
        return false;
    *direction = unit;
    *intensity = brightness;
    return true;
}

bool QZ_ViewLight::illuminate(QZ_Context* context, QZ_ViewPrimitive* primitive, float px, float py, float pz,
                              QZ_Point3* direction, float* intensity)
{
    if (size == 1.0f)
        return illuminateHard(context, primitive, px, py, pz, direction, intensity);

    const QZ_Point3 light = computePosition();
    float distanceSquared = 0.0f;
    const QZ_Point3 unit = unitDirection(light, {px, py, pz}, &distanceSquared);
    float nearestSquared = distanceSquared;
    float clearance = 1000.0f;
    const int count = context ? context->getNumPrimitives() : 0;
    for (int i = 0; i < count; ++i)
    {
        auto* occluder = static_cast<QZ_ViewPrimitive*>(context->getPrimitive(i));
        if (!occluder || occluder == primitive)
            continue;
        // Tests that answer without writing their outputs leave a harmless miss.
        QZ_Point3 hit = light;
        float miss = 10000.0f;
        // The return value is ignored: a near miss matters here too, since its clearance shapes
        // the penumbra.
        occluder->hitTest(light, unit, nullptr, &hit, &miss, false);
        const float hitSquared = lengthSquared(hit - light);
        // Keeps the smallest clearance among the occluders nearer than the point, together with
        // that occluder's distance.
        if (distanceSquared > hitSquared && miss < clearance)
        {
            clearance = miss;
            nearestSquared = hitSquared;
        }
    }
    // With size 2, squared distances 100 and 50 and clearance 0.5, v is 2 * 0.125 = 0.25, and the
    // intensity becomes 0.625 of the brightness. A v of -1 is full shadow, 1 is full light.
    float v = (distanceSquared / nearestSquared) * (clearance / (size * size));
    // An undefined ratio (point or occluder at the light) counts as unshadowed.
    if (std::isnan(v))
        v = 1.0f;
    v = v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
    *intensity = brightness * 0.5f * (v + 1.0f);
    *direction = unit;
    // Full shadow and a brightness of 0 both answer false, though the outputs are written by then.
    return *intensity != 0.0f;
}

bool QZ_ViewLight::illuminateSampled(QZ_Context* context, QZ_ViewPrimitive* primitive, float px, float py, float pz,
                                     QZ_Point3* direction, float* intensity)
{
    static constexpr float kOffsets[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
    const QZ_Point3 light = computePosition();
    const float spread = size * size;
    QZ_Point3 sum;
    float intensitySum = 0.0f;
    for (const auto& offset : kOffsets)
    {
        // The corners lie size squared away on x and y, at the light's own depth: size 3 puts them
        // at plus and minus 9.
        const QZ_Point3 sample = light + QZ_Point3{offset[0], offset[1], 0.0f} * spread;
        float distanceSquared = 0.0f;
        const QZ_Point3 unit = unitDirection(sample, {px, py, pz}, &distanceSquared);
        if (isOccluded(context, primitive, sample, unit, distanceSquared))
            continue;
        sum = sum + unit;
        intensitySum += brightness;
    }
    // Blocked samples add nothing, but the sum is still divided by four: with brightness 1 and
    // three free samples the intensity is 0.75. The direction averages the free samples only.
    if (intensitySum == 0.0f)
        return false;
    *direction = normalised(sum);
    *intensity = intensitySum * 0.25f;
    return true;
}
