// The value display of the skin (type "Display"): the value of an integer parameter as its
// name, or as a graphic, edited by a value menu, by stepping ("iterate"), by vertical mouse
// travel for large ranges and by the wheel. On a parameter-reference parameter it is the
// modulation-matrix selector: its menu lists the modulation targets by module, and a beam
// dragged from it onto a control picks that control's parameter. It can switch a client
// pane's layer to its value and draw a meter parameter as a graphic. GUI thread only: the
// beam state is shared by every display of the process (one beam at a time).
#pragma once

#include "QZ_FontControl.h"
#include "QZ_View_ControlsRegistrar.h"

#include <cstdint>

class QZ_View_Display : public QZ_FontControl
{
public:
    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* bounds);
    // Ranges below this many steps get the value items in the context menu.
    static constexpr int kMaxMenuRange = 40;
    // Ranges above this many steps are edited by mouse travel.
    static constexpr int kMinTravelRange = 49;
    // Menu commands address a value by the high 16 bits: more names could not be chosen.
    static constexpr int kMaxValueNames = 65536;
    static constexpr int kValueCommand = 23;
    static constexpr int kMaxNormedMouseTravel = 100;

    QZ_View_Display(QZ_ViewMan* viewMan, const QZ_Rect& bounds);
    // Frees the value names; a display going away in the middle of its beam ends it.
    ~QZ_View_Display() override;

    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override;
    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    void connectParameterPort(int port, QZ_ParameterInfo* parameter) override;
    void setParameterValue(int port, float* value) override;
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
    void drawOverlay(QZ_Context* context, QZ_Rect* rect) override;
    // The beam's area while this display drags one.
    QZ_Rect getPaintBounds() override;
    void copyStyleTo(QZ_ViewControl* other) override;
    void writeProperties(std::FILE* file) override;
    void setProperty(const char* name, int id, const char* value) override;
    int getProperties(QZ_PropertyDescriptor* table) override;
    bool isMidiLearnable() const override { return true; }

    // Adds the value items to the menu being built; the number of the checked item, or 0.
    virtual int buildValueMenu();
    // Builds and runs the menu of modulation targets grouped by module.
    virtual void buildTargetMenu(const QZ_Point& point);
    // The area the beam paints; `reset` starts it anew from this display's bounds.
    virtual void updateBeamRect(bool reset);
    virtual void drawBeamLine(QZ_Context* context, float x1, float y1, float x2, float y2);
    virtual void drawBeamTarget(QZ_Context* context, float x, float y);

    // The name of the shown value; null without names or outside the range.
    const char* getValueName() const;
    // The text the display draws (empty when it draws none).
    void getDisplayText(char* out, int capacity) const;
    float getShownValue() const { return value; }
    float getMinimum() const { return minimum; }
    float getMaximum() const { return maximum; }
    std::int32_t getValueNameCount() const { return valueNameCount; }
    bool isIterate() const { return iterate; }
    bool isInvisibleDefault() const { return invisibleDefault; }
    bool isBeamDragging() const { return beamDragging; }
    bool hasMouseTravel() const { return mouseTravel; }
    std::int32_t getNormedMouseTravel() const { return normedMouseTravel; }
    QZ_ViewControl* getClientPane() const { return clientPane; }
    void setClientPane(QZ_ViewControl* pane) { clientPane = pane; }
    float getMeterValue() const { return meterValue; }
    // The process-wide beam state.
    static const QZ_Rect& getBeamRect();
    static QZ_ViewControl* getBeamTarget();

protected:
    enum class PressMode
    {
        kNone,
        kTravel,
        kIterate,
        kBeam
    };
    bool isIntegerParameter() const;
    bool isReferenceParameter() const;
    // The record a beam target offers: port 2 of a display, port 0 of anything else.
    static QZ_ParameterInfo* beamRecordOf(QZ_ViewControl* control);
    // Switches the client pane to layer k when it has it and shows another; true when it did.
    bool showPaneLayer(int k);
    void freeValueNames();
    void dragBeam(const QZ_Point& point);
    void dragTravel(const QZ_Point& point);
    void paintValue(const QZ_Point& point);
    void endBeam();
    // The value one step on, wrapping to the minimum past the maximum.
    float nextIterateValue() const;
    // Skin values that the travel divides by stay within the descriptor range.
    void limitSettings();

    bool mouseTravel = false;
    bool iterate = false;
    bool invisibleDefault = false;
    bool beamDragging = false;
    bool menuUpsideDown = false;
    bool sortMenuAlphabetically = false;
    float minimum = 0.0f;
    float maximum = 16.0f;
    float defaultValue = 0.0f;
    float value = 0.0f;
    char (*valueNames)[32] = nullptr;
    std::int32_t valueNameCount = 0;
    float meterValue = 0.0f;
    float meterMinimum = 0.0f;
    float meterMaximum = 0.0f;
    QZ_ViewControl* clientPane = nullptr;
    float beamEndX = 0.0f;
    float beamEndY = 0.0f;
    float beamStartX = 0.0f;
    float beamStartY = 0.0f;
    std::int32_t normedMouseTravel = 0;
    bool overlayHidden = false;
    PressMode pressMode = PressMode::kNone;
    QZ_Point travelOrigin;
};
