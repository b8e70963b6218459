// How a pane paints: its own background, the layer label in the editor, the overlay pass, and
// the tree pass, plain or through the pane's offscreen image. On the offscreen path surfaces
// split the children into sections (blend mode switch, a section image of their own, or live
// drawing onto the editor's context), and after the last filter, light or primitive the pane's
// image is composited and the remaining children draw straight onto the editor's context.
#include "QZ_View_Pane.h"

#include "QZ_Colour.h"
#include "QZ_Context.h"
#include "QZ_Graphic.h"
#include "QZ_LayeredViews.h"
#include "QZ_STD.h"
#include "QZ_ShapePaths.h"
#include "QZ_ViewLight.h"
#include "QZ_ViewMan.h"
#include "QZ_ViewPrimitive.h"
#include "QZ_View_ControlsRegistrar.h"
#include "QZ_View_Surface.h"

#include <cmath>
#include <cstring>

namespace
{
enum PaneColour
{
    kBackground,
    kBorder,
    kBackHighlight
};

// Rectangles that merely share an edge count as touching: x 0, w 10 against x 10 tests 10 < 10,
// which is false, so the pane is still painted.
bool touches(const QZ_Rect& a, const QZ_Rect& b)
{
    return !(a.x + a.w < b.x || b.x + b.w < a.x || a.y + a.h < b.y || b.y + b.h < a.y);
}

bool isSurface(const QZ_ViewControl* control)
{
    return control && (control->getFlags() & QZ_GuiKind::kSurface) != 0;
}

bool isFilterLightOrPrimitive(const QZ_ViewControl* control)
{
    return (control->getFlags() & (QZ_GuiKind::kFilter | QZ_GuiKind::k3D)) != 0;
}

QZ_ViewControl* nextOf(const QZ_ViewControl* control)
{
    return dynamic_cast<QZ_ViewControl*>(control->getNext());
}

bool hasTypeName(const QZ_ViewControl* control, const char* typeName)
{
    const ControlTypeInfo* type = control->getControlTypeInfo();
    return type && std::strncmp(type->typeName, typeName, sizeof type->typeName) == 0;
}
} // namespace

int QZ_View_Pane::pixelSize(float size)
{
    // Skin sizes are whole pixels; nonsense (NaN, negative, huge) gives no image at all.
    if (!(size >= 1.0f))
        return 0;
    // 200.7 becomes 200, while 4096 and above, infinity included, become 4096 without a cast,
    // since converting a float outside the range of int is undefined.
    return size < static_cast<float>(kMaxImageSide) ? static_cast<int>(size) : kMaxImageSide;
}

// --- the pane's own paint ------------------------------------------------------------------------

void QZ_View_Pane::draw(QZ_Context* context)
{
    if (!context || collapsed)
        return;
    QZ_Rect r = bounds;
    if (inset > 0.0f)
        r = QZ_Rect{r.x + inset, r.y + inset, r.w - 2.0f * inset, r.h - 2.0f * inset};
    QZ_Graphic* graphic = getLayerGraphic(currentLayer);
    QZ_Graphic* first = getLayerGraphic(0);
    QZ_Colour* background = colours ? colours[kBackground] : nullptr;
    QZ_Colour* border = colours ? colours[kBorder] : nullptr;
    QZ_Colour* highlight = colours ? colours[kBackHighlight] : nullptr;
    const bool highlighted = highlight && highlightLayer < kNoHighlight;

    // With radius 0 the highlight is a fill that replaces the background and lies beneath the
    // graphic; with a positive radius it is a rounded outline drawn last, above everything else
    // painted here.
    if (highlighted && radius == 0.0f)
    {
        context->setPaint(highlight);
        context->fillRect(&r);
    }
    else if (!graphic && !first && background)
    {
        context->setPaint(background);
        context->fillRect(&r);
    }

    if (QZ_Graphic* shown = graphic ? graphic : first)
        shown->drawState(context, r, 1.0f, 0.0f, 1.0f, background, border);
    else if (border)
    {
        context->setPaint(border);
        // Half a pixel inwards, so that a thin line runs through pixel centres: a 100 by 50 area
        // at 0, 0 gives a 99 by 49 frame at 0.5, 0.5.
        QZ_Rect frame{r.x + 0.5f, r.y + 0.5f, r.w - 1.0f, r.h - 1.0f};
        context->strokeRect(&frame, 0.8f);
    }

    if (highlighted && radius > 0.0f)
    {
        context->setPaint(highlight);
        QZ_Point points[256];
        const int n =
            makeRoundRectPath(points, QZ_Rect{r.x + 1.0f, r.y + 1.0f, r.w - 2.0f, r.h - 2.0f}, radius);
        context->strokePolyline(points, n, 2.0f, true);
    }
}

void QZ_View_Pane::drawEditOverlay(QZ_Context* context)
{
    QZ_ViewControl::drawEditOverlay(context);
    QZ_LayeredViews::drawLayerLabel(*this, context, currentLayer);
}

