// The label: its text and flags in skin lines, text shown as set, text parameters and text entry.
#include "ControlsFixture.h"
#include "MeasuringContext.h"
#include "TraceCapture.h"
#include "QZ_MenuItem.h"
#include "QZ_View_Label.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <string>
#include <vector>

using ControlsTest::Editor;
using ControlsTest::written;

namespace
{
// The fixed name "L" is what the expected skin lines in the cases below contain. Edit mode is
// switched off here, and a case that needs it turns it on again after this call.
QZ_View_Label* makeLabel(Editor& editor, const QZ_Rect& r = QZ_Rect{10, 10, 100, 20})
{
    auto* label = editor.add(new QZ_View_Label(&editor.viewMan, r));
    label->setName("L");
    label->setEditMode(false);
    return label;
}

// Searches backwards, so the last text drawn wins when a draw logs several. The prefix test also
// matches "drawTextWrapped" lines. Without any text the result is an empty string.
std::string lastDrawn(const RecordingContext& context)
{
    for (auto it = context.log.rbegin(); it != context.log.rend(); ++it)
        if (it->rfind("drawText", 0) == 0)
            return *it;
    return {};
}
} // namespace

BOOST_AUTO_TEST_SUITE(QZ_View_LabelSuite)

BOOST_AUTO_TEST_CASE(newLabel_showsItsNameAndIsAFontControl)
{
    Editor editor;
    // Built without makeLabel, which would replace the generated name that this case checks.
    auto* label = editor.add(new QZ_View_Label(&editor.viewMan, QZ_Rect{0, 0, 64, 12}));
    BOOST_TEST(std::string(label->getName()).rfind("Label ", 0) == 0);
    BOOST_TEST(std::string(label->getText()) == label->getName());
    BOOST_TEST(label->getFontSize() == 9.0f);
    BOOST_TEST(label->getNumPorts() == 1);
    BOOST_TEST(std::string(label->getColourName(1)) == "Text");
    // REQUIRE ends the case on a null colour, since the next line dereferences it.
    BOOST_REQUIRE(label->getColour(1));
    BOOST_TEST(std::string(label->getColour(1)->getName()) == "black");
}

BOOST_AUTO_TEST_CASE(skinLines_writeTheTextAndOnlyTheFlagsThatAreSet)
{
    Editor editor;
    QZ_View_Label* label = makeLabel(editor);
    label->setText("Cutoff");
    const std::string plain = written([&](std::FILE* f) { label->writeControl(f); });
    BOOST_TEST(plain.find("\nPROPERTY control='L' name='labeltext' id='0' value='Cutoff'") != std::string::npos);
    // A flag that is off must leave no line at all, so the search is for the bare name and would
    // find a line with any value.
    for (const char* flag : {"parentLabel", "metaDisplay", "hasShadow", "clickThrough", "fitTextToRect"})
        BOOST_TEST(plain.find(std::string("name='") + flag + "'") == std::string::npos);

    for (const char* flag : {"parentLabel", "hasShadow", "clickThrough", "fitTextToRect"})
        label->setProperty(flag, 0, "yes");
    const std::string flagged = written([&](std::FILE* f) { label->writeControl(f); });
    for (const char* flag : {"parentLabel", "hasShadow", "clickThrough", "fitTextToRect"})
        BOOST_TEST(flagged.find(std::string("\nPROPERTY control='L' name='") + flag + "' id='0' value='yes'") !=
                   std::string::npos);
    // The click-through descriptor line comes with the properties.
    const std::string properties = written([&](std::FILE* f) { label->writeProperties(f); });
    // The flag appears in both outputs but is spelled differently: writeControl gives 'yes' and
    // writeProperties gives 'YES'. Comparing the whole string also shows that this label writes no
    // other descriptor line.
    BOOST_TEST(properties == "\nPROPERTY control='L' name='clickThrough' id='0' value='YES'");
}

struct FlagRow
{
    const char* value;
    bool set;
};
// The comparison is case-sensitive and matches the whole word. Another spelling, "no" and an empty
// value all leave the flag off.
const FlagRow kFlagRows[] = {{"yes", true}, {"Yes", false}, {"YES", false}, {"no", false}, {"", false}};
std::ostream& operator<<(std::ostream& out, const FlagRow& row)
{
    return out << "'" << row.value << "'";
}

