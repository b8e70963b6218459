// The pane's data model: construction and the three skin types, layers and their names, the
// layer switch through port 0, visibility by layer, adding children, collapsing, the messages
// it answers, its properties, skin lines and cloning.
#include "QZ_View_Pane.h"

#include "QZ_BlendModeNames.h"
#include "QZ_Colour.h"
#include "QZ_Context.h"
#include "QZ_ControlPort.h"
#include "QZ_Graphic.h"
#include "QZ_GuiMessage.h"
#include "QZ_LayeredViews.h"
#include "QZ_PropertyDescriptor.h"
#include "QZ_RectShapes.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"
#include "QZ_Types.h"
#include "QZ_ViewMan.h"
#include "QZ_View_ControlsRegistrar.h"
#include "QZ_View_Interface.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr std::int32_t kLayerTypes[] = {k_integer};
const QZ_PortDefinition kPanePorts[] = {{0, "LayerMem", 1, kLayerTypes}};
const QZ_SlotName kPaneColours[] = {"Background", "Border", "BackHighlight", "Tint"};
enum PaneColour
{
    kBackground,
    kBorder,
    kBackHighlight,
    kTint
};

// One graphic slot per layer; the editor sees only the first ("PaneBackground").
struct LayerGraphicNames
{
    QZ_SlotName names[QZ_View_Pane::kMaxLayers] = {};
    LayerGraphicNames()
    {
        QZ_STD::Strncpy(names[0], "PaneBackground", sizeof names[0]);
        for (int i = 1; i < QZ_View_Pane::kMaxLayers; ++i)
            QZ_STD::snprintf(names[i], sizeof names[i], "PaneBackground%d", i + 1);
    }
};
// Made with the first pane, not when the library loads.
const LayerGraphicNames& layerGraphicNames()
{
    static const LayerGraphicNames names;
    return names;
}

QZ_ViewMan* asViewMan(QZ_Object* object)
{
    return dynamic_cast<QZ_ViewMan*>(object);
}
} // namespace

const ControlTypeInfo QZ_View_Pane::typeInfo{"Pane", 200.0f, 200.0f, 0, &QZ_View_Pane::create, nullptr, 0};
const ControlTypeInfo QZ_View_Pane::collapsibleTypeInfo{
    "CollPane", 200.0f, 200.0f, 0, &QZ_View_Pane::createCollapsible, nullptr, 0};

// --- construction ----------------------------------------------------------------------------------

QZ_ViewControl* QZ_View_Pane::create(QZ_Object* viewMan, const QZ_Rect* bounds)
{
    return new QZ_View_Pane(asViewMan(viewMan), bounds ? *bounds : QZ_Rect{0, 0, 200, 200});
}

QZ_ViewControl* QZ_View_Pane::createCollapsible(QZ_Object* viewMan, const QZ_Rect* bounds)
{
    auto* pane = new QZ_View_Pane(asViewMan(viewMan), bounds ? *bounds : QZ_Rect{0, 0, 200, 200});
    pane->makeCollapsible(true);
    return pane;
}

// The rounded pane shares one "defaultRoundRect" graphic per editor, made on first use.
QZ_ViewControl* QZ_View_Pane::createRounded(QZ_Object* viewMan, const QZ_Rect* bounds)
{
    QZ_ViewMan* owner = asViewMan(viewMan);
    auto* pane = new QZ_View_Pane(owner, bounds ? *bounds : QZ_Rect{0, 0, 200, 200});
    if (!owner)
        return pane;
    QZ_Graphic* shared = owner->getGraphic("defaultRoundRect");
    if (!shared)
    {
        auto* roundRect = new QZ_RoundRect(owner, 0);
        roundRect->setName("defaultRoundRect");
        if (QZ_Colour* background = owner->getColour("defaultBackground"))
            roundRect->setColour(0, background);
        if (QZ_Colour* border = owner->getColour("defaultBorder"))
            roundRect->setColour(1, border);
        owner->addGraphic(roundRect);
        shared = roundRect;
    }
    pane->setGraphic(shared, 0);
    return pane;
}

QZ_View_Pane::QZ_View_Pane(QZ_ViewMan* owner, const QZ_Rect& r) : QZ_ViewControl(owner, r)
{
    QZ_STD::snprintf(name, sizeof name, "Pane %d", objectId);
    container = true;
    numLayers = 1;
    currentLayer = 0;
    factory = &QZ_View_Pane::create;
    for (int i = 0; i < kMaxLayers; ++i)
        QZ_STD::snprintf(layerNames[i], sizeof layerNames[i], "Layer %d", i + 1);
    init(0, 1, kPanePorts, 0, nullptr, 4, kPaneColours, kMaxLayers, layerGraphicNames().names, false);
    // The editor and the base skin writer see the first layer's graphic only.
    numGraphics = 1;
}

