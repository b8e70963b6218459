// Block processing: the render entry, the stereo path behind the 16-sample base latency,
// bypass and reset.
#include "QZ_AudioMan.h"

#include "QZ_CircuitObject.h"
#include "QZ_FloatRows.h"
#include "QZ_ParameterInterface.h"
#include "QZ_ProcessSlot.h"
#include "QZ_ProcessState.h"
#include "QZ_STD.h"
#include "QZ_ThreadCheck.h"
#include "QZ_TraceRing.h"
#include "QZ_StopWatch.h"
#include "QZ_vfloat.h"

#include <boost/thread/recursive_mutex.hpp>

#include <cmath>
#include <cstring>

namespace
{
constexpr int kRow = 64;

constexpr auto copyFloats = QZ_FloatRows::copy;
constexpr auto zeroFloats = QZ_FloatRows::zero;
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
    skippedBlocks.fetch_add(1, std::memory_order_relaxed);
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
    // A block with nothing new after a silent one is most likely silent too: the watch samples
    // such runs.
    if (stopWatch)
        stopWatch->startBlock(!in0 && (resetSeen & 1) == 0 && eventQueue.size() == 0 && !state.fullPaths);
    measureLevels(0, 2, N);

    const float* in1 = state.inputs[1] ? state.inputs[1] : in0;
    const float* sc0 = state.sidechains[0];
    const float* sc1 = state.sidechains[1] ? state.sidechains[1] : sc0;
    float* out0 = state.outputs[0];
    float* out1 = state.outputs[1] ? state.outputs[1] : out0;
    const bool mono = out0 == out1;
    const bool sidechain = in0 && sc0;
    const int firstClear = in0 ? (sidechain ? 4 : 2) : 0;

    float* outRowL = latencyFifo;
    float* outRowR = latencyFifo + kRow;
    float* inRowL = latencyFifo + 2 * kRow;
    float* inRowR = latencyFifo + 3 * kRow;
    float* scRowL = latencyFifo + 4 * kRow;
    float* scRowR = latencyFifo + 5 * kRow;
    float* work = state.workArea;

    QZ_ProcessSlot slot;
    fillMainSlot(slot);

    float target = mainOutputLevel();
    if (mono)
        target *= 0.5f;
    float gain = outputGain;
    // A steady gain, the usual case, needs no division.
    const float step = N > 0 && target != outputGain ? (target - outputGain) / static_cast<float>(N) : 0.0f;

    double nextBar = state.firstBarLine();
    if (outputOverhang + inputFifoFill != 16)
        inputFifoFill = 16 - outputOverhang;
    int remaining = N - outputOverhang;
    // Whether all the block gives the host is zeros: the rows, then silent chunks only.
    bool silentOut = outputRowsClear;
    int inLeft = N;
    int outLeft = N;
    int fifoOut = outputOverhang;
    int processed = 0;

    // Writes n samples of the pair from (left, right) to the host at N - outLeft, with the
    // gain already applied (rows) or applied now (work).
    auto emit = [&](const float* left, const float* right, int n, bool applyGain) {
        if (!out0)
        {
            if (applyGain)
                gain += step * static_cast<float>(n);
            return;
        }
        const int at = N - outLeft;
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
            for (int k = 0; k < n; ++k)
            {
                out0[at + k] = left[k] * g;
                out1[at + k] = right[k] * g;
            }
    };

