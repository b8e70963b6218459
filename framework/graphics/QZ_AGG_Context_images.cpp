// The AGG context's image operations: bilinear drawing through affine transforms, and plain
// pixel copies at the UI scales 1, 2 and 2.5.
#include "QZ_AGG_Context.h"

#include "QZ_AGG_Graphic.h"
#include "QZ_AGG_Internals.h"
#include "QZ_PlatformPixelMap.h"
#include "QZ_STD.h"

#include <agg_span_allocator.h>
#include <agg_span_converter.h>
#include <agg_span_image_filter_rgba.h>
#include <agg_span_interpolator_linear.h>
#include <agg_trans_affine.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
using SourceFormat = QZ_AggPixelFormat;
using Interpolator = agg::span_interpolator_linear<>;
using BilinearSpan = agg::span_image_filter_rgba_bilinear_clip<SourceFormat, Interpolator>;

// Scales every output alpha by a fixed byte: the rotated drawing's alpha.
struct AlphaScale
{
    // Multiplied in and shifted right by 8, so the useful range is 0 to 255: at 255 a full alpha
    // of 255 becomes 65025 >> 8 = 254, and at 0 nothing shows. drawMapped bypasses this converter
    // for factors of 256 and up.
    unsigned factor = 255;
    void prepare() {}
    void generate(agg::rgba8* span, int, int, unsigned len)
    {
        // Only the alpha is scaled. The buffer holds straight alpha, so the colour channels must
        // stay as they are.
        for (unsigned i = 0; i < len; ++i)
            span[i].a = agg::int8u((unsigned(span[i].a) * factor) >> 8);
    }
};


// Every drawing and copying method calls this before any arithmetic on the rectangle, so that a
// NaN or an infinity never reaches the truncations and matrices below.
bool finiteRect(const QZ_Rect& r)
{
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.w) && std::isfinite(r.h);
}

// How far a rectangle sticks out of the clip on each side, in the units of the rectangle; a side
// that lies inside has 0.
struct Cuts
{
    float left, top, right, bottom;
};

// A rectangle from x 10 to 110 against a clip from 30 to 80 gives left 20 and right 30, leaving 50
// columns. For a rectangle wholly outside, the cuts exceed its size (0 to 10 against 20 to 30
// gives left 20), so the callers' column count falls to zero or below and they draw nothing.
Cuts cutsAgainst(const QZ_Rect& rect, const QZ_Rect& clip)
{
    return {std::max(0.0f, clip.x - rect.x), std::max(0.0f, clip.y - rect.y),
            std::max(0.0f, rect.x + rect.w - (clip.x + clip.w)), std::max(0.0f, rect.y + rect.h - (clip.y + clip.h))};
}

const QZ_Pixel* sourceRow(const QZ_Platform::PixelMap& map, int y)
{
    return reinterpret_cast<const QZ_Pixel*>(map.row(y));
}
} // namespace

// The polygon of an image drawing: D itself, or D cut to the device clip (one pixel of slack on
// each side, as the design draws it).
static void clippedPolygon(const QZ_Rect& d, const QZ_Rect& clip, double& x1, double& y1, double& x2, double& y2)
{
    // With d from 10 to 110 and a clip from 30 to 80 this gives x1 = 29 and x2 = min(110, 81) + 1
    // = 82. An uncut far edge also moves out by one: d from 40 to 60 gives 40 to 61.
    x1 = d.x < clip.x ? double(clip.x) - 1.0 : double(d.x);
    y1 = d.y < clip.y ? double(clip.y) - 1.0 : double(d.y);
    x2 = std::min(double(d.x) + d.w, double(clip.x) + clip.w + 1.0) + 1.0;
    y2 = std::min(double(d.y) + d.h, double(clip.y) + clip.h + 1.0) + 1.0;
}

