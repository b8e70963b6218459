// The host-side view manager: a QZ_ViewMan that draws into an AGG context shown in the
// editor window, and does what the platform must do for the GUI: the Save Preset, Preset
// exists and Enter Text dialogs, popup menus, the text clipboard, starting a system drag,
// double-click detection, the scan of the image folders, and the file notices raised while it
// is open (QZ_PlatformNotices.h), each shown in a message box on its next tick. Each format's editor makes one
// right after its view interface and hands it to the editor window, which feeds it input.
//
// GUI thread only. The Enter Text buffer (QZ_TextInputBuffer) and the image-scan state are
// process-wide: one text input and one scan at a time in the process. The view manager owns
// its drawing context and its open modeless dialog; it does not own the parent window, the
// view interface or the drag starter.
#pragma once

#include "QZ_PlatformMenus.h"
#include "QZ_PlatformUiTypes.h"
#include "QZ_ViewMan.h"

#include <cstdint>
#include <string>
#include <vector>

class QZ_AGG_Context;
class QZ_Graphic;

namespace QZ_Platform
{
class Dialog;
class Window;
} // namespace QZ_Platform

class QZ_AGG_ViewMan : public QZ_ViewMan
{
public:
    // Longest preset name read from the Save Preset dialog.
    static constexpr int kPresetNameChars = 255;

    // Hands a system drag to the platform's drag and drop; returns when the drag is over.
    class DragStarter
    {
    public:
        virtual ~DragStarter() = default;
        virtual void startDrag(int type, int size, const void* data) = 0;
    };

    // One row of the menu table as the popup builder reads it.
    struct PopupItem
    {
        std::string text;
        std::uint32_t flags = 0;
    };

    // parentWindow: the platform handle of the host's window the editor lives in.
    QZ_AGG_ViewMan(QZ_View_Interface* viewInterface, void* hostValue, void* owner, void* parentWindow);
    ~QZ_AGG_ViewMan() override;

    // --- overrides --------------------------------------------------------------------------------
    // The base, then the context takes the skin's size and the fonts folder.
    void initialize(QZ_Rect* bounds) override;
    // Queues a message box for each file notice waiting, then the base's tick.
    void onTimer() override;
    QZ_Context* getContext() override;
    void scanImages(const char* folder, int index) override;
    bool beginDragDrop(QZ_ViewControl* control, int type, int size, void* data) override;
    // Message 54 with the current preset name to the registered listener.
    void presetNameChanged() override;
    // Dialog 105, modal to the editor but not to the host: on a display the answer comes from
    // the host's run loop. A dialog that cannot be shown counts as Cancel (0); a question still
    // open is closed unanswered, as is the open one when the view manager goes.
    void askPresetExists(const char* presetName, PresetExistsAnswer answered) override;
    bool setClipboardText(const char* text) override;
    // Waits (a second at most) for the answer of another program that owns the desktop's
    // clipboard; the editor's dialogs paste through Clipboard::getTextLater instead.
    std::string getClipboardText() override;
    void forgetControl(QZ_ViewControl* control) override;
    // Shows the menu table as a popup at the cursor; a chosen item goes to dispatchMenuCommand,
    // then the menu ends. On a real display the user chooses after this returns (the host's
    // run loop goes on meanwhile): the same two steps then follow the choice. Answers false.
    bool runMenu() override;
    // A new menu table closes a menu still open (without a choice) first.
    int beginMenu(QZ_ViewControl* target, const QZ_Point& point, int value) override;
    // Whether a popup is still waiting for the user's choice.
    bool isMenuOpen() const;
    // The base (the module is selected), then the Save Preset dialog.
    void showSavePresetDialog(const char* module) override;
    // A second press at the very same window point within the double-click time is a double
    // click (and is not tracked); any other press is the base's.
    bool handleMouseDown(float point[2], std::uint32_t modifiers) override;
    // The base's bookkeeping and the Enter Text dialog (one line or several) on the text.
    void beginTextInput(QZ_ViewControl* control, std::int32_t maxLength, char* text, void* value,
                        bool multiLine) override;
    // Closes the dialog and ends the input; the target keeps its text (only OK writes it).
    void abortTextInput() override;

