// The pane's menus: the standard context menu of run mode (skins, "make default", GUI sizes,
// text antialiasing, gamma), the pane's part of the editor's edit menu, and the commands of
// both, with "enumerate children" and "integerize children".
#include "QZ_View_Pane.h"

#include "QZ_BlendModeNames.h"
#include "QZ_ControlPort.h"
#include "QZ_GuiMessage.h"
#include "QZ_MenuItem.h"
#include "QZ_ModuleRecord.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"
#include "QZ_Types.h"
#include "QZ_ViewMan.h"
#include "QZ_View_ControlsRegistrar.h"
#include "QZ_View_Interface.h"

#include <cmath>
#include <cstring>
#include <string>

namespace
{
// Items without a check mark carry this flag.
constexpr std::uint32_t kUnchecked = 0x20000;
constexpr int kStandardMenu = 0;
constexpr int kEditMenu = 0x7FFFFFFF;
// A command holds its group in the low 16 bits and a number k in the high 16; the menu builders
// pack the two, and handleMenuCommand takes them apart.
constexpr int kGroupPane = 5;
constexpr int kGroupReassign = 22;
constexpr int kGroupSkin = 23;
constexpr int kGroupAntialiasing = 30;
constexpr int kGroupGamma = 31;
constexpr int kMakeDefault = 999;

std::uint32_t mark(bool on)
{
    return on ? QZ_MenuFlags::kChecked : kUnchecked;
}

// The counter of "enumerate children", shared by all panes.
int enumerationCounter = 0;
} // namespace

bool QZ_View_Pane::runStandardMenu(const QZ_Point& point)
{
    if (!viewMan)
        return false;
    QZ_ViewMan* v = viewMan;
    const int menu = v->beginMenu(this, point, kStandardMenu);
    // One skin offers no choice.
    const bool skins = v->getScriptEntry(1) && v->addSkinMenuItems(menu) > 0;
    const bool midiLearn = v->hasMidiLearnPane();
    if (!midiLearn && skins)
    {
        v->addMenuItem(menu, 0, nullptr, 0, QZ_MenuFlags::kSeparator, nullptr);
        // Comes back to handleMenuCommand as group 23 with k 999, which hands 999 to chooseSkin in
        // place of a skin number.
        v->addMenuItem(menu, (kMakeDefault << 16) | kGroupSkin, "make default", 0, kUnchecked, nullptr);
    }
    if (skins)
        v->addMenuItem(menu, 0, nullptr, 0, QZ_MenuFlags::kSeparator, nullptr);
    v->addScaleMenuItems(menu);
    if (!midiLearn)
    {
        v->addMenuItem(menu, 0, nullptr, 0, QZ_MenuFlags::kSeparator, nullptr);
        v->addLookMenuItems(menu);
    }
    return v->runMenu();
}

int QZ_View_Pane::buildEditMenu(const QZ_Point& point, bool standalone)
{
    if (!viewMan)
        return 0;
    QZ_ViewMan* v = viewMan;
    beginEditMenu(point, standalone);
    // Each k given here has to match a case of the edit menu's group 5 branch in
    // handleMenuCommand: "resize" is (13 << 16) | 5.
    const auto item = [v](int menu, int k, const char* text, std::uint32_t flags) {
        v->addMenuItem(menu, (k << 16) | kGroupPane, text, 0, flags, nullptr);
    };
    const auto separator = [v] { v->addMenuItem(0, 0, nullptr, 0, QZ_MenuFlags::kSeparator, nullptr); };
    if (v->getFirstSelected())
    {
        separator();
        item(v->addSubMenu(0, "Selection", 0), 2, "embed to Layer", 0);
    }
    separator();
    char rename[64];
    const char* layerName = getLayerName(getCurrentLayer());
    QZ_STD::snprintf(rename, sizeof rename, "rename %s", layerName ? layerName : "");
    item(0, 4, rename, QZ_MenuFlags::kOwnedText);
    separator();
    item(0, 1, "movable", mark(movable));
    item(0, 3, "hideOnInit", mark(hideOnInit));
    item(0, 5, "RackMember", mark(rackMember));
    item(0, 6, "collapsible", mark(collapsible));
    item(0, 10, "keepOffscreenCached", mark(keepOffscreenCached));
    item(0, 12, "filtersOnBackground", mark(filtersOnBackground));
    const int blendModes = v->addSubMenu(0, "Blendmode", 0);
    // An empty name ends the list. Entry 3 gets k 103, from which the handler takes 100 off again;
    // index 0 gives k 100, which lies outside the handler's 101..110 and changes nothing.
    for (int i = 0; QZ_BlendModeNames[i][0]; ++i)
        item(blendModes, 100 + i, QZ_BlendModeNames[i], mark(i == blendMode));
    separator();
    item(0, 7, "save to file", 0);
    item(0, 8, "edit script", 0);
    item(0, 9, "enumerate children", 0);
    item(0, 11, "integerize children", 0);
    item(0, 13, "resize", 0);
    item(0, 14, "un-cache", 0);
    item(0, 16, "inject file", 0);
    return runEditMenu(standalone);
}

