// The kinds of value formatter: each formats the types it handles and leaves the others to
// the base formatter. The unit kinds (ratio, hertz, msec, percent, dbval, ips) share one
// rule: the integer form of the rounded value, or the float form whose decimals fall with
// the size of the value. Thresholds compare the signed value for ratio, hertz, msec and
// percent, and the absolute value for dbval and ips.
#pragma once

#include "QZ_ValueToStringObject.h"

// The formats of one unit kind.
struct QZ_UnitFormat
{
    const char* integerFormat;   // of the rounded value
    double thresholds[2];        // descending; the value at or above threshold k takes floatFormats[k]
    const char* floatFormats[3]; // the last one below every threshold (null entries unused)
    bool absolute;               // compare |v|
    const char* thousandsFormat; // from 1000 on (the rounded value for integers): of v * 0.001; or null
    const char* fineFormat;      // float while fine-adjusting; or null
};

class QZ_UnitValueToStringObject : public QZ_ValueToStringObject
{
  public:
    void valueToString(QZ_IValueFormatterOwner* owner, const QZ_ParameterInfo* record, const float* value,
                       char* text, int capacity) override;

  protected:
    QZ_UnitValueToStringObject(const char* name, const QZ_UnitFormat& format);

  private:
    const QZ_UnitFormat& unit;
};

class QZ_RatioValueToStringObject : public QZ_UnitValueToStringObject
{
  public:
    QZ_RatioValueToStringObject();
};

class QZ_HertzValueToStringObject : public QZ_UnitValueToStringObject
{
  public:
    QZ_HertzValueToStringObject();
};

class QZ_MsecValueToStringObject : public QZ_UnitValueToStringObject
{
  public:
    QZ_MsecValueToStringObject();
};

class QZ_PercentValueToStringObject : public QZ_UnitValueToStringObject
{
  public:
    QZ_PercentValueToStringObject();
};

class QZ_DBValueToStringObject : public QZ_UnitValueToStringObject
{
  public:
    QZ_DBValueToStringObject();
};

class QZ_IpsValueToStringObject : public QZ_UnitValueToStringObject
{
  public:
    QZ_IpsValueToStringObject();
};

// "75 : 25": the two shares of a mix, as whole numbers unless fractional or fine-adjusting.
class QZ_MixValueToStringObject : public QZ_ValueToStringObject
{
  public:
    QZ_MixValueToStringObject() : QZ_ValueToStringObject("mix") {}
    void valueToString(QZ_IValueFormatterOwner* owner, const QZ_ParameterInfo* record, const float* value,
                       char* text, int capacity) override;
};

// "50 : 100": left and right levels of a balance, each capped at 100.
class QZ_BalanceValueToStringObject : public QZ_ValueToStringObject
{
  public:
    QZ_BalanceValueToStringObject() : QZ_ValueToStringObject("balance") {}
    void valueToString(QZ_IValueFormatterOwner* owner, const QZ_ParameterInfo* record, const float* value,
                       char* text, int capacity) override;
};

// Two texts for integer parameters: the first for values of 0 or below, the second above 0
// (truncated). The texts are not owned and must outlive the formatter.
class QZ_BtnValueToStringObject : public QZ_ValueToStringObject
{
  public:
    QZ_BtnValueToStringObject(const char* name, const char* offText, const char* onText);
    void valueToString(QZ_IValueFormatterOwner* owner, const QZ_ParameterInfo* record, const float* value,
                       char* text, int capacity) override;

  private:
    const char* offText;
    const char* onText;
};

// Shows nothing.
class QZ_EmptyValueToStringObject : public QZ_ValueToStringObject
{
  public:
    QZ_EmptyValueToStringObject() : QZ_ValueToStringObject("empty") {}
    void valueToString(QZ_IValueFormatterOwner* owner, const QZ_ParameterInfo* record, const float* value,
                       char* text, int capacity) override;
};

// The thirteen formatters the controls registrar registers, in order: "generic", "ratio",
// "hertz", "msec", "percent", "mix", "balance", "dbval", "ips", "onoff", "onetwo",
// "bipolarUnipolar", "empty". The first is returned; the others are its siblings, so
// findByName on it finds every one. The caller owns the chain (deleting the first deletes all).
QZ_ValueToStringObject* QZ_createValueFormatters();
