// The comb oscillator module: its voice records, delay memory sized for the rate, and its routines.
#include "CombSynOsc.h"

#include "BiquadSeries.h"
#include "QZ_AudioMan.h"
#include "QZ_ModuleRate.h"
#include "QZ_PlatformCpu.h"
#include "QZ_PlatformZeroedPages.h"
#include "QZ_STD.h"
#include "QZ_ThreadCheck.h"
#include "QZ_VoiceEvent.h"

#include <atomic>
#include <bit>
#include <cstring>

// Sets up a comb oscillator and picks what the circuit runs: the parameter cells choose one
// process routine, and the pair, voice-pair and quad getters then map that routine to a combined
// one, or to null where it has none. Memory assignment blanks the voice records; init or prepare
// then carves one module-owned block into a share for each record and seeds its noise. A voice
// start only raises a record's excite flag, which the next block acts on. The static flags are
// shared by all instances and steer which combined routines are offered.
std::atomic<bool> CombSynOsc::plainLoopsFlag{false};

void CombSynOsc::usePlainLoops(bool plain)
{
    // Relaxed order is enough, as the flag stands alone and publishes no other data.
    plainLoopsFlag.store(plain, std::memory_order_relaxed);
}

std::atomic<bool> CombSynOsc::pairedLinesFlag{true};

void CombSynOsc::usePairedLines(bool paired)
{
    pairedLinesFlag.store(paired, std::memory_order_relaxed);
}

namespace
{
// Whether the processor runs the eight-lane loop, asked once as the library loads.
const bool kWideLanesRun =
#if defined(QZ_BIQUAD_SERIES_WIDE_LANES)
    QZ_Platform::cpuRunsAvx();
#else
    false;
#endif
} // namespace

// Relies on kWideLanesRun being defined above it in the same source file, so that it is
// initialised first.
std::atomic<bool> CombSynOsc::wideLanesFlag{kWideLanesRun};

void CombSynOsc::useWideLanes(bool wide)
{
    // A request for wide lanes is masked by what the processor runs, so passing true can never
    // select AVX code on a processor without it.
    wideLanesFlag.store(wide && kWideLanesRun, std::memory_order_relaxed);
}

QZ_PairProcessFunction CombSynOsc::getPairProcessFunction(QZ_ProcessFunction process)
{
    if (process == &processPluck && pairedLinesFlag.load(std::memory_order_relaxed))
        return &processPluckPair;
    return nullptr;
}

QZ_VoicePairProcessFunction CombSynOsc::getVoicePairProcessFunction(QZ_ProcessFunction process)
{
    return process == &processDamp ? &processDampVoices : nullptr;
}

QZ_VoiceQuadProcessFunction CombSynOsc::getVoiceQuadProcessFunction(QZ_ProcessFunction process)
{
    // Damp depends on the wide lanes alone; the paired-lines switch governs only the plucked
    // routines.
    return process == &processDamp && wideLanes() ? &processDampQuad : nullptr;
}

QZ_VoicesQuadPairProcessFunction CombSynOsc::getVoicesQuadPairProcessFunction(QZ_ProcessFunction process)
{
    if (process == &processPluck && pairedLinesFlag.load(std::memory_order_relaxed) && wideLanes())
        return &processPluckPairQuad;
    return nullptr;
}

QZ_VoicesPairProcessFunction CombSynOsc::getVoicesPairProcessFunction(QZ_ProcessFunction process)
{
    if (process == &processPluck && pairedLinesFlag.load(std::memory_order_relaxed))
        return &processPluckPairVoices;
    return nullptr;
}

bool CombSynOsc::drawsWhileRendering(const QZ_ProcessSlot& record, int voiceStride, std::uint32_t voiceMask)
{
    const QZ_ProcessFunction process = record.process;
    // Works by exclusion: the four kinds named here answer false, and any other routine except the
    // pluck answers true. A new kind therefore counts as drawing until it is added to this list.
    if (process != &processPluck)
        return process != &processDamp && process != &processDC && process != &processResonator &&
               process != &processStressor;
    // Without records the excite flags can't be read, so the answer is the cautious one.
    if (!record.voiceData)
        return true;
    // Only the voices asked about: the sounding ones, by their set bits.
    const char* const voices = static_cast<const char*>(record.voiceData);
    // Each pass clears the lowest set bit: a mask of binary 1010 visits voice 1, then voice 3,
    // then ends. An empty mask gives false.
    for (; voiceMask != 0; voiceMask &= voiceMask - 1u)
    {
        const int v = std::countr_zero(voiceMask);
        if (static_cast<const CombSynOscVoice*>(static_cast<const void*>(voices + v * voiceStride))->excite != 0)
            return true;
    }
    return false;
}

