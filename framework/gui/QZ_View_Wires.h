// Patch cables. A source socket (QZ_View_WireOut, "Wire Out", named "Wire@" + a modulation
// source's name) and an input socket (QZ_View_WireIn, "Wire In") bound through port 0 to an
// integer selector parameter of the core. The parameter's value is the only link: its text
// names the socket the cable hangs from. One input, the wire boss, keeps the chains (inputs
// hanging their cable from another input, their proxy) and the cable colours in two text
// parameters so they travel with the preset.
// Everything runs on the GUI thread, except the cache worker that renders "natural" cables
// into compressed images (QZ_View_WireCache.cpp): it reads only its job, which is a copy, and
// the input's cache image under the input's own mutex. The process-wide wire state below is
// shared by all editors of the process and touched by the GUI thread only.
#pragma once

#include "QZ_ViewCompressedImageData.h"
#include "QZ_ViewControl.h"

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/thread/mutex.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QZ_SerializableDictionary;
class QZ_UndoObject;
class QZ_View_WireIn;

// One entry of the boss's wire table: the input's three-character identity and the input.
struct QZ_WireTableEntry
{
    char id[4];
    QZ_View_WireIn* input;
};

// The parts of the look that a cache job carries with it, so the worker reads no shared state.
struct QZ_WireLook
{
    std::int32_t transparency;
    float ambientLightOffset;
    float roundness;
    float lightNShadow;
    float highLight;
};

class QZ_View_WireOut : public QZ_ViewControl
{
public:
    static constexpr int kPathCapacity = 128;
    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* bounds);

    QZ_View_WireOut(QZ_ViewMan* viewMan, const QZ_Rect& bounds);
    // Inputs that hang from this socket forget it.
    ~QZ_View_WireOut() override;

    // A socket ignores every message, the base's included.
    void receiveMessage(QZ_Object*, int, int, void*) override {}
    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    bool mouseDown(const QZ_Point& point, int modifiers) override;
    void mouseDrag(const QZ_Point& point) override;
    void mouseUp(const QZ_Point& point) override;
    void draw(QZ_Context* context) override;
    void drawOverlay(QZ_Context* context, QZ_Rect* clip) override;
    QZ_Rect getPaintBounds() override;
    // Edit menu: the base's items, a separator, then the names that have no socket yet.
    int buildEditMenu(const QZ_Point& point, bool standalone) override;
    bool handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry) override;

    virtual void setWireColour(QZ_Colour* colour);
    virtual QZ_Colour* getWireColour() const;
    virtual void updateDragPath(bool rebuild);

    // Edit menu: the value names of the input that last built its source menu and that have
    // no socket yet, each with its name as data.
    std::vector<std::string> getMissingSourceNames() const;
    // The edit menu's own command: the socket becomes "Wire@" + the chosen name.
    void renameToSource(const char* sourceName);

    bool isStraightDrag() const { return straightDrag; }
    int getColourIndex() const { return colourIndex; }
    void setColourIndex(int index) { colourIndex = index; }
    const QZ_Point& getDragStart() const { return dragStart; }
    const QZ_Point& getDragEnd() const { return dragEnd; }
    int getPathCount() const { return pathCount; }

private:
    void invalidateSegment();

    bool straightDrag = false;
    QZ_Point dragStart{};
    QZ_Point dragEnd{};
    std::int32_t pathCount = 0;
    QZ_Point path[kPathCapacity] = {};
    std::int32_t colourIndex = 0;
};

