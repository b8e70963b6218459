// The colour view: drawing the swatch and sliders, editing and checking a skin colour.
#include "QZ_View_ColourView.h"

#include "QZ_Colour.h"
#include "QZ_Context.h"
#include "QZ_ControlPort.h"
#include "QZ_Graphic.h"
#include "QZ_GuiMessage.h"
#include "QZ_MenuItem.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"
#include "QZ_Types.h"
#include "QZ_ViewMan.h"
#include "QZ_View_EditMenus.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr std::int32_t kFloatKinds[] = {k_float};
const QZ_ListenerDefinition kColourListeners[] = {
    {0, "Red", 1, kFloatKinds}, {1, "Green", 1, kFloatKinds}, {2, "Blue", 1, kFloatKinds}, {3, "Alpha", 1, kFloatKinds}};
const QZ_SlotName kColourSlots[] = {"Background"};
const QZ_SlotName kGraphicSlots[] = {"Background"};

constexpr int kPlayMenu = 0;
constexpr int kGroupOwn = 5;
constexpr int kGroupColour = 18;
constexpr int kRename = 1;
constexpr int kNewGradient = 2;
constexpr int kAddElement = 3;
constexpr std::uint32_t kCheckOn = 0x60000;
constexpr std::uint32_t kCheckOff = 0x20000;
// Room around the slider rows in the main editor's pane.
constexpr float kPaneExtraWidth = 156.0f;
constexpr float kPaneExtraHeight = 48.0f;
constexpr float kSliderRowStep = 18.0f;
constexpr int kComponents = 5;
constexpr std::uint32_t kShownLayer = 1;
constexpr std::uint32_t kHiddenLayer = 4;

QZ_Colour* asColour(QZ_Tree* node)
{
    return dynamic_cast<QZ_Colour*>(node);
}

unsigned channelByte(float v)
{
    return static_cast<unsigned>(std::lround(v * 255.0f)) & 0xFFu;
}

// A new element of a gradient at the far end.
void addGradientElement(QZ_ViewMan* viewMan, QZ_Colour* gradient)
{
    auto* element = new QZ_Colour(viewMan, nullptr);
    element->setLocation(1.0f);
    element->setElementColour(true);
    gradient->addChild(element);
}
} // namespace

const ControlTypeInfo QZ_View_ColourView::typeInfo{"ColourView", 100.0f, 100.0f, 0x1700, &QZ_View_ColourView::create,
                                                   nullptr, static_cast<std::int32_t>(sizeof(QZ_View_ColourView))};

QZ_ViewControl* QZ_View_ColourView::create(QZ_Object* parent, const QZ_Rect* bounds)
{
    return new QZ_View_ColourView(dynamic_cast<QZ_ViewMan*>(parent), bounds ? *bounds : QZ_Rect{0, 0, 100, 100});
}

QZ_View_ColourView::QZ_View_ColourView(QZ_ViewMan* owner, const QZ_Rect& r) : QZ_ViewControl(owner, r)
{
    factory = &QZ_View_ColourView::create;
    char text[32];
    QZ_STD::snprintf(text, sizeof text, "ColourView %d", static_cast<int>(objectId));
    setName(text);
    init(0, 0, nullptr, 4, kColourListeners, 1, kColourSlots, 1, kGraphicSlots, false);
}

void QZ_View_ColourView::showColour(QZ_Colour* colour)
{
    editedColour = colour;
    setLabelText(colour ? colour->getName() : "no colour");
    validateColourChange();
    invalidate();
}

void QZ_View_ColourView::publishInfoLine()
{
    if (!viewMan || !editedColour)
        return;
    QZ_ViewInfoLine* line = viewMan->getInfoLine(1);
    if (!line)
        return;
    line->source = this;
    QZ_STD::Strncpy(line->title, editedColour->getName(), sizeof line->title);
    const unsigned rgba = (channelByte(editedColour->getRed()) << 24) | (channelByte(editedColour->getGreen()) << 16) |
                          (channelByte(editedColour->getBlue()) << 8) | channelByte(editedColour->getAlpha());
    QZ_STD::snprintf(line->text, sizeof line->text, "RGBA: %X", rgba);
    viewMan->setInfoLineVisible(1, false);
}

