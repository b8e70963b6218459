// The control link: skin lines naming two controls, gestures reaching both, deletion, renaming and learn.
#include "ControlTestEditor.h"
#include "RecordingContext.h"
#include "SizedTestGraphic.h"
#include "TraceCapture.h"
#include "QZ_View_ControlLink.h"
#include "QZ_View_Knob.h"
#include "QZ_View_Slider.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Two knobs "A" and "B" on linear 0..100 parameters at 50, and a link "L" beside them. A
// drag of one pixel turns such a knob by 0.5.
struct Linked : ControlTest::Editor
{
    // Parameter ids, also used as indexes into core.parameters. "Mix" is not tied to a control
    // until the slider test uses it.
    int cut = -1, res = -1, mix = -1;
    QZ_View_Knob* a = nullptr;
    QZ_View_Knob* b = nullptr;
    QZ_View_ControlLink* link = nullptr;

    // The lines that set up the link can be replaced: an empty string leaves both slots free,
    // other lines give one link or an unknown name.
    explicit Linked(const std::string& linkLines = "PROPERTY control='L' name='linkedControl1' id='1' value='A'\n"
                                                   "PROPERTY control='L' name='linkedControl2' id='1' value='B'\n")
    {
        cut = core.addParameter("Filt", "Cut", 50.0f, k_float, 0.0f, 100.0f);
        res = core.addParameter("Filt", "Res", 50.0f, k_float, 0.0f, 100.0f);
        // Ports point into the table: every parameter is made before the skin runs.
        mix = core.addParameter("Mix", "Amt", 0.5f, k_float, 0.0f, 1.0f);
        for (int i : {cut, res})
        {
            core.parameters[std::size_t(i)].curve = 0.5f;
            // Differs from the starting value of 50, so that a reset by double click can be seen.
            core.parameters[std::size_t(i)].defaultValue = 20.0f;
        }
        // The link lines run last, because they look up the knobs by name and those must exist by
        // then.
        run("CONTROL type='Knob' name='A' bounds='10 10 28 28'\n"
            "PARAMETER control='A' port='Knob Value' module='Filt' parameter='Cut'\n"
            "CONTROL type='Knob' name='B' bounds='50 10 28 28'\n"
            "PARAMETER control='B' port='Knob Value' module='Filt' parameter='Res'\n"
            "CONTROL type='ControlLink' name='L' bounds='100 10 28 28'\n" +
            linkLines);
        a = find<QZ_View_Knob>("A");
        b = find<QZ_View_Knob>("B");
        link = find<QZ_View_ControlLink>("L");
        // Stops the test here if the skin made no such control, before anything uses the pointers.
        BOOST_REQUIRE(a);
        BOOST_REQUIRE(b);
        BOOST_REQUIRE(link);
    }
    float value(int i) { return core.value(i); }
    // Press at the link's centre, drag upwards, release there.
    void dragUp(float pixels, int modifiers = 0)
    {
        BOOST_TEST(link->mouseDown(QZ_Point{114, 24}, modifiers));
        link->mouseDrag(QZ_Point{114, 24 - pixels});
        link->mouseUp(QZ_Point{114, 24 - pixels});
    }
};

// Collects the control's property lines as a string through a file that lives in memory.
std::string written(QZ_ViewControl* control)
{
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* file = open_memstream(&text, &size);
    control->writeProperties(file);
    // open_memstream makes the buffer and its size valid after a flush or close, so the close has
    // to come before the text is read. The buffer then belongs to the caller and is freed once it
    // has been copied.
    std::fclose(file);
    std::string result(text, size);
    std::free(text);
    return result;
}
} // namespace

BOOST_AUTO_TEST_SUITE(ControlLinkSuite)

BOOST_AUTO_TEST_CASE(skinLines_linkTheNamedControls)
{
    Linked l;
    BOOST_TEST(l.link->getLinkedControl(0) == l.a);
    BOOST_TEST(l.link->getLinkedControl(1) == l.b);
    BOOST_TEST(l.link->isMidiLearnable());
    // The timer counts down the activity that keeps the active graphic showing.
    BOOST_TEST(l.link->hasTimer());
}

