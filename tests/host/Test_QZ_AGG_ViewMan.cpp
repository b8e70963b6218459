// The host-side view manager: the Enter Text buffer and text input through the dialogs.
#include "FakeViewInterface.h"
#include "QZ_AGG_Context.h"
#include "QZ_AGG_Graphic.h"
#include "QZ_AGG_ViewMan.h"
#include "QZ_MultiFrameGraphic.h"
#include "QZ_PlatformClipboard.h"
#include "QZ_PlatformDialogs.h"
#include "QZ_PlatformHeadlessWindow.h"
#include "QZ_PlatformPixelMap.h"
#include "QZ_PlatformTimers.h"
#include "QZ_PlatformWindowClass.h"
#include "QZ_TextInputBuffer.h"
#include "QZ_ViewControl.h"
#include "QZ_WindowsWindow.h"
#include "TestFolder.h"
#include "TestSupport.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace QZ_Platform;
using TestSupport::TraceCapture;

namespace
{
// Records the names it is asked to save in place of saving them, so the tests can check both
// whether a save was requested and under which name.
class SavingViewMan : public QZ_AGG_ViewMan
{
public:
    using QZ_AGG_ViewMan::QZ_AGG_ViewMan;
    void savePresetAs(const char* name) override { saved.push_back(name); }
    std::vector<std::string> saved;
};

// Sets up a view manager on a headless window, with a scripted responder and a manual clock
// installed globally. The member order matters: the host must exist before the view manager takes
// its handle, and the responder and the clock before they are installed.
struct ViewManFixture
{
    FakeViewInterface fake;
    HeadlessWindow host{nullptr, 900, 600, "HostFrame"};
    SavingViewMan viewMan{&fake, nullptr, nullptr, reinterpret_cast<void*>(host.handle())};
    ScriptedDialogResponder dialogs;
    DialogResponder* previousResponder = Dialogs::setResponder(&dialogs);
    ManualClock clock;
    ClockSource* previousClock = setClockSource(&clock);

    // The dialog positions expected below are screen coordinates that include this origin.
    ViewManFixture() { host.setScreenOrigin({100, 50}); }
    // The body runs before the members are destroyed, so the globals stop pointing at the clock
    // and the responder while both still live. The clipboard is shared state too and is emptied
    // for the next test.
    ~ViewManFixture()
    {
        setClockSource(previousClock);
        Dialogs::setResponder(previousResponder);
        Clipboard::reset();
    }
};

// A control that records the messages the view manager sends it.
class Listener : public QZ_ViewControl
{
public:
    // The corner at 40, 30 matters: the Enter Text test expects its dialog there, offset by the
    // host's origin.
    explicit Listener(QZ_ViewMan* viewMan) : QZ_ViewControl(viewMan, QZ_Rect{40, 30, 20, 10}) {}
    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override
    {
        // For this message the data is read as a C string and copied into the list, so the record
        // outlives the sender's buffer. Other messages are not recorded, but all of them go on to
        // the base class.
        if (type == 54)
            names.emplace_back(static_cast<const char*>(data));
        QZ_ViewControl::receiveMessage(sender, type, value, data);
    }
    std::vector<std::string> names;
};

// Returns a std::string, so that == compares characters and not addresses.
std::string bufferText()
{
    return QZ_TextInputBuffer::get();
}
} // namespace

BOOST_AUTO_TEST_SUITE(AggViewManSuite)

// --- the Enter Text buffer ---------------------------------------------------------------------------

