// QZ_Colour: the skin's named RGBA colour (straight, not premultiplied). A colour with child
// colours is a gradient: the colour itself is element 0 at location 0, each child a further
// element at its own location. Colours hang in the view manager's colour list, are read from
// COLOUR and COL_ELEMENT skin lines and write themselves back as such lines (message 32).
// The drawing context and the filters use default-constructed colours as work values.
// GUI thread only; the automatic-name counter is a plain process-wide number.
#pragma once

#include "QZ_GuiObject.h"

#include <cstdio>

struct QZ_Pixel;

class QZ_Colour : public QZ_GuiObject
{
public:
    // A work colour: no view manager, no name, opaque black; the name counter is untouched.
    QZ_Colour();
    // Opaque black named `name`; null gives "Colour %d" and "GRADIENT" gives "Gradient %d".
    QZ_Colour(QZ_GuiObjectOwner* owner, const char* name);
    // Named `name` (null: "Colour %d") with the channels of 0xRRGGBBAA.
    QZ_Colour(QZ_GuiObjectOwner* owner, const char* name, unsigned rgba);

    // Message 32 (write the skin; data is the FILE*) writes this colour when it is mutable.
    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override;
    // Quotes and comment openers cannot be written into a skin line and read back: they are
    // replaced (QZ_SkinText::makeWritable).
    void setName(const char* text) override;

    virtual bool isGradient() const { return firstChild != nullptr; }
    virtual int getNumElements() const { return numChildren() + 1; }
    // 0: this colour, i: the i-th child; null past the last child or below 0.
    virtual QZ_Colour* getElement(int index);
    virtual void copyRGBA(const QZ_Colour* other);
    // This colour's channels become the source evaluated at the position (not clamped).
    virtual void setFromGradient(QZ_Colour* source, float position);
    virtual void setLocation(float newLocation) { location = newLocation; }
    virtual float getLocation() const { return location; }
    // The premultiplied pixel at a position, using the unrounded alpha * 255.
    virtual QZ_Pixel* getPixelAt(QZ_Pixel* out, float position);
    virtual void rgbToHsv();
    virtual void hsvToRgb();
    virtual void adjustHsv(float hueShift, float saturationFactor, float valueFactor);
    // Pulls the colour towards the other's hue at this colour's brightness, by its alpha.
    virtual void tint(const QZ_Colour* other);
    virtual void reserved1(int) {}
    virtual void setRGBABytes(unsigned char r, unsigned char g, unsigned char b, unsigned char a);
    virtual void setRGBA(unsigned rgba);
    // Alpha 0 leaves the channels as they are.
    virtual void unpremultiply();
    // The colour's skin line; a null stream writes nothing.
    virtual void writeColour(std::FILE* stream);
    virtual float getRed() const { return red; }
    virtual float getGreen() const { return green; }
    virtual float getBlue() const { return blue; }
    virtual float getAlpha() const { return alpha; }

    // Packed 0xRRGGBBAA as skins write it; channels outside 0..1 are limited first.
    unsigned getRGBA() const;
    void setRGBAFloats(float r, float g, float b, float a)
    {
        red = r;
        green = g;
        blue = b;
        alpha = a;
    }
    float getHue() const { return hue; }
    float getSaturation() const { return saturation; }
    float getValue() const { return value; }
    void setHsv(float h, float s, float v)
    {
        hue = h;
        saturation = s;
        value = v;
    }
    // The editable float of a component for the skin editor's fields: 1 green, 2 blue,
    // 3 alpha, 4 the gradient location, any other red.
    float* getComponentPointer(int component)
    {
        switch (component)
        {
        case 1:
            return &green;
        case 2:
            return &blue;
        case 3:
            return &alpha;
        case 4:
            return &location;
        default:
            return &red;
        }
    }
    bool isElementColour() const { return element; }
    void setElementColour(bool on) { element = on; }

protected:
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 1.0f;
    float hue = 0.0f;
    float saturation = 0.0f;
    float value = 0.0f;
    float location = 0.0f;
    bool element = false;

private:
    void nameAutomatically(const char* text, const char* automaticFormat);
};
