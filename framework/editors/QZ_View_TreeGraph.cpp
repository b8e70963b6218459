// The tree graph: drawing the GUI object tree and scrolling and picking in it.
#include "QZ_View_TreeGraph.h"

#include "QZ_Colour.h"
#include "QZ_Context.h"
#include "QZ_ControlPort.h"
#include "QZ_Graphic.h"
#include "QZ_GuiMessage.h"
#include "QZ_PlatformUiTypes.h"
#include "QZ_STD.h"
#include "QZ_Types.h"
#include "QZ_ViewMan.h"

#include <algorithm>
#include <cmath>

namespace
{
const QZ_SlotName kTreeColours[] = {"BackGround", "Border", "Text", "Cell back", "Cell selected"};
enum TreeColour
{
    kBackground,
    kBorder,
    kText,
    kCellBack,
    kCellSelected
};
// Depth indentation and the gap around the miniature.
constexpr float kIndent = 12.0f;
// Surfaces, filters and 3D objects draw their row text in green.
constexpr std::uint32_t kSpecialKinds = 0x1c000;

QZ_ViewControl* asControl(QZ_Tree* node)
{
    return dynamic_cast<QZ_ViewControl*>(node);
}
} // namespace

const ControlTypeInfo QZ_View_TreeGraph::typeInfo{"TreeGraph", 24.0f, 24.0f, 0x1700, &QZ_View_TreeGraph::create,
                                                  nullptr, static_cast<std::int32_t>(sizeof(QZ_View_TreeGraph))};

QZ_ViewControl* QZ_View_TreeGraph::create(QZ_Object* parent, const QZ_Rect* bounds)
{
    return new QZ_View_TreeGraph(dynamic_cast<QZ_ViewMan*>(parent), bounds ? *bounds : QZ_Rect{0, 0, 24, 24});
}

QZ_View_TreeGraph::QZ_View_TreeGraph(QZ_ViewMan* owner, const QZ_Rect& r) : QZ_ViewControl(owner, r)
{
    factory = &QZ_View_TreeGraph::create;
    char text[32];
    QZ_STD::snprintf(text, sizeof text, "TreeGraph %d", static_cast<int>(objectId));
    setName(text);
    init(0, 0, nullptr, 0, nullptr, 5, kTreeColours, 0, nullptr, false);
}

void QZ_View_TreeGraph::receiveMessage(QZ_Object* sender, int type, int value, void* data)
{
    // A disposed control says goodbye: never list or move it again.
    if (type == QZ_GuiMessage::kControlDeleted && sender)
    {
        if (sender == listedParent)
            setListedParent(nullptr);
        if (sender == movedControl)
            movedControl = nullptr;
    }
    QZ_ViewControl::receiveMessage(sender, type, value, data);
}

QZ_ViewControl* QZ_View_TreeGraph::childAtRow(float y, int* depth)
{
    const int visibleRows = static_cast<int>((bounds.h - static_cast<float>(headerHeight)) / static_cast<float>(rowHeight));
    const int row = static_cast<int>(y / static_cast<float>(rowHeight));
    if (row >= visibleRows)
        return nullptr;
    const int wanted = row + firstRow;
    if (!listedParent)
        listedParent = viewMan ? viewMan->getEditRootControl() : nullptr;
    if (!listedParent)
        return nullptr;

    QZ_ViewControl* found = nullptr;
    int count = 0;
    for (QZ_ViewControl* c = asControl(listedParent->getFirstChild()); c; c = asControl(c->getNext()))
    {
        if (!c->isVisible(false))
            continue;
        if (count == wanted)
        {
            found = c;
            if (depth)
                *depth = 0;
        }
        ++count;
    }
    if (count < firstRow + visibleRows)
    {
        firstRow = std::max(0, count - visibleRows);
        invalidate();
        if (static_cast<int>(y / static_cast<float>(rowHeight)) > count)
            return nullptr;
    }
    return found;
}

void QZ_View_TreeGraph::mouseWheel(float amount, int /*modifiers*/)
{
    firstRow = std::max(0, firstRow - static_cast<int>(amount));
    childAtRow(0.0f, nullptr);
    invalidate();
}

