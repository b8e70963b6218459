// One row of a sound module's parameter table, written as constexpr data so each table reads
// line by line like its design. buildRecords turns a table into the QZ_ParameterInfo records
// the parameter manager copies; it runs at library load (or in a module's constructor) and,
// like the record builder, asserts on names that do not fit.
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

inline void buildRecords(const QZ_ParamRow* rows, std::size_t count, QZ_ParameterInfo* out)
{
    for (std::size_t i = 0; i < count; ++i)
    {
        const QZ_ParamRow& r = rows[i];
        QZ_ParameterInfo(r.shortName, r.name, r.type, r.minValue, r.maxValue, r.defaultValue, "")
            .withFlags(r.flags)
            .withPublishOrder(r.publishOrder)
            .storeTo(out[i]);
    }
}

template <std::size_t N>
void buildRecords(const QZ_ParamRow (&rows)[N], QZ_ParameterInfo (&out)[N])
{
    buildRecords(rows, N, out);
}
