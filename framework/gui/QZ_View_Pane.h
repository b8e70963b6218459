// The container control of the skins. A pane holds its children in up to 32 named layers and
// shows the children of one layer, the current one, which is bound to a core parameter
// through the pane's one port ("LayerMem"). It draws a background (colour, per-layer graphic,
// outline, highlight frame), can paint its subtree into an offscreen image of its own and
// composite that with its blend mode (surfaces split the children into sections), and carries
// the skin's per-pane behaviours: movable, hidden on init, collapsible, rack member, click
// through, above the overlays, with or without the standard menu. Racks, composite views, the
// layer selector's pane and the MIDI-learn pane derive from it. GUI thread only.
#pragma once

#include "QZ_ViewControl.h"

#include <cstdint>

class QZ_View_Pane : public QZ_ViewControl
{
public:
    static constexpr int kMaxLayers = 32;
    // highlightLayer's "no highlight" value.
    static constexpr int kNoHighlight = 32;

    static const ControlTypeInfo typeInfo;
    static const ControlTypeInfo collapsibleTypeInfo;
    // "Pane", "CollPane" and "RoundedPane" of the registrar.
    static QZ_ViewControl* create(QZ_Object* viewMan, const QZ_Rect* bounds);
    static QZ_ViewControl* createCollapsible(QZ_Object* viewMan, const QZ_Rect* bounds);
    static QZ_ViewControl* createRounded(QZ_Object* viewMan, const QZ_Rect* bounds);

    QZ_View_Pane(QZ_ViewMan* viewMan, const QZ_Rect& bounds);
    ~QZ_View_Pane() override;

    // Messages 52 (embed), 58 (rename done), 63 (view initialised), 66 (highlight) and 87
    // (reveal); the base handling always follows.
    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override;
    const ControlTypeInfo* getControlTypeInfo() const override;
    // Port 0 switches the layer (out of range: layer 0).
    void setParameterValue(int port, float* value) override;
    // The graphic of the current layer, whatever the index.
    void setGraphic(QZ_Graphic* graphic, int i) override;

    // --- input ---------------------------------------------------------------------------------
    // In edit mode: renames the pane through the view manager's text input.
    void mouseDoubleClick(const QZ_Point& point, int modifiers) override;
    bool mouseDown(const QZ_Point& point, int modifiers) override;
    void mouseDrag(const QZ_Point& point) override;
    void mouseUp(const QZ_Point& point) override;
    // With clickThrough, outside edit mode, a hit on the pane's own area answers null, so the
    // click goes to what lies below; children are still hit.
    QZ_ViewControl* getControlInPoint(const QZ_Point& point, bool trace, QZ_ViewControl* candidate) override;

    // --- drawing ----------------------------------------------------------------------------------
    void draw(QZ_Context* context) override;
    void drawEditOverlay(QZ_Context* context) override;
    void drawOverlay(QZ_Context* context, QZ_Rect* rect) override;
    // Plain, or through the offscreen image with surfaces, filters and the cache (see source).
    void drawTree(QZ_Context* context, QZ_Rect* dirty, bool drawContent, bool drawEditFrames,
                  bool siblings) override;
    QZ_Context* getOffScreenContext() override { return offscreen; }
    // Keeps the offscreen image the pane's size (only with useOffscreen).
    void boundsChanged() override;

    // --- layers and children ---------------------------------------------------------------------
    // Children of the current layer follow the pane; all others hide. A hide-on-init pane
    // reached by its parent's walk (siblings set) stays hidden.
    void setVisible(bool on, std::uint32_t layers, bool siblings) override;
    // Mask 0xFFFFFFFF becomes the current layer's bit.
    void addControl(QZ_ViewControl* child, std::uint32_t layers, bool relative) override;
    // Through the core's parameter when port 0 is connected.
    void setLayer(int i) override;
    // Null outside 0..31.
    const char* getLayerName(int i) const override;
    // At most 32 layers: a further one is refused with a trace.
    void addLayer() override;
    // Copies at most 31 characters; renaming the current layer applies it again.
    virtual void setLayerName(int i, const char* text);

