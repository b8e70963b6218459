// The image keyboard: layout from its images, presses, glides, held keys, drawing and skin properties.
#include "ControlTestEditor.h"
#include "EditorHarness.h"
#include "RecordingContext.h"
#include "SizedTestGraphic.h"
#include "TraceCapture.h"
#include "QZ_PropertyDescriptor.h"
#include "QZ_View_KeyboardV2.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cmath>
#include <cstdio>
#include <memory>
#include <tuple>
#include <string>
#include <vector>

namespace
{
// A keyboard "K" from skin text, with its graphics: white keys 20 x 108 ("key_wp"), black keys
// 12 wide ("key_csp"), a background `whiteKeys` white keys wide. At 720 x 108 the images are
// drawn at their own size: octaves 140 wide, black keys 70 deep and, at the default
// positions, starting at 12.2 (C sharp), 36, 71, 93.4 and 115.8.
struct Keys2 : ControlTest::Editor
{
    // Indices into the core, -1 until the constructor has registered them. Presses write note and
    // velocity; the timer reads the two meters and the bitmap.
    int keyMeter = -1, velMeter = -1, note = -1, velocity = -1, pressed = -1;
    QZ_View_KeyboardV2* keyboard = nullptr;
    // The graphics are kept here because they record their draws and opacities, which the drawing
    // tests read back.
    SizedTestGraphic* background = nullptr;
    SizedTestGraphic* white = nullptr;
    SizedTestGraphic* black = nullptr;
    SizedTestGraphic* keyC = nullptr;
    SizedTestGraphic* keyCs = nullptr;

