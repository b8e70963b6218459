// Named value formatters: a GUI control shows its parameter's value through the formatter its
// skin names ("hertz", "msec", "percent" ...). Each turns one value of one parameter record
// into a short text with the unit, choosing the decimals by the size of the value. The base
// formatter ("generic") handles every type and is the fallback of the kinds for the types
// they do not handle. The view manager's controls registrar creates and owns them (they hang
// in one tree, searched by name); controls call them on the GUI thread with the view manager
// as owner. The text buffer belongs to the caller, which gives its capacity.
#pragma once

#include "QZ_Object.h"

class QZ_IValueFormatterOwner;
struct QZ_ParameterInfo;

class QZ_ValueToStringObject : public QZ_Tree
{
  public:
    // A null name keeps "noSetATValueToStringObject"; longer names are cut at 31 characters.
    explicit QZ_ValueToStringObject(const char* name = nullptr);

    // This formatter when the first 32 characters of the names are equal, else the search in
    // its first child, else in its next sibling, depth first.
    QZ_Tree* findByName(const char* name) override;
    const char* typeName() const override { return name; }

    virtual bool acceptsParameter(const QZ_ParameterInfo* /*record*/) { return true; }
    // Writes nothing without a record. The owner may be null (no provider, no fine adjustment).
    virtual void valueToString(QZ_IValueFormatterOwner* owner, const QZ_ParameterInfo* record,
                               const float* value, char* text, int capacity);

    const char* getName() const { return name; }

  protected:
    // Fine adjustment: the focused control's mouse-modifier bit 0.
    static bool isFineAdjusting(QZ_IValueFormatterOwner* owner);

    char name[32] = "noSetATValueToStringObject";
};
