// QZ_Context: the framework's software drawing context. An image of premultiplied pixels plus
// the state every drawing call consults (clip and clip stack, paint, tint, blend mode, scale
// algorithm, GUI scale, origin, font, lights and shaded primitives). Every control draws
// through its virtual operations; offscreen images of panes, surfaces and filters are further
// contexts composited into one another. QZ_AGG_Context derives from it and draws lines, text
// and images into the same buffer.
// GUI thread only (the wire cache worker draws into contexts of its own). The context owns
// its pixel buffer, clip records, scratch buffers and two embedded colours; it never owns the
// font, paint, tint, lights or primitives handed to it.
// Coordinates are GUI units; a vertex lands on device pixel (x * scale + originX,
// y * scale + originY). Rectangles of the image transfers are device pixels.
#pragma once

#include "QZ_Colour.h"
#include "QZ_Pixel.h"
#include "QZ_Rect.h"
#include "QZ_ScenePiece.h"

#include <cstdint>

class QZ_Font;

// Per-pixel shader of the polygon fill: may change the colour's red, green and blue; the
// alpha of the fill is fixed before it runs.
class PathShader
{
public:
    virtual ~PathShader() = default;
    virtual void shade(const QZ_Point* position, QZ_Colour* colour) = 0;
};

class QZ_Context
{
public:
    static constexpr int kOutlineScratchPoints = 4096;
    static constexpr int kCrossingScratchPoints = 8196;
    static constexpr int kTextBufferSize = 256;
    static constexpr int kWrapLineCapacity = 127;
    static constexpr int kMaxLights = 32;
    static constexpr int kMaxPrimitives = 256;
    // Records of the clip stack: the bottom record and seven saved rectangles.
    static constexpr int kClipRecords = 8;
    // Columns of the fills' and the resampler's working rows; wider images are drawn up to
    // this column.
    static constexpr int kMaxColumns = 4096;
    // Edge records of the fill, three of them sentinels.
    static constexpr int kMaxEdgeRecords = 4000;
    static constexpr int kMaxEdges = kMaxEdgeRecords - 3;

    QZ_Context();
    QZ_Context(const QZ_Context&) = delete;
    QZ_Context& operator=(const QZ_Context&) = delete;
    // Frees `pixels` through the tracked allocator: a subclass that points it at a buffer it
    // does not own from there (a window's pixel map) sets it to null in its own destructor.
    virtual ~QZ_Context();

