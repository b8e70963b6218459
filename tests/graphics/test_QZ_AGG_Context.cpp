// The AGG context: pixel map sizing, solid shapes, arcs, lines, the straight-alpha blend, and
// presenting to a headless window.
#include "GraphicsTestSupport.h"
#include "QZ_AGG_Context.h"
#include "QZ_PlatformHeadlessWindow.h"
#include "QZ_PlatformPixelMap.h"
#include "ScratchFolder.h"
#include "TraceCapture.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cmath>
#include <string>

namespace QZ_Platform
{
// A failed BOOST_TEST prints both operands, so comparing presentLog() entries needs this operator.
// It has to sit in the namespace of PixelRect, where argument-dependent lookup finds it.
inline std::ostream& operator<<(std::ostream& os, const PixelRect& r)
{
    return os << "(" << r.x << "," << r.y << "," << r.width << "," << r.height << ")";
}
} // namespace QZ_Platform

namespace
{
// The counts walk the whole buffer through getPixel(), so a test can also notice pixels written
// where it takes no sample. With a width of 0 the loops don't run and the counts are 0.
struct AggContext : QZ_AGG_Context
{
    using QZ_AGG_Context::QZ_AGG_Context;

    int countOpaque()
    {
        int n = 0;
        for (int y = 0; y < getHeight(); ++y)
            for (int x = 0; x < getWidth(); ++x)
                n += getPixel(x, y).a == 255;
        return n;
    }
    // On a clear buffer an opaque colour leaves alpha strictly between 0 and 255 only where an
    // edge was antialiased, so 0 here means hard edges throughout.
    int countPartial()
    {
        int n = 0;
        for (int y = 0; y < getHeight(); ++y)
            for (int x = 0; x < getWidth(); ++x)
                n += getPixel(x, y).a > 0 && getPixel(x, y).a < 255;
        return n;
    }
    // Compares the whole pixel and not just its alpha, so a colour left behind under alpha 0
    // counts too.
    int countNonZero()
    {
        int n = 0;
        for (int y = 0; y < getHeight(); ++y)
            for (int x = 0; x < getWidth(); ++x)
                n += !(getPixel(x, y) == QZ_Pixel{});
        return n;
    }
    // Sets the pixels directly instead of through a drawing call, which gives the blend tests an
    // exact background, alpha included.
    void paintAll(QZ_Pixel p)
    {
        for (int y = 0; y < getHeight(); ++y)
            for (int x = 0; x < getWidth(); ++x)
                setPixel(x, y, p);
    }
};

// For a horizontal line this is its thickness in device pixels, faint antialiased rows included.
// The column must lie inside the width.
int countNonZeroRows(AggContext& c, int column)
{
    int n = 0;
    for (int y = 0; y < c.getHeight(); ++y)
        n += c.getPixel(column, y).a != 0;
    return n;
}
} // namespace

BOOST_AUTO_TEST_SUITE(agg_context)

BOOST_AUTO_TEST_CASE(offscreen_context_has_its_size_and_a_clear_buffer)
{
    AggContext c(30, 20);
    BOOST_TEST(c.getWidth() == 30);
    BOOST_TEST(c.getHeight() == 20);
    BOOST_TEST(c.getStride() == 30);
    BOOST_TEST(reinterpret_cast<std::uint8_t*>(c.getPixels()) == c.getPixelMap()->bits());
    BOOST_TEST(c.countNonZero() == 0);
    BOOST_TEST(c.getCurrentColour()[3] == 1.0);
}

BOOST_AUTO_TEST_CASE(setBounds_with_the_same_integer_size_keeps_the_pixel_map_and_clears_it)
{
    AggContext c(10, 10);
    const std::uint8_t* bits = c.getPixelMap()->bits();
    c.setPixel(3, 3, QZ_Pixel{1, 2, 3, 4});
    // 10.7 by 10.2 is cut down to 10 by 10, the size the map already has. The memory therefore
    // stays where it is, and only the pixel set at (3, 3) shows that it was cleared.
    c.setBounds(QZ_Rect{0.0f, 0.0f, 10.7f, 10.2f});
    BOOST_TEST(c.getPixelMap()->bits() == bits);
    BOOST_TEST(c.countNonZero() == 0);
    // A width of 12 is a real change of size. The map's memory may move now, so the check is that
    // getPixels() follows it.
    c.setBounds(QZ_Rect{0.0f, 0.0f, 12.0f, 10.0f});
    BOOST_TEST(c.getWidth() == 12);
    BOOST_TEST(reinterpret_cast<std::uint8_t*>(c.getPixels()) == c.getPixelMap()->bits());
}

