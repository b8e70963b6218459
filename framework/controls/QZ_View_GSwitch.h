// The editor's size and look switch (skin type "GSwitch"): a click opens the menu of skins,
// GUI sizes (70 % to 200 %), text antialiasing and graphics gamma. The chosen skin's name
// goes to the core's "GFile" and the size to "GScale" through the control's two ports, so
// presets remember them. GUI thread only.
#pragma once

#include "QZ_ViewControl.h"
#include "QZ_View_ControlsRegistrar.h"

class QZ_View_GSwitch : public QZ_ViewControl
{
public:
    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* bounds);

    // Connects the ports to "PCore" "GFile" and "GScale" when the core has them.
    QZ_View_GSwitch(QZ_ViewMan* viewMan, const QZ_Rect& bounds);
    ~QZ_View_GSwitch() override;

    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    // Any click: the menu.
    bool mouseDown(const QZ_Point& point, int modifiers) override;
    bool handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry) override;
    void draw(QZ_Context* context) override;
};
