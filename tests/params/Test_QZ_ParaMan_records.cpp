// The core module's parameter records: their order, XY slot templates, the revision and host defaults.
#include "FakeEngine.h"
#include "QZ_ParaMan.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <string>

// Constructs the parameter manager on a fake audio manager with chosen numbers of axes, slots and
// matrix rows, and reads its records back by local index. No engine is built, so what is checked
// is the state the constructor leaves behind. Anything the constructor depends on or reports, such
// as the host name or the trace log, has to be set up before it runs. The last cases probe which
// dimensions it accepts.
BOOST_AUTO_TEST_SUITE(paraManRecords)

struct CoreRecordRow
{
    int axes, slots, matrix;
    int local;
    const char* shortName;
    const char* name;
    int type;
};
std::ostream& operator<<(std::ostream& os, const CoreRecordRow& r)
{
    return os << r.axes << "/" << r.slots << "/" << r.matrix << " #" << r.local << " " << r.shortName;
}

// Local order is one record per axis, then three per axis and slot (MT, ML, MR), two usage meters,
// five per matrix row, and the remaining core records from SBase on. With 4 axes and 2 slots, ML32
// is at 4 + 3 * 5 + 1 = 20: five triples precede axis 3, slot 2, and ML is second in its triple.
// With 2 matrix rows, MMVS2 is at 2 + 5 + 3 = 10 and SBase at 2 + 2 * 5 = 12.
const CoreRecordRow kCoreRecords[] = {
    {0, 0, 0, 0, "ModU1", "Mod usage1", k_meter},
    {0, 0, 0, 1, "ModU2", "Mod usage2", k_meter},
    {0, 0, 0, 2, "SBase", "SwingBase", k_integer},
    {0, 0, 0, 44, "0Instnc", "Do Not Save Instance", k_integer},
    {0, 0, 0, 41, "MetaCat", "MetaCatebories", k_complexText},
    {2, 1, 0, 0, "X_1", "X1", k_meta},
    {2, 1, 0, 1, "Y_1", "Y1", k_meta},
    {2, 1, 0, 2, "MT11", "XY1 TargetX1", k_reference},
    {2, 1, 0, 3, "ML11", "XY1 Right1", k_float},
    {2, 1, 0, 4, "MR11", "XY1 Left1", k_float},
    {2, 1, 0, 5, "MT21", "XY1 TargetY1", k_reference},
    {2, 1, 0, 6, "ML21", "XY1 Up1", k_float},
    {2, 1, 0, 7, "MR21", "XY1 Down1", k_float},
    {2, 1, 0, 8, "ModU1", "Mod usage1", k_meter},
    {4, 2, 0, 4 + 3 * 5 + 1, "ML32", "XY2 Right2", k_float},
    {0, 0, 2, 2, "MMT1", "Matrix1 Target", k_reference},
    {0, 0, 2, 10, "MMVS2", "Matrix2 ViaSrc", k_integer},
    {0, 0, 2, 12, "SBase", "SwingBase", k_integer},
};

BOOST_DATA_TEST_CASE(coreModule_declaresRecordsInLocalOrder, boost::unit_test::data::make(kCoreRecords), r)
{
    FakeAudioMan man;
    QZ_ParaMan paraMan(&man, r.axes, r.slots, r.matrix);
    // The formula adds the variable parts to 45 fixed records: 2 axes with 1 slot give (3 + 1) * 2
    // + 45 = 53.
    BOOST_TEST(paraMan.getNumParameters() == (3 * r.slots + 1) * r.axes + 5 * r.matrix + 45);
    const QZ_ParameterInfo* info = paraMan.getParameterInfo(r.local);
    // Stops the case on a null record, which the next checks would dereference.
    BOOST_REQUIRE(info);
    BOOST_TEST(std::string(info->shortName) == r.shortName);
    BOOST_TEST(std::string(info->name) == r.name);
    BOOST_TEST(info->type == r.type);
}

BOOST_AUTO_TEST_CASE(coreModule_answersOnlyDeclaredIndices)
{
    FakeAudioMan man;
    QZ_ParaMan paraMan(&man, 0, 0, 0);
    // With all dimensions zero there are 45 records, so 45 is the first index past the end.
    BOOST_TEST(paraMan.getParameterInfo(45) == nullptr);
    BOOST_TEST(paraMan.getParameterInfo(-1) == nullptr);
}

