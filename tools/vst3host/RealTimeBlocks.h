// What a host's audio thread in real time needs beyond the host core: blocks paced as a sound
// card asks for them, and whether a block came out as exact silence (a gap a listener hears as
// a click). Header-only; used by the strict host's tests and the benchmarks.
#pragma once

#include "Vst3Host.h"

#include <chrono>
#include <thread>

namespace vst3host
{

// Each block due a block's length after the one before; a block late is not made up by rushing
// the next.
class BlockPace
{
public:
    BlockPace(int frames, double sampleRate)
        : length(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
              std::chrono::duration<double>(frames / sampleRate))),
          due(std::chrono::steady_clock::now())
    {
    }
    void waitForNext()
    {
        due += length;
        const auto now = std::chrono::steady_clock::now();
        if (due > now)
            std::this_thread::sleep_until(due);
        else
            due = now;
    }

private:
    std::chrono::steady_clock::duration length;
    std::chrono::steady_clock::time_point due;
};

// Every sample of the first two output channels of the last block is exactly zero.
inline bool exactSilence(const Plugin& plugin, int frames)
{
    for (int c = 0; c < 2 && c < plugin.outputChannelCount(); ++c)
        for (int i = 0; i < frames; ++i)
            if (plugin.output(c)[i] != 0.0f)
                return false;
    return true;
}

} // namespace vst3host
