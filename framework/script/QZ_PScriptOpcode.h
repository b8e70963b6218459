// The opcode table: the machine's vocabulary. The compiler reads kinds, levels and names from
// it and copies handlers into the instructions it emits. Constant data, any thread.
#pragma once

#include "QZ_PScriptInstruction.h"

struct QZ_PScriptOpcode
{
    int opcode;  // equal to the row number; -1 in the end row
    int kind;    // 0 control, 1 value, 2 store, 3 compound assignment, 4 increment
    int binary;  // 1 for two-operand forms
    int level;   // the compiler's precedence level
    QZ_PScriptHandler handler;
    char name[32];
};

// Rows of interest to the compiler and the machine. Typed operator forms follow their first
// row in the order float-float, int-int, float-int, int-float (offsets 0 to 3).
enum QZ_PScriptOp : int
{
    op_endOfLine = 0,
    op_stop = 1,
    op_nop = 2,
    op_jump = 3,
    op_branch = 4,
    op_branchTrue = 5,
    op_branchFalse = 6,
    op_JSR = 7,
    op_RTS = 8,
    op_loadF = 9,
    op_loadI = 10,
    op_loadFArray = 11,
    op_loadIArray = 12,
    op_loadConstF = 13,
    op_loadConstI = 14,
    op_loadObjF = 15,
    op_loadObjI = 16,
    op_storeF = 17,
    op_storeI = 18,
    op_storeFArray = 19,
    op_storeIArray = 20,
    op_storeObjF = 21,
    op_storeObjI = 22,
    op_expressionEnd = 23,
    op_argumentEnd = 24,
    op_preInc = 25,
    op_preDec = 27,
    op_negate = 29,
    op_not = 31,
    op_complement = 33,
    op_addressF = 35,
    op_addressI = 36,
    op_move = 37,
    op_mul = 41,
    op_div = 45,
    op_mod = 49,
    op_add = 53,
    op_sub = 57,
    op_shiftLeft = 61,
    op_shiftRight = 65,
    op_less = 69,
    op_lessEqual = 73,
    op_greater = 77,
    op_greaterEqual = 81,
    op_equal = 85,
    op_notEqual = 89,
    op_bitAnd = 93,
    op_bitXor = 97,
    op_bitOr = 101,
    op_logicalAnd = 105,
    op_logicalOr = 109,
    op_conditional = 113,
    op_colon = 117,
    op_postInc = 121,
    op_postDec = 123,
    op_assign = 125,
    op_addAssign = 129,
    op_subAssign = 133,
    op_mulAssign = 137,
    op_divAssign = 141,
    op_modAssign = 145,
    op_andAssign = 149,
    op_orAssign = 153,
    op_xorAssign = 157,
    op_shiftLeftAssign = 161,
    op_shiftRightAssign = 165,
    op_callF = 169,
    op_callI = 170,
    op_callObjF = 171,
    op_callObjI = 172,
    op_done = 173,
};

inline constexpr int kNumPScriptOpcodes = 174;

// kNumPScriptOpcodes rows followed by the end row (opcode -1, no handler, empty name).
extern const QZ_PScriptOpcode QZ_PScriptOpcodes[kNumPScriptOpcodes + 1];
