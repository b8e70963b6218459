// The VST 2 editor's GUI stack: the host-side view manager in the editor's role, and its factory.
#include "QZ_VST_AGG_Gui.h"

#include "QZ_AGG_ViewMan.h"
#include "QZ_PlatformTimers.h"
#include "QZ_PlatformWindow.h"
#include "QZ_PlatformX11Window.h"
#include "QZ_Rect.h"
#include "QZ_STD.h"
#include "QZ_VST_Editor.h"
#include "QZ_VST_View_Interface.h"
#include "QZ_View_Interface.h"
#include "QZ_WindowsWindow.h"

#include <new>

// setPath hands the kind over as a plain int with no translation, so both sets of constants must
// agree; a change to one alone stops the build here.
static_assert(QZ_VST_ViewManSeam::kPathScripts == QZ_ViewMan::kPathScripts &&
              QZ_VST_ViewManSeam::kPathImages == QZ_ViewMan::kPathImages &&
              QZ_VST_ViewManSeam::kPathFonts == QZ_ViewMan::kPathFonts);

QZ_VST_AGG_ViewMan::QZ_VST_AGG_ViewMan(std::unique_ptr<QZ_AGG_ViewMan> newViewMan, QZ_VST_Editor* owner)
    : viewMan(std::move(newViewMan)), editor(owner)
{
}

// Defined here because the header only forward-declares QZ_AGG_ViewMan, and unique_ptr needs the
// complete type to delete it.
QZ_VST_AGG_ViewMan::~QZ_VST_AGG_ViewMan() = default;

void QZ_VST_AGG_ViewMan::setPath(int kind, const char* folder)
{
    viewMan->setPath(kind, folder);
}

void QZ_VST_AGG_ViewMan::setProcessDescription(const QZ_ProcessDescription& description)
{
    viewMan->setProcessDescription(description);
}

void QZ_VST_AGG_ViewMan::initialize(float x, float y, float& width, float& height)
{
    // Width and height go both ways: the requested size goes in, and whatever size the view
    // manager leaves in the rectangle comes back. A changed x or y is dropped.
    QZ_Rect bounds{x, y, width, height};
    viewMan->initialize(&bounds);
    width = bounds.w;
    height = bounds.h;
}

bool QZ_VST_AGG_ViewMan::handleKeyEvent(int key, int modifiers)
{
    return viewMan->handleKeyEvent(key, std::uint32_t(modifiers));
}

void QZ_VST_AGG_ViewMan::handleMouseWheel(float x, float y, int modifiers, float distance)
{
    float point[2] = {x, y};
    viewMan->handleMouseWheel(point, std::uint32_t(modifiers), distance);
}

bool QZ_VST_AGG_ViewMan::handleMouseDown(float x, float y, int buttons)
{
    float point[2] = {x, y};
    return viewMan->handleMouseDown(point, std::uint32_t(buttons));
}

void QZ_VST_AGG_ViewMan::onTimer()
{
    viewMan->onTimer();
}

void QZ_VST_AGG_ViewMan::invalidateRect(const float* rect)
{
    // Null is passed on as null, not turned into a rectangle. Otherwise the four floats are x, y,
    // width and height, not right and bottom, as QZ_VST_Editor::redraw fills them.
    if (!rect)
    {
        viewMan->invalidateRect(nullptr);
        return;
    }
    const QZ_Rect area{rect[0], rect[1], rect[2], rect[3]};
    viewMan->invalidateRect(&area);
}

void QZ_VST_AGG_ViewMan::requestFullRedraw()
{
    viewMan->requestFullRedraw();
}

void QZ_VST_AGG_ViewMan::presetNameChanged()
{
    viewMan->presetNameChanged();
}

QZ_VST_AGG_Window::QZ_VST_AGG_Window(std::unique_ptr<QZ_WindowsWindow> newWindow) : window(std::move(newWindow)) {}