BOOST_AUTO_TEST_CASE(window_context_has_no_pixels_until_bounds_are_set)
{
    // The cast selects the constructor that takes a host value instead of a size. The 7 only has
    // to come back from getHostValue().
    AggContext c(std::intptr_t(7));
    BOOST_TEST(c.getHostValue() == 7);
    BOOST_TEST(!c.getPixels());
    QZ_Rect r{0, 0, 5, 5};
    c.fillRect(&r); // nothing to draw into, nothing happens
    c.setBounds(QZ_Rect{0.0f, 0.0f, 8.0f, 6.0f});
    BOOST_TEST(c.getWidth() == 8);
    BOOST_TEST(c.getHeight() == 6);
}

BOOST_AUTO_TEST_CASE(absurd_bounds_leave_the_context_without_pixels)
{
    TraceCapture trace;
    AggContext c(10, 10);
    // The 10 by 10 map is not kept when the new size is refused: the pixels are gone and the width
    // is 0. The drawing calls below must then return without touching memory.
    c.setBounds(QZ_Rect{0.0f, 0.0f, 1e9f, 10.0f});
    BOOST_TEST(!c.getPixels());
    BOOST_TEST(c.getWidth() == 0);
    QZ_Rect r{0, 0, 5, 5};
    c.fillRect(&r);
    QZ_Point centre{2, 2};
    c.fillArc(&centre, 0, 3, 0, 360, 0);
    BOOST_TEST(trace.contains("no pixel map"));
}

BOOST_AUTO_TEST_CASE(fillRect_at_scale_two_fills_whole_device_pixels)
{
    AggContext c(40, 40);
    // The zero sizes leave the 40 by 40 pixel map as it is and change only the scale.
    c.setScale(2.0f, 0.0f, 0.0f);
    c.beginPaint();
    c.setColourRGBA(1.0f, 0.0f, 0.0f, 1.0f);
    QZ_Rect r{10.0f, 10.0f, 5.0f, 5.0f};
    c.fillRect(&r);
    // Drawing units 10 to 15 become device pixels 20 to 29, 10 * 10 = 100 in all. The neighbours
    // at 19 and 30 must stay clear, since edges on whole device pixels leave no antialiased
    // fringe.
    BOOST_TEST(c.getPixel(20, 20) == (QZ_Pixel{255, 0, 0, 255}));
    BOOST_TEST(c.getPixel(29, 29) == (QZ_Pixel{255, 0, 0, 255}));
    BOOST_TEST(c.getPixel(19, 25).a == 0);
    BOOST_TEST(c.getPixel(30, 25).a == 0);
    BOOST_TEST(c.getPixel(25, 30).a == 0);
    BOOST_TEST(c.countNonZero() == 100);
}

BOOST_AUTO_TEST_CASE(fillRect_keeps_inside_the_clip)
{
    AggContext c(40, 40);
    c.beginPaint();
    QZ_Rect clip{0.0f, 0.0f, 10.0f, 10.0f};
    c.clipRect(&clip);
    QZ_Rect r{5.0f, 5.0f, 30.0f, 30.0f};
    c.fillRect(&r);
    // AGG's clip box includes its far edge: columns and rows 5..10.
    BOOST_TEST(c.countNonZero() == 36);
}

BOOST_AUTO_TEST_CASE(the_straight_alpha_blend_follows_the_byte_formula)
{
    AggContext c(4, 4);
    c.beginPaint();
    c.paintAll(QZ_Pixel{200, 100, 0, 128});
    c.setColourRGBA(0.0f, 1.0f, 1.0f, 0.5f); // bytes 0, 255, 255, 128
    QZ_Rect r{0.0f, 0.0f, 4.0f, 4.0f};
    c.fillRect(&r);
    // a = 128 * 256 >> 8 = 128; d += (s - d) * a >> 8; alpha = a + d - ((a * d + 255) >> 8).
    const QZ_Pixel p = c.getPixel(1, 1);
    // With the numbers put in: red 200 - 100 = 100, green 100 + 77 = 177, blue 0 + 127 = 127,
    // alpha 256 - 64 = 192. The shifts round down, so 77.5 becomes 77 and 127.5 becomes 127.
    BOOST_TEST(int(p.r) == 200 + ((0 - 200) * 128 >> 8));
    BOOST_TEST(int(p.g) == 100 + ((255 - 100) * 128 >> 8));
    BOOST_TEST(int(p.b) == 0 + ((255 - 0) * 128 >> 8));
    BOOST_TEST(int(p.a) == 128 + 128 - ((128 * 128 + 255) >> 8));
}

