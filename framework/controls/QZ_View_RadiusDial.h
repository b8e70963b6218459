// The polar control of the skin (type "RadiusDial") over an angle and a radius parameter. It
// draws a ball at the polar position (angle, radius) around its centre and, under it, a
// second graphic at the engine's position from two meter parameters. Dragging the ball sets
// both values from the pointer; dragging elsewhere turns the angle, which wraps around.
// GUI thread only; the meters are polled on the view manager's timer.
#pragma once

#include "QZ_ViewControl.h"
#include "QZ_View_ControlsRegistrar.h"

class QZ_View_RadiusDial : public QZ_ViewControl
{
public:
    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* bounds);

    enum Port
    {
        kAngle = 0,
        kRadius = 1,
        kAngleMeter = 2,
        kRadiusMeter = 3
    };

    QZ_View_RadiusDial(QZ_ViewMan* viewMan, const QZ_Rect& bounds);
    ~QZ_View_RadiusDial() override;

    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    void connectParameterPort(int port, QZ_ParameterInfo* parameter) override;
    void setParameterValue(int port, float* value) override;
    bool mouseDown(const QZ_Point& point, int modifiers) override;
    void mouseDrag(const QZ_Point& point) override;
    void mouseUp(const QZ_Point& point) override;
    // The wheel is neither used nor passed on.
    void mouseWheel(float /*amount*/, int /*modifiers*/) override {}
    void timer() override;
    void draw(QZ_Context* context) override;

    // Where a graphic of that natural size is drawn for an angle and a radius value.
    QZ_Rect placeGraphic(float graphicWidth, float graphicHeight, float angleValue, float radiusValue) const;
    // Brings an angle into 0..angle maximum, as many turns as it takes.
    float wrapAngle(float a) const;

    float getAngle() const { return angle; }
    float getRadius() const { return radius; }
    float getAngleMeter() const { return angleMeter; }
    float getRadiusMeter() const { return radiusMeter; }
    float getSensitivity() const { return sensitivity; }
    bool isBallGrabbed() const { return ballGrabbed; }

private:
    float angleMinimum = 0.0f;
    float angleMaximum = 100.0f;
    float angleDefault = 50.0f;
    float radiusMinimum = 0.0f;
    float radiusMaximum = 100.0f;
    float radiusDefault = 50.0f;
    float angle = 50.0f;
    float radius = 50.0f;
    float angleMeter = 0.0f;
    float radiusMeter = 0.0f;
    bool ballGrabbed = false;
    float dragStartAngle = 0.0f;
    float pressX = 0.0f;
    float pressY = 0.0f;
    float ballX = 0.0f;
    float ballY = 0.0f;
    float sensitivity = 1.0f;
};
