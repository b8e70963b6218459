// The waveset editor (skin type "MultiPoint"): 16 single-cycle waves, each either a smooth
// curve through up to 32 points (the Curve block) or a table of 128 samples (the Wavetables
// block), chosen by the Mode parameter. The editor keeps its own copy of both blocks, edits
// the copy and sends the whole block back; Select picks the wave shown and the morph drawn.
// An order strip (QZ_View_MultiOrder) may attach itself as the editor's client: the editor
// tells it the current wave and which waves changed, and the strip reorders, copies and
// interpolates waves through the operations added here. Neither owns the other; each clears
// its reference when the other goes. Editor and strip are one control shown as two skin
// objects (the strip serves no other control), so each includes the other's header.
// GUI thread only.
#pragma once

#include "QZ_ViewControl.h"
#include "QZ_View_ControlsRegistrar.h"
#include "QZ_WavesetCurves.h"

#include <cstddef>
#include <vector>

class QZ_View_MultiOrder;

class QZ_View_Multipoint : public QZ_ViewControl
{
public:
    enum Port
    {
        kPortCurve = 0,
        kPortWavetables = 1,
        kPortSelect = 2,
        kPortMode = 3,
    };
    enum Colour
    {
        kColourBackground = 0,
        kColourBorder,
        kColourDot,
        kColourLine,
        kColourText,
        kColourSelectDot,
        kColourMorphCurve,
    };
    // Edit modes from the Mode parameter.
    static constexpr int kPeriodicCurves = 0;
    static constexpr int kOneShotCurves = 1;
    static constexpr int kSampleTables = 2;
    // waveChoice: follow the Select parameter.
    static constexpr int kFollowSelect = 16;
    static constexpr int kRenderSize = 256;

    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* bounds);

    QZ_View_Multipoint(QZ_ViewMan* viewMan, const QZ_Rect& bounds);
    // Detaches every order strip that holds this editor.
    ~QZ_View_Multipoint() override;

    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    // Curve and Wavetables: foreign data is copied in, at most the block's size; Select
    // follows the wave; Mode switches the edit mode.
    void setParameterValue(int port, float* value) override;
    bool mouseDown(const QZ_Point& point, int modifiers) override;
    void mouseDrag(const QZ_Point& point) override;
    void mouseUp(const QZ_Point& point) override;
    // Taken and dropped: the wheel is not passed on.
    void mouseWheel(float /*amount*/, int /*modifiers*/) override {}
    bool handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry) override;
    void draw(QZ_Context* context) override;

    // --- the order strip's operations -------------------------------------------------------------
    virtual int getCurrentWave() const { return currentWave; }
    // Out-of-range waves are clamped to 0..15.
    virtual void setCurrentWave(int wave);
    virtual void moveWave(int from, int to);
    virtual void copyWave(int from, int to);
    virtual void interpolateWaves(int a, int b);
    virtual void setOrderClient(QZ_View_MultiOrder* client);
    // The shared render buffer reduced to n values (1..256); valid until the next render.
    virtual const float* getWaveThumbnail(int wave, int n);
    // Fills the shared buffer with 256 samples of the wave.
    virtual const float* renderWave(int wave);

    QZ_View_MultiOrder* getOrderClient() const { return orderClient; }
    // A strip that goes away: forgotten when it is this editor's client.
    void forgetOrderClient(const QZ_View_MultiOrder* client);

    // --- state for tests and the strip ----------------------------------------------------------------
    const QZ_WavesetCurves& getCurves() const { return curves; }
    const QZ_WavesetTables& getTables() const { return tables; }
    int getEditMode() const { return editMode; }
    int getWaveChoice() const { return waveChoice; }
    float getSelectPosition() const { return selectPosition; }
    bool isPointSelected(int i) const { return i >= 0 && i < kQZ_WavesetMaxPoints && selected[i]; }
    int getNumSelected() const { return numSelected; }
    bool isRubberBandActive() const { return rubberBandActive; }
    const QZ_Rect& getRubberBand() const { return rubberBand; }
    // The plot rectangle: the bounds less 5 pixels on each side.
    QZ_Rect getPlotRect() const;
    // The level of the wave's curve at x (the drawn value, not negated).
    float curveLevelAt(int wave, float x) const;
    // Whether the process-wide copy buffers hold a waveset.
    static bool isCopyBufferFilled();
    // The names of the wave choices ("Wave 0" .. "Wave 15", "current Wave"); null while no
    // editor lives.
    static const char (*getWaveNames())[16];

    // Inserts a point into every wave (x 0..1, level -1..1); false at 32 points.
    bool insertPoint(float x, float y);
    // Removes point i (1..count-1) from every wave; false at 4 points or for point 0.
    bool removePoint(int i);

private:
    void setDefaultCurves();
    void sendCurves();
    void sendTables();
    // The parameter's byte count (its maximum value, rounded); 0 when unconnected.
    int blockSize(int port);
    void sendBlock(int port, const void* block, std::size_t size);
    bool isOwnBlock(const float* value) const;
    void markAllWavesChanged();
    void markWaveChanged(int wave);
    void clearSelection();
    void selectOnly(int i);
    void clampCount();
    // The screen position of point i of a wave (count: the end marker).
    QZ_Point pointPosition(int wave, int i) const;
    int hitPoint(const QZ_Point& point) const;
    void computeMovementBox(const QZ_Point& press);
    void applyCurveDrag(const QZ_Point& point);
    void applyTableDrag(const QZ_Point& point);
    void swapPoints(int wave, int i, int j);
    void buildCurveMenu(const QZ_Point& point, int hit);
    void buildTableMenu(const QZ_Point& point);
    void runCommand(int command);
    void setSelectedWeights(float weight);
    void distributePoints();
    void lineUpSelected();
    void filterTable(float side, float centre);
    void maximizeTable();
    int nearestWave() const;
    void drawCurves(QZ_Context* context, const QZ_Rect& plot);
    void drawTables(QZ_Context* context, const QZ_Rect& plot);

    QZ_WavesetCurves curves{};
    QZ_WavesetTables tables{};
    int currentWave = 0;
    int waveChoice = kFollowSelect;
    float selectPosition = 0.0f;
    int editMode = kPeriodicCurves;
    bool selected[kQZ_WavesetMaxPoints] = {};
    int numSelected = 0;

    QZ_Rect rubberBand{};
    bool rubberBandActive = false;
    QZ_Point anchor{};
    // Curves: bit 1 inWeight, bit 2 outWeight. Tables: 0 freehand, 1 straight line, 2 erase.
    int dragFlags = 0;
    bool pointGrabbed = false;
    bool tableDrawing = false;
    QZ_Point lastMouse{};
    int lastSampleIndex = -1;
    float lastSampleValue = 0.0f;
    QZ_Rect movementBox{};
    QZ_Point menuPosition{};
    int menuPoint = -1;

    QZ_View_MultiOrder* orderClient = nullptr;
    // For parameters longer than a block: the block followed by the core's remaining bytes,
    // since the core reads as many bytes as its parameter is long.
    std::vector<unsigned char> staging[2];
};
