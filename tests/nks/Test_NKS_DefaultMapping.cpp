// The NKS default mapping of categories and features through the vocabulary.
#include "NKS_DefaultMapping.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <string>
#include <vector>

BOOST_AUTO_TEST_SUITE(nks_default_mapping)

namespace
{
const char* const kCategories = "Basses/Bass: Analogue, Sub|Leads: Brass, Synth|Drums/Drums & Percussive: Toms"
                                "|Other: Initialize, Templates";
const char* const kFeatures = "Mono|Poly|Host Synced/Synced|Glide|Unison";
const std::vector<std::string> kNone;
const std::vector<std::string> kMono = {"Mono"};

using Types = std::vector<NKS_StringPair>;
using Modes = std::vector<std::string>;

NKS_DefaultMapping mapping(const char* product)
{
    return NKS_DefaultMapping(product, kCategories, kFeatures, nullptr);
}
} // namespace

struct CategoryRow
{
    const char* category;
    const char* subCategory;
    bool mono;
    Types types;
};
std::ostream& operator<<(std::ostream& os, const CategoryRow& r)
{
    return os << r.category << ":" << r.subCategory << (r.mono ? " mono" : "");
}
const CategoryRow kCategoryRows[] = {
    {"Leads", "Brass", true, {{"Brass", "Synthetic Brass"}, {"Synth Misc", "Classic Synth"}, {"Synth Lead", "Classic Mono Lead"}}},
    {"Leads", "Brass", false, {{"Brass", "Synthetic Brass"}, {"Synth Misc", "Classic Synth"}, {"Synth Lead", "Classic Poly Lead"}}},
    {"Other", "Initialize", true, {{"Synth Lead", "Classic Mono Lead"}}},
    {"Other", "Templates", false, {{"Synth Lead", "Classic Poly Lead"}}},
    {"Bass", "Analogue", false, {{"Bass", "Analog Bass"}}},
    {"Drums & Percussive", "Toms", false, {{"Drums", "Tom"}}},
    {"Basses", "", false, {}},
    {"Basses", "Wobble", false, {}},
    {"basses", "Sub", false, {}},
    {"Pads", "Drones", false, {}},
};

BOOST_DATA_TEST_CASE(categoryPairs_mapThroughTheVocabulary, boost::unit_test::data::make(kCategoryRows), row)
{
    NKS_DefaultMapping map = mapping("categoryPairs");
    BOOST_TEST(map.mapCategory({row.category, row.subCategory}, row.mono ? kMono : kNone, kNone) == row.types);
}

struct FeatureRow
{
    const char* feature;
    Modes modes;
};
std::ostream& operator<<(std::ostream& os, const FeatureRow& r)
{
    return os << r.feature;
}
const FeatureRow kFeatureRows[] = {
    {"Poly", {"Synthetic"}},
    {"Host Synced", {"Tempo-synced", "Synthetic"}},
    {"Synced", {"Tempo-synced", "Synthetic"}},
    {"Mono", {"Monophonic", "Synthetic"}},
    {"Glide", {"Glide/Pitch Mod", "Synthetic"}},
    {"Chord", {}},
    {"mono", {}},
};

BOOST_DATA_TEST_CASE(features_mapToModesAndSynthetic, boost::unit_test::data::make(kFeatureRows), row)
{
    NKS_DefaultMapping map = mapping("features");
    BOOST_TEST(map.mapFeature(row.feature, {}, kNone) == row.modes);
}

BOOST_AUTO_TEST_CASE(featuresWithoutMono_alwaysTakeThePolyRow)
{
    NKS_DefaultMapping map("withoutMono", kCategories, "Poly|Glide", nullptr);
    BOOST_TEST(map.mapCategory({"Other", "Initialize"}, kMono, kNone) == (Types{{"Synth Lead", "Classic Poly Lead"}}));
}

BOOST_AUTO_TEST_CASE(monoByItsAlias_selectsTheMonoRow)
{
    NKS_DefaultMapping map("monoAlias", kCategories, "Mono/Monophonic|Poly", nullptr);
    // The preset's features hold canonical names; an alias there does not count.
    BOOST_TEST(map.mapCategory({"Other", "Initialize"}, {"Mono"}, kNone) == (Types{{"Synth Lead", "Classic Mono Lead"}}));
    BOOST_TEST(map.mapCategory({"Other", "Initialize"}, {"Monophonic"}, kNone) ==
               (Types{{"Synth Lead", "Classic Poly Lead"}}));
}

BOOST_AUTO_TEST_CASE(aProductsTables_areBuiltOnce)
{
    NKS_DefaultMapping first("builtOnce", kCategories, kFeatures, nullptr);
    NKS_DefaultMapping second("builtOnce", "Pads: Drones", "Dry", nullptr);
    BOOST_TEST(second.mapCategory({"Leads", "Synth"}, kNone, kNone) == first.mapCategory({"Leads", "Synth"}, kNone, kNone));
    BOOST_TEST(second.mapCategory({"Pads", "Drones"}, kNone, kNone).empty());
    BOOST_TEST(NKS_DefaultMapping::getMappingTables("builtOnce", nullptr, nullptr, nullptr) ==
               NKS_DefaultMapping::getMappingTables("builtOnce", "x", "y", "z"));
}

BOOST_AUTO_TEST_CASE(nullVocabularies_mapNothing)
{
    NKS_DefaultMapping map("noTables", nullptr, nullptr, nullptr);
    BOOST_TEST(map.mapCategory({"Leads", "Brass"}, kMono, kNone).empty());
    BOOST_TEST(map.mapFeature("Mono", {}, kNone).empty());
    const NKS_MappingTables* tables = NKS_DefaultMapping::getMappingTables("noTables", nullptr, nullptr, nullptr);
    BOOST_TEST(tables->categoryTypes.empty());
    BOOST_TEST(tables->featureModes.empty());
}

BOOST_AUTO_TEST_SUITE_END()
