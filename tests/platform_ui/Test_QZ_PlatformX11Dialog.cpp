// The dialogs on a private Xvfb server, answered by a user typing and clicking through XTest.
// Skipped when Xvfb cannot be started.
#include "QZ_Platform.h"
#include "QZ_PlatformClipboard.h"
#include "QZ_PlatformDialogs.h"
#include "QZ_PlatformTimers.h"
#include "QZ_PlatformX11Dialog.h"
#include "QZ_PlatformX11Window.h"
#include "PrivateXServer.h"
#include "ScopedEnv.h"
#include "X11TestInput.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace QZ_Platform;
using TestX::PrivateXServer;
using TestX::xvfbAvailable;

namespace
{
const char* displayName()
{
    return PrivateXServer::instance().displayName().c_str();
}

// The procedure's role: records each press with the texts it read then, and closes the dialog
// as the view manager does (a modeless one destroyed inside the press, a modal one ended).
class Recorder : public DialogHandler
{
public:
    struct Press
    {
        int button;
        std::string text;   // the first edit
        std::string author; // Save Preset's second edit
    };
    std::vector<Press> presses;
    std::vector<std::string> edits; // the first edit's text each time the user changed it
    bool closeOnPress = true;

    void itemEdited(Dialog& dialog, int id) override
    {
        if (id == kDialogItemText)
            edits.push_back(dialog.itemText(kDialogItemText));
    }

    void dialogOpened(Dialog& dialog) override { dialog.focusItem(kDialogItemText); }
    void buttonPressed(Dialog& dialog, int id) override
    {
        presses.push_back({id, dialog.itemText(kDialogItemText), dialog.itemText(kDialogItemAuthor)});
        if (!closeOnPress)
            return;
        if (dialog.modal())
            dialog.end(id);
        else
            Dialogs::destroy(&dialog);
    }
};

// A procedure that refuses, or lets through, what a one-line edit's paste would lose, and
// records what it was asked.
class PasteJudge : public Recorder
{
public:
    bool refuse = false;
    std::vector<std::string> asked;
    bool pasteRefused(Dialog& dialog, int itemId, std::string_view text) override
    {
        asked.emplace_back(text);
        if (refuse)
            dialog.setItemText(kDialogItemPrompt, "refused");
        return refuse && itemId == kDialogItemText;
    }
};

struct PasteCase
{
    const char* name;
    int templateId;
    const char* pasted;
    bool refuse;
    bool asked;        // whether the procedure hears of the paste
    const char* ended; // the edit's text when OK is pressed
};
std::ostream& operator<<(std::ostream& out, const PasteCase& c)
{
    return out << c.name;
}
const PasteCase kPasteCases[] = {
    {"a line break inside, refused: the edit keeps its text", kDialogEnterTextLine, "Line\nbreak", true, true, "kept"},
    {"a tab inside, refused", kDialogEnterTextLine, "Tab\there", true, true, "kept"},
    {"a line break inside, let through: one line, cut at the break", kDialogEnterTextLine, "Line\r\nbreak", false,
     true, "Line"},
    {"a tab, let through: dropped", kDialogEnterTextLine, "Tab\there", false, true, "Tabhere"},
    {"a line break at the end alone: left out, nothing asked", kDialogEnterTextLine, "Whole\n", true, false,
     "Whole"},
    {"a copied line's CR LF at the end alone: left out, nothing asked", kDialogEnterTextLine, "Whole\r\n", true,
     false, "Whole"},
    {"two line breaks at the end: a break with one after it, refused", kDialogEnterTextLine, "Two\n\n", true, true,
     "kept"},
    {"two line breaks at the end, let through: the line before them", kDialogEnterTextLine, "Two\r\n\r\n", false,
     true, "Two"},
    {"a multi-line edit takes the break, nothing asked", kDialogEnterTextLines, "one\ntwo", true, false,
     "one\r\ntwo"},
};

struct EventCount : EventSink
{
    int downs = 0;
    void mouseDown(PixelPoint, int) override { ++downs; }
    void mouseMove(PixelPoint, int) override {}
    void mouseUp(PixelPoint) override {}
    void doubleClick(PixelPoint, int) override {}
    void wheel(PixelPoint, int, float) override {}
    bool keyDown(Key, int) override { return true; }
    void timer() override {}
    void paint(const PixelRect&) override {}
};

std::string traced;
void traceInto(const char* text)
{
    traced += text;
}

// The host's top-level window with the editor inside, both on the private server, and the
// user's own connection.
struct EditorFixture
{
    Display* display = nullptr;
    ::Window frame = 0;
    std::unique_ptr<X11Window> editor;
    std::unique_ptr<TestX::Input> user;

