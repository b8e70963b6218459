// The lit 3D primitive: hit tests, shading and rendering into the context.
#include "QZ_ViewPrimitive.h"

#include "QZ_Colour.h"
#include "QZ_Context.h"
#include "QZ_ControlPort.h"
#include "QZ_Geometry3D.h"
#include "QZ_PropertyDescriptor.h"
#include "QZ_STD.h"
#include "QZ_Types.h"
#include "QZ_ViewLight.h"
#include "QZ_ViewMan.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr std::int32_t kFloatType[] = {k_float};
// The port array points at kFloatType, so both tables need static lifetime; the constructor passes
// a port count of 1, which must follow any change here.
const QZ_PortDefinition kPrimitivePorts[] = {{0, "Value", 1, kFloatType}};
// The order is that of the Slot enum in the header, which prepare and renderSphere use to fetch
// colours: Diffuse is slot 0, Reflection slot 3. Reordering one without the other swaps the
// materials.
constexpr char kPrimitiveColours[4][32] = {"Diffuse", "Specular", "Ambient", "Reflection"};
constexpr char kPrimitiveGraphics[2][32] = {"Shape", "ReflectionMap"};

constexpr std::uint32_t kLightOrPrimitiveFlag = 0x10000;
// Sizes the light arrays on the stack in renderSphere and caps the loop in shade, so lights from
// the 33rd on add nothing to the picture.
constexpr int kMaxShadingLights = 32;

// Serves both as the fallback normal and as the axis and cap plane normal of the cylinder, so it
// must stay of unit length.
const QZ_Point3 kUp{0.0f, 0.0f, 1.0f};

// Red, green, blue, alpha; an absent colour reads as opaque white.
struct Rgba
{
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;
};
Rgba rgbaOf(const QZ_Colour* colour)
{
    if (!colour)
        return {};
    return {colour->getRed(), colour->getGreen(), colour->getBlue(), colour->getAlpha()};
}

// The slot's colour at gradient position 0; an empty slot gives opaque white.
Rgba slotColourAtStart(QZ_Colour* slot)
{
    if (!slot)
        return {};
    // The gradient is evaluated into a local colour, which leaves the slot as it was; the
    // components are copied out before the local goes away.
    QZ_Colour work;
    work.setFromGradient(slot, 0.0f);
    return rgbaOf(&work);
}

// 0..1, NaN counts as 0.
float limitUnit(float v)
{
    // NaN fails the first comparison and so becomes 0; with the tests the other way round it would
    // pass through to the integer casts of the callers.
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}

// Rounds to the nearest step after limiting: 0.5 gives 127.5 + 0.5 = 128, and 1 gives 255.5, cut
// to 255. Limiting first keeps the cast within the range of a byte.
std::uint8_t toByte(float c)
{
    return std::uint8_t(int(limitUnit(c) * 255.0f + 0.5f));
}

// A unit vector, or straight up when the vector has no direction.
QZ_Point3 unitOrUp(const QZ_Point3& v)
{
    const float l = length(v);
    // Written as a negated comparison so that a NaN length is caught together with zero; an
    // infinite length would scale the vector to zeros or NaN.
    if (!(l > 0.0f) || !std::isfinite(l))
        return kUp;
    return v * (1.0f / l);
}
} // namespace

// The address of this object is the type's identity: isPrimitive compares pointers, not names, so
// there must be one instance of it.
const ControlTypeInfo QZ_ViewPrimitive::typeInfo = {"ViewPrimitive", 128.0f, 32.0f, 0x1700,
                                                    &QZ_ViewPrimitive::create, nullptr,
                                                    static_cast<std::int32_t>(sizeof(QZ_ViewPrimitive))};

// A parent that is null or not a QZ_ViewMan gives a null owner, and null bounds give a default
// rectangle. The new object is handed to the caller.
QZ_ViewControl* QZ_ViewPrimitive::create(QZ_Object* parent, const QZ_Rect* bounds)
{
    return new QZ_ViewPrimitive(dynamic_cast<QZ_ViewMan*>(parent), bounds ? *bounds : QZ_Rect{});
}

