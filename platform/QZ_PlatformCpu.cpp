// Processor identification: the vector instruction sets on offer.
#include "QZ_PlatformCpu.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif
#include "QZ_PlatformX86.h"

namespace QZ_Platform
{
namespace
{
struct ModelName
{
    const char* vendor;
    int family;
    int model; // -1: any
    const char* name;
};

// Display only.
constexpr ModelName kModelNames[] = {
    {"GenuineIntel", 4, -1, "INTEL 486"},
    {"GenuineIntel", 5, 4, "INTEL Pentium-MMX"},
    {"GenuineIntel", 5, -1, "INTEL Pentium"},
    {"GenuineIntel", 6, 1, "INTEL Pentium-Pro"},
    {"GenuineIntel", 6, 3, "INTEL Pentium-II"},
    {"GenuineIntel", 6, 5, "INTEL Pentium-II"},
    {"GenuineIntel", 6, 7, "INTEL Pentium-III"},
    {"GenuineIntel", 6, 8, "INTEL Pentium-III"},
    {"GenuineIntel", 6, -1, "INTEL P6 family"},
    {"GenuineIntel", 15, -1, "INTEL Pentium-4"},
    {"AuthenticAMD", 4, -1, "AMD 486"},
    {"AuthenticAMD", 5, 0, "AMD K5"},
    {"AuthenticAMD", 5, 6, "AMD K6"},
    {"AuthenticAMD", 5, 8, "AMD K6-2"},
    {"AuthenticAMD", 5, 9, "AMD K6-III"},
    {"AuthenticAMD", 6, -1, "AMD ATHLON"},
    {"AuthenticAMD", 15, -1, "AMD ATHLON 64"},
    {"CyrixInstead", 5, -1, "CYRIX 6x86"},
    {"CyrixInstead", 6, -1, "CYRIX MII"},
    {"CentaurHauls", 5, -1, "CENTAUR WinChip"},
    {"CentaurHauls", 6, -1, "CENTAUR C3"},
};

const char* modelNameOf(const char* vendor, int family, int model)
{
    const int baseFamily = family > 15 ? 15 : family;
    for (const ModelName& row : kModelNames)
        if (std::strcmp(row.vendor, vendor) == 0 && row.family == baseFamily && (row.model < 0 || row.model == model))
            return row.name;
    return "Unknown";
}
} // namespace

int decodeCpuFeatures(QZ_CpuInfo& info, const unsigned vendor[3], unsigned signature, unsigned flags,
                      unsigned extendedFlags)
{
    int features = 0;
    if (flags & (1u << 23))
        features |= kCpuMMX;
    if (flags & (1u << 25))
        features |= kCpuSSE;
    if (flags & (1u << 26))
        features |= kCpuSSE2;
    if (extendedFlags & (1u << 31))
        features |= kCpu3DNow;
    // No probe instructions: on x86-64 MMX, SSE and SSE2 always run, and the operating system
    // saves the vector registers. 3DNow! would fault on a modern processor and is never used.
    const int osSupport = features & (kCpuMMX | kCpuSSE | kCpuSSE2);

    std::memset(&info, 0, sizeof info);
    info.features = features;
    info.osSupport = osSupport;
    int family = static_cast<int>((signature >> 8) & 0xF);
    const int model = static_cast<int>((signature >> 4) & 0xF);
    if (family == 15)
        family = static_cast<int>((signature >> 20) & 0xFF) * 16 + 15;
    info.family = family;
    info.model = model;
    info.stepping = static_cast<int>(signature & 0xF);
    std::memcpy(info.vendorName, &vendor[0], 4);
    std::memcpy(info.vendorName + 4, &vendor[1], 4);
    std::memcpy(info.vendorName + 8, &vendor[2], 4);
    info.vendorName[12] = 0;
    std::strncpy(info.modelName, modelNameOf(info.vendorName, family, model), sizeof info.modelName - 1);
    info.checks = 15;
    return features;
}

#if defined(__x86_64__) || defined(__i386__)
namespace
{
// Functions 1 and 0x80000001 as the C library read them at start-up (zero where the processor
// lacks them): under a hypervisor every identification instruction traps.
int decodeLibraryRecord(QZ_CpuInfo& info, const unsigned vendor[3])
{
    const unsigned* basic = __x86_get_cpuid_feature_leaf(CPUID_INDEX_1)->cpuid_array;
    const unsigned* extended = __x86_get_cpuid_feature_leaf(CPUID_INDEX_80000001)->cpuid_array;
    return decodeCpuFeatures(info, vendor, basic[cpuid_register_index_eax], basic[cpuid_register_index_edx],
                             extended[cpuid_register_index_edx]);
}
} // namespace
#endif

int getCpuVectorSupport()
{
#if defined(__x86_64__) || defined(__i386__)
    const unsigned vendor[3] = {};
    QZ_CpuInfo info;
    decodeLibraryRecord(info, vendor);
    return info.osSupport;
#else
    return 0;
#endif
}

bool cpuRunsAvx()
{
#if defined(__x86_64__) || defined(__i386__)
    // The C library's record, made at process start, which also asks the operating system
    // whether it saves the registers. The compiler's own record would be built again by a
    // static initialiser in this library, with its identification instructions, at every load.
    return CPU_FEATURE_ACTIVE(AVX);
#else
    return false;
#endif
}

int getCpuFeatures(QZ_CpuInfo& info)
{
#if defined(__x86_64__) || defined(__i386__)
    unsigned a = 0, b = 0, c = 0, d = 0;
#if defined(__x86_64__)
    __cpuid(0, a, b, c, d); // always there on x86-64
#else
    if (!__get_cpuid(0, &a, &b, &c, &d))
        return 0;
#endif
    const unsigned vendor[3] = {b, d, c};
    return decodeLibraryRecord(info, vendor);
#else
    (void)info;
    return 0;
#endif
}
} // namespace QZ_Platform
