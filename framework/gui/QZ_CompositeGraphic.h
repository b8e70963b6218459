// The skin graphic of type "comp": shows the composite image of a composite view, so other
// controls draw the composition like any graphic. It lives in the view manager's graphics
// list; the view and the graphic know each other and each tells the other when it goes.
// GUI thread only.
#pragma once

#include "QZ_Graphic.h"

class QZ_CompositeView;

class QZ_CompositeGraphic : public QZ_Graphic
{
public:
    QZ_CompositeGraphic(QZ_ViewMan* viewMan, int themeIndex);
    // The view forgets the graphic.
    ~QZ_CompositeGraphic() override;

    const char* getType() const override { return "comp"; }
    // The view's composite image into the rectangle; nothing without a view.
    void drawState(QZ_Context* context, const QZ_Rect& rect, float value, float angle, float alphaValue,
                   QZ_Colour* overrideA, QZ_Colour* overrideB) override;
    virtual void setView(QZ_CompositeView* newView) { view = newView; }
    QZ_CompositeView* getView() const { return view; }

private:
    QZ_CompositeView* view = nullptr;
};
