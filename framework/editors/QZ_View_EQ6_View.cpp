// The fixed six- and four-band EQ views: their bands, drawing and mode menus.
#include "QZ_View_EQ6_View.h"

#include "QZ_Colour.h"
#include "QZ_Context.h"
#include "QZ_ControlPort.h"
#include "QZ_Graphic.h"
#include "QZ_MenuItem.h"
#include "QZ_PlatformUiTypes.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"
#include "QZ_Types.h"
#include "QZ_ViewMan.h"
#include "QZ_View_Interface.h"

#include <cmath>
#include <cstdint>

// The class is built through the create function stored here, so code that holds this record needs
// no knowledge of the type. The four-band view keeps a record of its own because its name, factory
// and object size are separate.
const ControlTypeInfo QZ_View_EQ6_View::typeInfo = {"EQ6_View",
                                                    221.0f,
                                                    117.0f,
                                                    0x1700,
                                                    &QZ_View_EQ6_View::create,
                                                    nullptr,
                                                    static_cast<std::int32_t>(sizeof(QZ_View_EQ6_View))};
const ControlTypeInfo QZ_View_EQView::typeInfo = {"EQView",
                                                  221.0f,
                                                  117.0f,
                                                  0x1700,
                                                  &QZ_View_EQView::create,
                                                  nullptr,
                                                  static_cast<std::int32_t>(sizeof(QZ_View_EQView))};

