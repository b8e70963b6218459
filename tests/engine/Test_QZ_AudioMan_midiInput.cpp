// Short MIDI messages and controllers turned into the manager's chain events.
#include "AudioManTestSupport.h"

#include "QZ_Types.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <vector>

using namespace AudioManTest;

BOOST_AUTO_TEST_SUITE(audioManMidiInput)

namespace
{
// One recorded handleMidiEvent call, without its timestamp. The two values depend on type: a note
// gives its key and raw velocity, a controller its number and scaled value.
struct ChainEvent
{
    int type;
    int id;
    float value1;
    float value2;
};

// The override stores events instead of running the manager's own handling, so the tests see
// exactly what was sent and in which order.
class EventAudioMan : public TestAudioMan
{
public:
    void handleMidiEvent(int type, int id, float value1, float value2, unsigned /*timestamp*/) override
    {
        events.push_back({type, id, value1, value2});
    }
    std::vector<ChainEvent> events;
};

// One row of input and expected result. The fields from type on are compared only when events is
// not 0, so rows without an event leave them at 0.
struct BytesCase
{
    unsigned char bytes[3];
    int consumed;
    int events;
    int type;
    int id;
    float value1;
    float value2;
};

std::ostream& operator<<(std::ostream& out, const BytesCase& c)
{
    return out << std::hex << int(c.bytes[0]) << " " << int(c.bytes[1]) << " " << int(c.bytes[2]);
}

// The low four bits of the status byte become id. A note-off turns into a type 0 event with value2
// 0, whatever its release velocity. Pitch bend joins two 7-bit halves, low half first: 0x00 0x40
// is 64 * 128 = 8192, the centre, giving 0, and 0x7F 0x7F is 16383, giving 8191 / 8192. Channel
// pressure has no key, so value1 is -1.
const BytesCase kBytesCases[] = {
    {{0xF8, 0, 0}, 0, 0, 0, 0, 0, 0},
    {{0x40, 0x40, 0}, 0, 0, 0, 0, 0, 0},
    {{0xC5, 3, 0}, 2, 0, 0, 0, 0, 0},
    {{0x92, 60, 100}, 3, 1, 0, 2, 60, 100},
    {{0x92, 60, 0}, 3, 1, 0, 2, 60, 0},
    {{0x81, 60, 64}, 3, 1, 0, 1, 60, 0},
    {{0xA0, 60, 127}, 3, 1, 4, 0, 60, 1.0f},
    {{0xD3, 127, 0}, 2, 1, 4, 3, -1.0f, 1.0f},
    {{0xE0, 0x00, 0x40}, 3, 1, 2, 0, 0, 0.0f},
    {{0xE0, 0x7F, 0x7F}, 3, 1, 2, 0, 0, 8191.0f / 8192.0f},
    {{0xE0, 0x00, 0x00}, 3, 1, 2, 0, 0, -1.0f},
    {{0xB4, 74, 127}, 3, 1, 1, 4, 74, 1.0f},
};
} // namespace

BOOST_DATA_TEST_CASE(shortMessages_becomeChainEvents, boost::unit_test::data::make(kBytesCases), c)
{
    // Declared before the manager, so the capture exists for the manager's whole life.
    TraceCapture trace;
    EventAudioMan man;
    BOOST_TEST(man.receiveMidiBytes(c.bytes, 0) == c.consumed);
    // Required rather than just tested, because events[0] is read below.
    BOOST_TEST_REQUIRE(static_cast<int>(man.events.size()) == c.events);
    if (c.events)
    {
        const ChainEvent& e = man.events[0];
        BOOST_TEST(e.type == c.type);
        BOOST_TEST(e.id == c.id);
        BOOST_TEST(e.value1 == c.value1);
        BOOST_TEST(e.value2 == c.value2, boost::test_tools::tolerance(1e-6f));
    }
}

// Controller 1 sends two events, the type 3 one first. In the second, value1 is the controller
// number, which also happens to be 1.
BOOST_AUTO_TEST_CASE(modWheel_givesTheWheelAndTheControllerEvent)
{
    TraceCapture trace;
    EventAudioMan man;
    man.handleMidiController(0, 1, 127, 0);
    BOOST_TEST_REQUIRE(man.events.size() == 2u);
    BOOST_TEST(man.events[0].type == 3);
    BOOST_TEST(man.events[0].value1 == 1.0f);
    BOOST_TEST(man.events[0].value2 == 1.0f, boost::test_tools::tolerance(1e-6f));
    BOOST_TEST(man.events[1].type == 1);
    BOOST_TEST(man.events[1].value1 == 1.0f);
    BOOST_TEST(man.events[1].value2 == 1.0f, boost::test_tools::tolerance(1e-6f));
}

BOOST_AUTO_TEST_CASE(bankSelect_onlyStoresTheBank)
{
    TraceCapture trace;
    EventAudioMan man;
    man.handleMidiController(0, 0, 5, 0);
    BOOST_TEST(man.events.empty());
    BOOST_TEST(man.getCurrentMidiBank() == 5);
    BOOST_TEST(trace.contains("MidiBankSelect 5"));
}

// Here 100 stays 100.0f, where an ordinary controller would be scaled to 100 / 127.
BOOST_AUTO_TEST_CASE(sustainAndAllNotesOff_keepTheirRawValues)
{
    TraceCapture trace;
    EventAudioMan man;
    man.handleMidiController(2, 64, 100, 0);
    man.handleMidiController(2, 123, 0, 0);
    BOOST_TEST_REQUIRE(man.events.size() == 2u);
    BOOST_TEST(man.events[0].type == 8);
    BOOST_TEST(man.events[0].value1 == 64.0f);
    BOOST_TEST(man.events[0].value2 == 100.0f);
    BOOST_TEST(man.events[1].type == 6);
    BOOST_TEST(man.events[1].value1 == 123.0f);
}

BOOST_AUTO_TEST_CASE(currentPage_setsThePageParameterAndTellsTheHost)
{
    TraceCapture trace;
    TestAudioMan man;
    HostLog host;
    man.setHostCallback(&HostLog::callback, &host);
    man.initialize();
    const QZ_ParameterInfo* page = man.findParameter("PCore", "PAGE");
    BOOST_TEST_REQUIRE(page);
    man.setCurrentPage(3);
    BOOST_TEST(man.getCurrentPage() == 3);
    BOOST_TEST(man.getParameterValue(page->ParamID, false) == 3.0f);
    // The checks count from the end of the log, since initialize already ran with the callback set
    // and may have logged calls.
    BOOST_TEST_REQUIRE(host.calls.size() >= 2u);
    BOOST_TEST(host.calls[host.calls.size() - 2].first == 1);
    BOOST_TEST(host.calls[host.calls.size() - 2].second == page->ParamID);
    BOOST_TEST(host.calls.back().first == 0);
    BOOST_TEST(host.calls.back().second == 3);
    host.calls.clear();
    // Setting the page that is already current must not reach the host again.
    man.setCurrentPage(3);
    BOOST_TEST(host.calls.empty());
}

BOOST_AUTO_TEST_SUITE_END()
