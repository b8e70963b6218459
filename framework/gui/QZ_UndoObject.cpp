// The undo records of control edits and deletions, and undo and redo over them.
#include "QZ_UndoObject.h"

#include "QZ_GuiMessage.h"
#include "QZ_STD.h"
#include "QZ_Types.h"
#include "QZ_ViewControl.h"
#include "QZ_ViewMan.h"
#include "QZ_View_Interface.h"

#include <cstring>
#include <limits>

namespace
{
// Gives the record a heap copy of its own, terminator included, which clear later releases with
// delete[]. Null stays null, so a missing preset name or suffix is put back as missing.
char* copyText(const char* text)
{
    if (!text)
        return nullptr;
    const std::size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

QZ_ViewControl* parentOf(QZ_ViewControl* control)
{
    return control ? dynamic_cast<QZ_ViewControl*>(control->getParent()) : nullptr;
}

// The byte count of a complex parameter: its maximum as an integer, 0 when that is not a
// positive number that fits.
std::int32_t complexByteCount(const QZ_ParameterInfo* parameter)
{
    const float maximum = parameter->maxValue;
    // The negated comparison also sends a NaN maximum to 0. A maximum of 0.5 gives 0, and 16.9
    // gives 16.
    if (!(maximum >= 1.0f))
        return 0;
    // As a float the int32 maximum rounds up to 2147483648, so this catches the values whose cast
    // below would overflow, which is undefined.
    if (maximum >= static_cast<float>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(maximum);
}
} // namespace

// --- record base ------------------------------------------------------------------------------------

QZ_UndoObject::QZ_UndoObject(QZ_ViewMan* owner, const char* text) : QZ_GuiObject(owner)
{
    setName(text);
}

QZ_UndoObject* QZ_UndoObject::nextRecord() const
{
    // The cast is unchecked and relies on records being chained only to other records.
    return static_cast<QZ_UndoObject*>(next);
}

QZ_UndoObject* QZ_UndoObject::firstChildRecord() const
{
    return static_cast<QZ_UndoObject*>(firstChild);
}

QZ_UndoObject* QZ_UndoObject::cutChainAfter()
{
    auto* rest = static_cast<QZ_UndoObject*>(next);
    if (rest)
    {
        // The link is cut on both sides, so neither chain can be walked into the other. Nothing
        // else about the records changes.
        rest->prev = nullptr;
        next = nullptr;
    }
    return rest;
}

// Recurses into children and loops across them: a record with two childless children gives 1 + 1 +
// 1 = 3.
int QZ_UndoObject::countRecords() const
{
    int n = 1;
    for (const QZ_UndoObject* child = firstChildRecord(); child; child = child->nextRecord())
        n += child->countRecords();
    return n;
}

// --- parameter ---------------------------------------------------------------------------------------

QZ_ViewControl_ParameterUndo::QZ_ViewControl_ParameterUndo(QZ_ViewMan* owner, const char* text,
                                                           QZ_ParameterInfo* record, QZ_ViewControl* source)
    : QZ_UndoObject(owner, text), parameter(record), control(source)
{
    if (!parameter)
        return;
    switch (parameter->baseType())
    {
    case k_integer:
    case k_float:
    case k_meta:
    case k_reference:
        kind = Kind::number;
        // Integer, meta and reference values are read as floats too. When no value can be had,
        // oldValue stays 0.
        if (const auto* value = static_cast<const float*>(currentValue()))
            oldValue = *value;
        // Starting out equal makes end report no change when it cannot read a value.
        newValue = oldValue;
        break;
    case k_complex:
        kind = Kind::complex;
        byteCount = complexByteCount(parameter);
        // The core may have no data for the parameter yet: then nothing is copied.
        if (const void* data = currentValue(); data && byteCount > 0)
        {
            oldBytes = new unsigned char[static_cast<std::size_t>(byteCount)];
            std::memcpy(oldBytes, data, static_cast<std::size_t>(byteCount));
        }
        break;
    default:
        break;
    }
}

QZ_ViewControl_ParameterUndo::~QZ_ViewControl_ParameterUndo()
{
    delete[] oldBytes;
    delete[] newBytes;
}

// Asks the interface afresh on each call instead of keeping the pointer. Null when there is no
// view manager, interface or parameter, so callers test the result.
const void* QZ_ViewControl_ParameterUndo::currentValue() const
{
    QZ_View_Interface* core = viewMan ? viewMan->getViewInterface() : nullptr;
    return core && parameter ? core->getParameterValuePointer(parameter->ParamID) : nullptr;
}

bool QZ_ViewControl_ParameterUndo::end()
{
    switch (kind)
    {
    case Kind::number:
        if (const auto* value = static_cast<const float*>(currentValue()))
            newValue = *value;
        return oldValue != newValue;
    case Kind::complex:
    {
        const auto* data = static_cast<const unsigned char*>(currentValue());
        if (byteCount <= 0 || !data)
            return false;
        // Without an old copy there is nothing to compare, so data that has appeared since counts
        // as a change. Undo then has no bytes to put back and leaves the value alone.
        if (oldBytes && std::memcmp(oldBytes, data, static_cast<std::size_t>(byteCount)) == 0)
            return false;
        // Frees the copy of an earlier call, so end may run more than once.
        delete[] newBytes;
        newBytes = new unsigned char[static_cast<std::size_t>(byteCount)];
        std::memcpy(newBytes, data, static_cast<std::size_t>(byteCount));
        return true;
    }
    case Kind::other:
        break;
    }
    return true;
}

// Shared by undo and redo, which differ only in the stored copy they choose. The value goes
// through the view interface first, then the control is brought into view.
void QZ_ViewControl_ParameterUndo::apply(bool useNew)
{
    QZ_View_Interface* core = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!core || !parameter)
        return;
    // The host takes the value put back as it took the change: inside a gesture.
    const bool gesture = parameter->hasFlag(kPF_automatable);
    if (gesture)
        core->touchParameter(parameter->ParamID, true);
    if (kind == Kind::number)
    {
        const float value = useNew ? newValue : oldValue;
        core->view_setParameter(parameter->ParamID, &value);
    }
    else if (kind == Kind::complex)
    {
        // Null when no copy was taken on that side: no value is sent, but the gesture is still
        // opened and closed.
        if (const unsigned char* bytes = useNew ? newBytes : oldBytes)
            core->view_setParameter(parameter->ParamID, bytes);
    }
    // Pairs with the touch above, so no return may be put between the two.
    if (gesture)
        core->touchParameter(parameter->ParamID, false);
    // A control that is not showing asks its parent to reveal it. In the base receiveMessage the
    // request climbs on while the parents are not visible either.
    if (control && !control->isVisible(true))
        if (QZ_ViewControl* parent = parentOf(control))
            parent->receiveMessage(control, QZ_GuiMessage::kRevealChild, 0, nullptr);
}

void QZ_ViewControl_ParameterUndo::undo()
{
    apply(false);
}

void QZ_ViewControl_ParameterUndo::redo()
{
    apply(true);
}

// --- state ---------------------------------------------------------------------------------------------

QZ_ViewControl_StateUndo::QZ_ViewControl_StateUndo(QZ_ViewMan* owner, const char* text, QZ_ViewControl* source)
    : QZ_UndoObject(owner, text), control(source)
{
    QZ_STD::trace("QZ_ViewControl_StateUndo");
    if (!viewMan)
    {
        QZ_STD::trace(" ViewMan == NULL");
        return;
    }
    // A virtual call from a constructor runs this class's own captureState, even for a derived
    // class that overrides it.
    captureState(&before);
}

QZ_ViewControl_StateUndo::~QZ_ViewControl_StateUndo()
{
    clear(&before);
    clear(&after);
}

// Resetting the record to its defaults nulls the pointers, so clearing it twice frees nothing
// twice.
void QZ_ViewControl_StateUndo::clear(StateRecord* record)
{
    delete[] record->blob;
    delete[] record->presetName;
    delete[] record->suffix;
    *record = StateRecord{};
}

void QZ_ViewControl_StateUndo::captureState(StateRecord* record)
{
    // Drops an earlier capture first. Without an interface the record then stays empty, and end
    // reports false because the blob is null.
    clear(record);
    QZ_View_Interface* core = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!core)
        return;
    int size = 0;
    // The interface hands out a copy of the state that the caller frees.
    if (char* state = core->getStateInfo(nullptr, &size))
    {
        // A negative size leaves the blob null, yet the handed-out buffer is still freed below.
        if (size >= 0)
        {
            record->blob = new char[static_cast<std::size_t>(size) + 1];
            std::memcpy(record->blob, state, static_cast<std::size_t>(size));
            // The extra byte ends the blob as text and is not counted in size: a state of 10 bytes
            // takes 11, with the zero at index 10.
            record->blob[size] = 0;
            record->size = size;
        }
        // This buffer goes back through QZ_FREE, while the record's own copy comes from new[] and
        // needs delete[]; the two must not be mixed.
        QZ_FREE(state);
    }
    record->presetName = copyText(core->getCurrentPresetName(nullptr));
    record->suffix = copyText(core->getCurrentSuffix(nullptr));
}

