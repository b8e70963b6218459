// The generic EQ view: band kinds and layouts, drawing, dragging and mode menus.
#include "QZ_View_GenericEQ_View.h"

#include "QZ_Colour.h"
#include "QZ_Context.h"
#include "QZ_ControlFrame.h"
#include "QZ_ControlLookup.h"
#include "QZ_ControlPort.h"
#include "QZ_Graphic.h"
#include "QZ_MenuItem.h"
#include "QZ_PlatformUiTypes.h"
#include "QZ_PropertyDescriptor.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"
#include "QZ_Types.h"
#include "QZ_ViewMan.h"
#include "QZ_View_Interface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Draws an equaliser curve with draggable band handles and turns mouse gestures and menu picks
// into port values. Incoming values land in the value or meter arrays through setParameterValue,
// which the timer also calls for polled ports, and draw sums the band shapes from those arrays
// into two curves. A mode value goes to switchEqMode instead, which sets how many bands there are
// and what shape they have. Modes are ignored until draw has built the layouts from the mode
// parameter's value names. Drags and menu commands send their results out with setValue. The
// scrapbook and the mode name tables are shared by all instances.
const ControlTypeInfo QZ_View_GenericEQ_View::typeInfo = {
    "GenericEQ_View", 221.0f, 117.0f, 0x1700, &QZ_View_GenericEQ_View::create, nullptr,
    static_cast<std::int32_t>(sizeof(QZ_View_GenericEQ_View))};

namespace
{
using QZ_EQBandShapes::addShape;

constexpr std::int32_t kFloatKind[] = {k_float};
constexpr std::int32_t kMeterKind[] = {k_meter};
constexpr std::int32_t kIntegerKind[] = {k_integer};

// The order of the names must match the kColour indices below, since colours are fetched by
// position.
constexpr int kNumColours = 13;
const QZ_SlotName kColourNames[kNumColours] = {
    "Background",      "Border",          "Value",           "Meter",           "EQ6_ViewHandle1",
    "EQ6_ViewHandle2", "EQ6_ViewHandle3", "EQ6_ViewHandle4", "EQ6_ViewHandle5", "EQ6_ViewHandle6",
    "EQ6_ViewHandle7", "EQ6_ViewHandle8", "GainHanlde"};
const QZ_SlotName kGraphicNames[1] = {"EQ6_ViewBackground"};
// Band i uses colour kColourHandle1 + i, so eight bands take slots 4 to 11 and the gain handle
// follows at 12.
constexpr int kColourBackground = 0, kColourBorder = 1, kColourValue = 2, kColourMeter = 3, kColourHandle1 = 4,
              kColourGainHandle = 12;

// These codes go into the upper 16 bits of a menu item's value, with 5 in the lower 16 as this
// view's mark. Clear, for example, is (3 << 16) | 5 = 196613, which handleMenuCommand splits
// again.
constexpr int kMenuCopy = 1, kMenuPaste = 2, kMenuClear = 3, kMenuMode = 4;

// The 51 ports are the same for every instance: "Freq band1" … "Output Gain M", "EQ Mode".
const QZ_PortDefinition* portDefinitions()
{
    // Filled on the first call and shared afterwards. The order must agree with groupValue:
    // frequencies 0 to 7, gains 8 to 15, widths 16 to 23, output gain 24, the same 25 again as
    // meters from 25 to 49, and the mode at 50.
    static QZ_PortDefinition table[QZ_View_GenericEQ_View::kNumPorts];
    static bool built = false;
    if (built)
        return table;
    const char* bases[3] = {"Freq", "Gain", "Q"};
    int i = 0;
    for (int meter = 0; meter < 2; ++meter)
    {
        for (const char* base : bases)
            for (int band = 1; band <= QZ_View_GenericEQ_View::kMaxBands; ++band, ++i)
            {
                table[i].index = i;
                QZ_STD::snprintf(table[i].name, sizeof table[i].name, "%s band%d%s", base, band, meter ? " M" : "");
                table[i].numAllowedTypes = 1;
                table[i].allowedTypes = meter ? kMeterKind : kFloatKind;
            }
        table[i].index = i;
        QZ_STD::Strncpy(table[i].name, meter ? "Output Gain M" : "Output Gain", sizeof table[i].name);
        table[i].numAllowedTypes = 1;
        table[i].allowedTypes = meter ? kMeterKind : kFloatKind;
        ++i;
    }
    table[i].index = i;
    QZ_STD::Strncpy(table[i].name, "EQ Mode", sizeof table[i].name);
    table[i].numAllowedTypes = 1;
    table[i].allowedTypes = kIntegerKind;
    built = true;
    return table;
}

// A layout that a mode can ask for by name. The type codes are the ones addBandShape switches on;
// entries past bandCount are padding and are not copied.
struct KnownConfiguration
{
    const char* name;
    int bandCount;
    int bandTypes[QZ_View_GenericEQ_View::kMaxBands];
};
// The names are compared exactly, including case, with the value texts of the mode parameter.
// Changing one here detaches the modes that use that text, and they then get the fallback layout.
constexpr KnownConfiguration kKnownConfigurations[] = {
    {"4 Peaks", 4, {0, 0, 0, 0}},
    {"LS-Peak-Peak-HS", 4, {2, 0, 0, 4}},
    {"LS-P-P-P-P-HS", 6, {2, 0, 0, 0, 0, 4}},
    {"LP-BP-BP-HP", 4, {3, 1, 1, 5}},
    {"4 Bandpasses", 4, {1, 1, 1, 1}},
    {"Panned Bandpasses", 4, {1, 1, 1, 1}},
};
// Same six bands as "LS-P-P-P-P-HS", used when a mode id has no layout of its own.
constexpr int kFallbackTypes[6] = {2, 0, 0, 0, 0, 4};

// Lives outside the instances, so values copied in one view can be pasted into another.
float gScrapbook[QZ_View_GenericEQ_View::kNumMainPorts] = {20, 0, 50, 40, 0, 25, 60, 0, 25, 80, 0, 50};

// Static storage matters for the positions: menu items carry a pointer to one, and
// handleMenuCommand reads it after buildModeMenu has returned. Table 0 is filled while building
// the layouts, table 1 while building the menu.
struct ModeNameTable
{
    char names[QZ_View_GenericEQ_View::kMaxModeNames][32];
    std::int32_t positions[QZ_View_GenericEQ_View::kMaxModeNames];
};
ModeNameTable gModeNames[2];

int typeOf(const QZ_ParameterInfo* p)
{
    // The kind is in the low byte; the higher bits are masked off. A missing parameter gives -1,
    // which no masked value can equal.
    return p ? p->type & 0xFF : -1;
}

// floor(v + 0.5) as an integer; NaN and values beyond int give -1 (no mode has that id).
int roundToMode(float v)
{
    // Halves round upwards: 2.5 becomes 3, and -1.1 becomes floor(-0.6) = -1.
    const float r = std::floor(v + 0.5f);
    // The negated test also catches NaN, which fails both comparisons. 2147483520 is the largest
    // float below 2^31, so the cast cannot overflow.
    if (!(r >= -2147483520.0f && r <= 2147483520.0f))
        return -1;
    return static_cast<int>(r);
}
} // namespace

