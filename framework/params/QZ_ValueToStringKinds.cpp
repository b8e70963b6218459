#include "QZ_ValueToStringKinds.h"

#include "QZ_STD.h"
#include "QZ_Types.h"

#include <cmath>

namespace
{
bool isIntegerType(const QZ_ParameterInfo* record)
{
    return record->baseType() == k_integer;
}

bool isFloatType(const QZ_ParameterInfo* record)
{
    return record->baseType() == k_float || record->baseType() == k_meta;
}

bool isUsable(const QZ_ParameterInfo* record, const float* value, char* text, int capacity)
{
    return record && value && text && capacity > 0;
}

// A value with a unit: the integer form of the rounded value, or the float form whose
// decimals the thresholds (descending) choose, the last format below every threshold.
struct UnitFormat
{
    const char* integerFormat;
    double thresholds[3];
    const char* floatFormats[4];
    bool absolute;
};

void formatWithUnit(const UnitFormat& f, const QZ_ParameterInfo* record, float v, char* text, int capacity)
{
    if (isIntegerType(record))
    {
        QZ_STD::snprintf(text, capacity, f.integerFormat, QZ_roundedValue(v));
        return;
    }
    const double size = f.absolute ? std::fabs(static_cast<double>(v)) : static_cast<double>(v);
    int k = 0;
    while (k < 3 && f.floatFormats[k + 1] && !(size >= f.thresholds[k]))
        ++k;
    QZ_STD::snprintf(text, capacity, f.floatFormats[k], static_cast<double>(v));
}

// hertz and msec: from 1000 on (the rounded value for integers) the larger unit.
void formatWithThousands(const char* largeFormat, const UnitFormat& small, const QZ_ParameterInfo* record, float v,
                         char* text, int capacity)
{
    const bool large = isIntegerType(record) ? QZ_roundedValue(v) >= 1000 : v >= 1000.0f;
    if (large)
        QZ_STD::snprintf(text, capacity, largeFormat, static_cast<double>(v) * 0.001);
    else
        formatWithUnit(small, record, v, text, capacity);
}
} // namespace

void QZ_RatioValueToStringObject::valueToString(QZ_IValueFormatterOwner* owner, const QZ_ParameterInfo* record,
                                                const float* value, char* text, int capacity)
{
    if (!isUsable(record, value, text, capacity) || !(isIntegerType(record) || isFloatType(record)))
        return QZ_ValueToStringObject::valueToString(owner, record, value, text, capacity);
    static constexpr UnitFormat kRatio{"%d:1", {10.0, 2.0}, {"%.0f : 1", "%.1f : 1", "%.2f : 1", nullptr}, false};
    formatWithUnit(kRatio, record, *value, text, capacity);
}

void QZ_HertzValueToStringObject::valueToString(QZ_IValueFormatterOwner* owner, const QZ_ParameterInfo* record,
                                                const float* value, char* text, int capacity)
{
    if (!isUsable(record, value, text, capacity) || !(isIntegerType(record) || isFloatType(record)))
        return QZ_ValueToStringObject::valueToString(owner, record, value, text, capacity);
    static constexpr UnitFormat kHertz{"%dHz", {100.0, 10.0}, {"%.0fHz", "%.1fHz", "%.2fHz", nullptr}, false};
    formatWithThousands("%.2fkHz", kHertz, record, *value, text, capacity);
}

void QZ_MsecValueToStringObject::valueToString(QZ_IValueFormatterOwner* owner, const QZ_ParameterInfo* record,
                                               const float* value, char* text, int capacity)
{
    if (!isUsable(record, value, text, capacity) || !(isIntegerType(record) || isFloatType(record)))
        return QZ_ValueToStringObject::valueToString(owner, record, value, text, capacity);
    static constexpr UnitFormat kMsec{"%dms", {100.0, 1.0}, {"%.0fms", "%.1fms", "%.2fms", nullptr}, false};
    formatWithThousands("%.2fs", kMsec, record, *value, text, capacity);
}

void QZ_PercentValueToStringObject::valueToString(QZ_IValueFormatterOwner* owner, const QZ_ParameterInfo* record,
                                                  const float* value, char* text, int capacity)
{
    if (!isUsable(record, value, text, capacity) || !(isIntegerType(record) || isFloatType(record)))
        return QZ_ValueToStringObject::valueToString(owner, record, value, text, capacity);
    if (isFloatType(record) && isFineAdjusting(owner))
    {
        QZ_STD::snprintf(text, capacity, "%.2f%%", static_cast<double>(*value));
        return;
    }
    static constexpr UnitFormat kPercent{"%d%%", {10.0}, {"%.0f%%", "%.1f%%", nullptr}, false};
    formatWithUnit(kPercent, record, *value, text, capacity);
}

