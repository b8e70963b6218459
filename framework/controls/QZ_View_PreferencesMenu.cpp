// The preferences list: grouping and drawing the entries, scrolling, value display.
#include "QZ_View_PreferencesMenu.h"

#include "QZ_Colour.h"
#include "QZ_Context.h"
#include "QZ_ControlFrame.h"
#include "QZ_ControlLookup.h"
#include "QZ_Graphic.h"
#include "QZ_GuiMessage.h"
#include "QZ_GuiObject.h"
#include "QZ_MenuItem.h"
#include "QZ_PreferencesView.h"
#include "QZ_PropertyDescriptor.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"
#include "QZ_Types.h"
#include "QZ_ViewMan.h"
#include "QZ_View_Interface.h"
#include "QZ_View_Label.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The 430 by 12 size is repeated in create(), which uses it when no bounds are passed, so change
// both together.
const ControlTypeInfo QZ_View_PreferencesMenu::typeInfo = {
    "PreferencesMenu", 430.0f, 12.0f, 0x1100, &QZ_View_PreferencesMenu::create, nullptr,
    static_cast<std::int32_t>(sizeof(QZ_View_PreferencesMenu))};

// These four values are class-wide, so changing one affects other menus too.
float QZ_View_PreferencesMenu::headerHeight = 15.0f;
float QZ_View_PreferencesMenu::gapYRow = 5.0f;
float QZ_View_PreferencesMenu::gapXColumn = 10.0f;
// 15.8 is what layout() computes for a font size of 9 with the default factor: 1.2 * 9 + 5.
// layout() overwrites it from the font of the menu it runs on, which is why draw() calls layout()
// before it measures or places rows.
float QZ_View_PreferencesMenu::rowPitch = 15.8f;

namespace
{
// The names stand in the order of the enum below, whose values index the colours array, and the
// constructor passes their count as 10. A new slot has to be added in all three places.
constexpr QZ_SlotName kColourSlots[] = {"Background",      "Border",           "Text",
                                        "BackgroundScrollPane", "BorderScrollPane", "ScrollbarBG",
                                        "ScrollbarHandle", "HeaderTextColour", "HeaderColour",
                                        "PropertyNameColour"};
// Same rule as for the colours: the order follows the graphic enum, and the constructor passes the
// count 3.
constexpr QZ_SlotName kGraphicSlots[] = {"ScrollUp", "ScrollDown", "Expand"};
enum
{
    kBackground,
    kBorder,
    kText,
    kBackgroundScrollPane,
    kBorderScrollPane,
    kScrollbarBG,
    kScrollbarHandle,
    kHeaderTextColour,
    kHeaderColour,
    kPropertyNameColour
};
// Numbering restarts at 0 because graphics are held in an array of their own.
enum
{
    kScrollUpGraphic,
    kScrollDownGraphic,
    kExpandGraphic
};
// Never listed, whatever a skin says.
constexpr const char* kHiddenKeys[] = {"KeyControl", "NKS Colour Fit", "NKS Auto Map"};
// drawEntries() compares row keys with this one to decide whether to star the label and fill the
// info label.
constexpr char kLatencyKey[] = "BaseLatencyBuffer16";
constexpr char kLatencyHint[] =
    "* We recommend leaving the 'Base Latency' setting at '16 samples' unless your host supports regular buffer "
    "sizes. Setting 'Base Latency' to 'off' may cause audio distortion.\n";
// Copies at most 31 characters into a 32-byte field.
void copyName(char (&field)[QZ_View_PreferencesMenu::kNameCapacity], const char* text, std::size_t length)
{
    // The field is passed as a reference to an array, so sizeof gives 32 rather than a pointer's
    // size. One byte is held back for the terminator: a 40-character text keeps its first 31
    // characters.
    const std::size_t n = std::min(length, sizeof field - 1);
    std::memcpy(field, text, n);
    field[n] = 0;
}

// A null text gives an empty field.
void copyName(char (&field)[QZ_View_PreferencesMenu::kNameCapacity], const char* text)
{
    copyName(field, text ? text : "", text ? std::strlen(text) : 0);
}

// Picks the same text that drawEntries() shows, so the rows are sorted by what the user reads and
// not by a hidden key.
const char* sortName(const QZ_ViewPreferenceEntry* entry)
{
    return entry->displayName[0] ? entry->displayName : entry->key;
}
} // namespace

