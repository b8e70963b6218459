// The multi-stage envelope editor: drawing curves, points and loop, and dragging them.
#include "QZ_View_MultiStage.h"

#include "QZ_Colour.h"
#include "QZ_Context.h"
#include "QZ_ControlPort.h"
#include "QZ_Graphic.h"
#include "QZ_GuiMessage.h"
#include "QZ_MenuItem.h"
#include "QZ_PlatformUiTypes.h"
#include "QZ_PropertyDescriptor.h"
#include "QZ_STD.h"
#include "QZ_Types.h"
#include "QZ_ViewMan.h"
#include "QZ_View_Interface.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// An envelope port carries a whole envelope block through its float pointer, while a phase port
// carries a single float that timer() reads.
constexpr std::int32_t kEnvelopeTypes[] = {0x504};
constexpr std::int32_t kMeterTypes[] = {k_meter};
// Order matters: ports 0 to 3 double as indices into envelopes, and the phase port of envelope n
// is n + kNumEnvelopes, which is how timer() finds it. Envelope 2 therefore takes its phase from
// port 6, "Phase3".
const QZ_PortDefinition kPorts[] = {
    {0, "MSEG1", 1, kEnvelopeTypes}, {1, "MSEG2", 1, kEnvelopeTypes}, {2, "MSEG3", 1, kEnvelopeTypes},
    {3, "MSEG4", 1, kEnvelopeTypes}, {4, "Phase1", 1, kMeterTypes},   {5, "Phase2", 1, kMeterTypes},
    {6, "Phase3", 1, kMeterTypes},   {7, "Phase4", 1, kMeterTypes},
};
// Slots are known by position, so this order has to agree with the slot constants given to
// slotColour(). A slot without a colour reads as null and the drawing code skips it or falls back
// to another one.
const QZ_SlotName kColourNames[] = {"Background", "Border",     "Dot",      "Line",     "Text",
                                    "SelectDot",  "Grid",       "SelectLoop", "LoopRegion", "ShadeEnv",
                                    "LoopPoint",  "PhaseLine",  "OffLine"};
// The three EnvDrag entries must stay next to each other and in mode order, as drawModeButton()
// adds the mode number to kGraphicEnvDrag0.
const QZ_SlotName kGraphicNames[] = {"Background", "EnvDrag0", "EnvDrag1", "EnvDrag2", "MultiEnv"};

// Low half of the value of this editor's own menu items. handleMenuCommand() acts only on entries
// that carry it; separators have the value 0 and so never match.
constexpr int kMenuItemCode = 5;
constexpr float kMaxTime = QZ_MultiStageEnvelope::kMaxTime;

// Shared by every envelope editor of the process.
QZ_MultiStageEnvelope copyBuffer = {};
// Stays false until the first copy. Before that copyBuffer has no segments, so both the menu and
// the paste command test this flag.
bool copyBufferFilled = false;

// Packs the command into the upper 16 bits above the item code. Command 30 gives 30 * 65536 + 5 =
// 1966085, which handleMenuCommand() splits again.
int menuValue(int command)
{
    return (command << 16) | kMenuItemCode;
}

// Float to int without undefined results for NaN or huge values.
int toInt(float v)
{
    // Only NaN differs from itself. The test comes before the clamp because clamping does not turn
    // NaN into a number that can be converted.
    if (!(v == v))
        return 0;
    return static_cast<int>(std::clamp(v, -1.0e6f, 1.0e6f));
}

float clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

// The cubic through a segment from a to b, shaped by a's twist and bend; the same in screen
// and in time/level coordinates.
struct Curve
{
    // Power-form coefficients of the two cubics, so that x(t) and y(t) take three multiplications
    // each. x0 and y0 are the start point, reached at t = 0; t = 1 gives the end point.
    float ax, bx, cx, x0, ay, by, cy, y0;

    // Builds a Bezier segment whose two inner control points start on the straight line at one and
    // two thirds, then are pulled towards corners of the box around the segment. With twist and
    // bend both 0 it stays a straight line. Corners and thirds survive scaling and shifting, so a
    // curve made in time and level and then mapped to the screen matches one made from screen
    // points.
    Curve(float x0_, float y0_, float x1, float y1, float twist, float bend) : x0(x0_), y0(y0_)
    {
        float q1x = x0 + (x1 - x0) * 0.33333f, q1y = y0 + (y1 - y0) * 0.33333f;
        float q2x = x0 + (x1 - x0) * 0.66667f, q2y = y0 + (y1 - y0) * 0.66667f;
        auto pull = [](float& qx, float& qy, float cornerX, float cornerY, float c) {
            qx += (cornerX - qx) * c;
            qy += (cornerY - qy) * c;
        };
        // Only the stronger of the two shapes the curve, and a tie goes to bend. mouseDown() uses
        // the same comparison to decide which value to clear.
        if (std::fabs(twist) <= std::fabs(bend))
        {
            // Bend pulls both control points to the same corner, giving a curve bowed to one side.
            // From (0,0) to (1,1) with bend 1 both land on (1,0), and the middle of the curve is x
            // = 0.875, y = 0.125.
            if (bend >= 0.0f)
            {
                pull(q1x, q1y, x1, y0, bend);
                pull(q2x, q2y, x1, y0, bend);
            }
            else
            {
                pull(q1x, q1y, x0, y1, -bend);
                pull(q2x, q2y, x0, y1, -bend);
            }
        }
        else if (twist >= 0.0f)
        {
            // Twist pulls the control points to opposite corners, which gives an S shape through
            // the middle of the segment.
            pull(q1x, q1y, x0, y1, twist);
            pull(q2x, q2y, x1, y0, twist);
        }
        else
        {
            pull(q1x, q1y, x1, y0, -twist);
            pull(q2x, q2y, x0, y1, -twist);
        }
        // Converts the control points to polynomial coefficients. c must be found first, then b,
        // then a, since each uses the ones before it.
        cx = 3.0f * (q1x - x0);
        bx = 3.0f * (q2x - q1x) - cx;
        ax = (x1 - x0) - cx - bx;
        cy = 3.0f * (q1y - y0);
        by = 3.0f * (q2y - q1y) - cy;
        ay = (y1 - y0) - cy - by;
    }
    float x(float t) const { return ((ax * t + bx) * t + cx) * t + x0; }
    float y(float t) const { return ((ay * t + by) * t + cy) * t + y0; }
};
} // namespace

// The default size here is also what create() uses when it gets no bounds.
const ControlTypeInfo QZ_View_MultiStage::typeInfo = {"MultiStage", 200.0f, 100.0f, 0x1700,
                                                      &QZ_View_MultiStage::create, nullptr,
                                                      static_cast<std::int32_t>(sizeof(QZ_View_MultiStage))};

QZ_ViewControl* QZ_View_MultiStage::create(QZ_Object* parent, const QZ_Rect* bounds)
{
    // A parent that is not a QZ_ViewMan becomes a null owner, which is why the menu methods and
    // timer() test viewMan before using it.
    return new QZ_View_MultiStage(dynamic_cast<QZ_ViewMan*>(parent),
                                  bounds ? *bounds : QZ_Rect{0.0f, 0.0f, typeInfo.defaultWidth, typeInfo.defaultHeight});
}

