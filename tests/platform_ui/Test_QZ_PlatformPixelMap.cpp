// Pixel maps: layout, resizing, channel order conversion and PNG files.
#include "QZ_PlatformPixelMap.h"
#include "TestFolder.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <png.h>
#include <string>
#include <vector>

using namespace QZ_Platform;

namespace
{
// Exercises an image map of four bytes per pixel: its memory layout, resizing, copying between
// maps with channel conversion, clipping and scaling, and saving as PNG. The copy cases fill a
// source map, copy a rectangle of it into a second map and look at the colours or raw bytes that
// arrive. The PNG cases save into the run's folder and read the file back through libpng itself,
// so the saved file is judged independently of the map's code.
std::string tempPath(const char* name)
{
    return (runFolder() / name).string();
}

// Reads a PNG with libpng's simplified API into RGBA bytes.
bool readPng(const std::string& path, int& width, int& height, std::vector<std::uint8_t>& rgba, bool& hadAlpha)
{
    png_image image{};
    // libpng's simplified API rejects an image whose version is not set, and it needs the other
    // fields zeroed, as the initialiser above does.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    // The file's own format must be read now, because the next line replaces it with the format
    // wanted for the output.
    hadAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = PNG_FORMAT_RGBA;
    // The size depends on the format set above: a 5x3 image in RGBA needs 60 bytes.
    rgba.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 asks for tightly packed rows, which the index arithmetic in the tests
    // relies on.
    const bool ok = png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) != 0;
    width = int(image.width);
    height = int(image.height);
    return ok;
}
} // namespace

BOOST_AUTO_TEST_SUITE(pixelMap)

BOOST_AUTO_TEST_CASE(pixelMap_isTopDownTightlyPackedAndAligned)
{
    PixelMap map(13, 7);
    BOOST_TEST(map.width() == 13);
    BOOST_TEST(map.height() == 7);
    // 13 pixels of 4 bytes, with no padding at the end of a row.
    BOOST_TEST(map.stride() == 52u);
    // Only the start of the block is aligned to 16 bytes; with a stride of 52 the later rows need
    // not be.
    BOOST_TEST(reinterpret_cast<std::uintptr_t>(map.bits()) % 16 == 0u);
    BOOST_TEST(map.row(3) == map.bits() + 3 * 52);
    map.setRgba(2, 1, {1, 2, 3, 4});
    // Pixel (2, 1) lies one row of 52 bytes and two pixels of 4 bytes into the block.
    const std::uint8_t* p = map.bits() + 52 + 8;
    BOOST_TEST((p[0] == 1 && p[1] == 2 && p[2] == 3 && p[3] == 4));
}

BOOST_AUTO_TEST_CASE(resize_sameSizeKeepsBlockAndClears)
{
    PixelMap map(8, 8);
    std::uint8_t* before = map.bits();
    map.fill(map.bounds(), {9, 9, 9, 9});
    BOOST_TEST(map.resize(8, 8));
    // Pointers into the block stay valid when the size does not change, yet the old pixels are
    // cleared.
    BOOST_TEST(map.bits() == before);
    BOOST_TEST((map.rgbaAt(7, 7) == Rgba{}));
}

struct SizeCase
{
    int width, height;
    bool accepted;
    bool empty;
};
std::ostream& operator<<(std::ostream& out, const SizeCase& c)
{
    return out << c.width << "x" << c.height;
}
// A zero side is accepted and gives an empty map. A refused size also leaves the map empty: the
// 4x4 it had before is not kept.
const SizeCase sizeCases[] = {
    {1, 1, true, false},
    {0, 5, true, true},
    {5, 0, true, true},
    {-1, 5, false, true},
    {PixelMap::kMaxSide + 1, 1, false, true},
    {1, PixelMap::kMaxSide + 1, false, true},
};