void QZ_View_ColourView::listenerChanged(int i, void* data)
{
    if (editedColour && data && i >= 0 && i < 4)
    {
        const float v = *static_cast<const float*>(data);
        float r = editedColour->getRed(), g = editedColour->getGreen(), b = editedColour->getBlue(),
              a = editedColour->getAlpha();
        (i == 0 ? r : i == 1 ? g : i == 2 ? b : a) = v;
        editedColour->setRGBAFloats(r, g, b, a);
        QZ_STD::trace("changing ColourProperty of %s", editedColour->getName());
        sendMessage(0, QZ_GuiMessage::kColourChanged, 0, editedColour);
        publishInfoLine();
    }
    invalidate();
}

void QZ_View_ColourView::validateColourChange()
{
    if (!editedColour)
        return;
    QZ_STD::trace("validateColourChange()");
    const float components[4] = {editedColour->getRed(), editedColour->getGreen(), editedColour->getBlue(),
                                 editedColour->getAlpha()};
    for (int i = 0; i < 4; ++i)
        if (QZ_ControlPort* port = getListener(i); port && port->owner && port->definition)
        {
            float v = components[i];
            port->owner->setParameterValue(port->definition->index, &v);
        }
    publishInfoLine();
    sendMessage(0, QZ_GuiMessage::kColourChanged, 0, editedColour);
    if (mainEditor)
        layoutSliders();
}

void QZ_View_ColourView::layoutSliders()
{
    if (!viewMan || !editedColour)
        return;
    const float w = bounds.w;
    const int n = editedColour->getNumElements();
    QZ_ViewControl* pane = parentControl();
    if (pane)
    {
        pane->invalidate();
        QZ_Rect r = pane->getBounds();
        r.w = w + kPaneExtraWidth;
        r.h = static_cast<float>(n) * w + kPaneExtraHeight;
        pane->setBounds(r);
        pane->invalidate();
    }
    bounds.h = static_cast<float>(n) * w;

    QZ_ViewControl* root = viewMan->getRootControl();
    auto find = [root](const char* text) {
        return root ? dynamic_cast<QZ_ViewControl*>(root->findObject(text)) : nullptr;
    };
    char text[48];
    QZ_ViewControl* sliderTemplate = find("*i*ColSlider_1_1");
    for (int i = 0; i < n; ++i)
    {
        QZ_Colour* element = editedColour->getElement(i);
        if (!element)
        {
            QZ_STD::trace("no colour for gradient...");
            break;
        }
        if (!sliderTemplate)
            continue;
        for (int j = 0; j < kComponents; ++j)
        {
            QZ_STD::snprintf(text, sizeof text, "*i*ColSlider_%d_%d", i + 1, j + 1);
            QZ_ViewControl* slider = find(text);
            if (!slider)
            {
                slider = sliderTemplate->clone(false, nullptr, 0.0f, 0.0f);
                if (!slider)
                    continue;
                slider->setName(text);
                slider->moveBy(0.0f, static_cast<float>(i) * w + static_cast<float>(j) * kSliderRowStep, false, false);
            }
            if (auto* field = dynamic_cast<QZ_View_EditMenus*>(slider))
                field->bindColourComponent(this, element, j);
            slider->setLayerMask(kShownLayer);
        }
    }
    for (int i = n; i < kMaxSliderRows; ++i)
        for (int j = 0; j < kComponents; ++j)
        {
            QZ_STD::snprintf(text, sizeof text, "*i*ColSlider_%d_%d", i + 1, j + 1);
            QZ_ViewControl* slider = find(text);
            if (!slider)
                break;
            if (auto* field = dynamic_cast<QZ_View_EditMenus*>(slider))
                field->bindColourComponent(nullptr, nullptr, j);
            slider->setLayerMask(i == 0 ? kShownLayer : kHiddenLayer);
        }
    if (pane && pane->isVisible())
        pane->setVisible(true, 0xFFFFFFFFu, false);
}

