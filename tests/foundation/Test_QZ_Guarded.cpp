// The guard every host entry point and exported function runs its work through.
#include "QZ_Guarded.h"
#include "TraceCapture.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>

namespace
{
// Runs work that throws and work that does not through the guard, and checks both the answer and
// the traced line. One table of throwers serves the two forms of the guard: with an error value to
// answer, and for work without a result. The TraceCapture fixture supplies text() to these cases.
struct ThrowRow
{
    const char* kind;
    std::function<void()> raise;
    const char* line;
};

std::ostream& operator<<(std::ostream& out, const ThrowRow& row)
{
    return out << row.kind;
}

struct Unknown
{
};

// A null text is traced as an empty message after the colon, while an unknown type gets no colon
// at all.
const ThrowRow kThrowRows[] = {
    {"assertion text", [] { throw "Assert failed at X line 3"; }, "ALERT! Entry::call failed: Assert failed at X line 3\n"},
    {"null text", [] { throw static_cast<const char*>(nullptr); }, "ALERT! Entry::call failed: \n"},
    {"std::exception", [] { throw std::runtime_error("no memory"); }, "ALERT! Entry::call failed: no memory\n"},
    {"unknown type", [] { throw Unknown{}; }, "ALERT! Entry::call failed\n"},
};
} // namespace

BOOST_AUTO_TEST_SUITE(guarded)

BOOST_DATA_TEST_CASE_F(TraceCapture, thrown_isTracedAndAnsweredWithTheErrorValue, boost::unit_test::data::make(kThrowRows),
                       row)
{
    const int answer = QZ_STD::guarded("Entry::call", -7, [&] {
        row.raise();
        return 1;
    });
    BOOST_TEST(answer == -7);
    BOOST_TEST(text() == row.line);
}

BOOST_DATA_TEST_CASE_F(TraceCapture, thrownFromWorkWithoutAnswer_isTraced, boost::unit_test::data::make(kThrowRows), row)
{
    // Stays false only if the exception left the work at once and the guard did not resume it.
    bool after = false;
    QZ_STD::guarded("Entry::call", [&] {
        row.raise();
        after = true;
    });
    BOOST_TEST(!after);
    BOOST_TEST(text() == row.line);
}

BOOST_FIXTURE_TEST_CASE(nothingThrown_answersTheWorksOwnValueAndTracesNothing, TraceCapture)
{
    BOOST_TEST(QZ_STD::guarded("Entry::call", nullptr, [] { return "built"; }) == std::string("built"));
    int calls = 0;
    QZ_STD::guarded("Entry::call", [&] { ++calls; });
    BOOST_TEST(calls == 1);
    BOOST_TEST(text().empty());
}

BOOST_AUTO_TEST_CASE(aReportThatThrows_stillAnswersTheErrorValue)
{
    // The report throws another type than the work did; that second exception must be swallowed
    // too, and the answer stays -1.
    const int answer = QZ_Platform::catchAll(
        -1, [] () -> int { throw "first"; }, [](const char*) { throw std::runtime_error("report"); });
    BOOST_TEST(answer == -1);
}

BOOST_AUTO_TEST_SUITE_END()
