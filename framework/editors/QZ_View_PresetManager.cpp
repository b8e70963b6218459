// The preset folder tree: drawing folders, choosing them, drag and drop, menus.
#include "QZ_View_PresetManager.h"

#include "ModulePresetList.h"
#include "PresetFolder.h"
#include "QZ_Directory.h"
#include "QZ_Context.h"
#include "QZ_ControlPort.h"
#include "QZ_DragDropType.h"
#include "QZ_GuiMessage.h"
#include "QZ_MenuItem.h"
#include "QZ_Preferences.h"
#include "QZ_PresetName.h"
#include "QZ_STD.h"
#include "QZ_Types.h"
#include "QZ_ViewMan.h"
#include "QZ_View_Interface.h"
#include "QZ_View_PresetLists.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Shows the folders of a preset list as an indented tree in which the user can choose, fold and
// create folders and drop presets onto them. The folders form one chain in tree order, where
// subfolders follow their parent at greater depth; drawing and hit testing both walk it with
// nextVisible, so their row numbers agree. The chain comes from the view interface and is fetched
// anew for each operation; work that finishes later, a drop or the naming of a new folder, finds
// its folder by path. Drawing also sets visibleCount and scrollStep, which the mouse methods then
// use.
const std::int32_t kTextTypes[] = {k_complexText};
const QZ_PortDefinition kPorts[] = {{0, "MPreset", 1, kTextTypes}};
const QZ_SlotName kColours[] = {"PresetManagerBackground", "Text", "HiliteBack", "HiliteText", "ScrollBorder",
                                "ScrollBar"};
const QZ_SlotName kGraphics[] = {"PresetManagerBackground"};
// Indices into kColours, so both must keep the same order; the last two must also stay at the base
// class's scroll bar slots, which paintScrollBar reads.
enum Colour
{
    kBackground,
    kText,
    kHiliteBack,
    kHiliteText,
    kScrollBorder,
    kScrollBar
};

// Low 16 bits of this pane's menu values, with the Command in the bits above. Create, for
// instance, is (2 << 16) | 5 = 131077, which handleMenuCommand splits back into 5 and 2.
constexpr int kMenuCommand = 5;
constexpr int kContextBit = 2;
constexpr int kControlBit = 4;
constexpr int kScrollBarWidth = 16;
constexpr const char* kPreferenceSection = "PresetManager";
constexpr const char* kPreferenceKey = "Folder Expansion Level";

enum Command
{
    kRefresh = 1,
    kCreateFolder = 2,
    kReveal = 3,
    kFirstLevel = 50
};

// One buffer for all instances: the text dialog is given it, and kTextEntered reads the name from
// here, not from the message's data.
char gFolderName[QZ_View_PresetManager::kFolderNameSize];

int limitOfLevel(int level)
{
    // Folders deeper than the result get collapsed, so 1000 in effect leaves the whole tree open.
    return level >= QZ_View_PresetManager::kAllLevels ? 1000 : level;
}
} // namespace

// An index is the greatest depth left open, except at kAllLevels, where limitOfLevel lifts the
// limit. The texts serve both as submenu entries and as the stored preference, so after a rename a
// saved text would match nothing and the constructor would settle on -1.
const char QZ_View_PresetManager::kLevelNames[kNumLevels][32] = {"top level only", "one down", "two down",
                                                                 "three down", "all levels"};

const ControlTypeInfo QZ_View_PresetManager::typeInfo{"PresetManager", 400.0f, 400.0f, 0,
                                                      &QZ_View_PresetManager::create, nullptr,
                                                      static_cast<std::int32_t>(sizeof(QZ_View_PresetManager))};

QZ_ViewControl* QZ_View_PresetManager::create(QZ_Object* parent, const QZ_Rect* bounds)
{
    return new QZ_View_PresetManager(dynamic_cast<QZ_ViewMan*>(parent), bounds ? *bounds : QZ_Rect{0, 0, 400, 400});
}

char* QZ_View_PresetManager::getFolderNameBuffer()
{
    return gFolderName;
}

