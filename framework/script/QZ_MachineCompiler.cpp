// The script compiler's front end: statements, calls, indexes and object paths.
#include "QZ_MachineCompiler.h"

#include "KeyWordMan.h"
#include "QZM_ObjectProperty.h"
#include "QZ_AudioObjectMethod.h"
#include "QZ_PScript.h"
#include "QZ_PScriptErrors.h"
#include "QZ_PScriptHandlers.h"
#include "QZ_PScriptOpcode.h"
#include "QZ_PScriptVariable.h"
#include "QZ_STD.h"
#include "QZ_Symbol.h"

#include <bit>
#include <cstring>

namespace
{

// Used as the type byte for branches, op_RTS and op_endOfLine. handleFor depends on the difference
// between this and kTokenEmpty: a branch of type kTokenEmpty is a "break" that still lacks its
// target.
constexpr int kControl = 16;  // ByteCodeType of control instructions

// A digit is missing here on purpose: run sends a leading digit to handleNumber, while
// isWordCharacter accepts digits from the second character on.
bool isWordStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '$' || c == '_';
}
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool isWordCharacter(char c)
{
    return isWordStart(c) || isDigit(c);
}
// Variables, array elements and properties: what "=", "+=", "++" and "--" may change.
bool isAssignable(int type)
{
    return type <= 3 || type == 8 || type == 9;
}
// Leaves out 4 and 5, the whole arrays, and 16 and up, the control, prefix and string types.
// Literals (6, 7), properties (8, 9) and values already held in a register (14, 15) pass.
bool isInitialiserValue(int type)
{
    return type <= 3 || (type >= 6 && type <= 15);
}
bool same(const char* word, const char* keyword)
{
    return std::strcmp(word, keyword) == 0;
}
// Letter used in function signatures. Whatever is neither 0 nor 1 becomes 'C', a letter
// compileCall refuses both as a result and as an argument.
char typeLetter(int declaredType)
{
    return declaredType == 0 ? 'F' : (declaredType == 1 ? 'I' : 'C');
}

} // namespace

// The read position, token index and scope level found here are the base line of this compile:
// consumed() measures from the first, emptyStatement clears from the second, and a kStatement
// compile ends when the scope level is back at the third.
QZ_MachineCompiler::QZ_MachineCompiler(QZ_PScript& machine, const char* text, int mode, QZ_PScriptResult* results)
    : m(machine), text(text), mode(mode), results(results), startPosition(machine.readPosition),
      startToken(machine.PrePointer), startLevel(machine.scopeLevel)
{
}

// --- reading ---------------------------------------------------------------------------------

char QZ_MachineCompiler::at(int offset) const
{
    // Look-ahead stops at the end of the text: its terminator may be the last byte there is.
    for (int k = 0; k < offset; ++k)
        if (m.charAt(text, m.readPosition + k) == 0)
            return 0;
    return m.charAt(text, m.readPosition + offset);
}

// The reference stays bound to its slot. After setOperator or startNextToken has moved PrePointer,
// an older reference still means the token on the left of the operator.
QZ_PScriptToken& QZ_MachineCompiler::current()
{
    return m.PreCode[m.PrePointer];
}

bool QZ_MachineCompiler::currentIsEmpty()
{
    return current().ByteCodeType == kTokenEmpty;
}

// True when neither a token nor a type word has been read since the last emptyStatement. Both
// brace handlers need this before they open or close a scope.
bool QZ_MachineCompiler::atStatementStart()
{
    return m.PrePointer == startToken && currentIsEmpty() && !declaration;
}

// Does no limit check itself: run compares PrePointer with kMaxTokensPerStatement before it reads
// the next piece of text.
void QZ_MachineCompiler::startNextToken()
{
    ++m.PrePointer;
    m.PreCode[m.PrePointer] = QZ_PScriptToken{kTokenEmpty};
}

// Resets the token area and the per-statement flags. ifMark is left alone, so handleIf can set it
// after this call and a following "else" still finds it.
void QZ_MachineCompiler::emptyStatement()
{
    // A statement never uses more than kMaxTokensPerStatement tokens plus a postfix copy.
    int end = startToken + QZ_PScript::kMaxTokensPerStatement + 2;
    // Clamped because startToken may lie well inside PreCode when this compile is nested in
    // another one.
    if (end > QZ_PScript::kMaxTokens)
        end = QZ_PScript::kMaxTokens;
    for (int k = startToken; k < end; ++k)
        m.PreCode[k] = QZ_PScriptToken{kTokenEmpty};
    m.PrePointer = startToken;
    declaration = false;
    declaredType = -1;
    prefixIncrement = false;
}

// The success value of run, zero or more characters; errors are negative, so callers need just one
// test for n < 0.
int QZ_MachineCompiler::consumed() const
{
    return m.readPosition - startPosition;
}

// Takes a two-character line end as one line, in either order: "\r\n" advances two characters and
// one line, while "\n\n" advances one character here and leaves the second for the next call.
void QZ_MachineCompiler::countLineEnd()
{
    const char first = at();
    ++m.readPosition;
    ++m.line;
    const char second = at();
    if ((first == '\n' && second == '\r') || (first == '\r' && second == '\n'))
        ++m.readPosition;
}

// Stops at a line end, unlike the loop in run. In declareVariable the ',', ';' or '=' therefore
// has to stand on the same line as the name.
void QZ_MachineCompiler::skipBlanks()
{
    while (at() == ' ' || at() == '\t')
        ++m.readPosition;
}

// Entered with the read position on the first '/'. ifMark is not touched, so a comment may stand
// between an "if" statement and its "else".
int QZ_MachineCompiler::skipComment()
{
    const int begin = m.readPosition;
    const int line = m.line;
    if (at(1) == '/')
    {
        // The line end itself stays unread, so that run passes it to countLineEnd and the line
        // number stays right.
        while (at() != 0 && at() != '\n' && at() != '\r')
            ++m.readPosition;
    }
    else
    {
        m.readPosition += 2;
        while (at() != 0 && !(at() == '*' && at(1) == '/'))
        {
            // Line ends inside the comment must be counted here, because run does not see them.
            if (at() == '\n' || at() == '\r')
                countLineEnd();
            else
                ++m.readPosition;
        }
        if (at() != 0)
            m.readPosition += 2;
    }
    QZ_STD::trace("Commented out %d chars in line %d!", m.readPosition - begin, line);
    return kGoOn;
}

// Accepts c directly or behind exactly one space. With a tab or two spaces it returns false and
// leaves the read position where it was, so "if  (" with two spaces is an error.
bool QZ_MachineCompiler::consumeAfterOneBlank(char c)
{
    if (at() == c)
        ++m.readPosition;
    else if (at() == ' ' && at(1) == c)
        m.readPosition += 2;
    else
        return false;
    return true;
}

