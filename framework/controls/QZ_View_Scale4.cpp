// The scale curve: drawing the four points and dragging them into the complex parameter.
#include "QZ_View_Scale4.h"

#include "QZ_Colour.h"
#include "QZ_Context.h"
#include "QZ_ControlPort.h"
#include "QZ_Graphic.h"
#include "QZ_MenuItem.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"
#include "QZ_Types.h"
#include "QZ_ViewMan.h"
#include "QZ_View_Interface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Edits two four-point curves held in a byte payload that mirrors the parameter. Each curve is a
// pair of words, x fields then level fields, and secondary picks the pair through xWordIndex.
// setParameterValue fills the payload from outside. mouseDown finds a point near the pointer;
// mouseDrag moves it, restores the order of the points, writes both words back and hands the block
// on through sendPayload. draw and the hit test share pointOf and recompute plot from bounds
// first, so a point is grabbed where it is painted.
const ControlTypeInfo QZ_View_Scale4::typeInfo = {"Scale4", 132.0f, 68.0f, 0x1700, &QZ_View_Scale4::create, nullptr,
                                                  static_cast<std::int32_t>(sizeof(QZ_View_Scale4))};

namespace
{
constexpr std::int32_t kScaleTypes[] = {0x304};
constexpr std::int32_t kMeterTypes[] = {k_meter};
const QZ_PortDefinition kPorts[] = {{0, "Scale", 1, kScaleTypes}, {1, "Meter", 1, kMeterTypes}};
constexpr QZ_SlotName kColours[] = {"Background", "Border", "Dot", "Line", "Text", "SelectDot", "Meter"};
constexpr QZ_SlotName kGraphics[] = {"Background"};
enum
{
    kColourBackground = 0,
    kColourBorder = 1,
    kColourDot = 2,
    kColourLine = 3
};
// fieldOf reads from the highest byte down: 0x30, 0x40, 0x50 and 0x60 put the points at 48, 64, 80
// and 96, and 0x7f gives each the full level of 127.
constexpr std::uint32_t kInitialX = 0x30405060u;
constexpr std::uint32_t kInitialLevel = 0x7f7f7f7fu;
// 65541 is 1 in the upper 16 bits and 5 in the lower; handleMenuCommand tests the two halves
// separately.
constexpr int kSecondaryCommand = 65541;
constexpr std::uint32_t kCheckable = 0x20000;
constexpr std::uint32_t kCheckedItem = 0x60000;
// Seven pixels, squared, so that mouseDown can compare distances without a square root.
constexpr float kGrabDistanceSquared = 49.0f;
const char* const kNoteNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// Whole steps of the fraction t of `steps`, limited before the conversion.
int stepsOf(float t, float steps)
{
    const float v = std::trunc(t * steps);
    // Negated so that NaN takes this branch too. Both limits lie far outside 0..127, so the
    // callers' clamps still end up at the correct edge.
    if (!(v >= -1000.0f))
        return -1000;
    return v > 1000.0f ? 1000 : static_cast<int>(v);
}
} // namespace

QZ_ViewControl* QZ_View_Scale4::create(QZ_Object* parent, const QZ_Rect* bounds)
{
    return new QZ_View_Scale4(dynamic_cast<QZ_ViewMan*>(parent), bounds ? *bounds : QZ_Rect{0, 0, 132, 68});
}

QZ_View_Scale4::QZ_View_Scale4(QZ_ViewMan* owner, const QZ_Rect& r) : QZ_ViewControl(owner, r)
{
    factory = &QZ_View_Scale4::create;
    char label[32];
    QZ_STD::snprintf(label, sizeof label, "Scale4 %d", static_cast<int>(objectId));
    setName(label);
    init(0, 2, kPorts, 0, nullptr, 7, kColours, 1, kGraphics, false);
    setWord(0, kInitialX);
    setWord(1, kInitialLevel);
    setWord(2, kInitialX);
    setWord(3, kInitialLevel);
    plot = QZ_Rect{bounds.x + 5.0f, bounds.y + 5.0f, bounds.w - 10.0f, bounds.h - 10.0f};
}

QZ_View_Scale4::~QZ_View_Scale4() = default;

// --- payload ------------------------------------------------------------------------------------------