QZ_View_PresetManager::QZ_View_PresetManager(QZ_ViewMan* owner, const QZ_Rect& r) : QZ_View_PresetBrowserView(owner, r)
{
    factory = &QZ_View_PresetManager::create;
    static_assert(kScrollBorder == kColourScrollBorder && kScrollBar == kColourScrollBar);
    char text[32];
    QZ_STD::snprintf(text, sizeof text, "PresetManager %d", static_cast<int>(objectId));
    setName(text);
    setTitleText(name);
    init(0, 1, kPorts, 0, nullptr, 6, kColours, 1, kGraphics, false);
    if (!getColour(kText) && viewMan)
        setColour(viewMan->getColour("black"), kText);
    // Stays 0 when no preference is stored, which leaves only folders at depth 0 open when
    // revealCurrentFolder folds the tree.
    expansionLevel = 0;
    if (viewMan)
        if (const QZ_PreferenceEntry* entry = viewMan->getPreference(kPreferenceSection, kPreferenceKey, 1))
        {
            // A stored text that names no level gives -1: every folder collapses.
            expansionLevel = -1;
            for (int i = 0; i < kNumLevels; ++i)
                if (std::strcmp(entry->value, kLevelNames[i]) == 0)
                    expansionLevel = i;
        }
}

QZ_View_PresetManager::~QZ_View_PresetManager()
{
    releaseDrop();
}

void QZ_View_PresetManager::releaseDrop()
{
    if (dropPayload)
        QZ_FREE(dropPayload);
    // Clearing both marks the drop as finished and leaves a second call, such as the destructor's,
    // nothing to free.
    dropPayload = nullptr;
    dropFolder = nullptr;
}

// --- messages ------------------------------------------------------------------------------------------------

const char* QZ_View_PresetManager::textInputProblem(const char* text)
{
    // OK on no name, or on the untouched proposal, would make nothing: the dialog says so and
    // waits for a name (Cancel still ends it).
    if (!text || text[0] == '\0')
        return "A folder needs a name.";
    if (std::strcmp(text, "new") == 0)
        return "Type the folder's name over \"new\".";
    if (const char* why = QZ_PresetName::typedNameProblem(text))
        return why;
    // The folder list makes no folder of a name the file-name sanitiser would change.
    char plain[256];
    // The name passes only if the sanitiser gives it back unchanged; a result of 0 or a single
    // differing character refuses it here, while the user can still correct it.
    if (text && text[0] != '\0' && std::strlen(text) < sizeof plain &&
        (QZ_PresetName::toFileName(plain, sizeof plain, text) == 0 || std::strcmp(plain, text) != 0))
        return "A folder name cannot hold / \\ or ..";
    return nullptr;
}

void QZ_View_PresetManager::receiveMessage(QZ_Object* sender, int type, int value, void* data)
{
    switch (type)
    {
    case QZ_GuiMessage::kTextEntered:
        QZ_STD::trace("New folder '%s'", gFolderName);
        if (gFolderName[0] != '\0' && std::strcmp(gFolderName, "new") != 0)
        {
            if (QZ_View_Interface* vi = viewInterface())
                vi->createPresetFolder(gFolderName, listName, newFolderPath[0] != '\0' ? newFolderPath : nullptr);
        }
        else
            QZ_STD::trace("zero length - preset folder creation discarded");
        invalidate();
        return;
    case QZ_GuiMessage::kPresetListChanged:
        // A list change keeps the scroll position unless the current folder lies under a collapsed
        // one or cannot be found.
        if (!isCurrentFolderShown())
            revealCurrentFolder();
        invalidate();
        break;
    case QZ_GuiMessage::kViewInitialized:
        revealCurrentFolder();
        break;
    default:
        break;
    }
    QZ_View_PresetBrowserView::receiveMessage(sender, type, value, data);
}

// --- folders -------------------------------------------------------------------------------------------------

PresetFolder* QZ_View_PresetManager::nextVisible(PresetFolder* folder)
{
    if (!folder->isCollapsed())
        return folder->getNext();
    // Whatever follows directly at greater depth is the collapsed folder's content, folded itself
    // or not. With depths 1, 2, 3, 1 and the first collapsed, the result is the fourth.
    PresetFolder* next = folder->getNext();
    while (next && next->getDepth() > folder->getDepth())
        next = next->getNext();
    return next;
}

