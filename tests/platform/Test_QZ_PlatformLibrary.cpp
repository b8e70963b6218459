// Libraries opened at their first use: what a caller gets when the library or one of its
// functions is there, and when it is not.
#include "QZ_Platform.h"
#include "QZ_PlatformLibrary.h"

#include <boost/test/unit_test.hpp>

#include <string>

namespace
{
std::string captured;
void capture(const char* text)
{
    captured += text;
}

struct CapturedDebugOutput
{
    CapturedDebugOutput() : previous(QZ_Platform::setDebugSink(&capture)) { captured.clear(); }
    ~CapturedDebugOutput() { QZ_Platform::setDebugSink(previous); }
    QZ_Platform::DebugSink previous;
};
} // namespace

BOOST_AUTO_TEST_SUITE(lazyLibrary)

BOOST_AUTO_TEST_CASE(presentFunction_isTheLibrarysOwn)
{
    static QZ_Platform::LazyLibrary zlib("libz.so.1");
    auto* version = zlib.function<const char*()>("zlibVersion");
    BOOST_REQUIRE(version);
    BOOST_TEST(std::string(version()).substr(0, 2) == "1.");
    // A second ask hands back the same function of the library opened once.
    BOOST_TEST(zlib.function<const char*()>("zlibVersion") == version);
}

BOOST_AUTO_TEST_CASE(missingLibraryOrFunction_isNullWithADebugLine)
{
    CapturedDebugOutput output;
    static QZ_Platform::LazyLibrary absent("libzq-not-installed.so.0");
    BOOST_TEST(absent.resolve("anything") == nullptr);
    BOOST_TEST(captured.find("cannot open libzq-not-installed.so.0") != std::string::npos);
    // Still missing at the next ask, and said again.
    captured.clear();
    BOOST_TEST(absent.resolve("anything") == nullptr);
    BOOST_TEST(captured.find("cannot open") != std::string::npos);

    captured.clear();
    static QZ_Platform::LazyLibrary zlib("libz.so.1");
    BOOST_TEST(zlib.resolve("zq_no_such_function") == nullptr);
    BOOST_TEST(captured == "libz.so.1 has no zq_no_such_function\n");
}

BOOST_AUTO_TEST_SUITE_END()
