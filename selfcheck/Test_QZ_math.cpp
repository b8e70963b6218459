// Self-checks of the snapping routines: every expected value is met bit for bit.
#include "QZ_Math.h"
#include "QZ_SelfCheck.h"
#include "QZ_SelfCheckUnits.h"

#include <boost/test/unit_test.hpp>

namespace
{
struct SnapRow
{
    float value;
    float scale;
    float expected;
};

template <typename Snap, std::size_t N>
void checkRows(Snap snap, const SnapRow (&rows)[N])
{
    for (const SnapRow& row : rows)
    {
        BOOST_TEST_CONTEXT("value " << row.value << ", scale " << row.scale)
        {
            BOOST_CHECK_EQUAL(snap(row.value, row.scale), row.expected);
        }
    }
}

void smartRound3()
{
    static constexpr SnapRow kRows[] = {
        {0.0f, 0.01f, 0.0f},
        {1.0f, 0.01f, 0.01f},
        {66.66f, 0.01f, 66.66f * 0.01f},
        {66.67f, 0.01f, 2.0f / 3.0f},
        {66.68f, 0.01f, 66.68f * 0.01f},
        {3.32f, 0.1f, 0.332f},
        {3.33f, 0.1f, 1.0f / 3.0f},
        {3.34f, 0.1f, 0.334f},
        {1.32f, 1.0f, 1.32f},
        {1.33f, 1.0f, 4.0f / 3.0f},
        {1.34f, 1.0f, 1.34f},
        {1.19f, 1.0f, 1.19f},
        {1.20f, 1.0f, 1.2f},
        {1.21f, 1.0f, 1.21f},
        {0.66f, 1.0f, 0.66f},
        {0.67f, 1.0f, 2.0f / 3.0f},
        {0.68f, 1.0f, 0.68f},
        {0.32f, 1.0f, 0.32f},
        {0.33f, 1.0f, 1.0f / 3.0f},
        {0.34f, 1.0f, 0.34f},
        {0.02f, 10.0f, 0.02f * 10.0f},
        {0.03f, 10.0f, 1.0f / 3.0f},
        {0.04f, 10.0f, 0.04f * 10.0f},
        {100.7f, 1.0f, 100.7f},
        {100.71f, 1.0f, 100.71f},
    };
    checkRows([](float v, float s) { return QZ_math::smart_round(v, s, 3); }, kRows);
}

void smartRound6()
{
    static constexpr SnapRow kRows[] = {
        {0.16f, 1.0f, 0.16f},  {0.17f, 1.0f, 1.0f / 6.0f}, {0.18f, 1.0f, 0.18f},
        {3.32f, 0.1f, 0.332f}, {3.33f, 0.1f, 1.0f / 3.0f}, {3.34f, 0.1f, 0.334f},
    };
    checkRows([](float v, float s) { return QZ_math::smart_round(v, s, 6); }, kRows);
}

void smartRoundPow2()
{
    static constexpr SnapRow kRows[] = {
        {-1.0f, 1.0f, -1.0f},
        {0.0f, 1.0f, 0.0f},
        {1.0f, 1.0f, 1.0f},
        {4.01f, 1.0f, 4.01f},
        {4.0f, 1.0f, 4.0f},
        {3.99f, 1.0f, 3.99f},
        {1.01f, 1.0f, 1.01f},
        {1.00f, 1.0f, 1.0f},
        {0.99f, 1.0f, 0.99f},
        {0.51f, 1.0f, 0.51f},
        {0.50f, 1.0f, 0.5f},
        {0.49f, 1.0f, 0.49f},
        {0.26f, 1.0f, 0.26f},
        {0.25f, 1.0f, 0.25f},
        {0.24f, 1.0f, 0.24f},
        {0.11f, 1.0f, 0.11f},
        {0.12f, 1.0f, 0.125f},
        {0.13f, 1.0f, 0.125f},
        {0.14f, 1.0f, 0.14f},
        {3.11f, 0.01f, 3.11f * 0.01f},
        {3.12f, 0.01f, 0.03125f},
        {3.13f, 0.01f, 0.03125f},
        {3.14f, 0.01f, 0.0314f},
        {1.55f, 0.01f, 1.55f * 0.01f},
        {1.56f, 0.01f, 0.015625f},
        {1.57f, 0.01f, 0.0157f},
    };
    checkRows([](float v, float s) { return QZ_math::smart_round_pow2(v, s); }, kRows);
}

void smartRound()
{
    static constexpr SnapRow kRows[] = {
        {0.33f, 1.0f, 1.0f / 3.0f}, // thirds
        {0.17f, 1.0f, 1.0f / 6.0f}, // sixths
        {0.12f, 1.0f, 0.125f},      // power of two
        {0.14f, 1.0f, 0.14f},       // nothing snaps
    };
    checkRows([](float v, float s) { return QZ_math::smart_round(v, s); }, kRows);
}

// The analysis windows peak at 1 in their centre and are symmetric.
void windowShapes()
{
    BOOST_TEST(QZ_math::checkWindows());
}
} // namespace

void QZ_SelfCheck::registerTest_QZ_math()
{
    addCase("qz_math_smart_round_3", &smartRound3);
    addCase("qz_math_smart_round_6", &smartRound6);
    addCase("qz_math_smart_round_pow2", &smartRoundPow2);
    addCase("qz_math_smart_round", &smartRound);
    addCase("qz_math_window_shapes", &windowShapes);
}
