// The second on-screen keyboard: layout from its graphics, drawing and playing notes.
#include "QZ_View_KeyboardV2.h"

#include "QZ_Context.h"
#include "QZ_Graphic.h"
#include "QZ_MenuItem.h"
#include "QZ_PropertyDescriptor.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"
#include "QZ_ViewMan.h"

#include <algorithm>
#include <cmath>
#include <cstring>

const ControlTypeInfo QZ_View_KeyboardV2::typeInfo = {"KeyboardV2", 720.0f, 108.0f, 0x1700,
                                                      &QZ_View_KeyboardV2::create, nullptr,
                                                      static_cast<std::int32_t>(sizeof(QZ_View_KeyboardV2))};

namespace
{
constexpr const char* kPositionNames[QZ_View_KeyboardV2::kNumBlackPositions] = {
    "cs_pos_norm", "ds_pos_norm", "fs_pos_norm", "gs_pos_norm", "as_pos_norm"};
constexpr int kWhiteSemitones[7] = {0, 2, 4, 5, 7, 9, 11};
constexpr int kBlackSemitones[5] = {1, 3, 6, 8, 10};
// A semitone's place among the white keys, -1 for black keys.
constexpr int kWhiteIndex[12] = {0, -1, 1, -1, 2, 3, -1, 4, -1, 5, -1, 6};
constexpr int kFirstOctave = 3;
// The octave of note 127; a key counted beyond it is no MIDI note.
constexpr int kLastOctave = 10;
// More white keys than any background could sensibly hold; keeps the count an int.
constexpr float kWhiteKeysCountLimit = 1.0e6f;

bool isBlack(int semitone)
{
    return kWhiteIndex[semitone] < 0;
}

bool usableSize(float size)
{
    return std::isfinite(size) && size > 0.0f;
}

// Deeper on the key is louder; a note-on never has velocity 0 (that would be a note-off).
int velocityAtDepth(float depth, float keyHeight)
{
    const float v = keyHeight > 0.0f ? std::trunc(depth * 127.0f / keyHeight) : 127.0f;
    if (!(v >= 1.0f))
        return 1;
    return v >= 127.0f ? 127 : static_cast<int>(v);
}
} // namespace

QZ_ViewControl* QZ_View_KeyboardV2::create(QZ_Object* parent, const QZ_Rect* bounds)
{
    return new QZ_View_KeyboardV2(dynamic_cast<QZ_ViewMan*>(parent), bounds ? *bounds : QZ_Rect{0, 0, 720, 108});
}

QZ_View_KeyboardV2::QZ_View_KeyboardV2(QZ_ViewMan* owner, const QZ_Rect& r)
    : QZ_View_Keyboard(owner, r, "KeyboardV2 %d")
{
    factory = &QZ_View_KeyboardV2::create;
    std::copy(std::begin(kDefaultPositions), std::end(kDefaultPositions), positions);
    updateLayout();
}

QZ_View_KeyboardV2::~QZ_View_KeyboardV2() = default;

// --- layout ---------------------------------------------------------------------------------------------

QZ_View_KeyboardV2::ImageSizes QZ_View_KeyboardV2::currentImageSizes()
{
    ImageSizes sizes;
    if (QZ_Graphic* white = getGraphic(kGraphicTopKey))
    {
        sizes.whiteWidth = white->getWidth();
        sizes.whiteHeight = white->getHeight();
    }
    if (QZ_Graphic* black = getGraphic(kGraphicFirstSemitone + 1))
        sizes.blackWidth = black->getWidth();
    QZ_Graphic* background = getGraphic(kGraphicBackground);
    sizes.backgroundWidth = background ? background->getWidth() : -1.0f;
    return sizes;
}

bool QZ_View_KeyboardV2::layoutFromGraphics(const ImageSizes& sizes)
{
    if (!usableSize(sizes.whiteWidth) || !usableSize(sizes.whiteHeight) || !(sizes.backgroundWidth >= 0.0f) ||
        !std::isfinite(sizes.backgroundWidth))
        return false;
    const float scale = bounds.h / sizes.whiteHeight;
    if (!usableSize(scale))
        return false;
    imageScale = scale;
    const float counted = std::trunc(sizes.backgroundWidth / sizes.whiteWidth);
    int white = counted < kWhiteKeysCountLimit ? static_cast<int>(counted) : static_cast<int>(kWhiteKeysCountLimit);
    if (white % 7 != 1)
        QZ_STD::trace("not good: numberOfWhiteKeysDefinedByBGGraphic %% 12 != 1: %d", white % 7);
    int keys = (white / 7) * 12 + 1;
    if (keys > kMaxKeys)
    {
        // Notes above 127 do not exist: the keyboard ends at the last C that MIDI has.
        QZ_STD::trace("%s: a background of %d white keys would go beyond note 127; %d keys are used", name, white,
                      kMaxKeys);
        keys = kMaxKeys;
        white = (kMaxKeys / 12) * 7 + 1;
    }
    imageWhiteKeys = white;
    numKeys = keys;
    QZ_STD::trace("calculated: this is a %d key keyboard", numKeys);
    return true;
}

