// InterCom messages: formatting and splitting, the ring, and posting while the pump works.
#include "TestSupport.h"
#include "PreferenceTestSupport.h"
#include "QZ_InterCom.h"
#include "QZ_Types.h"
#include "SmartEnum.h"
#include "TraceCapture.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using PreferenceTest::PreferenceEngine;

namespace
{
// One message and the parts expected from it. Addressees and subject are given as they look after
// cutting to 31 characters, the body uncut, because the test shortens it to its own buffer.
struct SplitRow
{
    std::string text;
    std::vector<std::string> addressees;
    std::string subject;
    std::string body;
};
std::ostream& operator<<(std::ostream& os, const SplitRow& row)
{
    return os << row.text;
}

// Names and subjects go into 32-byte buffers: 31 characters fit with the terminator, 40 have to be
// cut.
const std::string k40(40, 's');
const std::string k31(31, 's');

// "\@" opens the addressees, "\#" the subject and "\+" the body. Text without these markers is all
// body, even if it contains another backslash, and of ten addressees the first eight are kept.
const SplitRow kSplitRows[] = {
    {"\\@AudioMan,PCore\\#S\\+B", {"AudioMan", "PCore"}, "S", "B"},
    {"no markers \\x here", {}, "", "no markers \\x here"},
    {"\\@" + std::string(40, 'a') + "\\#" + k40 + "\\+b", {std::string(31, 'a')}, k31, "b"},
    {"\\@1,2,3,4,5,6,7,8,9,10\\#S\\+B", {"1", "2", "3", "4", "5", "6", "7", "8"}, "S", "B"},
};

} // namespace

BOOST_AUTO_TEST_SUITE(interCom)

BOOST_AUTO_TEST_CASE(formatMessage_joinsTheThreePartsWithMarkers)
{
    char text[64];
    QZ_InterCom::formatMessage(text, sizeof text, "AudioMan,M", "S", "B");
    BOOST_TEST(std::string(text) == "\\@AudioMan,M\\#S\\+B");
    // The full text would have 16 characters. A size of 8 leaves 7 and the terminator.
    QZ_InterCom::formatMessage(text, 8, "AudioMan", "S", "B");
    BOOST_TEST(std::strlen(text) == 7u);
}

BOOST_DATA_TEST_CASE(splitMessage_staysWithinItsBuffers, boost::unit_test::data::make(kSplitRows), row)
{
    char addressees[8][32];
    char subject[32];
    char body[16];
    const int count = QZ_InterCom::splitMessage(addressees, subject, body, row.text.c_str(),
                                                static_cast<int>(row.text.size()) + 1, sizeof body);
    // Stops the test on a wrong count, since the loop below uses it to index the expected names.
    BOOST_TEST_REQUIRE(count == static_cast<int>(row.addressees.size()));
    for (int a = 0; a < count; ++a)
        BOOST_TEST(std::string(addressees[a]) == row.addressees[a]);
    BOOST_TEST(std::string(subject) == row.subject);
    BOOST_TEST(std::string(body) == row.body.substr(0, 15));
}

BOOST_AUTO_TEST_CASE(checkMessage_refusesSubjectsOf32Characters)
{
    TraceCapture trace;
    BOOST_TEST(QZ_InterCom::checkMessage("ViewMan", k31.c_str()));
    BOOST_TEST(!QZ_InterCom::checkMessage("ViewMan", (k31 + "x").c_str()));
    // Nine addressees are refused here, while splitMessage takes the first eight of a longer list.
    BOOST_TEST(!QZ_InterCom::checkMessage("1,2,3,4,5,6,7,8,9", "S"));
}

BOOST_AUTO_TEST_CASE(constructor_assertsRoomForTheLongestHeader)
{
    FakeAudioMan man;
    const std::string thrown = TestSupport::thrownText([&] { QZ_InterComObject tooSmall(&man, "iCom", 4, 416); });
    // The expected text contains a line number, so moving that assertion within QZ_InterCom means
    // changing it here too.
    BOOST_TEST(thrown.find("QZ_InterCom line 36") != std::string::npos);
}

