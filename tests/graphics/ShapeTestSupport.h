// Shared by the shape tests: a drawing context that records the shape operations instead of
// rasterizing, a view manager with a few colours, and a listener for message 47.
#pragma once

#include "QZ_Colour.h"
#include "QZ_Context.h"
#include "QZ_Shape.h"
#include "QZ_ViewMan.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

struct DrawCall
{
    std::string op;  // fill, stroke, fillRect, strokeRect, fillArc, drawLine, gradient
    std::vector<QZ_Point> points;
    float args[4] = {};  // rect, arc (inner, outer, start, end), width, gradient position
    bool closed = false;
    float rgba[4] = {};  // the current paint when the call came
};

class RecordingContext : public QZ_Context
{
public:
    std::vector<DrawCall> calls;

    QZ_Colour* setColourFromGradient(QZ_Colour* colour, float position) override
    {
        QZ_Colour* result = QZ_Context::setColourFromGradient(colour, position);
        DrawCall& c = add("gradient");
        c.args[0] = position;
        return result;
    }
    int fillPolygon(QZ_Point* points, int n, PathShader*) override
    {
        DrawCall& c = add("fill");
        c.points.assign(points, points + (n > 0 ? n : 0));
        return 0;
    }
    int strokePolyline(QZ_Point* points, int n, float width, bool closed) override
    {
        DrawCall& c = add("stroke");
        c.points.assign(points, points + (n > 0 ? n : 0));
        c.args[0] = width;
        c.closed = closed;
        return 0;
    }
    void fillRect(QZ_Rect* rect) override
    {
        DrawCall& c = add("fillRect");
        c.args[0] = rect->x, c.args[1] = rect->y, c.args[2] = rect->w, c.args[3] = rect->h;
    }
    int strokeRect(QZ_Rect* rect, float width) override
    {
        DrawCall& c = add("strokeRect");
        c.args[0] = rect->x, c.args[1] = rect->y, c.args[2] = rect->w, c.args[3] = rect->h;
        c.points.push_back({width, 0.0f});
        return 0;
    }
    void fillArc(QZ_Point* centre, float inner, float outer, float start, float end, int) override
    {
        DrawCall& c = add("fillArc");
        c.points.push_back(*centre);
        c.args[0] = inner, c.args[1] = outer, c.args[2] = start, c.args[3] = end;
    }
    void drawLine(QZ_Point* a, QZ_Point* b, float width) override
    {
        DrawCall& c = add("drawLine");
        c.points = {*a, *b};
        c.args[0] = width;
    }

    std::vector<const DrawCall*> all(const std::string& op) const
    {
        std::vector<const DrawCall*> out;
        for (const DrawCall& c : calls)
            if (c.op == op)
                out.push_back(&c);
        return out;
    }

private:
    DrawCall& add(const char* op)
    {
        calls.push_back(DrawCall{});
        DrawCall& c = calls.back();
        c.op = op;
        if (QZ_Colour* p = getPaint())
            c.rgba[0] = p->getRed(), c.rgba[1] = p->getGreen(), c.rgba[2] = p->getBlue(), c.rgba[3] = p->getAlpha();
        return c;
    }
};

// Counts message 47 (a graphic changed) sent to the view controls.
struct ChangeListener : QZ_Object
{
    int changes = 0;
    void* lastData = nullptr;
    explicit ChangeListener(QZ_ObjectHost* host)
    {
        messageMask = 0x800;
        setHost(host);
    }
    ~ChangeListener() override { setHost(nullptr); }
    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override
    {
        if (type == 47)
            ++changes, lastData = data;
        QZ_Object::receiveMessage(sender, type, value, data);
    }
};

// A view manager with the colours red, green, blue and white; shapes made through `adopt`
// join its graphics list (and its object host) and are deleted with it.
struct ShapeFixture
{
    QZ_ViewMan viewMan{nullptr};
    QZ_Colour* red = colour("red", 0xff0000ffu);
    QZ_Colour* green = colour("green", 0x00ff00ffu);
    QZ_Colour* blue = colour("blue", 0x0000ffffu);
    QZ_Colour* white = colour("white", 0xffffffffu);
    ChangeListener listener{viewMan.getObjectHost()};

    QZ_Colour* colour(const char* name, unsigned rgba)
    {
        auto* c = new QZ_Colour(&viewMan, name, rgba);
        viewMan.addColour(c);
        return c;
    }
    template <typename Shape>
    Shape* adopt(Shape* shape)
    {
        viewMan.addGraphic(shape);
        return shape;
    }
};

// Everything the shape writes to a skin.
inline std::string skinText(QZ_Shape& shape)
{
    std::FILE* file = std::tmpfile();
    shape.writeGraphic(file);
    std::string text;
    std::rewind(file);
    for (int ch; (ch = std::fgetc(file)) != EOF;)
        text += char(ch);
    std::fclose(file);
    return text;
}

inline float distance(QZ_Point a, QZ_Point b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Angle of p around c in degrees, 0 at 12 o'clock, clockwise positive.
inline float clockAngle(QZ_Point c, QZ_Point p)
{
    return float(std::atan2(double(p.x - c.x), double(c.y - p.y)) * 180.0 / 3.141592653589793);
}
