// The meter of the skin (type "Meter"): shows read-only engine values. On "Meter Value" it is
// a level bar, a multi-frame graphic or a moving handle, or one lamp of a running light that
// is lit while the value lies in its own window; on "MultiMeter" it draws one line for each of
// up to eight channel levels, on "SurroundVU" eight columns of two cells. The engine does not
// push meter values: the meter polls them on the view manager's timer and redraws only when
// what it shows changes. It takes no mouse input and never writes parameters. GUI thread only.
#pragma once

#include "QZ_ViewControl.h"
#include "QZ_View_ControlsRegistrar.h"

#include <cstdint>

// The level record behind "MultiMeter": eight channel levels (255: no such channel) and the
// level that means full scale, little-endian.
struct QZ_MultiMeterRecord
{
    std::uint8_t levels[8];
    std::uint8_t divisor[4];
};
static_assert(sizeof(QZ_MultiMeterRecord) == 12);

class QZ_View_Meter : public QZ_ViewControl
{
public:
    enum Port
    {
        kPortValue = 0,
        kPortMultiMeter = 1,
        kPortSurroundVU = 2,
    };
    static constexpr int kChannels = 8;
    static constexpr std::uint8_t kAbsentChannel = 255;
    // Ticks skipped after a level read that found nothing new.
    static constexpr int kUnchangedSkip = 4;

    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* bounds);

    QZ_View_Meter(QZ_ViewMan* viewMan, const QZ_Rect& bounds);
    ~QZ_View_Meter() override;

    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    void connectParameterPort(int port, QZ_ParameterInfo* parameter) override;
    // Every port answers the meter's own value.
    float* getValuePointer(int /*port*/) override { return &value; }
    void setParameterValue(int port, float* value) override;
    void timer() override;
    bool handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry) override;
    int buildEditMenu(const QZ_Point& point, bool standalone) override;
    void draw(QZ_Context* context) override;
    // The clone of a running-light lamp is the next lamp: same parameter, the next window.
    void copyStyleTo(QZ_ViewControl* other) override;
    void writeControl(std::FILE* file) override;
    void setProperty(const char* name, int id, const char* value) override;

    float getValue() const { return value; }
    float getMinimum() const { return minimum; }
    float getMaximum() const { return maximum; }
    const std::uint8_t* getLevels() const { return levels; }
    std::uint32_t getDivisor() const { return divisor; }
    std::int32_t getPollCountdown() const { return pollCountdown; }
    bool isVertical() const { return vertical; }
    bool usesModuleUpdate() const { return moduleUpdate; }
    bool isDimming() const { return dimming; }
    bool isRunningLight() const { return runningLight; }
    float getRunningStep() const { return runningStep; }
    float getRunningRange() const { return runningRange; }
    // Whether a value lies in this lamp's window.
    bool isInWindow(float v) const { return v - runningStep >= 0.0f && v - runningStep < runningRange; }

private:
    void pollLevels(int port);
    void pollValue();
    // Re-sends every parameter of port 0's module to the controls.
    void resendModule();

    float minimum = 0.0f;
    float maximum = 1.0f;
    float defaultValue = 0.0f;
    float value = 0.0f;
    std::uint8_t levels[kChannels] = {};
    std::uint32_t divisor = 0;
    std::int32_t pollCountdown = 0;
    bool vertical = false;
    bool moduleUpdate = false;
    bool dimming = false;
    bool runningLight = false;
    float runningStep = 0.0f;
    float runningRange = 1.0f;
};
