// Input of the editor: the window's mouse, wheel, drop and key events turned into logical
// coordinates and handed to the controls, the skin editor's clicks and keys, arrow-key
// navigation between controls, text-input bookkeeping and MIDI learn. GUI thread only.
#include "QZ_ViewMan.h"

#include "QZ_Context.h"
#include "QZ_ControlPort.h"
#include "QZ_GuiMessage.h"
#include "QZ_PlatformKeys.h"
#include "QZ_PlatformUiTypes.h"
#include "QZ_PreferenceItemTables.h"
#include "QZ_RootView.h"
#include "QZ_STD.h"
#include "QZ_Types.h"
#include "QZ_ViewControl.h"
#include "QZ_View_ControlsRegistrar.h"
#include "QZ_View_Interface.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace
{
// Process-wide, as every editor of the process shares the one GUI thread.
bool dragInProgress = false;

// Null in gives null out, and so does a node that is not a control, because dynamic_cast answers
// null in both cases. The tree walks below rely on this: they stop at the end of a list without a
// test of their own.
QZ_ViewControl* asControl(QZ_Tree* node)
{
    return dynamic_cast<QZ_ViewControl*>(node);
}

QZ_ViewControl* parentOf(const QZ_ViewControl* control)
{
    return asControl(control->getParent());
}

QZ_ViewControl* nextOf(const QZ_ViewControl* control)
{
    return asControl(control->getNext());
}

QZ_ViewControl* firstChildOf(const QZ_ViewControl* control)
{
    return asControl(control->getFirstChild());
}

// Edges count as inside.
bool containsPoint(const QZ_Rect& r, const QZ_Point& p)
{
    return p.x >= r.x && p.x <= r.x + r.w && p.y >= r.y && p.y <= r.y + r.h;
}

QZ_Point centreOf(const QZ_Rect& r)
{
    return QZ_Point{r.x + r.w / 2.0f, r.y + r.h / 2.0f};
}

// Accepts null, so callers can pass the result of a lookup or the current focus directly. Null
// comes back for a control without ports, an empty port 0 or a port that carries no parameter.
QZ_ParameterInfo* portZeroParameter(QZ_ViewControl* control)
{
    if (!control || control->getNumPorts() == 0)
        return nullptr;
    QZ_ControlPort* port = control->getPort(0);
    return port ? port->ParamInfo : nullptr;
}

// A control without type information counts as no label. The comparison is exact and
// case-sensitive.
bool isLabel(const QZ_ViewControl* control)
{
    const ControlTypeInfo* type = control->getControlTypeInfo();
    return type && std::strcmp(type->typeName, "Label") == 0;
}

void console(const char* text)
{
    QZ_STD::trace("%s", text);
}

// Null covers three cases: no root, no object of that name, and an object that is not a control.
QZ_ViewControl* findControl(QZ_ViewControl* root, const char* name)
{
    return root ? dynamic_cast<QZ_ViewControl*>(root->findObject(name)) : nullptr;
}

// The nearest visible control that takes keys, with its centre in the area; the walk covers
// the control, its subtree and its later siblings. A hidden control hides its subtree only.
struct NearestSearch
{
    // A reference, so the rectangle has to outlive the search. navigateByKey keeps both on its
    // stack.
    const QZ_Rect& area;
    QZ_Point from;
    // Left out as a candidate, though its children are still searched.
    const QZ_ViewControl* focus;
    QZ_ViewControl* best = nullptr;
    // Starts at infinity so that the first candidate inside the area wins whatever its distance.
    float bestDistance = std::numeric_limits<float>::infinity();

    // Siblings are handled by the loop and children by recursion, so the recursion depth follows
    // the depth of the tree, not the number of controls.
    void walk(QZ_ViewControl* control)
    {
        for (; control; control = nextOf(control))
        {
            if (!control->isVisible(true))
                continue;
            if (control != focus && control->acceptsKeyInput())
            {
                const QZ_Point c = centreOf(control->getBounds());
                if (containsPoint(area, c))
                {
                    const float distance = std::hypot(c.x - from.x, c.y - from.y);
                    // Strictly less, so of two equally distant controls the one met first stays: a
                    // parent before its children, an earlier sibling before a later one.
                    if (distance < bestDistance)
                    {
                        bestDistance = distance;
                        best = control;
                    }
                }
            }
            walk(firstChildOf(control));
        }
    }
};
} // namespace

// --- coordinates --------------------------------------------------------------------------------

void QZ_ViewMan::setWindowOrigin(float x, float y)
{
    // The root's own position is taken off so that converted points land in the coordinates of its
    // bounds. With x = 100 and a root at 10 the origin becomes 90, and at scale 1 a window point
    // at 100 converts to 10, the root's left edge.
    if (rootControl)
    {
        windowOrigin[0] = x - rootControl->getBounds().x;
        windowOrigin[1] = y - rootControl->getBounds().y;
    }
    else
    {
        windowOrigin[0] = x;
        windowOrigin[1] = y;
    }
    // The context gets the position as passed in, without the root's offset.
    if (QZ_Context* context = getContext())
        context->setAuxPair(x, y);
}

