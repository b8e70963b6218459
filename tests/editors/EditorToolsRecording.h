// A recording drawing context that also logs lines, polylines and plain RGBA colours, for the
// skin-editor tools' tests (tree graph, colour and shape views, module grid).
#pragma once

#include "RecordingContext.h"

#include <cstdio>
#include <string>

class EditorToolsRecording : public RecordingContext
{
public:
    void drawLine(QZ_Point* a, QZ_Point* b, float width) override
    {
        char text[128];
        std::snprintf(text, sizeof text, "drawLine %g %g %g %g w%g", static_cast<double>(a->x),
                      static_cast<double>(a->y), static_cast<double>(b->x), static_cast<double>(b->y),
                      static_cast<double>(width));
        log.push_back(text);
    }
    int strokePolyline(QZ_Point* points, int n, float width, bool closed) override
    {
        std::string line = "strokePolyline " + std::to_string(n) + (closed ? " closed" : "") + " w" +
                           std::to_string(static_cast<int>(width * 10.0f));
        for (int i = 0; i < n; ++i)
        {
            char point[48];
            std::snprintf(point, sizeof point, " %g,%g", static_cast<double>(points[i].x),
                          static_cast<double>(points[i].y));
            line += point;
        }
        log.push_back(line);
        return 0;
    }
    QZ_Colour* setColourRGBA(float r, float g, float b, float a) override
    {
        char text[64];
        std::snprintf(text, sizeof text, "rgba %g %g %g %g", static_cast<double>(r), static_cast<double>(g),
                      static_cast<double>(b), static_cast<double>(a));
        log.push_back(text);
        return QZ_Context::setColourRGBA(r, g, b, a);
    }
};
