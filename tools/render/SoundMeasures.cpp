// Measures of rendered sound: level, pitch and the distance in cents.
#include "SoundMeasures.h"

#include <algorithm>
#include <cmath>

namespace SoundMeasures
{
double rms(const std::vector<float>& x, std::size_t from, std::size_t to)
{
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

double pitchOf(const std::vector<float>& x, std::size_t from, std::size_t length, int rate)
{
    const int minLag = rate / 2000;
    const int maxLag = rate / 40;
    std::vector<double> r(static_cast<std::size_t>(maxLag) + 2, 0.0);
    for (int lag = minLag - 1; lag <= maxLag + 1; ++lag)
    {
        double num = 0.0, e0 = 0.0, e1 = 0.0;
        for (std::size_t i = from; i < from + length; ++i)
        {
            num += static_cast<double>(x[i]) * x[i + static_cast<std::size_t>(lag)];
            e0 += static_cast<double>(x[i]) * x[i];
            e1 += static_cast<double>(x[i + static_cast<std::size_t>(lag)]) * x[i + static_cast<std::size_t>(lag)];
        }
        r[static_cast<std::size_t>(lag)] = num / std::sqrt(e0 * e1 + 1e-30);
    }
    double best = -1.0;
    for (int lag = minLag; lag <= maxLag; ++lag)
        best = std::max(best, r[static_cast<std::size_t>(lag)]);
    int lag = minLag;
    while (lag < maxLag && r[static_cast<std::size_t>(lag)] > 0.0) // past the zero-lag lobe
        ++lag;
    while (lag < maxLag && !(r[static_cast<std::size_t>(lag)] >= 0.9 * best &&
                             r[static_cast<std::size_t>(lag)] >= r[static_cast<std::size_t>(lag) + 1]))
        ++lag;
    const double a = r[static_cast<std::size_t>(lag) - 1], b = r[static_cast<std::size_t>(lag)],
                 c = r[static_cast<std::size_t>(lag) + 1];
    const double shift = (a - 2.0 * b + c) != 0.0 ? 0.5 * (a - c) / (a - 2.0 * b + c) : 0.0;
    return rate / (lag + shift);
}

double cents(double f, double reference)
{
    return 1200.0 * std::log2(f / reference);
}
} // namespace SoundMeasures
