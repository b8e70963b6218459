// The aligned render path (blocks that are multiples of 16 while the base-latency buffer is
// off) and the host channel routing it shares with the multichannel path.
#include "QZ_AudioMan.h"

#include "QZ_BlockChunks.h"
#include "QZ_CircuitObject.h"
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

// -1, +1, 0, 0, then -2, +2, -3, +3, ... from index `from`.
void fillSurroundRun(float* positions, int from)
{
    int magnitude = 2;
    for (int i = from; i < 16; ++i)
    {
        // The sign follows the distance from `from`, not the index's own parity, so a run from 5
        // still opens on the negative side: 5 gets -2, 6 gets +2, 7 gets -3.
        positions[i] = ((i - from) & 1) ? static_cast<float>(magnitude) : -static_cast<float>(magnitude);
        if ((i - from) & 1)
            ++magnitude;
    }
}
} // namespace

namespace
{
// The routing tables the audio manager keeps per channel, filled for one block from the
// host's connected buses. audio thread
struct ChannelRouting
{
    const QZ_ProcessState& state;
    // The two maps run in opposite directions: inputMap is indexed by work row and gives the host
    // bus to read, while outputMap is indexed by host bus and gives the work row it plays. In
    // both, -1 means none.
    int* inputMap;
    int* outputMap;
    int* channelOff;
    float* channelPositions;

    // Every bus as the host connects it, nothing switched off, every position centred; the
    // number of connected outputs and inputs.
    void connectAll(int& connectedOutputs, int& connectedInputs)
    {
        // The counts are only added to, so the caller passes them in as zero. This runs before any
        // route method, because those change just the entries in which their layout differs.
        for (int i = 0; i < 16; ++i)
        {
            inputMap[i] = state.inputs[i] ? i : -1;
            outputMap[i] = state.outputs[i] ? i : -1;
            channelOff[i] = 0;
            channelPositions[i] = 0.0f;
            connectedOutputs += state.outputs[i] ? 1 : 0;
            connectedInputs += state.inputs[i] ? 1 : 0;
        }
    }

    // A run from 3 replaces the 0 written at index 3 with -2; a run from 5 leaves index 4 at the 0
    // that connectAll gave it.
    void modeZeroPositions(int runStart)
    {
        channelPositions[0] = -1.0f;
        channelPositions[1] = 1.0f;
        channelPositions[2] = 0.0f;
        channelPositions[3] = 0.0f;
        fillSurroundRun(channelPositions, runStart);
    }

    void switchOff(int from)
    {
        for (int i = from; i < 16; ++i)
        {
            inputMap[i] = -1;
            outputMap[i] = -1;
            channelOff[i] = 1;
        }
    }

    // Layout 0, surround: the option leaves out the centre, or the centre and the LFE.
    float routeSurround(bool odd)
    {
        if (state.surroundOption == 1)
        {
            channelOff[3] = 1;
            if (!odd)
            {
                // With an even input count row 3 reads host input 2 and host output 3 plays no
                // row; with an odd count both maps stay as connected.
                inputMap[3] = state.inputs[2] ? 2 : -1;
                outputMap[3] = -1;
            }
            modeZeroPositions(odd ? 5 : 4);
            return odd ? 1.0f : 0.0f;
        }
        if (state.surroundOption == 2)
        {
            const int shift = odd ? 1 : 2;
            channelOff[2] = channelOff[3] = 1;
            outputMap[2] = -1;
            if (!odd)
                outputMap[3] = -1;
            // Rows from 2 up skip the left-out buses. With an even count row 2 reads host input 4
            // and host output 4 plays row 2; rows 14 and 15 would need buses 16 and 17, so they
            // get no input.
            for (int k = 2; k < 16; ++k)
            {
                const int host = k + shift;
                inputMap[k] = host < 16 && state.inputs[host] ? host : -1;
                if (host < 16)
                    outputMap[host] = state.outputs[host] ? k : -1;
            }
            channelPositions[0] = -0.5f;
            channelPositions[1] = 0.5f;
            // Half steps outwards: channels 4 and 5 get -1.5 and +1.5, channels 6 and 7 get -2.5
            // and +2.5. Channels 2 and 3 keep the centre.
            for (int i = 4; i < 16; ++i)
            {
                const float magnitude = static_cast<float>(i >> 1) - 0.5f;
                channelPositions[i] = (i & 1) ? magnitude : -magnitude;
            }
            return 2.0f;
        }
        modeZeroPositions(odd ? 3 : 4);
        return odd ? 1.0f : 0.0f;
    }

