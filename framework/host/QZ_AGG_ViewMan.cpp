// The host-side view manager: its context, graphics, drags, preset dialogs, text input, menus, clipboard.
#include "QZ_AGG_ViewMan.h"

#include "QZ_AGG_Context.h"
#include "QZ_AGG_Graphic.h"
#include "QZ_GuiMessage.h"
#include "QZ_ImageFolderScan.h"
#include "QZ_MenuItem.h"
#include "QZ_Platform.h"
#include "QZ_PlatformClipboard.h"
#include "QZ_PlatformDialogs.h"
#include "QZ_PlatformMenus.h"
#include "QZ_PlatformNotices.h"
#include "QZ_PlatformWindow.h"
#include "QZ_PlatformWindowClass.h"
#include "QZ_PresetName.h"
#include "QZ_STD.h"
#include "QZ_TextInputBuffer.h"
#include "QZ_View_ControlsRegistrar.h"
#include "QZ_ViewControl.h"
#include "QZ_View_Interface.h"
#include "QZ_WindowsWindow.h"

#include <vector>

namespace
{
// Item flags share one word with a menu number in the low byte. For example, 0x10000 opens a
// submenu inside menu 0 (the root), and 0x40001 is a checked entry inside menu 1, the first
// submenu opened.
constexpr std::uint32_t kMenuSubmenu = 0x10000;
constexpr std::uint32_t kMenuChecked = 0x40000;

// Answers of the Preset exists dialog's buttons, as the dialog ends.
constexpr int kEndBackupSave = 1;
constexpr int kEndOverwrite = 2;
constexpr int kEndCancel = 3;

// Callback for the folder scan, turning each image into a graphic through createGraphic. The cast
// is unchecked, so the owner handed to the scan must belong to a QZ_AGG_ViewMan; scanImages passes
// itself.
QZ_Graphic* makeGraphic(QZ_GuiObjectOwner* owner, const char* path, const char* fileName, int index)
{
    return static_cast<QZ_AGG_ViewMan*>(owner->getOwnerViewMan())->createGraphic(path, fileName, index);
}

// Dialog units to pixels at the dialogs' 8-point font.
QZ_Platform::PixelPoint dialogSize(const QZ_Platform::DialogTemplate& t)
{
    // One horizontal unit is 6/4 pixel and one vertical unit 13/8, so a template of 200 by 80
    // units becomes 300 by 130 pixels.
    return {t.width * 3 / 2, t.height * 13 / 8};
}
} // namespace

// The dialog procedure of the three dialogs.
class QZ_AGG_ViewMan::DialogProcedure : public QZ_Platform::DialogHandler
{
public:
    // Holds a reference to the view manager, which creates this handler once for all its dialogs
    // and deletes it only after they are closed.
    explicit DialogProcedure(QZ_AGG_ViewMan& owner) : owner(owner) {}

    void dialogOpened(QZ_Platform::Dialog& dialog) override
    {
        if (dialog.templateId() == QZ_Platform::kDialogSavePreset)
            centreOnParent(dialog);
        dialog.focusItem(QZ_Platform::kDialogItemText);
    }

