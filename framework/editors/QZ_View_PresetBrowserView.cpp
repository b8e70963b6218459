// The preset browser views' shared base: text style, background and scroll bar.
#include "QZ_View_PresetBrowserView.h"

#include "QZ_Context.h"
#include "QZ_Graphic.h"
#include "QZ_STD.h"
#include "QZ_ViewMan.h"

#include <cstring>

// Supplies what a pane of text rows needs around its own drawing: text settings that can be
// written as skin lines and read back, a background pass and a vertical scroll bar.
// drawVerticalScrollBar derives track, thumb and scrollStep from firstRow and pageRows and leaves
// them in fields for later mouse input: grabThumb tests the stored thumb, and dragThumbRows turns
// pixels into rows with the stored step. So the bar must have been laid out before a drag can
// work.
QZ_View_PresetBrowserView::QZ_View_PresetBrowserView(QZ_ViewMan* owner, const QZ_Rect& r) : QZ_ViewControl(owner, r)
{
}

void QZ_View_PresetBrowserView::setTitleText(const char* text)
{
    // Null becomes an empty title, and the text is bounded by kTitleSize: 63 characters and the
    // closing zero.
    QZ_STD::snprintf(titleText, kTitleSize, "%s", text ? text : "");
    invalidate();
}

void QZ_View_PresetBrowserView::setTextSize(float size)
{
    textSize = size;
    invalidate();
}

void QZ_View_PresetBrowserView::setTextAlignment(int alignment)
{
    textAlignment = alignment;
    invalidate();
}

void QZ_View_PresetBrowserView::setTextVAlignment(int alignment)
{
    textVAlignment = alignment;
    invalidate();
}

void QZ_View_PresetBrowserView::setTextVOffset(float offset)
{
    textVOffset = offset;
    invalidate();
}

QZ_ViewControl* QZ_View_PresetBrowserView::clone(bool siblings, QZ_ViewControl* newParent, float dx, float dy)
{
    QZ_ViewControl* copy = QZ_ViewControl::clone(siblings, newParent, dx, dy);
    // copyTextStyle checks the type itself, so a null copy or one of another class passes through
    // unchanged.
    copyTextStyle(copy);
    return copy;
}

QZ_View_Interface* QZ_View_PresetBrowserView::viewInterface() const
{
    return viewMan ? viewMan->getViewInterface() : nullptr;
}

std::int32_t QZ_View_PresetBrowserView::rowsThatFit() const
{
    // The cast drops a partly visible row: a height of 100 gives 6.25, so 6 rows.
    return static_cast<std::int32_t>(bounds.h * 0.0625f);
}

void QZ_View_PresetBrowserView::writeTextProperties(std::FILE* file)
{
    // setTextProperty compares against these same names, so a change on one side alone would lose
    // the setting. The file is used untested; the caller checks it.
    std::fprintf(file, "\nPROPERTY control='%s' name='labeltext' id='%d' value='%s'", name, 0, titleText);
    std::fprintf(file, "\nPROPERTY control='%s' name='labelTextAlignment' id='%d' value='%d'", name, 0, textAlignment);
    std::fprintf(file, "\nPROPERTY control='%s' name='labelTextVAlignment' id='%d' value='%d'", name, 0,
                 textVAlignment);
    std::fprintf(file, "\nPROPERTY control='%s' name='labelTextSize' id='%d' value='%.2f'", name, 0,
                 static_cast<double>(textSize));
    std::fprintf(file, "\nPROPERTY control='%s' name='labelTextVOffset' id='%d' value='%.2f'", name, 0,
                 static_cast<double>(textVOffset));
}

bool QZ_View_PresetBrowserView::setTextProperty(const char* propertyName, const char* value)
{
    if (!propertyName || !value)
        return false;
    if (std::strcmp(propertyName, "labeltext") == 0)
        QZ_STD::snprintf(titleText, kTitleSize, "%s", value);
    else if (std::strcmp(propertyName, "labelTextAlignment") == 0)
        QZ_STD::SScanf(value, "%d", &textAlignment);
    else if (std::strcmp(propertyName, "labelTextVAlignment") == 0)
        QZ_STD::SScanf(value, "%d", &textVAlignment);
    else if (std::strcmp(propertyName, "labelTextSize") == 0)
        QZ_STD::SScanf(value, "%f", &textSize);
    else if (std::strcmp(propertyName, "labelTextVOffset") == 0)
        QZ_STD::SScanf(value, "%f", &textVOffset);
    else
        return false;
    return true;
}

