// The MIDI assignment table: drawing rows and scroll bar, and the data it lists.
#include "QZ_View_MidiAssignMenu.h"

#include "QZ_Colour.h"
#include "QZ_Context.h"
#include "QZ_ControlFrame.h"
#include "QZ_ControlLookup.h"
#include "QZ_Graphic.h"
#include "QZ_GuiMessage.h"
#include "QZ_GuiObject.h"
#include "QZ_IParameterProvider.h"
#include "QZ_MidiAssignNames.h"
#include "QZ_ModuleRecord.h"
#include "QZ_PreferencesView.h"
#include "QZ_PropertyDescriptor.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"
#include "QZ_Types.h"
#include "QZ_ViewMan.h"
#include "QZ_View_Interface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

const ControlTypeInfo QZ_View_MidiAssignMenu::typeInfo = {
    "MidiAssignMenu", 430.0f, 12.0f, 0x1100, &QZ_View_MidiAssignMenu::create, nullptr,
    static_cast<std::int32_t>(sizeof(QZ_View_MidiAssignMenu))};

namespace
{
constexpr QZ_SlotName kColourSlots[] = {"Background",     "Border",           "Text",
                                        "BackgroundInactive", "BorderInactive", "TextInactive",
                                        "TextHighLight",  "ScrollbarBG",      "ScrollbarHandle",
                                        "HeaderTextColour", "currentRowBG",   "currentRowText",
                                        "toolbarInactiveBG"};
constexpr QZ_SlotName kGraphicSlots[] = {"ScrollUp", "ScrollDown", "Delete"};
enum
{
    kBackground,
    kBorder,
    kText,
    kBackgroundInactive,
    kBorderInactive,
    kTextInactive,
    kTextHighlight,
    kScrollbarBG,
    kScrollbarHandle,
    kHeaderText,
    kCurrentRowBG,
    kCurrentRowText,
    kToolbarInactiveBG
};
enum
{
    kScrollUpGraphic,
    kScrollDownGraphic,
    kDeleteGraphic
};
// Parameters that cannot be learnt: text, data and meta kinds, hidden or fixed ones.
constexpr std::int32_t kUnlearnableFlags = 0x1000400 | 0x100;
constexpr int kLeft = 0, kCentre = 1, kRight = 2;

bool is(const char* a, const char* b)
{
    return std::strcmp(a, b) == 0;
}
} // namespace

QZ_ViewControl* QZ_View_MidiAssignMenu::create(QZ_Object* parent, const QZ_Rect* bounds)
{
    return new QZ_View_MidiAssignMenu(dynamic_cast<QZ_ViewMan*>(parent), bounds ? *bounds : QZ_Rect{0, 0, 430, 12});
}

QZ_View_MidiAssignMenu::QZ_View_MidiAssignMenu(QZ_ViewMan* owner, const QZ_Rect& r) : QZ_FontControl(owner, r)
{
    factory = &QZ_View_MidiAssignMenu::create;
    char label[48];
    QZ_STD::snprintf(label, sizeof label, "MidiAssignMenu %d", static_cast<int>(objectId));
    setName(label);
    init(0, 0, nullptr, 0, nullptr, 13, kColourSlots, 3, kGraphicSlots, true);
    pendingAssign.channel = 1;
    pendingAssign.controller = 1;
    pendingAssign.paramIndex = 0;
    pendingAssign.type = 1;
    pendingAssign.mode = 2;
    collectLearnables();
    layout();
}

QZ_View_MidiAssignMenu::~QZ_View_MidiAssignMenu() = default;

void QZ_View_MidiAssignMenu::collectLearnables()
{
    QZ_View_Interface* core = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!core)
        return;
    const int n = core->getNumParameters();
    for (int i = 0; i < n; ++i)
    {
        QZ_ParameterInfo* p = core->getParameterInfo(i, false);
        if (!p || p->type == 3 || p->type == 4 || p->type == 5 || (p->flags & kUnlearnableFlags) != 0 ||
            p->minValue == p->maxValue)
            continue;
        learnables.push_back(p);
        const QZ_ModuleRecord* module = core->getModuleInfo(p->moduleIndex);
        if (!module)
        {
            QZ_STD::trace("no module info???");
            continue;
        }
        char longName[sizeof module->longName + 1];
        QZ_STD::Strncpy(longName, module->longName, sizeof longName);
        if (!longName[0])
        {
            QZ_STD::trace("what?? no module name?");
            continue;
        }
        if (std::find(moduleNames.begin(), moduleNames.end(), longName) == moduleNames.end())
            moduleNames.emplace_back(longName);
    }
    std::sort(learnables.begin(), learnables.end(), [](const QZ_ParameterInfo* a, const QZ_ParameterInfo* b) {
        return std::strncmp(a->name, b->name, sizeof a->name) < 0;
    });
    if (moduleNames.size() == 1)
        singleModule = moduleNames;
    std::stable_sort(moduleNames.begin(), moduleNames.end());
}