// Rewrites the caller's array in place, so it must run once per event; a second pass would take
// the origin off again. The origin is in window units and therefore goes before the scaling. With
// origin 20 and inverseScale 0.5, 121 becomes 101, then 50.5, then 51.
void QZ_ViewMan::convertPoint(float point[2]) const
{
    point[0] -= windowOrigin[0];
    point[1] -= windowOrigin[1];
    if (scale != 1.0f)
    {
        point[0] *= inverseScale;
        point[1] *= inverseScale;
    }
    // Rounds to whole units with halves going up, also below zero: -2.5 becomes -2, where
    // std::round would give -3.
    point[0] = std::floor(point[0] + 0.5f);
    point[1] = std::floor(point[1] + 0.5f);
}

// A width of zero or less switches the blocking off. The point must already be converted, as the
// rectangle is compared in logical coordinates.
bool QZ_ViewMan::isInBlockedRect(const float point[2]) const
{
    return blockedRect.w > 0.0f && containsPoint(blockedRect, QZ_Point{point[0], point[1]});
}

// The caller's point is converted as a side effect and holds logical coordinates afterwards, even
// when the answer is null.
QZ_ViewControl* QZ_ViewMan::getControlAt(float point[2])
{
    convertPoint(point);
    if (isInBlockedRect(point) || !rootControl)
        return nullptr;
    return rootControl->getControlInPoint(QZ_Point{point[0], point[1]}, false, nullptr);
}

// --- mouse ----------------------------------------------------------------------------------------

void QZ_ViewMan::endWheelGesture()
{
    wheelTicks = 0;
    if (QZ_ViewControl* control = wheelControl)
    {
        // Cleared before the control is told, so that a call coming back here from endWheelEdit
        // finds no gesture and does not end it twice.
        wheelControl = nullptr;
        control->endWheelEdit();
    }
}

// The list is derived from the controls' selected bits: callers flip a bit first and then rebuild
// with a null target and clear false. A null target with clear true empties the selection. Without
// an edit root the list is left empty.
void QZ_ViewMan::rebuildSelection(QZ_ViewControl* target, bool clear)
{
    selectionHead = nullptr;
    if (editRoot)
        editRoot->updateSelection(&selectionHead, target, false, clear);
}

bool QZ_ViewMan::handleMouseDown(float point[2], std::uint32_t modifiers)
{
    if (mouseBlocked)
        return false;
    // A press that arrives while another input handler is still running, for instance from inside
    // a control's callback, is refused and not queued.
    if (inInputEvent)
    {
        QZ_STD::trace("not taking handleMouseDown Event");
        return false;
    }
    lastModifiers = modifiers;
    inInputEvent = true;
    convertPoint(point);
    const QZ_Point p{point[0], point[1]};
    // Every return below goes through this. An exit that skipped it would leave inInputEvent set,
    // and presses, wheel steps and keys would be refused until a mouse-up or abortTextInput
    // cleared it.
    const auto finish = [this](bool result) {
        inInputEvent = false;
        return result;
    };

    // Done ahead of the refusals below, so even a press that is turned away closes the wheel edit.
    endWheelGesture();

    if (isInBlockedRect(point))
        return finish(false);
    if (pendingScript >= 0)
    {
        QZ_STD::trace("omg... handleMouseDown during timed setup");
        return finish(false);
    }
    if (absolutelyNoDrawing)
    {
        QZ_STD::trace("omg... handleMouseDown during absolutelyNoDrawing");
        return finish(false);
    }

    // Tracking still being on means that no mouse-up ended the last drag. The old control gets its
    // release here, before the focus moves on, or it would stay in its dragging state.
    if (tracking && focusControl)
    {
        QZ_STD::trace("dragging was interrupted. sending mouse up");
        focusControl->mouseUp(p);
    }
    tracking = false;
    selectionDrag = false;

    if (rootControl)
    {
        // A click ends a run of arrow keys; with the axis at 0 the next arrow press takes its
        // anchor from the control that has the focus then.
        navigationAxis = 0;
        setFocusControl(rootControl->getControlInPoint(p, false, nullptr));
    }
    if (!focusControl)
        return finish(tracking);

    const int mods = static_cast<int>(modifiers);
    // Outside edit mode the host is asked first about a click on an automatable parameter. If it
    // takes the click, the control does not see the press and no drag follows.
    if (!focusControl->isInEditMode())
        if (QZ_ParameterInfo* parameter = portZeroParameter(focusControl))
            if (parameter->hasFlag(kPF_automatable) && viewInterface &&
                viewInterface->hostParameterClick(parameter->ParamID, mods))
                return finish(false);

    // In edit mode a press works on the selection first. With the context modifier held this whole
    // block is skipped and the control gets the press directly.
    if (focusControl->isInEditMode() && !(modifiers & QZ_Platform::kModifierContext))
    {
        QZ_ViewControl* control = focusControl;
        bool newlySelected = false;
        if (modifiers & QZ_Platform::kModifierShift)
        {
            // The page itself cannot be added to the selection. Tracking was reset above, so the
            // answer is false.
            if (control == editRoot)
                return finish(tracking);
            // Exclusive-or flips just the selected bit, and the rebuild keeps the other selected
            // controls because clear is false.
            control->setState(control->getState() ^ QZ_ControlState::kSelected);
            control->invalidate();
            rebuildSelection(nullptr, false);
            // Remembers the direction of the gesture: if this press deselected the control, the
            // drag that follows deselects the siblings it crosses, otherwise it selects them.
            selectMode = control->isSelected();
            if (selectMode)
                control->showInspector();
            // The drags that follow paint the selection.
            selectionDrag = true;
            tracking = true;
            return finish(true);
        }
        if (control->isSelected())
        {
            // The outermost selected control takes the click.
            while ((control->getState() & QZ_ControlState::kInsideSelected) && parentOf(control))
                control = parentOf(control);
            focusControl = control;
        }
        else
        {
            // Unlike the shift branch, this replaces the whole selection.
            rebuildSelection(control == editRoot ? nullptr : control, true);
            // A click on the page itself only clears the selection.
            newlySelected = control != editRoot;
        }

        // The clone is made from the selection, and the copy becomes the focus, so the rest of
        // this press and the drags after it go to the copy and leave the original in place.
        // cloneDragging is set for the length of the clone call and only with Alt held. No copy
        // means no drag.
        if ((modifiers & QZ_Platform::kModifierControl) && selectionHead)
        {
            cloneDragging = (modifiers & QZ_Platform::kModifierAlt) != 0;
            QZ_ViewControl* copy = selectionHead->clone(false, nullptr, 0.0f, 0.0f);
            rebuildSelection(nullptr, false);
            focusControl = copy;
            cloneDragging = false;
            if (!focusControl)
                return finish(tracking);
        }
        else if (newlySelected && firstClick)
        {
            // With firstClick on, a press on an unselected control stops at selecting it and
            // starts painting; a second press is needed to reach the control's own handler. With
            // firstClick off, the same press goes straight on to the control below.
            selectionDrag = true;
            selectMode = true;
            tracking = true;
            return finish(true);
        }
    }

    // The control's answer decides about the drag: on false, handleMouseDrag ignores the moves
    // that follow.
    tracking = focusControl->handleMouseDown(p, mods);
    // The focus is read again here, as the handler may have changed or dropped it;
    // portZeroParameter copes with null.
    if (QZ_ParameterInfo* parameter = portZeroParameter(focusControl))
    {
        lastParameter = parameter;
        ++parameterTouchCount;
    }
    return finish(tracking);
}

