// The AAX effect description: components, meters, process categories and the create procedure.
#include "AAXTestSupport.h"
#include "TraceCapture.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <string>
#include <vector>

namespace bdata = boost::unit_test::data;

using CategoryCase = std::pair<int, std::uint32_t>;
// The data-driven case prints its sample when it reports a failure, and std::pair has no stream
// operator, so without this line the case over categoryCases would not compile.
BOOST_TEST_DONT_PRINT_LOG_VALUE(CategoryCase)

BOOST_FIXTURE_TEST_SUITE(aaxEffectDescription, AAXFixture)

BOOST_AUTO_TEST_CASE(describesOneSoftwareGeneratorWithMonoAndStereoComponents)
{
    // A hard requirement, because the lines below index effect 0 and would read past the end of an
    // empty list.
    BOOST_REQUIRE(host.effects().size() == 1u);
    const AAX_HostStub::EffectDescription& e = host.effects()[0];
    BOOST_TEST(e.effectID == "com.zavo.Zelquorin.aax.effect.id");
    BOOST_TEST(e.name == "Zelquorin");
    BOOST_TEST(e.categories == std::vector<std::uint32_t>{0x0800}, boost::test_tools::per_element());
    BOOST_TEST(host.manufacturerName() == "zavo");
    BOOST_TEST(host.packageNames() == std::vector<std::string>{"QZ_PACKAGE_NAME"}, boost::test_tools::per_element());
    BOOST_TEST(host.packageVersion() == 1u);
    BOOST_TEST(e.createParameters != nullptr);
    BOOST_TEST(e.createGUI != nullptr);
    BOOST_REQUIRE(e.components.size() == 2u);
}

struct ComponentCase
{
    // Index into the effect's components; it also picks the expected render procedure, 0 for mono
    // and otherwise stereo.
    int component;
    std::int64_t stemFormat;
    std::int64_t nativeID;
    std::vector<AAX_CTypeID> meters;
};

// Boost prints the sample through this operator when a row fails; the component index is enough to
// tell the two rows apart.
std::ostream& operator<<(std::ostream& os, const ComponentCase& c)
{
    return os << "component " << c.component;
}

// In both rows the native ID is the product ID plus eight times the stem format: 1 * 8 = 8 and
// 0x00010002 * 8 = 0x80010. Meter IDs are compared by position, inputs before outputs.
const ComponentCase componentCases[] = {
    {0, 1, 0x64695A6F + 8, {aaxFourCC("Min "), aaxFourCC("MdsO")}},
    {1, 0x00010002, 0x64695A6F + 0x80010, {aaxFourCC("MinL"), aaxFourCC("MinR"), aaxFourCC("MdsL"), aaxFourCC("MdsR")}},
};

BOOST_DATA_TEST_CASE(componentCarriesItsContextAndProperties, bdata::make(componentCases), c)
{
    AAXFixture f;
    const AAX_HostStub::ComponentDescription& d = f.host.effects()[0].components[static_cast<std::size_t>(c.component)];
    BOOST_TEST(d.property(kAAX_Property_ManufacturerID) == aaxFourCC("Qzvm"));
    BOOST_TEST(d.property(kAAX_Property_ProductID) == 0x64695A6F);
    BOOST_TEST(d.property(kAAX_Property_InputStemFormat) == c.stemFormat);
    BOOST_TEST(d.property(kAAX_Property_OutputStemFormat) == c.stemFormat);
    BOOST_TEST(d.property(kAAX_Property_60) == 1);
    BOOST_TEST(d.property(kAAX_Property_116) == -1); // no sidechain bus
    BOOST_TEST(d.property(kAAX_Property_PlugInID_Native) == c.nativeID);
    // The extra parentheses reduce the comparison to a bool, so BOOST_TEST does not have to take
    // apart the conditional or print function pointers.
    BOOST_TEST((d.renderProc == (c.component == 0 ? &QZ_AAX::renderMono : &QZ_AAX::renderStereo)));

    using F = AAX_HostStub;
    // Field number paired with the kind it must be registered as. The numbering has a gap: 9 is
    // left out and 10 is the second private data block.
    const std::vector<std::pair<int, F::FieldKind>> kinds = {
        {0, F::kDataInPort}, {1, F::kMIDINode}, {2, F::kMIDINode},    {3, F::kMIDINode},   {4, F::kPrivateData},
        {5, F::kAudioIn},    {6, F::kAudioOut}, {7, F::kBufferLength}, {8, F::kMeters}, {10, F::kPrivateData}};
    // Equal counts together with the lookups below prove the exact set: if ten expected fields are
    // found among ten, no extra one can be registered.
    BOOST_TEST(d.fields.size() == kinds.size());
    for (const auto& [field, kind] : kinds)
        BOOST_TEST(d.fields.at(field).kind == kind, "field " << field);
    BOOST_TEST(d.fields.count(9) == 0u);
    BOOST_TEST(d.fields.at(0).size == 4);
    // Pointer-sized private data: one pointer, and sixteen.
    BOOST_TEST(d.fields.at(4).size == static_cast<int>(sizeof(void*)));
    BOOST_TEST(d.fields.at(10).size == static_cast<int>(16 * sizeof(void*)));
    BOOST_TEST(d.fields.at(8).meterIDs == c.meters, boost::test_tools::per_element());
    BOOST_TEST(d.fields.at(1).midiName == "Zelquorin MIDI In");
    BOOST_TEST(d.fields.at(2).midiName == "Zelquorin MIDI Out");
    BOOST_TEST(d.fields.at(3).midiName == "Zelquorin MIDI Transport");
    BOOST_TEST(d.fields.at(1).midiType == kAAX_MIDINode_LocalInput);
    BOOST_TEST(d.fields.at(2).midiType == kAAX_MIDINode_LocalOutput);
    BOOST_TEST(d.fields.at(3).midiType == kAAX_MIDINode_Transport);
    // The mask has one bit per MIDI channel, so 0xFFFF opens all sixteen on the input, output and
    // transport nodes.
    for (int node = 1; node <= 3; ++node)
        BOOST_TEST(d.fields.at(node).channelMask == 0xFFFFu);
}