namespace
{
// One-entry lists, matching the numAllowedTypes of 1 that makePorts sets. They have static storage
// because the port tables keep pointers to them.
constexpr std::int32_t kFloatKind[] = {k_float};
constexpr std::int32_t kMeterKind[] = {k_meter};
constexpr std::int32_t kIntegerKind[] = {k_integer};

// The order must match the kColour indices below, which draw uses to fetch its colours.
const QZ_SlotName kColourNames[4] = {"Background", "Border", "Value", "Meter"};
constexpr int kColourBackground = 0, kColourBorder = 1, kColourValue = 2, kColourMeter = 3;
// Background first, then one handle per band, then the output gain handle: bands + 2 names, which
// is the count the shared constructor passes to init.
const QZ_SlotName kEQ6Graphics[8] = {"EQ6_ViewBackground", "EQ6_ViewHandle1", "EQ6_ViewHandle2", "EQ6_ViewHandle3",
                                     "EQ6_ViewHandle4",    "EQ6_ViewHandle5", "EQ6_ViewHandle6", "EQ6_ViewGainHandle"};
const QZ_SlotName kEQ4Graphics[6] = {"EQViewBackground", "EQViewHandle1", "EQViewHandle2",
                                     "EQViewHandle3",    "EQViewHandle4", "EQViewGainHandle"};

// A menu code holds the command in its upper 16 bits and 5 in its lower 16; the mode is the
// command minus 4. Mode 2 is therefore sent as (6 << 16) | 5 and decoded in handleMenuCommand.
constexpr int kMenuFirstMode = 4, kMenuLastMode = 11;
constexpr std::uint32_t kUnchecked = 0x20000;
// Indexed by mode, 0 to 4.
const char* const kModeMenuNames[5] = {"EQ", "Peaks", "Filter LP-BP-BP-HP", "Bandpasses", "panned BPs"};

// The band names of each group: the shelves' width ports are "S/Q Low" and "S/Q High".
const char* const kSixBandNames[6] = {"LowShelf", "Mid1", "Mid2", "Mid3", "Mid4", "HiShelf"};
// makePorts puts these into the port names, except for the outer bands' widths, which are named
// "S/Q Low" and "S/Q High".
const char* const kFourBandNames[4] = {"LowShelf", "Mid1", "Mid2", "HiShelf"};

// Frequencies, gains, widths and the output gain, the same with " M" as meters, "EQ Mode".
template <int Bands>
const QZ_PortDefinition* makePorts(QZ_PortDefinition (&table)[6 * Bands + 3], const char* const (&names)[Bands])
{
    // Runs through both passes without a reset, so the meter ports repeat the main ports' order at
    // a fixed distance of 3 * Bands + 1. With six bands, "Gain Mid1" is port 7 and "Gain Mid1 M"
    // is port 26. mouseDown relies on this distance.
    int i = 0;
    for (int meter = 0; meter < 2; ++meter)
    {
        const char* suffix = meter ? " M" : "";
        for (int group = 0; group < 3; ++group)
            for (int band = 0; band < Bands; ++band, ++i)
            {
                QZ_PortDefinition& d = table[i];
                if (group == 0)
                    QZ_STD::snprintf(d.name, sizeof d.name, "Freq %s%s", names[band], suffix);
                else if (group == 1)
                    QZ_STD::snprintf(d.name, sizeof d.name, "Gain %s%s", names[band], suffix);
                else if (band == 0)
                    QZ_STD::snprintf(d.name, sizeof d.name, "S/Q Low%s", suffix);
                else if (band == Bands - 1)
                    QZ_STD::snprintf(d.name, sizeof d.name, "S/Q High%s", suffix);
                else
                    QZ_STD::snprintf(d.name, sizeof d.name, "Q %s%s", names[band], suffix);
            }
        QZ_STD::snprintf(table[i].name, sizeof table[i].name, "Output Gain%s", suffix);
        ++i;
    }
    // By now i is 6 * Bands + 2, the last slot: 38 for six bands, 26 for four.
    QZ_STD::Strncpy(table[i].name, "EQ Mode", sizeof table[i].name);
    const int mainPorts = 3 * Bands + 1;
    for (int k = 0; k < 6 * Bands + 3; ++k)
    {
        table[k].index = k;
        table[k].numAllowedTypes = 1;
        // With four bands mainPorts is 13, so ports 0 to 12 are floats, 13 to 25 meters and 26 the
        // integer mode.
        table[k].allowedTypes = k < mainPorts ? kFloatKind : (k < 2 * mainPorts ? kMeterKind : kIntegerKind);
    }
    return table;
}

const QZ_PortDefinition* sixBandPorts()
{
    // Filled once, on the first call, and then shared by all views of this band count. Static
    // storage keeps the returned pointer valid for as long as the program runs.
    static QZ_PortDefinition table[6 * 6 + 3];
    static const QZ_PortDefinition* built = makePorts<6>(table, kSixBandNames);
    return built;
}

const QZ_PortDefinition* fourBandPorts()
{
    static QZ_PortDefinition table[6 * 4 + 3];
    static const QZ_PortDefinition* built = makePorts<4>(table, kFourBandNames);
    return built;
}

// One float for each of the 19 main ports, shared by all six-band views; the seven entries without
// an initialiser start at 0.
float gSixBandScrapbook[19] = {20, 0, 50, 40, 0, 25, 60, 0, 25, 80, 0, 50};
float gFourBandScrapbook[13] = {20, 0, 50, 40, 0, 25, 60, 0, 25, 80, 0, 50, 0};

using namespace QZ_EQBandShapes;
// Shape lists for switchEqMode, one entry per band from the first to the last. Their lengths must
// cover the count chosen there, because the copy loop reads that many.
constexpr int kFourPeaks[4] = {kPeak, kPeak, kPeak, kPeak};
constexpr int kFilterBank[4] = {kLowPass, kBandPass, kBandPass, kHighPass};
constexpr int kBandPasses[4] = {kBandPass, kBandPass, kBandPass, kBandPass};
constexpr int kShelvesAndPeaks[4] = {kLowShelf, kPeak, kPeak, kHighShelf};
constexpr int kSixBands[6] = {kLowShelf, kPeak, kPeak, kPeak, kPeak, kHighShelf};
} // namespace

// --- six-band view ---------------------------------------------------------------------------------