    // --- menus ----------------------------------------------------------------------------------------
    // The standard menu (menu value 0) and the pane's edit-menu commands (0x7FFFFFFF, group 5;
    // group 22 reassigns a rack member); everything else goes to the base.
    bool handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry) override;
    // The base's edit menu, then the selection's embedding, the layer's rename, the behaviour
    // flags, the blend modes and the pane's file and children commands.
    int buildEditMenu(const QZ_Point& point, bool standalone) override;

    // --- skin ---------------------------------------------------------------------------------------
    QZ_ViewControl* clone(bool siblings, QZ_ViewControl* newParent, float dx, float dy) override;
    void writeControl(std::FILE* file) override;
    void setProperty(const char* name, int id, const char* value) override;
    int getProperties(QZ_PropertyDescriptor* table) override;

    virtual void makeCollapsible(bool on) { collapsible = on; }
    // Creates the offscreen image of the pane's size (traces when there is one already).
    virtual void addOffScreenContext();

    // --- state for the editor, racks and tests -------------------------------------------------
    QZ_Graphic* getLayerGraphic(int i) const;
    int getHighlightLayer() const { return highlightLayer; }
    float getRadius() const { return radius; }
    float getInset() const { return inset; }
    std::int32_t getBlendMode() const { return blendMode; }
    bool isMovable() const { return movable; }
    bool isHideOnInit() const { return hideOnInit; }
    bool isAboveOverlays() const { return aboveOverlays; }
    bool isRackMember() const { return rackMember; }
    bool isCollapsible() const { return collapsible; }
    bool isCollapsed() const { return collapsed; }
    bool isClickThrough() const { return clickThrough; }
    bool isUsingOffscreen() const { return useOffscreen; }
    bool isCacheValid() const { return cacheValid; }
    bool isKeepingOffscreenCached() const { return keepOffscreenCached; }
    bool hasFiltersOnBackground() const { return filtersOnBackground; }
    bool isStandardMenuDisabled() const { return disableStandardMenu; }
    void invalidateCache() { cacheValid = false; }

    // Offscreen images are at most this many pixels wide and high.
    static constexpr int kMaxImageSide = 4096;
    // A skin size as whole pixels for an offscreen image: truncated, 0 for NaN or below 1.
    static int pixelSize(float size);

protected:
    // Bit of a layer index (0..31).
    static std::uint32_t layerBit(int i) { return 1u << (static_cast<unsigned>(i) & 31u); }
    // Collapses or opens the pane by the name of the layer that becomes current.
    void applyCollapseRule(const char* layerName);
    void enumerateChildren(QZ_ViewControl* control);
    void integerizeChildren(QZ_ViewControl* control);
    void drawOffscreen(QZ_Context* context, QZ_Rect* dirty, bool drawContent, bool drawEditFrames);
    void updateOverlayRegistration();
    // Builds and runs the standard context menu; its result.
    bool runStandardMenu(const QZ_Point& point);

    char layerNames[kMaxLayers][32] = {};
    std::int32_t highlightLayer = kNoHighlight;
    QZ_Context* offscreen = nullptr;
    float radius = 12.0f;
    float inset = 0.0f;
    std::int32_t blendMode = 1;
    bool movable = false;
    bool hideOnInit = false;
    bool aboveOverlays = false;
    bool rackMember = false;
    bool collapsible = false;
    bool collapsed = false;
    bool forwardingToParent = false;
    bool clickThrough = false;
    bool useOffscreen = false;
    bool cacheValid = false;
    bool keepOffscreenCached = true;
    bool filtersOnBackground = true;
    std::uint8_t registeredOverlayLevel = 0;
    bool drawingAsOverlay = false;
    bool disableStandardMenu = false;
};
