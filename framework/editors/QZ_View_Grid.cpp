// The module grid: drawing cells and signal lines, insert and slot menus.
#include "QZ_View_Grid.h"

#include "QZ_Colour.h"
#include "QZ_Context.h"
#include "QZ_ControlPort.h"
#include "QZ_Graphic.h"
#include "QZ_GuiMessage.h"
#include "QZ_MenuItem.h"
#include "QZ_ModuleRecord.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"
#include "QZ_Types.h"
#include "QZ_ViewMan.h"
#include "QZ_View_Interface.h"
#include "QZ_View_Rack.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr std::int32_t kStructureKinds[] = {0x504};
const QZ_PortDefinition kGridPorts[] = {{0, "Grid Structure", 1, kStructureKinds}};
const QZ_SlotName kGridColours[] = {"Background",   "Border",       "Dot",         "Line",
                                    "Text",         "Moduleback",   "Moduleborder", "Moduleshade",
                                    "ModuleSelect", "TextSelect",   "TextOff"};
const QZ_SlotName kGridGraphics[] = {"Background", "ModuleBG", "ModuleBGSelect"};
enum GridColour
{
    kBackground,
    kBorder,
    kDot,
    kLine,
    kText,
    kModuleBack,
    kModuleBorder,
    kModuleShade,
    kModuleSelect,
    kTextSelect,
    kTextOff
};
enum GridGraphic
{
    kBackgroundGraphic,
    kModuleGraphic,
    kModuleSelectGraphic
};

constexpr int kContext = 2;
constexpr int kAlt = 8;
constexpr int kPlayMenu = 0;
constexpr int kGroupOwn = 5;
constexpr int kGroupAttach = 16;
constexpr int kRemove = 10;
constexpr int kActive = 11;
constexpr int kSideChainBase = 50;
constexpr int kInsertBase = 100;
constexpr std::uint32_t kCheckOn = 0x60000;
constexpr std::uint32_t kCheckOff = 0x20000;
constexpr int kMaxNameLength = 7;

// What message 42 asks of the controls: those of this type add themselves.
struct TypeRequest
{
    char typeName[32];
    QZ_ViewControl* current;
};

const char* const kInputTexts[] = {"Input 1", "Input 2", "Input 3", "Input 4"};
const char* const kSideChainTexts[] = {"SideChain 1", "SideChain 2", "SideChain 3", "SideChain 4"};

std::uint32_t checkFlags(bool on)
{
    return on ? kCheckOn : kCheckOff;
}
} // namespace

const ControlTypeInfo QZ_View_Grid::typeInfo{"Grid", 200.0f, 100.0f, 0x1700, &QZ_View_Grid::create, nullptr,
                                             static_cast<std::int32_t>(sizeof(QZ_View_Grid))};

QZ_ViewControl* QZ_View_Grid::create(QZ_Object* parent, const QZ_Rect* bounds)
{
    return new QZ_View_Grid(dynamic_cast<QZ_ViewMan*>(parent), bounds ? *bounds : QZ_Rect{0, 0, 200, 100});
}

QZ_View_Grid::QZ_View_Grid(QZ_ViewMan* owner, const QZ_Rect& r) : QZ_ViewControl(owner, r)
{
    factory = &QZ_View_Grid::create;
    char text[32];
    QZ_STD::snprintf(text, sizeof text, "Grid %d", static_cast<int>(objectId));
    setName(text);
    init(0, 1, kGridPorts, 0, nullptr, 11, kGridColours, 3, kGridGraphics, false);
}

bool QZ_View_Grid::isOccupied(const QZ_GridObject& entry)
{
    return entry.name[0] != 0 && !(entry.flags & QZ_GridFlags::kRemoved);
}

void QZ_View_Grid::receiveMessage(QZ_Object* sender, int type, int value, void* data)
{
    // A disposed control says goodbye: the grid must not call it again.
    if (type == QZ_GuiMessage::kControlDeleted && sender)
    {
        if (sender == clientRack)
            clientRack = nullptr;
        if (sender == clientPane)
            clientPane = nullptr;
    }
    QZ_ViewControl::receiveMessage(sender, type, value, data);
}

