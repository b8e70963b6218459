// The skin editor's page menu on the root view: grid, editor options, cloning mode, the
// edit/run switch, the editor's tools, undo and redo.
#include "QZ_RootView.h"

#include "QZ_GuiMessage.h"
#include "QZ_MenuItem.h"
#include "QZ_STD.h"
#include "QZ_ViewMan.h"

#include <cmath>
#include <cstring>

namespace
{
// Builds the root view's page menu and carries out the chosen entry. Each command packs its number
// and a group mark into the entry's value, and the handler takes them apart again, so the numbers
// in both methods must agree. Entries that stand for a choice also carry a pointer into a constant
// table as their target, and the handler recognises them by comparing addresses. The settings
// changed are partly fields of the view and partly switches of the view manager.
constexpr int kPageMenu = 0x7FFFFFFF;
constexpr int kGroup = 5;
// Contains kChecked (0x40000) and the further bit 0x20000.
constexpr std::uint32_t kMarkedSpacing = 0x60000;

constexpr int command(int k)
{
    // The number sits above the low 16 bits and the group inside them: command(2) is 0x20005,
    // which splits back into 2 and 5.
    return (k << 16) | kGroup;
}

struct ToolItem
{
    const char* text;
    const char* key;
};
// The key texts go out as typed keys ('@' adds alt); "-" shows as a separator line.
const ToolItem kTools[] = {{"Inspector", "i"}, {"ColurLab", "c"}, {"TreeView", "t"}, {"Transform", "x"},
                           {"ShapeLab", "s"}};
const ToolItem kEditing[] = {{"Undo", "@u"}, {"Redo", "@r"}, {"Delete Selection", "\b"}, {"+", "+"}, {"-", "-"}};

// Compares addresses and never reads through the target, so a foreign pointer simply gives null.
// This works because the builder attaches the very key pointers held in these tables.
const char* keyTextOf(const void* target)
{
    for (const ToolItem& item : kTools)
        if (target == item.key)
            return item.key;
    for (const ToolItem& item : kEditing)
        if (target == item.key)
            return item.key;
    return nullptr;
}

std::uint32_t checkedIf(bool on)
{
    return on ? QZ_MenuFlags::kChecked : 0u;
}
} // namespace

// Standalone, it begins the menu, fills it, runs it and returns 1 or 0 by the result. Otherwise it
// adds its entries to a menu the caller has begun and returns 1. Without a view manager it returns
// 0.
int QZ_RootView::buildEditMenu(const QZ_Point& point, bool standalone)
{
    if (!viewMan)
        return 0;
    const int menu = 0;
    if (standalone)
    {
        // The identifier given here is the one handleMenuCommand checks before it takes an entry
        // as its own.
        viewMan->beginMenu(this, point, kPageMenu);
        viewMan->addMenuItem(menu, 0, "root", 0, 0, nullptr);
    }
    // Passes false because the menu has already been begun, here or by the caller.
    QZ_ViewControl::buildEditMenu(point, false);
    const auto separator = [&] { viewMan->addMenuItem(menu, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr); };
    separator();
    viewMan->addMenuItem(menu, command(1), "show Grid", 0, checkedIf(gridOn != 0), nullptr);
    const int spacing = viewMan->addSubMenu(menu, "Grid Spacing", 0);
    // Comparing floats exactly is fine here, as the spacings are small whole numbers. With
    // gridSpacing 20 the "20px" row gets the mark.
    for (const GridSpacing* record = kGridSpacings; record->value != -1.0f; ++record)
        viewMan->addMenuItem(spacing, command(2), record->text, 0,
                             record->value == static_cast<float>(gridSpacing) ? kMarkedSpacing : 0u,
                             const_cast<GridSpacing*>(record));
    viewMan->addMenuItem(menu, command(7), "Construction History", 0, checkedIf(viewMan->isConstructionHistoryOn()),
                         nullptr);
    viewMan->addMenuItem(menu, command(8), "Live Scale", 0, checkedIf(viewMan->isLiveScaleOn()), nullptr);
    viewMan->addMenuItem(menu, command(9), "First Click", 0, checkedIf(viewMan->isFirstClickOn()), nullptr);
    separator();
    const int cloning = viewMan->addSubMenu(menu, "Cloning", 0);
    for (int i = 0; i < kNumCloneModes; ++i)
        viewMan->addMenuItem(cloning, command(6), kCloneModeNames[i], 0, checkedIf(i == cloneMode),
                             const_cast<char*>(kCloneModeNames[i]));
    separator();
    // Command 5 appears under either label, because its handler just flips the mode.
    if (viewMan->isEditMode())
    {
        viewMan->addMenuItem(menu, command(3), "save changes", 0, 0, nullptr);
        separator();
        viewMan->addMenuItem(menu, command(5), "check out", 0, 0, nullptr);
    }
    else
        viewMan->addMenuItem(menu, command(5), "back to edit", 0, 0, nullptr);
    separator();
    // The key pointer itself is the target; a copy of the text would not be recognised by
    // keyTextOf.
    for (const ToolItem& item : kTools)
        viewMan->addMenuItem(menu, command(10), item.text, 0, 0, const_cast<char*>(item.key));
    separator();
    for (const ToolItem& item : kEditing)
        viewMan->addMenuItem(menu, command(10), item.text, 0, 0, const_cast<char*>(item.key));
    return standalone ? (viewMan->runMenu() ? 1 : 0) : 1;
}

