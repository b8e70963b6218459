// The editor's one menu table (filled by the controls' menu builders, shown by the window
// layer, its choice handed back to the control) and the four-character commands of skin
// buttons and menus. Command texts come from skins: links and folders are opened only
// through the platform shell, which accepts web links and folders of the product. GUI
// thread only.
#include "QZ_ViewMan.h"

#include "QZ_Graphic.h"
#include "QZ_PlatformShell.h"
#include "QZ_PlatformUiTypes.h"
#include "QZ_RootView.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"
#include "QZ_View_IModalMessageBox.h"
#include "QZ_View_Interface.h"
#include "QZ_ViewControl.h"

#include <cstdio>
#include <cstring>

// The message-box answers read as the handler each code runs: 'mmDC' disagrees, 'mmAC' aborts.
const QZ_CommandItem QZ_CommandItems[kQZ_NumCommandItems] = {
    {static_cast<std::int32_t>(QZ_FourCC("nepr")), "next preset"},
    {static_cast<std::int32_t>(QZ_FourCC("pvpr")), "prev preset"},
    {static_cast<std::int32_t>(QZ_FourCC("undo")), "undo"},
    {static_cast<std::int32_t>(QZ_FourCC("redo")), "redo"},
    {static_cast<std::int32_t>(QZ_FourCC("xfrm")), "transform"},
    {static_cast<std::int32_t>(QZ_FourCC("xarr")), "array"},
    {static_cast<std::int32_t>(QZ_FourCC("alnt")), "align top"},
    {static_cast<std::int32_t>(QZ_FourCC("alnl")), "align left"},
    {static_cast<std::int32_t>(QZ_FourCC("alnr")), "align right"},
    {static_cast<std::int32_t>(QZ_FourCC("alnb")), "align bottom"},
    {static_cast<std::int32_t>(QZ_FourCC("_web")), "go website"},
    {static_cast<std::int32_t>(QZ_FourCC("rmaM")), "clear all MIDI assigns"},
    {static_cast<std::int32_t>(QZ_FourCC("mmCC")), "message box confirm"},
    {static_cast<std::int32_t>(QZ_FourCC("mmDC")), "message box disagree"},
    {static_cast<std::int32_t>(QZ_FourCC("mmAC")), "message box abort"},
    {static_cast<std::int32_t>(QZ_FourCC("_pst")), "submit to zavo"},
    {0, "EOL"},
};

namespace
{
constexpr int kOwnedTextSize = 64;
// Where '_web' and '_lnk' go without a text.
constexpr char kMakerWebSite[] = "https://zelquorin.invalid/";

void openWithShell(QZ_Platform::ShellTarget kind, const char* text)
{
    if (QZ_Platform::Shell::open(kind, text) != QZ_Platform::ShellResult::Opened)
        QZ_STD::trace("WARNING: not opening '%s'", text);
}
} // namespace

// --- the menu table --------------------------------------------------------------------------------------

int QZ_ViewMan::beginMenu(QZ_ViewControl* target, const QZ_Point& point, int value)
{
    // The table is allocated once and reused. endMenu must run before menuItemCount is reset
    // below, since it walks up to the old count to find the texts to free.
    if (!menuItems)
        menuItems = std::make_unique<QZ_MenuItem[]>(kMaxMenuItems);
    else
        endMenu(); // a menu that was never ended keeps no texts
    menuTarget = target;
    menuPoint = point;
    // Starting as if a separator had just been added keeps a menu from opening with one.
    lastItemWasSeparator = true;
    menuItemCount = 0;
    subMenuCount = 0;
    // Slot 0 is the main menu itself, and 0 is also its menu number. The add methods raise the
    // count first, so real entries start at slot 1.
    menuItems[0] = QZ_MenuItem{"MainMenu", QZ_MenuFlags::kSubMenu, value, nullptr, 0};
    return 0;
}