    EditorFixture()
    {
        display = XOpenDisplay(displayName());
        BOOST_TEST_REQUIRE(display);
        frame = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 400, 300, 0, 0, 0);
        XMapWindow(display, frame);
        XSync(display, False);
        editor = X11Window::create(frame, 400, 300, displayName());
        BOOST_TEST_REQUIRE(editor.get());
        user = std::make_unique<TestX::Input>(display);
        editor->runFor(50);
        // The host has the keyboard before any dialog opens.
        XSetInputFocus(display, frame, RevertToParent, CurrentTime);
        XSync(display, False);
    }
    ~EditorFixture()
    {
        for (Dialog* dialog : Dialogs::openDialogs())
            Dialogs::destroy(dialog);
        editor.reset();
        XDestroyWindow(display, frame);
        XCloseDisplay(display);
    }

    std::function<void()> loop()
    {
        return [this] { editor->runFor(10); };
    }
    ::Window focus() const
    {
        ::Window focused = 0;
        int revert = 0;
        XGetInputFocus(display, &focused, &revert);
        return focused;
    }
    // The new top-level that appeared since `before`, once it has the keyboard.
    ::Window waitForDialog(const std::vector<::Window>& before)
    {
        ::Window found = 0;
        TestX::waitUntil(
            [&] {
                for (::Window w : TestX::mappedTopLevels(display))
                    if (std::find(before.begin(), before.end(), w) == before.end())
                        found = w;
                return found != 0 && focus() == found;
            },
            loop());
        return focused(found);
    }
    ::Window focused(::Window window) const { return window != 0 && focus() == window ? window : 0; }
    bool gone(::Window window)
    {
        const auto shown = TestX::mappedTopLevels(display);
        return std::find(shown.begin(), shown.end(), window) == shown.end();
    }
    int editorWindows() { return TestX::clientWindowCount(display, ::Window(editor->nativeWindow())); }
    // Runs the editor's loop until the dialog has seen every key typed so far.
    void settle() { editor->runFor(150); }
};

struct Size
{
    int width;
    int height;
};

Size sizeOf(Display* display, ::Window window)
{
    XWindowAttributes info{};
    XGetWindowAttributes(display, window, &info);
    return {info.width, info.height};
}

// --- typing into the Enter Text and Save Preset dialogs ------------------------------------------

using Script = void (*)(TestX::Input&);

struct KeyCase
{
    const char* name;
    int templateId;
    const char* initial; // set after opening, as the view manager does
    Script script;
    int button;
    int itemId;
    const char* expected;
    // XMODIFIERS names an input method that does not run: keys are looked up without one.
    bool withoutInputMethod = false;
};

std::ostream& operator<<(std::ostream& out, const KeyCase& c)
{
    return out << c.name;
}

