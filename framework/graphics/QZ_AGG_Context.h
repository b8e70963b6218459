// The drawing context the editor draws with: a QZ_Context whose pixel buffer is the bits of a
// 32-bit pixel map (top-down, R G B A in memory), adding what the software rasterizer lacks,
// all rendered through AGG: anti-aliased lines and annular sectors, solid rectangles, images
// with affine transforms and bilinear filtering, and FreeType text; plus presenting a rectangle
// of the buffer to the editor window.
//
// The host-side view manager makes one window context (the window constructor, then
// setWindow and setBounds) and, through createOffScreenContext, offscreen contexts for panes,
// surfaces, wire caches and scaled image copies. Drawing coordinates are view units: every
// operation subtracts the bounds origin, multiplies by the scale and adds the drawing origin
// (device pixels; panes set it so their children draw into their own image). The clip is in
// drawing coordinates too. AGG draws with straight
// alpha into this buffer (see QZ_AGG_Internals.h).
//
// GUI thread only (an offscreen context of the wire cache worker belongs to that worker). The
// text size, default font files and font folder are process-wide, shared by every context.
// The context owns its pixel map; it never owns the window, the font or the graphics it draws.
#pragma once

#include "QZ_Context.h"

#include <cstdint>
#include <memory>

namespace QZ_Platform
{
class PixelMap;
class Window;
} // namespace QZ_Platform

class QZ_AGG_Graphic;

class QZ_AGG_Context : public QZ_Context
{
public:
    static constexpr int kFontFolderSize = 512;

    // Offscreen: bounds (0, 0, width, height), no window.
    QZ_AGG_Context(int width, int height);
    // Window context: the host value is kept and not used; no pixel map until setBounds.
    explicit QZ_AGG_Context(std::intptr_t hostValue);
    ~QZ_AGG_Context() override;

    // --- base operations ------------------------------------------------------------------------
    // Takes the window's surface when a window is set; the clip (and the bottom clip record)
    // becomes the whole pixel map, in drawing coordinates (at the bounds origin).
    void beginPaint() override;
    void setSize(int w, int h) override;
    // Nothing without pixels; else the base transfer with the rectangle moved out of this
    // context's bounds and scaled by the target's scale.
    void drawInto(QZ_Context* target, QZ_Rect* rect, int mode) override;
    // The base, and the AGG drawing colour follows.
    QZ_Colour* setColourRGBA(float r, float g, float b, float a) override;
    int fillPolygonWithColour(QZ_Point*, int, QZ_Colour*) override { return 0; }
    int strokePolylineWithColour(QZ_Point*, int, float, bool, QZ_Colour*) override { return 0; }
    int strokePolyline(QZ_Point* points, int n, float w, bool closed) override;
    int fillPolygon(QZ_Point* points, int n, PathShader* shader) override;
    // Anti-aliased, stroked width * scale with butt ends.
    void drawLine(QZ_Point* p1, QZ_Point* p2, float w) override;
    // Solid, whole pixels, corners truncated.
    void fillRect(QZ_Rect* rect) override;
    // Angles in degrees clockwise from 12 o'clock. Inner 0 over a full turn is an aliased
    // disc; otherwise an anti-aliased sector in steps of about 2 degrees.
    void fillArc(QZ_Point* centre, float inner, float outer, float start, float end, int unused) override;
    // Gives the font its path buffer once.
    void setFont(QZ_Font* newFont) override;
    // Also the process-wide text size, which all measuring and drawing use.
    void setFontSize(float size) override;
    // Device pixels; 0 without a usable font.
    float getTextWidth(const char* text) override;
    // One line; hAlign 0 left, 1 centred, 2 right.
    void drawText(const char* text, QZ_Rect* rect, int hAlign, int vCentre) override;
    // Copies rect (view units times scale) of the buffer to the window, converting the channel
    // order on the way; the buffer is never changed. Nothing without a window surface.
    // alreadySwapped only silences the size warning, since nothing is swapped in place.
    void present(QZ_Rect* rect, bool alreadySwapped) override;
    // The base, and the bottom clip record moves so it still covers the whole pixel map.
    void setOrigin(float x, float y) override;
    // Stores the scale; with w and h both non-zero the pixel map becomes ceil(w) x ceil(h).
    void setScale(float newScale, float w, float h) override;

