// The script language through whole preset-like loads: what statements compute, how blocks,
// comments and control flow behave, and which faults stop a block with which code.
#include "ScriptLoadFixture.h"

#include "QZ_PScriptErrors.h"

#include <boost/test/data/test_case.hpp>

#include <ostream>

namespace bdata = boost::unit_test::data;

namespace
{

struct ValueRow
{
    const char* script;
    const char* name;  // a float or int variable
    // Written as a double for both types and narrowed to float for the check.
    double expected;
};
std::ostream& operator<<(std::ostream& os, const ValueRow& r)
{
    return os << r.script;
}

// Brings both types to float so that one table can hold int and float results; the ints used here
// are small enough to convert exactly. The name must belong to a variable the script has declared,
// because its type is read straight through the pointer.
float valueOf(ScriptLoadFixture& f, const char* name)
{
    QZ_PScriptVariable* v = f.variable(name);
    return v->type == QZ_PScriptVariable::kInt ? static_cast<float>(f.intOf(name)) : f.floatOf(name);
}

// Some rows differ from C. In "a = b = c" only a changes, so b keeps 2, and the array row gives 5
// * 10 + 0 + 0 = 50. "if (0.5)" is false because the condition is cut to the int 0. An unbraced
// "for" whose body is another "for" also takes in the next statement, so t += 1 runs three times.
// An unbraced "if" body opens no scope, which is why q is still known afterwards and gives 4 * 10
// + 5 = 45.
const ValueRow kValues[] = {
    // numbers and conversions
    {"float f = 1.5; int i = f;", "i", 1},
    {"float a = .5f;", "a", 0.5},
    {"float a = .5;", "a", 0.5},
    {"float a = 5.f;", "a", 5},
    {"int a = 12;", "a", 12},
    {"float a = -2.5;", "a", -2.5},
    {"int n = !0;", "n", 1},
    {"int n = !7;", "n", 0},
    {"float g = !0.0;", "g", 0},  // "!" on a float gives its truth value
    {"float g = !2.5;", "g", 1},
    {"int i = 1; i = i + 2.7;", "i", 3},                    // int on the left truncates the float
    {"float f = 0.5; int i = 2; f = i + f;", "f", 2},       // and yields an int
    {"float f = 0.5; int i = 2; f = f + i;", "f", 2.5},     // float on the left converts the int
    // operators, levels and folding
    {"float x = 2 * (1 + 2);", "x", 6},
    {"float x = 1 + 2 * 2;", "x", 5},
    {"int r = 2 == 2 > 0;", "r", 1},  // one level, left to right: (2 == 2) > 0
    {"int r = 7 - 2 - 1;", "r", 4},
    {"int r = 1 << 4 >> 2;", "r", 4},
    {"float a = 1; float b = 2; float c = 3; a = b = c;", "a", 3},
    {"float a = 1; float b = 2; float c = 3; a = b = c;", "b", 2},
    // a chained assignment stores into the element the left side names, and only there
    {"int x[3]; int y[3]; x[1] = y[2] = 5; int r = x[1] * 10 + x[2] + y[2] * 100;", "r", 50},
    {"float x = 1; x += 2;", "x", 3},
    {"float x = 5; x -= 2;", "x", 3},
    {"float x = 5; x *= 2;", "x", 10},
    {"int i = 7; i /= 2;", "i", 3},
    {"int a = 5; int b = 0; b = a++;", "b", 5},
    {"int a = 5; int b = 0; b = a++;", "a", 6},
    {"int a = 5; int b = ++a;", "b", 6},
    {"int a = 5; int b = --a * 2;", "b", 8},
    {"float x = -(1 + 2);", "x", -3},
    {"{ float t = 1; } float t = 2;", "t", 2},  // a name retired with its scope may be declared again
    // arrays
    {"int a[3] = {1, 2, 3}; int s = a[0] + a[1] + a[2];", "s", 6},
    {"float b[2]; b[1] = 2.5; float y = b[1] + b[0];", "y", 2.5},
    {"int a[2] = {4, 5}; int k = 1; int y = a[k];", "y", 5},
    {"int a[2] = {4, 5}; int y = a[7];", "y", 0},  // outside the array reads 0
    // control flow
    {"int r = 0; if (0.5) r = 1;", "r", 0},
    {"int r = 0; if (1) r = 1;", "r", 1},
    {"int r = 0; if (0) r = 1; else r = 2;", "r", 2},
    {"int r = 0; if (3 > 2) r = 1; else r = 2;", "r", 1},
    {"int r = 0; if (0) { r = 1; } else { r = 2; }", "r", 2},
    // the else belongs to the inner if; the outer body goes on to the next statement
    {"int r = 0; int t = 0; if (0) if (1) r = 1; else r = 2; t = 1;", "r", 0},
    {"int r = 0; int t = 0; if (1) if (0) r = 1; else r = 2; t = 1;", "r", 2},
    // an unbraced if whose body is another if takes in the next statement
    {"int t = 0; if (0) if (1) t = 1; t = 5;", "t", 0},
    {"int t = 0; if (0) { if (1) t = 1; } t = 5;", "t", 5},
    {"int s = 0; for (int i = 0; i < 5; i++) s += i;", "s", 10},
    {"int s = 0; for (int i = 0; i < 10; i++) { if (i == 3) break; s += 1; }", "s", 3},
    {"int s = 0; for (int i = 0; ; i++) { if (i == 4) break; s += 1; }", "s", 4},  // empty condition holds
    {"int s = 0; int t = 0; for (int i = 0; i < 3; i++) for (int j = 0; j < 3; j++) s += 1; t += 1;", "s", 9},
    {"int s = 0; int t = 0; for (int i = 0; i < 3; i++) for (int j = 0; j < 3; j++) s += 1; t += 1;", "t", 3},
    // functions
    {"float dbl(float x) { return x * 2; } float y = dbl(3);", "y", 6},
    {"float one() { return 1.5; } float y = one();", "y", 1.5},
    {"float twice(float a, float b) { return 2 * (a + b); } float y = twice(1, 2);", "y", 6},
    {"int arr[3] = {7, 8, 9}; int pick(int k) { return arr[k]; } int y = pick(2);", "y", 9},
    {"int arr[3] = {7, 8, 9}; int pick(int k) { if (k > 0) return arr[k]; return 0; } int y = pick(1);", "y", 8},
    {"int fact(int n) { if (n < 2) return 1; return n * fact(n - 1); } int y = fact(5);", "y", 120},
    {"int sum(int n) { int s = 0; for (int i = 1; i <= n; i++) s += i; return s; } int y = sum(4);", "y", 10},
    {"int find() { for (int i = 0; i < 5; i++) { if (i == 2) return i * 10; } return -1; } int y = find();", "y", 20},
    {"float add(float a, float b) { return a + b; } float y = sqrt(4.0) + add(1.5, 2.25);", "y", 5.75},
    {"float a[2] = {sqrt(16.0), 7.0}; float y = a[0] + a[1];", "y", 11},
    {"int r = 0; if (1) int q[2] = {4, 5}; r = q[0] * 10 + q[1];", "r", 45},
    {"float y = max(2, 3.5);", "y", 3.5},
    {"float y = clamp(5, 2);", "y", 2},
    {"float y = sqrt(-4.0);", "y", 0},
    // blocks of text
    {"float a = 1; % a = 2;", "a", 2},       // an unknown character is skipped
    {"float a = 1; a = 2", "a", 1},          // no ";" before "?>": no code, no error
    {"float a = 1; \"a = 2;", "a", 2},
    {"float a = 1; // a = 2; ?>\n a = 3;", "a", 3},
    {"float a = 1; /* a = 2;\n ?> */ a = 4;", "a", 4},
};

} // namespace