// Copies at most kMaxWordLength characters and then the terminator, so the caller's buffer needs
// one byte more than that. A longer word is an error and is not cut short.
int QZ_MachineCompiler::readWord(char* word, int* length)
{
    int n = 0;
    while (isWordCharacter(at()))
    {
        if (n >= kMaxWordLength)
            return err_wordTooLong;
        word[n++] = at();
        ++m.readPosition;
    }
    word[n] = 0;
    *length = n;
    return 0;
}

// Reads one construct per round and hands it to a handler. A handler returns a negative error,
// kGoOn for another round, or kFinished when the construct this compile was started for is
// complete. Nested constructs go through m.Compile_Scope and advance the same read position,
// tokens and registers of the machine.
int QZ_MachineCompiler::run()
{
    for (;;)
    {
        // The limits are tested before each construct, so a handler may use the current token and
        // the next free registers without testing again. PrePointer counts from the start of
        // PreCode, so a nested compile shares this token limit with the statement around it.
        if (m.PrePointer >= QZ_PScript::kMaxTokensPerStatement)
            return err_tooManyTokens;
        if (m.i_ix >= QZ_PScript::kMaxRegisters)
            return err_tooManyIntRegisters;
        if (m.f_ix >= QZ_PScript::kMaxRegisters)
            return err_tooManyFloatRegisters;
        // emitInstruction reports a full buffer through this flag, and most callers here ignore
        // its return value, so the error surfaces at this test.
        if (m.codeOverflow)
            return err_codeBufferFull;

        const char c = at();
        const auto byte = static_cast<unsigned char>(c);
        // A trace and nothing more: the character still goes to its handler, which for an unknown
        // one skips it.
        if (byte > 127 || (byte < 32 && byte != 0 && c != '\t' && c != '\n' && c != '\r'))
            QZ_STD::trace("Ouch, read character %d on line %d", byte, m.line);

        int result = kGoOn;
        // Plain block text may simply end. In the other modes a bracket, brace or semicolon is
        // still awaited.
        if (c == 0)
            return mode == kBlock ? consumed() : err_blockEndInNestedConstruct;
        if (c == ' ' || c == '\t')
        {
            ++m.readPosition;
            continue;
        }
        if (c == '\n' || c == '\r')
        {
            countLineEnd();
            continue;
        }
        if (c == '/' && (at(1) == '/' || at(1) == '*'))
            result = skipComment();
        else if (isWordStart(c))
            result = handleWord();
        else
        {
            // Only an "else" may follow an "if"; anything else in between tests a register
            // the statements in between may have overwritten.
            ifMark = false;
            if (isDigit(c) || (c == '.' && isDigit(at(1))))
                result = handleNumber();
            else
                result = handlePunctuation(c);
        }
        if (result < 0)
            return result;
        if (result == kFinished)
            return consumed();
    }
}

// --- words -----------------------------------------------------------------------------------

int QZ_MachineCompiler::handleWord()
{
    char word[kWordCapacity];
    int length = 0;
    if (const int error = readWord(word, &length); error < 0)
        return error;
    const bool isElse = same(word, "else");
    // The mark survives just for an "else" directly after the "if" statement; another word in
    // between makes a later "else" an error.
    if (!isElse)
        ifMark = false;

    // Tested ahead of the variables, so the first word of a path is not looked up as a variable of
    // the same name.
    if (m.isObjectPath(text, m.readPosition))
    {
        if (declaration)
            return err_typeBeforeObjectPath;
        return compileObjectPath(word, length);
    }
    if (QZ_PScript::isTypeKeyword(word))
        return handleTypeKeyword(word);
    // A name findVariable already knows cannot be declared again, which also holds for a second
    // parameter of the same name if the lookup finds the first.
    if (QZ_PScriptVariable* variable = m.findVariable(word, length))
    {
        if (declaration)
            return err_redeclaration;
        return useVariable(variable);
    }
    if (same(word, "return"))
        return handleReturn();
    if (isElse)
        return handleElse();
    if (same(word, "if"))
        return handleIf();
    if (same(word, "for"))
        return handleFor();
    if (same(word, "break"))
        return handleBreak();
    if (at() == '(' || (at() == ' ' && at(1) == '('))
        return handleCallOrDefinition(word);
    if (declaration)
        return declareVariable(word);
    // An unknown word is dropped; what follows it is read on its own.
    return kGoOn;
}

// Opens a declaration that lasts until declareVariable meets ';' or '=', or until emptyStatement.
// A type word other than the three below leaves declaredType as it was; if that is still -1,
// declareVariable reports err_declarationWithoutType.
int QZ_MachineCompiler::handleTypeKeyword(const char* word)
{
    if (m.PrePointer != startToken || !currentIsEmpty())
        return err_typeAfterTokens;
    if (at() != ' ' && at() != '\t')
        return err_typeNotFollowedByBlank;
    declaration = true;
    int traced = -1;
    if (same(word, "float"))
        declaredType = traced = 0;
    else if (same(word, "int"))
        declaredType = traced = 1;
    else if (same(word, "string"))
    {
        declaredType = 18;
        traced = 2;
    }
    if (mode == kParameters && traced >= 0)
        QZ_STD::trace("found function Arg %d", traced);
    return kGoOn;
}

// Compiles the text behind a '[' up to and including its ']'. The result is requested as an int
// (type 1) starting at the first free int register, and the register is read back afterwards from
// the result record.
int QZ_MachineCompiler::compileIndex(int* registerOut)
{
    QZ_PScriptResult index{1, m.i_ix};
    const int n = m.Compile_Scope(text, kIndex, &index);
    if (n < 0)
        return n;
    *registerOut = index.Register;
    return 0;
}

// Turns a known variable into the current token: a scalar keeps its own type, an array element has
// the array's type plus an index register, and a whole array has the type plus 2.
int QZ_MachineCompiler::useVariable(QZ_PScriptVariable* variable)
{
    const bool isArray = variable->type == QZ_PScriptVariable::kFloatArray || variable->type == QZ_PScriptVariable::kIntArray;
    if (isArray)
    {
        // Looks past blanks without consuming them, so the read position moves only if a '['
        // really follows.
        int probe = m.readPosition;
        while (m.charAt(text, probe) == ' ' || m.charAt(text, probe) == '\t')
            ++probe;
        if (m.charAt(text, probe) == '[')
        {
            m.readPosition = probe + 1;
            int index = 0;
            if (const int error = compileIndex(&index); error < 0)
                return error;
            QZ_STD::trace("PrePointer after Arrayauswertung: %d, i_ix: %d r.Register: %d", m.PrePointer, m.i_ix, index);
            // The token is filled after the index has been compiled, because the nested compile
            // starts at this same slot and would overwrite it.
            current() = QZ_PScriptToken{static_cast<std::uint8_t>(variable->type), static_cast<std::uint8_t>(index), 0, 0,
                                        reinterpret_cast<std::intptr_t>(variable)};
            return kGoOn;
        }
        // A whole array stands for its slot number, which makes sense just as a call argument.
        if (mode != kArguments)
            return err_wholeArrayOutsideCall;
    }
    QZ_PScriptToken& token = current();
    token.ByteCodeType = static_cast<std::uint8_t>(isArray ? variable->type + 2 : variable->type);
    token.value = reinterpret_cast<std::intptr_t>(variable);
    return kGoOn;
}