// Appends one entry to the menu numbered by the first argument and returns its slot, or 0 when a
// separator is dropped. Without a beginMenu before it, it starts a menu with no target. Texts
// without kOwnedText are kept by pointer and must outlive the menu.
int QZ_ViewMan::addMenuItem(int menu, int value, const char* text, int extra, std::uint32_t flags, void* target)
{
    if (!menuItems)
        beginMenu(nullptr, QZ_Point{}, 0);
    const bool separator = (flags & QZ_MenuFlags::kSeparator) != 0;
    // A separator straight after another is dropped. The flag is one for the whole table, so it
    // follows the order of the calls, not the submenu an item goes to.
    if (separator && lastItemWasSeparator)
        return 0;
    lastItemWasSeparator = separator;
    // The count is also the last slot in use. When the table is full it stays at kMaxMenuItems -
    // 1, and each further entry replaces the one in that last slot.
    if (++menuItemCount > kMaxMenuItems - 1)
    {
        QZ_STD::trace("WARNING: more than max MenuItems!");
        menuItemCount = kMaxMenuItems - 1;
    }
    QZ_MenuItem& item = menuItems[menuItemCount];
    // endMenu clears this flag on the slots it frees, so it is still set here when a full table
    // reuses its last slot; the replaced copy would leak otherwise.
    if (item.flags & QZ_MenuFlags::kOwnedText)
        delete[] item.text;
    if ((flags & QZ_MenuFlags::kOwnedText) && text)
    {
        // The array form of new pairs with the delete[] here, in addSubMenu and in endMenu.
        char* copy = new char[kOwnedTextSize];
        QZ_STD::Strncpy(copy, text, kOwnedTextSize);
        text = copy;
    }
    else
        flags &= ~QZ_MenuFlags::kOwnedText;
    // The flag now stands only for a buffer allocated above, which is what the later delete[]
    // relies on. The mask keeps the menu number from spilling into the flag bits.
    item = QZ_MenuItem{text, (static_cast<std::uint32_t>(menu) & QZ_MenuFlags::kMenuMask) | flags, value, target,
                       extra};
    return menuItemCount;
}

// Returns the submenu's number, not its slot: pass it as the menu argument to put entries inside.
// The text is stored by pointer and never copied, so it must stay valid as long as the menu is in
// use.
int QZ_ViewMan::addSubMenu(int parent, const char* text, int extra)
{
    if (!menuItems)
        beginMenu(nullptr, QZ_Point{}, 0);
    // A submenu counts as an ordinary entry, so a separator may follow it directly.
    lastItemWasSeparator = false;
    if (++menuItemCount > kMaxMenuItems - 1)
    {
        QZ_STD::trace("WARNING: more than max MenuItems!");
        menuItemCount = kMaxMenuItems - 1;
    }
    // Submenu numbers start at 1, as 0 is the main menu. Past the limit, further submenus share
    // the last number, and so do the entries added to them.
    if (++subMenuCount > kMaxSubMenus - 1)
    {
        QZ_STD::trace("WARNING: more than max SubMenus!");
        subMenuCount = kMaxSubMenus - 1;
    }
    QZ_MenuItem& item = menuItems[menuItemCount];
    if (item.flags & QZ_MenuFlags::kOwnedText)
        delete[] item.text;
    item = QZ_MenuItem{text, (static_cast<std::uint32_t>(parent) & QZ_MenuFlags::kMenuMask) | QZ_MenuFlags::kSubMenu,
                       subMenuCount, nullptr, extra};
    return subMenuCount;
}

// Frees the copied texts but leaves the count and the borrowed texts alone, so getMenuItem still
// finds the entries, with a null text where a copy was freed. Clearing the flags makes a second
// call harmless.
void QZ_ViewMan::endMenu()
{
    if (!menuItems)
        return;
    // The bound is inclusive because the count is the index of the last slot used, with the main
    // menu in slot 0.
    for (int i = 0; i <= menuItemCount; ++i)
    {
        QZ_MenuItem& item = menuItems[i];
        if (item.flags & QZ_MenuFlags::kOwnedText)
        {
            QZ_STD::trace("QZ_ViewMan::endMenu() freeing %s", item.text ? item.text : "");
            delete[] item.text;
            item.text = nullptr;
            item.flags = 0;
        }
    }
}

const QZ_MenuItem* QZ_ViewMan::getMenuItem(int index) const
{
    return menuItems && index >= 0 && index <= menuItemCount ? &menuItems[index] : nullptr;
}