bool QZ_View_TreeGraph::mouseDown(const QZ_Point& point, int modifiers)
{
    movedControl = nullptr;
    invalidate();
    const float x = point.x - bounds.x;
    const float y = point.y - bounds.y;
    if (y <= static_cast<float>(headerHeight))
    {
        if (listedParent)
            if (QZ_ViewControl* up = asControl(listedParent->getParent()))
                setListedParent(up);
        return false;
    }
    QZ_ViewControl* c = childAtRow(y - static_cast<float>(headerHeight), nullptr);
    if (!c)
        return false;
    QZ_STD::trace("TOUCH %s", c->getName());

    if (x > bounds.w - static_cast<float>(rowHeight) && c->numChildren() > 0)
    {
        setListedParent(c);
        return false;
    }
    if (x < static_cast<float>(rowHeight))
    {
        c->invalidate();
        if (c->getState() & QZ_ControlState::kIgnoredByHitTest)
        {
            c->setState(c->getState() & ~QZ_ControlState::kIgnoredByHitTest);
            paintMode = k_TreeViewPaintMode_OpenEyes;
        }
        else
        {
            c->setState(c->getState() | QZ_ControlState::kIgnoredByHitTest);
            paintMode = k_TreeViewPaintMode_CloseEyes;
        }
        return true;
    }

    if (c->isSelected())
    {
        if (modifiers & QZ_Platform::kModifierShift)
        {
            if (viewMan)
                viewMan->selectControl(c, false);
            paintMode = k_TreeViewPaintMode_Deselect;
        }
        else
        {
            paintMode = k_TreeViewPaintMode_Move;
            movedControl = c;
            dragY = point.y;
        }
        return true;
    }
    if (modifiers & QZ_Platform::kModifierShift)
        paintMode = k_TreeViewPaintMode_Select;
    else
    {
        if (viewMan)
            viewMan->selectControl(nullptr, false);
        paintMode = k_TreeViewPaintMode_Move;
        dragY = point.y;
        movedControl = c;
    }
    if (viewMan)
        viewMan->selectControl(c, true);
    c->showInspector();
    return true;
}

void QZ_View_TreeGraph::mouseDrag(const QZ_Point& point)
{
    QZ_STD::trace("QZ_View_TreeGraph::mouseDrag");
    const float x = point.x - bounds.x;
    const float y = point.y - bounds.y;
    if (x < 0.0f || x > bounds.w)
        return;
    if (y <= static_cast<float>(headerHeight))
    {
        mouseWheel(1.0f, 0);
        return;
    }
    QZ_ViewControl* c = childAtRow(y - static_cast<float>(headerHeight), nullptr);
    if (!c)
    {
        mouseWheel(-1.0f, 0);
        return;
    }
    switch (paintMode)
    {
    case k_TreeViewPaintMode_CloseEyes:
        c->setState(c->getState() | QZ_ControlState::kIgnoredByHitTest);
        c->invalidate();
        invalidate();
        break;
    case k_TreeViewPaintMode_OpenEyes:
        c->setState(c->getState() & ~QZ_ControlState::kIgnoredByHitTest);
        c->invalidate();
        invalidate();
        break;
    case k_TreeViewPaintMode_Select:
        QZ_STD::trace("k_TreeViewPaintMode_Select");
        if (!c->isSelected())
        {
            QZ_STD::trace("yep");
            if (viewMan)
                viewMan->selectControl(c, true);
            c->invalidate();
            c->showInspector();
            invalidate();
        }
        break;
    case k_TreeViewPaintMode_Deselect:
        if (c->isSelected())
        {
            if (viewMan)
                viewMan->selectControl(c, false);
            c->invalidate();
            invalidate();
        }
        break;
    case k_TreeViewPaintMode_Move:
        dragY = point.y;
        invalidate();
        break;
    default:
        break;
    }
}

