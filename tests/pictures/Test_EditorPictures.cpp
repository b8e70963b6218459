// Pictures of the product's editor, compared pixel by pixel with the references in
// tests/pictures/reference: every stop of the editor tour that zq_editor_pictures saves (the
// editor, each page, each overlay), a page in MIDI-learn mode with a waiting and an assigned
// control, and small pictures of the knob and the rotary switch as the product's skin draws
// them. The CPU readout is held at a fixed value, so nothing here depends on the machine's speed.
#include "EditorPictureTour.h"
#include "PictureCheck.h"
#include "ProductEditorSession.h"
#include "QZ_AGG_ViewMan.h"
#include "QZ_AudioMan.h"
#include "QZ_PlatformHeadlessWindow.h"
#include "QZ_PreferencesView.h"
#include "QZ_ThreadCheck.h"
#include "MidiAssignMap.h"
#include "QZ_ViewControl.h"
#include "QZ_View_Pane.h"
#include "QZ_Types.h"
#include "TestFolder.h"

#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

using PictureTest::Picture;
using ZelquorinEditor::Session;

namespace
{
struct ProductEditor : Session
{
    ProductEditor() : Session(ZQ_DATA_FOLDER, runFolder().string())
    {
        BOOST_REQUIRE_MESSAGE(ok(), error());
        holdCpuLoad(3.0f);
    }
    // What the window shows of a control, with a margin around it; the whole window for null.
    Picture of(const QZ_ViewControl* control, int margin = 0)
    {
        const QZ_Platform::PixelMap& surface = window().surface();
        int x = 0, y = 0, w = surface.width(), h = surface.height();
        if (control)
            windowRect(control, x, y, w, h);
        return PictureTest::crop(surface, x - margin, y - margin, w + 2 * margin, h + 2 * margin);
    }
    Picture of(const char* name, int margin = 0)
    {
        QZ_ViewControl* control = find(name);
        BOOST_REQUIRE_MESSAGE(control, name);
        return of(control, margin);
    }
    void choosePage(int page)
    {
        auto* pages = dynamic_cast<QZ_View_Pane*>(find("PagePane"));
        QZ_ViewControl* strip = find("PageSelector");
        BOOST_REQUIRE(pages && strip);
        int x, y, w, h;
        windowRect(strip, x, y, w, h);
        const int count = pages->getNumLayers();
        click(x + 1 + (w - 2) * (2 * page + 1) / (2 * count), y + h / 2);
        tick(2);
    }
    // A drag from the middle of the control.
    void dragControl(const char* name, int dx, int dy)
    {
        int x, y, w, h;
        BOOST_REQUIRE(windowRect(find(name), x, y, w, h));
        dragFromTo(x + w / 2, y + h / 2, x + w / 2 + dx, y + h / 2 + dy);
        tick(2);
        paint();
    }
    bool assigned(const char* control)
    {
        QZ_ViewControl* c = find(control);
        QZ_PreferencesView* preferences = viewMan()->getPreferencesView();
        MidiAssignMap* map = preferences ? preferences->getMidiAssignMap() : nullptr;
        return c && c->getParamInfo(0) && map && map->findAssignForParameter(c->getParamInfo(0)->ParamID);
    }
};

void check(const std::string& name, const Picture& picture)
{
    const std::string problem = PictureTest::compareWithReference(name, picture);
    BOOST_TEST(problem.empty(), problem);
}
} // namespace

BOOST_AUTO_TEST_SUITE(editor_pictures)

// The editor as the picture tool shows it: the whole editor once, then each page as its page
// pane and each overlay as its own rectangle.
BOOST_AUTO_TEST_CASE(everyStopOfTheEditorTour_looksAsItsReference)
{
    ProductEditor session;
    std::set<std::string> names;
    const std::string stopped = ZelquorinEditor::tourEditorPictures(session, [&](const ZelquorinEditor::PictureStop& stop) {
        names.insert(stop.name);
        check("tour-" + stop.name, session.of(stop.subject));
        return true;
    });
    BOOST_TEST(stopped.empty(), stopped);
    for (const char* name : {"editor", "page-1-osc-1", "page-2-osc-2", "page-3-osc-3", "page-4-envelopes", "page-5-lfo",
                             "page-6-mixer", "page-7-effect", "overlay-presets", "overlay-midi-learn",
                             "overlay-midi-assignments", "overlay-preferences"})
        BOOST_TEST(names.count(name) == 1u, name);
}