PresetFolder* QZ_View_PresetManager::folderAt(const QZ_Point& point)
{
    pageRows = rowsThatFit();
    QZ_View_Interface* vi = viewInterface();
    PresetFolder* root = vi ? vi->getPresetRootFolder(listName) : nullptr;
    if (!root)
        return nullptr;
    const int n = PresetFolder::countVisible(root, false);
    // A plain cast would turn a point 5 pixels above the bounds into row 0, where floor gives -1.
    // With firstRow 3, a point 40 pixels down is in row 3 + 2 = 5, reached by five nextVisible
    // steps from the root.
    const int row = firstRow + static_cast<int>(std::floor((point.y - bounds.y) / kRowHeight));
    if (row < 0 || row >= n)
        return nullptr;
    PresetFolder* folder = root;
    for (int i = 0; i < row && folder; ++i)
        folder = nextVisible(folder);
    return folder;
}

bool QZ_View_PresetManager::isCurrentFolderShown()
{
    QZ_View_Interface* vi = viewInterface();
    if (!vi || !vi->getPresetRootFolder(listName))
    {
        QZ_STD::trace("presetFolders is NULL\n");
        return false;
    }
    PresetFolder* current = vi->getCurrentPresetFolder(listName);
    if (!current)
    {
        QZ_STD::trace("currentFolder is NULL\n");
        return false;
    }
    // Walking back, the first folder shallower than depthToBeat is the parent; lowering the value
    // to its depth then finds the next ancestor, while siblings and their contents are passed
    // over. One collapsed ancestor hides the folder. The scroll position plays no part.
    int depthToBeat = current->getDepth();
    for (PresetFolder* f = current->getPreviousFolder(); f && depthToBeat > 0; f = f->getPreviousFolder())
        if (f->getDepth() < depthToBeat)
        {
            if (f->isCollapsed())
                return false;
            depthToBeat = f->getDepth();
        }
    return true;
}

void QZ_View_PresetManager::revealCurrentFolder()
{
    QZ_View_Interface* vi = viewInterface();
    PresetFolder* root = vi ? vi->getPresetRootFolder(listName) : nullptr;
    if (!root)
    {
        QZ_STD::trace("presetFolders is NULL\n");
        return;
    }
    PresetFolder* current = vi->getCurrentPresetFolder(listName);
    if (!current)
    {
        QZ_STD::trace("currentFolder is NULL\n");
        return;
    }
    const int n = PresetFolder::countVisible(root, true);
    visibleCount = n;
    // Short trees keep the folding they have; longer ones are folded afresh to the chosen level.
    if (n > kRevealThreshold)
    {
        const int limit = limitOfLevel(expansionLevel);
        PresetFolder* last = root;
        // Ends before setting the last folder, which has nothing after it to hide; last is then
        // where the walk back starts.
        for (PresetFolder* f = root; f->getNext(); f = f->getNext())
        {
            f->setCollapsed(f->getDepth() > limit);
            last = f->getNext();
        }
        // Backwards from the end: once past the current folder, each shallower folder met
        // first is its ancestor and opens.
        int wanted = -1;
        for (PresetFolder* f = last; f; f = f->getPreviousFolder())
        {
            // For a current folder at depth 3, wanted goes 2, 1, 0 and ends at -1. This test
            // precedes the one for the current folder, so only the ancestors are opened, not the
            // folder itself.
            if (f->getDepth() == wanted)
            {
                f->setCollapsed(false);
                --wanted;
            }
            if (f == current)
                wanted = current->getDepth() - 1;
        }
    }
    // k is the current folder's place in the chain, b that of the last folder at depth 0 or 1
    // before it.
    int k = 0;
    int b = 0;
    for (PresetFolder* f = root; f && f != current; f = f->getNext(), ++k)
        if (f->getDepth() <= 1)
            b = k;
    pageRows = rowsThatFit();
    firstRow = k;
    // Starts at that shallow folder when the current one still fits on the page: k = 12, b = 8 and
    // 10 rows give 8. If n is 15, the 7 rows left would not fill the page, so firstRow drops to 5.
    if (b < k && k - b < pageRows)
        firstRow = b;
    if (n - firstRow < pageRows)
        firstRow = std::max(0, n - pageRows);
}

// --- input ----------------------------------------------------------------------------------------------------

void QZ_View_PresetManager::toggleOrOpen(PresetFolder* folder, bool* toggled)
{
    *toggled = false;
    // Subfolders follow their parent directly, so the next folder's depth tells whether there are
    // any. The toggled flag tells mouseDown that the press was used up by folding; otherwise it
    // goes on to select the folder.
    PresetFolder* next = folder->getNext();
    if (!next)
        return;
    if (next->getDepth() > folder->getDepth())
    {
        folder->setCollapsed(!folder->isCollapsed());
        invalidate();
        *toggled = true;
    }
    else
        folder->setCollapsed(false);
}

