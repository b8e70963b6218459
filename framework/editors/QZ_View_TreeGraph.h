// The skin editor's tree graph (skin type "TreeGraph"): one row per listed child of a control
// of the skin, with the child's eye (hit testing on or off), type icon, a miniature of where it
// lies in its parent, its caption and name, and its number of children. Clicks and paints over
// the rows select children and open or close eyes; a drag moves a child before or after
// another row. Every effect goes through the view manager's selection and the children's own
// state. GUI thread only; the listed controls belong to the skin tree.
#pragma once

#include "QZ_ViewControl.h"
#include "QZ_View_ControlsRegistrar.h"

class QZ_View_TreeGraph : public QZ_ViewControl
{
public:
    // What a press starts and a drag then paints over the rows.
    enum PaintMode
    {
        k_TreeViewPaintMode_CloseEyes = 0,
        k_TreeViewPaintMode_OpenEyes = 1,
        k_TreeViewPaintMode_Select = 2,
        k_TreeViewPaintMode_Deselect = 3,
        k_TreeViewPaintMode_Move = 4
    };

    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* bounds);

    QZ_View_TreeGraph(QZ_ViewMan* viewMan, const QZ_Rect& bounds);

    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override;
    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    bool mouseDown(const QZ_Point& point, int modifiers) override;
    void mouseDrag(const QZ_Point& point) override;
    void mouseUp(const QZ_Point& point) override;
    // Scrolls by whole rows (positive: up); the first row stays within the list.
    void mouseWheel(float amount, int modifiers) override;
    void draw(QZ_Context* context) override;

    // The listed child shown in the row at y (below the header), or null; the depth of the
    // listing goes to `depth`. Takes the editing root as parent when none is set yet and pulls
    // the first row back when the list got shorter.
    virtual QZ_ViewControl* childAtRow(float y, int* depth);

    QZ_ViewControl* getListedParent() const { return listedParent; }
    void setListedParent(QZ_ViewControl* control)
    {
        listedParent = control;
        firstRow = 0;
    }
    int getFirstRow() const { return firstRow; }
    int getPaintMode() const { return paintMode; }
    QZ_ViewControl* getMovedControl() const { return movedControl; }
    int getRowHeight() const { return rowHeight; }
    int getHeaderHeight() const { return headerHeight; }

protected:
    // The control the row's caption names: the long name of the first connected parameter,
    // else the label text; null when neither.
    static const char* captionOf(QZ_ViewControl* control);
    void drawMiniature(QZ_Context* context, QZ_ViewControl* child, QZ_Rect* box);
    // Draws a graphic at its own size centred in the square at the box's left; false when
    // there is none.
    static bool drawCentred(QZ_Context* context, QZ_Graphic* graphic, const QZ_Rect& box);

    std::int32_t firstRow = 0;
    std::int32_t rowHeight = 40;
    std::int32_t headerHeight = 24;
    QZ_ViewControl* listedParent = nullptr;
    QZ_ViewControl* movedControl = nullptr;
    float dragY = 0.0f;
    std::int32_t paintMode = k_TreeViewPaintMode_CloseEyes;
};
