// The AGG context's text: TrueType glyphs through AGG's FreeType engine and glyph cache.
// The text size, the default font files and the font folder are process-wide on purpose:
// every context measures and draws in the size set last through any of them.
#include "QZ_AGG_Context.h"

#include "QZ_AGG_Internals.h"
#include "QZ_Font.h"
#include "QZ_Platform.h"
#include "QZ_PlatformFonts.h"
#include "QZ_STD.h"

#include <agg_gamma_functions.h>
#include <agg_renderer_scanline.h>
#include <agg_scanline_bin.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
float processFontSize = 9.0f;
constexpr double kMaxGlyphPixels = 4096.0;
// Fonts held by one context's glyph cache.
constexpr std::size_t kFontCacheSlots = 32;
char fontFolder[QZ_AGG_Context::kFontFolderSize] = {};

// One default font per use (measuring, drawing), chosen once per process.
struct DefaultFont
{
    bool chosen = false;
    char path[QZ_AGG_Context::kFontFolderSize + 16] = {};
};
DefaultFont measuringDefault;
DefaultFont drawingDefault;


// The system's Unicode font when the engine loads it, else "Vera.ttf" in the font folder.
const char* defaultFontFile(DefaultFont& choice, QZ_AggFontEngine& engine, agg::glyph_rendering rendering,
                            bool drawing)
{
    if (choice.chosen)
        return choice.path;
    choice.chosen = true;
    const std::string system = QZ_Platform::defaultUnicodeFontPath();
    if (!system.empty() && system.size() < sizeof choice.path && engine.load_font(system.c_str(), 0, rendering))
    {
        std::strcpy(choice.path, system.c_str());
        return choice.path;
    }
    QZ_STD::snprintf(choice.path, int(sizeof choice.path), "%s%s", fontFolder, "Vera.ttf");
    if (drawing)
        QZ_STD::trace("using VERA!");
    return choice.path;
}

// The font's character map is Unicode and the text Windows-1252: its bytes 0x80..0x9F (the
// euro, curly quotes, dashes, Œ, œ...) are other code points than the same Latin-1 bytes.
unsigned glyphCode(unsigned char c)
{
    return QZ_Platform::ansiCharToWide(c);
}
} // namespace

float QZ_AGG_Context::getProcessFontSize()
{
    return processFontSize;
}

const char* QZ_AGG_Context::getFontFolder()
{
    return fontFolder;
}

void QZ_AGG_Context::resetDefaultFonts()
{
    measuringDefault = DefaultFont{};
    drawingDefault = DefaultFont{};
}

void QZ_AGG_Context::setFontFolder(const char* path)
{
    std::memset(fontFolder, 0, sizeof fontFolder);
    if (path)
        std::strncpy(fontFolder, path, sizeof fontFolder - 1);
}

void QZ_AGG_Context::setTextRenderParams(float gammaValue, float weight, float value3, int value4)
{
    textGamma = gammaValue;
    textWeight = weight;
    textValue3 = value3;
    textValue4 = value4;
}

void QZ_AGG_Context::setFont(QZ_Font* newFont)
{
    font = newFont;
    if (!newFont || newFont->getPathBuffer())
        return;
    auto* buffer = static_cast<char*>(QZ_ALLOC(QZ_Font::kPathBufferSize));
    if (!buffer)
        return;
    std::memset(buffer, 0, QZ_Font::kPathBufferSize);
    QZ_String path;
    newFont->getFileObject().getPath(path);
    // A path that does not fit is left empty: the default font is used rather than a cut path.
    if (path.copyToBuffer(buffer, QZ_Font::kPathBufferSize - 1) == 0)
        std::memset(buffer, 0, QZ_Font::kPathBufferSize);
    newFont->setPathBuffer(buffer);
}

void QZ_AGG_Context::setFontSize(float size)
{
    fontSize = size;
    processFontSize = size;
}

bool QZ_AGG_Context::prepareFontEngine(bool drawing, double& size)
{
    Agg::Text& text = agg->getText();
    text.engine.flip_y(true);
    text.engine.transform(agg::trans_affine());
    size = processFontSize;
    if (textOversampling)
    {
        size *= 4.0;
        text.engine.transform(agg::trans_affine_scaling(0.25));
    }
    const agg::glyph_rendering rendering = textOversampling ? agg::glyph_ren_outline : agg::glyph_ren_native_mono;
    text.curves.approximation_scale(0.1);
    text.contour.width(double(textWeight) * size * 0.01);

    const char* file = nullptr;
    if (font && font->getPathBuffer() && font->getPathBuffer()[0] != '\0')
        file = font->getPathBuffer();
    else
        file = defaultFontFile(drawing ? drawingDefault : measuringDefault, text.engine, rendering, drawing);
    if (!text.engine.load_font(file, 0, rendering))
        return false;
    text.engine.hinting(hinting);
    const double height = size * double(scale);
    // Drawing uses whole pixel sizes; measuring the exact one.
    const double engineSize = drawing ? double(QZ_aggTrunc(height)) : height;
    text.engine.height(engineSize);
    text.engine.width(engineSize);
    const std::string signature = text.engine.font_signature();
    for (const std::string& known : text.signatures)
        if (known == signature)
            return true;
    if (text.signatures.size() + 1 >= kFontCacheSlots)
    {
        agg->text.reset();
        return prepareFontEngine(drawing, size);
    }
    text.signatures.push_back(signature);
    return true;
}

