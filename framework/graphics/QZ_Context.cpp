// The drawing context's state: buffer sizing, paint and tint, clip stack, text layout helpers,
// pixel access and the light and primitive lists.
#include "QZ_Context.h"

#include "QZ_STD.h"
#include "QZ_STD_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

QZ_Context::QZ_Context() = default;

QZ_Context::~QZ_Context()
{
    if (pixels)
        QZ_FREE(pixels);
    releaseScratch();
}

void QZ_Context::setSize(int w, int h)
{
    if (w < 0)
        w = 0;
    if (h < 0)
        h = 0;
    {
        // The clip's corner is the drawing coordinate of device pixel 0: origin 10 at scale 2
        // gives -5, and -5 * 2 + 10 is 0. A scale of 0 or below counts as 1, which keeps the
        // division defined.
        const float s = getScale() > 0.0f ? getScale() : 1.0f;
        clip = QZ_Rect{-originX / s, -originY / s, float(w), float(h)};
    }
    // The old size is taken before the fields change, in 64 bits so that the product cannot
    // overflow an int. It is the last size set, not the largest: going from 100x100 to 50x50 and
    // back allocates again.
    const std::int64_t previous = std::int64_t(height) * stride;
    width = stride = w;
    height = h;
    const std::int64_t needed = std::int64_t(w) * h;
    // A smaller image reuses the buffer and keeps its pixels.
    if (previous >= needed)
        return;
    if (pixels)
        QZ_FREE(pixels);
    pixels = static_cast<QZ_Pixel*>(QZ_ALLOC(std::size_t(needed) * sizeof(QZ_Pixel)));
    // Without memory the new width and height stay set, so pixel access has to test `pixels` and
    // not the size alone.
    if (pixels)
        std::fill_n(pixels, std::size_t(needed), QZ_Pixel{});
}

void QZ_Context::setName(const char* text)
{
    QZ_STD::Strncpy(name, text ? text : "", sizeof name);
}

void QZ_Context::setBlendMode(int mode)
{
    if (mode != 0)
        blendMode = mode;
}

QZ_Colour* QZ_Context::setColourVector(float rgba[4])
{
    return setColourRGBA(rgba[0], rgba[1], rgba[2], rgba[3]);
}

QZ_Colour* QZ_Context::setColourRGBA(float r, float g, float b, float a)
{
    // Writes the embedded colour and makes it the paint. The returned pointer is to that same
    // member, so the next colour call changes what it shows.
    solidColour.setRGBAFloats(r, g, b, a);
    paint = &solidColour;
    return &solidColour;
}

QZ_Colour* QZ_Context::setColourHex(unsigned rgba)
{
    // The factor is 1/255, so byte 0xFF becomes 1.0 and 0x80 about 0.502.
    constexpr float k = 0.003921569f;
    float channels[4] = {float(rgba >> 24) * k, float((rgba >> 16) & 255u) * k,
                         float((rgba >> 8) & 255u) * k, float(rgba & 255u) * k};
    return setColourVector(channels);
}

QZ_Colour* QZ_Context::setColourFromGradient(QZ_Colour* colour, float position)
{
    if (!colour)
        return nullptr;
    // The gradient is evaluated into the solid colour first, then its channels go through the
    // virtual setColourRGBA, so an override sees them too.
    solidColour.setFromGradient(colour, position);
    QZ_Colour* result = setColourRGBA(solidColour.getRed(), solidColour.getGreen(),
                                      solidColour.getBlue(), solidColour.getAlpha());
    paint = &solidColour;
    return result;
}

void QZ_Context::setPaint(QZ_Colour* colour)
{
    if (!colour)
        return;
    // The solid colour takes the paint's value at position 0. setColourRGBA makes the solid colour
    // the paint, so the caller's colour must be assigned after it or a gradient would be drawn
    // flat. Only the pointer is kept: the colour must outlive its use as paint.
    solidColour.setFromGradient(colour, 0.0f);
    setColourRGBA(solidColour.getRed(), solidColour.getGreen(), solidColour.getBlue(),
                  solidColour.getAlpha());
    paint = colour;
}

QZ_Colour* QZ_Context::getTintedColour(QZ_Colour* colour)
{
    // Works on the context's own copy, so the caller's colour keeps its channels; the next call
    // overwrites the result.
    tintedColour.copyRGBA(colour);
    if (tint)
        tintedColour.tint(tint);
    return &tintedColour;
}

int QZ_Context::fillPolygonWithColour(QZ_Point* points, int n, QZ_Colour* colour)
{
    // Swaps the pointer directly instead of calling setPaint, which would overwrite the solid
    // colour. With a null colour fillPolygon falls back to the solid colour, and the saved paint
    // still returns afterwards.
    QZ_Colour* saved = paint;
    paint = colour;
    const int result = fillPolygon(points, n, nullptr);
    paint = saved;
    return result;
}

int QZ_Context::strokePolylineWithColour(QZ_Point* points, int n, float w, bool closed, QZ_Colour* colour)
{
    QZ_Colour* saved = paint;
    paint = colour;
    const int result = strokePolyline(points, n, w, closed);
    paint = saved;
    return result;
}