// If the parent is not a view manager the cast gives null. buildGroups() and draw() both test for
// that.
QZ_ViewControl* QZ_View_PreferencesMenu::create(QZ_Object* parent, const QZ_Rect* bounds)
{
    return new QZ_View_PreferencesMenu(dynamic_cast<QZ_ViewMan*>(parent), bounds ? *bounds : QZ_Rect{0, 0, 430, 12});
}

QZ_View_PreferencesMenu::QZ_View_PreferencesMenu(QZ_ViewMan* owner, const QZ_Rect& r) : QZ_FontControl(owner, r)
{
    factory = &QZ_View_PreferencesMenu::create;
    char label[48];
    QZ_STD::snprintf(label, sizeof label, "PreferencesMenu %d", static_cast<int>(objectId));
    setName(label);
    init(0, 0, nullptr, 0, nullptr, 10, kColourSlots, 3, kGraphicSlots, false);
    // Replaces the width passed in with one computed from the member defaults. The groups stay
    // empty until buildGroups() runs, which setVisible(true) does.
    layout();
}

QZ_View_PreferencesMenu::~QZ_View_PreferencesMenu() = default;

// --- names and lists ------------------------------------------------------------------------------------

bool QZ_View_PreferencesMenu::isInGroupIgnoreList(const char* section) const
{
    // A null section counts as not ignored. The match is on the whole name and is case-sensitive.
    return section && std::find(groupIgnoreList.begin(), groupIgnoreList.end(), section) != groupIgnoreList.end();
}

bool QZ_View_PreferencesMenu::isInPreferenceIgnoreList(const char* key) const
{
    return key &&
           std::find(preferenceIgnoreList.begin(), preferenceIgnoreList.end(), key) != preferenceIgnoreList.end();
}

// Both texts are cut to 31 characters before the search, so keys that agree in their first 31
// characters share one record. The new name reaches the entries at the next buildGroups(), which
// copies it into them.
void QZ_View_PreferencesMenu::setPreferenceDisplayName(const char* key, const char* display)
{
    DisplayName record{};
    copyName(record.key, key);
    copyName(record.display, display);
    for (DisplayName& existing : preferenceDisplayNames)
        if (std::strcmp(existing.key, record.key) == 0)
        {
            existing = record;
            return;
        }
    preferenceDisplayNames.push_back(record);
}

// A record is identified by key and value together, so one value can have different displays under
// different keys. The key "All" makes the display apply to that value under every key that has no
// record of its own; see displayOfValue().
void QZ_View_PreferencesMenu::setValueDisplayName(const char* key, const char* value, const char* display)
{
    ValueDisplayName record{};
    copyName(record.key, key);
    copyName(record.value, value);
    copyName(record.display, display);
    for (ValueDisplayName& existing : valueDisplayNames)
        if (std::strcmp(existing.key, record.key) == 0 && std::strcmp(existing.value, record.value) == 0)
        {
            existing = record;
            return;
        }
    valueDisplayNames.push_back(record);
}

// A record for the entry's own key beats an "All" record, and without either the value itself is
// shown. With "off" shown as "Disabled" for "All" and as "Muted" for one key, that key shows
// "Muted" and the others "Disabled". The result points into valueDisplayNames or is the argument
// itself, so it must be used before the list or the caller's buffer changes.
const char* QZ_View_PreferencesMenu::displayOfValue(const QZ_ViewPreferenceEntry* entry, const char* value) const
{
    if (!value)
        return "";
    const char* forAll = nullptr;
    const char* forKey = nullptr;
    for (const ValueDisplayName& record : valueDisplayNames)
    {
        if (std::strcmp(record.value, value) != 0)
            continue;
        if (std::strcmp(record.key, "All") == 0)
            forAll = record.display;
        if (entry && std::strncmp(record.key, entry->key, sizeof record.key) == 0)
            forKey = record.display;
    }
    return forKey ? forKey : (forAll ? forAll : value);
}

QZ_View_PreferencesMenu::PreferencesMenuGroup*
QZ_View_PreferencesMenu::findGroup(std::vector<std::unique_ptr<PreferencesMenuGroup>>& list, const char* groupName)
{
    // The list keeps ownership of the group, so the pointer returned is good only while the group
    // stays in the list. Null means no group has that name.
    for (auto& group : list)
        if (std::strcmp(group->name, groupName) == 0)
            return group.get();
    return nullptr;
}

