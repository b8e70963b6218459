// The VST 3 parameter over a framework record: texts, parsing, plain and normalised values.
#include "QZ_VST3_utils.h"

#include "QZ_IParameterProvider.h"
#include "QZ_Platform.h"
#include "QZ_STD.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
// A range of zero width gives 0 instead of a division by zero. A reversed range works too, as both
// differences change sign: minimum 10, maximum 0 and plain 5 give 0.5. Nothing is clamped here;
// toNormalized does that before it calls.
float normalizedOf(const QZ_ParameterInfo& r, float plain)
{
    return r.maxValue == r.minValue ? 0.0f : (plain - r.minValue) / (r.maxValue - r.minValue);
}

void copyField(TChar* out, int capacity, const char* text, int fieldSize)
{
    QZ_Platform::ansiToWideField(text, fieldSize, out, capacity);
}
} // namespace

ZavoParameter::ZavoParameter(const QZ_ParameterInfo& source) : record(source)
{
    const bool automatable = record.hasFlag(kPF_automatable);
    // findZavoParameterRecord undoes this mapping, so both must change together: internal index 42
    // of a parameter that cannot be automated becomes id 100042.
    info.id = automatable ? static_cast<ParamID>(record.publishedIndex)
                          : kUnpublishedParameterBase + static_cast<ParamID>(record.ParamID);
    copyField(info.title, 128, record.name, sizeof(record.name));
    copyField(info.shortTitle, 128, record.shortName, sizeof(record.shortName));
    info.units[0] = 0;
    switch (record.baseType())
    {
    case k_integer:
        // VST 3 counts steps, not values: a range of 0 to 4 gives 4 steps for five values. A step
        // count of 0, as in the other cases, means continuous.
        info.stepCount = static_cast<int32>(record.maxValue - record.minValue);
        break;
    case k_meter:
        info.stepCount = 0;
        info.flags |= ParameterInfo::kIsReadOnly;
        break;
    default:
        info.stepCount = 0;
        break;
    }
    // Unit 0 is the root unit in VST 3, so module 0 becomes unit 1.
    info.unitId = record.moduleIndex + 1;
    if (automatable)
        info.flags |= ParameterInfo::kCanAutomate;
    info.defaultNormalizedValue = normalizedOf(record, record.defaultValue);
    valueNormalized = info.defaultNormalizedValue;
}

void ZavoParameter::toString(ParamValue normalized, String128 string) const
{
    char text[33];
    QZ_STD::snprintf(text, sizeof(text), "%.2f", static_cast<double>(static_cast<float>(toPlain(normalized))));
    copyToString16(string, 128, text);
}

bool ZavoParameter::parseNumber(const TChar* string, double& value)
{
    char text[128];
    string16ToAnsi(string, text, sizeof(text));
    // Text after the number is ignored: "12.5 dB" gives 12.5, while "dB" gives false. sscanf also
    // reads "nan" as a number, which is why fromString tests for it.
    return std::sscanf(text, "%lf", &value) == 1;
}

bool ZavoParameter::fromString(const TChar* string, ParamValue& normalized) const
{
    double plain = 0.0;
    if (!parseNumber(string, plain) || std::isnan(plain))
        return false;
    normalized = toNormalized(plain);
    return true;
}

ParamValue ZavoParameter::toPlain(ParamValue normalized) const
{
    if (record.maxValue == record.minValue)
        return record.minValue;
    // The input is not clamped here. With a range of -12 to 12, 0.75 gives 6.
    return record.minValue + static_cast<float>(normalized) * (record.maxValue - record.minValue);
}

ParamValue ZavoParameter::toNormalized(ParamValue plain) const
{
    // Typed text and hosts give any double: clamped before it becomes a float.
    if (std::isnan(plain))
        return 0.0;
    // The ends are sorted first, so a reversed range clamps properly: for minimum 10 and maximum
    // 0, a plain 15 becomes 10 and normalises to 0.
    const double lo = std::min(record.minValue, record.maxValue);
    const double hi = std::max(record.minValue, record.maxValue);
    return normalizedOf(record, static_cast<float>(plain < lo ? lo : (plain > hi ? hi : plain)));
}

bool ZavoParameter::canAutomate() const
{
    return (info.flags & ParameterInfo::kCanAutomate) != 0;
}

bool checkNormalized(ParamValue& value)
{
    if (std::isnan(value))
        return false;
    // Infinities end up at 0 or 1 here; a NaN has already left above with the value untouched.
    value = value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value);
    return true;
}

int toMidiValue(ParamValue normalized)
{
    // Adding a half before floor rounds to the nearest step: 0.5 gives 64. The value must have
    // passed checkNormalized, as converting a NaN to int is undefined.
    return static_cast<int>(std::floor(normalized * 127.0 + 0.5));
}

QZ_ParameterInfo* findZavoParameterRecord(QZ_IParameterProvider* provider, ParamID id)
{
    // The MIDI, bypass and program ids all lie at or above this bound, so they never reach the
    // provider.
    if (!provider || id >= kMidiParameterBase)
        return nullptr;
    if (id < kUnpublishedParameterBase)
        return provider->getParameterInfo(static_cast<int>(id), true);
    return provider->getParameterInfo(static_cast<int>(id - kUnpublishedParameterBase), false);
}