struct GestureCase
{
    int modifiers;
    float first, second;
};
std::ostream& operator<<(std::ostream& out, const GestureCase& c)
{
    return out << "modifiers " << c.modifiers;
}
// Both knobs start at 50, so 20 pixels * 0.5 lead to 60, or to 40 for the mirrored one.
const GestureCase kGestures[] = {
    {0, 60.0f, 60.0f}, // both turn up by 20 pixels * 0.5
    {8, 40.0f, 60.0f}, // alt: the first one turns the other way by the same amount
};

BOOST_DATA_TEST_CASE(drag_turnsBothLinkedKnobs, boost::unit_test::data::make(kGestures), c)
{
    Linked l;
    l.dragUp(20.0f, c.modifiers);
    // The tolerance is relative: 0.01 allows about 0.6 at a value of 60.
    BOOST_TEST(l.value(l.cut) == c.first, boost::test_tools::tolerance(0.01f));
    BOOST_TEST(l.value(l.res) == c.second, boost::test_tools::tolerance(0.01f));
    // Checked after the release: the mirrored state outlasts the gesture while the pressed state
    // ends with it.
    BOOST_TEST(l.link->isMirrored() == (c.modifiers == 8));
    BOOST_TEST(!l.link->isPressed());
}

BOOST_AUTO_TEST_CASE(doubleClickAndWheel_reachBothKnobs)
{
    Linked l;
    l.link->mouseDoubleClick(QZ_Point{114, 24}, 0);
    BOOST_TEST(l.value(l.cut) == 20.0f);
    BOOST_TEST(l.value(l.res) == 20.0f);
    // The double click has left both knobs at 20, so equal steps must also end at equal values.
    l.link->mouseWheel(1.0f, 0);
    BOOST_TEST(l.value(l.cut) > 20.0f);
    BOOST_TEST(l.value(l.cut) == l.value(l.res));
    // A wheel turn has no release to wait for, so it sets the activity straight to its full tick
    // count.
    BOOST_TEST(l.link->getActivity() == QZ_View_ControlLink::kActiveTicks);
}

BOOST_AUTO_TEST_CASE(unknownName_leavesTheLinkEmptyWithAMessage)
{
    // Made before the editor, because the message is printed while the constructor runs the skin.
    TraceCapture out;
    Linked l("PROPERTY control='L' name='linkedControl2' id='1' value='Nowhere'\n");
    const std::string text = out.text();
    BOOST_TEST(text.find("WOOOPS... L wants linkedControl2 Nowhere, but it doesn't exist...\n") != std::string::npos);
    BOOST_TEST(!l.link->getLinkedControl(0));
    BOOST_TEST(!l.link->getLinkedControl(1));
    // Without linked controls a press does nothing.
    BOOST_TEST(!l.link->mouseDown(QZ_Point{114, 24}, 0));
    BOOST_TEST(!l.link->isPressed());
    // No parameter was written, neither by the setup nor by the press.
    BOOST_TEST(l.core.setCalls.empty());
    // Nor is a context menu shown.
    l.link->mouseDown(QZ_Point{114, 24}, 2);
    BOOST_TEST(l.viewMan.menusRun == 0);
}

BOOST_AUTO_TEST_CASE(deletedLinkedControl_leavesTheLink)
{
    Linked l;
    // As the skin editor deletes: out of the tree, then gone.
    l.a->unlink();
    delete l.a;
    BOOST_TEST(!l.link->getLinkedControl(0));
    BOOST_TEST(l.link->getLinkedControl(1) == l.b);
    // The press is still accepted with one control left, and that knob turns as before, from 50 to
    // 60.
    l.dragUp(20.0f);
    BOOST_TEST(l.value(l.res) == 60.0f, boost::test_tools::tolerance(0.01f));
    std::vector<QZ_ParameterInfo*> learnable;
    l.link->getLearnableParameters(&learnable);
    BOOST_TEST(learnable.size() == 1u);
    BOOST_TEST(written(l.link).find("linkedControl1") == std::string::npos);
}

