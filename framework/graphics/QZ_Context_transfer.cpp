// Image transfers between contexts: drawInto / blendInto (straight copy, nearest neighbour,
// bilinear with 8-bit weights) and resampleInto (separable Mitchell-Netravali cubic). Every
// destination pixel goes through QZ_Pixel::blend; reads outside an image give transparent.
#include "QZ_Context.h"

#include "QZ_STD.h"
#include "QZ_ScaleAlgorithm.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
// Coordinates far outside every image read as transparent; keep them in the int range.
int clampToInt(std::int64_t v)
{
    return int(std::clamp<std::int64_t>(v, -(std::int64_t(1) << 30), std::int64_t(1) << 30));
}
} // namespace

void QZ_Context::drawInto(QZ_Context* target, QZ_Rect* rect, int mode)
{
    if (!target)
        return;
    if (mode == 0)
        mode = target->getBlendMode();
    if (getPixels() && target->getPixels())
        blendInto(target, rect, mode);
}

void QZ_Context::blendInto(QZ_Context* target, QZ_Rect* rect, int mode)
{
    if (!target || !rect)
        return;
    if (mode == 0)
        mode = target->getBlendMode();
    QZ_Rect r = *rect;
    r.x += target->originX;
    r.y += target->originY;
    const float s = target->getScale();
    QZ_Rect deviceClip = target->clip.getCorners();
    // The clip is in drawing coordinates: it moves with the origin like the rectangle.
    deviceClip.x = deviceClip.x * s + target->originX;
    deviceClip.y = deviceClip.y * s + target->originY;
    deviceClip.w = deviceClip.w * s + target->originX;
    deviceClip.h = deviceClip.h * s + target->originY;

    QZ_Rect corners{std::floor(std::fmax(r.x, deviceClip.x)), std::floor(std::fmax(r.y, deviceClip.y)),
                    std::ceil(std::fmin(r.x + r.w, deviceClip.w)), std::ceil(std::fmin(r.y + r.h, deviceClip.h))};
    const QZ_Rect area = corners.setFromCorners();
    if (area.w <= 0.0f || area.h <= 0.0f)
        return;
    // Columns and rows outside the target are never written: the walks keep to the image.
    const int column0 = clampToInt(std::max<std::int64_t>(QZ_truncInt(area.x), 0));
    const int columnEnd = clampToInt(std::min<std::int64_t>(std::int64_t(QZ_truncInt(area.x)) + QZ_truncInt(area.w), target->getWidth()));
    const int row0 = clampToInt(std::max<std::int64_t>(QZ_truncInt(area.y), 0));
    const int rowEnd = clampToInt(std::min<std::int64_t>(std::int64_t(QZ_truncInt(area.y)) + QZ_truncInt(area.h), target->getHeight()));
    const std::int64_t rectLeft = QZ_truncInt(r.x);
    const std::int64_t rectTop = QZ_truncInt(r.y);
    const float sx = float(width) / r.w;
    const float sy = float(height) / r.h;
    if (!getPixels() || !target->getPixels())
        return;

    const bool sameSize = std::fabs(r.w - float(getWidth())) <= 0.2f && std::fabs(r.h - float(getHeight())) <= 0.2f;
    if (sameSize && std::fabs(sx - 1.0f) < 0.01f && std::fabs(sy - 1.0f) < 0.01f && mode == QZ_Blend_Normal)
    {
        for (int row = row0; row < rowEnd; ++row)
        {
            const int i = clampToInt(row - rectTop);
            for (int column = column0; column < columnEnd; ++column)
            {
                const QZ_Pixel source = getPixel(clampToInt(column - rectLeft), i);
                QZ_Pixel destination = target->getPixel(column, row);
                destination.blend(source, QZ_Blend_Normal);
                target->setPixel(column, row, destination);
            }
        }
        return;
    }
    const int j0 = clampToInt(column0 - rectLeft);
    if (sameSize)
    {
        for (int row = row0; row < rowEnd; ++row)
        {
            const int sourceRow = QZ_truncInt(float(row - rectTop) * sy + 0.5f);
            float fx = float(j0) * sx + 0.5f;
            for (int column = column0; column < columnEnd; ++column, fx += sx)
            {
                const QZ_Pixel source = getPixel(QZ_truncInt(fx), sourceRow);
                QZ_Pixel destination = target->getPixel(column, row);
                destination.blend(source, mode);
                target->setPixel(column, row, destination);
            }
        }
        return;
    }
    for (int row = row0; row < rowEnd; ++row)
    {
        const float fy = float(row - rectTop) * sy;
        const int y0 = clampToInt(QZ_truncInt(fy));
        const int wy = QZ_truncByte((fy - float(y0)) * 255.0f);
        float fx = float(j0) * sx;
        for (int column = column0; column < columnEnd; ++column, fx += sx)
        {
            const int x0 = clampToInt(QZ_truncInt(fx));
            const int wx = QZ_truncByte((fx - float(x0)) * 255.0f);
            const QZ_Pixel p00 = getPixel(x0, y0);
            const QZ_Pixel p10 = getPixel(x0 + 1, y0);
            const QZ_Pixel p01 = getPixel(x0, y0 + 1);
            const QZ_Pixel p11 = getPixel(x0 + 1, y0 + 1);
            const int w00 = std::uint8_t(((255 - wx) * (255 - wy)) >> 8);
            const int w10 = std::uint8_t((wx * (255 - wy)) >> 8);
            const int w01 = std::uint8_t(((255 - wx) * wy) >> 8);
            const int w11 = std::uint8_t((wx * wy) >> 8);
            auto mix = [&](int b00, int b10, int b01, int b11) {
                return std::uint8_t(((b00 * w00 + 255) >> 8) + ((b10 * w10 + 255) >> 8) +
                                    ((b01 * w01 + 255) >> 8) + ((b11 * w11 + 255) >> 8));
            };
            const QZ_Pixel source{mix(p00.r, p10.r, p01.r, p11.r), mix(p00.g, p10.g, p01.g, p11.g),
                                  mix(p00.b, p10.b, p01.b, p11.b), mix(p00.a, p10.a, p01.a, p11.a)};
            QZ_Pixel destination = target->getPixel(column, row);
            destination.blend(source, mode);
            target->setPixel(column, row, destination);
        }
    }
}

