// The dialogs: templates, modal answers from a script, and modeless text dialogs.
#include "QZ_PlatformDialogs.h"
#include "QZ_PlatformHeadlessWindow.h"

#include <boost/test/unit_test.hpp>

#include <string>

using namespace QZ_Platform;

namespace
{
// The Preset exists procedure: buttons end the dialog with 1, 3 and 2.
class PresetExistsHandler : public DialogHandler
{
public:
    // Other item ids leave the dialog open. The numbers passed to end() are what runModal()
    // returns, so tests can tell the procedure's answer from a plain item id.
    void buttonPressed(Dialog& dialog, int itemId) override
    {
        if (itemId == kDialogItemBackupSave)
            dialog.end(1);
        else if (itemId == kDialogItemCancel)
            dialog.end(3);
        else if (itemId == kDialogItemOverwrite)
            dialog.end(2);
    }
};

// A modeless text dialog that takes its text on OK and closes itself on OK and Cancel.
class TextHandler : public DialogHandler
{
public:
    // Stays empty unless OK was pressed.
    std::string accepted;
    int opened = 0;
    void dialogOpened(Dialog& dialog) override
    {
        ++opened;
        dialog.focusItem(kDialogItemText);
    }
    // Every button closes the dialog, but only OK takes the text. The text is read first because
    // the dialog is gone after destroy().
    void buttonPressed(Dialog& dialog, int itemId) override
    {
        // 255 is the most characters taken: a text of 300 comes back cut to its first 255.
        if (itemId == kDialogItemOk)
            accepted = dialog.itemText(kDialogItemText, 255);
        Dialogs::destroy(&dialog);
    }
};

// A procedure that never ends its dialog.
class StubbornHandler : public DialogHandler
{
public:
    // Counts how often the dialog code tries a button before it gives up.
    int presses = 0;
    void buttonPressed(Dialog&, int) override { ++presses; }
};

// A modal dialog's result, which without a display always comes inside the call.
int runModal(int templateId, Window* parent, DialogHandler* handler)
{
    // A marker that no handler here ends with. If it is still there after the call, the callback
    // never ran.
    int result = -2;
    // The callback writes to a local by reference, which works only because it runs before
    // openModal() returns. A null return means no dialog is left waiting for an answer.
    Dialog* waiting = Dialogs::openModal(templateId, parent, handler, [&result](int ended) { result = ended; });
    BOOST_TEST(!waiting);
    BOOST_TEST(result != -2);
    return result;
}

struct ResponderFixture
{
    // Must stay declared before previous, whose initialiser installs the address of this member.
    ScriptedDialogResponder responder;
    DialogResponder* previous = Dialogs::setResponder(&responder);
    ~ResponderFixture()
    {
        // The old responder goes back first, because this one ends with the fixture. Then dialogs
        // a test left open are closed, so that the next test starts with none.
        Dialogs::setResponder(previous);
        for (Dialog* dialog : Dialogs::openDialogs())
            Dialogs::destroy(dialog);
    }
};
} // namespace

BOOST_AUTO_TEST_SUITE(dialogs)

BOOST_AUTO_TEST_CASE(templates_holdTheEditorsDialogs)
{
    const DialogTemplate* exists = Dialogs::findTemplate(kDialogPresetExists);
    BOOST_TEST_REQUIRE(exists);
    BOOST_TEST(std::string(exists->caption) == "Preset exists");
    // Items are checked by position: the two lines of text come first, then the buttons.
    BOOST_TEST(std::string(exists->items[0].text) == "A preset with that filename already exists!");
    BOOST_TEST(std::string(exists->items[1].text) == "What do you want me to do?");
    BOOST_TEST(std::string(exists->items[2].text) == "Backup + Save");
    BOOST_TEST(std::string(exists->items[4].text) == "Overwrite");
    BOOST_TEST(std::string(Dialogs::findTemplate(kDialogSavePreset)->caption) == "Save Preset");
    BOOST_TEST(std::string(Dialogs::findTemplate(kDialogEnterTextLine)->caption) == "Enter Text");
    BOOST_TEST((Dialogs::findTemplate(kDialogEnterTextLines)->items[0].kind == DialogItemKind::MultiLineEdit));
    BOOST_TEST(Dialogs::findTemplate(42) == nullptr);
}

BOOST_AUTO_TEST_CASE(modal_withoutResponderIsCancelled)
{
    PresetExistsHandler handler;
    // Cancel is pressed when there is no responder, and the handler turns it into 3. Without a
    // handler, as in the next line, the result is the id of the pressed button itself.
    BOOST_TEST(runModal(kDialogPresetExists, nullptr, &handler) == 3);
    BOOST_TEST(runModal(kDialogPresetExists, nullptr, nullptr) == kDialogItemCancel);
}

BOOST_FIXTURE_TEST_CASE(modal_answersFollowTheScript, ResponderFixture)
{
    PresetExistsHandler handler;
    // Answers are used in the order they were added, one for each dialog: first Overwrite, which
    // ends with 2, then Backup + Save, which ends with 1.
    responder.answer(kDialogPresetExists, kDialogItemOverwrite);
    responder.answer(kDialogPresetExists, kDialogItemBackupSave);
    BOOST_TEST(runModal(kDialogPresetExists, nullptr, &handler) == 2);
    BOOST_TEST(runModal(kDialogPresetExists, nullptr, &handler) == 1);
    BOOST_TEST(runModal(kDialogPresetExists, nullptr, &handler) == 3); // script used up
    // The third dialog is recorded as well, although the script had no answer left for it.
    BOOST_TEST(responder.seen().size() == 3u);
    BOOST_TEST(responder.seen()[0].caption == "Preset exists");
    BOOST_TEST(responder.seen()[0].modal);
}