BOOST_AUTO_TEST_CASE(xySlotTemplates_carryTheirRangesAndFlags)
{
    FakeAudioMan man;
    QZ_ParaMan paraMan(&man, 2, 1, 0);
    const QZ_ParameterInfo target = *paraMan.getParameterInfo(2);
    BOOST_TEST(target.defaultValue == -1.0f);
    BOOST_TEST(target.flags == 0x10080);
    // Before any table is built, both the ParamID and the module index equal the local index.
    BOOST_TEST(target.ParamID == 2);
    BOOST_TEST(target.moduleParamIndex == 2);
    const QZ_ParameterInfo left = *paraMan.getParameterInfo(4);
    BOOST_TEST(left.defaultValue == -50.0f);
    BOOST_TEST(left.flags == 0x81);
}

BOOST_AUTO_TEST_CASE(revision_isTheSingleValue4598)
{
    FakeAudioMan man;
    QZ_ParaMan paraMan(&man, 0, 0, 0);
    // The 2 skips the usage meters, so the second number counts from SBase. Equal minimum, maximum
    // and default leave the parameter a single possible value.
    const QZ_ParameterInfo* rev = paraMan.getParameterInfo(2 + 21);
    BOOST_TEST(std::string(rev->shortName) == "Rev");
    BOOST_TEST(rev->minValue == 4598.0f);
    BOOST_TEST(rev->maxValue == 4598.0f);
    BOOST_TEST(rev->defaultValue == 4598.0f);
}

struct HostDefault
{
    const char* host;
    float channelLayout;
};
std::ostream& operator<<(std::ostream& os, const HostDefault& h)
{
    return os << h.host;
}
// "Live 11" gets the ordinary default, so the host name must match as a whole and not just by its
// beginning.
const HostDefault kHostDefaults[] = {{"Live", 2.0f}, {"Cubase", 0.0f}, {"Live 11", 0.0f}};

BOOST_DATA_TEST_CASE(channelLayoutDefault_followsTheHostName, boost::unit_test::data::make(kHostDefaults), h)
{
    FakeAudioMan man;
    // The name has to be set before the constructor runs, because the default is already fixed in
    // the record it declares.
    man.setHostName(h.host);
    QZ_ParaMan paraMan(&man, 0, 0, 0);
    BOOST_TEST(paraMan.getParameterInfo(2 + 16)->defaultValue == h.channelLayout);
}

BOOST_AUTO_TEST_CASE(presetFileName_startsAsInitialize)
{
    FakeAudioMan man;
    QZ_ParaMan paraMan(&man, 0, 0, 0);
    BOOST_TEST(std::string(static_cast<const char*>(paraMan.getParameterValuePointer(2 + 10))) == "initialize.zqp");
}

BOOST_AUTO_TEST_CASE(construction_tracesTheRevision)
{
    // The log must exist first, since the message is traced during construction.
    TraceLog log;
    FakeAudioMan man;
    QZ_ParaMan paraMan(&man, 0, 0, 0);
    BOOST_TEST(log.contains("Starting REVISION 4598"));
}

struct Dimensions
{
    int axes, slots;
};
std::ostream& operator<<(std::ostream& os, const Dimensions& d)
{
    return os << d.axes << "x" << d.slots;
}
// Each row breaks a limit that 8 axes with 8 slots, 64 pairs, just meets: 9 axes are refused even
// without slots, while 8 * 9 = 72 and 2 * 33 = 66 are too many pairs.
const Dimensions kTooLarge[] = {{9, 0}, {8, 9}, {2, 33}};

BOOST_DATA_TEST_CASE(construction_refusesMoreAxisStateThanExists, boost::unit_test::data::make(kTooLarge), d)
{
    FakeAudioMan man;
    // The constructor throws a plain C string, so a handler for std::exception would not catch it.
    BOOST_CHECK_THROW(QZ_ParaMan(&man, d.axes, d.slots, 0), const char*);
}

BOOST_AUTO_TEST_CASE(construction_acceptsTheLargestAxisState)
{
    FakeAudioMan man;
    BOOST_CHECK_NO_THROW(QZ_ParaMan(&man, 8, 8, 0));
}

BOOST_AUTO_TEST_SUITE_END()
