// A graphic of a given natural size that records where it is drawn, for tests of controls
// that place graphics (pucks, markers, indicators) by their size.
#pragma once

#include "RecordingContext.h"
#include "QZ_Graphic.h"

#include <string>
#include <vector>

class SizedTestGraphic : public QZ_Graphic
{
public:
    SizedTestGraphic(QZ_ViewMan* viewMan, const char* text, float w, float h) : QZ_Graphic(viewMan, 0)
    {
        setName(text);
        setWidth(w);
        setHeight(h);
    }
    void drawState(QZ_Context*, const QZ_Rect& r, float value, float, float alpha, QZ_Colour*, QZ_Colour*) override
    {
        draws.push_back(RecordingContext::rectText(&r));
        values.push_back(value);
        alphas.push_back(alpha);
    }
    std::vector<std::string> draws;
    std::vector<float> values;
    std::vector<float> alphas;
};
