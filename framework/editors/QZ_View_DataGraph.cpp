// The data graph: turning the core's blocks into scopes, spectra, curves and point clouds.
#include "QZ_View_DataGraph.h"

#include "QZ_Colour.h"
#include "QZ_Context.h"
#include "QZ_ControlPort.h"
#include "QZ_Graphic.h"
#include "QZ_Math.h"
#include "QZ_MenuItem.h"
#include "QZ_PlatformUiTypes.h"
#include "QZ_PreferenceItem.h"
#include "QZ_Preferences.h"
#include "QZ_PropertyDescriptor.h"
#include "QZ_STD.h"
#include "QZ_Types.h"
#include "QZ_ViewMan.h"
#include "QZ_View_Interface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Reads byte blocks from the view interface, turns one connected port into a table of points and
// strokes or dots them into a retained off-screen image, which is then laid over the background.
// The timer decides when renderImage runs; renderImage builds the points first, then ages the old
// image and adds the new trace, and draw puts background, marks and image together. The point
// table, the split position and the mark positions are members that the build step fills and the
// drawing step reads. The graph mode lives in a state object reached by pointer, so graphs that
// share it change together. Without an image, draw falls back to painting straight from the
// blocks.
const ControlTypeInfo QZ_View_DataGraph::typeInfo = {"DataGraph", 128.0f, 128.0f, 0x1700, &QZ_View_DataGraph::create,
                                                     nullptr, static_cast<std::int32_t>(sizeof(QZ_View_DataGraph))};

namespace
{
constexpr std::int32_t kLevelKind[] = {k_complexLevels};
constexpr std::int32_t kMeterKind[] = {k_meter};
constexpr std::int32_t kComplexKind[] = {k_complex};
constexpr std::int32_t kFloatKind[] = {k_float};
constexpr std::int32_t kPointsKind[] = {0x704};

// The ids match the array positions, and ports[] is indexed by the same numbers elsewhere. The
// count is passed to init again as a literal, so a new port has to be added in both places.
const QZ_PortDefinition kPorts[7] = {
    {0, "DataGraph Value", 1, kLevelKind}, {1, "Oscilloscope", 1, kLevelKind}, {2, "DoUpdate", 1, kMeterKind},
    {3, "Plain Spectrum", 1, kComplexKind}, {4, "Blur", 1, kFloatKind},       {5, "Meter Value", 1, kMeterKind},
    {6, "Points", 1, kPointsKind},
};

// Names, count and the index constants below have to stay in step, since getColour is called with
// the constants while init registers the names by position.
constexpr int kNumColours = 6;
const QZ_SlotName kColourNames[kNumColours] = {"Background", "Border", "Value", "Value2", "Marks", "Grid"};
constexpr int kColourBackground = 0, kColourBorder = 1, kColourValue = 2, kColourValue2 = 3, kColourMarks = 4,
              kColourGrid = 5;
// Position in this array is the slot number handed to getGraphic, so reordering the names means
// changing the two constants as well.
const QZ_SlotName kGraphicNames[2] = {"DataGraphBackground", "DataGraphAlphaMask"};
constexpr int kGraphicBackground = 0, kGraphicAlphaMask = 1;

const char kModeNames[QZ_View_DataGraph::kNumGraphModes][32] = {"eco", "fast", "glow", "fire", "wind"};
// The description of the preference lives as long as the process: the view manager keeps a
// pointer to it. Its option count follows the graph that asks first after a graph went away.
QZ_GraphModeState gMode{2, QZ_PreferenceItem("DataGraph", "Graph Mode", "glow", 1, 1, kModeNames, 3), false};
// Counts rejected sample rates over all graphs in the process; buildSpectrum uses it to thin out
// the log.
int gSampleRateWarnings = 0;

// trunc(v) limited to lo … hi, NaN as lo.
int truncClamped(double v, int lo, int hi)
{
    // Written as a negated comparison because a NaN fails it and so takes the lower limit.
    if (!(v >= lo))
        return lo;
    // The limit is applied before the cast, as converting a floating value outside the int range
    // is undefined. A width of 1e12 with limits 1 and 16384 gives 16384.
    if (v >= hi)
        return hi;
    return static_cast<int>(v);
}

// Bytes of a parameter's block: maxValue of a complex parameter.
std::int64_t blockBytes(const QZ_ParameterInfo* p)
{
    // A missing parameter, a negative size and a NaN size count as an empty block, so the size
    // tests in the callers turn it down.
    if (!p || !(p->maxValue >= 0.0f))
        return 0;
    // The cap keeps an infinite or huge float away from the integer conversion and lets callers
    // narrow the result to int for their traces.
    return p->maxValue >= 1.0e9f ? 1000000000 : static_cast<std::int64_t>(p->maxValue);
}

// Copies the bytes instead of casting the pointer, so the block needs no alignment. The offset is
// not checked here; the caller has to know the block reaches that far.
float readFloat(const std::uint8_t* block, std::size_t offset)
{
    float v;
    std::memcpy(&v, block + offset, sizeof v);
    return v;
}

std::int32_t readInt(const std::uint8_t* block, std::size_t offset)
{
    std::int32_t v;
    std::memcpy(&v, block + offset, sizeof v);
    return v;
}
} // namespace

// --- construction ------------------------------------------------------------------------------------

QZ_ViewControl* QZ_View_DataGraph::create(QZ_Object* parent, const QZ_Rect* bounds)
{
    // A parent that is not a view manager yields a graph with a null viewMan, which is why the
    // methods below test it before use. Null bounds give the default size of 128 by 128.
    return new QZ_View_DataGraph(dynamic_cast<QZ_ViewMan*>(parent),
                                 bounds ? *bounds : QZ_Rect{0.0f, 0.0f, typeInfo.defaultWidth, typeInfo.defaultHeight});
}

// Delegates with the shared mode state, then registers ports, colours and graphics and fills the
// layout table. The delegated constructor does none of that, so a class using it directly has to
// do its own setup.
QZ_View_DataGraph::QZ_View_DataGraph(QZ_ViewMan* owner, const QZ_Rect& r) : QZ_View_DataGraph(owner, r, &gMode)
{
    factory = &QZ_View_DataGraph::create;
    char text[32];
    QZ_STD::snprintf(text, sizeof text, "DataGraph %d", static_cast<int>(objectId));
    setName(text);
    init(0, 7, kPorts, 0, nullptr, kNumColours, kColourNames, 2, kGraphicNames, true);
    updateLayout();
}

// Keeps the pointer to the mode state without taking ownership; the state has to outlive the graph
// because the destructor still writes to it.
QZ_View_DataGraph::QZ_View_DataGraph(QZ_ViewMan* owner, const QZ_Rect& r, QZ_GraphModeState* classMode)
    : QZ_FontControl(owner, r), modeState(classMode)
{
    for (QZ_Point& p : points)
        p = {0.0f, 0.0f};
}

