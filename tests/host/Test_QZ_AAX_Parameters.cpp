// The AAX parameters: the master bypass, published parameters and their ids, delay lines and field data.
#include "AAXTestSupport.h"
#include "QZ_ProcessDescription.h"
#include "QZ_SampleDelay.h"
#include "QZ_Types.h"
#include "TraceCapture.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstring>
#include <string>
#include <vector>

namespace bdata = boost::unit_test::data;

using IdCase = std::pair<int, const char*>;
// Needed for the same reason as any pair used as a data sample: the type has no stream operator
// for Boost to log it with.
BOOST_TEST_DONT_PRINT_LOG_VALUE(IdCase)

namespace
{
// A product variant whose published parameter 1 is a meter, which is no host parameter.
class MeterPublishingAudioMan : public Zelquorin_AudioMan
{
public:
    using Zelquorin_AudioMan::Zelquorin_AudioMan;
    // Tests the record's publishedIndex and not the index argument, so the same parameter turns
    // into a meter whether it is looked up by published or by full numbering. The change is made
    // on a copy, which leaves the base class's record as it was.
    QZ_ParameterInfo* getParameterInfo(int index, bool published) override
    {
        QZ_ParameterInfo* record = Zelquorin_AudioMan::getParameterInfo(index, published);
        if (!record || record->publishedIndex != 1)
            return record;
        meter = *record;
        meter.type = k_meter;
        return &meter;
    }

private:
    // Storage for the altered copy. It has to be a member because its address is returned, and one
    // record is enough since a single published index is replaced; each such lookup refreshes it.
    QZ_ParameterInfo meter{};
};

QZ_AudioMan* makeMeterPublishingAudioMan(std::uint32_t id)
{
    return new MeterPublishingAudioMan(id);
}

// The time that fixedClock reports. A case moves time by assigning it, so one second later is
// simply 1001 after 1000.
std::int64_t fixedNow = 0;
std::int64_t fixedClock()
{
    return fixedNow;
}

// The text is cut by fSize and not by a terminator, so the header must be filled in before this is
// called.
std::string chunkText(const std::vector<std::uint8_t>& bytes)
{
    const auto* chunk = reinterpret_cast<const AAX_SPlugInChunk*>(bytes.data());
    return std::string(chunk->fData, static_cast<std::size_t>(chunk->fSize));
}

// The first published float and integer parameters that are not meters.
int firstPublished(QZ_AudioMan& man, bool integer)
{
    // Returns a published index, not a host index, or -1 when nothing fits. References count as
    // integers. Parameters whose maximum does not exceed their minimum are passed over, since a
    // normalised change could not move them.
    for (int p = 0; p < man.getNumParameters(true); ++p)
    {
        const QZ_ParameterInfo* r = man.getParameterInfo(p, true);
        const bool isInt = r->baseType() == k_integer || r->baseType() == k_reference;
        if (r->baseType() != k_meter && r->baseType() != k_complex && isInt == integer && r->maxValue > r->minValue)
            return p;
    }
    return -1;
}
} // namespace

BOOST_FIXTURE_TEST_SUITE(aaxParameters, AAXFixture)

BOOST_AUTO_TEST_CASE(effectInit_publishesTheMasterBypassFirst)
{
    auto i = instantiate();
    AAX_IParameter* bypass = i->effect().GetParameter(0);
    BOOST_REQUIRE(bypass);
    BOOST_TEST(std::string(bypass->Identifier()) == "MasterBypassID");
    BOOST_TEST(std::string(bypass->Name()) == "Master Bypass");
    // Two steps, off and on. The off state shows the text "bypass" and the on state shows "on", as
    // the lines below check before and after switching it.
    BOOST_TEST(bypass->GetNumberOfSteps() == 2);
    BOOST_TEST(bypass->Automatable());
    BOOST_TEST(bypass->GetValueString() == "bypass");
    bypass->SetValueWithBool(true);
    BOOST_TEST(bypass->GetValueString() == "on");
    // Binds the bypass to field 0, the data-in port where the bypass cases look for its value.
    BOOST_TEST(i->effect().GetPacketDispatcher().GetRegisteredField("MasterBypassID") == 0);
}