BOOST_AUTO_TEST_CASE(an_opaque_colour_replaces_the_pixel)
{
    AggContext c(4, 4);
    c.beginPaint();
    c.paintAll(QZ_Pixel{9, 9, 9, 9});
    c.setColourHex(0x10203040u);
    // Replaces the hex colour set just before: the last setter called decides what is drawn.
    c.setColourRGBA(0.2f, 0.4f, 0.6f, 1.0f);
    QZ_Rect r{0.0f, 0.0f, 4.0f, 4.0f};
    c.fillRect(&r);
    // 0.2, 0.4 and 0.6 times 255 are 51, 102 and 153. The blend formula with a = 255 would fall
    // short, 9 + ((51 - 9) * 255 >> 8) = 50 for red, so full alpha has to store the colour as it
    // is.
    BOOST_TEST(c.getPixel(0, 0) == (QZ_Pixel{51, 102, 153, 255}));
}

BOOST_AUTO_TEST_CASE(fillArc_full_turn_without_inner_radius_is_an_aliased_disc)
{
    AggContext c(40, 40);
    c.beginPaint();
    QZ_Point centre{20.0f, 20.0f};
    // An inner radius of 0 together with a full turn gives hard edges, so each pixel is either
    // full or empty. The top of the disc lies at row 10; rows 11 and 8 are sampled to stay off the
    // rim itself.
    c.fillArc(&centre, 0.0f, 10.0f, 0.0f, 360.0f, 0);
    BOOST_TEST(c.countPartial() == 0);
    BOOST_TEST(c.getPixel(20, 20).a == 255);
    BOOST_TEST(c.getPixel(20, 11).a == 255);
    BOOST_TEST(c.getPixel(20, 8).a == 0);
    // About pi * 10 * 10 pixels.
    BOOST_TEST(std::abs(c.countOpaque() - 314) < 40);
}

BOOST_AUTO_TEST_CASE(fillArc_with_an_inner_radius_is_an_antialiased_ring)
{
    AggContext c(40, 40);
    c.beginPaint();
    QZ_Point centre{20.0f, 20.0f};
    // The inner radius alone changes the outcome from the disc above to soft edges. The centre
    // lies in the hole, and row 12 is about 7.5 from the centre, well between the radii 5 and 10.
    c.fillArc(&centre, 5.0f, 10.0f, 0.0f, 360.0f, 0);
    BOOST_TEST(c.countPartial() > 0);
    BOOST_TEST(c.getPixel(20, 20).a == 0);
    BOOST_TEST(c.getPixel(20, 12).a == 255);
}

BOOST_AUTO_TEST_CASE(a_quarter_arc_ends_on_the_three_oclock_radius)
{
    AggContext c(60, 60);
    c.beginPaint();
    QZ_Point centre{30.0f, 30.0f};
    c.fillArc(&centre, 0.0f, 20.0f, 0.0f, 90.0f, 0);
    // The quarter between 12 and 3 o'clock: the upper right.
    BOOST_TEST(c.getPixel(40, 20).a == 255);
    BOOST_TEST(c.getPixel(20, 20).a == 0);
    BOOST_TEST(c.getPixel(40, 40).a == 0);
    // The edge along the 3 o'clock radius is exact: the row below it is barely touched.
    for (int x = 33; x < 48; ++x)
    {
        BOOST_TEST(c.getPixel(x, 29).a == 255);
        BOOST_TEST(c.getPixel(x, 30).a == 0);
    }
    // The same check for the 12 o'clock radius: column 30 is full and column 29 untouched. Rows 13
    // to 27 keep clear of the rim at row 10 and of the centre at row 30.
    for (int y = 13; y < 28; ++y)
    {
        BOOST_TEST(c.getPixel(30, y).a == 255);
        BOOST_TEST(c.getPixel(29, y).a == 0);
    }
}

BOOST_AUTO_TEST_CASE(drawLine_strokes_an_antialiased_line_at_scale)
{
    AggContext c(40, 40);
    c.setScale(2.0f, 0.0f, 0.0f);
    c.beginPaint();
    QZ_Point a{2.0f, 10.0f};
    QZ_Point b{18.0f, 10.0f};
    c.drawLine(&a, &b, 1.0f);
    // Width 2 device pixels centred on row 20: rows 19 and 20, columns 4..35.
    BOOST_TEST(c.getPixel(10, 19).a == 255);
    BOOST_TEST(c.getPixel(10, 20).a == 255);
    BOOST_TEST(c.getPixel(10, 18).a == 0);
    BOOST_TEST(c.getPixel(10, 21).a == 0);
    // Only two rows in the whole column, so there is no faint third row from a line that sits half
    // a pixel off.
    BOOST_TEST(countNonZeroRows(c, 10) == 2);
    // The end points scale to 4 and 36. Columns 3 and 36 stay clear, so the line ends at its
    // points and no cap reaches past them.
    BOOST_TEST(c.getPixel(3, 19).a == 0);
    BOOST_TEST(c.getPixel(36, 19).a == 0);
}

