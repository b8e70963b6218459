// The MIDI module chain: mapping events, serialising them, and dispatching them along the chain.
#include "TraceCapture.h"

#include "MM_MidiModule.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <sstream>
#include <string>
#include <vector>

namespace bdata = boost::unit_test::data;

namespace
{
// Records what reaches it and passes everything on.
class Recorder : public MM_MidiModule
{
public:
    explicit Recorder(std::string inName) : name(std::move(inName)) {}
    void noteEvent(const NoteEvent& e) override
    {
        log.push_back(name + " note " + std::to_string(e.key));
        MM_MidiModule::noteEvent(e);
    }
    void controlEvent(const ControlEvent& e) override
    {
        log.push_back(name + " control " + std::to_string(e.control));
        MM_MidiModule::controlEvent(e);
    }
    void allNotesOff() override
    {
        log.push_back(name + " allNotesOff");
        MM_MidiModule::allNotesOff();
    }
    void sustainEvent(float value) override
    {
        log.push_back(name + " sustain " + std::to_string(value));
        MM_MidiModule::sustainEvent(value);
    }
    void typeTenEvent(float value1, int value2) override
    {
        log.push_back(name + " ten " + std::to_string(value2));
        MM_MidiModule::typeTenEvent(value1, value2);
    }
    std::string name;
    static inline std::vector<std::string> log;
};

std::string bytesOf(ControlEvent& e)
{
    std::ostringstream s;
    e.serialize(s);
    return s.str();
}

std::string serialized(std::int32_t a, std::int32_t b, float c, bool withFirst = true)
{
    std::string out;
    auto put = [&](const void* p) { out.append(static_cast<const char*>(p), 4); };
    if (withFirst)
        put(&a);
    put(&b);
    put(&c);
    return out;
}
} // namespace

BOOST_AUTO_TEST_SUITE(midiModuleChain)

struct ControlCase
{
    int type;
    float value1;
    int control;
};
std::ostream& operator<<(std::ostream& s, const ControlCase& c) { return s << c.type << "/" << c.value1; }
const ControlCase kControls[] = {{1, 74.0f, 74}, {1, 7.9f, 7}, {2, 0.0f, -1}, {3, 55.0f, 1},
                                 {4, 60.0f, 1160}, {4, -1.0f, 1099}, {1, 3.0e9f, 2147483647},
                                 // Keys far out of range pin instead of wrapping.
                                 {4, 3.0e9f, 2147483647}, {4, 2147482600.0f, 2147483647},
                                 {4, -3.0e9f, -2147483647 - 1 + 1100}};

BOOST_DATA_TEST_CASE(fromMidiEvent_mapsTheControlNumber, bdata::make(kControls), c)
{
    const ControlEvent e = ControlEvent::fromMidiEvent(QZ_MidiEvent(c.type, 3, c.value1, 0.5f, 0));
    BOOST_TEST(e.channel == 3);
    BOOST_TEST(e.control == c.control);
    BOOST_TEST(e.value == 0.5f);
}

BOOST_AUTO_TEST_CASE(fromMidiEvent_badTypeGivesTheMarkedEvent)
{
    TraceCapture log;
    const ControlEvent e = ControlEvent::fromMidiEvent(QZ_MidiEvent(7, 3, 74.0f, 0.5f, 0));
    BOOST_TEST(e.channel == -99);
    BOOST_TEST(e.control == 0);
    BOOST_TEST(e.value == 0.0f);
    BOOST_TEST(log.contains("ControlEvent fromMidiEvent(QZ_MidiEvent e) bad type: 7"));
}

BOOST_AUTO_TEST_CASE(serialize_writesTagControlValue)
{
    ControlEvent e = ControlEvent::fromMidiEvent(QZ_MidiEvent(1, 0, 74.0f, 0.5f, 0));
    BOOST_TEST(bytesOf(e) == serialized(864, 74, 0.5f));
    BOOST_TEST(e.getSerializedSize() == 12);
}