    // Layouts 3..5: one stereo pair of the host's buses, on the first two channels.
    float routePair(int mode)
    {
        // Mode 3 takes buses 2 and 3, mode 4 takes 4 and 5, mode 5 takes 6 and 7.
        const int pair = 2 * (mode - 2);
        const int in0 = state.inputs[pair] ? pair : -1;
        const int in1 = state.inputs[pair + 1] ? pair + 1 : -1;
        const bool out0 = state.outputs[pair] != nullptr;
        const bool out1 = state.outputs[pair + 1] != nullptr;
        for (int i = 0; i < 16; ++i)
        {
            // Every output is cleared first, including 0 and 1, so only the chosen pair's two
            // buses play rows 0 and 1 afterwards.
            outputMap[i] = -1;
            if (i >= 2)
            {
                inputMap[i] = -1;
                channelOff[i] = 1;
            }
        }
        inputMap[0] = in0;
        inputMap[1] = in1;
        outputMap[pair] = out0 ? 0 : -1;
        outputMap[pair + 1] = out1 ? 1 : -1;
        channelOff[pair] = channelOff[pair + 1] = 0;
        channelPositions[0] = -1.0f;
        channelPositions[1] = 1.0f;
        return static_cast<float>(mode + 1);
    }

    // Layouts 7 and 8: the first pair (7) or the first channel (8) spread over every output.
    float routeSpread(int mode, bool odd)
    {
        modeZeroPositions(odd ? 3 : 4);
        if (mode == 7)
        {
            for (int k = 1; k < 8; ++k)
            {
                // A row is redirected only where the host has an output of the same index; other
                // rows keep their own input.
                if (state.outputs[2 * k])
                    inputMap[2 * k] = 0;
                if (state.outputs[2 * k + 1])
                    inputMap[2 * k + 1] = 1;
            }
        }
        else
            for (int i = 1; i < 16; ++i)
                if (state.outputs[i])
                    inputMap[i] = 0;
        if (state.surroundOption == 1)
            outputMap[3] = -1;
        else if (state.surroundOption == 2)
            outputMap[2] = outputMap[3] = -1;
        return 9.0f;
    }
};
} // namespace

// Rebuilds the routing from nothing for each block, so a bus connected or dropped between blocks
// needs no other update.
void QZ_AudioMan::updateChannelRouting()
{
    QZ_ThreadCheck::assertAudioThread();
    QZ_ProcessState& state = *processState;
    ChannelRouting routing{state, inputMap, outputMap, channelOff, channelPositions};
    int connectedOutputs = 0;
    int connectedInputs = 0;
    routing.connectAll(connectedOutputs, connectedInputs);
    const bool odd = (connectedInputs & 1) != 0;
    const int layout = state.channelLayout;
    int mode = layout;
    // The connected outputs overrule the requested layout: one output forces mode 6, and two force
    // mode 2 unless layout 6 or 8 was asked for. Layout 4 with two outputs therefore runs as mode
    // 2.
    if (connectedOutputs == 1)
        mode = 6;
    else if (connectedOutputs == 2 && layout != 6 && layout != 8)
        mode = 2;

    float indicator = 0.0f;
    switch (mode)
    {
    case 0:
        indicator = routing.routeSurround(odd);
        break;
    case 1:
        for (int i = 0; i < 16; ++i)
            channelPositions[i] = static_cast<float>(i);
        indicator = 8.0f;
        break;
    case 2:
        routing.switchOff(2);
        channelPositions[0] = -1.0f;
        channelPositions[1] = 1.0f;
        indicator = 3.0f;
        break;
    case 3:
    case 4:
    case 5:
        indicator = routing.routePair(mode);
        break;
    case 6:
        for (int i = 0; i < 16; ++i)
        {
            // Each connected input's row reads host input 0, and every connected output plays row
            // 0, so the other rows are not heard.
            inputMap[i] = state.inputs[i] && state.inputs[0] ? 0 : -1;
            outputMap[i] = state.outputs[i] ? 0 : -1;
        }
        indicator = 7.0f;
        break;
    case 7:
    case 8:
        indicator = routing.routeSpread(mode, odd);
        break;
    default:
        routing.modeZeroPositions(odd ? 3 : 4);
        break;
    }
    setMeter(kChannelMeter, indicator);
    // Hands over a pointer, not a copy: the state sees the manager's own array, which the next
    // call rewrites.
    state.channelPositions = channelPositions;
}