BOOST_AUTO_TEST_SUITE(script_language)

BOOST_DATA_TEST_CASE_F(ScriptLoadFixture, statements_computeTheirValues, bdata::make(kValues), row)
{
    run(row.script);
    // Checked before the value, so that a script refused by the compiler shows up as such and not
    // just as a wrong number.
    BOOST_TEST(lastErrorCode() == 0);
    BOOST_TEST(valueOf(*this, row.name) == static_cast<float>(row.expected));
}

BOOST_FIXTURE_TEST_CASE(variablesAndFunctions_persistAcrossTheBlocksOfOneLoad, ScriptLoadFixture)
{
    // The second block uses a function and a variable from the first, with ordinary preset text
    // between them. dbl(3) gives 6 and kept goes from 1.25 to 2.5; a machine started afresh for
    // each block would know neither name.
    load("#header\n<? float dbl(float x) { return x * 2; } float kept = 1.25; ?>\nOsc1.Gain=0.5\n"
         "<? float y = dbl(3); kept = kept * 2; ?>");
    BOOST_TEST(lastErrorCode() == 0);
    BOOST_TEST(floatOf("y") == 6.0f);
    BOOST_TEST(floatOf("kept") == 2.5f);
}

BOOST_FIXTURE_TEST_CASE(compileError_runsNothingOfItsBlock_andTheNextBlockRuns, ScriptLoadFixture)
{
    // In the middle block a = 5 is valid, but b is undeclared and stops the compilation. As code
    // runs only after its whole block has compiled, a goes from 1 to 2; had the first statement
    // run, it would end at 6.
    load("<? float a = 1; ?> <? a = 5; b = 2; ?> <? a = a + 1; ?>");
    // -42 is the number behind err_assignWithoutOperand, the code this same statement gets in the
    // table of errors below.
    BOOST_TEST(traced("Error in Line 1: Code -42"));
    BOOST_TEST(floatOf("a") == 2.0f);
}

