// The editor's modal message boxes: a dark pane with a title, a message and an OK button over
// a translucent blocker pane that covers the editor. A box is no control class: its controls
// come from a built-in skin text that init interprets inside the view manager's blocker pane,
// and the box finds them by name, fills in its texts, shows and hides them and records when
// the user has answered. A message longer than the box has room for grows the box, within the
// editor. The view manager queues boxes and shows one at a time; the button's
// action ('mmCC') answers the box. GUI thread only.
#pragma once

#include "QZ_View_IModalMessageBox.h"

#include <cstdint>
#include <string>

class QZ_ViewControl;

struct QZ_ModalMessageLayout
{
    std::uint8_t hasAbortButton;
    std::uint8_t hasDisagreeButton;
    const char* script;
};

// The one layout: a confirm button only.
extern const QZ_ModalMessageLayout kQZ_ConfirmOnlyMessageLayout;

class QZ_View_BaseModalMessageBox : public QZ_View_IModalMessageBox
{
public:
    static constexpr const char* kBlockerPaneName = "ModalMessageBlockerPane";
    static constexpr const char* kBoxPaneName = "ModalMessageBoxPane";

    QZ_View_BaseModalMessageBox(const char* title, const char* message, const char* confirmText,
                                const QZ_ModalMessageLayout* layout, QZ_ViewMan* viewMan);

    const char* getTitle() override { return title.c_str(); }
    const char* getMessage() override { return message.c_str(); }
    const char* getConfirmText() override { return confirmText.c_str(); }
    void show() override;
    void hide() override;
    // Interprets the layout's skin text in the blocker pane (the box pane of an earlier box is
    // deleted first) and finds every control; false, with one error line per missing control,
    // when any is missing.
    bool init() override;
    void onAbortButtonClicked() override { done = true; }
    void close() override;
    const char* getScript() override { return layout ? layout->script : nullptr; }
    bool isDone() override { return done; }

    QZ_ViewMan* getViewMan() const { return viewMan; }
    QZ_ViewControl* getBlockerPane() const { return blockerPane; }
    QZ_ViewControl* getBoxPane() const { return boxPane; }
    QZ_ViewControl* getConfirmButton() const { return confirmButton; }

protected:
    // The control of that name under the root; null with the error line.
    QZ_ViewControl* require(const char* controlName, bool* ok);
    static void setLabelText(QZ_ViewControl* label, const char* text);
    static void showControl(QZ_ViewControl* control);
    // Grows the box until the wrapped message fits, within the editor (the blocker pane):
    // taller, then wider; the buttons move down and stay centred.
    void fitToMessage();

    const QZ_ModalMessageLayout* layout;
    std::string title;
    std::string message;
    std::string confirmText;
    QZ_ViewMan* viewMan;
    bool done = false;
    QZ_ViewControl* blockerPane = nullptr;
    QZ_ViewControl* boxPane = nullptr;
    QZ_ViewControl* abortButton = nullptr;
    QZ_ViewControl* confirmButton = nullptr;
    QZ_ViewControl* disagreeButton = nullptr;
    QZ_ViewControl* abortLabel = nullptr;
    QZ_ViewControl* confirmLabel = nullptr;
    QZ_ViewControl* disagreeLabel = nullptr;
    QZ_ViewControl* headlineLabel = nullptr;
    QZ_ViewControl* messageLabel = nullptr;
};

// The boxes of this product answer like this.
class QZ_View_AnsweringMessageBox : public QZ_View_BaseModalMessageBox
{
public:
    using QZ_View_BaseModalMessageBox::QZ_View_BaseModalMessageBox;
    void onConfirmButtonClicked() override;
    void onAbortButtonClicked() override;
    void onDisagreeButtonClicked() override;
};

// Tells the user that the engine reset its base latency to 16 samples.
class QZ_View_BaseLatencyEmergencyMessageBox : public QZ_View_AnsweringMessageBox
{
public:
    static constexpr const char* kTitle = "Base Latency Reset";
    static constexpr const char* kButton = "OK";
    static constexpr const char* kText =
        "'Base Latency' was reset to the default setting of '16 samples' due to your host sending irregular "
        "buffer sizes.\n\nFor more information refer to the manual section Configuration > Audio > Base Latency\n";

    explicit QZ_View_BaseLatencyEmergencyMessageBox(QZ_ViewMan* owner);
};

// A title, a message and OK.
class QZ_View_SimpleMessageBox : public QZ_View_AnsweringMessageBox
{
public:
    QZ_View_SimpleMessageBox(QZ_ViewMan* owner, const char* title, const char* message);
};
