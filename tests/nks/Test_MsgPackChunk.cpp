// MessagePack chunks: the forms values are written in, setters and typed access of the wrong type.
#include "MsgPackChunk.h"
#include "NKS_formatString.h"
#include "NksTestSupport.h"
#include "ParameterAssignmetChunk.h"
#include "PluginInfoChunk.h"
#include "QZ_Exception.h"
#include "SoundInfoChunk.h"
#include "TestSupport.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <msgpack.hpp>

#include <climits>

using NksTest::hex;
using NksTest::messageOf;
using NksTest::Payload;
using NksTest::parseAll;
using NksTest::written;
using TestSupport::TraceCapture;

namespace
{
// The library's type error, as its what() reads.
const std::string kBadCast = msgpack::type_error().what();
} // namespace

// Checks how chunks turn typed properties into msgpack bytes and back, mostly through a single
// controller slot. A property is named by a definition object that belongs to a chunk family;
// setters and getters check it before they touch a value. Parsing looks keys up in that family and
// then validates, so a missing required property makes it throw. Malformed input splits into two
// errors: forbidden forms give the library's parse error, truncated or mistyped payloads its type
// error. The last cases cover stream ranges, large payloads and the text formatter.
BOOST_AUTO_TEST_SUITE(msgpack_chunk)

// The plug-in code is an int property: its forms show the writer's.
struct IntRow
{
    // Also serves as the row's printed name.
    std::int32_t value;
    const char* bytes;
};
std::ostream& operator<<(std::ostream& os, const IntRow& r)
{
    return os << r.value;
}
// The rows sit on both sides of the limits where the encoding grows. Non-negative values use the
// unsigned forms CC, CD and CE, negative ones D0, D1 and D2. For example, -32 still fits in the
// single byte E0, while -33 needs D0 and DF, since 256 - 33 = 223 = 0xDF.
const IntRow kIntRows[] = {
    {0, "00"},
    {127, "7F"},
    {128, "CC 80"},
    {255, "CC FF"},
    {256, "CD 01 00"},
    {65535, "CD FF FF"},
    {65536, "CE 00 01 00 00"},
    {INT_MAX, "CE 7F FF FF FF"},
    {-1, "FF"},
    {-32, "E0"},
    {-33, "D0 DF"},
    {-128, "D0 80"},
    {-129, "D1 FF 7F"},
    {-32768, "D1 80 00"},
    {-32769, "D2 FF FF 7F FF"},
    {INT_MIN, "D2 80 00 00 00"},
};

BOOST_DATA_TEST_CASE(intValue_takesTheShortestForm, boost::unit_test::data::make(kIntRows), row)
{
    PluginInfoChunk chunk;
    chunk.setIntValue(&PluginInfoChunkProperty::VST_MAGIC, row.value);
    // 0x81, "VST.magic" as A9 and its nine letters, then the value.
    BOOST_TEST(hex(written(chunk)) == std::string("81 A9 56 53 54 2E 6D 61 67 69 63 ") + row.bytes);

    PluginInfoChunk again;
    BOOST_TEST(parseAll(again, written(chunk)) == true);
    // The read side has to bring all these widths back to the same int, sign included.
    BOOST_TEST(again.getIntProperty(&PluginInfoChunkProperty::VST_MAGIC) == row.value);
}

struct StringRow
{
    std::size_t length;
    const char* header;
};
std::ostream& operator<<(std::ostream& os, const StringRow& r)
{
    return os << r.length;
}
// Lengths up to 31 are held in the first byte: 0xA0 + 31 = 0xBF. From 32 on the 16-bit form DA is
// used, even where one length byte would do, because reading refuses the 8-bit form D9. Above
// 65535 the 32-bit form DB takes over.
const StringRow kStringRows[] = {
    {0, "A0"}, {31, "BF"}, {32, "DA 00 20"}, {255, "DA 00 FF"}, {256, "DA 01 00"}, {65535, "DA FF FF"}, {65536, "DB 00 01 00 00"},
};

