// The multi-stage envelope editor (skin type "MultiStage"): shows one of up to four envelopes
// ("MSEG1" to "MSEG4", complex parameters of the core) as curved segments between points,
// with a loop bar, a time grid, snapping, three drag modes, copy and paste of whole envelopes
// and a phase pointer that follows the running envelope; the other envelopes in use are shaded
// behind it. Each edit rewrites the editor's copy of the current envelope and sends the whole
// block. Some diagnostics go to the standard output, as the core's developers expect them
// there. GUI thread only.
#pragma once

#include "QZ_MultiStageEnvelope.h"
#include "QZ_ViewControl.h"
#include "QZ_View_ControlsRegistrar.h"

class QZ_View_MultiStage : public QZ_ViewControl
{
public:
    static constexpr int kNumEnvelopes = 4;
    static constexpr int kNumModes = 3;
    enum Colour
    {
        kBackground = 0,
        kBorder,
        kDot,
        kLine,
        kText,
        kSelectDot,
        kGrid,
        kSelectLoop,
        kLoopRegion,
        kShadeEnv,
        kLoopPoint,
        kPhaseLine,
        kOffLine,
        kNumColourSlots
    };
    enum Graphic
    {
        kGraphicBackground = 0,
        kGraphicEnvDrag0,
        kGraphicEnvDrag1,
        kGraphicEnvDrag2,
        kGraphicMultiEnv,
        kNumGraphicSlots
    };
    enum class DragState
    {
        idle = -1,
        movePoint,
        panZoom,
        bendSegment,
        drawLevels,
        erasePoints,
        moveLoopStart,
        moveLoopEnd
    };

    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* bounds);

    QZ_View_MultiStage(QZ_ViewMan* viewMan, const QZ_Rect& bounds);

    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override;
    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    void connectParameterPort(int port, QZ_ParameterInfo* parameter) override;
    void setParameterValue(int port, float* value) override;
    void mouseDoubleClick(const QZ_Point& point, int modifiers) override;
    bool mouseDown(const QZ_Point& point, int modifiers) override;
    void mouseDrag(const QZ_Point& point) override;
    void mouseUp(const QZ_Point& point) override;
    // Swallowed: the wheel does not reach the parent.
    void mouseWheel(float, int) override {}
    void timer() override;
    bool handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry) override;
    void draw(QZ_Context* context) override;
    void setVisible(bool on, std::uint32_t layers, bool siblings) override;
    int getProperties(QZ_PropertyDescriptor* table) override;

    // --- envelope operations (the current envelope) ---------------------------------------------
    // Adds a point at time t and level v (both limited); false at 32 segments.
    bool insertPoint(float t, float v);
    // Removes point p (never point 0, never the last segment); false when refused.
    bool removePoint(int p);
    // Writes the snaps and drag mode into the current block's settings.
    void packSettings();
    void unpackSettings();
    // Sets the view so that one time unit covers a whole number of pixels.
    void setView(float newSpan, float newStart);
    void zoomToFit();
    // The point within reach of a press (squared distance below 20), or -1.
    int hitPoint(const QZ_Point& point);
    // The segment whose curve passes near a press, or -1.
    int hitSegment(const QZ_Point& point);

    // --- state, for the owner and for tests -----------------------------------------------------
    QZ_MultiStageEnvelope& envelope(int i) { return envelopes[i]; }
    QZ_MultiStageEnvelope& current() { return envelopes[currentEnvelope]; }
    int getCurrentEnvelope() const { return currentEnvelope; }
    bool isEnvelopeInUse(int i) const { return envelopeInUse[i]; }
    float getSpan() const { return span; }
    float getStart() const { return start; }
    float getTargetSpan() const { return targetSpan; }
    float getTargetStart() const { return targetStart; }
    float getUnitSnap() const { return unitSnap; }
    float getValueSnap() const { return valueSnap; }
    int getPointDragMode() const { return pointDragMode; }
    int getPointerMode() const { return pointerMode; }
    float getLastPhase() const { return lastPhase; }
    int getSelectedPoint() const { return selectedPoint; }
    int getGrabbedSegment() const { return grabbedSegment; }
    DragState getDragState() const { return dragState; }
    int getLayerOffset() const { return layerOffset; }
    const QZ_Rect& getModeButton(int i) const { return modeButtons[i]; }
    static bool isCopyBufferFilled();

    // Screen position of a time and level, and the inverse.
    float timeToX(float t) const;
    float levelToY(float v) const;
    float xToTime(float x) const;
    float yToLevel(float y) const;
    QZ_Rect plotRect() const;

protected:
    QZ_Colour* slotColour(int slot) const;
    bool portConnected(int port) const;
    void sendEnvelope();
    void showPointMenu(const QZ_Point& point, int p);
    void showEnvelopeMenu(const QZ_Point& point);
    void dragPoint(const QZ_Point& point);
    void dragView(const QZ_Point& point);
    void dragLoop(const QZ_Point& point, bool loopStartMarker);
    void drawLoopBar(QZ_Context* context, const QZ_Rect& p);
    void drawModeButton(QZ_Context* context, int mode);
    void drawGrid(QZ_Context* context, const QZ_Rect& p);
    void drawCurves(QZ_Context* context, const QZ_MultiStageEnvelope& env, int segments, QZ_Colour* colour,
                    QZ_Colour* grabbedColour);
    void drawPoints(QZ_Context* context, const QZ_Rect& p);
    // Incoming blocks: counts and loop indices brought into the ranges the editor indexes with.
    static void limitEnvelope(QZ_MultiStageEnvelope& env);

    QZ_MultiStageEnvelope envelopes[kNumEnvelopes] = {};
    int currentEnvelope = 0;
    bool envelopeInUse[kNumEnvelopes] = {};
    float span = 16.0f;
    float start = 0.0f;
    float targetSpan = 16.0f;
    float targetStart = 0.0f;
    float unitSnap = 0.0f;
    float valueSnap = 0.0f;
    int pointDragMode = 1;
    int pointerMode = 1;
    float lastPhase = -1.0f;
    std::int32_t layerOffset = 0;

    int selectedPoint = -1;
    int grabbedSegment = -1;
    int menuPoint = -1;
    DragState dragState = DragState::idle;
    QZ_Point grabOffset{};
    float runningTwist = 0.0f;
    float runningBend = 0.0f;
    bool allSegments = false;
    bool snapBypass = false;
    bool bendChanged = false;
    QZ_Point lastMouse{};
    QZ_Rect modeButtons[kNumModes] = {};
    bool modeButtonRecorded[kNumModes] = {};
};
