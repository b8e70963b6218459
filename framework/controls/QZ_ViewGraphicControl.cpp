// The graphic control: drawing its image settings, clicks and wheel, skin properties.
#include "QZ_ViewGraphicControl.h"

#include "QZ_BlendModeNames.h"
#include "QZ_Colour.h"
#include "QZ_Context.h"
#include "QZ_Graphic.h"
#include "QZ_MenuItem.h"
#include "QZ_Noise.h"
#include "QZ_PlatformUiTypes.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"
#include "QZ_ScaleAlgorithm.h"
#include "QZ_ViewMan.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Draws an image through two off-screen contexts: one holds the image at its own size and takes
// the effects, the other gathers background colour, background graphic and the scaled image before
// it is copied to the caller's context. The context menu chooses which float setting the wheel
// moves, the blend mode and the scale algorithm. Wheel and menu changes store a value and call
// invalidate; the next draw then works the picture out afresh from the graphics.
const ControlTypeInfo QZ_ViewGraphicControl::typeInfo = {"GraphicControl", 128.0f, 128.0f, 0x1700,
                                                         &QZ_ViewGraphicControl::create, nullptr,
                                                         static_cast<std::int32_t>(sizeof(QZ_ViewGraphicControl))};

// Each row gives name, minimum, maximum and step. The row number is also the index in settingOf
// and in the menu commands, so the order must agree with settingOf: row 0 moves scale from 0.1 to
// 5 in steps of 0.1.
const QZ_ViewGraphicControl::WheelTarget QZ_ViewGraphicControl::kWheelTargets[kNumWheelTargets] = {
    {"scale", 0.1f, 5.0f, 0.1f},      {"blur", 1.0f, 5.0f, 0.01f},        {"contrast", -1.0f, 1.0f, 0.01f},
    {"brightness", -1.0f, 1.0f, 0.01f}, {"gamma", 0.0f, 3.0f, 0.01f},      {"perlinAlpha", 0.0f, 3.0f, 0.01f},
    {"perlinBeta", 0.0f, 3.0f, 0.01f}, {"perlinN", 0.0f, 8.0f, 1.0f},     {"WorleySeed", 1.0f, 2.0f, 0.01f},
    {"WorleyZoom", 1.0f, 20.0f, 1.0f},
};

namespace
{
constexpr QZ_SlotName kGraphicColours[] = {"Background"};
// The enum below indexes these slots, and the constructor passes their number, 2, to init by hand;
// a new slot needs all three changed.
constexpr QZ_SlotName kGraphicSlots[] = {"GraphicControlBackground", "EditImage"};
enum
{
    kGraphicBackground = 0,
    kGraphicEditImage = 1
};
constexpr std::uint32_t kUnchecked = 0x20000;
// First command numbers of the three menu groups. They must not overlap: the wheel group has room
// for 50 entries before the blend modes begin, and those have room for 100 before the algorithms.
constexpr int kWheelCommands = 50;
constexpr int kBlendCommands = 100;
constexpr int kAlgorithmCommands = 200;
constexpr int kCentred = 21;

std::uint32_t mark(bool on)
{
    return on ? QZ_MenuFlags::kChecked : kUnchecked;
}

// Halves go up for either sign: 2.5 gives 3 and -2.5 gives -2.
float roundHalfUp(float x)
{
    return std::floor(x + 0.5f);
}
} // namespace

QZ_ViewControl* QZ_ViewGraphicControl::create(QZ_Object* parent, const QZ_Rect* bounds)
{
    // A parent that is not a view manager becomes a null owner; null bounds become 128 by 128.
    return new QZ_ViewGraphicControl(dynamic_cast<QZ_ViewMan*>(parent), bounds ? *bounds : QZ_Rect{0, 0, 128, 128});
}

QZ_ViewGraphicControl::QZ_ViewGraphicControl(QZ_ViewMan* owner, const QZ_Rect& r) : QZ_ViewControl(owner, r)
{
    factory = &QZ_ViewGraphicControl::create;
    char label[32];
    QZ_STD::snprintf(label, sizeof label, "GraphicControl %d", static_cast<int>(objectId));
    setName(label);
    init(0, 0, nullptr, 0, nullptr, 1, kGraphicColours, 2, kGraphicSlots, false);
    updateLayout();
}

QZ_ViewGraphicControl::~QZ_ViewGraphicControl()
{
    // The control owns both contexts, which draw creates on demand. Deleting one that was never
    // made does nothing.
    delete backgroundContext;
    delete imageContext;
}

// --- settings --------------------------------------------------------------------------------------

float* QZ_ViewGraphicControl::settingOf(int i)
{
    float* const settings[kNumWheelTargets] = {&scale,       &blur,       &contrast, &brightness, &gamma,
                                                &perlinAlpha, &perlinBeta, &perlinN,  &worleySeed, &worleyZoom};
    // An index out of range gives null, so callers test the pointer and not the index.
    return i >= 0 && i < kNumWheelTargets ? settings[i] : nullptr;
}

float QZ_ViewGraphicControl::getSetting(int i) const
{
    const float* setting = const_cast<QZ_ViewGraphicControl*>(this)->settingOf(i);
    return setting ? *setting : 0.0f;
}