BOOST_DATA_TEST_CASE(flags_areReadOnlyOnExactlyYes, boost::unit_test::data::make(kFlagRows), row)
{
    Editor editor;
    QZ_View_Label* label = makeLabel(editor);
    label->setProperty("parentLabel", 0, row.value);
    label->setProperty("hasShadow", 0, row.value);
    label->setProperty("fitTextToRect", 0, row.value);
    BOOST_TEST(label->isParentLabel() == row.set);
    BOOST_TEST(label->hasShadowFlag() == row.set);
    BOOST_TEST(label->isFitTextToRect() == row.set);
}

// Property values arrive as text and are converted here to integers for the alignments and to
// floats for the size and offset, so 14.5 keeps its fraction.
BOOST_AUTO_TEST_CASE(skinSettings_setTextAlignmentsAndSizes)
{
    Editor editor;
    QZ_View_Label* label = makeLabel(editor);
    label->setProperty("labeltext", 0, "it's here");
    label->setProperty("labelTextAlignment", 0, "2");
    label->setProperty("labelTextVAlignment", 0, "0");
    label->setProperty("displayTextSize", 0, "14.5");
    label->setProperty("displayTextVOffset", 0, "3");
    BOOST_TEST(std::string(label->getText()) == "it's here");
    BOOST_TEST(label->getFontAlignment() == 2);
    BOOST_TEST(label->getFontVAlignment() == 0);
    BOOST_TEST(label->getFontSize() == 14.5f);
    BOOST_TEST(label->getFontVOffset() == 3.0f);

    // Once the text is kept, a later labeltext line is ignored. This is the behaviour that a label
    // with a run-time text needs when a skin is applied to it.
    label->setKeepText(true);
    label->setProperty("labeltext", 0, "other");
    BOOST_TEST(std::string(label->getText()) == "it's here");
}

// Compares the two written texts with each other and not with the input, because writing may add
// settings that the input left at their defaults.
BOOST_AUTO_TEST_CASE(skin_readsBackWhatItWrote)
{
    Editor first;
    first.run("CONTROL type='Label' name='Caption' bounds='10 10 80 14' parent='root'\n"
              "PROPERTY control='Caption' name='labeltext' id='0' value='Filter'\n"
              "PROPERTY control='Caption' name='FontSize' id='0' value='12'\n"
              "PROPERTY control='Caption' name='clickThrough' id='0' value='yes'\n"
              "PROPERTY control='Caption' name='hasShadow' id='0' value='yes'\n");
    auto* label = first.find<QZ_View_Label>("Caption");
    BOOST_REQUIRE(label);
    BOOST_TEST(std::string(label->getText()) == "Filter");
    BOOST_TEST(label->isClickThrough());
    // The order matters: the control lines come first, because the property lines refer to the
    // control by name and it has to exist when they are read.
    auto write = [](Editor& editor) {
        return written([&](std::FILE* f) {
            editor.find("Caption")->writeControls(f);
            editor.find("Caption")->writeAllProperties(f);
        });
    };
    const std::string text = write(first);
    Editor second;
    second.run(text);
    BOOST_REQUIRE(second.find("Caption"));
    BOOST_TEST(write(second) == text);
}

