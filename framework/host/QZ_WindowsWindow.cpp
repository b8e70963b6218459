// The editor's child window: its class, timer, painting, mouse capture, wheel, keys and host frames.
#include "QZ_WindowsWindow.h"

#include "QZ_AGG_Context.h"
#include "QZ_AGG_SurfacePainter.h"
#include "QZ_AGG_ViewMan.h"
#include "QZ_DragDropWin.h"
#include "QZ_Assert.h"
#include "QZ_Folders.h"
#include "QZ_PlatformWindowClass.h"
#include "QZ_Rect.h"
#include "QZ_STD.h"
#include "QZ_ViewMan.h"

#include <cstdint>
#include <cstdio>

namespace
{
// The name stays empty until the first registration writes it, and unregistering does not clear
// it. The swapped-buttons flag is filled at the same moment.
char windowClassName[256] = {};
int registrationCount = 0;
bool swappedButtons = false;
// Set while a move is being handled, so a move event that arrives from inside the view manager's
// own handling is dropped instead of nesting.
bool moveBusy = false;
// Set from an accepted press until its release. Further presses and double clicks are ignored
// meanwhile.
bool pressBusy = false;

// The point as the view manager takes it: window pixels, converted there in place.
struct ViewPoint
{
    float xy[2];
    explicit ViewPoint(QZ_Platform::PixelPoint point)
        : xy{float(QZ_WindowsWindow::toWindowCoordinate(point.x)), float(QZ_WindowsWindow::toWindowCoordinate(point.y))}
    {
    }
};
} // namespace

int getModifierKeys()
{
    return QZ_Platform::modifierKeys();
}

int getMouseButtons()
{
    const QZ_Platform::InputState& state = QZ_Platform::inputState();
    // The flag dates from the class registration, so a setting changed while an editor is open is
    // not seen here.
    const int secondary = swappedButtons ? QZ_Platform::kButtonPrimary : QZ_Platform::kButtonSecondary;
    // The modifier bits are added unshifted: secondary button plus shift gives 2 | 1 = 3. By the
    // header's numbering the system key is also 2, so that bit alone does not tell button from
    // key.
    int mask = (state.buttons & secondary) ? 2 : 0;
    mask |= state.modifiers & (QZ_Platform::kModifierShift | QZ_Platform::kModifierContext |
                               QZ_Platform::kModifierControl | QZ_Platform::kModifierAlt);
    return mask;
}

void getCursorPosition(int* x, int* y)
{
    const QZ_Platform::PixelPoint cursor = QZ_Platform::cursorPosition();
    if (x)
        *x = cursor.x;
    if (y)
        *y = cursor.y;
}

QZ_WindowsWindow::QZ_WindowsWindow(int newWidth, int newHeight, void* parent, QZ_ViewMan* newViewMan)
{
    // The checks come before the registration because a constructor that throws runs no
    // destructor, and the registration count would then never be given back.
    QZ_ASSERT_MSG(newViewMan != nullptr, "ViewMan != NULL");
    QZ_ASSERT_MSG(parent != nullptr, "ptr != NULL");
    QZ_ASSERT_MSG(newWidth > 0, "width > 0");
    QZ_ASSERT_MSG(newHeight > 0, "height > 0");
    width = newWidth;
    height = newHeight;
    viewMan = newViewMan;
    // Must precede the window's creation, which needs the class name written here.
    registered = registerWindowClass();

    window = QZ_Platform::createChildWindow(reinterpret_cast<QZ_Platform::WindowHandle>(parent), width, height,
                                            windowClassName);
    // The object lives on without a window. Its registration is still given back by teardown, and
    // the other methods test the window pointer before using it.
    if (!window)
    {
        QZ_STD::trace("QZ_WindowsWindow: no window could be made in parent %p", parent);
        return;
    }
    window->setEventSink(this);
    // Desktops group and place the editor's menus and dialogs by the product's name.
    window->setProgramName(QZ_ProductName);
    // Menus and dialogs on a real display are drawn as the editor draws.
    window->setSurfacePainter(std::make_shared<QZ_AGG_SurfacePainter>());
    if (auto* context = dynamic_cast<QZ_AGG_Context*>(viewMan->getContext()))
        context->setWindow(window.get());
    window->startTimer(kTimerMilliseconds);
    window->focus();
    // Needs the finished window. The view manager only borrows this object as its drag starter;
    // teardown deletes it.
    dragDrop = new QZ_DragDropWin(viewMan, window.get());
    if (auto* aggViewMan = dynamic_cast<QZ_AGG_ViewMan*>(viewMan))
        aggViewMan->setDragStarter(dragDrop);
}

QZ_WindowsWindow::~QZ_WindowsWindow()
{
    teardown();
}

