// The parameter record: its layout, defaults, the builder's checks, flags and normalised values.
#include "TestSupport.h"
#include "FakeEngine.h"
#include "QZ_Types.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstddef>
#include <cstring>
#include <string>

BOOST_AUTO_TEST_SUITE(parameterInfo)

BOOST_AUTO_TEST_CASE(record_is128BytesInFieldOrder)
{
    // The distances between the offsets give the room for the texts: 8 bytes for shortName, 60 for
    // name and 16 for unitText, terminators included. Inserting or resizing a field shifts those
    // after it and breaks these checks.
    BOOST_TEST(sizeof(QZ_ParameterInfo) == 128u);
    BOOST_TEST(offsetof(QZ_ParameterInfo, shortName) == 4u);
    BOOST_TEST(offsetof(QZ_ParameterInfo, name) == 12u);
    BOOST_TEST(offsetof(QZ_ParameterInfo, unitText) == 72u);
    BOOST_TEST(offsetof(QZ_ParameterInfo, type) == 88u);
    BOOST_TEST(offsetof(QZ_ParameterInfo, defaultValue) == 100u);
    BOOST_TEST(offsetof(QZ_ParameterInfo, flags) == 108u);
    BOOST_TEST(offsetof(QZ_ParameterInfo, publishOrder) == 124u);
}

BOOST_AUTO_TEST_CASE(freshRecord_hasBuilderDefaults)
{
    QZ_ParameterInfo info("Cut", "Cutoff", k_float, 20, 20000, 1000, "Hz");
    BOOST_TEST(info.ParamID == 0);
    BOOST_TEST(std::string(info.unitText) == "Hz");
    BOOST_TEST(info.curve == 0.5f);
    // -1 marks a record that belongs to no module yet, since 0 would be a valid index.
    BOOST_TEST(info.moduleIndex == -1);
    BOOST_TEST(info.flags == 0);
    BOOST_TEST(info.publishedIndex == 0);
}

// Texts for one builder call in which a single text is too long, with the trace and the assertion
// it must cause.
struct BuilderFailure
{
    const char* shortName;
    const char* name;
    const char* unit;
    const char* trace;
    const char* assertion;
};
std::ostream& operator<<(std::ostream& os, const BuilderFailure& f)
{
    return os << f.assertion;
}

// Each oversize text is exactly as long as its field, 8, 60 and 16 characters, so only the
// terminator does not fit. The assertion texts contain line numbers of QZ_Types, so moving code
// there means updating them here.
const BuilderFailure kBuilderFailures[] = {
    {"Eight888", "Name", "", "Error! short name is too long!", "Assert failed at QZ_Types line 80: \"false\""},
    {"Short", "123456789012345678901234567890123456789012345678901234567890", "", "Error! long name is too long!",
     "Assert failed at QZ_Types line 86: \"false\""},
    {"Short", "Name", "1234567890123456", "Error! inUnitText is too long!", "Assert failed at QZ_Types line 109: \"false\""},
};

BOOST_DATA_TEST_CASE(builder_refusesOversizeTextsWithItsAssertion, boost::unit_test::data::make(kBuilderFailures), f)
{
    TraceLog log;
    // The constructor itself throws, so the record is built inside the lambda, where the helper
    // can catch the text.
    const std::string thrown =
        TestSupport::thrownText([&] { QZ_ParameterInfo info(f.shortName, f.name, k_float, 0, 1, 0, f.unit); });
    BOOST_TEST(thrown == f.assertion);
    BOOST_TEST(log.contains(f.trace));
}

BOOST_AUTO_TEST_CASE(setNames_checksBeforeCopying)
{
    // Seven characters are the longest short name that fits with its terminator.
    QZ_ParameterInfo info("Seven77", "Long", k_float, 0, 1, 0, "");
    BOOST_TEST(std::string(info.shortName) == "Seven77");
    // The new short name is valid and only the long one is too long. Both old names must survive,
    // so both lengths have to be checked before either text is copied.
    BOOST_CHECK_THROW(info.setNames("Name", "123456789012345678901234567890123456789012345678901234567890"), const char*);
    BOOST_TEST(std::string(info.shortName) == "Seven77");
    BOOST_TEST(std::string(info.name) == "Long");
}

BOOST_AUTO_TEST_CASE(storeTo_refusesFloatSelectorButWithFlagsDoesNot)
{
    QZ_ParameterInfo slot{};
    // A float selector can be built and flagged without complaint; the type is checked only when
    // the record is stored. The failed store must leave the slot untouched.
    QZ_ParameterInfo selector = QZ_ParameterInfo("Src", "Source", k_float, 0, 1, 0, "").withFlags(kPF_modSource);
    const std::string thrown = TestSupport::thrownText([&] { selector.storeTo(slot); });
    BOOST_TEST(thrown == "Assert failed at QZ_Types line 127: \"ModSources must be integers!\"");
    BOOST_TEST(slot.shortName[0] == 0);
}

BOOST_AUTO_TEST_CASE(builderChain_storesFlagsAndOrder)
{
    QZ_ParameterInfo slot{};
    // The chain works on a temporary that is gone after this statement, so storeTo has to copy the
    // record into the slot. A second withFlags adds to the first instead of replacing it.
    QZ_ParameterInfo("Src", "Source", k_integer, 0, 1, 0, "")
        .withFlags(kPF_modSource)
        .withFlags(kPF_automatable)
        .withPublishOrder(3500)
        .storeTo(slot);
    BOOST_TEST(slot.flags == (kPF_modSource | kPF_automatable));
    BOOST_TEST(slot.publishOrder == 3500);
}

BOOST_AUTO_TEST_CASE(normalizedValue_isZeroForAnEmptyRange)
{
    // Minimum and maximum are equal, so the usual division by the range would divide by zero. The
    // result is 0 for any input, even 12, which lies outside the range.
    const QZ_ParameterInfo rev("Rev", "Revision", k_integer, 4598, 4598, 4598, "");
    BOOST_TEST(rev.getNormalizedParameterValue(4598) == 0.0f);
    BOOST_TEST(rev.getNormalizedParameterValue(12) == 0.0f);
    const QZ_ParameterInfo level("Lvl", "Level", k_float, -100, 100, 0, "");
    // (50 + 100) / 200 = 0.75.
    BOOST_TEST(level.getNormalizedParameterValue(50) == 0.75f);
}

BOOST_AUTO_TEST_SUITE_END()
