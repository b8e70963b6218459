// Self-check case of the NKS preset converter.
#include "NKS_PresetConverter.h"
#include "QZ_SelfCheck.h"
#include "QZ_SelfCheckUnits.h"

#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{

// Mapping and data holder in one: the mapping answers with fixed lists, the data operations
// strike off each expected item as it arrives; anything unexpected fails the case.
class NKS_PresetConverter_Mock : public NKS_PresetConverter, public NKS_Mapping, public NKS_Data
{
public:
    // Each mapCategory call returns this whole list, whatever the category. Several categories
    // therefore offer the same type repeatedly, while expectedTypes lists it once, so the
    // converter must drop repeats. The modes work the same way.
    std::vector<NKS_StringPair> mappedTypes;
    std::vector<std::string> mappedModes;

    std::vector<NKS_StringPair> expectedCategories;
    std::vector<std::string> expectedFeatures;
    // Holds the full feature list that each mapCategory call must receive. It is separate from
    // expectedFeatures because that one shrinks as features are mapped.
    std::vector<std::string> expectedFeatureArgument;
    // Compared whole on each mapping call and never struck off, so checkAllArrived does not look
    // at it.
    std::vector<std::string> expectedCharacters;
    std::vector<NKS_StringPair> expectedTypes;
    std::vector<std::string> expectedModes;
    // Keyed by the text of the property's key, such as "vendor". An entry is removed only when its
    // value matches too.
    std::map<std::string, std::string> expectedStrings;
    std::vector<std::string> expectedBanks;
    std::string expectedChunk;
    bool chunkArrived = false;

    std::vector<NKS_StringPair> mapCategory(const NKS_StringPair& category, const std::vector<std::string>& features,
                                            const std::vector<std::string>& characters) override
    {
        strikeOff(expectedCategories, category, "category");
        BOOST_CHECK(features == expectedFeatureArgument);
        BOOST_CHECK(characters == expectedCharacters);
        return mappedTypes;
    }
    std::vector<std::string> mapFeature(const std::string& feature, const std::vector<NKS_StringPair>&,
                                        const std::vector<std::string>& characters) override
    {
        strikeOff(expectedFeatures, feature, "feature");
        BOOST_CHECK(characters == expectedCharacters);
        return mappedModes;
    }

    // A wrong value leaves the entry in place, so it is reported here and once more by
    // checkAllArrived.
    void setSoundInfoString(MsgPackKeyValuePairDefinition* def, std::string value) override
    {
        auto found = expectedStrings.find(def->getKey());
        BOOST_CHECK_MESSAGE(found != expectedStrings.end() && found->second == value,
                            "unexpected " << def->getKey() << " \"" << value << "\"");
        if (found != expectedStrings.end() && found->second == value)
            expectedStrings.erase(found);
    }
    void addBankChainEntry(std::string name) override { strikeOff(expectedBanks, name, "bank"); }
    // The converter has to build the bank chain by appending; a call that replaces an entry fails
    // the case.
    void setBankChainEntry(std::string name, int) override { BOOST_ERROR("setBankChainEntry " << name); }
    void addMode(std::string mode) override { strikeOff(expectedModes, mode, "mode"); }
    // A type without a subtype is matched as a pair with an empty second part. addTypeWithSubtype
    // refuses an empty subtype, so the converter must choose the right one of the two calls.
    void addType(std::string type) override { strikeOff(expectedTypes, NKS_StringPair(type, ""), "type"); }
    void addTypeWithSubtype(std::string type, std::string subtype) override
    {
        BOOST_CHECK(!subtype.empty());
        strikeOff(expectedTypes, NKS_StringPair(type, subtype), "type");
    }
    void setPluginChunkData(const char* bytes, int size) override
    {
        // The size is passed apart from the bytes, so a chunk that is cut short or too long fails
        // the comparison.
        BOOST_CHECK(std::string(bytes, static_cast<std::size_t>(size)) == expectedChunk);
        chunkArrived = true;
    }

    // Called after convert. strikeOff notices items too many, and this notices items that never
    // came.
    void checkAllArrived()
    {
        BOOST_CHECK(expectedCategories.empty());
        BOOST_CHECK(expectedFeatures.empty());
        BOOST_CHECK(expectedTypes.empty());
        BOOST_CHECK(expectedModes.empty());
        BOOST_CHECK(expectedStrings.empty());
        BOOST_CHECK(expectedBanks.empty());
        BOOST_CHECK(chunkArrived);
    }

private:
    template <typename T>
    static void strikeOff(std::vector<T>& expected, const T& item, const char* what)
    {
        // Only the first match is erased, so an item that arrives twice fails unless it is listed
        // twice. The second test is needed because a failed check does not stop the case, and
        // erasing end() is undefined.
        auto found = std::find(expected.begin(), expected.end(), item);
        BOOST_CHECK_MESSAGE(found != expected.end(), "unexpected " << what);
        if (found != expected.end())
            expected.erase(found);
    }
};

NKS_PresetInfo testInfo()
{
    NKS_PresetInfo info;
    info.name = "TestProject";
    info.vendor = "ZAVO";
    info.deviceType = "INST";
    info.bankChain = {"Factory"};
    return info;
}