void QZ_DBValueToStringObject::valueToString(QZ_IValueFormatterOwner* owner, const QZ_ParameterInfo* record,
                                             const float* value, char* text, int capacity)
{
    if (!isUsable(record, value, text, capacity) || !(isIntegerType(record) || isFloatType(record)))
        return QZ_ValueToStringObject::valueToString(owner, record, value, text, capacity);
    static constexpr UnitFormat kDB{"%ddB", {99.9999, 10.0}, {"%.0fdB", "%.1fdB", "%.2fdB", nullptr}, true};
    formatWithUnit(kDB, record, *value, text, capacity);
}

void QZ_IpsValueToStringObject::valueToString(QZ_IValueFormatterOwner* owner, const QZ_ParameterInfo* record,
                                              const float* value, char* text, int capacity)
{
    if (!isUsable(record, value, text, capacity) || !(isIntegerType(record) || isFloatType(record)))
        return QZ_ValueToStringObject::valueToString(owner, record, value, text, capacity);
    static constexpr UnitFormat kIps{"%dips", {50.0, 10.0}, {"%.0fips", "%.1fips", "%.2fips", nullptr}, true};
    formatWithUnit(kIps, record, *value, text, capacity);
}

void QZ_MixValueToStringObject::valueToString(QZ_IValueFormatterOwner* owner, const QZ_ParameterInfo* record,
                                              const float* value, char* text, int capacity)
{
    if (!isUsable(record, value, text, capacity) || !(isIntegerType(record) || isFloatType(record)))
        return QZ_ValueToStringObject::valueToString(owner, record, value, text, capacity);
    const float v = *value;
    const int r = QZ_roundedValue(v);
    if (!isFineAdjusting(owner) && std::fabs(static_cast<double>(v) - r) <= 0.005)
        QZ_STD::snprintf(text, capacity, "%d : %d", 100 - r, r);
    else
        QZ_STD::snprintf(text, capacity, "%.2f : %.2f", 100.0 - static_cast<double>(v), static_cast<double>(v));
}

void QZ_BalanceValueToStringObject::valueToString(QZ_IValueFormatterOwner* owner, const QZ_ParameterInfo* record,
                                                  const float* value, char* text, int capacity)
{
    if (!isUsable(record, value, text, capacity) || !(isIntegerType(record) || isFloatType(record)))
        return QZ_ValueToStringObject::valueToString(owner, record, value, text, capacity);
    const double v = *value;
    const double left = std::fmin((100.0 - v) * 2.0, 100.0);
    const double right = std::fmin(v * 2.0, 100.0);
    if (isFineAdjusting(owner))
        QZ_STD::snprintf(text, capacity, "%.1f : %.1f", left, right);
    else
        QZ_STD::snprintf(text, capacity, "%d : %d", QZ_roundedValue(static_cast<float>(left)),
                         QZ_roundedValue(static_cast<float>(right)));
}

QZ_BtnValueToStringObject::QZ_BtnValueToStringObject(const char* inName, const char* inOffText, const char* inOnText)
    : QZ_ValueToStringObject(inName), offText(inOffText), onText(inOnText)
{
}

void QZ_BtnValueToStringObject::valueToString(QZ_IValueFormatterOwner* owner, const QZ_ParameterInfo* record,
                                              const float* value, char* text, int capacity)
{
    if (!isUsable(record, value, text, capacity) || !isIntegerType(record))
        return QZ_ValueToStringObject::valueToString(owner, record, value, text, capacity);
    const char* chosen = QZ_truncatedValue(*value) > 0 ? onText : offText;
    // The texts come from callers and skins: a "%" in them is text, not a conversion.
    QZ_STD::snprintf(text, capacity, "%s", chosen ? chosen : "");
}

void QZ_EmptyValueToStringObject::valueToString(QZ_IValueFormatterOwner* /*owner*/, const QZ_ParameterInfo* record,
                                                const float* /*value*/, char* text, int capacity)
{
    if (record && text && capacity > 0)
        text[0] = 0;
}

QZ_ValueToStringObject* QZ_createValueFormatters()
{
    auto* first = new QZ_ValueToStringObject("generic");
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
