// What a value formatter needs of its owner, the view manager of an editor: the parameter
// provider (the view interface) to name the targets of parameter references, and the control
// that has the focus, whose mouse-modifier bit 0 marks fine adjustment. The GUI implements
// it; formatters only borrow it for one call, on the GUI thread.
#pragma once

class QZ_IParameterProvider;

class QZ_IFocusControl
{
  public:
    static constexpr int kFineAdjustment = 0x1;

    virtual ~QZ_IFocusControl() = default;
    virtual int getMouseModifiers() = 0;
};

class QZ_IValueFormatterOwner
{
  public:
    virtual ~QZ_IValueFormatterOwner() = default;
    // Null when there is none.
    virtual QZ_IParameterProvider* getParameterProvider() = 0;
    // Null when no control has the focus.
    virtual QZ_IFocusControl* getFocusControl() = 0;
};
