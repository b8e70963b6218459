// The AGG context's buffer, state, solid shapes and presenting.
#include "QZ_AGG_Context.h"

#include "QZ_AGG_Internals.h"
#include "QZ_PlatformPixelMap.h"
#include "QZ_PlatformWindow.h"
#include "QZ_STD.h"

#include <algorithm>
#include <cmath>

namespace
{
// Draws solid shapes through AGG into a pixel map and copies parts of it to a window. setBounds
// sizes the map, and attachPixelMap then points the AGG renderer and the base's pixel fields at
// it. The shapes map user coordinates to pixels with deviceX and deviceY, load the current clip
// into AGG and draw with the colour kept by setColourRGBA. beginPaint restarts the clip stack and
// picks up the window that present needs, so it must run between a change of bounds and the next
// present.
bool finite(float v)
{
    return std::isfinite(v);
}

// Truncation that stays defined for any float (NaN and huge values give INT_MIN).
} // namespace

// Rounds each channel to the nearest byte: 0.5 gives 128.0 and so 128. The test is written as !(v
// > 0.0) so that NaN becomes 0 along with the negatives; 1.0 gives 255.5 and is held at 255.
agg::rgba8 QZ_aggColour(const double colour[4])
{
    auto byte = [](double c) {
        const double v = c * 255.0 + 0.5;
        return agg::int8u(!(v > 0.0) ? 0 : (v >= 255.0 ? 255 : int(v)));
    };
    return agg::rgba8(byte(colour[0]), byte(colour[1]), byte(colour[2]), byte(colour[3]));
}

QZ_AGG_Context::QZ_AGG_Context(int w, int h)
    : agg(std::make_unique<Agg>()), pixelMap(std::make_unique<QZ_Platform::PixelMap>())
{
    bounds = QZ_Rect{0.0f, 0.0f, float(w), float(h)};
    setBounds(bounds);
}

// Makes no pixel buffer: the shapes return early while pixels is null, and setBounds or setSize
// has to run before anything can be drawn.
QZ_AGG_Context::QZ_AGG_Context(std::intptr_t value)
    : agg(std::make_unique<Agg>()), pixelMap(std::make_unique<QZ_Platform::PixelMap>()), hostValue(value)
{
}

QZ_AGG_Context::~QZ_AGG_Context()
{
    // The buffer belongs to the pixel map, not to the tracked allocator the base frees from.
    pixels = nullptr;
    windowSurface = nullptr;
}

// Each AGG layer wraps the one before, so they are attached in this order and again after every
// resize, when the map's memory may have moved. reset_clipping opens the clip to the new size. The
// base's stride counts pixels, while the one given to AGG is the map's own.
void QZ_AGG_Context::attachPixelMap()
{
    QZ_Platform::PixelMap& map = *pixelMap;
    agg->buffer.attach(map.bits(), unsigned(map.width()), unsigned(map.height()), int(map.stride()));
    agg->pixelFormat.attach(agg->buffer);
    agg->renderer.attach(agg->pixelFormat);
    agg->renderer.reset_clipping(true);
    width = stride = map.width();
    height = map.height();
    pixels = reinterpret_cast<QZ_Pixel*>(map.bits());
}

// The size is cut to whole pixels (100.7 gives 100) and is not multiplied by scale: bounds.w and
// bounds.h count buffer pixels, while bounds.x and bounds.y are in user units. The map is
// reallocated only when its size changes but cleared on every call, so earlier drawing is lost
// even for equal bounds.
void QZ_AGG_Context::setBounds(const QZ_Rect& rect)
{
    const int w = QZ_aggTrunc(rect.w);
    const int h = QZ_aggTrunc(rect.h);
    if (pixelMap->empty() || w != pixelMap->width() || h != pixelMap->height())
    {
        if (!pixelMap->resize(w, h))
            QZ_STD::trace("WARNING: no pixel map of %d x %d for context %s", w, h, name);
    }
    attachPixelMap();
    // Must come before wholeImageClip, which reads the new bounds.
    bounds = rect;
    clipStack[0] = wholeImageClip();
    clip = clipStack[0];
    pixelMap->clear();
    windowSurface = nullptr;
}

// The window is taken up only when none is held, as after setBounds. Resetting the depth drops
// clips still pushed from an earlier paint.
void QZ_AGG_Context::beginPaint()
{
    if (!windowSurface && window)
        windowSurface = window;
    clipDepth = 0;
    clipStack[0] = wholeImageClip();
    clip = clipStack[0];
}

void QZ_AGG_Context::setSize(int w, int h)
{
    setBounds(QZ_Rect{bounds.x, bounds.y, float(w), float(h)});
}

