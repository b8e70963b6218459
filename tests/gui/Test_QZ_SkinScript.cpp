// Reading skin scripts: controls, colours, properties, parameter and listener lines, and damaged lines.
#include "GuiTestControls.h"
#include "TestFolder.h"
#include "TestSupport.h"

#include "QZ_Colour.h"
#include "QZ_Graphic.h"
#include "QZ_ControlPort.h"
#include "QZ_ValueToStringObject.h"
#include "QZ_ViewMan.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using GuiTest::Editor;
using GuiTest::Knob;
using TestSupport::TraceCapture;

namespace
{
// Records the messages that reach it through the view manager's host.
struct Listener : QZ_Object
{
    // Value and text of each recorded message, in order of arrival. The text is copied, so it
    // stays valid after the sender's buffer is gone.
    std::vector<std::pair<int, std::string>> heard;
    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override
    {
        // The data pointer is read as a C string for type 161 alone, since with another type it
        // may point to something else. Messages of every type still go on to the base class.
        if (type == 161)
            heard.emplace_back(value, static_cast<const char*>(data));
        QZ_Object::receiveMessage(sender, type, value, data);
    }
};

// A scripts folder of its own for INCLUDE lines.
struct ScriptsFolder
{
    TestFolder folder{"scripts"};
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before a script line opens the file.
    void write(const char* name, const std::string& text) const { std::ofstream(folder / name) << text; }
    std::string path() const { return folder.path().string() + "/"; }
};
} // namespace

// The cases run script lines in an editor, then look up the resulting objects by name or search
// the captured trace. A refused line shows itself by an object that is not there, by its trace
// text, or by both.
BOOST_AUTO_TEST_SUITE(SkinScriptSuite)

BOOST_AUTO_TEST_CASE(control_withoutBoundsOrParent_getsTheDefaultSizeUnderTheRoot)
{
    Editor editor;
    // The capture has to exist before the script runs, or the traces of that run would not fall
    // into it.
    TraceCapture capture;
    editor.run("CONTROL type='Knob' name='Cutoff'\n");
    auto* knob = editor.find<Knob>("Cutoff");
    BOOST_REQUIRE(knob);
    BOOST_TEST(knob->getParent() == editor.root);
    BOOST_TEST(knob->getBounds().x == 0.0f);
    BOOST_TEST(knob->getBounds().w == 28.0f);
    BOOST_TEST(knob->getBounds().h == 28.0f);
    BOOST_TEST(knob->getLayerMask() == 0xFFFFFFFFu);
    // A line without a parent attribute takes the same path as one whose parent is not found: the
    // name prints as (null), the trace is written and the root becomes the parent.
    BOOST_TEST(capture.contains("CONSISTENCY ERROR: Control Cutoff wants parent (null), but couldn't find it"));
}

BOOST_AUTO_TEST_CASE(control_boundsAreRelativeToTheParent_andOddBoundsAreTraced)
{
    Editor editor;
    TraceCapture capture;
    // The strip starts at 100 50, so A with '10 20' lands at 110 70 while its size stays 300 by 8.
    // B has the fraction 1.5 in its bounds: it is traced as odd but still used, giving x = 101.5.
    editor.run("CONTROL type='Pane' name='Strip' bounds='100 50 400 200'\n"
               "CONTROL type='Knob' name='A' bounds='10 20 300 8' parent='Strip' layerMask='3'\n"
               "CONTROL type='Knob' name='B' bounds='1.5 2 10 10' parent='Strip'\n");
    QZ_ViewControl* a = editor.find("A");
    BOOST_REQUIRE(a);
    BOOST_TEST(a->getParent() == editor.find("Strip"));
    BOOST_TEST(a->getBounds().x == 110.0f);
    BOOST_TEST(a->getBounds().y == 70.0f);
    BOOST_TEST(a->getBounds().w == 300.0f);
    BOOST_TEST(a->getBounds().h == 8.0f);
    BOOST_TEST(a->getLayerMask() == 3u);
    BOOST_TEST(!capture.contains("Crazy Bounds - A"));
    BOOST_TEST(capture.contains("Crazy Bounds - B"));
    BOOST_TEST(editor.find("B")->getBounds().x == 101.5f);
}