void QZ_View_TreeGraph::mouseUp(const QZ_Point& point)
{
    const float x = point.x - bounds.x;
    const float y = point.y - bounds.y;
    if (x >= 0.0f && x <= bounds.w)
    {
        if (y <= static_cast<float>(headerHeight))
        {
            mouseWheel(1.0f, 0);
            paintMode = k_TreeViewPaintMode_CloseEyes;
            return;
        }
        QZ_ViewControl* c = childAtRow(y - static_cast<float>(headerHeight), nullptr);
        if (!c)
        {
            mouseWheel(-1.0f, 0);
            paintMode = k_TreeViewPaintMode_CloseEyes;
            return;
        }
        if (paintMode == k_TreeViewPaintMode_Move && movedControl)
        {
            if (c == movedControl)
                QZ_STD::trace("on same!");
            else
            {
                const float rows = (dragY - (static_cast<float>(headerHeight) + bounds.y)) / static_cast<float>(rowHeight);
                const float f = rows - std::floor(rows);
                if (f < 0.5f)
                {
                    QZ_STD::trace("inserting before %s", c->getName());
                    movedControl->insertBefore(c);
                }
                else
                {
                    QZ_STD::trace("inserting after %s", c->getName());
                    movedControl->insertAfter(c);
                }
            }
        }
    }
    paintMode = k_TreeViewPaintMode_CloseEyes;
    movedControl = nullptr;
    invalidate();
    if (listedParent)
        listedParent->invalidate();
}

const char* QZ_View_TreeGraph::captionOf(QZ_ViewControl* control)
{
    for (int i = 0; i < control->getNumPorts(); ++i)
        if (QZ_ControlPort* port = control->getPort(i); port && port->ParamInfo)
            return port->ParamInfo->name;
    const char* label = control->getLabelText();
    return label && *label ? label : nullptr;
}