void QZ_View_KeyboardV2::updateLayout()
{
    layoutImages = currentImageSizes();
    const bool fromImages = layoutFromGraphics(layoutImages);
    // The key counts from numKeys, and the first keyboard's proportions where no graphics are.
    QZ_View_Keyboard::updateLayout();
    if (fromImages)
    {
        whiteWidth = layoutImages.whiteWidth * imageScale;
        octaveWidth = 7.0f * whiteWidth;
        if (usableSize(layoutImages.blackWidth))
            blackWidth = layoutImages.blackWidth * imageScale;
    }
    else
        imageWhiteKeys = whiteKeys;
    for (int i = 0; i < 7; ++i)
        offsets[kWhiteSemitones[i]] = static_cast<float>(i) * whiteWidth;
    for (int i = 0; i < kNumBlackPositions; ++i)
        offsets[kBlackSemitones[i]] = positions[i] * octaveWidth - blackWidth * 0.5f;
}

void QZ_View_KeyboardV2::refreshImageLayout()
{
    if (currentImageSizes() != layoutImages)
        updateLayout();
    else
        refreshLayout();
}

float QZ_View_KeyboardV2::semitoneOffset(int semitone) const
{
    return semitone >= 0 && semitone < 12 ? offsets[semitone] : 0.0f;
}

// --- values ---------------------------------------------------------------------------------------------------

void QZ_View_KeyboardV2::storeVelocity(float note, float value)
{
    if (!(note >= 0.0f && note < static_cast<float>(kNotes)))
        return;
    velocity[static_cast<int>(note)] = value * (1.0f / 127.0f);
}

void QZ_View_KeyboardV2::setParameterValue(int port, float* value)
{
    if (value)
    {
        if (port == kPortVelMeter)
            storeVelocity(keyMeter, *value);
        else if (port == kPortInternalVel)
            storeVelocity(internalKey, *value);
    }
    QZ_View_Keyboard::setParameterValue(port, value);
}

float QZ_View_KeyboardV2::getNoteVelocity(int note) const
{
    return note >= 0 && note < kNotes ? velocity[note] : 0.0f;
}

// --- playing -------------------------------------------------------------------------------------------

void QZ_View_KeyboardV2::keyAt(const QZ_Point& point, int* note, int* velocityOut)
{
    refreshImageLayout();
    *note = -1;
    *velocityOut = 0;
    float fx = point.x - bounds.x;
    const float fy = point.y - bounds.y;
    if (!(octaveWidth > 0.0f) || !(fx >= 0.0f) || !std::isfinite(fx) || !std::isfinite(fy))
        return;
    int octave = kFirstOctave;
    while (fx >= octaveWidth && octave <= kLastOctave)
    {
        fx -= octaveWidth;
        ++octave;
    }
    // Beyond note 127.
    if (fx >= octaveWidth)
        return;
    int semitone = -1;
    // The octave of the top key holds only that key.
    if (fy > blackHeight || (fx < whiteWidth && octave - kFirstOctave == imageWhiteKeys / 7))
        semitone = kWhiteSemitones[std::clamp(static_cast<int>(fx / whiteWidth), 0, 6)];
    else
    {
        for (int s = 0; s < 12 && semitone < 0; ++s)
        {
            const bool black = isBlack(s);
            const float start = offsets[s];
            const float next = s < 11 ? offsets[s + 1] : octaveWidth;
            if (start <= fx && fx <= start + (black ? blackWidth : whiteWidth) && (black || fx < next))
                semitone = s;
        }
    }
    const int played = semitone + 12 * octave;
    if (semitone < 0 || played >= kNotes)
        return;
    *note = played;
    *velocityOut = velocityAtDepth(fy, isBlack(semitone) ? blackHeight : bounds.h);
}

bool QZ_View_KeyboardV2::mouseDown(const QZ_Point& point, int /*modifiers*/)
{
    int note = -1;
    int v = 0;
    keyAt(point, &note, &v);
    if (note >= 0)
        play(note, v);
    return true;
}

void QZ_View_KeyboardV2::mouseDrag(const QZ_Point& point)
{
    if (!(point.x > bounds.x && point.x < bounds.x + bounds.w))
        return;
    int note = -1;
    int v = 0;
    keyAt(point, &note, &v);
    if (note < 0 || static_cast<float>(note) == std::trunc(internalKey))
        return;
    sendNote(internalKey, 0.0f);
    sendNote(static_cast<float>(note), static_cast<float>(v));
}

void QZ_View_KeyboardV2::mouseUp(const QZ_Point& point)
{
    // The release point counts like a drag before the note-off, so no note outlasts it.
    mouseDrag(point);
    if (controlMode == 1)
        sendNote(internalKey, 0.0f);
}