BOOST_DATA_TEST_CASE(stringValue_neverTakesTheEightBitLengthForm, boost::unit_test::data::make(kStringRows), row)
{
    ParameterAssignmetChunk slot;
    slot.setStringValue(&ParameterAssignmetChunkProperty::NAME, std::string(row.length, 'x'));
    const std::string bytes = written(slot);
    // 0x81, "name" as A4 6E 61 6D 65, then the value's header.
    const std::string head = hex(bytes.substr(6, 5)).substr(0, std::string(row.header).size());
    BOOST_TEST(head == row.header);

    ParameterAssignmetChunk again;
    // Parsing needs a name, and the row of length 0 shows that an empty one counts as set.
    BOOST_TEST(parseAll(again, bytes) == true);
    BOOST_TEST(again.getStringProperty(&ParameterAssignmetChunkProperty::NAME).size() == row.length);
}

BOOST_AUTO_TEST_CASE(boolValues_writeC3AndC2)
{
    ParameterAssignmetChunk slot;
    slot.setBoolValue(&ParameterAssignmetChunkProperty::VFLAG, true);
    slot.setBoolValue(&ParameterAssignmetChunkProperty::AUTONAME, false);
    // vflag was set first, yet autoname is written first. The slot has no name, so writing doesn't
    // insist on the required properties that parsing checks.
    BOOST_TEST(written(slot) == Payload().byte(0x82).str("autoname").byte(0xC2).str("vflag").byte(0xC3).bytes);
}

BOOST_AUTO_TEST_CASE(setters_refuseNullAndForeignDefinitions)
{
    SoundInfoChunk chunk;
    BOOST_TEST(messageOf<ValueTypeException>([&] { chunk.setStringValue(nullptr, "x"); }) == "def = NULL");
    // A definition of another family is refused even though its type fits the setter.
    BOOST_TEST(messageOf<ValueTypeException>([&] { chunk.setIntValue(&ParameterAssignmetChunkProperty::ID, 1); }) ==
               "def key \"id\" not known");
    // The other family's "name" is another definition.
    BOOST_TEST(messageOf<ValueTypeException>(
                   [&] { chunk.setStringValue(&ParameterAssignmetChunkProperty::NAME, "x"); }) ==
               "def key \"name\" not known");
    // bankchain does belong to this family, so the lookup passes and the type check refuses it.
    BOOST_TEST(messageOf<ValueTypeException>(
                   [&] { chunk.setStringValue(&SoundInfoChunkProperty::BANKCHAIN, "x"); }) ==
               "Error: setStringValue \"bankchain\" is not a string property ");
    // The refused calls left no record behind.
    BOOST_TEST(chunk.toString().empty());
}

BOOST_AUTO_TEST_CASE(typedAccessOfTheWrongType_throwsAndKeepsTheValue)
{
    ParameterAssignmetChunk slot;
    slot.setStringValue(&ParameterAssignmetChunkProperty::NAME, "cutoff");
    BOOST_TEST(messageOf<ValueTypeException>([&] { slot.setIntValue(&ParameterAssignmetChunkProperty::NAME, 3); }) ==
               "Error: setIntValue \"name\" is not a int property ");
    BOOST_TEST(messageOf<ValueTypeException>(
                   [&] { slot.setBoolValue(&ParameterAssignmetChunkProperty::NAME, true); }) ==
               "Error: setBoolValue \"name\" is not a bool property ");
    BOOST_TEST(messageOf<ValueTypeException>(
                   [&] { slot.setFloatValue(&ParameterAssignmetChunkProperty::NAME, 1.0f); }) ==
               "Error: setFloatValue \"name\" is not a float property ");
    BOOST_TEST(messageOf<ValueTypeException>(
                   [&] { slot.getIntProperty(&ParameterAssignmetChunkProperty::NAME); }) ==
               "Error: getIntValue \"name\" is not a int property ");
    // The id has to be set first, so that the string getter below fails on the type and not on a
    // missing value.
    slot.setIntValue(&ParameterAssignmetChunkProperty::ID, 4);
    BOOST_TEST(messageOf<ValueTypeException>(
                   [&] { slot.getStringProperty(&ParameterAssignmetChunkProperty::ID); }) ==
               "Error: getStringValue \"id\" is not a string property ");
    // The failed setters above neither replaced the name nor changed its type.
    BOOST_TEST(slot.getStringProperty(&ParameterAssignmetChunkProperty::NAME) == "cutoff");
}