bool QZ_ViewPrimitive::isPrimitive(const QZ_ViewControl* control)
{
    return control && control->getControlTypeInfo() == &typeInfo;
}

// Runs over the siblings twice, so that each light is registered before the first primitive,
// wherever the two stand among the children. Other kinds of control are passed over by the casts.
void QZ_ViewPrimitive::addLightsAndPrimitives(QZ_Context* context, QZ_ViewControl* firstChild)
{
    if (!context)
        return;
    for (QZ_Tree* node = firstChild; node; node = node->getNext())
        if (auto* light = dynamic_cast<QZ_ViewLight*>(node))
            context->addLight(light);
    for (QZ_Tree* node = firstChild; node; node = node->getNext())
        if (auto* primitive = dynamic_cast<QZ_ViewPrimitive*>(node))
            context->addPrimitive(primitive);
}

QZ_ViewPrimitive::QZ_ViewPrimitive(QZ_ViewMan* owner, const QZ_Rect& r) : QZ_ViewControl(owner, r)
{
    char label[32];
    QZ_STD::snprintf(label, sizeof label, "ViewPrimitive %d", static_cast<int>(objectId));
    setName(label);
    factory = &QZ_ViewPrimitive::create;
    // The counts 1, 4 and 2 are the lengths of the three tables and must be changed along with
    // them.
    init(kLightOrPrimitiveFlag, 1, kPrimitivePorts, 0, nullptr, 4, kPrimitiveColours, 2, kPrimitiveGraphics, false);
}

QZ_ViewPrimitive::~QZ_ViewPrimitive() = default;

// The answer points into this object and is overwritten by the next call. As it is a copy, a
// caller that alters it changes neither its own nor the parent's bounds.
QZ_Rect* QZ_ViewPrimitive::getDrawBounds()
{
    const auto* parent = dynamic_cast<const QZ_ViewControl*>(getParent());
    drawArea = parent ? parent->getBounds() : bounds;
    return &drawArea;
}

// Appends 15 entries behind those of the base class and returns the new total, so the table needs
// room for both. The entries hold the addresses of members and must not outlive the object. Values
// derived from these settings, such as bevelWidth and specularExponent, follow a change only when
// prepare runs again.
int QZ_ViewPrimitive::getProperties(QZ_PropertyDescriptor* table)
{
    using P = QZ_PropertyDescriptor;
    int n = QZ_ViewControl::getProperties(table);
    table[n++] = {P::kFloat, "specular", nullptr, &specular, 0.0f, 100.0f, 50.0f, 1.0f, 0};
    table[n++] = {P::kFloat, "specDepth", nullptr, &specDepth, 0.0f, 1.0f, 0.1f, 0.01f, 0};
    table[n++] = {P::kFloat, "ambient", nullptr, &ambient, 0.0f, 1.0f, 0.8f, 0.01f, 0};
    table[n++] = {P::kFloat, "diffuse", nullptr, &diffuse, 0.0f, 1.0f, 0.1f, 0.01f, 0};
    table[n++] = {P::kFloat, "reflection", nullptr, &reflection, 0.0f, 1.0f, 0.0f, 0.01f, 0};
    table[n++] = {P::kInt, "baseShape", nullptr, &baseShape, 0.0f, 3.0f, 0.0f, 1.0f, 0};
    table[n++] = {P::kInt, "capStyle", nullptr, &capStyle, 0.0f, 2.0f, 0.0f, 1.0f, 0};
    table[n++] = {P::kFloat, "radius", nullptr, &radius, 0.2f, 10.0f, 1.0f, 0.1f, 0};
    table[n++] = {P::kFloat, "bevel", nullptr, &bevel, 0.0f, 1.0f, 0.1f, 0.01f, 0};
    table[n++] = {P::kFloat, "extrusion", nullptr, &extrusion, 0.0f, 100.0f, 10.0f, 1.0f, 0};
    table[n++] = {P::kFloat, "extent1", nullptr, &extent1, 0.1f, 1.0f, 0.5f, 0.01f, 0};
    table[n++] = {P::kFloat, "extent2", nullptr, &extent2, 0.1f, 1.0f, 0.4f, 0.01f, 0};
    table[n++] = {P::kBool, "parent bounds", nullptr, &parentBounds, 0.0f, 1.0f, 1.0f, 1.0f, 0};
    table[n++] = {P::kFloat, "anisotropy_density", nullptr, &anisotropyDensity, 0.1f, 4.0f, 1.0f, 0.01f, 0};
    table[n++] = {P::kFloat, "anisotropy_height", nullptr, &anisotropyHeight, 0.0f, 2.0f, 1.0f, 0.01f, 0};
    return n;
}

