// The meta range (skin type "MetaRange"): the editor of one XY assignment of the core's
// module "PCore". Its ports are the assignment's upper and lower range ("ML%d%d" and
// "MR%d%d") and its target ("MT%d%d", the index of the modulated parameter). It shows both
// range handles, the target's current value as a marker (which can be dragged) and, from
// its axis parameter ("X_1" .. "Y_4"), the modulation's current reach. Double clicks cycle
// through range presets; renaming the control to "nm" in the skin editor binds it to
// assignment n m. The target and the axis are followed by polling on the timer.
// GUI thread only; the preset cycle and the rename text are shared by all meta ranges.
#pragma once

#include "QZ_PadRange.h"
#include "QZ_ViewControl.h"
#include "QZ_View_ControlsRegistrar.h"

class QZ_View_MetaRange : public QZ_ViewControl
{
public:
    enum Port
    {
        kPortUpper = 0,
        kPortLower = 1,
        kPortParam = 2,
    };
    enum DragMode
    {
        kNoDrag = -1,
        kDragUpper = 0,
        kDragLower = 1,
        kDragTarget = 2,
    };
    static constexpr int kRenameCapacity = 32;

    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* bounds);

    QZ_View_MetaRange(QZ_ViewMan* viewMan, const QZ_Rect& bounds);

    // Message 58 in edit mode: a rename to 11..88 binds the ports to that assignment.
    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override;
    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    // Upper and Lower take their ranges; Upper also finds the axis from its "ML%d" name.
    void connectParameterPort(int port, QZ_ParameterInfo* parameter) override;
    // Param: the target's index; the range handles are re-ranged to the target's span.
    void setParameterValue(int port, float* value) override;
    // Outside edit mode: range presets; in edit mode: the rename input.
    void mouseDoubleClick(const QZ_Point& point, int modifiers) override;
    bool mouseDown(const QZ_Point& point, int modifiers) override;
    void mouseDrag(const QZ_Point& point) override;
    void timer() override;
    // Only the skin editor's menu reaches the base.
    bool handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry) override;
    void draw(QZ_Context* context) override;
    void addControl(QZ_ViewControl* child, std::uint32_t layers, bool relative) override;

    // --- state for tests ----------------------------------------------------------------------
    float getUpper() const { return upper.value; }
    float getLower() const { return lower.value; }
    float getUpperMin() const { return upper.min; }
    float getUpperMax() const { return upper.max; }
    float getLowerMin() const { return lower.min; }
    float getLowerMax() const { return lower.max; }
    int getDragMode() const { return dragMode; }
    bool isBipolar() const { return bipolar; }
    const QZ_ParameterInfo* getTarget() const { return target; }
    const QZ_ParameterInfo* getAxisParameter() const { return axisParameter; }
    float getTargetValue() const { return targetValue; }
    static int getPresetCycle() { return presetCycle; }
    static void resetPresetCycle() { presetCycle = 0; }
    // The handles' x positions on the top and bottom edge.
    float upperHandleX() const;
    float lowerHandleX() const;
    // The target marker's rectangle (empty without its graphic).
    QZ_Rect markerRect() const;

private:
    QZ_Graphic* markerGraphic() const;
    float targetFraction() const;

    QZ_PadRange upper;
    QZ_PadRange lower;
    int dragMode = kNoDrag;
    QZ_ParameterInfo* axisParameter = nullptr;
    float axisValue = 0.0f;
    QZ_ParameterInfo* target = nullptr;
    float targetValue = 0.0f;
    float dragStartValue = 0.0f;
    bool bipolar = false;
    QZ_Point lastPress{};

    static int presetCycle;
    static char renameText[kRenameCapacity];
};
