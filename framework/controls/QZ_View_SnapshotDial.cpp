// The snapshot dial: drawing the ring, interpolating and copying snapshots, menus.
#include "QZ_View_SnapshotDial.h"

#include "QZ_Colour.h"
#include "QZ_Context.h"
#include "QZ_ControlPort.h"
#include "QZ_Graphic.h"
#include "QZ_GuiMessage.h"
#include "QZ_MenuItem.h"
#include "QZ_ModuleRecord.h"
#include "QZ_PlatformUiTypes.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"
#include "QZ_Types.h"
#include "QZ_UndoObject.h"
#include "QZ_ViewMan.h"
#include "QZ_View_Interface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// A dial for moving between parameter snapshots and editing them. An entry pairs a parameter with
// an alias, the parameter to use one snapshot further on, and getSnapshotParameter extends that
// distance to snapshot k. Dragging the inner area moves the continuous position through turnTo,
// while a press on the outer ring goes through snapshotAt to select, which messages the new
// offsets. Ring menus first store clickedSnapshot and menuTarget; handleMenuCommand later runs
// copy, paste or interpolate on them, and parameter writes go through writeParameter with undo.
// Skin properties and the edit menu fill the entry tables.
const ControlTypeInfo QZ_View_SnapshotDial::typeInfo = {"SnapshotDial", 129.0f, 129.0f, 0x1700,
                                                        &QZ_View_SnapshotDial::create, nullptr,
                                                        static_cast<std::int32_t>(sizeof(QZ_View_SnapshotDial))};

namespace
{
constexpr std::int32_t kValueTypes[] = {k_float};
constexpr std::int32_t kMeterTypes[] = {k_meter};
// Port 0 carries the dial position and port 1 the meter; getValuePointer, setParameterValue and
// timer rely on these numbers.
const QZ_PortDefinition kPorts[] = {{0, "SnapshotDial Value", 1, kValueTypes}, {1, "Snapshot Meter", 1, kMeterTypes}};
constexpr QZ_SlotName kColours[] = {"Background", "Border", "Value"};
// The place in this table is the slot number draw uses through the enum below, so reordering the
// names would move graphics between layers.
constexpr QZ_SlotName kGraphics[] = {"SnapshotDialBackground", "SnapshotDialValue", "SelectCirc", "DialCirc",
                                     "DialHighlite", "DialDownlite", "DialMeter"};
enum
{
    kColourBackground = 0,
    kColourBorder = 1
};
enum
{
    kBackground = 0,
    kSelectCirc = 2,
    kDialCirc = 3,
    kDialHighlite = 4,
    kDialDownlite = 5,
    kDialMeter = 6
};
constexpr int kContextClick = 2;
// Commands hold the action in the high 16 bits and 5 in the low ones: 65541 is (1 << 16) + 5. The
// same number toggles AutoSelect in the click menu and adds an entry in the edit menu;
// handleMenuCommand tells them apart by menuValue.
constexpr int kAutoSelectCommand = 65541;
constexpr int kInterpolateBack = 20;
constexpr int kInterpolateForward = 21;
constexpr int kCopy = 30;
constexpr int kPaste = 31;
constexpr std::uint32_t kCheckable = 0x20000;
constexpr std::uint32_t kCheckedItem = 0x60000;
constexpr float kPi = 3.14159265358979f;
// Share of half the width beyond which a point is on the ring: at a width of 129, further than
// about 41.9 from the centre.
constexpr float kRing = 0.65f;
// The alias submenu lists this many parameters from the entry's own.
constexpr int kAliasChoices = 32;

// Packs an action the way handleMenuCommand unpacks it: 30 becomes 1966085, whose high word is 30
// again.
int playCommand(int high)
{
    return (high << 16) + 5;
}

// Into 0..336: whole turns are taken off at once.
float wrapTurn(float u)
{
    const float turn = QZ_View_SnapshotDial::kPixelsPerTurn;
    // Infinity or NaN cannot be folded by subtracting turns, so it becomes 0.
    if (!std::isfinite(u))
        return 0.0f;
    // For example, -10 gains one turn and becomes 326.
    if (u < 0.0f)
        u += std::ceil(-u / turn) * turn;
    // The end value 336 itself stays and is not folded to 0; 700 loses two turns and becomes 28.
    if (u > turn)
        u -= std::ceil((u - turn) / turn) * turn;
    return u;
}

// A short name field of 8 bytes need not be terminated.
void copyShortName(char (&out)[9], const char* field)
{
    std::memcpy(out, field, 8);
    out[8] = 0;
}
} // namespace

