// The NKS sound info chunk: its pairs, the bank chain, types and the device identifiers.
#include "NksTestSupport.h"
#include "QZ_Exception.h"
#include "SoundInfoChunk.h"
#include "TestSupport.h"

#include <boost/test/unit_test.hpp>

#include <msgpack.hpp>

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

// Checks SoundInfoChunk against hand-built MessagePack bytes in both directions. Tests fill a
// chunk through its setters and compare what it writes, or feed it a Payload through parseAll and
// inspect the lists it holds. Validation runs on writing and at the end of parsing, so an
// incomplete chunk throws either way, and messageOf lets a test compare the exact text. The
// expected bytes also fix the order of the pairs, which doesn't depend on the order of the setter
// calls.
BOOST_AUTO_TEST_SUITE(sound_info_chunk)

namespace
{
// Sets the three required scalars but leaves out the bank chain, which is required as well, so a
// test can add it before or after, or omit it to provoke the error.
void setRequired(SoundInfoChunk& chunk)
{
    chunk.setStringValue(&SoundInfoChunkProperty::NAME, "n");
    chunk.setStringValue(&SoundInfoChunkProperty::VENDOR, "v");
    chunk.setStringValue(&SoundInfoChunkProperty::DEVICE_TYPE, "INST");
}
} // namespace

BOOST_AUTO_TEST_CASE(minimalChunk_isFourPairsWithTheBankChainLast)
{
    SoundInfoChunk chunk;
    chunk.addBankChainEntry("b");
    setRequired(chunk);
    // 0x84 opens a map of four pairs and 0x91 an array of one item. The bank entry was added first
    // but is still written last.
    BOOST_TEST(written(chunk) == Payload()
                                     .byte(0x84)
                                     .str("name").str("n")
                                     .str("vendor").str("v")
                                     .str("deviceType").str("INST")
                                     .str("bankchain").byte(0x91).str("b")
                                     .bytes);
}

BOOST_AUTO_TEST_CASE(writeWithoutBankEntry_throwsAndAppendsNothing)
{
    SoundInfoChunk chunk;
    setRequired(chunk);
    std::stringstream out("keep");
    // A stringstream built from text starts writing at position 0. Without this seek, output would
    // overwrite "keep" instead of following it, and the test couldn't show a clean append.
    out.seekp(0, std::ios::end);
    BOOST_TEST(messageOf<ValueNotSetException>([&] { chunk.write(out); }) ==
               "bankChain has to have at least one entry\n");
    BOOST_TEST(out.str() == "keep");
}

BOOST_AUTO_TEST_CASE(missingNameAndBank_reportsTheName)
{
    SoundInfoChunk chunk;
    // Name and bank chain are both absent here, so this pins the order of the checks: the name
    // comes first.
    BOOST_TEST(messageOf<ValueNotSetException>([&] { written(chunk); }) ==
               "Error! doValidateState missing required property \"name\"\n\n");
}

BOOST_AUTO_TEST_CASE(bankChainOperations_keepAtMostThree)
{
    SoundInfoChunk chunk;
    for (const char* name : {"a", "b", "c", "d"})
        chunk.addBankChainEntry(name);
    // The fourth entry, "d", is dropped without an exception, whereas setting an entry at index 3
    // throws.
    BOOST_TEST(*chunk.getBankChain() == (std::vector<std::string>{"a", "b", "c"}));
    BOOST_TEST(messageOf<IndexOutOfBoundsException>([&] { chunk.setBankChainEntry("x", 3); }) == "max index is 2");
    chunk.setBankChainEntry("z", 0);
    BOOST_TEST(*chunk.getBankChain() == (std::vector<std::string>{"z", "b", "c"}));

    SoundInfoChunk one;
    one.addBankChainEntry("a");
    // Index 2 is allowed but lies past the end of a list with one entry. The value is appended, so
    // "x" ends up at index 1 and no gap is left.
    one.setBankChainEntry("x", 2);
    BOOST_TEST(*one.getBankChain() == (std::vector<std::string>{"a", "x"}));
}

BOOST_AUTO_TEST_CASE(payloadBankChainOfFive_isKeptAndWrittenBack)
{
    // The limit of three applies to the add and set calls, not to parsing: 0x95 announces five
    // entries and all five survive. The pairs stand in the order the writer uses, so the output
    // can be compared with the whole payload.
    const std::string payload = Payload()
                                    .byte(0x84)
                                    .str("name").str("n")
                                    .str("vendor").str("v")
                                    .str("deviceType").str("INST")
                                    .str("bankchain").byte(0x95).str("1").str("2").str("3").str("4").str("5")
                                    .bytes;
    SoundInfoChunk chunk;
    BOOST_TEST(parseAll(chunk, payload) == true);
    BOOST_TEST(chunk.getBankChain()->size() == 5u);
    BOOST_TEST(written(chunk) == payload);
    // The debug text names the first three only.
    BOOST_TEST(chunk.toString() == "bankChain: 0 1\nbankChain: 1 2\nbankChain: 2 3\n");
}