void QZ_View_Grid::showInRack(const char* moduleName, int mode)
{
    if (!clientRack || !moduleName)
        return;
    char unit[32] = {};
    QZ_STD::Strncpy(unit, moduleName, kMaxNameLength + 1);
    clientRack->receiveMessage(this, QZ_GuiMessage::kModuleSwitched, mode, unit);
}

void QZ_View_Grid::sendStructure()
{
    // Before the core's layout arrived there is nothing to send: zeros would wipe it.
    if (structure.magic != QZ_GridStructure::kMagic)
        return;
    setValue(0, reinterpret_cast<float*>(&structure));
}

void QZ_View_Grid::setParameterValue(int port, float* value)
{
    if (port != 0)
        return;
    QZ_ViewControl::setParameterValue(port, value);
    std::uint32_t magic = 0;
    if (value)
        std::memcpy(&magic, value, sizeof magic);
    if (magic != QZ_GridStructure::kMagic)
    {
        QZ_STD::trace("QZ_View_Grid::setParameterValue encountered non-Grid parameter structure\n");
        return;
    }
    const QZ_ParameterInfo* parameter = ports[0].ParamInfo;
    if (!parameter)
    {
        QZ_STD::trace("QZ_View_Grid::setParameterValue ( int inNumPort, void* inValue ) value NULL\n");
        return;
    }
    if (reinterpret_cast<void*>(value) != &structure)
    {
        const float size = parameter->maxValue;
        const std::size_t bytes = size > 0.0f ? std::min<std::size_t>(static_cast<std::size_t>(size), sizeof structure) : 0;
        std::memcpy(&structure, value, bytes);
    }
    // Preset data may carry any counts and unterminated names: keep both inside the table.
    structure.columns = std::clamp<std::int32_t>(structure.columns, 1, QZ_GridStructure::kMaxColumns);
    structure.rows = std::clamp<std::int32_t>(structure.rows, 1, QZ_GridStructure::kMaxRows);
    for (QZ_GridObject& entry : structure.entries)
        entry.name[kMaxNameLength] = 0;
    columns = structure.columns;
    rows = structure.rows;
    selectedColumn = -1;
    selectedRow = -1;

    QZ_View_Interface* core = viewMan ? viewMan->getViewInterface() : nullptr;
    for (int r = 0; r < QZ_GridStructure::kMaxRows; ++r)
        for (int c = 0; c < QZ_GridStructure::kMaxColumns; ++c)
        {
            const QZ_GridObject& entry = entryAt(c, r);
            if (!entry.name[0])
                continue;
            const bool on = (entry.flags & QZ_GridFlags::kOn) && r < rows && c < columns;
            showInRack(entry.name, on ? 1 : 0);
            if (core)
                core->setModuleActive(entry.name, on);
        }
}

void QZ_View_Grid::setSelectedModule(const char* moduleName)
{
    if (selectedModule[0])
        sendMessage(QZ_GuiKind::kViewControl, QZ_GuiMessage::kHighlightName, 0, selectedModule);
    if (moduleName)
    {
        char copy[sizeof selectedModule] = {};
        QZ_STD::Strncpy(copy, moduleName, sizeof copy);
        std::memcpy(selectedModule, copy, sizeof selectedModule);
        sendMessage(QZ_GuiKind::kViewControl, QZ_GuiMessage::kHighlightName, 1, selectedModule);
    }
    else
        selectedModule[0] = 0;
}

