// Base class of every control of the editor (knobs, panes, wires, editors). Controls hang in
// the view manager's tree, hold absolute editor bounds and reach the core only through the
// view interface. GUI thread only.
#pragma once

#include "QZ_GuiObject.h"
#include "QZ_Rect.h"
#include "QZ_View_IPreferenceListener.h"

#include <cstdint>
#include <cstdio>
#include <vector>

struct ControlTypeInfo;
class QZ_Colour;
class QZ_Graphic;
struct QZ_ControlPort;
struct QZ_ListenerDefinition;
struct QZ_ParameterInfo;
struct QZ_PortDefinition;
struct QZ_PropertyDescriptor;
class QZ_ViewControl;
class QZ_ValueMenu;
using QZ_ControlFactory = QZ_ViewControl* (*)(QZ_Object* parent, const QZ_Rect* bounds);

class QZ_ViewControl : public QZ_GuiObject, public QZ_View_IPreferenceListener
{
public:
    QZ_ViewControl(QZ_ViewMan* viewMan, const QZ_Rect& bounds);
    ~QZ_ViewControl() override;

    // The class's static type record; null for controls of no registered type.
    virtual const ControlTypeInfo* getControlTypeInfo() const { return nullptr; }
    virtual bool isKeyHandler() const { return false; }
    // Registers (or drops) the preference items of this control, its subtree and, with
    // `siblings`, its later siblings.
    virtual void registerPreferences(bool siblings, QZ_PreferenceItemList* list);
    virtual void unregisterPreferences(bool siblings);
    // Ends a wheel gesture once the view manager's wheel timeout ran out.
    virtual void endWheelEdit() {}

    // The nearest enclosing "Rack", or null; the climb stops at an ancestor without a type.
    QZ_ViewControl* getRack() const;

    const QZ_Rect& getBounds() const { return bounds; }
    void setBounds(const QZ_Rect& r) { bounds = r; }

    // ===== control core used by ports, properties and cloning ====================================
    // (the state word, layers, slots, chains of the selection and the tree operations)
    static constexpr std::uint32_t kStateEditMode = 0x10000;
    static constexpr std::uint32_t kStateSelected = 0x100000;
    static constexpr std::uint32_t kStateDisposed = 0x1000000;

    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override;
    // Declares the class's ports, listener slots, colour and graphic slots; called once by
    // each concrete constructor. Name tables are char[32] entries owned by the class.
    void init(std::uint32_t flags, int numPorts, const QZ_PortDefinition* portDefinitions, int numListeners,
              const QZ_ListenerDefinition* listenerDefinitions, int numColours, const char (*colourNames)[32],
              int numGraphics, const char (*graphicNames)[32], bool hasTimer);
    virtual std::uint32_t getState() const { return state; }
    virtual void setState(std::uint32_t word) { state = word; }
    virtual bool isSelected() const { return (state & kStateSelected) != 0; }
    virtual QZ_ViewControl* getNextSelected() const { return nextSelected; }
    virtual bool isContainer() const { return container; }
    virtual void setLayerMask(std::uint32_t mask) { layerMask = mask; }
    virtual std::uint32_t getLayerMask() const { return layerMask; }
    virtual void setEditMode(bool on);
    virtual void setVisible(bool on, std::uint32_t mask, bool siblings);
    virtual bool isVisible() const { return visible; }
    virtual void invalidate() {}
    virtual float getRelativeX() const;
    virtual float getRelativeY() const;
    virtual void moveBy(float dx, float dy);
    virtual void growBy(float left, float top, float right, float bottom, bool selection);
    // Relative: the bounds are relative to this control and become absolute.
    virtual void addControl(QZ_ViewControl* control, std::uint32_t mask, bool relative);
    virtual void alignTo(const QZ_Rect& reference, int anchorCode, bool selection);
    virtual int getNumColours() const { return numColours; }
    virtual int getNumGraphics() const { return numGraphics; }
    virtual const char* getColourName(int i) const;
    virtual const char* getGraphicName(int i) const;
    virtual QZ_Colour* getColour(int i) const;
    virtual QZ_Graphic* getGraphic(int i) const;
    virtual void setColour(QZ_Colour* colour, int i);
    virtual void setGraphic(QZ_Graphic* graphic, int i);
    QZ_ControlFactory getFactory() const { return factory; }
    // ===== end of control core ===================================================================

