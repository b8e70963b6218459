// One row of a parameter table (the core's, the voice circuit's, a sound module's), written as
// constexpr data so each table reads line by line like its design. buildRecords turns a table
// into the QZ_ParameterInfo records the parameter manager copies; it runs at library load (or
// in a module's constructor) and, like the record builder, asserts on names that do not fit.
#pragma once

#include "QZ_Types.h"

#include <cstddef>

struct QZ_ParamRow
{
    const char* shortName;
    const char* name;
    int type;
    float minValue;
    float maxValue;
    float defaultValue;
    int flags;
    int publishOrder = 0;
};

// Value names are the 32-byte fields getValueStrings hands out.
using QZ_ValueName = char[32];

inline void buildRecord(const QZ_ParamRow& r, QZ_ParameterInfo& out)
{
    QZ_ParameterInfo(r.shortName, r.name, r.type, r.minValue, r.maxValue, r.defaultValue, "")
        .withFlags(r.flags)
        .withPublishOrder(r.publishOrder)
        .storeTo(out);
}

inline void buildRecords(const QZ_ParamRow* rows, std::size_t count, QZ_ParameterInfo* out)
{
    for (std::size_t i = 0; i < count; ++i)
        buildRecord(rows[i], out[i]);
}

template <std::size_t N>
void buildRecords(const QZ_ParamRow (&rows)[N], QZ_ParameterInfo (&out)[N])
{
    buildRecords(rows, N, out);
}