    // Maps a button to the end of its dialog. The modal one ends with a result code that
    // askPresetExists translates. The modeless ones are destroyed here, after which the dialog
    // reference is dead and only the owner may be used.
    void buttonPressed(QZ_Platform::Dialog& dialog, int itemId) override
    {
        switch (dialog.templateId())
        {
        case QZ_Platform::kDialogPresetExists:
            if (itemId == QZ_Platform::kDialogItemBackupSave)
                dialog.end(kEndBackupSave);
            else if (itemId == QZ_Platform::kDialogItemOverwrite)
                dialog.end(kEndOverwrite);
            else if (itemId == QZ_Platform::kDialogItemCancel)
                dialog.end(kEndCancel);
            return;
        case QZ_Platform::kDialogSavePreset:
            // Other item ids also arrive here and must not close the dialog.
            if (itemId != QZ_Platform::kDialogItemOk && itemId != QZ_Platform::kDialogItemCancel)
                return;
            if (itemId == QZ_Platform::kDialogItemOk)
            {
                const std::string name = dialog.itemText(QZ_Platform::kDialogItemText, kPresetNameChars);
                // A refused name returns before anything is destroyed, so the dialog stays open
                // with the reason shown.
                if (refused(dialog, QZ_PresetName::typedNameProblem(name.c_str())))
                    return;
                // The owner drops its pointer before the dialog is destroyed, so a later
                // closeDialog cannot destroy it a second time. The name was copied out beforehand,
                // because the save runs when the dialog no longer exists.
                owner.forgetDialog(&dialog);
                QZ_Platform::Dialogs::destroy(&dialog);
                // OK with an empty name closes the dialog without saving.
                if (!name.empty())
                    owner.savePresetAs(name.c_str());
                return;
            }
            owner.forgetDialog(&dialog);
            QZ_Platform::Dialogs::destroy(&dialog);
            return;
        case QZ_Platform::kDialogEnterTextLine:
        case QZ_Platform::kDialogEnterTextLines:
            if (itemId != QZ_Platform::kDialogItemOk && itemId != QZ_Platform::kDialogItemCancel)
                return;
            if (itemId == QZ_Platform::kDialogItemOk)
            {
                const std::string text = dialog.itemText(QZ_Platform::kDialogItemText, QZ_TextInputBuffer::kSize - 1);
                // The control that asked for the text decides what is acceptable; with no control
                // the text is taken unchecked.
                if (QZ_ViewControl* control = owner.getTextInputControl();
                    control && refused(dialog, control->textInputProblem(text.c_str())))
                    return;
                // The text is parked in the shared buffer because the dialog is destroyed before
                // endTextInput copies it to the target.
                QZ_TextInputBuffer::set(text.c_str());
            }
            owner.forgetDialog(&dialog);
            QZ_Platform::Dialogs::destroy(&dialog);
            // Must come after forgetDialog: endTextInput runs abortTextInput, which calls
            // closeDialog and has to find no open dialog there.
            owner.endTextInput(itemId == QZ_Platform::kDialogItemOk);
            return;
        default:
            return;
        }
    }

    // A name pasted with a tab or a line break inside is refused whole, with the reason, where
    // the edit would drop the tab or cut at the break.
    bool pasteRefused(QZ_Platform::Dialog& dialog, int itemId, std::string_view text) override
    {
        if (itemId != QZ_Platform::kDialogItemText)
            return false;
        const std::string pasted(text);
        switch (dialog.templateId())
        {
        case QZ_Platform::kDialogSavePreset:
            return refused(dialog, QZ_PresetName::typedNameProblem(pasted.c_str()));
        case QZ_Platform::kDialogEnterTextLine:
            if (QZ_ViewControl* control = owner.getTextInputControl())
                return refused(dialog, control->textInputProblem(pasted.c_str()));
            return false;
        // The multi-line text dialog lands here, so line breaks may be pasted into it.
        default:
            return false;
        }
    }

    // The reason a name was refused stands until the user changes the name: the line then asks
    // again as the dialog first did.
    void itemEdited(QZ_Platform::Dialog& dialog, int itemId) override
    {
        if (itemId != QZ_Platform::kDialogItemText || !dialog.hasItem(QZ_Platform::kDialogItemPrompt))
            return;
        const std::string asked = dialog.templateText(QZ_Platform::kDialogItemPrompt);
        // The prompt is rewritten only when it differs from the template's text, so ordinary
        // typing leaves it untouched.
        if (dialog.itemText(QZ_Platform::kDialogItemPrompt) != asked)
            dialog.setItemText(QZ_Platform::kDialogItemPrompt, asked);
    }

private:
    // A text the dialog cannot take: it says why above or below the edit, whose text is selected
    // for the user to type over, and stays open.
    static bool refused(QZ_Platform::Dialog& dialog, const char* why)
    {
        // A null reason means the text is acceptable. Callers go on when this returns false and
        // must leave the dialog open when it returns true.
        if (!why)
            return false;
        QZ_STD::traceString("refused in the dialog: %s", why);
        dialog.setItemText(QZ_Platform::kDialogItemPrompt, why);
        dialog.focusItem(QZ_Platform::kDialogItemText);
        return true;
    }

    // Without a parent window a 1920 by 1080 area stands in for the screen. A 300 by 130 dialog
    // then goes to x = (1920 - 300) / 2 = 810 and y = (1080 - 130) / 2 = 475.
    static void centreOnParent(QZ_Platform::Dialog& dialog)
    {
        const QZ_Platform::PixelPoint size = dialogSize(dialog.dialogTemplate());
        QZ_Platform::PixelRect area{0, 0, 1920, 1080};
        if (QZ_Platform::Window* parent = dialog.parent())
            area = parent->screenRect();
        dialog.setPosition({area.x + (area.width - size.x) / 2, area.y + (area.height - size.y) / 2});
    }

