// Outline generators of the vector shapes: rounded rectangle, star and tick marks.
#include "QZ_ShapePaths.h"

#include "QZ_Pixel.h"

#include <cmath>

namespace
{
constexpr float kPi = 3.1415927f;
constexpr float kDegToRad = kPi / 180.0f;
} // namespace

int makeRoundRectPath(QZ_Point* points, const QZ_Rect& rect, float radius)
{
    const float x = rect.x, y = rect.y, w = rect.w, h = rect.h;
    // The negated test also catches NaN, which "radius < 2" would let through to the truncation
    // below.
    if (!(radius >= 2.0f))
    {
        points[0] = {x, y};
        points[1] = {x, y + h};
        points[2] = {x + w, y + h};
        points[3] = {x + w, y};
        return 4;
    }
    int m = QZ_truncInt(radius);
    if (m < 2)
        m = 2;
    // The limit is on the points per arc, not on the radius, which is used in full below. Four
    // arcs of 63 points give the 252 that callers size their arrays for.
    if (m > 63)
        m = 63;
    // Both ends of an arc are among its m points, so m - 1 steps span the quarter turn. A radius
    // of 5 gives 5 points per arc, 22.5 degrees apart, 20 in all.
    const float delta = 1.5707964f / float(m - 1);
    const double r = radius;
    QZ_Point* p = points;
    // Top-left, from the left edge up to the top edge.
    for (int i = 0; i < m; ++i)
    {
        // The first point is (x, y + radius) and the last (x + radius, y). The next three loops
        // swap sine and cosine and their signs so that each arc starts where a straight side ends;
        // the sides themselves are just the gaps between arcs.
        const double a = double(float(i) * delta);
        *p++ = {float(double(x + radius) - std::cos(a) * r), float(double(y + radius) - std::sin(a) * r)};
    }
    for (int i = 0; i < m; ++i)
    {
        const double a = double(float(i) * delta);
        *p++ = {float(double(x + w - radius) + std::sin(a) * r), float(double(y + radius) - std::cos(a) * r)};
    }
    for (int i = 0; i < m; ++i)
    {
        const double a = double(float(i) * delta);
        *p++ = {float(double(x + w - radius) + std::cos(a) * r), float(double(y + h - radius) + std::sin(a) * r)};
    }
    for (int i = 0; i < m; ++i)
    {
        const double a = double(float(i) * delta);
        *p++ = {float(double(x + radius) - std::sin(a) * r), float(double(y + h - radius) + std::cos(a) * r)};
    }
    return 4 * m;
}

