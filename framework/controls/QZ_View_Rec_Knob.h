// The recording knob of the skin (type "Rec_Knob"). It turns its "Value" parameter like the
// knob and shows its "Menu" selector's value name in its label. With alt held, a drag records
// instead: the dragged amount (from 0) is written on every timer tick into one parameter of a
// row, "RecParam" + step x recParamOffset, where the step is the one after the "RecStep"
// meter's. Targets outside the core's table or of a type other than float or meta are traced
// and skipped. GUI thread only.
#pragma once

#include "QZ_View_Knob.h"

#include <cstdint>

class QZ_View_Rec_Knob : public QZ_View_Knob
{
public:
    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* bounds);
    static constexpr int kMaxRecParamOffset = 16;

    enum RecordingState : std::int32_t
    {
        kIdle = 0,
        kArmed = 1,
        kRecording = 2
    };

    QZ_View_Rec_Knob(QZ_ViewMan* viewMan, const QZ_Rect& bounds);
    ~QZ_View_Rec_Knob() override;

    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override;
    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    void connectParameterPort(int port, QZ_ParameterInfo* parameter) override;
    void setParameterValue(int port, float* value) override;
    void mouseDoubleClick(const QZ_Point& point, int modifiers) override;
    bool mouseDown(const QZ_Point& point, int modifiers) override;
    void mouseDrag(const QZ_Point& point) override;
    void mouseUp(const QZ_Point& point) override;
    void mouseWheel(float amount, int modifiers) override;
    void timer() override;
    bool handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry) override;
    int buildEditMenu(const QZ_Point& point, bool standalone) override;
    void draw(QZ_Context* context) override;
    bool isRound() const override { return false; }
    bool acceptsKeyInput() override;
    void writeControl(std::FILE* file) override;
    void setProperty(const char* name, int id, const char* value) override;
    int getProperties(QZ_PropertyDescriptor* table) override;
    bool isMidiLearnable() const override { return false; }

    // While recording: writes the recorded value into the current step's parameter when the
    // step or the value changed since the last write.
    virtual void writeRecordedValue();

    // The parameter index the current step writes to (RecParam + step x recParamOffset), or
    // -1 without a RecParam.
    std::int32_t getTargetIndex();
    // The fraction the foreground is drawn with (the recorded value while recording).
    float getFrameFraction();

    std::int32_t getRecordingState() const { return recordingState; }
    std::int32_t getRecordStep() const { return recordStep; }
    std::int32_t getRecParamOffset() const { return recParamOffset; }
    float getRecordedValue() const { return recordedValue; }

private:
    float recordedValue = 0.0f;
    std::int32_t recParamOffset = 0;
    std::int32_t recordStep = 0;
    std::int32_t recordingState = kIdle;
    float lastWrittenValue = 0.0f;
    std::int32_t lastWrittenStep = 0;
};
