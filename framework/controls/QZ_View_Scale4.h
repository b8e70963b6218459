// The four-point scaling curve of the skin (type "Scale4") over one complex parameter of 16
// bytes: key scaling (level over note) in words 0 and 1, velocity scaling (level over
// velocity) in words 2 and 3; "scaleVal" makes a control show the velocity curve. The user
// drags the points, which stay ordered left to right; every move sends the whole payload and
// shows the point in the info line. GUI thread only.
#pragma once

#include "QZ_ViewControl.h"
#include "QZ_View_ControlsRegistrar.h"

#include <cstdint>

class QZ_View_Scale4 : public QZ_ViewControl
{
public:
    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* bounds);
    static constexpr int kPayloadBytes = 16;
    static constexpr int kNumPoints = 4;

    QZ_View_Scale4(QZ_ViewMan* viewMan, const QZ_Rect& bounds);
    ~QZ_View_Scale4() override;

    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    void setParameterValue(int port, float* value) override;
    void sendValue(int port, float* value) override;
    bool mouseDown(const QZ_Point& point, int modifiers) override;
    void mouseDrag(const QZ_Point& point) override;
    void mouseUp(const QZ_Point& point) override;
    void mouseWheel(float /*amount*/, int /*modifiers*/) override {}
    bool handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry) override;
    int buildEditMenu(const QZ_Point& point, bool standalone) override;
    void draw(QZ_Context* context) override;
    void writeControl(std::FILE* file) override;
    void setProperty(const char* name, int id, const char* value) override;

    // Screen points of point i of a curve given by its x word and its level word.
    virtual QZ_Point getVelocityPoint(std::uint32_t xWord, std::uint32_t levelWord, int i) const;
    virtual QZ_Point getKeyPoint(std::uint32_t xWord, std::uint32_t levelWord, int i) const;

    // Word i of the payload (little-endian in the parameter's bytes).
    std::uint32_t getWord(int i) const;
    // Point i's 7-bit field of a word (point 0 in the highest byte).
    static int fieldOf(std::uint32_t word, int i);
    static std::uint32_t withField(std::uint32_t word, int i, int value);
    const std::uint8_t* getPayload() const { return payload; }
    bool isSecondary() const { return secondary; }
    std::int32_t getDraggedPoint() const { return draggedPoint; }
    const QZ_Rect& getPlot() const { return plot; }

private:
    void setWord(int i, std::uint32_t word);
    int xWordIndex() const { return secondary ? 2 : 0; }
    QZ_Point pointOf(int i) const;
    void sendPayload();

    QZ_Rect plot;
    alignas(16) std::uint8_t payload[kPayloadBytes] = {};
    float pressX = 0.0f;
    float pressY = 0.0f;
    std::int32_t draggedPoint = -1;
    std::int32_t shownLevel = 0;
    std::int32_t shownX = 0;
    float draggedX = 0.0f;
    float draggedY = 0.0f;
    bool secondary = false;
};
