// The graphic control of the skin (type "GraphicControl"): its "EditImage" graphic run
// through the drawing context's filters and procedural noise, scaled with a chosen
// resampling algorithm and blend mode over a background, composed in two offscreen contexts
// (made on the first draw, owned, kept until the control goes). The wheel edits the filter
// setting chosen in its menu. A tool for looking at images, not bound to parameters. GUI
// thread only.
#pragma once

#include "QZ_ViewControl.h"
#include "QZ_View_ControlsRegistrar.h"

#include <cstdint>

class QZ_ViewGraphicControl : public QZ_ViewControl
{
public:
    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* bounds);
    static constexpr int kNumWheelTargets = 10;
    static constexpr int kNumBlendModes = 11;
    static constexpr int kNumScaleAlgorithms = 8;

    // One setting the wheel can move: its name, range and step.
    struct WheelTarget
    {
        const char* name;
        float minimum;
        float maximum;
        float step;
    };
    static const WheelTarget kWheelTargets[kNumWheelTargets];

    QZ_ViewGraphicControl(QZ_ViewMan* viewMan, const QZ_Rect& bounds);
    ~QZ_ViewGraphicControl() override;

    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    bool mouseDown(const QZ_Point& point, int modifiers) override;
    void mouseWheel(float amount, int modifiers) override;
    bool handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry) override;
    void draw(QZ_Context* context) override;
    void boundsChanged() override { updateLayout(); }
    void writeControl(std::FILE* file) override;
    void setProperty(const char* name, int id, const char* value) override;

    // Resizes the offscreen contexts that exist to the control and the image.
    virtual void updateLayout();

    // The setting of wheel target i (0..9), or 0 outside.
    float getSetting(int i) const;
    void setSetting(int i, float v);
    std::int32_t getWheelTarget() const { return wheelTarget; }
    std::int32_t getBlendMode() const { return blendMode; }
    std::int32_t getScaleAlgorithm() const { return scaleAlgorithm; }
    // Where the image lands in the control's own coordinates (scale applied, centred).
    QZ_Rect getImageTarget() const;
    QZ_Context* getBackgroundContext() const { return backgroundContext; }
    QZ_Context* getImageContext() const { return imageContext; }

protected:
    float* settingOf(int i);

    float blur = 1.0f;
    float contrast = 0.0f;
    float brightness = 0.0f;
    float gamma = 1.0f;
    std::int32_t scaleAlgorithm = 2;
    float scale = 1.0f;
    float perlinAlpha = 2.0f;
    float perlinBeta = 2.0f;
    float perlinN = 0.0f;
    float worleySeed = 1.0f;
    float worleyZoom = 1.0f;
    std::int32_t blendMode = 1;
    std::int32_t wheelTarget = 0;
    QZ_Context* backgroundContext = nullptr;
    QZ_Context* imageContext = nullptr;
};
