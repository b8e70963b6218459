// Geometry and drawing of patch cables: the sagging path between two ends, its bounds, the
// segments near a painted area, the flat styles drawn on every paint and the lit "natural"
// tube that the cache worker renders. The flat drawing reads the process-wide weight and
// transparency (GUI thread); the natural drawing takes everything it reads as arguments, so
// the worker may call it.
#pragma once

#include "QZ_Context.h"
#include "QZ_Rect.h"

class QZ_Colour;
class QZ_Graphic;
class QZ_ViewMan;
class QZ_View_WireOut;
struct QZ_WireLook;

namespace QZ_Wires
{
// Points a built path can have.
inline constexpr int kMaxBuiltPoints = 64;
inline constexpr int kOutlineCapacity = 2000;

// Fills at most 64 points from the upper end to the lower one and returns the count after
// simplification. `unsimplified` receives the count before it when given.
int buildCablePath(QZ_Point* points, QZ_Point start, QZ_Point end, int* unsimplified = nullptr);
void getPathBounds(QZ_Rect* out, const QZ_Point* points, int count);
// The point range to redraw for a clip: one segment before the first touching segment to
// one after the last. False when no segment comes within 20 of the clip.
bool findSegmentsInRect(const QZ_Rect& rect, const QZ_Point* points, int count, int* first, int* last);

// The flat styles with the process-wide weight and transparency.
void drawCable(const QZ_Rect* clip, QZ_Context* context, const QZ_Point* points, int count, const QZ_Colour* colour);
void drawCableWith(const QZ_Rect* clip, QZ_Context* context, const QZ_Point* points, int count,
                   const QZ_Colour* colour, int weight, int transparency);
// The tube: shaded pixel by pixel, or the quick three-layer form.
void drawNaturalCable(QZ_Context* context, const QZ_Point* points, int count, const float rgba[4], bool shaded,
                      float width, const QZ_WireLook& look);

// The body both socket types draw: plug graphic, ring fill, inner frame.
void drawSocket(QZ_Context* context, const QZ_Rect& bounds, QZ_Graphic* plug, QZ_Colour* ring, QZ_Colour* inner);
// The skin colour "WireC" + (index + 1), or null.
QZ_Colour* getWireColourByIndex(QZ_ViewMan* viewMan, int index);
// Inputs hanging from a socket that goes away forget it.
void forgetSocket(QZ_View_WireOut* socket);

// Lights the tube around a path: the light sits at (500, 1240) of the context's coordinates.
class WireShader : public PathShader
{
public:
    WireShader(const QZ_Point* points, int count, float radius, const QZ_WireLook& look);
    void shade(const QZ_Point* position, QZ_Colour* colour) override;

private:
    const QZ_Point* points;
    int count;
    float radius;
    float ambientLightOffset;
    float roundness;
    float lightNShadow;
    float highLight;
};
} // namespace QZ_Wires
