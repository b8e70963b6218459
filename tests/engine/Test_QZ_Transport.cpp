// The transport: chunks by tempo, bar lines, song positions from the host, swing, and the level meters.
#include "AudioManTestSupport.h"

#include "QZ_DenormalGuard.h"
#include "QZ_Math.h"
#include "QZ_TraceRing.h"
#include "StdoutCapture.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <cstring>
#include <ostream>
#include <vector>

using namespace AudioManTest;

BOOST_AUTO_TEST_SUITE(transport)

namespace
{
QZ_ProcessState freshState()
{
    QZ_ProcessState state;
    std::memset(&state, 0, sizeof state);
    state.sampleRate = 44100.0f;
    state.secondsPerSample = 1.0 / 44100.0;
    state.tempo = 120.0;
    state.QuartersPerBar = 4.0f;
    return state;
}
} // namespace

BOOST_AUTO_TEST_CASE(chunk_advancesByTempo)
{
    QZ_ProcessState state = freshState();
    double nextBar = state.firstBarLine();
    state.advanceTransport(64, &nextBar);
    const double advance = 1.0 / 44100.0 * 64 * 120.0 * (1.0 / 60.0);
    BOOST_TEST(state.nextPosition == advance);
    BOOST_TEST(state.songPosition == 0.0); // not committed yet
    state.commitTransport();
    BOOST_TEST(state.songPosition == advance);
    BOOST_TEST(state.swingGate == 1.0f);
    BOOST_TEST(state.swungTempo == 120.0);
    BOOST_TEST(state.swungPosition == advance);
}

BOOST_AUTO_TEST_CASE(barLine_flaggedInTheChunkThatCrossesIt)
{
    QZ_ProcessState state = freshState();
    state.songPosition = 3.999;
    double nextBar = state.firstBarLine();
    BOOST_TEST(nextBar == 4.0);
    state.advanceTransport(64, &nextBar);
    BOOST_TEST(state.barInBlock == 1);
    BOOST_TEST(nextBar == 8.0);
    state.commitTransport();
    state.advanceTransport(64, &nextBar);
    BOOST_TEST(state.barInBlock == 0);
}

BOOST_AUTO_TEST_CASE(setCurrentQuarter_movesBarStartBack)
{
    QZ_ProcessState state = freshState();
    state.setCurrentQuarter(3.5, 4.0);
    BOOST_TEST(state.UpBeatQuarter == 0.0);
    BOOST_TEST(state.hostPositionMoving == 1);
    BOOST_TEST(state.songPosition == 3.5);
}

BOOST_AUTO_TEST_CASE(setCurrentQuarter_standingHost_barFollowsEngine)
{
    QZ_ProcessState state = freshState();
    state.setCurrentQuarter(2.0, 0.0);
    state.songPosition = 9.3; // the engine ran on
    state.setCurrentQuarter(2.0, 0.0);
    BOOST_TEST(state.hostPositionMoving == 0);
    BOOST_TEST(state.UpBeatQuarter == 8.0);
}

// a host without time signature sends 0 quarters per bar.
BOOST_AUTO_TEST_CASE(setCurrentQuarter_zeroBarLengthIsRepairedFirst)
{
    QZ_ProcessState state = freshState();
    state.setCurrentQuarter(2.0, 0.0);
    state.songPosition = 9.3;
    state.QuartersPerBar = 0.0f;
    state.setCurrentQuarter(2.0, 0.0);
    BOOST_TEST(state.QuartersPerBar == 4.0f);
    BOOST_TEST(state.UpBeatQuarter == 8.0);
    state.QuartersPerBar = -3.0f;
    state.setCurrentQuarter(5.0, 0.0);
    BOOST_TEST(std::isfinite(state.UpBeatQuarter));
    BOOST_TEST(state.QuartersPerBar == 4.0f);
}

// Called before every block: the lines wait in the trace ring, stdout stays untouched.
BOOST_AUTO_TEST_CASE(setCurrentQuarter_endlessSearchIsCut)
{
    QZ_ProcessState state = freshState();
    state.QuartersPerBar = 1e-30f;
    QZ_TraceRing::drain([](const char*, void*) {}, nullptr);
    StdoutCapture out;
    state.setCurrentQuarter(0.5, 1.0);
    BOOST_TEST(out.text().empty());
    std::string text;
    QZ_TraceRing::drain([](const char* line, void* into) { *static_cast<std::string*>(into) += line; }, &text);
    BOOST_TEST(text.find("setCurrentQuarter - this must be endless") != std::string::npos);
    BOOST_TEST(text.find("UpBeatQuarter 1.000000") != std::string::npos);
    BOOST_TEST(text.find("inQuarter 0.500000") != std::string::npos);
    BOOST_TEST(text.find("QuartersPerBar 0.000000") != std::string::npos);
    BOOST_TEST(state.UpBeatQuarter == 1.0);
}

