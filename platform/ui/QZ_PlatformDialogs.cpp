// Dialog boxes as data: templates, items, answers and modal runs.
#include "QZ_PlatformDialogs.h"

#include "QZ_PlatformDialogTemplates.h"
#include "QZ_PlatformWindow.h"
#include "QZ_PlatformX11Dialog.h"

#include <algorithm>

namespace QZ_Platform
{
namespace
{
// A modal dialog whose buttons never end it gives up after this many answers.
constexpr int kMaxModalAnswers = 16;

// Answers modal dialogs when no responder is installed and no desktop view could be opened.
DialogResponder defaultResponder;
// Not owned: whoever installs a responder keeps it alive until it is replaced. While one is set,
// no desktop views are opened.
DialogResponder* installedResponder = nullptr;

// Open dialogs in order of opening. Being on this list is what makes a pointer from a caller
// usable.
std::vector<Dialog*>& openList()
{
    static std::vector<Dialog*> dialogs;
    return dialogs;
}

// Compares addresses without reading through the pointer, so press and destroy can turn down null
// or a dialog that is already deleted.
bool isOpenDialog(const Dialog* dialog)
{
    const auto& list = openList();
    return dialog && std::find(list.begin(), list.end(), dialog) != list.end();
}

void forget(Dialog* dialog)
{
    auto& list = openList();
    list.erase(std::remove(list.begin(), list.end(), dialog), list.end());
}

bool isButton(DialogItemKind kind)
{
    return kind == DialogItemKind::Button || kind == DialogItemKind::DefaultButton;
}
} // namespace

// Copies the items, because their texts change while the dialog is open, but keeps only a pointer
// to the template, which must outlive the dialog. templateText still finds the starting texts
// there.
Dialog::Dialog(const DialogTemplate& dialogTemplate, Window* parent, DialogHandler* handler, bool modal)
    : template_(&dialogTemplate), parent_(parent), handler_(handler), modal_(modal)
{
    for (int i = 0; i < dialogTemplate.itemCount; ++i)
    {
        const DialogItemTemplate& item = dialogTemplate.items[i];
        items_.push_back({item.id, item.kind, item.text});
    }
    if (parent)
        position_ = parent->screenOrigin();
}

bool Dialog::hasItem(int id) const
{
    return id != -1 && std::any_of(items_.begin(), items_.end(), [id](const Item& item) { return item.id == id; });
}

// A negative maxChars means the whole text; otherwise at most that many bytes are returned, so 3
// of "Preset" gives "Pre". An unknown id and -1 give "".
std::string Dialog::itemText(int id, int maxChars) const
{
    for (const Item& item : items_)
        if (item.id == id && id != -1)
            return maxChars < 0 ? item.text : item.text.substr(0, std::size_t(maxChars));
    return {};
}

// For changes made by code: the view is told, the handler is not. takeEdit is the opposite way
// round, for what the user typed.
bool Dialog::setItemText(int id, std::string_view text)
{
    for (Item& item : items_)
        if (item.id == id && id != -1)
        {
            item.text = std::string(text);
            if (view_)
                view_->itemTextChanged(id);
            return true;
        }
    return false;
}

bool Dialog::focusItem(int id)
{
    if (!hasItem(id))
        return false;
    focused_ = id;
    if (view_)
        view_->focusChanged();
    return true;
}

void Dialog::setPosition(PixelPoint position)
{
    position_ = position;
    if (view_)
        view_->positionChanged();
}

// Only records the result. pressButton and openModal look at ended_ once the handler has returned
// and do the closing, so a handler can go on using the dialog after this call.
void Dialog::end(int result)
{
    ended_ = true;
    result_ = result;
}

int DialogResponder::answerModal(Dialog& dialog)
{
    (void)dialog;
    return kDialogItemCancel;
}

// Answers are used in the order they were added. A templateId of 0 fits whichever dialog comes
// next.
void ScriptedDialogResponder::answer(int templateId, int button, std::vector<std::pair<int, std::string>> texts)
{
    answers_.push_back({templateId, button, std::move(texts)});
}

namespace
{
std::vector<std::pair<int, std::string>> itemTexts(const Dialog& dialog)
{
    std::vector<std::pair<int, std::string>> texts;
    const DialogTemplate& t = dialog.dialogTemplate();
    for (int i = 0; i < t.itemCount; ++i)
        if (t.items[i].id != -1)
            texts.emplace_back(t.items[i].id, dialog.itemText(t.items[i].id));
    return texts;
}
} // namespace

// Each call is recorded, so a dialog that stays open after a button is seen again with its texts
// at that time. Without answers left it cancels.
int ScriptedDialogResponder::answerModal(Dialog& dialog)
{
    seen_.push_back({dialog.templateId(), dialog.caption(), true, itemTexts(dialog)});
    if (next_ >= answers_.size())
        return kDialogItemCancel;
    const Answer& a = answers_[next_];
    // An answer for another template is kept, as next_ does not move, and waits for its dialog
    // while this one is cancelled.
    if (a.templateId != 0 && a.templateId != dialog.templateId())
    {
        ++mismatches_;
        return kDialogItemCancel;
    }
    ++next_;
    // The texts go in before openModal presses the button, so the handler reads them as if typed.
    for (const auto& [id, text] : a.texts)
        dialog.setItemText(id, text);
    return a.button;
}

void ScriptedDialogResponder::modelessOpened(Dialog& dialog)
{
    seen_.push_back({dialog.templateId(), dialog.caption(), false, itemTexts(dialog)});
}

const DialogTemplate* Dialogs::findTemplate(int templateId)
{
    for (const DialogTemplate& t : kDialogTemplates)
        if (t.id == templateId)
            return &t;
    return nullptr;
}

// Returns the previous responder so that the caller can put it back; null returns to desktop
// views.
DialogResponder* Dialogs::setResponder(DialogResponder* responder)
{
    DialogResponder* previous = installedResponder;
    installedResponder = responder;
    return previous;
}

bool Dialog::refusesPaste(int itemId, std::string_view text)
{
    return open_ && handler_ && hasItem(itemId) && handler_->pasteRefused(*this, itemId, text);
}

bool Dialog::takeEdit(int id, std::string_view text)
{
    const auto it =
        std::find_if(items_.begin(), items_.end(), [id](const Item& item) { return item.id == id; });
    if (id == -1 || it == items_.end())
        return false;
    // The view shows the text already.
    it->text = std::string(text);
    // The text is stored first, so a handler that calls itemText from itemEdited gets the new one.
    if (open_ && handler_)
        handler_->itemEdited(*this, id);
    return true;
}

std::string Dialog::templateText(int id) const
{
    for (int i = 0; i < template_->itemCount; ++i)
        if (template_->items[i].id == id && id != -1)
            return template_->items[i].text;
    return {};
}

// Runs one press and afterwards any closing it led to. False means the dialog is closed or the id
// is not one of its buttons. The dialog may be deleted by the time true is returned. Without a
// handler, a modal dialog ends with the button's id and a modeless one does nothing.
bool Dialogs::pressButton(Dialog& dialog, int buttonId)
{
    const auto it = std::find_if(dialog.items_.begin(), dialog.items_.end(),
                                 [buttonId](const Dialog::Item& item) { return item.id == buttonId; });
    if (!dialog.open_ || it == dialog.items_.end() || !isButton(it->kind))
        return false;
    // While busy_ is above 0, destroy and finishWaiting close the dialog but leave the object
    // alive, so it can still be read after the handler returns.
    ++dialog.busy_;
    if (dialog.handler_)
        dialog.handler_->buttonPressed(dialog, buttonId);
    else if (dialog.modal_)
        dialog.end(buttonId);
    --dialog.busy_;
    // whenEnded_ is set only for a modal dialog waiting for its user. The second branch deletes a
    // dialog that was closed during the press, once the outermost press is over; under openModal
    // the extra hold keeps busy_ above 0 and the deletion is left to it.
    if (dialog.open_ && dialog.ended_ && dialog.whenEnded_)
        finishWaiting(dialog);
    else if (!dialog.open_ && dialog.busy_ == 0)
        delete &dialog;
    return true;
}

void Dialogs::finishWaiting(Dialog& dialog)
{
    // Callback and result are taken out first, because the dialog may be deleted before they are
    // used. Clearing whenEnded_ also keeps an outer press from finishing the dialog twice.
    Ended ended = std::move(dialog.whenEnded_);
    dialog.whenEnded_ = nullptr;
    const int result = dialog.result_;
    forget(&dialog);
    dialog.open_ = false;
    closeView(dialog);
    if (dialog.busy_ == 0)
        delete &dialog;
    // Last: the caller may open the next dialog from here.
    if (ended)
        ended(result);
}

// Returns the dialog if it now waits for the user, with ended called later. Otherwise the run is
// over on return: ended has been called and the result is null. An unknown template also reports
// through ended, with kDialogFailed.
Dialog* Dialogs::openModal(int templateId, Window* parent, DialogHandler* handler, Ended ended)
{
    const DialogTemplate* t = findTemplate(templateId);
    if (!t)
    {
        if (ended)
            ended(kDialogFailed);
        return nullptr;
    }
    auto* dialog = new Dialog(*t, parent, handler, true);
    openList().push_back(dialog);
    // Held until this call is done with it, whatever the procedure closes.
    ++dialog->busy_;
    if (handler)
        handler->dialogOpened(*dialog);
    // dialogOpened may already have destroyed the dialog, hence the test of open_; the hold on
    // busy_ keeps that read valid.
    if (dialog->open_ && !installedResponder)
        dialog->view_ = X11::openDesktopDialog(*dialog);
    if (dialog->view_ && dialog->open_ && !dialog->ended_)
    {
        // The user answers later: the press that ends it closes it and calls back.
        dialog->whenEnded_ = ended ? std::move(ended) : Ended([](int) {});
        // Gives up the hold, so that the press that ends the dialog can delete it.
        --dialog->busy_;
        return dialog;
    }
    DialogResponder* responder = installedResponder ? installedResponder : &defaultResponder;
    // Stops when the dialog ends or is destroyed, when the answer is not one of its buttons, or
    // after kMaxModalAnswers presses. If end was never called, the result is kDialogFailed.
    for (int round = 0; round < kMaxModalAnswers && dialog->open_ && !dialog->ended_; ++round)
        if (!pressButton(*dialog, responder->answerModal(*dialog)))
            break;
    const int result = dialog->ended_ ? dialog->result_ : kDialogFailed;
    forget(dialog);
    dialog->open_ = false;
    closeView(*dialog);
    delete dialog;
    if (ended)
        ended(result);
    return nullptr;
}

Dialog* Dialogs::openModeless(int templateId, Window* parent, DialogHandler* handler)
{
    const DialogTemplate* t = findTemplate(templateId);
    if (!t)
        return nullptr;
    Dialog* dialog = new Dialog(*t, parent, handler, false);
    openList().push_back(dialog);
    if (handler)
        handler->dialogOpened(*dialog);
    // Nothing holds busy_ here, so a handler that destroys the dialog while it opens deletes it at
    // once. The list is asked before the pointer is used, and again before it is returned.
    if (isOpenDialog(dialog))
    {
        if (installedResponder)
            installedResponder->modelessOpened(*dialog);
        else if (!(dialog->view_ = X11::openDesktopDialog(*dialog)))
            defaultResponder.modelessOpened(*dialog);
    }
    return isOpenDialog(dialog) ? dialog : nullptr;
}

// Closes without a result: whenEnded_ is dropped, so the callback of a waiting modal dialog is not
// called. During a press the deletion is left to pressButton or openModal.
void Dialogs::destroy(Dialog* dialog)
{
    if (!isOpenDialog(dialog))
        return;
    forget(dialog);
    dialog->open_ = false;
    dialog->whenEnded_ = nullptr;
    closeView(*dialog);
    if (dialog->busy_ == 0)
        delete dialog;
}

void Dialogs::closeView(Dialog& dialog)
{
    DialogView* view = dialog.view_;
    // Cleared before the view is told, so a call back into the dialog from dialogClosed finds no
    // view to notify.
    dialog.view_ = nullptr;
    if (view)
        view->dialogClosed();
}

bool Dialogs::press(Dialog* dialog, int buttonId)
{
    return isOpenDialog(dialog) && pressButton(*dialog, buttonId);
}

// A copy, so the caller can close dialogs while going through it; the pointers in it do not keep
// dialogs alive.
std::vector<Dialog*> Dialogs::openDialogs()
{
    return openList();
}

// Searches from the end, so of several dialogs with the same template the one opened last is
// found.
Dialog* Dialogs::findOpen(int templateId)
{
    const auto& list = openList();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if ((*it)->templateId() == templateId)
            return *it;
    return nullptr;
}
} // namespace QZ_Platform
