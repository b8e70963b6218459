// The AAX stand-in's roles: integer tapers, float ranges, parameter ids and chunk data.
#include "AAX_EffectParameters.h"
#include "AAX_HostStub.h"
#include "AAX_Parameter.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cmath>
#include <limits>

namespace bdata = boost::unit_test::data;

// Exercises the parameter classes on their own: a taper turns a normalized value into a real one,
// a parameter joins a taper with a display for its text, and a manager finds parameters by index
// or id. The cases share no mutable state, so their order does not matter.
BOOST_AUTO_TEST_SUITE(aaxRoles)

struct TaperCase
{
    double normalized;
    std::int32_t real;
};
// Boost.Test prints the sample of a data case, so the type needs this operator.
std::ostream& operator<<(std::ostream& os, const TaperCase& c)
{
    return os << c.normalized;
}
// On 0 to 4, 0.124 scales to 0.496 and rounds to 0, while 0.125 scales to 0.5 and rounds up to 1.
// Inputs outside 0 to 1 land on the nearer end; NaN has to give 0.
const TaperCase intTaperCases[] = {{0.0, 0},  {1.0, 4},  {0.5, 2},  {0.124, 0}, {0.125, 1},
                                   {-3.0, 0}, {7.0, 4},  {std::numeric_limits<double>::quiet_NaN(), 0}};

BOOST_DATA_TEST_CASE(integerTaperRoundsAndStaysInRange, bdata::make(intTaperCases), c)
{
    const AAX_CLinearTaperDelegate<std::int32_t, 1> taper(0, 4);
    BOOST_TEST(taper.NormalizedToReal(c.normalized) == c.real);
}

BOOST_AUTO_TEST_CASE(floatParameterKeepsValuesInsideItsRange)
{
    AAX_CParameter<float> p("2", "Cutoff", 0.5f, AAX_CLinearTaperDelegate<float, 0>(-1.0f, 1.0f),
                            AAX_CNumberDisplayDelegate<float, 2, 0>(), true);
    // (0.5 + 1) / 2 = 0.75 on the range -1 to 1.
    BOOST_TEST(p.GetNormalizedValue() == 0.75);
    BOOST_TEST(p.GetValueString() == "0.50");
    // 9 is accepted, yet kept as the upper end, 1.
    BOOST_TEST(p.SetValueWithFloat(9.0f));
    float v = 0.0f;
    BOOST_TEST(p.GetValueAsFloat(&v));
    BOOST_TEST(v == 1.0f);
    // A float parameter gives and takes no other kinds.
    std::int32_t i = 0;
    BOOST_TEST(!p.GetValueAsInt32(&i));
    BOOST_TEST(!p.SetValueWithBool(true));
    BOOST_TEST(p.GetNormalizedDefaultValue() == 0.75);
}

BOOST_AUTO_TEST_CASE(parameterManagerRefusesASecondId)
{
    AAX_CParameterManager manager;
    const auto make = [](const char* id) {
        return new AAX_CParameter<bool>(id, "x", false, AAX_CBinaryTaperDelegate<bool>(),
                                        AAX_CBinaryDisplayDelegate<bool>("off", "on"), true);
    };
    BOOST_TEST(manager.AddParameter(make("a")));
    BOOST_TEST(manager.AddParameter(make("b")));
    BOOST_TEST(!manager.AddParameter(make("a")));
    BOOST_TEST(!manager.AddParameter(nullptr));
    // The refused calls leave the count at 2, so index 2 is past the end.
    BOOST_TEST(manager.NumParameters() == 2);
    BOOST_TEST(manager.GetParameterIndex("b") == 1);
    BOOST_TEST(manager.GetParameterByID("c") == nullptr);
    BOOST_TEST(manager.GetParameter(2) == nullptr);
    BOOST_TEST(manager.GetParameterByID(nullptr) == nullptr);
}

BOOST_AUTO_TEST_CASE(chunkDataStartsAtByte56)
{
    BOOST_TEST(aaxChunkBytes(0) == 56u);
    BOOST_TEST(aaxChunkBytes(10) == 66u);
    // The first character goes into the highest byte: z is 0x7A, o is 0x6F.
    BOOST_TEST(aaxFourCC("zavo") == 0x7A61766Fu);
}

BOOST_AUTO_TEST_SUITE_END()
