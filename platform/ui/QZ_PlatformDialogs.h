// Dialog boxes without a desktop toolkit. The dialogs the editor uses are data (templates with
// their captions, texts, edits and buttons). A modal dialog is opened with openModal and its end
// reaches the caller through a callback, never through a loop that waits: the installed
// DialogResponder fills its edits and presses one of its buttons inside the call, and the handler
// (the dialog's procedure) decides what the button does. Without a responder, a dialog whose
// parent is (inside) an X11 window is shown in a window of its own there (QZ_PlatformX11Dialog.h)
// and the user answers it later, from the host's run loop; any other modal dialog is answered
// with Cancel. Modeless dialogs stay open until destroyed; anyone (a responder, a test, the user,
// a later tick) can press their buttons. GUI thread only.
#pragma once

#include "QZ_PlatformUiTypes.h"

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace QZ_Platform
{
class Window;

enum class DialogItemKind
{
    Text,
    Edit,
    MultiLineEdit,
    Button,
    DefaultButton,
};

struct DialogItemTemplate
{
    DialogItemKind kind;
    int id; // -1 for texts nobody addresses
    const char* text;
    int lines = 1; // lines a text may wrap over
};

struct DialogTemplate
{
    int id;
    const char* caption;
    int width;  // dialog units
    int height;
    const DialogItemTemplate* items;
    int itemCount;
};

// Template numbers and item ids of the editor's dialogs.
constexpr int kDialogSavePreset = 9;
constexpr int kDialogEnterTextLine = 103;
constexpr int kDialogEnterTextLines = 104;
constexpr int kDialogPresetExists = 105;
constexpr int kDialogItemOk = 1;
constexpr int kDialogItemCancel = 2;
constexpr int kDialogItemPrompt = 1002;      // the text above the name: what to type, or why not
constexpr int kDialogItemText = 1003;        // preset name, or the text being entered
constexpr int kDialogItemDescription = 1004;
constexpr int kDialogItemAuthor = 1005;
constexpr int kDialogItemUsage = 1006;
constexpr int kDialogItemOverwrite = 1006;
constexpr int kDialogItemBackupSave = 1;
// A modal dialog's result when it could not be shown or was never ended.
constexpr int kDialogFailed = -1;

class Dialog;

// What shows an open dialog on a real display. The dialog tells it what the program changed
// after opening; dialogClosed comes once, when the dialog closes, and the view lets go of the
// dialog there (it may be deleted right after).
class DialogView
{
public:
    virtual void itemTextChanged(int id) = 0;
    virtual void focusChanged() = 0;
    virtual void positionChanged() = 0;
    virtual void dialogClosed() = 0;

protected:
    ~DialogView() = default;
};

// The dialog procedure's role.
class DialogHandler
{
public:
    virtual ~DialogHandler() = default;
    virtual void dialogOpened(Dialog& dialog) { (void)dialog; }
    // A button was pressed; a modal dialog is ended with Dialog::end, a modeless one destroyed
    // with Dialogs::destroy (both may happen inside this call).
    virtual void buttonPressed(Dialog& dialog, int itemId) = 0;
    // A paste into a one-line edit holds a tab, another control character or a line break
    // before its end, which the edit would drop or cut at: true refuses it (the edit keeps
    // its text, and the handler says why in the dialog); false lets the edit take what it can.
    // The dialog stays open through this call.
    virtual bool pasteRefused(Dialog& dialog, int itemId, std::string_view text)
    {
        (void)dialog;
        (void)itemId;
        (void)text;
        return false;
    }
    // The user changed the text of an edit (typing, deleting, a paste taken); the dialog holds
    // the new text already. The dialog stays open through this call.
    virtual void itemEdited(Dialog& dialog, int itemId)
    {
        (void)dialog;
        (void)itemId;
    }
};

class Dialog
{
public:
    const DialogTemplate& dialogTemplate() const { return *template_; }
    int templateId() const { return template_->id; }
    std::string caption() const { return template_->caption; }
    bool modal() const { return modal_; }
    Window* parent() const { return parent_; }
    bool isOpen() const { return open_; }

    bool hasItem(int id) const;
    // The item's text; at most maxChars characters when maxChars is not negative.
    std::string itemText(int id, int maxChars = -1) const;
    // False when the dialog has no such item.
    bool setItemText(int id, std::string_view text);
    bool focusItem(int id);
    int focusedItem() const { return focused_; }
    // What a one-line edit's paste would lose: the handler's answer (DialogHandler::pasteRefused).
    bool refusesPaste(int itemId, std::string_view text);
    // The user's edit of an item's text, from the view that shows it: the text is stored (the
    // view is not told back), then the handler hears of it (DialogHandler::itemEdited). False
    // when the dialog has no such item.
    bool takeEdit(int id, std::string_view text);
    // The item's text as the dialog's template gives it; empty for an unknown item.
    std::string templateText(int id) const;

    // Position in screen pixels (where the toolkit placed it: the parent's corner).
    PixelPoint position() const { return position_; }
    void setPosition(PixelPoint position);

    // Ends a modal dialog: its callback gets result.
    void end(int result);
    bool ended() const { return ended_; }
    int result() const { return result_; }

private:
    friend class Dialogs;
    Dialog(const DialogTemplate& dialogTemplate, Window* parent, DialogHandler* handler, bool modal);
    struct Item
    {
        int id;
        DialogItemKind kind;
        std::string text;
    };
    const DialogTemplate* template_;
    Window* parent_;
    DialogHandler* handler_;
    bool modal_;
    bool open_ = true;
    bool ended_ = false;
    int result_ = kDialogFailed;
    std::function<void(int result)> whenEnded_; // a modal dialog the user answers later
    int busy_ = 0;
    int focused_ = 0;
    PixelPoint position_;
    std::vector<Item> items_;
    DialogView* view_ = nullptr;
};

class DialogResponder
{
public:
    virtual ~DialogResponder() = default;
    // A modal dialog waits for an answer: fill what a user would type, answer the button to
    // press. The default is Cancel.
    virtual int answerModal(Dialog& dialog);
    // A modeless dialog has opened (its edits are filled in after this).
    virtual void modelessOpened(Dialog& dialog) { (void)dialog; }
};

// A responder that plays answers in order and records every dialog it saw.
class ScriptedDialogResponder : public DialogResponder
{
public:
    struct Answer
    {
        int templateId; // 0: any dialog
        int button;
        std::vector<std::pair<int, std::string>> texts;
    };
    struct Seen
    {
        int templateId;
        std::string caption;
        bool modal;
        std::vector<std::pair<int, std::string>> texts; // item texts when shown
    };
    void answer(int templateId, int button, std::vector<std::pair<int, std::string>> texts = {});
    int answerModal(Dialog& dialog) override;
    void modelessOpened(Dialog& dialog) override;

    const std::vector<Seen>& seen() const { return seen_; }
    // Answers that named another dialog than the one shown (it was cancelled instead).
    int mismatches() const { return mismatches_; }
    std::size_t pending() const { return answers_.size() - next_; }

private:
    std::vector<Answer> answers_;
    std::size_t next_ = 0;
    std::vector<Seen> seen_;
    int mismatches_ = 0;
};

class Dialogs
{
public:
    // Null for an unknown number.
    static const DialogTemplate* findTemplate(int templateId);
    using Ended = std::function<void(int result)>;
    // Opens a modal dialog and hands its result to ended, once, when a button ends it
    // (kDialogFailed for an unknown template or a dialog that nobody ends). Without a handler a
    // button ends the dialog with its own id. A responder answers inside this call, and so does
    // the Cancel of a dialog that cannot be shown; a dialog shown on a display waits for the
    // user, who answers from the parent's event handling while the host's run loop goes on, and
    // the parent's window takes no input meanwhile. Answers the dialog while it waits (destroy
    // closes it without calling ended), null when ended has run already.
    static Dialog* openModal(int templateId, Window* parent, DialogHandler* handler, Ended ended);
    // Opens a modeless dialog (owned here until destroyed); null for an unknown template.
    static Dialog* openModeless(int templateId, Window* parent, DialogHandler* handler);
    // Closes a modeless dialog; null or an already closed dialog is ignored.
    static void destroy(Dialog* dialog);
    // Presses a button of an open dialog; false when it is closed or has no such button.
    static bool press(Dialog* dialog, int buttonId);
    static std::vector<Dialog*> openDialogs();
    // The most recently opened dialog of that template still open, or null.
    static Dialog* findOpen(int templateId);
    // Installs a responder (null: the default, which cancels) and returns the previous one.
    static DialogResponder* setResponder(DialogResponder* responder);

private:
    static bool pressButton(Dialog& dialog, int buttonId);
    static void closeView(Dialog& dialog);
    // A modal dialog that waited for the user has ended: it closes, then its callback runs.
    static void finishWaiting(Dialog& dialog);
};
} // namespace QZ_Platform
