// Block processing: the render entry, the stereo path behind the 16-sample base latency,
// bypass and reset.
#include "QZ_AudioMan.h"

#include "QZ_BlockChunks.h"
#include "QZ_CircuitObject.h"
#include "QZ_FloatRows.h"
#include "QZ_ParameterInterface.h"
#include "QZ_PlatformCpu.h"
#include "QZ_ProcessSlot.h"
#include "QZ_ProcessState.h"
#include "QZ_STD.h"
#include "QZ_ThreadCheck.h"
#include "QZ_TraceRing.h"
#include "QZ_StopWatch.h"
#include "QZ_vfloat.h"

#include <boost/thread/recursive_mutex.hpp>

#include <atomic>
#include <cmath>
#include <cstring>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace
{
constexpr int kRow = 64;

constexpr auto copyFloats = QZ_FloatRows::copy;
constexpr auto zeroFloats = QZ_FloatRows::zero;

// The stereo path's host inputs; a missing right channel repeats the left.
struct StereoSources
{
    const float* in0;
    const float* in1;
    const float* sc0;
    const float* sc1;
    bool sidechain;

    explicit StereoSources(const QZ_ProcessState& state)
        : in0(state.inputs[0]), in1(state.inputs[1] ? state.inputs[1] : in0), sc0(state.sidechains[0]),
          sc1(state.sidechains[1] ? state.sidechains[1] : sc0), sidechain(in0 && sc0)
    {
    }
};

// The stereo path's rows of the latency FIFO.
struct StereoRows
{
    float* outL;
    float* outR;
    float* inL;
    float* inR;
    float* scL;
    float* scR;

    explicit StereoRows(float* fifo)
        : outL(fifo), outR(fifo + kRow), inL(fifo + 2 * kRow), inR(fifo + 3 * kRow), scL(fifo + 4 * kRow),
          scR(fifo + 5 * kRow)
    {
    }
};

#if defined(__x86_64__) || defined(__i386__)
#define QZ_OUTPUT_WIDE_LANES 1
// A pair of rows times a steady gain into the host's pair, eight samples at a time: the same
// products. The rows are the engine's own, never the host's buffers.
[[gnu::target("avx")]] void scalePairWide(float* to0, float* to1, const float* left, const float* right, int n,
                                          float g)
{
    const __m256 gain = _mm256_set1_ps(g);
    int k = 0;
    for (; k + 8 <= n; k += 8)
    {
        _mm256_storeu_ps(to0 + k, _mm256_mul_ps(_mm256_loadu_ps(left + k), gain));
        _mm256_storeu_ps(to1 + k, _mm256_mul_ps(_mm256_loadu_ps(right + k), gain));
    }
    for (; k < n; ++k)
    {
        to0[k] = left[k] * g;
        to1[k] = right[k] * g;
    }
}
#endif

// Whether the processor runs the eight-lane pass, asked once as the library loads.
const bool kWideOutputRuns =
#if defined(QZ_OUTPUT_WIDE_LANES)
    QZ_Platform::cpuRunsAvx();
#else
    false;
#endif
std::atomic<bool> wideOutputWanted{true};

// A pair of rows times a steady gain into another pair, eight samples at a time where the
// processor runs them: the same products either way. audio thread
inline void scalePair(float* to0, float* to1, const float* left, const float* right, int n, float g)
{
#if defined(QZ_OUTPUT_WIDE_LANES)
    if (n >= 8 && kWideOutputRuns && wideOutputWanted.load(std::memory_order_relaxed))
    {
        scalePairWide(to0, to1, left, right, n, g);
        return;
    }
#endif
    for (int k = 0; k < n; ++k)
    {
        to0[k] = left[k] * g;
        to1[k] = right[k] * g;
    }
}

// The stereo path's way to the host: a pair of outputs, or one that takes the pair's sum
// (mono), and the block's gain ramp. audio thread
struct StereoOutput
{
    float* out0;
    float* out1;
    bool mono;
    float gain = 1.0f;
    float step = 0.0f;

    explicit StereoOutput(const QZ_ProcessState& state)
        : out0(state.outputs[0]), out1(state.outputs[1] ? state.outputs[1] : out0), mono(out0 == out1)
    {
    }

    // Writes n samples of the pair from (left, right) to the host at `at`, with the gain
    // already applied (rows) or applied now (work).
    void emit(int at, const float* left, const float* right, int n, bool applyGain)
    {
        if (!out0)
        {
            if (applyGain)
                gain += step * static_cast<float>(n);
            return;
        }
        if (applyGain && step != 0.0f)
        {
            for (int k = 0; k < n; ++k)
            {
                const float l = left[k] * gain;
                const float r = right[k] * gain;
                gain += step;
                if (mono)
                    out0[at + k] = l + r;
                else
                {
                    out0[at + k] = l;
                    out1[at + k] = r;
                }
            }
            return;
        }
        // A steady gain (the usual case): no chain of additions from sample to sample.
        const float g = applyGain ? gain : 1.0f;
        if (mono)
            for (int k = 0; k < n; ++k)
                out0[at + k] = left[k] * g + right[k] * g;
        else
            scalePair(out0 + at, out1 + at, left, right, n, g);
    }

    // n samples of the pair from zero rows: with a steady, finite, positive gain each is +0, as
    // emit would make it, without reading the rows.
    void emitZeros(int at, const float* left, const float* right, int n)
    {
        if (!out0 || step != 0.0f || !std::isfinite(gain) || std::signbit(gain))
        {
            emit(at, left, right, n, true);
            return;
        }
        // Both channels in one loop of vector stores (mono writes one twice): a memset call for
        // each would cost more than the rows' few stores.
        float* left0 = out0 + at;
        float* right0 = out1 + at;
        const __m128 z = _mm_setzero_ps();
        int k = 0;
        // A chunk's rows are whole units of 16: four stores a channel each time round.
        for (; k + 16 <= n; k += 16)
        {
            _mm_storeu_ps(left0 + k, z);
            _mm_storeu_ps(left0 + k + 4, z);
            _mm_storeu_ps(left0 + k + 8, z);
            _mm_storeu_ps(left0 + k + 12, z);
            _mm_storeu_ps(right0 + k, z);
            _mm_storeu_ps(right0 + k + 4, z);
            _mm_storeu_ps(right0 + k + 8, z);
            _mm_storeu_ps(right0 + k + 12, z);
            __asm__("" : "+r"(left0));
        }
        for (; k + 4 <= n; k += 4)
        {
            _mm_storeu_ps(left0 + k, z);
            _mm_storeu_ps(right0 + k, z);
            __asm__("" : "+r"(left0)); // a loop of stores, not a memset
        }
        for (; k < n; ++k)
        {
            left0[k] = 0.0f;
            right0[k] = 0.0f;
        }
    }

    // The chunk's last count samples into the output rows, with the gain.
    void hold(float* rowL, float* rowR, const float* left, const float* right, int count)
    {
        // A steady gain (the usual case): the same products, without the chain of additions,
        // which would leave the gain as it is (not a -0, which the first addition makes +0).
        if (step == 0.0f && !std::signbit(gain))
        {
            scalePair(rowL, rowR, left, right, count, gain);
            return;
        }
        for (int k = 0; k < count; ++k)
        {
            rowL[k] = left[k] * gain;
            rowR[k] = right[k] * gain;
            gain += step;
        }
    }
};

// The chunk's input into the first two work rows, the sidechain into the next two.
inline void feedStereoInput(float* work, const StereoRows& rows, const StereoSources& from,
                            const QZ_BlockChunks::Input& input)
{
    if (from.sidechain)
    {
        QZ_BlockChunks::feed(work + 2 * kRow, rows.scL, from.sc0, input);
        QZ_BlockChunks::feed(work + 3 * kRow, rows.scR, from.sc1, input);
    }
    QZ_BlockChunks::feed(work, rows.inL, from.in0, input);
    QZ_BlockChunks::feed(work + kRow, rows.inR, from.in1, input);
}

// Clears the work rows from `from` on that the modules read, before they render the chunk.
inline void clearWorkRows(QZ_ProcessState& state, float* work, int from, int internalChannels, int workChannels)
{
    // Whole rows side by side: one run. Without input the first two are clear already.
    const int to = internalChannels < workChannels ? internalChannels : workChannels;
    if (to > from)
        zeroFloats(work + from * kRow, (to - from) * kRow);
    // Every row clear now, which the quiet paths keep account of as modules write: a module
    // that clears rows for the chunk need not.
    if (!state.inputs[0] && to >= internalChannels && !state.fullPaths)
        state.workRowsZero = 1;
}

// Input the chunks did not take is held for the next block (none is read without input).
inline void holdStereoInput(const QZ_BlockChunks& chunks, const StereoRows& rows, const StereoSources* from,
                            int& inputFifoFill)
{
    if (chunks.inLeft <= 0)
        return;
    int inPos = 0;
    const int count = chunks.inputToHold(inputFifoFill, inPos);
    if (from)
    {
        if (from->sidechain)
        {
            copyFloats(rows.scL + inputFifoFill, from->sc0 + inPos, count);
            copyFloats(rows.scR + inputFifoFill, from->sc1 + inPos, count);
        }
        copyFloats(rows.inL + inputFifoFill, from->in0 + inPos, count);
        copyFloats(rows.inR + inputFifoFill, from->in1 + inPos, count);
    }
    inputFifoFill += count;
}
} // namespace