BOOST_AUTO_TEST_CASE(deserialize_readsBothForms)
{
    ControlEvent tagged;
    std::istringstream a(serialized(864, 74, 0.5f));
    tagged.deserialize(a);
    BOOST_TEST(tagged.control == 74);
    BOOST_TEST(tagged.value == 0.5f);

    ControlEvent old;
    std::istringstream b(serialized(0, 74, 0.5f, false));
    old.deserialize(b);
    BOOST_TEST(old.control == 74);
    BOOST_TEST(old.value == 0.5f);
}

BOOST_AUTO_TEST_CASE(deserialize_truncatedStreamThrows)
{
    TraceCapture log;
    ControlEvent e(0, 5, 0.25f);
    std::istringstream s(serialized(864, 74, 0.5f).substr(0, 6));
    BOOST_CHECK_THROW(e.deserialize(s), const char*);
}

BOOST_AUTO_TEST_CASE(allNotesOff_reachesTheSecondModuleTwice)
{
    Recorder a("A"), b("B");
    a.setNext(&b);
    b.setNext(MM_Null::instance());
    Recorder::log.clear();
    BOOST_TEST(!a.dispatch(QZ_MidiEvent(6, 0, 0.0f, 0.0f, 0)));
    const std::vector<std::string> want = {"A allNotesOff", "B allNotesOff", "B allNotesOff"};
    BOOST_TEST(Recorder::log == want, boost::test_tools::per_element());
}

BOOST_AUTO_TEST_CASE(dispatch_splitsEventsByType)
{
    TraceCapture log;
    Recorder a("A");
    a.setNext(MM_Null::instance());
    Recorder::log.clear();
    BOOST_TEST(a.dispatch(QZ_MidiEvent(0, 1, 60.0f, 0.8f, 0)));
    BOOST_TEST(a.dispatch(QZ_MidiEvent(0, 1, 128.0f, 0.8f, 0))); // dropped, still taken
    BOOST_TEST(a.dispatch(QZ_MidiEvent(0, 1, -2.0f, 0.8f, 0)));  // reported, delivered
    BOOST_TEST(a.dispatch(QZ_MidiEvent(1, 1, 74.0f, 0.5f, 0)));
    BOOST_TEST(a.dispatch(QZ_MidiEvent(8, 1, 0.0f, 1.0f, 0)));
    BOOST_TEST(a.dispatch(QZ_MidiEvent(10, 1, 0.0f, 3.7f, 0)));
    BOOST_TEST(!a.dispatch(QZ_MidiEvent(5, 1, 0.0f, 0.0f, 0))); // passed on to the end
    const std::vector<std::string> want = {"A note 60", "A note -2", "A control 74", "A sustain 1.000000", "A ten 3"};
    BOOST_TEST(Recorder::log == want, boost::test_tools::per_element());
    BOOST_TEST(log.contains("key -2 not in range 0-127"));
}

BOOST_AUTO_TEST_CASE(moduleWithoutNext_forwardsNothing)
{
    Recorder a("A");
    Recorder::log.clear();
    BOOST_TEST(!a.dispatch(QZ_MidiEvent(6, 0, 0.0f, 0.0f, 0)));
    BOOST_TEST(!a.dispatch(QZ_MidiEvent(12, 0, 0.0f, 0.0f, 0)));
    BOOST_TEST(Recorder::log.size() == 1u);
}

BOOST_AUTO_TEST_CASE(nullEnd_refusesSetNextAndLinksToItself)
{
    TraceCapture log;
    MM_Null end;
    BOOST_TEST(end.getNext() == &end);
    BOOST_TEST(MM_Null::instance()->getNext() == MM_Null::instance());
    BOOST_CHECK_THROW(end.setNext(nullptr), const char*);
    BOOST_TEST(log.contains("Assert failed at MM_MidiModule line 73: \"Can't setNext on null object!\""));
    BOOST_TEST(!end.dispatch(QZ_MidiEvent(0, 0, 60.0f, 1.0f, 0)));
}

BOOST_AUTO_TEST_SUITE_END()