int QZ_View_MidiAssignMenu::getTypeMax() const
{
    // Generators (and so this product) offer the octave and semitone types too.
    return viewMan && viewMan->getProcessDescription().noLatencyCompensation ? 5 : 3;
}

MidiAssignMap* QZ_View_MidiAssignMenu::getMap()
{
    QZ_PreferencesView* store = viewMan ? viewMan->getPreferencesView() : nullptr;
    return store ? store->getMidiAssignMap() : nullptr;
}

int QZ_View_MidiAssignMenu::getEntryCount()
{
    MidiAssignMap* map = getMap();
    return map ? map->getNumberOfMIDIassigns() : 0;
}

QZ_MidiAssign* QZ_View_MidiAssignMenu::recordOfRow(int entryIndex)
{
    if (isPendingRow(entryIndex))
        return &pendingAssign;
    MidiAssignMap* map = getMap();
    if (!map || entryIndex < 0 || entryIndex >= map->getNumberOfMIDIassigns())
        return nullptr;
    return &map->getEntries()[entryIndex];
}

// --- layout -------------------------------------------------------------------------------------------

void QZ_View_MidiAssignMenu::layout()
{
    offsetXChannel = offsetXRowIndex + widthParamName + gapXColumn;
    offsetXController = offsetXChannel + widthChannel + gapXColumn;
    offsetXMode = offsetXController + widthControllerNr + gapXColumn;
    offsetXType = offsetXMode + widthMode + gapXColumn;
    offsetXDelete = offsetXType + widthResolution + gapXColumn;
    rowHeight = rowHeightFactor * size;
    widthDelete = rowHeight;
    calculatedOffsetXScrollbar = offsetXDelete + rowHeight + gapXColumn + offsetXScrollbar;
    const float rows = static_cast<float>(maxDisplayedRows);
    tableHeight = (rows - 1.0f) * gapYRow + rows * rowHeight;
    rowPitch = gapYRow + rowHeight;
    const float buttonsY = buttonGap + tableHeight;
    addButton = QZ_Rect{offsetXRowIndex, buttonsY, widthAddButton, rowHeight};
    deleteAllButton = QZ_Rect{offsetXRowIndex + widthAddButton + offsetXDeleteAll, buttonsY, widthDeleteAll, rowHeight};
    bounds.w = std::trunc(widthScrollbar + calculatedOffsetXScrollbar + 5.0f);
    bounds.h = std::trunc(buttonGap + tableHeight + rowHeight + headerOffsetY + 5.0f);
}

float QZ_View_MidiAssignMenu::getColumnX(int column) const
{
    switch (column)
    {
    case kParameterColumn: return offsetXRowIndex;
    case kChannelColumn: return offsetXChannel;
    case kControllerColumn: return offsetXController;
    case kModeColumn: return offsetXMode;
    case kTypeColumn: return offsetXType;
    case kDeleteColumn: return offsetXDelete;
    case kScrollColumn: return calculatedOffsetXScrollbar;
    default: return 0.0f;
    }
}

float QZ_View_MidiAssignMenu::getColumnWidth(int column) const
{
    switch (column)
    {
    case kParameterColumn: return widthParamName;
    case kChannelColumn: return widthChannel;
    case kControllerColumn: return widthControllerNr;
    case kModeColumn: return widthMode;
    case kTypeColumn: return widthResolution;
    case kDeleteColumn: return widthDelete;
    case kScrollColumn: return widthScrollbar;
    default: return 0.0f;
    }
}

void QZ_View_MidiAssignMenu::clampFirstRow()
{
    const int count = getEntryCount();
    if (count == 0)
        firstRow = 0;
    const int last = std::max(0, count + (newRowShown ? 1 : 0) - maxDisplayedRows);
    if (firstRow > last)
        firstRow = std::max(0, last);
    if (firstRow < 0)
        firstRow = 0;
}

int QZ_View_MidiAssignMenu::shownRowCount()
{
    return std::min(maxDisplayedRows, getEntryCount() + (newRowShown ? 1 : 0));
}

