// Plain pieces of the controls' looks, drawn from skin colours: bounds filled in one colour and
// framed by a line in another, each left out when the skin sets no such colour (meter,
// slider, fader box, EQ views), and the scroll bar of the tables. GUI thread only.
#pragma once

#include "QZ_Rect.h"

class QZ_Colour;
class QZ_Context;
class QZ_Graphic;

// The frame's line runs half a pixel inside the bounds, so a width of 1 covers the outer pixels.
void QZ_drawFillAndFrame(QZ_Context* context, const QZ_Rect& bounds, QZ_Colour* fill, QZ_Colour* frame,
                         float lineWidth = 1.0f);

// The colours and arrow graphics of a table's scroll bar; any but the frame may be null.
struct QZ_ScrollBarLook
{
    QZ_Colour* frame = nullptr;
    QZ_Colour* track = nullptr;
    QZ_Colour* handle = nullptr;
    QZ_Graphic* upArrow = nullptr;
    QZ_Graphic* downArrow = nullptr;
};

// The scroll bar of the MIDI-assignment table and the preferences menu: the up box framed
// with its arrow, the track filled and framed, the handle filled (in the frame colour without
// a handle colour), the down box framed with its arrow.
void QZ_drawScrollBar(QZ_Context* context, const QZ_ScrollBarLook& look, QZ_Rect up, QZ_Rect track, QZ_Rect handle,
                      QZ_Rect down);