// Releases the four off-screen images. Clearing itemMade makes the next graph that is asked for
// preferences work out the option count again, while the item itself stays in place for whoever
// holds its address.
QZ_View_DataGraph::~QZ_View_DataGraph()
{
    delete image;
    delete maskCopy;
    delete backgroundImage;
    delete backgroundGraphicImage;
    image = maskCopy = backgroundImage = backgroundGraphicImage = nullptr;
    modeState->itemMade = false;
}

// --- modes and preferences ---------------------------------------------------------------------------

int QZ_View_DataGraph::getGraphMode()
{
    // Reads the process-wide state, not modeState, so a graph constructed with a state of its own
    // is not reflected here.
    return gMode.mode;
}

void QZ_View_DataGraph::setGraphMode(int mode)
{
    // Other values are ignored, which keeps the mode usable as an index into kModeNames.
    if (mode >= 0 && mode < kNumGraphModes)
        gMode.mode = mode;
}

const QZ_View_DataGraph::ModeName* QZ_View_DataGraph::graphModeNames()
{
    return kModeNames;
}

const char* QZ_View_DataGraph::graphModeName(int mode)
{
    return mode >= 0 && mode < kNumGraphModes ? kModeNames[mode] : "";
}

bool QZ_View_DataGraph::isOscilloscopeConnected() const
{
    // The port count is tested first so that a graph with fewer ports does not read past its
    // array.
    return numPorts > kPortOscilloscope && ports[kPortOscilloscope].ParamInfo != nullptr;
}

void QZ_View_DataGraph::getPreferenceItems(QZ_PreferenceItemList* list)
{
    // The option count is settled by the first graph to ask and then kept until some graph is
    // destroyed. A graph that does not offer all modes exposes the first three names, eco, fast
    // and glow.
    if (!modeState->itemMade)
    {
        modeState->item.numOptions = offersAllModes() ? kNumGraphModes : 3;
        modeState->itemMade = true;
    }
    if (list)
        list->push_back(&modeState->item);
}

void QZ_View_DataGraph::preferenceChanged(const char* key, const char* value)
{
    // Nothing is applied here: prepareImage looks the preference up at each render and picks up a
    // new mode there.
    QZ_STD::trace("notifyPreferenceChanged %s, %s", key ? key : "", value ? value : "");
}

// --- ports --------------------------------------------------------------------------------------------

void QZ_View_DataGraph::connectParameterPort(int port, QZ_ParameterInfo* parameter)
{
    // A spectrum block must have exactly the expected size. On a mismatch the base class is not
    // called, so the port's earlier connection is left as it was, and the point count is cleared.
    // A null parameter skips the test and goes on to the base class.
    if (port == kPortSpectrum && parameter && parameter->maxValue != static_cast<float>(kSpectrumBytes))
    {
        QZ_STD::trace("QZ_View_DataGraph::connectParameterPort %s Param 3 / %s is wrong type", typeInfo.typeName,
                      parameter->name);
        pointCount = 0;
        return;
    }
    QZ_FontControl::connectParameterPort(port, parameter);
}

float* QZ_View_DataGraph::getValuePointer(int /*port*/)
{
    // Whatever the port, the answer is one shared member; the real data is fetched through blockOf
    // when it is needed.
    return &dummyValue;
}

void QZ_View_DataGraph::setParameterValue(int port, float* value)
{
    QZ_FontControl::setParameterValue(port, value);
}

const void* QZ_View_DataGraph::blockOf(int port)
{
    // Gives null for a port out of range, an unconnected port, no view manager or no interface,
    // and passes on what the interface returns otherwise. Callers therefore test the result, and
    // they fetch it afresh for each use instead of keeping it.
    const QZ_ParameterInfo* parameter = port >= 0 && port < numPorts ? ports[port].ParamInfo : nullptr;
    QZ_View_Interface* core = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!parameter || !core)
        return nullptr;
    return core->getParameterValuePointer(parameter->ParamID);
}

float QZ_View_DataGraph::liveValue(int port)
{
    // The port has to be a valid index already, since ports[port] is read before blockOf does its
    // range test. Callers whose port may be negative check that first. An unconnected port reads
    // as 0.
    const float* v = ports[port].ParamInfo ? static_cast<const float*>(blockOf(port)) : nullptr;
    return v ? *v : 0.0f;
}

// --- levels and points -----------------------------------------------------------------------------------

float QZ_View_DataGraph::levelOf(float power)
{
    // Goes from power to amplitude and then to decibels through the base-2 logarithm, about 6 dB
    // per doubling. Power 1 gives about 0, and power 0.25 has amplitude 0.5 and gives about -6.
    const float a = std::sqrt(power);
    // Zero and tiny amplitudes would run towards minus infinity, and a negative power makes the
    // root NaN; both end at the floor of -120.
    if (!(a >= 0.00001f))
        return -120.0f;
    return 6.0377364f * QZ_math::fastLog2f(a);
}

void QZ_View_DataGraph::buildPoints()
{
    // Tries the ports in a fixed order: oscilloscope, spectrum, level curves, point cloud. An
    // unconnected port moves source on to the next stage within the same call. Source is a member
    // and only moves forward in this method, so a later call starts at the stage reached before.
    if (source == 0)
    {
        const QZ_ParameterInfo* parameter = ports[kPortOscilloscope].ParamInfo;
        if (!parameter)
            source = 1;
        else
        {
            // buildScope reads kScopeBytes bytes without testing the size itself, so a shorter
            // block has to be stopped here.
            if (blockBytes(parameter) < kScopeBytes)
            {
                QZ_STD::trace("QZ_View_DataGraph %s Param 1 / %s is too small for a trace", typeInfo.typeName,
                              parameter->name);
                pointCount = 0;
                return;
            }
            // A null block adds no points; renderImage has already set the count to zero, so that
            // frame is skipped.
            if (const void* block = blockOf(kPortOscilloscope))
                buildScope(static_cast<const std::uint8_t*>(block));
            return;
        }
    }
    if (source == 1)
    {
        const QZ_ParameterInfo* parameter = ports[kPortSpectrum].ParamInfo;
        if (!parameter)
            source = 2;
        else
        {
            if (parameter->maxValue < static_cast<float>(kSpectrumBytes))
            {
                QZ_STD::trace("QZ_View_DataGraph %s Param 3 / %s is wrong type", typeInfo.typeName, parameter->name);
                pointCount = 0;
                return;
            }
            buildSpectrum(parameter);
            // Set even when buildSpectrum gave up early, which does no harm because the point
            // count is then still zero.
            pointsAreLines = 1;
            return;
        }
    }
    if (source == 2)
    {
        const QZ_ParameterInfo* parameter = ports[kPortValue].ParamInfo;
        if (!parameter)
            source = 3;
        else
        {
            buildLevelCurves(parameter);
            return;
        }
    }
    if (source == 3 && ports[kPortPoints].ParamInfo)
        buildPointCloud(ports[kPortPoints].ParamInfo);
}