void QZ_View_Pane::drawOverlay(QZ_Context* context, QZ_Rect* rect)
{
    // The flag lets drawTree past the check that holds overlay panes back from the normal pass;
    // left set, it would make the normal pass paint the pane as well.
    drawingAsOverlay = true;
    if (!isInEditMode())
        drawTree(context, rect, true, true, false);
    else
    {
        QZ_Rect r = bounds;
        drawTree(context, &r, true, true, true);
        if (QZ_ViewControl* first = firstChildControl())
            first->drawTree(context, rect, true, true, true);
    }
    drawingAsOverlay = false;
}

// --- overlay registration and the tree pass ----------------------------------------------------------

void QZ_View_Pane::updateOverlayRegistration()
{
    // Clamped because the registered level is kept in eight bits: 300 stored as it is would become
    // 44, differ from overlayLevel on each paint and register the pane again every time.
    const int level = overlayLevel < 0 ? 0 : (overlayLevel > 255 ? 255 : overlayLevel);
    if (level == registeredOverlayLevel)
        return;
    if (viewMan)
    {
        if (level > 0)
            viewMan->registerOverlay(this, true, 0);
        else
        {
            viewMan->removeOverlay(this);
            viewMan->invalidateRect(&bounds);
        }
    }
    registeredOverlayLevel = static_cast<std::uint8_t>(level);
}

void QZ_View_Pane::drawTree(QZ_Context* context, QZ_Rect* dirty, bool drawContent, bool drawEditFrames,
                            bool siblings)
{
    if (!context || !dirty)
        return;
    updateOverlayRegistration();
    // The normal pass leaves overlay panes to the overlay pass.
    if (!(overlayLevel > 0 && !drawingAsOverlay))
    {
        const int saved = context->getBlendMode();
        if (blendMode >= 1 && blendMode <= 10)
            context->setBlendMode(blendMode);
        // The image is made at the first paint that needs it. If creation fails, offscreen stays
        // null and the branch below draws the pane directly.
        if (!offscreen && useOffscreen)
        {
            addOffScreenContext();
            boundsChanged();
            cacheValid = false;
        }
        if (!offscreen || isInEditMode())
        {
            // The editor always sees the pane drawn directly.
            cacheValid = false;
            QZ_ViewControl::drawTree(context, dirty, drawContent, drawEditFrames, false);
        }
        else
            drawOffscreen(context, dirty, drawContent, drawEditFrames);
        context->setBlendMode(saved);
    }
    // Outside the overlay check: a pane that skips its own paint must still hand on to the next
    // sibling, or the rest of the chain would not be drawn.
    if (siblings)
        if (QZ_ViewControl* next = nextControl())
            next->drawTree(context, dirty, drawContent, drawEditFrames, true);
}