// Turns settings and bounds into the cached values that the hit tests and shade read, so it has to
// run after a change of either and before render. The colour pointers are borrowed and are fetched
// anew at each call.
void QZ_ViewPrimitive::prepare()
{
    diffuseColour = getColour(kDiffuseSlot);
    // The diffuse colour comes first because the other three fall back to it. If it stays null,
    // rgbaOf reads it as opaque white.
    if (!diffuseColour && viewMan)
        diffuseColour = viewMan->getColour("white");
    specularColour = getColour(kSpecularSlot) ? getColour(kSpecularSlot) : diffuseColour;
    ambientColour = getColour(kAmbientSlot) ? getColour(kAmbientSlot) : diffuseColour;
    reflectionColour = getColour(kReflectionSlot) ? getColour(kReflectionSlot) : diffuseColour;

    // Squaring makes the upper part of the setting act more strongly: specular 5 gives a base of 2
    // and an exponent of 4, while 10 gives 4 and 16.
    const float base = specular * 0.4f;
    specularExponent = base * base;

    const float w = bounds.w;
    const float h = bounds.h;
    // The centre lies at the height of the top, not halfway up the body: it is the middle of the
    // cap for cylinder and box, and the middle of the ball for the sphere.
    centre = {bounds.x + w / 2.0f, bounds.y + h / 2.0f, extrusion};
    // The extents are measured from the centre to each side, so 0.5 spans the full size. With
    // bounds of 100 x 100 at 0, 0 and extents 0.5 and 0.4, the box runs from 0 to 100 in x and
    // from 10 to 90 in y.
    boxLow = {centre.x - w * extent1, centre.y - h * extent2, 0.0f};
    boxHigh = {centre.x + w * extent1, centre.y + h * extent2, extrusion};
    // A bevel of 1 takes a fifth of the width at each edge; with a width of 100 and a bevel of 0.5
    // the strip is 10 wide.
    bevelWidth = w * 0.2f * bevel;
}

// Derives the normal from the offset between hit and centre, without moving the hit itself: the
// cap stays flat in shape and only its shading is curved. A null normal means the caller does not
// need it.
void QZ_ViewPrimitive::capNormal(QZ_Point3* normal, const QZ_Point3& c, const QZ_Point3& hit)
{
    if (!normal)
        return;
    const QZ_Point3 d = c - hit;
    const float e = d.x * d.x + d.y * d.y;
    const float f = e + d.z * d.z;
    switch (capStyle)
    {
    case kDome: {
        // Reads the normal off a sphere of radius g around the centre. With radius 0.5 and a width
        // of 100, g is 50; a hit 30 away from the centre gives k = 40, and so a normal with a z of
        // 0.8.
        const float g = radius * bounds.w;
        const float rest = g * g - f;
        if (rest >= 0.0f)
        {
            const float k = std::sqrt(rest);
            *normal = unitOrUp(QZ_Point3{d.x, d.y, k});
            return;
        }
        *normal = kUp;
        return;
    }
    case kRipples: {
        // At the cap's centre the ripple has no direction: its normal points straight up.
        if (!(f > 0.0f))
        {
            *normal = kUp;
            return;
        }
        const float root = std::sqrt(f);
        // The tilt swings with the distance from the centre and repeats every 2 pi / density
        // units, about 628 for a density of 0.01.
        const float g = anisotropyDensity * root;
        const float s = std::sin(g);
        *normal = unitOrUp(QZ_Point3{d.x / root * s, d.y / root * s, (std::cos(g) + 1.0f) * anisotropyHeight});
        return;
    }
    // Takes kFlat and also any value outside the enum.
    default:
        *normal = kUp;
        return;
    }
}