BOOST_AUTO_TEST_CASE(effectInit_publishesEveryAutomatableParameterInOrder)
{
    auto i = instantiate();
    QZ_AudioMan& man = manager(*i);
    const int published = man.getNumParameters(true);
    BOOST_REQUIRE(published > 0);
    // One more than the published count, because the bypass takes host index 0. Published
    // parameter p therefore sits at host index p + 1, which holds as long as no published
    // parameter is a meter.
    BOOST_TEST(i->effect().GetNumberOfParameters() == published + 1);
    for (int p = 0; p < published; ++p)
    {
        const QZ_ParameterInfo* r = man.getParameterInfo(p, true);
        AAX_IParameter* a = i->effect().GetParameter(p + 1);
        BOOST_REQUIRE(a);
        char id[16];
        std::snprintf(id, sizeof id, "%x", p);
        BOOST_TEST(std::string(a->Identifier()) == id);
        BOOST_TEST(std::string(a->Name()) == r->name);
        const bool isInt = r->baseType() == k_integer || r->baseType() == k_reference;
        // An integer range of 0 to 5 gives 5 steps, while a float range of 0 to 1 gives 100, one
        // for every hundredth.
        const int steps = isInt ? static_cast<int>(r->maxValue - r->minValue)
                                : static_cast<int>((r->maxValue - r->minValue) * 100.0f);
        BOOST_TEST(a->GetNumberOfSteps() == steps, "parameter " << p);
        std::int32_t iv = 0;
        float fv = 0.0f;
        // The getter follows the same integer test as the step count, so a host parameter created
        // with the wrong value type shows up here.
        BOOST_TEST((isInt ? a->GetValueAsInt32(&iv) : a->GetValueAsFloat(&fv)));
    }
}

// Plain hex with no prefix or padding: 26 is 1 * 16 + 10, so "1a", and 299 is 1 * 256 + 2 * 16 +
// 11, so "12b".
const std::pair<int, const char*> idCases[] = {{0, "0"}, {9, "9"}, {26, "1a"}, {255, "ff"}, {299, "12b"}, {4096, "1000"}};

BOOST_DATA_TEST_CASE(parameterIdIsLowercaseHexOfThePublishedIndex, bdata::make(idCases), c)
{
    QZ_ParameterInfo record{};
    record.publishedIndex = c.first;
    BOOST_TEST(std::string(QZ_AAX_Parameters::parameterIdString(&record)) == c.second);
}

BOOST_AUTO_TEST_CASE(effectInit_createsDelayLinesAtTheLatencyAndTellsTheHost)
{
    // Capture has to begin before the instance is made, because the messages checked below are
    // written during its initialisation.
    TraceCapture trace;
    auto i = instantiate();
    QZ_AAX_Parameters& a = adapter(*i);
    const int latency = manager(*i).getProcessDescription()->latency;
    BOOST_TEST(i->reportedLatency() == latency);
    for (int l = 0; l < QZ_AAX_Parameters::kNumDelayLines; ++l)
    {
        sampleDelay* line = a.getDelayLine(l);
        BOOST_REQUIRE(line);
        // A mask of 4095 wraps a position by AND: 4096 & 4095 is 0. The mask is fixed, while the
        // length follows the latency.
        BOOST_TEST(line->getMask() == 4095);
        BOOST_TEST(line->getLength() == latency);
    }
    BOOST_TEST(trace.contains("Zelquorin AAX telling Pro Tools about"));
    BOOST_TEST(trace.contains("done EffectInit"));
    BOOST_TEST(std::string(manager(*i).getHostAPI()) == "AAX");
}

