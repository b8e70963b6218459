// The composite view's composition: every visible layer is rendered into the layer image,
// masked, passed through its effects, faded and blended into the composite image on each
// paint; the children reach the editor only through that image.
#include "QZ_CompositeView.h"

#include "QZ_Colour.h"
#include "QZ_Context.h"
#include "QZ_Pixel.h"

#include <algorithm>
#include <cmath>

namespace
{
bool touches(const QZ_Rect& a, const QZ_Rect& b)
{
    return !(a.x + a.w < b.x || b.x + b.w < a.x || a.y + a.h < b.y || b.y + b.h < a.y);
}

float unit(std::int32_t percent)
{
    return std::clamp(static_cast<float>(percent) * 0.01f, 0.0f, 1.0f);
}
} // namespace

void QZ_CompositeView::draw(QZ_Context* context)
{
    dirty = true;
    if (composite && context)
    {
        QZ_Rect r = bounds;
        composite->drawInto(context, &r, 0);
    }
}

void QZ_CompositeView::drawTree(QZ_Context* context, QZ_Rect* dirtyRect, bool drawContent, bool drawEditFrames,
                                bool siblings)
{
    if (!context || !dirtyRect)
        return;
    QZ_ViewControl* first = firstChildControl();
    if (isVisible(true))
    {
        if (touches(bounds, *dirtyRect))
        {
            composeLayers();
            if (drawContent)
                draw(context);
            if (drawEditFrames)
                drawEditOverlay(context);
            // The children show only their editor frames: their content is in the composite.
            if (first)
                first->drawTree(context, dirtyRect, false, drawEditFrames, siblings);
            if (drawEditFrames)
                drawLockIndicator(context);
        }
        else if (isInEditMode() && first)
            first->drawTree(context, dirtyRect, drawContent, drawEditFrames, siblings);
    }
    if (siblings)
        if (QZ_ViewControl* next = nextControl())
            next->drawTree(context, dirtyRect, drawContent, drawEditFrames, true);
}

void QZ_CompositeView::composeLayers()
{
    if (!composite)
        return;
    composite->setOrigin(-bounds.x, -bounds.y);
    composite->clear();
    if (maskImage)
    {
        maskImage->setOrigin(-bounds.x, -bounds.y);
        maskImage->clear();
    }
    if (!layerImage || !scratch || !maskImage)
        return;
    for (int i = 0; i < numLayers && i < kMaxLayers; ++i)
    {
        if (layers[i].hidden)
            continue;
        layerImage->setOrigin(-bounds.x, -bounds.y);
        scratch->setOrigin(-bounds.x, -bounds.y);
        layerImage->clear();
        scratch->clear();
        renderLayer(i, true);
    }
}

void QZ_CompositeView::renderLayer(int i, bool useDrawAll)
{
    if (i < 0 || i >= kMaxLayers || !composite || !layerImage || !maskImage)
        return;
    const Layer& L = layers[i];
    if (L.alpha == 0)
        return;
    float a = static_cast<float>(L.alpha) * 0.01f;
    const std::uint32_t bit = 1u << static_cast<unsigned>(i);
    for (QZ_ViewControl* c = firstChildControl(); c; c = dynamic_cast<QZ_ViewControl*>(c->getNext()))
    {
        if (!(c->getLayerMask() & bit))
            continue;
        if (useDrawAll)
            c->drawAll(layerImage, false);
        else
            c->draw(layerImage);
    }
    if (L.maskMode == kMaskIntersect)
        layerImage->applyAlphaMask(maskImage, a, false);
    else if (L.maskMode == kMaskCutOut)
        layerImage->applyAlphaMask(maskImage, a, true);

    applyLayerEffects(i, 0);

    if (L.alpha != 100 || L.maskMode > 0)
    {
        a = std::min(a, 1.0f);
        if ((L.maskMode == kMaskNormal || i == 0) && a < 1.0f)
            layerImage->fade(a);
        else if (L.maskMode == kMaskMasked && i > 0)
            layerImage->applyAlphaMask(maskImage, a, false);
        else if (L.maskMode == kMaskBehind && i > 0)
            layerImage->applyAlphaMask(maskImage, a, true);
    }
    // The layer's alpha becomes the mask of the following layers.
    if (L.maskMode == kMaskNormal || L.maskMode == kMaskOnly)
        maskImage->alphaToGrey(layerImage);
    if (L.maskMode != kMaskOnly)
    {
        QZ_Rect r = bounds;
        layerImage->drawInto(composite, &r, L.blendMode);
        applyLayerEffects(i, 1);
    }
}

void QZ_CompositeView::applyLayerEffects(int i, int phase)
{
    if (phase != 0 || i < 0 || i >= kMaxLayers || !layerImage)
        return;
    const Layer& L = layers[i];
    for (int k = 0; k < kNumEffectSlots; ++k)
    {
        const float p1 = unit(L.fxParam[k][0]);
        const float p2 = unit(L.fxParam[k][1]);
        const float p3 = unit(L.fxParam[k][2]);
        const float p4 = unit(L.fxParam[k][3]);
        switch (L.fxType[k])
        {
        case kFxShadow: shadowEffect(p1, p2, p3, p4); break;
        case kFxBlur: layerImage->blur(p1, p2); break;
        case kFxSharpen: layerImage->softBlur(p1); break;
        case kFxNoise: layerImage->addNoise(p1, p2); break;
        case kFxTint: layerImage->colorize(p1 * 360.0f, p2); break;
        case kFxHsv: layerImage->adjustHsv(p1 * 360.0f, p2 * 2.0f, p3 * 2.0f); break;
        case kFxBump: bumpEffect(p1, p2, p3); break;
        default: break;
        }
    }
}