struct FillCase
{
    // The length counts the terminator, so at most length - 1 characters are shown.
    const char* text;
    int length;
    std::string shown;
};
std::ostream& operator<<(std::ostream& out, const FillCase& c)
{
    // Streaming a null char pointer is undefined, and one row has a null text, so it is printed as
    // a word.
    return out << (c.text ? c.text : "(null)") << " / " << c.length;
}
// Each \r or \n becomes \r\n on its own, which is why an existing \r\n turns into two line breaks.
// The cut comes after that expansion and may split a pair: "ab\n" grows to four characters, and
// length 4 keeps "ab\r". Null and empty text show "...", while a length of 1 or 0 leaves an empty
// buffer.
const FillCase kFillCases[] = {
    {nullptr, 32, "..."},
    {"", 32, "..."},
    {"abc", 32, "abc"},
    {"a\nb", 32, "a\r\nb"},
    {"a\rb", 32, "a\r\nb"},
    {"a\r\nb", 32, "a\r\n\r\nb"},
    {"abcdef", 4, "abc"},
    {"abc", 4, "abc"},
    {"abcd", 4, "abc"},
    {"a\n\n\n", 4, "a\r\n"},
    {"ab\n", 4, "ab\r"},
    {"abc", 1, ""},
    {"abc", 0, ""},
};

BOOST_DATA_TEST_CASE(theShownText_hasCrLfLineEnds_andIsCutAtLengthLessOne, boost::unit_test::data::make(kFillCases), c)
{
    QZ_TextInputBuffer::fill(c.text, c.length);
    BOOST_TEST(bufferText() == c.shown);
}

BOOST_AUTO_TEST_CASE(theShownText_neverOverrunsTheBuffer_whateverTheLength)
{
    const std::string longText(5000, 'x');
    // The length given is far beyond the buffer, so the buffer's own limit of 1023 characters plus
    // the terminator has to decide.
    QZ_TextInputBuffer::fill(longText.c_str(), 100000);
    BOOST_TEST(bufferText() == std::string(1023, 'x'));
    // 900 line breaks fit as they are, but grow to 1800 characters when expanded, so the limit
    // must be applied to the expanded text.
    const std::string lines(900, '\n');
    QZ_TextInputBuffer::fill(lines.c_str(), 4096);
    BOOST_TEST(bufferText().size() == 1023u);
    BOOST_TEST(bufferText().substr(0, 4) == "\r\n\r\n");
}

struct CopyCase
{
    const char* buffer;
    int length;
    std::string written;
};
std::ostream& operator<<(std::ostream& out, const CopyCase& c)
{
    return out << c.length;
}
// Back from the buffer, \r\n and \n\r each count as one line break, and so does a lone \r or \n;
// "\r\n\r\n" therefore gives two. The length again includes the terminator, so "abcdef" with 4
// gives "abc".
const CopyCase kCopyCases[] = {
    {"a\r\nb", 32, "a\nb"}, {"a\n\rb", 32, "a\nb"}, {"a\rb", 32, "a\nb"},   {"a\nb", 32, "a\nb"},
    {"abcdef", 4, "abc"},   {"abc", 1, ""},         {"\r\n\r\n", 32, "\n\n"}, {"", 8, ""},
};

BOOST_DATA_TEST_CASE(theTextWrittenBack_hasLfLineEnds_andAtMostLengthLessOneCharacters,
                     boost::unit_test::data::make(kCopyCases), c)
{
    QZ_TextInputBuffer::set(c.buffer);
    char target[64];
    // The filler makes a write past the end visible.
    std::memset(target, '#', sizeof target);
    QZ_TextInputBuffer::copyTo(target, c.length);
    BOOST_TEST(std::string(target) == c.written);
    // The terminator sits at written.size(), and the byte after it must be untouched: for "a\nb"
    // that is target[4].
    BOOST_TEST(target[c.written.size() + 1] == '#');
}

BOOST_AUTO_TEST_CASE(aMultiLineText_showsCrLf_andComesBackWithLf)
{
    // The text grows by one character per line break on the way in and loses it again on the way
    // out, so a round trip leaves the caller's text unchanged.
    QZ_TextInputBuffer::fill("one\ntwo\nthree", 64);
    BOOST_TEST(bufferText() == "one\r\ntwo\r\nthree");
    char target[64] = {};
    QZ_TextInputBuffer::copyTo(target, sizeof target);
    BOOST_TEST(std::string(target) == "one\ntwo\nthree");
}

// --- text input through the dialogs ----------------------------------------------------------------