// Creates the variable and then judges the character behind it. In a parameter list that must be
// ',' or ')'; elsewhere ',' keeps the declaration open for the next name ("int a, b;"), while ';'
// and '=' close it. After "int a = 1" a comma is thus no longer part of a declaration and ends in
// err_commaOutsideList.
int QZ_MachineCompiler::declareVariable(const char* word)
{
    if (declaredType < 0)
        return err_declarationWithoutType;
    if (prefixIncrement)
        return err_declarationAfterPrefix;
    // Length 0 means a scalar; "[n]" replaces it through parseArraySize. Parameters cannot be
    // arrays.
    int length = 0;
    skipBlanks();
    if (at() == '[')
    {
        if (mode == kParameters)
            return err_parameterList;
        if (const int error = m.parseArraySize(text, &length); error < 0)
            return error;
    }
    QZ_PScriptVariable* variable = m.createVariable(word, declaredType, length, 0);
    if (variable == nullptr)
        return err_cannotCreateVariable;
    QZ_PScriptToken& token = current();
    token.ByteCodeType = static_cast<std::uint8_t>(length > 0 ? variable->type + 2 : variable->type);
    token.value = reinterpret_cast<std::intptr_t>(variable);
    // op_nop marks the token as freshly declared. handleAssignment looks for it to tell an array
    // initialiser from an assignment.
    token.opcode = op_nop;

    skipBlanks();
    if (mode == kParameters)
    {
        // Adding the parameter to the symbol extends its signature, so declaration order is
        // argument order.
        if (m.currentFunction == nullptr || !m.currentFunction->addParameter(typeLetter(declaredType), variable))
            return err_tooManyParameters;
        if (at() == ',')
        {
            ++m.readPosition;
            // Ends this parameter's declaration, so each parameter needs a type word of its own:
            // in "(int a, b)" the b is not declared.
            emptyStatement();
            return kGoOn;
        }
        if (at() == ')')
        {
            ++m.readPosition;
            QZ_STD::trace("returning from Compile_Scope in line %d", m.line);
            return kFinished;
        }
        QZ_STD::trace("ugh, strange end of FunctionArgs definition: '%c' '%c' in line %d", at(), at(1), m.line);
        return err_parameterList;
    }
    if (at() == ',')
    {
        ++m.readPosition;
        return kGoOn;
    }
    if (at() == ';' || at() == '=')
    {
        declaration = false;
        return kGoOn;
    }
    return err_badDeclarationEnd;
}

// --- statements ------------------------------------------------------------------------------

int QZ_MachineCompiler::keywordAllowed() const
{
    if (prefixIncrement)
        return err_keywordAfterPrefix;
    if (m.PrePointer != startToken || m.PreCode[m.PrePointer].ByteCodeType != kTokenEmpty || declaration)
        return err_keywordAfterTokens;
    return 0;
}

// Compiles the rest of the statement, including its ';', as the function's result and then emits
// op_RTS. A null results pointer, as in the first and last clause of a "for" header, does not
// allow a return.
int QZ_MachineCompiler::handleReturn()
{
    if (m.inFunction == 0)
        return err_returnOutsideFunction;
    if (const int error = keywordAllowed(); error < 0)
        return error;
    if (results == nullptr)
        return err_returnWithoutResultSlot;

    // The value is requested in register 0 of the return type; the entry with type -2 ends the
    // list. returnResult points at this local array during the nested compile and must be put back
    // before the array goes out of scope.
    QZ_PScriptResult value[2] = {{m.returnType, 0}, {-2, 0}};
    QZ_PScriptResult* outer = m.returnResult;
    m.returnResult = value;
    const int n = m.Compile_Scope(text, kStatement, value);
    m.returnResult = outer;
    if (n < 0)
        return n;
    m.emitInstruction(kControl, op_RTS, 0, 0, 0);
    emptyStatement();
    // "if (a) return 1;" is complete here, whereas inside braces the compile goes on up to the
    // closing one.
    if (mode == kStatement && m.scopeLevel == startLevel)
    {
        QZ_STD::trace("returning from Compile_Scope after RETURN(); in line %d", m.line);
        return kFinished;
    }
    return kGoOn;
}

// Emits the condition, a branch over the then-part, the then-part, and a load of 1 into the
// condition register. The register stays reserved for a possible "else", which handleElse reaches
// through ifRegister.
int QZ_MachineCompiler::handleIf()
{
    if (const int error = keywordAllowed(); error < 0)
        return error;
    if (!consumeAfterOneBlank('('))
        return err_noParenthesisAfterKeyword;

    QZ_PScriptResult condition{1, m.i_ix};
    int n = m.Compile_Scope(text, kParentheses, &condition);
    if (n < 0)
        return n;
    // "if ()" generates no value, so there would be no register to test.
    if (m.NumArguments == 0)
        return err_parenthesesOfUnknownType;
    emptyStatement();

    const int branch = m.emitInstruction(kControl, op_branchFalse, condition.Register, 0, 0);
    n = m.Compile_Scope(text, kStatement, results);
    if (n < 0)
        return n;
    // An "else" must see true after the then-part ran, whatever the then-part left there.
    m.emitInstruction(7, op_loadConstI, condition.Register, 0, 1);
    if (m.codeOverflow)
        return err_codeBufferFull;
    // Branch distances count from the branch itself. With the branch at 10 and IP at 15 the value
    // is 5, which lands behind the load of 1: after a false condition the register still holds 0
    // and the "else" part runs.
    m.code[branch].value = m.IP - branch;
    QZ_STD::trace("if not taken branches %d ByteCodes to to %d", m.IP - branch, m.IP);
    emptyStatement();
    // Set after emptyStatement and after the nested compiles; handleWord and run drop it as soon
    // as something other than "else" follows.
    ifMark = true;
    ifRegister = condition.Register;
    return kGoOn;
}

// Jumps over its statement if the condition register is true. That holds after the then-part
// because handleIf ended it with a load of 1.
int QZ_MachineCompiler::handleElse()
{
    if (!ifMark)
        return err_elseWithoutIf;
    if (const int error = keywordAllowed(); error < 0)
        return error;
    ifMark = false;
    // ifMark is cleared first, so a second "else" for the same "if" is refused.
    const int branch = m.emitInstruction(kControl, op_branchTrue, ifRegister, 0, 0);
    const int n = m.Compile_Scope(text, kStatement, results);
    if (n < 0)
        return n;
    if (m.codeOverflow)
        return err_codeBufferFull;
    m.code[branch].value = m.IP - branch;
    QZ_STD::trace("if taken branches else %d ByteCodes to to %d", m.IP - branch, m.IP);
    emptyStatement();
    return kGoOn;
}

