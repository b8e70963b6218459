// The waveset editor: its waves and blocks, thumbnails and interpolation between waves.
#include "QZ_View_Multipoint.h"

#include "QZ_Colour.h"
#include "QZ_Context.h"
#include "QZ_ControlPort.h"
#include "QZ_Graphic.h"
#include "QZ_MenuItem.h"
#include "QZ_STD.h"
#include "QZ_Types.h"
#include "QZ_ViewMan.h"
#include "QZ_View_MultiOrder.h"
#include "QZ_WavesetCurve.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
constexpr std::int32_t kCurveTypes[] = {0x204};
constexpr std::int32_t kTableTypes[] = {0x404};
constexpr std::int32_t kSelectTypes[] = {k_float};
constexpr std::int32_t kModeTypes[] = {k_integer};
const QZ_PortDefinition kPorts[] = {
    {0, "Curve", 1, kCurveTypes},
    {1, "Wavetables", 1, kTableTypes},
    {2, "Select", 1, kSelectTypes},
    {3, "Mode", 1, kModeTypes},
};
constexpr QZ_SlotName kColourNames[] = {"Background", "Border", "Dot", "Line", "Text", "SelectDot", "MorphCurve"};
constexpr QZ_SlotName kGraphicNames[] = {"Background"};

// The render buffer shared by every editor of the process (thumbnails).
float* renderBuffer()
{
    static float buffer[QZ_View_Multipoint::kRenderSize] = {};
    return buffer;
}

char (*waveNames)[16] = nullptr;
int liveEditors = 0;

// NaN and far-out values land at the ends instead of being undefined as integers.
int truncClamped(float v, int lo, int hi)
{
    if (!(v >= static_cast<float>(lo)))
        return lo;
    if (v >= static_cast<float>(hi))
        return hi;
    return static_cast<int>(v);
}

void copyWaveArrays(QZ_WavesetCurves& c, int from, int to)
{
    for (float(*a)[kQZ_WavesetMaxPoints] : {c.x, c.y, c.inWeight, c.outWeight})
        std::memcpy(a[to], a[from], sizeof a[to]);
}
} // namespace

const ControlTypeInfo QZ_View_Multipoint::typeInfo = {"MultiPoint", 200.0f, 100.0f, 0x1700, &QZ_View_Multipoint::create,
                                                      nullptr, static_cast<std::int32_t>(sizeof(QZ_View_Multipoint))};

QZ_ViewControl* QZ_View_Multipoint::create(QZ_Object* parent, const QZ_Rect* bounds)
{
    return new QZ_View_Multipoint(dynamic_cast<QZ_ViewMan*>(parent), bounds ? *bounds : QZ_Rect{0, 0, 200, 100});
}

QZ_View_Multipoint::QZ_View_Multipoint(QZ_ViewMan* owner, const QZ_Rect& r) : QZ_ViewControl(owner, r)
{
    factory = &QZ_View_Multipoint::create;
    char label[32];
    QZ_STD::snprintf(label, sizeof label, "Multipoint %d", static_cast<int>(objectId));
    setName(label);
    init(0, 4, kPorts, 0, nullptr, 7, kColourNames, 1, kGraphicNames, false);
    setDefaultCurves();
    if (liveEditors++ == 0)
    {
        waveNames = new char[17][16];
        for (int i = 0; i < kQZ_WavesetWaves; ++i)
            QZ_STD::snprintf(waveNames[i], 16, "Wave %d", i);
        QZ_STD::snprintf(waveNames[16], 16, "current Wave");
    }
}

QZ_View_Multipoint::~QZ_View_Multipoint()
{
    QZ_View_MultiOrder::forgetClient(this);
    orderClient = nullptr;
    if (--liveEditors == 0)
    {
        delete[] waveNames;
        waveNames = nullptr;
    }
}

const char (*QZ_View_Multipoint::getWaveNames())[16]
{
    return waveNames;
}

void QZ_View_Multipoint::setDefaultCurves()
{
    static constexpr float kX[4] = {0.0f, 0.1f, 0.5f, 0.9f};
    static constexpr float kY[4] = {0.0f, 0.5f, 0.0f, -0.5f};
    for (int w = 0; w < kQZ_WavesetWaves; ++w)
        for (int i = 0; i < 4; ++i)
        {
            curves.x[w][i] = kX[i];
            curves.y[w][i] = kY[i];
        }
    curves.count = 4;
}

QZ_Rect QZ_View_Multipoint::getPlotRect() const
{
    return QZ_Rect{bounds.x + 5.0f, bounds.y + 5.0f, bounds.w - 10.0f, bounds.h - 10.0f};
}

// --- values ------------------------------------------------------------------------------------------------

bool QZ_View_Multipoint::isOwnBlock(const float* value) const
{
    const void* v = value;
    return v == &curves || v == &tables || (!staging[0].empty() && v == staging[0].data()) ||
           (!staging[1].empty() && v == staging[1].data());
}

int QZ_View_Multipoint::blockSize(int port)
{
    QZ_ControlPort* p = getPort(port);
    if (!p || !p->ParamInfo)
        return 0;
    return truncClamped(std::floor(p->ParamInfo->maxValue + 0.5f), 0, 1 << 30);
}

