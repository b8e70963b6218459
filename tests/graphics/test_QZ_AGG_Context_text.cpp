// The AGG context's text: sizes at scale, oversampling, alignment, the process-wide size, and
// the default font choice with its fallback.
#include "QZ_AGG_Context.h"
#include "QZ_Font.h"
#include "QZ_PlatformFonts.h"
#include "ScratchFolder.h"
#include "TraceCapture.h"

#include <boost/filesystem.hpp>
#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
const char* const kVeraFolder = "/usr/share/fonts/truetype/ttf-bitstream-vera/";

// Restores the process-wide text settings each test changes.
struct TextFixture
{
    // The font path is set before the default fonts are reset, here and in both tests that point
    // the path at a missing file.
    TextFixture()
    {
        QZ_Platform::setDefaultUnicodeFont("");
        QZ_AGG_Context::resetDefaultFonts();
    }
    ~TextFixture()
    {
        QZ_Platform::setDefaultUnicodeFont("");
        QZ_AGG_Context::resetDefaultFonts();
        // The font size is shared by the whole process, so a throwaway 1 x 1 context is enough to
        // put 9 back. This also clears the negative size one test leaves behind.
        QZ_AGG_Context(1, 1).setFontSize(9.0f);
        QZ_AGG_Context(1, 1).setFontFolder("");
    }
};

// Sizes are compared first, so the loops never read a pixel that one of the two lacks. Two blank
// contexts also count as the same, which is why callers check inked() as well.
bool samePixels(QZ_AGG_Context& a, QZ_AGG_Context& b)
{
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (!(a.getPixel(x, y) == b.getPixel(x, y)))
                return false;
    return true;
}

// Counts the pixels whose alpha is not 0 and, on request, those that are neither empty nor opaque.
// Alpha 128 adds one to both counts, alpha 255 to the first alone.
int inked(QZ_AGG_Context& c, int* partial = nullptr)
{
    int n = 0;
    // Cleared before counting, so a caller can pass the same variable for several contexts without
    // mixing their totals.
    if (partial)
        *partial = 0;
    for (int y = 0; y < c.getHeight(); ++y)
        for (int x = 0; x < c.getWidth(); ++x)
        {
            const int a = c.getPixel(x, y).a;
            n += a != 0;
            if (partial)
                *partial += a != 0 && a != 255;
        }
    return n;
}

// A context whose measured widths are fixed, to pin the layout arithmetic.
struct FixedWidthContext : QZ_AGG_Context
{
    using QZ_AGG_Context::QZ_AGG_Context;
    // Set this before drawText: at 0 the aligned text would be placed as if it had no width.
    float measured = 0.0f;
    // Null and empty text stay 0 wide, as the real measurement gives for them; other text gets the
    // fixed width whatever its letters or size.
    float getTextWidth(const char* text) override { return text && *text ? measured : 0.0f; }
};
} // namespace

BOOST_FIXTURE_TEST_SUITE(agg_text, TextFixture)

BOOST_AUTO_TEST_CASE(size_9_at_scale_1_5_measures_at_13_5_and_draws_at_13)
{
    QZ_AGG_Context scaled(200, 40);
    scaled.setScale(1.5f, 0.0f, 0.0f);
    scaled.setFontSize(9.0f);
    const float measured = scaled.getTextWidth("Filter cutoff");
    QZ_AGG_Context plain(200, 40);
    // 9 x 1.5 = 13.5, and the widths must match exactly: measuring keeps the half that drawing
    // drops.
    plain.setFontSize(13.5f);
    BOOST_TEST(plain.getTextWidth("Filter cutoff") == measured);

    // The 13.5 set through the other context replaced the size for this one too, so 9 has to be
    // set again before drawing.
    scaled.setFontSize(9.0f);
    scaled.beginPaint();
    // At scale 1.5 this rectangle covers 180 x 30 device pixels, the one the unscaled context is
    // given below.
    QZ_Rect viewRect{0.0f, 0.0f, 120.0f, 20.0f};
    scaled.drawText("Filter", &viewRect, 0, 0);
    // Changed only after the scaled text is drawn, because the new size would otherwise apply to
    // that drawing as well.
    plain.setFontSize(13.0f);
    plain.beginPaint();
    // Baseline 13 device pixels, the same pen position.
    QZ_Rect r{0.0f, 0.0f, 180.0f, 30.0f};
    plain.drawText("Filter", &r, 0, 0);
    // Without this check two empty pictures would pass the comparison that follows.
    BOOST_TEST(inked(scaled) > 0);
    BOOST_TEST(samePixels(scaled, plain));
}

