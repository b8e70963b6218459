// Filter controls: when they run (visibility, edit mode, dirty area, parent), which image
// they change, the standard filter's overlay, the bump lighting, the shadow's passes and
// buffers, the noise filter, and their trace lines.
#include "LightingTestSupport.h"
#include "QZ_Context.h"
#include "QZ_PropertyDescriptor.h"
#include "TraceCapture.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstring>
#include <vector>

namespace bdata = boost::unit_test::data;

namespace
{
// The using declarations make the blend mode public and inherit the constructors, so the tests can
// set the field on an otherwise unchanged filter.
struct TestStandard : QZ_View_StandardFilter
{
    using QZ_View_StandardFilter::colourBlendMode;
    using QZ_View_StandardFilter::QZ_View_StandardFilter;
};

struct TestBump : QZ_View_BumpFilter
{
    using QZ_View_BumpFilter::highLight;
    using QZ_View_BumpFilter::QZ_View_BumpFilter;
    using QZ_View_BumpFilter::shade;
};

struct TestShadow : QZ_View_Shadow
{
    using QZ_View_Shadow::alpha;
    using QZ_View_Shadow::angle;
    using QZ_View_Shadow::blur;
    using QZ_View_Shadow::depth;
    using QZ_View_Shadow::distance;
    using QZ_View_Shadow::highLight;
    using QZ_View_Shadow::QZ_View_Shadow;
    using QZ_View_Shadow::shade;
};

// A 20 x 20 pane at (100, 50) with one filter child, everything live.
template <typename Filter>
struct PaneWithFilter
{
    // Must stay a member: it is destroyed after the destructor body has run, so the view manager
    // still exists while the pane is being deleted.
    LightingViewMan v;
    OffscreenPane* pane = new OffscreenPane(&v.viewMan, QZ_Rect{100, 50, 20, 20});
    // The bounds are deliberately smaller than the pane's, so a filter that worked on its own area
    // instead of its parent's would show up in the overlay test.
    Filter* filter = new Filter(&v.viewMan, QZ_Rect{5, 5, 10, 4});
    QZ_Rect everything{0, 0, 1000, 1000};