void QZ_View_PreferencesMenu::buildGroups()
{
    // Destroys the old groups, so pointers to them must not be kept across a rebuild. Collapsed
    // groups come back expanded, because the flag is not carried over.
    groups.clear();
    for (const auto& predefined : predefinedGroups)
    {
        auto copy = std::make_unique<PreferencesMenuGroup>();
        std::memcpy(copy->name, predefined->name, sizeof copy->name);
        copy->sections = predefined->sections;
        groups.push_back(std::move(copy));
    }
    // The test for presence keeps the list from growing at each rebuild.
    for (const char* key : kHiddenKeys)
        if (!isInPreferenceIgnoreList(key))
            preferenceIgnoreList.emplace_back(key);

    // Without a view manager or a store the count is 0, and just the predefined groups remain,
    // with no entries.
    QZ_PreferencesView* store = viewMan ? viewMan->getPreferencesView() : nullptr;
    const int n = store ? store->getNumPreferences() : 0;
    for (int i = 0; i < n; ++i)
    {
        QZ_ViewPreferenceEntry* entry = store->getPreference(i);
        if (!entry)
            continue;
        // The copies are bounded by the size of the entry's arrays and get a terminator, so the
        // comparisons below can treat them as ordinary strings even if an array is completely
        // filled.
        char section[kNameCapacity];
        char key[kNameCapacity];
        copyName(section, entry->section, strnlen(entry->section, sizeof entry->section));
        copyName(key, entry->key, strnlen(entry->key, sizeof entry->key));
        if (isInGroupIgnoreList(section) || isInPreferenceIgnoreList(key))
            continue;
        // An entry without options would have nothing to choose from, so it is traced and left
        // out.
        if (entry->numOptions <= 0 || !entry->options)
        {
            QZ_STD::trace("preference %s for control %s will not be shown in menu because there are no values defined",
                          key, section);
            continue;
        }
        // This writes into the store's own entry, not into a copy, and sortName() and
        // drawEntries() read it from there. The copy length is the size of the entry's field,
        // which must therefore not exceed the 32 bytes of the record.
        for (const DisplayName& record : preferenceDisplayNames)
            if (std::strcmp(record.key, key) == 0)
                std::memcpy(entry->displayName, record.display, sizeof entry->displayName);
        bool placed = false;
        // There is no break after a match: an entry is added to each group that lists its section.
        for (auto& group : groups)
            if (std::find(group->sections.begin(), group->sections.end(), section) != group->sections.end())
            {
                group->entries.push_back(entry);
                placed = true;
            }
        // The new group lists the section, so later entries of the same section are placed in it
        // by the loop above. Predefined groups thus come first, followed by the others in the
        // order their sections first appear in the store.
        if (!placed)
        {
            auto group = std::make_unique<PreferencesMenuGroup>();
            copyName(group->name, section);
            group->sections.emplace_back(section);
            group->entries.push_back(entry);
            groups.push_back(std::move(group));
        }
    }
    // Entries with equal names keep the store's order. The comparison is by character code, so
    // "Zoom" comes before "alpha".
    for (auto& group : groups)
        std::stable_sort(group->entries.begin(), group->entries.end(),
                         [](const QZ_ViewPreferenceEntry* a, const QZ_ViewPreferenceEntry* b) {
                             return std::strncmp(sortName(a), sortName(b), kNameCapacity) < 0;
                         });
}

// --- layout and scrolling -----------------------------------------------------------------------------------

void QZ_View_PreferencesMenu::layout()
{
    // With the defaults this is 0 + 200 + 15 + 2 * 1 = 217. The result replaces any width set from
    // outside, and it is never below 100.
    bounds.w = std::max(100.0f, scrollbarOffsetX + headerWidth + scrollbarWidth + 2.0f * static_cast<float>(padding));
    rowPitch = rowHeightFactor * size + gapYRow;
}

// Each group's height is cut to whole pixels before it is added. With the default sizes and a row
// pitch of 15.8, one expanded group of three entries gives 15 + 5 + 47.4 + 2.5 = 69.9, cut to 69,
// plus the top gap of 5: 74. Collapsed, it gives 22 + 5 = 27.
float QZ_View_PreferencesMenu::getContentHeight() const
{
    float total = gapYRow;
    for (const auto& group : groups)
    {
        float term = headerHeight + gapYRow;
        if (group->expanded)
            term += static_cast<float>(group->entries.size()) * rowPitch;
        term += gapYRow / 2.0f;
        total += std::trunc(term);
    }
    return total;
}