QZ_ViewControl* QZ_View_SnapshotDial::create(QZ_Object* parent, const QZ_Rect* bounds)
{
    // A parent that is no QZ_ViewMan gives a null manager, which is why the methods test viewMan
    // before using it. The fallback size equals the one in typeInfo.
    return new QZ_View_SnapshotDial(dynamic_cast<QZ_ViewMan*>(parent), bounds ? *bounds : QZ_Rect{0, 0, 129, 129});
}

QZ_View_SnapshotDial::QZ_View_SnapshotDial(QZ_ViewMan* owner, const QZ_Rect& r) : QZ_ViewControl(owner, r)
{
    factory = &QZ_View_SnapshotDial::create;
    char label[32];
    QZ_STD::snprintf(label, sizeof label, "SnapshotDial %d", static_cast<int>(objectId));
    setName(label);
    // The counts 2, 3 and 7 are the lengths of kPorts, kColours and kGraphics and must change with
    // those tables.
    init(0, 2, kPorts, 0, nullptr, 3, kColours, 7, kGraphics, true);
    wheelEditable = true;
    // -1 marks a free entry; copy, paste and interpolate stop at the first one.
    std::fill(std::begin(parameters), std::end(parameters), -1);
    std::fill(std::begin(aliases), std::end(aliases), -1);
}

QZ_View_SnapshotDial::~QZ_View_SnapshotDial() = default;

// --- parameters ----------------------------------------------------------------------------------------

void QZ_View_SnapshotDial::connectParameterPort(int port, QZ_ParameterInfo* p)
{
    // The number of snapshots comes from the maximum of the parameter on port 0. It is a float and
    // may have a fraction; wholeCount gives the usable whole number.
    if (p && port == 0)
        snapshotCount = p->maxValue;
    QZ_ViewControl::connectParameterPort(port, p);
}

float* QZ_View_SnapshotDial::getValuePointer(int port)
{
    return port == 0 ? &position : &meterValue;
}

void QZ_View_SnapshotDial::setParameterValue(int port, float* value)
{
    // A null value leaves the stored numbers alone, but the call still goes on to the base class.
    if (value)
        (port == 0 ? position : meterValue) = *value;
    QZ_ViewControl::setParameterValue(port, value);
}

void QZ_View_SnapshotDial::timer()
{
    const QZ_ParameterInfo* meter = getParamInfo(1);
    QZ_View_Interface* core = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!meter || !core)
        return;
    // Differences of 0.01 or less are not taken over, so tiny meter movements cause no update.
    if (float* live = core->getParameterValuePointer(meter->ParamID); live && std::fabs(*live - meterValue) > 0.01f)
        setParameterValue(1, live);
}

// Treats the snapshots as evenly spaced parameters, with the alias as snapshot 1. With parameter
// 10 and alias 14, snapshot 3 is 10 + 4 * 3 = 22. Without an alias (-1) snapshot 0 still gives 10,
// but snapshot 1 gives -1 and so 0, the result callers take as "no parameter". The 64-bit
// arithmetic keeps large distances from overflowing before the range test.
std::int32_t QZ_View_SnapshotDial::getSnapshotParameter(int i, int k)
{
    if (i < 0 || i >= kMaxEntries || parameters[i] <= 0)
        return 0;
    const std::int64_t p0 = parameters[i];
    const std::int64_t q = p0 + (static_cast<std::int64_t>(aliases[i]) - p0) * k;
    // Results outside the index range are as unusable as those below 1.
    return q < 1 || q > INT32_MAX ? 0 : static_cast<std::int32_t>(q);
}

