// The recording context that also logs lines, polylines and polygons, each with the name of
// the paint it was drawn in ("rgba" for a colour set by channels), for editors that draw
// curves and markers rather than text and boxes.
#pragma once

#include "QZ_Colour.h"
#include "RecordingContext.h"

#include <cstdio>
#include <string>

class ShapeRecordingContext : public RecordingContext
{
public:
    void setPaint(QZ_Colour* c) override
    {
        // The base sets the channels through setColourRGBA: the name goes on afterwards.
        RecordingContext::setPaint(c);
        paintName = c ? c->getName() : "null";
    }
    QZ_Colour* setColourRGBA(float r, float g, float b, float a) override
    {
        paintName = "rgba";
        lastAlpha = a;
        return QZ_Context::setColourRGBA(r, g, b, a);
    }
    void drawLine(QZ_Point* a, QZ_Point* b, float width) override
    {
        char text[160];
        std::snprintf(text, sizeof text, "line %g %g %g %g w%g %s", double(a->x), double(a->y), double(b->x),
                      double(b->y), double(width), paintName.c_str());
        log.push_back(text);
    }
    int strokePolyline(QZ_Point* points, int n, float width, bool closed) override
    {
        log.push_back(describe("polyline", points, n) + " w" + std::to_string(width) + (closed ? " closed " : " ") +
                      paintName);
        return 0;
    }
    int fillPolygon(QZ_Point* points, int n, PathShader*) override
    {
        log.push_back(describe("polygon", points, n) + " " + paintName);
        return 0;
    }
    void fillRect(QZ_Rect* r) override { log.push_back("fillRect " + rectText(r) + " " + paintName); }

    std::string paintName = "none";
    float lastAlpha = 1.0f;

private:
    static std::string describe(const char* what, QZ_Point* points, int n)
    {
        std::string s = std::string(what) + " " + std::to_string(n);
        for (int i = 0; i < n; ++i)
        {
            char text[48];
            std::snprintf(text, sizeof text, " %g,%g", double(points[i].x), double(points[i].y));
            s += text;
        }
        return s;
    }
};