// --- FilterConfiguration ---------------------------------------------------------------------------

FilterConfiguration::FilterConfiguration(int modeId, const int* types, int count)
    : id(modeId), bandTypes(nullptr), bandCount(count)
{
    // The types are copied into a block this object owns, so the caller's array need not outlive
    // the call. It comes from QZ_ALLOC and has to go back through QZ_FREE.
    bandTypes = static_cast<std::int32_t*>(QZ_ALLOC(sizeof(std::int32_t) * static_cast<std::size_t>(count)));
    for (int i = 0; i < count; ++i)
        bandTypes[i] = types[i];
}

FilterConfiguration::~FilterConfiguration()
{
    if (bandTypes)
        QZ_FREE(bandTypes);
}

// --- construction ------------------------------------------------------------------------------------

QZ_ViewControl* QZ_View_GenericEQ_View::create(QZ_Object* parent, const QZ_Rect* bounds)
{
    // A parent that is not a QZ_ViewMan gives a null manager, which the menu and layout code
    // checks for. Null bounds give the design size at the origin.
    return new QZ_View_GenericEQ_View(dynamic_cast<QZ_ViewMan*>(parent),
                                      bounds ? *bounds : QZ_Rect{0.0f, 0.0f, kDesignWidth, kDesignHeight});
}

QZ_View_GenericEQ_View::QZ_View_GenericEQ_View(QZ_ViewMan* owner, const QZ_Rect& r) : QZ_ViewControl(owner, r)
{
    factory = &QZ_View_GenericEQ_View::create;
    // Starts at 1 because band 0 would divide by zero. Band 1 gets 100, band 2 gets 50 and band 7
    // about 14.3.
    for (int i = 1; i < kMaxBands; ++i)
    {
        frequency[i] = 100.0f / static_cast<float>(i);
        meterFrequency[i] = frequency[i];
    }
    for (QZ_Point& size : handleSize)
        size = {10.0f, 10.0f};
    char text[32];
    QZ_STD::snprintf(text, sizeof text, "EQ_Generic_View %d", static_cast<int>(objectId));
    setName(text);
    const QZ_PortDefinition* definitions = portDefinitions();
    init(0, kNumPorts, definitions, 0, nullptr, kNumColours, kColourNames, 1, kGraphicNames, true);
    for (int i = 0; i < kNumPorts; ++i)
        QZ_STD::trace("info %d: %s", definitions[i].index, definitions[i].name);
    QZ_ViewControl::scaleBy(1.0f, 1.0f, false, false);
    updateScale();
}

// For derived views with fewer ports. The clamp keeps port arithmetic inside the value arrays.
// Name, factory and port registration are not done here, so the derived constructor has to see to
// them.
QZ_View_GenericEQ_View::QZ_View_GenericEQ_View(QZ_ViewMan* owner, const QZ_Rect& r, int bands)
    : QZ_ViewControl(owner, r), bandPorts(std::clamp(bands, 1, kMaxBands))
{
    for (QZ_Point& size : handleSize)
        size = {10.0f, 10.0f};
}