    QZ_AGG_ViewMan& owner;
};

// The parent handle is kept as the fallback owner for dialogs and menus. The context and the
// dialog handler made here are owned and freed by the destructor, and addNoticeShower is balanced
// there by removeNoticeShower.
QZ_AGG_ViewMan::QZ_AGG_ViewMan(QZ_View_Interface* viewInterface, void* hostValue, void* owner, void* parent)
    : QZ_ViewMan(viewInterface, hostValue, owner), parentWindow(parent)
{
    context = new QZ_AGG_Context(reinterpret_cast<std::intptr_t>(parent));
    dialogProcedure = new DialogProcedure(*this);
    QZ_Platform::addNoticeShower();
}

// Order matters: the menu and both kinds of dialog go first, because their callbacks hold this
// object or the dialog handler. Only then are the handler and the context deleted.
QZ_AGG_ViewMan::~QZ_AGG_ViewMan()
{
    QZ_STD::trace("QZ_AGG_ViewMan::~QZ_AGG_ViewMan()");
    QZ_Platform::removeNoticeShower();
    stopImageLoader();
    dismissMenu();
    closeDialog();
    // The save that asked goes nowhere: nothing is written.
    closePresetExists();
    delete dialogProcedure;
    dialogProcedure = nullptr;
    delete context;
    context = nullptr;
}

void QZ_AGG_ViewMan::onTimer()
{
    std::string title;
    std::string text;
    // Takes waiting notices until none is left, so several that arrived between two ticks are
    // handled in one. With no notice box factory registered, a notice is taken but not shown.
    while (QZ_Platform::takeNotice(title, text))
    {
        if (QZ_NoticeBoxFactory makeBox = QZ_View_ControlsRegistrar::getNoticeBox())
            showMessageBox(makeBox(this, title.c_str(), text.c_str()));
    }
    QZ_ViewMan::onTimer();
}

// --- drawing -------------------------------------------------------------------------------------------

void QZ_AGG_ViewMan::initialize(QZ_Rect* newBounds)
{
    QZ_ViewMan::initialize(newBounds);
    // Null bounds keep the previous ones; the context is updated in either case.
    if (newBounds)
        bounds = *newBounds;
    updateContextSize();
}

// Passes the current bounds and the font folder to the context. A missing font path is passed as
// an empty string, so the context does not receive null.
void QZ_AGG_ViewMan::updateContextSize()
{
    if (!context)
        return;
    context->setBounds(bounds);
    const char* fonts = getPath(kPathFonts);
    context->setFontFolder(fonts ? fonts : "");
}

QZ_Context* QZ_AGG_ViewMan::getContext()
{
    return context;
}

QZ_Graphic* QZ_AGG_ViewMan::createGraphic(const char* path, const char* fileName, int index)
{
    return new QZ_AGG_Graphic(this, path, fileName, index);
}

void QZ_AGG_ViewMan::scanImages(const char* folder, int index)
{
    // A null folder means the configured image path, and the scan is skipped if that is unset or
    // empty.
    if (!folder)
    {
        folder = getPath(kPathImages);
        if (!folder || !*folder)
            return;
    }
    QZ_scanImageFolder(this, folder, index, processDescription.productName, makeGraphic);
}

// --- input -----------------------------------------------------------------------------------------------

bool QZ_AGG_ViewMan::takeDoubleClick(const QZ_Point& point)
{
    // A press counts as a double click when it hits exactly the same point as the stored press
    // within the system's double-click time. With a limit of 500 ms, presses at 0 and 300 ms
    // match, while one at 600 ms is stored as a new first press. A match leaves the stored press
    // unchanged.
    const std::uint32_t now = QZ_Platform::tickCount();
    if (hasLastPress && point.x == lastPressX && now - lastPressTime <= QZ_Platform::inputSettings().doubleClickMilliseconds &&
        point.y == lastPressY)
        return true;
    lastPressX = point.x;
    lastPressY = point.y;
    lastPressTime = now;
    hasLastPress = true;
    return false;
}

