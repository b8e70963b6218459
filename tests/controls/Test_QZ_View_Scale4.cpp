// The scale curve control: its data block, key and velocity points, dragging past neighbours and levels.
#include "ControlTestEditor.h"
#include "EditorHarness.h"
#include "ShapeRecordingContext.h"
#include "QZ_Colour.h"
#include "QZ_MenuItem.h"
#include "QZ_View_Scale4.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// The words of a block in the core (little-endian).
std::uint32_t wordOf(const std::vector<unsigned char>& block, int i)
{
    // Word i fills bytes 4i to 4i + 3, lowest byte first, so the bytes 60 50 40 30 read back as
    // 0x30405060. Widening before the shift keeps a byte of 0x80 or more out of the sign bit of an
    // int. The block must hold at least 4 x (i + 1) bytes, because no length is checked here.
    const unsigned char* b = block.data() + 4 * i;
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
}
void setWordOf(std::vector<unsigned char>& block, int i, std::uint32_t word)
{
    // The inverse of wordOf: byte k takes bits 8k to 8k + 7, and the cast drops whatever lies
    // above them.
    for (int k = 0; k < 4; ++k)
        block[std::size_t(4 * i + k)] = static_cast<unsigned char>(word >> (8 * k));
}

// A scale control at (10, 10, 132, 68): its plot is (15, 15, 122, 58).
struct ScaleEditor : ControlTest::Editor
{
    QZ_View_Scale4* scale = nullptr;
    int id = -1;

    explicit ScaleEditor(bool bind = true, const char* extra = "")
    {
        // The 16 bytes are four words: notes and levels of the key curve in words 0 and 1,
        // velocities and levels of the velocity curve in words 2 and 3. They are filled before the
        // skin runs, so a bound control meets complete data. The block exists even when the
        // control is not bound to it.
        id = core.addBlock("Env", "KeyS", 0x304, 16);
        std::vector<unsigned char>& block = core.block(id);
        setWordOf(block, 0, 0x30405060u);
        setWordOf(block, 1, 0x7f7f7f7fu);
        setWordOf(block, 2, 0x30405060u);
        setWordOf(block, 3, 0x7f7f7f7fu);
        std::string skin = "CONTROL type='Scale4' name='S' bounds='10 10 132 68' parent='root'\n";
        // The extra lines follow the CONTROL line because they refer to the control by its name.
        skin += extra;
        if (bind)
            skin += "PARAMETER control='S' port='Scale' module='Env' parameter='KeyS'\n";
        run(skin);
        scale = find<QZ_View_Scale4>("S");
        BOOST_REQUIRE(scale);
    }
    void load(std::uint32_t w0, std::uint32_t w1, std::uint32_t w2, std::uint32_t w3)
    {
        // Words are written first and the change is announced last, so the control is not told of
        // a half-written block.
        std::vector<unsigned char>& block = core.block(id);
        setWordOf(block, 0, w0);
        setWordOf(block, 1, w1);
        setWordOf(block, 2, w2);
        setWordOf(block, 3, w3);
        core.changeFromCore(id);
    }
    // Reads the core's block, not the control's copy, so a test sees what a drag delivered. An
    // unbound control has to be checked through getWord instead.
    std::uint32_t sent(int i) { return wordOf(core.block(id), i); }
    std::string infoTitle() { return viewMan.getInfoLine(0)->title; }
    std::string infoText() { return viewMan.getInfoLine(0)->text; }
};
} // namespace

BOOST_AUTO_TEST_SUITE(QZ_View_Scale4Suite)

