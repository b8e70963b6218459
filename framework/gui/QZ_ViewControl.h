// Base class of every control of the editor (knobs, panes, wires, editors). Controls hang in
// the view manager's tree, hold absolute editor bounds and reach the core only through the
// view interface. A concrete class calls the constructor, then `init` once with its static
// port, listener, colour and graphic tables, and sets `factory`. The control owns its slot
// arrays and ports, never the colours, graphics or parameters they point to. GUI thread only.
#pragma once

#include "QZ_GuiObject.h"
#include "QZ_Rect.h"
#include "QZ_View_IPreferenceListener.h"

#include <cstdint>
#include <cstdio>
#include <vector>

class QZ_Colour;
class QZ_Context;
class QZ_Graphic;
class QZ_ValueMenu;
class QZ_ViewControl;
struct ControlTypeInfo;
struct QZ_ControlPort;
struct QZ_ListenerDefinition;
struct QZ_MenuItem;
struct QZ_ParameterInfo;
struct QZ_PortDefinition;
struct QZ_PropertyDescriptor;
using QZ_ControlFactory = QZ_ViewControl* (*)(QZ_Object* parent, const QZ_Rect* bounds);
using QZ_ViewControlList = std::vector<QZ_ViewControl*>;
using QZ_SlotName = char[32];

// State word bits.
namespace QZ_ControlState
{
inline constexpr std::uint32_t kDragMoves = 0x1;
inline constexpr std::uint32_t kDragLeft = 0x2;
inline constexpr std::uint32_t kDragTop = 0x4;
inline constexpr std::uint32_t kDragRight = 0x8;
inline constexpr std::uint32_t kDragBottom = 0x10;
inline constexpr std::uint32_t kEditMode = 0x10000;
inline constexpr std::uint32_t kLocked = 0x20000;
inline constexpr std::uint32_t kFixed = 0x40000;
inline constexpr std::uint32_t kNotResizable = 0x80000;
inline constexpr std::uint32_t kSelected = 0x100000;
inline constexpr std::uint32_t kInsideSelected = 0x200000;
inline constexpr std::uint32_t kMouseInEditMode = 0x800000;
inline constexpr std::uint32_t kDisposed = 0x1000000;
inline constexpr std::uint32_t kIgnoredByHitTest = 0x2000000;
} // namespace QZ_ControlState

// What message 35 carries to the clones of a control that grew: the four growth amounts.
struct QZ_GrowthRecord
{
    std::int32_t zero;
    float left;
    float top;
    float right;
    float bottom;
};

class QZ_ViewControl : public QZ_GuiObject, public QZ_View_IPreferenceListener
{
public:
    static constexpr std::uint32_t kAllLayers = 0xFFFFFFFFu;
    static constexpr std::uint32_t kStateEditMode = QZ_ControlState::kEditMode;
    static constexpr std::uint32_t kStateSelected = QZ_ControlState::kSelected;
    static constexpr std::uint32_t kStateDisposed = QZ_ControlState::kDisposed;

    QZ_ViewControl(QZ_ViewMan* viewMan, const QZ_Rect& bounds);
    // Disconnects the ports; a disposed control rebuilds the chains it was in and tells
    // everyone it goes (message 31). Every control leaves the view manager's references.
    ~QZ_ViewControl() override;

    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override;

    // Called once by each concrete constructor; the tables stay owned by the class.
    void init(std::uint32_t flags, int numPorts, const QZ_PortDefinition* portDefinitions, int numListeners,
              const QZ_ListenerDefinition* listenerDefinitions, int numColours, const QZ_SlotName* colourNames,
              int numGraphics, const QZ_SlotName* graphicNames, bool hasTimer);

    // The class's static type record; null for controls of no registered type.
    virtual const ControlTypeInfo* getControlTypeInfo() const { return nullptr; }

    // --- colour and graphic slots -----------------------------------------------------------
    virtual void setGraphicByName(QZ_Graphic* graphic, const char* slotName);
    // Indexes outside the slots are traced and ignored.
    virtual void setGraphic(QZ_Graphic* graphic, int i);
    virtual void setColourByName(QZ_Colour* colour, const char* slotName);
    virtual void setColour(QZ_Colour* colour, int i);
    virtual const char* getGraphicName(int i) const;
    virtual QZ_Graphic* getGraphic(int i) const;
    virtual const char* getColourName(int i) const;
    virtual QZ_Colour* getColour(int i) const;
    virtual int getNumColours() const { return numColours; }
    virtual int getNumGraphics() const { return numGraphics; }