void QZ_View_DataGraph::buildScope(const std::uint8_t* block)
{
    // Spreads the samples over the width with a two-pixel margin on both sides. With w = 128 the
    // step is 124 / 511, so k = 0 lands at x = 2 and k = 511 at x = 126. The y comes from yTable,
    // which updateLayout must have filled for the current height.
    const float w = bounds.w;
    points[0] = {2.0f, yTable[block[0]]};
    for (int k = 1; k < kScopeBytes; ++k)
        points[k] = {2.0f + static_cast<float>(k) * (w - 4.0f) / 511.0f, yTable[block[k]]};
    pointCount = kScopeBytes;
    pointsAreLines = 1;
}

void QZ_View_DataGraph::buildLevelCurves(const QZ_ParameterInfo* parameter)
{
    // The block starts with two 32-bit integers, the number of curves and the levels per curve,
    // followed by the levels as floats, one curve after another. Every early return leaves the
    // point count as it was, which is zero when renderImage is the caller.
    const auto* block = static_cast<const std::uint8_t*>(blockOf(kPortValue));
    if (!block)
        return;
    const std::int64_t bytes = blockBytes(parameter);
    // The two header integers take eight bytes, so nothing may be read from a smaller block.
    if (bytes < 8)
    {
        QZ_STD::trace("QZ_View_DataGraph %s: level block of %d bytes has no header", typeInfo.typeName,
                      static_cast<int>(bytes));
        return;
    }
    const std::int64_t curves = readInt(block, 0);
    const std::int64_t perCurve = readInt(block, 4);
    // A curve needs two points; the levels must lie inside the block and fit the point table.
    if (curves < 1 || perCurve < 2)
        return;
    // Divided rather than multiplied: counts near 2^31 would overflow the product.
    if (curves > (bytes - 8) / 4 / perCurve)
    {
        QZ_STD::trace("QZ_View_DataGraph %s: %d curves of %d levels do not fit a block of %d bytes",
                      typeInfo.typeName, static_cast<int>(curves), static_cast<int>(perCurve),
                      static_cast<int>(bytes));
        return;
    }
    const float w = bounds.w, h = bounds.h;
    // Places the first level at x = 0.5 and the last at w - 0.5, the centres of the outer pixels.
    // With w = 128 and 128 levels the step is 1. The divisor cannot be zero because perCurve is at
    // least 2.
    const float dx = (w - 1.0f) / static_cast<float>(perCurve - 1);
    // Position of the meter value within the decibel range, limited to 0 to 1 on the next line.
    // The small addend avoids a division by zero when rangeDB is 0.
    float f = (meterValue - minDB) / (rangeDB + 0.000001f);
    f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
    // The number of leading points that get the first value colour. With minDB -24, rangeDB 48 and
    // a meter value of 0, f is about 0.5, so 128 levels split at about 64.
    split = truncClamped(static_cast<double>(perCurve) * f, 0, kMaxPoints);
    pointCount = 0;
    // Both loops also test the point table's capacity, so a block with more levels than fit is cut
    // short instead of overrunning the array.
    for (std::int64_t c = 0; c < curves && pointCount < kMaxPoints; ++c)
        for (std::int64_t j = 0; j < perCurve && pointCount < kMaxPoints; ++j)
        {
            const float v = readFloat(block, static_cast<std::size_t>(8 + 4 * (c * perCurve + j)));
            // Level 1 is the top and level 0 the bottom. With h = 128, level 1 gives y = 0.5,
            // level 0.25 gives 95.75 and level 0 gives 127.5.
            points[pointCount++] = {0.5f + static_cast<float>(j) * dx, (1.0f - v) * (h - 1.0f) + 0.5f};
        }
    pointsAreLines = 1;
}

void QZ_View_DataGraph::buildPointCloud(const QZ_ParameterInfo* parameter)
{
    // Cleared before the block is fetched, so a missing block leaves an empty cloud. The zero in
    // pointsAreLines makes renderImage set single pixels instead of stroking a line.
    pointCount = 0;
    pointsAreLines = 0;
    const auto* block = static_cast<const std::uint8_t*>(blockOf(kPortPoints));
    if (!block)
        return;
    // The block's size is in bytes: one pair is two floats.
    const std::int64_t pairs = std::min<std::int64_t>(blockBytes(parameter) / 8, kMaxPoints);
    const float w = bounds.w, h = bounds.h;
    for (std::int64_t i = 0; i < pairs; ++i)
    {
        const float px = readFloat(block, static_cast<std::size_t>(8 * i));
        const float py = readFloat(block, static_cast<std::size_t>(8 * i + 4));
        // Coordinates run from -100 to 100 with both ends excluded, and a NaN fails the
        // comparisons, so such pairs are dropped and the count can be lower than pairs. With w =
        // 200, px = 0 gives x = 100 and px = 50 gives x = 150. A positive py lies below the
        // centre.
        if (px > -100.0f && px < 100.0f && py > -100.0f && py < 100.0f)
            points[pointCount++] = {px * w * 0.005f + w / 2.0f, py * h * 0.005f + h / 2.0f};
    }
}