BOOST_FIXTURE_TEST_CASE(errorTrace_namesTheLineReached, ScriptLoadFixture)
{
    load("line 1\n<? float a = 1;\n\n  a = 5f; ?>");
    BOOST_TEST(traced("Error in Line 4: Code -8"));
}

BOOST_FIXTURE_TEST_CASE(lineComment_endsAtTheLineEnd_soTheNextLineMayEndTheBlock, ScriptLoadFixture)
{
    // The "?>" behind the slashes belongs to the comment, so the one on the next line ends the
    // block. Without that rule a = a + 1 could not be told from text after a block that had ended
    // too early.
    load("<? float a = 1; // a note ?>\n?>\nOsc1.Gain=1\n<? a = a + 1; ?>");
    BOOST_TEST(lastErrorCode() == 0);
    // One entry for each of the two blocks.
    BOOST_TEST(consumed.size() == 2u);
    BOOST_TEST(floatOf("a") == 2.0f);
    // Counted from the first slash up to the line end, without the newline: "// a note ?>" has 12
    // characters.
    BOOST_TEST(traced("Commented out 12 chars in line 1!"));
}

BOOST_FIXTURE_TEST_CASE(unknownCharacter_isTracedAndSkipped, ScriptLoadFixture)
{
    // Compiling goes on behind the "%", so a message is traced but the block is not stopped.
    run("float a = 1; % a = 2;");
    BOOST_TEST(traced("ERROR: Unknown instruction in Line 1: '%'"));
}

