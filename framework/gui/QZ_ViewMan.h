// The editor GUI of one plug-in instance. The host layer makes one per open editor, sets its
// folders and process description, calls initialize once, then feeds it input and paint
// events and calls onTimer every 25 ms. It owns the control tree, the skin's colours and
// graphics, the script entries, the message-box queue and the object host through which its
// GUI objects exchange messages; it reaches the core only through the view interface (not
// owned). Everything runs on the GUI thread, except the image loader's thread, which only
// asks the GUI thread for loading passes.
#pragma once

#include "QZ_GuiObjectOwner.h"
#include "QZ_MenuItem.h"
#include "QZ_Object.h"
#include "QZ_Preferences.h"
#include "QZ_ProcessDescription.h"
#include "QZ_Rect.h"
#include "QZ_StopWatch.h"
#include "QZ_View_IPreferenceListener.h"
#include "QZ_ViewInfoLine.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <string>

class QZ_Colour;
class QZ_Context;
class QZ_Filesystem;
class QZ_Graphic;
class QZ_GuiObject;
class QZ_PreferencesView;
class QZ_ValueToStringObject;
class QZ_View_ControlsRegistrar;
class QZ_View_IModalMessageBox;
class QZ_View_Interface;
class QZ_UndoObject;
class QZ_ViewControl;
struct ControlTypeInfo;
struct QZ_Rect;
using QZ_ControlFactory = QZ_ViewControl* (*)(QZ_Object* parent, const QZ_Rect* bounds);
struct QZ_ParameterInfo;
struct QZ_PreferenceItem;

// One per product name, shared by all editors of that product in the process.
struct QZ_ViewInstanceRecord
{
    char name[32];
    std::int32_t instanceCount;
    QZ_ViewInstanceRecord* next;
    QZ_PreferencesView* preferencesView;
};

// One skin script of a theme (or of the main skin), in the order added.
struct QZ_ScriptEntry
{
    char path[1024];
    char themeName[32];
    std::int32_t themeNumber;
    // 1 when the theme folder has an "EditorSetup.txt".
    std::int32_t editorSetup;
    QZ_ScriptEntry* next;
};

