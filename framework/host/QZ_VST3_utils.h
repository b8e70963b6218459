// The VST 3 parameter built from one framework parameter record: the adapter's one road
// between normalised host values, plain values and texts. Plain data on top of the record
// copy; the processor builds them on the stack, the audio thread included.
#pragma once

#include "Vst3Parameter.h"
#include "QZ_Types.h"

class QZ_IParameterProvider;

// Host ids below this are published indices; from here to kMidiParameterBase the internal
// index plus this.
inline constexpr Steinberg::Vst::ParamID kUnpublishedParameterBase = 100000;
inline constexpr Steinberg::Vst::ParamID kMidiParameterBase = 200000;
inline constexpr Steinberg::Vst::ParamID kMidiParameterEnd = 300000;
inline constexpr Steinberg::Vst::ParamID kBypassParameterId = 400000;
inline constexpr Steinberg::Vst::ParamID kProgramParameterId = 400001;
inline constexpr int kMidiControllersPerChannel = 130;

class ZavoParameter : public Steinberg::Vst::Parameter
{
public:
    explicit ZavoParameter(const QZ_ParameterInfo& record);

    void toString(Steinberg::Vst::ParamValue normalized, Steinberg::Vst::String128 string) const override;
    bool fromString(const Steinberg::TChar* string, Steinberg::Vst::ParamValue& normalized) const override;
    Steinberg::Vst::ParamValue toPlain(Steinberg::Vst::ParamValue normalized) const override;
    // Values outside the range give its ends; a NaN gives 0.
    Steinberg::Vst::ParamValue toNormalized(Steinberg::Vst::ParamValue plain) const override;
    bool canAutomate() const override;

    const QZ_ParameterInfo& getRecord() const { return record; }
    // The decimal number a text starts with; false when it starts with none.
    static bool parseNumber(const Steinberg::TChar* string, double& value);

private:
    QZ_ParameterInfo record;
};

// A normalised value from a host or typed text: false for NaN, else clamped to 0..1.
bool checkNormalized(Steinberg::Vst::ParamValue& value);
// A checked normalised value as a 7-bit MIDI value (programs and MIDI controllers).
int toMidiValue(Steinberg::Vst::ParamValue normalized);

// The record a host id names: below 100000 a published index, else 100000 plus the internal
// index. Null when the id names no parameter.
QZ_ParameterInfo* findZavoParameterRecord(QZ_IParameterProvider* provider, Steinberg::Vst::ParamID id);
