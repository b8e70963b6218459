// The rack's data model: construction, units and their names, visibility by unit, adding
// children, the messages it answers, its skin lines, and drawing with its clip.
#include "QZ_View_Rack.h"

#include "QZ_Colour.h"
#include "QZ_Context.h"
#include "QZ_Graphic.h"
#include "QZ_GuiMessage.h"
#include "QZ_LayeredViews.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"
#include "QZ_ViewMan.h"
#include "QZ_View_ControlsRegistrar.h"

#include <cstring>

namespace
{
const QZ_SlotName kRackColours[] = {"Background", "Border", "ScrollBorder", "ScrollBar"};
const QZ_SlotName kRackGraphics[] = {"RackBackground"};
enum RackColour
{
    kBackground,
    kBorder,
    kScrollBorder,
    kScrollBar
};

bool sameName(const char* a, const char* b)
{
    return a && b && std::strncmp(a, b, 32) == 0;
}
} // namespace

const ControlTypeInfo QZ_View_Rack::typeInfo{"Rack", 200.0f, 400.0f, 0, &QZ_View_Rack::create, nullptr, 0};

QZ_ViewControl* QZ_View_Rack::create(QZ_Object* viewMan, const QZ_Rect* bounds)
{
    return new QZ_View_Rack(dynamic_cast<QZ_ViewMan*>(viewMan), bounds ? *bounds : QZ_Rect{0, 0, 200, 400});
}

QZ_View_Rack::QZ_View_Rack(QZ_ViewMan* owner, const QZ_Rect& r) : QZ_ViewControl(owner, r)
{
    QZ_STD::snprintf(name, sizeof name, "Rack %d", objectId);
    container = true;
    numLayers = 0;
    currentLayer = 0;
    factory = &QZ_View_Rack::create;
    for (int i = 0; i < kMaxUnits; ++i)
        QZ_STD::snprintf(unitNames[i], sizeof unitNames[i], "RackUnit %d", i + 1);
    init(0, 0, nullptr, 0, nullptr, 4, kRackColours, 1, kRackGraphics, true);
}

// --- units --------------------------------------------------------------------------------------------

int QZ_View_Rack::findUnit(const char* unitName) const
{
    if (!unitName)
        return -1;
    for (int i = 0; i < kMaxUnits; ++i)
        if (sameName(unitNames[i], unitName))
            return i;
    return -1;
}

void QZ_View_Rack::setLayer(int i)
{
    if (i < 0 || i >= kMaxUnits)
        return;
    currentLayer = static_cast<std::uint8_t>(i);
    sendMessage(QZ_GuiKind::kViewControl, QZ_GuiMessage::kPaneLayerSwitched, i, nullptr);
    invalidate();
}

const char* QZ_View_Rack::getLayerName(int i) const
{
    return i >= 0 && i < kMaxUnits ? unitNames[i] : nullptr;
}

void QZ_View_Rack::addLayer()
{
    if (numLayers >= kMaxUnits)
    {
        QZ_STD::trace("WARNING: %s has %d units already, no unit added", name, kMaxUnits);
        return;
    }
    const int old = numLayers;
    numLayers = static_cast<std::uint8_t>(old + 1);
    setLayer(old);
}

void QZ_View_Rack::clampScrollOffset()
{
    if (scrollOffset > 0.0f)
        scrollOffset = 0.0f;
    if (scrollOffset < bounds.h - contentHeight)
        scrollOffset = bounds.h - contentHeight;
}

