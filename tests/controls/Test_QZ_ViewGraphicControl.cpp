// The graphic control: its scaled image, filters and noise, wheel targets, blend modes and layout.
#include "ControlsFixture.h"
#include "RecordingContext.h"
#include "TraceCapture.h"
#include "QZ_AGG_Context.h"
#include "QZ_Graphic.h"
#include "QZ_MenuItem.h"
#include "QZ_ViewGraphicControl.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <string>

using ControlsTest::Editor;
using ControlsTest::written;

namespace
{
// A graphic of a natural size that paints its rectangle opaque red.
class RedGraphic : public QZ_Graphic
{
public:
    RedGraphic(QZ_ViewMan* viewMan, float w, float h) : QZ_Graphic(viewMan, 0)
    {
        setName("red square");
        setWidth(w);
        setHeight(h);
    }
    // Ignores the floats and colours, so the red is the same in every state. The rectangle is
    // const here, so a local copy is what gets passed to fillRect by address.
    void drawState(QZ_Context* context, const QZ_Rect& r, float, float, float, QZ_Colour*, QZ_Colour*) override
    {
        // Read from either end the bytes are FF 00 00 FF, so this is opaque red in both RGBA and
        // ABGR order.
        context->setColourHex(0xFF0000FFu);
        QZ_Rect area = r;
        context->fillRect(&area);
    }
};

// A 128 x 128 graphic control at (0, 0) with a red 64 x 64 "EditImage".
struct GraphicEditor : Editor
{
    QZ_ViewGraphicControl* control = nullptr;
    RedGraphic* image = nullptr;

    // The image is registered with the view manager before the control takes it into slot 1. At
    // scale 1 the 64 pixel image leaves a 32 pixel margin on each side of the 128 pixel control.
    GraphicEditor()
    {
        control = add(new QZ_ViewGraphicControl(&viewMan, QZ_Rect{0, 0, 128, 128}));
        control->setEditMode(false);
        image = new RedGraphic(&viewMan, 64, 64);
        viewMan.addGraphic(image);
        control->setGraphic(image, 1);
    }
    // Stands in for a pick from the context menu. The choice number goes into the upper 16 bits of
    // the value and 5 into the lower ones: 50 + n picks wheel target n, 100 + n blend mode n, 200
    // + n scale algorithm n. Returns what the control answers.
    bool choose(int high)
    {
        QZ_MenuItem item{"", 0, (high << 16) | 5, nullptr, 0};
        QZ_Point point{10, 10};
        return control->handleMenuCommand(&point, 0, 1, &item);
    }
};

// The limits leave room for small changes from scaling and blending. An untouched transparent
// pixel fails on alpha as well as on red.
bool isRed(QZ_AGG_Context& context, int x, int y)
{
    const QZ_Pixel p = context.getPixel(x, y);
    return p.r > 200 && p.g < 40 && p.b < 40 && p.a > 200;
}
} // namespace

BOOST_AUTO_TEST_SUITE(QZ_ViewGraphicControlSuite)

struct ScaleRow
{
    float scale;
    float x, y, w, h;
};
// Each side is 64 * scale and the rest is split evenly: 0.5 gives 32, and (128 - 32) / 2 = 48. At
// 0.1 the 6.4 must become a whole 6, which puts the corner at (128 - 6) / 2 = 61.
const ScaleRow kScaleRows[] = {{2.0f, 0, 0, 128, 128}, {0.5f, 48, 48, 32, 32}, {1.0f, 32, 32, 64, 64}, {0.1f, 61, 61, 6, 6}};
// Boost prints the sample of a data test through this operator, so each row type in these tests
// needs one.
std::ostream& operator<<(std::ostream& out, const ScaleRow& row)
{
    return out << "scale " << row.scale;
}

BOOST_DATA_TEST_CASE(scale_centresTheImageInTheControl, boost::unit_test::data::make(kScaleRows), row)
{
    GraphicEditor editor;
    // Setting 0 is the scale. The target is asked for without any draw, so it has to follow from
    // the setting alone.
    editor.control->setSetting(0, row.scale);
    const QZ_Rect r = editor.control->getImageTarget();
    BOOST_TEST(r.x == row.x);
    BOOST_TEST(r.y == row.y);
    BOOST_TEST(r.w == row.w);
    BOOST_TEST(r.h == row.h);
}

