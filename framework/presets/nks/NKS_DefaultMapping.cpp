// The built-in NKS mapping of categories and features.
#include "NKS_DefaultMapping.h"

#include "NKS_DefaultMappingTable.h"

#include <algorithm>
#include <mutex>

namespace
{
// Translates a product's category pairs and features into NKS types and modes by lookup in tables
// made from the built-in rows. getMappingTables fills the tables once per product name under a
// lock and later returns the cached record, whose pointer is all that a mapping object keeps.
// registerRows drops rows whose names the product's vocabulary lacks, and mapCategory and
// mapFeature pass their input through the same vocabulary, so both sides use the same spelling as
// the key.
const char* orEmpty(const char* text)
{
    return text != nullptr ? text : "";
}

// Adds to out without clearing it, so results of several calls keep the call order. A missing key
// adds nothing; find is used because operator[] would insert an empty row into tables that are
// shared and read without a lock.
template <typename Table, typename Key>
void appendRow(std::vector<typename Table::mapped_type::value_type>& out, const Table& table, const Key& key)
{
    auto found = table.find(key);
    if (found != table.end())
        out.insert(out.end(), found->second.begin(), found->second.end());
}

void registerRows(NKS_MappingTables& tables)
{
    for (const NKS_CategoryMappingRow& row : kNksCategoryMappingRows)
    {
        // Local copies, because the lookup can put the vocabulary's own spelling into them. The
        // table key must therefore be built after the lookup.
        std::string category = row.category;
        std::string subCategory = row.subCategory;
        if (!tables.categories->findSubCategory(category, subCategory))
            continue;
        auto& table = row.kind == NKS_MappingKind::type   ? tables.categoryTypes
                      : row.kind == NKS_MappingKind::mono ? tables.monoTypes
                                                          : tables.polyTypes;
        // Rows with the same pair collect in one list in row order, so one category can give
        // several types.
        table[{category, subCategory}].emplace_back(row.type, row.subtype);
    }
    for (const NKS_FeatureMappingRow& row : kNksFeatureMappingRows)
    {
        std::string feature = row.feature;
        if (tables.features->findCategory(feature))
            tables.featureModes[feature].emplace_back(row.mode);
    }
}
} // namespace

NKS_MappingTables* NKS_DefaultMapping::getMappingTables(const char* productName, const char* categories,
                                                        const char* features, const char* characters)
{
    // Entries are never replaced or removed, so a returned record stays valid for the process.
    static std::map<std::string, NKS_MappingTables> cache;
    static std::mutex cacheMutex;
    const std::lock_guard<std::mutex> lock(cacheMutex);
    // A null name counts as the empty name. std::map does not move its elements, so the address
    // returned below stays good while other products are added.
    auto [entry, inserted] = cache.try_emplace(orEmpty(productName));
    NKS_MappingTables& tables = entry->second;
    if (inserted)
    {
        tables.categories = std::make_unique<QZ_PresetCategories>(orEmpty(categories));
        tables.features = std::make_unique<QZ_PresetCategories>(orEmpty(features));
        tables.characters = std::make_unique<QZ_PresetCategories>(orEmpty(characters));
        // Must follow the construction of the vocabularies, since each row is checked against
        // categories or features.
        registerRows(tables);
    }
    return &tables;
}

NKS_DefaultMapping::NKS_DefaultMapping(const char* productName, const char* categories, const char* features,
                                       const char* characters)
    : tables(getMappingTables(productName, categories, features, characters))
{
}

std::vector<NKS_StringPair> NKS_DefaultMapping::mapCategory(const NKS_StringPair& category,
                                                            const std::vector<std::string>& features,
                                                            const std::vector<std::string>&)
{
    std::vector<NKS_StringPair> types;
    NKS_StringPair key = category;
    if (!tables->categories->findSubCategory(key.first, key.second))
        return types;
    appendRow(types, tables->categoryTypes, key);
    std::string mono = "Mono";
    // The vocabulary lookup comes first because it may change the spelling, and the search through
    // the preset's features then uses that text.
    const bool isMono = tables->features->findCategory(mono) &&
                        std::find(features.begin(), features.end(), mono) != features.end();
    // If a pair has the general type A, the mono type B and the poly type C, a preset with Mono
    // gets A, B and one without it gets A, C.
    appendRow(types, isMono ? tables->monoTypes : tables->polyTypes, key);
    return types;
}

std::vector<std::string> NKS_DefaultMapping::mapFeature(const std::string& feature,
                                                        const std::vector<NKS_StringPair>&,
                                                        const std::vector<std::string>&)
{
    std::vector<std::string> modes;
    std::string name = feature;
    if (!tables->features->findCategory(name))
        return modes;
    appendRow(modes, tables->featureModes, name);
    // Added for a known feature even when it has no row. Duplicates are not removed, so three
    // calls with known features return it three times in total.
    modes.emplace_back("Synthetic");
    return modes;
}
