// Drag and drop: the data object, source and target roles and the drag loop.
#include "QZ_PlatformDragDrop.h"

#include "QZ_PlatformWindow.h"
#include "QZ_PlatformX11DragDrop.h"

#include <map>
#include <string>

namespace QZ_Platform
{
namespace
{
// Runs a modal drag as a conversation between one source and the targets registered per window
// handle. doDragDrop plays the installed script, else hands over to the X11 desktop drag, else
// cancels. In a scripted drag DragSession::run asks the source first at each step whether to go
// on, and only then moves the cursor and calls a target. The registry and the installed script are
// shared by the whole process without a lock, which is why one thread must do it all.
std::map<WindowHandle, DropTarget*>& dropTargets()
{
    static std::map<WindowHandle, DropTarget*> targets;
    return targets;
}

DragSession* installedScript = nullptr;

constexpr std::uint32_t kAnyButton = kDragKeyPrimaryButton | kDragKeySecondaryButton | kDragKeyMiddleButton;
} // namespace

void releaseMedium(StorageMedium& medium)
{
    medium.storage = 0;
    std::vector<std::uint8_t>().swap(medium.bytes);
}

Result registerDropTarget(Window& window, DropTarget* target)
{
    if (!target)
        return kErrorInvalidArgument;
    auto& targets = dropTargets();
    // A window has one target at a time: a second registration fails and leaves the first one and
    // its reference as they were.
    if (targets.count(window.handle()))
        return kErrorTargetAlreadyRegistered;
    target->addRef();
    targets[window.handle()] = target;
    X11::desktopDropTargetAdded(window);
    return kResultOk;
}

Result revokeDropTarget(Window& window)
{
    auto& targets = dropTargets();
    const auto it = targets.find(window.handle());
    if (it == targets.end())
        return kErrorTargetNotRegistered;
    // The pointer is copied out because the erase invalidates the iterator. The release comes
    // last: it may destroy the target, and by then no lookup can find it.
    DropTarget* target = it->second;
    targets.erase(it);
    X11::desktopDropTargetRemoved(window.handle());
    target->release();
    return kResultOk;
}

DropTarget* findDropTarget(const Window& window)
{
    const auto& targets = dropTargets();
    const auto it = targets.find(window.handle());
    return it == targets.end() ? nullptr : it->second;
}

void setDragInputState(PixelPoint screenPoint, std::uint32_t keyState)
{
    // The state is built anew, so a key or button missing from keyState reads as up: 0x05 gives
    // shift and the primary button, nothing else.
    InputState state;
    state.cursor = screenPoint;
    state.modifiers = ((keyState & kDragKeyShift) ? kModifierShift : 0) |
                      ((keyState & kDragKeyControl) ? kModifierControl : 0) |
                      ((keyState & kDragKeyAlt) ? kModifierAlt : 0);
    state.buttons = ((keyState & kDragKeyPrimaryButton) ? kButtonPrimary : 0) |
                    ((keyState & kDragKeySecondaryButton) ? kButtonSecondary : 0) |
                    ((keyState & kDragKeyMiddleButton) ? kButtonMiddle : 0);
    setInputState(state);
}

DragSession& DragSession::over(Window& window, int x, int y, std::uint32_t keyState)
{
    steps_.push_back({StepKind::Over, window.handle(), {x, y}, keyState});
    return *this;
}

DragSession& DragSession::outside(std::uint32_t keyState)
{
    steps_.push_back({StepKind::Outside, 0, {}, keyState});
    return *this;
}

DragSession& DragSession::release()
{
    steps_.push_back({StepKind::Release, 0, {}, 0});
    return *this;
}

DragSession& DragSession::escape()
{
    steps_.push_back({StepKind::Escape, 0, {}, 0});
    return *this;
}

Result DragSession::run(DataObject* data, DropSource* source, std::uint32_t allowedEffects, std::uint32_t& effect)
{
    effect = kDropEffectNone;
    if (!data || !source)
        return kErrorInvalidArgument;
    // A copy, so that the release added below does not become part of the stored script.
    std::vector<Step> steps = steps_;
    if (steps.empty() || (steps.back().kind != StepKind::Release && steps.back().kind != StepKind::Escape))
        steps.push_back({StepKind::Release, 0, {}, 0});

    DropTarget* target = nullptr; // referenced while the drag is over it
    PixelPoint point = cursorPosition();
    std::uint32_t keys = kDragKeyPrimaryButton;
    std::uint32_t lastEffect = kDropEffectNone;

    // Drops the loop's own reference along with the visit. Clearing the pointer makes a second
    // call harmless, so every exit can call this without checking.
    auto leaveTarget = [&] {
        if (!target)
            return;
        target->dragLeave();
        log_.push_back("leave");
        target->release();
        target = nullptr;
    };

    for (const Step& step : steps)
    {
        const bool escapePressed = step.kind == StepKind::Escape;
        // A release clears the buttons but keeps the modifiers: 0x05 becomes 0x04, so the source
        // and the drop still see shift. Escape leaves the keys as the last step set them.
        if (step.kind == StepKind::Over || step.kind == StepKind::Outside)
            keys = step.keyState;
        else if (step.kind == StepKind::Release)
            keys &= ~kAnyButton;
        // Asked before the step's position is applied: a source that answers with a drop on an
        // Over step drops at the previous point, on the previous target.
        const Result answer = source->queryContinueDrag(escapePressed, keys);
        if (answer == kResultDragDrop)
        {
            // A drop needs a target whose last answer left an allowed effect. With copy (1)
            // allowed and move (2) answered, 2 & 1 is 0, and the drag is cancelled instead.
            if (target && lastEffect != kDropEffectNone)
            {
                setDragInputState(point, keys);
                // Goes in as what the source allows and comes back as the target's choice, masked
                // again afterwards. A failed drop reports effect 0 but still ends the drag as a
                // drop.
                std::uint32_t dropEffect = allowedEffects;
                if (!succeeded(target->drop(data, keys, point, dropEffect)))
                    dropEffect = kDropEffectNone;
                effect = dropEffect & allowedEffects;
                log_.push_back("drop " + std::to_string(effect));
                // The drop takes the place of dragLeave, so the loop's reference is given back
                // here and not through leaveTarget.
                target->release();
                return kResultDragDrop;
            }
            leaveTarget();
            log_.push_back("cancel");
            return kResultDragCancel;
        }
        if (answer != kResultOk)
        {
            leaveTarget();
            log_.push_back("cancel");
            return kResultDragCancel;
        }
        if (step.kind == StepKind::Over)
        {
            // The step holds a handle and not a pointer, so it is looked up when played. If no
            // window is found, the point stays where it was and the old target is left.
            Window* window = Window::fromHandle(step.window);
            DropTarget* next = window ? findDropTarget(*window) : nullptr;
            if (window)
            {
                const PixelPoint origin = window->screenOrigin();
                point = {origin.x + step.point.x, origin.y + step.point.y};
            }
            setDragInputState(point, keys);
            std::uint32_t overEffect = allowedEffects;
            // A new target gets dragEnter alone in this step; dragOver starts with the next step
            // over the same target. Two windows sharing one target count as no change.
            if (next != target)
            {
                leaveTarget();
                if (next)
                {
                    // Referenced before dragEnter, so the target outlives its own revocation
                    // inside that call.
                    next->addRef();
                    target = next;
                    if (!succeeded(target->dragEnter(data, keys, point, overEffect)))
                        overEffect = kDropEffectNone;
                    log_.push_back("enter " + std::to_string(overEffect & allowedEffects));
                }
            }
            else if (target)
            {
                if (!succeeded(target->dragOver(keys, point, overEffect)))
                    overEffect = kDropEffectNone;
                log_.push_back("over " + std::to_string(overEffect & allowedEffects));
            }
            lastEffect = target ? (overEffect & allowedEffects) : kDropEffectNone;
        }
        else if (step.kind == StepKind::Outside)
        {
            leaveTarget();
            lastEffect = kDropEffectNone;
        }
        source->giveFeedback(lastEffect);
    }
    // The source would not let the drag end: give up.
    leaveTarget();
    log_.push_back("cancel");
    return kResultDragCancel;
}

void setDragScript(DragSession* session)
{
    installedScript = session;
}

Result doDragDrop(DataObject* data, DropSource* source, std::uint32_t allowedEffects, std::uint32_t& effect)
{
    effect = kDropEffectNone;
    if (!data || !source)
        return kErrorInvalidArgument;
    // The script is taken out before it runs, so a drag started from one of its callbacks does not
    // play it again.
    DragSession* script = installedScript;
    installedScript = nullptr;
    if (!script)
    {
        // On a real display the user moves the mouse.
        Result result = kResultDragCancel;
        if (X11::runDesktopDrag(data, source, allowedEffects, effect, result))
            return result;
        // Nobody moves the mouse: the drag ends where it began, without a drop.
        source->queryContinueDrag(true, 0);
        return kResultDragCancel;
    }
    return script->run(data, source, allowedEffects, effect);
}
} // namespace QZ_Platform