QZ_ViewControl* QZ_View_EQ6_View::create(QZ_Object* parent, const QZ_Rect* bounds)
{
    // A parent that is not a QZ_ViewMan reaches the constructor as null. Without bounds the view
    // gets its design size at the origin.
    return new QZ_View_EQ6_View(dynamic_cast<QZ_ViewMan*>(parent),
                                bounds ? *bounds : QZ_Rect{0.0f, 0.0f, kDesignWidth, kDesignHeight});
}

QZ_View_EQ6_View::QZ_View_EQ6_View(QZ_ViewMan* owner, const QZ_Rect& r)
    : QZ_View_EQ6_View(owner, r, kNumBands, "EQ6_View %d", sixBandPorts(), kEQ6Graphics)
{
    // The delegated constructor has already zeroed the band arrays, so these starting positions
    // have to be set afterwards. The main frequencies become 0, 20, 40 and so on up to 100.
    const float meterFrequencies[kNumBands] = {20, 40, 60, 80, 20, 40};
    for (int band = 0; band < kNumBands; ++band)
    {
        frequency[band] = 20.0f * static_cast<float>(band);
        meterFrequency[band] = meterFrequencies[band];
    }
}

// Shared by both views, which differ in band count, name pattern, port table and graphics. While
// it runs the object is still a QZ_View_EQ6_View, so virtual calls made here do not reach
// overrides in QZ_View_EQView.
QZ_View_EQ6_View::QZ_View_EQ6_View(QZ_ViewMan* owner, const QZ_Rect& r, int bands, const char* namePattern,
                                   const QZ_PortDefinition* definitions, const QZ_SlotName* graphicNames)
    : QZ_View_GenericEQ_View(owner, r, bands)
{
    factory = &QZ_View_EQ6_View::create;
    char text[32];
    QZ_STD::snprintf(text, sizeof text, namePattern, static_cast<int>(objectId));
    setName(text);
    // The port count has to equal the size of the table from makePorts, 6 * Bands + 3: main ports,
    // as many meters, and the mode.
    init(0, 2 * getNumMainPorts() + 1, definitions, 0, nullptr, 4, kColourNames, bands + 2, graphicNames, true);
    // Clears up to kMaxBands, beyond the bands this view uses, so no slot is left undefined.
    for (int band = 0; band < kMaxBands; ++band)
        frequency[band] = gain[band] = width[band] = meterFrequency[band] = meterGain[band] = meterWidth[band] = 0.0f;
    updateScale();
    // Until the first "EQ Mode" value arrives the view shows mode 0.
    isFilterConfigurationInitialized = true;
    // Set before the call so that switchEqMode sees no change and does not invalidate a view still
    // under construction.
    currentMode = 0;
    switchEqMode(0);
}

// Both factors stay at 1 whatever the bounds; draw and mouseDown use a fixed 2 pixels per unit
// instead.
void QZ_View_EQ6_View::updateScale()
{
    sX = 1.0f;
    sY = 1.0f;
}

// Returns the same array as scrapbookValues, so a write through one is seen through the other.
float* QZ_View_EQ6_View::scrapbook()
{
    return gSixBandScrapbook;
}

float* QZ_View_EQ6_View::scrapbookValues()
{
    return gSixBandScrapbook;
}

// Goes straight to QZ_ViewControl, leaving out whatever QZ_View_GenericEQ_View would list.
int QZ_View_EQ6_View::getProperties(QZ_PropertyDescriptor* table)
{
    return QZ_ViewControl::getProperties(table);
}