QZ_View_GenericEQ_View::~QZ_View_GenericEQ_View()
{
    if (curve)
        QZ_FREE(curve);
    if (scratch)
        QZ_FREE(scratch);
    curve = scratch = nullptr;
    // The view owns the layouts that addFilterConfigurationForName allocated.
    for (FilterConfiguration* configuration : configurations)
        delete configuration;
    configurations.clear();
}

// Must run after any change of the bounds, as drawing, hit testing and dragging all use these
// factors. A view twice the design width has sX = 2.
void QZ_View_GenericEQ_View::updateScale()
{
    sX = bounds.w / kDesignWidth;
    sY = bounds.h / kDesignHeight;
}

void QZ_View_GenericEQ_View::growBy(float left, float top, float right, float bottom, bool selection)
{
    // The base call comes first because updateScale reads the bounds it has changed.
    QZ_ViewControl::growBy(left, top, right, bottom, selection);
    updateScale();
}

void QZ_View_GenericEQ_View::scaleBy(float sx, float sy, bool siblings, bool selection)
{
    QZ_ViewControl::scaleBy(sx, sy, siblings, selection);
    updateScale();
}

// --- values ---------------------------------------------------------------------------------------------

namespace
{
// The value of a port within one group of values (frequencies, gains, widths, output gain).
float* groupValue(float* freqs, float* gains, float* widths, float* output, int port, int bandPorts)
{
    // meterValuePointer subtracts the main port count, so a main port passed to it arrives here
    // negative and finds no value.
    if (port < 0)
        return nullptr;
    // The blocks are bandPorts wide, so the same port number means different things in different
    // views: port 8 is the first gain with eight bands, but the third gain with six.
    if (port < bandPorts)
        return &freqs[port];
    if (port < 2 * bandPorts)
        return &gains[port - bandPorts];
    if (port < 3 * bandPorts)
        return &widths[port - 2 * bandPorts];
    if (port == 3 * bandPorts)
        return output;
    return nullptr;
}
} // namespace

// Null for meter ports and the mode port, so callers must stay within the main ports or check the
// result.
float* QZ_View_GenericEQ_View::getValuePointer(int port)
{
    return groupValue(frequency, gain, width, &outputGain, port, bandPorts);
}

float QZ_View_GenericEQ_View::getMeterValue(int port) const
{
    // The cast is there to reuse the non-const lookup; the value is just read. Ports outside the
    // meter group read as 0.
    auto* self = const_cast<QZ_View_GenericEQ_View*>(this);
    const float* v = self->meterValuePointer(port);
    return v ? *v : 0.0f;
}

float* QZ_View_GenericEQ_View::meterValuePointer(int port)
{
    // With eight bands there are 25 main ports, so meter port 33 becomes 8, the first gain. The
    // mode port lies one past the meter group and gives null.
    return groupValue(meterFrequency, meterGain, meterWidth, &meterOutputGain, port - getNumMainPorts(), bandPorts);
}

void QZ_View_GenericEQ_View::setParameterValue(int port, float* value)
{
    QZ_ViewControl::setParameterValue(port, value);
    if (!value)
        return;
    const float v = *value;
    // Tested before the lookup because the mode has no slot in the arrays; it changes the layout
    // instead.
    if (port == getEqModePort())
    {
        switchEqMode(roundToMode(v));
        return;
    }
    float* target = port < getNumMainPorts() ? getValuePointer(port) : meterValuePointer(port);
    if (target)
        *target = v;
}

void QZ_View_GenericEQ_View::timer()
{
    // The end is exclusive, so the + 1 takes in the mode port after the meters.
    pollPorts(getEqModePort() + 1);
}

// Starts behind the main ports, so those are not polled here. A port without a live value keeps
// its last one, and the numPorts limit guards against an end beyond the registered ports.
void QZ_View_GenericEQ_View::pollPorts(int end)
{
    for (int port = getNumMainPorts(); port < end && port < numPorts; ++port)
        if (float* live = QZ_Lookup::liveValue(viewMan, ports[port]))
            setParameterValue(port, live);
}

// --- properties and skin --------------------------------------------------------------------------

int QZ_View_GenericEQ_View::getProperties(QZ_PropertyDescriptor* table)
{
    // The base fills the front of the table and its count says where to continue, so the table
    // needs room for two more entries. They hold the addresses of the members themselves.
    int n = QZ_ViewControl::getProperties(table);
    table[n++] = {QZ_PropertyDescriptor::kFloat, "MeterLineWidth", nullptr, &MeterLineWidth, 0.1f, 10.0f, 0.1f, 0.01f, 0};
    table[n++] = {QZ_PropertyDescriptor::kFloat, "FillEQAlpha", nullptr, &FillEQAlpha, 0.0f, 1.0f, 0.25f, 0.02f, 0};
    return n;
}

void QZ_View_GenericEQ_View::writeControl(std::FILE* file)
{
    QZ_ViewControl::writeControl(file);
}

void QZ_View_GenericEQ_View::setProperty(const char* propertyName, int id, const char* value)
{
    QZ_ViewControl::setProperty(propertyName, id, value);
}

