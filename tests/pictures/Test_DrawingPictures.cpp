// Small pictures of drawings the product's own skin does not use, each in a whole headless
// editor on an inline skin, painted through the editor window and compared with a reference
// in tests/pictures/reference: a knob with blend modes, a rotating pointer and a background
// that follows the value, at three values; the patch-cable sockets; the data graph's glow,
// fire and wind trails; the graphic control's blur, gamma and noise chain.
#include "BlockViewInterface.h"
#include "EditorHarness.h"
#include "PictureCheck.h"
#include "QZ_ViewGraphicControl.h"
#include "QZ_View_DataGraph.h"
#include "QZ_View_Knob.h"
#include "QZ_View_Wires.h"

#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <cmath>
#include <vector>
#include <string>

using EditorTest::EditorHarness;
using PictureTest::Picture;

namespace
{
Picture windowPart(EditorHarness& editor, int x, int y, int w, int h)
{
    editor.paint();
    return PictureTest::crop(editor.headless().surface(), x, y, w, h);
}

void check(const std::string& name, const Picture& picture)
{
    const std::string problem = PictureTest::compareWithReference(name, picture);
    BOOST_TEST(problem.empty(), problem);
}

const std::string kPanel = "COLOUR name='tPanel' rgba='2a2e35ff'\n"
                           "CONTROL type='Pane' name='Panel' bounds='0 0 200 80'\n"
                           "PROPERTY control='Panel' name='colours' id='0' value='tPanel'\n";

// A full disc, or a ring when inner > 0, of one colour or running through three.
std::string disc(const std::string& name, float inner, float outer, const char* c0, const char* c1, const char* c2,
                 int start = 0, int extent0 = 360, int extent1 = 360)
{
    std::string s = "GRAPHIC type='circ' name='" + name + "' path='1'\n";
    auto property = [&](const char* key, int id, const std::string& value) {
        s += "GR_PROPERTY graphic='" + name + "' name='" + key + "' id='" + std::to_string(id) + "' value='" + value +
             "'\n";
    };
    property("angles", 0, std::to_string(start));
    property("angles", 1, std::to_string(extent0));
    property("angles", 2, std::to_string(start));
    property("angles", 3, std::to_string(extent1));
    for (int id : {0, 2})
    {
        property("radius", id, std::to_string(inner));
        property("radius", id + 1, std::to_string(outer));
    }
    property("colour", 0, c0);
    property("colour", 1, c1);
    property("colour", 2, c2);
    return s;
}
} // namespace

BOOST_AUTO_TEST_SUITE(drawing_pictures)

// Three knobs at 0, 0.5 and 1: the background disc takes the value's colour, the arc is
// screened over it, and the pointer dot rotates around the centre in difference mode.
BOOST_AUTO_TEST_CASE(aKnobWithBlendModesAndARotatingPointer_atThreeValues)
{
    EditorHarness editor;
    const char* names[] = {"A", "B", "C"};
    const float values[] = {0.0f, 0.5f, 1.0f};
    for (int i = 0; i < 3; ++i)
        editor.provider.addParameter("Fx", names[i], values[i], k_float, 0.0f, 1.0f);
    for (QZ_ParameterInfo& p : editor.provider.parameters)
        p.curve = 0.5f;
    std::string skin = "COLOUR name='tLow' rgba='2050c0ff'\n"
                       "COLOUR name='tMid' rgba='40b070ff'\n"
                       "COLOUR name='tHigh' rgba='d04040ff'\n"
                       "COLOUR name='tArc' rgba='f0b030c0'\n"
                       "COLOUR name='tDot' rgba='ffffffff'\n" +
                       disc("tBack", 0.0f, 0.48f, "tLow", "tMid", "tHigh") +
                       disc("tArcs", 0.32f, 0.46f, "tArc", "tArc", "tArc", -135, 1, 270) +
                       disc("tPoint", 0.0f, 0.5f, "tDot", "tDot", "tDot") + kPanel;
    for (int i = 0; i < 3; ++i)
    {
        const std::string k = std::string("K") + names[i];
        auto property = [&](const char* key, int id, const char* value) {
            skin += "PROPERTY control='" + k + "' name='" + key + "' id='" + std::to_string(id) + "' value='" + value +
                    "'\n";
        };
        skin += "CONTROL type='Knob' name='" + k + "' bounds='" + std::to_string(8 + 48 * i) +
                " 8 40 40' parent='Panel'\n";
        property("graphics", 0, "tBack");
        property("graphics", 1, "tArcs");
        property("graphics", 2, "tPoint");
        property("backgroundNeedsValue", 0, "YES");
        property("foreGroundBlend", 0, "screen");
        property("pointerBlend", 0, "difference");
        property("pointerNeedsRotation", 0, "YES");
        skin += std::string("PARAMETER control='") + k + "' port='Knob Value' module='Fx' parameter='" + names[i] + "'\n";
    }
    editor.open(skin);
    for (const char* name : names)
    {
        auto* knob = editor.find<QZ_View_Knob>((std::string("K") + name).c_str());
        BOOST_REQUIRE(knob);
        BOOST_REQUIRE(knob->getParamInfo(0));
    }
    editor.tick(2);
    check("knob-blend-rotation-background", windowPart(editor, 4, 4, 144, 48));
}

