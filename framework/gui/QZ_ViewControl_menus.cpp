// The control's own menus: the skin editor's edit menu, the context menu of normal use
// (locking, MIDI learn, the wheel raster), the meta-assign and MIDI-learn menus, the commands
// chosen from them, the MIDI-learn frame, and the skin editor's inspector. Menus are built
// into the view manager's one menu table. GUI thread only.
#include "QZ_ViewControl.h"

#include "QZ_Colour.h"
#include "QZ_Context.h"
#include "QZ_ControlPort.h"
#include "QZ_Graphic.h"
#include "QZ_GuiMessage.h"
#include "QZ_MenuItem.h"
#include "QZ_ModuleRecord.h"
#include "QZ_PreferencesView.h"
#include "QZ_PropertyDescriptor.h"
#include "QZ_STD.h"
#include "QZ_Types.h"
#include "QZ_UndoObject.h"
#include "QZ_ViewMan.h"
#include "QZ_View_ControlsRegistrar.h"
#include "QZ_View_EditMenus.h"
#include "QZ_View_Interface.h"
#include "MidiAssignMap.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
using namespace QZ_MenuFlags;

// A choice entry carries 0x20000 and a marked one adds kCheckMark, 0x40000, which gives 0x60000.
// Keep the three in step: the lock command tests kCheckMark alone to learn how the entry was
// shown.
constexpr std::uint32_t kChoice = 0x20000;
constexpr std::uint32_t kMarkedChoice = 0x60000;
constexpr std::uint32_t kCheckMark = 0x40000;
// Upper limit for the parameters offered in one menu. buildContextMenu fills the member array
// menuParameters up to this count, so that array must hold at least 20 pointers.
constexpr int kMaxMenuParameters = 20;
// Layer masks of the inspector's rows: shown, and the hidden layer.
constexpr std::uint32_t kRowShown = 1;
constexpr std::uint32_t kRowHidden = 4;
constexpr float kRowHeight = 20.0f;

// The module shown by the "Parameters" menus when they show one module at a time.
std::int32_t editModule = 0;

std::uint32_t choiceFlags(bool marked)
{
    return marked ? kMarkedChoice : kChoice;
}

// The kind of a parameter sits in the low byte of its type. portAllows and buildAssignMenu compare
// the whole type value instead, so a type with higher bits set can pass here and still not match
// there.
int typeByte(const QZ_ParameterInfo* p)
{
    return p->type & 0xFF;
}

// Meters, complex and reference parameters cannot be learned, nor can one with any of the three
// masked flags. Equal minimum and maximum also rule a parameter out, since a controller would have
// no range to move it through.
bool isLearnable(const QZ_ParameterInfo* p)
{
    const int type = typeByte(p);
    return type != k_meter && type != k_complex && type != k_reference && !(p->flags & (0x1000000 | 0x400 | 0x100)) &&
           p->maxValue != p->minValue;
}

// Locking is wider than learning: complex and reference parameters pass, and the range does not
// matter. Command 28 repeats this test inline, so a change here must be made there too, or the
// menu offers a lock that the command refuses.
bool isLockable(const QZ_ParameterInfo* p)
{
    return typeByte(p) != k_meter && !(p->flags & (0x8000 | 0x400));
}

// True when the exact type is in the port's list. A port without a definition, or with an empty
// list, accepts nothing.
bool portAllows(const QZ_PortDefinition* definition, std::int32_t type)
{
    if (!definition)
        return false;
    for (int k = 0; k < definition->numAllowedTypes; ++k)
        if (definition->allowedTypes[k] == type)
            return true;
    return false;
}

void addSeparator(QZ_ViewMan* viewMan, int menu)
{
    viewMan->addMenuItem(menu, 0, "-", 0, kSeparator, nullptr);
}

// The learn and unlearn entries: one pair for a single parameter, two submenus for several.
void addLearnEntries(int menu, QZ_ViewMan* viewMan, QZ_ParameterInfo** parameters, int count, bool separators)
{
    // The first pass counts the learnable parameters and remembers the last index. When the count
    // is exactly one, that index is the single match, so no second search is needed.
    int learnable = 0;
    int last = -1;
    for (int i = 0; i < count; ++i)
        if (parameters[i] && isLearnable(parameters[i]))
        {
            ++learnable;
            last = i;
        }
    if (learnable == 0)
        return;
    if (separators)
        addSeparator(viewMan, menu);
    if (learnable == 1)
    {
        // The value packs the command in the low 16 bits and the position in the parameter array
        // above it: position 2 gives 0x2001a, command 26 with argument 2. The handler works from
        // the parameter pointer passed last, not from the position.
        viewMan->addMenuItem(menu, (last << 16) | 26, "MidiLearn", 0, 0, parameters[last]);
        viewMan->addMenuItem(menu, (last << 16) | 27, "MidiUnLearn", 0, 0, parameters[last]);
    }
    else
    {
        const int learnMenu = viewMan->addSubMenu(menu, "MidiLearn", 0);
        const int unlearnMenu = viewMan->addSubMenu(menu, "MidiUnLearn", 0);
        // The second pass must use the same test as the count above. Null entries are skipped but
        // still take up a position in j.
        for (int j = 0; j < count; ++j)
            if (parameters[j] && isLearnable(parameters[j]))
            {
                viewMan->addMenuItem(learnMenu, (j << 16) | 26, parameters[j]->name, 0, 0, parameters[j]);
                viewMan->addMenuItem(unlearnMenu, (j << 16) | 27, parameters[j]->name, 0, 0, parameters[j]);
            }
    }
    if (separators)
        addSeparator(viewMan, menu);
}