QZ_View_MultiStage::QZ_View_MultiStage(QZ_ViewMan* owner, const QZ_Rect& r) : QZ_ViewControl(owner, r)
{
    factory = &QZ_View_MultiStage::create;
    init(0, 8, kPorts, 0, nullptr, kNumColourSlots, kColourNames, kNumGraphicSlots, kGraphicNames, true);
    char label[32];
    QZ_STD::snprintf(label, sizeof label, "MultiStage %d", static_cast<int>(objectId));
    setName(label);
    // Until the core sends its envelopes each shows a plain 16-segment shape.
    for (QZ_MultiStageEnvelope& env : envelopes)
    {
        // These values already satisfy what limitEnvelope() enforces: 0 <= 4 <= 12 <= 16.
        env.numSegments = 16;
        env.loopStart = 4;
        env.loopEnd = 12;
        env.settings = 0;
        for (int i = 0; i < 32; ++i)
            env.points[i] = {static_cast<float>(i), 0.0f, 0.0f, -0.3f};
    }
}

bool QZ_View_MultiStage::isCopyBufferFilled()
{
    return copyBufferFilled;
}

// Returns null both for an index outside the slots and for a slot without a colour, so callers
// need a single test before painting.
QZ_Colour* QZ_View_MultiStage::slotColour(int slot) const
{
    return slot >= 0 && slot < numColours ? colours[slot] : nullptr;
}

// A port counts as connected once it has parameter information. Code that reads ParamInfo asks
// this first.
bool QZ_View_MultiStage::portConnected(int port) const
{
    return port >= 0 && port < numPorts && ports[port].ParamInfo != nullptr;
}

// --- geometry -------------------------------------------------------------------------------------

QZ_Rect QZ_View_MultiStage::plotRect() const
{
    // Leaves 5 pixels at each side, 12 above for the loop bar and 16 below for the mode buttons. A
    // control of 200 by 100 has a plot of 190 by 72.
    return {bounds.x + 5.0f, bounds.y + 12.0f, bounds.w - 10.0f, bounds.h - 28.0f};
}

// A plot squeezed to nothing still maps without dividing by zero.
static float atLeastOne(float v)
{
    return v >= 1.0f ? v : 1.0f;
}

// Maps time to a screen x; times outside the view give positions outside the plot, so callers do
// their own clipping. With the plot at x = 5 and 190 wide, start 0 and span 19, time 4 falls on 4
// / 19 * 190 + 5 = 45. Relies on span never being 0.
float QZ_View_MultiStage::timeToX(float t) const
{
    const QZ_Rect p = plotRect();
    return (t - start) / span * p.w + p.x;
}

// Level 1 is the top edge and 0 the bottom, while screen y grows downwards. For a plot at y = 12
// and 72 high, level 0.25 is drawn at 84 - 18 = 66.
float QZ_View_MultiStage::levelToY(float v) const
{
    const QZ_Rect p = plotRect();
    return p.y + p.h - v * p.h;
}

// Inverse of timeToX(). The result is not limited to the envelope's range, so insertPoint() and
// dragPoint() clamp it themselves.
float QZ_View_MultiStage::xToTime(float x) const
{
    const QZ_Rect p = plotRect();
    return (x - p.x) / atLeastOne(p.w) * span + start;
}

// Inverse of levelToY(), also unclamped: a mouse above the plot gives more than 1 and one below it
// gives less than 0.
float QZ_View_MultiStage::yToLevel(float y) const
{
    const QZ_Rect p = plotRect();
    return (p.h - (y - p.y)) / atLeastOne(p.h);
}

// Takes the wanted view and sets the one that is drawn. targetSpan and targetStart keep the exact
// wishes, so that the rounding here does not build up while a drag calls this again and again.
void QZ_View_MultiStage::setView(float newSpan, float newStart)
{
    const QZ_Rect p = plotRect();
    const float width = atLeastOne(p.w);
    const float pixels = width / newSpan;
    // Rounds the width of one time unit to whole pixels so that grid lines are evenly spaced. A
    // plot of 190 pixels with span 16 has 11.875 pixels per unit; this becomes 12 and the span
    // shrinks to 190 / 12, about 15.83.
    const float whole = std::trunc(pixels + 0.5f);
    // A unit narrower than half a pixel cannot be aligned: the span stays as asked.
    span = whole >= 1.0f ? newSpan * pixels / whole : newSpan;
    start = newStart + (std::trunc(p.x) - p.x) / width * span;
}

void QZ_View_MultiStage::zoomToFit()
{
    const QZ_MultiStageEnvelope& env = current();
    const float last = env.points[env.numSegments].time;
    // Rounds the end time up to a whole unit, with NaN counting as 0. An envelope ending at 6.2 is
    // shown with a span of 7, and one ending at 2.5 with the minimum of 4.
    const float whole = last == last ? std::ceil(std::clamp(last, 0.0f, kMaxTime)) : 0.0f;
    targetSpan = std::max(whole, 4.0f);
    targetStart = 0.0f;
    setView(targetSpan, targetStart);
    invalidate();
}

// --- settings and data -----------------------------------------------------------------------------

void QZ_View_MultiStage::packSettings()
{
    // The editor settings travel inside the envelope: drag mode in the low byte, unit snap from
    // bit 8, value snap from bit 16. Value snap 12, unit snap 4 and mode 1 give 786432 + 1024 + 1
    // = 787457. Call it before sendEnvelope(), or the old settings are sent.
    current().settings = (static_cast<int>(valueSnap) << 16) + (static_cast<int>(unitSnap) << 8) + pointDragMode;
}

// Reads back what packSettings() stored in the current envelope, so it has to run again after
// another envelope is selected or new data arrives. The masks bound both snaps to 0..127, and a
// mode above 2 becomes 2, as there are three modes.
void QZ_View_MultiStage::unpackSettings()
{
    const std::int32_t settings = current().settings;
    pointDragMode = std::min(settings & 7, 2);
    unitSnap = static_cast<float>((settings >> 8) & 0x7F);
    valueSnap = static_cast<float>((settings >> 16) & 0x7F);
}

// The order of the three steps counts, since each limit relies on the one before. With 16
// segments, loop end 20 and loop start 25 both become 16. Afterwards 0 <= loopStart <= loopEnd <=
// numSegments holds, which the point and loop code depends on.
void QZ_View_MultiStage::limitEnvelope(QZ_MultiStageEnvelope& env)
{
    env.numSegments = std::clamp(env.numSegments, 1, QZ_MultiStageEnvelope::kMaxSegments);
    env.loopEnd = std::clamp(env.loopEnd, 0, env.numSegments);
    env.loopStart = std::clamp(env.loopStart, 0, env.loopEnd);
}