void QZ_ViewMan::handleMouseDrag(float point[2])
{
    if (!tracking || mouseBlocked)
        return;
    // A drag raised from inside another drag handler, in this or another editor, is dropped.
    // Losing one does little harm, since the next drag carries the new position.
    if (dragInProgress)
    {
        QZ_STD::trace("MOUSE DRAGS TWICE");
        return;
    }
    dragInProgress = true;
    convertPoint(point);
    const QZ_Point p{point[0], point[1]};
    // Painting touches only siblings of the pressed control whose state differs from selectMode. A
    // control is thus flipped once however long the pointer stays on it: with selectMode true, the
    // first move selects it and the next finds nothing to change.
    if (selectionDrag)
    {
        QZ_ViewControl* control = rootControl ? rootControl->getControlInPoint(p, false, nullptr) : nullptr;
        if (!control)
            QZ_STD::trace("nControl = NULL");
        else if (focusControl && control != focusControl && control->getParent() == focusControl->getParent() &&
                 control->isSelected() != selectMode)
        {
            control->setState(control->getState() ^ QZ_ControlState::kSelected);
            control->invalidate();
            rebuildSelection(nullptr, false);
        }
    }
    else if (focusControl)
        focusControl->handleMouseDrag(p);
    dragInProgress = false;
}

void QZ_ViewMan::handleMouseUp(float point[2])
{
    if (!tracking)
    {
        // Clears the flag although nothing was tracked, so a release also frees an editor whose
        // flag was left set.
        inInputEvent = false;
        QZ_STD::trace("MouseUp Without Tracking\n");
        return;
    }
    if (mouseBlocked)
        return;
    convertPoint(point);
    if (focusControl)
        focusControl->handleMouseUp(QZ_Point{point[0], point[1]});
    // Closed after the control has handled the release, so that what it changes there still
    // belongs to the undo step of the drag.
    closeUndoGroup();
    tracking = false;
    inInputEvent = false;
}

void QZ_ViewMan::handleDoubleClick(float point[2], std::uint32_t modifiers)
{
    if (mouseBlocked)
        return;
    if (inInputEvent)
    {
        QZ_STD::trace("not taking handleDoubleClick Event");
        return;
    }
    lastModifiers = modifiers;
    inInputEvent = true;
    convertPoint(point);
    const QZ_Point p{point[0], point[1]};
    if (QZ_ViewControl* control = rootControl ? rootControl->getControlInPoint(p, false, nullptr) : nullptr)
    {
        // In edit mode a double click edits the control's name in its own buffer. The length keeps
        // one place of kNameSize free, as a C string needs for its closing zero. Labels, and
        // controls outside edit mode, handle the double click themselves.
        if (control->isInEditMode() && !isLabel(control))
            beginTextInput(control, QZ_GuiObject::kNameSize - 1, control->getNameBuffer(), nullptr, false);
        else
            control->mouseDoubleClick(p, static_cast<int>(modifiers));
    }
    closeUndoGroup();
    inInputEvent = false;
}

