// Registering the built-in self-check cases with Boost.Test's master suite.
#include "QZ_SelfCheck.h"
#include "QZ_SelfCheckUnits.h"

#include <boost/test/unit_test.hpp>

namespace QZ_SelfCheck
{

void addCase(const char* name, CaseBody body)
{
    boost::unit_test::framework::master_test_suite().add(
        boost::unit_test::make_test_case(boost::function<void()>(body), name, __FILE__, __LINE__), 0);
}

void registerAll()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    for (UnitRegistration unit : kUnits)
        unit();
}

} // namespace QZ_SelfCheck