// Hands out the address of the editor's own block rather than a copy. setParameterValue()
// recognises that address if the same block comes back.
void QZ_View_MultiStage::sendEnvelope()
{
    setValue(currentEnvelope, reinterpret_cast<float*>(&envelopes[currentEnvelope]));
}

void QZ_View_MultiStage::receiveMessage(QZ_Object* sender, int type, int value, void* data)
{
    // The message's data is the name of a modulation source and value tells whether it is in use.
    // Names are compared with the port names, and an envelope whose port is not connected is
    // passed over. The flag decides in draw() whether an envelope is shaded behind the current one
    // or drawn in the off colour.
    if (type == QZ_GuiMessage::kModuleSwitched && data)
    {
        const char* source = static_cast<const char*>(data);
        static const char* const kNames[kNumEnvelopes] = {"MSEG1", "MSEG2", "MSEG3", "MSEG4"};
        for (int n = 0; n < kNumEnvelopes; ++n)
            if (std::strcmp(source, kNames[n]) == 0 && portConnected(n))
            {
                const bool inUse = value != 0;
                if (inUse != envelopeInUse[n])
                {
                    envelopeInUse[n] = inUse;
                    invalidate();
                }
            }
    }
    QZ_ViewControl::receiveMessage(sender, type, value, data);
}

void QZ_View_MultiStage::connectParameterPort(int port, QZ_ParameterInfo* parameter)
{
    // Makes the lowest connected envelope the current one, whatever the order of connection.
    // Connecting 2, then 0, then 1 selects 2, then 0, and stays at 0. A null parameter leaves the
    // selection alone.
    if (parameter && port >= 0 && port < kNumEnvelopes)
    {
        bool lowerConnected = false;
        for (int lower = 0; lower < port; ++lower)
            lowerConnected = lowerConnected || portConnected(lower);
        if (!lowerConnected)
            currentEnvelope = port;
    }
    QZ_ViewControl::connectParameterPort(port, parameter);
}

void QZ_View_MultiStage::setParameterValue(int port, float* value)
{
    // Phase ports end here; their value is fetched by timer() instead.
    if (port < 0 || port >= kNumEnvelopes)
        return;
    QZ_ViewControl::setParameterValue(port, value);
    // This is the editor's own block coming back from sendEnvelope(). It is already up to date,
    // and a memcpy onto itself is not allowed.
    if (value == reinterpret_cast<float*>(&envelopes[port]))
        return;
    if (!value || !portConnected(port))
    {
        QZ_STD::trace("QZ_View_MultiStage::setParameterValue ( int inNumPort, void* inValue ) value NULL");
        return;
    }
    // The block is 560 bytes whatever size the parameter states; counts and loop indices are
    // brought into range, as the editor indexes its 33 points with them.
    const int stated = toInt(std::round(ports[port].ParamInfo->maxValue));
    // The parameter gives its block size in maxValue. A larger size is cut to the struct, so the
    // copy cannot write past it; a smaller one leaves the rest of the envelope as it was.
    const int bytes = std::clamp(stated, 0, static_cast<int>(sizeof(QZ_MultiStageEnvelope)));
    std::memcpy(&envelopes[port], value, static_cast<std::size_t>(bytes));
    // Has to follow the copy directly, before anything uses the new counts as indices.
    limitEnvelope(envelopes[port]);
    unpackSettings();
}

// Uses the visible layer to choose the envelope, so one editor can serve several tabs. The lowest
// set bit counts, less layerOffset: layers 0x20 is bit 5, and with an offset of 4 envelope 1 is
// shown. An envelope that is not connected does not replace the current one.
void QZ_View_MultiStage::setVisible(bool on, std::uint32_t layers, bool siblings)
{
    QZ_ViewControl::setVisible(on, layers, siblings);
    int layer = 0;
    if (on)
    {
        // Stands for "no layer bit set". Even with the largest offset of the property table, 28,
        // it gives 4, which is past the last envelope, so the selection stays.
        layer = 32;
        for (int bit = 0; bit < 32; ++bit)
            if (layers & (1u << bit))
            {
                layer = bit;
                break;
            }
    }
    const int env = layer - layerOffset;
    if (env >= 0 && env < kNumEnvelopes && portConnected(env))
    {
        currentEnvelope = env;
        unpackSettings();
    }
}

int QZ_View_MultiStage::getProperties(QZ_PropertyDescriptor* table)
{
    int n = QZ_ViewControl::getProperties(table);
    // Appended after the base class entries, and the returned count includes it. An offset of at
    // most 28 leaves layers 28 to 31 for the four envelopes.
    table[n++] = {QZ_PropertyDescriptor::kInt, "layerOffset", nullptr, &layerOffset, 0.0f, 28.0f, 0.0f, 1.0f, 0};
    return n;
}

// --- points ----------------------------------------------------------------------------------------

bool QZ_View_MultiStage::insertPoint(float t, float v)
{
    QZ_MultiStageEnvelope& env = current();
    // A full envelope refuses the point, because the shift below would write past the last array
    // entry.
    if (env.numSegments >= QZ_MultiStageEnvelope::kMaxSegments)
        return false;
    t = std::clamp(t, 0.0f, kMaxTime);
    v = clamp01(v);
    // Without a later point the new one goes to the end. The search starts at 1, so point 0 always
    // stays first, and a point with the same time as an existing one is placed after it.
    int i = env.numSegments + 1;
    for (int j = 1; j <= env.numSegments; ++j)
        if (env.points[j].time > t)
        {
            i = j;
            break;
        }
    // Copies from the end backwards, since going forwards would overwrite points not yet moved.
    for (int j = env.numSegments; j >= i; --j)
        env.points[j + 1] = env.points[j];
    // Starts from the point before so that twist and bend carry over and both halves of the split
    // segment have the same shape settings; time and level are then replaced.
    env.points[i] = env.points[i - 1];
    env.points[i].time = t;
    env.points[i].level = v;
    // Loop indices at or behind the new point move up to stay on the same points. With points at
    // 0, 1 and 2, inserting at 1.5 makes i = 2, and a loop end of 2 becomes 3.
    if (env.loopStart >= i)
        ++env.loopStart;
    if (env.loopEnd >= i)
        ++env.loopEnd;
    ++env.numSegments;
    return true;
}

bool QZ_View_MultiStage::removePoint(int p)
{
    QZ_MultiStageEnvelope& env = current();
    // Point 0 is the fixed start of the envelope, and at least one segment must remain.
    if (p <= 0 || p > env.numSegments || env.numSegments <= 1)
        return false;
    for (int j = p; j < env.numSegments; ++j)
        env.points[j] = env.points[j + 1];
    // The two markers are treated differently when their own point goes: the start keeps its index
    // and so moves to the following point, the end falls back to the one before. With a loop from
    // 2 to 5, removing 2 gives 2 to 4, and removing 5 also gives 2 to 4.
    if (env.loopStart > p)
        --env.loopStart;
    if (env.loopEnd >= p)
        --env.loopEnd;
    // Happens when both markers were on the removed point: the end has just stepped back and the
    // start must follow it.
    if (env.loopStart > env.loopEnd)
        env.loopStart = env.loopEnd;
    --env.numSegments;
    return true;
}

