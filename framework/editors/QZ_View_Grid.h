// The module grid (skin type "Grid"): edits the module layout of a modular patch, up to 16 rows
// by 4 columns of slots, each holding one module. Modules are switched on and off, moved by
// drags, removed and inserted again, told which column feeds their input and side chain, and
// the signal flow is drawn between the slots. The whole layout is the complex parameter "Grid
// Structure", read on every update and sent back after every change. A client rack follows
// the modules that are on. GUI thread only; the rack and pane are not owned.
#pragma once

#include "QZ_ViewControl.h"
#include "QZ_View_ControlsRegistrar.h"

#include <cstdint>

class QZ_View_Rack;

// One slot of the grid: the module's short name (zero-terminated, empty = free) and its flags.
struct QZ_GridObject
{
    char name[8];
    std::uint32_t flags;
};

// The "Grid Structure" payload, little-endian, 780 bytes.
struct QZ_GridStructure
{
    static constexpr std::uint32_t kMagic = 0x47524944u;
    static constexpr int kMaxColumns = 4;
    static constexpr int kMaxRows = 16;
    static constexpr int kNumEntries = kMaxColumns * kMaxRows;

    std::uint32_t magic;
    std::int32_t columns;
    std::int32_t rows;
    // Row by row, always 16 rows of 4.
    QZ_GridObject entries[kNumEntries];
};
static_assert(sizeof(QZ_GridObject) == 12);
static_assert(sizeof(QZ_GridStructure) == 780);

namespace QZ_GridFlags
{
inline constexpr std::uint32_t kOn = 0x1;
inline constexpr std::uint32_t kRemoved = 0x2;
// Input from column k: kInput << k.
inline constexpr std::uint32_t kInput = 0x100;
inline constexpr std::uint32_t kInputMask = 0xF00;
inline constexpr std::uint32_t kSame = 0x1000;
inline constexpr std::uint32_t kHasSideChain = 0x2000;
// Side chain fed from column k: kSideChain << k.
inline constexpr std::uint32_t kSideChain = 0x4000;
inline constexpr std::uint32_t kSideChainMask = 0x3C000;
inline constexpr std::uint32_t kFixed = 0x80000;
inline constexpr std::uint32_t kNoTrailingOne = 0x100000;
} // namespace QZ_GridFlags

class QZ_View_Grid : public QZ_ViewControl
{
public:
    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* bounds);

    QZ_View_Grid(QZ_ViewMan* viewMan, const QZ_Rect& bounds);

    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override;
    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    // Takes a structure from the core: anything without the magic is refused; the counts are
    // limited to the table and names to 7 characters.
    void setParameterValue(int port, float* value) override;
    void mouseDoubleClick(const QZ_Point& point, int modifiers) override;
    bool mouseDown(const QZ_Point& point, int modifiers) override;
    void mouseDrag(const QZ_Point& point) override;
    void mouseUp(const QZ_Point& point) override;
    // The wheel is neither used nor passed on.
    void mouseWheel(float /*amount*/, int /*modifiers*/) override {}
    bool handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry) override;
    int buildEditMenu(const QZ_Point& point, bool standalone) override;
    void draw(QZ_Context* context) override;
    void writeProperties(std::FILE* file) override;
    void setProperty(const char* name, int id, const char* value) override;

    // Highlights the module's controls (message 66) and forgets the one before; null clears.
    virtual void setSelectedModule(const char* moduleName);
    virtual void drawEntryName(QZ_Context* context, QZ_Rect* rect, int column, int row);

    // Sends the structure to the core.
    void sendStructure();
    const QZ_GridStructure& getStructure() const { return structure; }
    int getColumns() const { return columns; }
    int getRows() const { return rows; }
    const char* getSelectedModule() const { return selectedModule; }
    QZ_View_Rack* getClientRack() const { return clientRack; }
    QZ_ViewControl* getClientPane() const { return clientPane; }
    int getSelectedColumn() const { return selectedColumn; }
    int getSelectedRow() const { return selectedRow; }
    int getDropColumn() const { return dropColumn; }
    int getDropRow() const { return dropRow; }

protected:
    QZ_GridObject& entryAt(int column, int row) { return structure.entries[row * QZ_GridStructure::kMaxColumns + column]; }
    static bool isOccupied(const QZ_GridObject& entry);
    // The cell under a point, limited to the used part of the grid.
    void cellAt(float x, float y, int* column, int* row) const;
    QZ_GridObject* entryOf(QZ_MenuItem* entry);
    // Switches the module on or off; `keepSelection`: switching off leaves the selection.
    void switchModule(QZ_GridObject& entry, bool keepSelection);
    void showInRack(const char* moduleName, int mode);
    void clearCellIndices();
    int buildInsertMenu(const QZ_Point& point, int column, int row);
    int buildSlotMenu(const QZ_Point& point, QZ_GridObject& entry);
    void drawSignalLines(QZ_Context* context, float cw, float ch);
    void drawCurve(QZ_Context* context, float sx, float sy, float ex, float ey, float ch);
    // The row of the lowest module that is on in the column, at or above `maxRow`; -1 if none.
    int lowestOnModule(int column, int maxRow);
    void traceStructure(const char* what);

    QZ_View_Rack* clientRack = nullptr;
    QZ_ViewControl* clientPane = nullptr;
    float dragX = 0.0f;
    float dragY = 0.0f;
    char selectedModule[8] = {};
    QZ_GridStructure structure = {};
    std::int32_t columns = QZ_GridStructure::kMaxColumns;
    std::int32_t rows = QZ_GridStructure::kMaxRows;
    std::int32_t selectedColumn = -1;
    std::int32_t selectedRow = -1;
    std::int32_t dropColumn = -1;
    std::int32_t dropRow = -1;
    float grabX = 0.0f;
    float grabY = 0.0f;
};
