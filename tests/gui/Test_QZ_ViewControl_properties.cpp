// View control properties: skin lines written and read, defaults skipped, texts cut and names escaped.
#include "GuiTestControls.h"
#include "StdoutCapture.h"
#include "TestSupport.h"

#include "QZ_Colour.h"
#include "QZ_ControlPort.h"
#include "QZ_View_Label.h"
#include "TraceCapture.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <string>

using GuiTest::Editor;
using GuiTest::Knob;
using GuiTest::written;
using TestSupport::TraceCapture;

namespace
{
// An editor whose controls come from skin text rather than from code, so the tests start from what
// the skin reader produces.
struct Skin : Editor
{
    Knob* knob = nullptr;
    GuiTest::Pane* strip = nullptr;
    Skin()
    {
        // The bounds of K are relative to Strip. Lines run like this are editable by default,
        // which the write tests rely on.
        run("CONTROL type='Pane' name='Strip' bounds='10 20 300 100'\n"
            "CONTROL type='Knob' name='K' bounds='5 6 40 40' parent='Strip' layerMask='2'\n");
        knob = find<Knob>("K");
        strip = find<GuiTest::Pane>("Strip");
    }
    // Returns what the knob's writeProperties puts into a file, as a string.
    std::string properties() { return written([&](std::FILE* f) { knob->writeProperties(f); }); }
};

// A knob that can stand in a selection chain.
struct ChainKnob : Knob
{
    using Knob::Knob;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* r)
    {
        return new ChainKnob(dynamic_cast<QZ_ViewMan*>(parent), r ? *r : QZ_Rect{});
    }
    // Builds a selection chain by hand. Both the link and the selected bit are needed, and null as
    // the next control ends the chain.
    void link(QZ_ViewControl* next)
    {
        nextSelected = next;
        state |= kStateSelected;
    }
};
} // namespace

BOOST_AUTO_TEST_SUITE(ViewControlPropertiesSuite)

BOOST_AUTO_TEST_CASE(writeControl_writesTheControlSlotAndParameterLines)
{
    Skin skin;
    const int cutoff = skin.fake.addParameter("Filt", "Cutoff", 1.0f, k_float, 0.0f, 10.0f);
    skin.knob->connectParameter("value", "Filt", "Cutoff", "hertz");
    // Colour slot 1 is filled and slot 0 left empty, so the expected text shows both forms: the
    // colour's name and none.
    skin.knob->setColour(skin.viewMan.getColour("red"), 1);
    (void)cutoff;
    const std::string text = written([&](std::FILE* f) { skin.knob->writeControl(f); });
    // The lines come in a fixed order: the control, its colour and graphic slots, then the
    // parameters. The knob's own properties, such as caption, are not among them, as those come
    // from writeProperties.
    BOOST_TEST(text == "\n\nCONTROL type='Knob' name='K' bounds='5.00 6.00 40.00 40.00' parent='Strip' layerMask='2'"
                       "\nPROPERTY control='K' name='colours' id='0' value='none'"
                       "\nPROPERTY control='K' name='colours' id='1' value='red'"
                       "\nPROPERTY control='K' name='graphics' id='0' value='none'"
                       "\nPARAMETER control='K' port='value' module='Filt' parameter='Cutoff' valuestring='hertz'");
}

// A plain QZ_ViewControl has no type that a skin could name, so it only leaves a remark in the
// trace and the file stays empty.
BOOST_AUTO_TEST_CASE(writeControl_withoutATypeWritesNothingToTheFile)
{
    Editor editor;
    QZ_ViewControl plain(&editor.viewMan, QZ_Rect{});
    plain.setName("Plain");
    TraceCapture out;
    const std::string text = written([&](std::FILE* f) { plain.writeControl(f); });
    BOOST_TEST(text.empty());
    BOOST_TEST(out.text() == "# unspecified control Plain\n");
}

// The caption is the exception to skipping defaults: it is written even when empty, which makes it
// the single line for an untouched knob.
BOOST_AUTO_TEST_CASE(writeProperties_skipsDefaults)
{
    Skin skin;
    BOOST_TEST(skin.properties() == "\nPROPERTY control='K' name='caption' id='0' value=''");
}

