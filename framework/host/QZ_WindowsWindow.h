// The editor's child window inside the host's window. Each format's editor makes one when it
// opens, after the view manager has been initialised, and deletes it when it closes. The
// window owns nothing of the GUI but its drag and drop handler: it forwards paint, timer, mouse, wheel and key events to the
// view manager (not owned) and drives its tick every 25 ms. The platform window below it is
// headless under a headless parent (tests, tools) and an X11 child under a real host.
//
// Host GUI thread only. The class registration, the swapped-buttons flag and the two busy
// flags are process-wide: every editor of the process is served by one GUI thread.
#pragma once

#include "QZ_PlatformWindow.h"

#include <memory>

class QZ_DragDropWin;
class QZ_ViewMan;

class QZ_WindowsWindow : public QZ_Platform::EventSink
{
public:
    // The product's bundle identifier; the window class is this followed by ".window".
    static constexpr const char* kBundleIdentifier = "com.zavo.Zelquorin.vst";
    static constexpr unsigned kTimerMilliseconds = 25;
    // Frame margins beyond this many pixels stop resizeHostFrames.
    static constexpr int kMaxFrameMargin = 80;

    // Throws (the framework's assertion) when the view manager or the parent is missing or a
    // size is not positive; no window is made then. The parent is a platform window handle.
    QZ_WindowsWindow(int width, int height, void* parent, QZ_ViewMan* viewMan);
    QZ_WindowsWindow(const QZ_WindowsWindow&) = delete;
    QZ_WindowsWindow& operator=(const QZ_WindowsWindow&) = delete;
    virtual ~QZ_WindowsWindow();

    // Stores the size and resizes the window without moving it.
    void setSize(int width, int height);
    // Stores the size and grows the host's frame windows around it, up to an MDI client.
    void resizeHostFrames(int width, int height);

    int getWidth() const { return width; }
    int getHeight() const { return height; }
    QZ_ViewMan* getViewMan() const { return viewMan; }
    // The timer's tick goes to tick(user) instead of the view manager's onTimer, for an editor
    // that has its own work to do first; null restores the plain tick.
    void setTickHandler(void (*tick)(void* user), void* user);
    // Null when the platform could not make a window (no display).
    QZ_Platform::Window* getWindow() const { return window.get(); }
    void* getHandle() const;
    // The window's drag and drop (also the view manager's drag starter); null without a window.
    QZ_DragDropWin* getDragDropHandler() const { return dragDrop; }

    // --- process-wide ---------------------------------------------------------------------------
    // Counts the editors; the first registers the class. Always true.
    static bool registerWindowClass();
    static const char* getWindowClassName();
    static int getRegistrationCount();
    static bool areMouseButtonsSwapped();
    static bool isPressBusy();
    static bool isMoveBusy();
    // Forgets a press that will never see its release (capture lost, a modal loop ended).
    static void clearBusyFlags();
    // A window coordinate as the window reports it: the low 16 bits, signed.
    static int toWindowCoordinate(int value);

    // --- events from the platform window -----------------------------------------------------
    void mouseDown(QZ_Platform::PixelPoint point, int modifiers) override;
    void mouseMove(QZ_Platform::PixelPoint point, int heldButtons) override;
    void mouseUp(QZ_Platform::PixelPoint point) override;
    void doubleClick(QZ_Platform::PixelPoint point, int modifiers) override;
    void wheel(QZ_Platform::PixelPoint point, int modifiers, float amount) override;
    bool keyDown(QZ_Platform::Key key, int modifiers) override;
    void timer() override;
    void paint(const QZ_Platform::PixelRect& area) override;
    void captureLost() override;

private:
    void teardown();

    std::unique_ptr<QZ_Platform::Window> window;
    QZ_DragDropWin* dragDrop = nullptr;
    int width = 0;
    int height = 0;
    QZ_ViewMan* viewMan = nullptr;
    void (*tickHandler)(void*) = nullptr;
    void* tickUser = nullptr;
    bool registered = false;
};

// Input state for the window, the VST 2 editor and drag and drop.
// 1 shift, 4 control, 8 alt of the keys held.
int getModifierKeys();
// 2 while the logical secondary button is held (the physical primary one when the buttons are
// swapped), then 1 shift, 2 system key, 4 control, 8 alt.
int getMouseButtons();
// The cursor in screen pixels.
void getCursorPosition(int* x, int* y);