// Relative to bounds.x. With the defaults it is 202, and the bar's width of 15 ends at the 217
// computed by layout().
float QZ_View_PreferencesMenu::getScrollBarX() const
{
    return scrollbarOffsetX + headerWidth + 2.0f * static_cast<float>(padding);
}

void QZ_View_PreferencesMenu::clampScrollOffset()
{
    // Offsets run from 0 at the top down to a negative limit: content of 500 in a visible height
    // of 300 allows -200 to 0. Content that fits leaves 0 as the sole position.
    const float lowest = -std::max(0.0f, getContentHeight() - getVisibleHeight());
    // NaN is caught first because std::clamp would return it unchanged, and it would then spread
    // to the position of each row.
    scrollOffset = std::isnan(scrollOffset) ? 0.0f : std::clamp(scrollOffset, lowest, 0.0f);
}

// The vertical positions are relative to bounds.y. For a bar width of 15 and a control height of
// 200, the track starts at 18 and is 164 long, the lower arrow starts at 185, and the handle has
// 159.5 to move in after an inset of 2.25 at both ends.
QZ_View_PreferencesMenu::HandleGeometry QZ_View_PreferencesMenu::getHandleGeometry() const
{
    const float w = scrollbarWidth;
    HandleGeometry g{};
    // Each end of the bar gives one bar width to its arrow and another 0.2 to a gap, which is
    // where the 1.2 here and the 2.4 below come from.
    g.trackTop = 1.2f * w;
    g.trackLength = std::max(0.0f, bounds.h - 2.4f * w);
    g.downArrowTop = bounds.h - w;
    const float inset = 0.15f * w;
    const float available = std::max(0.0f, g.trackLength - 2.0f * inset);
    const float total = getContentHeight();
    const float visible = getVisibleHeight();
    g.handleHeight = available;
    // The handle's share of the track is the visible share of the content, but at least two bar
    // widths. The outer limit wins on a short track, so the handle cannot outgrow it. With 198 of
    // 396 visible, the 159.5 available gives a handle of 79.75.
    if (total > 0.0f)
        g.handleHeight = std::min(available, std::max(2.0f * w, visible / total * available));
    g.handleTop = g.trackTop + inset;
    // Testing total against visible keeps the divisor above zero. In the same example an offset of
    // -99 is half of the 198 that can be scrolled, so the handle moves down by half of its free
    // 79.75.
    if (scrollOffset < 0.0f && total > visible)
        g.handleTop += (available - g.handleHeight) * std::fabs(scrollOffset) / (total - visible);
    return g;
}

// A page is a fifth of the track not covered by the handle, and at least 10. With a track of 164
// and half of the content visible it is 0.2 * 82 = 16.4. When everything fits, the free part is 0
// and the minimum applies.
float QZ_View_PreferencesMenu::getScrollPage() const
{
    const HandleGeometry g = getHandleGeometry();
    const float total = getContentHeight();
    const float shown = total > 0.0f ? getVisibleHeight() / total * g.trackLength : g.trackLength;
    return std::max(10.0f, 0.2f * (g.trackLength - std::min(g.trackLength, std::max(2.0f * scrollbarWidth, shown))));
}

// --- drawing ------------------------------------------------------------------------------------------------

QZ_View_Label* QZ_View_PreferencesMenu::findInfoLabel() const
{
    // Gives null when there is no such control or when it is not a label, so callers have to
    // check.
    return dynamic_cast<QZ_View_Label*>(QZ_Lookup::controlNamed(viewMan, kInfoControlName));
}

void QZ_View_PreferencesMenu::draw(QZ_Context* context)
{
    if (!context || !viewMan)
        return;
    QZ_View_Label* info = findInfoLabel();
    // The hint is cleared at each draw and written again by drawEntries() if its row is reached,
    // so it disappears when the row's group is collapsed.
    if (info)
        info->setText("");
    // The order matters: layout() sets the row pitch from which clampScrollOffset() derives the
    // content height.
    layout();
    clampScrollOffset();
    context->pushClip();
    applyFont(context);
    context->setFontSize(size);
    const float visible = getVisibleHeight();
    // The visible height is two less than the control's, which leaves one pixel free above and
    // below the pane.
    QZ_Rect pane{bounds.x, bounds.y + 1.0f, 2.0f * static_cast<float>(padding) + headerWidth, visible};
    if (colours && colours[kBackgroundScrollPane])
    {
        context->setPaint(colours[kBackgroundScrollPane]);
        context->fillRect(&pane);
    }
    if (colours && colours[kBorderScrollPane])
    {
        context->setPaint(colours[kBorderScrollPane]);
        context->strokeRect(&pane, 1.0f);
    }
    // Rows are cut off 6 pixels below the top of the pane and 2 above its bottom, which together
    // make the 8 taken from the height.
    QZ_Rect clip{bounds.x + static_cast<float>(padding), bounds.y + 1.0f + 6.0f, headerWidth, visible - 8.0f};
    context->clipRect(&clip);
    drawEntries(context, info);
    // The clip must be lifted before the scroll bar is drawn, because the bar lies to the right of
    // the clipped area.
    context->popClip();
    drawScrollBar(context);
}