BOOST_AUTO_TEST_CASE(the_last_size_set_through_any_context_wins)
{
    QZ_AGG_Context a(10, 10);
    QZ_AGG_Context b(10, 10);
    a.setFontSize(9.0f);
    // Measured before the second context changes the size, since the same call on the same context
    // gives another width afterwards.
    const float nine = a.getTextWidth("Wide text");
    b.setFontSize(18.0f);
    BOOST_TEST(QZ_AGG_Context::getProcessFontSize() == 18.0f);
    // Doubling the size should about double the width; the factor 1.8 leaves room for advances
    // rounded by hinting.
    BOOST_TEST(a.getTextWidth("Wide text") > nine * 1.8f);
    // The getter still reports the context's own last setting, although its text is now measured
    // at 18.
    BOOST_TEST(a.getFontSize() == 9.0f);
}

BOOST_AUTO_TEST_CASE(measuring_adds_advances_and_empty_text_is_zero_wide)
{
    QZ_AGG_Context c(10, 10);
    c.setFontSize(12.0f);
    BOOST_TEST(c.getTextWidth("") == 0.0f);
    BOOST_TEST(c.getTextWidth(nullptr) == 0.0f);
    const float one = c.getTextWidth("M");
    // Rules out a zero width, with which the doubling check below would pass without proving
    // anything.
    BOOST_TEST(one > 5.0f);
    // The pair is exactly two advances wide, with nothing added or rounded between the letters.
    BOOST_TEST(c.getTextWidth("MM") == 2.0f * one);
}

BOOST_AUTO_TEST_CASE(oversampled_text_is_antialiased_and_plain_text_is_monochrome)
{
    QZ_AGG_Context mono(120, 30);
    mono.setFontSize(14.0f);
    mono.beginPaint();
    QZ_Rect r{0.0f, 0.0f, 120.0f, 30.0f};
    mono.drawText("Resonance", &r, 0, 0);
    int partial = 0;
    BOOST_TEST(inked(mono, &partial) > 20);
    // No partly covered pixel: whatever is inked has alpha 255.
    BOOST_TEST(partial == 0);

    QZ_AGG_Context smooth(120, 30);
    smooth.setTextOversampling(true);
    smooth.setFontSize(14.0f);
    smooth.beginPaint();
    smooth.drawText("Resonance", &r, 0, 0);
    // The same counter is reused here; inked() resets it, so the next check sees the smooth text
    // alone.
    BOOST_TEST(inked(smooth, &partial) > 20);
    BOOST_TEST(partial > 0);
    // The outlines are loaded at 4 x 14 and scaled by 0.25: the same extent as plain text.
    int monoRight = 0, smoothRight = 0;
    // Columns are visited from left to right, so the last assignment to each variable holds its
    // rightmost inked column.
    for (int x = 0; x < 120; ++x)
        for (int y = 0; y < 30; ++y)
        {
            if (mono.getPixel(x, y).a)
                monoRight = x;
            if (smooth.getPixel(x, y).a)
                smoothRight = x;
        }
    // Outlines hinted at size 56 and at 14 need not end on the same column, so three pixels of
    // difference are allowed.
    BOOST_TEST(std::abs(monoRight - smoothRight) <= 3);
    // The test sets neither gamma nor weight, so these are the values that oversampled text gets
    // unasked.
    BOOST_TEST(smooth.getTextGamma() == 1.3f);
    BOOST_TEST(smooth.getTextWeight() == 0.9f);
}