void QZ_View_Multipoint::setParameterValue(int port, float* value)
{
    if (port == kPortCurve || port == kPortWavetables)
    {
        QZ_ViewControl::setParameterValue(port, value);
        if (isOwnBlock(value))
            return;
        QZ_ControlPort* p = getPort(port);
        if (!value || !p || !p->ParamInfo)
        {
            QZ_STD::trace("QZ_View_Multipoint::setParameterValue ( int inNumPort, void* inValue ) value NULL");
            return;
        }
        const int byteCount = blockSize(port);
        if (port == kPortWavetables && byteCount != static_cast<int>(sizeof tables))
        {
            QZ_STD::trace("oops... Wavevalues size is %d", truncClamped(p->ParamInfo->maxValue, -(1 << 30), 1 << 30));
        }
        // A parameter larger than the block gives no more than the block holds.
        if (port == kPortCurve)
        {
            std::memcpy(&curves, value, std::min<std::size_t>(static_cast<std::size_t>(byteCount), sizeof curves));
            clampCount();
        }
        else
            std::memcpy(&tables, value, std::min<std::size_t>(static_cast<std::size_t>(byteCount), sizeof tables));
        markAllWavesChanged();
        return;
    }
    QZ_ViewControl::setParameterValue(port, value);
    QZ_ControlPort* p = getPort(port);
    if (port == kPortSelect)
    {
        if (p && p->ParamInfo && value)
        {
            selectPosition = *value - p->ParamInfo->minValue;
            if (!std::isfinite(selectPosition))
                selectPosition = 0.0f;
            if (waveChoice == kFollowSelect)
            {
                const int wave = nearestWave();
                if (wave != currentWave)
                {
                    currentWave = wave;
                    if (orderClient)
                        orderClient->setCurrentWave(currentWave);
                }
            }
        }
        invalidate();
    }
    else if (port == kPortMode && p && p->ParamInfo && value)
    {
        const int v = truncClamped(*value + 0.1f, -1, 4);
        const int mode = v == 1 ? kOneShotCurves : (v == 2 || v == 3) ? kSampleTables : kPeriodicCurves;
        if (mode != editMode)
        {
            editMode = mode;
            markAllWavesChanged();
            invalidate();
        }
    }
}

void QZ_View_Multipoint::clampCount()
{
    curves.count = std::clamp<std::int32_t>(curves.count, kQZ_WavesetMinPoints, kQZ_WavesetMaxPoints);
    for (int i = curves.count; i < kQZ_WavesetMaxPoints; ++i)
        if (selected[i])
        {
            selected[i] = false;
            --numSelected;
        }
    // The end marker closes every cycle at 1; points beyond it would be drawn off the plot.
}

int QZ_View_Multipoint::nearestWave() const
{
    return truncClamped(std::floor(selectPosition + 0.5f), 0, kQZ_WavesetWaves - 1);
}

void QZ_View_Multipoint::sendBlock(int port, const void* block, std::size_t size)
{
    constexpr int kLargestBlock = 1 << 20;
    const int wanted = blockSize(port);
    if (wanted <= static_cast<int>(size))
    {
        setValue(port, static_cast<float*>(const_cast<void*>(block)));
        return;
    }
    if (wanted > kLargestBlock)
    {
        QZ_STD::trace("QZ_View_Multipoint: parameter of %d bytes not sent", wanted);
        return;
    }
    std::vector<unsigned char>& buffer = staging[port];
    buffer.assign(static_cast<std::size_t>(wanted), 0);
    if (const float* current = getValuePointer(port))
        std::memcpy(buffer.data(), current, buffer.size());
    std::memcpy(buffer.data(), block, size);
    setValue(port, reinterpret_cast<float*>(buffer.data()));
}

void QZ_View_Multipoint::sendCurves()
{
    sendBlock(kPortCurve, &curves, sizeof curves);
    invalidate();
}

void QZ_View_Multipoint::sendTables()
{
    sendBlock(kPortWavetables, &tables, sizeof tables);
    invalidate();
}

void QZ_View_Multipoint::markAllWavesChanged()
{
    if (orderClient)
        for (int w = 0; w < kQZ_WavesetWaves; ++w)
            orderClient->markWaveChanged(w);
}

void QZ_View_Multipoint::markWaveChanged(int wave)
{
    if (orderClient)
        orderClient->markWaveChanged(wave);
}

// --- the order strip's operations -------------------------------------------------------------------------

void QZ_View_Multipoint::setCurrentWave(int wave)
{
    currentWave = std::clamp(wave, 0, kQZ_WavesetWaves - 1);
    QZ_ControlPort* select = getPort(kPortSelect);
    if (waveChoice == kFollowSelect && select && select->ParamInfo)
    {
        float v = static_cast<float>(currentWave) + select->ParamInfo->minValue;
        setValue(kPortSelect, &v);
    }
    invalidate();
}

