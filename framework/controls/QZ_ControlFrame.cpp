// The fills, frames and scroll bars that several controls draw from skin colours.
#include "QZ_ControlFrame.h"

#include "QZ_Colour.h"
#include "QZ_Context.h"
#include "QZ_Graphic.h"

// Works through the context's current paint, set again before a fill or stroke that needs another
// colour. A null optional colour or arrow skips its step, but the scroll bar's frame colour is
// used without a test.
void QZ_drawFillAndFrame(QZ_Context* context, const QZ_Rect& bounds, QZ_Colour* fill, QZ_Colour* frame,
                         float lineWidth)
{
    if (fill)
    {
        context->setPaint(fill);
        QZ_Rect r = bounds;
        context->fillRect(&r);
    }
    if (frame)
    {
        context->setPaint(frame);
        // Bounds 10, 20, 100 by 50 give a line at 10.5, 20.5, 99 by 49: the shift of half a pixel
        // takes one pixel off each side length.
        QZ_Rect line{bounds.x + 0.5f, bounds.y + 0.5f, bounds.w - 1.0f, bounds.h - 1.0f};
        context->strokeRect(&line, lineWidth);
    }
}

void QZ_drawScrollBar(QZ_Context* context, const QZ_ScrollBarLook& look, QZ_Rect up, QZ_Rect track, QZ_Rect handle,
                      QZ_Rect down)
{
    context->setPaint(look.frame);
    context->strokeRect(&up, 1.0f);
    if (look.upArrow)
        look.upArrow->draw(context, up, 1.0f);
    if (look.track)
    {
        context->setPaint(look.track);
        context->fillRect(&track);
    }
    context->setPaint(look.frame);
    context->strokeRect(&track, 1.0f);
    context->setPaint(look.handle ? look.handle : look.frame);
    context->fillRect(&handle);
    context->setPaint(look.frame);
    context->strokeRect(&down, 1.0f);
    if (look.downArrow)
        look.downArrow->draw(context, down, 1.0f);
}
