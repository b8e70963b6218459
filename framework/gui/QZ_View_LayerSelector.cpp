// The layer selector: its client panes, the bound parameter and its value texts, clicks and
// menus, the stored default layer, skin lines and the strip's drawing.
#include "QZ_View_LayerSelector.h"

#include "QZ_Colour.h"
#include "QZ_Context.h"
#include "QZ_ControlPort.h"
#include "QZ_Graphic.h"
#include "QZ_GuiMessage.h"
#include "QZ_MenuItem.h"
#include "QZ_PlatformUiTypes.h"
#include "QZ_PreferenceItemTables.h"
#include "QZ_Preferences.h"
#include "QZ_PropertyDescriptor.h"
#include "QZ_STD.h"
#include "QZ_Types.h"
#include "QZ_ViewMan.h"
#include "QZ_View_ControlsRegistrar.h"
#include "QZ_View_Interface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Shows a strip of cells that switches a set of client panes between their layers and can drive an
// integer parameter at the same time. Clicks set both the panes and the parameter; a value
// arriving from the parameter is turned back into a layer number for the panes. The reference pane
// supplies the layer count, names and current layer; without one, the strip shows the parameter's
// value names. A default layer can be stored by name in the preferences and is applied when the
// view is initialised or when the parameter asks for it with -1. Panes are borrowed pointers,
// cleared when their control is deleted.
constexpr std::int32_t kIntegerTypes[] = {k_integer};
const QZ_PortDefinition kSelectorPorts[] = {{0, "integer", 1, kIntegerTypes}};
// The order must match SelectorColour, whose values index this table when the colours are fetched
// for drawing.
const QZ_SlotName kSelectorColours[] = {"Background", "Border", "Text", "BackgroundHilite", "TextHilite"};
// The order must match SelectorGraphic in the same way.
const QZ_SlotName kSelectorGraphics[] = {"SelectorBackground", "SelectorForeGround"};
enum SelectorColour
{
    kBackground,
    kBorder,
    kText,
    kBackgroundHilite,
    kTextHilite
};
enum SelectorGraphic
{
    kSelectorBackground,
    kSelectorForeGround
};
// Menu values pack two numbers: the kind in the low 16 bits and the item number in the high 16. (2
// << 16) | 5 is 0x20005, which handleMenuCommand splits into kind 5 and item 2.
constexpr int kOwnCommand = 5;
constexpr int kPaneChoice = 16;
constexpr int kContextMenu = 0;
const char kDefaultKey[] = "default";

std::uint32_t checked(bool on)
{
    return on ? QZ_MenuFlags::kChecked : 0u;
}

// A float as an int, held to the int range first (NaN gives 0).
int toInt(float v)
{
    // NaN is the one value unequal to itself. It would pass through the clamp, and converting it
    // to int is undefined.
    if (!(v == v))
        return 0;
    // The bounds stay inside the int range because the largest int has no exact float and would
    // round up out of range. The conversion cuts towards zero, so -0.5 becomes 0.
    return static_cast<int>(std::clamp(v, -2.0e9f, 2.0e9f));
}
} // namespace

const ControlTypeInfo QZ_View_LayerSelector::typeInfo{
    "LayerSelector", 200.0f, 16.0f, 0, &QZ_View_LayerSelector::create, nullptr, 0};

// An object that is not a view manager turns into a null owner, which is why the methods here test
// viewMan before using it. The fallback size matches the one in typeInfo.
QZ_ViewControl* QZ_View_LayerSelector::create(QZ_Object* viewMan, const QZ_Rect* bounds)
{
    return new QZ_View_LayerSelector(dynamic_cast<QZ_ViewMan*>(viewMan), bounds ? *bounds : QZ_Rect{0, 0, 200, 16});
}

QZ_View_LayerSelector::QZ_View_LayerSelector(QZ_ViewMan* owner, const QZ_Rect& r) : QZ_ViewControl(owner, r)
{
    QZ_STD::snprintf(name, sizeof name, "LayerSelector %d", objectId);
    // Usable while the skin is edited.
    state |= QZ_ControlState::kMouseInEditMode;
    factory = &QZ_View_LayerSelector::create;
    // The 5 and the 2 are the lengths of the colour and graphic tables and must change with them.
    init(0, 1, kSelectorPorts, 0, nullptr, 5, kSelectorColours, 2, kSelectorGraphics, false);
}

QZ_View_LayerSelector::~QZ_View_LayerSelector() = default;

bool QZ_View_LayerSelector::hasParameter() const
{
    return numPorts > 0 && ports[0].ParamInfo != nullptr;
}

