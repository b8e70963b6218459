// The control link of the skin (type "ControlLink"): an area that operates up to two other
// controls at once. Presses, drags, releases, double clicks and the wheel on the link reach
// both linked controls (the first one mirrored when alt was held at the press); its context
// menu offers the learn and lock entries of the linked knobs' and sliders' parameters, and the
// MIDI-learn pane treats it as standing for their parameters. The links are chosen in the
// skin editor among knobs, rotary switches and sliders and stored in the skin by name. The
// link does not own the linked controls and never reaches one that has left the editor: before
// each use it checks that the control is still in the tree, else looks it up again by name
// (a deleted control is gone; one whose deletion was undone comes back). GUI thread only.
#pragma once

#include "QZ_ViewControl.h"
#include "QZ_View_ControlsRegistrar.h"

#include <cstdint>
#include <vector>

class QZ_View_ControlLink : public QZ_ViewControl
{
public:
    // Ticks the active-state graphic stays after the last activity.
    static constexpr int kActiveTicks = 3;

    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* bounds);

    QZ_View_ControlLink(QZ_ViewMan* viewMan, const QZ_Rect& bounds);
    ~QZ_View_ControlLink() override;

    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    void setParameterValue(int /*port*/, float* /*value*/) override {}
    void mouseDoubleClick(const QZ_Point& point, int modifiers) override;
    bool mouseDown(const QZ_Point& point, int modifiers) override;
    void mouseDrag(const QZ_Point& point) override;
    void mouseUp(const QZ_Point& point) override;
    void mouseWheel(float amount, int modifiers) override;
    void timer() override;
    bool handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry) override;
    int buildEditMenu(const QZ_Point& point, bool standalone) override;
    void buildContextMenu(int menu) override;
    void draw(QZ_Context* context) override;
    void drawMidiLearnState(QZ_Context* context) override;
    // While probing (outside the skin editor) the link lets the hit test pass through it.
    QZ_ViewControl* getControlInPoint(const QZ_Point& point, bool trace, QZ_ViewControl* candidate) override;
    void writeProperties(std::FILE* file) override;
    void setProperty(const char* name, int id, const char* value) override;
    int getProperties(QZ_PropertyDescriptor* table) override;
    bool isMidiLearnable() const override { return midiLearnable; }
    void getLearnableParameters(std::vector<QZ_ParameterInfo*>* list) override;

    // The control beneath the link's centre (the link itself left out).
    virtual QZ_ViewControl* getControlBelow();

    // The linked control (0 or 1) while it is in the editor, else null.
    QZ_ViewControl* getLinkedControl(int i);
    void setLinkedControl(int i, QZ_ViewControl* control);
    bool isPressed() const { return pressed; }
    bool isMirrored() const { return mirror; }
    std::int32_t getActivity() const { return activity; }

private:
    // Sets a link from a skin line's name; an unknown name empties it with a message.
    void linkByName(int i, const char* wanted);
    void markActive() { activity = kActiveTicks; }
    // Both links re-checked against the editor's tree.
    void resolveLinks();

    // Compared by address only until found in the tree again.
    QZ_ViewControl* linkedControl1 = nullptr;
    QZ_ViewControl* linkedControl2 = nullptr;
    char linkedName1[32] = {};
    char linkedName2[32] = {};
    float pressX = 0.0f;
    float pressY = 0.0f;
    float lastX = 0.0f;
    float lastY = 0.0f;
    bool contextPress = false;
    bool pressed = false;
    std::int32_t activity = 0;
    std::int32_t linkMenu1 = -1;
    std::int32_t linkMenu2 = -1;
    bool mirror = false;
    bool probing = false;
    bool midiLearnable = true;
};
