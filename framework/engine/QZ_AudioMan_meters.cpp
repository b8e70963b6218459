// The audio manager's level meters.
#include "QZ_AudioMan.h"

#include "QZ_FloatRows.h"
#include "QZ_Math.h"
#include "QZ_PlatformCpu.h"
#include "QZ_ProcessState.h"
#include "QZ_ThreadCheck.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>
#include <immintrin.h>

float QZ_AudioMan::getInputLevel(int index)
{
    levelHold = kLevelHold;
    return (index >= 0 && index < 32) ? levels[index] : 0.0f;
}

float QZ_AudioMan::getOutputLevel(int index)
{
    levelHold = kLevelHold;
    return (index >= 0 && index < 32) ? levels[32 + index] : 0.0f;
}

namespace
{
// One channel's meter over a block: the peak's decay, then the level's sum of squares.
struct MeterChain
{
    const float* samples;
    float peak;
    float sum;
};

// One sample of a channel's meter: the peak decays or jumps to the sample, its square adds up.
inline void meterStep(float& peak, float& sum, float x)
{
    const float decayed = peak * 0.999f;
    const float magnitude = std::fabs(x);
    peak = magnitude > decayed ? magnitude : decayed;
    sum += x * x;
}

// The samples a pair's groups left, one by one, then the chains' new states.
inline void finishMeterPair(MeterChain& a, MeterChain& b, float pa, float pb, float sumA, float sumB, int k, int n)
{
    for (; k < n; ++k)
    {
        meterStep(pa, sumA, a.samples[k]);
        meterStep(pb, sumB, b.samples[k]);
    }
    a.peak = pa;
    a.sum = sumA;
    b.peak = pb;
    b.sum = sumB;
}

// The peak's steps, eight samples at a time. The decay is a product rounded upwards or
// downwards alike, so it keeps the order of what it decays: a peak after k steps is the
// largest of the sample magnitudes decayed once for every step after theirs and the peak
// before decayed k times. Those of the samples need not wait on the peak; only the eight
// decays of the peak before and one comparison remain a chain. A sample that is no number
// counts as 0, which a step passes over as it passes over the NaN.
constexpr float kPeakDecay = 0.999f;

inline __m128 decayLanes(__m128 v)
{
    return _mm_mul_ps(v, _mm_set1_ps(kPeakDecay));
}

// Lane 3: the peak four steps from a peak of 0 leave.
inline __m128 groupPeak(const float* x)
{
    const __m128 v = _mm_loadu_ps(x);
    const __m128 a = _mm_and_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), v), _mm_cmpord_ps(v, v));
    const __m128 b = _mm_max_ps(a, decayLanes(_mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(a), 4))));
    return _mm_max_ps(b, decayLanes(decayLanes(_mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(b), 8)))));
}

// The peak eight steps from a peak of 0 leave.
inline float eightPeak(const float* x)
{
    const __m128 early = groupPeak(x);
    const __m128 late = groupPeak(x + 4);
    const __m128 both = _mm_max_ps(late, decayLanes(decayLanes(decayLanes(decayLanes(early)))));
    return _mm_cvtss_f32(_mm_shuffle_ps(both, both, 0xFF));
}

// Eight steps of the peak: the samples' part, then the peak before decayed eight times.
inline float peakAfterEight(float peak, float samplesPeak)
{
    float decayed = peak;
    for (int k = 0; k < 8; ++k)
        decayed *= kPeakDecay;
    return samplesPeak > decayed ? samplesPeak : decayed;
}

void runMeter(MeterChain& m, int n)
{
    float p = m.peak;
    float sum = 0.0f;
    int k = 0;
    for (; k + 8 <= n; k += 8)
    {
        p = peakAfterEight(p, eightPeak(m.samples + k));
        for (int i = k; i < k + 8; ++i)
            sum += m.samples[i] * m.samples[i];
    }
    for (; k < n; ++k)
        meterStep(p, sum, m.samples[k]);
    m.peak = p;
    m.sum = sum;
}

// Two channels' chains in one loop: each is one long run of dependent steps, and side by side
// they overlap. Locals, so the chains stay in registers across the loop.
void runMeterPair(MeterChain& a, MeterChain& b, int n)
{
    float pa = a.peak;
    float pb = b.peak;
    float sumA = 0.0f;
    float sumB = 0.0f;
    int k = 0;
    for (; k + 8 <= n; k += 8)
    {
        pa = peakAfterEight(pa, eightPeak(a.samples + k));
        pb = peakAfterEight(pb, eightPeak(b.samples + k));
        for (int i = k; i < k + 8; ++i)
        {
            sumA += a.samples[i] * a.samples[i];
            sumB += b.samples[i] * b.samples[i];
        }
    }
    finishMeterPair(a, b, pa, pb, sumA, sumB, k, n);
}
#if defined(__x86_64__) || defined(__i386__)
#define QZ_METERS_WIDE_LANES 1
// runMeterPair with the two channels in the halves of eight-lane registers, the first in the
// low half: the same operations on the same values lane for lane, so the same bits.
#define QZ_WIDE [[gnu::target("avx")]]