BOOST_AUTO_TEST_CASE(resetFieldData_fillsPointerSizedSlots)
{
    auto i = instantiate();
    QZ_AAX_Parameters& a = adapter(*i);
    std::int32_t size = 0;
    auto* slots = static_cast<QZ_AudioMan**>(i->privateData(4, &size));
    BOOST_REQUIRE(slots);
    BOOST_TEST(size == static_cast<int>(sizeof(void*)));
    BOOST_TEST(slots[0] == a.getAudioMan());
    // A wider block: every slot holds the pointer.
    QZ_AudioMan* wide[3] = {};
    // The size is given in bytes, so an array of three pointers means three slots to fill, not
    // one.
    BOOST_TEST(a.ResetFieldData(4, wide, sizeof wide) == kAAX_Success);
    for (QZ_AudioMan* p : wide)
        BOOST_TEST(p == a.getAudioMan());

    // Field 10 holds one pointer per delay line, in line order. The call also overwrites size,
    // which still held the value for field 4.
    auto* lines = static_cast<sampleDelay**>(i->privateData(10, &size));
    BOOST_TEST(size == static_cast<int>(16 * sizeof(void*)));
    for (int l = 0; l < 16; ++l)
        BOOST_TEST(lines[l] == a.getDelayLine(l));
    // Field 3 is the transport MIDI node and not private data, so the adapter refuses to fill it.
    BOOST_TEST(a.ResetFieldData(3, wide, sizeof wide) == kAAX_InvalidFieldIndex);
}

BOOST_AUTO_TEST_CASE(resetFieldData_takesTheHostsSampleRate)
{
    AAX_HostStub::InstanceSettings settings;
    // The rate must be in the settings before the instance is made, since the process state picks
    // it up while the fields are being set up.
    settings.sampleRate = 48000.0f;
    auto i = host.instantiate(0, kStereo, settings);
    BOOST_REQUIRE(i);
    const QZ_ProcessState& s = state(*i);
    BOOST_TEST(s.sampleRate == 48000.0f);
    BOOST_TEST(s.sampleRateD == 48000.0);
    BOOST_TEST(s.sampleRateInt == 48000);
    // Exact comparison works because both sides come from the same single-precision division.
    BOOST_TEST(s.sampleTime == 1.0f / 48000.0f);
}

BOOST_AUTO_TEST_CASE(unknownParameterIdIsRefused)
{
    auto i = instantiate();
    // The two IDs fail in different ways: "nope" is not a hex number, while "fffff" is valid hex
    // for 1048575, far beyond the published parameters. Neither may mark the chunk as changed.
    BOOST_TEST(i->updateParameter("nope", 0.5) == kAAX_InvalidParameterID);
    BOOST_TEST(i->updateParameter("fffff", 0.5) == kAAX_InvalidParameterID);
    BOOST_TEST(adapter(*i).getChunkDirtyCount() == 0);
}

BOOST_AUTO_TEST_CASE(hostChangeReachesTheFrameworkParameter)
{
    auto i = instantiate();
    QZ_AudioMan& man = manager(*i);
    const int p = firstPublished(man, false);
    BOOST_REQUIRE(p >= 0);
    const QZ_ParameterInfo* r = man.getParameterInfo(p, true);
    char id[16];
    std::snprintf(id, sizeof id, "%x", p);
    BOOST_TEST(i->updateParameter(id, 0.25) == kAAX_Success);
    // The host sends a normalised value that is scaled linearly over the range: 0.25 on a range of
    // 0 to 4 would give 1. The tolerance is relative and absorbs float rounding.
    BOOST_TEST(man.getParameterValue(p, true) == r->minValue + 0.25f * (r->maxValue - r->minValue),
               boost::test_tools::tolerance(1e-4f));
    BOOST_TEST(adapter(*i).getChunkDirtyCount() == 1);
    BOOST_TEST(i->effect().GetNumPlugInChanges() == 1);
}