// Finds the nearest point to the mouse, or -1. It also leaves the distance between point and mouse
// in grabOffset, which dragPoint() adds again so that the point does not jump to the mouse when
// the drag begins.
int QZ_View_MultiStage::hitPoint(const QZ_Point& point)
{
    const QZ_MultiStageEnvelope& env = current();
    int best = -1;
    // A squared distance, so the reach is about 4.5 pixels. At equal distance the lower index
    // wins.
    float bestDistance = 20.0f;
    for (int i = 0; i <= env.numSegments; ++i)
    {
        const float dx = timeToX(env.points[i].time) - point.x;
        const float dy = levelToY(env.points[i].level) - point.y;
        const float d = dx * dx + dy * dy;
        if (d < bestDistance)
        {
            bestDistance = d;
            best = i;
            grabOffset = {dx, dy};
        }
    }
    return best;
}

// Finds the segment under the mouse, or -1. The time picks the one candidate, then its curve is
// tested as a row of boxes around short chords. A mouse before the first point or at or after the
// last one hits nothing.
int QZ_View_MultiStage::hitSegment(const QZ_Point& point)
{
    const QZ_MultiStageEnvelope& env = current();
    const float t = xToTime(point.x);
    if (t < env.points[0].time)
        return -1;
    int s = -1;
    for (int i = 0; i < env.numSegments; ++i)
        if (env.points[i + 1].time > t)
        {
            s = i;
            break;
        }
    if (s < 0)
        return -1;
    const QZ_MultiStagePoint& a = env.points[s];
    const QZ_MultiStagePoint& b = env.points[s + 1];
    const Curve curve(a.time, a.level, b.time, b.level, a.twist, a.bend);
    // The second set of chords is shifted by half a step, so its boxes bridge the joints of the
    // first set.
    for (int set = 0; set < 2; ++set)
    {
        // Samples at 0, 0.2 ... 1.0, then at 0.1, 0.3 ... 0.9.
        const int count = set == 0 ? 6 : 5;
        const float first = set == 0 ? 0.0f : 0.1f;
        for (int k = 0; k + 1 < count; ++k)
        {
            const float u0 = first + 0.2f * static_cast<float>(k);
            const float u1 = u0 + 0.2f;
            const float x0 = timeToX(curve.x(u0)), x1 = timeToX(curve.x(u1));
            const float y0 = levelToY(curve.y(u0)), y1 = levelToY(curve.y(u1));
            float left = std::min(x0, x1), right = std::max(x0, x1);
            float top = std::min(y0, y1), bottom = std::max(y0, y1);
            // A nearly flat chord has a box too thin to hit, so it gets 2.5 pixels more above and
            // below.
            if (bottom - top < 5.0f)
            {
                top -= 2.5f;
                bottom += 2.5f;
            }
            if (point.x >= left && point.x <= right && point.y >= top && point.y <= bottom)
                return s;
        }
    }
    return -1;
}

// --- mouse ------------------------------------------------------------------------------------------

bool QZ_View_MultiStage::mouseDown(const QZ_Point& point, int modifiers)
{
    // Tests from the most specific target to the least: mode buttons, loop markers, points,
    // segments, empty plot. It returns true exactly where it has set a drag state for mouseDrag()
    // and mouseUp(); finished actions such as a menu or an inserted point return false.
    lastMouse = point;
    bendChanged = false;
    QZ_MultiStageEnvelope& env = current();

    if (point.y > bounds.y + bounds.h - 14.0f)
        for (int i = 0; i < kNumModes; ++i)
        {
            const QZ_Rect& r = modeButtons[i];
            // The rectangles come from drawModeButton(), so a button that has not been drawn yet
            // cannot be hit.
            if (modeButtonRecorded[i] && point.x >= r.x && point.x < r.x + r.w && point.y >= r.y &&
                point.y < r.y + r.h)
            {
                if (i != pointDragMode)
                {
                    pointDragMode = i;
                    packSettings();
                    sendEnvelope();
                }
                return false;
            }
        }

    if (point.y < bounds.y + 10.0f)
    {
        // The start marker is grabbed around 3 pixels left of its point and the end marker around
        // 3 pixels right, each within 8 pixels.
        const float xs = timeToX(env.points[env.loopStart].time);
        const float xe = timeToX(env.points[env.loopEnd].time);
        if (std::fabs(point.x - (xs - 3.0f)) <= 8.0f)
        {
            // With both markers on one point, the start can only move left and the end only right,
            // as dragLoop() does not let them pass. The side of the press therefore chooses the
            // marker: with the point at x = 100, a press at 102 takes the end and one at 98 the
            // start.
            dragState = env.loopStart == env.loopEnd && point.x > xs ? DragState::moveLoopEnd : DragState::moveLoopStart;
            invalidate();
            return true;
        }
        if (std::fabs(point.x - (xe + 3.0f)) <= 8.0f)
        {
            dragState = DragState::moveLoopEnd;
            invalidate();
            return true;
        }
    }

    const int p = hitPoint(point);
    if (p >= 0)
    {
        if (modifiers & QZ_Platform::kModifierContext)
        {
            showPointMenu(point, p);
            return false;
        }
        if (modifiers & QZ_Platform::kModifierAlt)
        {
            // Alt on a point deletes it and keeps deleting the points the mouse then passes over.
            // Point 0 cannot be removed, so pressing it starts no drag.
            if (env.numSegments > 1 && removePoint(p))
            {
                sendEnvelope();
                dragState = DragState::erasePoints;
                return true;
            }
            return false;
        }
        selectedPoint = p;
        snapBypass = (modifiers & QZ_Platform::kModifierShift) != 0;
        // Modes 0 and 1 move points and mode 2 draws levels; control swaps the two behaviours for
        // this drag.
        bool moving = pointDragMode == 0 || pointDragMode == 1;
        if (modifiers & QZ_Platform::kModifierControl)
            moving = !moving;
        dragState = moving ? DragState::movePoint : DragState::drawLevels;
        invalidate();
        return true;
    }

    if (modifiers & QZ_Platform::kModifierAlt)
    {
        if (insertPoint(xToTime(point.x), yToLevel(point.y)))
            sendEnvelope();
        return false;
    }

    const int s = hitSegment(point);
    if (s >= 0)
    {
        dragState = DragState::bendSegment;
        grabbedSegment = s;
        QZ_MultiStagePoint& a = env.points[s];
        // Clears the weaker value, which Curve ignores anyway, so the shape does not change on the
        // press. The drag then starts with one of the two at zero.
        if (std::fabs(a.twist) <= std::fabs(a.bend))
            a.twist = 0.0f;
        else
            a.bend = 0.0f;
        runningTwist = a.twist;
        runningBend = a.bend;
        allSegments = (modifiers & QZ_Platform::kModifierControl) != 0;
        invalidate();
        return true;
    }

    if (modifiers & QZ_Platform::kModifierContext)
    {
        showEnvelopeMenu(point);
        return false;
    }
    dragState = DragState::panZoom;
    runningTwist = 0.0f;
    runningBend = 0.0f;
    return true;
}