bool QZ_ViewMan::dispatchMenuCommand(QZ_ViewControl* target, QZ_Point* point, int menuValue, int index,
                                     QZ_MenuItem* entry)
{
    if (!target)
        return false;
    // An entry marked for the selection is offered to the selected controls in turn until one
    // returns true. If all decline, the target is asked below, even if it was already asked as
    // part of the selection. The next control is read after the handler returns, so a control that
    // declines must still exist.
    if (target->isSelected() && entry && (entry->flags & QZ_MenuFlags::kForSelection))
        for (QZ_ViewControl* control = getFirstSelected(); control; control = control->getNextSelected())
            if (control->handleMenuCommand(point, menuValue, index, entry))
                return true;
    return target->handleMenuCommand(point, menuValue, index, entry);
}

void QZ_ViewMan::buildPathMenu(int menu, int command)
{
    // The numbers returned here are not kept; the items below rely on menu + category instead.
    // That fits only if no submenu was added after this menu: with menu 3 as the latest, the seven
    // new ones are 4 to 10, and category 2 goes to 5.
    for (int category = 1; category < 8; ++category)
        addSubMenu(menu, getPathName(category), 0);
    for (QZ_Tree* node = graphicsHead; node; node = node->getNext())
    {
        auto* graphic = dynamic_cast<QZ_Graphic*>(node);
        if (!graphic || !graphic->isListed())
            continue;
        int category = graphic->getPathIndex();
        // A path index outside 0 to 7 falls back to 0, which puts the graphic directly into the
        // menu itself instead of a submenu.
        if (category < 0 || category >= 8)
            category = 0;
        addMenuItem(menu + category, command, graphic->getName(), 0, 0, nullptr);
    }
}

void QZ_ViewMan::addPresetNavigationItems(int menu, int command)
{
    for (const QZ_CommandItem& item : QZ_CommandItems)
    {
        // All items share one command, so the target pointer is what tells them apart: it leads to
        // the table entry with the code. The table is static, so the pointer outlives the menu.
        addMenuItem(menu, command, item.text, 0, 0, const_cast<QZ_CommandItem*>(&item));
        if (item.code == 0)
            break;
    }
}

// --- commands -----------------------------------------------------------------------------------------------