    // --- own operations ------------------------------------------------------------------------------
    // The context's bounds and fonts folder from the view manager's.
    virtual void updateContextSize();
    // A new image graphic of that file (folder path included), under the folder index.
    virtual QZ_Graphic* createGraphic(const char* path, const char* fileName, int index);

    // Press bookkeeping of the double click: true when the point equals the last press's and
    // at most the system's double-click time has passed; otherwise the press is remembered.
    bool takeDoubleClick(const QZ_Point& point);

    // Dialog 9, modeless, filled with the current preset name ("untitled" when empty).
    void openSavePresetDialog();
    // Dialog 103 (one line) or 104 (lines), modeless, moved by the control's position and
    // filled from text.
    bool openTextInputDialog(QZ_ViewControl* control, char* text, int length, bool multiLine);
    // Closes the open dialog (Save Preset or Enter Text), if any.
    void closeDialog();
    QZ_Platform::Dialog* getOpenDialog() const { return openDialog; }
    // Preset exists while it waits for the user's answer, else null.
    QZ_Platform::Dialog* getPresetExistsDialog() const { return presetExistsDialog; }
    // The text input's target: written only when the dialog's OK ends it.
    char* getTextInputTarget() const { return textTarget; }

    // The popup built from menu rows (row i has command i + 1); "-" always goes to the top.
    static QZ_Platform::Menu buildPopupMenu(const std::vector<PopupItem>& items);
    // Shows it at the cursor, owned by the parent window; the chosen row number or 0.
    int showPopupMenu(const QZ_Platform::Menu& menu);

    void setDragStarter(DragStarter* starter) { dragStarter = starter; }
    DragStarter* getDragStarter() const { return dragStarter; }
    // The control that shows the preset name (message 54); null: none.
    void setPresetNameListener(QZ_ViewControl* listener) { presetNameListener = listener; }
    QZ_ViewControl* getPresetNameListener() const { return presetNameListener; }
    void* getParentWindow() const { return parentWindow; }
    const QZ_Rect& getBounds() const { return bounds; }
    // The window dialogs belong to: the view interface's native window, else the parent.
    QZ_Platform::Window* getParentPlatformWindow() const;

protected:
    // A Save Preset OK with a non-empty name: the view interface saves it.
    virtual void savePresetAs(const char* name);
    // Enter Text ended by OK (the dialog's text is in the buffer: written to the target) or
    // Cancel; either way the input ends.
    virtual void endTextInput(bool accepted);

private:
    class DialogProcedure;
    friend class DialogProcedure;
    void forgetDialog(QZ_Platform::Dialog* dialog);
    // Closes Preset exists without an answer.
    void closePresetExists();
    // The user's choice from the popup of runMenu (0: none).
    void finishMenu(int chosen);
    void dismissMenu();

    QZ_Rect bounds;
    std::int32_t reserved1 = 0;
    std::int32_t reserved2 = 0;
    void* parentWindow = nullptr;
    QZ_AGG_Context* context = nullptr;
    float lastPressX = -1.0f;
    float lastPressY = -1.0f;
    std::uint32_t lastPressTime = 0;
    bool hasLastPress = false;
    DragStarter* dragStarter = nullptr;
    QZ_Platform::Dialog* openDialog = nullptr;
    QZ_Platform::Dialog* presetExistsDialog = nullptr;
    DialogProcedure* dialogProcedure = nullptr;
    int menuTicket = 0;
    QZ_ViewControl* presetNameListener = nullptr;
    char* textTarget = nullptr;
    int textLength = 0;
    bool textInputOpen = false;
};
