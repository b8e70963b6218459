// The NKS preset converter: meta values, line ends, category and name lists, types and modes.
#include "NKS_PresetConverter.h"
#include "TestSupport.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstring>
#include <string>
#include <vector>

using TestSupport::TraceCapture;

BOOST_AUTO_TEST_SUITE(nks_preset_converter)

namespace
{
NKS_PresetInfo info(std::vector<std::string> bankChain = {"Zelquorin"}, std::string deviceType = "INST")
{
    return NKS_PresetInfo{"Glass Harp", "zavo", std::move(deviceType), std::move(bankChain)};
}

bool convert(NKS_Data& data, const std::string& text, NKS_Mapping* mapping = nullptr, NKS_PresetInfo preset = info())
{
    return NKS_PresetConverter::convert(&data, std::move(preset), mapping, text.c_str(), static_cast<int>(text.size()));
}

// Answers every category and every feature with the same lists.
struct FixedMapping : NKS_Mapping
{
    std::vector<NKS_StringPair> types;
    std::vector<std::string> modes;
    std::vector<NKS_StringPair> mapCategory(const NKS_StringPair&, const std::vector<std::string>&,
                                            const std::vector<std::string>&) override
    {
        return types;
    }
    std::vector<std::string> mapFeature(const std::string&, const std::vector<NKS_StringPair>&,
                                        const std::vector<std::string>&) override
    {
        return modes;
    }
};

const std::string kMeta = "/*@meta\n\nCategories:\n'Leads:Brass'\n\nFeatures:\n'Mono, Glide'\n\n*/\n#QZ=1\n";
} // namespace

struct MetaRow
{
    const char* what;
    std::string text;
    const char* value;
};
std::ostream& operator<<(std::ostream& os, const MetaRow& r)
{
    return os << r.what;
}
const MetaRow kMetaRows[] = {
    {"plain", "/*@meta\nAuthor:\n'Zo'\n", "Zo"},
    {"blanks kept inside", "@meta Author: '  a  b '", "  a  b "},
    {"no @meta", "Author:\n'Zo'\n", ""},
    {"key only before @meta", "Author:'x' @meta Usage:'y'", ""},
    {"printable before the quote", "@meta Author: x'Zo'", ""},
    {"line ends and high bytes skipped", "@meta Author:\r\n\t\xC3\xA9 'Zo'", "Zo"},
    {"no opening quote", "@meta Author:", ""},
    {"no closing quote", "@meta Author: 'Zo", ""},
    {"escaped quote stays", "@meta Author: 'It\\'s' x'", "It\\'s"},
    {"escaped backslash closes", "@meta Author: 'C:\\\\' Usage:'u'", "C:\\\\"},
    {"empty value", "@meta Author: ''", ""},
};

BOOST_DATA_TEST_CASE(metaValue_isTheQuotedTextAfterTheKey, boost::unit_test::data::make(kMetaRows), row)
{
    BOOST_TEST(NKS_PresetConverter::getMetaValue("Author:", row.text.c_str()) == row.value);
}

struct LineEndRow
{
    std::string in;
    std::string out;
};
std::ostream& operator<<(std::ostream& os, const LineEndRow& r)
{
    return os << r.in.size();
}
const LineEndRow kLineEndRows[] = {
    {"a\rb", "a\nb"}, {"a\r\nb", "a\r\nb"}, {"a\n\rb", "a\n\rb"}, {"\r\r", "\n\n"}, {"\n\r\r", "\n\r\n"}, {"\r", "\n"}, {"", ""},
};

BOOST_DATA_TEST_CASE(loneCarriageReturns_becomeLineFeeds, boost::unit_test::data::make(kLineEndRows), row)
{
    std::string text = row.in;
    NKS_PresetConverter::normalizeLineEnds(text);
    BOOST_TEST(text == row.out);
}

struct CategoryRow
{
    const char* text;
    std::vector<NKS_StringPair> pairs;
};
std::ostream& operator<<(std::ostream& os, const CategoryRow& r)
{
    return os << r.text;
}
const CategoryRow kCategoryRows[] = {
    {"Basses:Sub, Pads", {{"Basses", "Sub"}, {"Pads", ""}}},
    {":Sub", {{"Sub", ""}}},
    {"A:B:C", {{"A", "B"}}},
    {"a\\,b:c\\:d", {{"a\\,b", "c\\:d"}}},
    {" , ,", {}},
    {"\r\n Keys \t:\n Piano \r\n", {{"Keys", "Piano"}}},
    {"A: ", {{"A", ""}}},
};

