// The preset list: drawing items and columns, choosing and playing presets, menus.
#include "QZ_View_PresetSelector.h"

#include "ModulePresetList.h"
#include "PresetListItem.h"
#include "QZ_Colour.h"
#include "QZ_Context.h"
#include "QZ_ControlPort.h"
#include "QZ_DragDropType.h"
#include "QZ_FileObject.h"
#include "QZ_Graphic.h"
#include "QZ_GuiMessage.h"
#include "QZ_MenuItem.h"
#include "QZ_ProcessDescription.h"
#include "QZ_STD.h"
#include "QZ_String.h"
#include "QZ_Types.h"
#include "QZ_UndoObject.h"
#include "QZ_ViewMan.h"
#include "QZ_View_Interface.h"
#include "QZ_View_ModalMessageBox.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Shows a list of presets in one to four columns, loads the one the user picks, and offers menus
// to tag, reveal and convert presets. Drawing measures the list and stores itemCount, pageRows,
// firstRow and the scroll bar rectangles; the mouse, key and message handlers then work from those
// stored values. Two layouts share this state: the vertical one scrolls by rows, while the
// columnLayout one scrolls sideways and uses firstRow as the first visible column. Items belong to
// the list behind the view interface and can vanish when a load reads the folder again, so names
// are copied before each load and items are looked up afresh afterwards.
const std::int32_t kTextTypes[] = {k_complexText};
const QZ_PortDefinition kPorts[] = {{0, "MPreset", 1, kTextTypes}};
// The order must match enum Colour, and the length must match the 14 passed to init, because
// colours are fetched by enum value.
const QZ_SlotName kColours[] = {"PresetSelectorBackground",
                                "Text",
                                "HiliteBack",
                                "HiliteText",
                                "ScrollBorder",
                                "ScrollBar",
                                "FavText",
                                "FavHiliteText",
                                "FavBack",
                                "FavHiliteBack",
                                "JunkText",
                                "JunkHiliteText",
                                "JunkBack",
                                "JunkHiliteBack"};
// Slot 0 is the background, which is why enum Graphic starts at 1. The length must match the 3
// passed to init.
const QZ_SlotName kGraphics[] = {"PresetSelectorBackground", "FavIcon", "JunkIcon"};
enum Colour
{
    kBackground,
    kText,
    kHiliteBack,
    kHiliteText,
    kScrollBorder,
    kScrollBar,
    kFavText,
    kFavHiliteText,
    kFavBack,
    kFavHiliteBack,
    kJunkText,
    kJunkHiliteText,
    kJunkBack,
    kJunkHiliteBack
};
enum Graphic
{
    kFavIcon = 1,
    kJunkIcon = 2
};

// Low 16 bits of an entry value that carries a command of this class; handleMenuCommand passes
// other entries on to the base class.
constexpr int kMenuCommand = 5;
constexpr int kShiftBit = 1;
constexpr int kContextBit = 2;
constexpr int kAltBit = 8;
constexpr int kScrollBarWidth = 16;
constexpr int kPathCapacity = 1024;
// The largest text parameter a loaded name is padded to.
constexpr int kMaxTextParameter = 4096;

// Reveal and convert have the values 3 and 4, which the edit menu also uses as column counts.
// handleMenuCommand tells them apart by the menu kind, so a new command must be unique only within
// its own menu.
enum Command
{
    kReveal = 3,
    kConvert = 4,
    kUnFavourite = 100,
    kFavourite = 101,
    kUnJunk = 102,
    kJunk = 103,
    kUnFavouriteSelected = 200,
    kFavouriteSelected = 201,
    kUnJunkSelected = 202,
    kJunkSelected = 203,
    kHideJunk = 300,
    kShowJunk = 301,
    kSelectAll = 400,
    kDeselect = 401
};

// Packs the command number above the 16-bit marker: command(101) gives 0x650005, from which
// handleMenuCommand reads the marker 5 with a mask and 101 with a shift.
int command(int n)
{
    return (n << 16) | kMenuCommand;
}

// Gives an empty string for a null item or an item without a file. The buffer is zero-filled and
// one byte is held back from the copy, so the text stays terminated even when a path fills it.
std::string pathOf(PresetListItem* item)
{
    QZ_FileObject* file = item ? item->getFile() : nullptr;
    if (!file)
        return std::string();
    QZ_String path;
    file->getPath(path);
    char text[kPathCapacity] = {};
    path.copyToBuffer(text, kPathCapacity - 1);
    return text;
}

struct Conversion
{
    QZ_View_Interface* viewInterface;
    int saved;
};

// Runs as a forEach callback: the argument is convert's vector. It stores copies of name and
// extension, not the item pointer, so the entries stay valid when later loads rebuild the list.
void collectStep(PresetListItem* item, void* argument, void* /*user*/)
{
    static_cast<std::vector<std::pair<std::string, std::string>>*>(argument)->emplace_back(item->getName(),
                                                                                          item->getExtension());
}

// Each selected item is loaded and written again in the current format.
void convertStep(PresetListItem* item, void* argument, void* /*user*/)
{
    auto* conversion = static_cast<Conversion*>(argument);
    QZ_STD::trace("PresetConvertAction %s", item->getName());
    // The name is copied before loadPreset, because the load may remove the item that owns it and
    // savePreset still needs it.
    char name[128];
    QZ_STD::snprintf(name, sizeof name, "%s", item->getName());
    conversion->viewInterface->loadPreset(item, nullptr, true);
    // Only saves that report success are counted; convert uses the total to decide whether to show
    // its message.
    if (conversion->viewInterface->savePreset(name, nullptr, true, true))
        ++conversion->saved;
}
} // namespace

// Static, so the choice to show junk is shared by all preset selectors and not kept per view.
bool QZ_View_PresetSelector::showJunk = false;

const ControlTypeInfo QZ_View_PresetSelector::typeInfo{"PresetSelector", 400.0f, 400.0f, 0,
                                                       &QZ_View_PresetSelector::create, nullptr,
                                                       static_cast<std::int32_t>(sizeof(QZ_View_PresetSelector))};