// A text set at run time is shown exactly; only the written skin line has its quote and
// comment opener replaced, so that the line and the lines after it read back.
BOOST_AUTO_TEST_CASE(quotesInAText_areShownAsTheyAre_andEscapedOnlyInTheWrittenSkin)
{
    Editor first;
    first.run("CONTROL type='Label' name='Caption' bounds='10 10 80 14' parent='root'\n"
              "CONTROL type='Label' name='After' bounds='10 30 80 14' parent='root'\n");
    auto* label = first.find<QZ_View_Label>("Caption");
    BOOST_REQUIRE(label);
    // The apostrophe would end the quoted value early and the double slash would open a comment,
    // so this text holds both characters that the writer must replace.
    label->setText("it's //here");
    BOOST_TEST(std::string(label->getText()) == "it's //here");
    // This size and the text of "After" are written behind the difficult line. Reading them back
    // shows that the line did not swallow what follows it.
    label->setFontSize(12.0f);
    first.find<QZ_View_Label>("After")->setText("next");
    // Writing starts at "Caption" but has to bring its sibling "After" along, since the second
    // editor is built from this text alone.
    const std::string text = written([&](std::FILE* f) {
        first.find("Caption")->writeControls(f);
        first.find("Caption")->writeAllProperties(f);
    });
    // The apostrophe becomes a backtick and the first slash of the pair a bar, so both
    // replacements keep the length of the text.
    BOOST_TEST(text.find("value='it`s |/here'") != std::string::npos, text);
    BOOST_TEST(std::string(label->getText()) == "it's //here");

    Editor second;
    second.run(text);
    auto* read = second.find<QZ_View_Label>("Caption");
    auto* after = second.find<QZ_View_Label>("After");
    BOOST_REQUIRE(read);
    BOOST_REQUIRE(after);
    // The replacement is not undone on reading: the second editor shows the substituted
    // characters.
    BOOST_TEST(std::string(read->getText()) == "it`s |/here");
    BOOST_TEST(read->getFontSize() == 12.0f);
    BOOST_TEST(std::string(after->getText()) == "next");
}

// --- text parameters ----------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(longTextParameter_isCopiedTerminatedEvenWhenItFillsItsBlock)
{
    Editor editor;
    // 256 characters fill the block of 256 completely and leave no room for a terminating zero.
    // The label must therefore stop at the block size and give up the last character for its own
    // terminator, which leaves 255.
    const std::string full(256, 'x');
    const int id = editor.fake.addText("PCore", "Notes", 256, full.c_str());
    QZ_View_Label* label = makeLabel(editor);
    label->connectParameter("Text", "PCore", "Notes", nullptr);
    BOOST_TEST(label->getLongTextSize() == 256);
    BOOST_REQUIRE(label->getLongText());
    BOOST_TEST(std::string(label->getLongText()) == std::string(255, 'x'));

    // The new text is much shorter than the old one. If its end were not terminated, the remaining
    // x characters would still show behind it.
    editor.fake.setText(id, "short now");
    label->setParameterValue(0, editor.fake.getParameterValuePointer(id));
    BOOST_TEST(std::string(label->getLongText()) == "short now");
}

// A block of 32 goes into the ordinary text and no long text is created. Unlike the long case, all
// 32 characters survive although the block has no terminating zero.
BOOST_AUTO_TEST_CASE(shortTextParameter_replacesTheWholeText)
{
    Editor editor;
    const int id = editor.fake.addText("PCore", "Name", 32, std::string(32, 'y').c_str());
    QZ_View_Label* label = makeLabel(editor);
    // Longer than the block on purpose: a copy that did not terminate the text after 32 characters
    // would leave eight of these behind the y characters.
    label->setText(std::string(40, 'a').c_str());
    label->connectParameter("Text", "PCore", "Name", nullptr);
    BOOST_TEST(label->getLongText() == nullptr);
    BOOST_TEST(std::string(label->getText()) == std::string(32, 'y'));
    editor.fake.setText(id, "ab");
    label->setParameterValue(0, editor.fake.getParameterValuePointer(id));
    BOOST_TEST(std::string(label->getText()) == "ab");
}