QZ_View_MidiAssignMenu::ScrollGeometry QZ_View_MidiAssignMenu::getScrollGeometry()
{
    const float w = widthScrollbar;
    ScrollGeometry g{};
    g.trackTop = headerOffsetY + 1.2f * w;
    g.trackLength = tableHeight - 2.4f * w;
    const float insetTop = g.trackTop + 1.0f + 0.15f * w;
    const float available = std::max(0.0f, g.trackLength - 2.0f - 0.3f * w);
    const int total = getEntryCount() + (newRowShown ? 1 : 0);
    g.handleHeight = available;
    if (total > 0)
        g.handleHeight = std::min(available, std::max(2.0f * w, static_cast<float>(maxDisplayedRows) * available /
                                                                     static_cast<float>(total)));
    g.step = 0.0f;
    g.handleTop = insetTop;
    if (total > maxDisplayedRows)
    {
        g.step = (available - g.handleHeight) / static_cast<float>(total - maxDisplayedRows);
        g.handleTop = insetTop + static_cast<float>(firstRow) * g.step;
    }
    return g;
}

// --- colours and drawing ---------------------------------------------------------------------------------

void QZ_View_MidiAssignMenu::resolveColours()
{
    if (!viewMan)
        return;
    auto slot = [this](int i) { return colours ? colours[i] : nullptr; };
    auto either = [](QZ_Colour* a, QZ_Colour* b) { return a ? a : b; };
    border = either(slot(kBorder), viewMan->getColour("black"));
    borderInactive = either(slot(kBorderInactive), viewMan->getColour("black"));
    background = slot(kBackground);
    backgroundInactive = slot(kBackgroundInactive);
    text = either(slot(kText), viewMan->getColour("white"));
    textInactive = either(slot(kTextInactive), viewMan->getColour("white"));
    highlight = either(slot(kTextHighlight), viewMan->getColour("red"));
    headerText = either(slot(kHeaderText), border);
    currentRowBackground = either(slot(kCurrentRowBG), either(slot(kBackground), viewMan->getColour("blue")));
    currentRowText = either(slot(kCurrentRowText), text);
    toolbarInactive = either(slot(kToolbarInactiveBG), slot(kBackgroundInactive));
    coloursResolved = true;
}

void QZ_View_MidiAssignMenu::drawCell(QZ_Context* context, float x, float y, float w, const char* cellText, int align,
                                      QZ_Colour* cellBorder, QZ_Colour* cellBackground, QZ_Colour* textColour)
{
    if (cellBackground)
    {
        QZ_Rect fill{x + 1.0f, y + 1.0f, w - 2.0f, rowHeight - 2.0f};
        context->setPaint(cellBackground);
        context->fillRect(&fill);
    }
    QZ_Rect outline{x + 0.5f, y + 0.5f, w - 1.0f, rowHeight - 1.0f};
    context->setPaint(cellBorder);
    context->strokeRect(&outline, 1.0f);
    QZ_Rect textRect{x, y + verticalOffset, w, 1.1f * size};
    if (align == kLeft)
        textRect.x += 0.5f * size;
    context->setPaint(textColour);
    context->drawText(cellText, &textRect, align, verticalAlignment);
}

void QZ_View_MidiAssignMenu::parameterText(const QZ_MidiAssign& entry, char* out, int capacity)
{
    if (entry.type == kTypeSelected || entry.type == kTypeFineSelected)
    {
        QZ_STD::Strncpy(out, kMidiAssignTypeNames[entry.type], capacity);
        return;
    }
    QZ_View_Interface* core = viewMan ? viewMan->getViewInterface() : nullptr;
    const int n = core ? core->getNumParameters() : 0;
    QZ_ParameterInfo* p = core && entry.paramIndex >= 0 && entry.paramIndex < n
                              ? core->getParameterInfo(entry.paramIndex, false)
                              : nullptr;
    if (!p)
    {
        QZ_STD::Strncpy(out, "none", capacity);
        return;
    }
    char parameterName[sizeof p->name + 1];
    QZ_STD::Strncpy(parameterName, p->name, sizeof parameterName);
    const QZ_ModuleRecord* module = core->getModuleInfo(p->moduleIndex);
    char moduleName[sizeof module->longName + 1] = {};
    if (module)
        QZ_STD::Strncpy(moduleName, module->longName, sizeof moduleName);
    if (!module || (!singleModule.empty() && singleModule.front() == moduleName))
        QZ_STD::Strncpy(out, parameterName, capacity);
    else
        QZ_STD::snprintf(out, capacity, "%s:%s", moduleName, parameterName);
}