void QZ_View_MultiStage::mouseDrag(const QZ_Point& point)
{
    QZ_MultiStageEnvelope& env = current();
    switch (dragState)
    {
    case DragState::movePoint:
        dragPoint(point);
        break;
    case DragState::panZoom:
        dragView(point);
        break;
    case DragState::bendSegment:
    {
        // The running sums are not clamped; only the stored values are. A mouse dragged past the
        // limit must come back the same way before the curve changes again. One pixel is 0.01,
        // left raises twist and up raises bend, so 100 pixels lead from 0 to 1.
        runningTwist += (lastMouse.x - point.x) * 0.01f;
        runningBend += (lastMouse.y - point.y) * 0.01f;
        lastMouse = point;
        const float twist = std::clamp(runningTwist, -1.0f, 1.0f);
        const float bend = std::clamp(runningBend, -1.0f, 1.0f);
        if (allSegments)
            for (int i = 0; i < env.numSegments; ++i)
            {
                env.points[i].twist = twist;
                env.points[i].bend = bend;
            }
        else if (grabbedSegment >= 0 && grabbedSegment < env.numSegments)
        {
            env.points[grabbedSegment].twist = twist;
            env.points[grabbedSegment].bend = bend;
        }
        sendEnvelope();
        // Tells mouseUp() that this was a real drag, so it does not straighten the curve.
        bendChanged = true;
        break;
    }
    case DragState::drawLevels:
    {
        // Sets only the level of a point within 6 pixels sideways, leaving its time alone, so one
        // sweep shapes many points. The loop runs on after a match, so of several close points the
        // last one is taken.
        int found = -1;
        for (int i = 0; i <= env.numSegments; ++i)
            if (std::fabs(timeToX(env.points[i].time) - point.x) <= 6.0f)
                found = i;
        if (found >= 0)
        {
            const float level = clamp01(yToLevel(point.y));
            if (level != env.points[found].level)
            {
                env.points[found].level = level;
                sendEnvelope();
            }
        }
        break;
    }
    case DragState::erasePoints:
    {
        const int p = hitPoint(point);
        if (p > 0 && env.numSegments > 1 && removePoint(p))
            sendEnvelope();
        break;
    }
    case DragState::moveLoopStart:
        dragLoop(point, true);
        break;
    case DragState::moveLoopEnd:
        dragLoop(point, false);
        break;
    case DragState::idle:
        break;
    }
}

// Moves the selected point in four steps: limit time and level, scroll the view if the point
// leaves it, snap, store. In mode 1 all later points move along by the same amount.
void QZ_View_MultiStage::dragPoint(const QZ_Point& point)
{
    QZ_MultiStageEnvelope& env = current();
    const int p = selectedPoint;
    if (p < 0 || p > env.numSegments)
        return;
    const QZ_Rect r = plotRect();
    QZ_MultiStagePoint& target = env.points[p];
    float level = clamp01((r.h - ((point.y + grabOffset.y) - r.y)) / atLeastOne(r.h));
    float t = xToTime(point.x + grabOffset.x);
    // The first point stays at time 0, and the others may not be dragged to before their left
    // neighbour.
    if (p == 0)
        t = 0.0f;
    else
        t = std::max(t, env.points[p - 1].time);
    // The right neighbour is a limit only when it stays in place; in mode 1 it moves along.
    if (p == env.numSegments)
        t = std::min(t, kMaxTime);
    else if (pointDragMode != 1)
        t = std::min(t, env.points[p + 1].time);

    const float oldTime = target.time;
    if (t == oldTime && level == target.level)
        return;
    // Scrolls just far enough to keep the point at the edge of the view. targetStart is set too,
    // so a later pan continues from here and does not jump back.
    if (t > oldTime && t - span > start)
    {
        targetStart = t - span;
        start = targetStart;
    }
    else if (t < oldTime && t < start)
    {
        targetStart = t;
        start = t;
    }
    if (!snapBypass)
    {
        // unitSnap is the number of steps per time unit, with rounding to the nearest. With 4
        // steps, time 1.3 becomes trunc(5.7) / 4 = 1.25. valueSnap divides the level range in the
        // same way; 0 turns a snap off.
        if (unitSnap > 0.0f)
            t = std::min(std::trunc(t * unitSnap + 0.5f) / unitSnap, kMaxTime);
        if (valueSnap > 0.0f)
            level = std::min(std::trunc(level * valueSnap + 0.5f) / valueSnap, 1.0f);
    }
    if (pointDragMode == 1)
    {
        // Taken after snapping, so the followers move by the same distance as the point itself.
        // Each time is held at kMaxTime, so points pushed against that limit gather there and lose
        // their spacing.
        const float shift = t - oldTime;
        for (int i = p; i <= env.numSegments; ++i)
            env.points[i].time = std::min(env.points[i].time + shift, kMaxTime);
    }
    else
        target.time = t;
    target.level = level;
    sendEnvelope();
}

// Vertical movement zooms and horizontal movement pans, in one drag. The work is done on
// targetSpan and targetStart, and setView() derives the aligned view from them.
void QZ_View_MultiStage::dragView(const QZ_Point& point)
{
    const QZ_Rect r = plotRect();
    const float width = atLeastOne(r.w);
    // Zooms in steps of 0.25 units for every 4 pixels; moving up shows more time. lastMouse.y
    // moves on only when the span changes, so smaller movements add up until they make a step.
    const float change = std::trunc((lastMouse.y - point.y) * 0.25f) * 0.25f;
    const float newSpan = std::clamp(targetSpan + change, 1.0f, kMaxTime);
    if (newSpan != targetSpan)
    {
        const float applied = newSpan - targetSpan;
        targetSpan = newSpan;
        // Keeps the time under the mouse in place while zooming. In a plot 190 wide with the mouse
        // 95 pixels from its left edge, a span going from 16 to 17 moves the start back by 0.5.
        targetStart += (r.x - point.x) * applied / width;
        lastMouse.y = point.y;
    }
    targetStart += targetSpan * (lastMouse.x - point.x) / width;
    targetStart = std::clamp(targetStart, 0.0f, kMaxTime - targetSpan);
    lastMouse.x = point.x;
    setView(targetSpan, targetStart);
    invalidate();
}