// The size of the bound parameter chooses the input: the 256-byte block opens a multi-line one and
// the 32-byte block a single-line one. The maximum length is one below the block size, 255 and 31,
// which leaves room for the terminating zero.
BOOST_AUTO_TEST_CASE(doubleClick_opensTheInputThatFitsTheText)
{
    Editor editor;
    editor.fake.addText("PCore", "Notes", 256, "n");
    editor.fake.addText("PCore", "Name", 32, "s");
    QZ_View_Label* notes = makeLabel(editor);
    QZ_View_Label* shortOne = makeLabel(editor, QZ_Rect{10, 40, 100, 20});
    QZ_View_Label* unbound = makeLabel(editor, QZ_Rect{10, 70, 100, 20});
    notes->connectParameter("Text", "PCore", "Notes", nullptr);
    shortOne->connectParameter("Text", "PCore", "Name", nullptr);

    notes->mouseDoubleClick(QZ_Point{11, 11}, 0);
    BOOST_TEST(editor.viewMan.getTextInputControl() == notes);
    BOOST_TEST(editor.viewMan.lastMultiLine);
    BOOST_TEST(editor.viewMan.getTextInputMaxLength() == 255);
    BOOST_TEST(editor.viewMan.getTextInputText() == notes->getLongText());

    shortOne->mouseDoubleClick(QZ_Point{11, 41}, 0);
    BOOST_TEST(editor.viewMan.getTextInputControl() == shortOne);
    BOOST_TEST(!editor.viewMan.lastMultiLine);
    BOOST_TEST(editor.viewMan.getTextInputMaxLength() == 31);
    BOOST_TEST(editor.viewMan.getTextInputText() == shortOne->getText());

    // A label without a parameter has nowhere to send an entry, so it opens nothing and the input
    // of the previous label stays in place.
    unbound->mouseDoubleClick(QZ_Point{11, 71}, 0);
    BOOST_TEST(editor.viewMan.getTextInputControl() == shortOne);
}

BOOST_AUTO_TEST_CASE(textInputEnd_sendsTheTextOnlyOutsideEditMode)
{
    Editor editor;
    editor.fake.addText("PCore", "Notes", 256, "old");
    QZ_View_Label* label = makeLabel(editor);
    label->connectParameter("Text", "PCore", "Notes", nullptr);
    // Stands in for typing by changing the label's own buffer in place. The eleven bytes including
    // the terminator fit well within its 256.
    std::strcpy(const_cast<char*>(label->getLongText()), "typed text");
    // Message 58 reports the end of the entry and carries the text. The label answers by setting
    // the parameter, which the fake records in textSets.
    label->receiveMessage(nullptr, 58, 0, const_cast<char*>(label->getLongText()));
    BOOST_TEST(editor.fake.textSets == std::vector<std::string>{"typed text"});

    // In edit mode the same message must not reach the parameter, so the count stays at the one
    // entry recorded before.
    label->setEditMode(true);
    label->receiveMessage(nullptr, 58, 0, const_cast<char*>(label->getText()));
    BOOST_TEST(editor.fake.textSets.size() == 1u);
}

// --- drawing -------------------------------------------------------------------------------------------------

struct DotsRow
{
    float width;
    const char* text;
    // The three dots count towards the limit. At width 50 the limit is 45, so "abcd..." with 42
    // pixels fits and one more letter would need 48. At width 60 nine characters take exactly 54
    // and are still accepted; at 59 the limit is 53.1 and one more letter goes. The dots
    // themselves are never shortened: at width 10 they need 18 pixels but are drawn all the same.
    const char* drawn;
};
// 6 px a character; the limit is 0.9 of the width.
const DotsRow kDotsRows[] = {
    {100, "Filter", "Filter"},
    {50, "abcdefghijklmnop", "abcd..."},
    {60, "abcdefghij", "abcdef..."},
    {70, "abcdefghij", "abcdefghij"},
    {59, "abcdefghij", "abcde..."},
    {10, "abcdef", "..."},
    {1, "x", "..."},
};
std::ostream& operator<<(std::ostream& out, const DotsRow& row)
{
    return out << row.width << " " << row.text;
}

BOOST_DATA_TEST_CASE(boundText_thatIsTooWideEndsInDots, boost::unit_test::data::make(kDotsRows), row)
{
    Editor editor;
    // The text has to come from a parameter, because a text given with setText is drawn in full
    // whatever its width.
    editor.fake.addText("PCore", "Name", 32, row.text);
    QZ_View_Label* label = makeLabel(editor, QZ_Rect{0, 0, row.width, 20});
    label->connectParameter("Text", "PCore", "Name", nullptr);
    MeasuringContext context;
    label->draw(&context);
    // The numbers after the text are the rectangle and the two alignments. The rectangle starts
    // two pixels above the label, hence -2 for a label at 0.
    BOOST_TEST(lastDrawn(context) == std::string("drawText ") + row.drawn + " 0 -2 " +
                                         std::to_string(int(row.width)) + " 20 1 1");
}

