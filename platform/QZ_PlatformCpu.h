// Processor identification: which vector instruction sets the processor reports and which
// of them the operating system lets run. Read once by the audio manager's initialisation
// (any thread); allocates nothing.
#pragma once

namespace QZ_Platform
{
enum CpuFeature : int
{
    kCpuMMX = 1,
    kCpuSSE = 2,
    kCpuSSE2 = 4,
    kCpu3DNow = 8,
};

struct QZ_CpuInfo
{
    char vendorName[13];
    char modelName[30];
    int family;   // 15 becomes extended family * 16 + 15
    int model;
    int stepping;
    int features; // reported by the processor
    int osSupport; // also usable under this operating system
    int checks;   // 15: every field valid
};

// Fills the record and returns the features word; 0 and an untouched record when the
// identification instruction is not available (any processor other than x86).
int getCpuFeatures(QZ_CpuInfo& info);

// The record's osSupport word alone: the vector sets this process may use. Needs no vendor
// name, so no identification instruction runs; 0 on any processor other than x86.
int getCpuVectorSupport();

// Whether this process may use AVX: the processor has it and the operating system saves its
// registers. Read at start-up by the code that picks wider loops; allocates nothing.
bool cpuRunsAvx();

// The part of getCpuFeatures after the identification: the record from the raw registers of
// functions 0 (ebx, edx, ecx: vendor), 1 (eax: signature, edx: flags) and 0x80000001 (edx).
int decodeCpuFeatures(QZ_CpuInfo& info, const unsigned vendor[3], unsigned signature, unsigned flags,
                      unsigned extendedFlags);
} // namespace QZ_Platform
