// The compiler's records: one token of an expression (an entry of QZ_PScript::PreCode) and
// the result descriptor that nested compiles and the code generator fill in.
#pragma once

#include <cstdint>

struct QZ_PScriptToken
{
    // Operand kind; odd values are int, even values float where the type matters:
    // 0/1 variable, 2/3 array element, 4/5 whole array, 6/7 constant, 8/9 object property,
    // 14/15 result in a register, 17 prefix operator, 18/20 string (never created), 25 empty.
    std::uint8_t ByteCodeType = 0;
    std::uint8_t indexRegister = 0;
    std::uint8_t resultRegister = 0;
    // The QZ_PScriptOpcode of the operator that follows the operand (float-float form).
    std::uint8_t opcode = 0;
    // A QZ_PScriptVariable*, a constant's 32 bits, an accessor or 0; pointer-sized.
    std::intptr_t value = 0;
};

struct QZ_PScriptResult
{
    // 0 float, 1 int, 2 float array, 3 int array, -1 taken from the expression,
    // -2 ends an argument array.
    int RegisterType = 0;
    int Register = 0;  // filled in by the code generator
};

inline constexpr std::uint8_t kTokenEmpty = 25;
