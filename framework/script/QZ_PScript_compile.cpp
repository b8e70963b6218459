// The block entry of the script compiler and the scanning helpers the front end shares.
#include "QZ_MachineCompiler.h"
#include "QZ_PScript.h"
#include "QZ_PScriptErrors.h"
#include "QZ_PScriptOpcode.h"
#include "QZ_STD.h"

#include <climits>
#include <cstring>

int QZ_PScript::runLine(const char* text, int lineNumber, int endPosition)
{
    const int blockStart = IP;
    const int levelAtStart = scopeLevel;
    line = lineNumber;
    readPosition = 0;
    // Every block's first statement starts like every later one.
    for (int k = 0; k < kMaxTokensPerStatement; ++k)
        PreCode[k] = QZ_PScriptToken{kTokenEmpty};
    PrePointer = 0;
    textLimit = endPosition > 0 ? endPosition : INT_MAX;
    codeOverflow = false;
    compileDepth = 0;
    returnResult = nullptr;

    int result = text != nullptr ? Compile_Scope(text, QZ_MachineCompiler::kBlock, nullptr) : 0;
    textLimit = INT_MAX;
    if (result >= 0 && emitInstruction(16, op_endOfLine, 0, 0, line) < 0)
        result = err_codeBufferFull;
    if (result < 0)
    {
        QZ_STD::trace("Error in Line %d: Code %d", line, result);
        // Scopes the broken block left open would hide the names of later blocks.
        while (scopeLevel > levelAtStart)
            closeScope();
        inFunction = 0;
        inLoop = 0;
        currentFunction = nullptr;
        return readPosition;
    }
    // The closing "stop" has no handler and is not counted: the spare entry holds it.
    code[IP] = QZ_PScriptInstruction{16, 0, 0, op_stop, 0, nullptr};

    for (int k = blockStart; k < IP; ++k)
    {
        const QZ_PScriptInstruction& in = code[k];
        const char* name = in.opcode < kNumPScriptOpcodes ? QZ_PScriptOpcodes[in.opcode].name : "";
        if (in.opcode == op_endOfLine)
            QZ_STD::trace("%d:\t eol", k);
        else if (in.opcode >= op_branch && in.opcode <= op_branchFalse)
            QZ_STD::trace("%d:\t %s %d (%d)", k, name, static_cast<int>(in.value), k + static_cast<int>(in.value));
        else
            QZ_STD::trace("%d:\t %d %s %d", k, in.registerB, name, in.registerA);
    }

    runInstructions(blockStart, IP);
    return readPosition;
}

int QZ_PScript::Compile_Scope(const char* text, int mode, QZ_PScriptResult* results)
{
    // Every nested construct costs native stack: a preset cannot nest without bound.
    if (compileDepth >= kMaxNesting)
        return err_nestingTooDeep;
    if (mode == QZ_MachineCompiler::kBlock)
    {
        PrePointer = 0;
        f_ix = 0;
        i_ix = 0;
        inFunction = 0;
        inLoop = 0;
        currentFunction = nullptr;
    }
    ++compileDepth;
    QZ_MachineCompiler compiler(*this, text, mode, results);
    const int result = compiler.run();
    --compileDepth;
    return result;
}

bool QZ_PScript::isTypeKeyword(const char* word)
{
    return std::strcmp(word, "float") == 0 || std::strcmp(word, "int") == 0 || std::strcmp(word, "const") == 0
           || std::strcmp(word, "string") == 0;
}

char QZ_PScript::charAt(const char* text, int position) const
{
    return position >= 0 && position < textLimit ? text[position] : 0;
}

bool QZ_PScript::isObjectPath(const char* text, int position) const
{
    while (charAt(text, position) == '[')
    {
        for (int depth = 0;;)
        {
            const char c = charAt(text, position++);
            // A "?" means nothing inside an index but the block's end: stopping there keeps the
            // scan inside its block. Text with an unclosed "[" in block after block would
            // otherwise be scanned to its end once per block.
            if (c == 0 || c == '?')
                return false;
            if (c == '[')
                ++depth;
            else if (c == ']' && --depth == 0)
                break;
        }
    }
    return charAt(text, position) == '.';
}

int QZ_PScript::parseArraySize(const char* text, int* length)
{
    constexpr int kMaxDigits = 8;
    ++readPosition;  // "["
    while (charAt(text, readPosition) == ' ' || charAt(text, readPosition) == '\t')
        ++readPosition;
    int digits = 0;
    int size = 0;
    for (char c = charAt(text, readPosition); c >= '0' && c <= '9' && digits < kMaxDigits; c = charAt(text, readPosition))
    {
        size = size * 10 + (c - '0');
        ++digits;
        ++readPosition;
    }
    while (charAt(text, readPosition) == ' ' || charAt(text, readPosition) == '\t')
        ++readPosition;
    if (charAt(text, readPosition) != ']')
        return err_arraySizeNotClosed;
    ++readPosition;
    if (digits == 0)
        return err_cannotCreateVariable;
    if (size < 1)
        return err_arraySizeBelowOne;
    // Up to 8 digits would allow arrays of hundreds of megabytes per preset.
    if (size > kMaxArrayLength)
        return err_arrayTooLong;
    *length = size;
    return 0;
}
