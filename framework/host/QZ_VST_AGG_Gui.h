// The VST 2 editor's GUI stack: the VST 2 view interface, the host-side view manager and the
// editor window in the roles of the editor's seam, and the factory that makes them. A view
// interface handed to createViewMan must also be a QZ_View_Interface, which the view manager
// talks to. Host GUI thread only; the editor owns what the factory returns.
#pragma once

#include "QZ_VST_GuiSeam.h"

#include <memory>

class QZ_AGG_ViewMan;
class QZ_View_Interface;
class QZ_WindowsWindow;

class QZ_VST_AGG_ViewMan : public QZ_VST_ViewManSeam
{
public:
    // Takes ownership; the editor (not owned) gets the window's timer ticks.
    QZ_VST_AGG_ViewMan(std::unique_ptr<QZ_AGG_ViewMan> viewMan, QZ_VST_Editor* editor);
    ~QZ_VST_AGG_ViewMan() override;

    void setPath(int kind, const char* folder) override;
    void setProcessDescription(const QZ_ProcessDescription& description) override;
    void initialize(float x, float y, float& width, float& height) override;
    bool handleKeyEvent(int key, int modifiers) override;
    void handleMouseWheel(float x, float y, int modifiers, float distance) override;
    bool handleMouseDown(float x, float y, int buttons) override;
    void onTimer() override;
    void invalidateRect(const float* rect) override;
    void requestFullRedraw() override;
    void presetNameChanged() override;

    QZ_AGG_ViewMan* getViewMan() const { return viewMan.get(); }
    QZ_VST_Editor* getEditor() const { return editor; }

private:
    std::unique_ptr<QZ_AGG_ViewMan> viewMan;
    QZ_VST_Editor* editor;
};

class QZ_VST_AGG_Window : public QZ_VST_WindowSeam
{
public:
    // Takes ownership.
    explicit QZ_VST_AGG_Window(std::unique_ptr<QZ_WindowsWindow> window);
    ~QZ_VST_AGG_Window() override;

    void* getHandle() override;
    void setSize(float width, float height) override;
    void resizeHostFrames(float width, float height) override;
    void getCursorPosition(int& x, int& y) override;
    void getTopLeft(int& x, int& y) override;
    int getModifierKeys() override;
    int getMouseButtons() override;
    // An X11 window's waiting events, then the GUI thread's timers (the window's tick among
    // them), as the VST 3 view does on its run-loop timer.
    void handleWaitingEvents() override;

    QZ_WindowsWindow* getWindow() const { return window.get(); }

private:
    std::unique_ptr<QZ_WindowsWindow> window;
};

class QZ_VST_AGG_GuiFactory : public QZ_VST_GuiFactory
{
public:
    // The VST 2 view interface of the editor's effect.
    QZ_VST_ViewInterfaceSeam* createViewInterface(QZ_VST_Editor& editor) override;
    // A QZ_AGG_ViewMan on the view interface; null when the interface is no QZ_View_Interface.
    QZ_VST_ViewManSeam* createViewMan(QZ_VST_ViewInterfaceSeam& viewInterface, QZ_VST_Editor& editor,
                                      void* parentWindow) override;
    // The editor window, its timer driving the editor's own tick; a failed construction (the
    // window's assertions) throws to the editor.
    QZ_VST_WindowSeam* createWindow(int width, int height, void* parentWindow, QZ_VST_ViewManSeam& viewMan) override;
};