// Returns null unless the index lies within the table and names a k_float or k_meta parameter. The
// what text appears only in the trace, to tell which operation skipped it.
QZ_ParameterInfo* QZ_View_SnapshotDial::writableParameter(std::int32_t index, const char* what)
{
    QZ_View_Interface* core = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!core || index < 0)
        return nullptr;
    // The alias comes from the skin: the computed index may leave the table or land on a
    // parameter of another kind.
    QZ_ParameterInfo* p = index < core->getNumParameters() ? core->getParameterInfo(index, false) : nullptr;
    if (!p || (p->type != k_float && p->type != k_meta))
    {
        QZ_STD::trace("%s: %s parameter %d is no float parameter, skipped", name, what, static_cast<int>(index));
        return nullptr;
    }
    return p;
}

// A missing value also reads as 0, so callers check the index with writableParameter first.
float QZ_View_SnapshotDial::liveValue(std::int32_t index)
{
    QZ_View_Interface* core = viewMan ? viewMan->getViewInterface() : nullptr;
    const float* live = core ? core->getParameterValuePointer(index) : nullptr;
    return live ? *live : 0.0f;
}

// Adds one undo entry per parameter, ahead of the write; pasting ten parameters therefore adds ten
// entries.
void QZ_View_SnapshotDial::writeParameter(QZ_ParameterInfo* p, float value)
{
    QZ_View_Interface* core = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!core || !p)
        return;
    viewMan->addUndo(new QZ_ViewControl_ParameterUndo(viewMan, "Change Parameter", p, this));
    core->view_setParameter(p->ParamID, &value);
}

int QZ_View_SnapshotDial::wholeCount() const
{
    // Written as a negated comparison so that NaN also counts as no snapshots.
    if (!(snapshotCount >= 1.0f))
        return 0;
    // The cap keeps the conversion to int defined and the loops in draw bounded; 8.7 becomes 8.
    return snapshotCount > 1.0e6f ? 1000000 : static_cast<int>(snapshotCount);
}

// --- selecting ------------------------------------------------------------------------------------------

void QZ_View_SnapshotDial::select(int k)
{
    // Choosing the current snapshot again sends no messages, so the receivers are not re-pointed
    // twice.
    if (k == selected)
        return;
    selected = k;
    for (int i = 0; i < parameterCount && i < kMaxEntries; ++i)
    {
        const std::int32_t p0 = parameters[i];
        if (p0 < 0)
            continue;
        // Distance from the entry's own parameter to the one of snapshot k: parameter 10 with
        // alias 14 gives 12 for k = 3. An unset alias gives a negative distance for k above 0, and
        // the entry is skipped below.
        const std::int64_t d = (static_cast<std::int64_t>(aliases[i]) - p0) * k;
        if (d < 0 || p0 + d > INT32_MAX || !writableParameter(static_cast<std::int32_t>(p0 + d), "re-pointed"))
            continue;
        // The message carries the original parameter and the address of this local, which ends
        // with the loop pass, so a receiver has to copy the offset.
        std::int32_t offset = static_cast<std::int32_t>(d);
        sendMessage(QZ_GuiKind::kViewControl, QZ_GuiMessage::kModuleReassigned, p0, &offset);
    }
    invalidate();
}

bool QZ_View_SnapshotDial::isOnRing(const QZ_Point& point) const
{
    const float dx = point.x - (bounds.x + bounds.w / 2.0f);
    const float dy = point.y - (bounds.y + bounds.h / 2.0f);
    // The distance is measured against half the width alone and has no outer limit, so the corners
    // of the bounds count as ring too.
    return std::sqrt(dx * dx + dy * dy) / (bounds.w / 2.0f) > kRing;
}