// Emits the first clause, the condition, an exit branch, the body, the increment clause and a
// branch back to the condition. The header opens a scope of its own, which is closed after the
// last of these parts has been compiled.
int QZ_MachineCompiler::handleFor()
{
    if (const int error = keywordAllowed(); error < 0)
        return error;
    if (!consumeAfterOneBlank('('))
        return err_noParenthesisAfterKeyword;
    if (m.scopeLevel >= QZ_PScript::kMaxNesting)
        return err_nestingTooDeep;

    // Saved and restored so that "break" stays legal in an outer loop after an inner one has
    // ended.
    const std::uint8_t outerLoop = m.inLoop;
    m.inLoop = 1;
    m.openScope();  // the header's variables belong to the loop

    int n = m.Compile_Scope(text, kStatement, nullptr);
    if (n < 0)
        return n;
    const int loopStart = m.IP;
    QZ_PScriptResult condition{1, m.i_ix};
    // handleSemicolon sets this flag for the clause just read. It has to be read before the body
    // is compiled, since each further ';' overwrites it.
    m.lastStatementEmpty = false;
    n = m.Compile_Scope(text, kStatement, &condition);
    if (n < 0)
        return n;
    if (m.lastStatementEmpty)
        m.emitInstruction(7, op_loadConstI, condition.Register, 0, 1);  // no condition: loop on
    const int exitBranch = m.emitInstruction(kControl, op_branchFalse, condition.Register, 0, 0);

    // The increment clause runs after the body: keep its text for then.
    int length = 0;
    // Finds the ')' that closes the header without compiling anything. In "i += (a))" the '('
    // raises depth to 1, the first ')' brings it back to 0 and the second one ends the clause with
    // length 8.
    for (int depth = 0;; ++length)
    {
        const char c = at(length);
        if (c == 0 || length > kMaxIncrementLength)
            return err_forIncrementTooLong;
        if (c == '(')
            ++depth;
        else if (c == ')' && depth-- == 0)
            break;
    }
    // Two bytes are added to the clause: a ';', which a kStatement compile needs in order to
    // finish, and the terminator.
    char increment[kMaxIncrementLength + 2];
    for (int k = 0; k < length; ++k)
        increment[k] = at(k);
    increment[length] = ';';
    increment[length + 1] = 0;
    // Steps over the clause and its ')', so the body is read next.
    m.readPosition += length + 1;
    emptyStatement();

    QZ_STD::trace("Starting FOR in line %d", m.line);
    n = m.Compile_Scope(text, kStatement, results);
    if (n < 0)
        return n;
    QZ_STD::trace("Finished FOR in line %d", m.line);

    // The increment is read from the local buffer, so position and limit are switched to it:
    // length + 1 covers the clause and the added ';'. Both are put back before the error test, so
    // the position refers to the script text again on failure too.
    const int resume = m.readPosition;
    const int limit = m.textLimit;
    m.readPosition = 0;
    m.textLimit = length + 1;
    n = m.Compile_Scope(increment, kStatement, nullptr);
    m.readPosition = resume;
    m.textLimit = limit;
    if (n < 0)
        return n;

    // The distance is negative and counts from this branch: with loopStart at 20 and IP at 35 it
    // is -15.
    m.emitInstruction(kControl, op_branch, 0, 0, loopStart - m.IP);
    if (m.codeOverflow)
        return err_codeBufferFull;
    const int end = m.IP;
    m.code[exitBranch].value = end - exitBranch;
    // Gives every waiting "break" of this loop its distance to the end. Those of an inner loop
    // were already turned into kControl by that loop's own pass, so they are not redirected to the
    // outer one.
    for (int k = exitBranch + 1; k < end; ++k)
    {
        QZ_PScriptInstruction& in = m.code[k];
        if (in.ByteCodeType == kTokenEmpty && in.opcode == op_branch)
        {
            in.ByteCodeType = kControl;
            in.value = end - k;
        }
    }
    m.closeScope();
    m.inLoop = outerLoop;
    emptyStatement();
    return kGoOn;
}

// Emits a placeholder branch that handleFor completes. Works inside a nested statement of a loop
// and not at block level.
int QZ_MachineCompiler::handleBreak()
{
    if (const int error = keywordAllowed(); error < 0)
        return error;
    if (mode != kStatement)
        return err_breakAtTopLevel;
    if (m.inLoop == 0)
        return err_breakOutsideLoop;
    if (!consumeAfterOneBlank(';'))
        return err_breakWithoutSemicolon;
    if (at() == ';')
        return err_breakWithoutSemicolon;
    // A placeholder the enclosing "for" turns into a branch behind the loop; until then it
    // goes on with the next instruction.
    m.emitInstruction(kTokenEmpty, op_branch, 0, 0, 1);
    emptyStatement();
    // The same register reset that handleSemicolon does, since the ';' was consumed here and does
    // not reach it.
    m.f_ix = m.i_ix = 0;
    if (m.scopeLevel == startLevel)
        return kFinished;
    return kGoOn;
}

// --- functions and object paths --------------------------------------------------------------

int QZ_MachineCompiler::handleCallOrDefinition(const char* word)
{
    m.readPosition += at() == '(' ? 1 : 2;
    if (at() == '(')
        return err_doubleParenthesisAfterFunction;
    const QZ_PScriptBuiltin* found = m.keyWords != nullptr ? m.keyWords->findFunction(word) : nullptr;
    if (found != nullptr)
    {
        // The table's record of a user function is scratch space that nested calls reuse.
        const QZ_PScriptBuiltin function = *found;
        return compileCall(word, function.signature, function.length,
                           reinterpret_cast<std::intptr_t>(function.symbol), false, function.handler);
    }
    if (declaration)
        return defineFunction(word);
    return err_unknownFunction;
}