bool QZ_View_Pane::handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry)
{
    // Index 0 counts as handled without any action, and it is tested before the entry, which may
    // be null.
    if (index == 0)
        return true;
    if (!entry || !viewMan)
        return QZ_ViewControl::handleMenuCommand(point, menuValue, index, entry);
    // For example, 0x00670005 splits into group 5 and k 0x67, that is 103, which selects blend
    // mode 3 in the edit menu.
    const int command = entry->value;
    const int group = command & 0xFFFF;
    const int k = (command >> 16) & 0xFFFF;
    QZ_ViewMan* v = viewMan;

    if (menuValue == kStandardMenu)
    {
        switch (group)
        {
        case kGroupPane:
            // Size items and the preferences item share group 5: k goes to chooseScaleItem first,
            // and only a k it turns down is compared with kNumScales + 1. That path returns false
            // even after opening the preferences.
            if (v->chooseScaleItem(k, true))
                return true;
            if (k == QZ_ViewMan::kNumScales + 1)
                v->showPreferencesPane();
            return false;
        case kGroupSkin: v->chooseSkin(k, true); return true;
        case kGroupAntialiasing: v->toggleTextAntialiasing(); return true;
        case kGroupGamma: v->setGraphicsGamma(k); return true;
        default: return QZ_ViewControl::handleMenuCommand(point, menuValue, index, entry);
        }
    }

    if (menuValue == kEditMenu && group == kGroupPane)
    {
        if (k >= 101 && k <= 110)
        {
            blendMode = k - 100;
            invalidate();
            return true;
        }
        switch (k)
        {
        case 1: movable = !movable; break;
        case 2:
            // The message goes out from the first selected control and carries the current layer
            // as a bit, not as an index: layer 3 sends 8.
            if (QZ_ViewControl* first = v->getFirstSelected())
                first->sendMessageTo(this, QZ_GuiMessage::kPaneEmbedToLayerReply, static_cast<int>(layerBit(currentLayer)), nullptr);
            break;
        case 3: hideOnInit = !hideOnInit; break;
        case 4:
            // The text input writes maxLength characters and a terminator into the 32-byte name.
            v->beginTextInput(this, kNameSize - 1, layerNames[currentLayer], layerNames[currentLayer], false);
            break;
        case 5: rackMember = !rackMember; break;
        case 6: collapsible = !collapsible; break;
        case 7: v->writeSkinAs(this); break;
        case 8: break; // the pane's script is not opened in this system
        case 9:
            // Reset for each run, so numbering starts at 0; the recursion below then carries on
            // with the shared counter.
            enumerationCounter = 0;
            if (QZ_ViewControl* first = firstChildControl())
                enumerateChildren(first);
            break;
        case 10: keepOffscreenCached = !keepOffscreenCached; break;
        case 11:
            if (QZ_ViewControl* first = firstChildControl())
                integerizeChildren(first);
            break;
        case 12: filtersOnBackground = !filtersOnBackground; break;
        case 13:
            // Brings the offscreen image to the pane's size, creating it if needed; without
            // useOffscreen, boundsChanged returns at once, and the trace below reports when there
            // is no image.
            boundsChanged();
            if (!getOffScreenContext())
                QZ_STD::trace("getOffScreenContext() == NULL");
            break;
        case 14: cacheValid = false; break;
        case 16: v->loadInjectScript(1, name); break;
        default: break;
        }
        // Every group 5 command of the edit menu ends here or above, so the base does not see one,
        // not even with an unknown k.
        return true;
    }

    if (menuValue == kEditMenu && group == kGroupReassign && rackMember)
    {
        QZ_STD::trace("reassigning Rackmember!");
        QZ_View_Interface* core = v->getViewInterface();
        if (QZ_ModuleRecord* module = core ? core->getModuleInfo(k) : nullptr)
        {
            // Nine zeroed bytes for eight copied ones, so the name is terminated even when
            // shortName fills all eight.
            char moduleName[9] = {};
            std::memcpy(moduleName, module->shortName, 8);
            QZ_STD::trace("setting first layer name to %s", moduleName);
            setLayerName(0, moduleName);
            QZ_STD::trace("asking parent to set us straight from %X", layerMask);
            // The parent gets a pointer to the local buffer, valid only during this call. Layer 0
            // has been given the new name by then, and afterwards the command still goes on to the
            // base.
            if (QZ_ViewControl* parent = parentControl())
                parent->receiveMessage(this, QZ_GuiMessage::kLayerChangeRequest, 0, moduleName);
            QZ_STD::trace("to %X", layerMask);
        }
    }
    return QZ_ViewControl::handleMenuCommand(point, menuValue, index, entry);
}

