// The waveset editor's input: points, rubber band, weights and table drawing, the point
// insert and remove that keeps the other waves' shapes, the menus and their commands.
#include "QZ_View_Multipoint.h"

#include "QZ_MenuItem.h"
#include "QZ_PlatformUiTypes.h"
#include "QZ_STD.h"
#include "QZ_ViewMan.h"
#include "QZ_View_MultiOrder.h"
#include "QZ_WavesetCurve.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace
{
constexpr int kContextClick = 2;
constexpr int kControl = 4;
constexpr int kAlt = 8;
constexpr int kMenuCommand = 5;

// Process-wide copy of a waveset, shared with the copy and paste commands of every editor.
struct CopyBuffers
{
    QZ_WavesetCurves curves{};
    QZ_WavesetTables tables{};
    bool filled = false;
};
CopyBuffers& copyBuffers()
{
    static CopyBuffers buffers;
    return buffers;
}

void addItem(QZ_ViewMan* viewMan, int command, const char* text)
{
    viewMan->addMenuItem(0, (command << 16) | kMenuCommand, text, 0, 0, nullptr);
}

void addSeparator(QZ_ViewMan* viewMan)
{
    viewMan->addMenuItem(0, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
}

bool inside(const QZ_Rect& r, const QZ_Point& p)
{
    return p.x >= r.x && p.x < r.x + r.w && p.y >= r.y && p.y < r.y + r.h;
}
} // namespace

bool QZ_View_Multipoint::isCopyBufferFilled()
{
    return copyBuffers().filled;
}

// --- selection and geometry --------------------------------------------------------------------------------

void QZ_View_Multipoint::clearSelection()
{
    std::fill(std::begin(selected), std::end(selected), false);
    numSelected = 0;
}

void QZ_View_Multipoint::selectOnly(int i)
{
    clearSelection();
    if (i >= 0 && i < kQZ_WavesetMaxPoints)
    {
        selected[i] = true;
        numSelected = 1;
    }
}

QZ_Point QZ_View_Multipoint::pointPosition(int wave, int i) const
{
    const QZ_Rect plot = getPlotRect();
    const int count = std::clamp<int>(curves.count, kQZ_WavesetMinPoints, kQZ_WavesetMaxPoints);
    float x = 1.0f;
    float y = curves.y[wave][0];
    if (i < count)
    {
        x = curves.x[wave][i];
        y = curves.y[wave][i];
    }
    else if (editMode == kOneShotCurves)
        y = 1.0f;
    return QZ_Point{plot.x + x * plot.w, plot.y + (y + 1.0f) * plot.h / 2.0f};
}

int QZ_View_Multipoint::hitPoint(const QZ_Point& point) const
{
    const QZ_Rect plot = getPlotRect();
    for (int i = 0; i <= curves.count; ++i)
    {
        QZ_Point p = pointPosition(currentWave, i);
        if (i == curves.count)
            p.y = plot.y + (curves.y[currentWave][0] + 1.0f) * plot.h / 2.0f;
        if (point.x >= p.x - 2.0f && point.x <= p.x + 3.0f && point.y >= p.y - 2.0f && point.y <= p.y + 3.0f)
            return i;
    }
    return -1;
}

void QZ_View_Multipoint::computeMovementBox(const QZ_Point& press)
{
    const QZ_Rect plot = getPlotRect();
    float dxMin = -1.0f, dxMax = 1.0f, dyMin = -2.0f, dyMax = 2.0f;
    for (int i = 0; i < curves.count; ++i)
    {
        if (!selected[i])
            continue;
        const float x = curves.x[currentWave][i];
        const float y = curves.y[currentWave][i];
        if (i != 0)
        {
            dxMin = std::max(dxMin, -x);
            dxMax = std::min(dxMax, 1.0f - x);
        }
        dyMin = std::max(dyMin, -(y + 1.0f));
        dyMax = std::min(dyMax, 2.0f - (y + 1.0f));
    }
    movementBox = QZ_Rect{press.x + dxMin * plot.w, press.y + dyMin * plot.h / 2.0f, (dxMax - dxMin) * plot.w,
                          (dyMax - dyMin) * plot.h / 2.0f};
}

void QZ_View_Multipoint::swapPoints(int wave, int i, int j)
{
    std::swap(curves.x[wave][i], curves.x[wave][j]);
    std::swap(curves.y[wave][i], curves.y[wave][j]);
    std::swap(curves.inWeight[wave][i], curves.inWeight[wave][j]);
    std::swap(curves.outWeight[wave][i], curves.outWeight[wave][j]);
    if (wave == currentWave)
        std::swap(selected[i], selected[j]);
}

// --- insert and remove --------------------------------------------------------------------------------------

bool QZ_View_Multipoint::insertPoint(float x, float y)
{
    if (curves.count >= kQZ_WavesetMaxPoints)
        return false;
    x = std::clamp(x, 0.001f, 0.999f);
    y = std::clamp(y, -1.0f, 1.0f);
    const int n = curves.count;
    clearSelection();
    selected[n] = true;
    numSelected = 1;
    for (int w = 0; w < kQZ_WavesetWaves; ++w)
    {
        // The other waves take their own level at x, so their shape stays.
        const float level = w == currentWave ? y : QZ_WavesetCurve::ofWave(curves, w, editMode).levelAt(x);
        curves.x[w][n] = x;
        curves.y[w][n] = level;
        curves.inWeight[w][n] = 0.0f;
        curves.outWeight[w][n] = 0.0f;
        for (int i = n; i > 1 && curves.x[w][i - 1] > curves.x[w][i]; --i)
            swapPoints(w, i - 1, i);
    }
    curves.count = n + 1;
    return true;
}

bool QZ_View_Multipoint::removePoint(int i)
{
    if (curves.count <= kQZ_WavesetMinPoints || i <= 0 || i >= curves.count)
        return false;
    if (selected[i])
    {
        selected[i] = false;
        --numSelected;
    }
    for (int w = 0; w < kQZ_WavesetWaves; ++w)
    {
        for (int k = i; k + 1 < curves.count; ++k)
            swapPoints(w, k, k + 1);
        markWaveChanged(w);
    }
    --curves.count;
    return true;
}

// --- mouse --------------------------------------------------------------------------------------------------

bool QZ_View_Multipoint::mouseDown(const QZ_Point& point, int modifiers)
{
    const QZ_Rect plot = getPlotRect();
    lastMouse = point;
    anchor = point;
    if (editMode == kSampleTables)
    {
        if (modifiers & kContextClick)
        {
            buildTableMenu(point);
            return false;
        }
        dragFlags = (modifiers & kAlt) ? 2 : (modifiers & kControl) ? 1 : 0;
        tableDrawing = true;
        lastSampleIndex = -1;
        if (inside(plot, point))
            applyTableDrag(point);
        return true;
    }

    const int hit = hitPoint(point);
    const int index = hit == curves.count ? 0 : hit;
    if (modifiers & kContextClick)
    {
        if ((modifiers & kAlt) && hit > 0 && hit < curves.count)
        {
            if (curves.count > kQZ_WavesetMinPoints && removePoint(hit))
                sendCurves();
            return false;
        }
        if ((modifiers & kAlt) && hit < 0)
        {
            if (curves.count < kQZ_WavesetMaxPoints &&
                insertPoint((point.x - plot.x) / plot.w, (point.y - plot.y) / plot.h * 2.0f - 1.0f))
            {
                sendCurves();
                markAllWavesChanged();
            }
            return false;
        }
        buildCurveMenu(point, hit);
        return false;
    }
    if (hit < 0)
    {
        if (!(modifiers & QZ_Platform::kModifierShift))
            clearSelection();
        rubberBandActive = true;
        rubberBand = QZ_Rect{point.x - 1.0f, point.y - 1.0f, 2.0f, 2.0f};
        invalidate();
        return true;
    }
    if (modifiers & QZ_Platform::kModifierShift)
    {
        selected[index] = !selected[index];
        numSelected += selected[index] ? 1 : -1;
        invalidate();
        return false;
    }
    if (!selected[index])
        selectOnly(index);
    dragFlags = ((modifiers & kControl) ? 1 : 0) | ((modifiers & kAlt) ? 2 : 0);
    pointGrabbed = true;
    computeMovementBox(point);
    invalidate();
    return true;
}

void QZ_View_Multipoint::mouseDrag(const QZ_Point& point)
{
    if (editMode == kSampleTables)
    {
        if (tableDrawing)
            applyTableDrag(point);
        return;
    }
    if (rubberBandActive)
    {
        rubberBand = QZ_Rect{std::min(anchor.x, point.x) - 1.0f, std::min(anchor.y, point.y) - 1.0f,
                             std::fabs(point.x - anchor.x) + 2.0f, std::fabs(point.y - anchor.y) + 2.0f};
        invalidate();
        return;
    }
    if (pointGrabbed)
        applyCurveDrag(point);
}

void QZ_View_Multipoint::applyCurveDrag(const QZ_Point& point)
{
    const QZ_Rect plot = getPlotRect();
    const int w = currentWave;
    if (dragFlags != 0)
    {
        const float dy = lastMouse.y - point.y;
        for (int i = 0; i < curves.count; ++i)
        {
            if (!selected[i])
                continue;
            if (dragFlags & 1)
                curves.inWeight[w][i] = std::clamp(curves.inWeight[w][i] - dy * 0.01f, -1.0f, 1.0f);
            if (dragFlags & 2)
                curves.outWeight[w][i] = std::clamp(curves.outWeight[w][i] - dy * 0.01f, -1.0f, 1.0f);
        }
        sendCurves();
        lastMouse = point;
        return;
    }
    const float mx = std::clamp(point.x, movementBox.x, movementBox.x + movementBox.w);
    const float my = std::clamp(point.y, movementBox.y, movementBox.y + movementBox.h);
    const float dx = lastMouse.x - mx;
    const float dy = lastMouse.y - my;
    if (dx == 0.0f && dy == 0.0f)
        return;
    const float moveX = -dx / plot.w;
    const float moveY = -2.0f * dy / plot.h;
    // The lowest point not yet moved goes next; points trade places as they pass each other.
    bool pending[kQZ_WavesetMaxPoints];
    std::copy(std::begin(selected), std::end(selected), pending);
    for (;;)
    {
        int i = 0;
        while (i < curves.count && !pending[i])
            ++i;
        if (i >= curves.count)
            break;
        pending[i] = false;
        const auto trade = [&](int a, int b) {
            swapPoints(w, a, b);
            std::swap(pending[a], pending[b]);
        };
        if (i == 0)
            curves.x[w][0] = 0.0f;
        else if (moveX > 0.0f)
        {
            curves.x[w][i] = std::min(curves.x[w][i] + moveX, 1.0f);
            for (; i + 1 < curves.count && curves.x[w][i] > curves.x[w][i + 1]; ++i)
                trade(i, i + 1);
        }
        else if (moveX < 0.0f)
        {
            curves.x[w][i] = std::max(curves.x[w][i] + moveX, 0.0f);
            for (; i > 1 && curves.x[w][i - 1] > curves.x[w][i]; --i)
                trade(i - 1, i);
        }
        curves.y[w][i] = std::clamp(curves.y[w][i] + moveY, -1.0f, 1.0f);
    }
    sendCurves();
    lastMouse = QZ_Point{mx, my};
}

void QZ_View_Multipoint::applyTableDrag(const QZ_Point& point)
{
    const QZ_Rect plot = getPlotRect();
    if (!(point.x >= plot.x && point.x < plot.x + plot.w) || plot.w <= 0.0f || plot.h <= 0.0f)
        return;
    const float position = (point.x - plot.x) * 127.0f / plot.w;
    if (!(position >= 0.0f && position < static_cast<float>(kQZ_WavesetTableSize)))
        return;
    const int j = static_cast<int>(position);
    const float half = plot.h / 2.0f;
    float v = std::clamp(((plot.y + half) - point.y) / half, -1.0f, 1.0f);
    if (dragFlags == 2)
        v = 0.0f;
    float* samples = tables.samples[currentWave];
    samples[j] = v;
    if (lastSampleIndex >= 0 && lastSampleIndex != j)
    {
        const float end = samples[lastSampleIndex];
        const int span = lastSampleIndex - j;
        const int step = span > 0 ? 1 : -1;
        for (int k = j + step; k != lastSampleIndex; k += step)
            samples[k] = v + (end - v) * static_cast<float>(k - j) / static_cast<float>(span);
    }
    if (dragFlags != 1 || lastSampleIndex < 0)
        lastSampleIndex = j;
    sendTables();
}

void QZ_View_Multipoint::mouseUp(const QZ_Point& point)
{
    if (editMode == kSampleTables)
    {
        if (tableDrawing)
        {
            applyTableDrag(point);
            markWaveChanged(currentWave);
        }
        tableDrawing = false;
        dragFlags = 0;
        return;
    }
    if (rubberBandActive)
    {
        mouseDrag(point);
        const QZ_Rect band = rubberBand;
        for (int i = 0; i <= curves.count; ++i)
        {
            const int index = i == curves.count ? 0 : i;
            if (!selected[index] && inside(band, pointPosition(currentWave, i)))
            {
                selected[index] = true;
                ++numSelected;
            }
        }
        rubberBandActive = false;
        invalidate();
    }
    else if (pointGrabbed)
    {
        applyCurveDrag(point);
        markWaveChanged(currentWave);
    }
    pointGrabbed = false;
    dragFlags = 0;
}

// --- menus ----------------------------------------------------------------------------------------------------

void QZ_View_Multipoint::buildCurveMenu(const QZ_Point& point, int hit)
{
    if (!viewMan)
        return;
    menuPosition = point;
    menuPoint = hit == curves.count ? 0 : hit;
    viewMan->beginMenu(this, point, 0);
    if (hit < 0 && curves.count <= 31)
    {
        addItem(viewMan, 35, "insert point");
        addSeparator(viewMan);
    }
    else if (hit > 0 && hit < curves.count && curves.count >= 5)
    {
        addItem(viewMan, 36, "remove point");
        addSeparator(viewMan);
    }
    const bool none = numSelected == 0;
    addItem(viewMan, 40, none ? "all smooth" : "smooth selected");
    addItem(viewMan, 41, none ? "all linear" : "linear selected");
    addItem(viewMan, 42, none ? "all peaks" : "peaks selected");
    addSeparator(viewMan);
    addItem(viewMan, 45, "distribute all");
    addItem(viewMan, 46, numSelected < 3 ? "clear" : "line up selected");
    addSeparator(viewMan);
    addItem(viewMan, 32, "copy waveset");
    if (copyBuffers().filled)
        addItem(viewMan, 33, "paste waveset");
    addSeparator(viewMan);
    buildContextMenu(0);
    viewMan->runMenu();
}

void QZ_View_Multipoint::buildTableMenu(const QZ_Point& point)
{
    if (!viewMan)
        return;
    menuPosition = point;
    viewMan->beginMenu(this, point, 0);
    addItem(viewMan, 50, "blur");
    addItem(viewMan, 51, "sharpen");
    addItem(viewMan, 52, "maximize");
    addSeparator(viewMan);
    addItem(viewMan, 32, "copy waveset");
    if (copyBuffers().filled)
        addItem(viewMan, 33, "Paste waveset");
    viewMan->runMenu();
}

bool QZ_View_Multipoint::handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry)
{
    if (menuValue == 0 && index != 0 && entry && (entry->value & 0xFFFF) == kMenuCommand)
    {
        const int command = static_cast<int>(static_cast<std::uint32_t>(entry->value) >> 16);
        runCommand(command);
        if (command > kFollowSelect)
            return true;
    }
    return QZ_ViewControl::handleMenuCommand(point, menuValue, index, entry);
}