    PaneWithFilter()
    {
        pane->addControl(filter, QZ_ViewControl::kAllLayers, true);
        makeLive(pane);
        makeLive(filter);
    }
    // Deletes only the pane. The filter was handed over as its child in the constructor, so a test
    // must not delete it as well.
    ~PaneWithFilter() { delete pane; }
    // Starts at the filter, not at the pane, so the image holds just what the test put there plus
    // the filter's change. A null dirty area stands for everything, and a null context leaves the
    // filter with its parent's own image.
    void draw(QZ_Context* passed = nullptr, QZ_Rect* dirty = nullptr)
    {
        filter->drawTree(passed, dirty ? dirty : &everything, true, false, false);
    }
    // Copies the pixels row by row, so pixel (x, y) is element y * 20 + x. The bump test indexes
    // the result that way.
    std::vector<QZ_Pixel> snapshot()
    {
        std::vector<QZ_Pixel> pixels;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                pixels.push_back(pane->image.getPixel(x, y));
        return pixels;
    }
};

// An opaque 6 x 6 square at (7, 7) in a transparent image.
void drawSquare(SizedContext& image, QZ_Pixel colour = QZ_Pixel{200, 100, 50, 255})
{
    // Covers columns and rows 7 to 12, which makes 36 pixels. The image must be at least 13 pixels
    // wide and high.
    for (int y = 7; y < 13; ++y)
        for (int x = 7; x < 13; ++x)
            image.setPixel(x, y, colour);
}

void fillGradient(SizedContext& image)
{
    // Both colour ramps stay within a byte on a 20 x 20 image (19 * 12 = 228) and would wrap from
    // coordinate 22 on (264). Alpha is 255 throughout, so only the colours have slopes.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            image.setPixel(x, y, QZ_Pixel{std::uint8_t(x * 12), std::uint8_t(y * 12), 90, 255});
}

// A context of the parent's size that records its overlay fills.
struct OverlayRecorder : SizedContext
{
    int fills = 0;
    // Stays -1 until a fill arrives, so a missing fill cannot pass for a real mode.
    int modeAtFill = -1;
    QZ_Colour* colour = nullptr;
    QZ_Rect area;
    OverlayRecorder() : SizedContext(20, 20) {}
    int fillPolygonWithColour(QZ_Point* points, int n, QZ_Colour* c) override
    {
        ++fills;
        // The mode has to be read during the call, because the filter puts the old one back before
        // its draw returns.
        modeAtFill = getBlendMode();
        colour = c;
        area.setToPoints(points, n);
        return SizedContext::fillPolygonWithColour(points, n, c);
    }
};

// The values index the name table in the output operator, so a new kind needs its name there at
// the same position.
enum Kind
{
    kStandard,
    kBump,
    kShadow,
    kNoise
};
// Boost prints the sample of a data test case when it reports on it, and needs this operator to do
// so.
std::ostream& operator<<(std::ostream& os, Kind kind)
{
    static const char* const names[] = {"standard", "bump", "shadow", "noise"};
    return os << names[kind];
}

// One filter of each kind, set to change a mid-grey square visibly.
QZ_ViewControl* makeFilter(Kind kind, QZ_ViewMan* viewMan, QZ_Colour* red)
{
    // The filter returned belongs to the caller until it is added to a pane; the test without a
    // parent deletes it itself.
    switch (kind)
    {
    // Without an overlay colour this filter changes nothing at its initial values, so the checks
    // for a visible change would fail for it.
    case kStandard: {
        auto* f = new TestStandard(viewMan, QZ_Rect{});
        f->setColour(red, 0);
        return f;
    }
    case kBump:
        return new TestBump(viewMan, QZ_Rect{});
    case kShadow:
        return new TestShadow(viewMan, QZ_Rect{});
    case kNoise:
        return new QZ_View_PNoise(viewMan, QZ_Rect{});
    }
    return nullptr;
}
} // namespace

BOOST_AUTO_TEST_SUITE(filter_controls)

BOOST_DATA_TEST_CASE(filters_runOnlyWhenLiveAndInTheDirtyArea, bdata::make({kStandard, kBump, kShadow, kNoise}),
                     kind)
{
    LightingViewMan v;
    auto* pane = new OffscreenPane(&v.viewMan, QZ_Rect{100, 50, 20, 20});
    QZ_ViewControl* filter = makeFilter(kind, &v.viewMan, v.red);
    pane->addControl(filter, QZ_ViewControl::kAllLayers, true);
    makeLive(pane);
    // Runs before each draw, so every step starts from the same square and a change made by one
    // step cannot be taken for the next one's.
    auto reset = [&] {
        pane->image.fill(QZ_Pixel{});
        drawSquare(pane->image);
    };
    // Compares the whole image with a freshly drawn square, so a change outside the square counts
    // too.
    auto changed = [&] {
        SizedContext reference(20, 20);
        drawSquare(reference);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                if (!(pane->image.getPixel(x, y) == reference.getPixel(x, y)))
                    return true;
        return false;
    };
    QZ_Rect everything{0, 0, 1000, 1000};

    // New controls are in edit mode: nothing runs.
    makeLive(filter);
    // The control was made live just before, which leaves edit mode as the only thing that can
    // hold the filter back.
    filter->setState(QZ_ControlState::kEditMode);
    reset();
    filter->drawTree(nullptr, &everything, true, false, false);
    BOOST_TEST(!changed());

    // Leaves edit mode again, so that this time invisibility alone has to stop the filter.
    filter->setState(0);
    filter->setVisible(false, QZ_ViewControl::kAllLayers, false);
    reset();
    filter->drawTree(nullptr, &everything, true, false, false);
    BOOST_TEST(!changed());

    // Visible, but the dirty area lies elsewhere.
    makeLive(filter);
    // The pane covers x 100 to 120 and y 50 to 70, far from this area.
    QZ_Rect elsewhere{500, 500, 10, 10};
    reset();
    filter->drawTree(nullptr, &elsewhere, true, false, false);
    BOOST_TEST(!changed());

    // Touching the parent's edge counts.
    QZ_Rect touching{120, 70, 5, 5};
    reset();
    filter->drawTree(nullptr, &touching, true, false, false);
    // The dirty area shares just the corner point (120, 70) with the pane. The filter's own bounds
    // are empty, so it is the parent's area that counts. This step also shows that each kind does
    // change the square, without which the three checks above would prove nothing.
    BOOST_TEST(changed());
    delete pane;
}