BOOST_AUTO_TEST_CASE(undoneDeletion_bringsTheLinkBack)
{
    Linked l;
    // The knob is out of the tree but still alive. While it is out the link must treat it as
    // absent, so the drag leaves its parameter at 50.
    l.b->unlink(); // held by the undo record
    BOOST_TEST(!l.link->getLinkedControl(1));
    l.dragUp(20.0f);
    BOOST_TEST(l.value(l.res) == 50.0f);
    // The same object returns, and no property is set again: the link has to recognise it on its
    // own.
    l.root->addControl(l.b, QZ_ViewControl::kAllLayers, false);
    BOOST_TEST(l.link->getLinkedControl(1) == l.b);
}

BOOST_AUTO_TEST_CASE(renamedLinkedControl_staysLinkedUnderItsNewName)
{
    Linked l;
    // The link holds on to the control and not to the old name, and writes whatever name the
    // control has when the skin is saved.
    l.a->setName("Cutoff");
    BOOST_TEST(l.link->getLinkedControl(0) == l.a);
    BOOST_TEST(written(l.link).find("name='linkedControl1' id='1' value='Cutoff'") != std::string::npos);
}

BOOST_AUTO_TEST_CASE(probe_findsTheControlBeneathTheLink)
{
    Linked l("");
    // Same bounds as knob A and made later, so it lies on top and (24, 24) is the centre of both.
    l.run("CONTROL type='ControlLink' name='Over' bounds='10 10 28 28'\n");
    auto* over = l.find<QZ_View_ControlLink>("Over");
    BOOST_REQUIRE(over);
    BOOST_TEST(l.root->getControlInPoint(QZ_Point{24, 24}, false, nullptr) == over);
    // Looking beneath makes the link step aside for one search. The repeated hit test below makes
    // sure it can be hit again afterwards.
    BOOST_TEST(over->getControlBelow() == l.a);
    // Probing ends with the call.
    BOOST_TEST(l.root->getControlInPoint(QZ_Point{24, 24}, false, nullptr) == over);
}

BOOST_AUTO_TEST_CASE(skinOutput_namesTheLinksAndTheLearnSwitch)
{
    // The first slot takes B here, so the order of the slots is independent of the order of the
    // knobs.
    Linked l("PROPERTY control='L' name='linkedControl1' id='1' value='B'\n"
             "PROPERTY control='L' name='isMidiLearnable' id='1' value='no'\n");
    BOOST_TEST(!l.link->isMidiLearnable());
    const std::string text = written(l.link);
    BOOST_TEST(text.find("\nPROPERTY control='L' name='linkedControl1' id='1' value='B'") != std::string::npos);
    // An empty slot writes no line, so reading the skin back will not look for a control without a
    // name.
    BOOST_TEST(text.find("linkedControl2") == std::string::npos);
    BOOST_TEST(text.find("\nPROPERTY control='L' name='isMidiLearnable' id='1' value='no'") != std::string::npos);
}

BOOST_AUTO_TEST_CASE(learnableParameters_areThoseOfBothLinkedControls)
{
    Linked l;
    std::vector<QZ_ParameterInfo*> learnable;
    l.link->getLearnableParameters(&learnable);
    BOOST_REQUIRE(learnable.size() == 2u);
    // The order follows the slots: the first control's parameter, then the second's.
    BOOST_TEST(learnable[0]->ParamID == l.cut);
    BOOST_TEST(learnable[1]->ParamID == l.res);
}

BOOST_AUTO_TEST_CASE(lockFromTheContextMenu_locksTheLinkedKnobs)
{
    Linked l;
    // The menu runs inside mouseDown, so the answer has to be set before the press.
    l.choose("Lock");
    BOOST_TEST(!l.link->mouseDown(QZ_Point{114, 24}, 2));
    BOOST_TEST(l.viewMan.menusRun == 1);
    BOOST_TEST(l.viewMan.lastMenuValue == 0);
    BOOST_TEST((l.core.parameters[std::size_t(l.cut)].flags & kPF_locked) != 0);
    BOOST_TEST((l.core.parameters[std::size_t(l.res)].flags & kPF_locked) != 0);
    // Once locked the entry reads "Locked", checked; choosing it unlocks.
    l.choose("Locked");
    l.link->mouseDown(QZ_Point{114, 24}, 2);
    BOOST_TEST((l.core.parameters[std::size_t(l.cut)].flags & kPF_locked) == 0);
}