int makeStarPath(QZ_Point* points, float cx, float cy, float R, float cr, float bow, float rotation, int N)
{
    // Fewer edges would divide by zero, more would not fit the 600-point buffer.
    if (N < QZ_ShapePaths::kMinStarEdges || N > QZ_ShapePaths::kMaxStarEdges)
        return 0;
    const float step = 6.2831855f / float(N);
    // The inner angle of a regular N-gon; kPi - interior is the turn at a corner. For N = 5 that
    // is 108 and 72 degrees.
    const float interior = float(N - 2) * kPi / float(N);
    int m = QZ_truncInt(cr * bow);
    if (m > 10)
        m = 10;
    float arcStep = 0.0f;
    // With cr = 4 and bow = 1 on five corners, m is 4 and the 72-degree sweep is cut into three
    // steps of 24. With m of 1 or less there is no arc to divide, and cr = 0 puts one sharp point
    // on R itself.
    if (m > 1)
        arcStep = (kPi - interior) * bow / float(m - 1);
    else
        cr = 0.0f;
    const float halfSweep = (kPi - interior) * bow * 0.5f;
    int count = 0;
    for (int i = 0; i < N; ++i)
    {
        const float base = float(i) * step;
        const float a = base + rotation;
        // The arc's centre lies cr inside R, so the rounded tip just reaches R.
        const double Cx = double(cx) + std::cos(double(a)) * double(R - cr);
        const double Cy = double(cy) + std::sin(double(a)) * double(R - cr);
        if (m <= 1)
        {
            points[count++] = {float(Cx), float(Cy)};
            continue;
        }
        float t = 0.0f;
        for (int j = 0; j < m; ++j)
        {
            // t leaves the rotation out, since the span below compares it with the next corner's
            // start angle, also taken without rotation.
            t = float(j) * arcStep + base - halfSweep;
            const double angle = double(t + rotation);
            points[count++] = {float(Cx + std::cos(angle) * cr), float(Cy + std::sin(angle) * cr)};
        }
        if (bow > 1.0f)
        {
            const QZ_Point P = points[count - 1];
            // The angle from this arc's end to the next arc's start, equal to step * (1 - bow) and
            // so negative here: -36 degrees for N = 5 and bow = 1.5. The edge arc therefore turns
            // the opposite way to the corners. m is at least 2 at this point, so the division
            // below holds.
            const float span = float(i + 1) * step - halfSweep - t;
            const float spanStep = span / float(m - 1);
            const float halfSpan = span * 0.5f;
            const double mu = double(step * 0.5f + a);
            const double c1 = std::cos(mu), s1 = std::sin(mu);
            const double lambda = double(t + rotation);
            const double c2 = std::cos(lambda), s2 = std::sin(lambda);
            // k is the distance from P along the corner arc's last direction to the ray through
            // the middle of the edge. That crossing, Q, is the centre of the edge arc and k its
            // radius, so the edge leaves the corner without a kink.
            const double k = (double(P.x - cx) * s1 - double(P.y - cy) * c1) / (s2 * c1 - c2 * s1);
            const double Qx = double(P.x) + k * c2;
            const double Qy = double(P.y) + k * s2;
            for (int j = 0; j < m; ++j)
            {
                // The first point falls on P again and the last on the next corner's first point,
                // so neighbouring points coincide.
                const double phi =
                    double(rotation + kPi + (float(i) + 0.5f) * step + float(j) * spanStep - halfSpan);
                points[count++] = {float(Qx + std::cos(phi) * k), float(Qy + std::sin(phi) * k)};
            }
        }
    }
    return count;
}

int makeTickPolygon(QZ_Point* points, float cx, float cy, float alpha, float outer, float inner, float width,
                    int shape)
{
    // (sin, -cos) is the direction of alpha: 0 points up and 90 to the right.
    const double s = std::sin(double(alpha * kDegToRad));
    const double c = std::cos(double(alpha * kDegToRad));
    if (shape == 0)
    {
        const double across = double((alpha + 90.0f) * kDegToRad);
        const double dx = std::sin(across) * double(width * 0.5f);
        const double dy = -std::cos(across) * double(width * 0.5f);
        const double ix = cx + s * inner, iy = cy - c * inner;
        const double ox = cx + s * outer, oy = cy - c * outer;
        // Both inner corners come first, then the outer ones starting from the same side, so the
        // outline does not cross itself.
        points[0] = {float(ix + dx), float(iy + dy)};
        points[1] = {float(ix - dx), float(iy - dy)};
        points[2] = {float(ox - dx), float(oy - dy)};
        points[3] = {float(ox + dx), float(oy + dy)};
        return 4;
    }
    if (shape == 1)
    {
        const double Dx = cx + s * inner, Dy = cy - c * inner;
        // The number of points grows with the dot's radius: 4 gives 8 points, 45 degrees apart.
        int n = QZ_truncInt(outer * 2.0f);
        if (n < 5)
            n = 5;
        if (n > 30)
            n = 30;
        float beta = 0.0f;
        const float betaStep = 360.0f / float(n);
        for (int k = 0; k < n; ++k, beta += betaStep)
        {
            const double b = double(beta * kDegToRad);
            points[k] = {float(Dx + std::sin(b) * outer), float(Dy - std::cos(b) * outer)};
        }
        return n;
    }
    return 0;
}