// A property, the text it is set to, and what the skin must then contain for it.
struct PropertyRow
{
    const char* name;
    const char* value;
    const char* line; // expected PROPERTY value text, "" when not written
};
// The rows show the defaults by what is missing from the skin: speed 0.5, mode 2, shape square and
// inverted YES. The number of decimals belongs to the property: speed writes five, gain writes
// two. A switch counts as on only for the exact text YES, so yes in small letters is stored as NO.
const PropertyRow kPropertyRows[] = {
    {"speed", "0.5", ""},
    {"speed", "0.25", "value='0.25000'"},
    {"gain", "0.25", "value='0.25'"},
    {"mode", "2", ""},
    {"mode", "3", "value='3'"},
    {"shape", "square", ""},
    {"shape", "round", "value='round'"},
    {"shape", "hex", ""},     // outside min..max: the default
    {"shape", "circle", ""},  // not in the table: the default
    {"inverted", "YES", ""},
    {"inverted", "NO", "name='inverted' id='0' value='NO'"},
    {"inverted", "yes", "value='NO'"},
};
std::ostream& operator<<(std::ostream& out, const PropertyRow& row)
{
    return out << row.name << "=" << row.value;
}

BOOST_DATA_TEST_CASE(setProperty_thenWrite_skipsValuesEqualToTheDefault, boost::unit_test::data::make(kPropertyRows),
                     row)
{
    Skin skin;
    skin.knob->setProperty(row.name, 0, row.value);
    const std::string text = skin.properties();
    // The prefix includes the property's name, so the caption line, which is written each time,
    // cannot be taken for the property under test.
    const std::string prefix = std::string("\nPROPERTY control='K' name='") + row.name + "'";
    if (std::string(row.line).empty())
        BOOST_TEST(text.find(prefix) == std::string::npos);
    else
    {
        BOOST_TEST(text.find(prefix) != std::string::npos);
        // This searches the whole text, so it relies on the check before it to show that the
        // property has a line at all.
        BOOST_TEST(text.find(row.line) != std::string::npos);
    }
}

// A text longer than its field is cut to the field.
BOOST_AUTO_TEST_CASE(setProperty_textIsCutToItsField)
{
    Skin skin;
    // The field holds seven characters and a terminator, so the text ends after the space in "a
    // much ".
    skin.knob->setProperty("caption", 0, "a much longer caption than fits");
    BOOST_TEST(std::string(skin.knob->caption) == "a much ");
    // The mode still has its default of 2, so the long text has not spilled into it.
    BOOST_TEST(skin.knob->mode == 2);
}

BOOST_AUTO_TEST_CASE(setProperty_slotsAndPrototype)
{
    Skin skin;
    skin.knob->setProperty("colours", 0, "blue");
    // The knob has the colour slots 0 and 1. Both 2 and -1 lie outside and must be ignored,
    // leaving the blue in slot 0.
    skin.knob->setProperty("colours", 2, "red");
    skin.knob->setProperty("colours", -1, "red");
    BOOST_TEST(skin.knob->getColour(0) == skin.viewMan.getColour("blue"));
    skin.knob->setProperty("colours", 0, "none");
    BOOST_TEST(skin.knob->getColour(0) == nullptr);
    skin.knob->setProperty("prototype", 0, "Strip");
    BOOST_TEST(skin.knob->getPrototype() == skin.strip);
    // A name that no control has leaves the prototype as it was. To empty a colour slot, by
    // contrast, the word none is used.
    skin.knob->setProperty("prototype", 0, "Nobody");
    BOOST_TEST(skin.knob->getPrototype() == skin.strip);
}

// Names are written into every skin line that refers to the control; a label's text is what
// the user sees and keeps its quotes.
BOOST_AUTO_TEST_CASE(names_withQuotesOrCommentOpenersAreMadeWritable_labelTextsAreNot)
{
    Skin skin;
    skin.knob->setName("Don't http://x /*y");
    BOOST_TEST(std::string(skin.knob->getName()) == "Don`t http:|/x |*y");
    auto* label = dynamic_cast<QZ_View_Label*>(QZ_View_Label::create(&skin.viewMan, nullptr));
    label->setText("it's //here");
    BOOST_TEST(std::string(label->getText()) == "it's //here");
    // The label was created through its factory and never added to a tree, so the test has to
    // delete it.
    delete label;
}

