// The libpng functions the image reader and writer use, each forwarding to libpng's own, which
// is opened at the first call: loading the plug-in does not load libpng (or zlib under it). A
// missing library reads as libpng failing to create its state, which both callers handle.
#include "QZ_PlatformLibrary.h"

#include <png.h>

#include <cstdlib>

namespace
{
QZ_Platform::LazyLibrary libpng("libpng16.so.16");
} // namespace

extern "C"
{
    png_infop png_create_info_struct(png_const_structrp png)
    {
        return libpng.forward<&png_create_info_struct>("png_create_info_struct", nullptr, png);
    }

    png_structp png_create_read_struct(png_const_charp userPngVer, png_voidp errorPtr, png_error_ptr errorFn,
                                       png_error_ptr warnFn)
    {
        return libpng.forward<&png_create_read_struct>("png_create_read_struct", nullptr, userPngVer,
                                                       errorPtr, errorFn, warnFn);
    }

    png_structp png_create_write_struct(png_const_charp userPngVer, png_voidp errorPtr, png_error_ptr errorFn,
                                        png_error_ptr warnFn)
    {
        return libpng.forward<&png_create_write_struct>("png_create_write_struct", nullptr, userPngVer,
                                                        errorPtr, errorFn, warnFn);
    }

    void png_destroy_read_struct(png_structpp png, png_infopp info, png_infopp endInfo)
    {
        libpng.forwardVoid<&png_destroy_read_struct>("png_destroy_read_struct", png, info, endInfo);
    }

    void png_destroy_write_struct(png_structpp png, png_infopp info)
    {
        libpng.forwardVoid<&png_destroy_write_struct>("png_destroy_write_struct", png, info);
    }

    png_uint_32 png_get_IHDR(png_const_structrp png, png_const_inforp info, png_uint_32* width,
                             png_uint_32* height, int* bitDepth, int* colorType, int* interlaceMethod,
                             int* compressionMethod, int* filterMethod)
    {
        return libpng.forward<&png_get_IHDR>("png_get_IHDR", 0, png, info, width, height, bitDepth, colorType,
                                             interlaceMethod, compressionMethod, filterMethod);
    }

    png_byte png_get_bit_depth(png_const_structrp png, png_const_inforp info)
    {
        return libpng.forward<&png_get_bit_depth>("png_get_bit_depth", 0, png, info);
    }

    png_byte png_get_channels(png_const_structrp png, png_const_inforp info)
    {
        return libpng.forward<&png_get_channels>("png_get_channels", 0, png, info);
    }

    png_uint_32 png_get_gAMA(png_const_structrp png, png_const_inforp info, double* fileGamma)
    {
        return libpng.forward<&png_get_gAMA>("png_get_gAMA", 0, png, info, fileGamma);
    }

    size_t png_get_rowbytes(png_const_structrp png, png_const_inforp info)
    {
        return libpng.forward<&png_get_rowbytes>("png_get_rowbytes", 0, png, info);
    }

    png_uint_32 png_get_sRGB(png_const_structrp png, png_const_inforp info, int* fileSrgbIntent)
    {
        return libpng.forward<&png_get_sRGB>("png_get_sRGB", 0, png, info, fileSrgbIntent);
    }

    png_uint_32 png_get_valid(png_const_structrp png, png_const_inforp info, png_uint_32 flag)
    {
        return libpng.forward<&png_get_valid>("png_get_valid", 0, png, info, flag);
    }

    void png_init_io(png_structrp png, png_FILE_p file)
    {
        libpng.forwardVoid<&png_init_io>("png_init_io", png, file);
    }

    void png_longjmp(png_const_structrp png, int val)
    {
        libpng.forwardVoid<&png_longjmp>("png_longjmp", png, val);
        std::abort(); // only libpng's own error path gets here, with the library open
    }

    void png_read_end(png_structrp png, png_inforp info)
    {
        libpng.forwardVoid<&png_read_end>("png_read_end", png, info);
    }

    void png_read_image(png_structrp png, png_bytepp image)
    {
        libpng.forwardVoid<&png_read_image>("png_read_image", png, image);
    }

    void png_read_info(png_structrp png, png_inforp info)
    {
        libpng.forwardVoid<&png_read_info>("png_read_info", png, info);
    }

    void png_read_update_info(png_structrp png, png_inforp info)
    {
        libpng.forwardVoid<&png_read_update_info>("png_read_update_info", png, info);
    }

    void png_set_IHDR(png_const_structrp png, png_inforp info, png_uint_32 width, png_uint_32 height,
                      int bitDepth, int colorType, int interlaceMethod, int compressionMethod,
                      int filterMethod)
    {
        libpng.forwardVoid<&png_set_IHDR>("png_set_IHDR", png, info, width, height, bitDepth, colorType,
                                          interlaceMethod, compressionMethod, filterMethod);
    }

    void png_set_crc_action(png_structrp png, int critAction, int ancilAction)
    {
        libpng.forwardVoid<&png_set_crc_action>("png_set_crc_action", png, critAction, ancilAction);
    }

    void png_set_expand_gray_1_2_4_to_8(png_structrp png)
    {
        libpng.forwardVoid<&png_set_expand_gray_1_2_4_to_8>("png_set_expand_gray_1_2_4_to_8", png);
    }

    void png_set_filler(png_structrp png, png_uint_32 filler, int flags)
    {
        libpng.forwardVoid<&png_set_filler>("png_set_filler", png, filler, flags);
    }

    void png_set_gamma(png_structrp png, double screenGamma, double overrideFileGamma)
    {
        libpng.forwardVoid<&png_set_gamma>("png_set_gamma", png, screenGamma, overrideFileGamma);
    }

    void png_set_gray_to_rgb(png_structrp png)
    {
        libpng.forwardVoid<&png_set_gray_to_rgb>("png_set_gray_to_rgb", png);
    }

    int png_set_interlace_handling(png_structrp png)
    {
        return libpng.forward<&png_set_interlace_handling>("png_set_interlace_handling", 0, png);
    }

    void png_set_keep_unknown_chunks(png_structrp png, int keep, png_const_bytep chunkList, int numChunks)
    {
        libpng.forwardVoid<&png_set_keep_unknown_chunks>("png_set_keep_unknown_chunks", png, keep, chunkList,
                                                         numChunks);
    }

    jmp_buf* png_set_longjmp_fn(png_structrp png, png_longjmp_ptr longjmpFn, size_t jmpBufSize)
    {
        return libpng.forward<&png_set_longjmp_fn>("png_set_longjmp_fn", nullptr, png, longjmpFn, jmpBufSize);
    }

    void png_set_palette_to_rgb(png_structrp png)
    {
        libpng.forwardVoid<&png_set_palette_to_rgb>("png_set_palette_to_rgb", png);
    }

    void png_set_sig_bytes(png_structrp png, int numBytes)
    {
        libpng.forwardVoid<&png_set_sig_bytes>("png_set_sig_bytes", png, numBytes);
    }

    void png_set_strip_16(png_structrp png)
    {
        libpng.forwardVoid<&png_set_strip_16>("png_set_strip_16", png);
    }

    void png_set_tRNS_to_alpha(png_structrp png)
    {
        libpng.forwardVoid<&png_set_tRNS_to_alpha>("png_set_tRNS_to_alpha", png);
    }

    void png_set_user_limits(png_structrp png, png_uint_32 userWidthMax, png_uint_32 userHeightMax)
    {
        libpng.forwardVoid<&png_set_user_limits>("png_set_user_limits", png, userWidthMax, userHeightMax);
    }

    void png_write_end(png_structrp png, png_inforp info)
    {
        libpng.forwardVoid<&png_write_end>("png_write_end", png, info);
    }

    void png_write_info(png_structrp png, png_const_inforp info)
    {
        libpng.forwardVoid<&png_write_info>("png_write_info", png, info);
    }

    void png_write_row(png_structrp png, png_const_bytep row)
    {
        libpng.forwardVoid<&png_write_row>("png_write_row", png, row);
    }
}