void QZ_View_Grid::drawEntryName(QZ_Context* context, QZ_Rect* rect, int column, int row)
{
    if (column < 0 || column >= QZ_GridStructure::kMaxColumns || row < 0 || row >= QZ_GridStructure::kMaxRows)
        return;
    const QZ_GridObject& entry = entryAt(column, row);
    char text[sizeof entry.name] = {};
    QZ_STD::Strncpy(text, entry.name, sizeof text);
    if (entry.flags & QZ_GridFlags::kNoTrailingOne)
        if (const std::size_t n = std::strlen(text); n > 0 && text[n - 1] == '1')
            text[n - 1] = 0;
    context->drawText(text, rect, 1, 1);
}

void QZ_View_Grid::cellAt(float x, float y, int* column, int* row) const
{
    // Limited as floats: a point far outside (or not a number) has no integer cell.
    const auto limit = [](float v, int count) {
        if (!(v >= 0.0f))
            return 0;
        return v >= static_cast<float>(count - 1) ? count - 1 : static_cast<int>(v);
    };
    *column = limit(bounds.w > 0.0f ? (x - bounds.x) * static_cast<float>(columns) / bounds.w : 0.0f, columns);
    *row = limit(bounds.h > 0.0f ? (y - bounds.y) * static_cast<float>(rows) / bounds.h : 0.0f, rows);
}

void QZ_View_Grid::clearCellIndices()
{
    selectedColumn = -1;
    selectedRow = -1;
    dropColumn = -1;
    dropRow = -1;
}

void QZ_View_Grid::switchModule(QZ_GridObject& entry, bool keepSelection)
{
    if (entry.flags & QZ_GridFlags::kOn)
    {
        showInRack(entry.name, 0);
        if (!keepSelection)
            setSelectedModule(nullptr);
        entry.flags &= ~QZ_GridFlags::kOn;
    }
    else
    {
        showInRack(entry.name, 1);
        entry.flags |= QZ_GridFlags::kOn;
        setSelectedModule(entry.name);
    }
    sendStructure();
}

void QZ_View_Grid::traceStructure(const char* what)
{
    QZ_STD::trace("Grid %d x %d - %s", columns, rows, what);
    for (int r = 0; r < QZ_GridStructure::kMaxRows; ++r)
        for (int c = 0; c < QZ_GridStructure::kMaxColumns; ++c)
            if (const QZ_GridObject& entry = entryAt(c, r); entry.name[0])
                QZ_STD::trace("Row %d Slot %d: %s - %X", r, c, entry.name, entry.flags);
}

QZ_GridObject* QZ_View_Grid::entryOf(QZ_MenuItem* entry)
{
    auto* object = entry ? static_cast<QZ_GridObject*>(entry->target) : nullptr;
    if (object < structure.entries || object >= structure.entries + QZ_GridStructure::kNumEntries)
        return nullptr;
    return object;
}

int QZ_View_Grid::buildInsertMenu(const QZ_Point& point, int column, int row)
{
    viewMan->beginMenu(this, point, kPlayMenu);
    QZ_STD::trace("QZ_View_Grid::mouseDown 1");
    struct Removed
    {
        int moduleIndex;
        QZ_GridObject* entry;
    };
    std::vector<Removed> removed;
    QZ_View_Interface* core = viewMan->getViewInterface();
    for (QZ_GridObject& entry : structure.entries)
    {
        if (!entry.name[0] || !(entry.flags & QZ_GridFlags::kRemoved) || !core)
            continue;
        if (const QZ_ModuleRecord* record = core->getModuleInfo(entry.name))
            removed.push_back({record->index, &entry});
    }
    QZ_STD::trace("QZ_View_Grid::mouseDown 2");
    std::stable_sort(removed.begin(), removed.end(),
                     [](const Removed& a, const Removed& b) { return a.moduleIndex < b.moduleIndex; });
    const int n = row * columns + column + kInsertBase;
    for (std::size_t i = 0; i < removed.size(); ++i)
    {
        if (i > 0 && removed[i].moduleIndex == removed[i - 1].moduleIndex)
            continue;
        viewMan->addMenuItem(0, (n << 16) | kGroupOwn, removed[i].entry->name, 0, 0, removed[i].entry);
    }
    QZ_STD::trace("QZ_View_Grid::mouseDown 3");
    return viewMan->runMenu();
}