void QZ_View_DataGraph::buildSpectrum(const QZ_ParameterInfo* /*parameter*/)
{
    // Computes one level per column along a logarithmic frequency axis. The width is held one
    // below kMaxColumns because a spectrum of w columns produces w + 1 points.
    const int w = truncClamped(bounds.w, 0, kMaxColumns - 1);
    // Frequency marks, one per 23 pixels; the slot after the last holds the end marker.
    markCount = std::min(truncClamped(bounds.w / 23.0f, 0, kMaxMarks), kMaxMarks - 1);
    for (int k = 0; k < markCount; ++k)
    {
        // Centres the marks in equal sections of the width. At a width of 128 there are 5 marks of
        // 25.6 pixels each, so the first two sit at columns 13 and 38.
        markX[k] = truncClamped(std::floor((k + 0.5f) * bounds.w / static_cast<float>(markCount) + 0.5f), 0, 100000);
        // Zero means that no frequency is known yet; drawMarks skips such a mark, so one the
        // column loops do not reach stays undrawn.
        markFrequency[k] = 0.0f;
    }
    markX[markCount] = 100000;

    const auto* block = static_cast<const std::uint8_t*>(blockOf(kPortSpectrum));
    // One buffer shared by all graphs. Both branches below fill it completely before it is read,
    // so nothing carries over from another graph, but the method cannot run twice at the same
    // time.
    static float power[kLastBin + 1];
    float rate = 44100.0f;
    int size = 2048;
    bool usable = block != nullptr;
    if (!block)
        QZ_STD::trace("Spectrum = NULL");
    else
    {
        // The header holds the transform size as an integer at offset 0 and the sample rate as a
        // float at offset 4. A NaN rate fails the range test like one out of bounds.
        const float blockRate = readFloat(block, 4);
        if (!(blockRate > 10000.0f && blockRate < 300000.0f))
        {
            // Logs the first rejected rate and then one in a hundred, so a lasting bad rate does
            // not flood the trace at every render.
            if (gSampleRateWarnings++ % 100 == 0)
                QZ_STD::trace("sample rate %d in spectrum out of bounds. Set to 44k1 default.",
                              truncClamped(blockRate, -2147483647, 2147483647));
            usable = false;
        }
        else
            rate = blockRate;
    }
    if (!usable)
    {
        // Stands in a constant power, which levelOf turns into a flat line at about -3 dB, so the
        // graph still shows something when no usable block exists.
        std::fill(std::begin(power), std::end(power), 0.5f);
        rate = 44100.0f;
        size = 2048;
    }
    else
    {
        // A spectrum holds nothing above half the sample rate. The member itself is lowered, so
        // later calls start from the reduced limit.
        if (rate / 2.0f < endFrequency)
            endFrequency = rate / 2.0f;
        // Real parts start at byte 8 and imaginary parts at byte 4104, which is 1024 floats later.
        // The power is the sum of the two squares after scaling.
        for (int k = 0; k <= kLastBin; ++k)
        {
            const float re = readFloat(block, static_cast<std::size_t>(8 + 4 * k)) / 2048.0f;
            const float im = readFloat(block, static_cast<std::size_t>(4104 + 4 * k)) / 2048.0f;
            power[k] = re * re + im * im;
        }
        size = readInt(block, 0);
    }

    // Width of one bin in hertz: 44100 / 2048 is about 21.5, so a start frequency of 20 lies at
    // bin position 0.93. Positions stay fractional to allow interpolation between bins.
    const double bw = static_cast<double>(rate) / static_cast<double>(size);
    const double s0 = startFrequency / bw;
    const double s1 = endFrequency / bw;
    // This also catches a bad transform size from the block: size 0 makes bw infinite and s0 zero,
    // and a negative size makes s0 negative. The negated comparisons reject NaN too. Returning
    // here leaves no points, so the old image stays.
    if (!(s0 > 0.0) || s0 > 500.0 || !(s1 >= s0) || !std::isfinite(s1) || w < 1)
    {
        QZ_STD::trace("startBin %f, endBin %f", s0, s1);
        return;
    }
    // Factor from one column to the next, so that w steps lead from s0 to s1. From bin 1 to bin
    // 1000 over 100 columns it is about 1.0715.
    const double ratio = std::pow(s1 / s0, 1.0 / static_cast<double>(w));
    const auto bin = [](double pos) { return truncClamped(pos, 0, kLastBin); };
    // Limits the bin again because the interpolation asks for neighbours that may lie outside the
    // table.
    const auto dB = [](int k) { return levelOf(power[k < 0 ? 0 : (k > kLastBin ? kLastBin : k)]); };

    // Sparse part: Catmull-Rom in dB over the bins around the position.
    double pos = s0;
    int column = 0;
    int nextMark = 0;
    // The four levels y0 to y3 belong to the bins window - 1 to window + 2. Near either end of the
    // table the outermost bin is repeated.
    int window = bin(pos);
    float y0 = pos < 1.0 ? dB(window) : dB(window - 1);
    float y1 = dB(window), y2 = dB(window + 1), y3 = dB(std::min(window, kLastBin - 2) + 2);
    // Runs while one column covers less than one bin. The step grows with the position, so once it
    // reaches a full bin the dense part can take all remaining columns. With a factor of 1.0715
    // that happens near bin 14.
    while (column < w && pos * ratio - pos < 1.0)
    {
        // Moves the window up to the current bin, reusing three levels and computing one logarithm
        // per step.
        while (window < bin(pos) && window < kLastBin)
        {
            ++window;
            y0 = y1;
            y1 = y2;
            y2 = y3;
            y3 = dB(std::min(window, kLastBin - 2) + 2);
        }
        // Fraction between the two middle bins; at 0 the formula below gives exactly y1, so the
        // curve passes through the bin levels.
        const float t = static_cast<float>(pos - std::trunc(pos));
        level[column] = y1 + t * (y2 - y0) / 2.0f + t * t * (y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3) +
                        t * t * t * (1.5f * (y1 - y2) + 0.5f * (y3 - y0));
        // Equality is enough here because the column rises by one at a time and the marks are in
        // ascending order.
        if (nextMark < markCount && column == markX[nextMark])
            markFrequency[nextMark++] = static_cast<float>(pos * bw);
        pos *= ratio;
        ++column;
    }
    // Dense part: the loudest bin a column sweeps over.
    for (; column < w; ++column)
    {
        // The column takes bins from this one up to, but not including, the next column's first
        // bin, so neighbouring columns share no bin unless the upper limit is reached. The maximum
        // is taken on powers, which needs one logarithm per column instead of one per bin.
        const int from = bin(pos);
        pos *= ratio;
        const int to = bin(pos);
        float loudest = power[from];
        for (int k = from + 1; k < to; ++k)
            loudest = std::max(loudest, power[k]);
        level[column] = levelOf(loudest);
        // The position has already been advanced at this point, so the mark gets the frequency at
        // the column's right edge, while the sparse part stores the one at its left edge.
        if (nextMark < markCount && column >= markX[nextMark])
            markFrequency[nextMark++] = static_cast<float>(pos * bw);
    }

    // Pixels per decibel, and below it the y of 0 dB. With h = 105, minDB -24 and rangeDB 48, k is
    // 2 and c is 39, so 0 dB lies at y = 39 and -24 dB at 87. rangeDB must not be zero here.
    const float k = (bounds.h - 9.0f) / rangeDB;
    const float c = (minDB + rangeDB) * k - 9.0f;
    // The first column's level is entered twice, so even a width of one column has the two points
    // a line needs.
    points[0] = {0.0f, c - k * level[0]};
    for (int i = 0; i < w; ++i)
        points[i + 1] = {static_cast<float>(i), c - k * level[i]};
    pointCount = w + 1;
}

// --- image ----------------------------------------------------------------------------------------------

