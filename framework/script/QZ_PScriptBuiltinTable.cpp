// The built-in functions of the script language, in the order the keyword table searches them.
#include "QZ_PScriptBuiltin.h"
#include "QZ_PScriptHandlers.h"

// Each row ties a script name to its handler and signature. The length counts the result letter
// too, so clamp's 3 means two arguments and paramTest's 7 means six. The "!" row is not among the
// 17 counted ones, so a new row also needs kNumPScriptBuiltins raised.
constexpr QZ_PScriptBuiltin QZ_PScriptBuiltins[kNumPScriptBuiltins + 1] = {
    {"abs", "FF", 2, inst_abs, nullptr},
    {"atan", "FF", 2, inst_atan, nullptr},
    {"cos", "FF", 2, inst_cos, nullptr},
    {"clamp", "FFF", 3, inst_clamp, nullptr},
    {"ln", "FF", 2, inst_ln, nullptr},
    {"log2", "FF", 2, inst_log2, nullptr},
    {"log10", "FF", 2, inst_log10, nullptr},
    {"max", "FFF", 3, inst_max, nullptr},
    {"min", "FFF", 3, inst_min, nullptr},
    {"pow", "FFF", 3, inst_pow, nullptr},
    {"pow2", "FF", 2, inst_pow2, nullptr},
    {"rand", "FFF", 3, inst_rand, nullptr},
    {"sin", "FF", 2, inst_sin, nullptr},
    {"sqrt", "FF", 2, inst_sqrt, nullptr},
    {"tan", "FF", 2, inst_tan, nullptr},
    {"tanh", "FF", 2, inst_tanh, nullptr},
    {"paramTest", "FFIFIIF", 7, inst_paramTest, nullptr},
    {"!", "", 0, nullptr, nullptr},
};