void QZ_ViewMan::executeCommand(std::uint32_t code, const char* text)
{
    switch (code)
    {
    case QZ_FourCC("nepr"):
        // With alt, the timer steps 100 presets more, one a tick.
        if (lastModifiers & QZ_Platform::kModifierAlt)
            presetStepCount = 100;
        // The first step is made at once; the count set above is only for the steps that follow.
        if (viewInterface)
            viewInterface->goNextPreset(text);
        break;
    case QZ_FourCC("pvpr"):
        if (lastModifiers & QZ_Platform::kModifierAlt)
            presetStepCount = -100;
        if (viewInterface)
            viewInterface->goPrevPreset(text);
        break;
    case QZ_FourCC("undo"):
        undo();
        break;
    case QZ_FourCC("redo"):
        redo();
        break;
    case QZ_FourCC("rmaM"):
        resetMidiLearn();
        break;
    case QZ_FourCC("xfrm"):
        if (QZ_ViewControl* head = selectionHead)
            if (auto* root = dynamic_cast<QZ_RootView*>(editRoot))
            {
                const float dx = static_cast<float>(root->transformX);
                const float dy = static_cast<float>(root->transformY);
                // Width and height are percentages, so 100 by 100 leaves the size alone and a
                // plain move is recorded. Otherwise the undo is taken as "scale" before the move,
                // so that it covers both changes; a width of 150 scales by 1.5.
                if (root->transformWidth == 100 && root->transformHeight == 100)
                {
                    head->createUndo("move", 0, false, false);
                    head->moveBy(dx, dy, false, true);
                }
                else
                {
                    head->createUndo("scale", 0, true, false);
                    head->moveBy(dx, dy, false, true);
                    head->scaleBy(static_cast<float>(root->transformWidth) / 100.0f,
                                  static_cast<float>(root->transformHeight) / 100.0f, false, true);
                }
                closeUndoGroup();
            }
        break;
    case QZ_FourCC("xarr"):
        if (QZ_ViewControl* head = selectionHead)
            if (QZ_ViewControl* prototype = head->getPrototype())
            {
                auto* root = dynamic_cast<QZ_RootView*>(editRoot);
                // The step is the distance from the prototype to its selected clone, measured once
                // before the loop. With the prototype at x 10 and the clone at x 40, each new
                // clone is asked for with an offset of 30.
                const float dx = head->getBounds().x - prototype->getBounds().x;
                const float dy = head->getBounds().y - prototype->getBounds().y;
                const int count = root ? root->cloneArrayCount : 0;
                QZ_STD::trace("doing %d clones now...", count);
                // The count includes the prototype and the clone that already exists, so a count
                // of 5 makes 3 more. Without a QZ_RootView the count is 0 and nothing is made.
                for (int i = 0; i < count - 2 && selectionHead; ++i)
                {
                    QZ_ViewControl* made = selectionHead->clone(false, nullptr, dx, dy);
                    if (!made)
                        break;
                    // The next pass clones from the selection head again, so the new clone has to
                    // be handed to the selection before the loop goes on.
                    rebuildSelection(made, true);
                    setFocusControl(made);
                }
            }
        break;
    case QZ_FourCC("mmCC"):
        if (currentMessageBox)
        {
            // The answer is handled before the box closes. The pointer is read again for close(),
            // so the handler must not clear currentMessageBox; the same holds for the two answers
            // below.
            currentMessageBox->onConfirmButtonClicked();
            currentMessageBox->close();
        }
        break;
    case QZ_FourCC("mmDC"):
        if (currentMessageBox)
        {
            currentMessageBox->onDisagreeButtonClicked();
            currentMessageBox->close();
        }
        break;
    case QZ_FourCC("mmAC"):
        if (currentMessageBox)
        {
            currentMessageBox->onAbortButtonClicked();
            currentMessageBox->close();
        }
        break;
    case QZ_FourCC("alnt"):
    case QZ_FourCC("alnl"):
    case QZ_FourCC("alnr"):
    case QZ_FourCC("alnb"):
        if (hasMultipleSelection())
        {
            const int anchor = code == QZ_FourCC("alnt")   ? 2
                               : code == QZ_FourCC("alnl") ? 12
                               : code == QZ_FourCC("alnr") ? 24
                                                           : 4;
            QZ_ViewControl* head = selectionHead;
            head->createUndo("move", 0, false, false);
            // The head of the selection supplies the bounds to align to, which is why the command
            // needs more than one selected control.
            head->alignTo(head->getBounds(), anchor, true);
            closeUndoGroup();
        }
        break;
    case QZ_FourCC("_dir"):
        // A folder has no default, so the command does nothing without a text, while the link
        // commands fall back to the maker's site.
        if (text)
            openWithShell(QZ_Platform::ShellTarget::Folder, text);
        break;
    case QZ_FourCC("_web"):
    case QZ_FourCC("_lnk"):
        openWithShell(QZ_Platform::ShellTarget::Link, text ? text : kMakerWebSite);
        break;
    case QZ_FourCC("_pst"):
        if (std::strcmp(processDescription.productName, "Calvendra") != 0)
            QZ_STD::trace("not Calvendra");
        break;
    default:
        break;
    }
}

void QZ_ViewMan::showSavePresetDialog(const char* module)
{
    if (viewInterface)
        viewInterface->setSelectedModule(module);
}

void QZ_ViewMan::showPreferencesPane()
{
    if (!rootControl)
        return;
    // The pane is loaded from its script on first use; later calls find it by name and only show
    // it.
    if (!rootControl->findObject("preferencesPane"))
    {
        QZ_STD::trace("rootControl.name %s", rootControl->getName());
        QZ_GuiObject* mainPane = rootControl->findObject("MainPane");
        // Without a "MainPane", the pane is loaded under the edited skin's root, or under the root
        // control if there is none.
        const QZ_ViewControl* skinRoot = editRoot ? editRoot : rootControl;
        const char* parent = mainPane ? mainPane->getName() : skinRoot->getName();
        char parentName[QZ_GuiObject::kNameSize];
        // The local copy keeps the parent's name usable during loading, whatever happens to the
        // object it came from.
        QZ_STD::Strncpy(parentName, parent, sizeof parentName);
        loadScriptFile(paths[kPathPreferencesMenu], 0, parentName);
    }
    // Searched again because the load above may have just created it; a failed load ends in a
    // trace only.
    if (auto* pane = dynamic_cast<QZ_ViewControl*>(rootControl->findObject("preferencesPane")))
        pane->setVisible(true, 1, false);
    else
        QZ_STD::trace("preferencesPane still not loaded!!");
}