QZ_Context* QZ_View_DataGraph::makeImage(int w, int h)
{
    // Width and height are device pixels. The scale set on the new context lets later drawing use
    // view units, and clearing gives it a defined start. Callers keep the result in members that
    // the destructor deletes, and handle null.
    if (!viewMan)
        return nullptr;
    QZ_Context* made = viewMan->createOffScreenContext(QZ_Rect{bounds.x, bounds.y, static_cast<float>(w),
                                                               static_cast<float>(h)});
    if (made)
    {
        made->setScale(viewMan->getScale(), static_cast<float>(w), static_cast<float>(h));
        made->clear();
    }
    return made;
}

void QZ_View_DataGraph::applyTrails()
{
    // Ages the previous frame before the new trace goes on top; calling it after the strokes would
    // fade the new trace as well. Modes 0 and 1 keep no trail and simply clear.
    const int mode = modeState->mode;
    if (mode <= 1)
    {
        image->clear();
        return;
    }
    // Without pixel trails the modes above 1 share one plain fade and blur.
    if (!usesPixelTrails())
    {
        image->fade(0.75f);
        image->smear(0.5f, 0.5f, 0.5f, 0.5f);
        return;
    }
    QZ_Pixel* pixels = image->getPixels();
    const int width = image->getWidth(), height = image->getHeight(), stride = image->getStride();
    if (!pixels || width <= 0 || height <= 0)
        return;
    if (mode == 2 || mode == 3)
    {
        // Factors are out of 256, so an alpha of 200 in mode 2 becomes 200 * 225 / 256 = 175.
        const unsigned alphaFactor = mode == 2 ? 225u : 230u;
        const unsigned greenFactor = mode == 2 ? 160u : 180u;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                QZ_Pixel& p = pixels[y * stride + x];
                const unsigned a = (p.a * alphaFactor) >> 8;
                // Red is set from the faded alpha and blue to an eighth of it, while green loses
                // more per frame than alpha does. A trail therefore drifts from its drawn colour
                // towards red as it ages.
                p = {static_cast<std::uint8_t>(a), static_cast<std::uint8_t>((p.g * greenFactor) >> 8),
                     static_cast<std::uint8_t>(a >> 3), static_cast<std::uint8_t>(a)};
            }
        if (mode == 2)
            image->smearRamp(0.2f, 0.2f, 0.8f, 0.8f, 0.2f, 0.2f, 0.1f, 0.1f);
        else
            image->smearRamp(0.1f, 0.1f, 0.2f, 0.2f, 0.2f, 0.2f, 0.8f, 0.8f);
        return;
    }
    // Wind: every pixel comes from two pixels left and two below, fading.
    for (int x = width - 2; x >= 1; --x)
        for (int y = 0; y <= height - 3; ++y)
        {
            // The shift is done in place. Columns are visited from right to left, so the source
            // two columns to the left still holds the previous frame. Column 1 has no source and
            // gets an empty pixel.
            QZ_Pixel from = x >= 2 ? pixels[(y + 2) * stride + x - 2] : QZ_Pixel{};
            pixels[y * stride + x] = {static_cast<std::uint8_t>((from.r * 230u) >> 8),
                                      static_cast<std::uint8_t>((from.g * 200u) >> 8), 0,
                                      static_cast<std::uint8_t>((from.a * 230u) >> 8)};
        }
    for (int x = 0; x < width; ++x)
        pixels[(height - 1) * stride + x] = QZ_Pixel{};
    // The shifting loop starts at column 1, so without this the leftmost column would keep its old
    // pixels.
    for (int y = 0; y < height; ++y)
        pixels[y * stride] = QZ_Pixel{};
    image->smearRamp(0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f);
}

void QZ_View_DataGraph::strokePoints(QZ_Context* context, int first, int count, QZ_Colour* colour)
{
    // A line needs two points, and a range beyond the points built in this frame would pick up
    // leftovers from an earlier one.
    if (count < 2 || first < 0 || first + count > pointCount)
        return;
    context->setPaint(colour);
    context->strokePolyline(points + first, count, 1.0f, false);
}

void QZ_View_DataGraph::renderImage()
{
    // Several builders return without touching the count, so it is reset here to keep a failed
    // build from redrawing the last trace.
    pointCount = 0;
    buildPoints();
    // The order matters: with no points the image is not prepared, so the previous picture stays
    // on show without fading. A successful prepareImage also guarantees the image and the view
    // manager used below.
    if (pointCount <= 0 || !prepareImage())
        return;
    const float scale = viewMan->getScale();

    image->setOrigin(0.0f, 0.0f);
    QZ_Colour* value = getColour(kColourValue);
    if (value)
        image->setPaint(value);
    if (pointsAreLines)
    {
        QZ_Colour* value2 = getColour(kColourValue2);
        if (!value2)
            image->strokePolyline(points, pointCount, 1.0f, false);
        else
        {
            // The split may exceed the number of points, so it is limited before it is used as a
            // count.
            const int cut = std::min(split, pointCount);
            if (cut > 0 && value)
                strokePoints(image, 0, cut, value);
            if (cut < pointCount - 1)
            {
                // The second part starts on the last point of the first, or a gap would show where
                // the colour changes. With 128 points and a split of 64, the parts are points 0 to
                // 63 and 63 to 127.
                const int from = cut > 0 ? cut - 1 : 0;
                strokePoints(image, from, pointCount - from, value2);
            }
        }
    }
    else
    {
        // Pixels are addressed in device units, so the scale is multiplied in by hand here, while
        // the stroked lines use view units.
        const QZ_Pixel dot{100, 255, 100, 255};
        for (int i = 0; i < pointCount; ++i)
            image->setPixel(truncClamped(points[i].x * scale, -1, 16384), truncClamped(points[i].y * scale, -1, 16384),
                            dot);
    }
    if (!ports[kPortValue].ParamInfo)
    {
        QZ_Point from{0.0f, 0.0f}, to{50.0f, 50.0f};
        image->drawLine(&from, &to, LineWidthNormal);
    }
    // Comes last so that the mask covers the new trace as well as the trails.
    applyAlphaMask();
}

bool QZ_View_DataGraph::prepareImage()
{
    if (!viewMan)
        return false;
    const float scale = viewMan->getScale();
    // Created on first need at the device size, held between 1 and 16384 so that an empty or huge
    // control still asks for a valid size.
    if (!image)
    {
        image = makeImage(truncClamped(bounds.w * scale, 1, 16384), truncClamped(bounds.h * scale, 1, 16384));
        if (!image)
            return false;
    }
    // The stored preference is looked up at each render and overrides a mode set by other means. A
    // missing entry or an unknown name leaves the mode as it is.
    if (const QZ_PreferenceEntry* entry = viewMan->getPreference(modeState->item.section, "Graph Mode", 1))
        for (int mode = 0; mode < kNumGraphModes; ++mode)
            if (std::strcmp(entry->value, kModeNames[mode]) == 0)
                modeState->mode = mode;
    // Follows the preference lookup so that a changed mode already shapes this frame's trail.
    applyTrails();
    return true;
}

