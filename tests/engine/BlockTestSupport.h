// A manager whose module graph is one module that records the input it sees per chunk and
// writes a ramp (1, 2, 3, ... left; twice that right) into the main pair, as the harness of
// the block-processing tests.
#pragma once

#include "AudioManTestSupport.h"

#include "QZ_CircuitObject.h"
#include "QZ_ProcessState.h"

#include <cmath>
#include <limits>
#include <vector>

namespace BlockTest
{
class RampModule : public QZ_AudioObject
{
public:
    explicit RampModule(QZ_AudioMan* manager) : QZ_AudioObject(manager, "Ramp: Ramp") { update(0, 0, 2, 0, 0); }
    int getVoiceDataSize() override { return 16; }
    int getGlobalDataSize() override { return 16; }
    void prepare() override { ++prepares; }
    void processBlock(int* start, int* count, QZ_ProcessSlot*, QZ_ProcessState* state) override
    {
        float* left = state->workArea;
        float* right = state->workArea + 64;
        chunks.push_back(*count * 16);
        for (int k = *start * 16; k < (*start + *count) * 16; ++k)
        {
            inputs.push_back(left[k]);
            counter += 1.0f;
            left[k] = counter;
            right[k] = 2.0f * counter;
            if (poisonAt == static_cast<int>(counter))
            {
                left[k] = std::numeric_limits<float>::quiet_NaN();
                right[k] = std::numeric_limits<float>::infinity();
            }
        }
    }

    float counter = 0.0f;
    int poisonAt = -1;
    int prepares = 0;
    std::vector<int> chunks;
    std::vector<float> inputs;
};

class RampAudioMan : public AudioManTest::TestAudioMan
{
public:
    RampAudioMan() : TestAudioMan(false) {}
    void createModules() override
    {
        ramp = new RampModule(this);
        addModule(ramp);
    }
    // As a state load does around its work.
    void requestReset() { ++resetRequests; }
    void finishReset() { ++resetRequests; }
    RampModule* ramp = nullptr;
};

// A host block: input 1000 + i on both channels, outputs prefilled with 7.
struct HostBlock
{
    explicit HostBlock(int n) : in(static_cast<std::size_t>(n)), left(static_cast<std::size_t>(n), 7.0f),
                                right(static_cast<std::size_t>(n), 7.0f)
    {
        for (int i = 0; i < n; ++i)
            in[static_cast<std::size_t>(i)] = 1000.0f + static_cast<float>(i);
    }
    void attach(QZ_ProcessState& state, bool stereoOut = true, bool withInput = true)
    {
        state.blockLength = static_cast<int>(in.size());
        state.inputs[0] = withInput ? in.data() : nullptr;
        state.inputs[1] = withInput ? in.data() : nullptr;
        state.outputs[0] = left.data();
        state.outputs[1] = stereoOut ? right.data() : nullptr;
    }
    std::vector<float> in, left, right;
};

// Initialised, reset as an adapter does after setting the rate; the buffer on or off.
struct Fixture
{
    explicit Fixture(bool buffer = true)
    {
        man.initialize();
        man.setSetting(1, buffer ? 1 : 0);
        man.reset();
        state = man.getProcessState();
    }
    void run(HostBlock& block, bool stereoOut = true, bool withInput = true)
    {
        block.attach(*state, stereoOut, withInput);
        man.process();
    }
    TraceCapture log;
    RampAudioMan man;
    QZ_ProcessState* state;
};
} // namespace BlockTest
