// The window without a display: memory surface, manual timer, scripted input.
#include "QZ_PlatformHeadlessWindow.h"

namespace QZ_Platform
{
// Turns scripted calls into the input deliveries of the Window base. mouseDown and doubleClick
// store the button and modifiers, drag and up reuse them, and the last position is kept for wheel.
// The drop calls act as the other application: they find the registered target, pass it screen
// coordinates and hold one reference to the data in outsideDrag_ from entry until leave, drop or
// destruction. The ManualTimer handed to the base is what advance and tick cast back to.
HeadlessWindow::HeadlessWindow(Window* parent, int width, int height, std::string className)
    : Window(parent, width, height, std::move(className), std::make_unique<ManualTimer>())
{
}

HeadlessWindow::~HeadlessWindow()
{
    if (outsideDrag_)
        outsideDrag_->release();
}

PixelPoint HeadlessWindow::screenOrigin() const
{
    if (parent())
        return Window::screenOrigin();
    // With origin (100, 50) and position (10, 20) the answer is (110, 70).
    return {origin_.x + position().x, origin_.y + position().y};
}

void HeadlessWindow::mouseDown(int x, int y, int modifiers)
{
    // The context bit only picks the button; it is masked out of the modifiers so that it is not
    // delivered as a held key.
    pressedButton_ = (modifiers & kModifierContext) ? kButtonSecondary : kButtonPrimary;
    pressModifiers_ = modifiers & ~kModifierContext;
    last_ = {x, y};
    deliverMouseDown(last_, pressedButton_, pressModifiers_);
}

void HeadlessWindow::drag(int x, int y)
{
    last_ = {x, y};
    // Without an earlier press the primary button is assumed.
    deliverMouseMove(last_, pressedButton_ ? pressedButton_ : kButtonPrimary, pressModifiers_);
}

void HeadlessWindow::move(int x, int y)
{
    last_ = {x, y};
    deliverMouseMove(last_, 0, 0);
}

void HeadlessWindow::up(int x, int y)
{
    last_ = {x, y};
    const int button = pressedButton_ ? pressedButton_ : kButtonPrimary;
    // Cleared before delivery, so input scripted from inside the handler finds no button held.
    pressedButton_ = 0;
    deliverMouseUp(last_, button, pressModifiers_);
}

void HeadlessWindow::doubleClick(int x, int y, int modifiers)
{
    pressedButton_ = (modifiers & kModifierContext) ? kButtonSecondary : kButtonPrimary;
    pressModifiers_ = modifiers & ~kModifierContext;
    last_ = {x, y};
    deliverDoubleClick(last_, pressedButton_, pressModifiers_);
}

void HeadlessWindow::wheel(float amount, int modifiers)
{
    deliverWheel(last_, amount, modifiers);
}

bool HeadlessWindow::key(Key key, int modifiers)
{
    return deliverKey(key, modifiers);
}

void HeadlessWindow::loseCapture()
{
    releaseCapture();
}

int HeadlessWindow::advance(unsigned milliseconds)
{
    return static_cast<ManualTimer&>(timer()).advance(milliseconds);
}

int HeadlessWindow::tick(int n)
{
    return static_cast<ManualTimer&>(timer()).tick(n);
}

std::uint32_t HeadlessWindow::dragOver(int x, int y, DataObject* data, std::uint32_t keyState,
                                       std::uint32_t allowedEffects)
{
    DropTarget* target = findDropTarget(*this);
    if (!target || !data)
        return kDropEffectNone;
    const PixelPoint origin = screenOrigin();
    const PixelPoint screenPoint{origin.x + x, origin.y + y};
    last_ = {x, y};
    setDragInputState(screenPoint, keyState);
    std::uint32_t effect = allowedEffects;
    // A different data object means a new drag: the old one leaves first, and the new one gets
    // dragEnter instead of dragOver.
    if (outsideDrag_ != data)
    {
        if (outsideDrag_)
            dragLeave();
        data->addRef();
        outsideDrag_ = data;
        if (!succeeded(target->dragEnter(data, keyState, screenPoint, effect)))
            effect = kDropEffectNone;
    }
    else if (!succeeded(target->dragOver(keyState, screenPoint, effect)))
        effect = kDropEffectNone;
    // The target may answer more than was allowed: with only copy allowed, copy and move comes
    // back as copy.
    return effect & allowedEffects;
}

void HeadlessWindow::dragLeave()
{
    DataObject* data = outsideDrag_;
    if (!data)
        return;
    // Cleared before the target runs, so a nested dragLeave cannot release twice; the release
    // waits until the target has returned.
    outsideDrag_ = nullptr;
    if (DropTarget* target = findDropTarget(*this))
        target->dragLeave();
    data->release();
}

std::uint32_t HeadlessWindow::drop(int x, int y, DataObject* data, std::uint32_t keyState,
                                   std::uint32_t allowedEffects)
{
    DropTarget* target = findDropTarget(*this);
    if (!target || !data)
        return kDropEffectNone;
    // The entering move adds the primary button, which is still down before the drop.
    if (outsideDrag_ != data)
        dragOver(x, y, data, keyState | kDragKeyPrimaryButton, allowedEffects);
    const PixelPoint origin = screenOrigin();
    const PixelPoint screenPoint{origin.x + x, origin.y + y};
    setDragInputState(screenPoint, keyState);
    std::uint32_t effect = allowedEffects;
    if (!succeeded(target->drop(data, keyState, screenPoint, effect)))
        effect = kDropEffectNone;
    // Read after the target's drop, since a dragLeave made from inside it would already have
    // released the reference.
    DataObject* held = outsideDrag_;
    outsideDrag_ = nullptr;
    if (held)
        held->release();
    return effect & allowedEffects;
}
} // namespace QZ_Platform
