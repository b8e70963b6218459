// Circuit processing on the audio thread: the four controller lanes, matrix modulation, the
// children in processing order, their on/off crossfades and the modulator hooks.
#include "QZ_CircuitObject.h"

#include "QZ_Math.h"
#include "QZ_Modulator.h"
#include "QZ_ProcessState.h"
#include "QZ_ThreadCheck.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <emmintrin.h>

namespace
{
constexpr int kFadeUnits = 511;
constexpr int kFadeMask = 0xfff0000;
constexpr int kChunkFloats = 64;
constexpr int kBufferFloats = 16;
constexpr int kMaxModValues = 64;

// About 6.1039e-05: lanes closer than this to their target snap to it.
float laneEpsilon()
{
    const std::uint32_t bits = 0x38800200u;
    float eps;
    std::memcpy(&eps, &bits, sizeof eps);
    return eps;
}

float* modBuffer(QZ_ProcessState* state, int buffer)
{
    return state->modBuffers + kBufferFloats * buffer;
}

// Writes the lane's 4n control positions of the chunk, each one step further.
float writeLane(float* buffer, int first, int positions, float level, float slope)
{
    if (slope != 0.0f)
        for (int p = 0; p < positions; ++p)
        {
            level = level + slope;
            buffer[first + p] = level;
        }
    else
        for (int p = 0; p < positions; ++p)
            buffer[first + p] = level;
    return level;
}

double smoothSlope(float distance, float sampleTime)
{
    const double q = (1.05 - std::fabs(static_cast<double>(distance))) * 0.5;
    return static_cast<double>(distance) * 12.0 * static_cast<double>(sampleTime) / (q * q);
}

bool passesTarget(float distance, float projected, float target)
{
    return (distance > 0.0f && projected > target) || (distance <= 0.0f && target > projected);
}

// Lanes at their targets, which a chunk of the running eventless block already wrote over these
// positions: the lane pass would store the same values again. Settles them as the pass does.
bool lanesStillSettled(QZ_CircuitObject::SettledLanes& known, QZ_CircuitVoiceHeader* lanes, const float* buffers,
                       const void* voiceData, QZ_ProcessState* state, int firstBuffer, int s, int n)
{
    const std::uint32_t block = state->eventlessBlock;
    if (block == 0 || block != known.block || state->fullPaths || known.voiceData != voiceData ||
        known.buffers != buffers || s < 0 || 4 * (s + n) > known.end)
        return false;
    // The four lanes side by side: each at its target as the pass compares them (a NaN never
    // is), with the target's bits the ones the pass wrote.
    const __m128 target = _mm_loadu_ps(lanes->target);
    const __m128i written = _mm_loadu_si128(reinterpret_cast<const __m128i*>(known.value));
    if (_mm_movemask_ps(_mm_cmpneq_ps(_mm_loadu_ps(lanes->current), target)) != 0 ||
        _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_castps_si128(target), written)) != 0xffff)
        return false;
    _mm_storeu_ps(lanes->current, target);
    _mm_storeu_ps(lanes->slope, _mm_setzero_ps());
    if (firstBuffer >= 0 && firstBuffer + 4 <= kMaxModValues)
        _mm_storeu_ps(state->modValues + firstBuffer, target);
    else
        for (int j = 0; j < 4; ++j)
        {
            const int b = firstBuffer + j;
            if (b >= 0 && b < kMaxModValues)
                state->modValues[b] = lanes->target[j];
        }
    return true;
}