float QZ_AudioMan::mainOutputLevel() const
{
    const QZ_CircuitGlobalHeader* header = mainCircuit ? mainCircuit->globalHeader() : nullptr;
    return header ? header->output * 0.01f : 1.0f;
}

void QZ_AudioMan::fillMainSlot(QZ_ProcessSlot& slot)
{
    slot = QZ_ProcessSlot{};
    slot.voiceData = mainCircuit->getVoiceData(0);
    slot.globalData = mainCircuit->getGlobalData();
    slot.object = mainCircuit;
    slot.process = mainCircuit->getProcessFunction(processState);
    slot.inputChannel = 0;
    slot.outputChannel = 0;
    slot.voice = 2;
    slot.flags = 3;
}

void QZ_AudioMan::useWideOutput(bool wide)
{
    wideOutputWanted.store(wide, std::memory_order_relaxed);
}

void QZ_AudioMan::setQuietPaths(bool on)
{
    if (processState)
        processState->fullPaths = on ? 0 : 1;
}

bool QZ_AudioMan::runChunk(QZ_ProcessSlot& slot, int units)
{
    int start = 0;
    if (!processState->fullPaths)
        return slot.object->processQuietly(start, units, &slot, processState);
    slot.process(&start, &units, &slot, processState);
    return false;
}

