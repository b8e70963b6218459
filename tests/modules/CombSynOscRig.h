// A comb oscillator on the shared module rig, wired as the engine would: memory assigned,
// voices replicated, init and prepare run, parameters at their defaults, working on the
// channel pair 0 and 1. Every run fetches the routine anew, as the circuit does after a
// change of Wave.
#pragma once

#include "CombSynOsc.h"
#include "ModuleRig.h"

#include <cstdint>
#include <span>
#include <vector>

struct CombSynOscRig
{
    explicit CombSynOscRig(int oscillatorIndex = 0, int voices = 1, bool initialise = true)
        : osc(&engine.manager, "CSO1: CombSynOsc1", oscillatorIndex)
    {
        engine.attach(osc, voices);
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
        useVoice(0);
    }

    void set(int port, float value) { engine.set(osc, port, value); }
    void setIndex(int port, int value) { engine.set(osc, port, static_cast<std::int32_t>(value)); }
    // Source s (1..15) holds value at every control position.
    void setSource(int source, float value) { std::fill(engine.buffer(source), engine.buffer(source) + 16, value); }
    void useVoice(int voice) { slot = engine.slot(osc, voice, 0); }
    CombSynOscVoice& voice(int v = 0) { return *osc.getVoiceRecord(v); }
    float* left() { return engine.channel(0); }
    float* right() { return engine.channel(1); }

    // Runs units x 16 samples from start through the routine the module hands out now.
    void run(int start = 0, int units = 4)
    {
        slot.process = osc.getProcessFunction(&state);
        engine.run(slot, start, units);
    }
    // Clears the pair, runs a 64-sample block and appends the left channel to out.
    void render(std::vector<float>& out, int blocks)
    {
        for (int b = 0; b < blocks; ++b)
        {
            std::fill(work.begin(), work.end(), 0.0f);
            run();
            out.insert(out.end(), left(), left() + 64);
        }
    }

    ModuleRig engine; // first: the oscillator's destructor reads the voice memory
    CombSynOsc osc;
    QZ_ProcessState& state = engine.state;
    std::span<float> work{engine.channel(0), 128}; // the pair, left then right
    QZ_ProcessSlot slot{};
};