BOOST_AUTO_TEST_CASE(control_parentOfAnotherEditorIsTracedAndUsed)
{
    Editor other; // outlives the editor whose tree holds its pane
    // Locals are destroyed in reverse order of declaration. With these two lines swapped, the
    // foreign pane would still be in this tree after its own view manager was gone.
    Editor editor;
    auto* foreign = new GuiTest::Pane(&other.viewMan, QZ_Rect{0, 0, 50, 50});
    foreign->setName("Foreign");
    editor.root->addControl(foreign, 0xFFFFFFFFu, false);
    TraceCapture capture;
    // The parent is looked up by name in this editor's tree, where the foreign pane now hangs. The
    // differing view manager only causes a trace; the knob is attached all the same.
    editor.run("CONTROL type='Knob' name='K' parent='Foreign'\n");
    BOOST_TEST(capture.contains("NOT SAME VIEWMAN - newParent->getViewMan() != this"));
    BOOST_TEST(editor.find("K")->getParent() == foreign);
}

BOOST_AUTO_TEST_CASE(control_editableDecidesEditModeAndMutability)
{
    Editor editor;
    // The second argument of run says whether the new control is editable. With false it is
    // neither mutable nor listed and lacks the edit mode bit, yet it can still be found by name.
    editor.run("CONTROL type='Knob' name='Fixed'\n", false);
    editor.run("CONTROL type='Knob' name='Free'\n", true);
    QZ_ViewControl* fixed = editor.find("Fixed");
    QZ_ViewControl* free = editor.find("Free");
    BOOST_TEST(!fixed->isMutable());
    BOOST_TEST(!fixed->isListed());
    BOOST_TEST((fixed->getState() & QZ_ViewControl::kStateEditMode) == 0u);
    BOOST_TEST(free->isMutable());
    BOOST_TEST((free->getState() & QZ_ViewControl::kStateEditMode) != 0u);
}

BOOST_AUTO_TEST_CASE(control_unknownTypeAndWrongCaseMakeNothing)
{
    Editor editor;
    TraceCapture capture;
    // Keywords and type names are case-sensitive. 'knob' is an unknown type and is traced,
    // 'control' in lower case is no statement, and the third line names no type; none of them
    // leaves a control behind.
    editor.run("CONTROL type='knob' name='Low'\ncontrol type='Knob' name='Case'\nCONTROL name='NoType'\n");
    BOOST_TEST(!editor.find("Low"));
    BOOST_TEST(!editor.find("Case"));
    BOOST_TEST(!editor.find("NoType"));
    BOOST_TEST(capture.contains("WARNING:  NO SUCH CONTROL TYPE INFO KNOWN: knob"));
}

BOOST_AUTO_TEST_CASE(colour_sameNameTwiceChangesOneColour)
{
    Editor editor(false);
    // The second line changes the colour made by the first: ff0000ff becomes 00ff00ff and the
    // location 0.25. A second object would show up behind the first through getNext.
    editor.run("COLOUR name='x' rgba='ff0000ff'\nCOLOUR name='x' rgba='00ff00ff' location='0.25'\n");
    QZ_Colour* x = editor.viewMan.getColour("x");
    BOOST_REQUIRE(x);
    BOOST_TEST(x->getRGBA() == 0x00ff00ffu);
    BOOST_TEST(x->getLocation() == 0.25f);
    BOOST_TEST(x->getNext() == nullptr);
    BOOST_TEST(editor.viewMan.getColour(nullptr) == x);
}

// A fully transparent black is written rgba='0': that text declares it; other zero texts
// stay ignored.
BOOST_AUTO_TEST_CASE(colour_explicitZeroIsRead_otherZeroTextsAreIgnored)
{
    Editor editor(false);
    editor.run("COLOUR name='clear' rgba='0'\nCOLOUR name='none' rgba='00000000'\nCOLOUR name='bare'\n");
    QZ_Colour* clear = editor.viewMan.getColour("clear");
    BOOST_REQUIRE(clear);
    BOOST_TEST(clear->getRGBA() == 0u);
    // An ignored line leaves no colour at all, rather than one whose value is zero. '00000000'
    // would give the same number as '0', so the text itself decides.
    BOOST_TEST(std::string(editor.viewMan.getColour("none") ? "found" : "") == "");
    BOOST_TEST(std::string(editor.viewMan.getColour("bare") ? "found" : "") == "");
}

