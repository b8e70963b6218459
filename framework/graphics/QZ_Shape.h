// A skin graphic that draws itself from a few numeric parameters and up to sixteen colours
// instead of from an image. Controls draw a shape as they draw a PNG graphic; the shape places
// its moving parts by the value. QZ_Shape is the base of the seven kinds (radial kinds in
// QZ_RadialShapes.h, rectangle kinds in QZ_RectShapes.h): colour slots, parameter access for
// the skin editor, the colour skin lines and message 47 to the controls that show it.
// GUI thread only. Colours belong to the view manager's colour list: slots only refer to them.
#pragma once

#include "QZ_Graphic.h"

#include <cstdint>
#include <cstdio>

struct QZ_Point;
struct QZ_ViewInfoLine;

class QZ_Shape : public QZ_Graphic
{
public:
    static constexpr int kNumColourSlots = 16;
    // The shape bit of the flags word, and the graphic kind of every shape.
    static constexpr std::int32_t kShapeFlag = 0x400000;
    static constexpr int kShapeKind = 2;

    QZ_Shape(QZ_GuiObjectOwner* owner, int themeIndex);
    // Drops the process-wide descriptor cache when it describes this shape.
    ~QZ_Shape() override;

    // Message 49 (a colour was edited) about a colour this shape uses is passed on to the
    // controls as one message 47; every message then goes to the graphic's handling.
    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override;
    // The graphic's lines, then one colour line per set slot of the kind.
    void writeGraphic(std::FILE* stream) override;
    // The graphic's handling, then "colour" sets slot id to the view manager's colour of that
    // name (no message); an id outside the sixteen slots is traced and ignored.
    void setProperty(const char* propertyName, int id, const char* value) override;

    // Colour slots the kind uses.
    virtual int getNumColours() = 0;
    // Stores the colour and tells the controls (message 47); an index outside the sixteen
    // slots is traced and ignored.
    virtual void setColour(int index, QZ_Colour* colour);
    // Null when empty or outside the sixteen slots.
    virtual QZ_Colour* getColour(int index);
    // The descriptor kinds' parameter access (through the descriptor cache); kinds with their
    // own parameter lists replace these three.
    virtual int getNumParameters();
    // "none" past the last descriptor. Valid until the next parameter call of any shape.
    virtual const char* getParameterName(int index);
    // value + step * delta, limited to the descriptor's maximum, then its minimum.
    virtual void nudgeParameter(int index, float delta);
    // The outline of the moving part for a value, for the shape editor; 0: no polygon.
    virtual int getValuePolygon(QZ_Point* points, const QZ_Rect& rect, float value, float angle, int maxPoints);

protected:
    // The parameter steps of the kinds with their own lists: info line 1 names this shape and
    // gets the title (null without a view manager)...
    QZ_ViewInfoLine* beginParameterInfo(const char* title);
    // ...and is published hidden, then the controls hear of the change.
    void endParameterInfo();
    // Message 47 (a graphic changed) to the view controls.
    void announceChange();
    // The framework's scanf "%f" into a value that starts at 0.
    static float readFloat(const char* text);
    // Writes "\nGR_PROPERTY graphic='<name>' name='<property>' id='<id>' value='%.2f'".
    void writeParameterLine(std::FILE* stream, const char* property, int id, float value);

    QZ_Colour* colours[kNumColourSlots] = {};
};