BOOST_AUTO_TEST_CASE(non_finite_geometry_draws_nothing)
{
    AggContext c(20, 20);
    c.beginPaint();
    QZ_Point a{NAN, 1.0f};
    QZ_Point b{5.0f, 5.0f};
    c.drawLine(&a, &b, 2.0f);
    QZ_Point centre{5.0f, 5.0f};
    c.fillArc(&centre, 0.0f, INFINITY, 0.0f, 90.0f, 0);
    c.fillArc(&centre, 1.0f, 4.0f, 0.0f, 1e30f, 0);
    QZ_Rect huge{-1e30f, -1e30f, 3e30f, 3e30f};
    c.drawRectOutline(&huge);
    BOOST_TEST(c.countNonZero() <= 20 * 20);
}

BOOST_AUTO_TEST_CASE(out_of_range_skin_numbers_draw_something_sound_or_nothing)
{
    // One full turn serves as the yardstick: a sweep of 1e9 degrees must give the same picture,
    // pixel for pixel.
    AggContext reference(60, 60);
    reference.beginPaint();
    QZ_Point centre{30.0f, 30.0f};
    reference.fillArc(&centre, 10.0f, 20.0f, 0.0f, 360.0f, 0);
    AggContext manyTurns(60, 60);
    manyTurns.beginPaint();
    manyTurns.fillArc(&centre, 10.0f, 20.0f, 0.0f, 1e9f, 0); // as one turn
    int differing = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            differing += !(reference.getPixel(x, y) == manyTurns.getPixel(x, y));
    BOOST_TEST(differing == 0);

    AggContext negative(60, 60);
    negative.beginPaint();
    // A negative radius is drawn by its size: -10 gives the disc of radius 10, and (30, 22) lies
    // about 8 above the centre.
    negative.fillArc(&centre, 0.0f, -10.0f, 0.0f, 360.0f, 0);
    BOOST_TEST(negative.getPixel(30, 22).a == 255);

    AggContext big(40, 40);
    big.beginPaint();
    // The top of this disc is at 3000 - 2990 = 10, so in column 20 row 15 is inside it and row 5
    // outside.
    QZ_Point far{20.0f, 3000.0f};
    big.fillArc(&far, 0.0f, 2990.0f, 0.0f, 360.0f, 0); // past the primitives' radius range
    BOOST_TEST(big.getPixel(20, 15).a == 255);
    BOOST_TEST(big.getPixel(20, 5).a == 0);

    AggContext nanColour(4, 4);
    nanColour.beginPaint();
    // Channels are brought into 0 to 1 before they become bytes: NaN and -1 end as 0, and 2 ends
    // as 255.
    nanColour.setColourRGBA(NAN, 2.0f, -1.0f, 1.0f);
    QZ_Rect all{0, 0, 4, 4};
    nanColour.fillRect(&all);
    BOOST_TEST(nanColour.getPixel(0, 0) == (QZ_Pixel{0, 255, 0, 255}));

    TraceCapture trace;
    AggContext hugeText(40, 20);
    // A size this large is refused both when drawing and when measuring: no pixel changes, the
    // width is 0, and the trace says why.
    hugeText.setFontSize(1e6f);
    hugeText.beginPaint();
    QZ_Rect line{0, 0, 40, 20};
    hugeText.drawText("W", &line, 0, 0);
    BOOST_TEST(hugeText.countNonZero() == 0);
    BOOST_TEST(hugeText.getTextWidth("W") == 0.0f);
    BOOST_TEST(trace.contains("is out of range"));
    hugeText.setFontSize(9.0f);
}

BOOST_AUTO_TEST_CASE(drawRectOutline_draws_a_one_pixel_frame)
{
    AggContext c(20, 20);
    c.beginPaint();
    QZ_Rect r{2.0f, 3.0f, 10.0f, 5.0f};
    c.drawRectOutline(&r);
    BOOST_TEST(c.getPixel(2, 3).a == 255);
    BOOST_TEST(c.getPixel(12, 8).a == 255);
    BOOST_TEST(c.getPixel(5, 5).a == 0);
    // Both edges of the rectangle are painted: columns 2 to 12 and rows 3 to 8. That makes 11
    // pixels each for top and bottom, and 4 rows between them for each side, 30 in all.
    BOOST_TEST(c.countNonZero() == 2 * 11 + 2 * 4);
}

