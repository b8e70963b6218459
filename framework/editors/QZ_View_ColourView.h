// The skin editor's colour swatch and colour editor (skin type "ColourView"): shows one skin
// colour (solid or gradient) over a chequer, picks, creates and renames colours, adds gradient
// elements, and edits red, green, blue and alpha through four listener slots. The view marked
// "MainEditor" also lays out one row of component sliders per gradient element in its pane.
// Controls ask a colour view to edit one of their colour slots with message 94; the view
// answers with message 95. GUI thread only; colours belong to the view manager.
#pragma once

#include "QZ_ViewControl.h"
#include "QZ_View_ControlsRegistrar.h"

class QZ_View_ColourView : public QZ_ViewControl
{
public:
    // The most gradient elements the main editor lays sliders out for.
    static constexpr int kMaxSliderRows = 16;

    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* bounds);

    QZ_View_ColourView(QZ_ViewMan* viewMan, const QZ_Rect& bounds);

    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override;
    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    void listenerChanged(int i, void* data) override;
    bool mouseDown(const QZ_Point& point, int modifiers) override;
    void mouseWheel(float amount, int modifiers) override;
    bool handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry) override;
    int buildEditMenu(const QZ_Point& point, bool standalone) override;
    void draw(QZ_Context* context) override;
    void writeControl(std::FILE* file) override;
    void setProperty(const char* name, int id, const char* value) override;

    // Tells the bound sliders, the info line and everyone (message 49) about the edited
    // colour; the main editor then lays its sliders out.
    virtual void validateColourChange();

    // Shows the colour (null: none) and names the view's label after it.
    void showColour(QZ_Colour* colour);
    QZ_Colour* getEditedColour() const { return editedColour; }
    QZ_ViewControl* getSourceControl() const { return sourceControl; }
    int getSourceSlot() const { return sourceSlot; }
    bool isMainEditor() const { return mainEditor; }
    // The first listener slot is connected.
    bool isBound() const { return getListener(0) != nullptr; }

protected:
    void publishInfoLine();
    void layoutSliders();

    QZ_Colour* editedColour = nullptr;
    QZ_ViewControl* sourceControl = nullptr;
    std::int32_t sourceSlot = 0;
    bool mainEditor = false;
};