void QZ_AGG_Context::setScale(float newScale, float w, float h)
{
    // Stored before setSize, because the clip that setBounds works out divides by the scale. The
    // size is rounded up, so 100.2 pixels get a buffer of 101; with w or h 0 the buffer stays as
    // it is.
    scale = newScale;
    if (w != 0.0f && h != 0.0f)
        setSize(QZ_aggTrunc(std::ceil(w)), QZ_aggTrunc(std::ceil(h)));
}

void QZ_AGG_Context::drawInto(QZ_Context* target, QZ_Rect* rect, int mode)
{
    if (!pixels || !target || !rect)
        return;
    const float t = target->getScale();
    // Moves the rectangle from this context's bounds to its own zero, then into the target's
    // scale: x 30 with bounds.x 10 and a target scale of 2 becomes 40. The caller's rectangle is
    // left unchanged.
    QZ_Rect moved{(rect->x - bounds.x) * t, (rect->y - bounds.y) * t, rect->w * t, rect->h * t};
    QZ_Context::drawInto(target, &moved, mode);
}

QZ_Colour* QZ_AGG_Context::setColourRGBA(float r, float g, float b, float a)
{
    QZ_Colour* result = QZ_Context::setColourRGBA(r, g, b, a);
    colour[0] = r;
    colour[1] = g;
    colour[2] = b;
    colour[3] = a;
    return result;
}

int QZ_AGG_Context::strokePolyline(QZ_Point* points, int n, float w, bool closed)
{
    return QZ_Context::strokePolyline(points, n, w, closed);
}

int QZ_AGG_Context::fillPolygon(QZ_Point* points, int n, PathShader* shader)
{
    return QZ_Context::fillPolygon(points, n, shader);
}

void QZ_AGG_Context::setClipBox(const QZ_Rect& rect)
{
    const QZ_Rect d = toDevice(rect);
    agg->renderer.clip_box(QZ_aggTrunc(d.x), QZ_aggTrunc(d.y), QZ_aggTrunc(std::ceil(double(d.x) + d.w)),
                           QZ_aggTrunc(std::ceil(double(d.y) + d.h)));
    // The rasterizer clips in doubles too, so far-off geometry never reaches its fixed-point
    // cells.
    const agg::rect_i& box = agg->renderer.clip_box();
    // The renderer's box includes its last pixel, while the rasterizer's ends at a coordinate:
    // last pixel 99 means an edge at 100.0. Setting this box also resets the rasterizer, so shapes
    // set the clip before they add a path.
    agg->rasterizer.clip_box(box.x1, box.y1, double(box.x2) + 1.0, double(box.y2) + 1.0);
}

void QZ_AGG_Context::clipBoxFromClip()
{
    setClipBox(clip);
}

QZ_Rect QZ_AGG_Context::toDevice(const QZ_Rect& rect) const
{
    return QZ_Rect{float(deviceX(rect.x)), float(deviceY(rect.y)), rect.w * scale, rect.h * scale};
}

double QZ_AGG_Context::deviceX(double x) const
{
    return (x - bounds.x) * scale + originX;
}

double QZ_AGG_Context::deviceY(double y) const
{
    return (y - bounds.y) * scale + originY;
}

// The inverse of deviceX and deviceY for the whole buffer; scale must not be 0. With bounds.x 10,
// scale 2 and originX 5 the left edge is 7.5, which deviceX maps back to pixel 0.
QZ_Rect QZ_AGG_Context::wholeImageClip() const
{
    return QZ_Rect{bounds.x - originX / scale, bounds.y - originY / scale, float(pixelMap->width()) / scale,
                   float(pixelMap->height()) / scale};
}

void QZ_AGG_Context::setOrigin(float x, float y)
{
    QZ_Context::setOrigin(x, y);
    clipStack[0] = wholeImageClip();
    // A nested clip stays in force when the origin moves; only the root clip follows it.
    if (clipDepth == 0)
        clip = clipStack[0];
}

void QZ_AGG_Context::fillRect(QZ_Rect* rect)
{
    if (!rect || !pixels)
        return;
    clipBoxFromClip();
    const double x = deviceX(rect->x);
    const double y = deviceY(rect->y);
    const double s = scale;
    // blend_bar includes both corners, hence the 1 taken off: x 10 and width 20 fill columns 10 to
    // 29.
    agg->renderer.blend_bar(QZ_aggTrunc(x), QZ_aggTrunc(y), QZ_aggTrunc(x + rect->w * s - 1.0),
                            QZ_aggTrunc(y + rect->h * s - 1.0), QZ_aggColour(colour), agg::cover_full);
}