BOOST_DATA_TEST_CASE(filters_withoutAParentDoNothing, bdata::make({kStandard, kBump, kShadow, kNoise}), kind)
{
    LightingViewMan v;
    QZ_ViewControl* filter = makeFilter(kind, &v.viewMan, v.red);
    makeLive(filter);
    // Has the size the filters would accept beside a 20 x 20 parent, so the missing parent is what
    // keeps them from drawing.
    SizedContext passed(20, 20);
    drawSquare(passed);
    QZ_Rect everything{0, 0, 1000, 1000};
    filter->drawTree(&passed, &everything, true, false, false);
    SizedContext reference(20, 20);
    drawSquare(reference);
    // Together the two counts pin down the result: 36 pixels still have the square's colour, and
    // no other pixel has become non-zero.
    BOOST_TEST(passed.countPixels(QZ_Pixel{200, 100, 50, 255}) == 36);
    BOOST_TEST(passed.countNonZero() == 36);
    delete filter;
}

BOOST_AUTO_TEST_CASE(filters_traceWhenTheParentsImageHasNoPixels)
{
    TraceCapture trace;
    LightingViewMan v;
    auto* pane = new OffscreenPane(&v.viewMan, QZ_Rect{0, 0, 20, 20});
    // Set before any filter draws, so each of the four finds a parent whose image has no pixels
    // and has to report it instead of painting.
    pane->offscreen = OffscreenPane::kNoPixels;
    makeLive(pane);
    for (Kind kind : {kStandard, kBump, kShadow, kNoise})
    {
        QZ_ViewControl* filter = makeFilter(kind, &v.viewMan, v.red);
        pane->addControl(filter, QZ_ViewControl::kAllLayers, false);
        makeLive(filter);
        QZ_Rect everything{0, 0, 1000, 1000};
        // Each filter is drawn through its own tree, so the four messages come from four separate
        // draws although all filters share one pane.
        filter->drawTree(nullptr, &everything, true, false, false);
    }
    BOOST_TEST(trace.contains("Standard on NULL"));
    BOOST_TEST(trace.contains("Bump on NULL"));
    BOOST_TEST(trace.contains("Perlin on NULL"));
    BOOST_TEST(trace.contains("QZ_View_Shadow::paintShadow without OffScreenContext"));
    delete pane;
}

BOOST_AUTO_TEST_CASE(standard_atItsInitialValuesChangesNothing)
{
    PaneWithFilter<TestStandard> f;
    // A gradient has many different red and green values, so a slight change in either channel
    // would show, where a single flat colour might happen to map to itself.
    fillGradient(f.pane->image);
    const auto before = f.snapshot();
    f.draw();
    BOOST_TEST((f.snapshot() == before));
}

// The operator ^ pairs the two lists item by item, giving three cases: 4 expects 4, 0 expects the
// context's own 3, and 2 expects 2.
BOOST_DATA_TEST_CASE(standard_overlayFillsTheParentInItsBlendMode,
                     bdata::make({4, 0, 2}) ^ bdata::make({4, 3, 2}), mode, expectedMode)
{
    PaneWithFilter<TestStandard> f;
    OverlayRecorder passed;
    f.filter->setColour(f.v.red, 0);
    f.filter->colourBlendMode = mode;
    passed.setBlendMode(3); // mode 0 leaves this one in force
    f.draw(&passed);
    // Has to stop the test on failure, since the checks below read what the recorder stored during
    // the fill.
    BOOST_TEST_REQUIRE(passed.fills == 1);
    BOOST_TEST(passed.modeAtFill == expectedMode);
    BOOST_TEST(passed.colour == f.v.red);
    // The filled area is the pane's rectangle in GUI coordinates, not the filter's own 10 x 4
    // bounds.
    BOOST_TEST(passed.area.x == 100.0f);
    BOOST_TEST(passed.area.y == 50.0f);
    BOOST_TEST(passed.area.w == 20.0f);
    BOOST_TEST(passed.area.h == 20.0f);
    // The filter must hand the context back in the mode it found, also after setting one of its
    // own.
    BOOST_TEST(passed.getBlendMode() == 3);
}