BOOST_AUTO_TEST_CASE(enterText_ok_writesTheDialogsText_intoTheTarget)
{
    ViewManFixture f;
    Listener control(&f.viewMan);
    char target[16] = "old";
    // The last argument chooses the template: true gives the multi-line dialog, false the
    // single-line one used in the tests below. The call returns with the dialog still open, and
    // the target is written only on OK.
    BOOST_TEST(f.viewMan.openTextInputDialog(&control, target, sizeof target, true));
    Dialog* dialog = f.viewMan.getOpenDialog();
    BOOST_TEST_REQUIRE(dialog);
    BOOST_TEST(dialog->templateId() == kDialogEnterTextLines);
    BOOST_TEST(dialog->caption() == "Enter Text");
    BOOST_TEST(dialog->itemText(kDialogItemText) == "old");
    // The control's corner 40, 30 plus the host's origin 100, 50.
    BOOST_TEST((dialog->position() == PixelPoint{140, 80}));
    dialog->setItemText(kDialogItemText, "new\r\nlines that run far too long");
    BOOST_TEST(Dialogs::press(dialog, kDialogItemOk));
    // Sixteen bytes hold 15 characters and the terminator. The \r\n shrinks to \n before the cut,
    // so "new\n" takes 4 and "lines that " the other 11.
    BOOST_TEST(std::string(target) == "new\nlines that ");
    BOOST_TEST(!f.viewMan.getOpenDialog());
    BOOST_TEST(Dialogs::openDialogs().empty());
}

BOOST_AUTO_TEST_CASE(enterText_cancel_leavesTheTargetAsItWas_evenWhenItWasEmpty)
{
    ViewManFixture f;
    char target[16] = "";
    // A null control is accepted: the dialog opens without one.
    BOOST_TEST(f.viewMan.openTextInputDialog(nullptr, target, sizeof target, false));
    Dialog* dialog = f.viewMan.getOpenDialog();
    BOOST_TEST_REQUIRE(dialog);
    BOOST_TEST(dialog->templateId() == kDialogEnterTextLine);
    BOOST_TEST(dialog->itemText(kDialogItemText) == "...");
    BOOST_TEST(Dialogs::press(dialog, kDialogItemCancel));
    // The "..." shown for an empty text is only for display and must not reach the target on
    // Cancel.
    BOOST_TEST(std::string(target).empty());
    BOOST_TEST(!f.viewMan.getOpenDialog());
}

BOOST_AUTO_TEST_CASE(enterText_abortedFromOutside_writesNothing)
{
    ViewManFixture f;
    char target[16] = "kept";
    f.viewMan.openTextInputDialog(nullptr, target, sizeof target, false);
    // The dialog's text now differs from the target, so a write during the abort would be noticed.
    f.viewMan.getOpenDialog()->setItemText(kDialogItemText, "typed");
    f.viewMan.abortTextInput();
    BOOST_TEST(std::string(target) == "kept");
    BOOST_TEST(!f.viewMan.getOpenDialog());
    BOOST_TEST(Dialogs::openDialogs().empty());
}

BOOST_AUTO_TEST_CASE(enterText_okReadsAtMost1023Characters)
{
    ViewManFixture f;
    // The target has room for all 3000 characters, so it is the text buffer's limit that cuts the
    // result. The zeros also keep the string terminated.
    std::vector<char> target(4000, 0);
    f.viewMan.openTextInputDialog(nullptr, target.data(), int(target.size()), false);
    f.viewMan.getOpenDialog()->setItemText(kDialogItemText, std::string(3000, 'y'));
    Dialogs::press(f.viewMan.getOpenDialog(), kDialogItemOk);
    BOOST_TEST(std::string(target.data()) == std::string(1023, 'y'));
}

// --- Save Preset and Preset exists --------------------------------------------------------------

struct SaveCase
{
    const char* currentName;
    const char* shown;
    const char* typed; // null: keep what is shown
    int button;
    std::vector<std::string> saved;
};
std::ostream& operator<<(std::ostream& out, const SaveCase& c)
{
    return out << c.currentName << " " << c.button;
}
// An empty current name is offered as "untitled" and can be saved as such. A name cleared by the
// user saves nothing although OK was pressed, and Cancel drops whatever was typed.
const SaveCase kSaveCases[] = {
    {"Warm Pad", "Warm Pad", nullptr, kDialogItemOk, {"Warm Pad"}},
    {"", "untitled", nullptr, kDialogItemOk, {"untitled"}},
    {"Warm Pad", "Warm Pad", "Cold Pad", kDialogItemOk, {"Cold Pad"}},
    {"Warm Pad", "Warm Pad", "", kDialogItemOk, {}},
    {"Warm Pad", "Warm Pad", "Cold Pad", kDialogItemCancel, {}},
};

