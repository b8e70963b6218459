// The assignment table's presses, drags, wheel, menus, InterCom traffic and timer.
#include "QZ_View_MidiAssignMenu.h"

#include "QZ_IParameterProvider.h"
#include "QZ_MenuItem.h"
#include "QZ_MidiAssignNames.h"
#include "QZ_ModuleRecord.h"
#include "QZ_STD.h"
#include "QZ_Types.h"
#include "QZ_ViewMan.h"
#include "QZ_View_Interface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
// Present on the items built through checkedIf whether their tick is on or off.
constexpr std::uint32_t kCheckable = 0x20000;
constexpr char kPreferences[] = "Preferences";
// The longest line the map allows, plus the terminating zero.
constexpr int kLineCapacity = MidiAssignMap::kMaxLineLength + 1;

std::uint32_t checkedIf(bool on)
{
    return kCheckable | (on ? QZ_MenuFlags::kChecked : 0u);
}

// Packs a choice and a menu into one item value, which handleMenuCommand splits again: choice 3
// with menu 5 gives 0x00030005. The shift is done unsigned to avoid signed overflow, and bits of
// the choice above the lowest 16 are lost.
int command(int choice, int menu)
{
    return static_cast<int>((static_cast<std::uint32_t>(choice) << 16) | static_cast<std::uint32_t>(menu));
}
} // namespace

// --- InterCom ------------------------------------------------------------------------------------------

void QZ_View_MidiAssignMenu::sendToPreferences(const char* subject, const char* body)
{
    // Without a view manager or an interface the message is dropped silently, while the caller's
    // local edit stays.
    if (QZ_View_Interface* core = viewMan ? viewMan->getViewInterface() : nullptr)
        core->sendInterComMessage(kPreferences, subject, body);
}

// Prints pendingAssign as it stands at this moment, so callers must fill in its type and parameter
// first and may reset them only afterwards. The local map gains no entry here; the new row appears
// once the map is re-read.
void QZ_View_MidiAssignMenu::sendAdd()
{
    char line[kLineCapacity];
    auto* provider = dynamic_cast<QZ_IParameterProvider*>(viewMan ? viewMan->getViewInterface() : nullptr);
    MidiAssignMap::printAssign(line, sizeof line, &pendingAssign, provider);
    sendToPreferences("ADD_MIDI_ASSIGN", line);
}

// Sends the whole record as text behind its map index, in the form "3->" plus the line for entry
// 3. The pending row is left out because it has no index in the map yet, and an index outside the
// map sends nothing.
void QZ_View_MidiAssignMenu::sendChanged(int entryIndex)
{
    QZ_MidiAssign* entry = isPendingRow(entryIndex) ? nullptr : recordOfRow(entryIndex);
    if (!entry)
        return;
    char line[kLineCapacity];
    auto* provider = dynamic_cast<QZ_IParameterProvider*>(viewMan ? viewMan->getViewInterface() : nullptr);
    MidiAssignMap::printAssign(line, sizeof line, entry, provider);
    // The 16 extra bytes hold the index of up to 11 characters and the arrow.
    char body[kLineCapacity + 16];
    QZ_STD::snprintf(body, sizeof body, "%d->%s", entryIndex, line);
    sendToPreferences("SINGLE_MIDI_ASSIGN_CHANGED", body);
}

void QZ_View_MidiAssignMenu::deleteRow(int entryIndex)
{
    MidiAssignMap* map = getMap();
    if (!map || entryIndex < 0 || entryIndex >= map->getNumberOfMIDIassigns())
        return;
    // The entry itself leaves the local map (the rest move up), so the indices of further
    // edits match the map the core writes before its next announcement.
    map->removeAssign(&map->getEntries()[entryIndex]);
    // The selection is an index too, so it has to follow the shift: with row 5 selected, deleting
    // row 2 makes it 4, and deleting row 5 itself clears it.
    if (currentRow == entryIndex)
        currentRow = -1;
    else if (currentRow > entryIndex)
        --currentRow;
    // The index sent is the one the entry had before it was removed.
    char body[16];
    QZ_STD::snprintf(body, sizeof body, "%d", entryIndex);
    sendToPreferences("SINGLE_MIDI_ASSIGN_DELETED", body);
}

// Stores the count that caused the reload, so that an announcement and the timer's poll seeing the
// same write load the map once between them.
void QZ_View_MidiAssignMenu::rereadMap(int writeCount)
{
    if (viewMan)
        viewMan->loadMidiAssignments();
    invalidate();
    lastWriteCount = writeCount;
}