int QZ_View_Grid::buildSlotMenu(const QZ_Point& point, QZ_GridObject& entry)
{
    viewMan->beginMenu(this, point, kPlayMenu);
    const bool same = (entry.flags & QZ_GridFlags::kSame) != 0;
    for (int k = 0; k < columns; ++k)
        viewMan->addMenuItem(0, (k << 16) | kGroupOwn, kInputTexts[k], 0,
                             checkFlags((entry.flags & (QZ_GridFlags::kInput << k)) && !same), &entry);
    viewMan->addMenuItem(0, (columns << 16) | kGroupOwn, "same", 0, checkFlags(same), &entry);
    if (entry.flags & QZ_GridFlags::kHasSideChain)
    {
        viewMan->addMenuItem(0, 0, nullptr, 0, QZ_MenuFlags::kSeparator, nullptr);
        for (int k = 0; k < columns; ++k)
            viewMan->addMenuItem(0, ((kSideChainBase + k) << 16) | kGroupOwn, kSideChainTexts[k], 0,
                                 checkFlags(entry.flags & (QZ_GridFlags::kSideChain << k)), &entry);
    }
    viewMan->addMenuItem(0, 0, nullptr, 0, QZ_MenuFlags::kSeparator, nullptr);
    viewMan->addMenuItem(0, (kActive << 16) | kGroupOwn, "active", 0, checkFlags(entry.flags & QZ_GridFlags::kOn),
                         &entry);
    if (!(entry.flags & QZ_GridFlags::kFixed))
    {
        viewMan->addMenuItem(0, 0, nullptr, 0, QZ_MenuFlags::kSeparator, nullptr);
        viewMan->addMenuItem(0, (kRemove << 16) | kGroupOwn, "remove", 0, 0, &entry);
    }
    return viewMan->runMenu();
}

bool QZ_View_Grid::mouseDown(const QZ_Point& point, int modifiers)
{
    traceStructure("mouseDown");
    int c = 0, r = 0;
    cellAt(point.x, point.y, &c, &r);
    const float cw = bounds.w / static_cast<float>(columns);
    const float ch = bounds.h / static_cast<float>(rows);
    const float centreX = bounds.x + (static_cast<float>(c) + 0.5f) * cw;
    const float centreY = bounds.y + (static_cast<float>(r) + 0.5f) * ch;
    grabX = centreX - point.x;
    grabY = centreY - point.y;
    dragX = centreX;
    dragY = centreY;

    QZ_GridObject& entry = entryAt(c, r);
    if (!isOccupied(entry))
        return viewMan ? buildInsertMenu(point, c, r) != 0 : false;
    selectedColumn = c;
    selectedRow = r;
    if ((modifiers & kContext) && columns > 1)
        return viewMan ? buildSlotMenu(point, entry) != 0 : false;

    invalidate();
    if (modifiers & kAlt)
    {
        switchModule(entry, false);
        return false;
    }
    if (modifiers & ~kContext)
    {
        clearCellIndices();
        return false;
    }
    if (entry.flags & QZ_GridFlags::kOn)
    {
        showInRack(entry.name, 2);
        setSelectedModule(entry.name);
    }
    QZ_STD::trace("no modifiers %d %d", selectedColumn, selectedRow);
    return true;
}

void QZ_View_Grid::mouseDrag(const QZ_Point& point)
{
    dragX = point.x + grabX;
    dragY = point.y + grabY;
    cellAt(dragX, dragY, &dropColumn, &dropRow);
    invalidate();
}