// Both ends of the range count: 0 to 3 gives 4 values. The result is at least 1, even for a
// reversed range.
int QZ_View_LayerSelector::valueCount() const
{
    return std::clamp(toInt(maxValue - minValue + 1.0f), 1, kMaxValueNames);
}

void QZ_View_LayerSelector::showLayer(int layer)
{
    for (QZ_ViewControl* pane : clientPanes)
        if (pane)
            pane->setLayer(layer);
}

// The entry is filed under the control's name, so renaming the control loses its stored default.
// An empty value counts as none. The returned text belongs to the preference entry.
const char* QZ_View_LayerSelector::storedDefault()
{
    QZ_PreferenceEntry* entry = viewMan ? viewMan->getPreference(name, kDefaultKey, 0) : nullptr;
    return entry && entry->value[0] ? entry->value : nullptr;
}

// --- panes ------------------------------------------------------------------------------------------------

void QZ_View_LayerSelector::attachPane(QZ_ViewControl* control, int index)
{
    // With a reference pane present, an index from 1 up fills that slot directly, replacing what
    // was there and leaving the new pane's layer alone. Any other index is ignored and the steps
    // below choose the slot.
    if (index >= 1 && index < kMaxClientPanes && referencePane())
    {
        clientPanes[index] = control;
        return;
    }
    // A null control on this path detaches every pane.
    if (!control)
    {
        std::fill(std::begin(clientPanes), std::end(clientPanes), nullptr);
        invalidate();
        return;
    }
    // Attaching a pane that is already attached detaches it, which makes the menu entry work as a
    // toggle.
    for (QZ_ViewControl*& entry : clientPanes)
        if (entry == control)
        {
            entry = nullptr;
            invalidate();
            return;
        }
    // The first free slot is taken; when all are full, the control is not attached.
    for (QZ_ViewControl*& entry : clientPanes)
        if (!entry)
        {
            entry = control;
            if (referencePane() && hasParameter())
            {
                // The new pane is brought to the layer the parameter already shows: value 3 with
                // minimum 1 gives layer 2.
                const int layer = toInt(currentValue - minValue + 0.5f);
                if (layer >= 0 && layer < referencePane()->getNumLayers() && control->getCurrentLayer() != layer)
                    control->setLayer(layer);
            }
            break;
        }
    invalidate();
}

// Writes the value of the first layer in the reference pane with this name; with minimum 1, the
// third layer (i = 2) gives 3. It does not switch the panes itself. False means there was no
// reference pane, no text or no match, and nothing was written.
bool QZ_View_LayerSelector::selectLayerByName(const char* text)
{
    QZ_ViewControl* reference = referencePane();
    if (!reference || !text)
        return false;
    for (int i = 0; i < reference->getNumLayers(); ++i)
    {
        const char* layerName = reference->getLayerName(i);
        if (!layerName || std::strncmp(layerName, text, kNameSize) != 0)
            continue;
        float v = static_cast<float>(i);
        if (!defaultFromPreference)
            v += minValue;
        currentValue = v;
        QZ_STD::trace("%s set by name to %s", name, text);
        setValue(0, &v);
        return true;
    }
    return false;
}

// --- messages and values ----------------------------------------------------------------------------------

void QZ_View_LayerSelector::receiveMessage(QZ_Object* sender, int type, int value, void* data)
{
    switch (type)
    {
    case QZ_GuiMessage::kControlDeleted:
        // A disposed pane is going away: it is no client any more.
        for (QZ_ViewControl*& entry : clientPanes)
            if (entry && entry == sender)
                entry = nullptr;
        break;
    // The strip reads the current layer while drawing, so a switch made elsewhere needs a repaint
    // to move the highlight.
    case QZ_GuiMessage::kPaneLayerSwitched:
        if (sender && sender == referencePane())
            invalidate();
        break;
    case QZ_GuiMessage::kViewInitialized:
        if (!data && referencePane())
            if (const char* text = storedDefault())
                selectLayerByName(text);
        break;
    default: break;
    }
    QZ_ViewControl::receiveMessage(sender, type, value, data);
}

