// The noise filter over what its parent has drawn.
#include "QZ_Context.h"
#include "QZ_Noise.h"
#include "QZ_PropertyDescriptor.h"
#include "QZ_STD.h"
#include "QZ_ViewGraphicFilters.h"
#include "QZ_ViewMan.h"

namespace
{
constexpr char kNoiseSlots[1][32] = {"NoiseGradient"};
}

const ControlTypeInfo QZ_View_PNoise::typeInfo = {"PNoise", 128.0f, 32.0f, 0, &QZ_View_PNoise::create, nullptr,
                                                  static_cast<std::int32_t>(sizeof(QZ_View_PNoise))};

QZ_ViewControl* QZ_View_PNoise::create(QZ_Object* parent, const QZ_Rect* bounds)
{
    return new QZ_View_PNoise(dynamic_cast<QZ_ViewMan*>(parent), bounds ? *bounds : QZ_Rect{});
}

QZ_View_PNoise::QZ_View_PNoise(QZ_ViewMan* owner, const QZ_Rect& r) : QZ_ViewControl(owner, r)
{
    char label[32];
    QZ_STD::snprintf(label, sizeof label, "PNoise %d", static_cast<int>(objectId));
    setName(label);
    factory = &QZ_View_PNoise::create;
    init(0x8000, 0, nullptr, 0, nullptr, 1, kNoiseSlots, 0, nullptr, false);
}

QZ_View_PNoise::~QZ_View_PNoise() = default;

QZ_Rect* QZ_View_PNoise::getDrawBounds()
{
    if (parentBounds)
        return QZ_FilterSupport::parentOrOwnBounds(this, &drawArea);
    return &bounds;
}

int QZ_View_PNoise::getProperties(QZ_PropertyDescriptor* table)
{
    using P = QZ_PropertyDescriptor;
    int n = QZ_ViewControl::getProperties(table);
    table[n++] = {P::kInt, "Octaves", nullptr, &octaves, float(kMinOctaves), float(kMaxOctaves), 8.0f, 1.0f, 0};
    table[n++] = {P::kFloat, "Alpha", nullptr, &noiseAlpha, 0.0f, 9.0f, 2.0f, 0.1f, 0};
    table[n++] = {P::kFloat, "Beta", nullptr, &beta, 0.0f, 9.0f, 2.0f, 0.1f, 0};
    table[n++] = {P::kFloat, "zoomX", nullptr, &zoomX, 0.0f, 100.0f, 1.0f, 0.1f, 0};
    table[n++] = {P::kFloat, "zoomY", nullptr, &zoomY, 0.0f, 100.0f, 1.0f, 0.1f, 0};
    table[n++] = {P::kBool, "ParentBounds", nullptr, &parentBounds, 0.0f, 1.0f, 1.0f, 1.0f, 0};
    return n;
}

void QZ_View_PNoise::drawTree(QZ_Context* context, QZ_Rect* dirty, bool drawContent, bool drawEditFrames,
                              bool siblings)
{
    if (QZ_FilterSupport::shouldRun(this, *getDrawBounds(), dirty))
        if (QZ_Context* target = QZ_FilterSupport::parentOffScreen(this))
        {
            if (!target->getPixels())
                QZ_STD::trace("Perlin on NULL");
            else
                applyNoise(target);
        }
    QZ_ViewControl::drawTree(context, dirty, drawContent, drawEditFrames, siblings);
}

void QZ_View_PNoise::applyNoise(QZ_Context* target)
{
    QZ_STD::trace("start perlin");
    // Every octave costs two noise points per pixel: a skin's count beyond the property's
    // range would stall the editor.
    int count = octaves;
    if (count < kMinOctaves || count > kMaxOctaves)
    {
        count = count < kMinOctaves ? kMinOctaves : kMaxOctaves;
        QZ_STD::trace("WARNING: PNoise Octaves %d outside %d..%d, using %d", static_cast<int>(octaves), kMinOctaves,
                      kMaxOctaves, count);
    }
    if (QZ_Colour* gradient = getColour(0))
        renderPerlinNoiseGradient(target, zoomX, zoomY, noiseAlpha, beta, count, gradient);
    else
        renderPerlinNoise(target, zoomX, zoomY, noiseAlpha, beta, count);
    QZ_STD::trace("finish perlin");
}
