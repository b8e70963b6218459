// The meter: multi-channel and surround drawing, level polls, value bars, redraws and running lights.
#include "ControlTestEditor.h"
#include "ShapeRecordingContext.h"
#include "SizedTestGraphic.h"
#include "TraceCapture.h"
#include "QZ_Colour.h"
#include "QZ_View_Meter.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// A meter that counts its redraw requests. As invalidate is virtual, the requests the meter makes
// from its own timer are counted too, and passing them on keeps its behaviour unchanged.
class SpyMeter : public QZ_View_Meter
{
public:
    using QZ_View_Meter::QZ_View_Meter;
    void invalidate() override
    {
        ++invalidations;
        QZ_View_Meter::invalidate();
    }
    int invalidations = 0;
};

// A meter "M" of 103 x 16 at the origin; binds are chosen per test.
struct Meters : ControlTest::Editor
{
    int level = -1, multi = -1, surround = -1;

    Meters()
    {
        level = core.addParameter("Out", "Lvl", 0.0f, k_meter, 0.0f, 1.0f);
        // Twelve bytes hold eight channel levels and a divisor of four bytes. The surround block
        // has only its eight bytes.
        multi = core.addBlock("Out", "Multi", k_complexLevels, 12);
        surround = core.addBlock("Out", "VU", k_complexLevels, 8);
    }
    // Adds a counting meter and binds one port for each letter in ports: v for the value, m for
    // the multi-channel block, s for surround. Lines in more are run after the bindings, in the
    // same skin text.
    SpyMeter* add(const char* name, const std::string& ports, QZ_Rect r = QZ_Rect{0, 0, 103, 16},
                  const std::string& more = "")
    {
        // The meter is built by hand because a CONTROL line would make a plain one without the
        // counter. It needs its name and its place under the root before the skin runs, as the
        // lines look it up by name.
        auto* meter = new SpyMeter(&viewMan, r);
        meter->setName(name);
        root->addControl(meter, QZ_ViewControl::kAllLayers, false);
        std::string skin;
        for (char port : ports)
        {
            const char* portName = port == 'v' ? "Meter Value" : port == 'm' ? "MultiMeter" : "SurroundVU";
            const char* parameter = port == 'v' ? "Lvl" : port == 'm' ? "Multi" : "VU";
            skin += std::string("PARAMETER control='") + name + "' port='" + portName + "' module='Out' parameter='" +
                    parameter + "'\n";
        }
        run(skin + more);
        // Binding and properties may already have asked for redraws, so the count starts from
        // here.
        meter->invalidations = 0;
        return meter;
    }
    // levels must hold at least eight entries, since eight bytes are copied whatever its size. The
    // divisor follows with its lowest byte first: 200 is stored as 200, 0, 0, 0.
    void setMulti(std::vector<std::uint8_t> levels, std::uint32_t divisor)
    {
        std::vector<unsigned char>& b = core.block(multi);
        std::memcpy(b.data(), levels.data(), 8);
        for (int i = 0; i < 4; ++i)
            b[std::size_t(8 + i)] = static_cast<unsigned char>(divisor >> (8 * i));
    }
    // Draws the control once and returns just its filled rectangles, in drawing order.
    std::vector<std::string> fills(QZ_ViewControl* control)
    {
        ShapeRecordingContext context;
        control->draw(&context);
        return context.linesStartingWith("fillRect");
    }
};

std::string written(QZ_ViewControl* control)
{
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* file = open_memstream(&text, &size);
    control->writeControl(file);
    // The text and its size are reliable only after the stream is closed. The buffer then belongs
    // to the caller and is freed once it has been copied.
    std::fclose(file);
    std::string result(text, size);
    std::free(text);
    return result;
}

// A message may arrive in several pieces, so they are joined before a test searches for a phrase.
std::string traced()
{
    std::string all;
    for (const std::string& piece : TraceCapture::pieces)
        all += piece;
    return all;
}
} // namespace

BOOST_AUTO_TEST_SUITE(MeterSuite)