void QZ_View_Pane::drawOffscreen(QZ_Context* ctx, QZ_Rect* dirty, bool drawContent, bool drawEditFrames)
{
    if (!isVisible(true) || !touches(bounds, *dirty))
        return;
    QZ_Context* image = offscreen;
    const int w = pixelSize(bounds.w);
    const int h = pixelSize(bounds.h);
    // An image of another size holds nothing worth keeping.
    if (image->getWidth() != w || image->getHeight() != h)
        cacheValid = false;
    // Kept for the surfaces: a section may reuse its cached image only when the pane's image was
    // valid on entry.
    const bool staleCache = !cacheValid;
    QZ_Rect paneBounds = bounds;

    image->setSize(w, h);
    image->clearLights();
    image->clearPrimitives();
    for (int i = 0; i < ctx->getNumLights(); ++i)
        image->addLight(ctx->getLight(i));
    QZ_ViewControl* first = firstChildControl();
    // The skin's own lights and primitives of this pane join its image.
    QZ_ViewPrimitive::addLightsAndPrimitives(image, first);

    // Counted ahead so that the drawing loop can tell which effect is the last: two filters and a
    // light give 3, and the loop counts down to 0.
    int pendingEffects = 0;
    for (QZ_ViewControl* c = first; c; c = nextOf(c))
    {
        if (!isFilterLightOrPrimitive(c))
            continue;
        ++pendingEffects;
        if (c->getFlags() & QZ_GuiKind::k3D)
        {
            if (hasTypeName(c, "ViewLight"))
                QZ_STD::trace("%s adds Light %s", name, c->getName());
            else if (hasTypeName(c, "ViewPrimitive"))
                QZ_STD::trace("%s adds Primitive %s", name, c->getName());
        }
    }

    // Here the background goes onto ctx, beneath the image and out of reach of the filters working
    // in it, and is therefore repainted even when the cache is valid.
    if (!filtersOnBackground)
        draw(ctx);
    // A null base means that the cached image still holds: without a target, children are skipped
    // until a surface or the last effect sets one, and the image is merely composited.
    QZ_Context* base = nullptr;
    if (!cacheValid)
    {
        image->clear();
        if (filtersOnBackground)
            draw(image);
        base = image;
    }

    bool flushed = false;
    const auto flush = [&]() {
        image->drawInto(ctx, &paneBounds, 0);
        flushed = true;
    };
    QZ_Context* target = base;
    QZ_View_Surface* pending = nullptr;
    for (QZ_ViewControl* c = first; c; c = nextOf(c))
    {
        bool skipped = false;
        if (isSurface(c))
        {
            if (pending && pending->getOffScreenContext())
                pending->compositeInto(base ? base : ctx, &paneBounds);
            pending = dynamic_cast<QZ_View_Surface*>(c);
            const int mode = pending ? pending->getCompositing() : -1;
            if (mode == QZ_View_Surface::kSwitchBlendMode)
            {
                if (base)
                    base->setBlendMode(pending->getSurfaceBlendMode());
                target = base;
                pending = nullptr;
            }
            else if (mode == QZ_View_Surface::kOffscreenBuffer)
            {
                if (!pending->getOffScreenContext())
                {
                    pending->addOffScreenContext();
                    pending->setCached(false);
                }
                QZ_Context* section = pending->getOffScreenContext();
                // A reusable section stays pending, so its old image is still composited, while
                // the null target leaves the surface undrawn, and the children after it for as
                // long as target stays null.
                if (pending->isKeepingOffscreenCached() && pending->isCached() && !staleCache)
                {
                    target = nullptr;
                    skipped = true;
                }
                else if (section)
                {
                    section->setSize(w, h);
                    // The section shares the pane's size and origin, so children keep drawing in
                    // skin coordinates: with the pane at 40, 30, a child at 45, 32 lands at 5, 2.
                    section->setOrigin(-bounds.x, -bounds.y);
                    section->clear();
                    section->setBlendMode(1);
                    target = section;
                }
            }
            else if (mode == QZ_View_Surface::kLiveDrawing)
            {
                // The image has to be on ctx before live children are painted over it; from here
                // on base is ctx, so later sections are composited there too.
                if (!flushed)
                    flush();
                ctx->setBlendMode(pending->getSurfaceBlendMode());
                base = ctx;
                target = ctx;
                pending = nullptr;
            }
        }
        if (target && !skipped)
        {
            // The whole pane and not just the dirty part: the image may be kept for later paints,
            // and a partial one would leave gaps in it. Each child gets a fresh copy because
            // drawTree takes a pointer to a non-const rectangle.
            QZ_Rect area = bounds;
            c->drawTree(target, &area, drawContent, drawEditFrames, false);
        }
        if (isFilterLightOrPrimitive(c))
        {
            --pendingEffects;
            // Target equals base outside a surface's own section. With a valid cache both are
            // null, which matches as well: the cached image is composited here, and the children
            // after the last effect are drawn anew on each paint.
            if (pendingEffects == 0 && target == base && !flushed)
            {
                // Children after the last effect draw above the composited image.
                flush();
                base = ctx;
                target = ctx;
            }
        }
    }
    // The last section has no following surface to close it, and it must be composited before the
    // final flush to become part of the image.
    if (pending && pending->getOffScreenContext())
        pending->compositeInto(base ? base : ctx, &paneBounds);
    if (!flushed)
        flush();
    if (keepOffscreenCached)
        cacheValid = true;
    if (drawEditFrames)
        drawLockIndicator(ctx);
}

// --- the offscreen image --------------------------------------------------------------------------------

void QZ_View_Pane::addOffScreenContext()
{
    QZ_STD::trace("%s adding OffscreenContext", name);
    if (offscreen)
    {
        QZ_STD::trace("ALERT! - There's a context already");
        return;
    }
    if (!viewMan)
        return;
    offscreen = viewMan->createOffScreenContext(QZ_Rect{bounds.x, bounds.y, static_cast<float>(pixelSize(bounds.w)),
                                                        static_cast<float>(pixelSize(bounds.h))});
    if (!offscreen)
        return;
    offscreen->setOrigin(-bounds.x, -bounds.y);
    offscreen->setName(name);
    // With offscreen set, this call cannot come back here for another image, although
    // boundsChanged creates one when it finds none.
    boundsChanged();
}

void QZ_View_Pane::boundsChanged()
{
    if (!useOffscreen)
        return;
    if (!offscreen)
        addOffScreenContext();
    if (!offscreen)
        return;
    const int w = pixelSize(bounds.w);
    const int h = pixelSize(bounds.h);
    // Only a change of size drops the cache here; a pane that merely moved keeps its picture and
    // needs just the new origin.
    if (offscreen->getWidth() != w || offscreen->getHeight() != h)
    {
        offscreen->setSize(w, h);
        cacheValid = false;
    }
    offscreen->setOrigin(-bounds.x, -bounds.y);
}