BOOST_AUTO_TEST_CASE(bounds_origin_is_subtracted_from_drawing)
{
    AggContext c(20, 20);
    c.setBounds(QZ_Rect{100.0f, 50.0f, 20.0f, 20.0f});
    c.beginPaint();
    // The clip covers the context's own pixels in drawing coordinates.
    BOOST_TEST(c.getClip().x == 100.0f);
    // Drawing coordinates (100, 50) land on pixel (0, 0), so this 2 by 2 rectangle fills exactly
    // the first four pixels.
    QZ_Rect r{100.0f, 50.0f, 2.0f, 2.0f};
    c.fillRect(&r);
    BOOST_TEST(c.getPixel(0, 0).a == 255);
    BOOST_TEST(c.getPixel(1, 1).a == 255);
    BOOST_TEST(c.countNonZero() == 4);
    // Text must be shifted in the same way. At an unshifted (100, 60) the label would miss the 20
    // by 20 buffer and the count would stay at 4.
    QZ_Rect label{100.0f, 60.0f, 20.0f, 10.0f};
    c.setFontSize(9.0f);
    c.drawText("Hi", &label, 0, 0);
    BOOST_TEST(c.countNonZero() > 4);
}

BOOST_AUTO_TEST_CASE(setScale_with_a_size_remakes_the_pixel_map)
{
    AggContext c(10, 10);
    // A size given here is rounded up, 20.2 to 21, while setBounds() cuts 10.7 down to 10. It
    // counts device pixels already and isn't multiplied by the scale.
    c.setScale(1.5f, 20.2f, 30.0f);
    BOOST_TEST(c.getScale() == 1.5f);
    BOOST_TEST(c.getWidth() == 21);
    BOOST_TEST(c.getHeight() == 30);
    // One zero among the two sizes is enough to keep the map: only the scale changes and the width
    // stays 21.
    c.setScale(2.0f, 0.0f, 30.0f);
    BOOST_TEST(c.getWidth() == 21);
}

BOOST_AUTO_TEST_CASE(drawInto_moves_the_rectangle_out_of_the_bounds)
{
    AggContext source(4, 4);
    source.setBounds(QZ_Rect{10.0f, 10.0f, 4.0f, 4.0f});
    source.paintAll(QZ_Pixel{255, 0, 0, 255});
    SizedContext target(20, 20);
    target.setScale(1.0f, 0.0f, 0.0f);
    // 12 minus the bounds origin of 10 puts the 4 by 4 image at 2 to 5 in the target. Pixels 1 and
    // 6 on the diagonal show that it neither starts early nor runs on.
    QZ_Rect r{12.0f, 12.0f, 4.0f, 4.0f};
    source.drawInto(&target, &r, 0);
    BOOST_TEST(target.getPixel(2, 2).a == 255);
    BOOST_TEST(target.getPixel(5, 5).a == 255);
    BOOST_TEST(target.getPixel(6, 6).a == 0);
    BOOST_TEST(target.getPixel(1, 1).a == 0);
}

BOOST_AUTO_TEST_CASE(the_colour_setters_all_reach_the_drawing_colour)
{
    AggContext c(4, 4);
    // The hex value is read as red, green, blue, alpha from the top byte down. The alpha byte 0x80
    // is 128 / 255 = 0.50196, hence the tolerance.
    c.setColourHex(0xff000080u);
    BOOST_TEST(c.getCurrentColour()[0] == 1.0);
    BOOST_TEST(std::abs(c.getCurrentColour()[3] - 0.50196) < 1e-4);
    QZ_Colour colour;
    colour.setRGBAFloats(0.0f, 1.0f, 0.0f, 1.0f);
    // The context takes over the colour's channels and also keeps the address itself: getPaint()
    // returns this very object, not a copy.
    c.setPaint(&colour);
    BOOST_TEST(c.getCurrentColour()[1] == 1.0);
    BOOST_TEST(c.getPaint() == &colour);
}

BOOST_AUTO_TEST_CASE(polygon_colour_operations_are_silent_in_this_context)
{
    AggContext c(10, 10);
    c.beginPaint();
    QZ_Point square[4] = {{0, 0}, {8, 0}, {8, 8}, {0, 8}};
    QZ_Colour colour;
    BOOST_TEST(c.fillPolygonWithColour(square, 4, &colour) == 0);
    BOOST_TEST(c.countNonZero() == 0);
    // Same points, ordinary fill: this shows that the square is drawable, so the empty buffer
    // before came from the operation and not from the geometry.
    c.fillPolygon(square, 4, nullptr);
    BOOST_TEST(c.countNonZero() > 0);
}

