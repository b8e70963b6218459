// The preset tagger: loading the tag table, drawing the cells and sending the selection.
#include "QZ_View_PresetTagger.h"

#include "QZ_AudioMan.h"
#include "QZ_Colour.h"
#include "QZ_Context.h"
#include "QZ_ControlPort.h"
#include "QZ_PresetCategories.h"
#include "QZ_PropertyDescriptor.h"
#include "QZ_STD.h"
#include "QZ_Types.h"
#include "QZ_ViewMan.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

const ControlTypeInfo QZ_View_PresetTagger::typeInfo = {"PresetTagger", 64.0f, 12.0f, 0x1100,
                                                        &QZ_View_PresetTagger::create, nullptr,
                                                        static_cast<std::int32_t>(sizeof(QZ_View_PresetTagger))};

namespace
{
constexpr std::int32_t kTextTypes[] = {k_complexText};
const QZ_PortDefinition kTaggerPorts[] = {{0, "meta text", 1, kTextTypes}};
// The order must match the enum below, whose values index the colours array in draw.
constexpr QZ_SlotName kTaggerColours[] = {"Background", "Border", "Text", "BackSelect", "TextSelect"};
enum
{
    kBackground = 0,
    kBorder = 1,
    kText = 2,
    kBackSelect = 3,
    kTextSelect = 4
};
constexpr int kMinRows = 5;
constexpr int kMaxRows = 20;
constexpr float kMinArrowWidth = 5.0f;
constexpr float kMaxArrowWidth = 40.0f;

// Rounds toward negative infinity in steps of 0.05: 12.37 becomes 247.4, then 247, then 12.35.
float floorToTwentieth(float v)
{
    return std::floor(v * 20.0f) * 0.05f;
}

// All four edges count as inside.
bool inside(const QZ_Rect& r, const QZ_Point& p)
{
    return p.x >= r.x && p.x <= r.x + r.w && p.y >= r.y && p.y <= r.y + r.h;
}
} // namespace

// A parent that is not a QZ_ViewMan casts to null, which is why loadTable and draw test viewMan
// before using it. Without bounds the control gets 64 by 12, the same size as in typeInfo.
QZ_ViewControl* QZ_View_PresetTagger::create(QZ_Object* parent, const QZ_Rect* bounds)
{
    return new QZ_View_PresetTagger(dynamic_cast<QZ_ViewMan*>(parent), bounds ? *bounds : QZ_Rect{0, 0, 64, 12});
}

QZ_View_PresetTagger::QZ_View_PresetTagger(QZ_ViewMan* owner, const QZ_Rect& r) : QZ_FontControl(owner, r)
{
    factory = &QZ_View_PresetTagger::create;
    char label[32];
    QZ_STD::snprintf(label, sizeof label, "PresetTagger %d", static_cast<int>(objectId));
    setName(label);
    init(0, 1, kTaggerPorts, 0, nullptr, 5, kTaggerColours, 0, nullptr, false);
    loadTable("Categories");
    // The first load may have raised the rows: a new tagger starts with the defaults.
    arrowWidth = kDefaultArrowWidth;
    rows = kDefaultRows;
    openCategory = -1;
    pairMode = false;
}

// The tagger owns its table. loadTableText deletes the previous one on each load, so the table
// last built is the one left here.
QZ_View_PresetTagger::~QZ_View_PresetTagger()
{
    delete table;
}

// A null name or a missing view manager leaves the text null, and loadTableText then drops the old
// table without building a new one.
void QZ_View_PresetTagger::loadTable(const char* tableName)
{
    const char* text = nullptr;
    if (tableName && viewMan)
        text = QZ_AudioMan::getPluginTags(viewMan->getProcessDescription().productName, tableName);
    loadTableText(text);
}