BOOST_AUTO_TEST_CASE(typesOfOneAndThreeNames_keepAtMostTwo)
{
    const std::string payload = Payload()
                                    .byte(0x85)
                                    .str("bankchain").byte(0x91).str("b")
                                    .str("deviceType").str("INST")
                                    .str("name").str("n")
                                    .str("types").byte(0x93).byte(0x91).str("a").byte(0x93).str("b").str("c").str("d")
                                    .byte(0x90)
                                    .str("vendor").str("v")
                                    .bytes;
    SoundInfoChunk chunk;
    BOOST_TEST(parseAll(chunk, payload) == true);
    // The third name of the second type, "d", is cut, while the empty third type is kept as an
    // empty list.
    BOOST_TEST(*chunk.getTypes() == (std::vector<std::vector<std::string>>{{"a"}, {"b", "c"}, {}}));
    const std::string types = Payload().str("types").byte(0x93).byte(0x91).str("a").byte(0x92).str("b").str("c")
                                  .byte(0x90).bytes;
    // The payload's keys aren't in the writer's order, so only the types pair is looked for. Its
    // second array now opens with 0x92 instead of 0x93, matching the two names left.
    BOOST_TEST(written(chunk).find(types) != std::string::npos);
}

BOOST_AUTO_TEST_CASE(upperAndLowerUuid_areSeparateAndWrittenAfterDeviceType)
{
    SoundInfoChunk chunk;
    chunk.addBankChainEntry("b");
    // The lower-case key is set first and still comes out second. The map has seven pairs (0x87):
    // the four required ones, both identifiers and the modes.
    chunk.setStringValue(&SoundInfoChunkProperty::UUID_LOWER, "low");
    chunk.setStringValue(&SoundInfoChunkProperty::UUID, "UP");
    setRequired(chunk);
    chunk.addMode("m");
    BOOST_TEST(written(chunk) == Payload()
                                     .byte(0x87)
                                     .str("name").str("n")
                                     .str("vendor").str("v")
                                     .str("deviceType").str("INST")
                                     .str("UUID").str("UP")
                                     .str("uuid").str("low")
                                     .str("bankchain").byte(0x91).str("b")
                                     .str("modes").byte(0x91).str("m")
                                     .bytes);
}

BOOST_AUTO_TEST_CASE(listItemOfAnotherType_failsWithBadCast)
{
    SoundInfoChunk chunk;
    // Byte 3 is a MessagePack integer where a mode name has to be a string.
    BOOST_TEST(messageOf<msgpack::type_error>(
                   [&] { parseAll(chunk, Payload().byte(0x81).str("modes").byte(0x91).byte(3).bytes); }) == kBadCast);
    // Here the item is a string, but each type must itself be an array of names.
    BOOST_TEST(messageOf<msgpack::type_error>(
                   [&] { parseAll(chunk, Payload().byte(0x81).str("types").byte(0x91).str("a").bytes); }) == kBadCast);
}

BOOST_AUTO_TEST_CASE(arrayUnderAScalarKey_isTracedAndDropped)
{
    TraceCapture trace;
    SoundInfoChunk chunk;
    // The array is skipped and not taken as the name, so parsing gets to the end of the map and
    // fails there on the property that is still unset.
    BOOST_TEST(messageOf<ValueNotSetException>([&] {
                   parseAll(chunk, Payload().byte(0x81).str("name").byte(0x91).str("x").bytes);
               }) == "Error! doValidateState missing required property \"name\"\n\n");
    BOOST_TEST(trace.contains("Error: unexpected array, key name"));
}

BOOST_AUTO_TEST_CASE(debugText_listsTypesAndModesAndTracesTheScalars)
{
    TraceCapture trace;
    SoundInfoChunk chunk;
    setRequired(chunk);
    chunk.addBankChainEntry("b");
    chunk.addTypeWithSubtype("Lead", "Pluck");
    chunk.addType("Pad");
    chunk.addMode("Bright");
    // A type with a subtype gives two lines under the same label, so the text alone doesn't show
    // where one type ends. The scalars are absent from it and go to the trace instead.
    BOOST_TEST(chunk.toString() == "bankChain: 0 b\ntypes: Lead\ntypes: Pluck\ntypes: Pad\nmodes: Bright\n");
    BOOST_TEST(trace.contains("property: name=\"name\" value=\"n\" type: string"));
}

BOOST_AUTO_TEST_SUITE_END()
