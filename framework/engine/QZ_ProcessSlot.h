// The plain process function every module hands the engine, and the per-module record a
// circuit runs it with. start and count are in 16-sample units. Both run on the audio thread.
#pragma once

#include <cstdint>

class QZ_AudioObject;
struct QZ_ProcessState;
struct QZ_ProcessSlot;

using QZ_ProcessFunction = void (*)(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state);
// Two neighbouring slots of one process function in one pass: both slots, their channels and
// their voice data end as the two calls one after the other leave them, the second slot
// taking the first's voice-finished bit (0x20) as the caller would hand it on.
using QZ_PairProcessFunction = void (*)(int* start, int* count, QZ_ProcessSlot* first, QZ_ProcessSlot* second,
                                        QZ_ProcessState* state);
// One slot's routine for two voices of one call in one pass, each voice's slot moved to it and
// on its own process state (work channels and modulation buffers): both voices end as the two
// calls one after the other leave them, each voice's samples unchanged.
using QZ_VoicePairProcessFunction = void (*)(int* start, int* count, QZ_ProcessSlot* first,
                                             QZ_ProcessState* firstState, QZ_ProcessSlot* second,
                                             QZ_ProcessState* secondState);
// Two neighbouring slots of one process function (a QZ_PairProcessFunction's pair) for two
// voices in one pass, each voice's pair on its own process state.
using QZ_VoicesPairProcessFunction = void (*)(int* start, int* count, QZ_ProcessSlot* firstA, QZ_ProcessSlot* secondA,
                                              QZ_ProcessState* stateA, QZ_ProcessSlot* firstB,
                                              QZ_ProcessSlot* secondB, QZ_ProcessState* stateB);
// One slot's routine for four voices of one call in one pass, as QZ_VoicePairProcessFunction
// for two: slots[j] moved to voice j and on states[j], each voice's samples unchanged.
using QZ_VoiceQuadProcessFunction = void (*)(int* start, int* count, QZ_ProcessSlot* const slots[4],
                                             QZ_ProcessState* const states[4]);
// Two neighbouring slots of one process function (a QZ_PairProcessFunction's pair) for four
// voices in one pass: firsts[j] and seconds[j] moved to voice j and on states[j].
using QZ_VoicesQuadPairProcessFunction = void (*)(int* start, int* count, QZ_ProcessSlot* const firsts[4],
                                                  QZ_ProcessSlot* const seconds[4], QZ_ProcessState* const states[4]);

// The flag a slot's routine sets when its voice has finished sounding.
constexpr std::int32_t kSlotVoiceFinished = 0x20;

// Room a voice circuit lends each child for one call: what the child's routine works out once
// and every voice of the call shares (knob values, modulation values of sources no voice
// keeps) instead of each voice working it out again. The routine fills it at the first voice
// that renders the call's chunks and reads it at the others. Lent only while every voice sees
// the same parameters (no routings or modulators write them per voice), and private to the
// thread that renders the voices.
struct QZ_CallValues
{
    std::int32_t start;
    std::int32_t count; // 0: not filled
    // Modulation buffers from here on belong to the voices; those below are shared.
    std::int32_t firstVoiceBuffer;
    std::int32_t spare;
    alignas(16) unsigned char bytes[112];

    bool sharedSource(int source) const { return source >= 0 && source < firstVoiceBuffer; }
    bool filledFor(int s, int n) const { return count != 0 && start == s && count == n; }
    // A routine's own record of what it shares. Trivial types only: the bytes hold it as is.
    template <class T>
    T& as()
    {
        static_assert(sizeof(T) <= sizeof bytes && alignof(T) <= 16);
        return *reinterpret_cast<T*>(bytes);
    }
};

struct QZ_ProcessSlot
{
    void* voiceData;
    void* globalData;
    QZ_AudioObject* object;
    QZ_ProcessFunction process;
    std::uint8_t inputChannel;
    std::uint8_t outputChannel;
    std::uint8_t voice;
    std::int32_t voiceOffset;
    // bit 0 switched on, bit 1 built, 0x20 voice finished, bits 16-27 remaining crossfade.
    std::int32_t flags;
    // Lent by a voice circuit for its call; null when the routine works everything out itself.
    QZ_CallValues* callValues = nullptr;
};
