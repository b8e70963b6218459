// The layer selector: a strip of labelled cells, one per layer of a reference pane. A click on
// a cell shows that layer in up to eight client panes at once, like tabs. Bound to an integer
// parameter, the shown layer follows the parameter; a parameter whose minimum and default are
// both -1 makes -1 stand for the layer stored as this selector's preference "default". It
// keeps no pane alive: a disposed pane drops out of its list. GUI thread only.
#pragma once

#include "QZ_ViewControl.h"

#include <cstdint>
#include <memory>

class QZ_View_LayerSelector : public QZ_ViewControl
{
public:
    static constexpr int kMaxClientPanes = 8;
    // A bound parameter names at most this many values.
    static constexpr int kMaxValueNames = 1024;

    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* viewMan, const QZ_Rect* bounds);

    QZ_View_LayerSelector(QZ_ViewMan* viewMan, const QZ_Rect& bounds);
    ~QZ_View_LayerSelector() override;

    // 38 from the reference pane repaints; 63 selects the stored default layer; 31 from a
    // disposed client pane drops it. The base always follows.
    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override;
    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    // Port 0 takes the range and the value texts of an integer parameter.
    void connectParameterPort(int port, QZ_ParameterInfo* parameter) override;
    // Shows layer floor(value - minimum + 0.5) in every client pane.
    void setParameterValue(int port, float* value) override;
    void mouseDoubleClick(const QZ_Point& point, int modifiers) override;
    bool mouseDown(const QZ_Point& point, int modifiers) override;
    bool handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry) override;
    int buildEditMenu(const QZ_Point& point, bool standalone) override;
    void draw(QZ_Context* context) override;
    void writeProperties(std::FILE* file) override;
    void setProperty(const char* name, int id, const char* value) override;
    int getProperties(QZ_PropertyDescriptor* table) override;

    // Selects the reference pane's layer of that name; false when none has it.
    virtual bool selectLayerByName(const char* text);
    // Index 1..7 with a reference pane: that entry. Null: all entries cleared. Otherwise the
    // control is detached when listed, else attached in the first free entry.
    virtual void attachPane(QZ_ViewControl* control, int index);
    virtual bool isThroughMidiLearn() const { return throughMidiLearn; }

    // --- state for the editor and tests -----------------------------------------------------------
    QZ_ViewControl* getClientPane(int i) const { return i >= 0 && i < kMaxClientPanes ? clientPanes[i] : nullptr; }
    float getRangeMinimum() const { return minValue; }
    float getRangeMaximum() const { return maxValue; }
    float getCurrentValue() const { return currentValue; }
    bool isDefaultFromPreference() const { return defaultFromPreference; }
    bool isSkippingSelected() const { return skipSelected; }
    bool isVertical() const { return vertical; }
    int getNumValueNames() const { return numValueNames; }
    const char* getValueName(int i) const { return i >= 0 && i < numValueNames ? layerNames[i] : nullptr; }

protected:
    QZ_ViewControl* referencePane() const { return clientPanes[0]; }
    bool hasParameter() const;
    // The number of values of the bound range, at least 1.
    int valueCount() const;
    // setLayer on every client pane.
    void showLayer(int layer);
    // The stored default layer's name, or null.
    const char* storedDefault();

    float minValue = 0.0f;
    float maxValue = 16.0f;
    float defaultValue = 0.0f;
    float currentValue = 0.0f;
    bool defaultFromPreference = false;
    bool skipSelected = false;
    bool vertical = false;
    std::unique_ptr<char[][32]> layerNames;
    int numValueNames = 0;
    QZ_ViewControl* clientPanes[kMaxClientPanes] = {};
    bool throughMidiLearn = false;
};