// --- wheel --------------------------------------------------------------------------------------------

void QZ_ViewMan::setWheelControl(QZ_ViewControl* control)
{
    // Replaces the control without calling endWheelEdit on an earlier one, so a running gesture
    // has to be ended through endWheelGesture first.
    wheelControl = control;
    wheelTicks = kWheelTimeoutTicks;
}

void QZ_ViewMan::handleMouseWheel(float point[2], std::uint32_t modifiers, float amount)
{
    if (mouseBlocked || inInputEvent)
        return;
    lastModifiers = modifiers;
    inInputEvent = true;
    convertPoint(point);
    const QZ_Point p{point[0], point[1]};
    const int mods = static_cast<int>(modifiers);
    // Whole steps only, cut towards zero: 1.7 gives 1 and -0.6 gives 0. The fraction is dropped
    // and not carried into the next event.
    const float steps = std::trunc(amount);
    if (isInBlockedRect(point))
    {
        inInputEvent = false;
        return;
    }

    // A gesture stays with its control while the pointer is inside the bounds, without a new hit
    // test, so beginWheelEdit is not repeated for every step.
    if (wheelControl)
    {
        if (containsPoint(wheelControl->getBounds(), p))
        {
            wheelControl->mouseWheel(steps, mods);
            // Tested again because the control's own wheel handler may have ended the gesture in
            // the meantime.
            if (wheelControl && wheelControl->isWheelEditable())
                wheelTicks = kWheelTimeoutTicks;
            // While wheelUndoOpen is set the group stays open, so several wheel events can share
            // one undo step. Otherwise it is closed with this event.
            if (!wheelUndoOpen)
                closeUndoGroup();
            inInputEvent = false;
            return;
        }
        // The pointer has left the control, so its edit is ended before another control's edit
        // begins below.
        endWheelGesture();
    }

    if (QZ_ViewControl* control = rootControl ? rootControl->getControlInPoint(p, false, nullptr) : nullptr)
    {
        control->beginWheelEdit();
        control->mouseWheel(steps, mods);
        // A control that is not wheel-editable is not kept, and the next event looks up the
        // control under the pointer afresh.
        if (control->isWheelEditable())
            setWheelControl(control);
    }
    if (!wheelUndoOpen)
        closeUndoGroup();
    inInputEvent = false;
}

// --- drops --------------------------------------------------------------------------------------------

int QZ_ViewMan::handleDragOver(float point[2], int keyState, int type)
{
    convertPoint(point);
    const QZ_Point p{point[0], point[1]};
    QZ_STD::trace("handle drag over type %d (%f;%f)", type, static_cast<double>(p.x), static_cast<double>(p.y));
    QZ_ViewControl* control = rootControl ? rootControl->getControlInPoint(p, false, nullptr) : nullptr;
    // The answer comes from the control under the pointer. If there is none, it is what the
    // control just left returned from dragLeave, or 0 if no control was left.
    int answer = 0;
    if (control != focusControl && focusControl)
        answer = focusControl->dragLeave();
    // During a drag the focus doubles as the memory of the last control hovered. It is set
    // directly, so the repainting and undo handling of setFocusControl do not run.
    focusControl = control;
    return control ? control->dragOver(p, keyState, type) : answer;
}

void QZ_ViewMan::handleDrop(float point[2], int keyState, int type, int size, const void* data)
{
    convertPoint(point);
    const QZ_Point p{point[0], point[1]};
    if (QZ_ViewControl* control = rootControl ? rootControl->getControlInPoint(p, false, nullptr) : nullptr)
    {
        control->drop(p, keyState, type, size, data);
        // Sent after the drop, so the control can end its hover state as if the drag had left it.
        control->dragLeave();
    }
}

// --- focus and selection ---------------------------------------------------------------------------------

void QZ_ViewMan::setFocusControl(QZ_ViewControl* control)
{
    QZ_ViewControl* previous = focusControl;
    // Cleared first and set again only with a root in place, so without a root the focus ends up
    // null whatever was asked for.
    focusControl = nullptr;
    // Arrow-key moves share one undo group; a change of focus ends that run.
    if (keyMoveUndoOpen)
        closeUndoGroup();
    if (rootControl)
        focusControl = control;
    // Only a control that loses the focus and showed a frame needs repainting, to remove the
    // frame.
    if (previous && previous != focusControl && previous->hasFocusFrame())
        previous->invalidate();
    if (focusControl)
    {
        if (isKeyControlEnabled() && !focusControl->isInEditMode())
            focusControl->showCurrentValue();
        focusControl->showBoundsInfo();
    }
}

