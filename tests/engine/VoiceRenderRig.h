// A small voice circuit for the rendering suites: a per-voice sine tone that follows the
// circuit's KeyFollow and Gate outputs, a mix into the output pair, and a log of the voice
// events, in a bare audio manager. One process call at a time, as the audio thread would.
#pragma once

#include "QZ_AudioMan.h"
#include "QZ_CircuitObject.h"
#include "QZ_ProcessState.h"
#include "QZ_VoiceCircuitMin.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace VoiceRenderTest
{
constexpr int kSwitchable = QZ_AudioObject::kSwitchable;

// Per-voice tone: a sine whose frequency follows the circuit's KeyFollow output, scaled by its
// Gate output, added into the voice's channel pair. Remembers which thread rendered each voice.
class ToneChild : public QZ_AudioObject
{
public:
    ToneChild(QZ_AudioMan* man, const char* name, QZ_VoiceCircuitMin* inCircuit, int flags)
        : QZ_AudioObject(man, name), circuit(inCircuit)
    {
        update(flags, 0, 2, 0, 0);
    }
    int getVoiceDataSize() override { return 16; }
    int getGlobalDataSize() override { return 16; }
    QZ_ProcessFunction getProcessFunction(QZ_ProcessState*) override
    {
        return useOther ? &ToneChild::renderOther : &ToneChild::render;
    }
    // With referenceRun, the tone also runs for the reference voice before the voices, as a
    // "single" LFO does.
    bool needsReferenceVoiceRun() override { return referenceRun; }
    // With offersPair, two neighbouring tones run through renderPair.
    QZ_PairProcessFunction getPairProcessFunction(QZ_ProcessFunction process) override
    {
        return offersPair && process == &ToneChild::render ? &ToneChild::renderPair : nullptr;
    }

    // The two tones in turn, counted on the first by voice.
    static void renderPair(int* start, int* count, QZ_ProcessSlot* first, QZ_ProcessSlot* second,
                           QZ_ProcessState* state)
    {
        auto* self = static_cast<ToneChild*>(first->object);
        self->pairRuns[first->voice] += 1;
        if (self->swapInPair)
            self->swapInPair(); // as a Wave change would, while the call goes on
        render(start, count, first, state);
        second->flags = (second->flags & ~kSlotVoiceFinished) | (first->flags & kSlotVoiceFinished);
        render(start, count, second, state);
    }

    static void render(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state)
    {
        auto* self = static_cast<ToneChild*>(slot->object);
        if (self->onRender)
            self->onRender(slot->voice);
        self->renderedOn[slot->voice] = std::this_thread::get_id();
        self->runs[slot->voice] += 1;
        auto* phase = static_cast<float*>(slot->voiceData);
        const int fb = self->circuit->getFirstModBuffer();
        const float* gate = state->modBuffers + 16 * fb;
        const float* key = state->modBuffers + 16 * (fb + 3);
        float* left = state->workArea + 64 * slot->outputChannel;
        float* right = left + 64;
        for (int p = 4 * *start; p < 4 * (*start + *count); ++p)
        {
            const float pitch = key[p] * 64.0f + 64.0f;
            const float increment = 6.2831853f * 110.0f * std::exp2((pitch - 69.0f) / 12.0f) / 44100.0f;
            for (int k = 0; k < 4; ++k)
            {
                const float y = std::sin(*phase) * gate[p];
                left[4 * p + k] += y;
                right[4 * p + k] += 0.5f * y;
                *phase = std::fmod(*phase + increment, 6.2831853f);
            }
        }
    }

    // Another routine, counted apart, that the tone takes with useOther.
    static void renderOther(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state)
    {
        static_cast<ToneChild*>(slot->object)->otherRuns[slot->voice] += 1;
        render(start, count, slot, state);
    }

    QZ_VoiceCircuitMin* circuit;
    bool useOther = false;
    bool referenceRun = false;
    int otherRuns[16] = {};
    std::function<void()> swapInPair;
    std::function<void(int voice)> onRender; // before each voice's tone, on its thread
    std::thread::id renderedOn[16];
    int runs[16] = {};
    bool offersPair = false;
    int pairRuns[16] = {};
};

// Adds the voice pair into the circuit's output pair (channels 0 and 1), clears it, and
// reports the voice finished once its Gate output is silent at the end of a chunk.
class MixChild : public QZ_AudioObject
{
public:
    MixChild(QZ_AudioMan* man, QZ_VoiceCircuitMin* inCircuit) : QZ_AudioObject(man, "VCA1: Mix"), circuit(inCircuit)
    {
        update(0, 0, 2, 0, 0);
    }
    int getVoiceDataSize() override { return 16; }
    int getGlobalDataSize() override { return 16; }
    QZ_ProcessFunction getProcessFunction(QZ_ProcessState*) override { return &MixChild::render; }

    static void render(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state)
    {
        auto* self = static_cast<MixChild*>(slot->object);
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
        const float* gate = state->modBuffers + 16 * self->circuit->getFirstModBuffer();
        if (self->finishWhenSilent && gate[4 * (*start + *count) - 1] == 0.0f)
            slot->flags |= 0x20;
    }

    QZ_VoiceCircuitMin* circuit;
    bool finishWhenSilent = true;
};

// Keeps, for each voice it runs for, the circuit's eight voice rows over the chunks it renders,
// the mod wheel's row (a global one), its own per-voice buffer as it found it and the value of
// a routed cell; then writes its
// buffer with a value of the voice's own (the voice number plus a hundred per call).
class RowProbe : public QZ_AudioObject
{
public:
    RowProbe(QZ_AudioMan* man, QZ_VoiceCircuitMin* inCircuit) : QZ_AudioObject(man, "ENV1: Probe"), circuit(inCircuit)
    {
        update(0, 0, 0, 1, 1);
    }
    int getVoiceDataSize() override { return 16; }
    int getGlobalDataSize() override { return 16; }
    QZ_ProcessFunction getProcessFunction(QZ_ProcessState*) override { return &RowProbe::render; }

    struct Seen
    {
        int runs = 0;
        int first = 0;
        int last = -1;
        float rows[8][16] = {};
        float own[16] = {};
        float modWheel[16] = {};
        float cell = 0.0f;
    };
    static void render(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state)
    {
        auto* self = static_cast<RowProbe*>(slot->object);
        Seen& seen = self->seen[slot->voice];
        seen.runs += 1;
        seen.first = 4 * *start;
        seen.last = 4 * (*start + *count) - 1;
        const float* rows = state->modBuffers + 16 * self->circuit->getFirstModBuffer();
        float* own = state->modBuffers + 16 * self->getFirstModBuffer();
        for (int p = seen.first; p <= seen.last; ++p)
        {
            for (int r = 0; r < 8; ++r)
                seen.rows[r][p] = rows[16 * r + p];
            seen.own[p] = own[p];
            seen.modWheel[p] = state->modBuffers[16 * 1 + p];
            own[p] = self->written(slot->voice);
        }
        seen.cell = self->cell;
    }
    float written(int voice) const { return static_cast<float>(100 * calls + voice); }

    QZ_VoiceCircuitMin* circuit;
    Seen seen[16];
    int calls = 0; // set by the test before each call
    float cell = 0.5f;
};

// Records the voice events the circuit sends.
class EventLog : public QZ_AudioObject
{
public:
    explicit EventLog(QZ_AudioMan* man) : QZ_AudioObject(man, "ENV1: Log") { update(kVoiceEventReceiver, 0, 1, 0, 0); }
    int getVoiceDataSize() override { return 16; }
    int getGlobalDataSize() override { return 16; }
    void handleVoiceEvent(int voice, int code, float velocity, float pitch, QZ_ProcessState*) override
    {
        events.push_back({voice, code, velocity, pitch});
    }
    struct Event
    {
        int voice;
        int code;
        float velocity;
        float pitch;
    };
    std::vector<Event> events;
};

struct RenderRig
{
    // secondTone: a switchable second tone after the first, whose fades mix over the first's
    // output. withProbe: a row probe runs first of the voice's children; matrixSlots: the
    // manager's routing slots.
    explicit RenderRig(int switchFlags = 0, bool secondTone = false, bool withProbe = false, int matrixSlots = 0)
        : man(nullptr, 4, matrixSlots)
    {
        vcc = new QZ_VoiceCircuitMin(&man, "VCC: VoiceCircuit", 16, 1, 2, 2);
        vcc->useFullVoiceSection();
        log = new EventLog(&man);
        vcc->addChild(log);
        if (withProbe)
        {
            probe = new RowProbe(&man, vcc);
            vcc->addChild(probe);
        }
        tone = new ToneChild(&man, "CSO1: Tone", vcc, switchFlags);
        vcc->addChild(tone);
        if (secondTone)
        {
            tone2 = new ToneChild(&man, "CSO2: Tone", vcc, kSwitchable);
            vcc->addChild(tone2);
        }
        mix = new MixChild(&man, vcc);
        vcc->addChild(mix);
        man.addModule(vcc);
        man.layoutModules();
        state = man.getProcessState();
        state->sampleTime = 1.0f / 44100.0f;
        state->sampleRate = 44100.0f;
        g = vcc->globals();
        voices = vcc->voiceRecords();
        QZ_CircuitGlobalHeader* header = man.getMainCircuit()->globalHeader();
        for (int i = 0; i < header->numSlots; ++i)
            if (header->slots[i].object == vcc)
                slot = header->slots[i];
        g->transpose = 0;
        g->drift = 0;
        g->portaRange = 100.0f;
        setMode(QZ_VoiceCircuitMin::kPoly, 2, 1);
    }
    // Mode, Voices and Voicing, applied as the next process call would.
    void setMode(int mode, int voicesValue, int stack, int priority = 0)
    {
        g->mode = mode;
        g->voices = voicesValue;
        g->voiceStack = stack;
        g->notePriority = priority;
        int port = 2;
        float v = static_cast<float>(mode);
        vcc->parameterChanged(&port, &v, nullptr);
        vcc->applyPendingVoiceMode();
        slot.process = vcc->getProcessFunction(state);
    }
    void note(int key, int velocity, unsigned time = 0) { vcc->receiveEvent(0, 0, float(key), float(velocity), time); }
    // One call of count chunks from chunk start; returns the left output.
    std::vector<float> run(int start = 0, int count = 4)
    {
        for (int c = 0; c < state->numInternalChannels; ++c)
            std::fill_n(state->workArea + 64 * c, 64, 0.0f);
        slot.process(&start, &count, &slot, state);
        return std::vector<float>(state->workArea + 16 * start, state->workArea + 16 * (start + count));
    }
    float* buffer(int output) { return state->modBuffers + 16 * (vcc->getFirstModBuffer() + output); }
    bool isPoly() { return slot.process == &QZ_VoiceCircuitMin::processPoly; }
    int sounding()
    {
        int n = 0;
        for (int v = 0; v < 16; ++v)
            n += voices[v].state != QZ_VoiceState::kFree ? 1 : 0;
        return n;
    }
    int switchPort() { return vcc->getSectionParameterCount() + 0; }

    QZ_AudioMan man;
    QZ_VoiceCircuitMin* vcc;
    EventLog* log;
    RowProbe* probe = nullptr;
    ToneChild* tone;
    ToneChild* tone2 = nullptr;
    MixChild* mix;
    QZ_ProcessState* state;
    QZ_VoiceCircuitGlobals* g;
    QZ_VoiceRecord* voices;
    QZ_ProcessSlot slot{};
};
} // namespace VoiceRenderTest