BOOST_AUTO_TEST_CASE(newControl_startsFlatAtTheTop)
{
    // The fixture's block holds these same words, so leaving the control unbound is what proves
    // that they are its own starting values.
    ScaleEditor editor(false);
    for (int i : {0, 2})
        BOOST_TEST(editor.scale->getWord(i) == 0x30405060u);
    for (int i : {1, 3})
        BOOST_TEST(editor.scale->getWord(i) == 0x7f7f7f7fu);
    // Point 0 sits in the word's highest byte: byte 3 in memory.
    BOOST_TEST(editor.scale->getPayload()[0] == 0x60);
    BOOST_TEST(editor.scale->getPayload()[3] == 0x30);
    auto* line = new QZ_Colour(&editor.viewMan, "Line", 0x000000ffu);
    editor.viewMan.addColour(line);
    editor.scale->setColourByName(line, "Line");
    ShapeRecordingContext context;
    editor.scale->draw(&context);
    const std::vector<std::string> lines = context.linesStartingWith("line");
    // Four points give five segments: plot edge to point 0, three between the points, and point 3
    // to the other edge.
    BOOST_REQUIRE(lines.size() == 5u);
    for (const std::string& l : lines)
    {
        float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        // Requiring four converted numbers stops the test on an unexpected record, where the zeros
        // set above would otherwise be compared.
        BOOST_REQUIRE(std::sscanf(l.c_str(), "line %f %f %f %f", &x1, &y1, &x2, &y2) == 4);
        BOOST_TEST(y1 == 15.0f);
        BOOST_TEST(y2 == 15.0f);
    }
    // A reverse search limited to position 0 is a prefix test: the curve must start at the plot's
    // left edge, x = 15. The next check finds its end at 15 + 122 = 137.
    BOOST_TEST(lines.front().rfind("line 15 15 ", 0) == 0);
    BOOST_TEST(lines.back().find(" 137 15 w0.8") != std::string::npos);
}

BOOST_AUTO_TEST_CASE(parameterData_isCopiedIn)
{
    ScaleEditor editor;
    // The four words differ from each other and from the starting values, so a skipped or swapped
    // word would show.
    editor.load(0x10203040u, 0x01020304u, 0x05060708u, 0x090a0b0cu);
    BOOST_TEST(editor.scale->getWord(0) == 0x10203040u);
    BOOST_TEST(editor.scale->getWord(3) == 0x090a0b0cu);
}

BOOST_AUTO_TEST_CASE(shortParameterBlock_isNotReadPastItsEnd)
{
    ControlTest::Editor editor;
    // Six bytes are expected to arrive. They cover word 0 and the low half of word 1, which
    // becomes 0x7f7f1111 because its two upper bytes keep the starting 0x7f. Word 2 is not
    // touched.
    const int id = editor.core.addBlock("Env", "Short", 0x304, 16, 6.0f);
    std::fill(editor.core.block(id).begin(), editor.core.block(id).end(), 0x11);
    editor.run("CONTROL type='Scale4' name='S' bounds='10 10 132 68' parent='root'\n"
               "PARAMETER control='S' port='Scale' module='Env' parameter='Short'\n");
    auto* scale = editor.find<QZ_View_Scale4>("S");
    BOOST_REQUIRE(scale);
    BOOST_TEST(scale->getWord(0) == 0x11111111u);
    BOOST_TEST(scale->getWord(1) == 0x7f7f1111u);
    BOOST_TEST(scale->getWord(2) == 0x30405060u);
}

struct KeyPointRow
{
    // Notes below 20 or above 110 land on the plot's edges. In between, x = 15 + (note - 20) / 90
    // x 122, so note 65 gives 15 + 61 = 76.
    int note;
    float x;
};
// Notes 20..110 span the plot's 122 pixels from x = 15.
const KeyPointRow kKeyPointRows[] = {{0, 15}, {20, 15}, {65, 76}, {110, 137}, {111, 137}, {127, 137}};
// Boost prints the sample of a data test case, so the row type needs a stream operator.
std::ostream& operator<<(std::ostream& out, const KeyPointRow& row)
{
    return out << row.note;
}

BOOST_DATA_TEST_CASE(keyPoints_spanNotesTwentyToHundredTen, boost::unit_test::data::make(kKeyPointRows), r)
{
    ScaleEditor editor(false);
    // Point 0 is the highest byte, hence the shift by 24; 0x3f000000 likewise gives it level 63.
    // Level 127 is the top of the plot, so y = 15 + 64 / 127 x 58, about 44.2.
    const QZ_Point p = editor.scale->getKeyPoint(std::uint32_t(r.note) << 24, 0x3f000000u, 0);
    BOOST_TEST(p.x == r.x, boost::test_tools::tolerance(0.01f));
    BOOST_TEST(p.y == 15.0f + (1.0f - 63.0f / 127.0f) * 58.0f, boost::test_tools::tolerance(0.01f));
    // Point 3 is the lowest byte and needs no shift. Velocities span the width from 0 to 127, so
    // the same number lands elsewhere than a note does: 65 gives x = 77.4 here, but 76 on the key
    // curve.
    const QZ_Point v = editor.scale->getVelocityPoint(std::uint32_t(r.note), 0x7fu, 3);
    BOOST_TEST(v.x == 15.0f + float(r.note) / 127.0f * 122.0f, boost::test_tools::tolerance(0.01f));
    BOOST_TEST(v.y == 15.0f);
}

