// Test doubles of the EQ view tests: a core whose "EQ Mode" parameter names its values, a
// skin that connects every port of one EQ view, and the shape recorder keeping the points of
// the polygons and lines drawn.
#pragma once

#include "EditorHarness.h"
#include "QZ_Colour.h"
#include "QZ_View_GenericEQ_View.h"
#include "ShapeRecordingContext.h"

#include <cstdio>
#include <string>
#include <vector>

namespace EQTest
{
// Names the values of one integer parameter from a list; other parameters as the fake does.
class NamedModeCore : public FakeViewInterface
{
public:
    void getParameterValueString(int index, const float* v, char* out) override
    {
        ++nameRequests;
        const int k = v ? static_cast<int>(*v - parameters[static_cast<std::size_t>(index)].minValue) : -1;
        if (index == modeParameter && k >= 0 && k < static_cast<int>(modeNames.size()))
            std::snprintf(out, 32, "%s", modeNames[static_cast<std::size_t>(k)].c_str());
        else
            FakeViewInterface::getParameterValueString(index, v, out);
    }
    int modeParameter = -1;
    std::vector<std::string> modeNames;
    int nameRequests = 0;
};

inline const std::vector<std::string> kAllModes = {"4 Peaks",      "LS-Peak-Peak-HS",  "LS-P-P-P-P-HS",
                                                   "LP-BP-BP-HP", "4 Bandpasses", "Panned Bandpasses"};

// An EQ view at (10, 20) in the design size (or another), every main port and the mode port
// connected, the meter ports too when asked.
struct EQEditor : EditorTest::EditorHarness
{
    explicit EQEditor(std::vector<std::string> modes = kAllModes, float defaultMode = 0.0f, int w = 221, int h = 117,
                      bool withMode = true, bool withMeters = true)
    {
        useProvider(&core);
        std::string skin = "CONTROL type='GenericEQ_View' name='EQ' bounds='10 20 " + std::to_string(w) + " " +
                           std::to_string(h) + "'\n";
        const char* bases[3] = {"F", "G", "Q"};
        const char* portBases[3] = {"Freq", "Gain", "Q"};
        for (int b = 0; b < 3; ++b)
            for (int i = 1; i <= 8; ++i)
            {
                const std::string shortName = std::string(bases[b]) + std::to_string(i);
                core.addParameter("EQ", shortName.c_str(), 0.0f, k_float, b == 1 ? -24.0f : 0.0f, 100.0f);
                skin += "PARAMETER control='EQ' port='" + std::string(portBases[b]) + " band" + std::to_string(i) +
                        "' module='EQ' parameter='" + shortName + "'\n";
                if (withMeters)
                {
                    core.addParameter("EQ", (shortName + "M").c_str(), 0.0f, k_meter, -100.0f, 100.0f);
                    skin += "PARAMETER control='EQ' port='" + std::string(portBases[b]) + " band" + std::to_string(i) +
                            " M' module='EQ' parameter='" + shortName + "M'\n";
                }
            }
        core.addParameter("EQ", "Out", 0.0f, k_float, -36.0f, 36.0f);
        skin += "PARAMETER control='EQ' port='Output Gain' module='EQ' parameter='Out'\n";
        if (withMeters)
        {
            core.addParameter("EQ", "OutM", 0.0f, k_meter, -36.0f, 36.0f);
            skin += "PARAMETER control='EQ' port='Output Gain M' module='EQ' parameter='OutM'\n";
        }
        if (withMode)
        {
            core.modeParameter = core.addParameter("EQ", "Mode", defaultMode, k_integer, 0.0f,
                                                   static_cast<float>(modes.empty() ? 0 : modes.size() - 1));
            core.parameters[static_cast<std::size_t>(core.modeParameter)].defaultValue = defaultMode;
            core.modeNames = std::move(modes);
            skin += "PARAMETER control='EQ' port='EQ Mode' module='EQ' parameter='Mode'\n";
        }
        // Linear parameters: the control's values reach the core as they are.
        for (QZ_ParameterInfo& parameter : core.parameters)
            parameter.curve = 0.5f;
        open(skin);
        eq = find<QZ_View_GenericEQ_View>("EQ");
    }

    // The editor closes while the core it talks to still exists.
    ~EQEditor() { close(); }

    int index(const char* shortName) { return core.findParameter("EQ", shortName)->ParamID; }
    float value(const char* shortName) { return core.value(index(shortName)); }
    // A colour of the view manager put in a slot of the view (null empties the slot).
    void colour(int slot, unsigned rgba)
    {
        char name[32];
        std::snprintf(name, sizeof name, "eqTest%d", slot);
        QZ_Colour* c = viewMan->getColour(name);
        if (!c)
        {
            c = new QZ_Colour(viewMan.get(), name, rgba);
            viewMan->addColour(c);
        }
        eq->setColour(c, slot);
    }
    void clearColours()
    {
        for (int i = 0; i < eq->getNumColours(); ++i)
            eq->setColour(nullptr, i);
        eq->setGraphic(nullptr, 0);
    }

    NamedModeCore core;
    QZ_View_GenericEQ_View* eq = nullptr;
};

// The shared shape recorder, keeping the polygons and lines as points too and logging the
// channels of colours set directly ("rgba r g b a").
class ShapeRecorder : public ShapeRecordingContext
{
public:
    int fillPolygon(QZ_Point* points, int n, PathShader* shader) override
    {
        polygons.emplace_back(points, points + n);
        return ShapeRecordingContext::fillPolygon(points, n, shader);
    }
    void drawLine(QZ_Point* a, QZ_Point* b, float width) override
    {
        lines.push_back({*a, *b});
        ShapeRecordingContext::drawLine(a, b, width);
    }
    QZ_Colour* setColourRGBA(float r, float g, float b, float a) override
    {
        char text[96];
        std::snprintf(text, sizeof text, "rgba %g %g %g %g", static_cast<double>(r), static_cast<double>(g),
                      static_cast<double>(b), static_cast<double>(a));
        log.push_back(text);
        return ShapeRecordingContext::setColourRGBA(r, g, b, a);
    }
    void clearShapes()
    {
        clearLog();
        polygons.clear();
        lines.clear();
    }
    std::vector<std::vector<QZ_Point>> polygons;
    std::vector<std::pair<QZ_Point, QZ_Point>> lines;
};
} // namespace EQTest