BOOST_AUTO_TEST_CASE(bypassReachesTheAlgorithmOnlyAtTheNextCoefficients)
{
    auto i = instantiate();
    // The pointer is fetched once and read again after every step, so the case sees the moment at
    // which the posted value arrives.
    const auto* port = static_cast<const std::int32_t*>(i->dataInPort(0));
    BOOST_REQUIRE(port);
    BOOST_TEST(*port == 0);
    BOOST_TEST(i->updateParameter("MasterBypassID", 1.0) == kAAX_Success);
    // Updating the parameter just marks the bypass as pending; the port keeps its old value until
    // generateCoefficients posts a packet.
    BOOST_TEST(adapter(*i).isBypassPending());
    BOOST_TEST(*port == 0);
    BOOST_TEST(adapter(*i).getChunkDirtyCount() == 0); // the bypass is no state change
    BOOST_TEST(i->effect().GetNumPlugInChanges() == 1);
    BOOST_TEST(i->generateCoefficients() == kAAX_Success);
    BOOST_TEST(*port == 1);
    BOOST_TEST(!adapter(*i).isBypassPending());
    // Nothing pending: nothing posted.
    const int posts = i->numPostedPackets();
    BOOST_TEST(i->generateCoefficients() == kAAX_Success);
    BOOST_TEST(i->numPostedPackets() == posts);
}

BOOST_AUTO_TEST_CASE(failedBypassPostStaysPending)
{
    auto i = instantiate();
    i->updateParameter("MasterBypassID", 1.0);
    i->setPostFails(true);
    // The host's error is passed back and the pending mark survives, so the next call tries again.
    // Clearing the mark before a successful post would lose the bypass change.
    BOOST_TEST(i->generateCoefficients() == kAAX_NullObject);
    BOOST_TEST(adapter(*i).isBypassPending());
    i->setPostFails(false);
    BOOST_TEST(i->generateCoefficients() == kAAX_Success);
    BOOST_TEST(*static_cast<const std::int32_t*>(i->dataInPort(0)) == 1);
}

// --- chunks -------------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(chunkHasOneIdAndItsIndex)
{
    auto i = instantiate();
    std::int32_t count = 0;
    BOOST_TEST(i->effect().GetNumberOfChunks(&count) == kAAX_Success);
    BOOST_TEST(count == 1);
    AAX_CTypeID id = 0;
    BOOST_TEST(i->effect().GetChunkIDFromIndex(0, &id) == kAAX_Success);
    BOOST_TEST(id == aaxFourCC("zavo"));
    // One past the end and a negative index are both refused, as index 0 is the sole valid one.
    BOOST_TEST(i->effect().GetChunkIDFromIndex(1, &id) == kAAX_InvalidChunkIndex);
    BOOST_TEST(i->effect().GetChunkIDFromIndex(-1, &id) == kAAX_InvalidChunkIndex);
}

BOOST_AUTO_TEST_CASE(chunkCarriesHeaderAndStateText)
{
    auto i = instantiate();
    std::vector<std::uint8_t> bytes;
    BOOST_TEST(i->readChunk(aaxFourCC("zavo"), bytes) == kAAX_Success);
    // The header takes 56 bytes and the state text follows it. A chunk of exactly 56 bytes would
    // carry no state, so more is required before the header is read.
    BOOST_REQUIRE(bytes.size() > 56u);
    const auto* chunk = reinterpret_cast<const AAX_SPlugInChunk*>(bytes.data());
    // fSize counts the text alone: a block of 156 bytes would hold 100 here.
    BOOST_TEST(chunk->fSize == static_cast<std::int32_t>(bytes.size() - 56));
    BOOST_TEST(chunk->fVersion == 1);
    BOOST_TEST(chunk->fManufacturerID == aaxFourCC("Qzvm"));
    BOOST_TEST(chunk->fProductID == aaxFourCC("diZo"));
    BOOST_TEST(chunk->fPlugInID == aaxFourCC("diZo"));
    BOOST_TEST(chunk->fChunkID == aaxFourCC("zavo"));
    for (std::uint8_t b : chunk->fName)
        BOOST_TEST(b == 0); // not written
    int size = 0;
    // The manager is asked for its state again, and the chunk must carry the same text, byte for
    // byte.
    const char* state = manager(*i).getStateInfo(&size, false, nullptr);
    BOOST_TEST(chunkText(bytes) == std::string(state, static_cast<std::size_t>(size)));
}