BOOST_AUTO_TEST_CASE(pointDraggedPastItsNeighbours_takesTheirPlace)
{
    ScaleEditor editor;
    // Point 1 (note 64) lies at x = 15 + 44/90 x 122.
    BOOST_TEST(editor.scale->mouseDown(QZ_Point{75, 15}, 0));
    BOOST_TEST(editor.scale->getDraggedPoint() == 1);
    // The pointer goes far beyond the plot's right edge, and the note stops at 109 (0x6d). The
    // notes stay in rising order: 80 and 96 move down one place, and the dragged point goes from
    // index 1 to index 3.
    editor.scale->mouseDrag(QZ_Point{300, 15});
    editor.scale->mouseUp(QZ_Point{300, 15});
    // The index follows the point to its new place and is still readable after the release.
    BOOST_TEST(editor.scale->getDraggedPoint() == 3);
    BOOST_TEST(editor.sent(0) == 0x3050606du);
    BOOST_TEST(editor.sent(1) == 0x7f7f7f7fu);
    // The velocity curve is left alone.
    BOOST_TEST(editor.sent(2) == 0x30405060u);
}

BOOST_AUTO_TEST_CASE(pointDraggedLeft_passesItsNeighboursTheOtherWay)
{
    ScaleEditor editor;
    // Point 3 gets a level of its own, 16, so the test can tell whether a level travels with its
    // note.
    editor.load(0x30405060u, 0x7f7f7f10u, 0x30405060u, 0x7f7f7f7fu);
    // Point 3 (note 96, level 16) drawn at x = 118.02, y = 15 + 111/127 x 58.
    BOOST_TEST(editor.scale->mouseDown(QZ_Point{118, 65.7f}, 0));
    BOOST_TEST(editor.scale->getDraggedPoint() == 3);
    // The point passes three neighbours, which each move up one place: 48, 64, 80, 96 becomes 21,
    // 48, 64, 80. Its level 0x10 moves to the top byte too. The 0.2 pixels of vertical travel are
    // worth less than half a level, so 16 stays.
    editor.scale->mouseDrag(QZ_Point{-50, 65.9f});
    BOOST_TEST(editor.scale->getDraggedPoint() == 0);
    BOOST_TEST(editor.sent(0) == 0x15304050u);
    BOOST_TEST(editor.sent(1) == 0x107f7f7fu);
}

struct LevelRow
{
    // The plot runs from y = 15 (level 127) to y = 73 (level 0), and positions outside it are
    // clamped. The middle, y = 44, gives 29 / 58 x 127 = 63.5, expected as 64.
    float toY;
    int level;
};
const LevelRow kLevelRows[] = {{200, 0}, {73, 0}, {-100, 127}, {15, 127}, {44, 64}};
std::ostream& operator<<(std::ostream& out, const LevelRow& row)
{
    return out << row.toY;
}

BOOST_DATA_TEST_CASE(levels_stayWithinZeroTo127, boost::unit_test::data::make(kLevelRows), r)
{
    ScaleEditor editor;
    // Point 0: note 48 at x = 52.96.
    BOOST_TEST(editor.scale->mouseDown(QZ_Point{53, 15}, 0));
    // The pointer keeps its x, so the note must remain 48 while the level changes.
    editor.scale->mouseDrag(QZ_Point{53, r.toY});
    BOOST_TEST(QZ_View_Scale4::fieldOf(editor.sent(1), 0) == r.level);
    BOOST_TEST(QZ_View_Scale4::fieldOf(editor.sent(0), 0) == 48);
}

BOOST_AUTO_TEST_CASE(keyPointInfo_showsNoteAndLevel)
{
    ScaleEditor editor;
    // The notes are 40, 50, 61 and 90, and point 2 has level 100. It is drawn at x = 15 + 41 / 90
    // x 122 = 70.58 and y = 15 + 27 / 127 x 58 = 27.33, which is where the press goes.
    editor.load(0x28323d5au, 0x7f7f647fu, 0x30405060u, 0x7f7f7f7fu);
    BOOST_TEST(editor.scale->mouseDown(QZ_Point{70.6f, 27.3f}, 0));
    BOOST_TEST(editor.infoTitle() == "Key Scale");
    BOOST_TEST(editor.infoText() == "C#2 -> 100");
    BOOST_TEST(editor.viewMan.getInfoLine(0)->visible);
}

