// The rack: a container that stacks its children vertically, like modules in an equipment
// rack, clips them to its bounds and scrolls them when they are taller than the rack. Its
// children are grouped into named units (the rack's layers, at most 32); a set of shown units
// decides which children take part in the stack. Other controls show, hide and select units
// by name through messages 28, 66 and 86. The timer lays the stack out and eases long moves
// over several ticks. GUI thread only.
#pragma once

#include "QZ_ViewControl.h"

#include <cstdint>

class QZ_View_Rack : public QZ_ViewControl
{
public:
    static constexpr int kMaxUnits = 32;
    static constexpr int kScrollBarWidth = 12;
    // Members sit this far right of the rack's left edge while there is no scroll bar.
    static constexpr float kIndent = 6.0f;
    static constexpr float kWheelStep = 30.0f;
    // Moves longer than this are eased.
    static constexpr float kEasingDistance = 10.0f;
    // scrollMode values.
    enum ScrollMode : std::int32_t
    {
        kScrollNone = 0,
        kScrollAuto = 1,
        kScrollSelectedOnTop = 2
    };

    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* viewMan, const QZ_Rect* bounds);

    QZ_View_Rack(QZ_ViewMan* viewMan, const QZ_Rect& bounds);

    // Messages 28 (show, hide, select a unit), 52 (embed), 58 (rename done), 63 (view
    // initialised), 66 (highlight) and 86 (a member asks for its unit); the base always follows.
    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override;
    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }

    // --- input ------------------------------------------------------------------------------------
    // Context click: the scroll-mode menu. Otherwise a press on the scroll bar takes the drag.
    bool mouseDown(const QZ_Point& point, int modifiers) override;
    void mouseDrag(const QZ_Point& point) override;
    // Scrolls by 30 pixels a step while the content is taller than the rack; never passed on.
    void mouseWheel(float amount, int modifiers) override;
    void timer() override;
    bool handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry) override;
    int buildEditMenu(const QZ_Point& point, bool standalone) override;

    // --- drawing ----------------------------------------------------------------------------------
    // Background graphic, background, border, scroll border and bar.
    void draw(QZ_Context* context) override;
    // The pane's frame and, in edit mode, the rack's name and current unit.
    void drawEditOverlay(QZ_Context* context) override;
    // Opens the clip that keeps the children inside the rack and closes it again.
    void drawTree(QZ_Context* context, QZ_Rect* dirty, bool drawContent, bool drawEditFrames,
                  bool siblings) override;
    // A rack draws no lock indicator.
    void drawLockIndicator(QZ_Context* /*context*/) override {}

    // --- units and children -----------------------------------------------------------------------
    // Members of shown units follow `on`; all others hide.
    void setVisible(bool on, std::uint32_t layers, bool siblings) override;
    // Mask 0xFFFFFFFF opens a new unit for the child (with 32 units, it joins the current one).
    void addControl(QZ_ViewControl* child, std::uint32_t layers, bool relative) override;
    void setLayer(int i) override;
    // Null outside 0..31.
    const char* getLayerName(int i) const override;
    // At most 32 units: a further one is refused with a trace.
    void addLayer() override;

    // Moves the members of the shown units toward their places in the stack, hides what lies
    // outside the rack, and brings the scroll bar in or out.
    virtual void layoutUnits();
    // Mode 0 hides, 1 shows, 2 selects the unit of that name.
    virtual void setUnitState(const char* unitName, int mode);

    // --- skin -------------------------------------------------------------------------------------
    void writeControl(std::FILE* file) override;
    void setProperty(const char* name, int id, const char* value) override;

    // --- state for the editor and tests -----------------------------------------------------------
    std::uint32_t getShownUnits() const { return shownUnits; }
    float getContentHeight() const { return contentHeight; }
    float getScrollOffset() const { return scrollOffset; }
    float getEasing() const { return easing; }
    std::int32_t getScrollMode() const { return scrollMode; }
    bool isScrollBarShown() const { return scrollBarShown; }
    bool isMovable() const { return movable; }
    bool isSwappingAllowed() const { return allowSwapping; }
    bool isHideOnInit() const { return hideOnInit; }
    const char* getSelectedUnitName() const { return selectedUnitName; }

protected:
    static std::uint32_t unitBit(int i) { return 1u << (static_cast<unsigned>(i) & 31u); }
    // The unit of that exact name, or -1.
    int findUnit(const char* unitName) const;
    // Scrolls the members of unit i into view as the scroll mode asks.
    void bringUnitIntoView(int i);
    void clampScrollOffset();

    char unitNames[kMaxUnits][32] = {};
    std::uint32_t shownUnits = 0xFFFFFFFFu;
    bool movable = false;
    bool allowSwapping = true;
    bool hideOnInit = false;
    bool scrollBarShown = false;
    float contentHeight = 0.0f;
    float scrollOffset = 0.0f;
    float easing = 0.75f;
    QZ_Point lastPoint;
    std::int32_t scrollMode = kScrollAuto;
    // As large as a unit name, so a selected name compares whole.
    char selectedUnitName[32] = {};
};