float QZ_Context::getScaledFontSize()
{
    return std::floor(getScale() * fontSize);
}

const char* QZ_Context::fitText(const char* text, float maxWidth)
{
    // The zeroed buffer supplies the terminator when strncpy below fills all 255 characters.
    std::memset(textBuffer, 0, sizeof textBuffer);
    if (!text)
        return textBuffer;
    const float w = getTextWidth(text);
    // Text may be up to 8 wider than maxWidth before it is cut: for maxWidth 100, a width of 108
    // still passes whole.
    if (maxWidth >= w - 8.0f)
    {
        // Cut at the buffer's 255 characters.
        std::strncpy(textBuffer, text, kTextBufferSize - 1);
        return textBuffer;
    }
    const float n = float(std::strlen(text));
    // The length shrinks in proportion to the width: 40 characters measuring 208 for a maxWidth of
    // 100 give 40 * 100 / 200 = 20.
    int limit = QZ_truncInt(n * maxWidth / (w - 8.0f));
    if (limit < 0)
        limit = 0;
    if (limit > kTextBufferSize - 1)
        limit = kTextBufferSize - 1;
    QZ_STD::shortenMiddle(textBuffer, text, limit);
    return textBuffer;
}

void QZ_Context::setOffsetPair(float a, float b)
{
    offsetX = a;
    offsetY = b;
}

void QZ_Context::drawTextUnbuffered(const char* text, QZ_Rect* rect, int hAlign, int vCentre)
{
    if (!pixels)
        drawText(text, rect, hAlign, vCentre);
}

namespace
{
constexpr int kMaxWrappedLines = 2000;
} // namespace

bool QZ_Context::fitsWidth(char* line, int length, float width)
{
    // The terminator is placed inside the line for measuring and the character put back, so the
    // line needs room for one character past `length`.
    const char kept = line[length];
    line[length] = '\0';
    const bool fits = getTextWidth(line) / scale <= width;
    line[length] = kept;
    return fits;
}

bool QZ_Context::takeWrappedLine(const char* text, int& position, float width, char* line)
{
    if (!text || text[position] == '\0')
        return false;
    int length = 0;
    int blankLength = 0; // the line up to its last blank that fits; 0: none
    int afterBlank = position;
    int p = position;
    for (;;)
    {
        const char c = text[p];
        const bool lineEnd = c == '\0' || c == '\n' || c == '\r';
        const bool full = length == kWrapLineCapacity;
        if (lineEnd || c == ' ' || full)
        {
            // The width is measured only at a blank, a line end or a full line, not per character.
            // An empty line is never too wide, so consecutive line ends yield empty lines.
            const bool tooWide = length > 0 && !fitsWidth(line, length, width);
            if (!tooWide && c == ' ')
            {
                // Remembers the break without its blank. If five characters fit, "aa bb cc"
                // records length 5 and position 6 at the second blank; the end is too wide, so the
                // line is "aa bb" and the next starts at "cc".
                blankLength = length;
                afterBlank = p + 1;
            }
            if (tooWide || (full && !lineEnd))
            {
                if (blankLength > 0)
                {
                    length = blankLength;
                    p = afterBlank;
                    while (length > 0 && line[length - 1] == ' ')
                        --length;
                }
                else
                {
                    // A word wider than the line (a folder path, say) is broken, not cut:
                    // after its last '/' that fits, else after its last character that fits.
                    int fitting = length;
                    // Stops at one character even if that is too wide, so every call moves
                    // position forward and the callers' loops end.
                    while (tooWide && fitting > 1 && !fitsWidth(line, fitting, width))
                        --fitting;
                    // The slash stays on the line it ends: if "/home/u" fits of "/home/user", the
                    // line is "/home/" and the next starts at "user". A slash in first place is no
                    // break.
                    int slash = fitting;
                    while (slash > 1 && line[slash - 1] != '/')
                        --slash;
                    length = slash > 1 ? slash : fitting;
                    p = position + length;
                }
                // The blanks the wrap breaks at belong to neither line.
                while (text[p] == ' ')
                    ++p;
                break;
            }
            if (lineEnd)
            {
                if (c != '\0')
                {
                    ++p;
                    // A CR LF or LF CR pair is one line end, while two equal characters are two.
                    if (text[p] == (c == '\r' ? '\n' : '\r'))
                        ++p;
                }
                break;
            }
        }
        line[length++] = c;
        ++p;
    }
    line[length] = '\0';
    position = p;
    return true;
}

int QZ_Context::countWrappedLines(const char* text, float width)
{
    char line[kWrapLineCapacity + 1];
    int position = 0;
    int lines = 0;
    while (lines < kMaxWrappedLines && takeWrappedLine(text, position, width, line))
        ++lines;
    return lines;
}

