// The shape kinds drawn around the centre of their rectangle: the rotate tri (a triangular
// pointer on a circle), the tick ring (a scale of ticks and divisions), the circ (an annular
// arc whose angles, radii and colour follow the value, with a pointer line) and the star (a
// regular star or polygon, rounded and bowed, turning with the value). halfW = w / 2 is the
// radius unit of the rotate tri, tick ring and star. GUI thread only.
#pragma once

#include "QZ_Shape.h"

// Parameters through descriptors; keeps the name "Shape %d". Colour 0, or override A.
class QZ_ShapeRotateTri : public QZ_Shape
{
public:
    QZ_ShapeRotateTri(QZ_GuiObjectOwner* owner, int themeIndex);

    const char* getType() const override { return "rotate tri"; }
    int getProperties(QZ_PropertyDescriptor* descriptors) override;
    int getNumColours() override { return 1; }
    void drawState(QZ_Context* context, const QZ_Rect& rect, float value, float angle, float alphaValue,
                   QZ_Colour* overrideA, QZ_Colour* overrideB) override;
    // The three triangle points, written as four (the fourth repeats the third): callers give
    // room for four whatever their maximum. Returns 3.
    int getValuePolygon(QZ_Point* points, const QZ_Rect& rect, float value, float angle, int maxPoints) override;

    float minAngle = -150.0f;
    float maxAngle = 150.0f;
    float innerRadius = 50.0f;
    float outerRadius = 70.0f;
    float arrowAngle = 60.0f;
};

// Parameters through descriptors; named "Tick Ring #<id>". Static: the value is not used.
// Colour 0 (a gradient is sampled along the ring), or override A.
class QZ_ShapeTickRing : public QZ_Shape
{
public:
    QZ_ShapeTickRing(QZ_GuiObjectOwner* owner, int themeIndex);

    const char* getType() const override { return "tick ring"; }
    int getProperties(QZ_PropertyDescriptor* descriptors) override;
    // Skin values of numTicks and numDivs are kept to their descriptor ranges (at least two
    // ticks: one would divide by zero).
    void setProperty(const char* propertyName, int id, const char* value) override;
    int getNumColours() override { return 1; }
    void drawState(QZ_Context* context, const QZ_Rect& rect, float value, float angle, float alphaValue,
                   QZ_Colour* overrideA, QZ_Colour* overrideB) override;

    float minAngle = -150.0f;
    float maxAngle = 150.0f;
    float numTicks = 5.0f;
    float numDivs = 0.0f;
    float innerRadius = 50.0f;
    float outerRadius = 70.0f;
    float tickWidth = 2.0f;
    float divWidth = 1.0f;
    float divLen = 0.0f;
    float shape = 0.0f;
};

// Own parameter list (AS0 AE0 RI0 RO0 AS1 AE1 RI1 RO1); named "Circ #<id>". Slots 0..2 are the
// arc's colours at value 0, 0.5 and 1, slot 3 the pointer line's; 4..8 are kept but not drawn.
// Starts with the skin colours "defaultCirc1".."defaultCirc9". No overrides.
class QZ_ShapeCirc : public QZ_Shape
{
public:
    static constexpr int kNumParameters = 8;

    QZ_ShapeCirc(QZ_GuiObjectOwner* owner, int themeIndex);

    const char* getType() const override { return "circ"; }
    void writeGraphic(std::FILE* stream) override;
    void setProperty(const char* propertyName, int id, const char* value) override;
    int getNumColours() override { return 9; }
    int getNumParameters() override { return kNumParameters; }
    const char* getParameterName(int index) override;
    void nudgeParameter(int index, float delta) override;
    void drawState(QZ_Context* context, const QZ_Rect& rect, float value, float angle, float alphaValue,
                   QZ_Colour* overrideA, QZ_Colour* overrideB) override;

    float startAngle0 = -135.0f;
    float arc0 = 1.0f;
    float innerRadius0 = 0.4f;
    float outerRadius0 = 0.4f;
    float startAngle1 = -135.0f;
    float arc1 = 270.0f;
    float innerRadius1 = 0.45f;
    float outerRadius1 = 0.45f;
    // Neither written nor read.
    float centreX = 0.5f;
    float centreY = 0.5f;
};

// Own parameter list; named "Star Shape #<id>". Slot 0 (or override A) fills, slot 1 strokes
// the outline.
class QZ_ShapeStar : public QZ_Shape
{
public:
    static constexpr int kNumParameters = 6;

    QZ_ShapeStar(QZ_GuiObjectOwner* owner, int themeIndex);

    const char* getType() const override { return "star shape"; }
    void writeGraphic(std::FILE* stream) override;
    // No range is applied except to numEdges, which is kept to 3..30 (the outline buffer).
    void setProperty(const char* propertyName, int id, const char* value) override;
    int getNumColours() override { return 2; }
    int getNumParameters() override { return kNumParameters; }
    const char* getParameterName(int index) override;
    void nudgeParameter(int index, float delta) override;
    void drawState(QZ_Context* context, const QZ_Rect& rect, float value, float angle, float alphaValue,
                   QZ_Colour* overrideA, QZ_Colour* overrideB) override;
    // The star's outline when it has fewer points than the maximum; else 0.
    int getValuePolygon(QZ_Point* points, const QZ_Rect& rect, float value, float angle, int maxPoints) override;

    float minAngle = 0.0f;
    float maxAngle = 0.0f;
    float numEdges = 5.0f;
    float cornerRadius = 0.0f;
    float edgeBow = 0.0f;
    float outlineWidth = 0.0f;

private:
    int buildOutline(QZ_Point* points, const QZ_Rect& rect, float value);
    float* parameter(int index);
};