// Pairs an alignment with the left-aligned rectangle that must give the same picture, so the pen
// position is checked through pixels and not read from the context.
struct AlignCase
{
    int hAlign;
    int vCentre;
    QZ_Rect rect;
    // For the first row the free space is counted from a width of 40, not 40.7: 100 - 40 = 60,
    // half of it 30. Right alignment uses the full 60. The unknown alignment 7 stays at the left
    // edge, x = 5. Vertical centring moves the text down by (30 - 10) / 2 = 10.
    QZ_Rect leftAligned; // where the same text lands left-aligned with its baseline at y + size
};

// Boost prints the sample of a data-driven test when it reports a failure, so the type needs a
// stream operator.
std::ostream& operator<<(std::ostream& os, const AlignCase& c)
{
    return os << "align " << c.hAlign << " v " << c.vCentre;
}

// Measured width 40.7, size 10.
const AlignCase kAlignCases[] = {
    {1, 0, {0.0f, 0.0f, 100.0f, 20.0f}, {30.0f, 0.0f, 70.0f, 20.0f}},
    {2, 0, {0.0f, 0.0f, 100.0f, 20.0f}, {60.0f, 0.0f, 40.0f, 20.0f}},
    {7, 0, {5.0f, 0.0f, 100.0f, 20.0f}, {5.0f, 0.0f, 100.0f, 20.0f}},
    {0, 1, {0.0f, 0.0f, 100.0f, 30.0f}, {0.0f, 10.0f, 100.0f, 30.0f}},
};

BOOST_DATA_TEST_CASE(alignment_places_the_pen, boost::unit_test::data::make(kAlignCases), c)
{
    FixedWidthContext aligned(120, 50);
    aligned.measured = 40.7f;
    aligned.setFontSize(10.0f);
    aligned.beginPaint();
    // Copied because the sample is const and drawText is given a pointer to a rectangle that is
    // not.
    QZ_Rect r = c.rect;
    aligned.drawText("Tx", &r, c.hAlign, c.vCentre);
    FixedWidthContext reference(120, 50);
    reference.measured = 40.7f;
    // No size is set on the reference: the 10 set through the other context is still the
    // process-wide size.
    reference.beginPaint();
    QZ_Rect l = c.leftAligned;
    reference.drawText("Tx", &l, 0, 0);
    BOOST_TEST(inked(aligned) > 0);
    BOOST_TEST(samePixels(aligned, reference));
}

BOOST_AUTO_TEST_CASE(text_outside_the_clip_is_not_drawn)
{
    QZ_AGG_Context c(100, 40);
    c.setFontSize(12.0f);
    c.beginPaint();
    // The clip ends at x = 40 and the text starts at 60, so even a glyph reaching a little left of
    // its pen stays outside.
    QZ_Rect clip{0.0f, 0.0f, 40.0f, 40.0f};
    c.clipRect(&clip);
    QZ_Rect far{60.0f, 0.0f, 30.0f, 20.0f};
    c.drawText("Hidden", &far, 0, 0);
    BOOST_TEST(inked(c) == 0);
}

BOOST_AUTO_TEST_CASE(a_font_gets_its_path_buffer_once_and_is_used)
{
    QZ_Font font(QZ_String((std::string(kVeraFolder) + "VeraMono.ttf").c_str()));
    QZ_AGG_Context c(10, 10);
    c.setFontSize(12.0f);
    // Taken before setFont, to show at the end that the chosen font really replaced the default
    // one.
    const float defaultWidth = c.getTextWidth("iiii");
    c.setFont(&font);
    char* buffer = font.getPathBuffer();
    // A null buffer must stop the test here, because the next line builds a string from it.
    BOOST_TEST_REQUIRE(buffer);
    BOOST_TEST(std::string(buffer) == std::string(kVeraFolder) + "VeraMono.ttf");
    // Setting the same font again must keep the same buffer, so a pointer taken earlier stays
    // valid.
    c.setFont(&font);
    BOOST_TEST(font.getPathBuffer() == buffer);
    // A monospaced font: four i are as wide as four M.
    BOOST_TEST(c.getTextWidth("iiii") == c.getTextWidth("MMMM"));
    BOOST_TEST(c.getTextWidth("iiii") != defaultWidth);
    // Detaches the font, a local object, before it is destroyed.
    c.setFont(nullptr);
}

