// The plain process function every module hands the engine, and the per-module record a
// circuit runs it with. start and count are in 16-sample units. Both run on the audio thread.
#pragma once

#include <cstdint>

class QZ_AudioObject;
struct QZ_ProcessState;
struct QZ_ProcessSlot;

using QZ_ProcessFunction = void (*)(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state);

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
