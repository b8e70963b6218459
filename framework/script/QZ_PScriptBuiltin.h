// The built-in function table of the script language. The keyword table looks functions up
// here by name before the user functions; a call instruction carries the row's handler.
// Constant data, any thread.
#pragma once

#include "QZ_PScriptInstruction.h"

class QZ_Symbol;

struct QZ_PScriptBuiltin
{
    char name[32];
    // Result type, then argument types: "F" float, "I" int.
    char signature[16];
    int length;  // number of signature letters
    QZ_PScriptHandler handler;
    // Null in the table; the keyword table's scratch copy of a user function carries it here.
    QZ_Symbol* symbol;
};

inline constexpr int kNumPScriptBuiltins = 17;

// kNumPScriptBuiltins rows followed by an end row named "!" without handler.
extern const QZ_PScriptBuiltin QZ_PScriptBuiltins[kNumPScriptBuiltins + 1];