BOOST_AUTO_TEST_CASE(parameterInfo_reportsTheRingShape)
{
    FakeAudioMan man;
    QZ_InterComObject intercom(&man, "iCom", 64, 512);
    // Messages of 512 bytes hold 511 characters and the terminator. Port 2 reports the number of
    // ring places, and there is no port 3.
    BOOST_TEST(intercom.getParameterInfo(1)->maxValue == 511.0f);
    BOOST_TEST(intercom.getParameterInfo(0)->maxValue == 511.0f);
    BOOST_TEST(intercom.getParameterInfo(2)->maxValue == 64.0f);
    BOOST_TEST(intercom.getParameterInfo(3) == nullptr);
    BOOST_TEST(std::string(intercom.getParameterInfo(0)->shortName) == "iMSG");
}

BOOST_AUTO_TEST_CASE(ring_firstPostLandsInSlot1_andA65thPostDropsTheOldest)
{
    TraceCapture trace;
    FakeAudioMan man;
    QZ_InterComObject intercom(&man, "iCom", 64, 512);
    // Deferred because posts made while the mutex is held would not go straight into the ring. It
    // is locked below, before a text is read.
    boost::mutex::scoped_lock lock(QZ_InterComObject::getMutex(), boost::defer_lock);
    BOOST_TEST(intercom.getParameterData(1) == nullptr);
    BOOST_TEST(intercom.getReadIndex() == 0);
    intercom.postMessage("ViewMan", "S", "1");
    // Both indices start at 0 and the first post moves the write index to 1, so slot 0 is not the
    // first one filled.
    BOOST_TEST(intercom.getWriteIndex() == 1);
    for (int i = 2; i <= 64; ++i)
        intercom.postMessage("ViewMan", "S", std::to_string(i).c_str());
    BOOST_TEST(intercom.getNumMessagesQueued() == 64.0f);
    BOOST_TEST(!trace.contains("numMessagesQueued >= maxNumMessages"));
    // The ring holds "1" to "64" without complaint. This post pushes out "1", so the count stays
    // at 64 and "2" is the next text to be read.
    intercom.postMessage("ViewMan", "S", "65");
    BOOST_TEST(trace.contains("numMessagesQueued >= maxNumMessages"));
    BOOST_TEST(intercom.getNumMessagesQueued() == 64.0f);
    lock.lock();
    BOOST_TEST(std::string(static_cast<const char*>(intercom.getParameterData(1))) == "\\@ViewMan\\#S\\+2");
}

BOOST_AUTO_TEST_CASE(post_whileThePumpHoldsTheMutex_waitsInTheHandOverUntilFlushed)
{
    FakeAudioMan man;
    QZ_InterComObject intercom(&man, "iCom", 64, 512);
    {
        // This thread plays the pump. A post that waited for the mutex would never return here, so
        // it has to put the text aside and leave the ring count at 0.
        boost::mutex::scoped_lock pump(QZ_InterComObject::getMutex());
        intercom.postMessage("ViewMan", "COM_LATENCY_EMERGENCY", "reset");
        BOOST_TEST(intercom.getNumMessagesQueued() == 0.0f);
    }
    // Must follow the block above, which releases the mutex at its end. Only then can the waiting
    // text move into the ring.
    intercom.flushPending();
    BOOST_TEST(intercom.getNumMessagesQueued() == 1.0f);
    boost::mutex::scoped_lock pump(QZ_InterComObject::getMutex());
    BOOST_TEST(std::string(static_cast<const char*>(intercom.getParameterData(1))) ==
               "\\@ViewMan\\#COM_LATENCY_EMERGENCY\\+reset");
}