// An output socket and an input socket with nothing plugged: plug graphic, ring and frame.
BOOST_AUTO_TEST_CASE(thePatchCableSockets)
{
    EditorHarness editor;
    editor.open("COLOUR name='tHole' rgba='101214ff'\n"
                "COLOUR name='tRing' rgba='8090a060'\n"
                "COLOUR name='tFrame' rgba='d0d8e0ff'\n" +
                disc("tPlug", 0.12f, 0.42f, "tHole", "tHole", "tHole") + kPanel +
                "CONTROL type='Wire Out' name='Wire@LFO1' bounds='8 8 24 24' parent='Panel'\n"
                "PROPERTY control='Wire@LFO1' name='graphics' id='0' value='tPlug'\n"
                "PROPERTY control='Wire@LFO1' name='colours' id='0' value='tRing'\n"
                "PROPERTY control='Wire@LFO1' name='colours' id='1' value='tFrame'\n"
                "CONTROL type='Wire In' name='CutoffIn' bounds='40 8 24 24' parent='Panel'\n"
                "PROPERTY control='CutoffIn' name='graphics' id='0' value='tPlug'\n"
                "PROPERTY control='CutoffIn' name='colours' id='0' value='tRing'\n"
                "PROPERTY control='CutoffIn' name='colours' id='1' value='tFrame'\n");
    BOOST_REQUIRE(editor.find<QZ_View_WireOut>("Wire@LFO1"));
    BOOST_REQUIRE(editor.find<QZ_View_WireIn>("CutoffIn"));
    editor.tick(2);
    check("patch-cable-sockets", windowPart(editor, 4, 4, 64, 32));
}

// The oscilloscope trace after a few frames of each trail mode, chosen from the graph's menu.
BOOST_AUTO_TEST_CASE(theDataGraphsGlowFireAndWindTrails)
{
    std::vector<Picture> pictures;
    for (const char* mode : {"glow", "fire", "wind"})
    {
        BlockViewInterface core;
        const int scope = core.addBlockParameter("DG", "Scope", k_complexLevels, 512);
        core.parameters[std::size_t(scope)].curve = 0.5f;
        // One and a half periods of a triangle.
        std::vector<unsigned char>& trace = core.block(core.parameters[std::size_t(scope)].ParamID);
        for (int k = 0; k < 512; ++k)
        {
            const int phase = (k * 3) % 512;
            trace[std::size_t(k)] = static_cast<unsigned char>(phase < 256 ? 30 + phase * 195 / 255 : 225 - (phase - 256) * 195 / 255);
        }
        EditorHarness editor;
        editor.useProvider(&core);
        editor.open(kPanel + "CONTROL type='DataGraph' name='G' bounds='8 8 64 64' parent='Panel'\n"
                             "PARAMETER control='G' port='Oscilloscope' module='DG' parameter='Scope'\n");
        BOOST_REQUIRE(editor.find<QZ_View_DataGraph>("G"));
        editor.chooseMenu(mode);
        editor.press(40, 40, QZ_Platform::kModifierContext);
        editor.release(40, 40);
        BOOST_TEST(std::string(QZ_View_DataGraph::graphModeName(QZ_View_DataGraph::getGraphMode())) == mode);
        editor.tick(8);
        pictures.push_back(windowPart(editor, 8, 8, 64, 64));
        editor.close();
    }
    // The mode is process-wide: back to the default.
    QZ_View_DataGraph::setGraphMode(2);
    check("data-graph-glow-fire-wind", PictureTest::beside(pictures));
}

// A 32 x 32 test pattern through blur, gamma and two octaves of Perlin noise, shown at 1.5
// times its size.
BOOST_AUTO_TEST_CASE(theGraphicControlsBlurGammaAndNoiseChain)
{
    EditorHarness editor;
    Picture pattern;
    pattern.width = pattern.height = 32;
    pattern.rgb.resize(32 * 32 * 3);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
        {
            std::uint8_t* p = pattern.at(x, y);
            const bool light = ((x / 4) + (y / 4)) % 2 == 0;
            p[0] = light ? 230 : 40;
            p[1] = std::uint8_t(x * 8);
            p[2] = x == y ? 255 : std::uint8_t(y * 6);
        }
    BOOST_REQUIRE(PictureTest::writePng(editor.path("Images") + "TestPattern.png", pattern));
    editor.open("COLOUR name='tBack' rgba='202428ff'\n" + kPanel +
                "CONTROL type='GraphicControl' name='Look' bounds='8 8 64 64' parent='Panel'\n"
                "PROPERTY control='Look' name='colours' id='0' value='tBack'\n"
                "PROPERTY control='Look' name='graphics' id='1' value='TestPattern'\n");
    auto* look = editor.find<QZ_ViewGraphicControl>("Look");
    BOOST_REQUIRE(look);
    BOOST_REQUIRE(look->getGraphic(1));
    // The filter settings (scale, blur, gamma, Perlin octaves). The control opens in edit mode
    // here, where its settings menu is not offered, so they are set directly.
    const struct
    {
        int target;
        float value;
    } settings[] = {{0, 1.5f}, {1, 2.0f}, {4, 1.4f}, {7, 2.0f}};
    for (const auto& s : settings)
    {
        look->setSetting(s.target, s.value);
        BOOST_TEST(look->getSetting(s.target) == s.value);
    }
    check("graphic-control-blur-gamma-noise", windowPart(editor, 8, 8, 64, 64));
}

BOOST_AUTO_TEST_SUITE_END()