BOOST_AUTO_TEST_CASE(velocityPointInfo_showsVelocityAndLevel)
{
    ScaleEditor editor(true, "PROPERTY control='S' name='scaleVal' id='0' value='YES'\n");
    BOOST_TEST(editor.scale->isSecondary());
    // With the secondary setting on, the mouse works on words 2 and 3. Point 1 has velocity 64 and
    // level 100, so it lies at x = 15 + 64 / 127 x 122 = 76.48.
    editor.load(0x30405060u, 0x7f7f7f7fu, 0x0a406478u, 0x7f647f7fu);
    BOOST_TEST(editor.scale->mouseDown(QZ_Point{76.5f, 27.3f}, 0));
    BOOST_TEST(editor.infoTitle() == "Velocity Scale");
    BOOST_TEST(editor.infoText() == "Vel64 -> 100");
    // Velocity drags range over 0..127 and write words 2 and 3 only.
    editor.scale->mouseDrag(QZ_Point{76.5f + 122.0f, 27.5f});
    BOOST_TEST(editor.sent(2) == 0x0a64787fu);
    BOOST_TEST(editor.sent(0) == 0x30405060u);
}

BOOST_AUTO_TEST_CASE(pressAwayFromEveryPoint_doesNothing)
{
    ScaleEditor editor;
    // The count is taken before the press, so sends made while the fixture was set up do not
    // matter.
    const int before = editor.core.blockSends[editor.id];
    BOOST_TEST(!editor.scale->mouseDown(QZ_Point{30, 60}, 0));
    BOOST_TEST(editor.scale->getDraggedPoint() == -1);
    editor.scale->mouseUp(QZ_Point{30, 60});
    BOOST_TEST(editor.core.blockSends[editor.id] == before);
}

BOOST_AUTO_TEST_CASE(unboundControl_editsItsOwnPayloadOnly)
{
    ScaleEditor editor(false);
    BOOST_TEST(editor.scale->mouseDown(QZ_Point{75, 15}, 0));
    // y = 73 is the bottom of the plot, level 0. The result is read from the control, and the
    // empty send list shows that the core heard nothing.
    editor.scale->mouseDrag(QZ_Point{75, 73});
    BOOST_TEST(QZ_View_Scale4::fieldOf(editor.scale->getWord(1), 1) == 0);
    BOOST_TEST(editor.core.blockSends.empty());
}

BOOST_AUTO_TEST_CASE(tinyControl_dragsWithoutAPlot)
{
    ControlTest::Editor editor;
    // The plot lies 5 pixels inside the bounds, so 8 x 6 leaves a width of -2 and a height of -4.
    // Scaling by such a size must still leave fields within 0 to 127.
    editor.run("CONTROL type='Scale4' name='S' bounds='10 10 8 6' parent='root'\n");
    auto* scale = editor.find<QZ_View_Scale4>("S");
    BOOST_REQUIRE(scale);
    ShapeRecordingContext context;
    scale->draw(&context);
    // Whether this press hits a point is left open; the drag follows only if it does.
    if (scale->mouseDown(QZ_Point{5, 9}, 0))
        scale->mouseDrag(QZ_Point{400, -400});
    for (int i = 0; i < 4; ++i)
    {
        BOOST_TEST(QZ_View_Scale4::fieldOf(scale->getWord(0), i) <= 127);
        BOOST_TEST(QZ_View_Scale4::fieldOf(scale->getWord(1), i) <= 127);
    }
}