    // --- input ----------------------------------------------------------------------------------
    virtual void mouseDoubleClick(const QZ_Point& /*point*/, int /*modifiers*/) {}
    // False: not taken.
    virtual bool mouseDown(const QZ_Point& /*point*/, int /*modifiers*/) { return false; }
    virtual void mouseDrag(const QZ_Point& /*point*/) {}
    virtual void mouseUp(const QZ_Point& /*point*/) {}
    virtual void mouseDragDropFinished(int /*x*/) {}
    // Passed on to the parent.
    virtual void mouseWheel(float amount, int modifiers);
    virtual void beginWheelEdit();
    // Ends a wheel gesture once the view manager's wheel timeout ran out.
    virtual void endWheelEdit();
    virtual bool isWheelEditable() const { return wheelEditable; }
    // Drops from outside: the answer 0 takes nothing. `data` holds `size` bytes of `type`.
    virtual int dragOver(const QZ_Point& /*point*/, int /*keyState*/, int /*type*/) { return 0; }
    virtual int dragLeave() { return 0; }
    virtual void drop(const QZ_Point& /*point*/, int /*keyState*/, int /*type*/, int /*size*/, const void* /*data*/) {}
    // The bytes a drag of this control carries, asked when the drag starts; null keeps what
    // the starter gave. `outSize` receives their count.
    virtual void* getDragData(int& /*outSize*/) { return nullptr; }
    virtual bool isKeyHandler() const { return false; }
    // Text input this control began: why the text typed cannot be taken, shown in the dialog,
    // which stays open; null takes it.
    virtual const char* textInputProblem(const char* /*text*/) { return nullptr; }

    // --- timer and display chains --------------------------------------------------------------
    virtual void timer() {}
    virtual bool hasTimer() const { return (getFlags() & QZ_GuiKind::kTimer) != 0; }
    // A change takes effect when the view manager rebuilds the chain on its next tick.
    virtual void setTimer(bool on);
    // Appends, depth first over this control, its subtree and its later siblings, every
    // control with a timer that is not in edit mode; returns the new tail.
    QZ_ViewControl** buildTimerChain(QZ_ViewControl** tail);
    // The same walk for info displays.
    QZ_ViewControl** buildDisplayChain(QZ_ViewControl** tail);
    // This control's timer, then the rest of the chain; re-entry is traced and refused.
    void runTimerChain();
    QZ_ViewControl* getNextTimer() const { return nextTimer; }
    QZ_ViewControl* getNextDisplay() const { return nextDisplay; }
    void setNextTimer(QZ_ViewControl* control) { nextTimer = control; }
    void setNextDisplay(QZ_ViewControl* control) { nextDisplay = control; }

    // --- drawing -----------------------------------------------------------------------------------
    // Filters and surfaces answer their parent's bounds.
    virtual QZ_Rect* getDrawBounds() { return &bounds; }
    virtual void draw(QZ_Context* /*context*/) {}
    virtual void drawEditOverlay(QZ_Context* context);
    virtual void drawLockIndicator(QZ_Context* context);
    virtual void drawOverlay(QZ_Context* /*context*/, QZ_Rect* /*rect*/) {}
    virtual void drawFocusFrame(QZ_Context* context, bool fill, QZ_Colour* colour, QZ_Colour* fillColour);
    // Hands the visible area to the view manager's dirty slots.
    virtual void invalidate();
    virtual bool hasFocusFrame() const { return focusFrameDrawn; }
    virtual bool isRound() const { return false; }
    // Paints this control and its subtree where they meet `dirty`; with `siblings`, the
    // later siblings too.
    virtual void drawTree(QZ_Context* context, QZ_Rect* dirty, bool drawContent, bool drawEditFrames, bool siblings);
    // Everything, without visibility test or clipping (composite layers).
    virtual void drawAll(QZ_Context* context, bool siblings);
    virtual QZ_Context* getOffScreenContext() { return nullptr; }

