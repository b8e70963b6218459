// The step editor (skin type "GenericStep"): edits a sequence of up to 128 steps between -1
// and 1 that the core holds as one complex parameter (an LFO's step table, say). It draws the
// steps in one of three styles with the playing step highlighted, lets the user draw, draw
// straight lines, use one of five alternative tools, select steps and run sequence operations
// from its menu. While the module is not in step mode it shows the module's live output as a
// fading trace. The editor keeps its own copy of the table and sends the whole table on every
// edit. GUI thread only.
#pragma once

#include "QZ_ViewControl.h"
#include "QZ_View_ControlsRegistrar.h"

class QZ_View_GenericStep : public QZ_ViewControl
{
public:
    static constexpr int kMaxSteps = 128;
    static constexpr int kMaxStepBytes = kMaxSteps * 4;
    static constexpr int kNumStepCounts = 18;
    // The step counts an indexed NumSteps parameter chooses from.
    static const int kStepCounts[kNumStepCounts];

    enum Port
    {
        kPortSteps = 0,
        kPortMeter,
        kPortNumSteps,
        kPortStepMode,
        kPortWaveMode,
        kPortWaveVal,
        kNumPorts
    };
    enum Colour
    {
        kBackground = 0,
        kBorder,
        kDot,
        kLine,
        kText,
        kSelectDot,
        kMeter,
        kNumColourSlots
    };
    enum Style
    {
        kStyleSteps = 0,
        kStyleLines = 1,
        kStyleBars = 2
    };
    enum Tool
    {
        kToolErase = 0,
        kToolScale,
        kToolShift,
        kToolWarp,
        kToolFine
    };
    enum class DragState
    {
        draw,
        line,
        tool,
        select,
        deselect
    };

    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* bounds);

    // Resets the process-wide drawing tool to erase.
    QZ_View_GenericStep(QZ_ViewMan* viewMan, const QZ_Rect& bounds);

    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    void connectParameterPort(int port, QZ_ParameterInfo* parameter) override;
    void setParameterValue(int port, float* value) override;
    void sendValue(int port, float* value) override;
    bool mouseDown(const QZ_Point& point, int modifiers) override;
    void mouseDrag(const QZ_Point& point) override;
    void mouseUp(const QZ_Point& point) override;
    // Swallowed: the wheel does not reach the parent.
    void mouseWheel(float, int) override {}
    void timer() override;
    bool handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry) override;
    int buildEditMenu(const QZ_Point& point, bool standalone) override;
    void draw(QZ_Context* context) override;
    void setProperty(const char* name, int id, const char* value) override;

    // The step's point on screen; also updates stepWidth. `step` must be 0..127.
    virtual void getStepPosition(int step, float* x, float* y);
    // The step and value under a point (the step is not limited to the table).
    virtual void getStepAt(float x, float y, int* step, float* value);
    // Copies the backup values of the selected steps (all active steps without a selection)
    // into the workbench, in order.
    virtual void prepareWorkbench();
    // Writes the workbench back into the steps it came from.
    virtual void commitWorkbench();
    // With a selection, every unselected step takes its backup value.
    virtual void restoreUnselected();
    virtual void drawLines(QZ_Context* context);
    virtual void drawSteps(QZ_Context* context);
    virtual void drawBars(QZ_Context* context);

    // --- state, for the owner and for tests -----------------------------------------------------
    const float* getSteps() const { return steps; }
    float* getStepsForEdit() { return steps; }
    int getNumSteps() const { return numSteps; }
    int getStepMode() const { return stepMode; }
    bool isNumStepsIndexed() const { return numStepsIndexed; }
    float getStepWidth() const { return stepWidth; }
    int getPlayPosition() const { return playPosition; }
    int getWaveMode() const { return waveMode; }
    bool isSelectionActive() const { return selectionActive; }
    bool isStepSelected(int step) const { return step >= 0 && step < kMaxSteps && selected[step]; }
    void setStepSelected(int step, bool on);
    void setSelectionActive(bool on) { selectionActive = on; }
    int getWorkbenchLength() const { return workbenchLength; }
    const float* getWorkbench() const { return workbench; }
    DragState getDragState() const { return dragState; }
    // The alternative drawing tool shared by every step editor of the process.
    static int getAlternativeTool();
    static void setAlternativeTool(int tool);
    static bool isClipboardFilled();
    static const float* getClipboard();

protected:
    // The plot rectangle inside the frame.
    QZ_Rect plotRect() const;
    bool inStepMode() const;
    QZ_Colour* slotColour(int slot) const;
    void takeBackup();
    void clampAll();
    // Restore, record an undo step for the table, send it.
    void restoreRecordSend();
    void recordSend();
    void sendSteps();
    void showMenu(const QZ_Point& point);
    void applyDrag(const QZ_Point& point);
    void applyTool(int pressed, int current, float pressedValue, float currentValue);
    void normalize(bool unipolar);
    void fillShape(int shape);
    void drawDots(QZ_Context* context, bool barsStyle);
    void drawLiveTrace(QZ_Context* context);
    // The highlight colour of a step, or `normal`.
    QZ_Colour* highlightColour(int step, QZ_Colour* normal) const;

    float steps[kMaxSteps] = {};
    float backup[kMaxSteps] = {};
    bool selected[kMaxSteps] = {};
    bool selectionActive = false;
    float workbench[kMaxSteps] = {};
    float workbenchSource[kMaxSteps] = {};
    int workbenchLength = 0;
    int numSteps = 16;
    bool numStepsIndexed = false;
    int stepMode = kStyleBars;
    float stepWidth = 1.0f;

    int waveMode = 1;
    int playPosition = 0;
    float phase = 0.0f;
    float waveValue = 0.0f;
    float historyX[8] = {};
    float historyY[8] = {};

    DragState dragState = DragState::draw;
    QZ_Point pressPosition{};
    int pressStep = 0;
    float pressValue = 0.0f;
    int lastStep = 0;
    float lastValue = 0.0f;
    int snappedStep = -1;
    bool pendingDeselect = false;
};