const KeyCase keyCases[] = {
    {"typed UTF-8 arrives as Windows-1252, Return presses OK", kDialogEnterTextLine, "",
     [](TestX::Input& in) { in.type("Gr\xC3\xBCn \xC3\xA9"), in.key(XK_Return); }, kDialogItemOk, kDialogItemText,
     "Gr\xFCn \xE9"},
    {"without an input method typing still arrives as Windows-1252", kDialogEnterTextLine, "",
     [](TestX::Input& in) { in.type("Gr\xC3\xBCn \xC3\xA9"), in.key(XK_Return); }, kDialogItemOk, kDialogItemText,
     "Gr\xFCn \xE9", true},
    {"program text in the edit that has focus is selected: typing replaces it", kDialogEnterTextLine, "abc",
     [](TestX::Input& in) { in.type("d"), in.key(XK_Return); }, kDialogItemOk, kDialogItemText, "d"},
    {"End puts the caret after the selected text", kDialogEnterTextLine, "abc",
     [](TestX::Input& in) { in.key(XK_End), in.type("d"), in.key(XK_Return); }, kDialogItemOk, kDialogItemText,
     "abcd"},
    {"Escape presses Cancel", kDialogEnterTextLine, "keep",
     [](TestX::Input& in) { in.key(XK_End), in.type("x"), in.key(XK_Escape); }, kDialogItemCancel,
     kDialogItemText, "keepx"},
    {"Backspace and Delete remove one character", kDialogEnterTextLine, "abcd",
     [](TestX::Input& in) {
         in.key(XK_End), in.key(XK_BackSpace), in.key(XK_Home), in.key(XK_Delete), in.key(XK_End), in.type("."),
             in.key(XK_Return);
     },
     kDialogItemOk, kDialogItemText, "bc."},
    {"Backspace removes the selected text", kDialogEnterTextLine, "abcd",
     [](TestX::Input& in) { in.key(XK_BackSpace), in.type("e"), in.key(XK_Return); }, kDialogItemOk,
     kDialogItemText, "e"},
    {"Left, Home and End move the caret", kDialogEnterTextLine, "bd",
     [](TestX::Input& in) {
         in.key(XK_End), in.key(XK_Left), in.type("c"), in.key(XK_Home), in.type("a"), in.key(XK_End),
             in.type("e"), in.key(XK_Return);
     },
     kDialogItemOk, kDialogItemText, "abcde"},
    {"Shift+Left selects and typing replaces the selection", kDialogEnterTextLine, "abcd",
     [](TestX::Input& in) {
         in.key(XK_End), in.key(XK_Left, true), in.key(XK_Left, true), in.type("Z"), in.key(XK_Return);
     },
     kDialogItemOk, kDialogItemText, "abZ"},
    {"Shift+Home selects to the start", kDialogEnterTextLine, "old text",
     [](TestX::Input& in) {
         in.key(XK_End), in.key(XK_Left), in.key(XK_Home, true), in.type("new"), in.key(XK_Return);
     },
     kDialogItemOk, kDialogItemText, "newt"},
    {"Ctrl+A selects all", kDialogEnterTextLine, "...",
     [](TestX::Input& in) { in.key(XK_a, false, true), in.type("x"), in.key(XK_Return); }, kDialogItemOk,
     kDialogItemText, "x"},
    {"Ctrl+C and Ctrl+V copy", kDialogEnterTextLine, "ab",
     [](TestX::Input& in) {
         in.key(XK_a, false, true), in.key(XK_c, false, true), in.key(XK_End), in.key(XK_v, false, true),
             in.key(XK_Return);
     },
     kDialogItemOk, kDialogItemText, "abab"},
    {"Ctrl+X cuts", kDialogEnterTextLine, "cut",
     [](TestX::Input& in) {
         in.key(XK_a, false, true), in.key(XK_x, false, true), in.type("a "), in.key(XK_v, false, true),
             in.key(XK_Return);
     },
     kDialogItemOk, kDialogItemText, "a cut"},
    {"a multi-line edit keeps Return as a line break", kDialogEnterTextLines, "one",
     [](TestX::Input& in) {
         in.key(XK_End, false, true), in.key(XK_Return), in.type("two"), in.key(XK_Tab), in.key(XK_Return);
     },
     kDialogItemOk, kDialogItemText, "one\r\ntwo"},
    {"Backspace takes a line break whole", kDialogEnterTextLines, "a",
     [](TestX::Input& in) {
         in.key(XK_End), in.key(XK_Return), in.key(XK_BackSpace), in.type("b"), in.key(XK_Tab), in.key(XK_Return);
     },
     kDialogItemOk, kDialogItemText, "ab"},
    {"Tab moves to the author's edit", kDialogSavePreset, "",
     [](TestX::Input& in) { in.type("Pad"), in.key(XK_Tab), in.type("Me"), in.key(XK_Return); }, kDialogItemOk,
     kDialogItemAuthor, "Me"},
    {"Tab back into an edit selects its text", kDialogSavePreset, "",
     [](TestX::Input& in) {
         in.type("Pad"), in.key(XK_Tab), in.key(XK_Tab, true), in.type("Zq"), in.key(XK_Return);
     },
     kDialogItemOk, kDialogItemText, "Zq"},
    {"Shift+Tab goes round to Cancel, Space presses it", kDialogSavePreset, "",
     [](TestX::Input& in) { in.type("Pad"), in.key(XK_Tab, true), in.key(XK_space); }, kDialogItemCancel,
     kDialogItemText, "Pad"},
};
} // namespace

