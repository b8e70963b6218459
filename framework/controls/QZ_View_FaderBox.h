// The fader box of the skin (type "FaderBox16"): 16 thin faders side by side (or stacked),
// one float parameter each, set directly by pressing and dragging across them, so one stroke
// draws a curve over the faders. A "Hilite Step" parameter, polled on the timer, picks the
// fader (its value modulo the fader count) that is drawn in the highlight colour. GUI thread
// only.
#pragma once

#include "QZ_ViewControl.h"
#include "QZ_View_ControlsRegistrar.h"

#include <cstdint>

class QZ_View_FaderBox : public QZ_ViewControl
{
public:
    static constexpr int kMaxFaders = 16;
    static constexpr int kPortHiliteStep = 0;

    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* bounds);

    // At most 16 faders.
    QZ_View_FaderBox(QZ_ViewMan* viewMan, const QZ_Rect& bounds, int faders = kMaxFaders);
    ~QZ_View_FaderBox() override;

    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    void connectParameterPort(int port, QZ_ParameterInfo* parameter) override;
    // Every port answers the first fader's value.
    float* getValuePointer(int /*port*/) override { return &value[0]; }
    void setParameterValue(int port, float* value) override;
    // The context click does nothing; any other press sets the fader under it.
    bool mouseDown(const QZ_Point& point, int modifiers) override;
    void mouseDrag(const QZ_Point& point) override;
    void mouseUp(const QZ_Point& point) override { mouseDrag(point); }
    void timer() override;
    bool handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry) override;
    int buildEditMenu(const QZ_Point& point, bool standalone) override;
    void draw(QZ_Context* context) override;
    void writeControl(std::FILE* file) override;
    void setProperty(const char* name, int id, const char* value) override;

    int getFaderCount() const { return faderCount; }
    float getFaderValue(int i) const { return i >= 0 && i < faderCount ? value[i] : 0.0f; }
    std::int32_t getHiliteStep() const { return lastHiliteStep; }
    bool isVertical() const { return vertical; }
    // The width (vertical) or height of one fader's column or row.
    float getCellPitch() const;
    QZ_Rect getCell(int i) const;
    // The fader whose cell holds the point along the row of cells; -1 in the gaps or outside.
    int faderAt(const QZ_Point& point) const;

private:
    std::int32_t faderCount = kMaxFaders;
    float minimum[kMaxFaders] = {};
    float maximum[kMaxFaders] = {};
    float defaultValue[kMaxFaders] = {};
    float value[kMaxFaders] = {};
    float scratch = 0.0f;
    bool vertical = true;
    std::int32_t lastHiliteStep = -1;
};
