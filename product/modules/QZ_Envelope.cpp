// The envelope: its parameters, voice events and the attack, decay, sustain and release stages.
#include "QZ_Envelope.h"

#include "QZ_EnvelopeParams.h"
#include "QZ_ModSourceInfo.h"
#include "QZ_ModuleRate.h"
#include "QZ_ProcessState.h"
#include "QZ_STD.h"
#include "QZ_ThreadCheck.h"
#include "QZ_VoiceEvent.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <xmmintrin.h>

namespace
{
QZ_ParameterInfo gRecords[QZ_EnvelopeParams::kNumPorts];

// Its constructor fills gRecords during static initialisation, so it has to stay below gRecords:
// objects of one source file are initialised in the order of their definitions.
struct Builder
{
    Builder() { buildRecords(QZ_EnvelopeParams::kRows, gRecords); }
} const gBuilder;

// The parameter range excludes negative amounts; the curve treats them as 0.
float cubeTime(float amount, float scale, float offset)
{
    if (amount < 0.0f)
        amount = 0.0f;
    // The offset keeps the time above 0 for enterStage's division. Decay 50 gives 0.5^3 x 8 +
    // 0.0001 = 1.0001 s, decay 100 gives 8.0001 s.
    return amount * amount * amount * scale + offset;
}

void enterStage(QZ_EnvelopeVoice& v, int stage, float seconds, float sampleRate)
{
    v.stage = stage;
    // position x rate is the share of the stage that has passed; its reaching 1 ends the stage,
    // not ticksLeft.
    v.rate = 1.0f / seconds;
    v.position = 0.0f;
    v.ticksLeft = static_cast<std::int32_t>(std::floor(seconds * sampleRate)) / 4;
}

void enterDecay(QZ_EnvelopeVoice& v, const QZ_EnvelopeGlobals& g, float sampleRate)
{
    enterStage(v, QZ_Envelope::kDecay, cubeTime(g.dec / 100.0f, 8.0f, 0.0001f), sampleRate);
}

// Into 0..1, NaN to 0 as std::fmin(std::fmax(x, 0), 1) would give; inlined where those are
// library calls.
inline float clampToUnit(float x)
{
    // A comparison with NaN is false, so NaN becomes 0 here; testing the upper bound first would
    // turn it into 1.
    const float atLeastZero = x > 0.0f ? x : 0.0f;
    return atLeastZero < 1.0f ? atLeastZero : 1.0f;
}

// The sustain level moves by 1 in |T| seconds; near SusT 0 it stays flat.
void enterSustain(QZ_EnvelopeVoice& v, const QZ_EnvelopeGlobals& g)
{
    v.stage = QZ_Envelope::kSustain;
    v.position = 0.0f;
    v.ticksLeft = 0;
    // SusT 100 becomes 0.999 rather than 1, which keeps d below away from 0 and the rate finite.
    const float s = g.susT * 0.00999f;
    // SusT strictly between -1 and 1 counts as flat. Without this case 0 would take the sign -1
    // and fall by 1 in 16 s.
    if (std::fabs(s) < 0.00999f)
        v.rate = 0.0f;
    else
    {
        // The cube keeps the sign of d, so a negative SusT falls and a positive one rises: 50
        // gives d = 0.5005 and a rise of 1 in about 2 s.
        const float sign = s <= 0.0f ? -1.0f : 1.0f;
        const float d = sign - s;
        v.rate = 1.0f / (d * d * d * 16.0f);
    }
}

std::atomic<bool> plainRampsFlag{false};

// The ramping stages (attack, decay, release) four ticks at a time while none of the four
// reaches the stage's end; returns the ticks done, 0 to ticks. The positions run on tick by
// tick as in the plain loop: each lane adds dt four times, so lane k holds the position k
// ticks on, the same sum. A group that reaches the end is left to the plain loop, which
// changes the stage.
template <bool curved>
int rampInFours(QZ_EnvelopeVoice& v, float* out, int ticks, float dt, float peak, float sustain, float& value)
{
    const int stage = v.stage;
    if (stage != QZ_Envelope::kAttack && stage != QZ_Envelope::kDecay && stage != QZ_Envelope::kRelease)
        return 0;
    const float p1 = v.position + dt;
    const float p2 = p1 + dt;
    __m128 position = _mm_setr_ps(v.position, p1, p2, p2 + dt);
    const __m128 step = _mm_set1_ps(dt);
    const __m128 rate = _mm_set1_ps(v.rate);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 level = _mm_set1_ps(stage == QZ_Envelope::kRelease ? v.releaseLevel : peak);
    const __m128 held = _mm_set1_ps(sustain);
    const __m128 moving = _mm_set1_ps(1.0f - sustain);
    int i = 0;
    for (; i + 4 <= ticks; i += 4)
    {
        const __m128 x = _mm_mul_ps(position, rate);
        // Tested before anything is stored, so a refused group leaves out, value and position as
        // the plain loop needs them to go on at tick i.
        if (_mm_movemask_ps(_mm_cmpge_ps(x, one)) != 0)
            break;
        const __m128 rest = _mm_sub_ps(one, x);
        __m128 y;
        // The products are grouped as in processEnvelope's switch; another grouping could round
        // differently, and the two loops would part.
        if (stage == QZ_Envelope::kAttack)
            y = curved ? _mm_mul_ps(level, _mm_sub_ps(one, _mm_mul_ps(rest, rest))) : _mm_mul_ps(level, x);
        else if (stage == QZ_Envelope::kDecay)
            y = _mm_mul_ps(level, _mm_add_ps(held, curved ? _mm_mul_ps(_mm_mul_ps(moving, rest), rest)
                                                           : _mm_mul_ps(moving, rest)));
        else
            y = curved ? _mm_mul_ps(_mm_mul_ps(level, rest), rest) : _mm_mul_ps(level, rest);
        _mm_storeu_ps(out + i, y);
        value = _mm_cvtss_f32(_mm_shuffle_ps(y, y, _MM_SHUFFLE(3, 3, 3, 3)));
        position = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_add_ps(position, step), step), step), step);
    }
    v.position = _mm_cvtss_f32(position);
    return i;
}