BOOST_AUTO_TEST_CASE(without_the_system_font_drawing_falls_back_to_vera_and_says_so_once)
{
    QZ_Platform::setDefaultUnicodeFont("/no/such/font.ttf");
    // The reset makes the default font be chosen again, now with a path that does not exist.
    QZ_AGG_Context::resetDefaultFonts();
    QZ_AGG_Context c(100, 30);
    c.setFontFolder(kVeraFolder);
    BOOST_TEST(std::string(QZ_AGG_Context::getFontFolder()) == kVeraFolder);
    c.setFontSize(12.0f);
    c.beginPaint();
    // Capturing starts after the setup, so the messages counted below come from the two draws.
    TraceCapture trace;
    QZ_Rect r{0.0f, 0.0f, 100.0f, 30.0f};
    c.drawText("Vera", &r, 0, 0);
    c.drawText("Vera", &r, 0, 0);
    BOOST_TEST(inked(c) > 0);
    const std::string text = trace.text();
    BOOST_TEST(text.find("using VERA!") != std::string::npos);
    // The second search starts one character past the first hit; finding nothing means that the
    // second draw stayed quiet.
    BOOST_TEST(text.find("using VERA!", text.find("using VERA!") + 1) == std::string::npos);
    BOOST_TEST(c.getTextWidth("Vera") > 0.0f); // measuring falls back silently
}

BOOST_AUTO_TEST_CASE(with_no_font_at_all_drawing_says_so_and_measuring_gives_zero)
{
    QZ_Platform::setDefaultUnicodeFont("/no/such/font.ttf");
    QZ_AGG_Context::resetDefaultFonts();
    QZ_AGG_Context c(100, 30);
    c.setFontFolder("/no/such/folder/");
    c.setFontSize(12.0f);
    c.beginPaint();
    // Measured before the trace is captured, so the message checked below can only come from
    // drawing.
    BOOST_TEST(c.getTextWidth("Nothing") == 0.0f);
    TraceCapture trace;
    QZ_Rect r{0.0f, 0.0f, 100.0f, 30.0f};
    c.drawText("Nothing", &r, 0, 0);
    BOOST_TEST(trace.contains("No load font, arrrgh!\n"), trace.text());
    BOOST_TEST(inked(c) == 0);
}

BOOST_AUTO_TEST_CASE(text_in_many_sizes_and_with_blanks_keeps_drawing)
{
    QZ_AGG_Context c(200, 60);
    c.beginPaint();
    QZ_Rect r{0.0f, 0.0f, 200.0f, 60.0f};
    // More sizes than one glyph cache holds fonts for.
    for (int size = 6; size < 50; ++size)
    {
        c.setFontSize(float(size));
        // The text has a single and a double blank, glyphs without any outline, so advancing over
        // nothing is tried at each size.
        c.drawText("a b  c", &r, 0, 0);
        BOOST_TEST(c.getTextWidth("a b") > 0.0f);
    }
    // After 44 sizes, 6 to 49, a new context at the last size must still find a working font.
    QZ_AGG_Context reference(200, 60);
    reference.setFontSize(49.0f);
    reference.beginPaint();
    reference.drawText("a b  c", &r, 0, 0);
    BOOST_TEST(inked(reference) > 0);
}

BOOST_AUTO_TEST_CASE(a_byte_without_a_glyph_is_skipped_with_a_message)
{
    QZ_AGG_Context c(100, 30);
    c.setFontSize(-5.0f); // no glyph can be made at a negative size
    c.beginPaint();
    TraceCapture trace;
    QZ_Rect r{0.0f, 0.0f, 100.0f, 30.0f};
    c.drawText("ab", &r, 0, 0);
    // One message per byte, directly after each other: the first failure does not end the text.
    BOOST_TEST(trace.contains("no glyph...\nno glyph...\n"), trace.text());
    BOOST_TEST(inked(c) == 0);
}

