// The float-row helpers of the block paths: adding one row into another sample by sample,
// as the voice circuit adds a worker's render area into the call's channels.
#include "QZ_FloatRows.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <array>
#include <cstring>

namespace bdata = boost::unit_test::data;

BOOST_AUTO_TEST_SUITE(floatRows)

struct AddCase
{
    int first; // where the rows start within 64 samples (a call's later chunks)
    int count;
};
std::ostream& operator<<(std::ostream& s, const AddCase& c)
{
    return s << c.first << "+" << c.count;
}
const AddCase kAdds[] = {{0, 64}, {16, 48}, {48, 16}, {0, 0}, {0, -4}, {0, 1}, {3, 5}, {1, 63}, {60, 4}, {13, 7}};

BOOST_DATA_TEST_CASE(add_sumsEachSampleAsOneScalarAdd_andLeavesTheRestAlone, bdata::make(kAdds), c)
{
    std::array<float, 64> to{};
    std::array<float, 64> from{};
    for (int k = 0; k < 64; ++k)
    {
        // Magnitudes far apart, so a sum in another order or precision would round otherwise.
        to[k] = (k % 3 == 0 ? 1.0e8f : 0.1f) * static_cast<float>(k + 1);
        from[k] = (k % 2 == 0 ? 3.3f : -7.7e-3f) * static_cast<float>(64 - k);
    }
    std::array<float, 64> expected = to;
    for (int k = c.first; k < c.first + c.count; ++k)
    {
        volatile float sum = to[k] + from[k]; // one rounding per sample
        expected[k] = sum;
    }
    QZ_FloatRows::add(to.data() + c.first, from.data() + c.first, c.count);
    for (int k = 0; k < 64; ++k)
        BOOST_TEST_REQUIRE(std::memcmp(&to[k], &expected[k], sizeof(float)) == 0, "sample " << k);
}

BOOST_AUTO_TEST_SUITE_END()
