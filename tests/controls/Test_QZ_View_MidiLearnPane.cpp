// The MIDI learn pane: starting and cancelling learn on the controls below it, links, menus and redraws.
#include "MidiAssignFixture.h"
#include "QZ_GuiMessage.h"
#include "RecordingContext.h"
#include "TraceCapture.h"
#include "QZ_Context.h"
#include "QZ_Pixel.h"
#include "QZ_View_LayerSelector.h"
#include "QZ_View_MidiLearnPane.h"
#include "QZ_View_Rack.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
// A learnable control of a chosen type name over a list of parameters; counts its drawing of
// the learn state.
class Learnable : public QZ_ViewControl
{
public:
    Learnable(QZ_ViewMan* v, const QZ_Rect& r, const char* typeName, std::vector<QZ_ParameterInfo*> params)
        : QZ_ViewControl(v, r), parameters(std::move(params))
    {
        // snprintf cuts a name that is too long to the size of the array and always ends it with a
        // null.
        std::snprintf(type.typeName, sizeof type.typeName, "%s", typeName);
    }
    // The returned pointer is to a member, so it is good only as long as this control lives.
    const ControlTypeInfo* getControlTypeInfo() const override { return &type; }
    bool isMidiLearnable() const override { return true; }
    void getLearnableParameters(std::vector<QZ_ParameterInfo*>* list) override
    {
        // Adds to the end of the list and leaves what the caller already has in it.
        list->insert(list->end(), parameters.begin(), parameters.end());
    }
    void drawMidiLearnState(QZ_Context*) override { ++learnStates; }
    bool mouseDown(const QZ_Point&, int) override
    {
        // Stays at 0 as long as the pane keeps presses to itself, which is how a test tells that
        // the control was bypassed.
        ++presses;
        return true;
    }
    ControlTypeInfo type{};
    std::vector<QZ_ParameterInfo*> parameters;
    int learnStates = 0;
    int presses = 0;
};

// Counts the presses and drags that the pane hands on, in place of the real selector's reaction.
// Returning true marks the press as taken, and the pane returns that result in turn.
class Selector : public QZ_View_LayerSelector
{
public:
    using QZ_View_LayerSelector::QZ_View_LayerSelector;
    bool mouseDown(const QZ_Point&, int) override
    {
        ++presses;
        return true;
    }
    void mouseDrag(const QZ_Point&) override { ++drags; }
    int presses = 0;
    int drags = 0;
};

class WheelRack : public QZ_View_Rack
{
public:
    using QZ_View_Rack::QZ_View_Rack;
    // Sums the amounts instead of scrolling, so a second call that gets through by mistake would
    // show in the total.
    void mouseWheel(float amount, int) override { wheel += amount; }
    float wheel = 0.0f;
};

// Knob "K" (one parameter), link "L" (three), multi "M" (two, no link), layer selector "S",
// a rack "R" holding knob "RK" on the lower right, and the pane over everything.
struct Learn : MidiAssignTest::Editor
{
    QZ_View_MidiLearnPane* pane = nullptr;
    Learnable *knob = nullptr, *link = nullptr, *multi = nullptr, *rackKnob = nullptr;
    Selector* selector = nullptr;
    WheelRack* rack = nullptr;
    // Ids as returned by addParameter. The MIDI learn parameter is added first, so tests go
    // through p or id() and do not assume that P0 has id 0.
    int p[6] = {};

