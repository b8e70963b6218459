// The voice circuit's process functions and the rendering of one voice. The process
// functions drain the scheduler into the voice records, apply each voice's pending event at
// the chunk where it falls (start, stolen-voice stop, release), and render the voice before
// and after that chunk through the children. All on the audio thread, except renderVoices,
// which the voice workers also run.
#include "QZ_VoiceCircuitMin.h"

#include "QZ_EngineMessage.h"
#include "QZ_FloatRows.h"
#include "QZ_PScriptRandom.h"
#include "QZ_PlatformCpu.h"
#include "QZ_RenderAreaParts.h"
#include "QZ_STD.h"
#include "QZ_ThreadCheck.h"
#include "note_scheduler.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <emmintrin.h>
#include <immintrin.h>
#include <xmmintrin.h>

namespace
{
constexpr int kFadeMask = 0xfff0000;
constexpr int kFadeShift = 16;
constexpr int kVoiceFinished = kSlotVoiceFinished;
constexpr int kNoFade = QZ_VoiceRecord::kNoFade;
constexpr int kMaxVoiceBuffers = 32;
constexpr int kMaxModValues = 64;
constexpr int kPitchWheelBuffer = 2;
constexpr int kNotHeld = 150;

// Fade lengths: a fade ramps the voice's gate down over so many control positions (four per
// chunk) and frees the voice after so many chunks of 16 samples.
constexpr float kStealFadePositions = 127.0f;
// A stolen voice's new note waits this many chunks, until the old note has faded.
constexpr int kStealFadeChunks = 31;
constexpr float kReleaseFadePositions = 448.0f;
constexpr int kReleaseFadeChunks = 111;
constexpr float kMonoReleaseFadePositions = 512.0f;
constexpr int kMonoReleaseFadeChunks = 127;

// Pitch offsets per voice slot while "Drift" is on.
constexpr float kDrift[36] = {0.0f,    0.01f,    -0.01f,   0.03f,   -0.032f,  0.024f,  -0.022f,  0.008f,  -0.006f,
                              0.02f,   0.012f,   -0.012f,  0.032f,  -0.0322f, 0.0242f, -0.0222f, 0.0082f, -0.0062f,
                              0.018f,  0.015f,   -0.015f,  0.0318f, -0.0325f, 0.0245f, -0.0225f, 0.0185f, -0.0165f,
                              0.013f,  0.0113f,  -0.0154f, 0.0118f, -0.0125f, 0.0145f, -0.0125f, 0.0085f, -0.0065f};

QZ_ScheduleFlags startFlags(QZ_VoiceCircuitMin& circuit, QZ_ProcessState* state)
{
    QZ_ScheduleFlags flags;
    QZ_VoiceCircuitGlobals* g = circuit.globals();
    flags.mode = g->effectiveMode;
    flags.stack = std::clamp(g->voiceStack, 1, 8);
    flags.referenceVoice = std::clamp(state->currentVoice, 0, circuit.getVoiceSlots() - 1);
    return flags;
}

void beginCall(QZ_VoiceCircuitMin& circuit, QZ_ProcessSlot* slot, int start, int count)
{
    circuit.forgetQuietCheck();
    circuit.applyPendingVoiceMode();
    circuit.pollRemoteNote();
    auto* header = static_cast<QZ_CircuitVoiceHeader*>(slot->voiceData);
    storeChanged(header->chunkStart, start);
    storeChanged(header->chunkCount, count);
}

void dispatch(QZ_ProcessState* state, int voice, int code, float velocity, float pitch)
{
    if (state->firstVoiceEventReceiver)
        state->firstVoiceEventReceiver->dispatchVoiceEvent(voice, code, velocity, pitch, state);
}

// A note's start, on its own sample of the unit the voice starts with.
void dispatchStart(QZ_ProcessState* state, const QZ_VoiceRecord& voice, int v, int code, float velocity,
                   float pitch)
{
    state->voiceStartOffset = voice.startOffset;
    dispatch(state, v, code, velocity, pitch);
    state->voiceStartOffset = 0;
}

// Due events keep their count; INT_MAX stays "none" however long the voice waits.
int chunksLeft(int t, int count)
{
    return t == INT_MAX ? INT_MAX : t - count;
}

int pendingChunks(QZ_VoiceRecord& voice)
{
    int t = voice.chunksTillNextEvent;
    if (t < 0)
    {
        QZ_STD::trace("chunksTillNextEvent < 0 - %d", t);
        t = 0;
    }
    return t;
}

int clampKey(int key)
{
    return std::clamp(key, 0, 127);
}

float keyPitch(const QZ_VoiceCircuitGlobals* g, int key)
{
    return g->tuningMode == 1 ? g->tuningTable[clampKey(key)] : static_cast<float>(key);
}

// A stack's voices share its note's alternate sign, which flips when the stack's first voice
// starts. When that voice is the reference voice it is visited after the others.
bool stackHeadStartsLater(const QZ_VoiceRecord* voices, int L, int visitLast, int count, bool continuousEnv)
{
    const int head = L - voices[L].stackIndex;
    if (head != visitLast || head < 0 || head == L)
        return false;
    const QZ_VoiceRecord& h = voices[head];
    const bool stolen = h.state == QZ_VoiceState::kSounding && !continuousEnv;
    return h.stackIndex == 0 && h.nextVelocity > 0 && h.chunksTillNextEvent < count && h.nextKey == voices[L].nextKey &&
           !stolen;
}

// The program-wide generator, spread to -1 .. 1.
float drawRandom()
{
    return 2.0f * QZ_PScriptRandom::next() - 1.0f;
}

float stackVoiceOf(int stackIndex, int voiceStack)
{
    if (voiceStack < 2)
        return 1.0f;
    return 1.0f - 2.0f * static_cast<float>(stackIndex) / static_cast<float>(voiceStack - 1);
}

// A glide's start and step over one call; returns the key follow value at the call's start.
float glideSegment(float target, float glideStart, float offset, float time, int glideMode, float sampleTime,
                   int count, float& progress, float& step)
{
    step = 0.0f;
    if (progress >= 1.0f)
        return target;
    float rate = sampleTime * static_cast<float>(count) / (time * time * time);
    const float from = (glideStart + offset - 64.0f) / 64.0f;
    const float interval = std::fabs(target - from);
    if (glideMode == 1 && interval > 0.0f)
        rate = rate / (interval * 5.3333335f);
    const float k = from + (target - from) * progress;
    progress = std::min(1.0f, progress + static_cast<float>(count) * rate);
    step = (from + (target - from) * progress - k) / static_cast<float>(4 * count);
    return k;
}

// The key follow value a voice sounds at right now, glide included.
float currentKeyFollow(float target, float glideStart, float offset, float progress)
{
    if (progress >= 1.0f)
        return target;
    const float from = (glideStart + offset - 64.0f) / 64.0f;
    return from + (target - from) * progress;
}

// Where a voice sounds now, by the glide progress given: where new glides start.
float soundingPitch(const QZ_VoiceRecord& source, float progress)
{
    return source.glideStart + (source.pitch - source.glideStart) * progress;
}

// The code a starting note sends: a voice sounding on under a continuous envelope restarts.
int startCode(const QZ_VoiceCircuitGlobals* g, const QZ_VoiceRecord& voice)
{
    return (g->continuousEnv != 0 && voice.state == QZ_VoiceState::kSounding && voice.resetMark == 0) ? kVoiceRestart
                                                                                                    : kVoiceStart;
}

// A starting note's levels: its key's pressure, the gate open with no fade.
void openGate(QZ_VoiceRecord& voice, const QZ_VoiceCircuitVoiceBlock* block, int key)
{
    voice.pressure = block->keyPressure[clampKey(key)];
    voice.fadeStep = 0.0f;
    voice.gateLevel = 1.0f;
    voice.fadeCountdown = kNoFade;
}

// A new note flips the alternate sign its voices take.
float flipAlternateSign(QZ_VoiceCircuitVoiceBlock* block)
{
    block->alternateSign = -block->alternateSign;
    return block->alternateSign;
}

// What sets a starting voice apart: its alternate sign, a random value, its place in the stack.
void markVoice(QZ_VoiceRecord& voice, float sign, const QZ_VoiceCircuitGlobals* g)
{
    voice.alternate = sign;
    voice.random = drawRandom();
    voice.stackVoice = stackVoiceOf(voice.stackIndex, g->voiceStack);
}

bool glideWanted(const QZ_VoiceCircuitGlobals* g)
{
    return g->glide * 0.01f > 0.0f || g->glide2 * 0.01f > 0.0f;
}

// A new note glides towards p from where the reference voice sounded, or sounds at p at once.
void beginGlide(QZ_VoiceRecord& voice, const QZ_VoiceCircuitGlobals* g, bool glides, float from, float p)
{
    if (glides)
    {
        voice.glideStart = voice.glide2Start = from + (p - from) * (1.0f - g->portaRange * 0.01f);
        voice.glideProgress = voice.glide2Progress = 0.0f;
    }
    else
    {
        voice.glideStart = voice.glide2Start = p;
        voice.glideProgress = voice.glide2Progress = 1.0f;
    }
}

// A stolen voice stops; a fade already running keeps its pace.
void fadeOutStolen(QZ_VoiceRecord& voice)
{
    voice.state = QZ_VoiceState::kStopping;
    if (voice.fadeCountdown >= kNoFade)
    {
        voice.fadeStep = 1.0f / kStealFadePositions;
        voice.fadeCountdown = kStealFadeChunks + 1;
    }
}

// A released voice's gate closes and fades out.
void closeGate(QZ_ProcessState* state, QZ_VoiceRecord& voice, int L, float v, float p)
{
    voice.fadeStep = 1.0f / kReleaseFadePositions;
    voice.fadeCountdown = kReleaseFadeChunks;
    dispatch(state, L, kVoiceRelease, v, p);
    voice.gate = 0;
}

// The visits take the reference voice last: its events decide the reference voice the call
// hands on.
int visitedVoice(int visit, int slots, int reference)
{
    return visit < slots - 1 ? (visit < reference ? visit : visit + 1) : reference;
}

// Renders a voice's chunks around its event within one call; the poly call may hand the
// rest of a voice's call to the workers.
struct CallRenders
{
    QZ_VoiceCircuitMin& circuit;
    QZ_ProcessState* state;
    QZ_VoiceCircuitMin::VoiceCall& voiceCall;
    bool useWorkers;
    QZ_ProcessSlot voiceSlot;

    // Chunks before a voice's event: always on this thread, as the event follows them.
    void renderBeforeEvent(int from, int chunks, int L)
    {
        if (chunks > 0)
            circuit.renderVoice(voiceCall, from, chunks, L);
    }

    // The rest of a voice's call: a job for the workers when they take this call.
    void renderRest(int from, int chunks, int L)
    {
        if (chunks <= 0)
            return;
        if (useWorkers)
        {
            voiceSlot.voice = static_cast<std::uint8_t>(L);
            circuit.renderVoiceJob(&from, &chunks, &voiceSlot, state);
        }
        else
            circuit.renderVoice(voiceCall, from, chunks, L);
    }
};

// One call of the poly process function: what its steps share.
struct PolyCall : CallRenders
{
    QZ_VoiceCircuitGlobals* g;
    QZ_VoiceCircuitVoiceBlock* block;
    QZ_VoiceRecord* voices;
    int s;
    int n;
    int slots;
    int stack;
    int visitLast; // the reference voice the call began with, visited after the others
    int reference; // the reference voice the call hands on
    bool poly;
    bool mono;
    float glideFrom; // where the reference voice sounds as the call begins
    QZ_ScheduleFlags flags;