BOOST_AUTO_TEST_CASE(text_under_a_drawing_origin_lands_where_plain_text_does)
{
    QZ_AGG_Context plain(120, 30);
    QZ_AGG_Context moved(120, 30);
    // The origin cancels the shifted rectangle's position: 200 - 200 = 0 and 40 - 40 = 0, so both
    // texts belong on the same pixels.
    moved.setOrigin(-200.0f, -40.0f);
    plain.setFontSize(14.0f);
    QZ_Rect r{0.0f, 0.0f, 120.0f, 30.0f};
    QZ_Rect shifted{200.0f, 40.0f, 120.0f, 30.0f};
    plain.beginPaint();
    moved.beginPaint();
    // Centred both ways, so the alignment arithmetic is tested under the origin too, not just the
    // pen offset.
    plain.drawText("Cutoff", &r, 1, 1);
    moved.drawText("Cutoff", &shifted, 1, 1);
    BOOST_TEST(inked(plain) > 20);
    BOOST_TEST(samePixels(plain, moved));
}

// The letters Windows-1252 puts at 0x80..0x9F and their Unicode code points.
struct Cp1252Letter
{
    unsigned char byte;
    char32_t codePoint;
};
// Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D are left out, as Windows-1252 assigns them no letter; the
// other 27 are here.
const Cp1252Letter kCp1252Letters[] = {
    {0x80, 0x20AC}, {0x82, 0x201A}, {0x83, 0x0192}, {0x84, 0x201E}, {0x85, 0x2026}, {0x86, 0x2020}, {0x87, 0x2021},
    {0x88, 0x02C6}, {0x89, 0x2030}, {0x8A, 0x0160}, {0x8B, 0x2039}, {0x8C, 0x0152}, {0x8E, 0x017D}, {0x91, 0x2018},
    {0x92, 0x2019}, {0x93, 0x201C}, {0x94, 0x201D}, {0x95, 0x2022}, {0x96, 0x2013}, {0x97, 0x2014}, {0x98, 0x02DC},
    {0x99, 0x2122}, {0x9A, 0x0161}, {0x9B, 0x203A}, {0x9C, 0x0153}, {0x9E, 0x017E}, {0x9F, 0x0178},
};
std::ostream& operator<<(std::ostream& os, const Cp1252Letter& c)
{
    // The byte is cast to int, or the stream would write it as a character. The final std::dec
    // keeps hexadecimal from leaking into later output.
    return os << "byte 0x" << std::hex << int(c.byte) << " U+" << std::uint32_t(c.codePoint) << std::dec;
}