BOOST_AUTO_TEST_CASE(skinType_makesAMeterWithATimer)
{
    ControlTest::Editor e;
    // Without a name or bounds in the line, the meter has to bring its own size and a generated
    // name. That is why it is looked up by type.
    e.run("CONTROL type='Meter'\n");
    std::vector<QZ_ViewControl*> found;
    e.root->findControlsOfType("Meter", &found);
    BOOST_REQUIRE(found.size() == 1u);
    BOOST_TEST(found[0]->getBounds().w == 103.0f);
    BOOST_TEST(found[0]->getBounds().h == 16.0f);
    BOOST_TEST(found[0]->hasTimer());
    // rfind with position 0 can match only at the start, so this tests for the prefix.
    BOOST_TEST(std::string(found[0]->getName()).rfind("Meter ", 0) == 0);
}

struct ChannelCase
{
    bool vertical;
    std::uint32_t divisor;
    std::uint8_t level;
    const char* line;
};
std::ostream& operator<<(std::ostream& out, const ChannelCase& c)
{
    return out << (c.vertical ? "vertical " : "horizontal ") << c.divisor << " " << int(c.level);
}
// The line is one pixel thick, so it travels 102 of the 103 pixels across or 15 of the 16 down.
// Upright, full scale is at the top. With no divisor the level is taken as a part of 254: 127 /
// 254 gives the same middle as 100 / 200.
const ChannelCase kChannels[] = {
    {false, 200, 100, "fillRect 51 0 1 16 red"},  // half of 102
    {false, 200, 200, "fillRect 102 0 1 16 red"}, // full scale
    {false, 200, 0, "fillRect 0 0 1 16 red"},
    {true, 200, 100, "fillRect 0 7.5 103 1 red"}, // (1 - 0.5) * 15
    {false, 0, 127, "fillRect 51 0 1 16 red"},    // no divisor: 1/254
};

BOOST_DATA_TEST_CASE(multiMeter_drawsOneLinePerPresentChannel, boost::unit_test::data::make(kChannels), c)
{
    Meters m;
    auto* meter = m.add("M", "m", QZ_Rect{0, 0, 103, 16}, c.vertical ? "PROPERTY control='M' name='direction' id='0' value='vertical'\n" : "");
    // "Value3" colours the third channel, which is index 2 and the place of the level set below.
    meter->setColourByName(m.viewMan.getColour("red"), "Value3");
    // A level of 255 marks a channel as absent, so seven of the eight draw nothing.
    m.setMulti({255, 255, c.level, 255, 255, 255, 255, 255}, c.divisor);
    // The timer copies the block into the meter, and drawing uses that copy. Without a tick the
    // new levels would not show.
    meter->timer();
    BOOST_TEST(meter->getDivisor() == c.divisor);
    // The capture begins after the timer, so the message about the missing divisor must come from
    // drawing.
    TraceCapture trace;
    const std::vector<std::string> lines = m.fills(meter);
    BOOST_REQUIRE(lines.size() == 1u);
    BOOST_TEST(lines[0] == c.line);
    BOOST_TEST((traced().find("div not set - 0") != std::string::npos) == (c.divisor == 0));
}

BOOST_AUTO_TEST_CASE(multiMeter_channelsWithoutColourUseTheCurrentPaint)
{
    Meters m;
    auto* meter = m.add("M", "m");
    meter->setColourByName(m.viewMan.getColour("red"), "Value");
    // Channels 1, 2 and 8 are present, and none has a colour of its own. All three lines must take
    // the red set as "Value".
    m.setMulti({10, 20, 255, 255, 255, 255, 255, 30}, 100);
    meter->timer();
    const std::vector<std::string> lines = m.fills(meter);
    BOOST_REQUIRE(lines.size() == 3u);
    for (const std::string& line : lines)
        BOOST_TEST(line.substr(line.size() - 3) == "red");
}

