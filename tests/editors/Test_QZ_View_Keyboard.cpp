// The keyboard: its skin type, the key layout, clicks playing notes with velocity, and releases.
#include "ControlTestEditor.h"
#include "ShapeRecordingContext.h"
#include "SizedTestGraphic.h"
#include "QZ_Colour.h"
#include "QZ_View_Keyboard.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <string>
#include <vector>

namespace
{
// Counts redraw requests and passes each one on to the real keyboard, so a test can tell a poll
// that found a change from one that did not, without altering the behaviour under test.
class SpyKeyboard : public QZ_View_Keyboard
{
public:
    using QZ_View_Keyboard::QZ_View_Keyboard;
    void invalidate() override
    {
        ++invalidations;
        QZ_View_Keyboard::invalidate();
    }
    int invalidations = 0;
};

// A keyboard "K" at the origin, 720 x 108 (white keys 20 wide, octaves 140, black keys 13
// wide and 70 deep), bound like the product binds it.
struct Keys : ControlTest::Editor
{
    // Indices into the core: the two meters the timer polls, the two parameters a click writes,
    // and the held-key bitmap. They stay -1 until the constructor has registered them.
    int keyMeter = -1, velMeter = -1, note = -1, velocity = -1, pressed = -1;
    SpyKeyboard* keyboard = nullptr;

    explicit Keys(QZ_Rect bounds = QZ_Rect{0, 0, 720, 108})
    {
        keyMeter = core.addParameter("VCC", "KeyM", 60.0f, k_meter, 0.0f, 127.0f);
        velMeter = core.addParameter("VCC", "VelM", 64.0f, k_meter, 0.0f, 127.0f);
        note = core.addParameter("PCore", "RNote", 0.0f, k_integer, 0.0f, 127.0f);
        velocity = core.addParameter("PCore", "RVel", 0.0f, k_integer, 0.0f, 127.0f);
        // 16 bytes of 8 bits give one bit for each of the 128 MIDI notes.
        pressed = core.addBlock("VCC", "KeyP", k_complexLevels, 16);
        for (int i : {note, velocity})
            core.parameters[std::size_t(i)].curve = 0.5f; // linear
        keyboard = new SpyKeyboard(&viewMan, bounds);
        keyboard->setName("K");
        root->addControl(keyboard, QZ_ViewControl::kAllLayers, false);
        // These lines find the control by the name K, so it has to be named and added to the root
        // before they run.
        run("PARAMETER control='K' port='KeyMeter' module='VCC' parameter='KeyM'\n"
            "PARAMETER control='K' port='VelMeter' module='VCC' parameter='VelM'\n"
            "PARAMETER control='K' port='InternalKey' module='PCore' parameter='RNote'\n"
            "PARAMETER control='K' port='InternalVel' module='PCore' parameter='RVel'\n"
            "PARAMETER control='K' port='KeyPressed' module='VCC' parameter='KeyP'\n");
        BOOST_REQUIRE(find<QZ_View_Keyboard>("K") == keyboard);
        // Drops any redraws requested during set-up, so that the tests count from zero.
        keyboard->invalidations = 0;
    }
    // Sets bit n % 8 of byte n / 8: note 49 is bit 1 of byte 6. Notes already held stay held. n
    // must lie in 0 to 127 to stay inside the block, and the keyboard learns of the change only
    // when timer() next runs.
    void hold(int n) { core.block(pressed)[std::size_t(n / 8)] |= std::uint8_t(1u << (n % 8)); }
    // Also checks that mouseDown returns false, where the image keyboard's press expects true.
    void click(float x, float y) { BOOST_TEST(!keyboard->mouseDown(QZ_Point{x, y}, 0)); }
    // "parameter=value" of every write to the core.
    std::vector<std::string> sent() const
    {
        std::vector<std::string> calls;
        for (const auto& call : core.setCalls)
            calls.push_back(write(call.first, call.second));
        return calls;
    }
    // Builds the expected entries as well as the recorded ones, so both sides share one format.
    // The cast drops fractions: 65.4 would compare equal to 65.
    static std::string write(int parameter, float value)
    {
        return std::to_string(parameter) + "=" + std::to_string(static_cast<int>(value));
    }
};

struct ClickCase
{
    float x, y;
    int note, velocity;
};
// Boost prints the samples of a data test through this operator. The position is enough to
// identify a row.
std::ostream& operator<<(std::ostream& out, const ClickCase& c)
{
    return out << c.x << "," << c.y;
}
// Velocity falls with y: 128 - trunc(y * 127 / height), at most 127, where height is that of the
// key hit, 70 for a black key and 108 for a white one. At y = 100 on a white key this is 128 - 117
// = 11.
const ClickCase kClicks[] = {
    {10.0f, 108.0f, 36, 1},   // bottom edge of the first white key
    {10.0f, 0.0f, 36, 127},   // top edge: 128 would leave the MIDI range
    {15.0f, 0.0f, 37, 127},   // C sharp starts at 13
    {15.0f, 35.0f, 37, 65},   // halfway down a black key: 128 - trunc(35 * 127 / 70)
    {25.0f, 70.0f, 37, 1},    // C sharp ends at 26; its bottom edge
    {30.0f, 35.0f, 38, 87},   // a white key between black keys: the whole height counts
    {59.0f, 10.0f, 40, 117},  // E reaches to 60 in the upper zone
    {150.0f, 100.0f, 48, 11}, // the next octave
    {695.0f, 100.0f, 95, 11}, // the last B
    {715.0f, 10.0f, 96, 117}, // the top key is white over its whole height
    {719.9f, 107.0f, 96, 3},
};
} // namespace