// The layer's silhouette, blackened, blurred and faded, offset by up to 10 pixels and cut away
// under the layer itself; it goes into the composite before the layer.
void QZ_CompositeView::shadowEffect(float size, float offsetX, float offsetY, float alpha)
{
    if (!scratch || !composite)
        return;
    scratch->clear();
    QZ_Rect moved{bounds.x + 10.0f * offsetX, bounds.y + 10.0f * offsetY, bounds.w, bounds.h};
    layerImage->drawInto(scratch, &moved, 0);
    if (QZ_Pixel* p = scratch->getPixels())
    {
        const std::size_t n = std::size_t(scratch->getWidth()) * std::size_t(scratch->getHeight());
        for (std::size_t j = 0; j < n; ++j)
            p[j].r = p[j].g = p[j].b = 0;
    }
    scratch->blur(size, 0.0f);
    scratch->fade(alpha);
    scratch->applyAlphaMask(layerImage, 1.0f, true);
    QZ_Rect r = bounds;
    scratch->drawInto(composite, &r, 0);
}

// Lights rising edges toward the top left and shades falling ones toward the bottom right.
void QZ_CompositeView::bumpEffect(float blur, float curve, float strength)
{
    QZ_Pixel* pixels = layerImage->getPixels();
    const int w = layerImage->getWidth();
    const int h = layerImage->getHeight();
    if (!pixels || w <= 0 || h <= 0)
        return;
    const std::size_t count = std::size_t(w) * std::size_t(h);
    heightField.assign(count, 0.0f);
    float* H = heightField.data();
    const auto alphaAt = [pixels, w, h](int x, int y) -> float {
        return x < 0 || y < 0 || x >= w || y >= h ? 0.0f : static_cast<float>(pixels[std::size_t(y) * w + x].a);
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            float& v = H[std::size_t(y) * w + x];
            const float d1 = alphaAt(x, y) - alphaAt(x - 1, y - 1);
            if (d1 > 0.0f)
                v += d1;
            const float d2 = alphaAt(x + 1, y + 1) - alphaAt(x, y);
            if (d2 < 0.0f && x >= 1 && y >= 1)
                v += d2;
        }

    const float k = 1.0f - blur;
    for (int y = 0; y < h; ++y)
    {
        float* row = H + std::size_t(y) * w;
        float v = 0.0f;
        for (int x = 0; x < w; ++x)
            row[x] = v = v + (row[x] - v) * k;
        v = 0.0f;
        for (int x = w - 1; x >= 0; --x)
            row[x] = v = v + (row[x] - v) * k;
    }
    for (int x = 0; x < w; ++x)
    {
        float v = 0.0f;
        for (int y = 0; y < h; ++y)
        {
            float& c = H[std::size_t(y) * w + x];
            c = v = v + (c - v) * k;
        }
        v = 0.0f;
        for (int y = h - 1; y >= 0; --y)
        {
            float& c = H[std::size_t(y) * w + x];
            c = v = v + (c - v) * k;
        }
    }

    float M = 0.0f;
    float m = 0.0f;
    for (std::size_t j = 0; j < count; ++j)
    {
        M = std::max(M, H[j]);
        m = std::min(m, H[j]);
    }

    QZ_Pixel light{255, 255, 128, 255};
    if (QZ_Colour* highlight = getColour(2))
    {
        const float la = highlight->getAlpha();
        light = QZ_Pixel{QZ_truncByte(highlight->getRed() * 255.0f * la), QZ_truncByte(highlight->getGreen() * 255.0f * la),
                         QZ_truncByte(highlight->getBlue() * 255.0f * la), QZ_truncByte(la * 255.0f)};
    }
    const float steepness = curve * 10.0f + 1.0f;
    for (std::size_t j = 0; j < count; ++j)
    {
        const float hv = H[j];
        // The sign of trunc(H * 255 / M) decides; without rises (M = 0) every fall is shaded.
        const bool lit = M > 0.0f && hv * 255.0f / M >= 1.0f;
        const bool shaded = hv < 0.0f && (M > 0.0f ? hv * 255.0f / M <= -1.0f : true);
        if (lit)
        {
            const int e = static_cast<int>(std::tanh(steepness * hv / M) * 255.0f * strength);
            const unsigned pa = pixels[j].a;
            QZ_Pixel source = light;
            for (std::uint8_t* c : {&source.r, &source.g, &source.b, &source.a})
            {
                *c = std::uint8_t((unsigned(*c) * unsigned(std::max(e, 0)) + 255u) >> 8);
                *c = std::uint8_t((unsigned(*c) * pa + 255u) >> 8);
            }
            pixels[j].blendScreen(source);
        }
        else if (shaded && m < 0.0f)
        {
            const int e = static_cast<int>(std::tanh(steepness * hv / -m) * 255.0f * strength);
            const unsigned pa = pixels[j].a;
            const QZ_Pixel source{0, 0, 0, std::uint8_t((unsigned(-std::min(e, 0)) * pa + 255u) >> 8)};
            pixels[j].blendMultiply(source);
        }
    }
}
