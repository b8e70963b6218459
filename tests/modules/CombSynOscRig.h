// A comb oscillator with its data blocks, a process state, two work channels and seven
// modulation sources, wired as the engine would: memory assigned, voices replicated, init
// and prepare run, parameters at their defaults.
#pragma once

#include "CombSynOsc.h"
#include "QZ_ProcessSlot.h"
#include "QZ_ProcessState.h"

#include <cstdint>
#include <vector>

struct CombSynOscRig
{
    explicit CombSynOscRig(int oscillatorIndex = 0, int voices = 1, bool initialise = true)
        : voiceMemory(4096 * voices + 64), globalMemory(64), work(64 * 4, 0.0f), modulation(16 * 8, 0.0f),
          osc(nullptr, "CSO1: CombSynOsc1", oscillatorIndex)
    {
        const int voiceBytes = osc.computeVoiceDataSize();
        osc.computeGlobalDataSize();
        voiceMemory.assign(static_cast<std::size_t>(voiceBytes * voices) / 4 + 16, 0.0f);
        char* voiceCursor = aligned(voiceMemory.data());
        char* globalCursor = aligned(globalMemory.data());
        state.sampleRate = 44100.0f;
        state.sampleTime = 1.0f / 44100.0f;
        state.sampleRateD = 44100.0;
        state.workArea = work.data();
        state.modBuffers = modulation.data();
        state.numModBuffers = 8;
        osc.assignMemory(&voiceCursor, &globalCursor, &state);
        if (voices > 1)
            osc.setVoiceCount(voices, voiceBytes);
        for (int port = 0; port < kOscParameterCount; ++port)
        {
            const QZ_ParameterInfo* info = osc.getParameterInfo(port);
            if (info->type == k_integer)
                setIndex(port, static_cast<int>(info->defaultValue));
            else
                set(port, info->defaultValue);
        }
        if (initialise)
        {
            osc.init();
            osc.prepare();
        }
        slot.globalData = osc.getGlobalData();
        slot.object = &osc;
        useVoice(0);
    }

    void set(int port, float value) { *static_cast<float*>(osc.getParameterValuePointer(port)) = value; }
    void setIndex(int port, int value) { *static_cast<std::int32_t*>(osc.getParameterValuePointer(port)) = value; }
    // Source s (1..7) holds value at every control position.
    void setSource(int source, float value)
    {
        for (int p = 0; p < 16; ++p)
            modulation[static_cast<std::size_t>(16 * source + p)] = value;
    }
    void useVoice(int voice)
    {
        slot.voice = static_cast<std::uint8_t>(voice);
        slot.voiceData = osc.getVoiceRecord(voice);
    }
    CombSynOscVoice& voice(int v = 0) { return *osc.getVoiceRecord(v); }
    float* left() { return work.data(); }
    float* right() { return work.data() + 64; }

    // Runs units x 16 samples from start through the routine the module hands out now.
    void run(int start = 0, int units = 4)
    {
        QZ_ProcessFunction process = osc.getProcessFunction(&state);
        process(&start, &units, &slot, &state);
    }
    // Clears the pair, runs a 64-sample block and appends the left channel to out.
    void render(std::vector<float>& out, int blocks)
    {
        for (int b = 0; b < blocks; ++b)
        {
            std::fill(work.begin(), work.begin() + 128, 0.0f);
            run();
            out.insert(out.end(), work.begin(), work.begin() + 64);
        }
    }

    static char* aligned(float* p)
    {
        const auto address = reinterpret_cast<std::uintptr_t>(p);
        return reinterpret_cast<char*>((address + 15) & ~std::uintptr_t{15});
    }

    std::vector<float> voiceMemory;
    std::vector<float> globalMemory;
    std::vector<float> work;
    std::vector<float> modulation;
    QZ_ProcessState state{};
    QZ_ProcessSlot slot{};
    CombSynOsc osc; // last: its destructor reads the voice memory
};
