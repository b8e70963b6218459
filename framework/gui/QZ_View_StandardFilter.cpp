// The standard filter: brightness, contrast, gamma, blur, noise, HSV, overlay and fade.
#include "QZ_BlendModeNames.h"
#include "QZ_Colour.h"
#include "QZ_Context.h"
#include "QZ_PropertyDescriptor.h"
#include "QZ_STD.h"
#include "QZ_ViewGraphicFilters.h"
#include "QZ_ViewMan.h"

namespace
{
// Runs a fixed chain of pixel operations on a drawing context, in place, before the control's own
// tree is drawn. drawTree asks QZ_FilterSupport whether to run and on which context, and
// applyStandard does the work. The settings are members whose addresses getProperties hands out,
// so an edit there shows at the next run. A stage at its neutral setting is skipped.
constexpr char kStandardSlots[1][32] = {"Overlay"};
}

const ControlTypeInfo QZ_View_StandardFilter::typeInfo = {"StandardFilter", 128.0f, 32.0f, 0,
                                                          &QZ_View_StandardFilter::create, nullptr,
                                                          static_cast<std::int32_t>(sizeof(QZ_View_StandardFilter))};

QZ_ViewControl* QZ_View_StandardFilter::create(QZ_Object* parent, const QZ_Rect* bounds)
{
    // A parent that is not a view manager becomes a null owner, and the control is still created.
    return new QZ_View_StandardFilter(dynamic_cast<QZ_ViewMan*>(parent), bounds ? *bounds : QZ_Rect{});
}

QZ_View_StandardFilter::QZ_View_StandardFilter(QZ_ViewMan* owner, const QZ_Rect& r) : QZ_ViewControl(owner, r)
{
    char label[32];
    QZ_STD::snprintf(label, sizeof label, "Standard Filter %d", static_cast<int>(objectId));
    setName(label);
    factory = &QZ_View_StandardFilter::create;
    // The count of 1 matches the single row of kStandardSlots, which applyStandard reads as
    // getColour(0).
    init(0x8000, 0, nullptr, 0, nullptr, 1, kStandardSlots, 0, nullptr, false);
}

QZ_View_StandardFilter::~QZ_View_StandardFilter() = default;

QZ_Rect* QZ_View_StandardFilter::getDrawBounds()
{
    return QZ_FilterSupport::parentOrOwnBounds(this, &drawArea);
}

int QZ_View_StandardFilter::getProperties(QZ_PropertyDescriptor* table)
{
    using P = QZ_PropertyDescriptor;
    // The base class fills the first rows and n continues after them, so the table needs room for
    // ten more. In the float rows the third number is the value at which applyStandard skips that
    // stage, for example 1 for gamma and 0 for noise.
    int n = QZ_ViewControl::getProperties(table);
    table[n++] = {P::kFloat, "alpha", nullptr, &alpha, 0.0f, 1.0f, 1.0f, 0.01f, 0};
    table[n++] = {P::kFloat, "brightness", nullptr, &brightness, -1.0f, 1.0f, 0.0f, 0.01f, 0};
    table[n++] = {P::kFloat, "contrast", nullptr, &contrast, -1.0f, 1.0f, 0.0f, 0.01f, 0};
    table[n++] = {P::kFloat, "gamma", nullptr, &gammaValue, 0.0f, 2.0f, 1.0f, 0.01f, 0};
    table[n++] = {P::kFloat, "noise", nullptr, &noise, 0.0f, 1.0f, 0.0f, 0.01f, 0};
    table[n++] = {P::kFloat, "gauss", nullptr, &gauss, 1.0f, 10.0f, 1.0f, 0.05f, 0};
    table[n++] = {P::kFloat, "hue", nullptr, &hue, -1.0f, 1.0f, 0.0f, 0.01f, 0};
    table[n++] = {P::kFloat, "saturation", nullptr, &saturation, -1.0f, 1.0f, 0.0f, 0.01f, 0};
    table[n++] = {P::kFloat, "value", nullptr, &value, -1.0f, 1.0f, 0.0f, 0.01f, 0};
    table[n++] = {P::kInt, "Colour Blend Mode", QZ_BlendModeNames, &colourBlendMode, 0.0f, 10.0f, 0.0f, 1.0f, 0};
    return n;
}

void QZ_View_StandardFilter::drawTree(QZ_Context* context, QZ_Rect* dirty, bool drawContent, bool drawEditFrames,
                                      bool siblings)
{
    // The filter comes before the base call, so it changes what the target already holds and not
    // what this control's tree draws afterwards. The base call is made even when the filter does
    // not run.
    if (QZ_FilterSupport::shouldRun(this, *getDrawBounds(), dirty))
        if (QZ_Context* target = QZ_FilterSupport::matchingTarget(this, context))
        {
            if (!target->getPixels())
                QZ_STD::trace("Standard on NULL");
            else
                applyStandard(target);
        }
    QZ_ViewControl::drawTree(context, dirty, drawContent, drawEditFrames, siblings);
}

void QZ_View_StandardFilter::applyStandard(QZ_Context* target)
{
    QZ_STD::trace("start standard");
    if (contrast != 0.0f || brightness != 0.0f)
        target->brightnessContrast(brightness, contrast);
    if (gammaValue != 1.0f)
        target->gamma(gammaValue);
    if (gauss > 1.0f)
        target->gaussianBlur(gauss);
    if (noise > 0.0f)
        target->addNoise(noise, bounds.y * 1000.0f + bounds.x);
    // Zero is neutral for the three settings, while the call takes factors: saturation -1 becomes
    // 0, 0 becomes 1 and 1 becomes 2. A hue of 0.25 becomes 90.
    if (hue != 0.0f || saturation != 0.0f || value != 0.0f)
        target->adjustHsv(hue * 360.0f, saturation + 1.0f, value + 1.0f);
    if (QZ_Colour* overlay = getColour(0))
    {
        // The target is shared with later drawing, so its blend mode is put back after the fill.
        const int remembered = target->getBlendMode();
        target->setBlendMode(colourBlendMode);
        QZ_STD::trace("useContext->originX %f", double(target->getOriginX()));
        const QZ_Rect area = *getDrawBounds();
        // The corners run round the edge so that the outline does not cross itself: x 10, y 20, w
        // 100, h 50 gives (10,20), (110,20), (110,70), (10,70).
        QZ_Point corners[4] = {{area.x, area.y}, {area.x + area.w, area.y}, {area.x + area.w, area.y + area.h},
                               {area.x, area.y + area.h}};
        target->fillPolygonWithColour(corners, 4, overlay);
        target->setBlendMode(remembered);
    }
    // Fading comes last so that it acts on the result of the earlier stages, the overlay included.
    if (alpha < 1.0f)
        target->fade(alpha);
    QZ_STD::trace("finish standard");
}