// Mirrors testInfo, so the two must change together. It replaces the whole string map, and a case
// must add its author and comment entries after this call.
void expectInfo(NKS_PresetConverter_Mock& mock)
{
    mock.expectedStrings = {{"name", "TestProject"}, {"vendor", "ZAVO"}, {"deviceType", "INST"}};
    mock.expectedBanks = {"Factory"};
}

void firstText()
{
    const char* text = "/*@meta\n\n"
                       "Author:\n'Zo Tester'\n\n"
                       "Categories:\n'Bass:Analogue, Keys:Mallets, Drums & Percussive:Toms, Drums & Percussive:Percussion'\n\n"
                       "Features:\n'Mono, Effects, Sustained'\n\n"
                       "Character:\n'Aggressive, Defined & Sparse, Clean, Narrow'\n\n"
                       "*/\n\n"
                       "#QZ=1\n#Vers=1\n";
    NKS_PresetConverter_Mock mock;
    mock.mappedTypes = {{"Bass", "Digital Bass"}};
    mock.mappedModes = {"Monophonic"};
    mock.expectedCategories = {{"Bass", "Analogue"},
                               {"Keys", "Mallets"},
                               {"Drums & Percussive", "Toms"},
                               {"Drums & Percussive", "Percussion"}};
    mock.expectedFeatures = {"Mono", "Effects", "Sustained"};
    // Copied before convert runs, while the list is still complete.
    mock.expectedFeatureArgument = mock.expectedFeatures;
    mock.expectedCharacters = {"Aggressive", "Defined & Sparse", "Clean", "Narrow"};
    mock.expectedTypes = {{"Bass", "Digital Bass"}};
    mock.expectedModes = {"Monophonic"};
    expectInfo(mock);
    mock.expectedStrings["author"] = "Zo Tester";
    // The plugin chunk is the entire text, with the leading comment that holds the fields.
    mock.expectedChunk = text;
    // One object serves as both the mapping and the data holder, so questions and results land in
    // the same expectations.
    BOOST_CHECK(NKS_PresetConverter::convert(&mock, testInfo(), &mock, text, static_cast<int>(std::strlen(text))));
    mock.checkAllArrived();
}

// Covers the untidy input: blanks and line breaks around entries, free text between fields, a
// trailing comma, escaped quotes, and answers of the mapping that are not valid NKS terms.
void secondText()
{
    const char* text = "/*@meta\n\n"
                       "Author:\n'  Tovan Relisk   '\n\n"
                       "some free text between the fields\n\n"
                       "Description:\n'The Description'\n\n"
                       "Usage:\n'The Usage'\n\n"
                       "Categories:\n' Pads : Strings ,\n Pads:Vocals,\n Pad\\'s : neeeh '\n\n"
                       "Features:\n' \nSlow Release, \nSustained, \ntesting espace\\' <--here,\n\n'\n\n"
                       "Character:\n'Static, Constant, Soft, Rich & Phat'\n\n"
                       "*/\n\n"
                       "#QZ=1\n#Vers=1\n#nm=2\n";
    NKS_PresetConverter_Mock mock;
    // The converter must filter these: "Naah" is missing from expectedTypes, so its arrival would
    // fail, while "Bass" with an empty subtype is wanted through addType. The unknown mode is to
    // be dropped likewise.
    mock.mappedTypes = {{"Bass", "Digital Bass"}, {"Naah", "DoesNotExist"}, {"Bass", ""}};
    mock.mappedModes = {"Monophonic", "DoesNotExist"};
    // Blanks around both parts of a pair are trimmed. An escaped quote does not end the field, and
    // its backslash stays in the name.
    mock.expectedCategories = {{"Pads", "Strings"}, {"Pads", "Vocals"}, {"Pad\\'s", "neeeh"}};
    // The comma after the last entry must not yield an empty feature, which strikeOff would report
    // as unexpected.
    mock.expectedFeatures = {"Slow Release", "Sustained", "testing espace\\' <--here"};
    mock.expectedFeatureArgument = mock.expectedFeatures;
    mock.expectedCharacters = {"Static", "Constant", "Soft", "Rich & Phat"};
    mock.expectedTypes = {{"Bass", "Digital Bass"}, {"Bass", ""}};
    mock.expectedModes = {"Monophonic"};
    expectInfo(mock);
    // The author keeps its surrounding blanks, unlike the entries of the lists.
    mock.expectedStrings["author"] = "  Tovan Relisk   ";
    // Description and usage become one comment with an empty line between them.
    mock.expectedStrings["comment"] = "The Description\n\nThe Usage";
    mock.expectedChunk = text;
    BOOST_CHECK(NKS_PresetConverter::convert(&mock, testInfo(), &mock, text, static_cast<int>(std::strlen(text))));
    mock.checkAllArrived();
}

void convert()
{
    // Each text builds its own mock, so expectations left over from the first cannot affect the
    // second.
    firstText();
    secondText();
}

} // namespace

namespace QZ_SelfCheck
{
void registerTest_NKS_PresetConverter()
{
    addCase("NKS_PresetConverter_convert", &convert);
}
} // namespace QZ_SelfCheck