BOOST_AUTO_TEST_CASE(gettersOfUnsetProperties_nameTheKey)
{
    ParameterAssignmetChunk slot;
    BOOST_TEST(messageOf<ValueNotSetException>(
                   [&] { slot.getIntProperty(&ParameterAssignmetChunkProperty::ID); }) ==
               "Error! getIntProperty key \"id\" not set\n");
    BOOST_TEST(messageOf<ValueNotSetException>([&] {
                   slot.getStringProperty(&ParameterAssignmetChunkProperty::SECTION);
               }).find("\"section\"") != std::string::npos);
}

BOOST_AUTO_TEST_CASE(settingTwice_keepsOneRecordAndTheFamilyOrder)
{
    ParameterAssignmetChunk slot;
    slot.setBoolValue(&ParameterAssignmetChunkProperty::VFLAG, false);
    slot.setStringValue(&ParameterAssignmetChunkProperty::NAME, "a");
    slot.setIntValue(&ParameterAssignmetChunkProperty::ID, 5);
    // Overwrites the existing vflag record in place, so it stays first in the debug text, which
    // lists properties in the order they were first set. The written bytes follow the family's
    // order instead: id, name, vflag.
    slot.setBoolValue(&ParameterAssignmetChunkProperty::VFLAG, true);
    BOOST_TEST(slot.toString() == "property: name=\"vflag\" value=true type: bool\n"
                                  "property: name=\"name\" value=\"a\" type: string\n"
                                  "property: name=\"id\" value=5 type: int\n");
    BOOST_TEST(written(slot) ==
               Payload().byte(0x83).str("id").byte(5).str("name").str("a").str("vflag").byte(0xC3).bytes);
}

BOOST_AUTO_TEST_CASE(missingRequiredProperty_isTheFirstInFamilyOrder)
{
    SoundInfoChunk chunk;
    chunk.setStringValue(&SoundInfoChunkProperty::NAME, "n");
    // With the name set, vendor is the first gap found and the only one the message names.
    BOOST_TEST(messageOf<ValueNotSetException>([&] { chunk.doValidateState(); }) ==
               "Error! doValidateState missing required property \"vendor\"\n\n");
}

BOOST_AUTO_TEST_CASE(unknownKey_isTracedAndTheRestApplied)
{
    TraceCapture trace;
    ParameterAssignmetChunk slot;
    // The unknown key is skipped together with its value, and the name behind it is still read.
    BOOST_TEST(parseAll(slot, Payload().byte(0x82).str("knob").byte(1).str("name").str("gain").bytes) == true);
    BOOST_TEST(trace.contains("Error! MsgPackChunk::parseMap couldn't find definition for key \"knob\""));
    BOOST_TEST(slot.getStringProperty(&ParameterAssignmetChunkProperty::NAME) == "gain");
}

BOOST_AUTO_TEST_CASE(valueOfAnotherType_isSkippedSilently)
{
    TraceCapture trace;
    ParameterAssignmetChunk slot;
    // "name" as an int: unset, and a required name makes parse throw.
    BOOST_TEST(messageOf<ValueNotSetException>([&] { parseAll(slot, Payload().byte(0x81).str("name").byte(7).bytes); }) ==
               "Error! doValidateState missing required property \"name\"\n\n");
    // The integer wasn't stored under another type either; the record simply doesn't exist.
    BOOST_TEST(!slot.hasValue(&ParameterAssignmetChunkProperty::NAME));
    BOOST_TEST(trace.text().empty());
}

