// The context's anti-aliased scan converters (non-zero winding, 4 sub-scanlines per pixel row,
// exact horizontal coverage) and the strokes built on them. Working memory is kept in the
// context, made at its first fill, so a fill allocates nothing and needs little stack.
#include "QZ_Context.h"

#include "QZ_STD.h"
#include "QZ_VectorMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
struct Edge
{
    float x0;
    float y0;
    float x1;
    float y1;
    float direction;
    bool finished;
};

struct Crossing
{
    float x;
    float direction;
};
static_assert(sizeof(Crossing) == sizeof(QZ_Point), "crossings live in the point scratch");

constexpr float kSentinelY = -5000.0f;
} // namespace

struct QZ_Context::FillScratch
{
    Edge edges[kMaxEdgeRecords];
    // One spare column: the span accumulator may touch column kMaxColumns.
    float partial[kMaxColumns + 1];
    float carry[kMaxColumns + 1];
    float coverage[kMaxColumns + 1];
    // The stroke's own copy of its polyline (closed with its first point) and its outline.
    QZ_Point strokePoints[kOutlineScratchPoints];
    QZ_Point outline[kOutlineScratchPoints];
};

QZ_Context::FillScratch* QZ_Context::getFillScratch()
{
    if (!fillScratch)
    {
        void* memory = QZ_ALLOC(sizeof(FillScratch));
        std::memset(memory, 0, sizeof(FillScratch));
        fillScratch = static_cast<FillScratch*>(memory);
    }
    return fillScratch;
}

float* QZ_Context::getResampleWeights()
{
    if (!resampleWeights)
    {
        const std::size_t bytes = sizeof(float) * 5 * kMaxColumns;
        resampleWeights = static_cast<float*>(QZ_ALLOC(bytes));
        std::memset(resampleWeights, 0, bytes);
    }
    return resampleWeights;
}

void QZ_Context::releaseScratch()
{
    if (fillScratch)
        QZ_FREE(fillScratch);
    if (resampleWeights)
        QZ_FREE(resampleWeights);
    fillScratch = nullptr;
    resampleWeights = nullptr;
}

namespace
{
int floorInt(float v)
{
    return QZ_truncInt(std::floor(v));
}
int ceilInt(float v)
{
    return QZ_truncInt(std::ceil(v));
}

// Adds the edge from a to b in device pixels, normalised downwards; horizontal ones are
// dropped. False when the table is full.
bool addEdge(Edge* edges, int& count, float ax, float ay, float bx, float by)
{
    // Horizontal edges cross no sample line; edges off the number line cannot be ordered.
    if (ay == by || !std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by))
        return true;
    if (count >= QZ_Context::kMaxEdges)
        return false;
    if (ay < by)
        edges[count++] = Edge{ax, ay, bx, by, 1.0f, false};
    else
        edges[count++] = Edge{bx, by, ax, ay, -1.0f, false};
    return true;
}

void addSentinels(Edge* edges, int count)
{
    for (int i = 0; i < 3; ++i)
        edges[count + i] = Edge{0.0f, kSentinelY, 0.0f, kSentinelY, 0.0f, false};
}

// Crossings of four edges with one sample line, the ends exchanged against the path routine
// so that x = x1 + (x0 - x1) * b / (b - a).
int crossFour(const Edge* e, float sample, float* x)
{
    const vfloat x0 = _mm_setr_ps(e[0].x1, e[1].x1, e[2].x1, e[3].x1);
    const vfloat y0 = _mm_setr_ps(e[0].y1, e[1].y1, e[2].y1, e[3].y1);
    const vfloat x1 = _mm_setr_ps(e[0].x0, e[1].x0, e[2].x0, e[3].x0);
    const vfloat y1 = _mm_setr_ps(e[0].y0, e[1].y0, e[2].y0, e[3].y0);
    vfloat out;
    const int mask = QZ_VectorMath::vf_scanLineIntersection(x0, y0, x1, y1, _mm_set1_ps(sample), &out);
    _mm_storeu_ps(x, out);
    return mask;
}

// The crossing of one edge, with the same arithmetic as one lane of crossFour.
bool crossOne(const Edge& e, float sample, float& x)
{
    const float a = e.y0 - sample;
    const float b = e.y1 - sample;
    if (!(a * b <= 0.0f && a != b))
        return false;
    x = e.x1 + ((e.x0 - e.x1) * b) / (b - a);
    return true;
}