// A missing preference counts as off, so the first toggle through command 29 writes "YES".
bool wheelRastered(QZ_ViewMan* viewMan)
{
    QZ_PreferenceEntry* entry = viewMan->getPreference("All", "MouseWheel Raster", 0);
    return entry && std::strcmp(entry->value, "YES") == 0;
}

// Looks a control up by name from the root. The result is null without a view manager or root,
// when no object has the name, or when the object found is not a QZ_ViewControl, so callers need
// only one null test.
QZ_ViewControl* findControl(QZ_ViewMan* viewMan, const char* name)
{
    QZ_ViewControl* root = viewMan ? viewMan->getRootControl() : nullptr;
    return root ? dynamic_cast<QZ_ViewControl*>(root->findObject(name)) : nullptr;
}

// A new inspector row made from the one before it, 20 further down.
QZ_ViewControl* cloneRow(QZ_ViewControl* previous, const char* name, float dy)
{
    // The first row of a series has no predecessor, so it must already exist in the view tree;
    // without it no later row can be cloned either.
    if (!previous)
        return nullptr;
    QZ_ViewControl* row = previous->clone(false, nullptr, 0.0f, 0.0f);
    if (!row)
        return nullptr;
    // The clone needs its own name at once, because the inspector finds its rows by name and two
    // rows with one name could not be told apart.
    row->setName(name);
    row->moveBy(0.0f, dy, false, false);
    return row;
}

// Layout of the data behind kListControlsOfType. It arrives as a void pointer, so the sender must
// pass exactly these fields in this order. typeName is compared over at most 32 characters, and
// current is the control whose entry gets the mark.
struct TypeRequest
{
    char typeName[32];
    QZ_ViewControl* current;
};
} // namespace

// --- the edit menu --------------------------------------------------------------------------------