void QZ_View_DataGraph::applyAlphaMask()
{
    QZ_Graphic* mask = getGraphic(kGraphicAlphaMask);
    if (mask)
    {
        // The drawn mask is kept between frames and rebuilt when the graphic's address or the
        // image size changes. If the copy cannot be made, the image goes unmasked and the next
        // frame tries again.
        if (!maskCopy || maskSource != mask || maskCopy->getWidth() != image->getWidth() ||
            maskCopy->getHeight() != image->getHeight())
        {
            delete maskCopy;
            maskCopy = makeImage(image->getWidth(), image->getHeight());
            maskSource = mask;
            if (maskCopy)
                mask->draw(maskCopy, QZ_Rect{0.0f, 0.0f, bounds.w, bounds.h}, 1.0f);
        }
        if (maskCopy)
            image->applyAlphaMask(maskCopy, 1.0f, false);
    }
}

void QZ_View_DataGraph::updateLayout()
{
    // Maps a sample byte to a y position, 0 to the bottom and 255 to the top, for buildScope. It
    // is filled before the view manager test, so the table is right even for a graph without one.
    const float h = bounds.h;
    for (int v = 0; v < 256; ++v)
        yTable[v] = h - static_cast<float>(v) * h / 255.0f;
    if (!viewMan)
        return;
    const float scale = viewMan->getScale();
    const int w = truncClamped(bounds.w * scale, 1, 16384), hh = truncClamped(bounds.h * scale, 1, 16384);
    if (image)
    {
        // The size and scale have to match the new bounds before renderImage rebuilds the points
        // from those bounds.
        image->setSize(w, hh);
        image->setScale(scale, static_cast<float>(w), static_cast<float>(hh));
        renderImage();
    }
    // Resizing is enough for the two background images, as drawBackground clears and repaints them
    // on each call.
    if (backgroundImage)
        backgroundImage->setSize(w, hh);
    if (backgroundGraphicImage)
        if (QZ_Graphic* graphic = getGraphic(kGraphicBackground))
            backgroundGraphicImage->setSize(truncClamped(graphic->getWidth() * scale, 1, 16384),
                                            truncClamped(graphic->getHeight() * scale, 1, 16384));
    invalidate();
}

void QZ_View_DataGraph::boundsChanged()
{
    updateLayout();
}

// --- drawing --------------------------------------------------------------------------------------------

void QZ_View_DataGraph::drawBackground(QZ_Context* context)
{
    if (!viewMan)
        return;
    const float scale = viewMan->getScale();
    if (!backgroundImage)
        backgroundImage = makeImage(truncClamped(bounds.w * scale, 1, 16384), truncClamped(bounds.h * scale, 1, 16384));
    if (!backgroundImage)
        return;
    // The background is composed anew on every draw, so changes to the colour, graphic or blur
    // need no tracking.
    backgroundImage->clear();
    QZ_Rect whole{0.0f, 0.0f, bounds.w, bounds.h};
    if (QZ_Colour* colour = getColour(colourBackground))
    {
        backgroundImage->setPaint(colour);
        backgroundImage->fillRect(&whole);
    }
    if (QZ_Graphic* graphic = getGraphic(kGraphicBackground))
    {
        const int gw = truncClamped(graphic->getWidth() * scale, 1, 16384);
        const int gh = truncClamped(graphic->getHeight() * scale, 1, 16384);
        if (!backgroundGraphicImage)
            backgroundGraphicImage = makeImage(gw, gh);
        if (backgroundGraphicImage)
        {
            // The image may come from an earlier draw with another graphic or scale, so its size
            // is set again.
            backgroundGraphicImage->setSize(gw, gh);
            backgroundGraphicImage->clear();
            graphic->draw(backgroundGraphicImage, QZ_Rect{0.0f, 0.0f, graphic->getWidth(), graphic->getHeight()},
                          1.0f);
            // A negative portBlur means the graph has no blur port, and an unconnected one counts
            // as no blur. The radius is a tenth of the port's value.
            const float blur = portBlur >= 0 && ports[portBlur].ParamInfo ? liveValue(portBlur) : 0.0f;
            if (blur * 0.1f > 0.0f)
                backgroundGraphicImage->gaussianBlur(blur * 0.1f);
            // Stretches the graphic over the whole control, whatever its own size.
            QZ_Rect device{0.0f, 0.0f, bounds.w * scale, bounds.h * scale};
            backgroundGraphicImage->drawInto(backgroundImage, &device, 1);
        }
    }
    // The offscreen image is placed in device pixels of the receiving context, so position and
    // size are multiplied by that context's scale.
    QZ_Rect target{bounds.x * context->getScale(), bounds.y * context->getScale(), bounds.w * context->getScale(),
                   bounds.h * context->getScale()};
    backgroundImage->drawInto(context, &target, 0);
}