BOOST_AUTO_TEST_CASE(levelPolls_skipFourTicksAfterAnUnchangedRead)
{
    Meters m;
    auto* meter = m.add("M", "m");
    m.setMulti({1, 2, 3, 4, 5, 6, 7, 8}, 100);
    meter->timer(); // changed: read again next tick
    BOOST_TEST(meter->getLevels()[0] == 1);
    BOOST_TEST(meter->getPollCountdown() == 0);
    BOOST_TEST(meter->invalidations == 2); // divisor and levels
    meter->timer(); // unchanged: four ticks skipped
    BOOST_TEST(meter->getPollCountdown() == QZ_View_Meter::kUnchangedSkip);
    // The block changes while the reads are paused, so the old level shows that the four ticks
    // really skip it.
    m.core.block(m.multi)[0] = 9;
    for (int tick = 0; tick < 4; ++tick)
    {
        meter->timer();
        BOOST_TEST(meter->getLevels()[0] == 1);
    }
    // The fifth tick reads again. The divisor is still 100, so only the levels ask for a redraw
    // and the count rises by one, not two.
    meter->timer();
    BOOST_TEST(meter->getLevels()[0] == 9);
    BOOST_TEST(meter->invalidations == 3);
}

BOOST_AUTO_TEST_CASE(shortLevelBlock_isNotRead)
{
    ControlTest::Editor e;
    // Six bytes are fewer than the twelve that levels and divisor need. The block must be left
    // alone as a whole, with no part of it copied, so the first level keeps its 0.
    e.core.addBlock("Out", "Multi", k_complexLevels, 6);
    e.run("CONTROL type='Meter' name='M'\n"
          "PARAMETER control='M' port='MultiMeter' module='Out' parameter='Multi'\n");
    auto* meter = e.find<QZ_View_Meter>("M");
    BOOST_REQUIRE(meter);
    TraceCapture trace;
    meter->timer();
    BOOST_TEST(meter->getLevels()[0] == 0);
    BOOST_TEST(traced().find("6 bytes, 12 needed") != std::string::npos);
}

BOOST_AUTO_TEST_CASE(surroundVU_drawsTwoCellsPerColumn)
{
    Meters m;
    auto* meter = m.add("M", "s");
    auto* cells = new SizedTestGraphic(&m.viewMan, "cells", 13, 8);
    m.viewMan.addGraphic(cells);
    meter->setGraphicByName(cells, "MeterValue");
    // Each byte feeds one column: the high four bits go to the upper cell and the low four to the
    // lower, each divided by 15. 0xF0 gives 1 and 0, 0x0F gives 0 and 1, and 0x88 gives 8 / 15 in
    // both.
    m.core.block(m.surround) = {0xF0, 0x0F, 0x88, 0, 0, 0, 0, 0};
    meter->timer();
    RecordingContext context;
    meter->draw(&context);
    // Eight columns of two cells make 16 draws, so cells with a value of 0 are drawn as well.
    BOOST_REQUIRE(cells->draws.size() == 16u);
    // Columns int(110 / 8) = 13 wide, cells int(16 / 2) = 8 high.
    BOOST_TEST(cells->draws[0] == "0 0 13 8");
    BOOST_TEST(cells->draws[1] == "0 8 13 8");
    BOOST_TEST(cells->draws[2] == "13 0 13 8");
    BOOST_TEST(cells->values[0] == 1.0f);
    BOOST_TEST(cells->values[1] == 0.0f);
    BOOST_TEST(cells->values[2] == 0.0f);
    BOOST_TEST(cells->values[3] == 1.0f);
    BOOST_TEST(cells->values[4] == 8.0f / 15.0f);
}

struct BarCase
{
    float minimum, maximum, value;
    bool vertical;
    const char* bar;
};
std::ostream& operator<<(std::ostream& out, const BarCase& c)
{
    return out << c.minimum << ".." << c.maximum << " at " << c.value;
}
// A border of one pixel leaves 101 x 14 for the bar. For -1..1 the zero point is at 1 + 50.5 =
// 51.5 and the value -0.5 at 1 + 25.25 = 26.25, so the bar runs between them, 25.25 wide. Upright,
// the zero point is at 1 + 7 = 8 and the bar hangs down by a quarter of 14.
const BarCase kBars[] = {
    {0, 1, 0.5f, false, "fillRect 1 1 50.5 14 red"},
    {0, 1, 2.0f, false, "fillRect 1 1 101 14 red"},   // drawn at the end of the range
    {-1, 1, -0.5f, false, "fillRect 26.25 1 25.25 14 red"}, // left of the zero point
    {0, 1, 0.5f, true, "fillRect 1 8 101 7 red"},     // upwards from the bottom
    {-1, 1, -0.5f, true, "fillRect 1 8 101 3.5 red"}, // downwards from the middle
};