BOOST_AUTO_TEST_CASE(standard_withoutOverlayColourFillsNothing)
{
    PaneWithFilter<TestStandard> f;
    OverlayRecorder passed;
    f.draw(&passed);
    BOOST_TEST(passed.fills == 0);
}

BOOST_AUTO_TEST_CASE(standard_usesThePassedContextWhenItHasTheParentsSize)
{
    PaneWithFilter<TestStandard> f;
    f.filter->setColour(f.v.red, 0);
    f.filter->colourBlendMode = 1;
    SizedContext passed(20, 20);
    // The overlay polygon starts at GUI (100, 50), which this origin moves to pixel (0, 0).
    // Without it the fill would miss the 20 x 20 image.
    passed.setOrigin(-100, -50); // the parent's area lands on the image
    f.draw(&passed);
    // All 20 * 20 pixels are red, and the pane's image stays empty because the passed context took
    // its place.
    BOOST_TEST(passed.countPixels(QZ_Pixel{255, 0, 0, 255}) == 400);
    BOOST_TEST(f.pane->image.countNonZero() == 0);
    // Another size: the parent's own image.
    SizedContext small(10, 10);
    f.draw(&small);
    BOOST_TEST(small.countNonZero() == 0);
}

BOOST_AUTO_TEST_CASE(bump_leavesUniformAlphaAlone)
{
    PaneWithFilter<TestBump> f;
    // The colours vary but alpha is 255 everywhere, so this shows that the filter lights slopes in
    // alpha and ignores those in colour.
    fillGradient(f.pane->image);
    const auto before = f.snapshot();
    // The image's border reads transparent neighbours: compare the inside only.
    f.draw();
    const auto after = f.snapshot();
    // Rows and columns 1 to 18 leave out the outer ring of pixels, whose neighbours lie partly
    // beyond the image.
    for (int y = 1; y < 19; ++y)
        for (int x = 1; x < 19; ++x)
            BOOST_TEST_REQUIRE(after[y * 20 + x] == before[y * 20 + x], "pixel " << x << "," << y);
}

BOOST_AUTO_TEST_CASE(bump_brightensEdgesFacingTheTopLeftAndDarkensTheOthers)
{
    PaneWithFilter<TestBump> f;
    // Mid-grey leaves room for both a brighter and a darker result; a channel near 0 or 255 could
    // be cut off at the limit.
    drawSquare(f.pane->image, QZ_Pixel{100, 100, 100, 255});
    f.draw();
    const QZ_Pixel topLeft = f.pane->image.getPixel(7, 7);
    const QZ_Pixel bottomRight = f.pane->image.getPixel(12, 12);
    BOOST_TEST(int(topLeft.r) > 100);
    BOOST_TEST(int(bottomRight.r) < 100);
    // Pixel (10, 10) has only opaque neighbours, so nothing slopes there. The extra parentheses
    // keep the macro from splitting its argument at the commas inside the braces.
    BOOST_TEST(f.pane->image.getPixel(10, 10) == (QZ_Pixel{100, 100, 100, 255}));
}

