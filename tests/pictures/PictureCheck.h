// Compares what a window shows with a reference PNG kept in the source tree.
//
// A picture matches when no colour channel of any pixel differs from the reference by more
// than kTolerance. On a mismatch the check writes the picture it got and a difference image
// into the differences folder and names both in its message. With ZQ_UPDATE_PICTURES=1 in the
// environment the check writes the picture it got as the new reference instead (and passes);
// commit a changed reference only with a message that says why it changed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace QZ_Platform
{
class PixelMap;
}

namespace PictureTest
{
inline constexpr int kTolerance = 2;

// Opaque RGB pixels, row after row from the top.
struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    const std::uint8_t* at(int x, int y) const { return rgb.data() + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3u; }
    std::uint8_t* at(int x, int y) { return rgb.data() + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3u; }
};

// The part of a pixel map inside the rectangle (clipped to the map).
Picture crop(const QZ_Platform::PixelMap& map, int x, int y, int w, int h);

bool readPng(const std::string& path, Picture& picture);
bool writePng(const std::string& path, const Picture& picture);

// Pictures side by side, left to right, aligned at the top (black below shorter ones).
Picture beside(const std::vector<Picture>& pictures);

// Where references and differences live.
std::string referencePath(const std::string& name);
std::string differencesFolder();

// Empty when the picture matches the reference "name" (a file name without ".png"), else what
// differs, with the paths of the files written for a look.
std::string compareWithReference(const std::string& name, const Picture& picture);
} // namespace PictureTest