QZ_WIDE inline __m256 decayPair(__m256 v)
{
    return _mm256_mul_ps(v, _mm256_set1_ps(kPeakDecay));
}

// Lanes moved up by one (two) within each half, zeros below: _mm_slli_si128 by 4 (8) bytes.
QZ_WIDE inline __m256 pairShiftOne(__m256 v)
{
    return _mm256_blend_ps(_mm256_permute_ps(v, _MM_SHUFFLE(2, 1, 0, 0)), _mm256_setzero_ps(), 0x11);
}
QZ_WIDE inline __m256 pairShiftTwo(__m256 v)
{
    return _mm256_blend_ps(_mm256_permute_ps(v, _MM_SHUFFLE(1, 0, 0, 0)), _mm256_setzero_ps(), 0x33);
}

// groupPeak in each half.
QZ_WIDE inline __m256 groupPeakPair(__m256 v)
{
    const __m256 a = _mm256_and_ps(_mm256_andnot_ps(_mm256_set1_ps(-0.0f), v), _mm256_cmp_ps(v, v, _CMP_ORD_Q));
    const __m256 b = _mm256_max_ps(a, decayPair(pairShiftOne(a)));
    return _mm256_max_ps(b, decayPair(decayPair(pairShiftTwo(b))));
}

QZ_WIDE inline __m256 loadPair(const float* a, const float* b)
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(a)), _mm_loadu_ps(b), 1);
}

// Adds the squares of four samples of each channel, one sample after the other: lane 0 holds
// the first channel's sum, lane 1 the second's (lanes 2 and 3 are spare).
QZ_WIDE inline __m128 addSquares(__m128 sums, __m256 x)
{
    const __m256 squares = _mm256_mul_ps(x, x);
    const __m128 first = _mm256_castps256_ps128(squares);
    const __m128 second = _mm256_extractf128_ps(squares, 1);
    const __m128 early = _mm_unpacklo_ps(first, second);
    const __m128 late = _mm_unpackhi_ps(first, second);
    sums = _mm_add_ps(sums, early);
    sums = _mm_add_ps(sums, _mm_movehl_ps(early, early));
    sums = _mm_add_ps(sums, late);
    return _mm_add_ps(sums, _mm_movehl_ps(late, late));
}

QZ_WIDE void runMeterPairWide(MeterChain& a, MeterChain& b, int n)
{
    // Lanes 0 and 1 the first channel's peak, 2 and 3 the second's.
    __m128 peaks = _mm_setr_ps(a.peak, a.peak, b.peak, b.peak);
    __m128 sums = _mm_setzero_ps();
    const __m128 decay = _mm_set1_ps(kPeakDecay);
    int k = 0;
    for (; k + 8 <= n; k += 8)
    {
        const __m256 early = loadPair(a.samples + k, b.samples + k);
        const __m256 late = loadPair(a.samples + k + 4, b.samples + k + 4);
        const __m256 both =
            _mm256_max_ps(groupPeakPair(late), decayPair(decayPair(decayPair(decayPair(groupPeakPair(early))))));
        const __m128 samplesPeak =
            _mm_shuffle_ps(_mm256_castps256_ps128(both), _mm256_extractf128_ps(both, 1), 0xFF);
        __m128 decayed = peaks;
        for (int decays = 0; decays < 8; ++decays)
            decayed = _mm_mul_ps(decayed, decay);
        peaks = _mm_max_ps(samplesPeak, decayed);
        sums = addSquares(addSquares(sums, early), late);
    }
    alignas(16) float p[4];
    alignas(16) float s[4];
    _mm_store_ps(p, peaks);
    _mm_store_ps(s, sums);
    float pa = p[0];
    float pb = p[2];
    float sumA = s[0];
    float sumB = s[1];
    finishMeterPair(a, b, pa, pb, sumA, sumB, k, n);
}
#undef QZ_WIDE
#endif

// Whether the processor runs the eight-lane pair, asked once as the library loads.
const bool kWideMetersRun =
#if defined(QZ_METERS_WIDE_LANES)
    QZ_Platform::cpuRunsAvx();
#else
    false;
#endif
std::atomic<bool> wideMetersWanted{true};

