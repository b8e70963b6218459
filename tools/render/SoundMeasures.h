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

// A partial found near an expected frequency.
struct Partial
{
    double frequency; // Hz
    // Its power over the mean of the spectrum at the points midway between it and the partials
    // spaced around it (0.3 to 0.7 spacings either side), in dB: how far it stands out of the
    // noise and the window's leakage.
    double contrast;
    double level; // its amplitude in dB, 0 for a sine of amplitude 1 through the whole window
};
// The strongest partial of x[from, from + length) within withinCents of expected: the peak of
// the spectrum under a Blackman-Harris window, found on a grid of a quarter bin and refined by
// a golden-section search. A window's real envelope leaves the peak of a partial where its
// frequency is, so a decaying or swelling note measures as a steady one; the window should hold
// twenty periods or more, which keeps the next harmonics out of the peak's lobe. spacing: the
// distance of its neighbours (the fundamental, for a harmonic); 0: the partial's frequency.
Partial partialNear(const std::vector<float>& x, std::size_t from, std::size_t length, int rate, double expected,
                    double withinCents = 100.0, double spacing = 0.0);
} // namespace SoundMeasures