void QZ_AudioMan::process()
{
    QZ_ThreadCheck::assertAudioThread();
    const QZ_STD::RealtimeTraceScope deferTraces;
    // The audio thread never waits: a state load on another thread holds the lock for as
    // long as it runs.
    boost::unique_lock<boost::recursive_mutex> lock(*processLock, boost::try_to_lock);
    if (!lock.owns_lock())
    {
        skipBlock();
        return;
    }
    if (!processState || !mainCircuit)
    {
        renderBypassOutputs();
        return;
    }
    // Every path of the block ends with the parameter manager's report of engine changes.
    struct EndOfBlock
    {
        QZ_ParameterInterface* parameters;
        ~EndOfBlock()
        {
            if (parameters)
                parameters->reportParameterChanges();
        }
    } endOfBlock{paraMan};
    if (description.outputBusses >= 2)
    {
        renderBlock();
        return;
    }
    if (!beginBlock())
        return;
    if (settings[1] == 0)
    {
        if (processState->blockLength % 16 == 0)
        {
            processBlockAligned();
            return;
        }
        // Switched on for good: the preference is stored and sets the latency.
        if (!setPreference("BaseLatencyBuffer16", "YES"))
            setSetting(1, 1);
        QZ_STD::trace("resetting base latency pref because num samples = %d", processState->blockLength);
        sendInterComMessage("ViewMan", "COM_LATENCY_EMERGENCY", "reset");
    }
    if (description.channelsPerBus > 2)
    {
        processMultiChannel();
        return;
    }
    processStereo();
}

void QZ_AudioMan::skipBlock()
{
    QZ_ThreadCheck::assertAudioThread();
    countSkippedBlock();
    if (!processState || processState->blockLength <= 0)
        return;
    // The host's buffers, which belong to this thread for the block; nothing of the engine.
    for (float* out : processState->outputs)
        if (out)
            zeroFloats(out, processState->blockLength);
}

void QZ_AudioMan::renderBlock()
{
    QZ_ThreadCheck::assertAudioThread();
    if (!beginBlock())
        return;
    QZ_ProcessState& state = *processState;
    state.workRowsZero = 0; // the renderer keeps no account of the rows
    const int N = state.blockLength > 0 ? state.blockLength : 0;
    const int resetSeen = resetRequests;
    if (stopWatch)
        stopWatch->startStop(0, N, state.sampleRate);
    measureLevels(0, 2, N);
    fillMainSlot(renderer.getProcessSlot());
    const int processed = renderer.render(*this, state);
    setMeter(kMidiActivity, meters[kMidiActivity] * 0.97f);
    carryOverMidiEvents(static_cast<unsigned>(processed));
    measureLevels(1, 2, N);
    if (paraMan)
        paraMan->pollMeters(N);
    // A state load's reset request is honoured here too; then the stopwatch stops.
    finishBlockReset(resetSeen, N);
}

