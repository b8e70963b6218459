// The multi-bus renderer: chunks of at most 64 samples behind a 16-sample latency, with up to
// 16 held input and 16 held output samples per channel between blocks.
#include "QZ_AudioMan.h"

#include "QZ_ProcessState.h"
#include "QZ_STD.h"

#include <atomic>
#include <cstring>

namespace
{
// Renders a host block of any length in chunks of 16 to 64 samples, in multiples of 16, through a
// work area with one row per channel. render() drives the rest: it sizes each chunk with
// clearOutputs, runs the process slot, sends what fits to the host with copyBuffers and holds the
// remainder for the next block. Two counters carry the state between blocks, and their sum stays
// at kRowSamples. Output gain comes last, once the host block is complete.
constexpr int kRow = 64;
// No larger than kRow, so a chunk fits in one work row.
constexpr int kMaxChunk = 64;
// Must stay a power of two, because clearOutputs rounds down with a bit mask.
constexpr int kChunkUnit = 16;

// Steps of the first calls in the process are traced, to see a host's block pattern.
std::atomic<int> gRenderTraceCountdown{20};

const char* kindName(int kind)
{
    static const char* const kNames[6] = {"inlatency", "outLatency", "input", "output", "AudioInBuffers",
                                          "AudioOutBuffers"};
    return kind >= 0 && kind < 6 ? kNames[kind] : "?";
}
} // namespace

// Only sets how many channels each group has. copyBuffers walks the groups to number its channels,
// and applyOutputGain scales group 0 alone, so an unknown mode, with all sizes 0, neither copies
// nor scales anything.
void QZ_MultiChannelRenderer::setMode(int inMode)
{
    mode = inMode;
    std::memset(groupSizes, 0, sizeof groupSizes);
    switch (inMode)
    {
    case 0: groupSizes[0] = 2; break;
    case 1: groupSizes[0] = groupSizes[1] = 2; break;
    case 2: groupSizes[0] = 8; break;
    case 3:
        groupSizes[0] = 2;
        // The sizes add up to 17 here; the channel limit in copyBuffers stops at 16.
        for (int g = 1; g < 16; ++g)
            groupSizes[g] = 1;
        break;
    case 4:
        for (int g = 0; g < 16; ++g)
            groupSizes[g] = 1;
        break;
    default: break;
    }
}

// Starts with a full row of held silence, so the first 16 output samples are zero. The gain of -1
// marks it as unset, and the next block then adopts the target directly.
void QZ_MultiChannelRenderer::resetChannelMatrix()
{
    std::memset(inLatency, 0, sizeof inLatency);
    std::memset(outLatency, 0, sizeof outLatency);
    inLatencyCounter = 0;
    outLatencyCounter = 16;
    gain = -1.0f;
}

// Returns the start of a channel's samples, or null when the channel has no such buffer. Host
// buffers are already advanced by inputPos or outputPos, so offsets given to copyBuffers count
// from there. Output channels reach their work row through channelMap, where a negative entry
// means none.
float* QZ_MultiChannelRenderer::getBuffer(int kind, int channel, QZ_ProcessState& state)
{
    if (channel < 0 || channel >= 16)
        return nullptr;
    switch (kind)
    {
    case kInLatency: return state.inputs[channel] ? inLatency[channel] : nullptr;
    case kOutLatency: return state.outputs[channel] ? outLatency[channel] : nullptr;
    case kInput: return state.inputs[channel] ? state.inputs[channel] + inputPos : nullptr;
    case kOutput: return state.outputs[channel] ? state.outputs[channel] + outputPos : nullptr;
    case kAudioIn: return channel < workChannels ? state.workArea + channel * kRow : nullptr;
    case kAudioOut:
    {
        const int work = channelMap[channel];
        return work >= 0 && work < workChannels ? state.workArea + work * kRow : nullptr;
    }
    default: return nullptr;
    }
}

// Samples left from the offset to the end of the buffer. The result may be zero or negative, which
// copyBuffers treats as nothing to copy.
int QZ_MultiChannelRenderer::roomOf(int kind, int offset, const QZ_ProcessState& state) const
{
    const int block = state.blockLength > 0 ? state.blockLength : 0;
    switch (kind)
    {
    case kInLatency:
    case kOutLatency: return kRowSamples - offset;
    case kInput: return block - inputPos - offset;
    case kOutput: return block - outputPos - offset;
    default: return kRow - offset;
    }
}

