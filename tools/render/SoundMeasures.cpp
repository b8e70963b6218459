// Measures of rendered sound: level, pitch and the distance in cents.
#include "SoundMeasures.h"

#include <algorithm>
#include <cmath>

namespace SoundMeasures
{
// Squares are summed in double, so a long take does not lose its quiet samples to float rounding.
double rms(const std::vector<float>& x, std::size_t from, std::size_t to)
{
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i)
        sum += static_cast<double>(x[i]) * x[i];
    // An empty or reversed range gives 0; without the check the unsigned difference would be zero
    // or wrap to a huge count.
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

double pitchOf(const std::vector<float>& x, std::size_t from, std::size_t length, int rate)
{
    // Lags are periods in samples: at 44100 Hz they run from 22 to 1102. The loop below also
    // computes one lag beyond each end for the parabola's neighbours, so rate must be at least
    // 2000 to keep the lowest index from going negative.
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
        // Dividing by the energy of both stretches keeps a decaying note from favouring short
        // lags. The tiny constant makes silence correlate as 0 instead of 0/0.
        r[static_cast<std::size_t>(lag)] = num / std::sqrt(e0 * e1 + 1e-30);
    }
    double best = -1.0;
    for (int lag = minLag; lag <= maxLag; ++lag)
        best = std::max(best, r[static_cast<std::size_t>(lag)]);
    int lag = minLag;
    // A low note still resembles itself at short lags, which would read as a pitch near 2 kHz. At
    // 44100 Hz a 100 Hz sine stays positive until about lag 110, and its true peak is at 441.
    while (lag < maxLag && r[static_cast<std::size_t>(lag)] > 0.0) // past the zero-lag lobe
        ++lag;
    // Multiples of the period correlate about as well as the period itself, so the first local
    // peak within 90% of the best is taken. For the 100 Hz sine that picks 441 even if 882 scores
    // slightly higher.
    while (lag < maxLag && !(r[static_cast<std::size_t>(lag)] >= 0.9 * best &&
                             r[static_cast<std::size_t>(lag)] >= r[static_cast<std::size_t>(lag) + 1]))
        ++lag;
    const double a = r[static_cast<std::size_t>(lag) - 1], b = r[static_cast<std::size_t>(lag)],
                 c = r[static_cast<std::size_t>(lag) + 1];
    // With neighbours 0.8 and 0.9 around a peak of 1.0 the shift is 0.17 samples, turning lag 100
    // at 44100 Hz from 441 Hz into about 440.3. Three equal values, as in silence, have no
    // curvature and give no shift.
    const double shift = (a - 2.0 * b + c) != 0.0 ? 0.5 * (a - c) / (a - 2.0 * b + c) : 0.0;
    return rate / (lag + shift);
}

double cents(double f, double reference)
{
    // Positive when f is above the reference: 880 against 440 gives 1200. Both must be above zero.
    return 1200.0 * std::log2(f / reference);
}

namespace
{
// x[from, from + length) under a four-term Blackman-Harris window.
std::vector<double> windowed(const std::vector<float>& x, std::size_t from, std::size_t length)
{
    constexpr double kPi = 3.14159265358979323846;
    std::vector<double> y(length);
    // Dividing by length - 1 puts the last sample on the window's closing edge; length must be at
    // least 2.
    const double step = 2.0 * kPi / static_cast<double>(length - 1);
    for (std::size_t i = 0; i < length; ++i)
    {
        const double t = step * static_cast<double>(i);
        const double w = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2.0 * t) - 0.01168 * std::cos(3.0 * t);
        y[i] = w * x[from + i];
    }
    return y;
}

// The power of y's spectrum at f hertz, the phasor turned by a rotation each sample.
double powerAt(const std::vector<double>& y, double f, int rate)
{
    constexpr double kPi = 3.14159265358979323846;
    // f need not fall on a bin, which is what lets partialNear search between bins. One sine and
    // cosine serve the whole pass.
    const double angle = 2.0 * kPi * f / rate;
    const double c = std::cos(angle), s = std::sin(angle);
    double re = 0.0, im = 0.0, pr = 1.0, pi = 0.0;
    for (std::size_t i = 0; i < y.size(); ++i)
    {
        re += y[i] * pr;
        im -= y[i] * pi;
        // The imaginary update still needs the old real part, so the new one waits in next.
        const double next = pr * c - pi * s;
        pi = pr * s + pi * c;
        pr = next;
    }
    return re * re + im * im;
}
} // namespace

Partial partialNear(const std::vector<float>& x, std::size_t from, std::size_t length, int rate, double expected,
                    double withinCents, double spacing)
{
    const std::vector<double> y = windowed(x, from, length);
    const double bin = rate / static_cast<double>(length);
    const double lo = expected * std::exp2(-withinCents / 1200.0);
    const double hi = expected * std::exp2(withinCents / 1200.0);
    // The window's main lobe is several bins wide, so quarter-bin steps cannot jump over a peak.
    // With 4410 samples at 44100 Hz a bin is 10 Hz and a step 2.5 Hz.
    const double step = 0.25 * bin;
    double best = lo;
    double bestPower = -1.0;
    for (double f = lo; f <= hi; f += step)
        if (const double p = powerAt(y, f, rate); p > bestPower)
        {
            bestPower = p;
            best = f;
        }
    // The lobe's top lies within a step of the best grid point.
    constexpr double kGolden = 0.6180339887498949;
    double a = best - step, b = best + step;
    double c = b - kGolden * (b - a), d = a + kGolden * (b - a);
    double pc = powerAt(y, c, rate), pd = powerAt(y, d, rate);
    while (b - a > 1e-6 * bin)
    {
        // Each turn drops the end beside the weaker inner point and reuses the other one, so it
        // costs a single powerAt. The ratio must stay the golden one for the kept point to land in
        // the right place.
        if (pc > pd)
        {
            b = d;
            d = c;
            pd = pc;
            c = b - kGolden * (b - a);
            pc = powerAt(y, c, rate);
        }
        else
        {
            a = c;
            c = d;
            pc = pd;
            d = a + kGolden * (b - a);
            pd = powerAt(y, d, rate);
        }
    }
    const double f = 0.5 * (a + b);
    const double peak = std::max(pc, pd);
    const double apart = spacing > 0.0 ? spacing : f;
    double floor = 0.0;
    constexpr int kPoints = 8;
    for (int i = 0; i < kPoints; ++i)
    {
        const double fraction = 0.3 + 0.4 * i / (kPoints - 1);
        floor += powerAt(y, f - fraction * apart, rate) + powerAt(y, f + fraction * apart, rate);
    }
    floor /= 2 * kPoints;
    // A sine of amplitude 1 peaks at half the window's sum.
    const double half = 0.5 * 0.35875 * static_cast<double>(length);
    // The added 1e-300 keeps the contrast's division defined when the floor is zero and stops the
    // level at -3000 dB in silence.
    return {f, 10.0 * std::log10(peak / (floor + 1e-300)), 10.0 * std::log10(peak / (half * half) + 1e-300)};
}
} // namespace SoundMeasures