// Finds the point of the line nearest to the centre and steps back from it to the surface. The
// direction must have unit length, since t is used as a distance along it. On a miss the hit is
// that nearest point and the normal is left alone.
bool QZ_ViewPrimitive::hitSphere(const QZ_Point3& o, const QZ_Point3& d, QZ_Point3* normal, QZ_Point3* hit,
                                 float* clearance)
{
    const float r = radius * bounds.w;
    QZ_Point3 foot;
    const QZ_Point3 far = o + d;
    const float u = centre.distanceToLine(o.x, o.y, o.z, far.x, far.y, far.z, &foot);
    *clearance = u - r;
    if (r < u)
    {
        *hit = foot;
        return false;
    }
    // Half the chord inside the sphere, by Pythagoras: a radius of 5 and a distance of 3 give 4.
    // Stepping back by it yields the entry point, not the exit. The test above keeps the root's
    // argument from going negative.
    const float t = std::sqrt(r * r - u * u);
    *hit = foot - d * t;
    if (normal)
        *normal = unitOrUp(*hit - centre);
    return true;
}

// Treats the ray in three ways: straight down, without a crossing of the cap plane, and slanting.
// The radius comes from extent2 and the width alone, so the height of the bounds and extent1 have
// no effect on it.
bool QZ_ViewPrimitive::hitCylinder(const QZ_Point3& o, const QZ_Point3& d, QZ_Point3* normal, QZ_Point3* hit,
                                   float* clearance, bool /*flag*/)
{
    const QZ_Point3 c = centre;
    const QZ_Point3 bottom{c.x, c.y, 0.0f};
    const float r = extent2 * bounds.w;
    const float r2 = r * r;

    QZ_Point3 top = o;
    float tTop = 0.0f;
    const int code = intersectLinePlane(o, d, c, kUp, &top, &tTop);
    const float topSquared = lengthSquared(c - top);
    // The rays of render take this way out. The exact comparisons hold because render passes these
    // very constants. The squares spare a root for the pixels outside the disc.
    if (d.x == 0.0f && d.y == 0.0f && d.z == -1.0f && topSquared < r2)
    {
        capNormal(normal, c, top);
        *clearance = std::sqrt(topSquared) - r;
        *hit = top;
        return true;
    }

    float s = 0.0f;
    float a = 0.0f;
    // s is the place of the closest approach along the ray and a the place along the axis, counted
    // from the cap, with positive values above it.
    const float dist = closestApproach(o, d, c, kUp, &s, &a);
    *clearance = dist - r;
    const QZ_Point3 q = o + d * s;

    if (code == 0)
    {
        *hit = q;
        if (a > 0.0f)
        {
            *clearance = dist;
            return false;
        }
        // The cap's height plus the offset along the axis gives the height above the ground; with
        // a height of 10, an offset of -12 gives -2, which is below the cylinder.
        const float k = length(c - bottom) + a;
        if (k < 0.0f)
        {
            *clearance = std::max(-k, dist);
            return false;
        }
        if (dist - r >= 0.0f)
            return false;
        *hit = q - d * std::sqrt(r2 - dist * dist);
        return true;
    }

    QZ_Point3 base = o;
    float tBottom = 0.0f;
    intersectLinePlane(o, d, bottom, QZ_Point3{0.0f, 0.0f, -1.0f}, &base, &tBottom);
    const float bottomSquared = lengthSquared(bottom - base);
    // A falling ray that crosses the cap plane within the disc enters through the top. Testing
    // this before the side gives the cap as the hit point.
    if (r2 > topSquared && d.z < 0.0f)
    {
        *hit = top;
        // When the cap is crossed after the closest approach, that approach lies above the body,
        // so the clearance is measured in the cap plane instead.
        if (tTop > s && dist - r != 0.0f)
            *clearance = std::sqrt(topSquared) - r;
        return true;
    }
    // The mirror case: a rising ray that enters through the bottom disc.
    if (r2 > bottomSquared && d.z > 0.0f)
    {
        *hit = base;
        if (tBottom > s && dist - r != 0.0f)
            *clearance = std::sqrt(bottomSquared) - r;
        return true;
    }
    // The order of the two crossings depends on whether the ray rises or falls, hence both forms.
    // The closest approach then lies between ground and cap, and a distance below the radius means
    // the ray passes through the wall.
    const bool between = (s > tTop && s < tBottom) || (s > tBottom && s < tTop);
    if (between && dist - r < 0.0f)
    {
        *clearance = dist - r;
        return true;
    }
    *clearance = 10000.0f;
    return false;
}