void QZ_MultiChannelRenderer::copyBuffers(int sourceKind, int sourceOffset, int destKind, int count,
                                          QZ_ProcessState& state, int destOffset)
{
    if (tracing)
        QZ_STD::trace("copyBuffers %s + %d to %s + %d, numsamples %d", kindName(sourceKind), sourceOffset,
                      kindName(destKind), destOffset, count);
    int n = count;
    const int sourceRoom = roomOf(sourceKind, sourceOffset, state);
    const int destRoom = roomOf(destKind, destOffset, state);
    if (n > sourceRoom)
        n = sourceRoom;
    if (n > destRoom)
        n = destRoom;
    if (n > 0 && sourceOffset >= 0 && destOffset >= 0)
    {
        const float* previous = nullptr;
        int channel = 0;
        for (int g = 0; g < 16 && channel < 16; ++g)
            for (int k = 0; k < groupSizes[g] && channel < 16; ++k, ++channel)
            {
                const float* from = getBuffer(sourceKind, channel, state);
                float* to = getBuffer(destKind, channel, state);
                // When neighbouring channels share a destination, the first one's samples stay.
                if (!from || !to || to == previous)
                    continue;
                previous = to;
                std::memmove(to + destOffset, from + sourceOffset, sizeof(float) * static_cast<std::size_t>(n));
            }
    }
    // The positions advance by the requested count, even when the copy was shortened or channels
    // were skipped.
    if (sourceKind == kInput)
        inputPos += count;
    if (destKind == kOutput)
        outputPos += count;
}

// Clears the internal work rows and picks the chunk size: 100 ready samples give 64, the remaining
// 36 give 32, and 4 give 0. It also resets inLatencyCounter, so a caller that needs the held count
// must read it first.
int QZ_MultiChannelRenderer::clearOutputs(QZ_ProcessState& state)
{
    if (internalChannels > 0)
        std::memset(state.workArea, 0, sizeof(float) * kRow * static_cast<std::size_t>(internalChannels));
    // The held samples count with the fresh ones: a chunk that leaves 16 or more behind would
    // leave the end of the host block without output.
    const int ready = samplesLeft + inLatencyCounter;
    int chunk;
    if (ready < kChunkUnit)
    {
        if (tracing)
            QZ_STD::trace("not rendering %d + %d = %d samples", samplesLeft, inLatencyCounter, ready);
        chunk = 0;
    }
    else if (ready >= kMaxChunk)
        chunk = kMaxChunk;
    else
        chunk = ready & ~(kChunkUnit - 1);
    inLatencyCounter = 0;
    return chunk;
}

// Runs on the finished host block. Held output is stored without gain, so each sample is scaled
// only in the block that delivers it.
void QZ_MultiChannelRenderer::applyOutputGain(QZ_ProcessState& state)
{
    const int n = state.blockLength;
    if (gain == -1.0f)
        gain = targetGain;
    if (n > 0)
    {
        const float factor = gain + (targetGain - gain) / static_cast<float>(n);
        const float* previous[16] = {};
        const int first = groupSizes[0] < 16 ? groupSizes[0] : 16;
        for (int c = 0; c < first; ++c)
        {
            float* out = state.outputs[c];
            bool seen = out == nullptr;
            // Channels may share a host buffer; scaling it twice at 0.5 would give 0.25.
            for (int p = 0; p < c && !seen; ++p)
                seen = previous[p] == out;
            previous[c] = out;
            if (seen)
                continue;
            for (int k = 0; k < n; ++k)
                out[k] *= factor;
        }
    }
    gain = targetGain;
}

