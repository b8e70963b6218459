// The fader box: drawing the 16 faders, dragging across them, menus and skin properties.
#include "QZ_View_FaderBox.h"

#include "QZ_Colour.h"
#include "QZ_Context.h"
#include "QZ_ControlFrame.h"
#include "QZ_ControlLookup.h"
#include "QZ_ControlPort.h"
#include "QZ_Graphic.h"
#include "QZ_MenuItem.h"
#include "QZ_STD.h"
#include "QZ_Types.h"
#include "QZ_ViewMan.h"
#include "QZ_View_Interface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Draws a row of faders in one box and lets a stroke across them set one value after another. A
// press or drag finds the cell under the point, scales the position into that fader's range and
// sends it through setValue; setParameterValue keeps the copy that draw and the change test read.
// Port 0 carries the highlight step, and port n belongs to array index n - 1, an offset that all
// the port methods apply. timer polls the step, wraps it to the fader count and leaves the result
// for draw.
const ControlTypeInfo QZ_View_FaderBox::typeInfo = {"FaderBox16", 161.0f, 103.0f, 0x1700, &QZ_View_FaderBox::create,
                                                    nullptr, static_cast<std::int32_t>(sizeof(QZ_View_FaderBox))};

namespace
{
constexpr std::int32_t kStepKinds[] = {k_meter, k_integer};
constexpr std::int32_t kValueKinds[] = {k_float, k_meta};
// The table is sized for the largest box. The constructor hands init only the first 1 + faderCount
// entries, so port 0 must stay in front.
const QZ_PortDefinition kPorts[1 + QZ_View_FaderBox::kMaxFaders] = {
    {0, "Hilite Step", 2, kStepKinds}, {1, "Value 1", 2, kValueKinds},   {2, "Value 2", 2, kValueKinds},
    {3, "Value 3", 2, kValueKinds},    {4, "Value 4", 2, kValueKinds},   {5, "Value 5", 2, kValueKinds},
    {6, "Value 6", 2, kValueKinds},    {7, "Value 7", 2, kValueKinds},   {8, "Value 8", 2, kValueKinds},
    {9, "Value 9", 2, kValueKinds},    {10, "Value 10", 2, kValueKinds}, {11, "Value 11", 2, kValueKinds},
    {12, "Value 12", 2, kValueKinds},  {13, "Value 13", 2, kValueKinds}, {14, "Value 14", 2, kValueKinds},
    {15, "Value 15", 2, kValueKinds},  {16, "Value 16", 2, kValueKinds},
};
constexpr QZ_SlotName kColourNames[] = {"Background", "Border", "Value", "Hilite"};
constexpr QZ_SlotName kGraphicNames[] = {"SliderBackground", "SliderValue", "SliderHandle"};
// These indices follow the order of kColourNames; a name moved there must move here too.
enum
{
    kColourBackground = 0,
    kColourBorder = 1,
    kColourValue = 2,
    kColourHilite = 3,
};
enum
{
    kGraphicBackground = 0,
    kGraphicValue = 1,
    kGraphicHandle = 2,
};
constexpr int kContextClick = 2;
// 65541 is 1 * 65536 + 5. handleMenuCommand splits it again into 5 in the low 16 bits and 1 above
// them.
constexpr int kMenuVertical = 65541;
constexpr std::uint32_t kCheckable = 0x20000;
constexpr std::uint32_t kChecked = 0x60000;
} // namespace

QZ_ViewControl* QZ_View_FaderBox::create(QZ_Object* parent, const QZ_Rect* bounds)
{
    // The cast yields null for a parent that is not a QZ_ViewMan. Missing bounds fall back to the
    // 161 by 103 size given in typeInfo.
    return new QZ_View_FaderBox(dynamic_cast<QZ_ViewMan*>(parent), bounds ? *bounds : QZ_Rect{0, 0, 161, 103});
}

QZ_View_FaderBox::QZ_View_FaderBox(QZ_ViewMan* owner, const QZ_Rect& r, int faders) : QZ_ViewControl(owner, r)
{
    // The lower limit of 1 keeps the division in getCellPitch and the modulo in timer away from
    // zero; the upper one keeps the loops inside the arrays.
    faderCount = std::clamp(faders, 1, kMaxFaders);
    // Only the 16-fader box is a skin type that a clone can be made of.
    if (faderCount == kMaxFaders)
        factory = &QZ_View_FaderBox::create;
    // A fader without a parameter gets the range 0 to 1. With the header's zeros the range would
    // be empty and draw would divide by zero.
    for (int i = 0; i < kMaxFaders; ++i)
        maximum[i] = 1.0f;
    char label[32];
    QZ_STD::snprintf(label, sizeof label, "FaderBox %d", static_cast<int>(objectId));
    setName(label);
    init(0, 1 + faderCount, kPorts, 0, nullptr, 4, kColourNames, 3, kGraphicNames, true);
}

