// A section marker among a pane's children. When the pane paints through its offscreen image,
// a surface decides how the children after it reach the screen: drawn with another blend
// mode, collected in a second image of the surface's own (composited with the surface's blend
// mode, optionally kept as a cache), or drawn live onto the editor's context. It paints its
// background graphic over the parent's area. GUI thread only.
#pragma once

#include "QZ_ViewControl.h"

class QZ_View_Surface : public QZ_ViewControl
{
public:
    enum Compositing
    {
        kSwitchBlendMode = 0,
        kOffscreenBuffer = 1,
        kLiveDrawing = 2
    };

    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* viewMan, const QZ_Rect* bounds);

    QZ_View_Surface(QZ_ViewMan* viewMan, const QZ_Rect& bounds);
    ~QZ_View_Surface() override;

    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    // The parent's bounds (its own without a parent).
    QZ_Rect* getDrawBounds() override;
    void draw(QZ_Context* context) override;
    QZ_Context* getOffScreenContext() override { return offscreen; }
    void boundsChanged() override;
    int getProperties(QZ_PropertyDescriptor* table) override;
    // The section image of the parent's size; without a parent only a trace.
    virtual void addOffScreenContext();

    // Composites the section image onto the target with the surface's blend mode (the
    // target's own mode is restored) and marks the section cached when it keeps its cache.
    void compositeInto(QZ_Context* target, QZ_Rect* paneBounds);

    std::int32_t getCompositing() const { return compositing; }
    std::int32_t getSurfaceBlendMode() const { return blendMode; }
    bool isCached() const { return cached; }
    void setCached(bool on) { cached = on; }
    bool isKeepingOffscreenCached() const { return keepOffscreenCached; }

protected:
    QZ_Context* offscreen = nullptr;
    std::int32_t compositing = kSwitchBlendMode;
    std::int32_t blendMode = 0;
    bool cached = false;
    bool keepOffscreenCached = true;
    QZ_Rect drawBounds;
};
