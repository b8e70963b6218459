// The control side of gestures: the mouse wrappers the view manager calls (host touches and
// undo records in normal use; selecting, moving and resizing in the skin editor), wheel
// gestures, the editor frame, undo records for the selection, deleting and renaming.
#include "QZ_ViewControl.h"

#include "QZ_Context.h"
#include "QZ_ControlPort.h"
#include "QZ_STD.h"
#include "QZ_Types.h"
#include "QZ_UndoObject.h"
#include "QZ_ViewMan.h"
#include "QZ_View_Interface.h"

#include <cstdio>
#include <cstring>

namespace
{
using namespace QZ_ControlState;

constexpr std::uint32_t kDragBits = kDragMoves | kDragLeft | kDragTop | kDragRight | kDragBottom;
// The drag bits of each resize handle, numbered as QZ_Rect::hitResizeHandle numbers them.
constexpr std::uint32_t kHandleBits[8] = {kDragLeft | kDragTop,     kDragTop,    kDragTop | kDragRight,
                                          kDragRight,               kDragRight | kDragBottom,
                                          kDragBottom,              kDragLeft | kDragBottom, kDragLeft};
constexpr int kContextClick = 2;
// Parameter flags the press looks at: a whole-state change, and no undo at all.
constexpr std::int32_t kRecordsState = 0x40000000;
constexpr std::int32_t kNoUndo = 0x20000000;

// The shared rename buffers: the control being renamed, its name before and the new name.
QZ_ViewControl* renamingControl = nullptr;
char savedName[QZ_GuiObject::kNameSize] = {};
char candidateName[QZ_GuiObject::kNameSize] = {};

// The low byte of type is the kind; higher bits are masked off. The caller must have checked for
// null. Parameters of other kinds can still be touched but get no record of their own.
bool recordsParameterUndo(const QZ_ParameterInfo* parameter)
{
    switch (parameter->type & 0xFF)
    {
    case k_integer:
    case k_float:
    case k_meta:
    case k_complex:
    case k_reference:
        return true;
    default:
        return false;
    }
}

// Edit-frame colours by kind and by the selection bits: neither, selected, inside, both.
constexpr unsigned kFrame3D[4] = {0x80ff8040u, 0x00ff00ffu, 0x80ff80a0u, 0x00ff00a0u};
constexpr unsigned kFrameSurface[4] = {0x80ffff40u, 0x00ffffffu, 0x8080ffa0u, 0x00ffffa0u};
constexpr unsigned kFramePlain[4] = {0x8080ff40u, 0xff0000ffu, 0x8080ffa0u, 0xff0000a0u};
constexpr unsigned kKeyFocusFrame = 0xff800080u;
} // namespace

// --- mouse ------------------------------------------------------------------------------------------

bool QZ_ViewControl::handleMouseDown(const QZ_Point& point, int modifiers)
{
    // Starts one of two things: in edit mode a drag of the selection, described by bits in state
    // that handleMouseDrag reads; otherwise a host gesture with touches and undo records that
    // handleMouseUp ends. True means the press was taken.
    stopTypingNumber();
    pressPoint = point;
    mouseModifiers = modifiers;
    if (isInEditMode())
    {
        // Drops the low 16 state bits at each editor press, before the flags below are tested; a
        // bit that has to outlive the press must lie above them.
        state &= ~0xFFFFu;
        if (modifiers & kContextClick)
        {
            buildEditMenu(point, true);
            return false;
        }
        if (state & kMouseInEditMode)
            mouseDown(point, modifiers);
        showBoundsInfo();
        if (state & kLocked)
            return false;
        // Drag targets are worked out from this copy, not from the last step, so snapping
        // corrections do not add up over a drag.
        dragStartBounds = bounds;
        QZ_ViewControl* first = viewMan ? viewMan->getFirstSelected() : nullptr;
        if (!(state & kNotResizable) && viewMan && viewMan->isLiveScaleOn())
        {
            const int handle = bounds.hitResizeHandle(point);
            if (handle >= 0 && handle < 8)
            {
                // createUndo starts at the first selected control and follows the chain, so the
                // bounds of the whole selection are recorded before a drag changes them.
                if (first)
                    first->createUndo("resize", 0, false, false);
                state |= kHandleBits[handle];
                return true;
            }
        }
        if (first)
            first->createUndo("move", 1, false, false);
        state |= kDragMoves;
        return true;
    }

    inGesture = true;
    QZ_View_Interface* core = viewMan ? viewMan->getViewInterface() : nullptr;
    for (int i = 0; i < numPorts; ++i)
    {
        QZ_ParameterInfo* parameter = ports[i].ParamInfo;
        if (!parameter)
            continue;
        if (core && parameter->hasFlag(kPF_automatable))
            core->touchParameter(parameter->ParamID, true);
        if (!viewMan)
            continue;
        // One whole-state record stands in for the parameter records of this and later ports, so
        // the loop ends.
        if (parameter->flags & kRecordsState)
        {
            viewMan->addUndo(new QZ_ViewControl_StateUndo(viewMan, "preset", this));
            break;
        }
        // Made before mouseDown runs, while the parameter still has the value to go back to.
        if (!(parameter->flags & kNoUndo) && recordsParameterUndo(parameter))
            viewMan->addUndo(new QZ_ViewControl_ParameterUndo(viewMan, "Change Parameter", parameter, this));
    }
    if (mouseDown(point, modifiers))
        return true;

    // Refused: the gesture is over before it began.
    if (viewMan)
        viewMan->closeUndoGroup();
    for (int i = 0; i < numPorts; ++i)
        if (QZ_ParameterInfo* parameter = ports[i].ParamInfo; parameter && core && parameter->hasFlag(kPF_automatable))
            core->touchParameter(parameter->ParamID, false);
    inGesture = false;
    return false;
}