void QZ_View_DataGraph::drawMarks(QZ_Context* context)
{
    QZ_Colour* marks = getColour(kColourMarks);
    if (!marks || !ports[kPortSpectrum].ParamInfo)
        return;
    QZ_Colour* grid = getColour(kColourGrid);
    const float x = bounds.x, y = bounds.y, w = bounds.w, h = bounds.h;
    const float fs = getFontSize();
    // Bottom reference for the frequency labels, half a font size above the lower edge; the grid
    // lines are measured from it too.
    const float hp = h - std::trunc(fs / 2.0f);
    char text[32];
    for (int k = 0; k < markCount && k < kMaxMarks; ++k)
    {
        const float f = markFrequency[k];
        // Skips marks that buildSpectrum left at zero and those from 20000 upwards.
        if (!(f > 0.0f) || f >= 20000.0f)
            continue;
        if (f < 1000.0f)
            QZ_STD::snprintf(text, sizeof text, "%d", static_cast<int>(f));
        else
        {
            const int thousands = static_cast<int>(f / 1000.0f);
            // Cuts to one decimal without rounding: 1250 has thousands = 1, then 12500 - 10000 =
            // 2500, and the integer division by 1000 leaves 2, giving "1.2k".
            QZ_STD::snprintf(text, sizeof text, "%d.%dk", thousands,
                             static_cast<int>(10.0f * f - 10000.0f * static_cast<float>(thousands)) / 1000);
        }
        const float tw = context->getTextWidth(text);
        context->setPaint(marks);
        QZ_Rect box{x + static_cast<float>(markX[k]) - tw / 2.0f, y + hp - fs + 2.0f, tw, fs};
        context->drawText(text, &box, 0, 0);
        if (grid)
        {
            context->setPaint(grid);
            // Rounds to a whole pixel and adds a half, so that a line one unit wide covers a
            // single pixel column at scale 1.
            const float lineX = std::floor(x + static_cast<float>(markX[k]) + 0.5f) + 0.5f;
            // The grid line is drawn in two pieces to leave room for the label. In a low control a
            // piece could turn upside down, hence the comparison before both.
            QZ_Point a{lineX, y}, b{lineX, y + hp - fs};
            if (b.y > a.y)
                context->drawLine(&a, &b, 1.0f);
            QZ_Point c{lineX, y + hp + fs}, d{lineX, y + h};
            if (d.y > c.y)
                context->drawLine(&c, &d, 1.0f);
        }
    }

    char labels[9][16];
    float widest = 1.0f;
    for (int i = 0; i < 9; ++i)
    {
        // Steps from half the range down to minus half of it in eighths. A range of 48 gives +24,
        // +18, +12, +6, 0 and so on to -24.
        const float v = rangeDB / 2.0f - static_cast<float>(i) * rangeDB / 8.0f;
        const int whole = static_cast<int>(std::trunc(v));
        QZ_STD::snprintf(labels[i], sizeof labels[i], v > 0.0f ? "+%d" : "%d", whole);
        // The widest label sets a common box width, so the column of labels lines up at the right
        // edge.
        widest = std::max(widest, context->getTextWidth(labels[i]));
    }
    const float rowStep = std::trunc(hp / 9.0f);
    float previousEnd = -1.0e30f;
    for (int i = 0; i < 8; ++i)
    {
        const float rowY = y + static_cast<float>(i) * rowStep;
        if (grid)
        {
            context->setPaint(grid);
            QZ_Point a{x + 2.0f, rowY + std::trunc(0.75f * fs)}, b{x + w - 2.0f, rowY + std::trunc(0.75f * fs)};
            context->drawLine(&a, &b, 1.0f);
        }
        // Leaves out a label that would overlap the last one drawn, though its grid line is still
        // there. With rows 10 apart and a font size of 12, every second label remains.
        if (rowY < previousEnd)
            continue;
        context->setPaint(marks);
        QZ_Rect box{std::trunc(x + w) - widest - 2.0f, rowY, widest, fs};
        context->drawText(labels[i], &box, 2, 0);
        previousEnd = rowY + fs;
    }
}

void QZ_View_DataGraph::drawWithoutImage(QZ_Context* context)
{
    // Fallback used when no image exists. It works in the context's own coordinates, so the
    // control's position is added throughout, and it has neither trails nor mask. Level curves and
    // oscilloscope are both drawn if both are connected, unlike in buildPoints.
    QZ_Rect r = bounds;
    if (QZ_Colour* colour = getColour(kColourBackground))
    {
        context->setPaint(colour);
        context->fillRect(&r);
    }
    if (QZ_Graphic* graphic = getGraphic(kGraphicBackground))
        graphic->draw(context, bounds, 1.0f);
    if (QZ_Colour* border = getColour(kColourBorder))
    {
        context->setPaint(border);
        QZ_Rect frame{bounds.x + 0.5f, bounds.y + 0.5f, bounds.w - 1.0f, bounds.h - 1.0f};
        context->strokeRect(&frame, 1.0f);
    }
    drawMarks(context);
    QZ_Colour* value = getColour(kColourValue);
    if (!value)
        return;
    const float x = bounds.x, y = bounds.y, w = bounds.w, h = bounds.h;
    if (const QZ_ParameterInfo* parameter = ports[kPortValue].ParamInfo)
        if (const auto* block = static_cast<const std::uint8_t*>(blockOf(kPortValue)); block && blockBytes(parameter) >= 8)
        {
            const std::int64_t curves = readInt(block, 0), perCurve = readInt(block, 4);
            // The counts come from 32-bit values held in 64 bits, so their product cannot
            // overflow. The capacity test comes first and also keeps the byte count in the next
            // test small.
            if (curves >= 1 && perCurve >= 2 && curves * perCurve <= kMaxPoints &&
                8 + 4 * curves * perCurve <= blockBytes(parameter))
            {
                const float left = x + 0.5f, top = y + 0.5f, right = x + w - 0.5f, bottom = y + h - 0.5f;
                const float dx = (w - 1.0f) / static_cast<float>(perCurve - 1);
                for (std::int64_t c = 0; c < curves; ++c)
                {
                    QZ_Point previous{};
                    for (std::int64_t j = 0; j < perCurve; ++j)
                    {
                        const float v = readFloat(block, static_cast<std::size_t>(8 + 4 * (c * perCurve + j)));
                        QZ_Point p{left + static_cast<float>(j) * dx, y + 0.5f + (1.0f - v) * (h - 1.0f)};
                        // A segment is drawn when both its ends lie inside the frame, so a level
                        // outside 0 to 1 leaves a gap instead of a line across the border. A NaN
                        // level fails the test in the same way.
                        const bool inside = p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
                        const bool previousInside = previous.x >= left && previous.x <= right && previous.y >= top &&
                                                    previous.y <= bottom;
                        // The first point has no predecessor, hence j > 0. Colour slots shift with
                        // the curve: curve 0 uses slot 2 before the split and 3 after it, curve 1
                        // uses 3 and 4. A slot without a colour skips the segment.
                        if (j > 0 && inside && previousInside)
                            if (QZ_Colour* colour = getColour(static_cast<int>((j < split ? 2 : 3) + c)))
                            {
                                context->setPaint(colour);
                                context->drawLine(&previous, &p, LineWidthNormal);
                            }
                        previous = p;
                    }
                }
            }
        }
    if (const QZ_ParameterInfo* parameter = ports[kPortOscilloscope].ParamInfo)
        if (const auto* block = static_cast<const std::uint8_t*>(blockOf(kPortOscilloscope));
            block && blockBytes(parameter) >= kScopeBytes)
        {
            context->setPaint(value);
            for (int k = 0; k + 1 < kScopeBytes; ++k)
            {
                QZ_Point a{x + 2.0f + static_cast<float>(k) * (w - 4.0f) / 511.0f,
                           y + h - static_cast<float>(block[k]) * h / 255.0f};
                QZ_Point b{x + 2.0f + static_cast<float>(k + 1) * (w - 4.0f) / 511.0f,
                           y + h - static_cast<float>(block[k + 1]) * h / 255.0f};
                context->drawLine(&a, &b, LineWidthNormal);
            }
        }
}

