// The button group: drawing the cells and flipping their bits on a press.
#include "QZ_View_Radio.h"

#include "QZ_Colour.h"
#include "QZ_Context.h"
#include "QZ_ControlPort.h"
#include "QZ_Graphic.h"
#include "QZ_PlatformUiTypes.h"
#include "QZ_STD.h"
#include "QZ_Types.h"
#include "QZ_ViewMan.h"

#include <bit>
#include <cmath>

const ControlTypeInfo QZ_View_Radio::typeInfo = {"Radio/Buttongroup", 30.0f, 100.0f, 0x1700, &QZ_View_Radio::create,
                                                 nullptr, static_cast<std::int32_t>(sizeof(QZ_View_Radio))};

namespace
{
constexpr std::int32_t kIntegerTypes[] = {k_integer};
const QZ_PortDefinition kRadioPorts[] = {
    {0, "Radio 1", 1, kIntegerTypes}, {1, "Radio 2", 1, kIntegerTypes}, {2, "Radio 3", 1, kIntegerTypes},
    {3, "Radio 4", 1, kIntegerTypes}, {4, "Radio 5", 1, kIntegerTypes}, {5, "Radio 6", 1, kIntegerTypes},
    {6, "Radio 7", 1, kIntegerTypes}, {7, "Radio 8", 1, kIntegerTypes},
};
constexpr QZ_SlotName kRadioColours[] = {"Background", "Border", "Text", "BackgroundHilite", "TextHilite"};
constexpr QZ_SlotName kRadioGraphics[] = {"RadioBackground", "RadioForeGround"};
enum
{
    kBackground = 0,
    kBorder = 1,
    kText = 2,
    kBackgroundHilite = 3,
    kTextHilite = 4
};

// The 1-bits of a parameter's maximum (negative or huge maxima count their low 32 bits).
int cellsOf(const QZ_ParameterInfo* p)
{
    const float m = p->maxValue;
    if (!std::isfinite(m) || m < 1.0f)
        return 0;
    const auto bits = static_cast<std::uint32_t>(m >= 4294967295.0f ? 4294967295.0f : m);
    return std::popcount(bits);
}
} // namespace

QZ_ViewControl* QZ_View_Radio::create(QZ_Object* parent, const QZ_Rect* bounds)
{
    return new QZ_View_Radio(dynamic_cast<QZ_ViewMan*>(parent), bounds ? *bounds : QZ_Rect{0, 0, 30, 100});
}

QZ_View_Radio::QZ_View_Radio(QZ_ViewMan* owner, const QZ_Rect& r) : QZ_ViewControl(owner, r)
{
    factory = &QZ_View_Radio::create;
    char label[32];
    QZ_STD::snprintf(label, sizeof label, "Radio %d", static_cast<int>(objectId));
    setName(label);
    init(0, kNumPorts, kRadioPorts, 0, nullptr, 5, kRadioColours, 2, kRadioGraphics, false);
}

int QZ_View_Radio::countCells(std::uint32_t* states)
{
    int count = 0;
    std::uint32_t word = 0;
    for (int i = 0; i < numPorts; ++i)
    {
        QZ_ParameterInfo* p = getParamInfo(i);
        if (!p)
            continue;
        const int cells = cellsOf(p);
        if (count < kMaxCells)
        {
            const float v = getValue(i);
            const auto bits = static_cast<std::uint32_t>(std::isfinite(v) && v > 0.0f && v < 4294967296.0f ? v : 0.0f);
            word |= bits << count;
        }
        count += cells;
    }
    if (count > kMaxCells)
        count = kMaxCells;
    if (states)
        *states = count < 32 ? word & ((1u << count) - 1u) : word;
    return count;
}

int QZ_View_Radio::cellAt(const QZ_Point& point)
{
    const int count = countCells(nullptr);
    if (count <= 0 || bounds.h <= 0.0f)
        return -1;
    const float cell = (point.y - bounds.y) / (bounds.h / (static_cast<float>(count) + 0.5f));
    if (!(cell >= 0.0f) || cell >= static_cast<float>(count))
        return -1;
    return static_cast<int>(cell);
}

int QZ_View_Radio::flipBit(int value, int maximum, int k) const
{
    const auto mask = static_cast<std::uint32_t>(maximum);
    int seen = 0;
    for (int bit = 0; bit < 32; ++bit)
    {
        if (!(mask & (1u << bit)))
            continue;
        if (seen++ == k)
            return static_cast<int>(static_cast<std::uint32_t>(value) ^ (1u << bit));
    }
    QZ_STD::trace("can't flipBitForMaxValue");
    return value;
}

