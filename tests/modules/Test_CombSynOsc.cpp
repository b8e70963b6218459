// The comb oscillator module: its shape, parameter records, wave names, process routines and decoding.
#include "CombSynOscRig.h"
#include "CombSynOsc_block.h"
#include "QZ_STD.h"
#include "StdoutCapture.h"
#include "TraceCapture.h"
#include "Zelquorin_AudioMan.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>

// Checks the comb oscillator from its parameter records up to its behaviour in the product's
// engine. For a block, parameter cells and modulation buffers are decoded into pitch, gains, tone
// and damp, and a routine chosen by wave and oscillator index adds its sound to the two channels.
// The excite flag links the life cycle to the sound: initialisation, prepare and a voice start set
// it, and the next block acts on it and clears it. Each voice has two delay lines in one block of
// memory, which a reset divides anew for the sample rate. Most tests use a small rig; the reset
// tests run the real engine.
BOOST_AUTO_TEST_SUITE(combSynOsc)

BOOST_AUTO_TEST_CASE(shape_eighteenParametersTwoChannelsSwitchableVoiceReceiver)
{
    // No manager is needed to ask for the shape. The index counts from 0, so the second oscillator
    // passes 1.
    CombSynOsc osc(nullptr, "CSO2: CombSynOsc2", 1);
    BOOST_TEST(osc.getNumParameters() == 18);
    BOOST_TEST(osc.getNumChannels() == 2);
    BOOST_TEST(osc.getNumModOutputs() == 0);
    BOOST_TEST(osc.getModBufferCount() == 0);
    // Masking first means these three bits have to be set while others may be.
    BOOST_TEST((osc.getMessageMask() & 0x1040010) == 0x1040010);
    BOOST_TEST(osc.getOscillatorIndex() == 1);
    // Ports run from 0 to 17; a number just outside either end gives null rather than a
    // neighbouring record.
    BOOST_TEST(osc.getParameterInfo(18) == nullptr);
    BOOST_TEST(osc.getParameterInfo(-1) == nullptr);
}

BOOST_AUTO_TEST_CASE(parameters_recordsFollowTheTable)
{
    CombSynOsc osc(nullptr, "CSO1: CombSynOsc1", 0);
    for (int port = 0; port < kOscParameterCount; ++port)
    {
        // The table is in port order, so the port number is also the row number.
        const QZ_ParamRow& row = kCombSynOscParameterRows[port];
        const QZ_ParameterInfo* info = osc.getParameterInfo(port);
        // REQUIRE, because the lines below read through the pointer.
        BOOST_TEST_REQUIRE(info != nullptr);
        BOOST_TEST(std::string(info->shortName) == row.shortName);
        BOOST_TEST(std::string(info->name) == row.name);
        BOOST_TEST(std::string(info->unitText).empty());
        BOOST_TEST(info->type == row.type);
        BOOST_TEST(info->minValue == row.minValue);
        BOOST_TEST(info->maxValue == row.maxValue);
        BOOST_TEST(info->defaultValue == row.defaultValue);
        BOOST_TEST(info->flags == row.flags);
    }
    // Spot checks against the design.
    BOOST_TEST(std::string(osc.getParameterInfo(kOscWave)->name) == "Type");
    // Written out as numbers on purpose: the loop above compares records with the table they
    // should follow, so it cannot notice a wrong value in the table itself.
    BOOST_TEST(osc.getParameterInfo(kOscKeySrc)->flags == 0x20110);
    BOOST_TEST(osc.getParameterInfo(kOscVtoS)->flags == 0x800110);
    BOOST_TEST(osc.getParameterInfo(kOscVol)->defaultValue == 100.0f);
    BOOST_TEST(osc.getParameterInfo(kOscTne)->defaultValue == 50.0f);
}