// Adds the covered length of the span a..b of one sub-scanline to every pixel it touches.
void accumulateSpan(float* coverage, float a, float b)
{
    if (b < 0.0f || a > 3000.0f)
        return;
    if (a >= b)
    {
        QZ_STD::trace("out of order or same");
        return;
    }
    a = std::fmax(a, 0.0f);
    // A crossing far off to the right (huge coordinates) must still floor to a column; every
    // whole number this large ends the span alike.
    b = std::fmin(b, 1.0e9f);
    const int f = floorInt(a);
    int run = f;
    if (a > float(f))
    {
        coverage[f] += 1.0f - (a - float(f));
        run = f + 1;
    }
    const int h = floorInt(b);
    const int e = std::min(h, 4000);
    for (int k = run; k <= e; ++k)
        coverage[k] += 1.0f;
    coverage[e] -= 1.0f - (b - float(h));
}

// Walks a sorted crossing list with the non-zero rule and accumulates its spans.
void accumulateCrossings(float* coverage, const Crossing* list, int count)
{
    if (count < 2)
        return;
    float start = list[0].x;
    float winding = list[0].direction;
    for (int k = 1; k < count; ++k)
    {
        winding += list[k].direction;
        if (std::fabs(winding) < 0.1f)
        {
            accumulateSpan(coverage, start, list[k].x);
            if (k + 1 < count)
            {
                ++k;
                start = list[k].x;
                winding = list[k].direction;
            }
        }
    }
    if (std::fabs(winding) > 0.9f)
        QZ_STD::trace("Ugh, an uneven number of crossing lines on this");
}

// Removes the first pair of equal neighbours of a sorted edge list; returns the new count.
int removeBridge(Edge* edges, int count)
{
    for (int i = 0; i + 1 < count; ++i)
    {
        const Edge& p = edges[i];
        const Edge& q = edges[i + 1];
        if (p.x0 == q.x0 && p.y0 == q.y0 && p.x1 == q.x1 && p.y1 == q.y1)
        {
            QZ_STD::trace("found bridge segments");
            std::memmove(&edges[i], &edges[i + 2], sizeof(Edge) * std::size_t(count - i - 2));
            return count - 2;
        }
    }
    return count;
}
} // namespace

namespace
{
// Composes one pixel row from the summed coverage of its four sub-scanlines: a vertical
// gradient position per row, an optional shader per pixel, coverage-weighted source-over.
struct RowComposer
{
    QZ_Colour* paint;
    PathShader* shader;
    float originX;
    float originY;
    float boxTop;    // s * B.y
    float boxHeight; // s * B.h

    // Columns from..to-1; the coverage outside them is 0.
    void compose(QZ_Pixel* row, int y, float* coverage, int from, int to, int firstWritten) const
    {
        const float position = (float(y) - boxTop) / boxHeight;
        QZ_Colour colour;
        colour.setFromGradient(paint, position);
        const float alpha = colour.getAlpha();
        for (int j = from; j < to; ++j)
        {
            const float a = coverage[j] * 63.75f * alpha;
            if (a >= 1.0f && j >= firstWritten)
            {
                if (shader)
                {
                    colour.setFromGradient(paint, position);
                    const QZ_Point at{float(j) - originX + 0.5f, float(y) - originY + 0.5f};
                    shader->shade(&at, &colour);
                }
                const QZ_Pixel source{QZ_truncByte(colour.getRed() * a), QZ_truncByte(colour.getGreen() * a),
                                      QZ_truncByte(colour.getBlue() * a), QZ_truncByte(a)};
                row[j].blendNormal(source);
            }
            coverage[j] = 0.0f;
        }
    }
};

// The edges of a list of rings (closed by separators; the list's own end closes the last),
// scaled and moved to device coordinates, sorted by top and padded for the four-lane walk.
// False when there are more than the scratch holds.
bool collectRingEdges(const QZ_Point* points, int n, float s, float originX, float originY, Edge* edges,
                      int& edgeCount)
{
    // The list is closed by a separator after its last point, read here, never written.
    const QZ_Point separator{QZ_VectorMath::kRingSeparator, QZ_VectorMath::kRingSeparator};
    const int m = QZ_VectorMath::isSeparator(points[n - 1]) ? n : n + 1;
    auto at = [&](int k) -> const QZ_Point& { return k < n ? points[k] : separator; };

    QZ_Point ringStart = at(0);
    for (int i = 0; i < m - 1;)
    {
        const QZ_Point& p = at(i);
        QZ_Point end;
        if (QZ_VectorMath::isSeparator(at(i + 1)))
        {
            end = ringStart;
            i += 2;
            if (i < m)
                ringStart = at(i);
        }
        else
        {
            end = at(i + 1);
            i += 1;
        }
        if (!addEdge(edges, edgeCount, p.x * s + originX, p.y * s + originY, end.x * s + originX,
                     end.y * s + originY))
            return false;
    }
    std::sort(edges, edges + edgeCount, [](const Edge& a, const Edge& b) {
        return a.y0 < b.y0 || (a.y0 == b.y0 && a.y1 < b.y1);
    });
    addSentinels(edges, edgeCount);
    return true;
}

// Columns [first, end) of a row that a subsample row reached.
struct SpanColumns
{
    int first;
    int end;
};

// One subsample row's crossings: the winding left of column 0 and, per column, the partial
// cover of the crossing in it and the winding it carries on.
struct SubsampleRow
{
    int columns;
    float* partial;
    float* carry;
    float c = 0.0f;
    bool accumulated = false;
    int lowest = columns;
    int highest = -1;