class QZ_View_WireIn : public QZ_ViewControl
{
public:
    static constexpr int kPathCapacity = 256;
    static constexpr int kNumWireColours = 6;
    static constexpr int kMaxSequenceLength = 10000;
    static constexpr int kMaxMenuValues = 21;
    static constexpr int kColourMapEntries = 128;
    static constexpr int kNumWeights = 5;
    static constexpr int kNumTransparencies = 4;
    static constexpr int kNaturalWeight = 4;
    // Menu item ids: (high half << 16) + kind.
    static constexpr int kKindCommand = 5;
    static constexpr int kKindValueChoice = 23;
    static constexpr int kWeightItemBase = 50;
    static constexpr int kTransparencyItemBase = 60;

    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* bounds);

    QZ_View_WireIn(QZ_ViewMan* viewMan, const QZ_Rect& bounds);
    // Drops its cache jobs and stops the cache worker; every other input forgets it.
    ~QZ_View_WireIn() override;

    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override;
    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    void connectParameterPort(int port, QZ_ParameterInfo* parameter) override;
    void setParameterValue(int port, float* value) override;
    void mouseDoubleClick(const QZ_Point& point, int modifiers) override;
    bool mouseDown(const QZ_Point& point, int modifiers) override;
    void mouseDrag(const QZ_Point& point) override;
    void mouseUp(const QZ_Point& point) override;
    void timer() override;
    void draw(QZ_Context* context) override;
    void drawOverlay(QZ_Context* context, QZ_Rect* clip) override;
    void boundsChanged() override;
    void overlayListChanged(QZ_ViewControl** overlays, QZ_ViewControl** scratch, bool added, int chained) override;
    QZ_Rect getPaintBounds() override;
    void setProperty(const char* name, int id, const char* value) override;
    int getProperties(QZ_PropertyDescriptor* table) override;
    void getPreferenceItems(QZ_PreferenceItemList* list) override;
    // Edit menu: the base's items, a separator, then "Create WireSource clones" while a
    // source is set.
    int buildEditMenu(const QZ_Point& point, bool standalone) override;
    // Context menu (kind 0): value choices, weights and transparencies; edit menu: the clones.
    bool handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry) override;

    // --- cables (sockets and inputs) --------------------------------------------------------
    virtual void setWireColour(QZ_Colour* colour);
    virtual void nextWireColour();
    virtual void updateCablePath(bool rebuild);
    virtual void invalidateCable();
    virtual void getCablePath(QZ_Point** points, int* count);
    // The null-pointer trace of the paint bounds: "Not funny! Do not pass NULL please!".
    void getPaintBoundsInto(QZ_Rect* out);

    // --- menus (the menu table is filled by the caller from these entries) ------------------
    struct MenuEntry
    {
        std::int32_t id;
        std::uint32_t flags;
        std::string text;
    };
    // The value choices (at most 21 values); remembers this input as the last menu input.
    // Returns the position in `entries` of the ticked one plus one, or 0.
    virtual int addSourceMenuItems(std::vector<MenuEntry>* entries);
    // The full context menu: values, separator, weights, separator, transparencies.
    void buildContextMenuEntries(std::vector<MenuEntry>* entries);
    // A chosen context-menu item (value choice, weight or transparency); true when handled.
    bool handleContextCommand(int itemId);
    // Shows the entries as a popup and hands the chosen one to handleContextCommand; false
    // when nothing was chosen or no menu can be shown.
    virtual bool runWireMenu(const QZ_Point& point, const std::vector<MenuEntry>& entries);
    // The edit menu's "Create WireSource clones" while a source is set.
    bool hasCloneCommand() const { return source != nullptr; }
    // One clone of the source socket per value name that has no socket yet.
    void createSourceClones();

    // --- the boss -------------------------------------------------------------------------------
    virtual void notifyBossAboutWireChange(QZ_View_WireIn* input);
    virtual void notifyBossAboutWireColour(QZ_View_WireIn* input);
    virtual void notifyBossAboutWireColourRemoval(QZ_View_WireIn* input);
    virtual QZ_View_WireIn* findWireById(const char* id);
    virtual void reSequenceWires();
    void removeOrphanWires();

    // --- the cache ------------------------------------------------------------------------------
    virtual void drawShadedCable(QZ_Context* context);
    virtual void startWireCacheUpdater();
    virtual void setPainting(bool on);
    virtual bool isPainting();
    // Queues the job at the end; an older job of the same input leaves the list.
    static void pushPaintWireJob(const struct PaintWireJob& job);

    // --- state for the drawing code and tests ---------------------------------------------------
    QZ_View_WireOut* getSource() const { return source; }
    QZ_View_WireIn* getProxy() const { return proxy; }
    QZ_View_WireIn* getBoss() const { return boss; }
    const char* getWireId() const { return wireId; }
    int getColourIndex() const { return colourIndex; }
    int getCurrentValue() const { return currentValue; }
    int getMinValue() const { return minValue; }
    int getMaxValue() const { return maxValue; }
    bool isSourcePending() const { return sourcePending; }
    bool isSequenced() const { return sequenced; }
    bool isDragging() const { return dragging; }
    int getPathCount() const { return pathCount; }
    const QZ_Point* getPath() const { return path; }
    int getWireCount() const { return wireCount; }
    const QZ_WireTableEntry* getWireTable() const { return wireTable; }
    const char* getSequenceText() const { return sequenceText.empty() ? nullptr : sequenceText.data(); }
    const char* getColourText() const { return colourText.empty() ? nullptr : colourText.data(); }
    int getSequenceCapacity() const { return int(sequenceText.size()); }
    int getColourCapacity() const { return int(colourText.size()); }
    QZ_SerializableDictionary* getColourMap() const { return colourMap; }
    bool isResequencePending() const { return resequencePending; }
    const char* getSourceName(int index) const;
    // A copy of the cache image's flags, read under the input's mutex.
    bool isCacheFilled();
    bool wasCacheDrawn();

    // Hangs this cable from another input; a candidate that would close a loop is refused.
    void setProxy(QZ_View_WireIn* candidate);
    // A socket that goes away is no longer this input's source.
    void socketGone(QZ_View_WireOut* socket);

    // --- process-wide state (GUI thread) ------------------------------------------------------
    static inline std::int32_t wireWeight = 1;
    static inline std::int32_t wireTransparency = 1;
    static inline std::int32_t wireColourCounter = 0;
    static inline bool wireDragActive = false;
    static inline bool cloneDrag = false;
    static inline bool newCableDrag = false;
    static inline QZ_View_WireIn* lastMenuInput = nullptr;
    // The shading constants of the "natural" cables (also every input's properties).
    static inline float ambientLightOffset = 0.05f;
    static inline float roundness = 0.35f;
    static inline float lightNShadow = 0.35f;
    static inline float highLight = 0.18f;
    static constexpr const char* kWeightNames[kNumWeights] = {"thick", "slim", "line", "hair", "natural"};
    static constexpr const char* kTransparencyNames[kNumTransparencies] = {"solid", "see thru", "x-ray", "ghosted"};
    // The width of the weight table (9 for indexes outside it).
    static float getWeightWidth(int weight);
    static QZ_WireLook currentLook();
    // Tests restart the colour seed as at load.
    static void resetColourSeed();

    // --- the cache worker (process-wide) ----------------------------------------------------------
    static int getSizeOfPaintWireJobQueue();
    // The oldest job; a zeroed job with a trace when the list is empty.
    static struct PaintWireJob popPaintWireJob();
    static bool isWireCacheWorkerRunning();
    static int getWireCacheUpdaterCount();
    // Stops the worker (interrupt and join) when it runs.
    static void stopWireCacheWorker();

