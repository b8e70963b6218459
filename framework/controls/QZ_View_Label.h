// A line of text in the editor (skin type "Label"). A label can be a control's automatic
// label (its parent label), which shows the parameter of the control's first connected port.
// The text and the parent-label mark are properties, so skins write and read them back.
// GUI thread only.
#pragma once

#include "QZ_ViewControl.h"
#include "QZ_View_ControlsRegistrar.h"

class QZ_View_Label : public QZ_ViewControl
{
public:
    static constexpr int kTextCapacity = 256;
    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* bounds);
    // Whether the control is a label (its type record is the label's).
    static bool isLabel(const QZ_ViewControl* control);

    QZ_View_Label(QZ_ViewMan* viewMan, const QZ_Rect& bounds);

    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    int getProperties(QZ_PropertyDescriptor* table) override;

    // Keeps up to 255 characters, made skin-safe; invalidates the label.
    virtual void setText(const char* newText);
    virtual const char* getText() const { return text; }
    virtual void setParentLabel(bool on) { parentLabel = on; }
    virtual bool isParentLabel() const { return parentLabel; }
    // In the skin editor a double-click edits the label's text (not its name); the text
    // input answers with message 58.
    void mouseDoubleClick(const QZ_Point& point, int modifiers) override;
    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override;

protected:
    char text[kTextCapacity] = {};
    bool parentLabel = false;
};
