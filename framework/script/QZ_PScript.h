// The script machine of one preset load: variables and arrays with the lists that name them,
// the scope stack, the code buffer, the registers and the compiler's token list, in one flat
// heap object. The preset loader makes one per load, calls reset once, compiles and runs each
// script block through it, then calls dumpVariables and deletes it. Preset-loading thread
// only; never shared. The keyword table is borrowed, everything else is owned.
#pragma once

#include "QZ_PScriptInstruction.h"
#include "QZ_PScriptToken.h"

#include <cstdint>

class ExpScope;
class KeyWordMan;
class QZ_PScriptVariable;
class QZ_Symbol;

class QZ_PScript
{
public:
    static constexpr int kNumVariableLists = 32;  // list k: names of k + 1 characters
    static constexpr int kMaxNameLength = kNumVariableLists - 1;
    static constexpr int kMaxFloatVariables = 256;
    static constexpr int kMaxIntVariables = 256;
    static constexpr int kMaxArrays = 16;  // of each type
    static constexpr int kMaxArrayLength = 65536;
    static constexpr int kMaxInstructions = 32768;
    static constexpr int kMaxRegisters = 128;  // per type: what the compiler may hand out
    static constexpr int kMaxTokens = 2048;
    static constexpr int kMaxTokensPerStatement = 128;
    static constexpr int kMaxChains = 100000;
    static constexpr int kMaxCallDepth = 256;
    // A chain without an "end of line" (a branch onto itself) would never return.
    static constexpr int kMaxChainLength = 1 << 22;

    QZ_PScript();
    QZ_PScript(const QZ_PScript&) = delete;
    QZ_PScript& operator=(const QZ_PScript&) = delete;
    // Frees what dumpVariables has not released yet, silently.
    ~QZ_PScript();

    // Clears the machine, borrows the keyword table and opens the top scope. Called once, on
    // a fresh machine.
    void reset(KeyWordMan* keyWords);

    // type: 0 float, 1 int, 18 string; an arrayLength above 0 makes it an array. Returns the
    // new record, the existing one for an identical redeclaration, or null (traced): another
    // type under a visible name, a string, no free slot, a name outside 1 to 31 characters,
    // or an array longer than kMaxArrayLength.
    QZ_PScriptVariable* createVariable(const char* name, int type, int arrayLength, int subtype);
    // The visible variable of that name, or null.
    QZ_PScriptVariable* findVariable(const char* name, int nameLength);

    void openScope();
    // Retires the variables of the current level; their slots stay taken.
    void closeScope();

    // Traces every variable, then frees them, the array storage and the scope stack, and
    // clears the keyword table's symbols and accessors.
    void dumpVariables();

    // Appends an instruction at IP. Refuses (false) when the code buffer is full.
    bool addInstruction(const QZ_PScriptInstruction& instruction);

    // Runs the instructions from first to before end, chain by chain, with a fresh chain
    // counter. Afterwards IP is end again, however the run stopped.
    void runInstructions(int first, int end);

    // lo + (hi - lo) * r with r from the program-wide generator.
    static float randomRange(float lo, float hi);

    enum class ChainEnd
    {
        ended,            // a handler ended the chain; IP is on that instruction
        missingHandler,   // IP is on an instruction without handler
        outsideCode,      // IP left the code buffer
        tooLong,          // kMaxChainLength instructions without an end
    };
    // Runs one chain from IP. Used by the run loop and by function calls.
    ChainEnd runChain();

    // --- state (the compiler and the handlers work on it directly) --------------------------
    KeyWordMan* keyWords = nullptr;
    ExpScope* scope = nullptr;
    int scopeLevel = 0;
    QZ_PScriptVariable* variables[kNumVariableLists] = {};
    QZ_PScriptVariable* retired = nullptr;
    float floatVariables[kMaxFloatVariables] = {};
    int intVariables[kMaxIntVariables] = {};
    float* floatArrays[kMaxArrays] = {};
    int* intArrays[kMaxArrays] = {};
    int floatArrayLengths[kMaxArrays] = {};
    int intArrayLengths[kMaxArrays] = {};
    int numFloatVariables = 0;
    int numIntVariables = 0;
    int numFloatArrays = 0;
    int numIntArrays = 0;

