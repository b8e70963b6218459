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

// The flag a slot's routine sets when its voice has finished sounding.
constexpr std::int32_t kSlotVoiceFinished = 0x20;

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
};
