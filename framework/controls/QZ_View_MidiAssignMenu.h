// The table of the product's MIDI controller assignments (skin type "MidiAssignMenu"): one
// row per entry of the preference store's MidiAssignMap (parameter, channel, controller,
// assignment type as "Mode", controller mode as "Type"), a pending row for an assignment
// being added, a scroll bar and the "Add" and "Delete All" buttons. The table never writes
// the map file: every edit goes as an InterCom message to "Preferences", whose handler in
// the core edits and writes the map and announces "MIDI_ASSIGN_MAP_CHANGED"; the table then
// re-reads the map. An edit changes the local entry at once, so the view follows the user
// until the core's map arrives. GUI thread only.
#pragma once

#include "MidiAssignMap.h"
#include "QZ_FontControl.h"
#include "QZ_View_ControlsRegistrar.h"

#include <cstdint>
#include <string>
#include <vector>

class QZ_View_MidiAssignMenu : public QZ_FontControl
{
public:
    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* bounds);

    // Menu commands: the low 16 bits say which menu, the high 16 bits the choice.
    static constexpr int kChoiceCommand = 5;
    static constexpr int kParameterCommand = 6;
    static constexpr int kPaneCommand = 16;
    static constexpr int kModeMenu = 3;
    static constexpr int kControllerModeMenu = 4;
    static constexpr int kSelectedChoice = 5;
    static constexpr int kFineSelectedChoice = 6;
    static constexpr int kTypeSelected = 6;
    static constexpr int kTypeFineSelected = 7;
    // One channel step per 8.5 pixels of drag, one controller step per 7 (divided, so that
    // 17 pixels make exactly two steps).
    static constexpr float kChannelStepPixels = 8.5f;
    static constexpr float kControllerStepPixels = 7.0f;
    static constexpr int kPollTicks = 25;

    QZ_View_MidiAssignMenu(QZ_ViewMan* viewMan, const QZ_Rect& bounds);
    ~QZ_View_MidiAssignMenu() override;

    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override;
    // "MIDI_ASSIGN_MAP_CHANGED" with the core's file write count re-reads the map.
    void receiveCom(const char* subject, const char* body) override;
    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    void mouseDoubleClick(const QZ_Point& point, int modifiers) override;
    bool mouseDown(const QZ_Point& point, int modifiers) override;
    void mouseDrag(const QZ_Point& point) override;
    void mouseUp(const QZ_Point& point) override;
    void mouseWheel(float amount, int modifiers) override;
    void timer() override;
    bool handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry) override;
    int buildEditMenu(const QZ_Point& point, bool standalone) override;
    void draw(QZ_Context* context) override;
    void setVisible(bool on, std::uint32_t layers, bool siblings) override;
    void copyStyleTo(QZ_ViewControl* /*other*/) override {}
    void writeProperties(std::FILE* file) override;
    void setProperty(const char* name, int id, const char* value) override;
    int getProperties(QZ_PropertyDescriptor* table) override;

    // Called on a rename (message 58) outside edit mode; nothing to do here.
    virtual void renamed() {}
    virtual void redraw() { invalidate(); }

    // Recomputes the column offsets, row sizes, button rectangles and the control's size.
    void layout();

    // --- state for the editor and tests -----------------------------------------------------------
    struct ScrollGeometry
    {
        float trackTop;    // from the control top
        float trackLength;
        float handleTop;   // from the control top
        float handleHeight;
        float step;        // handle pixels per row
    };
    ScrollGeometry getScrollGeometry();
    MidiAssignMap* getMap();
    int getEntryCount();
    int getFirstRow() const { return firstRow; }
    void setFirstRow(int row) { firstRow = row; }
    int getCurrentRow() const { return currentRow; }
    bool isNewRowShown() const { return newRowShown; }
    const QZ_MidiAssign& getPendingAssign() const { return pendingAssign; }
    int getTypeMax() const;
    int getMaxDisplayedRows() const { return maxDisplayedRows; }
    float getRowPitch() const { return rowPitch; }
    float getRowHeight() const { return rowHeight; }
    float getTableHeight() const { return tableHeight; }
    float getHeaderOffsetY() const { return headerOffsetY; }
    float getGapYRow() const { return gapYRow; }
    float getColumnX(int column) const;
    float getColumnWidth(int column) const;
    const QZ_Rect& getAddButton() const { return addButton; }
    const QZ_Rect& getDeleteAllButton() const { return deleteAllButton; }
    QZ_ViewControl* getDeleteAllPane() const { return deleteAllPane; }
    bool isDeleteAllPressed() const { return deleteAllPressed; }
    int getLastWriteCount() const { return lastWriteCount; }
    const std::vector<QZ_ParameterInfo*>& getLearnables() const { return learnables; }
    const std::vector<std::string>& getModuleNames() const { return moduleNames; }
    bool hasSingleModule() const { return !singleModule.empty(); }

    // Columns in press order.
    enum Column
    {
        kParameterColumn = 0,
        kChannelColumn,
        kControllerColumn,
        kModeColumn,
        kTypeColumn,
        kDeleteColumn,
        kScrollColumn,
        kNumColumns
    };