BOOST_DATA_TEST_CASE(resize_refusesNegativeAndHugeSizes, boost::unit_test::data::make(sizeCases), c)
{
    PixelMap map(4, 4);
    BOOST_TEST(map.resize(c.width, c.height) == c.accepted);
    BOOST_TEST(map.empty() == c.empty);
    if (map.empty())
    {
        // Both sides read 0 even when only one was asked to be 0, as with 0x5.
        BOOST_TEST(map.width() == 0);
        BOOST_TEST(map.height() == 0);
    }
}

BOOST_AUTO_TEST_CASE(copy_convertsChannelOrderWithoutTouchingTheSource)
{
    PixelMap source(4, 4, PixelOrder::RGBA);
    source.setRgba(1, 2, {10, 20, 30, 255});
    PixelMap window(4, 4, PixelOrder::BGRA);
    const PixelRect changed = copyPixels(source, {0, 0, 4, 4}, window, {0, 0, 4, 4});
    BOOST_TEST((changed == PixelRect{0, 0, 4, 4}));
    // Row 2, one pixel of 4 bytes in. The blue 30 comes first here, while the source keeps the red
    // 10 first.
    const std::uint8_t* w = window.row(2) + 4;
    BOOST_TEST((w[0] == 30 && w[1] == 20 && w[2] == 10 && w[3] == 255));
    const std::uint8_t* s = source.row(2) + 4;
    BOOST_TEST((s[0] == 10 && s[1] == 20 && s[2] == 30 && s[3] == 255));
    BOOST_TEST((window.rgbaAt(1, 2) == Rgba{10, 20, 30, 255}));
}

BOOST_AUTO_TEST_CASE(copy_ofOnePartLandsAtTheDeviceRect)
{
    PixelMap source(10, 10);
    source.fill({2, 3, 4, 2}, {255, 0, 0, 255});
    PixelMap window(20, 20, PixelOrder::BGRA);
    copyPixels(source, {2, 3, 4, 2}, window, {11, 12, 4, 2});
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
        {
            // The 4x2 rectangle at (11, 12) covers columns 11 to 14 and rows 12 to 13; all other
            // pixels must stay zero.
            const bool inside = x >= 11 && x < 15 && y >= 12 && y < 14;
            BOOST_TEST_REQUIRE((window.rgbaAt(x, y) == (inside ? Rgba{255, 0, 0, 255} : Rgba{})));
        }
}

BOOST_AUTO_TEST_CASE(copy_stretchesNearestNeighbour)
{
    // A 2x2 checker stretched to 4x6: each source pixel becomes a 2x3 block.
    PixelMap source(2, 2);
    // Red numbers the source pixels 1 to 4 in reading order. Window pixel (3, 4) must then be 1 +
    // 3 / 2 + 2 * (4 / 3) = 1 + 1 + 2 = 4.
    source.setRgba(0, 0, {1, 0, 0, 255});
    source.setRgba(1, 0, {2, 0, 0, 255});
    source.setRgba(0, 1, {3, 0, 0, 255});
    source.setRgba(1, 1, {4, 0, 0, 255});
    PixelMap window(4, 6, PixelOrder::BGRA);
    copyPixels(source, {0, 0, 2, 2}, window, {0, 0, 4, 6});
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 4; ++x)
            BOOST_TEST_REQUIRE(window.rgbaAt(x, y).r == 1 + x / 2 + 2 * (y / 3));
}