protected:
    // Hands a "Change Parameter" record of port 0 to the view manager's open undo group. With
    // a group, the record joins that record instead, so they make one step; returns the group,
    // or the new record when none was given.
    virtual QZ_UndoObject* addParameterUndo(QZ_UndoObject* group);
    // Without a boss: ask for one, else make this input the boss (message 80, parameters).
    void searchBoss();
    void registerWithBoss(QZ_View_WireIn* newBoss, QZ_WireTableEntry* table, int count);
    void readPreferences();
    void lookUpPendingSource();
    // True when hanging this input's cable from `candidate` would close a chain loop.
    bool wouldCloseProxyLoop(const QZ_View_WireIn* candidate) const;
    void setPortValue(int port, float value);
    void setTextPort(int port, const char* text);
    void applyWireColourIndex(int index);
    QZ_Colour* getWireColourSlot() const;
    void unplugByMessage();
    void handleUnplugMessage(QZ_View_WireIn* sender, QZ_View_WireIn* data);
    void forgetInput(QZ_View_WireIn* gone);
    void freeBossState();
    void removeQueuedJobs();
    void raiseNeighbourCable(QZ_ViewControl** overlays, QZ_ViewControl** scratch);
    // The boss's timer: asks for a paint of every finished image not yet shown.
    void redrawFinishedImages();
    static void releaseScratchContext();

    boost::mutex mutex;
    boost::posix_time::ptime mouseDownTime;
    std::vector<std::array<char, 32>> sourceNames;
    std::int32_t minValue = 0;
    std::int32_t maxValue = 0;
    std::int32_t defaultValue = 0;
    std::int32_t currentValue = 0;
    QZ_View_WireOut* source = nullptr;
    QZ_View_WireIn* proxy = nullptr;
    QZ_View_WireIn* boss = nullptr;
    QZ_Point cableStart{};
    QZ_Point cableEnd{};
    QZ_Point path[kPathCapacity] = {};
    char wireId[4] = {};
    std::int32_t pathCount = 0;
    bool sourcePending = false;
    bool freeEnd = false;
    bool dragging = false;
    // Boss state. Each text buffer keeps its own capacity (its size), taken from its own
    // parameter's maximum length; copies and appends never pass it.
    QZ_WireTableEntry* wireTable = nullptr;
    std::int32_t wireCount = 0;
    std::vector<char> sequenceText;
    std::vector<char> colourText;
    QZ_SerializableDictionary* colourMap = nullptr;
    bool resequencePending = false;
    std::int32_t textCapacity = 0;
    QZ_ViewCompressedImageData cache;
    bool painting = false;
    std::int32_t colourIndex = 0;
    bool sequenced = false;

    friend struct PaintWireJob;
};

// One queued rendering of a "natural" cable. Copied by value into and out of the queue. The
// colour and the look are copies, so a job never reads the input's colour object or the
// process-wide settings on the worker.
struct PaintWireJob
{
    QZ_ViewMan* viewMan = nullptr;
    QZ_View_WireIn* input = nullptr;
    QZ_ViewCompressedImageData* target = nullptr;
    std::int32_t count = 0;
    bool hasColour = false;
    float colour[4] = {};
    QZ_Point points[QZ_View_WireIn::kPathCapacity] = {};
    QZ_Rect bounds{};
    float width = 0.0f;
    QZ_WireLook look{};

    // Worker thread: draws the shaded cable offscreen and stores it in the input's cache.
    void render() const;
};

namespace QZ_Wires
{
// Guards the job list and the worker's thread pointer.
boost::mutex& paintWireJobMutex();
// With paintWireJobMutex held: drops every queued job of an input in the boss's wire table.
void removePaintWireJobsLocked(QZ_View_WireIn* boss);
} // namespace QZ_Wires