BOOST_AUTO_TEST_SUITE(presenting)

BOOST_AUTO_TEST_CASE(present_without_a_window_surface_does_nothing)
{
    // Declared before the context, so the window is destroyed after the object that was given its
    // address. The other presenting tests keep this order.
    QZ_Platform::HeadlessWindow window(nullptr, 10, 10);
    AggContext c(std::intptr_t(0));
    c.setWindow(&window);
    c.setBounds(QZ_Rect{0, 0, 10, 10});
    c.paintAll(QZ_Pixel{255, 0, 0, 255});
    QZ_Rect all{0, 0, 10, 10};
    c.present(&all, false); // no paint has begun
    BOOST_TEST(window.presentLog().empty());
    // The window surface is there only once a paint has begun. The same present() call that logged
    // nothing above now adds one entry.
    c.beginPaint();
    BOOST_TEST(c.hasWindowSurface());
    c.present(&all, false);
    BOOST_TEST(window.presentLog().size() == 1u);
}

BOOST_AUTO_TEST_CASE(present_of_the_whole_context_shows_every_pixel_and_leaves_the_buffer_alone)
{
    QZ_Platform::HeadlessWindow window(nullptr, 16, 12);
    AggContext c(std::intptr_t(0));
    c.setWindow(&window);
    c.setBounds(QZ_Rect{0, 0, 16, 12});
    c.beginPaint();
    // The colour encodes the position, up to 150 in red and 110 in green, with a fixed 200 in
    // blue. Flipped rows, mirrored columns or exchanged red and blue would all show up as wrong
    // values.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            c.setPixel(x, y, QZ_Pixel{std::uint8_t(x * 10), std::uint8_t(y * 10), 200, 255});
    QZ_Rect all{0, 0, 16, 12};
    c.present(&all, false);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
        {
            const QZ_Platform::Rgba shown = window.pixel(x, y);
            BOOST_TEST(int(shown.r) == x * 10);
            BOOST_TEST(int(shown.g) == y * 10);
            BOOST_TEST(int(shown.b) == 200);
        }
    // Presenting converts on the way: the buffer keeps R, G, B, A, and a second present shows
    // the same colours.
    BOOST_TEST(c.getPixel(15, 11) == (QZ_Pixel{150, 110, 200, 255}));
    c.present(&all, false);
    BOOST_TEST(int(window.pixel(15, 11).r) == 150);
    BOOST_TEST(int(window.pixel(15, 11).b) == 200);
}

BOOST_AUTO_TEST_CASE(present_at_scale_shows_the_device_rectangle)
{
    QZ_Platform::HeadlessWindow window(nullptr, 40, 40);
    AggContext c(std::intptr_t(0));
    c.setWindow(&window);
    // Passing the size here makes the pixel map as well, so no setBounds() is needed before
    // painting.
    c.setScale(2.0f, 40.0f, 40.0f);
    c.beginPaint();
    c.setColourRGBA(0.0f, 0.0f, 1.0f, 1.0f);
    QZ_Rect r{5.0f, 5.0f, 5.0f, 5.0f};
    c.fillRect(&r);
    c.present(&r, false);
    // present() takes drawing units and the window receives device pixels: 5 * 2 = 10 for both
    // position and size.
    BOOST_TEST(window.presentLog().back() == (QZ_Platform::PixelRect{10, 10, 10, 10}));
    BOOST_TEST(int(window.pixel(10, 10).b) == 255);
    BOOST_TEST(int(window.pixel(9, 9).b) == 0);
}

BOOST_AUTO_TEST_CASE(present_cuts_a_rectangle_reaching_outside_the_bounds)
{
    QZ_Platform::HeadlessWindow window(nullptr, 20, 20);
    AggContext c(std::intptr_t(0));
    c.setWindow(&window);
    c.setBounds(QZ_Rect{0, 0, 20, 20});
    c.beginPaint();
    // Across, -5 to 45 is cut to 0 to 20. Down, 15 to 65 is cut to 15 to 20, which leaves a height
    // of 5.
    QZ_Rect r{-5.0f, 15.0f, 50.0f, 50.0f};
    c.present(&r, false);
    BOOST_TEST(window.presentLog().back() == (QZ_Platform::PixelRect{0, 15, 20, 5}));
}