// Takes things down in reverse: the drag handler was given the raw window pointer, so it goes
// before the window. Each part clears its own guard, so a second call finds nothing left to
// release.
void QZ_WindowsWindow::teardown()
{
    if (dragDrop)
    {
        // Unhooked only if it is still ours, since another window on the same view manager may
        // have set its own starter.
        if (auto* aggViewMan = dynamic_cast<QZ_AGG_ViewMan*>(viewMan);
            aggViewMan && aggViewMan->getDragStarter() == dragDrop)
            aggViewMan->setDragStarter(nullptr);
        delete dragDrop;
        dragDrop = nullptr;
    }
    if (window)
    {
        // Cleared before the window is destroyed, so no event reaches this half-dismantled object.
        window->setEventSink(nullptr);
        if (viewMan)
            if (auto* context = dynamic_cast<QZ_AGG_Context*>(viewMan->getContext());
                context && context->getWindow() == window.get())
                context->setWindow(nullptr);
        window.reset();
    }
    // A press held while the window goes would otherwise block every later press in the process.
    clearBusyFlags();
    if (registered)
    {
        registered = false;
        // With two editors open, the first to close takes the count from 2 to 1 and the class
        // stays; the second reaches 0 and unregisters it.
        if (registrationCount > 0 && --registrationCount == 0)
            if (!QZ_Platform::unregisterWindowClass(windowClassName))
                QZ_STD::trace("Can't unreg class %s", windowClassName);
    }
}

bool QZ_WindowsWindow::registerWindowClass()
{
    // Every call raises the count, so each needs one matching decrement, which teardown makes when
    // its registered flag is set.
    if (registrationCount++ != 0)
        return true;
    QZ_STD::snprintf(windowClassName, sizeof windowClassName, "%s.window", kBundleIdentifier);
    QZ_Platform::registerWindowClass(windowClassName);
    swappedButtons = QZ_Platform::inputSettings().swappedButtons;
    return true;
}

const char* QZ_WindowsWindow::getWindowClassName()
{
    return windowClassName;
}

int QZ_WindowsWindow::getRegistrationCount()
{
    return registrationCount;
}

bool QZ_WindowsWindow::areMouseButtonsSwapped()
{
    return swappedButtons;
}

bool QZ_WindowsWindow::isPressBusy()
{
    return pressBusy;
}

bool QZ_WindowsWindow::isMoveBusy()
{
    return moveBusy;
}

void QZ_WindowsWindow::clearBusyFlags()
{
    pressBusy = false;
    moveBusy = false;
}

int QZ_WindowsWindow::toWindowCoordinate(int value)
{
    // 65531 (0xFFFB) becomes -5, so positions left of or above the window stay negative during a
    // captured drag.
    return int(std::int16_t(std::uint16_t(unsigned(value) & 0xFFFFu)));
}

void* QZ_WindowsWindow::getHandle() const
{
    return window ? reinterpret_cast<void*>(window->handle()) : nullptr;
}

void QZ_WindowsWindow::setSize(int newWidth, int newHeight)
{
    width = newWidth;
    height = newHeight;
    if (window)
        window->setSize(newWidth, newHeight);
}

// Walks outwards from the editor's window, adding up the margin each frame had around its child.
// With windows of 300, 310 and 330 pixels and a new width of 400, they become 400, 410 and 430. A
// platform frame setting of 0 skips the walk and resizes only the editor's own window.
void QZ_WindowsWindow::resizeHostFrames(int newWidth, int newHeight)
{
    width = newWidth;
    height = newHeight;
    const int frame = 2 * QZ_Platform::inputSettings().dialogFrame;
    int dw = 0;
    int dh = 0;
    QZ_Platform::Window* current = window.get();
    while (frame != 0 && dw != frame)
    {
        if (!current)
        {
            dw = dh = 0;
            break;
        }
        QZ_Platform::Window* parent = current->parent();
        if (!parent || parent->className() == "MDIClient")
            break;
        // The old sizes are read before setSize, because the margin is the difference that existed
        // before this change.
        const int parentWidth = parent->width();
        const int parentHeight = parent->height();
        const int currentWidth = current->width();
        const int currentHeight = current->height();
        current->setSize(newWidth + dw, newHeight + dh);
        dw += parentWidth - currentWidth;
        dh += parentHeight - currentHeight;
        // So large a margin means the parent is no mere frame. It is left alone, while the windows
        // already resized keep their new sizes.
        if (dw > kMaxFrameMargin || dh > kMaxFrameMargin)
            return;
        if (dw < 0)
            dw = 0;
        if (dh < 0)
            dh = 0;
        current = parent;
    }
    // Null only when the editor has no window. Otherwise this is the outermost window reached,
    // which the loop has not resized yet.
    if (!current)
        return;
    QZ_STD::trace("WINDOW SET TO %d+%d %d+%d", newWidth, dw, newHeight, dh);
    current->setSize(newWidth + dw, newHeight + dh);
}