// Names the control, then its later siblings with their subtrees, then its own children:
// sibling chains are numbered before depth.
void QZ_View_Pane::enumerateChildren(QZ_ViewControl* control)
{
    const ControlTypeInfo* type = control->getControlTypeInfo();
    // Two letters of the type name, with '_' for each that is missing: pane Main, type Pane and
    // counter 7 give MainPa7.
    const char a = type && type->typeName[0] ? type->typeName[0] : '_';
    const char b = type && type->typeName[0] && type->typeName[1] ? type->typeName[1] : '_';
    char text[96];
    const int length = QZ_STD::snprintf(text, sizeof text, "%s%c%c%d", name, a, b, enumerationCounter);
    // The number must survive the cut at 31 characters: a pane name of 30 characters, type Pane
    // and counter 12 make 34, so the text becomes Pa12 followed by the first 27 characters of the
    // name.
    if (length > kNameSize - 1)
        QZ_STD::snprintf(text, sizeof text, "%c%c%d%s", a, b, enumerationCounter, name);
    text[kNameSize - 1] = '\0';
    control->setName(text);
    ++enumerationCounter;
    if (auto* next = dynamic_cast<QZ_ViewControl*>(control->getNext()))
        enumerateChildren(next);
    if (auto* child = dynamic_cast<QZ_ViewControl*>(control->getFirstChild()))
        enumerateChildren(child);
}

// Whole-pixel positions and sizes; near-square controls become square.
void QZ_View_Pane::integerizeChildren(QZ_ViewControl* control)
{
    const QZ_Rect& r = control->getBounds();
    control->moveTo(QZ_Point{std::trunc(r.x), std::trunc(r.y)}, false);
    // Read again after the move, so that setBounds below works from the whole-pixel position and
    // not from the old fractional one.
    QZ_Rect b = control->getBounds();
    float wi = std::trunc(b.w);
    const float hi = std::trunc(b.h);
    // Both are whole numbers, so a squared difference below 2 means at most 1 apart: 40.9 by 41.2
    // becomes 41 by 41, while 40 by 42 gives 4 and stays. The height decides.
    if ((hi - wi) * (hi - wi) < 2.0f)
        wi = hi;
    b.w = wi;
    b.h = hi;
    control->setBounds(b);
    if (auto* next = dynamic_cast<QZ_ViewControl*>(control->getNext()))
        integerizeChildren(next);
    // Children follow their parent, so their own truncation comes last should the parent's move or
    // new size shift them.
    if (auto* child = dynamic_cast<QZ_ViewControl*>(control->getFirstChild()))
        integerizeChildren(child);
}
