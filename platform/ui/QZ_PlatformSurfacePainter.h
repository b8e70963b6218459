// What draws the pictures of the desktop's own windows (popup menus, dialogs) on a real
// display: the editor hands one to its window so that they are drawn with its drawing context
// and fonts. Without one, PlainSurfacePainter draws the boxes and no text. Texts are
// Windows-1252. GUI thread only.
#pragma once

#include "QZ_PlatformPixelMap.h"
#include "QZ_PlatformUiTypes.h"

#include <string_view>

namespace QZ_Platform
{
enum class TextAlign
{
    Left,
    Centre,
    Right,
};

class SurfacePainter
{
public:
    virtual ~SurfacePainter() = default;
    // Starts a picture of that size (every pixel of it is drawn before picture() is asked).
    virtual void begin(int width, int height) = 0;
    virtual void fillRect(const PixelRect& area, Rgba colour) = 0;
    // One line, vertically centred in the area and clipped to it.
    virtual void drawText(std::string_view text, const PixelRect& area, TextAlign align, Rgba colour) = 0;
    // Width in pixels of the text as drawText draws it.
    virtual int textWidth(std::string_view text) = 0;
    // Height of a line of text.
    virtual int lineHeight() = 0;
    // The picture drawn since begin.
    virtual const PixelMap& picture() = 0;
};

// Boxes only; texts take an average width so that layouts still work.
class PlainSurfacePainter : public SurfacePainter
{
public:
    void begin(int width, int height) override { map_.resize(width, height); }
    void fillRect(const PixelRect& area, Rgba colour) override { map_.fill(area, colour); }
    void drawText(std::string_view, const PixelRect&, TextAlign, Rgba) override {}
    int textWidth(std::string_view text) override { return int(text.size()) * 7; }
    int lineHeight() override { return 14; }
    const PixelMap& picture() override { return map_; }

private:
    PixelMap map_{PixelOrder::BGRA};
};
} // namespace QZ_Platform