    // Whether a voice's note hangs: its gate open on a key no longer held. The visit releases
    // such a note; a call with one is not quiet.
    bool hangs(const QZ_VoiceRecord& voice) const
    {
        return voice.gate && circuit.getScheduler()->leftHanging(voice.nextKey);
    }
    void visit(int L);
    // A call in which no voice has an event and no note is left hanging: each visit would
    // only queue its voice's call and count its event down. Queues the jobs in voice order
    // and returns true for such a call; queues nothing otherwise.
    bool queueQuietJobs();
    // The visits of such a call once its jobs have gone out: the countdown alone, which no
    // job reads.
    void countDownQuietVoices();
    // Such a call on the audio thread alone: its sounding voices in visit order, neighbours
    // that may pair two side by side. False, having rendered nothing, when the call is not
    // quiet or no two voices sound.
    bool renderInPairs();
    // Stolen: fade the old note out first, start the new one when the fade is over.
    void steal(QZ_VoiceRecord& voice, int L, float v, float p, int& t);
    void start(QZ_VoiceRecord& voice, int L, int key, float v, float p);
    // A mono stack's new note cuts the voices outside the stack that still sound.
    void cutOtherVoices(int L, float v, float p);
    void release(QZ_VoiceRecord& voice, int L);
    void pickNextReference();
    // After the visits, one walk over the records: the chunks since each gate closed move on,
    // notes left hanging are marked for release (as releaseHangingNotes does), and whether a
    // voice still sounds or waits for an event is returned.
    bool finishVoices();
};

void PolyCall::visit(int L)
{
    QZ_VoiceRecord& voice = voices[L];
    int t = pendingChunks(voice);
    if (t >= n)
    {
        // No event in this call.
        if (voice.state != QZ_VoiceState::kFree)
        {
            // The check inline, as it runs for every sounding voice each call; the release
            // (releaseHangingNote checks again) almost never.
            if (hangs(voice))
                circuit.releaseHangingNote(L);
            renderRest(s, n, L);
        }
        storeChanged(voice.chunksTillNextEvent, chunksLeft(t, n));
        return;
    }
    if (t > 0 && voice.state == QZ_VoiceState::kSounding)
        renderBeforeEvent(s, t, L);
    const int eventChunk = t;

    if (voice.nextVelocity > 0)
    {
        const int key = voice.nextKey + g->transpose;
        float p = keyPitch(g, key);
        if (g->drift != 0)
            p += kDrift[L % 36];
        p += 12.0f;
        const float v = static_cast<float>(voice.nextVelocity) / 127.0f;
        if (voice.state == QZ_VoiceState::kSounding && g->continuousEnv == 0 && poly)
            steal(voice, L, v, p, t);
        else
        {
            start(voice, L, key, v, p);
            t = INT_MAX;
        }
    }
    else if (flags.tie)
    {
        // A tied legato note keeps its release pending; a later call takes it up.
        voice.chunksTillNextEvent = t - n;
    }
    else
    {
        release(voice, L);
        t = INT_MAX;
    }
    if (voice.state != QZ_VoiceState::kFree)
        renderRest(s + eventChunk, n - eventChunk, L);
    voice.chunksTillNextEvent = chunksLeft(t, n);
}

bool PolyCall::queueQuietJobs()
{
    for (int L = 0; L < slots; ++L)
    {
        const QZ_VoiceRecord& voice = voices[L];
        if (voice.chunksTillNextEvent < n || (voice.state != QZ_VoiceState::kFree && hangs(voice)))
            return false;
    }
    for (int L = 0; L < slots; ++L)
        if (voices[L].state != QZ_VoiceState::kFree)
            renderRest(s, n, L);
    return true;
}

bool PolyCall::renderInPairs()
{
    if (useWorkers || !QZ_VoiceCircuitMin::lockstepInUse())
        return false;
    std::uint32_t sounding = 0;
    for (int L = 0; L < slots; ++L)
    {
        const QZ_VoiceRecord& voice = voices[L];
        if (voice.chunksTillNextEvent < n || (voice.state != QZ_VoiceState::kFree && hangs(voice)))
            return false;
        if (voice.state != QZ_VoiceState::kFree)
            sounding |= 1u << L;
    }
    // Draws of random numbers keep their order only one voice after the other. The children
    // are asked only when two voices sound: a lone voice's call skips their walk.
    if ((sounding & (sounding - 1u)) == 0 || !circuit.canPairVoices(voiceCall, sounding))
        return false;
    // The later voices' states and their children's records, found at the first group that
    // needs them. Up to four voices wait to render together; a fading voice, the end, or a full
    // group sends them on: four as a group, two or three as a pair and the rest alone.
    bool ready[QZ_VoiceCircuitMin::kLockstepAreas] = {};
    bool failed = false;
    auto readyAreas = [&](int count)
    {
        for (int k = 0; k < count && !failed; ++k)
            if (!ready[k])
            {
                QZ_ProcessState& to = circuit.lockstepState(k);
                circuit.prepareLockstepState(*state, to, s, n, k);
                QZ_VoiceCircuitMin::VoiceCall& call = circuit.lockstepCall(k);
                ready[k] = circuit.beginVoiceCall(&to, call);
                failed = !ready[k];
                if (ready[k])
                    QZ_VoiceCircuitMin::shareCallValues(call, voiceCall);
            }
        return !failed;
    };
    const int groupSize = QZ_VoiceCircuitMin::voiceQuadsInUse() ? 4 : 2;
    int lastArea = -1; // the lockstep area of the last voice rendered; -1: the call's own state
    int group[4];
    int waiting = 0;
    auto renderAlone = [&](int L)
    {
        circuit.renderVoice(voiceCall, s, n, L);
        lastArea = -1;
    };
    auto sendOn = [&]
    {
        int j = 0;
        if (waiting == 4 && readyAreas(3))
        {
            QZ_VoiceCircuitMin::VoiceCall* const calls[4] = {
                &voiceCall, &circuit.lockstepCall(0), &circuit.lockstepCall(1), &circuit.lockstepCall(2)};
            circuit.renderVoiceQuad(calls, s, n, group);
            lastArea = 2;
            j = 4;
        }
        else if (waiting >= 2 && readyAreas(1))
        {
            circuit.renderVoicePair(voiceCall, circuit.lockstepCall(0), s, n, group[0], group[1], false);
            lastArea = 0;
            j = 2;
        }
        for (; j < waiting; ++j)
            renderAlone(group[j]);
        waiting = 0;
    };
    // The sounding voices in visit order (visitedVoice), by their set bits: a voice's renders
    // change only its own record, so the mask still names the voices each visit finds sounding.
    auto visit = [&](int L)
    {
        if (voices[L].fadeCountdown < kNoFade)
        {
            sendOn();
            renderAlone(L);
            return;
        }
        group[waiting++] = L;
        if (waiting == groupSize) sendOn();
    };
    const std::uint32_t last = 1u << visitLast; // a slot: the call clamps it
    for (std::uint32_t rest = sounding & ~last; rest != 0; rest &= rest - 1u)
        visit(std::countr_zero(rest));
    if (sounding & last)
        visit(visitLast);
    sendOn();
    if (lastArea >= 0) circuit.takeLastVoiceRows(voiceCall, circuit.lockstepCall(lastArea), s, n);
    countDownQuietVoices();
    return true;
}

void PolyCall::countDownQuietVoices()
{
    for (int L = 0; L < slots; ++L)
        storeChanged(voices[L].chunksTillNextEvent, chunksLeft(voices[L].chunksTillNextEvent, n));
}

void PolyCall::steal(QZ_VoiceRecord& voice, int L, float v, float p, int& t)
{
    fadeOutStolen(voice);
    dispatch(state, L, kVoiceStop, v, p);
    voice.gate = 0;
    t += kStealFadeChunks;
    voice.chunksTillNextEvent = t;
}

void PolyCall::start(QZ_VoiceRecord& voice, int L, int key, float v, float p)
{
    const int code = startCode(g, voice);
    if (voice.state == QZ_VoiceState::kStopping)
        QZ_STD::trace("oopsidoopsie - stealing a stolen note!");
    voice.resetMark = 0;
    voice.key = key;
    voice.pitch = voice.pitch2 = p;
    voice.velocity = v;
    openGate(voice, block, key);
    voice.state = QZ_VoiceState::kSounding;
    float sign = block->alternateSign;
    if (!poly || voice.stackIndex == 0)
        sign = flipAlternateSign(block);
    else if (stackHeadStartsLater(voices, L, visitLast, n, g->continuousEnv != 0))
        sign = -sign; // the sign the head's start is about to set
    markVoice(voice, sign, g);
    beginGlide(voice, g, glideWanted(g) && flags.glide, glideFrom, p);
    if (!flags.tie)
        dispatchStart(state, voice, L, code, v, p);
    if (mono && voice.stackIndex == 0 && g->continuousEnv == 0)
        cutOtherVoices(L, v, p);
    if (voice.stackIndex == 0 || poly)
        reference = L;
    voice.gate = 1;
    voice.chunksSinceGateOff = 0;
    voice.chunksTillNextEvent = INT_MAX;
}

void PolyCall::cutOtherVoices(int L, float v, float p)
{
    for (int i = 0; i < slots - stack; ++i)
    {
        const int x = (L + stack + i) % slots;
        QZ_VoiceRecord& other = voices[x];
        if (other.state != QZ_VoiceState::kSounding)
            continue;
        other.state = QZ_VoiceState::kStopping;
        other.fadeStep = 1.0f / kStealFadePositions;
        other.fadeCountdown = kStealFadeChunks;
        dispatch(state, x, kVoiceStop, v, p);
    }
}

void PolyCall::release(QZ_VoiceRecord& voice, int L)
{
    if (voice.state == QZ_VoiceState::kSounding)
    {
        closeGate(state, voice, L, 0.0f, 0.0f);
        voice.chunksSinceGateOff = 1;
    }
    voice.chunksTillNextEvent = INT_MAX;
}

bool PolyCall::finishVoices()
{
    std::int32_t busy = 0;
    const bool pedalUp = block->sustain == 0;
    // Walked by pointer to a local end: the records' stores would otherwise bring the call's
    // own fields back from memory every slot.
    QZ_VoiceRecord* const end = voices + slots;
    const int count = n;
    for (QZ_VoiceRecord* record = voices; record < end; ++record)
    {
        QZ_VoiceRecord& voice = *record;
        QZ_VoiceCircuitMin::countChunksSinceGateOff(voice, count);
        // A hanging note's voice sounds, so marking it after the busy check changes nothing.
        busy |= static_cast<std::int32_t>(voice.state) | (voice.chunksTillNextEvent ^ INT_MAX);
        if (pedalUp && QZ_VoiceCircuitMin::noteHangsAtCallEnd(voice, *block))
            QZ_VoiceCircuitMin::markHangingNote(voice);
    }
    return busy != 0;
}

void PolyCall::pickNextReference()
{
    if (voices[reference].state == QZ_VoiceState::kFree)
    {
        const int picked = QZ_VoiceCircuitMin::pickReferenceVoice(voices, slots, g->notePriority);
        if (picked >= 0)
            reference = picked;
    }
    state->currentVoice = reference;
}

// One call of the mono process function: the key range it plays and what its visits share.
// The stack's voices play the same keys.
struct MonoCall : CallRenders
{
    QZ_VoiceCircuitGlobals* g;
    QZ_VoiceCircuitVoiceBlock* block;
    QZ_VoiceRecord* voices;
    note_scheduler& scheduler;
    int s;
    int n;
    int stack;
    int low = kNotHeld;
    int high = 0;
    bool anyHeld = false;
    // Once a voice's gate opens, the start goes out for every voice after it too.
    bool send = false;

