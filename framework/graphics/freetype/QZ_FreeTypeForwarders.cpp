// The FreeType functions the font engine uses, each forwarding to libfreetype's own, which is
// opened at the first call. A missing library reads as FreeType failing to start, which the
// font engine already handles (no glyphs are drawn).
#include "QZ_PlatformLibrary.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace
{
QZ_Platform::LazyLibrary freetype("libfreetype.so.6");

// The library's function of the same name and type as `ours`, looked up once.
template <typename Function>
Function* real(const char* name, Function* /*ours*/)
{
    return freetype.function<Function>(name);
}

constexpr FT_Error kMissing = FT_Err_Cannot_Open_Resource;
} // namespace

extern "C" {
FT_Error FT_Init_FreeType(FT_Library* library)
{
    static const auto call = real("FT_Init_FreeType", &FT_Init_FreeType);
    return call ? call(library) : kMissing;
}

FT_Error FT_Done_FreeType(FT_Library library)
{
    static const auto call = real("FT_Done_FreeType", &FT_Done_FreeType);
    return call ? call(library) : kMissing;
}

FT_Error FT_New_Face(FT_Library library, const char* path, FT_Long index, FT_Face* face)
{
    static const auto call = real("FT_New_Face", &FT_New_Face);
    return call ? call(library, path, index, face) : kMissing;
}

FT_Error FT_New_Memory_Face(FT_Library library, const FT_Byte* bytes, FT_Long size, FT_Long index, FT_Face* face)
{
    static const auto call = real("FT_New_Memory_Face", &FT_New_Memory_Face);
    return call ? call(library, bytes, size, index, face) : kMissing;
}

FT_Error FT_Attach_File(FT_Face face, const char* path)
{
    static const auto call = real("FT_Attach_File", &FT_Attach_File);
    return call ? call(face, path) : kMissing;
}

FT_Error FT_Done_Face(FT_Face face)
{
    static const auto call = real("FT_Done_Face", &FT_Done_Face);
    return call ? call(face) : kMissing;
}

FT_Error FT_Select_Charmap(FT_Face face, FT_Encoding encoding)
{
    static const auto call = real("FT_Select_Charmap", &FT_Select_Charmap);
    return call ? call(face, encoding) : kMissing;
}

FT_Error FT_Set_Char_Size(FT_Face face, FT_F26Dot6 width, FT_F26Dot6 height, FT_UInt horizontalDpi,
                          FT_UInt verticalDpi)
{
    static const auto call = real("FT_Set_Char_Size", &FT_Set_Char_Size);
    return call ? call(face, width, height, horizontalDpi, verticalDpi) : kMissing;
}

FT_Error FT_Set_Pixel_Sizes(FT_Face face, FT_UInt width, FT_UInt height)
{
    static const auto call = real("FT_Set_Pixel_Sizes", &FT_Set_Pixel_Sizes);
    return call ? call(face, width, height) : kMissing;
}

FT_UInt FT_Get_Char_Index(FT_Face face, FT_ULong code)
{
    static const auto call = real("FT_Get_Char_Index", &FT_Get_Char_Index);
    return call ? call(face, code) : 0;
}

FT_Error FT_Load_Glyph(FT_Face face, FT_UInt glyph, FT_Int32 flags)
{
    static const auto call = real("FT_Load_Glyph", &FT_Load_Glyph);
    return call ? call(face, glyph, flags) : kMissing;
}

FT_Error FT_Render_Glyph(FT_GlyphSlot slot, FT_Render_Mode mode)
{
    static const auto call = real("FT_Render_Glyph", &FT_Render_Glyph);
    return call ? call(slot, mode) : kMissing;
}

FT_Error FT_Get_Kerning(FT_Face face, FT_UInt left, FT_UInt right, FT_UInt mode, FT_Vector* kerning)
{
    static const auto call = real("FT_Get_Kerning", &FT_Get_Kerning);
    return call ? call(face, left, right, mode, kerning) : kMissing;
}
}