// Copies the shapes for a mode into bandType and sets bandCount, the number of bands draw adds to
// the curves. Only mode 0 in a view with six band ports uses six; the other modes use four. An
// unknown id falls back to four shelves and peaks but is still stored as the mode.
void QZ_View_EQ6_View::switchEqMode(int id)
{
    const int* types = kShelvesAndPeaks;
    int count = 4;
    switch (id)
    {
    case 0:
        types = bandPorts >= kNumBands ? kSixBands : kShelvesAndPeaks;
        count = bandPorts >= kNumBands ? kNumBands : 4;
        break;
    case 1:
        types = kFourPeaks;
        break;
    case 2:
        types = kFilterBank;
        break;
    case 3:
    case 4:
        types = kBandPasses;
        break;
    default:
        break;
    }
    for (int band = 0; band < count; ++band)
        bandType[band] = types[band];
    bandCount = count;
    // Compared before currentMode is overwritten, so choosing the same mode again causes no
    // redraw.
    if (id != currentMode)
        invalidate();
    currentMode = id;
}

// This and the next three overrides select the Fixed variants of the shapes and pass their
// arguments on unchanged.
void QZ_View_EQ6_View::addPeakBand(QZ_Point* points, int n, float pos, float g, float q)
{
    addPeakFixed(points, n, pos, g, q);
}

void QZ_View_EQ6_View::addLowShelfBand(QZ_Point* points, int n, float pos, float g, float q)
{
    addLowShelfFixed(points, n, pos, g, q);
}

void QZ_View_EQ6_View::addHighShelfBand(QZ_Point* points, int n, float pos, float g, float q)
{
    addHighShelfFixed(points, n, pos, g, q);
}

void QZ_View_EQ6_View::addHighPassBand(QZ_Point* points, int n, float pos, float g, float q)
{
    addHighPassFixed(points, n, pos, g, q);
}

void QZ_View_EQ6_View::timer()
{
    // The meter ports only; the mode follows the values the port receives.
    pollPorts(getEqModePort());
}

// Beyond 24 either way the handle jumps to 28, which sets an excessive gain apart from one exactly
// at the limit: 24 lies 48 pixels from the middle, 25 lies 56. Both draw and mouseDown use this,
// so the hit area follows the picture.
float QZ_View_EQ6_View::gainHandleLevel() const
{
    if (outputGain > 24.0f)
        return 28.0f;
    if (outputGain < -24.0f)
        return -28.0f;
    return outputGain;
}

// The test on j + 1 means that zero or one point draws nothing.
void QZ_View_EQ6_View::strokeFixedCurve(QZ_Context* context)
{
    for (int j = 0; j + 1 < pointCount; ++j)
        context->drawLine(&curve[j], &curve[j + 1], 1.0f);
}

