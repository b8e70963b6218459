// Colours and gradients: evaluation, pixel conversion, HSV, tint and skin output.
#include "QZ_Colour.h"

#include "QZ_GraphicsMessage.h"
#include "QZ_Pixel.h"
#include "QZ_STD.h"
#include "QZ_SkinText.h"

#include <cmath>
#include <cstring>

namespace
{
// Shared by plain colours and gradients; never reset.
int colourNameCounter = 0;

constexpr float kByteToUnit = 0.003921569f; // 1/255 as a float
} // namespace

QZ_Colour::QZ_Colour() : QZ_GuiObject(nullptr) {}

QZ_Colour::QZ_Colour(QZ_GuiObjectOwner* owner, const char* text) : QZ_GuiObject(owner)
{
    messageMask |= QZ_GuiKind::kColour;
    // "GRADIENT" is a marker, not a name: it is replaced by null so that an automatic name is
    // made.
    const bool gradient = text && std::strcmp(text, "GRADIENT") == 0;
    nameAutomatically(gradient ? nullptr : text, gradient ? "Gradient %d" : "Colour %d");
}

QZ_Colour::QZ_Colour(QZ_GuiObjectOwner* owner, const char* text, unsigned rgba) : QZ_GuiObject(owner)
{
    messageMask |= QZ_GuiKind::kColour;
    nameAutomatically(text, "Colour %d");
    setRGBA(rgba);
}

void QZ_Colour::nameAutomatically(const char* text, const char* automaticFormat)
{
    // Named colours advance the counter too, so an automatic name after one named colour is
    // "Colour 2".
    ++colourNameCounter;
    if (text)
    {
        setName(text);
        return;
    }
    char automatic[kNameSize];
    QZ_STD::snprintf(automatic, kNameSize, automaticFormat, colourNameCounter);
    setName(automatic);
}

void QZ_Colour::setName(const char* text)
{
    QZ_GuiObject::setName(text);
    // Edits the stored name in place, so it must follow the base call that fills it.
    QZ_SkinText::makeWritable(name);
}

void QZ_Colour::receiveMessage(QZ_Object* sender, int type, int value, void* data)
{
    if (type == QZ_GraphicsMessage::kWriteSkinLines && isMutable())
        writeColour(static_cast<std::FILE*>(data));
    QZ_GuiObject::receiveMessage(sender, type, value, data);
}

QZ_Colour* QZ_Colour::getElement(int index)
{
    if (index < 0)
        return nullptr;
    if (index == 0)
        return this;
    QZ_Tree* child = firstChild;
    // Index 0 is the gradient itself and 1 its first child, so index 3 takes two steps from
    // firstChild. Past the last child the result is null.
    for (int i = 1; child && i < index; ++i)
        child = child->getNext();
    return static_cast<QZ_Colour*>(child);
}

void QZ_Colour::copyRGBA(const QZ_Colour* other)
{
    red = other->red;
    green = other->green;
    blue = other->blue;
    alpha = other->alpha;
}

// Finds the nearest stops on either side of x and mixes them linearly. With stops at 0, 0.5 and 1,
// x = 0.75 picks the last two and t = 0.25 / 0.5 = 0.5. A plain colour is copied whole.
void QZ_Colour::setFromGradient(QZ_Colour* g, float x)
{
    if (!g->isGradient())
    {
        copyRGBA(g);
        return;
    }
    QZ_Colour* low = g;
    float lowLoc = 0.0f;
    QZ_Colour* high = g;
    float highLoc = 1.0f;
    const int count = g->getNumElements();
    for (int i = 0; i < count; ++i)
    {
        QZ_Colour* e = g->getElement(i);
        const float loc = e->getLocation();
        // The strict test keeps the first of several stops at one location, while `<=` below takes
        // the last. At such a location the span is 0 and the last stop's colour results.
        if (x >= loc && loc > lowLoc)
        {
            low = e;
            lowLoc = loc;
        }
        if (loc >= x && loc <= highLoc)
        {
            high = e;
            highLoc = loc;
        }
    }
    // No stop was found at or above x, so the lower one is used for both ends: with the last stop
    // at 0.6, x = 0.8 gives that stop's colour. The next test does the same below the first stop.
    if (high->getLocation() != highLoc)
        high = low;
    if (low->getLocation() != lowLoc)
        low = high;
    const float span = highLoc - lowLoc;
    // x exactly on a stop makes both ends equal; t = 1 avoids dividing by zero.
    const float t = span == 0.0f ? 1.0f : (x - lowLoc) / span;
    red = low->red + (high->red - low->red) * t;
    green = low->green + (high->green - low->green) * t;
    blue = low->blue + (high->blue - low->blue) * t;
    alpha = low->alpha + (high->alpha - low->alpha) * t;
}

