// The on-screen keyboard: its layout, drawing held keys and playing notes on presses.
#include "QZ_View_Keyboard.h"

#include "QZ_Colour.h"
#include "QZ_Context.h"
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

const ControlTypeInfo QZ_View_Keyboard::typeInfo = {"Keyboard", 720.0f, 108.0f, 0x1700, &QZ_View_Keyboard::create,
                                                    nullptr, static_cast<std::int32_t>(sizeof(QZ_View_Keyboard))};

namespace
{
constexpr std::int32_t kMeterKind[] = {k_meter};
constexpr std::int32_t kIntegerKind[] = {k_integer};
constexpr std::int32_t kBitmapKind[] = {k_complexLevels};
const QZ_PortDefinition kPorts[QZ_View_Keyboard::kNumPorts] = {
    {0, "KeyMeter", 1, kMeterKind},     {1, "VelMeter", 1, kMeterKind},    {2, "InternalKey", 1, kIntegerKind},
    {3, "InternalVel", 1, kIntegerKind}, {4, "KeyPressed", 1, kBitmapKind},
};
constexpr QZ_SlotName kColourNames[QZ_View_Keyboard::kNumColours] = {"Background", "Border", "Value"};
constexpr QZ_SlotName kGraphicNames[QZ_View_Keyboard::kNumGraphics] = {
    "KeyboardBackground", "KeyboardValue", "KeyboardHandle", "key_wp", "key_cp",  "key_csp", "key_dp",  "key_dsp",
    "key_ep",             "key_fp",        "key_fsp",        "key_gp", "key_gsp", "key_ap",  "key_asp", "key_hp",
};

// White and black keys added by a remainder of 0..11 keys beyond whole octaves.
constexpr int kExtraWhite[12] = {0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6};
constexpr int kExtraBlack[12] = {0, 0, 1, 1, 2, 2, 2, 3, 3, 4, 4, 5};
constexpr int kWhiteSemitones[7] = {0, 2, 4, 5, 7, 9, 11};
constexpr int kBlackSemitones[5] = {1, 3, 6, 8, 10};
// A semitone's place among the white keys, -1 for black keys.
constexpr int kWhiteIndex[12] = {0, -1, 1, -1, 2, 3, -1, 4, -1, 5, -1, 6};
// The octave on a scale of 140: the black keys start at 13, 35, 72, 94 and 115 and are 11 wide.
constexpr float kBlackStarts[5] = {0.09285714f, 0.25f, 0.5142857f, 0.67142856f, 0.8214286f};
constexpr float kBlackShare = 7.85714f;
constexpr float kBlackDepth = 0.65f;
// The separator left of a white key runs the full height for C and F only.
constexpr bool kFullSeparator[7] = {true, false, false, true, false, false, false};
constexpr int kFirstOctave = 3;

bool isBlack(int semitone)
{
    return kWhiteIndex[semitone] < 0;
}
} // namespace

QZ_ViewControl* QZ_View_Keyboard::create(QZ_Object* parent, const QZ_Rect* bounds)
{
    return new QZ_View_Keyboard(dynamic_cast<QZ_ViewMan*>(parent), bounds ? *bounds : QZ_Rect{0, 0, 720, 108});
}

QZ_View_Keyboard::QZ_View_Keyboard(QZ_ViewMan* owner, const QZ_Rect& r) : QZ_View_Keyboard(owner, r, "Keyboard %d")
{
    factory = &QZ_View_Keyboard::create;
}

QZ_View_Keyboard::QZ_View_Keyboard(QZ_ViewMan* owner, const QZ_Rect& r, const char* namePattern)
    : QZ_ViewControl(owner, r)
{
    char label[32];
    QZ_STD::snprintf(label, sizeof label, namePattern, static_cast<int>(objectId));
    setName(label);
    init(0, kNumPorts, kPorts, 0, nullptr, kNumColours, kColourNames, kNumGraphics, kGraphicNames, true);
    updateLayout();
}

QZ_View_Keyboard::~QZ_View_Keyboard() = default;

// --- layout ---------------------------------------------------------------------------------------------

void QZ_View_Keyboard::updateLayout()
{
    const int octaves = std::min(numKeys / 12, 12);
    const int rest = std::clamp(numKeys - octaves * 12, 0, 11);
    whiteKeys = octaves * 7 + kExtraWhite[rest];
    blackKeys = octaves * 5 + kExtraBlack[rest];
    whiteWidth = whiteKeys > 0 ? bounds.w / static_cast<float>(whiteKeys) : 0.0f;
    octaveWidth = 7.0f * whiteWidth;
    blackWidth = octaveWidth * kBlackShare * 0.01f + 2.0f;
    blackHeight = std::trunc(bounds.h * kBlackDepth);
    layoutWidth = bounds.w;
    layoutHeight = bounds.h;
}

void QZ_View_Keyboard::refreshLayout()
{
    if (bounds.w != layoutWidth || bounds.h != layoutHeight)
        updateLayout();
}

