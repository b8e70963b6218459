// The rack: a container that stacks its children (units) vertically and clips them to its
// bounds. This is its drawing part; stacking, scrolling, units and menus arrive with the rest
// of the class. GUI thread only.
#pragma once

#include "QZ_ViewControl.h"

class QZ_View_Rack : public QZ_ViewControl
{
public:
    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* viewMan, const QZ_Rect* bounds);

    QZ_View_Rack(QZ_ViewMan* viewMan, const QZ_Rect& bounds);

    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    // Background graphic, background, border, scroll border and bar.
    void draw(QZ_Context* context) override;
    // Opens the clip that keeps the children inside the rack and closes it again.
    void drawTree(QZ_Context* context, QZ_Rect* dirty, bool drawContent, bool drawEditFrames,
                  bool siblings) override;
    // A rack draws no lock indicator.
    void drawLockIndicator(QZ_Context* /*context*/) override {}

protected:
    float contentHeight = 0.0f;
    float scrollOffset = 0.0f;
};