// Moves a loop marker from point to point. Moving right it takes the last point left of the mouse,
// moving left the first point right of it. With points at whole times and a loop start at 4,
// dragging right to 6.4 gives 6 and dragging left to 2.5 gives 3.
void QZ_View_MultiStage::dragLoop(const QZ_Point& point, bool loopStartMarker)
{
    QZ_MultiStageEnvelope& env = current();
    const float t = xToTime(point.x);
    const bool right = point.x >= lastMouse.x;
    int& index = loopStartMarker ? env.loopStart : env.loopEnd;
    const int old = index;
    if (loopStartMarker)
    {
        if (right)
        {
            // The search is bounded by the other marker, so the start can reach the end but not
            // pass it; the loop end branch mirrors this.
            for (int j = env.loopEnd; j > env.loopStart; --j)
                if (env.points[j].time < t)
                {
                    index = j;
                    break;
                }
        }
        else
            for (int j = 0; j < env.loopStart; ++j)
                if (env.points[j].time > t)
                {
                    index = j;
                    break;
                }
    }
    else
    {
        if (right)
        {
            for (int j = env.numSegments; j > env.loopEnd; --j)
                if (env.points[j].time < t)
                {
                    index = j;
                    break;
                }
        }
        else
            for (int j = env.loopStart; j < env.loopEnd; ++j)
                if (env.points[j].time > t)
                {
                    index = j;
                    break;
                }
    }
    if (index != old)
        sendEnvelope();
    // Updated on each call, as the direction is judged from one mouse event to the next.
    lastMouse = point;
}

void QZ_View_MultiStage::mouseUp(const QZ_Point&)
{
    QZ_MultiStageEnvelope& env = current();
    selectedPoint = -1;
    if (dragState == DragState::bendSegment && !bendChanged)
    {
        // A press without a drag straightens the segment.
        if (allSegments)
            for (int i = 0; i < env.numSegments; ++i)
                env.points[i].twist = env.points[i].bend = 0.0f;
        else if (grabbedSegment >= 0 && grabbedSegment < env.numSegments)
            env.points[grabbedSegment].twist = env.points[grabbedSegment].bend = 0.0f;
    }
    grabbedSegment = -1;
    // Sent after every drag, which also passes on the value that mouseDown() cleared when it
    // grabbed a segment.
    sendEnvelope();
    dragState = DragState::idle;
    invalidate();
}

void QZ_View_MultiStage::mouseDoubleClick(const QZ_Point&, int)
{
    zoomToFit();
}

// --- timer -----------------------------------------------------------------------------------------

void QZ_View_MultiStage::timer()
{
    // Polls the phase of the current envelope and redraws only when it has moved enough, so a slow
    // phase costs few redraws.
    if (!isVisible() || pointerMode == 0)
        return;
    const int port = kNumEnvelopes + currentEnvelope;
    if (!portConnected(port) || !viewMan || !viewMan->getViewInterface())
        return;
    const float* v = viewMan->getViewInterface()->getParameterValuePointer(ports[port].ParamInfo->ParamID);
    if (!v)
        return;
    // In envelope time units: the coarse pointer waits for a change of more than 0.1, the fine one
    // for more than 0.02.
    const float threshold = pointerMode == 1 ? 0.1f : 0.02f;
    if (std::fabs(*v - lastPhase) > threshold)
    {
        lastPhase = *v;
        invalidate();
    }
}

// --- menus -------------------------------------------------------------------------------------------

void QZ_View_MultiStage::showPointMenu(const QZ_Point& point, int p)
{
    if (!viewMan)
        return;
    const QZ_MultiStageEnvelope& env = current();
    // Remembered for handleMenuCommand(), which receives the chosen item but not the point it was
    // opened on.
    menuPoint = p;
    viewMan->beginMenu(this, point, 0);
    if (env.numSegments > 1 && p != 0)
        viewMan->addMenuItem(0, menuValue(30), "remove point", 0, 0, nullptr);
    // Each marker is offered only on its own side of the other one, so the choice cannot put the
    // loop start behind its end.
    if (p < env.loopEnd)
        viewMan->addMenuItem(0, menuValue(31), "loop start", 0, 0, nullptr);
    if (p > env.loopStart)
        viewMan->addMenuItem(0, menuValue(32), "loop end", 0, 0, nullptr);
    buildContextMenu(0);
    viewMan->runMenu();
}

void QZ_View_MultiStage::showEnvelopeMenu(const QZ_Point& point)
{
    if (!viewMan)
        return;
    using namespace QZ_MenuFlags;
    const QZ_MultiStageEnvelope& env = current();
    // Items of one group share a command and differ in extra, which brings the snap value or
    // pointer mode to handleMenuCommand().
    auto item = [this](int command, const char* text, int extra = 0, bool checked = false) {
        viewMan->addMenuItem(0, menuValue(command), text, extra, checked ? kChecked : 0u, nullptr);
    };
    auto separator = [this]() { viewMan->addMenuItem(0, 0, "-", 0, kSeparator, nullptr); };

    viewMan->beginMenu(this, point, 0);
    item(1, "copy");
    if (copyBufferFilled)
        item(2, "paste");
    separator();
    item(10, "half size");
    // Doubling multiplies the times without a limit, so it is offered only while the result ends
    // at 128 or earlier.
    if (env.points[env.numSegments].time <= 64.0f)
        item(11, "double size");
    item(12, "upside down");
    separator();
    static const char* const kUnitNames[] = {"Unit snap off", "Unit snap 3", "Unit snap 4", "Unit snap 6",
                                             "Unit snap 8"};
    static const int kUnitSnaps[] = {0, 3, 4, 6, 8};
    for (int i = 0; i < 5; ++i)
        item(20, kUnitNames[i], kUnitSnaps[i], static_cast<int>(unitSnap) == kUnitSnaps[i]);
    separator();
    static const char* const kValueNames[] = {"Value snap off", "Value snap 12", "Value snap 24",
                                              "Value snap 36",  "Value snap 48", "Value snap 15"};
    static const int kValueSnaps[] = {0, 12, 24, 36, 48, 15};
    for (int i = 0; i < 6; ++i)
        item(21, kValueNames[i], kValueSnaps[i], static_cast<int>(valueSnap) == kValueSnaps[i]);
    separator();
    if (unitSnap != 0.0f || valueSnap != 0.0f)
        item(22, "quantise to snap");
    item(23, "unit spacing");
    item(24, "even spacing");
    separator();
    static const char* const kPointerNames[] = {"Pointer off", "Pointer coarse", "Pointer fine"};
    for (int i = 0; i < 3; ++i)
        item(25, kPointerNames[i], i, pointerMode == i);
    separator();
    buildContextMenu(0);
    viewMan->runMenu();
}