// The cast gives null when the parent is not a QZ_ViewMan, so the methods here test viewMan before
// they use it. Without bounds the control gets the same 400 by 400 size that typeInfo states.
QZ_ViewControl* QZ_View_PresetSelector::create(QZ_Object* parent, const QZ_Rect* bounds)
{
    return new QZ_View_PresetSelector(dynamic_cast<QZ_ViewMan*>(parent), bounds ? *bounds : QZ_Rect{0, 0, 400, 400});
}

QZ_View_PresetSelector::QZ_View_PresetSelector(QZ_ViewMan* owner, const QZ_Rect& r) : QZ_View_PresetBrowserView(owner, r)
{
    factory = &QZ_View_PresetSelector::create;
    // The base class has its own indices for the two scroll bar colours. This stops the build if
    // the local enum drifts away from them.
    static_assert(kScrollBorder == kColourScrollBorder && kScrollBar == kColourScrollBar);
    char text[32];
    QZ_STD::snprintf(text, sizeof text, "PresetSelector %d", static_cast<int>(objectId));
    setName(text);
    setTitleText(name);
    init(0, 1, kPorts, 0, nullptr, 14, kColours, 3, kGraphics, false);
    // Text needs a paint even when no colour is set for it, so black from the view manager fills
    // the slot. This has to follow init, which sets up the colour slots.
    if (!getColour(kText) && viewMan)
        setColour(viewMan->getColour("black"), kText);
}

QZ_View_PresetSelector::~QZ_View_PresetSelector()
{
    // The view owns the buffer that getDragData returned, so that pointer is valid no longer than
    // the view.
    if (dragBuffer)
        QZ_FREE(dragBuffer);
}

// --- items ------------------------------------------------------------------------------------------------------

PresetListItem* QZ_View_PresetSelector::firstItem()
{
    QZ_View_Interface* vi = viewInterface();
    PresetListItem* item = vi ? vi->getFirstPresetItem(listName) : nullptr;
    // The interface hands back the head of the list whether it is junk or not, so a hidden junk
    // item at the head has to be stepped over here; the walks that start from firstItem rely on
    // it.
    if (item && item->isJunk() && !showJunk)
        item = item->getNext(false);
    return item;
}

// Walks the list from the start, so the cost grows with n. Returns null for a negative n or one
// past the end, which lets the hit tests pass a position below the last item.
PresetListItem* QZ_View_PresetSelector::nthItem(int n)
{
    if (n < 0)
        return nullptr;
    PresetListItem* item = firstItem();
    for (int i = 0; i < n && item; ++i)
        item = item->getNext(showJunk);
    return item;
}

// Counts what is shown under the current showJunk setting, so the result changes when that flag is
// toggled. It walks the whole list on each call.
int QZ_View_PresetSelector::countItems()
{
    int n = 0;
    for (PresetListItem* item = firstItem(); item; item = item->getNext(showJunk))
        ++n;
    return n;
}

// Known plug-in formats get a label in place of their extension: "Bass" with fxp reads "Bass
// (VST)", with zqp just "Bass", and with an unlisted extension such as abc "Bass.abc". An nksf
// preset is labelled "(NKS)" in the column layout only; the vertical one shows "Bass.nksf".
void QZ_View_PresetSelector::itemText(const PresetListItem* item, bool columnLayout, char* out, int capacity)
{
    const char* extension = item->getExtension();
    const char* format = "%s.%s";
    if (std::strcmp(extension, "zqp") == 0)
        format = "%s";
    else if (std::strcmp(extension, "aupreset") == 0)
        format = "%s (AU)";
    else if (std::strcmp(extension, "vstpreset") == 0)
        format = "%s (VST3)";
    else if (std::strcmp(extension, "fxp") == 0)
        format = "%s (VST)";
    else if (std::strcmp(extension, "nksf") == 0 && columnLayout)
        format = "%s (NKS)";
    // The extension is passed for each format, also those with a single %s; under the printf rules
    // a surplus argument is ignored.
    QZ_STD::snprintf(out, capacity, format, item->getName(), extension);
}

// Searches for the preset the interface reports as current. A match on name and extension wins;
// otherwise the last item with the same name is used. With select set, the walk also clears the
// selection and then marks only the item found. When the interface has no current name or suffix
// it returns early and leaves count and index untouched, so callers must initialise them.
PresetListItem* QZ_View_PresetSelector::findCurrentItem(int& count, int& index, bool select)
{
    QZ_View_Interface* vi = viewInterface();
    const char* presetName = vi ? vi->getCurrentPresetName(listName) : nullptr;
    const char* suffix = vi ? vi->getCurrentSuffix(listName) : nullptr;
    if (!presetName || !suffix)
        return nullptr;
    PresetListItem* exact = nullptr;
    PresetListItem* sameName = nullptr;
    int exactIndex = -1;
    int sameNameIndex = -1;
    int n = 0;
    for (PresetListItem* item = vi->getFirstPresetItem(listName); item; item = item->getNext(showJunk), ++n)
    {
        // Clearing happens before the name test, because the continue below would skip it for the
        // items that don't match.
        if (select)
            item->setSelected(0);
        if (std::strcmp(item->getName(), presetName) != 0)
            continue;
        if (std::strcmp(item->getExtension(), suffix) == 0)
        {
            exact = item;
            exactIndex = n;
        }
        else
        {
            sameName = item;
            sameNameIndex = n;
        }
    }
    count = n;
    PresetListItem* found = exact ? exact : sameName;
    index = exact ? exactIndex : sameNameIndex;
    if (select && found)
        found->setSelected(1);
    return found;
}

// Vertical layout hit test: the column picks a block of r items, then the scroll offset and the
// row within the view are added. Returns null outside the text area and past the last item.
PresetListItem* QZ_View_PresetSelector::itemAt(const QZ_Point& point)
{
    if (columnLayout)
        return itemAtInColumns(point);
    // The width used for hits leaves out the scroll bar only when the last draw found more rows
    // than fit.
    const float w = rows > pageRows ? bounds.w - static_cast<float>(kScrollBarWidth) : bounds.w;
    const int columnWidth = static_cast<int>(w) / std::max(1, columns);
    if (columnWidth <= 0 || !(point.x < bounds.x + w) || point.x < bounds.x || point.y < bounds.y)
        return nullptr;
    const int count = countItems();
    itemCount = count;
    // Items run down a column before the next one starts. With 10 items, 3 columns and room for 3
    // rows, r is max(4, 3) = 4, so the third row of the second column is item 1 * 4 + 2 = 6 when
    // firstRow is 0.
    const int r = std::max((count + columns - 1) / std::max(1, columns), rowsThatFit());
    const int n = static_cast<int>((point.x - bounds.x) / static_cast<float>(columnWidth)) * r + firstRow +
                  static_cast<int>((point.y - bounds.y) * 0.0625f);
    if (n >= count)
        return nullptr;
    return nthItem(n);
}