// Numbers the snapshots clockwise from the top. With 8 snapshots, a point to the right of the
// centre gives 2, below it 4 and to the left 6. Without snapshots the answer is 0.
int QZ_View_SnapshotDial::snapshotAt(const QZ_Point& point) const
{
    const int n = wholeCount();
    if (n < 1)
        return 0;
    const float dx = bounds.x + bounds.w / 2.0f - point.x;
    const float dy = bounds.y + bounds.h / 2.0f - point.y;
    const float theta = std::atan2(dx, -dy);
    // Turns the angle into 0..1 of a circle and adds half a step, so that a snapshot's sector is
    // centred on its angle. Just left of the top f comes close to n + 0.5, and the modulo below
    // brings that back to 0.
    const float f = ((theta + kPi) * 0.5f * (1.0f / kPi) + 0.5f / static_cast<float>(n)) * static_cast<float>(n);
    if (!std::isfinite(f))
        return 0;
    return static_cast<int>(std::trunc(std::clamp(f, 0.0f, 2.0f * static_cast<float>(n)))) % n;
}

// --- mouse ------------------------------------------------------------------------------------------------

bool QZ_View_SnapshotDial::mouseDown(const QZ_Point& point, int modifiers)
{
    if (!isOnRing(point))
    {
        if (modifiers & kContextClick)
        {
            if (!viewMan)
                return false;
            const int m = viewMan->beginMenu(this, point, 0);
            viewMan->addMenuItem(m, kAutoSelectCommand, "AutoSelect", 0, autoSelect ? kCheckedItem : kCheckable,
                                 nullptr);
            buildContextMenu(m);
            buildAssignMenu(m);
            return viewMan->runMenu();
        }
        // Start of a relative drag: mouseDrag measures from this height, so the press itself does
        // not move the dial.
        lastY = point.y;
        float v = position;
        sendValue(0, &v);
        return true;
    }
    const int k = snapshotAt(point);
    if (modifiers & kContextClick)
    {
        // Remembered because copy and paste run later, from handleMenuCommand, which no longer
        // knows the pressed point.
        clickedSnapshot = k;
        if (!viewMan)
            return false;
        const int m = viewMan->beginMenu(this, point, 0);
        viewMan->addMenuItem(m, playCommand(kCopy), "copy", 0, 0, nullptr);
        if (scrapBookFilled)
            viewMan->addMenuItem(m, playCommand(kPaste), "paste", 0, 0, nullptr);
        // Interpolation needs two different ends, the selected snapshot and the pressed one, so
        // the selected one does not offer it.
        if (k != selected)
        {
            menuTarget = k;
            viewMan->addMenuItem(m, playCommand(kInterpolateBack), "interpolate <-", 0, 0, nullptr);
            viewMan->addMenuItem(m, playCommand(kInterpolateForward), "interpolate ->", 0, 0, nullptr);
        }
        return viewMan->runMenu();
    }
    // A plain press on the ring changes the selection but leaves position as it is.
    select(k);
    invalidate();
    return false;
}

void QZ_View_SnapshotDial::turnTo(float u)
{
    // Converts pixels of a turn to snapshot units: with 8 snapshots, 84 of 336 gives position 2.
    position = wrapTurn(u) / kPixelsPerTurn * snapshotCount;
    // Rounds to the nearest snapshot, and the modulo joins the end of the turn to its start: of 8
    // snapshots, position 7.6 selects 0. The clamp keeps the conversion to int defined.
    if (autoSelect && std::isfinite(position))
        if (const int n = wholeCount(); n > 0)
            select(static_cast<int>(std::clamp(position + 0.5f, 0.0f, 2.0e6f)) % n);
    float v = position;
    setValue(0, &v);
}

void QZ_View_SnapshotDial::mouseDrag(const QZ_Point& point)
{
    // Moving up gives a positive distance. lastY follows the pointer, so a call adds just the
    // movement since the previous one.
    const float d = lastY - point.y;
    lastY = point.y;
    // The count is a divisor below, so a zero count is replaced by 8 first and stays so until a
    // parameter is connected again.
    if (snapshotCount == 0.0f)
    {
        QZ_STD::trace("numSnapSots == 0");
        snapshotCount = 8.0f;
    }
    turnTo(d + position * kPixelsPerTurn / snapshotCount);
}

void QZ_View_SnapshotDial::mouseUp(const QZ_Point& point)
{
    // Applies the movement between the last drag and the release.
    mouseDrag(point);
}

