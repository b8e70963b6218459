// The AGG objects behind QZ_AGG_Context, kept out of its header so that only the context's own
// sources include AGG and FreeType. Not a public header.
#pragma once

#include "QZ_AGG_Context.h"

#include <agg_basics.h>
#include <agg_conv_contour.h>
#include <agg_conv_curve.h>
#include <agg_conv_stroke.h>
#include <agg_font_cache_manager.h>
#include <agg_font_freetype.h>
#include <agg_gamma_lut.h>

// AGG defines its sRGB tables as template static members, which every source that includes its
// colour header initialises when the library loads (510 pow calls and the pages they touch),
// though only conversions to its 16-bit and float colours read them, and the context uses
// neither. Declared here as specialisations and never defined, they cost nothing at load; a
// use would leave the symbol undefined and the library would not load.
namespace agg
{
template <>
sRGB_lut<int16u> sRGB_conv_base<int16u>::lut;
template <>
sRGB_lut<float> sRGB_conv_base<float>::lut;
} // namespace agg

#include <agg_path_storage.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_primitives.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_p.h>
#include <agg_scanline_u.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

// AGG's straight-alpha blending as the skins were made with it: colour d += (s - d) * a >> 8,
// alpha d = a + d - ((a * d + 255) >> 8), with a = source alpha * (cover + 1) >> 8. It writes
// into a buffer the rest of the framework reads as premultiplied; that mix is intended.
struct QZ_StraightAlphaBlender : agg::conv_rgba_plain<agg::rgba8, agg::order_rgba>
{
    using color_type = agg::rgba8;
    using order_type = agg::order_rgba;
    using value_type = color_type::value_type;

    static AGG_INLINE void blend_pix(value_type* p, value_type cr, value_type cg, value_type cb, value_type alpha,
                                     agg::cover_type cover)
    {
        blend_pix(p, cr, cg, cb, value_type((unsigned(alpha) * (unsigned(cover) + 1u)) >> 8));
    }

    static AGG_INLINE void blend_pix(value_type* p, value_type cr, value_type cg, value_type cb, value_type alpha)
    {
        const int a = alpha;
        const int r = p[order_type::R];
        const int g = p[order_type::G];
        const int b = p[order_type::B];
        const int d = p[order_type::A];
        p[order_type::R] = value_type(r + (((int(cr) - r) * a) >> 8));
        p[order_type::G] = value_type(g + (((int(cg) - g) * a) >> 8));
        p[order_type::B] = value_type(b + (((int(cb) - b) * a) >> 8));
        p[order_type::A] = value_type(a + d - ((a * d + 255) >> 8));
    }
};

using QZ_AggPixelFormat = agg::pixfmt_alpha_blend_rgba<QZ_StraightAlphaBlender, agg::rendering_buffer>;
using QZ_AggRendererBase = agg::renderer_base<QZ_AggPixelFormat>;
using QZ_AggRendererPrimitives = agg::renderer_primitives<QZ_AggRendererBase>;
using QZ_AggFontEngine = agg::font_engine_freetype_int32;
using QZ_AggFontCache = agg::font_cache_manager<QZ_AggFontEngine>;
using QZ_AggGlyphCurves = agg::conv_curve<QZ_AggFontCache::path_adaptor_type>;
using QZ_AggGlyphContour = agg::conv_contour<QZ_AggGlyphCurves>;

struct QZ_AGG_Context::Agg
{
    agg::rendering_buffer buffer;
    QZ_AggPixelFormat pixelFormat{buffer};
    QZ_AggRendererBase renderer{pixelFormat};
    QZ_AggRendererPrimitives primitives{renderer};
    // Clipping in doubles: geometry far outside the clip box is cut before it becomes AGG's
    // fixed-point cells.
    agg::rasterizer_scanline_aa<agg::rasterizer_sl_clip_dbl> rasterizer;
    agg::scanline_u8 scanlineU;
    agg::scanline_p8 scanlineP;
    agg::path_storage path;
    agg::conv_stroke<agg::path_storage> stroke{path};

    // The font engine starts FreeType: made at the first text operation of the context.
    struct Text
    {
        QZ_AggFontEngine engine{32};
        QZ_AggFontCache cache{engine, 32};
        QZ_AggGlyphCurves curves{cache.path_adaptor()};
        QZ_AggGlyphContour contour{curves};
        // Font signatures (file, size, rendering) the cache holds. AGG's cache shifts its list
        // with an overlapping copy once all 32 slots are taken, so a full cache is started
        // afresh instead.
        std::vector<std::string> signatures;
    };
    std::unique_ptr<Text> text;

    Text& getText()
    {
        if (!text)
            text = std::make_unique<Text>();
        return *text;
    }
};

// Device coordinates (and widths) beyond this are far outside any editor: operations given
// them draw nothing, which keeps AGG's integer arithmetic in range.
inline constexpr double kQZ_AggMaxDevice = 1e7;

inline bool QZ_aggUsable(double v)
{
    return std::fabs(v) <= kQZ_AggMaxDevice; // false for NaN too
}

// Truncation towards zero that stays defined for any value (NaN and huge values give INT_MIN).
inline int QZ_aggTrunc(double v)
{
    return (v > -2147483648.0 && v < 2147483648.0) ? int(v) : int(0x80000000u);
}

// The current colour as AGG bytes: int(c * 255 + 0.5), limited to 0..255.
agg::rgba8 QZ_aggColour(const double colour[4]);
