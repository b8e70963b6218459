// The overlay pane shown while the user assigns MIDI controllers (skin type
// "MidiLearnPane"). While it is visible a press on a control below it starts MIDI learn for
// that control's parameter instead of operating it, a double click removes the control's
// assignments, and racks and layer selectors marked "throughMidiLearn" stay usable through
// it. It dims the editor with its background (the usable layer selectors show through with
// soft edges) and lets every learnable control draw its learn state on top. It re-reads the
// MIDI-assignment map when the core announces a change. GUI thread only.
#pragma once

#include "QZ_View_ControlsRegistrar.h"
#include "QZ_View_Pane.h"

#include <cstdint>
#include <memory>

class QZ_Colour;

// What the editor and other panes may ask of a MIDI-learn pane.
class QZ_View_IMidiLearnPane
{
public:
    virtual ~QZ_View_IMidiLearnPane() = default;
    virtual void setClickThrough(bool on) = 0;
    virtual bool isClickThrough() const = 0;
    virtual QZ_ViewControl* getControlInPoint(const QZ_Point& point, bool trace, QZ_ViewControl* candidate) = 0;
    virtual int getOverlayLevel() const = 0;
};

class QZ_View_MidiLearnPane : public QZ_View_Pane, public QZ_View_IMidiLearnPane
{
public:
    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* bounds);

    static constexpr int kOverlayLevel = 30;
    static constexpr int kPollTicks = 25;
    // Ticks that rebuild the list and images after a press, drag or wheel, and after a map
    // change message.
    static constexpr int kActionRedrawTicks = 30;
    static constexpr int kMessageRedrawTicks = 5;

    QZ_View_MidiLearnPane(QZ_ViewMan* viewMan, const QZ_Rect& bounds);
    ~QZ_View_MidiLearnPane() override;

    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override;
    void receiveCom(const char* subject, const char* body) override;
    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    void mouseDoubleClick(const QZ_Point& point, int modifiers) override;
    bool mouseDown(const QZ_Point& point, int modifiers) override;
    void mouseDrag(const QZ_Point& point) override;
    void mouseUp(const QZ_Point& point) override;
    void mouseWheel(float amount, int modifiers) override;
    void timer() override;
    bool handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry) override;
    void draw(QZ_Context* context) override;
    void setVisible(bool on, std::uint32_t layers, bool siblings) override;
    void setProperty(const char* name, int id, const char* value) override;
    int getProperties(QZ_PropertyDescriptor* table) override;
    // The skin's "Background" graphic is the pane's background graphic.
    void setGraphicByName(QZ_Graphic* graphic, const char* slotName) override;

    // --- QZ_View_IMidiLearnPane -------------------------------------------------------------------
    void setClickThrough(bool on) override { clickThrough = on; }
    bool isClickThrough() const override { return clickThrough; }
    QZ_ViewControl* getControlInPoint(const QZ_Point& point, bool trace, QZ_ViewControl* candidate) override
    {
        return QZ_View_Pane::getControlInPoint(point, trace, candidate);
    }
    int getOverlayLevel() const override { return QZ_View_Pane::getOverlayLevel(); }

    // The control below the pane at that point (the pane's own area lets the search through).
    QZ_ViewControl* findControlBelow(const QZ_Point& point);
    // The visible controls below the pane that are topmost at their centre.
    void refreshLearnableControls();

    // --- state for tests ----------------------------------------------------------------------------
    const QZ_ViewControlList& getLearnableControls() const { return learnableControls; }
    int getRedrawCountdown() const { return redrawCountdown; }
    int getLastWriteCount() const { return lastWriteCount; }
    int getPollPhase() const { return pollPhase; }
    float getClickThroughAlpha() const { return clickThroughAlpha; }
    bool isGeneralLinkHidden() const { return generalLinkHidden; }
    QZ_ViewControl* getDragTarget() const { return dragTarget; }
    QZ_Context* getBackgroundImage() const { return backgroundImage.get(); }
    QZ_Context* getMaskImage() const { return maskImage.get(); }

protected:
    static bool isOfType(const QZ_ViewControl* control, const char* typeName);
    // Control links and buttons drive all their parameters from one controller.
    static bool drivesSeveralTogether(const QZ_ViewControl* control);
    QZ_ViewControl* findInRoot(const char* controlName) const;
    void rereadMap(int writeCount);
    void rebuildImages(int w, int h);

    std::int32_t lastWriteCount = -1;
    std::int32_t pollPhase = 0;
    QZ_ViewControlList learnableControls;
    std::int32_t redrawCountdown = 0;
    bool generalLinkHidden = false;
    QZ_ViewControl* dragTarget = nullptr;
    float clickThroughAlpha = 0.5f;
    std::unique_ptr<QZ_Colour> greyColour;
    std::unique_ptr<QZ_Context> maskImage;
    std::unique_ptr<QZ_Context> backgroundImage;
    bool rebuildImage = true;
    std::int32_t cachedArea = 0;
    float cachedAlpha = 0.0f;
};