// Shared by functions and object methods; the '(' has already been consumed. The signature starts
// with the result letter, so "FFI" with length 3 is a float result with a float and an int
// argument. The arguments are compiled into registers, the call instruction is emitted, and one
// register token takes the place of the whole call in the expression.
int QZ_MachineCompiler::compileCall(const char* name, const char* signature, int length, std::intptr_t value,
                                    bool method, QZ_PScriptHandler handler)
{
    constexpr int kMaxLetters = 16;
    if (length < 1 || length > kMaxLetters)
        return err_badSignatureType;
    const char resultLetter = signature[0];
    if (resultLetter != 'F' && resultLetter != 'I')
        return err_badSignatureType;
    const int numArguments = length - 1;
    // Every entry behind the last argument ends the list: placing the values of a call with
    // too many arguments must not walk past it, also for a function without parameters.
    QZ_PScriptResult arguments[kMaxLetters];
    for (QZ_PScriptResult& argument : arguments)
        argument = {-2, 0};
    for (int k = 0; k < numArguments; ++k)
    {
        const char letter = signature[k + 1];
        int type = -1;
        if (letter == 'F')
            type = 0;
        else if (letter == 'I')
            type = 1;
        else if (method && letter == 'f')
            type = 2;
        else if (method && letter == 'i')
            type = 3;
        if (type < 0)
            return err_badSignatureType;
        // A starting point rather than the final place: the registers actually used are read back
        // from this array below.
        arguments[k] = {type, type == 0 ? m.f_ix : m.i_ix};
    }

    // The nested compile fills tokens from here on, so the index is kept for the result token.
    const int first = m.PrePointer;
    const int n = m.Compile_Scope(text, kArguments, arguments);
    if (n < 0)
        return n;
    QZ_STD::trace("NumArguments: %d - f_ix: %d, i_ix:%d", m.NumArguments, m.f_ix, m.i_ix);
    // Possible just now, because the count is known once the closing parenthesis has been read.
    if (m.NumArguments != numArguments)
        return err_wrongArgumentCount;

    // The instruction carries one float and one int register: those of the first argument of each
    // kind, or the next free register where there is no such argument. The call's result then
    // takes the place of the register of its own kind.
    int b = m.f_ix;
    int a = m.i_ix;
    for (int k = 0; k < numArguments; ++k)
        if (arguments[k].RegisterType == 0)
        {
            b = arguments[k].Register;
            break;
        }
    for (int k = 0; k < numArguments; ++k)
        if (arguments[k].RegisterType != 0)
        {
            a = arguments[k].Register;
            break;
        }
    QZ_STD::trace("Creating %s f:%d, i:%d at code pos %d", name, b, a, m.IP);
    QZ_STD::trace("result register: %d", arguments[0].Register);

    const bool floatResult = resultLetter == 'F';
    const int opcode = method ? (floatResult ? op_callObjF : op_callObjI) : (floatResult ? op_callF : op_callI);
    // Types 10 and 11 are method calls with float and int result, 12 and 13 the same for
    // functions.
    m.emitInstruction((method ? 10 : 12) + (floatResult ? 0 : 1), opcode, b, a, value, handler);

    m.PrePointer = first;
    current() = QZ_PScriptToken{static_cast<std::uint8_t>(floatResult ? 14 : 15), 0,
                                static_cast<std::uint8_t>(floatResult ? b : a), 0, 0};
    // The other argument registers are free again.
    m.f_ix = floatResult ? b + 1 : b;
    m.i_ix = floatResult ? a : a + 1;
    QZ_STD::trace("after function -> read: '%c' next: '%c'", at(), at(1));
    return kGoOn;
}

// The body is emitted in the middle of the running code, behind a branch that jumps over it; a
// call enters at the address stored in the symbol. Until addSymbol the symbol belongs to this
// function, and afterwards to the keyword table.
int QZ_MachineCompiler::defineFunction(const char* word)
{
    if (m.inFunction != 0)
        return err_nestedFunctionDefinition;
    if (m.keyWords == nullptr)
        return err_unknownFunction;  // nowhere to keep the function
    if (m.scopeLevel >= QZ_PScript::kMaxNesting)
        return err_nestingTooDeep;
    QZ_STD::trace("entering Function definition for '%s'", word);
    // The distance is entered at the end, once the length of the body is known.
    const int skip = m.emitInstruction(kControl, op_branch, 0, 0, 0);
    if (skip < 0)
        return err_codeBufferFull;
    const char letter = typeLetter(declaredType);
    auto* symbol = new QZ_Symbol(word, m.IP, letter);

    // Parameters live in this scope; the braces of the body open a further one inside it.
    m.openScope();
    while (at() == ' ' || at() == '\t' || at() == '\n' || at() == '\r')
    {
        if (at() == '\n' || at() == '\r')
            countLineEnd();
        else
            ++m.readPosition;
    }
    QZ_STD::trace("gonna Compile_FunctionArgs");
    // Drops the return type that was read as a declaration, so that the first parameter's type
    // word finds an empty statement.
    emptyStatement();
    // declareVariable adds parameters to whatever currentFunction points at, hence it is reset
    // before the result is even examined.
    m.currentFunction = symbol;
    int n = m.Compile_Scope(text, kParameters, nullptr);
    m.currentFunction = nullptr;
    if (n < 0)
    {
        delete symbol;
        return n;
    }
    QZ_STD::trace("Okay, Symbol '%s' has %d Arguments: %s", symbol->name, symbol->length - 1, symbol->signature);
    // Known from here on, so the body may call itself.
    m.keyWords->addSymbol(symbol);

    // Like a statement, the body starts with no registers in use. The loop state around the
    // definition is put aside and restored afterwards.
    m.f_ix = m.i_ix = 0;
    const std::uint8_t outerLoop = m.inLoop;
    m.inFunction = 1;
    m.inLoop = 0;  // a "break" must not leave the function
    m.returnType = letter == 'I' ? 1 : 0;
    QZ_PScriptResult result[2] = {{m.returnType, 0}, {-2, 0}};
    emptyStatement();
    n = m.Compile_Scope(text, kStatement, result);
    m.inFunction = 0;
    m.inLoop = outerLoop;
    if (n >= 0)
    {
        m.closeScope();
        if (m.IP == 0 || m.code[m.IP - 1].opcode != op_RTS)
            m.emitInstruction(kControl, op_RTS, 0, 0, 0);
        if (m.codeOverflow)
            n = err_codeBufferFull;
    }
    if (n < 0)
    {
        // A half-compiled body must never be called: the name no longer finds the symbol.
        symbol->name[0] = 0;
        return n;
    }
    m.code[skip].value = m.IP - skip;
    emptyStatement();
    return kGoOn;
}