    // A silent stack forgets the keys it played.
    void forgetKeys();
    // The scheduler's events reach every voice of the stack: a note on arms them, and each
    // event sets when they act.
    void takeEvents();
    // The lowest and highest held keys; those kept from the last call count while still held.
    void findHeldKeys();
    // Mono and legato play one key, by the note priority; mono sends each new one.
    void pickKey();
    void visit(int j);
    void start(QZ_VoiceRecord& voice, int j, int key, float p1, float p2);
    void release(QZ_VoiceRecord& voice, int j, float p1);

    // Keys outside the table are never held.
    bool held(int key) const { return key >= 0 && key <= 127 && scheduler.heldCount[key] != 0; }
};

void MonoCall::forgetKeys()
{
    for (int j = 0; j < stack; ++j)
    {
        voices[j].nextKey = kNotHeld;
        voices[j].nextKey2 = 0;
    }
    block->lastMonoKey = 0;
}

void MonoCall::takeEvents()
{
    for (;;)
    {
        const note_node* event = scheduler.nextEvent(n * 16);
        if (event->key == -1)
            break;
        for (int j = 0; j < stack; ++j)
        {
            if (event->velocity != 0)
            {
                voices[j].stackIndex = j;
                voices[j].nextVelocity = event->velocity;
                voices[j].startOffset = event->time > 0 ? event->time % 16 : 0;
            }
            voices[j].chunksTillNextEvent = event->time / 16;
        }
    }
}

void MonoCall::findHeldKeys()
{
    low = voices[0].nextKey;
    high = voices[0].nextKey2;
    if (!held(low))
        low = kNotHeld;
    if (!held(high))
        high = 0;
    for (int k = 0; k < 128; ++k)
        if (scheduler.heldCount[k] != 0)
        {
            low = std::min(low, k);
            high = std::max(high, k);
            anyHeld = true;
        }
}

void MonoCall::pickKey()
{
    const int mode = g->effectiveMode;
    if ((mode == QZ_VoiceCircuitMin::kMono || mode == QZ_VoiceCircuitMin::kLegato) && anyHeld)
    {
        if (g->notePriority == 1)
            high = low;
        else
            low = high;
        if (block->lastMonoKey != low && mode == QZ_VoiceCircuitMin::kMono)
            send = true;
        block->lastMonoKey = static_cast<std::uint8_t>(low);
    }
}

void MonoCall::visit(int j)
{
    QZ_VoiceRecord& voice = voices[j];
    int t = pendingChunks(voice);
    if (t < n)
    {
        if (voice.state == QZ_VoiceState::kSounding)
            renderBeforeEvent(s, t, j);
        const int kl = low + g->transpose;
        const int kh = high + g->transpose;
        const float p1 = keyPitch(g, kl) + 12.0f;
        const float p2 = keyPitch(g, kh) + 12.0f;
        if (anyHeld)
            start(voice, j, kl, p1, p2);
        else
            release(voice, j, p1);
        if (voice.state != QZ_VoiceState::kFree)
            renderRest(s + t, n - t, j);
        t = INT_MAX;
    }
    else if (voice.state != QZ_VoiceState::kFree)
        renderRest(s, n, j);
    voice.chunksTillNextEvent = chunksLeft(t, n);
}

// A voice already at a key glides on to the new one from where it was.
void MonoCall::start(QZ_VoiceRecord& voice, int j, int key, float p1, float p2)
{
    const float v = static_cast<float>(voice.nextVelocity) / 127.0f;
    const int code = startCode(g, voice);
    if (voice.gate == 0)
    {
        send = true;
        voice.velocity = v;
    }
    voice.resetMark = 0;
    if (voice.pitch != p1)
    {
        voice.glideStart = voice.pitch;
        voice.pitch = p1;
        voice.glideProgress = 1.0f - g->portaRange * 0.01f;
    }
    voice.gate = 1;
    voice.key = key;
    if (voice.pitch2 != p2)
    {
        voice.glide2Start = voice.pitch2;
        voice.pitch2 = p2;
        voice.glide2Progress = 1.0f - g->portaRange * 0.01f;
    }
    openGate(voice, block, key);
    voice.state = QZ_VoiceState::kSounding;
    markVoice(voice, flipAlternateSign(block), g);
    if (g->glide * 0.01f <= 0.0f && g->glide2 * 0.01f <= 0.0f)
    {
        voice.glideStart = p1;
        voice.glide2Start = p2;
        voice.glideProgress = voice.glide2Progress = 1.0f;
    }
    if (send)
        dispatchStart(state, voice, j, code, v, p1);
}

void MonoCall::release(QZ_VoiceRecord& voice, int j, float p1)
{
    block->lastMonoKey = 0;
    if (voice.state != QZ_VoiceState::kSounding)
        return;
    const float v = static_cast<float>(voice.nextVelocity) / 127.0f;
    voice.fadeStep = 1.0f / kMonoReleaseFadePositions;
    voice.fadeCountdown = kMonoReleaseFadeChunks;
    voice.gate = 0;
    voice.pressure = block->keyPressure[clampKey(voice.key)];
    voice.nextVelocity = 0;
    dispatch(state, j, kVoiceRelease, v, p1);
}
} // namespace

void QZ_VoiceCircuitMin::processPoly(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state)
{
    auto* circuit = static_cast<QZ_VoiceCircuitMin*>(slot->object);
    beginCall(*circuit, slot, *start, *count);
    QZ_VoiceCircuitGlobals* g = circuit->globals();
    QZ_VoiceCircuitVoiceBlock* block = circuit->voiceBlock();
    QZ_VoiceRecord* voices = circuit->voiceRecords();
    if (!g || !block || !voices)
        return;
    const int slots = circuit->voiceSlots;
    const int stack = std::clamp(g->voiceStack, 1, 8);
    const int r = std::clamp(state->currentVoice, 0, slots - 1);
    const bool poly = circuit->isPolyMode();
    const bool mono = circuit->isMonoMode();
    const bool useWorkers = g->multiCore != 0 && (poly || stack > 2) && circuit->canRenderOnWorkers(state);
    if (useWorkers)
        circuit->resetJobs();

    // New glides start from where the reference voice sounds now.
    const QZ_VoiceRecord& pitchSource = (mono && g->continuousEnv != 0) ? voices[0] : voices[r];
    const float glideFrom = soundingPitch(pitchSource, voices[r].glideProgress);
    VoiceCall& voiceCall = *circuit->ownCall;
    const bool callReady = circuit->beginVoiceCall(state, voiceCall);
    PolyCall call{{*circuit, state, voiceCall, useWorkers, *slot},
                  g, block, voices, *start, *count, slots, stack, r, r, poly, mono, glideFrom,
                  startFlags(*circuit, state)};

    // Rows the block path keeps clear need no clearing.
    if (!state->workRowsZero)
        QZ_FloatRows::zeroRows(state->workArea + 16 * call.s, 64, state->numInternalChannels, 16 * call.n);

    // With no note due, no voice event and no child to run for the reference voice first,
    // the jobs are known before the scheduling: the workers begin while it and the visits'
    // countdown run.
    const bool postedFirst = useWorkers && circuit->scheduler->nothingDue() && !circuit->needsReferenceVoiceBlock() &&
                             call.queueQuietJobs();
    // No sounding voice, no batch: sleeping workers sleep on.
    if (postedFirst && circuit->jobCount > 0)
    {
        circuit->openWorkerBlock();
        circuit->postVoiceJobs(state, call.reference, callReady ? &voiceCall : nullptr);
    }

    if (mono)
        circuit->scheduleMonoNotes(&call.flags, call.n);
    else
        circuit->schedulePolyNotes(&call.flags, call.n);

    // Children that run once for the reference voice go first, while it is still the call's.
    if (useWorkers && !postedFirst && circuit->countPlayingVoices(voices, slots) > 0)
    {
        circuit->openWorkerBlock();
        circuit->renderVoiceBlock(start, count, slot, state);
    }

    if (postedFirst)
    {
        call.countDownQuietVoices();
        circuit->finishVoiceJobs(state);
    }
    else if (useWorkers && call.queueQuietJobs())
    {
        // The workers begin while the visits count down.
        circuit->postVoiceJobs(state, call.reference, callReady ? &voiceCall : nullptr);
        call.countDownQuietVoices();
        circuit->finishVoiceJobs(state);
    }
    else if (!callReady || !call.renderInPairs())
    {
        // The reference voice last, the others in order (visitedVoice). A free voice with no
        // event due would change nothing; each is looked at when its turn comes, as a visit
        // may change the voices after it.
        auto due = [voices](int L) {
            return voices[L].state != QZ_VoiceState::kFree || voices[L].chunksTillNextEvent != INT_MAX;
        };
        for (int L = 0; L < slots; ++L)
            if (L != r && due(L))
                call.visit(L);
        if (due(r))
            call.visit(r);
        if (useWorkers)
            circuit->collectVoiceJobs(state, call.reference, callReady ? &voiceCall : nullptr);
    }
    if (state->unitsLeft <= 0)
        circuit->closeWorkerBlock();
    circuit->advanceChildFades(call.n);
    call.pickNextReference();
    circuit->voicesBusy = call.finishVoices();
}

void QZ_VoiceCircuitMin::processMono(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state)
{
    QZ_ThreadCheck::assertAudioThread();
    auto* circuit = static_cast<QZ_VoiceCircuitMin*>(slot->object);
    const int s = *start;
    const int n = *count;
    beginCall(*circuit, slot, s, n);
    QZ_VoiceCircuitGlobals* g = circuit->globals();
    QZ_VoiceCircuitVoiceBlock* block = circuit->voiceBlock();
    QZ_VoiceRecord* voices = circuit->voiceRecords();
    if (!g || !block || !voices)
        return;
    note_scheduler& scheduler = *circuit->scheduler;
    scheduler.timeOffset = 8;
    const int stack = std::clamp(g->voiceStack, 1, std::min(8, circuit->voiceSlots));
    VoiceCall& voiceCall = *circuit->ownCall;
    MonoCall call{{*circuit, state, voiceCall, false, *slot}, g, block, voices, scheduler, s, n, stack};

    if (voices[0].state == QZ_VoiceState::kFree)
        call.forgetKeys();
    call.takeEvents();
    call.findHeldKeys();
    call.pickKey();
    circuit->beginVoiceCall(state, voiceCall);
    for (int j = 0; j < stack; ++j)
        call.visit(j);
    circuit->advanceChildFades(n);
    state->currentVoice = 0;
}


namespace
{
// The key follow of a gliding voice: the pitch wheel's bend on top of a pitch that moves by
// `step` a position (each position rounded as the held pitch's vector form rounds it).
void glideKeyFollow(float* out, const float* wheel, float bend, float key, float step, float fine, int first,
                    int last)
{
    for (int p = first; p <= last; ++p)
    {
        out[p] = bend * wheel[p] + key + fine;
        key += step;
    }
}

constexpr float kNoWheel[16] = {};

std::atomic<bool> lendingCallValues{true};
std::atomic<bool> keepingChildTables{true};
} // namespace

void QZ_VoiceCircuitMin::lendCallValues(bool lend)
{
    lendingCallValues.store(lend, std::memory_order_relaxed);
}

void QZ_VoiceCircuitMin::keepChildTables(bool keep)
{
    keepingChildTables.store(keep, std::memory_order_relaxed);
}

void QZ_VoiceCircuitMin::shareCallValues(VoiceCall& to, const VoiceCall& from)
{
    if (to.childCount != from.childCount)
        return;
    for (int i = 0; i < to.childCount; ++i)
        to.children[i].slot.callValues = from.children[i].slot.callValues;
}

