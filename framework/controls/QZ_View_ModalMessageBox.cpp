// The modal message boxes: showing, hiding and answering their buttons.
#include "QZ_View_ModalMessageBox.h"

#include "QZ_STD.h"
#include "QZ_ViewControl.h"
#include "QZ_ViewMan.h"
#include "QZ_View_Label.h"

#include <algorithm>

namespace
{
// A grown box keeps this far from the editor's edges.
constexpr float kEditorMargin = 8.0f;
// A box too tall for the editor widens by this much at a time.
constexpr float kWidthStep = 20.0f;

// The confirm-only box: a rounded dark pane with an orange title bar, the headline, the
// message and the OK button, made inside the blocker pane.
constexpr char kConfirmOnlyScript[] =
    "CONTROL type='Pane' name='ModalMessageBoxPane' bounds='168 98 290 220' parent='*placeholder*' layerMask='1'\n"
    "PROPERTY control='ModalMessageBoxPane' name='colours' id='0' value='grey40'\n"
    "PROPERTY control='ModalMessageBoxPane' name='colours' id='1' value='none'\n"
    "PROPERTY control='ModalMessageBoxPane' name='colours' id='2' value='none'\n"
    "PROPERTY control='ModalMessageBoxPane' name='colours' id='3' value='none'\n"
    "PROPERTY control='ModalMessageBoxPane' name='graphics' id='0' value='none'\n"
    "PROPERTY control='ModalMessageBoxPane' name='layer' id='0' value='Layer 1'\n"
    "PROPERTY control='ModalMessageBoxPane' name='BlendMode' id='0' value='normal'\n"
    "PROPERTY control='ModalMessageBoxPane' name='Radius' id='0' value='12.00'\n"
    "PROPERTY control='ModalMessageBoxPane' name='isAboveOverlays' id='0' value='NO'\n"
    "CONTROL type='Pane' name='Pane 5891' bounds='0 0 290 34' parent='ModalMessageBoxPane' layerMask='1'\n"
    "PROPERTY control='Pane 5891' name='colours' id='0' value='orange'\n"
    "PROPERTY control='Pane 5891' name='colours' id='1' value='none'\n"
    "PROPERTY control='Pane 5891' name='colours' id='2' value='none'\n"
    "PROPERTY control='Pane 5891' name='colours' id='3' value='none'\n"
    "PROPERTY control='Pane 5891' name='graphics' id='0' value='none'\n"
    "PROPERTY control='Pane 5891' name='layer' id='0' value='Layer 1'\n"
    "PROPERTY control='Pane 5891' name='BlendMode' id='0' value='normal'\n"
    "PROPERTY control='Pane 5891' name='Radius' id='0' value='12.00'\n"
    "PROPERTY control='Pane 5891' name='isAboveOverlays' id='0' value='NO'\n"
    "CONTROL type='Label' name='ModalMessageHeadlineLabel' bounds='10 2 270 30' parent='ModalMessageBoxPane' "
    "layerMask='1'\n"
    "PROPERTY control='ModalMessageHeadlineLabel' name='colours' id='0' value='none'\n"
    "PROPERTY control='ModalMessageHeadlineLabel' name='colours' id='1' value='white'\n"
    "PROPERTY control='ModalMessageHeadlineLabel' name='labeltext' id='0' value='headline'\n"
    "PROPERTY control='ModalMessageHeadlineLabel' name='FontSize' id='0' value='18.00'\n"
    "CONTROL type='Label' name='ModalMessageMessageLabel' bounds='15 56 265 115' parent='ModalMessageBoxPane' "
    "layerMask='1'\n"
    "PROPERTY control='ModalMessageMessageLabel' name='colours' id='0' value='none'\n"
    "PROPERTY control='ModalMessageMessageLabel' name='colours' id='1' value='white'\n"
    "PROPERTY control='ModalMessageMessageLabel' name='labeltext' id='0' value='this is an important message'\n"
    "PROPERTY control='ModalMessageMessageLabel' name='fitTextToRect' id='0' value='yes'\n"
    "PROPERTY control='ModalMessageMessageLabel' name='FontSize' id='0' value='12.00'\n"
    "PROPERTY control='ModalMessageMessageLabel' name='FontAlignment' id='0' value='0'\n"
    "PROPERTY control='ModalMessageMessageLabel' name='FontVAlignment' id='0' value='0'\n"
    "CONTROL type='Button On-Off' name='ModalMessageConfirmButton' bounds='75 180 140 30' "
    "parent='ModalMessageBoxPane' layerMask='1'\n"
    "PROPERTY control='ModalMessageConfirmButton' name='colours' id='0' value='none'\n"
    "PROPERTY control='ModalMessageConfirmButton' name='colours' id='1' value='greyA0'\n"
    "PROPERTY control='ModalMessageConfirmButton' name='colours' id='2' value='none'\n"
    "PROPERTY control='ModalMessageConfirmButton' name='colours' id='3' value='none'\n"
    "PROPERTY control='ModalMessageConfirmButton' name='colours' id='4' value='none'\n"
    "PROPERTY control='ModalMessageConfirmButton' name='ActionID' id='1' value='6D6D4343'\n"
    "CONTROL type='Label' name='ModalMessageConfirmLabel' bounds='22 5 96 20' parent='ModalMessageConfirmButton' "
    "layerMask='ffffffff'\n"
    "PROPERTY control='ModalMessageConfirmLabel' name='colours' id='0' value='none'\n"
    "PROPERTY control='ModalMessageConfirmLabel' name='colours' id='1' value='trans white'\n"
    "PROPERTY control='ModalMessageConfirmLabel' name='labeltext' id='0' value='OK'\n"
    "PROPERTY control='ModalMessageConfirmLabel' name='parentLabel' id='0' value='yes'\n"
    "PROPERTY control='ModalMessageConfirmLabel' name='clickThrough' id='0' value='yes'\n"
    "PROPERTY control='ModalMessageConfirmLabel' name='clickThrough' id='0' value='YES'\n"
    "PROPERTY control='ModalMessageConfirmLabel' name='FontSize' id='0' value='14.00'\n";

// The text goes through "%s" as an argument, so a percent sign in it is printed rather than read
// as a format.
void traceAnswer(const char* what)
{
    QZ_STD::trace("%s", what);
}
} // namespace

