// MIDI event serialisation: the fixed layout, round trips, foreign tags, truncation and bad streams.
#include "TestSupport.h"
#include "QZ_MidiEvent.h"
#include "QZ_Serialization.h"

#include <boost/test/unit_test.hpp>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>

namespace
{
// Six four-byte words, each with its lowest byte first: 999 is 0x3e7, so it is stored as e7 03 00
// 00, and 60.0f is 0x42700000, stored as 00 00 70 42. The first word is the tag that deserialize
// looks at before it takes the other five.
const unsigned char kNoteBytes[24] = {
    0xe7, 0x03, 0x00, 0x00, // 999
    0x00, 0x00, 0x00, 0x00, // type 0
    0x01, 0x00, 0x00, 0x00, // id 1
    0x00, 0x00, 0x70, 0x42, // 60.0f
    0x00, 0x00, 0x00, 0x3f, // 0.5f
    0x80, 0x00, 0x00, 0x00, // 128
};

// The size is passed on because the data holds zero bytes; building the string from the pointer
// alone would end it after e7 03.
std::string bytes(const unsigned char* data, std::size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

// The floats are compared as bytes, so -0.0f and 0.0f count as different, which == would hide.
bool sameFields(const QZ_MidiEvent& a, const QZ_MidiEvent& b)
{
    return a.type == b.type && a.id == b.id && std::memcmp(&a.field1, &b.field1, 4) == 0 &&
           std::memcmp(&a.field2, &b.field2, 4) == 0 && a.timestamp == b.timestamp;
}

// Searching backwards from position 0 can only match at the very start, so this is a prefix test.
// The place named between prefix and expression is not compared.
bool isGoodAssertion(const std::string& thrown)
{
    return thrown.rfind("Assert failed at ", 0) == 0 && TestSupport::endsWith(thrown, ": \"s.good()\"");
}

// A stream of events whose reads this fixture checks against a sentinel event.
struct Reader
{
    // Both start with equal values that differ from those in kNoteBytes, so a field that
    // deserialize overwrites no longer matches the sentinel.
    QZ_MidiEvent event{7, 3, -1.0f, 2.0f, 42};
    const QZ_MidiEvent sentinel{7, 3, -1.0f, 2.0f, 42};
};
} // namespace

BOOST_AUTO_TEST_SUITE(QZ_Serialization_)

BOOST_AUTO_TEST_CASE(midiEvent_serialisesToItsFixedLayout)
{
    QZ_MidiEvent event(0, 1, 60.0f, 0.5f, 128);
    std::ostringstream out;
    BOOST_TEST(&event.serialize(out) == &out);
    BOOST_TEST(out.str() == bytes(kNoteBytes, sizeof kNoteBytes));
    BOOST_TEST(event.getSerializedSize() == 24);
}

BOOST_AUTO_TEST_CASE(midiEvent_roundTripsEveryFieldBitForBit)
{
    // Each value can expose a lossy path: -5 needs its sign, -0.0f equals 0.0f under ==, 1e-42f is
    // a denormal, and 0xFFFFFFFF needs all 32 bits.
    QZ_MidiEvent written(7, -5, -0.0f, 1e-42f, 0xFFFFFFFFu);
    std::stringstream stream;
    written.serialize(stream);
    // With two records in a row, the second read only succeeds if the first consumed exactly its
    // own 24 bytes.
    written.serialize(stream);
    QZ_MidiEvent first, second;
    first.deserialize(stream);
    second.deserialize(stream);
    BOOST_TEST(sameFields(first, written));
    BOOST_TEST(sameFields(second, written));
}

BOOST_FIXTURE_TEST_CASE(midiEvent_skipsARecordWithAForeignTag, Reader)
{
    std::string data = bytes(kNoteBytes, sizeof kNoteBytes);
    // Changing the low byte turns 0x3e7 into 0x360 and leaves the rest of the record well formed.
    data[0] = char(0x60); // 864
    std::istringstream in(data);
    event.deserialize(in);
    BOOST_TEST(sameFields(event, sentinel));
    // Only the four tag bytes are consumed and nothing is thrown; the other 20 bytes stay in the
    // stream.
    BOOST_TEST(in.tellg() == 4);
}

BOOST_FIXTURE_TEST_CASE(midiEvent_truncatedRecordThrowsAndKeepsUnreadFields, Reader)
{
    // Ten bytes hold the tag, the type and half of the id. The id read therefore fails, and the
    // fields after it are never reached.
    std::istringstream in(bytes(kNoteBytes, 10));
    const std::string thrown = TestSupport::thrownText([&] { event.deserialize(in); });
    BOOST_TEST(isGoodAssertion(thrown), thrown);
    BOOST_TEST(event.type == 0); // read before the stream ran out
    BOOST_TEST(event.id == sentinel.id);
    BOOST_TEST(event.field1 == sentinel.field1);
    BOOST_TEST(event.timestamp == sentinel.timestamp);
}

BOOST_FIXTURE_TEST_CASE(midiEvent_emptyStreamThrowsBeforeTouchingTheEvent, Reader)
{
    std::istringstream in;
    const std::string thrown = TestSupport::thrownText([&] { event.deserialize(in); });
    BOOST_TEST(isGoodAssertion(thrown), thrown);
    BOOST_TEST(sameFields(event, sentinel));
}

BOOST_AUTO_TEST_CASE(write_toABadStreamThrowsAndWritesNothing)
{
    std::ostringstream out;
    // The stream is bad before the call, so the check has to come ahead of the write for the
    // output to stay empty.
    out.setstate(std::ios::failbit);
    const std::string thrown = TestSupport::thrownText([&] { QZ_Serialization::writeUInt(out, 5u); });
    BOOST_TEST(isGoodAssertion(thrown), thrown);
    BOOST_TEST(out.str().empty());
}

BOOST_AUTO_TEST_CASE(values_chainAndKeepTheirBits)
{
    std::stringstream stream;
    // The inner call runs first and returns its stream, so -2 precedes the float; the reads nest
    // the same way.
    QZ_Serialization::writeFloat(QZ_Serialization::writeInt(stream, -2), -0.0f);
    std::int32_t i = 0;
    float f = 1.0f;
    QZ_Serialization::readFloat(QZ_Serialization::readInt(stream, i), f);
    BOOST_TEST(i == -2);
    // The sign bit is tested separately because -0.0f == 0.0f holds for either zero.
    BOOST_TEST(std::signbit(f));
    BOOST_TEST(f == 0.0f);
}

BOOST_AUTO_TEST_SUITE_END()