QZ_Pixel* QZ_Colour::getPixelAt(QZ_Pixel* out, float position)
{
    QZ_Colour work;
    work.setFromGradient(this, position);
    // The pixel is premultiplied: alpha 0.5 and red 1 both come to 127.5 before conversion to
    // bytes.
    const float a = work.alpha * 255.0f;
    out->r = QZ_truncByte(work.red * a);
    out->g = QZ_truncByte(work.green * a);
    out->b = QZ_truncByte(work.blue * a);
    out->a = QZ_truncByte(a);
    return out;
}

void QZ_Colour::rgbToHsv()
{
    const float max = std::fmax(red, std::fmax(green, blue));
    const float min = std::fmin(red, std::fmin(green, blue));
    const float d = max - min;
    value = max;
    saturation = max > 0.0f ? d / max : 0.0f;
    if (d == 0.0f)
    {
        hue = 0.0f;
        return;
    }
    float h;
    // Red wins ties, then green. Red 1, green 0, blue 0.5 gives h = -0.5, hence -30 degrees, which
    // is wrapped to 330.
    if (red >= max)
        h = (green - blue) / d;
    else if (green >= max)
        h = (blue - red) / d + 2.0f;
    else
        h = (red - green) / d + 4.0f;
    hue = h * 60.0f;
    if (hue < 0.0f)
        hue += 360.0f;
}

void QZ_Colour::hsvToRgb()
{
    if (saturation < 0.0f)
        saturation = 0.0f;
    float h = hue >= 360.0f ? 0.0f : hue;
    // Divides by 60 to get the sector. Hue 90 with saturation and value 1 gives 1.5: sector 1, f =
    // 0.5, q = 0.5, p = 0, so red 0.5, green 1, blue 0.
    h = h * 0.016666668f;
    const int i = QZ_truncInt(h);
    const float f = h - float(i);
    const float s = saturation;
    const float v = value;
    const float p = (1.0f - s) * v;
    const float q = (1.0f - s * f) * v;
    const float t = (1.0f - (1.0f - f) * s) * v;
    switch (i)
    {
    case 0:
        red = v, green = t, blue = p;
        break;
    case 1:
        red = q, green = v, blue = p;
        break;
    case 2:
        red = p, green = v, blue = t;
        break;
    case 3:
        red = p, green = q, blue = v;
        break;
    case 4:
        red = t, green = p, blue = v;
        break;
    default:
        red = v, green = p, blue = q;
        break;
    }
}

void QZ_Colour::adjustHsv(float hueShift, float saturationFactor, float valueFactor)
{
    hue += hueShift;
    // Wraps once, so 350 + 20 becomes 10; a shift beyond a full turn may stay out of range.
    if (hue < 0.0f)
        hue += 360.0f;
    else if (hue >= 360.0f)
        hue -= 360.0f;
    auto limit = [](float v) { return v < 0.0f ? 0.0f : (v >= 1.0f ? 1.0f : v); };
    saturation = limit(saturation * saturationFactor);
    value = limit(value * valueFactor);
}