// Runs a drag and returns whether the cursor ended more than 5 pixels from where it started.
bool QZ_AGG_ViewMan::beginDragDrop(QZ_ViewControl* control, int type, int size, void* data)
{
    QZ_STD::trace("init DragDrop Win");
    if (control)
    {
        int ownSize = 0;
        // Data supplied by the control replaces the caller's data and size together; the type
        // remains the caller's.
        if (void* own = control->getDragData(ownSize))
        {
            data = own;
            size = ownSize;
        }
    }
    // Read before startDrag, which returns only when the drag is over, so the two positions span
    // the whole drag.
    const QZ_Platform::PixelPoint before = QZ_Platform::cursorPosition();
    if (dragStarter)
        dragStarter->startDrag(type, size, data);
    else
        QZ_STD::trace("NO DRAG AND DROP HANDLER! (vst3?)");
    // The drag's own loop took the release: the press it began with is over.
    QZ_WindowsWindow::clearBusyFlags();
    const QZ_Platform::PixelPoint after = QZ_Platform::cursorPosition();
    const long dx = long(after.x) - long(before.x);
    const long dy = long(after.y) - long(before.y);
    // Compares squared distances, avoiding a root: a move of (3, 4) gives 25 and returns false,
    // (4, 4) gives 32 and returns true.
    return dx * dx + dy * dy > 25;
}

// --- preset name and dialogs -------------------------------------------------------------------------

void QZ_AGG_ViewMan::presetNameChanged()
{
    // Without a registered listener the info displays (the display chain) show the name.
    QZ_ViewControl* listener = presetNameListener ? presetNameListener : displayChainHead;
    if (!listener || !viewInterface)
        return;
    const char* name = viewInterface->getCurrentPresetName(nullptr);
    // A missing name is sent as an empty string. The const_cast only fits the message's signature,
    // so receivers must treat the text as read-only.
    listener->receiveMessage(this, QZ_GuiMessage::kPresetNameChanged, 0, const_cast<char*>(name ? name : ""));
}

void QZ_AGG_ViewMan::forgetControl(QZ_ViewControl* control)
{
    if (control && control == presetNameListener)
        presetNameListener = nullptr;
    // A choice must not reach a control that is gone.
    if (control && control == getMenuTarget())
        dismissMenu();
    QZ_ViewMan::forgetControl(control);
}

QZ_Platform::Window* QZ_AGG_ViewMan::getParentPlatformWindow() const
{
    // Dialogs belong to the host's window the view interface names, else to the editor's parent.
    void* native = viewInterface ? viewInterface->getNativeWindow() : nullptr;
    return QZ_Platform::Window::fromHandle(reinterpret_cast<QZ_Platform::WindowHandle>(native ? native : parentWindow));
}

// Drops the pointer without destroying the dialog, for a caller that destroys it itself. A
// different dialog held in openDialog is left alone.
void QZ_AGG_ViewMan::forgetDialog(QZ_Platform::Dialog* dialog)
{
    if (openDialog == dialog)
        openDialog = nullptr;
}

void QZ_AGG_ViewMan::closeDialog()
{
    QZ_Platform::Dialog* dialog = openDialog;
    // Cleared before the destroy, so a call that comes back in here meanwhile finds nothing to
    // close.
    openDialog = nullptr;
    if (!dialog)
        return;
    QZ_Platform::Dialogs::destroy(dialog);
}

void QZ_AGG_ViewMan::showSavePresetDialog(const char* module)
{
    QZ_ViewMan::showSavePresetDialog(module);
    openSavePresetDialog();
}

void QZ_AGG_ViewMan::openSavePresetDialog()
{
    // The save dialog and the text dialogs share openDialog. A running text input is aborted
    // first, because closing only its dialog would leave textInputOpen set and block every later
    // beginTextInput.
    if (textInputOpen)
        abortTextInput();
    closeDialog();
    openDialog = QZ_Platform::Dialogs::openModeless(QZ_Platform::kDialogSavePreset, getParentPlatformWindow(),
                                                    dialogProcedure);
    if (!openDialog)
        return;
    const char* name = viewInterface ? viewInterface->getCurrentPresetName(nullptr) : nullptr;
    // A null or empty current name is offered as "untitled".
    openDialog->setItemText(QZ_Platform::kDialogItemText, name && *name ? name : "untitled");
    QZ_STD::trace("NO META DATA");
}

void QZ_AGG_ViewMan::savePresetAs(const char* name)
{
    if (viewInterface)
        viewInterface->savePresetAs(name, false);
}