// A one-bit picture cropped to its inked pixels, row by row.
struct Ink
{
    int width = 0;
    int height = 0;
    std::vector<bool> bits;
    // Compares size and bits but no position, since cropping discards it.
    bool operator==(const Ink&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Ink& ink)
{
    os << ink.width << " x " << ink.height << "\n";
    for (int y = 0; y < ink.height; ++y, os << "\n")
        for (int x = 0; x < ink.width; ++x)
            os << (ink.bits[std::size_t(y * ink.width + x)] ? '#' : '.');
    return os;
}
// The bounds start inverted, so the first inked pixel sets all four; if right is still -1, nothing
// was inked and the result is 0 x 0. Ink in columns 3 to 5 gives a width of 5 - 3 + 1 = 3. The
// predicate is asked again for pixels inside the box, so it must answer the same both times.
template <typename Inked>
Ink cropped(int width, int height, Inked inked)
{
    int left = width, right = -1, top = height, bottom = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (inked(x, y))
            {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    Ink ink;
    if (right < 0)
        return ink;
    ink.width = right - left + 1;
    ink.height = bottom - top + 1;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            ink.bits.push_back(inked(x, y));
    return ink;
}

// FreeType's own monochrome picture and advance of a glyph of the default font, hinted, at a
// whole pixel size: the picture the context's plain text is made of.
struct FontReference
{
    FontReference()
    {
        BOOST_TEST_REQUIRE(FT_Init_FreeType(&library) == 0);
        BOOST_TEST_REQUIRE(FT_New_Face(library, QZ_Platform::defaultUnicodeFontPath().c_str(), 0, &face) == 0);
    }
    ~FontReference()
    {
        // The face goes first: closing the library also frees its faces, and the face pointer
        // would then be stale.
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    // FreeType returns 0, the missing-glyph index, for a code point the font does not have.
    FT_UInt index(char32_t codePoint) { return FT_Get_Char_Index(face, codePoint); }
    // On failure the picture is empty and the advance stays -1, which no measured width can match.
    Ink picture(FT_UInt glyph, int pixels, double& advance)
    {
        advance = -1.0;
        if (FT_Set_Pixel_Sizes(face, FT_UInt(pixels), FT_UInt(pixels)) != 0 ||
            FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) != 0 ||
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) != 0)
            return {};
        // FreeType gives the advance in 1/64 pixel: 640 means 10 pixels.
        advance = face->glyph->advance.x / 64.0;
        const FT_Bitmap& map = face->glyph->bitmap;
        return cropped(int(map.width), int(map.rows), [&](int x, int y) {
            // One bit per pixel, the leftmost in the highest bit, with rows pitch bytes apart.
            // Pixel x = 10 is in byte 1 under the mask 0x80 >> 2 = 0x20.
            return (map.buffer[y * map.pitch + x / 8] & (0x80 >> (x % 8))) != 0;
        });
    }
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

// The editor's text is Windows-1252: a byte of 0x80..0x9F is drawn and measured as the glyph
// of its letter's code point, not as the font's missing-glyph box of the C1 control code.
BOOST_DATA_TEST_CASE(a_windows_1252_letter_above_latin_1s_range_is_drawn_as_its_own_glyph,
                     boost::unit_test::data::make(kCp1252Letters), c)
{
    constexpr int kPixels = 16;
    FontReference font;
    const FT_UInt glyph = font.index(c.codePoint);
    BOOST_TEST_REQUIRE(glyph != 0u, "the default font has no glyph for the letter");
    double advance = 0.0;
    const Ink expected = font.picture(glyph, kPixels, advance);
    double missingAdvance = 0.0;
    // If the letter looked like the missing-glyph box, the comparison below could not tell right
    // from wrong.
    BOOST_TEST_REQUIRE(!(expected == font.picture(0, kPixels, missingAdvance)));

    QZ_AGG_Context context(60, 40);
    context.setFontSize(float(kPixels));
    context.beginPaint();
    const char text[] = {char(c.byte), 0};
    // The margin around the pen keeps parts of the glyph left of it or below the baseline from
    // being cut off.
    QZ_Rect r{10.0f, 5.0f, 40.0f, 30.0f};
    context.drawText(text, &r, 0, 0);
    const Ink drawn = cropped(60, 40, [&](int x, int y) { return context.getPixel(x, y).a != 0; });
    BOOST_TEST(drawn == expected);
    BOOST_TEST(double(context.getTextWidth(text)) == advance);

    // Antialiased, as the editor draws by default: not the box that 0x81, which Windows-1252
    // leaves undefined, draws.
    auto antialiased = [](const char* shown) {
        QZ_AGG_Context smooth(60, 40);
        smooth.setTextOversampling(true);
        smooth.setFontSize(float(kPixels));
        smooth.beginPaint();
        QZ_Rect area{10.0f, 5.0f, 40.0f, 30.0f};
        smooth.drawText(shown, &area, 0, 0);
        // Alpha of 128 or more counts as ink, which turns the antialiased glyph into a one-bit
        // picture that can be compared.
        return cropped(60, 40, [&](int x, int y) { return smooth.getPixel(x, y).a >= 128; });
    };
    const Ink smooth = antialiased(text);
    // An empty picture would also differ from the box, so some ink is required first.
    BOOST_TEST(smooth.height > 0);
    BOOST_TEST(!(smooth == antialiased("\x81")));
}

BOOST_AUTO_TEST_SUITE_END()