bool QZ_ViewPrimitive::hitBox(const QZ_Point3& o, const QZ_Point3& d, QZ_Point3* normal, QZ_Point3* hit,
                              float* clearance, bool /*flag*/)
{
    // For a unit direction, a z of exactly -1 means straight down. The hit is then found by a
    // footprint test, in which a ray exactly on an edge misses.
    if (d.z == -1.0f)
    {
        if (!(boxLow.x < o.x && o.x < boxHigh.x && boxLow.y < o.y && o.y < boxHigh.y))
            return false;
        *hit = {o.x, o.y, extrusion};
        if (!normal)
            return true;
        QZ_Point3 n;
        capNormal(&n, centre, *hit);
        const float b = bevelWidth;
        const float left = hit->x - boxLow.x;
        // Within the bevel the normal leans outwards in step with the distance from the edge: in a
        // strip 10 wide, a hit 4 inside gives z = 0.4 and x = -0.6. The footprint test made the
        // distance positive, so b is above zero in the division and a bevel of 0 skips these
        // blocks.
        if (b > left)
        {
            n.z = left / b;
            n.x = n.z - 1.0f;
        }
        const float right = boxHigh.x - hit->x;
        if (b > right)
        {
            n.z = right / b;
            n.x = 1.0f - n.z;
        }
        const float topEdge = hit->y - boxLow.y;
        // The y edges scale z where the x edges set it, so they must come second. In a corner the
        // two leanings then combine: z = 0.4 from the x edge and v = 0.5 here give z = 0.2 and y =
        // -0.5.
        if (b > topEdge)
        {
            const float v = topEdge / b;
            n.z *= v;
            n.y = v - 1.0f;
        }
        const float bottomEdge = boxHigh.y - hit->y;
        if (b > bottomEdge)
        {
            const float v = bottomEdge / b;
            n.z *= v;
            n.y = 1.0f - v;
        }
        // A z of 1 is the untouched flat normal, already of unit length; the others need scaling
        // after the bevel steps.
        if (n.z != 1.0f)
            n = unitOrUp(n);
        *normal = n;
        return true;
    }
    // Other rays are tested as a segment 4000 times the direction long, so a box beyond its end
    // counts as missed. The clearances of 100 and -100 carry a meaning in their sign, not in their
    // size.
    const QZ_Point3 end = o + d * 4000.0f;
    if (!intersectSegmentBox(boxLow, boxHigh, o, end, hit, normal))
    {
        *clearance = 100.0f;
        return false;
    }
    *clearance = -100.0f;
    return true;
}

