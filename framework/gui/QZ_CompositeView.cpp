// The composite view's data model: construction and its images, layers, children, messages,
// mouse forwarding, the graphic that shows it, its menus and its skin lines.
#include "QZ_CompositeView.h"

#include "QZ_BlendModeNames.h"
#include "QZ_Colour.h"
#include "QZ_CompositeGraphic.h"
#include "QZ_Context.h"
#include "QZ_ControlPort.h"
#include "QZ_GuiMessage.h"
#include "QZ_MenuItem.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"
#include "QZ_Types.h"
#include "QZ_ViewMan.h"
#include "QZ_View_ControlsRegistrar.h"
#include "QZ_View_Pane.h"

#include <cstring>

namespace
{
constexpr std::int32_t kAnimTypes[] = {k_float};
const QZ_PortDefinition kCompositePorts[] = {{0, "Anim", 1, kAnimTypes}};
const QZ_SlotName kCompositeColours[] = {"CompositeViewBackground", "Text", "Highlight"};
const QZ_SlotName kCompositeGraphics[] = {"Alpha", "Shape"};
enum CompositeColour
{
    kBackground,
    kText,
    kHighlight
};
constexpr int kGroupView = 5;

struct EffectRecord
{
    int count;
    const char* names[4];
};
const EffectRecord kEffects[QZ_CompositeView::kNumEffects] = {
    {0, {}},
    {4, {"size", "offset-x", "offset-y", "alpha"}},
    {2, {"blur", "direction"}},
    {1, {"sharpen"}},
    {1, {"strength"}},
    {3, {"hue", "saturation", "value"}},
    {3, {"hue", "saturation", "value"}},
    {3, {"blur", "curve", "alpha"}},
};

// The index of a name in a table ended by an empty entry, or -1.
int indexOf(const char (*names)[32], const char* value)
{
    for (int i = 0; names[i][0]; ++i)
        if (std::strcmp(names[i], value) == 0)
            return i;
    return -1;
}

const char* nameOf(const char (*names)[32], int count, int index)
{
    return index >= 0 && index < count ? names[index] : "";
}

QZ_Rect imageRect(const QZ_Rect& bounds)
{
    return QZ_Rect{0.0f, 0.0f, static_cast<float>(QZ_View_Pane::pixelSize(bounds.w)),
                   static_cast<float>(QZ_View_Pane::pixelSize(bounds.h))};
}
} // namespace

const char QZ_CompositeView::kMaskModeNames[kNumMaskModes + 1][32] = {"normal",    "masked",    "behind", "mask only",
                                                                      "intersect", "cut out", ""};
const char QZ_CompositeView::kEffectNames[kNumEffects + 1][32] = {"none",  "shadow", "blur", "sharpen", "noise",
                                                                  "tint",  "HSV",    "bump", ""};

int QZ_CompositeView::getEffectParameterCount(int effect)
{
    return effect >= 0 && effect < kNumEffects ? kEffects[effect].count : 0;
}

const char* QZ_CompositeView::getEffectParameterName(int effect, int parameter)
{
    if (parameter < 0 || parameter >= getEffectParameterCount(effect))
        return nullptr;
    return kEffects[effect].names[parameter];
}

const ControlTypeInfo QZ_CompositeView::typeInfo{
    "CompositeView", 128.0f, 128.0f, 0, &QZ_CompositeView::create, nullptr, 0};

QZ_ViewControl* QZ_CompositeView::create(QZ_Object* viewMan, const QZ_Rect* bounds)
{
    return new QZ_CompositeView(dynamic_cast<QZ_ViewMan*>(viewMan), bounds ? *bounds : QZ_Rect{0, 0, 128, 128});
}

QZ_CompositeView::QZ_CompositeView(QZ_ViewMan* owner, const QZ_Rect& r) : QZ_ViewControl(owner, r)
{
    QZ_STD::snprintf(name, sizeof name, "CompositeView %d", objectId);
    container = true;
    numLayers = 1;
    currentLayer = 0;
    factory = &QZ_CompositeView::create;
    for (int i = 0; i < kMaxLayers; ++i)
        QZ_STD::snprintf(layers[i].name, sizeof layers[i].name, "Layer %d", i + 1);
    init(0, 1, kCompositePorts, 0, nullptr, 3, kCompositeColours, 2, kCompositeGraphics, true);
    if (!getColour(kText) && viewMan)
        setColour(viewMan->getColour("black"), kText);

    if (!viewMan)
        return;
    const QZ_Rect size = imageRect(bounds);
    composite = viewMan->createOffScreenContext(size);
    layerImage = viewMan->createOffScreenContext(size);
    scratch = viewMan->createOffScreenContext(size);
    maskImage = viewMan->createOffScreenContext(size);
    // A placeholder until the first composition clears it.
    if (composite)
    {
        composite->setColourRGBA(0.5f, 0.5f, 0.5f, 1.0f);
        composite->setFontSize(40.0f);
        QZ_Rect all{0.0f, 0.0f, size.w, size.h};
        composite->drawText("Hello World", &all, 1, 1);
    }
}

