// Turns one preset into the sound info of an NKS preset: reads the "@meta" comment block at the
// head of the preset text (Author, Description, Usage, Categories, Features, Character),
// combines it with the name, vendor, device type and bank chain of the caller, maps the
// product's categories and features to NKS types and modes, keeps only the NKS vocabulary, and
// stores all of it and the preset text (as the plug-in chunk) in an NKS_Data. Stateless; called
// by the NKS exporter on the editor's thread.
#pragma once

#include "NKS_Data.h"
#include "NKS_Mapping.h"
#include "NKS_PresetInfo.h"

#include <string>
#include <vector>

class NKS_PresetConverter
{
public:
    // text ends with a NUL; length bytes of it become the plug-in chunk. mapping may be null.
    // True when the sound info was stored; an invalid info stores nothing.
    static bool convert(NKS_Data* data, NKS_PresetInfo info, NKS_Mapping* mapping, const char* text, int length);

    static bool isNKSType(std::string type, std::string subtype);
    static bool isNKSMode(std::string mode);

    // The quoted value after key (e.g. "Author:") in the text's "@meta" block, backslash
    // escapes left in; empty when there is none.
    static std::string getMetaValue(const std::string& key, const char* text);
    // A lone CR becomes LF; CR LF and LF CR stay. The length does not change.
    static void normalizeLineEnds(std::string& text);
    // "Category:Sub, Other" as pairs; backslash protects "," and ":".
    static std::vector<NKS_StringPair> parseCategoryList(const std::string& text);
    // "a, b, c" as names; backslash protects ","; empty items are dropped.
    static std::vector<std::string> parseNameList(const std::string& text);
};