    // The number of keys follows from the background's width, so whiteKeys sets it independently
    // of bounds. The text in extra runs last, when K already exists, and so can change its
    // properties.
    explicit Keys2(int whiteKeys = 36, const char* bounds = "0 0 720 108", const std::string& extra = "")
    {
        keyMeter = core.addParameter("VCC", "KeyM", 60.0f, k_meter, 0.0f, 127.0f);
        velMeter = core.addParameter("VCC", "VelM", 64.0f, k_meter, 0.0f, 127.0f);
        note = core.addParameter("PCore", "RNote", 0.0f, k_integer, 0.0f, 127.0f);
        velocity = core.addParameter("PCore", "RVel", 0.0f, k_integer, 0.0f, 127.0f);
        pressed = core.addBlock("VCC", "KeyP", k_complexLevels, 16);
        for (int i : {note, velocity})
            core.parameters[std::size_t(i)].curve = 0.5f; // linear
        // The graphics have to be registered before the skin text runs, because its PROPERTY lines
        // refer to them by name.
        background = add("kb_bg", 20.0f * float(whiteKeys), 108.0f);
        white = add("kb_wp", 20.0f, 108.0f);
        black = add("kb_csp", 12.0f, 70.0f);
        keyC = add("kb_cp", 19.0f, 108.0f);
        // The same object under a second name: the image that gives the black keys their size is
        // also the pressed image of C sharp.
        keyCs = black;
        run(std::string("CONTROL type='KeyboardV2' name='K' bounds='") + bounds +
            "'\n"
            "PROPERTY control='K' name='graphics' id='0' value='kb_bg'\n"
            "PROPERTY control='K' name='graphics' id='3' value='kb_wp'\n"
            "PROPERTY control='K' name='graphics' id='4' value='kb_cp'\n"
            "PROPERTY control='K' name='graphics' id='5' value='kb_csp'\n"
            "PARAMETER control='K' port='KeyMeter' module='VCC' parameter='KeyM'\n"
            "PARAMETER control='K' port='VelMeter' module='VCC' parameter='VelM'\n"
            "PARAMETER control='K' port='InternalKey' module='PCore' parameter='RNote'\n"
            "PARAMETER control='K' port='InternalVel' module='PCore' parameter='RVel'\n"
            "PARAMETER control='K' port='KeyPressed' module='VCC' parameter='KeyP'\n" +
            extra);
        keyboard = find<QZ_View_KeyboardV2>("K");
        BOOST_REQUIRE(keyboard);
        // Drops any writes made during set-up. notesSent() reads the list in pairs from its start,
        // so a stray write would shift every pair.
        core.setCalls.clear();
    }
    SizedTestGraphic* add(const char* name, float w, float h)
    {
        auto* g = new SizedTestGraphic(&viewMan, name, w, h);
        viewMan.addGraphic(g);
        return g;
    }
    // Note n is bit n % 8 of byte n / 8, so 36 is bit 4 of byte 4. The keyboard sees it after its
    // next poll. n must stay within 0 to 127.
    void hold(int n) { core.block(pressed)[std::size_t(n / 8)] |= std::uint8_t(1u << (n % 8)); }
    // The press must be accepted with true, the sign that this keyboard wants the drags and the
    // release that follow.
    void press(float x, float y) { BOOST_TEST(keyboard->mouseDown(QZ_Point{x, y}, 0)); }
    // "note/velocity" of every InternalKey, InternalVel pair sent to the core.
    std::vector<std::string> notesSent() const
    {
        std::vector<std::string> notes;
        // Reads two writes at a time and checks that the note comes before its velocity, so it
        // suits only tests in which nothing else is written. Comparing i + 1 with the size avoids
        // size() - 1, which would wrap round for an empty list. A single write left over at the
        // end is not reported.
        for (std::size_t i = 0; i + 1 < core.setCalls.size(); i += 2)
        {
            BOOST_TEST(core.setCalls[i].first == note);
            BOOST_TEST(core.setCalls[i + 1].first == velocity);
            notes.push_back(std::to_string(int(core.setCalls[i].second)) + "/" +
                            std::to_string(int(core.setCalls[i + 1].second)));
        }
        return notes;
    }
};

// An expected layout: the background's width in white keys, the number of keys made from it, and
// whether a warning is traced.
struct LayoutCase
{
    int whiteKeys;
    int numKeys;
    bool warned;
};
std::ostream& operator<<(std::ostream& out, const LayoutCase& c)
{
    return out << c.whiteKeys << " white keys";
}
// Each full seven white keys make an octave and one more is the top key: 36 = 5 * 7 + 1 gives 5 *
// 12 + 1 = 61 keys. 37 leaves one key too many, so the count stays at 61 with a warning. The limit
// of 85 keys ends at note 36 + 84 = 120, as another octave would pass 127.
const LayoutCase kLayouts[] = {
    {36, 61, false}, {37, 61, true}, {29, 49, false}, {8, 13, false}, {1, 1, false},
    {50, 85, false}, // seven octaves and the top C: note 120
    {57, 85, true},  // eight octaves would end at note 132
    {400, 85, true},
};

struct PressCase
{
    float x, y;
    int note, velocity;
};
// Needed by Boost to name the failing sample.
std::ostream& operator<<(std::ostream& out, const PressCase& c)
{
    return out << c.x << "," << c.y;
}
// Here velocity grows towards the bottom, the reverse of the first keyboard: trunc(y * 127 /
// height), raised to at least 1. The height is 70 on a black key and 108 on a white one, so y = 10
// gives 18 on D sharp but 11 on D beside it.
const PressCase kPresses[] = {
    {5.0f, 100.0f, 36, 117},   // below the black keys: the white key, 100 * 127 / 108
    {5.0f, 0.0f, 36, 1},       // top row of a white key: a note-on still
    {15.0f, 0.0f, 37, 1},      // top row of C sharp (12.2 .. 24.2)
    {15.0f, 35.0f, 37, 63},    // halfway down a black key: 35 * 127 / 70
    {15.0f, 70.0f, 37, 127},   // its bottom edge
    {30.0f, 10.0f, 38, 11},    // D, left of D sharp: the whole height counts
    {38.0f, 10.0f, 39, 18},    // D sharp starts at 36
    {50.0f, 10.0f, 40, 11},    // E, right of D sharp (36 .. 48)
    {107.9f, 107.0f, 45, 125}, // A
    {150.0f, 100.0f, 48, 117}, // the next octave
    {705.0f, 10.0f, 96, 11},   // the octave of the top key holds only that key
    {719.0f, 100.0f, 96, 117},
};
} // namespace

BOOST_AUTO_TEST_SUITE(KeyboardV2Suite)