// A skin written from a tree reads back into the same tree.
BOOST_AUTO_TEST_CASE(skin_writtenAndReadBack_givesTheSameSkin)
{
    Skin first;
    first.fake.addParameter("Filt", "Cutoff", 1.0f, k_float, 0.0f, 10.0f);
    // Besides plain properties this sets up references between controls, a prototype and a
    // listener, which can only be restored once both controls exist again.
    first.run("CONTROL type='Knob' name='Follower' bounds='50 6 28 28' parent='Strip'\n"
              "PROPERTY control='K' name='speed' id='0' value='0.125'\n"
              "PROPERTY control='K' name='caption' id='0' value='Hi there'\n"
              "PROPERTY control='K' name='colours' id='1' value='grey40'\n"
              "PROPERTY control='Follower' name='prototype' id='0' value='K'\n"
              "PARAMETER control='K' port='value' module='Filt' parameter='Cutoff' valuestring='hertz'\n"
              "LISTENER control='Follower' port='follow' listento='K' extport='value'\n");
    first.knob->createLabel(0x1700);
    // Takes the base type Editor, so the same code writes both the Skin and the plain editor it is
    // read back into.
    auto write = [](Editor& editor) {
        return written([&](std::FILE* f) {
            editor.find("Strip")->writeControls(f);
            editor.find("Strip")->writeAllProperties(f);
        });
    };
    const std::string text = write(first);

    // A plain Editor, so Strip and K have to come from the text. The parameter belongs to the core
    // and not to the skin, and must therefore be added before the PARAMETER line is read.
    Editor second;
    second.fake.addParameter("Filt", "Cutoff", 1.0f, k_float, 0.0f, 10.0f);
    second.run(text);
    BOOST_TEST(write(second) == text);
    // Equal texts alone could hide something lost in both directions, so the references are
    // checked on the objects themselves.
    auto* follower = second.find<Knob>("Follower");
    BOOST_REQUIRE(follower);
    BOOST_TEST(follower->getPrototype() == second.find("K"));
    BOOST_TEST(follower->getListener(0) == second.find("K")->getPort(0));
    // The eight characters of "Hi there" were already cut to seven in the first editor, so the
    // skin carries the short form.
    BOOST_TEST(std::string(second.find<Knob>("K")->caption) == "Hi ther");
}

// Messages 32 and 33 carry the open file as their data. The first half shows that 32 does write in
// edit mode, so the empty result afterwards is due to the mode and not to the call.
BOOST_AUTO_TEST_CASE(writeMessages_reachOnlyControlsInEditMode)
{
    Skin skin;
    const std::string inEdit = written([&](std::FILE* f) { skin.knob->receiveMessage(nullptr, 32, 0, f); });
    BOOST_TEST(inEdit.find("CONTROL type='Knob' name='K'") != std::string::npos);
    skin.knob->setEditMode(false);
    const std::string outOfEdit = written([&](std::FILE* f) {
        skin.knob->receiveMessage(nullptr, 32, 0, f);
        skin.knob->receiveMessage(nullptr, 33, 0, f);
    });
    BOOST_TEST(outOfEdit.empty());
}

BOOST_AUTO_TEST_CASE(writeControls_leavesOutImmutableSubtrees)
{
    Skin skin;
    // The second argument false loads the control as not editable, and writeControls leaves such a
    // control out.
    skin.run("CONTROL type='Knob' name='Fixed' parent='Strip'\n", false);
    const std::string text = written([&](std::FILE* f) { skin.strip->writeControls(f); });
    BOOST_TEST(text.find("name='K'") != std::string::npos);
    BOOST_TEST(text.find("name='Fixed'") == std::string::npos);
}

// A cloning mode and the parameter that the clone's port 0 must end up with.
struct CloneRow
{
    int mode;
    const char* expected; // short name of the clone's parameter, "" for none
};
// Parameters: 0 Osc1 Cutoff, 1 Osc1 Reso, 2 Osc1 Last, 3 Osc1 Meter (not a number), 4 Osc2 Cutoff.
const CloneRow kCloneRows[] = {{0, ""}, {1, "Reso"}, {2, "Last"}, {3, ""}, {4, "Cutoff"}, {5, ""}, {17, "Cutoff"}};
std::ostream& operator<<(std::ostream& out, const CloneRow& row)
{
    return out << row.mode;
}