// Column layout hit test. It depends on pageRows and itemCount from the last draw, so it matches
// what is on screen.
PresetListItem* QZ_View_PresetSelector::itemAtInColumns(const QZ_Point& point)
{
    if (bounds.w <= 0.0f || point.x < bounds.x || point.y < bounds.y)
        return nullptr;
    // Here firstRow counts columns and is added to the column under the pointer. With 2 columns in
    // a width of 400, firstRow 3 and a point 250 from the left, 250 * 2 / 400 + 3 = 4.25 gives
    // column 4; with 20 rows a page, its sixth row is item 4 * 20 + 5 = 85.
    const int column = static_cast<int>((point.x - bounds.x) * static_cast<float>(columns) / bounds.w +
                                        static_cast<float>(firstRow));
    const int n = column * pageRows + static_cast<int>(std::floor((point.y - bounds.y) / kRowHeight));
    if (n > itemCount)
        return nullptr;
    return nthItem(n);
}

// --- messages -----------------------------------------------------------------------------------------------------

void QZ_View_PresetSelector::connectParameterPort(int port, QZ_ParameterInfo* parameter)
{
    if (port == 0 && parameter)
    {
        // Keeps the pointer to the parameter's name, not a copy, so the parameter must outlive its
        // use here. The name selects which preset list the interface calls work on, and it is set
        // before the base class sees the connection.
        listName = parameter->name;
        if (QZ_View_Interface* vi = viewInterface())
            vi->addPresetLocation(listName, 2);
    }
    QZ_View_PresetBrowserView::connectParameterPort(port, parameter);
}

void QZ_View_PresetSelector::receiveMessage(QZ_Object* sender, int type, int value, void* data)
{
    switch (type)
    {
    case QZ_GuiMessage::kTextEntered:
        invalidate();
        return;
    case QZ_GuiMessage::kPresetListChanged:
        QZ_STD::trace("QZ_Message_PresetListChanged");
        // A changed list scrolls back to the top first; the shared code below then moves on to the
        // current preset if it is out of view.
        firstRow = 0;
        [[fallthrough]];
    case QZ_GuiMessage::kPresetChanged:
    {
        QZ_STD::trace("QZ_Message_PresetChanged");
        // Once connected to a named list, the view reacts only to messages that carry the same
        // name; a message without data is dropped too.
        if (listName && (!data || std::strcmp(static_cast<const char*>(data), listName) != 0))
            return;
        // Before the first draw there is no page size to scroll by. The draw methods send this
        // message themselves once they have measured the page.
        if (pageRows == 0)
            return;
        int count = 0;
        int index = -1;
        if (!findCurrentItem(count, index, true))
            QZ_STD::trace("setFoundToCorrectNumber == NULL %s %d", __FILE__, __LINE__);
        if (index >= 0)
        {
            if (!columnLayout)
            {
                const int r = std::max((itemCount + columns - 1) / std::max(1, columns), rowsThatFit());
                // Reduces the list position to a row within its column. With 10 items in 2 columns
                // and room for 4 rows, r is 5, so item 7 sits in row 2.
                index = r > 0 ? index % r : 0;
                // A row outside the page is brought near the middle: with 10 rows a page, firstRow
                // 0 and row 25, firstRow becomes 25 - 5 = 20. A row already visible leaves the
                // scroll position alone.
                if (index >= firstRow + pageRows)
                    firstRow = index - pageRows / 2;
                if (index < firstRow)
                    firstRow = index - pageRows / 2;
            }
            else
            {
                // An item left of the view makes its own column the first one shown.
                if (index < firstRow * pageRows)
                    firstRow = index / pageRows;
                if (index >= (firstRow + columns) * pageRows)
                    firstRow = (index - columns + 1) / pageRows;
            }
            // Centring on a row near the top can go below zero: row 2 with 10 rows a page gives 2
            // - 5 = -3.
            firstRow = std::max(firstRow, 0);
        }
        invalidate();
        return;
    }
    case QZ_GuiMessage::kJunkQuery:
        // The sender passes the address of one byte and reads the answer from it after the call.
        if (data)
            *static_cast<unsigned char*>(data) = showJunk ? 1 : 0;
        break;
    default:
        break;
    }
    QZ_View_PresetBrowserView::receiveMessage(sender, type, value, data);
}

// --- loading and selecting -------------------------------------------------------------------------------------

void QZ_View_PresetSelector::sendName(QZ_ViewControl* control, const char* text)
{
    if (!control)
        return;
    // The text parameter's block is read to its full size: the name is padded to it.
    const QZ_ParameterInfo* info = control->getParamInfo(0);
    // A missing or non-positive maximum gives 128 bytes, and a large one is held at 4096: a
    // maximum of 64 gives 128, and 10000 gives 4096.
    const int capacity =
        std::clamp(info && info->maxValue > 0.0f ? static_cast<int>(info->maxValue) : 0, 128, kMaxTextParameter);
    // The spare zeroed byte and the zero fill mean that the receiver finds only zeros after the
    // name, right to the end of the block.
    std::vector<char> block(static_cast<std::size_t>(capacity) + 1, '\0');
    QZ_STD::snprintf(block.data(), capacity, "%s", text);
    control->setValue(0, reinterpret_cast<float*>(block.data()));
}

void QZ_View_PresetSelector::loadItem(PresetListItem* item)
{
    QZ_View_Interface* vi = viewInterface();
    if (!item || !vi)
        return;
    char loaded[128];
    // The name must be copied before the load, which may delete the item; both sendName calls
    // afterwards use the copy.
    QZ_STD::snprintf(loaded, sizeof loaded, "%s", item->getName());
    if (viewMan)
        viewMan->addUndo(new QZ_ViewControl_StateUndo(viewMan, "preset", nullptr));
    vi->loadPreset(item, listName, false);
    sendName(this, loaded);
    // There may be no linked saver; sendName returns at once for a null control.
    sendName(linkedSaver, loaded);
}