BOOST_AUTO_TEST_CASE(otherChunkIdsAreIgnoredWithSuccess)
{
    auto i = instantiate();
    // An arbitrary starting value; finding it unchanged shows that the size is left untouched for
    // a foreign ID, even though the call reports success.
    std::uint32_t size = 77;
    BOOST_TEST(i->effect().GetChunkSize(aaxFourCC("abcd"), &size) == kAAX_Success);
    BOOST_TEST(size == 77u);
    std::vector<std::uint8_t> bytes(64, 0);
    BOOST_TEST(i->writeChunk(aaxFourCC("abcd"), bytes) == kAAX_Success);
}

BOOST_AUTO_TEST_CASE(getChunkWithoutNewSizeReusesTheCache)
{
    auto i = instantiate();
    QZ_AudioMan& man = manager(*i);
    std::uint32_t size = 0;
    BOOST_TEST(i->effect().GetChunkSize(aaxFourCC("zavo"), &size) == kAAX_Success);
    // Eight-byte elements keep the buffer aligned for the chunk struct. Dividing by 8 rounds down,
    // so the added 2 covers the remainder and leaves some room: 100 bytes give 12 + 2 = 14 words,
    // or 112 bytes.
    std::vector<std::uint64_t> first(aaxChunkBytes(size) / 8 + 2, 0);
    std::vector<std::uint64_t> second(aaxChunkBytes(size) / 8 + 2, 0);
    BOOST_TEST(i->effect().GetChunk(aaxFourCC("zavo"), reinterpret_cast<AAX_SPlugInChunk*>(first.data())) == kAAX_Success);
    // A change after the size query is not in a chunk fetched without a new size query.
    const int p = firstPublished(man, false);
    char id[16];
    std::snprintf(id, sizeof id, "%x", p);
    i->updateParameter(id, 0.9);
    TraceCapture trace;
    // The first fetch used up the state cached by the size query. With no new query, the adapter
    // traces the wrong phase and hands out the cached text again, so the host's buffer, sized for
    // the old text, still fits.
    BOOST_TEST(i->effect().GetChunk(aaxFourCC("zavo"), reinterpret_cast<AAX_SPlugInChunk*>(second.data())) == kAAX_Success);
    BOOST_TEST(trace.contains("stateInfoCachePhase not 1 during fetch"));
    BOOST_TEST(std::memcmp(first.data(), second.data(), aaxChunkBytes(size)) == 0);
}

BOOST_AUTO_TEST_CASE(setChunkRestoresParametersIntoHostAndFramework)
{
    auto source = instantiate();
    QZ_AudioMan& man = manager(*source);
    const int p = firstPublished(man, false);
    const int q = firstPublished(man, true);
    BOOST_REQUIRE(p >= 0);
    BOOST_REQUIRE(q >= 0);
    char id[16];
    std::snprintf(id, sizeof id, "%x", p);
    source->updateParameter(id, 0.75);
    std::snprintf(id, sizeof id, "%x", q);
    // A normalised 1.0 puts the integer parameter at its maximum, so it can be compared exactly
    // later on; the float is compared with a tolerance.
    source->updateParameter(id, 1.0);
    std::vector<std::uint8_t> bytes;
    BOOST_REQUIRE(source->readChunk(aaxFourCC("zavo"), bytes) == kAAX_Success);

    // A second instance is used, so the values found in it can have come from nowhere but the
    // chunk.
    auto target = instantiate();
    BOOST_TEST(target->writeChunk(aaxFourCC("zavo"), bytes) == kAAX_Success);
    QZ_AudioMan& restored = manager(*target);
    BOOST_TEST(restored.getParameterValue(p, true) == man.getParameterValue(p, true), boost::test_tools::tolerance(1e-5f));
    BOOST_TEST(restored.getParameterValue(q, true) == man.getParameterValue(q, true));
    // Restoring has to update both sides. If the framework alone changed, the host would go on
    // showing and automating the old values.
    float hostValue = 0.0f;
    BOOST_TEST(target->effect().GetParameter(p + 1)->GetValueAsFloat(&hostValue));
    BOOST_TEST(hostValue == man.getParameterValue(p, true), boost::test_tools::tolerance(1e-5f));
    std::int32_t hostInt = 0;
    BOOST_TEST(target->effect().GetParameter(q + 1)->GetValueAsInt32(&hostInt));
    BOOST_TEST(hostInt == static_cast<std::int32_t>(man.getParameterValue(q, true)));
}