void QZ_View_PresetTagger::loadTableText(const char* text)
{
    delete table;
    table = text ? new QZ_PresetCategories(text) : nullptr;
    // The index belongs to the table just deleted. At -1, draw opens the first selected category
    // of the new table.
    openCategory = -1;
    if (!table)
        return;
    const int n = table->getNumCategories();
    const int s = table->getMaxNumSubCategories();
    // One category with subcategories is enough to switch the whole control to two panes. Each
    // pane is then a single column, so the rows must reach the longer list: with 10 rows, 8
    // categories and at most 14 subcategories, rows becomes 14. Rows are raised here but not
    // lowered.
    twoLevel = s > 0;
    if (twoLevel)
        rows = std::max({rows, n, s});
}

// The parameter's short name picks the table, and it does so before the base class gets the
// parameter, so that a value arriving from then on is parsed against the matching table. A
// parameter with another name keeps the current table but ends pair mode; a null parameter changes
// neither.
void QZ_View_PresetTagger::connectParameterPort(int port, QZ_ParameterInfo* parameter)
{
    if (port == 0 && parameter)
    {
        pairMode = false;
        if (std::strcmp(parameter->shortName, "MetaCat") == 0)
            loadTable("Categories");
        else if (std::strcmp(parameter->shortName, "MetaF") == 0)
            loadTable("Features");
        else if (std::strcmp(parameter->shortName, "MetaCha") == 0)
        {
            pairMode = true;
            loadTable("Characters");
        }
    }
    QZ_FontControl::connectParameterPort(port, parameter);
}

// The float pointer really carries text bytes. They are parsed into the table's selection, which
// draw and mouseDown then query.
void QZ_View_PresetTagger::setParameterValue(int port, float* value)
{
    QZ_FontControl::setParameterValue(port, value);
    if (port != 0 || !table || !value)
        return;
    // The core's block may fill all its bytes: read it through a terminated copy.
    const QZ_ParameterInfo* parameter = getParamInfo(0);
    // For a text parameter, maxValue is its size in bytes. It is capped at 1048576, and without a
    // usable size 4095 bytes are read at most.
    const std::size_t capacity = parameter && parameter->maxValue > 0.0f
                                     ? static_cast<std::size_t>(std::min(parameter->maxValue, 1048576.0f))
                                     : kSelectionTextSize - 1;
    const char* bytes = reinterpret_cast<const char*>(value);
    // The extra byte stays zero, so the copy is terminated even when no zero is found within the
    // capacity.
    std::vector<char> text(capacity + 1, 0);
    for (std::size_t i = 0; i < capacity && bytes[i]; ++i)
        text[i] = bytes[i];
    table->parseSelection(text.data(), true);
}

// The one source of cell geometry, used by draw for painting and by mouseDown for hit tests, so
// both agree in each layout. Two-level example: bounds at 0,0 of 220 by 200, an arrow width of 20
// and 10 rows give cells of 100 by 20; pane 1, index 3 starts at x = 100 + 20 = 120 and y = 60.
QZ_Rect QZ_View_PresetTagger::getCellRect(int pane, int index) const
{
    QZ_Rect r = getBounds();
    int columns = 1;
    int column = 0;
    int row = 0;
    // Rows are at least 1 whatever a skin or the inspector wrote.
    const int rowCount = std::max(1, static_cast<int>(rows));
    if (twoLevel)
    {
        r.w -= arrowWidth;
        columns = 2;
        column = pane;
        row = index;
    }
    else if (pairMode)
    {
        // Partners sit side by side: indices 4 and 5 share row 2, in columns 0 and 1.
        columns = 2;
        column = index & 1;
        row = index / 2;
    }
    else
    {
        // Cells fill downwards, then to the right. With 12 entries and 10 rows there are 12 / 10 +
        // 1 = 2 columns, and index 11 lands in column 1, row 1.
        column = index / rowCount;
        row = index % rowCount;
        columns = table ? table->getNumCategories() / rowCount + 1 : 1;
    }
    const float cellWidth = r.w / static_cast<float>(columns);
    const float cellHeight = r.h / static_cast<float>(rowCount);
    QZ_Rect cell{r.x + static_cast<float>(column) * cellWidth, r.y + static_cast<float>(row) * cellHeight, cellWidth,
                 cellHeight};
    // The second pane starts beyond the gap reserved for the arrow, the same width taken off r.w
    // above.
    if (twoLevel && column >= 1)
        cell.x += arrowWidth;
    return QZ_Rect{floorToTwentieth(cell.x), floorToTwentieth(cell.y), floorToTwentieth(cell.w),
                   floorToTwentieth(cell.h)};
}

