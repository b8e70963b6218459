// The script opcode table: rows, names, groups and shared handlers.
#include "QZ_PScriptBuiltin.h"
#include "QZ_PScriptHandlers.h"
#include "QZ_PScriptOpcode.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstring>
#include <ostream>
#include <string>

namespace bdata = boost::unit_test::data;

// Holds the opcode and builtin tables to literal expectations written out here. Plain loops walk
// every row of a table and then its end row, while the data tests run one case for each entry of a
// small array. The stream operators are there because Boost.Test prints the sample of each data
// case. Opcode numbers are used directly as indexes throughout, which relies on the first test's
// check that row i holds opcode i.
BOOST_AUTO_TEST_SUITE(script_tables)

BOOST_AUTO_TEST_CASE(opcodeTable_has174NumberedRowsAndAnEndRow)
{
    for (int i = 0; i < kNumPScriptOpcodes; ++i)
    {
        BOOST_TEST(QZ_PScriptOpcodes[i].opcode == i);
        BOOST_TEST(std::strlen(QZ_PScriptOpcodes[i].name) > 0u);
        // The inner parentheses hand Boost.Test a plain bool, so it does not try to print the
        // function pointers.
        BOOST_TEST((QZ_PScriptOpcodes[i].handler != nullptr));
    }
    // The end row sits one past the counted rows, so the array holds kNumPScriptOpcodes + 1
    // entries. Its name is an empty string rather than null, since its first character is read
    // below.
    const QZ_PScriptOpcode& end = QZ_PScriptOpcodes[kNumPScriptOpcodes];
    BOOST_TEST(end.opcode == -1);
    BOOST_TEST(end.kind == -1);
    BOOST_TEST(end.binary == -1);
    BOOST_TEST(end.level == 0);
    BOOST_TEST((end.handler == nullptr));
    BOOST_TEST(end.name[0] == '\0');
}

struct NameRow
{
    int opcode;
    const char* name;
};
std::ostream& operator<<(std::ostream& os, const NameRow& r)
{
    return os << r.opcode << " " << r.name;
}

// A sample of rows, not the whole table. A row inserted or dropped in the middle shifts the later
// names and shows up here.
const NameRow kNames[] = {
    {0, "end of line"}, {6, "branch not equal/false"}, {10, "Load I"}, {13, "Load #f"}, {16, "Load Obj I"},
    {22, "Store Obj i"}, {24, "ix->ix(result(ix))"}, {36, "&i[0]->ix"}, {40, "i<-f"}, {44, "i*f"},
    {52, "i mod f"}, {55, "f+i"}, {64, "i << f"}, {72, "i < f"}, {92, "i != f"}, {97, "f ^ f"},
    {104, "i | f"}, {112, "i || f"}, {116, "i ? f"}, {120, "i : f"}, {124, "i --"}, {125, "f = f"},
    {148, "i mod= f"}, {153, "f |= f"}, {157, "f ^= f"}, {168, "i >>= f"}, {170, "i()"}, {171, "f callObj()"},
    {173, "done"},
};

BOOST_DATA_TEST_CASE(opcodeNames_matchTheirRows, bdata::make(kNames), row)
{
    BOOST_TEST(std::string(QZ_PScriptOpcodes[row.opcode].name) == row.name);
}

struct GroupRow
{
    // Both first and last belong to the group.
    int first, last, kind, binary, level;
};
std::ostream& operator<<(std::ostream& os, const GroupRow& r)
{
    return os << r.first << "-" << r.last;
}

// The ranges run from 0 to 173 without a gap or overlap, so each opcode is checked once; a new
// opcode in the middle moves every later range. Level does not follow the opcode number: 23 and 24
// have level 13, between groups of level 3 and 4.
const GroupRow kGroups[] = {
    {0, 0, 1, 0, 2},      {1, 8, 0, 0, 2},      {9, 16, 1, 0, 3},     {17, 22, 2, 0, 3},
    {23, 24, 1, 0, 13},   {25, 28, 4, 0, 4},    {29, 34, 1, 0, 4},    {35, 40, 0, 0, 2},
    {41, 52, 1, 1, 5},    {53, 60, 1, 1, 6},    {61, 68, 1, 1, 7},    {69, 92, 1, 1, 8},
    {93, 104, 1, 1, 9},   {105, 112, 1, 1, 10}, {113, 120, 1, 1, 11}, {121, 124, 4, 0, 1},
    {125, 128, 2, 1, 12}, {129, 168, 3, 1, 12}, {169, 172, 1, 0, 3},  {173, 173, 0, 0, 0},
};