    // --- own operations ---------------------------------------------------------------------------
    // Remakes the pixel map only when the integer size changes; always clears it.
    virtual void setBounds(const QZ_Rect& rect);
    virtual QZ_Rect* getBounds() { return &bounds; }
    virtual void drawRectOutline(QZ_Rect* rect);
    // Images (see QZ_AGG_Context_images.cpp). None of them loads the graphic.
    virtual void drawGraphicRotated(QZ_AGG_Graphic* graphic, const QZ_Rect& rect, float angle, float alpha);
    virtual void drawGraphicScaled(QZ_AGG_Graphic* graphic, const QZ_Rect& rect);
    virtual void drawGraphic(QZ_AGG_Graphic* graphic, const QZ_Rect& rect);
    // Plain pixel copies; rect in buffer pixels.
    virtual void copyGraphic(QZ_AGG_Graphic* graphic, const QZ_Rect& rect);
    virtual void reserved8() {}
    virtual void copyGraphic2x(QZ_AGG_Graphic* graphic, const QZ_Rect& rect);
    virtual void copyGraphicFiveHalves(QZ_AGG_Graphic* graphic, const QZ_Rect& rect);
    virtual void drawPixelMapScaled(const QZ_Platform::PixelMap* map, const QZ_Rect& rect);
    // AGG's clip box (inclusive far edges) from a rectangle in drawing coordinates.
    virtual void setClipBox(const QZ_Rect& rect);
    virtual void setWindow(QZ_Platform::Window* newWindow) { window = newWindow; }
    // The folder the fallback font is looked up in; ends with a separator.
    virtual void setFontFolder(const char* path);
    virtual void setTextRenderParams(float gamma, float weight, float value3, int value4);

    // --- for the host layer and tests -------------------------------------------------------------
    QZ_Platform::PixelMap* getPixelMap() const { return pixelMap.get(); }
    QZ_Platform::Window* getWindow() const { return window; }
    bool hasWindowSurface() const { return windowSurface != nullptr; }
    std::intptr_t getHostValue() const { return hostValue; }
    const double* getCurrentColour() const { return colour; }
    float getTextGamma() const { return textGamma; }
    float getTextWeight() const { return textWeight; }
    static float getProcessFontSize();
    static const char* getFontFolder();
    // Forgets the process-wide default font choices, so the next measuring and drawing choose
    // again (tests; a changed fonts installation).
    static void resetDefaultFonts();

    struct Agg;

private:
    void attachPixelMap();
    // Sets AGG's clip box from the current clip.
    void clipBoxFromClip();
    // The device rectangle of a rectangle in view units: less the bounds origin, times the
    // scale, plus the drawing origin.
    QZ_Rect toDevice(const QZ_Rect& rect) const;
    double deviceX(double x) const;
    double deviceY(double y) const;
    // The whole pixel map in drawing coordinates: the bottom clip record.
    QZ_Rect wholeImageClip() const;
    // An aliased disc in whole pixels.
    void fillDisc(int cx, int cy, int r);
    // Font engine set-up shared by measuring and drawing; false when no font loads.
    bool prepareFontEngine(bool drawing, double& size);

    std::unique_ptr<Agg> agg;
    std::unique_ptr<QZ_Platform::PixelMap> pixelMap;
    QZ_Rect bounds;
    QZ_Platform::Window* window = nullptr;
    // The surface taken at beginPaint (the device context of the design).
    QZ_Platform::Window* windowSurface = nullptr;
    std::intptr_t hostValue = 0;
    double colour[4] = {0.0, 0.0, 0.0, 1.0};
    bool kerning = true;
    bool hinting = true;
    float textGamma = 1.0f;
    float textWeight = 0.0f;
    float textValue3 = 0.0f;
    int textValue4 = 0;
};
