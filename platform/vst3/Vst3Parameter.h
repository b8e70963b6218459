// One VST 3 parameter of a controller: its host-visible information and its normalised
// value, with the default conversions between normalised values, plain values and texts
// (the identity mapping, stepped for a parameter with steps). Plain data: no allocation, so
// a parameter may live on the audio thread's stack.
#pragma once

#include "IEditController.h"

namespace Steinberg::Vst
{

class Parameter
{
public:
    Parameter();
    explicit Parameter(const ParameterInfo& info);
    virtual ~Parameter() = default;

    const ParameterInfo& getInfo() const { return info; }
    ParameterInfo& getInfo() { return info; }

    // False when the value did not change; the value is clamped to 0..1.
    virtual bool setNormalized(ParamValue value);
    virtual ParamValue getNormalized() const { return valueNormalized; }
    virtual void toString(ParamValue valueNormalized, String128 string) const;
    virtual bool fromString(const TChar* string, ParamValue& valueNormalized) const;
    virtual ParamValue toPlain(ParamValue valueNormalized) const;
    virtual ParamValue toNormalized(ParamValue plainValue) const;
    virtual bool canAutomate() const { return (info.flags & ParameterInfo::kCanAutomate) != 0; }

protected:
    ParameterInfo info;
    ParamValue valueNormalized = 0.0;
    int32 precision = 4;
};

// Converts a zero-terminated 16-bit text from the host to the framework's Windows-1252
// (what it lacks becomes '?'), at most capacity - 1 characters; always terminated.
void string16ToAnsi(const TChar* text, char* out, int capacity);

} // namespace Steinberg::Vst