void QZ_AGG_ViewMan::askPresetExists(const char* presetName, PresetExistsAnswer answered)
{
    (void)presetName;
    // Only one such question stands at a time; an earlier one is closed before the new one opens.
    closePresetExists();
    QZ_Platform::Dialog* waiting = QZ_Platform::Dialogs::openModal(
        QZ_Platform::kDialogPresetExists, getParentPlatformWindow(), dialogProcedure,
        [this, answered = std::move(answered)](int result) {
            // Cleared before the answer is passed on, so the receiver may ask again and have its
            // new dialog remembered.
            presetExistsDialog = nullptr;
            // Cancel, and a dialog that could not be shown: keep the stored preset.
            const int answer = result == kEndBackupSave ? 1 : result == kEndOverwrite ? 2 : 0;
            if (answered)
                answered(answer);
        });
    if (waiting)
        presetExistsDialog = waiting;
}

void QZ_AGG_ViewMan::closePresetExists()
{
    QZ_Platform::Dialog* dialog = presetExistsDialog;
    // Cleared before the destroy, as in closeDialog, so that no pointer to the dying dialog
    // remains.
    presetExistsDialog = nullptr;
    QZ_Platform::Dialogs::destroy(dialog);
}

bool QZ_AGG_ViewMan::handleMouseDown(float point[2], std::uint32_t modifiers)
{
    // The second press of a double click goes to handleDoubleClick instead of the base's press
    // handling, and false is returned. A null point skips the check and goes straight to the base.
    if (point && takeDoubleClick(QZ_Point{point[0], point[1]}))
    {
        handleDoubleClick(point, modifiers);
        return false;
    }
    return QZ_ViewMan::handleMouseDown(point, modifiers);
}

void QZ_AGG_ViewMan::beginTextInput(QZ_ViewControl* control, std::int32_t maxLength, char* text, void* value,
                                    bool multiLine)
{
    // Text inputs do not nest: a second request is traced and dropped, leaving the first one's
    // target intact.
    if (textInputOpen || getTextInputDepth() > 0)
    {
        QZ_STD::trace("not starting new text input, because there seems to be one other open input window");
        return;
    }
    // The dialog opens first, so the base does not start an input that has no window to end it.
    if (!openTextInputDialog(control, text, maxLength, multiLine))
        return;
    QZ_ViewMan::beginTextInput(control, maxLength, text, value, multiLine);
}

// Ends the input without writing to the target. endTextInput also finishes through here, so this
// is the one place that clears the text state and tells the base.
void QZ_AGG_ViewMan::abortTextInput()
{
    QZ_STD::trace("QZ_AGG_ViewMan::abortTextInput");
    closeDialog();
    textInputOpen = false;
    textTarget = nullptr;
    textLength = 0;
    QZ_ViewMan::abortTextInput();
}

bool QZ_AGG_ViewMan::openTextInputDialog(QZ_ViewControl* control, char* text, int length, bool multiLine)
{
    // Also closes a save dialog that is still open, since both use openDialog.
    closeDialog();
    openDialog = QZ_Platform::Dialogs::openModeless(
        multiLine ? QZ_Platform::kDialogEnterTextLines : QZ_Platform::kDialogEnterTextLine, getParentPlatformWindow(),
        dialogProcedure);
    if (!openDialog)
        return false;
    if (control)
    {
        const QZ_Rect& r = control->getBounds();
        const QZ_Platform::PixelPoint at = openDialog->position();
        // Shifts the dialog from its initial position by the control's origin, with fractions cut
        // off: a dialog at (100, 50) and a control at (20.7, 30.2) give (120, 80).
        openDialog->setPosition({at.x + int(r.x), at.y + int(r.y)});
    }
    textInputOpen = true;
    // The caller's buffer is kept by pointer, not copied, so it must stay valid until the input is
    // accepted or aborted.
    textTarget = text;
    textLength = length;
    QZ_TextInputBuffer::fill(text, length);
    openDialog->setItemText(QZ_Platform::kDialogItemText, QZ_TextInputBuffer::get());
    return true;
}

void QZ_AGG_ViewMan::endTextInput(bool accepted)
{
    // Only OK writes: Cancel leaves the target as it was, also when "..." stood for no text.
    if (accepted && textTarget)
        QZ_TextInputBuffer::copyTo(textTarget, textLength);
    abortTextInput();
}

// --- menus -----------------------------------------------------------------------------------------------