// Cylinder and box go through virtual methods, so a derived class can replace either; the sphere
// test is not virtual. The cap style plays no part for the sphere.
bool QZ_ViewPrimitive::hitTest(const QZ_Point3& origin, const QZ_Point3& direction, QZ_Point3* normal,
                               QZ_Point3* hit, float* clearance, bool flag)
{
    switch (baseShape)
    {
    case kCylinder:
        return hitCylinder(origin, direction, normal, hit, clearance, flag);
    case kBox:
        return hitBox(origin, direction, normal, hit, clearance, flag);
    default:
        return hitSphere(origin, direction, normal, hit, clearance);
    }
}

// Starts from the ambient term, which needs no light, and adds a diffuse and a specular part for
// each light that reaches the hit. Without a context the ambient term is the whole result. The
// sums can exceed 1; render limits them.
void QZ_ViewPrimitive::shade(float rgb[3], QZ_Context* context, const QZ_Point3& view, const QZ_Point3& hit,
                             const QZ_Point3& normal)
{
    const Rgba ambientRgba = rgbaOf(ambientColour);
    const Rgba diffuseRgba = rgbaOf(diffuseColour);
    const Rgba specularRgba = rgbaOf(specularColour);
    rgb[0] = ambient * ambientRgba.r;
    rgb[1] = ambient * ambientRgba.g;
    rgb[2] = ambient * ambientRgba.b;

    // The view and light directions point towards the surface, so they are compared with the
    // reversed normal: light from straight above has l = (0, 0, -1), which gives a product of 1 on
    // a flat top.
    const QZ_Point3 inward = -normal;
    const int count = context ? std::min(context->getNumLights(), kMaxShadingLights) : 0;
    for (int i = 0; i < count; ++i)
    {
        // The cast is unchecked, so the context's list must hold nothing but QZ_ViewLight objects,
        // as addLightsAndPrimitives ensures for what it adds.
        auto* light = static_cast<QZ_ViewLight*>(context->getLight(i));
        if (!light)
            continue;
        QZ_Point3 l;
        float intensity = 0.0f;
        if (!light->illuminate(context, this, hit.x, hit.y, hit.z, &l, &intensity))
            continue;
        const Rgba lightRgba = rgbaOf(light->getLightColour());
        const float weighted = lightRgba.a * intensity;

        const float d = dot(inward, l) * diffuseRgba.a * diffuse;
        if (d > 0.0f)
        {
            const float k = d * diffuse * weighted;
            rgb[0] += lightRgba.r * diffuseRgba.r * k;
            rgb[1] += lightRgba.g * diffuseRgba.g * k;
            rgb[2] += lightRgba.b * diffuseRgba.b * k;
        }
        const QZ_Point3 half = normalised(view + l);
        const float s = dot(half, inward);
        // Besides dropping highlights on the far side, this keeps a negative base out of pow,
        // which would give NaN for a fractional exponent.
        if (s > 0.0f)
        {
            const float k = std::pow(s, light->getSpecularFactor() * specularExponent) * weighted *
                            light->getSpecularity() * specularRgba.a;
            rgb[0] += lightRgba.r * specularRgba.r * k;
            rgb[1] += lightRgba.g * specularRgba.g * k;
            rgb[2] += lightRgba.b * specularRgba.b * k;
        }
    }
}

// Relies on the values cached by prepare. Pixels whose ray misses keep what the image held; hit
// pixels are replaced, not blended.
void QZ_ViewPrimitive::render(QZ_Context* context)
{
    if (!context || !context->getPixels())
    {
        QZ_STD::trace("but not offscreen...");
        return;
    }
    const int w = context->getWidth();
    const int h = context->getHeight();
    // Cutting the origin to whole numbers puts the rays on whole GUI coordinates: with an origin
    // of -20.6, pixel 0 looks at x = 20.
    const float ox = float(QZ_truncInt(context->getOriginX()));
    const float oy = float(QZ_truncInt(context->getOriginY()));
    const QZ_Point3 down{0.0f, 0.0f, -1.0f};
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
        {
            const QZ_Point3 origin{float(i) - ox, float(j) - oy, 1000.0f};
            // Preset because a hit test may report a hit without writing a normal.
            QZ_Point3 normal = kUp;
            QZ_Point3 hit;
            float clearance = 0.0f;
            if (!hitTest(origin, down, &normal, &hit, &clearance, false))
                continue;
            float rgb[3];
            shade(rgb, context, down, hit, normal);
            context->setPixel(i, j, QZ_Pixel{toByte(rgb[0]), toByte(rgb[1]), toByte(rgb[2]), 255});
        }
}