// Outside edit mode this just forwards. In edit mode it works out, for each set drag bit, where
// the dragged corner should be, and gives the selection the difference from where it is now.
void QZ_ViewControl::handleMouseDrag(const QZ_Point& point)
{
    if (!isInEditMode())
    {
        mouseDrag(point);
        return;
    }
    const QZ_Point d{point.x - pressPoint.x, point.y - pressPoint.y};
    const QZ_Rect& s = dragStartBounds;
    QZ_ViewControl* first = viewMan ? viewMan->getFirstSelected() : nullptr;
    // A corner handle sets two bits, so it makes two growBy calls, one per axis.
    for (std::uint32_t bit : {kDragMoves, kDragLeft, kDragTop, kDragRight, kDragBottom})
    {
        if (!(state & bit))
            continue;
        // Read again for each bit, as the growth for the previous bit may have moved this
        // control's edges.
        const QZ_Rect b = bounds;
        const bool farCorner = bit == kDragRight || bit == kDragBottom;
        // Right and bottom drags track the far corner, the others the near one. Start x 10 and w
        // 100 with a drag of 20 aim at 130, so the right edge at 110 grows by 20. At a drag of 25
        // the edge is already at 130 and grows by 5.
        QZ_Point t = farCorner ? QZ_Point{s.x + s.w + d.x, s.y + s.h + d.y} : QZ_Point{s.x + d.x, s.y + d.y};
        QZ_Point offset{0.0f, 0.0f};
        if (viewMan)
            viewMan->snapPoint(t, &offset);
        t.x += offset.x;
        t.y += offset.y;
        if (!first)
            continue;
        switch (bit)
        {
        case kDragMoves:
            first->moveBy(t.x - b.x, t.y - b.y, false, true);
            break;
        case kDragLeft:
            first->growBy(b.x - t.x, 0.0f, 0.0f, 0.0f, true);
            break;
        case kDragTop:
            first->growBy(0.0f, b.y - t.y, 0.0f, 0.0f, true);
            break;
        case kDragRight:
            first->growBy(0.0f, 0.0f, t.x - (b.x + b.w), 0.0f, true);
            break;
        default:
            first->growBy(0.0f, 0.0f, 0.0f, t.y - (b.y + b.h), true);
            break;
        }
    }
    if (!viewMan)
        return;
    if (QZ_ViewInfoLine* line = viewMan->getInfoLine(1))
    {
        line->source = this;
        QZ_STD::snprintf(line->title, sizeof line->title, "Bounds");
        QZ_STD::snprintf(line->text, sizeof line->text, "x/y %.0f/%.0f h/w %.0fx%.0f", static_cast<double>(bounds.x),
                         static_cast<double>(bounds.y), static_cast<double>(bounds.w), static_cast<double>(bounds.h));
    }
    viewMan->setInfoLineVisible(1, true);
}