void QZ_View_Multipoint::runCommand(int command)
{
    const QZ_Rect plot = getPlotRect();
    CopyBuffers& buffers = copyBuffers();
    switch (command)
    {
    case 32:
        buffers.curves = curves;
        buffers.tables = tables;
        buffers.filled = true;
        break;
    case 33:
        if (!buffers.filled)
            break;
        curves = buffers.curves;
        tables = buffers.tables;
        clampCount();
        sendCurves();
        sendTables();
        clearSelection();
        markAllWavesChanged();
        break;
    case 35:
        if (insertPoint((menuPosition.x - plot.x) / plot.w, (menuPosition.y - plot.y) / plot.h * 2.0f - 1.0f))
        {
            sendCurves();
            markAllWavesChanged();
        }
        break;
    case 36:
        if (removePoint(menuPoint))
            sendCurves();
        break;
    case 40:
        setSelectedWeights(1.0f / 3.0f);
        break;
    case 41:
        setSelectedWeights(0.0f);
        break;
    case 42:
        setSelectedWeights(-1.0f);
        break;
    case 45:
        distributePoints();
        break;
    case 46:
        lineUpSelected();
        break;
    case 50:
        filterTable(0.25f, 0.5f);
        break;
    case 51:
        filterTable(-0.1f, 0.8f);
        break;
    case 52:
        maximizeTable();
        break;
    default:
        if (command >= 0 && command < kFollowSelect)
        {
            waveChoice = currentWave = command;
            invalidate();
        }
        else if (command == kFollowSelect)
        {
            waveChoice = kFollowSelect;
            currentWave = nearestWave();
            invalidate();
        }
        break;
    }
}