void QZ_View_Rack::bringUnitIntoView(int i)
{
    if (scrollMode == kScrollNone)
        return;
    const std::uint32_t bit = unitBit(i);
    for (QZ_ViewControl* c = firstChildControl(); c; c = dynamic_cast<QZ_ViewControl*>(c->getNext()))
    {
        if (!(c->getLayerMask() & bit))
            continue;
        const QZ_Rect& b = c->getBounds();
        if (scrollMode == kScrollAuto)
        {
            const bool inside = b.y >= bounds.y && b.y + b.h <= bounds.y + bounds.h;
            if (!inside && contentHeight > bounds.h)
            {
                scrollOffset += (bounds.h - b.h) * 0.5f + (bounds.y - b.y);
                clampScrollOffset();
                invalidate();
            }
        }
        else if (scrollMode == kScrollSelectedOnTop)
        {
            scrollOffset = 0.0f;
            // Moving to the front changes the sibling order: the walk starts over after it.
            c->moveToFront();
            invalidate();
            return;
        }
    }
}

void QZ_View_Rack::setUnitState(const char* unitName, int mode)
{
    easing = 0.75f;
    const int i = findUnit(unitName);
    if (i < 0)
        return;
    switch (mode)
    {
    case 0:
        shownUnits &= ~unitBit(i);
        invalidate();
        break;
    case 1:
        shownUnits |= unitBit(i);
        invalidate();
        break;
    case 2:
        if (!sameName(unitNames[i], selectedUnitName))
        {
            if (selectedUnitName[0])
                sendMessage(QZ_GuiKind::kViewControl, QZ_GuiMessage::kHighlightName, 0, selectedUnitName);
            QZ_STD::Strncpy(selectedUnitName, unitNames[i], sizeof selectedUnitName);
            sendMessage(QZ_GuiKind::kViewControl, QZ_GuiMessage::kHighlightName, 1, selectedUnitName);
        }
        bringUnitIntoView(i);
        break;
    default: break;
    }
}

// --- layout ---------------------------------------------------------------------------------------------

void QZ_View_Rack::layoutUnits()
{
    const float indent = contentHeight <= bounds.h ? kIndent : 0.0f;
    const float top = bounds.y + scrollOffset;
    float cursor = top;
    float bottom = top;
    bool moved = false;
    const QZ_Rect limit = bounds;
    // Invalidations of moving members stay inside the rack.
    const auto limited = [this, &limit](auto&& action) {
        if (viewMan)
            viewMan->setInvalidateLimitRect(&limit);
        action();
        if (viewMan)
            viewMan->setInvalidateLimitRect(nullptr);
    };

    for (QZ_ViewControl* c = firstChildControl(); c; c = dynamic_cast<QZ_ViewControl*>(c->getNext()))
    {
        if (c->getLayerMask() & shownUnits)
        {
            const QZ_Rect& b = c->getBounds();
            float dy = cursor - b.y;
            const float dx = bounds.x - b.x + indent;
            if (dx != 0.0f || dy != 0.0f)
            {
                if (dy > kEasingDistance || dy < -kEasingDistance)
                    dy *= easing;
                dy = static_cast<float>(static_cast<int>(dy));
                limited([&] { c->moveBy(dx, dy, false, false); });
                moved = true;
            }
            const QZ_Rect& now = c->getBounds();
            const bool inside = now.y <= bounds.y + bounds.h && bounds.y <= now.y + now.h;
            if (c->isVisible(true) != inside)
                limited([&] { c->setVisible(inside, kAllLayers, false); });
            cursor += now.h;
            bottom = cursor;
        }
        else if (c->isVisible(true))
            limited([&] { c->setVisible(false, kAllLayers, false); });
    }
    if (!moved)
        easing = 0.35f;
    contentHeight = bottom - top;

    bool change = false;
    if (bounds.h >= contentHeight)
    {
        scrollOffset = 0.0f;
        change = indent == 0.0f;
    }
    else
    {
        if (scrollOffset < bounds.h - contentHeight)
            scrollOffset = bounds.h - contentHeight;
        change = indent == kIndent;
    }
    if (!change)
        return;
    const bool barComes = contentHeight > bounds.h;
    const float shift = barComes ? -kIndent : kIndent;
    scrollBarShown = barComes;
    invalidate();
    if (QZ_ViewControl* first = firstChildControl())
        limited([&] { first->moveBy(shift, 0.0f, true, false); });
}