BOOST_DATA_TEST_CASE(savePreset_savesANonEmptyNameOnOk_only, boost::unit_test::data::make(kSaveCases), c)
{
    ViewManFixture f;
    f.fake.presetName = c.currentName;
    // The capture has to exist before the dialog opens, because the message checked below is
    // logged while opening.
    TraceCapture trace;
    f.viewMan.openSavePresetDialog();
    Dialog* dialog = f.viewMan.getOpenDialog();
    BOOST_TEST_REQUIRE(dialog);
    BOOST_TEST(dialog->caption() == "Save Preset");
    BOOST_TEST(dialog->itemText(kDialogItemText) == c.shown);
    BOOST_TEST(dialog->focusedItem() == kDialogItemText);
    BOOST_TEST(trace.contains("NO META DATA"));
    if (c.typed)
        dialog->setItemText(kDialogItemText, c.typed);
    BOOST_TEST(Dialogs::press(dialog, c.button));
    BOOST_TEST(f.viewMan.saved == c.saved, boost::test_tools::per_element());
    // The dialog closes in every row, even where the empty name saved nothing.
    BOOST_TEST(!f.viewMan.getOpenDialog());
    BOOST_TEST(Dialogs::openDialogs().empty());
}

// A name that would make a hidden file, or a file name with a line break, is refused in the
// dialog: it stays open, says why where it asked for the name, and the name is selected to be
// typed over; a good name then saves.
struct BadName
{
    const char* typed;
    const char* why;
};
std::ostream& operator<<(std::ostream& out, const BadName& c)
{
    return out << '"' << c.typed << '"';
}
// "...." also begins with a dot but gets the first reason, so the test for blanks and dots wins
// over the one for a leading dot.
const BadName kBadNames[] = {
    {"....", "A name needs more than blanks and dots."},
    {"  ", "A name needs more than blanks and dots."},
    {".Pad", "A name cannot begin with a dot."},
    {"Pad\nLead", "A name cannot hold line breaks or tabs."},
    {"Pad\tLead", "A name cannot hold line breaks or tabs."},
};

BOOST_DATA_TEST_CASE(savePreset_refusesANameThatMakesNoVisibleFileName_andSaysWhyInTheDialog,
                     boost::unit_test::data::make(kBadNames), c)
{
    ViewManFixture f;
    f.fake.presetName = "Warm Pad";
    f.viewMan.openSavePresetDialog();
    Dialog* dialog = f.viewMan.getOpenDialog();
    BOOST_TEST_REQUIRE(dialog);
    BOOST_TEST(dialog->itemText(kDialogItemPrompt) == "Enter Presetname");
    dialog->setItemText(kDialogItemText, c.typed);
    // The focus is moved away from the name first; otherwise the check below would pass even if
    // the refusal did not bring it back.
    dialog->focusItem(kDialogItemAuthor);
    // The press counts as handled even though the name is refused, so its result says nothing
    // about whether the preset was saved.
    BOOST_TEST(Dialogs::press(dialog, kDialogItemOk));
    BOOST_TEST(f.viewMan.saved.empty());
    // Comparing pointers shows that the same dialog stayed open and was not closed and opened
    // anew.
    BOOST_TEST_REQUIRE(f.viewMan.getOpenDialog() == dialog);
    BOOST_TEST(dialog->itemText(kDialogItemPrompt) == c.why);
    BOOST_TEST(dialog->focusedItem() == kDialogItemText);
    BOOST_TEST(dialog->itemText(kDialogItemText) == c.typed);
    // Only the user's change of the name takes the reason away: the line then asks again.
    BOOST_TEST(dialog->takeEdit(kDialogItemAuthor, "Me"));
    BOOST_TEST(dialog->itemText(kDialogItemPrompt) == c.why);

    BOOST_TEST(dialog->takeEdit(kDialogItemText, "Pad Lead"));
    BOOST_TEST(dialog->itemText(kDialogItemPrompt) == "Enter Presetname");
    BOOST_TEST(Dialogs::press(dialog, kDialogItemOk));
    // Only the good name is in the list, so the refused attempt left nothing behind.
    BOOST_TEST(f.viewMan.saved == std::vector<std::string>{"Pad Lead"}, boost::test_tools::per_element());
    BOOST_TEST(!f.viewMan.getOpenDialog());
}