// Angle and distance keep their initial values, which move the shadow by (2, 2). The square covers
// 7 to 12 on both axes, so its shadow covers 9 to 14.
BOOST_AUTO_TEST_CASE(shadow_fallsToTheBottomRightAtFortyFiveDegrees)
{
    TraceCapture trace;
    PaneWithFilter<TestShadow> f;
    drawSquare(f.pane->image);
    f.filter->blur = 0.0f; // coefficient 1: the map is not smoothed
    f.filter->alpha = 1.0f;
    f.draw();
    // The trace gives the offset with the opposite sign to the direction in which the shadow
    // falls.
    BOOST_TEST(trace.contains("painting Shadow -2 -2"));
    // Beside the square, moved by (2, 2): opaque black.
    BOOST_TEST(f.pane->image.getPixel(14, 14) == (QZ_Pixel{0, 0, 0, 255}));
    // Column 13 is the first one right of the square and row 9 the shadow's top row, so this pixel
    // checks the upper edge of the visible strip.
    BOOST_TEST(f.pane->image.getPixel(13, 9) == (QZ_Pixel{0, 0, 0, 255}));
    // Above and left of the square nothing falls.
    BOOST_TEST(f.pane->image.getPixel(6, 6) == QZ_Pixel{});
    // Pixel 15 is one past the shadow's last row and column, which shows that an unsmoothed shadow
    // does not spread. At (10, 10) square and shadow overlap, and the square must stay on top.
    BOOST_TEST(f.pane->image.getPixel(15, 15) == QZ_Pixel{});
    BOOST_TEST(f.pane->image.getPixel(10, 10) == (QZ_Pixel{200, 100, 50, 255}));
}

BOOST_AUTO_TEST_CASE(shadow_withFullBlurDrawsNothing)
{
    PaneWithFilter<TestShadow> f;
    drawSquare(f.pane->image);
    const auto before = f.snapshot();
    // The opposite end of the range from the test above, where blur 0 leaves the shadow at full
    // strength.
    f.filter->blur = 1.0f;
    f.draw();
    BOOST_TEST((f.snapshot() == before));
}

BOOST_AUTO_TEST_CASE(shadow_highlightBelowOneDrawsNothingButBuildsTheEdgeMap)
{
    TraceCapture trace;
    PaneWithFilter<TestShadow> f;
    drawSquare(f.pane->image);
    const auto before = f.snapshot();
    // Switches the drop shadow off, so any changed pixel would have to come from the highlight
    // pass.
    f.filter->alpha = 0.0f;
    f.filter->highLight = 0.9f;
    f.draw();
    BOOST_TEST((f.snapshot() == before));
    // The unchanged image alone could also mean that the pass was skipped. The traces show that it
    // built its map and ran to the end over the 20 x 20 image.
    BOOST_TEST(trace.contains("h/v "));
    BOOST_TEST(trace.contains("done painting Highlight 20 20"));
}

BOOST_AUTO_TEST_CASE(shadow_highlightAndShadeLightenAndDarkenOppositeEdges)
{
    PaneWithFilter<TestShadow> f;
    drawSquare(f.pane->image, QZ_Pixel{100, 100, 100, 255});
    f.filter->alpha = 0.0f;
    f.filter->depth = 0.5f; // the edge map ramps up over a few pixels from each side
    f.filter->highLight = 2.0f;
    f.filter->shade = 2.0f;
    f.draw();
    // Counts pixels on either side of the original 100. It only requires that both kinds occur
    // within the square and does not check on which edge.
    int lighter = 0, darker = 0;
    for (int y = 7; y < 13; ++y)
        for (int x = 7; x < 13; ++x)
        {
            const int r = f.pane->image.getPixel(x, y).r;
            lighter += r > 100;
            darker += r < 100;
        }
    BOOST_TEST(lighter > 0);
    BOOST_TEST(darker > 0);
}