struct WaveNameRow
{
    int oscillator;
    int wave;
    const char* name;
};
std::ostream& operator<<(std::ostream& os, const WaveNameRow& r)
{
    return os << r.oscillator << "/" << r.wave;
}
// Waves 0 to 4 keep their names, while 5 to 7 depend on the index: Noise, DC and Crackle for
// oscillator 0, Resonator, Damp and Stressor for 1 and 2.
const WaveNameRow kWaveNames[] = {
    {0, 0, "Pluck"},     {0, 1, "SawPluck"}, {0, 2, "SquarePluck"}, {0, 3, "Bowed"},    {0, 4, "Blown"},
    {0, 5, "Noise"},     {0, 6, "DC"},       {0, 7, "Crackle"},     {1, 5, "Resonator"}, {1, 6, "Damp"},
    {1, 7, "Stressor"},  {2, 5, "Resonator"}, {2, 6, "Damp"},       {2, 7, "Stressor"}, {2, 0, "Pluck"},
};
BOOST_DATA_TEST_CASE(waveNames_dependOnTheOscillatorIndex, boost::unit_test::data::make(kWaveNames), r)
{
    // The module name stays CSO1 whatever the index, so the wave names can follow only from the
    // index.
    CombSynOsc osc(nullptr, "CSO1: CombSynOsc1", r.oscillator);
    const char(*names)[32] = nullptr;
    // The count is required before names is indexed, since a port without names leaves the pointer
    // null.
    BOOST_TEST_REQUIRE(osc.getValueStrings(kOscWave, &names) == 8);
    BOOST_TEST(std::string(names[r.wave]) == r.name);
}

BOOST_AUTO_TEST_CASE(valueStrings_onlyForWave)
{
    CombSynOsc osc(nullptr, "CSO1: CombSynOsc1", 0);
    const char(*names)[32] = nullptr;
    BOOST_TEST(osc.getValueStrings(kOscTne, &names) == 0);
    // A port without names returns 0 and leaves the caller's pointer as it was.
    BOOST_TEST(names == nullptr);
}

struct RoutineRow
{
    int oscillator;
    int wave;
    QZ_ProcessFunction routine;
};
std::ostream& operator<<(std::ostream& os, const RoutineRow& r)
{
    return os << r.oscillator << "/" << r.wave;
}
// The three pluck waves share one routine, and bowed is the same for oscillators 0 and 1. From
// wave 5 on the index decides: wave 5 is noise on oscillator 0 but resonator on 1.
const RoutineRow kRoutines[] = {
    {0, 0, &CombSynOsc::processPluck},  {0, 1, &CombSynOsc::processPluck},     {0, 2, &CombSynOsc::processPluck},
    {0, 3, &CombSynOsc::processBowed},  {0, 4, &CombSynOsc::processBlown},     {0, 5, &CombSynOsc::processNoise},
    {0, 6, &CombSynOsc::processDC},     {0, 7, &CombSynOsc::processCrackle},   {1, 3, &CombSynOsc::processBowed},
    {1, 5, &CombSynOsc::processResonator}, {1, 6, &CombSynOsc::processDamp},   {2, 7, &CombSynOsc::processStressor},
};
BOOST_DATA_TEST_CASE(processFunction_chosenByWaveAndOscillatorIndex, boost::unit_test::data::make(kRoutines), r)
{
    CombSynOscRig rig(r.oscillator);
    rig.setIndex(kOscWave, r.wave);
    // The inner parentheses make Boost treat the comparison as a single bool, so it does not try
    // to print function pointers.
    BOOST_TEST((rig.osc.getProcessFunction(&rig.state) == r.routine));
}

BOOST_AUTO_TEST_CASE(parameterValuePointer_isTheCellOfThePort)
{
    CombSynOscRig rig;
    auto* cells = static_cast<CombSynOscGlobals*>(rig.osc.getGlobalData())->cells;
    BOOST_TEST(rig.osc.getParameterValuePointer(0) == &cells[0]);
    BOOST_TEST(rig.osc.getParameterValuePointer(17) == &cells[17]);
    BOOST_TEST(rig.osc.getParameterValuePointer(18) == nullptr);
    // 18 cells of 4 bytes each, with nothing else in the global data.
    BOOST_TEST(rig.osc.getGlobalDataSize() == 72);
}

// --- block decoding -------------------------------------------------------------------------