QZ_View_Pane::~QZ_View_Pane()
{
    delete offscreen;
    offscreen = nullptr;
}

const ControlTypeInfo* QZ_View_Pane::getControlTypeInfo() const
{
    return collapsible ? &collapsibleTypeInfo : &typeInfo;
}

QZ_Graphic* QZ_View_Pane::getLayerGraphic(int i) const
{
    return graphics && i >= 0 && i < kMaxLayers ? graphics[i] : nullptr;
}

void QZ_View_Pane::setGraphic(QZ_Graphic* graphic, int /*i*/)
{
    if (!graphics)
        return;
    graphics[currentLayer] = graphic;
    if (graphic)
        graphic->load(0.0f);
    invalidate();
}

// --- layers ------------------------------------------------------------------------------------------

void QZ_View_Pane::setParameterValue(int port, float* value)
{
    QZ_ViewControl::setParameterValue(port, value);
    if (port != 0 || !value)
        return;
    // Out of range (and NaN) falls back to the first layer.
    const float v = *value;
    const int newLayer = v >= 0.0f && v < static_cast<float>(getNumLayers()) ? static_cast<int>(v) : 0;
    if (collapsible)
        applyCollapseRule(layerNames[newLayer]);
    QZ_ViewControl* first = firstChildControl();
    if (first)
        first->setVisible(false, layerBit(currentLayer), true);
    currentLayer = static_cast<std::uint8_t>(newLayer);
    if (first)
        first->setVisible(visible, layerBit(newLayer), true);
    sendMessage(QZ_GuiKind::kViewControl, QZ_GuiMessage::kPaneLayerSwitched, newLayer, nullptr);
    invalidate();
}

void QZ_View_Pane::setLayer(int i)
{
    float value = static_cast<float>(i);
    QZ_View_Interface* core = viewMan ? viewMan->getViewInterface() : nullptr;
    if (core && numPorts > 0 && ports[0].ParamInfo)
        core->view_setParameter(ports[0].ParamInfo->ParamID, &value);
    setParameterValue(0, &value);
}

const char* QZ_View_Pane::getLayerName(int i) const
{
    return i >= 0 && i < kMaxLayers ? layerNames[i] : nullptr;
}

void QZ_View_Pane::addLayer()
{
    if (numLayers >= kMaxLayers)
    {
        QZ_STD::trace("WARNING: %s has %d layers already, no layer added", name, kMaxLayers);
        return;
    }
    const int old = numLayers;
    numLayers = static_cast<std::uint8_t>(old + 1);
    setLayer(old);
}

void QZ_View_Pane::setLayerName(int i, const char* text)
{
    if (i < 0 || i >= kMaxLayers)
    {
        QZ_STD::trace("WARNING: %s has no layer %d, name ignored", name, i);
        return;
    }
    QZ_STD::Strncpy(layerNames[i], text ? text : "", sizeof layerNames[i]);
    if (i == currentLayer)
        setLayer(i);
}

void QZ_View_Pane::applyCollapseRule(const char* layerName)
{
    QZ_ViewControl* parent = parentControl();
    const bool collapse = layerName && std::strcmp(layerName, "-") == 0;
    if (parent)
    {
        QZ_Rect p = parent->getBounds();
        const float bottom = bounds.y + bounds.h;
        if (collapse && p.y + p.h > bottom - 5.0f)
        {
            parent->invalidate();
            p.h -= bounds.h;
            parent->setBounds(p);
        }
        else if (!collapse && bottom - 5.0f > p.y + p.h)
        {
            p.h += bounds.h;
            parent->setBounds(p);
            parent->invalidate();
        }
    }
    collapsed = collapse;
}

// --- visibility and children ---------------------------------------------------------------------

void QZ_View_Pane::setVisible(bool on, std::uint32_t layers, bool siblings)
{
    if (aboveOverlays)
        QZ_STD::trace("Above Overlays setVisible");
    if (hideOnInit && siblings)
    {
        setVisible(false, layers, false);
        if (QZ_ViewControl* next = nextControl())
            next->setVisible(on, layers, true);
        return;
    }
    if (layers & layerMask)
    {
        if (aboveOverlays && visible != on && viewMan)
            viewMan->changeModalCount(on);
        if (visible && !on)
            invalidate();
        state &= ~QZ_ControlState::kSelected;
        visible = on;
    }
    if (QZ_ViewControl* first = firstChildControl())
    {
        const std::uint32_t bit = layerBit(currentLayer);
        first->setVisible(false, ~bit, true);
        first->setVisible(visible, bit, true);
    }
    if (siblings)
        if (QZ_ViewControl* next = nextControl())
            next->setVisible(on, layers, true);
    invalidate();
}