void QZ_View_PresetBrowserView::copyTextStyle(QZ_ViewControl* copy) const
{
    if (auto* view = dynamic_cast<QZ_View_PresetBrowserView*>(copy))
    {
        view->setTextSize(textSize);
        view->setTextAlignment(textAlignment);
        view->setTextVAlignment(textVAlignment);
        view->setTextVOffset(textVOffset);
    }
}

void QZ_View_PresetBrowserView::drawBackground(QZ_Context* context, int textColour)
{
    context->setFontSize(textSize);
    if (QZ_Graphic* background = getGraphic(0))
        background->draw(context, bounds, 1.0f);
    if (QZ_Colour* back = getColour(0))
    {
        context->setPaint(back);
        context->fillRect(&bounds);
    }
    // Comes last, because the background fill may have left its own colour as the current paint.
    setTextPaint(context, getColour(textColour));
}

void QZ_View_PresetBrowserView::setTextPaint(QZ_Context* context, QZ_Colour* colour)
{
    if (colour)
        context->setPaint(colour);
    else
        context->setColourHex(0x000000FFu);
}

void QZ_View_PresetBrowserView::drawVerticalScrollBar(QZ_Context* context, float left, int total)
{
    // Needs total above pageRows, or the step divides by zero. With a height of 400 and 25 of 50
    // rows shown, the track is 395 high, the thumb 0.5 * 394 = 197 and the step 197 / 25 = 7.88.
    scrollTrack = QZ_Rect{left + 2.0f + 0.5f, bounds.y + 2.0f + 0.5f, 11.0f, bounds.h - 5.0f};
    const float thumbHeight = static_cast<float>(pageRows) / static_cast<float>(total) * (scrollTrack.h - 1.0f);
    scrollStep = (scrollTrack.h - 1.0f - thumbHeight) / static_cast<float>(total - pageRows);
    scrollThumb = QZ_Rect{scrollTrack.x + 0.5f, scrollTrack.y + 0.5f + static_cast<float>(firstRow) * scrollStep, 10.0f,
                          thumbHeight};
    paintScrollBar(context);
}

void QZ_View_PresetBrowserView::paintScrollBar(QZ_Context* context)
{
    if (QZ_Colour* border = getColour(kColourScrollBorder))
        context->setPaint(border);
    context->strokeRect(&scrollTrack, 1.0f);
    if (QZ_Colour* bar = getColour(kColourScrollBar))
        context->setPaint(bar);
    context->fillRect(&scrollThumb);
}

bool QZ_View_PresetBrowserView::grabThumb(const QZ_Point& point)
{
    if (!isInside(scrollThumb, point))
        return false;
    anchorX = point.x;
    anchorY = point.y;
    thumbDrag = 1;
    return true;
}

bool QZ_View_PresetBrowserView::dragThumbRows(float y, int total)
{
    // Needs a nonzero scrollStep. Movement under one step counts as none: at 7.88 pixels a step,
    // 20 pixels give 2 rows.
    int d = static_cast<int>((y - anchorY) / scrollStep);
    if (d == 0)
        return false;
    if (firstRow + d < 0)
        d = -firstRow;
    // At firstRow 24 with 25 of 50 rows shown, a d of 4 would reach 53, so it becomes 1.
    if (firstRow + pageRows + d > total)
        d = total - pageRows - firstRow;
    firstRow += d;
    // Moving the anchor by the rows taken, not to y, keeps the remainder: after 20 pixels at 7.88
    // it advances 15.76, and 4.24 count toward the next row. Past an end it stays behind, so the
    // pointer must first come back that far.
    anchorY += static_cast<float>(d) * scrollStep;
    return true;
}

bool QZ_View_PresetBrowserView::isInside(const QZ_Rect& r, const QZ_Point& p)
{
    return p.x >= r.x && p.x <= r.x + r.w && p.y >= r.y && p.y <= r.y + r.h;
}