BOOST_AUTO_TEST_SUITE(KeyboardSuite)

BOOST_AUTO_TEST_CASE(skinType_makesANamedKeyboardOfItsDefaultSize)
{
    ControlTest::Editor e;
    e.run("CONTROL type='Keyboard'\n");
    std::vector<QZ_ViewControl*> found;
    e.root->findControlsOfType("Keyboard", &found);
    BOOST_REQUIRE(found.size() == 1);
    BOOST_TEST(found[0]->getBounds().w == 720.0f);
    BOOST_TEST(found[0]->getBounds().h == 108.0f);
    // A match at position 0 makes this a prefix test; the rest of the generated name is left open.
    BOOST_TEST(std::string(found[0]->getName()).rfind("Keyboard ", 0) == 0);
    BOOST_TEST(found[0]->hasTimer());
}

BOOST_AUTO_TEST_CASE(layout_has61KeysFromNote36)
{
    Keys k;
    // Five octaves of 7 white and 5 black keys plus the top C make 36 + 25 = 61 keys, notes 36 to
    // 96. The white width is then 720 / 36 = 20.
    BOOST_TEST(k.keyboard->getWhiteKeys() == 36);
    BOOST_TEST(k.keyboard->getBlackKeys() == 25);
    BOOST_TEST(k.keyboard->getWhiteWidth() == 20.0f);
    BOOST_TEST(k.keyboard->getOctaveWidth() == 140.0f);
    BOOST_TEST(k.keyboard->getBlackWidth() == 13.0f, boost::test_tools::tolerance(0.001f));
    BOOST_TEST(k.keyboard->getBlackHeight() == 70.0f);
    BOOST_TEST(k.keyboard->semitoneStart(1) == 13.0f, boost::test_tools::tolerance(0.001f));
    BOOST_TEST(k.keyboard->semitoneStart(3) == 35.0f, boost::test_tools::tolerance(0.001f));
    BOOST_TEST(k.keyboard->semitoneStart(5) == 60.0f, boost::test_tools::tolerance(0.001f));
    // Starts are measured in the upper zone, between the black keys. B therefore starts at 128,
    // not at 120, where the six white keys before it end.
    BOOST_TEST(k.keyboard->semitoneStart(11) == 128.0f, boost::test_tools::tolerance(0.001f));
}

BOOST_AUTO_TEST_CASE(layout_followsTheBounds)
{
    Keys k(QZ_Rect{10, 20, 360, 50});
    k.keyboard->growBy(0.0f, 0.0f, 360.0f, 50.0f, false);
    // The bounds' origin is subtracted first: the click lands at (150, 99) inside the control, 10
    // into the second octave, which is note 48. The layout getters are read only after it, so the
    // test does not depend on whether growing or clicking refreshes the layout.
    k.click(10.0f + 150.0f, 20.0f + 99.0f); // now 20 wide and 100 high
    BOOST_TEST(k.keyboard->getWhiteWidth() == 20.0f);
    BOOST_TEST(k.keyboard->getBlackHeight() == 65.0f);
    BOOST_TEST(k.core.value(k.note) == 48.0f);
}