int QZ_ViewControl::buildEditMenu(const QZ_Point& point, bool standalone)
{
    // Standalone opens a menu, fills it and runs it. Otherwise the entries go into menu 0 of a
    // menu the caller has already begun, and the result is 1 without running anything. Outside
    // edit mode a standalone menu holds just the control's name.
    if (!viewMan)
        return 0;
    if (standalone)
    {
        viewMan->beginMenu(this, point, kEditMenuKind);
        // The heading has value 0, which matches no command.
        viewMan->addMenuItem(0, 0, name, 0, 0, nullptr);
    }
    if (viewMan->isEditMode())
    {
        QZ_View_Interface* core = viewMan->getViewInterface();
        // Without a core the module count is 0, so the module loops below do not run and
        // buildParameterMenus never reaches its core calls.
        const int modules = core ? core->getNumModules() : 0;
        const auto moduleName = [core](int i) -> const char* {
            const QZ_ModuleRecord* record = core ? core->getModuleInfo(i) : nullptr;
            return record ? record->longName : "";
        };

        if (isContainer())
        {
            const int create = viewMan->addSubMenu(0, "create control", 0);
            // The type record itself travels as the entry's target; command 1 reads its factory,
            // default size and flags from there.
            for (ControlTypeInfo* type = viewMan->getControlTypeInfos(); type; type = type->next)
                viewMan->addMenuItem(create, 1, type->typeName, 0, 0, type);
            addSeparator(viewMan, create);
            const int moduleMenu = viewMan->addSubMenu(create, "module", 0);
            // The module index is the argument in the upper 16 bits: module 5 gives 0x50003, which
            // handleEditCommand receives as command 3 with argument 5.
            for (int i = 0; i < modules; ++i)
                viewMan->addMenuItem(moduleMenu, (i << 16) | 3, moduleName(i), 0, 0, nullptr);
            addSeparator(viewMan, create);
            const int reassign = viewMan->addSubMenu(create, "reassign children", 0);
            for (int i = 0; i < modules; ++i)
                viewMan->addMenuItem(reassign, (i << 16) | 22, moduleName(i), 0, 0, nullptr);
        }

        if (numPorts > 0)
            buildParameterMenus(modules);

        if (numListeners > 0)
        {
            const int listeners = viewMan->addSubMenu(0, "Listeners", 0);
            for (int slot = 0; slot < numListeners; ++slot)
            {
                std::int32_t submenu = viewMan->addSubMenu(listeners, listenerDefinitions[slot].name, 0);
                // The other controls fill this submenu: receiveMenuMessage hands the request to
                // offerPorts, which adds the matching ports. The submenu number is passed by the
                // address of a local, so receivers must read it before sendMessage returns.
                sendMessage(QZ_GuiKind::kViewControl, QZ_GuiMessage::kListPortControls, slot, &submenu);
            }
        }

        if (numGraphics > 0)
        {
            const int graphicsMenu = viewMan->addSubMenu(0, "Graphics", 0);
            for (int i = 0; i < numGraphics; ++i)
            {
                const int slotMenu = viewMan->addSubMenu(graphicsMenu, graphicNames[i], 0);
                // This entry has a null target, and command 4 hands the target straight to
                // setGraphic for slot i.
                viewMan->addMenuItem(slotMenu, (i << 16) | 4, "none", 0, 0, nullptr);
                viewMan->buildPathMenu(slotMenu, (i << 16) | 4);
            }
        }

        if (numColours > 0)
        {
            const int coloursMenu = viewMan->addSubMenu(0, "Colours", 0);
            for (int i = 0; i < numColours; ++i)
            {
                const int slotMenu = viewMan->addSubMenu(coloursMenu, colourNames[i], 0);
                // These two submenus must be created directly after slotMenu and in this order,
                // because receiveMenuMessage reaches them as slotMenu + 1 and slotMenu + 2. A
                // submenu added between them would send the colours into the wrong list.
                viewMan->addSubMenu(slotMenu, "standard", 0);
                viewMan->addSubMenu(slotMenu, "default", 0);
                viewMan->addMenuItem(slotMenu, (i << 16) | 18, "none", 0, 0, nullptr);
                // The colours answer with kListedObject, and receiveMenuMessage adds one entry for
                // each. It reads the menu from element 0 and the colour slot from element 2, so
                // the order of the elements matters.
                std::int32_t request[3] = {slotMenu, 44, i};
                sendMessage(QZ_GuiKind::kColour, QZ_GuiMessage::kEcho, QZ_GuiMessage::kListedObject, request);
            }
        }

        const int layerMenu = viewMan->addSubMenu(0, "LayerMask", 0);
        QZ_ViewControl* parent = parentControl();
        for (int i = 0; i < 32; ++i)
        {
            const bool set = (layerMask & (1u << i)) != 0;
            // The mask says on which of the parent's layers this control is shown, so the names
            // come from the parent. Layers without a name, or a control without a parent, fall
            // back to a number counted from 1: bit 0 reads "Layer 1".
            if (const char* layerName = parent ? parent->getLayerName(i) : nullptr)
                viewMan->addMenuItem(layerMenu, (i << 16) | 15, layerName, 0, choiceFlags(set) | kOwnedText, nullptr);
            else
            {
                char text[16];
                QZ_STD::snprintf(text, sizeof text, "Layer %d", i + 1);
                viewMan->addMenuItem(layerMenu, (i << 16) | 15, text, 0, choiceFlags(set) | kOwnedText, nullptr);
            }
        }
        addSeparator(viewMan, layerMenu);
        viewMan->addMenuItem(layerMenu, (32 << 16) | 15, "all layers", 0, 0, nullptr);

        // Unlike the mask above, this section concerns the control's own layers, the ones its
        // children are placed on.
        if (numLayers > 0)
        {
            addSeparator(viewMan, 0);
            const int layers = viewMan->addSubMenu(0, "Layers", 0);
            viewMan->addMenuItem(layers, 14, "Create New", 0, 0, nullptr);
            addSeparator(viewMan, layers);
            for (int j = 0; j < numLayers; ++j)
            {
                const char* layerName = getLayerName(j);
                viewMan->addMenuItem(layers, (j << 16) | 13, layerName ? layerName : "", 0, kOwnedText, nullptr);
            }
        }

        // Checked first so that a control whose graphic slots are all empty does not get an empty
        // submenu.
        bool anyGraphic = false;
        for (int i = 0; i < numGraphics; ++i)
            anyGraphic = anyGraphic || graphics[i];
        if (anyGraphic)
        {
            const int fit = viewMan->addSubMenu(0, "size to fit", 0);
            for (int i = 0; i < numGraphics; ++i)
                if (graphics[i])
                    viewMan->addMenuItem(fit, 21, graphics[i]->getName(), 0, 0, graphics[i]);
        }

        addSeparator(viewMan, 0);
        viewMan->addMenuItem(0, 12, "bring to front", 0, 0, nullptr);
        // The same command as the entry above with argument 1 in the upper half: 0x1000c is 1 in
        // the high 16 bits and 12 in the low ones.
        viewMan->addMenuItem(0, 0x1000c, "send to back", 0, 0, nullptr);
        if (!(state & QZ_ControlState::kFixed))
            viewMan->addMenuItem(0, 11, "locked", 0, choiceFlags((state & QZ_ControlState::kLocked) != 0), nullptr);
        viewMan->addMenuItem(0, 2, "Rename Control", 0, 0, nullptr);
        if (getFirstChild())
            viewMan->addMenuItem(0, 8, "Select Children", 0, 0, nullptr);
    }
    if (standalone)
        return viewMan->runMenu() ? 1 : 0;
    return 1;
}

// Together with runEditMenu this splits a standalone buildEditMenu in two, so a caller can add
// entries in between. Pass the same standalone value to both, or a menu is begun without being
// run, or run without being begun.
void QZ_ViewControl::beginEditMenu(const QZ_Point& point, bool standalone)
{
    if (standalone)
    {
        viewMan->beginMenu(this, point, kEditMenuKind);
        viewMan->addMenuItem(0, 0, name, 0, 0, nullptr);
    }
    // The qualified call runs this class's own builder even if a derived class has one. False is
    // passed because the menu is already open; true would begin a second one and run it at once.
    QZ_ViewControl::buildEditMenu(point, false);
}

int QZ_ViewControl::runEditMenu(bool standalone)
{
    if (standalone)
        return viewMan->runMenu() ? 1 : 0;
    return 1;
}