void QZ_ViewMan::selectControl(QZ_ViewControl* control, bool select)
{
    if (!control)
    {
        rebuildSelection(nullptr, true);
        return;
    }
    // Immutable, locked and fixed controls and the page keep their state, whether selecting or
    // deselecting was asked.
    if (!control->isMutable())
    {
        QZ_STD::trace("Can't select immutable control");
        return;
    }
    if ((control->getState() & (QZ_ControlState::kLocked | QZ_ControlState::kFixed)) || control == editRoot)
        return;
    // The bit is cleared and then set on request, so selecting a selected control again changes
    // nothing. Other controls stay selected; a caller that wants to move the selection has to
    // deselect the old control itself.
    std::uint32_t state = control->getState() & ~QZ_ControlState::kSelected;
    if (select)
        state |= QZ_ControlState::kSelected;
    control->setState(state);
    control->invalidate();
    rebuildSelection(nullptr, false);
}

// The current mode is read from the edit root's first child, and the switch is applied to that
// child, not to the page. If there is no child, or it is already in the mode asked for, editMode
// is left alone, but the timers and the repaint still run.
void QZ_ViewMan::setEditMode(bool on)
{
    if (!editRoot)
        return;
    QZ_ViewControl* first = firstChildOf(editRoot);
    if (first && first->isInEditMode() && !on)
    {
        // Set before the child is told, so code run by the switch already sees the new mode.
        editMode = false;
        first->setEditMode(false);
    }
    else if (first && !first->isInEditMode() && on)
    {
        editMode = true;
        first->setEditMode(true);
    }
    updateTimerChain();
    editRoot->invalidate();
}

void QZ_ViewMan::setKeyControlEnabled(bool on)
{
    setPreference("AllViews", "KeyControl", on ? "YES" : "NO", 0, QZ_PreferenceItems::kViewPreference, true);
}

bool QZ_ViewMan::hasMidiLearnPane()
{
    return findControl(rootControl, "MidiLearnPane") != nullptr;
}

bool QZ_ViewMan::snapPoint(const QZ_Point& point, QZ_Point* offset)
{
    // If the edit root is not a QZ_RootView, the answer is false and the offset is not written.
    const auto* root = dynamic_cast<const QZ_RootView*>(editRoot);
    return root && root->snapToGrid(point, offset);
}

// --- keys -------------------------------------------------------------------------------------------------

bool QZ_ViewMan::forwardKeyToKeyHandler(int key, std::uint32_t modifiers)
{
    return keyHandler && keyHandler->keyDown(key, static_cast<int>(modifiers));
}

bool QZ_ViewMan::handleKeyEvent(int key, std::uint32_t modifiers)
{
    if (mouseBlocked)
        return false;
    if (inInputEvent)
    {
        QZ_STD::trace("not taking Key Event");
        return false;
    }
    QZ_STD::trace("QZ_ViewMan::handleKeyEvent");
    // From here to the end there is a single exit. A return added in between would leave the flag
    // set and shut out the input that follows.
    inInputEvent = true;
    lastModifiers = modifiers;

    bool result = false;
    // An active blocked rectangle refuses all keys, undo and redo included, wherever the pointer
    // is.
    if (blockedRect.w > 0.0f)
        result = false;
    else if (tracking)
        console("no key events while mousing please!");
    else if ((modifiers & QZ_Platform::kModifierAlt) && (key == 'r' || key == 'u'))
    {
        if (key == 'r')
            redo();
        else
            undo();
        result = true;
    }
    else if (processDescription.editorFlag)
    {
        // editorKey clears this for a key that should leave the open undo group and the drawing
        // alone.
        bool closing = true;
        result = editorKey(key, modifiers, &closing);
        if (closing)
        {
            // An arrow move leaves keyMoveUndoOpen set, so the group survives the key event and
            // five presses in a row can be undone as one move.
            if (!keyMoveUndoOpen)
                closeUndoGroup();
            if (dirtySlotsStarted)
                draw(nullptr);
        }
    }
    else
        result = navigateByKey(key, modifiers);

    inInputEvent = false;
    return result;
}

// The answer tells whether the pane exists, not whether it is now shown: closing it also gives
// true. Callers use false to report a missing pane.
bool QZ_ViewMan::toggleToolPane(const char* paneName)
{
    QZ_ViewControl* pane = findControl(rootControl, paneName);
    if (!pane)
        return false;
    if (pane->isVisible(true))
    {
        // Marked for repainting while it is still visible, so that the area it covered gets
        // redrawn.
        pane->invalidate();
        pane->setVisible(false, QZ_ViewControl::kAllLayers, false);
        return true;
    }
    pane->moveToBack();
    pane->setVisible(true, QZ_ViewControl::kAllLayers, false);
    pane->setOverlayLevel(100);
    pane->invalidate();
    return true;
}

