// A skin control that acts as a point light for the shaded primitives (QZ_ViewPrimitive).
// It draws nothing: a drawing context that holds it in its light list (addLight, which calls
// `prepare`) lets every primitive drawn into that context ask it whether a surface point is
// lit, from which direction and how strongly; the answer casts a shadow ray against the
// context's other primitives. GUI thread only; the light owns nothing it points to.
#pragma once

#include "QZ_Rect.h"
#include "QZ_ScenePiece.h"
#include "QZ_ViewControl.h"
#include "QZ_View_ControlsRegistrar.h"

class QZ_Colour;
class QZ_Context;
class QZ_ViewPrimitive;
struct QZ_PropertyDescriptor;

class QZ_ViewLight : public QZ_ViewControl, public QZ_ScenePiece
{
public:
    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* bounds);
    static bool isLight(const QZ_ViewControl* control);

    QZ_ViewLight(QZ_ViewMan* viewMan, const QZ_Rect& bounds);
    ~QZ_ViewLight() override;

    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    // The parent's bounds, else its own.
    QZ_Rect* getDrawBounds() override;
    int getProperties(QZ_PropertyDescriptor* table) override;

    // Queries of a surface point (px, py, pz) lit in `context`; `primitive` is the one being
    // lit and is skipped as an occluder. Outputs: the unit direction from the light to the
    // point and the intensity.
    // Hard light for size 1, else a soft shadow whose penumbra grows with size².
    virtual bool illuminate(QZ_Context* context, QZ_ViewPrimitive* primitive, float px, float py, float pz,
                            QZ_Point3* direction, float* intensity);
    virtual bool illuminateHard(QZ_Context* context, QZ_ViewPrimitive* primitive, float px, float py, float pz,
                                QZ_Point3* direction, float* intensity);
    // Four hard samples around the light, averaged.
    virtual bool illuminateSampled(QZ_Context* context, QZ_ViewPrimitive* primitive, float px, float py, float pz,
                                   QZ_Point3* direction, float* intensity);
    // 2^-softness, as of the last `prepare`.
    virtual float getSpecularFactor() { return exponentFactor; }
    virtual float getSpecularity() { return specularity; }
    // The "Light" colour, else the view manager's "white"; as of the last `prepare`.
    virtual QZ_Colour* getLightColour() { return lightColour; }
    // Called by the context's addLight.
    void prepare() override;

    // The light's place in space, from its bounds and its x, y, z offsets.
    QZ_Point3 computePosition();
    // The "Light" slot, else the view manager's "white" (may be null without either).
    QZ_Colour* findLightColour() const;
    float getX() const { return x; }
    float getY() const { return y; }
    float getZ() const { return z; }
    float getBrightness() const { return brightness; }

protected:
    // What getDrawBounds answers, copied at each call.
    QZ_Rect drawArea;
    // Whether any primitive of the context other than `lit` blocks the segment from `from`
    // towards the point at squared distance `distanceSquared` along `direction`.
    bool isOccluded(QZ_Context* context, QZ_ViewPrimitive* lit, const QZ_Point3& from, const QZ_Point3& direction,
                    float distanceSquared);

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float fallOff = 1.0f;
    float brightness = 1.0f;
    float specularity = 1.0f;
    float softness = 1.0f;
    float size = 1.0f;
    float position[3] = {};
    float exponentFactor = 0.5f;
    QZ_Colour* lightColour = nullptr;
};