void QZ_View_LayerSelector::connectParameterPort(int port, QZ_ParameterInfo* parameter)
{
    if (port == 0)
    {
        // The old names go first, so unbinding or binding a parameter of another type leaves none
        // behind.
        layerNames.reset();
        numValueNames = 0;
        defaultFromPreference = false;
        if (parameter && (parameter->type & 0xFF) == k_integer)
        {
            minValue = parameter->minValue;
            maxValue = parameter->maxValue;
            defaultValue = parameter->defaultValue;
            // A minimum and default of -1 mean that -1 is a request for the stored default and not
            // a layer. The range then starts at 0: -1 to 3 becomes 0 to 3, with 4 names.
            if (minValue == -1.0f && defaultValue == -1.0f)
            {
                minValue = 0.0f;
                defaultFromPreference = true;
            }
            const int wanted = toInt(maxValue - minValue) + 1;
            if (wanted > kMaxValueNames)
                QZ_STD::trace("WARNING: %s: %d values, only the first %d get a name", name, wanted, kMaxValueNames);
            numValueNames = std::clamp(wanted, 0, kMaxValueNames);
            if (numValueNames > 0)
            {
                // The names start out zeroed, so they read as empty strings when there is no view
                // interface to fill them. Each row has the 32 bytes that getParameterValueString
                // writes.
                layerNames.reset(new char[numValueNames][32]());
                QZ_View_Interface* core = viewMan ? viewMan->getViewInterface() : nullptr;
                for (int i = 0; i < numValueNames && core; ++i)
                {
                    const float v = minValue + static_cast<float>(i);
                    core->getParameterValueString(parameter->ParamID, &v, layerNames[i]);
                    layerNames[i][31] = '\0';
                }
            }
        }
    }
    QZ_ViewControl::connectParameterPort(port, parameter);
}

void QZ_View_LayerSelector::setParameterValue(int port, float* value)
{
    if (!value)
        return;
    currentValue = *value;
    QZ_ViewControl::setParameterValue(port, value);
    // The request for the stored default is replaced by a real layer value. That value is 0 or
    // more, so if the write comes back here it does not start the lookup again.
    if (hasParameter() && defaultFromPreference && *value == -1.0f)
        if (const char* text = storedDefault())
        {
            QZ_STD::trace("QZ_View_LayerSelector %s set to %s", name, text);
            if (selectLayerByName(text) && referencePane())
                return;
        }
    if (QZ_ViewControl* reference = referencePane())
    {
        // Rounding down matters below the minimum: an unresolved -1 with minimum 0 gives
        // floor(-0.5) = -1 and is refused, while cutting towards zero would select layer 0.
        const int layer = toInt(std::floor(currentValue - minValue + 0.5f));
        if (layer >= 0 && layer < reference->getNumLayers() && layer != reference->getCurrentLayer())
        {
            QZ_STD::trace("%s sets pane to layer %d", name, layer);
            showLayer(layer);
        }
    }
}

// --- mouse and menus ------------------------------------------------------------------------------------------

void QZ_View_LayerSelector::mouseDoubleClick(const QZ_Point& point, int modifiers)
{
    mouseDown(point, modifiers);
}

bool QZ_View_LayerSelector::mouseDown(const QZ_Point& point, int modifiers)
{
    const float pos = vertical ? point.y : point.x;
    const float origin = vertical ? bounds.y + 1.0f : bounds.x + 1.0f;
    const float length = vertical ? bounds.h - 2.0f : bounds.w - 2.0f;
    // Written this way round, the test also stops a NaN length, and it keeps the divisions below
    // from dividing by zero.
    if (!(length > 0.0f))
        return false;
    if (QZ_ViewControl* reference = referencePane())
    {
        if (modifiers & QZ_Platform::kModifierContext)
        {
            if (!viewMan)
                return false;
            // The items must be added between beginMenu and runMenu. The choice is handled in
            // handleMenuCommand under kContextMenu.
            viewMan->beginMenu(this, point, kContextMenu);
            viewMan->addMenuItem(0, (1 << 16) | kOwnCommand, "set current as default", 0, 0, nullptr);
            return viewMan->runMenu();
        }
        const int n = reference->getNumLayers();
        const int cur = reference->getCurrentLayer();
        // With the current layer left out there is one cell fewer, and cells from the current
        // layer on stand for the next one. With 4 layers, layer 1 current and a length of 90, a
        // click at 40 gives 40 * 3 / 90 = 1, which moves on to layer 2.
        const int m = skipSelected && n > 1 ? n - 1 : n;
        int layer = toInt((pos - origin) * static_cast<float>(m) / length);
        if (skipSelected && layer >= cur)
            ++layer;
        // The upper check also covers a click on the far edge, which computes one cell too many.
        if (layer >= 0 && layer < n && layer != cur)
            showLayer(layer);
    }
    if (hasParameter())
    {
        const float span = maxValue - minValue + 1.0f;
        float v = static_cast<float>(toInt(span * (pos - origin) / length + minValue));
        // A click on the far edge gives one step past the maximum: for 0 to 3 it computes 4, held
        // to 3.
        v = std::clamp(v, minValue, maxValue);
        setValue(0, &v);
    }
    return false;
}