void QZ_ViewControl::buildParameterMenus(int modules)
{
    QZ_View_Interface* core = viewMan->getViewInterface();
    const int numParameters = core ? core->getNumParameters() : 0;
    const int parameters = viewMan->addSubMenu(0, "Parameters", 0);
    const auto moduleName = [core](int i) -> const char* {
        const QZ_ModuleRecord* record = core ? core->getModuleInfo(i) : nullptr;
        return record ? record->longName : "";
    };

    // The product estimates the number of submenus: 5 ports with 20 modules make 100 and still get
    // the full tree, while 6 ports make 120 and switch to the short form.
    if (numPorts * modules > 100)
    {
        // Too many entries: one module at a time, chosen in "Select Module".
        if (editModule < 0 || editModule >= modules)
            editModule = 0;
        char text[80];
        QZ_STD::snprintf(text, sizeof text, "Module: %s", moduleName(editModule));
        viewMan->addMenuItem(parameters, 0, text, 0, kOwnedText, nullptr);
        for (int port = 0; port < numPorts; ++port)
        {
            const int portMenu = viewMan->addSubMenu(parameters, ports[port].definition->name, 0);
            for (int j = 0; j < numParameters; ++j)
            {
                QZ_ParameterInfo* p = core->getParameterInfo(j, false);
                // Only parameters of the chosen module whose type the port accepts are listed. The
                // mark compares pointers, so it shows the parameter the port is connected to now.
                if (p && p->moduleIndex == editModule && portAllows(ports[port].definition, p->type))
                    viewMan->addMenuItem(portMenu, (port << 16) | 6, p->name, 0, choiceFlags(ports[port].ParamInfo == p),
                                         p);
            }
        }
        const int select = viewMan->addSubMenu(parameters, "Select Module", 0);
        for (int i = 0; i < modules; ++i)
            viewMan->addMenuItem(select, (i << 16) | 7, moduleName(i), 0, choiceFlags(i == editModule), nullptr);
        return;
    }

    for (int port = 0; port < numPorts; ++port)
    {
        const int portMenu = viewMan->addSubMenu(parameters, ports[port].definition->name, 0);
        // One submenu for each module, created in one run straight after portMenu. The loop below
        // computes their numbers from that order, so even a module without a fitting parameter
        // needs its submenu.
        for (int i = 0; i < modules; ++i)
            viewMan->addSubMenu(portMenu, moduleName(i), 0);
        for (int j = 0; j < numParameters; ++j)
        {
            QZ_ParameterInfo* p = core->getParameterInfo(j, false);
            // A module index outside the range must be dropped here, because it is used below to
            // compute a menu number and would point into another port's submenus.
            if (!p || p->moduleIndex < 0 || p->moduleIndex >= modules || !portAllows(ports[port].definition, p->type))
                continue;
            // With portMenu 7, module 0 is menu 8 and module 2 is menu 10.
            viewMan->addMenuItem(portMenu + 1 + p->moduleIndex, (port << 16) | 6, p->name, 0,
                                 choiceFlags(ports[port].ParamInfo == p), p);
        }
    }
}

// --- commands ----------------------------------------------------------------------------------------

bool QZ_ViewControl::handleMenuCommand(QZ_Point* point, int menuKind, int index, QZ_MenuItem* entry)
{
    // Index 0 counts as handled before the entry is looked at, so a null entry is accepted there
    // and refused for other indices.
    if (index == 0)
        return true;
    if (!entry || !viewMan)
        return false;
    const int command = entry->value & 0xFFFF;
    // The cast to unsigned keeps the shift from extending the sign, so an argument of 0x8000 or
    // more stays positive.
    const int argument = static_cast<int>(static_cast<std::uint32_t>(entry->value) >> 16);
    if (menuKind == kEditMenuKind)
        return handleEditCommand(point, command, argument, entry);
    if (menuKind != 0)
        return false;

    QZ_View_Interface* core = viewMan->getViewInterface();
    auto* parameter = static_cast<QZ_ParameterInfo*>(entry->target);
    switch (command)
    {
    case 24:
    {
        // Command 24 packs two numbers of 8 bits where other commands have one argument:
        // 0x01030018 is port 1, source 3. The masks also remove sign bits when the port is 128 or
        // higher.
        const int port = (entry->value >> 24) & 0xFF;
        const int source = (entry->value >> 16) & 0xFF;
        if (port >= numPorts)
        {
            QZ_STD::trace("AssignMeta Parameter Port exceeded");
            return false;
        }
        // The port can be empty by the time the command arrives, so the parameter is checked again
        // here and not taken over from the menu.
        if (!ports[port].ParamInfo)
        {
            QZ_STD::trace("AssignMeta Parameter Port empty");
            return false;
        }
        if (core)
            core->assignMetaTarget(source, ports[port].ParamInfo->ParamID, -1);
        return true;
    }
    case 25:
        if (parameter && core)
        {
            QZ_STD::trace("setting Param %d to %d", parameter->ParamID, argument);
            const float value = static_cast<float>(argument);
            core->view_setParameter(parameter->ParamID, &value);
        }
        return false;
    case 26:
        if (parameter)
            viewMan->startMidiLearn(parameter->ParamID);
        return true;
    case 27:
        if (parameter)
            viewMan->midiUnlearn(parameter->ParamID);
        return true;
    case 28:
    {
        // The mark on the entry decides for all ports together. It is set when at least one
        // parameter is locked, so with one locked and one free parameter the choice unlocks both;
        // choosing it again then locks both.
        const bool lock = !(entry->flags & kCheckMark);
        for (int i = 0; i < numPorts; ++i)
        {
            QZ_ParameterInfo* p = ports[i].ParamInfo;
            if (!p)
                QZ_STD::trace("Port %d empty", i);
            else if (typeByte(p) == k_meter || (p->flags & (0x8000 | 0x400)))
                QZ_STD::trace("CAN NOT LOCK %s", p->name);
            else
            {
                QZ_STD::trace("LOCKING %s", p->name);
                if (core)
                    core->setParameterLocked(p, lock);
            }
        }
        invalidate();
        return true;
    }
    case 29:
        // Reads the present state and writes the opposite, so the argument packed into the menu
        // value is not needed.
        viewMan->setPreference("All", "MouseWheel Raster", wheelRastered(viewMan) ? "NO" : "YES", 0, 1, 1);
        return false;
    default:
        return false;
    }
}

