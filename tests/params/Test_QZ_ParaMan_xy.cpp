// XY assignments: slot ranges, target offsets by axis movement, refused targets and unassigning.
#include "FakeEngine.h"
#include "QZ_ParaMan.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cmath>
#include <cstring>
#include <string>

// Sets XY slots through parameter records, a chunk or assignXY(), moves axes and checks what
// reaches the target. A slot needs its target first, since that sets the limits of its two ranges;
// axis movement then becomes an offset which the fake module sees after process(). The offset is
// kept apart from the target's own value, so removing it restores the old sound value. The later
// cases cover targets that could feed back into the core or into the assignment itself.
BOOST_AUTO_TEST_SUITE(paraManXY)

namespace
{
// Two axes ("X_1", "Y_1") with one slot each; a fake module with a float target and an
// integer that may not be a target.
struct XYFixture
{
    // Ids are looked up by name after build(), because the core's record count need not be the one
    // of an engine without axes.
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

    // Declared first, as the engine has to exist before the constructor body adds the module to
    // it.
    FakeEngine e;
    FakeModule* fake = nullptr;
    int cut = -1;
    int integer = -1;
};
} // namespace

// Record names count axis and slot from 1, getXYAssignment() from 0, so MT11 is slot (0, 0). Cut
// runs from 0 to 200, and its span of 200 becomes the upper limit of ML11 and, negated, the lower
// limit of MR11.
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
// Cut starts at 100. Row one gives 100 + 50 * 50 * 0.01 = 125, row two 100 + (-50 * -40 * -0.01) =
// 80. Row three would reach 300 and row four -100, so they end at the limits 200 and 0.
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
    // The target is set before the ranges, because assigning it changes the limits that ML11 and
    // MR11 are held to.
    f.e.paraMan->setParam(f.e.idOf("PCore", "MT11"), static_cast<float>(f.cut), 44100, false);
    f.e.paraMan->setParam(f.e.idOf("PCore", "ML11"), r.right, 44100, false);
    f.e.paraMan->setParam(f.e.idOf("PCore", "MR11"), r.left, 44100, false);
    f.moveAxis("X_1", r.x);
    // The module sees the offset value once a block has been processed.
    f.e.process(1);
    BOOST_TEST(std::fabs(f.fake->floatValue(0) - r.expected) < 1e-4f);
    BOOST_TEST(f.e.paraMan->getParameterValue(f.cut, false) == 100.0f); // the value itself stays
    BOOST_TEST(f.e.paraMan->getValueBlock()->status[f.cut] == -1);
}

// MT21 is the first slot of the second axis. With the ranges left at their defaults of 50, 20
// gives 20 * 50 * 0.01 = 10 and 40 gives 20, so Cut reaches 130. Moving Y_1 back to 0 takes away
// only its own share and leaves 110.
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

// The record must not keep the refused id: it reads back -1, in agreement with the assignment, so
// that nothing shows a target that is not steered.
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
    // A further block is needed for the module to return to the plain value. The comparison is
    // exact, so no remainder of the offset may stay.
    e.process(1);
    BOOST_TEST(fake->floatValue(0) == 100.0f);
    BOOST_TEST(e.paraMan->getXYAssignment(0, 0)->targetParam == -1);
}

// The axis is moved before the slot has a target, and the assignment alone works out the offset:
// 30 * 50 * 0.01 = 15, without a processed block.
BOOST_FIXTURE_TEST_CASE(assignXY_recordsTheOffsetOfTheAxisTarget, XYFixture)
{
    moveAxis("X_1", 30);
    e.paraMan->assignXY(0, 0, cut);
    BOOST_TEST(std::fabs(e.paraMan->getXYAssignment(0, 0)->offset - 15.0f) < 1e-4f);
    // -2 leaves the target as it is, in contrast to -1, which clears it.
    e.paraMan->assignXY(0, 0, -2); // keeps the target
    BOOST_TEST(e.paraMan->getXYAssignment(0, 0)->targetParam == cut);
}

namespace
{
// Every record of the core's XY block; none of them may become a slot's target.
const char* const kXYBlockRecords[] = {"X_1", "Y_1", "MT11", "ML11", "MR11", "MT21", "ML21", "MR21"};
} // namespace