// --- configurations ---------------------------------------------------------------------------------

float* QZ_View_GenericEQ_View::scrapbook()
{
    return gScrapbook;
}

// Virtual so that copy and paste in handleMenuCommand use the store of the actual class.
float* QZ_View_GenericEQ_View::scrapbookValues()
{
    return gScrapbook;
}

const char* QZ_View_GenericEQ_View::modeName(int table, int row)
{
    if (table < 0 || table > 1 || row < 0 || row >= kMaxModeNames)
        return "";
    // Points into the shared table, so the text changes when any view fills that table again.
    return gModeNames[table].names[row];
}

int QZ_View_GenericEQ_View::modePosition(int table, int row)
{
    if (table < 0 || table > 1 || row < 0 || row >= kMaxModeNames)
        return -1;
    return gModeNames[table].positions[row];
}

// Counts whole steps including both ends: a range of 0 to 4 gives 5, 0 to 20 is cut to 10, and a
// reversed or NaN range gives 0. The limit is tested in float, before the cast, so a huge range
// cannot overflow the int.
int QZ_View_GenericEQ_View::modeValueCount(const QZ_ParameterInfo* parameter) const
{
    const float span = parameter->maxValue - parameter->minValue;
    // The name tables hold ten rows; a parameter with more values offers its first ten.
    if (!(span >= 0.0f))
        return 0;
    if (span + 1.0f > static_cast<float>(kMaxModeNames))
    {
        QZ_STD::trace("EQ Mode %s has more than %d values; only the first %d are used", parameter->name,
                      kMaxModeNames, kMaxModeNames);
        return kMaxModeNames;
    }
    return static_cast<int>(span) + 1;
}

void QZ_View_GenericEQ_View::initializeFilterConfigurations()
{
    QZ_STD::trace("called initializeFilterConfigurations");
    const QZ_ParameterInfo* parameter = numPorts > getEqModePort() ? ports[getEqModePort()].ParamInfo : nullptr;
    if (!parameter)
    {
        QZ_STD::trace("no ports yet?");
        // Here the initialized flag is still false, so this class's switchEqMode ignores the call
        // and draw tries the whole setup again next time.
        switchEqMode(roundToMode(-1.1f));
        return;
    }
    QZ_View_Interface* core = viewMan ? viewMan->getViewInterface() : nullptr;
    // With another parameter type or no interface, no layouts are added and later mode switches
    // end in the six-band fallback.
    if (typeOf(parameter) == k_integer && core)
    {
        const int count = modeValueCount(parameter);
        float v = parameter->minValue;
        for (int k = 0; k < count; ++k, v += 1.0f)
        {
            char* text = gModeNames[0].names[k];
            // The row is shared and may hold an older name, which must not remain if the call
            // writes nothing.
            text[0] = 0;
            core->getParameterValueString(parameter->ParamID, &v, text);
            text[31] = 0;
            gModeNames[0].positions[k] = k;
            // The id is the parameter's value, not the row number, so a value from the mode port
            // can be looked up directly.
            addFilterConfigurationForName(static_cast<int>(v), text);
        }
    }
    // Has to be set before the switch below, which would otherwise be ignored.
    isFilterConfigurationInitialized = true;
    switchEqMode(roundToMode(parameter->defaultValue));
}

void QZ_View_GenericEQ_View::addFilterConfigurationForName(int id, const char* modeName)
{
    const char* text = modeName ? modeName : "";
    QZ_STD::trace("addFilterConfigurationForName is called with id %d and string %s", id, text);
    for (const KnownConfiguration& known : kKnownConfigurations)
        if (std::strcmp(known.name, text) == 0)
        {
            configurations.push_back(new FilterConfiguration(id, known.bandTypes, known.bandCount));
            QZ_STD::trace("adding configuration for id %d, %s", id, text);
            return;
        }
    // An unknown name adds no layout; its id is still selectable and gets the fallback.
    QZ_STD::trace("Error: no configuration found for mode: %s.", text);
}

void QZ_View_GenericEQ_View::switchEqMode(int id)
{
    if (!isFilterConfigurationInitialized)
    {
        QZ_STD::trace("call ignored, isFilterConfigurationInitialized is false");
        return;
    }
    // The timer sends the mode on each poll, so this keeps an unchanged mode from repainting the
    // view every time.
    if (id == currentMode)
        return;
    QZ_STD::trace("searching eq mode for id %d", id);
    bool found = false;
    for (const FilterConfiguration* configuration : configurations)
        if (configuration->id == id)
        {
            // The clamp keeps the copy within bandType.
            const int count = std::clamp(static_cast<int>(configuration->bandCount), 0, kMaxBands);
            for (int i = 0; i < count; ++i)
                bandType[i] = configuration->bandTypes[i];
            bandCount = count;
            found = true;
            QZ_STD::trace("found eq mode and switched");
        }
    if (!found)
    {
        QZ_STD::trace("no matching filter configuration found for mode: %d. will use 6 band as fallback", id);
        for (int i = 0; i < 6; ++i)
            bandType[i] = kFallbackTypes[i];
        bandCount = 6;
    }
    // The id is stored even after a fallback. This stops the search from repeating, and draw
    // chooses its baseline by the id, not by the shapes.
    currentMode = id;
    invalidate();
}

