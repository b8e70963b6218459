// Cost of one 64-sample call of the voice circuit's poly process function with every voice
// sounding, rendered on the audio thread or on it and the voice workers ("MultiCore"). The
// children are a light per-voice tone and a mixer, so the figures show the circuit's own cost
// and the workers' hand-over cost. Run by hand (not a ctest entry):
//   build/tools/zq_bench_voice_circuit    (taskset -c 0,1 for the figure on two cores)
#include "QZ_AudioMan.h"
#include "QZ_DenormalGuard.h"
#include "QZ_ProcessState.h"
#include "QZ_VoiceCircuitMin.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace
{
// A sawtooth (a step every four samples) at the voice's KeyFollow pitch, scaled by its Gate,
// into the voice's channel pair. Kept to a few operations a sample so that the figures are the circuit's, not the tone's (a
// library sine and cosine here took over four fifths of the time).
class Tone : public QZ_AudioObject
{
public:
    Tone(QZ_AudioMan* man, QZ_VoiceCircuitMin* inCircuit) : QZ_AudioObject(man, "CSO1: Tone"), circuit(inCircuit)
    {
        update(0, 0, 2, 0, 0);
    }
    int getVoiceDataSize() override { return 16; }
    int getGlobalDataSize() override { return 16; }
    QZ_ProcessFunction getProcessFunction(QZ_ProcessState*) override { return &Tone::render; }
    static void render(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state)
    {
        auto* self = static_cast<Tone*>(slot->object);
        auto* phase = static_cast<float*>(slot->voiceData);
        const int fb = self->circuit->getFirstModBuffer();
        const float* gate = state->modBuffers + 16 * fb;
        const float* key = state->modBuffers + 16 * (fb + 3);
        float* left = state->workArea + 64 * slot->outputChannel;
        // The pitch of the call's start holds through the call: each position's phase is
        // computed, not carried, so no sample waits for the one before.
        const int first = 4 * *start;
        const int positions = 4 * *count;
        const float increment = 0.004f + 0.008f * key[first];
        const float p0 = *phase;
        for (int i = 0; i < positions; ++i)
        {
            const float ramp = p0 + increment * static_cast<float>(i);
            const float value = (ramp - static_cast<float>(static_cast<int>(ramp)) - 0.5f) * gate[first + i];
            for (int k = 0; k < 4; ++k)
            {
                left[4 * (first + i) + k] += value;
                left[64 + 4 * (first + i) + k] -= value;
            }
        }
        const float end = p0 + increment * static_cast<float>(positions);
        *phase = end - static_cast<float>(static_cast<int>(end));
    }
    QZ_VoiceCircuitMin* circuit;
};

class Mix : public QZ_AudioObject
{
public:
    explicit Mix(QZ_AudioMan* man) : QZ_AudioObject(man, "VCA1: Mix") { update(0, 0, 2, 0, 0); }
    int getVoiceDataSize() override { return 16; }
    int getGlobalDataSize() override { return 16; }
    QZ_ProcessFunction getProcessFunction(QZ_ProcessState*) override { return &Mix::render; }
    static void render(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state)
    {
        for (int c = 0; c < 2; ++c)
        {
            float* in = state->workArea + 64 * (slot->inputChannel + c) + 16 * *start;
            float* out = state->workArea + 64 * c + 16 * *start;
            for (int k = 0; k < 16 * *count; ++k)
            {
                out[k] += in[k];
                in[k] = 0.0f;
            }
        }
    }
};

// range(0): MultiCore off/on.
void BM_voiceCircuitPoly16(benchmark::State& bench)
{
    QZ_Platform::DenormalGuard flushDenormals;
    QZ_AudioMan man(nullptr, 4, 0);
    auto* vcc = new QZ_VoiceCircuitMin(&man, "VCC: VoiceCircuit", 16, 1, 2, 2);
    vcc->useFullVoiceSection();
    vcc->addChild(new Tone(&man, vcc));
    vcc->addChild(new Mix(&man));
    man.addModule(vcc);
    man.layoutModules();
    QZ_ProcessState* state = man.getProcessState();
    state->sampleTime = 1.0f / 44100.0f;
    QZ_VoiceCircuitGlobals* g = vcc->globals();
    g->voices = 2;
    g->voiceStack = 1;
    int port = 0;
    float value = 2.0f;
    vcc->parameterChanged(&port, &value, nullptr);
    vcc->applyPendingVoiceMode();
    g->multiCore = static_cast<int>(bench.range(0));
    QZ_ProcessSlot slot{};
    slot.voiceData = vcc->getVoiceData(0);
    slot.globalData = vcc->getGlobalData();
    slot.object = vcc;
    slot.flags = 3;
    int start = 0;
    int count = 4;
    for (int key = 48; key < 64; ++key)
        vcc->receiveEvent(0, 0, static_cast<float>(key), 100.0f, 0);
    QZ_VoiceCircuitMin::processPoly(&start, &count, &slot, state);
    man.onIdleTimer(); // starts the workers MultiCore asked for
    QZ_VoiceCircuitMin::processPoly(&start, &count, &slot, state);
    int sounding = 0;
    for (int v = 0; v < 16; ++v)
        sounding += vcc->voiceRecords()[v].state == QZ_VoiceState::kSounding ? 1 : 0;
    bench.counters["voices"] = sounding;
    for (auto _ : bench)
    {
        QZ_VoiceCircuitMin::processPoly(&start, &count, &slot, state);
        benchmark::DoNotOptimize(state->workArea[0]);
    }
}
BENCHMARK(BM_voiceCircuitPoly16)->Arg(0)->Arg(1)->UseRealTime();

// The check of the on-screen keyboard's remote note that every process call makes, with the
// pair unchanged (the usual case).
void BM_remoteNotePoll(benchmark::State& bench)
{
    QZ_AudioMan man(nullptr, 4, 0);
    auto* vcc = new QZ_VoiceCircuitMin(&man, "VCC: VoiceCircuit", 16, 1, 2, 2);
    vcc->useFullVoiceSection();
    vcc->addChild(new Mix(&man));
    man.addModule(vcc);
    man.layoutModules();
    vcc->globals()->remoteNote = 60;
    vcc->globals()->remoteVel = 100;
    vcc->pollRemoteNote(); // the starting point
    for (auto _ : bench)
    {
        vcc->pollRemoteNote();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_remoteNotePoll);
} // namespace

BENCHMARK_MAIN();
