// A waveset editor "W" over a fake core holding its Curve and Wavetables blocks, its Select
// and Mode parameters, with every colour slot set so drawing can be checked.
#pragma once

#include "ControlTestEditor.h"
#include "QZ_Colour.h"
#include "QZ_View_Multipoint.h"

#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <string>

namespace WavesetTest
{
inline constexpr int kShift = 1, kContext = 2, kControl = 4, kAlt = 8;

inline QZ_WavesetCurves defaultCurves()
{
    QZ_WavesetCurves c{};
    for (int w = 0; w < kQZ_WavesetWaves; ++w)
    {
        const float x[4] = {0.0f, 0.1f, 0.5f, 0.9f};
        const float y[4] = {0.0f, 0.5f, 0.0f, -0.5f};
        for (int i = 0; i < 4; ++i)
        {
            c.x[w][i] = x[i];
            c.y[w][i] = y[i];
        }
    }
    c.count = 4;
    return c;
}

// An editor "W" whose plot is (5, 5, 200, 100): x = 5 + 200 * x, y = 5 + 50 * (level + 1).
struct Waveset : ControlTest::Editor
{
    int curve = -1, tables = -1, select = -1, mode = -1;
    QZ_View_Multipoint* editor = nullptr;

    explicit Waveset(float curveSize = 8196.0f, float tableSize = 8192.0f, const char* extraSkin = "")
    {
        curve = core.addBlock("Wave", "Curve", 0x204, std::max(8196, int(curveSize)), curveSize);
        tables = core.addBlock("Wave", "Tables", 0x404, std::max(8192, int(tableSize)), tableSize);
        select = core.addParameter("Wave", "Select", 0.0f, k_float, 0.0f, 15.0f);
        mode = core.addParameter("Wave", "Mode", 0.0f, k_integer, 0.0f, 3.0f);
        for (int i : {select, mode})
            core.parameters[std::size_t(i)].curve = 0.5f;
        core.blockAs<QZ_WavesetCurves>(curve) = defaultCurves();
        run(std::string("CONTROL type='MultiPoint' name='W' bounds='0 0 210 110'\n"
                        "PARAMETER control='W' port='Curve' module='Wave' parameter='Curve'\n"
                        "PARAMETER control='W' port='Wavetables' module='Wave' parameter='Tables'\n"
                        "PARAMETER control='W' port='Select' module='Wave' parameter='Select'\n"
                        "PARAMETER control='W' port='Mode' module='Wave' parameter='Mode'\n") +
            extraSkin);
        editor = find<QZ_View_Multipoint>("W");
        BOOST_REQUIRE(editor);
        for (int i = 0; i < editor->getNumColours(); ++i)
            editor->setColour(viewMan.getColour(i == QZ_View_Multipoint::kColourSelectDot ? "orange" : "white"), i);
    }
    QZ_WavesetCurves& coreCurves() { return core.blockAs<QZ_WavesetCurves>(curve); }
    QZ_WavesetTables& coreTables() { return core.blockAs<QZ_WavesetTables>(tables); }
    void setMode(float v)
    {
        core.value(mode) = v;
        core.changeFromCore(mode);
    }
    void setSelect(float v)
    {
        core.value(select) = v;
        core.changeFromCore(select);
    }
    static QZ_Point at(float x, float level) { return QZ_Point{5.0f + 200.0f * x, 5.0f + 50.0f * (level + 1.0f)}; }
    void click(const QZ_Point& p, int modifiers = 0)
    {
        if (editor->mouseDown(p, modifiers))
            editor->mouseUp(p);
    }
    void dragFromTo(const QZ_Point& from, const QZ_Point& to, int modifiers = 0)
    {
        BOOST_REQUIRE(editor->mouseDown(from, modifiers));
        editor->mouseDrag(to);
        editor->mouseUp(to);
    }
};
} // namespace WavesetTest