BOOST_AUTO_TEST_SUITE(x11_dialog, *boost::unit_test::precondition(&xvfbAvailable))

BOOST_DATA_TEST_CASE_F(EditorFixture, keys_editAndAnswerTheDialog, boost::unit_test::data::make(keyCases), c)
{
    const int windowsBefore = editorWindows();
    const auto before = TestX::mappedTopLevels(display);
    ScopedEnv modifiers("XMODIFIERS", c.withoutInputMethod ? "@im=none-running" : nullptr);
    traced.clear();
    const DebugSink sink = setDebugSink(&traceInto);
    Recorder procedure;
    Dialog* dialog = Dialogs::openModeless(c.templateId, editor.get(), &procedure);
    setDebugSink(sink);
    BOOST_TEST_REQUIRE(dialog);
    BOOST_TEST((traced.find("no input method") != std::string::npos) == c.withoutInputMethod);
    dialog->setItemText(kDialogItemText, c.initial);
    const ::Window shown = waitForDialog(before);
    BOOST_TEST_REQUIRE(shown != 0u);
    BOOST_TEST(editorWindows() == windowsBefore + 1);

    c.script(*user);
    BOOST_TEST(TestX::waitUntil([&] { return !procedure.presses.empty(); }, loop()));
    BOOST_TEST_REQUIRE(procedure.presses.size() == 1u);
    BOOST_TEST(procedure.presses[0].button == c.button);
    const std::string& got = c.itemId == kDialogItemAuthor ? procedure.presses[0].author : procedure.presses[0].text;
    BOOST_TEST(got == c.expected);

    // The procedure destroyed the dialog inside the press: its window goes, focus returns.
    BOOST_TEST(Dialogs::openDialogs().empty());
    BOOST_TEST(TestX::waitUntil([&] { return gone(shown) && focus() == frame; }, loop()));
    BOOST_TEST(editorWindows() == windowsBefore);
}

// Ctrl+V of a text another edit put on the clipboard: what one line would lose goes to the
// procedure first, which may refuse the paste whole.
BOOST_DATA_TEST_CASE_F(EditorFixture, paste_whatOneLineWouldLose_theProcedureMayRefuse,
                       boost::unit_test::data::make(kPasteCases), c)
{
    const auto before = TestX::mappedTopLevels(display);
    PasteJudge procedure;
    procedure.refuse = c.refuse;
    Dialog* dialog = Dialogs::openModeless(c.templateId, editor.get(), &procedure);
    BOOST_TEST_REQUIRE(dialog);
    dialog->setItemText(kDialogItemText, "kept");
    BOOST_TEST_REQUIRE(waitForDialog(before) != 0u);
    BOOST_TEST_REQUIRE(Clipboard::setText(c.pasted));
    user->key(XK_a, false, true);
    user->key(XK_v, false, true);
    // The paste comes through the loop; once it has, Tab leaves the edit for OK.
    if (c.asked)
        BOOST_TEST(TestX::waitUntil([&] { return !procedure.asked.empty(); }, loop()));
    else
        BOOST_TEST(TestX::waitUntil([&] { return dialog->itemText(kDialogItemText) != "kept"; }, loop()));
    if (c.refuse && c.asked)
        BOOST_TEST(dialog->itemText(kDialogItemPrompt) == "refused");
    BOOST_TEST(procedure.asked.size() == (c.asked ? 1u : 0u));
    if (!procedure.asked.empty())
        BOOST_TEST(procedure.asked[0] == c.pasted);
    // A paste the edit took is the user's change of it; a refused one changed nothing.
    const bool taken = !(c.refuse && c.asked);
    BOOST_TEST(procedure.edits.size() == (taken ? 1u : 0u));
    if (taken && !procedure.edits.empty())
        BOOST_TEST(procedure.edits.back() == c.ended);
    BOOST_TEST(Dialogs::press(dialog, kDialogItemOk));
    BOOST_TEST_REQUIRE(procedure.presses.size() == 1u);
    BOOST_TEST(procedure.presses[0].text == c.ended);
}

