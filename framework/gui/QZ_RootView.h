// The root control of a loaded skin ("root"): every control of the skin hangs below it. It also
// carries the skin editor's page-wide settings: the snapping grid and its drawing, the cloning
// mode and the transform and array fields the view manager's commands read, and six listener
// slots for skin-wide rendering values. The view manager makes one per skin inside its
// edit-root pane and deletes it with the tree. GUI thread only.
#pragma once

#include "QZ_ViewControl.h"

#include <cstdint>

class QZ_RootView : public QZ_ViewControl
{
public:
    static constexpr int kNumCloneModes = 18;
    static constexpr int kNumGridSpacings = 25;
    static constexpr int kNumListeners = 6;

    // One choice of the editor's grid spacing menu; the table ends with a value of -1.
    struct GridSpacing
    {
        float value;
        char text[8];
    };
    static const char kCloneModeNames[kNumCloneModes][32];
    static const GridSpacing kGridSpacings[kNumGridSpacings + 1];

    QZ_RootView(QZ_ViewMan* viewMan, const QZ_Rect& bounds);

    // 33: the listener lines are written in both modes; 55: the grid key; 63: binds the
    // editor's tool controls to the fields below.
    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override;
    void listenerChanged(int i, void* data) override;
    void drawEditOverlay(QZ_Context* context) override;
    // The grid, drawn after the children so it lies over the skin.
    void drawLockIndicator(QZ_Context* context) override;

    // The editor's page menu: grid, options, cloning mode, edit/run, tools, undo and redo.
    int buildEditMenu(const QZ_Point& point, bool standalone) override;
    bool handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry) override;

    // With the grid on: for each axis within 8 pixels above a grid line (toward zero), the
    // correction back onto it goes to `offset`; true when an axis snapped.
    bool snapToGrid(const QZ_Point& point, QZ_Point* offset) const;
    std::int32_t getCloneMode() const { return cloneMode; }

    std::int32_t gridSpacing = 20;
    std::int32_t gridOn = 0;
    std::int32_t cloneMode = 0;
    std::int32_t cloneArrayCount = 8;
    std::int32_t transformX = 0;
    std::int32_t transformY = 0;
    std::int32_t transformWidth = 100;
    std::int32_t transformHeight = 100;

private:
    void toggleGridFromKey();
    void bindEditorControls();
};