void QZ_View_PreferencesMenu::drawEntries(QZ_Context* context, QZ_View_Label* info)
{
    auto slot = [this](int i) { return colours ? colours[i] : nullptr; };
    QZ_Colour* borderColour = slot(kBorder) ? slot(kBorder) : viewMan->getColour("black");
    QZ_Colour* textColour = slot(kText) ? slot(kText) : viewMan->getColour("red");
    // The background is the one colour here without a fallback: when the slot is empty the value
    // cells are not filled.
    QZ_Colour* backgroundColour = slot(kBackground);
    QZ_Colour* headerTextColour = slot(kHeaderTextColour) ? slot(kHeaderTextColour) : viewMan->getColour("black");
    QZ_Colour* headerBackground = slot(kHeaderColour) ? slot(kHeaderColour) : viewMan->getColour("white");
    QZ_Colour* nameColour = slot(kPropertyNameColour) ? slot(kPropertyNameColour) : viewMan->getColour("white");

    const float left = bounds.x + static_cast<float>(padding);
    // The offset is zero or negative, so scrolling moves the first header up. Truncation keeps the
    // start a whole number of pixels from bounds.y.
    float y = bounds.y + std::trunc(scrollOffset + gapYRow);
    // The cells are collected afresh because their positions depend on the scroll offset and on
    // which groups are expanded. The list therefore matches the latest draw. Rows outside the clip
    // are recorded as well, so a rectangle in it may lie outside the pane.
    valueCells.clear();
    char label[2 * kNameCapacity + 4];
    for (auto& group : groups)
    {
        if (group->entries.empty())
            continue;
        QZ_Rect header{left, y, headerWidth, headerHeight};
        context->setPaint(headerBackground);
        context->fillRect(&header);
        context->setPaint(borderColour);
        context->strokeRect(&header, 1.0f);
        QZ_Rect headerText{header.x, header.y + static_cast<float>(headerTextVOffset), header.w, header.h};
        if (headerTextAlignment == 0)
            headerText.x += headerFontSize / 2.0f;
        context->setFontSize(headerFontSize);
        context->setPaint(headerTextColour);
        context->drawText(group->name, &headerText, headerTextAlignment, 1);
        context->setFontSize(size);
        if (HLUnderscoreLength > 0.0f)
        {
            QZ_Point from{headerText.x, header.y + header.h + HLUnderscoreOffsetY};
            QZ_Point to{headerText.x + HLUnderscoreLength, from.y};
            context->drawLine(&from, &to, HLUnderscoreWidth);
        }
        if (showExpandButtons)
        {
            // The button is centred in a square as wide as the header is high, at the header's
            // right end. With a height of 15 and a factor of 0.8 the side is 12 and the margin
            // 1.5.
            const float side = expandButtonSizeFactor * headerHeight;
            const float margin = (headerHeight - side) / 2.0f;
            group->expandButton = QZ_Rect{left + headerWidth - headerHeight + margin, y + margin, side, side};
            context->setPaint(headerTextColour);
            context->strokeRect(&group->expandButton, 1.0f);
            if (graphics && graphics[kExpandGraphic])
                graphics[kExpandGraphic]->draw(context, group->expandButton, group->expanded ? 1.0f : 0.0f);
        }
        y += std::trunc(headerHeight + gapYRow);
        if (!group->expanded)
            continue;
        for (QZ_ViewPreferenceEntry* entry : group->entries)
        {
            char key[kNameCapacity];
            copyName(key, entry->key, strnlen(entry->key, sizeof entry->key));
            const char* shown = entry->displayName[0] ? entry->displayName : key;
            // The star refers to the hint in the info label, so without that label the row gets
            // its plain name.
            if (std::strcmp(key, kLatencyKey) == 0 && info)
            {
                QZ_STD::snprintf(label, sizeof label, "* %s", shown);
                info->setText(kLatencyHint);
            }
            else
                QZ_STD::snprintf(label, sizeof label, "%s", shown);
            QZ_Rect nameCell{left + propertyNameOffsetX, y + verticalOffset, propertyNameWidth, rowHeightFactor * size};
            if (nameTextAlignment == 0)
                nameCell.x += size / 2.0f;
            if (isInEditMode())
            {
                context->setPaint(viewMan->getColour("red"));
                context->strokeRect(&nameCell, 0.5f);
            }
            context->setPaint(nameColour);
            context->drawText(label, &nameCell, nameTextAlignment, 1);
            // An entry with kind -1 shows its name alone: it gets no value cell and no record in
            // valueCells.
            if (entry->uiKind != -1)
            {
                QZ_Rect cell{left + propertyNameOffsetX + propertyNameWidth + gapXColumn, y, valueWidth,
                             rowHeightFactor * size};
                if (backgroundColour)
                {
                    context->setPaint(backgroundColour);
                    context->fillRect(&cell);
                }
                context->setPaint(borderColour);
                context->strokeRect(&cell, 1.0f);
                char current[QZ_PreferenceEntry::kValueSize];
                QZ_STD::Strncpy(current, entry->value, sizeof current);
                bool known = false;
                // A stored value that is not among the entry's options is shown as "-select-"
                // instead of its text.
                for (int k = 0; k < entry->numOptions && entry->options; ++k)
                    known = known || std::strncmp(entry->options[k], current, 32) == 0;
                QZ_Rect textRect{cell.x, cell.y + verticalOffset, cell.w, cell.h};
                context->setPaint(textColour);
                context->drawText(known ? displayOfValue(entry, current) : "-select-", &textRect, valueTextAlignment,
                                  1);
                // The recorded rectangle is one pixel larger on each side than the cell, so it
                // takes in the border. The entry pointer is borrowed from the group.
                valueCells.push_back({QZ_Rect{cell.x - 1.0f, cell.y - 1.0f, cell.w + 2.0f, cell.h + 2.0f}, entry});
            }
            y += std::trunc(rowPitch);
        }
        y += gapYRow / 2.0f;
    }
}