BOOST_AUTO_TEST_CASE(compareActiveChunkIsEqualUntilANonBypassChange)
{
    auto i = instantiate();
    std::vector<std::uint8_t> bytes;
    BOOST_REQUIRE(i->readChunk(aaxFourCC("zavo"), bytes) == kAAX_Success);
    const int p = firstPublished(manager(*i), false);
    char id[16];
    std::snprintf(id, sizeof id, "%x", p);
    i->updateParameter(id, 0.3);
    // Before this call the flag holds the opposite of the expected answer, so a compare that did
    // not write it would be noticed.
    bool equal = true;
    BOOST_TEST(i->compareChunk(bytes, &equal) == kAAX_Success);
    BOOST_TEST(!equal);
    // Writing the chunk makes the instance equal to it again. The bypass change that follows
    // leaves it equal, and the second parameter change ends that.
    BOOST_TEST(i->writeChunk(aaxFourCC("zavo"), bytes) == kAAX_Success);
    BOOST_TEST(i->compareChunk(bytes, &equal) == kAAX_Success);
    BOOST_TEST(equal);
    i->updateParameter("MasterBypassID", 1.0);
    BOOST_TEST(i->compareChunk(bytes, &equal) == kAAX_Success);
    BOOST_TEST(equal);
    i->updateParameter(id, 0.6);
    BOOST_TEST(i->compareChunk(bytes, &equal) == kAAX_Success);
    BOOST_TEST(!equal);
}

BOOST_AUTO_TEST_CASE(chunkInTheCreationSecondIsLoadedWithTheSong)
{
    // The clock is replaced before the instance is made, because the creation time is what a later
    // chunk is measured against.
    fixedNow = 1000;
    QZ_AAX_Parameters::setClock(&fixedClock);
    auto i = instantiate();
    std::vector<std::uint8_t> bytes;
    BOOST_REQUIRE(i->readChunk(aaxFourCC("zavo"), bytes) == kAAX_Success);
    {
        TraceCapture trace;
        BOOST_TEST(i->writeChunk(aaxFourCC("zavo"), bytes) == kAAX_Success);
        BOOST_TEST(trace.contains("IN SONG!"));
        BOOST_TEST(manager(*i).getProcessDescription()->loadedWithSong == 1);
    }
    // Cleared by hand, since the first write set it and the second must be shown to leave it
    // alone. The clock then stands one second after creation, 1001 against 1000, and the chunk no
    // longer counts as part of the song.
    manager(*i).getProcessDescription()->loadedWithSong = 0;
    fixedNow = 1001;
    {
        TraceCapture trace;
        BOOST_TEST(i->writeChunk(aaxFourCC("zavo"), bytes) == kAAX_Success);
        BOOST_TEST(!trace.contains("IN SONG!"));
        BOOST_TEST(manager(*i).getProcessDescription()->loadedWithSong == 0);
    }
}