void QZ_View_Grid::mouseUp(const QZ_Point& point)
{
    int t = 0, u = 0;
    cellAt(point.x + grabX, point.y + grabY, &t, &u);
    // Switching a module sends the structure, whose echo clears the pressed cell: keep it here.
    const int pressedColumn = selectedColumn, pressedRow = selectedRow;
    if (pressedColumn >= 0 && pressedRow >= 0 && pressedColumn < columns && pressedRow < rows)
    {
        QZ_GridObject& pressed = entryAt(pressedColumn, pressedRow);
        if ((pressed.flags & QZ_GridFlags::kFixed) && t == pressedColumn && u == pressedRow)
        {
            QZ_STD::trace("selX == x && selY == y");
            if (pressed.flags & QZ_GridFlags::kOn)
                QZ_STD::trace("%s is on, wills witch off", pressed.name);
            else
                QZ_STD::trace("%s is off, wills witch on", pressed.name);
            switchModule(pressed, false);
        }
        if (columns == 1)
        {
            const QZ_GridObject moved = pressed;
            if (u > pressedRow)
                for (int r = pressedRow; r < u; ++r)
                    entryAt(0, r) = entryAt(0, r + 1);
            else
                for (int r = pressedRow; r > u; --r)
                    entryAt(0, r) = entryAt(0, r - 1);
            entryAt(0, u) = moved;
        }
        else
            std::swap(pressed, entryAt(t, u));
        QZ_GridObject& target = entryAt(t, u);
        if (target.flags & QZ_GridFlags::kSame)
            target.flags = (target.flags & ~QZ_GridFlags::kInputMask) | (QZ_GridFlags::kInput << t);
        sendStructure();
    }
    clearCellIndices();
    invalidate();
}

void QZ_View_Grid::mouseDoubleClick(const QZ_Point& point, int /*modifiers*/)
{
    int c = 0, r = 0;
    cellAt(point.x, point.y, &c, &r);
    const float cw = bounds.w / static_cast<float>(columns);
    const float ch = bounds.h / static_cast<float>(rows);
    dragX = bounds.x + (static_cast<float>(c) + 0.5f) * cw;
    dragY = bounds.y + (static_cast<float>(r) + 0.5f) * ch;
    if (QZ_GridObject& entry = entryAt(c, r); isOccupied(entry))
        switchModule(entry, false);
}

bool QZ_View_Grid::handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry)
{
    if (index == 0)
        return true;
    if (!entry || !viewMan)
        return QZ_ViewControl::handleMenuCommand(point, menuValue, index, entry);
    const int group = entry->value & 0xFFFF;
    const int n = static_cast<int>(static_cast<std::uint32_t>(entry->value) >> 16);

    if (menuValue == kEditMenuKind && group == kGroupAttach)
    {
        auto* control = static_cast<QZ_ViewControl*>(entry->target);
        if (!control)
        {
            clientRack = nullptr;
            clientPane = nullptr;
        }
        else if (auto* rack = dynamic_cast<QZ_View_Rack*>(control))
            clientRack = rack;
        else
            clientPane = control;
        invalidate();
        return true;
    }
    if (menuValue != kPlayMenu || group != kGroupOwn)
        return QZ_ViewControl::handleMenuCommand(point, menuValue, index, entry);

    QZ_GridObject* object = entryOf(entry);
    if (!object)
    {
        clearCellIndices();
        return true;
    }
    bool send = true;
    if (n >= kInsertBase)
    {
        const int k = n - kInsertBase;
        const int row = std::min(k / columns, rows - 1);
        const int slot = k % columns;
        QZ_STD::trace("inserting GridObject at %d - %d\n", slot, row);
        object->flags &= ~(QZ_GridFlags::kInputMask | QZ_GridFlags::kRemoved);
        object->flags |= (QZ_GridFlags::kInput << slot) | QZ_GridFlags::kOn;
        QZ_GridObject& place = entryAt(slot, row);
        std::swap(*object, place);
        sendStructure();
        setSelectedModule(place.name);
        QZ_STD::trace("done that");
        selectedColumn = -1;
        selectedRow = -1;
        return true;
    }
    if (n < columns)
        object->flags = (object->flags & ~(QZ_GridFlags::kInputMask | QZ_GridFlags::kSame)) | (QZ_GridFlags::kInput << n);
    else if (n == columns)
    {
        object->flags &= ~QZ_GridFlags::kInputMask;
        if (selectedColumn >= 0)
            object->flags |= QZ_GridFlags::kInput << selectedColumn;
        object->flags |= QZ_GridFlags::kSame;
    }
    else if (n >= kSideChainBase && n <= kSideChainBase + 15)
        object->flags = (object->flags & ~QZ_GridFlags::kSideChainMask) | (QZ_GridFlags::kSideChain << (n - kSideChainBase));
    else if (n == kRemove)
    {
        object->flags &= ~QZ_GridFlags::kOn;
        object->flags |= QZ_GridFlags::kRemoved;
    }
    else if (n == kActive)
    {
        switchModule(*object, true);
        send = false;
    }
    else
        send = false;
    if (send)
        sendStructure();
    selectedColumn = -1;
    selectedRow = -1;
    return true;
}

