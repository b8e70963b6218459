// Scripts come from downloaded presets: every limit of the compiler is refused with a code at
// compile time, the block runs nothing, and the machine stays usable for the next block.
#include "ScriptLoadFixture.h"

#include "QZ_PScriptErrors.h"

#include <boost/test/data/test_case.hpp>

#include <climits>
#include <ostream>

namespace bdata = boost::unit_test::data;

namespace
{

std::string repeat(const std::string& piece, int times)
{
    std::string text;
    for (int k = 0; k < times; ++k)
        text += piece;
    return text;
}

std::string list(const std::string& value, int count)
{
    std::string text = value;
    for (int k = 1; k < count; ++k)
        text += ", " + value;
    return text;
}

struct LimitRow
{
    std::string name;
    std::string script;
    int code;
};
std::ostream& operator<<(std::ostream& os, const LimitRow& r)
{
    return os << r.name;
}

const LimitRow kLimits[] = {
    {"word of 127 characters", repeat("w", 127) + " = 1;", err_wordTooLong},
    {"number of 127 digits", "int a = " + repeat("1", 127) + ";", err_wordTooLong},
    {"object path of 127 characters", "Osc1." + repeat("g", 122) + " = 1;", err_wordTooLong},
    {"129 tokens", "float a = 1" + repeat(" + 1", 128) + ";", err_tooManyTokens},
    {"129 float registers", "float q[100] = {" + list("1.0", 100) + "};", err_tooManyFloatRegisters},
    {"129 int registers", "int q[100] = {" + list("1", 100) + "};", err_tooManyIntRegisters},
    {"unmatched closing brace", "}", err_unmatchedClosingBrace},
    {"one closing brace too many", "float a; { a = 1; } }", err_unmatchedClosingBrace},
    {"closing brace of a scope outside the statement", "int r; { if (1) } }", err_unmatchedClosingBrace},
    {"deep parentheses", "float a = " + repeat("(", 70) + "1" + repeat(")", 70) + ";", err_nestingTooDeep},
    {"deep ifs", "int r; " + repeat("if(1) ", 70) + "r = 1;", err_nestingTooDeep},
    {"deep braces", repeat("{", 70) + repeat("}", 70), err_nestingTooDeep},
    {"deep calls", "float a = " + repeat("abs(", 70) + "1.0" + repeat(")", 70) + ";", err_nestingTooDeep},
    {"array above 65536 elements", "float big[65537];", err_arrayTooLong},
    {"array size of 9 digits", "float big[100000000];", err_arraySizeNotClosed},
    {"eight parameters",
     "float f(float a, float b, float c, float d, float e, float g, float h, float k) { return a; }",
     err_tooManyParameters},
};

} // namespace

BOOST_AUTO_TEST_SUITE(script_limits)

BOOST_DATA_TEST_CASE_F(ScriptLoadFixture, limit_isRefusedWithItsCode_andTheNextBlockRuns, bdata::make(kLimits), row)
{
    load("<? " + row.script + " ?><? float after = 2.5; ?>");
    BOOST_TEST(traced("Error in Line 1: Code " + std::to_string(row.code)));
    BOOST_TEST(floatOf("after") == 2.5f);
}

struct WithinRow
{
    std::string name;
    std::string script;
    float expected;  // of y
};
std::ostream& operator<<(std::ostream& os, const WithinRow& r)
{
    return os << r.name;
}

const WithinRow kWithin[] = {
    {"word of 126 characters", "float y = 1; " + repeat("w", 126) + " y = 2;", 2.0f},
    {"30 nested parentheses", "float y = " + repeat("(", 30) + "3" + repeat(")", 30) + ";", 3.0f},
    {"array of 65536 elements", "float big[65536]; big[65535] = 4; float y = big[65535];", 4.0f},
    {"seven parameters",
     "float f(float a, float b, float c, float d, float e, float g, float h) { return a + b + c + d + e + g + h; }"
     " float y = f(1, 2, 3, 4, 5, 6, 7);",
     28.0f},
    {"128 tokens", "float y = 1" + repeat(" + 1", 126) + ";", 127.0f},
};

BOOST_DATA_TEST_CASE_F(ScriptLoadFixture, justWithinALimit_compilesAndRuns, bdata::make(kWithin), row)
{
    run(row.script);
    BOOST_TEST(lastErrorCode() == 0);
    BOOST_TEST(floatOf("y") == row.expected);
}

BOOST_FIXTURE_TEST_CASE(fullCodeBuffer_refusesEveryFurtherBlock, ScriptLoadFixture)
{
    const std::string statement = "a = 1" + repeat(" + 1", 100) + ";\n";
    load("<? float a = 0; ?><? " + repeat(statement, 170) + "?><? a = 7; ?>");
    BOOST_TEST(countOf("Code " + std::to_string(err_codeBufferFull)) == 2);
    BOOST_TEST(floatOf("a") == 0.0f);
    BOOST_TEST(machine->IP == QZ_PScript::kMaxInstructions);
}

// A function whose body failed to compile would run half-made code.
BOOST_FIXTURE_TEST_CASE(functionWhoseBodyFailed_isNeverCallable, ScriptLoadFixture)
{
    load("<? float bad(float x) { return x +* 2; } ?><? float y = bad(1); ?>");
    BOOST_TEST(lastErrorCode() == err_unknownFunction);
}