int QZ_View_LayerSelector::buildEditMenu(const QZ_Point& point, bool standalone)
{
    if (!viewMan)
        return 0;
    QZ_ViewMan* v = viewMan;
    beginEditMenu(point, standalone);
    v->addMenuItem(0, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
    const int attach = v->addSubMenu(0, "Attach Pane", 0);
    // The submenu is filled by the controls that answer this message, with the attached panes
    // passed along as data. A chosen entry returns as kPaneChoice with the pane as its target.
    sendMessage(QZ_GuiKind::kViewControl, QZ_GuiMessage::kListLayeredControls, attach, clientPanes);
    v->addMenuItem(0, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
    v->addMenuItem(0, (2 << 16) | kOwnCommand, "vertical", 0, checked(vertical), nullptr);
    v->addMenuItem(0, (1 << 16) | kOwnCommand, "skip selected", 0, checked(skipSelected), nullptr);
    return runEditMenu(standalone);
}

bool QZ_View_LayerSelector::handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry)
{
    if (index == 0)
        return true;
    if (!entry || !viewMan)
        return QZ_ViewControl::handleMenuCommand(point, menuValue, index, entry);
    const int kind = entry->value & 0xFFFF;
    const int k = (entry->value >> 16) & 0xFFFF;
    // The context menu's item and "skip selected" share the same packed value, so the menu kind is
    // what tells them apart.
    if (menuValue == kContextMenu && kind == kOwnCommand && k == 1)
    {
        QZ_ViewControl* reference = referencePane();
        // The layer's name is stored instead of its number, so the default still fits when layers
        // are reordered but not when they are renamed.
        const char* current = reference ? reference->getLayerName(reference->getCurrentLayer()) : nullptr;
        if (current)
            viewMan->setPreference(name, kDefaultKey, current, 0, QZ_PreferenceItems::kViewPreference, true);
        return true;
    }
    if (menuValue == kEditMenuKind && kind == kOwnCommand && (k == 1 || k == 2))
    {
        if (k == 1)
            skipSelected = !skipSelected;
        else
            vertical = !vertical;
        invalidate();
        return true;
    }
    if (menuValue == kEditMenuKind && kind == kPaneChoice)
    {
        // The index -1 forces the toggle path of attachPane. The cast is unchecked, so entries of
        // this kind must carry a view control as their target.
        attachPane(static_cast<QZ_ViewControl*>(entry->target), -1);
        invalidate();
        return true;
    }
    return QZ_ViewControl::handleMenuCommand(point, menuValue, index, entry);
}

// --- skin ----------------------------------------------------------------------------------------------------

int QZ_View_LayerSelector::getProperties(QZ_PropertyDescriptor* table)
{
    // The base fills the table first and this entry follows, so the caller's table needs room for
    // one more than the base uses.
    int n = QZ_ViewControl::getProperties(table);
    table[n++] = {QZ_PropertyDescriptor::kBool, "throughMidiLearn", nullptr, &throughMidiLearn, 0, 1, 0, 1, 0};
    return n;
}

void QZ_View_LayerSelector::writeProperties(std::FILE* file)
{
    QZ_ViewControl::writeProperties(file);
    if (!file)
        return;
    // Slots are written in rising order because attachPane honours ids from 1 up only once there
    // is a reference pane. The switches below are written only when on, so a missing line leaves
    // the flag unchanged on reading.
    for (int i = 0; i < kMaxClientPanes; ++i)
        if (clientPanes[i])
            std::fprintf(file, "\nPROPERTY control='%s' name='clientpane' id='%d' value='%s'", name, i,
                         clientPanes[i]->getName());
    if (skipSelected)
        std::fprintf(file, "\nPROPERTY control='%s' name='skipselected' id='1' value='yes'", name);
    if (vertical)
        std::fprintf(file, "\nPROPERTY control='%s' name='vertical' id='1' value='yes'", name);
    if (throughMidiLearn)
        std::fprintf(file, "\nPROPERTY control='%s' name='throughMidiLearn' id='0' value='yes'", name);
}

void QZ_View_LayerSelector::setProperty(const char* propertyName, int id, const char* value)
{
    QZ_ViewControl::setProperty(propertyName, id, value);
    if (!propertyName)
        return;
    if (!value)
        value = "";
    // Only the exact text "yes" turns a switch on; any other value turns it off.
    const bool yes = std::strcmp(value, "yes") == 0;
    if (std::strcmp(propertyName, "clientpane") == 0)
    {
        if (id > 7)
            return;
        QZ_ViewControl* root = viewMan ? viewMan->getRootControl() : nullptr;
        // The pane must already exist under this name when the line is read, as the lookup is not
        // repeated here. An object that is not a view control counts as missing.
        auto* control = root ? dynamic_cast<QZ_ViewControl*>(root->findObject(value)) : nullptr;
        if (control)
            attachPane(control, id);
        else
            QZ_STD::trace("WOOOPS... %s wants clientpane %s, but it doesn't exist...\n", name, value);
    }
    else if (std::strcmp(propertyName, "skipselected") == 0)
        skipSelected = yes;
    else if (std::strcmp(propertyName, "vertical") == 0)
        vertical = yes;
    else if (std::strcmp(propertyName, "throughMidiLearn") == 0)
        throughMidiLearn = yes;
}

// --- drawing --------------------------------------------------------------------------------------------------

void QZ_View_LayerSelector::draw(QZ_Context* context)
{
    if (!context)
        return;
    QZ_Rect r = bounds;
    if (QZ_Graphic* background = getGraphic(kSelectorBackground))
        background->draw(context, r, 1.0f);
    if (QZ_Colour* back = getColour(kBackground))
    {
        context->setPaint(back);
        context->fillRect(&r);
    }
    context->setFontSize(9.0f);

    QZ_ViewControl* reference = referencePane();
    QZ_Colour* border = getColour(kBorder);
    // Without a border colour neither the frame nor the cells and their texts are drawn.
    if (border)
    {
        context->setPaint(border);
        QZ_Rect frame{r.x + 1.5f, r.y + 1.5f, r.w - 3.0f, r.h - 3.0f};
        context->strokeRect(&frame, 1.0f);

        // The strip: one cell per layer (or per value), the current one highlighted.
        int n = 0;
        int cur = 0;
        bool column = vertical;
        if (reference)
        {
            n = reference->getNumLayers();
            cur = reference->getCurrentLayer();
        }
        else if (layerNames)
        {
            // Bounded by the names actually allocated, so the label lookup below stays inside the
            // array. This kind of strip always runs as a row.
            n = std::min(valueCount(), numValueNames);
            cur = toInt(currentValue - minValue);
            column = false;
        }
        const int m = skipSelected && n > 1 ? n - 1 : n;
        if (m > 0)
        {
            QZ_Rect cell = frame;
            if (column)
                cell.h /= static_cast<float>(m);
            else
                cell.w /= static_cast<float>(m);
            QZ_Colour* text = getColour(kText);
            QZ_Colour* textHilite = getColour(kTextHilite);
            QZ_Colour* backHilite = getColour(kBackgroundHilite);
            for (int i = 0; i < n; ++i)
            {
                // Skipped before the cell moves on, so no gap is left: 4 layers in a frame 197
                // wide make 3 cells of about 65.7.
                if (i == cur && skipSelected)
                    continue;
                if (i == cur && backHilite)
                {
                    context->setPaint(backHilite);
                    context->fillRect(&cell);
                    // The separator line below uses the current paint, so the border colour is
                    // restored after each fill or text.
                    context->setPaint(border);
                }
                if (text)
                {
                    const char* label = reference ? reference->getLayerName(i) : layerNames[i];
                    context->setPaint(i == cur && textHilite ? textHilite : text);
                    QZ_Rect raised{cell.x, cell.y - 2.0f, cell.w, cell.h};
                    if (label)
                        context->drawText(label, &raised, 1, 1);
                    context->setPaint(border);
                }
                QZ_Point from{cell.x, cell.y};
                QZ_Point to = column ? QZ_Point{cell.x + cell.w, cell.y} : QZ_Point{cell.x, cell.y + cell.h};
                context->drawLine(&from, &to, 1.0f);
                if (column)
                    cell.y += cell.h;
                else
                    cell.x += cell.w;
            }
        }
    }

    if (QZ_Graphic* foreground = getGraphic(kSelectorForeGround))
    {
        float p = 0.5f;
        // The position runs from 0 for the first layer to 1 for the last: layer 2 of 4 gives 2 /
        // 3. Counting at least 2 avoids a division by zero with a single layer.
        if (reference)
            p = static_cast<float>(reference->getCurrentLayer()) /
                static_cast<float>(std::max(reference->getNumLayers(), 2) - 1);
        // A bound parameter takes precedence over the pane: value 1 in the range 0 to 4 gives
        // 0.25.
        if (hasParameter())
            p = static_cast<float>(toInt(currentValue - minValue)) / static_cast<float>(std::max(valueCount(), 2) - 1);
        foreground->draw(context, r, p);
    }
}