// Renders one block of one voice, going on from the stage and position in its record. Peak and
// sustain are worked out anew for each block, so changing them acts in mid-stage; a stage's time
// is fixed on entry, so a new Dec waits for the next decay.
template <bool curved>
void processEnvelope(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state)
{
    auto& g = *static_cast<QZ_EnvelopeGlobals*>(slot->globalData);
    auto& v = *static_cast<QZ_EnvelopeVoice*>(slot->voiceData);
    const int ticks = 4 * *count;
    float* out = state->modBuffers + 16 * g.modBuffer + 4 * *start;

    const float velAmount = g.vel / 100.0f;
    // At velocity amount 25 and velocity 0.5 the peak is 0.75 + 0.25 x 0.5 = 0.875; at amount 0
    // velocity has no effect.
    const float peak = 1.0f - velAmount + velAmount * v.velocity;
    const float sustain = g.sus / 100.0f;
    const float sustainLevel = peak * sustain;
    const float sampleRate = moduleSampleRate(state);
    const float dt = 4.0f / sampleRate;

    // Stays set for the block in which the release ends, as that block still carries its last
    // values; the next one starts in the off stage and clears the mark.
    state->modBufferTable[g.modBuffer] = 1;
    if (v.stage == QZ_Envelope::kOff)
    {
        for (int i = 0; i < ticks; ++i)
            out[i] = 0.0f;
        state->modBufferTable[g.modBuffer] = 0;
        v.level = 0.0f;
        return;
    }

    float value = v.level;
    if (v.stage == QZ_Envelope::kSustain)
    {
        // Sustain holds for the whole block; the locals stay in registers across the writes.
        float position = v.position;
        const float rate = v.rate;
        // A flat sustain (SusT near 0, rate 0): while the positions are finite, each tick's
        // position x rate is a zero, and every tick gives the value of the first. The positions
        // still add up tick by tick (the last one finite: all were); rows are whole chunks,
        // four ticks at a time.
        float end = position;
        if (rate == 0.0f)
            for (int i = 0; i < ticks; i += 4) // four additions a pass, still in order
                end = (((end + dt) + dt) + dt) + dt;
        if (rate == 0.0f && ticks > 0 && std::isfinite(end))
        {
            value = clampToUnit(sustainLevel + position * rate);
            const __m128 held = _mm_set1_ps(value);
            for (int i = 0; i < ticks; i += 4)
                _mm_storeu_ps(out + i, held);
            position = end;
        }
        else
            for (int i = 0; i < ticks; ++i)
            {
                value = clampToUnit(sustainLevel + position * rate);
                out[i] = value;
                position += dt;
            }
        v.position = position;
    }
    else
        for (int i = plainRampsFlag.load(std::memory_order_relaxed)
                         ? 0
                         : rampInFours<curved>(v, out, ticks, dt, peak, sustain, value);
             i < ticks; ++i)
        {
            // Taken before the switch: a stage entered on this tick is first evaluated on the next
            // one, with its own rate.
            const float x = v.position * v.rate;
            const float rest = 1.0f - x;
            switch (v.stage)
            {
            case QZ_Envelope::kAttack:
                // Attack 0 lasts 0.0002 s; at 48000 Hz x runs 0, 0.42, 0.83, 1.25, so the fourth
                // tick gives the exact peak and starts the decay. The overshoot is dropped, as
                // position restarts at 0.
                if (x >= 1.0f)
                {
                    value = peak;
                    enterDecay(v, g, sampleRate);
                }
                else
                    value = curved ? peak * (1.0f - rest * rest) : peak * x;
                break;
            case QZ_Envelope::kDecay:
                // Halfway through with sustain 0.8, the curved decay stands at 0.8 + 0.2 x 0.25 =
                // 0.85 of the peak, the linear one at 0.9.
                if (x >= 1.0f)
                {
                    value = sustainLevel;
                    enterSustain(v, g);
                }
                else
                    value = curved ? peak * (sustain + (1.0f - sustain) * rest * rest)
                                   : peak * (sustain + (1.0f - sustain) * rest);
                break;
            case QZ_Envelope::kSustain:
                // Reached only in the block where the decay ends; later blocks take the sustain
                // loop above. A level that has fallen to 0 stays in this stage until a voice event
                // changes it.
                value = clampToUnit(sustainLevel + v.position * v.rate);
                break;
            case QZ_Envelope::kRelease:
                if (x >= 1.0f)
                {
                    value = 0.0f;
                    v.stage = QZ_Envelope::kOff;
                    v.position = 0.0f;
                    v.ticksLeft = 0;
                }
                else
                    value = curved ? v.releaseLevel * rest * rest : v.releaseLevel * rest;
                break;
            case QZ_Envelope::kHold:
                if (x >= 1.0f)
                    enterDecay(v, g, sampleRate);
                value = peak;
                break;
            default: // off, reached inside this block
                value = 0.0f;
                break;
            }
            out[i] = value;
            // A stage entered on this tick still counts the tick's time.
            v.position += dt;
        }
    v.ticksLeft = v.ticksLeft > ticks ? v.ticksLeft - ticks : 0;
    v.level = value;
}
} // namespace