// Works apart from render and prepare: centre and radius are arguments in image pixels, and
// colours and exponent are worked out here. The light data is gathered once before the pixel loop,
// as it does not depend on the pixel.
void QZ_ViewPrimitive::renderSphere(QZ_Context* context, int, float cx, float cy, float r, int)
{
    if (!context || !context->getPixels())
    {
        QZ_STD::trace("but not offscreen...");
        return;
    }
    QZ_Point3 lightDirection[kMaxShadingLights];
    QZ_Point3 lightHalf[kMaxShadingLights];
    float lightIntensity[kMaxShadingLights];
    Rgba lightRgba[kMaxShadingLights];
    const int count = std::min(context->getNumLights(), kMaxShadingLights);
    int lights = 0;
    for (int k = 0; k < count; ++k)
    {
        auto* light = static_cast<QZ_ViewLight*>(context->getLight(k));
        if (!light)
            continue;
        const float lx = light->getX();
        const float ly = light->getY();
        const float lz = light->getZ();
        // The light's settings are cubed, so a small range covers a wide distance: 10 places the
        // light at 1000, 2 at 8.
        const QZ_Point3 l = normalised(QZ_Point3{lx * lx * lx - cx, ly * ly * ly - cy, lz * lz * lz});
        lightRgba[lights] = rgbaOf(light->findLightColour());
        lightDirection[lights] = l;
        // Adds the downward view direction (0, 0, -1) to the light direction, as shade does with
        // its view argument.
        lightHalf[lights] = normalised(QZ_Point3{l.x, l.y, l.z - 1.0f});
        lightIntensity[lights] = light->getBrightness() * lightRgba[lights].a;
        QZ_STD::trace("light %d %f %f %f x %f", k, double(l.x), double(l.y), double(l.z),
                      double(lightIntensity[lights]));
        // Counts the filled entries separately from k, so a null light leaves no gap in the
        // arrays.
        ++lights;
    }
    const Rgba diffuseWork = slotColourAtStart(getColour(kDiffuseSlot));
    const Rgba specularWork = slotColourAtStart(getColour(kSpecularSlot));
    const Rgba ambientWork = slotColourAtStart(getColour(kAmbientSlot));
    const float base = specular * 0.4f;
    const float exponent = base * base;

    // The negated comparison also catches a NaN radius. This has to stand before the pixel limits,
    // because casting NaN or infinity to int is undefined.
    if (!(r >= 0.0f) || !std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(r))
        return;
    const int w = context->getWidth();
    const int h = context->getHeight();
    // The samples lie up to 0.71 from the pixel's centre, so a pixel whose centre is just outside
    // the circle may still be partly covered. The margin of 1 keeps such pixels in.
    const float reach = r + 1.0f;
    // Limits the loops to the image: a centre of 50 and a radius of 10 visit columns 38 to 61 at
    // most. If the sphere lies wholly beside the image, the range is empty and nothing is drawn.
    const int x0 = int(std::max(0.0f, std::floor(cx - reach - 1.0f)));
    const int y0 = int(std::max(0.0f, std::floor(cy - reach - 1.0f)));
    const int x1 = int(std::min(float(w - 1), std::ceil(cx + reach)));
    const int y1 = int(std::min(float(h - 1), std::ceil(cy + reach)));
    for (int i = y0; i <= y1; ++i)
        for (int u = x0; u <= x1; ++u)
        {
            const float pcx = float(u) + 0.5f - cx;
            const float pcy = float(i) + 0.5f - cy;
            if (pcx * pcx + pcy * pcy > reach * reach)
                continue;
            int n = 0;
            float diffuseSum[3] = {};
            float specularSum = 0.0f;
            for (int b = 0; b < 2; ++b)
                for (int a = 0; a < 2; ++a)
                {
                    const float sx = float(u) + 0.5f * float(a);
                    const float sy = float(i) + 0.5f * float(b);
                    const float dx = cx - sx;
                    const float dy = cy - sy;
                    const float distSquared = dx * dx + dy * dy;
                    // Drops samples outside the circle, which also keeps the root below from a
                    // negative argument.
                    if (distSquared > r * r)
                        continue;
                    ++n;
                    const QZ_Point3 normal = normalised(QZ_Point3{dx, dy, -std::sqrt(r * r - distSquared)});
                    for (int k = 0; k < lights; ++k)
                    {
                        const float lambert = std::max(0.0f, dot(normal, lightDirection[k]));
                        diffuseSum[0] += lightRgba[k].r * lightIntensity[k] * lambert;
                        diffuseSum[1] += lightRgba[k].g * lightIntensity[k] * lambert;
                        diffuseSum[2] += lightRgba[k].b * lightIntensity[k] * lambert;
                        // Rounding can push the product of two unit vectors slightly above 1, and
                        // a negative one must not reach pow.
                        const float highlight = std::clamp(dot(normal, lightHalf[k]), 0.0f, 1.0f);
                        specularSum += lightIntensity[k] * std::pow(highlight, exponent);
                    }
                }
            if (n == 0)
                continue;
            // Averages over the samples that hit, not over all four; how much of the pixel is
            // covered enters through the coverage alone. Otherwise the rim would be darkened
            // twice.
            const float g = 1.0f / float(n);
            const float red = limitUnit(specularWork.r * specDepth * specularSum * g +
                                        diffuseWork.r * diffuse * diffuseSum[0] * g + ambient * ambientWork.r);
            const float green = limitUnit(specularWork.g * specDepth * specularSum * g +
                                          diffuseWork.g * diffuse * diffuseSum[1] * g + ambient * ambientWork.g);
            const float blue = limitUnit(specularWork.b * specDepth * specularSum * g +
                                         diffuseWork.b * diffuse * diffuseSum[2] * g + ambient * ambientWork.b);
            // Two hits of four give 127.5, stored as an alpha of 128. The colours are multiplied
            // by the same coverage, so the sample is premultiplied and no channel exceeds its
            // alpha.
            const float coverage = std::clamp(float(n) * 255.0f * 0.25f, 0.0f, 255.0f);
            const QZ_Pixel sample{std::uint8_t(int(red * coverage + 0.5f)), std::uint8_t(int(green * coverage + 0.5f)),
                                  std::uint8_t(int(blue * coverage + 0.5f)), std::uint8_t(int(coverage + 0.5f))};
            QZ_Pixel pixel = context->getPixel(u, i);
            // The old pixel keeps the share the sample leaves free. Adding 255 before the shift
            // makes a full share exact: 255 * 255 + 255 shifted by 8 is 255. With an alpha of 128,
            // an old 255 becomes 127, and the sum is 255, so the byte does not overflow.
            const int keep = 255 - sample.a;
            pixel.r = std::uint8_t(((pixel.r * keep + 255) >> 8) + sample.r);
            pixel.g = std::uint8_t(((pixel.g * keep + 255) >> 8) + sample.g);
            pixel.b = std::uint8_t(((pixel.b * keep + 255) >> 8) + sample.b);
            pixel.a = std::uint8_t(((pixel.a * keep + 255) >> 8) + sample.a);
            context->setPixel(u, i, pixel);
        }
}