BOOST_AUTO_TEST_CASE(colourElement_becomesAGradientElementOfItsParent)
{
    Editor editor(false);
    // An element needs its parent to exist already. 'ramp end' becomes a child of 'ramp', which
    // turns that colour into a gradient; 'orphan' finds no parent and does not end up among the
    // named colours either.
    editor.run("COLOUR name='ramp' rgba='ff0000ff'\n"
               "COL_ELEMENT name='ramp end' parent='ramp' rgba='0000ffff' location='1'\n"
               "COL_ELEMENT name='orphan' parent='missing' rgba='0000ffff'\n");
    QZ_Colour* ramp = editor.viewMan.getColour("ramp");
    BOOST_REQUIRE(ramp);
    BOOST_TEST(ramp->isGradient());
    auto* end = dynamic_cast<QZ_Colour*>(ramp->getFirstChild());
    BOOST_REQUIRE(end);
    BOOST_TEST(end->isElementColour());
    BOOST_TEST(end->getLocation() == 1.0f);
    BOOST_TEST(editor.viewMan.getColour("orphan") == nullptr);
}

BOOST_AUTO_TEST_CASE(property_findsTheControlAndSetsSlotsAndValues)
{
    Editor editor;
    // The knob must exist before the lines that name it. The last two lines, one with an unknown
    // control and one with none, would turn the speed from 0.125 into 0.9 if they reached this
    // knob by mistake.
    editor.run("CONTROL type='Knob' name='K'\n"
               "PROPERTY control='K' name='speed' id='0' value='0.125'\n"
               "PROPERTY control='K' name='colours' id='1' value='red'\n"
               "PROPERTY control='K' name='colours' id='7' value='red'\n"
               "PROPERTY control='Nobody' name='speed' id='0' value='0.9'\n"
               "PROPERTY name='speed' id='0' value='0.9'\n");
    auto* knob = editor.find<Knob>("K");
    BOOST_TEST(knob->speed == 0.125f);
    BOOST_TEST(knob->getColour(1) == editor.viewMan.getColour("red"));
}

BOOST_AUTO_TEST_CASE(parameterAndListenerLines_connectPortsAndSlots)
{
    Editor editor;
    // The returned index is what the connected port later reports as its ParamID.
    const int cutoff = editor.fake.addParameter("Filt", "Cutoff", 4.0f, k_float, 0.0f, 10.0f);
    editor.fake.parameters[static_cast<std::size_t>(cutoff)].curve = 0.5f;
    TraceCapture capture;
    // Both controls come first, because the later lines look them up by name. Of the three
    // PARAMETER lines one connects, one names an unknown port and one an unknown parameter; each
    // of the two failures has a trace of its own.
    editor.run("CONTROL type='Knob' name='A'\nCONTROL type='Knob' name='B'\n"
               "PARAMETER control='A' port='value' module='Filt' parameter='Cutoff' valuestring='hertz'\n"
               "PARAMETER control='B' port='nope' module='Filt' parameter='Cutoff'\n"
               "PARAMETER control='B' port='value' module='Filt' parameter='Gone'\n"
               "LISTENER control='B' port='follow' listento='A' extport='value'\n");
    QZ_ViewControl* a = editor.find("A");
    QZ_ViewControl* b = editor.find("B");
    BOOST_REQUIRE(a->getParamInfo(0));
    BOOST_TEST(a->getParamInfo(0)->ParamID == cutoff);
    // The port shows the parameter's plain value 4, although its curve was set to 0.5.
    BOOST_TEST(a->getValue(0) == 4.0f);
    BOOST_TEST(std::string(a->getPort(0)->ValueToString->getName()) == "hertz");
    BOOST_TEST(capture.contains("QZ_ViewControl::connectParameter wrong port!\n"));
    BOOST_TEST(capture.contains("QZ_ViewControl::connectParameter no target -> 'Filt' 'Gone'!!!\n"));
    // A listener link is visible from both ends: B's slot points to A's port, and that port counts
    // one listener.
    BOOST_TEST(b->getListener(0) == a->getPort(0));
    BOOST_TEST(a->getPort(0)->listenerCount == 1);
}

BOOST_AUTO_TEST_CASE(dotLines_areBroadcastAsText)
{
    Editor editor;
    Listener listener;
    listener.setHost(editor.viewMan.getObjectHost());
    editor.run(".note one two\nCONTROL type='Knob' name='K'\n");
    // The size is required first, since the checks below read element 0.
    BOOST_REQUIRE(listener.heard.size() == 1u);
    BOOST_TEST(listener.heard[0].first == 3);
    // Read as a C string, the data ends after the first word, so 'one two' is not in the recorded
    // text. The dot line does not stop the script: the CONTROL line after it still runs.
    BOOST_TEST(listener.heard[0].second == ".note");
    BOOST_TEST(editor.find("K") != nullptr);
    // The listener was declared after the editor and is destroyed before it, so it has to leave
    // the host's list while both still exist.
    editor.viewMan.getObjectHost()->remove(&listener);
}