BOOST_DATA_TEST_CASE(categoryList_givesPairs, boost::unit_test::data::make(kCategoryRows), row)
{
    BOOST_TEST(NKS_PresetConverter::parseCategoryList(row.text) == row.pairs);
}

BOOST_AUTO_TEST_CASE(nameList_dropsEmptyItemsAndKeepsEscapes)
{
    BOOST_TEST(NKS_PresetConverter::parseNameList(" a,\n, b\\, c ,\r\n") == (std::vector<std::string>{"a", "b\\, c"}));
}

struct TypeRow
{
    const char* type;
    const char* subtype;
    bool valid;
};
std::ostream& operator<<(std::ostream& os, const TypeRow& r)
{
    return os << r.type << "/" << r.subtype;
}
const TypeRow kTypeRows[] = {
    {"Bass", "", true},
    {"Bass", "Analog Bass", true},
    {"Brass", "", false},
    {"Brass", "Tuba", true},
    {"Plucked Strings", "koto", true},
    {"Plucked Strings", "Koto", false},
    {"Reed Instruments", "Saxophone", true},
    {"Piano/Keys", "Other Piano/Keys", true},
    {"bass", "", false},
    {"Naah", "DoesNotExist", false},
    {"Bass", "Tuba", false},
};

BOOST_DATA_TEST_CASE(typePairs_areCheckedAgainstTheNksTable, boost::unit_test::data::make(kTypeRows), row)
{
    BOOST_TEST(NKS_PresetConverter::isNKSType(row.type, row.subtype) == row.valid);
}

BOOST_AUTO_TEST_CASE(modes_areCheckedAgainstTheNksList)
{
    BOOST_TEST(NKS_PresetConverter::isNKSMode("Tempo-synced"));
    BOOST_TEST(NKS_PresetConverter::isNKSMode("Additive"));
    BOOST_TEST(!NKS_PresetConverter::isNKSMode("tempo-synced"));
    BOOST_TEST(!NKS_PresetConverter::isNKSMode(""));
}

BOOST_AUTO_TEST_CASE(nullData_isTracedAndRefused)
{
    TraceCapture trace;
    BOOST_TEST(!NKS_PresetConverter::convert(nullptr, info(), nullptr, "", 0));
    BOOST_TEST(trace.contains("NKS_PresetConverter error, NKS_DATA pointer is NULL)"));
}

BOOST_AUTO_TEST_CASE(textWithoutMeta_storesTheInfoAndSynthMisc)
{
    TraceCapture trace;
    NKS_Data data;
    const std::string text = "#QZ=1\nCSO1.Gain=0.5\n";
    BOOST_TEST(convert(data, text));
    BOOST_TEST(trace.contains("ALERT! NKS Preset Without Categories"));
    BOOST_TEST(data.soundInfo.getStringProperty(&SoundInfoChunkProperty::NAME) == "Glass Harp");
    BOOST_TEST(data.soundInfo.getStringProperty(&SoundInfoChunkProperty::VENDOR) == "zavo");
    BOOST_TEST(data.soundInfo.getStringProperty(&SoundInfoChunkProperty::DEVICE_TYPE) == "INST");
    BOOST_TEST(!data.soundInfo.hasValue(&SoundInfoChunkProperty::AUTHOR));
    BOOST_TEST(!data.soundInfo.hasValue(&SoundInfoChunkProperty::COMMENT));
    BOOST_TEST(*data.soundInfo.getBankChain() == std::vector<std::string>{"Zelquorin"});
    BOOST_TEST(*data.soundInfo.getTypes() == (std::vector<std::vector<std::string>>{{"Synth Misc"}}));
    BOOST_TEST(data.soundInfo.getModes()->empty());
    BOOST_TEST(std::string(data.pluginChunkData, static_cast<std::size_t>(data.pluginChunkSize)) == text);
}

struct InfoRow
{
    const char* what;
    std::vector<std::string> bankChain;
    const char* deviceType;
    bool stored;
};
std::ostream& operator<<(std::ostream& os, const InfoRow& r)
{
    return os << r.what;
}
const InfoRow kInfoRows[] = {
    {"instrument", {"a"}, "INST", true},
    {"effect", {"a"}, "FX", true},
    {"lower-case fx", {"a"}, "fx", false},
    {"other device type", {"a"}, "Instrument", false},
    {"no bank", {}, "INST", false},
    {"four banks", {"a", "b", "c", "d"}, "INST", false},
    {"empty first bank", {"", "b"}, "INST", false},
};

