// The kinds of value formatter: each overrides valueToString for the types it handles and
// leaves the others to the base formatter. Thresholds compare the signed value for ratio,
// hertz, msec and percent, and the absolute value for dbval and ips.
#pragma once

#include "QZ_ValueToStringObject.h"

// Declares a kind whose constructor gives it its name.
#define QZ_VALUE_FORMATTER_KIND(Class, kindName)                                                                     \
    class Class : public QZ_ValueToStringObject                                                                      \
    {                                                                                                                \
    public:                                                                                                          \
        Class() : QZ_ValueToStringObject(kindName) {}                                                                \
        void valueToString(QZ_IValueFormatterOwner* owner, const QZ_ParameterInfo* record, const float* value,       \
                           char* text, int capacity) override;                                                      \
    };

QZ_VALUE_FORMATTER_KIND(QZ_RatioValueToStringObject, "ratio")
QZ_VALUE_FORMATTER_KIND(QZ_HertzValueToStringObject, "hertz")
QZ_VALUE_FORMATTER_KIND(QZ_MsecValueToStringObject, "msec")
QZ_VALUE_FORMATTER_KIND(QZ_PercentValueToStringObject, "percent")
QZ_VALUE_FORMATTER_KIND(QZ_MixValueToStringObject, "mix")
QZ_VALUE_FORMATTER_KIND(QZ_BalanceValueToStringObject, "balance")
QZ_VALUE_FORMATTER_KIND(QZ_DBValueToStringObject, "dbval")
QZ_VALUE_FORMATTER_KIND(QZ_IpsValueToStringObject, "ips")

#undef QZ_VALUE_FORMATTER_KIND

// Two texts for integer parameters: the first for values of 0 or below, the second above 0
// (truncated). The texts are not owned and must outlive the formatter.
class QZ_BtnValueToStringObject : public QZ_ValueToStringObject
{
public:
    QZ_BtnValueToStringObject(const char* name, const char* offText, const char* onText);
    void valueToString(QZ_IValueFormatterOwner* owner, const QZ_ParameterInfo* record, const float* value, char* text,
                       int capacity) override;

private:
    const char* offText;
    const char* onText;
};

// Shows nothing.
class QZ_EmptyValueToStringObject : public QZ_ValueToStringObject
{
public:
    QZ_EmptyValueToStringObject() : QZ_ValueToStringObject("empty") {}
    void valueToString(QZ_IValueFormatterOwner* owner, const QZ_ParameterInfo* record, const float* value, char* text,
                       int capacity) override;
};

// The thirteen formatters the controls registrar registers, in order: "generic", "ratio",
// "hertz", "msec", "percent", "mix", "balance", "dbval", "ips", "onoff", "onetwo",
// "bipolarUnipolar", "empty". The first is returned; the others are its siblings, so
// findByName on it finds every one. The caller owns the chain (deleting the first deletes all).
QZ_ValueToStringObject* QZ_createValueFormatters();
