// Exported entry points of the plug-in library. No exception crosses them.
#include "QZ_SelfCheck.h"
#include "QZ_STD.h"

#include <boost/cstdlib.hpp>
#include <boost/test/unit_test.hpp>

#define ZQ_EXPORT extern "C" __attribute__((visibility("default")))

namespace
{
bool initSelfChecks()
{
    QZ_STD::setDebugBreak(false);
    QZ_SelfCheck::registerAll();
    return true;
}
} // namespace

// Runs the built-in self-check suite under Boost.Test and returns its exit code.
ZQ_EXPORT int UnitTestMain(int argc, char** argv)
{
    try
    {
        return boost::unit_test::unit_test_main(&initSelfChecks, argc, argv);
    }
    catch (...)
    {
        QZ_STD::trace("UnitTestMain: exception escaped the test runner");
        return boost::exit_exception_failure;
    }
}

ZQ_EXPORT int main(int argc, char** argv)
{
    return UnitTestMain(argc, argv);
}