BOOST_AUTO_TEST_CASE(malformedChunksAreRefusedWithoutHarm)
{
    auto i = instantiate();
    // Sixteen zeroed words give 128 aligned bytes, more than the 56-byte header, so the header
    // fields can be set without a real state behind them.
    std::vector<std::uint64_t> raw(16, 0);
    auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(raw.data());
    chunk->fChunkID = aaxFourCC("zavo");
    chunk->fSize = -5;
    TraceCapture trace;
    BOOST_TEST(i->effect().SetChunk(aaxFourCC("zavo"), chunk) == kAAX_Failed);
    BOOST_TEST(trace.contains("chunk size -5 refused"));
    BOOST_TEST(i->effect().SetChunk(aaxFourCC("zavo"), nullptr) == kAAX_NullObject);
    bool equal = false;
    BOOST_TEST(i->effect().CompareActiveChunk(nullptr, &equal) == kAAX_NullObject);
    // An empty state changes nothing and keeps the instance working.
    chunk->fSize = 0;
    BOOST_TEST(i->effect().SetChunk(aaxFourCC("zavo"), chunk) == kAAX_Success);
    // Rendering a block shows that the refused chunks and the empty one left the instance able to
    // process audio.
    render(*i, 64);
}

// --- values from the core -------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(coreChangeOfAPublishedParameterSetsItsHostParameter)
{
    auto i = instantiate();
    QZ_AudioMan& man = manager(*i);
    const int q = firstPublished(man, true);
    const QZ_ParameterInfo* r = man.getParameterInfo(q, true);
    // Addressed by ParamID in the full numbering, hence the false. Setting the value is one step
    // and the notification after it is another; the host parameter is checked once both are done.
    man.setParameterValue(r->ParamID, r->maxValue, false);
    man.notifyHost(1, r->ParamID);
    std::int32_t value = -1;
    BOOST_TEST(i->effect().GetParameter(q + 1)->GetValueAsInt32(&value));
    BOOST_TEST(value == static_cast<std::int32_t>(r->maxValue));
}

BOOST_AUTO_TEST_CASE(coreChangesForTheEditorWaitInFlags)
{
    auto i = instantiate();
    QZ_AudioMan& man = manager(*i);
    QZ_AAX_Parameters& a = adapter(*i);
    std::vector<int> unpublished;
    // Stops at three. The indices are gathered in ascending order, which is also the order in
    // which the drain must report them.
    for (int k = 0; k < man.getNumParameters(false) && unpublished.size() < 3; ++k)
        if (man.getParameterInfo(k, false)->publishedIndex < 0)
            unpublished.push_back(k);
    BOOST_REQUIRE(unpublished.size() == 3u);
    for (int k : unpublished)
        man.notifyHost(1, k);
    man.notifyHost(1, unpublished[0]); // twice: reported once
    std::vector<int> taken;
    // Changes are held as flags and not as a queue, so four notifications for three parameters
    // give three reports. Draining clears the flags, and the next drain finds nothing.
    BOOST_TEST(a.getGuiChanges().drainParameters([&](int k) { taken.push_back(k); }) == 3);
    BOOST_TEST(taken == unpublished, boost::test_tools::per_element());
    BOOST_TEST(a.getGuiChanges().drainParameters([&](int) {}) == 0);

    BOOST_TEST(!a.getGuiChanges().takePresetChanged());
    man.notifyHost(2, 0);
    // Taking the preset flag also clears it, so one notification is seen once.
    BOOST_TEST(a.getGuiChanges().takePresetChanged());
    BOOST_TEST(!a.getGuiChanges().takePresetChanged());
}