bool QZ_VoiceCircuitMin::beginVoiceCall(QZ_ProcessState* state, VoiceCall& call)
{
    call.state = state;
    call.g = globals();
    call.block = voiceBlock();
    call.voices = voiceRecords();
    call.header = globalHeader();
    QZ_VoiceCircuitGlobals* g = call.g;
    QZ_CircuitGlobalHeader* header = call.header;
    if (!g || !call.block || !call.voices || !header)
        return false;

    // Outputs the circuit does not offer go to scratch.
    const int outputs = getNumModOutputs();
    const int fb = g->firstModBuffer;
    for (int i = 0; i < 8; ++i)
    {
        const bool offered = i < 4 || (i == 4 && outputs > 4) || (i >= 5 && outputs > 5);
        call.out[i] = offered ? state->modBuffers + 16 * (fb + i) : call.scratch;
    }
    call.outputs = outputs;
    call.wheel = state->numModBuffers > kPitchWheelBuffer ? state->modBuffers + 16 * kPitchWheelBuffer : kNoWheel;
    call.bendUp = static_cast<float>(g->pitchBendUp) / 64.0f;
    call.bendDown = static_cast<float>(g->pitchBendDown) / 64.0f;
    call.fine = g->fineTuneCents * 0.01f / 64.0f;
    call.voiceBuffers = std::min(state->numModBuffers, kMaxVoiceBuffers);
    call.stride = g->childVoiceStride;
    call.chunkStart = voiceHeader()->chunkStart;
    const int circuitIndex = header->circuitIndex;
    call.routings =
        state->numMatrixSlots != 0 && circuitIndex >= 0 && state->applyCounts && state->applyCounts[circuitIndex] > 0;

    call.direct = !modulatorHead;
    // Every voice sees the same parameters and shared buffers: the children may work out
    // what depends on them alone once for the call.
    const bool lend = call.direct && !call.routings && lendingCallValues.load(std::memory_order_relaxed);
    call.childCount = std::min(header->orderCount, VoiceCall::kChildren);
    const std::uint32_t numbering = outputNumbering.load(std::memory_order_acquire);
    bool kept = call.builtCount == call.childCount && call.builtNumbering == numbering &&
                call.builtFirstBuffer == fb && call.builtLend == lend &&
                keepingChildTables.load(std::memory_order_relaxed);
    // The records' copies are taken anew each call: their switches, fades and data move on.
    for (int i = 0; i < call.childCount; ++i)
    {
        const QZ_ProcessSlot& record = header->slots[header->order[i]];
        VoiceCall::Child& child = call.children[i];
        kept = kept && child.record == &record && child.builtObject == record.object &&
               child.voicePairedProcess == record.process;
        child.slot = record;
        child.slot.callValues = lend ? &child.values : nullptr;
        child.values.count = 0;
    }
    if (kept)
        return true;
    if (&call == ownCall.get())
        ++childTableBuilds;
    call.builtCount = call.childCount;
    call.builtNumbering = numbering;
    call.builtFirstBuffer = fb;
    call.builtLend = lend;
    for (int i = 0; i < call.childCount; ++i)
    {
        const QZ_ProcessSlot& record = header->slots[header->order[i]];
        QZ_AudioObject* object = record.object;
        const int first = object->getFirstModOutput();
        VoiceCall::Child& child = call.children[i];
        child.record = &record;
        child.builtObject = object;
        child.values.firstVoiceBuffer = fb;
        child.firstOutput = std::clamp(first, 0, kMaxModValues);
        child.endOutput = std::clamp(first + object->getNumModOutputs(), child.firstOutput, kMaxModValues);
        child.pair = nullptr;
        child.pairedProcess = nullptr;
        child.voicesPair = nullptr;
        child.voicesQuadPair = nullptr;
        child.voicePair = record.process ? object->getVoicePairProcessFunction(record.process) : nullptr;
        child.voicePairedProcess = record.process;
        child.voiceQuad = record.process ? object->getVoiceQuadProcessFunction(record.process) : nullptr;
        // Asked only of neighbours that share a process function.
        const QZ_ProcessSlot* previous = i > 0 ? call.children[i - 1].record : nullptr;
        if (previous && record.process && previous->process == record.process)
        {
            call.children[i - 1].pair = previous->object->getPairProcessFunction(record.process);
            call.children[i - 1].pairedProcess = record.process;
            call.children[i - 1].voicesPair = previous->object->getVoicesPairProcessFunction(record.process);
            call.children[i - 1].voicesQuadPair =
                previous->object->getVoicesQuadPairProcessFunction(record.process);
        }
    }
    return true;
}

namespace
{
// The gate's fade moves on by the call's chunks; at its end the voice falls silent and a
// stopping voice is free.
void advanceVoiceFade(QZ_ProcessState* state, int fb, QZ_VoiceRecord& voice, int n)
{
    std::int32_t* table = state->modBufferTable;
    if (table)
        storeChanged(table[fb], 1);
    if (voice.fadeCountdown < kNoFade)
    {
        voice.fadeCountdown -= n;
        if (voice.fadeCountdown <= 0)
        {
            voice.fadeStep = 0.0f;
            if (table)
                table[fb] = 0;
            voice.gateLevel = 0.0f;
            voice.fadeCountdown = 0;
            if (voice.state == QZ_VoiceState::kStopping)
                voice.state = QZ_VoiceState::kFree;
        }
    }

}

// Rows from..to-1 of the modulation buffers hold their kept values at positions 0 .. positions-1
// (whole chunks: a multiple of four, at most a row). Locals throughout: the stores may alias
// anything, so the buffers' address would otherwise be read again for every row.
void fillKeptRows(float* buffers, const float* kept, int from, int to, int positions)
{
    for (int b = from; b < to; ++b)
    {
        float* const row = buffers + 16 * b;
        const __m128 value = _mm_set1_ps(kept[b]);
        for (int p = 0; p < positions; p += 4)
            _mm_storeu_ps(row + p, value);
    }
}

// The same, eight positions a store; a whole row (the usual call) in two, without the loop.
[[gnu::target("avx")]] void fillKeptRowsWide(float* buffers, const float* kept, int from, int to, int positions)
{
    if (positions == 16)
    {
        const float* value = kept + from;
        for (float* row = buffers + 16 * from; row < buffers + 16 * to; row += 16, ++value)
        {
            const __m256 v = _mm256_broadcast_ss(value);
            _mm256_storeu_ps(row, v);
            _mm256_storeu_ps(row + 8, v);
        }
        return;
    }
    const bool half = (positions & 4) != 0;
    const int eights = positions & ~7;
    for (int b = from; b < to; ++b)
    {
        float* const row = buffers + 16 * b;
        const __m256 value = _mm256_broadcast_ss(kept + b);
        for (int p = 0; p < eights; p += 8)
            _mm256_storeu_ps(row + p, value);
        if (half)
            _mm_storeu_ps(row + eights, _mm256_castps256_ps128(value));
    }
}

// Whether a voice's rows are filled eight positions a store: where the processor runs AVX and
// it is wanted.
const bool kWideKeptRowsRun = QZ_Platform::cpuRunsAvx();
std::atomic<bool> wideKeptRowsFlag{kWideKeptRowsRun};

// The voice's values at the call's last position go back into its record; the buffers below
// the circuit's own are global and no voice keeps them.
void keepVoiceModValues(const QZ_ProcessState* state, int fb, int voiceBuffers, int last, QZ_VoiceRecord& voice)
{
    // The buffers below the circuit's own are global: no voice keeps them. Four values are
    // compared at a time; only those that changed are stored.
    const float* lastValues = state->modBuffers + last;
    int b = std::max(0, fb);
    for (; b + 4 <= voiceBuffers; b += 4)
    {
        const __m128 now = _mm_setr_ps(lastValues[16 * b], lastValues[16 * (b + 1)], lastValues[16 * (b + 2)],
                                       lastValues[16 * (b + 3)]);
        const __m128i kept = _mm_loadu_si128(reinterpret_cast<const __m128i*>(voice.modValues + b));
        const int same = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_castps_si128(now), kept)));
        if (same == 0xF)
            continue;
        for (int k = 0; k < 4; ++k)
            if (!(same & (1 << k)))
                voice.modValues[b + k] = lastValues[16 * (b + k)];
    }
    for (; b < voiceBuffers; ++b)
        storeChanged(voice.modValues[b], lastValues[16 * b]);
}
} // namespace

void QZ_VoiceCircuitMin::renderVoice(VoiceCall& call, int s, int n, int L)
{
    if (L >= voiceSlots || n <= 0)
        return;
    const VoiceSpan span = openVoice(call, s, n, L);
    closeVoice(call, span, L, runVoiceChildren(call, s, n, L));
}

[[gnu::always_inline]] inline QZ_VoiceCircuitMin::VoiceSpan QZ_VoiceCircuitMin::openVoice(VoiceCall& call,
                                                                                          int s, int n, int L)
{
    QZ_ProcessState* state = call.state;
    QZ_VoiceCircuitGlobals* g = call.g;
    QZ_VoiceRecord& voice = call.voices[L];
    state->currentKey = voice.key;
    state->currentVelocity = static_cast<int>(voice.velocity * 127.0f);

    VoiceSpan span;
    span.s = s;
    span.n = n;
    span.first = 4 * s;
    span.last = 4 * (s + n) - 1;
    span.positions = 4 * n;
    span.offset = call.outputs > 5 ? g->voiceOffset[std::clamp(voice.stackIndex, 0, 7)] : 0.0f;
    span.bend = call.wheel[span.first] >= 0.0f ? call.bendUp : call.bendDown;
    span.k1 = (voice.pitch + span.offset - 64.0f) / 64.0f;
    span.k2 = (voice.pitch2 + span.offset - 64.0f) / 64.0f;

    enterVoice(call, voice, span);
    writeVoiceRows(call, voice, L, span);
    advanceVoiceFade(state, g->firstModBuffer, voice, n);
    return span;
}

[[gnu::always_inline]] inline void QZ_VoiceCircuitMin::closeVoice(VoiceCall& call, const VoiceSpan& span,
                                                                  int L, bool finished)
{
    QZ_ProcessState* state = call.state;
    QZ_VoiceRecord& voice = call.voices[L];
    if (finished)
        voice.state = QZ_VoiceState::kFree;
    if (state->numMatrixSlots != 0)
        undoRoutings(state, call.header->circuitIndex);
    keepVoiceModValues(state, call.g->firstModBuffer, call.voiceBuffers, span.last, voice);
}

// What the routings and the children see before the rows are written: the voice's state at
// the call's start, its kept values in the children's buffers, then the routings applied.
[[gnu::always_inline]] inline void
QZ_VoiceCircuitMin::enterVoice(VoiceCall& call, const QZ_VoiceRecord& voice, const VoiceSpan& span)
{
    QZ_ProcessState* state = call.state;
    QZ_CircuitGlobalHeader* header = call.header;
    const int fb = call.g->firstModBuffer;
    const int last = span.last;
    const float* wheel = call.wheel;
    const float bend = span.bend;
    const float fine = call.fine;
    const float offset = span.offset;
    const float k1 = span.k1;
    const float k2 = span.k2;
    float* gateOut = call.out[0];
    float* velocityOut = call.out[1];
    float* pressureOut = call.out[2];
    float* keyOut = call.out[3];
    float* key2Out = call.out[4];
    // What the routings see: the voice as it sounds at the start of the call. The rows below
    // overwrite it, so without routings it is not written.
    if (call.routings)
    {
        gateOut[last] = voice.gateLevel * voice.gateLevel;
        keyOut[last] = bend * wheel[last] + currentKeyFollow(k1, voice.glideStart, offset, voice.glideProgress) + fine;
        key2Out[last] =
            bend * wheel[last] + currentKeyFollow(k2, voice.glide2Start, offset, voice.glide2Progress) + fine;
        velocityOut[last] = voice.velocity;
        pressureOut[last] = voice.pressure;
    }

    // The children's buffers hold this voice's values, up to the call's last position.
    if (wideKeptRowsFlag.load(std::memory_order_relaxed))
        fillKeptRowsWide(state->modBuffers, voice.modValues, fb + call.outputs, call.voiceBuffers, last + 1);
    else
        fillKeptRows(state->modBuffers, voice.modValues, fb + call.outputs, call.voiceBuffers, last + 1);

    if (call.routings)
        applyRoutings(state, header->circuitIndex, last);

}