BOOST_DATA_TEST_CASE(click_playsTheKeyWithVelocityFromItsHeight, boost::unit_test::data::make(kClicks), c)
{
    // A new fixture for each row keeps the note of one click from affecting the next.
    Keys k;
    k.click(c.x, c.y);
    BOOST_TEST(k.core.value(k.note) == float(c.note));
    BOOST_TEST(k.core.value(k.velocity) == float(c.velocity));
}

BOOST_AUTO_TEST_CASE(click_releasesThePreviousNoteFirst)
{
    Keys k;
    k.click(10.0f, 54.0f);
    k.click(150.0f, 54.0f);
    // Each click writes two pairs, note before velocity: the old note with velocity 0, then the
    // new one. Nothing has played before the first click, so its release goes to note 0. Halfway
    // down, 54 * 127 / 108 cuts to 63, and 128 - 63 = 65.
    const std::vector<std::string> expected = {
        k.write(k.note, 0),  k.write(k.velocity, 0), k.write(k.note, 36), k.write(k.velocity, 65),
        k.write(k.note, 36), k.write(k.velocity, 0), k.write(k.note, 48), k.write(k.velocity, 65),
    };
    BOOST_TEST(k.sent() == expected, boost::test_tools::per_element());
}

BOOST_AUTO_TEST_CASE(clickOnAHeldKey_releasesItAndLeavesThePreviousNote)
{
    Keys k;
    k.click(10.0f, 54.0f); // plays 36
    k.hold(36);
    k.hold(40);
    // The click decides from the keyboard's own copy of the bitmap, so without this poll key 40
    // would not count as held.
    k.keyboard->timer();
    k.core.setCalls.clear();
    k.click(50.0f, 100.0f);
    // A single pair is expected: key 40 is switched off, no note starts, and 36 gets no release
    // although it was played last.
    const std::vector<std::string> expected = {k.write(k.note, 40), k.write(k.velocity, 0)};
    BOOST_TEST(k.sent() == expected, boost::test_tools::per_element());
}

BOOST_AUTO_TEST_CASE(doubleClick_playsLikeAClick)
{
    Keys k;
    // Quick repeated hits can arrive as double clicks, and notes would be lost if these did not
    // play.
    k.keyboard->mouseDoubleClick(QZ_Point{15.0f, 0.0f}, 0);
    BOOST_TEST(k.core.value(k.note) == 37.0f);
    BOOST_TEST(k.core.value(k.velocity) == 127.0f);
}

BOOST_AUTO_TEST_CASE(timer_readsMetersAndHeldKeysAndRedrawsOnChange)
{
    Keys k;
    k.keyboard->timer();
    BOOST_TEST(k.keyboard->invalidations == 0); // 60 and 64 are the starting values
    // Both meters change before a single poll, which must ask for one redraw and not two.
    k.core.value(k.keyMeter) = 72.0f;
    k.core.value(k.velMeter) = 100.0f;
    k.keyboard->timer();
    BOOST_TEST(k.keyboard->getKeyMeter() == 72.0f);
    BOOST_TEST(k.keyboard->getVelMeter() == 100.0f);
    BOOST_TEST(k.keyboard->invalidations == 1);
    // Note 127 is the top bit of byte 15, the very end of the bitmap.
    k.hold(127);
    k.keyboard->timer();
    BOOST_TEST(k.keyboard->isHeld(127));
    BOOST_TEST(k.keyboard->invalidations == 2);
    // Nothing has changed since the last poll, so the count has to stay at 2.
    k.keyboard->timer();
    BOOST_TEST(k.keyboard->invalidations == 2);
}

BOOST_AUTO_TEST_CASE(timer_readsAShortBitmapOnlyAsFarAsItGoes)
{
    ControlTest::Editor e;
    const int bits = e.core.addBlock("VCC", "KeyP", k_complexLevels, 4);
    // Byte 3 covers notes 24 to 31. Note 32 would need a fifth byte, which this block does not
    // have, so it must read as not held.
    e.core.block(bits)[3] = 0xff;
    e.run("CONTROL type='Keyboard' name='K' bounds='0 0 720 108'\n"
          "PARAMETER control='K' port='KeyPressed' module='VCC' parameter='KeyP'\n");
    auto* keyboard = e.find<QZ_View_Keyboard>("K");
    BOOST_REQUIRE(keyboard);
    keyboard->timer();
    BOOST_TEST(keyboard->isHeld(24));
    BOOST_TEST(!keyboard->isHeld(32));
}