void QZ_AGG_Context::drawRectOutline(QZ_Rect* rect)
{
    if (!rect || !pixels)
        return;
    clipBoxFromClip();
    const double x = deviceX(rect->x);
    const double y = deviceY(rect->y);
    const double s = scale;
    const double corners[4] = {x, y, x + rect->w * s, y + rect->h * s};
    // The primitives renderer steps pixel by pixel: keep absurd (or not finite) rectangles off it.
    constexpr double kLimit = 1 << 20;
    // The negated comparison also catches NaN, which fails every ordering test.
    for (double v : corners)
        if (!(std::fabs(v) <= kLimit))
            return;
    const int x1 = QZ_aggTrunc(corners[0]);
    const int y1 = QZ_aggTrunc(corners[1]);
    const int x2 = QZ_aggTrunc(corners[2]);
    const int y2 = QZ_aggTrunc(corners[3]);
    agg->primitives.line_color(QZ_aggColour(colour));
    agg->primitives.rectangle(x1, y1, x2, y2);
}

void QZ_AGG_Context::drawLine(QZ_Point* p1, QZ_Point* p2, float w)
{
    if (!p1 || !p2 || !pixels)
        return;
    if (!finite(p1->x) || !finite(p1->y) || !finite(p2->x) || !finite(p2->y) || !finite(w))
        return;
    const double s = scale;
    const double x1 = deviceX(p1->x);
    const double y1 = deviceY(p1->y);
    const double x2 = deviceX(p2->x);
    const double y2 = deviceY(p2->y);
    const double strokeWidth = double(w) * s;
    // Finite input can still grow too large once scaled, so the device values are tested again.
    if (!QZ_aggUsable(x1) || !QZ_aggUsable(y1) || !QZ_aggUsable(x2) || !QZ_aggUsable(y2) ||
        !QZ_aggUsable(strokeWidth))
        return;
    clipBoxFromClip();
    agg->path.remove_all();
    agg->path.move_to(x1, y1);
    agg->path.line_to(x2, y2);
    agg->stroke.width(strokeWidth);
    agg->rasterizer.reset();
    agg->rasterizer.add_path(agg->stroke);
    agg::render_scanlines_aa_solid(agg->rasterizer, agg->scanlineP, agg->renderer, QZ_aggColour(colour));
}

// Fills a ring sector, or a pie slice when inner is 0. Angles are in degrees, 0 pointing up and
// growing clockwise on the top-down buffer: 90 lies to the right of the centre.
void QZ_AGG_Context::fillArc(QZ_Point* centre, float inner, float outer, float start, float end, int)
{
    if (!centre || !pixels)
        return;
    if (!finite(centre->x) || !finite(centre->y) || !finite(inner) || !finite(outer) || !finite(start) ||
        !finite(end))
        return;
    const double s = scale;
    const double cx = deviceX(centre->x);
    const double cy = deviceY(centre->y);
    if (!QZ_aggUsable(cx) || !QZ_aggUsable(cy) || !QZ_aggUsable(double(inner) * s) ||
        !QZ_aggUsable(double(outer) * s))
        return;
    clipBoxFromClip();
    // A full pie, within 0.4 degrees, is drawn as a disc in whole pixels, without the antialiasing
    // of the polygon below.
    if (inner == 0.0f && std::fabs(start - end) >= 359.6f)
    {
        fillDisc(QZ_aggTrunc(cx), QZ_aggTrunc(cy), QZ_aggTrunc(double(outer) * s));
        return;
    }
    // About one step per 2 degrees. A sweep of more than a turn covers nothing more, so it is
    // drawn as one turn: many overlapping turns would overflow AGG's coverage sums.
    if (std::fabs(double(end) - start) > 360.0)
        end = end > start ? start + 360.0f : start - 360.0f;
    // A sweep of 90 degrees gives 45 steps of 2. Below 2 degrees n is 0, and the step is set to 0
    // to avoid dividing by it.
    const int n = int(std::fabs(double(end) - start) * 0.5);
    const double step = n == 0 ? 0.0 : (double(end) - start) / n;
    constexpr double kRadians = 3.14159265358979323846 / 180.0;
    auto point = [&](double degrees, double radius) {
        const double a = degrees * kRadians;
        return std::pair<double, double>{cx + radius * s * std::sin(a), cy - radius * s * std::cos(a)};
    };
    agg->path.remove_all();
    auto [ix, iy] = point(start, inner);
    agg->path.move_to(ix, iy);
    for (int i = 0; i <= n; ++i)
    {
        // The last point uses end itself, so rounding in step * i cannot move the closing edge.
        auto [x, y] = point(i == n ? double(end) : start + step * i, outer);
        agg->path.line_to(x, y);
    }
    // Runs back along the inner radius, so that both arcs form one closed outline.
    for (int i = n; i >= 0; --i)
    {
        auto [x, y] = point(i == n ? double(end) : start + step * i, inner);
        agg->path.line_to(x, y);
    }
    agg->path.close_polygon();
    agg->rasterizer.reset();
    agg->rasterizer.add_path(agg->path);
    agg::render_scanlines_aa_solid(agg->rasterizer, agg->scanlineP, agg->renderer, QZ_aggColour(colour));
}