void QZ_View_SnapshotDial::mouseWheel(float amount, int modifiers)
{
    // The flag lets a run of wheel steps share one undo entry; a further entry is added only once
    // the flag has been cleared.
    if (QZ_ParameterInfo* p = getParamInfo(0); p && viewMan && !viewMan->isWheelUndoOpen())
    {
        viewMan->addUndo(new QZ_ViewControl_ParameterUndo(viewMan, "Change Parameter", p, this));
        viewMan->setWheelUndoOpen(true);
    }
    if (snapshotCount == 0.0f)
    {
        QZ_STD::trace("numSnapSots == 0");
        snapshotCount = 8.0f;
    }
    // One snapshot per wheel unit; with shift one pixel of the turn.
    const float c = (modifiers & QZ_Platform::kModifierShift) ? amount : amount * kPixelsPerTurn / snapshotCount;
    turnTo(position * kPixelsPerTurn / snapshotCount + c);
}

void QZ_View_SnapshotDial::mouseDoubleClick(const QZ_Point& point, int /*modifiers*/)
{
    if (QZ_ParameterInfo* p = getParamInfo(0); p && viewMan)
        viewMan->addUndo(new QZ_ViewControl_ParameterUndo(viewMan, "Change Parameter", p, this));
    if (!isOnRing(point))
        return;
    // Sends the exact snapshot number as the value, without the fraction a drag may leave. Unlike
    // turnTo, this does not call select.
    float v = static_cast<float>(snapshotAt(point));
    setValue(0, &v);
}

// --- copy, paste, interpolate -------------------------------------------------------------------------

void QZ_View_SnapshotDial::copySnapshot()
{
    QZ_STD::trace("copy Snapshotdial");
    // The scrap book is indexed by entry, not by parameter: scrapBook[i] belongs to parameters[i].
    // Entries skipped here keep what their slot held before.
    for (int i = 0; i < kMaxEntries && parameters[i] != -1; ++i)
    {
        const std::int32_t q = getSnapshotParameter(i, clickedSnapshot);
        if (q < 1 || !writableParameter(q, "copied"))
            continue;
        scrapBook[i] = liveValue(q);
        QZ_STD::trace("scrapBook[ %d ] = %f", i, static_cast<double>(scrapBook[i]));
    }
    // Makes the ring menu offer paste from now on.
    scrapBookFilled = true;
}

void QZ_View_SnapshotDial::pasteSnapshot()
{
    QZ_STD::trace("paste Snapshotdial");
    for (int i = 0; i < kMaxEntries && parameters[i] != -1; ++i)
    {
        const std::int32_t q = getSnapshotParameter(i, clickedSnapshot);
        QZ_ParameterInfo* p = q >= 1 ? writableParameter(q, "pasted") : nullptr;
        if (!p)
            continue;
        QZ_STD::trace("setting %d to %f", static_cast<int>(q), static_cast<double>(scrapBook[i]));
        // The same entry index reads the value and picks the target, so a copy from snapshot 2
        // lands on the matching parameters of the snapshot clicked for the paste.
        writeParameter(p, scrapBook[i]);
    }
}