// In edit mode the drag bits are cleared and nothing else. Otherwise mouseUp runs first, so that a
// last parameter change still falls inside the touch and the open undo group; both are ended
// afterwards.
void QZ_ViewControl::handleMouseUp(const QZ_Point& point)
{
    if (isInEditMode())
    {
        state &= ~kDragBits;
        return;
    }
    mouseUp(point);
    if (QZ_View_Interface* core = viewMan ? viewMan->getViewInterface() : nullptr)
        for (int i = 0; i < numPorts; ++i)
            if (ports[i].ParamInfo)
                core->touchParameter(ports[i].ParamInfo->ParamID, false);
    inGesture = false;
    if (viewMan)
        viewMan->closeUndoGroup();
}

// --- wheel --------------------------------------------------------------------------------------------

void QZ_ViewControl::beginWheelEdit()
{
    wheelEditing = true;
    // A wheel turned during a mouse gesture belongs to that gesture's records.
    if (inGesture || !wheelEditable || !viewMan)
        return;
    QZ_View_Interface* core = viewMan->getViewInterface();
    for (int i = 0; i < numPorts; ++i)
    {
        QZ_ParameterInfo* parameter = ports[i].ParamInfo;
        if (!parameter)
            continue;
        if (core)
            core->touchParameter(parameter->ParamID, true);
        if (recordsParameterUndo(parameter))
            viewMan->addUndo(new QZ_ViewControl_ParameterUndo(viewMan, "Wheel Parameter", parameter, this));
    }
}

// Releases what beginWheelEdit touched and closes the undo group. A call without a begin has no
// effect, as wheelEditing is false; wheelEditable must not change in between or the release is
// skipped.
void QZ_ViewControl::endWheelEdit()
{
    if (wheelEditing && wheelEditable && viewMan)
    {
        if (QZ_View_Interface* core = viewMan->getViewInterface())
            for (int i = 0; i < numPorts; ++i)
                if (ports[i].ParamInfo)
                    core->touchParameter(ports[i].ParamInfo->ParamID, false);
        viewMan->closeUndoGroup();
    }
    wheelEditing = false;
}

// --- editor frame -----------------------------------------------------------------------------------

void QZ_ViewControl::drawEditOverlay(QZ_Context* context)
{
    if (!context)
        return;
    if (!isInEditMode())
    {
        if (viewMan && viewMan->isKeyControlEnabled() && viewMan->getFocusControl() == this && acceptsKeyInput())
        {
            // Outside the editor a frame marks the control with the key focus. The null colours
            // passed to drawFocusFrame keep the paint set here.
            context->setColourHex(kKeyFocusFrame);
            drawFocusFrame(context, false, nullptr, nullptr);
            focusFrameDrawn = true;
        }
        return;
    }
    const std::uint32_t kind = getFlags();
    const bool threeD = (kind & QZ_GuiKind::k3D) != 0;
    const bool surface = (kind & (QZ_GuiKind::kSurface | QZ_GuiKind::kFilter)) != 0;
    const unsigned* set = threeD ? kFrame3D : surface ? kFrameSurface : kFramePlain;
    const int column = ((state & kSelected) ? 1 : 0) + ((state & kInsideSelected) ? 2 : 0);
    context->setColourHex(set[column]);
    QZ_Rect r{bounds.x + 0.5f, bounds.y + 0.5f, bounds.w - 1.0f, bounds.h - 1.0f};
    context->strokeRect(&r, 1.0f);

    // True for a control that is selected itself and not marked as inside a selected one; resize
    // handles are drawn just for those.
    const bool ownSelection = (state & (kSelected | kInsideSelected)) == kSelected;
    if (ownSelection && !(state & (kLocked | kFixed | kNotResizable)) && viewMan && viewMan->isLiveScaleOn())
    {
        const float x = bounds.x, y = bounds.y, w = bounds.w, h = bounds.h;
        // The squares are 5 wide, hence the -5 at the far edges: a width of 50 puts them at 0, 23
        // and 45. This order is for drawing and differs from the handle numbers: the fourth square
        // is on the left edge, while handle 3 is the right one.
        const QZ_Point corners[8] = {{x, y},
                                     {x + w / 2 - 2, y},
                                     {x + w - 5, y},
                                     {x, y + h / 2 - 2},
                                     {x + w - 5, y + h / 2 - 2},
                                     {x, y + h - 5},
                                     {x + w / 2 - 2, y + h - 5},
                                     {x + w - 5, y + h - 5}};
        for (const QZ_Point& p : corners)
        {
            QZ_Rect handle{p.x, p.y, 5.0f, 5.0f};
            context->fillRect(&handle);
        }
    }
    if (threeD || surface)
    {
        context->setFontSize(10.0f);
        context->drawText(name, &r, 1, 0);
    }
}