BOOST_AUTO_TEST_CASE(savePreset_isCentredOnItsParent_andReplacesAnOpenDialog)
{
    ViewManFixture f;
    char target[8] = {};
    f.viewMan.openTextInputDialog(nullptr, target, sizeof target, false);
    f.viewMan.openSavePresetDialog();
    // Opening the second dialog closed the first: the view manager keeps one of these open at a
    // time.
    BOOST_TEST(Dialogs::openDialogs().size() == 1u);
    Dialog* dialog = f.viewMan.getOpenDialog();
    BOOST_TEST_REQUIRE(dialog);
    // 186 x 239 dialog units are 279 x 388 pixels, centred on the 900 x 600 parent at 100, 50.
    BOOST_TEST((dialog->position() == PixelPoint{100 + (900 - 279) / 2, 50 + (600 - 388) / 2}));
}

struct ExistsCase
{
    int button; // 0: the responder answers with a button the dialog lacks (it cannot be ended)
    int answer;
};
std::ostream& operator<<(std::ostream& out, const ExistsCase& c)
{
    return out << c.button;
}
const ExistsCase kExistsCases[] = {
    {kDialogItemBackupSave, 1},
    {kDialogItemCancel, 0},
    {kDialogItemOverwrite, 2},
    {0, 0},
};

// The answer to Preset exists when it came inside the call (headless, it always does); -1 when
// it did not.
int answerInside(QZ_AGG_ViewMan& viewMan, const char* name)
{
    int answer = -1;
    // The callback writes to a local by reference, so it has to run before this function returns.
    viewMan.askPresetExists(name, [&answer](int given) { answer = given; });
    return answer;
}

BOOST_DATA_TEST_CASE(presetExists_answersBackup1_Cancel0_Overwrite2_andAFailedDialogCancels,
                     boost::unit_test::data::make(kExistsCases), c)
{
    ViewManFixture f;
    // Row 0 is swapped for a number that no button of the dialog has, so the dialog fails and the
    // answer must be that of Cancel.
    f.dialogs.answer(kDialogPresetExists, c.button == 0 ? 4711 : c.button);
    BOOST_TEST(answerInside(f.viewMan, "Warm Pad") == c.answer);
    BOOST_TEST(!f.viewMan.getPresetExistsDialog());
    // Requiring exactly one dialog also guards the index below.
    BOOST_TEST_REQUIRE(f.dialogs.seen().size() == 1u);
    BOOST_TEST(f.dialogs.seen()[0].caption == "Preset exists");
    BOOST_TEST(f.dialogs.seen()[0].modal);
}

BOOST_AUTO_TEST_CASE(presetExists_withoutAnyoneToAnswer_keepsTheStoredPreset)
{
    ViewManFixture f;
    // With no responder the question cannot be answered, and it must come out as 0, the answer
    // that overwrites nothing. The fixture's destructor still puts the earlier responder back.
    Dialogs::setResponder(nullptr);
    BOOST_TEST(answerInside(f.viewMan, "Warm Pad") == 0);
    const DialogTemplate* t = Dialogs::findTemplate(kDialogPresetExists);
    BOOST_TEST_REQUIRE(t);
    BOOST_TEST(std::string(t->items[0].text) == "A preset with that filename already exists!");
    BOOST_TEST(std::string(t->items[1].text) == "What do you want me to do?");
}