// The pump takes texts while another thread posts, so posts go through the hand-over while
// the pump drains it; dropped texts are allowed, reordered ones are not.
BOOST_AUTO_TEST_CASE(post_whileThePumpTakes_keepsThePostingOrder)
{
    // Both threads trace (full ring, full hand-over): a sink that keeps nothing is safe for both.
    TraceCapture restoreAfterwards;
    QZ_Platform::setDebugSink([](const char*) {});
    FakeAudioMan man;
    QZ_InterComObject intercom(&man, "iCom", 64, 512);
    constexpr int kPosts = 50000;
    std::atomic<bool> done{false};
    std::thread poster([&] {
        char body[16];
        for (int i = 0; i < kPosts; ++i)
        {
            std::snprintf(body, sizeof body, "%d", i);
            intercom.postMessage("ViewMan", "SEQ", body);
        }
        done = true;
    });
    // Read and written by this thread alone, so no atomics are needed. Starting at -1 lets message
    // 0 count as in order.
    int last = -1;
    int outOfOrder = 0;
    auto takeAll = [&] {
        // Held for the whole drain, so the text pointer is used while the ring is locked. Each
        // read takes one message, and null ends the loop.
        boost::mutex::scoped_lock pump(QZ_InterComObject::getMutex());
        while (const char* text = static_cast<const char*>(intercom.getParameterData(1)))
        {
            const int value = std::atoi(std::strstr(text, "\\+") + 2);
            // Gaps are allowed: 5, 9, 10 counts nothing. 5, 9, 7 counts one, and so does the same
            // number twice.
            if (value <= last)
                ++outOfOrder;
            last = value;
        }
    };
    while (!done)
        takeAll();
    // Joining first makes sure the last post below comes after every post of the other thread.
    poster.join();
    // With nobody holding the mutex this one goes straight into the ring, after everything else.
    intercom.postMessage("ViewMan", "SEQ", std::to_string(kPosts).c_str());
    takeAll();
    BOOST_TEST(outOfOrder == 0);
    BOOST_TEST(last == kPosts);
}

BOOST_AUTO_TEST_CASE(dispatch_reachesTheAudioManagerThenTheNamedModule)
{
    PreferenceEngine setup("ICDispatch", 0x49430001);
    const char text[] = "\\@AudioMan,Osc,Nobody\\#COM_SET_AUDIO_PREF\\+SmoothMidiCtrls:SMOOTH";
    const int id = setup.engine.idOf("iCom", "iMSG");
    // Writing the text to the iMSG parameter dispatches it at once; the size includes the
    // terminator. The unknown addressee "Nobody" does not keep the others from getting it.
    setup.engine.paraMan->setParameterValueComplex(id, text, sizeof text);
    BOOST_TEST(setup.store->findPreference("SmoothMidiCtrls") == &MidiControlSmoothing::SMOOTH);
    BOOST_TEST(setup.engine.man.getSetting(4) == 2);
    BOOST_TEST(setup.osc->received == std::vector<std::string>{"COM_SET_AUDIO_PREF|SmoothMidiCtrls:SMOOTH"},
               boost::test_tools::per_element());
    // The current subject exists during a dispatch only and is null again afterwards.
    BOOST_TEST(setup.intercom->getCurrentSubject() == nullptr);
}

BOOST_AUTO_TEST_CASE(transmitPort_dispatchesNothing)
{
    PreferenceEngine setup("ICTransmit", 0x49430002);
    const char text[] = "\\@Osc\\#S\\+B";
    int port = 1;
    // The same kind of text on port 0 would be dispatched, as the next test does. Port 1 is the
    // one texts are read from.
    setup.intercom->setComplexParameter(&port, text, sizeof text);
    BOOST_TEST(setup.osc->received.empty());
}

BOOST_AUTO_TEST_CASE(requestAudioPref_answersTheViewManWithTheState)
{
    PreferenceEngine setup("ICRequest", 0x49430003);
    const char text[] = "\\@AudioMan\\#COM_REQUEST_AUDIO_PREF\\+BaseLatencyBuffer16";
    int port = 0;
    setup.intercom->setComplexParameter(&port, text, sizeof text);
    const std::vector<std::string> posted = setup.takeMessages();
    // A wrong count must end the test before posted[0] is read.
    BOOST_TEST_REQUIRE(posted.size() == 1u);
    // The answer is posted as a message to ViewMan whose body repeats the preference name,
    // followed by a colon and its state.
    BOOST_TEST(posted[0] == "\\@ViewMan\\#COM_AUDIO_PREF_STATE_REPORT\\+BaseLatencyBuffer16:YES");
}

BOOST_AUTO_TEST_SUITE_END()