void QZ_View_Pane::addControl(QZ_ViewControl* child, std::uint32_t layers, bool relative)
{
    if (!child)
        return;
    if (layers == kAllLayers)
        layers = layerBit(currentLayer);
    QZ_ViewControl::addControl(child, layers, relative);
    if (!visible || !(layers & layerBit(currentLayer)))
        child->setVisible(false, kAllLayers, false);
}

// --- messages --------------------------------------------------------------------------------------

void QZ_View_Pane::receiveMessage(QZ_Object* sender, int type, int value, void* data)
{
    switch (type)
    {
    case QZ_GuiMessage::kPaneEmbedToLayerReply:
        QZ_LayeredViews::embed(*this, sender, static_cast<std::uint32_t>(value), "");
        break;
    case QZ_GuiMessage::kTextEntered:
        if (data && data == layerNames[currentLayer])
            invalidate();
        break;
    case QZ_GuiMessage::kViewInitialized:
        if (hideOnInit)
            setVisible(false, kAllLayers, false);
        break;
    case QZ_GuiMessage::kHighlightName:
    {
        const char* text = static_cast<const char*>(data);
        bool matched = false;
        if (colours && colours[kBackHighlight])
        {
            for (int i = 0; i < numLayers && text; ++i)
            {
                if (std::strncmp(layerNames[i], text, sizeof layerNames[i]) != 0)
                    continue;
                if (value == 0)
                    highlightLayer = kNoHighlight;
                else if (i == 0)
                    highlightLayer = 1;
                else
                {
                    highlightLayer = i;
                    if (i != currentLayer)
                        setLayer(i);
                }
                if (isVisible(true))
                    invalidate();
                matched = true;
            }
        }
        else if (text && numLayers > 1 && value != 0)
        {
            for (int i = 0; i < numLayers; ++i)
                if (std::strncmp(layerNames[i], text, sizeof layerNames[i]) == 0)
                {
                    if (i != currentLayer)
                        setLayer(i);
                    matched = true;
                }
        }
        if (!visible && matched)
            if (QZ_ViewControl* parent = parentControl())
                parent->receiveMessage(this, QZ_GuiMessage::kRevealChild, 0, nullptr);
        break;
    }
    case QZ_GuiMessage::kRevealChild:
    {
        auto* child = dynamic_cast<QZ_ViewControl*>(sender);
        if (!child)
            break;
        const std::uint32_t mask = child->getLayerMask();
        if (mask & layerBit(currentLayer))
            break;
        int target = 0;
        for (int i = 0; i < numLayers; ++i)
            if (mask & layerBit(i))
            {
                target = i;
                break;
            }
        // The child on the way from the focus control up to this pane must stay visible.
        QZ_ViewControl* onTheWay = nullptr;
        for (QZ_Tree* node = viewMan ? viewMan->getFocusControl() : nullptr; node; node = node->getParent())
            if (node->getParent() == this)
            {
                onTheWay = dynamic_cast<QZ_ViewControl*>(node);
                break;
            }
        if (onTheWay && !(onTheWay->getLayerMask() & layerBit(target)))
            QZ_STD::trace("Can not switch layer because current control would become invisible");
        else
            setLayer(target);
        break;
    }
    default: break;
    }
    QZ_ViewControl::receiveMessage(sender, type, value, data);
}

// --- properties and skin lines ---------------------------------------------------------------------

int QZ_View_Pane::getProperties(QZ_PropertyDescriptor* table)
{
    using D = QZ_PropertyDescriptor;
    int n = QZ_ViewControl::getProperties(table);
    table[n++] = {D::kInt, "BlendMode", QZ_BlendModeNames, &blendMode, 0, 10, 0, 1, 0};
    table[n++] = {D::kFloat, "Inset", nullptr, &inset, 0, 10, 0, 1, 0};
    table[n++] = {D::kFloat, "Radius", nullptr, &radius, 0, 30, 0, 0.1f, 0};
    table[n++] = {D::kBool, "useOffscreen", nullptr, &useOffscreen, 0, 1, 0, 1, 0};
    table[n++] = {D::kBool, "keepOffscreenCached", nullptr, &keepOffscreenCached, 0, 1, 1, 1, 0};
    table[n++] = {D::kBool, "filtersOnBackground", nullptr, &filtersOnBackground, 0, 1, 1, 1, 0};
    table[n++] = {D::kBool, "isAboveOverlays", nullptr, &aboveOverlays, 0, 1, 1, 1, 0};
    table[n++] = {D::kInt, "Z Layer", nullptr, &overlayLevel, 0, 127, 0, 1, 0};
    table[n++] = {D::kBool, "clickThrough", nullptr, &clickThrough, 0, 1, 0, 1, 0};
    table[n++] = {D::kBool, "disableStandardMenu", nullptr, &disableStandardMenu, 0, 1, 0, 1, 0};
    return n;
}

