// The tuned delay line of the comb oscillator and the effect unit: a power-of-two ring buffer
// read through a first-order allpass for the fractional delay, with a loop gain that holds a
// growing loop back. A process routine retunes a line once per block (pitchToDelay or
// msToSamples fill a CombTap on its stack), reads and writes it once per sample, and commits
// it after the block: the read moves from the old position to the tap's by a crossfade over
// the block. The records live in the modules' voice data; the buffer belongs to the module.
// Nothing here allocates; all of it runs on the audio thread (or a voice worker).
#pragma once

#include "CombPrimitives.h"
#include "QZ_Math.h"
#include "QZ_ModuleRate.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <xmmintrin.h>

struct QZ_ProcessState;

// What a loop passes its signal through besides the line: each part delays the loop's partials
// by its phase delay at their frequencies, and the retune takes as much off the line, as a
// plucked string's loop is tuned, so the loop rings at the pitch it is given. The parts delay
// low partials and high ones differently (a blocker close below the pitch leads the lowest
// ones most), so the partials are not all whole multiples of one frequency: the tuning puts the
// one the sound centres on at its multiple of the pitch, the fundamental unless a band lifts
// higher ones. With the pitch and the scale, the key of a line's tuning, compared bitwise.
struct CombLoop
{
    float lowpass = 0.0f; // pole of the loop lowpass s <- x + (s - x) * pole; 0: none
    float dcBlock = 1.0f; // k of the DC blocker dcOut <- (x - dcIn) + k * dcOut; 1: none
    float bandF = 0.0f;   // F and q of a state-variable band run twice a sample; F 0: none
    float bandQ = 0.0f;
    float centre = 0.0f;  // radians a sample where the sound centres; 0: at the fundamental
    float centreHarmonics = 1.0f; // the highest harmonic the centre may move the tuning to
    std::uint32_t form = 0; // kCombLoop... flags
};
// The loop feeds its signal back negated: it rings where its delay is half a period, at half
// the frequency of the line's pitch.
inline constexpr std::uint32_t kCombLoopInverted = 1u;
// The loop runs through the Stressor's oversampled saturation, whose allpass chains delay it.
inline constexpr std::uint32_t kCombLoopOversampled = 2u;

// The phase delay in samples of a loop's parts at w radians a sample, the line aside; negative
// where they lead (a DC blocker well below the frequency). // audio thread
float combLoopDelay(const CombLoop& loop, float w);

struct CombLine
{
    float apIn;       // previous input of the fractional-delay allpass
    float apOut;      // previous output of the allpass
    float dcIn;       // previous input of the loop's DC blocker
    float dcOut;      // previous output of the DC blocker
    float apCoef;     // allpass coefficient in use
    float loopGain;   // gain of what is written back, in use
    float level;      // smoothed RMS of the loop signal, 1 after an excitation
    float length;     // last delay length in samples, less 0.3
    float lastPeriod; // period (or time) of the last retune, for change detection
    float maxLength;
    float minLength;
    std::uint32_t writeIndex; // masked before use
    std::uint32_t readIndex;  // masked before use
    std::uint32_t mask;       // buffer size - 1
    float* buffer;
    // pitchToDelay's last pitch and scale with the period they gave: a held note's pitch
    // repeats block after block, and the period costs an exponential and a division.
    float pitchIn;
    float scaleIn;
    float pitchPeriod;
    CombLoop loop; // the loop the last pitch retune counted
};

// The new read position of a block, on the stack of the routine.
struct CombTap
{
    float apIn;
    float apOut;
    float apCoef;
    float crossfade; // 0 at block start, 1 at its end
    float energy;    // sum of the squares written during the block
    float rms;       // the block's RMS, set by commitCombLine
    float newLoopGain;
    std::uint32_t readIndex;
    bool steady; // the tap reads where the line does: no retune this block
};

// All fields 0, then the bounds, the mask (size - 1, a power of two less one) and the buffer.
void setupCombLine(CombLine& line, float* buffer, std::uint32_t mask, float maxLength, float minLength);

// The ten float fields from apIn to maxLength, side by side in the record: flushed as one
// array, which the compiler runs in vector registers. // audio thread
inline void flushCombLine(CombLine& line)
{
    constexpr std::size_t kFields = 10;
    static_assert(offsetof(CombLine, maxLength) - offsetof(CombLine, apIn) == (kFields - 1) * sizeof(float));
    float fields[kFields];
    std::memcpy(fields, &line.apIn, sizeof fields);
    for (float& f : fields)
        f = CombPrimitives::flush(f);
    std::memcpy(&line.apIn, fields, sizeof fields);
}

