// Self-check case of QZ_ProcessDescription: the record layout's version.
#include "QZ_ProcessDescription.h"
#include "QZ_SelfCheck.h"
#include "QZ_SelfCheckUnits.h"

#include <boost/test/unit_test.hpp>

namespace
{
void QZ_ProcessDescription_Version()
{
    BOOST_CHECK_EQUAL(QZ_ProcessDescription::getVersion(), 0x00020406u);
}
} // namespace

namespace QZ_SelfCheck
{
void registerTest_QZ_ProcessDescription()
{
    addCase("QZ_ProcessDescription_Version", &QZ_ProcessDescription_Version);
}
} // namespace QZ_SelfCheck
