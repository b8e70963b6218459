// The code generator as the block listing shows it: which instructions a statement costs.
#include "ScriptLoadFixture.h"

#include <boost/test/data/test_case.hpp>

#include <ostream>

namespace bdata = boost::unit_test::data;

namespace
{

struct ListingRow
{
    const char* declarations;  // an earlier block
    const char* statement;     // the block whose listing is checked
    std::vector<std::string> listing;
};
std::ostream& operator<<(std::ostream& os, const ListingRow& r)
{
    return os << r.statement;
}

const ListingRow kListings[] = {
    {"float f;", "f = 1.5;", {"Load #f", "f = f", "Store f", "eol", "eol"}},
    // a plain assignment loads nothing for its left side, a compound one loads it first
    {"float x; float y;", "x = y;", {"Load f", "f = f", "Store f", "eol", "eol"}},
    {"float x; float y;", "x += y;", {"Load f", "Load f", "f += f", "Store f", "eol", "eol"}},
    // a negated constant costs no instruction
    {"float x;", "x = -2.5;", {"Load #f", "f = f", "Store f", "eol", "eol"}},
    // a value nobody uses is computed and placed nowhere
    {"float x;", "sqrt(4.0);", {"Load #f", "f()", "eol", "eol"}},
    // the old value is stored, then the variable incremented
    {"int i; int j;", "i = j++;", {"Load I", "Load I", "i = i", "Store i", "i ++", "Store i", "eol", "eol"}},
    // the left operand's type decides: the float is truncated, or the int converted
    {"int i; float f;", "i = i + f;", {"Load I", "Load f", "i+f", "i = i", "Store i", "eol", "eol"}},
    {"int i; float f;", "f = f + i;", {"Load f", "Load I", "f+i", "f = f", "Store f", "eol", "eol"}},
    {"int i; float f;", "i = f;", {"Load f", "i = f", "Store i", "eol", "eol"}},
    {"int r;",
     "if (1) r = 2;",
     {"Load #i", "branch not equal/false", "Load #i", "i = i", "Store i", "eol", "Load #i", "eol"}},
    {"int r;",
     "if (r) r = 2; else r = 3;",
     {"Load I", "branch not equal/false", "Load #i", "i = i", "Store i", "eol", "Load #i", "branch equal/true",
      "Load #i", "i = i", "Store i", "eol", "eol"}},
    {"int a[2];",
     "a[1] = 4;",
     {"Load #i", "Load #i", "i = i", "Store i[i]", "eol", "eol"}},
    {"float dbl(float x) { return x * 2; }", "dbl(1.5);", {"Load #f", "f()", "eol", "eol"}},
};

} // namespace

BOOST_AUTO_TEST_SUITE(script_codegen)

BOOST_DATA_TEST_CASE_F(ScriptLoadFixture, blockListing_showsTheInstructionsOfEachStatement, bdata::make(kListings), row)
{
    run(row.declarations);
    run(row.statement);
    BOOST_TEST(lastErrorCode() == 0);
    const std::vector<std::string> listing = lastListing();
    BOOST_TEST(listing == row.listing, boost::test_tools::per_element());
}

BOOST_FIXTURE_TEST_CASE(ifBranch_skipsTheThenPartAndTheLoadBehindIt, ScriptLoadFixture)
{
    run("int r; if (r) r = 2;");
    // condition load 0, branch 1, then-part 2 to 5, the load of 1 at 6: the branch lands on 7
    BOOST_TEST(traced("if not taken branches 6 ByteCodes to to 7"));
}

BOOST_FIXTURE_TEST_CASE(functionBody_isSkippedAtDefinitionAndEndsWithOneReturn, ScriptLoadFixture)
{
    run("float f(float x) { if (x > 1) return 2; return x; }");
    const std::vector<std::string> listing = lastListing();
    BOOST_REQUIRE(!listing.empty());
    BOOST_TEST(listing.front() == "branch");
    BOOST_TEST(listing[listing.size() - 2] == "RTS");
    BOOST_TEST(listing.back() == "eol");
    BOOST_TEST(traced("Okay, Symbol 'f' has 1 Arguments: FF"));
}

// The results of a call's arguments sit in consecutive registers per type, in argument order.
BOOST_FIXTURE_TEST_CASE(callArguments_landInConsecutiveRegistersPerType, ScriptLoadFixture)
{
    run("float y = paramTest(1.5, 2, 3.5, 4, 5, 6.5);");
    BOOST_TEST(lastErrorCode() == 0);
    BOOST_TEST(traced("paramTest( 1.50, 2, 3.50, 4, 5, 6.50 )"));
    BOOST_TEST(floatOf("y") == 1.5f);
}

BOOST_AUTO_TEST_SUITE_END()