struct DecodeRow
{
    const char* what;
    int port;
    float value;
    int sourcePort; // -1: no modulation
    float modulation;
    float pitch;
    float gainL;
    float gainR;
};
std::ostream& operator<<(std::ostream& os, const DecodeRow& r)
{
    return os << r.what;
}
// The gain of each side at centre pan. Gains are square roots of the pan position, so the squares
// of left and right add up to 1 and loudness holds across the field.
const float kHalf = std::sqrt(0.5f);
// Each row changes one thing from the default pitch of 76. A key source of 5/64 is scaled by 64
// and adds 5; 50 cents add 0.5. Pan is held between 0.001 and 0.999, so at -100 the right side
// still gets the square root of 0.001, about 0.032.
const DecodeRow kDecodes[] = {
    {"defaults", kOscTune, 0.0f, -1, 0.0f, 76.0f, kHalf, kHalf},
    {"key 5/64 is pitch 81", kOscTune, 0.0f, kOscKeySrc, 5.0f / 64.0f, 81.0f, kHalf, kHalf},
    {"Damp 100 leaves the pitch: the loop's tuning gives its delay back", kOscDamp, 100.0f, -1, 0.0f, 76.0f, kHalf,
     kHalf},
    {"Detn 50 cents", kOscDetn, 50.0f, -1, 0.0f, 76.5f, kHalf, kHalf},
    {"Tune -12", kOscTune, -12.0f, -1, 0.0f, 64.0f, kHalf, kHalf},
    {"VtoD 100 at 1 bends half a semitone", kOscVtoD, 100.0f, kOscVtoS, 1.0f, 76.5f, kHalf, kHalf},
    {"Pan -100", kOscPan, -100.0f, -1, 0.0f, 76.0f, std::sqrt(1.0f - 0.001f), std::sqrt(0.001f)},
    {"Pan +100", kOscPan, 100.0f, -1, 0.0f, 76.0f, std::sqrt(1.0f - 0.999f), std::sqrt(0.999f)},
    {"Vol 0", kOscVol, 0.0f, -1, 0.0f, 76.0f, 0.0f, 0.0f},
};
BOOST_DATA_TEST_CASE(decode_pitchAndGains, boost::unit_test::data::make(kDecodes), r)
{
    CombSynOscRig rig;
    rig.set(r.port, r.value);
    if (r.sourcePort >= 0)
    {
        // The selector and the fill have to name the same source, here 3; the selector alone would
        // read whatever that buffer holds.
        rig.setIndex(r.sourcePort, 3);
        rig.setSource(3, r.modulation);
    }
    // Start unit 0 and 4 units of 16 samples cover the whole 64-sample block.
    const CombSynOscBlock b = decodeCombSynOscBlock(0, 4, &rig.slot, &rig.state);
    BOOST_TEST(b.pitch == r.pitch, boost::test_tools::tolerance(1e-6f));
    BOOST_TEST(b.gainL == r.gainL, boost::test_tools::tolerance(1e-6f));
    BOOST_TEST(b.gainR == r.gainR, boost::test_tools::tolerance(1e-6f));
}

BOOST_AUTO_TEST_CASE(decode_keyFollowFiveOver64SoundsAt220Hertz)
{
    CombSynOscRig rig;
    rig.setIndex(kOscKeySrc, 1);
    rig.setSource(1, 5.0f / 64.0f);
    const CombSynOscBlock b = decodeCombSynOscBlock(0, 4, &rig.slot, &rig.state);
    // Equality is exact because 5/64 has a finite binary form, so scaling it by 64 and adding 76
    // involves no rounding.
    BOOST_TEST(b.pitch == 81.0f); // exactly
}

BOOST_AUTO_TEST_CASE(decode_volumeIsClampedToTwo)
{
    CombSynOscRig rig;
    rig.set(kOscVol, 200.0f);
    rig.set(kOscVolDt, 100.0f);
    rig.setIndex(kOscVolSc, 2);
    rig.setSource(2, 1.0f);
    const CombSynOscBlock b = decodeCombSynOscBlock(0, 4, &rig.slot, &rig.state);
    // Volume 200 alone already gives a factor of 2, so full modulation on top may not raise it
    // further: 0.7071 * 2 is about 1.414.
    BOOST_TEST(b.gainL == std::sqrt(0.5f) * 2.0f);
}