// Needs a table; mouseDown calls it only when there is one.
void QZ_View_PresetTagger::sendSelection()
{
    std::vector<char> text(kSelectionTextSize, 0);
    table->formatSelection(text.data(), kSelectionTextSize);
    // The core reads as many bytes as its text holds.
    const QZ_ParameterInfo* parameter = getParamInfo(0);
    // The buffer grows to the parameter's size, zero-filled, so that reading that many bytes stays
    // within it. The cap is the one used in setParameterValue.
    if (parameter && parameter->maxValue > static_cast<float>(kSelectionTextSize))
        text.resize(static_cast<std::size_t>(std::min(parameter->maxValue, 1048576.0f)), 0);
    setValue(0, reinterpret_cast<float*>(text.data()));
}

// Changes the table's selection from the cell hit, then sends the whole selection as text.
// Subcategory index -1 stands for the category itself. With a table, the text goes out even when
// the click only opened a category.
bool QZ_View_PresetTagger::mouseDown(const QZ_Point& point, int /*modifiers*/)
{
    if (table)
    {
        const int n = table->getNumCategories();
        bool opened = false;
        for (int i = 0; i < n && !opened; ++i)
        {
            if (!inside(getCellRect(0, i), point))
                continue;
            // The first click on a closed category only shows its subcategories. A further click
            // on the open one toggles its selection.
            if (twoLevel && i != openCategory)
            {
                openCategory = i;
                opened = true;
            }
            else if (table->isSelected(i, -1))
            {
                // Deselecting a category also clears its subcategories, so none stays selected
                // under an unselected parent.
                table->setSelected(0, i, -1);
                for (int j = 0; j < table->getNumSubCategories(i); ++j)
                    table->setSelected(0, i, j);
            }
            else
            {
                table->setSelected(1, i, -1);
                // Partners exclude each other: selecting 5 clears 4, selecting 4 clears 5.
                // Clicking a selected one takes the branch above and leaves both off.
                if (pairMode)
                    table->setSelected(0, (i & 1) ? i - 1 : i + 1, -1);
            }
        }
        const int o = openCategory;
        if (twoLevel && o >= 0 && !opened)
        {
            const int count = table->getNumSubCategories(o);
            for (int j = 0; j < count; ++j)
            {
                if (!inside(getCellRect(1, j), point))
                    continue;
                if (table->isSelected(o, j))
                {
                    table->setSelected(0, o, j);
                    // When the last selected subcategory goes, its category is deselected too.
                    bool any = false;
                    for (int k = 0; k < count && !any; ++k)
                        any = table->isSelected(o, k) != 0;
                    if (!any)
                        table->setSelected(0, o, -1);
                }
                else
                {
                    // A selected subcategory implies a selected category, so both are set.
                    table->setSelected(1, o, j);
                    table->setSelected(1, o, -1);
                }
            }
        }
        sendSelection();
    }
    invalidate();
    return false;
}