void QZ_View_ColourView::receiveMessage(QZ_Object* sender, int type, int value, void* data)
{
    switch (type)
    {
    case QZ_GuiMessage::kColourChanged:
        if (data && data == editedColour)
            invalidate();
        break;
    case QZ_GuiMessage::kColourListed:
        if (auto* colour = dynamic_cast<QZ_Colour*>(sender);
            colour && data && viewMan && colour->isMutable() && !colour->isElementColour())
            viewMan->addMenuItem(*static_cast<const int*>(data), kGroupColour, colour->getName(), 0, 0, colour);
        break;
    case QZ_GuiMessage::kColourViewSelectColour:
    {
        if (value >= 0)
        {
            sourceSlot = value;
            sourceControl = dynamic_cast<QZ_ViewControl*>(sender);
            QZ_STD::trace("%s QZ_GuiMessage::kColourViewSelectColour for %s colour %d", name,
                          sourceControl ? sourceControl->getName() : "", value);
        }
        else if (!isBound() && !mainEditor)
            return;
        auto* colour = static_cast<QZ_Colour*>(data);
        if (colour)
        {
            if (colour->isMutable() || !isBound() || !mainEditor)
                showColour(colour);
        }
        else if (value == 1)
            showColour(nullptr);
        break;
    }
    case QZ_GuiMessage::kControlDeleted: // a disposed control goes: it no longer waits for an answer
        if (sender && sender == sourceControl)
            sourceControl = nullptr;
        break;
    case QZ_GuiMessage::kTextEntered: // the rename ended: the name must stay skin-safe
        if (editedColour && data == editedColour->getNameBuffer())
        {
            char text[QZ_GuiObject::kNameSize];
            QZ_STD::Strncpy(text, editedColour->getName(), sizeof text);
            editedColour->setName(text);
            setLabelText(editedColour->getName());
            invalidate();
            return;
        }
        break;
    default:
        break;
    }
    QZ_ViewControl::receiveMessage(sender, type, value, data);
}

bool QZ_View_ColourView::mouseDown(const QZ_Point& point, int modifiers)
{
    if (!viewMan)
        return false;
    if ((!isBound() || mainEditor) && modifiers == 0 && editedColour)
    {
        sendMessage(0, QZ_GuiMessage::kColourViewSelectColour, -1, editedColour);
        return false;
    }
    viewMan->beginMenu(this, point, kPlayMenu);
    viewMan->addMenuItem(0, kGroupColour, "create new Colour", 0, 0, nullptr);
    viewMan->addMenuItem(0, (kNewGradient << 16) | kGroupOwn, "create new Gradient", 0, 0, nullptr);
    viewMan->addMenuItem(0, 0, nullptr, 0, QZ_MenuFlags::kSeparator, nullptr);
    if (editedColour)
    {
        char text[64];
        QZ_STD::snprintf(text, sizeof text, "Rename %s", editedColour->getName());
        viewMan->addMenuItem(0, (kRename << 16) | kGroupOwn, text, 0, QZ_MenuFlags::kOwnedText, nullptr);
        if (editedColour->isGradient())
            viewMan->addMenuItem(0, (kAddElement << 16) | kGroupOwn, "add Gradient Element", 0, 0, nullptr);
        viewMan->addMenuItem(0, 0, nullptr, 0, QZ_MenuFlags::kSeparator, nullptr);
    }
    int menu = 0;
    sendMessage(QZ_GuiKind::kColour, QZ_GuiMessage::kEcho, QZ_GuiMessage::kColourListed, &menu);
    return viewMan->runMenu();
}

void QZ_View_ColourView::mouseWheel(float amount, int /*modifiers*/)
{
    if (!viewMan || isBound() || mainEditor)
        return;
    QZ_Colour* colour = nullptr;
    if (amount > 0.0f)
        colour = editedColour ? asColour(editedColour->getNext()) : viewMan->getColour(nullptr);
    else if (amount < 0.0f)
    {
        if (editedColour)
            colour = asColour(editedColour->getPrev());
        else
            for (QZ_Colour* c = viewMan->getColour(nullptr); c; c = asColour(c->getNext()))
                colour = c;
    }
    else
        return;
    showColour(colour);
    if (colour && !isBound())
        sendMessage(0, QZ_GuiMessage::kColourViewSelectColour, -1, colour);
}

