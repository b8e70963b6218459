// The meter: polling engine values on the timer and drawing them, menus and properties.
#include "QZ_View_Meter.h"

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
#include <atomic>
#include <cmath>
#include <cstring>

const ControlTypeInfo QZ_View_Meter::typeInfo = {"Meter", 103.0f, 16.0f, 0x1700, &QZ_View_Meter::create, nullptr,
                                                 static_cast<std::int32_t>(sizeof(QZ_View_Meter))};

namespace
{
constexpr std::int32_t kMeterKind[] = {k_meter};
constexpr std::int32_t kLevelKind[] = {k_complexLevels};
const QZ_PortDefinition kPorts[] = {
    {0, "Meter Value", 1, kMeterKind},
    {1, "MultiMeter", 1, kLevelKind},
    {2, "SurroundVU", 1, kLevelKind},
};
constexpr QZ_SlotName kColourNames[] = {"Background", "Border", "Value",  "Value2", "Value3",
                                        "Value4",     "Value5", "Value6", "Value7", "Value8"};
constexpr QZ_SlotName kGraphicNames[] = {"MeterBackground", "MeterValue", "MeterHandle"};
enum
{
    kColourBackground = 0,
    kColourBorder = 1,
    kColourValue = 2,
};
enum
{
    kGraphicBackground = 0,
    kGraphicValue = 1,
    kGraphicHandle = 2,
};
constexpr std::uint32_t kCheckable = 0x20000;
constexpr std::uint32_t kChecked = 0x60000;
constexpr int kMenuVertical = 1, kMenuModuleUpdate = 2, kMenuDimming = 3, kMenuRunningLight = 4;
// Parameters the module re-send leaves out: hidden ones and those the GUI refresh skips.
constexpr std::int32_t kNotResent = 0x10000500;

std::uint32_t readLittleEndian(const std::uint8_t* bytes)
{
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

// Bytes of a complex parameter's block: its maximum value.
int blockBytes(const QZ_ParameterInfo* p)
{
    if (!p || !(p->maxValue > 0.0f))
        return 0;
    return p->maxValue >= 1.0e6f ? 1000000 : static_cast<int>(p->maxValue);
}

bool readFlag(const char* text, float* target)
{
    float v = 0.0f;
    if (QZ_STD::SScanf(text, "%f", &v) != 1 || !std::isfinite(v))
        return false;
    *target = v;
    return true;
}
} // namespace

QZ_ViewControl* QZ_View_Meter::create(QZ_Object* parent, const QZ_Rect* bounds)
{
    return new QZ_View_Meter(dynamic_cast<QZ_ViewMan*>(parent), bounds ? *bounds : QZ_Rect{0, 0, 103, 16});
}

QZ_View_Meter::QZ_View_Meter(QZ_ViewMan* owner, const QZ_Rect& r) : QZ_ViewControl(owner, r)
{
    factory = &QZ_View_Meter::create;
    char label[32];
    QZ_STD::snprintf(label, sizeof label, "Meter %d", static_cast<int>(objectId));
    setName(label);
    init(0, 3, kPorts, 0, nullptr, 10, kColourNames, 3, kGraphicNames, true);
}

QZ_View_Meter::~QZ_View_Meter() = default;

// --- values --------------------------------------------------------------------------------------------

void QZ_View_Meter::connectParameterPort(int port, QZ_ParameterInfo* parameter)
{
    if (port == kPortValue && parameter)
    {
        minimum = parameter->minValue;
        maximum = parameter->maxValue;
        defaultValue = parameter->defaultValue;
    }
    QZ_ViewControl::connectParameterPort(port, parameter);
}

void QZ_View_Meter::setParameterValue(int port, float* v)
{
    if (v)
        value = *v;
    QZ_ViewControl::setParameterValue(port, v);
}

// --- polling -------------------------------------------------------------------------------------------

void QZ_View_Meter::timer()
{
    if (!isVisible())
        return;
    if (ports[kPortMultiMeter].ParamInfo)
        pollLevels(kPortMultiMeter);
    if (ports[kPortSurroundVU].ParamInfo)
        pollLevels(kPortSurroundVU);
    if (ports[kPortValue].ParamInfo)
        pollValue();
}

void QZ_View_Meter::pollLevels(int port)
{
    if (--pollCountdown >= 0)
        return;
    const QZ_ParameterInfo* parameter = ports[port].ParamInfo;
    const auto* record = reinterpret_cast<const std::uint8_t*>(QZ_Lookup::liveValue(viewMan, ports[port]));
    if (!record)
    {
        QZ_STD::trace("QZ_MultiMeterRecord* mr = (QZ_MultiMeterRecord*) is NULL");
        return;
    }
    const bool multi = port == kPortMultiMeter;
    const int needed = multi ? static_cast<int>(sizeof(QZ_MultiMeterRecord)) : kChannels;
    if (blockBytes(parameter) < needed)
    {
        QZ_STD::trace("QZ_View_Meter %s: %s holds %d bytes, %d needed", name, parameter->name, blockBytes(parameter),
                      needed);
        return;
    }
    if (multi)
    {
        const std::uint32_t d = readLittleEndian(reinterpret_cast<const QZ_MultiMeterRecord*>(record)->divisor);
        if (d != divisor)
        {
            divisor = d;
            pollCountdown = 0;
            invalidate();
        }
    }
    if (std::memcmp(levels, record, kChannels) == 0)
    {
        pollCountdown = kUnchangedSkip;
        return;
    }
    std::memcpy(levels, record, kChannels);
    pollCountdown = 0;
    invalidate();
}

void QZ_View_Meter::pollValue()
{
    const float* live = QZ_Lookup::liveValue(viewMan, ports[kPortValue]);
    if (!live)
        return;
    // The audio thread writes the meter meanwhile.
    float v = std::atomic_ref<float>(const_cast<float&>(*live)).load(std::memory_order_relaxed);
    if (runningLight && v != value)
    {
        const bool was = isInWindow(value);
        const bool now = isInWindow(v);
        value = v;
        if (was != now || (dimming && now))
            setParameterValue(kPortValue, &v);
        return;
    }
    if (moduleUpdate)
    {
        if (v == value)
            return;
        value = v;
        resendModule();
    }
    bool redraw = false;
    if (QZ_Graphic* g = getGraphic(kGraphicValue))
    {
        const float last = static_cast<float>(g->numChildren() - 1);
        redraw = static_cast<int>(last * value + 0.5f) != static_cast<int>(last * v + 0.5f);
    }
    else
        redraw = std::fabs(v - value) > 0.01f;
    if (redraw)
    {
        value = v;
        invalidate();
    }
}

void QZ_View_Meter::resendModule()
{
    QZ_View_Interface* core = viewMan ? viewMan->getViewInterface() : nullptr;
    const QZ_ParameterInfo* own = ports[kPortValue].ParamInfo;
    if (!core || !own)
        return;
    const int count = core->getNumParameters();
    for (int i = std::max(own->ParamID - own->moduleParamIndex, 0); i < count; ++i)
    {
        const QZ_ParameterInfo* p = core->getParameterInfo(i, false);
        if (!p || p->moduleIndex != own->moduleIndex)
            break;
        if ((p->type & 0xFF) == k_meter || (p->flags & kNotResent))
            continue;
        core->extern_setParameter(i, core->getParameterValuePointer(i), false);
    }
}

// --- edit menu and skin lines -----------------------------------------------------------------------------

int QZ_View_Meter::buildEditMenu(const QZ_Point& point, bool standalone)
{
    if (!viewMan)
        return 0;
    beginEditMenu(point, standalone);
    viewMan->addMenuItem(0, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
    const auto flag = [](bool on) { return on ? kChecked : kCheckable; };
    viewMan->addMenuItem(0, (kMenuVertical << 16) | 5, "vertical", 0, flag(vertical), nullptr);
    viewMan->addMenuItem(0, (kMenuModuleUpdate << 16) | 5, "ModuleUpdate", 0, flag(moduleUpdate), nullptr);
    viewMan->addMenuItem(0, (kMenuDimming << 16) | 5, "Dimming", 0, flag(dimming), nullptr);
    viewMan->addMenuItem(0, (kMenuRunningLight << 16) | 5, "RunningLight", 0, flag(runningLight), nullptr);
    return runEditMenu(standalone);
}

bool QZ_View_Meter::handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry)
{
    if (menuValue == kEditMenuKind && entry && index != 0 && (entry->value & 0xFFFF) == 5)
    {
        switch (static_cast<int>(static_cast<std::uint32_t>(entry->value) >> 16))
        {
        case kMenuVertical: vertical = !vertical; break;
        case kMenuModuleUpdate: moduleUpdate = !moduleUpdate; break;
        case kMenuDimming: dimming = !dimming; break;
        case kMenuRunningLight: runningLight = !runningLight; break;
        default: break;
        }
        invalidate();
        return true;
    }
    return QZ_ViewControl::handleMenuCommand(point, menuValue, index, entry);
}

void QZ_View_Meter::copyStyleTo(QZ_ViewControl* other)
{
    auto* meter = dynamic_cast<QZ_View_Meter*>(other);
    if (!meter)
        return;
    meter->vertical = vertical;
    meter->dimming = dimming;
    if (!runningLight)
        return;
    if (ports[kPortValue].ParamInfo)
        meter->connectParameterPort(kPortValue, ports[kPortValue].ParamInfo);
    meter->runningLight = true;
    meter->runningStep = runningStep + runningRange;
    meter->runningRange = runningRange;
}

void QZ_View_Meter::writeControl(std::FILE* file)
{
    QZ_ViewControl::writeControl(file);
    if (!file)
        return;
    std::fprintf(file, "\nPROPERTY control='%s' name='direction' id='0' value='%s'", name,
                 vertical ? "vertical" : "horizontal");
    if (moduleUpdate)
        std::fprintf(file, "\nPROPERTY control='%s' name='ModuleUpdate' id='0' value='Yes'", name);
    if (dimming)
        std::fprintf(file, "\nPROPERTY control='%s' name='Dimming' id='0' value='Yes'", name);
    if (runningLight)
    {
        std::fprintf(file, "\nPROPERTY control='%s' name='RunningLight' id='0' value='Yes'", name);
        std::fprintf(file, "\nPROPERTY control='%s' name='runningStep' id='0' value='%.2f'", name,
                     static_cast<double>(runningStep));
        std::fprintf(file, "\nPROPERTY control='%s' name='runningRange' id='0' value='%.2f'", name,
                     static_cast<double>(runningRange));
    }
}

void QZ_View_Meter::setProperty(const char* propertyName, int id, const char* text)
{
    if (propertyName && text)
    {
        if (std::strcmp(propertyName, "direction") == 0)
            vertical = std::strcmp(text, "vertical") == 0;
        else if (std::strcmp(propertyName, "ModuleUpdate") == 0)
            moduleUpdate = true;
        else if (std::strcmp(propertyName, "Dimming") == 0)
            dimming = true;
        else if (std::strcmp(propertyName, "RunningLight") == 0)
            runningLight = true;
        else if (std::strcmp(propertyName, "runningStep") == 0)
            readFlag(text, &runningStep);
        else if (std::strcmp(propertyName, "runningRange") == 0)
            readFlag(text, &runningRange);
    }
    QZ_ViewControl::setProperty(propertyName, id, text);
}

// --- drawing -----------------------------------------------------------------------------------------------

void QZ_View_Meter::draw(QZ_Context* context)
{
    if (!context)
        return;
    const float x = bounds.x, y = bounds.y, w = bounds.w, h = bounds.h;
    value = std::clamp(value, std::min(minimum, maximum), std::max(minimum, maximum));
    const float k = 1.0f / (maximum - minimum);
    const float f = std::min((value - minimum) * k, 1.0f);

    if (QZ_Graphic* g = getGraphic(kGraphicBackground))
        g->draw(context, bounds, 1.0f);
    QZ_drawFillAndFrame(context, bounds, getColour(kColourBackground), getColour(kColourBorder));

    if (ports[kPortValue].ParamInfo)
    {
        if (QZ_Graphic* g = getGraphic(kGraphicValue))
        {
            if (runningLight)
            {
                g->draw(context, bounds, isInWindow(value) ? 1.0f : 0.0f);
                return;
            }
            g->draw(context, bounds, f);
        }
        float lamp = 1.0f;
        if (runningLight)
        {
            const float d = value - runningStep;
            if (!isInWindow(value))
                return;
            if (dimming)
                lamp = 1.0f - d / runningRange;
        }
        if (QZ_Colour* c = getColour(kColourValue))
        {
            QZ_Rect bar{x + 1.0f, y + 1.0f, w - 2.0f, h - 2.0f};
            if (runningLight)
                context->setColourRGBA(c->getRed(), c->getGreen(), c->getBlue(), c->getAlpha() * lamp);
            else
            {
                context->setPaint(c);
                const float length = std::fabs(k * value);
                if (!vertical)
                {
                    const float zero = bar.x - minimum * bar.w * k;
                    bar.w = length * bar.w;
                    bar.x = value < 0.0f ? zero - bar.w : zero;
                }
                else
                {
                    const float zero = bar.y + bar.h + minimum * bar.h * k;
                    bar.h = length * bar.h;
                    bar.y = value > 0.0f ? zero - bar.h : zero;
                }
            }
            context->fillRect(&bar);
        }
        if (QZ_Graphic* g = getGraphic(kGraphicHandle))
        {
            const float gw = g->getWidth(), gh = g->getHeight();
            const float shown = runningLight ? lamp : f;
            if (!vertical && gh > 0.0f)
            {
                const float width = gw * h / gh;
                g->draw(context, QZ_Rect{x + (w - width) * f, y, width, h}, shown);
            }
            else if (vertical && gw > 0.0f)
            {
                const float height = gh * w / gw;
                g->draw(context, QZ_Rect{x, y + (h - height) * (1.0f - f), w, height}, shown);
            }
        }
    }

    if (ports[kPortMultiMeter].ParamInfo)
    {
        float s = divisor >= 1 ? 1.0f / static_cast<float>(divisor) : 0.003937008f;
        if (divisor < 1)
            QZ_STD::trace("div not set - %d", static_cast<int>(divisor));
        for (int j = 0; j < kChannels; ++j)
        {
            const std::uint8_t b = levels[j];
            if (b == kAbsentChannel)
                continue;
            if (QZ_Colour* c = getColour(kColourValue + j))
                context->setPaint(c);
            const float level = static_cast<float>(b) * s;
            QZ_Rect line = vertical ? QZ_Rect{x, y + (1.0f - level) * (h - 1.0f), w, 1.0f}
                                    : QZ_Rect{x + level * (w - 1.0f), y, 1.0f, h};
            context->fillRect(&line);
        }
    }

    if (ports[kPortSurroundVU].ParamInfo)
    {
        if (QZ_Graphic* g = getGraphic(kGraphicValue))
        {
            const float c = static_cast<float>(static_cast<int>((w + 7.0f) * 0.125f));
            const float ch = static_cast<float>(static_cast<int>(h * 0.5f));
            for (int j = 0; j < kChannels; ++j)
            {
                const float cx = x + static_cast<float>(j) * c;
                g->draw(context, QZ_Rect{cx, y, c, ch}, static_cast<float>(levels[j] >> 4) / 15.0f);
                g->draw(context, QZ_Rect{cx, y + ch, c, ch}, static_cast<float>(levels[j] & 0x0F) / 15.0f);
            }
        }
    }
}