void QZ_View_MidiAssignMenu::receiveCom(const char* subject, const char* body)
{
    QZ_STD::trace("QZ_View_MidiAssignMenu::receiveCom: %s %s", subject ? subject : "", body ? body : "");
    int count = -1;
    if (MidiAssignMap::parseAnnouncement(subject, body, &count) && count != lastWriteCount)
        rereadMap(count);
}

// Polling the write count picks up a map change even when no announcement reached this control. It
// runs on every 25th tick and only while the table is visible; a hidden table catches up at the
// first such tick after it is shown.
void QZ_View_MidiAssignMenu::timer()
{
    ++tickCount;
    if (tickCount % kPollTicks == 0 && isVisible())
    {
        const int count = MidiAssignMap::getFileWriteCount();
        if (count != lastWriteCount)
            rereadMap(count);
    }
    // The pressed look depends on the pane being open, so it is dropped here however the pane was
    // closed.
    if (deleteAllPressed && (!deleteAllPane || !deleteAllPane->isVisible()))
    {
        QZ_STD::trace("QZ_View_MidiAssignMenu::timer resetting button state because client pane is null / not "
                      "visible");
        invalidate();
        deleteAllPressed = false;
    }
}

// --- presses ----------------------------------------------------------------------------------------------

void QZ_View_MidiAssignMenu::mouseDoubleClick(const QZ_Point& point, int modifiers)
{
    mouseDown(point, modifiers);
}

// Turns the point into coordinates relative to the control's left edge and the bottom of the
// header, which pressTable and pressButtons both expect. With a header of 100, a press 130 below
// the control's top arrives as y = 30. Header presses return false, though lastPoint is already
// updated.
bool QZ_View_MidiAssignMenu::mouseDown(const QZ_Point& point, int /*modifiers*/)
{
    invalidate();
    lastPoint = point;
    const float x = point.x - bounds.x;
    const float fromTop = point.y - bounds.y;
    if (fromTop < headerOffsetY)
        return false;
    const float y = fromTop - headerOffsetY;
    // Three pixels below the last row still count as table; everything lower goes to the buttons.
    if (y <= tableHeight + 3.0f)
        pressTable(point, x, y);
    else
        pressButtons(x, y);
    return true;
}

void QZ_View_MidiAssignMenu::pressTable(const QZ_Point& point, float x, float y)
{
    int column = -1;
    // Both edges belong to a column, so where two columns touch, the earlier one in the Column
    // order wins. A press in a gap matches none and is ignored.
    for (int c = 0; c < kNumColumns && column < 0; ++c)
        if (x >= getColumnX(c) && x <= getColumnX(c) + getColumnWidth(c))
            column = c;
    if (column < 0)
        return;
    const int count = getEntryCount();
    const float w = widthScrollbar;
    if (column == kScrollColumn)
    {
        if (y <= 1.2f * w && firstRow > 0)
        {
            --firstRow;
            invalidate();
        }
        else if (y >= tableHeight - w && firstRow <= std::max(0, count - maxDisplayedRows))
        {
            ++firstRow;
            invalidate();
        }
        else
        {
            scrollDrag = true;
            const ScrollGeometry g = getScrollGeometry();
            // The geometry is measured from the control top but y from the header's bottom, hence
            // the subtraction. The grab offset keeps the handle under the pointer at the spot
            // where it was taken, instead of jumping to its top edge.
            const float handleTop = g.handleTop - headerOffsetY;
            if (y >= handleTop && y <= handleTop + g.handleHeight)
                handleGrabOffset = y - handleTop;
        }
        return;
    }
    // With a pitch of 20, y = 45 is shown row 2; if firstRow is 3, the selected index becomes 5.
    const int row = static_cast<int>(y / rowPitch);
    if (row >= maxDisplayedRows || row >= count + (newRowShown ? 1 : 0))
        return;
    // The sum may lie past the last record, as the check above ignores firstRow. recordOfRow gives
    // null for such an index and deleteRow ignores it.
    currentRow = firstRow + row;
    invalidate();
    if (viewMan)
        viewMan->onTimer();
    QZ_STD::trace("\tcurrentRow: %d", currentRow);
    switch (column)
    {
    case kParameterColumn: openParameterMenu(point, currentRow); break;
    // The press merely arms the drag; mouseDrag changes the value and mouseUp reports it.
    case kChannelColumn: channelDrag = true; break;
    case kControllerColumn: controllerDrag = true; break;
    case kModeColumn: openModeMenu(point, currentRow); break;
    case kTypeColumn: openControllerModeMenu(point, currentRow); break;
    case kDeleteColumn:
        // A pending row exists only in this view, so hiding it is enough and the core gets no
        // message.
        if (isPendingRow(currentRow))
        {
            newRowShown = false;
            currentRow = -1;
        }
        else
            deleteRow(currentRow);
        invalidate();
        break;
    default: break;
    }
}

