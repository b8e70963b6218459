// The meta XY pad (skin type "MetaXY"): a small pad that moves up to four X and four Y
// parameters together by relative dragging (and the Y ones by the wheel). It never stores
// where the parameters are: it reads them from the core at each press, wheel and draw.
// Display modes: 0 nothing, 1 pan and width (two vertical lines), 2 grab feedback with four
// quadrant indicators. In the skin editor its ports can be filled from the selected
// controls ("Selection 2 X" / "Selection 2 Y", GUI messages 27 and 75). GUI thread only;
// assignAxis is class-wide and set only while one broadcast runs.
#pragma once

#include "QZ_ViewControl.h"
#include "QZ_View_ControlsRegistrar.h"

class QZ_View_MetaXY : public QZ_ViewControl
{
public:
    static constexpr int kAxisPorts = 4;
    static constexpr int kNumPorts = 8;
    static constexpr int kFirstYPort = 4;
    enum DisplayMode
    {
        kNoDisplay = 0,
        kPanWidth = 1,
        kGrabFeedback = 2,
    };
    enum Graphic
    {
        kGraphicBackground,
        kGraphicActiveState,
        kGraphicGrabFeedback,
        kGraphicIndicator1,
    };
    // Width of the grab area when the feedback graphic is missing.
    static constexpr float kDefaultGrabWidth = 60.0f;

    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* bounds);

    QZ_View_MetaXY(QZ_ViewMan* viewMan, const QZ_Rect& bounds);

    // Message 75 from a selected control while an axis is being assigned.
    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override;
    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    // Takes the parameter's range and chooses the axis step from its span.
    void connectParameterPort(int port, QZ_ParameterInfo* parameter) override;
    // Values are read from the core when needed; only the pan-width display redraws.
    void setParameterValue(int port, float* value) override;
    void mouseDoubleClick(const QZ_Point& point, int modifiers) override;
    bool mouseDown(const QZ_Point& point, int modifiers) override;
    void mouseDrag(const QZ_Point& point) override;
    void mouseUp(const QZ_Point& point) override;
    void mouseWheel(float amount, int modifiers) override;
    void timer() override;
    bool handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry) override;
    int buildEditMenu(const QZ_Point& point, bool standalone) override;
    void draw(QZ_Context* context) override;
    void writeControl(std::FILE* file) override;
    void setProperty(const char* name, int id, const char* value) override;
    int getProperties(QZ_PropertyDescriptor* table) override;

    // --- state for tests -------------------------------------------------------------------------
    float getStepX() const { return stepX; }
    float getStepY() const { return stepY; }
    float getSensitivityX() const { return sensitivityX; }
    float getSensitivityY() const { return sensitivityY; }
    int getDisplayMode() const { return displayMode; }
    float getDisplayLineWidth() const { return displayLineWidth; }
    float getGrabAlpha() const { return grabAlpha; }
    bool isPressed() const { return pressed; }
    bool isAlternateInvert() const { return alternateInvert; }
    static int getAssignAxis() { return assignAxis; }
    // The port's parameter value as the core holds it, mapped through the port.
    float currentValue(int port);

private:
    bool isBound(int port) const;
    void setPortValue(int port, float value);
    void assignFromSelection(int axis);
    void drawPanWidth(QZ_Context* context);
    void drawGrabFeedback(QZ_Context* context);

    float startValue[kNumPorts] = {};
    float minimum[kNumPorts] = {-100, -100, -100, -100, -100, -100, -100, -100};
    float maximum[kNumPorts] = {100, 100, 100, 100, 100, 100, 100, 100};
    QZ_Point pressPoint{};
    QZ_Point currentPoint{};
    float stepX = 1.0f;
    float stepY = 1.0f;
    float sensitivityX = 1.0f;
    float sensitivityY = 1.0f;
    bool fine = false;
    bool alternateInvert = false;
    bool pressed = false;
    float grabAlpha = 0.0f;
    std::int32_t displayMode = kNoDisplay;
    float displayLineWidth = 1.5f;
    float displayPaddingSides = 0.0f;
    float displayPaddingHigh = 0.0f;

    static int assignAxis;
};