// Extends the selection to the clicked item, which must not be null. With item 2 selected, a click
// on 5 selects 2 to 5. With only item 7 selected, a click on 4 finds nothing before it and selects
// 4 to 7. Items after the clicked one keep their state in the first case.
void QZ_View_PresetSelector::selectRange(PresetListItem* clicked)
{
    bool met = false;
    PresetListItem* item = firstItem();
    for (; item && item != clicked; item = item->getNext(showJunk))
    {
        if (item->isSelected())
            met = true;
        item->setSelected(met ? 1 : 0);
    }
    // The item is null here if the walk never reached the clicked one; then there is no point to
    // search onwards from.
    if (!met && item)
    {
        PresetListItem* end = nullptr;
        for (PresetListItem* after = item->getNext(showJunk); after; after = after->getNext(showJunk))
            if (after->isSelected())
            {
                end = after;
                break;
            }
        // The gap is filled only when a selected item follows; otherwise the clicked item alone is
        // selected.
        if (end)
            for (PresetListItem* between = item->getNext(showJunk); between && between != end;
                 between = between->getNext(showJunk))
                between->setSelected(1);
    }
    clicked->setSelected(1);
}

// Tests the scroll bar first, then the context menu, then the item click. An item click sets the
// selection, loads the preset if it ends up as the only choice, and then offers the item for
// dragging.
bool QZ_View_PresetSelector::mouseDown(const QZ_Point& point, int modifiers)
{
    // State from an earlier press is cleared first, so that mouseDrag doesn't go on moving the
    // thumb after a press elsewhere.
    thumbDrag = 0;
    clickedItem = nullptr;
    if (isInside(scrollTrack, point) && scrollTrack.w > 0.0f)
    {
        if (scrollStep <= 0.0f)
            return false;
        if (grabThumb(point))
            return true;
        // A press on the track beside the thumb moves one column. There is no upper limit here:
        // drawColumns pulls firstRow back when it runs past the last column.
        if (columnLayout)
            firstRow = point.x < scrollThumb.x ? std::max(0, firstRow - 1) : firstRow + 1;
        else
        {
            // Thumb height divided by the height of one row gives the rows on a page, so a press
            // above or below the thumb moves by one page. draw limits the lower end.
            const int page = static_cast<int>(scrollThumb.h / scrollStep);
            firstRow = point.y < scrollThumb.y ? std::max(0, firstRow - page) : firstRow + page;
        }
        invalidate();
        return false;
    }
    PresetListItem* clicked = itemAt(point);
    clickedItem = clicked;
    if (modifiers & kContextBit)
    {
        const int result = buildPlayMenu(point, clicked);
        // Running the menu can convert or reload presets, so the item pointer is not kept past it.
        clickedItem = nullptr;
        return result != 0;
    }
    if (!clicked)
        return false;

    bool load = false;
    // Alt is tested before shift, so holding both toggles the one item and does not extend the
    // range. Neither of them loads a preset.
    if (modifiers & kAltBit)
        clicked->setSelected(clicked->isSelected() ? 0 : 1);
    else if (modifiers & kShiftBit)
        selectRange(clicked);
    else if (!clicked->isSelected())
    {
        PresetListItem* item = firstItem();
        for (int i = 0; i < itemCount && item; ++i, item = item->getNext(showJunk))
            item->setSelected(0);
        clicked->setSelected(1);
        load = true;
    }
    else
    {
        // A press on an item that is already selected keeps a multiple selection, so that the
        // whole group can be dragged; only a sole selected item is loaded again.
        int selected = 0;
        for (PresetListItem* item = firstItem(); item; item = item->getNext(showJunk))
            selected += item->isSelected() ? 1 : 0;
        load = selected == 1;
    }
    invalidate();
    if (load)
    {
        int n = 0;
        // The walk clears the selection and also counts the items, so a list that no longer agrees
        // with itemCount shows up in the trace.
        for (PresetListItem* item = firstItem(); item; item = item->getNext(showJunk), ++n)
            item->setSelected(0);
        if (n != itemCount)
            QZ_STD::trace("n != numPresets %d, %d", n, itemCount);
        clicked->setSelected(1);
        loadItem(clicked);
        // The load may have read the folder again, and the clicked item with it.
        clicked = itemAt(point);
        clickedItem = clicked;
    }
    if (clicked && clicked->isSelected() && viewMan)
    {
        // Any selected item can start a drag, including one of a group. When beginDragDrop returns
        // true, the folder is refreshed so that the list follows the change.
        const bool moved = viewMan->beginDragDrop(this, QZ_DragDropType_PresetFile, 0, clicked);
        clickedItem = nullptr;
        if (moved)
            if (QZ_View_Interface* vi = viewInterface())
                vi->refreshCurrentPresetFolder(listName);
    }
    return false;
}

void QZ_View_PresetSelector::mouseDrag(const QZ_Point& point)
{
    // Moves only after grabThumb has taken hold of the thumb. The step is also tested because the
    // column layout divides by it.
    if (thumbDrag != 1 || scrollStep <= 0.0f)
        return;
    if (!columnLayout)
    {
        if (!dragThumbRows(point.y, (itemCount + columns - 1) / std::max(1, columns)))
            return;
    }
    else
    {
        const int d = static_cast<int>((point.x - anchorX) / scrollStep);
        if (d == 0)
            return;
        firstRow = std::max(0, firstRow + d);
        // The anchor advances by whole steps only, so the rest of the movement counts towards the
        // next one. With a step of 30, a drag of 70 moves two columns and the anchor by 60,
        // leaving 10 over.
        anchorX += static_cast<float>(d) * scrollStep;
    }
    invalidate();
}

void QZ_View_PresetSelector::mouseUp(const QZ_Point& /*point*/)
{
    invalidate();
}

void QZ_View_PresetSelector::mouseDragDropFinished(int result)
{
    QZ_STD::trace("QZ_View_PresetSelector::mouseDragDropFinished( %d )", result);
    QZ_STD::trace("QZ_View_PresetSelector::mouseDragDropFinished( %d ) 2", result);
    invalidate();
    QZ_STD::trace("/ QZ_View_PresetSelector::mouseDragDropFinished( %d )", result);
}

