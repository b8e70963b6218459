// One adjustable setting of a control, graphic or shape: the same table drives the skin
// writer (PROPERTY lines for values that differ from the default), the skin reader, the
// copying of settings when a control is cloned and the inspector's rows. The value pointer
// points into the owning object; the descriptor owns nothing.
#pragma once

#include <cstdint>

struct QZ_PropertyDescriptor
{
    enum Type : std::int32_t
    {
        kFloat = 0,
        // Integer, or a named choice when `names` is set.
        kInt = 1,
        kText = 2,
        kBool = 3,
    };

    std::int32_t type;
    char name[32];
    // For named choices: char[32] entries ended by an empty one; the index is the value.
    const char (*names)[32];
    // float*, int32*, char* or bool* by type.
    void* value;
    float min;
    float max;
    float defaultValue;
    // Below 0.01 the writer uses five decimals.
    float step;
    // Text fields only: the size of the field in bytes, terminator included. Texts read from
    // skins or copied by clone are cut to fit.
    std::int32_t capacity;
};

// Every caller of getProperties provides room for this many descriptors.
inline constexpr int kQZ_MaxProperties = 100;
