// Modal message boxes: the built-in skin text, the queue shown one box at a time, the OK
// button's action, the box pane of an earlier box, missing controls; and value-menu lookup.
#include "ControlsFixture.h"
#include "EditorHarness.h"
#include "QZ_MenuItem.h"
#include "QZ_PlatformNotices.h"
#include "QZ_ValueMenu.h"
#include "QZ_View_Label.h"
#include "QZ_View_ModalMessageBox.h"
#include "TraceCapture.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace bdata = boost::unit_test::data;
using ControlsTest::Editor;

namespace
{
// An editor whose root has a first child (the skin's main pane), as a loaded skin has.
struct BoxEditor : Editor
{
    // Puts a 712 by 350 pane under the root, which the blocker pane needs in order to be made. Its
    // middle, (356, 175), is where the boxes are expected to be centred.
    BoxEditor()
    {
        run("CONTROL type='Pane' name='Main' bounds='0 0 712 350' parent='root'\n");
        main = find("Main");
    }
    std::string labelText(const char* controlName)
    {
        auto* label = find<QZ_View_Label>(controlName);
        return label && label->getText() ? label->getText() : "<none>";
    }
    int countNamed(const char* controlName)
    {
        int n = 0;
        count(root, controlName, n);
        return n;
    }
    // Walks the tree depth first and adds to the caller's n, which must start at zero. The node
    // passed in is not itself tested, just what hangs below it.
    static void count(QZ_Tree* node, const char* controlName, int& n)
    {
        for (QZ_Tree* child = node->getFirstChild(); child; child = child->getNext())
        {
            // A child that is no QZ_ViewControl fails the cast and is not counted, but its own
            // children are still searched below.
            if (auto* control = dynamic_cast<QZ_ViewControl*>(child);
                control && std::string(control->getName()) == controlName)
                ++n;
            count(child, controlName, n);
        }
    }
    // A press and release in the middle of the OK button.
    void pressOk()
    {
        // Looked up afresh on each press, because a later box makes its own button and a kept
        // pointer would outlive the first one.
        QZ_ViewControl* button = find("ModalMessageConfirmButton");
        BOOST_TEST_REQUIRE(button);
        const QZ_Rect& r = button->getBounds();
        // The point goes to the view manager rather than to the button, so the test also covers
        // how a press finds its way to the control. The release gets an array of its own, whatever
        // the press does with the first one.
        float at[2] = {r.x + r.w / 2, r.y + r.h / 2};
        viewMan.handleMouseDown(at, 0);
        float up[2] = {r.x + r.w / 2, r.y + r.h / 2};
        viewMan.handleMouseUp(up);
    }
    QZ_ViewControl* main = nullptr;
};
} // namespace

BOOST_AUTO_TEST_SUITE(View_ModalMessageBox)

BOOST_AUTO_TEST_CASE(simpleBox_showsItsTextsCentredOverTheBlocker)
{
    BoxEditor editor;
    // The test does not delete this box: once it is shown, the view manager owns it and drops it
    // on a tick after it is done.
    auto* box = new QZ_View_SimpleMessageBox(&editor.viewMan, "Preset Conversion", "3 presets saved");
    BOOST_TEST(std::string(box->getConfirmText()) == "OK");
    BOOST_TEST(std::string(box->getAbortText()) == "Cancel");
    BOOST_TEST(std::string(box->getDisagreeText()) == "No");
    editor.viewMan.showMessageBox(box);
    // Showing a box just queues it. Its controls are made on the next timer tick, so nothing can
    // be found by name yet.
    BOOST_TEST(editor.find("ModalMessageBoxPane") == nullptr);
    editor.viewMan.onTimer();
    BOOST_TEST_REQUIRE(editor.viewMan.getCurrentMessageBox() == box);
    QZ_ViewControl* blocker = box->getBlockerPane();
    BOOST_TEST_REQUIRE(blocker);
    BOOST_TEST(blocker->isVisible());
    BOOST_TEST(blocker->getOverlayLevel() == 40);
    BOOST_TEST(editor.labelText("ModalMessageHeadlineLabel") == "Preset Conversion");
    BOOST_TEST(editor.labelText("ModalMessageMessageLabel") == "3 presets saved");
    BOOST_TEST(editor.labelText("ModalMessageConfirmLabel") == "OK");
    const QZ_Rect pane = box->getBoxPane()->getBounds();
    BOOST_TEST(pane.w == 290.0f);
    BOOST_TEST(pane.h == 220.0f);
    // The pane is centred over the main pane: 712 / 2 = 356 less half of 290 gives x = 211, and
    // 350 / 2 = 175 less half of 220 gives y = 65.
    BOOST_TEST(pane.x == 356.0f - 145.0f);
    BOOST_TEST(pane.y == 175.0f - 110.0f);
    const QZ_Rect button = box->getConfirmButton()->getBounds();
    // The button is placed relative to the box pane, so with the pane at (211, 65) it stands at
    // (286, 245).
    BOOST_TEST(button.x == pane.x + 75.0f);
    BOOST_TEST(button.y == pane.y + 180.0f);
    BOOST_TEST(box->getBoxPane()->isVisible());
}

