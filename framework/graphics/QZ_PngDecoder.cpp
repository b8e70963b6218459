// PNG decoding through libpng into 32-bit pixel maps; bad files fail with a trace.
#include "QZ_PngDecoder.h"

#include "QZ_PlatformPixelMap.h"
#include "QZ_STD.h"

#include <csetjmp>
#include <cstdint>
#include <png.h>
#include <vector>

namespace
{
struct ReadState
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~ReadState()
    {
        if (png)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

void quietWarning(png_structp, png_const_charp)
{
}

void errorReturn(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

// Everything between setjmp and the last libpng call lives here, so no local of the caller
// changes between setjmp and a longjmp.
bool readImage(ReadState& state, std::FILE* file, double screenGamma, QZ_Platform::PixelMap& out,
               std::vector<png_bytep>& rows)
{
    if (setjmp(png_jmpbuf(state.png)))
        return false;
    png_set_user_limits(state.png, QZ_Platform::PixelMap::kMaxSide, QZ_Platform::PixelMap::kMaxSide);
    // libpng buffers a text, profile or unknown chunk whole, at the size the chunk declares, and
    // its own size limit is only a warning while reading. Chunks the decoder does not use are
    // skipped unread; those it keeps (PLTE, tRNS, gAMA, sRGB) are read into fixed buffers.
    png_set_keep_unknown_chunks(state.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    static constexpr png_byte kUsedAncillary[] = {'g', 'A', 'M', 'A', '\0', 's', 'R', 'G', 'B', '\0'};
    png_set_keep_unknown_chunks(state.png, PNG_HANDLE_CHUNK_AS_DEFAULT, kUsedAncillary, 2);
    png_init_io(state.png, file);
    png_set_sig_bytes(state.png, 0);
    png_read_info(state.png, state.info);
    png_uint_32 w = 0;
    png_uint_32 h = 0;
    int bitDepth = 0;
    int colourType = 0;
    int interlace = 0;
    png_get_IHDR(state.png, state.info, &w, &h, &bitDepth, &colourType, &interlace, nullptr, nullptr);
    if (w == 0 || h == 0 || w > png_uint_32(QZ_Platform::PixelMap::kMaxSide) ||
        h > png_uint_32(QZ_Platform::PixelMap::kMaxSide) || std::uint64_t(w) * h > QZ_PngDecoder::kMaxPixels)
        return false;

    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(state.png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
    {
        if (bitDepth < 8)
            png_set_expand_gray_1_2_4_to_8(state.png);
        png_set_gray_to_rgb(state.png);
    }
    if (bitDepth == 16)
        png_set_strip_16(state.png);
    const bool hasAlphaChannel = (colourType & PNG_COLOR_MASK_ALPHA) != 0;
    if (png_get_valid(state.png, state.info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(state.png);
    else if (!hasAlphaChannel)
        png_set_filler(state.png, 0xff, PNG_FILLER_AFTER);

    int intent = 0;
    double fileGamma = QZ_PngDecoder::kDefaultFileGamma;
    if (!png_get_sRGB(state.png, state.info, &intent))
    {
        double stored = 0.0;
        if (png_get_gAMA(state.png, state.info, &stored) && stored > 0.0)
            fileGamma = stored;
    }
    png_set_gamma(state.png, screenGamma, fileGamma);
    png_set_interlace_handling(state.png);
    png_read_update_info(state.png, state.info);

    // Whatever the file was, each row must now be exactly 4 bytes per pixel.
    if (png_get_rowbytes(state.png, state.info) != std::size_t(w) * 4u || png_get_channels(state.png, state.info) != 4 ||
        png_get_bit_depth(state.png, state.info) != 8)
        return false;
    if (!out.resize(int(w), int(h)) || out.empty())
        return false;
    rows.resize(h);
    for (png_uint_32 i = 0; i < h; ++i)
        rows[i] = out.row(int(i));
    png_read_image(state.png, rows.data());
    png_read_end(state.png, nullptr);
    return true;
}
} // namespace

namespace QZ_PngDecoder
{
Result decode(std::FILE* file, const char* path, double screenGamma, QZ_Platform::PixelMap& out, bool ignoreChecksums)
{
    out.resize(0, 0);
    if (!file)
        return Result::cannotOpen;
    ReadState state;
    // libpng checks that it is given its own version.
    state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, errorReturn, quietWarning);
    if (!state.png)
    {
        QZ_STD::trace("Error! PNG loading: png_ptr == NULL");
        return Result::cannotCreate;
    }
    state.info = png_create_info_struct(state.png);
    if (!state.info)
    {
        QZ_STD::trace("Error! PNG loading: info_ptr == NULL");
        return Result::cannotCreate;
    }
    if (ignoreChecksums)
        png_set_crc_action(state.png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    std::vector<png_bytep> rows;
    if (!readImage(state, file, screenGamma, out, rows))
    {
        QZ_STD::trace("problem reading '%s'", path ? path : "");
        out.resize(0, 0);
        return Result::problemReading;
    }
    return Result::ok;
}

Result decodeFile(const char* path, double screenGamma, QZ_Platform::PixelMap& out)
{
    out.resize(0, 0);
    std::FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file)
    {
        QZ_STD::trace("Can't open '%s'", path ? path : "");
        return Result::cannotOpen;
    }
    const Result result = decode(file, path, screenGamma, out);
    std::fclose(file);
    return result;
}
} // namespace QZ_PngDecoder