// Takes the coordinates mouseDown computed, measured from the header's bottom like the button
// rectangles. Each button reacts up to 2 pixels outside its edges.
void QZ_View_MidiAssignMenu::pressButtons(float x, float y)
{
    auto within = [x, y](const QZ_Rect& r) {
        return x >= r.x - 2.0f && x <= r.x + r.w + 2.0f && y >= r.y - 2.0f && y <= r.y + r.h + 2.0f;
    };
    if (within(addButton))
    {
        newRowShown = true;
        // A value far beyond the list, which clampFirstRow cuts down to the last allowed position
        // so that the new row can be seen.
        firstRow = 2000;
        clampFirstRow();
        // Types 6 and 7 would reduce the new row's mode menu to that single item, so it starts
        // with type 1.
        if (pendingAssign.type == kTypeSelected || pendingAssign.type == kTypeFineSelected)
            pendingAssign.type = 1;
        invalidate();
    }
    else if (within(deleteAllButton) && deleteAllPane && !deleteAllPane->isVisible() && getEntryCount() > 0)
    {
        deleteAllPane->setVisible(true, kAllLayers, false);
        if (viewMan && deleteAllPane->getOverlayLevel() > 0)
        {
            viewMan->removeOverlay(deleteAllPane);
            viewMan->registerOverlay(deleteAllPane, true, 0);
        }
        deleteAllPane->invalidate();
    }
}

// --- menus --------------------------------------------------------------------------------------------------

void QZ_View_MidiAssignMenu::openParameterMenu(const QZ_Point& point, int entryIndex)
{
    QZ_View_Interface* core = viewMan ? viewMan->getViewInterface() : nullptr;
    const QZ_MidiAssign* row = recordOfRow(entryIndex);
    if (!core || !row)
        return;
    const bool pending = isPendingRow(entryIndex);
    const bool rowIsSelection = row->type == kTypeSelected || row->type == kTypeFineSelected;
    viewMan->beginMenu(this, point, 0);
    for (const std::string& moduleName : moduleNames)
    {
        const QZ_ModuleRecord* module = core->getModuleInfoL(moduleName.c_str());
        if (!module)
            continue;
        // Stays negative until the module's first learnable parameter is found, so a module
        // without one adds no empty submenu. A single module puts its items straight into menu 0.
        int menu = -1;
        for (QZ_ParameterInfo* p : learnables)
        {
            if (p->moduleIndex == 0)
                QZ_STD::trace("currentModuleID == 0 for %.8s", p->shortName);
            if (p->moduleIndex != module->index)
                continue;
            if (menu < 0)
                menu = !singleModule.empty() && singleModule.front() == moduleName
                           ? 0
                           : viewMan->addSubMenu(0, moduleName.c_str(), 0);
            // No parameter is ticked for a pending row, which has none chosen yet, nor for a row
            // of type 6 or 7, whose paramIndex does not decide the target.
            const bool checked = p->ParamID == row->paramIndex && !pending && !rowIsSelection;
            viewMan->addMenuItem(menu, command(p->ParamID, kParameterCommand), p->name, 0,
                                 QZ_MenuFlags::kOwnedText | checkedIf(checked), p);
        }
    }
    if (pending)
    {
        viewMan->addMenuItem(0, command(kSelectedChoice, kChoiceCommand), kMidiAssignTypeNames[kTypeSelected], 0,
                             checkedIf(row->type == kTypeSelected), nullptr);
        viewMan->addMenuItem(0, command(kFineSelectedChoice, kChoiceCommand), kMidiAssignTypeNames[kTypeFineSelected],
                             0, checkedIf(row->type == kTypeFineSelected), nullptr);
    }
    viewMan->runMenu();
}