std::uint32_t QZ_View_Scale4::getWord(int i) const
{
    // Put together byte by byte, so the result does not depend on the machine's byte order: the
    // bytes 60 50 40 30 (hex) read as 0x30405060.
    const std::uint8_t* b = payload + 4 * i;
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

void QZ_View_Scale4::setWord(int i, std::uint32_t word)
{
    std::uint8_t* b = payload + 4 * i;
    for (int k = 0; k < 4; ++k)
        b[k] = static_cast<std::uint8_t>(word >> (8 * k));
}

int QZ_View_Scale4::fieldOf(std::uint32_t word, int i)
{
    // i runs from 0 to 3. For i = 1 the shift is 16, so 0x30405060 gives 0x40, that is 64.
    return static_cast<int>((word >> (24 - 8 * i)) & 0x7Fu);
}

std::uint32_t QZ_View_Scale4::withField(std::uint32_t word, int i, int value)
{
    const int shift = 24 - 8 * i;
    // Replaces seven bits and leaves the byte's top bit and the other points as they were. A value
    // of 128 would wrap to 0, so mouseDrag clamps first.
    return (word & ~(0x7Fu << shift)) | (static_cast<std::uint32_t>(value & 0x7F) << shift);
}

void QZ_View_Scale4::setParameterValue(int port, float* value)
{
    // sendPayload passes the payload itself. If that pointer comes back there is nothing to copy,
    // and memcpy must not get overlapping blocks.
    if (port == 0 && value && reinterpret_cast<std::uint8_t*>(value) != payload)
        if (const QZ_ParameterInfo* p = getParamInfo(0))
        {
            // The core's scale blocks are 16 bytes; a shorter one is not read past its end.
            const float size = p->maxValue;
            // maxValue serves as the block's size in bytes. With 8, the first two words are
            // replaced and the velocity curve keeps its old bytes; a zero, negative or NaN size
            // copies nothing.
            const std::size_t n = size >= kPayloadBytes ? kPayloadBytes : size > 0.0f ? static_cast<std::size_t>(size) : 0;
            std::memcpy(payload, value, n);
        }
    QZ_ViewControl::setParameterValue(port, value);
}

void QZ_View_Scale4::sendValue(int port, float* value)
{
    QZ_ControlPort* p = getPort(port);
    QZ_View_Interface* core = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!p || !p->ParamInfo || !core || !value)
        return;
    core->view_setParameter(p->ParamInfo->ParamID, value);
    QZ_ViewInfoLine* line = viewMan->getInfoLine(0);
    line->source = core->getModuleInfo(p->ParamInfo->moduleIndex);
    // The text is built from shownX and shownLevel, so both mouse methods set them before they
    // send.
    if (secondary)
    {
        QZ_STD::Strncpy(line->title, "Velocity Scale", sizeof line->title);
        QZ_STD::snprintf(line->text, sizeof line->text, "Vel%d -> %d", static_cast<int>(shownX),
                         static_cast<int>(shownLevel));
    }
    else
    {
        QZ_STD::Strncpy(line->title, "Key Scale", sizeof line->title);
        // The clamp keeps the index into the names valid. Note 60 gives name 0 and octave 60 / 12
        // - 3 = 2, shown as C2.
        const int note = std::clamp(static_cast<int>(shownX), 0, 127);
        QZ_STD::snprintf(line->text, sizeof line->text, "%s%d -> %d", kNoteNames[note % 12], note / 12 - 3,
                         static_cast<int>(shownLevel));
    }
    viewMan->setInfoLineVisible(0, true);
}

void QZ_View_Scale4::sendPayload()
{
    // The float pointer is just the address of the 16 bytes, not of four float values.
    setValue(0, reinterpret_cast<float*>(payload));
}

// --- geometry ----------------------------------------------------------------------------------------------

QZ_Point QZ_View_Scale4::getVelocityPoint(std::uint32_t xWord, std::uint32_t levelWord, int i) const
{
    const float velocity = static_cast<float>(fieldOf(xWord, i));
    const float level = static_cast<float>(fieldOf(levelWord, i));
    // The factor is 1/127. On a plot 122 wide, velocity 64 lands about 61.5 pixels from the left;
    // level 127 lies on the top edge because y grows downwards.
    return QZ_Point{plot.x + velocity * 0.007874016f * plot.w, plot.y + (1.0f - level / 127.0f) * plot.h};
}

QZ_Point QZ_View_Scale4::getKeyPoint(std::uint32_t xWord, std::uint32_t levelWord, int i) const
{
    const int n = fieldOf(xWord, i);
    // The axis runs from note 20 to note 110, and notes beyond either end are drawn on the edge.
    // Note 60 gives 40/90, about 0.44 of the width.
    const float c = n > 110 ? 90.0f : static_cast<float>(std::max(0, n - 20));
    const float level = static_cast<float>(fieldOf(levelWord, i));
    return QZ_Point{plot.x + c * (1.0f / 90.0f) * plot.w, plot.y + (1.0f - level / 127.0f) * plot.h};
}