bool QZ_RootView::handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry)
{
    // Index 0 counts as handled without any action, before the menu or the entry is looked at.
    if (index == 0)
        return true;
    // Entries of another menu or group, and a null entry, are left to the base class.
    if (menuValue != kPageMenu || !entry || (entry->value & 0xFFFF) != kGroup)
        return QZ_ViewControl::handleMenuCommand(point, menuValue, index, entry);
    const int k = entry->value >> 16;
    switch (k)
    {
    case 1:
        gridOn = gridOn ? 0 : 1;
        invalidate();
        break;
    case 2:
        // Only records of the spacing table are taken.
        for (const GridSpacing* record = kGridSpacings; record->value != -1.0f; ++record)
            if (entry->target == record)
            {
                // The value comes from the matched row and not from the entry's text, so it stays
                // within 8 to 32.
                gridSpacing = static_cast<std::int32_t>(std::trunc(record->value));
                // With the grid off nothing visible depends on the spacing, so no redraw is
                // needed.
                if (gridOn)
                    invalidate();
            }
        break;
    case 3:
        if (viewMan)
            viewMan->writeSkin();
        break;
    case 5:
        if (viewMan)
            viewMan->setEditMode(!viewMan->isEditMode());
        break;
    case 6:
        // The row address identifies the mode: the target &kCloneModeNames[3] sets mode 3, "Param
        // +3".
        for (int i = 0; i < kNumCloneModes; ++i)
            if (entry->target == kCloneModeNames[i])
            {
                QZ_STD::trace("cloning mode %s", kCloneModeNames[i]);
                cloneMode = i;
                // The view manager is told as well, so its cloning mode follows the field.
                if (viewMan)
                    viewMan->setCloningMode(i);
                invalidate();
            }
        break;
    case 7:
        if (viewMan)
            viewMan->setConstructionHistory(!viewMan->isConstructionHistoryOn());
        break;
    case 8:
        if (viewMan)
            viewMan->setLiveScale(!viewMan->isLiveScaleOn());
        break;
    case 9:
        if (viewMan)
            viewMan->setFirstClick(!viewMan->isFirstClickOn());
        break;
    case 10:
        // A target that is in neither table sends nothing.
        if (const char* key = keyTextOf(entry->target))
        {
            if (std::strcmp(key, "i") == 0)
                QZ_STD::trace("fake inspector i pressed");
            // The data is a string literal with its const cast away, so receivers must only read
            // it.
            sendMessage(0, QZ_GuiMessage::kTypedKey, 0, const_cast<char*>(key));
        }
        break;
    default:
        break;
    }
    // An unknown number in this group also counts as handled and does not reach the base class.
    return true;
}