namespace
{
// A template because the generator is either the bare bilinear span or the one wrapped in the
// alpha converter. The rectangle supplies the coverage of each scanline and the generator the
// colours.
template <class SpanGenerator>
void renderImage(QZ_AGG_Context::Agg& agg, SpanGenerator& generator, double x1, double y1, double x2, double y2)
{
    // The rasterizer belongs to the context and text drawing uses it too, so cells left by an
    // earlier shape must go before the new outline is added.
    agg.rasterizer.reset();
    agg.rasterizer.move_to_d(x1, y1);
    agg.rasterizer.line_to_d(x2, y1);
    agg.rasterizer.line_to_d(x2, y2);
    agg.rasterizer.line_to_d(x1, y2);
    agg.rasterizer.close_polygon();
    agg::span_allocator<agg::rgba8> allocator;
    agg::render_scanlines_aa(agg.rasterizer, agg.scanlineU, agg.renderer, allocator, generator);
}

// Whether the pixels the polygon can reach map to image coordinates AGG's fixed-point span
// interpolation can hold; a degenerate rectangle (a picture shrunk to nothing) does not.
bool mappable(const QZ_AGG_Context::Agg& agg, const agg::trans_affine& deviceToImage, double x1, double y1,
              double x2, double y2)
{
    if (!QZ_aggUsable(x1) || !QZ_aggUsable(y1) || !QZ_aggUsable(x2) || !QZ_aggUsable(y2))
        return false;
    const agg::rect_i& box = agg.renderer.clip_box();
    // Only the part of the polygon inside the clip box gets rendered, so only that part is tested.
    // The box has inclusive far edges, hence the + 1.0 on the right and bottom.
    const double left = std::max(std::min(x1, x2), double(box.x1));
    const double right = std::min(std::max(x1, x2), double(box.x2) + 1.0);
    const double top = std::max(std::min(y1, y2), double(box.y1));
    const double bottom = std::min(std::max(y1, y2), double(box.y2) + 1.0);
    // An empty intersection has no pixel to draw, and returning false makes drawMapped skip it.
    if (left > right || top > bottom)
        return false;
    constexpr double kImageLimit = 1e6;
    // An affine transform takes its extreme values over a rectangle at the corners, so testing the
    // four corners covers every pixel between them.
    for (double x : {left, right})
        for (double y : {top, bottom})
        {
            double ix = x;
            double iy = y;
            deviceToImage.transform(&ix, &iy);
            // Written as a negated "within limits" so that a NaN coordinate, for which each
            // comparison is false, is refused as well.
            if (!(std::fabs(ix) <= kImageLimit && std::fabs(iy) <= kImageLimit))
                return false;
        }
    return true;
}

// Draws map through the device-to-image matrix into the polygon.
void drawMapped(QZ_AGG_Context::Agg& agg, const QZ_Platform::PixelMap& map, const agg::trans_affine& deviceToImage,
                agg::rgba8 background, double x1, double y1, double x2, double y2, unsigned alphaFactor)
{
    if (!mappable(agg, deviceToImage, x1, y1, x2, y2))
        return;
    // A quarter turn has zero on the diagonal, so AGG's own validity test does not fit here.
    const double det = deviceToImage.determinant();
    // A determinant near zero means the matrix flattens the image to a line or a point. The
    // absolute value is used since a mirrored drawing has a negative determinant.
    if (map.empty() || !std::isfinite(det) || std::fabs(det) < 1e-12 || !std::isfinite(deviceToImage.tx) ||
        !std::isfinite(deviceToImage.ty))
        return;
    // The cast is there because the buffer class wants a writable pointer; the map serves only as
    // the source here and is not written.
    agg::rendering_buffer sourceBuffer(const_cast<agg::int8u*>(map.bits()), unsigned(map.width()),
                                       unsigned(map.height()), int(map.stride()));
    SourceFormat source(sourceBuffer);
    Interpolator interpolator(const_cast<agg::trans_affine&>(deviceToImage));
    // Samples beyond the image edge take the background colour. The callers pass one with alpha 0,
    // so the picture fades out at its border and the polygon may be larger than the image.
    BilinearSpan bilinear(source, background, interpolator);
    // 256 stands for "no alpha scaling" and lies outside the 0 to 255 that a converted opacity can
    // have.
    if (alphaFactor >= 256)
    {
        renderImage(agg, bilinear, x1, y1, x2, y2);
        return;
    }
    AlphaScale scaleAlpha{alphaFactor};
    agg::span_converter<BilinearSpan, AlphaScale> converter(bilinear, scaleAlpha);
    renderImage(agg, converter, x1, y1, x2, y2);
}

// The graphic's pixels, or null with the trace every drawing call gives for a missing graphic.
const QZ_Platform::PixelMap* pixelsOf(QZ_AGG_Graphic* graphic)
{
    const QZ_Platform::PixelMap* map = graphic ? graphic->getPixelMap() : nullptr;
    if (!map)
        QZ_STD::trace("Graphic is NULL");
    return map;
}
} // namespace