// Both flags are 0, so init and show skip the abort and disagree controls and their pointers stay
// null.
const QZ_ModalMessageLayout kQZ_ConfirmOnlyMessageLayout = {0, 0, kConfirmOnlyScript};

// Null texts become empty strings, because a std::string must not be built from a null pointer.
// The texts are copied, but the layout and the view manager are kept as plain pointers and must
// outlive the box. No control exists for the box until init has run.
QZ_View_BaseModalMessageBox::QZ_View_BaseModalMessageBox(const char* title, const char* message,
                                                         const char* confirmText, const QZ_ModalMessageLayout* layout,
                                                         QZ_ViewMan* viewMan)
    : layout(layout), title(title ? title : ""), message(message ? message : ""),
      confirmText(confirmText ? confirmText : ""), viewMan(viewMan)
{
}

// Only ever sets the flag to false, never back to true. init can therefore share one flag between
// all its lookups and go on after a failure, so that each missing control is traced. A node of
// that name that is no QZ_ViewControl counts as missing.
QZ_ViewControl* QZ_View_BaseModalMessageBox::require(const char* controlName, bool* ok)
{
    QZ_ViewControl* root = viewMan ? viewMan->getRootControl() : nullptr;
    auto* found = root ? dynamic_cast<QZ_ViewControl*>(root->findByName(controlName)) : nullptr;
    if (!found)
    {
        QZ_STD::trace("Error! QZ_View_BaseModalMessageBox::init can't find %s", controlName);
        *ok = false;
    }
    return found;
}

// A null pointer or a control that is no label is passed over, so init can hand in the result of
// require unchecked.
void QZ_View_BaseModalMessageBox::setLabelText(QZ_ViewControl* label, const char* text)
{
    if (auto* l = dynamic_cast<QZ_View_Label*>(label))
        l->setText(text);
}

