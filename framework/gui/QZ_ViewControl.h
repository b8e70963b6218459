// Base class of every control of the editor (knobs, panes, wires, editors). Controls hang in
// the view manager's tree, hold absolute editor bounds and reach the core only through the
// view interface. GUI thread only.
#pragma once

#include "QZ_GuiObject.h"
#include "QZ_Rect.h"
#include "QZ_View_IPreferenceListener.h"

struct ControlTypeInfo;

class QZ_ViewControl : public QZ_GuiObject, public QZ_View_IPreferenceListener
{
public:
    QZ_ViewControl(QZ_ViewMan* viewMan, const QZ_Rect& bounds);

    // The class's static type record; null for controls of no registered type.
    virtual const ControlTypeInfo* getControlTypeInfo() const { return nullptr; }
    virtual bool isKeyHandler() const { return false; }
    // Registers (or drops) the preference items of this control, its subtree and, with
    // `siblings`, its later siblings.
    virtual void registerPreferences(bool siblings, QZ_PreferenceItemList* list);
    virtual void unregisterPreferences(bool siblings);
    // Ends a wheel gesture once the view manager's wheel timeout ran out.
    virtual void endWheelEdit() {}

    // The nearest enclosing "Rack", or null; the climb stops at an ancestor without a type.
    QZ_ViewControl* getRack() const;

    const QZ_Rect& getBounds() const { return bounds; }
    void setBounds(const QZ_Rect& r) { bounds = r; }

protected:
    QZ_Rect bounds;
};