// Collects the path into the caller's word buffer, one component after another, and lets the
// keyword table resolve it. Indexes are compiled on the way and appear in the path as '@':
// "Osc1[2].Gain" is looked up as "Osc1@.Gain", with the register of the index in indexRegisters[0]
// and -1 for Gain.
int QZ_MachineCompiler::compileObjectPath(char* path, int length)
{
    QZ_STD::trace("Object detected");
    std::int8_t indexRegisters[QZM_ObjectAccessor::kMaxIndices];
    for (std::int8_t& r : indexRegisters)
        r = -1;
    int components = 1;
    // Returns false if the path is full. path and length always agree, and the terminator is kept
    // so the path can be traced at any moment.
    auto append = [&](char c) {
        if (length >= kMaxWordLength)
            return false;
        path[length++] = c;
        path[length] = 0;
        return true;
    };
    for (;;)
    {
        if (at() == '[')
        {
            ++m.readPosition;
            int index = 0;
            if (const int error = compileIndex(&index); error < 0)
                return error;
            // Entry k belongs to component k, counted from 0. The test keeps the write inside the
            // array for longer paths.
            if (components <= QZM_ObjectAccessor::kMaxIndices)
                indexRegisters[components - 1] = static_cast<std::int8_t>(index);
            if (!append('@'))
                return err_wordTooLong;
        }
        if (at() != '.')
            break;
        ++m.readPosition;
        if (isDigit(at()))
        {
            QZ_STD::trace("UGH! in '%s' read '%c' next '%c'", path, at(), at(1));
            return err_numberInObjectPath;
        }
        if (!isWordStart(at()))
            return err_objectPathNeedsPoint;
        if (!append('.'))
            return err_wordTooLong;
        while (isWordCharacter(at()))
        {
            if (!append(at()))
                return err_wordTooLong;
            ++m.readPosition;
        }
        ++components;
    }
    if (components < 2)
    {
        QZ_STD::trace("Huh? We should have a point here");
        return err_objectPathWithoutPoint;
    }

    // A parenthesis after the path, with at most one space before it, makes it a method call;
    // otherwise it is a property.
    if (at() == '(' || (at() == ' ' && at(1) == '('))
    {
        m.readPosition += at() == '(' ? 1 : 2;
        QZ_STD::trace("find '%s' for function", path);
        QZ_AudioObjectMethod* method = m.keyWords != nullptr ? m.keyWords->resolveMethod(path) : nullptr;
        if (method == nullptr)
            return err_unresolvedObjectPath;
        // The accessor keeps the register numbers, not the values: the machine reads the registers
        // through fillIndexValues at run time.
        std::memcpy(method->indexRegisters, indexRegisters, sizeof indexRegisters);
        char signature[16] = {method->resultType};
        int letters = method->signatureLength;
        // Bounds the copy below: 16 letters are one result and 15 arguments, which is exactly the
        // size of signature.
        if (letters < 1 || letters > QZ_AudioObjectMethod::kMaxArguments + 1)
            return err_badSignatureType;
        for (int k = 1; k < letters; ++k)
            signature[k] = method->argumentTypes[k - 1];
        return compileCall(path, signature, letters, reinterpret_cast<std::intptr_t>(method), true, inst_objectFunc);
    }

    QZM_ObjectProperty* property = m.keyWords != nullptr ? m.keyWords->resolveProperty(path) : nullptr;
    if (property == nullptr)
        return err_unresolvedObjectPath;
    std::memcpy(property->indexRegisters, indexRegisters, sizeof indexRegisters);
    QZ_PScriptToken& token = current();
    // Type 9 is an int property and type 8 a float one; isAssignable accepts both, so a path may
    // stand on the left of '='.
    token.ByteCodeType = static_cast<std::uint8_t>(8 + (property->valueType == 1 ? 1 : 0));
    token.value = reinterpret_cast<std::intptr_t>(property);
    token.indexRegister = 0;
    token.opcode = 0;
    return kGoOn;
}

// --- numbers ---------------------------------------------------------------------------------

int QZ_MachineCompiler::handleNumber()
{
    char number[kWordCapacity];
    int n = 0;
    bool point = false;
    // ".5" is converted as "0.5"; the point itself is still read by the loop.
    if (at() == '.')
        number[n++] = '0';
    for (;;)
    {
        const char c = at();
        if (c == '.')
        {
            if (point)
                return err_secondPointInNumber;
            point = true;
        }
        else if (!isDigit(c))
            break;
        if (n >= kMaxWordLength)
            return err_wordTooLong;
        number[n++] = c;
        ++m.readPosition;
    }
    number[n] = 0;
    if (at() == 'f')
    {
        if (!point)
            return err_fWithoutPoint;
        ++m.readPosition;
    }
    QZ_PScriptToken& token = current();
    if (point)
    {
        float value = 0.0f;
        QZ_STD::SScanf(number, "%f", &value);
        token.ByteCodeType = 6;
        // The constant is stored as the bit pattern of the float, not as a converted integer.
        token.value = std::bit_cast<std::uint32_t>(value);
    }
    else
    {
        int value = 0;
        QZ_STD::SScanf(number, "%d", &value);
        token.ByteCodeType = 7;
        token.value = value;
    }
    // Letters stuck to a number are traced and dropped, so "12ab" counts as 12.
    while (isWordCharacter(at()))
    {
        QZ_STD::trace("ERROR: Unknown instruction in Line %d: '%c'", m.line, at());
        ++m.readPosition;
    }
    return kGoOn;
}

// --- punctuation and operators ---------------------------------------------------------------

int QZ_MachineCompiler::handlePunctuation(char c)
{
    // Between parameters just the separators are legal here; the names and types come through
    // handleWord.
    if (mode == kParameters && c != ')' && c != ',' && c != '"' && c != '\'' && c != '?')
    {
        QZ_STD::trace("parsing into Compile_FunctionArgs: '%c' '%c'", c, at(1));
        return err_parameterList;
    }
    switch (c)
    {
    case ';':
        return handleSemicolon();
    case '(':
        return handleOpeningParenthesis();
    case ')':
        return handleClosingParenthesis();
    case '[':
        return err_bracketWithoutArray;
    case ']':
    {
        // Ends a compile started by compileIndex: the expression is closed and written, and its
        // register goes back through results.
        if (mode != kIndex)
            return err_closingBracketOutsideIndex;
        ++m.readPosition;
        QZ_PScriptToken& token = current();
        if (m.PrePointer == startToken && token.ByteCodeType == kTokenEmpty)
            return err_cannotCreateVariable;  // "[]"
        token.opcode = op_expressionEnd;
        const int error = m.writeLine(startToken, results);
        return error < 0 ? error : kFinished;
    }
    case '.':
        return err_pointOutsideObjectPath;
    case ',':
        return handleComma();
    case '{':
        return handleOpeningBrace();
    case '}':
        return handleClosingBrace();
    // The quote mark alone is skipped, and the text behind it is read like any other.
    case '"':
        QZ_STD::trace("oh, a constant integer array");
        ++m.readPosition;
        return kGoOn;
    case '\'':
        QZ_STD::trace("oh, an integer constant");
        ++m.readPosition;
        return kGoOn;
    case '?':
        if (at(1) == '>')
        {
            if (mode != kBlock)
                return err_blockEndInNestedConstruct;
            QZ_STD::trace("finished compile in Line %d", m.line);
            // The '?' counts as consumed and the '>' does not.
            ++m.readPosition;  // the loader steps over the ">"
            return kFinished;
        }
        QZ_STD::trace("Conditional Operator not yet implemented. Line %d", m.line);
        ++m.readPosition;
        return kGoOn;
    case '=':
    case '+':
    case '-':
    case '*':
    case '/':
    case '<':
    case '>':
    case '!':
        return handleOperator(c);
    default:
        QZ_STD::trace("ERROR: Unknown instruction in Line %d: '%c'", m.line, c);
        ++m.readPosition;
        return kGoOn;
    }
}