// Fourteen characters need 84 pixels in a label of 10, and still no dots appear: shortening
// applies to text from a parameter, not to a caption set directly.
BOOST_AUTO_TEST_CASE(freeText_isNeverCut)
{
    Editor editor;
    QZ_View_Label* label = makeLabel(editor, QZ_Rect{0, 0, 10, 20});
    label->setText("a long caption");
    MeasuringContext context;
    label->draw(&context);
    BOOST_TEST(lastDrawn(context) == "drawText a long caption 0 -2 10 20 1 1");
}

BOOST_AUTO_TEST_CASE(draw_usesFontColoursAndAClipOfOneAndAHalfHeights)
{
    Editor editor;
    QZ_View_Label* label = makeLabel(editor, QZ_Rect{4, 8, 100, 20});
    label->setText("Hi");
    label->setFontSize(12.0f);
    // Colour 0 fills the background, while colour 1, the text colour, keeps its initial black.
    // That gives white before black in the paint log.
    label->setColour(editor.viewMan.getColour("white"), 0);
    MeasuringContext context;
    label->draw(&context);
    BOOST_TEST(context.linesStartingWith("fillRect") == std::vector<std::string>{"fillRect 4 8 100 20"});
    // The clip is 20 * 1.5 = 30 high while the fill stays at 20, so tall or shifted text may reach
    // below the label without being cut at its edge.
    BOOST_TEST(context.linesStartingWith("clipRect") == std::vector<std::string>{"clipRect 4 8 100 30"});
    BOOST_TEST(lastDrawn(context) == "drawText Hi 4 6 100 20 1 1");
    BOOST_TEST(context.linesStartingWith("paint") == (std::vector<std::string>{"paint white", "paint black"}));
    BOOST_TEST(context.linesStartingWith("fontSize") == std::vector<std::string>{"fontSize 12"});
}

BOOST_AUTO_TEST_CASE(fitTextToRect_wrapsAndRemembersTheHeight)
{
    Editor editor;
    QZ_View_Label* label = makeLabel(editor, QZ_Rect{0, 0, 100, 20});
    label->setText("one two three");
    label->setProperty("fitTextToRect", 0, "yes");
    label->setFontSize(10.0f);
    MeasuringContext context;
    // Sets the height that the context reports for the wrapped text, so the result doesn't depend
    // on a real font.
    context.wrappedHeight = 33.0f;
    label->draw(&context);
    BOOST_TEST(lastDrawn(context) == "drawTextWrapped one two three 0 -2 100 20 1 15");
    // The fitted height is the measured 33 plus a margin of 10. The metadata pane case further
    // down uses the same sum, 140 + 10 = 150.
    BOOST_TEST(label->getFittedHeight() == 43.0f);
}

// --- metadata ----------------------------------------------------------------------------------------------

struct MetaCore
{
    int author, description, hints, category, features, character;
};
// Adds the six texts that the metadata display collects, under the names by which the label finds
// them. They start without content, so a case fills in just those it wants to see. The returned
// ids let it change a text later.
MetaCore addMeta(Editor& editor)
{
    MetaCore ids{};
    ids.author = editor.fake.addText("PCore", "MetaA", 128);
    ids.description = editor.fake.addText("PCore", "MetaD", 512);
    ids.hints = editor.fake.addText("PCore", "MetaH", 512);
    ids.category = editor.fake.addText("PCore", "MetaCat", 512);
    ids.features = editor.fake.addText("PCore", "MetaF", 512);
    ids.character = editor.fake.addText("PCore", "MetaCha", 512);
    return ids;
}

