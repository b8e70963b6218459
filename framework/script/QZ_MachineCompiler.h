// The front end of the script compiler: one object per Compile_Scope call, holding that call's
// mode, its starting token and scope level and the state of the statement being read. It
// reads characters from the machine's read position, collects operands and operators as
// tokens in the machine's PreCode, hands finished expressions to QZ_PScript::writeLine and
// emits the control flow itself; nested constructs make nested Compile_Scope calls. Lives on
// the stack of the preset-loading thread for the duration of one call; owns nothing.
#pragma once

#include "QZ_PScriptInstruction.h"
#include "QZ_PScriptToken.h"

#include <cstdint>

class QZ_PScript;
class QZ_PScriptVariable;

class QZ_MachineCompiler
{
public:
    enum Mode
    {
        kBlock = 0,
        kStatement = 1,
        kParameters = 2,
        kIndex = 3,
        kParentheses = 4,
        kInitialisers = 6,
        kArguments = 7,
    };
    static constexpr int kWordCapacity = 128;
    // Longer words and numbers are refused: they would not fit the word buffer.
    static constexpr int kMaxWordLength = kWordCapacity - 2;
    static constexpr int kMaxIncrementLength = 64;

    QZ_MachineCompiler(QZ_PScript& machine, const char* text, int mode, QZ_PScriptResult* results);

    // Characters consumed, or a negative QZ_PScriptError.
    int run();

private:
    // What a handler tells the reading loop.
    static constexpr int kGoOn = 0;
    static constexpr int kFinished = 1;

    // The character offset places ahead of the read position; NUL at and behind the text's end.
    char at(int offset = 0) const;
    QZ_PScriptToken& current();
    bool currentIsEmpty();
    // Nothing of the statement read yet: where keywords, "{" and declarations may start.
    bool atStatementStart();
    void startNextToken();
    void emptyStatement();
    int consumed() const;
    void countLineEnd();
    void skipBlanks();
    // The character c, directly or behind one blank: consumed.
    bool consumeAfterOneBlank(char c);
    int skipComment();
    int readWord(char* word, int* length);

    int handleWord();
    int handleNumber();
    int handlePunctuation(char c);
    int handleOperator(char c);

    int keywordAllowed() const;
    int handleTypeKeyword(const char* word);
    int useVariable(QZ_PScriptVariable* variable);
    int declareVariable(const char* word);
    int handleReturn();
    int handleIf();
    int handleElse();
    int handleFor();
    int handleBreak();
    int handleCallOrDefinition(const char* word);
    int defineFunction(const char* word);
    int compileCall(const char* name, const char* signature, int length, std::intptr_t value,
                    bool method, QZ_PScriptHandler handler);
    int compileObjectPath(char* path, int length);
    int compileIndex(int* registerOut);

    int handleSemicolon();
    int handleOpeningParenthesis();
    int handleClosingParenthesis();
    int handleComma();
    int handleOpeningBrace();
    int handleClosingBrace();
    int handleAssignment();
    int compileInitialiser();
    int setOperator(int opcode, int advance);

    QZ_PScript& m;
    const char* text;
    int mode;
    QZ_PScriptResult* results;
    int startPosition;
    int startToken;
    int startLevel;

    // The statement being read.
    bool declaration = false;
    int declaredType = -1;  // 0 float, 1 int, 18 string; -1 none yet
    bool prefixIncrement = false;
    // An "if" just ended in this call: an "else" may follow and tests this register.
    bool ifMark = false;
    int ifRegister = 0;
    // Values, arguments or initialisers ended so far (lists and parentheses).
    int valueCount = 0;
    bool listOpened = false;  // initialiser list: its "{" has been read
};