BOOST_AUTO_TEST_CASE(nilValue_isTraced)
{
    TraceCapture trace;
    ParameterAssignmetChunk slot;
    // Nil matches no property type and is traced, unlike a value of a wrong but known type, which
    // is passed over in silence. The section is optional, so the parse succeeds with the name
    // alone.
    BOOST_TEST(parseAll(slot, Payload().byte(0x82).str("name").str("x").str("section").byte(0xC0).bytes) == true);
    BOOST_TEST(trace.contains("can't find property with matching type for name section"));
}

BOOST_AUTO_TEST_CASE(nestedMap_stopsTheMapButParseStillValidates)
{
    TraceCapture trace;
    ParameterAssignmetChunk slot;
    // Key order: "id" < "name" < "section" < "vflag"; the map under "section" stops the rest.
    const std::string payload = Payload()
                                    .byte(0x84)
                                    .str("vflag").byte(0xC3)
                                    .str("section").byte(0x81).str("a").byte(1)
                                    .str("name").str("x")
                                    .str("id").byte(9)
                                    .bytes;
    // Pairs are applied in key order, not payload order. So vflag is lost although its bytes come
    // first, and the parse succeeds only because the required name sorts before section.
    BOOST_TEST(parseAll(slot, payload) == true);
    BOOST_TEST(trace.contains("Error! no subchunk defined for key section"));
    BOOST_TEST(slot.getIntProperty(&ParameterAssignmetChunkProperty::ID) == 9);
    BOOST_TEST(slot.hasValue(&ParameterAssignmetChunkProperty::NAME));
    BOOST_TEST(!slot.hasValue(&ParameterAssignmetChunkProperty::VFLAG));
}

BOOST_AUTO_TEST_CASE(repeatedKey_keepsItsLaterValue)
{
    ParameterAssignmetChunk slot;
    // The repeated key raises no error, and the map header counts both pairs.
    BOOST_TEST(parseAll(slot, Payload().byte(0x82).str("name").str("first").str("name").str("later").bytes) == true);
    BOOST_TEST(slot.getStringProperty(&ParameterAssignmetChunkProperty::NAME) == "later");
}

BOOST_AUTO_TEST_CASE(floatValue_isWrittenBigEndianAfterCA)
{
    // No float definition exists in the system; a family of its own shows the path.
    struct FloatProperty : MsgPackKeyValuePairDefinition
    {
        // The definition is its own only sibling, which makes it a family of one.
        FloatProperty() : MsgPackKeyValuePairDefinition(kFloat, "gain", false) { siblings = {this}; }
    };
    // The smallest chunk that can be written and parsed: it accepts any state, has no subchunks
    // and ignores arrays.
    struct FloatChunk : MsgPackChunk
    {
        explicit FloatChunk(MsgPackKeyValuePairDefinition* def) : MsgPackChunk(def) {}
        int write(std::stringstream& out) override
        {
            std::stringstream body;
            writeProperties(body);
            // writeProperties gives only the pairs, so the map header is added here. It is fixed
            // at one pair and therefore correct only while gain is set.
            return appendToStream(out, "\x81" + body.str());
        }
        bool validate() override { return true; }
        MsgPackChunk* getSubChunk(std::string) override { return nullptr; }
        bool readArray(std::string, const msgpack::object&) override { return true; }
    };
    FloatProperty gain;
    FloatChunk chunk(&gain);
    chunk.setFloatValue(&gain, 1.5f);
    // 1.5 is 3F C0 00 00 as a 32-bit float, most significant byte first.
    BOOST_TEST(hex(written(chunk)) == "81 A4 67 61 69 6E CA 3F C0 00 00");
    BOOST_TEST(chunk.toString() == "property: name=\"gain\" value=1.5 type: float\n");

    FloatChunk read(&gain);
    // The value is the 64-bit float 2.5. The explicit length of 8 keeps the zero bytes, at which
    // the literal would otherwise end. It is stored as a 32-bit float, so writing it again gives
    // CA 40 20 00 00.
    BOOST_TEST(parseAll(read, Payload().byte(0x81).str("gain").byte(0xCB).raw(std::string("\x40\x04\0\0\0\0\0\0", 8)).bytes));
    BOOST_TEST(hex(written(read)) == "81 A4 67 61 69 6E CA 40 20 00 00");
}

