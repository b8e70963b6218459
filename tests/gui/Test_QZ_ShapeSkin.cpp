// Shapes in skin scripts: GRAPHIC lines make the seven kinds, GR_PROPERTY lines reach their
// colours and parameters, and what a shape writes reads back into the same shape.
#include "GuiTestControls.h"

#include "QZ_Colour.h"
#include "QZ_RadialShapes.h"
#include "QZ_RectShapes.h"
#include "QZ_ViewMan.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstdio>
#include <string>

namespace bdata = boost::unit_test::data;
using GuiTest::Editor;

namespace
{
// Returns what the graphic's writeGraphic puts into a temporary file. Writing leaves the position
// at the end, so the rewind has to come before the read loop; closing the file also removes it.
std::string written(QZ_Graphic* graphic)
{
    std::FILE* file = std::tmpfile();
    graphic->writeGraphic(file);
    std::string text;
    std::rewind(file);
    // The variable is an int because EOF lies outside the values of a byte, and a char could not
    // tell the two apart.
    for (int ch; (ch = std::fgetc(file)) != EOF;)
        text += char(ch);
    std::fclose(file);
    return text;
}

// Each name goes into a GRAPHIC line and must come back from getType unchanged, spaces included.
const char* const kTypes[] = {"circ", "rotate tri", "rounded rect", "lolli rect",
                              "captioned rect", "star shape", "tick ring"};
} // namespace

BOOST_AUTO_TEST_SUITE(ShapeSkinSuite)

BOOST_DATA_TEST_CASE(graphicLine_makesTheKindOfThatName, bdata::make(kTypes), type)
{
    Editor editor(false);
    editor.run(std::string("GRAPHIC name='g' path='0' type='") + type + "'\n");
    // The cast gives null for a missing graphic as well as for one that is not a QZ_Shape, so the
    // check below covers both before the pointer is used.
    auto* shape = dynamic_cast<QZ_Shape*>(editor.viewMan.getGraphic("g"));
    BOOST_REQUIRE(shape);
    BOOST_TEST(shape->getType() == std::string(type));
    BOOST_TEST(shape->isMutable());
}

BOOST_AUTO_TEST_CASE(skinLines_reachColoursAndParameters_andReadBackWhatIsWritten)
{
    Editor first(false);
    // For a colour the id picks the slot: 0 takes 'fill' and 1 takes 'edge'. The line with id -3
    // must leave both slots as they are.
    first.run("COLOUR name='fill' rgba='ff0000ff'\n"
              "COLOUR name='edge' rgba='ffffffff'\n"
              "GRAPHIC name='st' path='0' type='star shape'\n"
              "GR_PROPERTY graphic='st' name='colour' id='0' value='fill'\n"
              "GR_PROPERTY graphic='st' name='colour' id='1' value='edge'\n"
              "GR_PROPERTY graphic='st' name='colour' id='-3' value='edge'\n"
              "GR_PROPERTY graphic='st' name='numEdges' id='0' value='7'\n"
              "GR_PROPERTY graphic='st' name='edgeBow' id='0' value='12.5'\n"
              "GR_PROPERTY graphic='st' name='width' id='0' value='64'\n");
    auto* star = dynamic_cast<QZ_ShapeStar*>(first.viewMan.getGraphic("st"));
    BOOST_REQUIRE(star);
    BOOST_TEST(star->getColour(0) == first.viewMan.getColour("fill"));
    BOOST_TEST(star->getColour(1) == first.viewMan.getColour("edge"));
    BOOST_TEST(star->numEdges == 7.0f);
    BOOST_TEST(star->edgeBow == 12.5f);
    BOOST_TEST(star->getWidth() == 64.0f);

    Editor second(false);
    // The second editor has a view manager of its own, so both colours are declared again, ahead
    // of the written text that is to pick them up.
    second.run("COLOUR name='fill' rgba='ff0000ff'\nCOLOUR name='edge' rgba='ffffffff'\n" + written(star));
    auto* copy = dynamic_cast<QZ_ShapeStar*>(second.viewMan.getGraphic("st"));
    BOOST_REQUIRE(copy);
    BOOST_TEST(copy->numEdges == 7.0f);
    BOOST_TEST(copy->edgeBow == 12.5f);
    BOOST_TEST(copy->getWidth() == 64.0f);
    BOOST_TEST(copy->getColour(1) == second.viewMan.getColour("edge"));
    // Comparing the two texts also covers written properties that are not checked one by one
    // above.
    BOOST_TEST(written(copy) == written(star));
}

BOOST_AUTO_TEST_CASE(skinLines_outOfRangeMarkCountsAreKeptDrawable)
{
    Editor editor(false);
    editor.run("GRAPHIC name='ring' path='0' type='tick ring'\n"
               "GR_PROPERTY graphic='ring' name='numTicks' id='0' value='1'\n"
               "GRAPHIC name='st' path='0' type='star shape'\n"
               "GR_PROPERTY graphic='st' name='numEdges' id='0' value='0'\n");
    auto* ring = dynamic_cast<QZ_ShapeTickRing*>(editor.viewMan.getGraphic("ring"));
    auto* star = dynamic_cast<QZ_ShapeStar*>(editor.viewMan.getGraphic("st"));
    BOOST_REQUIRE(ring);
    BOOST_REQUIRE(star);
    // The requested single tick is raised to 2, and the requested 0 edges to 3.
    BOOST_TEST(ring->numTicks == 2.0f);
    BOOST_TEST(star->numEdges == 3.0f);
}

BOOST_AUTO_TEST_CASE(writeMessage_writesMutableShapesOnly)
{
    Editor editor(false);
    editor.run("GRAPHIC name='mine' path='0' type='rounded rect'\n");
    // Passing false makes the graphic immutable; without that argument it is mutable.
    editor.run("GRAPHIC name='theirs' path='0' type='circ'\n", false);
    std::FILE* file = std::tmpfile();
    // Message 32 carries the open file as its data. Both graphics get the same file, so the text
    // read back holds whatever either of them wrote.
    editor.viewMan.getGraphic("mine")->receiveMessage(nullptr, 32, 0, file);
    editor.viewMan.getGraphic("theirs")->receiveMessage(nullptr, 32, 0, file);
    std::string text;
    std::rewind(file);
    for (int ch; (ch = std::fgetc(file)) != EOF;)
        text += char(ch);
    std::fclose(file);
    BOOST_TEST(text.find("name='mine'") != std::string::npos);
    BOOST_TEST(text.find("'theirs'") == std::string::npos);
}

BOOST_AUTO_TEST_SUITE_END()