BOOST_AUTO_TEST_CASE(decode_toneAndDampAreClampedToZeroToOne)
{
    CombSynOscRig rig;
    rig.set(kOscTne, 100.0f);
    rig.set(kOscTneDpt, 100.0f);
    rig.setIndex(kOscTneSrc, 1);
    rig.set(kOscDamp, 10.0f);
    rig.set(kOscDmpDpt, -100.0f);
    rig.setIndex(kOscDmpSrc, 1);
    // One source at 1 drives both parameters in opposite directions. Tone starts at the top and is
    // pushed up, damp starts at 10 and is pulled down by 100, so each one runs into its own limit.
    rig.setSource(1, 1.0f);
    const CombSynOscBlock b = decodeCombSynOscBlock(0, 4, &rig.slot, &rig.state);
    BOOST_TEST(b.tone == 1.0f);
    BOOST_TEST(b.toneMod == 1.0f);
    BOOST_TEST(b.damp == 0.0f);
}

BOOST_AUTO_TEST_CASE(decode_readsModulationAtTheSegmentsLastControlPosition)
{
    CombSynOscRig rig;
    rig.setIndex(kOscKeySrc, 1);
    // A ramp in which position p adds p semitones, so the decoded pitch tells which position was
    // read.
    for (int p = 0; p < 16; ++p)
        rig.engine.buffer(1)[p] = static_cast<float>(p) / 64.0f;
    // Units 1 and 2: samples 16..47, control positions 4..11.
    const CombSynOscBlock b = decodeCombSynOscBlock(1, 2, &rig.slot, &rig.state);
    // Position 11 gives 87; reading the segment's first position, 4, would give 80.
    BOOST_TEST(b.pitch == 76.0f + 11.0f);
    BOOST_TEST(b.n == 32);
    // The output pointer starts at the segment, not at the block: unit 1 begins at sample 16.
    BOOST_TEST(b.outL == rig.left() + 16);
}

// --- gains ----------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(gains_jumpOnExcitationThenRampAcrossTheBlock)
{
    CombSynOscRig rig;
    rig.setIndex(kOscWave, 6); // DC: the gains themselves
    // The new voice is still marked for excitation, so this first block takes its gain at once and
    // is flat from its first sample.
    rig.run();
    for (int i = 0; i < 64; ++i)
        BOOST_TEST_REQUIRE(rig.left()[i] == kHalf);
    // The routine adds to the channels, so the first block has to be wiped or it would be counted
    // twice.
    std::fill(rig.work.begin(), rig.work.end(), 0.0f);
    rig.set(kOscVol, 50.0f);
    rig.run();
    const float target = kHalf * 0.5f;
    // The ramp takes its first step before the first sample: from 0.7071 towards 0.3536 in 64
    // steps, sample 0 is at about 0.7016, sample 31 is halfway and sample 63 arrives.
    BOOST_TEST(rig.left()[0] == kHalf + (target - kHalf) / 64.0f, boost::test_tools::tolerance(1e-6f));
    BOOST_TEST(rig.left()[31] == kHalf + (target - kHalf) / 2.0f, boost::test_tools::tolerance(1e-5f));
    BOOST_TEST(rig.left()[63] == target, boost::test_tools::tolerance(1e-5f));
    // The target itself is stored, not the last ramp value, so rounding in the steps does not
    // carry into the next block.
    BOOST_TEST(rig.voice().lastGainL == target);
}

BOOST_AUTO_TEST_CASE(dc_addsTheGainsToTheInput)
{
    CombSynOscRig rig;
    rig.setIndex(kOscWave, 6);
    rig.set(kOscPan, -100.0f);
    // A level already in the channels shows whether the routine adds to it or replaces it.
    std::fill(rig.work.begin(), rig.work.end(), 0.25f);
    rig.run();
    BOOST_TEST(rig.left()[10] == 0.25f + std::sqrt(0.999f));
    BOOST_TEST(rig.right()[10] == 0.25f + std::sqrt(0.001f));
}