void QZ_View_PresetSelector::mouseWheel(float amount, int /*modifiers*/)
{
    // The two layouts scroll in opposite directions for the same amount. The fraction is cut off,
    // so an amount of 0.5 does not scroll; the upper limit is applied at the next draw.
    firstRow = std::max(0, columnLayout ? firstRow + static_cast<int>(amount) : firstRow - static_cast<int>(amount));
    invalidate();
}

void QZ_View_PresetSelector::mouseDoubleClick(const QZ_Point& point, int modifiers)
{
    // The second press of a quick pair on the track is treated as another press, so rapid clicking
    // keeps paging. The thumb itself is left out.
    if (scrollStep > 0.0f && isInside(scrollTrack, point) && !isInside(scrollThumb, point))
        mouseDown(point, modifiers);
}

// Builds one text of the selected items' paths, separated by newlines, and sets outSize to its
// length with the terminator. The buffer stays with the view and is freed by the next call that
// has a selection or by the destructor, so the caller must not free it. With nothing selected
// outSize is 0 and the buffer is left as it was, so outSize must be checked first.
void* QZ_View_PresetSelector::getDragData(int& outSize)
{
    QZ_STD::trace("QZ_View_PresetSelector::getDragData( UInt32 &outSize ) %d", outSize);
    std::vector<std::string> paths;
    int size = 0;
    for (PresetListItem* item = firstItem(); item; item = item->getNext(showJunk))
        if (item->isSelected())
        {
            paths.push_back(pathOf(item));
            // One extra byte per path holds its separator: "/a" and "/bc" need 3 + 4 = 7 bytes.
            size += static_cast<int>(paths.back().size()) + 1;
        }
    outSize = size;
    if (size > 0)
    {
        if (dragBuffer)
            QZ_FREE(dragBuffer);
        const std::size_t capacity = 2 * static_cast<std::size_t>(size) + 256;
        dragBuffer = static_cast<char*>(QZ_ALLOC(capacity));
        if (!dragBuffer)
        {
            outSize = 0;
            return nullptr;
        }
        std::memset(dragBuffer, 0, capacity);
        int used = 0;
        for (const std::string& path : paths)
        {
            const int length = static_cast<int>(path.size());
            // Keeps the text within the size already reported in outSize.
            if (used + length + 1 > size)
            {
                QZ_STD::trace("ALERT! QZ_View_PresetSelector::getDragData has %d bytes but must only do %d", used,
                              size);
                continue;
            }
            std::memcpy(dragBuffer + used, path.data(), path.size());
            used += length;
            dragBuffer[used++] = '\n';
        }
        // The newline after the last path becomes the terminator, so the text does not end in an
        // empty entry.
        if (used > 0)
            dragBuffer[used - 1] = '\0';
        QZ_STD::traceString("%s", dragBuffer);
    }
    QZ_STD::trace("done QZ_View_PresetSelector::getDragData( UInt32 &outSize )");
    return dragBuffer;
}

// Keys 30 and 31 go to the previous and next preset; 28 and 29 move one column back and forward.
// Returning true marks the key as used, even when there is nowhere to move.
bool QZ_View_PresetSelector::keyDown(int key, int /*modifiers*/)
{
    QZ_View_Interface* vi = viewInterface();
    switch (key)
    {
    case 30:
        if (vi)
            vi->goPrevPreset(listName);
        invalidate();
        return true;
    case 31:
        if (vi)
            vi->goNextPreset(listName);
        invalidate();
        return true;
    case 28:
    case 29:
    {
        // With a single column, sideways movement has no meaning and the key is left for others to
        // handle.
        if (columns < 2)
            return false;
        int count = 0;
        int index = -1;
        // Passing false only looks up the position and leaves the selection alone; loadItem does
        // the actual move.
        PresetListItem* found = findCurrentItem(count, index, false);
        if (!found)
            return true;
        PresetListItem* target = nullptr;
        int steps = 0;
        if (key == 28)
        {
            // The walks here go forward only, so moving left counts again from the head of the
            // list. With 20 rows a page and index 45, it takes 25 steps from the first item; an
            // index below 20 is already in the first column.
            steps = index - pageRows;
            if (steps < 0)
                return true;
            target = firstItem();
        }
        else
        {
            // There is no item one column further on, so the view scrolls by a column and no
            // preset is loaded.
            if (index + pageRows >= count)
            {
                ++firstRow;
                invalidate();
                return true;
            }
            steps = pageRows;
            target = found;
        }
        for (int i = 0; i < steps && target; ++i)
            target = target->getNext(showJunk);
        if (!target)
            QZ_STD::trace("Oh, can't go right... something's wrong!");
        else
            loadItem(target);
        return true;
    }
    default:
        return false;
    }
}

// --- menus -------------------------------------------------------------------------------------------------------

bool QZ_View_PresetSelector::formatName(char* out)
{
    QZ_View_Interface* vi = viewInterface();
    QZ_ParameterInfo* format = vi ? vi->findParameter("PCore", "PForm") : nullptr;
    if (!format)
        return false;
    const float value = static_cast<float>(vi->getViewState());
    out[0] = '\0';
    vi->getParameterValueString(format->ParamID, &value, out);
    out[31] = '\0';
    return true;
}