BOOST_DATA_TEST_CASE(invalidInfo_storesNothing, boost::unit_test::data::make(kInfoRows), row)
{
    NKS_Data data;
    BOOST_TEST(convert(data, kMeta, nullptr, info(row.bankChain, row.deviceType)) == row.stored);
    BOOST_TEST(data.soundInfo.hasValue(&SoundInfoChunkProperty::NAME) == row.stored);
    BOOST_TEST((data.pluginChunkData != nullptr) == row.stored);
}

BOOST_AUTO_TEST_CASE(bankChain_stopsAtTheFirstEmptyEntry)
{
    NKS_Data data;
    BOOST_TEST(convert(data, kMeta, nullptr, info({"a", "", "c"})));
    BOOST_TEST(*data.soundInfo.getBankChain() == std::vector<std::string>{"a"});
}

BOOST_AUTO_TEST_CASE(mappedTypesAndModes_areSortedDedupedAndFiltered)
{
    FixedMapping mapping;
    mapping.types = {{"Synth Lead", "Classic Mono Lead"}, {"Brass", "Synthetic Brass"}, {"Brass", ""}, {"Bass", ""},
                     {"Brass", "Synthetic Brass"}};
    mapping.modes = {"Synthetic", "Monophonic", "Nope", "Glide/Pitch Mod"};
    NKS_Data data;
    BOOST_TEST(convert(data, kMeta, &mapping));
    BOOST_TEST(*data.soundInfo.getTypes() ==
               (std::vector<std::vector<std::string>>{{"Bass"}, {"Brass", "Synthetic Brass"}, {"Synth Lead", "Classic Mono Lead"}}));
    BOOST_TEST(*data.soundInfo.getModes() == (std::vector<std::string>{"Glide/Pitch Mod", "Monophonic", "Synthetic"}));
}

BOOST_AUTO_TEST_CASE(mappingWithNothingValid_fallsBackToSynthMisc)
{
    FixedMapping mapping;
    mapping.types = {{"Brass", ""}};
    mapping.modes = {"Mono"};
    NKS_Data data;
    BOOST_TEST(convert(data, kMeta, &mapping));
    BOOST_TEST(*data.soundInfo.getTypes() == (std::vector<std::vector<std::string>>{{"Synth Misc"}}));
    BOOST_TEST(data.soundInfo.getModes()->empty());
}

BOOST_AUTO_TEST_CASE(comment_joinsDescriptionAndUsage)
{
    NKS_Data onlyDescription;
    BOOST_TEST(convert(onlyDescription, "/*@meta\nDescription:\n'one\rtwo\r\nthree'\n*/"));
    BOOST_TEST(onlyDescription.soundInfo.getStringProperty(&SoundInfoChunkProperty::COMMENT) == "one\ntwo\r\nthree\n\n");

    NKS_Data onlyUsage;
    BOOST_TEST(convert(onlyUsage, "/*@meta\nUsage:\n'use the wheel'\n*/"));
    BOOST_TEST(onlyUsage.soundInfo.getStringProperty(&SoundInfoChunkProperty::COMMENT) == "use the wheel");
}

BOOST_AUTO_TEST_CASE(escapedMetaTexts_areStoredPlain)
{
    // The preset writer escapes backslashes and quotes inside meta values.
    NKS_Data data;
    BOOST_TEST(convert(data, "/*@meta\nAuthor:\n'O\\'Neil \\\\ Co'\nDescription:\n'It\\'s \\\\o/'\n*/"));
    BOOST_TEST(data.soundInfo.getStringProperty(&SoundInfoChunkProperty::AUTHOR) == "O'Neil \\ Co");
    BOOST_TEST(data.soundInfo.getStringProperty(&SoundInfoChunkProperty::COMMENT) == "It's \\o/\n\n");
}

BOOST_AUTO_TEST_CASE(pluginChunk_isTheGivenLengthOfTheText)
{
    NKS_Data data;
    const std::string text = "#QZ=1\nabc";
    BOOST_TEST(NKS_PresetConverter::convert(&data, info(), nullptr, text.c_str(), 4));
    BOOST_TEST(data.pluginChunkSize == 4);
    BOOST_TEST(std::string(data.pluginChunkData) == "#QZ=");
}

BOOST_AUTO_TEST_SUITE_END()