    virtual void beginPaint() {}
    virtual void endPaint() {}
    // Keeps the buffer (and its pixels) when the previous width * height covers the new one,
    // else a new zeroed buffer. The clip becomes the whole image.
    virtual void setSize(int w, int h);
    virtual void reserved1(int) {}
    // Mode 0 is ignored.
    virtual void setBlendMode(int mode);
    virtual int getBlendMode() { return blendMode; }
    virtual void setScaleAlgorithm(int algorithm) { scaleAlgorithm = algorithm; }
    // Image transfers into another context; rect in the target's device pixels before its
    // origin. Mode 0 uses the target's blend mode.
    virtual void drawInto(QZ_Context* target, QZ_Rect* rect, int mode);
    virtual void blendInto(QZ_Context* target, QZ_Rect* rect, int mode);
    virtual void resampleInto(QZ_Context* target, QZ_Rect* rect, int mode);
    virtual QZ_Colour* setColourVector(float rgba[4]);
    virtual QZ_Colour* setColourRGBA(float r, float g, float b, float a);
    virtual QZ_Colour* setColourHex(unsigned rgba);
    virtual QZ_Colour* setColourFromGradient(QZ_Colour* colour, float position);
    virtual void setPaint(QZ_Colour* colour);
    virtual void setTint(QZ_Colour* colour) { tint = colour; }
    virtual QZ_Colour* getTintedColour(QZ_Colour* colour);
    virtual int fillPolygonWithColour(QZ_Point* points, int n, QZ_Colour* colour);
    virtual int strokePolylineWithColour(QZ_Point* points, int n, float width, bool closed, QZ_Colour* colour);
    // Points are only read. Fewer than 3 points draw nothing.
    virtual int strokePolyline(QZ_Point* points, int n, float width, bool closed);
    virtual int fillPolygon(QZ_Point* points, int n, PathShader* shader);
    virtual void fillPolygonB(QZ_Point* points, int n, PathShader* shader);
    virtual void fillPolygonC(QZ_Point* points, int n, PathShader* shader);
    virtual void drawLine(QZ_Point*, QZ_Point*, float) {}
    virtual int strokeRect(QZ_Rect* rect, float width);
    virtual void fillRect(QZ_Rect*) {}
    virtual void reserved6(int, int, int, int, int, int) {}
    virtual void fillArc(QZ_Point*, float, float, float, float, int) {}
    virtual int strokeCircle(QZ_Point* centre, float radius, float width);
    virtual void setFont(QZ_Font* newFont) { font = newFont; }
    virtual void setFontSize(float size) { fontSize = size; }
    virtual float getScaledFontSize();
    virtual float getTextWidth(const char*) { return 0.0f; }
    // The text, or its middle cut to fit; at most 255 characters. Valid until the next call.
    virtual const char* fitText(const char* text, float maxWidth);
    virtual void setOffsetPair(float a, float b);
    virtual void setTextOversampling(bool on) { textOversampling = on; }
    virtual void drawTextUnbuffered(const char* text, QZ_Rect* rect, int hAlign, int vCentre);
    virtual void drawText(const char*, QZ_Rect*, int, int) {}
    virtual void reserved4(int, int, int, int) {}
    // Word-wrapped lines inside rect; returns the height used. Lines break at line ends, else
    // at the last blank that fits, else inside a word wider than the line (after its last '/'
    // that fits, else after its last character that fits); a line the wrap makes starts past
    // the blanks it broke at. A line holds at most kWrapLineCapacity characters, its text
    // centred in the line's height.
    virtual float drawTextWrapped(const char* text, QZ_Rect* rect, int hAlign, float lineHeight);
    // How many lines drawTextWrapped makes of text for a width in GUI units, at the current font.
    int countWrappedLines(const char* text, float width);
    // Intersects the clip with rect; touching edges count as overlap.
    virtual void clipRect(QZ_Rect* rect);
    // Saves the clip; refused with a trace when seven are saved already.
    virtual void pushClip();
    // Restores the last saved clip (the bottom record at depth 0); returns the new depth.
    virtual int popClip();
    virtual void setOrigin(float x, float y);
    virtual void present(QZ_Rect*, bool) {}
    virtual void setScale(float newScale, float w, float h);
    virtual float getScale() { return scale; }
    virtual void clear();

    // Whole-image filters: each rewrites this context's own image in place and does nothing
    // without a pixel buffer (the mask filters also when the other image has none). GUI thread.
    // Bytes below 0 or above 255 keep their low 8 bits unless a filter says otherwise.
    // fade: every byte scaled by trunc(alpha * 255) / 256; at or below 0 clears, 255 keeps.
    virtual void fade(float alpha);
    virtual void applyAlphaMask(QZ_Context* mask, float amount, bool invert);
    virtual void alphaToGrey(QZ_Context* other);
    virtual void reserved1b(int) {}
    virtual void desaturateByMagnitude();
    virtual void redToAlpha();
    // One-pole smears in the four directions; an amount at or below 0 skips its pass.
    virtual void smear(float leftToRight, float rightToLeft, float topToBottom, float bottomToTop);
    virtual void smearRamp(float startLR, float startRL, float startTB, float startBT, float endLR, float endRL,
                           float endTB, float endBT);
    // direction below 1/3 blurs both ways, up to 2/3 only columns, above only rows.
    virtual void blur(float amount, float direction);
    virtual void brightnessContrast(float brightness, float contrast);
    virtual void gamma(float g);
    // Radius limited to 1..15 (31 taps at most); images of any size.
    virtual void gaussianBlur(float radius);
    virtual void softBlur(float coefficient);
    // The same seed (truncated to an integer) gives the same noise.
    virtual void addNoise(float amount, float seed);
    // Draws from the drawing layer's own generator (the recurrence of the script's generator,
    // a separate state), so GUI noise never touches the audio thread's random numbers.
    virtual void addRandomNoise(float amount);
    virtual void colorize(float hueDegrees, float saturation);
    virtual void adjustHsv(float hueShift, float saturationFactor, float valueFactor);

