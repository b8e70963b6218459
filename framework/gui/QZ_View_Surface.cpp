// The surface: an off-screen context its children draw into, composited on draw.
#include "QZ_View_Surface.h"

#include "QZ_BlendModeNames.h"
#include "QZ_Context.h"
#include "QZ_Graphic.h"
#include "QZ_PropertyDescriptor.h"
#include "QZ_STD.h"
#include "QZ_ViewMan.h"
#include "QZ_View_ControlsRegistrar.h"
#include "QZ_View_Pane.h"

namespace
{
// Owns an optional image of the parent's size and blends it onto a target on request.
// addOffScreenContext makes the image, boundsChanged keeps its size and origin in step with the
// parent, and compositeInto copies it out. Until the image exists the last two do nothing, so it
// has to be created first.
const QZ_SlotName kSurfaceGraphics[] = {"SurfaceBackground"};
// Listed in the order of the Compositing values, because the property stores the index.
constexpr char kCompositingNames[4][32] = {"switch blendmode", "offscreen buffer", "live drawing", ""};
} // namespace

const ControlTypeInfo QZ_View_Surface::typeInfo{"Surface", 32.0f, 32.0f, 0, &QZ_View_Surface::create, nullptr, 0};

QZ_ViewControl* QZ_View_Surface::create(QZ_Object* viewMan, const QZ_Rect* bounds)
{
    return new QZ_View_Surface(dynamic_cast<QZ_ViewMan*>(viewMan), bounds ? *bounds : QZ_Rect{0, 0, 32, 32});
}

QZ_View_Surface::QZ_View_Surface(QZ_ViewMan* owner, const QZ_Rect& r) : QZ_ViewControl(owner, r)
{
    QZ_STD::snprintf(name, sizeof name, "Surface %d", objectId);
    factory = &QZ_View_Surface::create;
    init(QZ_GuiKind::kSurface, 0, nullptr, 0, nullptr, 0, nullptr, 1, kSurfaceGraphics, false);
}

QZ_View_Surface::~QZ_View_Surface()
{
    delete offscreen;
    offscreen = nullptr;
}

QZ_Rect* QZ_View_Surface::getDrawBounds()
{
    const QZ_ViewControl* parent = parentControl();
    // Refreshed on each call, so a pointer kept from an earlier call sees the new values too.
    drawBounds = parent ? parent->getBounds() : bounds;
    return &drawBounds;
}

void QZ_View_Surface::draw(QZ_Context* context)
{
    QZ_Graphic* background = getGraphic(0);
    if (!context || !background)
        return;
    background->draw(context, *getDrawBounds(), 1.0f);
}

void QZ_View_Surface::boundsChanged()
{
    const QZ_ViewControl* parent = parentControl();
    if (!offscreen || !parent)
        return;
    const QZ_Rect& p = parent->getBounds();
    const int w = QZ_View_Pane::pixelSize(p.w);
    const int h = QZ_View_Pane::pixelSize(p.h);
    // The size is touched only when the whole-pixel size differs, but the origin below is set
    // regardless, since a parent can move without being resized.
    if (offscreen->getWidth() != w || offscreen->getHeight() != h)
        offscreen->setSize(w, h);
    // The origin is the negated parent position: a parent at (40, 25) gives (-40, -25), so
    // children can go on drawing in the parent's coordinates.
    offscreen->setOrigin(-p.x, -p.y);
}

void QZ_View_Surface::addOffScreenContext()
{
    const QZ_ViewControl* parent = parentControl();
    if (!parent)
    {
        QZ_STD::trace("QZ_View_Surface::addOffScreenContext() with parent NULL");
        return;
    }
    // A second call keeps the existing image, which the destructor deletes.
    if (offscreen || !viewMan)
        return;
    const QZ_Rect& p = parent->getBounds();
    offscreen = viewMan->createOffScreenContext(QZ_Rect{p.x, p.y, static_cast<float>(QZ_View_Pane::pixelSize(p.w)),
                                                        static_cast<float>(QZ_View_Pane::pixelSize(p.h))});
    // Creation can yield null; the surface then stays without an image and a later call tries
    // again.
    if (offscreen)
        offscreen->setOrigin(-p.x, -p.y);
}

void QZ_View_Surface::compositeInto(QZ_Context* target, QZ_Rect* paneBounds)
{
    if (!target || !offscreen)
        return;
    const int saved = target->getBlendMode();
    target->setBlendMode(blendMode);
    offscreen->drawInto(target, paneBounds, 0);
    target->setBlendMode(saved);
    // Set only after the image has been drawn. With keepOffscreenCached off the flag is left as it
    // was, not cleared.
    if (keepOffscreenCached)
        cached = true;
}

int QZ_View_Surface::getProperties(QZ_PropertyDescriptor* table)
{
    using D = QZ_PropertyDescriptor;
    int n = QZ_ViewControl::getProperties(table);
    // Three rows follow those of the base class, so the caller's table must have room for them.
    table[n++] = {D::kInt, "BlendMode", QZ_BlendModeNames, &blendMode, 0, 10, 0, 1, 0};
    table[n++] = {D::kInt, "compositing", kCompositingNames, &compositing, 0, 2, 0, 1, 0};
    table[n++] = {D::kBool, "keepOffscreenCached", nullptr, &keepOffscreenCached, 0, 1, 1, 1, 0};
    return n;
}
