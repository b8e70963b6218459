// The XY pad (skin type "XY"): one press or drag sets two parameters at once, X across and Y
// upwards, inside an inner area 3 pixels in and 7 pixels smaller than the bounds. A double
// click returns both to their defaults. The pad keeps only display copies of the values;
// every change goes through its ports. Children are placed relative to the pad. GUI thread
// only.
#pragma once

#include "QZ_PadRange.h"
#include "QZ_ViewControl.h"
#include "QZ_View_ControlsRegistrar.h"

class QZ_View_XY : public QZ_ViewControl
{
public:
    enum Port
    {
        kPortX = 0,
        kPortY = 1,
    };
    // The first menu item number of another product's setup entries.
    static constexpr int kFirstSetupItem = 1000;

    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* bounds);

    QZ_View_XY(QZ_ViewMan* viewMan, const QZ_Rect& bounds);

    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    // Takes the parameter's range and default for the axis, then binds.
    void connectParameterPort(int port, QZ_ParameterInfo* parameter) override;
    void setParameterValue(int port, float* value) override;
    void mouseDoubleClick(const QZ_Point& point, int modifiers) override;
    // The context click opens the menu; any other press sets the values like a drag.
    bool mouseDown(const QZ_Point& point, int modifiers) override;
    void mouseDrag(const QZ_Point& point) override;
    void mouseUp(const QZ_Point& point) override { mouseDrag(point); }
    bool handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry) override;
    void draw(QZ_Context* context) override;
    void addControl(QZ_ViewControl* child, std::uint32_t layers, bool relative) override;

    // The pad's own context-menu entries; this product has none.
    virtual void addSetupMenuItems() {}
    virtual void runSetupItem(int /*item*/) {}

    // The values' places in their ranges, 0..1 (0 for an empty range).
    float getFractionX() const { return x.fraction(); }
    float getFractionY() const { return y.fraction(); }
    float getX() const { return x.value; }
    float getY() const { return y.value; }

private:
    QZ_PadRange x;
    QZ_PadRange y;
    QZ_Point lastPress{};
};