// The four controller lanes of a ramped circuit: their smoothing and their buffers.
void rampLanes(QZ_ProcessSlot* slot, QZ_ProcessState* state, int s, int n)
{
    auto* lanes = static_cast<QZ_CircuitVoiceHeader*>(slot->voiceData);
    auto* header = static_cast<QZ_CircuitGlobalHeader*>(slot->globalData);
    lanes->chunkStart = s;
    lanes->chunkCount = n;
    QZ_CircuitObject::SettledLanes& known = static_cast<QZ_CircuitObject*>(slot->object)->settledLanes;
    const float* buffers = modBuffer(state, header->firstModBuffer);
    if (lanesStillSettled(known, lanes, buffers, slot->voiceData, state, header->firstModBuffer, s, n))
        return;
    // Kept only for a pass from the first position that writes every lane level.
    bool level = s == 0 && state->eventlessBlock != 0;
    const float eps = laneEpsilon();
    const int positions = 4 * n;

    for (int j = 0; j < 4; ++j)
    {
        const float h = lanes->target[j];
        float l = lanes->current[j];
        float a = lanes->slope[j];
        const float m = h - l;
        if (m == 0.0f || std::fabs(m) < eps)
        {
            lanes->current[j] = h;
            a = 0.0f;
            l = h;
        }
        else if (state->smoothingMode == 2)
        {
            const float faster = static_cast<float>(smoothSlope(m, state->sampleTime));
            // A running ramp only ever speeds up.
            if (std::fabs(faster) > std::fabs(a))
                a = faster;
            const float projected = a * 4.0f * static_cast<float>(n) + l;
            if (passesTarget(m, projected, h))
            {
                a = 0.0f;
                l = h;
                lanes->current[j] = h;
            }
        }
        else if (state->smoothingMode == 1)
        {
            // 30 % of the way in a chunk of 64 samples at 44.1 kHz, the voiced rate, and as
            // much of the way in the same time at other rates.
            const double seconds = state->secondsPerSample > 0.0 ? state->secondsPerSample : 1.0 / 44100.0;
            const double share = std::min(1.0, 0.3 * (n / 4.0) * (44100.0 * seconds));
            a = static_cast<float>(share * static_cast<double>(m) / (4.0 * n));
        }
        else
            a = m / static_cast<float>(4 * n);

        const int b = header->firstModBuffer + j;
        level = level && a == 0.0f && l == h;
        known.value[j] = QZ_math::floatBits(l);
        l = writeLane(modBuffer(state, b), 4 * s, positions, l, a);
        if (a != 0.0f && std::fabs(h - l) < eps)
        {
            l = h;
            a = 0.0f;
        }
        lanes->current[j] = l;
        if (b >= 0 && b < kMaxModValues)
            state->modValues[b] = l;
        lanes->slope[j] = a;
    }
    known.block = level ? state->eventlessBlock : 0;
    known.voiceData = slot->voiceData;
    known.buffers = buffers;
    known.end = 4 * (s + n);
}

// The lanes of a plain circuit: one slope per ramp, untouched lanes at rest.
void plainLanes(QZ_ProcessSlot* slot, QZ_ProcessState* state, int s, int n)
{
    auto* lanes = static_cast<QZ_CircuitVoiceHeader*>(slot->voiceData);
    auto* header = static_cast<QZ_CircuitGlobalHeader*>(slot->globalData);
    lanes->chunkStart = s;
    lanes->chunkCount = n;
    for (int j = 0; j < 4; ++j)
    {
        const float h = lanes->target[j];
        float l = lanes->current[j];
        float a = lanes->slope[j];
        const float m = h - l;
        if (m == 0.0f)
            continue;
        if (a == 0.0f)
        {
            // One slope per ramp.
            a = static_cast<float>(smoothSlope(m, state->sampleTime));
            lanes->slope[j] = a;
        }
        const float projected = a * 4.0f * static_cast<float>(n) + l;
        if (passesTarget(m, projected, h))
        {
            lanes->slope[j] = 0.0f;
            a = 0.0f;
            l = h;
        }
        lanes->current[j] = writeLane(modBuffer(state, header->firstModBuffer + j), 4 * s, 4 * n, l, a);
    }
}

// A child's buffers' last values, whether it ran or not.
void publishModValues(QZ_AudioObject* object, QZ_ProcessState* state, int start, int count)
{
    const int first = object->getFirstModOutput();
    const int end = first + object->getNumModOutputs();
    const int lastPosition = 4 * (start + count) - 1;
    // Locals: the stores would otherwise reload the buffers' address each time, and the loop
    // test both bounds on every output.
    const float* buffers = state->modBuffers + lastPosition;
    float* values = state->modValues;
    const int from = first < 0 ? 0 : first;
    const int to = end < kMaxModValues ? end : kMaxModValues;
    for (int o = from; o < to; ++o)
        values[o] = buffers[kBufferFloats * o];
}

void runChildren(QZ_CircuitObject* circuit, QZ_CircuitGlobalHeader* header, int start, int count,
                 std::uint8_t voice, QZ_ProcessState* state)
{
    for (int i = 0; i < header->orderCount; ++i)
    {
        QZ_ProcessSlot& child = header->slots[header->order[i]];
        child.voice = voice;
        circuit->processChild(start, count, &child, state);
    }
}
} // namespace