QZ_CompositeView::~QZ_CompositeView()
{
    if (compositeGraphic)
        compositeGraphic->setView(nullptr);
    compositeGraphic = nullptr;
    delete composite;
    delete layerImage;
    delete scratch;
    delete maskImage;
}

// --- layers and children -----------------------------------------------------------------------------

void QZ_CompositeView::setLayer(int i)
{
    if (i < 0 || i >= kMaxLayers)
        return;
    currentLayer = static_cast<std::uint8_t>(i);
    sendMessage(QZ_GuiKind::kViewControl, QZ_GuiMessage::kPaneLayerSwitched, i, nullptr);
    showInspector();
    invalidate();
}

const char* QZ_CompositeView::getLayerName(int i) const
{
    return i >= 0 && i < kMaxLayers ? layers[i].name : nullptr;
}

void QZ_CompositeView::addLayer()
{
    if (numLayers >= kMaxLayers)
    {
        QZ_STD::trace("WARNING: %s has %d layers already, no layer added", name, kMaxLayers);
        return;
    }
    const int old = numLayers;
    numLayers = static_cast<std::uint8_t>(old + 1);
    setLayer(old);
    showInspector();
}

void QZ_CompositeView::addControl(QZ_ViewControl* child, std::uint32_t layerBits, bool relative)
{
    if (!child)
        return;
    if (layerBits == kAllLayers)
        layerBits = 1u << (currentLayer & 31u);
    QZ_ViewControl::addControl(child, layerBits, relative);
    if (!visible)
        child->setVisible(false, kAllLayers, false);
}

void QZ_CompositeView::boundsChanged()
{
    const int w = QZ_View_Pane::pixelSize(bounds.w);
    const int h = QZ_View_Pane::pixelSize(bounds.h);
    if (!composite || (composite->getWidth() == w && composite->getHeight() == h))
        return;
    for (QZ_Context* image : {composite, layerImage, scratch, maskImage})
        if (image)
            image->setSize(w, h);
    // Only a view that publishes a graphic has one to rebind.
    if (compositeGraphic || compositeGraphicName[0])
        createCompositeGraphic();
}

// --- the graphic ---------------------------------------------------------------------------------------

void QZ_CompositeView::createCompositeGraphic()
{
    if (!viewMan)
        return;
    if (!compositeGraphic)
    {
        QZ_Graphic* named = viewMan->getGraphic(compositeGraphicName);
        if (named)
        {
            compositeGraphic = dynamic_cast<QZ_CompositeGraphic*>(named);
            if (!compositeGraphic)
            {
                QZ_STD::trace("WARNING: %s: graphic %s is no composite graphic", name, compositeGraphicName);
                return;
            }
        }
        else
        {
            compositeGraphic = new QZ_CompositeGraphic(viewMan, 0);
            viewMan->addGraphic(compositeGraphic);
        }
    }
    compositeGraphic->setName(compositeGraphicName);
    compositeGraphic->setView(this);
    compositeGraphic->setWidth(bounds.w);
    compositeGraphic->setHeight(bounds.h);
}

// --- messages, mouse and timer --------------------------------------------------------------------------

void QZ_CompositeView::receiveMessage(QZ_Object* sender, int type, int value, void* data)
{
    if (type == QZ_GuiMessage::kTextEntered && !compositeGraphic && data && data == compositeGraphicName)
    {
        QZ_STD::trace("we gotta create a CompositeGrphic!");
        createCompositeGraphic();
    }
    else if (type == QZ_GuiMessage::kValueEdited)
        setLayer(currentLayer);
    QZ_ViewControl::receiveMessage(sender, type, value, data);
}

void QZ_CompositeView::mouseDoubleClick(const QZ_Point& /*point*/, int /*modifiers*/)
{
    QZ_STD::trace("YEAH... doubleclick!!!\n");
}

bool QZ_CompositeView::mouseDown(const QZ_Point& point, int modifiers)
{
    if (QZ_ViewControl* parent = parentControl())
        forwardingToParent = parent->mouseDown(point, modifiers);
    return forwardingToParent;
}