bool QZ_View_PresetManager::mouseDown(const QZ_Point& point, int modifiers)
{
    thumbDrag = 0;
    pageRows = rowsThatFit();
    // Left of the strip a press is for a folder, inside it for the thumb. The width is cut to
    // whole pixels as in draw, so both place the edge alike.
    if (point.x < bounds.x + static_cast<float>(static_cast<int>(bounds.w) - kScrollBarWidth))
    {
        PresetFolder* folder = folderAt(point);
        if (!folder)
            return false;
        if (modifiers & kContextBit)
            return showFolderMenu(point, folder) != 0;
        // The folding box is drawn from 2 to 10 pixels past the indent, and a press counts up to
        // 12: at depth 2, within 32 pixels of the left edge.
        if (point.x - bounds.x < static_cast<float>(folder->getDepth() * 10 + 12) && folder->getNext())
        {
            bool toggled = false;
            toggleOrOpen(folder, &toggled);
            if (toggled)
                return false;
        }
        if (QZ_View_Interface* vi = viewInterface())
            vi->setCurrentPresetFolder(folder, listName);
        invalidate();
        return false;
    }
    if (modifiers & kContextBit)
        return showFolderMenu(point, nullptr) != 0;
    // draw sets scrollStep to 0 while all rows fit, so a thumb left from an earlier layout cannot
    // be grabbed.
    return scrollStep > 0.0f && grabThumb(point);
}

void QZ_View_PresetManager::mouseDrag(const QZ_Point& point)
{
    // The step test also guards the division in dragThumbRows. visibleCount is the count from the
    // last draw or reveal.
    if (thumbDrag == 1 && scrollStep > 0.0f && dragThumbRows(point.y, visibleCount))
        invalidate();
}

void QZ_View_PresetManager::mouseWheel(float amount, int /*modifiers*/)
{
    // Only the top end is held here; draw pulls firstRow back when it runs past the last page. The
    // cast drops fractions, so an amount under 1 moves nothing.
    firstRow = std::max(0, firstRow - static_cast<int>(amount));
    invalidate();
}

void QZ_View_PresetManager::mouseDoubleClick(const QZ_Point& point, int /*modifiers*/)
{
    if (PresetFolder* folder = folderAt(point))
    {
        bool toggled = false;
        toggleOrOpen(folder, &toggled);
    }
}

// --- drops -----------------------------------------------------------------------------------------------------

int QZ_View_PresetManager::dragOver(const QZ_Point& point, int /*keyState*/, int type)
{
    if (type != QZ_DragDropType_PresetFile)
        return 0;
    PresetFolder* folder = folderAt(point);
    // Redraws only when the pointer changes folder, not at each move within a row.
    if (folder != hoverFolder)
    {
        hoverFolder = folder;
        invalidate();
    }
    return folder ? 1 : 0;
}

int QZ_View_PresetManager::dragLeave()
{
    if (hoverFolder)
    {
        hoverFolder = nullptr;
        invalidate();
    }
    return 0;
}

void QZ_View_PresetManager::drop(const QZ_Point& point, int keyState, int type, int size, const void* data)
{
    if (type == QZ_DragDropType_PresetFile && data && size > 0)
        if (PresetFolder* folder = folderAt(point))
        {
            // A drop from another program need not end in a zero byte: the copy always does,
            // since the model reads it as text lines.
            auto* payload = static_cast<char*>(QZ_ALLOC(static_cast<std::size_t>(size) + 1));
            if (payload)
            {
                // An earlier pending drop is released only once the new memory is there, so a
                // failed allocation leaves it in place. One drop is held at a time.
                releaseDrop();
                std::memcpy(payload, data, static_cast<std::size_t>(size));
                payload[size] = '\0';
                dropPayload = payload;
                dropFolder = folder;
                QZ_View_PresetLists::getModulePath(dropPath, folder, sizeof dropPath);
                dropCopy = (keyState & kControlBit) != 0 ? 1 : 0;
                // The copying itself happens in timer, not during the drop call.
                setTimer(true);
            }
        }
    hoverFolder = nullptr;
    invalidate();
}

