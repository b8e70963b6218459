// The rotary knob of the skin (type "Knob"). It binds a float or meta parameter on "Knob
// Value" and, optionally, an integer selector on "Menu" whose named values it offers as a
// menu and shows in its label (while the selector's name is "none" the knob is inactive).
// It keeps a position on the parameter's own scale, linear in its rotation, and turns
// vertical travel (or the mouse angle around its centre) into positions with per-range
// sensitivities, quantisation, snapping and modulo stepping; the base maps positions to
// values through the parameter's curve. GUI thread only.
#pragma once

#include "QZ_ViewControl.h"
#include "QZ_View_ControlsRegistrar.h"

#include <cstdint>

class QZ_View_Knob : public QZ_ViewControl
{
public:
    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* bounds);

    QZ_View_Knob(QZ_ViewMan* viewMan, const QZ_Rect& bounds);
    ~QZ_View_Knob() override;

    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override;
    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    void connectParameterPort(int port, QZ_ParameterInfo* parameter) override;
    void setParameterValue(int port, float* value) override;
    void mouseDoubleClick(const QZ_Point& point, int modifiers) override;
    bool mouseDown(const QZ_Point& point, int modifiers) override;
    void mouseDrag(const QZ_Point& point) override;
    void mouseWheel(float amount, int modifiers) override;
    bool handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry) override;
    int buildEditMenu(const QZ_Point& point, bool standalone) override;
    void draw(QZ_Context* context) override;
    bool isRound() const override { return true; }
    bool acceptsKeyInput() override;
    QZ_ViewControl* getControlInPoint(const QZ_Point& point, bool trace, QZ_ViewControl* candidate) override;
    void addControl(QZ_ViewControl* child, std::uint32_t layers, bool relative) override;
    void writeControl(std::FILE* file) override;
    void setProperty(const char* name, int id, const char* value) override;
    int getProperties(QZ_PropertyDescriptor* table) override;
    bool isMidiLearnable() const override { return true; }

    // The position the mouse angle around the centre points at (the gap at the bottom keeps
    // the current position).
    virtual float getValueFromPoint(const QZ_Point& point);

    // Degrees, 0 at 30 degrees left of straight down, growing clockwise; 300..360 is the gap.
    float angleOf(const QZ_Point& point) const;
    // The rotation fraction the graphics are drawn with (0..1).
    float getFrameFraction() const;
    // The Menu selector's name for its current value; null outside its range.
    const char* getMenuName() const;

    float getPosition() const { return position; }
    float getSensitivity() const { return sensitivity; }
    float getQuantizeStep() const { return quantizeStep; }
    bool usesModulo() const { return useModulo; }
    bool isActive() const { return active; }
    bool isTouchSelect() const { return touchSelect; }
    float getCustomScale() const { return customScale; }
    float getCustomSnap() const { return customSnap; }
    float getRadialExtent() const { return radialExtent; }
    float getPointerSize() const { return pointerSize; }
    float getPointerRadius() const { return pointerRadius; }
    std::int32_t getNormedMouseTravel() const { return normedMouseTravel; }
    std::uint8_t getSnapHold() const { return snapHold; }
    static bool isAngleDrag();
    // Message 162 of the control link's editor menu: the control offers itself as an item of
    // the submenu `menu` (checked when it is the current link). Shared with the rotary switch.
    static void offerAsLinkTarget(QZ_ViewControl* control, QZ_ViewMan* viewMan, int menu, void* current);

    // --- shared with the rotary switch ----------------------------------------------------------------
    // Draws the layers between construction and destruction in a blend mode (0: as they are),
    // then restores the context's mode.
    class BlendScope
    {
    public:
        BlendScope(QZ_Context* context, std::int32_t blend);
        ~BlendScope();
        BlendScope(const BlendScope&) = delete;
        BlendScope& operator=(const BlendScope&) = delete;

    private:
        QZ_Context* context;
        std::int32_t blend;
        int previous;
    };
    // Records the control's parameter for undo before a double click or a wheel turn; a
    // wheel turn records once until the view manager closes the wheel's undo.
    static void recordParameterUndo(QZ_ViewControl* control, QZ_ViewMan* viewMan, bool wheel);
    // A skin property's number; 0 for text that is none (or, for floats, not finite).
    static float readPropertyFloat(const char* text);
    static std::int32_t readPropertyInt(const char* text);