BOOST_AUTO_TEST_CASE(skinType_makesANamedCapturingKeyboardOfItsDefaultSize)
{
    ControlTest::Editor e;
    e.run("CONTROL type='KeyboardV2'\n");
    std::vector<QZ_ViewControl*> found;
    e.root->findControlsOfType("KeyboardV2", &found);
    BOOST_REQUIRE(found.size() == 1);
    BOOST_TEST(found[0]->getBounds().w == 720.0f);
    BOOST_TEST(found[0]->getBounds().h == 108.0f);
    BOOST_TEST(std::string(found[0]->getName()).rfind("KeyboardV2 ", 0) == 0);
    BOOST_TEST(found[0]->hasTimer());
    // One port each for KeyMeter, VelMeter, InternalKey, InternalVel and KeyPressed.
    BOOST_TEST(found[0]->getNumPorts() == 5);
    BOOST_TEST(found[0]->getNumGraphics() == 16);
    // Without graphics it keeps the first keyboard's proportions.
    auto* keyboard = dynamic_cast<QZ_View_KeyboardV2*>(found[0]);
    BOOST_REQUIRE(keyboard);
    BOOST_TEST(keyboard->getNumKeys() == 61);
    BOOST_TEST(keyboard->getWhiteWidth() == 20.0f);
    // The press is accepted even with nothing bound; it just has no parameter to write to.
    BOOST_TEST(keyboard->mouseDown(QZ_Point{5.0f, 100.0f}, 0));
    BOOST_TEST(e.core.setCalls.empty()); // no ports bound
}

BOOST_DATA_TEST_CASE(layout_countsTheKeysFromTheBackgroundWidth, boost::unit_test::data::make(kLayouts), c)
{
    // Has to exist before the keyboard, whose layout is traced while the fixture is being built.
    TraceCapture trace;
    Keys2 k(c.whiteKeys);
    BOOST_TEST(k.keyboard->getNumKeys() == c.numKeys);
    BOOST_TEST(QZ_View_Keyboard::kFirstNote + k.keyboard->getNumKeys() - 1 <= 127);
    BOOST_TEST(trace.contains("calculated: this is a " + std::to_string(c.numKeys) + " key keyboard"));
    // Either message counts as a warning: one for a background that does not end on a top key, the
    // other for a range that would be too high.
    BOOST_TEST((trace.contains("not good") || trace.contains("beyond note 127")) == c.warned);
}

BOOST_AUTO_TEST_CASE(layout_reportsTheRemainderOfAnUnevenBackground)
{
    TraceCapture trace;
    Keys2 k(37);
    BOOST_TEST(trace.contains("not good: numberOfWhiteKeysDefinedByBGGraphic % 12 != 1: 2"));
}

BOOST_AUTO_TEST_CASE(layout_scalesTheKeyImagesToTheHeight)
{
    // The images are 108 high and the control 54, so everything drawn from them is halved: white
    // keys 10 wide, black keys 6 by 35.
    Keys2 k(36, "0 0 360 54");
    BOOST_TEST(k.keyboard->getImageScale() == 0.5f);
    BOOST_TEST(k.keyboard->getWhiteWidth() == 10.0f);
    BOOST_TEST(k.keyboard->getOctaveWidth() == 70.0f);
    BOOST_TEST(k.keyboard->getBlackWidth() == 6.0f);
    BOOST_TEST(k.keyboard->getBlackHeight() == 35.0f);
    // The key count does not shrink with the control: it comes from the unscaled images, 720 / 20
    // = 36.
    BOOST_TEST(k.keyboard->getWhiteKeys() == 36);
    BOOST_TEST(k.keyboard->getBlackKeys() == 25);
}

BOOST_AUTO_TEST_CASE(layout_placesTheBlackKeysAtTheirCentres)
{
    Keys2 k(36, "0 0 720 108", "PROPERTY control='K' name='cs_pos_norm' id='0' value='0.2'\n");
    // A position is the centre of a black key as a fraction of the octave, so half the key's
    // width, 6, is taken off to get its left edge: 0.2 * 140 - 6 = 22.
    BOOST_TEST(k.keyboard->semitoneOffset(1) == 0.2f * 140.0f - 6.0f, boost::test_tools::tolerance(0.001f));
    BOOST_TEST(k.keyboard->semitoneOffset(3) == 0.3f * 140.0f - 6.0f, boost::test_tools::tolerance(0.001f));
    BOOST_TEST(k.keyboard->semitoneOffset(6) == 0.55f * 140.0f - 6.0f, boost::test_tools::tolerance(0.001f));
    BOOST_TEST(k.keyboard->semitoneOffset(8) == 0.71f * 140.0f - 6.0f, boost::test_tools::tolerance(0.001f));
    BOOST_TEST(k.keyboard->semitoneOffset(10) == 0.87f * 140.0f - 6.0f, boost::test_tools::tolerance(0.001f));
    BOOST_TEST(k.keyboard->semitoneOffset(4) == 40.0f);
    // White keys report their full left edge, 6 * 20 = 120 for B. The first keyboard's
    // semitoneStart gives 128 for the same key, so the two are not interchangeable.
    BOOST_TEST(k.keyboard->semitoneOffset(11) == 120.0f);
    k.press(23.0f, 10.0f); // C sharp now 22 .. 34
    BOOST_TEST(k.core.value(k.note) == 37.0f);
}