void QZ_View_Rack::timer()
{
    if (isVisible(true))
        layoutUnits();
}

// --- visibility and children ---------------------------------------------------------------------------

void QZ_View_Rack::setVisible(bool on, std::uint32_t layers, bool siblings)
{
    if (layers & layerMask)
    {
        state &= ~QZ_ControlState::kSelected;
        visible = on;
    }
    if (QZ_ViewControl* first = firstChildControl())
    {
        first->setVisible(false, ~shownUnits, true);
        first->setVisible(visible, shownUnits, true);
    }
    if (siblings)
        if (QZ_ViewControl* next = nextControl())
            next->setVisible(on, layers, true);
    invalidate();
}

void QZ_View_Rack::addControl(QZ_ViewControl* child, std::uint32_t layers, bool relative)
{
    if (!child)
        return;
    if (layers == kAllLayers)
    {
        // Layer masks have 32 bits: a 33rd unit cannot be opened.
        if (numLayers >= kMaxUnits)
            QZ_STD::trace("WARNING: %s has %d units already, %s joins unit %d", name, kMaxUnits, child->getName(),
                          currentLayer + 1);
        else
            addLayer();
        layers = unitBit(numLayers > 0 ? currentLayer : 0);
    }
    QZ_ViewControl::addControl(child, layers, relative);
    if (visible && (layers & shownUnits))
        layoutUnits();
    else
        child->setVisible(false, kAllLayers, false);
}

// --- messages -----------------------------------------------------------------------------------------------

void QZ_View_Rack::receiveMessage(QZ_Object* sender, int type, int value, void* data)
{
    switch (type)
    {
    case QZ_GuiMessage::kModuleSwitched:
        if (data && findUnit(static_cast<const char*>(data)) >= 0)
            setUnitState(static_cast<const char*>(data), value);
        break;
    case QZ_GuiMessage::kPaneEmbedToLayerReply:
        QZ_LayeredViews::embed(*this, sender, static_cast<std::uint32_t>(value), "QZ_Message_PaneEmbedToLayerReply ");
        break;
    case QZ_GuiMessage::kTextEntered: invalidate(); break;
    case QZ_GuiMessage::kViewInitialized:
        if (hideOnInit)
            setVisible(false, kAllLayers, false);
        break;
    case QZ_GuiMessage::kHighlightName:
        // The rack's own selection brings its unit into view itself, once.
        if (sender != this && value >= 1 && scrollMode >= kScrollAuto)
        {
            const int i = findUnit(static_cast<const char*>(data));
            if (i >= 0)
                bringUnitIntoView(i);
        }
        break;
    case QZ_GuiMessage::kLayerChangeRequest:
    {
        const int i = findUnit(static_cast<const char*>(data));
        if (i >= 0)
            if (auto* member = dynamic_cast<QZ_ViewControl*>(sender))
                member->setLayerMask(unitBit(i));
        break;
    }
    default: break;
    }
    QZ_ViewControl::receiveMessage(sender, type, value, data);
}

// --- skin lines -----------------------------------------------------------------------------------------------

void QZ_View_Rack::writeControl(std::FILE* file)
{
    QZ_ViewControl::writeControl(file);
    if (!file)
        return;
    for (int id = 0; id < numLayers; ++id)
        std::fprintf(file, "\nPROPERTY control='%s' name='layer' id='%d' value='%s'", name, id, unitNames[id]);
    if (movable)
        std::fprintf(file, "\nPROPERTY control='%s' name='movable' id='0' value='YES'", name);
    if (hideOnInit)
        std::fprintf(file, "\nPROPERTY control='%s' name='hideOnInit' id='0' value='YES'", name);
    if (!allowSwapping)
        std::fprintf(file, "\nPROPERTY control='%s' name='allowSwapping' id='0' value='NO'", name);
}