// Glyphs larger than any screen (or a size that is not a number) are not made at all.
static bool textSizeUsable(float scale)
{
    return std::fabs(double(processFontSize) * scale) <= kMaxGlyphPixels;
}

float QZ_AGG_Context::getTextWidth(const char* text)
{
    if (!text || !*text || !textSizeUsable(scale))
        return 0.0f;
    double size = 0.0;
    if (!prepareFontEngine(false, size))
        return 0.0f;
    QZ_AggFontCache& cache = agg->text->cache;
    cache.reset_last_glyph();
    double x = 0.0;
    double y = size;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
    {
        const agg::glyph_cache* glyph = cache.glyph(glyphCode(*p));
        if (!glyph)
            continue;
        if (kerning)
            cache.add_kerning(&x, &y);
        x += glyph->advance_x;
        y += glyph->advance_y;
    }
    return float(x);
}

void QZ_AGG_Context::drawText(const char* text, QZ_Rect* rect, int hAlign, int vCentre)
{
    if (!text || !rect || !pixels)
        return;
    const QZ_Rect r{rect->x - bounds.x, rect->y - bounds.y, rect->w, rect->h};
    // The clip is in drawing coordinates, like the rectangle before the origin comes off.
    if (rect->x + r.w < clip.x || rect->x > clip.x + clip.w || rect->y + r.h < clip.y || rect->y > clip.y + clip.h)
        return;
    if (!textSizeUsable(scale))
    {
        QZ_STD::trace("WARNING: text size %f at scale %f is out of range", double(processFontSize), double(scale));
        return;
    }
    if (agg->text)
        agg->text->engine.transform(agg::trans_affine());
    const char* fitted = fitText(text, r.w * scale);
    const double textWidth = double(getTextWidth(fitted)) / scale;

    clipBoxFromClip();
    textGamma = 1.3f;
    textWeight = 0.9f;
    double size = 0.0;
    if (!prepareFontEngine(true, size))
    {
        QZ_STD::trace("No load font, arrrgh!");
        return;
    }
    Agg::Text& engineText = *agg->text;
    engineText.engine.gamma(agg::gamma_power(textGamma));
    const agg::rgba8 textColour = QZ_aggColour(colour);

    const double baseSize = processFontSize;
    const double y = vCentre ? (baseSize + r.h) * 0.5 + r.y : r.y + baseSize;
    double x = r.x;
    if (hAlign == 1)
        x = (r.w - QZ_aggTrunc(textWidth)) * 0.5 + r.x;
    else if (hAlign == 2)
        x = r.x + r.w - QZ_aggTrunc(textWidth);
    if (!QZ_aggUsable(x * scale) || !QZ_aggUsable(y * scale))
        return;
    double penX = QZ_aggTrunc(x * scale + originX);
    double penY = QZ_aggTrunc(y * scale + originY);

    QZ_AggFontCache& cache = engineText.cache;
    cache.reset_last_glyph();
    agg::renderer_scanline_bin_solid<QZ_AggRendererBase> binary(agg->renderer);
    binary.color(textColour);
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(fitted); *p; ++p)
    {
        const agg::glyph_cache* glyph = cache.glyph(glyphCode(*p));
        if (!glyph)
        {
            QZ_STD::trace("no glyph...");
            continue;
        }
        if (kerning)
            cache.add_kerning(&penX, &penY);
        // A glyph without pixels (a blank) has nothing to render, and AGG's reader of its empty
        // record would overflow adding the pen position.
        const bool blank = glyph->bounds.x1 > glyph->bounds.x2 || glyph->bounds.y1 > glyph->bounds.y2;
        cache.init_embedded_adaptors(glyph, penX, penY);
        switch (blank ? agg::glyph_data_invalid : glyph->data_type)
        {
        case agg::glyph_data_mono:
            agg::render_scanlines(cache.mono_adaptor(), cache.mono_scanline(), binary);
            break;
        case agg::glyph_data_gray8:
            agg::render_scanlines_aa_solid(cache.gray8_adaptor(), cache.gray8_scanline(), agg->renderer, textColour);
            break;
        case agg::glyph_data_outline:
            agg->rasterizer.reset();
            if (std::fabs(textWeight) > 0.01f)
                agg->rasterizer.add_path(engineText.contour);
            else
                agg->rasterizer.add_path(engineText.curves);
            agg::render_scanlines_aa_solid(agg->rasterizer, agg->scanlineU, agg->renderer, textColour);
            break;
        default:
            break;
        }
        penX += glyph->advance_x;
        penY += glyph->advance_y;
    }
    agg->rasterizer.gamma(agg::gamma_power(1.0));
}