bool QZ_View_ColourView::handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry)
{
    if (index == 0)
        return true;
    if (!entry || !viewMan)
        return QZ_ViewControl::handleMenuCommand(point, menuValue, index, entry);
    const int group = entry->value & 0xFFFF;
    const int n = static_cast<int>(static_cast<std::uint32_t>(entry->value) >> 16);

    if (menuValue == kPlayMenu && group == kGroupColour)
    {
        auto* colour = static_cast<QZ_Colour*>(entry->target);
        if (!colour)
        {
            colour = new QZ_Colour(viewMan, nullptr);
            viewMan->addColour(colour);
        }
        showColour(colour);
        if (!isBound() && !mainEditor)
            sendMessage(0, QZ_GuiMessage::kColourViewSelectColour, -1, colour);
        if (sourceControl)
            sourceControl->receiveMessage(this, QZ_GuiMessage::kColourChosen, sourceSlot, colour);
        return true;
    }
    if (menuValue == kPlayMenu && group == kGroupOwn)
    {
        switch (n)
        {
        case kRename:
            if (editedColour)
                viewMan->beginTextInput(this, QZ_GuiObject::kNameSize - 1, editedColour->getNameBuffer(),
                                        editedColour->getNameBuffer(), false);
            break;
        case kNewGradient:
        {
            auto* gradient = new QZ_Colour(viewMan, "GRADIENT");
            viewMan->addColour(gradient);
            showColour(gradient);
            gradient->setRGBAFloats(1.0f, 1.0f, 1.0f, 1.0f);
            addGradientElement(viewMan, gradient);
            validateColourChange();
            invalidate();
            break;
        }
        case kAddElement:
            if (editedColour)
            {
                addGradientElement(viewMan, editedColour);
                if (auto* added = editedColour->getElement(editedColour->getNumElements() - 1))
                    QZ_STD::trace("adding colour %s to %s", added->getName(), editedColour->getName());
                validateColourChange();
                invalidate();
            }
            break;
        default:
            break;
        }
    }
    else if (menuValue == kEditMenuKind && group == kGroupOwn && n == 1)
        mainEditor = !mainEditor;
    return QZ_ViewControl::handleMenuCommand(point, menuValue, index, entry) || group == kGroupOwn;
}

int QZ_View_ColourView::buildEditMenu(const QZ_Point& point, bool standalone)
{
    beginEditMenu(point, standalone);
    viewMan->addMenuItem(0, 0, nullptr, 0, QZ_MenuFlags::kSeparator, nullptr);
    viewMan->addMenuItem(0, (1 << 16) | kGroupOwn, "MainEditor", 0, mainEditor ? kCheckOn : kCheckOff, nullptr);
    return runEditMenu(standalone);
}

void QZ_View_ColourView::draw(QZ_Context* context)
{
    if (!context)
        return;
    QZ_Rect r{bounds.x + 1.0f, bounds.y + 1.0f, bounds.w - 2.0f, bounds.h - 2.0f};
    if (QZ_Graphic* background = getGraphic(0))
        background->drawState(context, bounds, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
    else
    {
        context->setColourHex(0x000000FFu);
        context->fillRect(&r);
        context->setColourHex(0xFFFFFFFFu);
        QZ_Rect quarter{r.x, r.y, r.w / 2.0f, r.h / 2.0f};
        context->fillRect(&quarter);
        quarter = {r.x + r.w / 2.0f, r.y + r.h / 2.0f, r.w / 2.0f, r.h / 2.0f};
        context->fillRect(&quarter);
    }
    if (QZ_Colour* background = getColour(0))
    {
        context->setPaint(background);
        context->fillRect(&r);
    }
    if (editedColour)
    {
        context->setPaint(editedColour);
        context->fillRect(&r);
    }
}

void QZ_View_ColourView::writeControl(std::FILE* file)
{
    QZ_ViewControl::writeControl(file);
    if (!file)
        return;
    if (editedColour)
        std::fprintf(file, "\nPROPERTY control='%s' name='editColour' id='0' value='%s'", name, editedColour->getName());
    if (mainEditor)
        std::fprintf(file, "\nPROPERTY control='%s' name='MainEditor' id='0' value='YES'", name);
}

void QZ_View_ColourView::setProperty(const char* propertyName, int id, const char* value)
{
    QZ_ViewControl::setProperty(propertyName, id, value);
    if (!propertyName)
        return;
    if (std::strcmp(propertyName, "editColour") == 0)
        editedColour = viewMan && value ? viewMan->getColour(value) : nullptr;
    else if (std::strcmp(propertyName, "MainEditor") == 0)
        mainEditor = true;
}