void QZ_View_Multipoint::setSelectedWeights(float weight)
{
    const int w = currentWave;
    for (int i = 0; i < kQZ_WavesetMaxPoints; ++i)
        if (numSelected == 0 || selected[i])
            curves.inWeight[w][i] = curves.outWeight[w][i] = weight;
    sendCurves();
}

void QZ_View_Multipoint::distributePoints()
{
    for (int i = 1; i < curves.count; ++i)
        curves.x[currentWave][i] = static_cast<float>(i) / static_cast<float>(curves.count);
    sendCurves();
}

void QZ_View_Multipoint::lineUpSelected()
{
    const int w = currentWave;
    if (numSelected < 3)
    {
        for (int i = 1; i < curves.count; ++i)
            curves.y[w][i] = curves.y[w][0];
        sendCurves();
        return;
    }
    int first = -1, last = -1;
    for (int i = 0; i < curves.count; ++i)
        if (selected[i])
        {
            if (first < 0)
                first = i;
            last = i;
        }
    if (first < 0)
    {
        QZ_STD::trace("damn, havn't found selected start...");
        return;
    }
    if (last <= first)
    {
        QZ_STD::trace("damn, havn't found selected end...");
        return;
    }
    const float x0 = curves.x[w][first];
    const float y0 = curves.y[w][first];
    float width = curves.x[w][last] - x0;
    if (width == 0.0f)
        width = 1e-09f;
    const float slope = first == 0 ? 0.0f : (curves.y[w][last] - y0) / width;
    for (int i = first + 1; i < curves.count; ++i)
        if (selected[i])
            curves.y[w][i] = std::clamp(y0 + slope * (curves.x[w][i] - x0), -1.0f, 1.0f);
    sendCurves();
}