BOOST_AUTO_TEST_CASE(layout_followsGraphicsSetAfterTheSkin)
{
    Keys2 k;
    // Replacing the white key image must renew the layout by the next press at the latest. At 40
    // wide, x = 45 falls on the second white key.
    k.keyboard->setGraphicByName(k.add("wide_wp", 40.0f, 108.0f), "key_wp");
    k.press(45.0f, 100.0f); // white keys now 40 wide: D
    BOOST_TEST(k.core.value(k.note) == 38.0f);
    BOOST_TEST(k.keyboard->getNumKeys() == 25); // 720 / 40 = 18 white keys: two octaves and the top C
}

BOOST_DATA_TEST_CASE(press_playsTheKeyUnderTheImagesLayout, boost::unit_test::data::make(kPresses), c)
{
    Keys2 k;
    k.press(c.x, c.y);
    BOOST_TEST(k.core.value(k.note) == float(c.note));
    BOOST_TEST(k.core.value(k.velocity) == float(c.velocity));
}

BOOST_AUTO_TEST_CASE(press_neverSendsVelocityZeroForANoteOn)
{
    Keys2 k;
    // The row y = 0 computes to velocity 0 on any key. MIDI takes a note-on with velocity 0 as a
    // note-off, so it has to be raised to 1. The sweep crosses white and black keys up to the top
    // one.
    for (float x = 0.5f; x < 720.0f; x += 3.0f)
    {
        k.press(x, 0.0f);
        const std::vector<std::string> sent = k.notesSent();
        // No bit is ever set in the bitmap, so every press starts a note and writes two pairs: the
        // release of the previous note, then the new note at index 1.
        BOOST_REQUIRE(sent.size() == 2u);
        BOOST_TEST(sent[1].substr(sent[1].find('/')) == "/1", x);
        // Leaves only the next press's writes for the next round.
        k.core.setCalls.clear();
    }
}

BOOST_AUTO_TEST_CASE(press_releasesThePreviousNoteFirst)
{
    Keys2 k;
    k.press(5.0f, 100.0f);
    k.press(150.0f, 100.0f);
    // The first press releases note 0, as nothing has played yet. The second one ends 36 before 48
    // starts.
    BOOST_TEST(k.notesSent() == (std::vector<std::string>{"0/0", "36/117", "36/0", "48/117"}),
               boost::test_tools::per_element());
}

BOOST_AUTO_TEST_CASE(pressOnAHeldKey_releasesIt)
{
    Keys2 k;
    k.press(5.0f, 100.0f);
    k.hold(36);
    k.hold(40);
    // Brings the held bits into the keyboard; the press looks at that copy and not at the core.
    k.keyboard->timer();
    k.core.setCalls.clear();
    k.press(45.0f, 100.0f);
    // The press only switches 40 off. It starts no note and leaves 36, the last one played, alone.
    BOOST_TEST(k.notesSent() == (std::vector<std::string>{"40/0"}), boost::test_tools::per_element());
}

BOOST_AUTO_TEST_CASE(press_betweenKeysPlaysNothing)
{
    // D sharp centred at 0.1 of the octave leaves the upper part of D to no key.
    Keys2 k(36, "0 0 720 108", "PROPERTY control='K' name='ds_pos_norm' id='0' value='0.1'\n");
    // D sharp now starts at 14 - 6 = 8, left of where C sharp ends at 24.2, so no upper part
    // remains for D. A press there must not even release the previous note.
    k.press(30.0f, 10.0f);
    BOOST_TEST(k.core.setCalls.empty());
    // Below the black keys only the white keys count, so the same x still finds D.
    k.press(30.0f, 100.0f);
    BOOST_TEST(k.core.value(k.note) == 38.0f);
}