bool QZ_View_BaseModalMessageBox::init()
{
    bool ok = true;
    // The returned pane is not used here; the lookup by name that follows reports a missing pane
    // like any other missing control.
    if (viewMan)
        viewMan->getModalBlockerPane();
    blockerPane = require(kBlockerPaneName, &ok);
    if (blockerPane)
    {
        // No null check is needed: require found the blocker pane through this same view manager
        // and root.
        QZ_ViewControl* root = viewMan->getRootControl();
        // The old box has to go before the skin text is interpreted. The new controls carry the
        // same names, and with two sets in the tree the lookups below could find the old ones.
        if (auto* old = dynamic_cast<QZ_ViewControl*>(root->findByName(kBoxPaneName)))
        {
            // The controls of an earlier box go with it; otherwise every box would leave a
            // pane behind.
            old->unlink();
            old->setDisposed(true, false);
            delete old;
        }
        // Interpreted only when the blocker pane exists, since the box pane is made inside it.
        // Without it the lookups below still run and trace what is missing.
        viewMan->resolvePlaceholder(getScript(), 0, kBlockerPaneName);
    }
    boxPane = require(kBoxPaneName, &ok);
    if (layout && layout->hasAbortButton)
    {
        abortButton = require("ModalMessageAbortButton", &ok);
        abortLabel = require("ModalMessageAbortLabel", &ok);
        setLabelText(abortLabel, getAbortText());
    }
    confirmButton = require("ModalMessageConfirmButton", &ok);
    if (layout && layout->hasDisagreeButton)
    {
        disagreeButton = require("ModalMessageDisagreeButton", &ok);
        disagreeLabel = require("ModalMessageDisagreeLabel", &ok);
        setLabelText(disagreeLabel, getDisagreeText());
    }
    confirmLabel = require("ModalMessageConfirmLabel", &ok);
    setLabelText(confirmLabel, getConfirmText());
    headlineLabel = require("ModalMessageHeadlineLabel", &ok);
    setLabelText(headlineLabel, getTitle());
    messageLabel = require("ModalMessageMessageLabel", &ok);
    // A notice can be longer than a label's short text (a folder's path, say).
    if (auto* label = dynamic_cast<QZ_View_Label*>(messageLabel))
        label->setLongText(getMessage());
    // A false result undoes nothing: the pointers found so far stay set. show and fitToMessage
    // therefore test the panes for null themselves.
    return ok;
}

// Measures the message label at its present size and hands the extra width and height on to the
// box and its direct children. It works from current bounds, so a second call on a box that has
// already grown finds the room sufficient and changes nothing. It does not place the box; show
// does that afterwards.
void QZ_View_BaseModalMessageBox::fitToMessage()
{
    auto* label = dynamic_cast<QZ_View_Label*>(messageLabel);
    QZ_Context* context = viewMan ? viewMan->getContext() : nullptr;
    if (!label || !context || !boxPane || !blockerPane)
        return;
    const QZ_Rect blocker = blockerPane->getBounds();
    const QZ_Rect box = boxPane->getBounds();
    const QZ_Rect text = label->getBounds();
    // The room for the text is the blocker less both margins and less what the box needs around
    // the label. For a 290 by 220 box with a 265 by 115 label in a 600 by 400 blocker, that is 600
    // - 16 - 25 = 559 wide and 400 - 16 - 105 = 279 high. The max keeps both limits at or above
    // the label's present size, even in a tiny editor.
    const float widest = std::max(text.w, blocker.w - 2.0f * kEditorMargin - (box.w - text.w));
    const float tallest = std::max(text.h, blocker.h - 2.0f * kEditorMargin - (box.h - text.h));
    // Taller first; wider only where the editor has no more height for the message.
    float width = text.w;
    float needed = label->wrappedTextHeight(context, width);
    // Each turn measures the text again, as a wider label wraps into fewer lines. The last step is
    // cut to the limit, so with a limit of 559 the widths run 265, 285 and so on to 545, then 559,
    // and the loop ends there even if the text is still too tall.
    while (needed > tallest && width < widest)
    {
        width = std::min(width + kWidthStep, widest);
        needed = label->wrappedTextHeight(context, width);
    }
    const float dw = width - text.w;
    // The lower bound stops a short message from shrinking the box, and the upper one caps a text
    // that is too tall even at full width. With a label 115 high and a needed height of 200, dh is
    // 85. std::clamp requires text.h <= tallest, which the max above guarantees.
    const float dh = std::clamp(needed, text.h, tallest) - text.h;
    if (dw <= 0.0f && dh <= 0.0f)
        return;
    // Only direct children are visited. The OK label is a child of its button in the skin text, so
    // it is not resized here.
    for (QZ_Tree* node = boxPane->getFirstChild(); node; node = node->getNext())
    {
        auto* child = dynamic_cast<QZ_ViewControl*>(node);
        if (!child)
            continue;
        // The message takes all of the growth. A button moves by half the added width to stay
        // centred: with dw 40 the box goes from 290 to 330 wide, and the OK button's centre from
        // 145 to 165.
        if (child == messageLabel)
            child->growBy(0.0f, 0.0f, dw, dh, false);
        else if (child == confirmButton || child == abortButton || child == disagreeButton)
            child->moveBy(dw / 2.0f, dh, false, false);
        else // the title bar and the headline span the box
            child->growBy(0.0f, 0.0f, dw, 0.0f, false);
    }
    boxPane->growBy(0.0f, 0.0f, dw, dh, false);
}

