// A text in the editor (skin type "Label"): a fixed text from the skin, the text of a text
// parameter (edited in place by a double click), or, as a metadata display, the current
// preset's metadata texts gathered from six text parameters of the core module. A label can
// also be another control's automatic caption (its parent label): presses on it go to that
// control. Texts of text parameters longer than 32 bytes live in an owned long-text buffer,
// drawn word-wrapped. GUI thread only.
#pragma once

#include "QZ_FontControl.h"
#include "QZ_TextLabel.h"
#include "QZ_View_ControlsRegistrar.h"

#include <cstdint>

class QZ_View_Label : public QZ_FontControl, public QZ_TextLabel
{
public:
    static constexpr int kTextCapacity = 256;
    // Texts of text parameters above this size use the long-text buffer.
    static constexpr int kShortTextLimit = 32;
    static constexpr int kMetaTextCapacity = 4096;
    // The metadata pane follows its text by at most this many pixels per tick.
    static constexpr float kMaxHeightStep = 16.0f;
    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* bounds);
    // Whether the control is a label (its type record is the label's).
    static bool isLabel(const QZ_ViewControl* control);

    QZ_View_Label(QZ_ViewMan* viewMan, const QZ_Rect& bounds);
    ~QZ_View_Label() override;

    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override;
    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    void connectParameterPort(int port, QZ_ParameterInfo* parameter) override;
    void setParameterValue(int port, float* value) override;
    void mouseDoubleClick(const QZ_Point& point, int modifiers) override;
    bool mouseDown(const QZ_Point& point, int modifiers) override;
    void mouseDrag(const QZ_Point& point) override;
    void mouseUp(const QZ_Point& point) override;
    bool keyDown(int key, int modifiers) override;
    void timer() override;
    bool handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry) override;
    int buildEditMenu(const QZ_Point& point, bool standalone) override;
    void draw(QZ_Context* context) override;
    QZ_ViewControl* getControlInPoint(const QZ_Point& point, bool trace, QZ_ViewControl* candidate) override;
    QZ_ViewControl* clone(bool siblings, QZ_ViewControl* newParent, float dx, float dy) override;
    void writeControl(std::FILE* file) override;
    void setProperty(const char* name, int id, const char* value) override;
    int getProperties(QZ_PropertyDescriptor* table) override;

    virtual bool isParentLabel() const { return parentLabel; }
    void setParentLabel(bool on) override { parentLabel = on; }
    // While set, the skin's "labeltext" is ignored (a knob's menu names stay).
    virtual void setKeepText(bool on) { keepText = on; }
    // Keeps up to 255 characters, made skin-safe; invalidates the label.
    void setText(const char* newText) override;
    // The short text (never the long text).
    const char* getText() const override { return text; }
    // A fixed text of any length (a notice, say) into the long-text buffer, drawn wrapped; the
    // short text keeps its first 255 characters. Invalidates the label.
    void setLongText(const char* newText);
    // The height the label's text takes wrapped at `width` (GUI units), in its font.
    float wrappedTextHeight(QZ_Context* context, float width);
    // The step from one wrapped line to the next: one and a half font sizes.
    float getLineHeight() const;
    void setFontSize(float newSize) override { QZ_FontControl::setFontSize(newSize); }
    bool isPlainLabel() const override { return isLabel(this); }
    // Gathers the preset's metadata texts into the long text and invalidates.
    virtual void updateMetaText();

    const char* getLongText() const { return longText; }
    std::int32_t getLongTextSize() const { return longTextSize; }
    float getFittedHeight() const { return fittedHeight; }
    bool isMetaDisplay() const { return metaDisplay; }
    bool isClickThrough() const { return clickThrough; }
    bool isFitTextToRect() const { return fitTextToRect; }
    bool hasShadowFlag() const { return hasShadow; }
    bool isPassingToParent() const { return passToParent; }

    // Cuts the text to fit `limit` pixels as measured by the context, ending it with "...";
    // a text that fits stays. Never removes more than the text has.
    static void fitWithDots(QZ_Context* context, char* text, int capacity, float limit);

protected:
    // Makes the long-text buffer at least `bytes` large (zeroed when new).
    void reserveLongText(int bytes);
    bool isTextPortConnected();

    char text[kTextCapacity] = {};
    bool parentLabel = false;
    bool keepText = false;
    bool passToParent = false;
    bool metaDisplay = false;
    bool hasShadow = false;
    std::int32_t longTextSize = 0;
    char* longText = nullptr;
    std::int32_t longTextCapacity = 0;
    float fittedHeight = 0.0f;
    bool clickThrough = false;
    bool fitTextToRect = false;
};