bool QZ_AudioMan::beginBlock()
{
    QZ_ThreadCheck::assertAudioThread();
    swapMidiEventBuffers();
    sortMidiEvents();
    if (bypassed)
    {
        // The block's events are dropped with it.
        renderBypassOutputs();
        return false;
    }
    // The dry input waits in the bypass lines, so a later switch to bypass stays in time.
    if (!bypassFed)
        feedBypassDelay();
    bypassFed = false;
    resetNesting = 0;
    if (routingUpdatePending)
        updateVoiceRouting();
    processState->eventlessBlock = 0; // the stereo path numbers its own
    return true;
}

void QZ_AudioMan::renderBypassOutputs()
{
    QZ_ThreadCheck::assertAudioThread();
    if (!processState)
        return;
    const int written = renderBypass();
    // Silence rather than whatever the host buffers held.
    const int n = processState->blockLength;
    for (int c = written; c < 16; ++c)
        if (float* out = processState->outputs[c])
            zeroFloats(out, n);
}

void QZ_AudioMan::processStereo()
{
    QZ_ThreadCheck::assertAudioThread();
    QZ_ProcessState& state = *processState;
    const int N = state.blockLength > 0 ? state.blockLength : 0;

    int resetSeen = resetRequests;
    const float* in0 = state.inputs[0];
    if (!in0 && !latentEventsWaiting())
    {
        eventlessBlocks = eventlessBlocks + 1 != 0 ? eventlessBlocks + 1 : 1;
        state.eventlessBlock = eventlessBlocks;
    }
    // A block with nothing new after a silent one is most likely silent too: the watch samples
    // such runs.
    if (stopWatch)
        stopWatch->startBlock(!in0 && (resetSeen & 1) == 0 && !latentEventsWaiting() && !state.fullPaths);
    measureLevels(0, 2, N);

    const StereoSources sources(state);
    const StereoRows rows(latencyFifo);
    float* work = state.workArea;
    const int firstClear = in0 ? (sources.sidechain ? 4 : 2) : 0;

    QZ_ProcessSlot slot;
    fillMainSlot(slot);

    StereoOutput output(state);
    float target = mainOutputLevel();
    if (output.mono)
        target *= 0.5f;
    output.gain = outputGain;
    // A steady gain, the usual case, needs no division.
    output.step = N > 0 && target != outputGain ? (target - outputGain) / static_cast<float>(N) : 0.0f;

    double nextBar = state.firstBarLine();
    QZ_BlockChunks chunks(N, outputOverhang, inputFifoFill);
    // The block's events on the engine's clock, which is the host's: they start where its
    // input does, behind the samples the rows hold.
    beginLatentEvents(inputFifoFill);
    // Whether all the block gives the host is zeros: the rows, then silent chunks only.
    bool silentOut = outputRowsClear;

    if (chunks.remaining <= 0)
        outputOverhang -= N; // the whole block comes from the output rows
    else
        while (chunks.remaining > 0)
        {
            // A reset asked for during the block counts from this chunk on.
            resetSeen |= resetRequests;
            const int chunk = chunks.next(clockUnits);

            // The transport moves before the modules run, so they see this chunk's position.
            state.advanceTransport(chunk, &nextBar);

            const QZ_BlockChunks::Input input = chunks.takeInput(chunk, inputFifoFill);
            if (in0)
                feedStereoInput(work, rows, sources, input);
            else if (!state.workRowsZero)
            {
                zeroFloats(work, kRow);
                zeroFloats(work + kRow, kRow);
            }

            if (in0)
                state.workRowsZero = 0;
            if (!state.workRowsZero)
                clearWorkRows(state, work, in0 ? firstClear : 2, numInternalChannels, numWorkChannels);

            // The chunk's MIDI events go out before the modules render it.
            if (latentEventsWaiting())
                dispatchLatentEvents(static_cast<unsigned>(chunks.processed - chunk),
                                     static_cast<unsigned>(chunks.processed));
            state.unitsLeft = chunks.remaining > 0 ? chunks.remaining / 16 : 0;
            state.setGrid(static_cast<int>(clockUnits & 3u), chunk / 16);
            // Modules with nothing to sound take their short paths; their silence needs no flush.
            const bool silent = runChunk(slot, chunk / 16);
            // Rows cleared in full, then only zeros written: the next chunk finds them clear.
            state.workRowsZero = silent && !in0 ? 1 : 0;
            state.unitCounter += static_cast<std::uint64_t>(chunk / 16);
            clockUnits += static_cast<std::uint64_t>(chunk / 16);
            // The output rows are refilled from this chunk alone.
            silentOut = silentOut && state.workRowsZero;
            outputRowsClear = state.workRowsZero != 0;

            if (!silent || in0)
            {
                // The work area starts on a cache line, the rows are whole chunks.
                QZ_STD::flushDenormalsWide(work, kRow + chunk);
            }

            const QZ_BlockChunks::Output out = chunks.takeOutput(chunk);
            output.emit(out.at, rows.outL, rows.outR, out.fromRows, false);
            // Rows known clear after a silent chunk: the host gets zeros without the gain pass.
            if (state.workRowsZero && !in0)
                output.emitZeros(out.at + out.fromRows, work, work + kRow, out.n);
            else
                output.emit(out.at + out.fromRows, work, work + kRow, out.n, true);
            output.hold(rows.outL, rows.outR, work + out.n, work + kRow + out.n, chunks.fifoOut);

            state.commitTransport();
        }

    // What a module found within the block holds no longer: calls between blocks look again.
    state.eventlessBlock = 0;
    holdStereoInput(chunks, rows, in0 ? &sources : nullptr, inputFifoFill);
    if (chunks.outLeft > 0)
    {
        output.emit(N - chunks.outLeft, rows.outL, rows.outR, chunks.outLeft, false);
        const int rest = chunks.fifoOut - chunks.outLeft;
        if (rest > 0)
        {
            std::memmove(rows.outL, rows.outL + chunks.outLeft, sizeof(float) * static_cast<std::size_t>(rest));
            std::memmove(rows.outR, rows.outR + chunks.outLeft, sizeof(float) * static_cast<std::size_t>(rest));
        }
    }
    outputOverhang = 16 - inputFifoFill;
    outputGain = output.gain;
    setMeter(kMidiActivity, meters[kMidiActivity] * 0.97f);
    carryOverLatentEvents(static_cast<unsigned>(chunks.processed));
    // Zeros times a finite gain stay zeros.
    measureLevels(1, 2, N, silentOut && std::isfinite(outputGain));
    if (paraMan)
        paraMan->pollMeters(N);
    // Resets seen in this block are answered once, at its end.
    finishBlockReset(resetSeen, N, silentOut);
}

