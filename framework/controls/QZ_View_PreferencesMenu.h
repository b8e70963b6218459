// The list of the product's preferences (skin type "PreferencesMenu"): the entries of the
// preference store shared by all editors of the product, in collapsible groups, each with a
// value cell that opens a menu of the entry's values. A chosen value is applied at once
// (gamma, editor size and skin through the view manager's own operations) and stored. Skin
// properties group sections ("AddToGroup"), rename keys and values and hide sections or
// keys. Scrolls by pixels. GUI thread only; the class-wide sizes are shared by every menu.
#pragma once

#include "QZ_FontControl.h"
#include "QZ_View_ControlsRegistrar.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QZ_View_Label;
struct QZ_ViewPreferenceEntry;

class QZ_View_PreferencesMenu : public QZ_FontControl
{
public:
    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* bounds);

    static constexpr int kNameCapacity = 32;
    // The value menu's command: code 5, 1 in the high 16 bits.
    static constexpr int kValueCommand = (1 << 16) | 5;
    static constexpr char kInfoControlName[] = "PreferencesMenuInfo";

    class PreferencesMenuGroup
    {
    public:
        virtual ~PreferencesMenuGroup() = default;
        char name[kNameCapacity] = {};
        std::vector<std::string> sections;
        std::vector<QZ_ViewPreferenceEntry*> entries;
        bool expanded = true;
        // Where the expand button was drawn (window coordinates).
        QZ_Rect expandButton{0, 0, 0, 0};
    };

    struct DisplayName
    {
        char key[kNameCapacity];
        char display[kNameCapacity];
    };
    struct ValueDisplayName
    {
        char key[kNameCapacity];
        char value[kNameCapacity];
        char display[kNameCapacity];
    };
    struct ValueCell
    {
        QZ_Rect rect;
        QZ_ViewPreferenceEntry* entry;
    };

    QZ_View_PreferencesMenu(QZ_ViewMan* viewMan, const QZ_Rect& bounds);
    ~QZ_View_PreferencesMenu() override;

    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override;
    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    void mouseDoubleClick(const QZ_Point& point, int modifiers) override;
    bool mouseDown(const QZ_Point& point, int modifiers) override;
    void mouseDrag(const QZ_Point& point) override;
    void mouseUp(const QZ_Point& point) override;
    void mouseWheel(float amount, int modifiers) override;
    bool handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry) override;
    void draw(QZ_Context* context) override;
    void setVisible(bool on, std::uint32_t layers, bool siblings) override;
    // Copies none of the menu's settings, not even the font.
    void copyStyleTo(QZ_ViewControl* /*other*/) override {}
    void writeProperties(std::FILE* file) override;
    void setProperty(const char* name, int id, const char* value) override;
    int getProperties(QZ_PropertyDescriptor* table) override;

    virtual void redraw() { invalidate(); }
    virtual bool isInGroupIgnoreList(const char* section) const;
    virtual bool isInPreferenceIgnoreList(const char* key) const;
    // Replaces the display of the record with that key, or appends one (31 characters each).
    virtual void setPreferenceDisplayName(const char* key, const char* display);
    virtual void setValueDisplayName(const char* key, const char* value, const char* display);

    // Rebuilds the groups from the predefined ones and the store's entries.
    void buildGroups();
    void layout();
    // What a value cell and the value menu show for a value of the entry.
    const char* displayOfValue(const QZ_ViewPreferenceEntry* entry, const char* value) const;

    // --- state for the editor and tests ------------------------------------------------------------
    const std::vector<std::unique_ptr<PreferencesMenuGroup>>& getGroups() const { return groups; }
    const std::vector<std::unique_ptr<PreferencesMenuGroup>>& getPredefinedGroups() const { return predefinedGroups; }
    const std::vector<ValueCell>& getValueCells() const { return valueCells; }
    const std::vector<std::string>& getPreferenceIgnoreList() const { return preferenceIgnoreList; }
    const std::vector<std::string>& getGroupIgnoreList() const { return groupIgnoreList; }
    float getScrollOffset() const { return scrollOffset; }
    void setScrollOffset(float offset) { scrollOffset = offset; }
    // Total content height and visible height, as the drawing computes them.
    float getContentHeight() const;
    float getVisibleHeight() const { return bounds.h - 2.0f; }
    float getScrollBarX() const;
    float getScrollPage() const;
    float getHeaderWidth() const { return headerWidth; }
    std::int32_t getPadding() const { return padding; }
    QZ_ViewPreferenceEntry* getCurrentEditPref() const { return currentEditPref; }
    static float getHeaderHeight() { return headerHeight; }
    static float getGapYRow() { return gapYRow; }
    static float getRowPitch() { return rowPitch; }

protected:
    struct HandleGeometry
    {
        float trackTop;
        float trackLength;
        float handleTop;
        float handleHeight;
        float downArrowTop;
    };
    HandleGeometry getHandleGeometry() const;
    void clampScrollOffset();
    void drawEntries(QZ_Context* context, QZ_View_Label* info);
    void drawScrollBar(QZ_Context* context);
    QZ_View_Label* findInfoLabel() const;
    void applyValue(const char* value);
    PreferencesMenuGroup* findGroup(std::vector<std::unique_ptr<PreferencesMenuGroup>>& list, const char* groupName);

    std::vector<std::unique_ptr<PreferencesMenuGroup>> groups;
    std::vector<std::unique_ptr<PreferencesMenuGroup>> predefinedGroups;
    std::vector<DisplayName> preferenceDisplayNames;
    std::vector<ValueDisplayName> valueDisplayNames;
    std::vector<std::string> groupIgnoreList;
    std::vector<std::string> preferenceIgnoreList;
    std::vector<ValueCell> valueCells;
    QZ_ViewPreferenceEntry* currentEditPref = nullptr;
    float scrollOffset = 0.0f;
    bool handleDrag = false;
    float handleGrabOffset = 0.0f;
    QZ_Point lastPress;

    float headerWidth = 200.0f;
    float headerFontSize = 10.0f;
    std::int32_t padding = 1;
    std::int32_t headerTextVOffset = 0;
    std::int32_t nameTextAlignment = 0;
    std::int32_t headerTextAlignment = 0;
    std::int32_t valueTextAlignment = 0;
    float rowHeightFactor = 1.2f;
    float propertyNameOffsetX = 10.0f;
    float propertyNameWidth = 100.0f;
    float valueWidth = 100.0f;
    float scrollbarOffsetX = 0.0f;
    float scrollbarWidth = 15.0f;
    float expandButtonSizeFactor = 1.0f;
    float scrollSpeed = 10.0f;
    bool showExpandButtons = false;
    float HLUnderscoreLength = 0.0f;
    float HLUnderscoreWidth = 2.0f;
    float HLUnderscoreOffsetY = 0.0f;

    static float headerHeight;
    static float gapYRow;
    static float gapXColumn;
    static float rowPitch;
};