QZ_Envelope::QZ_Envelope(QZ_AudioMan* inManager, const char* inName) : QZ_AudioObject(inManager, inName)
{
    update(kVoiceEventReceiver | kChecksModBuffers, QZ_EnvelopeParams::kNumPorts, 0, 1, 1);
    intProperty = 1;
}

QZ_ParameterInfo* QZ_Envelope::getParameterInfo(int port)
{
    return port >= 0 && port < QZ_EnvelopeParams::kNumPorts ? &gRecords[port] : nullptr;
}

int QZ_Envelope::getValueStrings(int port, const char (**names)[32])
{
    if (port != QZ_EnvelopeParams::kMode)
        return 0;
    *names = QZ_EnvelopeParams::kModeNames;
    return 4;
}

// The caller has to know the type behind the pointer: mode and velocitySource are 32-bit integers,
// the rest floats.
void* QZ_Envelope::getParameterValuePointer(int port)
{
    auto* g = static_cast<QZ_EnvelopeGlobals*>(globalData);
    if (!g)
        return nullptr;
    using namespace QZ_EnvelopeParams;
    switch (port)
    {
    case kMode:
        return &g->mode;
    case kAtk:
        return &g->atk;
    case kDec:
        return &g->dec;
    case kSus:
        return &g->sus;
    case kSusT:
        return &g->susT;
    case kRel:
        return &g->rel;
    case kVel:
        return &g->vel;
    case kVSrc:
        return &g->velocitySource;
    default:
        return nullptr;
    }
}