void QZ_ViewGraphicControl::setSetting(int i, float v)
{
    // NaN would pass through std::clamp unchanged, so values that are not finite are ignored. A
    // finite one is limited: 9 for scale stores 5.
    if (float* setting = settingOf(i); setting && std::isfinite(v))
        *setting = std::clamp(v, kWheelTargets[i].minimum, kWheelTargets[i].maximum);
}

void QZ_ViewGraphicControl::mouseWheel(float amount, int /*modifiers*/)
{
    float* setting = settingOf(wheelTarget);
    if (!setting)
        return;
    const WheelTarget& target = kWheelTargets[wheelTarget];
    // Only the sign of the amount counts, so a fast turn moves one step per call like a slow one.
    const float step = amount >= 0.0f ? target.step : -target.step;
    *setting = std::clamp(*setting + step, target.minimum, target.maximum);
    QZ_STD::trace("%s: %f", target.name, static_cast<double>(*setting));
    invalidate();
}

// --- menu ------------------------------------------------------------------------------------------------

bool QZ_ViewGraphicControl::mouseDown(const QZ_Point& point, int modifiers)
{
    // A click without the context modifier, or without a view manager, opens no menu: it asks for
    // a redraw and returns false.
    if (!(modifiers & QZ_Platform::kModifierContext) || !viewMan)
    {
        invalidate();
        return false;
    }
    QZ_ViewMan* v = viewMan;
    // The last argument, 0, is the menu value that handleMenuCommand requires before it decodes
    // these commands.
    const int menu = v->beginMenu(this, point, 0);
    // The choice goes in the high 16 bits and code 5 in the low ones: contrast, index 2, becomes
    // 52 * 65536 + 5 = 3407877.
    for (int i = 0; i < kNumWheelTargets; ++i)
        v->addMenuItem(menu, ((kWheelCommands + i) << 16) | 5, kWheelTargets[i].name, 0, mark(i == wheelTarget),
                       nullptr);
    const int blendModes = v->addSubMenu(menu, "Blendmode", 0);
    for (int i = 0; i < kNumBlendModes; ++i)
        v->addMenuItem(blendModes, ((kBlendCommands + i) << 16) | 5, QZ_BlendModeNames[i], 0, mark(i == blendMode),
                       nullptr);
    const int algorithms = v->addSubMenu(menu, "Scale Algorithm", 0);
    for (int i = 0; i < kNumScaleAlgorithms; ++i)
        v->addMenuItem(algorithms, ((kAlgorithmCommands + i) << 16) | 5, QZ_ScaleAlgorithmNames[i], 0,
                       mark(i == scaleAlgorithm), nullptr);
    return v->runMenu();
}

bool QZ_ViewGraphicControl::handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry)
{
    if (index == 0)
        return true;
    if (!entry)
        return QZ_ViewControl::handleMenuCommand(point, menuValue, index, entry);
    const int code = entry->value & 0xFFFF;
    // Shifted as unsigned, so a set top bit cannot make the result negative.
    const int high = static_cast<int>(static_cast<std::uint32_t>(entry->value) >> 16);
    // Code 5 from the edit menu is answered as handled without any change, and the base does not
    // see it.
    if (code == 5 && menuValue == kEditMenuKind)
        return true;
    if (code != 5 || menuValue != 0)
        return QZ_ViewControl::handleMenuCommand(point, menuValue, index, entry);
    // Subtracting the group's first number gives the index: 57 selects wheel target 7, perlinN. A
    // number outside all three groups goes to the base.
    if (high >= kWheelCommands && high < kWheelCommands + kNumWheelTargets)
        wheelTarget = high - kWheelCommands;
    else if (high >= kBlendCommands && high < kBlendCommands + kNumBlendModes)
        blendMode = high - kBlendCommands;
    else if (high >= kAlgorithmCommands && high < kAlgorithmCommands + kNumScaleAlgorithms)
        scaleAlgorithm = high - kAlgorithmCommands;
    else
        return QZ_ViewControl::handleMenuCommand(point, menuValue, index, entry);
    invalidate();
    return true;
}

// --- drawing ----------------------------------------------------------------------------------------------

void QZ_ViewGraphicControl::updateLayout()
{
    // Only resizes contexts that exist; draw creates them and checks the sizes again itself.
    if (backgroundContext)
    {
        backgroundContext->setSize(static_cast<int>(bounds.w), static_cast<int>(bounds.h));
        invalidate();
    }
    QZ_Graphic* image = graphics ? graphics[kGraphicEditImage] : nullptr;
    if (imageContext && image)
    {
        imageContext->setSize(static_cast<int>(image->getWidth()), static_cast<int>(image->getHeight()));
        invalidate();
    }
}