// --- double click ------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(aDoubleClick_isTheSamePointWithinTheDoubleClickTime)
{
    ViewManFixture f;
    BOOST_TEST(!f.viewMan.takeDoubleClick({10, 20}));
    f.clock.advance(500);
    // Exactly 500 after the first press still counts as a double click.
    BOOST_TEST(f.viewMan.takeDoubleClick({10, 20}));
    // One pixel away it is a new press, which the next one is measured from.
    BOOST_TEST(!f.viewMan.takeDoubleClick({11, 20}));
    BOOST_TEST(!f.viewMan.takeDoubleClick({11, 21}));
    f.clock.advance(501);
    // At 501 it is too late, but this press becomes the new first one, so the next, 10 later,
    // completes a double click.
    BOOST_TEST(!f.viewMan.takeDoubleClick({11, 21}));
    f.clock.advance(10);
    BOOST_TEST(f.viewMan.takeDoubleClick({11, 21}));
}

// --- menus -------------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(thePopup_putsSeparatorsAtTheTop_submenusByNumber_andChecks)
{
    // The low part of the number names the submenu an entry goes into, 0 being the top level.
    // 0x10000 opens a new submenu, numbered in order of appearance (Gamma is 1, Deeper is 2), and
    // 0x40000 sets the check mark. No submenu 7 exists, so "lost" is dropped.
    const std::vector<QZ_AGG_ViewMan::PopupItem> items = {
        {"Lock", 0x40000},   {"-", 0},      {"Gamma", 0x10000}, {"dark", 1 | 0x40000}, {"-", 1},
        {"bright", 1},       {"Deeper", 0x10000 | 1}, {"x", 2}, {"Last", 0},     {"lost", 7},
    };
    const Menu menu = QZ_AGG_ViewMan::buildPopupMenu(items);
    // Command numbers are the one-based positions in the item list, with separators and submenus
    // counted: "dark" is the fourth item and "bright" the sixth. The separator marked for submenu
    // 1 still lands at the top level, after Gamma.
    BOOST_TEST(menu.describe() == "Lock #1 [x]\n"
                                  "---\n"
                                  "Gamma >\n"
                                  "  dark #4 [x]\n"
                                  "  bright #6\n"
                                  "  Deeper >\n"
                                  "    x #8\n"
                                  "---\n"
                                  "Last #9\n");
    BOOST_TEST(menu.commandAt("Gamma/Deeper/x") == 8);
}

// --- clipboard ------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(theClipboard_carriesText_andAnswersEmptyWhenItHasNone)
{
    ViewManFixture f;
    BOOST_TEST(f.viewMan.getClipboardText().empty());
    BOOST_TEST(f.viewMan.setClipboardText("copied value"));
    BOOST_TEST(f.viewMan.getClipboardText() == "copied value");
    BOOST_TEST(Clipboard::hasFormat(kClipboardText));
    // The clipboard must be closed again after use, since an open one would block other users of
    // it.
    BOOST_TEST(!Clipboard::isOpen());
    Clipboard::setAvailable(false);
    // When the clipboard cannot be had, setting reports failure and reading gives an empty text,
    // while the stored text survives, as the last check shows.
    BOOST_TEST(!f.viewMan.setClipboardText("other"));
    BOOST_TEST(f.viewMan.getClipboardText().empty());
    Clipboard::setAvailable(true);
    BOOST_TEST(f.viewMan.getClipboardText() == "copied value");
}

// --- preset name, drag start ---------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(aPresetNameChange_reachesTheListener_untilItGoes)
{
    ViewManFixture f;
    // No listener is set yet, and the call must cope with that.
    f.viewMan.presetNameChanged();
    f.fake.presetName = "Bells";
    // Allocated by hand so that the test can end its life before the view manager's.
    auto* listener = new Listener(&f.viewMan);
    f.viewMan.setPresetNameListener(listener);
    f.viewMan.presetNameChanged();
    BOOST_TEST(listener->names == std::vector<std::string>{"Bells"}, boost::test_tools::per_element());
    delete listener;
    BOOST_TEST(!f.viewMan.getPresetNameListener());
    // With the listener gone, the notification must not reach the deleted object.
    f.viewMan.presetNameChanged();
}