    // ===== ports, parameters, values, properties, skin output, cloning, labels ===================
    static constexpr int kTypedNumberCapacity = 10;

    // Quotes and comment openers cannot be written into a skin line and read back: they are
    // replaced (QZ_SkinText::makeWritable).
    void setName(const char* text) override;

    virtual void connectParameterPort(int port, QZ_ParameterInfo* parameter);
    virtual void connectParameter(const char* portName, const char* moduleName, const char* parameterName,
                                  const char* valueStringName);
    virtual void reassignModule(int moduleIndex, bool siblings);
    virtual int getNumPorts() const { return numPorts; }
    virtual const QZ_PortDefinition* getPortDefinition(int i) const;
    virtual QZ_ControlPort* findPort(const char* name);
    virtual QZ_ControlPort* getPort(int i);
    virtual void changeListenerCount(int port, bool add);
    virtual float* getValuePointer(int port);
    // Controls with named values return their value menu.
    virtual QZ_ValueMenu* getValueMenu(int /*port*/) { return nullptr; }
    virtual void setParameterValue(int port, float* value);
    virtual void setValue(int port, float* value);
    virtual void sendValue(int port, float* value);
    virtual void showValue(int port, float* value);
    // The parameter's curve applied to a value; unconnected ports give the value back.
    virtual float mapValue(int port, int direction, float value);
    virtual float getValue(int port);
    virtual float getMinValue(int port);
    virtual float getMaxValue(int port);
    virtual QZ_ParameterInfo* getParamInfo(int port);
    virtual int getNumListeners() const { return numListeners; }
    virtual const QZ_ListenerDefinition* getListenerDefinition(int i) const;
    virtual void setListener(int i, QZ_ControlPort* port);
    virtual void listenerChanged(int /*i*/, void* /*data*/) {}
    virtual int findListener(const char* name);
    QZ_ControlPort* getListener(int i) const;
    virtual bool keyDown(int key, int modifiers);
    virtual bool acceptsKeyInput();
    virtual void showCurrentValue();
    virtual void getLearnableParameters(std::vector<QZ_ParameterInfo*>* list);

    // Fills a caller array with room for kQZ_MaxProperties; returns the count.
    virtual int getProperties(QZ_PropertyDescriptor* /*table*/) { return 0; }
    virtual void setProperty(const char* name, int id, const char* value);
    virtual void writeControl(std::FILE* file);
    virtual void writeProperties(std::FILE* file);
    virtual void writeControls(std::FILE* file);
    virtual void writeAllProperties(std::FILE* file);
    virtual QZ_ViewControl* clone(bool siblings, QZ_ViewControl* newParent, float dx, float dy);
    virtual void copyStyleTo(QZ_ViewControl* /*other*/) {}
    virtual void setPrototype(QZ_ViewControl* control) { prototype = control; }
    virtual QZ_ViewControl* getPrototype() const { return prototype; }

    virtual void createLabel(std::uint32_t anchorFlags);
    virtual void setLabelText(const char* text);
    virtual const char* getLabelText();

    // The typed-number buffer shared by all controls (keyboard value entry).
    static const char* getTypedNumber();
    // ===== end of ports ... labels =============================================================

protected:
    // Messages 31, 35, 36, 37, 46 and 59; true when the type is one of them.
    bool receivePortMessage(QZ_Object* sender, int type, int value, void* data);
    void writeProperty(std::FILE* file, const QZ_PropertyDescriptor& descriptor);

    QZ_Rect bounds;

    // control core
    std::uint32_t layerMask = 0xFFFFFFFFu;
    bool visible = false;
    bool container = false;
    const char (*graphicNames)[32] = nullptr;
    QZ_Graphic** graphics = nullptr;
    const char (*colourNames)[32] = nullptr;
    QZ_Colour** colours = nullptr;
    std::uint8_t numGraphics = 0;
    std::uint8_t numColours = 0;
    QZ_ViewControl* nextSelected = nullptr;
    std::uint32_t state = kStateEditMode;
    QZ_ControlFactory factory = nullptr;

    // ports and listeners
    QZ_ControlPort* ports = nullptr;
    QZ_ControlPort** listenerSlots = nullptr;
    const QZ_ListenerDefinition* listenerDefinitions = nullptr;
    std::uint8_t numPorts = 0;
    std::uint8_t numListeners = 0;
    QZ_ViewControl* prototype = nullptr;
};
