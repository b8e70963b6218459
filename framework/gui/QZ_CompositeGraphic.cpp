// The "comp" graphic that shows a composite view's image.
#include "QZ_CompositeGraphic.h"

#include "QZ_CompositeView.h"
#include "QZ_Context.h"
#include "QZ_ViewMan.h"

QZ_CompositeGraphic::QZ_CompositeGraphic(QZ_ViewMan* owner, int themeIndex) : QZ_Graphic(owner, themeIndex)
{
}

QZ_CompositeGraphic::~QZ_CompositeGraphic()
{
    if (view)
        view->forgetCompositeGraphic();
}

void QZ_CompositeGraphic::drawState(QZ_Context* context, const QZ_Rect& rect, float /*value*/, float /*angle*/,
                                    float /*alphaValue*/, QZ_Colour* /*overrideA*/, QZ_Colour* /*overrideB*/)
{
    QZ_Context* image = view ? view->getOffScreenContext() : nullptr;
    if (!image || !context)
        return;
    QZ_Rect r = rect;
    image->drawInto(context, &r, 0);
}