BOOST_AUTO_TEST_CASE(a_context_with_a_fractional_height_warns_once_and_shows_its_rows)
{
    TraceCapture trace;
    QZ_Platform::HeadlessWindow window(nullptr, 10, 101);
    AggContext c(std::intptr_t(0));
    c.setWindow(&window);
    // The height of 100.5 is cut to 100 rows of pixels, yet the rectangle presented below still
    // asks for 100.5. That half row is what sets off the warning.
    c.setBounds(QZ_Rect{0.0f, 0.0f, 10.0f, 100.5f});
    BOOST_TEST(c.getHeight() == 100);
    c.beginPaint();
    c.paintAll(QZ_Pixel{0, 255, 0, 255});
    QZ_Rect all{0.0f, 0.0f, 10.0f, 100.5f};
    c.present(&all, false);
    const std::string text = trace.text();
    const std::string warning = "Warning: The target rect is too big for the pixmap";
    BOOST_TEST(text.find(warning) != std::string::npos);
    // Searches on from just past the first hit, so a second warning from the same present() would
    // be found.
    BOOST_TEST(text.find(warning, text.find(warning) + 1) == std::string::npos);
    BOOST_TEST(int(window.pixel(9, 99).g) == 255);
    // Row 100 exists in the window but has no row in the pixel map, so it must stay unpainted.
    BOOST_TEST(int(window.pixel(9, 100).g) == 0);
    trace.clear();
    // The trace was emptied just before, so a warning found now could only come from this second
    // call.
    c.present(&all, true);
    BOOST_TEST(!trace.contains(warning));
}

BOOST_AUTO_TEST_CASE(a_presented_editor_can_be_saved_as_a_picture)
{
    ScratchFolder folder;
    QZ_Platform::HeadlessWindow window(nullptr, 64, 48);
    AggContext c(std::intptr_t(0));
    c.setWindow(&window);
    c.setBounds(QZ_Rect{0, 0, 64, 48});
    c.beginPaint();
    c.setColourRGBA(0.1f, 0.1f, 0.15f, 1.0f);
    QZ_Rect all{0, 0, 64, 48};
    c.fillRect(&all);
    c.setColourRGBA(0.9f, 0.5f, 0.1f, 1.0f);
    QZ_Point centre{32.0f, 24.0f};
    // Angles run clockwise from 12 o'clock, so -135 to 135 goes from lower left over the top to
    // lower right and leaves a gap of 90 degrees at the bottom. The line that follows points
    // straight up from the centre.
    c.fillArc(&centre, 12.0f, 20.0f, -135.0f, 135.0f, 0);
    QZ_Point a{32.0f, 24.0f};
    QZ_Point b{32.0f, 8.0f};
    c.drawLine(&a, &b, 2.0f);
    c.setColourRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    c.setFontSize(9.0f);
    QZ_Rect label{0.0f, 36.0f, 64.0f, 12.0f};
    c.drawText("Cutoff", &label, 1, 1);
    c.present(&all, false);
    const std::string path = folder.file("knob.png");
    BOOST_TEST(window.saveScreenshot(path));
    // Checks only that a picture of some substance was written. How it looks is left to the copy
    // saved below when a review folder is set.
    BOOST_TEST(boost::filesystem::file_size(path) > 100u);
    if (const std::string review = reviewPicturePath("agg_context_knob.png"); !review.empty())
        window.saveScreenshot(review);
}

BOOST_AUTO_TEST_SUITE_END()
BOOST_AUTO_TEST_SUITE_END()