BOOST_FIXTURE_TEST_CASE(mouse_selectsInTheEditAndPressesButtons, EditorFixture)
{
    const auto before = TestX::mappedTopLevels(display);
    Recorder procedure;
    Dialog* dialog = Dialogs::openModeless(kDialogEnterTextLine, editor.get(), &procedure);
    BOOST_TEST_REQUIRE(dialog);
    dialog->setItemText(kDialogItemText, "select me");
    // The view manager moves the dialog onto the control after opening.
    dialog->setPosition({120, 140});
    const ::Window shown = waitForDialog(before);
    BOOST_TEST_REQUIRE(shown != 0u);
    BOOST_TEST(TestX::waitUntil(
        [&] {
            int x = 0, y = 0;
            ::Window child = 0;
            XTranslateCoordinates(display, shown, DefaultRootWindow(display), 0, 0, &x, &y, &child);
            return x == 120 && y == 140;
        },
        loop()));
    const Size size = sizeOf(display, shown);
    BOOST_TEST(size.width == 186 * 3 / 2);
    BOOST_TEST(size.height == 52 * 13 / 8);

    // Drag across the whole edit (it fills the top), then type over the selection.
    user->moveTo(shown, size.width - 12, 20);
    user->press(Button1);
    user->moveTo(shown, 40, 20);
    user->moveTo(shown, 10, 20);
    user->release(Button1);
    settle();
    user->type("new");
    settle();
    BOOST_TEST(dialog->itemText(kDialogItemText) == "new");
    BOOST_TEST(procedure.presses.empty());

    // OK left of Cancel in the row at the bottom.
    procedure.closeOnPress = false;
    user->moveTo(shown, size.width / 2 + 40, size.height - 16);
    user->click();
    BOOST_TEST(TestX::waitUntil([&] { return procedure.presses.size() == 1u; }, loop()));
    user->moveTo(shown, size.width / 2 - 40, size.height - 16);
    user->click();
    BOOST_TEST(TestX::waitUntil([&] { return procedure.presses.size() == 2u; }, loop()));
    BOOST_TEST_REQUIRE(procedure.presses.size() == 2u);
    BOOST_TEST(procedure.presses[0].button == kDialogItemCancel);
    BOOST_TEST(procedure.presses[1].button == kDialogItemOk);
    BOOST_TEST(procedure.presses[1].text == "new");

    // Closing from outside any event takes the window down too.
    Dialogs::destroy(dialog);
    BOOST_TEST(TestX::waitUntil([&] { return gone(shown) && focus() == frame; }, loop()));
}