// The circuit's own rows for the call: gate, velocity, pressure, the key follows and the
// voice's constants; the ramps of pressure, fade and glide move the record on.
[[gnu::always_inline]] inline void QZ_VoiceCircuitMin::writeVoiceRows(VoiceCall& call, QZ_VoiceRecord& voice,
                                                                      int L, VoiceSpan& span)
{
    QZ_ProcessState* state = call.state;
    QZ_VoiceCircuitGlobals* g = call.g;
    const int n = span.n;
    const int first = span.first;
    const int last = span.last;
    const int positions = span.positions;
    const float* wheel = call.wheel;
    const float bend = span.bend;
    const float fine = call.fine;
    const float offset = span.offset;
    float k1 = span.k1;
    float k2 = span.k2;
    float* gateOut = call.out[0];
    float* velocityOut = call.out[1];
    float* pressureOut = call.out[2];
    float* keyOut = call.out[3];
    float* key2Out = call.out[4];
    // A held key pressure (almost every call) is a zero difference, which the division would
    // only hand back: its latency is skipped.
    const float pressureChange = call.block->keyPressure[clampKey(voice.key)] - voice.pressure;
    float d = pressureChange == 0.0f ? pressureChange : pressureChange / static_cast<float>(positions);
    d = std::clamp(d, -0.0003f, 0.0003f);

    float s1 = 0.0f;
    float s2 = 0.0f;
    if (voice.glideProgress < 1.0f || voice.glide2Progress < 1.0f)
    {
        float spread = 1.0f;
        if (g->glideSpreadTable && g->glideSpreadCount >= 1)
            spread = 1.0f + 0.9f * g->glideSpreadTable[L % g->glideSpreadCount];
        if (voice.glideProgress < 1.0f)
            k1 = glideSegment(k1, voice.glideStart, offset, g->glide * 0.01f * spread, g->glideMode,
                              state->sampleTime, n, voice.glideProgress, s1);
        if (voice.glide2Progress < 1.0f)
            k2 = glideSegment(k2, voice.glide2Start, offset, std::max(0.0f, (g->glide2 + g->glide) * 0.01f * spread),
                              g->glideMode, state->sampleTime, n, voice.glide2Progress, s2);
    }

    // Every row is first stored as if it held over the call, in one pass four positions at a
    // time; the ramps (key pressure, a fade, a glide) then overwrite theirs. The ramps run in
    // locals: the buffers may alias the voice record, which would keep them in memory across
    // the writes.
    float pressure = voice.pressure;
    float gateLevel = voice.gateLevel;
    float fadeStep = voice.fadeStep;
    const bool pressureHolds = d == 0.0f;
    if (pressureHolds)
        pressure += d;
    {
        float* const alternateOut = call.out[5];
        float* const randomOut = call.out[6];
        float* const stackOut = call.out[7];
        const __m128 velocity = _mm_set1_ps(voice.velocity);
        const __m128 alternate = _mm_set1_ps(voice.alternate);
        const __m128 random = _mm_set1_ps(voice.random);
        const __m128 stackVoice = _mm_set1_ps(voice.stackVoice);
        const __m128 heldPressure = _mm_set1_ps(pressure);
        const __m128 gate = _mm_set1_ps(gateLevel * gateLevel);
        const __m128 b = _mm_set1_ps(bend);
        const __m128 key = _mm_set1_ps(k1);
        const __m128 key2 = _mm_set1_ps(k2);
        const __m128 f = _mm_set1_ps(fine);
        for (int p = first; p <= last; p += 4)
        {
            const __m128 bent = _mm_mul_ps(b, _mm_loadu_ps(wheel + p));
            _mm_storeu_ps(gateOut + p, gate);
            _mm_storeu_ps(velocityOut + p, velocity);
            _mm_storeu_ps(pressureOut + p, heldPressure);
            _mm_storeu_ps(keyOut + p, _mm_add_ps(_mm_add_ps(bent, key), f));
            _mm_storeu_ps(key2Out + p, _mm_add_ps(_mm_add_ps(bent, key2), f));
            _mm_storeu_ps(alternateOut + p, alternate);
            _mm_storeu_ps(randomOut + p, random);
            _mm_storeu_ps(stackOut + p, stackVoice);
        }
    }
    if (!pressureHolds)
        for (int p = first; p <= last; ++p)
        {
            pressure += d;
            pressureOut[p] = pressure;
        }
    if (!(fadeStep == 0.0f && gateLevel >= 0.0f))
        for (int p = first; p <= last; ++p)
        {
            gateOut[p] = gateLevel * gateLevel;
            gateLevel -= fadeStep;
            if (gateLevel < 0.0f)
            {
                gateLevel = 0.0f;
                fadeStep = 0.0f;
            }
        }
    if (s1 != 0.0f)
        glideKeyFollow(keyOut, wheel, bend, k1, s1, fine, first, last);
    if (s2 != 0.0f)
        glideKeyFollow(key2Out, wheel, bend, k2, s2, fine, first, last);
    storeChanged(voice.pressure, pressure);
    storeChanged(voice.gateLevel, gateLevel);
    storeChanged(voice.fadeStep, fadeStep);

}

namespace
{
// A child's copy of its record, moved to a voice: the data pointers stay for the call; its
// switch and routine are read anew.
inline QZ_ProcessSlot& moveChildToVoice(QZ_VoiceCircuitMin::VoiceCall::Child& child, std::int32_t flags,
                                        std::ptrdiff_t voiceBytes, int voiceOffset, int L, std::int32_t finished)
{
    const QZ_ProcessSlot& record = *child.record;
    QZ_ProcessSlot& copy = child.slot;
    copy.voiceData = static_cast<char*>(record.voiceData) + voiceBytes;
    copy.voiceOffset = voiceOffset;
    copy.voice = static_cast<std::uint8_t>(L);
    copy.flags = (flags & ~kVoiceFinished) | finished;
    copy.process = record.process;
    return copy;
}

// A child's buffers publish their last values, whether it ran or not.
inline void publishChildValues(QZ_ProcessState* state, const QZ_VoiceCircuitMin::VoiceCall::Child& child, int cs,
                               int cn)
{
    if (child.firstOutput < child.endOutput)
    {
        const float* rows = state->modBuffers + 4 * (cs + cn) - 1;
        for (int o = child.firstOutput; o < child.endOutput; ++o)
            state->modValues[o] = rows[16 * o];
    }
}
} // namespace

// Runs the voice's children for the call in their process order; true when the last reports
// the voice finished.
bool QZ_VoiceCircuitMin::runVoiceChildren(VoiceCall& call, int s, int n, int L)
{
    QZ_ProcessState* state = call.state;
    QZ_CircuitGlobalHeader* header = call.header;
    // Each child runs on a copy of its record moved to this voice. A switch fade is read from
    // the circuit's record as it stood when the call began and advanced by the chunks of the
    // call already passed; the record itself moves on once per call (advanceChildFades). A
    // child without modulators or a fade runs here directly.
    const int passed = std::max(0, s - call.chunkStart);
    const std::ptrdiff_t voiceBytes = static_cast<std::ptrdiff_t>(L) * call.stride;
    const int voiceOffset = L * call.stride / 4;
    std::int32_t finished = 0;
    // The general path for a child with a fade, under modulators or past the call's list.
    auto runChild = [&](const QZ_ProcessSlot& record) {
        QZ_ProcessSlot copy = record;
        copy.voiceData = static_cast<char*>(record.voiceData) + voiceBytes;
        copy.voiceOffset = voiceOffset;
        copy.voice = static_cast<std::uint8_t>(L);
        const int fade = std::max(0, ((record.flags & kFadeMask) >> kFadeShift) - passed);
        copy.flags = (record.flags & ~(kVoiceFinished | kFadeMask)) | finished | (fade << kFadeShift);
        processChild(s, n, &copy, state);
        finished = copy.flags & kVoiceFinished;
    };
    auto moveToVoice = [&](VoiceCall::Child& child, std::int32_t flags) -> QZ_ProcessSlot& {
        return moveChildToVoice(child, flags, voiceBytes, voiceOffset, L, finished);
    };
    auto publish = [&](const VoiceCall::Child& child, int cs, int cn) { publishChildValues(state, child, cs, cn); };
    // Both switched on, neither fading, and both still of the process function the pair
    // routine was given for (a Wave change swaps a routine between calls).
    auto runsAsPair = [&](std::int32_t flags, const VoiceCall::Child& child, const QZ_ProcessSlot& next) {
        return ((flags & next.flags & 1) != 0) && ((flags | next.flags) & kFadeMask) == 0 &&
               child.record->process == child.pairedProcess && next.process == child.pairedProcess;
    };
    // Walked by pointer, the routine in a local: the index arithmetic and the reload of the
    // copy's routine would otherwise come back around every child's call.
    const bool direct = call.direct;
    VoiceCall::Child* const lastChild = call.children + call.childCount;
    for (VoiceCall::Child* child = call.children; child < lastChild; ++child)
    {
        const QZ_ProcessSlot& record = *child->record;
        const std::int32_t flags = record.flags;
        if (!direct || (flags & kFadeMask))
        {
            runChild(record);
            continue;
        }
        int cs = s;
        int cn = n;
        if (child->pair && runsAsPair(flags, *child, *child[1].record))
        {
            VoiceCall::Child& nextChild = *++child;
            QZ_ProcessSlot& copy = moveToVoice(child[-1], flags);
            QZ_ProcessSlot& next = moveToVoice(nextChild, nextChild.record->flags);
            child[-1].pair(&cs, &cn, &copy, &next, state);
            publish(child[-1], cs, cn);
            publish(nextChild, cs, cn);
            finished = next.flags & kVoiceFinished;
            continue;
        }
        QZ_ProcessSlot& copy = moveToVoice(*child, flags);
        const QZ_ProcessFunction process = copy.process;
        if ((flags & 1) && process)
            process(&cs, &cn, &copy, state);
        publish(*child, cs, cn);
        finished = copy.flags & kVoiceFinished;
    }
    for (int i = call.childCount; i < header->orderCount; ++i)
        runChild(header->slots[header->order[i]]);
    return finished != 0;
}

namespace
{
// On where the processor runs AVX: the Damp pairs' eight-lane loop makes side by side cost
// less than one after the other; without it the pairs' four-lane loop costs a little more.
std::atomic<bool> lockstepFlag{QZ_Platform::cpuRunsAvx()};
std::atomic<bool> voiceQuadsFlag{false};

// Whether the later voices' channels join the first's eight floats at a time, asked once as
// the library loads.
const bool kWideJoinRuns = QZ_Platform::cpuRunsAvx();

// Where a group's channel rows lie: one run per channel, or, for a whole sub-block (the
// usual call), one run over all of them, as the rows lie end to end.
struct JoinRuns
{
    int runs;
    int floats; // per run, a multiple of 16 (whole chunks)

