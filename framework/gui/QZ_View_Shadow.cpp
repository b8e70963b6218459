// The shadow filter: edge map, blur, and the drop shadow, highlight and shade.
#include "QZ_Colour.h"
#include "QZ_Context.h"
#include "QZ_PropertyDescriptor.h"
#include "QZ_STD.h"
#include "QZ_ViewGraphicFilters.h"
#include "QZ_ViewMan.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr char kShadowSlots[1][32] = {"Highlight"};
constexpr float kTwoPi = 6.2831855f;

// trunc(v) into a byte; out-of-range values, which only bad settings give, are limited.
std::uint8_t byteOf(float v)
{
    return v > 0.0f ? (v < 255.0f ? std::uint8_t(v) : std::uint8_t(255)) : std::uint8_t(0);
}

// trunc(strength) * 255, limited so that the per-pixel products stay in range.
std::int64_t gainOf(float strength)
{
    const float whole = std::trunc(strength);
    if (!(whole > 0.0f))
        return 0;
    return std::int64_t(std::min(whole, 65536.0f)) * 255;
}

// The one-pole follower of one line of the edge map.
struct Follower
{
    float k;
    float softness;
    float s = 0.0f;

    std::uint8_t step(std::uint8_t e)
    {
        if (e == 0)
            s = 0.0f;
        else if (float(e) >= s)
            s += (float(e) - s) * k;
        else
            s += (float(e) - s) * softness * k;
        return byteOf(s);
    }
};
} // namespace

const ControlTypeInfo QZ_View_Shadow::typeInfo = {"Shadow", 128.0f, 32.0f, 0, &QZ_View_Shadow::create, nullptr,
                                                  static_cast<std::int32_t>(sizeof(QZ_View_Shadow))};

QZ_ViewControl* QZ_View_Shadow::create(QZ_Object* parent, const QZ_Rect* bounds)
{
    return new QZ_View_Shadow(dynamic_cast<QZ_ViewMan*>(parent), bounds ? *bounds : QZ_Rect{});
}

QZ_View_Shadow::QZ_View_Shadow(QZ_ViewMan* owner, const QZ_Rect& r) : QZ_ViewControl(owner, r)
{
    char label[32];
    QZ_STD::snprintf(label, sizeof label, "Shadow %d", static_cast<int>(objectId));
    setName(label);
    factory = &QZ_View_Shadow::create;
    init(0x8000, 0, nullptr, 0, nullptr, 1, kShadowSlots, 0, nullptr, false);
}

QZ_View_Shadow::~QZ_View_Shadow()
{
    releaseBuffers();
}

QZ_Rect* QZ_View_Shadow::getDrawBounds()
{
    if (parentBounds)
        return QZ_FilterSupport::parentOrOwnBounds(this, &drawArea);
    return &bounds;
}

int QZ_View_Shadow::getProperties(QZ_PropertyDescriptor* table)
{
    using P = QZ_PropertyDescriptor;
    int n = QZ_ViewControl::getProperties(table);
    table[n++] = {P::kFloat, "angle", nullptr, &angle, 0.0f, 360.0f, 45.0f, 5.0f, 0};
    table[n++] = {P::kFloat, "distance", nullptr, &distance, 0.0f, 20.0f, 3.0f, 1.0f, 0};
    table[n++] = {P::kFloat, "blur", nullptr, &blur, 0.0f, 1.0f, 0.5f, 0.01f, 0};
    table[n++] = {P::kFloat, "alpha", nullptr, &alpha, 0.0f, 1.0f, 0.8f, 0.01f, 0};
    table[n++] = {P::kBool, "inside", nullptr, &inside, 0.0f, 1.0f, 1.0f, 1.0f, 0};
    table[n++] = {P::kBool, "ParentBounds", nullptr, &parentBounds, 0.0f, 1.0f, 1.0f, 1.0f, 0};
    table[n++] = {P::kFloat, "highLight", nullptr, &highLight, 0.0f, 4.0f, 0.0f, 0.01f, 0};
    table[n++] = {P::kFloat, "shade", nullptr, &shade, 0.0f, 4.0f, 0.0f, 0.01f, 0};
    table[n++] = {P::kFloat, "depth", nullptr, &depth, 0.0f, 1.0f, 0.5f, 0.01f, 0};
    table[n++] = {P::kFloat, "softness", nullptr, &softness, 0.0f, 1.0f, 0.5f, 0.01f, 0};
    return n;
}