BOOST_AUTO_TEST_CASE(copy_shrinksByPickingPixels)
{
    PixelMap source(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            source.setRgba(x, y, {std::uint8_t(x + 4 * y), 0, 0, 255});
    PixelMap window(2, 2, PixelOrder::BGRA);
    copyPixels(source, {0, 0, 4, 4}, window, {0, 0, 2, 2});
    // Columns 0 and 2 and rows 0 and 2 are picked, with no averaging: window (1, 1) takes source
    // (2, 2), which is 2 + 4 * 2 = 10.
    BOOST_TEST(window.rgbaAt(0, 0).r == 0);
    BOOST_TEST(window.rgbaAt(1, 0).r == 2);
    BOOST_TEST(window.rgbaAt(0, 1).r == 8);
    BOOST_TEST(window.rgbaAt(1, 1).r == 10);
}

BOOST_AUTO_TEST_CASE(copy_clipsToBothMaps)
{
    PixelMap source(4, 4);
    source.fill(source.bounds(), {7, 7, 7, 255});
    PixelMap window(5, 5, PixelOrder::BGRA);
    // Device rect hangs off the top-left; the source rect off the bottom-right.
    const PixelRect changed = copyPixels(source, {2, 2, 4, 4}, window, {-2, -2, 4, 4});
    // The result is the device rectangle clipped to the window: -2 to 1 leaves 0 to 1 on each
    // axis. It is not narrowed for absent source pixels, since device column 0 maps to source
    // column 2 + 2 = 4, past the last one, 3.
    BOOST_TEST((changed == PixelRect{0, 0, 2, 2}));
    BOOST_TEST(window.rgbaAt(0, 0).r == 0); // its source (4, 4) is outside the map
    BOOST_TEST(window.rgbaAt(2, 2).r == 0);
    const PixelRect none = copyPixels(source, {0, 0, 4, 4}, window, {10, 10, 4, 4});
    BOOST_TEST(none.empty());
}

BOOST_AUTO_TEST_CASE(savePng_roundTripsThroughLibpng)
{
    // Red follows x, green follows y and alpha falls from 255 to 251, so swapped axes or a lost
    // alpha would show.
    PixelMap map(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            map.setRgba(x, y, {std::uint8_t(x * 50), std::uint8_t(y * 100), 77, std::uint8_t(255 - x)});
    const std::string path = tempPath("roundtrip.png");
    BOOST_TEST_REQUIRE(savePng(map, path));
    int width = 0, height = 0;
    bool hadAlpha = false;
    std::vector<std::uint8_t> rgba;
    BOOST_TEST_REQUIRE(readPng(path, width, height, rgba, hadAlpha));
    BOOST_TEST(width == 5);
    BOOST_TEST(height == 3);
    BOOST_TEST(hadAlpha);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
        {
            const std::uint8_t* p = rgba.data() + (y * 5 + x) * 4;
            BOOST_TEST_REQUIRE((Rgba{p[0], p[1], p[2], p[3]} == map.rgbaAt(x, y)));
        }
}

BOOST_AUTO_TEST_CASE(savePng_withoutAlphaIsOpaqueRgbFromABgraSurface)
{
    PixelMap surface(2, 2, PixelOrder::BGRA);
    // Alpha 0 with a visible colour shows that saving without alpha drops it and does not darken
    // the colour; the reader then fills in 255.
    surface.setRgba(1, 1, {200, 100, 50, 0});
    const std::string path = tempPath("surface.png");
    BOOST_TEST_REQUIRE(savePng(surface, path, false));
    int width = 0, height = 0;
    // Starts as true so that the check below passes only if the reader has cleared it.
    bool hadAlpha = true;
    std::vector<std::uint8_t> rgba;
    BOOST_TEST_REQUIRE(readPng(path, width, height, rgba, hadAlpha));
    BOOST_TEST(!hadAlpha);
    // Pixel (1, 1) of a 2x2 image is the fourth, at byte 12.
    const std::uint8_t* p = rgba.data() + 3 * 4;
    BOOST_TEST((p[0] == 200 && p[1] == 100 && p[2] == 50 && p[3] == 255));
}

BOOST_AUTO_TEST_CASE(savePng_failsForEmptyMapsAndUnwritablePaths)
{
    PixelMap empty;
    BOOST_TEST(!savePng(empty, tempPath("empty.png")));
    PixelMap map(1, 1);
    // A folder that does not exist stops the file from being created even for a privileged user,
    // whom permission bits would not stop.
    BOOST_TEST(!savePng(map, "/nonexistent-folder/x.png"));
}

BOOST_AUTO_TEST_SUITE_END()