    // The state (X, Y) of addRandomNoise's generator, for tests and reproducible renders.
    static void setRandomNoiseState(std::uint32_t x, std::uint32_t y);
    static void getRandomNoiseState(std::uint32_t* x, std::uint32_t* y);

    virtual QZ_Pixel* getPixels() { return pixels; }
    virtual int getWidth() { return width; }
    virtual int getStride() { return stride; }
    virtual int getHeight() { return height; }
    // 0 outside the image or without a buffer.
    virtual QZ_Pixel getPixel(int x, int y);
    virtual QZ_Pixel getPixelClamped(int x, int y);
    virtual void setPixel(int x, int y, QZ_Pixel p);
    virtual void setAuxPair(float a, float b);
    virtual int getNumLights() { return numLights; }
    // Stores and prepares the light; beyond 32 lights (and for null) nothing happens.
    virtual void addLight(QZ_ScenePiece* light);
    virtual QZ_ScenePiece* getLight(int index) { return lights[index]; }
    virtual void clearLights() { numLights = 0; }
    virtual int getNumPrimitives() { return numPrimitives; }
    // Stores and prepares the primitive; beyond 256 (and for null) nothing happens.
    virtual void addPrimitive(QZ_ScenePiece* primitive);
    virtual QZ_ScenePiece* getPrimitive(int index) { return primitives[index]; }
    virtual void clearPrimitives() { numPrimitives = 0; }

    // Plain accessors for subclasses and tests.
    const QZ_Rect& getClip() const { return clip; }
    int getClipDepth() const { return clipDepth; }
    QZ_Colour* getPaint() const { return paint; }
    QZ_Colour* getSolidColour() { return &solidColour; }
    QZ_Colour* getTint() const { return tint; }
    int getScaleAlgorithm() const { return scaleAlgorithm; }
    QZ_Font* getFont() const { return font; }
    float getFontSize() const { return fontSize; }
    float getOriginX() const { return originX; }
    float getOriginY() const { return originY; }
    const char* getName() const { return name; }
    // Offscreen images carry their owner's name (at most 31 characters).
    void setName(const char* text);

protected:
    // The next line of the wrap from text[position] into line; moves position past it. False
    // at the text's end.
    bool takeWrappedLine(const char* text, int& position, float width, char* line);
    // Whether line's first `length` characters fit the width in GUI units.
    bool fitsWidth(char* line, int length, float width);

    struct FillScratch;
    // The fills' edge table and coverage rows: made at the first fill, kept for the next.
    FillScratch* getFillScratch();
    // The bicubic resampler's column weights, kept like the fill scratch.
    float* getResampleWeights();

    QZ_Font* font = nullptr;
    float fontSize = 9.0f;
    float originX = 0.0f;
    float originY = 0.0f;
    float auxX = 0.0f;
    float auxY = 0.0f;
    char name[32] = "Context";
    QZ_Point outlineScratch[kOutlineScratchPoints] = {};
    QZ_Point crossingScratch[kCrossingScratchPoints] = {};
    char textBuffer[kTextBufferSize] = {};
    QZ_Colour* paint = nullptr;
    QZ_Colour* tint = nullptr;
    QZ_Colour solidColour;
    QZ_Colour tintedColour;
    int scaleAlgorithm = 1;
    int blendMode = 1;
    QZ_Pixel* pixels = nullptr;
    int width = 0;
    int stride = 0;
    int height = 0;
    QZ_ScenePiece* lights[kMaxLights] = {};
    int numLights = 0;
    QZ_ScenePiece* primitives[kMaxPrimitives] = {};
    int numPrimitives = 0;
    int clipDepth = 0;
    // Record 0 is the bottom record (pushing never writes it); saved clips are 1..clipDepth.
    QZ_Rect clipStack[kClipRecords] = {};
    QZ_Rect clip;
    float scale = 1.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    bool textOversampling = false;

private:
    void releaseScratch();
    // The fills' common start: null without an image or with fewer than 3 points; else the
    // paint falls back to the solid colour, box gets the points' bounds moved by the origin
    // and the fill scratch is returned.
    FillScratch* beginFill(QZ_Point* points, int n, QZ_Rect& box);
    void fillWithCrossingLists(QZ_Point* points, int n, PathShader* shader, bool sortedByTop);

    FillScratch* fillScratch = nullptr;
    float* resampleWeights = nullptr;
};
