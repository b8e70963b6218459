// One VST 3 parameter: its information and normalised value conversions.
#include "Vst3Parameter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Steinberg::Vst
{

Parameter::Parameter()
{
    std::memset(&info, 0, sizeof(info));
}

Parameter::Parameter(const ParameterInfo& source) : info(source), valueNormalized(source.defaultNormalizedValue)
{
}

bool Parameter::setNormalized(ParamValue value)
{
    if (value > 1.0)
        value = 1.0;
    else if (value < 0.0)
        value = 0.0;
    if (value == valueNormalized)
        return false;
    valueNormalized = value;
    return true;
}

void Parameter::toString(ParamValue normalized, String128 string) const
{
    char text[64];
    const ParamValue plain = toPlain(normalized);
    if (info.stepCount == 1)
        std::snprintf(text, sizeof(text), "%s", plain > 0.5 ? "On" : "Off");
    else
        std::snprintf(text, sizeof(text), "%.*f", static_cast<int>(precision), plain);
    copyToString16(string, 128, text);
}

bool Parameter::fromString(const TChar* string, ParamValue& normalized) const
{
    char text[128];
    string16ToAnsi(string, text, sizeof(text));
    char* end = nullptr;
    const double plain = std::strtod(text, &end);
    if (end == text)
        return false;
    normalized = toNormalized(plain);
    return true;
}

ParamValue Parameter::toPlain(ParamValue normalized) const
{
    if (info.stepCount > 0)
    {
        const double steps = info.stepCount;
        double plain = normalized * (steps + 1.0);
        if (plain > steps)
            plain = steps;
        return static_cast<double>(static_cast<int64>(plain));
    }
    return normalized;
}

ParamValue Parameter::toNormalized(ParamValue plain) const
{
    if (info.stepCount > 0)
        return plain / static_cast<double>(info.stepCount);
    return plain;
}

void string16ToAnsi(const TChar* text, char* out, int capacity)
{
    QZ_Platform::wideToAnsiField(text, out, capacity);
}

} // namespace Steinberg::Vst