void QZ_View_MidiAssignMenu::draw(QZ_Context* context)
{
    if (!context || !viewMan)
        return;
    if (!coloursResolved || isInEditMode())
        resolveColours();
    if (deleteAllPane && deleteAllPane->isVisible())
        deleteAllPressed = true;
    applyFont(context);
    context->setFontSize(size);
    if (isInEditMode())
        layout();

    const float left = bounds.x;
    const float top = bounds.y;
    // Header.
    context->pushClip();
    context->setPaint(headerText);
    context->setFontSize(headerFontSize);
    const struct
    {
        const char* title;
        float x;
        float w;
        int align;
    } headers[] = {{"Parameter", offsetXRowIndex, widthParamName, kLeft},
                   {"Channel", offsetXChannel, widthChannel, alignment},
                   {"Controller", offsetXController, widthControllerNr, alignment},
                   {"Mode", offsetXMode, widthMode, alignment},
                   {"Type", offsetXType, widthResolution, alignment}};
    for (const auto& h : headers)
    {
        QZ_Rect r{left + h.x, top + 1.0f, h.w, rowHeight};
        context->drawText(h.title, &r, h.align, kCentre);
    }
    context->setFontSize(size);
    context->popClip();

    clampFirstRow();
    const int count = getEntryCount();
    const int rows = shownRowCount();
    MidiAssignMap* map = getMap();
    char cellText[128];
    for (int i = 0; i < rows; ++i)
    {
        const int e = firstRow + i;
        const bool pending = e == count;
        const QZ_MidiAssign* entry = pending ? &pendingAssign : (map ? &map->getEntries()[e] : nullptr);
        if (!entry)
            break;
        const float y = top + headerOffsetY + static_cast<float>(i) * rowPitch;
        QZ_Colour* rowBorder = pending ? borderInactive : border;
        QZ_Colour* rowBackground = pending ? backgroundInactive : background;
        QZ_Colour* rowText = pending ? textInactive : text;
        if (!pending && e == currentRow)
        {
            rowText = currentRowText;
            rowBackground = currentRowBackground;
        }
        QZ_STD::snprintf(cellText, sizeof cellText, "%d", e + 1);
        QZ_Rect number{left, y, 4.0f * size, rowHeight};
        context->setPaint(headerText);
        context->drawText(cellText, &number, kRight, kCentre);

        if (pending)
            drawCell(context, left + offsetXRowIndex, y, widthParamName, " -not assigned- ", alignment, highlight,
                     backgroundInactive, highlight);
        else
        {
            parameterText(*entry, cellText, sizeof cellText);
            drawCell(context, left + offsetXRowIndex, y, widthParamName, cellText, kLeft, rowBorder, rowBackground,
                     rowText);
        }
        if (entry->channel == 0)
            QZ_STD::Strncpy(cellText, "All", sizeof cellText);
        else
            QZ_STD::snprintf(cellText, sizeof cellText, "%d", entry->channel);
        drawCell(context, left + offsetXChannel, y, widthChannel, cellText, kCentre, rowBorder, rowBackground, rowText);
        QZ_STD::snprintf(cellText, sizeof cellText, "%d", entry->controller);
        drawCell(context, left + offsetXController, y, widthControllerNr, cellText, kCentre, rowBorder, rowBackground,
                 rowText);
        const char* typeName = entry->type < 15 ? kMidiAssignTypeNames[entry->type] : "?";
        drawCell(context, left + offsetXMode, y, widthMode, typeName, alignment, rowBorder, rowBackground, rowText);
        const char* modeName = entry->mode < 4 ? kMidiControllerModeNames[entry->mode] : "?";
        drawCell(context, left + offsetXType, y, widthResolution, modeName, alignment, rowBorder, rowBackground,
                 rowText);
        QZ_Rect deleteCell{left + offsetXDelete + 0.5f, y + 0.5f, rowHeight - 1.0f, rowHeight - 1.0f};
        context->setPaint(border);
        context->strokeRect(&deleteCell, 1.0f);
        if (graphics && graphics[kDeleteGraphic])
            graphics[kDeleteGraphic]->draw(context, deleteCell, 1.0f);
    }
    drawScrollBar(context);

    const float buttonsTop = top + headerOffsetY + std::trunc(addButton.y);
    if (!newRowShown)
        drawCell(context, left + addButton.x, buttonsTop, addButton.w, "Add", kCentre, border, background, text);
    else
        drawCell(context, left + addButton.x, buttonsTop, addButton.w, "Add", kCentre, borderInactive,
                 backgroundInactive, textInactive);
    if (deleteAllPane && !deleteAllPane->isVisible() && count > 0)
        drawCell(context, left + deleteAllButton.x, buttonsTop, deleteAllButton.w, "Delete All", kCentre, border,
                 background, text);
    else
        drawCell(context, left + deleteAllButton.x, buttonsTop, deleteAllButton.w, "Delete All", kCentre,
                 borderInactive, toolbarInactive, textInactive);
}