QZ_VST_AGG_Window::~QZ_VST_AGG_Window() = default;

void* QZ_VST_AGG_Window::getHandle()
{
    return window->getHandle();
}

void QZ_VST_AGG_Window::setSize(float width, float height)
{
    // Fractions are cut off, not rounded: 640.9 becomes 640.
    window->setSize(int(width), int(height));
}

void QZ_VST_AGG_Window::resizeHostFrames(float width, float height)
{
    window->resizeHostFrames(int(width), int(height));
}

void QZ_VST_AGG_Window::getCursorPosition(int& x, int& y)
{
    ::getCursorPosition(&x, &y);
}

void QZ_VST_AGG_Window::getTopLeft(int& x, int& y)
{
    // onWheel subtracts this origin from the cursor position to get window coordinates. Without a
    // platform window the origin is a value-initialised point.
    const QZ_Platform::PixelPoint origin =
        window->getWindow() ? window->getWindow()->screenOrigin() : QZ_Platform::PixelPoint{};
    x = origin.x;
    y = origin.y;
}

int QZ_VST_AGG_Window::getModifierKeys()
{
    // The leading :: picks the free function; without it this method would call itself endlessly.
    return ::getModifierKeys();
}

int QZ_VST_AGG_Window::getMouseButtons()
{
    return ::getMouseButtons();
}

void QZ_VST_AGG_Window::handleWaitingEvents()
{
    // Headless windows (tests, tools) keep the clock their driver gives them.
    auto* x11 = dynamic_cast<QZ_Platform::X11Window*>(window->getWindow());
    // The cast also gives null when there is no platform window at all, so both cases end here.
    if (!x11)
        return;
    // Events go first, so the timers that follow work on the state the input has left behind.
    x11->processEvents();
    QZ_Platform::pumpTimers(QZ_Platform::monotonicMilliseconds());
}

QZ_VST_ViewInterfaceSeam* QZ_VST_AGG_GuiFactory::createViewInterface(QZ_VST_Editor& editor)
{
    // A failed allocation gives null, which the editor's openGui handles as a view that could not
    // be built.
    return new (std::nothrow) QZ_VST_View_Interface(editor);
}

QZ_VST_ViewManSeam* QZ_VST_AGG_GuiFactory::createViewMan(QZ_VST_ViewInterfaceSeam& viewInterface,
                                                          QZ_VST_Editor& editor, void* parentWindow)
{
    // The seam type alone does not promise a QZ_View_Interface, so the object itself is asked. On
    // the null return below, openGui removes what it has built and reports failure.
    auto* view = dynamic_cast<QZ_View_Interface*>(&viewInterface);
    if (!view)
    {
        QZ_STD::trace("QZ_VST_AGG_GuiFactory: the view interface is no QZ_View_Interface");
        return nullptr;
    }
    // An exception while the view manager is built passes through to QZ_VST_Editor::open, which
    // catches it and deletes the view interface made before.
    return new QZ_VST_AGG_ViewMan(std::make_unique<QZ_AGG_ViewMan>(view, nullptr, &editor, parentWindow), &editor);
}

QZ_VST_WindowSeam* QZ_VST_AGG_GuiFactory::createWindow(int width, int height, void* parentWindow,
                                                        QZ_VST_ViewManSeam& viewMan)
{
    // For another kind of view manager the window still gets built, but with a null view manager
    // and no tick handler.
    auto* seam = dynamic_cast<QZ_VST_AGG_ViewMan*>(&viewMan);
    auto window = std::make_unique<QZ_WindowsWindow>(width, height, parentWindow, seam ? seam->getViewMan() : nullptr);
    // Marked host and engine changes reach the view at every tick, before it redraws.
    if (seam && seam->getEditor())
        window->setTickHandler([](void* editor) { static_cast<QZ_VST_Editor*>(editor)->idleTick(); },
                               seam->getEditor());
    return new QZ_VST_AGG_Window(std::move(window));
}