bool QZ_View_MultiStage::handleMenuCommand(QZ_Point* point, int menuKind, int index, QZ_MenuItem* entry)
{
    // A null entry gives code 0, which matches no item of this editor, so the switch is skipped
    // and the base class still gets the call.
    const int code = entry ? (entry->value & 0xFFFF) : 0;
    // Shifted as unsigned, so a value with the top bit set does not bring in sign bits.
    const int command = entry ? static_cast<int>(static_cast<std::uint32_t>(entry->value) >> 16) : 0;
    if (menuKind == 0 && code == kMenuItemCode && index != 0)
    {
        QZ_MultiStageEnvelope& env = current();
        const int last = env.numSegments;
        switch (command)
        {
        case 1:
            // Copies the whole block, so the snap and drag settings packed in it are copied along
            // with the points and loop.
            copyBuffer = env;
            copyBufferFilled = true;
            break;
        case 2:
            if (copyBufferFilled)
            {
                env = copyBuffer;
                sendEnvelope();
            }
            break;
        case 10:
        case 11:
        {
            const float factor = command == 10 ? 0.5f : 2.0f;
            for (int i = 0; i <= last; ++i)
                env.points[i].time *= factor;
            sendEnvelope();
            break;
        }
        case 12:
            for (int i = 0; i <= last; ++i)
                env.points[i].level = 1.0f - env.points[i].level;
            sendEnvelope();
            break;
        case 20:
            unitSnap = static_cast<float>(entry->extra);
            packSettings();
            sendEnvelope();
            break;
        case 21:
            valueSnap = static_cast<float>(entry->extra);
            packSettings();
            sendEnvelope();
            break;
        case 22:
            // Applies the snaps that are on to every point, with the same rounding as dragPoint().
            for (int i = 0; i <= last; ++i)
            {
                QZ_MultiStagePoint& p = env.points[i];
                if (unitSnap > 0.0f)
                    p.time = std::clamp(std::trunc(p.time * unitSnap + 0.5f) / unitSnap, 0.0f, kMaxTime);
                if (valueSnap > 0.0f)
                    p.level = clamp01(std::trunc(p.level * valueSnap + 0.5f) / valueSnap);
            }
            sendEnvelope();
            break;
        case 23:
            for (int i = 0; i <= last; ++i)
                env.points[i].time = static_cast<float>(i);
            sendEnvelope();
            break;
        case 24:
            // Spreads the points evenly and keeps the end time: four segments ending at 6 get
            // times 0, 1.5, 3, 4.5 and 6. A single segment has no inner points to spread.
            if (last > 1)
            {
                const float step = env.points[last].time / static_cast<float>(last);
                float t = 0.0f;
                for (int i = 0; i <= last; ++i)
                {
                    env.points[i].time = t;
                    t += step;
                }
            }
            sendEnvelope();
            break;
        case 25:
            pointerMode = std::clamp(entry->extra, 0, 2);
            invalidate();
            break;
        case 30:
        case 31:
        case 32:
        {
            // The marker commands check the point again, as the envelope may have changed while
            // the menu was open.
            const int p = menuPoint;
            if (command == 30)
                removePoint(p);
            else if (command == 31 && p >= 0 && p < env.loopEnd)
                env.loopStart = p;
            else if (command == 32 && p > env.loopStart && p <= last)
                env.loopEnd = p;
            sendEnvelope();
            selectedPoint = -1;
            break;
        }
        default:
            break;
        }
    }
    return QZ_ViewControl::handleMenuCommand(point, menuKind, index, entry);
}

// --- drawing ---------------------------------------------------------------------------------------

void QZ_View_MultiStage::drawModeButton(QZ_Context* context, int mode)
{
    // A skin may leave these graphics out; the button is then neither drawn nor recorded, and
    // mouseDown() ignores it.
    QZ_Graphic* graphic = numGraphics > kGraphicEnvDrag0 + mode ? graphics[kGraphicEnvDrag0 + mode] : nullptr;
    if (!graphic)
        return;
    const float gw = graphic->getWidth(), gh = graphic->getHeight();
    const QZ_Rect r{bounds.x + 10.0f + static_cast<float>(mode) * gw, bounds.y + bounds.h - gh - 3.0f, gw, gh};
    graphic->draw(context, r, 1.0f);
    // Recorded for the hit test in mouseDown(), so the clickable area follows the size of the
    // graphic.
    modeButtons[mode] = r;
    modeButtonRecorded[mode] = true;
}

void QZ_View_MultiStage::draw(QZ_Context* context)
{
    if (!context)
        return;
    const float x = bounds.x, y = bounds.y, w = bounds.w, h = bounds.h;
    QZ_Rect whole = bounds;
    context->pushClip();
    context->clipRect(&whole);
    const QZ_Rect p = plotRect();

    // The buttons of the other modes come before the background fill, which is painted over them.
    // The selected one is drawn after it. All of them are recorded for clicks either way.
    for (int i = 0; i < kNumModes; ++i)
        if (i != pointDragMode)
            drawModeButton(context, i);

    if (QZ_Colour* background = slotColour(kBackground))
    {
        // With a loop colour, drawLoopBar() paints the top 12 pixels itself; otherwise the
        // background covers them too.
        if (!slotColour(kLoopRegion))
        {
            context->setPaint(background);
            context->fillRect(&whole);
        }
        else
            drawLoopBar(context, p);
        if (QZ_Colour* grid = slotColour(kGrid))
        {
            QZ_Point a{x + 1.5f, y + 11.5f}, b{x + w - 0.5f, y + 11.5f};
            context->setPaint(grid);
            context->drawLine(&a, &b, 0.5f);
        }
        QZ_Rect below{x, y + 12.0f, w, h - 12.0f};
        context->setPaint(background);
        context->fillRect(&below);
        if (QZ_Colour* grid = slotColour(kGrid))
        {
            QZ_Point a{x + 1.5f, y + h - 15.5f}, b{x + w - 0.5f, y + h - 15.5f};
            context->setPaint(grid);
            context->drawLine(&a, &b, 0.5f);
        }
    }
    if (QZ_Colour* phaseLine = slotColour(kPhaseLine); phaseLine && pointerMode != 0 && lastPhase >= 0.0f)
    {
        // Clamped first so that a phase far outside the view gives a usable coordinate, then
        // centred on a pixel for a sharp line.
        const float px = std::trunc(std::clamp(timeToX(lastPhase), -1.0e6f, 1.0e6f)) + 0.5f;
        QZ_Point a{px, p.y + 1.5f}, b{px, p.y + p.h - 3.0f};
        context->setPaint(phaseLine);
        context->drawLine(&a, &b, 1.0f);
    }
    if (QZ_Colour* border = slotColour(kBorder))
    {
        QZ_Rect frame{x + 0.5f, y + 0.5f, w - 1.0f, h - 1.0f};
        context->setPaint(border);
        context->strokeRect(&frame, 0.8f);
    }
    if (pointDragMode >= 0 && pointDragMode < kNumModes)
        drawModeButton(context, pointDragMode);
    if (graphics && graphics[kGraphicBackground])
        graphics[kGraphicBackground]->draw(context, bounds, 1.0f);

    drawGrid(context, p);

    // The other envelopes in use are drawn before the current one, so its curve and points lie on
    // top.
    if (QZ_Colour* shade = slotColour(kShadeEnv))
        for (int n = 0; n < kNumEnvelopes; ++n)
        {
            if (n == currentEnvelope || !portConnected(n) || !envelopeInUse[n])
                continue;
            if (envelopes[n].numSegments > QZ_MultiStageEnvelope::kMaxSegments)
            {
                QZ_STD::trace("env[ %d ].numSegments %d", n, envelopes[n].numSegments);
                continue;
            }
            drawCurves(context, envelopes[n], envelopes[n].numSegments, shade, nullptr);
        }

    const QZ_MultiStageEnvelope& env = current();
    QZ_Colour* line = slotColour(kLine);
    if (!envelopeInUse[currentEnvelope] && slotColour(kOffLine))
        line = slotColour(kOffLine);
    int segments = env.numSegments;
    if (segments > QZ_MultiStageEnvelope::kMaxSegments)
    {
        QZ_STD::trace("oh - env[ %d ].numSegments %d", currentEnvelope, segments);
        segments = 4;
    }
    if (line)
        drawCurves(context, env, segments, line, slotColour(kSelectDot));
    drawPoints(context, p);
    context->popClip();
}