    // --- visibility and geometry ------------------------------------------------------------------
    virtual void setVisible(bool on, std::uint32_t layers, bool siblings);
    virtual bool isVisible(bool forHitTest = false) const;
    virtual void moveBy(float dx, float dy, bool siblings, bool selection);
    virtual void moveTo(const QZ_Point& point, bool selection);
    // Every amount moves its edge outward; the control keeps at least 6 x 6.
    virtual void growBy(float left, float top, float right, float bottom, bool selection);
    // Scales the size and, about this control's origin, the children's positions.
    virtual void scaleBy(float sx, float sy, bool siblings, bool selection);
    virtual void boundsChanged() {}
    // The target hears from this control and from every later control of the selection.
    virtual void sendMessageTo(QZ_Object* target, int type, int value, void* data);
    virtual void overlayListChanged(QZ_ViewControl** /*overlays*/, QZ_ViewControl** /*scratch*/, bool /*add*/,
                                    int /*argument*/)
    {
    }
    // The control the pointer is on, overlays first; see the hit-test rules in the source.
    virtual QZ_ViewControl* getControlInPoint(const QZ_Point& point, bool trace, QZ_ViewControl* candidate);
    virtual QZ_ViewControl* getSiblingBelowInPoint(const QZ_Point& point);
    // The first control in tree order (a child before its parent) meeting the rectangle.
    virtual QZ_ViewControl* getControlInRect(const QZ_Rect& rect, bool trace);
    // Appends and registers; `relative`: the child's coordinates are relative to this control.
    virtual void addControl(QZ_ViewControl* child, std::uint32_t layers, bool relative);
    virtual void setLayerMask(std::uint32_t mask) { layerMask = mask; }
    virtual std::uint32_t getLayerMask() const { return layerMask; }
    virtual bool isContainer() const { return container; }
    virtual int getNumLayers() const { return numLayers; }
    virtual int getCurrentLayer() const { return currentLayer; }
    virtual void setLayer(int /*i*/) {}
    virtual const char* getLayerName(int /*i*/) const { return nullptr; }
    virtual void addLayer() {}
    virtual int getOverlayLevel() const { return overlayLevel; }
    virtual void setOverlayLevel(int level) { overlayLevel = level; }
    virtual void alignTo(const QZ_Rect& reference, int anchorCode, bool selection);
    // Shifts this control, its subtree and its later siblings by the origin's x and y.
    virtual void addOrigin(const QZ_Rect& origin);
    virtual const QZ_Rect& getBounds() const { return bounds; }
    virtual QZ_Rect getClippedBounds();
    // Wires and displays paint outside their bounds.
    virtual QZ_Rect getPaintBounds() { return bounds; }
    virtual float getRelativeX() const;
    virtual float getRelativeY() const;
    virtual void getTreeBounds(QZ_Rect* rect, bool siblings);
    // Appends every visible control of the subtree up to that overlay level that the root's
    // hit test finds at its own centre.
    virtual void collectVisibleControls(QZ_ViewControlList* list, int maxOverlayLevel);
    // This control, its subtree and its later siblings whose type record has that name.
    virtual void findControlsOfType(const char* typeName, QZ_ViewControlList* list);

    // --- editor state --------------------------------------------------------------------------------
    // This control, its subtree and its later siblings.
    virtual void setEditMode(bool on);
    virtual void setState(std::uint32_t word) { state = word; }
    virtual std::uint32_t getState() const { return state; }
    // Prints the selection chain from here to the standard output.
    virtual void dumpSelection();
    virtual QZ_ViewControl* getNextSelected() const { return nextSelected; }
    void setNextSelected(QZ_ViewControl* control) { nextSelected = control; }
    virtual bool isSelected() const { return (state & QZ_ControlState::kSelected) != 0; }
    // This control and its subtree; the later siblings only with `siblings`.
    virtual void setDisposed(bool on, bool siblings);
    bool isDisposed() const { return (state & QZ_ControlState::kDisposed) != 0; }
    bool isInEditMode() const { return (state & QZ_ControlState::kEditMode) != 0; }
    virtual std::int32_t getMouseModifiers() const { return mouseModifiers; }
    virtual bool isMidiLearnable() const { return false; }

    // --- preferences -------------------------------------------------------------------------------------
    // Registers (or drops) the preference items of this control, its subtree and, with
    // `siblings`, its later siblings.
    virtual void registerPreferences(bool siblings, QZ_PreferenceItemList* list);
    virtual void unregisterPreferences(bool siblings);

    // The nearest enclosing "Rack", or null; the climb stops at an ancestor without a type.
    QZ_ViewControl* getRack() const;

    void setBounds(const QZ_Rect& r) { bounds = r; }
    QZ_ControlFactory getFactory() const { return factory; }

    // ===== ports, parameters, values, properties, skin output, cloning, labels ===================
    static constexpr int kTypedNumberCapacity = 10;

    // Quotes and comment openers cannot be written into a skin line and read back: they are
    // replaced (QZ_SkinText::makeWritable).
    void setName(const char* text) override;