void QZ_Colour::tint(const QZ_Colour* other)
{
    const float otherLength =
        std::sqrt(other->red * other->red + other->green * other->green + other->blue * other->blue);
    // Brings the other colour to this one's length before mixing by its alpha. For (0.6, 0, 0.8)
    // and (0, 0.5, 0) at alpha 0.5, factor is 2 and k is 1, giving (0.3, 0.5, 0.4). A black tint
    // would divide by zero, so it takes 1. This colour's own alpha stays.
    const float factor =
        otherLength == 0.0f ? 1.0f : std::sqrt(red * red + green * green + blue * blue) / otherLength;
    const float a = other->alpha;
    const float k = a * factor;
    red = red * (1.0f - a) + other->red * k;
    green = green * (1.0f - a) + other->green * k;
    blue = blue * (1.0f - a) + other->blue * k;
    // Scaling can push one channel over: white tinted with opaque pure red reaches about 1.73.
    if (red > 1.0f)
        red = 1.0f;
    if (green > 1.0f)
        green = 1.0f;
    if (blue > 1.0f)
        blue = 1.0f;
}

void QZ_Colour::setRGBABytes(unsigned char r, unsigned char g, unsigned char b, unsigned char a)
{
    red = float(r) / 255.0f;
    green = float(g) / 255.0f;
    blue = float(b) / 255.0f;
    alpha = float(a) / 255.0f;
}

void QZ_Colour::setRGBA(unsigned rgba)
{
    red = float(rgba >> 24) * kByteToUnit;
    green = float((rgba >> 16) & 255u) * kByteToUnit;
    blue = float((rgba >> 8) & 255u) * kByteToUnit;
    alpha = float(rgba & 255u) * kByteToUnit;
}

void QZ_Colour::unpremultiply()
{
    // With alpha 0 there is nothing to divide by, so the channels stay as they are.
    if (alpha == 0.0f)
        return;
    const float inverse = 1.0f / alpha;
    red *= inverse;
    green *= inverse;
    blue *= inverse;
}

unsigned QZ_Colour::getRGBA() const
{
    auto byte = [](float channel) {
        // NaN fails both comparisons and becomes 0. The conversion below truncates, so 0.5 gives
        // 127.
        const float limited = channel > 1.0f ? 1.0f : (channel >= 0.0f ? channel : 0.0f);
        return unsigned(limited * 255.0f);
    };
    // Red ends in the top byte and alpha in the lowest, the order setRGBA reads.
    return ((byte(red) * 256u + byte(green)) * 256u + byte(blue)) * 256u + byte(alpha);
}

void QZ_Colour::writeColour(std::FILE* stream)
{
    if (!stream)
        return;
    const unsigned rgba = getRGBA();
    if (element)
    {
        const QZ_Tree* gradient = getParent();
        const char* parentName = gradient ? gradient->typeName() : "";
        std::fprintf(stream, "\n\nCOL_ELEMENT name='%s' parent='%s' rgba='%x' location='%f'", name,
                     parentName, rgba, double(location));
    }
    else if (location == 0.0f)
        std::fprintf(stream, "\n\nCOLOUR name='%s' rgba='%x'", name, rgba);
    else
        std::fprintf(stream, "\n\nCOLOUR name='%s' rgba='%x' location='%f'", name, rgba, double(location));
}

void QZ_Pixel::setFromColour(const QZ_Colour* colour)
{
    // Alpha is cut to a whole byte first and the channels are multiplied by that byte, so a
    // channel of at most 1 can't exceed the stored alpha. getPixelAt multiplies by the unrounded
    // alpha instead.
    const int byteAlpha = QZ_truncInt(colour->getAlpha() * 255.0f);
    a = std::uint8_t(byteAlpha);
    r = QZ_truncByte(colour->getRed() * float(byteAlpha));
    g = QZ_truncByte(colour->getGreen() * float(byteAlpha));
    b = QZ_truncByte(colour->getBlue() * float(byteAlpha));
}