void QZ_View_MultiStage::drawLoopBar(QZ_Context* context, const QZ_Rect&)
{
    const float x = bounds.x, y = bounds.y, w = bounds.w;
    const QZ_MultiStageEnvelope& env = current();
    QZ_Colour* background = slotColour(kBackground);
    QZ_Colour* loop = slotColour(kLoopRegion);
    if ((dragState == DragState::moveLoopStart || dragState == DragState::moveLoopEnd) && slotColour(kSelectLoop))
        loop = slotColour(kSelectLoop);
    auto fill = [context](QZ_Colour* colour, float left, float right, float top) {
        QZ_Rect r{left, top, right - left, 12.0f};
        context->setPaint(colour);
        context->fillRect(&r);
    };
    // A loop of no length has no bar to show, so a triangle marks its point, as long as some of it
    // would be inside the control.
    if (env.loopStart == env.loopEnd)
    {
        fill(background, x, x + w, y);
        const float marker = timeToX(env.points[env.loopStart].time);
        if (marker >= x - 8.0f && marker <= x + w + 8.0f)
        {
            QZ_Point triangle[3] = {{marker - 8.0f, y + 2.0f}, {marker, y + 11.0f}, {marker + 8.0f, y + 2.0f}};
            context->setPaint(loop);
            context->fillPolygon(triangle, 3, nullptr);
        }
        return;
    }
    // Splits the bar into background, loop and background, each cut to the control. A loop that is
    // scrolled out of view leaves only background.
    const float xs = timeToX(env.points[env.loopStart].time);
    const float xe = timeToX(env.points[env.loopEnd].time);
    if (xs > x)
        fill(background, x, std::min(xs, x + w), y);
    if (xs < x + w && xe > x)
    {
        const float left = std::max(xs, x);
        // Keeps a very short loop visible at 2 pixels: from 50 to 50.5 it is drawn from 50 to 52.
        const float right = std::max(std::min(xe, x + w), left + 2.0f);
        fill(loop, left, right, y);
    }
    if (xe < x + w)
        fill(background, std::max(xe, x), x + w, y);
}

void QZ_View_MultiStage::drawGrid(QZ_Context* context, const QZ_Rect& p)
{
    QZ_Colour* grid = slotColour(kGrid);
    QZ_Colour* text = slotColour(kText);
    if (!grid && !text)
        return;
    context->setFontSize(9.0f);
    const int first = toInt(std::trunc(start));
    const int last = toInt(std::trunc(start + span));
    // Doubles the label distance until at most 24 labelled units remain. For 100 units the count
    // goes 100, 50, 25, 12 and the spacing becomes 8.
    int spacing = 1;
    for (int count = last - first; count > 24; count /= 2)
        spacing *= 2;
    for (int u = first; u <= last; ++u)
    {
        // The mask works because spacing is a power of two. Major lines run up through the loop
        // bar and carry a label; the others end at the top of the plot.
        const bool major = (u & (spacing - 1)) == 0;
        const float ux = timeToX(static_cast<float>(u));
        if (grid)
        {
            QZ_Point a{ux + 0.5f, p.y + p.h + 0.5f}, b{ux + 0.5f, major ? p.y - 11.5f : p.y + 0.5f};
            context->setPaint(grid);
            context->drawLine(&a, &b, 0.5f);
        }
        if (major && text && ux <= p.x + p.w - 16.0f)
        {
            char label[16];
            // Labels count from 1, so time 0 is shown as 1.
            QZ_STD::snprintf(label, sizeof label, "%d", u + 1);
            QZ_Rect r{ux + 3.5f, p.y - 12.0f, 32.0f, 12.0f};
            context->setPaint(text);
            context->drawText(label, &r, 0, 1);
        }
    }
}

void QZ_View_MultiStage::drawCurves(QZ_Context* context, const QZ_MultiStageEnvelope& env, int segments,
                                    QZ_Colour* colour, QZ_Colour* grabbedColour)
{
    const QZ_Rect p = plotRect();
    // Segment i uses points i and i + 1, so the count must not exceed kMaxSegments.
    segments = std::clamp(segments, 0, QZ_MultiStageEnvelope::kMaxSegments);
    for (int i = 0; i < segments; ++i)
    {
        const QZ_MultiStagePoint& a = env.points[i];
        const QZ_MultiStagePoint& b = env.points[i + 1];
        const float ax = timeToX(a.time), bx = timeToX(b.time);
        // Written as a negated test so that a segment with a NaN time is skipped as well, along
        // with those outside the plot.
        if (!(bx >= p.x && ax <= p.x + p.w))
            continue;
        const Curve curve(ax, levelToY(a.level), bx, levelToY(b.level), a.twist, a.bend);
        // Twenty steps of 0.05 need 21 points, as both ends are included.
        QZ_Point points[21];
        for (int k = 0; k <= 20; ++k)
        {
            const float t = static_cast<float>(k) * 0.05f;
            points[k] = {curve.x(t) + 0.5f, curve.y(t) + 0.5f};
        }
        // grabbedSegment is an index into the current envelope only. Comparing addresses keeps the
        // same segment of a shaded envelope from being highlighted.
        QZ_Colour* c = i == grabbedSegment && grabbedColour && &env == &envelopes[currentEnvelope] ? grabbedColour
                                                                                                     : colour;
        context->setPaint(c);
        context->strokePolyline(points, 21, 1.0f, false);
    }
}

void QZ_View_MultiStage::drawPoints(QZ_Context* context, const QZ_Rect& p)
{
    const QZ_MultiStageEnvelope& env = current();
    QZ_Colour* dot = slotColour(kDot);
    const int count = std::clamp(env.numSegments, 0, QZ_MultiStageEnvelope::kMaxSegments);
    // Runs up to and including count, since there is one more point than there are segments.
    for (int i = 0; i <= count; ++i)
    {
        QZ_Rect square{timeToX(env.points[i].time) - 2.0f, levelToY(env.points[i].level) - 2.0f, 5.0f, 5.0f};
        if (square.x + square.w < p.x || square.x > p.x + p.w || square.y + square.h < p.y || square.y > p.y + p.h)
            continue;
        // The selected point takes precedence over a loop point, and that over a plain dot. A
        // missing special colour falls through to the next choice.
        QZ_Colour* c = dot;
        if (i == selectedPoint && slotColour(kSelectDot))
            c = slotColour(kSelectDot);
        else if ((i == env.loopStart || i == env.loopEnd) && slotColour(kLoopPoint))
            c = slotColour(kLoopPoint);
        if (!c)
            continue;
        context->setPaint(c);
        context->fillRect(&square);
    }
}