int QZ_View_Grid::buildEditMenu(const QZ_Point& point, bool standalone)
{
    beginEditMenu(point, standalone);
    viewMan->addMenuItem(0, 0, nullptr, 0, QZ_MenuFlags::kSeparator, nullptr);
    const int rackMenu = viewMan->addSubMenu(0, "Attach Rack", 0);
    TypeRequest request{};
    QZ_STD::Strncpy(request.typeName, "Rack", sizeof request.typeName);
    request.current = clientRack;
    sendMessage(QZ_GuiKind::kViewControl, QZ_GuiMessage::kListControlsOfType, rackMenu, &request);
    const int paneMenu = viewMan->addSubMenu(0, "Attach Pane", 0);
    sendMessage(QZ_GuiKind::kViewControl, QZ_GuiMessage::kListLayeredControls, paneMenu, clientPane);
    return runEditMenu(standalone);
}

int QZ_View_Grid::lowestOnModule(int column, int maxRow)
{
    for (int r = std::min(maxRow, rows - 1); r >= 0; --r)
        if (const QZ_GridObject& entry = entryAt(column, r); isOccupied(entry) && (entry.flags & QZ_GridFlags::kOn))
            return r;
    return -1;
}

void QZ_View_Grid::drawCurve(QZ_Context* context, float sx, float sy, float ex, float ey, float ch)
{
    // x eases in and out; y is the Catmull-Rom segment between the two ends, with outer points
    // five cells beyond them so that the line leaves and enters vertically.
    const float p0 = sy + 5.0f * ch, p1 = sy, p2 = ey, p3 = ey - 5.0f * ch;
    const int n = std::max(1, static_cast<int>(std::sqrt((ex - sx) * (ex - sx) + (ey - sy) * (ey - sy)) / 2.0f));
    std::vector<QZ_Point> points;
    points.reserve(static_cast<std::size_t>(n) + 1);
    points.push_back({sx, sy});
    for (int i = 1; i <= n; ++i)
    {
        const float t = static_cast<float>(i) / static_cast<float>(n);
        const float t2 = t * t, t3 = t2 * t;
        const float x = sx + (ex - sx) * (3.0f * t2 - 2.0f * t3);
        const float y = 0.5f * (2.0f * p1 + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                                (3.0f * p1 - p0 - 3.0f * p2 + p3) * t3);
        points.push_back({x, y});
    }
    context->strokePolyline(points.data(), static_cast<int>(points.size()), 1.0f, false);
}