BOOST_DATA_TEST_CASE(targetInsideTheCoreXYBlock_isRefusedAndCannotLoop, boost::unit_test::data::make(kXYBlockRecords),
                     record)
{
    XYFixture f;
    // Opened after the fixture is built, so it holds only messages from the assignment onwards.
    TraceLog log;
    // The slot set below is MT21, so the list includes the slot's own target and range records.
    // Steering those would let a slot change the very values its offset is computed from.
    const int target = f.e.idOf("PCore", record);
    f.e.paraMan->setParam(f.e.idOf("PCore", "MT21"), static_cast<float>(target), 44100, false);
    BOOST_TEST(f.param("MT21") == -1.0f);
    BOOST_TEST(f.e.paraMan->getXYAssignment(1, 0)->targetParam == -1);
    BOOST_TEST(log.contains("WARNING! XY slot 21 can not steer parameter " + std::to_string(target)));
    // Changing the slot's own range records ends.
    f.e.paraMan->setParam(f.e.idOf("PCore", "MR21"), -20.0f, 44100, false);
    f.e.paraMan->setParam(f.e.idOf("PCore", "ML21"), 20.0f, 44100, false);
    BOOST_TEST(f.param("MR21") == -20.0f);
}

// Restoring a chunk is a second way to set a slot's target, and it has to refuse the same ids as
// setParam().
BOOST_FIXTURE_TEST_CASE(chunkRecordAimingASlotAtItsRange_isRefused, XYFixture)
{
    TraceLog log;
    const int slotTarget = e.idOf("PCore", "MT21");
    const int range = e.idOf("PCore", "MR21");
    const float value = static_cast<float>(range);
    // The id goes into bytes 2 and 3, low byte first, and the float into bytes 4 to 7. The last
    // four bytes stay zero.
    unsigned char chunk[12] = {4, 0, static_cast<unsigned char>(slotTarget & 0xFF),
                               static_cast<unsigned char>(slotTarget >> 8)};
    std::memcpy(chunk + 4, &value, 4);
    e.paraMan->setParameterChunk(chunk, sizeof chunk);
    BOOST_TEST(param("MT21") == -1.0f);
    e.paraMan->setParam(range, -10.0f, 44100, false);
    BOOST_TEST(param("MR21") == -10.0f);
}

// A refused assignXY() leaves the earlier target in place, whereas a refused value set through the
// MT record reads back as -1. The three attempts are a core XY record, an integer parameter and an
// id far beyond the table.
BOOST_FIXTURE_TEST_CASE(assignXY_refusesATargetItMayNotSteerAndKeepsTheSlot, XYFixture)
{
    TraceLog log;
    e.paraMan->assignXY(0, 0, cut);
    e.paraMan->assignXY(0, 0, e.idOf("PCore", "ML11"));
    e.paraMan->assignXY(0, 0, integer);
    e.paraMan->assignXY(0, 0, 100000);
    BOOST_TEST(e.paraMan->getXYAssignment(0, 0)->targetParam == cut);
    BOOST_TEST(log.contains("WARNING! XY slot 11 can not steer parameter 100000"));
}

BOOST_AUTO_TEST_CASE(targetWhoseModuleAssignsAgain_doesNotReenterTheSlot)
{
    FakeEngine e(2, 1, 0);
    FakeModule* fake = e.addModule("FAK1: Fake1", {{makeRecord("Cut", k_float, 0, 200, 100, 0x8), false}});
    e.build();
    const int cut = e.idOf("FAK1", "Cut");
    int calls = 0;
    // Installed after build(), so that applying the defaults is not counted. The handler assigns
    // the same slot from inside the notification; the limit of 1000 ends the recursion should the
    // slot be entered again.
    fake->onChange = [&](int) {
        if (++calls < 1000)
            e.paraMan->assignXY(0, 0, cut);
    };
    e.paraMan->assignXY(0, 0, cut);
    // The nested call returns without notifying the module a second time.
    BOOST_TEST(calls == 1);
    BOOST_TEST(e.paraMan->getXYAssignment(0, 0)->targetParam == cut);
    // Once the assignment has returned, the slot can be assigned again.
    fake->onChange = nullptr;
    e.paraMan->assignXY(0, 0, -1);
    BOOST_TEST(e.paraMan->getXYAssignment(0, 0)->targetParam == -1);
}

// The core's own MM records are refused as targets of MMT2, whether they carry its number, as MMD2
// does, or another one. The name is passed as message, so a failure tells which record was
// accepted.
BOOST_AUTO_TEST_CASE(matrixTargetOnTheCoreOwnDepths_isRefused)
{
    FakeEngine e(0, 0, 2);
    e.addModule("FAK1: Fake1", {{makeRecord("Cut", k_float, 0, 200, 100, 0x8), true}});
    e.build();
    for (const char* own : {"MMD1", "MMVD1", "MMD2"})
    {
        e.paraMan->setParam(e.idOf("PCore", "MMT2"), static_cast<float>(e.idOf("PCore", own)), 44100, true);
        BOOST_TEST(e.paraMan->getParameterValue(e.idOf("PCore", "MMT2"), false) == -1.0f, own);
    }
}

BOOST_AUTO_TEST_SUITE_END()