BOOST_AUTO_TEST_CASE(swing100_onEighths_gateFlipsAt0707)
{
    QZ_ProcessState state = freshState();
    state.swingBase = 3; // "1/8": a cycle of one quarter
    state.swingAmount = 100.0f;
    // Chunks of 16 samples: 0.000725 quarters each.
    double nextBar = state.firstBarLine();
    double flip = -1.0;
    float previousGate = 0.0f;
    for (int i = 0; i < 1400 && flip < 0.0; ++i)
    {
        state.advanceTransport(16, &nextBar);
        if (state.swingGate == 1.0f && previousGate == 0.0f)
            flip = state.swingPhase;
        previousGate = state.swingGate;
        state.commitTransport();
    }
    BOOST_TEST(flip > 0.7071);
    BOOST_TEST(flip < 0.7071 + 0.001);
}

// A swing origin left ahead of the position (the host jumped back) comes back to at most the
// position, within a cycle below it where doubles resolve cycles at that distance; from far
// beyond, the chunk still ends.
struct OriginCase
{
    int base; // 3: a cycle of one quarter; 8: a triplet cycle, not a binary fraction
    double origin, position;
};
std::ostream& operator<<(std::ostream& os, const OriginCase& c)
{
    return os << "base " << c.base << ", " << c.origin << " to " << c.position;
}
const OriginCase kOrigins[] = {{3, 8.0, 1.3},     {8, 8.0, 1.3},      {3, 1.0e300, 0.0},
                               {8, 1.0e6, 0.0},   {8, 1.0e20, 0.0},   {8, 9.87e33, 0.0},
                               {7, 9.87e33, 0.0}, {8, 1.0e300, 0.0},
                               {8, 1.0e300, 5.0}, {8, 1.0e300, -1.0e300}};

BOOST_DATA_TEST_CASE(swingOriginAhead_comesBackToThePosition, boost::unit_test::data::make(kOrigins), c)
{
    QZ_ProcessState state = freshState();
    state.swingBase = c.base;
    state.swingAmount = 50.0f;
    state.swingResync = 1;
    state.swingOrigin = c.origin;
    state.songPosition = c.position;
    state.advanceTransport(64, nullptr);
    const double cycle = 1.0 / (kSwingRates[c.base] * 0.5);
    BOOST_TEST(state.swingOrigin <= c.position);
    if (c.origin - c.position < 1.0e9)
        BOOST_TEST(state.swingOrigin > c.position - cycle - 1.0e-9);
}

BOOST_AUTO_TEST_CASE(lowTempoTracedEveryChunk)
{
    TraceCapture log;
    QZ_ProcessState state = freshState();
    state.tempo = 5.0;
    state.advanceTransport(64, nullptr);
    BOOST_TEST(log.contains("bpm < 10.0 - 5.00"));
}

BOOST_AUTO_TEST_CASE(updateSongPosition_usesHostBarWhileMoving)
{
    TraceCapture log;
    TestAudioMan man;
    man.initialize();
    QZ_ProcessState& state = *man.getProcessState();
    state.setCurrentQuarter(3.999, 0.0);
    man.updateSongPosition(64);
    BOOST_TEST(state.barInBlock == 1);
    state.commitTransport();
    state.setCurrentQuarter(3.999, 0.0); // standing: next bar 16 ahead
    man.updateSongPosition(64);
    BOOST_TEST(state.barInBlock == 0);
}

BOOST_AUTO_TEST_SUITE_END()

BOOST_AUTO_TEST_SUITE(levelMeters)

struct AmpRow
{
    float amplitude;
    float decibels;
};
std::ostream& operator<<(std::ostream& os, const AmpRow& r)
{
    return os << r.amplitude;
}
const AmpRow kAmps[] = { {2.0f, 6.0377364f}, {0.000001f, -120.0f}, {0.0f, -120.0f}, {0.5f, -6.0377364f}};

BOOST_DATA_TEST_CASE(ampToDb_values, kAmps, row)
{
    BOOST_TEST(QZ_math::ampToDb(row.amplitude) == row.decibels, boost::test_tools::tolerance(1e-6f));
}