bool QZ_View_TreeGraph::drawCentred(QZ_Context* context, QZ_Graphic* graphic, const QZ_Rect& box)
{
    if (!graphic)
        return false;
    const float w = graphic->getWidth();
    const float h = graphic->getHeight();
    QZ_Rect at{box.x + (box.h - w) / 2.0f, box.y + (box.h - h) / 2.0f, w, h};
    graphic->drawState(context, at, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
    return true;
}

void QZ_View_TreeGraph::drawMiniature(QZ_Context* context, QZ_ViewControl* child, QZ_Rect* box)
{
    auto* parent = asControl(child->getParent());
    if (!parent)
        return;
    box->x += kIndent;
    box->w -= kIndent;
    const QZ_Rect& p = parent->getBounds();
    const QZ_Rect& c = child->getBounds();
    QZ_Rect u = p;
    u.unite(c);
    if (u.w <= 0.0f || u.h <= 0.0f)
        return;
    float k = static_cast<float>(static_cast<int>((box->h - 4.0f) / u.h));
    if (2.0f * box->h < u.w * k)
        k = static_cast<float>(static_cast<int>(2.0f * box->h / u.w));
    QZ_Rect outline{std::floor((p.x - u.x) * k + box->x) - 0.5f,
                    std::floor((box->h - u.h * k) * 0.5f + (p.y - u.y) * k + box->y) - 0.5f, std::floor(p.w * k),
                    std::floor(p.h * k)};
    context->setColourRGBA(0.0f, 0.0f, 0.0f, 1.0f);
    context->strokeRect(&outline, 1.0f);
    QZ_Rect inner{std::floor((c.x - p.x) * k) + outline.x, std::floor((c.y - p.y) * k) + outline.y,
                  std::max(2.0f, std::floor(c.w * k)), std::max(2.0f, std::floor(c.h * k))};
    context->setColourRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    context->strokeRect(&inner, 1.0f);
    const float advance = kIndent + std::floor(p.w * k);
    box->x += advance;
    box->w -= advance;
}

void QZ_View_TreeGraph::draw(QZ_Context* context)
{
    if (!context)
        return;
    if (QZ_Colour* background = getColour(kBackground))
    {
        context->setPaint(background);
        context->fillRect(&bounds);
    }
    QZ_Colour* textColour = getColour(kText);
    if (!textColour && viewMan)
        textColour = viewMan->getColour("black");
    QZ_Rect row{bounds.x + 1.0f, bounds.y + static_cast<float>(headerHeight), bounds.w - 2.0f,
                static_cast<float>(rowHeight)};
    const int rows = static_cast<int>((bounds.h - static_cast<float>(headerHeight) - 1.0f) / static_cast<float>(rowHeight));
    context->setFontSize(12.0f);

    for (int i = 0; i < rows; ++i)
    {
        int depth = 0;
        QZ_ViewControl* c = childAtRow(static_cast<float>(i * rowHeight), &depth);
        if (!c)
            break;
        if (QZ_Colour* cell = getColour(c->isSelected() ? kCellSelected : kCellBack))
        {
            context->setPaint(cell);
            context->fillRect(&row);
        }
        if (QZ_Colour* border = getColour(kBorder))
        {
            context->setPaint(border);
            QZ_Point a{row.x, row.y}, b{row.x + row.w, row.y};
            context->drawLine(&a, &b, 1.0f);
            context->setColourRGBA(0.0f, 0.0f, 0.0f, 1.0f);
            QZ_Point c1{row.x, row.y + row.h - 1.0f}, c2{row.x + row.w, row.y + row.h - 1.0f};
            context->drawLine(&c1, &c2, 1.0f);
        }
        QZ_Rect box{row.x + 1.0f, row.y + 1.0f, row.w - 2.0f, row.h - 2.0f};
        box.x += static_cast<float>(depth) * kIndent;
        box.w -= static_cast<float>(depth) * kIndent;

        QZ_Graphic* eye = viewMan ? viewMan->getGraphic((c->getState() & QZ_ControlState::kIgnoredByHitTest) ? "empty" : "eye")
                                  : nullptr;
        if (drawCentred(context, eye, box))
        {
            box.x += box.h;
            box.w -= box.h;
        }
        else
            QZ_STD::trace("no eye");

        QZ_Graphic* icon = nullptr;
        if (viewMan)
        {
            char iconName[64];
            const ControlTypeInfo* type = c->getControlTypeInfo();
            QZ_STD::snprintf(iconName, sizeof iconName, "GUI_ItemIcon%s", type ? type->typeName : "");
            icon = viewMan->getGraphic(iconName);
            if (!icon)
                icon = viewMan->getGraphic("GUI_ItemIcon");
        }
        if (drawCentred(context, icon, box))
        {
            box.x += icon->getWidth();
            box.w -= icon->getWidth();
        }
        else
            QZ_STD::trace("no icon");

        drawMiniature(context, c, &box);

        QZ_Rect text{box.x, box.y, box.w - box.h, box.h};
        if (c->getFlags() & kSpecialKinds)
            context->setColourHex(0x004000FFu);
        else
            context->setPaint(textColour);
        if (const char* caption = captionOf(c))
        {
            text.y += 3.0f;
            context->drawText(caption, &text, 0, 0);
            context->setFontSize(10.0f);
            context->drawText(c->getName(), &text, 0, 2);
            context->setFontSize(12.0f);
            text.y -= 3.0f;
        }
        else
            context->drawText(c->getName(), &text, 0, 1);

        if (const int children = c->numChildren(); children > 0)
        {
            char count[16];
            QZ_STD::snprintf(count, sizeof count, "> %d", children);
            QZ_Rect cell{box.x + box.w - box.h, box.y, box.h, box.h};
            context->drawText(count, &cell, 0, 1);
        }
        row.y += static_cast<float>(rowHeight);
    }

    if (paintMode == k_TreeViewPaintMode_Move)
    {
        QZ_Rect ghost{row.x, dragY - static_cast<float>(rowHeight / 2), row.w, static_cast<float>(rowHeight)};
        context->setColourHex(0xFFFFFF40u);
        context->fillRect(&ghost);
        const float slot = static_cast<float>(
            static_cast<int>((dragY - bounds.y - static_cast<float>(headerHeight)) / static_cast<float>(rowHeight) + 0.5f));
        const float lineY = slot * static_cast<float>(rowHeight) + static_cast<float>(headerHeight) + bounds.y;
        context->setColourRGBA(0.0f, 0.0f, 0.0f, 1.0f);
        QZ_Point a{row.x, lineY}, b{row.x + row.w, lineY};
        context->drawLine(&a, &b, 2.0f);
    }
}
