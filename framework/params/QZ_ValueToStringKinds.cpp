// The value formatters of each kind.
#include "QZ_ValueToStringKinds.h"

#include "QZ_STD.h"
#include "QZ_SaturatedInt.h"
#include "QZ_Types.h"
#include "QZ_ValueFormatTable.h"

#include <cmath>

namespace
{
bool isIntegerType(const QZ_ParameterInfo* record)
{
    return record->baseType() == k_integer;
}

// Meta parameters take the float path in every formatter here.
bool isFloatType(const QZ_ParameterInfo* record)
{
    return record->baseType() == k_float || record->baseType() == k_meta;
}

// Integer, float and meta values with somewhere to write them; the rest goes to the base.
bool isNumber(const QZ_ParameterInfo* record, const float* value, char* text, int capacity)
{
    return record && value && text && capacity > 0 && (isIntegerType(record) || isFloatType(record));
}
} // namespace

// Keeps a reference to the format, not a copy, so the format must outlive the formatter; the
// constructors below pass constants that last as long as the program.
QZ_UnitValueToStringObject::QZ_UnitValueToStringObject(const char* inName, const QZ_UnitFormat& format)
    : QZ_ValueToStringObject(inName), unit(format)
{
}

// Tries the thousands form first, then the integer form, the fine form and last the float form
// chosen by size. A float hertz value of 1500 gives "1.50kHz", 440 gives "440Hz" and 5.25 gives
// "5.25Hz".
void QZ_UnitValueToStringObject::valueToString(QZ_IValueFormatterOwner* owner, const QZ_ParameterInfo* record,
                                               const float* value, char* text, int capacity)
{
    // Past this check the value and text pointers are not null and the type is integer, float or
    // meta.
    if (!isNumber(record, value, text, capacity))
        return QZ_ValueToStringObject::valueToString(owner, record, value, text, capacity);
    const double v = *value;
    const bool integer = isIntegerType(record);
    // Integers compare after rounding, so 999.6 counts as 1000 and shows "1.00kHz" instead of
    // "1000Hz".
    if (unit.thousandsFormat && (integer ? QZ_roundedValue(v) >= 1000 : v >= 1000.0))
        QZ_STD::snprintf(text, capacity, unit.thousandsFormat, v * 0.001);
    else if (integer)
        QZ_STD::snprintf(text, capacity, unit.integerFormat, QZ_roundedValue(v));
    else if (unit.fineFormat && isFineAdjusting(owner))
        QZ_STD::snprintf(text, capacity, unit.fineFormat, v);
    else
    {
        const double size = unit.absolute ? std::fabs(v) : v;
        int k = 0;
        // Moves on while the size is below the threshold and a next format exists. Percent has no
        // third format, so 4.2 stops at the second and shows "4.2%". The negated comparison also
        // sends NaN to the last format.
        while (k < 2 && unit.floatFormats[k + 1] && !(size >= unit.thresholds[k]))
            ++k;
        QZ_STD::snprintf(text, capacity, unit.floatFormats[k], v);
    }
}

// An integer 4 shows "4:1", a float 4 shows "4.0 : 1".
QZ_RatioValueToStringObject::QZ_RatioValueToStringObject()
    : QZ_UnitValueToStringObject("ratio", QZ_ValueFormatTable::kRatio)
{
}
QZ_HertzValueToStringObject::QZ_HertzValueToStringObject()
    : QZ_UnitValueToStringObject("hertz", QZ_ValueFormatTable::kHertz)
{
}
// From 1000 on the text changes to seconds: 1500 gives "1.50s".
QZ_MsecValueToStringObject::QZ_MsecValueToStringObject()
    : QZ_UnitValueToStringObject("msec", QZ_ValueFormatTable::kMsec)
{
}
// The one unit kind with a fine format: 42.25 shows "42.25%" while fine-adjusting and "42%"
// otherwise.
QZ_PercentValueToStringObject::QZ_PercentValueToStringObject()
    : QZ_UnitValueToStringObject("percent", QZ_ValueFormatTable::kPercent)
{
}
// Compares the absolute value, so -12.34 gets the same single decimal as 12.34 and shows
// "-12.3dB".
QZ_DBValueToStringObject::QZ_DBValueToStringObject()
    : QZ_UnitValueToStringObject("dbval", QZ_ValueFormatTable::kDB)
{
}
QZ_IpsValueToStringObject::QZ_IpsValueToStringObject()
    : QZ_UnitValueToStringObject("ips", QZ_ValueFormatTable::kIps)
{
}