bool QZ_ViewControl::handleEditCommand(QZ_Point* point, int command, int argument, QZ_MenuItem* entry)
{
    switch (command)
    {
    case 1:
    {
        const auto* type = static_cast<const ControlTypeInfo*>(entry->target);
        if (!type || !type->factory)
            return true;
        const QZ_Point at = point ? *point : QZ_Point{bounds.x, bounds.y};
        // The new control's position is relative to this one: with the left edge at 100 and a
        // click at 130 it starts at 30. Without a point the position becomes 0, 0.
        QZ_Rect r{at.x - bounds.x, at.y - bounds.y, type->defaultWidth, type->defaultHeight};
        QZ_ViewControl* control = type->factory(viewMan, &r);
        if (!control)
            return true;
        addControl(control, kAllLayers, true);
        // The menu that leads here is built in edit mode, so the new control is put into that mode
        // as well before it is shown.
        control->setEditMode(true);
        control->setVisible(true, kAllLayers, true);
        invalidate();
        if (type->flags & 0x3F00)
            control->createLabel(type->flags & 0x3F00);
        return true;
    }
    case 2:
        beginRename();
        return true;
    case 3:
        viewMan->createParameterControl(this, argument);
        return true;
    case 4:
        setGraphic(static_cast<QZ_Graphic*>(entry->target), argument);
        return true;
    case 6:
        connectParameterPort(argument, static_cast<QZ_ParameterInfo*>(entry->target));
        return true;
    case 7:
        // Only the stored number changes; the next buildParameterMenus lists the chosen module.
        setEditModule(argument);
        return true;
    case 8:
        for (QZ_ViewControl* child = firstChildControl(); child; child = child->nextControl())
            if (child->isVisible(true))
                viewMan->selectControl(child, true);
        return true;
    case 11:
        state ^= QZ_ControlState::kLocked;
        invalidate();
        return true;
    case 12:
        if (argument == 0)
            moveToBack();
        else
            moveToFront();
        invalidate();
        return true;
    case 13:
        setLayer(argument);
        return true;
    case 14:
        addLayer();
        return true;
    case 15:
        if (argument < 31)
        {
            // The exclusive or toggles one layer: mask 5 with argument 0 becomes 4. Toggling
            // argument 2 as well would leave 0 and hide the control everywhere, so the bit is
            // written back and the mask stays 4.
            const std::uint32_t bit = 1u << argument;
            // A control always keeps one layer.
            layerMask = (layerMask ^ bit) != 0 ? layerMask ^ bit : bit;
        }
        else
            layerMask = 0x7FFFFFFFu;
        invalidate();
        return true;
    // The entries added by receiveMenuMessage for listed controls carry command 16 with the
    // control as target. Choosing one is accepted here and changes nothing in this control.
    case 16:
        return true;
    case 18:
        setColour(static_cast<QZ_Colour*>(entry->target), argument);
        showInspector();
        return true;
    case 20:
        setListener(argument, static_cast<QZ_ControlPort*>(entry->target));
        return true;
    case 21:
        if (auto* graphic = static_cast<QZ_Graphic*>(entry->target))
        {
            const float width = graphic->getWidth();
            const float height = graphic->getHeight();
            // The undo object is made before the resize, while the control still has its old
            // bounds, and the group is closed once the change is done.
            viewMan->addUndo(new QZ_ViewControl_BoundsUndo(this, "size to fit", true));
            // growBy takes differences, not sizes: a graphic 64 wide on a control 50 wide grows it
            // by 14, and a smaller graphic gives a negative amount.
            growBy(0.0f, 0.0f, width - bounds.w, height - bounds.h, true);
            viewMan->closeUndoGroup();
        }
        return false;
    case 22:
        if (QZ_ViewControl* child = firstChildControl())
            child->reassignModule(argument, true);
        return true;
    default:
        return false;
    }
}

std::int32_t QZ_ViewControl::getEditModule()
{
    return editModule;
}

// Stored unchecked and shared by all controls. buildParameterMenus resets a value outside the
// module range to 0 before using it in the short form.
void QZ_ViewControl::setEditModule(std::int32_t module)
{
    editModule = module;
}

// --- menus of normal use ------------------------------------------------------------------------------

void QZ_ViewControl::buildContextMenu(int menu)
{
    // Empty ports are skipped and the array is packed, so a position in it is not a port number:
    // with port 0 empty, port 1's parameter lands at position 0.
    int count = 0;
    for (int i = 0; i < numPorts && count < kMaxMenuParameters; ++i)
        if (ports[i].ParamInfo)
            menuParameters[count++] = ports[i].ParamInfo;
    addMidiLearnMenuItems(menu, viewMan, menuParameters, count);
}

void QZ_ViewControl::addMidiLearnMenuItems(int menu, QZ_ViewMan* viewMan, QZ_ParameterInfo** parameters, int count)
{
    if (!viewMan || !parameters)
        return;
    // One pass collects what the whole set allows. One lockable parameter is enough for the lock
    // entry, and one locked parameter is enough to show it as "Locked".
    bool lockable = false;
    bool locked = false;
    bool learnable = false;
    for (int i = 0; i < count; ++i)
    {
        const QZ_ParameterInfo* p = parameters[i];
        if (!p)
            continue;
        if (isLockable(p))
        {
            lockable = true;
            locked = locked || p->hasFlag(kPF_locked);
        }
        learnable = learnable || isLearnable(p);
    }
    if (lockable)
        viewMan->addMenuItem(menu, 28, locked ? "Locked" : "Lock", 0, choiceFlags(locked), nullptr);
    // This comes after the lock entry on purpose: a view manager with its own learn pane still
    // gets the lock, but not the learn and wheel entries.
    if (viewMan->hasMidiLearnPane() || !learnable)
        return;
    // Separators are wanted only when a lock entry stands above to be set apart.
    addLearnEntries(menu, viewMan, parameters, count, lockable);
    viewMan->addMenuItem(menu, 0x1001d, "MouseWheel is rastered", 0, choiceFlags(wheelRastered(viewMan)), nullptr);
}

