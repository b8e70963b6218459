// One instruction of the script machine's code buffer, and the handler type that runs it.
// The compiler fills instructions; the machine (QZ_PScript's run loop) calls their handlers
// on the thread that loads the preset.
#pragma once

#include <cstdint>

class QZ_PScript;

// A handler performs its instruction on the machine and returns true when the chain goes on
// with the instruction now at IP (it has moved IP there), false when the chain ends (IP stays
// on its own instruction). The run loop calls handlers one after another, so a chain costs
// no native stack however long it is.
using QZ_PScriptHandler = bool (*)(QZ_PScript* machine);

struct QZ_PScriptInstruction
{
    // Operand kind for loads, stores and operations; no handler reads it.
    std::uint8_t ByteCodeType = 0;
    // Source register; for array and object access the index register, for calls the first
    // int argument register.
    std::uint8_t registerA = 0;
    // Destination register, also the left operand; for calls the first float argument register.
    std::uint8_t registerB = 0;
    std::uint8_t opcode = 0;
    // Pointer-sized: a variable or array slot, a constant's 32 bits, a branch offset relative
    // to this instruction, a line number, an accessor or a user function's QZ_Symbol.
    std::intptr_t value = 0;
    QZ_PScriptHandler handler = nullptr;
};
