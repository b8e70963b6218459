// The shape kinds that fill their rectangle: the rounded rect (fill and outline; the panes'
// frame), the lolli rect (the same with a soft shadow toward the bottom right) and the
// captioned rect (a rounded panel with a caption band of its own colour and a one- or
// two-tone outline). Static: the value, angle and alpha are not used. radius means
// radius x 100 pixels and border x 25 pixels, each limited to half the height, then to half
// the width. GUI thread only.
#pragma once

#include "QZ_Shape.h"

// What the three kinds share: border and radius, their pixel limits, and the parameter list
// that the skin lines, the names and the editor's nudging walk.
class QZ_RectShape : public QZ_Shape
{
public:
    void writeGraphic(std::FILE* stream) override;
    // Each parameter of that name takes the value (scanf "%f", 0 when unreadable; no range).
    void setProperty(const char* propertyName, int id, const char* value) override;
    int getNumParameters() override;
    // "huh?" past the last.
    const char* getParameterName(int index) override;
    // Fractions move by delta / 100 within 0..1, the caption by delta within 5..100; the step
    // shows on info line 1 ("RRParam").
    void nudgeParameter(int index, float delta) override;

    float border = 0.1f;
    float radius = 0.1f;

    // Pixel radius and border of an area: radius x 100 and border x 25, each limited to half
    // the height, then to half the width.
    void limitedSizes(float areaW, float areaH, float* R, float* B) const;

protected:
    QZ_RectShape(QZ_GuiObjectOwner* owner, int themeIndex) : QZ_Shape(owner, themeIndex) {}

    struct Parameter
    {
        const char* name;
        float* field;
        float lowest;
        float highest;
        // Nudge steps are delta x scale.
        double scale;
    };
    // The kind's parameters in skin order.
    virtual int listParameters(Parameter* out);
};

// Slot 0 (or override A) fills, slot 1 (or override B) outlines.
class QZ_RoundRect : public QZ_RectShape
{
public:
    QZ_RoundRect(QZ_GuiObjectOwner* owner, int themeIndex);

    const char* getType() const override { return "rounded rect"; }
    int getNumColours() override { return 2; }
    void drawState(QZ_Context* context, const QZ_Rect& rect, float value, float angle, float alphaValue,
                   QZ_Colour* overrideA, QZ_Colour* overrideB) override;
};

// Slot 0 fills, 1 outlines, 2 is the shadow's colour (with shadowAlpha as its alpha), 3 is
// listed but not drawn. No overrides.
class QZ_LolliRect : public QZ_RectShape
{
public:
    QZ_LolliRect(QZ_GuiObjectOwner* owner, int themeIndex);

    const char* getType() const override { return "lolli rect"; }
    int getNumColours() override { return 4; }
    void drawState(QZ_Context* context, const QZ_Rect& rect, float value, float angle, float alphaValue,
                   QZ_Colour* overrideA, QZ_Colour* overrideB) override;

    float shadowSize = 0.0f;
    float shadowAlpha = 1.0f;

protected:
    int listParameters(Parameter* out) override;
};

// Slot 0 (or override A) fills the body, slot 1 (or override B) the caption band of `caption`
// pixels; slot 2 outlines (the upper-left half when slot 3 is set), slot 3 the lower-right half.
class QZ_CaptionRect : public QZ_RectShape
{
public:
    QZ_CaptionRect(QZ_GuiObjectOwner* owner, int themeIndex);

    const char* getType() const override { return "captioned rect"; }
    int getNumColours() override { return 4; }
    void drawState(QZ_Context* context, const QZ_Rect& rect, float value, float angle, float alphaValue,
                   QZ_Colour* overrideA, QZ_Colour* overrideB) override;

    float caption = 12.0f;

protected:
    int listParameters(Parameter* out) override;
};
