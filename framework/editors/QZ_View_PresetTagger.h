// Tags the current preset by clicking named cells (skin type "PresetTagger"): the product's
// categories with their subcategories, its features or its characters. Bound to one of the
// core's metadata texts ("MetaCat", "MetaF", "MetaCha"), whose text form it reads into its
// table's selection and writes back after every click. The table comes from the product's
// plug-in definition; where that has no text for the table, the tagger draws nothing and
// sends nothing. GUI thread only.
#pragma once

#include "QZ_FontControl.h"
#include "QZ_View_ControlsRegistrar.h"

#include <cstdint>

class QZ_PresetCategories;

class QZ_View_PresetTagger : public QZ_FontControl
{
public:
    static constexpr int kSelectionTextSize = 4096;
    static constexpr int kDefaultRows = 10;
    static constexpr float kDefaultArrowWidth = 20.0f;
    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* bounds);

    QZ_View_PresetTagger(QZ_ViewMan* viewMan, const QZ_Rect& bounds);
    ~QZ_View_PresetTagger() override;

    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    void connectParameterPort(int port, QZ_ParameterInfo* parameter) override;
    void setParameterValue(int port, float* value) override;
    void mouseDoubleClick(const QZ_Point& point, int modifiers) override { mouseDown(point, modifiers); }
    bool mouseDown(const QZ_Point& point, int modifiers) override;
    void draw(QZ_Context* context) override;
    // Rows and arrow width read from a skin are kept within their ranges.
    void setProperty(const char* name, int id, const char* value) override;
    int getProperties(QZ_PropertyDescriptor* table) override;

    // "Categories", "Features" or "Characters" of the product's plug-in definition; null or
    // a name without a text leaves no table.
    virtual void loadTable(const char* tableName);

    // Pane 0 categories, 1 subcategories; edges rounded down to multiples of 0.05.
    QZ_Rect getCellRect(int pane, int index) const;

    const QZ_PresetCategories* getTable() const { return table; }
    bool isTwoLevel() const { return twoLevel; }
    bool isPairMode() const { return pairMode; }
    std::int32_t getRows() const { return rows; }
    float getArrowWidth() const { return arrowWidth; }
    std::int32_t getOpenCategory() const { return openCategory; }

protected:
    // Builds the table from a tag text (null: no table) and lays it out.
    void loadTableText(const char* text);

private:
    void sendSelection();

    float arrowWidth = kDefaultArrowWidth;
    QZ_PresetCategories* table = nullptr;
    bool twoLevel = false;
    bool pairMode = false;
    std::int32_t rows = kDefaultRows;
    std::int32_t openCategory = -1;
};