// --- band shapes ------------------------------------------------------------------------------------

void QZ_View_GenericEQ_View::addPeakBand(QZ_Point* points, int n, float pos, float g, float q)
{
    // This and the five wrappers below add the view's scale. They are virtual so that the
    // fixed-size views can put in their own proportions.
    QZ_EQBandShapes::addPeak(points, n, pos, g, q, sX, sY);
}

void QZ_View_GenericEQ_View::addLowShelfBand(QZ_Point* points, int n, float pos, float g, float q)
{
    QZ_EQBandShapes::addLowShelf(points, n, pos, g, q, sX, sY);
}

void QZ_View_GenericEQ_View::addHighShelfBand(QZ_Point* points, int n, float pos, float g, float q)
{
    QZ_EQBandShapes::addHighShelf(points, n, pos, g, q, sX, sY);
}

void QZ_View_GenericEQ_View::addLowPassBand(QZ_Point* points, int n, float pos, float g, float q)
{
    QZ_EQBandShapes::addLowPass(points, n, pos, g, q, sX, sY);
}

void QZ_View_GenericEQ_View::addHighPassBand(QZ_Point* points, int n, float pos, float g, float q)
{
    QZ_EQBandShapes::addHighPass(points, n, pos, g, q, sX, sY);
}

void QZ_View_GenericEQ_View::addBandPassBand(QZ_Point* points, int n, float pos, float g, float q)
{
    QZ_EQBandShapes::addBandPass(points, n, pos, g, q, sX, sY);
}

// Adds the band's offsets to the y values already in points, so several bands can be summed into
// one buffer. An unknown code leaves the points as they are.
void QZ_View_GenericEQ_View::addBandShape(QZ_Point* points, int n, float pos, float g, float q, int code)
{
    switch (code)
    {
    case QZ_EQBandShapes::kPeak:
        addPeakBand(points, n, pos, g, q);
        break;
    case QZ_EQBandShapes::kBandPass:
        addBandPassBand(points, n, pos, g, q);
        break;
    case QZ_EQBandShapes::kLowShelf:
        addLowShelfBand(points, n, pos, g, q);
        break;
    case QZ_EQBandShapes::kLowPass:
        addLowPassBand(points, n, pos, g, q);
        break;
    case QZ_EQBandShapes::kHighShelf:
        addHighShelfBand(points, n, pos, g, q);
        break;
    case QZ_EQBandShapes::kHighPass:
        addHighPassBand(points, n, pos, g, q);
        break;
    default:
        break;
    }
}

// --- drawing ----------------------------------------------------------------------------------------

void QZ_View_GenericEQ_View::ensureCurveBuffers(int n)
{
    // Buffers of the right size are kept between draws. On a new size the old contents are
    // dropped, which is fine because draw refills them before use.
    if (n == pointCount && (n == 0 || curve))
        return;
    if (curve)
        QZ_FREE(curve);
    if (scratch)
        QZ_FREE(scratch);
    curve = scratch = nullptr;
    pointCount = n;
    if (n <= 0)
    {
        pointCount = 0;
        return;
    }
    curve = static_cast<QZ_Point*>(QZ_ALLOC(sizeof(QZ_Point) * static_cast<std::size_t>(n)));
    // Two points more than the curve, for the baseline corners that close a band's fill polygon.
    scratch = static_cast<QZ_Point*>(QZ_ALLOC(sizeof(QZ_Point) * static_cast<std::size_t>(n + 2)));
}

void QZ_View_GenericEQ_View::beginDrawing(QZ_Context* context)
{
    // Needs a matching popClip, which draw issues at its end.
    context->pushClip();
    QZ_Rect clip = bounds;
    context->clipRect(&clip);
    if (QZ_Graphic* background = getGraphic(0))
        background->draw(context, bounds, 1.0f);
    QZ_drawFillAndFrame(context, bounds, getColour(kColourBackground), getColour(kColourBorder));
}

void QZ_View_GenericEQ_View::strokeCurve(QZ_Context* context)
{
    // Written as j + 1 < pointCount so that 0 or 1 points draw nothing. The caller sets the paint
    // beforehand.
    for (int j = 0; j + 1 < pointCount; ++j)
        context->drawLine(&curve[j], &curve[j + 1], MeterLineWidth);
}