QZ_Point QZ_View_Scale4::pointOf(int i) const
{
    const std::uint32_t x = getWord(xWordIndex());
    const std::uint32_t level = getWord(xWordIndex() + 1);
    return secondary ? getVelocityPoint(x, level, i) : getKeyPoint(x, level, i);
}

// --- drawing ------------------------------------------------------------------------------------------------

void QZ_View_Scale4::draw(QZ_Context* context)
{
    if (!context)
        return;
    const float x = bounds.x, y = bounds.y, w = bounds.w, h = bounds.h;
    // bounds may have changed since the last call, and pointOf below depends on plot.
    plot = QZ_Rect{x + 5.0f, y + 5.0f, w - 10.0f, h - 10.0f};
    if (colours && colours[kColourBackground])
    {
        context->setPaint(colours[kColourBackground]);
        QZ_Rect r = bounds;
        context->fillRect(&r);
    }
    if (colours && colours[kColourBorder])
    {
        context->setPaint(colours[kColourBorder]);
        QZ_Rect r{x + 0.5f, y + 0.5f, w - 1.0f, h - 1.0f};
        context->strokeRect(&r, 0.8f);
    }
    if (QZ_Graphic* background = graphics ? graphics[0] : nullptr)
        background->draw(context, bounds, 1.0f);
    QZ_Point points[kNumPoints];
    for (int i = 0; i < kNumPoints; ++i)
        points[i] = pointOf(i);
    if (colours && colours[kColourLine])
    {
        context->setPaint(colours[kColourLine]);
        // Flat at the first and the last level out to the edges.
        QZ_Point left{plot.x, points[0].y};
        context->drawLine(&left, &points[0], 0.8f);
        for (int i = 0; i + 1 < kNumPoints; ++i)
            context->drawLine(&points[i], &points[i + 1], 0.8f);
        QZ_Point right{plot.x + plot.w, points[kNumPoints - 1].y};
        context->drawLine(&points[kNumPoints - 1], &right, 0.8f);
    }
    if (colours && colours[kColourDot])
    {
        context->setPaint(colours[kColourDot]);
        for (const QZ_Point& p : points)
        {
            // The position is cut to whole pixels; two pixels on either side of it make the 5 x 5
            // square.
            QZ_Rect dot{std::trunc(p.x) - 2.0f, std::trunc(p.y) - 2.0f, 5.0f, 5.0f};
            context->fillRect(&dot);
        }
    }
}

// --- mouse ----------------------------------------------------------------------------------------------------

bool QZ_View_Scale4::mouseDown(const QZ_Point& point, int /*modifiers*/)
{
    pressX = point.x;
    pressY = point.y;
    plot = QZ_Rect{bounds.x + 5.0f, bounds.y + 5.0f, bounds.w - 10.0f, bounds.h - 10.0f};
    float nearest = 1000.0f;
    int found = -1;
    for (int i = 0; i < kNumPoints; ++i)
    {
        const QZ_Point p = pointOf(i);
        const float d = (p.x - point.x) * (p.x - point.x) + (p.y - point.y) * (p.y - point.y);
        // Strictly less, so of several points on one spot the lowest index is taken. mouseDrag
        // moves it up the order when it is pulled to the right.
        if (d < nearest)
        {
            nearest = d;
            found = i;
        }
    }
    // An offset of 5 and 4 pixels gives 41 and grabs, 5 and 5 gives 50 and misses. After a miss,
    // draggedPoint at -1 makes mouseDrag and mouseUp do nothing.
    if (found < 0 || nearest > kGrabDistanceSquared)
    {
        draggedPoint = -1;
        return false;
    }
    draggedPoint = found;
    const QZ_Point p = pointOf(found);
    // Starts at the point and not at the pointer, so the point keeps its distance to the pointer
    // and does not jump on the first move.
    draggedX = p.x;
    draggedY = p.y;
    shownX = fieldOf(getWord(xWordIndex()), found);
    shownLevel = fieldOf(getWord(xWordIndex() + 1), found);
    sendPayload();
    return true;
}