BOOST_AUTO_TEST_CASE(okButton_confirmsHidesAndTheNextTickDeletesTheBox)
{
    BoxEditor editor;
    editor.viewMan.showMessageBox(new QZ_View_SimpleMessageBox(&editor.viewMan, "Title", "Text"));
    editor.viewMan.onTimer();
    // This pointer is good just until the tick that removes the finished box, so isDone() has to
    // be asked before that tick.
    QZ_View_IModalMessageBox* box = editor.viewMan.getCurrentMessageBox();
    BOOST_TEST_REQUIRE(box);
    TraceCapture capture;
    editor.pressOk();
    BOOST_TEST(capture.contains("onConfirmButtonClicked"));
    BOOST_TEST(box->isDone());
    // The press hides the blocker but leaves it in the tree, which is why the lookup can be
    // dereferenced here.
    BOOST_TEST(!editor.find("ModalMessageBlockerPane")->isVisible());
    editor.viewMan.onTimer();
    BOOST_TEST(editor.viewMan.getCurrentMessageBox() == nullptr);
}

BOOST_AUTO_TEST_CASE(queuedBoxes_showOneAfterTheOtherAndKeepOnePane)
{
    BoxEditor editor;
    editor.viewMan.showMessageBox(new QZ_View_SimpleMessageBox(&editor.viewMan, "First", "one"));
    editor.viewMan.showMessageBox(new QZ_View_SimpleMessageBox(&editor.viewMan, "Second", "two"));
    editor.viewMan.onTimer();
    BOOST_TEST(editor.labelText("ModalMessageHeadlineLabel") == "First");
    // A tick while a box is still open must not move the queue on. The box on screen is no longer
    // counted as queued, so the count of 1 is the second box alone.
    editor.viewMan.onTimer();
    BOOST_TEST(editor.labelText("ModalMessageHeadlineLabel") == "First");
    BOOST_TEST(editor.viewMan.getQueuedMessageBoxCount() == 1u);
    editor.pressOk();
    // One tick does both steps: it drops the finished first box and brings up the second, with no
    // empty tick between them.
    editor.viewMan.onTimer();
    BOOST_TEST_REQUIRE(editor.viewMan.getCurrentMessageBox());
    BOOST_TEST(std::string(editor.viewMan.getCurrentMessageBox()->getTitle()) == "Second");
    BOOST_TEST(editor.labelText("ModalMessageHeadlineLabel") == "Second");
    BOOST_TEST(editor.find("ModalMessageBlockerPane")->isVisible());
    // The first box's controls went when the second box made its own.
    BOOST_TEST(editor.countNamed("ModalMessageBoxPane") == 1);
    BOOST_TEST(editor.countNamed("ModalMessageConfirmButton") == 1);
    // The blocker pane is also found once after two boxes, so showing the second must not leave
    // another blocker in the tree.
    BOOST_TEST(editor.countNamed("ModalMessageBlockerPane") == 1);
    editor.pressOk();
    editor.viewMan.onTimer();
    BOOST_TEST(editor.viewMan.getCurrentMessageBox() == nullptr);
}