void QZ_ViewControl::buildMidiLearnMenu(int menu)
{
    // Works from the parameters the control reports as learnable, not from its ports directly. An
    // empty list adds nothing, because addLearnEntries returns when it counts none.
    std::vector<QZ_ParameterInfo*> list;
    getLearnableParameters(&list);
    if (list.size() > static_cast<std::size_t>(kMaxMenuParameters))
        list.resize(kMaxMenuParameters);
    if (viewMan)
        addLearnEntries(menu, viewMan, list.data(), static_cast<int>(list.size()), false);
}

void QZ_ViewControl::buildAssignMenu(int menu)
{
    QZ_View_Interface* core = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!core)
        return;
    const int sources = core->getNumMetaParameters();
    if (sources <= 0)
        return;
    const int slots = core->getNumMetaTargets();
    for (int port = 0; port < numPorts; ++port)
    {
        const QZ_ParameterInfo* p = ports[port].ParamInfo;
        // The whole type value must equal k_float, and the parameter must be flagged as an assign
        // target. Each port that passes gets its own "assign to" submenu.
        if (!p || p->type != k_float || !p->hasFlag(kPF_assignTarget))
            continue;
        const int assign = viewMan->addSubMenu(menu, "assign to", 0);
        for (int j = 0; j < sources; ++j)
        {
            const char* sourceName = core->getNextMetaParameterName(0);
            bool assigned = false;
            // The source is marked if one of its target slots already holds this parameter; the
            // search ends at the first hit.
            for (int slot = 0; slot < slots && !assigned; ++slot)
                assigned = core->getMetaTarget(j, slot) == p->ParamID;
            // Port in the top byte, source in the next, command in the low half. The source has to
            // stay below 256, or it would run into the port's bits.
            viewMan->addMenuItem(assign, (port << 24) | (j << 16) | 24, sourceName ? sourceName : "", 0,
                                 kChoice | (assigned ? kCheckMark : 0) | kOwnedText, nullptr);
        }
    }
}

void QZ_ViewControl::drawMidiLearnState(QZ_Context* context)
{
    if (!viewMan || !context)
        return;
    std::vector<QZ_ParameterInfo*> list;
    getLearnableParameters(&list);
    if (list.empty())
        return;
    QZ_PreferencesView* preferences = viewMan->getPreferencesView();
    MidiAssignMap* assignments = preferences ? preferences->getMidiAssignMap() : nullptr;
    // The control gets a single frame for all its parameters: one assigned parameter sets the
    // first flag, and one that is waiting to be learned selects the "CC select" colour.
    bool assigned = false;
    bool target = false;
    for (const QZ_ParameterInfo* p : list)
    {
        assigned = assigned || (assignments && assignments->findAssignForParameter(p->ParamID));
        target = target || viewMan->isMidiLearnTarget(p->ParamID);
    }
    drawFocusFrame(context, assigned, viewMan->getColour(target ? "CC select" : "CC unset"),
                   viewMan->getColour("CC set"));
}

// --- messages of the menus ------------------------------------------------------------------------------

bool QZ_ViewControl::receiveMenuMessage(QZ_Object* sender, int type, int value, void* data)
{
    // Known types return true even when nothing was added, for example by a disposed control;
    // false means only that the type is not one of these. Except for the port and colour requests,
    // value is the number of the menu to add to.
    switch (type)
    {
    case QZ_GuiMessage::kListLayeredControls:
    case QZ_GuiMessage::kListVisibleControls:
        // The layered list takes containers with at least two layers, the visible list takes
        // containers with any number. A data pointer equal to this control marks it as the present
        // choice.
        if (!isDisposed() && viewMan && isContainer() && (type == QZ_GuiMessage::kListVisibleControls || numLayers > 1))
            viewMan->addMenuItem(value, 16, name, 0, data == this ? kMarkedChoice : 0, this);
        return true;
    case QZ_GuiMessage::kListControlsOfType:
        if (!isDisposed() && viewMan && data)
        {
            const auto* request = static_cast<const TypeRequest*>(data);
            const ControlTypeInfo* type = getControlTypeInfo();
            if (type && std::strncmp(type->typeName, request->typeName, sizeof request->typeName) == 0)
                viewMan->addMenuItem(value, 16, name, 0, request->current == this ? kMarkedChoice : 0, this);
        }
        return true;
    case QZ_GuiMessage::kListedObject:
        if (!isDisposed() && viewMan && data)
            if (auto* colour = dynamic_cast<QZ_Colour*>(sender))
            {
                const auto* request = static_cast<const std::int32_t*>(data);
                const int slotMenu = request[0];
                const int slot = request[2];
                int menu = slotMenu;
                // With slotMenu 12, a colour that cannot be changed goes to menu 13 ("standard"),
                // a changeable one whose name starts with "default" to 14, and the rest into 12
                // itself. The test for mutability comes first, so a fixed colour named "default"
                // still lands in 13.
                if (!colour->isMutable())
                    menu = slotMenu + 1;
                else if (std::strncmp(colour->getName(), "default", 7) == 0)
                    menu = slotMenu + 2;
                // The range check guards the array access and must come before the comparison.
                const bool held = slot >= 0 && slot < numColours && colours[slot] == colour;
                viewMan->addMenuItem(menu, (slot << 16) | 18, colour->getName(), 0, choiceFlags(held), colour);
            }
        return true;
    case QZ_GuiMessage::kListPortControls:
        // Only controls whose name starts with an underscore offer their ports to others; without
        // that first character a control stays out of the Listeners menu.
        if (!isDisposed() && viewMan && data && name[0] == '_')
            offerPorts(dynamic_cast<QZ_ViewControl*>(sender), value, *static_cast<const std::int32_t*>(data));
        return true;
    default:
        return false;
    }
}