BOOST_AUTO_TEST_CASE(hiddenKeyboard_doesNotPoll)
{
    Keys k;
    // While hidden, the keyboard keeps its last reading, so the 72 set below must not show up.
    k.keyboard->setVisible(false, QZ_ViewControl::kAllLayers, false);
    k.core.value(k.keyMeter) = 72.0f;
    k.keyboard->timer();
    BOOST_TEST(k.keyboard->getKeyMeter() == 60.0f);
}

BOOST_AUTO_TEST_CASE(heldKeys_showTheirSemitonesPressedImage)
{
    Keys k;
    auto* c = new SizedTestGraphic(&k.viewMan, "c", 19, 108);
    auto* cs = new SizedTestGraphic(&k.viewMan, "cs", 13, 70);
    auto* a = new SizedTestGraphic(&k.viewMan, "a", 19, 108);
    auto* top = new SizedTestGraphic(&k.viewMan, "top", 20, 108);
    for (QZ_Graphic* g : {static_cast<QZ_Graphic*>(c), static_cast<QZ_Graphic*>(cs), static_cast<QZ_Graphic*>(a),
                          static_cast<QZ_Graphic*>(top)})
        k.viewMan.addGraphic(g);
    k.keyboard->setGraphicByName(c, "key_cp");
    k.keyboard->setGraphicByName(cs, "key_csp");
    k.keyboard->setGraphicByName(a, "key_ap");
    k.keyboard->setGraphicByName(top, "key_wp");
    // One key for each image: C at 0, C sharp in the second octave, A at 3 * 140 + 5 * 20 = 520,
    // and the top key at 5 * 140 = 700. The top key is a C too, but uses key_wp and not key_cp.
    for (int n : {36, 49, 81, 96})
        k.hold(n);
    k.keyboard->timer();
    RecordingContext context;
    k.keyboard->draw(&context);
    BOOST_TEST(c->draws == std::vector<std::string>{"0 0 19 108"});
    BOOST_TEST(cs->draws.size() == 1);
    BOOST_TEST(cs->draws[0].rfind("152 0 13 70", 0) == 0); // 140 + 13 - 1
    BOOST_TEST(a->draws == std::vector<std::string>{"520 0 19 108"});
    BOOST_TEST(top->draws == std::vector<std::string>{"700 0 20 108"});
}

BOOST_AUTO_TEST_CASE(border_marksTheLastPlayedKeyWithAWideBottomLine)
{
    Keys k;
    k.keyboard->setColourByName(k.viewMan.getColour("black"), "Border");
    k.core.value(k.keyMeter) = 61.0f; // C sharp of the third octave
    k.keyboard->timer();
    ShapeRecordingContext context;
    k.keyboard->draw(&context);
    const auto wide = context.linesStartingWith("line");
    int wideLines = 0;
    // The space after w4 keeps a width such as 40 from matching.
    for (const std::string& line : wide)
        wideLines += line.find(" w4 ") != std::string::npos;
    BOOST_TEST(wideLines == 1);
    // Its bottom line: x = 2 * 140 + 13 - 0.5, at 70 - 0.5, trunc(11) - 2 long.
    BOOST_TEST(!context.linesStartingWith("line 292.5 69.5 300.5 69.5 w4").empty());
    // The separator of C runs from the top, that of D from 70.
    BOOST_TEST(!context.linesStartingWith("line 0.5 0 0.5 106.5 w1").empty());
    // C sharp covers 13 to 26, so the edge between C and D at 20 is visible only below the black
    // keys.
    BOOST_TEST(!context.linesStartingWith("line 20.5 70 20.5 106.5 w1").empty());
    // Two lines for each of the 61 keys, 122 in all.
    BOOST_TEST(context.linesStartingWith("line").size() == std::size_t(2 * 36 + 2 * 25));
}

BOOST_AUTO_TEST_CASE(editMenu_offersVerticalWhichChangesNothing)
{
    Keys k;
    k.viewMan.setEditMode(true);
    // The choice is made beforehand; building the menu then picks it up and acts on it.
    k.choose("vertical");
    k.keyboard->buildEditMenu(QZ_Point{10.0f, 10.0f}, true);
    BOOST_TEST(k.viewMan.lastMenuValue == QZ_ViewControl::kEditMenuKind);
    BOOST_TEST(k.viewMan.hasItem("vertical"));
    BOOST_TEST(k.viewMan.lastMenu.front() == "K");
    BOOST_TEST(k.keyboard->getBounds().w == 720.0f);
    BOOST_TEST(k.core.setCalls.empty());
}

BOOST_AUTO_TEST_SUITE_END()