// Stands in for a real drag: it notes the type and size, then shifts the global cursor as if the
// user had moved the mouse before letting go.
class MovingDrag : public QZ_AGG_ViewMan::DragStarter
{
public:
    MovingDrag(int dx, int dy) : dx(dx), dy(dy) {}
    void startDrag(int type, int size, const void*) override
    {
        started.push_back({type, size});
        InputState state = inputState();
        state.cursor.x += dx;
        state.cursor.y += dy;
        setInputState(state);
    }
    int dx, dy;
    std::vector<std::pair<int, int>> started;
};

struct DragCase
{
    int dx;
    int dy;
    bool moved;
};
std::ostream& operator<<(std::ostream& out, const DragCase& c)
{
    return out << c.dx << "," << c.dy;
}
// The straight-line distance counts and must exceed 5: (3, 4) is exactly 5 and does not count,
// while (4, 4) is about 5.7 and does, although neither axis passes 5 by itself.
const DragCase kDragCases[] = {{0, 0, false}, {3, 4, false}, {5, 0, false}, {4, 4, true}, {-6, 0, true}};

BOOST_DATA_TEST_CASE(aDrag_countsAsMovedPastFivePixels, boost::unit_test::data::make(kDragCases), c)
{
    ViewManFixture f;
    MovingDrag drag(c.dx, c.dy);
    f.viewMan.setDragStarter(&drag);
    TraceCapture trace;
    // The result tells whether the cursor moved, not whether a drag began; the starter is called
    // once in every row, as checked below.
    BOOST_TEST(f.viewMan.beginDragDrop(nullptr, 3, 12, nullptr) == c.moved);
    BOOST_TEST(trace.contains("init DragDrop Win"));
    BOOST_TEST_REQUIRE(drag.started.size() == 1u);
    BOOST_TEST(drag.started[0].first == 3);
    BOOST_TEST(drag.started[0].second == 12);
}

BOOST_AUTO_TEST_CASE(aDragWithoutHandler_isLogged)
{
    ViewManFixture f;
    TraceCapture trace;
    // Without a drag starter the call reports no movement and leaves only the log line.
    BOOST_TEST(!f.viewMan.beginDragDrop(nullptr, 3, 12, nullptr));
    BOOST_TEST(trace.contains("NO DRAG AND DROP HANDLER! (vst3?)"));
}

// --- context -----------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(theContext_takesTheBoundsAndTheFontsFolder)
{
    ViewManFixture f;
    f.viewMan.setPath(QZ_ViewMan::kPathFonts, "/tmp/fonts/");
    f.viewMan.updateContextSize();
    auto* context = dynamic_cast<QZ_AGG_Context*>(f.viewMan.getContext());
    BOOST_TEST_REQUIRE(context);
    // The font folder is read through the class and not through this context, so it is shared
    // state.
    BOOST_TEST(std::string(QZ_AGG_Context::getFontFolder()) == "/tmp/fonts/");
    // The handle given to the view manager at construction has to arrive unchanged in the context.
    BOOST_TEST(context->getHostValue() == std::intptr_t(f.host.handle()));
    // The caller owns the off-screen context, hence the unique_ptr.
    std::unique_ptr<QZ_Context> offscreen(f.viewMan.createOffScreenContext(QZ_Rect{0, 0, 30, 20}));
    BOOST_TEST(offscreen->getWidth() == 30);
    BOOST_TEST(offscreen->getHeight() == 20);
}

// --- image folders -----------------------------------------------------------------------------------

namespace
{
struct ImageFolder
{
    TestFolder root{"images"};
    // Creates missing parent folders first, because an ofstream would not. The content is plain
    // text, so the scan has to work from names alone.
    void file(const std::string& relative)
    {
        std::filesystem::create_directories((root / relative).parent_path());
        std::ofstream(root / relative) << "not decoded by the scan";
    }
    // The trailing slash lets the tests build expected paths by plain concatenation.
    std::string path() const { return root.path().string() + "/"; }
};
} // namespace