void QZ_ViewControl::offerPorts(QZ_ViewControl* requester, int slot, int slotMenu)
{
    QZ_STD::trace("potential PortProvider: %s", name);
    // Null when the sender was no control or the slot is out of range. The comparison below then
    // finds no match, and no entry is added.
    const QZ_ListenerDefinition* wanted =
        requester && slot >= 0 && slot < requester->getNumListeners() ? requester->getListenerDefinition(slot) : nullptr;
    int ownMenu = -1;
    for (int i = 0; i < numPorts; ++i)
    {
        QZ_STD::trace("testing for Port %d", i);
        const QZ_PortDefinition* definition = ports[i].definition;
        bool fits = false;
        // A port fits as soon as the two type lists share one value: a listener taking types 1 and
        // 3 matches a port offering 3 and 5. Both loops stop at the first match.
        for (int a = 0; wanted && definition && a < wanted->numAllowedTypes && !fits; ++a)
        {
            QZ_STD::trace("testing for ListenerParamType %d, being %d", a, wanted->allowedTypes[a]);
            for (int b = 0; b < definition->numAllowedTypes && !fits; ++b)
            {
                QZ_STD::trace("testing for ProviderParamType %d which is %d", b, definition->allowedTypes[b]);
                fits = wanted->allowedTypes[a] == definition->allowedTypes[b];
            }
        }
        if (!fits)
        {
            QZ_STD::trace("fail");
            continue;
        }
        QZ_STD::trace("found...");
        // The submenu is created at the first fitting port, so a control with nothing to offer
        // leaves no empty submenu behind.
        if (ownMenu < 0)
            ownMenu = viewMan->addSubMenu(slotMenu, name, 0);
        // The entry keeps the address of the port itself, and command 20 passes it to setListener.
        // The ports array must therefore not move while the menu is open.
        viewMan->addMenuItem(ownMenu, (slot << 16) | 20, definition->name, 0, 0, &ports[i]);
    }
}

// --- inspector ----------------------------------------------------------------------------------------

namespace
{
// One kind of inspector rows bound to the control's slots: the rows that exist are bound or
// parked on the hidden layer, missing rows for used slots are cloned from the row before.
template <typename Bind>
int fillRows(QZ_ViewMan* viewMan, const char* rowFormat, int rows, int used, const char* cloneTrace, Bind bind)
{
    int shown = 0;
    QZ_ViewControl* previous = nullptr;
    char rowName[32];
    for (int i = 0; i < rows; ++i)
    {
        // rowFormat serves as the format string, so it must contain exactly one %d.
        QZ_STD::snprintf(rowName, sizeof rowName, rowFormat, i);
        QZ_ViewControl* row = findControl(viewMan, rowName);
        const bool isSlot = i < used;
        if (!row && isSlot)
        {
            QZ_STD::trace("%s", cloneTrace);
            // With two existing rows and three slots, row 2 is copied from row 1 and placed 20
            // below it. If copying fails the loop ends, as the later rows would have nothing to
            // copy from.
            row = cloneRow(previous, rowName, kRowHeight);
            if (!row)
                break;
        }
        if (row)
        {
            auto* field = dynamic_cast<QZ_View_EditMenus*>(row);
            if (isSlot)
            {
                if (field)
                    bind(field, i);
                row->setLayerMask(kRowShown);
                ++shown;
            }
            else
            {
                // Index -1 releases the row: the callers' binders then pass a null control, so a
                // parked row no longer refers to the control inspected before.
                if (field)
                    bind(field, -1);
                // Row 0 stays visible (and counted) when the control has no slot at all.
                row->setLayerMask(i == 0 ? kRowShown : kRowHidden);
                if (i == 0)
                    ++shown;
            }
        }
        previous = row;
    }
    return shown;
}
} // namespace