namespace
{
float cubicKernel(float x, QZ_CubicKernel k)
{
    const float ax = std::fabs(x);
    const float b = k.b;
    const float c = k.c;
    if (ax < 1.0f)
        return ((12.0f - 9.0f * b - 6.0f * c) * ax * ax * ax + (-18.0f + 12.0f * b + 6.0f * c) * ax * ax +
                (6.0f - 2.0f * b)) *
               0.16666667f;
    if (ax < 2.0f)
        return ((-b - 6.0f * c) * ax * ax * ax + (6.0f * b + 30.0f * c) * ax * ax + (-12.0f * b - 48.0f * c) * ax +
                (8.0f * b + 24.0f * c)) *
               0.16666667f;
    return 0.0f;
}
} // namespace

void QZ_Context::resampleInto(QZ_Context* target, QZ_Rect* rect, int mode)
{
    if (!target || !rect)
        return;
    if (mode == 0)
        mode = target->getBlendMode();
    if (!getPixels() || !target->getPixels())
        return;
    const QZ_CubicKernel kernel = QZ_kernelOfScaleAlgorithm(scaleAlgorithm);
    const int left = QZ_truncInt(rect->x);
    const int top = QZ_truncInt(rect->y);
    // Columns and rows past the target's edge are never written: the walks stop there, and
    // a walk that never reaches the target from far above or left gives up.
    constexpr int kMaxWalk = 1 << 16;
    const int targetWidth = target->getWidth();
    const int targetHeight = target->getHeight();

    if ((rect->w == float(getWidth()) && rect->h == float(getHeight())) || scaleAlgorithm == 0)
    {
        const float sx = float(width) / rect->w;
        const float sy = float(height) / rect->h;
        float fy = 0.0f;
        for (int t = 0; float(t) < rect->h && std::int64_t(top) + t < targetHeight && t < kMaxWalk; ++t, fy += sy)
        {
            if (std::int64_t(top) + t < 0)
                continue;
            float fx = 0.0f;
            for (int i = 0; float(i) < rect->w && std::int64_t(left) + i < targetWidth && i < kMaxWalk; ++i, fx += sx)
            {
                if (std::int64_t(left) + i < 0)
                    continue;
                const QZ_Pixel source = getPixel(QZ_truncInt(fx), QZ_truncInt(fy));
                QZ_Pixel destination = target->getPixel(left + i, top + t);
                destination.blend(source, mode);
                target->setPixel(left + i, top + t, destination);
            }
        }
        return;
    }

    // Column weights once per call; the table holds kMaxColumns columns.
    const int columns = std::min(QZ_truncInt(rect->w), kMaxColumns);
    float* weights = getResampleWeights();
    int* firstTap = reinterpret_cast<int*>(weights + 4 * kMaxColumns);
    const float sx = float(width) / rect->w;
    float fx = 0.0f;
    for (int i = 0; i < columns; ++i, fx += sx)
    {
        const float l = fx - std::floor(fx);
        float* w = weights + 4 * i;
        w[0] = cubicKernel(l + 1.0f, kernel);
        w[1] = cubicKernel(l, kernel);
        w[2] = cubicKernel(1.0f - l, kernel);
        w[3] = cubicKernel(2.0f - l, kernel);
        firstTap[i] = clampToInt(std::int64_t(QZ_truncInt(fx)) - 1);
    }
    const int rows = QZ_truncInt(rect->h);
    const float sy = float(height) / rect->h;
    float fy = 0.0f;
    for (int t = 0; t < rows && std::int64_t(top) + t < targetHeight && t < kMaxWalk; ++t, fy += sy)
    {
        const int y0 = clampToInt(std::int64_t(QZ_truncInt(fy)) - 1);
        const float u = fy - std::floor(fy);
        const float rowWeight[4] = {cubicKernel(u + 1.0f, kernel), cubicKernel(u, kernel),
                                    cubicKernel(1.0f - u, kernel), cubicKernel(2.0f - u, kernel)};
        if (std::int64_t(top) + t < 0)
            continue;
        for (int i = 0; i < columns && std::int64_t(left) + i < targetWidth; ++i)
        {
            if (std::int64_t(left) + i < 0)
                continue;
            const float* columnWeight = weights + 4 * i;
            float sumR = 0.0f, sumG = 0.0f, sumB = 0.0f, sumA = 0.0f;
            for (int a = 0; a < 4; ++a)
            {
                for (int b = 0; b < 4; ++b)
                {
                    const QZ_Pixel p = getPixel(firstTap[i] + b, y0 + a);
                    const float w = rowWeight[a] * columnWeight[b];
                    sumR += float(p.r) * w;
                    sumG += float(p.g) * w;
                    sumB += float(p.b) * w;
                    sumA += float(p.a) * w;
                }
            }
            const float alpha = std::clamp(sumA, 0.0f, 255.0f);
            const QZ_Pixel source{QZ_truncByte(std::clamp(sumR, 0.0f, alpha)), QZ_truncByte(std::clamp(sumG, 0.0f, alpha)),
                                  QZ_truncByte(std::clamp(sumB, 0.0f, alpha)), QZ_truncByte(alpha)};
            QZ_Pixel destination = target->getPixel(left + i, top + t);
            destination.blend(source, mode);
            target->setPixel(left + i, top + t, destination);
        }
    }
}