BOOST_AUTO_TEST_CASE(lock_leavesTheParameterOfALinkedSlider)
{
    Linked l("PROPERTY control='L' name='linkedControl1' id='1' value='A'\n");
    // The slider is made in the same run before the line that links it, since the link looks it up
    // by name.
    l.run("CONTROL type='Slider' name='S' bounds='150 10 24 103'\n"
          "PARAMETER control='S' port='Slider Value' module='Mix' parameter='Amt'\n"
          "PROPERTY control='L' name='linkedControl2' id='1' value='S'\n");
    BOOST_TEST(l.link->getLinkedControl(1) == l.find("S"));
    l.choose("Lock");
    l.link->mouseDown(QZ_Point{114, 24}, 2);
    BOOST_TEST((l.core.parameters[std::size_t(l.cut)].flags & kPF_locked) != 0);
    // The slider is linked like the knob, yet locking from the link reaches the knob's parameter
    // and leaves the slider's alone.
    BOOST_TEST((l.core.parameters[std::size_t(l.mix)].flags & kPF_locked) == 0);
}

BOOST_AUTO_TEST_CASE(activeGraphic_staysThreeTicksAfterTheLastActivity)
{
    Linked l;
    auto* active = new SizedTestGraphic(&l.viewMan, "active", 28, 28);
    // Registered with the view manager first, then assigned to the link by the name of its state.
    l.viewMan.addGraphic(active);
    l.link->setGraphicByName(active, "ControlLinkActiveState");
    RecordingContext context;
    l.link->mouseDown(QZ_Point{114, 24}, 0);
    l.link->draw(&context);
    BOOST_TEST(active->draws.size() == 1u); // pressed
    l.link->mouseUp(QZ_Point{114, 20});
    // One draw came from the press, so the counts after the release are 2, 3 and 4. Each draw
    // precedes its tick: the third tick uses up the activity, and the draw after the loop must
    // leave the count at 4.
    for (int tick = 1; tick <= 3; ++tick)
    {
        l.link->draw(&context);
        BOOST_TEST(active->draws.size() == std::size_t(1 + tick));
        l.link->timer();
    }
    l.link->draw(&context);
    BOOST_TEST(active->draws.size() == 4u);
}

BOOST_AUTO_TEST_CASE(editorMenu_offersKnobsAndRotarySwitchesAsLinks)
{
    Linked l("");
    // One control of each further kind: the switch and the slider are expected in the list of
    // possible links, the label is not.
    l.run("CONTROL type='Rotary Switch' name='Sw' bounds='150 10 28 28'\n"
          "CONTROL type='Slider' name='Sl' bounds='190 10 24 103'\n"
          "CONTROL type='Label' name='Text' bounds='150 50 40 12'\n");
    l.viewMan.setEditMode(true);
    TraceCapture trace;
    // Set before the menu is built, because building it with true also runs it and takes the
    // choice.
    l.choose("Sw");
    l.link->buildEditMenu(QZ_Point{114, 24}, true);
    BOOST_TEST(l.viewMan.hasItem("Linked Control 1"));
    BOOST_TEST(l.viewMan.hasItem("A"));
    BOOST_TEST(l.viewMan.hasItem("B"));
    BOOST_TEST(l.viewMan.hasItem("Sl"));
    BOOST_TEST(!l.viewMan.hasItem("Text"));
    // The first "Sw" in the menu belongs to Linked Control 1, so the choice lands in slot 0.
    BOOST_TEST(l.link->getLinkedControl(0) == l.find("Sw"));
    // A message can arrive in several pieces, so they are joined before the search; otherwise text
    // split between two of them would be missed.
    std::string all;
    for (const std::string& piece : TraceCapture::pieces)
        all += piece;
    BOOST_TEST(all.find("linked control 1: Sw") != std::string::npos);
}

BOOST_AUTO_TEST_SUITE_END()