void QZ_View_Grid::drawSignalLines(QZ_Context* context, float cw, float ch)
{
    const float left = bounds.x, top = bounds.y;
    for (int k = 0; k < columns; ++k)
    {
        const int j = lowestOnModule(k, rows - 1);
        if (j < 0)
            continue;
        const float x = (static_cast<float>(k) + 0.5f) * cw + left + 0.5f;
        QZ_Point a{x, (static_cast<float>(j) + 1.0f) * ch + top - 3.0f}, b{x, top + bounds.h};
        context->drawLine(&a, &b, 1.0f);
    }
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
        {
            const QZ_GridObject& entry = entryAt(c, r);
            if (!isOccupied(entry) || !(entry.flags & QZ_GridFlags::kOn))
                continue;
            for (int k = 0; k < columns; ++k)
            {
                const bool input = (entry.flags & (QZ_GridFlags::kInput << k)) != 0;
                const bool sideChain = (entry.flags & (QZ_GridFlags::kSideChain << k)) != 0;
                if (!input && !sideChain)
                    continue;
                const int j = lowestOnModule(k, k < c ? r : r - 1);
                if (j < 0)
                    continue;
                const float ex = (static_cast<float>(k) + 0.5f) * cw + left;
                const float ey = (static_cast<float>(j) + 1.0f) * ch + top - 3.0f;
                const float sy = static_cast<float>(r) * ch + top + 3.0f;
                if (input)
                {
                    if (k == c)
                    {
                        QZ_Point a{ex + 0.5f, ey}, b{ex + 0.5f, sy};
                        context->drawLine(&a, &b, 1.0f);
                    }
                    else
                        drawCurve(context, (static_cast<float>(c) + 0.5f) * cw + left, sy, ex, ey, ch);
                }
                if (sideChain)
                {
                    const float sx = (static_cast<float>(c) + 0.5f + (k < c ? -0.25f : 0.25f)) * cw + left;
                    drawCurve(context, sx, sy, ex, ey, ch);
                }
            }
        }
}