void QZ_ViewControl::showInspector()
{
    if (!viewMan)
        return;

    QZ_STD::trace("COLOURS");
    // The result is the number of rows on view and sets the pane's height further down. Slots
    // beyond the 32 rows are not listed.
    int rows = fillRows(viewMan, "*i*CtrlColour%d", 32, numColours, "creating clone!",
                        [this](QZ_View_EditMenus* field, int i) { field->bindColour(i >= 0 ? this : nullptr, i); });
    QZ_ViewControl* previousView = nullptr;
    char viewName[32];
    for (int i = 0; i < 32; ++i)
    {
        // These names count from 1 while the rows above count from 0, so slot 0 belongs to
        // "*i*Ctrl_Co1".
        QZ_STD::snprintf(viewName, sizeof viewName, "*i*Ctrl_Co%d", i + 1);
        QZ_ViewControl* view = findControl(viewMan, viewName);
        const bool isSlot = i < numColours;
        if (view && isSlot)
            QZ_STD::trace("UpdateInspector Colour on existing View");
        if (!view && isSlot)
        {
            QZ_STD::trace("creating clone!");
            view = cloneRow(previousView, viewName, kRowHeight);
        }
        if (view)
        {
            // Views past the last slot are sent a null colour before they are hidden, so they do
            // not keep one from the control shown before.
            view->receiveMessage(this, QZ_GuiMessage::kColourViewSelectColour, i, isSlot ? colours[i] : nullptr);
            view->setLayerMask(isSlot ? kRowShown : kRowHidden);
        }
        previousView = view;
    }
    QZ_STD::trace("/COLOURS");
    sizeInspector(findControl(viewMan, "*i*ColoursRider"), findControl(viewMan, "*i*CtrlColours"), rows);

    rows = fillRows(viewMan, "*i*CtrlGraphic%d", 32, numGraphics, "creating clone for graphics!",
                    [this](QZ_View_EditMenus* field, int i) { field->bindGraphic(i >= 0 ? this : nullptr, i); });
    sizeInspector(findControl(viewMan, "*i*GraphicsRider"), findControl(viewMan, "*i*CtrlGraphics"), rows);

    rows = fillRows(viewMan, "*i*CtrlParam%d", 64, numPorts, "creating clone for graphics!",
                    [this](QZ_View_EditMenus* field, int i) { field->bindParameter(i >= 0 ? this : nullptr, i); });
    sizeInspector(findControl(viewMan, "*i*ParamsRider"), findControl(viewMan, "*i*CtrlParams"), rows);

    QZ_ViewControl* nameField = findControl(viewMan, "*i*CtrlName");
    rows = 0;
    if (nameField)
    {
        if (auto* field = dynamic_cast<QZ_View_EditMenus*>(nameField))
            field->bindText(this, name, kNameSize - 1, "Control");
        nameField->setLayerMask(kRowShown);
        rows = 1;
        QZ_PropertyDescriptor table[kQZ_MaxProperties];
        const int count = getProperties(table);
        char rowName[32];
        int k = 0;
        for (; k < count; ++k)
        {
            QZ_STD::snprintf(rowName, sizeof rowName, "*i*CtrlProperty%d", k);
            QZ_ViewControl* row = findControl(viewMan, rowName);
            if (!row)
            {
                QZ_STD::trace("creating clone for props!");
                // Each property row is copied from the name field and not from the row before, so
                // the offset grows with the index: property 0 lies 20 below the name, property 2
                // lies 60 below.
                row = cloneRow(nameField, rowName, kRowHeight * static_cast<float>(k + 1));
                if (!row)
                    break;
            }
            row->setLayerMask(kRowShown);
            if (auto* field = dynamic_cast<QZ_View_EditMenus*>(row))
                field->bindDescriptor(this, &table[k]);
        }
        // The name field counts as a row too: four properties give 5 rows and a pane 100 high.
        // After a failed clone k is smaller, and only the rows that exist are counted.
        rows = k + 1;
        // Hides rows left from a control with more properties. The search ends at the first
        // missing name, so the rows must be numbered without gaps.
        for (int rest = count; rest < 100; ++rest)
        {
            QZ_STD::snprintf(rowName, sizeof rowName, "*i*CtrlProperty%d", rest);
            QZ_ViewControl* row = findControl(viewMan, rowName);
            if (!row)
                break;
            row->setLayerMask(kRowHidden);
        }
    }
    sizeInspector(findControl(viewMan, "*i*CtrlRider"), findControl(viewMan, "*i*CtrlProps"), rows);
}

// Sets the pane to 20 for each row and fits the rider above it: one row high when folded,
// otherwise tall enough to enclose the pane. A missing pane ends the call; a missing rider leaves
// just the pane resized.
void QZ_ViewControl::sizeInspector(QZ_ViewControl* rider, QZ_ViewControl* pane, int rows)
{
    if (!pane)
    {
        QZ_STD::trace("sizeInsopector inPane NULL");
        return;
    }
    QZ_STD::trace("sizeInsopector inPane %s", pane->getName());
    const char* layerName = pane->getLayerName(pane->getCurrentLayer());
    // A current layer named "-" marks the pane as folded; one without a name counts as open.
    const bool open = !(layerName && std::strcmp(layerName, "-") == 0);

    // Invalidated before and after the resize, so that the old area is redrawn when the pane
    // shrinks and the new one when it grows.
    pane->invalidate();
    pane->growBy(0.0f, 0.0f, 0.0f, static_cast<float>(rows) * kRowHeight - pane->getBounds().h, false);
    pane->invalidate();

    if (!rider)
    {
        QZ_STD::trace("Rider NULL");
        return;
    }
    QZ_Rect r = rider->getBounds();
    float height = kRowHeight;
    // With 3 rows an open rider becomes 80 high, 60 for the pane and 20 for its own heading. On
    // layer 1, or with a folded pane, it stays at 20.
    if (rider->getCurrentLayer() != 1 && open)
        height = static_cast<float>(rows) * kRowHeight + kRowHeight;
    rider->growBy(0.0f, 0.0f, 0.0f, height - r.h, false);
    if (rider->getCurrentLayer() != 1 && rider->isVisible(true))
        pane->setVisible(true, kAllLayers, false);
    rider->invalidate();

    // The top is read again after the rider was resized. The pane belongs directly under the 20
    // high heading and is moved by the difference only when it is not there yet.
    const float wantedTop = rider->getBounds().y + kRowHeight;
    if (pane->getBounds().y != wantedTop)
        pane->moveBy(0.0f, wantedTop - pane->getBounds().y, false, false);
}