void QZ_View_Rack::setProperty(const char* propertyName, int id, const char* value)
{
    QZ_ViewControl::setProperty(propertyName, id, value);
    if (!propertyName)
        return;
    if (!value)
        value = "";
    if (std::strcmp(propertyName, "layer") == 0)
    {
        // Unit ids index 32 name buffers and the bits of a 32-bit mask.
        if (id < 0 || id >= kMaxUnits)
        {
            QZ_STD::trace("WARNING: %s: unit id %d refused, a rack has units 0 to %d", name, id, kMaxUnits - 1);
            return;
        }
        if (id >= numLayers)
            numLayers = static_cast<std::uint8_t>(id + 1);
        QZ_STD::Strncpy(unitNames[id], value, sizeof unitNames[id]);
    }
    else if (std::strcmp(propertyName, "movable") == 0)
    {
        if (std::strcmp(value, "YES") == 0)
            movable = true;
    }
    else if (std::strcmp(propertyName, "hideOnInit") == 0)
    {
        if (std::strcmp(value, "YES") == 0)
            hideOnInit = true;
    }
    else if (std::strcmp(propertyName, "allowSwapping") == 0)
    {
        if (std::strcmp(value, "NO") == 0)
            allowSwapping = false;
    }
}

// --- drawing -------------------------------------------------------------------------------------------------

void QZ_View_Rack::draw(QZ_Context* context)
{
    if (!context)
        return;
    QZ_Rect r = bounds;
    if (QZ_Graphic* background = getGraphic(0))
        background->draw(context, r, 1.0f);
    if (QZ_Colour* colour = getColour(kBackground))
    {
        context->setPaint(colour);
        context->fillRect(&r);
    }
    if (QZ_Colour* colour = getColour(kBorder))
    {
        context->setPaint(colour);
        QZ_Rect frame{r.x + 0.5f, r.y + 0.5f, r.w - 1.0f, r.h - 1.0f};
        context->strokeRect(&frame, 0.8f);
    }
    if (QZ_Colour* colour = getColour(kScrollBorder))
    {
        context->setPaint(colour);
        QZ_Rect frame{r.x + 0.5f + r.w - kScrollBarWidth, r.y + 0.5f, static_cast<float>(kScrollBarWidth), r.h - 1.0f};
        context->strokeRect(&frame, 0.8f);
    }
    QZ_Colour* bar = getColour(kScrollBar);
    if (bar && contentHeight > r.h)
    {
        const float f = r.h / contentHeight;
        context->setPaint(bar);
        QZ_Rect thumb{r.x + 0.5f + r.w - 11.0f, r.y + 1.5f - scrollOffset * f, 10.0f, (r.h - 3.0f) * f};
        context->fillRect(&thumb);
    }
}

void QZ_View_Rack::drawEditOverlay(QZ_Context* context)
{
    QZ_ViewControl::drawEditOverlay(context);
    QZ_LayeredViews::drawLayerLabel(*this, context, currentLayer);
}

// The clip is opened and closed here, around this rack's own paint and its children, so it
// stays paired whichever of content and edit frames a caller asks for (a composite layer
// asks for frames only, every frame).
void QZ_View_Rack::drawTree(QZ_Context* context, QZ_Rect* dirty, bool drawContent, bool drawEditFrames,
                            bool siblings)
{
    if (!context || !dirty)
        return;
    const QZ_Rect r = bounds;
    const bool meets = isVisible(true) && !(r.x + r.w < dirty->x || dirty->x + dirty->w < r.x ||
                                            r.y + r.h < dirty->y || dirty->y + dirty->h < r.y);
    if (meets)
    {
        context->pushClip();
        QZ_Rect clip = r;
        context->clipRect(&clip);
    }
    QZ_ViewControl::drawTree(context, dirty, drawContent, drawEditFrames, false);
    if (meets)
        context->popClip();
    if (siblings)
        if (auto* next = dynamic_cast<QZ_ViewControl*>(getNext()))
            next->drawTree(context, dirty, drawContent, drawEditFrames, true);
}