void QZ_View_Grid::draw(QZ_Context* context)
{
    if (!context || columns < 1 || rows < 1)
        return;
    const float cw = bounds.w / static_cast<float>(columns);
    const float ch = bounds.h / static_cast<float>(rows);
    if (QZ_Colour* background = getColour(kBackground))
    {
        context->setPaint(background);
        context->fillRect(&bounds);
    }
    if (QZ_Colour* border = getColour(kBorder))
    {
        QZ_Rect frame{bounds.x + 0.5f, bounds.y + 0.5f, bounds.w - 1.0f, bounds.h - 1.0f};
        context->setPaint(border);
        context->strokeRect(&frame, 0.8f);
    }
    if (QZ_Graphic* background = getGraphic(kBackgroundGraphic))
        background->draw(context, bounds, 0.0f);

    // A one-column drag previews the rows shifting towards the gap.
    float shiftUp = 0.0f, shiftDown = 0.0f;
    const int pressedRow = selectedRow, dropAt = dropRow;
    if (columns == 1 && pressedRow >= 0)
    {
        if (dropAt != -1 && dropAt < pressedRow)
            shiftUp = ch;
        if (pressedRow != -1 && pressedRow < dropAt)
            shiftDown = ch;
    }
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
        {
            float shift = 0.0f;
            if (columns == 1 && pressedRow >= 0)
            {
                if (r >= dropAt && r < pressedRow)
                    shift = shiftUp;
                else if (r > pressedRow && r <= dropAt)
                    shift = -shiftDown;
            }
            QZ_Rect box{static_cast<float>(c) * cw + bounds.x + 4.0f, static_cast<float>(r) * ch + bounds.y + 3.0f + shift,
                        cw - 8.0f, ch - 6.0f};
            const QZ_GridObject& entry = entryAt(c, r);
            const bool pressed = c == selectedColumn && r == selectedRow;
            if (!isOccupied(entry) || pressed)
            {
                if (QZ_Colour* frame = getColour(kModuleBorder))
                {
                    QZ_Rect outline{box.x + 0.5f, box.y + 0.5f, box.w, box.h};
                    context->setPaint(frame);
                    context->strokeRect(&outline, 1.0f);
                }
            }
            else
            {
                const bool sel = std::strncmp(entry.name, selectedModule, sizeof selectedModule) == 0;
                const bool on = (entry.flags & QZ_GridFlags::kOn) != 0;
                if (on && getGraphic(kModuleGraphic))
                {
                    QZ_Graphic* picture = sel && getGraphic(kModuleSelectGraphic) ? getGraphic(kModuleSelectGraphic)
                                                                                   : getGraphic(kModuleGraphic);
                    picture->draw(context, box, 0.0f);
                }
                if (QZ_Colour* back = getColour(kModuleBack))
                {
                    context->setPaint(sel && getColour(kModuleSelect) ? getColour(kModuleSelect) : back);
                    if (on)
                        context->fillRect(&box);
                    else
                        context->strokeRect(&box, 0.5f);
                }
                if (QZ_Colour* text = getColour(kText))
                {
                    QZ_Rect label{box.x, box.y - 1.0f, box.w, box.h};
                    context->setFontSize(9.0f);
                    if (sel && getColour(kTextSelect))
                        text = getColour(kTextSelect);
                    else if (!on && getColour(kTextOff))
                        text = getColour(kTextOff);
                    context->setPaint(text);
                    drawEntryName(context, &label, c, r);
                }
            }
            if (c == dropColumn && r == dropRow)
                if (QZ_Colour* shade = getColour(kModuleShade))
                {
                    QZ_Rect outline{static_cast<float>(c) * cw + bounds.x + 4.5f,
                                    static_cast<float>(r) * ch + bounds.y + 3.5f, cw - 8.0f, ch - 6.0f};
                    context->setPaint(shade);
                    context->strokeRect(&outline, 1.0f);
                }
        }

    if (QZ_Colour* line = getColour(kLine))
    {
        context->setPaint(line);
        drawSignalLines(context, cw, ch);
    }

    if (selectedColumn >= 0 && selectedRow >= 0 && selectedColumn < columns && selectedRow < rows &&
        std::isfinite(dragX) && std::isfinite(dragY))
    {
        QZ_Rect ghost{dragX - cw / 2.0f + 3.0f, dragY - ch / 2.0f + 1.0f, cw - 6.0f, ch - 2.0f};
        ghost.x = std::clamp(ghost.x, bounds.x, std::max(bounds.x, bounds.x + bounds.w - ghost.w));
        ghost.y = std::clamp(ghost.y, bounds.y, std::max(bounds.y, bounds.y + bounds.h - ghost.h));
        if (QZ_Colour* back = getColour(kModuleBack))
        {
            context->setPaint(back);
            context->fillRect(&ghost);
        }
        if (QZ_Colour* text = getColour(kText))
        {
            context->setFontSize(9.0f);
            context->setPaint(text);
            drawEntryName(context, &ghost, selectedColumn, selectedRow);
        }
    }
}

void QZ_View_Grid::writeProperties(std::FILE* file)
{
    QZ_ViewControl::writeProperties(file);
    if (!file)
        return;
    if (clientRack)
        std::fprintf(file, "\nPROPERTY control='%s' name='clientRack' id='1' value='%s'", name, clientRack->getName());
    if (clientPane)
        std::fprintf(file, "\nPROPERTY control='%s' name='clientPane' id='1' value='%s'", name, clientPane->getName());
}

void QZ_View_Grid::setProperty(const char* propertyName, int id, const char* value)
{
    QZ_ViewControl::setProperty(propertyName, id, value);
    if (!propertyName)
        return;
    const bool rack = std::strcmp(propertyName, "clientRack") == 0;
    if (!rack && std::strcmp(propertyName, "clientPane") != 0)
        return;
    QZ_ViewControl* root = viewMan ? viewMan->getRootControl() : nullptr;
    auto* found = root && value ? dynamic_cast<QZ_ViewControl*>(root->findObject(value)) : nullptr;
    auto* asRack = dynamic_cast<QZ_View_Rack*>(found);
    if (!found || (rack && !asRack))
    {
        QZ_STD::trace("WOOOPS... %s wants clientpane %s, but it doesn't exist...\n", name, value ? value : "");
        return;
    }
    if (rack)
        clientRack = asRack;
    else
        clientPane = found;
    sendStructure();
}
