// The 32-bit pixel map that drawing contexts draw into and windows present: top-down (row 0 is
// the top), 4 bytes per pixel, stride 4 x width, rows 16-byte aligned at the start of the block.
// Owned by its creator; not thread-safe; not for the audio thread (it allocates).
#pragma once

#include "QZ_PlatformUiTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace QZ_Platform
{
// Byte order of a pixel in memory.
enum class PixelOrder
{
    RGBA, // drawing contexts
    BGRA, // window surfaces (X11 TrueColor on little-endian)
};

struct Rgba
{
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba&) const = default;
};

class PixelMap
{
public:
    // Largest side accepted; bigger requests leave the map empty.
    static constexpr int kMaxSide = 16384;

    explicit PixelMap(PixelOrder order = PixelOrder::RGBA);
    PixelMap(int width, int height, PixelOrder order = PixelOrder::RGBA);
    ~PixelMap();
    PixelMap(const PixelMap&) = delete;
    PixelMap& operator=(const PixelMap&) = delete;
    PixelMap(PixelMap&& other) noexcept;
    PixelMap& operator=(PixelMap&& other) noexcept;

    // New size with every byte 0; false (and an empty map) for a negative or too large size.
    // The same size keeps the block and only clears it.
    bool resize(int width, int height);
    void clear();

    int width() const { return width_; }
    int height() const { return height_; }
    std::size_t stride() const { return std::size_t(width_) * 4u; }
    std::size_t byteSize() const { return stride() * std::size_t(height_); }
    bool empty() const { return bits_ == nullptr; }
    PixelOrder order() const { return order_; }
    PixelRect bounds() const { return {0, 0, width_, height_}; }

    std::uint8_t* bits() { return bits_; }
    const std::uint8_t* bits() const { return bits_; }
    std::uint8_t* row(int y) { return bits_ + std::size_t(y) * stride(); }
    const std::uint8_t* row(int y) const { return bits_ + std::size_t(y) * stride(); }

    // Colour of one pixel whatever the order; outside the map: all 0 / ignored.
    Rgba rgbaAt(int x, int y) const;
    void setRgba(int x, int y, Rgba colour);
    void fill(const PixelRect& rect, Rgba colour);

private:
    std::uint8_t* bits_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    PixelOrder order_;
};

// Copies source pixels of sourceRect into destRect of dest: a plain copy when the two sizes
// agree, else nearest-neighbour stretching. Channel order is converted while copying; the
// source is never changed. Destination pixels outside dest, and those whose source pixel lies
// outside the source map, are left alone. Returns the part of destRect inside dest.
PixelRect copyPixels(const PixelMap& source, const PixelRect& sourceRect, PixelMap& dest, const PixelRect& destRect);

// Writes the map as an 8-bit PNG: RGBA with alpha, RGB without. False, with nothing left
// behind but a possibly partial file, when the file cannot be written.
bool savePng(const PixelMap& map, const std::string& path, bool withAlpha = true);
} // namespace QZ_Platform
