// The list pane of the preset browser (skin type "PresetSelector"): the presets of the current
// folder of one preset list, in columns that scroll vertically or (with "Columns" set) in
// columns that scroll sideways. A click loads a preset, alt and shift build a selection that
// can be tagged, converted to the current preset format or dragged onto the folder tree or
// out of the editor; the arrow keys step through the presets. Items tagged Junk are hidden
// while the process-wide "show Junk" is off. GUI thread only.
#pragma once

#include "QZ_View_PresetBrowserView.h"
#include "QZ_View_ControlsRegistrar.h"

class PresetListItem;

class QZ_View_PresetSelector : public QZ_View_PresetBrowserView
{
public:
    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* bounds);

    static constexpr int kMaxColumns = 4;

    QZ_View_PresetSelector(QZ_ViewMan* viewMan, const QZ_Rect& bounds);
    ~QZ_View_PresetSelector() override;

    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override;
    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    void connectParameterPort(int port, QZ_ParameterInfo* parameter) override;
    void mouseDoubleClick(const QZ_Point& point, int modifiers) override;
    bool mouseDown(const QZ_Point& point, int modifiers) override;
    void mouseDrag(const QZ_Point& point) override;
    void mouseUp(const QZ_Point& point) override;
    void mouseDragDropFinished(int result) override;
    void mouseWheel(float amount, int modifiers) override;
    // The full paths of the selected items, one a line, ending in a zero byte.
    void* getDragData(int& outSize) override;
    bool keyDown(int key, int modifiers) override;
    bool handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry) override;
    int buildEditMenu(const QZ_Point& point, bool standalone) override;
    void draw(QZ_Context* context) override;
    bool acceptsKeyInput() override { return true; }
    void writeControl(std::FILE* file) override;
    void setProperty(const char* name, int id, const char* value) override;

    // The current preset's item (exact name and extension, else the same name); count gets
    // the items walked and index its position (-1 when none). With select it becomes the
    // only selected item.
    virtual PresetListItem* findCurrentItem(int& count, int& index, bool select);
    virtual PresetListItem* itemAt(const QZ_Point& point);
    virtual PresetListItem* itemAtInColumns(const QZ_Point& point);
    virtual void drawItem(QZ_Context* context, int column, int row, PresetListItem* item);
    virtual void drawColumns(QZ_Context* context);

    // The text an item shows: its name for native presets, else the name with its format.
    static void itemText(const PresetListItem* item, bool columnLayout, char* out, int capacity);
    static bool isJunkShown() { return showJunk; }
    static void setJunkShown(bool on) { showJunk = on; }

    // The preset saver that retargeted this list; it hears the name of every preset loaded.
    void setLinkedSaver(QZ_ViewControl* saver) { linkedSaver = saver; }
    QZ_ViewControl* getLinkedSaver() const { return linkedSaver; }
    bool isColumnLayout() const { return columnLayout; }
    std::int32_t getColumns() const { return columns; }
    std::int32_t getRows() const { return rows; }
    std::int32_t getItemCount() const { return itemCount; }
    const char* getDragBuffer() const { return dragBuffer; }

private:
    // The first item as the list shows it: a leading Junk item is skipped while Junk is hidden.
    PresetListItem* firstItem();
    PresetListItem* nthItem(int n);
    int countItems();
    // Undo record, load, and the name to the text parameter and the linked saver.
    void loadItem(PresetListItem* item);
    void sendName(QZ_ViewControl* control, const char* text);
    void selectRange(PresetListItem* clicked);
    // A cell's background, text and icons; the column layout names NKS files its own way.
    void drawCell(QZ_Context* context, const QZ_Rect& cell, PresetListItem* item, bool inColumnLayout);
    int buildPlayMenu(const QZ_Point& point, PresetListItem* item);
    void convert(PresetListItem* item);
    // The value text of "PCore"/"PForm" for the saver's format; false when there is no such
    // parameter.
    bool formatName(char* out);

    static bool showJunk;

    std::int32_t itemCount = 0;
    bool columnLayout = false;
    std::int32_t columns = 1;
    std::int32_t rows = 0;
    QZ_ViewControl* linkedSaver = nullptr;
    PresetListItem* clickedItem = nullptr;
    char* dragBuffer = nullptr;
};
