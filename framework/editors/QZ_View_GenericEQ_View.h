// The equaliser and filter-bank editor (skin type "GenericEQ_View"): up to eight bands drawn as
// one response curve over a frequency axis (0 … 100 per band) and a gain axis (2 design pixels
// per decibel), with a handle per band and a triangular output-gain handle at the right edge.
// Which bands exist and their shapes come from a `FilterConfiguration` chosen by the value of
// the "EQ Mode" port; the configurations are built from the names of that parameter's values.
// The curve is not a computed magnitude response but cheap fixed shapes per band, rebuilt on
// every draw. The meter ports (" M") are polled by the timer and drawn as a second curve.
// GUI thread only; the scrapbook and the mode-name tables are shared by every instance.
#pragma once

#include "QZ_ViewControl.h"
#include "QZ_View_ControlsRegistrar.h"

#include <cstdint>
#include <vector>

// The bands of one EQ mode: the mode's id (the EQ Mode value) and a shape code per band.
class FilterConfiguration
{
public:
    FilterConfiguration(int id, const int* types, int count);
    virtual ~FilterConfiguration();
    FilterConfiguration(const FilterConfiguration&) = delete;
    FilterConfiguration& operator=(const FilterConfiguration&) = delete;

    std::int32_t id;
    std::int32_t* bandTypes;
    std::int32_t bandCount;
};

// The band shapes, in screen units: each adds one band's offsets to the y fields of points
// 0 … n - 1 (screen y grows downwards). pos is the band's position in points, g twice its gain
// in decibels, q its width (0 … 100); sX and sY are the control's scales.
namespace QZ_EQBandShapes
{
enum Code : int
{
    kPeak = 0,
    kBandPass = 1,
    kLowShelf = 2,
    kLowPass = 3,
    kHighShelf = 4,
    kHighPass = 5,
};
// The bell of the peak and shelf shapes: 0.5 x (1 + polynomial sine).
float bell(float a);
void addPeak(QZ_Point* points, int n, float pos, float g, float q, float sX, float sY);
void addLowShelf(QZ_Point* points, int n, float pos, float g, float q, float sX, float sY);
void addHighShelf(QZ_Point* points, int n, float pos, float g, float q, float sX, float sY);
void addLowPass(QZ_Point* points, int n, float pos, float g, float q, float sX, float sY);
void addHighPass(QZ_Point* points, int n, float pos, float g, float q, float sX, float sY);
void addBandPass(QZ_Point* points, int n, float pos, float g, float q, float sX, float sY);
// Other codes add nothing.
void addShape(QZ_Point* points, int n, float pos, float g, float q, int code, float sX, float sY);

// The fixed six- and four-band views keep their older proportions on their 101-point curve
// (n = 101, no scaling): the peak's half width, the shelves' reach and length and the
// high-pass mirror count from 100 points where the scaled shapes count from n.
void addPeakFixed(QZ_Point* points, int n, float pos, float g, float q);
void addLowShelfFixed(QZ_Point* points, int n, float pos, float g, float q);
void addHighShelfFixed(QZ_Point* points, int n, float pos, float g, float q);
void addHighPassFixed(QZ_Point* points, int n, float pos, float g, float q);
} // namespace QZ_EQBandShapes

class QZ_View_GenericEQ_View : public QZ_ViewControl
{
public:
    static constexpr int kMaxBands = 8;
    static constexpr int kNumPorts = 51;
    static constexpr int kNumMainPorts = 25;
    static constexpr int kPortOutputGain = 24;
    static constexpr int kPortEqMode = 50;
    // The process-wide mode-name tables have this many rows.
    static constexpr int kMaxModeNames = 10;
    static constexpr int kPointsPerScaleUnit = 101;
    static constexpr float kDesignWidth = 221.0f;
    static constexpr float kDesignHeight = 117.0f;
    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* bounds);

    QZ_View_GenericEQ_View(QZ_ViewMan* viewMan, const QZ_Rect& bounds);
    ~QZ_View_GenericEQ_View() override;
    QZ_View_GenericEQ_View(const QZ_View_GenericEQ_View&) = delete;
    QZ_View_GenericEQ_View& operator=(const QZ_View_GenericEQ_View&) = delete;

    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    // The main ports (frequencies, gains, widths, output gain): the control's own stored
    // values; null for the others.
    float* getValuePointer(int port) override;
    void setParameterValue(int port, float* value) override;
    bool mouseDown(const QZ_Point& point, int modifiers) override;
    void mouseDrag(const QZ_Point& point) override;
    void mouseUp(const QZ_Point& point) override;
    // Kept here, so the wheel does not reach the parent.
    void mouseWheel(float amount, int modifiers) override;
    void timer() override;
    bool handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry) override;
    int buildEditMenu(const QZ_Point& point, bool standalone) override;
    void draw(QZ_Context* context) override;
    void growBy(float left, float top, float right, float bottom, bool selection) override;
    void scaleBy(float sx, float sy, bool siblings, bool selection) override;
    void writeControl(std::FILE* file) override;
    void setProperty(const char* name, int id, const char* value) override;
    int getProperties(QZ_PropertyDescriptor* table) override;

    virtual void addPeakBand(QZ_Point* points, int n, float pos, float g, float q);
    virtual void addLowShelfBand(QZ_Point* points, int n, float pos, float g, float q);
    virtual void addHighShelfBand(QZ_Point* points, int n, float pos, float g, float q);
    virtual void addLowPassBand(QZ_Point* points, int n, float pos, float g, float q);
    virtual void addHighPassBand(QZ_Point* points, int n, float pos, float g, float q);
    virtual void addBandPassBand(QZ_Point* points, int n, float pos, float g, float q);
    virtual void addBandShape(QZ_Point* points, int n, float pos, float g, float q, int bandType);
    // Applies the configuration of that id (the last one added wins), or the six-band layout.
    virtual void switchEqMode(int id);

    // Builds one configuration per known value name of the "EQ Mode" parameter, then applies
    // its default value. Without a parameter nothing is built and the next draw tries again.
    void initializeFilterConfigurations();
    void addFilterConfigurationForName(int id, const char* modeName);

    // --- read-outs for tests and the skin editor ----------------------------------------------
    int getBandCount() const { return bandCount; }
    int getBandType(int band) const { return band >= 0 && band < kMaxBands ? bandType[band] : -1; }
    int getCurrentMode() const { return currentMode; }
    int getSelection() const { return selection; }
    bool isWidthDrag() const { return widthDrag; }
    bool isFilterConfigurationReady() const { return isFilterConfigurationInitialized; }
    int getNumConfigurations() const { return static_cast<int>(configurations.size()); }
    const FilterConfiguration* getConfiguration(int i) const
    {
        return i >= 0 && i < getNumConfigurations() ? configurations[static_cast<std::size_t>(i)] : nullptr;
    }
    int getPointCount() const { return pointCount; }
    const QZ_Point* getCurve() const { return curve; }
    float getScaleX() const { return sX; }
    float getScaleY() const { return sY; }
    float getMeterValue(int port) const;
    // Ports: bandPorts frequencies, gains and widths, the output gain, the same again as
    // meters, then "EQ Mode" (8 for this view, fewer for the fixed views).
    int getNumMainPorts() const { return 3 * bandPorts + 1; }
    int getEqModePort() const { return 2 * getNumMainPorts(); }
    float getMeterLineWidth() const { return MeterLineWidth; }
    float getFillEQAlpha() const { return FillEQAlpha; }

    // The copy/paste store of the 25 main values, shared by every instance.
    static float* scrapbook();
    // The mode-name tables: 0 filled while the configurations are built, 1 by the context menu.
    static const char* modeName(int table, int row);
    static int modePosition(int table, int row);