float QZ_Context::drawTextWrapped(const char* text, QZ_Rect* rect, int hAlign, float lineHeight)
{
    QZ_Rect line{rect->x, rect->y, rect->w, lineHeight};
    // A line is drawn only if its middle lies above the rectangle's lower edge. With height 32 and
    // line height 12 the tops 0, 12 and 24 pass the limit of 26; the clip cuts the third, and the
    // returned total is 36.
    const float bottom = rect->y + rect->h - lineHeight * 0.5f;
    float total = 0.0f;
    pushClip();
    clipRect(rect);
    char buffer[kWrapLineCapacity + 1];
    int position = 0;
    for (int lines = 0; takeWrappedLine(text, position, rect->w, buffer); ++lines)
    {
        if (lines == kMaxWrappedLines)
        {
            QZ_STD::trace("lots of iterations...");
            break;
        }
        // Each line's text centred in its height, half the leading above it: an accented
        // capital, nearly the font's whole size above the baseline, stays clear of the line's
        // top (and of a label's box, which its text starts above by its vertical offset).
        if (line.y < bottom)
            drawText(buffer, &line, hAlign, 1);
        line.y += lineHeight;
        total += lineHeight;
        if (line.y > bottom)
            break;
    }
    popClip();
    return total;
}

void QZ_Context::clipRect(QZ_Rect* rect)
{
    const float x0 = clip.x;
    const float x1 = clip.x + clip.w;
    const float y0 = clip.y;
    const float y1 = clip.y + clip.h;
    const float rx0 = rect->x;
    const float rx1 = rect->x + rect->w;
    const float ry0 = rect->y;
    const float ry1 = rect->y + rect->h;
    if (rx0 <= x1 && x0 <= rx1 && ry0 <= y1 && y0 <= ry1)
    {
        clip.x = std::fmax(x0, rx0);
        clip.y = std::fmax(y0, ry0);
        // The sizes are measured from the corner just moved, so x and y must be set first: 0..100
        // cut by 80..150 gives x 80 and w 20.
        clip.w = std::fmin(x1, rx1) - clip.x;
        clip.h = std::fmin(y1, ry1) - clip.y;
    }
    else
    {
        clip.w = 0.0f;
        clip.h = 0.0f;
    }
}

void QZ_Context::pushClip()
{
    if (clipDepth >= kClipRecords - 1)
    {
        QZ_STD::trace("WARNING: clip stack of %s is full, push refused", name);
        return;
    }
    ++clipDepth;
    clipStack[clipDepth] = clip;
}

int QZ_Context::popClip()
{
    clip = clipStack[clipDepth];
    if (clipDepth > 0)
        --clipDepth;
    return clipDepth;
}

void QZ_Context::setOrigin(float x, float y)
{
    // The clip is in drawing coordinates: the bottom record moves with the origin, so it keeps
    // covering the whole image.
    const float s = getScale() > 0.0f ? getScale() : 1.0f;
    // Needs the old origin, so it comes before the assignment. Moving the origin from 0 to 10 at
    // scale 2 shifts the left edge from 0 to -5, still device pixel 0.
    const float dx = (x - originX) / s;
    const float dy = (y - originY) / s;
    originX = x;
    originY = y;
    clipStack[0].x -= dx;
    clipStack[0].y -= dy;
    // With clips saved, the current clip keeps its drawing coordinates and so moves on the device
    // with the origin.
    if (clipDepth == 0)
    {
        clip.x -= dx;
        clip.y -= dy;
    }
}

void QZ_Context::setScale(float newScale, float, float)
{
    scale = newScale;
}

void QZ_Context::clear()
{
    if (pixels)
        std::fill_n(pixels, std::size_t(height) * std::size_t(stride), QZ_Pixel{});
}

QZ_Pixel QZ_Context::getPixel(int x, int y)
{
    if (!pixels || x < 0 || y < 0 || x >= width || y >= height)
        return QZ_Pixel{};
    return pixels[x + y * stride];
}

QZ_Pixel QZ_Context::getPixelClamped(int x, int y)
{
    x = x < 0 ? 0 : (x >= width ? width - 1 : x);
    y = y < 0 ? 0 : (y >= height ? height - 1 : y);
    // getPixel tests the bounds again, which covers an empty image, where clamping finds no valid
    // column or row.
    return getPixel(x, y);
}

void QZ_Context::setPixel(int x, int y, QZ_Pixel p)
{
    if (!pixels || x < 0 || y < 0 || x >= width || y >= height)
        return;
    pixels[x + y * stride] = p;
}

void QZ_Context::setAuxPair(float a, float b)
{
    auxX = a;
    auxY = b;
}

void QZ_Context::addLight(QZ_ScenePiece* light)
{
    if (!light || numLights >= kMaxLights)
        return;
    // Only the pointer is stored, so the light must live until clearLights or its last use;
    // prepare runs once, here.
    lights[numLights++] = light;
    light->prepare();
}

void QZ_Context::addPrimitive(QZ_ScenePiece* primitive)
{
    if (!primitive || numPrimitives >= kMaxPrimitives)
        return;
    primitives[numPrimitives++] = primitive;
    primitive->prepare();
}