QZ_View_FaderBox::~QZ_View_FaderBox() = default;

void QZ_View_FaderBox::connectParameterPort(int port, QZ_ParameterInfo* parameter)
{
    // The range is copied because dragging and drawing work from these arrays. Port 0 is kept out,
    // as it would index element -1.
    if (parameter && port >= 1 && port <= faderCount)
    {
        minimum[port - 1] = parameter->minValue;
        maximum[port - 1] = parameter->maxValue;
        defaultValue[port - 1] = parameter->defaultValue;
    }
    QZ_ViewControl::connectParameterPort(port, parameter);
}

void QZ_View_FaderBox::setParameterValue(int port, float* v)
{
    if (v && port >= 1 && port <= faderCount)
        value[port - 1] = *v;
    QZ_ViewControl::setParameterValue(port, v);
}

void QZ_View_FaderBox::timer()
{
    const float* live = QZ_Lookup::liveValue(viewMan, ports[kPortHiliteStep]);
    if (!live)
        return;
    float x = *live;
    // Whole steps wrap round the faders; the sign of the step stays.
    const double whole = std::trunc(static_cast<double>(x));
    // Written as a negated test so that NaN fails it as well. What passes fits an int, which the
    // cast below needs.
    if (!(std::fabs(whole) < 2147483648.0))
        return;
    // With 16 faders a live value of 18.7 becomes 18 and lights index 2. A negative result such as
    // -3 matches no fader in draw, so none is lit.
    const int s = static_cast<int>(whole) % faderCount;
    // The wrapped step is compared, so a move from 2 to 18 counts as no change with 16 faders. The
    // call below still passes the raw value.
    if (s == lastHiliteStep)
        return;
    lastHiliteStep = s;
    setParameterValue(kPortHiliteStep, &x);
}

// --- geometry and input ------------------------------------------------------------------------------------

float QZ_View_FaderBox::getCellPitch() const
{
    // Two units are taken off for the border. A vertical box 161 wide has a pitch of 159 / 16 =
    // 9.9375.
    return (vertical ? bounds.w - 2.0f : bounds.h - 2.0f) / static_cast<float>(faderCount);
}

QZ_Rect QZ_View_FaderBox::getCell(int i) const
{
    // A cell is one unit narrower than the pitch, which leaves the gap between neighbours. At
    // width 161 the first cell starts 1.5 from the left and is 8.9375 wide; the second starts at
    // 11.4375.
    const float c = getCellPitch();
    const float offset = static_cast<float>(i) * c;
    if (vertical)
        return QZ_Rect{bounds.x + 1.5f + offset, bounds.y + 1.0f, c - 1.0f, bounds.h - 2.0f};
    return QZ_Rect{bounds.x + 1.0f, bounds.y + 1.5f + offset, bounds.w - 2.0f, c - 1.0f};
}

int QZ_View_FaderBox::faderAt(const QZ_Point& point) const
{
    // The start of 1.5 and the width of c - 1 repeat those in getCell and must change together
    // with them. Only the position along the row is tested, so a stroke that runs past a fader's
    // end still hits it.
    const float c = getCellPitch();
    const float along = vertical ? point.x : point.y;
    const float start = (vertical ? bounds.x : bounds.y) + 1.5f;
    for (int i = 0; i < faderCount; ++i)
    {
        const float from = static_cast<float>(i) * c + start;
        if (along >= from && along < from + c - 1.0f)
            return i;
    }
    return -1;
}

bool QZ_View_FaderBox::mouseDown(const QZ_Point& point, int modifiers)
{
    if (modifiers & kContextClick)
        return false;
    // The press is handled as the first point of the stroke. It counts as taken even when it lands
    // in a gap.
    mouseDrag(point);
    return true;
}

void QZ_View_FaderBox::mouseDrag(const QZ_Point& point)
{
    const int i = faderAt(point);
    if (i < 0)
        return;
    // The vertical case is turned round because y grows downwards: in a box 103 high, a point
    // 26.25 below the top gives 1 - 25.25 / 101 = 0.75. The clamp holds strokes outside the box at
    // the fader's end.
    const float r = std::clamp(vertical ? 1.0f - (point.y - (bounds.y + 1.0f)) / (bounds.h - 2.0f)
                                        : (point.x - (bounds.x + 1.0f)) / (bounds.w - 2.0f),
                               0.0f, 1.0f);
    // The share is scaled into the fader's own range: 0.75 of -12 to 12 gives 6.
    scratch = minimum[i] + r * (maximum[i] - minimum[i]);
    if (scratch != value[i])
        setValue(i + 1, &scratch);
}

// --- edit menu and skin lines -------------------------------------------------------------------------------

