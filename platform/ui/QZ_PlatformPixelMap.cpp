// The 32-bit pixel map: size, fill and pixel access.
#include "QZ_PlatformPixelMap.h"

#include "QZ_Platform.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <png.h>
#include <vector>

namespace QZ_Platform
{
// Keeps 32-bit pixels in an aligned buffer owned by one PixelMap, and offers rectangle arithmetic,
// clipped drawing, copying with scaling, and PNG output. A map has either a buffer and a positive
// size or neither, and resize, the moves and the destructor keep it so. Pixel access hides the
// channel order, so fill and savePng work on either order, while copyPixels handles raw bytes and
// swaps channels itself. Rectangles are clipped through intersectRects, whose right and bottom
// edges are exclusive.
PixelRect intersectRects(const PixelRect& a, const PixelRect& b)
{
    // Edges are summed as long, which keeps x + width from overflowing where long is wider than
    // int. Spans 0 to 10 and 6 to 16 give left 6, right 10, width 4; spans that merely touch give
    // an empty rectangle.
    const long left = std::max<long>(a.x, b.x);
    const long top = std::max<long>(a.y, b.y);
    const long right = std::min<long>(long(a.x) + a.width, long(b.x) + b.width);
    const long bottom = std::min<long>(long(a.y) + a.height, long(b.y) + b.height);
    if (right <= left || bottom <= top)
        return {};
    return {int(left), int(top), int(right - left), int(bottom - top)};
}

PixelRect uniteRects(const PixelRect& a, const PixelRect& b)
{
    // Empty rectangles are left out, or one at (0, 0) would stretch the result to the origin. {10,
    // 10, 5, 5} with {20, 12, 5, 5} gives {10, 10, 15, 7}.
    if (a.empty())
        return b.empty() ? PixelRect{} : b;
    if (b.empty())
        return a;
    const int left = std::min(a.x, b.x);
    const int top = std::min(a.y, b.y);
    const int right = std::max(a.x + a.width, b.x + b.width);
    const int bottom = std::max(a.y + a.height, b.y + b.height);
    return {left, top, right - left, bottom - top};
}

PixelMap::PixelMap(PixelOrder order) : order_(order)
{
}

PixelMap::PixelMap(int width, int height, PixelOrder order) : order_(order)
{
    resize(width, height);
}

PixelMap::~PixelMap()
{
    alignedFree(bits_);
}

PixelMap::PixelMap(PixelMap&& other) noexcept
    : bits_(other.bits_), width_(other.width_), height_(other.height_), order_(other.order_)
{
    // The buffer now belongs to this map; the source becomes an empty map, so its destructor does
    // not free the same memory.
    other.bits_ = nullptr;
    other.width_ = other.height_ = 0;
}

PixelMap& PixelMap::operator=(PixelMap&& other) noexcept
{
    // Moving onto itself would otherwise free the buffer and then keep the dangling pointer.
    if (this != &other)
    {
        alignedFree(bits_);
        bits_ = other.bits_;
        width_ = other.width_;
        height_ = other.height_;
        order_ = other.order_;
        other.bits_ = nullptr;
        other.width_ = other.height_ = 0;
    }
    return *this;
}

bool PixelMap::resize(int width, int height)
{
    // The same size keeps the buffer and only zeroes it, so repeated calls do not reallocate.
    if (bits_ && width == width_ && height == height_)
    {
        clear();
        return true;
    }
    // The old pixels go before the new size is checked, so a refused size or failed allocation
    // leaves an empty map, not the former one.
    alignedFree(bits_);
    bits_ = nullptr;
    width_ = height_ = 0;
    if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide)
        return false;
    if (width == 0 || height == 0)
        return true;
    const std::size_t size = std::size_t(width) * std::size_t(height) * 4u;
    bits_ = static_cast<std::uint8_t*>(alignedAlloc(size, 16));
    if (!bits_)
        return false;
    // Set only once the memory exists, since other methods take a positive size to mean there are
    // pixels. clear comes after, as it depends on the size.
    width_ = width;
    height_ = height;
    clear();
    return true;
}

void PixelMap::clear()
{
    if (bits_)
        std::memset(bits_, 0, byteSize());
}

Rgba PixelMap::rgbaAt(int x, int y) const
{
    if (!bits_ || x < 0 || y < 0 || x >= width_ || y >= height_)
        return {};
    const std::uint8_t* p = row(y) + std::size_t(x) * 4u;
    if (order_ == PixelOrder::RGBA)
        return {p[0], p[1], p[2], p[3]};
    // The other order stores blue first; green and alpha sit at the same place in both.
    return {p[2], p[1], p[0], p[3]};
}

void PixelMap::setRgba(int x, int y, Rgba colour)
{
    if (!bits_ || x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    std::uint8_t* p = row(y) + std::size_t(x) * 4u;
    const bool rgba = order_ == PixelOrder::RGBA;
    p[0] = rgba ? colour.r : colour.b;
    p[1] = colour.g;
    p[2] = rgba ? colour.b : colour.r;
    p[3] = colour.a;
}

void PixelMap::fill(const PixelRect& rect, Rgba colour)
{
    // Clipping first keeps the loops short for a rectangle reaching far outside the map.
    const PixelRect area = intersectRects(rect, bounds());
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x)
            setRgba(x, y, colour);
}