// The description comes before the author, and a blank line separates the parts. The hints and
// features are empty here and leave neither text nor an extra separator behind.
BOOST_AUTO_TEST_CASE(metaText_joinsTheNonEmptyTextsInDisplayOrder)
{
    Editor editor;
    const MetaCore ids = addMeta(editor);
    editor.fake.setText(ids.author, "Ann");
    editor.fake.setText(ids.description, "Warm pad");
    editor.fake.setText(ids.category, "Pads");
    // The stored text holds a backslash followed by the letter t, not a tab. The label turns that
    // pair into a real tab when it joins the texts.
    editor.fake.setText(ids.character, "dark\\tlong");
    QZ_View_Label* label = makeLabel(editor);
    // Switching the flag on builds the text at once, without a message or a draw.
    label->setProperty("metaDisplay", 0, "yes");
    BOOST_TEST(label->isMetaDisplay());
    // The buffer has a fixed size that covers the largest case: 128 + 5 * 512 = 2688 bytes of
    // blocks plus five separators of two characters.
    BOOST_TEST(label->getLongTextSize() == 4096);
    BOOST_TEST(std::string(label->getLongText()) == "Warm pad\n\nAnn\n\nPads\n\ndark\tlong");
}

BOOST_AUTO_TEST_CASE(metaText_withOnlyTheAuthorShowsTheAuthor)
{
    Editor editor;
    const MetaCore ids = addMeta(editor);
    editor.fake.setText(ids.author, "Ann");
    QZ_View_Label* label = makeLabel(editor);
    label->setProperty("metaDisplay", 0, "yes");
    BOOST_TEST(std::string(label->getLongText()) == "Ann");
    editor.fake.setText(ids.author, "");
    // Changing the fake's text does not inform the label; message 61 makes it collect the texts
    // again. With all six empty it shows the placeholder line.
    label->receiveMessage(nullptr, 61, 0, nullptr);
    BOOST_TEST(std::string(label->getLongText()) == "- no information available -");
}

BOOST_AUTO_TEST_CASE(metaText_takesAtMost126CharactersOfTheAuthor)
{
    Editor editor;
    const MetaCore ids = addMeta(editor);
    // Fills the author's block of 128 to the last byte, so no terminating zero ends it and the
    // label's own limit of 126 has to stop the copy.
    editor.fake.setText(ids.author, std::string(128, 'a').c_str());
    QZ_View_Label* label = makeLabel(editor);
    // Called directly, without the metaDisplay flag: the update builds the text whether or not the
    // flag is set.
    label->updateMetaText();
    BOOST_TEST(std::string(label->getLongText()) == std::string(126, 'a'));
}

// When the parameters don't exist the text stays empty and the placeholder is not used; that one
// belongs to parameters that exist but are empty. The buffer is created in either case, so
// getLongText() can be read.
BOOST_AUTO_TEST_CASE(metaText_withoutTheCoreParametersStaysEmpty)
{
    Editor editor;
    QZ_View_Label* label = makeLabel(editor);
    TraceCapture trace;
    label->updateMetaText();
    BOOST_TEST(std::string(label->getLongText()).empty());
    BOOST_TEST(label->getLongTextSize() == 4096);
}

BOOST_AUTO_TEST_CASE(metaPane_growsSixteenPixelsATickWithItsParent)
{
    Editor editor;
    auto* pane = editor.add(new ControlsTest::Root(&editor.viewMan, QZ_Rect{0, 0, 200, 150}));
    pane->setName("MetaPane");
    auto* label = new QZ_View_Label(&editor.viewMan, QZ_Rect{0, 0, 200, 50});
    pane->addControl(label, 0xFFFFFFFFu, true);
    label->setEditMode(false);
    label->setProperty("metaDisplay", 0, "yes");
    MeasuringContext context;
    context.wrappedHeight = 140.0f; // fitted height 150: 100 more than the label
    // Drawing measures the text, finds that the label is too low and starts the timer. No height
    // changes during the draw itself.
    label->draw(&context);
    BOOST_TEST(label->hasTimer());
    std::vector<float> heights;
    // Six ticks of 16 bring the label from 50 to 146, the seventh adds the remaining 4, and the
    // eighth shows that it doesn't grow past 150. The ticks are called by hand, so the case
    // doesn't wait for a real timer.
    for (int i = 0; i < 8; ++i)
    {
        label->timer();
        heights.push_back(label->getBounds().h);
    }
    BOOST_TEST(heights == (std::vector<float>{66, 82, 98, 114, 130, 146, 150, 150}));
    // The parent grows by the same 100 pixels in total, from 150 to 250, so the label doesn't
    // outgrow the pane that holds it.
    BOOST_TEST(pane->getBounds().h == 250.0f);
    BOOST_TEST(!label->hasTimer());
}

