// The composite view: a layered image compositor in the form of a control. Its children are
// grouped into up to 32 layers by their layer masks; each visible layer is rendered into an
// offscreen image, passed through up to four effects, masked by earlier layers, faded by its
// alpha and blended into the composite image, which is what the view draws and what its
// "comp" skin graphic shows. Composition runs on every paint that meets the view; there is no
// cache. The skin editor's inspector binds named editor controls to the current layer. The
// view owns its four images. GUI thread only.
#pragma once

#include "QZ_ViewControl.h"

#include <cstdint>
#include <vector>

class QZ_CompositeGraphic;

class QZ_CompositeView : public QZ_ViewControl
{
public:
    static constexpr int kMaxLayers = 32;
    static constexpr int kNumEffectSlots = 4;
    static constexpr int kNumEffectParameters = 4;
    static constexpr int kNumEffects = 8;
    static constexpr int kNumMaskModes = 6;

    enum MaskMode : std::int32_t
    {
        kMaskNormal = 0,
        kMaskMasked = 1,
        kMaskBehind = 2,
        kMaskOnly = 3,
        kMaskIntersect = 4,
        kMaskCutOut = 5
    };
    enum Effect : std::int32_t
    {
        kFxNone = 0,
        kFxShadow = 1,
        kFxBlur = 2,
        kFxSharpen = 3,
        kFxNoise = 4,
        kFxTint = 5,
        kFxHsv = 6,
        kFxBump = 7
    };

    struct Layer
    {
        char name[32] = {};
        std::int32_t blendMode = 0;
        std::int32_t maskMode = kMaskNormal;
        // Percent.
        std::int32_t alpha = 100;
        std::int32_t fxType[kNumEffectSlots] = {};
        // 0 to 100 each.
        std::int32_t fxParam[kNumEffectSlots][kNumEffectParameters] = {};
        // The inspector's eye: 0 shown, 1 hidden.
        std::int32_t hidden = 0;
        // Stored and written back; nothing draws with them.
        std::int32_t rayDepth = 0;
        std::int32_t oversampling = 0;
        bool enableBaseplaneShadow = false;
        bool enableDiffuse = false;
        bool enableSpecular = false;
        bool enableOpacity = false;
        bool enableReflection = false;
        bool enableCastObjectShadow = false;
    };

    // Mask mode names, effect names and the parameter names of each effect.
    static const char kMaskModeNames[kNumMaskModes + 1][32];
    static const char kEffectNames[kNumEffects + 1][32];
    static int getEffectParameterCount(int effect);
    static const char* getEffectParameterName(int effect, int parameter);

    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* viewMan, const QZ_Rect* bounds);

    QZ_CompositeView(QZ_ViewMan* viewMan, const QZ_Rect& bounds);
    // Unbinds the graphic and releases the images.
    ~QZ_CompositeView() override;

    // 58 (text input done) creates the graphic named in it; 96 (an inspector field changed)
    // shows the layer again. The base always follows.
    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override;
    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    // Values on the "Anim" port are ignored.
    void setParameterValue(int /*port*/, float* /*value*/) override {}
    void mouseDoubleClick(const QZ_Point& point, int modifiers) override;
    // Presses go to the parent, and so do the drags and the release of a press it took.
    bool mouseDown(const QZ_Point& point, int modifiers) override;
    void mouseDrag(const QZ_Point& point) override;
    void mouseUp(const QZ_Point& point) override;
    bool keyDown(int /*key*/, int /*modifiers*/) override { return false; }
    // After a paint, tells the controls that show the graphic (message 47).
    void timer() override;
    bool handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry) override;
    int buildEditMenu(const QZ_Point& point, bool standalone) override;
    void draw(QZ_Context* context) override;
    // Composes the layers, draws the composite, and lets the children draw edit frames only.
    void drawTree(QZ_Context* context, QZ_Rect* dirty, bool drawContent, bool drawEditFrames,
                  bool siblings) override;
    QZ_Context* getOffScreenContext() override { return composite; }
    // The images follow the view's size.
    void boundsChanged() override;
    // Mask 0xFFFFFFFF becomes the current layer's bit.
    void addControl(QZ_ViewControl* child, std::uint32_t layers, bool relative) override;
    void setLayer(int i) override;
    // Null outside 0..31.
    const char* getLayerName(int i) const override;
    // At most 32 layers: a further one is refused with a trace.
    void addLayer() override;
    // Binds the editor skin's inspector controls to the current layer.
    void showInspector() override;
    void writeControl(std::FILE* file) override;
    void setProperty(const char* name, int id, const char* value) override;

    // Renders layer i into the layer image and blends it into the composite.
    virtual void renderLayer(int i, bool useDrawAll);
    // Phase 0 runs before the layer is blended in; all effects run there.
    virtual void applyLayerEffects(int i, int phase);
    virtual void composeLayers();
    // Binds (or makes) the "comp" graphic named compositeGraphicName.
    virtual void createCompositeGraphic();
    virtual void forgetCompositeGraphic() { compositeGraphic = nullptr; }

    // --- state for the editor and tests -----------------------------------------------------------
    Layer* getLayer(int i) { return i >= 0 && i < kMaxLayers ? &layers[i] : nullptr; }
    QZ_CompositeGraphic* getCompositeGraphic() const { return compositeGraphic; }
    const char* getCompositeGraphicName() const { return compositeGraphicName; }
    QZ_Context* getLayerImage() const { return layerImage; }
    QZ_Context* getMaskImage() const { return maskImage; }
    bool isDirty() const { return dirty; }
    bool hasShadowFlag() const { return hasShadow; }

protected:
    // The layer of a skin line's id; null, with a trace, outside 0..31.
    Layer* layerForProperty(int id, const char* propertyName);
    void bumpEffect(float blur, float curve, float strength);
    void shadowEffect(float size, float offsetX, float offsetY, float alpha);
    // The inspector's effect column.
    void showEffectInspector(QZ_ViewControl* root, Layer& current);

    Layer layers[kMaxLayers];
    bool hasShadow = false;
    bool forwardingToParent = false;
    bool dirty = false;
    QZ_Context* composite = nullptr;
    QZ_Context* layerImage = nullptr;
    QZ_Context* scratch = nullptr;
    QZ_Context* maskImage = nullptr;
    QZ_CompositeGraphic* compositeGraphic = nullptr;
    char compositeGraphicName[32] = {};
    // The bump effect's height field, kept between paints.
    std::vector<float> heightField;
};