void QZ_ViewControl::showBoundsInfo()
{
    if (!isInEditMode() || !viewMan)
        return;
    if (QZ_ViewInfoLine* line = viewMan->getInfoLine(1))
    {
        line->source = this;
        QZ_STD::snprintf(line->title, sizeof line->title, "Bounds");
        QZ_STD::snprintf(line->text, sizeof line->text, "x/y %.0f/%.0f h/w %.0fx%.0f", static_cast<double>(bounds.x),
                         static_cast<double>(bounds.y), static_cast<double>(bounds.w), static_cast<double>(bounds.h));
    }
    viewMan->setInfoLineVisible(1, false);
}

// --- undo records, deleting -------------------------------------------------------------------------

void QZ_ViewControl::createUndo(const char* text, int kind, bool children, bool siblings)
{
    // Kinds 0 and 1 record bounds, kind 4 a deletion; other kinds add no record, but the walk
    // below still runs.
    if (viewMan)
    {
        switch (kind)
        {
        case 0:
        case 1:
            viewMan->addUndo(new QZ_ViewControl_BoundsUndo(this, text, kind == 0));
            break;
        case 4:
        {
            auto* record = new QZ_ViewControl_DeleteUndo(text);
            record->setControl(this, parentControl(), previousControl());
            viewMan->addUndo(record);
            break;
        }
        default:
            break;
        }
    }
    if (children)
        if (QZ_ViewControl* child = firstChildControl())
            child->createUndo(text, kind, true, true);
    if (siblings)
        if (QZ_ViewControl* next = nextControl())
            next->createUndo(text, kind, children, true);
    // Goes on to the rest of the selection whatever the two flags say, without the children or
    // siblings of the next control. The test against this stops a chain that ends in itself.
    if (nextSelected && nextSelected != this)
        nextSelected->createUndo(text, kind, false, false);
}

// Makes a kind 4 record for this control and, through createUndo's walk, for the selected controls
// after it; there is no further step here.
void QZ_ViewControl::deleteControl()
{
    createUndo("delete control", 4, false, false);
}

// --- renaming -------------------------------------------------------------------------------------------

void QZ_ViewControl::beginRename()
{
    QZ_STD::trace("QZ_EditMenuCmd_RenameControl, ok");
    // Kept because the text input overwrites name in place; finishRename restores a refused name
    // from here.
    std::memcpy(savedName, name, sizeof savedName);
    renamingControl = this;
    // The name field holds 31 characters and its terminator; the text input writes at most
    // maxLength characters plus one, and hands the field's address back with message 58.
    if (viewMan)
        viewMan->beginTextInput(this, kNameSize - 1, name, name, false);
}

const QZ_ViewControl* QZ_ViewControl::getRenamingControl()
{
    return renamingControl;
}

// Accepts the end of the input only in edit mode, for the control that began the rename, and when
// data is the address of its own name field; it compares pointers, not text.
void QZ_ViewControl::finishRename(const void* data)
{
    if (!isInEditMode() || renamingControl != this || data != name)
        return;
    // Cleared first, so the rename is over on every path below, whether the name is taken or not.
    renamingControl = nullptr;
    name[kNameSize - 1] = 0;
    if (std::strncmp(name, savedName, kNameSize) == 0)
        return;
    // Names under 3 characters are refused: "ab" brings back the old name, "abc" goes on to the
    // search.
    if (std::strlen(name) < 3)
    {
        setName(savedName);
        invalidate();
        return;
    }
    // The placeholder set next overwrites name, so the new text needs a copy of its own for the
    // search and the final setName.
    std::memcpy(candidateName, name, sizeof candidateName);
    // The search must not find this control under its new name.
    setName("###");
    QZ_ViewControl* root = viewMan ? viewMan->getRootControl() : nullptr;
    if (root && root->findObject(candidateName))
    {
        QZ_STD::trace("A Control called %s already exists!", candidateName);
        setName(savedName);
    }
    else
        setName(candidateName);
    invalidate();
}
