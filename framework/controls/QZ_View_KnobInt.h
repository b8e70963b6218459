// The stepped rotary switch of the skin (type "Rotary Switch") for an integer or meta
// parameter: whole steps per fixed mouse travel (or the whole range over a fixed travel),
// the value's name in the info line and in its label, the named values as a pop-up menu.
// It draws the knob's three graphics with the value mapped into the part of their travel
// between angleValue1 and angleValueN (percent). GUI thread only.
#pragma once

#include "QZ_ViewControl.h"
#include "QZ_View_ControlsRegistrar.h"

#include <cstdint>

class QZ_View_KnobInt : public QZ_ViewControl
{
public:
    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* bounds);
    // Only ranges below this many steps get a value menu.
    static constexpr int kMaxMenuRange = 40;
    static constexpr std::int32_t kMinStepSize = 1;
    static constexpr std::int32_t kMaxStepSize = 400;

    QZ_View_KnobInt(QZ_ViewMan* viewMan, const QZ_Rect& bounds);
    ~QZ_View_KnobInt() override;

    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override;
    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    void connectParameterPort(int port, QZ_ParameterInfo* parameter) override;
    void setParameterValue(int port, float* value) override;
    void setValue(int port, float* value) override;
    void mouseDoubleClick(const QZ_Point& point, int modifiers) override;
    bool mouseDown(const QZ_Point& point, int modifiers) override;
    void mouseDrag(const QZ_Point& point) override;
    void mouseWheel(float amount, int modifiers) override;
    bool handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry) override;
    int buildEditMenu(const QZ_Point& point, bool standalone) override;
    void draw(QZ_Context* context) override;
    bool isRound() const override { return true; }
    void addControl(QZ_ViewControl* child, std::uint32_t layers, bool relative) override;
    void writeControl(std::FILE* file) override;
    void setProperty(const char* name, int id, const char* value) override;
    int getProperties(QZ_PropertyDescriptor* table) override;
    bool isMidiLearnable() const override { return true; }

    // Adds the named values to the menu being built; the number of the checked item, or 0.
    virtual int buildValueMenu();

    // The value the graphics are drawn with (angleValue1 .. angleValueN, as 0..1).
    float getGraphicValue() const;
    // The name of the current value; null without names or outside the range.
    const char* getValueName() const;
    std::int32_t getStep() const { return value; }
    std::int32_t getStepSize() const { return stepSize; }
    std::int32_t getConstSteps() const { return constSteps; }

protected:
    float pixelsPerStep() const;
    // Skin values that the travel divides by stay within the descriptor ranges.
    void limitSettings();

    std::int32_t minimum = 0;
    std::int32_t maximum = 100;
    std::int32_t defaultValue = 50;
    std::int32_t value = 0;
    char (*valueNames)[32] = nullptr;
    std::int32_t valueNameCount = 0;
    float pressX = 0.0f;
    float pressY = 0.0f;
    float lastX = 0.0f;
    float lastY = 0.0f;
    std::int32_t dragStartValue = 0;
    std::int32_t foreGroundBlend = 0;
    std::int32_t pointerBlend = 0;
    std::int32_t constSteps = 1;
    std::int32_t stepSize = 40;
    float angleValue1 = 0.0f;
    float angleValueN = 100.0f;
};
