// The voice circuit's tuning: fine tune of older states and the voice section's table.
#include "FakeEngine.h"
#include "TraceCapture.h"

#include "QZ_ParaMan.h"
#include "QZ_VoiceCircuitMin.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

// Builds a small engine around one voice circuit and checks two things it does to the shared
// parameter table. The first case sets a fine tune, sends the load message with a revision, then
// reads the value and the trace; the second adds a child module before the build and looks up the
// ids the table gives out.
BOOST_AUTO_TEST_SUITE(voiceCircuitTuning)

namespace
{
struct RevisionRow
{
    int revision;
    float fineTune; // after the load ends
};
std::ostream& operator<<(std::ostream& os, const RevisionRow& r)
{
    return os << r.revision;
}
// The doubling covers revisions 1 to 2405, so the rows sit on both sides of each end: 10 becomes
// 20 at 1 and 2405, and stays 10 at 0, 2406 and -1.
const RevisionRow kRevisions[] = {{2405, 20.0f}, {1, 20.0f}, {2406, 10.0f}, {0, 10.0f}, {-1, 10.0f}};
} // namespace

BOOST_DATA_TEST_CASE(stateLoadOfAnOldRevision_doublesTheFineTune, boost::unit_test::data::make(kRevisions), r)
{
    FakeEngine engine;
    auto* vcc = new QZ_VoiceCircuitMin(&engine.man, "VCC: VoiceCircuit", 16, 1, 2, 2);
    vcc->useFullVoiceSection();
    engine.man.addModule(vcc);
    engine.build();
    const int id = engine.idOf("VCC", "FTun");
    BOOST_REQUIRE(id >= 0);
    engine.paraMan->setParameterValue(id, 10.0f, 44100.0f, true);
    TraceLog trace;
    vcc->receiveMessage(nullptr, 77, r.revision, nullptr);
    BOOST_TEST(engine.paraMan->getParameterValue(id, false) == r.fineTune);
    // The trace names the value before doubling, 10.00, and must be absent for rows that keep 10.
    BOOST_TEST(trace.contains("QZ_VoiceCircuitMin::receiveMessage setting TuningCents to 10.00") ==
               (r.fineTune == 20.0f));
}

BOOST_AUTO_TEST_CASE(voiceSection_joinsTheParameterTableWithItsSwitches)
{
    FakeEngine engine;
    auto* vcc = new QZ_VoiceCircuitMin(&engine.man, "VCC: VoiceCircuit", 16, 1, 2, 2);
    vcc->useFullVoiceSection();
    auto* osc = new FakeModule(&engine.man, "CSO1: Osc", {});
    osc->update(QZ_AudioObject::kSwitchable, 0, 1, 0, 0);
    vcc->addChild(osc);
    engine.man.addModule(vcc);
    engine.build();
    BOOST_TEST(engine.idOf("VCC", "KeyP") >= 0);
    const int id = engine.idOf("VCC", "#CSO1");
    BOOST_REQUIRE(id >= 0);
    BOOST_TEST(engine.info(id).defaultValue == 1.0f);
    // Pins the table's order: a parameter added between these two shifts the switch's id and fails
    // here.
    BOOST_TEST(engine.idOf("VCC", "Voices") + 29 == id);
}

BOOST_AUTO_TEST_SUITE_END()