void QZ_View_DataGraph::draw(QZ_Context* context)
{
    if (!context)
        return;
    applyFont(context);
    // The first draw may come before the timer has rendered anything. If there are no points or no
    // context can be made, the image stays null and the fallback below takes over.
    if (!image)
        renderImage();
    if (!image)
    {
        drawWithoutImage(context);
        return;
    }
    if (getColour(colourBackground) || getGraphic(kGraphicBackground))
        drawBackground(context);
    if (QZ_Colour* border = getColour(colourBorder))
    {
        // The border goes into the retained image, after the alpha mask was applied, so the mask
        // does not cut it in this frame; in modes with trails it then ages along with the trace.
        image->setPaint(border);
        QZ_Rect frame{0.5f, 0.5f, bounds.w - 1.0f, bounds.h - 1.0f};
        image->strokeRect(&frame, 1.0f);
    }
    // Marks are painted on the target before the image is laid over them, so the trace stays in
    // front of the grid and labels.
    drawMarks(context);
    const float s = context->getScale();
    QZ_Rect target{bounds.x * s, bounds.y * s, bounds.w * s, bounds.h * s};
    image->drawInto(context, &target, 0);
}

// --- timer -------------------------------------------------------------------------------------------

void QZ_View_DataGraph::timer()
{
    bool changed = false;
    // Starting from 1 the counter passes 0 and -1 and fires at -2, a repaint request on every
    // third call. It keeps counting while the control is hidden.
    if (--changeCountdown < -1)
    {
        changeCountdown = 1;
        changed = true;
    }
    if (!isVisible())
        return;
    // A negative portMeter means there is no meter port. Tiny differences are ignored to save
    // repaints, and a NaN reading fails the comparison, so meterValue keeps its last good value.
    if (portMeter >= 0 && ports[portMeter].ParamInfo)
    {
        const float live = liveValue(portMeter);
        if (std::fabs(live - meterValue) > 0.00001f)
        {
            meterValue = std::clamp(live, -140.0f, 40.0f);
            changed = true;
        }
    }
    // With this port connected the core sets the pace: a new frame is rendered only while its
    // value is non-zero. Without it the graph runs on its own countdown.
    if (ports[portDoUpdate].ParamInfo)
    {
        if (liveValue(portDoUpdate) != 0.0f)
        {
            renderImage();
            invalidate();
            return;
        }
    }
    else if (--renderCountdown < 0)
    {
        // Mode 0 renders on every third timer call, the other modes on every second, because the
        // counter has to fall below zero.
        renderCountdown = modeState->mode == 0 ? 2 : 1;
        renderImage();
        invalidate();
        return;
    }
    // Repaints with the existing image; no new frame was rendered on this path.
    if (changed)
        invalidate();
}

// --- input and menus ------------------------------------------------------------------------------------

bool QZ_View_DataGraph::mouseDown(const QZ_Point& point, int modifiers)
{
    // A plain click requests a repaint and reports itself as unhandled; the menu needs the context
    // modifier.
    if (!(modifiers & QZ_Platform::kModifierContext))
    {
        invalidate();
        return false;
    }
    if (!viewMan)
        return false;
    viewMan->beginMenu(this, point, 0);
    // Uses the same rule as getPreferenceItems, so the menu and the preferences offer the same
    // modes.
    const int offered = offersAllModes() ? kNumGraphModes : 3;
    // The command is packed with 50 plus the mode in the upper half and 5 in the lower. Glow, mode
    // 2, becomes 52 * 65536 + 5 = 3407877, which handleMenuCommand takes apart again.
    for (int mode = 0; mode < offered; ++mode)
        viewMan->addMenuItem(0, ((50 + mode) << 16) | 5, kModeNames[mode], 0,
                             0x20000u | (mode == modeState->mode ? QZ_MenuFlags::kChecked : 0u), nullptr);
    return viewMan->runMenu();
}

// The empty override keeps wheel movement from reaching the base class.
void QZ_View_DataGraph::mouseWheel(float /*amount*/, int /*modifiers*/) {}

bool QZ_View_DataGraph::handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry)
{
    if (index == 0)
        return true;
    // A null entry gives code 0, which fails the test below and passes the command on to the base
    // class.
    const int code = entry ? entry->value : 0;
    if (menuValue == 0 && (code & 0xFFFF) == 5)
    {
        // Shifted as an unsigned value so that a set top bit is not spread into the command.
        const int command = static_cast<int>(static_cast<std::uint32_t>(code) >> 16);
        if (command >= 50 && command < 50 + kNumGraphModes)
        {
            modeState->mode = command - 50;
            // The choice has to be stored as well, because prepareImage reads the preference at
            // the next render and would otherwise bring an older stored mode back.
            if (viewMan)
                static_cast<QZ_IPreferencesStorage*>(viewMan)->setPreference(
                    modeState->item.section, "Graph Mode", kModeNames[modeState->mode], 1, 1, 1);
            return true;
        }
    }
    return QZ_FontControl::handleMenuCommand(point, menuValue, index, entry);
}

int QZ_View_DataGraph::buildEditMenu(const QZ_Point& point, bool standalone)
{
    if (!viewMan)
        return 0;
    if (standalone)
    {
        // Only a standalone call opens a menu and gives it a title line. The base class is then
        // told false, so it adds its entries to the menu already open instead of starting a second
        // one.
        viewMan->beginMenu(this, point, kEditMenuKind);
        viewMan->addMenuItem(0, 0, getControlTypeInfo()->typeName, 0, 0, nullptr);
    }
    QZ_FontControl::buildEditMenu(point, false);
    return runEditMenu(standalone);
}

// --- properties and skin -----------------------------------------------------------------------------

int QZ_View_DataGraph::getProperties(QZ_PropertyDescriptor* table)
{
    // Appends four entries after those of the base class and returns the new total, so the table
    // needs room for both. The entries point at this graph's members and are valid only as long as
    // the graph exists.
    int n = QZ_FontControl::getProperties(table);
    table[n++] = {QZ_PropertyDescriptor::kFloat, "min dB", nullptr, &minDB, -100.0f, 10.0f, -24.0f, 1.0f, 0};
    table[n++] = {QZ_PropertyDescriptor::kFloat, "range dB", nullptr, &rangeDB, 6.0f, 120.0f, 48.0f, 1.0f, 0};
    table[n++] = {QZ_PropertyDescriptor::kFloat, "Line Width Normal", nullptr, &LineWidthNormal, 0.5f, 5.0f, 1.0f,
                  0.1f, 0};
    table[n++] = {QZ_PropertyDescriptor::kFloat, "Line Width Thick", nullptr, &LineWidthThick, 0.5f, 5.0f, 1.0f,
                  0.1f, 0};
    return n;
}

void QZ_View_DataGraph::writeControl(std::FILE* file)
{
    QZ_FontControl::writeControl(file);
}

void QZ_View_DataGraph::setProperty(const char* propertyName, int id, const char* value)
{
    QZ_FontControl::setProperty(propertyName, id, value);
}
