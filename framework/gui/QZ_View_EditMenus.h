// A field editor of the skin editor's tool panes (skin type "EditMenus"): shows one value of
// another object and lets the user change it by dragging, the wheel or a menu. The owning
// pane binds it to its target with one of the bind operations; from then on the control
// follows the target on every timer tick and writes changes back. It owns nothing it is
// bound to. GUI thread only.
#pragma once

#include "QZ_PropertyDescriptor.h"
#include "QZ_ViewControl.h"
#include "QZ_View_ControlsRegistrar.h"

#include <cstdint>

class QZ_View_EditMenus : public QZ_ViewControl
{
public:
    enum Mode : std::int32_t
    {
        kModeValue = 0,
        kModeColour = 1,
        kModeGraphic = 2,
        kModeParameter = 3,
        kModeText = 4,
        kModeColourComponent = 6,
        kModeLayer = 7,
        kModeDescriptor = 8,
    };
    static constexpr int kDisplayTextSize = 64;
    // Menu values of the value menu's entries (low 16 bits) and of the "iterate" entry.
    static constexpr int kCommandSetValue = 23;
    static constexpr int kCommandIterate = 5;

    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* bounds);

    QZ_View_EditMenus(QZ_ViewMan* viewMan, const QZ_Rect& bounds);

    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }

    // --- binding -----------------------------------------------------------------------------------
    // Integers and named choices bind as values, texts as texts; floats and bools keep the
    // descriptor.
    virtual void bindDescriptor(QZ_GuiObject* target, const QZ_PropertyDescriptor* descriptor);
    // `names`: one name per value from `minimum` up, or null.
    virtual void bindValue(QZ_GuiObject* target, const char* label, std::int32_t* value, const char (*names)[32],
                           std::int32_t minimum, std::int32_t maximum);
    virtual void bindColour(QZ_ViewControl* target, std::int32_t slot);
    // Component 1 green, 2 blue, 3 alpha, 4 gradient location, any other red.
    virtual void bindColourComponent(QZ_GuiObject* target, QZ_Colour* colour, std::int32_t component);
    virtual void bindGraphic(QZ_ViewControl* target, std::int32_t slot);
    virtual void bindParameter(QZ_ViewControl* target, std::int32_t port);
    virtual void bindLayerSelector(QZ_ViewControl* target, std::int32_t layer);
    virtual void bindText(QZ_GuiObject* target, char* buffer, std::int32_t maxLength, const char* label);
    // The shown text of the colour, graphic, parameter and text modes.
    virtual void updateText();
    // Writes the edited value back to the target and tells it (message 96).
    virtual void applyValue();
    // One entry per named value; returns the index of the marked one.
    virtual int buildValueMenu();

    // --- control -----------------------------------------------------------------------------------
    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override;
    void mouseDoubleClick(const QZ_Point& point, int modifiers) override;
    bool mouseDown(const QZ_Point& point, int modifiers) override;
    void mouseDrag(const QZ_Point& point) override;
    void mouseWheel(float amount, int modifiers) override;
    void timer() override;
    void draw(QZ_Context* context) override;
    void copyStyleTo(QZ_ViewControl* other) override;
    void writeProperties(std::FILE* file) override;
    void setProperty(const char* name, int id, const char* value) override;
    bool handleMenuCommand(QZ_Point* point, int menuKind, int index, QZ_MenuItem* entry) override;
    int buildEditMenu(const QZ_Point& point, bool standalone) override;

    std::int32_t getMode() const { return mode; }
    std::int32_t getValue() const { return value; }
    void setValueDirect(std::int32_t v) { value = v; }
    std::int32_t getMinimum() const { return minimum; }
    std::int32_t getMaximum() const { return maximum; }
    std::int32_t getSlot() const { return slot; }
    const char* getDisplayText() const { return displayText; }
    std::int32_t getTextMaxLength() const { return textMaxLength; }
    QZ_GuiObject* getTarget() const { return target; }
    bool isIterate() const { return iterate; }

protected:
    QZ_ViewControl* targetControl() const;
    // The name of a value, or null when the value has none (no table, or outside the range).
    const char* nameOfValue() const;
    void bindCommon(QZ_GuiObject* newTarget, std::int32_t newMode, std::int32_t newSlot);
    // What the bound slot or port holds now (colour, graphic or parameter record).
    const void* currentSlotObject() const;
    // The colour, graphic or parameter menu of the bound control (modes 1 to 3).
    void openSlotMenu(const QZ_Point& point);

    std::int32_t mode = kModeValue;
    QZ_GuiObject* target = nullptr;
    const void* cached = nullptr;
    std::int32_t slot = 0;
    char* text = nullptr;
    std::int32_t textMaxLength = 64;
    std::int32_t hAlign = 1;
    std::int32_t vAlign = 1;
    float fontSize = 9.0f;
    float textOffsetY = -2.0f;
    std::int32_t* valuePointer = nullptr;
    float* componentPointer = nullptr;
    std::int32_t minimum = 0;
    std::int32_t maximum = 16;
    std::int32_t value = 0;
    const char (*valueNames)[32] = nullptr;
    QZ_Point dragPoint;
    QZ_PropertyDescriptor descriptor = {};
    char displayText[kDisplayTextSize] = {};
    bool iterate = false;
};
