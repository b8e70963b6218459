// Translates the product's own preset tags into the NKS vocabulary, for the preset converter.
// Implementations own their tables; the converter never deletes a mapping.
#pragma once

#include <string>
#include <utility>
#include <vector>

// (category, subcategory) of the product, or (type, subtype) of NKS; the second may be empty.
using NKS_StringPair = std::pair<std::string, std::string>;

class NKS_Mapping
{
public:
    // The NKS type pairs for one of the preset's category pairs.
    virtual std::vector<NKS_StringPair> mapCategory(const NKS_StringPair& category,
                                                    const std::vector<std::string>& features,
                                                    const std::vector<std::string>& characters) = 0;
    // The NKS mode names for one of the preset's features.
    virtual std::vector<std::string> mapFeature(const std::string& feature,
                                                const std::vector<NKS_StringPair>& categories,
                                                const std::vector<std::string>& characters) = 0;

protected:
    ~NKS_Mapping() = default;
};
