// The data block of one multi-stage envelope as the core holds it in a complex parameter
// (type 0x504) and the envelope editor reads and writes it: 560 bytes of little-endian 32-bit
// fields. The reserved words belong to the core; the editor carries them along unchanged.
#pragma once

#include <cstdint>

struct QZ_MultiStagePoint
{
    // Position in time units, 0 to 128, non-decreasing along the envelope.
    float time;
    // 0 to 1.
    float level;
    // S-shaped and bowing curvature of the segment that starts here, -1 to 1; the one of
    // larger magnitude shapes the segment (bend wins a tie).
    float twist;
    float bend;
};

struct QZ_MultiStageEnvelope
{
    static constexpr int kMaxSegments = 32;
    static constexpr int kMaxPoints = kMaxSegments + 1;
    static constexpr float kMaxTime = 128.0f;

    std::int32_t reserved0;
    // 1 to 32; the envelope has numSegments + 1 points.
    std::int32_t numSegments;
    std::int32_t loopStart;
    std::int32_t loopEnd;
    // Bits 0-2 drag mode, 8-14 unit snap, 16-22 value snap.
    std::int32_t settings;
    std::int32_t reserved[3];
    QZ_MultiStagePoint points[kMaxPoints];
};

static_assert(sizeof(QZ_MultiStagePoint) == 16);
static_assert(sizeof(QZ_MultiStageEnvelope) == 560);