// Paints from back to front: meter curve, value curve, band handles, gain handle. Both curves are
// built in the same buffer, so each must be reset, summed and stroked before the next begins.
void QZ_View_EQ6_View::draw(QZ_Context* context)
{
    if (!context)
        return;
    const float x = bounds.x, y = bounds.y, w = bounds.w, h = bounds.h;
    beginDrawing(context);
    // The line of zero gain. At a height of 117 it is 58 below the top, and positive gains are
    // subtracted because y grows downwards.
    const float mid = (h - 1.0f) / 2.0f;
    ensureCurveBuffers(kCurvePoints);
    const float x0 = x + margin;
    const bool filterLayout = currentMode > 1;
    // From mode 2 on, curves start from a baseline 10 pixels above the bottom edge instead of the
    // middle.
    auto resetCurve = [&](float baseline) {
        for (int j = 0; j < pointCount; ++j)
            curve[j] = {x0 + 2.0f * static_cast<float>(j), baseline};
    };

    if (QZ_Colour* meterColour = getColour(kColourMeter); meterColour && pointCount > 0)
    {
        context->setPaint(meterColour);
        // In modes 0 and 1 the output gain moves the whole baseline: a reported gain of 6 raises
        // it by 12 pixels.
        resetCurve(filterLayout ? y + h - 10.0f : y + mid - 2.0f * meterOutputGain);
        // The filter layouts carry the output gain in each band's level.
        const float offset = currentMode >= 2 && currentMode <= 4 ? meterOutputGain : 0.0f;
        // With a meter gain of 3 and an offset of 2, the level passed is 2 * (3 + 2) = 10.
        for (int i = 0; i < bandCount; ++i)
            addBandShape(curve, pointCount, meterFrequency[i], 2.0f * (meterGain[i] + offset), meterWidth[i],
                         bandType[i]);
        strokeFixedCurve(context);
    }
    if (QZ_Colour* valueColour = getColour(kColourValue); valueColour && pointCount > 0)
    {
        context->setPaint(valueColour);
        // The output gain is left out of this curve; the gain handle shows it.
        resetCurve(filterLayout ? y + h - 10.0f : y + mid);
        for (int i = 0; i < bandCount; ++i)
            addBandShape(curve, pointCount, frequency[i], 2.0f * gain[i], width[i], bandType[i]);
        strokeFixedCurve(context);
    }
    // Counts band ports, not bandCount, so a six-band view keeps six handles in a four-band mode.
    // Handles are centred on their values: frequency 40 and gain 5 give 80 pixels right of the
    // margin and 10 above the middle. A band without a graphic is skipped.
    for (int band = 0; band < bandPorts; ++band)
        if (QZ_Graphic* handle = handleGraphic(band))
        {
            const float gw = handle->getWidth(), gh = handle->getHeight();
            handle->draw(context,
                         QZ_Rect{x + margin - gw / 2.0f + 2.0f * frequency[band],
                                 y + mid - gh / 2.0f - 2.0f * gain[band], gw, gh},
                         1.0f);
        }
    if (QZ_Graphic* handle = gainHandleGraphic())
    {
        const float gw = handle->getWidth(), gh = handle->getHeight();
        handle->draw(context, QZ_Rect{x + w - gw, y + mid - gh / 2.0f - 2.0f * gainHandleLevel(), gw, gh}, 1.0f);
    }
    // Each path after beginDrawing has to reach this call to keep the context's clip stack
    // balanced.
    context->popClip();
}

// With Alt the meter values are copied to the main ports and nothing is grabbed. Otherwise a hit
// handle becomes the selection, and only a context press that misses them all opens the menu.
bool QZ_View_EQ6_View::mouseDown(const QZ_Point& point, int modifiers)
{
    lastMouseY = point.y;
    if (modifiers & QZ_Platform::kModifierAlt)
    {
        // The main values take over what the core reports.
        for (int port = 0; port < getNumMainPorts(); ++port)
            if (const float* reported = meterValuePointer(getNumMainPorts() + port))
            {
                // The local copy is needed because setValue takes a pointer to non-const. With
                // four bands, port 4 receives the value of port 17.
                float value = *reported;
                setValue(port, &value);
            }
        return false;
    }
    // Recorded before the hit tests, so a context press on a handle grabs it with this flag set
    // and opens no menu.
    widthDrag = (modifiers & QZ_Platform::kModifierContext) != 0;
    const float x = bounds.x, y = bounds.y, w = bounds.w, h = bounds.h;
    auto inside = [&point](float left, float top, float gw, float gh) {
        return left <= point.x && point.x <= left + gw && top <= point.y && point.y <= top + gh;
    };
    // The first match wins, so where handles overlap the lowest band is taken.
    for (int band = 0; band < bandPorts; ++band)
        if (QZ_Graphic* handle = handleGraphic(band))
        {
            const float gw = handle->getWidth(), gh = handle->getHeight();
            if (inside(x + margin + 2.0f * frequency[band] - gw / 2.0f, y + h / 2.0f - gh / 2.0f - 2.0f * gain[band],
                       gw, gh))
            {
                selection = band;
                return true;
            }
        }
    if (QZ_Graphic* handle = gainHandleGraphic())
    {
        const float gw = handle->getWidth(), gh = handle->getHeight();
        const float mid = (h - 1.0f) / 2.0f;
        if (inside(x + w - gw, y + mid - gh / 2.0f - 2.0f * gainHandleLevel(), gw, gh))
        {
            selection = outputGainSelection();
            return true;
        }
    }
    // No handle is held from here on; the press is still reported as handled unless the menu
    // decides otherwise.
    selection = -1;
    if (!(modifiers & QZ_Platform::kModifierContext))
        return true;
    return runContextMenu(point);
}