struct ConsumedRow
{
    const char* block;  // text behind "<?"
    // 0 means no end position; then the text itself ends the block.
    int endPosition;
    // An offset into the block's text, from which a caller can go on reading.
    int expected;
};
std::ostream& operator<<(std::ostream& os, const ConsumedRow& r)
{
    return os << r.block;
}
// In the first row the "?" is at offset 14, so 15 characters are consumed and the ">" is left
// over. In the third the "=" at offset 3 is where the error is found. In the last the end position
// 13 lies just behind the first semicolon, so a = 2 is not consumed.
const ConsumedRow kConsumed[] = {
    {" float a = 1; ?>tail", 0, 15},  // up to and with the "?" of "?>"
    {" float a = 1;", 0, 13},         // the whole text
    {" b = 2; ?>", 0, 3},             // an error: where compiling stopped
    {" float a = 1; a = 2; ?>", 13, 13},
};

BOOST_DATA_TEST_CASE_F(ScriptLoadFixture, runLine_returnsTheCharactersConsumed, bdata::make(kConsumed), row)
{
    // A machine of its own for each row, so that a is not yet declared when the block declares it.
    QZ_PScript script;
    // Connects the machine to the keyword table before anything is compiled.
    script.reset(&keyWords);
    BOOST_TEST(script.runLine(row.block, 1, row.endPosition) == row.expected);
    script.dumpVariables();
}

BOOST_FIXTURE_TEST_CASE(endPosition_endsTheBlockEarly, ScriptLoadFixture)
{
    // Assigned to the fixture's own machine, because floatOf looks the variable up there.
    machine = std::make_unique<QZ_PScript>();
    machine->reset(&keyWords);
    // "float a = 1;" fills offsets 0 to 11, so the end position 12 cuts the text right behind it
    // and a = 2 has no effect.
    machine->runLine("float a = 1; a = 2; ?>", 1, 12);
    BOOST_TEST(floatOf("a") == 1.0f);
}

struct FirstStatementRow
{
    const char* statement;
    // The value of n afterwards, starting from 3.
    int expected;
};
std::ostream& operator<<(std::ostream& os, const FirstStatementRow& r)
{
    return os << r.statement;
}
// All rows start from n = 3: "!n" gives 0 because 3 is true, and "(n) * 2" gives 6.
const FirstStatementRow kFirstStatements[] = {
    {"++n;", 4}, {"--n;", 2}, {"n = -n;", -3}, {"n = !n;", 0}, {"n = (n) * 2;", 6},
};

// Every block starts with empty tokens: a statement reads the same first as later.
BOOST_DATA_TEST_CASE_F(ScriptLoadFixture, firstStatementOfABlock_compilesLikeALaterOne, bdata::make(kFirstStatements), row)
{
    // n is declared in a block of its own. A declaration in the same block would come before the
    // statement, which would then no longer be the first.
    load(std::string("<? int n = 3; int m = 3; ?><? ") + row.statement + " ?>");
    // Taken before the second load, which sets n anew.
    const int first = intOf("n");
    // n is still known from the first load and is only set back to 3. Two statements now precede
    // the one under test, so it meets tokens that have already been used.
    load(std::string("<? int dummy = 0; n = 3; ") + row.statement + " ?>");
    BOOST_TEST(lastErrorCode() == 0);
    BOOST_TEST(first == row.expected);
    BOOST_TEST(intOf("n") == row.expected);
}

struct ErrorRow
{
    const char* script;
    // Given as a named constant, so a row stays valid if the number behind it changes.
    int code;
};
std::ostream& operator<<(std::ostream& os, const ErrorRow& r)
{
    return os << r.script << " -> " << r.code;
}