void QZ_AGG_Context::fillDisc(int cx, int cy, int r)
{
    // The primitives renderer's integer stepping holds radii up to about a thousand pixels;
    // larger discs are filled row by row, still in whole pixels.
    constexpr int kPrimitiveLimit = 1000;
    const agg::rgba8 c = QZ_aggColour(colour);
    if (r < 0)
        r = -r; // a negative radius reaches the same points
    if (r <= kPrimitiveLimit)
    {
        agg->primitives.fill_color(c);
        agg->primitives.solid_ellipse(cx, cy, r, r);
        return;
    }
    const agg::rect_i& box = agg->renderer.clip_box();
    // Limiting the rows to the disc keeps the square root's argument from going negative, and
    // limiting them to the clip box bounds the loop however large r is. For r 2000, the row 1200
    // from the centre reaches 1600 pixels to each side.
    const long long top = std::max<long long>(box.y1, (long long)cy - r);
    const long long bottom = std::min<long long>(box.y2, (long long)cy + r);
    for (long long y = top; y <= bottom; ++y)
    {
        const long long dy = y - cy;
        const long long dx = (long long)std::sqrt(double((long long)r * r - dy * dy));
        const long long left = std::max<long long>(box.x1, cx - dx);
        const long long right = std::min<long long>(box.x2, cx + dx);
        if (left <= right)
            agg->renderer.blend_hline(int(left), int(y), int(right), c, agg::cover_full);
    }
}

void QZ_AGG_Context::present(QZ_Rect* rect, bool alreadySwapped)
{
    if (!windowSurface || !rect)
        return;
    if (reinterpret_cast<std::uint8_t*>(pixels) != pixelMap->bits())
        QZ_STD::trace("ALERT! bitmapData != pixel_map->buf()");
    // From here on t is in pixels, the unit of bounds.w and bounds.h.
    QZ_Rect t{rect->x * scale, rect->y * scale, rect->w * scale, rect->h * scale};
    if (t.x < 0.0f)
        t.x = 0.0f;
    if (t.y < 0.0f)
        t.y = 0.0f;
    if (t.x + t.w > bounds.w)
        t.w = bounds.w - t.x;
    if (t.y + t.h > bounds.h)
        t.h = bounds.h - t.y;
    // A size within one pixel of the full one becomes the full one, so truncation below cannot
    // lose the last row or column: 299.5 of 300 would otherwise present 299 rows.
    if (t.h > bounds.h - 1.0f)
        t.h = bounds.h;
    if (t.w > bounds.w - 1.0f)
        t.w = bounds.w;
    if (!alreadySwapped && t.y + t.h > float(pixelMap->height()))
        QZ_STD::trace("Warning: The target rect is too big for the pixmap, this shouldn't happen. Clipping for now "
                      "but that's not cool, right? targetRect.h %f + targetRect.y %f < pixel_map->height() %d",
                      double(t.h), double(t.y), pixelMap->height());
    // The buffer is top-down, so the bitmap rectangle starts at the same row as the device
    // rectangle (less the bounds origin); rows outside the pixel map are left alone.
    const int tx = QZ_aggTrunc(t.x);
    const int ty = QZ_aggTrunc(t.y);
    const int tw = QZ_aggTrunc(t.w);
    const int th = QZ_aggTrunc(t.h);
    const int bx = QZ_aggTrunc(bounds.x);
    const int by = QZ_aggTrunc(bounds.y);
    const int sourceTop = std::max(0, ty - by);
    // The device row is rebuilt from sourceTop, so both rectangles still name the same row when ty
    // lies above by. With ty 30 and by 10, buffer row 20 goes to device row 30.
    const QZ_Platform::PixelRect device{tx, sourceTop + by, tw, th};
    const QZ_Platform::PixelRect source{tx - bx, sourceTop, tw, th};
    if (device.empty())
        return;
    windowSurface->present(*pixelMap, source, device);
}
