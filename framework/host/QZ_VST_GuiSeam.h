// What the VST 2 editor and adapter need of the GUI stack: the VST 2 view interface, the
// view manager and the editor window, as three narrow roles, and the factory that builds
// them when the host opens the editor. The GUI layer supplies the factory
// (QZ_VST_Editor::setGuiFactory); without one the editor reports that it cannot open, and
// the adapter works without an editor. Every operation here runs on the host's GUI thread.
#pragma once

class ControllerAssignmetChunk;
class QZ_VST_Editor;
struct QZ_ProcessDescription;

// The VST 2 view interface as the adapter and the editor reach it.
class QZ_VST_ViewInterfaceSeam
{
public:
    virtual ~QZ_VST_ViewInterfaceSeam() = default;
    // A value the core changed: value points at the plain float, or at the data block of a
    // complex parameter; index is internal unless published.
    virtual void extern_setParameter(int index, const void* value, bool published) = 0;
    virtual void presentPresetChanged() = 0;
    virtual void externSetPresetName(const char* name) = 0;
    virtual void fillControllerAssignments(ControllerAssignmetChunk& chunk) = 0;
};

// The view manager as the editor drives it.
class QZ_VST_ViewManSeam
{
public:
    virtual ~QZ_VST_ViewManSeam() = default;
    // The path kinds the editor sets: QZ_ViewMan's numbers (QZ_VST_AGG_Gui.cpp checks them).
    static constexpr int kPathScripts = 3;
    static constexpr int kPathImages = 4;
    static constexpr int kPathFonts = 5;
    // kind: one of the above; the folder ends with a separator.
    virtual void setPath(int kind, const char* folder) = 0;
    virtual void setProcessDescription(const QZ_ProcessDescription& description) = 0;
    // Loads the skin; width and height come back as the skin's size.
    virtual void initialize(float x, float y, float& width, float& height) = 0;
    virtual bool handleKeyEvent(int key, int modifiers) = 0;
    virtual void handleMouseWheel(float x, float y, int modifiers, float distance) = 0;
    virtual bool handleMouseDown(float x, float y, int buttons) = 0;
    virtual void onTimer() = 0;
    // rect is {x, y, width, height}; null: everything.
    virtual void invalidateRect(const float* rect) = 0;
    virtual void requestFullRedraw() = 0;
    virtual void presetNameChanged() = 0;
};

// The editor's child window inside the host's window.
class QZ_VST_WindowSeam
{
public:
    virtual ~QZ_VST_WindowSeam() = default;
    virtual void* getHandle() = 0;
    virtual void setSize(float width, float height) = 0;
    // Grows the host's frames around the window to the new size.
    virtual void resizeHostFrames(float width, float height) = 0;
    // Screen position of the mouse and of the window's top-left corner.
    virtual void getCursorPosition(int& x, int& y) = 0;
    virtual void getTopLeft(int& x, int& y) = 0;
    // The modifier mask (1 shift, 2 context click, 4 control, 8 alt) and the mouse buttons.
    virtual int getModifierKeys() = 0;
    virtual int getMouseButtons() = 0;
    // The host's idle call: a window whose system delivers nothing by itself (X11) handles its
    // waiting events and its timer here; any other does nothing.
    virtual void handleWaitingEvents() = 0;
};

// Builds the three parts of an open editor; each answer is owned by the editor and may be
// null when the part cannot be made (the editor then does not open).
class QZ_VST_GuiFactory
{
public:
    virtual ~QZ_VST_GuiFactory() = default;
    virtual QZ_VST_ViewInterfaceSeam* createViewInterface(QZ_VST_Editor& editor) = 0;
    virtual QZ_VST_ViewManSeam* createViewMan(QZ_VST_ViewInterfaceSeam& viewInterface, QZ_VST_Editor& editor,
                                              void* parentWindow) = 0;
    virtual QZ_VST_WindowSeam* createWindow(int width, int height, void* parentWindow, QZ_VST_ViewManSeam& viewMan) = 0;
};
