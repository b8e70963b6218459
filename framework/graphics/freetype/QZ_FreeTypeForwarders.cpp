// The FreeType functions the font engine uses, each forwarding to libfreetype's own, which is
// opened at the first call. A missing library reads as FreeType failing to start, which the
// font engine already handles (no glyphs are drawn).
#include "QZ_PlatformLibrary.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace
{
QZ_Platform::LazyLibrary freetype("libfreetype.so.6");

constexpr FT_Error kMissing = FT_Err_Cannot_Open_Resource;
} // namespace

extern "C"
{
    FT_Error FT_Init_FreeType(FT_Library* library)
    {
        return freetype.forward<&FT_Init_FreeType>("FT_Init_FreeType", kMissing, library);
    }

    FT_Error FT_Done_FreeType(FT_Library library)
    {
        return freetype.forward<&FT_Done_FreeType>("FT_Done_FreeType", kMissing, library);
    }

    FT_Error FT_New_Face(FT_Library library, const char* path, FT_Long index, FT_Face* face)
    {
        return freetype.forward<&FT_New_Face>("FT_New_Face", kMissing, library, path, index, face);
    }

    FT_Error FT_New_Memory_Face(FT_Library library, const FT_Byte* bytes, FT_Long size, FT_Long index,
                                FT_Face* face)
    {
        return freetype.forward<&FT_New_Memory_Face>("FT_New_Memory_Face", kMissing, library, bytes, size,
                                                     index, face);
    }

    FT_Error FT_Attach_File(FT_Face face, const char* path)
    {
        return freetype.forward<&FT_Attach_File>("FT_Attach_File", kMissing, face, path);
    }

    FT_Error FT_Done_Face(FT_Face face)
    {
        return freetype.forward<&FT_Done_Face>("FT_Done_Face", kMissing, face);
    }

    FT_Error FT_Select_Charmap(FT_Face face, FT_Encoding encoding)
    {
        return freetype.forward<&FT_Select_Charmap>("FT_Select_Charmap", kMissing, face, encoding);
    }

    FT_Error FT_Set_Char_Size(FT_Face face, FT_F26Dot6 width, FT_F26Dot6 height, FT_UInt horizontalDpi,
                              FT_UInt verticalDpi)
    {
        return freetype.forward<&FT_Set_Char_Size>("FT_Set_Char_Size", kMissing, face, width, height,
                                                   horizontalDpi, verticalDpi);
    }

    FT_Error FT_Set_Pixel_Sizes(FT_Face face, FT_UInt width, FT_UInt height)
    {
        return freetype.forward<&FT_Set_Pixel_Sizes>("FT_Set_Pixel_Sizes", kMissing, face, width, height);
    }

    FT_UInt FT_Get_Char_Index(FT_Face face, FT_ULong code)
    {
        return freetype.forward<&FT_Get_Char_Index>("FT_Get_Char_Index", 0, face, code);
    }

    FT_Error FT_Load_Glyph(FT_Face face, FT_UInt glyph, FT_Int32 flags)
    {
        return freetype.forward<&FT_Load_Glyph>("FT_Load_Glyph", kMissing, face, glyph, flags);
    }

    FT_Error FT_Render_Glyph(FT_GlyphSlot slot, FT_Render_Mode mode)
    {
        return freetype.forward<&FT_Render_Glyph>("FT_Render_Glyph", kMissing, slot, mode);
    }

    FT_Error FT_Get_Kerning(FT_Face face, FT_UInt left, FT_UInt right, FT_UInt mode, FT_Vector* kerning)
    {
        return freetype.forward<&FT_Get_Kerning>("FT_Get_Kerning", kMissing, face, left, right, mode,
                                                 kerning);
    }
}