void QZ_View_Keyboard::semitoneEnds(float ends[12]) const
{
    const float o = octaveWidth;
    ends[0] = kBlackStarts[0] * o;
    ends[1] = ends[0] + blackWidth;
    ends[2] = kBlackStarts[1] * o;
    ends[3] = ends[2] + blackWidth;
    ends[4] = 3.0f * whiteWidth;
    ends[5] = kBlackStarts[2] * o;
    ends[6] = ends[5] + blackWidth;
    ends[7] = kBlackStarts[3] * o;
    ends[8] = ends[7] + blackWidth;
    ends[9] = kBlackStarts[4] * o;
    ends[10] = ends[9] + blackWidth;
    ends[11] = o;
}

float QZ_View_Keyboard::semitoneStart(int semitone) const
{
    if (semitone <= 0 || semitone > 11)
        return 0.0f;
    float ends[12];
    semitoneEnds(ends);
    return ends[semitone - 1];
}

// --- values ------------------------------------------------------------------------------------------------

float* QZ_View_Keyboard::getValuePointer(int /*port*/)
{
    return &internalKey;
}

void QZ_View_Keyboard::setParameterValue(int port, float* value)
{
    if (value)
    {
        switch (port)
        {
        case kPortKeyMeter: keyMeter = *value; break;
        case kPortVelMeter: velMeter = *value; break;
        case kPortInternalKey: internalKey = *value; break;
        case kPortInternalVel: internalVel = *value; break;
        default: break;
        }
    }
    QZ_ViewControl::setParameterValue(port, value);
}

bool QZ_View_Keyboard::isHeld(int note) const
{
    if (note < 0 || note >= kKeyPressedBytes * 8)
        return false;
    return (keyPressed[note / 8] >> (note % 8)) & 1;
}

bool QZ_View_Keyboard::pollCore()
{
    QZ_View_Interface* core = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!core)
        return false;
    bool changed = false;
    float* meters[2] = {&keyMeter, &velMeter};
    for (int port = kPortKeyMeter; port <= kPortVelMeter; ++port)
    {
        const QZ_ParameterInfo* parameter = ports[port].ParamInfo;
        const float* live = parameter ? core->getParameterValuePointer(parameter->ParamID) : nullptr;
        if (live && *live != *meters[port])
        {
            *meters[port] = *live;
            changed = true;
        }
    }
    if (const QZ_ParameterInfo* parameter = ports[kPortKeyPressed].ParamInfo)
    {
        const auto* block = reinterpret_cast<const std::uint8_t*>(core->getParameterValuePointer(parameter->ParamID));
        // A block shorter than the bitmap is read as far as it goes.
        const float size = parameter->maxValue;
        const int bytes = size >= kKeyPressedBytes ? kKeyPressedBytes : (size > 0.0f ? static_cast<int>(size) : 0);
        for (int i = 0; block && i < bytes; ++i)
        {
            if (block[i] != keyPressed[i])
            {
                keyPressed[i] = block[i];
                changed = true;
            }
        }
    }
    return changed;
}

void QZ_View_Keyboard::timer()
{
    if (isVisible() && pollCore())
        invalidate();
}

// --- playing -------------------------------------------------------------------------------------------

void QZ_View_Keyboard::keyAt(const QZ_Point& point, int* note, int* velocity)
{
    refreshLayout();
    float fx = std::max(point.x - bounds.x, 0.0f);
    const float fy = point.y - bounds.y;
    int octave = kFirstOctave;
    const int topOctave = kFirstOctave + whiteKeys / 7;
    while (octaveWidth > 0.0f && fx > octaveWidth && octave < topOctave)
    {
        fx -= octaveWidth;
        ++octave;
    }
    int semitone = -1;
    float v = 0.0f;
    // The octave that holds only the top key has no black keys.
    if (fy <= blackHeight && octave < topOctave)
    {
        float ends[12];
        semitoneEnds(ends);
        semitone = 11;
        for (int s = 0; s < 12; ++s)
        {
            if (fx < ends[s])
            {
                semitone = s;
                break;
            }
        }
        if (isBlack(semitone))
            v = blackHeight > 0.0f ? fy * 127.0f / blackHeight : 0.0f;
    }
    if (semitone < 0 || !isBlack(semitone))
    {
        if (semitone < 0)
        {
            const int index = whiteWidth > 0.0f ? static_cast<int>(fx / whiteWidth) : 0;
            semitone = kWhiteSemitones[std::clamp(index, 0, 6)];
        }
        v = bounds.h > 0.0f ? fy * 127.0f / bounds.h : 0.0f;
    }
    const int lastNote = kFirstNote + numKeys - 1;
    *note = std::clamp(semitone + 12 * octave, kFirstNote, lastNote);
    // MIDI note-on velocities are 1..127: the top edge would give 128, a point below the key 0.
    *velocity = std::clamp(128 - static_cast<int>(std::trunc(v)), 1, 127);
}