struct MissingRow
{
    const char* line;
    const char* trace;
};
// Each of the first three rows leaves out one of type, property and value, and the trace names the
// part left out. The THEME row fails earlier than an unknown name would, because no script entry
// exists at all.
const MissingRow kMissing[] = {
    {"DEFAULT property='p' id='1' value='v'", "type NULL"},
    {"DEFAULT type='t' id='1' value='v'", "property NULL"},
    {"DEFAULT type='t' property='p' id='1'", "value NULL"},
    {"THEME name='Dark'", "No scripts, can't load Theme"},
};
// Boost prints the sample of a data test case, so the row type needs a stream operator; the script
// line is enough to identify the row.
std::ostream& operator<<(std::ostream& out, const MissingRow& row)
{
    return out << row.line;
}

BOOST_DATA_TEST_CASE(missingParts_areTracedAndTheLineEnds, boost::unit_test::data::make(kMissing), row)
{
    Editor editor;
    TraceCapture capture;
    // The rows have no newline at their end, so this also covers a last line that is closed by the
    // end of the text.
    editor.run(row.line);
    BOOST_TEST(capture.contains(row.trace));
}

BOOST_AUTO_TEST_CASE(defaultLine_storesAPreference)
{
    Editor editor;
    editor.run("DEFAULT type='Knob' property='Sensitivity' id='2' value='fine'\n");
    // A preference is found by type, property and id together, so the lookup repeats all three
    // from the line.
    QZ_PreferenceEntry* entry = editor.viewMan.getPreference("Knob", "Sensitivity", 2);
    BOOST_REQUIRE(entry);
    BOOST_TEST(std::string(entry->value) == "fine");
}

BOOST_AUTO_TEST_CASE(theme_unknownNameIsTraced_alternativeAddsAnEntry)
{
    Editor editor;
    TraceCapture capture;
    // ALTERNATIVE only registers a file name under a theme name; the file need not exist for that.
    // With one entry present, 'Large' is searched for and missed, which gives a different trace
    // from the one for an empty list.
    editor.run("ALTERNATIVE filename='Small.txt' name='Small'\nTHEME name='Large'\n");
    BOOST_REQUIRE(editor.viewMan.getScriptEntry(0));
    BOOST_TEST(std::string(editor.viewMan.getScriptEntry(0)->themeName) == "Small");
    BOOST_TEST(capture.contains("Script doesn't exist, can't load Theme"));
}

BOOST_AUTO_TEST_CASE(include_runsTheFileFromTheScriptsFolder_andThemeLoadsAnEntry)
{
    ScriptsFolder scripts;
    scripts.write("Part.txt", "CONTROL type='Knob' name='Included'\n");
    scripts.write("Base.txt", "CONTROL type='Knob' name='FromTheme'\n");
    Editor editor;
    // The folder must be set before the script runs, because INCLUDE and THEME take their file
    // names relative to it.
    editor.viewMan.setPath(QZ_ViewMan::kPathScripts, scripts.path().c_str());
    // 'After' shows that reading goes on behind the INCLUDE line once the included file is done.
    // ALTERNATIVE has to precede THEME, which looks among the entries registered so far.
    editor.run("INCLUDE filename='Part.txt'\nCONTROL type='Knob' name='After'\n"
               "ALTERNATIVE filename='Base.txt' name='Base'\nTHEME name='Base'\n");
    BOOST_TEST(editor.find("Included") != nullptr);
    BOOST_TEST(editor.find("After") != nullptr);
    BOOST_TEST(editor.find("FromTheme") != nullptr);
}

// A script that includes itself, or names a file outside the scripts folder, is refused.
BOOST_AUTO_TEST_CASE(include_refusesRepeatsDeepNestingAndPathsOutsideTheFolder)
{
    ScriptsFolder scripts;
    // The knob line stands before the INCLUDE, so the first pass still makes the control although
    // the repeated file is refused.
    scripts.write("Self.txt", "CONTROL type='Knob' name='Self'\nINCLUDE filename='Self.txt'\n");
    // Writes Deep0 to Deep19, each including the next. Deep19 names Deep20, which is never
    // written, so the nesting limit has to end the chain before that name matters.
    for (int i = 0; i < 20; ++i)
        scripts.write(("Deep" + std::to_string(i) + ".txt").c_str(),
                      "INCLUDE filename='Deep" + std::to_string(i + 1) + ".txt'\n");
    Editor editor;
    editor.viewMan.setPath(QZ_ViewMan::kPathScripts, scripts.path().c_str());
    TraceCapture capture;
    editor.run("INCLUDE filename='Self.txt'\n");
    BOOST_TEST(capture.contains("is already being loaded"));
    BOOST_TEST(editor.find("Self") != nullptr);
    editor.run("INCLUDE filename='Deep0.txt'\n");
    BOOST_TEST(capture.contains("scripts nested too deeply"));
    // The refused chain must unwind completely. A depth left above 0 would bring later scripts
    // closer to the limit before they start.
    BOOST_TEST(editor.viewMan.getScriptNestingDepth() == 0);
    // One name climbs out with '..' and the other is absolute; each is refused with a trace that
    // quotes it.
    editor.run("INCLUDE filename='../etc/passwd'\nINCLUDE filename='/etc/passwd'\n");
    BOOST_TEST(capture.contains("WARNING: refusing script name '../etc/passwd'"));
    BOOST_TEST(capture.contains("WARNING: refusing script name '/etc/passwd'"));
}

