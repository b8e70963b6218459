// Measures of rendered sound that tests and the WAV comparison share.
#pragma once

#include <cstddef>
#include <vector>

namespace SoundMeasures
{
// Root mean square of x[from, to).
double rms(const std::vector<float>& x, std::size_t from, std::size_t to);
// Fundamental (Hz) of x[from, from + length) between 40 Hz and 2 kHz, by normalised
// autocorrelation: the first lag past the first dip whose correlation comes close to the
// best, refined by a parabola through its neighbours. x must hold rate / 40 + 2 samples more.
double pitchOf(const std::vector<float>& x, std::size_t from, std::size_t length, int rate);
// The interval from reference to f.
double cents(double f, double reference);
} // namespace SoundMeasures