// Builds the context menu and runs it, so the chosen command has been handled by the time this
// returns. The item may be null for a click on empty space; then only the entries for the whole
// list are offered.
int QZ_View_PresetSelector::buildPlayMenu(const QZ_Point& point, PresetListItem* item)
{
    if (!viewMan)
        return 0;
    const int menu = viewMan->beginMenu(this, point, 0);
    if (item)
    {
        const bool favourite = item->isFavourite();
        const bool junk = item->isJunk();
        if (item->isSelected())
        {
            // The clicked item's own state decides the wording and the command for the entire
            // selection. No target is passed, because the list applies the tag to whatever is
            // selected.
            viewMan->addMenuItem(menu, command(favourite ? kUnFavouriteSelected : kFavouriteSelected),
                                 favourite ? "un-favourite selected" : "make selected favourite", 0, 0, nullptr);
            viewMan->addMenuItem(menu, command(junk ? kUnJunkSelected : kJunkSelected),
                                 junk ? "un-junk selected" : "mark selected as Junk", 0, 0, nullptr);
        }
        else
        {
            viewMan->addMenuItem(menu, command(favourite ? kUnFavourite : kFavourite),
                                 favourite ? "un-favourite" : "make favourite", 0, 0, item);
            viewMan->addMenuItem(menu, command(junk ? kUnJunk : kJunk), junk ? "un-junk" : "mark as junk", 0, 0, item);
        }
        viewMan->addMenuItem(menu, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
        viewMan->addMenuItem(menu, command(kSelectAll), "select all", 0, 0, nullptr);
        viewMan->addMenuItem(menu, command(kDeselect), "deselect", 0, 0, nullptr);
        viewMan->addMenuItem(menu, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
    }
    else if (PresetListItem* first = firstItem(); first && first->count(showJunk) > 0)
    {
        viewMan->addMenuItem(menu, command(kSelectAll), "select all", 0, 0, nullptr);
        viewMan->addMenuItem(menu, command(kDeselect), "deselect", 0, 0, nullptr);
        viewMan->addMenuItem(menu, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
    }
    viewMan->addMenuItem(menu, command(showJunk ? kHideJunk : kShowJunk), showJunk ? "hide Junk" : "show Junk", 0, 0,
                         nullptr);
    if (item)
    {
        viewMan->addMenuItem(menu, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
        viewMan->addMenuItem(menu, command(kReveal), "open in file manager", 0, 0, item);
        char format[32];
        // Conversion is offered only for the main preset list, and only when the target format's
        // name can be read, as it forms part of the label.
        if ((!listName || std::strcmp(listName, "Presets") == 0) && formatName(format))
        {
            char text[64];
            QZ_STD::snprintf(text, sizeof text, "convert to %s", format);
            // This label sits in a local buffer, unlike the literals above, so it needs the
            // kOwnedText flag.
            viewMan->addMenuItem(menu, command(kConvert), text, 0, QZ_MenuFlags::kOwnedText, item);
        }
    }
    return viewMan->runMenu() ? 1 : 0;
}

// Unpacks the entry value and acts by menu kind: the edit menu sets the column count, and menu
// kind 0 carries the preset commands. What is not handled here goes to the base class.
bool QZ_View_PresetSelector::handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry)
{
    if (index == 0)
        return true;
    if (entry && (entry->value & 0xFFFF) == kMenuCommand)
    {
        const int n = entry->value >> 16;
        if (menuValue == kEditMenuKind && n >= 1 && n <= kMaxColumns)
        {
            columns = n;
            // Two or more columns switch the column layout on; choosing one column keeps whichever
            // layout is in use.
            if (n >= 2)
                columnLayout = true;
            invalidate();
            return QZ_View_PresetBrowserView::handleMenuCommand(point, menuValue, index, entry);
        }
        if (menuValue == 0)
        {
            QZ_View_Interface* vi = viewInterface();
            ModulePresetList* list = vi ? vi->getModulePresetList(listName) : nullptr;
            auto* item = static_cast<PresetListItem*>(entry->target);
            struct TagCommand
            {
                int n;
                const char* tag;
                bool on;
                bool selected;
            };
            // One row per tag command: which tag, whether it is set or removed, and whether it
            // applies to the selection or only to the entry's target. A new tag command needs a
            // row here and an entry in buildPlayMenu.
            static const TagCommand kTags[] = {
                {kUnFavourite, "Favourites", false, false},        {kFavourite, "Favourites", true, false},
                {kUnJunk, "Junk", false, false},                   {kJunk, "Junk", true, false},
                {kUnFavouriteSelected, "Favourites", false, true}, {kFavouriteSelected, "Favourites", true, true},
                {kUnJunkSelected, "Junk", false, true},            {kJunkSelected, "Junk", true, true},
            };
            for (const TagCommand& tag : kTags)
                if (tag.n == n)
                {
                    if (list && tag.selected)
                        list->setTagOfSelected(tag.tag, tag.on);
                    else if (list && item)
                        list->setTag(item, tag.tag, tag.on);
                    invalidate();
                    return true;
                }
            switch (n)
            {
            case kSelectAll:
            case kDeselect:
                if (PresetListItem* first = firstItem())
                    first->selectAll(n == kSelectAll, showJunk);
                invalidate();
                return true;
            case kHideJunk:
            case kShowJunk:
                // Both commands flip the flag. That works because the menu offers just the one
                // that fits the current state.
                showJunk = !showJunk;
                invalidate();
                return true;
            case kReveal:
                if (item && item->getFile() && vi)
                    vi->revealFile(item->getFile());
                return true;
            case kConvert:
                convert(item);
                return true;
            default:
                break;
            }
        }
    }
    return QZ_View_PresetBrowserView::handleMenuCommand(point, menuValue, index, entry);
}

// Converts the clicked item alone if it is not part of the selection; otherwise, or with no item,
// it converts the selected ones. Afterwards the folder is read again and the controls are told.
// The item must not be used once loading has begun.
void QZ_View_PresetSelector::convert(PresetListItem* item)
{
    QZ_View_Interface* vi = viewInterface();
    if (!vi || !viewMan)
        return;
    // Converting loads every preset in turn: the patch the user had stays one undo away.
    viewMan->addUndo(new QZ_ViewControl_StateUndo(viewMan, "preset", nullptr));
    int converted = 0;
    if (item && !item->isSelected())
    {
        char name[128];
        // The name is saved first, because the load below may take the item with it.
        QZ_STD::snprintf(name, sizeof name, "%s", item->getName());
        vi->loadPreset(item, listName, false);
        converted = vi->savePreset(name, listName, true, false) ? 1 : 0;
    }
    else if (PresetListItem* first = vi->getFirstPresetItem(listName))
    {
        // The selection is taken by name first: a load may read the folder again and take the
        // items with it.
        std::vector<std::pair<std::string, std::string>> selected;
        first->forEach(&collectStep, &selected, nullptr, true);
        Conversion conversion{vi, 0};
        // Each stored name is looked up from the head of a freshly fetched list. The extension is
        // compared too, as "Bass.fxp" and "Bass.zqp" are separate entries with the same name.
        for (const auto& [presetName, extension] : selected)
            for (PresetListItem* i = vi->getFirstPresetItem(listName); i; i = i->getNext(true))
                if (presetName == i->getName() && extension == i->getExtension())
                {
                    convertStep(i, &conversion, nullptr);
                    // Leaving the loop here is required: after convertStep the item may no longer
                    // exist, so the walk must not ask it for its next one.
                    break;
                }
        converted = conversion.saved;
    }
    else
        QZ_STD::trace("ViewMan->getInterface()->getPresets( ModuleName ) is NULL");
    // Reading the folder replaces the items, so the remembered pointer is dropped first.
    clickedItem = nullptr;
    vi->readPresetFolder(listName);
    if (QZ_ViewControl* root = viewMan->getRootControl())
    {
        // Sent from the root so that other controls can follow. The list name goes along as data,
        // because receiveMessage ignores messages without the matching name.
        root->sendMessage(0, QZ_GuiMessage::kPresetListChanged, 0, const_cast<char*>(listName));
        root->sendMessage(0, QZ_GuiMessage::kPresetChanged, 0, const_cast<char*>(listName));
    }
    char format[32];
    // The message appears only if at least one preset was saved and the target format is nksf,
    // since only that case needs a rescan in another program.
    if (converted > 0 && formatName(format) && std::strcmp(format, "nksf") == 0)
    {
        char text[512];
        QZ_STD::snprintf(text, sizeof text,
                         "%d presets saved as .nksf. Please go to preferences in your NKS host and Rescan the %s "
                         "preset directory.",
                         converted, viewMan->getProcessDescription().productName);
        viewMan->showMessageBox(new QZ_View_SimpleMessageBox(viewMan, "Preset Conversion", text));
    }
}

// With standalone set it opens its own menu, headed by the control's name; otherwise it adds its
// entries to a menu that the caller has already begun.
int QZ_View_PresetSelector::buildEditMenu(const QZ_Point& point, bool standalone)
{
    if (!viewMan)
        return 0;
    if (standalone)
    {
        viewMan->beginMenu(this, point, kEditMenuKind);
        viewMan->addMenuItem(0, 0, name, 0, 0, nullptr);
    }
    viewMan->addMenuItem(0, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
    static const char* const kColumnNames[kMaxColumns] = {"1 Column", "2 Cols", "3 Cols", "4 Cols"};
    // The entry values 1 to 4 are the column counts themselves. The current count gets different
    // flags from the rest.
    for (int n = 1; n <= kMaxColumns; ++n)
        viewMan->addMenuItem(0, command(n), kColumnNames[n - 1], 0, n == columns ? 0x60000u : 0x20000u, nullptr);
    // The base class is told false so that it adds to this menu and does not start a second one;
    // the menu runs only after that.
    QZ_View_PresetBrowserView::buildEditMenu(point, false);
    return runEditMenu(standalone);
}

// --- drawing --------------------------------------------------------------------------------------------------------

void QZ_View_PresetSelector::drawItem(QZ_Context* context, int column, int row, PresetListItem* item)
{
    const int columnWidth = static_cast<int>(bounds.w) / std::max(1, columns);
    const QZ_Rect cell{bounds.x + static_cast<float>(column * columnWidth),
                       bounds.y + textVOffset + static_cast<float>(row) * kRowHeight, static_cast<float>(columnWidth),
                       kRowHeight};
    drawCell(context, cell, item, true);
}

// Draws one item for both layouts: background, text, then icons. Later choices override earlier
// ones, so junk wins over favourite and favourite over the plain colours, but only where the
// colour has been set.
void QZ_View_PresetSelector::drawCell(QZ_Context* context, const QZ_Rect& cell, PresetListItem* item,
                                      bool inColumnLayout)
{
    const bool fav = item->isFavourite();
    const bool junk = item->isJunk();
    const bool sel = item->isSelected() != 0;
    int back = -1;
    if (sel)
    {
        if (getColour(kHiliteBack))
            back = kHiliteBack;
        if (fav && getColour(kFavHiliteBack))
            back = kFavHiliteBack;
        if (junk && getColour(kJunkHiliteBack))
            back = kJunkHiliteBack;
    }
    // Also reached by a selected item for which no highlight colour is set; it then falls back to
    // the ordinary favourite or junk background.
    if (back < 0)
    {
        if (fav && getColour(kFavBack))
            back = kFavBack;
        if (junk && getColour(kJunkBack))
            back = kJunkBack;
    }
    if (back >= 0)
    {
        QZ_Rect fill{cell.x, cell.y + 3.0f, cell.w, 14.0f};
        context->setPaint(getColour(back));
        context->fillRect(&fill);
    }
    QZ_Colour* paint = getColour(kText);
    const auto prefer = [&](bool when, int slot) {
        if (when && getColour(slot))
            paint = getColour(slot);
    };
    if (sel)
    {
        prefer(true, kHiliteText);
        prefer(fav, kFavHiliteText);
        prefer(junk, kJunkHiliteText);
    }
    else
    {
        prefer(fav, kFavText);
        prefer(junk, kJunkText);
    }
    setTextPaint(context, paint);
    char text[160];
    itemText(item, inColumnLayout, text, sizeof text);
    // Text starts 16 in from the cell's left edge, which leaves room for the icon.
    QZ_Rect textRect{cell.x + 16.0f, cell.y, cell.w, kRowHeight};
    context->drawText(text, &textRect, textAlignment, textVAlignment);
    const auto icon = [&](bool when, int slot) {
        if (QZ_Graphic* graphic = when ? getGraphic(slot) : nullptr)
        {
            const QZ_Rect at{cell.x, cell.y + 1.0f, graphic->getWidth(), graphic->getHeight()};
            graphic->draw(context, at, 1.0f);
        }
    };
    // Both icons go to the same spot, so an item that is favourite and junk shows the junk icon on
    // top.
    icon(fav, kFavIcon);
    icon(junk, kJunkIcon);
}

// Measures the page, decides whether to scroll sideways, then draws only the visible items.
// pageRows and itemCount are stored first, because the message handler and the hit test read them.
void QZ_View_PresetSelector::drawColumns(QZ_Context* context)
{
    const int old = pageRows;
    pageRows = rowsThatFit();
    const int count = countItems();
    itemCount = count;
    if (count <= 0)
        return;
    // The first draw scrolls to the current preset. It has to come after pageRows is set, since
    // receiveMessage does nothing while that is zero.
    if (old == 0)
        receiveMessage(this, QZ_GuiMessage::kPresetListChanged, 0, const_cast<char*>(listName));
    int capacity = columns * pageRows;
    int totalColumns = 0;
    const bool scrolls = capacity < count;
    if (scrolls)
    {
        // The scroll bar takes the place of one row. With 2 columns, 20 rows and 45 items, 40 fit,
        // so pageRows becomes 19, the capacity 38 and the total 3 columns. At least one row is
        // kept because pageRows is a divisor.
        pageRows = std::max(1, pageRows - 1);
        capacity = std::max(columns, capacity - columns);
        totalColumns = (count + pageRows - 1) / pageRows;
        // Pulls the view back so that the last page is full: with 3 columns in total and 2
        // visible, firstRow can be at most 1.
        if (totalColumns < columns + firstRow)
            firstRow = totalColumns - columns;
        firstRow = std::max(0, firstRow);
    }
    else
        firstRow = 0;
    PresetListItem* item = firstItem();
    for (int i = 0; i < pageRows * firstRow && item; ++i)
        item = item->getNext(showJunk);
    while (item && item->isJunk() && !showJunk)
        item = item->getNext(false);
    for (int i = 0; i < capacity && item; ++i, item = item->getNext(showJunk))
        drawItem(context, i / pageRows, i % pageRows, item);
    if (!scrolls)
    {
        // Zero sizes tell the mouse methods that there is no bar, so a press in that area counts
        // as a press on an item.
        scrollStep = 0.0f;
        scrollTrack.w = 0.0f;
        scrollThumb.w = 0.0f;
        return;
    }
    scrollTrack = QZ_Rect{bounds.x + 0.5f, bounds.y + bounds.h - 12.0f + 0.5f, bounds.w - 1.0f, 11.0f};
    scrollStep = (scrollTrack.w - 1.0f) / static_cast<float>(totalColumns);
    // The thumb covers as many steps as there are visible columns. With a width of 400 and 2 of 3
    // columns shown, a step is 398 / 3, about 132.7, and the thumb about 265.3 wide.
    scrollThumb = QZ_Rect{scrollTrack.x + 0.5f + static_cast<float>(firstRow) * scrollStep, scrollTrack.y + 0.5f,
                          static_cast<float>(columns) * scrollStep, 10.0f};
    paintScrollBar(context);
}

void QZ_View_PresetSelector::draw(QZ_Context* context)
{
    drawBackground(context, kText);
    if (columnLayout)
    {
        drawColumns(context);
        return;
    }
    const bool firstDraw = pageRows == 0;
    // Space for the scroll bar is always set aside in this layout, so the columns don't change
    // width when the bar appears.
    const float columnWidth = static_cast<float>((static_cast<int>(bounds.w) - kScrollBarWidth) / std::max(1, columns));
    pageRows = rowsThatFit();
    const float y0 = bounds.y + textVOffset;
    const int count = countItems();
    itemCount = count;
    if (count <= 0)
        return;
    // Rows per column, rounded up but at least a full page: 45 items in 2 columns need 23 rows.
    // Items then fill one column completely before the next.
    rows = std::max((count + columns - 1) / std::max(1, columns), pageRows);
    // Keeps the last page full when the list has become shorter or a handler has scrolled too far.
    if (rows - firstRow < pageRows)
        firstRow = std::max(0, rows - pageRows);
    const float yc = y0 - static_cast<float>(firstRow) * kRowHeight;
    if (firstDraw)
        receiveMessage(this, QZ_GuiMessage::kPresetListChanged, 0, const_cast<char*>(listName));

    float x = bounds.x;
    float y = yc;
    int column = 0;
    int row = 0;
    for (PresetListItem* item = firstItem(); item; item = item->getNext(showJunk))
    {
        // Cells more than about half a row outside the view are not drawn, but the loop still
        // visits them to keep the row and column counts right.
        if (bounds.y - 8.0f < y && y < bounds.y + bounds.h - 8.0f)
        {
            // As drawItem draws a cell, with the vertical layout's own geometry and texts.
            drawCell(context, QZ_Rect{x, y, columnWidth, kRowHeight}, item, false);
        }
        if (++row >= rows)
        {
            // Starts the next column back at the scrolled top, so all columns move together.
            if (++column >= columns)
                break;
            x += columnWidth;
            row = 0;
            y = yc;
        }
        else
            y += kRowHeight;
    }

    if (pageRows < rows)
    {
        drawVerticalScrollBar(context, bounds.x + static_cast<float>(columns) * columnWidth, rows);
    }
    else
    {
        // With no bar, mouseDown, mouseDrag and mouseDoubleClick must find nothing to act on; a
        // step of zero and empty rectangles see to that.
        scrollStep = 0.0f;
        scrollTrack.w = 0.0f;
        scrollThumb.w = 0.0f;
    }
}

// --- skin ---------------------------------------------------------------------------------------------------------

void QZ_View_PresetSelector::writeControl(std::FILE* file)
{
    QZ_View_PresetBrowserView::writeControl(file);
    if (!file)
        return;
    writeTextProperties(file);
    // The count is written only when it is above one, so a skin without this property stands for a
    // single column.
    if (columns > 1)
        std::fprintf(file, "\nPROPERTY control='%s' name='Columns' id='1' value='%d'", name, columns);
}

// The base class sees each property first. "Columns" is then handled here, and the rest are tried
// as text properties.
void QZ_View_PresetSelector::setProperty(const char* propertyName, int id, const char* value)
{
    QZ_View_PresetBrowserView::setProperty(propertyName, id, value);
    if (propertyName && value && std::strcmp(propertyName, "Columns") == 0)
    {
        // Starting from the current count means that a value that can't be read as a number
        // changes nothing.
        int n = columns;
        QZ_STD::SScanf(value, "%d", &n);
        // The layout math divides by the columns: a skin value outside 1..4 is kept to it.
        columns = std::clamp(n, 1, kMaxColumns);
        // Turns the column layout on but not off: a value of 1 leaves the layout as it was.
        if (n > 1)
            columnLayout = true;
        return;
    }
    setTextProperty(propertyName, value);
}