BOOST_DATA_TEST_CASE(opcodeGroups_carryKindBinaryAndLevel, bdata::make(kGroups), group)
{
    for (int op = group.first; op <= group.last; ++op)
    {
        // One case can span many rows, 40 for 129-168, so the context tells which opcode failed.
        BOOST_TEST_CONTEXT("opcode " << op)
        {
            BOOST_TEST(QZ_PScriptOpcodes[op].kind == group.kind);
            BOOST_TEST(QZ_PScriptOpcodes[op].binary == group.binary);
            BOOST_TEST(QZ_PScriptOpcodes[op].level == group.level);
        }
    }
}

// Rows that reuse another row's handler: compound assignments their operator, assignments
// the moves, postfix the prefix rows, "branch" the jump.
struct SharedRow
{
    int row, sameAs;
};
std::ostream& operator<<(std::ostream& os, const SharedRow& r)
{
    return os << r.row << "~" << r.sameAs;
}

// The pairs are spelled out because the distance varies: 129 shares with 53, 76 rows back, but 161
// with 61, 100 rows back.
const SharedRow kShared[] = {
    {4, 3},     {121, 25},  {124, 28},  {125, 37},  {128, 40},  {129, 53},  {132, 56},  {133, 57},
    {137, 41},  {141, 45},  {145, 49},  {149, 93},  {153, 101}, {154, 102}, {157, 97},  {161, 61},
    {168, 68},  {172, 171},
};

BOOST_DATA_TEST_CASE(sharedRows_useTheSameHandler, bdata::make(kShared), row)
{
    BOOST_TEST((QZ_PScriptOpcodes[row.row].handler == QZ_PScriptOpcodes[row.sameAs].handler));
}

BOOST_AUTO_TEST_CASE(endOfChainRows_shareOneHandlerThatEndsTheChain)
{
    const int rows[] = {0, 1, 8, 23, 24, 35, 36, 113, 116, 117, 120, 169, 170, 173};
    for (int row : rows)
        BOOST_TEST((QZ_PScriptOpcodes[row].handler == &inst_endChain), "row " << row);
    // The handler is called directly with a null argument and has to return false.
    BOOST_TEST(!inst_endChain(nullptr));
    // "|" is a bitwise or in every form, not a second "&" or "^".
    BOOST_TEST((QZ_PScriptOpcodes[op_bitOr + 1].handler != QZ_PScriptOpcodes[op_bitAnd + 1].handler));
    BOOST_TEST((QZ_PScriptOpcodes[op_bitOr + 1].handler != QZ_PScriptOpcodes[op_bitXor + 1].handler));
}

struct BuiltinRow
{
    const char* name;
    const char* signature;
};
std::ostream& operator<<(std::ostream& os, const BuiltinRow& r)
{
    return os << r.name;
}

// Order counts, as rows are compared by index. The loop below runs to kNumPScriptBuiltins, so this
// array needs a row for each builtin added.
const BuiltinRow kBuiltins[] = {
    {"abs", "FF"},   {"atan", "FF"},   {"cos", "FF"},  {"clamp", "FFF"}, {"ln", "FF"},   {"log2", "FF"},
    {"log10", "FF"}, {"max", "FFF"},   {"min", "FFF"}, {"pow", "FFF"},   {"pow2", "FF"}, {"rand", "FFF"},
    {"sin", "FF"},   {"sqrt", "FF"},   {"tan", "FF"},  {"tanh", "FF"},   {"paramTest", "FFIFIIF"},
};

BOOST_AUTO_TEST_CASE(builtinTable_listsSeventeenFunctionsInOrderThenTheEndRow)
{
    for (int i = 0; i < kNumPScriptBuiltins; ++i)
    {
        const QZ_PScriptBuiltin& b = QZ_PScriptBuiltins[i];
        BOOST_TEST_CONTEXT(kBuiltins[i].name)
        {
            BOOST_TEST(std::string(b.name) == kBuiltins[i].name);
            BOOST_TEST(std::string(b.signature) == kBuiltins[i].signature);
            // The length counts every character of the signature: 2 for "FF", 7 for "FFIFIIF".
            BOOST_TEST(b.length == int(std::strlen(kBuiltins[i].signature)));
            BOOST_TEST((b.handler != nullptr));
            // Builtins carry no symbol; findFunction sets one for functions the user defines.
            BOOST_TEST((b.symbol == nullptr));
        }
    }
    // This table's end row is named "!", unlike the empty name that ends the opcode table.
    BOOST_TEST(std::string(QZ_PScriptBuiltins[kNumPScriptBuiltins].name) == "!");
    BOOST_TEST((QZ_PScriptBuiltins[kNumPScriptBuiltins].handler == nullptr));
}

BOOST_AUTO_TEST_SUITE_END()
