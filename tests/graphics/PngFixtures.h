// Writes PNG files for the image tests at run time: any colour type and bit depth, with
// optional gAMA, sRGB, tRNS, tEXt and private chunks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <png.h>
#include <string>
#include <vector>

struct PngFixture
{
    int width = 4;
    int height = 4;
    int colourType = PNG_COLOR_TYPE_RGBA;
    int bitDepth = 8;
    // Raw sample bytes, row after row, as libpng expects them for the type and depth.
    std::vector<std::uint8_t> samples;
    double gamma = 0.0; // written as gAMA when above 0
    bool srgb = false;
    // A gAMA chunk written as raw bytes, so it may disagree with sRGB.
    double rawGamma = 0.0;
    std::vector<png_color> palette;
    std::vector<png_byte> paletteAlpha; // tRNS of a palette image
    std::string text;                    // a tEXt "Comment" when not empty
    std::string privateChunk;            // data of a private "prVt" chunk when not empty

    int channels() const
    {
        switch (colourType)
        {
        case PNG_COLOR_TYPE_GRAY:
        case PNG_COLOR_TYPE_PALETTE:
            return 1;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return 2;
        case PNG_COLOR_TYPE_RGB:
            return 3;
        default:
            return 4;
        }
    }
    std::size_t rowBytes() const { return (std::size_t(width) * channels() * bitDepth + 7) / 8; }

    // Every pixel the same 8-bit RGBA colour.
    static PngFixture solid(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
    {
        PngFixture f;
        f.width = w;
        f.height = h;
        f.samples.resize(std::size_t(w) * std::size_t(h) * 4u);
        for (std::size_t i = 0; i < f.samples.size(); i += 4)
        {
            f.samples[i] = r;
            f.samples[i + 1] = g;
            f.samples[i + 2] = b;
            f.samples[i + 3] = a;
        }
        return f;
    }

    bool write(const std::string& path) const
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file)
            return false;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        if (setjmp(png_jmpbuf(png)))
        {
            png_destroy_write_struct(&png, &info);
            std::fclose(file);
            return false;
        }
        png_init_io(png, file);
        png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), bitDepth, colourType, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        if (!palette.empty())
            png_set_PLTE(png, info, palette.data(), int(palette.size()));
        if (!paletteAlpha.empty())
            png_set_tRNS(png, info, paletteAlpha.data(), int(paletteAlpha.size()), nullptr);
        if (gamma > 0.0)
            png_set_gAMA(png, info, gamma);
        if (srgb)
            png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
        png_text comment{};
        comment.compression = PNG_TEXT_COMPRESSION_NONE;
        comment.key = const_cast<png_charp>("Comment");
        comment.text = const_cast<png_charp>(text.c_str());
        if (!text.empty())
            png_set_text(png, info, &comment, 1);
        png_write_info(png, info);
        if (!privateChunk.empty())
            png_write_chunk(png, reinterpret_cast<png_const_bytep>("prVt"),
                            reinterpret_cast<png_const_bytep>(privateChunk.data()), privateChunk.size());
        if (rawGamma > 0.0)
        {
            const png_uint_32 g = png_uint_32(rawGamma * 100000.0 + 0.5);
            png_byte bytes[4] = {png_byte(g >> 24), png_byte(g >> 16), png_byte(g >> 8), png_byte(g)};
            png_write_chunk(png, reinterpret_cast<png_const_bytep>("gAMA"), bytes, 4);
        }
        for (int y = 0; y < height; ++y)
            png_write_row(png, const_cast<png_bytep>(samples.data() + std::size_t(y) * rowBytes()));
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
        return std::fclose(file) == 0;
    }
};