// A row of type 6 or 7 is offered just its own type; other rows get types 1 to getTypeMax().
void QZ_View_MidiAssignMenu::openModeMenu(const QZ_Point& point, int entryIndex)
{
    const QZ_MidiAssign* row = recordOfRow(entryIndex);
    if (!viewMan || !row)
        return;
    viewMan->beginMenu(this, point, 0);
    // These items all share one command value. handleMenuCommand tells them apart by their text,
    // so the names must come from the same table it searches.
    auto item = [this, row](int type) {
        viewMan->addMenuItem(0, command(kModeMenu, kChoiceCommand), kMidiAssignTypeNames[type], 0,
                             checkedIf(row->type == type), const_cast<char*>(kMidiAssignTypeNames[type]));
    };
    if (row->type == kTypeFineSelected)
        item(kTypeFineSelected);
    else if (row->type == kTypeSelected)
        item(kTypeSelected);
    else
        for (int type = 1; type <= getTypeMax(); ++type)
            item(type);
    viewMan->runMenu();
}

// Works like the mode menu: one shared command value, with the text identifying modes 0 to 3.
void QZ_View_MidiAssignMenu::openControllerModeMenu(const QZ_Point& point, int entryIndex)
{
    const QZ_MidiAssign* row = recordOfRow(entryIndex);
    if (!viewMan || !row)
        return;
    viewMan->beginMenu(this, point, 0);
    for (int mode = 0; mode < 4; ++mode)
        viewMan->addMenuItem(0, command(kControllerModeMenu, kChoiceCommand), kMidiControllerModeNames[mode], 0,
                             checkedIf(row->mode == mode), const_cast<char*>(kMidiControllerModeNames[mode]));
    viewMan->runMenu();
}

// Applies a choice to the row that pressTable left in currentRow, or passes the command on to the
// base class. A map entry is changed locally and then sent; a pending row is sent only when its
// parameter or a type of 6 or 7 is chosen.
bool QZ_View_MidiAssignMenu::handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry)
{
    if (index == 0 || !entry)
        return true;
    const int code = entry->value & 0xFFFF;
    // The unsigned shift keeps a choice with its top bit set from turning negative.
    const int high = static_cast<int>(static_cast<std::uint32_t>(entry->value) >> 16);
    const char* itemText = entry->text ? entry->text : "";
    // Looked up again because the map may have been re-read since the menu was built; it is null
    // if the row is gone.
    QZ_MidiAssign* row = recordOfRow(currentRow);
    const bool pending = isPendingRow(currentRow);
    auto matchName = [itemText](const char (*names)[32], int from, int to) {
        for (int i = from; i <= to; ++i)
            if (std::strcmp(names[i], itemText) == 0)
                return i;
        return -1;
    };
    if (menuValue == 0 && code == kChoiceCommand)
    {
        if (!row)
            return true;
        if (high == kModeMenu || high == kControllerModeMenu)
        {
            const int match = high == kModeMenu ? matchName(kMidiAssignTypeNames, 1, getTypeMax())
                                                : matchName(kMidiControllerModeNames, 0, 3);
            if (match >= 0)
            {
                (high == kModeMenu ? row->type : row->mode) = static_cast<std::uint8_t>(match);
                // A pending row keeps the choice in pendingAssign until sendAdd transmits it.
                if (!pending)
                    sendChanged(currentRow);
            }
            invalidate();
            return true;
        }
        if (high == kSelectedChoice || high == kFineSelectedChoice)
        {
            // The choices 5 and 6 are not the type values 6 and 7, so the type is found from the
            // item's text.
            const int match = matchName(kMidiAssignTypeNames, 0, 8);
            if (match >= 0)
            {
                if (pending)
                {
                    // sendAdd prints these fields, so they are set before it; the type returns to
                    // 1 afterwards so the next new row starts as an ordinary one.
                    pendingAssign.type = static_cast<std::uint8_t>(match);
                    pendingAssign.paramIndex = 0;
                    sendAdd();
                    pendingAssign.type = 1;
                    newRowShown = false;
                }
                else
                {
                    row->type = static_cast<std::uint8_t>(match);
                    sendChanged(currentRow);
                }
            }
            invalidate();
            return true;
        }
    }
    if ((menuValue == 0 || menuValue == kEditMenuKind) && code == kParameterCommand)
    {
        if (!row)
            return true;
        const auto* record = static_cast<const QZ_ParameterInfo*>(entry->target);
        // The record holds the full ID, while the command keeps 16 bits: 70000 would come back as
        // 4464.
        const int parameter = record ? record->ParamID : high;
        if (pending)
        {
            pendingAssign.paramIndex = parameter;
            sendAdd();
            newRowShown = false;
        }
        else
        {
            // Choosing a definite parameter ends the row's selection type, so it falls back to
            // type 1.
            if (row->type == kTypeSelected || row->type == kTypeFineSelected)
                row->type = 1;
            row->paramIndex = parameter;
            sendChanged(currentRow);
        }
        invalidate();
        return true;
    }
    if (code == kPaneCommand && high == 0 && menuValue == kEditMenuKind)
    {
        // Until a pane is set, pressing "Delete All" has no effect.
        deleteAllPane = static_cast<QZ_ViewControl*>(entry->target);
        invalidate();
        return true;
    }
    const bool handled = QZ_FontControl::handleMenuCommand(point, menuValue, index, entry);
    // A base class command may have changed something the column and row sizes depend on, so they
    // are recomputed.
    if (isInEditMode())
    {
        layout();
        invalidate();
    }
    return handled;
}