// --- lifecycle ------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(init_givesEveryVoiceItsOwnZeroedDelayBlock)
{
    // Leave garbage where the blocks are likely to land.
    for (int round = 0; round < 4; ++round)
    {
        // A freed block of the same size is likely to be handed out again, so a missing clear
        // would show up as NaNs in a voice instead of passing by luck.
        void* dirty = QZ_ALLOC(sizeof(float) * CombSynOsc::kDelayFloats);
        std::memset(dirty, 0xFF, sizeof(float) * CombSynOsc::kDelayFloats); // NaNs
        QZ_FREE(dirty);
    }
    CombSynOscRig rig(1, 4);
    for (int v = 0; v < 4; ++v)
    {
        CombSynOscVoice& voice = rig.voice(v);
        BOOST_TEST_REQUIRE(voice.delayBlock != nullptr);
        // Compares with the earlier voices only, which still covers each pair once.
        for (int u = 0; u < v; ++u)
            BOOST_TEST(voice.delayBlock != rig.voice(u).delayBlock);
        for (int i = 0; i < CombSynOsc::kDelayFloats; ++i)
            BOOST_TEST_REQUIRE(voice.delayBlock[i] == 0.0f);
        BOOST_TEST(voice.line1.buffer == voice.delayBlock);
        // Two lines of 4096 floats share the block. The mask 4095 wraps an index, and the longest
        // delay ends three samples short, at 4093.
        BOOST_TEST(voice.line2.buffer == voice.delayBlock + 4096);
        BOOST_TEST(voice.line1.mask == 4095u);
        BOOST_TEST(voice.line2.maxLength == 4093.0f);
        BOOST_TEST(voice.line1.minLength == 2.0f);
        // A new voice starts marked for excitation, so its first block starts it even without a
        // voice event.
        BOOST_TEST(voice.excite == 1);
    }
}

BOOST_AUTO_TEST_CASE(longRetuneAfterAShortExcitationReadsSilenceNotGarbage)
{
    for (int round = 0; round < 4; ++round)
    {
        void* dirty = QZ_ALLOC(sizeof(float) * CombSynOsc::kDelayFloats);
        std::memset(dirty, 0xFF, sizeof(float) * CombSynOsc::kDelayFloats);
        QZ_FREE(dirty);
    }
    CombSynOscRig rig;
    rig.set(kOscTune, 24.0f); // short period: little of the buffer is cleared
    std::vector<float> out;
    rig.render(out, 2);
    rig.set(kOscTune, -24.0f); // a long delay reaches far behind the write position
    rig.render(out, 200);
    // A NaN picked up from the line would turn the sample it is mixed into non-finite, so finite
    // output means that no garbage was read.
    for (float x : out)
        BOOST_TEST_REQUIRE(std::isfinite(x));
}

BOOST_AUTO_TEST_CASE(prepare_marksEveryVoiceAndKeepsItsBlock)
{
    CombSynOscRig rig(0, 3);
    float* blocks[3];
    for (int v = 0; v < 3; ++v)
    {
        // Cleared by hand, because initialisation had already set the flag and prepare's own
        // effect would not be seen.
        rig.voice(v).excite = 0;
        blocks[v] = rig.voice(v).delayBlock;
    }
    rig.osc.prepare();
    for (int v = 0; v < 3; ++v)
    {
        BOOST_TEST(rig.voice(v).excite == 1);
        BOOST_TEST(rig.voice(v).delayBlock == blocks[v]);
    }
}

struct LineSizeRow
{
    float rate;
    std::uint32_t floats;
};
std::ostream& operator<<(std::ostream& out, const LineSizeRow& r)
{
    return out << r.rate << " Hz";
}
// 4096 floats serve up to exactly 48000 Hz, and the row at 48001 pins the step to 8192. The length
// doubles again somewhere between 96000 and 176400.
const LineSizeRow kLineSizes[] = {{22050.0f, 4096}, {44100.0f, 4096}, {48000.0f, 4096}, {48001.0f, 8192},
                                  {88200.0f, 8192}, {96000.0f, 8192}, {176400.0f, 16384}, {192000.0f, 16384}};

// The product's engine with its first comb oscillator, reset at a sample rate as a host does.
struct ProductAtRate
{
    Zelquorin_AudioMan man{Zelquorin_AudioMan::kPluginID};
    CombSynOsc* osc = nullptr;

    ProductAtRate()
    {
        man.initialize();
        // The cast gives null when the module is missing or of another type, and the REQUIRE then
        // stops the case before a test uses it.
        osc = dynamic_cast<CombSynOsc*>(man.findModule("CSO1"));
        BOOST_TEST_REQUIRE(osc);
    }
    // The state has to carry the new rate before man.reset, which sizes the lines from it. As in
    // any rate change, its five forms are written together.
    void reset(float rate)
    {
        QZ_ProcessState& state = *man.getProcessState();
        state.sampleRate = rate;
        state.sampleTime = 1.0f / rate;
        state.sampleRateD = rate;
        state.secondsPerSample = 1.0 / rate;
        state.sampleRateInt = static_cast<std::int64_t>(rate);
        man.reset();
    }
};