BOOST_AUTO_TEST_CASE(ampToDb_unityIsZeroWithinRounding)
{
    BOOST_TEST(std::fabs(QZ_math::ampToDb(1.0f)) < 1e-6f);
}

struct Metered
{
    Metered()
    {
        man.initialize();
        state = man.getProcessState();
    }
    TraceCapture log;
    TestAudioMan man;
    QZ_ProcessState* state;
    float left[64] = {};
    float right[64] = {};
};

BOOST_FIXTURE_TEST_CASE(fullScale_peakAtOnce_rmsGrowsBySqrt003, Metered)
{
    for (float& x : left)
        x = 1.0f;
    state->inputs[0] = left;
    man.measureLevels(0, 2, 64);
    BOOST_TEST(man.getInputLevel(16) == 1.0f);
    BOOST_TEST(man.getInputLevel(0) == std::sqrt(0.03f), boost::test_tools::tolerance(1e-6f));
    man.measureLevels(0, 2, 64);
    BOOST_TEST(man.getInputLevel(0) == std::sqrt(0.03f) * 1.93f, boost::test_tools::tolerance(1e-6f));
    BOOST_TEST(std::fabs(*man.getMeterValuePointer(QZ_AudioMan::kInputPeak)) < 1e-6f);
    // The second input is missing.
    BOOST_TEST(man.getInputLevel(1) == -1.0f);
    BOOST_TEST(man.getInputLevel(17) == 0.0f);
}

BOOST_FIXTURE_TEST_CASE(silenceAfterPeak_decays, Metered)
{
    left[0] = 1.0f;
    state->outputs[0] = left;
    man.measureLevels(1, 2, 1);
    BOOST_TEST(man.getOutputLevel(16) == 1.0f);
    left[0] = 0.0f;
    man.measureLevels(1, 2, 64);
    BOOST_TEST(man.getOutputLevel(16) == std::pow(0.999f, 64.0f), boost::test_tools::tolerance(1e-5f));
    BOOST_TEST(man.getOutputLevel(1) == -1.0f);
    BOOST_TEST(man.getOutputLevel(17) == 0.0f);
    BOOST_TEST(man.getOutputLevel(15) == -1.0f);
}

// an empty block leaves the meters as they were instead of NaN.
BOOST_FIXTURE_TEST_CASE(emptyBlock_keepsLevelsFinite, Metered)
{
    left[0] = 0.5f;
    state->outputs[0] = left;
    state->outputs[1] = right;
    man.measureLevels(1, 2, 64);
    const float rms = man.getOutputLevel(0);
    man.measureLevels(1, 2, 0);
    BOOST_TEST(man.getOutputLevel(0) == rms);
    man.measureLevels(1, 2, 64);
    BOOST_TEST(std::isfinite(man.getOutputLevel(0)));
    BOOST_TEST(std::isfinite(*man.getMeterValuePointer(QZ_AudioMan::kOutputVU)));
}

// Channels settled in silence, sounding and missing side by side, over a loud block and then a
// silent one: each channel's level and peak are the ones its own meter gives, step by step.
struct MixRow
{
    const char* channels; // S silent, L loud, M missing
};
std::ostream& operator<<(std::ostream& os, const MixRow& r)
{
    return os << r.channels;
}
const MixRow kMixes[] = {{"SSS"}, {"LSL"}, {"SLLS"}, {"LLLLL"}, {"LMSL"}, {"MSSL"}};

struct ChannelMeter
{
    float peak = 0.0f;
    float rms = 0.0f;
    void measure(const float* samples, int n)
    {
        if (!samples)
        {
            peak = 0.0f;
            rms = -1.0f;
            return;
        }
        const float previous = rms > 0.0f ? rms : 0.0f;
        bool quiet = peak == 0.0f;
        for (int k = 0; k < n; ++k)
            quiet = quiet && samples[k] == 0.0f;
        if (quiet)
        {
            rms = 0.93f * previous;
            return;
        }
        float p = peak;
        float sum = 0.0f;
        for (int k = 0; k < n; ++k)
        {
            const float decayed = p * 0.999f;
            p = std::fabs(samples[k]) > decayed ? std::fabs(samples[k]) : decayed;
            sum += samples[k] * samples[k];
        }
        peak = p;
        rms = std::sqrt(sum * (0.03f / static_cast<float>(n))) + 0.93f * previous;
    }
};

