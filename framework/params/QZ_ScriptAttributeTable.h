// The skin-script attribute table: the attribute names that QZ_ScriptLine::getAttribute looks
// up by row, with the type of value each row carries. Shared by the preference reader and
// the GUI's script interpreter. Constant data.
#pragma once

#include <cstdint>

// Maps a row number to an attribute name and to the way its value is read. getAttribute takes the
// row, searches a tokenized line for a field equal to the name, and lets the type decide between
// returning text alone and also parsing numbers. Names such as "name", "id" and "value" occur in
// several rows, so callers choose by row number, and the row constants must move with the table.
struct QZ_ScriptAttribute
{
    enum Type : std::int32_t
    {
        kInteger = 0,
        kUnsigned = 1,
        kFloat = 2,
        kText = 3,
        // getAttribute parses a type it has no case for as hexadecimal too, because this is its
        // default branch.
        kHex = 4,
    };

    // Holds at most 31 characters plus the terminating zero; a longer literal does not compile.
    char name[32];
    // Equals the row's position in the table. getAttribute indexes the array directly, so changing
    // this number alone does not move a row.
    std::int32_t index;
    std::int32_t type;
};

// Append new rows at the end: one inserted at row 10 would shift the V_PROPERTY rows 16 to 18 away
// from their constants.
inline constexpr QZ_ScriptAttribute kScriptAttributes[] = {
    {"type", 0, QZ_ScriptAttribute::kText},
    {"name", 1, QZ_ScriptAttribute::kText},
    {"bounds", 2, QZ_ScriptAttribute::kFloat},
    {"inset", 3, QZ_ScriptAttribute::kFloat},
    {"parent", 4, QZ_ScriptAttribute::kText},
    {"layerMask", 5, QZ_ScriptAttribute::kHex},
    {"prototype", 6, QZ_ScriptAttribute::kText},
    {"name", 7, QZ_ScriptAttribute::kText},
    {"path", 8, QZ_ScriptAttribute::kInteger},
    {"type", 9, QZ_ScriptAttribute::kText},
    {"filename", 10, QZ_ScriptAttribute::kText},
    {"control", 11, QZ_ScriptAttribute::kText},
    {"name", 12, QZ_ScriptAttribute::kText},
    {"id", 13, QZ_ScriptAttribute::kInteger},
    {"value", 14, QZ_ScriptAttribute::kText},
    {"graphic", 15, QZ_ScriptAttribute::kText},
    {"name", 16, QZ_ScriptAttribute::kText},
    {"id", 17, QZ_ScriptAttribute::kInteger},
    {"value", 18, QZ_ScriptAttribute::kText},
    {"name", 19, QZ_ScriptAttribute::kText},
    {"id", 20, QZ_ScriptAttribute::kInteger},
    {"value", 21, QZ_ScriptAttribute::kText},
    {"name", 22, QZ_ScriptAttribute::kText},
    {"rgba", 23, QZ_ScriptAttribute::kHex},
    {"location", 24, QZ_ScriptAttribute::kFloat},
    {"name", 25, QZ_ScriptAttribute::kText},
    {"parent", 26, QZ_ScriptAttribute::kText},
    {"rgba", 27, QZ_ScriptAttribute::kHex},
    {"location", 28, QZ_ScriptAttribute::kFloat},
    {"control", 29, QZ_ScriptAttribute::kText},
    {"port", 30, QZ_ScriptAttribute::kText},
    {"listento", 31, QZ_ScriptAttribute::kText},
    {"extport", 32, QZ_ScriptAttribute::kText},
    {"control", 33, QZ_ScriptAttribute::kText},
    {"port", 34, QZ_ScriptAttribute::kText},
    {"module", 35, QZ_ScriptAttribute::kText},
    {"parameter", 36, QZ_ScriptAttribute::kText},
    {"valuestring", 37, QZ_ScriptAttribute::kText},
    {"filename", 38, QZ_ScriptAttribute::kText},
    {"filename", 39, QZ_ScriptAttribute::kText},
    {"name", 40, QZ_ScriptAttribute::kText},
    {"name", 41, QZ_ScriptAttribute::kText},
    {"type", 42, QZ_ScriptAttribute::kText},
    {"property", 43, QZ_ScriptAttribute::kText},
    {"id", 44, QZ_ScriptAttribute::kInteger},
    {"value", 45, QZ_ScriptAttribute::kText},
};

inline constexpr int kNumScriptAttributes = sizeof(kScriptAttributes) / sizeof(kScriptAttributes[0]);
// Catches an added or removed row, but not two rows that swapped places.
static_assert(kNumScriptAttributes == 46);

// Rows the preference reader uses for V_PROPERTY lines.
inline constexpr int kAttribute_V_PROPERTY_name = 16;
// An integer row: the parsed number arrives in intValues[0], while the value row next to it yields
// only text.
inline constexpr int kAttribute_V_PROPERTY_id = 17;
inline constexpr int kAttribute_V_PROPERTY_value = 18;