void QZ_CircuitObject::applyRoutings(QZ_ProcessState* state, int circuitIndex, int lastPosition)
{
    const int slots = state->numMatrixSlots;
    if (slots == 0 || circuitIndex < 0)
        return;
    const int* list = state->applyLists + circuitIndex * slots;
    for (int e = 0; e < state->applyCounts[circuitIndex]; ++e)
    {
        QZ_ModMatrixSlot& r = state->matrixSlots[list[e]];
        if (!r.targetValue)
            continue;
        r.savedValue = *r.targetValue;
        float via = 1.0f;
        if (r.viaSource != 0)
            via = (1.0f - r.viaAmount * 0.01f) + r.viaAmount * 0.01f * modBuffer(state, r.viaSource)[lastPosition];
        float x = r.savedValue + r.scale * r.amount * via * modBuffer(state, r.source)[lastPosition];
        if (x > r.maximum)
            x = r.maximum;
        if (x < r.minimum)
            x = r.minimum;
        *r.targetValue = x;
        r.appliedValue = x;
        r.applied = 1;
    }
}

void QZ_CircuitObject::undoRoutings(QZ_ProcessState* state, int circuitIndex)
{
    const int slots = state->numMatrixSlots;
    if (slots == 0 || circuitIndex < 0)
        return;
    const int* list = state->restoreLists + circuitIndex * slots;
    for (int e = state->restoreCounts[circuitIndex] - 1; e >= 0; --e)
    {
        QZ_ModMatrixSlot& r = state->matrixSlots[list[e]];
        // A value set anew while the chunk ran stays.
        if (r.targetValue && r.applied == 1 && *r.targetValue == r.appliedValue)
            *r.targetValue = r.savedValue;
        r.applied = 0;
    }
}

namespace
{
// What every chunk of a ramped or plain circuit does before its children run: the plain one's
// "in" checkpoint, the controller lanes and the routings onto the children's values.
void beginChunk(QZ_CircuitObject* circuit, bool ramped, QZ_ProcessSlot* slot, QZ_ProcessState* state, int s, int n)
{
    auto* header = static_cast<QZ_CircuitGlobalHeader*>(slot->globalData);
    if (ramped)
        rampLanes(slot, state, s, n);
    else
    {
        circuit->checkpoint("in");
        plainLanes(slot, state, s, n);
    }
    QZ_CircuitObject::applyRoutings(state, header->circuitIndex, 4 * (s + n) - 1);
}

// And after them: the routed values back, and the plain one's "out" checkpoint.
void endChunk(QZ_CircuitObject* circuit, bool ramped, QZ_ProcessSlot* slot, QZ_ProcessState* state)
{
    QZ_CircuitObject::undoRoutings(state, static_cast<QZ_CircuitGlobalHeader*>(slot->globalData)->circuitIndex);
    if (!ramped)
        circuit->checkpoint("out");
}

void processChunk(bool ramped, int s, int n, QZ_ProcessSlot* slot, QZ_ProcessState* state)
{
    QZ_ThreadCheck::assertAudioThread();
    auto* circuit = static_cast<QZ_CircuitObject*>(slot->object);
    beginChunk(circuit, ramped, slot, state, s, n);
    runChildren(circuit, static_cast<QZ_CircuitGlobalHeader*>(slot->globalData), s, n, slot->voice, state);
    endChunk(circuit, ramped, slot, state);
}
} // namespace

void QZ_CircuitObject::processRamped(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state)
{
    processChunk(true, *start, *count, slot, state);
}

void QZ_CircuitObject::processPlain(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state)
{
    processChunk(false, *start, *count, slot, state);
}