void QZ_MixValueToStringObject::valueToString(QZ_IValueFormatterOwner* owner, const QZ_ParameterInfo* record,
                                              const float* value, char* text, int capacity)
{
    if (!isNumber(record, value, text, capacity))
        return QZ_ValueToStringObject::valueToString(owner, record, value, text, capacity);
    const double v = *value;
    const int r = QZ_roundedValue(v);
    // The tolerance lets a value such as 24.999 still show as whole numbers; fine-adjusting always
    // shows two decimals.
    if (!isFineAdjusting(owner) && std::fabs(v - r) <= 0.005)
        QZ_STD::snprintf(text, capacity, "%d : %d", 100 - r, r);
    else
        QZ_STD::snprintf(text, capacity, "%.2f : %.2f", 100.0 - v, v);
}

// Both sides are at full level in the middle, and moving away lowers only one: 50 gives "100 :
// 100", 75 gives "50 : 100", 25 gives "100 : 50".
void QZ_BalanceValueToStringObject::valueToString(QZ_IValueFormatterOwner* owner,
                                                  const QZ_ParameterInfo* record, const float* value,
                                                  char* text, int capacity)
{
    if (!isNumber(record, value, text, capacity))
        return QZ_ValueToStringObject::valueToString(owner, record, value, text, capacity);
    const double v = *value;
    const double left = std::fmin((100.0 - v) * 2.0, 100.0);
    const double right = std::fmin(v * 2.0, 100.0);
    if (isFineAdjusting(owner))
        QZ_STD::snprintf(text, capacity, "%.1f : %.1f", left, right);
    else
        QZ_STD::snprintf(text, capacity, "%d : %d", QZ_roundedValue(left), QZ_roundedValue(right));
}

QZ_BtnValueToStringObject::QZ_BtnValueToStringObject(const char* inName, const char* inOffText,
                                                     const char* inOnText)
    : QZ_ValueToStringObject(inName), offText(inOffText), onText(inOnText)
{
}

void QZ_BtnValueToStringObject::valueToString(QZ_IValueFormatterOwner* owner, const QZ_ParameterInfo* record,
                                              const float* value, char* text, int capacity)
{
    // Float and meta values go to the base formatter too, since the two texts apply to integer
    // parameters only.
    if (!isNumber(record, value, text, capacity) || !isIntegerType(record))
        return QZ_ValueToStringObject::valueToString(owner, record, value, text, capacity);
    // Truncation comes before the comparison, so 0.9 still selects the off text, and so does NaN.
    const char* chosen = QZ_truncatedValue(*value) > 0 ? onText : offText;
    // The texts come from callers and skins: a "%" in them is text, not a conversion.
    QZ_STD::snprintf(text, capacity, "%s", chosen ? chosen : "");
}

// Never reads the value, so a null value also gives empty text. Without a record or room to write,
// the text is left untouched.
void QZ_EmptyValueToStringObject::valueToString(QZ_IValueFormatterOwner* /*owner*/,
                                                const QZ_ParameterInfo* record, const float* /*value*/,
                                                char* text, int capacity)
{
    if (record && text && capacity > 0) text[0] = 0;
}

// Builds the chain around the generic formatter, which is the head callers receive and search
// from. A new kind has to be added to the list below to be found by name.
QZ_ValueToStringObject* QZ_createValueFormatters()
{
    auto* first = new QZ_ValueToStringObject("generic");
    // The three button formatters share one class and differ in name and texts; it keeps only the
    // text pointers, which string literals satisfy.
    QZ_ValueToStringObject* rest[] = {
        new QZ_RatioValueToStringObject,
        new QZ_HertzValueToStringObject,
        new QZ_MsecValueToStringObject,
        new QZ_PercentValueToStringObject,
        new QZ_MixValueToStringObject,
        new QZ_BalanceValueToStringObject,
        new QZ_DBValueToStringObject,
        new QZ_IpsValueToStringObject,
        new QZ_BtnValueToStringObject("onoff", "Off", "On"),
        new QZ_BtnValueToStringObject("onetwo", "1", "2"),
        new QZ_BtnValueToStringObject("bipolarUnipolar", "Bipolar", "Unipolar"),
        new QZ_EmptyValueToStringObject,
    };
    for (QZ_ValueToStringObject* formatter : rest)
        first->addSibling(formatter);
    return first;
}
