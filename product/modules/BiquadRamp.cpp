// The ramped stereo biquad: low and highpass designs and the ramp of their coefficients over a block.
#include "BiquadRamp.h"

#include "BiquadRamp_design.h"

void setBiquadLowpass(BiquadRamp& biquad, float cutoffPitch, float resonance, const QZ_ProcessState* state,
                      bool excite, float invN)
{
    BiquadRampDesign::design(biquad, cutoffPitch, resonance, state, excite, invN, false);
}

void setBiquadHighpass(BiquadRamp& biquad, float cutoffPitch, float resonance, const QZ_ProcessState* state,
                       bool excite, float invN)
{
    BiquadRampDesign::design(biquad, cutoffPitch, resonance, state, excite, invN, true);
}