BOOST_AUTO_TEST_CASE(latencyBox_carriesItsFixedTexts)
{
    BoxEditor editor;
    // The message from the core queues the latency box just as showMessageBox does, so it too
    // needs a tick before its labels exist.
    editor.viewMan.receiveCom("COM_LATENCY_EMERGENCY", "");
    editor.viewMan.onTimer();
    BOOST_TEST(editor.labelText("ModalMessageHeadlineLabel") == "Base Latency Reset");
    // The label keeps skin-safe text: its quotes are replaced.
    BOOST_TEST(editor.labelText("ModalMessageMessageLabel").find("Base Latency") != std::string::npos);
    TraceCapture capture;
    // The command reaches the current box's abort handler without any button being pressed.
    // Aborting finishes the box, but it stays current until a later tick.
    editor.viewMan.executeCommand(QZ_FourCC("mmAC"), nullptr);
    BOOST_TEST(capture.contains("onAbortButtonClicked"));
    BOOST_TEST(editor.viewMan.getCurrentMessageBox()->isDone());
}

BOOST_AUTO_TEST_CASE(disagree_onlyTracesButTheCloseEndsTheBox)
{
    BoxEditor editor;
    // This box is not given to the view manager, so it stays the test's own and is deleted at the
    // end.
    auto* box = new QZ_View_SimpleMessageBox(&editor.viewMan, "T", "M");
    TraceCapture capture;
    box->onDisagreeButtonClicked();
    BOOST_TEST(capture.contains("onDisagreeButtonClicked"));
    // The disagree handler leaves the box open. A caller that wants it gone after that answer has
    // to call close() as well.
    BOOST_TEST(!box->isDone());
    box->close();
    BOOST_TEST(box->isDone());
    delete box;
}

BOOST_AUTO_TEST_CASE(init_withoutABlockerReportsEveryMissingControlAndDropsTheBox)
{
    Editor editor; // the root has no child: no blocker pane can be made
    TraceCapture capture;
    editor.viewMan.showMessageBox(new QZ_View_SimpleMessageBox(&editor.viewMan, "T", "M"));
    editor.viewMan.onTimer();
    // A box whose init fails is dropped within the same tick and is left neither current nor
    // queued, so it cannot hold up boxes behind it.
    BOOST_TEST(editor.viewMan.getCurrentMessageBox() == nullptr);
    BOOST_TEST(editor.viewMan.getQueuedMessageBoxCount() == 0u);
    // Init goes on after the first control it can't find, so one failed box names them all in the
    // trace. The last check shows that an absent abort button is not reported as an error.
    for (const char* missing : {"ModalMessageBlockerPane", "ModalMessageBoxPane", "ModalMessageConfirmButton",
                                "ModalMessageConfirmLabel", "ModalMessageHeadlineLabel", "ModalMessageMessageLabel"})
        BOOST_TEST(capture.contains(std::string("Error! QZ_View_BaseModalMessageBox::init can't find ") + missing),
                   missing);
    BOOST_TEST(!capture.contains("can't find ModalMessageAbortButton"));
}

// --- a notice longer than the box ------------------------------------------------------------------------