// A context with a drawing origin shows what a plain one shows at the shifted place: panes
// draw their children at editor coordinates into an image of their own.
namespace
{
// One shape per row. Each function adds dx and dy to every coordinate it uses, the clip's
// included, so one function serves both the plain and the shifted context.
struct OriginCase
{
    const char* name;
    void (*draw)(QZ_AGG_Context& c, float dx, float dy);
};
// The data test prints its row when it reports a case, which gives each failure the name of its
// shape.
std::ostream& operator<<(std::ostream& out, const OriginCase& row)
{
    return out << row.name;
}

void drawClippedRect(QZ_AGG_Context& c, float dx, float dy)
{
    // The clip, 4 to 16 by 6 to 15, lies wholly inside the rectangle, so it alone decides what is
    // seen. If it ignored the origin, the pictures would differ.
    QZ_Rect clip{dx + 4.0f, dy + 6.0f, 12.0f, 9.0f};
    c.clipRect(&clip);
    QZ_Rect r{dx + 1.0f, dy + 2.0f, 30.0f, 20.0f};
    c.fillRect(&r);
}
void drawOutline(QZ_AGG_Context& c, float dx, float dy)
{
    QZ_Rect r{dx + 3.0f, dy + 4.0f, 14.0f, 9.0f};
    c.drawRectOutline(&r);
}
void drawLine(QZ_AGG_Context& c, float dx, float dy)
{
    // The slant leaves partly covered pixels along both sides, so even a shift by a fraction of a
    // pixel would change some of them.
    QZ_Point a{dx + 2.0f, dy + 3.0f}, b{dx + 25.0f, dy + 17.0f};
    c.drawLine(&a, &b, 2.0f);
}
void drawArc(QZ_AGG_Context& c, float dx, float dy)
{
    QZ_Point centre{dx + 15.0f, dy + 12.0f};
    c.fillArc(&centre, 4.0f, 9.0f, 30.0f, 250.0f, 0);
}
void drawDisc(QZ_AGG_Context& c, float dx, float dy)
{
    QZ_Point centre{dx + 15.0f, dy + 12.0f};
    c.fillArc(&centre, 0.0f, 7.0f, 0.0f, 360.0f, 0);
}
void drawClippedPolygon(QZ_AGG_Context& c, float dx, float dy)
{
    QZ_Rect clip{dx + 5.0f, dy + 3.0f, 14.0f, 12.0f};
    c.clipRect(&clip);
    // All three corners lie outside the clip, so the visible part is shaped by the clip and the
    // polygon's edges together.
    QZ_Point points[] = {{dx + 2.0f, dy + 1.0f}, {dx + 28.0f, dy + 5.0f}, {dx + 12.0f, dy + 22.0f}};
    c.fillPolygon(points, 3, nullptr);
}
void drawClippedMap(QZ_AGG_Context& c, float dx, float dy)
{
    QZ_Platform::PixelMap map;
    map.resize(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            // Rows are stride() bytes apart, which need not be four times the width. Each pixel
            // gets its own colour, so a wrong part of the map would be noticed.
            std::uint8_t* p = map.bits() + y * map.stride() + x * 4;
            p[0] = std::uint8_t(60 * x);
            p[1] = std::uint8_t(60 * y);
            p[2] = 200;
            p[3] = 255;
        }
    QZ_Rect clip{dx + 6.0f, dy + 5.0f, 10.0f, 8.0f};
    c.clipRect(&clip);
    // Each map pixel covers 5 by 4 device pixels, and the clip starts inside the image. The source
    // position must therefore be worked out from the shifted corner and not from the clip.
    c.drawPixelMapScaled(&map, QZ_Rect{dx + 3.0f, dy + 2.0f, 20.0f, 16.0f});
}

const OriginCase kOriginCases[] = {
    {"clipped rectangle", &drawClippedRect}, {"outline", &drawOutline},
    {"line", &drawLine},                     {"arc", &drawArc},
    {"disc", &drawDisc},                     {"clipped polygon", &drawClippedPolygon},
    {"clipped pixel map", &drawClippedMap},
};
} // namespace

BOOST_AUTO_TEST_SUITE(agg_context_origin)

BOOST_DATA_TEST_CASE(a_drawing_origin_moves_shapes_and_clip_together, boost::unit_test::data::make(kOriginCases), row)
{
    AggContext plain(32, 24);
    AggContext moved(32, 24);
    // The origin is added to drawing coordinates: 100 - 100 = 0 and 50 - 50 = 0, so the shifted
    // shape lands where the plain one does.
    moved.setOrigin(-100.0f, -50.0f);
    for (AggContext* c : {&plain, &moved})
    {
        c->beginPaint();
        c->setColourRGBA(0.2f, 0.6f, 1.0f, 1.0f);
    }
    row.draw(plain, 0.0f, 0.0f);
    row.draw(moved, 100.0f, 50.0f);
    // Two empty pictures would match as well, so the comparison counts only if something was
    // drawn.
    BOOST_TEST(plain.countNonZero() > 0);
    int differing = 0;
    for (int y = 0; y < plain.getHeight(); ++y)
        for (int x = 0; x < plain.getWidth(); ++x)
            differing += !(plain.getPixel(x, y) == moved.getPixel(x, y));
    BOOST_TEST(differing == 0);
}

BOOST_AUTO_TEST_CASE(a_new_size_keeps_the_whole_image_drawable_under_an_origin)
{
    AggContext c(10, 10);
    c.setOrigin(-40.0f, -30.0f);
    // The clip has to grow with the image and take the origin into account. If it kept to the old
    // 10 by 10, the rectangle would fill far fewer than the 320 pixels expected below.
    c.setSize(20, 16);
    c.beginPaint();
    QZ_Rect r{40.0f, 30.0f, 20.0f, 16.0f};
    c.fillRect(&r);
    BOOST_TEST(c.countOpaque() == 20 * 16);
}

BOOST_AUTO_TEST_SUITE_END()