void QZ_View_Scale4::mouseDrag(const QZ_Point& point)
{
    if (draggedPoint < 0 || draggedPoint >= kNumPoints)
        return;
    const bool movingRight = point.x > pressX;
    const bool movingLeft = point.x < pressX;
    // The sum is not clamped, so a pointer that overshoots the plot has to come back the same way
    // before the point follows again. The directions are taken above, while pressX still holds the
    // previous position.
    draggedX += point.x - pressX;
    draggedY += point.y - pressY;
    pressX = point.x;
    pressY = point.y;

    // An empty plot (a control under 10 pixels) counts every position as its start.
    const float fx = plot.w > 0.0f ? (draggedX - plot.x) / plot.w : 0.0f;
    const float fy = plot.h > 0.0f ? (draggedY - plot.y) / plot.h : 0.0f;
    // The middle of the plot gives velocity trunc(63.5) = 63, or note 21 + 44 = 65.
    const int newX = secondary ? std::clamp(stepsOf(fx, 127.0f), 0, 127) : std::clamp(21 + stepsOf(fx, 88.0f), 21, 109);
    // fy counts from the top, so a quarter of the height gives 127 - 31 = 96.
    const int newLevel = std::clamp(127 - stepsOf(fy, 127.0f), 0, 127);

    std::uint32_t xs = withField(getWord(xWordIndex()), draggedPoint, newX);
    std::uint32_t levels = withField(getWord(xWordIndex() + 1), draggedPoint, newLevel);
    const auto exchange = [&xs, &levels](int a, int b) {
        // Level travels with x, so the neighbour keeps its own level when it changes slots.
        const int ax = fieldOf(xs, a), al = fieldOf(levels, a);
        xs = withField(withField(xs, a, fieldOf(xs, b)), b, ax);
        levels = withField(withField(levels, a, fieldOf(levels, b)), b, al);
    };
    // A point that passes a neighbour takes its place in the order.
    if (movingRight)
        while (draggedPoint + 1 < kNumPoints && fieldOf(xs, draggedPoint + 1) < newX)
        {
            // With x at 48, 64, 80, 96 and point 0 dragged to 70, one exchange gives 64, 70, 80,
            // 96. draggedPoint becomes 1, so later moves still follow the same point; equal
            // positions do not change places.
            exchange(draggedPoint, draggedPoint + 1);
            ++draggedPoint;
        }
    else if (movingLeft)
        while (draggedPoint > 0 && fieldOf(xs, draggedPoint - 1) > newX)
        {
            exchange(draggedPoint, draggedPoint - 1);
            --draggedPoint;
        }
    setWord(xWordIndex(), xs);
    setWord(xWordIndex() + 1, levels);
    shownX = newX;
    shownLevel = newLevel;
    sendPayload();
}

void QZ_View_Scale4::mouseUp(const QZ_Point& point)
{
    // The release position counts as a last move.
    mouseDrag(point);
}

// --- menus and skin lines -----------------------------------------------------------------------------------

int QZ_View_Scale4::buildEditMenu(const QZ_Point& point, bool standalone)
{
    if (!viewMan)
        return 0;
    beginEditMenu(point, standalone);
    viewMan->addMenuItem(0, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
    viewMan->addMenuItem(0, kSecondaryCommand, "secondary", 0, secondary ? kCheckedItem : kCheckable, nullptr);
    return runEditMenu(standalone);
}

bool QZ_View_Scale4::handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry)
{
    if (entry && menuValue == kEditMenuKind && (entry->value & 0xFFFF) == 5)
    {
        // Other commands with 5 in the lower half are reported as handled but change nothing.
        if ((static_cast<std::uint32_t>(entry->value) >> 16) == 1)
        {
            // Switches which pair of words is shown and dragged; both curves stay in the payload.
            secondary = !secondary;
            invalidate();
        }
        return true;
    }
    return QZ_ViewControl::handleMenuCommand(point, menuValue, index, entry);
}

void QZ_View_Scale4::writeControl(std::FILE* file)
{
    QZ_ViewControl::writeControl(file);
    // The key curve is what a new control starts with, so it needs no line.
    if (file && secondary)
        std::fprintf(file, "\nPROPERTY control='%s' name='scaleVal' id='0' value='YES'", name);
}

void QZ_View_Scale4::setProperty(const char* propertyName, int id, const char* value)
{
    QZ_ViewControl::setProperty(propertyName, id, value);
    // Other values are ignored here: a line can turn the velocity curve on but not off.
    if (propertyName && value && std::strcmp(propertyName, "scaleVal") == 0 && std::strcmp(value, "YES") == 0)
        secondary = true;
}