BOOST_DATA_TEST_CASE(valueBar_startsAtTheZeroPoint, boost::unit_test::data::make(kBars), c)
{
    Meters m;
    // The range is set before the meter is bound, so the binding already sees it.
    m.core.parameters[std::size_t(m.level)].minValue = c.minimum;
    m.core.parameters[std::size_t(m.level)].maxValue = c.maximum;
    auto* meter = m.add("M", "v", QZ_Rect{0, 0, 103, 16},
                        c.vertical ? "PROPERTY control='M' name='direction' id='0' value='vertical'\n" : "");
    meter->setColourByName(m.viewMan.getColour("red"), "Value");
    m.core.value(m.level) = c.value;
    meter->timer();
    const std::vector<std::string> lines = m.fills(meter);
    BOOST_REQUIRE(lines.size() == 1u);
    BOOST_TEST(lines[0] == c.bar);
}

BOOST_AUTO_TEST_CASE(smallChanges_redrawOnlyPastTheThreshold)
{
    Meters m;
    auto* meter = m.add("M", "v");
    m.core.value(m.level) = 0.005f;
    meter->timer();
    BOOST_TEST(meter->invalidations == 0);
    // A change that is too small is not stored either. The meter keeps 0, the last value it took,
    // until 0.02 is far enough from it.
    BOOST_TEST(meter->getValue() == 0.0f);
    m.core.value(m.level) = 0.02f;
    meter->timer();
    BOOST_TEST(meter->invalidations == 1);
    BOOST_TEST(meter->getValue() == 0.02f);
}

BOOST_AUTO_TEST_CASE(frameGraphic_redrawsOnlyWhenTheFrameChanges)
{
    Meters m;
    auto* meter = m.add("M", "v");
    auto* frames = new SizedTestGraphic(&m.viewMan, "frames", 103, 16);
    // With 64 children the value picks one of the frames 0 to 63, and only a change of frame is
    // worth a redraw.
    for (int i = 0; i < 64; ++i)
        frames->addChild(new SizedTestGraphic(&m.viewMan, "frame", 103, 16));
    m.viewMan.addGraphic(frames);
    meter->setGraphicByName(frames, "MeterValue");
    meter->invalidations = 0;
    m.core.value(m.level) = 0.007f; // frame int(63 * 0.007 + 0.5) = 0
    meter->timer();
    BOOST_TEST(meter->invalidations == 0);
    // int(63 * 0.2 + 0.5) is 13. The next value, 0.205, gives int(13.415), the same frame,
    // although it has moved.
    m.core.value(m.level) = 0.2f;
    meter->timer();
    BOOST_TEST(meter->invalidations == 1);
    m.core.value(m.level) = 0.205f; // still frame 13
    meter->timer();
    BOOST_TEST(meter->invalidations == 1);
}

// Four lamps over 0..1 of a quarter each.
struct Lamps : Meters
{
    SpyMeter* lamps[4] = {};
    // Lamp i has the step i / 4 and the range 0.25, so it covers the values from i / 4 up to (i +
    // 1) / 4. All four are bound to the same level.
    explicit Lamps(bool dimming)
    {
        for (int i = 0; i < 4; ++i)
        {
            const std::string name = "L" + std::to_string(i);
            // The longest text, a dimming lamp with step 0.75, takes 240 characters. snprintf cuts
            // off what does not fit without a word, so a longer name or one more property needs a
            // larger buffer.
            char lines[256];
            // The string built for the dimming line is a temporary. It lives until the end of this
            // whole statement, so its c_str() stays valid during the call.
            std::snprintf(lines, sizeof lines,
                          "PROPERTY control='%s' name='RunningLight' id='0' value='Yes'\n"
                          "PROPERTY control='%s' name='runningStep' id='0' value='%g'\n"
                          "PROPERTY control='%s' name='runningRange' id='0' value='0.25'\n%s",
                          name.c_str(), name.c_str(), 0.25 * i, name.c_str(),
                          dimming ? ("PROPERTY control='" + name + "' name='Dimming' id='0' value='Yes'\n").c_str()
                                  : "");
            lamps[i] = add(name.c_str(), "v", QZ_Rect{float(20 * i), 50, 16, 16}, lines);
            lamps[i]->setColourByName(viewMan.getColour("red"), "Value");
        }
    }
    void tick()
    {
        for (SpyMeter* lamp : lamps)
        {
            // The count is cleared for each tick, so it afterwards tells whether this one value
            // caused a redraw.
            lamp->invalidations = 0;
            lamp->timer();
        }
    }
};