void QZ_View_Multipoint::moveWave(int from, int to)
{
    from = std::clamp(from, 0, kQZ_WavesetWaves - 1);
    to = std::clamp(to, 0, kQZ_WavesetWaves - 1);
    const int step = to > from ? 1 : -1;
    if (editMode == kSampleTables)
    {
        float held[kQZ_WavesetTableSize];
        std::memcpy(held, tables.samples[from], sizeof held);
        for (int k = from; k != to; k += step)
            std::memcpy(tables.samples[k], tables.samples[k + step], sizeof held);
        std::memcpy(tables.samples[to], held, sizeof held);
        sendTables();
        return;
    }
    for (float(*a)[kQZ_WavesetMaxPoints] : {curves.x, curves.y, curves.inWeight, curves.outWeight})
    {
        float held[kQZ_WavesetMaxPoints];
        std::memcpy(held, a[from], sizeof held);
        for (int k = from; k != to; k += step)
            std::memcpy(a[k], a[k + step], sizeof held);
        std::memcpy(a[to], held, sizeof held);
    }
    sendCurves();
}

void QZ_View_Multipoint::copyWave(int from, int to)
{
    from = std::clamp(from, 0, kQZ_WavesetWaves - 1);
    to = std::clamp(to, 0, kQZ_WavesetWaves - 1);
    if (from == to)
        return;
    if (editMode == kSampleTables)
    {
        std::memcpy(tables.samples[to], tables.samples[from], sizeof tables.samples[to]);
        sendTables();
    }
    else
    {
        copyWaveArrays(curves, from, to);
        sendCurves();
    }
}

void QZ_View_Multipoint::interpolateWaves(int a, int b)
{
    const int lo = std::clamp(std::min(a, b), 0, kQZ_WavesetWaves - 1);
    const int hi = std::clamp(std::max(a, b), 0, kQZ_WavesetWaves - 1);
    if (hi - lo <= 1)
        return;
    const float step = 1.0f / static_cast<float>(hi - lo);
    float d = 0.0f;
    for (int k = lo + 1; k < hi; ++k)
    {
        d += step;
        if (editMode == kSampleTables)
            for (int j = 0; j < kQZ_WavesetTableSize; ++j)
                tables.samples[k][j] =
                    tables.samples[lo][j] + (tables.samples[hi][j] - tables.samples[lo][j]) * d;
        else
            for (float(*arr)[kQZ_WavesetMaxPoints] : {curves.x, curves.y, curves.inWeight, curves.outWeight})
                for (int j = 0; j < kQZ_WavesetMaxPoints; ++j)
                    arr[k][j] = arr[lo][j] + (arr[hi][j] - arr[lo][j]) * d;
    }
    if (editMode == kSampleTables)
        sendTables();
    else
        sendCurves();
}

void QZ_View_Multipoint::setOrderClient(QZ_View_MultiOrder* client)
{
    orderClient = client;
    if (orderClient)
        orderClient->setCurrentWave(currentWave);
}

void QZ_View_Multipoint::forgetOrderClient(const QZ_View_MultiOrder* client)
{
    if (orderClient == client)
        orderClient = nullptr;
}

const float* QZ_View_Multipoint::renderWave(int wave)
{
    wave = std::clamp(wave, 0, kQZ_WavesetWaves - 1);
    float* out = renderBuffer();
    if (editMode == kSampleTables)
    {
        for (int j = 0; j < kRenderSize; ++j)
            out[j] = tables.samples[wave][truncClamped(static_cast<float>(j) / kRenderSize * 127.0f, 0, 127)];
        return out;
    }
    std::fill(out, out + kRenderSize, 0.0f);
    const QZ_WavesetCurve curve = QZ_WavesetCurve::ofWave(curves, wave, editMode);
    for (int i = 0; i < curve.count; ++i)
    {
        const int start = truncClamped(curve.x[i] * kRenderSize, 0, kRenderSize);
        const int end = i + 1 < curve.count ? truncClamped(curve.x[i + 1] * kRenderSize, 0, kRenderSize) : kRenderSize;
        if (end <= start)
            continue;
        const float dt = 1.0f / static_cast<float>(end - start);
        float t = 0.0f;
        for (int j = start; j < end; ++j, t += dt)
            out[j] = -curve.segmentLevel(i, t);
    }
    return out;
}

const float* QZ_View_Multipoint::getWaveThumbnail(int wave, int n)
{
    float* buffer = const_cast<float*>(renderWave(wave));
    n = std::clamp(n, 1, kRenderSize);
    const float width = static_cast<float>(kRenderSize) / static_cast<float>(n);
    float lower = 0.0f;
    for (int k = 0; k < n; ++k)
    {
        const float upper = lower + width;
        const int from = truncClamped(lower, 0, kRenderSize);
        const int to = truncClamped(upper, 0, kRenderSize);
        float peak = 0.0f;
        for (int j = from; j < to; ++j)
            if (std::fabs(buffer[j]) > std::fabs(peak))
                peak = buffer[j];
        buffer[k] = peak;
        lower = upper;
    }
    return buffer;
}

float QZ_View_Multipoint::curveLevelAt(int wave, float x) const
{
    return QZ_WavesetCurve::ofWave(curves, std::clamp(wave, 0, kQZ_WavesetWaves - 1), editMode).levelAt(x);
}