// A page in MIDI-learn mode: every learnable control framed, the one waiting for a controller
// in the select colour.
BOOST_AUTO_TEST_CASE(thePageInLearnMode_framesItsControlsByTheirLearnState)
{
    ProductEditor session;
    session.choosePage(3);
    BOOST_REQUIRE(session.clickControl("LearnButton"));
    session.tick(2);
    BOOST_REQUIRE(session.clickControl("ENV1Dec"));
    session.tick(2);
    BOOST_TEST(!session.assigned("ENV1Dec"));
    BOOST_TEST(session.viewMan()->isMidiLearnTarget(session.find("ENV1Dec")->getParamInfo(0)->ParamID));
    session.paint();
    check("learn-page-envelopes", session.of("PagePane"));
    // Plain, waiting and plain frames side by side.
    check("learn-frames", PictureTest::beside({session.of("ENV1Atk", 4), session.of("ENV1Dec", 4), session.of("ENV1Sus", 4)}));
}

// A controller moved while a control waits in learn mode is assigned to it and moves it: the
// control's frame turns to the assigned colour, beside a plain one and one still waiting. The
// controller comes in through the audio manager, as a host's MIDI does.
BOOST_AUTO_TEST_CASE(thePageInLearnMode_framesAControlAssignedThroughLearn)
{
    ProductEditor session;
    session.choosePage(3);
    BOOST_REQUIRE(session.clickControl("LearnButton"));
    session.tick(2);
    BOOST_REQUIRE(session.clickControl("ENV1Dec"));
    session.tick(2);
    const std::int32_t decay = session.find("ENV1Dec")->getParamInfo(0)->ParamID;
    BOOST_REQUIRE(session.viewMan()->isMidiLearnTarget(decay));
    session.renderSilence(0.05); // the learn command reaches the audio manager with a block
    {
        // A host's MIDI reaches the audio manager on its audio thread.
        const QZ_ThreadCheck::AudioScope audioThread;
        session.audioMan()->handleMidiController(0, 21, 64, 0);
    }
    session.audioMan()->onIdleTimer(); // saves the table and tells the editor
    session.tick(2);
    BOOST_REQUIRE(session.assigned("ENV1Dec"));
    // The learned controller moves the parameter at once: value 64 sets the middle of its range.
    BOOST_TEST(std::abs(session.parameter("ENV1", "Dec") - 50.0f) < 1.0f, session.parameter("ENV1", "Dec"));
    BOOST_REQUIRE(session.clickControl("ENV1Sus"));
    session.tick(2);
    BOOST_TEST(!session.assigned("ENV1Atk"));
    session.paint();
    check("learn-assigned", PictureTest::beside({session.of("ENV1Atk", 4), session.of("ENV1Dec", 4), session.of("ENV1Sus", 4)}));
    // The assignment lives as long as the process: take it back for the tests after this one.
    session.viewMan()->midiUnlearn(decay);
    session.renderSilence(0.05);
    session.audioMan()->onIdleTimer();
    session.tick(2);
    BOOST_TEST(!session.assigned("ENV1Dec"));
}

// The product's knob as it opens (in the middle of its range), a quarter of the way down and
// at its lowest value: the arc, the pointer's angle and the ring behind them. One drag goes
// down through the three (a second press soon after the first would be a double click).
BOOST_AUTO_TEST_CASE(theKnob_atThreeValues)
{
    ProductEditor session;
    session.paint();
    const QZ_ParameterInfo* tune = session.find("CSO1Tune")->getParamInfo(0);
    BOOST_REQUIRE(tune);
    BOOST_TEST(session.parameter("CSO1", "Tune") == 0.0f);
    const Picture opened = session.of("CSO1Tune", 2);
    int x, y, w, h;
    BOOST_REQUIRE(session.windowRect(session.find("CSO1Tune"), x, y, w, h));
    session.window().mouseDown(x + w / 2, y + h / 2);
    for (int dy = 1; dy <= 30; ++dy)
        session.window().drag(x + w / 2, y + h / 2 + dy);
    session.tick(2);
    session.paint();
    const float quarter = session.parameter("CSO1", "Tune");
    BOOST_TEST((quarter < 0.0f && quarter > tune->minValue), quarter);
    const Picture lower = session.of("CSO1Tune", 2);
    for (int dy = 31; dy <= 200; dy += 10)
        session.window().drag(x + w / 2, y + h / 2 + dy);
    session.window().up(x + w / 2, y + h / 2 + 200);
    session.tick(2);
    session.paint();
    BOOST_TEST(session.parameter("CSO1", "Tune") == tune->minValue);
    check("knob-three-values", PictureTest::beside({opened, lower, session.of("CSO1Tune", 2)}));
}

// The rotary switch of the oscillator type as it opens and two steps on.
BOOST_AUTO_TEST_CASE(theRotarySwitch_atTwoPositions)
{
    ProductEditor session;
    session.paint();
    const float first = session.parameter("CSO1", "Wave");
    const Picture opened = session.of("CSO1Wave", 2);
    session.dragControl("CSO1Wave", 0, -60);
    BOOST_TEST(session.parameter("CSO1", "Wave") != first);
    check("rotary-switch", PictureTest::beside({opened, session.of("CSO1Wave", 2)}));
}

BOOST_AUTO_TEST_SUITE_END()