BOOST_AUTO_TEST_CASE(wideBackground_neverPlaysANoteAboveMidi)
{
    // The background stands for 400 white keys, but only 85 keys are made. They end at 7 * 140 +
    // 20 = 1000, so the right half of the control has no keys, and the sweep presses there as
    // well.
    Keys2 k(400, "0 0 2000 108");
    for (float x = 0.5f; x < 2000.0f; x += 7.0f)
        for (float y : {0.0f, 50.0f, 100.0f})
            k.press(x, y);
    for (const auto& call : k.core.setCalls)
        if (call.first == k.note)
            BOOST_TEST(call.second <= 127.0f);
    k.core.setCalls.clear();
    k.press(985.0f, 10.0f); // the top key of 85: note 120
    BOOST_TEST(k.core.value(k.note) == 120.0f);
}

BOOST_AUTO_TEST_CASE(notesOutsideMidi_doNotReachTheVelocityTable)
{
    Keys2 k;
    std::vector<float> before;
    for (int n = 0; n < 128; ++n)
        before.push_back(k.keyboard->getNoteVelocity(n));
    // Values just outside 0 to 127 on both sides, one too large for an int, and NAN, which fails
    // every ordered comparison and so slips past a check that only looks for too small or too
    // large.
    for (float key : {-1.0f, 128.0f, 1.0e9f, NAN})
    {
        // The key goes first because the velocity that follows is stored for the key last
        // received. Both the meter ports and the internal ports are tried this way.
        k.keyboard->setParameterValue(QZ_View_Keyboard::kPortKeyMeter, &key);
        float v = 100.0f;
        k.keyboard->setParameterValue(QZ_View_Keyboard::kPortVelMeter, &v);
        k.keyboard->setParameterValue(QZ_View_Keyboard::kPortInternalKey, &key);
        k.keyboard->setParameterValue(QZ_View_Keyboard::kPortInternalVel, &v);
    }
    // A bad key must be dropped, not moved to the nearest valid note, which would change entry 0
    // or 127.
    for (int n = 0; n < 128; ++n)
        BOOST_TEST(k.keyboard->getNoteVelocity(n) == before[std::size_t(n)]);
    // Reading outside the table gives 0.
    BOOST_TEST(k.keyboard->getNoteVelocity(128) == 0.0f);
    // The highest valid note must still be accepted, with velocity scaled so that 127 becomes 1.
    float key = 127.0f, v = 127.0f;
    k.keyboard->setParameterValue(QZ_View_Keyboard::kPortKeyMeter, &key);
    k.keyboard->setParameterValue(QZ_View_Keyboard::kPortVelMeter, &v);
    BOOST_TEST(k.keyboard->getNoteVelocity(127) == 1.0f);
}

BOOST_AUTO_TEST_CASE(drag_glidesFromKeyToKeyAndTheReleaseEndsTheNote)
{
    Keys2 k;
    k.press(5.0f, 100.0f);
    k.keyboard->mouseDrag(QZ_Point{10.0f, 100.0f}); // same key: nothing
    k.keyboard->mouseDrag(QZ_Point{25.0f, 100.0f});
    k.keyboard->mouseDrag(QZ_Point{55.0f, 54.0f});
    // Leaving the keyboard does not end the note: 40 keeps sounding until the mouse button is
    // released.
    k.keyboard->mouseDrag(QZ_Point{-5.0f, 100.0f}); // outside: nothing
    k.keyboard->mouseUp(QZ_Point{55.0f, 54.0f});
    // Each new key ends the old note and takes its velocity from the pointer's current height, so
    // E gets trunc(54 * 127 / 108) = 63.
    BOOST_TEST(k.notesSent() == (std::vector<std::string>{"0/0", "36/117", "36/0", "38/117", "38/0", "40/63", "40/0"}),
               boost::test_tools::per_element());
}

BOOST_AUTO_TEST_CASE(drag_withoutNoteOffMode_leavesTheLastNoteSounding)
{
    Keys2 k(36, "0 0 720 108", "PROPERTY control='K' name='controlMode' id='0' value='0'\n");
    BOOST_TEST(k.keyboard->getControlMode() == 0);
    k.press(5.0f, 100.0f);
    k.keyboard->mouseDrag(QZ_Point{25.0f, 100.0f});
    k.keyboard->mouseUp(QZ_Point{25.0f, 100.0f});
    // A glide still ends the note it leaves; mode 0 only leaves out the release on mouse up, so 38
    // stays on.
    BOOST_TEST(k.notesSent() == (std::vector<std::string>{"0/0", "36/117", "36/0", "38/117"}),
               boost::test_tools::per_element());
}

