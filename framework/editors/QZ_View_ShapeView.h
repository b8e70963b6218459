// The skin editor's shape editor (skin type "ShapeEditView"): creates and selects the skin's
// parametric shapes, previews the selected one at its minimum state, at the current value and
// at its maximum state, changes each shape parameter by vertical drags on a bar of parameter
// cells, and assigns skin colours to the shape's colour slots from its menu or through the
// editor's colour views "*i*Col_Co1".."*i*Col_Co16" (messages 94 and 95). Three listener slots
// feed the preview value and the preview's width and height. GUI thread only; shapes and
// colours belong to the view manager, the offscreen context to this view.
#pragma once

#include "QZ_Context.h"
#include "QZ_ViewControl.h"
#include "QZ_View_ControlsRegistrar.h"

#include <memory>

class QZ_Shape;

class QZ_View_ShapeView : public QZ_ViewControl
{
public:
    // Height of the parameter bar at the bottom.
    static constexpr float kBarHeight = 16.0f;
    static constexpr int kNumColourViews = 16;

    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* bounds);

    QZ_View_ShapeView(QZ_ViewMan* viewMan, const QZ_Rect& bounds);
    ~QZ_View_ShapeView() override;

    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override;
    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    void listenerChanged(int i, void* data) override;
    bool mouseDown(const QZ_Point& point, int modifiers) override;
    void mouseDrag(const QZ_Point& point) override;
    // A release nudges like a drag.
    void mouseUp(const QZ_Point& point) override { mouseDrag(point); }
    bool handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry) override;
    void draw(QZ_Context* context) override;
    // The previews, the bar and the offscreen context follow the bounds.
    void boundsChanged() override { updateLayout(); }

    void updateLayout();
    // Shows the shape's colours in the editor's colour views (none beyond its slots).
    virtual void updateColourViews();

    QZ_Shape* getShape() const { return shape; }
    // Makes the shape the edited one, as a "select shape" choice does.
    void selectShape(QZ_Shape* newShape);
    const QZ_Rect& getMinimumPreview() const { return minimumPreview; }
    const QZ_Rect& getCurrentPreview() const { return currentPreview; }
    const QZ_Rect& getMaximumPreview() const { return maximumPreview; }
    const QZ_Rect& getParameterBar() const { return parameterBar; }
    int getDraggedParameter() const { return draggedParameter; }
    int getParameterCount() const { return parameterCount; }
    bool isNativeDrawingPreferred() const { return preferNativeDrawing; }
    float getPreviewValue() const { return value; }

protected:
    void buildMenu(const QZ_Point& point);
    void adoptShape(QZ_Shape* newShape);

    QZ_Shape* shape = nullptr;
    QZ_Rect minimumPreview;
    QZ_Rect currentPreview;
    QZ_Rect maximumPreview;
    QZ_Rect parameterBar;
    float value = 0.0f;
    float previewWidth = 0.0f;
    float previewHeight = 0.0f;
    std::int32_t parameterCount = 0;
    std::int32_t draggedParameter = 0;
    float lastX = 0.0f;
    float lastY = 0.0f;
    std::unique_ptr<QZ_Context> offscreen;
    bool preferNativeDrawing = false;
    // The first of the colour-slot submenus while the menu is built.
    std::int32_t firstColourMenu = 0;
};