CombSynOsc::CombSynOsc(QZ_AudioMan* inManager, const char* inName, int inOscillatorIndex)
    : QZ_AudioObject(inManager, inName), oscillatorIndex(inOscillatorIndex)
{
    update(kSwitchable | kVoiceEventReceiver | kChannelSplitChild, kOscParameterCount, 2, 0, 0);
}

CombSynOsc::~CombSynOsc()
{
    // The records only borrow their delay memory, so their pointers are cleared before the block
    // they point into is freed.
    forEachVoiceRecord([](CombSynOscVoice& voice) { voice.delayBlock = nullptr; });
    QZ_Platform::freeZeroedPages(lineMemory, sizeof(float) * lineMemoryFloats);
}

template <typename F>
void CombSynOsc::forEachVoiceRecord(F&& f)
{
    if (!voiceData)
        return;
    // The same rounding down to a multiple of four is used in getVoiceRecord and handleVoiceEvent;
    // all three must agree or they would address different records.
    const int stride = voiceBytes & ~3;
    const int count = voices < 1 ? 1 : voices;
    // The order is slot by slot, with the copies of a slot together. Memory shares and noise keys
    // are dealt out in this order: with two copies, slot 1's first copy is record 2.
    for (int v = 0; v < count; ++v)
        for (int copy = 0; copy < voiceMultiplier; ++copy)
            f(*reinterpret_cast<CombSynOscVoice*>(static_cast<char*>(getVoiceData(copy)) + v * stride));
}

CombSynOscVoice* CombSynOsc::getVoiceRecord(int voice)
{
    if (!voiceData || voice < 0 || voice >= (voices < 1 ? 1 : voices))
        return nullptr;
    return reinterpret_cast<CombSynOscVoice*>(static_cast<char*>(voiceData) + voice * (voiceBytes & ~3));
}

std::uint32_t CombSynOsc::lineFloatsForRate(float sampleRate)
{
    auto n = static_cast<std::uint32_t>(kLineFloats);
    // Compares n / 4096 with rate / 48000 without dividing. At 44100 n stays 4096; at 96000 it
    // doubles once to 8192, where both sides are equal and the loop stops. The cap of 2^24 ends
    // the loop for any rate, however large.
    while (static_cast<float>(n) * kLineFloatsRate < sampleRate * static_cast<float>(kLineFloats) && n < (1u << 24))
        n *= 2;
    return n;
}

void CombSynOsc::allocateDelayBlocks()
{
    const std::uint32_t n = lineFloatsForRate(moduleSampleRate(manager ? manager->getProcessState() : nullptr));
    bool placed = true;
    std::size_t records = 0;
    // One pass both tests the placement and counts the records. With no voice data it visits
    // nothing, placed stays true and the method returns without allocating.
    forEachVoiceRecord([n, &placed, &records](CombSynOscVoice& voice) {
        placed = placed && voice.delayBlock && voice.lineFloats == n;
        ++records;
    });
    if (placed)
        return;
    // One block for every voice's lines: the kernel hands it over zeroed and resident in one
    // call, where a clear per voice would fault each page in on its own.
    const std::size_t floats = records * 2 * n;
    // Compared with the size of the block held, so going back to a lower rate reuses it: 16
    // records need 262144 floats at 96 kHz and 131072 at 48 kHz.
    const bool fresh = floats > lineMemoryFloats;
    if (fresh)
    {
        // Off the audio thread: initialisation, or a reset to a higher rate.
        QZ_Platform::freeZeroedPages(lineMemory, sizeof(float) * lineMemoryFloats);
        lineMemory = static_cast<float*>(QZ_Platform::allocateZeroedPages(sizeof(float) * floats));
        // After a failed allocation the size is zero, so the next call sees a need for memory and
        // tries again.
        lineMemoryFloats = lineMemory ? floats : 0;
        if (!lineMemory)
            QZ_STD::trace("CombSynOsc: no memory for %d delay lines", static_cast<int>(2 * records));
    }
    // Each voice keeps its share of the block at a lower rate, as it was sized for the highest.
    const std::size_t share = records ? lineMemoryFloats / records : 0;
    float* next = lineMemory;
    forEachVoiceRecord([n, fresh, share, &next](CombSynOscVoice& voice) {
        // A null block leaves lineFloats at 0, which also makes the placed test fail next time.
        voice.delayBlock = next;
        voice.lineFloats = next ? n : 0;
        voice.capacity = next ? static_cast<std::uint32_t>(share) : 0;
        if (!next)
            return;
        // Steps by the share, not by the part in use: with 16384 floats a record and n = 4096, the
        // two lines fill the first 8192 and the rest lies idle.
        next += share;
        // Zeroed: an excitation clears only 1.5 periods, and a longer read may come soon after.
        if (!fresh)
            std::memset(voice.delayBlock, 0, sizeof(float) * 2 * n);
        // For n = 4096 this is 4093, three floats short of the buffer.
        const auto maxLength = static_cast<float>(n - 3);
        setupCombLine(voice.line1, voice.delayBlock, n - 1, maxLength, 2.0f);
        setupCombLine(voice.line2, voice.delayBlock + n, n - 1, maxLength, 2.0f);
    });
}

