// What the sound's checks across sample rates set and measure: the parameters of the sound's
// modules, and in a render its peak and whether every sample is a number, its level and
// quarter-second envelope against another rate's render of the same notes, and its stereo
// image: each channel's level, the mono fold-down's, the left-right correlation and the
// envelope in tenths of a second. Shared by the tests
// and the fuzz harness of the sound at every rate.
#pragma once

#include "QZ_Types.h"
#include "Zelquorin_AudioMan.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace RateCheck
{
// A factory preset or the default sound playing a loud note peaks below this (+12 dBFS).
inline constexpr float kPresetBound = 4.0f;
// Any setting of the sound stays below this (+60 dBFS): the loudest found (three oscillators at
// twice their volume into resonators and delays fed back in full) peak near 70 at every rate.
// A filter that blows up passes it within milliseconds, on its way to 1e36.
inline constexpr float kAnySettingBound = 1000.0f;

// The short names of the sound's modules.
inline constexpr const char* kSoundModules[] = {"LFOG", "ENV1", "ENV2", "VBR", "CSO1", "CSO2", "CSO3", "VCA1", "FXU1"};

// The internal indices of the parameters of the sound's modules, in their order.
inline std::vector<int> soundParameters(Zelquorin_AudioMan& man)
{
    std::vector<int> found;
    for (int i = 0; i < man.getNumParameters(false); ++i)
    {
        const QZ_ParameterInfo* info = man.getParameterInfo(i, false);
        if (!info || info->minValue >= info->maxValue)
            continue;
        // The lookup that traces nothing: the modules that do not own the name are asked too.
        for (const char* module : kSoundModules)
            if (const QZ_ParameterInfo* owner = man.findParameter(module, info->shortName); owner && owner->ParamID == i)
                found.push_back(i);
    }
    return found;
}

struct Peak
{
    float value = 0.0f;
    bool finite = true;
    std::size_t at = 0; // frame of the peak, or of the first sample that is no number
};

inline Peak peakOf(const std::vector<float>& left, const std::vector<float>& right)
{
    Peak p;
    for (const std::vector<float>* channel : {&left, &right})
        for (std::size_t i = 0; i < channel->size(); ++i)
        {
            const float x = (*channel)[i];
            if (!std::isfinite(x))
            {
                if (p.finite)
                    p.at = i;
                p.finite = false;
                continue;
            }
            if (std::fabs(x) > p.value)
            {
                p.value = std::fabs(x);
                if (p.finite)
                    p.at = i;
            }
        }
    return p;
}

struct Render
{
    std::vector<float> left;
    std::vector<float> right;
    int rate = 0;
};

// Mean square of both channels from frame `from` to `to`, in dB.
inline double levelOf(const Render& r, std::size_t from, std::size_t to)
{
    to = std::min({to, r.left.size(), r.right.size()});
    if (to <= from)
        return -300.0;
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i)
        sum += double(r.left[i]) * r.left[i] + double(r.right[i]) * r.right[i];
    const double meanSquare = sum / (2.0 * double(to - from));
    return meanSquare > 1e-30 ? 10.0 * std::log10(meanSquare) : -300.0;
}

struct Comparison
{
    double level = 0.0;       // dB of the whole render over the reference's
    double worstWindow = 0.0; // largest gap of a quarter second the reference has above -40 dBFS
    double worstWindowStart = 0.0;
};

inline Comparison compare(const Render& r, const Render& reference)
{
    Comparison c;
    c.level = levelOf(r, 0, r.left.size()) - levelOf(reference, 0, reference.left.size());
    const auto window = [](const Render& x) { return static_cast<std::size_t>(0.25 * x.rate); };
    const std::size_t windows = reference.left.size() / window(reference);
    for (std::size_t k = 0; k < windows; ++k)
    {
        const double ref = levelOf(reference, k * window(reference), (k + 1) * window(reference));
        if (ref <= -40.0)
            continue;
        const double here = levelOf(r, k * window(r), (k + 1) * window(r));
        if (std::fabs(here - ref) > c.worstWindow)
        {
            c.worstWindow = std::fabs(here - ref);
            c.worstWindowStart = 0.25 * double(k);
        }
    }
    return c;
}

// The stereo image of a render: each channel's level and the fold-down (L + R) / 2's in dB,
// and the left-right correlation (1: the same signal, 0: unrelated, -1: one the other's
// negative, which cancels in mono).
struct Stereo
{
    double left = -300.0;
    double right = -300.0;
    double sum = -300.0;
    double correlation = 0.0;
};

inline double decibels(double meanSquare)
{
    return meanSquare > 1e-30 ? 10.0 * std::log10(meanSquare) : -300.0;
}

inline Stereo stereoOf(const Render& r)
{
    const std::size_t n = std::min(r.left.size(), r.right.size());
    double ll = 0.0, rr = 0.0, lr = 0.0;
    for (std::size_t i = 0; i < n; ++i)
    {
        ll += double(r.left[i]) * r.left[i];
        rr += double(r.right[i]) * r.right[i];
        lr += double(r.left[i]) * r.right[i];
    }
    Stereo s;
    if (n == 0)
        return s;
    s.left = decibels(ll / double(n));
    s.right = decibels(rr / double(n));
    s.sum = decibels((ll + rr + 2.0 * lr) / (4.0 * double(n)));
    s.correlation = ll > 0.0 && rr > 0.0 ? lr / std::sqrt(ll * rr) : 0.0;
    return s;
}

struct StereoComparison
{
    double left = 0.0, right = 0.0, sum = 0.0; // dB over the reference's
    double correlation = 0.0;                  // over the reference's
    double worstWindow = 0.0; // largest gap of a tenth of a second within 40 dB of the reference's loudest
    double worstWindowStart = 0.0;
};

inline StereoComparison compareStereo(const Render& r, const Render& reference)
{
    const Stereo here = stereoOf(r);
    const Stereo there = stereoOf(reference);
    StereoComparison c{here.left - there.left, here.right - there.right, here.sum - there.sum,
                       here.correlation - there.correlation};
    const auto window = [](const Render& x) { return static_cast<std::size_t>(0.1 * x.rate); };
    const std::size_t windows = reference.left.size() / window(reference);
    std::vector<double> levels(windows);
    for (std::size_t k = 0; k < windows; ++k)
        levels[k] = levelOf(reference, k * window(reference), (k + 1) * window(reference));
    const double loudest = windows ? *std::max_element(levels.begin(), levels.end()) : -300.0;
    for (std::size_t k = 0; k < windows; ++k)
    {
        if (levels[k] < loudest - 40.0)
            continue;
        const double gap = std::fabs(levelOf(r, k * window(r), (k + 1) * window(r)) - levels[k]);
        if (gap > c.worstWindow)
        {
            c.worstWindow = gap;
            c.worstWindowStart = 0.1 * double(k);
        }
    }
    return c;
}
} // namespace RateCheck
