// A skin control that draws a lit 3D object (sphere, vertical cylinder or bevelled box) by
// casting one ray per pixel straight down onto it and shading the hit with the lights of
// the drawing context: ambient, diffuse (Lambert) and specular (half-vector) terms. It is
// also an occluder for the lights' shadow rays. x and y are the context's GUI coordinates,
// z grows towards the viewer; the ground is z = 0 and the top is at z = extrusion.
// GUI thread only; the primitive owns nothing it points to.
#pragma once

#include "QZ_Rect.h"
#include "QZ_ScenePiece.h"
#include "QZ_ViewControl.h"
#include "QZ_View_ControlsRegistrar.h"

class QZ_Colour;
class QZ_Context;
struct QZ_PropertyDescriptor;

class QZ_ViewPrimitive : public QZ_ViewControl, public QZ_ScenePiece
{
public:
    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* bounds);
    static bool isPrimitive(const QZ_ViewControl* control);
    // Hands the lights and primitives among `firstChild` and its later siblings to the
    // context (lights first), which prepares them; panes call it before drawing children.
    static void addLightsAndPrimitives(QZ_Context* context, QZ_ViewControl* firstChild);

    enum BaseShape
    {
        kSphere = 0,
        kCylinder = 1,
        kBox = 2,
    };
    enum CapStyle
    {
        kDome = 0,
        kRipples = 1,
        kFlat = 2,
    };

    QZ_ViewPrimitive(QZ_ViewMan* viewMan, const QZ_Rect& bounds);
    ~QZ_ViewPrimitive() override;

    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    float* getValuePointer(int /*port*/) override { return nullptr; }
    // The wheel is neither used nor passed on.
    void mouseWheel(float /*amount*/, int /*modifiers*/) override {}
    // The parent's bounds, else its own.
    QZ_Rect* getDrawBounds() override;
    void draw(QZ_Context* context) override { render(context); }
    int getProperties(QZ_PropertyDescriptor* table) override;

    // The normal of the top surface at `hit` for the cap style; never NaN.
    virtual void capNormal(QZ_Point3* normal, const QZ_Point3& centre, const QZ_Point3& hit);
    // Ray tests: `normal` may be null; `hit` and `clearance` (the signed distance by which the
    // ray misses the surface, negative inside) are always given. `flag` is not read.
    virtual bool hitCylinder(const QZ_Point3& origin, const QZ_Point3& direction, QZ_Point3* normal, QZ_Point3* hit,
                             float* clearance, bool flag);
    virtual bool hitBox(const QZ_Point3& origin, const QZ_Point3& direction, QZ_Point3* normal, QZ_Point3* hit,
                        float* clearance, bool flag);
    // By base shape: 1 cylinder, 2 box, anything else the sphere.
    virtual bool hitTest(const QZ_Point3& origin, const QZ_Point3& direction, QZ_Point3* normal, QZ_Point3* hit,
                         float* clearance, bool flag);
    // Red, green and blue at a hit, unlimited.
    virtual void shade(float rgb[3], QZ_Context* context, const QZ_Point3& view, const QZ_Point3& hit,
                       const QZ_Point3& normal);
    // One ray per pixel of the context's image; hit pixels become opaque.
    virtual void render(QZ_Context* context);
    // Anti-aliased sphere with 2 x 2 samples per pixel, composited over the image.
    virtual void renderSphere(QZ_Context* context, int unused, float cx, float cy, float r, int unused2);
    // Caches colours, specular exponent, centre and box corners; called by addPrimitive.
    void prepare() override;

    const QZ_Point3& getCentre() const { return centre; }

protected:
    // What getDrawBounds answers, copied at each call.
    QZ_Rect drawArea;
    // Colour slots in init order.
    enum Slot
    {
        kDiffuseSlot = 0,
        kSpecularSlot = 1,
        kAmbientSlot = 2,
        kReflectionSlot = 3,
    };

    bool hitSphere(const QZ_Point3& origin, const QZ_Point3& direction, QZ_Point3* normal, QZ_Point3* hit,
                   float* clearance);

    std::int32_t baseShape = kCylinder;
    std::int32_t capStyle = kFlat;
    float extent1 = 0.5f;
    float extent2 = 0.4f;
    float specular = 5.0f;
    float specDepth = 0.3f;
    float ambient = 0.1f;
    float diffuse = 0.6f;
    float reflection = 0.1f;
    float radius = 0.5f;
    float bevel = 0.0f;
    float extrusion = 10.0f;
    bool parentBounds = false;
    QZ_Point3 centre;
    float anisotropyDensity = 0.01f;
    float anisotropyHeight = 2.0f;
    QZ_Colour* diffuseColour = nullptr;
    QZ_Colour* specularColour = nullptr;
    QZ_Colour* ambientColour = nullptr;
    QZ_Colour* reflectionColour = nullptr;
    float specularExponent = 4.0f;
    QZ_Point3 boxLow;
    QZ_Point3 boxHigh;
    float bevelWidth = 0.0f;
};