protected:
    void resolveColours();
    void collectLearnables();
    // The shown range: firstRow limited as the drawing does it.
    void clampFirstRow();
    int shownRowCount();
    // The record a row shows: the pending record or the map entry; null outside.
    QZ_MidiAssign* recordOfRow(int entryIndex);
    bool isPendingRow(int entryIndex) { return newRowShown && entryIndex == getEntryCount(); }
    void rereadMap(int writeCount);
    void sendToPreferences(const char* subject, const char* body);
    void sendChanged(int entryIndex);
    void sendAdd();
    void deleteRow(int entryIndex);
    void openParameterMenu(const QZ_Point& point, int entryIndex);
    void openModeMenu(const QZ_Point& point, int entryIndex);
    void openControllerModeMenu(const QZ_Point& point, int entryIndex);
    void pressTable(const QZ_Point& point, float x, float y);
    void pressButtons(float x, float y);
    void dragValue(const QZ_Point& point, float stepPixels, int maximum, bool channel);
    void drawCell(QZ_Context* context, float x, float y, float w, const char* text, int align, QZ_Colour* border,
                  QZ_Colour* background, QZ_Colour* textColour);
    void drawScrollBar(QZ_Context* context);
    void parameterText(const QZ_MidiAssign& entry, char* out, int capacity);

    // Resolved colours (view-manager colours, not owned).
    QZ_Colour* border = nullptr;
    QZ_Colour* borderInactive = nullptr;
    QZ_Colour* background = nullptr;
    QZ_Colour* backgroundInactive = nullptr;
    QZ_Colour* text = nullptr;
    QZ_Colour* textInactive = nullptr;
    QZ_Colour* highlight = nullptr;
    QZ_Colour* headerText = nullptr;
    QZ_Colour* currentRowBackground = nullptr;
    QZ_Colour* currentRowText = nullptr;
    QZ_Colour* toolbarInactive = nullptr;
    bool coloursResolved = false;

    bool changedDuringDrag = false;
    bool newRowShown = false;
    QZ_MidiAssign pendingAssign{};
    std::int32_t firstRow = 0;
    std::vector<QZ_ParameterInfo*> learnables;
    std::vector<std::string> moduleNames;
    std::vector<std::string> singleModule;

    float headerOffsetY = 100.0f;
    float headerFontSize = 10.0f;
    float widthParamName = 150.0f;
    float widthChannel = 100.0f;
    float widthControllerNr = 100.0f;
    float widthMode = 100.0f;
    float widthResolution = 100.0f;
    float widthDelete = 10.0f;
    float widthScrollbar = 15.0f;
    float offsetXScrollbar = 0.0f;
    float offsetXRowIndex = 50.0f;
    float gapXColumn = 10.0f;
    float gapYRow = 5.0f;
    float rowHeightFactor = 1.2f;
    float widthAddButton = 100.0f;
    float widthDeleteAll = 100.0f;
    float offsetXDeleteAll = 50.0f;
    float buttonGap = 20.0f;
    std::int32_t maxDisplayedRows = 15;

    float offsetXChannel = 0.0f;
    float offsetXController = 0.0f;
    float offsetXMode = 0.0f;
    float offsetXType = 0.0f;
    float offsetXDelete = 0.0f;
    float calculatedOffsetXScrollbar = 0.0f;
    float rowHeight = 0.0f;
    float rowPitch = 0.0f;
    float tableHeight = 0.0f;
    QZ_Rect addButton;
    QZ_Rect deleteAllButton;

    std::int32_t currentRow = -1;
    bool channelDrag = false;
    bool controllerDrag = false;
    bool scrollDrag = false;
    QZ_Point lastPoint;
    float handleGrabOffset = 0.0f;
    std::int32_t tickCount = 0;
    std::int32_t lastWriteCount = -1;
    QZ_ViewControl* deleteAllPane = nullptr;
    bool deleteAllPressed = false;
};