    JoinRuns(int channels, int s, int n)
        : runs(s == 0 && n == 4 ? 1 : channels), floats(s == 0 && n == 4 ? 64 * channels : 16 * n)
    {
    }
};

// The later voices' channel rows added into the first's in their order, as they would have
// summed one after the other, and left clear for the next group; four floats at a time.
template <int kLater>
void joinVoiceChannels(QZ_ProcessState* const* states, int channels, int s, int n)
{
    const JoinRuns r(channels, s, n);
    const __m128 zero = _mm_setzero_ps();
    for (int c = 0; c < r.runs; ++c)
    {
        float* to = states[0]->workArea + 64 * c + 16 * s;
        float* from[kLater];
        for (int j = 0; j < kLater; ++j)
            from[j] = states[j + 1]->workArea + 64 * c + 16 * s;
        for (int i = 0; i < r.floats; i += 4)
        {
            __m128 sum = _mm_loadu_ps(to + i);
            for (int j = 0; j < kLater; ++j)
            {
                sum = _mm_add_ps(sum, _mm_loadu_ps(from[j] + i));
                _mm_storeu_ps(from[j] + i, zero);
            }
            _mm_storeu_ps(to + i, sum);
        }
    }
}

// The same additions eight floats at a time.
template <int kLater>
[[gnu::target("avx")]] void joinVoiceChannelsWide(QZ_ProcessState* const* states, int channels, int s, int n)
{
    const JoinRuns r(channels, s, n);
    const __m256 zero = _mm256_setzero_ps();
    for (int c = 0; c < r.runs; ++c)
    {
        float* to = states[0]->workArea + 64 * c + 16 * s;
        float* from[kLater];
        for (int j = 0; j < kLater; ++j)
            from[j] = states[j + 1]->workArea + 64 * c + 16 * s;
        // A chunk's sixteen floats a pass.
        for (int i = 0; i < r.floats; i += 16)
        {
            __m256 sum = _mm256_loadu_ps(to + i);
            __m256 sum2 = _mm256_loadu_ps(to + i + 8);
            for (int j = 0; j < kLater; ++j)
            {
                sum = _mm256_add_ps(sum, _mm256_loadu_ps(from[j] + i));
                sum2 = _mm256_add_ps(sum2, _mm256_loadu_ps(from[j] + i + 8));
                _mm256_storeu_ps(from[j] + i, zero);
                _mm256_storeu_ps(from[j] + i + 8, zero);
            }
            _mm256_storeu_ps(to + i, sum);
            _mm256_storeu_ps(to + i + 8, sum2);
        }
    }
}

// A group's later voices join the first in each of the circuit's channels.
template <int kLater>
void joinVoices(QZ_ProcessState* const* states, int channels, int s, int n)
{
    if (kWideJoinRuns)
        joinVoiceChannelsWide<kLater>(states, channels, s, n);
    else
        joinVoiceChannels<kLater>(states, channels, s, n);
}
} // namespace

void QZ_VoiceCircuitMin::useVoiceQuads(bool on)
{
    voiceQuadsFlag.store(on, std::memory_order_relaxed);
}

bool QZ_VoiceCircuitMin::voiceQuadsInUse()
{
    return voiceQuadsFlag.load(std::memory_order_relaxed);
}

void QZ_VoiceCircuitMin::useWideRows(bool on)
{
    wideKeptRowsFlag.store(on && kWideKeptRowsRun, std::memory_order_relaxed);
}

void QZ_VoiceCircuitMin::useLockstep(bool on)
{
    lockstepFlag.store(on, std::memory_order_relaxed);
}

bool QZ_VoiceCircuitMin::lockstepInUse()
{
    return lockstepFlag.load(std::memory_order_relaxed);
}

bool QZ_VoiceCircuitMin::canPairVoices(const VoiceCall& call, std::uint32_t voiceMask) const
{
    if (!call.direct || call.routings || call.childCount != call.header->orderCount || call.state->numModBuffers > 32)
        return false;
    const VoiceCall::Child* const end = call.children + call.childCount;
    for (const VoiceCall::Child* child = call.children; child < end; ++child)
    {
        const QZ_ProcessSlot& record = *child->record;
        if (record.flags & kFadeMask)
            return false;
        if (!(record.flags & 1) || !record.process)
            continue;
        // A child that runs once for the reference voice may read it from the others.
        QZ_AudioObject* const object = record.object;
        if (object->needsReferenceVoiceRun() || object->drawsWhileRendering(record, call.stride, voiceMask))
            return false;
    }
    return true;
}

void QZ_VoiceCircuitMin::prepareLockstepState(const QZ_ProcessState& from, QZ_ProcessState& to, int s, int n,
                                              int area) const
{
    prepareSideState(from, to, lockstepArea(area), s, n, from.modBuffers, globalModBuffers(from));
}

void QZ_VoiceCircuitMin::prepareSideState(const QZ_ProcessState& from, QZ_ProcessState& to, float* area, int s,
                                          int n, const float* globalValues, int globalBuffers) const
{
    const int channels = numChannels + channelOffset;
    const QZ_RenderAreaParts parts = renderAreaParts(area, channels);
    to = from;
    to.workArea = parts.channels;
    to.modBuffers = parts.modBuffers;
    to.modBufferTable = from.modBufferTable ? parts.table : nullptr;
    to.rowArea = parts.rows;
    QZ_FloatRows::zeroRows(parts.channels + 16 * s, 64, channels, 16 * n);
    // The buffers below the circuit's own are the same for every voice; a voice writes the
    // others before it reads them.
    std::memcpy(parts.modBuffers, globalValues, sizeof(float) * 16 * static_cast<std::size_t>(globalBuffers));
}

int QZ_VoiceCircuitMin::globalModBuffers(const QZ_ProcessState& state) const
{
    const QZ_VoiceCircuitGlobals* g = globals();
    return std::clamp(g ? g->firstModBuffer : 0, 0, std::min(state.numModBuffers, 32));
}

namespace
{
using VoiceCall = QZ_VoiceCircuitMin::VoiceCall;

// What a later voice of a group would find in the call's state after the first: the circuit's
// rows before the call's chunks (a routine may read a block's first position; the children's
// rows a voice fills from there) and the table.
inline void copyFirstVoiceRows(const VoiceCall& call, const QZ_ProcessState& first, QZ_ProcessState& later,
                               int s)
{
    const int fb = std::max(0, call.g->firstModBuffer);
    const int tableEntries = std::min(first.numModBuffers, 32);
    if (s > 0)
        for (int b = fb; b < std::min(fb + call.outputs, call.voiceBuffers); ++b)
            QZ_FloatRows::copy(later.modBuffers + 16 * b, first.modBuffers + 16 * b, 4 * s);
    if (first.modBufferTable && later.modBufferTable)
        std::memcpy(later.modBufferTable, first.modBufferTable, sizeof(std::int32_t) * tableEntries);
}

// Whether the call's child i runs with the next one through their pair routine: both switched
// on with the process function the routine was made for.
inline bool runsPairedWithNext(const VoiceCall& call, int i)
{
    const VoiceCall::Child& child = call.children[i];
    if (!child.pair || i + 1 >= call.childCount)
        return false;
    const QZ_ProcessSlot& next = *call.children[i + 1].record;
    return (child.record->flags & next.flags & 1) != 0 && child.record->process == child.pairedProcess &&
           next.process == child.pairedProcess;
}

// The four voices of a group as their children run: each voice's call, state and place in
// the voice data, and whether its last child reported it finished. The first call's children
// say which routines there are. Only the last voice publishes its children's values (see
// renderVoicePair).
struct VoiceQuad
{
    static constexpr int kVoices = 4;

    VoiceQuad(VoiceCall* const* calls, const int* voices, int s, int n)
        : calls(calls), voices(voices), s(s), n(n)
    {
        const int stride = calls[0]->stride;
        for (int j = 0; j < kVoices; ++j)
        {
            states[j] = calls[j]->state;
            bytes[j] = static_cast<std::ptrdiff_t>(voices[j]) * stride;
            offsets[j] = voices[j] * stride / 4;
        }
    }

    QZ_ProcessSlot& moveChild(int j, int i, std::int32_t flags)
    {
        return moveChildToVoice(calls[j]->children[i], flags, bytes[j], offsets[j], voices[j], finished[j]);
    }

    // Children i and i + 1 through their pair routine: for all four voices in one pass where
    // the object offers it, else for two at a time, else voice by voice.
    [[gnu::always_inline]] void runChildPair(int i)
    {
        const VoiceCall::Child& child = calls[0]->children[i];
        const std::int32_t flags = child.record->flags;
        const std::int32_t nextFlags = calls[0]->children[i + 1].record->flags;
        QZ_ProcessSlot* firsts[kVoices];
        QZ_ProcessSlot* seconds[kVoices];
        for (int j = 0; j < kVoices; ++j)
        {
            firsts[j] = &moveChild(j, i, flags);
            seconds[j] = &moveChild(j, i + 1, nextFlags);
        }
        int cs = s;
        int cn = n;
        if (child.voicesQuadPair)
            child.voicesQuadPair(&cs, &cn, firsts, seconds, states);
        else
            for (int j = 0; j < kVoices; j += 2)
            {
                cs = s;
                cn = n;
                if (child.voicesPair)
                    child.voicesPair(&cs, &cn, firsts[j], seconds[j], states[j], firsts[j + 1],
                                     seconds[j + 1], states[j + 1]);
                else
                    for (int k = j; k < j + 2; ++k)
                    {
                        cs = s;
                        cn = n;
                        child.pair(&cs, &cn, firsts[k], seconds[k], states[k]);
                    }
            }
        publishChildValues(states[kVoices - 1], calls[kVoices - 1]->children[i], cs, cn);
        publishChildValues(states[kVoices - 1], calls[kVoices - 1]->children[i + 1], cs, cn);
        for (int j = 0; j < kVoices; ++j)
            finished[j] = seconds[j]->flags & kVoiceFinished;
    }

    // Child i, where switched on: its four-voice routine, else its two-voice one for the first
    // two voices and the last two, else voice by voice.
    [[gnu::always_inline]] void runChild(int i)
    {
        const VoiceCall::Child& child = calls[0]->children[i];
        const std::int32_t flags = child.record->flags;
        QZ_ProcessSlot* copies[kVoices];
        for (int j = 0; j < kVoices; ++j)
            copies[j] = &moveChild(j, i, flags);
        const QZ_ProcessFunction process = copies[0]->process;
        int cs[kVoices];
        int cn[kVoices];
        for (int j = 0; j < kVoices; ++j)
        {
            cs[j] = s;
            cn[j] = n;
        }
        if ((flags & 1) && process)
        {
            if (child.voiceQuad && child.voicePairedProcess == process)
            {
                child.voiceQuad(&cs[0], &cn[0], copies, states);
                for (int j = 1; j < kVoices; ++j)
                {
                    cs[j] = cs[0];
                    cn[j] = cn[0];
                }
            }
            else if (child.voicePair && child.voicePairedProcess == process)
                for (int j = 0; j < kVoices; j += 2)
                {
                    child.voicePair(&cs[j], &cn[j], copies[j], states[j], copies[j + 1], states[j + 1]);
                    cs[j + 1] = cs[j];
                    cn[j + 1] = cn[j];
                }
            else
                for (int j = 0; j < kVoices; ++j)
                    process(&cs[j], &cn[j], copies[j], states[j]);
        }
        publishChildValues(states[kVoices - 1], calls[kVoices - 1]->children[i], cs[kVoices - 1],
                           cn[kVoices - 1]);
        for (int j = 0; j < kVoices; ++j)
            finished[j] = copies[j]->flags & kVoiceFinished;
    }

    VoiceCall* const* calls;
    const int* voices;
    int s;
    int n;
    QZ_ProcessState* states[kVoices];
    std::ptrdiff_t bytes[kVoices];
    int offsets[kVoices];
    std::int32_t finished[kVoices] = {};
};
} // namespace