// The inspector and the transform tools: shown on top, then bound to the skin root's fields.
bool QZ_ViewMan::showToolWithBindings(const char* paneName)
{
    QZ_ViewControl* pane = findControl(rootControl, paneName);
    if (!pane)
        return false;
    // Only raises the level: a pane already at 120 stays there, while toggleToolPane sets exactly
    // 100.
    if (pane->getOverlayLevel() < 100)
        pane->setOverlayLevel(100);
    if (pane->isVisible(true))
    {
        pane->invalidate();
        pane->setVisible(false, QZ_ViewControl::kAllLayers, false);
        return true;
    }
    pane->moveToBack();
    pane->setVisible(true, QZ_ViewControl::kAllLayers, false);
    // Sent after the pane has become visible and on every opening, so its fields are bound anew
    // each time. Closing returns before this.
    if (editRoot)
        editRoot->receiveMessage(this, QZ_GuiMessage::kViewInitialized, 0, &editorOpenCount);
    pane->invalidate();
    return true;
}

// Returns whether the key was used. Keys without a command here go to the focused control; the key
// handler of navigateByKey is not asked.
bool QZ_ViewMan::editorKey(int key, std::uint32_t modifiers, bool* closing)
{
    const auto toggleOrSay = [this](const char* traceText, const char* paneName, const char* missing) {
        QZ_STD::trace("%s", traceText);
        if (toggleToolPane(paneName))
            return true;
        console(missing);
        return false;
    };

    switch (key)
    {
    case 8:
        if (!selectionHead)
            return false;
        // Ends a run of arrow moves first, so that the deletion does not join the undo step of the
        // move.
        if (keyMoveUndoOpen)
            closeUndoGroup();
        selectionHead->deleteControl();
        // The list must be rebuilt at once, since its head may point to the control just deleted.
        rebuildSelection(nullptr, true);
        return true;
    case 9:
    {
        // Stepping to the next sibling needs one unambiguous start, so an empty or multiple
        // selection is refused.
        if (!selectionHead || hasMultipleSelection())
            return false;
        QZ_ViewControl* start = selectionHead;
        QZ_ViewControl* found = nullptr;
        // The ring of siblings ends back at the start, which then counts itself.
        for (QZ_ViewControl* c = start;;)
        {
            QZ_ViewControl* parent = parentOf(c);
            if (!parent)
                break;
            // Wraps from the last sibling to the first. With A, a hidden B and C, starting at A
            // skips B and finds C; starting at C wraps round to A.
            c = nextOf(c) ? nextOf(c) : firstChildOf(parent);
            if (!c)
                break;
            if (c->isVisible(true))
            {
                found = c;
                break;
            }
            if (c == start)
                break;
        }
        if (!found || found == start)
            return false;
        // selectControl adds to the selection, so the old control has to be deselected or both
        // would end up selected.
        selectControl(start, false);
        selectControl(found, true);
        found->showInspector();
        return true;
    }
    case 27:
        setEditMode(!isEditMode());
        return true;
    case 28:
    case 29:
    case 30:
    case 31:
    {
        if (!selectionHead)
            return false;
        // The undo step is created before the first move of a run, while the old position still
        // stands. Later presses join it.
        if (!keyMoveUndoOpen)
            selectionHead->createUndo("move", 1, false, false);
        static constexpr float kSteps[4][2] = {{-1.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, -1.0f}, {0.0f, 1.0f}};
        // The table is in key order from 28. Key 30 picks row 2, one unit up, as y grows
        // downwards.
        selectionHead->moveBy(kSteps[key - 28][0], kSteps[key - 28][1], false, true);
        keyMoveUndoOpen = true;
        return true;
    }
    case 'C':
        return toggleOrSay("opening Colours Panel!", "*i*Colours", "no ColoursPane detected!");
    case 'L':
        return toggleOrSay("opening Composite Layer!", "*i*CompLayerPane", "no CompositeLab detected!");
    case 'c':
        return toggleOrSay("opening ColourLab!", "*i*GradientLab", "no colourlab detected!");
    case 'f':
        firstClick = !firstClick;
        *closing = false;
        return true;
    case 'g':
        if (!editRoot)
            return false;
        editRoot->receiveMessage(this, QZ_GuiMessage::kToggleGrid, 0, nullptr);
        return true;
    case 'h':
        constructionHistory = !constructionHistory;
        return true;
    case 'i':
        return showToolWithBindings("*i*Inspector");
    case 'l':
        return toggleOrSay("opening Layers!", "*i*CompLayerMan", "no CompositeLayers detected!");
    case 's':
        return toggleToolPane("editShapeLabPane");
    case 't':
        QZ_STD::trace("opening Tree View!");
        if (toggleToolPane("*i*TreeViewPane"))
            return true;
        QZ_STD::trace("no TreeViewPane detected!\n");
        return false;
    case 'x':
        if (showToolWithBindings("*i*XFormTools"))
            return true;
        QZ_STD::trace("no XForms tool available");
        return false;
    default:
        // Without a focused control the key counts as unused.
        return focusControl && focusControl->keyDown(key, static_cast<int>(modifiers));
    }
}

