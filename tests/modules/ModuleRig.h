// A hand-made process state and memory for running sound modules without an audio manager
// loop: modulation buffers, work channels, the buffer table and the second source list, the
// modules' data blocks, and process slots for any voice.
#pragma once

#include "QZ_AudioMan.h"
#include "QZ_AudioObject.h"
#include "QZ_ProcessSlot.h"
#include "QZ_ProcessState.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

class ModuleRig
{
public:
    static constexpr int kBuffers = 16;
    static constexpr int kChannels = 8;

    explicit ModuleRig(float sampleRate = 44100.0f)
    {
        state.modBuffers = modBuffers.data();
        state.workArea = work.data();
        state.modBufferTable = bufferTable.data();
        state.modSourceSecondList = secondList.data();
        state.numSecondListSources = 4;
        state.numModBuffers = kBuffers;
        state.tempo = 120.0;
        state.QuartersPerBar = 4.0f;
        setSampleRate(sampleRate);
    }

    void setSampleRate(float rate)
    {
        state.sampleRate = rate;
        state.sampleTime = rate > 0 ? 1.0f / rate : 0.0f;
        state.sampleRateD = rate;
        state.secondsPerSample = rate > 0 ? 1.0 / rate : 0.0;
        state.sampleRateInt = static_cast<std::int64_t>(rate);
    }

    // Numbers the module's buffers after those of earlier modules and gives it memory for
    // the given number of voices.
    void attach(QZ_AudioObject& module, int voices = 1)
    {
        module.receiveMessage(nullptr, 7, 0, &nextBuffer);
        int outputs = 1;
        module.receiveMessage(nullptr, 6, 0, &outputs);
        const int voiceBytes = module.computeVoiceDataSize();
        const int globalBytes = module.computeGlobalDataSize();
        auto& block = blocks.emplace_back(std::make_unique<Block>());
        block->voice.assign(static_cast<std::size_t>(voiceBytes * voices) / 16 + 1, {});
        block->global.assign(static_cast<std::size_t>(globalBytes) / 16 + 1, {});
        char* voiceCursor = reinterpret_cast<char*>(block->voice.data());
        char* globalCursor = reinterpret_cast<char*>(block->global.data());
        module.assignMemory(&voiceCursor, &globalCursor, &state);
        if (voices > 1)
            module.setVoiceCount(voices, voiceBytes);
        block->module = &module;
        block->voiceBytes = voiceBytes;
    }

    QZ_ProcessSlot slot(QZ_AudioObject& module, int voice = 0, int channel = 2)
    {
        int stride = 0;
        for (auto& b : blocks)
            if (b->module == &module)
                stride = b->voiceBytes;
        QZ_ProcessSlot s{};
        s.voiceData = static_cast<char*>(module.getVoiceDataBlock()) + voice * stride;
        s.globalData = module.getGlobalData();
        s.object = &module;
        s.process = module.getProcessFunction(&state);
        s.inputChannel = static_cast<std::uint8_t>(channel);
        s.outputChannel = static_cast<std::uint8_t>(channel);
        s.voice = static_cast<std::uint8_t>(voice);
        s.voiceOffset = voice * stride / 4;
        s.flags = 3;
        return s;
    }

    void run(QZ_ProcessSlot& s, int start = 0, int count = 4)
    {
        s.process(&start, &count, &s, &state);
    }

    template <typename T>
    void set(QZ_AudioObject& module, int port, T value)
    {
        *static_cast<T*>(module.getParameterValuePointer(port)) = value;
    }

    float* buffer(int b) { return modBuffers.data() + 16 * b; }
    // Entry i of the voice mixer's amplitude-source list names buffer b.
    void setSecondList(int i, int b) { secondList[static_cast<std::size_t>(i)] = b; }
    float* channel(int c) { return work.data() + 64 * c; }

    QZ_AudioMan manager{nullptr, 2, 0};
    QZ_ProcessState state{};
    int nextBuffer = 1;

private:
    struct alignas(16) Chunk
    {
        std::uint8_t bytes[16];
    };
    struct Block
    {
        std::vector<Chunk> voice;
        std::vector<Chunk> global;
        QZ_AudioObject* module = nullptr;
        int voiceBytes = 0;
    };
    std::vector<float> modBuffers = std::vector<float>(16 * kBuffers);
    std::vector<float> work = std::vector<float>(64 * kChannels);
    std::vector<std::int32_t> bufferTable = std::vector<std::int32_t>(kBuffers);
    std::vector<std::int32_t> secondList = std::vector<std::int32_t>(4);
    std::vector<std::unique_ptr<Block>> blocks;
};