protected:
    // The tables of a knob variant with a type of its own (recording knob, multi-knob). Its
    // ports 0 and 1 are the value and its Menu selector, as the knob's.
    struct Variant
    {
        QZ_ControlFactory factory;
        const char* instanceFormat;
        int numPorts;
        const QZ_PortDefinition* ports;
        int numColours;
        const QZ_SlotName* colours;
        int numGraphics;
        const QZ_SlotName* graphics;
        bool timer;
    };
    QZ_View_Knob(QZ_ViewMan* viewMan, const QZ_Rect& bounds, const Variant& variant);

    // The named values of a selector parameter, one per whole value of its range; replaces
    // (and frees) what `names` held.
    void loadValueNames(QZ_ParameterInfo* selector, char (*&names)[32], std::int32_t& count);
    // The drag sensitivity of the common ranges (above 190 and 130 coarser, below 75 finer).
    static float sensitivityForRange(float range);
    // A selector's value from the core, kept to name and check one of its menu's items: NaN
    // keeps the value held, and one beyond any item's number stops at +-1e9, so that it has a
    // whole number.
    static float selectorValueOf(float given, float held);

    // The steps of a press: the menu a context click or an inactive knob opens (with the
    // Menu selector's names first); a press outside the face, which jumps to its angle and
    // drags by angle, or in the gap at the bottom answers true for a fine drag; the drag's
    // start, which sends the current value.
    bool runPressMenu(const QZ_Point& point, QZ_ParameterInfo* menu);
    bool pressOnRing(const QZ_Point& point);
    void beginDrag(int modifiers);
    // The steps of a drag (q: the quantize step, 0 with modulo): by angle after a press on
    // the ring; the coarse drag's target for d pixels up (sensitivity, the editor's normed
    // travel or the custom scale); the move to a target, clamped and quantized.
    void dragByAngle(const QZ_Point& point, float q);
    float coarseDragValue(float d) const;
    void moveByDrag(float v, float q);

    // Modulo stepping needs a step above 0; without one the knob acts as without modulo.
    bool isModuloOn() const { return useModulo && quantizeStep > 0.0f; }
    void updateActive();
    void showMenuNameInLabel();
    // Skin values of the step stay within the descriptor's range.
    void limitQuantizeStep();

    float minimum = 0.0f;
    float maximum = 100.0f;
    float defaultValue = 50.0f;
    float position = 50.0f;
    float menuMinimum = 0.0f;
    float menuMaximum = 16.0f;
    float menuDefault = 0.0f;
    float menuValue = 0.0f;
    char (*menuNames)[32] = nullptr;
    std::int32_t menuNameCount = 0;
    float dragStartPosition = 0.0f;
    float pressX = 0.0f;
    float pressY = 0.0f;
    float lastX = 0.0f;
    float lastY = 0.0f;
    float sensitivity = 1.0f;
    float customScale = 0.0f;
    float customSnap = 0.0f;
    float radialExtent = 0.0f;
    float quantizeStep = 0.0f;
    std::int32_t normedMouseTravel = 0;
    float pointerSize = 10.0f;
    float pointerRadius = 50.0f;
    std::int32_t foreGroundBlend = 0;
    std::int32_t pointerBlend = 0;
    std::uint8_t snapHold = 0;
    bool useModulo = false;
    bool fineDrag = false;
    bool active = true;
    bool touchSelect = true;
    bool pointerNeedsRotation = true;
    bool backgroundNeedsValue = false;
};
