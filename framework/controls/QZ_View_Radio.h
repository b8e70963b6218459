// A column of on/off cells (skin type "Radio/Buttongroup") made from the bits of up to eight
// integer parameters: each connected port gives as many cells as its parameter's maximum has
// 1-bits; a click toggles the bit of its cell. GUI thread only.
#pragma once

#include "QZ_ViewControl.h"
#include "QZ_View_ControlsRegistrar.h"

#include <cstdint>

class QZ_View_Radio : public QZ_ViewControl
{
public:
    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* bounds);
    static constexpr int kNumPorts = 8;
    // The state word holds this many cells; further ones are not shown.
    static constexpr int kMaxCells = 32;

    QZ_View_Radio(QZ_ViewMan* viewMan, const QZ_Rect& bounds);

    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    void mouseDoubleClick(const QZ_Point& point, int modifiers) override;
    bool mouseDown(const QZ_Point& point, int modifiers) override;
    bool handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry) override;
    int buildEditMenu(const QZ_Point& point, bool standalone) override;
    void draw(QZ_Context* context) override;

    // The cells of the connected ports and their packed states (cell i is bit i).
    int countCells(std::uint32_t* states);
    // The cell a point falls in, -1 when none.
    int cellAt(const QZ_Point& point);

protected:
    // The value of a port with the k-th 1-bit of its parameter's maximum toggled.
    int flipBit(int value, int maximum, int k) const;

    std::int32_t alignment = 1;
    std::int32_t verticalAlignment = 1;
    float textSize = 9.0f;
    float textOffset = -2.0f;
    std::int32_t cellCount = 0;
};