// Compiling stops at the first error, so a row declares what it needs beforehand and the intended
// error is the first one met. Similar texts can have different codes: "break" without its
// semicolon, "break" at the top level and "break" in an "if" outside a loop give three. "1 (2)" is
// a parenthesis after an operand, while "x(1)" is read as a call of an unknown function.
const ErrorRow kErrors[] = {
    {"int Osc1.Gain = 1;", err_typeBeforeObjectPath},
    {"int a = 1 int b;", err_typeAfterTokens},
    {"float a; float a;", err_redeclaration},
    {"float(x);", err_typeNotFollowedByBlank},
    {"int a; a[1] = 2;", err_bracketWithoutArray},
    {"float a = 1.2.3;", err_secondPointInNumber},
    {"float a = 5f;", err_fWithoutPoint},
    {"float x = Osc1.3;", err_numberInObjectPath},
    {"int a[0];", err_arraySizeBelowOne},
    {"int a[];", err_cannotCreateVariable},
    {"string s;", err_cannotCreateVariable},
    {"float a = 1]", err_closingBracketOutsideIndex},
    {"float a = 1 (2);", err_parenthesisAfterOperand},
    {"float a[2]; float b = a;", err_wholeArrayOutsideCall},
    {"float a = 1);", err_closingParenthesisOutside},
    {"float a = 1 .b;", err_pointOutsideObjectPath},
    {"float a = Osc1.;", err_objectPathNeedsPoint},
    {"float a = (1;", err_semicolonInNestedConstruct},
    {"int a = 1; a = 5++;", err_incrementOnNonVariable},
    {"int a = +2;", err_plusWithoutOperand},
    {"int a = 1; 5 = a;", err_assignToNonVariable},
    {"int a = *2;", err_timesWithoutOperand},
    {"int a = /2;", err_divideWithoutOperand},
    {"float a = 1 { ;", err_braceInsideStatement},
    {"float a = 1; { a = 2 }", err_closingBraceInsideStatement},
    {"int a, b; a = 1, b = 2;", err_commaOutsideList},
    {"int a[2] = {, 1};", err_initialiserNotAValue},
    {"b = 2;", err_assignWithoutOperand},
    {"float ++q;", err_declarationAfterPrefix},
    {"int a = 0; ++if (1) a = 1;", err_keywordAfterPrefix},
    {"int a = 0; a if (1) a = 1;", err_keywordAfterTokens},
    {"int a = (1 ?>", err_blockEndInNestedConstruct},
    // an unbraced "if" body that is another "if" still waits for its own statement
    {"int r; if (1) if (1) r = 1;", err_blockEndInNestedConstruct},
    {"int a[3;", err_arraySizeNotClosed},
    {"int a b;", err_badDeclarationEnd},
    {"int a[3] = {1, 2, 3, 4};", err_tooManyInitialisers},
    {"float a = ();", err_parenthesesOfUnknownType},
    {"int r; if 1 r = 2;", err_noParenthesisAfterKeyword},
    {"int r; else r = 1;", err_elseWithoutIf},
    {"float x = 1 ! 2;", err_notAfterOperand},
    {"int i; for (i = 0; i < 2; i = i + 11111111111111111111111111111111111111111111111111111111111) i = 1;",
     err_forIncrementTooLong},
    {"int i; for (i = 0; i < 2; i++) { break }", err_breakWithoutSemicolon},
    {"break;", err_breakAtTopLevel},
    {"x(1);", err_unknownFunction},
    {"string s() { return 1; } float y = s();", err_badSignatureType},
    {"float y = sqrt((1));", err_doubleParenthesisAfterFunction},
    {"float y = sqrt(1, 2);", err_wrongArgumentCount},
    // more arguments than the list of wanted values holds
    {"float one() { return 1.5; } float y = one(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20);",
     err_wrongArgumentCount},
    {"float y = sqrt(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20);", err_wrongArgumentCount},
    {"Osc9.Gain = 1;", err_unresolvedObjectPath},
    {"float f(float x) { float g() { return 1; } return x; }", err_nestedFunctionDefinition},
    {"float f(float x[2]) { return 1; }", err_parameterList},
    {"int r; if (1) break;", err_breakOutsideLoop},
    {"return 1;", err_returnOutsideFunction},
    {"float f(float x) { for (return 1; ; ) x = 1; }", err_returnWithoutResultSlot},
    // an else behind other statements would test a register they may have overwritten
    {"int r = 0; if (0) r = 1; r = 3; else r = 2;", err_elseWithoutIf},
    {"int r = 0; if (0) r = 1; float q = 2; else r = 2;", err_elseWithoutIf},
};