// Forms NKS payloads must not hold, each as the value of "name".
struct ForbiddenRow
{
    const char* what;
    // A std::string rather than a plain pointer, since some forms contain zero bytes.
    std::string value;
};
std::ostream& operator<<(std::ostream& os, const ForbiddenRow& r)
{
    return os << r.what;
}
// The forms with a payload carry all the bytes they announce, so it is the form that fails and not
// a cut-off end. In ext8, for example, C7 is followed by length 1, type 1 and one byte of data.
// The lengths are spelled out to keep embedded zeros.
const ForbiddenRow kForbiddenRows[] = {
    {"str8", std::string("\xD9\x01x", 3)},
    {"bin8", std::string("\xC4\x01x", 3)},
    {"bin16", std::string("\xC5\x00\x01x", 4)},
    {"bin32", std::string("\xC6\x00\x00\x00\x01x", 6)},
    {"ext8", std::string("\xC7\x01\x01x", 4)},
    {"ext16", std::string("\xC8\x00\x01\x01x", 5)},
    {"ext32", std::string("\xC9\x00\x00\x00\x01\x01x", 7)},
    {"fixext1", std::string("\xD4\x01x", 3)},
    {"fixext2", std::string("\xD5\x01xx", 4)},
    {"fixext4", std::string("\xD6\x01xxxx", 6)},
    {"fixext8", std::string("\xD7\x01xxxxxxxx", 10)},
    {"fixext16", std::string("\xD8\x01xxxxxxxxxxxxxxxx", 18)},
    {"reserved", std::string("\xC1", 1)},
};

BOOST_DATA_TEST_CASE(forbiddenForms_failWithParseError, boost::unit_test::data::make(kForbiddenRows), row)
{
    ParameterAssignmetChunk slot;
    const std::string payload = Payload().byte(0x81).str("name").raw(row.value).bytes;
    // The error differs from the type error of truncated input, so a caller can tell the two
    // apart.
    BOOST_TEST(messageOf<msgpack::parse_error>([&] { parseAll(slot, payload); }) == "parse error");
    BOOST_TEST(!slot.hasValue(&ParameterAssignmetChunkProperty::NAME));
}

BOOST_AUTO_TEST_CASE(forbiddenBytesInsideStrings_areText)
{
    ParameterAssignmetChunk slot;
    // The bytes D9, C4 and C7 would be refused as the start of a value. Here they are the content
    // of a three-byte string, so the check has to follow the structure and can't just search the
    // payload.
    BOOST_TEST(parseAll(slot, Payload().byte(0x81).str("name").str("\xD9\xC4\xC7").bytes) == true);
    BOOST_TEST(slot.getStringProperty(&ParameterAssignmetChunkProperty::NAME) == "\xD9\xC4\xC7");
}