BOOST_AUTO_TEST_CASE(release_onAnotherKeyLeavesNoNoteSounding)
{
    Keys2 k;
    k.press(5.0f, 100.0f);
    // The button comes up over D with no drag reported on the way from C. The last pair must
    // silence the key under the pointer and not just the one pressed.
    k.keyboard->mouseUp(QZ_Point{25.0f, 100.0f});
    const std::vector<std::string> sent = k.notesSent();
    BOOST_REQUIRE(!sent.empty());
    BOOST_TEST(sent.back() == "38/0");
}

BOOST_AUTO_TEST_CASE(draw_placesHeldKeysAtTheirOffsetsScaled)
{
    Keys2 k(36, "0 0 360 54");
    // One key for each image in use: C, a C sharp one octave up, and the top key, which is drawn
    // with the plain white image although it is a C.
    for (int n : {36, 49, 96})
        k.hold(n);
    k.keyboard->timer();
    RecordingContext context;
    k.keyboard->draw(&context);
    BOOST_TEST(k.background->draws == std::vector<std::string>{"0 0 360 54"});
    BOOST_TEST(k.keyC->draws == std::vector<std::string>{"0 0 10 54"});
    // C sharp of the second octave: 70 + 0.13 * 70 - 3, 6 wide, 70 * 0.5 high.
    BOOST_REQUIRE(k.keyCs->draws.size() == 1u);
    // The expected x is 76.1, which has no exact float value, so the text is read back into
    // numbers and x is compared with a tolerance.
    float x = 0, y = 0, w = 0, h = 0;
    BOOST_REQUIRE(std::sscanf(k.keyCs->draws[0].c_str(), "%f %f %f %f", &x, &y, &w, &h) == 4);
    BOOST_TEST(x == 70.0f + 0.13f * 70.0f - 3.0f, boost::test_tools::tolerance(0.001f));
    BOOST_TEST(w == 6.0f);
    BOOST_TEST(h == 35.0f);
    BOOST_TEST(k.white->draws == std::vector<std::string>{"350 0 10 54"});
}

struct AlphaCase
{
    float effect;
    float alpha;
};
std::ostream& operator<<(std::ostream& out, const AlphaCase& c)
{
    return out << c.effect;
}
// Opacity is 1 - effect * (1 - velocity / 127). At velocity 64 an effect of 0 leaves it at 1, an
// effect of 1 gives about 0.504, and 0.5 lands halfway, at about 0.752.
const AlphaCase kAlphas[] = {{0.0f, 1.0f}, {1.0f, 64.0f / 127.0f}, {0.5f, 0.5f + 0.5f * 64.0f / 127.0f}};

BOOST_DATA_TEST_CASE(draw_keyOpacityFollowsItsVelocity, boost::unit_test::data::make(kAlphas), c)
{
    Keys2 k(36, "0 0 720 108",
            "PROPERTY control='K' name='velocityEffectOnAlpha' id='0' value='" + std::to_string(c.effect) + "'\n");
    BOOST_TEST(k.keyboard->getVelocityEffectOnAlpha() == c.effect);
    // 54.5 * 127 / 108 is 64.09 and cuts to 64; exactly halfway down would give 63.
    k.press(5.0f, 54.5f); // C at velocity 64
    BOOST_TEST(k.core.value(k.velocity) == 64.0f);
    // The press sets the note's velocity, but whether a key is drawn as pressed comes from the
    // bitmap and a poll.
    k.hold(36);
    k.keyboard->timer();
    RecordingContext context;
    k.keyboard->draw(&context);
    BOOST_REQUIRE(k.keyC->alphas.size() == 1u);
    BOOST_TEST(k.keyC->alphas[0] == c.alpha, boost::test_tools::tolerance(0.0001f));
}

BOOST_AUTO_TEST_CASE(draw_inTheSkinEditorShowsEveryKeyPressed)
{
    Keys2 k;
    // No bit is set and no timer runs, so every draw below comes from edit mode alone.
    k.keyboard->setEditMode(true);
    RecordingContext context;
    k.keyboard->draw(&context);
    BOOST_TEST(k.keyC->draws.size() == 5u);  // 36, 48, 60, 72, 84
    BOOST_TEST(k.keyCs->draws.size() == 5u); // 37 .. 85
    // White keys whose own image is missing, such as D, are not drawn with the general white
    // image; that one serves the top key only.
    BOOST_TEST(k.white->draws == std::vector<std::string>{"700 0 20 108"});
}

