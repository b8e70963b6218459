// The plain look of a control drawn without graphics: its bounds filled in one colour and
// framed by a line in another, each left out when the skin sets no such colour. Shared by the
// meter, the slider and the fader box. GUI thread only.
#pragma once

#include "QZ_Rect.h"

class QZ_Colour;
class QZ_Context;

// The frame's line runs half a pixel inside the bounds, so a width of 1 covers the outer pixels.
void QZ_drawFillAndFrame(QZ_Context* context, const QZ_Rect& bounds, QZ_Colour* fill, QZ_Colour* frame,
                         float lineWidth = 1.0f);