void QZ_View_Pane::writeControl(std::FILE* file)
{
    QZ_ViewControl::writeControl(file);
    if (!file || !getControlTypeInfo())
        return;
    for (int id = 0; id < numLayers; ++id)
    {
        std::fprintf(file, "\nPROPERTY control='%s' name='layer' id='%d' value='%s'", name, id, layerNames[id]);
        if (id > 0)
            if (QZ_Graphic* graphic = getLayerGraphic(id))
                std::fprintf(file, "\nPROPERTY control='%s' name='graphics' id='%d' value='%s'", name, id,
                             graphic->getName());
    }
    const struct
    {
        bool set;
        const char* key;
    } flags[] = {{movable, "movable"},
                 {hideOnInit, "hideOnInit"},
                 {rackMember, "RackMember"},
                 {clickThrough, "clickThrough"},
                 {disableStandardMenu, "disableStandardMenu"}};
    for (const auto& flag : flags)
        if (flag.set)
            std::fprintf(file, "\nPROPERTY control='%s' name='%s' id='0' value='YES'", name, flag.key);
}

void QZ_View_Pane::setProperty(const char* propertyName, int id, const char* value)
{
    QZ_ViewControl::setProperty(propertyName, id, value);
    if (!propertyName)
        return;
    if (!value)
        value = "";
    const bool yes = std::strcmp(value, "YES") == 0;
    if (std::strcmp(propertyName, "layer") == 0)
    {
        // Layer ids index 32 name buffers, 32 graphic slots and the bits of a 32-bit mask.
        if (id < 0 || id >= kMaxLayers)
        {
            QZ_STD::trace("WARNING: %s: layer id %d refused, a pane has layers 0 to %d", name, id, kMaxLayers - 1);
            return;
        }
        if (id >= numLayers)
            numLayers = static_cast<std::uint8_t>(id + 1);
        QZ_STD::Strncpy(layerNames[id], value, sizeof layerNames[id]);
        if (collapsible && id == currentLayer)
            applyCollapseRule(layerNames[id]);
        QZ_View_Interface* core = viewMan ? viewMan->getViewInterface() : nullptr;
        if (core && numPorts > 0 && ports[0].ParamInfo)
            if (float* current = core->getParameterValuePointer(ports[0].ParamInfo->ParamID))
                if (*current == static_cast<float>(id))
                    setParameterValue(0, current);
    }
    else if (std::strcmp(propertyName, "graphics") == 0)
    {
        // The base reads slot 0; the other layers' graphics are the pane's own.
        if (id >= 1 && id < kMaxLayers && graphics)
        {
            graphics[id] = std::strcmp(value, "none") == 0 || !viewMan ? nullptr : viewMan->getGraphic(value);
            if (graphics[id])
                graphics[id]->load(0.0f);
        }
    }
    else if (std::strcmp(propertyName, "movable") == 0)
        movable = movable || yes;
    else if (std::strcmp(propertyName, "hideOnInit") == 0)
        hideOnInit = hideOnInit || yes;
    else if (std::strcmp(propertyName, "RackMember") == 0)
        rackMember = rackMember || yes;
    else if (std::strcmp(propertyName, "clickThrough") == 0)
        clickThrough = clickThrough || yes;
    else if (std::strcmp(propertyName, "disableStandardMenu") == 0)
        disableStandardMenu = disableStandardMenu || yes;
    else if (std::strcmp(propertyName, "OScache") == 0)
    {
        if (std::strcmp(value, "NO") == 0)
            keepOffscreenCached = false;
    }
    else if (std::strcmp(propertyName, "FxOnback") == 0)
    {
        if (std::strcmp(value, "NO") == 0)
            filtersOnBackground = false;
    }
}

// --- cloning ------------------------------------------------------------------------------------------

QZ_ViewControl* QZ_View_Pane::clone(bool siblings, QZ_ViewControl* newParent, float dx, float dy)
{
    QZ_ViewControl* made = QZ_ViewControl::clone(siblings, newParent, dx, dy);
    auto* copy = dynamic_cast<QZ_View_Pane*>(made);
    if (!copy)
        return made;
    copy->setLayerName(0, layerNames[0]);
    for (int i = 1; i < numLayers; ++i)
    {
        copy->addLayer();
        copy->setLayerName(i, layerNames[i]);
    }
    copy->rackMember = rackMember;
    if (collapsible)
        copy->makeCollapsible(true);
    return made;
}
