// A knob with two side arcs: the centre turns "Value" (the knob's own port), the left and
// right quarters turn the bipolar amounts "Aux1" and "Aux2". Each of the three has a selector
// ("Menu", "Menu1", "Menu2") whose names it offers as a menu; the side selectors' names are
// drawn under the arcs. Its type record "MultiKnob" is not registered, so skins cannot make
// one: code that wants it constructs it directly. GUI thread only.
#pragma once

#include "QZ_View_Knob.h"

#include <cstdint>

class QZ_View_MultiKnob : public QZ_View_Knob
{
public:
    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* bounds);

    enum Port
    {
        kValue = 0,
        kMenu = 1,
        kAux1 = 2,
        kMenu1 = 3,
        kAux2 = 4,
        kMenu2 = 5,
        kNumPorts = 6
    };

    QZ_View_MultiKnob(QZ_ViewMan* viewMan, const QZ_Rect& bounds);
    ~QZ_View_MultiKnob() override;

    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override;
    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    void connectParameterPort(int port, QZ_ParameterInfo* parameter) override;
    void setParameterValue(int port, float* value) override;
    void mouseDoubleClick(const QZ_Point& point, int modifiers) override;
    bool mouseDown(const QZ_Point& point, int modifiers) override;
    void mouseDrag(const QZ_Point& point) override;
    void mouseUp(const QZ_Point& point) override;
    void mouseWheel(float amount, int modifiers) override;
    bool handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry) override;
    int buildEditMenu(const QZ_Point& point, bool standalone) override;
    void draw(QZ_Context* context) override;
    bool isRound() const override { return false; }
    bool acceptsKeyInput() override;
    void writeControl(std::FILE* file) override;
    void setProperty(const char* name, int id, const char* value) override;
    int getProperties(QZ_PropertyDescriptor* table) override;
    bool isMidiLearnable() const override { return false; }

    // The value port (kValue, kAux1 or kAux2) a press at the point acts on; `context` is set
    // when the point lies in the bottom text strip.
    int zoneAt(const QZ_Point& point, bool* context) const;
    int getZone() const { return zone; }
    float getAmount(int port) const;
    // The selector's name for its current value; null outside its range or without names.
    const char* getSelectorName(int selectorPort) const;
    std::int32_t getTextAlignment() const { return textAlignment; }
    std::int32_t getTextVAlignment() const { return textVAlignment; }
    float getTextSize() const { return textSize; }
    float getTextVOffset() const { return textVOffset; }

private:
    // The range and value of a side amount and of its selector.
    struct Side
    {
        float minimum = -100.0f;
        float maximum = 100.0f;
        float defaultValue = 0.0f;
        float value = 0.0f;
        float selectorMinimum = 0.0f;
        float selectorMaximum = 16.0f;
        float selectorDefault = 0.0f;
        float selectorValue = 0.0f;
        char (*names)[32] = nullptr;
        std::int32_t nameCount = 0;
    };
    Side* sideOf(int port);
    const Side* sideOf(int port) const;
    float minimumOf(int port) const;
    float maximumOf(int port) const;
    float defaultOf(int port) const;
    float& valueOf(int port);
    void drawAmountArc(QZ_Context* context, int port, float inner, float outer, bool right);

    Side sides[2];
    std::int32_t zone = kValue;
    std::int32_t textAlignment = 1;
    std::int32_t textVAlignment = 1;
    float textSize = 9.0f;
    float textVOffset = -2.0f;
};