bool QZ_View_Radio::mouseDown(const QZ_Point& point, int modifiers)
{
    const int index = cellAt(point);
    if (index < 0)
        return false;
    if ((modifiers & QZ_Platform::kModifierContext) && viewMan)
    {
        const int m = viewMan->beginMenu(this, point, 0);
        buildContextMenu(m);
        return viewMan->runMenu();
    }
    int first = 0;
    for (int i = 0; i < numPorts; ++i)
    {
        QZ_ParameterInfo* p = getParamInfo(i);
        if (!p)
            continue;
        const int cells = cellsOf(p);
        if (index < first + cells)
        {
            const float* live = getValuePointer(i);
            const float current = live && std::isfinite(*live) ? *live : 0.0f;
            const int maximum = static_cast<int>(std::fmin(p->maxValue, 2147483647.0f));
            float next = static_cast<float>(flipBit(static_cast<int>(current), maximum, index - first));
            setValue(i, &next);
            invalidate();
            return false;
        }
        first += cells;
    }
    return false;
}

void QZ_View_Radio::mouseDoubleClick(const QZ_Point& point, int modifiers)
{
    mouseDown(point, modifiers);
}

bool QZ_View_Radio::handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry)
{
    if (index == 0)
        return true;
    return QZ_ViewControl::handleMenuCommand(point, menuValue, index, entry);
}

int QZ_View_Radio::buildEditMenu(const QZ_Point& point, bool standalone)
{
    if (!viewMan)
        return 0;
    beginEditMenu(point, standalone);
    return runEditMenu(standalone);
}

void QZ_View_Radio::draw(QZ_Context* context)
{
    if (!context)
        return;
    std::uint32_t states = 0;
    cellCount = countCells(&states);
    if (graphics && graphics[0])
        graphics[0]->draw(context, bounds, 1.0f);
    if (graphics && graphics[1])
    {
        const double full = std::ldexp(1.0, cellCount) - 1.0;
        const float v = cellCount > 0 ? static_cast<float>(states / full) : 0.0f;
        QZ_STD::trace("radioStates %X, numBits %d, value %f", states, cellCount, static_cast<double>(v));
        graphics[1]->draw(context, bounds, v);
    }
    if (!colours)
        return;
    const float cellHeight = cellCount > 0 ? bounds.h / static_cast<float>(cellCount) : bounds.h;
    const auto cellRect = [&](int i) {
        return QZ_Rect{bounds.x, bounds.y + cellHeight * static_cast<float>(i), bounds.w, cellHeight};
    };
    const auto isOn = [states](int i) { return (states >> i) & 1u; };
    if (colours[kBackgroundHilite] && cellCount > 0)
    {
        for (int i = 0; i < cellCount; ++i)
        {
            QZ_Colour* fill = isOn(i) ? colours[kBackgroundHilite] : colours[kBackground];
            if (!fill)
                continue;
            context->setPaint(fill);
            QZ_Rect r = cellRect(i);
            context->fillRect(&r);
        }
    }
    else if (colours[kBackground])
    {
        context->setPaint(colours[kBackground]);
        QZ_Rect r = bounds;
        context->fillRect(&r);
    }
    if (colours[kBorder])
    {
        context->setPaint(colours[kBorder]);
        QZ_Rect frame{bounds.x + 0.5f, bounds.y + 0.5f, bounds.w - 1.0f, bounds.h - 1.0f};
        context->strokeRect(&frame, 1.0f);
        for (int i = 1; i < cellCount; ++i)
        {
            QZ_Point from{bounds.x + 0.5f, bounds.y + cellHeight * static_cast<float>(i)};
            QZ_Point to{bounds.x + bounds.w - 0.5f, from.y};
            context->drawLine(&from, &to, 1.0f);
        }
    }
    if (colours[kText])
    {
        context->setFontSize(textSize);
        for (int i = 0; i < cellCount; ++i)
        {
            const bool on = isOn(i);
            context->setPaint(on && colours[kTextHilite] ? colours[kTextHilite] : colours[kText]);
            QZ_Rect r = cellRect(i);
            r.y += textOffset;
            context->drawText(on ? "On" : "Off", &r, alignment, verticalAlignment);
        }
    }
}