BOOST_AUTO_TEST_CASE(commentsBlankLinesAndCrLf_leaveOnlyStatements)
{
    Editor editor;
    // The block comment spans two lines and swallows a complete CONTROL statement. The comment
    // after 'Shown' is cut without harming the statement, and CR LF endings, a line of blanks and
    // the '@' line make nothing.
    editor.run("// a comment\r\n\r\n/* CONTROL type='Knob' name='Hidden'\n still hidden */\n"
               "CONTROL type='Knob' name='Shown' // trailing\r\n   \t\n@ignored\n");
    BOOST_TEST(!editor.find("Hidden"));
    BOOST_TEST(editor.find("Shown") != nullptr);
}

// Lines beyond the record's limits are cut, never written past its arrays.
BOOST_AUTO_TEST_CASE(overlongLines_manyFieldsAndManyNumbers_stayWithinTheRecord)
{
    Editor editor;
    std::string numbers;
    // Builds '1 2 3 ... 60 '. Bounds take the first four numbers, hence x = 1 and h = 4 below; the
    // other 56 must not disturb them.
    for (int i = 0; i < 60; ++i)
        numbers += std::to_string(i + 1) + " ";
    std::string fields;
    for (int i = 0; i < 40; ++i)
        fields += " extra" + std::to_string(i) + "='x'";
    // In both lines type and name stand ahead of the excess, so they survive when the rest is cut.
    editor.run("CONTROL type='Knob' name='Many' bounds='" + numbers + "'" + fields + "\n" +
               "CONTROL type='Knob' name='Long' " + std::string(3000, 'z') + "\n");
    QZ_ViewControl* many = editor.find("Many");
    BOOST_REQUIRE(many);
    BOOST_TEST(many->getBounds().x == 1.0f);
    BOOST_TEST(many->getBounds().h == 4.0f);
    BOOST_TEST(editor.find("Long") != nullptr);
}

BOOST_AUTO_TEST_SUITE_END()

namespace
{
// The smallest concrete graphic: it inherits the constructors and draws nothing, which leaves the
// base class's own property handling to be tested.
struct PlainGraphic : QZ_Graphic
{
    using QZ_Graphic::QZ_Graphic;
    void drawState(QZ_Context*, const QZ_Rect&, float, float, float, QZ_Colour*, QZ_Colour*) override {}
};
} // namespace

BOOST_AUTO_TEST_SUITE(SkinScriptGraphicsSuite)

BOOST_AUTO_TEST_CASE(graphicPropertyLines_reachTheNamedGraphic)
{
    Editor editor;
    auto* graphic = new PlainGraphic(&editor.viewMan, 0);
    // The name is set before the graphic is added, as the script lines below find it by name.
    graphic->setName("Face");
    editor.viewMan.addGraphic(graphic);
    // The line for 'Missing' must not change Face, whose width would otherwise end as 12 instead
    // of 64. Graphic types are case-sensitive as well, so 'Circ' makes nothing.
    editor.run("GR_PROPERTY graphic='Face' name='width' id='0' value='64'\n"
               "GR_PROPERTY graphic='Missing' name='width' id='0' value='12'\n"
               "GRAPHIC type='comp' name='Composed'\n"
               "GRAPHIC type='Circ' name='WrongCase'\n");
    BOOST_TEST(graphic->getWidth() == 64.0f);
    QZ_Graphic* composed = editor.viewMan.getGraphic("Composed");
    BOOST_REQUIRE(composed);
    BOOST_TEST(std::string(composed->getType()) == "comp");
    BOOST_TEST(editor.viewMan.getGraphic("WrongCase") == nullptr);
}

BOOST_AUTO_TEST_SUITE_END()