BOOST_FIXTURE_TEST_CASE(closeBox_pressesCancel, EditorFixture)
{
    const auto before = TestX::mappedTopLevels(display);
    Recorder procedure;
    Dialog* dialog = Dialogs::openModeless(kDialogSavePreset, editor.get(), &procedure);
    BOOST_TEST_REQUIRE(dialog);
    const ::Window shown = waitForDialog(before);
    BOOST_TEST_REQUIRE(shown != 0u);
    char* name = nullptr;
    BOOST_TEST_REQUIRE(XFetchName(display, shown, &name));
    BOOST_TEST(std::string(name) == "Save Preset");
    XFree(name);

    // What a window manager sends for its close button.
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = shown;
    close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, shown, False, NoEventMask, &close);
    XSync(display, False);
    BOOST_TEST(TestX::waitUntil([&] { return !procedure.presses.empty(); }, loop()));
    BOOST_TEST_REQUIRE(procedure.presses.size() == 1u);
    BOOST_TEST(procedure.presses[0].button == kDialogItemCancel);
    BOOST_TEST(TestX::waitUntil([&] { return gone(shown); }, loop()));
}

BOOST_FIXTURE_TEST_CASE(editorClosing_takesTheDialogWindowAlong, EditorFixture)
{
    const auto before = TestX::mappedTopLevels(display);
    Recorder procedure;
    Dialog* dialog = Dialogs::openModeless(kDialogSavePreset, editor.get(), &procedure);
    BOOST_TEST_REQUIRE(dialog);
    const ::Window shown = waitForDialog(before);
    BOOST_TEST_REQUIRE(shown != 0u);
    user->type("half");
    settle();

    editor.reset();
    XSync(display, False);
    BOOST_TEST(gone(shown));
    BOOST_TEST(focus() == frame);
    // The dialog outlives its window until the view manager closes it.
    BOOST_TEST(dialog->itemText(kDialogItemText) == "half");
    dialog->setItemText(kDialogItemText, "later");
    dialog->setPosition({5, 5});
    Dialogs::destroy(dialog);
    BOOST_TEST(procedure.presses.empty());
}

// --- the modal Preset exists -------------------------------------------------------------------

namespace
{
enum class Answer
{
    ClickBackup,
    ClickCancel,
    ClickOverwrite,
    Return,
    Escape,
};

struct ModalCase
{
    const char* name;
    Answer answer;
    int result;
};

std::ostream& operator<<(std::ostream& out, const ModalCase& c)
{
    return out << c.name;
}

const ModalCase modalCases[] = {
    {"Backup + Save clicked", Answer::ClickBackup, kDialogItemBackupSave},
    {"Cancel clicked", Answer::ClickCancel, kDialogItemCancel},
    {"Overwrite clicked", Answer::ClickOverwrite, kDialogItemOverwrite},
    {"Return presses the default", Answer::Return, kDialogItemBackupSave},
    {"Escape cancels", Answer::Escape, kDialogItemCancel},
};

void give(TestX::Input& in, Display* display, ::Window shown, Answer answer)
{
    const Size size = sizeOf(display, shown);
    const int row = size.height - 16;
    switch (answer)
    {
    case Answer::ClickBackup:
        in.moveTo(shown, size.width / 6, row), in.click();
        break;
    case Answer::ClickCancel:
        in.moveTo(shown, size.width / 2, row), in.click();
        break;
    case Answer::ClickOverwrite:
        in.moveTo(shown, size.width * 5 / 6, row), in.click();
        break;
    case Answer::Return:
        in.key(XK_Return);
        break;
    case Answer::Escape:
        in.key(XK_Escape);
        break;
    }
}

// Ticks of a thread timer of the test's thread: they come while its loop (the host's) runs.
int loopTicks = 0;
void countTick(unsigned)
{
    ++loopTicks;
}
struct LoopTicks
{
    unsigned id = setThreadTimer(20, countTick);
    ~LoopTicks() { killThreadTimer(id); }
};

// A modal dialog's end as its callback reports it.
struct Ending
{
    int result = -2;
    int calls = 0;
    Dialogs::Ended callback()
    {
        return [this](int ended) {
            result = ended;
            ++calls;
        };
    }
};
} // namespace