void meterPair(MeterChain& a, MeterChain& b, int n)
{
#if defined(QZ_METERS_WIDE_LANES)
    if (kWideMetersRun && wideMetersWanted.load(std::memory_order_relaxed))
    {
        runMeterPairWide(a, b, n);
        return;
    }
#endif
    runMeterPair(a, b, n);
}

// The levels and peaks of a block's channels (n > 0). Out of line: its chains take a frame an
// idle block's meters at rest need not set up.
[[gnu::noinline]] void measureChannels(float* const* pointers, float* rms, float* peak, int channels, int n, bool silent)
{
    MeterChain chains[16];
    int unsettled[16];
    int pending = 0;
    for (int i = 0; i < channels; ++i)
    {
        const float* samples = pointers[i];
        if (!samples)
            continue;
        // Silence on a settled meter changes nothing but the RMS's decay; the test is
        // quick, where the peak's decay is one long chain of dependent steps. Such a
        // channel, an idle block's every one, is done here and takes no chain.
        bool settled = peak[i] == 0.0f;
        if (settled && !silent)
            settled = QZ_FloatRows::allZero(samples, n);
        if (settled)
        {
            // Silence adds nothing: no division and root on the way.
            rms[i] = 0.93f * (rms[i] > 0.0f ? rms[i] : 0.0f);
            continue;
        }
        chains[pending] = MeterChain{samples, peak[i], 0.0f};
        unsettled[pending++] = i;
    }
    int next = 0;
    for (; next + 1 < pending; next += 2)
        meterPair(chains[next], chains[next + 1], n);
    if (next < pending)
        runMeter(chains[next], n);
    for (int u = 0; u < pending; ++u)
    {
        const int i = unsettled[u];
        const MeterChain& m = chains[u];
        const float previous = rms[i] > 0.0f ? rms[i] : 0.0f;
        peak[i] = m.peak;
        rms[i] = std::sqrt(m.sum * (0.03f / static_cast<float>(n))) + 0.93f * previous;
    }
}

// Whether the block leaves every channel's meter as it stands: a missing channel reads cleared
// (peak 0, RMS -1), a present one of a silent block has neither peak nor RMS left to decay.
bool metersAtRest(float* const* pointers, const float* rms, const float* peak, int channels, bool silent)
{
    for (int i = 0; i < channels; ++i)
    {
        if (peak[i] != 0.0f)
            return false;
        if (pointers[i] ? !(silent && rms[i] == 0.0f) : rms[i] != -1.0f)
            return false;
    }
    return true;
}
} // namespace

void QZ_AudioMan::useWideMeters(bool wide)
{
    wideMetersWanted.store(wide, std::memory_order_relaxed);
}

void QZ_AudioMan::measureLevels(int which, int channels, int n, bool silent)
{
    QZ_ThreadCheck::assertAudioThread();
    if (!processState)
        return;
    float* rms = levels + (which == 0 ? 0 : 32);
    float* peak = rms + 16;
    float* const* pointers = which == 0 ? processState->inputs : processState->outputs;
    if (channels > 16)
        channels = 16;
    int& clearedFrom = levelsClearedFrom[which == 0 ? 0 : 1];
    // An idle block's usual case: every meter already at rest, which a silent block or a
    // missing channel leaves as it is; the loudest is then nothing.
    if (n > 0 && channels > 0 && clearedFrom <= channels && metersAtRest(pointers, rms, peak, channels, silent))
    {
        clearedFrom = channels;
        setMeter(which == 0 ? kInputVU : kOutputVU, QZ_math::ampToDb(0.0f));
        setMeter(which == 0 ? kInputPeak : kOutputPeak, QZ_math::ampToDb(0.0f));
        return;
    }
    // An empty block would divide by zero and the NaN would stay in the feedback.
    if (n > 0)
        measureChannels(pointers, rms, peak, channels, n, silent);
    float loudestRms = 0.0f;
    float loudestPeak = 0.0f;
    for (int i = 0; i < channels; ++i)
    {
        if (!pointers[i])
        {
            peak[i] = 0.0f;
            rms[i] = -1.0f;
            continue;
        }
        if (rms[i] > loudestRms)
            loudestRms = rms[i];
        if (peak[i] > loudestPeak)
            loudestPeak = peak[i];
    }
    const int firstUnused = channels < 0 ? 0 : channels;
    for (int i = firstUnused; i < clearedFrom; ++i)
    {
        peak[i] = 0.0f;
        rms[i] = -1.0f;
    }
    clearedFrom = firstUnused;
    setMeter(which == 0 ? kInputVU : kOutputVU, QZ_math::ampToDb(loudestRms));
    setMeter(which == 0 ? kInputPeak : kOutputPeak, QZ_math::ampToDb(loudestPeak));
}
