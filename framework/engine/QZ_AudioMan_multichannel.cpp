// The multichannel path: buses of more than two channels behind the 16-sample base latency,
// each channel with its own output, input and sidechain rows, routed by the host channel
// routing. The bookkeeping (outputOverhang, inputFifoFill, chunks and gain ramp) is the stereo
// path's.
#include "QZ_AudioMan.h"

#include "QZ_BlockChunks.h"
#include "QZ_FloatRows.h"
#include "QZ_ParameterInterface.h"
#include "QZ_ProcessSlot.h"
#include "QZ_ProcessState.h"
#include "QZ_STD.h"
#include "QZ_StopWatch.h"
#include "QZ_ThreadCheck.h"
#include "QZ_vfloat.h"

#include <cstring>

namespace
{
constexpr int kRow = 64;

constexpr auto copyFloats = QZ_FloatRows::copy;
constexpr auto zeroFloats = QZ_FloatRows::zero;

// One channel's chunk to the host (null: not connected): the held samples from its output
// row, then the chunk's with the gain ramp from gain; its last fifoOut samples stay in the row.
// audio thread
inline void emitChannel(float* out, float* row, float* channel, const QZ_BlockChunks::Output& output, int fifoOut,
                        float gain, float step)
{
    QZ_STD::flushDenormalsSSE(reinterpret_cast<vfloat*>(channel), kRow / 4);
    const int at = output.at;
    const int n = output.n;
    float g = gain;
    if (out)
    {
        copyFloats(out + at, row, output.fromRows);
        for (int k = 0; k < n; ++k)
        {
            out[at + output.fromRows + k] = channel[k] * g;
            g += step;
        }
    }
    else
        g += step * static_cast<float>(n);
    for (int k = 0; k < fifoOut; ++k)
    {
        row[k] = channel[n + k] * g;
        g += step;
    }
}

// The block's last outLeft samples from a channel's output row (null: not connected); the
// rest of the row moves to its front. audio thread
inline void emitHeldOutput(float* out, float* row, const QZ_BlockChunks& chunks)
{
    const int outLeft = chunks.outLeft;
    const int rest = chunks.fifoOut - outLeft;
    if (out)
        copyFloats(out + (chunks.blockLength - outLeft), row, outLeft);
    if (rest > 0)
        copyFloats(row, row + outLeft, rest);
}
} // namespace

void QZ_AudioMan::processMultiChannel()
{
    QZ_ThreadCheck::assertAudioThread();
    QZ_ProcessState& state = *processState;
    state.workRowsZero = 0; // this path keeps no account of the rows
    outputRowsClear = false;
    const int N = state.blockLength > 0 ? state.blockLength : 0;
    int C = description.channelsPerBus < 16 ? description.channelsPerBus : 16;
    if (C > fifoChannels)
        C = fifoChannels;
    if (C < 1)
        C = 1;

    int resetSeen = resetRequests;
    if (stopWatch)
        stopWatch->startStop(0, N, state.sampleRate);
    measureLevels(0, C, N);
    updateChannelRouting();

    QZ_ProcessSlot slot;
    fillMainSlot(slot);
    const float target = mainOutputLevel();
    float gain = outputGain;
    const float step = N > 0 ? (target - outputGain) / static_cast<float>(N) : 0.0f;
    double nextBar = state.firstBarLine();

    auto outRow = [&](int c) { return latencyFifo + c * kRow; };
    auto inRow = [&](int c) { return latencyFifo + (fifoChannels + c) * kRow; };
    auto scRow = [&](int c) { return latencyFifo + (2 * fifoChannels + c) * kRow; };
    auto source = [&](int c) -> const float* { return inputMap[c] >= 0 ? state.inputs[inputMap[c]] : nullptr; };
    auto sidechain = [&](int c) -> const float* {
        return inputMap[c] >= 0 && C + c < numWorkChannels ? state.sidechains[inputMap[c]] : nullptr;
    };
    bool anySidechain = false;
    for (int c = 0; c < C; ++c)
        anySidechain = anySidechain || sidechain(c) != nullptr;
    int firstClear = C * (anySidechain ? 2 : 1);
    firstClear += firstClear & 1;
    float* work = state.workArea;

    QZ_BlockChunks chunks(N, outputOverhang, inputFifoFill);
    // The block's events on the engine's clock, as its input.
    beginLatentEvents(inputFifoFill);

    if (chunks.remaining <= 0)
        outputOverhang -= N; // the whole block comes from the output rows
    else
        while (chunks.remaining > 0)
        {
            resetSeen |= resetRequests;
            const int chunk = chunks.next(clockUnits);
            state.advanceTransport(chunk, &nextBar, true);

            // Inputs: the held samples first, then the block's, the rest held back again.
            const QZ_BlockChunks::Input input = chunks.takeInput(chunk, inputFifoFill);
            auto feed = [&](float* workChannel, float* row, const float* from) {
                if (!from)
                {
                    zeroFloats(workChannel, kRow);
                    zeroFloats(row, 16);
                    return;
                }
                QZ_BlockChunks::feed(workChannel, row, from, input);
            };
            for (int c = 0; c < C; ++c)
            {
                feed(work + c * kRow, inRow(c), source(c));
                if (anySidechain && C + c < numWorkChannels)
                    feed(work + (C + c) * kRow, scRow(c), sidechain(c));
            }
            for (int c = firstClear; c < numInternalChannels && c < numWorkChannels; ++c)
                zeroFloats(work + c * kRow, kRow);

            dispatchLatentEvents(static_cast<unsigned>(chunks.processed - chunk), static_cast<unsigned>(chunks.processed));
            state.unitsLeft = chunks.remaining > 0 ? chunks.remaining / 16 : 0;
            state.setGrid(static_cast<int>(clockUnits & 3u), chunk / 16);
            int start = 0;
            int units = chunk / 16;
            slot.process(&start, &units, &slot, &state);
            state.unitCounter += static_cast<std::uint64_t>(chunk / 16);
            clockUnits += static_cast<std::uint64_t>(chunk / 16);

            // Outputs: the held samples, then the chunk with the gain ramp, the rest held.
            const QZ_BlockChunks::Output output = chunks.takeOutput(chunk);
            for (int c = 0; c < C; ++c)
            {
                const int from = outputMap[c];
                if (from < 0 || from >= numWorkChannels)
                    continue;
                emitChannel(state.outputs[c], outRow(c), work + from * kRow, output, chunks.fifoOut, gain, step);
            }
            gain += step * static_cast<float>(output.n + chunks.fifoOut);
            state.commitTransport();
        }

    if (chunks.inLeft > 0)
    {
        int inPos = 0;
        const int count = chunks.inputToHold(inputFifoFill, inPos);
        for (int c = 0; c < C; ++c)
        {
            if (const float* from = source(c))
                copyFloats(inRow(c) + inputFifoFill, from + inPos, count);
            if (const float* from = sidechain(c))
                copyFloats(scRow(c) + inputFifoFill, from + inPos, count);
        }
        inputFifoFill += count;
    }
    if (chunks.outLeft > 0)
        for (int c = 0; c < C; ++c)
            if (outputMap[c] >= 0)
                emitHeldOutput(state.outputs[c], outRow(c), chunks);
    outputOverhang = 16 - inputFifoFill;
    outputGain = gain;
    setMeter(kMidiActivity, meters[kMidiActivity] * 0.97f);
    carryOverLatentEvents(static_cast<unsigned>(chunks.processed));
    measureLevels(1, C, N);
    if (paraMan)
        paraMan->pollMeters(N);
    finishBlockReset(resetSeen, N);
}
