// The denormal guard: flush modes set and restored per thread, nesting and missing control words.
#include "QZ_DenormalGuard.h"

#include <boost/test/unit_test.hpp>

#include <cfloat>
#include <future>
#include <thread>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

using QZ_Platform::DenormalGuard;

BOOST_AUTO_TEST_SUITE(platform_denormalGuard)

#if defined(__SSE__) || defined(__x86_64__)

namespace
{
// Sets a control word for the scope of a test and puts the original back.
struct ControlWordScope
{
    explicit ControlWordScope(unsigned word) : original(_mm_getcsr()) { _mm_setcsr(word); }
    ~ControlWordScope() { _mm_setcsr(original); }
    unsigned original;
};

float halve(float x)
{
    volatile float v = x;
    return v * 0.5f;
}
} // namespace

BOOST_AUTO_TEST_CASE(guard_setsFlushModesAndRestoresTheExactWord)
{
    // Round toward zero and a masked-exception change, so restoring only the two bits is not enough.
    const unsigned custom = 0x1f80u | 0x6000u;
    ControlWordScope scope(custom);
    {
        DenormalGuard guard;
        const unsigned inside = DenormalGuard::controlWord();
        BOOST_TEST((inside & 0x8040u) == 0x8040u);
        BOOST_TEST((inside & ~0x8040u) == (custom & ~0x8040u));
    }
    BOOST_TEST(DenormalGuard::controlWord() == custom);
}

BOOST_AUTO_TEST_CASE(nestedGuards_restoreOuterState)
{
    ControlWordScope scope(0x1f80u);
    {
        DenormalGuard outer;
        {
            DenormalGuard inner;
        }
        BOOST_TEST((DenormalGuard::controlWord() & 0x8040u) == 0x8040u);
    }
    BOOST_TEST(DenormalGuard::controlWord() == 0x1f80u);
}

BOOST_AUTO_TEST_CASE(modesAlreadyOn_wordUntouched)
{
    // Both modes on, round toward zero, no exception flag raised.
    const unsigned word = 0x1f80u | 0x6000u | 0x8040u;
    ControlWordScope scope(word);
    {
        DenormalGuard guard;
        BOOST_TEST(DenormalGuard::controlWord() == word);
        BOOST_TEST(halve(FLT_MIN) == 0.0f);
    }
    // The flush raised the underflow and precision flags; with nothing to restore, they stay.
    BOOST_TEST((DenormalGuard::controlWord() & ~0x3fu) == word);
    BOOST_TEST((DenormalGuard::controlWord() & 0x30u) != 0u);
}

BOOST_AUTO_TEST_CASE(denormalResults_flushToZeroOnlyInsideTheGuard)
{
    ControlWordScope scope(0x1f80u);
    BOOST_TEST(halve(FLT_MIN) > 0.0f);
    {
        DenormalGuard guard;
        BOOST_TEST(halve(FLT_MIN) == 0.0f);
    }
    BOOST_TEST(halve(FLT_MIN) > 0.0f);
}

BOOST_AUTO_TEST_CASE(guard_changesOnlyTheCallingThread)
{
    // A new thread inherits its creator's modes, so the other thread starts before the guard.
    ControlWordScope scope(0x1f80u);
    std::promise<void> guardSet;
    std::future<void> ready = guardSet.get_future();
    unsigned other = 0;
    std::thread t([&] {
        ready.wait();
        other = DenormalGuard::controlWord();
    });
    {
        DenormalGuard guard;
        guardSet.set_value();
        t.join();
    }
    BOOST_TEST((other & 0x8040u) == 0u);
}

#else

BOOST_AUTO_TEST_CASE(guard_isHarmlessWithoutControlWord)
{
    DenormalGuard guard;
    BOOST_TEST(!DenormalGuard::isSupported());
}

#endif

BOOST_AUTO_TEST_SUITE_END()