BOOST_AUTO_TEST_CASE(runningLight_lightsExactlyOneLamp)
{
    Lamps l(false);
    // The level starts at 0, which lies in the window of lamp 0, so that lamp counts as lit before
    // the first tick.
    int lastLit = 0;
    // 0.1 and 0.2 stay within one window, 0.74 and 0.75 lie on either side of a border, and the
    // last value jumps from lamp 3 back to lamp 0.
    for (float v : {0.1f, 0.2f, 0.3f, 0.55f, 0.74f, 0.75f, 0.99f, 0.0f})
    {
        l.core.value(l.level) = v;
        l.tick();
        int lit = 0, litIndex = -1;
        for (int i = 0; i < 4; ++i)
            if (!l.fills(l.lamps[i]).empty())
            {
                ++lit;
                litIndex = i;
            }
        BOOST_TEST(lit == 1);
        // A border belongs to the lamp above it: 0.75 * 4 is 3. In the check below a lamp is
        // redrawn only if its state changes, so going from 0.2 to 0.3 redraws lamps 0 and 1 once
        // each and the others not at all.
        BOOST_TEST(litIndex == std::min(int(v * 4.0f), 3));
        // Only the lamps that change are redrawn.
        for (int i = 0; i < 4; ++i)
            BOOST_TEST(l.lamps[i]->invalidations == ((i == litIndex) != (i == lastLit) ? 1 : 0));
        lastLit = litIndex;
    }
}

BOOST_AUTO_TEST_CASE(dimmedRunningLight_fadesAcrossItsWindow)
{
    Lamps l(true);
    // Lamp 1 covers 0.25 to 0.5 and is brightest at the start: 1 - (0.375 - 0.25) / 0.25 = 0.5,
    // and at 0.49 only 0.04 is left.
    const float expected[] = {1.0f, 0.5f, 0.04f};
    const float values[] = {0.25f, 0.375f, 0.49f};
    for (int k = 0; k < 3; ++k)
    {
        l.core.value(l.level) = values[k];
        l.tick();
        BOOST_TEST(l.lamps[1]->invalidations == 1); // dimmed lamps redraw on every change
        ShapeRecordingContext context;
        l.lamps[1]->draw(&context);
        BOOST_TEST(context.lastAlpha == expected[k], boost::test_tools::tolerance(0.001f));
        // The lamp's 16 x 16 at (20, 50), less a border of one pixel.
        BOOST_TEST(!context.linesStartingWith("fillRect 21 51 14 14 rgba").empty());
    }
}

BOOST_AUTO_TEST_CASE(cloneOfARunningLight_isTheNextLamp)
{
    Meters m;
    auto* lamp = m.add("M", "v", QZ_Rect{0, 0, 16, 16},
                       "PROPERTY control='M' name='RunningLight' id='0' value='Yes'\n"
                       "PROPERTY control='M' name='runningStep' id='0' value='2'\n"
                       "PROPERTY control='M' name='runningRange' id='0' value='0.25'\n"
                       "PROPERTY control='M' name='Dimming' id='0' value='Yes'\n");
    // clone returns the base type, and the cast gives null if the copy is not a meter.
    auto* next = dynamic_cast<QZ_View_Meter*>(lamp->clone(false, m.root, 20.0f, 0.0f));
    BOOST_REQUIRE(next);
    BOOST_TEST(next->isRunningLight());
    BOOST_TEST(next->isDimming());
    // The copy starts where the original's window ends, 2 + 0.25. The step is not held within the
    // meter's 0..1 range, while range, switches and binding are carried over as they are.
    BOOST_TEST(next->getRunningStep() == 2.25f);
    BOOST_TEST(next->getRunningRange() == 0.25f);
    BOOST_REQUIRE(next->getParamInfo(0));
    BOOST_TEST(next->getParamInfo(0)->ParamID == m.level);
}