BOOST_AUTO_TEST_CASE(skinOutput_alwaysWritesPositionsAndControlMode)
{
    Keys2 k(36, "0 0 720 108", "PROPERTY control='K' name='fs_pos_norm' id='0' value='0.5'\n");
    std::FILE* file = std::tmpfile();
    BOOST_REQUIRE(file);
    k.keyboard->writeControl(file);
    std::string text;
    // C requires repositioning between writing to a stream and reading from it. The temporary file
    // disappears when it is closed.
    std::rewind(file);
    for (int ch = std::fgetc(file); ch != EOF; ch = std::fgetc(file))
        text += char(ch);
    std::fclose(file);
    // Only fs_pos_norm was set. The other lines must appear with their default values too, so a
    // saved skin does not depend on the defaults.
    for (const char* line : {"PROPERTY control='K' name='cs_pos_norm' id='0' value='0.130000'",
                             "PROPERTY control='K' name='ds_pos_norm' id='0' value='0.300000'",
                             "PROPERTY control='K' name='fs_pos_norm' id='0' value='0.500000'",
                             "PROPERTY control='K' name='gs_pos_norm' id='0' value='0.710000'",
                             "PROPERTY control='K' name='as_pos_norm' id='0' value='0.870000'",
                             "PROPERTY control='K' name='controlMode' id='0' value='1'"})
        BOOST_TEST(text.find(line) != std::string::npos, line);
}

BOOST_AUTO_TEST_CASE(properties_areTheFivePositionsAndTheAlphaEffect)
{
    Keys2 k;
    QZ_PropertyDescriptor table[kQZ_MaxProperties];
    // getProperties fills the caller's table and returns how many entries it used; only that many
    // are valid. controlMode is not among them, although the skin can set it and the output
    // contains it.
    const int count = k.keyboard->getProperties(table);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back(table[i].name);
    BOOST_TEST(names == (std::vector<std::string>{"cs_pos_norm", "ds_pos_norm", "fs_pos_norm", "gs_pos_norm",
                                                  "as_pos_norm", "velocityEffectOnAlpha"}),
               boost::test_tools::per_element());
}

BOOST_AUTO_TEST_CASE(properties_outOfRangeAreKeptToTheirRange)
{
    Keys2 k(36, "0 0 720 108",
            "PROPERTY control='K' name='as_pos_norm' id='0' value='7'\n"
            "PROPERTY control='K' name='velocityEffectOnAlpha' id='0' value='-3'\n");
    // 7 is cut to 1, which centres A sharp on the octave's right edge at 140. The alpha effect of
    // -3 becomes 0.
    BOOST_TEST(k.keyboard->semitoneOffset(10) == 140.0f - 6.0f);
    BOOST_TEST(k.keyboard->getVelocityEffectOnAlpha() == 0.0f);
}

BOOST_AUTO_TEST_CASE(editMenu_togglesNoteOffOnMouseUp)
{
    Keys2 k;
    k.viewMan.setEditMode(true);
    // Builds the menu without acting on a choice and reads the tick of the entry. Items are
    // numbered from 1 and may have no text. flags stays -1 if the entry is not found.
    const auto checked = [&k]() {
        k.viewMan.beginMenu(k.keyboard, QZ_Point{10.0f, 10.0f}, QZ_ViewControl::kEditMenuKind);
        k.keyboard->buildEditMenu(QZ_Point{10.0f, 10.0f}, false);
        int flags = -1;
        for (int i = 1; i <= k.viewMan.getMenuItemCount(); ++i)
            if (const QZ_MenuItem* item = k.viewMan.getMenuItem(i); item && item->text &&
                                                                   std::string(item->text) == "NoteOffOnMouseUp")
                flags = int(item->flags);
        // The menu is closed before the requirement, which would leave the test at once on
        // failure.
        k.viewMan.endMenu();
        BOOST_REQUIRE(flags >= 0);
        return (flags & QZ_MenuFlags::kChecked) != 0;
    };
    BOOST_TEST(checked());
    TraceCapture trace;
    // A choice followed by building the menu with true carries the entry out. It flips the mode
    // each time, from the default 1 to 0 and back.
    k.choose("NoteOffOnMouseUp");
    k.keyboard->buildEditMenu(QZ_Point{10.0f, 10.0f}, true);
    BOOST_TEST(k.viewMan.hasItem("vertical"));
    BOOST_TEST(k.keyboard->getControlMode() == 0);
    BOOST_TEST(trace.contains("controlMode = 0"));
    BOOST_TEST(!checked());
    k.choose("NoteOffOnMouseUp");
    k.keyboard->buildEditMenu(QZ_Point{10.0f, 10.0f}, true);
    BOOST_TEST(k.keyboard->getControlMode() == 1);
    // The entry taken over from the first keyboard must leave the mode as it is.
    k.choose("vertical");
    k.keyboard->buildEditMenu(QZ_Point{10.0f, 10.0f}, true);
    BOOST_TEST(k.keyboard->getControlMode() == 1);
    BOOST_TEST(k.core.setCalls.empty());
}

