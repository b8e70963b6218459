// What the GUI objects of this layer (colours, graphics, shapes, fonts) need of the editor
// that owns them. The view manager of the GUI layer implements it; this layer knows the view
// manager only by name, as the pointer that higher layers reach through a GUI object.
// GUI thread only.
#pragma once

#include <cstdint>

class QZ_Colour;
class QZ_Context;
class QZ_Graphic;
class QZ_ViewMan;
struct QZ_Rect;
struct QZ_ViewInfoLine;

class QZ_GuiObjectOwner
{
public:
    // The owner as the view manager it is (the type stays opaque below the GUI layer).
    virtual QZ_ViewMan* getOwnerViewMan() = 0;
    virtual std::int32_t getNextObjectID() = 0;
    virtual int getGraphicsGamma() = 0;
    virtual bool isEditMode() const = 0;
    // An off-screen context of the owner's drawing back end.
    virtual QZ_Context* createOffScreenContext(const QZ_Rect& rect) = 0;
    // Index of a named path slot (0 for an unknown name).
    virtual int findPath(const char* name) const = 0;
    // Takes ownership of the graphic.
    virtual void addGraphic(QZ_Graphic* graphic) = 0;
    virtual QZ_Colour* getColour(const char* name) = 0;
    virtual const char* getProductName() const = 0;
    virtual QZ_ViewInfoLine* getInfoLine(int index) = 0;
    virtual void setInfoLineVisible(int index, bool visible) = 0;

protected:
    ~QZ_GuiObjectOwner() = default;
};