BOOST_DATA_TEST_CASE_F(Metered, mixedChannels_eachMeasuredAsItsOwnMeter, boost::unit_test::data::make(kMixes), row)
{
    const int channels = static_cast<int>(std::strlen(row.channels));
    std::vector<std::vector<float>> rows(static_cast<std::size_t>(channels), std::vector<float>(64, 0.0f));
    std::vector<ChannelMeter> expected(static_cast<std::size_t>(channels));
    for (int block = 0; block < 2; ++block)
    {
        for (int c = 0; c < channels; ++c)
        {
            std::vector<float>& samples = rows[static_cast<std::size_t>(c)];
            for (int k = 0; k < 64; ++k)
                samples[static_cast<std::size_t>(k)] =
                    block == 0 && row.channels[c] == 'L' ? 0.25f * static_cast<float>((k * (c + 3)) % 7) - 0.5f : 0.0f;
            state->outputs[c] = row.channels[c] == 'M' ? nullptr : samples.data();
            expected[static_cast<std::size_t>(c)].measure(state->outputs[c], 64);
        }
        man.measureLevels(1, channels, 64);
        for (int c = 0; c < channels; ++c)
        {
            BOOST_TEST(man.getOutputLevel(c) == expected[static_cast<std::size_t>(c)].rms, "block " << block << " channel " << c);
            BOOST_TEST(man.getOutputLevel(16 + c) == expected[static_cast<std::size_t>(c)].peak, "block " << block << " channel " << c);
        }
    }
}

// Block lengths that are and are not multiples of eight, one to three channels (a pair and a
// single one), and samples that raise the peak, let it decay, jump past it, are no number or
// infinite, or lie near the smallest floats, with and without flush to zero: over three blocks
// in a row, every channel's level and peak have the bits its own meter, step by step, gives.
struct PeakRow
{
    const char* pattern; // rising, falling, spike, nan, tiny
    int length;
    int channels;
    bool flushToZero;
};
std::ostream& operator<<(std::ostream& os, const PeakRow& r)
{
    return os << r.pattern << " n=" << r.length << " channels=" << r.channels << (r.flushToZero ? " ftz" : "");
}
const PeakRow kPeaks[] = {
    {"rising", 1, 1, false},  {"rising", 8, 2, false},   {"rising", 61, 3, false},  {"falling", 7, 2, false},
    {"falling", 64, 1, false}, {"falling", 256, 2, false}, {"spike", 9, 2, false},   {"spike", 64, 3, false},
    {"spike", 255, 2, false},  {"nan", 16, 2, false},      {"nan", 33, 3, false},    {"tiny", 64, 2, false},
    {"tiny", 64, 2, true},     {"tiny", 31, 3, true},      {"spike", 64, 2, true},
};

float peakSample(const char* pattern, int k, int c, int block, int n)
{
    const float x = static_cast<float>(k + 1);
    switch (pattern[0])
    {
    case 'r':
        return (c & 1 ? -0.001f : 0.001f) * x * static_cast<float>(block + 1);
    case 'f':
        return 1.0f / (x + static_cast<float>(c + 4 * block));
    case 's':
        return k == (7 * c + 3 * block) % n ? 0.9f - 0.3f * static_cast<float>(block) : 0.01f * static_cast<float>(k % 3);
    case 'n':
        if (k % 5 == 2)
            return std::nanf("");
        if (block == 2 && k == n / 2)
            return c & 1 ? -INFINITY : INFINITY;
        return 0.02f * x;
    default:
        return (k % 4 == 1 ? 3e-39f : 1e-37f) * static_cast<float>(k % 7) * (block == 1 ? 0.5f : 1.0f);
    }
}

