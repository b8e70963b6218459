// Scoped flush-to-zero and denormals-are-zero for the calling thread (the MXCSR modes the
// voice workers, the offline renderer and the VST 3 process call run under). The previous
// control word is restored exactly when the guard goes out of scope. Where both modes are on
// already, the guard writes nothing, and exception flags raised in its scope stay raised, as
// without it. On processors without MXCSR the guard does nothing. Cheap enough for every
// process call; no allocation, no lock.
#pragma once

#include <cstdint>

namespace QZ_Platform
{

class DenormalGuard
{
public:
    static constexpr std::uint32_t kFlushToZero = 0x8000;
    static constexpr std::uint32_t kDenormalsAreZero = 0x40;

    DenormalGuard(); // audio thread
    ~DenormalGuard(); // audio thread
    DenormalGuard(const DenormalGuard&) = delete;
    DenormalGuard& operator=(const DenormalGuard&) = delete;

    // The calling thread's control word (0 where there is none).
    static std::uint32_t controlWord();
    // True where the guard changes anything.
    static bool isSupported();

private:
    std::uint32_t saved;
};

} // namespace QZ_Platform
