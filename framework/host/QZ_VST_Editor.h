// The VST 2 editor: when the host opens it inside its window, it builds the GUI stack (the
// VST 2 view interface, the view manager, the editor window) through the installed GUI
// factory and relays the host's keys, wheel turns and resize needs to it; its own timer tick
// (the window's timer) applies the changes other threads marked for the view and drives the
// view manager, and the host's idle call applies them too. On Linux the idle call is also the
// window's event loop: its X events and its timer run there. Without a GUI factory the editor
// does not open (the host then shows no editor).
//
// Host GUI thread only. The adapter owns the editor for the plug-in's lifetime; the editor
// owns the three GUI parts while open.
#pragma once

#include "AEffEditor.h"

#include <cstdint>

class QZ_GuiChangeQueue;
class QZ_VST_base;
class QZ_VST_GuiFactory;
class QZ_VST_ViewInterfaceSeam;
class QZ_VST_ViewManSeam;
class QZ_VST_WindowSeam;

class QZ_VST_Editor : public AEffEditor
{
public:
    // The size the view manager is offered before the skin gives its own.
    static constexpr int kInitialWidth = 812;
    static constexpr int kInitialHeight = 450;

    // Registers itself as the effect's editor.
    explicit QZ_VST_Editor(QZ_VST_base* effect);
    ~QZ_VST_Editor() override;

    // The GUI layer's factory (not owned; null removes it). Process-wide.
    static void setGuiFactory(QZ_VST_GuiFactory* factory);
    static QZ_VST_GuiFactory* getGuiFactory();

    // --- AEffEditor ---------------------------------------------------------------------------------
    bool getRect(ERect** rect) override;
    bool open(void* parentWindow) override;
    void close() override;
    bool isOpen() override { return opened; }
    bool onKeyDown(VstKeyCode& key) override;
    bool onWheel(float distance) override;
    // The host's idle call: the marked changes reach the view, then the window handles its
    // waiting events and timer where no system loop does (X11).
    void idle() override;

    // --- own operations -----------------------------------------------------------------------------
    QZ_VST_base* getVstEffect() const;
    void resize(float width, float height);
    QZ_VST_ViewInterfaceSeam* getViewInterface() const { return viewInterface; }
    // The editor's own tick, driven by the window's timer: the marked changes reach the view,
    // then the view manager's timer work runs.
    virtual void idleTick();
    virtual bool handleKeyEvent(int key, int x);
    // Invalidates the whole editor rectangle.
    virtual void redraw();
    QZ_VST_ViewManSeam* getViewMan() const { return viewMan; }
    void* getWindowHandle() const;
    virtual bool mouseDown(int x, int y);
    int getIdleTicks() const { return idleTicks; }
    const ERect& getEditorRect() const { return rect; }

    // The framework key of a VST 2 key code: the mapped virtual key, or the character for codes
    // past the table; 0 for none.
    static int mapKey(const VstKeyCode& key);

private:
    bool openGui(void* parentWindow);
    void applyMarkedChanges(QZ_GuiChangeQueue& changes);
    void destroyGui();

    int reserved1 = 0;
    QZ_VST_ViewInterfaceSeam* viewInterface = nullptr;
    ERect rect;
    ERect hostRect;
    bool opened = false;
    int idleTicks = 100;
    int reserved2 = 0;
    QZ_VST_ViewManSeam* viewMan = nullptr;
    QZ_VST_WindowSeam* window = nullptr;
};
