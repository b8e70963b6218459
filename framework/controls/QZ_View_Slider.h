// The linear slider of the skin (type "Slider"): moves one parameter along a vertical or
// horizontal track inside optional insets. A press jumps to the pointer (integer parameters,
// and horizontal sliders pressed beside their handle), grabs the handle for a relative drag
// with a round step per pixel, or drags finely with shift; the wheel steps, and the slider can
// return to its default on release. An optional read-only "Feedback" parameter is polled on
// the timer and shown as the bar. Integer parameters show their value names in the info line.
// GUI thread only.
#pragma once

#include "QZ_ViewControl.h"
#include "QZ_View_ControlsRegistrar.h"

#include <cstdint>

class QZ_View_Slider : public QZ_ViewControl
{
public:
    enum Port
    {
        kPortValue = 0,
        kPortFeedback = 1,
    };
    // More value names than this are not kept: such sliders show numbers.
    static constexpr int kMaxValueNames = 4096;

    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* bounds);

    QZ_View_Slider(QZ_ViewMan* viewMan, const QZ_Rect& bounds);
    ~QZ_View_Slider() override;

    // Answers the control link's request for link targets.
    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override;
    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    void connectParameterPort(int port, QZ_ParameterInfo* parameter) override;
    // Every port answers the slider's own value.
    float* getValuePointer(int /*port*/) override { return &value; }
    void setParameterValue(int port, float* value) override;
    // Clamps the value in place to the range, then sets it; integer sliders show the value's
    // name in the info line.
    void setValue(int port, float* value) override;
    void mouseDoubleClick(const QZ_Point& point, int modifiers) override;
    bool mouseDown(const QZ_Point& point, int modifiers) override;
    void mouseDrag(const QZ_Point& point) override;
    void mouseUp(const QZ_Point& point) override;
    void mouseWheel(float amount, int modifiers) override;
    void timer() override;
    bool handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry) override;
    int buildEditMenu(const QZ_Point& point, bool standalone) override;
    void draw(QZ_Context* context) override;
    void copyStyleTo(QZ_ViewControl* other) override;
    void writeControl(std::FILE* file) override;
    void setProperty(const char* name, int id, const char* value) override;
    int getProperties(QZ_PropertyDescriptor* table) override;
    bool isMidiLearnable() const override { return true; }

    // The value under a point of the track.
    virtual float getValueFromPoint(const QZ_Point& point);
    // The value's place in the range, 0..1 (reversed when upside down).
    virtual float getNormalizedValue();
    // The value change per pixel of a relative drag: 1, 2, 2.5 or 5 times a power of ten,
    // chosen so that 1.5 track lengths cover the range.
    virtual float getDragStep();
    virtual void updateHandleRect();
    // Edges included; false without a handle graphic.
    virtual bool isInHandle(const QZ_Point& point);

    float getValue() const { return value; }
    float getFeedback() const { return feedback; }
    float getMinimum() const { return minimum; }
    float getMaximum() const { return maximum; }
    bool isVertical() const { return vertical; }
    bool isUpsideDown() const { return upsideDown; }
    bool isInteger() const { return integer; }
    bool isGrabbed() const { return grabbed; }
    bool isJump() const { return jump; }
    bool wantsReturnToZero() const { return wantRTZ; }
    const QZ_Rect& getHandleRect() const { return handleRect; }
    // The name of a value of an integer parameter; null outside the names.
    const char* getValueName(float v) const;

private:
    // The track inside the insets.
    QZ_Rect innerTrack() const;
    // The handle graphic's length along the track (0 without one).
    float handleLengthFor(const QZ_Rect& track) const;
    void freeValueNames();
    void showIntegerValue();

    float minimum = 0.0f;
    float maximum = 1.0f;
    float defaultValue = 0.0f;
    float value = 0.0f;
    float feedback = 0.0f;
    float dragStartValue = 0.0f;
    float pressX = 0.0f;
    float pressY = 0.0f;
    bool feedbackIsValue = false;
    bool wantRTZ = false;
    bool vertical = true;
    bool upsideDown = false;
    bool fine = false;
    bool grabbed = false;
    bool integer = false;
    bool jump = false;
    float handleLength = 0.0f;
    QZ_Rect handleRect{};
    float leftInset = 0.0f;
    float topInset = 0.0f;
    float rightInset = 0.0f;
    float bottomInset = 0.0f;
    char (*valueNames)[32] = nullptr;
    std::int32_t valueNameCount = 0;
};