// --- edit menu ---------------------------------------------------------------------------------------------

void QZ_View_KeyboardV2::addKeyboardMenuItems()
{
    QZ_View_Keyboard::addKeyboardMenuItems();
    viewMan->addMenuItem(0, kMenuNoteOffOnMouseUp, "NoteOffOnMouseUp", 0,
                         controlMode == 1 ? QZ_MenuFlags::kChecked : 0u, nullptr);
}

bool QZ_View_KeyboardV2::handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry)
{
    if (menuValue == kEditMenuKind && entry && entry->value == kMenuNoteOffOnMouseUp)
    {
        controlMode = controlMode == 1 ? 0 : 1;
        QZ_STD::trace("controlMode = %d", static_cast<int>(controlMode));
        return true;
    }
    return QZ_View_Keyboard::handleMenuCommand(point, menuValue, index, entry);
}

// --- drawing ---------------------------------------------------------------------------------------------

float QZ_View_KeyboardV2::keyAlpha(int note) const
{
    const float alpha = (1.0f - velocityEffectOnAlpha) + velocityEffectOnAlpha * getNoteVelocity(note);
    return alpha >= 0.0f ? std::min(alpha, 1.0f) : (alpha < 0.0f ? 0.0f : 1.0f);
}

void QZ_View_KeyboardV2::draw(QZ_Context* context)
{
    if (!context)
        return;
    // The skin editor shows every key pressed, on a layout made afresh.
    const bool editing = isInEditMode();
    if (editing)
        updateLayout();
    else
        refreshImageLayout();
    if (QZ_Graphic* g = getGraphic(kGraphicBackground))
        g->draw(context, bounds, 1.0f);

    const int topNote = kFirstNote + numKeys - 1;
    for (int note = kFirstNote; note < topNote; ++note)
    {
        if (!editing && !isHeld(note))
            continue;
        const int semitone = note % 12;
        QZ_Graphic* g = getGraphic(kGraphicFirstSemitone + semitone);
        if (!g)
            continue;
        const float x = bounds.x + static_cast<float>(note / 12 - kFirstOctave) * octaveWidth + offsets[semitone];
        const QZ_Rect r{x, bounds.y, isBlack(semitone) ? blackWidth : whiteWidth, g->getHeight() * imageScale};
        g->drawState(context, r, 1.0f, 0.0f, keyAlpha(note), nullptr, nullptr);
    }
    if (editing || isHeld(topNote))
    {
        if (QZ_Graphic* g = getGraphic(kGraphicTopKey))
        {
            const float x = bounds.x + static_cast<float>(topNote / 12 - kFirstOctave) * octaveWidth;
            const QZ_Rect r{x, bounds.y, g->getWidth() * imageScale, g->getHeight() * imageScale};
            g->drawState(context, r, 1.0f, 0.0f, keyAlpha(topNote), nullptr, nullptr);
        }
    }
}

// --- skin settings ---------------------------------------------------------------------------------------------

int QZ_View_KeyboardV2::getProperties(QZ_PropertyDescriptor* table)
{
    using D = QZ_PropertyDescriptor;
    int n = QZ_View_Keyboard::getProperties(table);
    for (int i = 0; i < kNumBlackPositions; ++i)
    {
        table[n] = {D::kFloat, "", nullptr, &positions[i], 0.0f, 1.0f, kDefaultPositions[i], 0.001f, 0};
        QZ_STD::Strncpy(table[n].name, kPositionNames[i], static_cast<int>(sizeof table[n].name));
        ++n;
    }
    table[n++] = {D::kFloat, "velocityEffectOnAlpha", nullptr, &velocityEffectOnAlpha, 0.0f, 1.0f, 0.0f, 0.01f, 0};
    return n;
}

void QZ_View_KeyboardV2::writeControl(std::FILE* file)
{
    QZ_View_Keyboard::writeControl(file);
    if (!file)
        return;
    for (int i = 0; i < kNumBlackPositions; ++i)
        std::fprintf(file, "\nPROPERTY control='%s' name='%s' id='0' value='%f'", name, kPositionNames[i],
                     static_cast<double>(positions[i]));
    std::fprintf(file, "\nPROPERTY control='%s' name='controlMode' id='0' value='%d'", name,
                 static_cast<int>(controlMode));
}

void QZ_View_KeyboardV2::setProperty(const char* propertyName, int id, const char* value)
{
    if (propertyName && std::strcmp(propertyName, "controlMode") == 0)
        QZ_STD::SScanf(value ? value : "", "%d", &controlMode);
    // The black-key positions and velocityEffectOnAlpha are read ("%f") through their
    // descriptors, then kept to 0..1; "direction" has no effect. Graphic slots set here change
    // the layout too.
    QZ_View_Keyboard::setProperty(propertyName, id, value);
    if (propertyName)
        clampProperty(propertyName);
    updateLayout();
    invalidate();
}