PixelRect copyPixels(const PixelMap& source, const PixelRect& sourceRect, PixelMap& dest, const PixelRect& destRect)
{
    const PixelRect area = intersectRects(destRect, dest.bounds());
    // The clipped target area is returned even when there is nothing to copy, and the target
    // pixels then stay as they were.
    if (area.empty() || sourceRect.empty() || source.empty())
        return area;
    const bool swap = source.order() != dest.order();
    const bool sameSize = sourceRect.width == destRect.width && sourceRect.height == destRect.height;
    for (int dy = area.y; dy < area.y + area.height; ++dy)
    {
        const long long offsetY = dy - destRect.y;
        // Nearest-pixel scaling by integer division: from 4 rows to 8, target row 5 reads source
        // row 2. The offset counts from destRect, not from the clipped area, so cutting off the
        // top does not shift the picture.
        const long long sy = sourceRect.y + (sameSize ? offsetY : offsetY * sourceRect.height / destRect.height);
        // Rows outside the source are skipped, leaving the target's pixels unchanged; the columns
        // below follow the same rule.
        if (sy < 0 || sy >= source.height())
            continue;
        const std::uint8_t* from = source.row(int(sy));
        std::uint8_t* to = dest.row(dy);
        for (int dx = area.x; dx < area.x + area.width; ++dx)
        {
            const long long offsetX = dx - destRect.x;
            const long long sx = sourceRect.x + (sameSize ? offsetX : offsetX * sourceRect.width / destRect.width);
            if (sx < 0 || sx >= source.width())
                continue;
            const std::uint8_t* s = from + sx * 4;
            std::uint8_t* d = to + std::size_t(dx) * 4u;
            d[0] = swap ? s[2] : s[0];
            d[1] = s[1];
            d[2] = swap ? s[0] : s[2];
            d[3] = s[3];
        }
    }
    return area;
}

namespace
{
// Frees whatever savePng has set up so far on each of its return paths. The libpng structures go
// before the file they write to.
struct PngWriteState
{
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWriteState()
    {
        if (png)
            png_destroy_write_struct(&png, info ? &info : nullptr);
        if (file)
            std::fclose(file);
    }
};

void pngError(png_structp png, png_const_charp message)
{
    debugOutput("PNG write failed: ");
    debugOutput(message);
    debugOutput("\n");
    // libpng does not allow an error handler to return; this jumps back to the setjmp in
    // writeRows.
    png_longjmp(png, 1);
}

// Passed to libpng so that its warnings are dropped instead of going to its default handler.
void pngWarning(png_structp, png_const_charp)
{
}

// Kept outside the function that calls setjmp, so no local changes between setjmp and longjmp.
bool writeRows(PngWriteState& state, const PixelMap& map, bool withAlpha, std::vector<std::uint8_t>& line)
{
    // 0 on the first pass; a write error comes back here with 1 and ends the function.
    if (setjmp(png_jmpbuf(state.png)))
        return false;
    png_init_io(state.png, state.file);
    png_set_IHDR(state.png, state.info, png_uint_32(map.width()), png_uint_32(map.height()), 8,
                 withAlpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(state.png, state.info);
    const std::size_t channels = withAlpha ? 4u : 3u;
    for (int y = 0; y < map.height(); ++y)
    {
        for (int x = 0; x < map.width(); ++x)
        {
            // Delivers red, green, blue whatever the map's order, as PNG expects. Without alpha
            // the colour is written as it is, not blended.
            const Rgba c = map.rgbaAt(x, y);
            std::uint8_t* out = line.data() + std::size_t(x) * channels;
            out[0] = c.r;
            out[1] = c.g;
            out[2] = c.b;
            if (withAlpha)
                out[3] = c.a;
        }
        png_write_row(state.png, line.data());
    }
    png_write_end(state.png, state.info);
    return true;
}
} // namespace

bool savePng(const PixelMap& map, const std::string& path, bool withAlpha)
{
    if (map.empty())
        return false;
    PngWriteState state;
    state.file = std::fopen(path.c_str(), "wb");
    if (!state.file)
        return false;
    state.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!state.png)
        return false;
    state.info = png_create_info_struct(state.png);
    if (!state.info)
        return false;
    // Lives here so that the jump out of writeRows skips no destructor. Four bytes per pixel
    // suffice for both the three- and four-channel form.
    std::vector<std::uint8_t> line(std::size_t(map.width()) * 4u);
    if (!writeRows(state, map, withAlpha, line))
        return false;
    // Output is buffered, so a full disk may show only on flushing or closing; both must succeed.
    const bool ok = std::fflush(state.file) == 0 && !std::ferror(state.file);
    const bool closed = std::fclose(state.file) == 0;
    // Keeps the destructor from closing the file a second time.
    state.file = nullptr;
    return ok && closed;
}
} // namespace QZ_Platform