BOOST_AUTO_TEST_CASE(shadow_isTheSameOnEveryPaintAndItsMaskIsClear)
{
    PaneWithFilter<TestShadow> f;
    drawSquare(f.pane->image);
    f.draw();
    const auto first = f.snapshot();
    BOOST_TEST_REQUIRE(f.filter->getMaskBuffer() != nullptr);
    // One entry for each of the 20 x 20 pixels. A mask that kept values from this paint could leak
    // into the next one.
    for (int i = 0; i < 400; ++i)
        BOOST_TEST_REQUIRE(int(f.filter->getMaskBuffer()[i]) == 0);
    // The first paint left its shadow in the image, so the square is drawn afresh. With equal
    // input, any difference in the second result must come from state kept in the filter.
    f.pane->image.fill(QZ_Pixel{});
    drawSquare(f.pane->image);
    f.draw();
    BOOST_TEST((f.snapshot() == first));
}

BOOST_AUTO_TEST_CASE(shadow_reallocatesItsBuffersWhenTheImageChangesSize)
{
    PaneWithFilter<TestShadow> f;
    // The first paint sizes the buffers to the pane's 20 x 20 image. The next call passes an image
    // of unequal width and height, so swapped dimensions would be noticed.
    f.draw();
    BOOST_TEST(f.filter->getBufferWidth() == 20);
    SizedContext other(8, 6);
    f.filter->paintShadow(&other, nullptr);
    BOOST_TEST(f.filter->getBufferWidth() == 8);
    BOOST_TEST(f.filter->getBufferHeight() == 6);
}

BOOST_AUTO_TEST_CASE(shadow_blurScalesTheMapByTheFourthPowerOfTheGain)
{
    PaneWithFilter<TestShadow> f;
    // Must come first: painting is what gives the filter its buffers, and the calls below work on
    // them directly.
    f.draw(); // 20 x 20 buffers
    SizedContext opaque(20, 20);
    opaque.fill(QZ_Pixel{0, 0, 0, 200});
    f.filter->buildEdgeMap(&opaque, 1, 1, 0.0f); // depth 0: the alpha image unchanged
    // Index 210 is row 10, column 10 of a 20-wide map, well away from the borders.
    BOOST_TEST(int(f.filter->getShadowBuffer()[210]) == 200);
    // With coefficient 1 there is no smoothing, so only the gain acts: 200 * 0.5^4 = 12.5, which
    // is stored as 12.
    f.filter->blurShadowMap(1.0f, 0.5f);
    BOOST_TEST(int(f.filter->getShadowBuffer()[210]) == 12); // 200 / 16 with truncations
}

BOOST_AUTO_TEST_CASE(pnoise_replacesTheParentsImageByGreyNoiseUnderItsAlpha)
{
    TraceCapture trace;
    PaneWithFilter<QZ_View_PNoise> f;
    drawSquare(f.pane->image);
    f.draw();
    BOOST_TEST(trace.contains("start perlin"));
    BOOST_TEST(trace.contains("finish perlin"));
    BOOST_TEST(f.pane->image.getPixel(0, 0) == QZ_Pixel{});
    // The square was (200, 100, 50), so equal channels here prove that its colour was replaced,
    // while alpha 255 proves that its coverage was kept.
    const QZ_Pixel inside = f.pane->image.getPixel(9, 9);
    BOOST_TEST(int(inside.a) == 255);
    BOOST_TEST((inside.r == inside.g && inside.g == inside.b));
}

BOOST_AUTO_TEST_SUITE_END()

namespace
{
// One row per control type. The factory and the type record are compared by address with what the
// created control reports, so each row must name the members of the same class.
struct TypeRow
{
    const char* typeName;
    QZ_ControlFactory factory;
    const ControlTypeInfo* info;
    const char* namePrefix;
};
std::ostream& operator<<(std::ostream& os, const TypeRow& row)
{
    return os << row.typeName;
}
const TypeRow kTypeRows[] = {
    {"StandardFilter", &QZ_View_StandardFilter::create, &QZ_View_StandardFilter::typeInfo, "Standard Filter "},
    {"BumpFilter", &QZ_View_BumpFilter::create, &QZ_View_BumpFilter::typeInfo, "Bump "},
    {"Shadow", &QZ_View_Shadow::create, &QZ_View_Shadow::typeInfo, "Shadow "},
    {"PNoise", &QZ_View_PNoise::create, &QZ_View_PNoise::typeInfo, "PNoise "},
    {"ViewLight", &QZ_ViewLight::create, &QZ_ViewLight::typeInfo, "ViewLight "},
    {"ViewPrimitive", &QZ_ViewPrimitive::create, &QZ_ViewPrimitive::typeInfo, "ViewPrimitive "},
};
} // namespace