void QZ_View_Multipoint::filterTable(float side, float centre)
{
    float* s = tables.samples[currentWave];
    constexpr int n = kQZ_WavesetTableSize;
    float before = 0.0f;
    for (int j = 0; j < n; ++j)
        before = std::max(before, std::fabs(s[j]));
    for (int pass = 0; pass < 2; ++pass)
    {
        float in[n];
        std::copy(s, s + n, in);
        for (int j = 0; j < n; ++j)
            s[j] = side * in[(j + n - 1) % n] + centre * in[j] + side * in[(j + 1) % n];
    }
    float after = 0.0f;
    for (int j = 0; j < n; ++j)
        after = std::max(after, std::fabs(s[j]));
    if (after > 0.0f)
        for (int j = 0; j < n; ++j)
            s[j] *= before / after;
    sendTables();
}

void QZ_View_Multipoint::maximizeTable()
{
    float* s = tables.samples[currentWave];
    float high = 0.0f, low = 0.0f;
    for (int j = 0; j < kQZ_WavesetTableSize; ++j)
    {
        high = std::max(high, s[j]);
        low = std::min(low, s[j]);
    }
    if (high - low > 0.0f)
        for (int j = 0; j < kQZ_WavesetTableSize; ++j)
            s[j] = (s[j] - (high + low) / 2.0f) * 2.0f / (high - low);
    sendTables();
}
