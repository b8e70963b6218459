// The parameter chunk: its records, padding and skipped parameters, round trips and damaged chunks.
#include "ServicesTestSupport.h"
#include "TraceCapture.h"

#include "QZ_ParaMan.h"
#include "QZ_ProcessState.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Checks the binary form of the parameter set, both as getParameterChunk writes it and as
// setParameterChunk reads it. Expected and hand-made chunks are put together with putRecord,
// putFloat and putEnd, while ChunkEngine supplies a small engine with parameters of different
// kinds and a recorder for messages 77 and 85. The writing tests first hide the parameters they
// don't want, so the result can be compared byte for byte. The reading tests feed records that are
// locked, reserved, cut short or too long and look at which values moved.
BOOST_AUTO_TEST_SUITE(paraManChunk)

namespace
{
using Bytes = std::vector<std::uint8_t>;

// Low byte first, whatever the byte order of the host: index 5000 (0x1388) goes in as 0x88, 0x13.
void put16(Bytes& b, int v)
{
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void putRecord(Bytes& b, int index, const void* data, int length)
{
    put16(b, length);
    put16(b, index);
    const auto* p = static_cast<const std::uint8_t*>(data);
    b.insert(b.end(), p, p + length);
    // The padding aligns the whole buffer, not the record alone, so b must hold only whole records
    // before the call. Five data bytes make 4 + 5 = 9 and take three more to reach 12, while the
    // length field still says 5.
    while (b.size() % 4 != 0)
        b.push_back(0xEE); // padding content is ignored
}

// Integers travel as floats too, so this also serves for Int: its value 7 is stored as 7.0f.
void putFloat(Bytes& b, int index, float v)
{
    putRecord(b, index, &v, 4);
}

// The end is a record head with length 0. The reader stops at the zero length, so nothing behind
// it counts.
void putEnd(Bytes& b)
{
    put16(b, 0);
    put16(b, 0);
}

// Everything but the named parameters hidden, so the chunk holds only those.
void keepOnly(FakeEngine& e, std::vector<int> ids)
{
    // The flag is only added, never cleared: a second call on the same engine can't bring back
    // what the first one hid.
    QZ_ParameterInfo* table = e.paraMan->getParameterTable();
    for (int i = 0; i < e.paraMan->getParameterCount(); ++i)
        if (std::find(ids.begin(), ids.end(), i) == ids.end()) table[i].flags |= kPF_hidden;
}

struct ChunkEngine
{
    // The defaults 7 and 1.5 matter to the tests, which expect them again wherever a record was
    // not applied. Smo alone carries the flag 0x2, and it is the parameter used to fill the
    // smoothing queue.
    ChunkEngine()
    {
        recorder = new MessageRecorder(&e.man, {77, 85});
        e.man.addModule(recorder);
        fake =
            e.addModule("FAK1: Fake1",
                        {named("Int", "Int", k_integer, 0, 10, 7), named("Flt", "Flt", k_float, 0, 10, 1.5f),
                         named("Met", "Met", k_meter, 0, 10, 0), named("Smo", "Smo", k_float, 0, 10, 0, 0x2)},
                        1);
        block = new BlockModule(&e.man);
        e.man.addModule(block);
        e.build();
        // The ids are looked up only after build(), and they serve both as table positions and as
        // record indices.
        intID = e.idOf("FAK1", "Int");
        blockID = e.idOf("BLK1", "Blk");
    }
    float value(int id) { return e.paraMan->getParameterValue(id, false); }

    FakeEngine e;
    MessageRecorder* recorder;
    FakeModule* fake;
    BlockModule* block;
    int intID;
    int blockID;
};
} // namespace

BOOST_AUTO_TEST_CASE(chunk_ofOneIntegerHoldsRevisionRecordValueRecordAndEnd)
{
    ChunkEngine c;
    keepOnly(c.e, {c.intID});
    // Starts at -1, so a size that was never written can't pass for a result.
    int size = -1;
    const auto* chunk = static_cast<const std::uint8_t*>(c.e.paraMan->getParameterChunk(&size));
    BOOST_REQUIRE(chunk);
    // The exact byte count of the records; the program store copies 4 more for the end.
    BOOST_TEST(size == 16);
    Bytes expected;
    const std::int32_t revision = 4598;
    putRecord(expected, 0xFFFF, &revision, 4);
    putFloat(expected, c.intID, 7.0f);
    putEnd(expected);
    BOOST_TEST(Bytes(chunk, chunk + size + 4) == expected, boost::test_tools::per_element());
}

BOOST_AUTO_TEST_CASE(chunk_padsComplexRecordsAndSkipsMetersHiddenAndIdleModules)
{
    ChunkEngine c;
    const int flt = c.e.idOf("FAK1", "Flt");
    const int met = c.e.idOf("FAK1", "Met");
    keepOnly(c.e, {flt, met, c.blockID});
    std::memcpy(c.block->block, "abcde", 5);
    int size = 0;
    const auto* chunk = static_cast<const std::uint8_t*>(c.e.paraMan->getParameterChunk(&size));
    Bytes expected;
    const std::int32_t revision = 4598;
    putRecord(expected, 0xFFFF, &revision, 4);
    putFloat(expected, flt, 1.5f);
    putRecord(expected, c.blockID, "abcde", 5);
    // putRecord left 0xEE in the three padding bytes of the 5-byte record, but the writer is
    // expected to put zeros there, so they are replaced before the comparison.
    for (std::size_t i = expected.size() - 3; i < expected.size(); ++i)
        expected[i] = 0;
    BOOST_TEST(size == static_cast<int>(expected.size()));
    putEnd(expected);
    BOOST_TEST(Bytes(chunk, chunk + size + 4) == expected, boost::test_tools::per_element());

    // A module nobody listens to writes none of its parameters.
    c.fake->setMessageMask(c.fake->getMessageMask() | QZ_AudioObject::kChecksModBuffers);
    c.e.paraMan->getParameterChunk(&size);
    // Only the revision (8) and the block (4 + 5, padded to 12) remain: Flt's 8 bytes are gone,
    // which takes the size from 28 to 20.
    BOOST_TEST(size == 8 + 12);
}

BOOST_AUTO_TEST_CASE(chunk_roundTripsIntoAnotherInstance)
{
    ChunkEngine a;
    ChunkEngine b;
    a.e.paraMan->setParameterValue(a.intID, 3, 44100.0f, true);
    a.e.paraMan->setParameterValue(a.e.idOf("FAK1", "Flt"), 9.25f, 44100.0f, true);
    std::memcpy(a.block->block, "vwxyz", 5);
    int size = 0;
    const auto* chunk = static_cast<const std::uint8_t*>(a.e.paraMan->getParameterChunk(&size));
    // The 4 bytes beyond size take the end record along, so b gets a complete chunk and a's buffer
    // is no longer needed.
    const Bytes copy(chunk, chunk + size + 4);
    b.e.paraMan->setParameterChunk(copy.data(), static_cast<int>(copy.size()));
    BOOST_TEST(b.value(b.intID) == 3.0f);
    BOOST_TEST(b.value(b.e.idOf("FAK1", "Flt")) == 9.25f);
    BOOST_TEST(std::string(reinterpret_cast<const char*>(b.block->block), 5) == "vwxyz");
}

BOOST_AUTO_TEST_CASE(setChunk_announcesTheLoadAndDropsTheSmoothingQueue)
{
    ChunkEngine c;
    const int smo = c.e.idOf("FAK1", "Smo");
    // With false as the last argument the change goes through the smoothing queue, which gives the
    // load something to drop.
    c.e.paraMan->setParameterValue(smo, 5.0f, 44100.0f, false);
    QZ_ParameterValueBlock* block = c.e.paraMan->getValueBlock();
    BOOST_REQUIRE(block->queueCount == 1);
    Bytes chunk;
    putFloat(chunk, c.intID, 2.0f);
    putEnd(chunk);
    c.e.paraMan->setParameterChunk(chunk.data(), static_cast<int>(chunk.size()));
    // Message 77 comes twice, first with 0 and then with the revision. The chunk has no revision
    // record, so the second one carries the 4598 the engine already had.
    const std::vector<RecordedCall> expected = {{"77", 0, 0}, {"77", 4598, 0}};
    BOOST_TEST(c.recorder->messages == expected, boost::test_tools::per_element());
    // A dropped queue is marked by -1, not by 0, and the smoother itself must have no steps left,
    // or it would go on moving the value.
    BOOST_TEST(block->queueCount == -1);
    BOOST_TEST(block->smoothers[block->smootherIndex[smo]].stepsLeft == 0);
    BOOST_TEST(c.value(c.intID) == 2.0f);
}

namespace
{
// A chunk with one record for the row's target, value 4.
struct SkipRow
{
    const char* name;
    const char* target; // "Int", "Met", "locked", or a raw index below
    int rawIndex;
    bool applied;
};
// Boost prints the row of a data test when it reports it, so each row type needs this operator.
std::ostream& operator<<(std::ostream& os, const SkipRow& r)
{
    return os << r.name;
}
// The reserved rows end at 0xFFFE because 0xFFFF is the revision record, which is read and not
// skipped. A row without a target uses its raw index.
const SkipRow kSkips[] = {
    {"plainIntegerIsSet", "Int", 0, true},
    {"lockedIsLeftUnchanged", "locked", 0, false},
    {"meterIsSkipped", "Met", 0, false},
    {"firstReservedIndexIsSkipped", nullptr, 0xFFF1, false},
    {"lastReservedIndexIsSkipped", nullptr, 0xFFFE, false},
    {"indexPastTheTableIsSkipped", nullptr, 5000, false},
};
} // namespace

BOOST_DATA_TEST_CASE(setChunk_skipsWhatItCannotUse, boost::unit_test::data::make(kSkips), row)
{
    ChunkEngine c;
    int index = row.rawIndex;
    // "locked" has to be sorted out before the lookup by name, since it is no short name of FAK1
    // but means Int with its lock set.
    if (row.target && std::string(row.target) == "locked")
    {
        index = c.intID;
        c.e.paraMan->receiveCom("lock Parameter", std::to_string(index).c_str());
    }
    else if (row.target)
        index = c.e.idOf("FAK1", row.target);
    const float before = c.value(c.intID);
    // Met is the third parameter of FAK1, so the module itself knows it as number 2.
    const float meterBefore = c.fake->floatValue(2);
    Bytes chunk;
    const std::int32_t revision = 4000;
    putRecord(chunk, 0xFFFF, &revision, 4);
    putFloat(chunk, index, 4.0f);
    putFloat(chunk, c.e.idOf("FAK1", "Flt"), 6.0f); // the walk goes on after a skipped record
    putEnd(chunk);
    c.e.paraMan->setParameterChunk(chunk.data(), static_cast<int>(chunk.size()));
    BOOST_TEST(c.value(c.intID) == (row.applied ? 4.0f : before));
    BOOST_TEST(c.fake->floatValue(2) == meterBefore);
    BOOST_TEST(c.value(c.e.idOf("FAK1", "Flt")) == 6.0f);
    BOOST_TEST(c.e.paraMan->getRevision() == 4000); // the revision record is still applied
}

BOOST_AUTO_TEST_CASE(setChunk_stopsAtTheGivenSize)
{
    ChunkEngine c;
    TraceCapture trace;
    Bytes chunk;
    putFloat(chunk, c.intID, 4.0f);
    putFloat(chunk, c.e.idOf("FAK1", "Flt"), 6.0f);
    // No end record: the second record lies past the size given.
    c.e.paraMan->setParameterChunk(chunk.data(), 8);
    BOOST_TEST(c.value(c.intID) == 4.0f);
    BOOST_TEST(c.value(c.e.idOf("FAK1", "Flt")) == 1.5f);
    // A record whose length runs past the end is not read.
    c.e.paraMan->setParameterChunk(chunk.data(), 14);
    BOOST_TEST(trace.contains("runs past the chunk end"));
    BOOST_TEST(c.value(c.e.idOf("FAK1", "Flt")) == 1.5f);
}

BOOST_AUTO_TEST_CASE(setChunk_takesAtMostTheComplexSize)
{
    ChunkEngine c;
    TraceCapture trace;
    Bytes chunk;
    putRecord(chunk, c.blockID, "pqrstuvw", 8); // longer than the 5-byte block
    putRecord(chunk, c.blockID + 0, "", 0);     // a zero length ends the chunk
    c.e.paraMan->setParameterChunk(chunk.data(), static_cast<int>(chunk.size()));
    // The first five of the eight bytes are taken and the rest is dropped without the "TOO BIG"
    // trace.
    BOOST_TEST(std::string(reinterpret_cast<const char*>(c.block->block), 5) == "pqrst");
    BOOST_TEST(!trace.contains("COMPLEX PARAM TOO BIG"));
    chunk.clear();
    putRecord(chunk, c.blockID, "ab", 2); // shorter: only its own bytes are read
    putEnd(chunk);
    c.e.paraMan->setParameterChunk(chunk.data(), static_cast<int>(chunk.size()));
    // The letters "rst" are left over from the load before: a short record overwrites its own
    // length and doesn't clear the remainder.
    BOOST_TEST(std::string(reinterpret_cast<const char*>(c.block->block), 5) == "abrst");
}

namespace
{
struct RevisionRow
{
    const char* name;
    int revision;
    bool silent;
    std::vector<RecordedCall> messages;
};
std::ostream& operator<<(std::ostream& os, const RevisionRow& r)
{
    return os << r.name;
}
// The engine starts at revision 4598, so 4000 is a change and 4598 is none. Message 85 carries the
// new revision as its first number.
const RevisionRow kRevisions[] = {
    {"changeIsAnnounced", 4000, false, {{"85", 4000, 0}}},
    {"silentChangeIsNot", 4000, true, {}},
    {"sameRevisionIsNot", 4598, false, {}},
};
} // namespace

BOOST_DATA_TEST_CASE(setRevision_sendsMessage85OnAnAudibleChange, boost::unit_test::data::make(kRevisions),
                     row)
{
    ChunkEngine c;
    c.e.paraMan->setRevision(row.revision, row.silent);
    BOOST_TEST(c.recorder->messages == row.messages, boost::test_tools::per_element());
    BOOST_TEST(c.e.paraMan->getRevision() == row.revision);
    // The copy in the process state must follow even when the change is silent, as silence
    // concerns only the message.
    BOOST_TEST(c.e.man.getProcessState()->revision == row.revision);
}

BOOST_AUTO_TEST_SUITE_END()