int QZ_View_FaderBox::buildEditMenu(const QZ_Point& point, bool standalone)
{
    if (!viewMan)
        return 0;
    // The base class opens the menu, the entries of this control follow, and runEditMenu shows it;
    // items added after that would come too late.
    beginEditMenu(point, standalone);
    viewMan->addMenuItem(0, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
    viewMan->addMenuItem(0, kMenuVertical, "vertical", 0, vertical ? kChecked : kCheckable, nullptr);
    return runEditMenu(standalone);
}

bool QZ_View_FaderBox::handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry)
{
    // The unsigned cast keeps the sign bit out of the upper half. Entries with another code belong
    // to the base class.
    if (menuValue == kEditMenuKind && entry && index != 0 && (entry->value & 0xFFFF) == 5 &&
        (static_cast<std::uint32_t>(entry->value) >> 16) == 1)
    {
        vertical = !vertical;
        invalidate();
        return true;
    }
    return QZ_ViewControl::handleMenuCommand(point, menuValue, index, entry);
}

void QZ_View_FaderBox::writeControl(std::FILE* file)
{
    QZ_ViewControl::writeControl(file);
    if (file)
        std::fprintf(file, "\nPROPERTY control='%s' name='direction' id='0' value='%s'", name,
                     vertical ? "vertical" : "horizontal");
}

void QZ_View_FaderBox::setProperty(const char* propertyName, int id, const char* text)
{
    // Text other than "vertical" means horizontal. The property is still passed on to the base
    // class afterwards.
    if (propertyName && text && std::strcmp(propertyName, "direction") == 0)
        vertical = std::strcmp(text, "vertical") == 0;
    QZ_ViewControl::setProperty(propertyName, id, text);
}

// --- drawing ------------------------------------------------------------------------------------------------

void QZ_View_FaderBox::draw(QZ_Context* context)
{
    if (!context)
        return;
    if (QZ_Graphic* g = getGraphic(kGraphicBackground))
        g->draw(context, bounds, 1.0f);
    QZ_drawFillAndFrame(context, bounds, getColour(kColourBackground), getColour(kColourBorder));
    QZ_Graphic* valueGraphic = getGraphic(kGraphicValue);
    QZ_Graphic* handle = getGraphic(kGraphicHandle);
    QZ_Colour* valueColour = getColour(kColourValue);
    QZ_Colour* hilite = getColour(kColourHilite);
    for (int i = 0; i < faderCount; ++i)
    {
        const QZ_Rect cell = getCell(i);
        // k turns a distance in parameter units into a share of the range, and f is the value's
        // place in it: 3 in -12 to 12 gives 15 / 24 = 0.625.
        const float k = 1.0f / (maximum[i] - minimum[i]);
        const float f = (value[i] - minimum[i]) * k;
        if (valueGraphic)
            valueGraphic->draw(context, cell, f);
        if (valueColour)
        {
            const bool hilited = i == lastHiliteStep;
            context->setPaint(hilited && hilite ? hilite : valueColour);
            QZ_Rect bar{cell.x + 1.0f, cell.y + 1.0f, cell.w - 2.0f, cell.h - 2.0f};
            // The bar runs from the parameter's zero to the value, not from the minimum. For 3 in
            // -12 to 12 that is an eighth of the bar.
            const float length = std::fabs(k * value[i]);
            if (vertical)
            {
                // The zero line lies above the bottom by the share of the range below zero:
                // halfway up for -12 to 12, at the bottom for a minimum of 0.
                const float zero = bar.y + bar.h + bar.h * minimum[i] * k;
                float height = length * bar.h;
                float top = value[i] > 0.0f ? zero - height : zero;
                // The highlighted fader shows at least a line.
                if (hilited && height < 1.0f)
                {
                    height = 1.0f;
                    top = zero - 0.5f;
                }
                bar.y = top;
                bar.h = height;
            }
            else
            {
                // The zero must be worked out before the next line overwrites the full width in
                // bar.w.
                const float zero = bar.x - bar.w * minimum[i] * k;
                bar.w = length * bar.w;
                bar.x = value[i] < 0.0f ? zero - bar.w : zero;
            }
            context->fillRect(&bar);
        }
        if (handle)
        {
            const float gw = handle->getWidth(), gh = handle->getHeight();
            if (vertical && gw > 0.0f)
            {
                // The handle is scaled to the cell's width and keeps its proportions. The test on
                // gw guards this division.
                const float height = gh * cell.w / gw;
                // The travel is the cell's height less the handle's, so the handle stays inside.
                // With a cell 101 high, a handle 11 high and f at 0.25, it sits 90 * 0.75 = 67.5
                // below the cell's top.
                handle->draw(context, QZ_Rect{cell.x, cell.y + (cell.h - height) * (1.0f - f), cell.w, height}, f);
            }
            else if (!vertical && gh > 0.0f)
            {
                const float width = gw * cell.h / gh;
                handle->draw(context, QZ_Rect{cell.x + (cell.w - width) * f, cell.y, width, cell.h}, f);
            }
        }
    }
}