BOOST_DATA_TEST_CASE_F(ScriptLoadFixture, faultyBlock_stopsWithItsCode, bdata::make(kErrors), row)
{
    run(row.script);
    // Compares the code alone; what a stopped block leaves undone is checked in the compile error
    // case above.
    BOOST_TEST(lastErrorCode() == row.code);
}

BOOST_FIXTURE_TEST_CASE(objectPaths_readAndWriteThroughTheKeywordTable, ScriptLoadFixture)
{
    // g takes the initial gain 0.5 before Osc1.Gain is overwritten with 0.25, and later carries it
    // to element 0. The += has to read through the table as well as write: 4 voices become 6.
    run("float g = Osc1.Gain; Osc1.Gain = 0.25; Osc1.Voices += 2; int k = 2; Osc[k].Gain = 1.5; Osc[0].Gain = g;");
    BOOST_TEST(lastErrorCode() == 0);
    BOOST_TEST(floatOf("g") == 0.5f);
    BOOST_TEST(keyWords.gain == 0.25f);
    BOOST_TEST(keyWords.voices == 6.0f);
    BOOST_TEST(keyWords.oscGains[2] == 1.5f);
    BOOST_TEST(keyWords.oscGains[0] == 0.5f);
    // An index in brackets is replaced by "@" in the name that is looked up, so one name serves
    // all indices and the index itself is supplied at run time.
    BOOST_TEST(keyWords.asked.back() == "Osc@.Gain");
}

BOOST_FIXTURE_TEST_CASE(objectMethods_takeTheirArgumentsAndIndices, ScriptLoadFixture)
{
    // The second call needs k twice, as index and as argument, while the 1 to the left of the call
    // must survive until the sum is formed.
    run("float y = Osc1.scale(2.5, 3); int k = 2; float z = 1 + Osc[k].scale(y, k);");
    BOOST_TEST(lastErrorCode() == 0);
    // 2.5 * 3, with no index to add.
    BOOST_TEST(floatOf("y") == 7.5f);
    BOOST_TEST(floatOf("z") == 18.0f);  // 1 + 7.5 * 2 + 2
    BOOST_TEST(keyWords.asked.back() == "Osc@.scale");
}

BOOST_FIXTURE_TEST_CASE(objectMethod_unknownOrWronglyCalled_stopsTheBlock, ScriptLoadFixture)
{
    // A method that does not exist gets the same code as a property path that does not exist, such
    // as Osc9.Gain.
    run("float y = Osc1.missing(1);");
    BOOST_TEST(lastErrorCode() == err_unresolvedObjectPath);
    // The path is found this time, but scale wants two arguments.
    run("float w = Osc1.scale(1);");
    BOOST_TEST(lastErrorCode() == err_wrongArgumentCount);
}

BOOST_FIXTURE_TEST_CASE(release_leavesNoUserFunctionsOrAccessorsInTheTable, ScriptLoadFixture)
{
    // One function and one object access put an entry into each of the two lists. The checks that
    // follow make sure of this, as empty lines at the end would otherwise prove nothing.
    run("float dbl(float x) { return x * 2; } Osc1.Gain = 1;");
    BOOST_TEST(keyWords.getSymbols() != nullptr);
    BOOST_TEST(keyWords.getAccessors() != nullptr);
    machine->dumpVariables();
    // This is the reset of the smart pointer, which destroys the machine, and not the machine's
    // own reset that takes the keyword table.
    machine.reset();
    // The table outlives the machine, so whatever the machine added to it has to be gone by now.
    BOOST_TEST(keyWords.getSymbols() == nullptr);
    BOOST_TEST(keyWords.getAccessors() == nullptr);
}

BOOST_AUTO_TEST_SUITE_END()
