// The control side of the view manager's input: the walk that rebuilds the editor's selection
// chain (the mouse wrappers are with the gestures).
#include "QZ_ViewControl.h"

#include "QZ_ViewMan.h"

namespace
{
constexpr std::uint32_t kSelectionBits = QZ_ControlState::kSelected | QZ_ControlState::kInsideSelected;
} // namespace

// The walk hands its tail on to the children and then to the later siblings, so a selected
// control deep in one subtree is not overwritten by one in the next.
QZ_ViewControl** QZ_ViewControl::updateSelection(QZ_ViewControl** tail, QZ_ViewControl* target, bool inside,
                                                 bool clear)
{
    if (clear)
    {
        if (state & kSelectionBits)
            invalidate();
        state &= ~kSelectionBits;
    }
    if (this == target)
    {
        state |= QZ_ControlState::kSelected;
        invalidate();
        showInspector();
    }
    if (inside)
    {
        if (!(state & QZ_ControlState::kInsideSelected))
            invalidate();
        state |= QZ_ControlState::kInsideSelected;
    }
    else if (state & QZ_ControlState::kInsideSelected)
    {
        state &= ~QZ_ControlState::kInsideSelected;
        invalidate();
    }
    nextSelected = nullptr;
    if ((state & kSelectionBits) == QZ_ControlState::kSelected && tail)
    {
        *tail = this;
        tail = &nextSelected;
    }
    if (QZ_ViewControl* child = firstChildControl())
        tail = child->updateSelection(tail, target, isSelected() || inside, clear);
    if (QZ_ViewControl* next = nextControl())
        tail = next->updateSelection(tail, target, inside, clear);
    return tail;
}
