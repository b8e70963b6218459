// The core module's per-voice data block: current values, module value pointers, the
// smoothers and their queue, the XY assignments and the lists the process function builds.
// It lives in the engine's process block and is laid out by the parameter manager's table
// build. The queue, the smoothers and the lists belong to the audio thread; other threads
// hand smoothed changes over through the handoff records and ring at the end of the block.
#pragma once

#include <cstdint>

struct QZ_ParameterInfo;

struct QZ_ParameterSmoother
{
    std::int32_t paramIndex;
    float increment;
    std::int32_t stepsLeft; // -1 idle
    float target;           // also read by other threads (atomically)
};

struct QZ_XYAssignment
{
    std::int32_t targetParam; // -1 none
    float rangeLeftDown;
    float rangeRightUp;
    float offset;
};

// The newest change of one smoother posted by a thread other than the audio thread.
struct QZ_ParameterHandoff
{
    std::int32_t pending; // 1 while the smoother number stands in the ring
    float value;
    float rate;
    std::int32_t immediate;
};

// One slot of the bounded multi-producer ring of posted smoother numbers.
struct QZ_HandoffCell
{
    std::uint32_t sequence;
    std::int32_t smoother;
};

struct QZ_ParameterValueBlock
{
    QZ_ParameterInfo* infos;
    std::int32_t count;
    float* values;
    void** modulePointers;
    // -1: the queue was dropped, every change is immediate until the next process call.
    std::int32_t queueCount;
    std::int32_t* smootherIndex;
    std::int32_t* queue;
    QZ_ParameterSmoother* smoothers;
    std::int32_t numXYAxes;
    std::int32_t numXYSlots;
    QZ_XYAssignment* xyAssignments;
    // -1 idle, -3 modulated by XY in this block, 0 or more: position in the touched list.
    std::int32_t* status;
    std::int32_t* touched;
    std::int32_t floatCount;
    std::int32_t* floatList;
    std::int32_t* publishedMap;
    std::int32_t* axisList;
    std::int32_t xyTouched[64];

    QZ_ParameterHandoff* handoff;
    QZ_HandoffCell* ring;
    std::uint32_t ringMask;
    std::uint32_t ringHead; // next position producers claim
    std::uint32_t ringTail; // next position the audio thread reads
};