void QZ_AudioMan::processBlockAligned()
{
    QZ_ThreadCheck::assertAudioThread();
    QZ_ProcessState& state = *processState;
    // The shortened length is written back to the state, so whatever reads it later in the block
    // agrees with N. A block of 100 frames becomes 96.
    if (state.blockLength % 16 != 0)
    {
        QZ_STD::trace("ALERT! BUFFERSIZE %d mod 16 = %d, but not zero", state.blockLength, state.blockLength % 16);
        state.blockLength -= state.blockLength % 16;
        QZ_STD::trace("Turning it into %d frames", state.blockLength);
    }
    const int N = state.blockLength > 0 ? state.blockLength : 0;
    const int channels = description.channelsPerBus < 16 ? description.channelsPerBus : 16;

    int resetSeen = resetRequests;
    if (stopWatch)
        stopWatch->startStop(0, N, state.sampleRate);
    // The inputs are metered before anything is rendered, since a host may pass one buffer as both
    // input and output.
    measureLevels(0, channels, N);
    updateChannelRouting();

    QZ_ProcessSlot slot;
    fillMainSlot(slot);
    // Gain change per sample, so a new level is reached by a ramp over the whole block: from 0.5
    // to 1.0 in 128 frames the step is 0.5 / 128. An empty block has no ramp.
    const float step = N > 0 ? (mainOutputLevel() - outputGain) / static_cast<float>(N) : 0.0f;
    double nextBar = state.firstBarLine();
    bool anySidechain = false;
    for (int c = 0; c < channels; ++c)
        anySidechain = anySidechain || (inputMap[c] >= 0 && state.sidechains[inputMap[c]]);
    // Sidechain rows lie directly after the main rows. Counting them here keeps the clearing loop
    // below, which runs after the copies, from wiping them.
    int copied = channels * (anySidechain ? 2 : 1);
    copied += copied & 1;

    float* work = state.workArea;
    for (int pos = 0; pos < N;)
    {
        // Chunks end on multiples of 64 of the engine's clock, whatever the host's blocks.
        const int grid = QZ_BlockChunks::gridChunk(clockUnits);
        // With the clock at 3 units of 16 frames, a block of 128 is split into 16, 64 and 48:
        // first up to the grid, then a full row, then the rest.
        const int chunk = N - pos < grid ? N - pos : grid;
        resetSeen |= resetRequests;
        state.advanceTransport(chunk, &nextBar);
        bool input = false;
        for (int c = 0; c < channels; ++c)
        {
            const int source = inputMap[c];
            if (source >= 0 && state.inputs[source])
            {
                input = true;
                std::memcpy(work + c * kRow, state.inputs[source] + pos, sizeof(float) * static_cast<std::size_t>(chunk));
                if (state.sidechains[source] && channels + c < numWorkChannels)
                    std::memcpy(work + (channels + c) * kRow, state.sidechains[source] + pos,
                                sizeof(float) * static_cast<std::size_t>(chunk));
            }
            else if (!state.workRowsZero)
                std::memset(work + c * kRow, 0, sizeof(float) * kRow);
        }
        for (int c = copied; !state.workRowsZero && c < numInternalChannels && c < numWorkChannels; ++c)
            std::memset(work + c * kRow, 0, sizeof(float) * kRow);
        // Lowered only after both loops, so each row's clearing is decided by what the previous
        // chunk left.
        if (input)
            state.workRowsZero = 0;
        if (chunk % 16 != 0)
            QZ_STD::trace("ALERT! - Rendering incomplete chunk");
        dispatchMidiEvents(static_cast<unsigned>(pos), static_cast<unsigned>(pos + chunk));
        // Whole 16-frame units of the block still to come after this chunk: N 128, pos 16 and
        // chunk 64 leave 3.
        state.unitsLeft = (N - pos - chunk) / 16;
        // The low two bits of the clock are the chunk's starting unit within the 64-frame grid, so
        // this has to come before clockUnits moves on.
        state.setGrid(static_cast<int>(clockUnits & 3u), chunk / 16);
        // Modules with nothing to sound take their short paths; their silence needs no flush.
        const bool silent = runChunk(slot, chunk / 16);
        // Rows cleared in full, then only zeros written: the next chunk finds them clear.
        state.workRowsZero = silent && !input ? 1 : 0;
        state.unitCounter += static_cast<std::uint64_t>(chunk / 16);
        clockUnits += static_cast<std::uint64_t>(chunk / 16);
        for (int c = 0; c < 16; ++c)
        {
            // Here c is a host bus. One without a row is skipped, and its buffer is not written by
            // this loop.
            const int from = outputMap[c];
            if (from < 0 || from >= numWorkChannels)
                continue;
            float* channel = work + from * kRow;
            if (!silent || input)
                QZ_STD::flushDenormalsSSE(reinterpret_cast<vfloat*>(channel), kRow / 4);
            // The ramp counts from the start of the block, not of the chunk, so it runs on
            // smoothly across chunks; the + 1 lets the last sample reach the target level.
            if (float* out = state.outputs[c])
                for (int k = 0; k < chunk; ++k)
                    out[pos + k] = channel[k] * (outputGain + static_cast<float>(pos + k + 1) * step);
        }
        state.commitTransport();
        pos += chunk;
    }

    // Moved only now because every chunk computes its gain from the block's starting value. It
    // ends on the target, where the next block's ramp begins.
    outputGain += static_cast<float>(N) * step;
    // The decay is per block, not per second, so shorter blocks make it fall faster.
    setMeter(kMidiActivity, meters[kMidiActivity] * 0.97f);
    carryOverMidiEvents(static_cast<unsigned>(N));
    // Needs the finished output buffers, so it follows the loop. Only the first two outputs are
    // metered.
    measureLevels(1, 2, N);
    if (paraMan)
        paraMan->pollMeters(N);
    // resetSeen holds the requests noted at the start of the block and before each chunk; one
    // first raised while the last chunk renders is not in it.
    finishBlockReset(resetSeen, N);
}