// --- events ----------------------------------------------------------------------------------------------

void QZ_WindowsWindow::paint(const QZ_Platform::PixelRect& area)
{
    if (!viewMan || area.empty())
        return;
    QZ_Context* context = viewMan->getContext();
    viewMan->redrawAll();
    if (!context)
        return;
    // Window pixels become view units: at scale 2, x 10 and width 20 give left 5, right 15 and
    // width 10.
    const float s = 1.0f / context->getScale();
    const float left = float(area.x) * s;
    const float top = float(area.y) * s;
    const float right = float(area.x + area.width) * s;
    const float bottom = float(area.y + area.height) * s;
    QZ_Rect update{left, top, right - left, bottom - top};
    context->present(&update, true);
}

bool QZ_WindowsWindow::keyDown(QZ_Platform::Key key, int)
{
    const int code = QZ_ViewMan::getCharcodeFromWindowsKey(QZ_Platform::virtualKeyCode(key));
    // What the editor leaves (keys without a framework code among them) is the host's.
    if (code == 0 || !viewMan)
        return false;
    QZ_STD::trace("WM_KEYDOWN %d", code);
    return viewMan->handleKeyEvent(code, 0u);
}

void QZ_WindowsWindow::setTickHandler(void (*tick)(void*), void* user)
{
    tickHandler = tick;
    tickUser = user;
}

void QZ_WindowsWindow::timer()
{
    // A handler takes the whole timer tick, so it must call onTimer itself if the view manager is
    // to run. The direct onTimer calls in mouseMove and mouseUp bypass it.
    if (tickHandler)
        tickHandler(tickUser);
    else if (viewMan)
        viewMan->onTimer();
}

void QZ_WindowsWindow::mouseMove(QZ_Platform::PixelPoint point, int heldButtons)
{
    if (moveBusy || !viewMan)
        return;
    moveBusy = true;
    ViewPoint p(point);
    viewMan->handleMouseDrag(p.xy);
    // Ticks at once during a drag instead of waiting up to 25 ms for the timer.
    if (heldButtons & (QZ_Platform::kButtonPrimary | QZ_Platform::kButtonSecondary | QZ_Platform::kButtonMiddle))
        viewMan->onTimer();
    moveBusy = false;
}

void QZ_WindowsWindow::mouseDown(QZ_Platform::PixelPoint point, int)
{
    if (!viewMan || pressBusy)
        return;
    // Set before focus and the view manager run, as either may lead to further events.
    pressBusy = true;
    if (window)
        window->focus();
    ViewPoint p(point);
    // An accepted press keeps the flag until mouseUp or captureLost; a refused one frees it at
    // once.
    if (viewMan->handleMouseDown(p.xy, std::uint32_t(getMouseButtons())))
    {
        if (window)
        {
            // Capture brings the release here even when the pointer has left the window; without
            // it the flag could stay set.
            window->setCapture();
            window->focus();
        }
    }
    else
        pressBusy = false;
}

void QZ_WindowsWindow::mouseUp(QZ_Platform::PixelPoint point)
{
    // The busy flag is not tested here: a release is passed on even when its press was refused.
    if (!viewMan)
        return;
    ViewPoint p(point);
    viewMan->handleMouseUp(p.xy);
    if (window)
        window->releaseCapture();
    viewMan->onTimer();
    pressBusy = false;
}

void QZ_WindowsWindow::doubleClick(QZ_Platform::PixelPoint point, int)
{
    if (!viewMan || pressBusy)
        return;
    // No capture is taken for a double click, so the flag covers just this call.
    pressBusy = true;
    float p[2] = {float(point.x), float(point.y)};
    viewMan->handleDoubleClick(p, std::uint32_t(getMouseButtons()));
    pressBusy = false;
}

void QZ_WindowsWindow::wheel(QZ_Platform::PixelPoint point, int, float amount)
{
    // A turn of no distance says nothing about the direction.
    if (!viewMan || amount == 0.0f)
        return;
    if (window)
        window->focus();
    ViewPoint p(point);
    // Only the direction is passed on: 3.0 becomes 1 and -0.25 becomes -1.
    viewMan->handleMouseWheel(p.xy, std::uint32_t(getMouseButtons()), amount > 0.0f ? 1.0f : -1.0f);
}

void QZ_WindowsWindow::captureLost()
{
    // The release may now go to another window, so mouseUp cannot be relied on to reset the flags.
    clearBusyFlags();
}
