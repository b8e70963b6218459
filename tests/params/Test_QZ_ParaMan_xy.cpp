#include "FakeEngine.h"
#include "QZ_ParaMan.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cmath>

BOOST_AUTO_TEST_SUITE(paraManXY)

namespace
{
// Two axes ("X_1", "Y_1") with one slot each; a fake module with a float target and an
// integer that may not be a target.
struct XYFixture
{
    XYFixture() : e(2, 1, 0)
    {
        fake = e.addModule("FAK1: Fake1", {{makeRecord("Cut", k_float, 0, 200, 100, 0x8), true},
                                           {makeRecord("Int", k_integer, 0, 5, 0), true}});
        e.build();
        cut = e.idOf("FAK1", "Cut");
        integer = e.idOf("FAK1", "Int");
    }
    void moveAxis(const char* axis, float x)
    {
        e.paraMan->setParam(e.idOf("PCore", axis), x, 44100, true);
    }
    float param(const char* shortName) const
    {
        return e.paraMan->getParameterValue(e.idOf("PCore", shortName), false);
    }

    FakeEngine e;
    FakeModule* fake = nullptr;
    int cut = -1;
    int integer = -1;
};
} // namespace

BOOST_FIXTURE_TEST_CASE(assigningATarget_widensTheSlotRanges, XYFixture)
{
    e.paraMan->setParam(e.idOf("PCore", "MT11"), static_cast<float>(cut), 44100, false);
    BOOST_TEST(e.paraMan->getXYAssignment(0, 0)->targetParam == cut);
    BOOST_TEST(param("MT11") == static_cast<float>(cut));
    BOOST_TEST(e.info(e.idOf("PCore", "ML11")).maxValue == 200.0f);
    BOOST_TEST(e.info(e.idOf("PCore", "MR11")).minValue == -200.0f);
}

struct OffsetRow
{
    float x;
    float right;
    float left;
    float expected; // module value of the target after one block
};
std::ostream& operator<<(std::ostream& os, const OffsetRow& r)
{
    return os << "x=" << r.x << " right=" << r.right << " left=" << r.left;
}
const OffsetRow kOffsets[] = {
    {50, 50, -50, 125},    // rangeRightUp * x * 0.01
    {-40, 50, -50, 80},    // rangeLeftDown * x * -0.01
    {100, 200, -50, 200},  // clamped at the maximum
    {-100, 50, -200, 0},   // clamped at the minimum
    {0, 50, -50, 100},
};

BOOST_DATA_TEST_CASE(axisMovement_offsetsTheTargetWithinItsRange, boost::unit_test::data::make(kOffsets), r)
{
    XYFixture f;
    f.e.paraMan->setParam(f.e.idOf("PCore", "MT11"), static_cast<float>(f.cut), 44100, false);
    f.e.paraMan->setParam(f.e.idOf("PCore", "ML11"), r.right, 44100, false);
    f.e.paraMan->setParam(f.e.idOf("PCore", "MR11"), r.left, 44100, false);
    f.moveAxis("X_1", r.x);
    f.e.process(1);
    BOOST_TEST(std::fabs(f.fake->floatValue(0) - r.expected) < 1e-4f);
    BOOST_TEST(f.e.paraMan->getParameterValue(f.cut, false) == 100.0f); // the value itself stays
    BOOST_TEST(f.e.paraMan->getValueBlock()->status[f.cut] == -1);
}

BOOST_FIXTURE_TEST_CASE(twoSlotsOnOneTarget_addTheirOffsets, XYFixture)
{
    e.paraMan->setParam(e.idOf("PCore", "MT11"), static_cast<float>(cut), 44100, false);
    e.paraMan->setParam(e.idOf("PCore", "MT21"), static_cast<float>(cut), 44100, false);
    moveAxis("X_1", 20); // +10
    moveAxis("Y_1", 40); // +20, through the second axis
    e.process(1);
    BOOST_TEST(std::fabs(fake->floatValue(0) - 130.0f) < 1e-4f);
    moveAxis("Y_1", 0);
    e.process(1);
    BOOST_TEST(std::fabs(fake->floatValue(0) - 110.0f) < 1e-4f);
}

BOOST_FIXTURE_TEST_CASE(nonFloatTarget_isRefusedAndReadsBackMinusOne, XYFixture)
{
    e.paraMan->setParam(e.idOf("PCore", "MT11"), static_cast<float>(integer), 44100, false);
    BOOST_TEST(param("MT11") == -1.0f);
    BOOST_TEST(e.paraMan->getXYAssignment(0, 0)->targetParam == -1);
}

BOOST_FIXTURE_TEST_CASE(unassigning_removesTheOffset, XYFixture)
{
    e.paraMan->setParam(e.idOf("PCore", "MT11"), static_cast<float>(cut), 44100, false);
    moveAxis("X_1", 50);
    e.process(1);
    e.paraMan->clearXYAssignments();
    e.process(1);
    BOOST_TEST(fake->floatValue(0) == 100.0f);
    BOOST_TEST(e.paraMan->getXYAssignment(0, 0)->targetParam == -1);
}

BOOST_FIXTURE_TEST_CASE(assignXY_recordsTheOffsetOfTheAxisTarget, XYFixture)
{
    moveAxis("X_1", 30);
    e.paraMan->assignXY(0, 0, cut);
    BOOST_TEST(std::fabs(e.paraMan->getXYAssignment(0, 0)->offset - 15.0f) < 1e-4f);
    e.paraMan->assignXY(0, 0, -2); // keeps the target
    BOOST_TEST(e.paraMan->getXYAssignment(0, 0)->targetParam == cut);
}

BOOST_AUTO_TEST_SUITE_END()