void QZ_View_PresetTagger::draw(QZ_Context* context)
{
    if (!context)
        return;
    applyFont(context);
    // Takes the control's own slot colour first, then the view manager's colour of the fallback
    // name, then the colour passed as other. The selected colours pass no name, so unset ones
    // equal the normal colours.
    auto colour = [this](int slot, const char* fallback, QZ_Colour* other) {
        QZ_Colour* c = colours ? colours[slot] : nullptr;
        if (c)
            return c;
        return fallback && viewMan ? viewMan->getColour(fallback) : other;
    };
    QZ_Colour* back = colour(kBackground, "grey", nullptr);
    QZ_Colour* border = colour(kBorder, "black", nullptr);
    QZ_Colour* text = colour(kText, "white", nullptr);
    QZ_Colour* backSelected = colour(kBackSelect, nullptr, back);
    QZ_Colour* textSelected = colour(kTextSelect, nullptr, text);
    if (!table)
        return;

    auto drawCell = [&](const QZ_Rect& cell, bool selected, const char* label) {
        QZ_Rect r = cell;
        context->setPaint(selected ? backSelected : back);
        context->fillRect(&r);
        // Inset by half a unit, so that the one-unit stroke, centred on its path, stays within the
        // cell.
        QZ_Rect frame{cell.x + 0.5f, cell.y + 0.5f, cell.w - 1.0f, cell.h - 1.0f};
        context->setPaint(border);
        context->strokeRect(&frame, 1.0f);
        context->setPaint(selected ? textSelected : text);
        r = cell;
        context->drawText(label ? label : "", &r, alignment, verticalAlignment);
    };

    const int n = table->getNumCategories();
    for (int i = 0; i < n; ++i)
    {
        const QZ_Rect cell = getCellRect(0, i);
        const bool selected = table->isSelected(i, -1) != 0;
        drawCell(cell, selected, table->getCategoryName(i));
        // Drawing can change the state: with nothing open, the first selected category is opened.
        // This comes before the arrow test, so the arrow and the subcategories appear in the same
        // pass.
        if (openCategory == -1 && selected)
            openCategory = i;
        if (twoLevel && i == openCategory)
        {
            // The triangle's base is the cell's right edge and its tip lies arrowWidth further
            // right, filling the gap that getCellRect leaves between the panes.
            QZ_Point arrow[3] = {{cell.x + cell.w, cell.y},
                                 {cell.x + cell.w, cell.y + cell.h},
                                 {cell.x + cell.w + arrowWidth, cell.y + cell.h / 2.0f}};
            context->setPaint(border);
            context->fillPolygon(arrow, 3, nullptr);
        }
    }
    if (twoLevel && openCategory >= 0)
        for (int j = 0; j < table->getNumSubCategories(openCategory); ++j)
            drawCell(getCellRect(1, j), table->isSelected(openCategory, j) != 0,
                     table->getSubCategoryName(openCategory, j));
}

void QZ_View_PresetTagger::setProperty(const char* propertyName, int id, const char* value)
{
    QZ_FontControl::setProperty(propertyName, id, value);
    // Cell heights and columns divide by the rows: a skin value is kept within range.
    const std::int32_t keptRows = std::clamp<std::int32_t>(rows, kMinRows, kMaxRows);
    // Only a write to "Rows" is clamped, because loadTableText may have raised the rows above 20
    // to fit a table, and setting another property must not undo that. A skin value of 0 becomes
    // 5, and 50 becomes 20.
    if (propertyName && std::strcmp(propertyName, "Rows") == 0 && keptRows != rows)
    {
        QZ_STD::trace("%s: Rows %d out of range, using %d", name, static_cast<int>(rows), static_cast<int>(keptRows));
        rows = keptRows;
    }
    if (propertyName && std::strcmp(propertyName, "ArrowWidth") == 0)
    {
        // Clamping would pass a NaN through, so it is replaced by the default. The test below then
        // still succeeds, since a NaN differs from every number.
        const float kept = std::isnan(arrowWidth) ? kDefaultArrowWidth
                                                  : std::clamp(arrowWidth, kMinArrowWidth, kMaxArrowWidth);
        if (kept != arrowWidth)
        {
            QZ_STD::trace("%s: ArrowWidth out of range, using %g", name, static_cast<double>(kept));
            arrowWidth = kept;
        }
    }
}

// Appends two entries after those of the base class and returns the new total, so the caller's
// array needs room for both. The parameter hides the member of the same name. The entries point at
// the live fields, and their limits match the constants used in setProperty.
int QZ_View_PresetTagger::getProperties(QZ_PropertyDescriptor* table)
{
    int n = QZ_FontControl::getProperties(table);
    table[n++] = {QZ_PropertyDescriptor::kFloat, "ArrowWidth", nullptr, &arrowWidth, 5.0f, 40.0f, 20.0f, 1.0f, 0};
    table[n++] = {QZ_PropertyDescriptor::kInt, "Rows", nullptr, &rows, 5.0f, 20.0f, 10.0f, 1.0f, 0};
    return n;
}
