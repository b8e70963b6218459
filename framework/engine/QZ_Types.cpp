// The parameter-definition record: names, units, flags and normalised values.
#include "QZ_Types.h"

#include "QZ_Assert.h"
#include "QZ_STD.h"

#include <cstring>

namespace
{
// Copies the characters and the NUL, at most capacity bytes.
void copyName(char* target, const char* source, int capacity)
{
    // Stopping at capacity - 1 leaves room for the NUL: a capacity of 8 keeps 7 characters. Bytes
    // behind the NUL aren't cleared, so a shorter second name leaves remains of the first there.
    int i = 0;
    for (; i < capacity - 1 && source[i] != 0; ++i)
        target[i] = source[i];
    target[i] = 0;
}

int textLength(const char* text)
{
    // Null counts as length 0, so it passes the length checks and ends up stored as an empty text.
    return text ? static_cast<int>(std::strlen(text)) : 0;
}
} // namespace

QZ_ParameterInfo::QZ_ParameterInfo(const char* inShortName, const char* inName, int inType, float inMin,
                                   float inMax, float inDefault, const char* inUnitText)
    : ParamID(0), shortName{}, name{}, unitText{}, type(inType), minValue(inMin), maxValue(inMax),
      defaultValue(inDefault), curve(0.5f), flags(0), moduleIndex(-1), moduleParamIndex(0), publishedIndex(0),
      publishOrder(0)
{
    setNames(inShortName, inName);
    setUnitText(inUnitText);
}

void QZ_ParameterInfo::setNames(const char* inShortName, const char* inName)
{
    if (textLength(inShortName) >= 8)
    {
        QZ_STD::trace("Error! short name is too long!");
        QZ_ASSERT_AT(false, "false", "QZ_Types", 80);
    }
    if (textLength(inName) >= 60)
    {
        QZ_STD::trace("Error! long name is too long!");
        QZ_ASSERT_AT(false, "false", "QZ_Types", 86);
    }
    copyName(shortName, inShortName ? inShortName : "", 8);
    copyName(name, inName ? inName : "", 60);
}

void QZ_ParameterInfo::setUnitText(const char* inUnitText)
{
    if (textLength(inUnitText) >= 16)
    {
        QZ_STD::trace("Error! inUnitText is too long!");
        QZ_ASSERT_AT(false, "false", "QZ_Types", 109);
    }
    copyName(unitText, inUnitText ? inUnitText : "", 16);
}

QZ_ParameterInfo QZ_ParameterInfo::withFlags(int bits)
{
    // Bits are only added here, none cleared. The object itself changes and a copy is returned, so
    // in a chain each further call works on the previous copy, and the last result is the one to
    // keep.
    flags |= bits;
    return *this;
}

QZ_ParameterInfo QZ_ParameterInfo::withPublishOrder(int order)
{
    publishOrder = order;
    return *this;
}

void QZ_ParameterInfo::storeTo(QZ_ParameterInfo& slot) const
{
    // Checked on storing because withFlags can add the flag after construction.
    QZ_ASSERT_AT(!((flags & kPF_modSource) && type != k_integer), "ModSources must be integers!", "QZ_Types", 127);
    // A bytewise copy replaces everything in the slot, so the record must not gain members that
    // own memory.
    std::memcpy(&slot, this, sizeof(QZ_ParameterInfo));
}

float QZ_ParameterInfo::getNormalizedParameterValue(float value) const
{
    if (maxValue == minValue)
        return 0.0f;
    // Linear and not clamped; curve plays no part. With a range of -12 to 12, 6 gives 0.75 and 18
    // gives 1.25.
    return (value - minValue) / (maxValue - minValue);
}
