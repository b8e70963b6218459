// Base of the script's object accessors: run-time handles on object paths such as
// "Osc1.Gain". The keyword table (KeyWordMan) creates them while compiling and owns its list
// of them; instructions point at them; the machine fills their index values from its int
// registers before every access. Preset-loading thread only.
#pragma once

#include <cstdint>

class QZM_ObjectAccessor
{
public:
    static constexpr int kMaxIndices = 8;

    QZM_ObjectAccessor();
    // Deletes the rest of its list as well.
    virtual ~QZM_ObjectAccessor();

    // index k = low 16 bits of intRegisters[index register k]; a component without index
    // (register -1) keeps its value.
    void fillIndexValues(const int* intRegisters);

    QZM_ObjectAccessor* next = nullptr;
    std::int16_t indexValues[kMaxIndices] = {};
    std::int8_t indexRegisters[kMaxIndices];
    int valueType = 0;  // 0 float, 1 int
};
