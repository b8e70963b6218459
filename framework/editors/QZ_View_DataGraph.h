// A display-only graph of data blocks the core produces (skin type "DataGraph"): an
// oscilloscope trace, a spectrum on a logarithmic frequency axis with frequency and decibel
// marks, level curves split in two colours by a meter value, or a cloud of points. The
// timer turns the block of the first connected source into a point list and renders it into
// an off-screen image with the process-wide trail effect ("Graph Mode": eco, fast, glow,
// fire, wind); the draw composites that image over an optionally blurred background.
// Blocks are read through the view interface and never trusted: every table and loop is
// bounded by the block's size and by the fixed tables below. GUI thread only; the graph mode,
// its preference item and the sample-rate warning counter are process-wide.
#pragma once

#include "QZ_FontControl.h"
#include "QZ_PreferenceItem.h"
#include "QZ_View_ControlsRegistrar.h"

#include <cstdint>

// The "Graph Mode" of one graph class, shared by all its instances: the mode, and the
// preference item offered (its option count fixed by the graph that asks first after one of
// the class went away). GUI thread only.
struct QZ_GraphModeState
{
    std::int32_t mode;
    QZ_PreferenceItem item;
    bool itemMade;
};

class QZ_View_DataGraph : public QZ_FontControl
{
public:
    static constexpr int kMaxPoints = 1024;
    static constexpr int kMaxColumns = 1024;
    // Frequency marks; the end marker takes the slot after the last mark.
    static constexpr int kMaxMarks = 32;
    static constexpr int kSpectrumBytes = 8200;
    static constexpr int kScopeBytes = 512;
    static constexpr int kLastBin = 1023;
    static constexpr int kNumGraphModes = 5;
    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* bounds);

    enum Port
    {
        kPortValue = 0,
        kPortOscilloscope = 1,
        kPortDoUpdate = 2,
        kPortSpectrum = 3,
        kPortBlur = 4,
        kPortMeterValue = 5,
        kPortPoints = 6,
    };

    QZ_View_DataGraph(QZ_ViewMan* viewMan, const QZ_Rect& bounds);
    ~QZ_View_DataGraph() override;
    QZ_View_DataGraph(const QZ_View_DataGraph&) = delete;
    QZ_View_DataGraph& operator=(const QZ_View_DataGraph&) = delete;

    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    // A spectrum parameter whose block is not 8200 bytes is refused.
    void connectParameterPort(int port, QZ_ParameterInfo* parameter) override;
    // The graph's ports carry no editable value: one dummy float for all.
    float* getValuePointer(int port) override;
    void setParameterValue(int port, float* value) override;
    // The context click offers the graph modes; other presses only redraw.
    bool mouseDown(const QZ_Point& point, int modifiers) override;
    void mouseWheel(float amount, int modifiers) override;
    void timer() override;
    bool handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry) override;
    int buildEditMenu(const QZ_Point& point, bool standalone) override;
    void draw(QZ_Context* context) override;
    void boundsChanged() override;
    void writeControl(std::FILE* file) override;
    void setProperty(const char* name, int id, const char* value) override;
    int getProperties(QZ_PropertyDescriptor* table) override;

    void getPreferenceItems(QZ_PreferenceItemList* list) override;
    void preferenceChanged(const char* key, const char* value) override;
    bool isPreferenceRegistered(const char* /*name*/) override { return true; }

    // The y table, the images' sizes and a new frame, after the bounds changed.
    virtual void updateLayout();
    virtual void buildPoints();
    virtual void renderImage();
    virtual void drawBackground(QZ_Context* context);
    virtual void drawMarks(QZ_Context* context);

    // dB of a bin power: 6.0377364 x fast log2 of its magnitude; -120 below 0.00001.
    static float levelOf(float power);
    // The process-wide graph mode (0 eco … 4 wind) and the names of the modes.
    static int getGraphMode();
    static void setGraphMode(int mode);
    static const char* graphModeName(int mode);
    using ModeName = char[32];
    static const ModeName* graphModeNames();

    // --- read-outs for tests -------------------------------------------------------------------
    int getSource() const { return source; }
    int getPointCount() const { return pointCount; }
    const QZ_Point* getPoints() const { return points; }
    bool arePointsLines() const { return pointsAreLines != 0; }
    int getSplit() const { return split; }
    int getMarkCount() const { return markCount; }
    int getMarkX(int i) const { return i >= 0 && i <= kMaxMarks ? markX[i] : -1; }
    float getMarkFrequency(int i) const { return i >= 0 && i < kMaxMarks ? markFrequency[i] : 0.0f; }
    float getLevel(int column) const { return column >= 0 && column < kMaxColumns ? level[column] : 0.0f; }
    float getEndFrequency() const { return endFrequency; }
    float getMeterValue() const { return meterValue; }
    float getYTable(int v) const { return v >= 0 && v < 256 ? yTable[v] : 0.0f; }
    QZ_Context* getImage() const { return image; }

