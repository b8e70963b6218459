// What the view manager and every view control need of a text label (skin type "Label"):
// the automatic caption of a control, the fallback skin's message lines and the inspector's
// effect names. The label itself is a control of the controls layer, which implements this.
// GUI thread only.
#pragma once

class QZ_TextLabel
{
public:
    // Keeps up to 255 characters, made skin-safe; invalidates the label.
    virtual void setText(const char* newText) = 0;
    // The short text (never the long text).
    virtual const char* getText() const = 0;
    virtual void setParentLabel(bool on) = 0;
    virtual void setFontSize(float newSize) = 0;
    // Whether the control is a label itself rather than a control with a type of its own that
    // builds on one.
    virtual bool isPlainLabel() const = 0;

protected:
    ~QZ_TextLabel() = default;
};