namespace
{
// Six units per character; keeps the lines drawn.
struct LineRecorder : QZ_Context
{
    // A fixed width per character lets the wrapping be worked out by hand: a line of 48 characters
    // is 288 wide and just fits in 290, before any margin.
    float getTextWidth(const char* text) override { return text ? 6.0f * float(std::strlen(text)) : 0.0f; }
    // Text and rectangle are copied, because the caller's buffer and rectangle need not last
    // beyond the call.
    void drawText(const char* text, QZ_Rect* r, int, int) override { lines.emplace_back(text, *r); }
    std::vector<std::pair<std::string, QZ_Rect>> lines;
};

// words(3) gives "Word word word". words(200) has 4 + 199 * 5 = 999 characters, which is 5994
// units on one line at six units each.
std::string words(int n)
{
    std::string text;
    for (int i = 0; i < n; ++i)
        text += i == 0 ? "Word" : " word";
    return text;
}
// Wrapping may drop the blank at a line break, so drawn and original text are compared without
// blanks, wherever the breaks fall.
std::string withoutBlanks(std::string text)
{
    std::erase(text, ' ');
    return text;
}
// Shared edges count as inside, so a box that fills the editor exactly still passes.
bool inside(const QZ_Rect& in, const QZ_Rect& r)
{
    return r.x >= in.x && r.y >= in.y && r.x + r.w <= in.x + in.w && r.y + r.h <= in.y + in.h;
}

// The two flags say whether the box must outgrow its normal height of 220 and width of 290. A
// false flag is checked too: that side must not grow.
struct NoticeRow
{
    const char* what;
    std::string message;
    bool taller;
    bool wider;
};
std::ostream& operator<<(std::ostream& out, const NoticeRow& row)
{
    return out << row.what;
}
// The path is a long run without blanks, so wrapping at blanks alone could not fit it. The 200
// words need more height than the editor has at the normal width, which forces the box to widen.
const NoticeRow kNoticeRows[] = {
    {"a short notice", "3 presets saved", false, false},
    {"a folder's path",
     "The preset Lost.zqp could not be saved: No permission to save in preset directory: "
     "/home/someone/.local/share/zavo/Presets/Zelquorin/Evening/Pads/Slow/Strings/Warm/Wide/Kept/For/Later/"
     "Listening/On/A/Quiet/Sunday/Morning/. "
     "The preset name stays as it was.",
     true, false},
    {"more than the editor's height at the box's width", words(200), true, true},
};
} // namespace

// As the editor's tick shows a notice: the box grows until the wrapped message fits, taller
// first and wider when the editor has no more height, stays inside the editor, and draws every
// line whole inside the message's place, none starting with a blank.
BOOST_DATA_TEST_CASE(notice_growsTheBoxUntilEveryLineIsDrawnWhole, bdata::make(kNoticeRows), row)
{
    LineRecorder context; // outlives the editor, whose closing still reads it
    EditorTest::EditorHarness editor("CONTROL type='Pane' name='Main' bounds='0 0 712 350'\n");
    editor.swapContext(&context);
    QZ_Platform::showNotice("Preset not saved", row.message.c_str());
    editor.tick();
    // The view manager hands out the interface type, while the panes are asked for through the
    // base class. The cast gives null for no box or another kind, and the require below stops the
    // test there.
    auto* box = dynamic_cast<QZ_View_BaseModalMessageBox*>(editor.viewMan->getCurrentMessageBox());
    BOOST_TEST_REQUIRE(box);
    auto* label = editor.find<QZ_View_Label>("ModalMessageMessageLabel");
    BOOST_TEST_REQUIRE(label);
    const QZ_Rect pane = box->getBoxPane()->getBounds();
    const QZ_Rect text = label->getBounds();
    const QZ_Rect button = box->getConfirmButton()->getBounds();
    BOOST_TEST((pane.h > 220.0f) == row.taller, pane.h);
    BOOST_TEST((pane.w > 290.0f) == row.wider, pane.w);
    BOOST_TEST(inside(box->getBlockerPane()->getBounds(), pane));
    BOOST_TEST(inside(pane, text));
    BOOST_TEST(inside(pane, button));
    BOOST_TEST(button.y >= text.y + text.h);
    // The button must move along when the box widens, so its centre is compared with the pane's
    // and not with a fixed offset.
    BOOST_TEST(button.x + button.w / 2 == pane.x + pane.w / 2);

    // Forgets what earlier drawing recorded, so the checks below see just the lines of the label's
    // own draw.
    context.lines.clear();
    label->draw(&context);
    std::string drawn;
    for (const auto& [line, r] : context.lines)
    {
        // rfind with position 0 looks at the start of the line alone, so any result other than 0
        // means that the line has no leading blank.
        BOOST_TEST(line.rfind(' ', 0) != 0, line);
        BOOST_TEST(6.0f * float(line.size()) <= text.w, line);
        BOOST_TEST(r.y + r.h <= text.y + text.h, line);
        drawn += line;
    }
    // The joined lines must give the whole message, so text that was cut off, lost at a break or
    // drawn twice fails here.
    BOOST_TEST(withoutBlanks(drawn) == withoutBlanks(row.message));
    // A path is broken after one of its slashes.
    if (row.message.find('/') != std::string::npos)
        BOOST_TEST(std::any_of(context.lines.begin(), context.lines.end(),
                               [](const auto& line) { return line.first.ends_with('/'); }));
    editor.viewMan->getCurrentMessageBox()->close();
}

