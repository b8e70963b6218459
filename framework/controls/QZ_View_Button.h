// The on/off button of the skin (type "Button On-Off") for an integer parameter: it toggles
// between the parameter's minimum and its on value, or, as a push button, holds the on value
// from the press until the release and at least three timer ticks. A button can show a
// client pane while it is on, belong to a group around a master button (each member stands
// for one value of the master's parameter, message 39 keeps them in step) and run a view
// manager action ('_web' opens a menu of web links). GUI thread only.
#pragma once

#include "QZ_ViewControl.h"
#include "QZ_View_ControlsRegistrar.h"

#include <cstdint>

class QZ_View_Button : public QZ_ViewControl
{
public:
    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* bounds);
    static constexpr int kTextCapacity = 128;
    // Timer ticks a push button stays on at least.
    static constexpr int kPushTicks = 3;

    QZ_View_Button(QZ_ViewMan* viewMan, const QZ_Rect& bounds);
    ~QZ_View_Button() override;

    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override;
    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    void connectParameterPort(int port, QZ_ParameterInfo* parameter) override;
    void setParameterValue(int port, float* value) override;
    void mouseDoubleClick(const QZ_Point& point, int modifiers) override;
    bool mouseDown(const QZ_Point& point, int modifiers) override;
    void mouseUp(const QZ_Point& point) override;
    void timer() override;
    bool handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry) override;
    int buildEditMenu(const QZ_Point& point, bool standalone) override;
    void draw(QZ_Context* context) override;
    QZ_ViewControl* clone(bool siblings, QZ_ViewControl* newParent, float dx, float dy) override;
    void writeProperties(std::FILE* file) override;
    void setProperty(const char* name, int id, const char* value) override;
    int getProperties(QZ_PropertyDescriptor* table) override;
    bool isMidiLearnable() const override { return true; }

    // Both texts become the text; the button becomes a push button running the action.
    virtual void setAction(std::uint32_t code, const char* text);
    virtual void setClientPane(QZ_ViewControl* pane);
    // Shows the client pane while the value is not 0, hides it otherwise.
    virtual void updateClientPane();

    float getShownValue() const { return value; }
    float getOnValue() const { return onValue; }
    void setOnValue(float v) { onValue = v; }
    bool isPushOnly() const { return pushOnly != 0; }
    bool isMaster() const { return master_ != 0; }
    void setMaster(bool on) { master_ = on; }
    QZ_View_Button* getMaster() const { return master; }
    QZ_ViewControl* getClientPane() const { return clientPane; }
    std::uint32_t getActionId() const { return actionId; }
    std::int32_t getPushCountdown() const { return pushCountdown; }
    const char* getOnText() const { return onText; }
    // Whether the button draws as on.
    bool isOn() const;

protected:
    void publishInfoLine();
    void showWebLinksMenu(const QZ_Point& point);
    void runWebLink(int which);
    void release();

    float minimum = 0.0f;
    float maximum = 1.0f;
    float value = 0.0f;
    float onValue = 1.0f;
    char offText[kTextCapacity] = "Off";
    char onText[kTextCapacity] = "On";
    std::int32_t alignment = 1;
    std::int32_t verticalAlignment = 1;
    float textSize = 9.0f;
    float textOffset = -2.0f;
    std::int32_t pushOnly = 0;
    std::uint32_t actionId = 0;
    QZ_ViewControl* clientPane = nullptr;
    bool master_ = false;
    QZ_View_Button* master = nullptr;
    std::int32_t pushCountdown = 0;
    bool paneShown = false;
    char (*valueNames)[32] = nullptr;
    std::int32_t valueNameCount = 0;
};