    if (remaining <= 0)
        outputOverhang -= N; // the whole block comes from the output rows
    else
        while (remaining > 0)
        {
            // A reset asked for during the block counts from this chunk on.
            resetSeen |= resetRequests;
            int chunk = 64;
            if (remaining < 64)
            {
                chunk = (remaining + 15) & ~15;
                outputOverhang = chunk - remaining;
            }
            processed += chunk;
            remaining -= chunk;

            // The transport moves before the modules run, so they see this chunk's position.
            state.advanceTransport(chunk, &nextBar);

            float* work0 = work;
            float* work1 = work + kRow;
            if (in0)
            {
                const int fresh = chunk - inputFifoFill;
                const int inPos = N - inLeft;
                const int available = fresh < inLeft ? fresh : inLeft;
                const int after = inLeft - available;
                const int refill = after <= 16 ? after : inputFifoFill;
                if (sidechain)
                {
                    float* work2 = work + 2 * kRow;
                    float* work3 = work + 3 * kRow;
                    copyFloats(work2, scRowL, inputFifoFill);
                    copyFloats(work3, scRowR, inputFifoFill);
                    copyFloats(work2 + inputFifoFill, sc0 + inPos, available);
                    copyFloats(work3 + inputFifoFill, sc1 + inPos, available);
                    zeroFloats(work2 + inputFifoFill + available, fresh - available);
                    zeroFloats(work3 + inputFifoFill + available, fresh - available);
                    copyFloats(scRowL, sc0 + inPos + available, refill);
                    copyFloats(scRowR, sc1 + inPos + available, refill);
                }
                copyFloats(work0, inRowL, inputFifoFill);
                copyFloats(work1, inRowR, inputFifoFill);
                copyFloats(work0 + inputFifoFill, in0 + inPos, available);
                copyFloats(work1 + inputFifoFill, in1 + inPos, available);
                zeroFloats(work0 + inputFifoFill + available, fresh - available);
                zeroFloats(work1 + inputFifoFill + available, fresh - available);
                inLeft -= available;
                if (inLeft <= 16)
                    inputFifoFill = inLeft;
                copyFloats(inRowL, in0 + inPos + available, inputFifoFill);
                copyFloats(inRowR, in1 + inPos + available, inputFifoFill);
                inLeft -= inputFifoFill;
            }
            else
            {
                if (!state.workRowsZero)
                {
                    zeroFloats(work0, kRow);
                    zeroFloats(work1, kRow);
                }
                const int t = inLeft + inputFifoFill - chunk;
                if (t <= 16)
                    inputFifoFill = t;
                inLeft = t - inputFifoFill;
            }

            if (in0)
                state.workRowsZero = 0;
            if (!state.workRowsZero)
            {
                // Whole rows side by side: one run. Without input the first two are clear already.
                const int from = in0 ? firstClear : 2;
                const int to = numInternalChannels < numWorkChannels ? numInternalChannels : numWorkChannels;
                if (to > from)
                    zeroFloats(work + from * kRow, (to - from) * kRow);
                // Every row clear now, which the quiet paths keep account of as modules write:
                // a module that clears rows for the chunk need not.
                if (!in0 && to >= numInternalChannels && !state.fullPaths)
                    state.workRowsZero = 1;
            }

            // The chunk's MIDI events go out before the modules render it.
            dispatchMidiEvents(static_cast<unsigned>(processed - chunk), static_cast<unsigned>(processed));
            state.unitsLeft = remaining > 0 ? remaining / 16 : 0;
            // Modules with nothing to sound take their short paths; their silence needs no flush.
            const bool silent = runChunk(slot, chunk / 16);
            // Rows cleared in full, then only zeros written: the next chunk finds them clear.
            state.workRowsZero = silent && !in0 ? 1 : 0;
            state.unitCounter += static_cast<std::uint64_t>(chunk / 16);
            // The output rows are refilled from this chunk alone.
            silentOut = silentOut && state.workRowsZero;
            outputRowsClear = state.workRowsZero != 0;

            if (!silent || in0)
                QZ_STD::flushDenormals(work, kRow + chunk);

            emit(outRowL, outRowR, fifoOut, false);
            outLeft -= fifoOut;
            int n = chunk - fifoOut;
            if (outLeft < n)
            {
                n = outLeft;
                fifoOut = chunk - outLeft;
            }
            emit(work0, work1, n, true);
            for (int k = 0; k < fifoOut; ++k)
            {
                outRowL[k] = work0[n + k] * gain;
                outRowR[k] = work1[n + k] * gain;
                gain += step;
            }
            outLeft -= n;

            state.commitTransport();
        }

    // Input the chunks did not take is held for the next block.
    if (inLeft > 0)
    {
        const int inPos = N - inLeft;
        const int room = 16 - inputFifoFill;
        const int count = inLeft < room ? inLeft : room;
        if (in0)
        {
            if (sidechain)
            {
                copyFloats(scRowL + inputFifoFill, sc0 + inPos, count);
                copyFloats(scRowR + inputFifoFill, sc1 + inPos, count);
            }
            copyFloats(inRowL + inputFifoFill, in0 + inPos, count);
            copyFloats(inRowR + inputFifoFill, in1 + inPos, count);
        }
        inputFifoFill += count;
    }
    if (outLeft > 0)
    {
        emit(outRowL, outRowR, outLeft, false);
        const int rest = fifoOut - outLeft;
        if (rest > 0)
        {
            std::memmove(outRowL, outRowL + outLeft, sizeof(float) * static_cast<std::size_t>(rest));
            std::memmove(outRowR, outRowR + outLeft, sizeof(float) * static_cast<std::size_t>(rest));
        }
    }
    outputOverhang = 16 - inputFifoFill;
    outputGain = gain;
    setMeter(kMidiActivity, meters[kMidiActivity] * 0.97f);
    carryOverMidiEvents(static_cast<unsigned>(processed));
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
    outputOverhang = 0;
    inputFifoFill = 16;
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