void QZ_View_MidiAssignMenu::drawScrollBar(QZ_Context* context)
{
    const float w = widthScrollbar;
    const float x = bounds.x + calculatedOffsetXScrollbar;
    const float top = bounds.y + headerOffsetY;
    const ScrollGeometry g = getScrollGeometry();
    const QZ_Rect track{x + 1.0f, bounds.y + g.trackTop + 1.0f, w - 2.0f, g.trackLength - 2.0f};
    const float inset = 0.15f * w;
    QZ_drawScrollBar(context,
                     {border, getColour(kScrollbarBG), getColour(kScrollbarHandle), getGraphic(kScrollUpGraphic),
                      getGraphic(kScrollDownGraphic)},
                     QZ_Rect{x + 0.5f, top + 0.5f, w - 1.0f, w - 1.0f}, track,
                     QZ_Rect{track.x + inset + 0.5f, bounds.y + g.handleTop + 0.5f, track.w - 2.0f * inset - 1.0f,
                             g.handleHeight - 1.0f},
                     QZ_Rect{x + 0.5f, top + tableHeight - w + 0.5f, w - 1.0f, w - 1.0f});
}

// --- messages, visibility, skin ------------------------------------------------------------------------

void QZ_View_MidiAssignMenu::receiveMessage(QZ_Object* sender, int type, int value, void* data)
{
    if (type == QZ_GuiMessage::kControlDeleted && sender && sender == deleteAllPane)
        deleteAllPane = nullptr;
    if (type == QZ_GuiMessage::kTextEntered)
    {
        if (!isInEditMode())
            renamed();
        invalidate();
    }
    QZ_FontControl::receiveMessage(sender, type, value, data);
}

void QZ_View_MidiAssignMenu::setVisible(bool on, std::uint32_t layers, bool siblings)
{
    QZ_FontControl::setVisible(on, layers, siblings);
    if (!on || !viewMan || !viewMan->getRootControl())
        return;
    auto* browser = dynamic_cast<QZ_ViewControl*>(viewMan->getRootControl()->findObject("PresetBrowserOVL"));
    if (browser && browser != this && browser->isVisible())
        browser->setVisible(false, kAllLayers, false);
}

int QZ_View_MidiAssignMenu::getProperties(QZ_PropertyDescriptor* table)
{
    int n = QZ_FontControl::getProperties(table);
    using D = QZ_PropertyDescriptor;
    table[n++] = {D::kFloat, "headerFontSize", nullptr, &headerFontSize, 10, 50, 10, 1, 0};
    table[n++] = {D::kInt, "maxDisplayedRows", nullptr, &maxDisplayedRows, 1, 70, 15, 1, 0};
    table[n++] = {D::kFloat, "gapYRow", nullptr, &gapYRow, 1, 50, 10, 1, 0};
    table[n++] = {D::kFloat, "gapXColumn", nullptr, &gapXColumn, 1, 50, 10, 1, 0};
    table[n++] = {D::kFloat, "rowHeightFactor", nullptr, &rowHeightFactor, 1, 10, 1.2f, 0.1f, 0};
    table[n++] = {D::kFloat, "headerOffsetY", nullptr, &headerOffsetY, 1, 200, 10, 1, 0};
    table[n++] = {D::kFloat, "offsetXRowIndex", nullptr, &offsetXRowIndex, 1, 200, 10, 1, 0};
    table[n++] = {D::kFloat, "widthParamName", nullptr, &widthParamName, 1, 200, 10, 1, 0};
    table[n++] = {D::kFloat, "widthChannel", nullptr, &widthChannel, 1, 200, 10, 1, 0};
    table[n++] = {D::kFloat, "widthControllerNr", nullptr, &widthControllerNr, 1, 200, 10, 1, 0};
    table[n++] = {D::kFloat, "widthMode", nullptr, &widthMode, 1, 200, 10, 1, 0};
    table[n++] = {D::kFloat, "widthResolution", nullptr, &widthResolution, 1, 200, 10, 1, 0};
    table[n++] = {D::kFloat, "widthDelete", nullptr, &widthDelete, 1, 200, 10, 1, 0};
    table[n++] = {D::kFloat, "widthScrollbar", nullptr, &widthScrollbar, 1, 200, 10, 1, 0};
    table[n++] = {D::kFloat, "offsetXScrollbar", nullptr, &offsetXScrollbar, 0, 200, 0, 1, 0};
    table[n++] = {D::kFloat, "widthAddButton", nullptr, &widthAddButton, 0, 200, 100, 1, 0};
    table[n++] = {D::kFloat, "widthDeleteAll", nullptr, &widthDeleteAll, 1, 200, 100, 1, 0};
    table[n++] = {D::kFloat, "offsetXDeleteAll", nullptr, &offsetXDeleteAll, 0, 200, 50, 1, 0};
    return n;
}

