// Decodes one PNG file into a 32-bit pixel map: R, G, B, A in memory, straight alpha, row 0
// at the top, gamma-corrected from the file's gamma to the screen gamma. Palette, grey-scale,
// 16-bit and transparency-chunk files all come out as 4 bytes per pixel; sizes beyond the
// pixel map's limit are refused. PNG files are outside input: any libpng error, absurd size or
// unexpected row size traces "problem reading '%s'" and leaves the map empty.
// Any thread; each call has its own libpng state.
#pragma once

#include <cstdio>

namespace QZ_Platform
{
class PixelMap;
}

namespace QZ_PngDecoder
{
// File gamma of images with an sRGB chunk or without a gAMA chunk.
inline constexpr double kDefaultFileGamma = 0.45455;
// Largest image accepted (128 MB of pixels); a side may not exceed the pixel map's limit.
inline constexpr unsigned long long kMaxPixels = 1ull << 25;

enum class Result
{
    ok,
    cannotOpen,
    cannotCreate, // libpng's structures could not be made
    problemReading,
};

// Reads from an open file (not closed here); `path` only names it in traces. With
// `ignoreChecksums` chunk checksums are not verified: only for the fuzz harness, whose
// mutations would otherwise never get past them.
Result decode(std::FILE* file, const char* path, double screenGamma, QZ_Platform::PixelMap& out,
              bool ignoreChecksums = false);
// Opens the path with "rb" and decodes it; a file that cannot be opened traces
// "Can't open '%s'".
Result decodeFile(const char* path, double screenGamma, QZ_Platform::PixelMap& out);
} // namespace QZ_PngDecoder