void QZ_View_PresetManager::timer()
{
    if (dropPayload && dropFolder)
    {
        QZ_View_Interface* vi = viewInterface();
        ModulePresetList* list = vi ? vi->getModulePresetList(listName) : nullptr;
        // The chain may have been read again since the drop: the folder is found by its path.
        PresetFolder* root = vi ? vi->getPresetRootFolder(listName) : nullptr;
        PresetFolder* target = root ? root->findByPath(dropPath) : nullptr;
        if (list && target)
            list->copyPresets(dropPayload, target, dropCopy != 0);
        else
            QZ_STD::trace("Error! dropped presets have no folder to go to");
        releaseDrop();
        if (vi)
            vi->refreshCurrentPresetFolder(listName);
    }
    // One tick handles one drop: the timer stops even when nothing was pending or no target was
    // found.
    setTimer(false);
}

// --- menus -----------------------------------------------------------------------------------------------------

int QZ_View_PresetManager::showFolderMenu(const QZ_Point& point, PresetFolder* folder)
{
    if (!viewMan)
        return 0;
    const int menu = viewMan->beginMenu(this, point, 0);
    viewMan->addMenuItem(menu, (kRefresh << 16) | kMenuCommand, "refresh", 0, 0, nullptr);
    // The folder is null for a press in the scroll strip; create is then left out, as it is from
    // kMaxCreateDepth down. The folder travels as the item's target.
    if (folder && folder->getDepth() < kMaxCreateDepth)
    {
        viewMan->addMenuItem(menu, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
        viewMan->addMenuItem(menu, (kCreateFolder << 16) | kMenuCommand, "create new folder", 0, 0, folder);
    }
    viewMan->addMenuItem(menu, (kReveal << 16) | kMenuCommand, "open in file manager", 0, 0, folder);
    viewMan->addMenuItem(menu, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
    const int levels = viewMan->addSubMenu(menu, "on open expand to", 0);
    for (int level = 0; level < kNumLevels; ++level)
        viewMan->addMenuItem(levels, ((kFirstLevel + level) << 16) | kMenuCommand, kLevelNames[level], 0,
                             level == expansionLevel ? 0x60000u : 0x20000u, nullptr);
    return viewMan->runMenu() ? 1 : 0;
}

bool QZ_View_PresetManager::handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry)
{
    if (index == 0)
        return true;
    if (menuValue == 0 && entry && (entry->value & 0xFFFF) == kMenuCommand)
    {
        const int n = entry->value >> 16;
        QZ_View_Interface* vi = viewInterface();
        if (n >= kFirstLevel && n < kFirstLevel + kNumLevels)
        {
            // Saved by name, which the constructor looks up again. The tree itself is refolded
            // only at the next reveal.
            expansionLevel = n - kFirstLevel;
            if (viewMan)
                static_cast<QZ_IPreferencesStorage*>(viewMan)->setPreference(
                    kPreferenceSection, kPreferenceKey, kLevelNames[expansionLevel], 1, 1, 1);
            return true;
        }
        switch (n)
        {
        case kRefresh:
            if (vi)
                vi->rescanPresetFolder(listName);
            // Follows the rescan because it fetches the root and the current folder again instead
            // of using pointers from before.
            revealCurrentFolder();
            invalidate();
            return true;
        case kCreateFolder:
            // The folder whose menu it was, not the current one; kept by its path, as the
            // chain may be read again while the name is typed.
            newFolderPath[0] = '\0';
            if (auto* folder = static_cast<PresetFolder*>(entry->target))
                QZ_View_PresetLists::getModulePath(newFolderPath, folder, sizeof newFolderPath);
            // Path and proposal are in place before the dialog opens, because kTextEntered works
            // from both.
            QZ_STD::snprintf(gFolderName, sizeof gFolderName, "%s", "new");
            if (viewMan)
                viewMan->beginTextInput(this, kFolderNameSize - 1, gFolderName, nullptr, false);
            return true;
        case kReveal:
            if (auto* folder = static_cast<PresetFolder*>(entry->target); folder && folder->getDirectory() && vi)
                vi->revealFile(folder->getDirectory());
            return true;
        default:
            break;
        }
    }
    return QZ_View_PresetBrowserView::handleMenuCommand(point, menuValue, index, entry);
}

int QZ_View_PresetManager::buildEditMenu(const QZ_Point& point, bool standalone)
{
    beginEditMenu(point, standalone);
    return runEditMenu(standalone);
}

// --- drawing ----------------------------------------------------------------------------------------------------

void QZ_View_PresetManager::draw(QZ_Context* context)
{
    drawBackground(context, kText);
    QZ_Rect row{bounds.x, bounds.y + textVOffset, static_cast<float>(static_cast<int>(bounds.w) - kScrollBarWidth),
                kRowHeight};
    pageRows = rowsThatFit();
    QZ_View_Interface* vi = viewInterface();
    PresetFolder* root = vi ? vi->getPresetRootFolder(listName) : nullptr;
    if (!root)
    {
        QZ_STD::trace("presetFolders is NULL\n");
        return;
    }
    visibleCount = PresetFolder::countVisible(root, false);
    // Keeps the last page full: with 30 rows, 25 shown and firstRow 12, only 18 would remain, so
    // firstRow becomes 5.
    if (visibleCount - firstRow < pageRows)
        firstRow = std::max(0, visibleCount - pageRows);
    PresetFolder* current = vi->getCurrentPresetFolder(listName);
    context->pushClip();
    QZ_Rect clip = bounds;
    if (pageRows < visibleCount)
        clip.w -= static_cast<float>(kScrollBarWidth);
    context->clipRect(&clip);

    QZ_Colour* text = getColour(kText);
    int i = 0;
    for (PresetFolder* folder = root; folder; folder = nextVisible(folder), ++i)
    {
        // Rows above the page are counted while row.y stays put, so firstRow lands at the top.
        if (i < firstRow)
            continue;
        QZ_Colour* paint = text;
        if (folder == current)
        {
            if (QZ_Colour* back = getColour(kHiliteBack))
            {
                // row.y already includes textVOffset; at the default of -2 the first row's fill
                // runs from 1 to 16 pixels below the top edge.
                QZ_Rect fill{row.x, row.y + 3.0f, row.w, 15.0f};
                context->setPaint(back);
                context->fillRect(&fill);
            }
            if (QZ_Colour* hilite = getColour(kHiliteText))
                paint = hilite;
        }
        // Set again for each row, as the highlight fill changes the paint; the drop outline and
        // the folding box use it too.
        setTextPaint(context, paint);
        if (folder == hoverFolder)
        {
            QZ_Rect outline{row.x + 0.5f, row.y + 3.5f, row.w - 1.0f, 14.0f};
            context->strokeRect(&outline, 1.0f);
        }
        const float indent = static_cast<float>(folder->getDepth() * 10);
        // Only a folder with subfolders gets a box, filled when collapsed and framed when open. At
        // depth 2 the box starts 22 pixels from the left edge and the text at 36.
        if (folder->getNext() && folder->getNext()->getDepth() > folder->getDepth())
        {
            QZ_Rect box{row.x + indent + 2.0f, row.y + 5.0f, 8.0f, 8.0f};
            if (folder->isCollapsed())
                context->fillRect(&box);
            else
            {
                QZ_Rect frame{box.x + 0.5f, box.y + 0.5f, 7.0f, 7.0f};
                context->strokeRect(&frame, 1.0f);
            }
        }
        QZ_Rect textRect{row.x + indent + 16.0f, row.y, row.w, kRowHeight};
        context->drawText(folder->getName(), &textRect, textAlignment, textVAlignment);
        row.y += kRowHeight;
        if (i - firstRow + 1 >= pageRows)
            break;
    }

    if (pageRows < visibleCount)
    {
        // The clip for the rows leaves out the strip, so it is swapped for one of the whole
        // control before the bar is painted; the popClip at the end closes whichever is open.
        context->popClip();
        context->pushClip();
        QZ_Rect whole = getBounds();
        context->clipRect(&whole);
        drawVerticalScrollBar(context, bounds.x + static_cast<float>(static_cast<int>(bounds.w) - kScrollBarWidth),
                              visibleCount);
    }
    else
        scrollStep = 0.0f;
    context->popClip();
}

// --- skin -------------------------------------------------------------------------------------------------------

void QZ_View_PresetManager::writeControl(std::FILE* file)
{
    QZ_View_PresetBrowserView::writeControl(file);
    // Tested here because writeTextProperties prints to the file without a check.
    if (file)
        writeTextProperties(file);
}

void QZ_View_PresetManager::setProperty(const char* propertyName, int id, const char* value)
{
    // The base sees each property first, the text settings included. setTextProperty passes over
    // names it does not know, so its result is not needed.
    QZ_View_PresetBrowserView::setProperty(propertyName, id, value);
    setTextProperty(propertyName, value);
}