bool QZ_CircuitObject::processQuietly(int start, int count, QZ_ProcessSlot* slot, QZ_ProcessState* processState)
{
    QZ_ThreadCheck::assertAudioThread();
    auto* header = static_cast<QZ_CircuitGlobalHeader*>(slot->globalData);
    const bool ramped = slot->process == &QZ_CircuitObject::processRamped;
    if (!header || (!ramped && slot->process != &QZ_CircuitObject::processPlain))
        return QZ_AudioObject::processQuietly(start, count, slot, processState);
    beginChunk(this, ramped, slot, processState, start, count);
    bool silent = true;
    for (int i = 0; i < header->orderCount; ++i)
    {
        QZ_ProcessSlot& child = header->slots[header->order[i]];
        child.voice = slot->voice;
        QZ_AudioObject* object = child.object;
        // Modulators and crossfades take the full path.
        bool childSilent = true;
        if (modulatorHead || (child.flags & kFadeMask))
        {
            processChild(start, count, &child, processState);
            childSilent = object->getNumChannels() == 0;
        }
        else
        {
            if ((child.flags & 1) && child.process)
                childSilent = object->processQuietly(start, count, &child, processState);
            publishModValues(object, processState, start, count);
        }
        if (!childSilent)
        {
            silent = false;
            processState->workRowsZero = 0; // the children after it find sound in the rows
        }
    }
    endChunk(this, ramped, slot, processState);
    return silent;
}

void QZ_CircuitObject::processChild(int start, int count, QZ_ProcessSlot* slot, QZ_ProcessState* processState)
{
    QZ_ThreadCheck::assertAudioThread();
    const bool on = (slot->flags & 1) != 0;
    // Most circuits have no modulator: no call per child for them.
    QZ_Modulator* mods = on && modulatorHead ? runModulators(slot->object) : nullptr;
    if (slot->flags & kFadeMask)
        crossfadeChild(&start, &count, slot, processState);
    else if (on && slot->process)
        slot->process(&start, &count, slot, processState);

    // A child that did not run still publishes its buffers' last values.
    QZ_AudioObject* object = slot->object;
    publishModValues(object, processState, start, count);
    if (mods)
        finishModulators(object, mods);
}

void QZ_CircuitObject::crossfadeChild(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state)
{
    const int s = *start;
    const int n = *count;
    const int remaining = (slot->flags >> 16) & 0xfff;
    const bool up = (slot->flags & 1) != 0;
    const int channels = slot->object->getNumChannels();
    const int samples = 16 * n;

    for (int i = 0; i < channels; ++i)
        std::memcpy(state->rowArea + kChunkFloats * i,
                    state->workArea + kChunkFloats * (slot->inputChannel + i) + 16 * s,
                    sizeof(float) * static_cast<std::size_t>(samples));

    if (slot->process)
        slot->process(start, count, slot, state);

    int rem = remaining - n;
    if (rem < 0)
        rem = 0;
    const float w = 1.0f / static_cast<float>(kFadeUnits);
    const float t = 1.0f / static_cast<float>(samples);
    const float e = static_cast<float>(remaining) * w;
    float step = (static_cast<float>(rem) * w - e) * t;
    float gain0 = e;
    if (up)
    {
        step = -step;
        gain0 = 1.0f - e;
    }
    for (int i = 0; i < channels; ++i)
    {
        const float* dry = state->rowArea + kChunkFloats * i;
        float* y = state->workArea + kChunkFloats * (slot->outputChannel + i) + 16 * s;
        float gain = gain0;
        for (int k = 0; k < samples; ++k)
        {
            y[k] = (y[k] - dry[k]) * gain + dry[k];
            gain += step;
        }
    }
    slot->flags = (slot->flags & ~kFadeMask) | (rem << 16);
}

QZ_Modulator* QZ_CircuitObject::runModulators(QZ_AudioObject* child)
{
    if (!modulatorHead || !child->isActive() || (child->getMessageMask() & kContainer))
        return nullptr;
    const QZ_CircuitVoiceHeader* lanes = voiceHeader();
    const int controlIndex = 4 * (lanes->chunkStart + lanes->chunkCount) - 1;
    bool changed = false;
    QZ_Modulator* last = modulatorHead;
    for (QZ_Modulator* m = modulatorHead; m; m = m->nextModulator)
    {
        if (m->applyModulation(child, controlIndex, state))
            changed = true;
        last = m;
    }
    return changed ? last : nullptr;
}

void QZ_CircuitObject::finishModulators(QZ_AudioObject* child, QZ_Modulator* last)
{
    QZ_ThreadCheck::assertAudioThread();
    if (!last || !child->isActive() || (child->getMessageMask() & kContainer))
        return;
    for (QZ_Modulator* m = last; m; m = m->previousModulator)
        m->restoreModulation(child);
}