BOOST_FIXTURE_TEST_CASE(modal_answerForAnotherDialogCancels, ResponderFixture)
{
    PresetExistsHandler handler;
    // The next answer is meant for another template. The dialog is then cancelled and the mismatch
    // counted, but the answer stays in the queue, so one is still pending.
    responder.answer(kDialogSavePreset, kDialogItemOk);
    BOOST_TEST(runModal(kDialogPresetExists, nullptr, &handler) == 3);
    BOOST_TEST(responder.mismatches() == 1);
    BOOST_TEST(responder.pending() == 1u);
}

BOOST_FIXTURE_TEST_CASE(modal_thatNobodyEndsFails, ResponderFixture)
{
    StubbornHandler handler;
    BOOST_TEST(runModal(kDialogPresetExists, nullptr, &handler) == kDialogFailed);
    // The button is pressed 16 times before the call gives up with kDialogFailed, so a handler
    // that never calls end() cannot hang the caller.
    BOOST_TEST(handler.presses == 16);
    BOOST_TEST(Dialogs::openDialogs().empty());
    // Template id 0 does not count as a mismatch here: that would have cancelled the dialog and
    // returned kDialogItemCancel. The failure comes from pressing an item that does not exist.
    responder.answer(0, 4711); // not a button of the dialog
    BOOST_TEST(runModal(kDialogPresetExists, nullptr, nullptr) == kDialogFailed);
    // An unknown template gives the failure result through the callback too, since runModal()
    // insists that the callback ran.
    BOOST_TEST(runModal(12345, nullptr, nullptr) == kDialogFailed);
}

BOOST_FIXTURE_TEST_CASE(modal_scriptFillsEdits, ResponderFixture)
{
    class Reader : public DialogHandler
    {
    public:
        std::string name;
        void buttonPressed(Dialog& dialog, int itemId) override
        {
            name = dialog.itemText(kDialogItemText);
            dialog.end(itemId);
        }
    } reader;
    // The third argument lists texts to put into items before the button is pressed, so the
    // handler already reads them in buttonPressed().
    responder.answer(kDialogSavePreset, kDialogItemOk, {{kDialogItemText, "Warm Pad"}});
    BOOST_TEST(runModal(kDialogSavePreset, nullptr, &reader) == kDialogItemOk);
    BOOST_TEST(reader.name == "Warm Pad");
}

BOOST_FIXTURE_TEST_CASE(modeless_staysOpenUntilAButtonClosesIt, ResponderFixture)
{
    HeadlessWindow parent(nullptr, 100, 100);
    // A modeless dialog opens at the screen origin of its parent, which is why its position is
    // expected to be 40,30.
    parent.setScreenOrigin({40, 30});
    TextHandler handler;
    Dialog* dialog = Dialogs::openModeless(kDialogEnterTextLine, &parent, &handler);
    BOOST_TEST_REQUIRE(dialog);
    BOOST_TEST(handler.opened == 1);
    BOOST_TEST(dialog->focusedItem() == kDialogItemText);
    BOOST_TEST((dialog->position() == PixelPoint{40, 30}));
    BOOST_TEST(Dialogs::findOpen(kDialogEnterTextLine) == dialog);
    // The edit takes 300 characters. The limit applies only when the handler reads the text, so
    // 255 arrive in accepted.
    BOOST_TEST(dialog->setItemText(kDialogItemText, std::string(300, 'x')));
    BOOST_TEST(!dialog->setItemText(4242, "nope"));
    BOOST_TEST(!Dialogs::press(dialog, kDialogItemText)); // an edit is not a button
    BOOST_TEST(Dialogs::press(dialog, kDialogItemOk));
    BOOST_TEST(handler.accepted == std::string(255, 'x'));
    BOOST_TEST(Dialogs::findOpen(kDialogEnterTextLine) == nullptr);
    BOOST_TEST(!Dialogs::press(dialog, kDialogItemOk)); // closed: ignored
    // Opening a modeless dialog is reported to the responder as well, with modal false. It gets no
    // scripted answer and waits for press().
    BOOST_TEST(responder.seen().size() == 1u);
    BOOST_TEST(!responder.seen()[0].modal);
}

BOOST_FIXTURE_TEST_CASE(modeless_destroyTwiceIsHarmless, ResponderFixture)
{
    TextHandler handler;
    Dialog* dialog = Dialogs::openModeless(kDialogSavePreset, nullptr, &handler);
    Dialogs::destroy(dialog);
    // The pointer no longer names an open dialog, and destroy() has to ignore it, as it does null.
    Dialogs::destroy(dialog);
    Dialogs::destroy(nullptr);
    BOOST_TEST(Dialogs::openDialogs().empty());
    BOOST_TEST(Dialogs::openModeless(999, nullptr, &handler) == nullptr);
}

BOOST_AUTO_TEST_SUITE_END()
