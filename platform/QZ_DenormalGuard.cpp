// The scoped flush-to-zero and denormals-are-zero guard.
#include "QZ_DenormalGuard.h"

#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#define QZ_HAS_MXCSR 1
#else
#define QZ_HAS_MXCSR 0
#endif

namespace QZ_Platform
{

// Writing the control word stalls the pipeline; many hosts already run with both modes on.
DenormalGuard::DenormalGuard() : saved(controlWord())
{
#if QZ_HAS_MXCSR
    const std::uint32_t wanted = saved | kFlushToZero | kDenormalsAreZero;
    if (wanted != saved)
        _mm_setcsr(wanted);
#endif
}

DenormalGuard::~DenormalGuard()
{
#if QZ_HAS_MXCSR
    if ((saved | kFlushToZero | kDenormalsAreZero) != saved)
        _mm_setcsr(saved);
#endif
}

std::uint32_t DenormalGuard::controlWord()
{
#if QZ_HAS_MXCSR
    return _mm_getcsr();
#else
    return 0;
#endif
}

bool DenormalGuard::isSupported()
{
    return QZ_HAS_MXCSR != 0;
}

} // namespace QZ_Platform