BOOST_AUTO_TEST_CASE(secondarySetting_menuAndSkinLines)
{
    ScaleEditor editor;
    // The value is matched by case: "yes" does not switch the setting on, while "YES" in the skin
    // does.
    editor.scale->setProperty("scaleVal", 0, "yes");
    BOOST_TEST(!editor.scale->isSecondary());
    const auto text = [&] {
        std::FILE* file = std::tmpfile();
        editor.scale->writeControl(file);
        std::string s;
        // C requires repositioning between writing a stream and reading it. The int loop variable
        // keeps EOF apart from a byte of 0xff.
        std::rewind(file);
        for (int c; (c = std::fgetc(file)) != EOF;)
            s += char(c);
        std::fclose(file);
        return s;
    };
    BOOST_TEST(text().find("scaleVal") == std::string::npos);
    editor.scale->buildEditMenu(QZ_Point{20, 20}, false);
    // Menu items are numbered from 1, so the count is also the number of the last item.
    BOOST_TEST(editor.viewMan.getMenuItem(editor.viewMan.getMenuItemCount())->flags == 0x20000u);
    QZ_MenuItem item{"secondary", 0, 65541, nullptr, 0};
    // The command switches the setting on, and the skin line appears only from then on.
    BOOST_TEST(editor.scale->handleMenuCommand(nullptr, QZ_ViewControl::kEditMenuKind, 2, &item));
    BOOST_TEST(editor.scale->isSecondary());
    BOOST_TEST(text().find("\nPROPERTY control='S' name='scaleVal' id='0' value='YES'") != std::string::npos);
}

BOOST_AUTO_TEST_CASE(dotsAreFiveByFiveSquaresOnThePoints)
{
    ScaleEditor editor;
    auto* dot = new QZ_Colour(&editor.viewMan, "Dot", 0xff0000ffu);
    editor.viewMan.addColour(dot);
    editor.scale->setColourByName(dot, "Dot");
    ShapeRecordingContext context;
    editor.scale->draw(&context);
    // A dot starts 2 pixels left of and above its point, with the fraction dropped: 52.96 - 2
    // gives 50 and 96.33 - 2 gives 94. The top edge is 15 - 2 = 13.
    BOOST_TEST(context.linesStartingWith("fillRect") ==
               (std::vector<std::string>{"fillRect 50 13 5 5 Dot", "fillRect 72 13 5 5 Dot", "fillRect 94 13 5 5 Dot",
                                         "fillRect 116 13 5 5 Dot"}));
}

BOOST_AUTO_TEST_SUITE_END()

// --- in a whole editor window ---------------------------------------------------------------------


namespace
{
// The core outlives the editor that uses it.
struct ScaleCoreHolder
{
    ControlTest::BlockCore core;
};
// Bases are built from left to right and destroyed in reverse, so the holder has to come first.
// With the two swapped, the core would be gone while the window was still being taken down.
struct ScaleWindow : ScaleCoreHolder, EditorTest::EditorHarness
{
    int id = -1;
    ScaleWindow()
    {
        id = core.addBlock("Env", "KeyS", 0x304, 16);
        setWordOf(core.block(id), 0, 0x30405060u);
        setWordOf(core.block(id), 1, 0x7f7f7f7fu);
        // The provider is set before the skin opens, because the PARAMETER line looks up its block
        // there.
        useProvider(&core);
        open("COLOUR name='defaultBackground' rgba='202020ff'\n"
             "COLOUR name='defaultLine' rgba='ff0000ff'\n"
             "COLOUR name='defaultDot' rgba='00ff00ff'\n"
             "CONTROL type='Scale4' name='S' bounds='10 10 132 68'\n"
             "PARAMETER control='S' port='Scale' module='Env' parameter='KeyS'\n");
    }
};
} // namespace

BOOST_AUTO_TEST_SUITE(QZ_View_Scale4WindowSuite)

BOOST_AUTO_TEST_CASE(editorWindow_dragsAPointAndRedrawsTheCurve)
{
    ScaleWindow editor;
    BOOST_TEST_REQUIRE(editor.find<QZ_View_Scale4>("S"));
    editor.paint();
    const QZ_Platform::Rgba background = editor.headless().pixel(20, 60);
    BOOST_TEST(int(background.r) == 0x20);
    // Point 0's dot: note 48 at x 52.96, level 127 at the top of the plot.
    BOOST_TEST(int(editor.headless().pixel(52, 15).g) > 0xc0);
    // The same gesture as in pointDraggedPastItsNeighbours_takesTheirPlace, now sent through the
    // window, so the same word must arrive.
    editor.press(75, 15);
    editor.drag(300, 15);
    editor.release(300, 15);
    BOOST_TEST(wordOf(editor.core.block(editor.id), 0) == 0x3050606du);
    editor.advance(100);
    editor.paint();
    // The dot moved to the right edge (note 109 lies at x 15 + 89/90 x 122).
    BOOST_TEST(int(editor.headless().pixel(135, 15).g) > 0xc0);
    BOOST_TEST(editor.savePng(editor.path("Images") + "scale4.png"));
}

BOOST_AUTO_TEST_SUITE_END()