bool QZ_ViewControl_StateUndo::end()
{
    QZ_STD::trace("QZ_ViewControl_StateUndo::end()");
    if (!viewMan)
        return false;
    captureState(&after);
    // Tells whether a state could be read, not whether it differs from the one before.
    return after.blob != nullptr;
}

void QZ_ViewControl_StateUndo::restore(const StateRecord& record)
{
    QZ_View_Interface* core = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!core)
        return;
    if (record.blob)
        core->setStateInfo(record.blob, record.size, 0, 0);
    // Set after the state, so the recorded name and suffix stand whatever setStateInfo does to
    // them. They are set even when there is no blob.
    core->setCurrentPresetName(record.presetName, record.suffix, nullptr);
    viewMan->requestFullRedraw();
}

void QZ_ViewControl_StateUndo::undo()
{
    restore(before);
}

void QZ_ViewControl_StateUndo::redo()
{
    restore(after);
}

// --- bounds -------------------------------------------------------------------------------------------

QZ_ViewControl_BoundsUndo::QZ_ViewControl_BoundsUndo(QZ_ViewControl* source, const char* text, bool isResize)
    : QZ_UndoObject(source ? source->getViewMan() : nullptr, text), control(source), resize(isResize)
{
    // A null source gives a record without a view manager, whose end reports no change.
    if (control)
        before = control->getBounds();
}