BOOST_AUTO_TEST_CASE(theImageScan_followsTheHostRules)
{
    ViewManFixture f;
    QZ_ProcessDescription description;
    // The product name decides which folder under Theme is scanned: the one of the same name is
    // taken, the other left out.
    std::strcpy(description.productName, "Zelquorin");
    f.viewMan.setProcessDescription(description);
    ImageFolder images;
    images.file("knob.png");
    images.file("a.png");       // five characters: loaded
    images.file(".png");        // four: not
    images.file("shout.PNG");   // the extension's case counts
    images.file("notes.txt");
    // The second frame is created first, so that the frame order checked below does not simply
    // follow the order of creation.
    images.file("Animations/spin/f2.png");
    images.file("Animations/spin/f1.png");
    images.file("Stickers/star/s1.png");
    images.file("Theme/Zelquorin/inside.png");
    images.file("Theme/OtherSynth/outside.png");
    images.file("ab/short.png"); // a two-character folder name is skipped
    f.viewMan.setPath(QZ_ViewMan::kPathImages, images.path().c_str());
    // With a null folder the scan starts from the images path set just before. The number 2 must
    // be given again to findGraphic to find these images.
    f.viewMan.scanImages(nullptr, 2);
    BOOST_TEST(f.viewMan.findGraphic("knob", 2));
    BOOST_TEST(f.viewMan.findGraphic("a", 2));
    BOOST_TEST(!f.viewMan.findGraphic("shout", 2));
    BOOST_TEST(f.viewMan.findGraphic("inside", 2));
    BOOST_TEST(!f.viewMan.findGraphic("outside", 2));
    BOOST_TEST(!f.viewMan.findGraphic("short", 2));
    // A folder inside Animations becomes one graphic named after the folder, with its images as
    // frames.
    auto* spin = dynamic_cast<QZ_MultiFrameGraphic*>(f.viewMan.findGraphic("spin", 2));
    BOOST_TEST_REQUIRE(spin);
    BOOST_TEST(spin->getNumFrames() == 2);
    BOOST_TEST(spin->getFrameIndex("f1") == 0);
    // The graphic refers to the path of Animations, not to that of its own folder.
    BOOST_TEST(spin->getPathIndex() == f.viewMan.findPath("Animations"));
    auto* star = dynamic_cast<QZ_MultiFrameGraphic*>(f.viewMan.findGraphic("star", 2));
    BOOST_TEST_REQUIRE(star);
    // A single image under Stickers still makes a multi-frame graphic, so the folder decides the
    // type and not the number of frames.
    BOOST_TEST(star->getNumFrames() == 1);
    auto* knob = dynamic_cast<QZ_AGG_Graphic*>(f.viewMan.findGraphic("knob", 2));
    BOOST_TEST_REQUIRE(knob);
    BOOST_TEST(std::string(knob->getFullPath()) == images.path() + "knob.png");
}

BOOST_AUTO_TEST_CASE(theImageScan_withoutAnImagesFolder_doesNothing)
{
    ViewManFixture f;
    // Neither a folder argument nor an images path is given, so there is nowhere to start.
    f.viewMan.scanImages(nullptr, 0);
    BOOST_TEST(!f.viewMan.findGraphic("knob", 0));
}

BOOST_AUTO_TEST_CASE(theImageScan_endsInAFolderThatContainsItself)
{
    ViewManFixture f;
    ImageFolder images;
    images.file("Loop/x.png");
    // Following the link would find the same image again as Loop/again/x.png,
    // Loop/again/again/x.png and so on.
    std::filesystem::create_directory_symlink(images.root / "Loop", images.root / "Loop" / "again");
    TraceCapture trace;
    f.viewMan.scanImages(images.path().c_str(), 1);
    // The link leads back into the folder: it is not followed, and the image comes once.
    BOOST_TEST(!trace.contains("image folders nest deeper than 16"));
    auto* x = dynamic_cast<QZ_AGG_Graphic*>(f.viewMan.findGraphic("x", 1));
    BOOST_TEST_REQUIRE(x);
    // The stored path is the direct one, without the link in it.
    BOOST_TEST(std::string(x->getFullPath()) == images.path() + "Loop/x.png");
}

BOOST_AUTO_TEST_SUITE_END()
