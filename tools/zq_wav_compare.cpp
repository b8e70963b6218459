// zq_wav_compare: checks exported audio the way a listener compares two takes.
//   zq_wav_compare [--cents C] [--db D] first.wav second.wav
//       both files sound, hold only finite samples and have the same rate and length; the
//       pitch in the loud stretches of the first differs by at most C cents (default 5) in
//       the same stretch of the second, and the RMS level by at most D dB (0.5)
//   zq_wav_compare --sounds file.wav...
//       each file reads, holds only finite samples, sounds, and its right channel carries sound too
// Prints what it measured; exit status 0 when every check holds, 1 when one fails, 2 on bad use.
#include "SoundMeasures.h"
#include "WavFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr double kSilent = 1e-4; // RMS below this counts as silence
constexpr std::size_t kWindow = 8192;

struct Take
{
    std::vector<float> left, right;
    int rate = 0;
};

bool load(const char* path, Take& take)
{
    const std::string error = WavFile::readStereo(path, take.left, take.right, take.rate);
    if (!error.empty())
        std::printf("FAIL %s\n", error.c_str());
    return error.empty();
}

bool soundsWell(const char* path, const Take& take)
{
    for (const std::vector<float>* channel : {&take.left, &take.right})
        for (float v : *channel)
            if (!std::isfinite(v))
            {
                std::printf("FAIL %s holds a sample that is not finite\n", path);
                return false;
            }
    const double left = SoundMeasures::rms(take.left, 0, take.left.size());
    const double right = SoundMeasures::rms(take.right, 0, take.right.size());
    std::printf("%s: %zu frames at %d Hz, RMS %.2f / %.2f dBFS\n", path, take.left.size(), take.rate,
                20.0 * std::log10(left + 1e-30), 20.0 * std::log10(right + 1e-30));
    if (left < kSilent || right < kSilent)
    {
        std::printf("FAIL %s is silent in a channel\n", path);
        return false;
    }
    return true;
}

double decibels(double a, double b)
{
    return 20.0 * std::log10((a + 1e-30) / (b + 1e-30));
}

// The starts of the windows of the mono mix (on a half-window grid) that are loud enough to
// carry a clear pitch: within 10 dB of the loudest.
std::vector<std::size_t> loudWindows(const std::vector<float>& mono, std::size_t room)
{
    std::vector<std::size_t> starts;
    std::vector<double> levels;
    for (std::size_t at = 0; at + kWindow + room <= mono.size(); at += kWindow / 2)
    {
        starts.push_back(at);
        levels.push_back(SoundMeasures::rms(mono, at, at + kWindow));
    }
    const double loudest = levels.empty() ? 0.0 : *std::max_element(levels.begin(), levels.end());
    std::vector<std::size_t> loud;
    for (std::size_t i = 0; i < starts.size(); ++i)
        if (levels[i] >= 0.316 * loudest)
            loud.push_back(starts[i]);
    return loud;
}

// The level of both channels together.
double level(const Take& take)
{
    const double left = SoundMeasures::rms(take.left, 0, take.left.size());
    const double right = SoundMeasures::rms(take.right, 0, take.right.size());
    return std::sqrt(0.5 * (left * left + right * right));
}

std::vector<float> mix(const Take& take)
{
    std::vector<float> mono(take.left.size());
    for (std::size_t i = 0; i < mono.size(); ++i)
        mono[i] = 0.5f * (take.left[i] + take.right[i]);
    return mono;
}

int compare(const char* firstPath, const char* secondPath, double maxCents, double maxDb)
{
    Take first, second;
    if (!load(firstPath, first) || !load(secondPath, second))
        return 1;
    if (!soundsWell(firstPath, first) || !soundsWell(secondPath, second))
        return 1;
    if (first.rate != second.rate || first.left.size() != second.left.size())
    {
        std::printf("FAIL the takes differ in rate or length\n");
        return 1;
    }
    const std::size_t room = static_cast<std::size_t>(first.rate / 40 + 2);
    if (first.left.size() < kWindow + room)
    {
        std::printf("FAIL the takes are too short to measure\n");
        return 1;
    }
    // Voices with free-running modulation make no two takes sample-equal: the pitch interval
    // is the median over the loud windows, the level that of both channels over the take.
    const std::vector<float> a = mix(first), b = mix(second);
    std::vector<double> intervals;
    for (std::size_t at : loudWindows(a, room))
        intervals.push_back(SoundMeasures::cents(SoundMeasures::pitchOf(b, at, kWindow, first.rate),
                                                 SoundMeasures::pitchOf(a, at, kWindow, first.rate)));
    std::sort(intervals.begin(), intervals.end());
    const double interval = intervals[intervals.size() / 2];
    const double change = decibels(level(second), level(first));
    std::printf("pitch %+.2f cents (median of %zu windows, %+.2f to %+.2f); level %+.3f dB\n", interval,
                intervals.size(), intervals.front(), intervals.back(), change);
    int status = 0;
    if (!(std::fabs(interval) <= maxCents))
    {
        std::printf("FAIL the pitch differs by more than %.1f cents\n", maxCents);
        status = 1;
    }
    if (!(std::fabs(change) <= maxDb))
    {
        std::printf("FAIL the level differs by more than %.2f dB\n", maxDb);
        status = 1;
    }
    return status;
}

int usage()
{
    std::fprintf(stderr, "usage: zq_wav_compare [--cents C] [--db D] first.wav second.wav\n"
                         "       zq_wav_compare --sounds file.wav...\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--sounds") == 0)
    {
        int status = 0;
        for (int i = 2; i < argc; ++i)
        {
            Take take;
            if (!load(argv[i], take) || !soundsWell(argv[i], take))
                status = 1;
        }
        return status;
    }
    double maxCents = 5.0, maxDb = 0.5;
    int i = 1;
    for (; i + 1 < argc && argv[i][0] == '-'; i += 2)
    {
        char* end = nullptr;
        const double value = std::strtod(argv[i + 1], &end);
        if (end == argv[i + 1] || *end != '\0' || !(value >= 0.0))
            return usage();
        if (std::strcmp(argv[i], "--cents") == 0)
            maxCents = value;
        else if (std::strcmp(argv[i], "--db") == 0)
            maxDb = value;
        else
            return usage();
    }
    if (argc - i != 2)
        return usage();
    return compare(argv[i], argv[i + 1], maxCents, maxDb);
}
