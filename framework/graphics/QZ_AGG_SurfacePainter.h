// Draws the desktop's menus and dialogs of an editor with the editor's own drawing context:
// the same text engine, default font and font folder as the skin. GUI thread only.
#pragma once

#include "QZ_PlatformSurfacePainter.h"

#include <memory>

class QZ_AGG_Context;

class QZ_AGG_SurfacePainter : public QZ_Platform::SurfacePainter
{
public:
    // Text in menus and dialogs, in points.
    static constexpr float kTextSize = 12.0f;

    QZ_AGG_SurfacePainter();
    ~QZ_AGG_SurfacePainter() override;

    void begin(int width, int height) override;
    void fillRect(const QZ_Platform::PixelRect& area, QZ_Platform::Rgba colour) override;
    void drawText(std::string_view text, const QZ_Platform::PixelRect& area, QZ_Platform::TextAlign align,
                  QZ_Platform::Rgba colour) override;
    int textWidth(std::string_view text) override;
    int lineHeight() override;
    const QZ_Platform::PixelMap& picture() override;

private:
    std::unique_ptr<QZ_AGG_Context> context;
    QZ_Platform::PixelMap empty;
};