void QZ_Envelope::parameterChanged(const int* port, float* value, float* /*rate*/)
{
    auto* g = static_cast<QZ_EnvelopeGlobals*>(globalData);
    if (!g)
        return;
    // Rounds to the nearest integer: 1.6 becomes 2, and so does 2.4. Only the two integer ports
    // are stored here.
    const auto asInt = static_cast<std::int32_t>(std::floor(*value + 0.5f));
    if (*port == QZ_EnvelopeParams::kMode)
        g->mode = asInt;
    else if (*port == QZ_EnvelopeParams::kVSrc)
        g->velocitySource = asInt;
}

QZ_EnvelopeVoice* QZ_Envelope::voiceRecord(int voice)
{
    if (!voiceData || voice < 0 || voice >= voices)
        return nullptr;
    return reinterpret_cast<QZ_EnvelopeVoice*>(static_cast<char*>(voiceData) + voice * (voiceBytes & ~3));
}

void QZ_Envelope::handleVoiceEvent(int voice, int code, float velocity, float pitch, QZ_ProcessState* state)
{
    QZ_ThreadCheck::assertAudioThread();
    QZ_EnvelopeVoice* v = voiceRecord(voice);
    auto* g = static_cast<QZ_EnvelopeGlobals*>(globalData);
    if (!v || !g || !state)
        return;
    if (code == kVoiceStart)
    {
        v->velocity = velocity;
        v->startVelocity = velocity;
        v->startPitch = pitch;
        // Modes 2 and 3 go straight to the peak and stay there for the attack time. The stage is
        // chosen only here, so a later change of mode does not move a sounding note to another
        // stage.
        const int stage = (g->mode == 2 || g->mode == 3) ? kHold : kAttack;
        if (g->atk < 0.0f)
            QZ_STD::trace("ooops %f\n", static_cast<double>(g->atk / 100.0f)); // taken as 0 below
        enterStage(*v, stage, cubeTime(g->atk / 100.0f, 8.0f, 0.0002f), moduleSampleRate(state));
    }
    else if (code == kVoiceRelease)
    {
        // The level of the last tick written, whatever the stage, so a release during the attack
        // falls from there instead of jumping to the peak.
        v->releaseLevel = v->level;
        // The 1 is added before scaling: release 0 gives about 0.002 s, release 10 gives 0.11^3 x
        // 8 + 0.002 = 0.0126 s.
        enterStage(*v, kRelease, cubeTime((g->rel + 1.0f) / 100.0f, 8.0f, 0.002f), moduleSampleRate(state));
    }
}

QZ_ProcessFunction QZ_Envelope::getProcessFunction(QZ_ProcessState* /*state*/)
{
    const auto* g = static_cast<QZ_EnvelopeGlobals*>(globalData);
    // The low bit picks the curve, so modes 1 and 3 are linear; without globals the curved routine
    // is returned.
    const bool linear = g && (g->mode & 1);
    return linear ? &QZ_Envelope::processLinear : &QZ_Envelope::processCurved;
}

void QZ_Envelope::usePlainLoops(bool plain)
{
    // Relaxed is enough: the flag guards no other data, and a block reads it at most once, so it
    // cannot switch loops midway.
    plainRampsFlag.store(plain, std::memory_order_relaxed);
}

void QZ_Envelope::processCurved(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state)
{
    QZ_ThreadCheck::assertAudioThread();
    processEnvelope<true>(start, count, slot, state);
}

void QZ_Envelope::processLinear(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state)
{
    QZ_ThreadCheck::assertAudioThread();
    processEnvelope<false>(start, count, slot, state);
}

void QZ_Envelope::getModOutputInfo(int output, QZ_ModSourceInfo* out)
{
    QZ_AudioObject::getModOutputInfo(output, out);
    out->flags = 0x590000;
    out->count = 1;
}

void QZ_Envelope::memoryAssigned(QZ_ProcessState* /*state*/)
{
    auto* g = static_cast<QZ_EnvelopeGlobals*>(globalData);
    if (!g)
        return;
    // processEnvelope finds its output through this index, so it has to be set before the first
    // block.
    g->modBuffer = firstModBuffer;
    std::memset(g->depths, 0, sizeof g->depths);
    g->mode = 0;
}