BOOST_AUTO_TEST_CASE(aPublishedMeterShiftsNoHostId)
{
    // The factory must be in place before the instance is made, as that is when the manager is
    // created.
    QZ_AAX_Parameters::setAudioManFactory(&makeMeterPublishingAudioMan);
    auto i = instantiate();
    QZ_AudioMan& man = manager(*i);
    QZ_AAX_Parameters& a = adapter(*i);
    int meter = -1;
    for (int p = 0; p < man.getNumParameters(true); ++p)
        if (man.getParameterInfo(p, true)->baseType() == k_meter)
            meter = p;
    BOOST_REQUIRE(meter >= 0);
    // The added bypass and the dropped meter cancel out in this count.
    BOOST_TEST(i->effect().GetNumberOfParameters() == man.getNumParameters(true)); // bypass in, meter out
    BOOST_TEST(a.hostIndexOfPublished(meter) == -1);
    // Every host parameter addresses the framework parameter its id names.
    for (int h = 1; h < i->effect().GetNumberOfParameters(); ++h)
    {
        const int p = a.publishedIndexOfHost(h);
        char id[16];
        std::snprintf(id, sizeof id, "%x", p);
        BOOST_TEST(std::string(i->effect().GetParameter(h)->Identifier()) == id);
        BOOST_TEST(a.hostIndexOfPublished(p) == h);
    }
    // A core change of the last published parameter lands on its own host parameter.
    const int last = man.getNumParameters(true) - 1;
    const QZ_ParameterInfo* r = man.getParameterInfo(last, true);
    BOOST_REQUIRE(r->baseType() != k_meter);
    // A float goes to the middle of its range, which is 0.5 when normalised. Other types go to the
    // maximum, because a midpoint could fall between two whole values.
    const float target = r->baseType() == k_float ? r->minValue + 0.5f * (r->maxValue - r->minValue) : r->maxValue;
    man.setParameterValue(r->ParamID, target, false);
    man.notifyHost(1, r->ParamID);
    AAX_IParameter* hostParameter = i->effect().GetParameter(a.hostIndexOfPublished(last));
    char id[16];
    std::snprintf(id, sizeof id, "%x", last);
    BOOST_TEST(std::string(hostParameter->Identifier()) == id);
    BOOST_TEST(hostParameter->GetNormalizedValue() ==
                   (man.getParameterValue(last, true) - r->minValue) / (r->maxValue - r->minValue),
               boost::test_tools::tolerance(1e-4));
}

BOOST_AUTO_TEST_CASE(negativeLatencyIsCaughtNotThrownIntoTheHost)
{
    auto i = instantiate();
    QZ_AudioMan& man = manager(*i);
    // A delay cannot have a negative length. The latency notification must end in a trace message,
    // because an exception leaving the adapter would reach the host.
    man.getProcessDescription()->latency = -3;
    TraceCapture trace;
    BOOST_CHECK_NO_THROW(man.notifyHost(3, -3));
    BOOST_TEST(trace.contains("ALERT! notification failed"));
}

BOOST_AUTO_TEST_CASE(missingFactoryFailsInitialisationCleanly)
{
    QZ_AAX_Parameters::setAudioManFactory(nullptr);
    TraceCapture trace;
    // Without a factory there is no manager to build on, so initialisation fails and the host gets
    // no instance at all.
    auto i = host.instantiate(0, kStereo);
    BOOST_TEST(!i);
    BOOST_TEST(trace.contains("no audio manager factory"));
}

BOOST_AUTO_TEST_CASE(uninitializeFreesAndTraces)
{
    auto i = instantiate();
    TraceCapture trace;
    // Called directly while the instance still exists, so its effects can be read back: the
    // manager and delay line getters return null and the parameter list is empty, with the bypass
    // gone too.
    BOOST_TEST(adapter(*i).Uninitialize() == kAAX_Success);
    BOOST_TEST(adapter(*i).getAudioMan() == nullptr);
    BOOST_TEST(adapter(*i).getDelayLine(0) == nullptr);
    BOOST_TEST(trace.contains("QZ_AAX_Parameters::Uninitialize  1 "));
    BOOST_TEST(trace.contains("QZ_AAX_Parameters::Uninitialize  3 "));
    BOOST_TEST(i->effect().GetNumberOfParameters() == 0);
}

BOOST_AUTO_TEST_SUITE_END()
