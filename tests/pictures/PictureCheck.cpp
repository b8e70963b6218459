// Comparing pictures with their references, and writing the difference image on a mismatch.
#include "PictureCheck.h"

#include "QZ_PlatformPixelMap.h"

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace PictureTest
{
// Clips both corners to the map first, so the result can be smaller than asked: x = -4 with w = 10
// gives columns 0 to 5, a picture 6 wide. A rectangle wholly outside gives an empty 0 x 0 picture.
// Alpha is dropped.
Picture crop(const QZ_Platform::PixelMap& map, int x, int y, int w, int h)
{
    Picture picture;
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    const int x1 = std::min(map.width(), x + w), y1 = std::min(map.height(), y + h);
    // Must come before the sizes are computed, as a negative width or height would turn into a
    // huge unsigned size.
    if (x1 <= x0 || y1 <= y0)
        return picture;
    picture.width = x1 - x0;
    picture.height = y1 - y0;
    picture.rgb.resize(std::size_t(picture.width) * std::size_t(picture.height) * 3u);
    for (int py = y0; py < y1; ++py)
        for (int px = x0; px < x1; ++px)
        {
            const QZ_Platform::Rgba c = map.rgbaAt(px, py);
            std::uint8_t* out = picture.at(px - x0, py - y0);
            out[0] = c.r;
            out[1] = c.g;
            out[2] = c.b;
        }
    return picture;
}

// Takes two passes, because the total width sets the row length and must be known before any pixel
// can be placed. An empty list gives an empty picture.
Picture beside(const std::vector<Picture>& pictures)
{
    Picture out;
    for (const Picture& p : pictures)
    {
        out.height = std::max(out.height, p.height);
        out.width += p.width;
    }
    out.rgb.assign(std::size_t(out.width) * std::size_t(out.height) * 3u, 0);
    int left = 0;
    for (const Picture& p : pictures)
    {
        // Copies row by row, since a row of the result is longer than a row of one part.
        for (int y = 0; y < p.height; ++y)
            std::copy(p.at(0, y), p.at(0, y) + std::size_t(p.width) * 3u, out.at(left, y));
        left += p.width;
    }
    return out;
}

// Changes the caller's picture only after the whole file has been decoded; on failure it stays as
// it was.
bool readPng(const std::string& path, Picture& picture)
{
    png_image image;
    // libpng's simplified interface expects a zeroed structure with the version set before the
    // first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    // Set between the two read steps, this makes libpng convert whatever the file stores to three
    // bytes per pixel. PNG_IMAGE_SIZE depends on it, so the buffer is sized afterwards.
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
    {
        png_image_free(&image);
        return false;
    }
    picture.width = int(image.width);
    picture.height = int(image.height);
    picture.rgb = std::move(pixels);
    return true;
}

bool writePng(const std::string& path, const Picture& picture)
{
    if (picture.width <= 0 || picture.height <= 0)
        return false;
    // An error in creating the folder is not reported here; if the folder is really unusable, the
    // write below fails and returns false.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(picture.width);
    image.height = png_uint_32(picture.height);
    image.format = PNG_FORMAT_RGB;
    // A row stride of 0 means tightly packed rows, which is how Picture lays out its pixels.
    return png_image_write_to_file(&image, path.c_str(), 0, picture.rgb.data(), 0, nullptr) != 0;
}

std::string referencePath(const std::string& name)
{
    return std::string(ZQ_PICTURE_REFERENCES) + "/" + name + ".png";
}

std::string differencesFolder()
{
    const char* chosen = std::getenv("ZQ_PICTURE_DIFFERENCES");
    // The environment variable wins over the built-in path of the same name; set but empty, it
    // counts as not set.
    return chosen && *chosen ? chosen : ZQ_PICTURE_DIFFERENCES;
}

namespace
{
bool updating()
{
    const char* update = std::getenv("ZQ_UPDATE_PICTURES");
    // Only the exact text "1" switches updating on; "true" or "yes" leaves the normal comparison
    // running.
    return update && std::strcmp(update, "1") == 0;
}

// The largest difference of one colour channel at (x, y).
int channelDifference(const Picture& a, const Picture& b, int x, int y)
{
    // There is no bounds check: both pictures must have the same size and contain (x, y).
    const std::uint8_t* p = a.at(x, y);
    const std::uint8_t* q = b.at(x, y);
    int d = 0;
    for (int c = 0; c < 3; ++c)
        d = std::max(d, std::abs(int(p[c]) - int(q[c])));
    return d;
}

// The reference dimmed to a quarter, with every pixel beyond the tolerance in red (its largest
// channel difference as brightness, at least half).
Picture differenceImage(const Picture& reference, const Picture& picture)
{
    Picture diff;
    diff.width = picture.width;
    diff.height = picture.height;
    diff.rgb.assign(picture.rgb.size(), 0);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
        {
            const std::uint8_t* b = reference.at(x, y);
            const int worst = channelDifference(picture, reference, x, y);
            std::uint8_t* out = diff.at(x, y);
            if (worst > kTolerance)
            {
                // A difference of 3 shows as 128 and one of 200 as 200. Dimmed reference pixels
                // reach at most 63, so even the smallest mismatch stands out.
                out[0] = std::uint8_t(std::max(128, worst));
                out[1] = 0;
                out[2] = 0;
            }
            else
                for (int c = 0; c < 3; ++c)
                    out[c] = std::uint8_t(b[c] / 4);
        }
    return diff;
}
} // namespace

std::string compareWithReference(const std::string& name, const Picture& picture)
{
    // Tested before the update branch, so an empty picture fails in update mode too and does not
    // replace a reference.
    if (picture.width <= 0 || picture.height <= 0)
        return name + ": nothing to compare (an empty picture)";
    const std::string reference = referencePath(name);
    if (updating())
        return writePng(reference, picture) ? std::string() : name + ": cannot write " + reference;

    const std::string folder = differencesFolder();
    const std::string actualPath = folder + "/" + name + "-actual.png";
    Picture expected;
    // A file that is absent and one that cannot be decoded both end here.
    if (!readPng(reference, expected))
    {
        writePng(actualPath, picture);
        return name + ": no reference " + reference + " (the picture is in " + actualPath +
               "; ZQ_UPDATE_PICTURES=1 writes references)";
    }
    // Sizes must agree before the pixel loop, which reads both pictures at the same coordinates.
    if (expected.width != picture.width || expected.height != picture.height)
    {
        writePng(actualPath, picture);
        std::ostringstream out;
        out << name << ": " << picture.width << " x " << picture.height << " pixels, the reference has "
            << expected.width << " x " << expected.height << "; picture: " << actualPath;
        return out.str();
    }
    int differing = 0, worst = 0, worstX = 0, worstY = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
        {
            const int d = channelDifference(picture, expected, x, y);
            if (d > kTolerance)
                ++differing;
            // Tracks the worst pixel even within the tolerance; the strict comparison keeps the
            // first one in row order when several tie.
            if (d > worst)
            {
                worst = d;
                worstX = x;
                worstY = y;
            }
        }
    // With a tolerance of 2, a picture that is off by 2 everywhere still passes, while a single
    // channel off by 3 fails it.
    if (differing == 0)
        return std::string();
    const std::string diffPath = folder + "/" + name + "-difference.png";
    writePng(actualPath, picture);
    writePng(diffPath, differenceImage(expected, picture));
    std::ostringstream out;
    out << name << ": " << differing << " pixels differ by more than " << kTolerance << " (at most " << worst
        << ", at " << worstX << ", " << worstY << "); difference image: " << diffPath << "; picture: " << actualPath;
    return out.str();
}
} // namespace PictureTest