    inline void cross(float x, float direction)
    {
        const int k = floorInt(x);
        if (k >= columns)
            return;
        if (k < 0)
            c += direction;
        else
        {
            partial[k] += (1.0f - (x - float(k))) * direction;
            carry[k] += direction;
            lowest = std::min(lowest, k);
            highest = std::max(highest, k);
        }
        accumulated = true;
    }

    // Adds the row's cover to the pixel row's and clears the row for the next.
    inline SpanColumns addCoverage(float* coverage)
    {
        // Columns where nothing crossed and the winding is 0 add nothing: the walk covers
        // the crossed columns and goes on only while the winding is not 0.
        const int first = c != 0.0f ? 0 : lowest;
        int j = first;
        for (; j < columns && (j <= highest || c != 0.0f); ++j)
        {
            coverage[j] += std::fmin(std::fabs(partial[j] + c), 1.0f);
            c += carry[j];
            partial[j] = carry[j] = 0.0f;
        }
        return {first, j};
    }
};

// Crosses the active edges with the subsample line, four at a time, until the first edge that
// starts below it; edges found ended are marked, and many of them retired from the front.
inline void crossEdges(Edge* edges, int edgeCount, float sample, int& active, int& finishedCount,
                       SubsampleRow& row)
{
    for (int g = active; g < edgeCount; g += 4)
    {
        if (edges[g].y0 >= sample)
        {
            if (finishedCount > 100)
            {
                // Retire finished edges: keep the unfinished ones, in order, next to g.
                int keep = g;
                for (int e = g - 1; e >= active; --e)
                    if (!edges[e].finished)
                        edges[--keep] = edges[e];
                active = keep;
                finishedCount = 0;
            }
            break;
        }
        float x[4];
        const int mask = crossFour(&edges[g], sample, x);
        if (mask == 0)
        {
            if (row.accumulated)
            {
                for (int e = g; e < g + 4; ++e)
                {
                    if (edges[e].y1 < sample && !edges[e].finished)
                    {
                        edges[e].finished = true;
                        ++finishedCount;
                    }
                }
            }
            continue;
        }
        for (int lane = 0; lane < 4; ++lane)
            if (mask & (1 << lane))
                row.cross(x[lane], edges[g + lane].direction);
    }
}
} // namespace

QZ_Context::FillScratch* QZ_Context::beginFill(QZ_Point* points, int n, QZ_Rect& box)
{
    if (!getPixels() || !points || n < 3)
        return nullptr;
    if (!paint)
    {
        QZ_STD::trace("PaintColour is NULL");
        setPaint(&solidColour);
    }
    box.setToPoints(points, n);
    box.x += originX;
    box.y += originY;
    return getFillScratch();
}