// Fills the snapshots between the selected and the clicked one with a straight line between the
// two ends, which are not written themselves. Indices rise from i to end: from selected to clicked
// for kInterpolateBack, from clicked to selected otherwise.
void QZ_View_SnapshotDial::interpolate(int command)
{
    const int s = selected;
    const int t = menuTarget;
    int i = s, end = t;
    if (command == kInterpolateBack)
        QZ_STD::trace("interpolate Snapshotdial counter clockwise %d - %d", s, t);
    else
    {
        QZ_STD::trace("interpolate Snapshotdial clockwise %d - %d", s, t);
        i = t;
        end = s;
    }
    const int n =
        std::isfinite(snapshotCount) ? static_cast<int>(std::lround(std::clamp(snapshotCount, 0.0f, 1.0e6f))) : 0;
    // A range across the top is unrolled so that the loop can count upwards: from 6 to 1 of 8
    // becomes 6 to 9, and m % n visits 7 and 0.
    if (end < i)
        end += n;
    // Must come before the modulo and the division below, since it rules out a zero n and a zero
    // distance.
    if (end - i <= 1 || n < 1)
    {
        QZ_STD::trace("two adjacent steps, nothing to interpolate");
        return;
    }
    const int a = i % n;
    const int b = end % n;
    const float step = 1.0f / static_cast<float>(end - i);
    float f = 0.0f;
    for (int m = i + 1; m < end; ++m)
    {
        // For the range 6 to 9 the factors are 1/3 and 2/3, so end values of 0 and 3 put 1 and 2
        // in between.
        f += step;
        QZ_STD::trace("interpolating for step %d with factor %f", m % n, static_cast<double>(f));
        for (int j = 0; j < kMaxEntries && parameters[j] != -1; ++j)
        {
            const std::int32_t q = getSnapshotParameter(j, m % n);
            QZ_ParameterInfo* p = q >= 1 ? writableParameter(q, "interpolated") : nullptr;
            if (!p)
                continue;
            const std::int32_t qa = getSnapshotParameter(j, a);
            const std::int32_t qb = getSnapshotParameter(j, b);
            // Both ends must be readable as well, otherwise liveValue's fallback of 0 would be
            // mixed into the result.
            if (qa < 1 || qb < 1 || !writableParameter(qa, "interpolated") || !writableParameter(qb, "interpolated"))
                continue;
            const float va = liveValue(qa);
            const float vb = liveValue(qb);
            writeParameter(p, va + (vb - va) * f);
        }
    }
}

// --- drawing -------------------------------------------------------------------------------------------------

void QZ_View_SnapshotDial::draw(QZ_Context* context)
{
    if (!context)
        return;
    const float x = bounds.x, y = bounds.y, w = bounds.w, h = bounds.h;
    // Skips slots without a graphic and draws a non-finite value as 0.
    const auto drawGraphic = [&](int slot, float value) {
        if (graphics && graphics[slot])
            graphics[slot]->draw(context, bounds, std::isfinite(value) ? value : 0.0f);
    };
    // Later layers cover earlier ones: the background colour is painted over the background
    // graphic, and the position comes last.
    drawGraphic(kBackground, 1.0f);
    if (colours && colours[kColourBackground])
    {
        context->setPaint(colours[kColourBackground]);
        QZ_Rect r = bounds;
        context->fillRect(&r);
    }
    if (colours && colours[kColourBorder])
    {
        context->setPaint(colours[kColourBorder]);
        // Inset by half the stroke width, so that a line centred on the path stays within the
        // bounds.
        QZ_Rect r{x + 0.5f, y + 0.5f, w - 1.0f, h - 1.0f};
        context->strokeRect(&r, 1.0f);
    }
    // Fewer than two snapshots: nothing to tell apart, the values stay at 0.
    const int n = wholeCount();
    // A divisor of 1 keeps the meter and position quotients below from dividing by zero when there
    // are no snapshots.
    const float count = n > 0 ? snapshotCount : 1.0f;
    for (int i = 0; i < n; ++i)
        drawGraphic(kSelectCirc, static_cast<float>(i) / count);
    for (int i = 0; i < n; ++i)
        if (i != selected)
            drawGraphic(kDialHighlite, static_cast<float>(i) / count);
    drawGraphic(kDialMeter, meterValue / count);
    // This layer divides by count - 1 and so reaches 1 at the last snapshot, 7 / 7 of 8, where the
    // ring layers above use 7 / 8.
    drawGraphic(kDialDownlite, count > 1.0f ? static_cast<float>(selected) / (count - 1.0f) : 0.0f);
    drawGraphic(kDialCirc, position / count);
}

// --- menus ---------------------------------------------------------------------------------------------------