// Scopes the broken block opened would keep its loop variable visible to later blocks.
BOOST_FIXTURE_TEST_CASE(brokenBlock_leavesNoScopeOpen, ScriptLoadFixture)
{
    load("<? for (int i = 0; i < 2; i++) { i +* 1; } ?><? for (int i = 0; i < 2; i++) { } float y = 1; ?>");
    BOOST_TEST(countOf("Error in Line") == 1);
    BOOST_TEST(floatOf("y") == 1.0f);
    BOOST_TEST(machine->scopeLevel == 0);
}

struct RunTimeRow
{
    const char* script;
    int expected;  // of k
};
std::ostream& operator<<(std::ostream& os, const RunTimeRow& r)
{
    return os << r.script;
}
const RunTimeRow kRunTime[] = {
    {"int a = 1; int b = 0; int k = a / b;", 0},
    {"int m = -2147483647 - 1; int k = m / -1;", 0},
    {"int k = 7; k = k / 0;", 0},
    {"float big = 3000000000.0; int k = big;", 2147483647},
    {"float z = 0.0; float n = z / z; int k = n;", 0},
};

BOOST_DATA_TEST_CASE_F(ScriptLoadFixture, runTimeIntegerFaults_giveDefinedValues, bdata::make(kRunTime), row)
{
    run(row.script);
    BOOST_TEST(lastErrorCode() == 0);
    BOOST_TEST(intOf("k") == row.expected);
}

BOOST_FIXTURE_TEST_CASE(endlessRecursionAndLoops_stopWithoutCrashing, ScriptLoadFixture)
{
    load("<? int down(int n) { return down(n + 1); } int y = down(0); ?><? int s = 0; for (;;) s += 1; ?>");
    BOOST_TEST(lastErrorCode() == 0);
    BOOST_TEST(intOf("s") > 0);
    BOOST_TEST(traced("stopped machine after 100000 instruction chains"));
}

// A block may end with the loader's text, at its terminator: no look-ahead may read past it.
// The text sits in a buffer of exactly its size, where a sanitizer build sees every byte
// read behind it.
const char* const kTextsEndingEarly[] = {
    "float y = sqrt(4.0)",
    "float y = sqrt(4.0",
    "int a[2] = {1, 2}",
    "float f(float x",
    "float a[2]; a",
    "Osc1.Gain",
    "float a = 1 /",
};

BOOST_DATA_TEST_CASE_F(ScriptLoadFixture, textEndingInsideAStatement_isReadNoFurtherThanItsEnd,
                       bdata::make(kTextsEndingEarly), script)
{
    const std::size_t size = std::strlen(script) + 1;
    const std::unique_ptr<char[]> exact(new char[size]);
    std::memcpy(exact.get(), script, size);
    machine = std::make_unique<QZ_PScript>();
    machine->reset(&keyWords);
    const int consumed = machine->runLine(exact.get(), 1, 0);
    BOOST_TEST(consumed >= 0);
    BOOST_TEST(consumed <= static_cast<int>(size - 1));
}

struct PathRow
{
    const char* text;  // from the character behind the word on
    bool isPath;
};
std::ostream& operator<<(std::ostream& os, const PathRow& r)
{
    return os << r.text;
}
const PathRow kPathLookAheads[] = {
    {".Gain = 1;", true},
    {"[2].Gain = 1;", true},
    {"[k[1]][2].Gain = 1;", true},
    {"[2] = 1;", false},
    {"[2 ?> ].Gain", false},     // brackets do not run across the block's end
    {"[2 <? x[1].y", false},     // nor into the next block
    {"[2", false},
};

// Text with an unclosed "[" in every block was scanned to its very end once per block.
BOOST_DATA_TEST_CASE_F(ScriptLoadFixture, objectPathLookAhead_staysInsideItsBlock, bdata::make(kPathLookAheads), row)
{
    machine = std::make_unique<QZ_PScript>();
    machine->textLimit = INT_MAX;  // no end position, as the loader compiles
    BOOST_TEST(machine->isObjectPath(row.text, 0) == row.isPath);
}

BOOST_FIXTURE_TEST_CASE(unclosedBracketInEveryBlock_failsEachBlockOnItsOwn, ScriptLoadFixture)
{
    load(repeat("<? x[ ", 200) + "<? float after = 2; ?>");
    BOOST_TEST(countOf("Code " + std::to_string(err_bracketWithoutArray)) == 200);
    BOOST_TEST(floatOf("after") == 2.0f);
}

// Two calls of itself in one statement: without the chain limit reaching into the calls the
// levels below the depth limit would make 2^256 calls.
BOOST_FIXTURE_TEST_CASE(recursionBranchingTwicePerStatement_stopsAtTheChainLimit, ScriptLoadFixture)
{
    load("<? float f(float n) { return f(n) + f(n); } float y = f(1); ?>");
    BOOST_TEST(lastErrorCode() == 0);
    BOOST_TEST(floatOf("y") == 0.0f);
    BOOST_TEST(machine->chainCount > QZ_PScript::kMaxChains);  // the trace has gone quiet by then
    BOOST_TEST(machine->callDepth == 0);
    BOOST_TEST(machine->savedFloatTop == 0);
    load("<? float after = 2; ?>");
    BOOST_TEST(floatOf("after") == 2.0f);
}

BOOST_AUTO_TEST_SUITE_END()