    explicit Learn(bool through = true)
    {
        core.addMidiLearnParameter();
        for (int i = 0; i < 6; ++i)
            p[i] = core.addParameter("Osc", ("P" + std::to_string(i)).c_str(), 0.0f, k_float, 0.0f, 1.0f);
        open();
        // The controls keep these pointers into the core's parameter list, so every parameter has
        // to be added before the first control is built.
        auto info = [this](int i) { return &core.parameters[static_cast<std::size_t>(p[i])]; };
        knob = add(new Learnable(&viewMan, QZ_Rect{20, 20, 30, 30}, "Knob", {info(0)}));
        knob->setName("K");
        // The type name ControlLink sets this control apart from M: both have several parameters,
        // but a link learns them all at once while M opens a menu.
        link = add(new Learnable(&viewMan, QZ_Rect{60, 20, 30, 30}, "ControlLink", {info(1), info(2), info(3)}));
        link->setName("L");
        multi = add(new Learnable(&viewMan, QZ_Rect{100, 20, 30, 30}, "XY", {info(4), info(5)}));
        multi->setName("M");
        selector = add(new Selector(&viewMan, QZ_Rect{150, 20, 60, 20}));
        selector->setName("S");
        selector->setProperty("throughMidiLearn", 0, through ? "yes" : "no");
        rack = add(new WheelRack(&viewMan, QZ_Rect{300, 150, 200, 150}));
        rack->setName("R");
        rackKnob = new Learnable(&viewMan, QZ_Rect{380, 200, 30, 30}, "Knob", {info(1)});
        rackKnob->setName("RK");
        // Added to the rack and not to the root, so that finding it means searching inside a rack.
        rack->addControl(rackKnob, QZ_ViewControl::kAllLayers, false);
        // The pane is created last and therefore lies above all the others. The two overlays have
        // the names under which the pane looks for them.
        run("CONTROL type='Pane' name='PresetBrowserOVL' bounds='600 10 50 50'\n"
            "CONTROL type='Pane' name='GeneralLinkOVL' bounds='600 80 50 50'\n"
            "CONTROL type='MidiLearnPane' name='MidiLearnPane' bounds='0 0 712 350'\n");
        pane = find<QZ_View_MidiLearnPane>("MidiLearnPane");
        BOOST_REQUIRE(pane);
        // Everything is shown first, overlays included, and the pane after that, because it is the
        // showing of the pane that hides the overlays.
        root->setVisible(true, QZ_ViewControl::kAllLayers, true);
        pane->setVisible(true, QZ_ViewControl::kAllLayers, false);
        // Drops whatever the setup logged, so that each test compares only what it caused itself.
        core.learnLog.clear();
    }
    template <typename T>
    T* add(T* control)
    {
        // Goes in below the root and is shown at once. Returning the pointer with its own type
        // lets the constructor store it without a cast.
        root->addControl(control, QZ_ViewControl::kAllLayers, false);
        control->setVisible(true, QZ_ViewControl::kAllLayers, false);
        return control;
    }
    std::string id(int i) const { return std::to_string(p[i]); }
};
} // namespace

BOOST_AUTO_TEST_SUITE(MidiLearnPaneSuite)

BOOST_AUTO_TEST_CASE(pressOnAKnob_startsLearnAndEmptyAreaCancelsIt)
{
    Learn l;
    l.pane->mouseDown(QZ_Point{30, 30}, 0);
    // No control of the fixture covers (250, 100): the selector ends at x = 210 and the rack
    // begins at x = 300. An id of -1 in the log stands for cancelling.
    l.pane->mouseDown(QZ_Point{250, 100}, 0);
    BOOST_TEST(l.core.learnLog == (std::vector<std::string>{l.id(0) + ":1", "-1:1"}));
    // The knob itself never saw the press.
    BOOST_TEST(l.knob->presses == 0);
}

BOOST_AUTO_TEST_CASE(link_learnsAllItsParametersAndADoubleClickUnlearnsThem)
{
    Learn l;
    l.pane->mouseDown(QZ_Point{70, 30}, 0);
    // The first parameter starts the learning with 1 and the others join it with 3; a second 1 in
    // the list would be a different request.
    BOOST_TEST(l.core.learnLog == (std::vector<std::string>{l.id(1) + ":1", l.id(2) + ":3", l.id(3) + ":3"}));
    BOOST_TEST(l.viewMan.getMidiLearnCount() == 3);
    l.core.learnLog.clear();
    l.pane->mouseDoubleClick(QZ_Point{70, 30}, 0);
    // Each parameter is unlearned with 0 before the final -1 ends the learn state.
    BOOST_TEST(l.core.learnLog ==
               (std::vector<std::string>{l.id(1) + ":0", l.id(2) + ":0", l.id(3) + ":0", "-1:1"}));
}

