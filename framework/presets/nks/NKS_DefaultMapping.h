// The NKS mapping used when a preset is exported: the built-in rows that translate the
// product's category pairs into NKS types and its features into NKS modes, registered under
// the canonical names of the product's tag vocabularies (Categories, Features, Characters).
// The tables are built once per product name and kept for the life of the library (the first
// texts given for a name win). An NKS_DefaultMapping is a short-lived object of the exporter,
// used on the editor's thread; building a product's tables is guarded, reading is lock-free.
#pragma once

#include "NKS_Mapping.h"
#include "QZ_PresetCategories.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

struct NKS_MappingTables
{
    std::map<NKS_StringPair, std::vector<NKS_StringPair>> categoryTypes;
    std::map<NKS_StringPair, std::vector<NKS_StringPair>> monoTypes;
    std::map<NKS_StringPair, std::vector<NKS_StringPair>> polyTypes;
    std::map<std::string, std::vector<std::string>> featureModes;
    std::unique_ptr<QZ_PresetCategories> categories;
    std::unique_ptr<QZ_PresetCategories> features;
    // Built, not consulted.
    std::unique_ptr<QZ_PresetCategories> characters;
};

class NKS_DefaultMapping : public NKS_Mapping
{
public:
    // Any table text may be null (an empty vocabulary).
    NKS_DefaultMapping(const char* productName, const char* categories, const char* features, const char* characters);

    // The tables of the product, built on the first request for its name.
    static NKS_MappingTables* getMappingTables(const char* productName, const char* categories, const char* features,
                                               const char* characters);

    // The types of the pair's row, then its mono row when the preset has the feature "Mono",
    // else its poly row; nothing for a pair the vocabulary lacks.
    std::vector<NKS_StringPair> mapCategory(const NKS_StringPair& category, const std::vector<std::string>& features,
                                            const std::vector<std::string>& characters) override;
    // The feature's modes followed by "Synthetic"; nothing for a feature the vocabulary lacks.
    std::vector<std::string> mapFeature(const std::string& feature, const std::vector<NKS_StringPair>& categories,
                                        const std::vector<std::string>& characters) override;

private:
    NKS_MappingTables* tables;
};