    virtual void connectParameterPort(int port, QZ_ParameterInfo* parameter);
    virtual void connectParameter(const char* portName, const char* moduleName, const char* parameterName,
                                  const char* valueStringName);
    virtual void reassignModule(int moduleIndex, bool siblings);
    virtual int getNumPorts() const { return numPorts; }
    // Null, with a trace, outside 0..numPorts-1.
    virtual const QZ_PortDefinition* getPortDefinition(int i) const;
    virtual QZ_ControlPort* findPort(const char* name);
    virtual QZ_ControlPort* getPort(int i);
    virtual void changeListenerCount(int port, bool add);
    virtual float* getValuePointer(int port);
    // Controls with named values return their value menu.
    virtual QZ_ValueMenu* getValueMenu(int /*port*/) { return nullptr; }
    virtual void setParameterValue(int port, float* value);
    virtual void setValue(int port, float* value);
    virtual void sendValue(int port, float* value);
    virtual void showValue(int port, float* value);
    // The parameter's curve applied to a value; unconnected ports give the value back.
    virtual float mapValue(int port, int direction, float value);
    virtual float getValue(int port);
    virtual float getMinValue(int port);
    virtual float getMaxValue(int port);
    virtual QZ_ParameterInfo* getParamInfo(int port);
    virtual int getNumListeners() const { return numListeners; }
    // Null, with a trace, outside 0..numListeners-1.
    virtual const QZ_ListenerDefinition* getListenerDefinition(int i) const;
    virtual void setListener(int i, QZ_ControlPort* port);
    virtual void listenerChanged(int /*i*/, void* /*data*/) {}
    virtual int findListener(const char* name);
    QZ_ControlPort* getListener(int i) const;
    virtual bool keyDown(int key, int modifiers);
    virtual bool acceptsKeyInput();
    virtual void showCurrentValue();
    virtual void getLearnableParameters(std::vector<QZ_ParameterInfo*>* list);

    // Fills a caller array with room for kQZ_MaxProperties; returns the count.
    virtual int getProperties(QZ_PropertyDescriptor* /*table*/) { return 0; }
    virtual void setProperty(const char* name, int id, const char* value);
    virtual void writeControl(std::FILE* file);
    virtual void writeProperties(std::FILE* file);
    virtual void writeControls(std::FILE* file);
    virtual void writeAllProperties(std::FILE* file);
    virtual QZ_ViewControl* clone(bool siblings, QZ_ViewControl* newParent, float dx, float dy);
    virtual void copyStyleTo(QZ_ViewControl* /*other*/) {}
    virtual void setPrototype(QZ_ViewControl* control) { prototype = control; }
    virtual QZ_ViewControl* getPrototype() const { return prototype; }

    virtual void createLabel(std::uint32_t anchorFlags);
    virtual void setLabelText(const char* text);
    virtual const char* getLabelText();

    // The typed-number buffer shared by all controls (keyboard value entry).
    static const char* getTypedNumber();
    // Ends any typing in progress (a new control starts without one).
    static void stopTypingNumber();
    // ===== end of ports ... labels =============================================================

    // ===== menu commands ======================================================================
    // A chosen entry of the view manager's menu table; true when handled. The control menus
    // give the base its commands.
    virtual bool handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry);
    // ===== end of menu commands ===============================================================

    // ===== view-manager input: the entry points the view manager calls =========================
    // The wrappers around mouseDown, mouseDrag and mouseUp; the gesture code adds the host's
    // touches, undo records and the editor's drags. The base only forwards.
    virtual bool handleMouseDown(const QZ_Point& point, int modifiers);
    virtual void handleMouseDrag(const QZ_Point& point);
    virtual void handleMouseUp(const QZ_Point& point);
    // Rebuilds the selection chain over this control, its subtree and its later siblings:
    // `tail` is the link the next selected control goes to; `target` becomes selected;
    // `inside`: this control lies in a selected one; `clear` deselects everything first.
    // Returns the link after the last control appended.
    virtual QZ_ViewControl** updateSelection(QZ_ViewControl** tail, QZ_ViewControl* target, bool inside, bool clear);
    virtual void showBoundsInfo();
    virtual void showInspector();
    // Undo records for the selection (kinds: 0 resize, 1 move, 4 delete).
    virtual void createUndo(const char* text, int kind, bool children, bool siblings);
    virtual void deleteControl();
    // ===== end of view-manager input ============================================================

    // ===== gestures, editing and control menus ===================================================
    // The menu kind of the skin editor's edit menu.
    static constexpr int kEditMenuKind = 0x7fffffff;
    // Opens the view manager's text input on the name; the answer (message 58) renames the
    // control unless the name is shorter than 3 characters or taken.
    virtual void beginRename();
    // The control whose rename is open, shared by all controls; null when none.
    static const QZ_ViewControl* getRenamingControl();
    // The edit menu; standalone: builds, runs and answers the menu's result.
    virtual int buildEditMenu(const QZ_Point& point, bool standalone);
    // For subclasses' edit menus: standalone, opens the menu with the control's name as its
    // title; then the base's entries. The subclass adds its own and ends with runEditMenu,
    // which runs a standalone menu (its answer) and otherwise answers 1.
    void beginEditMenu(const QZ_Point& point, bool standalone);
    int runEditMenu(bool standalone);
    // The context menu of normal use: lock, MIDI learn and the wheel raster entries.
    virtual void buildContextMenu(int menu);
    static void addMidiLearnMenuItems(int menu, QZ_ViewMan* viewMan, QZ_ParameterInfo** parameters, int count);
    // "assign to" a meta source, for float modulation targets.
    virtual void buildAssignMenu(int menu);
    // The learn entries of at most 20 learnable parameters.
    virtual void buildMidiLearnMenu(int menu);
    // The frame that shows whether a parameter is assigned or being learnt.
    virtual void drawMidiLearnState(QZ_Context* context);
    // Sizes an inspector pane to its rows and places it under its rider.
    static void sizeInspector(QZ_ViewControl* rider, QZ_ViewControl* pane, int rows);
    // The module the "Parameters" menus show when they show one at a time (shared).
    static std::int32_t getEditModule();
    static void setEditModule(std::int32_t module);
    // ===== end of gestures, editing and control menus ============================================

    // ===== skin values kept to their descriptors =================================================
    // The skin reader takes any number; controls that divide or loop on a setting call this
    // after reading one: the float or integer setting of that name is brought into its
    // descriptor's [min, max] (NaN: the default), a change traced. False when none changed.
    bool clampProperty(const char* propertyName);
    // ===== end of skin values kept to their descriptors ==========================================

