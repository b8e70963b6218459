// The walk of one host block in chunks of up to 64 samples behind the 16-sample base latency,
// shared by the audio manager's stereo and multichannel paths: how long each chunk is, which
// input samples it takes (the held ones first) and holds back, and which output samples go to
// the host (the held ones first) and stay held. The held counts (the audio manager's
// inputFifoFill and outputOverhang) stay the audio manager's and are passed in.
// audio thread: plain integers on the stack, nothing allocated.
#pragma once

#include "QZ_FloatRows.h"

#include <cstdint>

struct QZ_BlockChunks
{
    static constexpr int kRow = 64;
    static constexpr int kLatency = 16;

    // One chunk's input: `held` samples from the row, then `available` of the block's from
    // inPos, zeros for the rest of the `fresh` ones; `refill` samples after them are held.
    struct Input
    {
        int held;
        int fresh;
        int inPos;
        int available;
        int refill;
    };
    // One chunk's output, written to the host at `at`: `fromRows` held samples, then `n` of
    // the chunk's; the chunk's last `fifoOut` samples stay held.
    struct Output
    {
        int fromRows;
        int at;
        int n;
    };

    // The samples from a chunk start at unitClock to the next multiple of 64 of the clock.
    static int gridChunk(std::uint64_t unitClock) { return kRow - 16 * static_cast<int>(unitClock & 3u); }

    int blockLength;
    int remaining;
    int inLeft;
    int outLeft;
    int fifoOut;
    int processed = 0;

    // A block of N samples. The engine's clock is the host's: its output leaves 16 samples
    // later, and it renders up to the last whole 16-sample unit the block's input and events
    // reach, so a chunk never runs ahead of them. Held counts that do not add up to the
    // latency, or leave no rendered sample waiting, are mended.
    QZ_BlockChunks(int N, int& outputOverhang, int& inputFifoFill) : blockLength(N), inLeft(N), outLeft(N)
    {
        if (outputOverhang + inputFifoFill != kLatency || outputOverhang < 1 || inputFifoFill < 0)
        {
            outputOverhang = kLatency;
            inputFifoFill = 0;
        }
        fifoOut = outputOverhang;
        remaining = (N + inputFifoFill) & ~15;
    }

    // The next chunk's length: up to the next multiple of 64 of the engine's clock (unitClock
    // 16-sample units since it started), so chunks fall alike whatever the host's blocks, or
    // the whole units the block has left.
    int next(std::uint64_t unitClock)
    {
        int chunk = gridChunk(unitClock);
        if (remaining < chunk)
            chunk = remaining;
        processed += chunk;
        remaining -= chunk;
        return chunk;
    }

    Input takeInput(int chunk, int& inputFifoFill)
    {
        Input in;
        in.held = inputFifoFill;
        in.fresh = chunk - in.held;
        in.inPos = blockLength - inLeft;
        in.available = in.fresh < inLeft ? in.fresh : inLeft;
        inLeft -= in.available;
        if (inLeft <= kLatency)
            inputFifoFill = inLeft;
        in.refill = inputFifoFill;
        inLeft -= inputFifoFill;
        return in;
    }

    Output takeOutput(int chunk)
    {
        Output out;
        out.fromRows = fifoOut;
        out.at = blockLength - outLeft;
        outLeft -= fifoOut;
        out.n = chunk - fifoOut;
        if (outLeft < out.n)
        {
            out.n = outLeft;
            fifoOut = chunk - outLeft;
        }
        outLeft -= out.n;
        return out;
    }

    // After the chunks: how many of the block's input samples from inPos the rows take in.
    int inputToHold(int inputFifoFill, int& inPos) const
    {
        inPos = blockLength - inLeft;
        const int room = kLatency - inputFifoFill;
        return inLeft < room ? inLeft : room;
    }

    // One channel's chunk input into its work row, from the input row and the host's samples.
    static void feed(float* work, float* row, const float* from, const Input& in)
    {
        QZ_FloatRows::copy(work, row, in.held);
        QZ_FloatRows::copy(work + in.held, from + in.inPos, in.available);
        QZ_FloatRows::zero(work + in.held + in.available, in.fresh - in.available);
        QZ_FloatRows::copy(row, from + in.inPos + in.available, in.refill);
    }
};