void QZ_View_MidiAssignMenu::setProperty(const char* propertyName, int id, const char* value)
{
    QZ_FontControl::setProperty(propertyName, id, value);
    if (!propertyName)
        return;
    if (!value)
        value = "";
    if (is(propertyName, "deleteAllPane"))
    {
        deleteAllPane = QZ_Lookup::controlNamed(viewMan, value);
        if (!deleteAllPane)
        {
            QZ_STD::trace("WOOOPS... %s wants deleteAllPane %s, but it doesn't exist...", name, value);
        }
    }
    if (is(propertyName, "displayTextAlignment"))
        QZ_STD::SScanf(value, "%d", &alignment);
    if (is(propertyName, "displayTextVAlignment"))
        QZ_STD::SScanf(value, "%d", &verticalAlignment);
    if (is(propertyName, "displayTextVOffset"))
        QZ_STD::SScanf(value, "%f", &verticalOffset);
    const struct
    {
        const char* key;
        float* field;
    } floats[] = {{"headerFontSize", &headerFontSize},
                  {"gapYRow", &gapYRow},
                  {"gapXColumn", &gapXColumn},
                  {"headerOffsetY", &headerOffsetY},
                  {"offsetXRowIndex", &offsetXRowIndex},
                  {"calculatedOffsetXScrollbar", &calculatedOffsetXScrollbar},
                  {"offsetXChannel", &offsetXChannel},
                  {"offsetXController", &offsetXController},
                  {"offsetXMode", &offsetXMode},
                  {"offsetXType", &offsetXType},
                  {"offsetXDelete", &offsetXDelete},
                  {"rowHeightFactor", &rowHeightFactor},
                  {"widthParamName", &widthParamName},
                  {"offsetXScrollbar", &offsetXScrollbar},
                  {"widthDeleteAll", &widthDeleteAll},
                  {"offsetXDeleteAll", &offsetXDeleteAll},
                  {"widthAddButton", &widthAddButton}};
    for (const auto& f : floats)
        if (is(propertyName, f.key))
            QZ_STD::SScanf(value, "%f", f.field);
    if (is(propertyName, "maxDisplayedRows"))
        QZ_STD::SScanf(value, "%d", &maxDisplayedRows);
    // Rows, gaps and sizes divide and loop: keep every value to its descriptor's range.
    clampProperty(propertyName);
    alignment = std::clamp(alignment, 0, 2);
    verticalAlignment = std::clamp(verticalAlignment, 0, 2);
    layout();
    invalidate();
}

void QZ_View_MidiAssignMenu::writeProperties(std::FILE* file)
{
    QZ_FontControl::writeProperties(file);
    if (file && deleteAllPane)
        std::fprintf(file, "\nPROPERTY control='%s' name='deleteAllPane' id='1' value='%s'", name,
                     deleteAllPane->getName());
}

int QZ_View_MidiAssignMenu::buildEditMenu(const QZ_Point& point, bool standalone)
{
    if (!viewMan)
        return 0;
    beginEditMenu(point, standalone);
    viewMan->addMenuItem(0, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
    const int panes = viewMan->addSubMenu(0, "Attach Pane", 0);
    sendMessage(QZ_GuiKind::kViewControl, QZ_GuiMessage::kListVisibleControls, panes, deleteAllPane);
    viewMan->addMenuItem(0, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
    return runEditMenu(standalone);
}