bool QZ_ViewMan::navigateByKey(int key, std::uint32_t modifiers)
{
    const int mods = static_cast<int>(modifiers);
    if (!focusControl)
        return forwardKeyToKeyHandler(key, modifiers);
    // The focused control has first claim on every key, arrows included, so a control that uses
    // arrows itself keeps the focus from moving.
    if (focusControl->keyDown(key, mods))
        return true;
    if (!navigationAnchor)
        navigationAnchor = focusControl;
    if (key < 28 || key > 31)
    {
        // Any key other than an arrow that the control leaves unused ends the run, so the next
        // arrow press sets a new anchor.
        navigationAxis = 0;
        return forwardKeyToKeyHandler(key, modifiers);
    }

    // Left 1, up 2, right 3, down 4: odd values move across, even ones up and down.
    static constexpr std::int32_t kAxisOfKey[4] = {1, 3, 2, 4};
    const std::int32_t axis = kAxisOfKey[key - 28];
    // Compares only the lowest bit, so left followed by right (1 and 3) stays in one run and keeps
    // its anchor, while left followed by up (1 and 2) starts a new one.
    const bool sameFamily = navigationAxis != 0 && (navigationAxis & 1) == (axis & 1);
    if (!sameFamily)
    {
        navigationAnchor = focusControl;
        navigationAxis = axis;
    }
    // The anchor keeps the row (or column) band in which a run of presses began.
    const QZ_Rect a = navigationAnchor->getBounds();
    const QZ_Rect f = focusControl->getBounds();
    QZ_Rect area;
    // The band is the anchor's extent plus a quarter on both sides, and it starts at the focused
    // control's edge. An anchor at y = 100 with height 40 gives 90 to 150 for left and right. A
    // control qualifies when its centre lies in the band.
    switch (axis)
    {
    case 1:
        area = QZ_Rect{f.x - 1000.0f, a.y - a.h / 4.0f, 1000.0f, 1.5f * a.h};
        break;
    case 3:
        area = QZ_Rect{f.x + f.w, a.y - a.h / 4.0f, 1000.0f, 1.5f * a.h};
        break;
    case 2:
        area = QZ_Rect{a.x - a.w / 4.0f, f.y - 1000.0f, 1.5f * a.w, 1000.0f};
        break;
    default:
        area = QZ_Rect{a.x - a.w / 4.0f, f.y + f.h, 1.5f * a.w, 1000.0f};
        break;
    }

    // Distance is measured from the focused control, not the anchor: the anchor fixes the row, the
    // focus the progress along it. This keeps small offsets between controls from adding up and
    // leading into the next row.
    NearestSearch search{area, centreOf(f), focusControl};
    search.walk(rootControl);
    if (!search.best)
    {
        // With nothing in that direction the key handler gets the key, but its answer is ignored:
        // an arrow counts as used while a control has the focus.
        forwardKeyToKeyHandler(key, modifiers);
        return true;
    }
    // The search looks at bounds only. The hit test then finds what actually lies at that centre,
    // so a control on top of the nearest one takes the focus; if it finds nothing, the nearest one
    // is used.
    QZ_ViewControl* hit = rootControl->getControlInPoint(centreOf(search.best->getBounds()), false, nullptr);
    if (!hit)
        hit = search.best;
    QZ_STD::trace("nearest is %s", hit->getName());
    // Writes back the value just read from the same interface, so the parameter passes through
    // view_setParameter without a new value.
    if (QZ_ParameterInfo* parameter = portZeroParameter(hit))
        if (viewInterface)
            viewInterface->view_setParameter(parameter->ParamID,
                                             viewInterface->getParameterValuePointer(parameter->ParamID));
    setFocusControl(hit);
    hit->invalidate();
    return true;
}

int QZ_ViewMan::getCharcodeFromWindowsKey(int virtualKey)
{
    using QZ_Platform::Key;
    static int vkeyToCharcode[128] = {};
    QZ_STD::trace("getCharcodeFromWindowsKey(%d)", virtualKey);
    const int left = QZ_Platform::virtualKeyCode(Key::Left);
    // The slot of the left arrow doubles as the mark that the table is filled, so the special keys
    // below must keep an entry for it with a code other than 0.
    if (vkeyToCharcode[left] == 0)
    {
        QZ_STD::trace("vkeyToCharcode[VK_LEFT] == 0");
        // Covers the character codes from '0' to 'Z', which map to themselves: 0x43 gives 'C'.
        for (int code = 0x30; code <= 0x5A; ++code)
            vkeyToCharcode[code] = code;
        // The arrows and Escape get the codes that editorKey and navigateByKey expect. The
        // function keys stand in for lower-case editor commands: F2 gives 'c', the same as typing
        // it.
        static constexpr struct
        {
            Key key;
            int code;
        } kSpecial[] = {{Key::Left, 28},  {Key::Right, 29}, {Key::Up, 30}, {Key::Down, 31}, {Key::Escape, 27},
                        {Key::F1, 'g'},   {Key::F2, 'c'},   {Key::F3, 's'}, {Key::F4, 'i'},  {Key::F5, 'h'}};
        // Written after the plain range, so a special key would win if the two met. The mask keeps
        // the index inside the 128 entries.
        for (const auto& row : kSpecial)
            vkeyToCharcode[QZ_Platform::virtualKeyCode(row.key) & 127] = row.code;
    }
    // Codes outside the table and keys without an entry both give 0.
    const int result = virtualKey >= 0 && virtualKey < 128 ? vkeyToCharcode[virtualKey] : 0;
    QZ_STD::trace("getCharcodeFromWindowsKey -> %d", result);
    return result;
}