BOOST_AUTO_TEST_CASE(draw_composesTheScaledImageIntoTheScreen)
{
    GraphicEditor editor;
    // Half size puts the image at 48 to 80 in both directions: 49 lies just inside, 40 and 100 lie
    // outside.
    editor.control->setSetting(0, 0.5f);
    QZ_AGG_Context screen(128, 128);
    editor.control->draw(&screen);
    BOOST_TEST(isRed(screen, 64, 64));
    BOOST_TEST(isRed(screen, 49, 49));
    BOOST_TEST(!isRed(screen, 40, 40));
    BOOST_TEST(!isRed(screen, 100, 64));
    BOOST_REQUIRE(editor.control->getImageContext() != nullptr);
    // The image context keeps the natural width of 64 although the image appears 32 wide on the
    // screen.
    BOOST_TEST(editor.control->getImageContext()->getWidth() == 64);

    // Full size after a second draw: the contexts are kept.
    QZ_Context* background = editor.control->getBackgroundContext();
    editor.control->setSetting(0, 2.0f);
    // A fresh screen, so red left by the first draw cannot satisfy the checks near the corners.
    QZ_AGG_Context again(128, 128);
    editor.control->draw(&again);
    BOOST_TEST(editor.control->getBackgroundContext() == background);
    BOOST_TEST(isRed(again, 2, 2));
    BOOST_TEST(isRed(again, 125, 125));
}

BOOST_AUTO_TEST_CASE(draw_withFiltersAndNoise_staysWithinTheControl)
{
    GraphicEditor editor;
    // Several settings are raised together, so the draw goes through them in combination and not
    // one at a time.
    editor.control->setSetting(1, 3.0f);
    editor.control->setSetting(2, 0.5f);
    editor.control->setSetting(4, 1.5f);
    editor.control->setSetting(7, 3.0f);
    editor.control->setSetting(8, 1.5f);
    // Larger than the 128 pixel control, so that (150, 150) is on the screen but outside the
    // control. The check relies on a new context starting with alpha 0.
    QZ_AGG_Context screen(200, 200);
    editor.control->draw(&screen);
    // Nothing is drawn outside the control's bounds.
    BOOST_TEST(screen.getPixel(150, 150).a == 0);
}

struct WheelRow
{
    int target;
    float start;
    float amount;
    int turns;
    float expected;
};
// Target 7 moves by 1 and stops at 0 and 8, so twelve turns from 0 end at 8. Target 1 stops at 1
// and 5, target 9 at 20. An amount of 0 still counts as a step up: target 0 goes from 1.0 to 1.1.
const WheelRow kWheelRows[] = {
    {7, 0.0f, 1.0f, 1, 1.0f},   {7, 0.0f, 1.0f, 2, 2.0f}, {7, 0.0f, 1.0f, 12, 8.0f}, {7, 0.0f, -1.0f, 3, 0.0f},
    {1, 1.0f, -1.0f, 5, 1.0f},  {1, 4.99f, 1.0f, 5, 5.0f}, {0, 1.0f, 0.0f, 1, 1.1f}, {9, 19.0f, 3.0f, 4, 20.0f},
};
std::ostream& operator<<(std::ostream& out, const WheelRow& row)
{
    return out << "target " << row.target << " from " << row.start << " x" << row.turns;
}

BOOST_DATA_TEST_CASE(wheel_stepsTheTargetWithinItsRange, boost::unit_test::data::make(kWheelRows), row)
{
    GraphicEditor editor;
    // The wheel acts on the chosen target, so the choice has to come before the turns.
    editor.choose(50 + row.target);
    editor.control->setSetting(row.target, row.start);
    for (int i = 0; i < row.turns; ++i)
        editor.control->mouseWheel(row.amount, 0);
    // The relative tolerance absorbs float rounding in steps such as 1.0 + 0.1.
    BOOST_TEST(editor.control->getSetting(row.target) == row.expected, boost::test_tools::tolerance(0.0001f));
}

BOOST_AUTO_TEST_CASE(wheel_tracesTheTargetAndItsValue)
{
    GraphicEditor editor;
    // 57 is 50 + 7, so the wheel drives setting 7. One turn adds 1, and the traced 1.00 therefore
    // also shows that the setting starts at 0.
    editor.choose(57);
    TraceCapture trace;
    editor.control->mouseWheel(1.0f, 0);
    BOOST_TEST(trace.contains("perlinN: 1.00"));
}