void QZ_View_GenericEQ_View::draw(QZ_Context* context)
{
    if (!context)
        return;
    // Done here and not in the constructor because the mode port may have no parameter yet; it is
    // retried on each draw until it has one.
    if (!isFilterConfigurationInitialized)
        initializeFilterConfigurations();
    const float x = bounds.x, y = bounds.y, h = bounds.h;
    beginDrawing(context);

    const float mid = (h - 1.0f) / 2.0f;
    // Narrower than the design width: no curve points (and no curve, no fills).
    const float units = std::floor(sX);
    // Just whole units count: a scale of 2.7 gives the points of 2. Zero, negative, NaN and scales
    // above 1000 give no points.
    const int n = units >= 1.0f && units <= 1000.0f ? kPointsPerScaleUnit * static_cast<int>(units) : 0;
    ensureCurveBuffers(n);
    const float x0 = x + margin * sX;
    const bool filterLayout = currentMode >= 2;

    if (QZ_Colour* valueColour = getColour(kColourValue); valueColour && pointCount > 0)
    {
        // Modes from 2 upwards start their curve 10 units above the bottom edge, the others at mid
        // height.
        const float yb = filterLayout ? y + h - 10.0f : y + mid;
        for (int j = 0; j < pointCount; ++j)
            curve[j] = {x0 + 2.0f * static_cast<float>(j), yb};
        for (int i = 0; i < bandCount; ++i)
        {
            // Clears the previous band's shape, which would otherwise be added again. Slot 0 is
            // left out, as it is reserved for the polygon's first corner.
            for (int j = 1; j <= pointCount; ++j)
                scratch[j].y = 0.0f;
            // Points lie 2 units apart, so frequency * sX is the index of the point at the handle:
            // frequency 50 at scale 1 is point 50, 100 units right of the margin, where
            // drawBandHandle puts the handle.
            addBandShape(scratch + 1, pointCount, frequency[i] * sX, 2.0f * gain[i], width[i], bandType[i]);
            for (int j = 0; j < pointCount; ++j)
                curve[j].y += scratch[j + 1].y;
            if (QZ_Colour* fill = getColour(kColourHandle1 + i))
            {
                context->setBlendMode(1);
                context->setColourRGBA(fill->getRed(), fill->getGreen(), fill->getBlue(), FillEQAlpha);
                scratch[0] = {x0, yb};
                // Turns the offsets into absolute positions in place, so the band must have been
                // added to the curve before this.
                for (int j = 0; j < pointCount; ++j)
                    scratch[j + 1] = {x0 + 2.0f * static_cast<float>(j), yb + scratch[j + 1].y};
                scratch[pointCount + 1] = {x0 + 2.0f * static_cast<float>(pointCount - 1), yb};
                context->fillPolygon(scratch, pointCount + 2, nullptr);
            }
        }
        // Set after the loop because the fills change the current colour.
        context->setPaint(valueColour);
        strokeCurve(context);
    }

    if (QZ_Colour* meterColour = getColour(kColourMeter); meterColour && pointCount > 0)
    {
        context->setPaint(meterColour);
        // Reuses the curve buffer, so the value curve must already be stroked. Outside the filter
        // layouts the metered output gain moves the whole curve: 6 lifts it by 12 units.
        const float yb = filterLayout ? y + h - 10.0f : y + mid - 2.0f * meterOutputGain;
        for (int j = 0; j < pointCount; ++j)
            curve[j] = {x0 + 2.0f * static_cast<float>(j), yb};
        for (int i = 0; i < bandCount; ++i)
            addBandShape(curve, pointCount, meterFrequency[i] * sX, 2.0f * meterGain[i], meterWidth[i], bandType[i]);
        strokeCurve(context);
    }

    // Handles come last so that they lie on top of fills and curves. They are drawn even when
    // there are no curve points.
    for (int i = 0; i < bandCount; ++i)
        drawBandHandle(context, i, mid);
    drawOutputGainHandle(context, mid);
    context->popClip();
}

void QZ_View_GenericEQ_View::drawBandHandle(QZ_Context* context, int band, float mid)
{
    QZ_Colour* colour = getColour(kColourHandle1 + band);
    if (colour)
        context->setPaint(colour);
    else
        context->setColourRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    const float handleWidth = handleSize[band].x;
    // Two units per step on both axes before scaling, which dragTo inverts. A gain of 6 at scale 1
    // sits 12 units above the middle.
    QZ_Point centre{bounds.x + sX * (margin + 2.0f * frequency[band]), bounds.y + mid - 2.0f * gain[band] * sY};
    // Keeps the last band's handle inside the right margin; mouseDown applies the same limit to
    // its hit box.
    if (band == bandCount - 1)
        centre.x = std::min(centre.x, bounds.x + bounds.w - margin * sX - 0.5f * handleWidth * sX);
    context->fillArc(&centre, 0.0f, 0.5f * handleWidth * sY, 0.0f, 360.0f, 0);
    if (!colour)
        return;
    context->setColourRGBA(0.85f * colour->getRed(), 0.85f * colour->getGreen(), 0.85f * colour->getBlue(), 0.8f);
    context->fillArc(&centre, 0.45f * handleWidth * sY, 0.5f * handleWidth * sY, 0.0f, 360.0f, 0);
    context->setColourRGBA(1.0f, 1.0f, 1.0f, 0.1f);
    // A handle 10 wide at scale 1 has radius 5, so the highlight has radius 2 and sits 2 units up
    // and left of the centre.
    const float r = 0.2f * handleWidth * sY;
    QZ_Point shine{centre.x - r, centre.y - r};
    context->fillArc(&shine, 0.0f, r, 0.0f, 360.0f, 0);
}