// --- value menus ---------------------------------------------------------------------------------------------

const QZ_ValueMenuEntry kWaves[] = {{0, "Saw"}, {1, "Sine Wave"}, {-1, "-"}, {2, "Square"}, {3, "Noise"}, {0, ""}};

// A null expected name means that the typed text must find no entry.
struct MatchRow
{
    const char* typed;
    const char* expected;
};
std::ostream& operator<<(std::ostream& out, const MatchRow& row)
{
    return out << row.typed;
}
// Typed letters must occur in order, in either case, and the entry where the last one comes
// earliest wins. "sw" ends at index 2 in "Saw" but at 5 in "Sine Wave", so it takes "Saw". "s"
// ends at 0 in three names, and the first in the table wins.
const MatchRow kMatches[] = {
    {"sw", "Saw"}, {"s", "Saw"}, {"sqr", "Square"}, {"siw", "Sine Wave"}, {"N", "Noise"}, {"x", nullptr}, {"", nullptr},
};

BOOST_DATA_TEST_CASE(valueMenu_findBestMatchTakesTheEarliestLastCharacter, bdata::make(kMatches), row)
{
    QZ_ValueMenu menu("Waves", kWaves);
    const QZ_ValueMenuEntry* found = menu.findBestMatch(row.typed);
    if (!row.expected)
        BOOST_TEST(found == nullptr);
    else
    {
        BOOST_TEST_REQUIRE(found);
        BOOST_TEST(std::string(found->name) == row.expected);
    }
}

BOOST_AUTO_TEST_CASE(valueMenu_stepsOverSeparatorsAndAnswersNamesByKey)
{
    QZ_ValueMenu menu("Waves", kWaves);
    BOOST_TEST(std::string(menu.getName()) == "Waves");
    BOOST_TEST(menu.previousEntry(0) == nullptr);
    // The separator with key -1 lies between keys 1 and 2 and is stepped over in both directions.
    BOOST_TEST(menu.nextEntry(1)->key == 2);
    BOOST_TEST(menu.previousEntry(2)->key == 1);
    // The entry with the empty name ends the table, so nothing follows key 3. A key that is not in
    // the table has no neighbours either.
    BOOST_TEST(menu.nextEntry(3) == nullptr);
    BOOST_TEST(menu.nextEntry(42) == nullptr);
    BOOST_TEST(menu.previousEntry(42) == nullptr);
    BOOST_TEST(std::string(menu.getEntryName(3)) == "Noise");
    BOOST_TEST(std::string(menu.getEntryName(9)) == "n/a");
    // A menu built directly on the stack is not entered among those that can be found by name.
    BOOST_TEST(QZ_ValueMenu::findByName("Waves") == nullptr);
    // A menu without a table must answer with null and "n/a" rather than read entries it does not
    // have.
    QZ_ValueMenu empty;
    BOOST_TEST(empty.findBestMatch("s") == nullptr);
    BOOST_TEST(std::string(empty.getEntryName(0)) == "n/a");
}

BOOST_AUTO_TEST_SUITE_END()
