#include "QZ_View_Rack.h"

#include "QZ_Colour.h"
#include "QZ_Context.h"
#include "QZ_Graphic.h"
#include "QZ_STD.h"
#include "QZ_ViewMan.h"
#include "QZ_View_ControlsRegistrar.h"

namespace
{
const QZ_SlotName kRackColours[] = {"Background", "Border", "ScrollBorder", "ScrollBar"};
const QZ_SlotName kRackGraphics[] = {"RackBackground"};
enum RackColour
{
    kBackground,
    kBorder,
    kScrollBorder,
    kScrollBar
};
} // namespace

const ControlTypeInfo QZ_View_Rack::typeInfo{"Rack", 200.0f, 400.0f, 0, &QZ_View_Rack::create, nullptr, 0};

QZ_ViewControl* QZ_View_Rack::create(QZ_Object* viewMan, const QZ_Rect* bounds)
{
    return new QZ_View_Rack(dynamic_cast<QZ_ViewMan*>(viewMan), bounds ? *bounds : QZ_Rect{0, 0, 200, 400});
}

QZ_View_Rack::QZ_View_Rack(QZ_ViewMan* owner, const QZ_Rect& r) : QZ_ViewControl(owner, r)
{
    QZ_STD::snprintf(name, sizeof name, "Rack %d", objectId);
    container = true;
    factory = &QZ_View_Rack::create;
    init(0, 0, nullptr, 0, nullptr, 4, kRackColours, 1, kRackGraphics, false);
}

void QZ_View_Rack::draw(QZ_Context* context)
{
    if (!context)
        return;
    QZ_Rect r = bounds;
    if (QZ_Graphic* background = getGraphic(0))
        background->draw(context, r, 1.0f);
    if (QZ_Colour* colour = getColour(kBackground))
    {
        context->setPaint(colour);
        context->fillRect(&r);
    }
    if (QZ_Colour* colour = getColour(kBorder))
    {
        context->setPaint(colour);
        QZ_Rect frame{r.x + 0.5f, r.y + 0.5f, r.w - 1.0f, r.h - 1.0f};
        context->strokeRect(&frame, 0.8f);
    }
    if (QZ_Colour* colour = getColour(kScrollBorder))
    {
        context->setPaint(colour);
        QZ_Rect frame{r.x + 0.5f + r.w - 12.0f, r.y + 0.5f, 12.0f, r.h - 1.0f};
        context->strokeRect(&frame, 0.8f);
    }
    QZ_Colour* bar = getColour(kScrollBar);
    if (bar && contentHeight > r.h)
    {
        const float f = r.h / contentHeight;
        context->setPaint(bar);
        QZ_Rect thumb{r.x + 0.5f + r.w - 11.0f, r.y + 1.5f - scrollOffset * f, 10.0f, (r.h - 3.0f) * f};
        context->fillRect(&thumb);
    }
}

// The clip is opened and closed here, around this rack's own paint and its children, so it
// stays paired whichever of content and edit frames a caller asks for (a composite layer
// asks for frames only, every frame).
void QZ_View_Rack::drawTree(QZ_Context* context, QZ_Rect* dirty, bool drawContent, bool drawEditFrames,
                            bool siblings)
{
    if (!context || !dirty)
        return;
    const QZ_Rect r = bounds;
    const bool meets = isVisible(true) && !(r.x + r.w < dirty->x || dirty->x + dirty->w < r.x ||
                                            r.y + r.h < dirty->y || dirty->y + dirty->h < r.y);
    if (meets)
    {
        context->pushClip();
        QZ_Rect clip = r;
        context->clipRect(&clip);
    }
    QZ_ViewControl::drawTree(context, dirty, drawContent, drawEditFrames, false);
    if (meets)
        context->popClip();
    if (siblings)
        if (auto* next = dynamic_cast<QZ_ViewControl*>(getNext()))
            next->drawTree(context, dirty, drawContent, drawEditFrames, true);
}
