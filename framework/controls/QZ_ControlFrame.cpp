#include "QZ_ControlFrame.h"

#include "QZ_Colour.h"
#include "QZ_Context.h"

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
        QZ_Rect line{bounds.x + 0.5f, bounds.y + 0.5f, bounds.w - 1.0f, bounds.h - 1.0f};
        context->strokeRect(&line, lineWidth);
    }
}