struct BadCastRow
{
    const char* what;
    std::string payload;
};
std::ostream& operator<<(std::ostream& os, const BadCastRow& r)
{
    return os << r.what;
}
// Input that ends too early and input of the wrong shape give the same error. The rows claiming
// 2^32-1 items supply none of them, so they count as cut short. The last row is complete and fails
// on its range alone: its id is -2147483649, one below the smallest 32-bit int.
const BadCastRow kBadCastRows[] = {
    {"empty", ""},
    {"not a map", "\x92\x01\x02"},
    {"map cut short", "\x82\xA4name\xA1x"},
    {"string cut short", "\x81\xA4name\xDA\x00\x10xx"},
    {"array claims 2^32-1 items", "\x81\xA3ni8\xDD\xFF\xFF\xFF\xFF"},
    {"map claims 2^32-1 pairs", "\xDF\xFF\xFF\xFF\xFF"},
    {"key not a string", std::string("\x81\x01\xA1x", 4)},
    {"id beyond int32", "\x82\xA4name\xA1x\xA2id\xCE\x80\x00\x00\x00"},
    {"id below int32", "\x82\xA4name\xA1x\xA2id\xD3\xFF\xFF\xFF\xFF\x7F\xFF\xFF\xFF"},
};

BOOST_DATA_TEST_CASE(truncatedOrMistypedPayloads_failWithBadCast, boost::unit_test::data::make(kBadCastRows), row)
{
    ParameterAssignmetChunk slot;
    BOOST_TEST(messageOf<msgpack::type_error>([&] { parseAll(slot, row.payload); }) == kBadCast);
}

BOOST_AUTO_TEST_CASE(bytesBehindTheFirstObject_areIgnored)
{
    ParameterAssignmetChunk slot;
    // C1 and D9 would fail as values, but reading stops once the first map is complete.
    BOOST_TEST(parseAll(slot, Payload().byte(0x81).str("name").str("x").byte(0xC1).byte(0xD9).bytes) == true);
}

BOOST_AUTO_TEST_CASE(parse_readsOnlyTheGivenRangeOfTheStream)
{
    const std::string payload = Payload().byte(0x81).str("name").str("x").bytes;
    std::stringstream in("junk" + payload + "tail");
    ParameterAssignmetChunk slot;
    // Offset 4 skips "junk", and the size stops the read before "tail".
    BOOST_TEST(slot.parse(in, 4, static_cast<int>(payload.size())) == true);
    BOOST_TEST(slot.getStringProperty(&ParameterAssignmetChunkProperty::NAME) == "x");

    // A range past the content reads only what is there.
    std::stringstream shortStream(payload);
    ParameterAssignmetChunk other;
    BOOST_TEST(other.parse(shortStream, 0, 1000) == true);
    std::stringstream empty("");
    // Nothing can be read at this offset, so the result is the same as for an empty payload.
    BOOST_TEST(messageOf<msgpack::type_error>([&] { other.parse(empty, 50, 10); }) == kBadCast);
}

BOOST_AUTO_TEST_CASE(largePayload_enlargesTheUnpackerBuffer)
{
    // A name of 100000 bytes: more than the unpacker's starting buffer.
    ParameterAssignmetChunk slot;
    slot.setStringValue(&ParameterAssignmetChunkProperty::NAME, std::string(100000, 'q'));
    const std::string bytes = written(slot);
    ParameterAssignmetChunk again;
    BOOST_TEST(parseAll(again, bytes) == true);
    // Comparing the written bytes covers the whole name and its 32-bit length header, not just the
    // size.
    BOOST_TEST(written(again) == bytes);
}

BOOST_AUTO_TEST_CASE(formatString_growsUntilTheTextFits)
{
    BOOST_TEST(formatString("%s", "") == "");
    // The results are 73 and 509 characters long, and the text behind the long argument shows that
    // nothing is cut off at the end. Both calls format a number after the string, so the arguments
    // must still be read correctly if the text is formatted again.
    BOOST_TEST(formatString("[%s]%d", std::string(70, 'a').c_str(), 5) == "[" + std::string(70, 'a') + "]5");
    BOOST_TEST(formatString("ab%sab%dxy", std::string(500, 'b').c_str(), -12) ==
               "ab" + std::string(500, 'b') + "ab-12xy");
}

BOOST_AUTO_TEST_SUITE_END()