// The lowest key (MIDI 21, sounding 13.75 Hz) needs 3491 samples at 48 kHz: every rate keeps
// that margin.
BOOST_DATA_TEST_CASE(reset_sizesTheLinesForTheRate, boost::unit_test::data::make(kLineSizes), r)
{
    ProductAtRate product;
    product.reset(r.rate);
    BOOST_TEST(CombSynOsc::lineFloatsForRate(r.rate) == r.floats);
    CombSynOscVoice* voice = product.osc->getVoiceRecord(0);
    BOOST_TEST_REQUIRE(voice);
    BOOST_TEST(voice->lineFloats == r.floats);
    BOOST_TEST(voice->line1.mask == r.floats - 1);
    // The second line begins where the first ends, so its start moves with the rate.
    BOOST_TEST(voice->line2.buffer == voice->delayBlock + r.floats);
    BOOST_TEST(voice->line2.maxLength == static_cast<float>(r.floats - 3));
    for (std::uint32_t i = 0; i < 2 * r.floats; ++i)
        BOOST_TEST_REQUIRE(voice->delayBlock[i] == 0.0f);
}

// Back at a lower rate the memory stays (no allocation) and the lines shrink to the rate.
BOOST_AUTO_TEST_CASE(resetToALowerRate_keepsTheMemory)
{
    ProductAtRate product;
    product.reset(96000.0f);
    CombSynOscVoice* voice = product.osc->getVoiceRecord(0);
    BOOST_TEST_REQUIRE(voice);
    float* block = voice->delayBlock;
    product.reset(44100.0f);
    BOOST_TEST(voice->delayBlock == block);
    // Still the room of two 8192-float lines from the 96 kHz reset, although each line now uses
    // 4096.
    BOOST_TEST(voice->capacity == 2u * 8192u);
    BOOST_TEST(voice->lineFloats == 4096u);
    // The second line moves down from float 8192 to 4096, into memory that belonged to the first
    // line at the higher rate.
    BOOST_TEST(voice->line2.buffer == block + 4096);
    BOOST_TEST(voice->line1.maxLength == 4093.0f);
}

// After playing (every line written), a reset to a rate of another line length leaves every
// voice of every oscillator its own lines, sized for the new rate and silent.
struct RateChange
{
    float from;
    float to;
};
std::ostream& operator<<(std::ostream& out, const RateChange& r)
{
    return out << r.from << " Hz to " << r.to << " Hz";
}
// Two shrinking and two growing changes. The last pair jumps by a factor of four in line length:
// 16384 to 4096 and 4096 to 16384.
const RateChange kRateChanges[] = {{96000.0f, 44100.0f}, {44100.0f, 96000.0f}, {192000.0f, 48000.0f}, {22050.0f, 192000.0f}};

BOOST_DATA_TEST_CASE(resetAfterPlaying_leavesEveryVoiceSilentLinesOfTheNewRate, boost::unit_test::data::make(kRateChanges),
                     r)
{
    ProductAtRate product;
    product.reset(r.from);
    const char* names[] = {"CSO1", "CSO2", "CSO3"};
    for (const char* name : names)
    {
        auto* osc = dynamic_cast<CombSynOsc*>(product.man.findModule(name));
        BOOST_TEST_REQUIRE(osc);
        // With a single voice the check for overlapping blocks further down would compare nothing.
        BOOST_TEST_REQUIRE(osc->getVoices() > 1);
        for (int v = 0; v < osc->getVoices(); ++v)
        {
            CombSynOscVoice* voice = osc->getVoiceRecord(v);
            // Filling both lines with 0.75 has the effect of long playing, so any float the reset
            // fails to clear will be found.
            BOOST_TEST_REQUIRE(voice->delayBlock);
            std::fill(voice->delayBlock, voice->delayBlock + 2 * voice->lineFloats, 0.75f);
        }
    }
    product.reset(r.to);
    const std::uint32_t floats = CombSynOsc::lineFloatsForRate(r.to);
    for (const char* name : names)
    {
        auto* osc = dynamic_cast<CombSynOsc*>(product.man.findModule(name));
        // Holds the end of the previous voice's lines; null lets the first voice through.
        const float* end = nullptr;
        for (int v = 0; v < osc->getVoices(); ++v)
        {
            CombSynOscVoice* voice = osc->getVoiceRecord(v);
            BOOST_TEST_REQUIRE(voice->delayBlock);
            BOOST_TEST(voice->lineFloats == floats);
            // At least, not equal: after a change to a lower rate the larger memory is kept.
            BOOST_TEST(voice->capacity >= 2 * floats);
            BOOST_TEST(voice->line1.buffer == voice->delayBlock);
            BOOST_TEST(voice->line2.buffer == voice->delayBlock + floats);
            BOOST_TEST(voice->line1.mask == floats - 1);
            BOOST_TEST(voice->line2.maxLength == static_cast<float>(floats - 3));
            // Expects the voices' blocks at rising addresses, each starting at or after the end of
            // the one before.
            BOOST_TEST(voice->delayBlock >= end); // no two voices share a float
            end = voice->delayBlock + 2 * floats;
            for (std::uint32_t i = 0; i < 2 * floats; ++i)
                BOOST_TEST_REQUIRE(voice->delayBlock[i] == 0.0f);
        }
    }
}