// The editor's info read-out: the view manager holds its lines (infoLines), line 0 values,
// line 1 bounds and shape data; their record lives in graphics/QZ_ViewInfoLine.h for shapes.
class QZ_ViewMan : public QZ_Object,
                   public QZ_GuiObjectOwner,
                   public QZ_View_IPreferenceListener,
                   public QZ_IPreferencesStorage
{
public:
    static constexpr int kNumPathSlots = 10;
    static constexpr int kPathScripts = 3;
    static constexpr int kPathImages = 4;
    static constexpr int kPathFonts = 5;
    static constexpr int kPathMainSetup = 6;
    static constexpr int kPathEditorSetup = 7;
    static constexpr int kPathPreferencesMenu = 8;
    static constexpr int kPathInject = 9;
    static constexpr int kNumScales = 14;
    static constexpr int kNumDirtySlots = 8;
    static constexpr int kNumMidiLearnTargets = 8;
    static constexpr int kMaxOverlays = 128;
    static constexpr int kNumInfoLines = 2;

    // The two further values of the host layer are not used.
    explicit QZ_ViewMan(QZ_View_Interface* viewInterface, void* hostValueA = nullptr, void* hostValueB = nullptr);
    QZ_ViewMan(const QZ_ViewMan&) = delete;
    QZ_ViewMan& operator=(const QZ_ViewMan&) = delete;
    ~QZ_ViewMan() override;

    // --- object ---------------------------------------------------------------------------
    // Type 65 (a typed key text) is handled here; everything goes on to the base.
    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override;
    const char* typeName() const override { return "ViewMan"; }

    // --- set-up and lifecycle ---------------------------------------------------------------
    virtual void setProcessDescription(const QZ_ProcessDescription& description);
    // Builds the editor; `bounds` (device pixels) comes back with the skin's size when the
    // skin editor is off.
    virtual void initialize(QZ_Rect* bounds);
    virtual void onTimer();
    virtual void requestFullRedraw() { parameterRefreshRequested = true; }
    virtual bool isFullRedrawRequested() const { return parameterRefreshRequested; }
    virtual void scheduleTimerChainUpdate() { timerChainUpdatePending = true; }
    virtual void scheduleModulatorActivityUpdate(bool force);
    // Queues a preset step for the next ticks: +1 next, -1 previous.
    void stepPreset(int steps) { presetStepCount += steps; }
    std::int32_t getPendingPresetSteps() const { return presetStepCount; }

    // --- messages -----------------------------------------------------------------------------
    // InterCom texts addressed to the view, delivered by the view interface on the timer.
    virtual void receiveCom(const char* subject, const char* text);
    virtual void broadcastText(const char* text, int number);
    // Takes ownership; shown on a later tick, one at a time.
    virtual void showMessageBox(QZ_View_IModalMessageBox* box);
    std::size_t getQueuedMessageBoxCount() const { return messageBoxQueue.size(); }
    QZ_View_IModalMessageBox* getQueuedMessageBox(std::size_t index) const { return messageBoxQueue[index]; }
    QZ_View_IModalMessageBox* getCurrentMessageBox() const { return currentMessageBox; }

    // --- registries ------------------------------------------------------------------------
    static std::int32_t getNumInstances();
    // The record of this editor's product, made on first use.
    virtual QZ_ViewInstanceRecord* getInstanceRecord();
    virtual QZ_PreferencesView* getPreferencesView();
    virtual const char* getInstanceTitle();
    static void deleteInstanceRecords();
    virtual void addScriptEntry(const char* path, const char* themeName, int number, int editorSetup);
    virtual QZ_ScriptEntry* getScriptEntry(int index);
    virtual void setCurrentScript(int index);
    std::int32_t getPendingScript() const { return pendingScript; }
    virtual void setPath(int index, const char* text);
    virtual const char* getPath(int index) const;
    virtual std::FILE* openSetupFile(int pathIndex, bool write);
    virtual int getNumPaths() const { return 8; }
    int findPath(const char* name) const override;
    virtual const char* getPathName(int index) const;
    void addGraphic(QZ_Graphic* graphic) override;
    virtual QZ_Graphic* findGraphic(const char* name, int theme);
    virtual QZ_Graphic* getGraphic(const char* name);
    // Colours are chained as siblings of the first one; gradient elements are its children.
    virtual void addColour(QZ_Colour* colour);
    // Null name: the first colour. Finds gradient elements too.
    QZ_Colour* getColour(const char* name) override;
    virtual void registerValueToString(QZ_ValueToStringObject* object);
    virtual QZ_ValueToStringObject* getValueToString(const char* name);
    virtual void registerControl(QZ_ViewControl* control, bool unlinked);
    virtual void setHighlightName(const char* name);
    const char* getHighlightName() const { return highlightName; }
    virtual ControlTypeInfo* getControlTypeInfos();
    // The object size registered with the first type of that factory; 0 when none.
    virtual std::int32_t getControlObjectSize(QZ_ControlFactory factory);
    // Drops every reference the view manager holds to a control that is going away.
    virtual void forgetControl(QZ_ViewControl* control);

    // --- preferences ----------------------------------------------------------------------------
    // Into the product's store; tells the entry's listeners.
    virtual void setPreference(const char* section, const char* key, const char* value, int id, int kind, bool store);
    // The storage the preference file reader fills: the same without telling listeners.
    void setPreference(const char* section, const char* key, const char* value, int id, int kind, int flag) override;
    QZ_PreferenceEntry* getPreference(const char* section, const char* key, int id) override;
    void setAuthor(const char* text) override;
    // Stored text, or the default when nothing is stored.
    virtual void loadDefaults();
    // Attach a preference item's description and a listener to the stored entry.
    virtual void setPreferenceGUIInfo(const char* section, const char* key, int id, const QZ_PreferenceItem* item);
    virtual void registerListenerToPreference(const char* section, const char* key, int id,
                                              QZ_View_IPreferenceListener* listener);
    virtual void unregisterListenerToPreference(const char* section, const char* key, int id,
                                                QZ_View_IPreferenceListener* listener);

    // --- objects and numbers -----------------------------------------------------------------
    // Hands out object numbers: returns the counter, then increments it.
    std::int32_t getNextObjectID() override { return nextObjectId++; }
    QZ_ViewMan* getOwnerViewMan() override { return this; }
    const char* getProductName() const override { return processDescription.productName; }
    virtual QZ_ViewControl* getRootControl() const { return rootControl; }
    // The skin's root view inside the edit-root pane.
    virtual QZ_ViewControl* getEditRootControl() const { return editRoot; }
    virtual QZ_ViewControl* getEditRootPane() const { return editRootPane; }
    virtual QZ_ViewControl* getFocusControl() const { return focusControl; }
    virtual const QZ_ParameterInfo* getLastParameter() const { return lastParameter; }
    virtual void rescaleGraphics(float value);
    virtual void sortMenus();

    // --- scale and drawing (the base has no window) -----------------------------------------
    virtual float getScale() const { return scale; }
    virtual float getInverseScale() const { return inverseScale; }
    // Resizes the editor to the root's size times the scale and repaints everything.
    virtual void setScale(float newScale);
    virtual QZ_Context* getContext() { return nullptr; }
    // A new drawing context of the rectangle's integer size with its own pixels (an AGG
    // context); the caller owns it.
    QZ_Context* createOffScreenContext(const QZ_Rect& rect) override;
    // Stores one of "brighter", "bright", "neutral", "dark", "darker" (0..4; others give 2).
    virtual void setGraphicsGamma(int gamma);
    int getGraphicsGamma() override;
    // Records a changed area (null: the whole root) in the eight dirty slots.
    virtual void invalidateRect(const QZ_Rect* rect);
    // Null paints and empties the dirty slots; a rectangle is painted at once.
    virtual void draw(const QZ_Rect* area);
    virtual void redrawAll();
    virtual void setInvalidateLimitRect(const QZ_Rect* rect);
    virtual void setBlockedRect(const QZ_Rect* rect);
    // Overlays are painted over the tree, sorted by level, at most 128.
    virtual void registerOverlay(QZ_ViewControl* control, bool add, int argument);
    virtual bool removeOverlay(QZ_ViewControl* control);
    virtual int getOverlayIndex(const QZ_ViewControl* control) const;
    // While above 0 no overlay is painted; the steps from and to 0 repaint everything.
    virtual void changeModalCount(bool increase);
    // The hidden pane behind modal message boxes, made on first use; null without a skin.
    virtual QZ_ViewControl* getModalBlockerPane();
    std::int32_t getModalCount() const { return modalCount; }
    const QZ_Rect& getBlockedRect() const { return blockedRect; }
    const QZ_Rect& getLimitRect() const { return limitRect; }
    const QZ_Rect& getDirtySlot(int index) const { return dirtySlots[index & (kNumDirtySlots - 1)]; }
    std::int32_t getNextDirtySlot() const { return nextDirtySlot; }
    QZ_ViewControl* getOverlay(int index) const
    {
        return overlays && index >= 0 && index < kMaxOverlays ? overlays[index] : nullptr;
    }
    QZ_ViewControl* getTimerChainHead() const { return timerChainHead; }
    QZ_ViewControl* getDisplayChainHead() const { return displayChainHead; }
    // The scale table's names "70%" .. "200%" and values.
    static const char* getScaleName(int index);
    static float getScaleValue(int index);

    // --- editor options ------------------------------------------------------------------------
    virtual bool isLiveScaleOn() const { return liveScale; }
    virtual bool isFirstClickOn() const { return firstClick; }
    virtual void setConstructionHistory(bool on) { constructionHistory = on; }
    // Off while several controls are selected: clones follow one prototype at a time.
    virtual bool isConstructionHistoryOn() const;
    virtual bool hasMultipleSelection() const;
    virtual QZ_ViewControl* getFirstSelected() const { return selectionHead; }
    void setFirstSelected(QZ_ViewControl* control) { selectionHead = control; }
    QZ_ViewControl* getKeyHandler() const { return keyHandler; }
    QZ_ViewControl* getWheelControl() const { return wheelControl; }
    QZ_ViewControl* getNavigationAnchor() const { return navigationAnchor; }
    QZ_ViewControl* getTextInputControl() const { return textInputControl; }
    virtual void setLiveScale(bool on) { liveScale = on; }
    virtual void setFirstClick(bool on) { firstClick = on; }
    virtual bool isCloneDragging() const { return cloneDragging; }
    virtual std::int32_t getCloningMode() const { return cloningMode; }
    virtual void setCloningMode(std::int32_t mode) { cloningMode = mode; }
    virtual bool getEditorOption() const { return editorAvailable; }
    bool isEditMode() const override { return editMode; }
    virtual std::int32_t getCurrentTheme() const { return currentTheme; }
    virtual void setMouseBlocked(bool on) { mouseBlocked = on; }
    virtual bool isMouseBlocked() const { return mouseBlocked; }
    virtual std::string getCurrentSetupName() const { return currentSetupName; }

    // --- hooks that the input, drawing, skin and editor code fill in ---------------------------
    virtual void scanImages(const char* /*folder*/, int /*theme*/) {}
    virtual void updateUndoButtons();
    virtual void updateTimerChain();
    virtual void updateDisplayChain();
    virtual void runTimerChain();

    // --- state for tests and the host layer ---------------------------------------------------
    QZ_ObjectHost* getObjectHost() const { return objectHost; }
    QZ_View_Interface* getViewInterface() const { return viewInterface; }
    const QZ_ProcessDescription& getProcessDescription() const { return processDescription; }
    boost::shared_ptr<QZ_Filesystem> getFilesystem() const { return filesystem; }
    std::int32_t getEditorOpenCount() const { return editorOpenCount; }
    std::int32_t getComplexUpdateParameter() const { return complexUpdateParameter; }
    bool isInTimer() const { return inTimer; }
    void setAbsolutelyNoDrawing(bool on) { absolutelyNoDrawing = on; }
    bool isAbsolutelyNoDrawing() const { return absolutelyNoDrawing; }
    std::int32_t getPendingScaleTicks() const { return pendingScaleTicks; }
    bool isImageLoaderRunning() const;
    bool isImageLoaderFinished() const;
    // Shortens the image loader's waits (start delay, pause between passes) in tests.
    static void setImageLoaderDelays(int startMilliseconds, int passMilliseconds);
    // Milliseconds since construction.
    double getElapsedMilliseconds();

    // ===== window layer: the host-side view manager overrides these =================================
    // Runs the system drag of a control's data; true when the mouse moved more than 5 pixels
    // during it. The base has no system drag.
    virtual bool beginDragDrop(QZ_ViewControl* /*control*/, int /*type*/, int /*size*/, void* /*data*/)
    {
        return false;
    }
    // Asks whether a save may write over the preset of that name, and hands the answer to
    // answered once: 0 cancel, 1 back up and save, 2 overwrite. It may come inside this call or
    // later from the host's run loop; never after the view manager is gone. The base has no one
    // to ask: cancel, at once.
    using PresetExistsAnswer = std::function<void(int answer)>;
    virtual void askPresetExists(const char* /*presetName*/, PresetExistsAnswer answered)
    {
        if (answered)
            answered(0);
    }
    virtual bool setClipboardText(const char* /*text*/) { return false; }
    virtual std::string getClipboardText() { return std::string(); }
    // ===== end of window layer =======================================================================

    // ===== view interface ===========================================================================
    // The preset name changed (base: nothing; the window's view manager shows it).
    virtual void presetNameChanged() {}
    // ===== end of view interface ====================================================================

    // ===== skin script, registrar, parameter controls ==========================================
    // The built-in colours, control types and value-to-string objects.
    virtual void createDefaultObjects();
    // Whether a built-in type text has a class behind it (only those are registered).
    static bool hasBuiltInControlClass(const char* typeName);
    // A new control of the registered type (not yet in a tree); null rectangle: the type's
    // default size at 0, 0. Null with a trace for unknown types.
    virtual QZ_ViewControl* createControl(const char* type, const QZ_Rect* bounds);
    // One control per parameter of the module, laid out in rows inside the pane.
    virtual void createParameterControl(QZ_ViewControl* pane, int module);
    // Runs every line of a skin text.
    virtual void interpretScript(const char* text, std::int32_t length, bool editable);
    // GRAPHIC lines make graphics of a type through its maker (shape classes register theirs).
    static bool setGraphicMaker(const char* type, QZ_Graphic* (*maker)(QZ_ViewMan* viewMan, int theme));
    // V_PROPERTY lines: "ObjectInstance", "Author", "Preference".
    virtual void setInstanceValue(const char* name, int id, const char* value);
    virtual bool isKeyControlEnabled();
    QZ_ViewInfoLine* getInfoLine(int index) override;
    void setInfoLineVisible(int index, bool visible) override;
    // Nesting depth of script files being loaded (INCLUDE and THEME lines).
    int getScriptNestingDepth() const { return scriptNestingDepth; }
    static constexpr int kMaxScriptNesting = 16;
    // ===== end of skin script ... =================================================================

    // ===== setups, themes and skin files ========================================================
    // The part of a path after its last '/' or '\\' (the whole text when there is none).
    static const char* getFileName(const char* path);
    // One script entry per theme folder that holds the product's script, numbered from 1.
    virtual void scanThemes();
    // A script of the scripts folder by name ("default": the preset's or the default skin).
    virtual void loadSetup(const char* name);
    // The preset's skin ("GFile") when an entry has that name: its path and theme number;
    // else the default-setup file's name and 0.
    virtual std::int32_t selectScriptForPreset(std::string* out);
    // The entry name that the default-setup file's first line names; false when none.
    virtual bool readDefaultSetupName(std::string* out);
    virtual bool findScriptNameByFile(const char* path, std::string* out);
    // Null path with editable -1: the main setup script, editable. With placeholder text,
    // every "*placeholder*" becomes that text. A missing or empty file shows the fallback skin.
    virtual bool loadScriptFile(const char* path, int editable, const char* placeholder);
    virtual bool loadInjectScript(int editable, const char* placeholder);
    virtual bool resolvePlaceholder(const char* text, int editable, const char* placeholder);
    // Replaces the skin by script entry `index`; nothing is drawn until it is complete.
    virtual void loadSetupFile(int index);
    // Makes the current skin the default (the default-setup file).
    virtual void saveSetup();
    virtual QZ_ScriptEntry* findCurrentScript();
    // An empty skin root inside the edit-root pane; nothing keeps pointing into the old tree.
    virtual void resetEditRoot();
    // The whole editable skin, to the outermost script file of the last load.
    virtual void writeSkin();
    // One control's subtree as a skin to load under any pane: "<script><name>.txt".
    virtual void writeSkinAs(QZ_ViewControl* control);
    virtual void loadFallbackSkin(const char* message, bool centre);
    QZ_ViewControl* getFallbackMessageLabel() const { return fallbackMessageLabel; }
    const char* getCurrentScriptPath() const { return currentScriptPath; }
    // The default-setup file: scripts folder + product name + "default.txt".
    std::string getDefaultSetupPath() const;
    static const char* getFallbackSkinText();
    // ===== end of setups ... =======================================================================

    // ===== view preferences ========================================================================
    void getPreferenceItems(QZ_PreferenceItemList* list) override;
    void preferenceChanged(const char* name, const char* value) override;
    bool isPreferenceRegistered(const char* name) override;
    // The view's own items, their stored defaults, option lists and listeners; audio items are
    // asked of the audio manager.
    virtual void registerViewPreferences();
    virtual void unregisterViewsPreferenceListeners();
    // Stored value parsed with "%d" / "%f" (0 when it does not parse); an absent value stores
    // the default and returns it.
    virtual std::int32_t getIntPreference(const char* section, const char* key, int id, std::int32_t defaultValue,
                                          int kind);
    virtual float getFloatPreference(const char* section, const char* key, int id, float defaultValue, int kind);
    virtual const char* getStringPreference(const char* section, const char* key, int id, const char* defaultValue,
                                            int kind);
    virtual void loadMidiAssignments();
    // ===== end of view preferences =================================================================

    // ===== menus and commands ======================================================================
    static constexpr int kMaxMenuItems = 8192;
    static constexpr int kMaxSubMenus = 256;
    // Starts the one menu table; returns the main menu's number (0).
    virtual int beginMenu(QZ_ViewControl* target, const QZ_Point& point, int value);
    // Index of the new entry; 0 when a separator is dropped.
    virtual int addMenuItem(int menu, int value, const char* text, int extra, std::uint32_t flags, void* target);
    // Number of the new submenu (submenus are numbered in the order added).
    virtual int addSubMenu(int parent, const char* text, int extra);
    // The window layer shows the table; the base has no window.
    virtual bool runMenu() { return false; }
    virtual void endMenu();
    virtual bool dispatchMenuCommand(QZ_ViewControl* target, QZ_Point* point, int menuValue, int index,
                                     QZ_MenuItem* entry);
    virtual void buildPathMenu(int menu, int command);
    virtual void addPresetNavigationItems(int menu, int command);
    virtual void executeCommand(std::uint32_t code, const char* text);
    virtual void showSavePresetDialog(const char* module);
    virtual void showPreferencesPane();
    const QZ_MenuItem* getMenuItem(int index) const;
    std::int32_t getMenuItemCount() const { return menuItemCount; }
    std::int32_t getSubMenuCount() const { return subMenuCount; }
    QZ_ViewControl* getMenuTarget() const { return menuTarget; }
    const QZ_Point& getMenuPoint() const { return menuPoint; }
    // ===== end of menus and commands ===============================================================

    // ===== size and look menu (panes' standard menu, the graphics switch) =======================
    // Command codes of these items: skin entries 23 (index in the high bits, 999 "make default"),
    // sizes 5 (size index + 1), text antialiasing 30, gamma 31 (gamma index).
    static constexpr int kSkinCommand = 23;
    static constexpr int kMakeDefaultSkin = 999;
    static constexpr int kScaleCommand = 5;
    static constexpr int kAntialiasingCommand = 30;
    static constexpr int kGammaCommand = 31;
    // One item per script entry, the one in use checked; the number of items added.
    virtual int addSkinMenuItems(int menu);
    // "%s - %d x %d" for each GUI size of the root control, the current scale checked.
    virtual void addScaleMenuItems(int menu);
    // "Text Antialiasing" and the "Gamma" submenu.
    virtual void addLookMenuItems(int menu);
    // Script entry `index`: loads on a later tick and stores the entry's name in the core's
    // "GFile" unless a control sends it itself (`sendFile` false).
    virtual void chooseSkin(int index, bool sendFile);
    // Size item h (1..14): the core's "GScale" gets h - 4 unless the caller sends it; false
    // for other numbers.
    virtual bool chooseScaleItem(int item, bool sendScale);
    virtual void toggleTextAntialiasing();
    // ===== end of size and look menu ============================================================

    // ===== input: mouse, wheel, drops, keys, selection, text input, MIDI learn ============
    // Points are window pixels on the way in and are turned into logical editor coordinates in
    // place. Modifier bits: 1 shift, 2 context click, 4 control, 8 alt. Re-entrant events are
    // refused with a trace, never queued.
    static constexpr int kWheelTimeoutTicks = 20;
    virtual void setWindowOrigin(float x, float y);
    virtual QZ_ViewControl* getControlAt(float point[2]);
    // True while the control hit keeps the gesture (drags and the release follow).
    virtual bool handleMouseDown(float point[2], std::uint32_t modifiers);
    virtual void handleMouseDrag(float point[2]);
    virtual void handleMouseUp(float point[2]);
    virtual void handleDoubleClick(float point[2], std::uint32_t modifiers);
    virtual void handleMouseWheel(float point[2], std::uint32_t modifiers, float amount);
    virtual void setWheelControl(QZ_ViewControl* control);
    // The answer of the control under the point (0: it takes nothing).
    virtual int handleDragOver(float point[2], int keyState, int type);
    virtual void handleDrop(float point[2], int keyState, int type, int size, const void* data);
    // Framework key codes: printable characters, 8 backspace, 9 tab, 27 escape, 28..31 arrows.
    virtual bool handleKeyEvent(int key, std::uint32_t modifiers);
    virtual bool forwardKeyToKeyHandler(int key, std::uint32_t modifiers);
    virtual void setKeyControlEnabled(bool on);
    virtual void setFocusControl(QZ_ViewControl* control);
    // Null clears the whole selection.
    virtual void selectControl(QZ_ViewControl* control, bool select);
    virtual void setEditMode(bool on);
    virtual bool hasMidiLearnPane();
    // The text-entry dialog writes at most maxLength characters and a NUL into `text`; pass
    // the buffer's capacity less one. `value` comes back as the data of message 58 (often the
    // buffer itself, so it is pointer-sized).
    virtual void beginTextInput(QZ_ViewControl* control, std::int32_t maxLength, char* text, void* value,
                                bool multiLine);
    virtual void abortTextInput();
    // MIDI learn through the core's "MidiC" parameter ({parameter id, mode}); every operation
    // does nothing when the core has no such parameter.
    virtual void setMidiLearnTarget(std::int32_t parameterId);
    virtual bool isMidiLearnTarget(std::int32_t parameterId) const;
    virtual void clearMidiLearnState();
    virtual void startMidiLearn(std::int32_t parameterId);
    virtual void addMidiLearnTarget(std::int32_t parameterId);
    virtual void resetMidiLearn();
    virtual void cancelMidiLearn();
    virtual void midiUnlearn(std::int32_t parameterId);
    std::int32_t getMidiLearnCount() const { return midiLearnCount; }
    // A Windows virtual-key number (0..127) to a framework key code; 0 for anything else.
    static int getCharcodeFromWindowsKey(int virtualKey);
    // Grid snapping of the skin root: the correction for each axis that snaps goes to `offset`.
    virtual bool snapPoint(const QZ_Point& point, QZ_Point* offset);
    bool isTracking() const { return tracking; }
    bool isInInputEvent() const { return inInputEvent; }
    std::uint32_t getLastModifiers() const { return lastModifiers; }
    std::int32_t getParameterTouchCount() const { return parameterTouchCount; }
    std::int32_t getNavigationAxis() const { return navigationAxis; }
    std::int32_t getWheelTicks() const { return wheelTicks; }
    std::int32_t getTextInputMaxLength() const { return textInputMaxLength; }
    char* getTextInputText() const { return textInputText; }
    void* getTextInputValue() const { return textInputValue; }
    std::int32_t getTextInputDepth() const { return textInputDepth; }
    // ===== end of input =============================================================================

    // ===== undo history ==========================================================================
    // Takes ownership: the record joins the open group, or opens one.
    virtual void addUndo(QZ_UndoObject* record);
    // Asks the open group whether anything changed: a changed group becomes the newest step
    // (steps undone before are dropped, the newest 10 are kept), an unchanged one is deleted.
    virtual void closeUndoGroup();
    virtual void undo();
    virtual void redo();
    // Deletes the open group and the whole history.
    virtual void flushUndoHistory();
    // First group of the history (oldest first, chained as siblings) and the open group.
    QZ_UndoObject* getUndoHistory() const { return undoHistory; }
    QZ_UndoObject* getUndoGroup() const { return undoGroup; }
    // An arrow-key move or a wheel gesture keeps its group open while set; closeUndoGroup
    // clears both.
    bool isKeyMoveUndoOpen() const { return keyMoveUndoOpen; }
    void setKeyMoveUndoOpen(bool on) { keyMoveUndoOpen = on; }
    bool isWheelUndoOpen() const { return wheelUndoOpen; }
    void setWheelUndoOpen(bool on) { wheelUndoOpen = on; }
    static constexpr int kMaxUndoSteps = 10;
    // ===== end of undo history ====================================================================

protected:
    // Makes the pane that holds the skin.
    virtual QZ_ViewControl* createEditRootPane(const QZ_Rect& bounds);
    // Makes the empty skin root (a root view).
    virtual QZ_ViewControl* createSkinRoot(const QZ_Rect& bounds);
    // Moves the skin's top control so that its whole tree starts at `origin` and sizes the
    // edit-root pane, the skin root and the root control to it; returns the tree's bounds.
    QZ_Rect fitEditorToSkin(const QZ_Point& origin);
    void startImageLoader();
    void stopImageLoader();
    // Runs a loading pass on the GUI thread when the loader asked for one.
    void runImageLoaderPass();
    void applyScaleIndex(int index);
    // What initialize does, in order (QZ_ViewMan.cpp).
    void applyInitialScale();
    void prepareSetupPaths();
    void loadMainSetup(QZ_Rect& bounds);
    // Clears focus, selection, wheel, key handler, navigation, text input, overlays, info-line
    // sources and the chains: nothing may point into a skin tree that is replaced. With a
    // tree, only what points into it (the control, its subtree and its later siblings) is
    // dropped; call it before the tree is deleted.
    void forgetEditTree(QZ_ViewControl* tree = nullptr);
    // Painting of one rectangle, with or without the dirty-slot rules (see the source).
    void paintRect(QZ_Context* context, QZ_Rect r, bool explicitPass);
    void paintStrips(QZ_Context* context, QZ_Rect r, bool explicitPass);
    void paintOverlays(QZ_Context* context, QZ_Rect* r, bool explicitPass);
    QZ_Rect snapToPixels(const QZ_Rect& r) const;
    // Input helpers (see QZ_ViewMan_input.cpp).
    void convertPoint(float point[2]) const;
    bool isInBlockedRect(const float point[2]) const;
    void endWheelGesture();
    void rebuildSelection(QZ_ViewControl* target, bool clear);
    bool editorKey(int key, std::uint32_t modifiers, bool* closing);
    bool navigateByKey(int key, std::uint32_t modifiers);
    bool toggleToolPane(const char* paneName);
    bool showToolWithBindings(const char* paneName);
    QZ_ParameterInfo* midiLearnParameter();
    void sendMidiLearn(std::int32_t parameterId, std::int32_t mode);

    bool mouseBlocked = false;
    QZ_View_Interface* viewInterface = nullptr;
    QZ_Graphic* graphicsHead = nullptr;
    QZ_Graphic* graphicsTail = nullptr;
    QZ_Colour* coloursHead = nullptr;
    QZ_ViewControl* rootControl = nullptr;
    QZ_ViewControl* focusControl = nullptr;
    const QZ_ParameterInfo* lastParameter = nullptr;
    QZ_ViewControl* keyHandler = nullptr;
    QZ_ViewControl* timerChainHead = nullptr;
    QZ_ViewControl* wheelControl = nullptr;
    std::int32_t wheelTicks = 0;
    QZ_ViewControl* navigationAnchor = nullptr;
    QZ_ViewControl* textInputControl = nullptr;
    QZ_ViewControl* selectionHead = nullptr;
    QZ_Rect* dirtySlots = nullptr;
    QZ_Rect limitRect;
    QZ_Rect blockedRect;
    bool dirtySlotsStarted = false;
    std::int32_t nextDirtySlot = 0;
    QZ_ViewControl** overlays = nullptr;
    QZ_ViewControl** overlayScratch = nullptr;
    std::int32_t modalCount = 0;
    QZ_ViewControl* displayChainHead = nullptr;
    bool firstDrawTracePending = true;
    bool timerChainUpdatePending = false;
    bool modulatorUpdatePending = true;
    bool modulatorUpdateForce = false;
    std::int32_t complexUpdateParameter = 0;
    QZ_ObjectHost* objectHost = nullptr;
    QZ_View_ControlsRegistrar* registrar = nullptr;
    bool absolutelyNoDrawing = false;
    bool inTimer = false;
    bool editorAvailable = false;
    bool editMode = false;
    bool constructionHistory = true;
    bool liveScale = true;
    bool firstClick = true;
    bool inputOptionA = false;
    bool inputOptionB = true;
    bool cloneDragging = false;
    bool parameterRefreshRequested = false;
    std::int32_t pendingScaleTicks = 5;
    std::int32_t cloningMode = 0;
    QZ_ViewControl* editRoot = nullptr;
    QZ_ViewControl* editRootPane = nullptr;
    char* paths[kNumPathSlots] = {};
    std::int32_t nextObjectId = 0;
    QZ_ProcessDescription processDescription;
    QZ_ScriptEntry* scriptEntries = nullptr;
    std::int32_t pendingScript = -1;
    std::int32_t currentTheme = 0;
    char currentScriptPath[520] = {};
    float scale = 1.0f;
    float inverseScale = 1.0f;
    std::int32_t editorOpenCount = 0;
    std::string currentSetupName;
    bool inInputEvent = false;
    std::int32_t presetStepCount = 0;
    std::int32_t midiLearnTargets[kNumMidiLearnTargets] = {};
    std::int32_t midiLearnCount = 0;
    std::deque<QZ_View_IModalMessageBox*> messageBoxQueue;
    QZ_View_IModalMessageBox* currentMessageBox = nullptr;
    QZ_StopWatch stopwatch;
    boost::shared_ptr<QZ_Filesystem> filesystem;
    char highlightName[32] = {};

    // setups, themes and skin files
    QZ_ViewControl* fallbackMessageLabel = nullptr;
    // Placeholder loads leave the remembered script file alone.
    std::int32_t placeholderDepth = 0;

    // menus and commands
    std::unique_ptr<QZ_MenuItem[]> menuItems;
    std::int32_t menuItemCount = 0;
    std::int32_t subMenuCount = 0;
    QZ_ViewControl* menuTarget = nullptr;
    QZ_Point menuPoint;
    bool lastItemWasSeparator = true;

    // skin script
    QZ_ViewInfoLine infoLines[kNumInfoLines] = {};
    std::int32_t scriptNestingDepth = 0;
    // Script files being loaded, innermost last (a file may not include itself).
    std::deque<std::string> loadingScripts;

    // input
    float windowOrigin[2] = {0.0f, 0.0f};
    std::uint32_t lastModifiers = 0;
    bool tracking = false;
    std::int32_t parameterTouchCount = 0;
    std::int32_t navigationAxis = 0;
    bool selectionDrag = false;
    bool selectMode = false;
    std::int32_t textInputMaxLength = 0;
    char* textInputText = nullptr;
    void* textInputValue = nullptr;
    std::int32_t textInputDepth = 0;

    // undo history
    QZ_UndoObject* undoHistory = nullptr;
    QZ_UndoObject* undoGroup = nullptr;
    bool keyMoveUndoOpen = false;
    bool wheelUndoOpen = false;

private:
    struct ImageLoader;
    std::unique_ptr<ImageLoader> imageLoader;
    // Runs interpretScript, one member per keyword line (QZ_ViewMan_script.cpp).
    friend class QZ_SkinScriptRun;
};