// The box waits for the user without holding the thread: the editor's loop (the host's) keeps
// running, ticking its timer, while what the user does in the editor is dropped; the answer comes
// through the loop, once.
BOOST_DATA_TEST_CASE_F(EditorFixture, presetExists_answersTheButtonTheUserChose_whileTheLoopRuns,
                       boost::unit_test::data::make(modalCases), c)
{
    const int windowsBefore = editorWindows();
    EventCount events;
    editor->setEventSink(&events);
    LoopTicks timer;
    Recorder procedure;
    Ending ending;
    const std::vector<::Window> before = TestX::mappedTopLevels(display);
    Dialog* waiting = Dialogs::openModal(kDialogPresetExists, editor.get(), &procedure, ending.callback());
    BOOST_TEST_REQUIRE(waiting);
    BOOST_TEST(ending.calls == 0);
    const ::Window shown = waitForDialog(before);
    BOOST_TEST_REQUIRE(shown != 0u);
    const int ticks = loopTicks;
    BOOST_TEST(TestX::waitUntil([&] { return loopTicks >= ticks + 5; }, loop()));
    BOOST_TEST(Dialogs::findOpen(kDialogPresetExists) == waiting);

    // A click on the editor is dropped and brings the dialog forward with the keyboard.
    user->moveTo(380, 280);
    user->click();
    BOOST_TEST(TestX::waitUntil([&] { return focus() == shown; }, loop()));
    BOOST_TEST(events.downs == 0);

    give(*user, display, shown, c.answer);
    BOOST_TEST(TestX::waitUntil([&] { return ending.calls == 1; }, loop()));
    BOOST_TEST(ending.result == c.result);
    BOOST_TEST(procedure.presses.size() == 1u);
    BOOST_TEST(!Dialogs::findOpen(kDialogPresetExists));
    BOOST_TEST(TestX::waitUntil([&] { return focus() == frame && gone(shown); }, loop()));
    BOOST_TEST(editorWindows() == windowsBefore);

    // The editor takes its input again.
    user->moveTo(380, 280);
    user->click();
    BOOST_TEST(TestX::waitUntil([&] { return events.downs == 1; }, loop()));
    editor->runFor(100);
    BOOST_TEST(ending.calls == 1);
    editor->setEventSink(nullptr);
}

// Nobody answers: the box stays as long as the loop runs, and closing it (the editor closing)
// calls nothing back; the same when the editor's window goes first.
BOOST_FIXTURE_TEST_CASE(presetExists_waitsAsLongAsItTakes_andClosingItAnswersNothing, EditorFixture)
{
    const int windowsBefore = editorWindows();
    Recorder procedure;
    Ending ending;
    const std::vector<::Window> before = TestX::mappedTopLevels(display);
    Dialog* waiting = Dialogs::openModal(kDialogPresetExists, editor.get(), &procedure, ending.callback());
    BOOST_TEST_REQUIRE(waiting);
    const ::Window shown = waitForDialog(before);
    BOOST_TEST_REQUIRE(shown != 0u);
    editor->runFor(1500);
    BOOST_TEST(ending.calls == 0);
    BOOST_TEST(!gone(shown));
    Dialogs::destroy(waiting);
    BOOST_TEST(TestX::waitUntil([&] { return gone(shown) && focus() == frame; }, loop()));
    BOOST_TEST(editorWindows() == windowsBefore);
    BOOST_TEST(procedure.presses.empty());
    BOOST_TEST(Dialogs::openDialogs().empty());

    // The editor's window closes under an open box: the box's window goes with it.
    const std::vector<::Window> earlier = TestX::mappedTopLevels(display);
    waiting = Dialogs::openModal(kDialogPresetExists, editor.get(), &procedure, ending.callback());
    BOOST_TEST_REQUIRE(waiting);
    const ::Window second = waitForDialog(earlier);
    BOOST_TEST_REQUIRE(second != 0u);
    editor.reset();
    XSync(display, False);
    BOOST_TEST(TestX::waitUntil([&] { return gone(second); },
                                [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }));
    Dialogs::destroy(waiting);
    BOOST_TEST(ending.calls == 0);
    BOOST_TEST(procedure.presses.empty());
}

BOOST_AUTO_TEST_SUITE_END()
