// Shared pieces of the lights, primitives and filter tests: a view manager with the colour
// "white", controls whose settings the tests reach directly, and a parent pane that keeps an
// offscreen image.
#pragma once

#include "GraphicsTestSupport.h"
#include "QZ_Colour.h"
#include "QZ_ViewControl.h"
#include "QZ_ViewGraphicFilters.h"
#include "QZ_ViewLight.h"
#include "QZ_ViewMan.h"
#include "QZ_ViewPrimitive.h"

#include <cmath>

// A view manager without a core that knows the colours "white" and "red".
struct LightingViewMan
{
    QZ_ViewMan viewMan{nullptr};
    QZ_Colour* white = new QZ_Colour(&viewMan, "white", 0xffffffffu);
    QZ_Colour* red = new QZ_Colour(&viewMan, "red", 0xff0000ffu);
    LightingViewMan()
    {
        viewMan.addColour(white);
        viewMan.addColour(red);
    }
};

// Ready to draw: visible and out of edit mode.
inline void makeLive(QZ_ViewControl* control)
{
    control->setState(0);
    control->setVisible(true, QZ_ViewControl::kAllLayers, false);
}

struct TestLight : QZ_ViewLight
{
    using QZ_ViewLight::brightness;
    using QZ_ViewLight::QZ_ViewLight;
    using QZ_ViewLight::size;
    using QZ_ViewLight::softness;
    using QZ_ViewLight::specularity;
    using QZ_ViewLight::x;
    using QZ_ViewLight::y;
    using QZ_ViewLight::z;
};

struct TestPrimitive : QZ_ViewPrimitive
{
    using QZ_ViewPrimitive::ambient;
    using QZ_ViewPrimitive::anisotropyDensity;
    using QZ_ViewPrimitive::anisotropyHeight;
    using QZ_ViewPrimitive::baseShape;
    using QZ_ViewPrimitive::bevel;
    using QZ_ViewPrimitive::capStyle;
    using QZ_ViewPrimitive::diffuse;
    using QZ_ViewPrimitive::extent1;
    using QZ_ViewPrimitive::extent2;
    using QZ_ViewPrimitive::extrusion;
    using QZ_ViewPrimitive::QZ_ViewPrimitive;
    using QZ_ViewPrimitive::radius;
    using QZ_ViewPrimitive::specDepth;
    using QZ_ViewPrimitive::specular;
};

// A parent that draws into an offscreen image of its own size, placed as panes place theirs:
// the parent's top-left corner lands on the image's first pixel.
struct OffscreenPane : QZ_ViewControl
{
    enum Offscreen
    {
        kImage,
        kNoPixels,
        kNone
    };
    SizedContext image;
    QZ_Context blank;
    Offscreen offscreen = kImage;
    OffscreenPane(QZ_ViewMan* viewMan, const QZ_Rect& r) : QZ_ViewControl(viewMan, r), image(int(r.w), int(r.h))
    {
        container = true;
        image.setOrigin(-r.x, -r.y);
    }
    QZ_Context* getOffScreenContext() override
    {
        return offscreen == kImage ? &image : (offscreen == kNoPixels ? &blank : nullptr);
    }
};

inline bool nearPoint(const QZ_Point3& p, float x, float y, float z, float tolerance = 1e-4f)
{
    return std::fabs(p.x - x) < tolerance && std::fabs(p.y - y) < tolerance && std::fabs(p.z - z) < tolerance;
}