int QZ_View_SnapshotDial::buildEditMenu(const QZ_Point& point, bool standalone)
{
    if (!viewMan)
        return 0;
    beginEditMenu(point, standalone);
    viewMan->addMenuItem(0, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
    QZ_View_Interface* core = viewMan->getViewInterface();
    const int add = viewMan->addSubMenu(0, "add SnapShotParam", 0);
    const int modules = core ? core->getNumModules() : 0;
    const int count = core ? core->getNumParameters() : 0;
    for (int mi = 0; mi < modules; ++mi)
    {
        QZ_ModuleRecord* module = core->getModuleInfo(mi);
        if (!module)
            continue;
        // The menu keeps the text's address: the core's record holds it while the menu runs.
        const int sub = viewMan->addSubMenu(add, module->longName, 0);
        for (int k = 0; k < count; ++k)
        {
            QZ_ParameterInfo* p = core->getParameterInfo(k, false);
            // Hidden parameters are left out of the choice. The record travels as the item's
            // target, from which handleMenuCommand takes the ParamID.
            if (p && p->moduleIndex == module->index && !(p->flags & kPF_hidden))
                viewMan->addMenuItem(sub, kAutoSelectCommand, p->name, 0, 0, p);
        }
    }
    if (parameterCount > 0 && core)
    {
        const int remove = viewMan->addSubMenu(0, "remove SnapShotParam", 0);
        for (int i = 0; i < parameterCount; ++i)
            if (QZ_ParameterInfo* p = core->getParameterInfo(parameters[i], false))
                viewMan->addMenuItem(remove, 131077, p->name, 0, 0, p);
        const int alias = viewMan->addSubMenu(0, "set AliasParam", 0);
        for (int i = 0; i < parameterCount; ++i)
        {
            QZ_ParameterInfo* p = core->getParameterInfo(parameters[i], false);
            if (!p)
                continue;
            const int sub = viewMan->addSubMenu(alias, p->name, 0);
            // The item's command carries the entry number: 196613 is (3 << 16) + 5, so entry 2
            // arrives with high word 5 and is decoded as 5 - 3. Choosing the parameter itself as
            // alias gives distance 0, the same parameter for all snapshots.
            for (int k = parameters[i]; k < count && k < parameters[i] + kAliasChoices; ++k)
                if (QZ_ParameterInfo* q = core->getParameterInfo(k, false))
                    viewMan->addMenuItem(sub, (i << 16) + 196613, q->name, 0,
                                         aliases[i] == k ? kCheckedItem : kCheckable, q);
        }
    }
    return runEditMenu(standalone);
}

void QZ_View_SnapshotDial::appendEntry(std::int32_t parameter)
{
    // A full table refuses the entry with a trace. Duplicates are not checked, so adding a
    // parameter twice makes two entries.
    if (parameterCount >= kMaxEntries)
    {
        QZ_STD::trace("%s: no room for a further snapshot parameter (at most %d)", name, kMaxEntries);
        return;
    }
    parameters[parameterCount] = parameter;
    aliases[parameterCount] = -1;
    ++parameterCount;
}

// Removes the first match by moving the last entry into its place: 10, 20, 30 without 10 becomes
// 30, 20. Entry numbers can therefore change, but the used part stays contiguous and the freed
// slot goes back to -1.
void QZ_View_SnapshotDial::removeEntry(std::int32_t parameter)
{
    for (int i = 0; i < parameterCount; ++i)
        if (parameters[i] == parameter)
        {
            const int last = parameterCount - 1;
            parameters[i] = parameters[last];
            aliases[i] = aliases[last];
            parameters[last] = -1;
            aliases[last] = -1;
            parameterCount = last;
            return;
        }
}

bool QZ_View_SnapshotDial::handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry)
{
    // Index 0 counts as handled without running a command.
    if (index == 0)
        return true;
    // Commands whose low word is not 5 belong to the base class.
    if (!entry || (entry->value & 0xFFFF) != 5)
        return QZ_ViewControl::handleMenuCommand(point, menuValue, index, entry);
    // The unsigned shift keeps a large command from turning into a negative action.
    const int high = static_cast<int>(static_cast<std::uint32_t>(entry->value) >> 16);
    const auto* record = static_cast<const QZ_ParameterInfo*>(entry->target);
    // The stored ParamIDs are later used as indices into the parameter table too, so the entry
    // code relies on both numbers being the same.
    if (menuValue == kEditMenuKind)
    {
        if (high == 1 && record)
            appendEntry(record->ParamID);
        else if (high == 2 && record)
            removeEntry(record->ParamID);
        else if (high >= 3 && high - 3 < parameterCount && record)
            aliases[high - 3] = record->ParamID;
        else
            return QZ_ViewControl::handleMenuCommand(point, menuValue, index, entry);
        return true;
    }
    if (menuValue == 0)
    {
        switch (high)
        {
        case 1: autoSelect = autoSelect ? 0 : 1; return true;
        case kInterpolateBack:
        case kInterpolateForward: interpolate(high); return true;
        case kCopy: copySnapshot(); return true;
        case kPaste: pasteSnapshot(); return true;
        default: break;
        }
    }
    return QZ_ViewControl::handleMenuCommand(point, menuValue, index, entry);
}