QZ_Rect QZ_ViewGraphicControl::getImageTarget() const
{
    QZ_Graphic* image = graphics ? graphics[kGraphicEditImage] : nullptr;
    const QZ_Rect area{0.0f, 0.0f, bounds.w, bounds.h};
    if (!image)
        return area;
    // Size and position are both rounded, so the image lands on whole pixels: 101 by 50 at scale
    // 0.5 gives 50.5 by 25, rounded to 51 by 25.
    QZ_Rect target{0.0f, 0.0f, roundHalfUp(scale * image->getWidth()), roundHalfUp(scale * image->getHeight())};
    target.alignTo(area, kCentred);
    target.x = roundHalfUp(target.x);
    target.y = roundHalfUp(target.y);
    return target;
}

void QZ_ViewGraphicControl::draw(QZ_Context* context)
{
    if (!context || !viewMan)
        return;
    QZ_Rect area{0.0f, 0.0f, bounds.w, bounds.h};
    if (!backgroundContext)
        backgroundContext = viewMan->createOffScreenContext(area);
    // If no context could be made, nothing is drawn, and the next draw tries again.
    if (!backgroundContext)
        return;
    // Compared after the same cut to int that setSize gets, so a width of 100.6 matches a context
    // of 100 and does not cause a resize on every draw.
    if (backgroundContext->getWidth() != static_cast<int>(bounds.w) ||
        backgroundContext->getHeight() != static_cast<int>(bounds.h))
        backgroundContext->setSize(static_cast<int>(bounds.w), static_cast<int>(bounds.h));
    backgroundContext->setBlendMode(1);
    backgroundContext->clear();
    if (colours && colours[0])
    {
        backgroundContext->setPaint(colours[0]);
        backgroundContext->fillRect(&area);
    }
    if (graphics && graphics[kGraphicBackground])
        graphics[kGraphicBackground]->draw(backgroundContext, area, 1.0f);

    if (QZ_Graphic* image = graphics ? graphics[kGraphicEditImage] : nullptr)
    {
        QZ_Rect source{0.0f, 0.0f, image->getWidth(), image->getHeight()};
        if (!imageContext)
            imageContext = viewMan->createOffScreenContext(source);
        // Without an image context only the image is left out; the background still reaches the
        // screen.
        if (imageContext)
        {
            if (imageContext->getWidth() != static_cast<int>(source.w) ||
                imageContext->getHeight() != static_cast<int>(source.h))
                imageContext->setSize(static_cast<int>(source.w), static_cast<int>(source.h));
            // The effects below change this context's pixels in place. Without clearing and
            // drawing the image again they would pile up from one draw to the next.
            imageContext->clear();
            image->draw(imageContext, source, 1.0f);
            // Each effect is skipped at its neutral value; for blur that is 1, the lowest its
            // range allows.
            if (blur > 1.0f)
                imageContext->gaussianBlur(blur);
            if (brightness != 0.0f || contrast != 0.0f)
                imageContext->brightnessContrast(brightness, contrast);
            if (gamma != 1.0f)
                imageContext->gamma(gamma);
            // The count is cut to int, so 2.5 acts as 2; below 1 there would be none left and the
            // noise is skipped.
            if (perlinN >= 1.0f)
                renderPerlinNoise(imageContext, 1.0, 1.0, perlinAlpha, perlinBeta, static_cast<int>(perlinN));
            // A setting of 1 means no noise. Values between 1 and 2 are cut to seed 1, and only 2
            // itself gives seed 2.
            if (worleySeed > 1.0f)
                renderCellularNoise(imageContext, static_cast<int>(worleySeed), worleyZoom);

            QZ_Rect target = getImageTarget();
            backgroundContext->setBlendMode(blendMode);
            backgroundContext->setScaleAlgorithm(scaleAlgorithm);
            // Scaling happens in this copy, after the effects, so blur and noise work on the
            // image's own pixels and are scaled with it.
            imageContext->drawInto(backgroundContext, &target, 0);
            // The context is kept between draws, so the image's blend mode must not remain set.
            backgroundContext->setBlendMode(1);
        }
    }
    // The off-screen picture starts at 0, 0; only this last copy uses the control's position.
    QZ_Rect screen = bounds;
    backgroundContext->drawInto(context, &screen, 0);
}

// --- skin lines -------------------------------------------------------------------------------------------

void QZ_ViewGraphicControl::writeControl(std::FILE* file)
{
    QZ_ViewControl::writeControl(file);
    // Mode 0 gets no line, and the upper bound keeps the index inside the name table.
    if (file && blendMode > 0 && blendMode < kNumBlendModes)
        std::fprintf(file, "\nPROPERTY control='%s' name='blendMode' id='0' value='%s'", name,
                     QZ_BlendModeNames[blendMode]);
}

void QZ_ViewGraphicControl::setProperty(const char* propertyName, int id, const char* value)
{
    QZ_ViewControl::setProperty(propertyName, id, value);
    if (!propertyName || std::strcmp(propertyName, "blendMode") != 0)
        return;
    const int mode = QZ_STD::findNameIndex(QZ_BlendModeNames, value ? value : "");
    if (mode < 0 || mode >= kNumBlendModes)
    {
        // An unknown name keeps the mode: it indexes the names when the skin is written.
        QZ_STD::trace("%s: unknown blendMode '%s', keeping %s", name, value ? value : "", QZ_BlendModeNames[blendMode]);
        return;
    }
    blendMode = mode;
}