bool QZ_ViewControl_BoundsUndo::end()
{
    if (!control)
        return false;
    after = control->getBounds();
    // The comparison is exact: a drag that ends where it began counts as no change.
    return after.x != before.x || after.y != before.y || after.w != before.w || after.h != before.h;
}

void QZ_ViewControl_BoundsUndo::restore(const QZ_Rect& target)
{
    if (!control)
        return;
    // Measures from where the control is now, not from the other stored bounds, so the target is
    // reached from any position.
    const QZ_Rect current = control->getBounds();
    const float dx = target.x - current.x;
    const float dy = target.y - current.y;
    // The four amounts are the outward shifts of the left, top, right and bottom edges. From x 10,
    // width 100 to x 30, width 60, dx is 20: the left gets -20 and the right -40 + 20 = -20, so
    // the right edge goes from 110 to 90.
    if (resize)
        control->growBy(-dx, -dy, (target.w - current.w) + dx, (target.h - current.h) + dy, false);
    else
        control->moveBy(dx, dy, false, false);
}

void QZ_ViewControl_BoundsUndo::undo()
{
    restore(before);
}

void QZ_ViewControl_BoundsUndo::redo()
{
    restore(after);
}

// --- delete ---------------------------------------------------------------------------------------------

QZ_ViewControl_DeleteUndo::QZ_ViewControl_DeleteUndo(const char* text) : QZ_UndoObject(nullptr, text) {}

QZ_ViewControl_DeleteUndo::~QZ_ViewControl_DeleteUndo()
{
    // Only a control this record took out of the tree is its own; an undone deletion left
    // the control in the tree, and a record never closed never took it out.
    if (inForce)
        delete control;
}

void QZ_ViewControl_DeleteUndo::setControl(QZ_ViewControl* target, QZ_ViewControl* parentControl,
                                           QZ_ViewControl* previousControl)
{
    control = target;
    parent = parentControl;
    previous = previousControl;
    // The constructor passes no view manager, so the record takes the control's here; one already
    // set is kept.
    if (target && !viewMan)
        setOwner(target->getViewMan());
}

void QZ_ViewControl_DeleteUndo::remove()
{
    // The inForce test keeps a second call from unlinking the control again.
    if (!control || inForce)
        return;
    control->unlink();
    // False leaves siblings out: only the control and its subtree are marked.
    control->setDisposed(true, false);
    // From here on the record owns the control, and its destructor deletes it.
    inForce = true;
    if (parent)
        parent->invalidate();
}

// The removal happens here, when the gesture closes; until then the control stays in the tree.
bool QZ_ViewControl_DeleteUndo::end()
{
    remove();
    return true;
}

void QZ_ViewControl_DeleteUndo::redo()
{
    remove();
}

void QZ_ViewControl_DeleteUndo::undo()
{
    if (!control || !inForce)
        return;
    // Without a previous sibling the control was the first child, so it goes ahead of the present
    // first one, or becomes the only child of an empty parent. This relies on previous being back
    // in its old place, as it is when later deletions are undone first.
    if (previous)
        control->insertAfter(previous);
    else if (parent && parent->getFirstChild())
        control->insertBefore(parent->getFirstChild());
    else if (parent)
        parent->addChild(control);
    // The control has siblings again by now, and false keeps the call from touching them.
    control->setDisposed(false, false);
    // Ownership returns to the tree, so the destructor must no longer delete the control.
    inForce = false;
    control->invalidate();
}