// An operator is stored in the token on its left, and the right side goes into a fresh one. "a +
// b;" becomes {a, op_add} and {b, op_expressionEnd}.
int QZ_MachineCompiler::setOperator(int opcode, int advance)
{
    current().opcode = static_cast<std::uint8_t>(opcode);
    m.readPosition += advance;
    startNextToken();
    return kGoOn;
}

// Tests the two-character forms first, so "a - -b" subtracts a negated value while "a--" is a
// decrement. Whether the current token is empty separates prefix from binary use of the same
// character.
int QZ_MachineCompiler::handleOperator(char c)
{
    const char next = at(1);
    QZ_PScriptToken& token = current();
    const bool empty = token.ByteCodeType == kTokenEmpty;

    // "+=", "-=", "*=", "/=": the left side must be something to store into.
    if (next == '=' && (c == '+' || c == '-' || c == '*' || c == '/'))
    {
        if (!isAssignable(token.ByteCodeType))
            return err_assignToNonVariable;
        const int opcode = c == '+' ? op_addAssign : (c == '-' ? op_subAssign : (c == '*' ? op_mulAssign : op_divAssign));
        return setOperator(opcode, 2);
    }
    // "++", "--": prefix on an empty token, postfix after something to store into.
    if ((c == '+' || c == '-') && next == c)
    {
        const bool up = c == '+';
        if (empty)
        {
            QZ_STD::trace(up ? "PreInc!" : "PreDec!");
            token.ByteCodeType = 17;
            // Blocks keywords, declarations and opening braces until the statement ends.
            prefixIncrement = true;
            return setOperator(up ? op_preInc : op_preDec, 2);
        }
        if (!isAssignable(token.ByteCodeType))
            return err_incrementOnNonVariable;
        // The expression uses the old value from a copy; the increment is stored afterwards.
        const QZ_PScriptToken copy = token;
        setOperator(up ? op_postInc : op_postDec, 2);
        QZ_PScriptToken& carrier = current();
        carrier = copy;
        carrier.opcode = 0;
        return kGoOn;
    }

    switch (c)
    {
    case '=':
        if (next == '=')
        {
            if (empty)
                return err_assignWithoutOperand;
            return setOperator(op_equal, 2);
        }
        return handleAssignment();
    case '+':
        if (empty)
            return err_plusWithoutOperand;
        return setOperator(op_add, 1);
    // With nothing on its left the minus is a prefix operator and gets a token of its own, type
    // 17, in front of the operand.
    case '-':
        if (empty)
        {
            QZ_STD::trace("Negative!");
            token.ByteCodeType = 17;
            return setOperator(op_negate, 1);
        }
        return setOperator(op_sub, 1);
    case '*':
        if (empty)
            return err_timesWithoutOperand;
        return setOperator(op_mul, 1);
    case '/':
        if (empty)
            return err_divideWithoutOperand;
        return setOperator(op_div, 1);
    case '<':
        if (next == '<')
            return setOperator(op_shiftLeft, 2);
        if (next == '=')
            return setOperator(op_lessEqual, 2);
        return setOperator(op_less, 1);
    case '>':
        if (next == '>')
            return setOperator(op_shiftRight, 2);
        if (next == '=')
            return setOperator(op_greaterEqual, 2);
        return setOperator(op_greater, 1);
    default:  // '!'
        if (next == '=')
            return setOperator(op_notEqual, 2);
        if (!empty)
            return err_notAfterOperand;
        QZ_STD::trace("Not!");
        token.ByteCodeType = 17;
        return setOperator(op_not, 1);
    }
}

int QZ_MachineCompiler::handleAssignment()
{
    const QZ_PScriptToken& token = current();
    if (token.ByteCodeType == kTokenEmpty)
        return err_assignWithoutOperand;
    // Types 4 and 5 are whole arrays, 20 is the string type 18 plus 2. Together with op_nop from
    // declareVariable this means an array was declared just before the '='.
    const bool declaredArray = (token.ByteCodeType == 4 || token.ByteCodeType == 5 || token.ByteCodeType == 20)
                               && token.opcode == op_nop;
    if (declaredArray)
        return compileInitialiser();
    if (!isAssignable(token.ByteCodeType))
        return err_assignToNonVariable;
    return setOperator(op_assign, 1);
}

// Compiles "{...}" into consecutive registers and then emits two instructions per value: load the
// element number, store the register. For "int a[4] = {3, 4}" that makes two stores, to a[0] and
// a[1]; the other elements get none.
int QZ_MachineCompiler::compileInitialiser()
{
    QZ_STD::trace("it's a constant...");
    ++m.readPosition;
    auto* array = reinterpret_cast<QZ_PScriptVariable*>(current().value);
    const int arrayToken = m.PrePointer;
    const int elementType = array->type == QZ_PScriptVariable::kFloatArray ? 0 : 1;
    // Moves to a fresh token so the nested compile does not overwrite the array's, which is made
    // current again afterwards.
    startNextToken();
    QZ_PScriptResult values{elementType, elementType == 0 ? m.f_ix : m.i_ix};
    const int n = m.Compile_Scope(text, kInitialisers, &values);
    if (n < 0)
        return n;
    m.PrePointer = arrayToken;
    const int count = m.NumArguments;
    if (count > array->length)
    {
        QZ_STD::trace("NumArguments %d -> %s length %d", count, array->name, array->length);
        return err_tooManyInitialisers;
    }
    QZ_STD::trace("Array init with %d arguments.... '%c' '%c'", count, at(), at(1));
    // Taken after the values have been compiled, since int values occupy int registers as well.
    // Tested here because run checks the limit just between constructs.
    const int index = m.i_ix;
    if (index >= QZ_PScript::kMaxRegisters)
        return err_tooManyIntRegisters;
    const int store = elementType == 0 ? op_storeFArray : op_storeIArray;
    for (int i = 0; i < count; ++i)
    {
        m.emitInstruction(7, op_loadConstI, index, 0, i);
        m.emitInstruction(array->type, store, values.Register + i, index, array->slot);
    }
    return kGoOn;
}

// Closes the expression, writes the statement and resets tokens and registers; no register value
// is carried into the next statement's allocation.
int QZ_MachineCompiler::handleSemicolon()
{
    if (mode != kBlock && mode != kStatement)
        return err_semicolonInNestedConstruct;
    QZ_PScriptToken& last = current();
    if (last.opcode == 0 && last.ByteCodeType != kTokenEmpty)
        last.opcode = op_expressionEnd;
    const bool hasTokens = m.PrePointer > startToken || last.opcode == op_expressionEnd;
    // With a result slot the line is written even if it is empty, as for a bare "return;"; without
    // one an empty statement emits nothing.
    if (hasTokens || results != nullptr)
    {
        if (const int error = m.writeLine(startToken, results); error < 0)
            return error;
        m.emitInstruction(kControl, op_endOfLine, 0, 0, m.line);
    }
    else
        QZ_STD::trace("nothing to write in Line %d", m.line);
    // Tells handleFor that the condition clause was empty and that it has to supply a true value
    // itself.
    m.lastStatementEmpty = !hasTokens;
    ++m.readPosition;
    emptyStatement();
    m.f_ix = m.i_ix = 0;
    if (mode == kStatement && m.scopeLevel == startLevel)
    {
        QZ_STD::trace("returning from Compile_Scope after ; in line %d", m.line);
        return kFinished;
    }
    return kGoOn;
}