// Unlike the other transformed drawings, this one rounds the device rectangle, so its edges fall
// on whole pixels, and leaves the cutting to the clip box alone.
void QZ_AGG_Context::drawGraphicScaled(QZ_AGG_Graphic* graphic, const QZ_Rect& rect)
{
    const QZ_Platform::PixelMap* map = pixelsOf(graphic);
    if (!map)
        return;
    if (!pixels || !finiteRect(rect))
        return;
    // Must come before drawMapped: mappable reads the renderer's clip box, and the renderer cuts
    // the output with it.
    clipBoxFromClip();
    QZ_Rect d = toDevice(rect);
    d.round();
    // Tested after rounding, which can turn a thin rectangle into an empty one; the scaling below
    // divides by both sizes.
    if (d.w == 0.0f || d.h == 0.0f)
        return;
    // The matrix goes from device to image, the inverse of how the picture seems to move. For a
    // 100 pixel wide image in a device rectangle at x 20, 200 wide, device x 120 becomes 100 and
    // then 100 * 0.5 = 50, the image's middle.
    agg::trans_affine m;
    m *= agg::trans_affine_translation(-d.x, -d.y);
    m *= agg::trans_affine_scaling(double(map->width()) / d.w, double(map->height()) / d.h);
    drawMapped(*agg, *map, m, agg::rgba8(255, 255, 255, 0), d.x, d.y, double(d.x) + d.w, double(d.y) + d.h, 256);
}

// Translation only: one image pixel covers one device pixel whatever the scale, and the
// rectangle's size merely limits the polygon. A 32 pixel wide image in a 50 pixel wide device
// rectangle stays 32 wide with the rest transparent. The position is not rounded, so a fractional
// one is interpolated.
void QZ_AGG_Context::drawGraphic(QZ_AGG_Graphic* graphic, const QZ_Rect& rect)
{
    const QZ_Platform::PixelMap* map = pixelsOf(graphic);
    if (!map)
        return;
    if (!pixels || !finiteRect(rect))
        return;
    clipBoxFromClip();
    const QZ_Rect d = toDevice(rect);
    agg::trans_affine m;
    m *= agg::trans_affine_translation(-d.x, -d.y);
    double x1, y1, x2, y2;
    // The clip is in drawing coordinates and the polygon in device pixels, so the clip has to be
    // converted first.
    clippedPolygon(d, toDevice(clip), x1, y1, x2, y2);
    drawMapped(*agg, *map, m, agg::rgba8(255, 255, 255, 0), x1, y1, x2, y2, 256);
}

// Takes the pixel map directly instead of a graphic, and refuses an empty one as if it were
// missing. The device rectangle keeps its fractions, so neighbouring edges may be interpolated.
void QZ_AGG_Context::drawPixelMapScaled(const QZ_Platform::PixelMap* map, const QZ_Rect& rect)
{
    if (!map || map->empty())
    {
        QZ_STD::trace("Graphic is NULL");
        return;
    }
    if (!pixels || !finiteRect(rect))
        return;
    clipBoxFromClip();
    const QZ_Rect d = toDevice(rect);
    if (d.w == 0.0f || d.h == 0.0f)
        return;
    agg::trans_affine m;
    m *= agg::trans_affine_translation(-d.x, -d.y);
    m *= agg::trans_affine_scaling(double(map->width()) / d.w, double(map->height()) / d.h);
    double x1, y1, x2, y2;
    clippedPolygon(d, toDevice(clip), x1, y1, x2, y2);
    drawMapped(*agg, *map, m, agg::rgba8(255, 255, 255, 0), x1, y1, x2, y2, 256);
}

// Turns the picture about the centre of the rectangle. The polygon stays the unrotated rectangle,
// so whatever turns out beyond its sides is cut off.
void QZ_AGG_Context::drawGraphicRotated(QZ_AGG_Graphic* graphic, const QZ_Rect& rect, float angle, float alpha)
{
    const QZ_Platform::PixelMap* map = pixelsOf(graphic);
    if (!map)
        return;
    if (!pixels || !finiteRect(rect) || !std::isfinite(angle) || !std::isfinite(alpha))
        return;
    clipBoxFromClip();
    const QZ_Rect d = toDevice(rect);
    if (d.w == 0.0f || d.h == 0.0f)
        return;
    const double iw = map->width();
    const double ih = map->height();
    agg::trans_affine m;
    // The steps depend on their order: the rectangle's centre moves to zero, device sizes become
    // image sizes, the rotation acts there, and zero moves to the image's centre. Since the matrix
    // maps device to image, a positive angle turns the picture counter-clockwise on screen: at 90
    // the image's bottom edge appears on the right.
    m *= agg::trans_affine_translation(-(d.x + iw * 0.5 * d.w / iw), -(d.y + ih * 0.5 * d.h / ih));
    m *= agg::trans_affine_scaling(iw / d.w, ih / d.h);
    m *= agg::trans_affine_rotation(double(angle) * 3.14159265358979323846 / 180.0);
    m *= agg::trans_affine_translation(iw * 0.5, ih * 0.5);
    // Rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128. Opacities outside 0 to 1 are
    // clamped.
    const int a = std::clamp(QZ_aggTrunc(double(alpha) * 255.0 + 0.5), 0, 255);
    double x1, y1, x2, y2;
    clippedPolygon(d, toDevice(clip), x1, y1, x2, y2);
    drawMapped(*agg, *map, m, agg::rgba8(agg::int8u(a), agg::int8u(a), agg::int8u(a), 0), x1, y1, x2, y2,
               unsigned(a));
}