void QZ_VoiceCircuitMin::renderVoicePair(VoiceCall& call, VoiceCall& secondCall, int s, int n, int first,
                                         int second, bool onWorker)
{
    QZ_ProcessState* const stateA = call.state;
    QZ_ProcessState* const stateB = secondCall.state;
    // A worker counts its own pairs.
    if (!onWorker)
        ++lockstepPairs;
    copyFirstVoiceRows(call, *stateA, *stateB, s);

    const VoiceSpan spanA = openVoice(call, s, n, first);
    const VoiceSpan spanB = openVoice(secondCall, s, n, second);

    // The children in process order, each for the first voice and then the second, as
    // runVoiceChildren runs them for one (its direct path: no fade, no modulators). Only the
    // second voice publishes its children's values: the call keeps the last voice's
    // (takeLastVoiceRows), and no child reads them.
    const std::ptrdiff_t bytesA = static_cast<std::ptrdiff_t>(first) * call.stride;
    const std::ptrdiff_t bytesB = static_cast<std::ptrdiff_t>(second) * call.stride;
    std::int32_t finishedA = 0;
    std::int32_t finishedB = 0;
    const int offsetA = first * call.stride / 4;
    const int offsetB = second * call.stride / 4;
    // Walked by pointer to a local end, as in runVoiceChildren: the stores through the copies
    // would otherwise bring the index arithmetic and the count back around every child.
    VoiceCall::Child* childA = call.children;
    VoiceCall::Child* childB = secondCall.children;
    VoiceCall::Child* const endA = call.children + call.childCount;
    for (; childA < endA; ++childA, ++childB)
    {
        const std::int32_t flags = childA->record->flags;
        if (childA->pair && childA + 1 < endA)
        {
            const QZ_ProcessSlot& next = *childA[1].record;
            if ((flags & next.flags & 1) != 0 && childA->record->process == childA->pairedProcess &&
                next.process == childA->pairedProcess)
            {
                VoiceCall::Child& nextA = childA[1];
                VoiceCall::Child& nextB = childB[1];
                int cs = s;
                int cn = n;
                QZ_ProcessSlot& copyA = moveChildToVoice(*childA, flags, bytesA, offsetA, first, finishedA);
                QZ_ProcessSlot& pairA = moveChildToVoice(nextA, next.flags, bytesA, offsetA, first, finishedA);
                QZ_ProcessSlot& copyB = moveChildToVoice(*childB, flags, bytesB, offsetB, second, finishedB);
                QZ_ProcessSlot& pairB = moveChildToVoice(nextB, next.flags, bytesB, offsetB, second, finishedB);
                if (childA->voicesPair)
                    childA->voicesPair(&cs, &cn, &copyA, &pairA, stateA, &copyB, &pairB, stateB);
                else
                {
                    childA->pair(&cs, &cn, &copyA, &pairA, stateA);
                    cs = s;
                    cn = n;
                    childB->pair(&cs, &cn, &copyB, &pairB, stateB);
                }
                publishChildValues(stateB, *childB, cs, cn);
                publishChildValues(stateB, nextB, cs, cn);
                finishedA = pairA.flags & kVoiceFinished;
                finishedB = pairB.flags & kVoiceFinished;
                ++childA;
                ++childB;
                continue;
            }
        }
        QZ_ProcessSlot& copyA = moveChildToVoice(*childA, flags, bytesA, offsetA, first, finishedA);
        QZ_ProcessSlot& copyB = moveChildToVoice(*childB, flags, bytesB, offsetB, second, finishedB);
        const QZ_ProcessFunction process = copyA.process;
        int csA = s;
        int cnA = n;
        int csB = s;
        int cnB = n;
        if ((flags & 1) && process)
        {
            if (childA->voicePair && childA->voicePairedProcess == process)
            {
                childA->voicePair(&csA, &cnA, &copyA, stateA, &copyB, stateB);
                csB = csA;
                cnB = cnA;
            }
            else
            {
                process(&csA, &cnA, &copyA, stateA);
                process(&csB, &cnB, &copyB, stateB);
            }
        }
        publishChildValues(stateB, *childB, csB, cnB);
        finishedA = copyA.flags & kVoiceFinished;
        finishedB = copyB.flags & kVoiceFinished;
    }

    closeVoice(call, spanA, first, finishedA != 0);
    closeVoice(secondCall, spanB, second, finishedB != 0);

    // The second voice's sound joins the first's, in the order the two would have summed;
    // its channels are left clear for the next pair.
    QZ_ProcessState* const states[2] = {stateA, stateB};
    joinVoices<1>(states, std::min(stateA->numInternalChannels, numChannels + channelOffset), s, n);
}

void QZ_VoiceCircuitMin::renderVoiceQuad(VoiceCall* const calls[4], int s, int n, const int voices[4])
{
    const VoiceCall& call = *calls[0];
    VoiceQuad quad(calls, voices, s, n);
    ++lockstepQuads;
    for (int j = 1; j < VoiceQuad::kVoices; ++j)
        copyFirstVoiceRows(call, *quad.states[0], *quad.states[j], s);
    VoiceSpan spans[VoiceQuad::kVoices];
    for (int j = 0; j < VoiceQuad::kVoices; ++j)
        spans[j] = openVoice(*calls[j], s, n, voices[j]);

    // The children in process order, each for the four voices in turn, as runVoiceChildren runs
    // them for one (its direct path: no fade, no modulators).
    for (int i = 0; i < call.childCount; ++i)
    {
        if (runsPairedWithNext(call, i))
            quad.runChildPair(i++);
        else
            quad.runChild(i);
    }

    for (int j = 0; j < VoiceQuad::kVoices; ++j)
        closeVoice(*calls[j], spans[j], voices[j], quad.finished[j] != 0);

    // The later voices' sound joins the first's in their order, as the four would have summed;
    // their channels are left clear for the next group.
    const int channels = std::min(quad.states[0]->numInternalChannels, numChannels + channelOffset);
    joinVoices<3>(quad.states, channels, s, n);
}

void QZ_VoiceCircuitMin::takeLastVoiceRows(VoiceCall& call, const VoiceCall& secondCall, int s, int n)
{
    QZ_ProcessState* to = call.state;
    const QZ_ProcessState* from = secondCall.state;
    const int fb = std::max(0, call.g->firstModBuffer);
    const auto positions = static_cast<std::size_t>(4 * (s + n));
    if (positions == 16 && call.voiceBuffers > fb)
    {
        // Whole rows lie end to end: one copy.
        std::memcpy(to->modBuffers + 16 * fb, from->modBuffers + 16 * fb,
                    sizeof(float) * 16 * static_cast<std::size_t>(call.voiceBuffers - fb));
    }
    else
        for (int b = fb; b < call.voiceBuffers; ++b)
            std::memcpy(to->modBuffers + 16 * b, from->modBuffers + 16 * b, sizeof(float) * positions);
    // The circuit's own entries: those below are every voice's, and MultiCore workers read them.
    const int entries = std::min(to->numModBuffers, 32) - fb;
    if (to->modBufferTable && from->modBufferTable && entries > 0)
        std::memcpy(to->modBufferTable + fb, from->modBufferTable + fb,
                    sizeof(std::int32_t) * static_cast<std::size_t>(entries));
    to->currentKey = from->currentKey;
    to->currentVelocity = from->currentVelocity;
    for (int i = 0; i < call.childCount; ++i)
    {
        const VoiceCall::Child& child = call.children[i];
        for (int o = child.firstOutput; o < child.endOutput; ++o)
            to->modValues[o] = from->modValues[o];
    }
}

void QZ_VoiceCircuitMin::advanceChildFades(int count)
{
    QZ_CircuitGlobalHeader* header = globalHeader();
    if (!header)
        return;
    for (int i = 0; i < header->numSlots; ++i)
    {
        QZ_ProcessSlot& record = header->slots[i];
        if ((record.flags & kFadeMask) == 0)
            continue; // no store where nothing fades
        const int fade = std::max(0, ((record.flags & kFadeMask) >> kFadeShift) - count);
        record.flags = (record.flags & ~kFadeMask) | (fade << kFadeShift);
    }
}

bool QZ_VoiceCircuitMin::needsReferenceVoiceBlock() const
{
    const QZ_CircuitGlobalHeader* header = globalHeader();
    if (!header)
        return false;
    for (int i = 0; i < header->orderCount; ++i)
    {
        const QZ_ProcessSlot& record = header->slots[header->order[i]];
        if ((record.flags & 1) && !(record.flags & kFadeMask) && record.process &&
            record.object->needsReferenceVoiceRun())
            return true;
    }
    return false;
}

void QZ_VoiceCircuitMin::renderVoiceBlock(int* start, int* count, QZ_ProcessSlot* /*slot*/, QZ_ProcessState* state)
{
    QZ_VoiceCircuitGlobals* g = globals();
    QZ_CircuitGlobalHeader* header = globalHeader();
    if (!g || !header)
        return;
    const int r = std::clamp(state->currentVoice, 0, voiceSlots - 1);
    const int stride = g->childVoiceStride;
    for (int i = 0; i < header->orderCount; ++i)
    {
        const QZ_ProcessSlot& record = header->slots[header->order[i]];
        if (!(record.flags & 1) || (record.flags & kFadeMask) || !record.process ||
            !record.object->needsReferenceVoiceRun())
            continue;
        QZ_ProcessSlot copy = record;
        copy.voiceData = static_cast<char*>(record.voiceData) + static_cast<std::ptrdiff_t>(r) * stride;
        copy.voiceOffset = r * stride / 4;
        copy.voice = static_cast<std::uint8_t>(r);
        copy.process(start, count, &copy, state);
    }
}

namespace
{
// Gate length (fraction of a step) by gate value; 5 ties into the next step.
constexpr float kArpGateLengths[6] = {0.1f, 0.25f, 0.5f, 0.75f, 0.99f, 1.25f};
constexpr int kArpTie = 5;
// Phase factor by duration 1..4.
constexpr float kArpDurationFactors[4] = {1.0f, 0.5f, 0.3333333f, 0.25f};
// Steps per quarter note by "ArSc" ("1/64" .. "1/1 trip").
constexpr double kArpStepsPerBeat[17] = {16.0,       8.0,       4.0,       2.0, 1.0, 0.5, 0.25, 16.0 / 3.0, 8.0 / 3.0,
                                         4.0 / 3.0, 2.0 / 3.0, 1.0 / 3.0, 6.0, 3.0, 1.5, 0.75, 0.375};

enum ArpGlobal
{
    kArSc,
    kArOrd,
    kArLp,
    kArOct,
    kArLL,
    kArTr
};

// The octave pass as a transposition; octave passes before the first step count as 0.
int arpOctave(int octaveCounter, int octaves)
{
    const int span = std::max(0, octaves) + 1;
    return 12 * (std::max(0, octaveCounter) % span);
}

// The held notes stay ordered by key ("by note") or by arrival ("as played"), at most 16.
void arpNoteOn(QZ_ArpState& arp, int order, const QZ_ArpNote& note)
{
    int& held = arp.heldCount;
    held = std::clamp(held, 0, 16);
    if (order == 0)
    {
        int at = 0;
        while (at < held && arp.notes[at].key <= note.key)
            ++at;
        if (at >= 16)
            return; // the highest of seventeen drops out: the new one
        const int last = held < 16 ? held : 15;
        for (int i = last; i > at; --i)
            arp.notes[i] = arp.notes[i - 1];
        arp.notes[at] = note;
        held = last + 1;
    }
    else if (held < 16)
        arp.notes[held++] = note;
}

// Removes every held note the scheduler voice played; the count stays the list's size.
void arpNoteOff(QZ_ArpState& arp, int voice)
{
    int kept = 0;
    const int held = std::clamp(arp.heldCount, 0, 16);
    for (int i = 0; i < held; ++i)
        if (arp.notes[i].id != voice)
            arp.notes[kept++] = arp.notes[i];
    arp.heldCount = kept;
}

// The held note a step plays, by loop mode; moves the octave pass on at each wrap.
int arpNoteIndex(QZ_ArpState& arp, int loop, int D)
{
    int& np = arp.notePosition;
    int h;
    if (loop <= 1)
    {
        if (np >= D)
        {
            ++arp.octaveCounter;
            np = 0;
        }
        h = loop == 0 ? np : D - np - 1;
    }
    else
    {
        if (np >= 2 * D - 2)
        {
            ++arp.octaveCounter;
            np = 0;
        }
        const int forward = np >= D ? 2 * D - np - 2 : np;
        // "BF" walks the same path mirrored: down first, then up.
        h = loop == 2 ? forward : D - 1 - forward;
    }
    if (arp.octaveCounter < 0)
        arp.octaveCounter = 0;
    return std::clamp(h, 0, D - 1);
}

// One call of the arpeggiator's process function: where the pattern stands and what its
// visits share.
struct ArpCall : CallRenders
{
    QZ_VoiceCircuitGlobals* g;
    QZ_VoiceCircuitVoiceBlock* block;
    QZ_VoiceRecord* voices;
    QZ_ArpState& arp;
    int s;
    int n;
    int slots;
    int callReference;
    int reference; // the voice the call hands on
    int entryGate; // the gate of the entry the call began in
    float gateLength;
    float newPhase;
    float glideFrom; // where the reference voice sounds as the call begins
    bool restart = false;