int QZ_Context::fillPolygon(QZ_Point* points, int n, PathShader* shader)
{
    const float s = getScale();
    const QZ_Rect corners = clip.getCorners();
    // The clip is in drawing coordinates, so it moves with the origin like the vertices.
    const int cx0 = QZ_truncInt(corners.x * s + originX);
    const int cy0 = QZ_truncInt(corners.y * s + originY);
    const int cx1 = ceilInt(corners.w * s + originX);
    const int cy1 = ceilInt(corners.h * s + originY);
    QZ_Rect box;
    FillScratch* scratch = beginFill(points, n, box);
    if (!scratch)
        return 0;
    QZ_Pixel* image = getPixels();
    Edge* edges = scratch->edges;
    int edgeCount = 0;
    if (!collectRingEdges(points, n, s, originX, originY, edges, edgeCount))
    {
        QZ_STD::trace("WARNING: polygon of more than %d edges not filled", kMaxEdges);
        return 0;
    }

    const int columns = std::min({getWidth(), cx1, kMaxColumns});
    float* partial = scratch->partial;
    float* carry = scratch->carry;
    float* coverage = scratch->coverage;
    for (int j = 0; j < columns; ++j)
        partial[j] = carry[j] = coverage[j] = 0.0f;

    int top = floorInt(s * box.y);
    if (top >= cy1)
        return 0;
    top = std::max(top, cy0);
    int bottom = ceilInt(s * (box.y + box.h));
    if (bottom < cy0)
        return 0;
    bottom = std::min(bottom, cy1);
    top = std::max(top, 0);
    bottom = std::min(bottom, getHeight());
    if (top >= bottom)
        return 0;

    const RowComposer composer{paint, shader, originX, originY, s * box.y, s * box.h};
    const int rowLength = getWidth();
    int active = 0;
    int finishedCount = 0;
    bool rowDrawn = false;
    int rowFrom = columns; // columns of the row whose coverage may be above 0
    int rowTo = 0;
    for (int u = 4 * top; u < 4 * bottom; ++u)
    {
        const float sample = (float(u) + 0.5f) * 0.25f;
        SubsampleRow crossed{columns, partial, carry};
        crossEdges(edges, edgeCount, sample, active, finishedCount, crossed);
        if (crossed.accumulated)
        {
            const SpanColumns span = crossed.addCoverage(coverage);
            rowFrom = std::min(rowFrom, span.first);
            rowTo = std::max(rowTo, span.end);
            rowDrawn = true;
        }
        if ((u & 3) == 3 && rowDrawn)
        {
            const int y = u >> 2;
            composer.compose(image + std::size_t(y) * std::size_t(rowLength), y, coverage, rowFrom, rowTo, cx0);
            rowDrawn = false;
            rowFrom = columns;
            rowTo = 0;
        }
    }
    return 0;
}

void QZ_Context::fillPolygonB(QZ_Point* points, int n, PathShader* shader)
{
    fillWithCrossingLists(points, n, shader, true);
}

void QZ_Context::fillPolygonC(QZ_Point* points, int n, PathShader* shader)
{
    fillWithCrossingLists(points, n, shader, false);
}