protected:
    // Message 58 of the text input: completes a rename of this control.
    void finishRename(const void* data);
    void buildParameterMenus(int modules);
    bool handleEditCommand(QZ_Point* point, int command, int argument, QZ_MenuItem* entry);
    // Messages 40, 42, 43, 44 and 45 of the menu builders; true when the type is one of them.
    bool receiveMenuMessage(QZ_Object* sender, int type, int value, void* data);
    // Message 45: the ports of this control that fit the requester's listener slot.
    void offerPorts(QZ_ViewControl* requester, int slot, int slotMenu);
    // Messages 31, 35, 36, 37, 46 and 59; true when the type is one of them.
    bool receivePortMessage(QZ_Object* sender, int type, int value, void* data);
    void writeProperty(std::FILE* file, const QZ_PropertyDescriptor& descriptor);

    QZ_ViewControl* parentControl() const;
    QZ_ViewControl* nextControl() const;
    QZ_ViewControl* previousControl() const;
    QZ_ViewControl* firstChildControl() const;
    void registerItemPreferences(QZ_PreferenceItemList* list);
    // Hit-test helpers: whether this control wins over the candidate, and a control's place
    // in the overlay list.
    bool beats(QZ_ViewControl* candidate) const;
    int overlayIndexOf(const QZ_ViewControl* control) const;
    void unregisterItemPreferences();

    QZ_Rect bounds;
    std::uint32_t layerMask = kAllLayers;
    std::uint8_t numLayers = 0;
    std::uint8_t currentLayer = 0;
    bool focusFrameDrawn = false;
    bool inGesture = false;
    bool wheelEditing = false;
    bool wheelEditable = false;
    bool visible = false;
    bool inTimer = false;
    bool container = false;
    QZ_ViewControl* nextTimer = nullptr;
    QZ_ViewControl* nextDisplay = nullptr;
    QZ_Point pressPoint;
    std::int32_t mouseModifiers = 0;
    std::int32_t overlayLevel = 0;
    const QZ_SlotName* graphicNames = nullptr;
    QZ_Graphic** graphics = nullptr;
    const QZ_SlotName* colourNames = nullptr;
    QZ_Colour** colours = nullptr;
    QZ_ControlPort* ports = nullptr;
    QZ_ControlPort** listenerSlots = nullptr;
    const QZ_ListenerDefinition* listenerDefinitions = nullptr;
    std::uint8_t numGraphics = 0;
    std::uint8_t numColours = 0;
    std::uint8_t numPorts = 0;
    std::uint8_t numListeners = 0;
    QZ_ViewControl* nextSelected = nullptr;
    std::uint32_t state = QZ_ControlState::kEditMode;
    QZ_Rect dragStartBounds;
    QZ_ControlFactory factory = nullptr;
    QZ_ViewControl* prototype = nullptr;
    QZ_ParameterInfo* menuParameters[20] = {};
};
