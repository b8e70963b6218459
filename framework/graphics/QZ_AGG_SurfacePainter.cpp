// The desktop's menus and dialogs drawn by an AGG context.
#include "QZ_AGG_SurfacePainter.h"

#include "QZ_AGG_Context.h"
#include "QZ_Rect.h"

#include <cmath>
#include <string>

namespace
{
// The text size is shared by every context of the process: ours is set for each call and the
// editor's put back after it.
class TextSize
{
public:
    // The old size is read in the initialiser list, before the body overwrites it.
    explicit TextSize(QZ_AGG_Context& context) : context(context), previous(QZ_AGG_Context::getProcessFontSize())
    {
        context.setFontSize(QZ_AGG_SurfacePainter::kTextSize);
    }
    // Runs on every way out of the caller's scope, exceptions included.
    ~TextSize() { context.setFontSize(previous); }
    TextSize(const TextSize&) = delete;
    TextSize& operator=(const TextSize&) = delete;

private:
    QZ_AGG_Context& context;
    float previous;
};

void useColour(QZ_AGG_Context& context, QZ_Platform::Rgba colour)
{
    context.setColourRGBA(colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, colour.a / 255.0f);
}
} // namespace

QZ_AGG_SurfacePainter::QZ_AGG_SurfacePainter() = default;
// Defined here, where QZ_AGG_Context is complete, because the unique_ptr needs the full type to
// delete it.
QZ_AGG_SurfacePainter::~QZ_AGG_SurfacePainter() = default;

void QZ_AGG_SurfacePainter::begin(int width, int height)
{
    // The first call makes the context; later ones resize and keep it.
    if (!context)
        context = std::make_unique<QZ_AGG_Context>(width, height);
    else
        context->setSize(width, height);
    context->beginPaint();
}

void QZ_AGG_SurfacePainter::fillRect(const QZ_Platform::PixelRect& area, QZ_Platform::Rgba colour)
{
    if (!context || area.empty())
        return;
    useColour(*context, colour);
    QZ_Rect r{float(area.x), float(area.y), float(area.width), float(area.height)};
    context->fillRect(&r);
}

void QZ_AGG_SurfacePainter::drawText(std::string_view text, const QZ_Platform::PixelRect& area,
                                     QZ_Platform::TextAlign align, QZ_Platform::Rgba colour)
{
    if (!context || area.empty() || text.empty())
        return;
    TextSize size(*context);
    useColour(*context, colour);
    // A string_view need not end in a zero byte, and the context takes a C string.
    const std::string line(text);
    QZ_Rect r{float(area.x), float(area.y), float(area.width), float(area.height)};
    // Left is 0, centre 1 and right 2; the last argument of the call stays 1 for every alignment.
    const int hAlign = align == QZ_Platform::TextAlign::Centre ? 1 : align == QZ_Platform::TextAlign::Right ? 2 : 0;
    context->drawText(line.c_str(), &r, hAlign, 1);
}

int QZ_AGG_SurfacePainter::textWidth(std::string_view text)
{
    // Measuring may come before any painting, so a 1 x 1 picture is started just to have a
    // context.
    if (!context)
        begin(1, 1);
    TextSize size(*context);
    const std::string line(text);
    // Rounded up, so 30.2 becomes 31 and an area of this width isn't narrower than the text.
    return int(std::ceil(context->getTextWidth(line.c_str())));
}

int QZ_AGG_SurfacePainter::lineHeight()
{
    // 12 * 1.5 gives 18; no context is needed.
    return int(std::ceil(kTextSize * 1.5f));
}

const QZ_Platform::PixelMap& QZ_AGG_SurfacePainter::picture()
{
    const QZ_Platform::PixelMap* map = context ? context->getPixelMap() : nullptr;
    // Before the first begin() or textWidth() there is no context, and the member `empty` stands
    // in.
    return map ? *map : empty;
}