    int IP = 0;  // instructions in the buffer; the program counter while running
    int chainCount = 0;
    // One spare entry behind the last instruction holds the block's closing "stop".
    QZ_PScriptInstruction code[kMaxInstructions + 1] = {};

    // Any 8-bit register number, plus the arguments of a call behind it, stays inside these.
    static constexpr int kRegisterSlots = 256 + 16;
    float floatRegisters[kRegisterSlots] = {};
    int intRegisters[kRegisterSlots] = {};
    float* F = nullptr;  // register bases, set before each run
    int* I = nullptr;

    int f_ix = 0;
    int i_ix = 0;
    QZ_PScriptToken PreCode[kMaxTokens] = {};
    int PrePointer = 0;
    int readPosition = 0;
    int line = 0;
    std::uint8_t inFunction = 0;
    std::uint8_t inLoop = 0;
    int NumArguments = 0;

    // --- compiler: QZ_PScript_compile.cpp (block entry, scanning helpers), QZ_MachineCompiler.cpp
    // (front end), QZ_PScript_codegen.cpp (code generator) ---------------------------------------
    // Nested constructs and open scopes one block may stack up: bounds the compiler's recursion.
    static constexpr int kMaxNesting = 64;

    // Compiles one script block and runs the code it added. The text runs up to "?>", its end,
    // or endPosition when that is above 0. Returns the characters consumed (the "?" of "?>"
    // included, its ">" not), on success and on error alike. A compile error traces
    // "Error in Line %d: Code %d" and runs nothing of the block; the next block starts afresh.
    int runLine(const char* text, int lineNumber, int endPosition);
    // Compiles from the read position on (mode 0 block, 1 statement, 2 parameter list,
    // 3 index, 4 parentheses, 6 initialiser list, 7 call arguments). Returns the characters
    // consumed or a negative QZ_PScriptError.
    int Compile_Scope(const char* text, int mode, QZ_PScriptResult* results);
    // Generates the tokens from first to PrePointer and places their results as the
    // descriptors ask; returns 0 or a negative QZ_PScriptError (registers or code exhausted).
    int writeLine(int first, QZ_PScriptResult* results);
    // Appends one instruction (the opcode table's handler unless one is given); its index,
    // or -1 once the code buffer is full, which also sets codeOverflow.
    int emitInstruction(int byteCodeType, int opcode, int b, int a, std::intptr_t value,
                        QZ_PScriptHandler handler = nullptr);
    static bool isTypeKeyword(const char* word);
    // Whether a "." follows at text[position], possibly behind bracketed parts (which end
    // at the block's end).
    bool isObjectPath(const char* text, int position) const;
    // Reads "[ digits ]" at the read position into length; 0 or a negative QZ_PScriptError.
    int parseArraySize(const char* text, int* length);
    // text[position], or NUL at and behind the end of the block.
    char charAt(const char* text, int position) const;

    int textLimit = 0;
    int compileDepth = 0;
    QZ_Symbol* currentFunction = nullptr;
    int returnType = 0;                         // of the function being defined: 0 float, 1 int
    QZ_PScriptResult* returnResult = nullptr;   // a return statement's descriptor: register 0
    bool codeOverflow = false;
    bool lastStatementEmpty = false;            // the last ";" ended a statement without tokens

    // Function calls: nesting depth and the stack of saved registers and parameter values.
    static constexpr int kSaveStackSize = 16384;
    int callDepth = 0;
    int savedFloatTop = 0;
    int savedIntTop = 0;
    float savedFloats[kSaveStackSize] = {};
    int savedInts[kSaveStackSize] = {};

private:
    void releaseVariables(bool traceThem);
    void releaseArrays();
    void releaseScopes();
};