// The two crossing-list scan converters: edges from every point to the next and from the last
// to the first (no ring separators), no clip, spans of sorted crossing lists. Sorted by top,
// the edges are examined from a start index that moves past finished ones; sorted by
// midpoint, all of them in groups of four.
void QZ_Context::fillWithCrossingLists(QZ_Point* points, int n, PathShader* shader, bool sortedByTop)
{
    QZ_Rect box;
    FillScratch* scratch = beginFill(points, n, box);
    if (!scratch)
        return;
    QZ_Pixel* image = getPixels();
    const float s = getScale();
    Edge* edges = scratch->edges;
    int edgeCount = 0;
    for (int i = 0; i < n; ++i)
    {
        const QZ_Point& p = points[i];
        const QZ_Point& q = points[i + 1 < n ? i + 1 : 0];
        if (!addEdge(edges, edgeCount, p.x * s + originX, p.y * s + originY, q.x * s + originX, q.y * s + originY))
        {
            QZ_STD::trace("WARNING: polygon of more than %d edges not filled", kMaxEdges);
            return;
        }
    }
    if (sortedByTop)
        std::sort(edges, edges + edgeCount, [](const Edge& a, const Edge& b) {
            return a.y0 < b.y0 || (a.y0 == b.y0 && a.y1 < b.y1);
        });
    else
        std::sort(edges, edges + edgeCount,
                  [](const Edge& a, const Edge& b) { return a.x0 + a.x1 < b.x0 + b.x1; });
    edgeCount = removeBridge(edges, edgeCount);
    addSentinels(edges, edgeCount);

    const int imageWidth = getWidth();
    const int columns = std::min(imageWidth, kMaxColumns);
    float* coverage = scratch->coverage;
    std::fill(coverage, coverage + kMaxColumns + 1, 0.0f);

    const int top = std::max(floorInt(s * box.y), 0);
    const int bottom = std::min(ceilInt(s * (box.y + box.h)), getHeight());
    if (top >= bottom)
        return;
    const RowComposer composer{paint, shader, originX, originY, s * box.y, s * box.h};
    Crossing* crossings = reinterpret_cast<Crossing*>(crossingScratch);
    int start = 0;
    bool rowDrawn = false;
    for (int u = 4 * top; u < 4 * bottom; ++u)
    {
        const float sample = (float(u) + 0.5f) * 0.25f;
        int count = 0;
        bool increasing = true;
        auto keep = [&](float x, float direction) {
            if (count >= kCrossingScratchPoints || std::isnan(x))
                return;
            if (count > 0 && x < crossings[count - 1].x)
                increasing = false;
            crossings[count++] = Crossing{x, direction};
        };
        if (sortedByTop)
        {
            if (start < edgeCount && edges[start].y0 <= sample)
            {
                for (int e = start; e < edgeCount; ++e)
                {
                    if (edges[e].y0 >= sample)
                        continue;
                    if (e == start && edges[e].y1 < sample)
                        ++start;
                    float x;
                    if (crossOne(edges[e], sample, x) && x >= -2000.0f && x <= float(imageWidth))
                        keep(x, edges[e].direction);
                }
            }
            std::stable_sort(crossings, crossings + count,
                             [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
        }
        else
        {
            for (int g = 0; g < edgeCount; g += 4)
            {
                float x[4];
                const int mask = crossFour(&edges[g], sample, x);
                for (int lane = 0; lane < 4; ++lane)
                    if (mask & (1 << lane))
                        keep(x[lane], edges[g + lane].direction);
            }
            if (!increasing)
                std::stable_sort(crossings, crossings + count,
                                 [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
        }
        if (count >= 2)
        {
            accumulateCrossings(coverage, crossings, count);
            rowDrawn = true;
        }
        if ((u & 3) == 3 && rowDrawn)
        {
            const int y = u >> 2;
            composer.compose(image + std::size_t(y) * std::size_t(imageWidth), y, coverage, 0, columns, 0);
            rowDrawn = false;
        }
    }
}

int QZ_Context::strokePolyline(QZ_Point* points, int n, float w, bool closed)
{
    if (!points || n < 2)
        return 0;
    FillScratch* scratch = getFillScratch();
    // Room for the closing point; an outline of this many points could not fit anyway.
    if (n > kOutlineScratchPoints - 1)
    {
        QZ_STD::trace("WARNING: polyline of %d points not stroked", n);
        return 0;
    }
    QZ_Point* path = scratch->strokePoints;
    std::memcpy(path, points, sizeof(QZ_Point) * std::size_t(n));
    if (closed && (points[0].x != points[n - 1].x || points[0].y != points[n - 1].y))
        path[n++] = points[0];
    n = QZ_VectorMath::simplifyPath(path, n, 0.3f, 0.05f);
    if (n < 2)
        return 0; // shorter than a step: nothing to stroke
    QZ_Point* outline = scratch->outline;
    std::fill_n(outline, kOutlineScratchPoints, QZ_Point{});
    int count = kOutlineScratchPoints;
    QZ_VectorMath::outlinePolyline(path, n, w * 0.5f, 0, outline, &count);
    return fillPolygon(outline, count, nullptr);
}

int QZ_Context::strokeRect(QZ_Rect* rect, float w)
{
    QZ_Point corners[6] = {{rect->x, rect->y},
                           {rect->x, rect->y + rect->h},
                           {rect->x + rect->w, rect->y + rect->h},
                           {rect->x + rect->w, rect->y},
                           {rect->x, rect->y},
                           {}};
    if (paint && paint->isGradient())
        return strokePolylineWithColour(corners, 4, w, true, paint);
    return strokePolyline(corners, 5, w, true);
}

namespace
{
// The sine polynomial of the circle stroke, in single precision.
float circleSine(float t)
{
    const float t2 = t * t;
    const float t4 = t2 * t2;
    const float t6 = t4 * t2;
    const float t8 = t4 * t4;
    return t * (1.0f - 0.16666667f * t2 + 0.008333334f * t4 - 0.0001984127f * t6 + 2.7557319e-6f * t8);
}
} // namespace

int QZ_Context::strokeCircle(QZ_Point* centre, float radius, float w)
{
    int k = QZ_truncInt(radius);
    k = std::clamp(k, 1, 64);
    const float step = 1.5707964f / float(k);
    float theta = 0.0f;
    for (int i = 0; i < k; ++i)
    {
        const float sine = radius * circleSine(theta);
        const float cosine = radius * (1.0f - std::fabs(1.0f - circleSine(1.5707964f - theta)));
        outlineScratch[i] = {centre->x + sine, centre->y + cosine};
        outlineScratch[k + i] = {centre->x + cosine, centre->y - sine};
        outlineScratch[2 * k + i] = {centre->x - sine, centre->y - cosine};
        outlineScratch[3 * k + i] = {centre->x - cosine, centre->y + sine};
        theta += step;
    }
    return strokePolyline(outlineScratch, 4 * k, w, true);
}