void QZ_View_Shadow::drawTree(QZ_Context* context, QZ_Rect* dirty, bool drawContent, bool drawEditFrames,
                              bool siblings)
{
    // The shadow needs its parent's bounds: without a parent it has nothing to shade.
    if (QZ_ViewControl* parent = QZ_FilterSupport::parentOf(this))
        if (QZ_FilterSupport::shouldRun(this, parent->getBounds(), dirty))
            if (QZ_Context* target = QZ_FilterSupport::matchingTarget(this, context))
                paintShadow(target, dirty);
    QZ_ViewControl::drawTree(context, dirty, drawContent, drawEditFrames, siblings);
}

void QZ_View_Shadow::releaseBuffers()
{
    if (maskBuffer)
        QZ_FREE(maskBuffer);
    if (shadowBuffer)
        QZ_FREE(shadowBuffer);
    maskBuffer = nullptr;
    shadowBuffer = nullptr;
}

bool QZ_View_Shadow::ensureBuffers(int width, int height)
{
    if (width != bufferWidth || height != bufferHeight || !shadowBuffer)
    {
        releaseBuffers();
        bufferWidth = width;
        bufferHeight = height;
        if (width < 1 || height < 1)
            return false;
        const std::size_t size = std::size_t(width) * std::size_t(height);
        maskBuffer = static_cast<std::uint8_t*>(QZ_ALLOC(size));
        shadowBuffer = static_cast<std::uint8_t*>(QZ_ALLOC(size));
        // The allocator does not clear: an empty mask lets every pixel receive the shadow.
        if (maskBuffer)
            std::memset(maskBuffer, 0, size);
        if (shadowBuffer)
            std::memset(shadowBuffer, 0, size);
    }
    return maskBuffer && shadowBuffer;
}

void QZ_View_Shadow::buildEdgeMap(QZ_Context* target, float, float, float turn)
{
    const int w = bufferWidth;
    const int h = bufferHeight;
    std::uint8_t* e = shadowBuffer;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            e[y * w + x] = target->getPixel(x, y).a;

    const float a = turn * kTwoPi;
    const float hx = std::sin(a) * 2.0f;
    const float vy = std::cos(a) * 2.0f;
    QZ_STD::trace("h/v %f %f", double(hx), double(vy));

    if (hx > 0.0f || hx < 0.0f)
    {
        const float k = 1.0f - depth * std::min(std::fabs(hx), 1.0f);
        for (int y = 0; y < h; ++y)
        {
            Follower follower{k, softness};
            std::uint8_t* row = e + y * w;
            if (hx > 0.0f)
                for (int x = 0; x < w; ++x)
                    row[x] = follower.step(row[x]);
            else
                for (int x = w - 1; x >= 0; --x)
                    row[x] = follower.step(row[x]);
        }
    }
    if (vy > 0.0f || vy < 0.0f)
    {
        const float k = 1.0f - depth * std::min(std::fabs(vy), 1.0f);
        for (int x = 0; x < w; ++x)
        {
            Follower follower{k, softness};
            if (vy > 0.0f)
                for (int y = 0; y < h; ++y)
                    e[y * w + x] = follower.step(e[y * w + x]);
            else
                for (int y = h - 1; y >= 0; --y)
                    e[y * w + x] = follower.step(e[y * w + x]);
        }
    }
}