// Null is allowed, so show can run after an init that did not find every control.
void QZ_View_BaseModalMessageBox::showControl(QZ_ViewControl* control)
{
    if (control)
        control->setVisible(true, QZ_ViewControl::kAllLayers, false);
}

// Needs init first; without both panes it does nothing. The box is fitted before it is centred,
// because the centring uses its final size.
void QZ_View_BaseModalMessageBox::show()
{
    if (!blockerPane || !boxPane)
        return;
    fitToMessage();
    showControl(boxPane);
    const QZ_Rect& blocker = blockerPane->getBounds();
    const QZ_Rect& box = boxPane->getBounds();
    // Centres the box in the blocker pane: a 290 by 220 box in a 600 by 400 blocker at 0, 0 goes
    // to 300 - 145 = 155 and 200 - 110 = 90.
    boxPane->moveTo(QZ_Point{blocker.x + blocker.w / 2 - box.w / 2, blocker.y + blocker.h / 2 - box.h / 2}, false);
    showControl(confirmButton);
    showControl(confirmLabel);
    showControl(headlineLabel);
    showControl(messageLabel);
    if (layout && layout->hasAbortButton)
    {
        showControl(abortButton);
        showControl(abortLabel);
    }
    if (layout && layout->hasDisagreeButton)
    {
        showControl(disagreeButton);
        showControl(disagreeLabel);
    }
    // The blocker pane comes last, when the box inside it already has its size, place and texts.
    showControl(blockerPane);
    // Registered again, it comes after every overlay of its level or below.
    if (blockerPane->getOverlayLevel() != 0 && viewMan)
    {
        viewMan->registerOverlay(blockerPane, false, 0);
        viewMan->registerOverlay(blockerPane, true, 0);
    }
}

// Hides only the blocker pane. The box's controls stay in the tree with their own visibility
// unchanged until the init of a later box deletes them. The done flag is left alone, so hiding a
// box does not answer it.
void QZ_View_BaseModalMessageBox::hide()
{
    if (!blockerPane)
        return;
    blockerPane->setVisible(false, QZ_ViewControl::kAllLayers, false);
    if (blockerPane->getOverlayLevel() != 0 && viewMan)
        viewMan->registerOverlay(blockerPane, false, 0);
}

// Unlike the button handlers below, this also takes the box off the screen; they only record the
// answer.
void QZ_View_BaseModalMessageBox::close()
{
    hide();
    done = true;
}

// Sets the flag that isDone reports and leaves the panes visible until hide or close is called.
void QZ_View_AnsweringMessageBox::onConfirmButtonClicked()
{
    done = true;
    traceAnswer("onConfirmButtonClicked");
}

// Ends the box just as the confirm button does. isDone cannot tell the two apart; only the trace
// line differs.
void QZ_View_AnsweringMessageBox::onAbortButtonClicked()
{
    done = true;
    traceAnswer("onAbortButtonClicked");
}

void QZ_View_AnsweringMessageBox::onDisagreeButtonClicked()
{
    traceAnswer("onDisagreeButtonClicked");
}

// The layout is a global constant, so the pointer the base class keeps stays valid for as long as
// the box lives.
QZ_View_BaseLatencyEmergencyMessageBox::QZ_View_BaseLatencyEmergencyMessageBox(QZ_ViewMan* owner)
    : QZ_View_AnsweringMessageBox(kTitle, kText, kButton, &kQZ_ConfirmOnlyMessageLayout, owner)
{
}

// The title and message are copied by the base class, so the caller may release its strings
// afterwards. Either may be null and then shows as empty text.
QZ_View_SimpleMessageBox::QZ_View_SimpleMessageBox(QZ_ViewMan* owner, const char* title, const char* message)
    : QZ_View_AnsweringMessageBox(title, message, "OK", &kQZ_ConfirmOnlyMessageLayout, owner)
{
}