BOOST_DATA_TEST_CASE(clone_bindsPortsByTheCloningMode, boost::unit_test::data::make(kCloneRows), row)
{
    Skin skin;
    skin.fake.addParameter("Osc1", "Cutoff", 1.0f, k_float, 0.0f, 10.0f);
    skin.fake.addParameter("Osc1", "Reso", 1.0f, k_float, 0.0f, 10.0f);
    skin.fake.addParameter("Osc1", "Last", 1.0f, k_float, 0.0f, 10.0f);
    skin.fake.addParameter("Osc1", "Meter", 1.0f, k_meter, 0.0f, 10.0f);
    skin.fake.addParameter("Osc2", "Cutoff", 1.0f, k_float, 0.0f, 10.0f);
    // The source stands on entry 0. Modes 1 and 2 move the clone to Reso and Last, mode 3 finds
    // the meter and binds nothing, modes 4 and 17 reach the Cutoff of Osc2, and modes 0 and 5
    // leave the port unconnected.
    skin.knob->connectParameter("value", "Osc1", "Cutoff", nullptr);
    skin.knob->setProperty("speed", 0, "0.75");
    skin.knob->setProperty("caption", 0, "cap");
    skin.viewMan.setCloningMode(row.mode);
    // Holds back what cloning prints while the rest of the test runs.
    StdoutCapture quiet;
    QZ_ViewControl* n = skin.knob->clone(false, nullptr, 10.0f, 0.0f);
    auto* copy = dynamic_cast<Knob*>(n);
    BOOST_REQUIRE(copy);
    BOOST_TEST(copy->getParent() == skin.strip);
    // The offset of 10 is added to the source's position within Strip: 5 + 10 = 15. With null as
    // the parent argument the copy goes to the source's own parent.
    BOOST_TEST(copy->getRelativeX() == 15.0f);
    BOOST_TEST(copy->getLayerMask() == 2u);
    BOOST_TEST(copy->getPrototype() == skin.knob);
    BOOST_TEST(copy->speed == 0.75f);
    BOOST_TEST(std::string(copy->caption) == "cap");
    const QZ_ParameterInfo* p = copy->getParamInfo(0);
    if (std::string(row.expected).empty())
        BOOST_TEST(p == nullptr);
    else
    {
        BOOST_REQUIRE(p);
        BOOST_TEST(std::string(p->shortName) == row.expected);
        // The modes from 4 upwards that expect a parameter, 4 and 17, expect it in Osc2, which is
        // module 1.
        BOOST_TEST(p->moduleIndex == (row.mode >= 4 ? 1 : 0));
    }
}

// Cloning one selected control takes the whole chain along: three originals and three copies make
// six children. The originals lose their selection in the process.
BOOST_AUTO_TEST_CASE(clone_ofASelectionClonesEverySelectedControl)
{
    Editor editor;
    ChainKnob* a = new ChainKnob(&editor.viewMan, QZ_Rect{0, 0, 10, 10});
    ChainKnob* b = new ChainKnob(&editor.viewMan, QZ_Rect{20, 0, 10, 10});
    ChainKnob* c = new ChainKnob(&editor.viewMan, QZ_Rect{40, 0, 10, 10});
    for (ChainKnob* k : {a, b, c})
        editor.root->addControl(k, 0xFFFFFFFFu, false);
    a->link(b);
    b->link(c);
    c->link(nullptr);
    a->clone(false, nullptr, 5.0f, 5.0f);
    BOOST_TEST(editor.root->numChildren() == 6);
    for (ChainKnob* k : {a, b, c})
        BOOST_TEST(!k->isSelected());
}

BOOST_AUTO_TEST_CASE(clone_followsThePrototypesGrowthButNotItsMoves)
{
    Skin skin;
    // The construction history is switched on before cloning. The test relies on it for the copy
    // to follow later changes of its prototype.
    skin.viewMan.setConstructionHistory(true);
    QZ_ViewControl* copy = skin.knob->clone(false, nullptr, 100.0f, 0.0f);
    const QZ_Rect before = copy->getBounds();
    // The four numbers grow the left, top, right and bottom edges. The copy's x drops by 1, its
    // width rises by 1 + 3 = 4 and its height by 2 + 4 = 6.
    skin.knob->growBy(1.0f, 2.0f, 3.0f, 4.0f, false);
    BOOST_TEST(copy->getBounds().x == before.x - 1.0f);
    BOOST_TEST(copy->getBounds().w == before.w + 4.0f);
    BOOST_TEST(copy->getBounds().h == before.h + 6.0f);
    skin.knob->moveBy(30.0f, 0.0f, false, false);
    BOOST_TEST(copy->getBounds().x == before.x - 1.0f);
    skin.knob->setColour(skin.viewMan.getColour("green"), 0);
    BOOST_TEST(copy->getColour(0) == skin.viewMan.getColour("green"));
}

// A control without a type has no function that could create a second one, so cloning stops at the
// assertion instead of returning null.
BOOST_AUTO_TEST_CASE(clone_withoutAFactoryFailsTheAssertion)
{
    Editor editor;
    QZ_ViewControl plain(&editor.viewMan, QZ_Rect{});
    BOOST_TEST(TestSupport::thrownText([&] { plain.clone(false, nullptr, 0, 0); }).find("creator != NULL") !=
               std::string::npos);
}

BOOST_AUTO_TEST_SUITE_END()