void QZ_View_Keyboard::play(int note, int velocity)
{
    if (!isHeld(note))
        sendNote(internalKey, 0.0f);
    else
        velocity = 0;
    sendNote(static_cast<float>(note), static_cast<float>(velocity));
}

void QZ_View_Keyboard::sendNote(float note, float velocity)
{
    setValue(kPortInternalKey, &note);
    setValue(kPortInternalVel, &velocity);
}

bool QZ_View_Keyboard::mouseDown(const QZ_Point& point, int /*modifiers*/)
{
    int note = 0;
    int velocity = 0;
    keyAt(point, &note, &velocity);
    play(note, velocity);
    return false;
}

void QZ_View_Keyboard::mouseDoubleClick(const QZ_Point& point, int modifiers)
{
    mouseDown(point, modifiers);
}

// --- edit menu ---------------------------------------------------------------------------------------------

int QZ_View_Keyboard::buildEditMenu(const QZ_Point& point, bool standalone)
{
    if (!viewMan)
        return 0;
    beginEditMenu(point, standalone);
    addKeyboardMenuItems();
    return runEditMenu(standalone);
}

void QZ_View_Keyboard::addKeyboardMenuItems()
{
    viewMan->addMenuItem(0, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
    viewMan->addMenuItem(0, kMenuVertical, "vertical", 0, 0, nullptr);
}

bool QZ_View_Keyboard::handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry)
{
    if (menuValue == kEditMenuKind && entry && (entry->value & 0xFFFF) == 5)
        return true;
    return QZ_ViewControl::handleMenuCommand(point, menuValue, index, entry);
}

// --- drawing ---------------------------------------------------------------------------------------------

void QZ_View_Keyboard::draw(QZ_Context* context)
{
    if (!context)
        return;
    refreshLayout();
    if (QZ_Graphic* g = getGraphic(kGraphicBackground))
        g->draw(context, bounds, 1.0f);
    if (QZ_Colour* c = getColour(kColourBackground))
    {
        context->setPaint(c);
        QZ_Rect r = bounds;
        context->fillRect(&r);
    }

    const float h = bounds.h;
    const int meterNote = static_cast<int>(std::trunc(keyMeter));
    if (QZ_Colour* border = getColour(kColourBorder))
    {
        context->setPaint(border);
        const float bottom = bounds.y + h - 1.5f;
        const float blackDepth = std::trunc(h * kBlackDepth);
        for (int u = 0; u < whiteKeys; ++u)
        {
            const float x = bounds.x + static_cast<float>(u) * whiteWidth + 0.5f;
            QZ_Point top{x, bounds.y + (kFullSeparator[u % 7] ? 0.0f : blackDepth)};
            QZ_Point foot{x, bottom};
            context->drawLine(&top, &foot, 1.0f);
            const int note = kFirstNote + 12 * (u / 7) + kWhiteSemitones[u % 7];
            QZ_Point right{x + whiteWidth - 2.0f, bottom};
            context->drawLine(&foot, &right, note == meterNote ? 4.0f : 1.0f);
        }
        const float o = std::trunc(7.0f * whiteWidth);
        const float blackFoot = bounds.y + blackDepth - 0.5f;
        for (int u = 0; u < blackKeys; ++u)
        {
            const float x = bounds.x + static_cast<float>(u / 5) * o + kBlackStarts[u % 5] * o - 0.5f;
            QZ_Point top{x, bounds.y + 0.5f};
            QZ_Point foot{x, blackFoot};
            context->drawLine(&top, &foot, 1.0f);
            const int note = kFirstNote + 12 * (u / 5) + kBlackSemitones[u % 5];
            QZ_Point right{x + std::trunc(o * kBlackShare * 0.01f) - 2.0f, blackFoot};
            context->drawLine(&foot, &right, note == meterNote ? 4.0f : 1.0f);
        }
    }

    const int topNote = kFirstNote + numKeys - 1;
    for (int note = kFirstNote; note < topNote; ++note)
    {
        if (!isHeld(note))
            continue;
        const int semitone = note % 12;
        QZ_Graphic* g = getGraphic(kGraphicFirstSemitone + semitone);
        if (!g)
            continue;
        const float octaveX = bounds.x + static_cast<float>(note / 12 - kFirstOctave) * octaveWidth;
        const float x = isBlack(semitone) ? octaveX + semitoneStart(semitone) - 1.0f
                                          : octaveX + static_cast<float>(kWhiteIndex[semitone]) * whiteWidth;
        g->draw(context, QZ_Rect{x, bounds.y, g->getWidth(), g->getHeight()}, 1.0f);
    }
    if (isHeld(topNote))
    {
        if (QZ_Graphic* g = getGraphic(kGraphicTopKey))
        {
            const float x = bounds.x + static_cast<float>(topNote / 12 - kFirstOctave) * octaveWidth;
            g->draw(context, QZ_Rect{x, bounds.y, g->getWidth(), g->getHeight()}, 1.0f);
        }
    }

    if (QZ_Graphic* g = getGraphic(kGraphicValue))
        g->draw(context, bounds, 1.0f);
}
