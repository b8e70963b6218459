// Filter controls: skin controls that post-process what their parent has drawn so far into
// its offscreen image, when the drawing recursion reaches them. The standard filter adjusts
// brightness, contrast, gamma, blur, noise, HSV, a colour overlay and fading; the bump
// filter embosses from the image's alpha; the shadow adds a drop shadow, highlight and shade
// along a light angle; the Perlin-noise filter replaces the image by a noise texture. They
// draw nothing of their own, never run in edit mode and skip their effect without a parent.
// GUI thread only. The shadow owns its two work buffers.
#pragma once

#include "QZ_Rect.h"
#include "QZ_ViewControl.h"
#include "QZ_View_ControlsRegistrar.h"

#include <cstdint>

class QZ_Context;
struct QZ_PropertyDescriptor;

// What every filter shares: the decision to run and the choice of the target image.
namespace QZ_FilterSupport
{
// The parent control, or null.
QZ_ViewControl* parentOf(const QZ_ViewControl* control);
// The parent's bounds when there is a parent, else the control's own, copied into `area`.
QZ_Rect* parentOrOwnBounds(const QZ_ViewControl* control, QZ_Rect* area);
// Visible for hit tests, not in edit mode, and `area` meets the dirty rectangle (edges
// included; a null rectangle meets everything).
bool shouldRun(const QZ_ViewControl* control, const QZ_Rect& area, const QZ_Rect* dirty);
// The passed context when it has pixels and the parent's size, else the parent's offscreen
// context; null without a parent.
QZ_Context* matchingTarget(const QZ_ViewControl* control, QZ_Context* passed);
// The parent's offscreen context; null without a parent.
QZ_Context* parentOffScreen(const QZ_ViewControl* control);
} // namespace QZ_FilterSupport

class QZ_View_StandardFilter : public QZ_ViewControl
{
public:
    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* bounds);

    QZ_View_StandardFilter(QZ_ViewMan* viewMan, const QZ_Rect& bounds);
    ~QZ_View_StandardFilter() override;

    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    QZ_Rect* getDrawBounds() override;
    void drawTree(QZ_Context* context, QZ_Rect* dirty, bool drawContent, bool drawEditFrames, bool siblings) override;
    int getProperties(QZ_PropertyDescriptor* table) override;

    // The adjustments in their fixed order on `target`.
    void applyStandard(QZ_Context* target);

protected:
    QZ_Rect drawArea;
    float brightness = 0.0f;
    float contrast = 0.0f;
    float gammaValue = 1.0f;
    float noise = 0.0f;
    float gauss = 1.0f;
    float hue = 0.0f;
    float saturation = 0.0f;
    float value = 0.0f;
    float alpha = 1.0f;
    std::int32_t colourBlendMode = 4;
};

class QZ_View_BumpFilter : public QZ_ViewControl
{
public:
    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* bounds);

    QZ_View_BumpFilter(QZ_ViewMan* viewMan, const QZ_Rect& bounds);
    ~QZ_View_BumpFilter() override;

    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    QZ_Rect* getDrawBounds() override;
    void drawTree(QZ_Context* context, QZ_Rect* dirty, bool drawContent, bool drawEditFrames, bool siblings) override;
    int getProperties(QZ_PropertyDescriptor* table) override;

    // Emboss lighting from the top left, in place, row by row.
    virtual void applyBump(QZ_Context* target);

protected:
    QZ_Rect drawArea;
    float highLight = 1.0f;
    float shade = 1.0f;
};

class QZ_View_Shadow : public QZ_ViewControl
{
public:
    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* bounds);

    QZ_View_Shadow(QZ_ViewMan* viewMan, const QZ_Rect& bounds);
    ~QZ_View_Shadow() override;

    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    // The parent's bounds only while ParentBounds is on.
    QZ_Rect* getDrawBounds() override;
    void drawTree(QZ_Context* context, QZ_Rect* dirty, bool drawContent, bool drawEditFrames, bool siblings) override;
    int getProperties(QZ_PropertyDescriptor* table) override;

    // Fills the shadow buffer with the alpha image followed along the direction `turn`
    // (a fraction of a full circle); the two other arguments are not read.
    virtual void buildEdgeMap(QZ_Context* target, float unused1, float unused2, float turn);
    // One-pole blur of the shadow buffer in four runs, each writing its values times `gain`.
    virtual void blurShadowMap(float coefficient, float gain);
    virtual void paintShadow(QZ_Context* target, QZ_Rect* dirty);

    int getBufferWidth() const { return bufferWidth; }
    int getBufferHeight() const { return bufferHeight; }
    const std::uint8_t* getShadowBuffer() const { return shadowBuffer; }
    const std::uint8_t* getMaskBuffer() const { return maskBuffer; }

protected:
    // (Re)allocates both buffers for the target's size; false when there is nothing to hold.
    bool ensureBuffers(int width, int height);
    void releaseBuffers();
    // The highlight (screen with the colour) or shade (multiply with black) pass.
    void paintEdges(QZ_Context* target, float strength, bool highlight);

    QZ_Rect drawArea;
    float angle = 45.0f;
    float distance = 3.0f;
    float blur = 0.5f;
    float alpha = 0.8f;
    bool inside = false;
    bool parentBounds = true;
    float highLight = 0.0f;
    float shade = 0.0f;
    float depth = 0.0f;
    float softness = 0.0f;
    std::int32_t bufferWidth = 0;
    std::int32_t bufferHeight = 0;
    std::uint8_t* maskBuffer = nullptr;
    std::uint8_t* shadowBuffer = nullptr;
};

class QZ_View_PNoise : public QZ_ViewControl
{
public:
    static constexpr int kMinOctaves = 1;
    static constexpr int kMaxOctaves = 9;
    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* bounds);

    QZ_View_PNoise(QZ_ViewMan* viewMan, const QZ_Rect& bounds);
    ~QZ_View_PNoise() override;

    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    // The parent's bounds only while ParentBounds is on.
    QZ_Rect* getDrawBounds() override;
    void drawTree(QZ_Context* context, QZ_Rect* dirty, bool drawContent, bool drawEditFrames, bool siblings) override;
    int getProperties(QZ_PropertyDescriptor* table) override;

    void applyNoise(QZ_Context* target);

protected:
    QZ_Rect drawArea;
    std::int32_t octaves = 8;
    float noiseAlpha = 2.0f;
    float beta = 2.0f;
    float zoomX = 1.0f;
    float zoomY = 1.0f;
    bool parentBounds = true;
};