// Compiles the inner expression on its own and replaces it by a single register token, so the
// operators around it see one operand.
int QZ_MachineCompiler::handleOpeningParenthesis()
{
    QZ_PScriptToken& token = current();
    if (token.ByteCodeType != kTokenEmpty)
    {
        QZ_STD::trace("Parenthesis on ByteCodeType %d", token.ByteCodeType);
        return err_parenthesisAfterOperand;
    }
    if (token.opcode > op_stop)
    {
        QZ_STD::trace("Err: PreCode[ %d ].opcode = %d - %s", m.PrePointer, token.opcode,
                      token.opcode < kNumPScriptOpcodes ? QZ_PScriptOpcodes[token.opcode].name : "");
        return err_parenthesisOnOperator;
    }
    QZ_STD::trace("okay, going into Parens");
    ++m.readPosition;
    const int first = m.PrePointer;
    // Type -1 leaves float or int open; the nested compile enters the type it found. If it is
    // still negative afterwards, there is no usable value.
    QZ_PScriptResult inside{-1, 0};
    const int n = m.Compile_Scope(text, kParentheses, &inside);
    if (n < 0)
        return n;
    if (m.NumArguments == 0 || inside.RegisterType < 0)
        return err_parenthesesOfUnknownType;
    m.PrePointer = first;
    // Float results become type 14 and int results type 15, taken from the lowest bit of the
    // register type.
    current() = QZ_PScriptToken{static_cast<std::uint8_t>(14 + (inside.RegisterType & 1)), 0,
                                static_cast<std::uint8_t>(inside.Register), 0, 0};
    return kGoOn;
}

// Ends a parameter list, a parenthesised expression or a call's arguments. The last value has no
// comma behind it and is counted here: in "f(a, b)" handleComma counts a and this counts b. The
// total goes to the caller through m.NumArguments.
int QZ_MachineCompiler::handleClosingParenthesis()
{
    if (mode == kParameters)
    {
        ++m.readPosition;
        QZ_STD::trace("returning from Compile_Scope in line %d", m.line);
        return kFinished;
    }
    if (mode != kParentheses && mode != kArguments)
        return err_closingParenthesisOutside;
    ++m.readPosition;
    QZ_PScriptToken& last = current();
    const bool hasValue = last.ByteCodeType != kTokenEmpty;
    if (mode == kParentheses)
    {
        if (hasValue && last.opcode <= op_nop)
        {
            last.opcode = op_expressionEnd;
            ++valueCount;
        }
        QZ_STD::trace("PreCode[ %d ].opcode = %d", m.PrePointer, last.opcode);
    }
    else
    {
        if (hasValue && last.opcode <= op_stop)
        {
            last.opcode = op_argumentEnd;
            ++valueCount;
        }
        if (valueCount > 0)
            QZ_STD::trace("found %d x qzm_AccTypeList", valueCount);
    }
    m.NumArguments = valueCount;
    if (valueCount == 0)
        return kFinished;  // "()": nothing to generate
    if (mode == kParentheses)
        QZ_STD::trace("Compile_Parenthesis startPointer: %d PrePointer: %d IP: %d", startToken, m.PrePointer, m.IP);
    if (const int error = m.writeLine(startToken, results); error < 0)
        return error;
    QZ_STD::trace("Compile_Parenthesis after Write startPointer: %d PrePointer: %d IP: %d", startToken, m.PrePointer, m.IP);
    return kFinished;
}

// Closes one value of a call or an initialiser list and starts the next. All values stay in the
// token list until the closing character writes them in one go.
int QZ_MachineCompiler::handleComma()
{
    QZ_PScriptToken& token = current();
    if (mode == kArguments)
        token.opcode = op_argumentEnd;
    else if (mode == kInitialisers && listOpened)
    {
        if (!isInitialiserValue(token.ByteCodeType))
            return err_initialiserNotAValue;
        token.opcode = op_expressionEnd;
    }
    else
        return err_commaOutsideList;
    ++valueCount;
    ++m.readPosition;
    startNextToken();
    return kGoOn;
}

// Has two meanings: the single opening brace of an initialiser list, or a new scope at the start
// of a statement. A second '{' inside an initialiser list is an error.
int QZ_MachineCompiler::handleOpeningBrace()
{
    QZ_STD::trace("{ in line %d PrePointer %d", m.line, m.PrePointer);
    if (mode == kInitialisers && !listOpened && m.PrePointer == startToken && currentIsEmpty())
    {
        listOpened = true;
        ++m.readPosition;
        return kGoOn;
    }
    if ((mode == kBlock || mode == kStatement) && atStatementStart() && !prefixIncrement)
    {
        if (m.scopeLevel >= QZ_PScript::kMaxNesting)
            return err_nestingTooDeep;
        m.openScope();
        ++m.readPosition;
        return kGoOn;
    }
    return err_braceInsideStatement;
}

// For initialisers it ends the list, and "{1, 2, }" counts two values because the last token is
// empty. Otherwise it closes a scope, and a kStatement compile is finished when the level it
// started at is reached again.
int QZ_MachineCompiler::handleClosingBrace()
{
    QZ_STD::trace("} in line %d PrePointer %d", m.line, m.PrePointer);
    if (mode == kInitialisers)
    {
        if (!listOpened)
            return err_closingBraceInsideStatement;
        ++m.readPosition;
        QZ_PScriptToken& last = current();
        if (last.ByteCodeType != kTokenEmpty)
        {
            if (!isInitialiserValue(last.ByteCodeType))
                return err_initialiserNotAValue;
            last.opcode = op_expressionEnd;
            ++valueCount;
        }
        m.NumArguments = valueCount;
        // An empty list generates no code, and compileInitialiser then stores nothing.
        if (valueCount == 0)
            return kFinished;
        const int error = m.writeLine(startToken, results);
        return error < 0 ? error : kFinished;
    }
    if ((mode != kBlock && mode != kStatement) || !atStatementStart())
        return err_closingBraceInsideStatement;
    // Only scopes opened inside this compile (or, at block level, by earlier blocks) close.
    if (m.scopeLevel <= (mode == kStatement ? startLevel : 0))
        return err_unmatchedClosingBrace;
    QZ_STD::trace("closing scope... line %d", m.line);
    m.closeScope();
    ++m.readPosition;
    emptyStatement();
    if (mode == kStatement && m.scopeLevel == startLevel)
    {
        QZ_STD::trace("returning from Compile_Scope in line %d", m.line);
        return kFinished;
    }
    return kGoOn;
}