void QZ_CompositeView::mouseDrag(const QZ_Point& point)
{
    if (forwardingToParent)
        if (QZ_ViewControl* parent = parentControl())
            parent->mouseDrag(point);
}

void QZ_CompositeView::mouseUp(const QZ_Point& point)
{
    if (!forwardingToParent)
        return;
    if (QZ_ViewControl* parent = parentControl())
        parent->mouseUp(point);
    forwardingToParent = false;
}

void QZ_CompositeView::timer()
{
    if (!dirty)
        return;
    if (compositeGraphic)
        sendMessage(QZ_GuiKind::kViewControl, QZ_GuiMessage::kGraphicChanged, 0, compositeGraphic);
    dirty = false;
}

// --- menus ------------------------------------------------------------------------------------------------

int QZ_CompositeView::buildEditMenu(const QZ_Point& point, bool standalone)
{
    if (!viewMan)
        return 0;
    QZ_ViewMan* v = viewMan;
    beginEditMenu(point, standalone);
    v->addMenuItem(0, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
    char text[64];
    QZ_STD::snprintf(text, sizeof text, "rename %s", layers[currentLayer % kMaxLayers].name);
    v->addMenuItem(0, (4 << 16) | kGroupView, text, 0, QZ_MenuFlags::kOwnedText, nullptr);
    v->addMenuItem(0, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
    v->addMenuItem(0, (6 << 16) | kGroupView, "hasShadow", 0, hasShadow ? QZ_MenuFlags::kChecked : 0u, nullptr);
    if (!compositeGraphic)
        v->addMenuItem(0, (7 << 16) | kGroupView, "add Composite Graphic", 0, 0, nullptr);
    return runEditMenu(standalone);
}

bool QZ_CompositeView::handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry)
{
    if (index == 0)
        return true;
    if (!entry || !viewMan || menuValue != kEditMenuKind || (entry->value & 0xFFFF) != kGroupView)
        return QZ_ViewControl::handleMenuCommand(point, menuValue, index, entry);
    const int k = (entry->value >> 16) & 0xFFFF;
    // The text input writes maxLength characters and a terminator into the 32-byte fields.
    if (k == 4)
    {
        char* layerName = layers[currentLayer % kMaxLayers].name;
        viewMan->beginTextInput(this, kNameSize - 1, layerName, layerName, false);
    }
    else if (k == 6)
        hasShadow = !hasShadow;
    else if (k == 7)
        viewMan->beginTextInput(this, static_cast<int>(sizeof compositeGraphicName) - 1, compositeGraphicName,
                                compositeGraphicName, false);
    return true;
}

// --- skin lines ------------------------------------------------------------------------------------------------

void QZ_CompositeView::writeControl(std::FILE* file)
{
    QZ_ViewControl::writeControl(file);
    if (!file)
        return;
    static const struct
    {
        bool Layer::*flag;
        const char* key;
    } kFlags[] = {{&Layer::enableBaseplaneShadow, "enable_baseplane_shadow"},
                  {&Layer::enableDiffuse, "enable_diffuse"},
                  {&Layer::enableSpecular, "enable_specular"},
                  {&Layer::enableOpacity, "enable_opacity"},
                  {&Layer::enableReflection, "enable_reflection"},
                  {&Layer::enableCastObjectShadow, "enable_cast_object_shadow"}};
    for (int id = 0; id < numLayers; ++id)
    {
        const Layer& L = layers[id];
        std::fprintf(file, "\nPROPERTY control='%s' name='layer' id='%d' value='%s'", name, id, L.name);
        if (L.blendMode != 0)
            std::fprintf(file, "\nPROPERTY control='%s' name='BlendMode' id='%d' value='%s'", name, id,
                         nameOf(QZ_BlendModeNames, 11, L.blendMode));
        if (L.maskMode != 0)
            std::fprintf(file, "\nPROPERTY control='%s' name='MaskMode' id='%d' value='%s'", name, id,
                         nameOf(kMaskModeNames, kNumMaskModes, L.maskMode));
        for (int k = 0; k < kNumEffectSlots; ++k)
        {
            if (L.fxType[k] == 0)
                continue;
            std::fprintf(file, "\nPROPERTY control='%s' name='FX_%d_type' id='%d' value='%s'", name, k, id,
                         nameOf(kEffectNames, kNumEffects, L.fxType[k]));
            for (int j = 0; j < kNumEffectParameters; ++j)
                std::fprintf(file, "\nPROPERTY control='%s' name='FX_%d_param_%d' id='%d' value='%d'", name, k, j + 1,
                             id, L.fxParam[k][j]);
        }
        if (L.rayDepth != 0)
            std::fprintf(file, "\nPROPERTY control='%s' name='rayDepth' id='%d' value='%d'", name, id, L.rayDepth);
        if (L.oversampling != 0)
            std::fprintf(file, "\nPROPERTY control='%s' name='oversampling' id='%d' value='%d'", name, id,
                         L.oversampling);
        for (const auto& f : kFlags)
            if (L.*f.flag)
                std::fprintf(file, "\nPROPERTY control='%s' name='%s' id='%d' value='YES'", name, f.key, id);
    }
    if (compositeGraphic)
        std::fprintf(file, "\nPROPERTY control='%s' name='CompositeGraphic' id='0' value='%s'", name,
                     compositeGraphic->getName());
}

QZ_CompositeView::Layer* QZ_CompositeView::layerForProperty(int id, const char* propertyName)
{
    // Layer ids index 32 records and the bits of a 32-bit mask.
    if (id >= 0 && id < kMaxLayers)
        return &layers[id];
    QZ_STD::trace("WARNING: %s: %s of layer %d refused, a composite view has layers 0 to %d", name, propertyName, id,
                  kMaxLayers - 1);
    return nullptr;
}

void QZ_CompositeView::setProperty(const char* propertyName, int id, const char* value)
{
    QZ_ViewControl::setProperty(propertyName, id, value);
    if (!propertyName)
        return;
    if (!value)
        value = "";
    const auto is = [propertyName](const char* key) { return std::strcmp(propertyName, key) == 0; };
    const auto positive = [value](std::int32_t* field) {
        int v = 0;
        if (QZ_STD::SScanf(value, "%d", &v) == 1 && v >= 1)
            *field = v;
    };

    if (is("CompositeGraphic"))
    {
        if (std::strlen(value) >= sizeof compositeGraphicName)
            QZ_STD::trace("WARNING: %s: graphic name %s cut to %d characters", name, value,
                          static_cast<int>(sizeof compositeGraphicName) - 1);
        QZ_STD::Strncpy(compositeGraphicName, value, sizeof compositeGraphicName);
        createCompositeGraphic();
        return;
    }

    static const char* const kLayerKeys[] = {"layer",          "BlendMode",         "MaskMode",       "rayDepth",
                                             "oversampling",   "enable_baseplane_shadow", "enable_diffuse",
                                             "enable_specular", "enable_opacity",   "enable_reflection",
                                             "enable_cast_object_shadow"};
    bool perLayer = std::strncmp(propertyName, "FX", 2) == 0;
    for (const char* key : kLayerKeys)
        perLayer = perLayer || is(key);
    if (!perLayer)
        return;
    Layer* L = layerForProperty(id, propertyName);
    if (!L)
        return;

    if (is("layer"))
    {
        if (id >= numLayers)
            numLayers = static_cast<std::uint8_t>(id + 1);
        QZ_STD::Strncpy(L->name, value, sizeof L->name);
    }
    else if (is("BlendMode"))
    {
        const int i = indexOf(QZ_BlendModeNames, value);
        if (i > 0)
            L->blendMode = i;
    }
    else if (is("MaskMode"))
    {
        const int i = indexOf(kMaskModeNames, value);
        if (i > 0)
            L->maskMode = i;
    }
    else if (is("rayDepth"))
        positive(&L->rayDepth);
    else if (is("oversampling"))
        positive(&L->oversampling);
    else if (propertyName[0] == 'F')
    {
        char key[32];
        for (int k = 0; k < kNumEffectSlots; ++k)
        {
            QZ_STD::snprintf(key, sizeof key, "FX_%d_type", k);
            if (is(key))
            {
                const int i = indexOf(kEffectNames, value);
                if (i >= 1)
                    L->fxType[k] = i;
                return;
            }
            for (int j = 0; j < kNumEffectParameters; ++j)
            {
                QZ_STD::snprintf(key, sizeof key, "FX_%d_param_%d", k, j + 1);
                if (is(key))
                {
                    positive(&L->fxParam[k][j]);
                    return;
                }
            }
        }
    }
    else if (is("enable_baseplane_shadow"))
        L->enableBaseplaneShadow = true;
    else if (is("enable_diffuse"))
        L->enableDiffuse = true;
    else if (is("enable_specular"))
        L->enableSpecular = true;
    else if (is("enable_opacity"))
        L->enableOpacity = true;
    else if (is("enable_reflection"))
        L->enableReflection = true;
    else if (is("enable_cast_object_shadow"))
        L->enableCastObjectShadow = true;
}