// --- text input ----------------------------------------------------------------------------------------------

void QZ_ViewMan::beginTextInput(QZ_ViewControl* control, std::int32_t maxLength, char* text, void* value,
                                bool /*multiLine*/)
{
    // Only records the request. The text and value pointers stay the caller's and must remain
    // valid until abortTextInput clears them. A second call overwrites the first one's record, but
    // the depth counts both.
    ++textInputDepth;
    textInputControl = control;
    textInputMaxLength = maxLength;
    textInputValue = value;
    textInputText = text;
}

void QZ_ViewMan::abortTextInput()
{
    QZ_STD::trace("QZ_ViewMan::abortTextInput()");
    // The control is told before the fields are cleared, so it can still read them while handling
    // the message.
    if (QZ_ViewControl* control = textInputControl)
        control->receiveMessage(this, QZ_GuiMessage::kTextEntered, 0, textInputValue);
    textInputControl = nullptr;
    textInputMaxLength = 0;
    textInputText = nullptr;
    textInputValue = nullptr;
    // Lets the editor take input again if the text input was begun from inside an event handler.
    inInputEvent = false;
    // Keeps the depth from going below zero when there was no matching beginTextInput.
    if (textInputDepth >= 1)
        --textInputDepth;
    QZ_STD::trace("QZ_ViewMan::abortTextInput called");
}

// --- MIDI learn ------------------------------------------------------------------------------------------------

QZ_ParameterInfo* QZ_ViewMan::midiLearnParameter()
{
    // MIDI learn talks to the other side through this one parameter. When it cannot be found, the
    // functions below that change the learn state do nothing.
    return viewInterface ? viewInterface->findParameter("PCore", "MidiC") : nullptr;
}

// Sends a pair of parameter id and mode. The callers below use mode 1 to start, 3 to add a target,
// 4 to reset and 0 to unlearn.
void QZ_ViewMan::sendMidiLearn(std::int32_t parameterId, std::int32_t mode)
{
    QZ_ParameterInfo* parameter = midiLearnParameter();
    if (!parameter)
        return;
    const std::int32_t value[2] = {parameterId, mode};
    viewInterface->view_setParameter(parameter->ParamID, value);
}

// Marks the target on the editor's side only; startMidiLearn does the same and also sends the
// request.
void QZ_ViewMan::setMidiLearnTarget(std::int32_t parameterId)
{
    if (!midiLearnParameter())
        return;
    midiLearnTargets[0] = parameterId;
    midiLearnCount = 1;
}

bool QZ_ViewMan::isMidiLearnTarget(std::int32_t parameterId) const
{
    // Bounded by the count as well as the array size. Slots past the count may hold old ids and
    // are not looked at.
    for (int i = 0; i < midiLearnCount && i < kNumMidiLearnTargets; ++i)
        if (midiLearnTargets[i] == parameterId)
            return true;
    return false;
}

void QZ_ViewMan::clearMidiLearnState()
{
    if (!midiLearnParameter())
        return;
    midiLearnTargets[0] = -1;
    // The count is what makes the state empty; the -1 merely keeps an old id from lingering in the
    // first slot.
    midiLearnCount = 0;
}

void QZ_ViewMan::startMidiLearn(std::int32_t parameterId)
{
    if (!midiLearnParameter())
        return;
    midiLearnTargets[0] = parameterId;
    midiLearnCount = 1;
    sendMidiLearn(parameterId, 1);
}

void QZ_ViewMan::addMidiLearnTarget(std::int32_t parameterId)
{
    if (!midiLearnParameter())
        return;
    // Appends behind the targets already marked. An id added twice takes two slots, which does not
    // alter what isMidiLearnTarget answers.
    if (midiLearnCount < kNumMidiLearnTargets)
        midiLearnTargets[midiLearnCount++] = parameterId;
    sendMidiLearn(parameterId, 3);
}

void QZ_ViewMan::resetMidiLearn()
{
    if (!midiLearnParameter())
        return;
    // The local marks go before the message is sent, so code reached by it already sees no
    // targets.
    midiLearnCount = 0;
    midiLearnTargets[0] = -1;
    sendMidiLearn(0, 4);
}

void QZ_ViewMan::cancelMidiLearn()
{
    if (!midiLearnParameter())
        return;
    midiLearnTargets[0] = -1;
    midiLearnCount = 0;
    // Cancelling uses the start mode with id -1 in place of a parameter.
    sendMidiLearn(-1, 1);
}

void QZ_ViewMan::midiUnlearn(std::int32_t parameterId)
{
    if (!midiLearnParameter())
        return;
    midiLearnCount = 0;
    midiLearnTargets[0] = -1;
    // Here the id matters: it names the parameter to unlearn, while the local marks are dropped
    // whichever parameter they belonged to.
    sendMidiLearn(parameterId, 0);
}