// Overwrites the destination, alpha included, without blending, scale or origin.
void QZ_AGG_Context::copyGraphic(QZ_AGG_Graphic* graphic, const QZ_Rect& rect)
{
    const QZ_Platform::PixelMap* map = pixelsOf(graphic);
    if (!map)
        return;
    if (!pixels || !finiteRect(rect))
        return;
    const Cuts c = cutsAgainst(rect, clip);
    long long columns = QZ_aggTrunc(double(rect.w) - c.left - c.right);
    long long rows = QZ_aggTrunc(double(rect.h) - c.top - c.bottom);
    if (c.right != 0.0f && c.bottom != 0.0f)
    {
        ++columns;
        ++rows;
    }
    long long destX = QZ_aggTrunc(double(rect.x) + c.left);
    long long destY = QZ_aggTrunc(double(rect.y) + c.top);
    long long sourceX = QZ_aggTrunc(c.left);
    long long sourceY = QZ_aggTrunc(c.top);
    // Keep the copy inside both the buffer and the source image.
    if (destX < 0)
    {
        // Columns left of the buffer are skipped in the source as well: a start of -3 moves the
        // source on by 3, shortens the copy by 3 and begins at column 0.
        sourceX -= destX;
        columns += destX;
        destX = 0;
    }
    if (destY < 0)
    {
        sourceY -= destY;
        rows += destY;
        destY = 0;
    }
    columns = std::min({columns, width - destX, map->width() - sourceX});
    rows = std::min({rows, height - destY, map->height() - sourceY});
    if (columns <= 0 || rows <= 0 || sourceX < 0 || sourceY < 0)
        return;
    // Copied row by row because the two pixel maps have strides of their own. The buffer's stride
    // counts pixels, while memcpy takes bytes, four to a pixel.
    for (long long j = 0; j < rows; ++j)
        std::memcpy(pixels + (destY + j) * stride + destX, sourceRow(*map, int(sourceY + j)) + sourceX,
                    std::size_t(columns) * 4u);
}

// Doubles positions and sizes itself: a source pixel at (x, y) fills the 2 x 2 block at (2x, 2y),
// with no blending.
void QZ_AGG_Context::copyGraphic2x(QZ_AGG_Graphic* graphic, const QZ_Rect& rect)
{
    const QZ_Platform::PixelMap* map = pixelsOf(graphic);
    if (!map)
        return;
    if (!pixels || !finiteRect(rect))
        return;
    const Cuts c = cutsAgainst(rect, clip);
    long long columns = QZ_aggTrunc(double(rect.w) - c.left - c.right + 1.0);
    long long rows = QZ_aggTrunc(double(rect.h) - c.top - c.bottom + 1.0);
    const long long x0 = QZ_aggTrunc(double(rect.x) + c.left);
    const long long y0 = QZ_aggTrunc(double(rect.y) + c.top);
    const long long sourceX = QZ_aggTrunc(c.left);
    const long long sourceY = QZ_aggTrunc(c.top);
    if (x0 < 0 || y0 < 0 || sourceX < 0 || sourceY < 0)
        return;
    // The count above includes one extra column, given up again when the doubled copy would reach
    // the buffer's edge. With width 200, x0 = 90 and a 10 wide rectangle, 11 columns give (90 +
    // 11) * 2 = 202, so 10 remain and end at pixel 199.
    if ((x0 + columns) * 2 >= width)
        --columns;
    if ((y0 + rows) * 2 >= height)
        --rows;
    // Rows count from the top, as the buffer does.
    columns = std::min({columns, (width - 2 * x0) / 2, map->width() - sourceX});
    rows = std::min({rows, (height - 2 * y0) / 2, map->height() - sourceY});
    if (columns <= 0 || rows <= 0)
        return;
    for (long long j = 0; j < rows; ++j)
    {
        const QZ_Pixel* from = sourceRow(*map, int(sourceY + j)) + sourceX;
        QZ_Pixel* upper = pixels + (2 * (y0 + j)) * stride + 2 * x0;
        // This second row stays inside the buffer because rows was limited to half the height that
        // remains below the start.
        auto* lower = upper + stride;
        for (long long i = 0; i < columns; ++i)
        {
            upper[2 * i] = upper[2 * i + 1] = from[i];
            lower[2 * i] = lower[2 * i + 1] = from[i];
        }
    }
}