QZ_Platform::Menu QZ_AGG_ViewMan::buildPopupMenu(const std::vector<PopupItem>& items)
{
    QZ_Platform::Menu root;
    // Menus are numbered in the order they are opened: 0 is the root, and each submenu item
    // appends the next number. An item can therefore only name a menu opened earlier in the list.
    std::vector<QZ_Platform::Menu*> menus{&root};
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        const PopupItem& item = items[i];
        const std::size_t number = item.flags & 0xFF;
        if (item.text == "-")
        {
            root.addSeparator();
            continue;
        }
        if (number >= menus.size())
        {
            QZ_STD::trace("QZ_AGG_ViewMan::runMenu: item %d names missing menu %d", int(i + 1), int(number));
            continue;
        }
        if (item.flags & kMenuSubmenu)
            menus.push_back(&menus[number]->addSubmenu(item.text));
        else
            menus[number]->addItem(item.text, int(i + 1), (item.flags & kMenuChecked) != 0);
    }
    return root;
}

bool QZ_AGG_ViewMan::runMenu()
{
    std::vector<PopupItem> items;
    const int count = getMenuItemCount();
    items.reserve(std::size_t(count > 0 ? count : 0));
    // Entry 0 is the table's head, whose value finishMenu passes with the command; the visible
    // items start at 1.
    for (int i = 1; i <= count; ++i)
    {
        const QZ_MenuItem* item = getMenuItem(i);
        // A missing item becomes an empty entry instead of being left out, which keeps the later
        // command ids in step with the table.
        items.push_back({item && item->text ? item->text : "", item ? item->flags : 0u});
    }
    dismissMenu();
    // The choice may come inside this call (scripted, or no display) or later from the host's
    // run loop; either way it is dispatched and the menu ended in the same order.
    menuTicket = -1;
    const int ticket = QZ_Platform::Menus::popupLater(buildPopupMenu(items), getParentPlatformWindow(),
                                                      QZ_Platform::cursorPosition(),
                                                      [this](int chosen) { finishMenu(chosen); });
    // menuTicket is -1 while the popup is being opened, 0 when there is none and positive when one
    // is waiting. If the choice already came inside popupLater, finishMenu has changed the value,
    // and storing this ticket would revive a finished menu.
    if (menuTicket == -1)
        menuTicket = ticket;
    // The result does not carry the choice, which reaches its target only through finishMenu.
    return false;
}

void QZ_AGG_ViewMan::finishMenu(int chosen)
{
    // Reset before the dispatch, so a nonzero ticket afterwards shows that the command opened
    // another menu.
    menuTicket = 0;
    // Zero or less means nothing was chosen: no command is sent, but the menu is still ended
    // below.
    if (chosen > 0)
    {
        QZ_Point point = getMenuPoint();
        const QZ_MenuItem* head = getMenuItem(0);
        dispatchMenuCommand(getMenuTarget(), &point, head ? head->value : 0, chosen,
                            const_cast<QZ_MenuItem*>(getMenuItem(chosen)));
    }
    // A command that opened the next menu owns the table now; its own end comes with its choice.
    if (menuTicket == 0)
        endMenu();
}

int QZ_AGG_ViewMan::beginMenu(QZ_ViewControl* target, const QZ_Point& point, int value)
{
    // The old popup must go before the table is refilled, since finishMenu looks a choice up in
    // whatever table is current at that moment.
    dismissMenu();
    return QZ_ViewMan::beginMenu(target, point, value);
}

bool QZ_AGG_ViewMan::isMenuOpen() const
{
    // A ticket of -1, a popup still being opened, counts as not open.
    return menuTicket > 0 && QZ_Platform::Menus::isOpen(menuTicket);
}

void QZ_AGG_ViewMan::dismissMenu()
{
    const int ticket = menuTicket;
    // Cleared before the popup is dismissed, so code reached from the dismissal sees no menu. Only
    // a positive ticket names a popup that can be dismissed.
    menuTicket = 0;
    if (ticket > 0)
        QZ_Platform::Menus::dismiss(ticket);
}

// Shows a ready-made menu and returns the popup's result directly, without using menuTicket or the
// item table that runMenu works with.
int QZ_AGG_ViewMan::showPopupMenu(const QZ_Platform::Menu& menu)
{
    return QZ_Platform::Menus::popup(menu, getParentPlatformWindow(), QZ_Platform::cursorPosition());
}

// --- clipboard ---------------------------------------------------------------------------------------------

// Through Clipboard's text calls, which also reach the desktop's clipboard on a real display.
bool QZ_AGG_ViewMan::setClipboardText(const char* text)
{
    // Null is treated as empty text.
    return QZ_Platform::Clipboard::setText(text ? text : "");
}

std::string QZ_AGG_ViewMan::getClipboardText()
{
    return QZ_Platform::Clipboard::getText();
}