void CombSynOsc::seedNoise()
{
    // Keys apart for the three oscillators, every slot and every copy of a slot.
    std::uint32_t record = 0;
    forEachVoiceRecord([this, &record](CombSynOscVoice& voice) {
        // The key is three times the record number plus the oscillator index: record 0 gives 0, 1
        // and 2 across the oscillators, record 1 gives 3, 4 and 5, so none coincide.
        voice.noise = CombNoise::seeded(3u * record++ + static_cast<std::uint32_t>(oscillatorIndex));
    });
}

void CombSynOsc::init()
{
    // After memory assignment and voice replication: every slot gets its own block here, so
    // prepare (which reset runs on the audio thread) finds them in place.
    allocateDelayBlocks();
    seedNoise();
}

void CombSynOsc::memoryAssigned(QZ_ProcessState* /*state*/)
{
    forEachVoiceRecord([](CombSynOscVoice& voice) {
        voice.excite = 1;
        // Nulling does not leak, since lineMemory still holds the block. It forces
        // allocateDelayBlocks to place the lines afresh instead of trusting whatever the new
        // record memory contains.
        voice.delayBlock = nullptr;
        voice.lineFloats = 0;
        voice.capacity = 0;
    });
}

void CombSynOsc::prepare()
{
    allocateDelayBlocks();
    seedNoise();
    // Needed because the lines may just have been cleared or moved, so a held note has to be
    // excited again.
    forEachVoiceRecord([](CombSynOscVoice& voice) { voice.excite = 1; });
}

QZ_ParameterInfo* CombSynOsc::getParameterInfo(int port)
{
    if (port < 0 || port >= kOscParameterCount)
        return nullptr;
    return &combSynOscParameterRecords()[port];
}

int CombSynOsc::getValueStrings(int port, const char (**names)[32])
{
    // For other ports names is left untouched and the count is 0.
    if (port != kOscWave)
        return 0;
    *names = kCombSynOscWaveNames[oscillatorIndex == 0 ? 0 : 1];
    return 8;
}

void* CombSynOsc::getParameterValuePointer(int port)
{
    if (!globalData || port < 0 || port >= kOscParameterCount)
        return nullptr;
    return &static_cast<CombSynOscGlobals*>(globalData)->cells[port];
}

int CombSynOsc::getModDepthPort(int port)
{
    switch (port)
    {
    case kOscVtoS:
        return kOscVtoD;
    case kOscDmpSrc:
        return kOscDmpDpt;
    case kOscVolSc:
        return kOscVolDt;
    case kOscPanSc:
        return kOscPanDt;
    case kOscTneSrc:
        return kOscTneDpt;
    default:
        return -1;
    }
}

void CombSynOsc::handleVoiceEvent(int voice, int code, float /*velocity*/, float /*pitch*/, QZ_ProcessState* /*state*/)
{
    QZ_ThreadCheck::assertAudioThread();
    if (code != kVoiceStart || !voiceData || voice < 0 || voice >= (voices < 1 ? 1 : voices))
        return;
    const int stride = voiceBytes & ~3;
    // Copies are marked together, as getVoiceRecord reaches only copy 0.
    for (int copy = 0; copy < voiceMultiplier; ++copy)
        reinterpret_cast<CombSynOscVoice*>(static_cast<char*>(getVoiceData(copy)) + voice * stride)->excite = 1;
}

QZ_ProcessFunction CombSynOsc::getProcessFunction(QZ_ProcessState* /*state*/)
{
    // Before the globals exist the wave reads as 0, which selects the pluck.
    const int wave = globalData ? static_cast<CombSynOscGlobals*>(globalData)->cells[kOscWave].i : 0;
    const bool first = oscillatorIndex == 0;
    switch (wave)
    {
    case 3:
        return &processBowed;
    case 4:
        return &processBlown;
    case 5:
        return first ? &processNoise : &processResonator;
    case 6:
        return first ? &processDC : &processDamp;
    case 7:
        return first ? &processCrackle : &processStressor;
    // Waves 0 to 2 share the pluck routine, and an out-of-range value falls back to it too, so the
    // result is never null.
    default:
        return &processPluck;
    }
}