void QZ_View_GenericEQ_View::drawOutputGainHandle(QZ_Context* context, float mid)
{
    if (QZ_Colour* colour = getColour(kColourGainHandle))
        context->setPaint(colour);
    else
        context->setColourRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    // Dragging can take the gain to ±36, but the triangle stops at ±24: a gain of 30 is drawn at
    // 24.
    const float gc = std::clamp(outputGain, -24.0f, 24.0f);
    QZ_Point corners[3];
    for (int i = 0; i < 3; ++i)
    {
        const QZ_Point& unit = outputGainTriangle[i];
        corners[i] = {(unit.x * 20.0f + margin) * sX + bounds.x + bounds.w - 20.0f * sX,
                      (unit.y * 20.0f + margin) * sY + bounds.y + mid - 20.0f * sY - 2.0f * gc * sY};
    }
    context->fillPolygon(corners, 3, nullptr);
}

// --- mouse ---------------------------------------------------------------------------------------

bool QZ_View_GenericEQ_View::mouseDown(const QZ_Point& point, int modifiers)
{
    // Starting point for the relative drags of width and output gain in dragTo.
    lastMouseY = point.y;
    if (modifiers & QZ_Platform::kModifierAlt)
    {
        // The alt-click writes the view's own values back through the main ports.
        for (int port = 0; port < getNumMainPorts(); ++port)
        {
            float value = *getValuePointer(port);
            setValue(port, &value);
        }
        return false;
    }
    // With the context modifier a drag on a band changes its width. The same modifier on empty
    // space opens the menu further down.
    widthDrag = (modifiers & QZ_Platform::kModifierContext) != 0;
    const float x = bounds.x, y = bounds.y, w = bounds.w, h = bounds.h;
    for (int i = 0; i < bandCount; ++i)
    {
        // The hit box is 15% larger than the handle, 11.5 units for a size of 10, to make it
        // easier to catch. The first band that contains the point wins.
        const float hw = 1.15f * handleSize[i].x * sX;
        const float hh = 1.15f * handleSize[i].y * sY;
        float left = x + margin * sX + 2.0f * frequency[i] * sX - hw / 2.0f;
        if (i == bandCount - 1)
            left = std::min(left, x + w - margin * sX - handleSize[i].x * sX);
        const float top = y + h / 2.0f - hh / 2.0f - 2.0f * gain[i] * sY;
        if (left <= point.x && point.x <= left + hw && top <= point.y && point.y <= top + hh)
        {
            selection = i;
            return true;
        }
    }
    float gt = outputGain;
    if (gt > 24.0f)
        gt = 28.0f;
    else if (gt < -24.0f)
        gt = -28.0f;
    const float mid = (h - 1.0f) / 2.0f;
    const float left = x + w - 20.0f;
    const float top = y + mid - 10.0f - 2.0f * gt * sY;
    if (left <= point.x && point.x <= left + 20.0f && top <= point.y && point.y <= top + 20.0f)
    {
        // One past the last visible band, so it cannot be mistaken for a band index.
        selection = bandCount;
        return true;
    }
    // Makes the following drag and release do nothing.
    selection = -1;
    if (!(modifiers & QZ_Platform::kModifierContext))
        return true;
    return runContextMenu(point);
}