void QZ_View_PreferencesMenu::drawScrollBar(QZ_Context* context)
{
    const float w = scrollbarWidth;
    const float x = bounds.x + getScrollBarX();
    const HandleGeometry g = getHandleGeometry();
    QZ_Colour* borderColour = colours && colours[kBorder] ? colours[kBorder] : viewMan->getColour("black");
    const float inset = 0.15f * w;
    // The rectangles are, in order, the upper arrow, the track, the handle and the lower arrow.
    // HandleGeometry holds positions relative to the control, so bounds.y is added to each.
    QZ_drawScrollBar(context,
                     {borderColour, getColour(kScrollbarBG), getColour(kScrollbarHandle), getGraphic(kScrollUpGraphic),
                      getGraphic(kScrollDownGraphic)},
                     QZ_Rect{x, bounds.y, w, w}, QZ_Rect{x, bounds.y + g.trackTop, w, g.trackLength},
                     QZ_Rect{x + inset, bounds.y + g.handleTop, w - 2.0f * inset, g.handleHeight},
                     QZ_Rect{x, bounds.y + g.downArrowTop, w, w});
}

// --- messages and visibility ---------------------------------------------------------------------------------

void QZ_View_PreferencesMenu::receiveMessage(QZ_Object* sender, int type, int value, void* data)
{
    // The base class still receives the message after the repaint is requested.
    if (type == QZ_GuiMessage::kTextEntered)
        invalidate();
    QZ_FontControl::receiveMessage(sender, type, value, data);
}

void QZ_View_PreferencesMenu::setVisible(bool on, std::uint32_t layers, bool siblings)
{
    QZ_FontControl::setVisible(on, layers, siblings);
    if (on)
    {
        // The groups are rebuilt each time the menu is shown, which picks up changes in the store
        // and in the ignore and name lists made since the last build. layout() then refreshes the
        // width and the row pitch.
        buildGroups();
        layout();
        QZ_ViewControl* browser = QZ_Lookup::controlNamed(viewMan, "PresetBrowserOVL");
        // The comparison with this keeps the menu from hiding itself if it carries that name.
        if (browser && browser != this && browser->isVisible())
            browser->setVisible(false, kAllLayers, false);
    }
    invalidate();
}