BOOST_AUTO_TEST_CASE(severalUnlinkedParameters_openTheControlsLearnMenu)
{
    Learn l;
    // The counter runs from the start of the fixture, so only the difference to this value counts.
    const int before = l.viewMan.menusRun;
    BOOST_TEST(!l.pane->mouseDown(QZ_Point{110, 30}, 0));
    BOOST_TEST(l.viewMan.menusRun == before + 1);
    // No choice was set for the menu, so opening it must not start learning by itself.
    BOOST_TEST(l.core.learnLog.empty());
    // A double click only traces, then cancels.
    TraceCapture trace;
    l.pane->mouseDoubleClick(QZ_Point{110, 30}, 0);
    BOOST_TEST(TraceCapture::all().find("don't know what to do") != std::string::npos);
    BOOST_TEST(l.core.learnLog == (std::vector<std::string>{"-1:1"}));
}

BOOST_DATA_TEST_CASE(layerSelector_staysUsableOnlyWithThroughMidiLearn, boost::unit_test::data::make({true, false}),
                     through)
{
    Learn l(through);
    const bool taken = l.pane->mouseDown(QZ_Point{160, 30}, 0);
    // Without throughMidiLearn the selector counts as empty area: the press is not taken, and
    // learning is cancelled.
    BOOST_TEST(taken == through);
    BOOST_TEST(l.selector->presses == (through ? 1 : 0));
    if (through)
    {
        // The pane remembers who took the press and sends the drags there until mouseUp clears it.
        BOOST_TEST(l.pane->getDragTarget() == l.selector);
        BOOST_TEST(l.pane->getRedrawCountdown() == QZ_View_MidiLearnPane::kActionRedrawTicks);
        l.pane->mouseDrag(QZ_Point{170, 30});
        BOOST_TEST(l.selector->drags == 1);
        l.pane->mouseUp(QZ_Point{170, 30});
        BOOST_TEST(!l.pane->getDragTarget());
        BOOST_TEST(l.core.learnLog.empty());
    }
    else
        BOOST_TEST(l.core.learnLog == (std::vector<std::string>{"-1:1"}));
}

BOOST_AUTO_TEST_CASE(wheel_scrollsTheRackUnderThePaneCentre)
{
    Learn l;
    // The pane's centre (356, 175) lies in the rack, wherever the pointer is.
    l.pane->mouseWheel(3.0f, 0);
    BOOST_TEST(l.rack->wheel == 3.0f);
    // The pane makes itself the wheel control, although it is the rack that receives the amount.
    BOOST_TEST(l.viewMan.getWheelControl() == l.pane);
    BOOST_TEST(l.pane->getRedrawCountdown() == QZ_View_MidiLearnPane::kActionRedrawTicks);
    // No rack under the centre: nothing happens.
    l.rack->moveBy(0.0f, 1000.0f, false, false);
    l.pane->mouseWheel(2.0f, 0);
    BOOST_TEST(l.rack->wheel == 3.0f);
}

BOOST_AUTO_TEST_CASE(showing_hidesTheOverlaysAndHidingBringsTheLinkBack)
{
    Learn l;
    QZ_ViewControl* browser = l.find("PresetBrowserOVL");
    QZ_ViewControl* generalLink = l.find("GeneralLinkOVL");
    BOOST_REQUIRE(browser);
    BOOST_REQUIRE(generalLink);
    BOOST_TEST(!browser->isVisible());
    BOOST_TEST(!generalLink->isVisible());
    // The pane has noted that it was the one to hide the link; this is what lets it bring the link
    // back on hiding.
    BOOST_TEST(l.pane->isGeneralLinkHidden());
    l.pane->setVisible(false, QZ_ViewControl::kAllLayers, false);
    BOOST_TEST(generalLink->isVisible());
    // Only the link returns. The preset browser stays closed, and hiding the pane also cancels
    // learning.
    BOOST_TEST(!browser->isVisible());
    BOOST_TEST(!l.pane->isGeneralLinkHidden());
    BOOST_TEST(l.core.learnLog == (std::vector<std::string>{"-1:1"}));
}