// Returns the number of entries added, or 0 when beginModeMenu gives no parameter. Only mode 0 is
// offered here.
int QZ_View_EQ6_View::buildModeMenu()
{
    const QZ_ParameterInfo* parameter = beginModeMenu();
    if (!parameter)
        return 0;
    viewMan->addMenuItem(0, (kMenuFirstMode << 16) | 5, kModeMenuNames[0], 0, 0, nullptr);
    return 1;
}

bool QZ_View_EQ6_View::handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry)
{
    // Index 0 counts as handled and changes nothing.
    if (index == 0)
        return true;
    // A missing entry gives code 0, which matches no mode command and falls through to the base
    // class.
    const int code = entry ? entry->value : 0;
    // The shift is done unsigned so that a code with its top bit set is not sign-extended.
    const int command = static_cast<int>(static_cast<std::uint32_t>(code) >> 16);
    if (menuValue == 0 && (code & 0xFFFF) == 5 && command >= kMenuFirstMode && command <= kMenuLastMode)
    {
        // The mode commands select their mode through this view's own "EQ Mode" port.
        float value = static_cast<float>(command - kMenuFirstMode);
        setValue(getEqModePort(), &value);
        return true;
    }
    return QZ_View_GenericEQ_View::handleMenuCommand(point, menuValue, index, entry);
}

// --- four-band view -----------------------------------------------------------------------------

QZ_ViewControl* QZ_View_EQView::create(QZ_Object* parent, const QZ_Rect* bounds)
{
    return new QZ_View_EQView(dynamic_cast<QZ_ViewMan*>(parent),
                              bounds ? *bounds : QZ_Rect{0.0f, 0.0f, kDesignWidth, kDesignHeight});
}

// Starts from the shared constructor, then replaces the factory it set and spreads main and meter
// frequencies alike over 20, 40, 60 and 80.
QZ_View_EQView::QZ_View_EQView(QZ_ViewMan* owner, const QZ_Rect& r)
    : QZ_View_EQ6_View(owner, r, kNumBands, "EQView %d", fourBandPorts(), kEQ4Graphics)
{
    factory = &QZ_View_EQView::create;
    for (int band = 0; band < kNumBands; ++band)
        frequency[band] = meterFrequency[band] = 20.0f * static_cast<float>(band + 1);
}

// Modes outside the name table give an empty string, not null.
const char* QZ_View_EQView::modeMenuName(int mode)
{
    return mode >= 0 && mode < 5 ? kModeMenuNames[mode] : "";
}

// A separate array of 13 floats, one per main port, keeps four-band values apart from the six-band
// ones.
float* QZ_View_EQView::scrapbook()
{
    return gFourBandScrapbook;
}

float* QZ_View_EQView::scrapbookValues()
{
    return gFourBandScrapbook;
}

// Offers modes 0 to 3 with the current one checked, and mode 4 only if the connected parameter's
// range reaches it. The result is the number of entries added.
int QZ_View_EQView::buildModeMenu()
{
    const QZ_ParameterInfo* parameter = beginModeMenu();
    if (!parameter)
        return 0;
    for (int mode = 0; mode < 4; ++mode)
        viewMan->addMenuItem(0, ((kMenuFirstMode + mode) << 16) | 5, kModeMenuNames[mode], 0,
                             currentMode == mode ? kUnchecked | QZ_MenuFlags::kChecked : kUnchecked, nullptr);
    // Written as a negated comparison, so a maximum that is not a number also stops at four
    // entries.
    if (!(parameter->maxValue >= 4.0f))
        return 4;
    viewMan->addMenuItem(0, ((kMenuFirstMode + 4) << 16) | 5, kModeMenuNames[4], 0, 0, nullptr);
    return 5;
}