void QZ_View_Shadow::blurShadowMap(float k, float g)
{
    const int w = bufferWidth;
    const int h = bufferHeight;
    std::uint8_t* map = shadowBuffer;
    if (!map)
        return;
    auto run = [k, g](std::uint8_t* first, int count, std::ptrdiff_t stride) {
        float s = 0.0f;
        for (int i = 0; i < count; ++i)
        {
            std::uint8_t& b = first[i * stride];
            s += (float(b) - s) * k;
            b = byteOf(s * g);
        }
    };
    for (int y = 0; y < h; ++y)
    {
        run(map + y * w, w, 1);
        run(map + y * w + (w - 1), w, -1);
    }
    for (int x = 0; x < w; ++x)
    {
        run(map + x, h, w);
        run(map + std::ptrdiff_t(h - 1) * w + x, h, -std::ptrdiff_t(w));
    }
}

void QZ_View_Shadow::paintEdges(QZ_Context* target, float strength, bool highlight)
{
    const std::int64_t gain = gainOf(strength);
    QZ_Colour* colour = getColour(0);
    if (!colour && viewMan)
        colour = viewMan->getColour("white");
    const int w = bufferWidth;
    const int h = bufferHeight;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const int e = shadowBuffer[y * w + x];
            if (255 - e == 0)
                continue;
            QZ_Pixel p = target->getPixel(x, y);
            const int m = int(std::min<std::int64_t>(255, ((std::int64_t((255 - e) * p.a) >> 8) * gain) >> 8));
            QZ_Pixel c;
            if (highlight)
            {
                if (!colour)
                    continue;
                colour->getPixelAt(&c, float(m) / 255.0f);
                c.r = std::uint8_t((c.r * m + 255) >> 8);
                c.g = std::uint8_t((c.g * m + 255) >> 8);
                c.b = std::uint8_t((c.b * m + 255) >> 8);
                c.a = std::uint8_t((c.a * m + 255) >> 8);
                p.blendScreen(c);
            }
            else
            {
                c = QZ_Pixel{0, 0, 0, std::uint8_t(m)};
                p.blendMultiply(c);
            }
            target->setPixel(x, y, p);
        }
    QZ_STD::trace("done painting Highlight %d %d", w, h);
}

void QZ_View_Shadow::paintShadow(QZ_Context* target, QZ_Rect*)
{
    if (!target || !target->getPixels())
    {
        QZ_STD::trace("QZ_View_Shadow::paintShadow without OffScreenContext");
        return;
    }
    if (!ensureBuffers(target->getWidth(), target->getHeight()))
        return;
    const int w = bufferWidth;
    const int h = bufferHeight;

    if (highLight > 0.0f)
    {
        buildEdgeMap(target, 1.0f, 1.0f, angle / 360.0f);
        paintEdges(target, highLight, true);
    }
    if (shade > 0.0f)
    {
        buildEdgeMap(target, 1.0f, 1.0f, angle / 360.0f + 0.5f);
        paintEdges(target, shade, false);
    }
    if (alpha > 0.0f)
    {
        const float theta = angle / 360.0f * 3.1415927f * 2.0f;
        const int ox = QZ_truncInt(-std::sin(theta) * distance);
        const int oy = QZ_truncInt(-std::cos(theta) * distance);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                // Offsets of bad settings (NaN, huge) read outside the image: 0.
                const std::int64_t sx = std::int64_t(x) + ox;
                const std::int64_t sy = std::int64_t(y) + oy;
                const bool within = sx >= 0 && sx < w && sy >= 0 && sy < h;
                shadowBuffer[y * w + x] = within ? target->getPixel(int(sx), int(sy)).a : 0;
            }
        QZ_STD::trace("painting Shadow %d %d", ox, oy);
        blurShadowMap(1.0f - blur, alpha);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                if (maskBuffer[y * w + x] == 255)
                    continue;
                QZ_Pixel p = target->getPixel(x, y);
                const int s = shadowBuffer[y * w + x];
                p.a = std::uint8_t(((s * (255 - p.a) + 255) >> 8) + p.a);
                target->setPixel(x, y, p);
            }
        QZ_STD::trace("done painting Shadow %d %d", w, h);
    }
}