protected:
    // For the fixed views: the members only; the derived view names itself and makes its ports.
    QZ_View_GenericEQ_View(QZ_ViewMan* viewMan, const QZ_Rect& bounds, int bandPorts);

    virtual void updateScale();
    // The meter value a port from getNumMainPorts() on stores, or null.
    float* meterValuePointer(int port);
    // The copy/paste store the menu's copy and paste use (getNumMainPorts() values).
    virtual float* scrapbookValues();
    // The selection that stands for the output-gain handle.
    virtual int outputGainSelection() const { return bandCount; }
    // The EQ-mode part of the context menu; answers the number of mode items.
    virtual int buildModeMenu();
    // The separator that opens the mode part, when the "EQ Mode" port is connected: answers its
    // parameter, or null with nothing added.
    const QZ_ParameterInfo* beginModeMenu();
    // The ports from getNumMainPorts() up to `end` (not included) take the core's live values.
    void pollPorts(int end);
    // Clips to the bounds (popClip ends it), then the background graphic, fill and border.
    void beginDrawing(QZ_Context* context);
    // The context menu: copy, paste, clear and the modes; answers the menu's result.
    bool runContextMenu(const QZ_Point& point);
    void ensureCurveBuffers(int n);
    // Rebuilds the curve from the baseline and the bands' values into `curve`.
    void buildCurve(float baseline, const float* freqs, const float* gains, const float* widths, QZ_Point* fillTarget,
                    QZ_Context* context);
    void strokeCurve(QZ_Context* context);
    void drawBandHandle(QZ_Context* context, int band, float mid);
    void drawOutputGainHandle(QZ_Context* context, float mid);
    void dragTo(const QZ_Point& point);
    // Values of the "EQ Mode" parameter as they are offered: at most the table's rows.
    int modeValueCount(const QZ_ParameterInfo* parameter) const;

    float frequency[kMaxBands] = {};
    float gain[kMaxBands] = {};
    float width[kMaxBands] = {};
    // Until a mode is applied the six-band layout stands.
    std::int32_t bandType[kMaxBands] = {2, 0, 0, 0, 0, 4, 0, 0};
    float outputGain = 0.0f;
    float meterFrequency[kMaxBands] = {};
    float meterGain[kMaxBands] = {};
    float meterWidth[kMaxBands] = {};
    std::int32_t bandCount = 6;
    float meterOutputGain = 0.0f;
    std::int32_t selection = -1;
    bool widthDrag = false;
    float margin = 10.0f;
    QZ_Point handleSize[kMaxBands];
    QZ_Point outputGainHandleSize{20.0f, 20.0f};
    QZ_Point* curve = nullptr;
    std::int32_t pointCount = 0;
    QZ_Point* scratch = nullptr;
    QZ_Point outputGainTriangle[3] = {{0.0f, 0.5f}, {1.0f, 0.0f}, {1.0f, 1.0f}};
    std::int32_t currentMode = -1;
    float sX = kDesignWidth;
    float sY = kDesignHeight;
    bool isFilterConfigurationInitialized = false;
    std::vector<FilterConfiguration*> configurations;
    float MeterLineWidth = 1.0f;
    float FillEQAlpha = 0.25f;
    float lastMouseY = 0.0f;
    // Bands per port group: frequency port b, gain port bandPorts + b, width 2 x bandPorts + b.
    std::int32_t bandPorts = kMaxBands;
};