// Two source pixels become five, so the copy works in whole blocks: each 2 x 2 group of source
// pixels fills 5 x 5 buffer pixels chosen by a fixed pattern, without interpolation.
void QZ_AGG_Context::copyGraphicFiveHalves(QZ_AGG_Graphic* graphic, const QZ_Rect& rect)
{
    const QZ_Platform::PixelMap* map = pixelsOf(graphic);
    if (!map)
        return;
    if (!pixels || !finiteRect(rect))
        return;
    const Cuts c = cutsAgainst(rect, clip);
    long long columns = QZ_aggTrunc(double(rect.w) - c.left - c.right + 2.0) | 1;
    long long rows = QZ_aggTrunc(double(rect.h) - c.top - c.bottom + 2.0) | 1;
    const long long x0 = QZ_aggTrunc(double(rect.x) + c.left);
    const long long y0 = QZ_aggTrunc(double(rect.y) + c.top);
    // Blocks start on even columns and rows; the source moves back with them.
    long long xe = x0 & ~1ll;
    long long ye = y0 & ~1ll;
    long long sourceX = QZ_aggTrunc(c.left) - (x0 - xe);
    long long sourceY = QZ_aggTrunc(c.top) - (y0 - ye);
    if (sourceX < 0)
    {
        // An odd start can put the source one column before the image. With x0 = 7 and no cut, xe
        // is 6 and sourceX is -1; one block further on they are 8 and 1, so the pairing of source
        // and destination holds.
        sourceX += 2;
        xe += 2;
        columns -= 2;
    }
    if (sourceY < 0)
    {
        sourceY += 2;
        ye += 2;
        rows -= 2;
    }
    if (xe < 0 || ye < 0 || sourceX < 0 || sourceY < 0)
        return;
    if ((columns + xe) * 5 / 2 >= width)
        columns -= 2;
    if ((rows + ye) * 5 / 2 >= height)
        rows -= 2;
    // Exact because xe is even: 8 gives 20. Starting on even positions also keeps the blocks of
    // separate copies on one common 5 pixel grid.
    const long long destX = xe * 5 / 2;
    const long long destY = ye * 5 / 2;
    // The smallest of what is wanted, what fits in the buffer and what the image still has. The
    // halving drops an odd last column.
    long long blocksX = std::min({columns / 2, (width - destX) / 5, (map->width() - sourceX) / 2});
    long long blocksY = std::min({rows / 2, (height - destY) / 5, (map->height() - sourceY) / 2});
    if (blocksX <= 0 || blocksY <= 0)
        return;
    // Which of p q / r t each of the 5 x 5 destination pixels takes, rows from the first
    // source row's side.
    static constexpr char kPattern[5][6] = {"pppqq", "ppqqq", "prptq", "rrttt", "rrrtt"};
    for (long long by = 0; by < blocksY; ++by)
    {
        const QZ_Pixel* first = sourceRow(*map, int(sourceY + 2 * by)) + sourceX;
        const QZ_Pixel* second = sourceRow(*map, int(sourceY + 2 * by + 1)) + sourceX;
        for (int line = 0; line < 5; ++line)
        {
            QZ_Pixel* out = pixels + (destY + 5 * by + line) * stride + destX;
            for (long long bx = 0; bx < blocksX; ++bx)
            {
                // The four source pixels of the block: p and q from the first row, r and t from
                // the second. Of the 25 destination pixels p fills 7 and the others 6 each, the
                // middle line mixing all four.
                const QZ_Pixel p = first[2 * bx], q = first[2 * bx + 1];
                const QZ_Pixel r = second[2 * bx], t = second[2 * bx + 1];
                for (int k = 0; k < 5; ++k)
                {
                    const char which = kPattern[line][k];
                    out[5 * bx + k] = which == 'p' ? p : which == 'q' ? q : which == 'r' ? r : t;
                }
            }
        }
    }
}