// --- input ----------------------------------------------------------------------------------------------------

struct KeyRow
{
    float size;
    int key;
    bool edit;
    float after;
    bool taken;
};
// The size changes by one and stops at 3. At that limit the key still counts as taken although
// nothing changes. Other keys, and all of them outside edit mode, are reported as not taken so
// that they can be handled elsewhere.
const KeyRow kKeyRows[] = {
    {9, '+', true, 10, true}, {9, '-', true, 8, true}, {4, '-', true, 3, true},
    {3, '-', true, 3, true},  {9, 'a', true, 9, false}, {9, '+', false, 9, false},
};
std::ostream& operator<<(std::ostream& out, const KeyRow& row)
{
    // The cast prints the character; without it the key would appear as its number, such as 43 for
    // '+'.
    return out << row.size << " " << char(row.key) << " " << row.edit;
}

BOOST_DATA_TEST_CASE(keys_changeTheSizeInEditModeOnly, boost::unit_test::data::make(kKeyRows), row)
{
    Editor editor;
    QZ_View_Label* label = makeLabel(editor);
    label->setEditMode(row.edit);
    label->setFontSize(row.size);
    BOOST_TEST(label->keyDown(row.key, 0) == row.taken);
    BOOST_TEST(label->getFontSize() == row.after);
}

// The label is added after "Below" and covers its upper part, so it wins the hit at first. With
// the flag set, the search goes on to the control underneath. Edit mode overrides the flag, since
// otherwise the label could no longer be picked for editing.
BOOST_AUTO_TEST_CASE(clickThroughLabel_isNotHitOutsideEditMode)
{
    Editor editor;
    auto* below = editor.add(new ControlsTest::Root(&editor.viewMan, QZ_Rect{0, 0, 50, 50}));
    below->setName("Below");
    QZ_View_Label* label = makeLabel(editor, QZ_Rect{0, 0, 50, 20});
    const QZ_Point point{10, 10};
    BOOST_TEST(editor.root->getControlInPoint(point, false, nullptr) == label);
    label->setProperty("clickThrough", 0, "yes");
    QZ_ViewControl* hit = editor.root->getControlInPoint(point, false, nullptr);
    BOOST_TEST(hit != label);
    BOOST_TEST(hit == below);
    label->setEditMode(true);
    BOOST_TEST(editor.root->getControlInPoint(point, false, nullptr) == label);
}

// A control that takes presses and counts what reaches it.
class Taker : public QZ_ViewControl
{
public:
    using QZ_ViewControl::QZ_ViewControl;
    bool mouseDown(const QZ_Point&, int) override
    {
        // Counted before the answer is given, so a refused press is counted too.
        ++presses;
        return answer;
    }
    void mouseDrag(const QZ_Point&) override { ++drags; }
    void mouseUp(const QZ_Point&) override { ++releases; }
    // Decides whether a press is reported as taken, which lets one object play both an accepting
    // and a refusing parent.
    bool answer = true;
    int presses = 0, drags = 0, releases = 0;
};

// A press on the label goes to its parent, and the parent's answer becomes the label's own. While
// the press is accepted, the drag and the release follow it; the release then ends the passing
// state, so a later gesture starts afresh.
BOOST_AUTO_TEST_CASE(parentLabel_handsTheGestureToItsControl)
{
    Editor editor;
    auto* owner = editor.add(new Taker(&editor.viewMan, QZ_Rect{0, 0, 28, 28}));
    // The label lies below the 28 pixels of its owner, so the owner gets this press through the
    // label and not through its own area.
    auto* label = new QZ_View_Label(&editor.viewMan, QZ_Rect{0, 30, 28, 12});
    owner->addControl(label, 0xFFFFFFFFu, false);
    label->setEditMode(false);
    BOOST_TEST(label->mouseDown(QZ_Point{1, 31}, 0));
    label->mouseDrag(QZ_Point{1, 20});
    label->mouseUp(QZ_Point{1, 20});
    BOOST_TEST(owner->presses == 1);
    BOOST_TEST(owner->drags == 1);
    BOOST_TEST(owner->releases == 1);
    BOOST_TEST(!label->isPassingToParent());

    // After a refusal the label must not stay in the passing state: the drag that follows is not
    // forwarded and the count remains 1.
    owner->answer = false;
    BOOST_TEST(!label->mouseDown(QZ_Point{1, 31}, 0));
    label->mouseDrag(QZ_Point{1, 20});
    BOOST_TEST(owner->drags == 1);
}

