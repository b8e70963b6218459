// The skin's picture object: a named, sized thing that a control draws into a rectangle for a
// value between 0 and 1. Graphics hang in the view manager's graphics list (a sibling chain)
// and are matched by name and theme; a graphic's children are graphics only (the frames of a
// film strip). Skins write a graphic as a GRAPHIC line plus GR_PROPERTY lines and read those
// lines back through setProperty. Made, changed and drawn on the GUI thread.
#pragma once

#include "QZ_GuiObject.h"
#include "QZ_Rect.h"

#include <cstdio>

class QZ_Colour;
class QZ_Context;
struct QZ_PropertyDescriptor;

class QZ_Graphic : public QZ_GuiObject
{
public:
    // Names itself "Shape %d" from the process-wide graphics counter.
    QZ_Graphic(QZ_GuiObjectOwner* owner, int themeIndex);

    // Message 32 (write the skin; data is the FILE*) writes a mutable graphic's lines.
    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override;
    // Graphics take only graphics as children (appended last); anything else is refused with
    // a trace.
    void addChild(QZ_Tree* node) override;

    virtual bool hasAlpha() const { return alpha; }
    // Counts the request; the first one passes it on to the children.
    virtual void load(float value);
    virtual void setPathIndex(int index) { pathIndex = index; }
    virtual int getPathIndex() const { return pathIndex; }
    // This graphic, its subtree and its later siblings: exact name and the same theme.
    virtual QZ_Graphic* findGraphic(const char* text, int theme);
    virtual const char* getType() const { return "no type"; }
    virtual int getKind() const { return kind; }
    virtual float getWidth() { return width; }
    virtual float getHeight() { return height; }
    virtual void setWidth(float w) { width = w; }
    virtual void setHeight(float h) { height = h; }
    virtual bool isScalable() const { return scalable; }
    virtual void setScalable(bool flag) { scalable = flag; }
    // Whether any graphic of the subtree or of the later siblings reloaded.
    virtual bool reload();
    // Passed along the later siblings (not to children).
    virtual void setFrame(float position);
    virtual void drawState(QZ_Context* context, const QZ_Rect& rect, float value, float angle, float alphaValue,
                           QZ_Colour* overrideA, QZ_Colour* overrideB) = 0;
    virtual void draw(QZ_Context* context, const QZ_Rect& rect, float value)
    {
        drawState(context, rect, value, 0.0f, 1.0f, nullptr, nullptr);
    }
    // The GRAPHIC line, size and scalable lines, then one line per property that differs
    // from its default. A null stream writes nothing.
    virtual void writeGraphic(std::FILE* stream);
    // One GR_PROPERTY line: width and height (only positive values), scalable (lower-case
    // "yes" only), then the property descriptors of that name. The id is not used.
    virtual void setProperty(const char* propertyName, int id, const char* value);
    // Fills room for kQZ_MaxProperties descriptors; returns how many. None here.
    virtual int getProperties(QZ_PropertyDescriptor* descriptors);

    int getThemeIndex() const { return themeIndex; }
    int getLoadCount() const { return loadCount; }
    // The process-wide counter of graphic constructions.
    static int getGraphicsCounter();

protected:
    // The type test and append of addChild, without the film strip's ordering.
    bool appendGraphicChild(QZ_Tree* node);

    bool alpha = false;
    int pathIndex = 0;
    int kind = 0;
    float height = 256.0f;
    float width = 256.0f;
    bool scalable = true;
    int themeIndex = 0;
    int loadCount = 0;
};