// Each row with a pair of channels in eight lanes where the processor has them, and in four.
BOOST_DATA_TEST_CASE_F(Metered, peaks_anyBlockLength_haveTheBitsOfTheStepByStepMeter,
                       boost::unit_test::data::make(kPeaks) * boost::unit_test::data::make({true, false}), row, wide)
{
    struct Lanes
    {
        explicit Lanes(bool w) { QZ_AudioMan::useWideMeters(w); }
        ~Lanes() { QZ_AudioMan::useWideMeters(true); }
    } const lanes(wide);
    std::optional<QZ_Platform::DenormalGuard> flushToZero;
    if (row.flushToZero)
        flushToZero.emplace();
    std::vector<std::vector<float>> rows(3, std::vector<float>(static_cast<std::size_t>(row.length)));
    std::vector<ChannelMeter> expected(3);
    auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
    for (int block = 0; block < 3; ++block)
    {
        for (int c = 0; c < row.channels; ++c)
        {
            std::vector<float>& samples = rows[static_cast<std::size_t>(c)];
            for (int k = 0; k < row.length; ++k)
                samples[static_cast<std::size_t>(k)] = peakSample(row.pattern, k, c, block, row.length);
            state->outputs[c] = samples.data();
            expected[static_cast<std::size_t>(c)].measure(samples.data(), row.length);
        }
        man.measureLevels(1, row.channels, row.length);
        for (int c = 0; c < row.channels; ++c)
        {
            BOOST_TEST(bits(man.getOutputLevel(c)) == bits(expected[static_cast<std::size_t>(c)].rms),
                       "block " << block << " channel " << c);
            BOOST_TEST(bits(man.getOutputLevel(16 + c)) == bits(expected[static_cast<std::size_t>(c)].peak),
                       "block " << block << " channel " << c);
        }
    }
}

// Meters at rest through blocks the caller declares silent, while the channels come, go and
// change in number: every level, peak and the loudest channel's dB read as the channel's own
// meter gives them, block after block. Blocks: S silent, L loud, M missing, one letter a channel,
// each layout for `times` blocks. With flush to zero, as hosts render, a loud channel's RMS
// dies out some hundred blocks before its peak.
struct RestBlocks
{
    const char* layout;
    int times;
};
struct RestRow
{
    std::vector<RestBlocks> blocks;
};
std::ostream& operator<<(std::ostream& os, const RestRow& r)
{
    for (const RestBlocks& b : r.blocks)
        os << b.layout << 'x' << b.times << ' ';
    return os;
}
const RestRow kRests[] = {
    {{{"SS", 3}}},
    {{{"SSSS", 1}, {"SS", 2}}},
    {{{"SM", 1}, {"SS", 2}}},
    {{{"SS", 1}, {"SM", 1}, {"SS", 2}}},
    {{{"MM", 2}, {"SS", 1}}},
    {{{"S", 1}, {"SSS", 1}, {"SS", 1}}},
    {{{"SS", 1}, {"LS", 1}, {"SS", 1500}, {"SSS", 1}}},
};

BOOST_DATA_TEST_CASE_F(Metered, restingMeters_declaredSilentBlocks_readAsTheirOwnMeters,
                       boost::unit_test::data::make(kRests), row)
{
    const QZ_Platform::DenormalGuard flushToZero;
    std::vector<std::vector<float>> rows(16, std::vector<float>(64, 0.0f));
    std::vector<ChannelMeter> expected(16);
    int block = 0;
    for (const RestBlocks& run : row.blocks)
        for (int time = 0; time < run.times; ++time, ++block)
        {
            const int channels = static_cast<int>(std::strlen(run.layout));
            const bool silent = std::strchr(run.layout, 'L') == nullptr;
            float loudestRms = 0.0f;
            float loudestPeak = 0.0f;
            for (int c = 0; c < 16; ++c)
            {
                std::vector<float>& samples = rows[static_cast<std::size_t>(c)];
                ChannelMeter& meter = expected[static_cast<std::size_t>(c)];
                const char kind = c < channels ? run.layout[c] : 'M';
                for (int k = 0; k < 64; ++k)
                    samples[static_cast<std::size_t>(k)] = kind == 'L' ? 0.125f * static_cast<float>(k % 5) - 0.25f : 0.0f;
                state->outputs[c] = kind == 'M' ? nullptr : samples.data();
                meter.measure(state->outputs[c], 64);
                if (kind != 'M')
                {
                    loudestRms = std::fmax(loudestRms, meter.rms);
                    loudestPeak = std::fmax(loudestPeak, meter.peak);
                }
            }
            man.measureLevels(1, channels, 64, silent);
            bool same = true;
            for (int c = 0; c < 16; ++c)
                same = same && man.getOutputLevel(c) == expected[static_cast<std::size_t>(c)].rms &&
                       man.getOutputLevel(16 + c) == expected[static_cast<std::size_t>(c)].peak;
            same = same && *man.getMeterValuePointer(QZ_AudioMan::kOutputVU) == QZ_math::ampToDb(loudestRms) &&
                   *man.getMeterValuePointer(QZ_AudioMan::kOutputPeak) == QZ_math::ampToDb(loudestPeak);
            BOOST_TEST_REQUIRE(same, "block " << block << " (" << run.layout << ")");
        }
}

BOOST_AUTO_TEST_SUITE_END()