// --- edit menu, cloning ----------------------------------------------------------------------------------------

struct MenuRow
{
    int high;
    const char* check;
};
// The numbers are the commands in the high bits of the menu value. Commands 3, 4 and 5 set the
// alignments 0, 1 and 2; the other three switch a state that is off in a new label.
const MenuRow kMenuRows[] = {{1, "pass"}, {2, "meta"}, {3, "left"}, {4, "centre"}, {5, "right"}, {6, "shadow"}};
std::ostream& operator<<(std::ostream& out, const MenuRow& row)
{
    return out << row.high;
}

BOOST_DATA_TEST_CASE(editMenuCommands_toggleAndAlign, boost::unit_test::data::make(kMenuRows), row)
{
    Editor editor;
    QZ_View_Label* label = makeLabel(editor);
    label->setFontAlignment(1);
    // Low bits 5 mark the label's own commands. For "left" the value is (3 << 16) | 5 = 196613.
    QZ_MenuItem item{"x", 0, (row.high << 16) | 5, nullptr, 0};
    QZ_Point point{1, 1};
    BOOST_TEST(label->handleMenuCommand(&point, QZ_ViewControl::kEditMenuKind, 4, &item));
    const std::string check = row.check;
    if (check == "pass")
        BOOST_TEST(label->isPassingToParent());
    if (check == "meta")
        BOOST_TEST(label->isMetaDisplay());
    if (check == "left")
        BOOST_TEST(label->getFontAlignment() == 0);
    if (check == "centre")
        BOOST_TEST(label->getFontAlignment() == 1);
    if (check == "right")
        BOOST_TEST(label->getFontAlignment() == 2);
    if (check == "shadow")
        BOOST_TEST(label->hasShadowFlag());
}

// The three alignments exclude one another, so exactly one may carry the mark. Comparing the
// complete list also shows that none of the label's other switches is marked while it is off.
BOOST_AUTO_TEST_CASE(editMenu_marksTheCurrentAlignment)
{
    Editor editor;
    QZ_View_Label* label = makeLabel(editor);
    label->setFontAlignment(2);
    label->buildEditMenu(QZ_Point{1, 1}, true);
    std::vector<std::string> checked;
    for (int i = 1; i <= editor.viewMan.getMenuItemCount(); ++i)
    {
        const QZ_MenuItem* item = editor.viewMan.getMenuItem(i);
        // Both conditions are needed: the edit menu may hold checked items of other kinds, and
        // these say nothing about the alignment.
        if ((item->value & 0xFFFF) == 5 && (item->flags & QZ_MenuFlags::kChecked))
            checked.push_back(item->text);
    }
    BOOST_TEST(checked == std::vector<std::string>{"align right"});
}

BOOST_AUTO_TEST_CASE(clone_ofAParentLabelIsAParentLabelWithTheText)
{
    Editor editor;
    QZ_View_Label* label = makeLabel(editor);
    label->setText("Caption");
    label->setParentLabel(true);
    label->setFontSize(15.0f);
    // clone() is called on the label, but the result is cast to the concrete class, so a copy of a
    // more general type would fail the REQUIRE that follows. The size of 15 differs from the
    // initial 9, which shows that it was copied and not just set up anew.
    auto* copy = dynamic_cast<QZ_View_Label*>(label->clone(false, editor.root, 5, 5));
    BOOST_REQUIRE(copy);
    BOOST_TEST(copy->isParentLabel());
    BOOST_TEST(std::string(copy->getText()) == "Caption");
    BOOST_TEST(copy->getFontSize() == 15.0f);
}

BOOST_AUTO_TEST_SUITE_END()