BOOST_AUTO_TEST_CASE(learnableControls_areTheTopmostVisibleOnesBelowThePane)
{
    Learn l;
    const auto& list = l.pane->getLearnableControls();
    // The casts give the list a single element type, which the braces could not deduce from
    // different pointer types.
    for (QZ_ViewControl* c : {static_cast<QZ_ViewControl*>(l.knob), static_cast<QZ_ViewControl*>(l.link),
                              static_cast<QZ_ViewControl*>(l.selector), static_cast<QZ_ViewControl*>(l.rackKnob)})
        BOOST_TEST((std::find(list.begin(), list.end(), c) != list.end()), c->getName());
    BOOST_TEST((std::find(list.begin(), list.end(), l.pane) == list.end()));
    // Learnable ones draw their state; the one in the rack is clipped to the rack.
    RecordingContext context;
    l.pane->draw(&context);
    BOOST_TEST(l.knob->learnStates == 1);
    BOOST_TEST(l.rackKnob->learnStates == 1);
    // The logged rectangle is the rack's own, and it appears once because the rack holds a single
    // learnable control.
    BOOST_TEST(std::count(context.log.begin(), context.log.end(), "clipRect 300 150 200 150") == 1);
}

BOOST_AUTO_TEST_CASE(mapChanges_rereadOnNewCountsAndTicksRedraw)
{
    Learn l;
    {
        TraceCapture trace;
        l.pane->receiveCom("MIDI_ASSIGN_MAP_CHANGED", "");
        BOOST_TEST(TraceCapture::all().find("format error.. will not do anything") != std::string::npos);
    }
    l.pane->receiveCom("MIDI_ASSIGN_MAP_CHANGED", "12");
    BOOST_TEST(l.pane->getLastWriteCount() == 12);
    l.pane->receiveMessage(nullptr, QZ_GuiMessage::kMidiAssignChanged, 0, nullptr);
    BOOST_TEST(l.pane->getRedrawCountdown() == QZ_View_MidiLearnPane::kMessageRedrawTicks);
    // Within 50 ticks the write count is polled, whatever the start phase.
    for (int i = 0; i < 50; ++i)
        l.pane->timer();
    // The 50 ticks also have to be enough for the redraw countdown set by the message to run out.
    BOOST_TEST(l.pane->getRedrawCountdown() == 0);
    BOOST_TEST(l.pane->getLastWriteCount() == MidiAssignMap::getFileWriteCount());
}

// A clickThroughAlpha value as written in a skin, and the opacity from 0 to 255 expected over the
// selector.
struct AlphaCase
{
    const char* alpha;
    int selectorAlpha;
};
std::ostream& operator<<(std::ostream& out, const AlphaCase& c)
{
    return out << c.alpha;
}
// Values are kept between 0 and 1 and then scaled: 0.5 * 255 = 127.5 gives 127, 7 counts as 1 and
// -2 as 0.
const AlphaCase kAlphas[] = {{"1", 255}, {"0.5", 127}, {"0", 0}, {"7", 255}, {"-2", 0}};

BOOST_DATA_TEST_CASE(background_letsUsableSelectorsShowThrough, boost::unit_test::data::make(kAlphas), c)
{
    Learn l;
    l.pane->setProperty("clickThroughAlpha", 0, c.alpha);
    l.pane->setColour(l.viewMan.getColour("black"), 0);
    RecordingContext context;
    l.pane->draw(&context);
    // The image is fetched after the draw, since drawing is what brings it up to date with the new
    // alpha and colour.
    QZ_Context* image = l.pane->getBackgroundImage();
    BOOST_REQUIRE(image);
    // Far from the selector the background is opaque; in its middle it has the pane's
    // click-through opacity (the soft edge does not reach the middle).
    BOOST_TEST(image->getPixel(400, 100).a >= 250);
    // The selector covers 150..210 by 20..40, so its middle is (180, 30). The tolerance of 3
    // leaves room for rounding.
    BOOST_TEST(std::abs(int(image->getPixel(180, 30).a) - c.selectorAlpha) <= 3);
}

BOOST_AUTO_TEST_SUITE_END()