BOOST_AUTO_TEST_CASE(voiceEvent_startExcitesOnlyThatVoice)
{
    CombSynOscRig rig(0, 3);
    for (int v = 0; v < 3; ++v)
        rig.voice(v).excite = 0;
    // The arguments are voice 1 and code 1, the start. Flags were cleared above, so a set one can
    // come only from this event.
    rig.osc.handleVoiceEvent(1, 1, 0.5f, 60.0f, &rig.state);
    BOOST_TEST(rig.voice(0).excite == 0);
    BOOST_TEST(rig.voice(1).excite == 1);
    BOOST_TEST(rig.voice(2).excite == 0);
    // The other codes tried here must leave the flag alone.
    for (int code : {0, 2, 3})
        rig.osc.handleVoiceEvent(2, code, 0.5f, 60.0f, &rig.state);
    BOOST_TEST(rig.voice(2).excite == 0);
    // The rig has three voices, so index 7 must be ignored rather than used to reach past the
    // records.
    rig.osc.handleVoiceEvent(7, 1, 0.5f, 60.0f, &rig.state); // no such voice: nothing happens
}

BOOST_AUTO_TEST_CASE(excite_isClearedByTheBlockThatActsOnIt)
{
    CombSynOscRig rig;
    // The rig's voice is excited from initialisation, so a single block is enough to see the flag
    // go.
    rig.run();
    BOOST_TEST(rig.voice().excite == 0);
}

struct KindRow
{
    int oscillator;
    int wave;
};
std::ostream& operator<<(std::ostream& os, const KindRow& r)
{
    return os << r.oscillator << "/" << r.wave;
}
// Oscillator 0 with its eight waves and oscillator 1 with the three that differ reach each process
// routine at least once.
const KindRow kAllKinds[] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5},
                             {0, 6}, {0, 7}, {1, 5}, {1, 6}, {1, 7}};

// The message is a trace (in a process call it waits in the trace ring), never stdout.
BOOST_DATA_TEST_CASE(missingDelayBlock_tracesAndLeavesTheChannels, boost::unit_test::data::make(kAllKinds), r)
{
    CombSynOscRig rig(r.oscillator, 1, false); // memory assigned, never initialised
    rig.setIndex(kOscWave, r.wave);
    // A level other than 0 shows both kinds of interference: sound added to the channels and
    // channels wiped.
    std::fill(rig.work.begin(), rig.work.end(), 0.5f);
    std::string printed;
    {
        TraceCapture trace;
        StdoutCapture capture;
        rig.run();
        // Taken right after the run and before the next check, so that nothing Boost prints to
        // stdout can end up in the text.
        printed = capture.text();
        BOOST_TEST(trace.contains("myData->WaveTables is NULL"));
    }
    BOOST_TEST(printed.empty());
    for (float x : rig.work)
        BOOST_TEST_REQUIRE(x == 0.5f);
    // The block gave up before using the excitation, so the flag is still there for a later block.
    BOOST_TEST(rig.voice().excite == 1);
}

BOOST_AUTO_TEST_SUITE_END()
