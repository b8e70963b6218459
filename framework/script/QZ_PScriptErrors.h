// The script compiler's error codes: Compile_Scope returns the first one it meets and
// QZ_PScript::runLine traces it as "Error in Line %d: Code %d". Stored nowhere, but preset
// authors read them in the trace, so the numbers never change. Constant data, any thread.
#pragma once

enum QZ_PScriptError : int
{
    err_typeBeforeObjectPath = -1,
    err_typeAfterTokens = -2,
    err_redeclaration = -3,
    err_typeNotFollowedByBlank = -4,
    err_bracketWithoutArray = -6,
    err_secondPointInNumber = -7,
    err_fWithoutPoint = -8,
    err_numberInObjectPath = -9,
    err_arraySizeBelowOne = -13,
    err_declarationWithoutType = -14,
    err_cannotCreateVariable = -15,  // also "[]" with nothing inside
    err_closingBracketOutsideIndex = -17,
    err_parenthesisInObjectPath = -19,
    err_parenthesisAfterOperand = -21,
    err_parenthesisOnOperator = -22,
    err_wholeArrayOutsideCall = -23,
    err_closingParenthesisOutside = -24,
    err_pointOutsideObjectPath = -25,
    err_objectPathWithoutPoint = -26,
    err_objectPathNeedsPoint = -27,
    err_semicolonInNestedConstruct = -28,
    err_incrementOnNonVariable = -29,
    err_plusWithoutOperand = -30,
    err_assignToNonVariable = -31,
    err_timesWithoutOperand = -32,
    err_divideWithoutOperand = -33,
    err_tooManyTokens = -34,
    err_tooManyIntRegisters = -35,
    err_tooManyFloatRegisters = -36,
    err_braceInsideStatement = -37,
    err_closingBraceInsideStatement = -38,
    err_commaOutsideList = -39,
    err_initialiserNotAValue = -41,
    err_assignWithoutOperand = -42,
    err_declarationAfterPrefix = -44,
    err_keywordAfterPrefix = -45,
    err_keywordAfterTokens = -46,
    err_blockEndInNestedConstruct = -50,  // also the end of the text
    err_arraySizeNotClosed = -51,
    err_badDeclarationEnd = -52,
    err_tooManyInitialisers = -53,
    err_parenthesesOfUnknownType = -55,
    err_noParenthesisAfterKeyword = -56,
    err_elseWithoutIf = -58,  // also an else behind other statements
    err_notAfterOperand = -59,
    err_forIncrementTooLong = -60,
    err_breakWithoutSemicolon = -61,
    err_breakAtTopLevel = -62,
    err_unknownFunction = -63,
    err_badSignatureType = -64,
    err_doubleParenthesisAfterFunction = -66,
    err_wrongArgumentCount = -67,
    err_unresolvedObjectPath = -68,
    err_nestedFunctionDefinition = -70,
    err_parameterList = -71,
    err_breakOutsideLoop = -73,
    err_returnOutsideFunction = -74,
    err_returnWithoutResultSlot = -75,
    // Limits that keep a preset's script from exhausting the machine or the native stack.
    err_wordTooLong = -76,            // a word or number of 127 characters or more
    err_unmatchedClosingBrace = -77,  // a "}" with no open scope of its own
    err_nestingTooDeep = -78,         // nested constructs or scopes beyond kMaxNesting
    err_arrayTooLong = -79,           // more than QZ_PScript::kMaxArrayLength elements
    err_codeBufferFull = -80,         // the block's code does not fit the code buffer
    err_tooManyParameters = -81,      // a function with more than 7 parameters
};
