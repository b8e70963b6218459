// Drags the data of a complex or text parameter out of the editor and takes drops of the same
// kind (skin type "Dragable"): its "DragData" parameter goes out as a drag of the configured
// type, dropped data of that type is written back into it. A second, integer "Commands" port
// gives it a menu of one-shot commands: the chosen value is written and reset to 0 a tenth of
// a second later. With click-through, clicks that start no drag reach the control beneath.
// GUI thread only.
#pragma once

#include "QZ_FunctorQueue.h"
#include "QZ_View_ControlsRegistrar.h"
#include "QZ_ViewControl.h"

#include <cstdint>

class QZ_View_Draggable : public QZ_ViewControl
{
public:
    // Command values 1..63 have names; index 0 stays unused.
    static constexpr int kMaxCommands = 63;
    static constexpr int kCommandNameSize = 32;
    static constexpr int kCommandArgument = 100;
    static constexpr std::uint32_t kResetDelay = 100;
    static constexpr int kNumDragTypes = 4;
    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* bounds);

    QZ_View_Draggable(QZ_ViewMan* viewMan, const QZ_Rect& bounds);
    ~QZ_View_Draggable() override;

    // A control going away (message 31) is forgotten as the control beneath.
    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override;
    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    void mouseDoubleClick(const QZ_Point& point, int modifiers) override;
    bool mouseDown(const QZ_Point& point, int modifiers) override;
    void mouseUp(const QZ_Point& point) override;
    int dragOver(const QZ_Point& point, int keyState, int type) override;
    int dragLeave() override;
    void drop(const QZ_Point& point, int keyState, int type, int size, const void* data) override;
    void* getDragData(int& outSize) override;
    void timer() override;
    bool handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry) override;
    void draw(QZ_Context* context) override;
    int getProperties(QZ_PropertyDescriptor* table) override;

    // The draggable whose data is being dragged; null when none.
    static QZ_View_Draggable* getDragSource() { return dragSource; }
    std::int32_t getDragType() const { return dragType; }
    bool isClickThrough() const { return clickThrough; }
    bool isHovering() const { return hover; }
    // Null outside 1..63.
    const char* getCommandName(int v) const;
    std::size_t getPendingResets() const { return queue.size(); }

private:
    // The parameter's byte capacity (its maximum); 0 when unusable.
    int dataCapacity();

    QZ_ViewControl* controlBeneath = nullptr;
    bool forwardedPress = false;
    bool clickThroughCopy = false;
    std::int32_t dragType = 0;
    bool clickThrough = false;
    bool hover = false;
    char commandNames[kMaxCommands + 1][kCommandNameSize] = {};
    QZ_FunctorQueue queue;

    static QZ_View_Draggable* dragSource;
};