BOOST_AUTO_TEST_CASE(timer_pollsMetersAndHeldKeysLikeTheFirstKeyboard)
{
    Keys2 k;
    k.core.value(k.keyMeter) = 72.0f;
    k.hold(50);
    k.keyboard->timer();
    BOOST_TEST(k.keyboard->getKeyMeter() == 72.0f);
    BOOST_TEST(k.keyboard->isHeld(50));
}

BOOST_AUTO_TEST_CASE(editor_glidesThroughTheWindowAndPollsOnTheTick)
{
    EditorTest::EditorHarness editor;
    const int keyMeter = editor.provider.addParameter("VCC", "KeyM", 60.0f, k_meter, 0.0f, 127.0f);
    const int note = editor.provider.addParameter("PCore", "RNote", 0.0f, k_integer, 0.0f, 127.0f);
    const int velocity = editor.provider.addParameter("PCore", "RVel", 0.0f, k_integer, 0.0f, 127.0f);
    for (int i : {note, velocity})
        editor.provider.parameters[std::size_t(i)].curve = 0.5f;
    editor.open("CONTROL type='KeyboardV2' name='K' bounds='10 20 720 108'\n"
                "PARAMETER control='K' port='KeyMeter' module='VCC' parameter='KeyM'\n"
                "PARAMETER control='K' port='InternalKey' module='PCore' parameter='RNote'\n"
                "PARAMETER control='K' port='InternalVel' module='PCore' parameter='RVel'\n");
    auto* keyboard = editor.find<QZ_View_KeyboardV2>("K");
    BOOST_REQUIRE(keyboard);
    // The test owns these graphics, unlike those the fixture registers with the view manager.
    // Being declared after the editor, they are destroyed before it.
    std::vector<std::unique_ptr<SizedTestGraphic>> graphics;
    for (auto [slot, w, h] : {std::tuple{"KeyboardBackground", 720.0f, 108.0f}, std::tuple{"key_wp", 20.0f, 108.0f},
                              std::tuple{"key_csp", 12.0f, 70.0f}})
    {
        graphics.push_back(std::make_unique<SizedTestGraphic>(editor.viewMan.get(), slot, w, h));
        keyboard->setGraphicByName(graphics.back().get(), slot);
    }
    editor.provider.setCalls.clear();
    // Window coordinates: the control starts at (10, 20), so this is (5, 100) inside it. No
    // KeyPressed port is bound, so no key counts as held and each new key plays.
    editor.press(10 + 5, 20 + 100);
    editor.drag(10 + 25, 20 + 100);
    editor.drag(10 + 15, 20 + 35); // C sharp at 12.2 .. 24.2
    editor.release(10 + 15, 20 + 35);
    std::vector<std::string> sent;
    // Keeps only the note and velocity writes, so other writes by the editor cannot disturb the
    // comparison.
    for (const auto& call : editor.provider.setCalls)
        if (call.first == note || call.first == velocity)
            sent.push_back(std::to_string(int(call.second)));
    BOOST_TEST(sent == (std::vector<std::string>{"0", "0", "36", "117", "36", "0", "38", "117", "38", "0", "37", "63",
                                                 "37", "0"}),
               boost::test_tools::per_element());
    editor.provider.value(keyMeter) = 49.0f;
    // The poll has to come through the editor's own tick here, not from calling timer() on the
    // control.
    editor.tick();
    BOOST_TEST(keyboard->getKeyMeter() == 49.0f);
    // Empties the slots while the graphics still exist; otherwise the keyboard would be left with
    // pointers to destroyed objects when the editor closes.
    keyboard->setGraphicByName(nullptr, "KeyboardBackground");
    keyboard->setGraphicByName(nullptr, "key_wp");
    keyboard->setGraphicByName(nullptr, "key_csp");
}

BOOST_AUTO_TEST_SUITE_END()