// The end of every retune: the loop gain the level asks for, flushed states, and whether the
// tap reads where the line does. // audio thread
inline void finishCombLineRetune(CombLine& line, CombTap& tap)
{
    using CombPrimitives::flush;
    tap.crossfade = 0.0f;
    tap.energy = 0.0f;
    tap.newLoopGain = line.level > 1.0f ? 1.0f / line.level : 1.0f;
    flushCombLine(line);
    tap.apIn = flush(tap.apIn);
    tap.apOut = flush(tap.apOut);
    tap.apCoef = flush(tap.apCoef);
    tap.rms = 0.0f;
    tap.steady = tap.readIndex == line.readIndex && QZ_math::sameBits(tap.apIn, line.apIn) &&
                 QZ_math::sameBits(tap.apOut, line.apOut) && QZ_math::sameBits(tap.apCoef, line.apCoef);
}

// A retune to the period already in use: the tap takes the line's read state. Inline, as it
// is what almost every block of a held note does. The last commit (or the set-up) left every
// field flushed, so flushing them again would change nothing; the tap reads where the line
// does. // audio thread
inline void keepCombLineTuning(const CombLine& line, CombTap& tap)
{
    tap.apIn = line.apIn;
    tap.apOut = line.apOut;
    tap.apCoef = line.apCoef;
    tap.crossfade = 0.0f;
    tap.energy = 0.0f;
    tap.rms = 0.0f;
    tap.newLoopGain = line.level > 1.0f ? 1.0f / line.level : 1.0f;
    tap.readIndex = line.readIndex;
    tap.steady = true;
}

// pitchToDelay when the pitch, scale or loop moved, or with excite. // audio thread
void retuneCombLineForPitch(CombLine& line, CombTap& tap, float pitch, float scale, const QZ_ProcessState* state,
                            bool excite, const CombLoop& loop);

// Whether two loops are the same, bit for bit. // audio thread
inline bool sameCombLoop(const CombLoop& a, const CombLoop& b)
{
    return std::memcmp(&a, &b, sizeof(CombLoop)) == 0;
}

// Whether pitchToDelay without excite would keep the line's tuning: the pitch, scale and loop
// of the period the line is tuned to. // audio thread
inline bool combLineKeepsTuning(const CombLine& line, float pitch, float scale, const CombLoop& loop = {})
{
    return QZ_math::sameBits(pitch, line.pitchIn) && QZ_math::sameBits(scale, line.scaleIn) &&
           line.pitchPeriod == line.lastPeriod && sameCombLoop(loop, line.loop);
}

// Retune for a period of scale / f(pitch) seconds of the whole loop: the line's length is that
// less the delay of the loop's other parts at the partial it tunes (CombLoop), and the allpass
// gives the fraction at that frequency. With excite the line restarts: the write position lands one
// line length after 0, 1.5 lengths of the buffer are cleared, loop gain and level become 1,
// and the caller writes one length of excitation at 0 .. n. // audio thread
inline void pitchToDelay(CombLine& line, CombTap& tap, float pitch, float scale, const QZ_ProcessState* state,
                         bool excite, const CombLoop& loop = {})
{
    // The period of the last pitch, the one the line is tuned to: nothing to compute.
    if (!excite && combLineKeepsTuning(line, pitch, scale, loop))
        keepCombLineTuning(line, tap);
    else
        retuneCombLineForPitch(line, tap, pitch, scale, state, excite, loop);
}
// Retune for a time of milliseconds x 0.001 x scale seconds (at least 0.1 ms); the read sits
// one sample closer than pitchToDelay would place it. // audio thread
void msToSamples(CombLine& line, CombTap& tap, float milliseconds, float scale, const QZ_ProcessState* state,
                 bool excite);
// The RMS of a block from its sum of squares. The square root is the instruction itself: the
// library call std::sqrt becomes here, for the NaN it cannot rule out, costs every commit a
// call and the spill of the caller's vector registers. It rounds the same. // audio thread
inline float blockRms(float energy, float invN)
{
    float meanSquare = energy * invN;
    if (meanSquare < 0.0f)
        meanSquare = 0.0f;
    return _mm_cvtss_f32(_mm_sqrt_ss(_mm_set_ss(meanSquare)));
}

// How far a line's level follows its call's RMS (follow) and how much it keeps (leak) in one
// call of up to 64 samples: 0.01 and 0.999 at the voiced rate, in proportion to a chunk's time
// elsewhere, so a loop is held back and recovers at the same pace in seconds. A call cut short
// by an event steps as a whole one, as it always did at the voiced rate, whose sound this keeps.
struct CombLevelStep
{
    float follow = 0.01f;
    float leak = 0.999f;
};