bool QZ_View_GenericEQ_View::runContextMenu(const QZ_Point& point)
{
    if (!viewMan)
        return false;
    // The 0 comes back as the menu value in handleMenuCommand and tells this menu from the edit
    // menu.
    viewMan->beginMenu(this, point, 0);
    viewMan->addMenuItem(0, (kMenuCopy << 16) | 5, "copy", 0, 0, nullptr);
    viewMan->addMenuItem(0, (kMenuPaste << 16) | 5, "paste", 0, 0, nullptr);
    viewMan->addMenuItem(0, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
    viewMan->addMenuItem(0, (kMenuClear << 16) | 5, "clear", 0, 0, nullptr);
    buildModeMenu();
    return viewMan->runMenu();
}

const QZ_ParameterInfo* QZ_View_GenericEQ_View::beginModeMenu()
{
    const QZ_ParameterInfo* parameter = numPorts > getEqModePort() ? ports[getEqModePort()].ParamInfo : nullptr;
    // Nothing is added without a mode parameter. A non-null result also tells the caller that
    // viewMan is valid.
    if (!parameter || !viewMan)
        return nullptr;
    viewMan->addMenuItem(0, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
    return parameter;
}

int QZ_View_GenericEQ_View::buildModeMenu()
{
    const QZ_ParameterInfo* parameter = beginModeMenu();
    if (!parameter)
        return 0;
    QZ_View_Interface* core = viewMan->getViewInterface();
    if (typeOf(parameter) != k_integer || !core)
        return 0;
    const float span = parameter->maxValue - parameter->minValue;
    // A single value leaves nothing to choose.
    if (!(span >= 1.0f))
        return 0;
    const int count = modeValueCount(parameter);
    float v = parameter->minValue;
    for (int k = 0; k < count; ++k, v += 1.0f)
    {
        char* text = gModeNames[1].names[k];
        text[0] = 0;
        core->getParameterValueString(parameter->ParamID, &v, text);
        text[31] = 0;
        gModeNames[1].positions[k] = k;
        // The item carries the address of its position, not the number, and the command handler
        // reads the mode through it.
        viewMan->addMenuItem(0, (kMenuMode << 16) | 5, text, 0, 0, &gModeNames[1].positions[k]);
    }
    return count;
}

void QZ_View_GenericEQ_View::dragTo(const QZ_Point& point)
{
    const int gainHandle = outputGainSelection();
    // Rejects -1, the state with no handle held.
    if (selection < 0 || selection > gainHandle)
        return;
    if (selection == gainHandle)
    {
        const float dy = point.y - lastMouseY;
        if (dy == 0.0f)
            return;
        lastMouseY = point.y;
        // Undoes the 2 units per step of the drawing: moving up 10 units at scale 1 adds 5. Being
        // relative, it does not jump when the handle is caught off centre.
        float value = std::clamp(outputGain - 0.5f * dy / sY, -36.0f, 36.0f);
        setValue(3 * bandPorts, &value);
        return;
    }
    const int band = selection;
    if (widthDrag)
    {
        const float dy = point.y - lastMouseY;
        // A release at the last drag position would otherwise send the same value again.
        if (dy == 0.0f)
            return;
        lastMouseY = point.y;
        // Moving up raises the width, one step per unit, without regard to the scale.
        float value = std::clamp(width[band] - dy, 0.0f, 100.0f);
        setValue(2 * bandPorts + band, &value);
        return;
    }
    // Frequency and gain follow the pointer absolutely. At scale 1, 100 units right of the margin
    // gives 50.
    float freq = std::clamp(0.5f * (point.x - (bounds.x + margin * sX)) / sX, 0.0f, 100.0f);
    setValue(band, &freq);
    // The upper margin is +24 and a point 96 units below it at scale 1 is 24 - 48 = -24; beyond
    // that the clamp holds.
    float level = std::clamp(24.0f - 0.5f * (point.y - (bounds.y + margin * sY)) / sY, -24.0f, 24.0f);
    setValue(bandPorts + band, &level);
}

void QZ_View_GenericEQ_View::mouseDrag(const QZ_Point& point)
{
    dragTo(point);
}

void QZ_View_GenericEQ_View::mouseUp(const QZ_Point& point)
{
    // The final position is applied first, because dragTo needs the selection that is cleared
    // next.
    dragTo(point);
    selection = -1;
}

void QZ_View_GenericEQ_View::mouseWheel(float /*amount*/, int /*modifiers*/) {}

// --- menus -----------------------------------------------------------------------------------------

int QZ_View_GenericEQ_View::buildEditMenu(const QZ_Point& point, bool standalone)
{
    if (!viewMan)
        return 0;
    if (standalone)
    {
        viewMan->beginMenu(this, point, kEditMenuKind);
        viewMan->addMenuItem(0, 0, getControlTypeInfo()->typeName, 0, 0, nullptr);
    }
    // Passes false because the menu has already been begun, above or by the caller.
    QZ_ViewControl::buildEditMenu(point, false);
    return runEditMenu(standalone);
}

bool QZ_View_GenericEQ_View::handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry)
{
    if (index == 0)
        return true;
    // A missing entry gives code 0, which lacks the mark 5, so the switch below is never reached
    // with a null entry.
    const int code = entry ? entry->value : 0;
    const bool own = (code & 0xFFFF) == 5;
    if (menuValue == kEditMenuKind && own)
        return true;
    if (menuValue != 0 || !own)
        return QZ_ViewControl::handleMenuCommand(point, menuValue, index, entry);
    // Shifted as unsigned so that a set top bit is not extended into the command code.
    switch (static_cast<int>(static_cast<std::uint32_t>(code) >> 16))
    {
    case kMenuCopy:
        for (int port = 0; port < getNumMainPorts(); ++port)
            scrapbookValues()[port] = *getValuePointer(port);
        break;
    case kMenuPaste:
        for (int port = 0; port < getNumMainPorts(); ++port)
        {
            // A local copy is handed over, so setValue gets no pointer into the shared scrapbook.
            float value = scrapbookValues()[port];
            setValue(port, &value);
        }
        break;
    case kMenuClear:
        for (int port = 0; port < getNumMainPorts(); ++port)
        {
            const QZ_ParameterInfo* parameter = ports[port].ParamInfo;
            const int type = typeOf(parameter);
            // Clear restores the parameter defaults, not zeros. Unconnected ports have type -1 and
            // are skipped before parameter is used.
            if (type == k_integer || type == k_float || type == k_meta)
            {
                float value = parameter->defaultValue;
                setValue(port, &value);
            }
        }
        break;
    case kMenuMode:
    {
        const auto* position = static_cast<const std::int32_t*>(entry->target);
        if (!position)
            break;
        float value = static_cast<float>(*position);
        QZ_STD::trace("handled perform menue is called. switching eq mode to %d", static_cast<int>(value));
        // Just sends the value out; the layout changes when the mode comes in through
        // setParameterValue, for instance from the timer's polling.
        setValue(getEqModePort(), &value);
        break;
    }
    default:
        break;
    }
    return true;
}