    // Note offs leave the held list; a note on joins it, restarts the pattern when nothing
    // was held, and sounds at once while the gate is open and the entry wants more voices.
    void takeNotes(note_scheduler& scheduler);
    void noteOn(const note_node& event);
    // The gate has ended: the voices that sound take a release.
    void closeGates();
    // The phase wrapped: the pattern moves to its next entry.
    void advancePattern();
    // The entry's notes go to the voices after the reference voice.
    void playEntry(const QZ_ArpStep& entry, int endingGate, int D);
    void visit(int L);
    void steal(QZ_VoiceRecord& voice, int L, float v, float p, int t);
    void start(QZ_VoiceRecord& voice, int L, float v, float p);
};

void ArpCall::takeNotes(note_scheduler& scheduler)
{
    for (;;)
    {
        const note_node* event = scheduler.nextEvent(n * 16);
        if (event->key == -1)
            break;
        if (event->velocity == 0)
        {
            arpNoteOff(arp, event->voice);
            if (arp.heldCount == 0)
                gateLength = 0.25f;
            continue;
        }
        noteOn(*event);
    }
}

void ArpCall::noteOn(const note_node& event)
{
    if (arp.heldCount <= 0)
    {
        newPhase = 1.0f;
        arp.octaveCounter = -1;
        arp.stepIndex = 0;
        // The first step then plays the first note of the order.
        arp.notePosition = -1;
        // The ending step counts as gate 0: the restart's own step plays the first note.
        entryGate = 0;
        gateLength = kArpGateLengths[0];
        restart = true;
    }
    const QZ_ArpNote note{event.key, event.velocity, event.voice};
    arpNoteOn(arp, g->arpGlobals[kArOrd], note);
    const QZ_ArpStep& current = g->arpSteps[arp.stepIndex];
    if (gateLength > newPhase && arp.stepVoices < current.voices)
        for (int i = 0; i < slots; ++i)
        {
            const int L = (callReference + i) % slots;
            QZ_VoiceRecord& voice = voices[L];
            const bool pendingOn = voice.nextVelocity > 0 && voice.chunksTillNextEvent < n;
            if (voice.state != QZ_VoiceState::kFree || pendingOn)
                continue;
            voice.nextKey = voice.nextKey2 =
                arpOctave(arp.octaveCounter, g->arpGlobals[kArOct]) + current.transpose + note.key;
            voice.nextVelocity = note.velocity;
            voice.chunksTillNextEvent = 0;
            reference = L;
            ++arp.stepVoices;
            break;
        }
}

void ArpCall::closeGates()
{
    for (int L = 0; L < slots; ++L)
    {
        QZ_VoiceRecord& voice = voices[L];
        if (voice.state != QZ_VoiceState::kFree && voice.nextVelocity > 0)
        {
            voice.nextVelocity = 0;
            voice.chunksTillNextEvent = 0;
        }
    }
}

void ArpCall::advancePattern()
{
    const int endingGate = restart ? 0 : entryGate;
    newPhase -= 1.0f;
    if (restart)
    {
        arp.stepIndex = 0;
        circuit.sendMessage(0, QZ_EngineMessage::kVoicesStarted, 0, nullptr);
    }
    else
        arp.stepIndex = (arp.stepIndex + 1) % std::clamp(g->arpGlobals[kArLL], 1, 16);
    const int D = std::clamp(arp.heldCount, 0, 16);
    if (D > 0)
        playEntry(g->arpSteps[arp.stepIndex], endingGate, D);
    else
        g->arpRunning = static_cast<float>(arp.stepIndex);
}

void ArpCall::playEntry(const QZ_ArpStep& entry, int endingGate, int D)
{
    switch (entry.stepControl)
    {
    case 0: ++arp.notePosition; break;
    case 2: arp.notePosition = 0; break;
    case 3: arp.notePosition = D - 1; break;
    default: break;
    }
    if (arp.notePosition < 0)
        arp.notePosition = 0;
    const int h = arpNoteIndex(arp, g->arpGlobals[kArLp], D);

    if (circuit.getNumModOutputs() > 8 && state->modBuffers)
        std::fill(state->modBuffers + 16 * (g->firstModBuffer + 8) + 4 * s,
                  state->modBuffers + 16 * (g->firstModBuffer + 9), entry.stepMod * 0.01f);
    g->arpRunning = static_cast<float>(arp.stepIndex);

    const int m = std::clamp(std::min(entry.voices, D), 0, slots);
    int M = callReference + 1;
    if (endingGate == kArpTie && !restart)
    {
        M -= std::min(arp.stepVoices, m);
        if (M < 0)
            M += slots;
    }
    M %= slots;
    arp.stepVoices = m;
    const int octave = arpOctave(arp.octaveCounter, g->arpGlobals[kArOct]);
    for (int o = 0; o < m; ++o)
    {
        const QZ_ArpNote& note = arp.notes[(o + h) % D];
        QZ_VoiceRecord& voice = voices[M];
        voice.nextKey = voice.nextKey2 = octave + entry.transpose + note.key;
        voice.nextVelocity = note.velocity;
        voice.chunksTillNextEvent = 0;
        reference = M;
        M = (M + 1) % slots;
    }
    const int limit = g->voices == 0 ? slots - 6 : (g->voices == 1 ? (slots - 6) / 2 : 0);
    for (int i = 1; i <= limit; ++i)
    {
        const int L = (M + i) % slots;
        if (voices[L].state == QZ_VoiceState::kSounding)
            dispatch(state, L, kVoiceStop, 0.0f, 0.0f);
    }
}

void ArpCall::visit(int L)
{
    QZ_VoiceRecord& voice = voices[L];
    const int t = pendingChunks(voice);
    if (t >= n)
    {
        if (voice.state != QZ_VoiceState::kFree)
            renderRest(s, n, L);
        voice.chunksTillNextEvent = chunksLeft(t, n);
        return;
    }
    if (t > 0 && voice.state == QZ_VoiceState::kSounding)
        renderBeforeEvent(s, t, L);
    float p = static_cast<float>(voice.nextKey);
    if (g->drift != 0)
        p += kDrift[L % 36];
    const float v = static_cast<float>(voice.nextVelocity) / 127.0f;
    if (voice.nextVelocity > 0)
    {
        if (voice.state == QZ_VoiceState::kSounding && entryGate < kArpTie)
        {
            steal(voice, L, v, p, t);
            return;
        }
        start(voice, L, v, p);
    }
    else if (voice.state != QZ_VoiceState::kFree)
        closeGate(state, voice, L, v, p);
    if (voice.state != QZ_VoiceState::kFree)
        renderRest(s + t, n - t, L);
    voice.chunksTillNextEvent = INT_MAX;
}

// The new note follows once the sounding one has faded.
void ArpCall::steal(QZ_VoiceRecord& voice, int L, float v, float p, int t)
{
    fadeOutStolen(voice);
    dispatch(state, L, kVoiceStop, v, p);
    voice.chunksTillNextEvent = t + kStealFadeChunks;
    renderRest(s + t, n - t, L);
    voice.chunksTillNextEvent = chunksLeft(t + kStealFadeChunks, n);
}

void ArpCall::start(QZ_VoiceRecord& voice, int L, float v, float p)
{
    const bool wasFree = voice.state == QZ_VoiceState::kFree;
    voice.key = voice.nextKey;
    voice.pitch = voice.pitch2 = p;
    voice.velocity = v;
    openGate(voice, block, voice.nextKey);
    markVoice(voice, flipAlternateSign(block), g);
    const bool glideAllowed = g->arpGlobals[kArTr] == 0 || entryGate == kArpTie;
    beginGlide(voice, g, glideAllowed && glideWanted(g), glideFrom, p);
    if (entryGate < kArpTie || wasFree)
    {
        if (wasFree && !state->firstVoiceEventReceiver)
            QZ_STD::trace("WTF?");
        dispatch(state, L, kVoiceStart, v, p);
    }
    voice.state = QZ_VoiceState::kSounding;
    voice.gate = 1;
}
} // namespace

void QZ_VoiceCircuitMin::processArp(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state)
{
    auto* circuit = static_cast<QZ_VoiceCircuitMin*>(slot->object);
    const int s = *start;
    const int n = *count;
    beginCall(*circuit, slot, s, n);
    QZ_VoiceCircuitGlobals* g = circuit->globals();
    QZ_VoiceCircuitVoiceBlock* block = circuit->voiceBlock();
    QZ_VoiceRecord* voices = circuit->voiceRecords();
    if (!g || !block || !voices)
    {
        circuit->advanceChildFades(n);
        return;
    }
    QZ_ArpState& arp = block->arp;
    note_scheduler& scheduler = *circuit->scheduler;
    const int slots = circuit->voiceSlots;
    const int callReference = std::clamp(state->currentVoice, 0, slots - 1);
    arp.stepIndex = std::clamp(arp.stepIndex, 0, 15);

    const QZ_ArpStep& entry = g->arpSteps[arp.stepIndex];
    const int entryGate = std::clamp(entry.gate, 0, 5);
    const float phaseFactor = kArpDurationFactors[std::clamp(entry.duration, 1, 4) - 1];
    const QZ_VoiceRecord& pitchSource = voices[callReference];
    const float glideFrom = soundingPitch(pitchSource, pitchSource.glideProgress);

    for (int c = 0; c < state->numInternalChannels; ++c)
        QZ_FloatRows::zero(state->workArea + 64 * c + 16 * s, 16 * n);

    const double advance = kArpStepsPerBeat[std::clamp(g->arpGlobals[kArSc], 0, 16)] * static_cast<double>(n * 16) *
                           state->secondsPerSample * state->tempo / 60.0 * static_cast<double>(phaseFactor);
    scheduler.timeOffset = 8;
    VoiceCall& voiceCall = *circuit->ownCall;
    ArpCall call{{*circuit, state, voiceCall, false, *slot},
                 g, block, voices, arp, s, n, slots, callReference, callReference, entryGate,
                 kArpGateLengths[entryGate], arp.phase + static_cast<float>(advance), glideFrom};

    call.takeNotes(scheduler);
    if (call.newPhase > call.gateLength || arp.heldCount == 0)
        call.closeGates();
    if (call.newPhase >= 1.0f)
        call.advancePattern();
    arp.phase = call.newPhase;

    circuit->beginVoiceCall(state, voiceCall);
    for (int visit = 0; visit < slots; ++visit)
        call.visit(visitedVoice(visit, slots, callReference));
    circuit->advanceChildFades(n);
    state->currentVoice = call.reference;
}