void QZ_AudioMan::finishBlockReset(int resetSeen, int samples, bool silent)
{
    QZ_ThreadCheck::assertAudioThread();
    QZ_ProcessState& state = *processState;
    if ((resetSeen | resetRequests) & 1)
    {
        silent = false;
        // Only outputs that exist.
        for (int c = 0; c < 2; ++c)
            if (state.outputs[c])
                zeroFloats(state.outputs[c], samples);
        if (latencyFifo)
            zeroFloats(latencyFifo, 3 * fifoChannels * kRow);
        resetting = true;
        reset();
        resetting = false;
        if ((resetRequests & 1) == 0)
            resetRequests = 0;
    }
    if (stopWatch)
    {
        stopWatch->stopBlock(silent, samples, state.sampleRate);
        if (paraMan)
            paraMan->setCpuLoad(static_cast<float>(stopWatch->getLoad()));
    }
}

void QZ_AudioMan::reset()
{
    // A host's reset from another thread waits for the running block.
    boost::recursive_mutex::scoped_lock lock(*processLock);
    latencyReportRequested = 1;
    QZ_STD::trace("QZ_AudioMan::reset()");
    // A changed sample rate must reach the modules even when a reset already ran.
    const bool rateChanged = processState && processState->sampleRate != preparedSampleRate;
    if (resetNesting != 0 && !rateChanged)
    {
        ++resetNesting;
        return;
    }
    resetNesting = 1;
    if (latencyFifo)
        std::memset(latencyFifo, 0, sizeof(float) * 64 * 2 * static_cast<std::size_t>(fifoChannels));
    if (processState && processState->rowArea)
        std::memset(processState->rowArea, 0, sizeof(float) * 64 * 2);
    if (processState)
        processState->workRowsZero = 0;
    // The output rows hold 16 rendered samples (zeros now) ahead of the host, the input rows
    // none: the engine's clock is the host's, its output 16 samples late.
    outputOverhang = 16;
    inputFifoFill = 0;
    renderer.setMode(description.channelsPerBus == 1 ? 4 : 0);
    renderer.resetChannelMatrix();
    if (mainCircuit)
    {
        prepareModules();
        if (const QZ_CircuitGlobalHeader* header = mainCircuit->globalHeader())
            outputGain = header->output * 0.01f;
    }
    if (latencyReportMode == kReportOnReset)
        reportLatency();
}