// Returns the number of samples rendered, which is 0 when fewer than 16 are available and can
// exceed the block length when held samples complete a chunk.
int QZ_MultiChannelRenderer::render(QZ_AudioMan& manager, QZ_ProcessState& state)
{
    const int calls = gRenderTraceCountdown.load(std::memory_order_relaxed);
    tracing = calls > 0;
    if (tracing)
        gRenderTraceCountdown.store(calls - 1, std::memory_order_relaxed);
    const int N = state.blockLength > 0 ? state.blockLength : 0;
    // The smaller count keeps the clearing in clearOutputs within the work rows.
    internalChannels = manager.numInternalChannels < manager.numWorkChannels ? manager.numInternalChannels
                                                                              : manager.numWorkChannels;
    workChannels = manager.numWorkChannels;
    targetGain = manager.mainOutputLevel();
    if (tracing)
    {
        QZ_STD::trace("QZ_MultiChannelRenderer::render %d", N);
        QZ_STD::trace("start inLatencyCounter %d outLatencyCounter %d", inLatencyCounter, outLatencyCounter);
    }

    // 1
    if (inLatencyCounter + outLatencyCounter != kRowSamples || inLatencyCounter < 0 || outLatencyCounter < 0)
    {
        inLatencyCounter = 0;
        outLatencyCounter = kRowSamples;
    }
    samplesLeft = N;
    int available = N + inLatencyCounter;
    inputPos = 0;
    // Leaves the front of the block free for the held output, copied in after the loop.
    outputPos = outLatencyCounter;

    // 2
    int processed = 0;
    int lastChunk = 0;
    int unsent = 0;
    while (available >= kChunkUnit)
    {
        if (tracing)
            QZ_STD::trace("numSamplesLeftToProcess %d", available);
        const int held = inLatencyCounter;
        const int chunk = clearOutputs(state);
        if (tracing)
            QZ_STD::trace("chunkSize %d", chunk);
        if (chunk == 0)
        {
            QZ_STD::trace("ALERT! numSamplesLeftToProcess >= QZ_SIZE_CHUNK (%d) && chunkSize == 0", available);
            break;
        }
        processed += chunk;
        manager.updateSongPosition(chunk);
        // The event window counts rendered samples: a chunk of 32 after one of 64 covers 64 to 96.
        manager.dispatchMidiEvents(static_cast<unsigned>(processed - chunk), static_cast<unsigned>(processed));
        state.unitsLeft = available / kChunkUnit;
        int start = 0;
        int units = chunk / kChunkUnit;
        if (processSlot.process)
            processSlot.process(&start, &units, &processSlot, &state);
        // Counts from chunk, not from units, which the process function receives by address and
        // may change.
        state.unitCounter += static_cast<std::uint64_t>(chunk / kChunkUnit);
        if (tracing)
            QZ_STD::trace("\nrendered\n");

        int direct = N - outputPos;
        if (direct > chunk)
            direct = chunk;
        if (direct < 0)
            direct = 0;
        copyBuffers(kAudioOut, 0, kOutput, direct, state, 0);
        lastChunk = chunk;
        // Only the last chunk can leave samples over. With N = 100 and 16 held, the chunks are 64
        // and 32; the second finds 20 places left in the block, so 12 remain.
        unsent = chunk - direct;
        if (tracing)
            QZ_STD::trace("numSamplesReadyForOutputLatency %d", unsent);

        // The held samples went first: the chunk took only the rest from the block.
        samplesLeft -= chunk - held;
        state.commitTransport();
        available -= chunk;
    }
    if (tracing)
        QZ_STD::trace("post loop inLatencyCounter %d outLatencyCounter %d", inLatencyCounter, outLatencyCounter);

    // The held input stays within its rows and within the host block.
    int keep = available - inLatencyCounter;
    if (keep > kRowSamples - inLatencyCounter)
        keep = kRowSamples - inLatencyCounter;
    if (keep > N - inputPos)
        keep = N - inputPos;
    // After a chunk the counter is 0 and the whole remainder counts; without one, only the part
    // beyond the samples already held.
    if (keep > 0)
    {
        copyBuffers(kInput, 0, kInLatency, keep, state, inLatencyCounter);
        inLatencyCounter += keep;
    }

    // 4
    outputPos = 0;
    const int d = outLatencyCounter < N ? outLatencyCounter : N;
    copyBuffers(kOutLatency, 0, kOutput, d, state, 0);
    const int rest = outLatencyCounter - d;
    // A block shorter than the held output takes only part of it: with N = 10 and 16 held, the
    // last 6 move to the front of the rows for the next block.
    if (rest > 0 && d > 0)
        for (auto& row : outLatency)
            std::memmove(row, row + d, sizeof(float) * static_cast<std::size_t>(rest));
    outLatencyCounter -= d;
    if (unsent > 0)
    {
        const int room = kRowSamples - outLatencyCounter;
        const int n = unsent < room ? unsent : room;
        // The work area still holds the last chunk, and its unsent tail begins at lastChunk -
        // unsent, 32 - 12 = 20 in the example above. With 4 input samples counted as held, the
        // counters again add up to 16.
        copyBuffers(kAudioOut, lastChunk - unsent, kOutLatency, n, state, outLatencyCounter);
        outLatencyCounter += n;
    }
    if (tracing)
        QZ_STD::trace("post everything inLatencyCounter %d outLatencyCounter %d", inLatencyCounter,
                      outLatencyCounter);

    // 5
    applyOutputGain(state);
    tracing = false;
    return processed;
}
