// The order strip (skin type "MultiOrder"): 16 slots, one per wave of a waveset editor (its
// client, QZ_View_Multipoint), each with a 20-value thumbnail the client renders. Clicking
// and dragging chooses the current wave, control-drag reorders, alt-drag marks a range to
// interpolate, control-alt-click copies, and a menu offers morph, duplicate and exchange;
// every change is carried out by the client. The slots move with a short animation on the
// timer. The strip holds the client only as a reference and clears it when the client goes.
// The strip and the waveset editor are one control shown as two skin objects: the strip has
// no client but the editor, and the editor's order operations exist for the strip, so each
// includes the other's header. GUI thread only.
#pragma once

#include "QZ_ViewControl.h"
#include "QZ_View_ControlsRegistrar.h"

class QZ_View_Multipoint;

class QZ_View_MultiOrder : public QZ_ViewControl
{
public:
    static constexpr int kSlots = 16;
    static constexpr int kThumbnailSize = 20;
    // Where the slots start when the strip is shown (they fan out from the middle).
    static constexpr float kFanOutStart = 8.0f / 17.0f;
    // Drag states.
    static constexpr int kChoose = 0;
    static constexpr int kReorder = 1;
    static constexpr int kRange = 2;

    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* bounds);

    QZ_View_MultiOrder(QZ_ViewMan* viewMan, const QZ_Rect& bounds);
    // Detaches from the client.
    ~QZ_View_MultiOrder() override;

    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override;
    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    // Port values are neither stored nor shown.
    void setParameterValue(int /*port*/, float* /*value*/) override {}
    bool mouseDown(const QZ_Point& point, int modifiers) override;
    void mouseDrag(const QZ_Point& point) override;
    void mouseUp(const QZ_Point& point) override;
    void mouseWheel(float /*amount*/, int /*modifiers*/) override {}
    void timer() override;
    bool handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry) override;
    int buildEditMenu(const QZ_Point& point, bool standalone) override;
    void draw(QZ_Context* context) override;
    void setVisible(bool on, std::uint32_t layers, bool siblings) override;
    void boundsChanged() override { updateLayout(); }
    void writeProperties(std::FILE* file) override;
    void setProperty(const char* name, int id, const char* value) override;

    // Recomputes all 16 slot rectangles.
    virtual void updateLayout();
    virtual void updateSlotRect(int slot);
    // Flags the slot's thumbnail for a refresh (counted once).
    virtual void markWaveChanged(int slot);
    virtual void setCurrentWave(int slot);

    // Detaches the old client and attaches this one (null: none).
    void attachClient(QZ_View_Multipoint* newClient);
    QZ_View_Multipoint* getClient() const { return client; }
    // Every strip whose client is that editor lets it go (the editor is being deleted).
    static void forgetClient(const QZ_View_Multipoint* editor);

    // --- state for tests -----------------------------------------------------------------------------------
    int getSelectedSlot() const { return selectedSlot; }
    int getTweenSlot() const { return tweenSlot; }
    int getDropSlot() const { return dropSlot; }
    int getDragState() const { return dragState; }
    int getPendingThumbnails() const { return pendingThumbnails; }
    bool isThumbnailPending(int slot) const { return inRange(slot) && refresh[slot]; }
    float getPosition(int slot) const { return inRange(slot) ? position[slot] : 0.0f; }
    float getTarget(int slot) const { return inRange(slot) ? target[slot] : 0.0f; }
    const QZ_Rect& getSlotRect(int slot) const { return slotRect[inRange(slot) ? slot : 0]; }
    const float* getThumbnail(int slot) const { return thumbnail[inRange(slot) ? slot : 0]; }
    // The slot whose rectangle holds the point, or -1.
    int slotAt(const QZ_Point& point) const;

private:
    static bool inRange(int slot) { return slot >= 0 && slot < kSlots; }
    void markRange(int a, int b);
    void markAll();
    void chooseSlot(int slot, bool withTween);
    void finishReorder();
    void drawSlot(QZ_Context* context, int slot, QZ_Colour* outline, QZ_Colour* fill);
    QZ_Colour* slotColour(int slot, const char* fallback);

    float position[kSlots] = {};
    float target[kSlots] = {};
    QZ_Rect slotRect[kSlots] = {};
    bool refresh[kSlots] = {};
    float thumbnail[kSlots][kThumbnailSize] = {};
    int pendingThumbnails = 0;

    int selectedSlot = 0;
    int tweenSlot = 0;
    int dropSlot = 0;
    int menuSlot = 0;
    int dragState = kChoose;
    bool pressed = false;
    int countdown = 0;
    QZ_Point lastMouse{};
    QZ_View_Multipoint* client = nullptr;

    // The live strips of the process, for forgetClient.
    QZ_View_MultiOrder* nextStrip = nullptr;
    static QZ_View_MultiOrder* firstStrip;
};