// --- skin lines ----------------------------------------------------------------------------------------------

void QZ_View_SnapshotDial::writeControl(std::FILE* file)
{
    QZ_ViewControl::writeControl(file);
    QZ_View_Interface* core = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!file || !core)
        return;
    // Writes names rather than numbers, in the module:parameter form that setProperty splits
    // again. An entry whose parameter or module is not found writes no line, and the others keep
    // their ids.
    const auto writeEntry = [&](const char* key, int id, std::int32_t index) {
        QZ_ParameterInfo* p = core->getParameterInfo(index, false);
        QZ_ModuleRecord* module = p ? core->getModuleInfo(p->moduleIndex) : nullptr;
        if (!p || !module)
            return;
        char moduleName[9], parameterName[9];
        copyShortName(moduleName, module->shortName);
        copyShortName(parameterName, p->shortName);
        std::fprintf(file, "\nPROPERTY control='%s' name='%s' id='%d' value='%s:%s'", name, key, id, moduleName,
                     parameterName);
    };
    for (int id = 0; id < parameterCount; ++id)
    {
        writeEntry("s_parameter", id, parameters[id]);
        // An unset alias writes no line, so it remains -1 when the skin is read into a new dial.
        if (aliases[id] > 0)
            writeEntry("s_offset", id, aliases[id]);
    }
}

void QZ_View_SnapshotDial::setProperty(const char* propertyName, int id, const char* value)
{
    const bool isParameter = propertyName && std::strcmp(propertyName, "s_parameter") == 0;
    const bool isAlias = propertyName && std::strcmp(propertyName, "s_offset") == 0;
    if ((isParameter || isAlias) && value)
    {
        // The id indexes the fixed entry tables.
        if (id < 0 || id >= kMaxEntries)
            QZ_STD::trace("%s: %s id %d outside 0..%d, ignored", name, propertyName, id, kMaxEntries - 1);
        else
        {
            // Zero-filled, and the copy below stops at 63 characters, so the module name stays
            // terminated however long the skin's text is.
            char moduleName[64] = {};
            char parameterName[64] = {};
            const char* colon = std::strchr(value, ':');
            const std::size_t moduleLength = colon ? static_cast<std::size_t>(colon - value) : std::strlen(value);
            std::memcpy(moduleName, value, std::min(moduleLength, sizeof moduleName - 1));
            if (colon)
                QZ_STD::Strncpy(parameterName, colon + 1, sizeof parameterName);
            QZ_View_Interface* core = viewMan ? viewMan->getViewInterface() : nullptr;
            // Without a colon there is no parameter name to look up, and the entry is stored as
            // -1.
            const QZ_ParameterInfo* p = core && colon ? core->findParameter(moduleName, parameterName) : nullptr;
            const std::int32_t found = p ? p->ParamID : -1;
            if (isParameter)
            {
                parameters[id] = found;
                // Ids may arrive in any order: id 4 as the first one raises the count to 5 and
                // leaves entries 0 to 3 at -1 until their own lines come. An s_offset line does
                // not raise the count.
                if (id >= parameterCount)
                    parameterCount = id + 1;
            }
            else
                aliases[id] = found;
        }
    }
    // The base class gets to see the property in either case, including the two handled above.
    QZ_ViewControl::setProperty(propertyName, id, value);
}