BOOST_AUTO_TEST_CASE(contextMenu_listsTargetsBlendModesAndAlgorithms)
{
    GraphicEditor editor;
    // A press with 0 is not taken and builds no menu; the press with 2 below opens it.
    BOOST_TEST(!editor.control->mouseDown(QZ_Point{10, 10}, 0));
    BOOST_TEST(editor.viewMan.getMenuItemCount() == 0);
    editor.control->mouseDown(QZ_Point{10, 10}, 2);
    int targets = 0, blends = 0, algorithms = 0, checked = 0;
    // Menu items are counted from 1, so the last index equals the count.
    for (int i = 1; i <= editor.viewMan.getMenuItemCount(); ++i)
    {
        const QZ_MenuItem* item = editor.viewMan.getMenuItem(i);
        // Submenu headings are not choices, so their values must not enter the counts.
        if (item->flags & QZ_MenuFlags::kSubMenu)
            continue;
        // The cast to unsigned comes before the shift, so a value with the top bit set is not
        // sign-extended into a negative number.
        const int high = static_cast<int>(static_cast<std::uint32_t>(item->value) >> 16);
        targets += high >= 50 && high < 60;
        blends += high >= 100 && high < 111;
        algorithms += high >= 200 && high < 208;
        checked += (item->flags & QZ_MenuFlags::kChecked) != 0;
    }
    BOOST_TEST(targets == 10);
    BOOST_TEST(blends == 11);
    BOOST_TEST(algorithms == 8);
    // Three groups with one current choice each make three checks; the test looks at the sum, not
    // at which group holds them.
    BOOST_TEST(checked == 3);
}

BOOST_AUTO_TEST_CASE(blendModeChoice_selectedLeavesTheWheelTarget)
{
    GraphicEditor editor;
    editor.choose(53);
    // 100 is blend mode 0, "selected". Taking it must leave target 3 from the choice of 53 in
    // place.
    BOOST_TEST(editor.choose(100));
    BOOST_TEST(editor.control->getBlendMode() == 0);
    BOOST_TEST(editor.control->getWheelTarget() == 3);
    BOOST_TEST(editor.choose(204));
    BOOST_TEST(editor.control->getScaleAlgorithm() == 4);
}

struct BlendRow
{
    const char* value;
    int expected;
    bool written;
};
// Mode 0, "selected", writes no skin line. An unknown name leaves the mode at 1, the value the
// control starts with, and that mode is then written as "normal".
const BlendRow kBlendRows[] = {
    {"normal", 1, true}, {"selected", 0, false}, {"difference", 9, true}, {"no such mode", 1, true}, {"", 1, true},
};
std::ostream& operator<<(std::ostream& out, const BlendRow& row)
{
    return out << "'" << row.value << "'";
}

BOOST_DATA_TEST_CASE(blendModeLine_readsNamesAndKeepsTheModeForUnknownOnes, boost::unit_test::data::make(kBlendRows),
                     row)
{
    GraphicEditor editor;
    editor.control->setName("G");
    TraceCapture trace;
    editor.control->setProperty("blendMode", 0, row.value);
    BOOST_TEST(editor.control->getBlendMode() == row.expected);
    // A lambda cannot capture the member editor.control by its name, so the pointer is copied to a
    // local first.
    QZ_ViewGraphicControl* control = editor.control;
    const std::string lines = written([control](std::FILE* f) { control->writeControl(f); });
    const bool hasLine = lines.find("name='blendMode'") != std::string::npos;
    BOOST_TEST(hasLine == row.written);
    if (row.expected > 0)
        BOOST_TEST(lines.find(std::string("\nPROPERTY control='G' name='blendMode' id='0' value='") +
                              (row.expected == 9 ? "difference" : "normal") + "'") != std::string::npos);
    // "normal" also ends at mode 1 but is a known name, so the message is not expected for it.
    if (row.expected == 1 && std::string(row.value) != "normal")
        BOOST_TEST(trace.contains("unknown blendMode"));
}

BOOST_AUTO_TEST_CASE(layout_resizesTheBackgroundContext)
{
    GraphicEditor editor;
    QZ_AGG_Context screen(256, 256);
    // The first draw creates the background context; without it there would be nothing to resize.
    editor.control->draw(&screen);
    // 128 + 32 = 160 and 128 + 16 = 144. No second draw follows, so the resize has to happen in
    // the layout itself.
    editor.control->growBy(0, 0, 32, 16, false);
    BOOST_REQUIRE(editor.control->getBackgroundContext() != nullptr);
    BOOST_TEST(editor.control->getBackgroundContext()->getWidth() == 160);
    BOOST_TEST(editor.control->getBackgroundContext()->getHeight() == 144);
}

BOOST_AUTO_TEST_SUITE_END()