// --- drags and wheel ---------------------------------------------------------------------------------------

void QZ_View_MidiAssignMenu::dragValue(const QZ_Point& point, float stepPixels, int maximum, bool channel)
{
    QZ_MidiAssign* row = recordOfRow(currentRow);
    if (!row)
        return;
    const float amount = (point.y - lastPoint.y) / stepPixels;
    // Returning without touching lastPoint lets small moves add up to a full step. Written as a
    // negation, the test also rejects NaN.
    if (!(std::fabs(amount) >= 1.0f))
        return;
    // Limited before the cast, because converting a float outside the int range is undefined.
    const int steps = static_cast<int>(std::clamp(amount, -1000.0f, 1000.0f));
    std::uint8_t& field = channel ? row->channel : row->controller;
    const int next = std::clamp(static_cast<int>(field) - steps, 1, maximum);
    if (next != field)
    {
        field = static_cast<std::uint8_t>(next);
        if (!isPendingRow(currentRow))
            changedDuringDrag = true;
        invalidate();
    }
    // Moves on even when the value sits at its limit, so reversing the drag takes effect after one
    // step instead of first covering the overshoot.
    lastPoint = point;
}

void QZ_View_MidiAssignMenu::mouseDrag(const QZ_Point& point)
{
    if (scrollDrag)
    {
        const ScrollGeometry g = getScrollGeometry();
        const float fromTop = point.y - bounds.y;
        // Keeps the conversion to int below within range.
        if (std::isnan(fromTop) || std::fabs(fromTop) > 1.0e6f)
            return;
        const int y = static_cast<int>(fromTop);
        if (static_cast<float>(y) < g.trackTop || static_cast<float>(y) > g.trackTop + g.trackLength)
            return;
        // The distance from the grabbed spot on the handle to the pointer. Each row scrolled uses
        // up one step of it: d = 25 with a step of 10 moves two rows and leaves 5. The bounds on
        // firstRow end the loops even if the step is zero.
        float d = static_cast<float>(y) - (g.handleTop + handleGrabOffset);
        const float step = g.step;
        const int count = getEntryCount();
        const int before = firstRow;
        while (d < -1.0f && step < std::fabs(d) && firstRow > 0)
        {
            --firstRow;
            d += step;
        }
        // As with the scroll arrow, one position past the last full page is allowed, which makes
        // room for the pending row.
        while (d > 1.0f && step < std::fabs(d) && firstRow <= count - maxDisplayedRows)
        {
            ++firstRow;
            d -= step;
        }
        if (firstRow != before)
        {
            invalidate();
            lastPoint = point;
        }
        return;
    }
    if (channelDrag)
        dragValue(point, kChannelStepPixels, 16, true);
    else if (controllerDrag)
        dragValue(point, kControllerStepPixels, 127, false);
}

// A drag sends one message with the final value, however many steps it took, and none if nothing
// changed or the row is pending.
void QZ_View_MidiAssignMenu::mouseUp(const QZ_Point& /*point*/)
{
    if (changedDuringDrag)
        sendChanged(currentRow);
    channelDrag = controllerDrag = scrollDrag = false;
    changedDuringDrag = false;
}

// Scrolls one row per event whatever the amount, and ignores amounts from -1 to 1. With 10 entries
// and 15 rows the lower limit is -5, so a list that fits does not scroll down.
void QZ_View_MidiAssignMenu::mouseWheel(float amount, int /*modifiers*/)
{
    if (amount > 1.0f && firstRow > 0)
    {
        --firstRow;
        invalidate();
    }
    else if (amount < -1.0f && firstRow <= getEntryCount() - maxDisplayedRows)
    {
        ++firstRow;
        invalidate();
    }
}