BOOST_AUTO_TEST_CASE(effectMetersAreInputsThenOutputs)
{
    const auto& meters = host.effects()[0].meters;
    const std::vector<std::pair<std::string, std::int64_t>> expected = {
        {"Input", 0}, {"LeftIn", 0}, {"RightIn", 0}, {"Output", 1}, {"LeftOut", 1}, {"RightOut", 1}};
    // The loop indexes both lists with one counter, so a length mismatch has to stop the case
    // here.
    BOOST_REQUIRE(meters.size() == expected.size());
    for (std::size_t i = 0; i < meters.size(); ++i)
    {
        BOOST_TEST(meters[i].name == expected[i].first);
        // Reading with at() makes an undeclared property fail the case, where a defaulted 0 would
        // pass for an input meter.
        BOOST_TEST(meters[i].properties.at(kAAX_Property_MeterType) == expected[i].second);
        BOOST_TEST(meters[i].properties.at(kAAX_Property_MeterOrientation) == 0);
    }
    BOOST_TEST(meters[0].id == aaxFourCC("Min "));
    BOOST_TEST(meters[5].id == aaxFourCC("MdsR"));
}

// Several categories share a bit: 2 and 7 both give 0x0020, 4 and 8 both give 0x0040. Values
// outside the mapping, such as 9 and -1, give 0. Row 0 is the bit the effect itself declares.
const std::pair<int, std::uint32_t> categoryCases[] = {{0, 0x0800}, {1, 0x0010}, {2, 0x0020}, {7, 0x0020}, {3, 0x0008},
                                                       {4, 0x0040}, {8, 0x0040}, {5, 0x0001}, {6, 0x0002}, {9, 0},
                                                       {-1, 0}};

BOOST_DATA_TEST_CASE(processCategoryMapsToAAXBits, bdata::make(categoryCases), c)
{
    BOOST_TEST(QZ_AAX::categoryFor(c.first) == c.second);
}

BOOST_AUTO_TEST_CASE(hostWithoutDescriptorsGetsNullObject)
{
    // A separate stub is needed because descriptors must be switched off before describe() runs.
    // The call then fails and no effect is added, yet the manufacturer name is still set and the
    // closing trace still appears.
    AAX_HostStub bare;
    bare.setGivesDescriptors(false);
    TraceCapture trace;
    BOOST_TEST(bare.describe(&GetEffectDescriptions) == kAAX_NullObject);
    BOOST_TEST(bare.effects().empty());
    BOOST_TEST(bare.manufacturerName() == "zavo");
    BOOST_TEST(trace.contains("GetEffectDescriptions() Done!"));
}

BOOST_AUTO_TEST_CASE(createProcedureMakesAnAdapterForItsRow)
{
    TraceCapture trace;
    // The procedure returns a raw pointer that the caller owns; the unique_ptr deletes it when the
    // case ends.
    std::unique_ptr<AAX_IObject> made(host.effects()[0].createParameters());
    auto* adapter = dynamic_cast<QZ_AAX_Parameters*>(made.get());
    BOOST_REQUIRE(adapter);
    BOOST_TEST(adapter->getPluginID() == 0x64695A6Fu);
    BOOST_TEST(trace.contains("Create 0"));
    BOOST_TEST(trace.contains("inPlugDef name Zelquorin sub Zelquorin"));
    // No editor layer installed: the GUI procedure makes nothing.
    BOOST_TEST(host.effects()[0].createGUI() == nullptr);
}

BOOST_AUTO_TEST_SUITE_END()