BOOST_AUTO_TEST_CASE(moduleUpdate_resendsTheModulesOtherParameters)
{
    ControlTest::Editor e;
    const int a = e.core.addParameter("Osc", "A", 1.0f, k_float);
    // This parameter carries the flag 0x100 and must be left out of the resend, although it
    // belongs to the same module.
    const int hidden = e.core.addParameter("Osc", "H", 1.0f, k_integer, 0.0f, 1.0f, 0x100);
    const int lvl = e.core.addParameter("Osc", "Lvl", 0.0f, k_meter, 0.0f, 1.0f);
    const int c = e.core.addParameter("Osc", "C", 1.0f, k_float);
    const int other = e.core.addParameter("Env", "D", 1.0f, k_float);
    // The four Osc parameters were added one after another, so i - a numbers them 0 to 3. The one
    // in Env is left out, as it must not be resent.
    for (int i : {a, hidden, lvl, c})
        e.core.parameters[std::size_t(i)].moduleParamIndex = i - a;
    e.run("CONTROL type='Meter' name='M'\n"
          "PROPERTY control='M' name='ModuleUpdate' id='0' value='No'\n"
          "PARAMETER control='M' port='Meter Value' module='Osc' parameter='Lvl'\n");
    auto* meter = e.find<QZ_View_Meter>("M");
    BOOST_REQUIRE(meter);
    BOOST_TEST(meter->usesModuleUpdate()); // the property's presence is enough
    // The level still equals what the meter holds, so this tick finds no change and sends nothing.
    meter->timer();
    BOOST_TEST(e.core.externCalls.empty());
    e.core.value(lvl) = 0.5f;
    meter->timer();
    // A change of the level resends A and C in module order. The meter's own parameter, the
    // flagged one and the other module's are missing from the list.
    BOOST_TEST(e.core.externCalls == (std::vector<int>{a, c}));
    // The same value a second time must not send again, or the module would be updated on each
    // tick.
    meter->timer();
    BOOST_TEST(e.core.externCalls.size() == 2u);
    (void)other;
}

BOOST_AUTO_TEST_CASE(editMenuAndSkinLines_carryTheSwitches)
{
    Meters m;
    auto* meter = m.add("M", "v");
    m.viewMan.setEditMode(true);
    // Each pass answers the menu with one item, and the answer must be set before the menu is
    // built. The three switches add up, as none of them clears another.
    for (const char* item : {"vertical", "Dimming", "RunningLight"})
    {
        m.choose(item);
        meter->buildEditMenu(QZ_Point{1, 1}, true);
    }
    BOOST_TEST(meter->isVertical());
    BOOST_TEST(meter->isDimming());
    BOOST_TEST(meter->isRunningLight());
    BOOST_TEST(!meter->usesModuleUpdate());
    const std::string text = written(meter);
    // The leading line break in the searched text makes sure that each property starts a line of
    // its own.
    BOOST_TEST(text.find("\nPROPERTY control='M' name='direction' id='0' value='vertical'") != std::string::npos);
    BOOST_TEST(text.find("\nPROPERTY control='M' name='Dimming' id='0' value='Yes'") != std::string::npos);
    // Step and range were not set here, so these are the starting values 0 and 1, written with two
    // decimals.
    BOOST_TEST(text.find("\nPROPERTY control='M' name='runningStep' id='0' value='0.00'") != std::string::npos);
    BOOST_TEST(text.find("\nPROPERTY control='M' name='runningRange' id='0' value='1.00'") != std::string::npos);
    // The line has to be missing altogether. Its presence alone turns the switch on when a skin is
    // read, even with the value 'No'.
    BOOST_TEST(text.find("ModuleUpdate") == std::string::npos);
}

BOOST_AUTO_TEST_SUITE_END()