// Opens the same suite a second time; Boost adds these cases to the ones above.
BOOST_AUTO_TEST_SUITE(filter_controls)

BOOST_DATA_TEST_CASE(skinTypes_makeTheirClassAndReadEveryPropertyBackByName, bdata::make(kTypeRows), row)
{
    LightingViewMan v;
    // The control is created at the default size from its type record, and each type in the table
    // is expected to be 128 wide.
    const QZ_Rect r{0, 0, row.info->defaultWidth, row.info->defaultHeight};
    QZ_ViewControl* control = row.factory(&v.viewMan, &r);
    BOOST_TEST(std::string(row.info->typeName) == row.typeName);
    BOOST_TEST(control->getControlTypeInfo() == row.info);
    BOOST_TEST(control->getFactory() == row.factory);
    BOOST_TEST(r.w == 128.0f);
    // Finding the prefix at position 0 is a starts-with test; whatever follows the prefix in the
    // name is left open.
    BOOST_TEST(std::string(control->getName()).rfind(row.namePrefix, 0) == 0);

    QZ_PropertyDescriptor table[kQZ_MaxProperties];
    const int count = control->getProperties(table);
    BOOST_TEST(count > 1);
    for (int i = 0; i < count; ++i)
    {
        // The descriptor's value pointer leads to the control's own field, so reading through it
        // after setProperty shows what was really stored. Integers with a list of names are passed
        // over here, since they are written by name, as the blend mode test below does.
        const QZ_PropertyDescriptor& d = table[i];
        if (d.type == QZ_PropertyDescriptor::kFloat)
        {
            // 0.75 has an exact binary form, so the parsed value can be compared with == and needs
            // no tolerance.
            control->setProperty(d.name, 0, "0.75");
            BOOST_TEST(*static_cast<float*>(d.value) == 0.75f, d.name);
        }
        else if (d.type == QZ_PropertyDescriptor::kInt && !d.names)
        {
            control->setProperty(d.name, 0, "1");
            BOOST_TEST(*static_cast<std::int32_t*>(d.value) == 1, d.name);
        }
        else if (d.type == QZ_PropertyDescriptor::kBool)
        {
            // Writes the opposite of the current value, so a property that ignored the write could
            // not pass on its initial value.
            const bool before = *static_cast<bool*>(d.value);
            control->setProperty(d.name, 0, before ? "NO" : "YES");
            BOOST_TEST(*static_cast<bool*>(d.value) == !before, d.name);
        }
    }
    delete control;
}

BOOST_AUTO_TEST_CASE(pnoise_limitsASkinsOctaveCountToItsRange)
{
    TraceCapture trace;
    PaneWithFilter<QZ_View_PNoise> f;
    drawSquare(f.pane->image);
    // Fits a 32-bit integer, so it is stored as written. The limit applies when drawing, and the
    // warning therefore still shows the full number.
    f.filter->setProperty("Octaves", 0, "2000000000");
    f.draw(); // would take hours with the count as read
    BOOST_TEST(trace.contains("WARNING: PNoise Octaves 2000000000 outside 1..9, using 9"));
    BOOST_TEST(int(f.pane->image.getPixel(9, 9).a) == 255);
}

BOOST_AUTO_TEST_CASE(standard_blendModeIsWrittenAndReadByName)
{
    LightingViewMan v;
    TestStandard filter(&v.viewMan, QZ_Rect{});
    // The initial mode differs from the 2 that "multiply" stands for, so the second check can only
    // pass if the name was looked up and stored.
    BOOST_TEST(filter.colourBlendMode == 4);
    filter.setProperty("Colour Blend Mode", 0, "multiply");
    BOOST_TEST(filter.colourBlendMode == 2);
}

BOOST_AUTO_TEST_SUITE_END()