protected:
    // For graphs of another class: the members only, with that class's graph mode; the
    // derived graph names itself, makes its ports and sets the port and colour numbers below.
    QZ_View_DataGraph(QZ_ViewMan* viewMan, const QZ_Rect& bounds, QZ_GraphModeState* classMode);

    // Whether the context menu and the preference offer all five modes (else three).
    virtual bool offersAllModes() const { return isOscilloscopeConnected(); }
    // Whether the glow, fire and wind trails work on the pixels (else a fade and a smear).
    virtual bool usesPixelTrails() const { return isOscilloscopeConnected(); }
    virtual void drawWithoutImage(QZ_Context* context);
    // Makes the image when missing, reads the class's graph mode preference and applies its
    // trail; false when there is no image to draw into.
    bool prepareImage();
    // The alpha mask graphic, copied once per size, applied to the image.
    void applyAlphaMask();
    void buildScope(const std::uint8_t* block);
    void buildSpectrum(const QZ_ParameterInfo* parameter);
    void buildLevelCurves(const QZ_ParameterInfo* parameter);
    void buildPointCloud(const QZ_ParameterInfo* parameter);
    // The block of a connected port, or null.
    const void* blockOf(int port);
    void applyTrails();
    void strokePoints(QZ_Context* context, int first, int count, QZ_Colour* colour);
    float liveValue(int port);
    bool isOscilloscopeConnected() const;
    QZ_Context* makeImage(int w, int h);

    float minDB = -24.0f;
    float rangeDB = 48.0f;
    float startFrequency = 50.0f;
    float endFrequency = 21000.0f;
    std::int32_t markCount = 1;
    float markFrequency[kMaxMarks] = {};
    std::int32_t markX[kMaxMarks + 1] = {};
    std::int32_t source = 0;
    std::int32_t changeCountdown = 0;
    std::int32_t renderCountdown = 0;
    float yTable[256] = {};
    float LineWidthNormal = 1.0f;
    float LineWidthThick = 1.0f;
    float meterValue = -24.0f;
    float level[kMaxColumns] = {};
    std::int32_t pointCount = 0;
    QZ_Point points[kMaxPoints];
    std::int32_t pointsAreLines = 1;
    std::int32_t split = 0;
    QZ_Context* image = nullptr;
    QZ_Context* maskCopy = nullptr;
    QZ_Context* backgroundImage = nullptr;
    QZ_Context* backgroundGraphicImage = nullptr;
    QZ_Graphic* maskSource = nullptr;
    float dummyValue = 0.0f;
    QZ_GraphModeState* modeState = nullptr;
    // Port and colour numbers the shared drawing and timer use (-1: the class has none).
    std::int32_t portDoUpdate = kPortDoUpdate;
    std::int32_t portBlur = kPortBlur;
    std::int32_t portMeter = kPortMeterValue;
    std::int32_t colourBackground = 0;
    std::int32_t colourBorder = 1;
};
