// The handlers of the script machine: one per opcode family and one per built-in function.
// The opcode and built-in tables point at them; each runs one instruction on the machine that
// the preset-loading thread runs (see QZ_PScriptHandler for the return value).
#pragma once

class QZ_PScript;

// Ends a chain and leaves IP on its own instruction: "end of line", "stop", "RTS", "done"...
bool inst_endChain(QZ_PScript*);
bool inst_nop(QZ_PScript*);
// "Jump" and "branch": IP += value.
bool inst_jump(QZ_PScript*);
bool inst_branchTrue(QZ_PScript*);
bool inst_branchFalse(QZ_PScript*);
// Calls the user function whose QZ_Symbol the instruction carries.
bool inst_JSR(QZ_PScript*);
// Calls the QZ_AudioObjectMethod the instruction carries.
bool inst_objectFunc(QZ_PScript*);

bool inst_loadF(QZ_PScript*), inst_loadI(QZ_PScript*);
bool inst_loadFArray(QZ_PScript*), inst_loadIArray(QZ_PScript*);
bool inst_loadConstF(QZ_PScript*), inst_loadConstI(QZ_PScript*);
bool inst_loadObjF(QZ_PScript*), inst_loadObjI(QZ_PScript*);
bool inst_storeF(QZ_PScript*), inst_storeI(QZ_PScript*);
bool inst_storeFArray(QZ_PScript*), inst_storeIArray(QZ_PScript*);
bool inst_storeObjF(QZ_PScript*), inst_storeObjI(QZ_PScript*);

bool inst_preIncF(QZ_PScript*), inst_preIncI(QZ_PScript*);
bool inst_preDecF(QZ_PScript*), inst_preDecI(QZ_PScript*);
bool inst_negF(QZ_PScript*), inst_negI(QZ_PScript*);
bool inst_notF(QZ_PScript*), inst_notI(QZ_PScript*);
bool inst_complementF(QZ_PScript*), inst_complementI(QZ_PScript*);
bool inst_moveFF(QZ_PScript*), inst_moveII(QZ_PScript*);
bool inst_moveFI(QZ_PScript*), inst_moveIF(QZ_PScript*);

// Binary operators, result in register B: FF float-float, II int-int, FI float-int, IF int-float.
bool inst_mulFF(QZ_PScript*), inst_mulII(QZ_PScript*), inst_mulFI(QZ_PScript*), inst_mulIF(QZ_PScript*);
bool inst_divFF(QZ_PScript*), inst_divII(QZ_PScript*), inst_divFI(QZ_PScript*), inst_divIF(QZ_PScript*);
bool inst_modFF(QZ_PScript*), inst_modII(QZ_PScript*), inst_modFI(QZ_PScript*), inst_modIF(QZ_PScript*);
bool inst_addFF(QZ_PScript*), inst_addII(QZ_PScript*), inst_addFI(QZ_PScript*), inst_addIF(QZ_PScript*);
bool inst_subFF(QZ_PScript*), inst_subII(QZ_PScript*), inst_subFI(QZ_PScript*), inst_subIF(QZ_PScript*);
bool inst_shlFF(QZ_PScript*), inst_shlII(QZ_PScript*), inst_shlFI(QZ_PScript*), inst_shlIF(QZ_PScript*);
bool inst_shrFF(QZ_PScript*), inst_shrII(QZ_PScript*), inst_shrFI(QZ_PScript*), inst_shrIF(QZ_PScript*);
bool inst_ltFF(QZ_PScript*), inst_ltII(QZ_PScript*), inst_ltFI(QZ_PScript*), inst_ltIF(QZ_PScript*);
bool inst_leFF(QZ_PScript*), inst_leII(QZ_PScript*), inst_leFI(QZ_PScript*), inst_leIF(QZ_PScript*);
bool inst_gtFF(QZ_PScript*), inst_gtII(QZ_PScript*), inst_gtFI(QZ_PScript*), inst_gtIF(QZ_PScript*);
bool inst_geFF(QZ_PScript*), inst_geII(QZ_PScript*), inst_geFI(QZ_PScript*), inst_geIF(QZ_PScript*);
bool inst_eqFF(QZ_PScript*), inst_eqII(QZ_PScript*), inst_eqFI(QZ_PScript*), inst_eqIF(QZ_PScript*);
bool inst_neFF(QZ_PScript*), inst_neII(QZ_PScript*), inst_neFI(QZ_PScript*), inst_neIF(QZ_PScript*);
bool inst_andFF(QZ_PScript*), inst_andII(QZ_PScript*), inst_andFI(QZ_PScript*), inst_andIF(QZ_PScript*);
bool inst_xorFF(QZ_PScript*), inst_xorII(QZ_PScript*), inst_xorFI(QZ_PScript*), inst_xorIF(QZ_PScript*);
bool inst_orFF(QZ_PScript*), inst_orII(QZ_PScript*), inst_orFI(QZ_PScript*), inst_orIF(QZ_PScript*);
bool inst_landFF(QZ_PScript*), inst_landII(QZ_PScript*), inst_landFI(QZ_PScript*), inst_landIF(QZ_PScript*);
bool inst_lorFF(QZ_PScript*), inst_lorII(QZ_PScript*), inst_lorFI(QZ_PScript*), inst_lorIF(QZ_PScript*);

// Built-in functions: arguments from float register B (and int register A), result in F[B].
bool inst_abs(QZ_PScript*), inst_atan(QZ_PScript*), inst_cos(QZ_PScript*), inst_clamp(QZ_PScript*);
bool inst_ln(QZ_PScript*), inst_log2(QZ_PScript*), inst_log10(QZ_PScript*);
bool inst_max(QZ_PScript*), inst_min(QZ_PScript*), inst_pow(QZ_PScript*), inst_pow2(QZ_PScript*);
bool inst_rand(QZ_PScript*), inst_sin(QZ_PScript*), inst_sqrt(QZ_PScript*), inst_tan(QZ_PScript*);
bool inst_tanh(QZ_PScript*), inst_paramTest(QZ_PScript*);