// The step of a call at the sample rate. // audio thread
inline CombLevelStep combLevelStep(float sampleRate)
{
    const float chunks = kVoicedSampleRate / sampleRate;
    return {0.01f * chunks, 1.0f - 0.001f * chunks};
}

// The line's level after a block of that RMS: it follows slowly and leaks. // audio thread
inline float followedLevel(float level, float rms, const CombLevelStep& step = {})
{
    return CombPrimitives::flush((level + step.follow * (rms - level)) * step.leak);
}

// After the retune of the line and a block of N samples: the tap's position becomes current,
// level and loop gain follow the block's RMS. // audio thread
inline void commitCombLine(CombLine& line, CombTap& tap, float invN, const CombLevelStep& step = {})
{
    // Field by field: the block changed only these, the rest is as the retune left it,
    // flushed (the level read here among them).
    using CombPrimitives::flush;
    line.loopGain = flush(tap.newLoopGain);
    line.readIndex = tap.readIndex;
    line.apIn = flush(tap.apIn);
    line.apOut = flush(tap.apOut);
    line.apCoef = flush(tap.apCoef);
    line.dcIn = flush(line.dcIn);
    line.dcOut = flush(line.dcOut);
    tap.rms = blockRms(tap.energy, invN);
    line.level = followedLevel(line.level, tap.rms, step);
}

// One-pole coefficient a of the strings' loop lowpass for pitch p and damping g in [0, 1];
// the routines apply it squared: s <- x + (s - x) * a^2. Designed at the voiced rate, then
// carried to the actual rate so that the loop loses as much per period: a pole p at rate r
// damps a partial of frequency f by about p / (1 - p)^2 x (2 pi f / r)^2 per pass, so
// p / (1 - p)^2 grows with the square of the rate; below the voiced rate, matched higher up
// and kept above a least pole. // audio thread
// voiced, when given, receives the coefficient of the voiced rate.
float dampingCoefficient(float pitch, float damp, const QZ_ProcessState* state, float* voiced = nullptr);

// The delayed sample: main and tap read, crossfaded, then the crossfade advances by invN.
// audio thread
inline float readCombLine(CombLine& line, CombTap& tap, float invN)
{
    const float x = line.buffer[line.readIndex & line.mask];
    const float y = (x - line.apOut) * line.apCoef + line.apIn;
    line.apIn = x;
    line.apOut = y;
    line.readIndex += 1;
    const float xt = line.buffer[tap.readIndex & line.mask];
    const float yt = (xt - tap.apOut) * tap.apCoef + tap.apIn;
    tap.apIn = xt;
    tap.apOut = yt;
    tap.readIndex = (tap.readIndex & line.mask) + 1;
    const float delayed = y + (yt - y) * tap.crossfade;
    tap.crossfade += invN;
    return delayed;
}

// readCombLine for a steady tap: main and tap read alike, so one allpass gives the sample.
// Call followCombLine after the block, before commitCombLine. // audio thread
inline float readSteadyCombLine(CombLine& line, CombTap& tap, float invN)
{
    const float x = line.buffer[line.readIndex & line.mask];
    const float y = (x - line.apOut) * line.apCoef + line.apIn;
    line.apIn = x;
    line.apOut = y;
    line.readIndex += 1;
    tap.crossfade += invN;
    return y;
}

// After a block of readSteadyCombLine: the tap takes the read state the line reached, as
// readCombLine would have left it. // audio thread
inline void followCombLine(const CombLine& line, CombTap& tap)
{
    tap.apIn = line.apIn;
    tap.apOut = line.apOut;
    tap.readIndex = ((line.readIndex - 1u) & line.mask) + 1u;
}

// Feeds v back, its gain crossfaded towards the tap's loop gain; counts its energy.
// audio thread
inline void writeCombLine(CombLine& line, CombTap& tap, float v)
{
    line.buffer[line.writeIndex & line.mask] = (line.loopGain + (tap.newLoopGain - line.loopGain) * tap.crossfade) * v;
    line.writeIndex += 1;
    tap.energy += v * v;
}

// The loop's DC blocker: dcOut <- (x - dcIn) + k * dcOut, dcIn <- x. // audio thread
inline float dcBlock(CombLine& line, float x, float k)
{
    line.dcOut = (x - line.dcIn) + k * line.dcOut;
    line.dcIn = x;
    return line.dcOut;
}
